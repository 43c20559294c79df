/*
 * Finds a search text inside a byte string, with every position 1-based and 0 meaning "not found".
 * Both the text and the words are case folded before they are compared. Each pass of the loop in
 * SearchFolded finds the next occurrence of the first word, forward or backward. It then either
 * returns that occurrence at once, when there is only one word, or cuts a window around it and
 * looks for all the other words inside that window with MatchInZone. The caller's SearchZone is
 * rewritten on every pass, so successive calls share it to skip a window already tried.
 */
#include "pennick/search_engine.h"

#include "platform/text_compare.h"
#include "shared/path_text.h"

#include <algorithm>
#include <cmath>

namespace pennick {

namespace {

constexpr size_t npos = std::string_view::npos;

// 1-based position of the first occurrence at or after `from`; 0 when there is none.
long FindFrom(std::string_view text, std::string_view word, long from) {
    // A start of size+1 is allowed: with "abc" and from 4, an empty word is found at 4, while any
    // other word gives 0.
    if (from < 1 || static_cast<size_t>(from - 1) > text.size()) return 0;
    const size_t at = text.find(word, static_cast<size_t>(from - 1));
    return at == npos ? 0 : static_cast<long>(at) + 1;
}

// 1-based position of the last occurrence that ends at or before `last`; 0 when none.
long FindBackFrom(std::string_view text, std::string_view word, long last) {
    // The 0-based start that still lets the word end by `last`. For example, with a size of 10,
    // `last` 7 and a word of 3, this gives 4: the word covers 1-based 5 to 7, and 5 is returned.
    const long latestStart = std::min(last, static_cast<long>(text.size())) - static_cast<long>(word.size());
    if (latestStart < 0) return 0;
    const size_t at = text.rfind(word, static_cast<size_t>(latestStart));
    return at == npos ? 0 : static_cast<long>(at) + 1;
}

// Both ends count here, although a zone's end is excluded.
bool WithinZone(long position, const SearchZone& zone) {
    return position >= zone.start && position <= zone.end;
}

// Looks for the words in the zone; the match is 1-based within the zone.
bool MatchInZone(std::string_view zone, const std::vector<std::string>& words, int mode, long& matchStart,
                 long& matchEnd) {
    // In same-order mode each word is looked for after the end of the one before it; in any-order
    // mode each word is looked for from the start of the zone.
    std::vector<long> found;
    found.reserve(words.size());
    long from = 1;
    for (const std::string& word : words) {
        const long at = FindFrom(zone, word, mode == kNearSameOrder ? from : 1);
        if (at == 0) return false;
        found.push_back(at);
        from = at + static_cast<long>(word.size());
    }
    matchStart = mode == kNearSameOrder ? found.front() : *std::min_element(found.begin(), found.end());
    // The end follows each word that starts after the end found so far.
    matchEnd = 0;
    // For example, words of 3 and 4 bytes found at 5 and 2: the first gives an end of 8, and the
    // second starts before 8, so the end stays 8.
    for (size_t i = 0; i < words.size(); ++i) {
        if (found[i] > matchEnd) matchEnd = found[i] + static_cast<long>(words[i].size());
    }
    return true;
}

} // namespace

std::vector<std::string> SearchWords(std::string_view findText, int mode) {
    std::vector<std::string> words;
    if (mode != kNearSameOrder && mode != kNearAnyOrder) {
        words.emplace_back(findText);
        return words;
    }
    // Splitting "a b" gives "a" and "b"; a blank at the end, as in "a ", gives a final empty word.
    size_t from = 0;
    for (;;) {
        const size_t blank = findText.find(' ', from);
        words.emplace_back(findText.substr(from, blank == npos ? npos : blank - from));
        if (blank == npos) return words;
        from = blank + 1;
    }
}

std::vector<std::string> PreparedWords(std::string_view findText, int mode, bool widenWords) {
    std::vector<std::string> words = SearchWords(findText, mode);
    // Widening comes before folding, so the folded form matches a widened text that was folded the
    // same way.
    for (std::string& word : words) word = platform::FoldCaseText(widenWords ? WidenText(word) : word);
    return words;
}

SearchHit SearchText(std::string_view text, std::string_view findText, int mode, long start, bool forward,
                     bool widenWords, SearchZone& lastZone, const SearchHooks& hooks) {
    // The whole text is folded again on every call; SearchFolded avoids that when the same text is
    // searched many times.
    const std::string folded = platform::FoldCaseText(text);
    return SearchFolded(folded, PreparedWords(findText, mode, widenWords), static_cast<long>(findText.size()), mode,
                        start, forward, lastZone, hooks);
}

SearchHit SearchFolded(std::string_view haystack, const std::vector<std::string>& words, long findTextLength,
                       int mode, long start, bool forward, SearchZone& lastZone, const SearchHooks& hooks) {
    // For example, a search text "ab cd" of 5 bytes gives a reach of 20.
    const long length = static_cast<long>(haystack.size());
    const long reach = 4 * findTextLength;
    // Needs at least one word; SearchWords always returns one.
    const std::string& first = words.front();
    const long firstLength = static_cast<long>(first.size());

    SearchHit hit;
    for (;;) {
        const long d = forward ? FindFrom(haystack, first, start) : FindBackFrom(haystack, first, start);
        // The hook is called before the miss is checked, so it also runs on the last, empty
        // lookup; when both happen, the miss takes the place of the stop.
        const bool stopRequested = hooks.serveEvents && hooks.serveEvents();
        if (d == 0) return hit;
        if (stopRequested) {
            hit.stopped = true;
            return hit;
        }
        if (hooks.showProgress) {
            // Going backward, progress is counted from the end: with a length of 200 and d at 50,
            // this gives 25% forward and 75% backward.
            const double done = length == 0 ? 100.0 : (forward ? d : length - d) * 100.0 / length;
            hooks.showProgress(static_cast<int>(std::nearbyint(done)));
        }
        // Exact mode, or a near search with a single word: the first occurrence is the hit.
        if (words.size() == 1) {
            hit.found = true;
            hit.start = d;
            hit.end = d + firstLength;
            return hit;
        }

        long n = 0;
        long f = 0;
        if (mode == kNearSameOrder) {
            n = d;
            f = std::min(d + reach, length + 1);
        } else {
            n = std::max(d - reach, 1L);
            f = std::min(d + reach, length + 1);
            // When the new window touches the last one, it moves past it. For example, with a last
            // zone of (10, 30), a reach of 20 and d at 35, n is 15, which lies inside that zone,
            // so a forward search uses 30 to 50 instead.
            if (WithinZone(n, lastZone) || WithinZone(f, lastZone)) {
                if (forward) {
                    n = lastZone.end;
                    f = std::min(lastZone.end + reach, length + 1);
                } else {
                    f = lastZone.start;
                    n = std::max(lastZone.start - reach, 1L);
                }
            }
        }
        // The zone is stored before the empty check, so the next call sees it even when nothing
        // was searched.
        lastZone = {n, f};
        // A window of zero width, such as n equal to f, ends the search with no hit.
        if (f - n < 1) return hit;

        long matchStart = 0;
        long matchEnd = 0;
        const std::string_view zone = haystack.substr(static_cast<size_t>(n - 1), static_cast<size_t>(f - n));
        if (MatchInZone(zone, words, mode, matchStart, matchEnd)) {
            hit.found = true;
            // Positions in the zone are turned into text positions: with n at 15 and matchStart at
            // 3, the hit starts at 17.
            hit.start = n + matchStart - 1;
            hit.end = n + matchEnd - 1;
            return hit;
        }
        // The next lookup starts from the window's start n, not from d. When it would equal the
        // start just used, it moves on by one, so the same lookup is not run again.
        long next = forward ? n + firstLength : n - 1;
        if (next == start) next += forward ? 1 : -1;
        start = next;
    }
}

} // namespace pennick
