// The built tavrel program run as a command-line builder on a copy of the sample level-editor
// folder, with a program folder of the test's own.
#include "platform/program_folder.h"
#include "script_folder.h"
#include "shared/file_ops.h"
#include "shared/formats/program_settings.h"
#include "tavrel/builder/command_line_build.h"
#include "tavrel/builder/dialog_compila.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each test gets its own temporary program folder with the installed help files, a copy of the
// sample project, and a separate user folder that the stored settings name as current, so the
// tests can see whether a command-line build puts it back.
class CommandLineBuildTest : public ::testing::Test {
  protected:
    CommandLineBuildTest() {
        program = dir.MakeFolder("program");
        // The help files that an installation carries beside the program.
        for (const auto& entry : std::filesystem::directory_iterator(SUITE_PROGRAM_DIR)) {
            if (entry.path().filename().string().starts_with("help_"))
                std::filesystem::copy_file(entry.path(), program + "/" + entry.path().filename().string());
        }
        trle = dir / "project";
        std::filesystem::copy(std::string(SUITE_SOURCE_DIR) + "/data/sample_trle", trle,
                              std::filesystem::copy_options::recursive);
        userFolder = dir.MakeFolder("user_trle");
        dir.Write("user_trle/tomb4.exe", "MZ");
        dir.MakeFolder("user_trle/script");
        // A command-line build needs the settings of an earlier interactive run.
        ProgramSettings settings;
        settings.TrleFolderCount = 1;
        settings.TrleFolders[0].Set(userFolder);
        settings.CurrentTrleFolder.Set(userFolder);
        std::string error;
        // The settings go into the program folder that Run points the program at.
        EXPECT_TRUE(WriteProgramSettings(settings, program + "/tavrel_settings.bin", nullptr, &error))
            << error;
    }

    // Runs tavrel with the quoted script path and the switches; true when it ended by itself.
    bool Run(const QStringList& switches) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable points tavrel at the test's program folder, and Qt's offscreen platform
        // lets its windows exist without a display.
        environment.insert("TAVREL_PROGRAM_FOLDER", QString::fromStdString(program));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        // The script path comes first, with the switches after it.
        QStringList arguments = {QString::fromStdString(trle + "/script/script.txt")};
        arguments += switches;
        process.start(QString::fromStdString(std::string(SUITE_PROGRAM_DIR) + "/tavrel"), arguments);
        // A generous bound only so that a program stuck on a dialog fails the test instead of
        // hanging it.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        // A crash counts as a failure; the exit code itself is not checked.
        return process.exitStatus() == QProcess::NormalExit;
    }

    std::string SettingsFolder() {
        ProgramSettings settings;
        // Only the head of the settings is read, and it holds the current level-editor folder.
        ReadSettingsHead(program + "/tavrel_settings.bin", settings);
        return settings.CurrentTrleFolder.Value();
    }

    testing_support::TempDir dir;
    std::string program;
    std::string trle;
    std::string userFolder;
};

TEST_F(CommandLineBuildTest, TheSampleFolderIsBuiltLoggedAndPutBack) {
    ASSERT_TRUE(Run({"-NoMsgBox", "-NoWait", "-Log"}));
    // With -Log the log is written as LastCompilerLog.txt in the project folder.
    const std::string log = ReadWholeFile(trle + "/LastCompilerLog.txt");
    EXPECT_THAT(log, HasSubstr("**** START COMPILING ****"));
    EXPECT_THAT(log, HasSubstr("Completed compilation"));
    EXPECT_THAT(log, Not(HasSubstr("Failed the compiling")));

    const std::string scriptDat = ReadWholeFile(trle + "/script/SCRIPT.DAT");
    EXPECT_GT(scriptDat.size(), 64u);
    // The copy in the project folder must match the built SCRIPT.DAT byte for byte.
    EXPECT_EQ(ReadWholeFile(trle + "/script.dat"), scriptDat);
    for (const char* language : {"ENGLISH", "FRENCH", "GERMAN", "ITALIAN", "SPANISH"}) {
        SCOPED_TRACE(language);
        EXPECT_TRUE(FileExists(trle + "/script/" + language + ".DAT"));
    }
    // The main language's .dat sits in the level-editor folder too.
    long count = 0;
    const std::vector<std::string> dats = ListFiles(trle, "*.dat", count);
    // Exactly two .dat files in the project folder means no other language's .dat was copied
    // there.
    EXPECT_EQ(dats.size(), 2u) << "script.dat and the main language's .dat";

    EXPECT_EQ(SettingsFolder(), userFolder) << "the user's folder is put back";
    EXPECT_FALSE(FileExists(trle + "/Temp_Files")) << "no working folder is made in the project";
}

