#include "tavrel/plugins/plugin_changes.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/plugins/button_file.h"
#include "tavrel/plugins/plugin_door.h"
#include "tavrel/plugins/slot_rename.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace tavrel {

namespace {

// The name the slot has now in the level-editor folder's objects.h; "" when it cannot be found.
std::string CurrentSlotName(int32_t slot) {
    const std::string header = ReadWholeFile(FindSlotNameFiles().Header);
    SlotIdentifier at;
    std::string why;
    if (!FindSlotIdentifier(header, slot, at, why)) return {};
    return header.substr(at.Offset, at.Length);
}

// A file as the question names it: one the user made read-only is said to be so, since the step
// refuses it, as a save does.
std::string NamedWithMode(const std::string& shown, const std::string& target) {
    return platform::ReadOnlyRefusal(target).empty() ? shown : shown + " (the file is read-only)";
}

bool IsKeptFile(const std::string& path, const std::vector<LoggedAction>& kept) {
    const std::string native = platform::NativePath(path);
    return FileExists(path) && std::any_of(kept.begin(), kept.end(), [&native](const LoggedAction& file) {
               return platform::NativePath(JoinPath(file.Folder, file.File)) == native;
           });
}

} // namespace

bool SameFileBytes(const std::string& a, const std::string& b) {
    std::string left;
    std::string right;
    return platform::ReadFileBytes(a, left) && platform::ReadFileBytes(b, right) && left == right;
}

std::string CheckUnrecordedFolder(std::string_view name, std::string_view what,
                                  const std::vector<LoggedAction>& kept) {
    const std::string pluginFolder = JoinPath(platform::ProgramFolder(), name);
    const std::string trle = PluginTrleFolder();
    // Another folder may hold files of the same names as the log's targets: only the files that
    // carry the plug-in's name tell where it was installed.
    std::string unlike;
    bool compared = false;
    bool keptThere = false;
    long count = 0;
    for (const std::string& copy : ListFiles(pluginFolder, "*", count)) {
        const std::string file = GetFileName(copy);
        if (trle.empty() || !platform::EqualsNoCase(GetBareFileName(file), name) ||
            PlacementFolder(file) != trle)
            continue;
        const std::string placed = JoinPath(trle, file);
        // A file the user kept at the installation is the user's: it differs from the plug-in's copy
        // wherever it stands, and shows nothing either way.
        if (IsKeptFile(placed, kept)) {
            keptThere = true;
            continue;
        }
        compared = true;
        const std::string shown = platform::ProgramPath(platform::NativePath(placed));
        if (!FileExists(placed))
            unlike += "\t" + shown + " (it is not there)\r\n";
        else if (!SameFileBytes(placed, copy))
            unlike += "\t" + shown + " (it differs from the plugin's copy " + copy + ")\r\n";
    }
    // Where the user kept every one of them, the step goes on taking the current folder: it undoes
    // only what the folder shows to be the plug-in's and keeps the rest, after its question.
    if (unlike.empty() && (compared || keptThere)) return {};
    std::string text = "ERROR: the installation.log of the plugin " + std::string(name) +
                       " does not record the TRLE folder it was installed into, and ";
    if (compared)
        text += "its files in the current TRLE folder (\"" + trle + "\") are not as its folder \"" +
                pluginFolder + "\" keeps them:\r\n" + unlike;
    else
        text += "its folder \"" + pluginFolder +
                "\" keeps none of its files for a TRLE folder to compare the current one (\"" + trle +
                "\") with.\r\n";
    return text +
           "Nothing has been changed. The plugin may have been installed into another TRLE folder: "
           "choose that folder in the Settings tab, then " +
           std::string(what) + " the plugin again.";
}

