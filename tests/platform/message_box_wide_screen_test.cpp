// Message boxes on a wide screen (1920 x 1080), where a standard box stops growing well before the
// screen's edge: a word wider than that is cut at the box's edge unless the box wraps it.
#include "tests/platform/message_boxes.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace message_boxes;

namespace {

// Shows a box whose text needs the text area, sends SIGTERM to itself once it is up and ends with
// 0 when the box gave its close answer.
[[noreturn]] void EndWhileABoxWithATextAreaIsOpen() {
    platform::InstallDesktopServices();
    QTimer::singleShot(20000, [] { _exit(3); }); // a box that stays open ends the run
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        poll.stop();
        if (TextArea(*box) == nullptr) _exit(4);
        kill(getpid(), SIGTERM);
    });
    poll.start(20);
    const platform::MsgResult answer = platform::Ui().Message(
        OneLongLine(), platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question, {}, 1);
    _exit(answer == platform::MsgResult::Cancel ? 0 : 1);
}

} // namespace

TEST(MessageBoxOnAWideScreen, AWordWiderThanTheBoxIsWrappedNotCut) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 1920, 1080)) << "otherwise the test proves nothing";
    for (const std::string& text : {OneLongLine(), std::string("Uninstall the plugin Plug_Rain?")}) {
        SCOPED_TRACE(text.substr(0, 40));
        const platform::MsgResult answer = Show(text, platform::MsgButtons::Ok, 1, [&](QMessageBox& box) {
            EXPECT_TRUE(screen.contains(box.frameGeometry()));
            ExpectWholeText(box, text, false);
            box.button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(answer, platform::MsgResult::Ok);
    }
}

TEST(MessageBoxOnAWideScreen, TheEndRequestClosesABoxWithATextAreaAsAnyOther) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndWhileABoxWithATextAreaIsOpen(), ::testing::ExitedWithCode(0), "");
}
