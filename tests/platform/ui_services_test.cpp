#include "platform/deferred_messages.h"
#include "platform/fake_ui.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest-spi.h>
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

// No user can give an answer that the box has no button for: a script that does fails its test,
// and the box gives its close answer. Without the test mains' handler (the fuzz targets) the
// process stops.
TEST(UiServices, FakeFailsAScriptedAnswerThatTheBoxDoesNotOffer) {
    FakeUi fake;
    const struct {
        MsgButtons buttons;
        MsgResult scripted;
        MsgResult given; // the close answer
    } unoffered[] = {
        {MsgButtons::YesNo, MsgResult::Cancel, MsgResult::No},
        {MsgButtons::Ok, MsgResult::Yes, MsgResult::Ok},
        {MsgButtons::YesNoCancel, MsgResult::Retry, MsgResult::Cancel},
        {MsgButtons::AbortRetryIgnore, MsgResult::Cancel, MsgResult::Abort},
    };
    for (const auto& c : unoffered) {
        fake.messageAnswers.push_back(c.scripted);
        MsgResult given = MsgResult::Yes;
        EXPECT_NONFATAL_FAILURE(given = Ui().Message("Save it?", c.buttons), "no such button: \"Save it?\"");
        EXPECT_EQ(given, c.given);
    }
    // The buttons a box has are answered as scripted.
    for (const auto& [buttons, answer] : {std::pair{MsgButtons::YesNoCancel, MsgResult::Cancel},
                                          std::pair{MsgButtons::AbortRetryIgnore, MsgResult::Ignore},
                                          std::pair{MsgButtons::OkCancel, MsgResult::Cancel}}) {
        fake.messageAnswers.push_back(answer);
        EXPECT_EQ(Ui().Message("Go on?", buttons), answer);
    }
    // A user who answers every question Yes still presses OK on a notice.
    fake.everyQuestion = MsgResult::Yes;
    EXPECT_EQ(Ui().Message("Done.", MsgButtons::Ok), MsgResult::Ok);
    EXPECT_EQ(Ui().Message("Replace it?", MsgButtons::YesNo, MsgIcon::None, {}, 2), MsgResult::Yes);
    fake.everyQuestion.reset();

    fake.messageAnswers.push_back(MsgResult::Cancel);
    EXPECT_DEATH(
        {
            FakeUi::SetFaultHandler(nullptr);
            Ui().Message("Replace it?", MsgButtons::YesNo);
        },
        "The test answers Cancel to a box of Yes, No, which has no such button");
}

TEST(UiServices, DefaultAnswers) {
    EXPECT_EQ(DefaultAnswer(MsgButtons::Ok, 3), MsgResult::Ok);
    EXPECT_EQ(DefaultAnswer(MsgButtons::YesNo, 1), MsgResult::Yes);
    EXPECT_EQ(DefaultAnswer(MsgButtons::AbortRetryIgnore, 3), MsgResult::Ignore);
    EXPECT_EQ(DefaultAnswer(MsgButtons::OkCancel, 9), MsgResult::Ok);
}

TEST(UiServices, SaveDialogsAddTheFilterExtensionToANameWithout) {
    struct Case {
        const char* typed;
        const char* filter;
        int filterIndex;
        const char* path;
    } cases[] = {
        {"/d/tex1", "Bitmap (24bits)|*.bmp", 1, "/d/tex1.bmp"},
        {"/d/tex1.old", "Bitmap (24bits)|*.bmp", 1, "/d/tex1.old"},
        {"/d.x/tex1", "Bitmap (24bits)|*.bmp", 1, "/d.x/tex1.bmp"},
        {"C:\\d.x\\tex1", "Bitmap (24bits)|*.bmp", 1, "C:\\d.x\\tex1.bmp"},
        {"/d/list", "Text (*.txt)|*.txt|Pictures|*.bmp;*.tga", 2, "/d/list.bmp"},
        {"/d/list", "Text (*.txt)|*.txt|Pictures|*.bmp;*.tga", 7, "/d/list.txt"},
        {"/d/list", "All files|*.*", 1, "/d/list"},
        {"/d/list", "Any|*", 1, "/d/list"},
        {"/d/list", "", 1, "/d/list"},
    };
    for (const Case& c : cases) {
        FakeUi fake;
        fake.fileAnswers.push_back(c.typed);
        FileDialogRequest request;
        request.filter = c.filter;
        request.filterIndex = c.filterIndex;
        std::string path;
        int used = 0;
        ASSERT_TRUE(Ui().SaveFileDialog(request, path, &used)) << c.typed;
        EXPECT_EQ(path, c.path) << c.typed << " " << c.filter;
        EXPECT_EQ(used, c.filterIndex);
    }
    // A cancel leaves the path as it was; an open dialog's answer is taken as it is.
    FakeUi fake;
    std::string path = "keep";
    fake.fileAnswers = {"", "/d/tex1"};
    EXPECT_FALSE(Ui().SaveFileDialog({"", "Bitmap|*.bmp"}, path));
    EXPECT_EQ(path, "keep");
    EXPECT_TRUE(Ui().OpenFileDialog({"", "Bitmap|*.bmp"}, path));
    EXPECT_EQ(path, "/d/tex1");
}

