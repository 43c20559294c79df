// Lives one plug-in's life over fresh folders. The input picks the layout of objects.h, the user's
// files, and up to sixteen steps: installations (new versions, the same package again, versions
// that must fail), uninstalls, and what the user does between them: edits a file, renames a slot in
// Tavrel or by hand in objects.h while Tavrel runs, switches to the other level-editor folder,
// loses the other folder for a while, leaves a dangling link, makes the log impossible to delete,
// or to read at the next step (a folder, or a link to /proc/self/mem, in its place: that step must
// refuse before any change), turns the log into one of an earlier version (no folder, no sums),
// restarts Tavrel (through its own start), puts a file in place of the plug-in folder while the
// installer asks about a newer file, makes the take-back of an uninstall fail (its log cannot go, a
// folder it changed is a file by then), saves a file later than the packages (behind a link of the
// plug-in's name too, or one with "#" in its name), saves a file in the plug-in's places again
// unchanged, earlier or later than the packages, puts files where the folders of kept copies go
// (before a step, or while it asks, so that a keep fails midway), answers Yes, No or presses Return
// to every question, the one about a newer file and the offer of a button file included. Some lives
// meet another plug-in that copies the same file as every version does; it comes and goes between
// the steps, and both orders of the uninstalls are lived. Every content the user wrote must still
// be somewhere after each step of a plug-in's: in place, as an OLD_ backup, or in a folder
// NOT_PUT_BACK; each copy a closing box names must hold what its file held, lie in such a folder
// and be told in its index, and every copy a step kept must be named. After every step the files,
// folders, links, modes and loaded slot names must be what the model of the life says
// (plugin_life_model.h), and the old content of a file a failed step could not put back must lie,
// named, in a copy that outlasts a restart: an installation's package in place and its slots
// renamed with nothing else changed, a refused or declined step changing nothing, a question about
// changes asked once exactly when something changed, naming each change and nothing else, and at
// the end the uninstall giving back everything as before the first installation.
//
// FUZZ_PLUGIN_LIFE_LAYOUTS, a comma list of layout names ("crlf,values"), limits the layouts of
// objects.h to those; unset, every layout is used. FUZZ_PLUGIN_LIFE_SHOW, set, prints every life's
// plan, then only what happened: what the user did, each question shown and its answer, and each
// file a step wrote, renamed, kept or removed, as the folders show it; FUZZ_PLUGIN_LIFE_DESCRIBE,
// set, prints each life's summary only, without living it.
#include "fuzz/fuzz_support.h"
#include "fuzz/plugin_life_model.h"
#include "platform/fake_ui.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/save_steps.h"
#include "shared/formats/program_settings.h"
#include "tavrel/frame/first_run.h"
#include "tavrel/frame/notices.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/startup.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugin_uninstall.h"
#include "tavrel/plugins/slot_rename.h"
#include "tests/support/unreadable_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace plugin_life;

const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> layouts = {
        // The layout a slot rename writes itself.
        {"crlf", "// objects of the game\r\nenum sprite_types {\r\n        SKY_GRAPHICS,\r\n        "
                 "DEFAULT_SPRITES\r\n};\r\nenum object_types {\r\n        $0,\r\n        $1,\r\n"
                 "        $2,\r\n        $3,\r\n        $4,\r\n        NUMBER_OBJECTS\r\n};\r\n"
                 "#define LAST 1\r\n"},
        {"lf-tabs-comment", "enum object_types {\n\t$0 = 0,\n\t$1,\n\t// weapons of the player\n"
                            "\t$2,\n\t$3,\n\t$4,\n\tNUMBER_OBJECTS\n} ;\n\nenum static_types {\n"
                            "\tPLANT0,\n\tPLANT1,\n\tNUMBER_STATIC_OBJECTS\n};\n"},
        {"one-line", "enum sprite_types { SKY_GRAPHICS, DEFAULT_SPRITES }; enum object_types { $0, "
                     "$1, $2, $3, $4, NUMBER_OBJECTS }; enum static_types { PLANT0, "
                     "NUMBER_STATIC_OBJECTS };"},
        {"trailing-comma", "enum object_types {\n    $0,\n    $1,\n    $2,\n    $3,\n"
                           "    $4,\n    NUMBER_OBJECTS,\n};\n#define LAST 1\n"},
        {"values", "enum object_types {\r\n        $0 = 0,\r\n        $1 = 1,\r\n        $2 = "
                   "2,\r\n        $3 = 3,\r\n        $4 = 4,\r\n        NUMBER_OBJECTS = 5\r\n};\r\n"},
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
const std::vector<std::string> kUserNames = {"USER_DOOR", "USER_BIRD", "TIDE_GATE", "UZI_ANIM"};
constexpr size_t kMaxSteps = 16;
// What the user's files standing where the folders NOT_PUT_BACK go hold.
const std::string kInTheWay = "the user's, in the way";

// libFuzzer starts from inputs of a few bytes and lengthens them slowly: read as they stand, they
// would give lives of one step for a long while. An input shorter than this is stretched: its
// bytes seed a generator that gives the rest of a life of up to kStretchedSteps steps.
constexpr size_t kShortInput = 7;
constexpr size_t kStretchedSteps = 10;
// A short input gives a short life, so that libFuzzer, which starts from the empty input (in every
// job of -fork, too), gets past it at once: the empty input lives one step, and each byte more two
// steps more, up to kStretchedSteps. Bytes kLonger at the end of a short input lengthen its life
// without changing it: they seed nothing, so a short life found is lived on, longer.
constexpr uint8_t kLonger = 0xff;
size_t StretchedSteps(size_t size) {
    return size == 0 ? 1 : std::min(kStretchedSteps, 2 * size);
}
// The links lives and the three plug-ins' life a short input lives after its own: none for the
// shortest, the whole set once its life is whole.
size_t LinksLivesOfAShortInput(size_t size) {
    return size >= 5 ? 2 : size >= 3 ? 1 : 0;
}
bool StackOfAShortInput(size_t size) {
    return size >= 2;
}

// The input, read a byte at a time; past its end every byte is 0, or the generator's for a
// stretched one.
class Input {
  public:
    // `lengthens`: bytes kLonger at the end of a short input lengthen its life (a plug-in's, not
    // the links lives or the three plug-ins' life, whose length no step count sets).
    Input(const uint8_t* data, size_t size, bool lengthens = false)
        : data_(data), size_(size), stretched_(size < kShortInput) {
        given_ = size;
        if (stretched_ && lengthens)
            while (given_ > 0 && data[given_ - 1] == kLonger) --given_;
        state_ = 0xcbf29ce484222325ull ^ given_;
        for (size_t k = 0; k < given_; ++k) state_ = (state_ ^ data[k]) * 0x100000001b3ull;
        state_ |= 1;
    }
    unsigned Next() {
        if (at_ < given_) return data_[at_++];
        if (!stretched_) return 0;
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<unsigned>(state_ >> 56);
    }
    bool AtEnd() const { return !stretched_ && at_ >= given_; }
    // A choice of the whole input that takes no byte of it: lives already found keep their steps.
    unsigned Side() const {
        unsigned side = 0x9e3779b9u ^ static_cast<unsigned>(given_);
        for (size_t k = 0; k < given_; ++k) side = (side ^ data_[k]) * 0x01000193u;
        return side >> 16;
    }
    bool Stretched() const { return stretched_; }
    // The number of steps of a stretched life.
    size_t Steps() const { return StretchedSteps(size_); }
    // The input's length, the bytes that only lengthen it included.
    size_t Size() const { return size_; }
    // The next byte is one of the input's own, not the generator's.
    bool Given() const { return at_ < given_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t given_ = 0; // the bytes that seed the life: a short input's without its kLonger at the end
    bool stretched_;
    uint64_t state_ = 0;
    size_t at_ = 0;
};

struct Version {
    int number = 0;
    std::vector<std::string> actions; // lines of the button file after NAME
    std::vector<std::string> files;   // files of the package besides its dll and button file
    bool obstacle = false;            // a folder of the user's stands where blocked.dat must go
    // The package has no button file: the installer offers to write one, and the user answers Yes
    // and names the plug-in. With `userButtons`, a fresh installation meets the user's own
    // program/plugin_m.btn.
    bool offered = false;
    bool userButtons = false;
    // The user answers No to the offer: the plug-in goes without a button file of its own.
    bool declined = false;
    // Before it installs, the user copies the plug-in folder's extra.dat, as an earlier version
    // carried it, into the level-editor folder by hand: this version's button file copies it there.
    bool handCopy = false;
};

// How the user answers a question: Return takes the box's default button.
enum class Answer { Yes, No, Enter };

struct Step {
    enum class Kind {
        Install,
        Uninstall,
        Edit,
        RenameSlot,
        SwitchFolder,
        DangleLink,
        KeepLog,
        EarlierLog, // the log becomes one of an earlier version: no folder, no sums, no FILE lines
        LoseFolder, // the other level-editor folder goes away, or comes back
        Restart,    // Tavrel ends and starts again: it reads objects.h and its plug-ins anew
        HandRename, // the user renames a slot in all three files by hand while Tavrel runs
        CopyFolder, // the user copies the current level-editor folder over the other one
        PutFile,    // the user writes a file of their own into the plug-in folder or named as the plug-in
        BlockKeeps, // files of the user's stand where the folders NOT_PUT_BACK must be made, or go
        Other,      // the other plug-in is installed into the current folder, or uninstalled there
        // The log cannot be read at the next step of the plug-in's (its install or uninstall, or the
        // other plug-in's uninstall, which reads it): a link to /proc/self/mem, or a folder, stands in
        // its place, which no reader passes, root neither. The step must refuse before any change;
        // then the log is put back.
        UnreadableLog,
    };
    Kind kind = Kind::Install;
    Version version;
    unsigned pick = 0;         // the file edited, the slot and name given
    bool noAgain = false;      // No to "install it again?"
    Answer loss = Answer::Yes; // to the question about changes, or about removal from Tavrel only
    // Install: the level-editor folder holds a plugin_m.dll newer than the package's; while the
    // installer asks about it, the user puts a file in place of the plug-in folder (moving the
    // folder away), so that the installation fails and cannot put back what it changed there.
    bool midway = false;
    // Install: the first answer to "the file is newer" (UI text 617); each further one the next
    // of Yes, No and Return.
    Answer newer = Answer::Yes;
    // Edit: the file is dated after the packages, as a file saved later is.
    bool dated = false;
    // Edit: one of the files in the plug-in's places (placed or kept there), saved again unchanged
    // (`unchanged`) or not; undated, it is then older than the packages.
    bool placed = false;
    bool unchanged = false;
    // Edit: the package's readme.txt in the plug-in folder, where there is one: the user adds
    // remarks to it, which no update or uninstall may lose.
    bool readme = false;
    // Install, uninstall: while the first question about a file or about changes is asked, the user
    // puts files where the folders NOT_PUT_BACK must be made: the keeps after it fail.
    bool blockWhileAsked = false;
    // Uninstall: when it has changed the folders, its log can be neither deleted nor marked, and
    // the sub-folder of the level-editor folder is a file: the take-back cannot put back what it
    // changed there. `wholeFolder`: the plug-in folder itself is a file by then.
    bool breakTakeBack = false;
    bool wholeFolder = false;
    // LoseFolder: where the plug-in is installed into the current folder, the user switches to the
    // other one first, so that the folder the plug-in was installed into goes away.
    bool switchFirst = false;
};

struct Life {
    size_t layout = 0;
    size_t tail = 0;
    bool userFile = true;
    bool link = true;
    bool dangling = false; // the link names no file yet
    bool ownLink = false;  // trle/plugin_m.trg is a link to a newer file of the user's elsewhere
    bool hashFile = false; // the user has trle/mark#1.trg, and every package one too
    bool subFile = true;
    bool library = true;
    unsigned mode = 0640;
    // The other plug-in comes into the life: its package and every version of plugin_m's with a
    // button file copy shared.dat into the level-editor folder, over the user's own where
    // `userFile`.
    bool other = false;
    // A file of the user's own named as the plug-in, there from the start ("" for none): a package
    // may carry no such file, and no step may take it for the plug-in's.
    std::string ownNamed;
    bool ownNamedNewer = false; // saved after the packages: an installation asks before it replaces it
    std::vector<Step> steps;
};

// The version copies the file that the other plug-in copies too.
void CopyShared(Version& version) {
    if (version.offered) return;
    version.actions.insert(version.actions.begin(), "COPY#" + kShared + "#$TRLE$");
    if (std::find(version.files.begin(), version.files.end(), kShared) == version.files.end())
        version.files.push_back(kShared);
}

// `offers`: the bits of the life that let a hand-made input's version lack its button file.
Version MakeVersion(Input& in, int number, bool hashFile, unsigned offers = 0) {
    Version version;
    if (hashFile) version.files.push_back("mark#1.trg");
    version.number = number;
    const auto copy = [&version](const std::string& file, const std::string& folder) {
        version.actions.push_back("COPY#" + file + "#" + folder);
        if (std::find(version.files.begin(), version.files.end(), file) == version.files.end())
            version.files.push_back(file);
    };
    const unsigned count = in.Next();
    version.offered = in.Stretched() ? count % 8 == 6 : count == 255 && (offers & 1);
    version.userButtons = version.offered && (in.Stretched() ? (count >> 3) & 1 : (offers & 2));
    // Only a stretched life, which no hand-made input reads, declines the offer.
    version.declined = version.offered && in.Stretched() && ((count >> 4) & 1);
    // The button file also copies a file that the package places by its kind.
    // A stretched life, which no hand-made input reads, meets it more often.
    if (in.Stretched() ? count % 8 == 7 : count >= 250 && count < 254) copy(kPlugin + ".trg", "$TRLE$");
    for (unsigned n = count % 6; n > 0; --n) {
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
    // A stretched life's versions may carry extra.dat, which stays in the plug-in folder unless the
    // button file copies it: a later version that copies it meets the user's own copy at its place.
    if (in.Stretched() && !version.offered) {
        const unsigned extra = (count >> 5) & 3;
        if (extra == 1) version.files.push_back("extra.dat");
        if (extra >= 2) copy("extra.dat", "$TRLE$");
        // A later version may copy it into a second folder as well.
        if (extra == 3) copy("extra.dat", "$TRLE$\\sub");
        version.handCopy = extra >= 2;
    }
    // Without a button file there are no actions.
    if (version.offered) version.actions.clear();
    return version;
}

// A new version with one action that cannot be done, at a place the input picks.
Version MakeFailingVersion(Input& in, int number, bool hashFile) {
    Version version = MakeVersion(in, number, hashFile);
    version.offered = version.userButtons = version.declined = false;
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
    default:
        action = std::string("COPY#blocked.dat#") + (b % 5 == 4 ? "$TRLE$\\sub" : "$TRLE$");
        version.obstacle = true;
        version.files.push_back("blocked.dat");
    }
    const size_t at = (b / 5) % (version.actions.size() + 1);
    version.actions.insert(version.actions.begin() + static_cast<std::ptrdiff_t>(at), action);
    return version;
}

// A stretched life, which no hand-made input reads, starts with a file of the user's named as the
// plug-in in half of the cases, so that the steps meet it often; most often the trigger, which
// packages may carry too.
std::string OwnNamedFile(const Input& in, const Life& life) {
    if (!in.Stretched() || in.Side() % 2 != 1) return {};
    static const std::vector<std::string> kNamed = {
        "program/" + kPlugin + ".script", "program/" + kPlugin + ".ocb", "trle/" + kPlugin + ".dll",
        "trle/" + kPlugin + ".trg",       "trle/" + kPlugin + ".trg",    "trle/" + kPlugin + ".trg"};
    const std::string& place = kNamed[(in.Side() >> 2) % kNamed.size()];
    return life.ownLink && place == "trle/" + kPlugin + ".trg" ? std::string() : place;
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
    const unsigned extra = in.Next();
    life.dangling = (extra & 1) && life.link;
    life.ownLink = extra & 2;
    life.hashFile = extra & 4;
    const unsigned offers = extra >> 6;
    life.other = in.Stretched() ? in.Side() % 3 == 0 : (extra & 0x38) == 0x38;
    life.ownNamed = OwnNamedFile(in, life);
    life.ownNamedNewer = !life.ownNamed.empty() && (in.Side() >> 5) % 4 != 0;
    Version current;
    int versions = 0;
    const size_t steps = in.Stretched() ? in.Steps() : kMaxSteps;
    while (!in.AtEnd() && life.steps.size() < steps) {
        const unsigned b = in.Next();
        Step step;
        step.noAgain = b & 8;
        step.loss = b & 16 ? Answer::No : b & 32 ? Answer::Enter : Answer::Yes;
        // A stretched life, which no hand-made input reads, lets go of changes at every other
        // question about them, so that its steps go on; and a keep fails in the midst of some.
        if (in.Stretched()) {
            step.loss = b & 16 ? (b & 32 ? Answer::Enter : Answer::No) : Answer::Yes;
            step.blockWhileAsked = (b % 8 <= 3) && in.Next() % 4 == 0;
        }
        switch (b % 8) {
        case 0:
        case 1:
            if (b % 8 == 0 || versions == 0) {
                current = MakeVersion(in, ++versions, life.hashFile, offers);
                if (life.other) CopyShared(current);
            }
            step.version = current;
            step.midway = (b & 0xc0) == 0xc0;
            step.newer = (b & 0xc0) == 0x40 ? Answer::No : (b & 0xc0) == 0x80 ? Answer::Enter : Answer::Yes;
            break;
        case 2:
            step.version = MakeFailingVersion(in, ++versions, life.hashFile);
            if (life.other) CopyShared(step.version);
            step.newer = (b & 0xc0) == 0x40 ? Answer::No : (b & 0xc0) == 0x80 ? Answer::Enter : Answer::Yes;
            break;
        case 3:
            step.kind = Step::Kind::Uninstall;
            step.breakTakeBack = b & 64;
            step.wholeFolder = b & 128;
            break;
        case 4:
            step.kind = Step::Kind::Edit;
            step.pick = in.Next();
            step.dated = step.pick & 0x80;
            // A stretched life edits the plug-in's places half the time, and saves them unchanged,
            // so that files kept at a question, older or newer than the packages, meet updates.
            if (in.Stretched()) {
                step.placed = step.pick & 0x40;
                step.unchanged = step.placed && (step.pick & 0x20);
                step.readme = !step.placed && (step.pick & 0x20);
            }
            break;
        case 5:
            step.kind = Step::Kind::RenameSlot;
            step.pick = in.Next();
            break;
        case 6:
            // A few of the upper values give the user's own files and the folders kept apart blocked;
            // a stretched life, which no hand-made input reads, gives them a third each.
            if (in.Stretched())
                step.kind = b >> 6 == 0   ? Step::Kind::SwitchFolder
                            : b >> 6 == 3 ? Step::Kind::BlockKeeps
                                          : Step::Kind::PutFile;
            else
                step.kind = b == 0xce || b == 0xee ? Step::Kind::PutFile
                            : b == 0xd6            ? Step::Kind::BlockKeeps
                                                   : Step::Kind::SwitchFolder;
            // A stretched life loses the folder the plug-in was installed into for some of them.
            if (in.Stretched() && b >> 6 == 1) {
                step.kind = Step::Kind::LoseFolder;
                step.switchFirst = true;
            }
            if (step.kind == Step::Kind::PutFile) step.pick = in.Next();
            break;
        default: {
            const unsigned more = in.Next();
            // A stretched life loses the folder the plug-in was installed into for some of them, and
            // restarts Tavrel for others: a plug-in without a button file is listed no more.
            if (in.Stretched() && (more & 3) == 3) {
                step.kind = Step::Kind::LoseFolder;
                step.switchFirst = true;
                break;
            }
            if (in.Stretched() && (more & 3) == 2) {
                step.kind = Step::Kind::Restart;
                break;
            }
            // A stretched life often turns the log into one of an earlier version, which lists none of
            // the plug-in folder's files: what the user put or changed there must still be kept.
            if (in.Stretched() && (more & 7) == 4) {
                step.kind = Step::Kind::EarlierLog;
                step.dated = more & 0x80;
                break;
            }
            // A log that cannot be read: a sixteenth of a stretched life's steps of this kind, an
            // eighth of a hand-made input's logs that cannot be deleted. The upper bit picks a folder
            // in its place, else a link to /proc/self/mem.
            if ((in.Stretched() && (more & 15) == 8) || (more & 15) == 15) {
                step.kind = Step::Kind::UnreadableLog;
                step.pick = more >> 7;
                break;
            }
            if (more & 1) {
                step.kind = Step::Kind::KeepLog;
                break;
            }
            static const Step::Kind kKinds[] = {Step::Kind::DangleLink, Step::Kind::EarlierLog,
                                                Step::Kind::LoseFolder, Step::Kind::Restart,
                                                Step::Kind::HandRename, Step::Kind::CopyFolder};
            step.kind = kKinds[(more >> 1) % 6];
            // The log of an earlier version, and the file the plug-in copied over first edited: the
            // folder no longer shows the plug-in's change there. Half the upper values give it, so
            // that a life reaches it often.
            if ((more & 0x80) && (more >> 1) % 6 != 2 && (more >> 1) % 6 != 4 && (more >> 1) % 6 != 5) {
                step.kind = Step::Kind::EarlierLog;
                step.dated = true;
            }
            if (step.kind == Step::Kind::HandRename) step.pick = in.Next();
            if (step.kind == Step::Kind::LoseFolder) step.switchFirst = in.Stretched() && (more & 0x80);
        }
        }
        // Where the other plug-in comes into the life, it takes the place of the user's switches of
        // folders and own files (a stretched life's), or of one switch.
        if (life.other && b % 8 == 6 && (in.Stretched() ? b >> 6 != 3 : b == 0xf6)) {
            step = Step();
            step.kind = Step::Kind::Other;
            step.loss = b & 16 ? (b & 32 ? Answer::Enter : Answer::No) : Answer::Yes;
        }
        // Its folder a file, the plug-in folder keeps no copies anyway.
        if (step.midway) step.blockWhileAsked = false;
        life.steps.push_back(step);
    }
    return life;
}

// Where the user writes a file of their own: in the plug-in folder (one named like the index of
// kept copies too), or named as the plug-in where the package may carry no such file. The button
// file is only saved again: one of the user's own would list the plug-in.
std::string UserFilePlace(unsigned pick, const std::string& trle) {
    static const std::vector<std::string> kPlaces = {
        kPluginFolder + "/my_notes.txt",  kPluginFolder + "/NOT_PUT_BACK.txt",
        "program/" + kPlugin + ".script", "program/" + kPlugin + ".ocb",
        "*/" + kPlugin + ".trg",          "*/" + kPlugin + ".dll",
        "program/" + kPlugin + ".btn"};
    const std::string& place = kPlaces[pick % kPlaces.size()];
    return place[0] == '*' ? trle + place.substr(1) : place;
}

// The pick of a PutFile step that makes the plug-in folder's readme.txt a link of the user's.
bool LinksReadme(unsigned pick) {
    return (pick & 0xc0) == 0x40 && pick % 7 == 0;
}

std::string Joined(const std::vector<std::string>& items, const std::string& between = " ") {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : between) + item;
    return text;
}

// What a step of the life came to as it was lived, where it differs from its plan: the parts of a
// step that depend on what happened are told only where they happened.
struct Lived {
    bool did = true;             // a step of the user's changed something
    bool blocked = false;        // the folders NOT_PUT_BACK were blocked while it asked
    bool midway = false;         // a file was put in place of the plug-in folder while it asked
    bool broke = false;          // its take-back was made to fail
    bool leftWhole = false;      // or was to be, but the keeps were blocked, and it was left whole
    bool unreadable = false;     // the log of the plug-in could not be read
    std::optional<Answer> newer; // the answer to the first question about a newer file
    bool noAgain = false;        // No to "install it again?"
    std::optional<Answer> loss;  // the answer to the question about changes (or removal from Tavrel only)
};

// The objects.h layout and the user's files a life starts with.
std::string DescribeStart(const Life& life) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", life.mode);
    std::string text = "  objects.h layout " + std::string(Layouts()[life.layout].name) +
                       ", TR4Objects.dat tail " + std::to_string(life.tail) + "\n  the user's files:";
    if (life.userFile) text += " trle/user.dat (" + std::string(mode) + ")";
    if (life.link)
        text +=
            std::string(" trle/linked.dat -> ../common/linked.dat") + (life.dangling ? " (dangling)" : "");
    if (life.subFile) text += " trle/sub/notes.txt";
    if (life.library) text += " trle/shared.dll";
    if (life.ownLink) text += " trle/plugin_m.trg -> ../common/mine.trg (the link older, the file newer)";
    if (life.hashFile) text += " trle/mark#1.trg";
    if (!life.ownNamed.empty())
        text += " " + life.ownNamed + " (the user's own, named as the plug-in" +
                (life.ownNamedNewer ? ", dated after the packages)" : ")");
    if (life.other)
        text += std::string(life.userFile ? " trle/" + kShared : "") + "; the other plug-in " + kOther +
                " copies " + kShared + ", as every version of " + kPlugin + " does";
    return text + "; trle2 holds user.dat, shared.dll, sub/notes.txt\n";
}

