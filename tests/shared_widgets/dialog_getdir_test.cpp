/*
 * Exercises Dialog_GetDir, the folder and file picker, through its public members and slots, with
 * FakeUi recording message boxes in ui.shown. PickerFixture builds a small folder tree in a
 * temporary folder, and DriveFixture adds a Wine prefix with drive links. A test usually calls
 * ImpostaValori with a start path, a file mode and a mask. It then opens folders or files, presses
 * buttons, and checks DirPath, Text_Path, PathDir and ExitValue.
 */
#include "shared/widgets/dialog_getdir.h"

#include "platform/fake_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_checks.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace fs = std::filesystem;
using platform::FakeUi;
using platform::MsgIcon;
using testing_support::TempDir;

std::string Text(const QLineEdit* box) {
    return box->text().toStdString();
}

std::vector<std::string> Entries(const QListWidget* list) {
    std::vector<std::string> out;
    for (int k = 0; k < list->count(); ++k) out.push_back(list->item(k)->text().toStdString());
    return out;
}

// The subfolders that Dir1 offers below the open folder.
std::vector<std::string> Subfolders(const QTreeWidget* tree) {
    std::vector<std::string> out;
    const QTreeWidgetItem* open = tree->currentItem();
    for (int k = 0; open && k < open->childCount(); ++k) out.push_back(open->child(k)->text(0).toStdString());
    return out;
}

int DriveIndex(const Dialog_GetDir& dialog, const char* name) {
    // findText gives -1 when the name is not in the drive box.
    return dialog.Drive1->findText(QString::fromLatin1(name));
}

// Sets a variable for one scope, and on destruction restores its earlier value or removes it if
// there was none. name_ keeps the caller's pointer, so the name must outlive the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Makes the given folder current for one scope and goes back to the previous one on destruction;
// fs::current_path throws if the folder cannot be entered.
class ScopedCurrentFolder {
  public:
    explicit ScopedCurrentFolder(const std::string& folder) : old_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedCurrentFolder() { fs::current_path(old_); }

  private:
    fs::path old_;
};

// A small tree: folders with files, a hidden folder, a link to a folder, a file at the top.
struct PickerFixture : ::testing::Test {
    FakeUi ui;
    TempDir temp;
    // Members are built in order, so temp exists before root copies its path.
    std::string root = temp.Path();

    void SetUp() override {
        temp.Write("Alpha/b.exe", "b");
        temp.Write("Alpha/A.exe", "a");
        temp.Write("Alpha/notes.txt", "n");
        temp.MakeFolder("Alpha/Sub");
        temp.MakeFolder("beta");
        temp.MakeFolder(".hidden");
        temp.Write("file.txt", "f");
        // The link points at Alpha, so a link to a real folder is present and must still be left
        // out of the tree.
        fs::create_directory_symlink(temp / "Alpha", temp / "link");
    }
};

