#pragma once
// What the main window shows, for the window tests: the text a control displays, and pictures
// of every tab saved beside the test program for a person to look at.
#include "tavrel/frame/principale.h"
#include "tests/support/window_pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

namespace frame_testing {

inline QString ShownText(QWidget* control, tavrel::MainWindowText::Kind kind) {
    if (kind == tavrel::MainWindowText::Kind::ToolTip) return control->toolTip();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
    return {};
}

// Saves screenshots/<name>.png of one window beside the test program.
inline void SaveWindowPicture(QWidget& window, const QString& name) {
    testing_support::SaveWindowPicture(window, name);
}

// Saves screenshots/<prefix><tab tag>.png for every tab, then goes back to the first tab.
inline void SaveTabPictures(tavrel::Principale& window, const QString& prefix) {
    const QString folder = testing_support::PictureFolder();
    for (int i = 0; i < window.TabStrip1->count(); ++i) {
        window.TabStrip1->setCurrentIndex(i);
        QApplication::processEvents();
        window.grab().save(folder + "/" + prefix + window.TabStrip1->tabBar()->tabData(i).toString() +
                           ".png");
    }
    window.TabStrip1->setCurrentIndex(0);
}

} // namespace frame_testing
