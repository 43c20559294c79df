#pragma once
// The lines of the log window: each record of the engine becomes one line with the
// milliseconds since the first record, its indentation and its text; a line that repeats the
// previous one is dropped; the newest lines are kept in a small ring and joined into the text
// of the edit box. Plain C++: the window only shows ShownText().
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace dunmoral {

// Fixed sizes of the window's buffers, each with room for its terminating NUL.
inline constexpr std::size_t kLineSlotBytes = 512;    // one shown line with its CR LF
inline constexpr std::size_t kShownTextBytes = 10240; // the joined lines of the edit box
inline constexpr int kMaxVisibleLines = 40;
inline constexpr int kStartVisibleLines = 5;
// Each leading TAB of a text adds this much to its level.
inline constexpr int kTabLevel = 5;

// "%7d: ": the elapsed milliseconds, right-aligned in at least 7 characters.
std::string FormatPrefix(int32_t elapsed);

struct LogLine {
    std::string line; // prefix, indentation, text and CR LF, as shown and logged
    std::string key;  // what a repeat is recognised by
};

// Builds the line and the repeat key of one record (indent byte and text up to its NUL).
// Leading TABs are not shown: each adds kTabLevel to the level, which wraps as a signed
// byte; only a level above 0 indents, by two blanks a level. A line that would not fit its
// slot keeps its first kLineSlotBytes - 3 bytes and its CR LF. The key is the text without
// its leading TABs, or with `showRepeats` the prefix, a blank and that text; it is never cut,
// so two long texts that differ only late are still told apart.
LogLine BuildLogLine(int32_t elapsed, int8_t indent, std::string_view text, bool showRepeats);

// The number of lines the ring keeps for an edit box whose client area is `clientHeight`
// pixels high: one a 16 pixels, one more when at least 12 pixels remain; 1 to 40.
int VisibleLinesForHeight(int clientHeight);

// The log window's state, alive as long as the program.
class LogState {
  public:
    // Takes one record that arrived at `tick` (milliseconds, 32-bit). Returns the line to
    // append to the log file, or nothing when the record repeats the previous line; the ring
    // and ShownText() are updated for a line that is taken.
    std::optional<std::string> TakeRecord(uint32_t tick, int8_t indent, std::string_view text);

    bool ShowRepeats() const { return showRepeats_; }
    // Changes the form of the key from the next record on; the previous key stays.
    void SetShowRepeats(bool on) { showRepeats_ = on; }

    int VisibleLineCount() const { return visibleLineCount_; }
    // The ring is not trimmed here; the next record trims it.
    void SetVisibleLineCount(int count);

    // The ring's lines joined, oldest first, without the line break at its end.
    const std::string& ShownText() const { return shownText_; }
    const std::deque<std::string>& Ring() const { return ring_; }

  private:
    void RebuildShownText();

    bool haveFirstTick_ = false;
    uint32_t firstTick_ = 0;
    bool showRepeats_ = false;
    std::string previousKey_;
    std::deque<std::string> ring_; // front is the oldest line
    int visibleLineCount_ = kStartVisibleLines;
    std::string shownText_;
};

// Starts the log of a new run at `nativePath`: the log of the last run is emptied where it
// stands, so that a log reached through a symbolic link stays a link, every name of the file
// shows the new log and its mode stays; a missing log is made. A read-only log is refused and
// left as it is. False, with the reason, when the log cannot be started.
bool StartLogFile(const std::string& nativePath, std::string* error = nullptr);
// Appends `text` to the file at `nativePath` (created when missing). False, with the system's
// reason, when the file cannot be opened or written; the caller goes on without it.
bool AppendLogFile(const std::string& nativePath, std::string_view text, std::string* error = nullptr);

} // namespace dunmoral