TEST_F(PickerFixture, ChoosesAFolder) {
    Dialog_GetDir dialog;
    // Folder mode with the mask "*": the file list stays hidden.
    dialog.ImpostaValori(root, false, "*");
    EXPECT_FALSE(dialog.ExitValue);
    EXPECT_EQ(dialog.PathDir, root);
    EXPECT_EQ(dialog.DirPath(), root);
    EXPECT_EQ(Text(dialog.Text_Path), root);
    EXPECT_FALSE(dialog.List_Files->isVisibleTo(&dialog));
    // Hidden folders and links are not offered.
    EXPECT_EQ(Subfolders(dialog.Dir1), (std::vector<std::string>{"Alpha", "beta"}));

    // Names are found without regard to case and shown as stored.
    ASSERT_TRUE(dialog.OpenFolder(root + "/ALPHA"));
    EXPECT_EQ(dialog.DirPath(), root + "/Alpha");
    EXPECT_EQ(Text(dialog.Text_Path), root + "/Alpha");
    EXPECT_EQ(Subfolders(dialog.Dir1), (std::vector<std::string>{"Sub"}));
    // A missing folder makes OpenFolder return false and leaves the open folder unchanged.
    EXPECT_FALSE(dialog.OpenFolder(root + "/nothing"));
    EXPECT_EQ(dialog.DirPath(), root + "/Alpha");

    // In folder mode, OK takes the open folder as the result and accepts the dialog.
    dialog.Pul_Ok_Click();
    EXPECT_TRUE(dialog.ExitValue);
    EXPECT_EQ(dialog.PathDir, root + "/Alpha");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(PickerFixture, ChoosesAFileThatMatchesTheMask) {
    Dialog_GetDir dialog;
    // The start path is normalized, so "beta/../Alpha/" opens Alpha without a trailing slash.
    // Matching files are listed in order without regard to case.
    dialog.ImpostaValori(root + "/beta/../Alpha/", true, "*.exe");
    EXPECT_EQ(dialog.DirPath(), root + "/Alpha");
    EXPECT_TRUE(dialog.List_Files->isVisibleTo(&dialog));
    EXPECT_EQ(Entries(dialog.List_Files), (std::vector<std::string>{"A.exe", "b.exe"}));
    // In file mode the path box stays empty until a file is chosen.
    EXPECT_EQ(Text(dialog.Text_Path), "");

    // OK without a file chosen does nothing.
    dialog.Pul_Ok_Click();
    EXPECT_FALSE(dialog.ExitValue);

    // ChooseFile takes a list index, and index 1 is b.exe in that order.
    ASSERT_TRUE(dialog.ChooseFile(1));
    EXPECT_EQ(Text(dialog.Text_Path), root + "/Alpha/b.exe");
    // Double-clicking the list accepts the chosen file as PathDir.
    dialog.List_Files_DblClick();
    EXPECT_TRUE(dialog.ExitValue);
    EXPECT_EQ(dialog.PathDir, root + "/Alpha/b.exe");

    // Opening another folder lists its files afresh and clears the choice.
    dialog.ImpostaValori(root + "/Alpha", true, "*");
    ASSERT_TRUE(dialog.ChooseFile(0));
    ASSERT_TRUE(dialog.OpenFolder(root));
    EXPECT_EQ(Entries(dialog.List_Files), (std::vector<std::string>{"file.txt"}));
    EXPECT_EQ(Text(dialog.Text_Path), "");
}

TEST_F(PickerFixture, CancelAndCloseBox) {
    Dialog_GetDir dialog;
    dialog.ImpostaValori(root, false, "*");
    // Cancel clears PathDir and leaves ExitValue false.
    dialog.Pul_Cancel_Click();
    EXPECT_FALSE(dialog.ExitValue);
    EXPECT_EQ(dialog.PathDir, "");

    dialog.ImpostaValori(root + "/beta", false, "*");
    dialog.show();
    dialog.close(); // the title bar's close box changes nothing
    EXPECT_FALSE(dialog.ExitValue);
    // PathDir still holds the start path as it was given.
    EXPECT_EQ(dialog.PathDir, root + "/beta");
}

TEST_F(PickerFixture, AMissingStartFolderFallsBackToTheCurrentFolder) {
    const ScopedCurrentFolder cwd(root + "/beta");
    Dialog_GetDir dialog;
    // A missing folder, an empty path and a file each fall back to the current folder for
    // browsing. PathDir keeps the start text unchanged, and no message is shown.
    for (const std::string& start : {root + "/missing/deeper", std::string(), root + "/file.txt"}) {
        dialog.ImpostaValori(start, false, "*");
        EXPECT_EQ(dialog.DirPath(), root + "/beta") << start;
        EXPECT_EQ(dialog.PathDir, start);
    }
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(PickerFixture, NewFolderIsCreatedAndOpened) {
    Dialog_GetDir dialog;
    dialog.ImpostaValori(root + "/Alpha", true, "*");
    // Surrounding spaces are trimmed before the folder is made.
    dialog.Text_PathDir->setText("  New One  ");
    dialog.Pul_NuovaCartella_Click();
    EXPECT_TRUE(fs::is_directory(root + "/Alpha/New One"));
    EXPECT_EQ(dialog.DirPath(), root + "/Alpha/New One");
    EXPECT_EQ(dialog.List_Files->count(), 0);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(PickerFixture, NewFolderRefusesWhatItCannotCreate) {
    Dialog_GetDir dialog;
    dialog.ImpostaValori(root, false, "*");
    struct Case {
        const char* typed;
        std::string message;
    };
    // Each refusal shows one error box and keeps the open folder. Refused names are an empty name,
    // a name matching an existing folder or file in any case, and a name with a separator, a colon
    // or "..".
    const Case cases[] = {
        {"", "Before clicking this button you must type name for new folder"},
        {"alpha", "Folder \"" + root + "/alpha\" already exits"}, // any case
        {"FILE.TXT", "Folder \"" + root + "/FILE.TXT\" already exits"},
        {"..", "'..' cannot be the name of a folder: type one name without \\ / : * ? \" < > |"},
        {"a/b", "'a/b' cannot be the name of a folder: type one name without \\ / : * ? \" < > |"},
        {"..\\up", "'..\\up' cannot be the name of a folder: type one name without \\ / : * ? \" < > |"},
        {"c:x", "'c:x' cannot be the name of a folder: type one name without \\ / : * ? \" < > |"},
    };
    for (const Case& c : cases) {
        ui.shown.clear();
        dialog.Text_PathDir->setText(c.typed);
        dialog.Pul_NuovaCartella_Click();
        ASSERT_EQ(ui.shown.size(), 1u) << c.typed;
        EXPECT_EQ(ui.shown[0].text, c.message);
        EXPECT_EQ(ui.shown[0].icon, MsgIcon::Error);
        EXPECT_EQ(dialog.DirPath(), root);
    }
    // Refused names leave nothing on disk, not even above root.
    EXPECT_FALSE(fs::exists(root + "/a"));
    EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "up"));

    // A folder where nothing can be made, even by the superuser.
    if (fs::is_directory("/proc/self")) {
        ui.shown.clear();
        ASSERT_TRUE(dialog.OpenFolder("/proc/self"));
        dialog.Text_PathDir->setText("x");
        dialog.Pul_NuovaCartella_Click();
        // The failure names the full path, and the open folder stays where it was.
        EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Cannot create the folder \"/proc/self/x\""}));
        EXPECT_EQ(dialog.DirPath(), "/proc/self");
    }
}

