/*
 * Compiles the script's [Options] and level sections into tagged words and appends them to
 * script.dat as its QV block. HeaderBuild::Run drives the steps in a fixed order: the options
 * field, the random-tag block, one level field per section, the imported-file fields and, for a
 * protected script, the level-name field. VerifyHeaderQV then walks the words again, and
 * AppendQVHeader writes them. EncodeSection fills section_ with one mini-tag per encoded command;
 * Run closes the list with a flags mini-tag and a zero word and copies it into main_ after a size
 * word that is patched once the field's length is known. miniTagCount_ counts every mini-tag
 * written so that the verify step can match them.
 */
#include "tavrel/builder/qv_header_builder.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/command_encoding.h"
#include "tavrel/builder/include_directives.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/builder/script_lines.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <limits>

namespace tavrel {

namespace {

// These are the flag mini-tags: id 0xC8 or 0xC9 in the high byte and one data word in the low
// byte, which is the split VerifyHeaderQV uses.
constexpr uint16_t kOptionsFlagsMiniTag = 0xC801;
constexpr uint16_t kLevelFlagsMiniTag = 0xC901;
// A field with a one-word size must keep bit 15 clear, because ParseNFField reads a set bit 15 as
// the start of a two-word size.
constexpr int32_t kMaxBlockWords = 0x7FFF;

void AddError(int32_t line, const std::string& text, const std::string& lineText = "") {
    AddBuildMessage(line, true, text, lineText);
}

// One header build: the buffers and the state shared by its steps.
class HeaderBuild {
  public:
    // commands_ is built from the state's new-command table, which EncodeSection also indexes
    // directly, so the two must agree.
    explicit HeaderBuild(const RandomFn& random) : random_(random), commands_(State().NewCommands) {}
    bool Run(std::string_view path);

  private:
    enum class Section { Options, Level };
    bool EncodeSection(const NewCommandLines& lines, Section section, uint16_t& flags);
    bool AppendImportedFiles();
    void AppendLevelNames();

