#pragma once
// The notices of the update check that the user has seen, kept between runs in notifydb.bin of
// the program folder: a 32-bit count, then per notice a 32-bit length and the bytes of its date
// (as FormatDateText wrote it) and a 32-bit length and the bytes of its text, little-endian.
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

inline constexpr std::string_view kNoticesFileName = "notifydb.bin";

struct Notice {
    std::string Date; // as FormatDateText wrote it, e.g. "7 March 2012"
    std::string Text;
};

struct NoticeTable {
    std::vector<Notice> Notices;
};

// Decodes the bytes of a notices file into `table` (emptied first). A count or a length that
// the bytes cannot hold is an error, not a reason to allocate: false with `error` set, and the
// table keeps the notices read before the damage.
bool DecodeNotices(std::string_view bytes, NoticeTable& table, std::string& error);
std::string EncodeNotices(const NoticeTable& table);

// Fills the state's notices from the file; a missing file gives an empty table and true. An
// unreadable or damaged file is reported and gives false; the notices before the damage stay.
bool LoadNotices(std::string_view path);
// Writes the state's notices (atomically); a failure is reported and gives false.
bool SaveNotices(std::string_view path);

// A notice's d/m/y date as shown and stored: "07/03/2012" gives "7 March 2012". A text that is
// not three numbers, or a month or day out of range, is reported and gives "??/??/????".
std::string FormatDateText(std::string_view text);

// The month's name in shown dates, 1 for "January" ("Jule" for the seventh); "" outside 1..12.
std::string_view MonthName(int month);

} // namespace tavrel
