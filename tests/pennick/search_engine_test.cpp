#include "pennick/search_engine.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace pennick;

namespace {

// The matched text, or "-" when there is no match.
std::string Find(std::string_view text, std::string_view what, int mode, long start, bool forward) {
    SearchZone zone;
    const SearchHit hit = SearchText(text, what, mode, start, forward, false, zone);
    if (!hit.found) return "-";
    return std::string(
        text.substr(static_cast<size_t>(hit.start - 1), static_cast<size_t>(hit.end - hit.start)));
}

} // namespace

TEST(SearchEngine, ThreeModesInBothDirections) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    struct Case {
        const char* what;
        int mode;
        long start;
        bool forward;
        const char* match;
    };
    const std::vector<Case> cases = {
        {"QUICK", kExactMatching, 1, true, "quick"},
        {"the", kExactMatching, 2, true, "the"},   // the second "the"
        {"THE", kExactMatching, 33, false, "The"}, // backward: must end at or before 33
        {"THE", kExactMatching, 34, false, "the"},
        {"quick fox", kExactMatching, 1, true, "-"},
        {"quick fox", kNearSameOrder, 1, true, "quick brown fox"}, // a word between, within reach
        {"fox quick", kNearSameOrder, 1, true, "-"},               // not in reverse order
        {"fox quick", kNearAnyOrder, 1, true, "quick brown fox"},  // from the first to the end of the other
        {"quick dog", kNearSameOrder, 1, true, "-"},               // beyond four times the text's length
        {"lazy dog", kNearSameOrder, 1, true, "lazy dog"},         // ends at the very end of the text
        {"dog lazy", kNearAnyOrder, 1, true, "lazy dog"},
        {"over jumps", kNearAnyOrder, 43, false, "jumps over"},
        {"jumps over", kNearSameOrder, 43, false, "jumps over"},
        {"fox", kNearAnyOrder, 1, true, "fox"}, // one word: the exact match
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(text, c.what, c.mode, c.start, c.forward), c.match)
            << c.what << " mode " << c.mode << (c.forward ? " forward from " : " backward from ") << c.start;
    }
}

TEST(SearchEngine, WordsAreCutAtEachBlank) {
    EXPECT_EQ(SearchWords("a  b", kNearSameOrder), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SearchWords("a  b", kExactMatching), (std::vector<std::string>{"a  b"}));
    // An empty word is found wherever it is looked for.
    EXPECT_EQ(Find("x a b", "a  b", kNearSameOrder, 1, true), "a b");
}

TEST(SearchEngine, AnyOrderStepsPastTheZoneItLastExamined) {
    // Near-mode searches from the last hit: the same zone is not examined twice.
    const std::string text = "cat and dog ............................ dog and cat";
    SearchZone zone;
    SearchHit hit = SearchText(text, "dog cat", kNearAnyOrder, 1, true, false, zone);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.start, 1);
    EXPECT_EQ(zone.start, 1);
    hit = SearchText(text, "dog cat", kNearAnyOrder, hit.end, true, false, zone);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(text.substr(static_cast<size_t>(hit.start - 1)), "dog and cat");
    hit = SearchText(text, "dog cat", kNearAnyOrder, hit.end, true, false, zone);
    EXPECT_FALSE(hit.found);
}

TEST(SearchEngine, WidenedWordsFindSixteenBitText) {
    const std::string utf16("h\0e\0l\0l\0o\0 \0W\0o\0r\0l\0d\0", 22);
    SearchZone zone;
    EXPECT_TRUE(SearchText(utf16, "WORLD", kExactMatching, 1, true, true, zone).found);
    EXPECT_FALSE(SearchText(utf16, "WORLD", kExactMatching, 1, true, false, zone).found);
    EXPECT_TRUE(SearchText(utf16, "world hello", kNearAnyOrder, 1, true, true, zone).found);
}

TEST(SearchEngine, HooksShowProgressAndCanStopTheSearch) {
    const std::string text = "ab ab ab ab";
    std::vector<int> percents;
    int served = 0;
    SearchHooks hooks;
    hooks.showProgress = [&](int percent) { percents.push_back(percent); };
    hooks.serveEvents = [&] { return ++served == 2; };
    SearchZone zone;
    // "ab zz" never matches: each occurrence of "ab" is looked at until the stop.
    const SearchHit hit = SearchText(text, "ab zz", kNearSameOrder, 1, true, false, zone, hooks);
    EXPECT_TRUE(hit.stopped);
    EXPECT_FALSE(hit.found);
    EXPECT_EQ(served, 2);
    EXPECT_EQ(percents, std::vector<int>{9}); // 1 * 100 / 11
}

TEST(SearchEngine, EverySearchEndsAndEveryWordStartsInsideTheMatch) {
    std::mt19937 random(7);
    const std::string letters = "ab  b";
    for (int round = 0; round < 3000; ++round) {
        std::string text(static_cast<size_t>(random() % 40), ' ');
        for (char& c : text) c = letters[random() % letters.size()];
        std::string what(static_cast<size_t>(1 + random() % 5), ' ');
        for (char& c : what) c = letters[random() % letters.size()];
        const int mode = 1 + static_cast<int>(random() % 3);
        const bool forward = random() % 2 == 0;
        const long start = static_cast<long>(random() % (text.size() + 2));
        SearchZone zone;
        long rounds = 0;
        SearchHooks hooks;
        hooks.serveEvents = [&] { return ++rounds > 10000; };
        const SearchHit hit = SearchText(text, what, mode, start, forward, false, zone, hooks);
        ASSERT_FALSE(hit.stopped) << "no end: '" << text << "' / '" << what << "' mode " << mode;
        if (!hit.found) continue;
        ASSERT_GE(hit.start, 1);
        ASSERT_LE(hit.end, static_cast<long>(text.size()) + 1);
        // Words may overlap or touch, so the end can stop short of a word; its start is inside.
        for (const std::string& word : SearchWords(what, mode)) {
            const size_t at = text.find(word, static_cast<size_t>(hit.start - 1));
            EXPECT_TRUE(at != std::string::npos && static_cast<long>(at) + 1 <= hit.end)
                << "'" << text << "' / '" << what << "' mode " << mode;
        }
    }
}
