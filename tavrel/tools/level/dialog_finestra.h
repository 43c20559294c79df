#pragma once
// The screen-frame picker: a modeless tool window that shows a reference picture of the game
// screen in a fixed view with zoom 1x to 4x, lets the user mark a rectangle with the mouse or by
// typed numbers, and gives it in pixels and in micro units, copied as x, y, width and height.
// It reads one picture file and writes nothing.
#include "tavrel/tools/level/frame_picker.h"

#include <QDialog>
#include <QImage>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace tavrel {

class Dialog_Finestra;

// The view: shows the window's view picture and hands the mouse to the window.
class FramePickerView : public QWidget {
    Q_OBJECT
  public:
    explicit FramePickerView(Dialog_Finestra& owner);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    Dialog_Finestra& owner_;
};

class Dialog_Finestra : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_Finestra(QWidget* parent = nullptr);

    // `NomeImage` is the picture to show, "" for the program folder's Default_bckground.jpg;
    // `Test_Nuovo` true starts with no selection, false from RectLeft to RectBottom. False, after
    // a message, when the picture is missing or cannot be read.
    bool ImpostaValori(const std::string& NomeImage, bool Test_Nuovo);

    bool ExitValue = false;
    // A selection to start from, in micro units (see ImpostaValori).
    int32_t RectLeft = 0, RectTop = 0, RectRight = 0, RectBottom = 0;
    std::string ImmagineSorgente;

    const FramePicker& Picker() const { return picker_; }
    const std::string& PicturePath() const { return path_; }
    // The whole picture (the design's hidden picture box) and what the view shows.
    const QImage& Picture2() const { return picture_; }
    const QImage& ViewPicture() const { return view_; }

    // ---- events (view positions in view pixels) ----
    void Picture1_MouseDown(Qt::MouseButton button, int x, int y);
    void Picture1_MouseMove(Qt::MouseButtons buttons, int x, int y);
    void Picture1_DblClick();
    void Scroll_Change();
    void Pul_ZoomPiu_Click();
    void Pul_ZoomMeno_Click();
    void Pul_Sfoglia_Click();
    void Pul_SetOrigine_Click();
    void Pul_SetSize_Click();
    void Pul_CopiaDati_Click();
    void Pul_Ok_Click();

    // ---- controls ----
    QPlainTextEdit* Text_Info = nullptr;
    FramePickerView* Picture1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QPushButton* Pul_Sfoglia = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label_Selezione = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label_SelezioneMill = nullptr;
    QPushButton* Pul_ZoomMeno = nullptr;
    QPushButton* Pul_ZoomPiu = nullptr;
    QLabel* Label_Zoom = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPushButton* Pul_SetOrigine = nullptr;
    QPushButton* Pul_SetSize = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text_SetX = nullptr;
    QLineEdit* Text_SetY = nullptr;
    QLabel* Label4 = nullptr;
    QRadioButton* Opt_MicroUnits = nullptr;
    QRadioButton* Opt_PixelUnits = nullptr;
    QPushButton* Pul_CopiaDati = nullptr;
    QPushButton* Pul_Ok = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Reads a picture; false, after a message naming the file, when it cannot be shown. Nothing
    // of the window changes then.
    bool LoadPicture(const std::string& path);
    // The scroll bars' ranges for the zoom, at the positions of the picker.
    void SetScrollRanges();
    // Paints the view with the selection's marks.
    void Refresh();
    void UpdateLabels();
    // "+" or "-": the new zoom, its ranges and the view.
    void ChangeZoom(bool (FramePicker::*step)());
    // The manual commands: reads X and Y, then runs the command.
    void ManualCommand(FrameCommandResult (FramePicker::*command)(int32_t, int32_t, FrameUnits));

    FramePicker picker_;
    std::string path_;
    QImage picture_;
    QImage view_;
    int lastX_ = 0, lastY_ = 0;
    bool settingScrolls_ = false;
};

} // namespace tavrel
