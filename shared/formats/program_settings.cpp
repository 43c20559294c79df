/*
 * Reads and writes the program's settings record: fixed-width texts, 32-bit integers, a block of
 * reserved bytes and a closing double. EncodeProgramSettings and DecodeProgramSettings walk the
 * same field order. GetHead reads the leading part of the record for both the full decode and
 * DecodeSettingsHead. Decoding zero-fills a short file to the full record size and bounds its
 * counts; when the file was short it resets the encoder, patcher and update-check fields to
 * defaults. ReadProgramSettings falls back to new-record defaults when no file can be read.
 * WriteProgramSettings writes under the platform's lock and keeps any bytes that an existing
 * longer file holds past the record.
 */
#include "shared/formats/program_settings.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/ole_date.h"
#include "shared/path_text.h"

#include <algorithm>
#include <ctime>

namespace tavrel {

std::string FixedTextValue(std::string_view raw) {
    return TrimNulls(raw);
}

// A 300-character text against a limit of 256 reads "(300 characters, at most 256)", and the text
// itself follows on the next line.
std::string FixedTextTooLong(std::string_view text, size_t maxLength) {
    return "This text is too long to be kept in the settings (" + std::to_string(text.size()) +
           " characters, at most " + std::to_string(maxLength) + "), so it was not changed:\r\n" +
           std::string(text);
}

// The current time as an OLE date; the defaults use it as the last update check.
double NowAsOleDate() {
    return ToOleDate(std::time(nullptr));
}

namespace {

// Sets only the encoder choices and the encoder texts. The bit-rate and frame-size lists, their
// counts and EncoderAspectRatio are left to the caller.
void SetEncoderDefaults(ProgramSettings& s) {
    EncoderSettings& e = s.Encoder;
    e.BitRateIndex = 2;
    e.FrameSizeChoice = -1;
    e.FrameRate = 24;
    e.AudioProfileIndex = 6;
    e.StepEncodingIndex = 1;
    e.DefaultKeyFrameDistance = 10;
    e.DefaultImageQuality = 80;
    s.EncoderTitle.Set("");
    s.EncoderCodec.Set("WMV8");
    s.EncoderFilter = 0;
    s.EncoderExtraOptions.Set("");
    s.EncoderBufferMs = 1000;
}

template <size_t N, size_t M> void PutText(platform::BinaryWriter& w, const FixedText<N, M>& field) {
    w.Bytes(field.Raw());
}

// Takes exactly N bytes, the field's width in the record, whatever the text inside it holds.
template <size_t N, size_t M> void GetText(platform::BinaryReader& r, FixedText<N, M>& field) {
    std::string bytes;
    r.Fixed(N, bytes);
    field.SetRaw(bytes);
}

// Every element is written, not only the first `count` of them, so each array has a fixed size in
// the record.
template <size_t Count> void PutInts(platform::BinaryWriter& w, const std::array<int32_t, Count>& values) {
    for (int32_t v : values) w.I32(v);
}

template <size_t Count> void GetInts(platform::BinaryReader& r, std::array<int32_t, Count>& values) {
    for (int32_t& v : values) r.I32(v);
}

// The order here must match the start of EncodeProgramSettings, because DecodeSettingsHead relies
// on it alone.
void GetHead(platform::BinaryReader& r, ProgramSettings& s) {
    r.I32(s.TrleFolderCount);
    for (PathText& folder : s.TrleFolders) GetText(r, folder);
    GetText(r, s.CurrentTrleFolder);
    r.I32(s.CurrentTrleIndex);
    GetText(r, s.WatcherWadPath);
    GetText(r, s.WatcherSecondWadPath);
    r.I32(s.OptionFlags);
    GetText(r, s.WadMergerPath);
    // The counts and the index bound loops over fixed slots: a damaged file must not send a
    // reader past them. Valid values pass unchanged, the index -1 (no current folder) too.
    s.TrleFolderCount = std::clamp(s.TrleFolderCount, 0, kMaxTrleFolders);
    // -1 is kept and so is any index below kMaxTrleFolders. -5, or an index equal to
    // kMaxTrleFolders, becomes 0.
    if (s.CurrentTrleIndex < -1 || s.CurrentTrleIndex >= kMaxTrleFolders) s.CurrentTrleIndex = 0;
}

// The bytes of a file cut or completed with zero bytes to `size`.
std::string ZeroFilled(std::string_view bytes, size_t size) {
    // Three bytes with size 8 give those three bytes followed by five zero bytes; a longer input
    // is cut at `size`.
    std::string out(bytes.substr(0, size));
    out.resize(size, '\0');
    return out;
}

} // namespace

// Used when no settings file could be read: no level-editor folders, and the update check set to
// `now`.
void SetNewRecordDefaults(ProgramSettings& s, double now) {
    s.TrleFolderCount = 0;
    for (int i = 0; i < kMaxTrleFolders; ++i) s.TrleFolders[i].Set("");
    s.WatcherWadPath.Set("");
    s.LastUpdateCheck = now;
    s.Encoder.BitRateCount = 0;
    s.WmvEncoderPath.Set("");
    SetEncoderDefaults(s);
}

// Applied after decoding a file shorter than the record. It overwrites whatever the short file
// held for the encoder choices, the patcher path and the update check, and empties the bit-rate
// list.
void SetShortFileDefaults(ProgramSettings& s, double now) {
    s.Encoder.BitRateCount = 0;
    SetEncoderDefaults(s);
    s.PatcherPath.Set("");
    s.LastUpdateCheck = now;
}

// Each field here has its twin at the same place in DecodeProgramSettings; adding or moving one on
// one side only shifts every field after it.
std::string EncodeProgramSettings(const ProgramSettings& s) {
    platform::BinaryWriter w;
    w.I32(s.TrleFolderCount);
    for (const PathText& folder : s.TrleFolders) PutText(w, folder);
    PutText(w, s.CurrentTrleFolder);
    w.I32(s.CurrentTrleIndex);
    PutText(w, s.WatcherWadPath);
    PutText(w, s.WatcherSecondWadPath);
    w.I32(s.OptionFlags);
    PutText(w, s.WadMergerPath);
    PutText(w, s.StrPixPath);
    PutText(w, s.WmvEncoderPath);

    const EncoderSettings& e = s.Encoder;
    w.I32(e.BitRateCount);
    PutInts(w, e.BitRates);
    w.I32(e.FrameSizeCount);
    PutInts(w, e.FrameWidths);
    PutInts(w, e.FrameHeights);
    w.I32(e.BitRateIndex);
    w.I32(e.FrameSizeChoice);
    w.I32(e.FrameRate);
    w.I32(e.AudioProfileIndex);
    w.I32(e.StepEncodingIndex);
    w.I32(e.DefaultKeyFrameDistance);
    w.I32(e.DefaultImageQuality);

    PutText(w, s.EncoderTitle);
    PutText(w, s.EncoderCodec);
    w.I32(s.EncoderFilter);
    PutText(w, s.EncoderExtraOptions);
    w.I32(s.EncoderBufferMs);
    w.I32(s.EncoderAspectRatio);
    PutText(w, s.AviSourceFolder);
    PutText(w, s.MetaSequoiaPath);
    PutText(w, s.TrViewerPath);
    PutText(w, s.ObjectDatabasePath);
    // The reserved bytes are written back as read, so they survive a read and a write unchanged.
    w.Bytes(std::string_view(s.SettingsReserved.data(), s.SettingsReserved.size()));
    PutText(w, s.AudioSourceFolder);
    PutText(w, s.CurrentPluginName);
    PutText(w, s.PatcherPath);
    w.F64(s.LastUpdateCheck);
    return w.Take();
}

void DecodeProgramSettings(std::string_view bytes, ProgramSettings& s, double now) {
    // Fields past the end of a short file read as zero bytes, not as what a previous reading
    // left in memory.
    const std::string record = ZeroFilled(bytes, kSettingsFileSize);
    platform::BinaryReader r(record);
    GetHead(r, s);
    GetText(r, s.StrPixPath);
    GetText(r, s.WmvEncoderPath);

    EncoderSettings& e = s.Encoder;
    r.I32(e.BitRateCount);
    GetInts(r, e.BitRates);
    r.I32(e.FrameSizeCount);
    GetInts(r, e.FrameWidths);
    GetInts(r, e.FrameHeights);
    r.I32(e.BitRateIndex);
    r.I32(e.FrameSizeChoice);
    r.I32(e.FrameRate);
    r.I32(e.AudioProfileIndex);
    r.I32(e.StepEncodingIndex);
    r.I32(e.DefaultKeyFrameDistance);
    r.I32(e.DefaultImageQuality);

    GetText(r, s.EncoderTitle);
    GetText(r, s.EncoderCodec);
    r.I32(s.EncoderFilter);
    GetText(r, s.EncoderExtraOptions);
    r.I32(s.EncoderBufferMs);
    r.I32(s.EncoderAspectRatio);
    GetText(r, s.AviSourceFolder);
    GetText(r, s.MetaSequoiaPath);
    GetText(r, s.TrViewerPath);
    GetText(r, s.ObjectDatabasePath);
    std::string reserved;
    // Read into a string and then copied into the fixed array; copy writes at most the array's
    // size.
    r.Bytes(s.SettingsReserved.size(), reserved);
    reserved.copy(s.SettingsReserved.data(), s.SettingsReserved.size());
    GetText(r, s.AudioSourceFolder);
    GetText(r, s.CurrentPluginName);
    GetText(r, s.PatcherPath);
    r.F64(s.LastUpdateCheck);

    // Bounded to 0 to kEncoderListSize, like the head counts: -1 becomes 0 and a value above
    // kEncoderListSize becomes kEncoderListSize.
    e.BitRateCount = std::clamp(e.BitRateCount, 0, kEncoderListSize);
    e.FrameSizeCount = std::clamp(e.FrameSizeCount, 0, kEncoderListSize);
    // Compares the file's real length, not the zero-filled record, so a file of full length or
    // longer keeps every decoded value.
    if (bytes.size() < kSettingsFileSize) SetShortFileDefaults(s, now);
}

void DecodeSettingsHead(std::string_view bytes, ProgramSettings& s) {
    // Only the head is zero-filled, so even a file too short for the head decodes without reading
    // past the end.
    const std::string head = ZeroFilled(bytes, kSettingsHeadSize);
    platform::BinaryReader r(head);
    GetHead(r, s);
}

// No existence test comes first: a missing file makes ReadFileBytes fail, with its reason in
// `error`, and `s` stays unchanged.
bool ReadSettingsHead(std::string_view path, ProgramSettings& s, std::string* error) {
    std::string bytes;
    if (!platform::ReadFileBytes(path, bytes, error)) return false;
    DecodeSettingsHead(bytes, s);
    return true;
}

std::string SettingsFilePath() {
    return JoinPath(platform::ProgramFolder(), kSettingsFileName);
}

bool ReadProgramSettings(ProgramSettings& s, std::string_view path, std::string* error) {
    const double now = NowAsOleDate();
    std::string bytes;
    // Returns false even though `s` now holds complete defaults, so a caller can tell a first
    // start from a file that was read.
    if (!FileExists(path) || !platform::ReadFileBytes(path, bytes, error)) {
        SetNewRecordDefaults(s, now);
        return false;
    }
    DecodeProgramSettings(bytes, s, now);
    return true;
}

bool WriteProgramSettings(const ProgramSettings& s, std::string_view path, bool* written,
                          std::string* error) {
    if (written) *written = false;
    // With no level-editor folder known there is nothing worth keeping; a previous file, if
    // any, stays as it was.
    if (s.TrleFolderCount <= 0) return true;
    // A longer file keeps its bytes past the record, as the file stands once the save holds its lock.
    const platform::SaveResult result = platform::WriteFileDecided(
        path,
        [&s](const platform::LockedFile& file, std::string& bytes, std::string*) {
            bytes = EncodeProgramSettings(s);
            std::string existing;
            if (file.Exists() && file.Read(existing) && existing.size() > bytes.size())
                bytes.append(existing, kSettingsFileSize, std::string::npos);
            return true;
        },
        error);
    // Any result other than Written, Failed included, gives false; the reason is in `error`.
    if (result != platform::SaveResult::Written) return false;
    if (written) *written = true;
    return true;
}

} // namespace tavrel
