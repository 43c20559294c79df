/*
 * Answers one-line requests from plug-in programs with the text the handler gives. Native programs
 * connect to a local stream socket at the path RegisterPluginMessage sets; each connection carries
 * one request, which is parsed, queued, answered and then closed. Windows programs go through a
 * relay program started on demand, which first reports a window handle on its output, then sends
 * request lines there and reads the answers from its input. Requests from both sources share one
 * queue applied one at a time, and the channel may be released while a handler runs, so its
 * deletion waits until that run is over.
 */
#include "tavrel/plugins/plugin_message.h"

#include "platform/program_folder.h"
#include "platform/shell.h"
#include "shared/path_text.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/plugin_request.h"
#include "tavrel/plugins/swap_exchange.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel {
namespace {

// The relay's first start may have wine make its prefix first, which takes a while.
constexpr int kRelayStartMs = 60000;
// After its input has ended the relay leaves at once; one that lingers is ended.
constexpr int kRelayEndMs = 2000;
// Looked for beside the running program when the settings name no relay program.
constexpr const char* kRelayProgramName = "tavrel-plugin-relay.exe";

// A notifier whose signal may be running now goes once that is over.
void DropNotifier(QSocketNotifier*& notifier) {
    if (!notifier) return;
    notifier->setEnabled(false);
    // Unparented so that deleting the channel does not delete the notifier while its signal runs;
    // deleteLater frees it once control is back in the event loop.
    notifier->setParent(nullptr);
    notifier->deleteLater();
    notifier = nullptr;
}

// Accepts only a whole nonzero decimal line with an optional trailing CR: "1234\r" gives 1234,
// while "0", "" and "12x" are refused.
bool ParseWindowHandle(std::string_view line, uint32_t& window) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const char* end = line.data() + line.size();
    const auto [stop, error] = std::from_chars(line.data(), end, window);
    return !line.empty() && error == std::errc() && stop == end && window != 0;
}

} // namespace

PluginMessageChannel::PluginMessageChannel(Handler handler) : handler_(std::move(handler)) {}

PluginMessageChannel::~PluginMessageChannel() {
    Close();
}

// Closing first means a second Open drops the earlier listener, its connections and the relay.
bool PluginMessageChannel::Open(const std::string& path, std::string& error) {
    Close();
    if (!listener_.Open(path, error)) return false;
    notifier_ = new QSocketNotifier(listener_.Descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { AcceptWaiting(); });
    return true;
}

// Drop erases each connection it closes, so the loop ends; queued requests are discarded
// unanswered.
void PluginMessageChannel::Close() {
    delete notifier_;
    notifier_ = nullptr;
    while (!connections_.empty()) Drop(connections_.begin()->first);
    waiting_.clear();
    listener_.Close();
    StopRelay();
}

// Serves as the shared_ptr deleter. While ApplyWaiting is inside a handler, deleting now would
// pull the channel out from under it, so that loop deletes it instead.
void PluginMessageChannel::Release() {
    Close();
    if (applying_)
        releaseWhenDone_ = true;
    else
        delete this;
}

// Accepts every waiting connection in turn, until the listener has none left; each gets its own
// read notifier, keyed by its descriptor.
void PluginMessageChannel::AcceptWaiting() {
    for (;;) {
        int connection = -1;
        const auto peer = listener_.Accept(connection);
        if (peer == platform::LocalStreamListener::Peer::None) return;
        if (peer == platform::LocalStreamListener::Peer::Refused) {
            WriteProgramLog("Plug-in message: a connection of another user was refused");
            continue;
        }
        Connection& entry = connections_[connection];
        entry.notifier = new QSocketNotifier(connection, QSocketNotifier::Read, this);
        connect(entry.notifier, &QSocketNotifier::activated, this,
                [this, connection] { ReadFrom(connection); });
    }
}

// An unknown descriptor is ignored, so dropping twice does no harm.
void PluginMessageChannel::Drop(int connection) {
    const auto found = connections_.find(connection);
    if (found == connections_.end()) return;
    // The notifier may be the one whose signal runs now: it goes once that is over, even when
    // the channel itself is deleted before.
    DropNotifier(found->second.notifier);
    ::close(connection);
    connections_.erase(found);
}

// Reads at most 64 bytes per activation without blocking; EINTR is retried, and EAGAIN waits for
// the next activation. If the sender writes "1 2" and then shuts down, n is 0 with no line end, so
// the whole of "1 2" is taken as the request.
void PluginMessageChannel::ReadFrom(int connection) {
    const auto found = connections_.find(connection);
    if (found == connections_.end()) return;
    std::string& received = found->second.received;
    char buffer[64];
    ssize_t n = -1;
    do {
        n = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n > 0) received.append(buffer, static_cast<size_t>(n));

    const size_t end = received.find('\n');
    const bool complete = end != std::string::npos || n == 0;
    // Too long, or its sender is gone before a line end: unanswered.
    if ((end == std::string::npos ? received.size() : end + 1) > kPluginRequestMaxBytes || n < 0 ||
        (n == 0 && received.empty())) {
        Drop(connection);
        return;
    }
    if (!complete) return;
    Request request;
    request.connection = connection;
    if (!ParsePluginRequest(received.substr(0, end), request.wParam, request.lParam)) {
        Drop(connection);
        return;
    }
    // One request per connection: nothing more is read from it.
    found->second.notifier->setEnabled(false);
    waiting_.push_back(request);
    ApplyWaiting();
}

