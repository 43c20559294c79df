// tavrel-plugin-message <plug-in index>: what a native plug-in program runs, after writing its
// swap.bin, to have Tavrel apply it. It returns once Tavrel has applied the file (a requested
// build included) and prints Tavrel's answer. Exit code: 0 done, 1 nothing to apply, 2 an error
// (Tavrel's reason, or no Tavrel listening).
#include "platform/local_channel.h"
#include "tavrel/plugins/plugin_request.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int Fail(const std::string& text) {
    std::fprintf(stderr, "tavrel-plugin-message: %s\n", text.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int32_t wParam = 0, index = 0;
    if (argc != 2 || !tavrel::ParsePluginRequest(std::string("1 ") + argv[1], wParam, index))
        return Fail("usage: tavrel-plugin-message <plug-in index>");

    std::string path, error;
    if (!tavrel::PluginChannelPath(false, path, error)) return Fail(error);
    const int fd = platform::ConnectLocalStream(path, error);
    if (fd < 0) return Fail(error + " (is Tavrel running?)");

    const std::string request = "1 " + std::to_string(index) + "\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return Fail("cannot send the request");
    }
    std::string answer;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
        if (answer.find('\n') != std::string::npos || answer.size() > 4096) break;
    }
    ::close(fd);
    if (const size_t end = answer.find('\n'); end != std::string::npos) answer.resize(end);
    if (answer.empty()) return Fail("Tavrel closed the connection without an answer");
    std::printf("%s\n", answer.c_str());
    if (answer == "done") return 0;
    return answer == "none" ? 1 : 2;
}
