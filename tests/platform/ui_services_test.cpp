#include "platform/fake_ui.h"
#include "platform/ui_services.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(UiServices, FakeRecordsAndAnswersThenRestoresThePrevious) {
    UiServices* before = &Ui();
    {
        FakeUi fake;
        EXPECT_EQ(&Ui(), &fake);
        fake.messageAnswers.push_back(MsgResult::No);
        EXPECT_EQ(Ui().Message("Replace it?", MsgButtons::YesNo, MsgIcon::Question), MsgResult::No);
        // An empty queue gives the box's default button.
        EXPECT_EQ(Ui().Message("Again?", MsgButtons::YesNoCancel, MsgIcon::None, {}, 2), MsgResult::No);
        std::string value = "keep";
        EXPECT_FALSE(Ui().InputBox("Name", "", value));
        EXPECT_EQ(value, "keep");
        fake.fileAnswers.push_back("");
        std::string path;
        EXPECT_FALSE(Ui().OpenFileDialog({}, path)); // "" is a cancel
        Ui().SetClipboardText("abc");
        EXPECT_EQ(Ui().ClipboardText(), "abc");
        EXPECT_EQ(fake.Messages(), (std::vector<std::string>{"Replace it?", "Again?"}));
        EXPECT_TRUE(fake.ShowedMessageContaining("Again"));
    }
    EXPECT_EQ(&Ui(), before);
}

TEST(UiServices, DefaultAnswers) {
    EXPECT_EQ(DefaultAnswer(MsgButtons::Ok, 3), MsgResult::Ok);
    EXPECT_EQ(DefaultAnswer(MsgButtons::YesNo, 1), MsgResult::Yes);
    EXPECT_EQ(DefaultAnswer(MsgButtons::AbortRetryIgnore, 3), MsgResult::Ignore);
    EXPECT_EQ(DefaultAnswer(MsgButtons::OkCancel, 9), MsgResult::Ok);
}