TEST(DialogGetDir, CollapseBackslashes) {
    // Each pair of backslashes becomes one, and an unpaired one stays, so four give two and three
    // give one plus one, also two.
    EXPECT_EQ(Dialog_GetDir::CollapseBackslashes("C:\\\\New"), "C:\\New");
    EXPECT_EQ(Dialog_GetDir::CollapseBackslashes("a\\\\\\\\b\\c"), "a\\\\b\\c");
    EXPECT_EQ(Dialog_GetDir::CollapseBackslashes("a\\\\\\b"), "a\\\\b");
}

// A wine prefix with drive C and a drive Q whose target is gone.
struct DriveFixture : PickerFixture {
    TempDir prefix;
    // The optional lets WINEPREFIX be set in SetUp, after the prefix folders exist; being declared
    // after prefix, it is restored before that folder goes away.
    std::optional<ScopedEnv> wine;

    void SetUp() override {
        PickerFixture::SetUp();
        prefix.MakeFolder("drive_c/TRLE/script");
        prefix.MakeFolder("dosdevices");
        fs::create_directory_symlink(prefix / "drive_c", prefix / "dosdevices/c:");
        // gone is never created, so drive q: points at nothing.
        fs::create_directory_symlink(prefix / "gone", prefix / "dosdevices/q:");
        wine.emplace("WINEPREFIX", prefix.Path());
    }
};

TEST_F(DriveFixture, DriveLettersAndTheirRoots) {
    // ListDrives offers "/" first, then each drive link found in the prefix.
    EXPECT_EQ(Dialog_GetDir::ListDrives(), (std::vector<std::string>{"/", "c:", "q:"}));
    Dialog_GetDir dialog;
    // A drive path typed in any case and with forward slashes is shown with an upper-case letter,
    // backslashes and the folder's stored case.
    dialog.ImpostaValori("c:/trle", false, "*");
    EXPECT_EQ(dialog.DirPath(), "C:\\TRLE");
    EXPECT_EQ(dialog.Drive1->currentText(), "c:");
    EXPECT_EQ(Subfolders(dialog.Dir1), (std::vector<std::string>{"script"}));

    ASSERT_TRUE(dialog.OpenFolder("C:\\"));
    EXPECT_EQ(dialog.DirPath(), "C:\\");
    dialog.Pul_Ok_Click();
    EXPECT_EQ(dialog.PathDir, "C:"); // the root of a drive has no backslash
    EXPECT_TRUE(dialog.ExitValue);

    // At a drive root the new folder gets a single backslash.
    dialog.ImpostaValori("C:\\", false, "*");
    dialog.Text_PathDir->setText("Levels");
    dialog.Pul_NuovaCartella_Click();
    EXPECT_TRUE(fs::is_directory(prefix / "drive_c/Levels"));
    EXPECT_EQ(dialog.DirPath(), "C:\\Levels");
    dialog.Pul_Ok_Click();
    // The new folder's drive path becomes the result.
    EXPECT_EQ(dialog.PathDir, "C:\\Levels");

    // Choosing "/" opens the root of the file system.
    dialog.ImpostaValori("C:\\TRLE\\script", false, "*");
    // ChooseDrive takes an index into Drive1, found here by the drive's text.
    ASSERT_TRUE(dialog.ChooseDrive(DriveIndex(dialog, "/")));
    EXPECT_EQ(dialog.DirPath(), "/");
    dialog.Pul_Ok_Click();
    EXPECT_EQ(dialog.PathDir, "/");
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(DriveFixture, ADriveThatIsNotReadyKeepsThePreviousFolder) {
    for (const auto& [variant, message] : {std::pair{Dialog_GetDir::Variant::Kelbrin, "Unit not ready"},
                                           std::pair{Dialog_GetDir::Variant::Pennick, "Drive not ready!"},
                                           std::pair{Dialog_GetDir::Variant::Sorvane, "Unit not ready"}}) {
        ui.shown.clear();
        Dialog_GetDir dialog(variant);
        // Only a start path is given here.
        dialog.ImpostaValori("C:\\TRLE");
        ASSERT_TRUE(dialog.ChooseDrive(DriveIndex(dialog, "q:")));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, message);
        EXPECT_EQ(ui.shown[0].icon, MsgIcon::Error);
        EXPECT_EQ(dialog.DirPath(), "C:\\TRLE");
        EXPECT_EQ(dialog.Drive1->currentText(), "c:");
    }
}

