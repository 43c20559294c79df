// A Windows plug-in program run under real wine sends the plug-in message to the relay's window
// (MainWindow of its Swap.bin): Tavrel applies its swap.bin, build included, before the
// program's SendMessage returns. Wine runs in a prefix, home and runtime folder of the test's
// own, and its wineserver is ended afterwards whatever the outcome.
#include "platform/process.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/swap_file.h"
#include "tests/platform/system_fixtures.h"
#include "tests/tavrel/app/plugin_exchange_world.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <unistd.h>

using namespace tavrel;
using ::testing::HasSubstr;

namespace {

// Points wine's and the desktop's folders into the test's temporary folder for its lifetime,
// and ends the prefix's wineserver at the end.
class WineSandbox {
  public:
    explicit WineSandbox(const testing_support::TempDir& dir) {
        const std::string home = dir.MakeFolder("home");
        const std::string runtime = dir.MakeFolder("runtime");
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        const std::pair<const char*, std::string> folders[] = {{"HOME", home},
                                                               {"XDG_RUNTIME_DIR", runtime},
                                                               {"XDG_CONFIG_HOME", home + "/.config"},
                                                               {"XDG_DATA_HOME", home + "/.local/share"},
                                                               {"XDG_CACHE_HOME", home + "/.cache"},
                                                               {"WINEDEBUG", "-all"}};
        for (const auto& [name, value] : folders) settings_.emplace_back(name, value.c_str());
        for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY"}) settings_.emplace_back(display, nullptr);
    }
    ~WineSandbox() {
        platform::StartRequest request;
        request.program = "wineserver";
        request.arguments = {"-k"};
        std::string error;
        if (auto server = platform::StartProcess(request, error)) server->Wait();
    }
    WineSandbox(const WineSandbox&) = delete;
    WineSandbox& operator=(const WineSandbox&) = delete;

  private:
    std::deque<testing_support::ScopedEnv> settings_;
};

// A file of /proc as far as it can be read: a process may end between the listing and the
// reading, and its files then fail to open or to read (a stream would throw on that read).
std::string ProcFileText(const std::string& path) {
    std::string text;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    close(file);
    return text;
}

// How many relay processes run in the prefix `prefix`.
int RelaysIn(const std::string& prefix) {
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc) return -1;
    int count = 0;
    while (const dirent* entry = readdir(proc.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string base = "/proc/" + name;
        if (ProcFileText(base + "/cmdline").find("tavrel-plugin-relay.exe") == std::string::npos) continue;
        const std::string environment = ProcFileText(base + "/environ");
        if (environment.find(std::string("WINEPREFIX=") + prefix + '\0') != std::string::npos) ++count;
    }
    return count;
}

TEST(PluginRelayUnderWine, AWindowsPluginProgramsMessageReturnsAfterTheApply) {
    const std::string sender = QCoreApplication::applicationDirPath().toStdString() + "/plugin_sender.exe";
    std::ifstream senderFile(sender, std::ios::binary);
    const std::string senderBytes((std::istreambuf_iterator<char>(senderFile)), {});
    ASSERT_FALSE(senderBytes.empty()) << sender;
    // Buttons: plug-in index 0; 7 (no such plug-in); a number the request line cannot carry.
    ExchangeWorld app("kit.exe", senderBytes, {"0 SWAP", "7 swap", "99999999999 swap"});
    WineSandbox sandbox(app.world.dir);
    const std::string prefix = std::getenv("WINEPREFIX");
    State().Plugins.RelayProgram = std::string(SUITE_PROGRAM_DIR) + "/tavrel-plugin-relay.exe";
    app.window.Form_Load();
    QApplication::processEvents();
    ASSERT_NE(State().Plugins.PluginHookHandle, 0);
    ASSERT_TRUE(app.parts.Plugins->SelectPluginEntry(0));

    SwapData answer;
    answer.Record.UpdateScript = answer.Record.BuildRequest = true;
    answer.Record.TabNumber = 1;
    const std::string script = app.world.dir.Read("trle/script/script.txt");
    answer.ScriptText = "; set by the Windows kit\r\n" + script;
    for (const char* index : {"0", "7", "99999999999"})
        app.world.dir.Write(std::string("program/plugin_kit/answer") + index + ".bin",
                            EncodeSwapFile(answer));

    // The reply: the handles it was given, what its SendMessage gave back, what it saw then.
    const std::string reply = app.RunButton(0, "0");
    uint32_t window = 0;
    ASSERT_EQ(std::sscanf(reply.c_str(), "window %u\n", &window), 1) << reply;
    EXPECT_NE(window, 0u);
    const std::string prefixOfReply = "window " + std::to_string(window) + "\nothers 0\nreturned 0\n";
    EXPECT_EQ(reply, prefixOfReply + "built before the return\n");
    EXPECT_EQ(app.parts.Script->Model().Text(), answer.ScriptText);
    EXPECT_EQ(app.window.CurrentTabTag(), "SCRIPT_TAG");

    // A bad index and a request line that is not two numbers are answered with an error, so
    // the sender is never left waiting; nothing is applied. One relay serves them all.
    std::filesystem::remove(app.world.dir / "trle/script.dat");
    EXPECT_EQ(app.RunButton(1, "7"), prefixOfReply);
    EXPECT_EQ(app.RunButton(2, "99999999999"), prefixOfReply);
    const std::string log = app.world.dir.Read("program/" + std::string(kProgramLogName));
    EXPECT_THAT(log, HasSubstr("no plug-in with index 7"));
    EXPECT_THAT(log, HasSubstr("a bad request line of the relay was refused"));
    EXPECT_FALSE(app.world.dir.Exists("trle/script.dat"));

    // The exit ends the relay.
    EXPECT_EQ(RelaysIn(prefix), 1);
    app.window.Form_Unload();
    EXPECT_EQ(RelaysIn(prefix), 0);
}

} // namespace
