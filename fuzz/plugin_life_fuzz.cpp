// Lives one plug-in's life over a fresh folder. The input picks the layout of objects.h, the
// user's files in the level-editor folder and up to five installations (new versions, reinstalls
// of the same package, reinstalls that must fail) before the uninstall. An installation that is
// not made changes nothing, files or loaded slot names; the uninstall succeeds and leaves every
// file, folder, link, mode and slot name as the first installation found them.
//
// FUZZ_PLUGIN_LIFE_LAYOUTS, a comma list of layout names ("crlf,values"), limits the layouts of
// objects.h to those; unset, every layout is used. FUZZ_PLUGIN_LIFE_SHOW, set, prints every life.
#include "fuzz/fuzz_support.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugin_uninstall.h"
#include "tavrel/plugins/slot_rename.h"
#include "tests/support/file_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kPlugin = "plugin_m";

// The moveable slots of every layout, as TR4Objects.dat names them; NUMBER_OBJECTS closes the
// enumeration.
const std::vector<std::string> kSlots = {"LARA", "PISTOLS_ANIM", "UZI_ANIM", "BADDY_1", "BADDY_2"};

struct Layout {
    const char* name;
    std::string text;
};

// objects.h as users have it. "crlf" is the layout a slot rename writes itself.
const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
        {"crlf",
         "// objects of the game\r\nenum sprite_types {\r\n        SKY_GRAPHICS,\r\n        "
         "DEFAULT_SPRITES\r\n};\r\nenum object_types {\r\n        LARA,\r\n        PISTOLS_ANIM,\r\n"
         "        UZI_ANIM,\r\n        BADDY_1,\r\n        BADDY_2,\r\n        NUMBER_OBJECTS\r\n};\r\n"
         "#define LAST 1\r\n"},
        {"lf-tabs-comment",
         "enum object_types {\n\tLARA = 0,\n\tPISTOLS_ANIM,\n\t// weapons of the player\n"
         "\tUZI_ANIM,\n\tBADDY_1,\n\tBADDY_2,\n\tNUMBER_OBJECTS\n} ;\n\nenum static_types {\n"
         "\tPLANT0,\n\tPLANT1,\n\tNUMBER_STATIC_OBJECTS\n};\n"},
        {"one-line",
         "enum sprite_types { SKY_GRAPHICS, DEFAULT_SPRITES }; enum object_types { LARA, "
         "PISTOLS_ANIM, UZI_ANIM, BADDY_1, BADDY_2, NUMBER_OBJECTS }; enum static_types { PLANT0, "
         "NUMBER_STATIC_OBJECTS };"},
        {"trailing-comma", "enum object_types {\n    LARA,\n    PISTOLS_ANIM,\n    UZI_ANIM,\n    BADDY_1,\n"
                           "    BADDY_2,\n    NUMBER_OBJECTS,\n};\n#define LAST 1\n"},
        {"values",
         "enum object_types {\r\n        LARA = 0,\r\n        PISTOLS_ANIM = 1,\r\n        UZI_ANIM = "
         "2,\r\n        BADDY_1 = 3,\r\n        BADDY_2 = 4,\r\n        NUMBER_OBJECTS = 5\r\n};\r\n"},
    };
    return layouts;
}

// The layouts this process uses: all of them unless the environment names some.
const std::vector<size_t>& UsedLayouts() {
    static const std::vector<size_t> used = [] {
        std::vector<size_t> chosen;
        const char* wanted = std::getenv("FUZZ_PLUGIN_LIFE_LAYOUTS");
        const std::string list = wanted ? "," + std::string(wanted) + "," : std::string();
        for (size_t k = 0; k < Layouts().size(); ++k)
            if (list.empty() || list.find("," + std::string(Layouts()[k].name) + ",") != std::string::npos)
                chosen.push_back(k);
        if (chosen.empty()) {
            std::fprintf(stderr, "FUZZ_PLUGIN_LIFE_LAYOUTS names no layout: %s\n", wanted);
            std::abort();
        }
        if (chosen.size() < Layouts().size()) {
            std::fprintf(stderr, "plugin_life: only the layouts");
            for (const size_t k : chosen) std::fprintf(stderr, " %s", Layouts()[k].name);
            std::fprintf(stderr, "\n");
        }
        return chosen;
    }();
    return used;
}

// The bytes after TR4Objects.dat's names.
const std::vector<std::string> kTails = {"", "TAIL", std::string("\0\x01\xff\r\n", 5),
                                         "more data after the names: 0123456789"};
const std::vector<unsigned> kUserModes = {0640, 0600, 0664, 0750};
const std::vector<std::string> kNewNames = {"TIDE_GATE", "GLOW_WORM", "RUST_BAT", "MOSS_KNIGHT",
                                            "EMBER_FOX", "BADDY_1",   "",         "PISTOLS_ANIM"};

