// The questions whose Yes gives up the user's work, asked in real message boxes under a real
// window manager: Return, Escape and the close box each keep the work. A picture of each box
// goes to screenshots/ beside the test program.
#include "platform/qt/qt_ui_services.h"
#include "tests/support/window_pictures.h"
#include "tests/tavrel/app/questions_of_lost_work.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>

using platform::MsgResult;

namespace {

// The three ways of leaving the question without choosing one of its buttons.
enum class Act { Return, Escape, CloseBox };

// Maps a scripted answer to the Qt standard button with the same meaning. Any other value gives
// NoButton, so the poll's lookup finds no button and reports that as a failure.
QMessageBox::StandardButton ButtonOf(MsgResult answer) {
    switch (answer) {
    case MsgResult::Ok:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Abort:
        return QMessageBox::Abort;
    case MsgResult::Retry:
        return QMessageBox::Retry;
    case MsgResult::Ignore:
        return QMessageBox::Ignore;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// Real message boxes; the scene's scripted services choose its files and folders.
class RealMessageBoxes : public platform::UiServices {
  public:
    explicit RealMessageBoxes(platform::FakeUi& scripted) : scripted_(scripted) {}

    // Only message boxes are real, through the Qt services. Every dialog, the clipboard and
    // save-file choices go to the scene's scripted FakeUi, which must outlive this object.
    MsgResult Message(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon icon,
                      std::string_view title, int defaultButton) override {
        return desktop_.Message(text, buttons, icon, title, defaultButton);
    }
    bool InputBox(std::string_view prompt, std::string_view title, std::string& value) override {
        return scripted_.InputBox(prompt, title, value);
    }
    bool OpenFileDialog(const platform::FileDialogRequest& request, std::string& path,
                        int* filterIndex) override {
        return scripted_.OpenFileDialog(request, path, filterIndex);
    }
    bool FolderDialog(std::string_view title, std::string_view start, std::string& folder) override {
        return scripted_.FolderDialog(title, start, folder);
    }
    bool FontDialog(platform::FontChoice& font) override { return scripted_.FontDialog(font); }
    bool ColorDialog(uint32_t& rgb, std::string_view title) override {
        return scripted_.ColorDialog(rgb, title);
    }
    void SetClipboardText(std::string_view text) override { scripted_.SetClipboardText(text); }
    std::string ClipboardText() override { return scripted_.ClipboardText(); }
    void ClearClipboard() override { scripted_.ClearClipboard(); }
    // Kept silent, so no beep sounds during the test.
    void Beep() override {}
    void DoEvents() override { desktop_.DoEvents(); }
    // Waits go through the Qt services, so real events, and with them the poll timer, keep running
    // while the code waits.
    platform::WaitEnd WaitUntil(const platform::StoppableWait& wait,
                                const std::function<bool()>& done) override {
        return desktop_.WaitUntil(wait, done);
    }

  protected:
    bool ChooseSaveFile(const platform::FileDialogRequest& request, std::string& path,
                        int* filterIndex) override {
        return scripted_.SaveFileDialog(request, path, filterIndex);
    }

  private:
    platform::QtUi desktop_;
    platform::FakeUi& scripted_;
};

// Runs the scene's question in real boxes: the questions asked first get their scripted answers,
// the question gets `act`; a box that follows it is closed.
void AskInRealBoxes(lost_work::Scene& scene, Act act, const QString& picture) {
    // SetUi hands back the services that were installed before; they are put back once the
    // question has been asked.
    RealMessageBoxes boxes(*scene.ui);
    platform::UiServices* scripted = platform::SetUi(&boxes);
    // `answered` counts the scripted answers given so far; `asked` is set once the question's box
    // has had `act`.
    size_t answered = 0;
    bool asked = false;
    QTimer poll;
    // The scene's ask blocks inside modal boxes, so this 20 ms timer acts from within their event
    // loops. It does nothing until a visible QMessageBox is the active modal.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        // Boxes shown before the question get the scripted answers in order. With two answers in
        // `before`, the first two boxes get clicked and the third has to be the question.
        if (answered < scene.before.size()) {
            QAbstractButton* button = box->button(ButtonOf(scene.before[answered++]));
            if (button != nullptr) return button->click();
            ADD_FAILURE() << "no such button in: " << box->text().toStdString();
            return box->reject();
        }
        // A box without the question's text, and any box after the question, is rejected. That is
        // how a box following the question gets closed.
        if (asked || !box->text().contains(QString::fromStdString(scene.question))) return box->reject();
        asked = true;
        // The picture is taken before acting, while the box is still on screen.
        testing_support::SaveWindowPicture(*box, picture);
        if (act == Act::CloseBox) return void(box->close());
        // The key goes to the focused widget, or to the box if nothing has focus. That way Return
        // and Escape are handled as a user's key press would be.
        QWidget* target = box->focusWidget() != nullptr ? box->focusWidget() : box;
        QKeyEvent press(QEvent::KeyPress, act == Act::Return ? Qt::Key_Return : Qt::Key_Escape,
                        Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    });
    poll.start(20);
    scene.ask();
    poll.stop();
    platform::SetUi(scripted);
    // Both checks run after the UI services are restored, so a failure here does not leave the
    // real boxes installed.
    EXPECT_EQ(answered, scene.before.size()) << "a question asked first was not asked";
    EXPECT_TRUE(asked) << "not asked: " << scene.question;
}

} // namespace

// Every question is tried with each of the three acts. Each combination gets a fresh scene, so
// whatever one act did cannot change the next run's check that the work was kept.
TEST(LostWorkBoxes, ReturnEscapeAndTheCloseBoxKeepTheWork) {
    for (const lost_work::Question& q : lost_work::Questions()) {
        for (const Act act : {Act::Return, Act::Escape, Act::CloseBox}) {
            SCOPED_TRACE(std::string(q.name) + (act == Act::Return   ? ", Return"
                                                : act == Act::Escape ? ", Escape"
                                                                     : ", close box"));
            lost_work::Scene scene = q.make();
            AskInRealBoxes(scene, act, QString("lost_work_%1").arg(q.name));
            scene.expectKept();
        }
    }
}
