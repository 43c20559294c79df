// Feeds arbitrary text to the reader of the update server's list. Every line it keeps is a line
// of the text with its fields whole; the list reads the same once its LF line ends became CR LF;
// the Updates tab's row of every update is built.
#include "tavrel/plugins/update_list.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool SameLines(const std::vector<tavrel::UpdateListLine>& a, const std::vector<tavrel::UpdateListLine>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].LineKind != b[i].LineKind || a[i].Line != b[i].Line || a[i].Notice.Text != b[i].Notice.Text)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<tavrel::UpdateListLine> lines = tavrel::ReadUpdateList(text);
    for (const tavrel::UpdateListLine& line : lines) {
        if (line.Line.find_first_of("\r\n") != std::string::npos || line.Line.size() > size) __builtin_trap();
        if (line.LineKind == tavrel::UpdateListLine::Kind::Update) {
            const tavrel::UpdateEntry& u = line.Update;
            if ((u.UpdateId + u.InfoFileName + u.UpdateDate).find('#') != std::string::npos) __builtin_trap();
            if (tavrel::UpdateListRow(u, false).size() < 10) __builtin_trap();
        }
        if (line.LineKind == tavrel::UpdateListLine::Kind::Notice) {
            // Line breaks come only from "\n" pairs, as CR LF.
            const std::string& t = line.Notice.Text;
            for (size_t at = t.find_first_of("\r\n"); at != std::string::npos;
                 at = t.find_first_of("\r\n", at + 2))
                if (t[at] != '\r' || at + 1 >= t.size() || t[at + 1] != '\n') __builtin_trap();
        }
    }
    if (!SameLines(lines, tavrel::ReadUpdateList(tavrel::CrlfText(text)))) __builtin_trap();
    return 0;
}