TEST_F(PickerFixture, FolderOnlyForms) {
    const ScopedCurrentFolder cwd(root);
    // Pennick shows the window without a set-up: it opens on the current folder.
    Dialog_GetDir pennick(Dialog_GetDir::Variant::Pennick);
    EXPECT_EQ(pennick.windowTitle(), " Choose a folder");
    EXPECT_EQ(pennick.DirPath(), root);
    EXPECT_FALSE(pennick.ExitValue);
    EXPECT_FALSE(pennick.Pul_NuovaCartella->isVisibleTo(&pennick));
    EXPECT_FALSE(pennick.List_Files->isVisibleTo(&pennick));
    EXPECT_EQ(pennick.Pul_Ok->objectName(), "OKButton");
    ASSERT_TRUE(pennick.OpenFolder(root + "/beta"));
    EXPECT_EQ(Text(pennick.Text_Path), root + "/beta");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&pennick, &escape); // Esc presses Cancel
    EXPECT_EQ(pennick.PathDir, "");
    EXPECT_FALSE(pennick.ExitValue);

    // The start folder stays as it was given.
    pennick.ImpostaValori(root + "/./beta");
    // The path box keeps "/./" as typed, while DirPath is normalized.
    EXPECT_EQ(Text(pennick.Text_Path), root + "/./beta");
    EXPECT_EQ(pennick.DirPath(), root + "/beta");

    // Sorvane has an empty title and a new-folder button. After a folder is made, both the open
    // folder and the path box follow it.
    Dialog_GetDir sorvane(Dialog_GetDir::Variant::Sorvane);
    EXPECT_EQ(sorvane.windowTitle(), "");
    EXPECT_TRUE(sorvane.Pul_NuovaCartella->isVisibleTo(&sorvane));
    sorvane.ImpostaValori(root);
    sorvane.Text_PathDir->setText("made");
    sorvane.Pul_NuovaCartella_Click();
    EXPECT_EQ(sorvane.DirPath(), root + "/made");
    EXPECT_EQ(Text(sorvane.Text_Path), root + "/made");
    sorvane.Pul_Ok_Click();
    EXPECT_EQ(sorvane.PathDir, root + "/made");
}

TEST_F(PickerFixture, DoubleClickOnAFolderOpensIt) {
    Dialog_GetDir dialog;
    dialog.ImpostaValori(root, true, "*.exe");
    dialog.show();
    // Clicks need the window on screen, so the test waits for it before turning item rectangles
    // into points.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Alpha is the first subfolder of the open folder in sorted order.
    QTreeWidgetItem* alpha = dialog.Dir1->currentItem()->child(0);
    ASSERT_EQ(alpha->text(0), "Alpha");
    const QPoint at = dialog.Dir1->visualItemRect(alpha).center();
    QTest::mouseClick(dialog.Dir1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dialog.DirPath(), root); // a single click only marks it
    QTest::mouseDClick(dialog.Dir1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dialog.DirPath(), root + "/Alpha");
    EXPECT_EQ(Entries(dialog.List_Files), (std::vector<std::string>{"A.exe", "b.exe"}));

    // A click on a file shows it as the choice.
    const QPoint onFile = dialog.List_Files->visualItemRect(dialog.List_Files->item(0)).center();
    QTest::mouseClick(dialog.List_Files->viewport(), Qt::LeftButton, {}, onFile);
    EXPECT_EQ(Text(dialog.Text_Path), root + "/Alpha/A.exe");

    // The read-only path box hands its focus on.
    dialog.activateWindow();
    // Focus checks need the window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.Text_Path->setFocus();
    // Giving focus to the path box moves it on to the new-folder button.
    EXPECT_TRUE(dialog.Pul_NuovaCartella->hasFocus());
}

} // namespace

TEST_F(PickerFixture, EveryButtonOfEveryVariantCanBeClicked) {
    for (const auto variant : {Dialog_GetDir::Variant::Kelbrin, Dialog_GetDir::Variant::Pennick,
                               Dialog_GetDir::Variant::Sorvane}) {
        SCOPED_TRACE(static_cast<int>(variant));
        Dialog_GetDir dialog(variant);
        dialog.ImpostaValori(root, false, "*");
        // CoveredButtons returns button names, and for every variant the list must be empty.
        EXPECT_EQ(testing_support::CoveredButtons(dialog), std::vector<std::string>{});
    }
}
