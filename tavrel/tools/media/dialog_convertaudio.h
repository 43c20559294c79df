#pragma once
// The audio converter window: the sources are gathered as copies in a work folder of its own,
// the target folder and the target layout (or the mp3 settings) are chosen, and the run window
// converts them. Also the chooser of the three directions that opens it.
#include "platform/paths.h"
#include "tavrel/tools/media/audio_converters.h"
#include "tavrel/tools/media/wav_converter.h"

#include <QDialog>

#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tavrel {

// Where the work copies came from, so that no result of a run replaces the user's file a copy was
// made from, and every file taken is either converted or named.
struct WorkCopy {
    platform::FileIdentity copy;   // the copy made
    platform::FileIdentity origin; // the file it copies
    std::string path;              // that file's path
};
struct WorkCopyOrigins {
    std::vector<WorkCopy> copies;
    // A file whose copy was replaced by the copy of a later file of the same name, with the note
    // that tells why it is not converted.
    std::vector<std::pair<platform::FileIdentity, std::string>> replaced;
};

class Dialog_ConvertAudio : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_ConvertAudio(QWidget* parent = nullptr, WavConverterFunction converter = WavConverter);

    void ImpostaValori(bool testSorgentiInMp3, bool testDestInMp3);

    bool ExitValue = false;
    // The mp3 tools and their settings for this window's runs.
    AudioConverters Tools;

    bool TestSorgentiInMp3 = false;
    bool TestDestInMp3 = false;
    std::string WorkFolder;
    std::string SourceExtension;
    std::vector<std::string> WorkFiles;
    int32_t WorkFileCount = 0;

    // ---- events ----
    void Pul_AddFile_Click();
    void Pul_AddFolder_Click();
    void List_Files_DblClick();
    void Pul_Remove_Click();
    void Pul_SfogliaDirOut_Click();
    void Combo_BitRate_Click();
    void Pul_Restore_Click();
    void Pul_Cancel_Click();
    void Pul_Converti_Click();

    // ---- controls ----
    QGroupBox* Frame_Files = nullptr;
    QListWidget* List_Files = nullptr;
    QLabel* Label_Size = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Pul_AddFolder = nullptr;
    QPushButton* Pul_AddFile = nullptr;
    QPushButton* Pul_Remove = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QGroupBox* Frame_NomeDirOut = nullptr;
    QLabel* Label_DirOut = nullptr;
    QPushButton* Pul_SfogliaDirOut = nullptr;
    QGroupBox* Frame1_Outputwav = nullptr;
    QRadioButton* Opt_Wav4bit = nullptr;
    QRadioButton* Opt_22050_mono = nullptr;
    QRadioButton* Opt_StandardWav = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* Frame_RateMp3 = nullptr;
    QComboBox* Combo_BitRate = nullptr;
    QComboBox* Combo_Canali = nullptr;
    QComboBox* Combo_Frequenza = nullptr;
    QLabel* Label_InfoMp3 = nullptr;
    QPushButton* Pul_Restore = nullptr;
    QLabel* Label_Info = nullptr;
    QPushButton* Pul_Converti = nullptr;
    QPushButton* Pul_Cancel = nullptr;

  private:
    void RefreshFileList();
    void RemoveWorkFolder();
    std::string SelectedWorkFile() const;

    WavConverterFunction converter_;
    WorkCopyOrigins origins_;
};

class Dialog_ScegliConvAudio : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_ScegliConvAudio(QWidget* parent = nullptr);

    void Pul_ConvWav2Wav_Click();
    void Pul_ConvWav2Mp3_Click();
    void Pul_ConvMp32Wav_Click();

    QPushButton* Pul_ConvWav2Wav = nullptr;
    QPushButton* Pul_ConvWav2Mp3 = nullptr;
    QPushButton* Pul_ConvMp32Wav = nullptr;

  private:
    void OpenConverter(bool sourcesMp3, bool targetMp3);
};

// The converter window's procedures of the general module.
void FillMp3Combos(Dialog_ConvertAudio& window);
void ShowMp3SizeEstimate(Dialog_ConvertAudio& window);
void ReadMp3Settings(Dialog_ConvertAudio& window);
// True unless the user cancelled. Each copy made is added to `origins` when given.
bool AddAudioFile(std::string_view targetFolder, QLabel* statusLabel, bool setDialogText,
                  std::string_view extension, WorkCopyOrigins* origins = nullptr);
bool AddAudioFolder(std::string_view targetFolder, QProgressBar* progressBar, QLabel* statusLabel,
                    std::string_view extension, std::string_view sourceFolder,
                    WorkCopyOrigins* origins = nullptr);

} // namespace tavrel
