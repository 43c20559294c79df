/*
 * Tests parsing of two-number plug-in requests, the local-stream channel that queues and answers
 * them, the relay path through a recording launcher, and the answer for wParam 1. Clients run on
 * worker threads while the main thread pumps Qt events through SpinUntil so that the channel can
 * serve them. An answer comes back as the handler's text plus a line end, and a request that ends
 * unanswered shows up as an empty reply once the channel drops the connection.
 */
#include "tavrel/plugins/plugin_message.h"

#include "platform/local_channel.h"
#include "platform/recording_launcher.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/plugin_request.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace tavrel;
using ::testing::ElementsAre;
using testing_support::TempDir;

namespace {

// The cases show the accepted form: two decimal numbers split by one space, an optional trailing
// carriage return and a minus sign but no plus. A value outside int32 fails, and so does a
// 31-digit number whose value is 1, so overlong text is rejected before its value is considered.
TEST(PluginRequest, OnlyTwoNumbersMakeARequest) {
    const struct {
        const char* line;
        bool ok;
        int32_t wParam, lParam;
    } cases[] = {
        {"1 0", true, 1, 0},
        {"1 12\r", true, 1, 12},
        {"2 -3", true, 2, -3},
        {"1", false, 0, 0},
        {"1 x", false, 0, 0},
        {"1  2", false, 0, 0},
        {" 1 2", false, 0, 0},
        {"1 2 3", false, 0, 0},
        {"1 99999999999", false, 0, 0},
        {"1 +2", false, 0, 0},
        {"1 0000000000000000000000000000001", false, 0, 0},
    };
    // The outputs are compared only for accepted lines.
    for (const auto& c : cases) {
        int32_t w = 0, l = 0;
        EXPECT_EQ(ParsePluginRequest(c.line, w, l), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(std::pair(w, l), std::pair(c.wParam, c.lParam)) << c.line;
        }
    }
}

// Sends bytes and reads what comes back until the channel closes the connection.
std::string Exchange(const std::string& path, const std::string& request) {
    std::string error;
    const int fd = platform::ConnectLocalStream(path, error);
    // No test expects this text, so a failed connection shows up as a mismatched answer.
    if (fd < 0) return "no connection: " + error;
    (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[128];
    // The loop ends only when recv returns zero or an error, so an unanswered request yields an
    // empty string.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return answer;
}

// Gives up after 20 seconds so that a broken channel fails the assertions that follow rather than
// hanging, and pumps events in slices of up to 20 ms.
void SpinUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class PluginChannelTest : public ::testing::Test {
  protected:
    TempDir dir;
    // The socket lives in the temporary directory, so its removal on Close can be checked with
    // dir.Exists.
    std::string path = dir / "PLUGIN_TAVREL";
};

TEST_F(PluginChannelTest, ARequestThatComesDuringAnotherWaitsForItsEnd) {
    std::vector<std::string> order;
    std::string second;
    std::thread late;
    PluginMessageChannel channel([&](int32_t wParam, int32_t index) {
        order.push_back("begin " + std::to_string(index));
        if (index == 1) {
            // The first request lets the event loop run, as a build does, while the second comes.
            late = std::thread([&] { second = Exchange(path, "1 2\n"); });
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        order.push_back("end " + std::to_string(index));
        return wParam == 1 ? std::string("done") : std::string("none");
    });
    std::string error;
    ASSERT_TRUE(channel.Open(path, error)) << error;
    std::string first;
    std::thread early([&] { first = Exchange(path, "1 1\n"); });
    // Four entries mean both handler calls have finished; only then may the threads be joined.
    SpinUntil([&] { return order.size() == 4; });
    early.join();
    // late is started only if the handler ran for index 1.
    if (late.joinable()) late.join();
    EXPECT_THAT(order, ElementsAre("begin 1", "end 1", "begin 2", "end 2"));
    EXPECT_EQ(first, "done\n");
    EXPECT_EQ(second, "done\n");
}

// The first request has no line end and is never ended by its sender, so the channel itself must
// close the connection for a line that is too long.
TEST_F(PluginChannelTest, BadRequestsAreClosedUnanswered) {
    int calls = 0;
    PluginMessageChannel channel([&](int32_t, int32_t) {
        ++calls;
        return std::string("done");
    });
    std::string error;
    ASSERT_TRUE(channel.Open(path, error)) << error;
    for (const std::string& request : {std::string(40, '1'), std::string("1 2 3\n"), std::string("hello\n"),
                                       std::string("1 ") + std::string(40, '0') + "\n"}) {
        std::string answer = "pending";
        std::thread client([&] { answer = Exchange(path, request); });
        // answer leaves "pending" only once Exchange returns, which happens when the channel
        // closes the connection.
        SpinUntil([&] { return answer != "pending"; });
        client.join();
        EXPECT_EQ(answer, "") << request;
    }
    EXPECT_EQ(calls, 0);
    // A request sent without its line end counts once its sender stops writing.
    std::string answer = "pending";
    std::thread client([&] {
        std::string failure;
        const int fd = platform::ConnectLocalStream(path, failure);
        (void)::send(fd, "2 0", 3, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char buffer[32];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A failed or empty read is recorded as an empty answer, so the loop still ends.
        answer.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        ::close(fd);
    });
    SpinUntil([&] { return answer != "pending"; });
    client.join();
    EXPECT_EQ(answer, "done\n");
    channel.Close();
    // Close removes the socket file.
    EXPECT_FALSE(dir.Exists("PLUGIN_TAVREL"));
}

// The exit while a request is applied (during its build): the request ends unanswered and the
// channel goes once the request has returned.
TEST_F(PluginChannelTest, ClosingWhileApplyingWaitsForTheRequestToReturn) {
    PluginMessageChannel* channel = nullptr;
    bool returned = false;
    channel = new PluginMessageChannel([&](int32_t, int32_t) {
        // The channel is released from inside its own handler while a request is being applied.
        channel->Release();
        returned = true;
        return std::string("done");
    });
    std::string error;
    ASSERT_TRUE(channel->Open(path, error)) << error;
    std::string answer = "pending";
    std::thread client([&] { answer = Exchange(path, "1 0\n"); });
    SpinUntil([&] { return answer != "pending"; });
    client.join();
    EXPECT_TRUE(returned);
    // The handler returned "done", yet no answer was sent.
    EXPECT_EQ(answer, "");
    EXPECT_FALSE(dir.Exists("PLUGIN_TAVREL"));
    // Delivers the deferred deletions posted during the test before its locals go out of scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The relay's lines through the fake launcher: requests join the queue and are answered on its
// input once applied; a line too long or not two numbers gets an error at once, so the relay
// never waits for nothing; the channel's close ends the relay.
TEST_F(PluginChannelTest, TheRelaysRequestsAreAppliedAndAnsweredOnItsInput) {
    platform::RecordingLauncher launcher;
    launcher.results.push_back(
        {true, "", 0,
         "4660\n1 3\n1 x\n1 " + std::string(40, '0') + "\n2 5\n1 2" + std::string(40, ' ') + "tail\n1 4\n",
         true});
    std::vector<std::pair<int32_t, int32_t>> applied;
    PluginMessageChannel channel([&](int32_t wParam, int32_t index) {
        applied.emplace_back(wParam, index);
        return wParam == 1 ? "done " + std::to_string(index) : std::string("none");
    });
    std::string error;
    ASSERT_TRUE(channel.Open(path, error)) << error;
    // RelayWindow returns the number from the relay's first output line.
    EXPECT_EQ(channel.RelayWindow("C:\\relay.exe"), 4660u);
    ASSERT_EQ(launcher.calls.size(), 1u);
    const auto& call = launcher.calls[0];
    EXPECT_EQ(call.program, "C:\\relay.exe");
    // The relay's standard output is captured and its input is a pipe that carries the answers;
    // its errors are not captured.
    EXPECT_TRUE(call.captureOutput && call.inputPipe && !call.captureErrors);
    SpinUntil([&] { return applied.size() == 3; });
    // Valid requests are applied in the order their lines arrived.
    EXPECT_EQ(applied, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {2, 5}, {1, 4}}));
    // The real relay sends one line at a time; here all come at once, so only the set counts.
    std::vector<std::string> answers;
    std::istringstream input(call.child->input);
    for (std::string line; std::getline(input, line);) answers.push_back(line);
    EXPECT_THAT(answers, ::testing::UnorderedElementsAre("error bad request", "error bad request",
                                                         "error bad request", "done 3", "none", "done 4"));
    // A running relay is kept: no second start.
    EXPECT_EQ(channel.RelayWindow("C:\\relay.exe"), 4660u);
    EXPECT_EQ(launcher.calls.size(), 1u);
    channel.Close();
    EXPECT_TRUE(call.child->inputClosed);
    EXPECT_TRUE(call.child->terminated); // the fake lingers after its input has ended
}

TEST_F(PluginChannelTest, ARelayThatDoesNotReportItsWindowGivesNone) {
    platform::RecordingLauncher launcher;
    // The three results are a failed start, a first line that is not a number, and no output at
    // all.
    launcher.results.push_back({false, "wine is not installed", 0, "", false});
    launcher.results.push_back({true, "", 1, "not a handle\n", false});
    launcher.results.push_back({true, "", 1, "", false});
    PluginMessageChannel channel([](int32_t, int32_t) { return std::string("done"); });
    std::string error;
    ASSERT_TRUE(channel.Open(path, error)) << error;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(channel.RelayWindow("relay.exe"), 0u) << k;
    // None of the three failures leaves a relay kept, so each call starts a new one.
    EXPECT_EQ(launcher.calls.size(), 3u);
}

TEST(PluginMessage, OnlyWParamOneReloads) {
    StateScope scope;
    // Any wParam other than 1 gets "none", whatever the index.
    EXPECT_EQ(AnswerPluginMessage(0, 0), "none");
    EXPECT_EQ(AnswerPluginMessage(2, 0), "none");
    // The error names the index it was given, negative values included.
    EXPECT_EQ(AnswerPluginMessage(1, 0), "error no plug-in with index 0");
    EXPECT_EQ(AnswerPluginMessage(1, -1), "error no plug-in with index -1");
}

} // namespace
