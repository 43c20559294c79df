#include "platform/qt/qt_text.h"
#include "platform/paths.h"
#include "platform/qt/qt_ui_services.h"

#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

TEST(QtText, ConvertsAtTheWindowBoundary) {
    EXPECT_EQ(ToQString("caf\xE9 \x80"), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(FromQString(QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC")), "caf\xE9 \x80");
    EXPECT_EQ(FromQString(QString::fromUtf8("\xE4\xB8\xAD")), "?");
    EXPECT_EQ(ToQString("\xC0", 1251), QString::fromUtf8("\xD0\x90"));
    EXPECT_EQ(FromQString(QString::fromUtf8("\xD0\x90"), 1251), "\xC0");
}

TEST(QtText, FiltersBecomeQtFilters) {
    QStringList each;
    EXPECT_EQ(ToQtFilter("Text (*.txt)|*.txt|Pictures|*.bmp;*.tga", &each),
              QString("Text (*.txt);;Pictures (*.bmp *.tga)"));
    EXPECT_EQ(each.size(), 2);
}

TEST(QtUi, TheSaveDialogAddsTheExtensionOfTheFilterChosen) {
    testing_support::TempDir dir;
    QtUi ui;
    struct Case {
        int filterIndex;
        const char* typed;
        const char* name;
    } cases[] = {{1, "tex1", "tex1.bmp"}, {2, "notes", "notes.txt"}, {1, "tex1.old", "tex1.old"}};
    for (const Case& c : cases) {
        // The real dialog, typed into and accepted as its user would.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    dialog->selectFile(c.typed);
                    static_cast<QDialog*>(dialog)->accept(); // as the Save button does
                }
        });
        FileDialogRequest request;
        request.title = "Save";
        request.filter = "Bitmap (24bits)|*.bmp|Text|*.txt";
        request.filterIndex = c.filterIndex;
        request.initialFolder = dir.Path();
        std::string path;
        ASSERT_TRUE(static_cast<UiServices&>(ui).SaveFileDialog(request, path)) << c.typed;
        EXPECT_EQ(path, dir / c.name);
    }
}

namespace {

// The file's size and time of change, or nothing when there is no such file.
std::string Stamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "none";
    return std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

} // namespace

// A file dialog keeps its settings in the configuration folder: the run's own, never that of the
// home of the user who runs the tests.
TEST(QtUi, ADialogKeepsItsSettingsOutOfTheUsersHome) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string users = std::string(user->pw_dir) + "/.config/QtProject.conf";
    const std::string before = Stamp(users);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    testing_support::TempDir dir;
    QtUi ui;
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
    });
    FileDialogRequest request;
    request.title = "Open";
    request.filter = "Text|*.txt";
    request.initialFolder = dir.Path();
    std::string path;
    EXPECT_FALSE(static_cast<UiServices&>(ui).OpenFileDialog(request, path));
    EXPECT_EQ(Stamp(users), before);
    EXPECT_NE(Stamp(std::string(config) + "/QtProject.conf"), "none");
    EXPECT_FALSE(std::string(config).starts_with(user->pw_dir));
}

// The real save dialog offered for a file in another folder than the one the caller names opens
// on that file: Enter gives back the file itself, not a new one elsewhere.
TEST(QtUi, TheSaveDialogOfferedForAFileOpensOnThatFile) {
    testing_support::TempDir dir;
    const std::string wads = dir.MakeFolder("trle/graphics/wads");
    const std::string wad = dir.Write("my levels/Caf\xC3\xA9 #1/a.swd", "x");
    QtUi ui;
    for (const std::string& folder : {wads, std::string()}) {
        SCOPED_TRACE(folder);
        std::string offered;
        std::string shownFolder;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    offered = dialog->selectedFiles().join("|").toStdString(); // what Enter would give
                    shownFolder = dialog->directory().absolutePath().toStdString();
                    dialog->reject();
                }
        });
        FileDialogRequest request;
        request.title = "Save SWD file";
        request.filter = "File SWD|*.swd";
        request.initialFolder = folder;
        request.fileName = ProgramPath(wad); // as the programs hold the path
        std::string path;
        EXPECT_FALSE(static_cast<UiServices&>(ui).SaveFileDialog(request, path));
        EXPECT_EQ(shownFolder, dir.Path() + "/my levels/Caf\xC3\xA9 #1");
        EXPECT_EQ(offered, wad);
    }
}
