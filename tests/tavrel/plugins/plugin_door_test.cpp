// The plug-in steps reach the files of the level-editor, program and plug-in folders only through
// their door: no source file of theirs but the door's calls a function that deletes, renames,
// copies or writes a file.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kFolder = std::string(SUITE_SOURCE_DIR) + "/tavrel/plugins";

// The text with comments, string and character literals blanked out (line breaks kept), so that
// only code is searched and line numbers stay right.
std::string CodeOnly(const std::string& text) {
    std::string out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (size_t k = 0; k < out.size(); ++k) {
        const char c = text[k];
        const char next = k + 1 < text.size() ? text[k + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && next == '/')
                state = Line;
            else if (c == '/' && next == '*')
                state = Block;
            else if (c == '"')
                state = String;
            else if (c == '\'')
                state = Char;
            else
                continue;
            break;
        case Line:
            if (c == '\n') state = Code;
            break;
        case Block:
            if (c == '*' && next == '/') {
                out[k] = out[k + 1] = ' ';
                ++k;
                state = Code;
                continue;
            }
            break;
        case String:
        case Char:
            if (c == '\\') {
                out[k] = ' ';
                if (k + 1 < out.size() && out[k + 1] != '\n') out[++k] = ' ';
                continue;
            }
            if ((state == String && c == '"') || (state == Char && c == '\'')) state = Code;
            break;
        }
        if (out[k] != '\n') out[k] = ' ';
    }
    return out;
}

// Each call in `text` of a function that deletes, renames, copies or writes a file, by line:
// ours (shared/file_ops, platform/atomic_file), the standard library's and the system's. A call of
// an object's member of the same name is none of them.
std::vector<std::string> FileChangingCalls(const std::string& text) {
    static const std::regex call(
        R"((^|[^\w.>:]|::)(WriteTextFile|CopyFileOverwrite|CopyFileToFolder|RemoveFile|DeleteFolderFiles|)"
        R"(CopiaTutti|RemoveFolder|WriteFileAtomic|WriteFilesAtomic|WriteWorkFile|CopyFileAtomic|)"
        R"(CopyFileKeepingMode|MoveFileAtomic|ReplaceWithFinished|remove|remove_all|rename|renameat2?|)"
        R"(copy_file|copy_symlink|create_symlink|create_hard_link|resize_file|permissions|unlink|unlinkat|)"
        R"(rmdir|open|openat|creat|fopen|freopen|write|pwrite|ftruncate|truncate|symlink|symlinkat|link|)"
        R"(linkat|chmod|fchmod|utimensat|futimens|system|popen)\s*\(|filesystem::copy\s*\(|)"
        R"(\b(ofstream|fstream|QFile|QSaveFile|QDir)\b)");
    std::vector<std::string> found;
    std::istringstream lines(CodeOnly(text));
    std::string line;
    for (size_t number = 1; std::getline(lines, line); ++number) {
        std::smatch match;
        if (std::regex_search(line, match, call)) found.push_back(std::to_string(number) + ": " + line);
    }
    return found;
}

TEST(PluginDoor, TheSearchFindsEveryWayToChangeAFileAndNothingElse) {
    struct Case {
        std::string code;
        bool found;
    };
    const std::vector<Case> cases = {
        {"    RemoveFile(path);", true},
        {"if (!platform::CopyFileAtomic(a, b)) return;", true},
        {"ok = WriteTextFile (path, text) && ok;", true},
        {"std::filesystem::remove(native, ec);", true},
        {"std::filesystem::copy(a, b);", true},
        {"fs::rename(a, b);", true},
        {"::unlink(made.c_str());", true},
        {"const int fd = open(path, O_WRONLY);", true},
        {"std::ofstream out(path);", true},
        {"x = DeleteKeptFile(path);", false},
        {"why = RemoveFileSaysWhy(path);", false},
        {"std::copy(a.begin(), a.end(), out);", false},
        {"journal.RemoveFile(path);", false},
        {"record->write(path);", false},
        {"// RemoveFile(path) is never called here", false},
        {"/* rename(a, b); */ Keep(a);", false},
        {"Message(\"cann't RemoveFile(x)\");", false},
        {"const char quote = '\"'; Keep(a);", false},
    };
    for (const Case& c : cases) EXPECT_EQ(!FileChangingCalls(c.code).empty(), c.found) << c.code;
}

TEST(PluginDoor, OnlyTheDoorOfThePluginStepsChangesFiles) {
    // The door itself, and the declarations the user asks for in a script or project, which
    // are no step of a plug-in's life.
    const std::set<std::string> allowed = {"plugin_door.cpp", "plugin_declarations.cpp"};
    std::vector<std::string> steps;
    for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".cpp" &&
            (name.starts_with("plugin_") || name.starts_with("plugins_tab")))
            steps.push_back(name);
    }
    // The files of the steps as they are named today: a rename must not take one out of the check.
    for (const char* step : {"plugin_install.cpp", "plugin_uninstall.cpp", "plugin_changes.cpp",
                             "plugin_table.cpp", "plugins_tab_actions.cpp", "plugin_door.cpp"})
        EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;
    for (const std::string& name : steps) {
        std::ifstream file(kFolder + "/" + name);
        ASSERT_TRUE(file) << name;
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::vector<std::string> calls = FileChangingCalls(text);
        if (name == "plugin_door.cpp") {
            // The search sees the door's own calls: it reads the real sources.
            EXPECT_FALSE(calls.empty());
            continue;
        }
        if (allowed.contains(name)) continue;
        std::string listed;
        for (const std::string& call : calls) listed += "\n  " + name + ":" + call;
        EXPECT_TRUE(calls.empty()) << "these change files beside the door (tavrel/plugins/plugin_door.h):"
                                   << listed;
    }
}

} // namespace
