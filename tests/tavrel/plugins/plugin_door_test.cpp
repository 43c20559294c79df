// The plug-in steps reach the files of the level-editor, program and plug-in folders only through
// their door (tavrel/plugins/plugin_door.h). Every source of the plug-in folder is read, and what
// changes files or starts programs is found from the sources of Tavrel, shared/ and platform/
// (tests/support/file_change_finder.h), not from a list of names: a function of the folder that
// uses one, other than the door's, is a fault, unless it is named below with why.
#include "tests/support/file_change_finder.h"
#include "tests/support/own_work_files.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using sourcecheck::Effect;
using sourcecheck::FileChangeFinder;
using sourcecheck::Function;
using sourcecheck::Source;
using sourcecheck::Use;

struct Allowed {
    std::string function; // the user, qualified as the finder names it
    std::string uses;     // the function used, qualified, or the primitive as written
    std::string why;
};

// What functions of the plug-in folder that are no step of a plug-in's life change or start beside
// the door. Swap.bin and datapath.bin are the exchange files of a plug-in's program, written for
// each run of it through the save helper: they stay beside the door, named here with the functions
// that write them and the functions of other files that call those; a step that calls one fails.
const std::vector<Allowed>& BesideTheSteps() {
    static const std::string swap =
        "Swap.bin, the exchange file the plug-in's program reads and writes at each run, "
        "beside that program; no step of its life";
    static const std::string dataPath =
        "datapath.bin, the folders the plug-in's program is told at each run, beside "
        "that program; no step of its life";
    static const std::string slots =
        "the slot rename, which writes objects.h and the two slot name files together "
        "through the save helper";
    static const std::string slotStep =
        "renames a slot through the slot rename after the door's KeepUsersSlotNames "
        "and the journal's KeepSlotNames kept the three files";
    static const std::string update =
        "Tavrel's own update: its list, archive and folders in the program folder, "
        "named by the program; no plug-in's";
    static const std::vector<Allowed> list = {
        // The plug-ins tab's buttons.
        {"tavrel::PluginsTab::Pul_PluginButton1_Click", "OpenWithShell",
         "runs the plug-in's own program: the button's job"},
        {"tavrel::PluginsTab::Pul_PluginButton1_Click", "tavrel::WriteDataPathFile", dataPath},
        {"tavrel::PluginsTab::Pul_PluginInfo_Click", "WriteTempFileAndOpen",
         "shows the plug-in's information from a temporary file of the program's"},
        {"tavrel::PluginMessageChannel::RelayWindow", "Start",
         "starts the relay that carries a Windows plug-in program's message to Tavrel"},
        // The exchange files of a run of the plug-in's program.
        {"tavrel::WriteDataPathFile", "platform::WriteFileAtomic", dataPath},
        {"tavrel::SaveSwapFile", "platform::WriteFileAtomic", swap},
        {"tavrel::FillSwapRecord", "tavrel::SaveSwapFile", swap},
        {"tavrel::RicaricaSwapFile", "platform::WriteFileAtomic", swap},
        {"tavrel::AnswerPluginMessage", "tavrel::RicaricaSwapFile", swap},
        {"tavrel::RicaricaSwapFile", "tavrel::PluginWindowLink::Build",
         "builds the script when the plug-in's program asks for it, as the Build button does: the build's "
         "own files"},
        // The slot rename, a tool of its own that the steps also use.
        {"tavrel::RenameObjectSlot", "platform::WriteFilesDecided", slots},
        {"tavrel::DoRenameAction", "tavrel::RenameObjectSlot", slotStep},
        {"tavrel::UndoInstallationLog", "tavrel::RenameObjectSlot", slotStep},
        {"tavrel::MayDiscardLaterChanges", "tavrel::RenameObjectSlot",
         "renames a slot to the name it has, which changes nothing and says why a rename cannot be done"},
        // The declarations the user asks for in a script or project, no step of a plug-in's life.
        {"tavrel::EditUnderLock", "platform::WriteFileDecided",
         "declares a plug-in in the script the user edits and adds it to the language files of that "
         "script"},
        {"tavrel::ReadPluginDeclarations", "WriteTextFile",
         "keeps the edited script where other readers of the last script look for it, a file of the "
         "program's"},
        {"tavrel::CurrentDoctorInputs", "tavrel::ReadPluginDeclarations",
         "the doctor reads the declarations"},
        {"tavrel::CurrentDoctorInputs", "tavrel::StartupHooks::ReadPluginDeclarations",
         "the doctor reads the declarations, through the hook the program set for it"},
        {"tavrel::Dialog_Doctor::Pul_Start_Click", "tavrel::CurrentDoctorInputs",
         "the doctor reads the declarations as it starts"},
        // Tool windows of the folder.
        {"tavrel::Dialog_Doctor::Pul_SalvaDesktop_Click", "platform::WriteFileAtomic",
         "saves the doctor's report as a new file on the desktop, at the user's button"},
        {"tavrel::Dialog_ShowWarnings::Pul_Save_Click", "WriteTextFile",
         "saves the notices where the user chose"},
        {"tavrel::Dialog_ScegliVersione::ImpostaValori", "tavrel::CreateBaseVersionFolder",
         "makes the program's folder of engine versions"},
        {"tavrel::Dialog_InstallPlugin::InstallFromArchive", "UnrarArchive",
         "unpacks a plug-in package into the program's own unpack folder, emptied first"},
        {"tavrel::Dialog_InstallPlugin::InstallFromArchive", "UnzipArchive",
         "unpacks a plug-in package into the program's own unpack folder, emptied first"},
        // The updates tab.
        {"tavrel::FetchFrom", "tavrel::DownloadUrlFile", update},
        {"tavrel::ReadCrlfFile", "platform::WriteFileAtomic", update},
        {"tavrel::WriteBaseFolders", "platform::WriteFileAtomic",
         "writes the folders record the update's installer reads, on the desktop"},
        {"tavrel::UpdatesTab::CheckUpdateSteps", "RemoveFile", update},
        {"tavrel::UpdatesTab::CheckUpdateSteps", "tavrel::DownloadUrlFile", update},
        {"tavrel::UpdatesTab::CheckUpdateSteps", "platform::WriteFileAtomic", update},
        {"tavrel::UpdatesTab::CheckUpdateSteps", "DeleteFolderFiles", update},
        {"tavrel::UpdatesTab::CheckUpdateSteps", "UnzipArchive", update},
        {"tavrel::UpdatesTab::CheckUpdateSteps", "UnrarArchive", update},
        {"tavrel::UpdatesTab::CheckUpdateSteps", "CopyFileToFolder", update},
        {"tavrel::UpdatesTab::Pul_CheckUpdates_Click", "BusyScope",
         "an end of the program asked for while busy comes when the busy work ends, with its own questions"},
        {"tavrel::UpdatesTab::Pul_CheckSelUpdated_Click", "BusyScope",
         "an end of the program asked for while busy comes when the busy work ends, with its own questions"},
        {"tavrel::UpdatesTab::Pul_CheckSelUpdated_Click", "MayEndProgram",
         "ends Tavrel for the update's installer, after the questions about unsaved work"},
        {"tavrel::UpdatesTab::Pul_CheckSelUpdated_Click", "UnloadMainWindow",
         "ends Tavrel for the update's installer, after the questions about unsaved work"},
        {"tavrel::UpdatesTab::Pul_CheckSelUpdated_Click", "OpenWithShell",
         "shows the unpacked update's folder"},
        {"tavrel::UpdatesTab::OpenPage", "OpenWithShell", "opens a web page in the user's browser"},
    };
    return list;
}

