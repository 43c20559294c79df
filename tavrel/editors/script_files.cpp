// The files of the script editor.
#include "tavrel/editors/script_files.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/formats/version_snapshots.h"
#include "shared/line_ends.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/include_directives.h"
#include "tavrel/builder/script_lines.h"
#include "tavrel/editors/rtf_copy.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace tavrel {

namespace {

constexpr std::string_view kNewIncludeText =
    "; You can type in this include file your script command like in the mai script\r\n\r\n";

void ShowCritical(std::string_view text) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

// A save of the user's file that the system refused (no right to write, a read-only file, a full
// disk) is no internal error: the message gives the system's reason.
void ShowSaveFailure(std::string_view path, std::string_view reason) {
    ShowCritical("Error saving .txt/,rtf file [" + std::string(path) + "]: " + std::string(reason));
}

bool IsMainScriptName(std::string_view path) {
    return platform::EqualsNoCase(GetFileName(path), "script.txt");
}

// Restores the builder's current file name when a scope ends.
class CurrentFileScope {
  public:
    CurrentFileScope() : saved_(BuildState().CurrentSourceFile) {}
    ~CurrentFileScope() { BuildState().CurrentSourceFile = saved_; }
    CurrentFileScope(const CurrentFileScope&) = delete;
    CurrentFileScope& operator=(const CurrentFileScope&) = delete;

  private:
    std::string saved_;
};

bool CollectUsedIdsIn(std::string_view text, std::string_view name, std::vector<int32_t>& ids,
                      std::vector<std::string>& reading) {
    BuildContext& context = BuildState();
    for (const std::string& raw : SplitPhysicalLines(text)) {
        const std::string line = CleanScriptLine(raw, false);
        bool error = false;
        std::string includePath;
        if (ParseIncludeLine(line, error, includePath)) {
            const std::string key = platform::FoldCaseText(includePath);
            // A file that includes itself, directly or through others, is read once.
            if (std::ranges::find(reading, key) != reading.end()) continue;
            CurrentFileScope keepFile;
            context.CurrentSourceFile = includePath;
            context.CurrentLineText = raw;
            context.CurrentLineNumber = 0;
            int32_t firstId = -1;
            if (!ReadIncludeDirectives(includePath, "", firstId)) return false;
            std::string included;
            std::string readError;
            if (!platform::ReadFileBytes(includePath, included, &readError)) {
                AddBuildMessage(0, true, GetUiText(553, includePath), raw);
                return false;
            }
            reading.push_back(key);
            const bool ok = CollectUsedIdsIn(included, name, ids, reading);
            reading.pop_back();
            if (!ok) return false;
            continue;
        }
        if (error) return false;

        const size_t at = platform::FindNoCase(line, name);
        if (at == std::string::npos) continue;
        const size_t equals = line.find('=', at);
        if (equals == std::string::npos) continue;
        size_t end = line.find(',', equals + 1);
        if (end == std::string::npos) end = line.find('>', equals + 1);
        if (end == std::string::npos) continue;
        context.CurrentLineText = line;
        context.CurrentLineNumber = 0;
        bool bad = false;
        const int32_t id =
            ParseNumericArgument(TrimBlanks(line.substr(equals + 1, end - equals - 1)), 4, bad, false);
        if (bad) return false;
        if (std::ranges::find(ids, id) != ids.end()) {
            platform::Ui().Message(GetUiText(562, name, std::to_string(id)));
            continue;
        }
        ids.push_back(id);
    }
    return true;
}

// Position (from 0) of the last occurrence of `what` that starts at or before `anchor`.
size_t LastAtOrBefore(std::string_view text, std::string_view what, size_t anchor, bool ignoreCase) {
    size_t found = std::string::npos;
    size_t from = 0;
    while (true) {
        const size_t at = ignoreCase ? platform::FindNoCase(text, what, from) : text.find(what, from);
        if (at == std::string::npos || at > anchor) break;
        found = at;
        from = at + 1;
    }
    return found;
}

} // namespace

ScriptFiles::ScriptFiles(ScriptEditorModel& model) : model_(model) {}

std::string ScriptFiles::MainScriptPath() {
    return JoinPath(CurrentScriptFolder(), "script.txt");
}

