#pragma once
// The search of one text in three modes: the exact text, or all the words of the search text
// close to each other ("near"), in the same order or in any order. Letter case never counts.
// A near search looks, at each occurrence of the first word, through a window of four times
// the search text's length for the other words.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pennick {

inline constexpr int kExactMatching = 1;
inline constexpr int kNearSameOrder = 2;
inline constexpr int kNearAnyOrder = 3;

// The window of the last near search, 1-based, end excluded; (-1, -1) when a search starts
// afresh. The any-order mode steps past it, so repeated searches do not find the same zone.
struct SearchZone {
    long start = -1;
    long end = -1;
};

struct SearchHooks {
    // Called at each occurrence of the first word, to keep the window alive; true ends the
    // search at once.
    std::function<bool()> serveEvents;
    // How far the search has come, in percent.
    std::function<void(int percent)> showProgress;
};

// A match from `start` to `end` (1-based, end excluded).
struct SearchHit {
    bool found = false;
    bool stopped = false; // ended by serveEvents
    long start = 0;
    long end = 0;
};

// The words searched: the whole text in exact mode, else the text cut at each blank (two
// blanks in a row give an empty word, found wherever it is looked for).
std::vector<std::string> SearchWords(std::string_view findText, int mode);

// Searches `text` from the 1-based `start`: forward, the first occurrence of the first word at
// or after it; backward, the last that ends at or before it. With `widenWords` every word gets
// a NUL after each character, so 16-bit text is found byte by byte.
SearchHit SearchText(std::string_view text, std::string_view findText, int mode, long start, bool forward,
                     bool widenWords, SearchZone& lastZone, const SearchHooks& hooks = {});

// The words as SearchText looks for them: cut as SearchWords does, widened when asked, and
// case folded.
std::vector<std::string> PreparedWords(std::string_view findText, int mode, bool widenWords);
// SearchText on a text that is already case folded (platform::FoldCaseText), with the prepared
// words: for callers that search many texts for the same words.
SearchHit SearchFolded(std::string_view foldedText, const std::vector<std::string>& words, long findTextLength,
                       int mode, long start, bool forward, SearchZone& lastZone, const SearchHooks& hooks = {});

} // namespace pennick