// The step as planned (`lived` null), or as it was lived: "" for a step of the user's that changed
// nothing.
std::string DescribeStep(const Step& step, const Lived* lived = nullptr) {
    if (lived && !lived->did) return {};
    const bool blocked = lived ? lived->blocked : step.blockWhileAsked;
    std::string text;
    switch (step.kind) {
    case Step::Kind::Install:
        text += "install v" + std::to_string(step.version.number);
        if (step.version.obstacle) text += " (a folder of the user's stands at blocked.dat)";
        // As lived, the package is not told again: what the step did with it is.
        if (step.version.offered && !lived)
            text += std::string(" (the package has no button file") +
                    (step.version.userButtons ? "; the user has their own, if not installed" : "") +
                    (step.version.declined ? "; No to creating one" : "") + ")";
        if (blocked) text += " (while it asks, the folders NOT_PUT_BACK are blocked)";
        if (lived ? lived->midway : step.midway)
            text += " (while it asks about a newer " + kPlugin +
                    ".dll, the user puts a file in place of "
                    "the plug-in folder)";
        if (lived && lived->unreadable) text += " (its log cannot be read)";
        if (lived) break;
        text += ": files " + (step.version.files.empty() ? "-" : Joined(step.version.files));
        text += "; actions " + (step.version.actions.empty() ? "-" : Joined(step.version.actions));
        break;
    case Step::Kind::Uninstall:
        text += "uninstall";
        if (blocked) text += " (while it asks, the folders NOT_PUT_BACK are blocked)";
        if (lived ? lived->broke : step.breakTakeBack)
            text += std::string(" (once it changed the folders, its log cannot go nor be marked, and ") +
                    "trle/sub is a file" + (step.wholeFolder ? ", and so is the plug-in folder" : "") + ")";
        if (lived && lived->leftWhole)
            text += " (once it changed the folders, the keeps blocked, its take-back is left whole)";
        if (lived && lived->unreadable) text += " (its log cannot be read)";
        break;
    case Step::Kind::Edit:
        text += "the user " + std::string(step.unchanged ? "saves again unchanged" : "edits") + " file " +
                std::to_string(step.pick) + " of the " +
                (step.placed   ? "plug-in's places"
                 : step.readme ? "folders, the plug-in folder's readme.txt where there is one"
                               : "folders") +
                (step.dated ? ", dated after the packages" : "");
        break;
    case Step::Kind::RenameSlot:
        text += "the user renames slot " + std::to_string(1 + step.pick % 4) + " " +
                kUserNames[(step.pick >> 2) % kUserNames.size()];
        break;
    case Step::Kind::SwitchFolder:
        text += "the user switches to the other level-editor folder";
        break;
    case Step::Kind::DangleLink:
        text += "the user leaves linked.dat a dangling link";
        break;
    case Step::Kind::KeepLog:
        text += "the log cannot be deleted at the next uninstall";
        break;
    case Step::Kind::UnreadableLog:
        text += std::string("the log cannot be read at the next step of the plug-in's (") +
                (step.pick ? "a folder" : "a link to /proc/self/mem") + " in its place)";
        break;
    case Step::Kind::EarlierLog:
        text += "the log becomes one of an earlier version (no TRLE line, no sums, no FILE lines)";
        if (step.dated) text += ", and the user edits the first file it names that the plug-in copied over";
        break;
    case Step::Kind::LoseFolder:
        if (step.switchFirst)
            text += "where the plug-in is installed into the current level-editor folder, the user "
                    "switches to the other one; then ";
        text += "the other level-editor folder goes away, or comes back";
        break;
    case Step::Kind::Restart:
        text += "Tavrel restarts";
        break;
    case Step::Kind::HandRename:
        text += "the user renames slot " + std::to_string(1 + step.pick % 4) + " " +
                kUserNames[(step.pick >> 2) % kUserNames.size()] + " by hand while Tavrel runs";
        break;
    case Step::Kind::CopyFolder:
        text += "the user copies the current level-editor folder over the other one";
        break;
    case Step::Kind::PutFile:
        if (LinksReadme(step.pick)) {
            text += "the user makes " + kPluginFolder +
                    "/readme.txt, where there is one, a link to a file of their own outside the folders";
            break;
        }
        text += std::string(step.pick & 0x80 ? "the user saves again unchanged, dated after the packages, "
                                             : "the user writes a file of their own at ") +
                UserFilePlace(step.pick, "(the current level-editor folder)");
        break;
    case Step::Kind::BlockKeeps:
        text += "files of the user's stand where the folders NOT_PUT_BACK must be made, or go";
        break;
    case Step::Kind::Other:
        text += "the other plug-in is installed into the current folder, or uninstalled there";
        if (lived && lived->unreadable) text += " (the log of " + kPlugin + " cannot be read)";
        break;
    }
    const auto answer = [](Answer given, const std::string& what) {
        return given == Answer::No      ? "; No to " + what
               : given == Answer::Enter ? "; Return to " + what
                                        : "; Yes to " + what;
    };
    if (step.kind == Step::Kind::Install && (lived ? lived->newer.has_value() : !step.midway))
        text += answer(lived ? *lived->newer : step.newer, "the first newer file");
    if (step.kind == Step::Kind::Install || step.kind == Step::Kind::Uninstall ||
        step.kind == Step::Kind::Other) {
        if (lived ? lived->noAgain : step.noAgain) text += "; No to installing again";
        const std::optional<Answer> loss = lived ? lived->loss : std::optional<Answer>(step.loss);
        if (loss && *loss != Answer::Yes) text += answer(*loss, "losing changes");
    }
    return text;
}

std::string Describe(const Life& life) {
    std::string text = DescribeStart(life);
    for (size_t k = 0; k < life.steps.size(); ++k)
        text += "  " + std::to_string(k + 1) + ". " + DescribeStep(life.steps[k]) + "\n";
    return text + "  then, while it is listed, the uninstall, answered Yes" +
           (life.other ? ", and the other plug-in's" : "") + "; then Tavrel restarts\n";
}

// The user's links and writes in place: one life of a plug-in of two versions, installed, updated
// and uninstalled, while the user has a symbolic link at one of its places in the level-editor or
// program folder (or at the name of one of its backups), or writes one of its places in place, or
// gives a file a second name.
struct LinksLife {
    // The link's place (kLinkPlaces), or the file written in place (kInPlacePlaces).
    size_t place = 0;
    bool inPlace = false;
    enum class Behind { Outside, Inside, Nothing } behind = Behind::Outside; // what the link leads to
    // In place: the edit keeps the old date, takes today's, or is dated after the packages; or the
    // file gets a second name, in a folder outside the three or beside it in the sub-folder.
    enum class Write { OldDate, Today, Ahead, SecondName } write = Write::OldDate;
    bool nameOutside = false;
    // Written in place (not a second name), with a third byte of the input: the file belongs to
    // another user, who lets everyone write it (a shared folder; only a superuser's life can give it
    // away), so that every step writes into it in place; and the first such write of a step of the
    // plug-in's after the user's fails midway, as on a full disk, so that the write must put the old
    // content back and the step refuse. The uninstall answered Yes that such a failure stops is
    // followed by another, as its box asks: the failure comes once, so that one must uninstall.
    bool othersFile = false;
    bool failFirstWrite = false;
    // When the user does it: before the installation, before the update, before the uninstall (where
    // the life has no update, what would come before it comes before the uninstall).
    size_t when = 0;
    bool update = true;
    Answer newer = Answer::Yes; // to "the file is newer", at each installation
    Answer loss = Answer::Yes;  // to the question about changes, at the update
    Answer lossAtEnd =
        Answer::Yes; // and at the first uninstall (a refused one is followed by one answered Yes)
};

const std::vector<std::string>& LinkPlaces() {
    static const std::vector<std::string> places = {"trle/shared.trg",
                                                    "trle/user.dat",
                                                    "trle/sub/deep.dat",
                                                    "program/plugin_m.script",
                                                    "program/plugin_m.ocb",
                                                    "program/plugin_m.btn",
                                                    kPluginFolder + "/OLD_user.dat",
                                                    kPluginFolder + "/OLD_shared.trg"};
    return places;
}

const std::vector<std::string>& InPlacePlaces() {
    static const std::vector<std::string> places = {"trle/user.dat", "trle/shared.trg",
                                                    "program/plugin_m.script", "program/plugin_m.ocb",
                                                    "trle/sub/deep.dat"};
    return places;
}

LinksLife ReadLinksLife(Input& in) {
    LinksLife life;
    const unsigned a = in.Next();
    const unsigned b = in.Next();
    life.inPlace = a & 0x80;
    if (life.inPlace) {
        life.place = a % InPlacePlaces().size();
        life.write = static_cast<LinksLife::Write>((a >> 3) % 4);
        life.nameOutside = a & 0x20;
    } else {
        life.place = a % LinkPlaces().size();
        life.behind = static_cast<LinksLife::Behind>((a >> 3) % 3);
    }
    life.update = !(b & 1);
    life.when = (b >> 4) % 3;
    if (life.when == 1 && !life.update) life.when = 2;
    life.newer = b & 2 ? Answer::No : Answer::Yes;
    life.loss = b & 4 ? Answer::No : Answer::Yes;
    life.lossAtEnd = b & 8 ? Answer::No : Answer::Yes;
    const unsigned c = in.Given() ? in.Next() : 0;
    if (life.inPlace && life.write != LinksLife::Write::SecondName) {
        life.othersFile = c & 1;
        // The failure is planned only where the steps write into the file in place: another user's.
        life.failFirstWrite = life.othersFile && (c & 2);
    }
    return life;
}

std::string DescribeLinksLife(const LinksLife& life) {
    static const char* const kWhen[] = {"before the installation", "before the update",
                                        "before the uninstall"};
    std::string text = "plugin_life: the user's links and writes in place\n  ";
    if (!life.inPlace) {
        static const char* const kBehind[] = {"a file of the user's outside the folders",
                                              "a file of the user's inside them", "nothing (dangling)"};
        text += "the user makes " + LinkPlaces()[life.place] + " a link to " +
                kBehind[static_cast<size_t>(life.behind)];
    } else if (life.write == LinksLife::Write::SecondName) {
        text += "the user gives " + InPlacePlaces()[life.place] + " a second name (a hard link) " +
                (life.nameOutside ? "outside the folders" : "beside it in the level-editor folder");
    } else {
        static const char* const kDates[] = {"its old date put back", "dated today",
                                             "dated after the packages"};
        text += "the user writes " + InPlacePlaces()[life.place] + " in place, " +
                kDates[static_cast<size_t>(life.write)];
        if (life.othersFile) text += ", a file of another user's that everyone may write";
    }
    text += std::string(", ") + kWhen[life.when];
    if (life.failFirstWrite)
        text += "; then, where it is another user's, the first write into it of a step of the plug-in's "
                "fails midway";
    text +=
        std::string("\n  install v1") + (life.newer == Answer::No ? "; No to the first newer file" : "") +
        (life.update
             ? std::string("; install v2") + (life.loss == Answer::No ? " (No to losing changes)" : "")
             : std::string()) +
        "; uninstall" + (life.lossAtEnd == Answer::No ? " (No to losing changes, then Yes)" : "") +
        (life.failFirstWrite ? "; where the failed write stops an uninstall answered Yes, one more" : "") +
        "\n";
    return text;
}

// The main window as the start sees it, with nothing to show: a life has no window.
class NoWindow : public tavrel::StartupWindow {
  public:
    bool unloaded = false;
    void ShowMainWindow() override {}
    void HideMainWindow() override {}
    void UnloadMainWindow() override { unloaded = true; }
    // No tool window is open when the life restarts Tavrel.
    bool MayEndProgram(tavrel::ProgramEnd, std::string&) override { return true; }
    void SetKeepOnTop(bool) override {}
    void SetToolPathLabels(const std::vector<std::string>&) override {}
    void ApplyWindowFont() override {}
    void LeggeVersioni() override {}
    void StartBuildTimer() override {}
    void ShowStep(std::string_view) override {}
    void SetStepFraction(double) override {}
    void CloseSteps() override {}
};

// A line of a file as the print shows it: its line end and every byte that is not plain text
// escaped, so that a layout shows.
std::string Escaped(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        } else
            out += c;
    }
    return out + "\"";
}

std::vector<std::string_view> LinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t from = 0; from < text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size() - 1) + 1;
        lines.push_back(text.substr(from, end - from));
        from = end;
    }
    return lines;
}

// What a step did to the folders, read from them before and after it, not from what the program
// says: each file written (with its lines that changed), renamed, kept (its content now in a
// backup or a copy kept apart), removed; each folder and link made or removed.
std::string WhatChanged(const FileTree& was, const FileTree& is, const std::string& head) {
    std::string text;
    std::set<std::string> moved;
    const auto gone = [&](const std::string& path) {
        const auto at = is.find(path);
        return at == is.end() || at->second != was.at(path);
    };
    for (const auto& [path, entry] : is) {
        const auto old = was.find(path);
        if (old != was.end() && old->second == entry) continue;
        if (entry.kind == "folder") {
            if (old == was.end() || old->second.kind != "folder")
                text += head + "made the folder " + path + "\n";
            continue;
        }
        if (entry.kind == "link") {
            text += head + "made " + path + " a link to " + entry.link + "\n";
            continue;
        }
        if (old != was.end() && old->second.kind == entry.kind && old->second.bytes == entry.bytes) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", entry.mode);
            text += head + "set the mode of " + path + " to " + mode + "\n";
            continue;
        }
        // A new file that holds what a file held before: kept, or moved there. A keep is told as the
        // keep of the file of its name, one outside the plug-in folder (whose files are the package's)
        // first.
        const bool keeps =
            NameOf(path).rfind("OLD_", 0) == 0 || path.find("/NOT_PUT_BACK") != std::string::npos;
        std::string from;
        int best = -1;
        if (old == was.end())
            for (const auto& [earlier, held] : was) {
                if (earlier == path || held.kind != "file" || held.bytes != entry.bytes ||
                    (!keeps && !gone(earlier)))
                    continue;
                const std::string name = NameOf(earlier);
                const int rank =
                    (FolderOf(earlier) != kPluginFolder ? 4 : 0) +
                    (NameOf(path).find(name.substr(0, name.rfind('.'))) != std::string::npos ? 2 : 0) +
                    (gone(earlier) ? 1 : 0);
                if (rank > best) {
                    best = rank;
                    from = earlier;
                }
            }
        if (!from.empty()) {
            const bool removed = !is.contains(from);
            text += head +
                    (keeps     ? "kept "
                     : removed ? "renamed "
                               : "copied ") +
                    from + (keeps ? " as " : " to ") + path + "\n";
            if (removed) moved.insert(from);
            continue;
        }
        text += head + "wrote " + path;
        if (old != was.end() && old->second.kind == "file") {
            // The lines that changed, a few of them.
            const std::vector<std::string_view> before = LinesOf(old->second.bytes);
            const std::vector<std::string_view> after = LinesOf(entry.bytes);
            size_t shown = 0;
            for (size_t n = 0; n < after.size() && shown < 3; ++n)
                if (n >= before.size() || before[n] != after[n]) {
                    text += std::string(shown++ ? ", " : ": ") + Escaped(after[n]);
                }
        }
        text += "\n";
    }
    for (const auto& [path, entry] : was)
        if (!is.contains(path) && !moved.contains(path))
            text += head + "removed " + (entry.kind == "folder" ? "the folder " : "") + path + "\n";
    return text;
}

// The scripted user: "install it again?" (UI text 636), the question about changes since the
// installation and the one about removal from Tavrel only get the answers the step picks; any
// other question is one the life never expects.
class LifeUi : public platform::FakeUi {
  public:
    bool noAgain = false;
    Answer loss = Answer::Yes;
    int againAsked = 0;
    int offerAsked = 0;   // "create a button file?"
    bool offerNo = false; // and its answer
    std::vector<std::string> lossAsked;
    std::vector<std::string> onlyAsked; // removal from Tavrel only
    std::vector<std::string> otherAsked;
    // What the user does while "the file is newer" (UI text 617) is asked, once; in such an
    // installation every answer is Yes.
    std::function<void()> whileNewerAsked;
    bool midway = false;
    // What the user does while the first question about a file or about changes is asked, once.
    std::function<void()> whileFirstAsked;
    bool midwayDone = false;     // whileNewerAsked was done
    bool firstAskedDone = false; // whileFirstAsked was done
    // The answer to the first question about a newer file; each further one gets the next answer.
    Answer newer = Answer::Yes;
    std::vector<std::string> newerAsked;      // the files, in order
    std::map<std::string, bool> newerKept;    // by file: No or Return kept it
    std::map<std::string, Answer> newerGiven; // by file: the answer given to its first question
    std::string faults;                       // what a box did against the rule
    // By message shown, in order: the user's answer to it, "" for a box that only tells.
    std::vector<std::string> replies;

