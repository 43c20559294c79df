#pragma once
// A program folder, a level-editor folder with objects.h and script.txt, and a Wad Merger
// folder with TR4Objects.dat and its copy of objects.h, for the install, uninstall and
// properties tests; with the scripted UI and the recording launcher.
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/recording_launcher.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/slot_rename.h"
#include "tests/support/followed_child.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plugin_testing {

using testing_support::TempDir;

// The moveable slots of the fixture's objects.h; the enumeration closes with NUMBER_OBJECTS.
inline const std::vector<std::string> kSlots = {"LARA", "PISTOLS_ANIM", "UZI_ANIM", "BADDY_1", "BADDY_2"};

inline std::string ObjectsH(const std::vector<std::string>& slotNames) {
    std::string members;
    for (const std::string& slot : slotNames) members += "        " + slot + ",\r\n";
    return "// objects of the game\r\nenum sprite_types {\r\n        SKY_GRAPHICS,\r\n        "
           "DEFAULT_SPRITES\r\n};\r\n"
           "enum object_types {\r\n" +
           members + "        NUMBER_OBJECTS\r\n};\r\n#define LAST 1\r\n";
}

// An installation.log without its lines of the plug-in folder's files (FILE#...): its actions.
inline std::string WithoutFolderFiles(const std::string& log) {
    std::string out;
    for (size_t at = 0; at < log.size();) {
        const size_t end = std::min(log.find('\n', at), log.size() - 1) + 1;
        if (log.compare(at, 5, "FILE#") != 0) out += log.substr(at, end - at);
        at = end;
    }
    return out;
}

class PluginFixture : public ::testing::Test {
  protected:
    PluginFixture() {
        platform::SetProgramFolderOverride(program);
        tavrel::UiTexts().assign(700, std::string());
        for (int n = 600; n < 700; ++n)
            tavrel::UiTexts()[static_cast<size_t>(n)] = "T" + std::to_string(n) + "[~1|~2|~3]";
        tavrel::State().Settings.CurrentTrleFolder.Set(trle);
        tavrel::State().Settings.WadMergerPath.Set(dir / "merger/wadmerger.exe");
        dir.Write("trle/objects.h", ObjectsH(kSlots));
        dir.Write("merger/objects.h", ObjectsH(kSlots));
        dir.Write("merger/TR4Objects.dat", tavrel::MakeTr4ObjectNames(kSlots, "TAIL"));
        tavrel::ReadObjectsH(dir / "trle/objects.h");
    }
    ~PluginFixture() override { platform::SetProgramFolderOverride(""); }

    // A package folder with the given files; returns it.
    std::string Package(const std::string& folder,
                        const std::vector<std::pair<std::string, std::string>>& files) {
        const std::string path = dir.MakeFolder(folder);
        for (const auto& [name, data] : files) dir.Write(folder + "/" + name, data);
        return path;
    }

    std::vector<std::string> Slots() const { return tavrel::FindObjectTypes()->Members; }

    // Runs `body` in a child process that is not root, so that a folder made read-only there
    // stops it as it stops a user; when the test runs as root, the child first gives the test's
    // folder to another user and takes that user's id. The child's temporary folder lies in the
    // test's folder. Returns what `body` returns; the child ends before this returns.
    std::string AsAnotherUser(const std::function<std::string()>& body) {
        constexpr uid_t kOther = 65534;
        const std::string tmp = dir.MakeFolder("tmp_of_the_child");
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            ADD_FAILURE() << "no pipe to the child";
            return {};
        }
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            bool ok = true;
            if (geteuid() == 0) {
                std::error_code ec;
                for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path(), ec))
                    ok = lchown(entry.path().c_str(), kOther, kOther) == 0 && ok;
                ok = ok && lchown(dir.Path().c_str(), kOther, kOther) == 0 && setgroups(0, nullptr) == 0 &&
                     setgid(kOther) == 0 && setuid(kOther) == 0;
            }
            setenv("TMPDIR", tmp.c_str(), 1);
            const std::string out = ok ? "ran:" + body() : "the child cannot take another user's id";
            for (size_t done = 0; done < out.size();) {
                const ssize_t n = write(pipeEnds[1], out.data() + done, out.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            _exit(0);
        }
        close(pipeEnds[1]);
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<size_t>(n));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!out.starts_with("ran:")) {
            ADD_FAILURE() << "the child did not run: " << out;
            return {};
        }
        return out.substr(4);
    }

    // Gives every file and folder of the test to the writer of RunAsWriter; the test's folder
    // stays root's, open to the writer on the way in.
    void GiveToWriter() {
        testing_support::OpenToWriter(dir);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
            ASSERT_EQ(lchown(entry.path().c_str(), testing_support::kWriter, testing_support::kWriter), 0)
                << entry.path();
    }

    // Links of the user's in the level-editor folder that an installation copies onto.
    struct UserLink {
        std::string what;
        std::string file; // in the level-editor folder, and in the package
        std::string target;
        std::string behind; // the file the link names
        std::string before; // its content before the installation; "" when there was none
    };
    // Makes two: `toFile` leads to a file of the user's in outside/, `dangling` to a file there
    // that does not exist until a copy through the link makes it.
    std::vector<UserLink> MakeUserLinks(const std::string& toFile, const std::string& dangling) {
        const std::vector<UserLink> links = {
            {"a link to a file of the user's", toFile, dir / ("outside/" + toFile), "outside/" + toFile,
             "the user's data"},
            {"a dangling link", dangling, "../outside/" + dangling, "outside/" + dangling, ""},
        };
        dir.MakeFolder("outside");
        for (const UserLink& link : links) {
            if (!link.before.empty()) dir.Write(link.behind, link.before);
            std::filesystem::create_symlink(link.target, dir / ("trle/" + link.file));
        }
        return links;
    }
    // Each link still leads where it did, and the file behind it holds what it held before.
    void ExpectLinksAsBefore(const std::vector<UserLink>& links) {
        for (const UserLink& link : links) {
            SCOPED_TRACE(link.what);
            std::error_code ec;
            EXPECT_EQ(std::filesystem::read_symlink(dir / ("trle/" + link.file), ec).string(), link.target);
            if (link.before.empty())
                EXPECT_FALSE(dir.Exists(link.behind));
            else
                EXPECT_EQ(dir.Read(link.behind), link.before);
        }
    }

    // The messages shown, each between brackets on a line of its own: what a child answers.
    std::string ShownMessages() const {
        std::string text;
        for (const std::string& message : ui.Messages()) text += "[" + message + "]\n";
        return text;
    }

    // Every file and folder of the test but the packages, with the bytes and time of each file.
    std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
            const std::string name = std::filesystem::relative(entry.path(), dir.Path()).string();
            if (name.starts_with("package")) continue;
            found[name] = entry.is_directory()
                              ? "folder"
                              : dir.Read(name) + " @" +
                                    std::to_string(entry.last_write_time().time_since_epoch().count());
        }
        return found;
    }

    TempDir dir;
    std::string program = dir.MakeFolder("program");
    std::string trle = dir.MakeFolder("trle");
    tavrel::StateScope scope;
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;
};

} // namespace plugin_testing
