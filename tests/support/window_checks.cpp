/*
 * Hit-tests every visible button of a window at its centre. It reports each button whose centre
 * shows another widget or falls outside the window, naming the button and what covers it. Buttons
 * drawn by compound controls are skipped.
 */
#include "tests/support/window_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace testing_support {

namespace {

std::string Describe(const QWidget* widget) {
    if (widget == nullptr) return "nothing (outside the window)";
    const std::string name = widget->objectName().toStdString();
    return std::string(widget->metaObject()->className()) + (name.empty() ? "" : " " + name);
}

// Buttons that a compound control draws for itself (a spin box's arrows, a tab bar's scroll
// arrows, a line edit's clear button) are that control's business.
bool IsPartOfAnotherControl(const QWidget* button, const QWidget& window) {
    // Only ancestors below the window count, so the window itself being a compound control excuses
    // nothing.
    for (const QWidget* up = button->parentWidget(); up != nullptr && up != &window; up = up->parentWidget())
        for (const char* compound : {"QAbstractSpinBox", "QTabBar", "QComboBox", "QScrollBar", "QLineEdit"})
            if (up->inherits(compound)) return true;
    return false;
}

} // namespace

std::vector<std::string> CoveredButtons(QWidget& window) {
    window.show();
    QApplication::processEvents();
    std::vector<std::string> faults;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || IsPartOfAnotherControl(button, window)) continue;
        const QPoint centre = button->mapTo(&window, button->rect().center());
        // childAt only answers for points inside the window, so a centre outside it counts as
        // covered by nothing.
        QWidget* hit = window.rect().contains(centre) ? window.childAt(centre) : nullptr;
        // A hit on the button's own child, such as a label placed inside it, still reaches the
        // button.
        if (hit == button || (hit != nullptr && button->isAncestorOf(hit))) continue;
        const std::string name = button->objectName().toStdString();
        faults.push_back((name.empty() ? "\"" + button->text().toStdString() + "\"" : name) +
                         ": covered by " + Describe(hit));
    }
    return faults;
}

} // namespace testing_support
