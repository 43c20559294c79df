#pragma once
// What Pennick keeps for as long as it runs, apart from the document in its window: the
// recent files, the search settings and the undo ring. One object per program run; tests
// make a fresh one.
#include "pennick/document.h"
#include "pennick/search_engine.h"
#include "pennick/undo_history.h"

#include <string>

namespace pennick {

struct SearchSettings {
    std::string LastFindText;
    std::string LastReplaceText;
    int SearchMode = kExactMatching;
    std::string LastSearchFolder;
    int LastFileTypeIndex = 0;
};

struct PennickState {
    RecentFileList RecentFiles;
    SearchSettings Search;
    UndoHistory Undo;
};

} // namespace pennick
