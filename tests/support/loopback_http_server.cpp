/*
 * Runs the server the header describes. The constructor binds a loopback socket on a port the
 * system picks, then starts one thread in Run. Run polls the listener every 50 ms and accepts one
 * connection at a time, handing each to Answer. Answer reads the request head, records it and
 * looks up the reply for its target, both under mutex_, then sends the reply, stalling partway if
 * the reply asks for it. The destructor sets stop_, which every wait loop checks between short
 * polls, so the thread notices it quickly. The static builders only assemble raw reply text.
 */
#include "tests/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Waits up to `ms` for `fd` to become ready; false when the wait ended without it.
bool WaitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    return poll(&p, 1, ms) > 0;
}

// Waits at most 50 ms at a time for room to send, so `stop` is seen between waits. Returns false
// when stopped, or on a send error other than EINTR or EAGAIN. MSG_NOSIGNAL keeps a client that
// closed early from raising SIGPIPE.
bool SendAll(int fd, std::string_view bytes, const std::atomic<bool>& stop) {
    while (!bytes.empty()) {
        if (stop) return false;
        if (!WaitFor(fd, POLLOUT, 50)) continue;
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it gave.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the listener is closed here.
        close(listener_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, once port_ is set and the socket listens.
    thread_ = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Joined before closing, so Run never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    close(listener_);
}

std::string LoopbackHttpServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackHttpServer::Serve(const std::string& path, CannedReply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

void LoopbackHttpServer::ServeFile(const std::string& path, std::string_view body) {
    Serve(path, {Response(200, "OK", body)});
}

std::vector<std::string> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string LoopbackHttpServer::Response(int status, std::string_view reason, std::string_view body,
                                         std::string_view extraHeaders) {
    // Content-Length always matches `body`. `extraHeaders` must end each of its lines with CRLF
    // itself, as Redirect does.
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           std::string(extraHeaders) + "\r\n" + std::string(body);
}

std::string LoopbackHttpServer::ResponseWithLength(int status, std::string_view body, size_t claimedLength) {
    // Claims `claimedLength` whatever the body holds. For example, body "abc" with 10 sends
    // Content-Length: 10 but only three bytes, then closes.
    return "HTTP/1.1 " + std::to_string(status) + " OK\r\nContent-Length: " + std::to_string(claimedLength) +
           "\r\nConnection: close\r\n\r\n" + std::string(body);
}

std::string LoopbackHttpServer::Chunked(std::string_view body, size_t chunkSize) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += chunkSize) {
        const std::string_view piece = body.substr(at, chunkSize);
        std::string hex;
        // Builds the hex size from the lowest digit up: a 26-byte piece gives 26%16=10 'a', then 1
        // '1' in front, "1a". An empty body yields only the final zero chunk.
        for (size_t n = piece.size(); n > 0; n /= 16) hex.insert(hex.begin(), kHex[n % 16]);
        raw += hex + "\r\n" + std::string(piece) + "\r\n";
    }
    return raw + "0\r\n\r\n";
}

std::string LoopbackHttpServer::Redirect(int status, std::string_view location, std::string_view body) {
    return Response(status, "Moved", body, "Location: " + std::string(location) + "\r\n");
}

void LoopbackHttpServer::Run() {
    while (!stop_) {
        if (!WaitFor(listener_, POLLIN, 50)) continue;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Connections are served one after another on this thread, so a stalled reply delays the
        // next client.
        Answer(client);
        close(client);
    }
}

void LoopbackHttpServer::Answer(int client) {
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the headers, or 64 KiB; a request body is not read.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (stop_) return;
        if (!WaitFor(client, POLLIN, 50)) continue;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, static_cast<size_t>(n));
    }
    // The target lies between the first two spaces: "GET /list.txt HTTP/1.1" gives "/list.txt".
    // With no space, npos + 1 wraps to 0, so the path is empty.
    const size_t start = head.find(' ') + 1;
    const size_t end = head.find(' ', start);
    const std::string path = start == 0 || end == std::string::npos ? "" : head.substr(start, end - start);
    CannedReply reply;
    {
        std::lock_guard lock(mutex_);
        // Every head is recorded, unknown paths included. The reply is copied so that sending
        // happens outside the lock.
        requests_.push_back(head);
        const auto it = replies_.find(path);
        reply = it != replies_.end()
                    ? it->second
                    : CannedReply{Response(404, "Not Found", "<html><body>404 Not Found</body></html>")};
    }
    const std::string_view raw = reply.Raw;
    // The default npos is at least any size, so the whole reply goes at once. For example,
    // StallAfter 100 on 300 bytes sends 100, sleeps in 10 ms steps for StallFor (cut short by
    // stop_), then sends the other 200.
    if (reply.StallAfter >= raw.size()) {
        SendAll(client, raw, stop_);
        return;
    }
    if (!SendAll(client, raw.substr(0, reply.StallAfter), stop_)) return;
    const auto until = std::chrono::steady_clock::now() + reply.StallFor;
    while (!stop_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If stop_ was set during the stall, this returns at once and the client sees the connection
    // close after the first part.
    SendAll(client, raw.substr(reply.StallAfter), stop_);
}

} // namespace testing_support
