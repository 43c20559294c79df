// Feeds arbitrary bytes to the reader of the notices file. What it reads saves and reads back
// the same. A damaged file is refused with a reason; the table then holds the notices read
// before the damage: exactly the first ones of the file, nothing left from before.
#include "tavrel/frame/notices.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool SameNotices(const tavrel::NoticeTable& a, const tavrel::NoticeTable& b) {
    if (a.Notices.size() != b.Notices.size()) return false;
    for (size_t i = 0; i < a.Notices.size(); ++i)
        if (a.Notices[i].Date != b.Notices[i].Date || a.Notices[i].Text != b.Notices[i].Text) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::NoticeTable table;
    table.Notices.push_back({"01/01/2000", "left from before"});
    std::string error;
    if (!tavrel::DecodeNotices(bytes, table, error)) {
        if (error.empty()) __builtin_trap();
        if (bytes.size() < 4) {
            if (!table.Notices.empty()) __builtin_trap();
            return 0;
        }
        // The same file with its count cut to the notices kept reads whole, and reads those.
        const auto kept = static_cast<uint32_t>(table.Notices.size());
        const uint32_t count = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                               static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
        if (kept >= count) __builtin_trap();
        std::string cut(bytes);
        for (int k = 0; k < 4; ++k) cut[static_cast<size_t>(k)] = static_cast<char>(kept >> (8 * k) & 0xFF);
        tavrel::NoticeTable first;
        if (!tavrel::DecodeNotices(cut, first, error) || !SameNotices(first, table)) __builtin_trap();
        return 0;
    }
    const std::string saved = tavrel::EncodeNotices(table);
    if (saved.size() > bytes.size() + 16 * table.Notices.size()) __builtin_trap();
    tavrel::NoticeTable again;
    if (!tavrel::DecodeNotices(saved, again, error)) __builtin_trap();
    if (!SameNotices(again, table)) __builtin_trap();
    return 0;
}
