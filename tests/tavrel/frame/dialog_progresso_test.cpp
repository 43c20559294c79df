/*
 * Covers the progress window. ShowProgress creates it on the first call and afterwards changes
 * only its label. CloseProgress destroys it, so ProgressWindow returns null. In build mode no
 * window is ever made.
 */
#include "platform/fake_ui.h"
#include "tavrel/frame/dialog_progresso.h"
#include "tavrel/frame/tavrel_state.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using namespace tavrel;

TEST(DialogProgresso, ShownReusedAndClosed) {
    StateScope scope;
    platform::FakeUi ui;
    ShowProgress("Reading settings...");
    Dialog_Progresso* window = ProgressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), " Initializing of Tavrel in progress");
    EXPECT_EQ(window->Label_Info->text(), "Reading settings...");
    EXPECT_EQ(window->size(), QSize(506, 86));
    EXPECT_EQ(window->Label_Info->geometry(), QRect(9, 15, 487, 22));
    EXPECT_EQ(window->ProgressBar1->geometry(), QRect(9, 51, 487, 19));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(ui.doEventsCalls, 1); // painted before the caller goes on
    // grab renders the window, showing it can actually be drawn at that size.
    EXPECT_FALSE(window->grab().isNull());

    window->ProgressBar1->setValue(40);
    ShowProgress("Loading constants..."); // the same window, only the text changes
    // The pointer is unchanged, so the second call reused the window instead of building a new
    // one.
    EXPECT_EQ(ProgressWindow(), window);
    EXPECT_EQ(window->Label_Info->text(), "Loading constants...");
    EXPECT_EQ(window->ProgressBar1->value(), 40);

    CloseProgress();
    EXPECT_EQ(ProgressWindow(), nullptr);
    CloseProgress(); // harmless when not loaded

    ShowProgress("Again");
    ASSERT_NE(ProgressWindow(), nullptr);
    EXPECT_EQ(ProgressWindow()->ProgressBar1->value(), 0); // no state kept between showings
    CloseProgress();
}

TEST(DialogProgresso, NeverShownInACommandLineBuild) {
    StateScope scope;
    platform::FakeUi ui;
    // In build mode ShowProgress does nothing, not even the event pumping.
    State().Options.BuildMode = true;
    ShowProgress("Building");
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(ui.doEventsCalls, 0);
    CloseProgress();
}
