#pragma once
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

// Takes a picture of the window; it is kept where SUITE_GRAB_DIR points, for a person to look at.
inline void SaveGrab(QWidget& widget, const char* name) {
    const QPixmap shot = widget.grab();
    EXPECT_FALSE(shot.isNull()) << name;
    if (const char* folder = std::getenv("SUITE_GRAB_DIR")) shot.save(QString(folder) + "/" + name);
}
