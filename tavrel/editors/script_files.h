#pragma once
// The files of the script editor: which file it holds (script.txt of the level-editor folder or
// one of its include files), opening and saving with the coloured copy that keeps the
// markbooks, the include keys F5, Ctrl+F5 and F6, and the F1 key that inserts the first free ID
// of an ID command.
#include "shared/file_stamp.h"
#include "tavrel/editors/script_editor_model.h"
#include "tavrel/frame/startup_hooks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct EditorFileRecord {
    std::string Path;       // full path of the file in the editor; empty until the first open
    int32_t ReturnLine = 0; // the line of script.txt whose #INCLUDE was followed with F5
};

// How the save of the file in the editor before a step ended.
enum class EditorSave {
    Written,   // the editor's text is in the file
    ReadAgain, // nothing was typed, and the file, changed by another program, was read again
    Refused,   // the user kept another program's change at the question
    Failed,    // the file could not be written, or there is none (the user was told)
};

inline constexpr std::string_view kLevelSectionFileName = "temp_level_section_script.txt";
inline constexpr int32_t kHighestFreeId = 5000;

class ScriptFiles {
  public:
    explicit ScriptFiles(ScriptEditorModel& model);

    EditorFileRecord EditorFile;
    bool IncludeFileOpen() const { return model_.IncludeFileOpen; }
    ScriptEditorModel& Model() { return model_; }

    // The window side: the hint label under the editor and the main window's caption.
    std::function<void(const std::string&)> ShowHint;
    std::function<void(const std::string&)> SetCaption;

    // Saves the file in the editor quietly when another one is to be opened, then loads `path`.
    // False when the editor stays on its file: the save failed or `path` could not be loaded
    // (the user was told either way).
    bool OpenEditorFile(std::string_view path);
    // True when the file holds what the editor shows: the text was written, or (nothing typed)
    // the file that another program changed was read again instead. Unless quiet, a write is
    // confirmed.
    bool SaveEditorFile(bool quiet);
    // The same, telling how it ended. A file read again is said in the info line.
    EditorSave SaveOrReadAgain(bool quiet);
    // How the last save of the file in the editor ended.
    EditorSave LastSave() const { return lastSave_; }
    // Why the last save was refused, for the step that stopped: "you chose not to overwrite ...".
    std::string RefusalReason() const;
    // The editor's text differs from its file as it was opened or last saved.
    bool Changed() const;
    // Before the program closes or restarts (as `end` says, and the question says): a changed
    // file is saved, given up or kept open, as the user answers. False keeps the program open
    // (Cancel, or the save failed and said so); `why` then says which, for the message of the end
    // that is not taken.
    bool AskSaveChanges(ProgramEnd end, std::string& why);
    // True when `why` is this editor's answer that the user kept another program's change at
    // the question of the save: no earlier box of the end said it.
    bool IsOverwriteRefusal(std::string_view why) const;
    // Saves the file in the editor quietly before a step that works on the files; True when it
    // was saved or the editor holds none.
    bool SaveAnyEditorFile();
    // The file in the editor was rewritten on disk (from its saved text) as `text`, which left it
    // with the stamp `written`: the editor shows it as the file holds it, and takes a later change
    // of the file for another program's.
    void TakeRewrittenFile(std::string_view text, const FileStamp& written);
    // Loads `path` into the editor, with its markbooks when the coloured copy is current. False
    // (editor unchanged) when the file cannot be read. A file whose lines do not all end with
    // CR LF is loaded with a warning: every save writes CR LF. Given `lineEndsNote`, the warning
    // goes there instead of a box ("" when there is none).
    bool LoadColouredCopy(std::string_view path, std::string* lineEndsNote = nullptr);
    void SetEditorCaption();

    // F5, Ctrl+F5, F6 and F1.
    void OpenIncludeAtCaret();
    void NewIncludeFile();
    void BackToMainScript();
    void InsertFirstFreeId();

    // <level-editor folder>\script\script.txt.
    static std::string MainScriptPath();

  private:
    // Once the editor's text is saved in its file `path`: writes the coloured copy and its stamp (a
    // failure is reported, and the stale stamp removed).
    void WriteColouredCopy(std::string_view path);
    // The file in the editor, without unsaved edits, as another program left it; the caret stays.
    bool ReadEditorFileAgain();

    ScriptEditorModel& model_;
    std::string savedText_; // the text as the file holds it since the last open or save
    FileStamp diskStamp_;   // the file in the editor as it was on disk at that open or save
    EditorSave lastSave_ = EditorSave::Written;
    std::string refusedPath_;      // the file whose save the user refused last
    std::string overwriteRefusal_; // the last `why` given for such a refusal
};

// The info line that names the files (bare names) read again instead of being saved.
std::string ReadAgainNote(const std::vector<std::string>& names);

// Collects the IDs that the lines of `text` give to the command `name` (with its "="), reading
// every include file that the text names. A file already being read is not read again. False
// after an error (a build message or a message box says what).
bool CollectUsedIds(std::string_view text, std::string_view name, std::vector<int32_t>& ids);

} // namespace tavrel
