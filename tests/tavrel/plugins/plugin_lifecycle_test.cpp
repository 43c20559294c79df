// The life of one plug-in: a first installation, then updates, reinstalls of the same package and
// updates that fail half way, and at last the uninstall. Whatever came in between, the uninstall
// leaves every file, link and slot name as the first installation found it, and nothing that any
// of the installations made.
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugin_uninstall.h"
#include "tests/support/file_tree.h"
#include "tests/tavrel/plugins/plugin_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tavrel;
using namespace plugin_testing;

namespace {

const std::string kPlugin = "plugin_m";

// One package of the plug-in: the lines of its button file and the files it holds besides its
// dll and button file. Each file holds its name and the version number.
struct Version {
    int number = 0;
    std::vector<std::string> actions;
    std::vector<std::string> files;
    // A non-empty folder of the user's standing where one of the actions must write; "" for none.
    std::string obstacle;
};

struct Step {
    // Elsewhere: another level-editor folder is chosen, where an uninstall and an update of the
    // plug-in are refused; then the plug-in's folder is chosen again.
    // PinnedUninstall: an uninstall that cannot delete the plug-in's folder; then the user edits
    // a file, the plug-in is installed again (refused: its record was undone) and uninstalled.
    // Edit: the user edits a file that the installation copied, or renames a slot that it renamed
    // in all three files; Tavrel is restarted after, or still runs on the names it read.
    enum class Kind { Install, Reinstall, Failing, Elsewhere, Uninstall, PinnedUninstall, Edit };
    Kind kind = Kind::Install;
    Version version;
    std::string edited; // Edit: the file (under the test's folder), or "slot <n>"
    bool restart = true;
};

using Life = std::vector<Step>;

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}

std::string Describe(const Life& life) {
    std::string text;
    for (size_t k = 0; k < life.size(); ++k) {
        const Step& step = life[k];
        text += "  " + std::to_string(k + 1) + ". ";
        const std::string v = "v" + std::to_string(step.version.number);
        switch (step.kind) {
        case Step::Kind::Install:
            text += "install " + v;
            break;
        case Step::Kind::Reinstall:
            text += "reinstall " + v;
            break;
        case Step::Kind::Failing:
            text += "failing reinstall " + v;
            break;
        case Step::Kind::Uninstall:
            text += "uninstall\n";
            continue;
        case Step::Kind::Elsewhere:
            text += "another folder chosen: uninstall and update refused\n";
            continue;
        case Step::Kind::PinnedUninstall:
            text += "uninstall with the plug-in's folder pinned, the user's edit, install again, uninstall\n";
            continue;
        case Step::Kind::Edit:
            text += "the user edits " + step.edited +
                    (step.edited.starts_with("slot ") && !step.restart ? " while Tavrel runs" : "") + "\n";
            continue;
        }
        if (!step.version.obstacle.empty())
            text += " (a folder of the user's at " + step.version.obstacle + ")";
        text += ": files " + (step.version.files.empty() ? "-" : Joined(step.version.files));
        text += "; actions " + (step.version.actions.empty() ? "-" : Joined(step.version.actions)) + "\n";
    }
    return text;
}

using Tree = testing_support::FileTree;
using testing_support::TreeDifferences;