    RandomFn random_;
    CommandIndexMemo commands_;
    EncoderState encoder_;
    // main_ gathers the whole block, section_ holds one field's content before it is copied in,
    // and command_ holds the words of one encoded command.
    WordBuffer main_;
    WordBuffer section_;
    WordBuffer command_;
    // Counts every mini-tag written, flag mini-tags included; VerifyHeaderQV must find the same
    // number.
    int32_t miniTagCount_ = 0;
    // Set by an [Options] command; when true, Run adds the level-name field and scrambles the head
    // of the written file.
    bool protectedScript_ = false;
};

bool HeaderBuild::EncodeSection(const NewCommandLines& lines, Section section, uint16_t& flags) {
    BuildContext& context = BuildState();
    TavrelState& state = State();
    const std::string scriptFolder = JoinPath(TrimBlanks(state.Settings.CurrentTrleFolder.Value()), "script");
    // Reused for every line: a section has thousands.
    std::string fileName;
    std::string scanning;
    std::string name;
    std::vector<std::string> args;
    for (size_t i = 0; i < lines.Lines.size(); ++i) {
        const std::string& raw = lines.Lines[i];
        const int32_t lineNumber = i < lines.LineNumbers.size() ? lines.LineNumbers[i] : -1;
        const std::string_view lineFile =
            i < lines.FileNames.size() ? std::string_view(lines.FileNames[i]) : std::string_view();
        // CurrentSourceFile is rebuilt only when the source file name changes, and it is used for
        // messages about the current line.
        if (i == 0 || lineFile != fileName) {
            fileName = lineFile;
            context.CurrentSourceFile = JoinPath(scriptFolder, fileName);
        }
        if (!state.Options.Concise) AddCompileLogLine(scanning.assign("\tScanning: ").append(raw), true);
        std::string cleaned = CleanScriptLine(raw, false);
        // [Options] tests the raw line while level sections test the cleaned line; in both cases
        // the definition is parsed from the raw text and adds no words.
        const bool pluginDefine = IsPluginDefineLine(section == Section::Options ? raw : cleaned);
        if (pluginDefine) {
            if (!ParsePluginDefine(raw, lineNumber)) return false;
            continue;
        }
        SplitCommandLine(cleaned, name, args);
        context.CurrentLineNumber = lineNumber;
        context.CurrentLineText = raw;
        // A negative index means the command name is not in the table, and the build stops.
        const int32_t index = commands_.IndexOf(name);
        if (index < 0) {
            AddError(lineNumber, "INTERNAL ERROR: cann't locate syntax data for command: " + name +
                                     (section == Section::Options ? " in [Options] section"
                                                                  : " in [Level/Title] section"));
            return false;
        }
        NewCommand& command = state.NewCommands.Commands[static_cast<size_t>(index)];
        // Uses are counted only in level sections; Run resets the counters for each level, so
        // MaxCount limits each level on its own.
        if (section == Section::Level) command.UseCount += 1;
        bool value = false;
        // Fills command_ with the command's words and sets value, which is used only when no words
        // result.
        if (!EncodeNewCommand(encoder_, index, args, command_, value, lineNumber)) return false;
        if (section == Section::Level && command.MaxCount != -1 && command.UseCount > command.MaxCount) {
            AddError(lineNumber, GetUiText(600, command.Name, std::to_string(command.MaxCount)), raw);
            return false;
        }
        // A command that encodes to no words adds its enabled or disabled value to the section's
        // flags instead of writing a mini-tag.
        if (command_.Count() == 0) {
            flags = static_cast<uint16_t>(flags |
                                          LongToWord(value ? command.EnabledValue : command.DisabledValue));
            continue;
        }
        // The protection request is read from bit 0x08 of the second word of this one [Options]
        // command.
        if (section == Section::Options && command.Code == 16 && command_.Count() > 1 &&
            (command_.Words[1] & 0x08) != 0)
            protectedScript_ = true;
        // A picture that the level asks to be protected is scrambled now, while its line is known.
        if (section == Section::Level && command.Code == 34 && command_.Count() > 3 &&
            command_.Words[3] != 0xFFFF && (command_.Words[3] & 0x4000) != 0) {
            if (!ScrambleImage(static_cast<int16_t>(command_.Words[2]), lineNumber)) return false;
        }
        AppendWords(command_.Words, -1, section_);
        // Only commands that produced words become mini-tags and are counted.
        ++miniTagCount_;
    }
    return true;
}

bool HeaderBuild::AppendImportedFiles() {
    std::vector<ImportedFile>& files = encoder_.ImportedFileTable;
    // An empty table adds no fields and no log lines.
    if (files.empty()) return true;
    const std::string rule(57, '-');
    AddCompileLogLine("\r\nFiles to import: " + std::to_string(files.size()));
    AddCompileLogLine(rule);
    double memoryTotal = 0;
    static constexpr const char* kModeNames[] = {"??? UNKNOWN IMPORT MODE", "MEMORY", "TEMPORARY"};
    for (ImportedFile& file : files) {
        // The encoder refuses other modes; a table filled elsewhere is checked again here.
        if (file.Mode < 0 || file.Mode > 2) {
            AddError(-1, GetUiText(733, std::to_string(file.Mode), "ImportFile="));
            return false;
        }
        AddCompileLogLine(std::string(kModeNames[file.Mode]) + " importing file '" + CutAtNul(file.Name) +
                          "' ID=" + std::to_string(file.Id) + " Size: " + SizeToText(file.Size, true));
        // Only mode 1 files add to the memory total logged at the end.
        if (file.Mode == 1) memoryTotal += file.Size;
        section_.Clear();
        // The field size in words is the file's bytes rounded up to whole words, plus 49; a 5-byte
        // file gives 3 + 49 = 52.
        const int64_t fieldWords = (static_cast<int64_t>(file.Size) + 1) / 2 + 49;
        AppendSizeLong(static_cast<int32_t>(fieldWords), section_);
        AppendWord(kTagImportedFile, section_);
        AppendWord(file.Id, section_);
        AppendWord(file.Mode, section_);
        AppendWord(file.Extra, section_);
        AppendWord(file.FileNumber, section_);
        int32_t nameWords = 0;
        const std::vector<uint16_t> name = TextToWords(file.Name, nameWords, false, true);
        AppendWords(name, nameWords, section_);
        int16_t low = 0;
        int16_t high = 0;
        // The 32-bit size is written as two words, low half first.
        SplitLong(file.Size, low, high);
        AppendWord(low, section_);
        AppendWord(high, section_);
        AppendBytesAsWords(std::span(reinterpret_cast<const uint8_t*>(file.Bytes.data()), file.Bytes.size()),
                           section_);
        AppendWords(section_.Words, -1, main_);
        // Swapping with an empty string releases the file's bytes once they have been copied into
        // the block, so the build does not keep this copy as well.
        std::string().swap(file.Bytes);
    }
    AddCompileLogLine(rule);
    AddCompileLogLine("Total amount for files imported in memory: " + SizeToText(memoryTotal, true));
    AddCompileLogLine("\r\n");
    return true;
}

void HeaderBuild::AppendLevelNames() {
    std::string names;
    for (const std::string& path : BuildState().Script.LevelPaths) {
        if (!names.empty()) names += '|';
        names += path;
    }
    // Padding to an even length lets the text fill whole words.
    if (names.size() % 2 != 0) names += ' ';
    // The names are also left in the program folder, where the engine's tools look for them.
    const std::string copy = JoinPath(platform::ProgramFolder(), "VetLiv.bin");
    // The old copy is removed first; a failed write is only traced and does not stop the build.
    RemoveFile(copy);
    if (!WriteTextFile(copy, names)) TraceLine("VetLiv.bin not written");
    const auto length = static_cast<int32_t>(names.size());
    section_.Clear();
    // The size word covers itself, the tag, the length word and length / 2 data words; "a|bc" (4
    // bytes) gives 4 / 2 + 3 = 5.
    AppendWord(length / 2 + 3, section_);
    AppendWord(kTagLevelNames, section_);
    AppendWord(length, section_);
    AppendBytesAsWords(std::span(reinterpret_cast<const uint8_t*>(names.data()), names.size()), section_);
    AppendWords(section_.Words, -1, main_);
}

bool HeaderBuild::Run(std::string_view path) {
    BuildContext& context = BuildState();
    ScriptRecord& script = context.Script;

    AddCompileLogLine("Saving Header QV Data...");
    // Plug-in ids left from an earlier build are dropped before [Options] is parsed.
    context.PluginIdTable.clear();

    // [Options]
    AppendWord(0, main_);
    // The word before the tag is a placeholder for the field's size, patched once the options
    // mini-tags are in.
    AppendWord(kTagOptionsBlock, main_);
    BuildRepeatTable(encoder_);
    AddCompileLogLine("[OPTIONS] Section ...");
    uint16_t flags = 0;
    section_.Clear();
    if (!EncodeSection(script.OptionsLines, Section::Options, flags)) return false;
    AppendWord(kOptionsFlagsMiniTag, section_);
    AppendWord(flags, section_);
    // The zero word ends the mini-tag list, since VerifyHeaderQV stops at a length of 0.
    AppendWord(0, section_);
    ++miniTagCount_;
    AppendWords(section_.Words, -1, main_);
    if (main_.Count() > kMaxBlockWords) {
        AddError(-1, GetUiText(732, std::to_string(main_.Count())));
        return false;
    }
    // The size counts every word in main_, because the options field is the first field.
    main_.Words[0] = static_cast<uint16_t>(main_.Count());

    std::string error;
    const RandomTagValues values{static_cast<int32_t>(script.LevelPaths.size()), script.OptionFlags,
                                 encoder_.Type16ArgumentValue};
    // The random-tag block is added to main_'s words right after the options field, using the
    // level count, the option flags and a value from the encoder.
    if (!AppendRandomTagBlock(main_.Words, values, random_, error)) {
        AddError(-1, GetUiText(736, error));
        return false;
    }
    // Plug-in definitions of [Options] do not reach the level sections.
    context.PluginIdTable.clear();

    for (size_t k = 0; k < script.SectionLines.size(); ++k) {
        // Each level starts with a fresh repeat table and use counts reset to zero.
        BuildRepeatTable(encoder_);
        ResetCommandCounters();
        AddCompileLogLine("");
        AddCompileLogLine("========== START LEVEL PARSING ==========");
        AddCompileLogLine("[LEVEL] : " +
                          (k < script.LevelPaths.size() ? script.LevelPaths[k] : std::string()));
        // start marks this field's size word, so the size computed below counts only this level's
        // words.
        const int32_t start = main_.Count();
        AppendWord(0, main_);
        AppendWord(kTagLevelBlock, main_);
        flags = 0;
        section_.Clear();
        if (!EncodeSection(script.SectionLines[k], Section::Level, flags)) return false;
        AddCompileLogLine(
            "------- Statistic about amount of multiple commands in current level section -------");
        LogRepeatStatistics();
        AddCompileLogLine("---------------- End Statistics --------------------");
        AppendWord(kLevelFlagsMiniTag, section_);
        AppendWord(flags, section_);
        AppendWord(0, section_);
        ++miniTagCount_;
        AppendWords(section_.Words, -1, main_);
        const int32_t size = main_.Count() - start;
        if (size > kMaxBlockWords) {
            // Logged, and not shown with "-NoMsgBox": a command-line build never waits for a click.
            ShowLoggedMessage("ERROR: level section " + std::to_string(k) + " too big. Unrecoverable error",
                              platform::MsgButtons::Ok, platform::MsgIcon::Error);
            AddError(-1, "INTERNAL ERROR: level section " + std::to_string(k) +
                             " is too big. Unrecoverable error");
            return false;
        }
        // Patches the placeholder size word now that the level field's length is known.
        main_.Words[static_cast<size_t>(start)] = static_cast<uint16_t>(size);
        AddCompileLogLine("========= END LEVEL PARSING =========");
    }

    if (!AppendImportedFiles()) return false;
    if (protectedScript_) AppendLevelNames();

    AddCompileLogLine("Verifing extra qv header structure...");
    // The words are walked again as fields before anything is written, so a miscount or a broken
    // field leaves the file untouched.
    if (!VerifyHeaderQV(main_.Words, main_.Count(), miniTagCount_)) return false;

    AddCompileLogLine("\r\n");
    AddCompileLogLine("Saving script.dat file in folder: " + GetFileFolder(path));
    std::string writeError;
    if (!AppendQVHeader(path, main_.Words, main_.Count(), &writeError)) {
        // An empty reason means AppendQVHeader has already shown its own message, as it does for a
        // missing file.
        if (!writeError.empty()) AddError(-1, GetUiText(737, path, writeError));
        return false;
    }
    // Scrambling runs after the block is appended, on the file as written.
    if (protectedScript_ && !ScrambleScriptDatHead(path, writeError)) {
        AddError(-1, GetUiText(738, path, writeError));
        return false;
    }
    return true;
}

} // namespace

bool SaveHeaderQVData(std::string_view scriptDatPath, const RandomFn& random) {
    RandomFn draw = random;
    // Without a random function, the build draws from RandomInteger, with n narrowed to 16 bits.
    if (!draw) draw = [](int32_t n) { return static_cast<int32_t>(RandomInteger(static_cast<int16_t>(n))); };
    HeaderBuild build(draw);
    return build.Run(scriptDatPath);
}

bool VerifyHeaderQV(std::span<const uint16_t> words, int32_t count, int32_t expectedMiniTags) {
    // Clamps count the same way as MakeQVHeaderBlock: never past the span, and nothing for a
    // negative count.
    const auto limit = std::min<size_t>(words.size(), count < 0 ? 0 : static_cast<size_t>(count));
    const std::span<const uint16_t> fields = words.first(limit);
    int32_t found = 0;
    int32_t i = 0;
    QVField field;
    while (i < static_cast<int32_t>(fields.size())) {
        // The walk stops quietly at the end mark or at a field that does not parse, after which
        // only the mini-tag total decides the result.
        if (!ParseNFField(fields, i, field)) break;
        // Only options and level fields hold mini-tag lists; other fields are stepped over.
        if (field.Tag == kTagOptionsBlock || field.Tag == kTagLevelBlock) {
            int32_t k = 0;
            int32_t lastId = 0;
            while (true) {
                // Running out of data before a zero-length mini-tag means the list has no
                // terminator.
                if (k >= field.DataCount || k >= static_cast<int32_t>(field.Data.size())) {
                    AddError(-1,
                             "INTERNAL ERRROR: extra header qv is corrupt. Abnormal size after mini-tag = " +
                                 std::to_string(lastId));
                    return false;
                }
                const uint16_t word = field.Data[static_cast<size_t>(k)];
                // Uses the current layout only: id in the high byte and data count in the low
                // byte.
                lastId = word >> 8;
                const int32_t length = word & 0xFF;
                k += length + 1;
                // The zero-length word ends the list and is not counted.
                if (length == 0) break;
                ++found;
            }
        }
        // Stops the walk if a field would not move forward.
        if (field.Next <= i) {
            AddError(-1, "INTERNAL ERROR in VerifyHeaderQV() function: field at word " + std::to_string(i) +
                             " does not advance");
            return false;
        }
        i = field.Next;
    }
    if (found == expectedMiniTags) return true;
    AddError(-1, "INTERNAL ERROR: verify of header qv generated 1 error: wrong number of mini-tag saved (" +
                     std::to_string(found) + " of " + std::to_string(expectedMiniTags) + ")");
    return false;
}

bool AppendQVHeader(std::string_view path, std::span<const uint16_t> words, int32_t count,
                    std::string* writeError) {
    if (!FileExists(path)) {
        platform::Ui().Message("ERROR: cann't add extra qv header to file: " + std::string(path) +
                               "  (File not found)");
        return false;
    }
    // When writeError is given, the reason goes back to the caller instead of being shown in a
    // message box.
    const auto fail = [&](const std::string& reason) {
        if (writeError != nullptr)
            *writeError = reason;
        else
            platform::Ui().Message(GetUiText(737, path, reason), platform::MsgButtons::Ok,
                                   platform::MsgIcon::Error);
        return false;
    };
    std::string block;
    std::string error;
    if (!MakeQVHeaderBlock(words, count, block, error)) return fail(error);
    // The block goes after the file as it stands once the save holds its lock.
    const platform::SaveResult result = platform::WriteFileDecided(
        path,
        [&block](const platform::LockedFile& file, std::string& bytes, std::string* why) {
            // The current contents are read under the lock and the block is appended to them, so
            // the file written is the old bytes followed by the block.
            if (!file.Read(bytes, why)) return false;
            bytes += block;
            return true;
        },
        &error);
    // Any result other than Written counts as a failure, with error as the reason.
    if (result != platform::SaveResult::Written) return fail(error);
    return true;
}

void ResetCommandCounters() {
    for (NewCommand& command : State().NewCommands.Commands) command.UseCount = 0;
}

void LogRepeatStatistics() {
    const std::vector<NewCommand>& commands = State().NewCommands.Commands;
    std::vector<int32_t> used;
    std::vector<int32_t> counts;
    for (size_t i = 0; i < commands.size(); ++i) {
        // Commands limited to one use, and commands not used, are left out of the statistics.
        if (commands[i].MaxCount == 1 || commands[i].UseCount <= 0) continue;
        used.push_back(static_cast<int32_t>(i));
        counts.push_back(commands[i].UseCount);
    }
    if (used.empty()) {
        AddCompileLogLine("<No multiple commands in current level section>");
        return;
    }
    // order indexes counts and used alike, so each log line names the command behind that count.
    const std::vector<int32_t> order = SortIndexLong(counts, static_cast<long>(counts.size()), false);
    for (size_t j = 0; j < used.size(); ++j) {
        const NewCommand& command = commands[static_cast<size_t>(used[static_cast<size_t>(order[j])])];
        const std::string most = command.MaxCount == -1 ? "Unlimited" : std::to_string(command.MaxCount);
        AddCompileLogLine("[" + std::to_string(command.UseCount) + "/" + most + "] " + command.Name);
    }
}

} // namespace tavrel