PluginTargets InstallationTargets(std::string_view sourceFolder, std::string_view name,
                                  const std::string& pluginFolder) {
    PluginTargets targets;
    long count = 0;
    // The package goes into the plug-in folder first; every file there is placed after it.
    for (const std::string_view folder : {std::string_view(pluginFolder), sourceFolder}) {
        for (const std::string& file : ListFiles(folder, "*", count)) {
            const std::string fileName = GetFileName(file);
            const std::string placed =
                IsInstallerOwnFile(fileName) ? std::string() : PlacementFolder(fileName);
            if (placed.empty()) continue;
            const std::string target = JoinPath(placed, fileName);
            // A file named as the plug-in gets no line: the uninstall deletes it by its name.
            const bool own = platform::EqualsNoCase(GetBareFileName(fileName), name);
            if (targets.Files.insert(platform::NativePath(target)).second && own)
                targets.OwnFiles.push_back(target);
        }
    }
    // The button file carried out is the package's, or the one the plug-in folder keeps.
    const std::string buttonName = std::string(name) + ".btn";
    std::string buttonFile = JoinPath(sourceFolder, buttonName);
    if (!FileExists(buttonFile)) buttonFile = JoinPath(pluginFolder, buttonName);
    for (const std::string& read : SplitIntoLines(ReadWholeFile(buttonFile))) {
        const std::string line = TrimBlanks(read);
        const std::vector<std::string_view> fields = SplitText(line, '#');
        if (fields.size() != 3) continue;
        int32_t slot = 0;
        if (platform::EqualsNoCase(fields[0], "COPY"))
            targets.Files.insert(platform::NativePath(JoinPath(ExpandTrleMarker(fields[2]), fields[1])));
        else if (platform::EqualsNoCase(fields[0], "OBJ_RENAME") && ParseSlotNumber(fields[1], slot))
            targets.Slots.insert(slot);
    }
    return targets;
}

std::vector<LaterChange> ChangedSinceInstallation(const std::vector<LoggedAction>& actions,
                                                  const std::string& pluginFolder,
                                                  const std::vector<std::string>& ownFiles,
                                                  const PluginTargets* only) {
    std::vector<LaterChange> changed;
    std::vector<std::string> seen;
    // The sum the log recorded tells what the installations left; without one (a log of an
    // earlier version) the plug-in folder's copy does. A logged file without either may be
    // anybody's; a file named as the plug-in without a copy is the plug-in's own.
    const auto check = [&](const std::string& target, const std::string& installed, const std::string& sum,
                           bool logged) {
        const std::string native = platform::NativePath(target);
        if (std::find(seen.begin(), seen.end(), native) != seen.end() || !FileExists(target)) return;
        if (only && !only->Files.contains(native)) return;
        seen.push_back(native);
        const std::string shown = platform::ProgramPath(native);
        // What a link of the user's leads to is not the plug-in's to judge: the link stays as it is.
        if (std::error_code ec; std::filesystem::is_symlink(native, ec)) {
            changed.push_back(
                {shown, shown + ", a link of yours to " + platform::PathBehindLinks(target), false, true});
            return;
        }
        const std::string named = NamedWithMode(shown, target);
        if (!sum.empty()) {
            if (FileContentSum(target) != sum) changed.push_back({shown, named});
        } else if (!FileExists(installed)) {
            if (logged)
                changed.push_back(
                    {shown, named + " (the plugin's folder has no copy of it to compare with)", false});
        } else if (!SameFileBytes(target, installed)) {
            changed.push_back({shown, named + " (it differs from the plugin's copy)", false});
        }
    };
    std::map<int32_t, std::string> slotNames; // the name the last installation gave each slot
    for (const LoggedAction& action : actions) {
        if (action.Type == LoggedAction::Kind::Rename)
            slotNames[action.Slot] = action.NewName;
        else
            check(JoinPath(action.Folder, action.File), JoinPath(pluginFolder, action.File), action.Sum,
                  true);
    }
    for (const std::string& own : ownFiles) check(own, JoinPath(pluginFolder, GetFileName(own)), {}, false);
    for (const auto& [slot, given] : slotNames) {
        if (only && !only->Slots.contains(slot)) continue;
        if (const std::string now = CurrentSlotName(slot); now != given)
            changed.push_back({{},
                               "slot " + std::to_string(slot) +
                                   (now.empty() ? ", whose name cann't be found in objects.h now"
                                                : ", named " + now + " now") +
                                   " (the plugin named it " + given + ")"});
    }
    return changed;
}

