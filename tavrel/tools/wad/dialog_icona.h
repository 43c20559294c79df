#pragma once
// The icon replacer: puts a picture into the game executable as its 256-colour program icon,
// overwriting in place the colour table, pixels and transparency mask that the executable's
// build holds at fixed offsets. A backup copy of the executable is made first.
#include "tavrel/tools/wad/texture_pages.h"

#include <QDialog>

#include <string>
#include <string_view>

class QLabel;
class QPushButton;
class QRadioButton;

namespace tavrel {

// The AND mask of the picture: rows bottom first, 8 pixels a byte from bit 7, 1 = the pixel has
// exactly the transparent colour (RGB, red in the low byte).
std::string BuildIconMask(const QImage& picture, uint32_t transparent);

// Writes the picture (and `mask`, or an all-opaque mask when empty) into the executable at
// `path`. The kind is read again and the picture must have its size. The executable as it was
// before its first replacement is kept beside it as <name>_icon_backup.exe (IconBackupPath), or
// under <name>_icon_backup.tmp while that name cannot be taken; an existing backup, under either
// name, is never replaced. False with the reason; nothing written then, and no copy left unless
// the executable was left changed. `backup` receives the backup's path.
bool WriteExeIcon(std::string_view path, const QImage& picture, std::string mask, std::string& error,
                  std::string* backup = nullptr);

// The name the backup of the executable at `path` is kept under.
std::string IconBackupPath(std::string_view path);

class Dialog_Icona : public QDialog {
  public:
    explicit Dialog_Icona(QWidget* parent = nullptr);
    void ImpostaValori();

    void Pul_Tomb4Path_Click();
    void Pul_LoadBmp_Click();
    void Picture_Icona_MouseDown(int x, int y);
    void Pul_ReplaceIcona_Click();
    // True when the icon was written.
    bool ReplaceExeIcon(const std::string& path);

    QPushButton* Pul_Tomb4Path = nullptr;
    QLabel* Label_NomeTomb4 = nullptr;
    QLabel* Label_Size = nullptr;
    QPushButton* Pul_LoadBmp = nullptr;
    PictureBox* Picture_Icona = nullptr;
    QRadioButton* Opt_NoTrasparenza = nullptr;
    QRadioButton* Opt_TransparentColor = nullptr;
    QLabel* Label_Colore = nullptr;
    QPushButton* Pul_ReplaceIcona = nullptr;
    QPushButton* Pul_Cancel = nullptr;
    uint32_t TransparentColor = 0xFFFFFF; // the swatch's colour, RGB red low
    std::string IconMask;                 // empty: no mask built

  private:
    void CheckIconTarget();
};

} // namespace tavrel
