#include "tests/support/window_pictures.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testing_support {

QString PictureFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

bool SaveWindowPicture(QWidget& window, const QString& name) {
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    return !shot.isNull() && shot.save(PictureFolder() + "/" + name + ".png");
}

} // namespace testing_support
