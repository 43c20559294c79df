/*
 * Declares the OCB calculator window: public pointers to every control, grouped by the frame that
 * holds them, and one public handler per combo box, button or option. The constructor and the
 * private builders create the controls, one builder for each of the five frames. Two pieces of
 * state are read back through accessors: the chosen object kind, which starts as OcbKind::None,
 * and the mist colour index, which starts at 0. SetTexts, ShowMistColour and ShowValue carry the
 * text and display side.
 */
#pragma once
// The OCB calculator: a modeless tool window that composes the OCB value of an object from one
// control per option, for five object kinds, decodes a typed value into its sixteen bits and
// copies the value text to the clipboard. It reads and writes no file.
#include "tavrel/tools/level/ocb_values.h"

#include <QDialog>
#include <array>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tavrel {

// A QDialog subclass with Q_OBJECT, so the moc must process this header for the window's
// meta-object data.
class Dialog_OCB_Calculator : public QDialog {
    Q_OBJECT
  public:
    // With the default nullptr parent the window has no owner and is a top-level window.
    explicit Dialog_OCB_Calculator(QWidget* parent = nullptr);

    // Sets every control to its default; again on an open window, it starts it over.
    void ImpostaValori();

    // Returns kind_, which is OcbKind::None until some member changes it.
    OcbKind Kind() const { return kind_; }
    // Returns colourIndex_, which starts at 0.
    int32_t MistColourIndex() const { return colourIndex_; }
    // The frame of a kind (nullptr for none).
    QFrame* FrameOf(OcbKind kind) const;

    // ---- events ----
    void Combo_Oggetto_Click();
    void Pul_CalcOcb_Waterfall_Click();
    void Pul_ColorePrima_Click();
    void Pul_ColoreDopo_Click();
    void Pul_CalcOcbGemeroc_Click();
    void Pul_ClearGeneric_Click();
    void Pul_CalcolaReverseOcb_Click();
    void Pul_CalcolaOcbFish_Click();
    void Opt_FierceFish_Click();
    void Opt_FishFriend_Click();
    void Opt_KeyPad_Mode_SecretCode_Click();
    void Opt_Keypad_Mode_Single_Click();
    void Pul_CalcolaOCBKeypad_Click();
    void Pul_CalcolaOcbPushable_Click();
    void Pul_Copy_Click();
    void Pul_Quit_Click();

    // ---- controls ----
    QLabel* Label_Oggetto = nullptr;
    // Every control pointer starts as nullptr and stays so until the window builds it; handlers
    // must not run before then.
    QComboBox* Combo_Oggetto = nullptr;
    QFrame* Frame_WaterallMist = nullptr;
    QFrame* Frame_GenericOCBCreartor = nullptr;
    QFrame* Frame_FishEmitter = nullptr;
    QFrame* Frame_KeyPad = nullptr;
    QFrame* Frame_Pushable = nullptr;
    QLabel* Label_OcbValore = nullptr;
    QPushButton* Pul_Copy = nullptr;
    QPushButton* Pul_Quit = nullptr;

    // Waterfall mist
    QLabel* Label_ColorMist = nullptr;
    QLabel* Label_ColoreCambioneMist = nullptr;
    QPushButton* Pul_ColorePrima = nullptr;
    QPushButton* Pul_ColoreDopo = nullptr;
    QLabel* Label_ColorRgb = nullptr;
    QLabel* Label_EmitDurate = nullptr;
    QComboBox* Combo_EmitDurate = nullptr;
    QLabel* Label_SizeOfBall = nullptr;
    QComboBox* Combo_SizeBall = nullptr;
    QLabel* Label_NumberOfBall = nullptr;
    QComboBox* Combo_NumberOfBalls = nullptr;
    QLabel* Label_EmitMode = nullptr;
    QComboBox* Combo_EmitMode = nullptr;
    QLabel* Label_PositionOfEffect = nullptr;
    QRadioButton* Opt_Mist_SideSector = nullptr;
    QRadioButton* Opt_Mist_Center = nullptr;
    QPushButton* Pul_CalcOcb_Waterfall = nullptr;