// The input, read a byte at a time; past its end every byte is 0.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct Version {
    int number = 0;
    std::vector<std::string> actions; // lines of the button file after NAME
    std::vector<std::string> files;   // files of the package besides its dll and button file
    std::string obstacle;             // a folder of the user's where an action must write; "" for none
    bool renames = false;
};

struct Step {
    enum class Kind { Install, Reinstall, Failing };
    Kind kind = Kind::Install;
    Version version;
};

struct Life {
    size_t layout = 0;
    size_t tail = 0;
    bool userFile = true;
    bool link = true;
    bool subFile = true;
    bool library = true;
    unsigned mode = 0640;
    std::vector<Step> steps;
};

Version MakeVersion(Input& in, int number) {
    Version version;
    version.number = number;
    const auto copy = [&version](const std::string& file, const std::string& folder) {
        version.actions.push_back("COPY#" + file + "#" + folder);
        if (std::find(version.files.begin(), version.files.end(), file) == version.files.end())
            version.files.push_back(file);
    };
    for (unsigned n = in.Next() % 6; n > 0; --n) {
        const unsigned b = in.Next();
        switch (b % 8) {
        case 0:
            copy("user.dat", "$TRLE$");
            break;
        case 1:
            copy("linked.dat", "$TRLE$");
            break;
        case 2:
            copy("fresh.dat", "$TRLE$");
            break;
        case 3:
            copy("deep.dat", "$TRLE$\\sub");
            break;
        case 4:
            copy("notes.txt", "$TRLE$\\sub");
            break;
        case 5:
            copy("twin.dat", "$TRLE$");
            copy("twin.dat", "$TRLE$\\sub");
            break;
        default: {
            const unsigned slot = 1 + (b >> 3) % 4;
            const std::string& name = kNewNames[b >> 5];
            version.actions.push_back("OBJ_RENAME#" + std::to_string(slot) + "#" +
                                      (name.empty() ? kSlots[slot] : name));
            version.renames = true;
        }
        }
    }
    // Files placed by their kind, named as the plug-in or not, and one that stays in its folder.
    static const std::vector<std::string> kPlaced = {kPlugin + ".script", kPlugin + ".ocb", kPlugin + ".trg",
                                                     "readme.txt",        "shared.dll",     "helper.trg",
                                                     "extra.script",      "other.btn"};
    const unsigned chosen = in.Next();
    for (size_t k = 0; k < kPlaced.size(); ++k)
        if (chosen & (1u << k) &&
            std::find(version.files.begin(), version.files.end(), kPlaced[k]) == version.files.end())
            version.files.push_back(kPlaced[k]);
    return version;
}

// A new version with one action that cannot be done, at a place the input picks.
Version MakeFailingVersion(Input& in, int number) {
    Version version = MakeVersion(in, number);
    const unsigned b = in.Next();
    std::string action;
    switch (b % 5) {
    case 0:
        action = "COPY#absent.dat#$TRLE$";
        break;
    case 1:
        action = "OBJ_RENAME#6#FAR_AWAY";
        break;
    case 2:
        action = "OBJ_RENAME#-1#FAR_AWAY";
        break;
    default: {
        const bool sub = b % 5 == 4;
        action = std::string("COPY#blocked.dat#") + (sub ? "$TRLE$\\sub" : "$TRLE$");
        version.obstacle = sub ? "trle/sub/blocked.dat" : "trle/blocked.dat";
        version.files.push_back("blocked.dat");
    }
    }
    const size_t at = (b / 5) % (version.actions.size() + 1);
    version.actions.insert(version.actions.begin() + static_cast<std::ptrdiff_t>(at), action);
    return version;
}

Life ReadLife(Input& in) {
    Life life;
    life.layout = UsedLayouts()[in.Next() % UsedLayouts().size()];
    const unsigned user = in.Next();
    life.tail = user % kTails.size();
    life.userFile = !(user & 4);
    life.link = !(user & 8);
    life.subFile = !(user & 16);
    life.library = !(user & 32);
    life.mode = kUserModes[user >> 6];
    const unsigned installations = 1 + in.Next() % 5;
    Version current;
    bool any = false;
    for (unsigned k = 0; k < installations; ++k) {
        const int number = static_cast<int>(k) + 1;
        const unsigned kind = in.Next() % 3;
        Step step;
        if (kind == 2) {
            step = {Step::Kind::Failing, MakeFailingVersion(in, number)};
        } else {
            if (kind == 0 || !any) current = MakeVersion(in, number);
            step = {any ? Step::Kind::Reinstall : Step::Kind::Install, current};
            any = true;
        }
        life.steps.push_back(step);
    }
    return life;
}

