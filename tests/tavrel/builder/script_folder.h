#pragma once
// A temporary level-editor folder for builder tests: tomb4.exe, data and script folders, the
// built-in UI texts and command table, and helpers to write script files and read messages.
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/frame/command_database.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace builder_test {

class ScriptFolderTest : public ::testing::Test {
  protected:
    ScriptFolderTest() {
        platform::SetProgramFolderOverride(dir.MakeFolder("program"));
        tavrel::CaricaCostanti(tavrel::State().Constants.BuiltInConstants, tavrel::kConstantsFromBuiltIn);
        std::string fatal;
        tavrel::BuildNewCommandTable(tavrel::State().Constants.BuiltInConstants.NewCommandLines,
                                     tavrel::State().NewCommands, fatal);
        trle = dir.MakeFolder("trle");
        dir.Write("trle/tomb4.exe", "MZ");
        dir.MakeFolder("trle/data");
        dir.MakeFolder("trle/script");
        tavrel::State().Settings.CurrentTrleFolder.Set(trle);
        // Names beyond the constants are looked up only when objects.h was read.
        tavrel::State().ObjectsEnums = {{"object_types", {"LARA"}}};
        WriteLanguage("english.txt", "[Strings]\nLevel One\nTitle\nBig Key\nGold Piece\nLegend Text\n"
                                     "[PSXStrings]\n[PCStrings]\n[ExtraQV]\n5: Extra five\n");
    }
    ~ScriptFolderTest() override { platform::SetProgramFolderOverride(""); }

    std::string WriteScript(const std::string& name, const std::string& text) {
        return dir.Write("trle/script/" + name, crLfScripts ? WithCrLf(text) : text);
    }
    // Language files end their lines with CR LF (a lone LF belongs to the string).
    std::string WriteLanguage(const std::string& name, std::string text) {
        return WriteScript(name, WithCrLf(text));
    }
    // `text` with CR LF at every line end.
    static std::string WithCrLf(std::string text) {
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            if (at == 0 || text[at - 1] != '\r') text.insert(at++, "\r");
        return text;
    }
    std::string ScriptPath() const { return dir / "trle/script/script.txt"; }

    // A script.txt with the usual head and the given level sections.
    std::string WriteMain(const std::string& levels, const std::string& head = "") {
        return WriteScript("script.txt", "[PSXExtensions]\nLevel=.PSX\nFmv=.FMV\nCut=.CUT\n"
                                         "[PCExtensions]\nLevel=.TR4\nFmv=.BIK\nCut=.TR4\n"
                                         "[Language]\nFile=0,english.txt\n[Options]\nLoadSave=ENABLED\n" +
                                             head + levels);
    }

    const std::vector<tavrel::BuildMessage>& Messages() const {
        return tavrel::BuildState().BuildMessageList;
    }

    // The fixed start of UI text n (up to its first placeholder).
    static std::string UiStart(int n) {
        const std::string text = tavrel::GetUiText(n);
        return text.substr(0, text.find('~'));
    }
    bool HasMessage(const std::string& start, bool isError) const {
        for (const tavrel::BuildMessage& m : Messages())
            if (m.IsError == isError && m.Text.rfind(start, 0) == 0) return true;
        return false;
    }
    size_t ErrorCount() const {
        size_t n = 0;
        for (const tavrel::BuildMessage& m : Messages()) n += m.IsError ? 1 : 0;
        return n;
    }
    std::string AllMessages() const {
        std::string all;
        for (const tavrel::BuildMessage& m : Messages()) all += (m.IsError ? "E " : "W ") + m.Text + "\n";
        return all;
    }

    // The script files written end their lines with CR LF, as the level editor's users keep
    // them (the script editor warns about any other line end when it opens a file); else as given,
    // for the readers that take LF too.
    bool crLfScripts = false;
    testing_support::TempDir dir;
    tavrel::StateScope state;
    tavrel::BuildContextScope build;
    platform::FakeUi ui;
    std::string trle;
};

} // namespace builder_test
