#pragma once
// The notices of the update check that the user has seen, kept between runs in notifydb.bin of
// the program folder: a 32-bit count, then per notice a 32-bit length and the bytes of its date
// ("dd/mm/yyyy") and a 32-bit length and the bytes of its text, little-endian.
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

inline constexpr std::string_view kNoticesFileName = "notifydb.bin";

struct Notice {
    std::string Date; // "dd/mm/yyyy"
    std::string Text;
};

struct NoticeTable {
    std::vector<Notice> Notices;
};

// Decodes the bytes of a notices file into `table` (emptied first). A count or a length that
// the bytes cannot hold is an error, not a reason to allocate: false with `error` set.
bool DecodeNotices(std::string_view bytes, NoticeTable& table, std::string& error);
std::string EncodeNotices(const NoticeTable& table);

// Fills the state's notices from the file; a missing file gives an empty table and true. An
// unreadable or damaged file is reported, leaves the table empty and gives false.
bool LoadNotices(std::string_view path);
// Writes the state's notices (atomically); a failure is reported and gives false.
bool SaveNotices(std::string_view path);

} // namespace tavrel
