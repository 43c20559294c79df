#include "tavrel/plugins/plugin_message.h"

#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/plugin_request.h"
#include "tavrel/plugins/swap_exchange.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel {

PluginMessageChannel::PluginMessageChannel(Handler handler) : handler_(std::move(handler)) {}

PluginMessageChannel::~PluginMessageChannel() {
    Close();
}

bool PluginMessageChannel::Open(const std::string& path, std::string& error) {
    Close();
    if (!listener_.Open(path, error)) return false;
    notifier_ = new QSocketNotifier(listener_.Descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { AcceptWaiting(); });
    return true;
}

void PluginMessageChannel::Close() {
    delete notifier_;
    notifier_ = nullptr;
    while (!connections_.empty()) Drop(connections_.begin()->first);
    waiting_.clear();
    listener_.Close();
}

void PluginMessageChannel::Release() {
    Close();
    if (applying_)
        releaseWhenDone_ = true;
    else
        delete this;
}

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
        connect(entry.notifier, &QSocketNotifier::activated, this, [this, connection] { ReadFrom(connection); });
    }
}

void PluginMessageChannel::Drop(int connection) {
    const auto found = connections_.find(connection);
    if (found == connections_.end()) return;
    // The notifier may be the one whose signal runs now: it goes once that is over, even when
    // the channel itself is deleted before.
    found->second.notifier->setEnabled(false);
    found->second.notifier->setParent(nullptr);
    found->second.notifier->deleteLater();
    ::close(connection);
    connections_.erase(found);
}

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
    if (applying_) return; // the request being applied lets this one wait; it runs next
    applying_ = true;
    while (!waiting_.empty()) {
        const Request request = waiting_.front();
        waiting_.pop_front();
        const std::string answer = handler_(request.wParam, request.lParam) + "\n";
        if (releaseWhenDone_) break; // the channel was closed meanwhile: nobody left to answer
        if (connections_.count(request.connection)) {
            // A short line into an empty socket buffer: it never blocks.
            (void)::send(request.connection, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            Drop(request.connection);
        }
    }
    applying_ = false;
    if (releaseWhenDone_) delete this;
}

std::string AnswerPluginMessage(int32_t wParam, int32_t pluginIndex) {
    if (wParam != 1) return "none";
    return RicaricaSwapFile(pluginIndex);
}

void RegisterPluginMessage() {
    PluginState& plugins = State().Plugins;
    std::string error;
    if (!PluginChannelPath(true, plugins.PluginMessagePath, error)) {
        plugins.PluginMessagePath.clear();
        WriteProgramLog("Plug-in message: " + error);
    }
}

void InstallPluginHook() {
    PluginState& plugins = State().Plugins;
    if (plugins.PluginHookHandle != 0) return;
    if (plugins.PluginMessagePath.empty()) {
        WriteProgramLog("Plug-in message: no channel, plug-in programs cannot send their message");
        return;
    }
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

void RemovePluginHook() {
    PluginState& plugins = State().Plugins;
    plugins.Channel.reset();
    plugins.PluginHookHandle = 0;
}

} // namespace tavrel
