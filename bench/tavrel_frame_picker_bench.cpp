// The screen-frame picker's view refresh on a large picture, beside a plain drawImage of the
// same area into an image of the view's size.
#include "tavrel/tools/level/frame_picker.h"
#include "tavrel/tools/level/frame_picker_view.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

const QImage& LargePicture() {
    static const QImage picture = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
        }
        return image;
    }();
    return picture;
}

tavrel::FramePicker PickerAtZoom(int zoom) {
    tavrel::FramePicker picker;
    picker.SetPicture(LargePicture().width(), LargePicture().height());
    for (int z = 1; z < zoom; ++z) picker.ZoomIn();
    picker.SetOrigin(1700, 1300);
    picker.LeftDown(40, 30);
    picker.LeftDrag(380, 320);
    return picker;
}

void BM_FrameViewRefresh(benchmark::State& state) {
    const tavrel::FramePicker picker = PickerAtZoom(static_cast<int>(state.range(0)));
    QImage view(tavrel::kFrameViewWidth, tavrel::kFrameViewHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        tavrel::RenderFrameView(LargePicture(), picker, view);
        benchmark::DoNotOptimize(view.constBits());
    }
}
BENCHMARK(BM_FrameViewRefresh)->Arg(1)->Arg(4);

// The standard operation: the same picture area stretched over the view, nothing more.
void BM_PlainDrawImage(benchmark::State& state) {
    const int zoom = static_cast<int>(state.range(0));
    QImage view(tavrel::kFrameViewWidth, tavrel::kFrameViewHeight, QImage::Format_RGB32);
    const QRect source(1700, 1300, tavrel::kFrameViewWidth / zoom, tavrel::kFrameViewHeight / zoom);
    for (auto _ : state) {
        QPainter painter(&view);
        painter.drawImage(view.rect(), LargePicture(), source);
        painter.end();
        benchmark::DoNotOptimize(view.constBits());
    }
}
BENCHMARK(BM_PlainDrawImage)->Arg(1)->Arg(4);

} // namespace
