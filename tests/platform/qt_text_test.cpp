#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui_services.h"

#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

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