// ---------------------------------------------------------------------------------------------
// Open and save

bool ScriptFiles::OpenEditorFile(std::string_view path) {
    const std::string target = TrimBlanks(path);
    if (!TrimBlanks(EditorFile.Path).empty() && !platform::EqualsNoCase(EditorFile.Path, target)) {
        // The file in the editor is saved first; when that fails the editor keeps it, so the
        // user's text is never left behind unsaved.
        if (!SaveEditorFile(true)) return false;
    }
    const bool include = !IsMainScriptName(target);
    const bool wasInclude = model_.IncludeFileOpen;
    model_.IncludeFileOpen = include;
    if (!LoadColouredCopy(target)) {
        model_.IncludeFileOpen = wasInclude;
        return false;
    }
    EditorFile.Path = target;
    if (ShowHint) ShowHint(include ? GetUiText(557) : std::string());
    SetEditorCaption();
    return true;
}

void ScriptFiles::SetEditorCaption() {
    const std::string version =
        GetNormalizedFileVersion(JoinPath(platform::ProgramFolder(), kTavrelProgramName));
    if (SetCaption) SetCaption("Tavrel Ulmaran (v. " + version + ") " + EditorFile.Path);
}

bool ScriptFiles::SaveEditorFile(bool quiet) {
    const EditorSave outcome = SaveOrReadAgain(quiet);
    return outcome == EditorSave::Written || outcome == EditorSave::ReadAgain;
}

EditorSave ScriptFiles::SaveOrReadAgain(bool quiet) {
    lastSave_ = EditorSave::Failed;
    if (TrimBlanks(EditorFile.Path).empty()) {
        if (!quiet) platform::Ui().Message("No file loaded to save");
        return lastSave_;
    }
    const std::string& path = EditorFile.Path;
    const FileStamp onDisk = StampOfFile(path);
    if (!Changed() && onDisk.Exists && onDisk != diskStamp_) {
        // Nothing typed is at stake: the step works with the file as the other program left it,
        // and no question offers to throw that change away for nothing.
        if (ReadEditorFileAgain()) lastSave_ = EditorSave::ReadAgain;
        return lastSave_;
    }
    // Another program's change to the file is never lost without the user's word. The file is
    // looked at once the save holds its lock: a save of another program that lands while this one
    // waits for it is asked about too.
    std::string error;
    switch (SaveOverKnownFile(path, model_.Text(), diskStamp_, Changed(), &error)) {
    case CheckedSave::Written:
        break;
    case CheckedSave::Changed: // nothing typed is at stake, as above
        if (ReadEditorFileAgain()) lastSave_ = EditorSave::ReadAgain;
        return lastSave_;
    case CheckedSave::Refused:
        refusedPath_ = path;
        return lastSave_ = EditorSave::Refused;
    case CheckedSave::Failed:
        ShowSaveFailure(path, error);
        return lastSave_;
    }
    WriteColouredCopy(path);
    if (!quiet) {
        model_.SetInfoText("");
        platform::Ui().Message(GetUiText(297) + path);
    }
    return lastSave_ = EditorSave::Written;
}

std::string ScriptFiles::RefusalReason() const {
    return "you chose not to overwrite the change another program made to " + refusedPath_;
}

bool ScriptFiles::ReadEditorFileAgain() {
    const int32_t caret = model_.SelStart();
    std::string lineEnds;
    if (!LoadColouredCopy(EditorFile.Path, &lineEnds)) return false;
    model_.SetSelection(caret, 0);
    std::string note = ReadAgainNote({GetFileName(EditorFile.Path)});
    if (!lineEnds.empty()) note += "; " + lineEnds;
    model_.SetInfoText(note);
    return true;
}

bool ScriptFiles::Changed() const {
    return !TrimBlanks(EditorFile.Path).empty() && model_.Text() != savedText_;
}