class PluginLife : public PluginFixture {
  protected:
    // Every file an installation writes is flushed to the disk: the many installations of these
    // tests run in memory-backed storage where the system has one.
    static void SetUpTestSuite() {
        const char* tmp = std::getenv("TMPDIR");
        if (tmp) savedTmp_ = tmp;
        std::error_code ec;
        if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
            setenv("TMPDIR", "/dev/shm", 1);
    }
    static void TearDownTestSuite() {
        if (savedTmp_)
            setenv("TMPDIR", savedTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        savedTmp_.reset();
    }
    static inline std::optional<std::string> savedTmp_;

    // The level-editor folder of a user: a file of theirs with its own mode, a link to a file
    // kept elsewhere, a sub-folder with a file, and the three files of the slot names.
    void Reset() {
        letGo_.clear();
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename() != "tmp_of_the_child") std::filesystem::remove_all(entry.path());
        dir.MakeFolder("program");
        // A second level-editor folder with files of the same names.
        for (const char* file : {"user.dat", "fresh.dat", "sub/deep.dat", "twin.dat", "sub/twin.dat",
                                 "shared.dll", "helper.trg", "plugin_m.dll", "plugin_m.trg"})
            dir.Write(std::string("trle_b/") + file, std::string("B's ") + file);
        dir.Write("trle_b/objects.h", ObjectsH(kSlots));
        dir.Write("trle/objects.h", ObjectsH(kSlots));
        dir.Write("merger/objects.h", ObjectsH(kSlots));
        dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(kSlots, "TAIL"));
        dir.Write("trle/user.dat", "the user's data");
        chmod((dir / "trle/user.dat").c_str(), 0640);
        dir.Write("trle/sub/notes.txt", "the user's notes");
        dir.Write("trle/shared.dll", "the user's library");
        dir.Write("common/linked.dat", "the user's shared data");
        std::filesystem::create_symlink("../common/linked.dat", dir / "trle/linked.dat");
        ReadObjectsH(dir / "trle/objects.h");
        State().Plugins.Table.Records.clear();
        ui.shown.clear();
        ui.messageAnswers.clear();
        ui.everyQuestion.reset();
        edits_.clear();
        tableStale_ = false;
    }

    // The user's change between steps. A slot is renamed as the user would by hand: only its
    // identifier changes, in all three files.
    void UserEdit(const Step& step) {
        if (std::find(edits_.begin(), edits_.end(), step.edited) == edits_.end())
            edits_.push_back(step.edited);
        if (!step.edited.starts_with("slot ")) {
            dir.Write(step.edited, "the user's edit");
            return;
        }
        if (tableStale_) ReadObjectsH(dir / "trle/objects.h");
        std::vector<std::string> names = Slots();
        names.pop_back(); // the closing member, which TR4Objects.dat has no name for
        names.at(std::stoul(step.edited.substr(5))) = "USER_NAMED";
        dir.Write("trle/objects.h", ObjectsH(names));
        dir.Write("merger/objects.h", ObjectsH(names));
        dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(names, "TAIL"));
        tableStale_ = !step.restart;
        if (step.restart) ReadObjectsH(dir / "trle/objects.h");
    }

    // The file `edited` names past the user's links, as the tree names it.
    std::string Behind(const std::string& edited) {
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::canonical(dir / edited, ec);
        return ec ? edited : std::filesystem::relative(real, std::filesystem::canonical(dir.Path())).string();
    }

    // True while the user's change stands.
    bool Stands(const std::string& edited) {
        if (!edited.starts_with("slot ")) return dir.Exists(edited) && dir.Read(edited) == "the user's edit";
        for (const ObjectsEnum& read : ParseObjectsH(dir.Read("trle/objects.h")))
            if (read.Name == "object_types")
                return read.Members.at(std::stoul(edited.substr(5))) == "USER_NAMED";
        return false;
    }

    // A step as the user takes it: with the UI's default answers first, which lose no change of
    // the user's. Stopped by the question about changes since the installation (its default is
    // No) or by objects.h edited while Tavrel runs, it must have changed nothing, and be asked
    // only while a change of the user's stands; the user then answers Yes, or restarts Tavrel,
    // and takes the step again. `done` gets what the last take returned; `slotsRead`, when given,
    // the slot names Tavrel read at a restart.
    std::string AsTheUser(const std::function<bool()>& take, bool& done,
                          std::vector<std::string>* slotsRead = nullptr) {
        std::string problems;
        for (int round = 0; round < 4; ++round) {
            const Tree before = Files();
            const std::vector<std::string> slots = Slots();
            ui.shown.clear();
            const bool yes = ui.everyQuestion.has_value();
            done = take();
            ui.everyQuestion.reset();
            const auto shown = [this](std::string_view part) {
                const std::vector<std::string> messages = ui.Messages();
                return std::any_of(messages.begin(), messages.end(), [&part](const std::string& message) {
                    return message.find(part) != std::string::npos;
                });
            };
            const bool asked = shown(kLaterChanges);
            const bool stale = shown("changed after Tavrel read it");
            if (yes) {
                // The files the user let go are kept for the user; the slots are gone. The others
                // stand.
                for (const std::string& edited : edits_)
                    if (!edited.starts_with("slot ") && !Stands(edited)) letGo_.insert(edited);
                std::erase_if(edits_, [this](const std::string& edited) { return !Stands(edited); });
                return problems;
            }
            if (!asked && !stale) {
                for (const std::string& edited : edits_)
                    if (!Stands(edited)) problems += "the user's change of " + edited + " is lost unasked\n";
                return problems;
            }
            if (done) problems += "went on though it was stopped: " + Joined(ui.Messages()) + "\n";
            if (const std::string changed = TreeDifferences(before, Files()); !changed.empty())
                problems += "the stopped step changed:\n" + changed;
            if (Slots() != slots) problems += "the stopped step left slot names " + Joined(Slots()) + "\n";
            if (asked && edits_.empty())
                problems += "asked though the user changed nothing: " + Joined(ui.Messages()) + "\n";
            if (stale && !tableStale_) problems += "objects.h told changed, though it was not\n";
            if (!problems.empty()) return problems;
            if (stale) {
                ReadObjectsH(dir / "trle/objects.h");
                tableStale_ = false;
                if (slotsRead) *slotsRead = Slots();
                continue;
            }
            // Every other question of these steps goes on at Yes, as by default.
            ui.everyQuestion = platform::MsgResult::Yes;
        }
        return problems + "the step was stopped again and again\n";
    }
    static constexpr std::string_view kLaterChanges = "were changed after the plugin";
    std::vector<std::string> edits_; // the user's changes that stand
    std::set<std::string> letGo_;    // the user's changes of files that a step overwrote or deleted at Yes

    // After the uninstall: each change the user let go stands again (put back as the original of
    // a later update) or is kept in the plug-in's folder NOT_PUT_BACK, named with its file in
    // `left`, which names nothing else. The folder is then taken out of `now`.
    std::string CheckLetGo(const std::vector<FileNotDeleted>& left, Tree& now) {
        std::string problems;
        const std::string kept = program + "/" + kPlugin + "/NOT_PUT_BACK";
        std::set<std::string> named;
        for (const FileNotDeleted& file : left) {
            if (file.KeptCopies.empty() || file.Path != kept) {
                problems += "file left: " + file.Path + " (" + file.Reason + ")\n";
                continue;
            }
            for (const KeptCopy& copy : file.KeptCopies)
                if (dir.Read("program/" + kPlugin + "/NOT_PUT_BACK/" + copy.Name) == "the user's edit")
                    named.insert(copy.BelongsTo);
        }
        for (const std::string& edited : letGo_)
            if (!Stands(edited) && !named.contains(dir / edited))
                problems += "the user's change of " + edited + " is neither in place nor kept and named\n";
        std::erase_if(now, [](const auto& item) { return item.first.starts_with("program/" + kPlugin); });
        return problems;
    }
    bool tableStale_ = false;

    Tree Files() {
        return testing_support::ReadFileTree(dir.Path(), {"program", "trle", "common", "merger", "trle_b"});
    }

    // Chooses a second level-editor folder that holds files of the same names as the first, tries
    // the uninstall and an update with the package installed last, and chooses the first folder
    // again. "" when both were refused, named the plug-in's folder and changed nothing.
    std::string TryElsewhere(const std::string& package) {
        const std::string other = dir / "trle_b";
        const Tree before = Files();
        const std::vector<std::string> slots = Slots();
        State().Settings.CurrentTrleFolder.Set(other);
        ReadObjectsH(other + "/objects.h");
        ui.shown.clear();
        std::vector<FileNotDeleted> left;
        std::string problems;
        if (RemovePluginFiles(kPlugin, left)) problems += "the uninstall in another folder went on\n";
        if (InstallPluginFiles(package).Installed) problems += "the update in another folder went on\n";
        size_t named = 0;
        for (const std::string& message : ui.Messages())
            named += message.find("installed into the TRLE folder \"" + trle + "\"") != std::string::npos;
        if (named != 2)
            problems += "the plug-in's folder is not named twice: " + Joined(ui.Messages()) + "\n";
        State().Settings.CurrentTrleFolder.Set(trle);
        ReadObjectsH(trle + "/objects.h");
        if (const std::string changed = TreeDifferences(before, Files()); !changed.empty())
            problems += "changed in another folder:\n" + changed;
        if (Slots() != slots && !tableStale_) problems += "slot names " + Joined(Slots()) + "\n";
        tableStale_ = false;
        return problems;
    }

    // The uninstall cannot delete anything in the plug-in's folder; the user then edits a file,
    // installs the plug-in again and uninstalls it. "" when the edit stands at the end, the
    // reinstall was refused and changed nothing, and all else is as before the first installation
    // but the plug-in's folder, which keeps what could not be deleted.
    std::string PinnedUninstall(Tree original, const std::vector<std::string>& originalSlots,
                                const std::string& package) {
        const std::string folder = program + "/" + kPlugin;
        std::string problems;
        chmod(folder.c_str(), 0555);
        std::vector<FileNotDeleted> left;
        bool removed = false;
        problems += AsTheUser([&] { return RemovePluginFiles(kPlugin, left); }, removed);
        if (!removed) problems += "the pinned uninstall failed: " + Joined(ui.Messages()) + "\n";
        chmod(folder.c_str(), 0755);
        dir.Write("trle/user.dat", "the user's edit");
        chmod((dir / "trle/user.dat").c_str(), 0640);
        original["trle/user.dat"].bytes = "the user's edit";
        const Tree before = Files();
        if (InstallPluginFiles(package).Installed) problems += "installed over an undone record\n";
        if (const std::string changed = TreeDifferences(before, Files()); !changed.empty())
            problems += "the refused installation changed:\n" + changed;
        if (!RemovePluginFiles(kPlugin, left)) problems += "the last uninstall failed\n";
        Tree now = Files();
        std::erase_if(now, [](const auto& item) { return item.first.starts_with("program/" + kPlugin); });
        // The pinned folder could take no copy: what the user let go lies in the program folder's.
        for (const KeptCopy& copy : ListKeptCopies(program + "/NOT_PUT_BACK", kPlugin)) {
            const std::string relative =
                copy.BelongsTo.substr(std::min(copy.BelongsTo.size(), dir.Path().size() + 1));
            const std::string bytes = dir.Read("program/NOT_PUT_BACK/" + copy.Name);
            // A slot's name the user let go is kept with the files that held it.
            const bool slotFile = relative == "trle/objects.h" || relative.starts_with("merger/");
            if ((letGo_.contains(relative) && bytes == "the user's edit") ||
                (slotFile && bytes.find("USER_NAMED") != std::string::npos))
                now.erase("program/NOT_PUT_BACK/" + copy.Name);
            else
                problems += "program/NOT_PUT_BACK/" + copy.Name + " is no change the user let go\n";
        }
        now.erase("program/NOT_PUT_BACK/NOT_PUT_BACK.txt");
        now.erase("program/NOT_PUT_BACK");
        std::erase_if(original,
                      [](const auto& item) { return item.first.starts_with("program/" + kPlugin); });
        // An edit behind a link of the user's is in the user's own file: no step takes it.
        for (const std::string& edited : edits_)
            if (!edited.starts_with("slot ") && Stands(edited) && Behind(edited) != edited)
                original[Behind(edited)] = now[Behind(edited)];
        if (const std::string changed = TreeDifferences(original, now); !changed.empty())
            problems += "not as before the first installation:\n" + changed;
        if (Slots() != originalSlots) problems += "slot names " + Joined(Slots()) + "\n";
        return problems;
    }

    std::string MakePackage(const Version& version, size_t step) {
        const std::string v = " of v" + std::to_string(version.number);
        std::vector<std::pair<std::string, std::string>> files = {{kPlugin + ".dll", "dll" + v}};
        std::string buttons = "NAME#The m plug-in" + v + "\r\n";
        for (const std::string& action : version.actions) buttons += action + "\r\n";
        files.emplace_back(kPlugin + ".btn", buttons);
        for (const std::string& file : version.files) files.emplace_back(file, file + v);
        return Package("package_" + std::to_string(step), files);
    }

    // Lives the life in a fresh level-editor folder; returns what went wrong, "" when nothing did.
    std::string Run(const Life& life) {
        Reset();
        const Tree original = Files();
        const std::vector<std::string> originalSlots = Slots();
        std::string lastPackage;
        for (size_t k = 0; k < life.size(); ++k) {
            const Step& step = life[k];
            const std::string at = "at step " + std::to_string(k + 1) + ": ";
            if (step.kind == Step::Kind::Edit) {
                UserEdit(step);
                continue;
            }
            if (step.kind == Step::Kind::Uninstall) {
                std::vector<FileNotDeleted> left;
                bool removed = false;
                std::string problems = AsTheUser([&] { return RemovePluginFiles(kPlugin, left); }, removed);
                if (!problems.empty()) return at + problems;
                if (!removed) problems += at + "the uninstall failed\n";
                for (const std::string& message : ui.Messages())
                    if (message.find(kLaterChanges) == std::string::npos)
                        problems += at + "shown: " + message + "\n";
                Tree now = Files();
                if (const std::string kept = CheckLetGo(left, now); !kept.empty()) problems += at + kept;
                // The user's changes that stand are the user's, as before.
                Tree expected = original;
                for (const std::set<std::string>& edits :
                     {std::set<std::string>(edits_.begin(), edits_.end()), letGo_})
                    for (const std::string& edited : edits)
                        if (!edited.starts_with("slot ") && Stands(edited)) {
                            expected[edited] = now[edited];
                            // Behind a link of the user's the edit is in the user's own file.
                            expected[Behind(edited)] = now[Behind(edited)];
                        }
                if (const std::string changed = TreeDifferences(expected, now); !changed.empty())
                    problems += at + "not as before the first installation:\n" + changed;
                if (Slots() != originalSlots)
                    problems +=
                        at + "slot names " + Joined(Slots()) + ", were " + Joined(originalSlots) + "\n";
                return problems;
            }
            if (step.kind == Step::Kind::PinnedUninstall) {
                const std::string problems = PinnedUninstall(original, originalSlots, lastPackage);
                return problems.empty() ? problems : at + problems;
            }
            if (step.kind == Step::Kind::Elsewhere) {
                if (const std::string problems = TryElsewhere(lastPackage); !problems.empty())
                    return at + problems;
                continue;
            }
            const std::string package = MakePackage(step.version, k);
            if (!step.version.obstacle.empty())
                dir.Write(step.version.obstacle + "/in_the_way.txt", "the user's");
            const Tree before = Files();
            std::vector<std::string> slotsBefore = Slots();
            // The UI's default answer, Yes, takes the reinstall and every file newer than the package's.
            bool installed = false;
            if (const std::string problems =
                    AsTheUser([&] { return InstallPluginFiles(package).Installed; }, installed, &slotsBefore);
                !problems.empty())
                return at + problems;
            if (installed) lastPackage = package;
            for (const std::string& message : ui.Messages())
                if (message.find("cann't put these back") != std::string::npos)
                    return at + "the take-back left things undone: " + message + "\n";
            if (step.kind != Step::Kind::Failing) {
                if (!installed) return at + "refused: " + Joined(ui.Messages()) + "\n";
                if (step.kind == Step::Kind::Install && !LoadPluginRecord(kPlugin))
                    return at + "no record loaded\n";
                continue;
            }
            if (installed) return at + "the failing reinstall was installed\n";
            // Taken back whole: the earlier installation stands as it was.
            if (const std::string changed = TreeDifferences(before, Files()); !changed.empty())
                return at + "the failed reinstall changed:\n" + changed;
            if (Slots() != slotsBefore)
                return at + "the failed reinstall left slot names " + Joined(Slots()) + "\n";
            if (!step.version.obstacle.empty()) std::filesystem::remove_all(dir / step.version.obstacle);
        }
        return "the life has no uninstall\n";
    }
};

