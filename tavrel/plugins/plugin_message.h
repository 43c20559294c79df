#pragma once
// The plug-in message on Tavrel's side: the channel that plug-in programs send their message to
// is opened at the end of the start-up and closed by the exit. A request is applied on the UI
// thread and answered only afterwards, so the sender waits until its swap file is applied, a
// requested build included. A request that comes while another is applied (a build lets the
// event loop run) waits for it and runs next.
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/local_channel.h"

class QSocketNotifier;

namespace tavrel {

class PluginMessageChannel : public QObject {
    Q_OBJECT
  public:
    // Applies a request; the answer line without its line end.
    using Handler = std::function<std::string(int32_t wParam, int32_t lParam)>;

    explicit PluginMessageChannel(Handler handler);
    ~PluginMessageChannel() override;

    bool Open(const std::string& path, std::string& error);
    void Close();
    // Closes and deletes the channel; while a request is applied (the exit during a requested
    // build), only once that request has returned.
    void Release();
    int Descriptor() const { return listener_.Descriptor(); }

  private:
    struct Connection {
        std::string received;
        QSocketNotifier* notifier = nullptr;
    };
    struct Request {
        int connection = -1;
        int32_t wParam = 0;
        int32_t lParam = 0;
    };

    void AcceptWaiting();
    void ReadFrom(int connection);
    void Drop(int connection);
    void ApplyWaiting();

    Handler handler_;
    platform::LocalStreamListener listener_;
    QSocketNotifier* notifier_ = nullptr;
    std::map<int, Connection> connections_;
    std::deque<Request> waiting_;
    bool applying_ = false;
    bool releaseWhenDone_ = false;
};

// The answer to a request: wParam 1 reloads the plug-in's swap file; any other is "none".
std::string AnswerPluginMessage(int32_t wParam, int32_t pluginIndex);

// Resolves the channel's name (start-up, once).
void RegisterPluginMessage();
// Opens the channel (the end of the start-up); failures are logged.
void InstallPluginHook();
// Closes the channel (the exit) and ends the relay.
void RemovePluginHook();

} // namespace tavrel
