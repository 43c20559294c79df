#pragma once
// Fetches one file over HTTP(S) into a local file while a label and a bar of the caller's window
// show the progress. Runs on the UI thread; the window is kept alive by yielding to the event
// loop between reads.
#include <cstdint>
#include <string>
#include <string_view>

class QLabel;
class QProgressBar;

namespace tavrel {

// A stop request: cleared when a download starts, tested before every read.
extern bool DownloadBreak;
// Seconds without a byte that end a download (tests shorten it).
extern int DownloadStallSeconds;

// The largest list or information file, and the largest update.
inline constexpr uint64_t kDownloadListCap = uint64_t{1} << 20;
inline constexpr uint64_t kDownloadUpdateCap = uint64_t{2} << 30;

// Downloads `url` (http or https only, also for every redirect; certificates verified) into
// `target`. Only a 2xx reply is a file: an error page, or a redirect when `reload` forbids
// following it, fails. The body goes to a temporary file beside the target that replaces the
// target only on success, so a failure leaves any old target as it was. More than `maxBytes`
// fails. `label` and `bar` may be null. `error` is "" on success, else the reason.
bool DownloadUrlFile(std::string_view url, std::string_view target, QLabel* label, QProgressBar* bar,
                     std::string& error, bool reload, uint64_t maxBytes);

// The address as it is requested: every byte of its path part (from the first "/" after the
// host) that an address cannot hold as it is (a blank, a control, a letter beyond ASCII, "%"
// that starts no escape, ...) is written as a "%" escape of its UTF-8 bytes.
std::string EscapeUrlPath(std::string_view url);

// The label text of a download: the address's last part and the two sizes,
// e.g. "dll_update_list.txt (12 Kb / 40 Kb)".
std::string DownloadLabelText(std::string_view url, double received, double expected);

} // namespace tavrel
