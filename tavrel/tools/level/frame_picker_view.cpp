/*
 * Draws the picker's view into a view-sized image. It copies the visible picture pixels scaled by
 * the zoom and fills grey where the picture ends. It then marks the selection by inverting its
 * area, or draws an inverting cross when only one corner is set.
 */
#include "tavrel/tools/level/frame_picker_view.h"

#include "shared/widgets/controls.h"

#include <QPainter>
#include <algorithm>

namespace tavrel {

namespace {

// Lines drawn by inverting what lies under them, so that they show on any picture.
void DrawCross(QPainter& painter, const FramePicker& picker, const FramePoint& at) {
    const int32_t z = picker.Zoom();
    // The cross is centred on the top-left view pixel of the corner's square.
    const FramePoint centre = picker.ViewAt(at.X, at.Y);
    // Ten picture pixels up and down, eight left and right.
    painter.drawLine(centre.X, centre.Y - z * 10, centre.X, centre.Y + z * 10);
    painter.drawLine(centre.X - z * 8, centre.Y, centre.X + z * 8, centre.Y);
}

} // namespace

QImage RenderFrameView(const QImage& picture, const FramePicker& picker) {
    QImage view(kFrameViewWidth, kFrameViewHeight, QImage::Format_RGB32);
    RenderFrameView(picture, picker, view);
    return view;
}

void RenderFrameView(const QImage& picture, const FramePicker& picker, QImage& view) {
    const int32_t z = picker.Zoom();
    // The picture pixels that the view covers, cut to the picture.
    const int32_t cols = (kFrameViewWidth + z - 1) / z;
    const int32_t rows = (kFrameViewHeight + z - 1) / z;
    const int32_t w = std::clamp(picture.width() - picker.OriginX(), 0, cols);
    const int32_t h = std::clamp(picture.height() - picker.OriginY(), 0, rows);
    {
        QPainter painter(&view);
        // The grey fill is needed only when the picture leaves part of the view uncovered.
        if (w * z < kFrameViewWidth || h * z < kFrameViewHeight) view.fill(kFrameViewBackground);
        if (w > 0 && h > 0)
            painter.drawImage(QRect(0, 0, w * z, h * z), picture,
                              QRect(picker.OriginX(), picker.OriginY(), w, h));
    }
    const FramePoint s = picker.Start();
    const FramePoint e = picker.End();
    // InvertArea is called here, after the block has ended its painter.
    if (s.IsSet() && e.IsSet()) {
        const FramePoint a = picker.ViewAt(s.X, s.Y);
        const FramePoint b = picker.ViewAt(e.X, e.Y);
        InvertArea(view, std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
        return;
    }
    if (!s.IsSet() && !e.IsSet()) return;
    QPainter painter(&view);
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    // Inversion makes the cross show on any picture; it goes at whichever corner is set.
    DrawCross(painter, picker, s.IsSet() ? s : e);
}

} // namespace tavrel