// The door's functions that keep nothing of what they change (they reach none of its judgements of
// whose bytes a file holds) may be called only by these steps, which judged the file before.
const std::vector<Allowed>& DoorAllows() {
    static const std::string kept =
        "keeps the file in the journal for a take-back, or for a judgement that follows";
    static const std::string takeBack = "puts back what the journal kept, when a step fails";
    static const std::string judged = "deletes a file that KeepWhatIsNotThePlugins judged before";
    static const std::vector<Allowed> list = {
        {"tavrel::WriteLog", "tavrel::KeepAndWrite",
         "writes the plug-in's own log, which only the steps write"},
        {"tavrel::OfferButtonFile", "tavrel::KeepAndWrite",
         "writes the button file the user accepted at the question, the old one kept for a take-back"},
        {"tavrel::CopyPackage", "tavrel::KeepAndCopy",
         "copies the package into the plug-in folder after KeepWhatIsNotThePlugins judged the file there"},
        {"tavrel::HandOnOriginal", "tavrel::KeepAndCopy",
         "hands the original on to the plug-in whose backup holds this one's file, judged before"},
        {"tavrel::HandOnOriginal", "tavrel::ChangeJournal::Keep", kept},
        {"tavrel::HandOnOriginal", "tavrel::DeleteKeptFile", judged},
        {"tavrel::HandOnToBackupsAbove", "tavrel::KeepAndCopy",
         "hands the original on to another plug-in's backup that holds this one's file (its sum tells)"},
        {"tavrel::HandOnToBackupsAbove", "tavrel::ChangeJournal::Keep", kept},
        {"tavrel::HandOnToBackupsAbove", "tavrel::DeleteKeptFile",
         "deletes another plug-in's backup that holds nothing but this one's file, told by its sum"},
        {"tavrel::InstallPackage", "tavrel::ChangeJournal::Keep", kept},
        {"tavrel::InstallPackage", "tavrel::DeleteKeptFile", judged},
        {"tavrel::InstallPluginFiles", "tavrel::ChangeJournal::TakeBack", takeBack},
        {"tavrel::KeepPluginFolderFiles", "tavrel::ChangeJournal::Keep", kept},
        {"tavrel::RemoveFromProgramFolderOnly", "tavrel::ChangeJournal::TakeBack", takeBack},
        {"tavrel::RemoveFromProgramFolderOnly", "tavrel::ChangeJournal::Keep", kept},
        {"tavrel::RemoveFromProgramFolderOnly", "tavrel::DeleteKeptFile",
         "deletes the plug-in's own log, which only the steps write"},
        {"tavrel::RemoveFromProgramFolderOnly", "tavrel::MarkLogUndone",
         "marks the undone log, the plug-in's own record"},
        {"tavrel::DeleteNamingWhatStays", "tavrel::DeleteKeptFile",
         "deletes the files its callers (the uninstall, the removal from Tavrel only) judged before"},
        {"tavrel::RemovePluginFilesKeeping", "tavrel::ChangeJournal::Keep", kept},
        {"tavrel::RemovePluginFilesKeeping", "tavrel::ChangeJournal::TakeBack", takeBack},
        {"tavrel::RemovePluginFilesKeeping", "tavrel::DeleteKeptFile", judged},
        {"tavrel::RemovePluginFilesKeeping", "tavrel::MarkLogUndone",
         "marks the undone log, the plug-in's own record"},
        {"tavrel::RemovePluginFilesKeeping", "tavrel::RemoveWarmUpLogs",
         "deletes the logs the engine writes for the plug-in at each run"},
        {"tavrel::RemovePluginFolder", "tavrel::RemoveEmptyKeptCopies",
         "removes a NOT_PUT_BACK that keeps no copy"},
        {"tavrel::LoadPluginRecord", "tavrel::MakeMissingPluginFolder",
         "makes a plug-in folder a start finds missing; nothing is overwritten"},
        {"tavrel::CommentOutPluginDeclarations", "tavrel::WriteScriptRemarks",
         "makes the plug-in's declarations remarks in the script, after the user's Yes"},
    };
    return list;
}

