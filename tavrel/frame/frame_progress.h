#pragma once
// Long steps of the frame report how far they are through these callbacks, so that the caller
// can drive the progress window while the plain code stays free of windows.
#include <functional>
#include <string_view>

namespace tavrel {

// Receives the fraction done, 0 to 1.
using ProgressFn = std::function<void(double fraction)>;
// Receives the text of the step that begins.
using StepFn = std::function<void(std::string_view text)>;

} // namespace tavrel
