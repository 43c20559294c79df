#include "tests/support/hermetic_environment.h"

#include "tests/support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing_support {
namespace {

// Names the folder of a temporary home (the run's own) for the run and for the programs it starts.
constexpr const char* kHomeMarker = "SUITE_TEMPORARY_HOME";

// The home folders that UseTemporaryHome points elsewhere, each with its place in the temporary folder.
constexpr std::pair<const char*, const char*> kHomeFolders[] = {{"HOME", "home"},
                                                                {"XDG_CONFIG_HOME", "home/.config"},
                                                                {"XDG_DATA_HOME", "home/.local/share"},
                                                                {"XDG_STATE_HOME", "home/.local/state"},
                                                                {"XDG_CACHE_HOME", "home/.cache"}};

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The path with its links and dots resolved, as far as it exists.
std::filesystem::path Resolved(const std::string& path) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? std::filesystem::path(path).lexically_normal() : resolved;
}

// True when `path` is an existing folder inside a temporary folder of the tests (TempDir's).
bool InTestsTemporaryFolder(const std::string& path) {
    std::error_code ec;
    if (path.empty() || path.front() != '/' || !std::filesystem::is_directory(path, ec)) return false;
    const std::filesystem::path temp = Resolved(std::filesystem::temp_directory_path(ec).string());
    const std::filesystem::path inside = Resolved(path).lexically_relative(temp);
    return !ec && !inside.empty() && inside.begin()->string().starts_with("suite_test_");
}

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
    std::error_code ec;
    if (const char* made = std::getenv(kHomeMarker); made && std::filesystem::is_directory(made, ec)) return;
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
    for (const auto& [name, folder] : kHomeFolders) ::setenv(name, home.dir->MakeFolder(folder).c_str(), 1);
    ::setenv(kHomeMarker, home.dir->Path().c_str(), 1);
}

std::string TemporaryHomeProblem(HomeMaker maker) {
    const std::string made = Variable(kHomeMarker);
    if (!InTestsTemporaryFolder(made))
        return std::string(kHomeMarker) + " names no temporary folder of the tests ('" + made +
               "'): the test main must make the home folders of its run first (UseTemporaryHome)";
    std::vector<std::pair<const char*, std::string>> problems;
    for (const auto& [name, folder] : kHomeFolders) {
        const std::string value = Variable(name);
        std::error_code ec;
        const bool own = maker == HomeMaker::ThisRun
                             ? value == made + "/" + folder && std::filesystem::is_directory(value, ec)
                             : InTestsTemporaryFolder(value);
        if (!own) problems.emplace_back(name, value);
    }
    if (problems.empty()) return {};
    std::string text =
        maker == HomeMaker::ThisRun
            ? "HOME and the XDG folders must be the ones that this test run made in '" + made +
                  "'; these are not:"
            : "HOME and the XDG folders must lie in a temporary folder of the tests; these do not:";
    for (const auto& [name, value] : problems) text += std::string("\n  ") + name + "=" + value;
    return text;
}

void RequireTemporaryHome(HomeMaker maker) {
    const std::string problem = TemporaryHomeProblem(maker);
    if (problem.empty()) return;
    std::fprintf(stderr, "No test runs: %s\n", problem.c_str());
    std::exit(1);
}

void AddHermeticEnvironment() {
    // Also here, for a main that forgot: before any test.
    RequireTemporaryHome();
    ::testing::AddGlobalTestEnvironment(new HermeticEnvironment);
}

} // namespace testing_support