// A file dialog opens where the file it offers lies, whether the caller gives a bare name, a
// name below its folder or the file's full path (which used to be joined onto the folder).
TEST(UiServices, AFileDialogOpensInTheFolderOfTheFileItOffers) {
    testing_support::TempDir dir;
    const std::string wads = dir.MakeFolder("trle/graphics/wads");
    const std::string elsewhere = dir.Write("my levels/Café #1/a.wad", "x"); // the system's name
    const std::string given = ProgramPath(elsewhere);                        // as the programs hold it
    const std::string windowsForm = dir.Path() + "\\my levels\\Caf\xe9 #1\\a.wad";
    const struct {
        std::string folder;
        std::string name;
        std::string expected;
    } cases[] = {
        {wads, given, elsewhere},                                    // a full path, in another folder
        {wads, windowsForm, elsewhere},                              // the same written the Windows way
        {"", given, elsewhere},                                      // a full path without a folder
        {wads, "new.wad", wads + "/new.wad"},                        // a name in the folder
        {dir.Path() + "/my levels", "caf\xe9 #1\\a.wad", elsewhere}, // a name below the folder
        {wads, "", wads},                                            // only the folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " | " + c.name);
        EXPECT_EQ(DialogStartPath(c.folder, c.name), c.expected);
        // The scripted services record where each of their dialogs opens.
        FakeUi fake;
        FileDialogRequest request;
        request.initialFolder = c.folder;
        request.fileName = c.name;
        std::string path;
        UiServices& ui = fake;
        ui.OpenFileDialog(request, path);
        ui.SaveFileDialog(request, path);
        EXPECT_EQ(fake.fileStartPaths, (std::vector<std::string>{c.expected, c.expected}));
    }
}

// A stoppable wait ends when what it waits for comes. Where nobody can stop it (no windows) it
// ends by itself after its limit; a test's user stops it as scripted, and a test that allows no
// wait fails at one.
TEST(UiServices, AStoppableWaitEndsAsItsUserOrItsLimitSays) {
    StoppableWait wait;
    wait.text = "Waiting to save 'a.txt'";
    wait.unattended = std::chrono::milliseconds(50);
    int looks = 0;
    EXPECT_EQ(Ui().WaitUntil(wait, [&] { return ++looks == 3; }), WaitEnd::Done);
    EXPECT_EQ(Ui().WaitUntil(wait, [] { return false; }), WaitEnd::TimedOut);
    FakeUi fake;
    fake.waitAnswers = {FakeUi::WaitAnswer::Stop, FakeUi::WaitAnswer::LetRun};
    looks = 0;
    EXPECT_EQ(Ui().WaitUntil(wait, [&] { return ++looks > 0; }), WaitEnd::Stopped);
    EXPECT_EQ(looks, 0);
    EXPECT_EQ(Ui().WaitUntil(wait, [&] { return ++looks == 2; }), WaitEnd::Done);
    EXPECT_EQ(Ui().WaitUntil(wait, [] { return false; }), WaitEnd::TimedOut);
    fake.waitIsFault = true;
    WaitEnd end = WaitEnd::Done;
    EXPECT_NONFATAL_FAILURE(end = Ui().WaitUntil(wait, [] { return false; }),
                            "A wait was shown where none may be");
    EXPECT_EQ(end, WaitEnd::Stopped);
    EXPECT_EQ(fake.waits, std::vector<std::string>(4, wait.text));
}

// The services that stand in for others while a change is under way hold back its notices, never
// its waits: the wait shows at once, as the services they stand for show it, and its end is theirs.
TEST(UiServices, AStandInThatHoldsBackNoticesPassesAWaitOnAtOnce) {
    FakeUi fake;
    fake.waitAnswers = {FakeUi::WaitAnswer::Stop};
    StoppableWait wait;
    wait.text = "Waiting to save 'objects.h'";
    wait.unattended = std::chrono::milliseconds(0);
    {
        DeferredMessages held;
        ASSERT_EQ(&Ui(), &held);
        Ui().Message("Done.");
        EXPECT_EQ(Ui().WaitUntil(wait, [] { return false; }), WaitEnd::Stopped);
        EXPECT_EQ(fake.waits, std::vector<std::string>{wait.text});
        EXPECT_TRUE(fake.shown.empty());
    }
    EXPECT_EQ(fake.Messages(), std::vector<std::string>{"Done."});
}
