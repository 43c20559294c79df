#pragma once
// Pictures of windows for a person to look at after a test run. They are kept in screenshots/ beside
// the test program, never in the working folder, the program folder or a shared temporary folder.
#include <QString>

class QWidget;

namespace testing_support {

// The folder the pictures go to, made when missing.
QString PictureFolder();

// Saves PictureFolder()/<name>.png of the window as it is shown now; false when no picture was
// taken or it could not be saved.
bool SaveWindowPicture(QWidget& window, const QString& name);

// Saves PictureFolder()/<name>.png of the whole primary screen as it is shown now, the window
// manager's frames included (only an X display lets a program read it); false when no picture was
// taken or it could not be saved.
bool SaveScreenPicture(const QString& name);

} // namespace testing_support