// Random lives: the actions of each version a random choice of copies onto the user's file, the
// linked file, new files in the level-editor folder and its sub-folder, one name into both
// folders, and slot renames; the files of each version a random choice too, among them files
// placed by their kind.
class LifeMaker {
  public:
    explicit LifeMaker(unsigned seed) : random_(seed) {}

    Life Make() {
        Life life;
        Version installed = NewVersion(1);
        life.push_back({Step::Kind::Install, installed});
        MaybeEdit(life, installed);
        for (int k = Pick(5); k > 0; --k) {
            const int number = static_cast<int>(life.size()) + 1;
            const int roll = Pick(100);
            if (roll < 20) {
                life.push_back({Step::Kind::Reinstall, installed});
            } else if (roll < 30) {
                life.push_back({Step::Kind::Elsewhere, {}});
            } else if (roll < 60) {
                installed = NewVersion(number);
                life.push_back({Step::Kind::Reinstall, installed});
            } else {
                life.push_back({Step::Kind::Failing, FailingVersion(number)});
            }
            MaybeEdit(life, installed);
        }
        life.push_back({Step::Kind::Uninstall, {}});
        return life;
    }

  private:
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    bool Chance(int percent) { return Pick(100) < percent; }

    // Now and then the user edits a file or renames a slot that the installed version changed.
    void MaybeEdit(Life& life, const Version& installed) {
        if (installed.actions.empty() || !Chance(30)) return;
        const std::string& action =
            installed.actions[static_cast<size_t>(Pick(static_cast<int>(installed.actions.size())))];
        const size_t first = action.find('#');
        const size_t second = action.find('#', first + 1);
        const std::string field = action.substr(first + 1, second - first - 1);
        const std::string edited = action.starts_with("COPY")
                                       ? (action.ends_with("\\sub") ? "trle/sub/" : "trle/") + field
                                       : "slot " + field;
        life.push_back({Step::Kind::Edit, {}, edited, Chance(70)});
    }