std::string Joined(const std::vector<std::string>& items, const std::string& between = " ") {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : between) + item;
    return text;
}

std::string Describe(const Life& life) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", life.mode);
    std::string text = "  objects.h layout " + std::string(Layouts()[life.layout].name) +
                       ", TR4Objects.dat tail " + std::to_string(life.tail) + "\n  the user's files:";
    if (life.userFile) text += " trle/user.dat (" + std::string(mode) + ")";
    if (life.link) text += " trle/linked.dat -> ../common/linked.dat";
    if (life.subFile) text += " trle/sub/notes.txt";
    if (life.library) text += " trle/shared.dll";
    if (!life.userFile && !life.link && !life.subFile && !life.library) text += " none";
    text += "\n";
    for (size_t k = 0; k < life.steps.size(); ++k) {
        const Step& step = life.steps[k];
        static const char* const kKinds[] = {"install", "reinstall", "failing reinstall"};
        const char* kind = k == 0 && step.kind == Step::Kind::Failing ? "failing install"
                                                                      : kKinds[static_cast<int>(step.kind)];
        text += "  " + std::to_string(k + 1) + ". " + kind + " v" + std::to_string(step.version.number);
        if (!step.version.obstacle.empty())
            text += " (a folder of the user's at " + step.version.obstacle + ")";
        text += ": files " + (step.version.files.empty() ? "-" : Joined(step.version.files));
        text += "; actions " + (step.version.actions.empty() ? "-" : Joined(step.version.actions)) + "\n";
    }
    return text + "  " + std::to_string(life.steps.size() + 1) + ". uninstall\n";
}

using testing_support::FileTree;
using testing_support::TreeDifferences;

// The scripted UI of a user who answers Yes to every question, whichever button a box offers
// first; every message is recorded.
class YesUi : public platform::FakeUi {
  public:
    platform::MsgResult Message(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon icon,
                                std::string_view title, int defaultButton) override {
        const platform::MsgResult answer = FakeUi::Message(text, buttons, icon, title, defaultButton);
        const bool question =
            buttons == platform::MsgButtons::YesNo || buttons == platform::MsgButtons::YesNoCancel;
        return question ? platform::MsgResult::Yes : answer;
    }
};

class LifeRunner {
  public:
    explicit LifeRunner(const std::string& root) : root_(root) {}

    // Lives the life; returns what went wrong, "" when nothing did.
    std::string Run(const Life& life) {
        Reset(life);
        const FileTree original = Files();
        const std::vector<std::string> originalSlots = Slots();
        bool recordLoaded = false;
        for (size_t k = 0; k < life.steps.size(); ++k) {
            const Step& step = life.steps[k];
            const std::string at = "at step " + std::to_string(k + 1) + ": ";
            const std::string package = MakePackage(step.version, k);
            if (!step.version.obstacle.empty())
                Write(step.version.obstacle + "/in_the_way.txt", "the user's");
            const FileTree before = Files();
            const std::vector<std::string> slotsBefore = Slots();
            ui_.shown.clear();
            // The UI's default answer, Yes, takes the reinstall and every file newer than the package's.
            const bool installed = tavrel::InstallPluginFiles(package).Installed;
            for (const std::string& message : ui_.Messages())
                if (message.find("cann't put these back") != std::string::npos)
                    return at + "the take-back left things undone" + Shown();
            if (step.kind == Step::Kind::Failing && installed)
                return at + "the failing reinstall was installed" + Shown();
            if (!installed) {
                if (const std::string changed = TreeDifferences(before, Files()); !changed.empty())
                    return at + "the installation was not made, yet it changed:\n" + changed + Shown();
                if (Slots() != slotsBefore)
                    return at + "the installation was not made, yet it left the slot names " +
                           Joined(Slots()) + ", were " + Joined(slotsBefore) + Shown();
                // A rename may be refused where the loaded slot names are not plain names (a value,
                // a comment): there the member cannot always be found safely.
                if (step.kind != Step::Kind::Failing &&
                    !(step.version.renames && !AllPlainNames(slotsBefore)))
                    return at + "refused" + Shown();
            }
            if (installed && !recordLoaded) {
                if (!tavrel::LoadPluginRecord(kPlugin)) return at + "no record loaded" + Shown();
                recordLoaded = true;
            }
            if (!step.version.obstacle.empty()) fs::remove_all(Native(step.version.obstacle));
        }
        const std::string at = "at the uninstall: ";
        ui_.shown.clear();
        std::vector<tavrel::FileNotDeleted> left;
        std::string problems;
        if (!tavrel::RemovePluginFiles(kPlugin, left)) problems += at + "the uninstall failed\n";
        for (const tavrel::FileNotDeleted& file : left)
            problems += at + "file left: " + file.Path + " (" + file.Reason + ")\n";
        if (const std::string changed = TreeDifferences(original, Files()); !changed.empty())
            problems += at + "not as before the first installation:\n" + changed;
        if (Slots() != originalSlots)
            problems += at + "slot names " + Joined(Slots()) + ", were " + Joined(originalSlots) + "\n";
        return problems.empty() ? problems : problems + Shown();
    }

