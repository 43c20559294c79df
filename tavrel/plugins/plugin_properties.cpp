/*
 * Builds the plain-text properties report of one installed plug-in, every line ending in CRLF.
 * MakePluginProperties finds the plug-in's identifier by matching the record's name against the
 * declarations without regard to case, then uses that identifier to pick its mnemonic constants
 * and OCB texts. It appends reports of its two dll copies, its trigger file, its button file and
 * its installation log. Each file report reads through ReadReportFile, so a file that cannot be
 * read gives two prefixed ERROR lines in place of its content. The line reports pass each split
 * line to a callback that appends to one shared output string.
 */
#include "tavrel/plugins/plugin_properties.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/button_file.h"
#include "tavrel/plugins/plugin_install.h"

#include <cstdio>
#include <functional>
#include <vector>

namespace tavrel {

namespace {

constexpr std::string_view kCrLf = "\r\n";

using LineReport = std::function<void(std::string_view line, std::string& out)>;

// Reads the file; false with the two error lines in `failure` when it cannot be read.
bool ReadReportFile(std::string_view path, std::string_view prefix, std::string& bytes,
                    std::string& failure) {
    std::string error;
    // The path is cut at its first NUL before the read. An empty error from a failed read is
    // replaced by a generic text, so the second error line always carries a reason.
    if (platform::ReadFileBytes(CutAtNul(path), bytes, &error)) return true;
    if (error.empty()) error = "the file cann't be read";
    failure = std::string(prefix) + "ERROR: trying to read " + std::string(path) + "\r\n" +
              std::string(prefix) + "ERROR: " + error + "\r\n";
    return false;
}

std::string ForEachLineOf(std::string_view bytes, const LineReport& line) {
    std::string out;
    // SplitIntoLines decides where lines end, and the callback appends to `out`. An empty file, or
    // one whose lines are all skipped, therefore gives an empty string.
    for (const std::string& text : SplitIntoLines(bytes)) line(text, out);
    return out;
}

// Reads the file and hands each of its lines to `line`; the two error lines when it cannot be
// read.
std::string ForEachLine(std::string_view path, std::string_view prefix, const LineReport& line) {
    std::string bytes, failure;
    return ReadReportFile(path, prefix, bytes, failure) ? ForEachLineOf(bytes, line) : failure;
}

bool Contains(std::string_view text, std::string_view part) {
    // Case is ignored, so a line holding "<end>" closes a section just as "<END>" does.
    return platform::FindNoCase(text, part) != std::string_view::npos;
}

// Keeps the text before the first occurrence of `marker` (case ignored) and sets `found`; with no
// match the text comes back whole. Example: "12: text #REMARK# note" cut at "#REMARK#" gives "12:
// text ".
std::string CutAt(std::string text, std::string_view marker, bool& found) {
    const size_t at = platform::FindNoCase(text, marker);
    found = at != std::string::npos;
    if (found) text.resize(at);
    return text;
}

std::string HexUpper(int32_t value) {
    char buffer[16];
    // The cast prints a negative value as its unsigned bit pattern: with a 32-bit unsigned, -1
    // gives "FFFFFFFF", which fits the 16-byte buffer.
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
    return buffer;
}

std::string PrefixedLines(std::string_view text, std::string_view prefix) {
    // Only the lines after the first get `prefix`, because it is inserted after each CRLF.
    // "a\r\nb" with "\t\t" gives "a\r\n\t\tb"; the caller writes the first line's indent itself.
    return ReplaceText(text, kCrLf, std::string(kCrLf) + std::string(prefix));
}

} // namespace

std::string DescribePluginFile(std::string_view path, std::string_view prefix) {
    const std::string p(prefix);
    platform::DirEntry entry;
    // A missing file, or one StatPath cannot describe, gives the single line without a line end. A
    // found file gives four lines, each ending in CRLF.
    if (!FileExists(path) || !platform::StatPath(path, entry)) return p + "FILE NOT FOUND";
    return p + "FILE VERSION: " + GetNormalizedFileVersion(path) + "\r\n" + p +
           "Zarnak VERSION: " + GetNormalizedProductVersion(path) + "\r\n" + p +
           "DATE: " + FormatFileDate(entry.modified) + "\r\n" + p + "SIZE: " + std::to_string(entry.size) +
           "\r\n";
}

// The section of a trigger file's text; see ReadTriggerSection.
std::string TriggerSectionOf(std::string_view bytes, std::string_view startTag, std::string_view prefix) {
    // Both flags keep their state from one line to the next through the callback. Lines before the
    // start tag are skipped. An open documentation block swallows every line up to the one holding
    // "#END_DOC#", including that line and any "<END>" inside the block.
    bool inSection = false;
    bool inDocumentation = false;
    return ForEachLineOf(bytes, [&](std::string_view read, std::string& out) {
        std::string line = CleanScriptLine(read, false);
        if (inDocumentation) {
            if (Contains(line, "#END_DOC#")) inDocumentation = false;
            return;
        }
        if (!inSection) {
            // The start tag may stand anywhere in the line and is matched without regard to case.
            // The tag line itself gives no entry.
            inSection = Contains(line, startTag);
            return;
        }
        // After "<END>" the section is closed, but a later line holding the start tag opens it
        // again, and its entries are listed too.
        if (Contains(line, "<END>")) {
            inSection = false;
            return;
        }
        // The documentation cut comes first, so a "#REMARK#" that follows "#START_DOC#" on the
        // same line is already gone.
        line = CutAt(std::move(line), "#START_DOC#", inDocumentation);
        bool remark = false;
        line = CutAt(std::move(line), "#REMARK#", remark);
        int count = 0;
        // A line that SplitAtFirst does not split into exactly two parts at ":" is no entry.
        // Otherwise the first part is trimmed and fixed to a width of 3, and the second part is
        // cut to 90 characters.
        const auto parts = SplitAtFirst(line, ":", count);
        if (count != 2) return;
        out += std::string(prefix) + FixedWidthText(TrimBlanks(parts[0]), 3, ' ') + " : " +
               parts[1].substr(0, 90) + "\r\n";
    });
}

std::string ReadTriggerSection(std::string_view path, std::string_view startTag, std::string_view prefix) {
    std::string bytes, failure;
    // Reads the file once for one section. MakePluginProperties does the read itself instead, so
    // that its three sections share one read.
    return ReadReportFile(path, prefix, bytes, failure) ? TriggerSectionOf(bytes, startTag, prefix) : failure;
}

std::string ListButtonLines(std::string_view path, std::string_view prefix) {
    return ForEachLine(path, prefix, [prefix](std::string_view read, std::string& out) {
        const std::string line = CleanScriptLine(read, true);
        const std::vector<std::string_view> fields = SplitText(line, '#');
        // Lines are split at '#'. A line needs at least three fields with a first field of
        // "BUTTON" (case ignored). "BUTTON#a#b#c" gives the prefix, "[a]" fixed to 27 characters,
        // then " : b  \"c\"". Without a fourth field the argument prints as "".
        if (fields.size() < 3 || !platform::EqualsNoCase(fields[0], "BUTTON")) return;
        const std::string argument = fields.size() > 3 ? std::string(fields[3]) : std::string();
        out += std::string(prefix) + FixedWidthText("[" + std::string(fields[1]) + "]", 27, ' ') + " : " +
               std::string(fields[2]) + "  \"" + argument + "\"\r\n";
    });
}

std::string ListSlotRenames(std::string_view path, std::string_view prefix) {
    return ForEachLine(path, prefix, [prefix](std::string_view read, std::string& out) {
        const std::string line = CleanScriptLine(read, true);
        const std::vector<std::string_view> fields = SplitText(line, '#');
        // Four fields are needed: "OBJ_RENAME#a#b#c" gives "SLOT a b  AS  c". Shorter lines are
        // skipped.
        if (fields.size() < 4 || !platform::EqualsNoCase(fields[0], "OBJ_RENAME")) return;
        out += std::string(prefix) + "SLOT " + std::string(fields[1]) + " " + std::string(fields[2]) +
               "  AS  " + std::string(fields[3]) + "\r\n";
    });
}

std::string MakePluginProperties(const PluginRecord& record) {
    const TavrelState& state = State();
    const std::string& name = record.Name;
    const std::string program = platform::ProgramFolder();
    const std::string trle = PluginTrleFolder();
    std::string text;

    // The value -1 stays when no declaration carries the record's name. The constant and OCB
    // lookups below then select only entries whose PluginId is -1.
    int32_t id = -1;
    for (const PluginDeclaration& declaration : state.Plugins.Declarations.Entries) {
        if (!platform::EqualsNoCase(declaration.Name, name)) continue;
        id = declaration.Id;
        break;
    }
    if (id != -1)
        text += "TAVREL ID OF PLUGIN: " + std::to_string(id) + "\r\n";
    else
        text += "ERROR: Cann't find ID of current plugin. (The installation has not been performed "
                "correctly)\r\n";

    // The dll is looked for in the plug-in's own folder under the program folder and in the folder
    // PluginTrleFolder gives. The second description replaces its content with "IDENTICAL" only
    // when the two descriptions (version, date and size) match without regard to case.
    const std::string firstDll = JoinPath(JoinPath(program, name), name + ".dll");
    const std::string first = DescribePluginFile(firstDll, "\t");
    text += "DLL PROPERTIES:\r\n\tPATH: " + firstDll + "\r\n" + first + "\r\n";
    const std::string secondDll = JoinPath(trle, name + ".dll");
    const std::string second = DescribePluginFile(secondDll, "\t");
    text += "DLL PROPERTIES:\r\n\tPATH: " + secondDll + "\r\n" +
            (platform::EqualsNoCase(first, second) ? std::string("\tIDENTICAL OF PREVIOUS DLL") : second) +
            "\r\n\r\n";

    text += "--------- INTERNAL RECORD FOR CURRENT PUGIN --------------\r\n";
    text += FixedWidthText("NAME: ", 15, '.') + " " + record.Name + "\r\n";
    text += FixedWidthText("PATH: ", 15, '.') + " " + record.Folder + "\r\n";
    text += FixedWidthText("LOGO IMAGE: ", 15, '.') + " " + record.LogoPath + "\r\n";
    text += FixedWidthText("SHORT INFOS: ", 15, '.') + " " + record.ShortInfo + "\r\n";
    text += "---------------------- LONG INFOS ------------------------\r\n" + record.LongInfo +
            "\r\n---------------------- END LONG INFOS ------------------------\r\n\r\n"
            "-------------------------------------------------------\r\n";

    text += "--------------- MNEMONIC CONSTANTS ---------------------\r\n";
    for (const MnemonicConstant& constant : state.Constants.MnemonicConstantTable) {
        if (constant.PluginId != id) continue;
        // Each description is flattened to one line, every CRLF becoming ">", and cut to 60
        // characters. The value is shown in hex and in decimal: 255 gives "$FF (255)".
        const std::string description = ReplaceText(constant.Description, kCrLf, ">").substr(0, 60);
        text += "\t" + FixedWidthText(constant.Name, 32, '.') + " = $" + HexUpper(constant.Value) + " (" +
                std::to_string(constant.Value) + ") ;" + description + "\r\n";
    }

    text += "\r\n--------------- OCB DESCRIPTIONS --------------------------\r\n";
    const PluginConstants* constants = nullptr;
    // Only the first table entry with the identifier is used.
    for (const PluginConstants& entry : state.Constants.PluginConstantsTable) {
        if (entry.PluginId != id) continue;
        constants = &entry;
        break;
    }
    if (constants) {
        for (const OcbEntry& ocb : constants->OcbEntries)
            text += "\t" + ocb.Tag + "\r\n\t\t" + PrefixedLines(ocb.Text, "\t\t") + "\r\n";
    } else {
        text += "\tINTERNAL ERROR: cann't find ID of current plugin (Bad installation)\r\n";
    }

    text += "\r\n------------------ TRIGGERS ------------------------------\r\n";
    const std::string triggers = JoinPath(JoinPath(program, name), name + ".trg");
    if (FileExists(triggers)) {
        // One read serves the three sections; a file that cannot be read says so in each.
        std::string bytes, failure;
        const bool read = ReadReportFile(triggers, "\t\t", bytes, failure);
        const auto section = [&](std::string_view tag) {
            return read ? TriggerSectionOf(bytes, tag, "\t\t") : failure;
        };
        // All three sections come from the same trigger file, each selected by its own start tag.
        text += "\tFLIPEFFECTs\r\n" + section("<START_TRIGGERWHAT_9_O_") + "\r\n\tACTIONs\r\n" +
                section("<START_TRIGGERWHAT_11_T_") + "\r\n\tCONDITIONs\r\n" +
                section("<START_TRIGGERTYPE_12_T_");
    } else {
        text += "\tMISSING .TRG FILE";
    }
    text += "\r\n\r\n";

    text += "------------------- BUTTONS -------------------------------\r\n";
    const std::string buttons = JoinPath(program, name + ".btn");
    // The copy of the button file read here is the program folder's, not the one in the plug-in
    // folder.
    text += FileExists(buttons) ? ListButtonLines(buttons, "\t") : std::string("\tMISSING .BTN FILE");
    text += "\r\n";

    text += "----------------- SLOT RENAMED ----------------------------\r\n";
    const std::string log = JoinPath(JoinPath(program, name), kInstallationLogName);
    // A missing log and a log without OBJ_RENAME lines both end as "NO SLOT HAS BEEN RENAMED". An
    // unreadable log shows its two error lines instead, because those are not empty.
    const std::string renames = FileExists(log) ? ListSlotRenames(log, "\t") : std::string();
    text += renames.empty() ? std::string("\tNO SLOT HAS BEEN RENAMED") : renames;
    text += "\r\n";
    return text;
}

} // namespace tavrel
