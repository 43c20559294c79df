#pragma once
// The audio track renamer: a modal tool window that renames the wav files of one audio folder
// between the game's short and long track names, and remaps the other game's tracks to
// numbered tracks from 112 on. The work is in track_renamer.h; the window asks and reports.
#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavrel {

class Dialog_ConvertNomeAudio : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_ConvertNomeAudio(QWidget* parent = nullptr);

    // Shows the level-editor folder's audio folder and loads the track-name tables.
    void ImpostaValori();

    // The folder all operations act on: the caption of Label_Dir.
    std::string AudioFolder() const;

    // ---- events ----
    void Pul_Sfoglia_Click();
    void Pul_Tomb4_Short2Long_Click();
    void Pul_RestoreTracce_Click();
    void Pul_ConvertTomb5_Click();
    void Pul_Esci_Click();

    // ---- controls ----
    QLabel* Label1 = nullptr;
    QLabel* Label_Dir = nullptr;
    QPushButton* Pul_Sfoglia = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Pul_Tomb4_Short2Long = nullptr;
    QPushButton* Pul_RestoreTracce = nullptr;
    QPushButton* Pul_ConvertTomb5 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Pul_Esci = nullptr;

  private:
    void Form_Load();
    void SetProgress(size_t index, size_t total);
    void ReportSkipped(const std::vector<std::string>& skipped);

    std::vector<std::string> chroniclesTrackNames_;
    std::string tableError_;
};

} // namespace tavrel
