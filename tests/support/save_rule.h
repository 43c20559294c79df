#pragma once
// What a save cut short may leave, checked from the file system alone, and the order of its steps
// that a power cut asks for, checked from the steps it announced. Used by the tests and the fuzz
// target of the save helpers.
#include "platform/save_steps.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// One file of a save: every name of it (native paths, one folder), and its content before and
// after the save.
struct SavedFile {
    std::vector<std::string> names;
    std::string oldContent;
    std::string newContent;
};

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// "" when the folder of the saved files, at any moment of the save, holds what the rule allows:
// under each name the old or the new content whole, or else the old content whole in a kept file
// named after the file; and beside them nothing but such kept files and temporary files named
// after their file, apart from the files in `others`. Else what is wrong.
inline std::string CheckLeftFiles(const std::string& folder, const std::vector<SavedFile>& files,
                                  const std::set<std::string>& others) {
    std::ostringstream fault;
    std::set<std::string> known;
    for (const SavedFile& file : files)
        for (const std::string& name : file.names) known.insert(name);
    const auto nameOf = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
    // Each file left beside them, with the saved file it belongs to.
    std::map<const SavedFile*, std::vector<std::string>> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (known.contains(path) || others.contains(nameOf(path))) continue;
        const SavedFile* owner = nullptr;
        bool isKept = false;
        for (const SavedFile& file : files)
            for (const std::string& name : file.names) {
                if (path.starts_with(platform::NameBeside(name, platform::kKeptBeforeSave))) {
                    owner = &file;
                    isKept = true;
                } else if (path.starts_with(platform::NameBeside(name, platform::kSaveInProgress, 6))) {
                    owner = &file;
                }
            }
        if (!owner) {
            fault << "'" << nameOf(path) << "' names no file it belongs to; ";
            continue;
        }
        if (isKept) {
            if (ReadWhole(path) != owner->oldContent)
                fault << "'" << nameOf(path) << "' holds no whole old content; ";
            kept[owner].push_back(path);
        }
    }
    for (const SavedFile& file : files)
        for (const std::string& name : file.names) {
            if (!std::filesystem::exists(name)) {
                fault << "'" << nameOf(name) << "' is gone; ";
                continue;
            }
            const std::string now = ReadWhole(name);
            if (now != file.oldContent && now != file.newContent && kept[&file].empty())
                fault << "'" << nameOf(name) << "' holds neither content whole (" << now.size()
                      << " bytes) and no kept file holds the old one; ";
        }
    return fault.str();
}

// The steps of a save, as the hook announces them.
struct JournalStep {
    platform::SaveStep step;
    std::string path;
    std::string to;
};

// "" when every step that destroys a content waits until what replaces it is on the disk: a
// write into a saved file until its kept old content and that file's name are flushed; a rename
// over a saved file until the new content is flushed (not for a work file, `flushed` false); the
// removal of a kept old content until the saved file's content and name are flushed; and, where
// the save is flushed, its end until every saved file's content and name are on the disk. Else
// the first step that does not wait.
inline std::string CheckStepOrder(const std::vector<JournalStep>& journal,
                                  const std::vector<std::string>& saved, bool flushed) {
    using platform::SaveStep;
    std::set<std::string> dirty;    // content or mode not yet on the disk
    std::set<std::string> unnamed;  // entries whose folder is not yet flushed
    std::set<std::string> existing; // names made by the steps
    const auto keptOf = [&](const std::string& path) -> const std::string* {
        for (const std::string& name : saved)
            if (path.starts_with(platform::NameBeside(name, platform::kKeptBeforeSave))) return &name;
        return nullptr;
    };
    const auto isSaved = [&](const std::string& path) {
        return std::find(saved.begin(), saved.end(), path) != saved.end();
    };
    const auto folderOf = [](const std::string& path) { return path.substr(0, path.find_last_of('/')); };
    for (size_t k = 0; k < journal.size(); ++k) {
        const JournalStep& s = journal[k];
        const std::string where = "step " + std::to_string(k + 1) + " (" + platform::SaveStepName(s.step) +
                                  " " + s.path + (s.to.empty() ? "" : " -> " + s.to) + "): ";
        switch (s.step) {
        case SaveStep::Write:
        case SaveStep::Truncate:
            if (isSaved(s.path)) {
                bool safe = false;
                for (const std::string& name : existing)
                    if (const std::string* of = keptOf(name); of && *of == s.path)
                        safe = safe || (!dirty.contains(name) && !unnamed.contains(name));
                if (!safe) return where + "writes into the file before its old content is kept on the disk";
            }
            [[fallthrough]];
        case SaveStep::SetMode:
        case SaveStep::SetTimes:
        case SaveStep::Create:
            dirty.insert(s.path);
            break;
        case SaveStep::SyncFile:
            dirty.erase(s.path);
            break;
        case SaveStep::SyncFolder:
            std::erase_if(unnamed, [&](const std::string& name) { return folderOf(name) == s.path; });
            break;
        case SaveStep::Rename:
            if (isSaved(s.to) && flushed && dirty.contains(s.path))
                return where + "puts a content in place before it is on the disk";
            if (dirty.contains(s.path))
                dirty.insert(s.to);
            else
                dirty.erase(s.to);
            dirty.erase(s.path);
            existing.erase(s.path);
            unnamed.erase(s.path);
            existing.insert(s.to);
            unnamed.insert(s.to);
            break;
        case SaveStep::Link:
            existing.insert(s.to);
            unnamed.insert(s.to);
            break;
        case SaveStep::Unlink:
            if (const std::string* of = keptOf(s.path); of && (dirty.contains(*of) || unnamed.contains(*of)))
                return where + "removes the kept old content before the file's content is on the disk";
            existing.erase(s.path);
            dirty.erase(s.path);
            unnamed.erase(s.path);
            break;
        }
    }
    if (flushed)
        for (const std::string& name : saved) {
            if (dirty.contains(name))
                return "the save ends before the content of " + name + " is on the disk";
            if (unnamed.contains(name)) return "the save ends before the name " + name + " is on the disk";
        }
    return {};
}

} // namespace testing_support
