// Feeds arbitrary files to Pennick's search in files. The first byte picks the mode and whether
// the text is searched as 16-bit text, the second the length of the search text that follows;
// the rest is the file. A file searched from the disk gives the hit the search of the same
// bytes in memory gives, also when the searcher has read a longer file before; a hit lies
// within the file; an exact search finds the first place where the folded file holds the
// folded text, and only there.
#include "fuzz/fuzz_support.h"
#include "pennick/find_files.h"
#include "pennick/search_engine.h"
#include "platform/text_compare.h"
#include "shared/path_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

const std::string& Folder() {
    static const std::string folder = fuzz_support::MakeProcessFolder("fuzz_pennick_find");
    return folder;
}

// The file search of `content` gives what the search in memory gives.
void CheckFileSearch(pennick::FileSearcher& searcher, std::string_view content, std::string_view findText,
                     const pennick::FileSearchOptions& options, const std::string& path) {
    fuzz_support::WriteOrTrap(path, content);
    const pennick::SearchHit onDisk = searcher.Search(path);
    pennick::SearchZone zone;
    const pennick::SearchHit inMemory =
        pennick::SearchText(content, findText, options.mode, 1, true, options.unicode, zone);
    Check(onDisk.found == inMemory.found && !onDisk.stopped);
    if (!onDisk.found) return;
    Check(onDisk.start == inMemory.start && onDisk.end == inMemory.end);
    const long size = static_cast<long>(content.size());
    Check(onDisk.start >= 1 && onDisk.start <= onDisk.end && onDisk.end <= size + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    pennick::FileSearchOptions options;
    options.mode = pennick::kExactMatching + data[0] % 3;
    options.unicode = (data[0] & 4) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string_view findText = rest.substr(0, data[1] % 64);
    const std::string_view content = rest.substr(findText.size());

    pennick::FileSearcher searcher(findText, options);
    CheckFileSearch(searcher, content, findText, options, JoinPath(Folder(), "long.txt"));
    // The same searcher on a shorter file: nothing of the longer one may be found in it.
    CheckFileSearch(searcher, content.substr(0, content.size() / 2), findText, options,
                    JoinPath(Folder(), "short.txt"));

    if (options.mode == pennick::kExactMatching) {
        const std::string folded = platform::FoldCaseText(content);
        const std::string word =
            platform::FoldCaseText(options.unicode ? WidenText(findText) : std::string(findText));
        const size_t at = folded.find(word);
        const pennick::SearchHit hit = pennick::SearchFile(JoinPath(Folder(), "long.txt"), findText, options);
        Check(hit.found == (at != std::string::npos));
        if (hit.found)
            Check(hit.start == static_cast<long>(at) + 1 &&
                  hit.end == hit.start + static_cast<long>(word.size()));
    }
    return 0;
}