bool InDoor(const Function& f) {
    return f.file.starts_with("tavrel/plugins/plugin_door.");
}
bool InPlugins(const Function& f) {
    return f.file.starts_with("tavrel/plugins/");
}

std::string ClassPart(const Function& f) {
    return f.member ? f.qualified.substr(0, f.qualified.rfind("::")) : std::string();
}

bool SameTool(const Function& a, const Function& b) {
    return a.file == b.file || (!ClassPart(a).empty() && ClassPart(a) == ClassPart(b));
}

// The door's judgements of whose bytes a file holds, which keep apart what is not the plug-in's.
bool Judges(const Function& f) {
    return InDoor(f) &&
           (f.name == "KeepWhatIsNotThePlugins" || f.qualified.ends_with("ChangeJournal::KeepApart"));
}

const std::vector<Source>& TreeSources() {
    static const std::vector<Source> sources =
        sourcecheck::ReadSources(SUITE_SOURCE_DIR, {"tavrel", "shared", "platform"});
    return sources;
}

// The finder over `sources`, with the door's functions and the own work files' writers quiet:
// what they change is not passed on to their callers, which are checked here on their own.
FileChangeFinder DoorFinder(const std::vector<Source>& sources) {
    std::set<std::string> writers;
    for (const auto& entry : sourcecheck::OwnWorkFileWriters()) writers.insert(entry.function);
    // A read removes a kept name that a save cut short left as a second name of the file itself:
    // the same bytes stay under the file's own name, so a read changes no content of anyone's.
    writers.insert("platform::detail::DropNamesOfTheFileItself");
    return FileChangeFinder(
        sources, [writers](const Function& f) { return InDoor(f) || writers.contains(f.qualified); });
}

