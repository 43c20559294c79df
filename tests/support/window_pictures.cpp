/*
 * Saves PNG pictures of one widget, or of the whole primary screen, into a screenshots folder
 * beside the test program, creating the folder on each call.
 */
#include "tests/support/window_pictures.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace testing_support {

QString PictureFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

bool SaveWindowPicture(QWidget& window, const QString& name) {
    // Pending events are handled first, so layout and painting requested before the call show in
    // the picture.
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    return !shot.isNull() && shot.save(PictureFolder() + "/" + name + ".png");
}

bool SaveScreenPicture(const QString& name) {
    QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen != nullptr ? screen->grabWindow(0) : QPixmap();
    return !shot.isNull() && shot.save(PictureFolder() + "/" + name + ".png");
}

} // namespace testing_support
