// The capture's crop on a 3,840 x 2,160 screen with the object at the bottom right of the
// search area, beside a plain row-by-row search of the same area for the first pixel unlike the
// background (the least any crop must read).
#include "tavrel/tools/level/object_capture.h"

#include <QImage>
#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

const QImage& Screen() {
    static const QImage screen = [] {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(qRgb(30, 40, 50));
        const tavrel::CaptureArea area = tavrel::GetCaptureArea(kWidth, kHeight);
        for (int y = area.Bottom - 200; y <= area.Bottom; ++y)
            for (int x = area.Right - 300; x <= area.Right; ++x) image.setPixel(x, y, qRgb(200, x & 255, y & 255));
        return image;
    }();
    return screen;
}

void BM_CropToThumbnail(benchmark::State& state) {
    const tavrel::CaptureArea area = tavrel::GetCaptureArea(kWidth, kHeight);
    QImage thumbnail;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavrel::CropToThumbnail(Screen(), area, thumbnail));
        benchmark::DoNotOptimize(thumbnail.constBits());
    }
}
BENCHMARK(BM_CropToThumbnail)->Unit(benchmark::kMillisecond);

void BM_PlainSearchForTheFirstPixel(benchmark::State& state) {
    const tavrel::CaptureArea area = tavrel::GetCaptureArea(kWidth, kHeight);
    const QImage& screen = Screen();
    for (auto _ : state) {
        const QRgb bg = screen.pixel(area.Left, area.Top);
        int found = -1;
        for (int y = area.Top; y <= area.Bottom && found < 0; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            for (int x = area.Left; x <= area.Right; ++x)
                if (row[x] != bg) {
                    found = y;
                    break;
                }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainSearchForTheFirstPixel)->Unit(benchmark::kMillisecond);

} // namespace
