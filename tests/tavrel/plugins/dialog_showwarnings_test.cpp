/*
 * Checks the notices window, which shows one entry of the shared notices table at a time, with its
 * date, a position label and buttons to step, search and save. The fixture sizes the UI text
 * table, fills the slots the window reads and loads three notices into shared state, clearing them
 * afterwards. ImpostaValori(n) opens the window on entry n, and IndiceSel reports the entry shown.
 * Messages and file choosers go through the fake UI, whose queued file answers play the user's
 * replies.
 */
#include "tavrel/plugins/dialog_showwarnings.h"

#include "platform/fake_ui.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_checks.h"
#include "tests/support/window_pictures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::ElementsAre;
using testing_support::TempDir;

namespace {

class NoticesWindowTest : public ::testing::Test {
  protected:
    NoticesWindowTest() {
        UiTexts().resize(660);
        UiTexts()[649] = " Notices Database";
        UiTexts()[650] = "Find";
        UiTexts()[651] = "Date:";
        UiTexts()[652] = "Save as ...";
        UiTexts()[653] = "Close";
        UiTexts()[655] = "No notice yet.";
        State().Notices.Notices = {
            {"7 March 2012", "New engine build.\r\nDownload it from the Updates tab."},
            {"13 Jule 2012", "The plugin FLEP has a NEW version."},
            {"?\?/?\?/?\?\?\?", "Server maintenance on sunday: new uploads wait."},
        };
    }
    // Emptying the table keeps these notices out of later tests.
    ~NoticesWindowTest() override { State().Notices.Notices.clear(); }

    // Types `text` in the search box and clicks `button`; returns the index shown after.
    int32_t SearchWith(Dialog_ShowWarnings& dialog, QPushButton* button, const char* text) {
        dialog.Text_Find->setText(text);
        button->click();
        return dialog.IndiceSel();
    }

