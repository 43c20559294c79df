/*
 * Holds the fixed list that OwnWorkFileWriters returns. Each entry pairs a function name with the
 * reason its file changes touch only the programs' own work files, not the user's. Names must be
 * spelled as the finder names functions, qualified (the header's field comment says so). A
 * function that is renamed or moved therefore needs its entry changed here, or it no longer
 * matches.
 */
#include "tests/support/own_work_files.h"

namespace sourcecheck {

const std::vector<NamedFunction>& OwnWorkFileWriters() {
    // A function-local static: C++ builds it once on the first call, safely even if threads race,
    // and every later call gets the same vector.
    static const std::vector<NamedFunction> list = {
        {"tavrel::LogFile::AppendLine",
         "appends lines to Tavrel's own log and to the level compiler's log, files of log lines only"},
        {"dunmoral::StartLogFile",
         "starts Dunmoral's log of the engine's messages; an old log holds nothing to keep"},
        {"dunmoral::AppendLogFile", "appends a line to Dunmoral's log of the engine's messages"},
        {"dunmoral::LogReceiver::Open", "sets up the shared memory block through which the engine sends its "
                                        "log lines, no file of the user's"},
        {"platform::BoundSocketName::Bind",
         "makes the socket of a program's message channel in its private runtime folder"},
        {"platform::BoundSocketName::Remove", "removes that socket when the channel closes"},
        {"platform::CheckPrivateFolder",
         "makes the programs' private runtime folder the user's alone (mode 0700)"},
        {"platform::PrivateTempFolder::~PrivateTempFolder",
         "removes the temporary folder a program made for itself, with what it put there"},
        {"platform::SystemLauncher::OpenerErrors::OpenerErrors",
         "makes the temporary file that catches the file opener's error output"},
        {"platform::SystemLauncher::OpenerErrors::~OpenerErrors", "removes that temporary file"},
        {"tavrel::DownloadUrlFile",
         "downloads into a temporary file, then puts it under the name the program chose for the download in "
         "its own folders (update lists and archives, plug-in packages)"},
        {"tavrel::OpenWorkSound",
         "writes the converted sound into the conversion's private work folder, from where it is moved into "
         "place through the save helpers"},
        {"tavrel::CopyToWork",
         "copies a sound file into the conversion's own work folder (the copy, never the user's file)"},
        {"platform::Extractor::WriteFile",
         "makes the files of an archive the program unpacks (its first-run files, a plug-in package, an "
         "update) in the folder it unpacks into, each through a temporary file; a link is refused"},
        {"Encode", "the video tool removes the movie it was writing when its encoder fails, its own output"},
    };
    // Returned by const reference. The vector lives until the program ends, so callers may keep
    // the reference.
    return list;
}

} // namespace sourcecheck