    Version NewVersion(int number) {
        static const std::vector<std::string> kNames = {"TIDE_GATE", "GLOW_WORM", "RUST_BAT", "MOSS_KNIGHT",
                                                        "EMBER_FOX"};
        static const std::vector<std::string> kTrgFiles = {".trg", ".script", ".ocb"};
        Version version;
        version.number = number;
        std::vector<std::string> files;
        const auto copy = [&](const std::string& file, const std::string& folder) {
            version.actions.push_back("COPY#" + file + "#" + folder);
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
        };
        if (Chance(50)) copy("user.dat", "$TRLE$");
        if (Chance(50)) copy("linked.dat", "$TRLE$");
        if (Chance(50)) copy("fresh.dat", "$TRLE$");
        if (Chance(50)) copy("deep.dat", "$TRLE$\\sub");
        if (Chance(30)) {
            copy("twin.dat", "$TRLE$");
            copy("twin.dat", "$TRLE$\\sub");
        }
        if (!version.actions.empty() && Chance(10))
            version.actions.push_back(
                version.actions[static_cast<size_t>(Pick(static_cast<int>(version.actions.size())))]);
        int slot = 1 + Pick(4);
        for (int k = Pick(3); k > 0; --k) {
            if (!Chance(40)) slot = 1 + Pick(4);
            version.actions.push_back("OBJ_RENAME#" + std::to_string(slot) + "#" +
                                      kNames[static_cast<size_t>(Pick(static_cast<int>(kNames.size())))]);
        }
        std::shuffle(version.actions.begin(), version.actions.end(), random_);
        // Files of the package no action copies, and the plug-in's own files, come and go.
        if (Chance(25)) {
            const std::string spare =
                std::vector<std::string>{"user.dat", "fresh.dat", "deep.dat"}[static_cast<size_t>(Pick(3))];
            if (std::find(files.begin(), files.end(), spare) == files.end()) files.push_back(spare);
        }
        for (const std::string& kind : kTrgFiles)
            if (Chance(50)) files.push_back(kPlugin + kind);
        if (Chance(50)) files.push_back("readme.txt");
        // Files placed by their kind without an action: one over a file of the user's, new ones.
        for (const char* placed : {"shared.dll", "helper.trg", "extra.script"})
            if (Chance(25)) files.push_back(placed);
        version.files = files;
        return version;
    }

