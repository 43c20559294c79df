#pragma once
// The project file operations of a conversion: finding and reading the tail-info table,
// finding the texture map's name, and writing the table and the version number back.
#include "shared/formats/tail_table.h"
#include "sorvane/run_view.h"

#include <string>
#include <string_view>

namespace sorvane {

// Finds the table (text or byte search), reads its count and records into `table`. Writes its
// log lines into `logText` and the byte search's wait text into the status line. False after it
// has shown its own message.
bool LocateTailTable(std::string_view projectPath, bool byteSearch, ProjectTailTable& table,
                     std::string& logText, RunView& view);

struct MapNameResult {
    bool opened = false; // false only when the project cannot be read
    std::string name;    // the best candidate; may be "" or name a missing file
};
MapNameResult FindTextureMapName(std::string_view projectPath);

// Writes the version number and the table into the project, which keeps its length; the file is
// replaced as a whole, so a failure leaves it as it was. A read-only project is not changed.
bool WriteTailTable(std::string_view projectPath, const ProjectTailTable& table, int version,
                    std::string& error);

// True when the path names a file without write permission for its owner.
bool IsReadOnlyFile(std::string_view path);

} // namespace sorvane
