#pragma once
// What the screen-frame picker's view shows: the visible part of the picture at the zoom, plain
// grey where the view reaches past the picture, the selection inverted, or a cross at a corner
// set alone.
#include "tavrel/tools/level/frame_picker.h"

#include <QImage>

namespace tavrel {

// The colour of the view where there is no picture.
inline constexpr QRgb kFrameViewBackground = 0xFF808080;

// The view, kFrameViewWidth x kFrameViewHeight pixels. Each picture pixel is a square of zoom x
// zoom view pixels, so the view and the mouse agree on every pixel.
QImage RenderFrameView(const QImage& picture, const FramePicker& picker);

// Draws into an existing view image (of the view's size), which saves the allocation when the
// view is refreshed often.
void RenderFrameView(const QImage& picture, const FramePicker& picker, QImage& view);

} // namespace tavrel
