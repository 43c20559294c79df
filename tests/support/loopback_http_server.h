#pragma once
// A small HTTP server for download tests: one thread listening on 127.0.0.1 only, on a port the
// system chooses. Each path answers with canned raw bytes (status line, headers and body exactly
// as given), so a test can serve what real servers get wrong: a Content-Length that does not
// match the body, a connection closed early, chunked bodies, redirects, error pages and stalls.
// Every connection gets one reply and is then closed.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

struct CannedReply {
    std::string Raw;
    // After this many bytes of Raw the server waits `StallFor` before it sends the rest (or
    // closes when the server stops). npos: no stall.
    size_t StallAfter = std::string::npos;
    std::chrono::milliseconds StallFor{0};
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string Url(std::string_view path) const;

    // Serves `reply` for `path` (the request target, e.g. "/list.txt"). Unknown paths get a 404 page.
    void Serve(const std::string& path, CannedReply reply);
    // A 200 reply with a correct Content-Length.
    void ServeFile(const std::string& path, std::string_view body);

    // The request heads received so far, in order.
    std::vector<std::string> Requests() const;

    // Raw reply builders.
    static std::string Response(int status, std::string_view reason, std::string_view body,
                                std::string_view extraHeaders = {});
    static std::string ResponseWithLength(int status, std::string_view body, size_t claimedLength);
    static std::string Chunked(std::string_view body, size_t chunkSize);
    static std::string Redirect(int status, std::string_view location, std::string_view body);

private:
    void Run();
    void Answer(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, CannedReply> replies_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace testing_support