// Reads a language .dat as the game does: every string character XOR 0xA5 up to a 0 byte.
std::vector<std::string> GameStrings(const std::string& dat) {
    // Reads a little-endian 16-bit value; at() throws on an offset past the end, which fails the
    // test instead of reading outside the file.
    auto word = [&dat](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(dat.at(at)) | static_cast<uint8_t>(dat.at(at + 1))
                                                                          << 8);
    };
    // The first three words are counts whose sum is the number of strings.
    const size_t total = word(0) + word(2) + word(4);
    // Six bytes of counts and three more words come first, then one offset word per string, and
    // the strings start after that table, so 16 strings put the data at 6 + 6 + 32 = 44.
    const size_t data = 6 + 3 * 2 + total * 2;
    std::vector<std::string> strings;
    for (size_t i = 0; i < total; ++i) {
        std::string text;
        // Each offset is relative to the start of the string data.
        for (size_t at = data + word(12 + 2 * i); dat.at(at) != '\0'; ++at)
            text += static_cast<char>(static_cast<uint8_t>(dat[at]) ^ 0xA5);
        strings.push_back(text);
    }
    return strings;
}

TEST_F(CommandLineBuildTest, TheGameReadsTheSampleTextsFromTheBuiltLanguageFile) {
    ASSERT_TRUE(Run({"-NoMsgBox", "-NoWait"}));
    const std::vector<std::string> strings = GameStrings(ReadWholeFile(trle + "/script/ENGLISH.DAT"));
    // The sample script yields 16 strings in english.
    ASSERT_EQ(strings.size(), 16u);
    EXPECT_EQ(strings[0], "Sunken Archive");
    EXPECT_EQ(strings[1], "New Game");
    EXPECT_EQ(strings[13], "Thanks to every tester");
    EXPECT_EQ(strings[14], "Load Game");
    EXPECT_EQ(strings[15], "Options");
    EXPECT_EQ(ReadWholeFile(trle + "/english.dat"), ReadWholeFile(trle + "/script/ENGLISH.DAT"));
}

TEST_F(CommandLineBuildTest, AScriptErrorIsReportedAndThePreviousScriptDatKept) {
    std::string script = ReadWholeFile(trle + "/script/script.txt");
    const size_t level = script.find("[Level]");
    ASSERT_NE(level, std::string::npos);
    // Inserted right after the 7 characters of "[Level]", so the unknown command becomes the
    // section's first line, with a tab before its value.
    script.insert(level + 7, "\r\nNoSuchCommand=\t1");
    ASSERT_TRUE(WriteTextFile(trle + "/script/script.txt", script));
    // This content shows whether the build overwrote the earlier script.dat.
    ASSERT_TRUE(WriteTextFile(trle + "/script.dat", "previous build"));

    // Switches in other cases are accepted the same as in the other tests.
    ASSERT_TRUE(Run({"-nomsgbox", "-NOWAIT", "-log"}));
    const std::string log = ReadWholeFile(trle + "/LastCompilerLog.txt");
    EXPECT_THAT(log, HasSubstr("Failed the compiling, there are 1 errors"));
    EXPECT_THAT(log, HasSubstr("Last error: "));
    EXPECT_THAT(log, Not(HasSubstr("Completed compilation")));
    EXPECT_EQ(ReadWholeFile(trle + "/script.dat"), "previous build");
    // A failed build also leaves no SCRIPT.DAT in the script folder.
    EXPECT_FALSE(FileExists(trle + "/script/SCRIPT.DAT"));
    EXPECT_EQ(SettingsFolder(), userFolder);
}

TEST_F(CommandLineBuildTest, WithoutLogNothingIsWrittenButTheBuiltFiles) {
    ASSERT_TRUE(Run({"-NoMsgBox", "-NoWait"}));
    // Without -Log no log file appears, while the built files still do.
    EXPECT_FALSE(FileExists(trle + "/LastCompilerLog.txt"));
    EXPECT_TRUE(FileExists(trle + "/script.dat"));
}

// In process: the build that start-up's timer runs starts from an empty message list and reports
// the number of errors and the last one.
class BuildForCommandLineTest : public builder_test::ScriptFolderTest {};

TEST_F(BuildForCommandLineTest, CountsTheErrorsOfThisBuildOnly) {
    InstallBuilder();
    State().Options.NoWait = true; // the log window is open here and nobody presses Esc
    BuildState().BuildMessageList.push_back({3, true, "an error of an earlier build", "", ""});
    BuildState().SelectedMainLanguage = "english";
    WriteMain("[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\ONE,101\n");
    BuildOutcome outcome = State().Hooks.RunBuild();
    EXPECT_EQ(outcome.ErrorCount, 0) << AllMessages();
    EXPECT_TRUE(FileExists(dir / "trle/script.dat"));
    EXPECT_TRUE(FileExists(dir / "trle/english.dat"));

    // Name= refers to a string the language file lacks, which the build reports as an error.
    WriteMain("[Level]\nName=No such string\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\ONE,101\n");
    outcome = State().Hooks.RunBuild();
    // The outcome matches the whole message list, so the list holds only this build's errors.
    ASSERT_EQ(outcome.ErrorCount, static_cast<int32_t>(ErrorCount())) << AllMessages();
    EXPECT_GE(outcome.ErrorCount, 1);
    // The last message in the list is the one reported as the last error.
    EXPECT_EQ(outcome.LastErrorText, Messages().back().Text);
    State().Hooks.CloseBuildWindow();
    EXPECT_EQ(BuildWindow(), nullptr);
}

} // namespace