    // A new version with one action that cannot be done, at a random place in its list.
    Version FailingVersion(int number) {
        Version version = NewVersion(number);
        std::string action;
        switch (Pick(3)) {
        case 0:
            action = "COPY#absent.dat#$TRLE$";
            break;
        case 1:
            action = "OBJ_RENAME#40#FAR_AWAY";
            break;
        default: {
            const bool sub = Chance(50);
            action = std::string("COPY#blocked.dat#") + (sub ? "$TRLE$\\sub" : "$TRLE$");
            version.obstacle = sub ? "trle/sub/blocked.dat" : "trle/blocked.dat";
            version.files.push_back("blocked.dat");
        }
        }
        version.actions.insert(version.actions.begin() + Pick(static_cast<int>(version.actions.size()) + 1),
                               action);
        return version;
    }

    std::mt19937 random_;
};

Version V(int number, std::vector<std::string> actions, std::vector<std::string> files,
          std::string obstacle = {}) {
    return {number, std::move(actions), std::move(files), std::move(obstacle)};
}

TEST_F(PluginLife, AnInstallationAndAFailedUpdateAreUndoneWhole) {
    const Version first = V(
        1,
        {"COPY#user.dat#$TRLE$", "OBJ_RENAME#3#TIDE_GATE", "COPY#fresh.dat#$TRLE$", "OBJ_RENAME#2#RUST_BAT"},
        {"user.dat", "fresh.dat", kPlugin + ".trg", kPlugin + ".script"});
    const Version failing =
        V(2, {"COPY#user.dat#$TRLE$", "OBJ_RENAME#3#GLOW_WORM", "COPY#blocked.dat#$TRLE$\\sub"},
          {"user.dat", "blocked.dat"}, "trle/sub/blocked.dat");
    const std::vector<Life> lives = {
        {{Step::Kind::Install, first}, {Step::Kind::Uninstall, {}}},
        {{Step::Kind::Install, first}, {Step::Kind::Failing, failing}, {Step::Kind::Uninstall, {}}},
    };
    for (const Life& life : lives) {
        const std::string problems = Run(life);
        EXPECT_TRUE(problems.empty()) << Describe(life) << problems;
    }
}

