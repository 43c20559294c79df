#pragma once
// The plug-in message on Tavrel's side: the channel that plug-in programs send their message to
// is opened at the end of the start-up and closed by the exit. A request is applied on the UI
// thread and answered only afterwards, so the sender waits until its swap file is applied, a
// requested build included. A request that comes while another is applied (a build lets the
// event loop run) waits for it and runs next.
//
// Windows plug-in programs (run under wine) send a window message instead; the relay, a small
// Windows program of ours started under wine, owns the window that takes it. The relay writes
// each request as a line on its output and waits for the answer line on its input, so its
// sender's call returns after the apply too. Its requests go through the same queue.
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/local_channel.h"
#include "platform/process.h"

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
    // The handle of the relay's window, the relay started through the launcher when it is not
    // running yet; 0 (logged) when it cannot be started or does not report its window.
    uint32_t RelayWindow(const std::string& relayProgram);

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
    std::string ReadRelayLine(int timeoutMs);
    void ReadRelay();
    void TakeRelayLines();
    void RefuseRelayLine();
    void AnswerRelay(const std::string& answer);
    void StopRelay();

    // The connection of a request that came through the relay.
    static constexpr int kRelay = -2;

    Handler handler_;
    platform::LocalStreamListener listener_;
    QSocketNotifier* notifier_ = nullptr;
    std::map<int, Connection> connections_;
    std::deque<Request> waiting_;
    bool applying_ = false;
    bool releaseWhenDone_ = false;
    std::unique_ptr<platform::ChildProcess> relay_;
    QSocketNotifier* relayNotifier_ = nullptr;
    uint32_t relayWindow_ = 0;
    std::string relayReceived_;
    bool relaySkipping_ = false; // the rest of a refused line is still to come
};

// The answer to a request: wParam 1 reloads the plug-in's swap file; any other is "none".
std::string AnswerPluginMessage(int32_t wParam, int32_t pluginIndex);

// Resolves the channel's name (start-up, once).
void RegisterPluginMessage();
// Opens the channel (the end of the start-up); failures are logged.
void InstallPluginHook();
// The window handle a Windows plug-in program sends its message to (the relay's); 0 when there
// is none.
uint32_t PluginRelayWindow();
// Closes the channel (the exit) and ends the relay.
void RemovePluginHook();

} // namespace tavrel