void PluginMessageChannel::ApplyWaiting() {
    // A request arriving while a handler runs is only queued, and the outer loop takes it next, so
    // requests are answered one at a time in arrival order.
    if (applying_) return; // the request being applied lets this one wait; it runs next
    applying_ = true;
    while (!waiting_.empty()) {
        const Request request = waiting_.front();
        waiting_.pop_front();
        const std::string answer = handler_(request.wParam, request.lParam) + "\n";
        // The remaining requests are left, and the channel is deleted below; no member may be
        // touched after that.
        if (releaseWhenDone_) break; // the channel was closed meanwhile: nobody left to answer
        // A connection dropped meanwhile, for instance by Close, gets no answer.
        if (request.connection == kRelay) {
            AnswerRelay(answer);
        } else if (connections_.count(request.connection)) {
            // A short line into an empty socket buffer: it never blocks.
            (void)::send(request.connection, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            Drop(request.connection);
        }
    }
    applying_ = false;
    if (releaseWhenDone_) delete this;
}

uint32_t PluginMessageChannel::RelayWindow(const std::string& relayProgram) {
    // A running relay keeps its window, so it is started only once.
    if (relay_ && relay_->Running()) return relayWindow_;
    StopRelay();
    platform::StartRequest request;
    request.program = relayProgram;
    request.hidden = true;
    request.captureOutput = true;
    // Only the relay's output is read as its lines.
    request.captureErrors = false; // wine's own notes must not mix with the relay's lines
    request.inputPipe = true;
    std::string error;
    relay_ = platform::CurrentLauncher().Start(request, error);
    if (!relay_) {
        WriteProgramLog("Plug-in message: cannot start the relay for Windows plug-in programs: " + error);
        return 0;
    }
    // This blocks for up to a minute, waiting only for the window line.
    const std::string line = ReadRelayLine(kRelayStartMs);
    uint32_t window = 0;
    if (!ParseWindowHandle(line, window)) {
        WriteProgramLog("Plug-in message: the relay for Windows plug-in programs (" + relayProgram +
                        ") did not report its window; Windows plug-in programs cannot send their message");
        StopRelay();
        return 0;
    }
    relayWindow_ = window;
    relayNotifier_ = new QSocketNotifier(relay_->OutputDescriptor(), QSocketNotifier::Read, this);
    connect(relayNotifier_, &QSocketNotifier::activated, this, [this] { ReadRelay(); });
    // Output read beyond the first line already sits in the buffer and will raise no notifier
    // activation, so it is handled from the event loop after the caller has the window.
    if (!relayReceived_.empty()) QTimer::singleShot(0, this, [this] { TakeRelayLines(); });
    return relayWindow_;
}

// The first line of the relay, waited for at most `timeoutMs`; "" when none came.
std::string PluginMessageChannel::ReadRelayLine(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // The time left is worked out again on each pass, so EINTR does not stretch the wait: after
    // 100 ms of a 60000 ms limit, poll waits 59900.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int descriptor = relay_->OutputDescriptor();
    for (;;) {
        if (const size_t stop = relayReceived_.find('\n'); stop != std::string::npos) {
            std::string line = relayReceived_.substr(0, stop);
            relayReceived_.erase(0, stop + 1);
            return line;
        }
        // Too much text without a line end, or no output descriptor, ends the wait with no line.
        if (relayReceived_.size() > kPluginRequestMaxBytes || descriptor < 0) return {};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return {};
        pollfd ready{descriptor, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return {};
        char buffer[64];
        const long n = relay_->ReadOutput(buffer, sizeof buffer);
        if (n <= 0) return {};
        relayReceived_.append(buffer, static_cast<size_t>(n));
    }
}

void PluginMessageChannel::ReadRelay() {
    char buffer[64];
    const long n = relay_ ? relay_->ReadOutput(buffer, sizeof buffer) : 0;
    // An end or failure of the relay's output stops the relay; relay requests still queued are
    // later answered into nothing, because AnswerRelay finds no relay.
    if (n <= 0) {
        WriteProgramLog("Plug-in message: the relay for Windows plug-in programs has ended");
        StopRelay();
        return;
    }
    relayReceived_.append(buffer, static_cast<size_t>(n));
    TakeRelayLines();
}

// The relay's complete lines: each request joins the queue; a line that is too long or not two
// numbers is answered with an error at once, so the relay never waits for nothing.
void PluginMessageChannel::TakeRelayLines() {
    bool queued = false;
    for (;;) {
        const size_t end = relayReceived_.find('\n');
        // After an overlong line has been refused, its rest is thrown away up to the next line end
        // before reading goes on.
        if (relaySkipping_) {
            relayReceived_.erase(0, end == std::string::npos ? end : end + 1);
            if (end == std::string::npos) break;
            relaySkipping_ = false;
            continue;
        }
        if (end == std::string::npos) {
            // An unfinished line that has reached the limit is refused once, here, and is not
            // refused again when its end comes.
            if (relayReceived_.size() >= kPluginRequestMaxBytes) {
                relayReceived_.clear();
                relaySkipping_ = true;
                RefuseRelayLine();
            }
            break;
        }
        const std::string line = relayReceived_.substr(0, end);
        relayReceived_.erase(0, end + 1);
        Request request;
        request.connection = kRelay;
        // A line that is too long but arrived whole is also refused, so each bad line gets exactly
        // one error answer.
        if (end + 1 > kPluginRequestMaxBytes || !ParsePluginRequest(line, request.wParam, request.lParam)) {
            RefuseRelayLine();
            continue;
        }
        waiting_.push_back(request);
        queued = true;
    }
    if (queued) ApplyWaiting(); // last: the channel may be gone after it
}

void PluginMessageChannel::RefuseRelayLine() {
    WriteProgramLog("Plug-in message: a bad request line of the relay was refused");
    AnswerRelay("error bad request\n");
}

void PluginMessageChannel::AnswerRelay(const std::string& answer) {
    // With no relay the answer is dropped silently; a failed write is only logged.
    if (relay_ && !relay_->WriteInput(answer))
        WriteProgramLog("Plug-in message: the relay for Windows plug-in programs took no answer");
}

void PluginMessageChannel::StopRelay() {
    DropNotifier(relayNotifier_);
    if (relay_) {
        // If the relay is still there after kRelayEndMs, it is terminated and waited for.
        relay_->CloseInput(); // the end of its input ends the relay
        if (!relay_->WaitFor(kRelayEndMs)) {
            relay_->Terminate(0);
            relay_->Wait();
        }
        relay_.reset();
    }
    // Reset so that the next RelayWindow starts a fresh relay with an empty buffer.
    relayWindow_ = 0;
    relayReceived_.clear();
    relaySkipping_ = false;
}

// Only wParam 1 is a known request; any other gets "none". The second value is passed on as the
// plug-in index, and the text returned becomes the answer line.
std::string AnswerPluginMessage(int32_t wParam, int32_t pluginIndex) {
    if (wParam != 1) return "none";
    return RicaricaSwapFile(pluginIndex);
}

void RegisterPluginMessage() {
    PluginState& plugins = State().Plugins;
    std::string error;
    // On failure the path is emptied, so InstallPluginHook logs that there is no channel and
    // installs nothing.
    if (!PluginChannelPath(true, plugins.PluginMessagePath, error)) {
        plugins.PluginMessagePath.clear();
        WriteProgramLog("Plug-in message: " + error);
    }
}

void InstallPluginHook() {
    PluginState& plugins = State().Plugins;
    // A nonzero handle means the channel is already installed.
    if (plugins.PluginHookHandle != 0) return;
    if (plugins.PluginMessagePath.empty()) {
        WriteProgramLog("Plug-in message: no channel, plug-in programs cannot send their message");
        return;
    }
    // The deleter calls Release, not delete, so dropping the pointer while a request is being
    // applied only ends the channel after that request; a channel that fails to open goes the same
    // way.
    std::shared_ptr<PluginMessageChannel> channel(new PluginMessageChannel(AnswerPluginMessage),
                                                  [](PluginMessageChannel* open) { open->Release(); });
    std::string error;
    if (!channel->Open(plugins.PluginMessagePath, error)) {
        WriteProgramLog("Plug-in message: " + error);
        return;
    }
    plugins.PluginHookHandle = channel->Descriptor();
    plugins.Channel = std::move(channel);
}

uint32_t PluginRelayWindow() {
    PluginState& plugins = State().Plugins;
    if (!plugins.Channel) {
        WriteProgramLog("Plug-in message: no channel, a Windows plug-in program cannot send its message");
        return 0;
    }
    // An empty RelayProgram setting falls back to the relay program in the running program's
    // folder.
    const std::string program =
        plugins.RelayProgram.empty()
            ? JoinPath(GetFileFolder(platform::RunningProgramPath()), kRelayProgramName)
            : plugins.RelayProgram;
    return plugins.Channel->RelayWindow(program);
}

void RemovePluginHook() {
    PluginState& plugins = State().Plugins;
    // Resetting the pointer releases the channel; the zero handle lets InstallPluginHook install a
    // new one.
    plugins.Channel.reset();
    plugins.PluginHookHandle = 0;
}

} // namespace tavrel