    void Clear() {
        shown.clear();
        replies.clear();
        messageAnswers.clear();
        againAsked = 0;
        offerAsked = 0;
        offerNo = false;
        inputAnswers.clear();
        lossAsked.clear();
        onlyAsked.clear();
        otherAsked.clear();
        newerAsked.clear();
        newerKept.clear();
        newerGiven.clear();
        faults.clear();
        midwayDone = firstAskedDone = false;
    }

    platform::MsgResult Message(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon icon,
                                std::string_view title, int defaultButton) override {
        if (buttons != platform::MsgButtons::YesNo && buttons != platform::MsgButtons::YesNoCancel) {
            replies.emplace_back();
            return FakeUi::Message(text, buttons, icon, title, defaultButton);
        }
        // The UI texts of the life are "T<number>[...]"; the question about changes is the product's own.
        Answer given = Answer::Yes;
        std::string newerFile;
        // The question about a file the user kept at an earlier installation names it in a text of
        // its own: the user kept it, whatever its date.
        const std::string_view keptHead = "The file ";
        const size_t keptTail =
            text.find(" already in its place is the one you kept at an earlier installation");
        if (text.rfind("T617[", 0) == 0 ||
            (text.rfind(keptHead, 0) == 0 && keptTail != std::string_view::npos)) {
            newerFile = text.rfind("T617[", 0) == 0
                            ? std::string(text.substr(5, text.find('|') - 5))
                            : std::string(text.substr(keptHead.size(), keptTail - keptHead.size()));
            newerAsked.push_back(newerFile);
            // Once the plug-in folder is a file, its files have no date: the rest are asked about too.
            // The same question again about a file gets the user's first answer.
            if (midway) {
                if (whileNewerAsked) {
                    std::exchange(whileNewerAsked, nullptr)();
                    midwayDone = true;
                }
            } else if (const auto first = newerGiven.find(newerFile); first != newerGiven.end()) {
                given = first->second;
            } else {
                given = static_cast<Answer>((static_cast<size_t>(newer) + newerAsked.size() - 1) % 3);
            }
            newerGiven.emplace(newerFile, given);
        } else if (text.rfind("T636[", 0) == 0) {
            ++againAsked;
            given = noAgain ? Answer::No : Answer::Yes;
        } else if (text.rfind("T642[", 0) == 0) {
            ++offerAsked;
            if (offerNo) given = Answer::No;
        } else if (text.size() > 5 && text[0] == 'T' && text[4] == '[') {
            otherAsked.emplace_back(text);
        } else {
            const std::string only = "The plugin " + kPlugin + " was installed into the TRLE folder";
            (text.rfind(only, 0) == 0 ? onlyAsked : lossAsked).emplace_back(text);
            given = loss;
        }
        // Yes and No are scripted, so that the box must offer them; Return takes the box's default
        // button, which for each of these questions must be No: Yes loses the user's file. The rule
        // holds whatever the user answers: the default is read from the button asked for.
        const bool numbered = text.size() > 5 && text[0] == 'T' && text[4] == '[';
        const bool asksToLose = !numbered || text.rfind("T617[", 0) == 0;
        if (asksToLose && (defaultButton != 2 || buttons != platform::MsgButtons::YesNo))
            faults += "a question whose Yes loses a file of the user's has not Yes and No with No the "
                      "default: " +
                      std::string(text) + "\n";
        if (given != Answer::Enter)
            messageAnswers.push_back(given == Answer::Yes ? platform::MsgResult::Yes
                                                          : platform::MsgResult::No);
        if (whileFirstAsked && text.rfind("T636[", 0) != 0) {
            std::exchange(whileFirstAsked, nullptr)();
            firstAskedDone = true;
        }
        const platform::MsgResult answer = FakeUi::Message(text, buttons, icon, title, defaultButton);
        const char* const took = answer == platform::MsgResult::Yes ? "Yes" : "No";
        replies.push_back(given == Answer::Enter ? std::string("Return, which took ") + took : took);
        if (given == Answer::Enter && answer != platform::MsgResult::No)
            faults += "Return at this question does not keep the file (its default is not No): " +
                      std::string(text) + "\n";
        if (!newerFile.empty()) newerKept[newerFile] = answer != platform::MsgResult::Yes;
        return answer;
    }
};

// What the uninstall does in place of deleting the log, set by the life for one step.
std::function<std::string(const std::string&)>& LogRemoverHook() {
    static std::function<std::string(const std::string&)> hook;
    return hook;
}

std::string HookedLogRemover(const std::string& log) {
    return LogRemoverHook()(log);
}

// The log that the uninstall cannot delete, as though its folder were another user's.
std::string RefuseToDeleteLog(const std::string&) {
    return "Operation not permitted";
}

class LifeRunner {
  public:
    explicit LifeRunner(const std::string& root) : root_(root) {}

    // Lives the life; returns what went wrong, "" when nothing did.
    std::string Run(const Life& life) {
        steps_ = life.steps.size();
        if (const std::string problem = Reset(life); !problem.empty())
            return "at the first start: " + problem;
        for (size_t k = 0; k < life.steps.size(); ++k) {
            const std::string problem = DoStep(life.steps[k], k);
            if (!problem.empty()) return "at step " + std::to_string(k + 1) + ": " + problem + Shown();
        }
        // The plug-in goes at the end, from the folder it was installed into, with every folder back,
        // its log readable, and objects.h read as it is.
        unreadableLog_.reset();
        if (model_.listed) {
            if (blocked_) BlockKeeps(false);
            if (model_.lost) LoseFolder();
            if (model_.folder != model_.installFolder) SwitchFolder();
            model_.tree = Files();
            if (model_.Stale())
                if (const std::string problem = Restart(); !problem.empty())
                    return "at the last restart: " + problem + Shown();
            Step last;
            last.kind = Step::Kind::Uninstall;
            keepLog_ = false;
            if (const std::string problem = DoStep(last, life.steps.size()); !problem.empty())
                return "at the last uninstall: " + problem + Shown();
        }
        // The other plug-in goes last, from its folder, answered Yes.
        if (model_.other.installed) {
            if (blocked_) BlockKeeps(false);
            if (model_.lost) LoseFolder();
            if (model_.folder != model_.other.folder) SwitchFolder();
            model_.tree = Files();
            Step last;
            last.kind = Step::Kind::Other;
            if (const std::string problem = DoStep(last, life.steps.size() + 1); !problem.empty())
                return "at the other plug-in's last uninstall: " + problem + Shown();
        }
        // What an uninstall leaves never brings the plug-in back at the next start.
        if (const std::string problem = Restart(); !problem.empty())
            return "at the end, a restart: " + problem + Shown();
        return {};
    }

    // The files the user edited or wrote, as the report names them.
    const std::string& Edits() const { return edited_; }

    // Three plug-ins place the same file over the user's; they go in any order, while the user edits
    // it between the steps and answers the question about changes Yes or No. Some uninstalls meet
    // the plug-in's folder read-only. The life's own model of the layers says what stands after each
    // step; every content of the user's that left its place must lie in a folder NOT_PUT_BACK or as
    // the OLD_ backup of a plug-in still installed.
    std::string RunStack(Input& in) {
        Life plain;
        plain.layout = UsedLayouts()[0];
        if (const std::string problem = Reset(plain); !problem.empty())
            return "at the first start: " + problem;
        const std::string place = "trle/" + kStackFile;
        Write(place, "the user's own trigger");
        std::set<std::string> users = {"the user's own trigger"}; // every content the user wrote there
        struct Layer {
            size_t plugin;
            std::string backup; // what stood in place when it came
        };
        std::vector<Layer> layers;
        std::string now = "the user's own trigger"; // what must stand in place; "" when the model cannot say
        const auto placed = [](size_t p) { return kStackFile + " of " + StackName(p); };
        for (size_t p = 0; p < 3; ++p) {
            if (const std::string problem = InstallStacked(p); !problem.empty())
                return edited_ + "installing " + StackName(p) + ": " + problem;
            edited_ += "    install " + StackName(p) + "\n";
            layers.push_back({p, now});
            now = placed(p);
            if (const std::string problem = CheckStack(place, now, users, layers); !problem.empty())
                return edited_ + problem;
        }
        for (size_t k = 0; !layers.empty() && k < 12; ++k) {
            const unsigned pick = in.Next();
            if (pick & 0x80) {
                // The user edits the file in place.
                const std::string edit = "\r\nthe user's edit " + std::to_string(k + 1);
                // What the user edits over is theirs to change: only the new content is owed.
                users.erase(ReadBytes(place));
                Write(place, edit, O_APPEND);
                const std::string bytes = ReadBytes(place);
                users.insert(bytes);
                if (!now.empty()) now = bytes;
                edited_ += "    step " + std::to_string(k + 1) + " edited " + place + "\n";
                continue;
            }
            const size_t at = (pick & 0x0f) % layers.size();
            const size_t p = layers[at].plugin;
            const bool top = at + 1 == layers.size();
            const Answer answer = (pick & 0x10) ? Answer::No : Answer::Yes;
            // The plug-in's folder read-only; as root, who passes any mode, files of the user's
            // stand where the folders NOT_PUT_BACK must go.
            const bool readOnly = (pick & 0x60) == 0x60;
            const std::string folder = "program/" + StackName(p);
            std::vector<std::string> blocks;
            // The folder gets its own mode back after: the one the umask gave it.
            struct stat folderStat {};
            stat(Native(folder).c_str(), &folderStat);
            if (readOnly && geteuid() != 0) chmod(Native(folder).c_str(), 0555);
            if (readOnly && geteuid() == 0)
                for (const std::string& block :
                     {folder + "/" + std::string(tavrel::kNotPutBackFolder), kProgramKeptApart})
                    if (!fs::exists(fs::symlink_status(Native(block)))) {
                        Write(block, kInTheWay);
                        blocks.push_back(block);
                    }
            ui_.Clear();
            ui_.loss = answer;
            std::vector<tavrel::FileNotDeleted> left;
            std::vector<tavrel::KeptOriginal> kept;
            const bool removed = tavrel::RemovePluginFiles(StackName(p), left, &kept);
            if (readOnly && geteuid() != 0) chmod(Native(folder).c_str(), folderStat.st_mode & 07777);
            for (const std::string& block : blocks) fs::remove(Native(block));
            edited_ += "    step " + std::to_string(k + 1) + " uninstall " + StackName(p) +
                       (top ? " (the topmost)" : " (one below)") + (answer == Answer::No ? ", No" : ", Yes") +
                       (!readOnly        ? ""
                        : geteuid() != 0 ? ", its folder read-only"
                                         : ", the folders NOT_PUT_BACK blocked") +
                       (removed ? "" : ": not uninstalled") + "\n";
            if (!ui_.faults.empty()) return edited_ + ui_.faults;
            if (removed) {
                RemoveRecord(StackName(p));
                if (top) {
                    // Its file goes; what stood under it comes back. A change of the user's there
                    // (the question answered Yes) must be kept apart.
                    if (!now.empty() && now != placed(p) && answer != Answer::Yes && !readOnly)
                        return edited_ + "uninstalled though the user answered No to losing the edit\n";
                    now = now.empty() || layers[at].backup.empty() ? std::string() : layers[at].backup;
                } else if (layers[at + 1].backup == placed(p)) {
                    layers[at + 1].backup = layers[at].backup; // its backup is handed on
                } else {
                    layers[at + 1].backup.clear(); // a user's edit of its file: the product chooses
                }
                layers.erase(layers.begin() + static_cast<long>(at));
                if (top && readOnly) now.clear();
            } else if (!readOnly && (answer == Answer::Yes || ui_.lossAsked.empty())) {
                return edited_ + "not uninstalled, though nothing stopped it\n";
            }
            if (const std::string problem = CheckStack(place, now, users, layers); !problem.empty())
                return edited_ + problem;
        }
        // The rest go, topmost first, answered Yes.
        while (!layers.empty()) {
            const size_t p = layers.back().plugin;
            ui_.Clear();
            ui_.loss = Answer::Yes;
            std::vector<tavrel::FileNotDeleted> left;
            std::vector<tavrel::KeptOriginal> kept;
            if (!tavrel::RemovePluginFiles(StackName(p), left, &kept))
                return edited_ + "the last uninstall of " + StackName(p) + " refused\n";
            RemoveRecord(StackName(p));
            edited_ += "    last: uninstall " + StackName(p) + "\n";
            now = now.empty() || layers.back().backup.empty() ? std::string() : layers.back().backup;
            layers.pop_back();
            if (const std::string problem = CheckStack(place, now, users, layers); !problem.empty())
                return edited_ + problem;
        }
        return {};
    }

    // Lives a LinksLife. After each step of the plug-in's: no file outside the three folders
    // changed, nor the file inside them that the user's link leads to or that shares a file with
    // one of the plug-in's places; the link stands, a link as the user made it, in its place or in
    // a folder NOT_PUT_BACK (never in a place that lists or loads the plug-in once it is gone), and
    // the step's box names it where the step met it; every content the user wrote is somewhere;
    // an installed plug-in's files stand where nothing of the user's stood. After the uninstall no
    // file of the plug-in's is left in the user's places, the user's own content stands where the
    // user had a file, and the plug-in is not listed at the next start.
    std::string RunLinks(const LinksLife& life) {
        Life plain;
        plain.layout = UsedLayouts()[0];
        plain.link = false;
        plain.library = false;
        if (const std::string problem = Reset(plain); !problem.empty())
            return "at the first start: " + problem;
        Write("trle/shared.trg", "the user's own trigger");
        links_ = LinksState();
        links_.place = life.inPlace ? InPlacePlaces()[life.place] : LinkPlaces()[life.place];
        links_.hadFile = {"trle/user.dat", "trle/shared.trg"};
        links_.untouchable.insert("trle/sub/notes.txt");
        OweAnywhere();
        for (size_t step = 0; step < 3; ++step) {
            if (step == life.when) {
                UsersLinkOrWrite(life);
                OweAnywhere();
            }
            std::string problem;
            if (step == 0)
                problem = InstallLinksVersion(1, life);
            else if (step == 1 && life.update)
                problem = InstallLinksVersion(2, life);
            else if (step == 2)
                problem = UninstallLinks(life.lossAtEnd);
            if (!problem.empty()) return problem + Shown();
        }
        // While it is listed, the uninstall answered Yes; one that met the write failed midway refused
        // rightly (its step checks that it put the file back) and is followed by one more, which
        // meets no failure: the failure comes once.
        for (bool again = links_.installed; again;) {
            const bool failedBefore = links_.writeFailed;
            if (const std::string problem = UninstallLinks(Answer::Yes); !problem.empty())
                return problem + Shown();
            again = links_.installed && links_.writeFailed && !failedBefore;
        }
        if (links_.installed) return "the uninstall answered Yes refused" + Shown();
        if (const std::string problem = CheckLinksEnd(); !problem.empty()) return problem + Shown();
        return {};
    }

  private:
    // What a links life knows besides the folders.
    struct LinksState {
        std::string place;                 // the link's place, or the file written in place
        std::string linkText;              // what the user's link says ("" before it is made)
        std::set<std::string> untouchable; // files inside the folders no step may change
        std::set<std::string> owed;        // every content the user wrote
        std::set<std::string> hadFile;     // the places where the user had a file before the installation
        std::set<std::string> package;     // every content of the plug-in's packages
        bool installed = false;
        bool failWrite = false; // the next write into the file at `place` fails midway, once
        bool writeFailed = false;
        std::string unfailed; // a write that was to fail midway failed before its first byte
        int version = 0;
    };

    static std::map<std::string, std::string> LinksPackage(int version) {
        const std::string of = " of " + kPlugin + " v" + std::to_string(version);
        return {{kPlugin + ".dll", "the dll" + of},
                {kPlugin + ".btn", "NAME#The m plug-in v" + std::to_string(version) +
                                       "\r\nCOPY#user.dat#$TRLE$\r\nCOPY#deep.dat#$TRLE$\\sub\r\n"},
                {kPlugin + ".script", "the script" + of},
                {kPlugin + ".ocb", "the ocb" + of},
                {"shared.trg", "the trigger" + of},
                {"user.dat", "the data" + of},
                {"deep.dat", "the deep data" + of}};
    }

    // Where each file of the package stands once placed.
    static std::map<std::string, std::string> LinksPlaces() {
        return {{"trle/shared.trg", "shared.trg"},
                {"trle/user.dat", "user.dat"},
                {"trle/sub/deep.dat", "deep.dat"},
                {"program/" + kPlugin + ".script", kPlugin + ".script"},
                {"program/" + kPlugin + ".ocb", kPlugin + ".ocb"},
                {"program/" + kPlugin + ".btn", kPlugin + ".btn"}};
    }

    // Every content of a file in the folders and outside them.
    std::set<std::string> ContentsAnywhere() const {
        std::set<std::string> found;
        for (const auto& [path, entry] :
             testing_support::ReadFileTree(root_, {"program", "trle", "trle2", "common"}))
            if (entry.kind == "file") found.insert(entry.bytes);
        return found;
    }

    // After the user's own doing: what the user did away with is no longer owed; every content of
    // the user's files is.
    void OweAnywhere() {
        const std::set<std::string> found = ContentsAnywhere();
        std::erase_if(links_.owed, [&found](const std::string& bytes) { return !found.contains(bytes); });
        for (const auto& [path, entry] : Files()) {
            if (entry.kind != "file" || entry.bytes.empty() || links_.package.contains(entry.bytes)) continue;
            const std::string name = NameOf(path);
            if (name == "objects.h" || name == "TR4Objects.dat" || name == "script.txt" ||
                name == "sounds.txt" || path.rfind("merger/", 0) == 0 || path.rfind("trle2/", 0) == 0 ||
                path.rfind(kPluginFolder + "/", 0) == 0 || path.find("/NOT_PUT_BACK") != std::string::npos)
                continue;
            links_.owed.insert(entry.bytes);
        }
    }

    void UsersLinkOrWrite(const LinksLife& life) {
        const std::string& place = links_.place;
        const std::string step = "    the user, " + std::string(life.when == 0   ? "before the installation"
                                                                : life.when == 1 ? "before the update"
                                                                                 : "before the uninstall");
        if (!IsFolder(FolderOf(place))) return;
        const bool there = fs::exists(fs::symlink_status(Native(place)));
        if (!life.inPlace) {
            // The user moves what stood there behind the link, with remarks, or leaves it.
            std::string behind;
            if (life.behind == LinksLife::Behind::Outside)
                behind = "common/mine_" + NameOf(place);
            else if (life.behind == LinksLife::Behind::Inside)
                behind = (place.rfind("trle/", 0) == 0 ? "trle/sub/mine_" : "program/mine_") + NameOf(place);
            else
                behind = "common/gone_" + NameOf(place);
            if (life.behind != LinksLife::Behind::Nothing) {
                Write(behind, (there ? ReadBytes(place) : std::string()) + "\r\nthe user's own " +
                                  NameOf(place) + " behind a link");
                if (life.behind == LinksLife::Behind::Inside) links_.untouchable.insert(behind);
            }
            if (there) fs::remove(Native(place));
            // A backup the user replaces is the user's to do away with: what it kept is owed no more
            // in its place, only where the user moved it.
            if (place.rfind(kPluginFolder + "/OLD_", 0) == 0)
                links_.hadFile.erase("trle/" + NameOf(place).substr(4));
            links_.linkText = fs::path(Native(behind)).lexically_relative(Native(FolderOf(place))).string();
            fs::create_symlink(links_.linkText, Native(place));
            edited_ += step + " makes " + place + " a link to " + behind +
                       (life.behind == LinksLife::Behind::Nothing ? " (dangling)" : "") + "\n";
            return;
        }
        if (!there || !fs::is_regular_file(fs::symlink_status(Native(place)))) return;
        if (life.write == LinksLife::Write::SecondName) {
            const std::string twin = (life.nameOutside ? "common/twin_" : "trle/sub/twin_") + NameOf(place);
            if (link(Native(place).c_str(), Native(twin).c_str()) != 0) __builtin_trap();
            if (!life.nameOutside) links_.untouchable.insert(twin);
            edited_ += step + " gives " + place + " the second name " + twin + "\n";
            return;
        }
        struct stat old {};
        stat(Native(place).c_str(), &old);
        // Its first bytes are the user's own: a write cut short after them shows.
        Write(place, "An edit in place by the user of " + NameOf(place) + ", " + std::to_string(life.when));
        if (life.write == LinksLife::Write::OldDate) {
            const struct timespec times[2] = {old.st_atim, old.st_mtim};
            utimensat(AT_FDCWD, Native(place).c_str(), times, 0);
        } else if (life.write == LinksLife::Write::Ahead) {
            DateAhead(place, 2 * 86400);
        }
        // Another user's file, which everyone may write: the steps write into it in place.
        const bool others = life.othersFile && chown(Native(place).c_str(), 65534, 65534) == 0 &&
                            chmod(Native(place).c_str(), 0666) == 0;
        if (others) links_.failWrite = life.failFirstWrite;
        edited_ += step + " writes " + place + " in place" +
                   (life.write == LinksLife::Write::OldDate ? ", its old date put back"
                    : life.write == LinksLife::Write::Ahead ? ", dated after the packages"
                                                            : "") +
                   (others ? ", a file of another user's that everyone may write" : "") + "\n";
    }

