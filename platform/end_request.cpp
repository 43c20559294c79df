/*
 * Keeps one flag for the whole process that the end was asked for; it is set once and never
 * cleared, and every start checks it.
 */
#include "platform/end_request.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<bool> g_endRequested{false};
} // namespace

void MarkEndRequested() {
    g_endRequested = true;
}

bool EndRequested() {
    return g_endRequested;
}

bool StartRefusedForTheEnd(std::string_view what, std::string& error) {
    if (!EndRequested()) return false;
    error = std::string(what) + ": the program is ending (its end was asked for), so it starts nothing more";
    return true;
}

} // namespace platform
