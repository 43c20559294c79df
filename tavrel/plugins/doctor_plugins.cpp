// The doctor's checks of the plug-ins: the table of every plug-in whose files lie in the program
// folder or the level-editor folder, the comparison of the two copies of a library, and the
// consistency of triggers, libraries, declarations and constants files.
#include "platform/paths.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/ole_date.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/doctor_stages.h"

#include <algorithm>
#include <functional>

namespace tavrel {

namespace {

// Each header title is written this many blanks apart. Column widths 25+8+9+3+7+14+8+10 plus eight
// separators put DEBUG at offset 92, so its five letters end at 97 and fit within 98.
constexpr size_t kTableWidth = 98;

// One table column. Its title goes into the header, and its width is the one TableLine gives to
// cells in that place.
struct Column {
    const char* Title;
    int Width; // 0: the rest of the line
};
// PluginRow always builds nine cells, one for each column here, so TableLine's index never runs
// past this array.
constexpr Column kColumns[] = {{"PLUGIN", 25},      {"TRLE", 8}, {"TAVREL", 9}, {"ID", 3},   {"SETUP", 7},
                               {"DLL:VERSION", 14}, {"SIZE", 8}, {"DATE", 10},  {"DEBUG", 0}};

// Each fixed-width cell passes through FixedWidthText at its column's width and is followed by one
// blank. The width-0 column is the last one and is appended as it is, so DEBUG adds no trailing
// blank.
std::string TableLine(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (kColumns[i].Width == 0)
            line += cells[i];
        else
            line += FixedWidthText(cells[i], kColumns[i].Width, ' ') + " ";
    }
    return line;
}

// Compares names ignoring letter case, so "PluginA" and "plugina" count as one plug-in.
bool ContainsName(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [name](const std::string& n) { return platform::EqualsNoCase(n, name); });
}

std::vector<std::string> BareNames(const PathList& files) {
    std::vector<std::string> names;
    for (const std::string& file : files) names.push_back(GetBareFileName(file));
    return names;
}

// Returns the first declaration whose name matches ignoring case, or nullptr. The pointer points
// into the shared state's entries.
const PluginDeclaration* FindDeclaration(std::string_view name) {
    for (const PluginDeclaration& d : State().Plugins.Declarations.Entries)
        if (platform::EqualsNoCase(d.Name, name)) return &d;
    return nullptr;
}

// Builds a comma-separated list such as "a, b" for the suggestion texts. The first name gets no
// leading comma.
void AddName(std::string& list, std::string_view name) {
    if (!list.empty()) list += ", ";
    list += name;
}

// Keeps the first 10 characters of the date text, to match the 10-wide DATE column.
std::string DayText(std::time_t when) {
    return OleDateText(ToOleDate(when)).substr(0, 10);
}

// Counts a library as a debug build when its bytes contain the text "malloc_dbg" anywhere.
bool IsDebugBuild(std::string_view library) {
    static constexpr std::string_view kMarker = "malloc_dbg";
    return std::search(library.begin(), library.end(),
                       std::boyer_moore_horspool_searcher(kMarker.begin(), kMarker.end())) != library.end();
}

