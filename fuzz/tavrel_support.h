#pragma once
// Helpers of the fuzz targets that run Tavrel's readers: a program folder and a level-editor
// folder made once per process, message boxes answered by a FakeUi, and a program log that is
// emptied before every input so that a long run cannot fill the disk.
#include "fuzz/fuzz_support.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"

#include <string>

namespace fuzz_support {

struct TavrelFolders {
    std::string Program; // the program folder (log.txt, Plugin*.script ...)
    std::string Trle;    // a level-editor folder with tomb4.exe and the folders data and script
    std::string Script;  // its script folder
};

// Made on the first call: the folders, the program-folder override and a FakeUi that stays
// installed for the whole process (every message box gets its default answer at once).
inline const TavrelFolders& SharedTavrelFolders() {
    static platform::FakeUi ui;
    static const TavrelFolders folders = [] {
        TavrelFolders f;
        const std::string root = MakeProcessFolder("fuzz_tavrel");
        f.Program = JoinPath(root, "program");
        f.Trle = JoinPath(root, "trle");
        f.Script = JoinPath(f.Trle, "script");
        for (const std::string& dir : {f.Program, f.Trle, JoinPath(f.Trle, "data"), f.Script})
            if (!MakeFolder(dir)) __builtin_trap();
        WriteOrTrap(JoinPath(f.Trle, "tomb4.exe"), "MZ");
        platform::SetProgramFolderOverride(f.Program);
        tavrel::State().Settings.CurrentTrleFolder.Set(f.Trle);
        return f;
    }();
    (void)ui;
    return folders;
}

// Before every input: the messages of the last one forgotten and the program log removed.
inline void ForgetLastInput() {
    if (auto* fake = dynamic_cast<platform::FakeUi*>(&platform::Ui())) fake->shown.clear();
    RemoveFile(tavrel::ProgramLogPath());
}

} // namespace fuzz_support
