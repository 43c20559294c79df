/*
 * Checks DownloadUrlFile against a loopback HTTP server covering framing, length checks,
 * redirects, URL escaping, refused addresses, local errors, size caps, stalls and user breaks. The
 * fixture owns the server, a temporary target file, and a label and progress bar whose final state
 * the tests read. Two globals are involved: DownloadStallSeconds is shortened while each fixture
 * lives and set back afterwards, and DownloadBreak is set through a UI yield to stop a transfer.
 */
#include "tavrel/plugins/download.h"

#include "platform/fake_ui.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_dir.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::CannedReply;
using testing_support::LoopbackHttpServer;
using testing_support::TempDir;

namespace {

// Repeating a–z content, so a truncated, shifted or stale body never compares equal to the
// expected one.
std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

class DownloadTest : public ::testing::Test {
  protected:
    // The stall time is global, so it is set to 1 second for the stall test and restored to 60
    // when each test ends.
    DownloadTest() { DownloadStallSeconds = 1; }
    ~DownloadTest() override { DownloadStallSeconds = 60; }

    bool Get(const std::string& path, bool reload = false, uint64_t cap = kDownloadUpdateCap) {
        return DownloadUrlFile(server.Url(path), target, &label, &bar, error, reload, cap);
    }

    platform::FakeUi ui;
    LoopbackHttpServer server;
    TempDir dir;
    std::string target = dir / "got.bin";
    QLabel label;
    QProgressBar bar;
    // Starts non-empty so the tests can see that a successful call clears it.
    std::string error = "stale";
};

TEST_F(DownloadTest, WholeBodiesArriveAndReplaceALongerOldFile) {
    const std::string body = Bytes(40 * 1024 + 7);
    struct Case {
        const char* name;
        std::string raw;
    };
    // The same body is served with Content-Length, with 3000-byte chunks, and with no length at
    // all.
    const Case cases[] = {
        {"length", LoopbackHttpServer::Response(200, "OK", body)},
        {"chunks", LoopbackHttpServer::Chunked(body, 3000)},
        // No length: the end of the body is the end of the connection.
        {"close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old file is 100 KiB, longer than the new body, so the comparison fails unless the
        // download replaces the old contents completely.
        dir.Write("got.bin", Bytes(100 * 1024));
        server.Serve("/dir/file.zip", {c.raw});
        ASSERT_TRUE(Get("/dir/file.zip")) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(dir.Read("got.bin"), body);
        EXPECT_EQ(bar.value(), 100);
    }
    // The label comes from the last case: 40 × 1024 + 7 bytes shows as 40 Kb, and with no
    // Content-Length the total shows as 0.
    EXPECT_EQ(label.text(), "file.zip (40 Kb / 0)");
}

TEST_F(DownloadTest, ContentLengthAgainstTheBody) {
    // Less than announced fails with the size message; more than announced stops at the length.
    server.Serve("/short", {LoopbackHttpServer::ResponseWithLength(200, Bytes(10 * 1024), 20 * 1024)});
    EXPECT_FALSE(Get("/short"));
    EXPECT_EQ(
        error,
        "ERROR: downloaded file has a size less than foreseen\r\nOriginalSize=20 Kb  DowloadedSize=10 Kb");
    EXPECT_EQ(label.text(), "short (10 Kb / 20 Kb)");
    // 10 KiB of an announced 20 KiB puts the bar at 50, and the partial file is not kept.
    EXPECT_EQ(bar.value(), 50);
    EXPECT_FALSE(dir.Exists("got.bin"));

    server.Serve("/long", {LoopbackHttpServer::ResponseWithLength(200, Bytes(20 * 1024), 10 * 1024)});
    EXPECT_TRUE(Get("/long")) << error;
    // Bytes past the announced 10 KiB are dropped.
    EXPECT_EQ(dir.Read("got.bin"), Bytes(10 * 1024));
}

TEST_F(DownloadTest, RedirectsAreFollowedOnlyWithoutTheReloadFlag) {
    server.ServeFile("/real.txt", "the list");
    server.Serve("/moved.txt",
                 {LoopbackHttpServer::Redirect(302, server.Url("/real.txt"), "<html>moved</html>")});
    EXPECT_TRUE(Get("/moved.txt")) << error;
    EXPECT_EQ(dir.Read("got.bin"), "the list");

    dir.Write("got.bin", "old");
    // With the reload flag a redirect is treated as not found, the old file is left untouched and
    // the request asks for no-cache.
    EXPECT_FALSE(Get("/moved.txt", true));
    EXPECT_EQ(error, "ERROR: URL not found: " + server.Url("/moved.txt"));
    EXPECT_EQ(dir.Read("got.bin"), "old");
    EXPECT_NE(server.Requests().back().find("Cache-Control: no-cache"), std::string::npos);
}

TEST_F(DownloadTest, NamesWithBlanksAndAccentsAreRequestedEscaped) {
    // The Latin-1 byte E9 in the requested name is sent as UTF-8 %C3%A9, and the lone % becomes
    // %25.
    server.ServeFile("/dl/new%20update%20%C3%A9t%C3%A9%25.zip", "the update");
    ASSERT_TRUE(DownloadUrlFile(server.Url("/dl/new update \xE9t\xE9%.zip"), target, &label, &bar, error,
                                false, kDownloadUpdateCap))
        << error;
    EXPECT_EQ(dir.Read("got.bin"), "the update");
    // The label shows the decoded name with the 10-byte size of "the update".
    EXPECT_EQ(label.text(), QString::fromUtf8("new update \u00e9t\u00e9%.zip (10 / 10)"));

    // Blanks are escaped in the path and the query, existing %XX sequences are kept, a bare % is
    // escaped, quotes, angle brackets, tab and DEL are escaped, and a non-ASCII host is left as it
    // is.
    const std::pair<std::string, std::string> cases[] = {
        {"http://host:80/a b/c.zip?x=1 2", "http://host:80/a%20b/c.zip?x=1%202"},
        {"http://host/ready%20made%2f.zip", "http://host/ready%20made%2f.zip"},
        {"http://host/100%.zip", "http://host/100%25.zip"},
        {"http://host/\"<tab>\t\x7F\"", "http://host/%22%3Ctab%3E%09%7F%22"},
        {"http://h\xE9st", "http://h\xE9st"},
    };
    for (const auto& [address, escaped] : cases) EXPECT_EQ(EscapeUrlPath(address), escaped) << address;
}

TEST_F(DownloadTest, AddressesThatGiveNoFile) {
    // A redirect to another scheme is refused like an address of that scheme.
    server.Serve("/to-ftp", {LoopbackHttpServer::Redirect(301, "ftp://127.0.0.1/x", "")});
    server.Serve("/error", {LoopbackHttpServer::Response(500, "Oops", "<html>error</html>")});
    // Its URL names a port whose server has already been destroyed.
    const std::string closedPort = [] {
        LoopbackHttpServer gone;
        return gone.Url("/x");
    }();
    const std::string addresses[] = {server.Url("/missing.txt"), server.Url("/to-ftp"), server.Url("/error"),
                                     "ftp://127.0.0.1/list.txt", "file:///etc/passwd",  closedPort};
    for (const std::string& url : addresses) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(DownloadUrlFile(url, target, &label, &bar, error, false, kDownloadListCap));
        // Each failure gives the same message naming the URL that was asked for, and no file is
        // created.
        EXPECT_EQ(error, "ERROR: URL not found: " + url);
        EXPECT_FALSE(dir.Exists("got.bin"));
    }
}

TEST_F(DownloadTest, LocalFailuresStallsAndCaps) {
    server.ServeFile("/f", "data");
    EXPECT_FALSE(
        DownloadUrlFile(server.Url("/f"), dir / "no/such/folder/f", &label, &bar, error, false, 100));
    // A missing target folder is reported with the operating system's message.
    EXPECT_EQ(error, "Download error: No such file or directory");

    EXPECT_FALSE(Get("/f", false, 3));
    // Both caps are exceeded: 4 bytes against a 3-byte cap, and 5000 chunked bytes against 4096.
    // The second message shows the cap in Kb.
    EXPECT_EQ(error, "ERROR: the file is larger than 3 bytes");
    server.Serve("/big", {LoopbackHttpServer::Chunked(Bytes(5000), 1000)});
    EXPECT_FALSE(Get("/big", false, 4096));
    EXPECT_EQ(error, "ERROR: the file is larger than 4 Kb");

    // A server that stops sending without closing is given up after the quiet time.
    const std::string body = Bytes(8000);
    server.Serve("/stall",
                 {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, 60, std::chrono::seconds(3)});
    EXPECT_FALSE(Get("/stall"));
    EXPECT_EQ(error, "Download error: no data for 1 seconds");
    EXPECT_GT(ui.doEventsCalls, 0); // the window kept living while it waited
    EXPECT_FALSE(dir.Exists("got.bin"));
}

// Every UI yield raises the break flag, so the first check after a yield stops the download.
class BreakingUi : public platform::FakeUi {
  public:
    void DoEvents() override {
        FakeUi::DoEvents();
        DownloadBreak = true;
    }
};

TEST(DownloadBreakTest, AYieldThatAsksToStopEndsTheDownload) {
    LoopbackHttpServer server;
    TempDir dir;
    BreakingUi ui;
    // Although the flag is already set, the 100-byte download below still succeeds, so a flag set
    // before the call does not stop it.
    DownloadBreak = true; // a stale request from before does not count
    server.Serve("/small", {LoopbackHttpServer::Response(200, "OK", Bytes(100))});
    server.Serve("/big", {LoopbackHttpServer::Chunked(Bytes(100 * 1024), 1024)});
    std::string error;
    EXPECT_TRUE(
        DownloadUrlFile(server.Url("/small"), dir / "s", nullptr, nullptr, error, false, kDownloadListCap));
    EXPECT_FALSE(
        DownloadUrlFile(server.Url("/big"), dir / "b", nullptr, nullptr, error, false, kDownloadListCap));
    EXPECT_EQ(error, "USER broke the download");
    EXPECT_FALSE(dir.Exists("b"));
    // The flag is global, so it is cleared for the tests that follow.
    DownloadBreak = false;
}

} // namespace
