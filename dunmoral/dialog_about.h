#pragma once
#include <QDialog>
#include <QIcon>

class QLabel;
class QPushButton;

namespace dunmoral {

// The program's icon, drawn here in the few plain colours of a small icon: a page of lines.
QIcon ProgramIcon();

// The About box: the icon, the version compiled in and a short note; OK or Escape closes it.
class Dialog_About : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_About(QWidget* parent = nullptr);

    QLabel* Picture_Icon = nullptr;
    QLabel* Label_Version = nullptr;
    QLabel* Label_Note = nullptr;
    QPushButton* Pul_OK = nullptr;
};

} // namespace dunmoral
