/*
 * Classifies the line breaks of a file and rewrites editor text to one kind. LineBreakKinds scans
 * once and collects one bit per kind of break found. LineEndsOf maps a single bit to its kind and
 * several bits to Mixed, while MixedLineEndsText names the kinds when more than one bit is set.
 * WithLineEnds replaces only CR LF pairs, so it expects text whose breaks are already CR LF.
 */
#include "shared/line_ends.h"

#include <vector>

namespace {

// The kinds of line break found, as bits.
constexpr unsigned kCrLfBreak = 1, kLfBreak = 2, kCrBreak = 4;

unsigned LineBreakKinds(std::string_view bytes) {
    unsigned kinds = 0;
    for (size_t i = bytes.find_first_of("\r\n"); i != std::string_view::npos;
         i = bytes.find_first_of("\r\n", i + 1)) {
        if (bytes[i] == '\n') {
            kinds |= kLfBreak;
        } else if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            kinds |= kCrLfBreak;
            // Skips the LF of the pair so it is not counted again as a bare LF; "a\r\nb\n" gives
            // kCrLfBreak | kLfBreak, 3.
            ++i;
        } else {
            kinds |= kCrBreak;
        }
        // With all three bits set no later break can change the result, so the scan stops early.
        if (kinds == (kCrLfBreak | kLfBreak | kCrBreak)) break;
    }
    return kinds;
}

} // namespace

LineEnds LineEndsOf(std::string_view bytes) {
    switch (LineBreakKinds(bytes)) {
    case 0:
        return LineEnds::None;
    case kCrLfBreak:
        return LineEnds::CrLf;
    case kLfBreak:
        return LineEnds::Lf;
    case kCrBreak:
        return LineEnds::Cr;
    default:
        return LineEnds::Mixed;
    }
}

std::string WithLineEnds(std::string_view editorText, LineEnds ends) {
    const std::string_view lineEnd = ends == LineEnds::Lf ? "\n" : ends == LineEnds::Cr ? "\r" : "";
    if (lineEnd.empty()) return std::string(editorText);
    std::string out;
    out.reserve(editorText.size());
    for (size_t from = 0;;) {
        const size_t at = editorText.find("\r\n", from);
        if (at == std::string_view::npos) {
            out.append(editorText.substr(from));
            return out;
        }
        out.append(editorText.substr(from, at - from)).append(lineEnd);
        from = at + 2;
    }
}

std::string MixedLineEndsText(std::string_view bytes) {
    const unsigned kinds = LineBreakKinds(bytes);
    // Clearing the lowest set bit leaves zero only for a single bit or none: 1 & 0 is 0, but 3 & 2
    // is 2.
    if ((kinds & (kinds - 1)) == 0) return {}; // one kind or none
    std::vector<std::string_view> names;
    if (kinds & kCrLfBreak) names.push_back("CR LF");
    if (kinds & kLfBreak) names.push_back("LF");
    if (kinds & kCrBreak) names.push_back("CR");
    std::string text = "mixed line ends (";
    for (size_t i = 0; i < names.size(); ++i)
        text.append(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ").append(names[i]);
    return text + ")";
}
