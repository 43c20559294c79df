// The script editor widget driven through real key events on the offscreen platform.
#include "platform/fake_ui.h"
#include "platform/qt/qt_text.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/window_pictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void Type(QWidget* target, const QString& text) {
    for (const QChar c : text)
        Press(target, c.isLetter() ? QChar(c.toUpper()).unicode() : c.unicode(), Qt::NoModifier, QString(c));
}

QColor LineColour(const ScriptTab& tab, int line) {
    const QTextBlock block = tab.Text_Script->document()->findBlockByNumber(line);
    return block.begin().fragment().charFormat().foreground().color();
}

class ScriptTabTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(
            ParseConstantsText(BuiltInConstantsText(), state.state().Constants.BuiltInConstants, error));
        tab.SetTexts();
        tab.resize(900, 500);
        tab.show();
        tab.Model().LoadText("[Level]\r\nName= First\r\nLevel= DATA\\FIRST, 101");
        tab.Text_Script->setFocus();
    }
    platform::FakeUi ui;
    StateScope state;
    ScriptTab tab;
};

TEST_F(ScriptTabTest, TypingKeepsModelAndBoxInStep) {
    QTextCursor cursor = tab.Text_Script->textCursor();
    cursor.setPosition(12); // after "Name" on the second line (Qt counts one per break)
    tab.Text_Script->setTextCursor(cursor);
    EXPECT_EQ(tab.Model().SelStart(), 13);

    Type(tab.Text_Script, "X");
    Press(tab.Text_Script, Qt::Key_Return, Qt::NoModifier, "\r");
    Type(tab.Text_Script, QString("ab") + QChar(0xe9)); // a Windows-1252 letter
    Type(tab.Text_Script, QString(QChar(0x4e16)));
    EXPECT_EQ(tab.Model().Text(), "[Level]\r\nNameX\r\nab\xe9?= First\r\nLevel= DATA\\FIRST, 101");
    EXPECT_EQ(platform::FromQString(tab.Text_Script->toPlainText()),
              "[Level]\nNameX\nab\xe9?= First\nLevel= DATA\\FIRST, 101");
    EXPECT_EQ(tab.Model().SelStart(), 20);

    // Home and End on the logical line, Tab inserting before a selection.
    Press(tab.Text_Script, Qt::Key_Home);
    EXPECT_EQ(tab.Model().SelStart(), 16);
    Press(tab.Text_Script, Qt::Key_End);
    EXPECT_EQ(tab.Model().SelStart(), 27);
    tab.Model().SetSelection(16, 2);
    Press(tab.Text_Script, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(tab.Model().Text().substr(16, 3), "\tab");
    EXPECT_EQ(tab.Text_Script->textCursor().position(), 15);
    EXPECT_EQ(tab.focusWidget(), tab.Text_Script);

    // Every keystroke was a snapshot; Undo walks back through them.
    const std::string typed = tab.Model().Text();
    tab.Pul_Undo->click();
    EXPECT_EQ(tab.Model().Text(), typed);
    tab.Pul_Undo->click();
    EXPECT_EQ(platform::FromQString(tab.Text_Script->toPlainText()),
              "[Level]\nNameX\nab\xe9?= First\nLevel= DATA\\FIRST, 101");
}

TEST_F(ScriptTabTest, F8ShowsARedLineAndCtrlGFindsIt) {
    QTextCursor cursor = tab.Text_Script->textCursor();
    cursor.setPosition(25); // third line
    tab.Text_Script->setTextCursor(cursor);
    Press(tab.Text_Script, Qt::Key_F8);
    EXPECT_EQ(LineColour(tab, 2), QColor(255, 0, 0));
    EXPECT_EQ(LineColour(tab, 1), QColor(0, 0, 0));
    EXPECT_EQ(tab.focusWidget(), tab.Text_Script);

    // Typing inside the markbook keeps it red; a new line after it is one too.
    Press(tab.Text_Script, Qt::Key_End);
    Press(tab.Text_Script, Qt::Key_Return, Qt::NoModifier, "\r");
    Type(tab.Text_Script, "z");
    EXPECT_EQ(LineColour(tab, 3), QColor(255, 0, 0));

    cursor.setPosition(0);
    tab.Text_Script->setTextCursor(cursor);
    Press(tab.Text_Script, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(tab.Text_Script->textCursor().selectedText(), QString("Level= DATA\\FIRST, 101"));
    EXPECT_EQ(tab.focusWidget(), tab.Pul_Mark_Dopo);

    cursor.setPosition(0);
    tab.Text_Script->setTextCursor(cursor);
    testing_support::SaveWindowPicture(tab, "script_tab");
}

TEST_F(ScriptTabTest, CtrlGPressedAgainGoesOnToTheNextMarkbook) {
    tab.Model().LoadText("zero\r\none\r\ntwo\r\nthree\r\nfour", {false, true, false, true});
    tab.Text_Script->setFocus();
    tab.Model().SetSelection(0, 0);

    // The first press leaves the focus on the button, as the key always has: the next press
    // reaches the editor through it; a press on the box itself goes on as well.
    Press(tab.Text_Script, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(tab.Text_Script->textCursor().selectedText(), QString("one"));
    ASSERT_EQ(tab.focusWidget(), tab.Pul_Mark_Dopo);
    Press(tab.focusWidget(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(tab.Text_Script->textCursor().selectedText(), QString("three"));
    Press(tab.Text_Script, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(tab.Text_Script->textCursor().selectedText(), QString("one")); // round again
    Press(tab.Text_Script, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(tab.Text_Script->textCursor().selectedText(), QString("three"));
}

TEST_F(ScriptTabTest, ShiftHomeAndShiftEndSelectToTheLineEnds) {
    // "Name= First" is the second line: editor positions 9 to 20, Qt positions 8 to 19.
    const auto caretAt = [&](int qtPosition) {
        QTextCursor cursor = tab.Text_Script->textCursor();
        cursor.setPosition(qtPosition);
        tab.Text_Script->setTextCursor(cursor);
    };
    caretAt(12); // after "Name"
    Press(tab.Text_Script, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(tab.Text_Script->textCursor().selectedText(), QString("= First"));
    EXPECT_EQ(tab.Model().SelText(), "= First");
    // Shift+Home from there swings the caret end over the anchor to the line's start.
    Press(tab.Text_Script, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(tab.Text_Script->textCursor().selectedText(), QString("Name"));
    EXPECT_EQ(tab.Model().SelStart(), 9);
    EXPECT_EQ(tab.Model().SelLength(), 4);

    // A selection that began on another line keeps its anchor there.
    QTextCursor cursor = tab.Text_Script->textCursor();
    cursor.setPosition(4);                           // "[Lev|el]"
    cursor.setPosition(10, QTextCursor::KeepAnchor); // "Na|me"
    tab.Text_Script->setTextCursor(cursor);
    Press(tab.Text_Script, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(tab.Model().SelText(), "el]\r\nName= First");

    // The plain keys still move the caret alone.
    caretAt(15);
    Press(tab.Text_Script, Qt::Key_Home);
    EXPECT_EQ(tab.Model().SelStart(), 9);
    EXPECT_EQ(tab.Model().SelLength(), 0);
}

TEST_F(ScriptTabTest, SearchAndReplaceThroughTheBoxes) {
    tab.Text_SearchScript->setText("first");
    tab.Pul_SearchScript->click();
    EXPECT_EQ(tab.Text_Script->textCursor().selectedText(), QString("First"));
    tab.Text_Replace->setText("Second");
    tab.Pul_Replace->click();
    EXPECT_EQ(tab.Text_Script->textCursor().selectedText(), QString("FIRST"));
    EXPECT_EQ(tab.Model().Text(), "[Level]\r\nName= Second\r\nLevel= DATA\\FIRST, 101");
    tab.Pul_SearchScriptNext->click();
    EXPECT_EQ(tab.Text_Info_Script->toPlainText(), QString("Not found"));
}

} // namespace
} // namespace tavrel
