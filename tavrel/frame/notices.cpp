#include "tavrel/frame/notices.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "tavrel/frame/tavrel_state.h"

#include <cstdint>

namespace tavrel {

namespace {

bool ReadCountedText(platform::BinaryReader& in, std::string& text, std::string_view what,
                     std::string& error) {
    uint32_t length = 0;
    if (!in.U32(length)) {
        error = "the file ends before the length of a " + std::string(what);
        return false;
    }
    if (length > in.Remaining()) {
        error = "a " + std::string(what) + " of " + std::to_string(length) +
                " bytes runs past the end of the file";
        return false;
    }
    return in.Fixed(length, text);
}

} // namespace

bool DecodeNotices(std::string_view bytes, NoticeTable& table, std::string& error) {
    table.Notices.clear();
    platform::BinaryReader in(bytes);
    uint32_t count = 0;
    if (!in.U32(count)) {
        error = "the file is shorter than its count of notices";
        return false;
    }
    // Each notice takes at least its two lengths.
    if (count > in.Remaining() / 8) {
        error = "the count of notices (" + std::to_string(count) + ") is more than the file can hold";
        return false;
    }
    std::vector<Notice> notices;
    notices.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Notice notice;
        if (!ReadCountedText(in, notice.Date, "date", error) ||
            !ReadCountedText(in, notice.Text, "notice", error))
            return false;
        if (notice.Date.empty()) notice.Date = "?\?/?\?/?\?\?\?";
        notices.push_back(std::move(notice));
    }
    table.Notices = std::move(notices);
    return true;
}

std::string EncodeNotices(const NoticeTable& table) {
    platform::BinaryWriter out;
    out.U32(static_cast<uint32_t>(table.Notices.size()));
    for (const Notice& notice : table.Notices) {
        out.U32(static_cast<uint32_t>(notice.Date.size()));
        out.Bytes(notice.Date);
        out.U32(static_cast<uint32_t>(notice.Text.size()));
        out.Bytes(notice.Text);
    }
    return out.Take();
}

bool LoadNotices(std::string_view path) {
    NoticeTable& table = State().Notices;
    table.Notices.clear();
    if (!FileExists(path)) return true;
    std::string bytes;
    std::string error;
    if (platform::ReadFileBytes(path, bytes, &error) && DecodeNotices(bytes, table, error)) return true;
    table.Notices.clear();
    platform::Ui().Message("Error trying to read previous Warnings about online-updates\r\nError: " + error,
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
}

bool SaveNotices(std::string_view path) {
    std::string error;
    if (platform::WriteFileAtomic(path, EncodeNotices(State().Notices), &error)) return true;
    platform::Ui().Message("Error saving Warnings of on-line updates\r\nError: " + error,
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
}

} // namespace tavrel
