#include "pennick/compare.h"

#include "platform/fake_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace pennick;

namespace {

struct RecordingProgress : CompareProgress {
    void Open(std::string_view text) override { opened.emplace_back(text); }
    void SetProgress(long total, long part) override { steps.emplace_back(total, part); }
    void Close() override { ++closes; }
    std::vector<std::string> opened;
    std::vector<std::pair<long, long>> steps;
    int closes = 0;
};

// The lines of the editor's text that carry a mark, in the order marked.
std::vector<std::string> MarkedLines(const MemoryText& editor, const MarkbookList& marks) {
    std::vector<std::string> lines;
    const std::string text = editor.Text();
    for (int i = 0; i < marks.count; ++i) {
        const size_t start = static_cast<size_t>(marks.entries[static_cast<size_t>(i)] - 1);
        lines.push_back(text.substr(start, text.find("\r\n", start) - start));
    }
    return lines;
}

} // namespace

TEST(Compare, TheWalkReportsTheFirstLineOfEachDifference) {
    struct Case {
        const char* what;
        std::string editorText;
        std::string otherText;
        std::vector<std::string> reported;
    };
    const std::vector<Case> cases = {
        {"only case, blanks, TABs and blank lines differ",
         "Alpha  beta\r\n\r\ngamma\r\n",
         "alpha\tBETA\r\n gamma \r\n\r\n\r\n",
         {}},
        {"empty editor document", "", "anything\r\n", {}},
        {"first line differs", "zero\r\ntwo\r\nthree", "one\r\ntwo\r\nthree", {"zero"}},
        {"last line differs, no break after it", "one\r\ntwo\r\nthree", "one\r\ntwo\r\nTHREE!", {"three"}},
        {"one changed line, then the walk goes on",
         "a\r\nX\r\nc\r\nd\r\nY\r\nf",
         "a\r\nb\r\nc\r\nd\r\ne\r\nf",
         {"X", "Y"}},
        {"two changed lines: the first only, and the end",
         "a\r\nX\r\nY\r\nd\r\nZ",
         "a\r\nb\r\nc\r\nd\r\ne",
         {"X"}},
        {"a line only the editor has",
         "a\r\nnew\r\nb\r\nc\r\nnew2\r\nd",
         "a\r\nb\r\nc\r\nd",
         {"new", "new2"}},
        {"a line only the other file has", "a\r\nc\r\nd", "a\r\nb\r\nc\r\nd", {"c"}},
        {"other file ends without a break: extra lines pass", "a\r\nb\r\nextra", "a\r\nb", {}},
        {"other file ends with blank lines: the first extra line",
         "a\r\nb\r\nextra\r\nmore",
         "a\r\nb\r\n\r\n",
         {"extra"}},
        {"unreadable other file counts as empty", "\r\nfirst\r\nsecond", "", {"first"}},
    };
    for (const Case& c : cases) {
        platform::FakeUi ui;
        MemoryText editor(c.editorText, 1);
        MarkbookList marks;
        RecordingProgress progress;
        const CompareResult result = CompareWithText(editor, marks, c.otherText, &progress);

        std::string report;
        for (const std::string& line : c.reported) report += line + "\r\n\r\n";
        EXPECT_EQ(result.differences, static_cast<long>(c.reported.size())) << c.what;
        EXPECT_EQ(result.report, report) << c.what;
        EXPECT_EQ(MarkedLines(editor, marks), c.reported) << c.what;
        EXPECT_EQ(editor.SelStart(), std::min(1L, editor.TextLength())) << c.what; // the caret comes back
        EXPECT_EQ(progress.opened, std::vector<std::string>{"Looking for differences, wait pleas..."})
            << c.what;
        EXPECT_GE(progress.closes, 1) << c.what;
        if (c.reported.empty()) {
            EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No difference: the two documents are even"})
                << c.what;
        } else {
            EXPECT_EQ(ui.clipboard, report) << c.what;
            ASSERT_EQ(ui.Messages().size(), 1u) << c.what;
            EXPECT_EQ(
                ui.Messages()[0].rfind("Found " + std::to_string(c.reported.size()) + " different zone.", 0),
                0u)
                << c.what;
        }
    }
}

TEST(Compare, MarksArePaintedAndEarlierMarksForgotten) {
    platform::FakeUi ui;
    MemoryText editor("a\r\nX\r\nc");
    MarkbookList marks;
    marks.count = 2; // from before: forgotten, their colour left alone
    CompareWithText(editor, marks, "a\r\nb\r\nc", nullptr);
    ASSERT_EQ(marks.count, 1);
    EXPECT_EQ(marks.entries[0], 4);
    ASSERT_EQ(editor.paints.size(), 1u);
    EXPECT_EQ(editor.paints[0].start, 3);
    EXPECT_EQ(editor.paints[0].length, 1);
    EXPECT_EQ(editor.paints[0].rgb, kMarkColour);
}

TEST(Compare, TheOtherDocumentIsAskedForOnlyOnce) {
    testing_support::TempDir dir;
    const std::string other = dir.Write("other.txt", "a\r\nb\r\n");
    platform::FakeUi ui;
    MemoryText editor("a\r\nb\r\n");
    MarkbookList marks;
    std::string comparePath;

    CompareDocuments(editor, marks, comparePath, nullptr); // cancelled: nothing happens
    EXPECT_EQ(comparePath, "");
    EXPECT_TRUE(ui.Messages().empty());

    ui.fileAnswers = {other};
    CompareDocuments(editor, marks, comparePath, nullptr);
    EXPECT_EQ(comparePath, other);
    CompareDocuments(editor, marks, comparePath, nullptr);
    int asked = 0;
    for (const auto& shown : ui.shown) asked += shown.kind == "open";
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ui.shown.back().text, "No difference: the two documents are even");
}