// One row of the table.
std::string PluginRow(DoctorRun& run, const std::string& name) {
    const DoctorInputs& in = run.In;
    std::vector<std::string> cells;
    // Names longer than the 25-wide column keep their last 25 characters, so a 30-character name
    // loses its first 5.
    cells.push_back(name.size() > 25 ? name.substr(name.size() - 25) : name);
    const std::string trleLibrary = JoinPath(in.TrleFolder, name + ".dll");
    // The setup copy lives in a subfolder of the program folder named after the plug-in, as
    // <program>/<name>/<name>.dll.
    const std::string setupLibrary = JoinPath(JoinPath(in.ProgramFolder, name), name + ".dll");
    const bool inTrle = FileExists(trleLibrary);
    cells.push_back(inTrle ? "PRESENT" : "MISSING");
    // A plug-in counts as present in the program folder when either its .script or its .btn file
    // is there.
    const bool inProgram = FileExists(JoinPath(in.ProgramFolder, name + ".script")) ||
                           FileExists(JoinPath(in.ProgramFolder, name + ".btn"));
    cells.push_back(inProgram ? "PRESENT" : "MISSING");
    const PluginDeclaration* declaration = FindDeclaration(name);
    // An undeclared plug-in shows ID -1.
    cells.push_back(std::to_string(declaration ? declaration->Id : -1));
    // FULL means the plug-in has a record in the plug-in table. Otherwise it is shown as MANUAL.
    const bool full =
        std::any_of(State().Plugins.Table.Records.begin(), State().Plugins.Table.Records.end(),
                    [&name](const PluginRecord& r) { return platform::EqualsNoCase(r.Name, name); });
    cells.push_back(full ? "FULL" : "MANUAL");

    std::string library, place;
    // The level-editor copy is preferred. The setup copy is used only when the level-editor folder
    // has none.
    if (inTrle) {
        library = trleLibrary;
        place = "TRLE";
    } else if (FileExists(setupLibrary)) {
        library = setupLibrary;
        place = "SETUP";
    }
    if (library.empty()) {
        cells.insert(cells.end(), {"?:?:?:?", "?????", "?\?/?\?/?\?\?\?", "???"});
        return TableLine(cells);
    }
    // An unreadable library throws DoctorFailure, which ends the whole analysis with the
    // exception-break text.
    const std::string bytes = run.ReadOrFail(library);
    platform::DirEntry entry;
    platform::StatPath(library, entry);
    const bool debug = IsDebugBuild(bytes);
    cells.push_back(GetFileVersionText(library) + ":" + place);
    cells.push_back(std::to_string(bytes.size()));
    cells.push_back(DayText(entry.modified));
    cells.push_back(debug ? "YES" : "NO");
    if (debug)
        run.Report.Warning("WARNING: the " + name +
                           ".dll plugin is a debug version. This dll will require MSVCR100D.dll library.");
    return TableLine(cells);
}

} // namespace