VouchedLines SplitByWhatTheFolderShows(std::string_view name, const std::vector<LoggedAction>& actions,
                                       const std::string& pluginFolder) {
    std::map<int32_t, std::string> given; // the name the last installation gave each slot
    for (const LoggedAction& action : actions)
        if (action.Type == LoggedAction::Kind::Rename) given[action.Slot] = action.NewName;
    VouchedLines split;
    for (const LoggedAction& action : actions) {
        // Where the file holds something else, a backup of another installed plug-in that holds the
        // plug-in folder's copy shows that the plug-in's file stood here before that plug-in's, whose
        // uninstall would bring it back.
        const bool vouched =
            action.Type == LoggedAction::Kind::Rename
                ? CurrentSlotName(action.Slot) == given[action.Slot]
                : SameFileBytes(JoinPath(action.Folder, action.File), JoinPath(pluginFolder, action.File)) ||
                      FindFileLayer(name, pluginFolder, action).What == FileLayer::Kind::Below;
        (vouched ? split.Vouched : split.Unvouched).push_back(action);
    }
    return split;
}

std::vector<LoggedAction> WithoutKeptFiles(const std::vector<LoggedAction>& actions,
                                           const std::vector<LoggedAction>& kept) {
    std::vector<LoggedAction> out;
    for (const LoggedAction& action : actions)
        if (action.Type != LoggedAction::Kind::Copy ||
            !IsKeptFile(JoinPath(action.Folder, action.File), kept))
            out.push_back(action);
    return out;
}

std::vector<std::string> WithoutKeptFiles(const std::vector<std::string>& files,
                                          const std::vector<LoggedAction>& kept) {
    std::vector<std::string> out;
    for (const std::string& file : files)
        if (!IsKeptFile(file, kept)) out.push_back(file);
    return out;
}

