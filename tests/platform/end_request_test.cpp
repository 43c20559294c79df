// An end request (SIGTERM) under the desktop services: the box open at that moment and every
// later one give the answer of their close box, dialogs are cancelled and nothing is started,
// whether or not the program has an end routine of its own. Each run ends its process, so it
// runs as a child of the test.
#include "platform/qt/qt_ui_services.h"
#include "platform/shell.h"
#include "platform/ui_services.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

// Opens a Yes/No/Cancel box whose default is Yes, sends SIGTERM to itself once the box is up,
// then asks what a program would ask next. Tells what each answered on standard error and ends
// with 0 when all is as it should be.
[[noreturn]] void EndWhileABoxIsOpen(bool withEndRoutine) {
    // No desktop opener may be reached, whatever the outcome.
    setenv("PATH", "/nonexistent", 1);
    platform::InstallDesktopServices();
    bool endRoutineRan = false;
    if (withEndRoutine) platform::SetEndRequestHandler([&endRoutineRan] { endRoutineRan = true; });
    // A box that is never closed ends the run instead of leaving it waiting.
    QTimer::singleShot(20000, [] {
        std::fprintf(stderr, "a box stayed open\n");
        _exit(3);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (!QApplication::activeModalWidget()) return;
        poll.stop();
        kill(getpid(), SIGTERM);
    });
    poll.start(20);

    std::string seen = "open: ";
    seen += platform::AnswerName(
        platform::Ui().Message("Convert the files?", MsgButtons::YesNoCancel, MsgIcon::Question, {}, 1));
    seen += ", later:";
    for (const MsgButtons buttons : {MsgButtons::YesNo, MsgButtons::OkCancel, MsgButtons::AbortRetryIgnore,
                                     MsgButtons::RetryCancel, MsgButtons::Ok}) {
        seen += std::string(" ") +
                platform::AnswerName(platform::Ui().Message("Go on?", buttons, MsgIcon::Question, {}, 1));
    }
    std::string typed = "kept";
    seen += platform::Ui().InputBox("Name", "", typed) ? ", input given" : ", input cancelled";
    std::string error;
    platform::StartRequest start;
    start.program = "/bin/true";
    const bool started = platform::CurrentLauncher().Start(start, error) != nullptr;
    seen += started ? ", started" : ", start refused: " + error;
    start.program = "/";
    const bool opened = platform::CurrentLauncher().Open(start, error) != nullptr;
    seen += opened ? ", opened" : ", open refused: " + error;
    QApplication::processEvents();
    if (withEndRoutine) seen += endRoutineRan ? ", end routine ran" : ", no end routine";
    std::fprintf(stderr, "%s\n", seen.c_str());

    const std::string refusal = ": the program is ending (its end was asked for), so it starts nothing more";
    const std::string expected =
        "open: Cancel, later: No Cancel Abort Cancel OK, input cancelled, start refused: "
        "Cannot start '/bin/true'" +
        refusal + ", open refused: Cannot open '/'" + refusal + (withEndRoutine ? ", end routine ran" : "");
    std::fflush(stderr);
    _exit(seen == expected ? 0 : 1);
}

} // namespace

TEST(EndRequest, EveryBoxAnswersAsItsCloseBoxAndNothingStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool withEndRoutine : {false, true}) {
        SCOPED_TRACE(withEndRoutine ? "a program with its own end routine" : "a program without");
        EXPECT_EXIT(EndWhileABoxIsOpen(withEndRoutine), ::testing::ExitedWithCode(0), "open: ");
    }
}