// Gathers the plug-in names, prints one table row per name, and then runs the installation checks.
// These checks record problem names in the report and set the flags that later select suggestions.
void CheckPlugins(DoctorRun& run) {
    const DoctorInputs& in = run.In;
    DoctorReport& report = run.Report;
    run.SetStatus("Looking for all plugin files");
    std::vector<std::string> names;
    // The program folder is scanned first, so where both folders hold a name, the spelling found
    // there is the one kept.
    for (const std::string& folder : {in.ProgramFolder, in.TrleFolder}) {
        long count = 0;
        for (const std::string& file : ListFiles(folder, "plugin*.*", count)) {
            // Every "plugin*" file except .txt files adds its bare name, and duplicates are
            // dropped ignoring case.
            if (platform::EqualsNoCase(GetExtension(file), ".txt")) continue;
            const std::string name = GetBareFileName(file);
            if (!ContainsName(names, name)) names.push_back(name);
        }
    }

    run.SetStatus("Creating table for mounted plugins");
    report.Info("");
    report.Info("MOUNTED PLUGINS:");
    report.Info("");
    // Starts from 98 blanks and writes each title at its column's start, which moves on by width
    // plus one separator.
    std::string header(kTableWidth, ' ');
    size_t start = 0;
    for (const Column& column : kColumns) {
        header.replace(start, std::string_view(column.Title).size(), column.Title);
        start += static_cast<size_t>(column.Width) + 1;
    }
    report.Info(header);
    report.Info(std::string(kTableWidth, '-'));
    for (size_t i = 0; i < names.size(); ++i) {
        run.Progress(static_cast<double>(names.size()), static_cast<double>(i + 1));
        report.Info(PluginRow(run, names[i]));
    }
    report.Info(std::string(kTableWidth, '-'));

    run.SetStatus("Comparing plugin dll versions: trle and tavrel");
    for (const std::string& name : names) {
        const std::string trleLibrary = JoinPath(in.TrleFolder, name + ".dll");
        const std::string setupLibrary = JoinPath(JoinPath(in.ProgramFolder, name), name + ".dll");
        platform::DirEntry trle, setup;
        // Warns only when both copies exist as files and the level-editor copy was modified
        // strictly earlier. A missing copy or a folder in its place is skipped silently.
        if (platform::StatPath(trleLibrary, trle) && !trle.isFolder &&
            platform::StatPath(setupLibrary, setup) && !setup.isFolder && trle.modified < setup.modified)
            report.Warning(
                "WARNING: the " + name +
                ".dll library in trle folder appears older than that in plugin folder: " + setupLibrary);
    }

    run.SetStatus("Verifing possible errors in plugin installation");
    // `count` receives each listing's count and is not read.
    long count = 0;
    // Triggers and libraries here come only from the level-editor folder, unlike the table's
    // names.
    const std::vector<std::string> triggers = BareNames(ListFiles(in.TrleFolder, "plugin*.trg", count));
    const std::vector<std::string> libraries = BareNames(ListFiles(in.TrleFolder, "plugin*.dll", count));
    const std::vector<PluginDeclaration>& declarations = State().Plugins.Declarations.Entries;
    // Each trigger file without a same-named DLL gives an error. Its name also goes into
    // DllProblemNames, which suggestion 632 quotes.
    for (const std::string& name : triggers) {
        if (ContainsName(libraries, name)) continue;
        report.Error(
            "ERROR: " + Quoted(name) +
                " plugin has a trigger (.trg) file in trle folder (to be recognized from QVLT program) but "
                "it's missing the corresponding " +
                Quoted(name + ".dll") + " file in trle folder",
            doctor_flag::kPluginDllMissing);
        AddName(report.DllProblemNames, name);
    }
    // Each trigger file without a declaration joins TriggerProblemNames, which suggestion 633
    // quotes.
    for (const std::string& name : triggers) {
        if (FindDeclaration(name)) continue;
        AddName(report.TriggerProblemNames, name);
        report.Error(
            "ERROR: " + Quoted(name) +
                " plugin has some triggers for QVLT program but this plugin is not registered in tavrel. "
                "When you'll try to export (for script) some its triggers from qvlt, you'll have problems",
            doctor_flag::kPluginNotRegistered);
    }
    // Runs the opposite check: each declared plug-in must have its DLL in the level-editor folder.
    for (const PluginDeclaration& d : declarations) {
        if (ContainsName(libraries, d.Name)) continue;
        report.Error("ERROR: " + Quoted(d.Name) + " plugin is registered in Tavrel but it has no " + d.Name +
                         ".dll library file in trle folder",
                     doctor_flag::kPluginDllMissing);
        AddName(report.DllProblemNames, d.Name);
    }
    // Each plug-in constants entry must match a declaration, or the missing name is reported under
    // the not-registered flag.
    for (const PluginConstants& constants : State().Constants.PluginConstantsTable) {
        if (FindDeclaration(constants.Name)) continue;
        report.Error("Error: " + constants.Name +
                         ".script file is not registered as plugin in [Options] section",
                     doctor_flag::kPluginNotRegistered);
        AddName(report.TriggerProblemNames, constants.Name);
    }
    for (const PluginDeclaration& d : declarations) {
        // IDs from 1 to 255 inclusive pass. This error passes no flag of its own.
        if (d.Id >= 1 && d.Id <= 255) continue;
        report.Error("ERROR: Plugin= " + d.Name + " command, has an invalid ID value (" +
                     std::to_string(d.Id) + "). Valid range is: 1/255");
    }
}

} // namespace tavrel