namespace {

// For a log that records no folder: what it is taken to be, and the lines the current folder does
// not vouch for, with what the step does with them.
std::string UnrecordedFolderNote(bool update, const std::string& name, const std::string& pluginFolder,
                                 const std::vector<LoggedAction>& unvouched, bool renames) {
    std::string text = "The installation.log of the plugin " + name +
                       " does not record the TRLE folder it was installed into: the plugin is taken to be "
                       "installed into the current one (\"" +
                       PluginTrleFolder() +
                       "\"). The original files it puts back were kept at an installation whose TRLE folder "
                       "cann't be told, so each is put back only where the file holds the plugin's file, "
                       "which shows that the plugin changed it here.\r\n";
    if (unvouched.empty()) return text + "\r\n";
    const std::string kept = JoinPath(pluginFolder, kNotPutBackFolder);
    // What the step does, said once for each kind: files whose original the plug-in folder keeps,
    // files without one, slots.
    std::string withOriginal;
    std::string without;
    std::string slotLines;
    std::vector<int32_t> slots;
    for (const LoggedAction& action : unvouched) {
        if (action.Type == LoggedAction::Kind::Copy) {
            const std::string target = JoinPath(action.Folder, action.File);
            (FileExists(JoinPath(pluginFolder, std::string(kBackupPrefix) + action.File)) ? withOriginal
                                                                                          : without) +=
                "\t" + platform::ProgramPath(platform::NativePath(target)) +
                (FileExists(target) ? " (it does not hold the plugin's file)" : " (it is not there)") +
                "\r\n";
            continue;
        }
        if (std::find(slots.begin(), slots.end(), action.Slot) != slots.end()) continue;
        slots.push_back(action.Slot);
        const std::string now = CurrentSlotName(action.Slot);
        std::string given;
        for (const LoggedAction& rename : unvouched)
            if (rename.Type == LoggedAction::Kind::Rename && rename.Slot == action.Slot)
                given = rename.NewName;
        slotLines +=
            "\tslot " + std::to_string(action.Slot) +
            (now.empty() ? ", whose name cann't be found in objects.h" : ", named " + now + " here") +
            " (the plugin named it " + given + ")\r\n";
    }
    text += "Nothing shows that the plugin changed these here.\r\n";
    if (!withOriginal.empty())
        text +=
            (update
                 ? "The update moves the original kept for each of these into \"" + kept +
                       "\", keeps what the file holds now as its original instead, then copies the plugin's "
                       "file over it:\r\n"
                 : "These stay as they are, and the uninstall moves the original kept for each into \"" +
                       kept + "\", which stays:\r\n") +
            withOriginal;
    if (!without.empty())
        text +=
            (update
                 ? "The update keeps what each of these holds now as its original, then copies the plugin's "
                   "file over it (or there, where it is not there):\r\n"
                 : "These stay as they are:\r\n") +
            without;
    if (!slotLines.empty())
        text += (update && renames
                     ? "The update gives these slots the plugin's names, and their names now are the "
                       "ones the uninstall gives back:\r\n"
                     : "These slots keep their names:\r\n") +
                slotLines;
    return text + "\r\n";
}

// What the files and slots are and what Yes costs: a file is said to be changed after the
// installation only where the log tells what the installations left there. The update's slots are
// spoken of only where it renames some (`renames`).
std::string LaterChangesQuestion(bool update, bool renames, const std::string& name,
                                 const std::string& pluginFolder, const std::vector<LaterChange>& changed) {
    const std::string kept = JoinPath(pluginFolder, kNotPutBackFolder);
    // What Yes does to each file's content, and where it is kept.
    const std::string files =
        update ? "The update keeps what each file holds now in \"" + kept +
                     "\"; then it copies the plugin's file over it"
               : "The uninstall keeps what each file holds now in \"" + kept +
                     "\"; then it deletes the file or puts back what was there before the plugin";
    std::string known;
    std::string unknown;
    std::string slots;
    std::string links;
    for (const LaterChange& item : changed)
        (item.File.empty() ? slots
         : item.Link       ? links
         : item.Known      ? known
                           : unknown) += "\t" + item.Text + "\r\n";
    std::string text;
    if (!known.empty())
        text = "These files were changed after the plugin " + name + " was installed:\r\n" + known;
    if (!unknown.empty())
        text += std::string(text.empty() ? "" : "\r\n") + "Nothing tells whether these files of the plugin " +
                name +
                " still hold what it left there: they differ from its copies of them, or it has none " +
                "to compare with:\r\n" + unknown;
    // The uninstall never leaves a file in the program folder that would list or load the plug-in
    // again: there it puts nothing back.
    const bool away =
        !update && std::any_of(changed.begin(), changed.end(), [&name](const LaterChange& item) {
            return !item.File.empty() && BringsThePluginBack(item.File, name);
        });
    if (!known.empty() || !unknown.empty())
        text +=
            files +
            (away ? ", but a file of the program folder named as the plugin is deleted and what was there "
                    "before the plugin is kept there too, not put back, where it would bring the plugin "
                    "back at the next start"
                  : "") +
            ".\r\n";
    if (!slots.empty())
        text +=
            std::string(text.empty() ? "" : "\r\n") + "These slots were changed after the plugin " + name +
            " was installed:\r\n" + slots +
            (update && !renames
                 ? std::string("The update leaves their names as they are")
                 : std::string(update
                                   ? "The update gives them the plugin's names again"
                                   : "The uninstall gives them back the names they had before the plugin") +
                       "; the files that hold their names now (objects.h and Wad Merger's) are kept in \"" +
                       kept + "\" first") +
            ".\r\n";
    if (!links.empty())
        text +=
            std::string(text.empty() ? "" : "\r\n") + "These are links of yours, which the " +
            (update ? "update" : "uninstall") + " leaves as they are:\r\n" + links +
            (update
                 ? "Nothing is copied over them nor through them: the plugin's own file is not in place "
                   "there.\r\n"
                 : "Nothing is deleted or written through them; the file that was there before the plugin, "
                   "where there was one, is kept in \"" +
                       kept + "\".\r\n");
    return text + (update ? "Update the plugin all the same?" : "Uninstall the plugin all the same?");
}

} // namespace

