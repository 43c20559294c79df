/*
 * Reads and writes the seen update-check notices as a length-prefixed binary file, and turns a
 * d/m/y date text into the form shown and stored. LoadNotices reads the file's bytes and hands
 * them to DecodeNotices, which fills the state's table one length and text at a time through
 * ReadCountedText. SaveNotices goes the other way through EncodeNotices and an atomic write. Both
 * show a message box and return false on failure. FormatDateText splits the text at slashes,
 * checks the pieces with NumericField and InRange, and names the month with MonthName; any failed
 * check shows a message and returns the placeholder date.
 */
#include "tavrel/frame/notices.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "tavrel/frame/tavrel_state.h"

#include <algorithm>
#include <cstdint>

namespace tavrel {

namespace {

// Reads a 32-bit length, then that many bytes. `what` only names the item in the error text. The
// length is checked against the bytes that remain before Fixed reads anything, so a damaged length
// fails with a message instead of leading to a huge read.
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

// The table is emptied first, so a failed decode never mixes with notices from an earlier load.
bool DecodeNotices(std::string_view bytes, NoticeTable& table, std::string& error) {
    table.Notices.clear();
    platform::BinaryReader in(bytes);
    uint32_t count = 0;
    if (!in.U32(count)) {
        error = "the file is shorter than its count of notices";
        return false;
    }
    // Each notice takes at least its two lengths: a count the file cannot hold reserves nothing
    // more than the file can give.
    table.Notices.reserve(std::min<size_t>(count, in.Remaining() / 8));
    // A 4-byte file with a count of 0 gives an empty table and true. A count of 2 with only one
    // whole notice fails at the second date's length and keeps the first notice.
    for (uint32_t i = 0; i < count; ++i) {
        Notice notice;
        if (!ReadCountedText(in, notice.Date, "date", error) ||
            !ReadCountedText(in, notice.Text, "notice", error))
            return false; // the notices read before the damage stay
        // An empty stored date is shown as the same placeholder that FormatDateText gives for a
        // bad date.
        if (notice.Date.empty()) notice.Date = "?\?/?\?/?\?\?\?";
        table.Notices.push_back(std::move(notice));
    }
    return true;
}

namespace {

// The whole number of a field of digits (blanks around allowed); false when it is not one.
bool NumericField(std::string_view field, std::string& digits) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    // A field of blanks only, such as "  ", is empty after trimming and is not a number.
    if (field.empty()) return false;
    for (const char c : field)
        if (c < '0' || c > '9') return false;
    while (field.size() > 1 && field.front() == '0') field.remove_prefix(1);
    digits = std::string(field);
    return true;
}

// More than two digits is out of range before stoi is called, so a very long field never reaches
// it. Leading zeros were stripped earlier, so "012" arrives as "12" and passes.
bool InRange(const std::string& digits, int low, int high) {
    if (digits.size() > 2) return false;
    const int value = std::stoi(digits);
    return value >= low && value <= high;
}

// Shows the text in a plain OK box and returns the placeholder, so each failing check can return
// this call directly.
std::string DateMessage(std::string_view text) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::None);
    return "?\?/?\?/?\?\?\?";
}

} // namespace

std::string FormatDateText(std::string_view text) {
    std::vector<std::string_view> parts;
    // Splits at every slash and keeps empty pieces. "7//2012" gives three pieces with an empty
    // middle, which NumericField then rejects. "1/2/3/4" gives four pieces.
    for (size_t start = 0;;) {
        const size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (parts.size() != 3) return DateMessage("Internal Error: Invalid date format. Not three fields day/month/year");
    std::string day, month, year;
    if (!NumericField(parts[0], day) || !NumericField(parts[1], month) || !NumericField(parts[2], year))
        return DateMessage("Internal error: invalid date format. Found a not numeric field");
    // The month is checked before the day, so a text wrong in both reports the month. The year
    // only has to be digits, of any length.
    if (!InRange(month, 1, 12)) return DateMessage("Internal error: invalid date format. Month out of range (1/12)");
    if (!InRange(day, 1, 31)) return DateMessage("Internal error: invalid date format. Day out of range (1/31)");
    // "07/03/2012" gives day "7" and month "3", and MonthName(3) is "March". Here stoi cannot
    // overflow, because InRange limited the month to two digits.
    return day + " " + std::string(MonthName(std::stoi(month))) + " " + year;
}

std::string_view MonthName(int month) {
    static constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                                   "Jule",    "August",   "September", "October", "November", "December"};
    // Index month - 1 maps 1 to the first entry. Any other value gives an empty view instead of
    // reading outside the array.
    return month >= 1 && month <= 12 ? kMonths[month - 1] : std::string_view();
}

// Writes the same layout that DecodeNotices reads: the count, then for each notice the date's
// length and bytes, then the text's length and bytes.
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
    // DecodeNotices runs only on bytes that were actually read. Whichever of the two calls fails
    // fills `error` for the message.
    if (platform::ReadFileBytes(path, bytes, &error) && DecodeNotices(bytes, table, error)) return true;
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