    // What a step must leave as it was: every file outside the folders, and the files inside them
    // that no step of the plug-in's may change.
    FileTree Untouchable() const {
        FileTree tree = testing_support::ReadFileTree(root_, {"common"});
        for (const std::string& path : links_.untouchable) {
            const FileTree here = testing_support::ReadFileTree(root_, {"trle", "program"});
            if (const auto found = here.find(path); found != here.end()) tree[path] = found->second;
        }
        return tree;
    }

    // The box names the file at `place`: by its path, or by its name where it names its folder.
    bool NamesPlace(const std::string& box, const std::string& place) const {
        return box.find(Native(place)) != std::string::npos ||
               (box.find(Native(FolderOf(place))) != std::string::npos &&
                box.find(NameOf(place)) != std::string::npos);
    }

    std::string CheckLinksStep(const std::string& what, const FileTree& untouchedBefore, bool linkBefore,
                               bool met, const std::string& box) {
        std::string problems;
        const FileTree untouched = Untouchable();
        for (const auto& [path, entry] : untouchedBefore)
            if (const auto now = untouched.find(path); now == untouched.end() || now->second != entry)
                problems += what + ": " + path + " changed, which no step may change (" +
                            testing_support::DescribeEntry(entry) + ", now " +
                            (now == untouched.end() ? "gone" : testing_support::DescribeEntry(now->second)) +
                            ")\n";
        for (const auto& [path, entry] : untouched)
            if (!untouchedBefore.contains(path))
                problems += what + ": " + path + " was written, outside the folders\n";
        if (!links_.linkText.empty()) {
            const FileTree all = testing_support::ReadFileTree(root_, {"program", "trle"});
            std::vector<std::string> standing;
            for (const auto& [path, entry] : all)
                if (entry.kind == "link" && entry.link == links_.linkText &&
                    (path == links_.place || path.find("/NOT_PUT_BACK/") != std::string::npos))
                    standing.push_back(path);
            if (standing.empty())
                problems += what + ": the user's link at " + links_.place + " (to " + links_.linkText +
                            ") is no longer a link, neither in place nor in a folder NOT_PUT_BACK\n";
            if (linkBefore && met && !NamesPlace(box, links_.place))
                problems += what + ": the box does not name the user's link " + links_.place + ":\n" + box;
        }
        const std::set<std::string> found = ContentsAnywhere();
        for (const std::string& bytes : links_.owed)
            if (!found.contains(bytes)) problems += what + ": the user's \"" + bytes + "\" is nowhere\n";
        return problems;
    }

    // A step that stopped where its write into the file at the links life's place failed midway
    // leaves that file as it was before the step, not as the write left it.
    std::string CheckPutBack(bool failed, const std::string& before) const {
        const std::string now = ReadBytes(links_.place);
        if (!failed || now == before) return {};
        return links_.place + " was left partly written: it holds \"" + now + "\", not \"" + before + "\"\n";
    }

    // Where the life asks for it, the first write into the file at the links life's place fails
    // midway, once, as on a full disk: true when it did.
    void FailNextWrite() {
        if (!links_.failWrite) return;
        const std::string native = Native(links_.place);
        // The write's first piece lands; the next fails, so that the file is left partly written.
        // What landed may hold the bytes that stood there: the change time tells it was written.
        platform::SetSaveStepHook([this, native, before = std::make_shared<std::optional<struct stat>>(),
                                   bytesBefore = std::make_shared<std::string>()](
                                      platform::SaveStep step, const std::string& path, const std::string&) {
            if (step != platform::SaveStep::Write || path != native || !links_.failWrite) return 0;
            struct stat now {};
            stat(native.c_str(), &now);
            if (!*before) {
                *before = now;
                *bytesBefore = ReadBytes(links_.place);
                // A later tick of the clock than any change before, however coarse.
                usleep(20000);
                return 0;
            }
            const bool landed = now.st_ctim.tv_sec != (*before)->st_ctim.tv_sec ||
                                now.st_ctim.tv_nsec != (*before)->st_ctim.tv_nsec;
            // A first piece that wrote the very bytes that stood there leaves nothing to tell: the
            // next write into the file fails instead.
            if (landed && ReadBytes(links_.place) == *bytesBefore) {
                before->reset();
                return 0;
            }
            links_.failWrite = false;
            links_.writeFailed = true;
            if (!landed)
                links_.unfailed =
                    "the write into " + links_.place + " was to fail midway, but nothing of it landed\n";
            edited_ += "    the first write into " + links_.place + " failed midway\n";
            return ENOSPC;
        });
    }

    std::string InstallLinksVersion(int version, const LinksLife& life) {
        const std::string folder = "package_links";
        fs::create_directories(Native(folder));
        const std::map<std::string, std::string> package = LinksPackage(version);
        for (const auto& [name, bytes] : package) {
            Write(folder + "/" + name, bytes);
            links_.package.insert(bytes);
            DateAhead(folder + "/" + name, 86400);
        }
        const bool linkBefore =
            !links_.linkText.empty() && fs::is_symlink(fs::symlink_status(Native(links_.place)));
        const FileTree untouchedBefore = Untouchable();
        ui_.Clear();
        ui_.newer = life.newer;
        ui_.loss = life.loss;
        const std::string placeBefore = ReadBytes(links_.place);
        FailNextWrite();
        const bool failedBefore = links_.writeFailed;
        const tavrel::InstallResult result = tavrel::InstallPluginFiles(Native(folder));
        platform::SetSaveStepHook(nullptr);
        const bool failedWrite = links_.writeFailed && !failedBefore;
        fs::remove_all(Native(folder));
        if (!links_.unfailed.empty()) return std::exchange(links_.unfailed, {});
        const std::string what = "install v" + std::to_string(version);
        edited_ += "    " + what + (result.Installed ? "" : ": not installed") + "\n";
        if (const std::string problem = CheckPutBack(failedWrite && !result.Installed, placeBefore);
            !problem.empty())
            return what + ": " + problem;
        if (!ui_.faults.empty()) return what + ": " + ui_.faults;
        std::string box;
        for (const tavrel::KeptOriginal& kept : result.KeptApart)
            box += tavrel::DescribeKeptFile(kept) + "\n";
        for (const std::string& message : ui_.Messages()) box += message + "\n";
        const bool met = result.Installed && LinksPlaces().contains(links_.place);
        if (std::string problems = CheckLinksStep(what, untouchedBefore, linkBefore, met, box);
            !problems.empty())
            return problems;
        const bool declined = !ui_.lossAsked.empty() && life.loss == Answer::No;
        if (!result.Installed && !declined && !failedWrite)
            return what + ": not installed, though nothing stopped it\n";
        if (!result.Installed) return {};
        links_.installed = true;
        links_.version = version;
        if (!tavrel::LoadPluginRecord(kPlugin)) return what + ": no record loaded\n";
        // Its files stand where nothing of the user's stood, and no question kept the user's.
        const FileTree all = Files();
        for (const auto& [place, name] : LinksPlaces()) {
            const auto found = all.find(place);
            if (found == all.end() || found->second.kind != "file") continue;
            if (found->second.bytes == package.at(name)) continue;
            const bool keptAtQuestion = ui_.newerKept.contains(name) && ui_.newerKept.at(name);
            if (!keptAtQuestion && !links_.owed.contains(found->second.bytes))
                return what + ": " + place + " holds \"" + found->second.bytes +
                       "\", neither the plug-in's file nor the user's\n";
        }
        return {};
    }

    std::string UninstallLinks(Answer answer) {
        const bool linkBefore =
            !links_.linkText.empty() && fs::is_symlink(fs::symlink_status(Native(links_.place)));
        const FileTree untouchedBefore = Untouchable();
        ui_.Clear();
        ui_.loss = answer;
        std::vector<tavrel::FileNotDeleted> left;
        std::vector<tavrel::KeptOriginal> keptApart;
        const std::string placeBefore = ReadBytes(links_.place);
        FailNextWrite();
        const bool failedBefore = links_.writeFailed;
        const bool removed = tavrel::RemovePluginFiles(kPlugin, left, &keptApart);
        platform::SetSaveStepHook(nullptr);
        const bool failedWrite = links_.writeFailed && !failedBefore;
        if (!links_.unfailed.empty()) return std::exchange(links_.unfailed, {});
        const std::string what = std::string("uninstall") + (answer == Answer::No ? " (No)" : "");
        edited_ += "    " + what + (removed ? "" : ": not uninstalled") + "\n";
        if (const std::string problem = CheckPutBack(failedWrite && !removed, placeBefore); !problem.empty())
            return what + ": " + problem;
        if (!ui_.faults.empty()) return what + ": " + ui_.faults;
        std::string box =
            removed ? tavrel::DescribeUninstallEnd(kPlugin, left, "", keptApart) + "\n" : std::string();
        for (const std::string& message : ui_.Messages()) box += message + "\n";
        if (std::string problems = CheckLinksStep(what, untouchedBefore, linkBefore, removed, box);
            !problems.empty())
            return problems;
        if (!removed && !failedWrite && (answer == Answer::Yes || ui_.lossAsked.empty()))
            return what + ": not uninstalled, though nothing stopped it\n";
        if (!removed) return {};
        links_.installed = false;
        RemoveRecord();
        return {};
    }

    std::string CheckLinksEnd() {
        std::string problems;
        const FileTree all = Files();
        for (const auto& [path, entry] : all) {
            // The user's own second name of a file of the plug-in's is the user's.
            if (entry.kind != "file" || path.find("/NOT_PUT_BACK") != std::string::npos ||
                path.rfind("common/", 0) == 0 || links_.untouchable.contains(path))
                continue;
            if (links_.package.contains(entry.bytes))
                problems += "after the uninstall " + path + " holds a file of the plug-in's\n";
        }
        for (const std::string& place : links_.hadFile) {
            const auto found = all.find(place);
            if (found == all.end()) {
                problems += "after the uninstall the user's " + place + " is gone\n";
                continue;
            }
            if (found->second.kind == "file" && !links_.owed.contains(found->second.bytes))
                problems += "after the uninstall " + place + " holds \"" + found->second.bytes +
                            "\", not a content of the user's\n";
        }
        // A link of the user's that would list or load the plug-in stands apart.
        const auto link = all.find(links_.place);
        if (!links_.linkText.empty() && link != all.end() && link->second.kind == "link" &&
            tavrel::BringsThePluginBack(Native(links_.place), kPlugin))
            problems +=
                "after the uninstall the user's link " + links_.place + " still brings the plug-in back\n";
        if (const std::string problem = Start(); !problem.empty())
            return problems + "at the next start: " + problem;
        for (const tavrel::PluginRecord& record : tavrel::State().Plugins.Table.Records)
            if (record.Name == kPlugin)
                problems += "after the uninstall the plug-in is listed at the next start\n";
        return problems;
    }

    std::string Native(const std::string& relative) const { return root_ + "/" + relative; }

    static std::string StackName(size_t p) { return std::string("plugin_") + "xyz"[p]; }

    std::string ReadBytes(const std::string& relative) const {
        std::string bytes;
        FILE* file = std::fopen(Native(relative).c_str(), "rb");
        if (!file) return "(none)";
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
        std::fclose(file);
        return bytes;
    }

    std::string InstallStacked(size_t p) {
        const std::string folder = "package_" + StackName(p);
        fs::create_directories(Native(folder));
        const struct timespec ahead[2] = {{std::time(nullptr) + 86400, 0}, {std::time(nullptr) + 86400, 0}};
        const std::map<std::string, std::string> package = {
            {StackName(p) + ".dll", "the dll of " + StackName(p)},
            {StackName(p) + ".btn", "NAME#" + StackName(p) + "\r\nCOPY#" + kStackFile + "#$TRLE$\r\n"},
            {kStackFile, kStackFile + " of " + StackName(p)}};
        for (const auto& [name, bytes] : package) {
            Write(folder + "/" + name, bytes);
            utimensat(AT_FDCWD, Native(folder + "/" + name).c_str(), ahead, 0);
        }
        ui_.Clear();
        const tavrel::InstallResult result = tavrel::InstallPluginFiles(Native(folder));
        fs::remove_all(Native(folder));
        if (!ui_.lossAsked.empty() || !ui_.otherAsked.empty() || !ui_.newerAsked.empty())
            return "a question at the installation\n";
        if (!result.Installed) return "not installed\n";
        if (!tavrel::LoadPluginRecord(StackName(p))) return "no record loaded\n";
        return {};
    }

    // After each step: the file in place is what the model says (the topmost installed plug-in's,
    // the user's edit over it, or what stood under the last one); with none installed, a content of
    // the user's, never a plug-in's; every user's content not in place is kept.
    std::string CheckStack(const std::string& place, const std::string& now,
                           const std::set<std::string>& users,
                           const std::vector<std::string>& installedFolders) const {
        const std::string there = ReadBytes(place);
        if (!now.empty() && there != now) return place + " holds \"" + there + "\", not \"" + now + "\"\n";
        if (installedFolders.empty() && !users.contains(there))
            return "with no plug-in installed " + place + " holds \"" + there + "\", not the user's\n";
        std::set<std::string> found = {there};
        for (const auto& entry : fs::recursive_directory_iterator(Native("program"))) {
            if (!entry.is_regular_file()) continue;
            const std::string relative = entry.path().string().substr(root_.size() + 1);
            bool keeps =
                relative.find("/" + std::string(tavrel::kNotPutBackFolder) + "/") != std::string::npos;
            for (const std::string& folder : installedFolders)
                keeps = keeps || relative.rfind(folder + "/OLD_", 0) == 0;
            if (keeps) found.insert(ReadBytes(relative));
        }
        for (const std::string& bytes : users)
            if (!found.contains(bytes)) return "the user's \"" + bytes + "\" is lost\n";
        return {};
    }

    std::string CheckStack(const std::string& place, const std::string& now,
                           const std::set<std::string>& users, const auto& layers) const {
        std::vector<std::string> folders;
        for (const auto& layer : layers) folders.push_back("program/" + StackName(layer.plugin));
        return CheckStack(place, now, users, folders);
    }

    // Written straight, not as the suite writes: the harness's files need no atomic replace.
    void Write(const std::string& relative, const std::string& bytes, int flags = O_TRUNC) const {
        const std::string path = Native(relative);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            __builtin_trap();
        close(fd);
    }

    // Every file, folder and link of the user's and the program's; the packages left out.
    FileTree Files() const {
        FileTree tree =
            testing_support::ReadFileTree(root_, {"program", "trle", "trle2", "common", "merger"});
        // The files Tavrel's start and end keep for themselves in the program folder.
        for (const std::string_view own : {tavrel::kProgramLogName, tavrel::kNoticesFileName,
                                           tavrel::kSettingsFileName, tavrel::kMissingEngineFilesName})
            tree.erase("program/" + std::string(own));
        return tree;
    }

    // The folders of a user who has never installed the plug-in.
    std::string Reset(const Life& life) {
        scope_.reset();
        for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
        for (const char* folder : {"program", "trle/sub", "trle2/sub", "common", "merger", "tmp"})
            fs::create_directories(Native(folder));
        platform::SetProgramFolderOverride(Native("program"));
        model_ = Model();
        model_.layout = &Layouts()[life.layout];
        model_.tail = kTails[life.tail];
        std::vector<std::string> names = kSlots;
        names.push_back("NUMBER_OBJECTS");
        model_.header[0] = model_.header[1] = model_.merger = names;
        model_.WriteSlotFiles();
        for (const char* file :
             {"trle/objects.h", "trle2/objects.h", "merger/objects.h", "merger/TR4Objects.dat"})
            Write(file, model_.tree[file].bytes);
        if (life.userFile) {
            Write("trle/user.dat", "the user's data");
            chmod(Native("trle/user.dat").c_str(), life.mode);
        }
        if (!life.dangling) Write("common/linked.dat", "the user's shared data");
        if (life.link) fs::create_symlink("../common/linked.dat", Native("trle/linked.dat"));
        if (life.subFile) Write("trle/sub/notes.txt", "the user's notes");
        if (life.library) Write("trle/shared.dll", "the user's library");
        Write("trle2/user.dat", "the data of the other folder");
        Write("trle2/shared.dll", "the library of the other folder");
        Write("trle2/sub/notes.txt", "the notes of the other folder");
        if (life.ownLink) {
            Write("common/mine.trg", "the user's own trigger");
            fs::create_symlink("../common/mine.trg", Native("trle/" + kPlugin + ".trg"));
            // The link's own date is older than the packages, the file it leads to newer.
            DateAhead("common/mine.trg", 2 * 86400);
            const struct timespec older[2] = {{std::time(nullptr) - 86400, 0},
                                              {std::time(nullptr) - 86400, 0}};
            utimensat(AT_FDCWD, Native("trle/" + kPlugin + ".trg").c_str(), older, AT_SYMLINK_NOFOLLOW);
        }
        if (life.hashFile) Write("trle/mark#1.trg", "the user's marked trigger");
        if (!life.ownNamed.empty()) Write(life.ownNamed, "the user's own " + NameOf(life.ownNamed));
        if (life.ownNamedNewer) DateAhead(life.ownNamed, 2 * 86400);
        if (life.other && life.userFile) Write("trle/" + kShared, "the user's own shared file");
        // What Tavrel's start needs of a level-editor folder, and the folders it makes there.
        for (const std::string& trle : kTrleFolders) {
            fs::create_directories(Native(trle + "/sound/LevelSFX Creator"));
            fs::create_directories(Native(trle + "/script"));
            fs::create_directories(Native(trle + "/Temp_Files"));
            fs::create_directories(Native(trle + "/TEMP_LOGs"));
            Write(trle + "/sound/LevelSFX Creator/sounds.txt", "");
            Write(trle + "/script/script.txt", "[Options]\r\n");
        }
        // The settings of a user who has chosen both folders, the first one current.
        tavrel::ProgramSettings settings;
        settings.TrleFolderCount = 2;
        for (size_t k = 0; k < 2; ++k) settings.TrleFolders[k].Set(Native(kTrleFolders[k]));
        settings.CurrentTrleFolder.Set(Native(kTrleFolders[0]));
        settings.WadMergerPath.Set(Native("merger/wadmerger.exe"));
        if (!tavrel::WriteProgramSettings(settings, tavrel::SettingsFilePath())) __builtin_trap();
        keepLog_ = false;
        blocked_ = false;
        loose_.clear();
        if (!life.ownNamed.empty()) loose_.insert(life.ownNamed);
        userLinks_.clear();
        edited_.clear();
        model_.folder = 0;
        const std::string problem = Start();
        model_.tree = Files();
        owed_.clear();
        for (const auto& [path, entry] : model_.tree) Owe(path);
        return problem;
    }

    // Dates the file at `relative` (past its links) `seconds` after now.
    void DateAhead(const std::string& relative, long seconds) const {
        const struct timespec ahead[2] = {{std::time(nullptr) + seconds, 0},
                                          {std::time(nullptr) + seconds, 0}};
        utimensat(AT_FDCWD, Native(relative).c_str(), ahead, 0);
    }

    // The user's content at `relative` (past its links) is owed from now on: no step of the
    // plug-in's may destroy it. The files the programs edit in place are not the user's alone.
    void Owe(const std::string& relative) {
        const FileTree now = Files();
        const FileEntry* file = FileAt(now, relative);
        const std::string name = NameOf(relative);
        if (!file || file->bytes.empty() || name == "objects.h" || name == "TR4Objects.dat" ||
            name == "script.txt" || name == "sounds.txt" || relative.rfind("merger/", 0) == 0)
            return;
        owed_.emplace(file->bytes, relative);
    }

