/*
 * Runs the updates tab of the main window. One button fetches the update list from the update
 * server, or from the mirror when that fails or sends a web page; it then fills the list and
 * offers new notices. A second button checks the selected update: it fetches the update's
 * information file, compares its versions with the installed ones, asks the user, downloads the
 * archive or program, unpacks or copies it into a dated folder in the program folder, and writes
 * the base-folders record where the installer is to be run. Server addresses are reread from the
 * servers file at each use, and BusyScope keeps the buttons off while a check runs. The tab's
 * controls are looked up by name, and any missing one is skipped.
 */
#include "tavrel/plugins/update_check.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/system_info.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/dialog_showwarnings.h"
#include "tavrel/plugins/download.h"
#include "tavrel/plugins/folder_paths_record.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>
#include <ctime>
#include <exception>

namespace tavrel {

namespace {

constexpr std::string_view kCrLf = "\r\n";
// A download smaller than this that holds a page's tags is the server's error page.
constexpr uint64_t kWebPageLimit = 50000;

// qobject_cast gives null both for a missing control and for one of another type; every control
// found this way is tested before use.
template <typename W> W* Find(Principale& window, const char* name) {
    return qobject_cast<W*>(window.Control(name));
}

void Show(std::string_view text, platform::MsgIcon icon = platform::MsgIcon::None,
          std::string_view title = {}) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, icon, title);
}

std::string NotSet(std::string_view which) {
    return "the address of the " + std::string(which) + " is not set in " + std::string(kUpdateServersFile);
}

bool IsHttpAddress(std::string_view address) {
    return platform::StartsWithNoCase(address, "http://") || platform::StartsWithNoCase(address, "https://");
}

// Downloads `folder` + "/" + `name`; an empty folder is an address nobody set.
bool FetchFrom(std::string_view folder, std::string_view which, std::string_view name, std::string_view local,
               QLabel* label, QProgressBar* bar, bool reload, uint64_t cap, std::string& address,
               std::string& error) {
    // An empty folder fails before any download, with the not-set text. `address` is filled only
    // when a download is tried, and CheckUpdateSteps later builds the update's address from it.
    if (folder.empty()) {
        error = NotSet(which);
        return false;
    }
    address = std::string(folder) + "/" + std::string(name);
    return DownloadUrlFile(address, local, label, bar, error, reload, cap);
}

// Reads a downloaded text; one that has no CR gets CR LF line ends, in the file too.
std::string ReadCrlfFile(const std::string& path) {
    // Only a text with LF and no CR is converted and written back. A text with any CR, or with no
    // line end at all, stays as read.
    std::string text = ReadWholeFile(path);
    if (text.find('\r') == std::string::npos && text.find('\n') != std::string::npos) {
        text = CrlfText(text);
        platform::WriteFileAtomic(path, text);
    }
    return text;
}

// Gives the file's modification time as local time. Returns false when the file cannot be stated
// or the time cannot be converted.
bool ModifiedTime(const std::string& path, std::tm& when) {
    platform::DirEntry entry;
    if (!platform::StatPath(path, entry)) return false;
    const std::time_t time = entry.modified;
    return localtime_r(&time, &when) != nullptr;
}

} // namespace

// An update folder counts as ready only when the installer file lies in it.
bool AreOkUpdateFiles(std::string_view folder) {
    return FileExists(JoinPath(folder, kInstallerName));
}

bool WriteBaseFolders(std::string_view folder) {
    const std::string path = JoinPath(folder, kBaseFoldersFileName);
    std::string tooLong;
    // An empty folder sets the error first, so the write below is skipped and the box shows that
    // reason.
    std::string error = folder.empty() ? "no folder to write it in" : "";
    const std::string bytes = EncodeFolderPathsRecord(BaseFoldersRecord(), &tooLong);
    // Folders too long for the record are logged, and the record is still written with those
    // fields blank.
    if (!tooLong.empty()) WriteProgramLog("\t" + path + ": left blank, too long for the record: " + tooLong);
    if (error.empty() && platform::WriteFileAtomic(path, bytes, &error)) return true;
    Show("Error trying to save file: " + path + std::string(kCrLf) + "Error Message: " + error,
         platform::MsgIcon::Error);
    return false;
}

