#pragma once
// Everything Tavrel remembers between runs: one record, kept in memory for the whole run and
// stored whole in tavrel_settings.bin in the program folder. Kelbrin reads the head of the same
// file, so the layout of the first 3,852 bytes never changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// A fixed text field of the record, kept as its stored bytes so that an untouched field goes
// back to the file exactly as it was read. Never set: all zero bytes; set: padded with blanks.
// A text longer than MaxLength is refused rather than cut: a cut path would silently name
// another file. Path fields keep one byte free (255 of 256).
template <size_t N, size_t MaxLength = N> class FixedText {
  public:
    static constexpr size_t kWidth = N;
    static constexpr size_t kMaxLength = MaxLength;
    static_assert(MaxLength <= N);

    // The text as features use it: NULs as blanks, blanks trimmed at both ends.
    std::string Value() const;
    bool IsEmpty() const { return Value().empty(); }
    // Stores `text` padded with blanks; false (and an explanation in `error`) when it is longer
    // than kMaxLength, leaving the field as it was.
    bool Set(std::string_view text, std::string* error = nullptr);
    // Back to "never set" (zero bytes).
    void Clear() { raw_.fill('\0'); }
    std::string_view Raw() const { return {raw_.data(), N}; }
    // Takes stored bytes as they are; fewer than N bytes are completed with zero bytes.
    void SetRaw(std::string_view bytes);

  private:
    std::array<char, N> raw_{};
};

using PathText = FixedText<256, 255>;

constexpr int kMaxTrleFolders = 10; // slots 0 to 9; the record has one more slot as filler
constexpr int kEncoderListSize = 16;

// The preferences of the WMV encoder window.
struct EncoderSettings {
    int32_t BitRateCount = 0; // 0: start-up fills the default list
    std::array<int32_t, kEncoderListSize> BitRates{};
    int32_t FrameSizeCount = 0; // 0: start-up fills the default list
    std::array<int32_t, kEncoderListSize> FrameWidths{};
    std::array<int32_t, kEncoderListSize> FrameHeights{};
    int32_t BitRateIndex = 0;
    int32_t FrameSizeChoice = 0; // item data of the chosen frame size; -1 = none
    int32_t FrameRate = 0;
    int32_t AudioProfileIndex = 0;
    int32_t StepEncodingIndex = 0;
    int32_t DefaultKeyFrameDistance = 0;
    int32_t DefaultImageQuality = 0;
};

// The record in file order. A default-constructed record is all zero, as at process start;
// SetNewRecordDefaults gives the values of a first start.
struct ProgramSettings {
    // TrleFolderList
    int32_t TrleFolderCount = 0;
    std::array<PathText, kMaxTrleFolders + 1> TrleFolders{};
    PathText CurrentTrleFolder;
    int32_t CurrentTrleIndex = 0;

    PathText WatcherWadPath;
    PathText WatcherSecondWadPath;
    int32_t OptionFlags = 0; // bit 0: keep the main window on top
    PathText WadMergerPath;
    // ---- end of the head that Kelbrin reads ----
    PathText StrPixPath;
    PathText WmvEncoderPath;
    EncoderSettings Encoder;
    FixedText<32> EncoderTitle;
    FixedText<32> EncoderCodec;
    int32_t EncoderFilter = 0;
    FixedText<64> EncoderExtraOptions;
    int32_t EncoderBufferMs = 0;
    int32_t EncoderAspectRatio = 0;
    PathText AviSourceFolder;
    PathText MetaSequoiaPath;
    PathText TrViewerPath;
    PathText ObjectDatabasePath;
    std::array<char, 192> SettingsReserved{}; // nobody reads it; written back as read
    PathText AudioSourceFolder;
    PathText CurrentPluginName;
    PathText PatcherPath;
    double LastUpdateCheck = 0; // OLE Automation date
};

constexpr int32_t kOptionAlwaysOnTop = 1;

constexpr size_t kSettingsFileSize = 6724;
constexpr size_t kSettingsHeadSize = 3852;
inline constexpr std::string_view kSettingsFileName = "tavrel_settings.bin";

// Offsets of the file layout that other code and tests rely on.
constexpr size_t kOffsetCurrentTrleFolder = 2820;
constexpr size_t kOffsetCurrentTrleIndex = 3076;
constexpr size_t kOffsetOptionFlags = 3592;
constexpr size_t kOffsetWadMergerPath = 3596;
constexpr size_t kOffsetEncoderSettings = 4364;
constexpr size_t kOffsetEncoderCodec = 4624;
constexpr size_t kOffsetSettingsReserved = 5756;
constexpr size_t kOffsetPatcherPath = 6460;
constexpr size_t kOffsetLastUpdateCheck = 6716;

// The current date and time as an OLE Automation date (days since 30 December 1899, local time).
double NowAsOleDate();

// The values of a first start (no settings file).
void SetNewRecordDefaults(ProgramSettings& settings, double now);
// The fields that a file from an older version (shorter than the record) cannot hold reliably.
void SetShortFileDefaults(ProgramSettings& settings, double now);

// The record as the 6,724 bytes of the file.
std::string EncodeProgramSettings(const ProgramSettings& settings);
// Reads the record from the bytes of a file. Bytes past the end of a short file read as zero
// and the short-file defaults apply; bytes past the record are ignored. Never fails.
void DecodeProgramSettings(std::string_view bytes, ProgramSettings& settings, double now);

// Just the head (TrleFolderList, watcher paths, OptionFlags, WadMergerPath), as Kelbrin reads
// it from the first byte of the file; bytes missing from a shorter file read as zero. The other
// fields of `settings` are left alone.
void DecodeSettingsHead(std::string_view bytes, ProgramSettings& settings);
// Reads the head from a settings file on disk; false with a reason when the file is missing or
// cannot be read.
bool ReadSettingsHead(std::string_view path, ProgramSettings& settings, std::string* error = nullptr);

// The settings file of the program folder.
std::string SettingsFilePath();
// Start-up: reads the file when it exists (with the short-file rule) or sets the new-record
// defaults when it does not. Returns true when a file was read; a file that exists but cannot
// be read also gives the defaults, with the reason in `error`.
bool ReadProgramSettings(ProgramSettings& settings, std::string_view path, std::string* error = nullptr);
// Exit: writes the whole record, atomically, only while a level-editor folder is known. A
// longer existing file keeps its bytes past the record. Returns false with a reason on a failed
// write; `written` tells whether anything was written.
bool WriteProgramSettings(const ProgramSettings& settings, std::string_view path, bool* written = nullptr,
                          std::string* error = nullptr);

// ---- FixedText ----

// Shared by every width: the stored bytes as a feature sees them, and the refusal text.
std::string FixedTextValue(std::string_view raw);
std::string FixedTextTooLong(std::string_view text, size_t maxLength);

template <size_t N, size_t M> std::string FixedText<N, M>::Value() const {
    return FixedTextValue(Raw());
}

template <size_t N, size_t M> bool FixedText<N, M>::Set(std::string_view text, std::string* error) {
    if (text.size() > kMaxLength) {
        if (error) *error = FixedTextTooLong(text, kMaxLength);
        return false;
    }
    raw_.fill(' ');
    text.copy(raw_.data(), text.size());
    return true;
}

template <size_t N, size_t M> void FixedText<N, M>::SetRaw(std::string_view bytes) {
    raw_.fill('\0');
    bytes.copy(raw_.data(), N);
}

} // namespace tavrel