    platform::FakeUi ui;
};

TEST_F(NoticesWindowTest, ShowsANoticeAndStepsWithinTheTable) {
    Dialog_ShowWarnings dialog;
    dialog.ImpostaValori(0);
    EXPECT_EQ(dialog.windowTitle(), " Notices Database");
    EXPECT_EQ(dialog.Label_NomeData->text(), "Date:");
    EXPECT_EQ(dialog.Label_Date->text(), "7 March 2012");
    // The position is shown one-based, over the count of notices.
    EXPECT_EQ(dialog.Label_SelNow->text(), "1 / 3");
    // CRLF in the stored notice shows as LF in the text box.
    EXPECT_EQ(dialog.Text_Warning->toPlainText(), "New engine build.\nDownload it from the Updates tab.");
    dialog.show();
    testing_support::SaveWindowPicture(dialog, "tavrel_notices_window");

    struct Step {
        QPushButton* button;
        int32_t index;
    };
    // Pul_Prima at the first notice stays at 0, and Pul_Dopo at the last stays at 2, so stepping
    // stops at each end rather than wrapping.
    const Step steps[] = {{dialog.Pul_Prima, 0}, {dialog.Pul_Dopo, 1},  {dialog.Pul_Fine, 2},
                          {dialog.Pul_Dopo, 2},  {dialog.Pul_Prima, 1}, {dialog.Pul_Inizio, 0}};
    for (const Step& step : steps) {
        step.button->click();
        // The button's object name in the failure message tells which step broke.
        EXPECT_EQ(dialog.IndiceSel(), step.index) << step.button->objectName().toStdString();
    }
    dialog.Pul_Fine->click();
    EXPECT_EQ(dialog.Label_SelNow->text(), "3 / 3");
    EXPECT_EQ(dialog.Label_Date->text(), "?\?/?\?/?\?\?\?");
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(NoticesWindowTest, EveryButtonCanBeClickedAtTheDefaultAndALargerFont) {
    const QFont usual = QApplication::font();
    for (const int points : {9, 12}) {
        SCOPED_TRACE(points);
        QFont font = usual;
        font.setPointSize(points);
        // The font is set before the dialog is built, and it is restored after the loop so that
        // later tests see the usual size.
        QApplication::setFont(font);
        Dialog_ShowWarnings dialog;
        dialog.ImpostaValori(0);
        EXPECT_THAT(testing_support::CoveredButtons(dialog), ::testing::IsEmpty());
        testing_support::SaveWindowPicture(dialog, "notices_" + QString::number(points) + "pt");
    }
    QApplication::setFont(usual);
}

TEST_F(NoticesWindowTest, SearchesTheTextsInEitherDirection) {
    Dialog_ShowWarnings dialog;
    dialog.ImpostaValori(1);
    // Only the current notice holds "flep": the neighbours' searches miss it, Find does not.
    EXPECT_EQ(SearchWith(dialog, dialog.Pul_CercaDopo, "flep"), 1);
    EXPECT_EQ(SearchWith(dialog, dialog.Pul_CercaPrima, "flep"), 1);
    EXPECT_THAT(ui.Messages(), ElementsAre("Not found", "Not found"));
    dialog.ImpostaValori(2);
    // From notice 2, Find lands on 1, so Find searches the whole table rather than only onward.
    EXPECT_EQ(SearchWith(dialog, dialog.Pul_Find, "FLEP"), 1);

    // Searches ignore case: NEW matches new uploads, and from notice 1 the forward search passes
    // over the current notice's own NEW.
    EXPECT_EQ(SearchWith(dialog, dialog.Pul_CercaDopo, "NEW"), 2);  // "new uploads"
    EXPECT_EQ(SearchWith(dialog, dialog.Pul_CercaPrima, "new"), 1); // "NEW version"
    EXPECT_EQ(SearchWith(dialog, dialog.Pul_CercaPrima, "new"), 0); // "New engine"
    EXPECT_EQ(SearchWith(dialog, dialog.Pul_Find, "2012"), 0);      // dates are not searched
    EXPECT_EQ(ui.Messages().back(), "Not found");
    // Clearing the shown messages leaves only the empty-text warning for the next check.
    ui.shown.clear();
    // An empty search text leaves the index unchanged and only warns.
    EXPECT_EQ(SearchWith(dialog, dialog.Pul_Find, ""), 0);
    EXPECT_THAT(ui.Messages(), ElementsAre("You have to type some text to find (in at right textbox), before "
                                           "clicking this button."));
}

TEST_F(NoticesWindowTest, SavesTheCurrentNoticeUnderItsDate) {
    TempDir dir;
    Dialog_ShowWarnings dialog;
    dialog.ImpostaValori(0);
    // The second, empty answer is read by the next save as a cancelled chooser.
    ui.fileAnswers = {dir / "kept.txt", ""};
    dialog.Pul_Save->click();
    // The saved file keeps the notice's CRLF line ends.
    EXPECT_EQ(dir.Read("kept.txt"), "New engine build.\r\nDownload it from the Updates tab.");
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Save current Warning");
    EXPECT_EQ(ui.fileRequests[0].fileName, "Warning_7 March 2012.txt");
    EXPECT_EQ(ui.fileRequests[0].filter, "Text Files (*.txt)|*.txt");

    dialog.Pul_Fine->click();
    dialog.Pul_Save->click(); // cancelled
    EXPECT_EQ(ui.fileRequests.at(1).fileName, "Warning___________.txt");
    // Slashes and colons become underscores while spaces stay, so 1/2/3 a:b gives 1_2_3 a_b.
    EXPECT_EQ(WarningFileName("1/2/3 a:b"), "Warning_1_2_3 a_b.txt");

    ui.fileAnswers = {dir / "no/such/folder/x.txt"};
    dialog.Pul_Save->click();
    EXPECT_TRUE(ui.ShowedMessageContaining("Cannot save the notice"));
}

TEST_F(NoticesWindowTest, ShowOldNoticesOpensOnTheFirstOrSaysThereIsNone) {
    int32_t shownIndex = -1;
    // ShowOldNotices runs the window modally, so the timer fires inside its event loop, records
    // the shown index and closes the window. The timer fires only once, which is enough because
    // the second call opens no window.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<Dialog_ShowWarnings*>(QApplication::activeModalWidget())) {
            shownIndex = dialog->IndiceSel();
            dialog->Pul_Chiudi->click();
        }
    });
    ShowOldNotices(nullptr);
    EXPECT_EQ(shownIndex, 0);
    EXPECT_TRUE(ui.Messages().empty());

    State().Notices.Notices.clear();
    ShowOldNotices(nullptr);
    EXPECT_THAT(ui.Messages(), ElementsAre("No notice yet."));
}

} // namespace