namespace {

// A plug-in that places a file, in the chain of that file: the sum of its file and what its backup
// holds ("" when there is none).
struct Layer {
    std::string plugin;
    std::string sum;
    std::string backup;
    std::string backupSum;
};

// The sum a line records, or, for a log without sums, the sum of the plug-in folder's copy.
std::string SumOfPluginsFile(const std::string& pluginFolder, const LoggedAction& action) {
    if (!action.Sum.empty()) return action.Sum;
    const std::string copy = JoinPath(pluginFolder, action.File);
    return FileExists(copy) ? FileContentSum(copy) : std::string();
}

Layer MakeLayer(std::string_view name, const std::string& pluginFolder, const LoggedAction& action) {
    Layer layer{std::string(name),
                SumOfPluginsFile(pluginFolder, action),
                JoinPath(pluginFolder, std::string(kBackupPrefix) + action.File),
                {}};
    if (FileExists(layer.backup)) layer.backupSum = FileContentSum(layer.backup);
    return layer;
}

// The longest chain that starts at a layer whose file is `sum` and goes on through the backups;
// with two plug-ins of the same bytes only the longest one takes in both. Of two as long, the one
// that does not start at the first layer (the plug-in asking): its file may be another's too.
std::vector<size_t> LongestChain(const std::vector<Layer>& layers, const std::string& sum,
                                 std::vector<bool>& used) {
    std::vector<size_t> best;
    if (sum.empty()) return best;
    for (size_t k = layers.size(); k-- > 0;) {
        if (used[k] || layers[k].sum != sum) continue;
        used[k] = true;
        std::vector<size_t> chain{k};
        const std::vector<size_t> rest = LongestChain(layers, layers[k].backupSum, used);
        chain.insert(chain.end(), rest.begin(), rest.end());
        used[k] = false;
        if (chain.size() > best.size()) best = std::move(chain);
    }
    return best;
}

// The layers of the other installed plug-ins whose logs place the file `target`.
std::vector<Layer> OtherLayers(std::string_view name, const std::string& target) {
    const std::string native = platform::NativePath(target);
    std::vector<Layer> layers;
    long count = 0;
    for (const std::string& folder : ListSubfolders(platform::ProgramFolder(), count)) {
        const std::string log = JoinPath(folder, kInstallationLogName);
        if (platform::EqualsNoCase(GetFileName(folder), name) || !FileExists(log)) continue;
        // A log that cannot be read places nothing here: the steps ask UnreadableOtherLogs first.
        const InstallationLog read = ReadInstallationLogFile(log);
        if (read.Undone || !read.Damaged.empty() || !read.Unreadable.empty()) continue;
        for (const LoggedAction& other : WithoutKeptFiles(read.Actions, read.Kept))
            if (other.Type == LoggedAction::Kind::Copy &&
                platform::NativePath(JoinPath(other.Folder, other.File)) == native) {
                layers.push_back(MakeLayer(GetFileName(folder), folder, other));
                break;
            }
    }
    return layers;
}

} // namespace

std::vector<std::string> UnreadableOtherLogs(std::string_view name) {
    std::vector<std::string> unreadable;
    long count = 0;
    for (const std::string& folder : ListSubfolders(platform::ProgramFolder(), count)) {
        if (platform::EqualsNoCase(GetFileName(folder), name)) continue;
        if (InstallationLog read = ReadInstallationLogFile(JoinPath(folder, kInstallationLogName));
            !read.Unreadable.empty())
            unreadable.push_back(std::move(read.Unreadable));
    }
    return unreadable;
}

bool IsAnotherPluginsFile(std::string_view name, const std::string& target, const std::string& sum) {
    // Where another plug-in's log cannot be read the file may be that plug-in's: it is kept, as
    // another plug-in's file is.
    if (!sum.empty() && !UnreadableOtherLogs(name).empty()) return true;
    const std::vector<Layer> others = OtherLayers(name, target);
    return !sum.empty() &&
           std::any_of(others.begin(), others.end(), [&sum](const Layer& layer) { return layer.sum == sum; });
}