    // Every content the user's files held anywhere they may lie: in place (any file of the user's
    // folders), as an OLD_ backup of the plug-in folder, or in a folder NOT_PUT_BACK.
    std::set<std::string> ContentsFound() const {
        const FileTree all = testing_support::ReadFileTree(
            root_, {"program", "trle", "trle2", "common", "lost_trle", "lost_trle2"});
        std::set<std::string> found;
        for (const auto& [path, entry] : all) {
            if (entry.kind != "file") continue;
            const bool inPluginFolder = path.rfind(kPluginFolder + "/", 0) == 0;
            if (!inPluginFolder || NameOf(path).rfind("OLD_", 0) == 0 || IsKeptApartPath(path) ||
                loose_.contains(path))
                found.insert(entry.bytes);
        }
        return found;
    }

    // After a step of the plug-in's: every content the user wrote is still there.
    std::string CheckOwed(const std::string& what) const {
        const std::set<std::string> found = ContentsFound();
        std::string problems;
        for (const auto& [bytes, where] : owed_)
            if (!found.contains(bytes))
                problems +=
                    what + ": the content the user wrote into " + where + " (" + bytes.substr(0, 60) +
                    ") is nowhere: not in place, not as an OLD_ backup, not in a folder NOT_PUT_BACK\n";
        return problems;
    }

    // After a step of the user's: what the user deleted or wrote over is no longer owed.
    void PruneOwed() {
        const std::set<std::string> found = ContentsFound();
        std::erase_if(owed_, [&found](const auto& item) { return !found.contains(item.first); });
    }

    // Tavrel starts through its own start, as after Kelbrin's restart: the end before it saves the
    // settings (the current level-editor folder), and the start reads them, loads that folder's
    // data (its objects.h) and a record for every plug-in button file of the program folder. It
    // asks nothing and chooses no other folder.
    std::string Start() {
        if (scope_) tavrel::TerminateProgram();
        scope_.reset();
        scope_ = std::make_unique<tavrel::StateScope>();
        tavrel::InstallPluginTableHooks(tavrel::State().Hooks);
        ui_.Clear();
        NoWindow window;
        const bool ended = tavrel::InitialiseProgram(window) == tavrel::InitialiseResult::Ended;
        // The life tells the questions by their numbers.
        static const std::vector<std::string> texts = [] {
            std::vector<std::string> made(700);
            for (int n = 600; n < 700; ++n)
                made[static_cast<size_t>(n)] = "T" + std::to_string(n) + "[~1|~2|~3]";
            return made;
        }();
        tavrel::UiTexts() = texts;
        model_.ReadSlots();
        std::string asked;
        for (const auto* list : {&ui_.lossAsked, &ui_.onlyAsked, &ui_.otherAsked})
            for (const std::string& question : *list) asked += "\n    " + question;
        if (ended || window.unloaded) return "the start ended Tavrel" + Shown();
        if (!asked.empty()) return "the start asked:" + asked + "\n";
        if (tavrel::State().Settings.CurrentTrleFolder.Value() != Native(model_.Trle()))
            return "the start chose the folder " + tavrel::State().Settings.CurrentTrleFolder.Value() + "\n";
        return {};
    }

    std::string Restart() {
        if (const std::string problem = Start(); !problem.empty()) return problem;
        // Without a button file in the program folder the start lists no plug-in, installed or not.
        if (!FileAt(model_.tree, "program/" + kPlugin + ".btn")) model_.listed = false;
        const std::vector<tavrel::PluginRecord>& records = tavrel::State().Plugins.Table.Records;
        const bool listed =
            std::any_of(records.begin(), records.end(),
                        [](const tavrel::PluginRecord& record) { return record.Name == kPlugin; });
        if (listed != model_.listed)
            return std::string("after a restart the plug-in is ") + (listed ? "" : "not ") + "listed\n";
        return CheckFiles("Tavrel restarted");
    }

    // The Settings tab offers only folders that exist: while the other one is gone, no switch.
    void SwitchFolder() {
        if (model_.lost) return;
        model_.folder ^= 1;
        tavrel::State().Settings.CurrentTrleIndex = static_cast<int32_t>(model_.folder);
        tavrel::State().Settings.CurrentTrleFolder.Set(Native(model_.Trle()));
        tavrel::ReadObjectsH(Native(model_.Trle() + "/objects.h"));
        model_.ReadSlots();
    }

    // The other level-editor folder goes away (a drive taken out), or comes back.
    void LoseFolder() {
        const size_t other = model_.lost ? *model_.lost : model_.folder ^ 1;
        const std::string there = Native(kTrleFolders[other]);
        const std::string away = Native("lost_" + kTrleFolders[other]);
        if (model_.lost)
            fs::rename(away, there);
        else
            fs::rename(there, away);
        model_.lost = model_.lost ? std::nullopt : std::optional<size_t>(other);
    }