bool ScriptFiles::AskSaveChanges(ProgramEnd end, std::string& why) {
    why.clear();
    if (!Changed()) return true;
    // An end request answers Cancel here, as the box's close box would; the end then goes on
    // without saving.
    const platform::MsgResult answer = platform::Ui().Message(
        "The script file " + EditorFile.Path +
            " has been changed.\r\n\r\nDo you want to save the changes before Tavrel " +
            (end == ProgramEnd::Restart ? "restarts?" : "closes?"),
        platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question);
    if (answer == platform::MsgResult::Cancel) {
        why = "you chose Cancel when asked about the changed script " + EditorFile.Path;
        return false;
    }
    if (answer == platform::MsgResult::Yes && !SaveEditorFile(true)) {
        why = lastSave_ == EditorSave::Refused
                  ? RefusalReason()
                  : "the changed script " + EditorFile.Path + " could not be saved";
        overwriteRefusal_ = lastSave_ == EditorSave::Refused ? why : std::string();
        return false;
    }
    return true;
}

bool ScriptFiles::IsOverwriteRefusal(std::string_view why) const {
    return !why.empty() && why == overwriteRefusal_;
}

bool ScriptFiles::SaveAnyEditorFile() {
    return TrimBlanks(EditorFile.Path).empty() || SaveEditorFile(true);
}

void ScriptFiles::TakeRewrittenFile(std::string_view text, const FileStamp& written) {
    model_.SetText(text);
    savedText_ = model_.Text();
    diskStamp_ = written;
}

void ScriptFiles::WriteColouredCopy(std::string_view path) {
    const auto fail = [&](const std::string& reason) { ShowSaveFailure(path, reason); };
    std::string error;
    savedText_ = model_.Text();
    // The text is safe from here on; the coloured copy only keeps the markbooks.
    ColourStamp stamp;
    const std::string stampPath = ColourStampPath(path);
    if (!ColourStampOfFile(path, stamp)) {
        fail("cannot read the size and date of the saved file");
    } else if (!platform::WriteFileAtomic(ColouredCopyPath(path),
                                          WriteColouredRtf(model_.Text(), model_.RedLines()), &error) ||
               !platform::WriteFileAtomic(stampPath, WriteColourStamp(stamp), &error)) {
        fail(error);
    } else {
        return;
    }
    // A stamp left from an earlier save must not vouch for a copy that no longer matches.
    if (FileExists(stampPath)) RemoveFile(stampPath);
}