TEST_F(PluginLife, KnownLivesEndWhereTheyBegan) {
    const auto install = [](Version v) { return Step{Step::Kind::Install, std::move(v)}; };
    const auto reinstall = [](Version v) { return Step{Step::Kind::Reinstall, std::move(v)}; };
    const Step uninstall{Step::Kind::Uninstall, {}};
    const auto edit = [](std::string edited, bool restart = true) {
        return Step{Step::Kind::Edit, {}, std::move(edited), restart};
    };
    const std::map<std::string, Life> lives = {
        {"a renamed slot, reinstalled",
         {install(V(1, {"OBJ_RENAME#3#TIDE_GATE"}, {})), reinstall(V(1, {"OBJ_RENAME#3#TIDE_GATE"}, {})),
          uninstall}},
        {"the user's file, no longer copied by the update",
         {install(V(1, {"COPY#user.dat#$TRLE$"}, {"user.dat"})), reinstall(V(2, {}, {})), uninstall}},
        {"a file the plug-in made, copied again",
         {install(V(1, {"COPY#fresh.dat#$TRLE$"}, {"fresh.dat"})),
          reinstall(V(2, {"COPY#fresh.dat#$TRLE$"}, {"fresh.dat"})), uninstall}},
        {"one name into two folders, reinstalled",
         {install(V(1, {"COPY#twin.dat#$TRLE$", "COPY#twin.dat#$TRLE$\\sub"}, {"twin.dat"})),
          reinstall(V(1, {"COPY#twin.dat#$TRLE$", "COPY#twin.dat#$TRLE$\\sub"}, {"twin.dat"})), uninstall}},
        {"a linked file of the user's",
         {install(V(1, {"COPY#linked.dat#$TRLE$"}, {"linked.dat"})), uninstall}},
        {"the user's edit of a replaced file, copied again by the update",
         {install(V(1, {"COPY#user.dat#$TRLE$"}, {"user.dat"})), edit("trle/user.dat"),
          reinstall(V(2, {"COPY#user.dat#$TRLE$"}, {"user.dat"})), uninstall}},
        {"the user's edit of a made file, no longer copied by the update",
         {install(V(1, {"COPY#fresh.dat#$TRLE$"}, {"fresh.dat"})), edit("trle/fresh.dat"),
          reinstall(V(2, {}, {})), uninstall}},
        {"the user's edit behind a link",
         {install(V(1, {"COPY#linked.dat#$TRLE$"}, {"linked.dat"})), edit("trle/linked.dat"), uninstall}},
        {"a slot the user renamed, renamed again by the update",
         {install(V(1, {"OBJ_RENAME#3#TIDE_GATE"}, {})), edit("slot 3"),
          reinstall(V(2, {"OBJ_RENAME#3#GLOW_WORM"}, {})), uninstall}},
        {"a slot renamed by hand while Tavrel runs",
         {install(V(1, {"OBJ_RENAME#3#TIDE_GATE"}, {})), edit("slot 3", false),
          reinstall(V(2, {"OBJ_RENAME#3#GLOW_WORM"}, {})), uninstall}},
        {"files placed by their kind, not named as the plug-in",
         {install(V(1, {}, {"shared.dll", "helper.trg", "extra.script"})),
          reinstall(V(2, {}, {"helper.trg"})), uninstall}},
    };
    for (const auto& [what, life] : lives) {
        const std::string problems = Run(life);
        EXPECT_TRUE(problems.empty()) << what << ":\n" << Describe(life) << problems;
    }
}

TEST_F(PluginLife, AnyLifeEndsWhereItBegan) {
    constexpr unsigned kLives = 100;
    for (unsigned seed = 0; seed < kLives; ++seed) {
        const Life life = LifeMaker(seed).Make();
        const std::string problems = Run(life);
        if (problems.empty()) continue;
        ADD_FAILURE() << "life " << seed << ":\n" << Describe(life) << problems;
        break;
    }
}

TEST_F(PluginLife, AnUndoneRecordIsNeverUsedAgain) {
    constexpr unsigned kLives = 20;
    const std::string problems = AsAnotherUser([&] {
        std::string found;
        for (unsigned seed = 0; seed < kLives && found.empty(); ++seed) {
            Life life = LifeMaker(seed).Make();
            life.back().kind = Step::Kind::PinnedUninstall;
            if (const std::string lived = Run(life); !lived.empty())
                found = "life " + std::to_string(seed) + ":\n" + Describe(life) + lived;
        }
        return found;
    });
    EXPECT_TRUE(problems.empty()) << problems;
}

} // namespace
