// Every end or restart that Tavrel makes itself asks what its close box asks: a changed script and
// the unsaved work of every open tool window. A refusal, or a save that fails, keeps Tavrel open
// with all that work, changes no file from the moment the user agreed to the end, and says why.
#include "shared/widgets/click_handlers.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/editors/reference_tab.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/settings_tab.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_archives.h"
#include "tests/tavrel/app/editor_world.h"
#include "tests/tavrel/app/unsaved_tools.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrel;
using app_testing::AnsweringUi;
using app_testing::EditorWorld;
using app_testing::kScript;
using app_testing::UnsavedTool;
using platform::MsgResult;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += text + "\n";
    return joined;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tavrel, with an update ready on its update server and the font editor's default block.
struct EndsWorld : EditorWorld {
    testing_support::LoopbackHttpServer server;

    EndsWorld() {
        world.dir.Write("program/setfont.bin", ReadFile(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin"));
        world.dir.Write("program/update_servers.txt", "UpdateServer=" + server.Url("/download") + "\r\n");
        server.ServeFile("/download/dll_update_list.txt", "UPDATE#B002#info_b.txt#13/7/2012\r\n");
        server.ServeFile("/download/info_b.txt",
                         "UPDATE|13\r\nDLL|1.3.0.8\r\nVELQUIN|1.2.0\r\nNEWS|Newer\r\nFILE|update_13.zip\r\n");
        server.ServeFile("/download/update_13.zip",
                         testing_support::ZipBytes({{"Zarnak_Installer.exe", "MZ"}}));
        State().InstalledEngineVersion = "1.3.0.7";
        State().InstalledProgramVersion = "1.2.0";
        window.show();
    }

    // The tool window opened, with work left unsaved in it; its question about that.
    std::string LeaveUnsaved(const UnsavedTool& tool, QPointer<QWidget>& opened) {
        qobject_cast<QAbstractButton*>(window.Control(tool.button))->click();
        opened = window.findChild<QWidget*>(tool.window, Qt::FindDirectChildrenOnly);
        EXPECT_NE(opened, nullptr);
        return opened ? tool.change(world, opened) : std::string();
    }
    QPointer<Dialog_FontEditor> ChangeAFontLayout() {
        QPointer<QWidget> editor;
        LeaveUnsaved(kFontEditor, editor);
        return dynamic_cast<Dialog_FontEditor*>(editor.data());
    }
    static inline const UnsavedTool kFontEditor{"Pul_ShowFontEditor", "Dialog_FontEditor",
                                                app_testing::ChooseAFontLayout, MsgResult::No,
                                                MsgResult::Yes};
    // Uninstalls plugin_y, installed without changes of its own.
    void Uninstall() {
        world.dir.Write("program/plugin_y.btn", "NAME#Y triggers\r\n");
        world.dir.Write("program/plugin_y/readme.txt", "y");
        LoadPluginRecord("plugin_y");
        State().Settings.CurrentPluginName.Set("plugin_y");
        parts.Plugins->Fill();
        parts.Plugins->Pul_PluginRimuovi_Click();
    }
    bool KelbrinStarted() const {
        for (const auto& call : launcher.calls)
            if (call.program == world.dir / "program/kelbrin") return true;
        return false;
    }
};

// An end that Tavrel makes itself: how the user starts it, the question or message after which
// only the end is left to do (nullptr: none comes before the end's own questions), what the
// box says when the end is not taken, how to see that it was taken, and whether Kelbrin starts
// Tavrel again after it.
struct SelfEnd {
    const char* name;
    std::function<void(EndsWorld&)> start;
    const char* agreed;
    std::string notTaken;
    std::function<bool(EndsWorld&)> taken;
    bool restarts;
};

bool Restarting(EndsWorld& app) {
    return app.window.Timer_ChiudiProgramma->isActive() && app.KelbrinStarted();
}

std::vector<SelfEnd> SelfEnds() {
    return {
        {"restart after a plug-in installation",
         [](EndsWorld& app) {
             app.world.dir.Write("program/plugin_x.btn", "NAME#X triggers\r\n");
             app.parts.Plugins->ShowInstallDialog = [](std::string& name) {
                 name = "plugin_x";
                 return true;
             };
             app.parts.Plugins->Pul_PuginAggiungiNuovo_Click();
         },
         "Restart Tavrel now?", "The plugin is installed. Tavrel has not been restarted, because ",
         Restarting, true},
        {"restart after a plug-in removal", [](EndsWorld& app) { app.Uninstall(); },
         "Restart Tavrel now to complete the removal?",
         "The plugin has been removed. Tavrel has not been restarted, because ", Restarting, true},
        {"UI-language change",
         [](EndsWorld& app) {
             SelectListIndex(app.parts.Settings->Combo_ListLingueTavrel,
                             app.parts.Settings->Combo_ListLingueTavrel->findText("Italiano"));
         },
         "To change the language", "The language of Tavrel has not been changed, because ", Restarting, true},
        {"version change",
         [](EndsWorld& app) {
             app.parts.Settings->ChooseVersion = [&app](std::string& folder) {
                 folder = app.world.dir / "program/Versions/v1_0_0_0";
                 return true;
             };
             app.parts.Settings->Pul_CambiaVersione_Click();
         },
         nullptr, "The version has not been changed, because ",
         [](EndsWorld& app) { return app.ended == 1 && app.KelbrinStarted(); }, true},
        {"end after the update check",
         [](EndsWorld& app) {
             auto* updates = qobject_cast<QListWidget*>(app.window.Control("List_Updates"));
             qobject_cast<QAbstractButton*>(app.window.Control("Pul_CheckUpdates"))->click();
             ASSERT_EQ(updates->count(), 1);
             updates->setCurrentRow(0);
             qobject_cast<QAbstractButton*>(app.window.Control("Pul_CheckSelUpdated"))->click();
         },
         "Zarnak_Installer.exe", "to install the update.\r\nTavrel has not been closed, because ",
         [](EndsWorld& app) { return app.window.Unloaded(); }, false},
        {"end of a Reload that finds the folder broken, its chooser cancelled",
         [](EndsWorld& app) {
             std::remove((app.world.dir / "trle/sound/LevelSFX Creator/sounds.txt").c_str());
             app.parts.Script->Pul_Reload->click();
         },
         "cann't be loaded", "Tavrel has not been closed, because ",
         [](EndsWorld& app) { return app.window.Unloaded(); }, false},
    };
}

// What the user answers: Yes or OK to the step itself, `script` to the changed script, `tool`
// to the tool window's `toolQuestion`. The files are taken when the end is agreed to.
struct Answers {
    MsgResult script;
    MsgResult tool;
    std::string toolQuestion;
};

void TakeTheStep(EndsWorld& app, const SelfEnd& end, const Answers& answers, AnsweringUi& ui,
                 std::optional<testing_support::FileTree>& agreed) {
    if (!end.agreed) agreed = app.Tree();
    ui.answer = [&app, &end, &agreed, answers, language = GetUiText(579)](const std::string& text, int) {
        if (end.agreed && !agreed && text.find(end.agreed) != std::string::npos) agreed = app.Tree();
        if (text.find(" has been changed.") != std::string::npos) return answers.script;
        if (text == answers.toolQuestion) return answers.tool;
        if (text == language) return MsgResult::Ok; // OK and Cancel
        return text.find('?') != std::string::npos ? MsgResult::Yes : MsgResult::Ok;
    };
    end.start(app);
    QApplication::processEvents();
}

TEST(TavrelEnds, AnEndOfTavrelsOwnKeepsEveryUnsavedWorkThatTheUserKeeps) {
    const auto unsavedView = [] { return State().View.Unsaved; };
    const struct {
        const char* name;
        std::optional<UnsavedTool> tool; // none: the script, which cannot be saved
        const char* title;               // the tool window's
        std::function<bool()> unsaved;   // the tool window's work is still there
    } states[] = {
        {"a changed script that cannot be saved", std::nullopt, nullptr, nullptr},
        {"the font editor, whose user keeps its work", EndsWorld::kFontEditor, "QV Font Editor", unsavedView},
        {"the sprite editor, whose user keeps its work",
         UnsavedTool{"Pul_EditSprite", "Dialog_EditorSprite", app_testing::ImportASpriteTexture,
                     MsgResult::No, MsgResult::Yes},
         "Sprite Editor", unsavedView},
        {"the animation editor, whose user keeps its work",
         UnsavedTool{"Pul_AnimationEditor", "Dialog_AnimEditor", app_testing::EditAnAnimation,
                     MsgResult::Cancel, MsgResult::No},
         "Animation Fixer", [] { return State().MainWad.AnimationsChanged; }},
    };
    for (const SelfEnd& end : SelfEnds()) {
        for (const auto& state : states) {
            SCOPED_TRACE(std::string(end.name) + ", " + state.name);
            EndsWorld app;
            app.Type("Typed ");
            QPointer<QWidget> tool;
            Answers answers{MsgResult::Yes, MsgResult::Yes, {}};
            if (state.tool) {
                answers = {MsgResult::Yes, state.tool->stay, app.LeaveUnsaved(*state.tool, tool)};
            } else {
                chmod(app.ScriptPath().c_str(), 0444);
            }
            AnsweringUi ui;
            std::optional<testing_support::FileTree> agreed;
            TakeTheStep(app, end, answers, ui, agreed);

            EXPECT_FALSE(end.taken(app));
            EXPECT_EQ(app.ended, 0);
            EXPECT_TRUE(app.window.isVisible());
            EXPECT_FALSE(app.window.Timer_ChiudiProgramma->isActive());
            EXPECT_FALSE(app.KelbrinStarted());
            EXPECT_TRUE(agreed.has_value());
            if (agreed) {
                EXPECT_EQ(testing_support::TreeDifferences(*agreed, app.Tree()), "");
            }
            // The edit stays in the editor, as typed.
            EXPECT_EQ(app.EditorText(), "Typed " + std::string(kScript));
            EXPECT_EQ(app.Files().EditorFile.Path, app.ScriptPath());
            const std::string why =
                state.tool ? "the window \"" + std::string(state.title) + "\" keeps its unsaved work"
                           : "the changed script " + app.ScriptPath() + " could not be saved";
            EXPECT_TRUE(ui.ShowedMessageContaining(end.notTaken + why));
            // No box announced the end that was not taken.
            EXPECT_FALSE(ui.ShowedMessageContaining("Tavrel closes now."));
            if (state.tool) {
                EXPECT_TRUE(ui.ShowedMessageContaining(answers.toolQuestion));
                EXPECT_TRUE(tool && tool->isVisible());
                EXPECT_TRUE(state.unsaved());
            }
        }
    }
}

TEST(TavrelEnds, AnEndOfTavrelsOwnGoesThroughOnceTheUserAgrees) {
    for (const SelfEnd& end : SelfEnds()) {
        SCOPED_TRACE(end.name);
        EndsWorld app;
        app.Type("Typed ");
        QPointer<QWidget> font;
        const std::string question = app.LeaveUnsaved(EndsWorld::kFontEditor, font);
        AnsweringUi ui;
        std::optional<testing_support::FileTree> agreed;
        TakeTheStep(app, end, {MsgResult::Yes, MsgResult::Yes, question}, ui, agreed);

        EXPECT_TRUE(end.taken(app));
        EXPECT_EQ(app.world.dir.Read("trle/script/script.txt"), "Typed " + std::string(kScript));
        EXPECT_TRUE(ui.ShowedMessageContaining(question));
        EXPECT_FALSE(ui.ShowedMessageContaining(end.notTaken));
        // The script's question says what follows the save (a removal saved the script itself).
        const char* follows = end.restarts ? "before Tavrel restarts?" : "before Tavrel closes?";
        const char* other = end.restarts ? "before Tavrel closes?" : "before Tavrel restarts?";
        if (ui.ShowedMessageContaining(" has been changed.")) {
            EXPECT_TRUE(ui.ShowedMessageContaining(follows));
        }
        EXPECT_FALSE(ui.ShowedMessageContaining(other));
    }
}

// A Reload runs the start again while tool windows are open. When the level-editor folder was
// renamed away and the user cancels the choice of another one, the start would end Tavrel: it
// says why, then asks the tool windows, with the texts they had, and a refusal keeps Tavrel open
// and says what to do, without telling the user to start Tavrel again.
TEST(TavrelEnds, AReloadWithoutItsFolderAsksTheToolWindowsBeforeItEndsTavrel) {
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(answer == MsgResult::No ? "the work kept" : "the work given up");
        EndsWorld app;
        QPointer<Dialog_FontEditor> font = app.ChangeAFontLayout();
        const std::string question = GetUiText(319);
        ASSERT_EQ(std::rename((app.world.dir / "trle").c_str(), (app.world.dir / "moved").c_str()), 0);
        AnsweringUi ui;
        ui.answer = [&](const std::string& text, int) {
            if (text == question) return answer;
            return text.find('?') != std::string::npos ? MsgResult::Yes : MsgResult::Ok;
        };
        app.parts.Script->Pul_Reload->click(); // its folder chooser is cancelled
        QApplication::processEvents();

        const std::vector<std::string> shown = ui.Messages();
        const auto why = std::find_if(shown.begin(), shown.end(), [](const std::string& text) {
            return text.find("Tavrel cann't work without a TRLE folder") != std::string::npos;
        });
        ASSERT_NE(why, shown.end());
        // The box before the question tells what the answer leads to, not to start Tavrel anew.
        EXPECT_THAT(*why, Not(HasSubstr("launch newly")));
        EXPECT_THAT(*why, HasSubstr("Tavrel stays open as it was before the Reload"));
        const auto asked = std::find(why, shown.end(), question);
        ASSERT_NE(asked, shown.end()) << "the question follows the folder's message";
        const std::vector<std::string> after(asked + 1, shown.end());
        if (answer == MsgResult::No) {
            EXPECT_EQ(app.ended, 0);
            EXPECT_TRUE(app.window.isVisible());
            EXPECT_TRUE(font && font->isVisible());
            EXPECT_TRUE(State().View.Unsaved);
            ASSERT_EQ(after.size(), 1u) << Joined(after);
            EXPECT_THAT(after[0],
                        HasSubstr("Tavrel has not been closed, because the window \"QV Font Editor\" "
                                  "keeps its unsaved work"));
            EXPECT_THAT(after[0], HasSubstr("The Reload did not finish"));
            EXPECT_THAT(after[0], HasSubstr("Reload once the TRLE folder is back, or close Tavrel."));
            EXPECT_THAT(after[0], Not(HasSubstr("launch newly")));
        } else {
            EXPECT_EQ(app.ended, 1);
            EXPECT_TRUE(after.empty());
        }
    }
}

// A script.dat without its random tag block, which every build draws anew.
std::string WithoutRandomBlock(const std::string& bytes) {
    QVHeaderImage image;
    if (!ReadQVHeaderFromBytes(bytes, image)) return bytes;
    std::string kept = bytes.substr(0, static_cast<size_t>(image.Offset));
    QVField field;
    for (int32_t index = 0; ParseNFField(image.Words, index, field); index = field.Next) {
        if (field.Tag == kTagRandomBlock) continue;
        for (int32_t word = index; word < field.Next; ++word) {
            kept += static_cast<char>(image.Words[static_cast<size_t>(word)] & 0xff);
            kept += static_cast<char>(image.Words[static_cast<size_t>(word)] >> 8);
        }
    }
    return kept;
}

// The .dat files that a build writes into the level-editor folder and its script folder, with
// their bytes (a script.dat's without its random block).
std::map<std::string, std::string> BuiltFiles(const std::string& trle) {
    std::map<std::string, std::string> files;
    for (const std::string& folder : {trle, trle + "/script"})
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!entry.is_regular_file() || !name.ends_with(".dat")) continue;
            const std::string bytes = ReadFile(entry.path().string());
            files[entry.path().lexically_relative(trle).string()] =
                name == "script.dat" ? WithoutRandomBlock(bytes) : bytes;
        }
    return files;
}