struct Faults {
    std::vector<std::string> found;
    std::set<const Allowed*> listed; // the entries that allowed something
};

// The entry of `list` that lets `function` use `use`: named as qualified or as written.
const Allowed* Find(const std::vector<Allowed>& list, const std::string& function, const Use& use) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const Allowed& a) {
        return a.function == function && (a.uses == use.what || (use.used && a.uses == use.used->qualified));
    });
    return found == list.end() ? nullptr : &*found;
}

Faults DoorFaults(const FileChangeFinder& finder) {
    Faults out;
    std::set<std::string> quietWriters;
    for (const auto& entry : sourcecheck::OwnWorkFileWriters()) quietWriters.insert(entry.function);
    auto checked = [&](const Function& f) {
        return InPlugins(f) && !InDoor(f) && !quietWriters.contains(f.qualified);
    };
    // The folder's functions that change or start beside the door themselves, as named below, and
    // its own work files' writers: another file calls these only where named too. A function of the
    // folder that only calls others of the folder is checked in their bodies.
    std::set<std::string> besideWriters;
    for (const Function& f : finder.Functions()) {
        if (!InPlugins(f) || InDoor(f)) continue;
        if (quietWriters.contains(f.qualified)) besideWriters.insert(f.qualified);
        if (!checked(f)) continue;
        for (const Use& use : finder.UsesIn(f))
            if ((!use.used || !InPlugins(*use.used)) && Find(BesideTheSteps(), f.qualified, use))
                besideWriters.insert(f.qualified);
    }
    for (const Function& f : finder.Functions()) {
        if (!checked(f)) continue;
        std::set<std::string> seen;
        for (const Use& use : finder.UsesIn(f)) {
            const std::string target = use.used ? use.used->qualified : use.what;
            const std::string where = f.file + ":" + std::to_string(use.line) + ": " + f.qualified;
            if (!seen.insert(std::to_string(use.line) + " " + target).second) continue;
            if (use.used && InDoor(*use.used)) {
                if (Judges(*use.used) || finder.Reaches(*use.used, Judges)) continue;
                if (const Allowed* a = Find(DoorAllows(), f.qualified, use)) {
                    out.listed.insert(a);
                    continue;
                }
                out.found.push_back(where + " calls the door's " + target +
                                    ", which keeps nothing, where the door does not allow it");
                continue;
            }
            // A writer beside the door is one tool with the functions of its own file and class; others
            // of the folder call it only where named.
            if (use.used && InPlugins(*use.used) &&
                (!besideWriters.contains(target) || SameTool(f, *use.used)))
                continue;
            if (use.used && quietWriters.contains(target) && !InPlugins(*use.used)) continue;
            if (const Allowed* a = Find(BesideTheSteps(), f.qualified, use)) {
                out.listed.insert(a);
                continue;
            }
            out.found.push_back(sourcecheck::Describe(finder, use));
        }
    }
    return out;
}

