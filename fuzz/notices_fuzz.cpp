// Feeds arbitrary bytes to the reader of the notices file. What it reads saves and reads back
// the same; a damaged file is refused with a reason and leaves the table empty.
#include "tavrel/frame/notices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::NoticeTable table;
    table.Notices.push_back({"01/01/2000", "left from before"});
    std::string error;
    if (!tavrel::DecodeNotices(bytes, table, error)) {
        if (error.empty() || !table.Notices.empty()) __builtin_trap();
        return 0;
    }
    const std::string saved = tavrel::EncodeNotices(table);
    if (saved.size() > bytes.size() + 16 * table.Notices.size()) __builtin_trap();
    tavrel::NoticeTable again;
    if (!tavrel::DecodeNotices(saved, again, error)) __builtin_trap();
    if (again.Notices.size() != table.Notices.size()) __builtin_trap();
    for (size_t i = 0; i < table.Notices.size(); ++i)
        if (again.Notices[i].Date != table.Notices[i].Date || again.Notices[i].Text != table.Notices[i].Text)
            __builtin_trap();
    return 0;
}