std::string Names(const std::map<std::string, std::string>& files) {
    std::string names;
    for (const auto& [name, bytes] : files) names += name + " (" + std::to_string(bytes.size()) + " bytes) ";
    return names;
}

// What the user sees of the tables that the start builds: the named constants, the Reference
// tab's list of them, the script commands and the sound list.
struct StartTablesSeen {
    std::vector<std::string> constants;
    std::vector<std::string> referenceRows;
    size_t newCommands = 0;
    size_t sounds = 0;
    std::string loadedFolder;
    std::vector<std::string> folderList; // the Settings tab's, the current folder last
    bool operator==(const StartTablesSeen&) const = default;

    static StartTablesSeen Of(EndsWorld& app) {
        StartTablesSeen seen;
        for (const MnemonicConstant& constant : State().Constants.MnemonicConstantTable)
            seen.constants.push_back(constant.Name + "=" + std::to_string(constant.Value));
        EXPECT_TRUE(app.parts.Reference->ChooseCategory(kRefConstants));
        for (int row = 0; row < app.parts.Reference->List_Reference->count(); ++row)
            seen.referenceRows.push_back(
                app.parts.Reference->List_Reference->item(row)->text().toStdString());
        seen.newCommands = State().NewCommands.Commands.size();
        seen.sounds = State().Sounds.size();
        seen.loadedFolder = State().LoadedTrleFolder;
        const QComboBox* folders = app.parts.Settings->Combo_DirTrle;
        for (int entry = 0; entry < folders->count(); ++entry)
            seen.folderList.push_back(folders->itemText(entry).toStdString());
        seen.folderList.push_back(folders->currentText().toStdString());
        return seen;
    }
    friend void PrintTo(const StartTablesSeen& seen, std::ostream* out) {
        *out << seen.constants.size() << " constants, " << seen.referenceRows.size() << " reference rows, "
             << seen.newCommands << " new commands, " << seen.sounds << " sounds, loaded folder \""
             << seen.loadedFolder << "\", folder list";
        for (const std::string& folder : seen.folderList) *out << " \"" << folder << "\"";
    }
};

