#include "tests/support/hermetic_environment.h"

#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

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

void AddHermeticEnvironment() {
    ::testing::AddGlobalTestEnvironment(new HermeticEnvironment);
}

} // namespace testing_support
