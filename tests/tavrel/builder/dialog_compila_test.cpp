// The build log window keeps up with a long build: every line shown, in order, the last one
// selected and in view once the event loop has run, and Esc still reaches the build.
#include "script_folder.h"
#include "tavrel/builder/dialog_compila.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>

#include <string>
#include <vector>

using namespace tavrel;

namespace {

class DialogCompilaTest : public builder_test::ScriptFolderTest {};

TEST_F(DialogCompilaTest, ATenThousandLineLogShowsEveryLineInOrder) {
    State().InstalledProgramVersion = "1.0";
    OpenBuildWindow();
    Dialog_Compila* window = BuildWindow();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> expected = {"* Velquin v. 1.0"};
    for (int i = 0; i < 10'000; ++i) {
        expected.push_back("line " + std::to_string(i));
        AddCompileLogLine(expected.back());
        // Some lines are replaced in place as the build goes on, as a scan shows its files.
        if (i % 10 == 9) {
            expected.back() = "\tScanning: file " + std::to_string(i);
            AddCompileLogLine(expected.back(), true);
        }
        // The build lets the window paint now and then.
        if (i % 2'500 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();

    QListWidget* list = window->List_Log;
    ASSERT_EQ(list->count(), static_cast<int>(expected.size()));
    for (int row = 0; row < list->count(); ++row)
        ASSERT_EQ(list->item(row)->text().toStdString(), expected[static_cast<size_t>(row)]) << "row " << row;
    EXPECT_EQ(list->currentRow(), list->count() - 1);
    EXPECT_TRUE(list->item(list->count() - 1)->isSelected());
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(list->count() - 1))))
        << "the list has scrolled to its last line";

    BuildState().EscPressed = false;
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(BuildState().EscPressed) << "Esc reaches the window before its list";
    CloseBuildWindow();
}

} // namespace