  private:
    std::string Native(const std::string& relative) const { return root_ + "/" + relative; }

    // Written straight, not as the suite writes: the harness's files need no atomic replace.
    void Write(const std::string& relative, const std::string& bytes) const {
        const std::string path = Native(relative);
        const size_t slash = path.rfind('/');
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 && errno == ENOENT) fs::create_directories(path.substr(0, slash));
        const int out = fd >= 0 ? fd : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            __builtin_trap();
        close(out);
    }

    // The folders of a user who has never installed the plug-in.
    void Reset(const Life& life) {
        for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
        for (const char* folder : {"program", "trle/sub", "common", "merger", "tmp"})
            fs::create_directories(Native(folder));
        platform::SetProgramFolderOverride(Native("program"));
        tavrel::State().Settings.CurrentTrleFolder.Set(Native("trle"));
        tavrel::State().Settings.WadMergerPath.Set(Native("merger/wadmerger.exe"));
        static const std::vector<std::string> texts = [] {
            std::vector<std::string> made(700);
            for (int n = 600; n < 700; ++n)
                made[static_cast<size_t>(n)] = "T" + std::to_string(n) + "[~1|~2|~3]";
            return made;
        }();
        tavrel::UiTexts() = texts;
        const std::string& header = Layouts()[life.layout].text;
        Write("trle/objects.h", header);
        Write("merger/objects.h", header);
        Write("merger/TR4Objects.dat", tavrel::MakeTr4ObjectNames(kSlots, kTails[life.tail]));
        if (life.userFile) {
            Write("trle/user.dat", "the user's data");
            chmod(Native("trle/user.dat").c_str(), life.mode);
        }
        Write("common/linked.dat", "the user's shared data");
        if (life.link) fs::create_symlink("../common/linked.dat", Native("trle/linked.dat"));
        if (life.subFile) Write("trle/sub/notes.txt", "the user's notes");
        if (life.library) Write("trle/shared.dll", "the user's library");
        tavrel::ReadObjectsH(Native("trle/objects.h"));
    }

    std::string MakePackage(const Version& version, size_t step) const {
        const std::string folder = "package_" + std::to_string(step);
        const std::string v = " of v" + std::to_string(version.number);
        std::string buttons = "NAME#The m plug-in" + v + "\r\n";
        for (const std::string& action : version.actions) buttons += action + "\r\n";
        Write(folder + "/" + kPlugin + ".dll", "dll" + v);
        Write(folder + "/" + kPlugin + ".btn", buttons);
        for (const std::string& file : version.files) Write(folder + "/" + file, file + v);
        return Native(folder);
    }

    // Every file, folder and link of the user's and the program's; the packages left out.
    FileTree Files() const {
        return testing_support::ReadFileTree(root_, {"program", "trle", "common", "merger"});
    }

    static std::vector<std::string> Slots() {
        const tavrel::ObjectsEnum* types = tavrel::FindObjectTypes();
        return types ? types->Members : std::vector<std::string>{};
    }

    static bool AllPlainNames(const std::vector<std::string>& members) {
        return std::all_of(members.begin(), members.end(), [](const std::string& member) {
            return !member.empty() && !(member[0] >= '0' && member[0] <= '9') &&
                   std::all_of(member.begin(), member.end(), [](char c) {
                       return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '_';
                   });
        });
    }

    std::string Shown() const {
        std::string text = "\n";
        for (const std::string& message : ui_.Messages()) text += "    shown: " + message + "\n";
        return text;
    }

    std::string root_;
    YesUi ui_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = [] {
        const std::string made = fuzz_support::MakeProcessFolder("fuzz_plugin_life");
        // The installer's copies for a take-back lie beside the folders, in memory too.
        setenv("TMPDIR", (made + "/tmp").c_str(), 1);
        return made;
    }();
    Input in(data, size);
    const Life life = ReadLife(in);
    static const bool show = std::getenv("FUZZ_PLUGIN_LIFE_SHOW") != nullptr;
    if (show) std::fprintf(stderr, "plugin_life:\n%s", Describe(life).c_str());
    tavrel::StateScope scope;
    LifeRunner runner(root);
    if (const std::string problems = runner.Run(life); !problems.empty()) {
        std::fprintf(stderr, "plugin_life: a plug-in's life went wrong\n%s%s", Describe(life).c_str(),
                     problems.c_str());
        std::abort();
    }
    return 0;
}
