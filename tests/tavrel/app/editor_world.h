#pragma once
// Tavrel with all its parts, for the tests of what the program does with the user's unsaved
// work: a script editor on a folder whose script names an include file, a second folder, a UI
// language to change to, a version snapshot and Kelbrin to restart through.
#include "platform/fake_ui.h"
#include "platform/recording_launcher.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/editors/build_command.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/frame/principale.h"
#include "tests/support/file_tree.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QApplication>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <string_view>

namespace app_testing {

constexpr std::string_view kScript = "[Options]\r\nDiagnostic= ENABLED\r\n#INCLUDE \"levels.txt\"\r\n\r\n"
                                     "[Language]\r\nFile= 0,ENGLISH.TXT\r\n";
constexpr std::string_view kInclude = "; the levels\r\n";

// Tavrel with all its parts on two level-editor folders, "trle" (current, its script naming an
// include file) and "other", with a UI language to change to and Kelbrin to restart through.
struct EditorWorld {
    frame_testing::FrameWorld world;
    platform::RecordingLauncher launcher;
    tavrel::Principale window;
    tavrel::TavrelParts parts;
    int ended = 0;
    std::string trle;
    std::string other;

    EditorWorld() {
        world.MakeEngineFolder();
        trle = world.MakeFullTrleFolder("trle");
        other = world.MakeFullTrleFolder("other");
        world.dir.Write("trle/script/script.txt", kScript);
        world.dir.Write("trle/script/levels.txt", kInclude);
        world.dir.Write("program/LANG_Italiano/My_Velquin_Constants.txt", "italian texts");
        world.dir.Write("program/kelbrin", "#!/bin/sh\n");
        world.dir.Write("program/Versions/v1_0_0_0/UpdateZarnak.txt",
                        "<HISTORY>\r\nA version\r\n</HISTORY>\r\n");
        world.WriteSettings({trle, other});
        parts = tavrel::InstallTavrelParts(window);
        QObject::connect(&window, &tavrel::Principale::ProgramEnded, [this] { ++ended; });
        window.Form_Load();
        QApplication::processEvents();
        world.ui.shown.clear();
    }

    tavrel::ScriptFiles& Files() { return parts.Commands->Files(); }
    std::string EditorText() { return parts.Script->Model().Text(); }
    // Typed at the start of the file in the editor, as the user types.
    void Type(const char* text) {
        parts.Script->Model().SetSelection(0, 0);
        QTest::keyClicks(parts.Script->Text_Script, QString::fromLatin1(text));
    }
    // F5 on the #INCLUDE line of script.txt.
    void OpenInclude() {
        const size_t line = EditorText().find("#INCLUDE");
        parts.Script->Model().SetSelection(static_cast<int32_t>(line), 0);
        QTest::keyClick(parts.Script->Text_Script, Qt::Key_F5);
    }
    std::string ScriptPath() const { return world.dir / "trle/script/script.txt"; }
    // What the folders hold, but the program log.
    testing_support::FileTree Tree() const {
        testing_support::FileTree tree =
            testing_support::ReadFileTree(world.dir.Path(), {"program", "trle", "other"});
        tree.erase("program/log.txt");
        return tree;
    }
};

// Answers each question as `answer` says, from its text and how many questions came before.
struct AnsweringUi : platform::FakeUi {
    std::function<platform::MsgResult(const std::string&, int)> answer;
    int asked = 0;
    platform::MsgResult Message(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon icon,
                                std::string_view title, int defaultButton) override {
        messageAnswers = {answer(std::string(text), asked++)};
        return FakeUi::Message(text, buttons, icon, title, defaultButton);
    }
};

} // namespace app_testing