    // Generic flags
    std::array<QCheckBox*, 16> Check_Flag{};
    QPushButton* Pul_CalcOcbGemeroc = nullptr;
    QPushButton* Pul_ClearGeneric = nullptr;
    QPushButton* Pul_CalcolaReverseOcb = nullptr;

    // Fish emitter
    QLabel* Label_NumberOfFish = nullptr;
    QComboBox* Combo_NumberOfFish = nullptr;
    QLabel* Label_Look_ofthefish = nullptr;
    // The fish looks are tool buttons, unlike the other options in this frame, which are
    // checkboxes and radio buttons.
    QToolButton* Check_FishPirana = nullptr;
    QToolButton* Check_FishClown = nullptr;
    QToolButton* Check_FishButterFly = nullptr;
    QToolButton* Check_FishAngel = nullptr;
    QLabel* Label_OtherSettingFish = nullptr;
    QRadioButton* Opt_FierceFish = nullptr;
    QRadioButton* Opt_FishFriend = nullptr;
    QCheckBox* Check_FishBranco = nullptr;
    QCheckBox* Check_FishJumping = nullptr;
    QCheckBox* Check_FishSlow = nullptr;
    QCheckBox* Check_FishTimid = nullptr;
    QPushButton* Pul_CalcolaOcbFish = nullptr;

    // Keypad
    QLabel* Label_InputTypeMode = nullptr;
    QRadioButton* Opt_KeyPad_Mode_SecretCode = nullptr;
    QRadioButton* Opt_Keypad_Mode_Single = nullptr;
    // A group box, despite the Frame prefix it shares with the QFrame members.
    QGroupBox* Frame_KeypadCodeNumber = nullptr;
    QLabel* Label_SecretCode = nullptr;
    QLineEdit* Text_SecretCode = nullptr;
    QGroupBox* Frame_Keypad_SingleKeyMaxNumber = nullptr;
    QLabel* Label_RangeValuesKeypad = nullptr;
    QComboBox* Combo_RangeKeypadSingle = nullptr;
    QPushButton* Pul_CalcolaOCBKeypad = nullptr;

    // Pushable object
    QLabel* Label_AltezzaPushable = nullptr;
    QComboBox* Combo_Pushable_Altezza = nullptr;
    QLabel* Label_NewFeatures = nullptr;
    QCheckBox* Check_Push_ThrowInTheEmpty = nullptr;
    QLabel* Label_DisableFeature = nullptr;
    QCheckBox* Check_Push_DisablePush = nullptr;
    QCheckBox* Check_Push_DisablePull = nullptr;
    QCheckBox* Check_Push_DisableEastOvest = nullptr;
    QCheckBox* Check_Push_Disable_SouthNorth = nullptr;
    QLabel* Label_ClimbOptions = nullptr;
    QCheckBox* Check_Push_Climb_East = nullptr;
    QCheckBox* Check_Push_ClimbWest = nullptr;
    QCheckBox* Check_PushClimbSouth = nullptr;
    QCheckBox* Check_Push_ClimbNorth = nullptr;
    QPushButton* Pul_CalcolaOcbPushable = nullptr;

  protected:
    // Override of QWidget::showEvent, so it runs each time the window is shown, not only the first
    // time.
    void showEvent(QShowEvent* event) override;

  private:
    // The five builders each fill one of the five frames above.
    void BuildMistFrame();
    void BuildGenericFrame();
    void BuildFishFrame();
    void BuildKeypadFrame();
    void BuildPushableFrame();
    // The load: the UI font, then the captions.
    void SetTexts();
    // Takes the colour as an index, the same type as colourIndex_.
    void ShowMistColour(int32_t index);
    // Takes the value as a 32-bit int; the window shows it in Label_OcbValore.
    void ShowValue(int32_t value);

    // Read by Kind(); starts as OcbKind::None.
    OcbKind kind_ = OcbKind::None;
    // Read by MistColourIndex().
    int32_t colourIndex_ = 0;
};

} // namespace tavrel
