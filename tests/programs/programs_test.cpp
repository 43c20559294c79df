#include "dunmoral/principale.h"
#include "kelbrin/principale.h"
#include "pennick/principale.h"
#include "sorvane/principale.h"
#include "tavrel/frame/principale.h"
#include "tests/support/hermetic_environment.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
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

// Every file beside the built programs, with the time it was last written.
static std::map<std::string, std::filesystem::file_time_type> ProgramFolderFiles() {
    std::map<std::string, std::filesystem::file_time_type> files;
    for (const auto& entry : std::filesystem::directory_iterator(SUITE_PROGRAM_DIR))
        files[entry.path().filename().string()] = entry.last_write_time();
    return files;
}

// True once the process has a handler of its own for SIGTERM ("SigCgt" in /proc/<pid>/status).
static bool CatchesSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
        return (caught >> (SIGTERM - 1)) & 1u;
    }
    return false;
}

// Starts the program offscreen in a folder of its own (Dunmoral writes its log into the folder
// it starts in), lets it come up, asks it to end (SIGTERM, as a session logout does) and
// expects a clean exit. The run's program folder and Dunmoral channel are the test run's own
// (tests/support/hermetic_environment.h); Tavrel gets one that names a level-editor folder.
static int StartAndStop(const std::string& name, const std::string& startFolder) {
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, startFolder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -100;
    // A loaded machine can take long to start a sanitizer build: wait until the program
    // catches SIGTERM (its window services are up), then give it a moment to come up fully.
    for (int k = 0; k < 600 && !CatchesSigterm(pid); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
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

TEST_P(ProgramProcess, StartsOffscreenAndEndsCleanlyWritingNothingBesideThePrograms) {
    const std::string name = GetParam();
    const std::string programFolder = testing_support::HermeticEnvironment::ProgramFolder();
    ASSERT_FALSE(programFolder.empty());
    ASSERT_EQ(getenv("TAVREL_PROGRAM_FOLDER"), programFolder);
    const std::string channel = testing_support::HermeticEnvironment::ChannelSuffix();
    ASSERT_EQ(getenv("DUNMORAL_CHANNEL"), channel);
    testing_support::TempDir startFolder;
    const auto before = ProgramFolderFiles();

    EXPECT_EQ(StartAndStop(name, startFolder.Path()), 0);

    EXPECT_EQ(ProgramFolderFiles(), before) << name << " wrote beside the built programs";
    if (name == "pennick") {
        EXPECT_TRUE(std::filesystem::exists(programFolder + "/pnk.bin"));
    }
    if (name == "dunmoral") {
        // Its block is the run's own, not the one of a Dunmoral the user may have running.
        EXPECT_TRUE(std::filesystem::exists("/dev/shm/DBLOGMAPMEM" + channel));
    }
}

INSTANTIATE_TEST_SUITE_P(AllFive, ProgramProcess,
                         ::testing::Values("tavrel", "kelbrin", "dunmoral", "pennick", "sorvane"));
