#pragma once
// Message boxes of the desktop services as the tests show them, with texts of the size that the
// programs can give them, and the check that a box shows its whole text.
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/ui_services.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_uninstall.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace message_boxes {

// Shows `text` in a box of the desktop services and runs `onBox` on the box once it is shown;
// the box's answer. A box that `onBox` leaves open is a failure, and is ended.
inline platform::MsgResult Show(const std::string& text, platform::MsgButtons buttons, int defaultButton,
                                const std::function<void(QMessageBox&)>& onBox) {
    platform::QtUi ui;
    QTimer poll;
    bool shown = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (shown || box == nullptr || !box->isVisible()) return;
        shown = true;
        poll.stop();
        onBox(*box);
        if (box->isVisible()) {
            ADD_FAILURE() << "the box stayed open";
            box->done(0);
        }
    });
    poll.start(20);
    const platform::MsgResult answer =
        ui.Message(text, buttons, platform::MsgIcon::Error, "Plug-ins", defaultButton);
    EXPECT_TRUE(shown) << "no box was shown";
    return answer;
}

// A file name of `length` characters without a blank, "/" or "-" where a line could wrap.
inline std::string UnbrokenName(size_t length) {
    std::string name;
    for (int k = 1; name.size() < length; ++k) name += "Rain_Drop_" + std::to_string(k) + ".tga;";
    name.resize(length);
    return name;
}

// What an uninstall says when 12 lines of the plug-in's log are damaged, in the product's own
// words. Four of the lines are 1,500 characters long: two could wrap at their blanks, two nowhere.
inline std::string RefusalForADamagedLog() {
    std::string log;
    for (int n = 1; n <= 12; ++n) {
        log += "\r\n\r\n"; // blank lines: the damaged ones are lines 3, 6, 9 ...
        // A COPY line without its folder.
        std::string line = "COPY#";
        const bool blanks = n % 6 == 4;
        const size_t length = n % 3 == 1 ? 1500 : 160;
        for (int k = 1; blanks && line.size() < length; ++k)
            line += "Rain Drop " + std::to_string(k) + ".tga ";
        line += UnbrokenName(length - std::min(line.size(), length));
        log += line + "\r\n";
    }
    const std::vector<std::string> damaged = tavrel::ReadInstallationLog(log).Damaged;
    EXPECT_EQ(damaged.size(), 12u);
    return tavrel::DescribeUninstallRefusal(
        "Plug_Rain", "/tmp/x", tavrel::DescribeDamagedLines("/tmp/x/installation.log", damaged), {});
}

inline std::string OneLongLine() {
    return "ERROR: cann't copy the file " + UnbrokenName(1500) + " (the name is too long)";
}

inline std::string ManyShortLines() {
    std::string text = "These files are left:";
    for (int n = 1; n <= 80; ++n) text += "\r\nfile" + std::to_string(n) + ".tga";
    return text;
}

// The widget that shows the box's text: a label, or a text area when the text needs more room.
inline QTextEdit* TextArea(const QMessageBox& box) {
    for (QTextEdit* area : box.findChildren<QTextEdit*>())
        if (area->isVisible()) return area;
    return nullptr;
}

inline QLabel* TextLabel(const QMessageBox& box) {
    for (QLabel* label : box.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == box.text()) return label;
    return nullptr;
}

// The whole text can be read, and once: a label shows all of it, or a text area that can be
// selected from wraps every line and scrolls only up and down (`scrolls`: it has to).
inline void ExpectWholeText(const QMessageBox& box, const std::string& text, bool scrolls) {
    EXPECT_EQ(box.text(), platform::ToQString(text));
    const QTextEdit* area = TextArea(box);
    const QLabel* label = TextLabel(box);
    EXPECT_NE(area != nullptr, label != nullptr) << "the text is shown once";
    if (label != nullptr) {
        EXPECT_FALSE(scrolls);
        EXPECT_TRUE(box.rect().contains(label->geometry()));
        EXPECT_GE(label->height(),
                  label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height());
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << "a word is cut";
    }
    if (area != nullptr) {
        EXPECT_TRUE(box.rect().contains(area->geometry()));
        EXPECT_EQ(area->toPlainText(), platform::ToQString(text).replace("\r\n", "\n"));
        EXPECT_TRUE(area->isReadOnly());
        EXPECT_TRUE(area->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "a line is not wrapped";
        EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, scrolls);
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), scrolls);
    }
}

} // namespace message_boxes
