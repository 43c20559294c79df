#include "tests/support/hermetic_environment.h"

#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace testing_support {
namespace {

std::unique_ptr<TempDir>& Root() {
    static std::unique_ptr<TempDir> root;
    return root;
}

std::string& Folder() {
    static std::string folder;
    return folder;
}

std::string& Suffix() {
    static std::string suffix;
    return suffix;
}

} // namespace

void HermeticEnvironment::SetUp() {
    Root() = std::make_unique<TempDir>();
    Folder() = Root()->MakeFolder("program");
    // The dot keeps one run's suffix from being the tail of another's.
    Suffix() = ".suite" + std::to_string(::getpid());
    ::setenv("TAVREL_PROGRAM_FOLDER", Folder().c_str(), 1);
    ::setenv("DUNMORAL_CHANNEL", Suffix().c_str(), 1);
}

void HermeticEnvironment::TearDown() {
    // A Dunmoral keeps its shared memory when it ends; the run's own goes here.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(Suffix())) ::shm_unlink(("/" + name).c_str());
    }
    Root().reset();
}

const std::string& HermeticEnvironment::ProgramFolder() {
    return Folder();
}

const std::string& HermeticEnvironment::ChannelSuffix() {
    return Suffix();
}

void UseTemporaryHome() {
    // A test program that a test starts again (a death test in a fresh process) keeps the one of
    // the run that started it, which removes it.
    constexpr const char* kMarker = "SUITE_TEMPORARY_HOME";
    std::error_code ec;
    if (const char* made = std::getenv(kMarker); made && std::filesystem::is_directory(made, ec)) return;
    // Made before the libraries' own objects that live until the end, so it goes after them;
    // a child that ends without exec leaves it to this process.
    struct Home {
        std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
        pid_t owner = ::getpid();
        ~Home() {
            if (::getpid() != owner) (void)dir.release();
        }
    };
    static Home home;
    ::setenv("HOME", home.dir->MakeFolder("home").c_str(), 1);
    const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "home/.config"},
                                                           {"XDG_DATA_HOME", "home/.local/share"},
                                                           {"XDG_STATE_HOME", "home/.local/state"},
                                                           {"XDG_CACHE_HOME", "home/.cache"}};
    for (const auto& [name, folder] : folders) ::setenv(name, home.dir->MakeFolder(folder).c_str(), 1);
    ::setenv(kMarker, home.dir->Path().c_str(), 1);
}

void AddHermeticEnvironment() {
    ::testing::AddGlobalTestEnvironment(new HermeticEnvironment);
}

} // namespace testing_support