    // The log as versions before the folder record wrote it: no TRLE line, no content sums, no
    // line for a file of the plug-in folder.
    void MakeEarlierLog() {
        const auto found = model_.tree.find(kLog);
        if (found == model_.tree.end() || found->second.kind != "file" || model_.undone) return;
        std::string text;
        size_t from = 0;
        const std::string& bytes = found->second.bytes;
        while (from < bytes.size()) {
            size_t end = bytes.find('\n', from);
            end = end == std::string::npos ? bytes.size() : end + 1;
            std::string line = bytes.substr(from, end - from);
            from = end;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line.rfind(std::string(tavrel::kTrleFolderTag) + "#", 0) == 0 ||
                line.rfind(std::string(tavrel::kFolderFileTag) + "#", 0) == 0)
                continue;
            if (const size_t sum = line.rfind('#');
                line.rfind("COPY#", 0) == 0 && std::count(line.begin(), line.end(), '#') >= 3 &&
                line.size() - sum == 17 &&
                line.find_first_not_of("0123456789abcdef", sum + 1) == std::string::npos)
                line.erase(sum);
            text += line + "\r\n";
        }
        Write(kLog, text);
        model_.recorded = false;
        for (Written& file : model_.written) file.summed = false;
    }

    // The current level-editor folder copied over the other one, links as links: a copy made after
    // an installation holds the plug-in's files as they were placed.
    void CopyFolder() {
        if (model_.lost) return;
        const std::string from = Native(model_.Trle());
        const std::string to = Native(kTrleFolders[model_.folder ^ 1]);
        fs::remove_all(to);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        model_.header[model_.folder ^ 1] = model_.header[model_.folder];
    }

    // The user renames a slot in objects.h and Wad Merger's two files by hand; Tavrel still holds
    // the names it read.
    void RenameByHandWhileRunning(size_t slot, const std::string& name) {
        std::vector<std::string>& names = model_.header[model_.folder];
        if (names[slot] != model_.merger[slot] || names[slot] == name) return;
        names[slot] = model_.merger[slot] = name;
        model_.WriteSlotFiles();
        for (const std::string& file : {model_.Trle() + "/objects.h", std::string("merger/objects.h"),
                                        std::string("merger/TR4Objects.dat")})
            Write(file, model_.tree[file].bytes);
    }

    // The package of a version in a folder of its own. Its files are dated a day ahead, so that no
    // file the user has is newer than the plug-in's and no replace question comes.
    // `offer`: the package lacks its button file, which the model holds as the user will name it.
    std::string MakePackage(const Version& version, size_t step, std::map<std::string, FileEntry>& files,
                            bool offer = false) const {
        const std::string folder = "package_" + std::to_string(step);
        fs::create_directories(Native(folder));
        const std::string v = " of v" + std::to_string(version.number);
        std::string buttons = "NAME#The m plug-in" + v + "\r\n";
        for (const std::string& action : version.actions) buttons += action + "\r\n";
        files[kPlugin + ".dll"].bytes = "dll" + v;
        files[kPlugin + ".btn"].bytes = buttons;
        for (const std::string& file : version.files) files[file].bytes = file + v;
        const struct timespec ahead[2] = {{std::time(nullptr) + 86400, 0}, {std::time(nullptr) + 86400, 0}};
        for (auto& [name, entry] : files) {
            entry.kind = "file";
            entry.mode = 0644;
            // The button file the installer writes for the user is a new file: the umask gives its mode.
            if (offer && name == kPlugin + ".btn") {
                entry.mode = NewFileMode();
                continue;
            }
            Write(folder + "/" + name, entry.bytes);
            chmod(Native(folder + "/" + name).c_str(), 0644);
            utimensat(AT_FDCWD, Native(folder + "/" + name).c_str(), ahead, 0);
        }
        return Native(folder);
    }

    // The slot names Tavrel has loaded, against the current folder's objects.h as the model has it.
    // The files (past their links) dated after the packages: a file the user saved later.
    std::set<std::string> NewerOnDisk() const {
        std::set<std::string> newer;
        const std::time_t after = std::time(nullptr) + 86400 + 43200;
        for (const auto& [path, entry] : model_.tree) {
            struct stat st {};
            if (entry.kind == "file" && stat(Native(path).c_str(), &st) == 0 && st.st_mtime > after)
                newer.insert(path);
        }
        return newer;
    }

    std::string CheckSlots() const {
        const tavrel::ObjectsEnum* types = tavrel::FindObjectTypes();
        const std::vector<std::string> loaded = types ? types->Members : std::vector<std::string>{};
        std::vector<std::string> expected;
        for (const tavrel::ObjectsEnum& record :
             tavrel::ParseObjectsH(HeaderText(*model_.layout, model_.loaded)))
            if (record.Name == "object_types") expected = record.Members;
        if (loaded == expected) return {};
        return "the loaded slot names are " + Joined(loaded) + ", the file's " + Joined(expected) + "\n";
    }

    // The files as the model says, the log's bytes aside; "" when they are.
    std::string CheckFiles(const std::string& what) {
        const FileTree now = Files();
        // The user's own files lie where the step chose; that they are kept is checked by content.
        bool looseInPluginFolder = false;
        for (const std::string& path : loose_) {
            const auto found = now.find(path);
            if (found == now.end()) {
                model_.tree.erase(path);
                continue;
            }
            model_.tree[path] = found->second;
            looseInPluginFolder = looseInPluginFolder || FolderOf(path) == kPluginFolder;
        }
        if (looseInPluginFolder && now.contains(kPluginFolder))
            model_.tree[kPluginFolder] = now.at(kPluginFolder);
        for (const std::string& made : {kPluginFolder, kLog}) {
            const auto expected = model_.tree.find(made);
            const auto found = now.find(made);
            if (expected != model_.tree.end() && found != now.end() &&
                expected->second.kind == found->second.kind)
                expected->second = found->second;
        }
        // A log that cannot be read (no file stands there) tells nothing either way.
        if (const auto log = now.find(kLog); log != now.end() && log->second.kind == "file") {
            const bool marked = log->second.bytes.rfind(std::string(tavrel::kUndoneTag) + "#", 0) == 0;
            if (marked != model_.undone)
                return what + ": the log is " + (marked ? "" : "not ") + "marked as undone\n";
        }
        std::string problems;
        if (const std::string changed =
                testing_support::TreeDifferences(WithoutKeptApart(model_.tree), WithoutKeptApart(now));
            !changed.empty())
            problems +=
                what + ", but the files differ from what it should leave (was: the model):\n" + changed;
        return problems + CheckSlots();
    }

    // The folders NOT_PUT_BACK are left out of the comparison of the files: what they must hold is
    // checked against the boxes that name them, and by the user's contents. A plug-in folder that
    // holds nothing else is left out with them.
    static FileTree WithoutKeptApart(FileTree tree) {
        std::erase_if(tree, [](const auto& item) { return IsKeptApartPath(item.first); });
        const bool more = std::any_of(tree.begin(), tree.end(), [](const auto& item) {
            return item.first.rfind(kPluginFolder + "/", 0) == 0;
        });
        if (!more) tree.erase(kPluginFolder);
        return tree;
    }

    // A path the product gives, as the files are named here; "" for one outside the folders.
    std::string Relative(const std::string& path) const {
        const std::string native = platform::NativePath(path);
        return native.rfind(root_ + "/", 0) == 0 ? native.substr(root_.size() + 1) : std::string();
    }

    // The copies of the folders NOT_PUT_BACK, by path: what each holds.
    std::map<std::string, std::string> KeptCopiesOnDisk() const {
        std::map<std::string, std::string> copies;
        for (const auto& [path, entry] : testing_support::ReadFileTree(root_, {"program"}))
            // A file of the user's standing where such a folder goes is no copy.
            if (entry.kind == "file" && IsKeptApartPath(path) && path != kKeptApart &&
                path != kProgramKeptApart && NameOf(path) != tavrel::kKeptCopiesIndex)
                copies[path] = entry.bytes;
        return copies;
    }

    // The file that the index of the copy `copy` (relative) says it belongs to, relative ("" when the
    // line names a file outside the folders); `problem` says what is wrong with the line.
    std::string IndexedFile(const std::string& copy, std::string& problem) const {
        const std::string index = testing_support::ReadBytesOf(
            Native(FolderOf(copy) + "/" + std::string(tavrel::kKeptCopiesIndex)));
        const std::string head = NameOf(copy) + "\t";
        for (size_t from = 0; from < index.size();) {
            size_t end = index.find('\n', from);
            end = end == std::string::npos ? index.size() : end + 1;
            std::string line = index.substr(from, end - from);
            from = end;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line.rfind(head, 0) != 0) continue;
            const size_t tab = line.find('\t', head.size());
            if (tab == std::string::npos) {
                problem = copy + ": its index line names no plug-in: " + line + "\n";
                return {};
            }
            if (line.substr(tab + 1) != kPlugin) {
                problem = copy + ": its index line names another plug-in: " + line + "\n";
                return {};
            }
            const std::string file = line.substr(head.size(), tab - head.size());
            if (Relative(file).empty())
                problem = copy + ": its index line names a file outside the folders: " + line + "\n";
            return Relative(file);
        }
        problem =
            copy + ": no line of " + std::string(tavrel::kKeptCopiesIndex) + " tells what it belongs to\n";
        return {};
    }

    // The copy `copy` (relative) is told in its folder's index: the file it belongs to, with its
    // folder (`target`, relative), and the plug-in.
    std::string CheckIndexed(const std::string& copy, const std::string& target) const {
        std::string problem;
        const std::string file = IndexedFile(copy, problem);
        if (!problem.empty()) return problem;
        if (!target.empty() && file != target)
            return copy + ": its index line says it belongs to " + file + ", not " + target + "\n";
        return {};
    }

    // The files whose original (the OLD_ backup of their name) a step may keep apart: what the
    // installations copied over, in the folder they were made in and where the log acts now.
    std::set<std::string> OriginalsOf(const Model& model) const {
        std::set<std::string> files;
        for (const Written& file : model.written) {
            files.insert(file.path);
            files.insert(model.Here(file.path));
        }
        return files;
    }

    // What a step kept for the user, judged from the files and the model, not from the step's own
    // account: each copy it made in a folder NOT_PUT_BACK holds what the file its index names held
    // before the step (or that file's original, for one the installations copied over), and the
    // box has a line that names the copy with that file. Each file the model says the user kept at
    // an installation and still has (`usersKept`) is named as staying, the user's, or, in the program
    // folder, where the next start would take it for the plug-in's, has such a copy. What the step's
    // own list says it left in place must be there as it was.
    std::string CheckNamedCopies(const std::string& what, const std::vector<tavrel::KeptOriginal>& kept,
                                 const std::string& box, const FileTree& before,
                                 const std::map<std::string, std::string>& copiesBefore,
                                 const std::set<std::string>& originals,
                                 const std::vector<std::string>& usersKept = {}) const {
        std::string problems;
        const FileTree now = Files();
        std::vector<std::string> lines;
        for (size_t from = 0; from <= box.size();) {
            const size_t end = std::min(box.find('\n', from), box.size());
            lines.push_back(box.substr(from, end - from));
            from = end + 1;
        }
        const auto named = [&lines](const std::string& a, const std::string& b) {
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
            });
        };
        for (const tavrel::KeptOriginal& item : kept) {
            if (item.What != tavrel::KeptOriginal::Kind::Users) continue;
            const std::string target = Relative(item.Target);
            const FileEntry* was = FileAt(before, target);
            const FileEntry* is = FileAt(now, target);
            if (target.empty() || !was || !is || was->bytes != is->bytes)
                problems += what + ": " + item.Target + " is named as left as it was, yours, but is not\n";
        }
        std::set<std::string> copied; // the files whose content a new copy holds
        for (const auto& [copy, bytes] : KeptCopiesOnDisk()) {
            const auto earlier = copiesBefore.find(copy);
            if (earlier != copiesBefore.end() && earlier->second == bytes) continue;
            std::string problem;
            const std::string file = IndexedFile(copy, problem);
            if (!problem.empty()) {
                problems += what + ": " + problem;
                continue;
            }
            const FileEntry* held = FileAt(before, file);
            const FileEntry* original = FileAt(before, kPluginFolder + "/OLD_" + NameOf(file));
            // The user may put a file where a folder NOT_PUT_BACK goes while the step asks.
            const bool inTheWay = (file == kKeptApart || file == kProgramKeptApart) && bytes == kInTheWay;
            if (!(held && held->bytes == bytes) && !inTheWay &&
                !(originals.contains(file) && original && original->bytes == bytes))
                problems += what + ": the copy " + copy + " holds neither what " + file +
                            ", the file its index names, held before the step, nor its original\n";
            if (!named(Native(copy), Native(file)))
                problems += what + ": no line of the box names the copy " + Native(copy) + " with its file " +
                            Native(file) + "\n";
            copied.insert(file);
        }
        for (const std::string& file : usersKept)
            if (FolderOf(file) == "program" && NameOf(file).rfind(kPlugin + ".", 0) == 0 &&
                !copied.contains(file))
                problems += what + ": " + file +
                            ", which the user kept, has no copy named where the next start " +
                            "does not take it for the plug-in's\n";
            else if (!named(Native(file), "yours") && !copied.contains(file))
                problems +=
                    what + ": the box does not say that " + file + ", which the user kept, stays theirs\n";
        return problems;
    }

    // The uninstall's closing box against the life: every line that names a file kept for the user
    // says what the folders show (a file called yours is one the user kept, unchanged; a copy named
    // lies where the line says, told in its index as that file's; a link called the user's is a
    // link that stood there before); every file the user kept is named, as yours or with its copy;
    // and no file of the user's is listed among the plug-in's files it could not delete.
    std::string CheckClosingBox(const std::string& box, const FileTree& before,
                                const std::vector<std::string>& usersKept) const {
        const std::string what = "the uninstall's closing box";
        const FileTree now = Files();
        const std::set<std::string> users(usersKept.begin(), usersKept.end());
        std::string problems;
        bool pluginsList = false;
        std::set<std::string> named; // the files the box names as kept for the user, relative
        for (size_t from = 0; from < box.size();) {
            const size_t end = std::min(box.find("\r\n", from), box.size());
            const std::string line = box.substr(from, end - from);
            from = end + 2;
            if (line.rfind("ERROR: cann't delete these files of the plugin", 0) == 0) pluginsList = true;
            if (line.empty() || line[0] != '\t') continue;
            const std::string item = line.substr(1);
            if (pluginsList) {
                const std::string file = Relative(item.substr(0, item.find(" (")));
                if (users.contains(file) || loose_.contains(file) || userLinks_.contains(file))
                    problems += what + ": " + file + ", the user's, is listed as the plug-in's\n";
                continue;
            }
            const size_t colon = item.find(": ");
            const std::string file =
                colon == std::string::npos ? std::string() : Relative(item.substr(0, colon));
            if (file.empty()) continue;
            const std::string claim = item.substr(colon + 2);
            const auto after = [&claim](const std::string& said) {
                const size_t at = claim.find(said);
                if (at == std::string::npos) return std::string();
                const std::string rest = claim.substr(at + said.size());
                return rest.substr(0, rest.find(", "));
            };
            named.insert(file);
            if (claim.rfind("stays as it is, yours", 0) == 0) {
                const FileEntry* was = FileAt(before, file);
                const FileEntry* is = FileAt(now, file);
                if (!users.contains(file))
                    problems += what + ": " + file + " is called yours, but the user did not keep it\n";
                else if (!was || !is || was->bytes != is->bytes)
                    problems += what + ": " + file + " is called yours, left as it was, but is not\n";
            } else if (claim.rfind("a link of yours to ", 0) == 0) {
                const auto was = before.find(file);
                if (was == before.end() || was->second.kind != "link")
                    problems +=
                        what + ": " + file + " is called a link of the user's, but none stood there\n";
                const std::string moved = after("moved as it is to ");
                const std::string at = moved.empty() ? file : Relative(moved);
                const auto is = now.find(at);
                if (is == now.end() || is->second.kind != "link")
                    problems += what + ": the link " + file + " is said to be at " +
                                (moved.empty() ? file : moved) + ", but no link is there\n";
            } else if (std::string copy = after("is kept in "); !copy.empty()) {
                const std::string at = Relative(copy);
                std::string problem;
                if (at.empty() || !FileAt(now, at))
                    problems +=
                        what + ": the copy of " + file + " is said to be at " + copy + ", but is not\n";
                else if (IsKeptApartPath(at) && IndexedFile(at, problem) != file)
                    problems += what + ": the copy " + copy + " named for " + file +
                                " is not told in its index as that file's " + problem + "\n";
            }
        }
        for (const std::string& file : usersKept)
            if (!named.contains(file))
                problems += what + ": " + file + ", which the user kept, is not named\n";
        return problems;
    }

    // The question about changes since the installation: asked once exactly when something
    // changed, naming each change (one line each) and nothing else.
    std::string CheckLossQuestion(const std::vector<std::string>& changed) const {
        if (changed.empty() && !ui_.lossAsked.empty())
            return "a question about changes, though nothing changed\n";
        if (!changed.empty() && ui_.lossAsked.empty())
            return "no question, though these changed: " + Joined(changed) + "\n";
        if (ui_.lossAsked.size() > 1)
            return "the question about changes came " + std::to_string(ui_.lossAsked.size()) + " times\n";
        for (const std::string& item : changed)
            if (ui_.lossAsked[0].find(item) == std::string::npos)
                return "the question about changes does not name " + item + "\n";
        const std::string& text = changed.empty() ? std::string() : ui_.lossAsked[0];
        // A link of the user's that the step leaves as it is is named apart, as such: no change.
        size_t named = 0;
        for (size_t at = text.find('\t'); at != std::string::npos; at = text.find('\t', at + 1))
            if (text.substr(at, text.find('\n', at) - at).find(", a link of yours to ") == std::string::npos)
                ++named;
        if (named != changed.size())
            return "the question about changes names " + std::to_string(named) + " items, not only " +
                   Joined(changed) + "\n";
        return {};
    }

    std::string DoStep(const Step& step, size_t k) {
        ui_.Clear();
        ui_.noAgain = step.noAgain;
        ui_.loss = step.loss;
        ui_.newer = step.newer;
        ui_.whileFirstAsked = nullptr;
        if (step.blockWhileAsked) ui_.whileFirstAsked = [this] { BlockKeeps(true); };
        const bool users = step.kind != Step::Kind::Install && step.kind != Step::Kind::Uninstall &&
                           step.kind != Step::Kind::Restart && step.kind != Step::Kind::RenameSlot &&
                           step.kind != Step::Kind::Other;
        static const bool show = std::getenv("FUZZ_PLUGIN_LIFE_SHOW") != nullptr;
        // What the step changed, for the print of the life as lived.
        const auto state = [this] {
            return std::make_tuple(Files(), model_.folder, model_.lost, keepLog_, blocked_, edited_.size(),
                                   unreadableLog_);
        };
        const auto before = show ? std::optional(state()) : std::nullopt;
        outcome_.clear();
        productStart_.reset();
        broke_ = leftWhole_ = unreadableDone_ = false;
        std::string problems = DoStepItself(step, k);
        ui_.whileFirstAsked = nullptr;
        problems = ui_.faults + problems;
        if (show) {
            Lived lived;
            lived.did = !users || state() != *before;
            lived.blocked = ui_.firstAskedDone;
            lived.midway = ui_.midwayDone;
            lived.broke = broke_;
            lived.leftWhole = leftWhole_;
            lived.unreadable = unreadableDone_;
            if (!ui_.newerAsked.empty() && !ui_.midwayDone)
                lived.newer = ui_.newerGiven.at(ui_.newerAsked[0]);
            lived.noAgain = ui_.againAsked > 0 && ui_.noAgain;
            if (!ui_.lossAsked.empty() || !ui_.onlyAsked.empty()) lived.loss = ui_.loss;
            if (const std::string text = DescribeStep(step, &lived); !text.empty())
                std::fprintf(stderr, "  lived %s. %s%s\n",
                             k < steps_ ? std::to_string(k + 1).c_str() : "last", text.c_str(),
                             outcome_.empty() ? "" : (": " + outcome_).c_str());
            const std::vector<std::string> messages = ui_.Messages();
            for (size_t m = 0; m < messages.size(); ++m) {
                std::fprintf(stderr, "    step %zu showed: %s\n", k + 1, messages[m].c_str());
                if (m < ui_.replies.size() && !ui_.replies[m].empty())
                    std::fprintf(stderr, "    step %zu answered %s\n", k + 1, ui_.replies[m].c_str());
            }
            // What the user did within the step, before the program ran, is told with the user's edits.
            const FileTree from = productStart_ ? *productStart_ : std::get<0>(*before);
            std::fprintf(stderr, "%s",
                         WhatChanged(from, Files(),
                                     "    step " + std::to_string(k + 1) + (users ? " (the user) " : " "))
                             .c_str());
        }
        if (users)
            PruneOwed();
        else if (problems.empty())
            problems = CheckOwed("after the step");
        return problems;
    }

    std::string DoStepItself(const Step& step, size_t k) {
        switch (step.kind) {
        case Step::Kind::Install: {
            // A log that cannot be read stops the installation before it asks about a newer file.
            const bool unreadable = MakeLogUnreadable();
            std::string problems = step.midway && !blocked_ && !unreadable
                                       ? InstallMeetingAFile(step.version, k)
                                       : Install(step.version, k);
            PutLogBack();
            return problems;
        }
        case Step::Kind::Uninstall: {
            std::string problems = Uninstall(step);
            PutLogBack();
            return problems;
        }
        case Step::Kind::UnreadableLog:
            unreadableLog_ = step.pick;
            break;
        case Step::Kind::Edit:
            Edit(step, k);
            break;
        case Step::Kind::RenameSlot:
            return RenameByHand(1 + step.pick % 4, kUserNames[(step.pick >> 2) % kUserNames.size()]);
        case Step::Kind::SwitchFolder:
            SwitchFolder();
            break;
        case Step::Kind::DangleLink:
            DangleLink();
            break;
        case Step::Kind::KeepLog:
            keepLog_ = true;
            break;
        case Step::Kind::EarlierLog:
            MakeEarlierLog();
            if (step.dated) EditFirstReplaced(k);
            break;
        case Step::Kind::LoseFolder:
            if (step.switchFirst && model_.listed && !model_.lost && model_.installFolder == model_.folder)
                SwitchFolder();
            LoseFolder();
            break;
        case Step::Kind::Restart:
            return Restart();
        case Step::Kind::HandRename:
            RenameByHandWhileRunning(1 + step.pick % 4, kUserNames[(step.pick >> 2) % kUserNames.size()]);
            break;
        case Step::Kind::CopyFolder:
            CopyFolder();
            break;
        case Step::Kind::PutFile:
            PutUserFile(step.pick, k);
            break;
        case Step::Kind::BlockKeeps:
            BlockKeeps(!blocked_);
            break;
        case Step::Kind::Other:
            return OtherStep(step, k);
        }
        model_.tree = Files();
        return {};
    }

    std::string Install(const Version& version, size_t k) {
        std::map<std::string, FileEntry> package;
        // A button file of an earlier installation in the plug-in folder is the one the installer reads.
        const bool offer = version.offered && !FileAt(model_.tree, kPluginFolder + "/" + kPlugin + ".btn");
        const std::string source = MakePackage(version, k, package, offer);
        const std::string userButtons = "program/" + kPlugin + ".btn";
        const bool ownButtons =
            offer && version.userButtons && !model_.listed && !model_.tree.contains(userButtons);
        // Declined, the installation goes on without a button file: none is placed.
        const bool declined = offer && version.declined;
        if (declined) package.erase(kPlugin + ".btn");
        ui_.offerNo = declined;
        if (offer && !declined)
            ui_.inputAnswers.push_back("The m plug-in of v" + std::to_string(version.number));
        if (ownButtons) {
            Write(userButtons, "NAME#the user's own buttons of step " + std::to_string(k + 1) + "\r\n");
            model_.tree[userButtons] = Files()[userButtons];
            Owe(userButtons);
            loose_.insert(userButtons);
            edited_ += "    step " + std::to_string(k + 1) + " wrote " + userButtons + "\n";
        }
        if (version.handCopy) HandCopy(k);
        if (version.obstacle) {
            for (const std::string& place :
                 {model_.Trle() + "/blocked.dat", model_.Trle() + "/sub/blocked.dat"}) {
                fs::create_directories(Native(place));
                Write(place + "/in_the_way.txt", "the user's");
            }
            model_.tree = Files();
        }
        newer_ = NewerFiles();
        newer_.newer = NewerOnDisk();
        // A log that cannot be read is put back after the step: the print shows no change of it.
        if (std::getenv("FUZZ_PLUGIN_LIFE_SHOW")) {
            productStart_ = Files();
            if (loggedEntry_) (*productStart_)[kLog] = *loggedEntry_;
        }
        const FileTree before = model_.tree;
        const std::map<std::string, std::string> copiesBefore = KeptCopiesOnDisk();
        const std::set<std::string> originals = OriginalsOf(model_);
        const tavrel::InstallResult result = tavrel::InstallPluginFiles(source);
        const bool installed = result.Installed;
        outcome_ = installed ? "installed" : "not installed";
        fs::remove_all(Native("package_" + std::to_string(k)));
        // Where no copy can be kept, a refusal that changed nothing is right whatever it needed to keep.
        const bool refusedWhole = blocked_ && !installed && CheckFiles("refused").empty();
        // A log that cannot be read stops it once the user said Yes to installing it again.
        const bool unreadable = unreadableDone_ && !(model_.listed && ui_.noAgain);
        std::string problems = unreadable     ? ExpectRefusedForUnreadableLog("installed", installed)
                               : refusedWhole ? std::string()
                                              : Expect(installed, version, package);
        if (unreadable && problems.empty() && ui_.againAsked != (model_.listed ? 1 : 0))
            problems = std::string("\"install it again?\" ") + (model_.listed ? "not asked" : "asked") + "\n";
        if (problems.empty() && installed && ui_.offerAsked != (offer ? 1 : 0))
            problems = std::string("\"create a button file?\" ") + (offer ? "not " : "") + "asked once\n";
        ui_.inputAnswers.clear();
        // Not installed, the user takes their button file away: it would list the plug-in.
        if (ownButtons && !model_.listed && FileAt(model_.tree, userButtons)) {
            fs::rename(Native(userButtons), Native("common/own_" + kPlugin + ".btn"));
            model_.tree = Files();
        }
        // The box after the installation names what it kept of files that were not the plug-in's.
        std::string box;
        for (const tavrel::KeptOriginal& kept : result.KeptApart)
            box += tavrel::DescribeKeptFile(kept) + "\n";
        if (std::getenv("FUZZ_PLUGIN_LIFE_SHOW") && !box.empty())
            std::fprintf(stderr, "    the installation's box names:\n%s", box.c_str());
        if (problems.empty() && !refusedWhole)
            problems = CheckNamedCopies(installed ? "installed" : "not installed", result.KeptApart, box,
                                        before, copiesBefore, originals);
        if (version.obstacle) {
            fs::remove_all(Native(model_.Trle() + "/blocked.dat"));
            fs::remove_all(Native(model_.Trle() + "/sub/blocked.dat"));
            model_.tree = Files();
        }
        return problems;
    }

    // An installation that meets a file where the plug-in folder was: whatever it changed in that
    // folder cannot be put back, and the old content of each such file must be kept where it lasts
    // and named in the box. Then the user puts the folder back as it was, and everything else must
    // be as before the installation.
    std::string InstallMeetingAFile(const Version& version, size_t k) {
        std::map<std::string, FileEntry> package;
        const std::string source = MakePackage(version, k, package);
        const std::string dll = model_.Trle() + "/" + kPlugin + ".dll";
        if (!FileAt(model_.tree, dll)) Write(dll, "the user's own build of the dll");
        const struct timespec newer[2] = {{std::time(nullptr) + 2 * 86400, 0},
                                          {std::time(nullptr) + 2 * 86400, 0}};
        utimensat(AT_FDCWD, Native(dll).c_str(), newer, 0);
        model_.tree = Files();
        const bool hadFolder = model_.tree.contains(kPluginFolder);
        newer_ = NewerFiles();
        newer_.newer = NewerOnDisk();
        ui_.midway = true;
        ui_.whileNewerAsked = [this] {
            fs::create_directories(Native("away"));
            fs::rename(Native(kPluginFolder), Native("away/" + kPlugin));
            Write(kPluginFolder, "a file of the user's");
        };
        const bool installed = tavrel::InstallPluginFiles(source).Installed;
        outcome_ = installed ? "installed" : "not installed";
        ui_.whileNewerAsked = nullptr;
        ui_.midway = false;
        fs::remove_all(Native("package_" + std::to_string(k)));
        // Dated now again: no later installation meets it as newer.
        utimensat(AT_FDCWD, Native(dll).c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
        // Refused or declined before it placed anything: an installation as any other.
        if (ui_.newerAsked.empty()) return Expect(installed, version, package);
        if (installed) return "installed, though its folder was a file\n";
        if (!ui_.otherAsked.empty()) return "an unexpected question: " + ui_.otherAsked[0] + "\n";
        std::string problems = CheckKeptCopies();
        // The user puts the folder back as it was, and its kept copies with it.
        fs::remove(Native(kPluginFolder));
        fs::remove_all(Native("away"));
        if (hadFolder) {
            for (const auto& [path, entry] : model_.tree) {
                if (path != kPluginFolder && path.rfind(kPluginFolder + "/", 0) != 0) continue;
                if (entry.kind == "folder") fs::create_directories(Native(path));
                if (entry.kind == "file") {
                    // Dated as the packages are: no placed file is newer than the one put back.
                    const struct timespec ahead[2] = {{std::time(nullptr) + 86400, 0},
                                                      {std::time(nullptr) + 86400, 0}};
                    Write(path, entry.bytes);
                    chmod(Native(path).c_str(), entry.mode);
                    utimensat(AT_FDCWD, Native(path).c_str(), ahead, 0);
                }
            }
        }
        for (const std::string& kept : {"program/" + std::string(tavrel::kNotPutBackFolder),
                                        kPluginFolder + "/" + std::string(tavrel::kNotPutBackFolder)})
            if (!model_.tree.contains(kept)) fs::remove_all(Native(kept));
        return problems + CheckFiles("not installed, as its folder was a file");
    }

    // Every file of the plug-in folder that the installation changed before it met the file in the
    // folder's place is named in the box, with a copy of its old content that outlasts a restart.
    std::string CheckKeptCopies() const {
        const std::string head = "ERROR: cann't put these back as they were:";
        std::string box;
        for (const std::string& message : ui_.Messages())
            if (const size_t at = message.find(head); at != std::string::npos) box = message.substr(at);
        std::map<std::string, std::string> kept; // the file, relative: its copy, native
        const std::string root = root_ + "/";
        for (size_t at = box.find("\r\n\t"); at != std::string::npos; at = box.find("\r\n\t", at + 1)) {
            const size_t end = std::min(box.find("\r\n", at + 2), box.size());
            const std::string line = box.substr(at + 3, end - at - 3);
            const std::string said = ": its old content is kept in ";
            const size_t copy = line.find(said);
            if (line.rfind(root, 0) != 0 || copy == std::string::npos) continue;
            const std::string file = line.substr(root.size(), line.find(" (") - root.size());
            const std::string where = line.substr(copy + said.size());
            if (where.find(',') != std::string::npos)
                return "the old content of " + file + " is kept " + where + "\n";
            // The plug-in folder is a file: the program folder's folder NOT_PUT_BACK keeps it.
            if (FolderOf(Relative(where)) != kProgramKeptApart)
                return "the old content of " + file + " is said to be kept in " + where +
                       ", not in the program folder's " + kProgramKeptApart + "\n";
            if (const std::string problem = CheckIndexed(Relative(where), file); !problem.empty())
                return problem;
            kept[file] = where;
        }
        std::string problems;
        // The files of its folders NOT_PUT_BACK too: an update keeps originals there before it goes on.
        for (const auto& [path, entry] : model_.tree) {
            if (path.rfind(kPluginFolder + "/", 0) != 0 || entry.kind != "file") continue;
            const std::string now = testing_support::ReadBytesOf(
                Native("away/" + kPlugin + "/" + path.substr(kPluginFolder.size() + 1)));
            const auto found = kept.find(path);
            if (found != kept.end()) {
                if (testing_support::ReadBytesOf(found->second) != entry.bytes)
                    problems +=
                        "the copy " + found->second + " does not hold the old content of " + path + "\n";
                kept.erase(found);
            } else if (now != entry.bytes) {
                problems +=
                    path + " was changed and not put back, and the box names no copy of its old content\n";
            }
        }
        for (const auto& [file, copy] : kept)
            problems += "a kept copy " + copy + " of " + file + ", which was not there\n";
        return problems;
    }

    // What an installation must have done, and the model moved on by it.
    std::string Expect(bool installed, const Version& version,
                       const std::map<std::string, FileEntry>& package) {
        if (!ui_.otherAsked.empty()) return "an unexpected question: " + ui_.otherAsked[0] + "\n";
        if (ui_.againAsked != (model_.listed ? 1 : 0))
            return std::string("\"install it again?\" ") + (model_.listed ? "not asked" : "asked") + "\n";
        // Refused before it placed anything: nothing is asked about a newer file.
        const auto unchanged = [&](const std::string& why) {
            if (installed) return "installed, though " + why + "\n";
            if (!ui_.newerAsked.empty() && why.rfind("the installation must fail", 0) != 0)
                return "asked whether to replace " + ui_.newerAsked[0] + ", though " + why + "\n";
            return CheckFiles("not installed, as " + why);
        };
        if (model_.listed && ui_.noAgain) {
            if (!ui_.lossAsked.empty()) return "a question about changes after No to installing again\n";
            return unchanged("the user answered No to installing it again");
        }
        const bool hasLog = model_.tree.find(kLog) != model_.tree.end();
        if (hasLog && (model_.undone || (model_.recorded && model_.installFolder != model_.folder))) {
            if (!ui_.lossAsked.empty()) return "a question about changes before a refusal\n";
            std::string problems =
                unchanged(model_.undone ? "the log was undone already" : "the log names the other folder");
            // The user does what the refusal says: an undone log and the OLD_ files beside it go;
            // the copies kept for the user stay.
            if (model_.undone && problems.empty()) {
                for (const auto& [path, entry] : Files())
                    if (FolderOf(path) == kPluginFolder &&
                        (path == kLog || NameOf(path).rfind("OLD_", 0) == 0))
                        fs::remove_all(Native(path));
                rmdir(Native(kPluginFolder).c_str());
                model_.undone = false;
                model_.tree = Files();
            }
            return problems;
        }
        if (hasLog && !model_.recorded && !model_.OwnFilesMatch()) {
            if (!ui_.lossAsked.empty()) return "a question about changes before a refusal\n";
            return unchanged("the log names no folder, and the plug-in's own files are not in this one as "
                             "its folder keeps them");
        }
        const bool renames =
            std::any_of(version.actions.begin(), version.actions.end(),
                        [](const std::string& action) { return action.rfind("OBJ_RENAME#", 0) == 0; });
        if (renames && model_.Stale()) {
            if (!ui_.lossAsked.empty()) return "a question about changes before a refusal\n";
            return unchanged("objects.h changed since Tavrel read it");
        }
        // What the installation overwrites or names again, worked out on a copy of the world.
        Touched touched;
        std::string why;
        {
            Model trial = model_;
            NewerFiles none = newer_;
            trial.Install(package, version.actions, touched, why, none);
            why.clear();
        }
        std::vector<std::string> accepted;
        std::vector<std::string> changed =
            model_.listed || hasLog ? model_.Changed(&touched, &accepted) : std::vector<std::string>{};
        NewerFiles newer = newer_;
        // A file the user let go at the question about changes is not asked about again.
        if (ui_.loss == Answer::Yes) newer.accepted.insert(accepted.begin(), accepted.end());
        if (ui_.loss == Answer::Yes && hasLog)
            for (const std::string& path : model_.UnvouchedPaths()) newer.accepted.insert(path);
        newer.keep = ui_.newerKept;
        Model after = model_;
        const bool succeeds = after.Install(package, version.actions, touched, why, newer);
        if (!succeeds) return unchanged("the installation must fail: " + why);
        // A log that records no folder: what the folder does not vouch for is named too.
        if (hasLog)
            for (const std::string& item : model_.Unvouched()) changed.push_back(item);
        if (const std::string problem = CheckLossQuestion(changed); !problem.empty()) return problem;
        if (!changed.empty() && ui_.loss != Answer::Yes)
            return unchanged("the user kept the changes (No or Return)");
        // Exactly the newer files and the ones the user kept before are asked about.
        {
            std::vector<std::string> expected = newer.asked;
            std::vector<std::string> asked = ui_.newerAsked;
            std::sort(expected.begin(), expected.end());
            std::sort(asked.begin(), asked.end());
            // A place that would write over a file the user kept may ask again, as the first time.
            asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
            if (expected != asked)
                return "asked whether to replace [" + Joined(asked) + "], not [" + Joined(expected) +
                       "] (newer than the package's, or kept by the user at an installation)\n";
        }
        if (!installed) return "not installed, though nothing stopped it\n";
        after.listed = true;
        after.installFolder = model_.folder;
        model_ = after;
        if (const std::string problems = CheckFiles("installed"); !problems.empty()) return problems;
        // As the plug-ins tab does after an installation.
        if (!tavrel::LoadPluginRecord(kPlugin)) return "no record loaded\n";
        return {};
    }

    std::string Uninstall(const Step& step) {
        if (!model_.listed) {
            outcome_ = "not listed: nothing to uninstall";
            return {};
        }
        MakeLogUnreadable();
        const FileTree before = model_.tree;
        const std::map<std::string, std::string> copiesBefore = KeptCopiesOnDisk();
        const std::set<std::string> originals = OriginalsOf(model_);
        bool broke = false;
        // A take-back that cannot keep what it finds is no case of its own where no keep can be made.
        if (step.breakTakeBack && !blocked_) {
            LogRemoverHook() = [this, &broke, &step](const std::string& log) {
                // Blocked while it asked, no keep can be made: the take-back is left whole.
                if (blocked_) {
                    leftWhole_ = true;
                    if (keepLog_) return RefuseToDeleteLog(log);
                    std::error_code ec;
                    fs::remove(log, ec);
                    return ec ? ec.message() : std::string();
                }
                broke = true;
                BreakTakeBack(step.wholeFolder);
                return std::string("Operation not permitted");
            };
            tavrel::SetLogRemover(HookedLogRemover);
        } else {
            tavrel::SetLogRemover(keepLog_ ? RefuseToDeleteLog : nullptr);
        }
        std::vector<tavrel::FileNotDeleted> left;
        std::vector<tavrel::KeptOriginal> keptApart;
        const bool removed = tavrel::RemovePluginFiles(kPlugin, left, &keptApart);
        outcome_ = !removed                ? "not uninstalled"
                   : ui_.onlyAsked.empty() ? "uninstalled"
                                           : "removed from Tavrel only";
        broke_ = broke;
        tavrel::SetLogRemover(nullptr);
        LogRemoverHook() = nullptr;
        if (unreadableDone_) return ExpectRefusedForUnreadableLog("uninstalled", removed);
        std::string problems;
        if (broke) problems = CheckBrokenTakeBack(before, step.wholeFolder);
        if (!problems.empty()) return problems;
        // Where no copy can be kept, a refusal that changed nothing is right whatever it needed to keep.
        if (blocked_ && !removed && CheckFiles("refused").empty()) return {};
        problems = ExpectUninstall(removed, broke, left);
        if (!problems.empty() || !removed) return problems;
        // The closing box names every copy kept for the user and every file the user kept.
        const std::string box = tavrel::DescribeUninstallEnd(kPlugin, left, "", keptApart);
        if (std::getenv("FUZZ_PLUGIN_LIFE_SHOW") && !box.empty())
            std::fprintf(stderr, "    the uninstall's closing box: %s\n", box.c_str());
        problems = CheckNamedCopies("the uninstall's closing box", {}, box, before, copiesBefore, originals,
                                    keptBefore_) +
                   CheckClosingBox(box, before, keptBefore_);
        // What the removal left in the plug-in folder the user takes away, kept, so that the life
        // goes on without it.
        if (problems.empty() && std::exchange(leftInPluginFolder_, false)) {
            std::string away = "common/left_" + kPlugin;
            for (int n = 2; fs::exists(fs::symlink_status(Native(away))); ++n)
                away = "common/left_" + kPlugin + "_" + std::to_string(n);
            fs::rename(Native(kPluginFolder), Native(away));
            model_.tree = Files();
        }
        return problems;
    }

    // Once the uninstall has changed the folders: trle/sub becomes a file, and the log cannot be
    // deleted nor marked, its place being a folder, or the plug-in folder a file.
    void BreakTakeBack(bool wholeFolder) {
        fs::create_directories(Native("away"));
        const std::string sub = model_.Trle() + "/sub";
        if (fs::is_directory(Native(sub))) {
            fs::rename(Native(sub), Native("away/sub"));
            Write(sub, "in the way");
        }
        if (wholeFolder) {
            fs::rename(Native(kPluginFolder), Native("away/" + kPlugin));
            Write(kPluginFolder, "in the way");
        } else if (fs::is_regular_file(Native(kLog))) {
            fs::rename(Native(kLog), Native("away/installation.log"));
            fs::create_directories(Native(kLog));
            Write(kLog + "/in_the_way.txt", "in the way");
        }
    }

    // The uninstall whose take-back was made to fail: every file of trle/sub it changed is named
    // with a copy of what it held, in a folder NOT_PUT_BACK (the program folder's where the plug-in
    // folder is a file), told in its index. Then the user puts everything back as it was.
    std::string CheckBrokenTakeBack(const FileTree& before, bool wholeFolder) {
        const std::string sub = model_.Trle() + "/sub";
        const std::string head = "ERROR: cann't put these back as they were:";
        std::string box;
        for (const std::string& message : ui_.Messages())
            if (const size_t at = message.find(head); at != std::string::npos) box = message.substr(at);
        std::map<std::string, std::string> kept; // the file, relative: its copy, relative
        std::string problems;
        for (size_t at = box.find("\r\n\t"); at != std::string::npos; at = box.find("\r\n\t", at + 1)) {
            const size_t end = std::min(box.find("\r\n", at + 2), box.size());
            const std::string line = box.substr(at + 3, end - at - 3);
            const std::string said = ": its old content is kept in ";
            const size_t copy = line.find(said);
            if (copy == std::string::npos) continue;
            const std::string file = Relative(line.substr(0, line.find_first_of(" ,")));
            std::string where = line.substr(copy + said.size());
            const std::string rel = Relative(where.substr(0, where.find(", ")));
            if (rel.empty() || !IsKeptApartPath(rel) || (wholeFolder && FolderOf(rel) != kProgramKeptApart)) {
                problems += "the old content of " + file + " is kept in " + where + ", not in " +
                            (wholeFolder ? kProgramKeptApart : "a folder NOT_PUT_BACK") + "\n";
                continue;
            }
            problems += CheckIndexed(rel, file);
            kept[file] = rel;
        }
        const FileTree away = testing_support::ReadFileTree(root_, {"away"});
        const FileTree now = testing_support::ReadFileTree(root_, {"program"});
        for (const auto& [path, entry] : before) {
            if (path.rfind(sub + "/", 0) != 0 || entry.kind != "file") continue;
            const auto there = away.find("away/sub/" + path.substr(sub.size() + 1));
            const bool same =
                there != away.end() && there->second.kind == "file" && there->second.bytes == entry.bytes;
            const auto found = kept.find(path);
            if (found == kept.end()) {
                if (!same)
                    problems += path + " was changed and not put back, and the box names no copy of it\n";
                continue;
            }
            const auto copy = now.find(found->second);
            if (copy == now.end() || copy->second.bytes != entry.bytes)
                problems += "the copy " + found->second + " does not hold what " + path + " held\n";
        }
        // The user puts back what the box names, and the folders as they were.
        fs::remove_all(Native(sub));
        for (const auto& [path, entry] : before) {
            if (path.rfind(sub + "/", 0) != 0 && path != sub) continue;
            if (entry.kind == "folder") fs::create_directories(Native(path));
            if (entry.kind == "link") fs::create_symlink(entry.link, Native(path));
        }
        for (const auto& [path, entry] : before) {
            if (path.rfind(sub + "/", 0) != 0 || entry.kind != "file") continue;
            Write(path, entry.bytes);
            chmod(Native(path).c_str(), entry.mode);
        }
        if (fs::exists(Native("away/" + kPlugin))) {
            fs::remove_all(Native(kPluginFolder));
            fs::rename(Native("away/" + kPlugin), Native(kPluginFolder));
        }
        if (fs::exists(Native("away/installation.log"))) {
            fs::remove_all(Native(kLog));
            fs::rename(Native("away/installation.log"), Native(kLog));
        }
        fs::remove_all(Native("away"));
        return problems;
    }

    // A link of the user's stands in the plug-in folder: it is the user's, so the folder may stay
    // for it, named, after the question whether to try its removal again.
    bool UsersLinkInPluginFolder() const {
        return std::any_of(userLinks_.begin(), userLinks_.end(), [this](const std::string& link) {
            return fs::is_symlink(fs::symlink_status(Native(link)));
        });
    }

    std::string ExpectUninstall(bool removed, bool broke, const std::vector<tavrel::FileNotDeleted>& left) {
        keptBefore_.clear();
        std::vector<std::string> asked = ui_.otherAsked;
        if (UsersLinkInPluginFolder())
            std::erase_if(asked, [](const std::string& text) { return text.rfind("T645[", 0) == 0; });
        if (!asked.empty()) return "an unexpected question: " + asked[0] + "\n";
        const auto unchanged = [&](const std::string& why) {
            if (removed) return "uninstalled, though " + why + "\n";
            return CheckFiles("not uninstalled, as " + why);
        };
        if (model_.recorded && model_.lost == model_.installFolder) {
            if (!ui_.lossAsked.empty())
                return "a question about changes, not about removal from Tavrel only\n";
            if (ui_.onlyAsked.size() != 1)
                return "asked " + std::to_string(ui_.onlyAsked.size()) +
                       " times about removal from Tavrel only\n";
            if (ui_.loss != Answer::Yes) return unchanged("the user kept the plug-in (No or Return)");
            if (!removed) return "not removed from Tavrel, though the user said Yes\n";
            std::string problems;
            const FileTree was = model_.tree;
            const FileTree now = Files();
            model_.RemoveFromTavrelOnly();
            for (const tavrel::FileNotDeleted& file : left) {
                if (IsKeptFolder(file)) continue;
                // With a file of the user's where the plug-in folder's NOT_PUT_BACK goes, the
                // folder stays for it, named with the reason. Anything else that cannot be kept
                // stops the removal before it changes anything.
                const std::string path = Relative(file.Path);
                const auto wasThere = was.find(path);
                const auto isThere = now.find(path);
                const bool same = isThere != now.end() &&
                                  ((path == kPluginFolder && wasThere != was.end() &&
                                    wasThere->second.kind == "folder" && isThere->second.kind == "folder") ||
                                   isThere->second.bytes == kInTheWay);
                if (blocked_ && !file.Reason.empty() && same) {
                    model_.tree[path] = isThere->second;
                    leftInPluginFolder_ = true;
                    continue;
                }
                problems += "file left: " + file.Path + " (" + file.Reason + ")\n";
            }
            keepLog_ = false;
            model_.listed = false;
            model_.undone = false;
            RemoveRecord();
            return problems + CheckFiles("removed from Tavrel only");
        }
        if (!ui_.onlyAsked.empty())
            return "asked about removal from Tavrel only, though the folder is there\n";
        if (model_.recorded ? model_.installFolder != model_.folder : !model_.OwnFilesMatch()) {
            if (!ui_.lossAsked.empty()) return "a question about changes before a refusal\n";
            return unchanged(model_.recorded
                                 ? "the plug-in was installed into the other folder"
                                 : "the log names no folder, and the plug-in's own files are not in "
                                   "this one as its folder keeps them");
        }
        if (!model_.renamed.empty() && model_.Stale()) {
            if (!ui_.lossAsked.empty()) return "a question about changes before a refusal\n";
            return unchanged("objects.h changed since Tavrel read it");
        }
        std::vector<std::string> changed = model_.Changed(nullptr, nullptr, true);
        for (const std::string& item : model_.Unvouched()) changed.push_back(item);
        // A slot that Wad Merger's files name otherwise is refused before any question.
        Model after = model_;
        std::string why;
        if (!after.Uninstall(keepLog_ && !broke, why)) {
            if (!ui_.lossAsked.empty()) return "a question about changes before a refusal\n";
            return unchanged("the uninstall must fail: " + why);
        }
        if (const std::string problem = CheckLossQuestion(changed); !problem.empty()) return problem;
        if (!changed.empty() && ui_.loss != Answer::Yes)
            return unchanged("the user kept the changes (No or Return)");
        if (broke) return unchanged("its log could be neither deleted nor marked");
        if (!removed) return "not uninstalled, though nothing stopped it\n";
        for (const std::string& kept : model_.keptFiles)
            if (model_.KeptByUser(kept)) keptBefore_.push_back(kept);
        // An original put back under the plug-in's name in the program folder is the user's too.
        for (const Written& file : model_.written)
            if (!file.own && FolderOf(file.path) == "program" &&
                NameOf(file.path).rfind(kPlugin + ".", 0) == 0 && !model_.KeptByUser(file.path) &&
                (model_.Vouched(file) ? file.before.has_value() : FileAt(model_.tree, file.path) != nullptr))
                keptBefore_.push_back(file.path);
        // One there that no installation placed (no copy in the plug-in folder), the button file
        // the user had when the offer of one was declined too, is the user's.
        for (const std::string& own : model_.OwnFiles())
            if (FolderOf(own) == "program" && FileAt(model_.tree, own) &&
                !FileAt(model_.tree, kPluginFolder + "/" + NameOf(own)) &&
                std::find(keptBefore_.begin(), keptBefore_.end(), own) == keptBefore_.end())
                keptBefore_.push_back(own);
        // A file of the program folder that the user kept may leave its place, kept and named, where
        // the next start would take it for a plug-in's.
        for (const std::string& kept : keptBefore_)
            if (FolderOf(kept) == "program") loose_.insert(kept);
        std::string problems;
        // The plug-in folder stays where it keeps the originals not put back.
        for (const tavrel::FileNotDeleted& file : left)
            if (!IsKeptFolder(file) &&
                !(file.Users && Relative(file.Path) == kPluginFolder && UsersLinkInPluginFolder()) &&
                (!keepLog_ || (NameOf(file.Path) != "installation.log" && NameOf(file.Path) != kPlugin)))
                problems += "file left: " + file.Path + " (" + file.Reason + ")\n";
        if (keepLog_ && left.empty()) problems += "the log that cannot be deleted is not named\n";
        keepLog_ = false;
        after.listed = false;
        model_ = after;
        RemoveRecord();
        return problems + CheckFiles("uninstalled");
    }

    // A folder NOT_PUT_BACK that stays, named with exactly the copies it holds for the plug-in,
    // each with the file it belongs to.
    bool IsKeptFolder(const tavrel::FileNotDeleted& file) const {
        const std::string folder = Relative(file.Path);
        if (!file.Reason.empty() || (folder != kKeptApart && folder != kProgramKeptApart)) return false;
        std::vector<std::string> kept;
        for (const auto& [path, bytes] : KeptCopiesOnDisk())
            if (FolderOf(path) == folder && (folder == kKeptApart || CheckIndexed(path, {}).empty()))
                kept.push_back(NameOf(path));
        std::vector<std::string> named;
        for (const tavrel::KeptCopy& copy : file.KeptCopies) {
            if (copy.BelongsTo.empty()) return false;
            named.push_back(copy.Name);
        }
        std::sort(kept.begin(), kept.end());
        std::sort(named.begin(), named.end());
        return !kept.empty() && kept == named;
    }

    // As the plug-ins tab does after an uninstall.
    static void RemoveRecord(const std::string& name = kPlugin) {
        std::vector<tavrel::PluginRecord>& records = tavrel::State().Plugins.Table.Records;
        for (size_t k = records.size(); k-- > 0;)
            if (records[k].Name == name) tavrel::RemovePluginRecord(static_cast<int32_t>(k));
    }

    // The other plug-in's package: its dll, its button file that copies the shared file, and that
    // file, dated as plugin_m's packages are.
    static std::map<std::string, std::string> OtherPackage() {
        return {{kOther + ".dll", "the other plug-in's dll"},
                {kOther + ".btn", "NAME#The n plug-in\r\nCOPY#" + kShared + "#$TRLE$\r\n"},
                {kShared, kShared + " of the other plug-in"}};
    }

    // The other plug-in comes into the current folder, or goes from it; while its folder is not
    // the current one its uninstall would be refused, and the life waits.
    std::string OtherStep(const Step& step, size_t k) {
        if (!model_.other.installed) {
            outcome_ = "the other plug-in is installed";
            return InstallOther(k);
        }
        if (model_.lost == model_.other.folder || model_.folder != model_.other.folder) {
            outcome_ = "the other plug-in waits: its folder is not the current one";
            return {};
        }
        outcome_ = "the other plug-in's uninstall";
        MakeLogUnreadable();
        std::string problems = UninstallOther(step.loss);
        PutLogBack();
        return problems;
    }

    // Where the life asks for it (unreadableLog_) and the plug-in folder holds its log: the log goes
    // aside, and in its place stands what no one can read, root neither: a link to /proc/self/mem, or
    // a folder. True when it was done; PutLogBack puts the log back after the step.
    bool MakeLogUnreadable() {
        const auto log = model_.tree.find(kLog);
        if (!unreadableLog_ || log == model_.tree.end() || log->second.kind != "file") return false;
        fs::rename(Native(kLog), Native("log_aside"));
        const bool made = *unreadableLog_ ? fs::create_directory(Native(kLog))
                                          : testing_support::MakeUnreadableFile(Native(kLog));
        if (!made) __builtin_trap();
        loggedEntry_ = log->second;
        model_.tree[kLog] = Files().at(kLog);
        unreadableLog_.reset();
        unreadableDone_ = true;
        return true;
    }

    void PutLogBack() {
        if (!loggedEntry_) return;
        const FileEntry log = *std::exchange(loggedEntry_, std::nullopt);
        fs::remove_all(Native(kLog));
        // A step that went on all the same may have taken the plug-in folder away.
        if (IsFolder(kPluginFolder)) {
            fs::rename(Native("log_aside"), Native(kLog));
            model_.tree[kLog] = log;
        } else {
            fs::remove(Native("log_aside"));
            model_.tree.erase(kLog);
        }
    }

    // A step of the plug-in's whose log could not be read: it refused before any change and asked
    // nothing but whether to install it again; its box names the log.
    std::string ExpectRefusedForUnreadableLog(const std::string& what, bool done) {
        std::string problems;
        if (done) problems += what + ", though the log " + kLog + " cannot be read\n";
        if (!ui_.lossAsked.empty() || !ui_.newerAsked.empty() || !ui_.onlyAsked.empty() ||
            !ui_.otherAsked.empty() || ui_.offerAsked != 0)
            problems += what + ": a question though the log cannot be read\n";
        bool named = false;
        for (const std::string& message : ui_.Messages())
            named |= message.find(Native(kLog)) != std::string::npos;
        if (!named) problems += what + ": no box names the log that cannot be read\n";
        if (!problems.empty()) return problems;
        return CheckFiles(what + " refused, as the log cannot be read");
    }

    // The other plug-in's folder holds, besides the files the model names, what the product
    // chooses: its log, and the copies it keeps apart, which the user's contents check.
    void AdoptOthersOwn(FileTree& expected) const {
        const FileTree now = Files();
        const std::string log = kOtherFolder + "/installation.log";
        const std::string apart = kOtherFolder + "/" + std::string(tavrel::kNotPutBackFolder);
        const auto chosen = [&](const std::string& path) {
            return path == log || path == apart || path.rfind(apart + "/", 0) == 0;
        };
        std::erase_if(expected, [&](const auto& item) { return chosen(item.first); });
        for (const auto& [path, entry] : now)
            if (chosen(path)) expected[path] = entry;
        const bool more = std::any_of(expected.begin(), expected.end(), [](const auto& item) {
            return item.first.rfind(kOtherFolder + "/", 0) == 0;
        });
        if (!more) expected.erase(kOtherFolder);
        if (more && now.contains(kOtherFolder)) expected[kOtherFolder] = now.at(kOtherFolder);
    }

    std::string InstallOther(size_t k) {
        const std::string folder = "package_other_" + std::to_string(k);
        fs::create_directories(Native(folder));
        const struct timespec ahead[2] = {{std::time(nullptr) + 86400, 0}, {std::time(nullptr) + 86400, 0}};
        Model after = model_;
        for (const auto& [name, bytes] : OtherPackage()) {
            Write(folder + "/" + name, bytes);
            chmod(Native(folder + "/" + name).c_str(), 0644);
            utimensat(AT_FDCWD, Native(folder + "/" + name).c_str(), ahead, 0);
            after.tree[kOtherFolder + "/" + name] = {"file", bytes, 0644, {}};
        }
        after.tree[kOtherFolder] = {"folder", {}, NewFolderMode(), {}};
        after.tree["program/" + kOther + ".btn"] = after.tree[kOtherFolder + "/" + kOther + ".btn"];
        after.tree[after.Trle() + "/" + kOther + ".dll"] = after.tree[kOtherFolder + "/" + kOther + ".dll"];
        OtherPlugin& other = after.other;
        other.installed = true;
        other.folder = model_.folder;
        other.left = OtherPackage().at(kShared);
        // What stands where it copies the shared file is kept as its backup, whatever its bytes: at
        // its first installation no log of its own names the file as placed by it.
        const std::string real = RealPath(after.tree, other.Target());
        const FileEntry* there = FileAt(after.tree, other.Target());
        other.before.reset();
        if (there) other.before = *there;
        if (other.before) after.tree[OtherPlugin::Backup()] = *other.before;
        // A file there keeps its mode; a new one is a copy of the package's, and takes its mode.
        const unsigned mode = there ? there->mode : 0644;
        after.tree[real] = {"file", other.left, mode, {}};
        const tavrel::InstallResult result = tavrel::InstallPluginFiles(Native(folder));
        fs::remove_all(Native(folder));
        if (!ui_.otherAsked.empty()) return "an unexpected question: " + ui_.otherAsked[0] + "\n";
        if (!ui_.lossAsked.empty() || ui_.againAsked != 0 || !ui_.newerAsked.empty())
            return "the other plug-in's first installation asked a question\n";
        if (!result.Installed) return "the other plug-in was not installed\n";
        AdoptOthersOwn(after.tree);
        model_ = after;
        if (!tavrel::LoadPluginRecord(kOther)) return "no record of the other plug-in loaded\n";
        return CheckFiles("the other plug-in installed");
    }

    // Its uninstall: a shared file that plugin_m placed over its own stays plugin_m's, which takes
    // the original on; otherwise what it changed goes back, asked about what changed since.
    std::string UninstallOther(Answer answer) {
        ui_.loss = answer;
        Model after = model_;
        OtherPlugin& other = after.other;
        const std::string target = other.Target();
        std::vector<std::string> changed;
        if (Written* mine = after.PlacedOverOther()) {
            after.HandOn(other.before, other.left, mine->before, kPluginFolder + "/OLD_" + NameOf(mine->path),
                         [] {});
        } else {
            const FileEntry* now = FileAt(after.tree, target);
            if (now && now->bytes != other.left) changed.push_back(kShared);
            const std::string real = RealPath(after.tree, target);
            if (other.before)
                after.tree[real] = *other.before;
            else
                after.tree.erase(real);
        }
        // Its own files go; one the user changed is asked about first.
        const std::map<std::string, std::string> package = OtherPackage();
        for (const std::string& own : {"program/" + kOther + ".btn", after.Trle() + "/" + kOther + ".dll"}) {
            const FileEntry* now = FileAt(after.tree, own);
            if (now && now->bytes != package.at(NameOf(own))) changed.push_back(NameOf(own));
            after.tree.erase(own);
        }
        std::erase_if(after.tree,
                      [](const auto& item) { return item.first.rfind(kOtherFolder + "/", 0) == 0; });
        after.tree.erase(kOtherFolder);
        after.other = OtherPlugin();
        tavrel::SetLogRemover(nullptr);
        std::vector<tavrel::FileNotDeleted> left;
        std::vector<tavrel::KeptOriginal> kept;
        const bool removed = tavrel::RemovePluginFiles(kOther, left, &kept);
        outcome_ = removed ? "the other plug-in uninstalled" : "the other plug-in not uninstalled";
        // Which of its files stand on this plug-in's it reads from this plug-in's log.
        if (unreadableDone_) return ExpectRefusedForUnreadableLog("the other plug-in uninstalled", removed);
        if (!ui_.otherAsked.empty()) return "an unexpected question: " + ui_.otherAsked[0] + "\n";
        if (blocked_ && !removed && CheckFiles("the other plug-in's uninstall refused").empty()) return {};
        if (const std::string problem = CheckLossQuestion(changed); !problem.empty())
            return "the other plug-in's uninstall: " + problem;
        if (!changed.empty() && answer != Answer::Yes) {
            if (removed) return "the other plug-in uninstalled, though the user kept its changes\n";
            return CheckFiles("the other plug-in not uninstalled, as the user kept the changes");
        }
        if (!removed) return "the other plug-in not uninstalled, though nothing stopped it\n";
        std::string problems;
        const std::string apart = kOtherFolder + "/" + std::string(tavrel::kNotPutBackFolder);
        for (const tavrel::FileNotDeleted& file : left)
            if (!file.Reason.empty() || Relative(file.Path) != apart)
                problems += "the other plug-in's file left: " + file.Path + " (" + file.Reason + ")\n";
        AdoptOthersOwn(after.tree);
        model_ = after;
        RemoveRecord(kOther);
        return problems + CheckFiles("the other plug-in uninstalled");
    }

    // The user adds a line to a file of the current folder, the program folder or the common one.
    void Edit(const Step& step, size_t k) {
        std::vector<std::string> files;
        for (const auto& [path, entry] : model_.tree) {
            const std::string top = path.substr(0, path.find('/'));
            const bool inProgram = top == "program" && FolderOf(path) == "program";
            // extra.dat, which only some versions carry, is left out: the picks of the other files stay.
            if (!(top == model_.Trle() || inProgram || top == "common") || NameOf(path) == "objects.h" ||
                NameOf(path) == "extra.dat" || IsKeptApartPath(path))
                continue;
            if (FileAt(model_.tree, path)) files.push_back(path);
        }
        if (step.placed) {
            // The places the installations wrote or the user kept, of the folders in sight.
            std::set<std::string> places(model_.keptFiles.begin(), model_.keptFiles.end());
            for (const Written& file : model_.written) places.insert(model_.Here(file.path));
            std::erase_if(files, [&places](const std::string& path) { return !places.contains(path); });
            // Some of them go to a file the user kept at a question: saved undated, the next update
            // meets it older than the package's, and must ask about it all the same.
            if (step.pick & 0x10 && std::any_of(files.begin(), files.end(), [this](const std::string& path) {
                    return model_.keptFiles.contains(path);
                }))
                std::erase_if(files,
                              [this](const std::string& path) { return !model_.keptFiles.contains(path); });
        }
        if (step.readme && FileAt(model_.tree, kPluginFolder + "/readme.txt"))
            files = {kPluginFolder + "/readme.txt"};
        if (files.empty()) return;
        const std::string& file = files[step.pick % files.size()];
        if (step.unchanged)
            utimensat(AT_FDCWD, Native(file).c_str(), nullptr, 0);
        else
            Write(file, "\r\nthe user's edit " + std::to_string(k + 1), O_APPEND);
        if (step.dated) DateAhead(file, 2 * 86400);
        if (!step.unchanged) Owe(file);
        // The plug-in's steps may keep it apart and put the package's in its place.
        if (FolderOf(file) == kPluginFolder) loose_.insert(file);
        edited_ += "    step " + std::to_string(k + 1) +
                   (step.unchanged ? " saved again unchanged " : " edited ") + file +
                   (step.dated ? " (dated ahead)" : "") + "\n";
    }

    // The user edits the first file of the current folder that the plug-in copied over a file of
    // the user's.
    void EditFirstReplaced(size_t k) {
        for (const Written& file : model_.written) {
            const std::string path = model_.Here(file.path);
            if (file.own || !file.before || !FileAt(model_.tree, path)) continue;
            Write(RealPath(model_.tree, path), "\r\nthe user's edit " + std::to_string(k + 1), O_APPEND);
            Owe(path);
            edited_ += "    step " + std::to_string(k + 1) + " edited " + path + "\n";
            return;
        }
    }

    // The user renames a slot in Tavrel: refused where the files do not name it alike.
    std::string RenameByHand(size_t slot, const std::string& name) {
        const bool renamed = tavrel::RenameObjectSlot(static_cast<int32_t>(slot), name);
        outcome_ = renamed ? "renamed" : "refused";
        Model after = model_;
        // Refused while objects.h no longer holds the names Tavrel read.
        if (renamed != (!model_.Stale() && after.RenameSlot(slot, name)))
            return std::string("the user's rename of slot ") + std::to_string(slot) + " to " + name +
                   " was " + (renamed ? "made" : "refused") + ", the files " +
                   (renamed ? "disagree" : "agree") + "\n";
        model_ = after;
        return CheckFiles("the user renamed a slot");
    }

    // The user writes a file of their own where nothing stands: into the plug-in folder while there
    // is one, or named as the plug-in. No step of the plug-in's may take it for the plug-in's; where
    // it lies after one is the step's to choose, so long as it is kept and named.
    bool IsFolder(const std::string& relative) const {
        return fs::is_directory(fs::symlink_status(Native(relative)));
    }

    // Or, with the upper bit of `pick`, saves the file there again unchanged, later than the packages:
    // only its date says that it is the user's.
    void PutUserFile(unsigned pick, size_t k) {
        if (LinksReadme(pick)) {
            LinkReadme(k);
            return;
        }
        const std::string place = UserFilePlace(pick, model_.Trle());
        if (pick & 0x80) {
            if (!FileAt(model_.tree, place)) return;
            DateAhead(place, 2 * 86400);
            edited_ += "    step " + std::to_string(k + 1) + " saved " + place + " again, dated ahead\n";
            return;
        }
        if (model_.tree.contains(place) || NameOf(place) == kPlugin + ".btn" || !IsFolder(FolderOf(place)))
            return;
        Write(place, "the user's own " + NameOf(place) + " of step " + std::to_string(k + 1));
        Owe(place);
        loose_.insert(place);
        edited_ += "    step " + std::to_string(k + 1) + " wrote " + place + "\n";
    }

    // The user copies the plug-in folder's extra.dat into the level-editor folder by hand, where
    // none is: a file of theirs, whatever its bytes.
    void HandCopy(size_t k) {
        const std::string carried = kPluginFolder + "/extra.dat";
        const auto found = model_.tree.find(carried);
        if (found == model_.tree.end() || found->second.kind != "file") return;
        const std::string bytes = found->second.bytes;
        for (const std::string& place : {model_.Trle() + "/extra.dat", model_.Trle() + "/sub/extra.dat"}) {
            if (model_.tree.contains(place) || !IsFolder(FolderOf(place))) continue;
            Write(place, bytes);
            model_.tree = Files();
            Owe(place);
            loose_.insert(place);
            edited_ +=
                "    step " + std::to_string(k + 1) + " copied " + carried + " to " + place + " by hand\n";
        }
    }

    // The user moves the plug-in folder's readme.txt, with remarks added, to a file of their own
    // outside the folders, and leaves a link to it in its place. The link is the user's: no step
    // may write through it, so the file outside must keep what the user wrote.
    void LinkReadme(size_t k) {
        const std::string readme = kPluginFolder + "/readme.txt";
        const auto found = model_.tree.find(readme);
        if (found == model_.tree.end() || found->second.kind != "file") return;
        const std::string mine = "common/readme_of_step_" + std::to_string(k + 1) + ".txt";
        Write(mine, found->second.bytes + "\r\nthe user's remarks of step " + std::to_string(k + 1));
        fs::remove(Native(readme));
        fs::create_symlink("../../" + mine, Native(readme));
        Owe(mine);
        loose_.insert(readme);
        userLinks_.insert(readme);
        edited_ += "    step " + std::to_string(k + 1) + " made " + readme + " a link to " + mine + "\n";
    }

    // Files of the user's stand where the folders NOT_PUT_BACK go (`block`), or go again: no keep
    // of a copy apart can be made.
    void BlockKeeps(bool block) {
        for (const std::string& place : {kProgramKeptApart, kKeptApart}) {
            const fs::file_status status = fs::symlink_status(Native(place));
            if (!block && fs::is_regular_file(status)) fs::remove(Native(place));
            if (block && !fs::exists(status) && IsFolder(FolderOf(place))) Write(place, kInTheWay);
        }
        blocked_ = block;
    }

    // linked.dat names no file: the one it named goes, or a link to nothing is made.
    void DangleLink() {
        const std::string link = model_.Trle() + "/linked.dat";
        const auto found = model_.tree.find(link);
        if (found == model_.tree.end())
            fs::create_symlink("../common/behind_" + model_.Trle() + ".dat", Native(link));
        else if (found->second.kind == "link")
            unlink(Native(RealPath(model_.tree, link)).c_str());
    }

    std::string Shown() const {
        std::string text = "\n" + edited_;
        for (const std::string& message : ui_.Messages()) text += "    shown: " + message + "\n";
        return text;
    }

    std::string root_;
    std::unique_ptr<tavrel::StateScope> scope_; // Tavrel's state, new at each start
    LifeUi ui_;
    Model model_;
    bool keepLog_ = false;
    std::optional<unsigned> unreadableLog_; // the next step of the plug-in's meets its log unreadable
    bool unreadableDone_ = false;           // this step did
    std::optional<FileEntry> loggedEntry_;  // the log aside while it cannot be read
    size_t steps_ = 0;                      // the steps of the life's plan: those after them are its last
    std::string outcome_;    // what the step of the plug-in's came to, for the print of the life as lived
    bool broke_ = false;     // the step's take-back was made to fail
    bool leftWhole_ = false; // or, the keeps blocked, was left whole
    std::string edited_;     // the files the user edited, for the report
    NewerFiles newer_;       // before an installation: the files dated after the packages
    std::vector<std::string> keptBefore_;     // before an uninstall: the files the user kept, there, and
                                              // the originals it puts back where they list the plug-in
    std::map<std::string, std::string> owed_; // every content the user wrote: where
    std::set<std::string> userLinks_;         // links the user made in the plug-in folder
    std::optional<FileTree>
        productStart_;            // the folders as the program met them, where the user acted first in a step
    std::set<std::string> loose_; // the user's own files that the plug-in's steps may move, kept
    bool blocked_ = false;        // files stand where the folders NOT_PUT_BACK go
    bool leftInPluginFolder_ = false; // a removal from Tavrel only left files there, named
    LinksState links_;                // a links life's own knowledge
};

