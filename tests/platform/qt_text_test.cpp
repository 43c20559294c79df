#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui_services.h"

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
