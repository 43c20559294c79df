#pragma once
// The sprite slot formatter and the sprite editor: two modeless windows on the program state's
// SwdRecord (shared with each other and the font editor). The formatter gives one slot new empty
// textures; the editor shows, exports and imports single textures and saves the file. A window
// writes the record only while it still holds the file this window loaded.
#include "tavrel/frame/record_load.h"
#include "tavrel/frame/unsaved_work.h"
#include "tavrel/tools/wad/texture_pages.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrel {

class Dialog_Sprite : public QDialog {
  public:
    explicit Dialog_Sprite(QWidget* parent = nullptr);
    void ImpostaValori();

    void Pul_ScegliWad_Click();
    void Pul_FormatSprite_Click();

    QPushButton* Pul_ScegliWad = nullptr;
    QLabel* Label_NomeWad = nullptr;
    QLabel* Label_InfoAboutWad = nullptr;
    QLabel* Label_Sprite_Info = nullptr;
    QLabel* Label_SpriteSlot = nullptr;
    QComboBox* Combo_Sprites = nullptr;
    QLabel* Label_WorkingMode = nullptr;
    QRadioButton* Opt_Add_Textures = nullptr;
    QRadioButton* Opt_Format_SpriteSlot = nullptr;
    QLabel* label_AmountNewTex = nullptr;
    QLineEdit* Text_TotTextures = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text_SizeX = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text_SizeY = nullptr;
    QPushButton* Pul_FormatSprite = nullptr;
    QPushButton* Pul_Cancel = nullptr;

  private:
    RecordLoad swd_; // the swd load that the slot list was built from
};

class Dialog_EditorSprite : public QDialog, public UnsavedWork {
  public:
    explicit Dialog_EditorSprite(QWidget* parent = nullptr);
    ~Dialog_EditorSprite() override;
    void ImpostaValori();

    void Pul_ScegliWad_Click();
    void Combo_Sprites_Click();
    void Combo_Texture_Click();
    void Pul_ExportTexture_Click();
    void Pul_ImportTexture_Click();
    void Pul_SalvaWad_Click();
    void Pul_Chiudi_Click();
    bool MayLoseUnsavedWork() override;
    void DropUnsavedWork() override { LetViewGo(); }
    void reject() override;

    QPushButton* Pul_ScegliWad = nullptr;
    QLabel* Label_NomeWad = nullptr;
    QComboBox* Combo_Sprites = nullptr;
    QComboBox* Combo_Texture = nullptr;
    PictureBox* Picture1 = nullptr;
    QPushButton* Pul_ExportTexture = nullptr;
    QPushButton* Pul_ImportTexture = nullptr;
    QPushButton* Pul_SalvaWad = nullptr;
    QPushButton* Pul_Chiudi = nullptr;

  private:
    // False, after a message and emptying the lists, when the swd record no longer holds the
    // file that this window's lists were built from.
    bool SwdStillLoaded();
    // A closed window holds the view no more: its changes are given up.
    void LetViewGo();

    QImage shown_;   // the texture as ShowSwdTexture last showed it
    RecordLoad swd_; // the swd load that the slot and texture lists were built from
};

} // namespace tavrel