// What a life of the user's links or of three plug-ins did, on one line, closed by a full stop: a
// seed's text can then name the whole life as it was lived, to its end.
std::string OnOneLine(const std::string& edits) {
    std::vector<std::string> lines;
    for (size_t from = 0; from < edits.size();) {
        const size_t end = std::min(edits.find('\n', from), edits.size());
        std::string line = edits.substr(from, end - from);
        line.erase(0, line.find_first_not_of(' '));
        if (!line.empty()) lines.push_back(line);
        from = end + 1;
    }
    return Joined(lines, "; ") + ".";
}

// The links lives a short input lives after its own (LinksLivesOfAShortInput): the two bytes of the
// `k`th.
const uint8_t* ShortInputsLinks(const Input& in, unsigned k) {
    static uint8_t bytes[2];
    const unsigned mixed = (in.Side() + 1) * 0x9e3779b1u * (2 * k + 1);
    bytes[0] = static_cast<uint8_t>(mixed >> 24);
    bytes[1] = static_cast<uint8_t>(mixed >> 16);
    return bytes;
}

// Lives (or, `describeOnly`, only describes) the links life that the input gives.
int LiveLinks(const uint8_t* data, size_t size, const std::string& root, bool show, bool describeOnly) {
    Input in(data, size);
    const LinksLife life = ReadLinksLife(in);
    if (show || describeOnly)
        std::fprintf(stderr, "plugin_life: planned\n%s", DescribeLinksLife(life).c_str());
    if (describeOnly) return 0;
    if (show) std::fprintf(stderr, "plugin_life: lived\n");
    tavrel::StateScope scope;
    LifeRunner runner(root);
    const std::string problem = runner.RunLinks(life);
    if (show)
        std::fprintf(stderr, "%s  the links life as lived: %s\n", runner.Edits().c_str(),
                     OnOneLine(runner.Edits()).c_str());
    if (!problem.empty()) {
        std::fprintf(stderr, "plugin_life: the user's links or writes in place went wrong\n%s%s",
                     DescribeLinksLife(life).c_str(), problem.c_str());
        std::abort();
    }
    return 0;
}

