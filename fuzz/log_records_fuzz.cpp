// Feeds arbitrary bytes to Dunmoral's reading of the engine's shared block. The input is the block;
// its first bytes, taken four at a time, are the notices that name the records to read (any
// offset, as a writer may send). Every record read lies inside the block and ends at its NUL;
// the lines made from them fit their slots, and the shown text stays within the edit box.
#include "dunmoral/log_channel.h"
#include "dunmoral/log_lines.h"

#include <cstddef>
#include <cstdint>
#include <array>
#include <cstring>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const unsigned char> block(data, size);
    dunmoral::LogState state;
    if (size > 0) {
        state.SetShowRepeats((data[0] & 1) != 0);
        state.SetVisibleLineCount(dunmoral::VisibleLinesForHeight(data[0] * 4));
    }
    uint32_t tick = 0xFFFFFF00u; // the tick count wraps during the run
    for (size_t at = 0; at + dunmoral::kNoticeBytes <= size && at < 64 * dunmoral::kNoticeBytes;
         at += dunmoral::kNoticeBytes) {
        uint32_t offset = 0;
        if (!dunmoral::DecodeNotice(block.subspan(at, dunmoral::kNoticeBytes), offset)) __builtin_trap();
        if (dunmoral::EncodeNotice(offset) != std::array<unsigned char, dunmoral::kNoticeBytes>{
                                                  data[at], data[at + 1], data[at + 2], data[at + 3]})
            __builtin_trap();
        // Offsets as sent, and folded into the block so that most of them name a record.
        for (const uint64_t wanted : {uint64_t{offset}, size == 0 ? uint64_t{0} : uint64_t{offset % size}}) {
            dunmoral::EngineLogRecord record;
            if (!dunmoral::ReadEngineLogRecord(block, wanted, record)) continue;
            if (wanted >= size || record.text.size() > size - wanted - 1 ||
                data[wanted + 1 + record.text.size()] != 0 ||
                std::memchr(record.text.data(), 0, record.text.size()) != nullptr ||
                std::memcmp(record.text.data(), data + wanted + 1, record.text.size()) != 0)
                __builtin_trap();
            tick += static_cast<uint32_t>(record.text.size()) * 977u;
            const auto line = state.TakeRecord(tick, record.indent, record.text);
            if (line && (line->size() > dunmoral::kLineSlotBytes - 1 || line->size() < 2 ||
                         line->compare(line->size() - 2, 2, "\r\n") != 0))
                __builtin_trap();
            if (state.ShownText().size() > dunmoral::kShownTextBytes - 1 ||
                state.Ring().size() > static_cast<size_t>(dunmoral::kMaxVisibleLines))
                __builtin_trap();
        }
    }
    // A datagram of any other length is no notice.
    uint32_t ignored = 0;
    if (size != dunmoral::kNoticeBytes && dunmoral::DecodeNotice(block, ignored)) __builtin_trap();
    return 0;
}
