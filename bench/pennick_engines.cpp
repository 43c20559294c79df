// Pennick's compare and find-in-files engines as a command-line program, so that a whole process
// can be timed next to the standard tool that does the same work (bench/compare-with-tools.sh).
//
//   pennick_engines compare <editor document> <other document>
//       compares as the Find menu's compare does, with the first file as the editor's document;
//       prints the closing message, the report text and the marked positions (1-based)
//   pennick_engines find <folder> <extension or ""> <text> [--top-only]
//       searches the files of the folder and its subfolders (exact text, without regard to
//       case) as "Find files in folder ..." does; prints each found file's path, in order
#include "pennick/compare.h"
#include "pennick/find_files.h"
#include "shared/file_ops.h"

#include "platform/ui_services.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The closing message goes to standard output with the results, and the clipboard is kept.
class PrintingUi : public platform::UiServices {
  public:
    platform::MsgResult Message(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon,
                                std::string_view, int defaultButton) override {
        Print(text);
        Print("\n");
        return platform::DefaultAnswer(buttons, defaultButton);
    }
    bool InputBox(std::string_view, std::string_view, std::string&) override { return false; }
    bool OpenFileDialog(const platform::FileDialogRequest&, std::string&, int*) override { return false; }
    bool FolderDialog(std::string_view, std::string_view, std::string&) override { return false; }
    bool FontDialog(platform::FontChoice&) override { return false; }
    bool ColorDialog(uint32_t&, std::string_view) override { return false; }
    void SetClipboardText(std::string_view text) override { clipboard = std::string(text); }
    std::string ClipboardText() override { return clipboard; }
    void ClearClipboard() override { clipboard.clear(); }
    void Beep() override {}
    void DoEvents() override {}
    platform::WaitEnd WaitUntil(const platform::StoppableWait& wait,
                                const std::function<bool()>& done) override {
        return WaitUnwatched(wait, done);
    }

    static void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    std::string clipboard;

  protected:
    bool ChooseSaveFile(const platform::FileDialogRequest&, std::string&, int*) override { return false; }
};

int Compare(const std::string& editorPath, const std::string& otherPath) {
    PrintingUi ui;
    platform::SetUi(&ui);
    if (!FileExists(editorPath)) {
        std::fprintf(stderr, "no such file: %s\n", editorPath.c_str());
        return 2;
    }
    pennick::MemoryText editor(ReadWholeFile(editorPath));
    pennick::MarkbookList marks;
    std::string comparePath = otherPath;
    pennick::CompareDocuments(editor, marks, comparePath, nullptr);
    PrintingUi::Print(ui.clipboard);
    for (int i = 0; i < marks.count; ++i) std::printf("mark %ld\n", marks.entries[static_cast<size_t>(i)]);
    platform::SetUi(nullptr);
    return 0;
}

int Find(const std::string& folder, const std::string& extension, const std::string& text, bool subfolders) {
    if (!FolderExists(folder)) {
        std::fprintf(stderr, "no such folder: %s\n", folder.c_str());
        return 2;
    }
    const std::vector<std::string> candidates = pennick::CollectCandidateFiles(folder, extension, subfolders);
    pennick::FileSearcher searcher(text, {});
    for (const std::string& path : candidates) {
        if (!searcher.Search(path).found) continue;
        PrintingUi::Print(path);
        PrintingUi::Print("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "compare" && argc == 4) return Compare(argv[2], argv[3]);
    if (command == "find" && (argc == 5 || (argc == 6 && std::string_view(argv[5]) == "--top-only")))
        return Find(argv[2], argv[3], argv[4], argc == 5);
    std::fprintf(stderr, "usage: pennick_engines compare <editor document> <other document>\n"
                         "       pennick_engines find <folder> <extension> <text> [--top-only]\n");
    return 1;
}