TEST(PluginDoor, OnlyTheDoorOfThePluginStepsChangesFiles) {
    const FileChangeFinder finder = DoorFinder(TreeSources());
    const Faults faults = DoorFaults(finder);
    std::string listed;
    for (const std::string& fault : faults.found) listed += "\n  " + fault;
    EXPECT_TRUE(faults.found.empty()) << "these change files or start programs beside the door "
                                         "(tavrel/plugins/plugin_door.h):"
                                      << listed;
    // An entry that allows nothing any more is taken out, so that the lists stay short and true.
    for (const auto* list : {&BesideTheSteps(), &DoorAllows()})
        for (const Allowed& entry : *list)
            EXPECT_TRUE(faults.listed.contains(&entry)) << entry.function << " no longer uses " << entry.uses;
    // The search sees the door's own changes: it reads the real sources.
    const auto deletes = finder.Named("DeleteKeptFile");
    ASSERT_FALSE(deletes.empty());
    EXPECT_TRUE(finder.Has(*deletes.front(), Effect::ChangesFiles));
}

// Each way to change a file or start a program beside the door, added as a new source of the
// folder, is found. Every shape goes into a file of its own, and all are read in one search.
TEST(PluginDoor, EveryShapeOfAChangeBesideTheDoorIsFound) {
    struct Shape {
        std::string name;
        std::string body;           // of a step function taking p and q
        std::string beforeFunction; // at file scope before it
    };
    const std::vector<Shape> shapes = {
        {"the save steps' unlink", "platform::StepUnlink(p);", ""},
        {"the save steps' rename", "platform::StepRename(p, q);", ""},
        {"a patch in place", "platform::InPlacePatch patch;\n    platform::PatchFileInPlace(p, patch);", ""},
        {"the slot rename", "RenameObjectSlot(3, q);", ""},
        {"datapath.bin", "WriteDataPathFile(p);", ""},
        {"the program's settings", "ProgramSettings settings;\n    WriteProgramSettings(settings, p);", ""},
        {"a version file's line", "bool added = false;\n    AddVersionFileLine(p, q, added);", ""},
        {"a temporary file opened", "WriteTempFileAndOpen(p, q);", ""},
        {"a pointer to a function", "bool (*gone)(std::string_view) = &RemoveFile;\n    gone(p);", ""},
        {"a function as a value", "const auto gone = RemoveFile;\n    gone(p);", ""},
        {"a function passed on",
         "std::function<int(const std::string&)> gone(platform::StepUnlink);\n    gone(p);", ""},
        {"a call over three lines", "RemoveFile\n        (\n            p);", ""},
        {"a macro", "GONE(p);", "#define GONE(path) \\\n    RemoveFile(path)\n"},
        {"rm run as a process", "RunAndWait(\"rm\", std::vector<std::string>{\"-f\", p}, true);", ""},
        {"a shell command", "std::system((\"rm -f \" + p).c_str());", ""},
        {"a process spawned", "pid_t pid;\n    posix_spawnp(&pid, \"rm\", nullptr, nullptr, argv, environ);",
         ""},
        {"a Qt process", "QProcess::startDetached(\"rm\", {});", ""},
        {"the door's delete without a judgement", "DeleteKeptFile(p);", ""},
        {"the door's script write", "FileStamp written;\n    WriteScriptRemarks(p, nullptr, written);", ""},
        {"the door's copy", "KeepAndCopy(journal, p, q);", ""},
        {"the door's write", "KeepAndWrite(journal, p, q);", ""},
        {"the door's delete through a pointer", "auto del = &DeleteKeptFile;\n    del(p);", ""},
        {"a filesystem remove", "std::filesystem::remove(p);", ""},
        {"a filesystem rename by another name", "fs::rename(p, q);", "namespace fs = std::filesystem;\n"},
        {"an unlink", "::unlink(p.c_str());", ""},
        {"a C rename", "rename(p.c_str(), q.c_str());", ""},
        {"a stream", "std::ofstream out(p);", ""},
        {"a C stream for writing", "FILE* f = fopen(p.c_str(), \"wb\");", ""},
        {"an open for writing", "const int fd = open(p.c_str(), O_WRONLY | O_TRUNC);", ""},
        {"a Qt remove", "QFile::remove(QString());", ""},
        {"a copy of the shared files", "CopyFileOverwrite(p, q);", ""},
        {"a save helper", "platform::WriteFileAtomic(p, q);", ""},
        {"a move", "platform::MoveFileAtomic(p, q);", ""},
        {"a folder emptied", "DeleteFolderFiles(p, \"*\");", ""},
        {"a text file written", "WriteTextFile(p, q);", ""},
        {"a lambda", "auto gone = [&] { RemoveFile(p); };\n    gone();", ""},
        {"a global name", "::RemoveFile(p);", ""},
        {"a member of a class of the step", "",
         "struct Cleaner {\n    void Run(const std::string& p) { RemoveFile(p); }\n};\n"},
        {"a static initializer", "", "const bool kGone = RemoveFile(\"x\");\n"},
        {"a Qt folder renamed", "QDir().rename(QString::fromStdString(p), QString::fromStdString(q));", ""},
        {"a Qt folder's entry renamed",
         "QDir folder(QString::fromStdString(p));\n    folder.rename(\"a\", \"b\");", ""},
        {"a Qt folder removed whole", "QDir(QString::fromStdString(p)).removeRecursively();", ""},
        {"a Qt file opened with its mode elsewhere",
         "QFile file(QString::fromStdString(p));\n    file.open(Mode());", ""},
        {"a function set in another folder", "RemovalHook()(p);", ""},
        {"a function held by an object, set in another folder", "ShapeHooks hooks;\n    hooks.dropFile(p);",
         ""},
    };
    testing_support::TempDir temp;
    std::vector<std::string> files;
    for (size_t k = 0; k < shapes.size(); ++k) {
        // Named as no step file is, so that no rule of names takes one out of the search.
        const std::string file = "tavrel/plugins/package_shape_" + std::to_string(k) + ".cpp";
        temp.Write(file, "#include \"tavrel/plugins/plugin_door.h\"\n\nnamespace tavrel {\n\n" +
                             shapes[k].beforeFunction + "\nvoid Shape" + std::to_string(k) +
                             "(ChangeJournal& journal, const std::string& p, const std::string& q) {\n    " +
                             shapes[k].body + "\n}\n\n} // namespace tavrel\n");
        files.push_back(file);
    }
    // A call added to a source the old search let be.
    std::vector<Source> sources = TreeSources();
    for (Source& source : sources)
        if (source.path == "tavrel/plugins/plugin_declarations.cpp")
            temp.Write(source.path, source.text +
                                        "\nnamespace tavrel {\nvoid DeclarationShape(const std::string& p) "
                                        "{\n    RemoveFile(p);\n}\n}\n");
    // Functions held as values, set in another folder.
    temp.Write(
        "shared/removal_hooks.h",
        "#pragma once\nnamespace tavrel {\nstruct ShapeHooks {\n    std::function<bool(const std::string&)> "
        "dropFile;\n};\nstd::function<bool(const std::string&)>& RemovalHook();\n}\n");
    temp.Write(
        "shared/removal_hooks.cpp",
        "namespace tavrel {\nstd::function<bool(const std::string&)>& RemovalHook() {\n    static "
        "std::function<bool(const std::string&)> hook;\n    return hook;\n}\n"
        "void SetRemovalHooks(ShapeHooks& hooks) {\n    RemovalHook() = [](const std::string& p) { return "
        "::unlink(p.c_str()) == 0; };\n    hooks.dropFile = RemoveFile;\n}\n}\n");
    const std::vector<Source> added = sourcecheck::ReadSources(temp.Path(), {"tavrel", "shared"});
    ASSERT_EQ(added.size(), shapes.size() + 3);
    for (const Source& source : added) {
        std::erase_if(sources, [&](const Source& s) { return s.path == source.path; });
        sources.push_back(source);
    }
    const Faults faults = DoorFaults(DoorFinder(sources));
    auto foundIn = [&](const std::string& file, const std::string& what) {
        return std::any_of(faults.found.begin(), faults.found.end(), [&](const std::string& fault) {
            return fault.starts_with(file + ":") && fault.find(what) != std::string::npos;
        });
    };
    for (size_t k = 0; k < shapes.size(); ++k) EXPECT_TRUE(foundIn(files[k], "")) << shapes[k].name;
    EXPECT_TRUE(foundIn("tavrel/plugins/plugin_declarations.cpp", "DeclarationShape"));
}

} // namespace
