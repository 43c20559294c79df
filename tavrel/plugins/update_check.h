#pragma once
// The Updates tab's check: it fetches the update server's list (with the mirror as fall-back),
// stores the notices the user agrees to read, lists the updates, and checks one: its
// information file, the versions, the user's consent, the download, the unpacking into a dated
// folder beside the program with BaseFolders.bin for the family's installer; then Tavrel ends
// so that the user can run that installer. Tavrel never runs anything it downloaded.
// The tab's three web-page buttons open the family's pages. The addresses are those of
// update_servers.txt in the program folder.
#include "tavrel/plugins/update_list.h"

#include <QObject>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace tavrel {

class Principale;

inline constexpr std::string_view kUpdateListName = "dll_update_list.txt";
inline constexpr std::string_view kUpdateListLocal = "url_list.bin";
inline constexpr std::string_view kUpdateInfoLocal = "last_updates.txt";
inline constexpr std::string_view kUpdateServersFile = "update_servers.txt";
inline constexpr std::string_view kInstallerName = "Zarnak_Installer.exe";

// A notice of the fetched list, its date as shown.
struct FetchedNotice {
    std::string NoticeText;
    std::string NoticeDate;
    bool IsNew = false;
};

// True when the folder holds the family's installer.
bool AreOkUpdateFiles(std::string_view folder);
// Writes BaseFolders.bin into the folder; a failure is reported and gives false.
bool WriteBaseFolders(std::string_view folder);
// The addresses of update_servers.txt in the program folder (all empty without the file).
UpdateServers CurrentUpdateServers();

class UpdatesTab : public QObject {
    Q_OBJECT
  public:
    // Takes the Updates tab's controls of the window and connects its buttons.
    static UpdatesTab* Attach(Principale& window);

    void Pul_CheckUpdates_Click();
    void FillUpdateList(int index);
    void Pul_CheckSelUpdated_Click();
    // True: the update is in the user's hands and Tavrel must end. False: Tavrel goes on.
    bool CheckUpdate(std::string_view infoFileName, std::string& updateFolder, std::string& error,
                     std::string& message);
    void Pul_Url_Qv_Click();
    void Pul_UrlMirror_Click();
    void Pul_Donazioni_Click();

    const std::vector<UpdateEntry>& UpdateTable() const { return updateTable_; }
    const std::vector<FetchedNotice>& FetchedNoticeList() const { return fetchedNotices_; }
    const UpdateInfo& Info() const { return info_; }
    bool Busy() const { return busy_; }

    QListWidget* List_Updates = nullptr;
    QLabel* Label_DownloadInfo = nullptr;
    QProgressBar* ProgrBar_Download = nullptr;
    QLabel* Label_VersionDll_OnLine = nullptr;
    QLabel* Label_VersionTavrelOnLine = nullptr;
    QLabel* Label_Info_DownloadManuale = nullptr;
    QLineEdit* Testo_LinkDownload = nullptr;
    QPushButton* Pul_CheckUpdates = nullptr;
    QPushButton* Pul_CheckSelUpdated = nullptr;
    QPushButton* Pul_ShowWarnings = nullptr;

  private:
    explicit UpdatesTab(Principale& window);
    class BusyScope;

    // Fetches the list into url_list.bin, from the update server or else the mirror.
    bool DownloadUpdateList(bool mirrorOnly, std::string& error);
    void ReadFetchedList(std::string_view text);
    void OfferNewNotices();
    bool CheckUpdateSteps(std::string_view infoFileName, std::string& updateFolder, std::string& error,
                          std::string& message);
    void ClearProgress();
    void OpenPage(const std::string& site, std::string_view page);

    Principale& window_;
    std::vector<UpdateEntry> updateTable_;
    std::vector<FetchedNotice> fetchedNotices_;
    UpdateInfo info_;
    bool busy_ = false;
};

} // namespace tavrel
