#include "tests/support/settled_place.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace testing_support {

QRect FrameOf(const ServerPlace& p) {
    return QRect(p.x - p.frameLeft, p.y - p.frameTop, p.width + p.frameLeft + p.frameRight,
                 p.height + p.frameTop + p.frameBottom);
}

ServerPlace SettledPlace(QWidget& window) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    ServerPlace last;
    int agreeing = 0;
    while (std::chrono::steady_clock::now() < limit) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) continue;
        ServerPlace place;
        std::string error;
        if (!ReadServerPlace(window.winId(), place, error)) {
            ADD_FAILURE() << error;
            return place;
        }
        const bool agrees =
            place.frameTop > 0 && QRect(place.x, place.y, place.width, place.height) == window.geometry();
        agreeing = agrees && place == last ? agreeing + 1 : 0;
        last = place;
        if (agreeing == 3) return place;
    }
    const QRect f = FrameOf(last);
    ADD_FAILURE() << "the window was not framed, or did not come to rest: frame " << f.x() << "," << f.y()
                  << " " << f.width() << "x" << f.height() << ", title bar " << last.frameTop << " high";
    return last;
}

} // namespace testing_support
