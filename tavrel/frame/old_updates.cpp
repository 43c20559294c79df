#include "tavrel/frame/old_updates.h"

#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"

namespace tavrel {

namespace {
std::string OldUpdatesPath() {
    return JoinPath(platform::ProgramFolder(), kOldUpdatesFileName);
}
} // namespace

std::vector<std::string> SplitOldUpdates(std::string_view text) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces; // no updates yet, not one with an empty name
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        pieces.emplace_back(
            text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return pieces;
}

void LoadOldUpdates() {
    auto& list = State().DoneUpdateList;
    list.clear();
    const std::string path = OldUpdatesPath();
    if (FileExists(path)) list = SplitOldUpdates(ReadWholeFile(path));
}

bool SaveOldUpdates() {
    std::string text;
    const auto& list = State().DoneUpdateList;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) text += '|';
        text += list[i];
    }
    return WriteTextFile(OldUpdatesPath(), text);
}

} // namespace tavrel
