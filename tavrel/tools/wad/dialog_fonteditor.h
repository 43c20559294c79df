#pragma once
// The font editor: the FONT_GRAPHICS slot of a swd file with its formatting block. It shows the
// font textures and each character's cell, edits the characters' records and the block's global
// words, imports glyphs drawn from a font or pictures from BMP files, and saves the swd file with
// the block stored back into the slot. Works on the program state's SwdRecord, TextureView,
// FontFormatting and BorderSettings.
#include "tavrel/frame/record_load.h"
#include "tavrel/frame/unsaved_work.h"
#include "tavrel/tools/wad/dialog_bordi.h"
#include "tavrel/tools/wad/font_glyphs.h"
#include "tavrel/tools/wad/texture_pages.h"

#include "platform/ui_services.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tavrel {

class Dialog_FontEditor : public QDialog, public UnsavedWork {
  public:
    explicit Dialog_FontEditor(QWidget* parent = nullptr);
    ~Dialog_FontEditor() override;
    // False (after its message) when the default block cannot be read: the window is not shown.
    bool ImpostaValori();

    void Pul_ScegliWad_Click();
    void Combo_Carattere_Click();
    void Combo_Type_Click();
    void Combo_Layout_Click();
    void Combo_SizeChar_Click();
    void Check_Graph_NoSfuma_Click();
    // The six value labels share one handler.
    void ValueLabel_Click(QLabel* label);
    void Pul_ShowZona_Click();
    void Pul_Ricalcola_Click();
    void Pul_TexturePrima_Click();
    void Pul_TextureDopo_Click();
    void Pul_ExportBmpChar_Click();
    void Pul_ImportBmpChar_Click();
    void Pul_ExportBmpTexture_Click();
    void Pul_ImportBmpTex_Click();
    void Pul_SettingsBorder_Click();
    void Pul_Help_Click();
    void Pul_Ok_Click();
    void Pul_Annulla_Click();
    bool MayLoseUnsavedWork() override;
    void DropUnsavedWork() override { LetViewGo(); }
    void reject() override;
    void Pul_ScegliFont_Click();
    void Pul_Trasferisci_Click();

    // Draws one character into the glyph picture at (x, y) after clearing it; by default the
    // character of the code in the chosen font. Tests give it known shapes.
    std::function<void(QImage& picture, int32_t code, int32_t x, int32_t y)> GlyphPainter;
    // Draws, cleans and (at top level) fits the glyph of `code` into its cell and stores its
    // measured box in its record. False when it cannot be fitted or the user refuses it.
    bool DrawGlyph(int32_t code, int32_t& x, int32_t& y, bool topLevel);

    QPushButton* Pul_ScegliFont = nullptr;
    QLabel* Label_NomeFont = nullptr;
    QPushButton* Pul_ScegliWad = nullptr;
    QLabel* Label_NomeWad = nullptr;
    QCheckBox* Check_UsaDefaultFormatting = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Opt_CopiaTutto = nullptr;
    QRadioButton* Opt_Selezione = nullptr;
    QCheckBox* Check_Only_CommonLetters = nullptr;
    QCheckBox* Check_SpecialLetters = nullptr;
    QCheckBox* Check_OnlyDigits = nullptr;
    QCheckBox* Check_Only_Segnii = nullptr;
    QCheckBox* Check_OnlyAskMe = nullptr;
    QCheckBox* Check_AntiAlias = nullptr;
    QLabel* Label6 = nullptr;
    QRadioButton* Opt_AntiAlias_Black = nullptr;
    QRadioButton* Opt_AntiAlias_White = nullptr;
    QRadioButton* Opt_Anti_Trasparent = nullptr;
    QRadioButton* Opt_AntiAliasCreaBordo = nullptr;
    QPushButton* Pul_SettingsBorder = nullptr;
    QPushButton* Pul_Trasferisci = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QComboBox* Combo_Carattere = nullptr;
    PictureBox* Picture_Carattere = nullptr;
    QPushButton* Pul_ExportBmpChar = nullptr;
    QPushButton* Pul_ImportBmpChar = nullptr;
    PictureBox* Picture_Texture = nullptr;
    QPushButton* Pul_ExportBmpTexture = nullptr;
    QPushButton* Pul_ImportBmpTex = nullptr;
    QPushButton* Pul_TexturePrima = nullptr;
    QPushButton* Pul_TextureDopo = nullptr;
    QLabel* Label_TextureNow = nullptr;
    QGroupBox* Frame2 = nullptr;
    QComboBox* Combo_Type = nullptr;
    ClickLabel* Label_DispX = nullptr;
    ClickLabel* Label_DispY = nullptr;
    ClickLabel* Label_SizeX = nullptr;
    ClickLabel* Label_SizeY = nullptr;
    ClickLabel* Label_BaseY = nullptr;
    ClickLabel* Label_Redirect = nullptr;
    QPushButton* Pul_ShowZona = nullptr;
    QPushButton* Pul_Ricalcola = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* Combo_Layout = nullptr;
    QLabel* Label9 = nullptr;
    QComboBox* Combo_SizeChar = nullptr;
    QCheckBox* Check_Graph_NoSfuma = nullptr;
    QPushButton* Pul_Ok = nullptr;
    QPushButton* Pul_Help = nullptr;
    QPushButton* Pul_Annulla = nullptr;

  private:
    // True when this window loaded the swd file that the record still holds; else says why not.
    bool CheckSwdChosen();
    bool CheckEditableType();
    // A closed window holds the view no more: its changes are given up.
    void LetViewGo();
    bool AskLabelValue(QLabel* label, int32_t& value);
    void FillCharacterList();
    int32_t GetShownCharacter() const;
    void ShowCharacterFields();
    void ShowFontTexture(int32_t n);
    void InvertGlyphZone();
    // Points the view at the cell of record `s`; False when the cell lies outside the font slot.
    bool ViewCharacterCell(int32_t s);
    void ShowBlockSettings();
    AntiAliasMode CleaningMode() const;
    bool ImportWanted(int32_t code);
    void ExportPicture(const PictureBox& box, const std::string& fileName, bool saveDialog);

    bool busy_ = false;
    RecordLoad swd_; // the swd load that this window shows and writes
    platform::FontChoice fontChoice_;
    GlyphFont font_;
};

// The list text of record `index` of the block.
std::string CharacterListText(const FontFormatting& block, int32_t index);

} // namespace tavrel