// A Reload that stops without ending Tavrel (the user keeps a tool window's work) leaves Tavrel
// as it was before it: once the folder is back, a build writes what it wrote before, and the
// tables, the Reference tab, the editor's markbook, selection and undo steps are as they were. A
// second Reload completes, and so does the build after it.
TEST(TavrelEnds, AReloadThatStopsShortLeavesTavrelAsItWas) {
    EndsWorld app;
    std::filesystem::copy(std::string(SUITE_SOURCE_DIR) + "/data/sample_trle", app.trle,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    AnsweringUi ui;
    ui.answer = [](const std::string& text, int) {
        return text.find('?') != std::string::npos ? MsgResult::Yes : MsgResult::Ok;
    };
    const auto reload = [&app, &ui] {
        ui.shown.clear();
        app.parts.Script->Pul_Reload->click();
        QApplication::processEvents();
    };
    const auto build = [&app, &ui] {
        ui.shown.clear();
        app.parts.Commands->Pul_CompilaScript->click();
        QApplication::processEvents();
        return BuiltFiles(app.trle);
    };
    reload(); // the sample's script in the editor
    ASSERT_THAT(app.EditorText(), HasSubstr("Settings=\tSET_SHOW_FPS"));
    // An edit (with its undo steps), a markbook on the third line and a selection in the editor;
    // the build saves the edit.
    ScriptEditorModel& editor = app.parts.Script->Model();
    app.Type("; edited\r");
    const std::map<std::string, std::string> built = build();
    ASSERT_TRUE(BuildState().BuildMessageList.empty()) << Joined(ui.Messages());
    ASSERT_TRUE(built.count("ENGLISH.dat")) << Names(built);
    const StartTablesSeen tables = StartTablesSeen::Of(app);
    ASSERT_FALSE(tables.referenceRows.empty());
    editor.SetSelection(editor.LineStart(2) + 1, 0);
    editor.ToggleMarkbook();
    ASSERT_TRUE(editor.IsLineRed(2));
    editor.SetSelection(editor.LineStart(4), 7);
    const std::vector<bool> markbooks = editor.RedLines();
    const std::string edited = app.EditorText();
    const UndoRing undo = editor.Undo();

    QPointer<Dialog_FontEditor> font = app.ChangeAFontLayout();
    const std::string question = GetUiText(319);
    ASSERT_EQ(std::rename((app.world.dir / "trle").c_str(), (app.world.dir / "moved").c_str()), 0);
    ui.answer = [&question](const std::string& text, int) {
        if (text == question) return MsgResult::No;
        return text.find('?') != std::string::npos ? MsgResult::Yes : MsgResult::Ok;
    };
    reload(); // its folder chooser is cancelled
    ASSERT_EQ(app.ended, 0);
    EXPECT_TRUE(ui.ShowedMessageContaining("The Reload did not finish"));
    ASSERT_EQ(std::rename((app.world.dir / "moved").c_str(), (app.world.dir / "trle").c_str()), 0);

    EXPECT_EQ(StartTablesSeen::Of(app), tables);
    EXPECT_EQ(app.EditorText(), edited);
    EXPECT_EQ(editor.RedLines(), markbooks);
    EXPECT_EQ(editor.SelStart(), editor.LineStart(4));
    EXPECT_EQ(editor.SelLength(), 7);
    EXPECT_EQ(editor.Undo().Count, undo.Count);
    EXPECT_EQ(editor.Undo().LastIndex, undo.LastIndex);

    EXPECT_TRUE(build() == built) << Names(BuiltFiles(app.trle)) << " instead of " << Names(built);
    EXPECT_TRUE(BuildState().BuildMessageList.empty()) << Joined(ui.Messages());

    ui.answer = [](const std::string& text, int) {
        return text.find('?') != std::string::npos ? MsgResult::Yes : MsgResult::Ok;
    };
    reload();
    EXPECT_EQ(app.ended, 0);
    EXPECT_FALSE(ui.ShowedMessageContaining("did not finish"));
    EXPECT_TRUE(font && font->isVisible());
    EXPECT_EQ(StartTablesSeen::Of(app), tables);
    EXPECT_TRUE(build() == built) << Names(BuiltFiles(app.trle)) << " instead of " << Names(built);
    EXPECT_TRUE(BuildState().BuildMessageList.empty()) << Joined(ui.Messages());
}

// A Reload whose level-editor folder is there but whose files cannot be read says so, with the
// system's reason, in both of its boxes; only files that are really missing are called missing.
// The failures are real for root too: a link that leads to itself and a file where a folder
// should be; a folder without rights only counts for other users.
TEST(TavrelEnds, AReloadWhoseFolderCannotBeReadSaysWhy) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::function<void(const fs::path& trle)> spoil;
        const char* file;   // relative to the folder
        const char* reason; // "" for a missing file
        bool needsRights;   // root reads it all the same
    } cases[] = {
        {"the sound folder is a link that leads to itself",
         [](const fs::path& trle) {
             fs::remove_all(trle / "sound");
             fs::create_directory_symlink("sound", trle / "sound");
         },
         "sound/LevelSFX Creator/sounds.txt", "Too many levels of symbolic links", false},
        {"the script folder is a file",
         [](const fs::path& trle) {
             fs::remove_all(trle / "script");
             std::ofstream(trle / "script") << "not a folder";
         },
         "script/script.txt", "Not a directory", false},
        {"the folder cannot be opened", [](const fs::path& trle) { fs::permissions(trle, fs::perms::none); },
         "sound/LevelSFX Creator/sounds.txt", "Permission denied", true},
        {"the sound list is missing",
         [](const fs::path& trle) { fs::remove(trle / "sound/LevelSFX Creator/sounds.txt"); },
         "sound/LevelSFX Creator/sounds.txt", "", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.needsRights && geteuid() == 0) continue;
        EndsWorld app;
        const fs::path trle = app.world.dir / "trle";
        test.spoil(trle);
        AnsweringUi ui;
        ui.answer = [](const std::string& text, int) {
            return text.find('?') != std::string::npos ? MsgResult::Yes : MsgResult::Ok;
        };
        app.parts.Script->Pul_Reload->click(); // the chooser of another folder is cancelled
        QApplication::processEvents();
        fs::permissions(trle, fs::perms::owner_all);

        const std::string file = (trle / test.file).string();
        const std::string loaded = "The TRLE folder \"" + app.trle + "\" cann't be loaded: ";
        if (*test.reason) {
            EXPECT_TRUE(ui.ShowedMessageContaining("ERROR: cann't read file: " + file + ": " + test.reason))
                << Joined(ui.Messages());
            EXPECT_TRUE(ui.ShowedMessageContaining(loaded + "cann't read file " + file + ": " + test.reason))
                << Joined(ui.Messages());
            for (const std::string& shown : ui.Messages()) {
                // No reader of the folder calls a file of it that cannot be read missing.
                if (shown.find(app.trle) != std::string::npos) {
                    EXPECT_THAT(shown, Not(HasSubstr("cann't find"))) << shown;
                }
                if (shown.find(file) == std::string::npos) continue;
                for (const char* wrong : {"missing", "find", "not found"})
                    EXPECT_THAT(shown, Not(HasSubstr(wrong)));
            }
        } else {
            EXPECT_TRUE(ui.ShowedMessageContaining("ERROR: cann't find file: " + file))
                << Joined(ui.Messages());
            EXPECT_TRUE(ui.ShowedMessageContaining(loaded + "missing file " + file)) << Joined(ui.Messages());
        }
        EXPECT_EQ(app.ended, 1);
    }
}

// The removal saves the editor's script and makes the plug-in's declarations remarks, in the file
// and in the editor: the restart then has no changed script to ask about.
TEST(TavrelEnds, TheRestartAfterARemovalFindsTheScriptAsTheRemovalSavedIt) {
    EndsWorld app;
    app.Type("Plugin= 1, plugin_y, IGNORE\r");
    AnsweringUi ui;
    ui.answer = [](const std::string& text, int) {
        return text.find('?') != std::string::npos ? MsgResult::Yes : MsgResult::Ok;
    };
    app.Uninstall();

    const std::string script = "; UNINSTALLED PLUGIN: Plugin= 1, plugin_y, IGNORE\r\n" + std::string(kScript);
    EXPECT_EQ(app.world.dir.Read("trle/script/script.txt"), script);
    EXPECT_EQ(app.EditorText(), script);
    EXPECT_FALSE(ui.ShowedMessageContaining(" has been changed."));
    EXPECT_TRUE(Restarting(app));
}

} // namespace