std::vector<OthersBackup> OtherBackupsHolding(std::string_view name, const std::string& pluginFolder,
                                              const LoggedAction& action) {
    std::vector<OthersBackup> found;
    const std::string sum = SumOfPluginsFile(pluginFolder, action);
    if (sum.empty()) return found;
    for (const Layer& other : OtherLayers(name, JoinPath(action.Folder, action.File)))
        if (other.backupSum == sum) found.push_back({other.backup, other.sum});
    return found;
}

FileLayer FindFileLayer(std::string_view name, const std::string& pluginFolder, const LoggedAction& action) {
    const std::string target = JoinPath(action.Folder, action.File);
    // This plug-in first, then every other installed one whose log places the same file.
    std::vector<Layer> layers{MakeLayer(name, pluginFolder, action)};
    for (Layer& other : OtherLayers(name, target)) layers.push_back(std::move(other));
    FileLayer found;
    if (layers.size() == 1) return found;
    std::vector<bool> used(layers.size(), false);
    const std::vector<size_t> chain =
        LongestChain(layers, FileExists(target) ? FileContentSum(target) : std::string(), used);
    const auto below = [&](size_t above, size_t k) {
        return above != k && !layers[above].backupSum.empty() && layers[above].backupSum == layers[k].sum;
    };
    if (const auto at = std::find(chain.begin(), chain.end(), size_t{0}); at != chain.end()) {
        if (at == chain.begin()) return found;
        found.What = FileLayer::Kind::Below;
        found.Above = layers[*(at - 1)].plugin;
        found.AboveBackup = layers[*(at - 1)].backup;
        return found;
    }
    for (size_t k = 1; k < layers.size(); ++k)
        if (below(k, 0)) {
            found.What = FileLayer::Kind::Below;
            found.Above = layers[k].plugin;
            found.AboveBackup = layers[k].backup;
            return found;
        }
    // An installation of an earlier version kept no backup of another plug-in's file of its own
    // bytes: standing in the target, it stands on this one.
    if (!chain.empty() && layers[chain[0]].backupSum.empty() && layers[chain[0]].sum == layers[0].sum) {
        found.What = FileLayer::Kind::Below;
        found.Above = layers[chain[0]].plugin;
        found.AboveBackup = layers[chain[0]].backup;
        return found;
    }
    // Nothing above this plug-in's file: the user wrote over it. The target stands on it only where
    // no plug-in's file stands there and no other plug-in's file is left without one above it.
    bool alone = chain.empty();
    for (size_t k = 1; alone && k < layers.size(); ++k) {
        bool covered = false;
        for (size_t above = 0; above < layers.size(); ++above) covered |= below(above, k);
        alone = covered;
    }
    if (alone) return found;
    found.What = FileLayer::Kind::Covered;
    for (const size_t k : chain) found.Others.push_back(layers[k].plugin);
    for (size_t k = 1; k < layers.size(); ++k)
        if (std::find(chain.begin(), chain.end(), k) == chain.end()) found.Others.push_back(layers[k].plugin);
    return found;
}