// The three plug-ins' life a short input lives after its links lives: its two bytes.
const uint8_t* ShortInputsStack(const Input& in) {
    static uint8_t bytes[2];
    const unsigned mixed = (in.Side() + 7) * 0x85ebca6bu;
    bytes[0] = static_cast<uint8_t>(mixed >> 24);
    bytes[1] = static_cast<uint8_t>(mixed >> 16);
    return bytes;
}

// Lives three plug-ins over one file of the user's, with the steps the input gives.
int LiveStack(const uint8_t* data, size_t size, const std::string& root, bool show) {
    if (show) std::fprintf(stderr, "plugin_life: lived\n");
    tavrel::StateScope scope;
    LifeRunner runner(root);
    Input stacked(data, size);
    const std::string problem = runner.RunStack(stacked);
    if (show)
        std::fprintf(stderr,
                     "plugin_life: three plug-ins over one file\n%s  the three plug-ins' life as lived: %s\n",
                     runner.Edits().c_str(), OnOneLine(runner.Edits()).c_str());
    if (!problem.empty()) {
        std::fprintf(stderr, "plugin_life: three plug-ins' lives went wrong\n%s", problem.c_str());
        std::abort();
    }
    return 0;
}

} // namespace

// Every life leaves the program's caches (of the folders it looked at, of the kept copies it told
// of) a little larger, up to their bounds, so libFuzzer's leak check after each input would live
// every input twice more. Unless the run names -detect_leaks itself, it is off between inputs; the
// check of the whole run at its end still finds memory that a life lost.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int k = 1; k < *argc; ++k)
        if (std::string_view((*argv)[k]).rfind("-detect_leaks=", 0) == 0) return 0;
    static char off[] = "-detect_leaks=0";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, off);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = [] {
        const std::string made = fuzz_support::MakeProcessFolder("fuzz_plugin_life");
        // The installer's copies for a take-back lie beside the folders, in memory too.
        setenv("TMPDIR", (made + "/tmp").c_str(), 1);
        return made;
    }();
    Input in(data, size, true);
    const Life life = ReadLife(in);
    static const bool show = std::getenv("FUZZ_PLUGIN_LIFE_SHOW") != nullptr;
    static const bool describeOnly = std::getenv("FUZZ_PLUGIN_LIFE_DESCRIBE") != nullptr;
    // An input that starts with '3' lives three plug-ins over one file of the user's.
    const bool stack = size > 0 && data[0] == '3';
    // One that starts with a letter from H to O (one input in 32) lives the user's links and writes
    // in place.
    if (size > 0 && data[0] >= 'H' && data[0] <= 'O')
        return LiveLinks(data + 1, size - 1, root, show, describeOnly);
    if ((show || describeOnly) && !stack)
        std::fprintf(stderr, "plugin_life: planned\n%s", Describe(life).c_str());
    // What follows was printed while the life was lived: first the folders it starts from, as made.
    if (show) std::fprintf(stderr, "plugin_life: lived\n");
    if (show && !stack) std::fprintf(stderr, "  lived from the start:\n%s", DescribeStart(life).c_str());
    if (describeOnly && stack) std::fprintf(stderr, "plugin_life: three plug-ins over one file\n");
    if (describeOnly && in.Stretched() && !stack)
        for (unsigned k = 0; k < LinksLivesOfAShortInput(in.Size()); ++k)
            LiveLinks(ShortInputsLinks(in, k), 2, root, false, true);
    if (describeOnly) {
        // The input too, so that a search over many finds the one that gives a life.
        std::fprintf(stderr, "  input ");
        for (size_t k = 0; k < size; ++k) std::fprintf(stderr, "%02x", data[k]);
        std::fprintf(stderr, "\n");
        return 0;
    }
    if (stack) return LiveStack(data + 1, size - 1, root, show);
    tavrel::StateScope scope;
    LifeRunner runner(root);
    const std::string problems = runner.Run(life);
    if (show) std::fprintf(stderr, "%s", runner.Edits().c_str());
    if (!problems.empty()) {
        std::fprintf(stderr, "plugin_life: a plug-in's life went wrong\n%s%s", Describe(life).c_str(),
                     problems.c_str());
        std::abort();
    }
    // The short inputs libFuzzer starts from live a few links lives too, which the whole input picks
    // (each takes a fraction of a plug-in's life): the lives of links are found at once, not only once
    // an input starts with their letter.
    if (in.Stretched()) {
        for (unsigned k = 0; k < LinksLivesOfAShortInput(in.Size()); ++k)
            LiveLinks(ShortInputsLinks(in, k), 2, root, show, false);
        // And three plug-ins over one file (a tenth of a plug-in's life): the order of the uninstalls
        // of plug-ins that copy the same file is met at once too.
        if (StackOfAShortInput(in.Size())) LiveStack(ShortInputsStack(in), 2, root, show);
    }
    return 0;
}
