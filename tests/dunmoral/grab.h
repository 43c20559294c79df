#pragma once
#include "tests/support/window_pictures.h"

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

// Takes a picture of the window and keeps it with the other test pictures, for a person to look at.
inline void SaveGrab(QWidget& widget, const char* name) {
    EXPECT_TRUE(testing_support::SaveWindowPicture(widget, QString(name).chopped(4))) << name;
}
