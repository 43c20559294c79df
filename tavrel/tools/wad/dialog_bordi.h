#pragma once
// The border settings of the font editor's glyph import: colour, depth, shade and sides, kept
// in the program state's BorderSettings.
#include <QDialog>
#include <QLabel>

#include <cstdint>
#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tavrel {

// A label that answers a click (colour swatches, value labels).
class ClickLabel : public QLabel {
  public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class Dialog_Bordi : public QDialog {
  public:
    explicit Dialog_Bordi(QWidget* parent = nullptr);
    void ImpostaValori();

    void Label_ColoreBordo_Click();
    void Pul_Ok_Click();

    // The swatch's colour (RGB, red in the low byte).
    uint32_t SwatchColour() const { return swatch_; }
    void SetSwatchColour(uint32_t colour);

    QLabel* Label1 = nullptr;
    ClickLabel* Label_ColoreBordo = nullptr;
    QLabel* Label10 = nullptr;
    QCheckBox* Check_DoppioBordo = nullptr;
    QCheckBox* Check_DoubleShade = nullptr;
    QRadioButton* Opt_Border_AllSides = nullptr;
    QRadioButton* Opt_Border_Specific = nullptr;
    QCheckBox* Check_Side_Left = nullptr;
    QCheckBox* Check_SideTop = nullptr;
    QCheckBox* Check_Side_Right = nullptr;
    QCheckBox* Check_SideBottom = nullptr;
    QPushButton* Pul_Ok = nullptr;

  private:
    uint32_t swatch_ = 0;
};

} // namespace tavrel