bool ScriptFiles::LoadColouredCopy(std::string_view path, std::string* lineEndsNote) {
    if (!FileExists(path)) {
        // The editor keeps the file it holds, so nothing can overwrite the missing file's name
        // or the file in the editor with an empty text.
        ShowCritical("ERROR: not found file: " + std::string(path));
        return false;
    }
    // Taken before the read: a change made while the file is read shows as a change later.
    const FileStamp stamp = StampOfFile(path);
    std::string text;
    std::string error;
    if (!platform::ReadFileBytes(path, text, &error)) {
        // The file and the system's reason, as every read of the level-editor folder says them.
        bool missing = false;
        const std::string problem = FileReadProblem(path, missing);
        ShowCritical("ERROR: cann't read file: " + std::string(path) + ": " +
                     (problem.empty() ? error : problem));
        return false;
    }
    diskStamp_ = stamp;
    // The editor keeps every break as CR LF, so a save changes the lines that end otherwise.
    const LineEnds ends = LineEndsOf(text);
    const std::string otherEnds = ends == LineEnds::Mixed ? MixedLineEndsText(text)
                                  : ends == LineEnds::Lf  ? std::string("LF line ends")
                                  : ends == LineEnds::Cr  ? std::string("CR line ends")
                                                          : std::string();
    const auto warnAboutLineEnds = [&] {
        if (lineEndsNote)
            *lineEndsNote = otherEnds.empty()
                                ? std::string()
                                : "it has " + otherEnds + ": once saved, it has CR LF at every line end";
        if (otherEnds.empty() || lineEndsNote) return;
        platform::Ui().Message("The file: \"" + std::string(path) + "\" has " + otherEnds +
                                   ".\r\nOnce saved, it has CR LF at every line end.",
                               platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    };
    const std::string rtfPath = ColouredCopyPath(path);
    const std::string stampPath = ColourStampPath(path);
    ColourStamp saved;
    ColourStamp now;
    std::string stampBytes;
    std::string rtf;
    if (FileExists(rtfPath) && FileExists(stampPath) && platform::ReadFileBytes(stampPath, stampBytes) &&
        ReadColourStamp(stampBytes, saved) && ColourStampOfFile(path, now) && saved.Size == now.Size &&
        saved.Modified == now.Modified && platform::ReadFileBytes(rtfPath, rtf)) {
        std::string rtfText;
        std::vector<bool> red;
        std::string rtfError;
        // The colours are taken only from a copy whose text is the file's: the text file is
        // always what the editor shows.
        if (ReadColouredRtf(rtf, rtfText, red, rtfError) && rtfText == NormaliseLineBreaks(text)) {
            model_.LoadText(rtfText, red);
            savedText_ = model_.Text();
            warnAboutLineEnds();
            return true;
        }
        WriteProgramLog("Coloured copy not used for " + std::string(path) +
                        (rtfError.empty() ? ": its text differs" : ": " + rtfError));
    }
    model_.LoadText(text);
    savedText_ = model_.Text();
    warnAboutLineEnds();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Include files

void ScriptFiles::OpenIncludeAtCaret() {
    model_.SelectCurrentLine();
    std::string line = model_.SelText();
    std::replace(line.begin(), line.end(), '\t', ' ');
    std::erase(line, '\r');
    std::erase(line, '\n');
    line = TrimBlanks(line);
    const std::vector<std::string_view> parts = SplitText(line, ' ');
    if (parts.empty() || !platform::EqualsNoCase(TrimBlanks(parts[0]), "#INCLUDE")) {
        platform::Ui().Message(GetUiText(554));
        return;
    }
    if (parts.size() == 1) {
        platform::Ui().Message(GetUiText(555));
        return;
    }
    long position = 1;
    const std::string name = PlainFileName(ReadQuotedString(TrimBlanks(parts[1]), position));
    if (name.empty()) {
        platform::Ui().Message(GetUiText(552));
        return;
    }
    const std::string includePath = JoinPath(GetFileFolder(EditorFile.Path), name);
    if (!FileExists(includePath)) {
        ShowCritical(GetUiText(553, name));
        return;
    }
    // Opening the file in the editor again would read it from disk over the typed text.
    if (platform::NativePath(includePath) == platform::NativePath(EditorFile.Path)) {
        platform::Ui().Message("The file " + includePath + " is already open in the editor.");
        return;
    }
    const int32_t returnLine = model_.LineNumberAt(model_.SelStart() + model_.SelLength() / 2);
    const int32_t previous = EditorFile.ReturnLine;
    EditorFile.ReturnLine = returnLine;
    if (!OpenEditorFile(includePath)) EditorFile.ReturnLine = previous;
}

void ScriptFiles::NewIncludeFile() {
    std::string answer = "MyIncludeFile";
    if (!platform::Ui().InputBox(GetUiText(597), GetUiText(597), answer)) return;
    const std::string bare = GetBareFileName(PlainFileName(TrimBlanks(answer)));
    if (bare.empty()) return;
    const std::string name = bare + ".txt";
    const std::string path = JoinPath(CurrentScriptFolder(), name);
    // An existing file keeps its text: only the #INCLUDE line is added for it.
    if (!FileExists(path)) {
        std::string error;
        if (!platform::WriteFileAtomic(path, kNewIncludeText, &error)) {
            ShowSaveFailure(path, error);
            return;
        }
    }
    model_.SetSelection(model_.SelStart(), 0);
    model_.SetSelText("#INCLUDE \"" + name + "\"");
}

void ScriptFiles::BackToMainScript() {
    if (!OpenEditorFile(MainScriptPath())) return;
    model_.GoToLineOrText(EditorFile.ReturnLine, "");
}

// ---------------------------------------------------------------------------------------------
// F1: the first free ID

void ScriptFiles::InsertFirstFreeId() {
    const int32_t line = model_.LineIndexAt(model_.SelStart());
    if (line == 0) return;
    const std::string_view text = model_.Text();
    const int32_t lineStart = model_.LineStart(line);
    const std::string_view lineText =
        text.substr(static_cast<size_t>(lineStart), static_cast<size_t>(model_.LineEnd(line) - lineStart));
    const size_t equals = lineText.find('=');
    if (equals == std::string_view::npos) return;
    const std::string name = TrimBlanks(lineText.substr(0, equals + 1));
    if (std::ranges::none_of(IdCommandList,
                             [&](std::string_view id) { return platform::EqualsNoCase(id, name); }))
        return;

    BuildContext& context = BuildState();
    int32_t candidate = 1;
    context.DefineTable.clear();
    context.DirectivesRead.clear();

    std::string examined;
    size_t anchor = 0;
    if (IncludeFileOpen()) {
        // A file read again here has another text than the line the key was pressed on.
        if (SaveOrReadAgain(true) != EditorSave::Written) return;
        CloseIncludeFiles();
        int32_t firstId = -1;
        if (!ReadIncludeDirectives(EditorFile.Path, name, firstId)) return;
        if (firstId != -1) candidate = firstId;
        if (!platform::ReadFileBytes(MainScriptPath(), examined)) {
            ShowCritical(GetUiText(561, GetFileName(EditorFile.Path)));
            return;
        }
        if (EditorFile.ReturnLine != 0) {
            size_t at = 0;
            for (int32_t n = 1; n < EditorFile.ReturnLine && at != std::string::npos; ++n) {
                at = examined.find('\n', at);
                if (at != std::string::npos) ++at;
            }
            if (at == std::string::npos || at > examined.size()) {
                ShowCritical(GetUiText(561, GetFileName(EditorFile.Path)));
                return;
            }
            anchor = at;
        } else {
            anchor = platform::FindNoCase(examined, "\"" + GetFileName(EditorFile.Path) + "\"");
            if (anchor == std::string::npos) {
                ShowCritical(GetUiText(561, GetFileName(EditorFile.Path)));
                return;
            }
        }
    } else {
        examined = model_.Text();
        anchor = static_cast<size_t>(model_.SelStart());
    }

    const size_t level = LastAtOrBefore(examined, "[Level]", anchor, true);
    const size_t title = LastAtOrBefore(examined, "[Title]", anchor, false);
    if (level == std::string::npos && title == std::string::npos) return;
    const size_t sectionStart =
        level == std::string::npos ? title : (title == std::string::npos ? level : std::max(level, title));
    size_t sectionEnd = platform::FindNoCase(examined, "[Level]", anchor);
    if (sectionEnd == std::string::npos || sectionEnd < sectionStart) sectionEnd = examined.size();
    const std::string section = examined.substr(sectionStart, sectionEnd - sectionStart);

    if (!IncludeFileOpen()) {
        // The section's directives are read from a file of the same name in a folder of our own,
        // never from the user's script folder.
        platform::PrivateTempFolder folder;
        const std::string sectionPath = JoinPath(folder.Path(), kLevelSectionFileName);
        std::string error;
        if (!folder.Ok() || !platform::WriteFileAtomic(sectionPath, section, &error)) {
            ShowCritical("Internal error: error saving .txt/,rtf file [" +
                         std::string(kLevelSectionFileName) +
                         "]: " + (error.empty() ? std::string("no temporary folder") : error));
            return;
        }
        int32_t firstId = -1;
        if (!ReadIncludeDirectives(sectionPath, name, firstId)) return;
        if (firstId != -1) candidate = firstId;
    }

    std::vector<int32_t> ids;
    {
        CurrentFileScope keepFile;
        std::vector<std::string> reading;
        if (!CollectUsedIdsIn(section, name, ids, reading)) return;
    }
    for (int32_t id = candidate; id <= kHighestFreeId; ++id) {
        if (std::ranges::find(ids, id) == ids.end()) {
            model_.SetSelText(std::to_string(id));
            return;
        }
    }
}

std::string ReadAgainNote(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return names.size() == 1
               ? "Read again as another program changed it (it held no unsaved edits): " + list
               : "Read again as another program changed them (they held no unsaved edits): " + list;
}

bool CollectUsedIds(std::string_view text, std::string_view name, std::vector<int32_t>& ids) {
    CurrentFileScope keepFile;
    std::vector<std::string> reading;
    return CollectUsedIdsIn(text, name, ids, reading);
}

} // namespace tavrel
