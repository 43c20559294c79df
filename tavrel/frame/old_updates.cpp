#include "tavrel/frame/old_updates.h"

#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"

#include <algorithm>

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
    // One that cannot be read lists none: the save keeps what it holds.
    if (FileExists(path)) list = SplitOldUpdates(ReadWholeFile(path));
}

bool SaveOldUpdates() {
    // What the file holds stays in it: the list lacks it where the file could not be read at the
    // start, and a file that cannot be read now is not written over.
    const std::string path = OldUpdatesPath();
    const FileRead read = ReadFileOrProblem(path);
    if (read.Failed()) {
        WriteProgramLog(read.Refusal(path));
        return false;
    }
    std::vector<std::string> list = SplitOldUpdates(read.Bytes);
    for (const std::string& done : State().DoneUpdateList)
        if (std::find(list.begin(), list.end(), done) == list.end()) list.push_back(done);
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) text += '|';
        text += list[i];
    }
    return WriteTextFile(path, text);
}

} // namespace tavrel
