// Message boxes under a real window manager on a small screen (1024 x 600, the main of this
// program starts both): whatever their text, they stay on the screen, frame and buttons included,
// and answer as message boxes always did; so does the box of a save that waits. Pictures of the
// boxes go to screenshots/ beside the test program.
#include "tests/platform/message_boxes.h"
#include "tests/support/settled_place.h"
#include "tests/support/window_pictures.h"
#include "tests/support/x_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTextEdit>
#include <QWindow>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

using platform::MsgButtons;
using platform::MsgResult;
using testing_support::FrameOf;
using testing_support::ServerPlace;
using testing_support::SettledPlace;
using namespace message_boxes;

namespace {

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

} // namespace

TEST(MessageBox, TheScreenIsTheSmallOne) {
    // Otherwise the tests below prove nothing.
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1024, 600));
}

TEST(MessageBox, StaysOnTheScreenWithItsButtonAndShowsItsWholeText) {
    struct Case {
        const char* name;
        std::string text;
        bool scrolls;     // the text only fits the screen with a scroll bar
        bool overAWindow; // the box belongs to a program's window (else to none)
    };
    const Case cases[] = {
        {"damaged_log", RefusalForADamagedLog(), true, false},
        {"damaged_log_over_a_window", RefusalForADamagedLog(), true, true},
        {"one_long_line", OneLongLine(), false, false},
        {"many_short_lines", ManyShortLines(), true, false},
        {"short", "Uninstall the plugin Plug_Rain?", false, false},
        {"short_over_a_window", "Uninstall the plugin Plug_Rain?", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A program's main window, as large as the screen lets it be, and active: the box's owner.
        QWidget owner;
        if (c.overAWindow) {
            owner.setWindowTitle("Tavrel");
            owner.setGeometry(20, 40, 980, 520);
            owner.show();
            owner.activateWindow();
            SettledPlace(owner);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (QApplication::activeWindow() != &owner && std::chrono::steady_clock::now() < limit)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            ASSERT_EQ(QApplication::activeWindow(), &owner);
        }
        const MsgResult answer = Show(c.text, MsgButtons::Ok, 1, [&](QMessageBox& box) {
            EXPECT_EQ(box.parentWidget(), c.overAWindow ? &owner : nullptr);
            const QRect screen = box.screen()->availableGeometry();
            const QRect frame = FrameOf(SettledPlace(box));
            testing_support::SaveScreenPicture(QString("message_box_%1_screen").arg(c.name));
            testing_support::SaveWindowPicture(box, QString("message_box_%1").arg(c.name));
            EXPECT_TRUE(screen.contains(frame)) << "frame " << Describe(frame);
            EXPECT_LE(frame.height(), 600);

            QAbstractButton* ok = box.button(QMessageBox::Ok);
            ASSERT_NE(ok, nullptr);
            const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            EXPECT_TRUE(ok->isVisible());
            EXPECT_TRUE(screen.contains(button)) << "OK at " << Describe(button);
            EXPECT_EQ(box.childAt(box.mapFromGlobal(button.center())), ok) << "OK is covered";
            ExpectWholeText(box, c.text, c.scrolls);
            ok->click();
        });
        EXPECT_EQ(answer, MsgResult::Ok);
    }
}

TEST(MessageBox, ALongTextAnswersAsAShortOne) {
    // Escape and the close box give the answer that changes nothing, Return the default button:
    // also from inside the text, once the user clicked into it.
    enum class Act { Escape, Return, CloseBox };
    struct Case {
        MsgButtons buttons;
        MsgResult closed;
        MsgResult byDefault; // the second button is the default
    };
    const Case cases[] = {
        {MsgButtons::Ok, MsgResult::Ok, MsgResult::Ok},
        {MsgButtons::OkCancel, MsgResult::Cancel, MsgResult::Cancel},
        {MsgButtons::YesNo, MsgResult::No, MsgResult::No},
        {MsgButtons::YesNoCancel, MsgResult::Cancel, MsgResult::No},
        {MsgButtons::AbortRetryIgnore, MsgResult::Abort, MsgResult::Retry},
        {MsgButtons::RetryCancel, MsgResult::Cancel, MsgResult::Cancel},
    };
    for (const Case& c : cases) {
        for (const bool longText : {false, true}) {
            for (const bool inText : {false, true}) {
                for (const Act act : {Act::Escape, Act::Return, Act::CloseBox}) {
                    SCOPED_TRACE(std::string("buttons ") + std::to_string(static_cast<int>(c.buttons)) +
                                 (longText ? ", long text" : ", short text") +
                                 (inText ? ", clicked into" : "") +
                                 (act == Act::Escape   ? ", Escape"
                                  : act == Act::Return ? ", Return"
                                                       : ", close box"));
                    const std::string text = longText ? RefusalForADamagedLog() : "Go on?";
                    const MsgResult answer = Show(text, c.buttons, 2, [&](QMessageBox& box) {
                        QWidget* target = box.focusWidget() != nullptr ? box.focusWidget() : &box;
                        if (inText) {
                            QTextEdit* area = TextArea(box);
                            EXPECT_EQ(area != nullptr, longText);
                            QWidget* shown = area != nullptr ? static_cast<QWidget*>(area) : TextLabel(box);
                            ASSERT_NE(shown, nullptr);
                            if (shown->focusPolicy() != Qt::NoFocus) {
                                shown->setFocus(Qt::MouseFocusReason);
                                target = shown;
                            }
                        }
                        if (act == Act::CloseBox) {
                            box.close();
                            return;
                        }
                        QKeyEvent press(QEvent::KeyPress,
                                        act == Act::Escape ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
                        QApplication::sendEvent(target, &press);
                    });
                    EXPECT_EQ(answer, act == Act::Return ? c.byDefault : c.closed);
                }
            }
        }
    }
}

TEST(MessageBox, KeepsFittingTheScreenWhenItsFontOrStyleChanges) {
    const std::string text = RefusalForADamagedLog();
    const std::unique_ptr<QStyle> style(QStyleFactory::create("Fusion"));
    Show(text, MsgButtons::Ok, 1, [&](QMessageBox& box) {
        const QRect screen = box.screen()->availableGeometry();
        SettledPlace(box);
        // The new size reaches the server and the manager only after some turns of the event loop,
        // more of them on a busy machine.
        const auto expectFitting = [&] {
            SettledPlace(box);
            EXPECT_TRUE(screen.contains(box.frameGeometry())) << "frame " << Describe(box.frameGeometry());
            ExpectWholeText(box, text, true);
            const QTextEdit* area = TextArea(box);
            ASSERT_NE(area, nullptr);
            const QAbstractButton* ok = box.button(QMessageBox::Ok);
            EXPECT_FALSE(area->geometry().intersects(QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size())));
        };
        QFont larger = box.font();
        larger.setPointSizeF(larger.pointSizeF() * 1.5);
        box.setFont(larger);
        expectFitting();
        box.setStyle(style.get());
        expectFitting();
        box.button(QMessageBox::Ok)->click();
    });
}

// A save's wait for another program: a box over the program's window, which stays painted, that
// names the file and what holds it, whole, with a Stop button; Stop ends the wait, and so does
// what it waits for, without a click.
TEST(WaitBox, ShowsWhatItWaitsForAndStops) {
    QWidget owner;
    owner.setWindowTitle("Pennick");
    owner.setGeometry(20, 40, 980, 520);
    auto* content = new QLabel("The level script, as the user left it.", &owner);
    content->setGeometry(20, 20, 400, 30);
    owner.show();
    owner.activateWindow();
    SettledPlace(owner);
    platform::QtUi ui;
    platform::StoppableWait wait;
    wait.text = "Waiting to save '/home/builder/levels/" + UnbrokenName(180) +
                ".txt': another program is saving it.\n\nThe save goes on as soon as that save has "
                "finished. Stop leaves the file as it is.";
    const auto check = [&](QDialog* box) {
        const QRect screen = box->screen()->availableGeometry();
        const QRect frame = FrameOf(SettledPlace(*box));
        testing_support::SaveScreenPicture("wait_box_screen");
        testing_support::SaveWindowPicture(*box, "wait_box");
        EXPECT_TRUE(screen.contains(frame)) << "frame " << Describe(frame);
        EXPECT_LE(frame.height(), 600);
        EXPECT_EQ(box->parentWidget(), &owner);
        const QLabel* label = box->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        QString shown = label->text();
        shown.remove(QChar(0x200B));
        EXPECT_EQ(shown, platform::ToQString(wait.text));
        EXPECT_TRUE(box->rect().contains(label->geometry()));
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "the text is cut";
        QPushButton* stop = nullptr;
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() == "Stop") stop = button;
        ASSERT_NE(stop, nullptr);
        const QRect button(stop->mapToGlobal(QPoint(0, 0)), stop->size());
        EXPECT_TRUE(stop->isVisible());
        EXPECT_TRUE(screen.contains(button)) << "Stop at " << Describe(button);
        EXPECT_EQ(box->childAt(box->mapFromGlobal(button.center())), stop) << "Stop is covered";
        stop->click();
    };
    bool checked = false;
    const platform::WaitEnd end = ui.WaitUntil(wait, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (checked || box == nullptr || !box->isVisible()) return false;
        checked = true;
        check(box);
        if (box->isVisible()) box->reject(); // Stop was missing: the wait ends all the same
        return false;
    });
    EXPECT_TRUE(checked) << "no box was shown";
    EXPECT_EQ(end, platform::WaitEnd::Stopped);
    int looks = 0;
    EXPECT_EQ(ui.WaitUntil(wait, [&] { return ++looks == 5; }), platform::WaitEnd::Done);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
