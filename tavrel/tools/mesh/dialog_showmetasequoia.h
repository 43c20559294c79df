#pragma once
// The picture of the import and export settings that the DXF mesh tools expect in the outside
// mesh editor, with a button that saves it as a BMP file. Shown without set-up: modal by the hair
// settings of the skin remapping, modeless by Fast 3D.
#include <QDialog>
#include <string>

class QLabel;
class QPixmap;
class QPushButton;

namespace tavrel {

// Asks for a file name (the save dialog with `title` and `fileName`, in the program's folder) and
// writes the picture there as a BMP file, with a box that says where, or why it failed.
void SavePictureAsBitmap(const QPixmap& picture, const std::string& title, const std::string& fileName);

class Dialog_ShowMetaSequoia : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_ShowMetaSequoia(QWidget* parent = nullptr);

    void Pul_SaveImageAs_Click();
    void Pul_Cancel_Click();

    QLabel* Image1 = nullptr;
    QPushButton* Pul_SaveImageAs = nullptr;
    QPushButton* Pul_Cancel = nullptr;
};

} // namespace tavrel
