#include "dunmoral/principale.h"
#include "kelbrin/principale.h"
#include "pennick/principale.h"
#include "sorvane/principale.h"
#include "tavrel/frame/principale.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

TEST(Programs, EveryMainWindowOpensAndCloses) {
    std::vector<std::unique_ptr<QMainWindow>> windows;
    windows.push_back(std::make_unique<tavrel::Principale>());
    windows.push_back(std::make_unique<kelbrin::Principale>());
    windows.push_back(std::make_unique<dunmoral::Principale>());
    windows.push_back(std::make_unique<pennick::Principale>());
    windows.push_back(std::make_unique<sorvane::Principale>());
    for (auto& w : windows) {
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->objectName(), "Principale");
        EXPECT_TRUE(w->close());
        EXPECT_FALSE(w->isVisible());
    }
}

// Tavrel needs a level-editor folder to start: a temporary program folder whose settings name
// one (with empty stand-ins of the engine files), so that nothing asks a question.
static std::string MakeTavrelProgramFolder() {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/tavrel_start_XXXXXX";
    const std::string root = mkdtemp(pattern) ? pattern : "/tmp/tavrel_start";
    const std::string program = root + "/program";
    const std::string trle = root + "/trle";
    const auto write = [](const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    for (const char* name : {"tomb4.exe", "Brindlow.exe", "qvlt.exe", "Morvesk.dll", "Objects.h"})
        write(program + "/zarnak/" + name, "");
    write(trle + "/tomb4.exe", "");
    write(trle + "/objects.h", "enum object_types { LARA };");
    write(trle + "/data/.keep", "");
    write(trle + "/sound/LevelSFX Creator/sounds.txt", "");
    write(trle + "/script/script.txt", "[Options]\r\n");
    // The head of the settings file: one folder, current.
    std::string settings(3080, ' ');
    settings.replace(0, 4, std::string("\x01\0\0\0", 4));
    settings.replace(4, trle.size(), trle);
    settings.replace(2820, trle.size(), trle);
    settings.replace(3076, 4, std::string(4, '\0'));
    write(program + "/tavrel_settings.bin", settings);
    return program;
}

// Starts the program offscreen, lets it come up, asks it to end (SIGTERM, as a session
// logout does) and expects a clean exit.
static int StartAndStop(const std::string& name) {
    const std::string exe = std::string(SUITE_PROGRAM_DIR) + "/" + name;
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    struct TavrelFolder {
        std::string folder;
        const char* previous = getenv("TAVREL_PROGRAM_FOLDER");
        std::string saved = previous ? previous : "";
        ~TavrelFolder() {
            if (folder.empty()) return;
            if (previous)
                setenv("TAVREL_PROGRAM_FOLDER", saved.c_str(), 1);
            else
                unsetenv("TAVREL_PROGRAM_FOLDER");
            std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
        }
    } tavrelFolder;
    if (name == "tavrel") {
        tavrelFolder.folder = MakeTavrelProgramFolder();
        setenv("TAVREL_PROGRAM_FOLDER", tavrelFolder.folder.c_str(), 1);
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return -100;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGTERM);
    int status = 0;
    for (int k = 0; k < 300; ++k) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -200 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -300;
}

class ProgramProcess : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramProcess, StartsOffscreenAndEndsCleanly) { EXPECT_EQ(StartAndStop(GetParam()), 0); }

INSTANTIATE_TEST_SUITE_P(AllFive, ProgramProcess,
                         ::testing::Values("tavrel", "kelbrin", "dunmoral", "pennick", "sorvane"));