UpdateServers CurrentUpdateServers() {
    // Reread at every call, so an edit of the servers file applies at the next click.
    const std::string path = JoinPath(platform::ProgramFolder(), kUpdateServersFile);
    return FileExists(path) ? ReadUpdateServers(ReadWholeFile(path)) : UpdateServers{};
}

// The tab's three buttons wait while a check runs: a second click would start a check inside it.
class UpdatesTab::BusyScope {
  public:
    // The destructor turns the buttons back on for every way out of a handler, including a thrown
    // exception.
    explicit BusyScope(UpdatesTab& tab) : tab_(tab) {
        tab_.busy_ = true;
        Enable(false);
    }
    ~BusyScope() {
        tab_.busy_ = false;
        Enable(true);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    void Enable(bool on) {
        for (QPushButton* button : {tab_.Pul_CheckUpdates, tab_.Pul_CheckSelUpdated, tab_.Pul_ShowWarnings})
            if (button) button->setEnabled(on);
    }
    UpdatesTab& tab_;
};

// The window is the Qt parent, so the tab is deleted with it and the caller keeps no pointer to
// free.
UpdatesTab* UpdatesTab::Attach(Principale& window) {
    return new UpdatesTab(window);
}

UpdatesTab::UpdatesTab(Principale& window) : QObject(&window), window_(window) {
    setObjectName("UpdatesTab");
    // Controls missing from the window stay null, and every use below tests them.
    List_Updates = Find<QListWidget>(window, "List_Updates");
    Label_DownloadInfo = Find<QLabel>(window, "Label_DownloadInfo");
    ProgrBar_Download = Find<QProgressBar>(window, "ProgrBar_Download");
    Label_VersionDll_OnLine = Find<QLabel>(window, "Label_VersionDll_OnLine");
    Label_VersionTavrelOnLine = Find<QLabel>(window, "Label_VersionTavrelOnLine");
    Label_Info_DownloadManuale = Find<QLabel>(window, "Label_Info_DownloadManuale");
    Testo_LinkDownload = Find<QLineEdit>(window, "Testo_LinkDownload");
    Pul_CheckUpdates = Find<QPushButton>(window, "Pul_CheckUpdates");
    Pul_CheckSelUpdated = Find<QPushButton>(window, "Pul_CheckSelUpdated");
    Pul_ShowWarnings = Find<QPushButton>(window, "Pul_ShowWarnings");
    // Versions and labels come from the server: shown as they are, never as markup.
    for (QLabel* label : {Label_VersionDll_OnLine, Label_VersionTavrelOnLine})
        if (label) label->setTextFormat(Qt::PlainText);

    // Because this lambda is named connect, it hides QObject::connect here, so the call inside
    // names that function in full. A button that is not found gets no handler.
    const auto connect = [this, &window](const char* name, void (UpdatesTab::*handler)()) {
        if (auto* button = Find<QPushButton>(window, name))
            QObject::connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    connect("Pul_CheckUpdates", &UpdatesTab::Pul_CheckUpdates_Click);
    connect("Pul_CheckSelUpdated", &UpdatesTab::Pul_CheckSelUpdated_Click);
    connect("Pul_Url_Qv", &UpdatesTab::Pul_Url_Qv_Click);
    connect("Pul_UrlMirror", &UpdatesTab::Pul_UrlMirror_Click);
    connect("Pul_Donazioni", &UpdatesTab::Pul_Donazioni_Click);
}

void UpdatesTab::ClearProgress() {
    if (Label_DownloadInfo) Label_DownloadInfo->clear();
    if (ProgrBar_Download) ProgrBar_Download->setValue(0);
}

// ---- the list ----

bool UpdatesTab::DownloadUpdateList(bool mirrorOnly, std::string& error) {
    // The update server is tried first unless mirrorOnly is set, and the mirror follows when it
    // fails; `error` then holds the mirror's reason. Both downloads write the same local file.
    const UpdateServers servers = CurrentUpdateServers();
    const std::string local = JoinPath(platform::ProgramFolder(), kUpdateListLocal);
    std::string address;
    if (!mirrorOnly &&
        FetchFrom(servers.UpdateFolder, "update server", kUpdateListName, local, Label_DownloadInfo,
                  ProgrBar_Download, true, kDownloadListCap, address, error))
        return true;
    return FetchFrom(servers.MirrorFolder, "mirror", kUpdateListName, local, Label_DownloadInfo,
                     ProgrBar_Download, true, kDownloadListCap, address, error);
}

void UpdatesTab::Pul_CheckUpdates_Click() {
    if (busy_) return;
    BusyScope busy(*this);
    // Stored as a whole day, since an OLE date counts days with the time of day as its fraction.
    // It is set before any download, so a failed check still counts as the day's check.
    State().Settings.LastUpdateCheck = std::floor(NowAsOleDate());

    const std::string impossible = "Impossible getting update informations now: ";
    std::string error;
    if (!DownloadUpdateList(false, error)) {
        Show(impossible + error);
        return;
    }
    const std::string local = JoinPath(platform::ProgramFolder(), kUpdateListLocal);
    std::string text = ReadCrlfFile(local);
    // A list that holds "<HTML>", in any case, is an error page rather than a list.
    if (platform::FindNoCase(text, "<HTML>") != std::string::npos) {
        // The server answered with a web page: the mirror's list instead.
        if (!DownloadUpdateList(true, error)) {
            Show(impossible + error);
            return;
        }
        text = ReadCrlfFile(local);
        if (platform::FindNoCase(text, "<HTML>") != std::string::npos) {
            Show(impossible + error);
            return;
        }
    }
    ReadFetchedList(text);
    // Notices are offered even when the list holds no update.
    OfferNewNotices();
    if (updateTable_.empty()) {
        Show("No update has been found");
        return;
    }
    // Passing -1 keeps the selection FillUpdateList picks itself, which is the first update not
    // yet done.
    FillUpdateList(-1);
}

void UpdatesTab::ReadFetchedList(std::string_view text) {
    // Both tables are emptied first, so nothing from an earlier check remains. A bad line shows
    // its box and is skipped, and the other lines are still read.
    updateTable_.clear();
    fetchedNotices_.clear();
    for (const UpdateListLine& line : ReadUpdateList(text)) {
        switch (line.LineKind) {
        case UpdateListLine::Kind::Update:
            updateTable_.push_back(line.Update);
            break;
        case UpdateListLine::Kind::Notice:
            fetchedNotices_.push_back({line.Notice.Text, FormatDateText(line.Notice.DateField), false});
            break;
        case UpdateListLine::Kind::BadUpdate:
            Show("Syntax error in configuration update list, in line: " + std::string(kCrLf) + line.Line,
                 platform::MsgIcon::Error);
            break;
        case UpdateListLine::Kind::BadNotice:
            Show("Internal Error: Notice syntax is wrong");
            break;
        }
    }
}

void UpdatesTab::OfferNewNotices() {
    std::vector<Notice>& stored = State().Notices.Notices;
    // A fetched notice is new when no stored notice has the same text, compared without case.
    size_t newCount = 0;
    for (FetchedNotice& notice : fetchedNotices_) {
        notice.IsNew = true;
        for (const Notice& old : stored)
            if (platform::EqualsNoCase(old.Text, notice.NoticeText)) notice.IsNew = false;
        newCount += notice.IsNew ? 1 : 0;
    }
    if (newCount == 0) return;
    const std::string question =
        "There are new Notices (" + std::to_string(newCount) + ")" + std::string(kCrLf) +
        "Do you wish reading them now?" + std::string(kCrLf) + std::string(kCrLf) +
        "Remark: The 'notices' are not messages about last update but comunications about some general "
        "zarnak/plugin issue, sent from zarnak's author";
    if (platform::Ui().Message(question, platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                               "New Notice") != platform::MsgResult::Yes)
        return;
    // `first` is the index of the first notice appended, so the dialog opens at the new ones.
    const auto first = static_cast<int32_t>(stored.size());
    for (const FetchedNotice& notice : fetchedNotices_)
        if (notice.IsNew) stored.push_back({notice.NoticeDate, notice.NoticeText});
    Dialog_ShowWarnings dialog(&window_);
    dialog.ImpostaValori(first);
    dialog.exec();
}

void UpdatesTab::FillUpdateList(int index) {
    if (!List_Updates) return;
    // After clear the current row is -1, so the loop selects the first row whose update is not
    // done. With rows done, done, new, that is the third row, index 2.
    List_Updates->clear();
    const std::vector<std::string>& done = State().DoneUpdateList;
    for (size_t i = 0; i < updateTable_.size(); ++i) {
        const bool isDone = IsDoneUpdate(done, updateTable_[i].UpdateId);
        List_Updates->addItem(platform::ToQString(UpdateListRow(updateTable_[i], isDone)));
        if (List_Updates->currentRow() < 0 && !isDone) List_Updates->setCurrentRow(static_cast<int>(i));
    }
    // An index in range then overrides that choice; -1 or an index out of range leaves it as it
    // is.
    if (index != -1 && index >= 0 && index < List_Updates->count()) List_Updates->setCurrentRow(index);
}

// ---- one update ----

void UpdatesTab::Pul_CheckSelUpdated_Click() {
    if (busy_) return;
    // The row is tested against updateTable_ as well as against the list.
    const int row = List_Updates ? List_Updates->currentRow() : -1;
    if (row < 0 || row >= static_cast<int>(updateTable_.size())) {
        Show("No selected update");
        return;
    }
    BusyScope busy(*this);
    const UpdateEntry entry = updateTable_[static_cast<size_t>(row)];
    std::string folder, error, message;
    const bool done = CheckUpdate(entry.InfoFileName, folder, error, message);
    // CheckUpdateSteps resets info_ first, so a check that fails before reading the information
    // file shows empty versions here.
    if (Label_VersionDll_OnLine) Label_VersionDll_OnLine->setText(platform::ToQString(info_.DllVersion));
    if (Label_VersionTavrelOnLine)
        Label_VersionTavrelOnLine->setText(platform::ToQString(info_.ProgramVersion));

    std::vector<std::string>& doneList = State().DoneUpdateList;
    const auto markDone = [&] {
        // An update id is added only once, so a repeated check adds no copy.
        if (!IsDoneUpdate(doneList, entry.UpdateId)) doneList.push_back(entry.UpdateId);
    };
    if (done) {
        markDone();
        // Tavrel ends as its close box ends it, asked before the box that says whether it closes;
        // the update folder opens either way, since the update is ready in it.
        std::string why;
        // MayEndProgram is asked before the box is shown, so the box can say whether the program
        // closes. The update folder opens in either case.
        const bool mayEnd = window_.MayEndProgram(ProgramEnd::Close, why);
        if (!folder.empty() && FolderExists(folder)) OpenWithShell(folder, std::string_view(), false, "");
        const std::string outcome = mayEnd ? GetUiText(654)
                                           : "Tavrel has not been closed, because " + why +
                                                 "; close it before you run the installer.";
        Show(message + std::string(kCrLf) + outcome,
             mayEnd ? platform::MsgIcon::None : platform::MsgIcon::Warning, entry.UpdateId + " Update");
        if (mayEnd) {
            // Returns at once after unloading the window, because the window is this tab's Qt
            // parent.
            window_.UnloadMainWindow();
            return;
        }
        FillUpdateList(row);
        return;
    }
    // A message without success can only be the not-newer text, so the update is marked done and
    // the list shows it that way. A declined question leaves both message and error empty and
    // shows nothing.
    if (!message.empty()) {
        markDone();
        FillUpdateList(row);
        Show(message, platform::MsgIcon::None, entry.UpdateId + " Update");
    }
    if (!error.empty()) Show(error, platform::MsgIcon::Error, entry.UpdateId + " UPdate");
}

// Any std::exception from the steps becomes the error text with a false result, so the caller sees
// it as a failed check.
bool UpdatesTab::CheckUpdate(std::string_view infoFileName, std::string& updateFolder, std::string& error,
                             std::string& message) {
    try {
        return CheckUpdateSteps(infoFileName, updateFolder, error, message);
    } catch (const std::exception& e) {
        error = "Error in CheckUpdate(): " + std::string(e.what());
        return false;
    }
}

bool UpdatesTab::CheckUpdateSteps(std::string_view infoFileName, std::string& updateFolder,
                                  std::string& error, std::string& message) {
    // All three outputs and info_ start empty, so the caller reads only this check's results.
    updateFolder.clear();
    error.clear();
    message.clear();
    info_ = UpdateInfo{};
    const UpdateServers servers = CurrentUpdateServers();
    const std::string program = platform::ProgramFolder();

    // The information file: from the update server, or from the mirror when the server's copy
    // is not one.
    if (!IsPlainFileName(infoFileName)) {
        error = "INTERNAL ERROR: the information file of the update is not a plain file name: " +
                std::string(infoFileName);
        return false;
    }
    const std::string infoLocal = JoinPath(program, kUpdateInfoLocal);
    // The old local copy is removed first, so no earlier check's file can be read as this one.
    RemoveFile(infoLocal);
    std::string infoAddress;
    // Each fetch sets infoAddress, so when the mirror supplies the information file, the update's
    // file below is also fetched from beside it on the mirror.
    const auto fetchInfo = [&](std::string_view folder, std::string_view which) {
        if (!folder.empty())
            WriteProgramLog("CheckUpdate(): DownloadUrlFile(" + std::string(folder) + "/" +
                            std::string(infoFileName) + ", " + infoLocal + ")");
        return FetchFrom(folder, which, infoFileName, infoLocal, Label_DownloadInfo, ProgrBar_Download, true,
                         kDownloadListCap, infoAddress, error);
    };
    if (!fetchInfo(servers.UpdateFolder, "update server")) {
        ClearProgress();
        return false;
    }
    std::string text = ReadCrlfFile(infoLocal);
    WriteProgramLog("\tDownloaded Info Update:");
    WriteProgramLog(text);
    // A copy without the expected keys, such as an error page, sends the check to the mirror, and
    // the mirror's copy must have those keys too.
    if (!HasUpdateInfoKeys(text)) {
        if (!fetchInfo(servers.MirrorFolder, "mirror")) {
            if (Label_DownloadInfo) Label_DownloadInfo->setText("Donwload failed");
            if (ProgrBar_Download) ProgrBar_Download->setValue(0);
            return false;
        }
        text = ReadCrlfFile(infoLocal);
        if (!HasUpdateInfoKeys(text)) {
            WriteProgramLog("\tMissing NEWS or VELQUIN tags");
            error = "INTERNAL ERROR: the checking update file on the remote server is not present";
            ClearProgress();
            return false;
        }
    }
    ClearProgress();
    info_ = ReadUpdateInfo(text);
    // The manual link joins a plain name to the update server's folder, while the download below
    // joins it to the folder the information file came from.
    if (!info_.UpdateFile.empty() && Testo_LinkDownload && Label_Info_DownloadManuale) {
        const std::string link = IsFullAddress(info_.UpdateFile)
                                     ? info_.UpdateFile
                                     : servers.UpdateFolder + "/" + info_.UpdateFile;
        Testo_LinkDownload->setText(platform::ToQString(link));
        Label_Info_DownloadManuale->setVisible(true);
        Testo_LinkDownload->setVisible(true);
    }
    if (Label_DownloadInfo)
        Label_DownloadInfo->setText(platform::ToQString("Update Info " + info_.UpdateLabel));
    if (Label_VersionDll_OnLine) Label_VersionDll_OnLine->setText(platform::ToQString(info_.DllVersion));
    if (Label_VersionTavrelOnLine)
        Label_VersionTavrelOnLine->setText(platform::ToQString(info_.ProgramVersion));
    // All three values are needed. The log names the missing ones; for example, it reads "Missing
    // data in the information file: DLL FILE" when only the program version is present.
    if (info_.ProgramVersion.empty() || info_.DllVersion.empty() || info_.UpdateFile.empty()) {
        WriteProgramLog(std::string("\tMissing data in the information file:") +
                        (info_.DllVersion.empty() ? " DLL" : "") +
                        (info_.ProgramVersion.empty() ? " VELQUIN" : "") +
                        (info_.UpdateFile.empty() ? " FILE" : ""));
        error = "INTERNAL ERROR: missing data for new version of update ";
        return false;
    }
    WriteProgramLog("\tDownloaed correctly Info Update File");
    // A BUSY status stops the check unless a krom512 folder exists in the program folder.
    if (platform::EqualsNoCase(info_.UpdateStatus, "BUSY") && !FolderExists(JoinPath(program, "krom512"))) {
        error = GetUiText(641);
        return false;
    }

    // Only Newer goes on. NotNewer returns false with text 301 as its message, which the caller
    // turns into a done update.
    switch (CompareUpdateVersions(State().InstalledEngineVersion, State().InstalledProgramVersion,
                                  info_.DllVersion, info_.ProgramVersion)) {
    case VersionVerdict::BadEngineForm:
        WriteProgramLog("\tUncorrect format for dll version");
        error = "INTERNAL ERROR: uncorrect format for dll version";
        return false;
    case VersionVerdict::BadProgramForm:
        WriteProgramLog("\tUncorrec format for Velquin version");
        error = "INTERNAL ERROR: uncorrect format for velquin version";
        return false;
    case VersionVerdict::NotNewer:
        message = GetUiText(301);
        return false;
    case VersionVerdict::Newer:
        break;
    }
    WriteProgramLog("\tAsking to perform the update");
    // Any answer other than Yes ends the check with false and no message or error.
    if (platform::Ui().Message(GetUiText(302) + std::string(kCrLf) + std::string(kCrLf) + info_.NewsText,
                               platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                               "Update Info " + info_.UpdateLabel) != platform::MsgResult::Yes)
        return false;

    // The update's file: beside the information file, or a full address. Only a plain name of an
    // archive or a program lands in the program folder, and nothing downloaded is ever run.
    const std::string address = IsFullAddress(info_.UpdateFile)
                                    ? info_.UpdateFile
                                    : RemoveLastUrlPart(infoAddress) + "/" + info_.UpdateFile;
    // Only the last part of UpdateFile names the local file, and only .zip, .rar and .exe,
    // compared after case folding, are accepted.
    const std::string fileName = GetLastPathPart(info_.UpdateFile);
    if (!IsPlainFileName(fileName)) {
        error = "INTERNAL ERROR: the file of the update is not a plain file name: " + info_.UpdateFile;
        return false;
    }
    const std::string extension = platform::FoldCaseText(GetExtension(fileName));
    if (extension != ".zip" && extension != ".rar" && extension != ".exe") {
        error = GetUiText(646, fileName);
        return false;
    }
    const std::string local = JoinPath(program, fileName);
    // The earlier copy is removed, so the size and time read below belong to this download.
    RemoveFile(local);
    if (!DownloadUrlFile(address, local, Label_DownloadInfo, ProgrBar_Download, error, false,
                         kDownloadUpdateCap)) {
        ClearProgress();
        return false;
    }

    // A small file with a page's tags is the server's error page, kept for the user to read.
    platform::DirEntry facts;
    // For example, a 3,000-byte update.zip holding "<html>" is deleted, and its bytes are kept as
    // update.html for the user to read.
    if (platform::StatPath(local, facts) && facts.size < kWebPageLimit) {
        const std::string bytes = ReadWholeFile(local);
        if (platform::FindNoCase(bytes, "<body>") != std::string::npos ||
            platform::FindNoCase(bytes, "<html>") != std::string::npos) {
            RemoveFile(local);
            platform::WriteFileAtomic(ReplaceExtension(local, ".html"), bytes);
            error = "File not found";
            return false;
        }
    }

    std::tm when{};
    if (!ModifiedTime(local, when)) {
        error = "Error in CheckUpdate(): the downloaded file " + local + " cannot be read";
        return false;
    }
    // The folder's name comes from the file name and the download's time. If the folder already
    // exists, its content matching "*" is deleted first.
    updateFolder = JoinPath(program, DatedFolderName(fileName, when));
    if (FolderExists(updateFolder)) DeleteFolderFiles(updateFolder, "*");

    const std::string desktop = platform::DesktopFolderPath();
    if (extension == ".zip" || extension == ".rar") {
        const bool unpacked = extension == ".zip" ? UnzipArchive(local, updateFolder, false, false)
                                                  : UnrarArchive(local, updateFolder, true, true);
        // A failed unpack still returns true, so the caller marks the update done and shows text
        // 629. The base-folders record goes to the desktop, and the cleared folder keeps the
        // caller from opening it.
        if (!unpacked) {
            WriteBaseFolders(desktop);
            message = GetUiText(629, local);
            updateFolder.clear();
            return true;
        }
    } else if ((!FolderExists(updateFolder) && !MakeFolder(updateFolder)) ||
               !CopyFileToFolder(local, updateFolder)) {
        message = GetUiText(635, fileName);
        return true;
    }

    // With the installer in the folder, the download is removed. An inner update_zarnak folder,
    // when there is one, becomes the folder the record is written in and the message names.
    if (AreOkUpdateFiles(updateFolder)) {
        RemoveFile(local);
        const std::string inner = JoinPath(updateFolder, "update_zarnak");
        if (FolderExists(inner)) updateFolder = inner;
        WriteBaseFolders(updateFolder);
        message = GetUiText(630, updateFolder, kInstallerName);
        return true;
    }
    // With no installer, the record goes to the desktop and the update's address is put on the
    // clipboard for the user to fetch by hand.
    WriteBaseFolders(desktop);
    message = GetUiText(647, address);
    platform::Ui().ClearClipboard();
    platform::Ui().SetClipboardText(address);
    return true;
}

// ---- web pages ----

void UpdatesTab::OpenPage(const std::string& site, std::string_view page) {
    // Only an http or https address is opened. An empty or other site shows a box naming the
    // servers file.
    if (site.empty() || !IsHttpAddress(site)) {
        Show("No web address is set for this page: see " + std::string(kUpdateServersFile) +
             " in the program folder.");
        return;
    }
    // The page is joined after a "/", so "qv.htm" on site S opens S/qv.htm; an empty page opens
    // the site itself.
    OpenWithShell(page.empty() ? site : site + "/" + std::string(page), std::string_view(), false, "");
}

void UpdatesTab::Pul_Url_Qv_Click() {
    OpenPage(CurrentUpdateServers().WebSite, "qv.htm");
}

void UpdatesTab::Pul_UrlMirror_Click() {
    OpenPage(CurrentUpdateServers().MirrorPage, {});
}

void UpdatesTab::Pul_Donazioni_Click() {
    // The Italian page is chosen when the Program Files folder's last part is "Programmi", in any
    // case.
    const bool italian =
        platform::EqualsNoCase(GetLastPathPart(platform::ProgramFilesFolderPath()), "Programmi");
    OpenPage(CurrentUpdateServers().WebSite, italian ? "support_ita.htm" : "support_eng.htm");
}

} // namespace tavrel
