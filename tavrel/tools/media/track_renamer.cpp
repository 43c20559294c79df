/*
 * Renames sound tracks in a folder between names of three digits and long names of the form
 * digits_title.wav, and numbers the tracks of a Chronicles name table. The name table is a text
 * file in the program folder; it is parsed into names ordered by group and title, and
 * RemapChroniclesTracks prefixes each present file with a running number. Each rename goes through
 * RenameInFolder, which refuses to replace a file. Each pass fills a RenameReport and calls the
 * optional progress callback before each file.
 */
#include "tavrel/tools/media/track_renamer.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/save_steps.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>

namespace tavrel {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNumberText(std::string_view text) {
    double value = 0;
    return ReadDecimalNumber(TrimBlanks(text), value);
}

// "xa<group>_<title>.wav": the group number, or 0 when the name is not of that form.
int ChroniclesGroup(std::string_view name) {
    // "xa" is matched case-sensitively and ".wav" case-insensitively. Nine characters is the
    // shortest name that fits, for example "xa1_a.wav".
    if (name.size() < 9 || name.substr(0, 2) != "xa") return 0;
    size_t i = 2;
    int group = 0;
    while (i < name.size() && IsDigit(name[i]) && group <= 17) group = group * 10 + (name[i++] - '0');
    // A leading zero, no digits, a group outside 1..17, or no underscore right after the digits
    // all make the name not of the form.
    if (i == 2 || name[2] == '0' || group < 1 || group > 17 || i >= name.size() || name[i] != '_') return 0;
    const std::string_view rest = name.substr(i + 1);
    if (rest.size() < 5 || !platform::EqualsNoCase(rest.substr(rest.size() - 4), ".wav")) return 0;
    const std::string_view title = rest.substr(0, rest.size() - 4);
    // The title may hold only ASCII letters, digits and underscores, and it must not be empty
    // (rest holds at least one character before ".wav").
    const bool plain = std::all_of(title.begin(), title.end(), [](char c) {
        return IsDigit(c) || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    return plain ? group : 0;
}

void Report(const RenameProgress& progress, size_t index, size_t total) {
    if (progress) progress(index, total);
}

} // namespace

const std::vector<std::string>& LongTrackNames() {
    static const std::vector<std::string> names = {
        "000_Attack_part_i.wav",
        "002_Attack_part_ii.wav",
        "005_Secret.wav",
        "006_Lyre_01.wav",
        "007_Action_Part_iv.wav",
        "008_Action_Part_v.wav",
        "012_Misc_Inc_01.wav",
        "014_charmer.wav",
        "019_Lyre_02.wav",
        "022_General_Part_ii.wav",
        "027_General_Part_i.wav",
        "032_Action_Part_iii.wav",
        "033_General_Part_v.wav",
        "035_Misc_Inc_02.wav",
        "040_Misc_Inc_03.wav",
        "041_Action_Part_ii.wav",
        "042_Gods_part_iv.wav",
        "047_dig.wav",
        "049_Ominous_Part_i.wav",
        "050_Sand_Wind.wav",
        "051_In_The_Pyramid_Part_i.wav",
        "052_Underwater_Find_part_i.wav",
        "053_Gods_Part_i.wav",
        "055_Authentic_TR.wav",
        "056_Gods_Part_iii.wav",
        "057_General_Part_iii.wav",
        "058_Mystery_Part_ii.wav",
        "059_Gods_Part_ii.wav",
        "063_Misc_Inc_04.wav",
        "064_Mystery_Part_i.wav",
        "065_A_Short_01.wav",
        "066_key.wav",
        "069_General_Part_iv.wav",
        "075_Egyptian_Mood_Part_i.wav",
        "078_horus.wav",
        "079_Close_to_the_End_part_ii.wav",
        "085_Close_to_the_End.wav",
        "086_Mystery_Part_iv.wav",
        "088_Puzzle_part_i.wav",
        "089_backpack.wav",
        "090_Mystery_Part_iii.wav",
        "091_Egyptian_Mood_Part_ii.wav",
        "094_Boss_02.wav",
        "097_Boss_01.wav",
        "098_Jeep_Thrills_max.wav",
        "102_A5_Battle.wav",
        "103_crocgod.wav",
        "104_TR4_Title_Q10.wav",
        "105_A8_Coastal.wav",
        "107_A1_In_Dark.wav",
        "108_A2_In_Drips.wav",
        "109_A4_Weird1.wav",
        "110_A6_Out_Day.wav",
        "111_A3_Out_Night.wav",
    };
    return names;
}

// Lines split on LF with a trailing CR dropped; blank lines and lines starting with ';' are
// skipped but still counted in the line numbers of messages. `names` is replaced only on success,
// so a refused table leaves it as it was.
bool ParseChroniclesTrackNames(std::string_view text, std::vector<std::string>& names, std::string& error) {
    std::vector<std::pair<int, std::string>> entries;
    std::set<std::string> seen;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        const int group = ChroniclesGroup(line);
        if (group == 0) {
            error = "Line " + std::to_string(lineNumber) + ": '" + std::string(line) +
                    "' is not a track name of the form xa<group 1 to 17>_<title>.wav";
            return false;
        }
        // Duplicates are found after case folding, so two names differing only in case are
        // refused.
        if (!seen.insert(platform::FoldCaseText(line)).second) {
            error = "Line " + std::to_string(lineNumber) + ": the track name '" + std::string(line) +
                    "' is there twice";
            return false;
        }
        entries.emplace_back(group, std::string(line));
    }
    // Pairs sort by group first, then by name, for example xa2_b before xa10_a.
    std::sort(entries.begin(), entries.end());
    names.clear();
    for (auto& [group, name] : entries) names.push_back(std::move(name));
    error.clear();
    return true;
}

bool LoadChroniclesTrackNames(std::vector<std::string>& names, std::string& error) {
    const std::string path = JoinPath(platform::ProgramFolder(), kChroniclesTrackFile);
    const FileRead read = ReadFileOrProblem(path);
    // A missing file, a file that cannot be read, and a table that does not parse each get their
    // own message; a parse error is appended after CR LF.
    if (read.Missing) {
        error = "The table of The Chronicles track names is missing: " + path;
        return false;
    }
    if (read.Failed()) {
        error = read.Refusal(path);
        return false;
    }
    if (!ParseChroniclesTrackNames(read.Bytes, names, error)) {
        error = "The table of The Chronicles track names is damaged: " + path + "\r\n" + error;
        return false;
    }
    return true;
}

bool RenameInFolder(std::string_view folder, std::string_view oldName, std::string_view newName) {
    // Returns false both when the new name is already taken and when the rename fails; callers
    // count either as skipped.
    if (FileExists(JoinPath(folder, newName))) return false;
    const std::string from = platform::NativePath(JoinPath(folder, oldName));
    const std::string to = platform::NativePath(JoinPath(folder, newName));
    // No replace even if the name appears between the test above and the rename, also where the
    // file system cannot refuse a replace by itself.
    return platform::detail::StepRenameNoReplace(from, to) == 0;
}

RenameReport ShortToLongNames(std::string_view folder, const RenameProgress& progress) {
    RenameReport report;
    const PathList files = ListFiles(folder, "*.wav", report.files);
    const std::vector<std::string>& table = LongTrackNames();
    for (size_t i = 0; i < files.size(); ++i) {
        Report(progress, i, files.size());
        const std::string bare = GetBareFileName(files[i]);
        // Only bare names that read as a number count as found. The table match compares the first
        // three characters of a long name with the whole bare name, so "047" matches but "47" does
        // not. A found name without a match is neither renamed nor skipped.
        if (!IsNumberText(bare)) continue;
        ++report.found;
        const auto entry = std::find_if(table.begin(), table.end(), [&](const std::string& name) {
            return platform::EqualsNoCase(name.substr(0, 3), bare);
        });
        if (entry == table.end()) continue;
        const std::string name = GetFileName(files[i]);
        if (RenameInFolder(folder, name, *entry))
            ++report.renamed;
        else
            report.skipped.push_back(name);
    }
    return report;
}

RenameReport RestoreShortNames(std::string_view folder, const RenameProgress& progress) {
    RenameReport report;
    const PathList files = ListFiles(folder, "*.wav", report.files);
    for (size_t i = 0; i < files.size(); ++i) {
        Report(progress, i, files.size());
        const std::string name = GetFileName(files[i]);
        const std::string bare = GetBareFileName(files[i]);
        // A long name begins with three digits and an underscore, and it goes back to those three
        // digits plus ".wav". If that short name is already taken, the file is skipped.
        const bool longName =
            bare.size() >= 4 && IsDigit(bare[0]) && IsDigit(bare[1]) && IsDigit(bare[2]) && bare[3] == '_';
        if (!longName) continue;
        ++report.found;
        if (RenameInFolder(folder, name, bare.substr(0, 3) + ".wav"))
            ++report.renamed;
        else
            report.skipped.push_back(name);
    }
    return report;
}

RenameReport RemapChroniclesTracks(std::string_view folder, const std::vector<std::string>& names,
                                   int32_t start, const RenameProgress& progress) {
    RenameReport report;
    // The number grows only after a successful rename, so the renamed files carry consecutive
    // numbers from `start`. For example, start 120 with the second name skipped gives 120 and 121
    // to the first and third names. It is held in 64 bits so counting past INT32_MAX does not
    // overflow.
    int64_t next = start;
    for (size_t i = 0; i < names.size(); ++i) {
        Report(progress, i, names.size());
        // Names absent from the folder are not counted as found and use no number.
        if (!FileExists(JoinPath(folder, names[i]))) continue;
        ++report.found;
        if (RenameInFolder(folder, names[i], std::to_string(next) + "_" + names[i])) {
            ++report.renamed;
            ++next;
        } else {
            report.skipped.push_back(names[i]);
        }
    }
    return report;
}

} // namespace tavrel
