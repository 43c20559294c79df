#include "dunmoral/log_lines.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dunmoral {

std::string FormatPrefix(int32_t elapsed) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%7d: ", static_cast<int>(elapsed));
    return std::string(buffer, static_cast<std::size_t>(n));
}

LogLine BuildLogLine(int32_t elapsed, int8_t indent, std::string_view text, bool showRepeats) {
    int8_t level = indent;
    while (!text.empty() && text.front() == '\t') {
        text.remove_prefix(1);
        // The level is a signed byte, as the engine sends it: many TABs wrap around.
        level = static_cast<int8_t>(static_cast<uint8_t>(level) + kTabLevel);
    }
    const std::string prefix = FormatPrefix(elapsed);

    LogLine out;
    out.line = prefix;
    if (level > 0) out.line.append(2 * static_cast<std::size_t>(level), ' ');
    // Prefix and indentation take at most 13 + 254 bytes, so the text always has room.
    const std::size_t room = kLineSlotBytes - 1 - 2 - out.line.size();
    out.line.append(text.substr(0, room));
    out.line.append("\r\n");

    out.key = showRepeats ? prefix + " " + std::string(text) : std::string(text);
    return out;
}

int VisibleLinesForHeight(int clientHeight) {
    int lines = clientHeight / 16;
    if (clientHeight % 16 > 11) ++lines;
    return std::clamp(lines, 1, kMaxVisibleLines);
}

void LogState::SetVisibleLineCount(int count) {
    visibleLineCount_ = std::clamp(count, 1, kMaxVisibleLines);
}

std::optional<std::string> LogState::TakeRecord(uint32_t tick, int8_t indent, std::string_view text) {
    if (!haveFirstTick_) {
        haveFirstTick_ = true;
        firstTick_ = tick;
    }
    const auto elapsed = static_cast<int32_t>(tick - firstTick_);
    LogLine built = BuildLogLine(elapsed, indent, text, showRepeats_);
    if (built.key == previousKey_) return std::nullopt;
    previousKey_ = std::move(built.key);

    const auto keep = static_cast<std::size_t>(visibleLineCount_ - 1);
    while (ring_.size() > keep) ring_.pop_front();
    ring_.push_back(built.line);
    RebuildShownText();
    // Long lines can overflow the edit box's text before the ring is full: the oldest go.
    while (ring_.size() > 1 && shownText_.size() > kShownTextBytes - 1) {
        ring_.pop_front();
        RebuildShownText();
    }
    return std::move(built.line);
}

void LogState::RebuildShownText() {
    shownText_.clear();
    for (const std::string& line : ring_) shownText_ += line;
    while (!shownText_.empty() && (shownText_.back() == '\r' || shownText_.back() == '\n'))
        shownText_.pop_back();
}

namespace {

bool Failed(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

} // namespace

bool StartLogFile(const std::string& nativePath, std::string* error) {
    // The kernel follows the links to the file; the file keeps its inode, its other names and
    // its mode. Nothing of the old log is worth keeping, so it need not be replaced in one step.
    if (!platform::ReadOnlyRefusal(platform::ProgramPath(nativePath)).empty())
        return Failed(error, "the file is read-only");
    const int fd = ::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Failed(error, std::strerror(errno));
    if (::close(fd) != 0) return Failed(error, std::strerror(errno));
    return true;
}

bool AppendLogFile(const std::string& nativePath, std::string_view text, std::string* error) {
    const int fd = ::open(nativePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Failed(error, std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int reason = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return Failed(error, std::strerror(reason));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return Failed(error, std::strerror(errno));
    return true;
}

} // namespace dunmoral
