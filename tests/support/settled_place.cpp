#include "tests/support/settled_place.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A bound for a window that never comes to rest, generous for a machine under heavy load; a window
// that comes to rest is taken as soon as it has.
constexpr auto kLimit = std::chrono::seconds(120);
// At rest: the place agrees with Qt's and neither the server nor Qt reported anything for this
// long.
constexpr milliseconds kQuiet(300);

} // namespace

QRect FrameOf(const ServerPlace& p) {
    return QRect(p.x - p.frameLeft, p.y - p.frameTop, p.width + p.frameLeft + p.frameRight,
                 p.height + p.frameTop + p.frameBottom);
}

ServerPlace SettledPlace(QWidget& window) {
    const auto limit = Clock::now() + kLimit;
    ServerWatch watch(window.winId());
    // The server's reports and Qt's own events both wake the wait below; the timer ends the quiet.
    QSocketNotifier heard(watch.Descriptor(), QSocketNotifier::Read);
    QTimer wake;
    wake.setSingleShot(true);
    ServerPlace last;
    bool agreed = false;
    auto agreedSince = Clock::now();
    while (watch.Error().empty() && Clock::now() < limit) {
        watch.TakeChanges();
        QApplication::processEvents();
        ServerPlace place;
        if (!watch.Read(place)) break;
        // What came in with the answers came before them: the place read already shows it.
        const bool changed = watch.TakeChanges() || place != last;
        const bool agrees = window.windowHandle() != nullptr && window.windowHandle()->isExposed() &&
                            place.frameTop > 0 &&
                            QRect(place.x, place.y, place.width, place.height) == window.geometry();
        last = place;
        if (!agrees || !agreed || changed) agreedSince = Clock::now();
        agreed = agrees;
        const auto quietFor = std::chrono::duration_cast<milliseconds>(Clock::now() - agreedSince);
        if (agrees && quietFor >= kQuiet) return place;
        // Until the server reports a change, Qt has events (its own of the window among them) or
        // the quiet has lasted; waiting for the limit itself when there is nothing to agree with yet.
        const auto left = std::chrono::duration_cast<milliseconds>(limit - Clock::now());
        wake.start(static_cast<int>(std::max<long long>(
            1, std::min<long long>(agrees ? (kQuiet - quietFor).count() : left.count(), left.count()))));
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!watch.Error().empty()) {
        ADD_FAILURE() << watch.Error();
        return last;
    }
    const QRect f = FrameOf(last);
    ADD_FAILURE() << "the window was not framed, or did not come to rest within "
                  << std::chrono::duration_cast<std::chrono::seconds>(kLimit).count() << " s: frame " << f.x()
                  << "," << f.y() << " " << f.width() << "x" << f.height() << ", title bar " << last.frameTop
                  << " high";
    return last;
}

} // namespace testing_support
