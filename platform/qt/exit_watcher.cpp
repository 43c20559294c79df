#include "platform/qt/exit_watcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

namespace platform {
namespace {

// How often a program without an end descriptor is asked whether it has ended.
constexpr int kPollMs = 200;

} // namespace

void QtExitWatcher::Watch(std::shared_ptr<ChildProcess> child, std::function<void(int exitCode)> ended) {
    QObject* application = QCoreApplication::instance();
    if (!application || !child) return; // no event loop: nothing to call back from
    const int descriptor = child->Running() ? child->ExitDescriptor() : -1;
    if (descriptor >= 0) {
        auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, application);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, child, ended] {
            if (child->Running()) return;
            // The descriptor stays readable: stop watching it before anything else runs.
            notifier->setEnabled(false);
            notifier->deleteLater();
            ended(child->ExitCode().value_or(-1));
        });
        return;
    }
    // Also for a program that has ended already: the answer still comes from the event loop.
    auto* timer = new QTimer(application);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, child, ended] {
        if (child->Running()) return;
        timer->stop();
        timer->deleteLater();
        ended(child->ExitCode().value_or(-1));
    });
    timer->start(child->Running() ? kPollMs : 0);
}

QtExitWatcher& DesktopExitWatcher() {
    static QtExitWatcher watcher;
    return watcher;
}

} // namespace platform