bool MayDiscardLaterChanges(PluginStep step, std::string_view name, const std::vector<LoggedAction>& actions,
                            const std::string& pluginFolder, const std::vector<std::string>& ownFiles,
                            const PluginTargets* only, std::set<std::string>* accepted,
                            const std::vector<LoggedAction>* unvouched) {
    const bool update = step == PluginStep::Update;
    const std::string n(name);
    // A slot is renamed only where objects.h still holds the names Tavrel read: a file edited
    // while Tavrel runs would fail every rename, after the question.
    std::set<int32_t> renamed;
    if (only)
        renamed = only->Slots;
    else
        for (const LoggedAction& action : actions)
            if (action.Type == LoggedAction::Kind::Rename) renamed.insert(action.Slot);
    // An uninstall tells which slots the plug-in named here from objects.h too: every slot of the
    // log counts for that check, the ones it will not rename included.
    bool readsSlots = !renamed.empty();
    if (!only && unvouched)
        for (const LoggedAction& action : *unvouched) readsSlots |= action.Type == LoggedAction::Kind::Rename;
    if (readsSlots) {
        if (const std::string differ = SlotTableChangedSinceRead(); !differ.empty()) {
            platform::Ui().Message("ERROR: " + FindSlotNameFiles().Header +
                                       " changed after Tavrel read it: " + differ +
                                       ".\r\nNothing has been changed. A restart of Tavrel reads the "
                                       "file again: restart Tavrel, then " +
                                       (update ? "install" : "uninstall") + " the plugin again.",
                                   platform::MsgButtons::Ok, platform::MsgIcon::Error);
            return false;
        }
        // A slot that Wad Merger's files name otherwise cannot be renamed: its rename, which then
        // changes nothing, says why before any question.
        for (const int32_t slot : renamed)
            if (const std::string now = CurrentSlotName(slot); !now.empty() && !RenameObjectSlot(slot, now))
                return false;
    }
    std::vector<LaterChange> changed = ChangedSinceInstallation(actions, pluginFolder, ownFiles, only);
    // A file that a line the folder does not vouch for names is judged by that line alone, so that
    // the question tells one fate for it.
    if (unvouched)
        std::erase_if(changed, [unvouched](const LaterChange& item) {
            return !item.File.empty() &&
                   std::any_of(unvouched->begin(), unvouched->end(), [&item](const LoggedAction& action) {
                       return action.Type == LoggedAction::Kind::Copy &&
                              platform::EqualsNoCase(platform::ProgramPath(platform::NativePath(
                                                         JoinPath(action.Folder, action.File))),
                                                     item.File);
                   });
        });
    // A link of the user's loses nothing at Yes: it is named only beside what does.
    if (std::all_of(changed.begin(), changed.end(), [](const LaterChange& item) { return item.Link; }) &&
        (!unvouched || unvouched->empty()))
        return true;
    // A read-only file of the user's is refused by the update, as a save refuses it: a Yes would only
    // take the update back. What to do comes first, before any question.
    if (update) {
        std::string readOnly;
        for (const LaterChange& item : changed)
            if (!item.File.empty() && !item.Link && !platform::ReadOnlyRefusal(item.File).empty())
                readOnly += "\t" + item.File + "\r\n";
        if (unvouched)
            for (const LoggedAction& action : *unvouched)
                if (const std::string target = JoinPath(action.Folder, action.File);
                    action.Type == LoggedAction::Kind::Copy && FileExists(target) &&
                    !platform::ReadOnlyRefusal(target).empty())
                    readOnly += "\t" + platform::ProgramPath(platform::NativePath(target)) + "\r\n";
        if (!readOnly.empty()) {
            platform::Ui().Message(
                "ERROR: the update of the plugin " + n +
                    " would copy over these files, which are read-only:\r\n" + readOnly +
                    "Nothing has been changed. Make them writable, then install the plugin "
                    "again: it asks about them then, and keeps what they hold for you.",
                platform::MsgButtons::Ok, platform::MsgIcon::Error);
            return false;
        }
    }
    const std::string text =
        (unvouched ? UnrecordedFolderNote(update, n, pluginFolder, *unvouched, !renamed.empty()) : "") +
        LaterChangesQuestion(update, !renamed.empty(), n, pluginFolder, changed);
    // Its Yes discards the user's work: No is the default button.
    if (platform::Ui().Message(text, platform::MsgButtons::YesNo, platform::MsgIcon::Question, {}, 2) !=
        platform::MsgResult::Yes)
        return false;
    if (accepted) {
        for (const LaterChange& item : changed)
            if (!item.File.empty()) accepted->insert(platform::NativePath(item.File));
        // What these hold is kept before the update copies over them.
        if (unvouched)
            for (const LoggedAction& action : *unvouched)
                if (action.Type == LoggedAction::Kind::Copy)
                    accepted->insert(platform::NativePath(JoinPath(action.Folder, action.File)));
    }
    return true;
}

} // namespace tavrel
