/*
 * Converts the installer settings record to and from InstallerSettings, and builds its path under
 * the Program Files folder. Decoding reads the four texts and the flag in file order from a record
 * padded or cut to its fixed size. Encoding checks every text against the field width before it
 * writes anything.
 */
#include "shared/formats/installer_settings.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"

namespace tavrel {

namespace {

bool FitsField(std::string_view name, std::string_view text, std::string* error) {
    // A text of exactly 256 bytes fits; one of 257 bytes fails.
    if (text.size() <= kInstallerTextWidth) return true;
    if (error)
        *error = std::string(name) + " is longer than " + std::to_string(kInstallerTextWidth) +
                 " characters: " + std::string(text);
    return false;
}

} // namespace

InstallerSettings DecodeInstallerSettings(std::string_view bytes) {
    // A 10-byte file gets 1,016 zero bytes appended, so every field reads from the record. Bytes
    // past 1,026 are ignored.
    std::string record(bytes.substr(0, kInstallerSettingsSize));
    record.resize(kInstallerSettingsSize, '\0');
    platform::BinaryReader in(record);
    InstallerSettings settings;
    in.Fixed(kInstallerTextWidth, settings.TrleFolder);
    in.Fixed(kInstallerTextWidth, settings.ProgramFolder);
    in.Fixed(kInstallerTextWidth, settings.WadMergerFolder);
    // The two-byte flag sits between the third and the fourth text, at offset 768.
    in.Bool16(settings.IgnoreWadMerger);
    in.Fixed(kInstallerTextWidth, settings.WadMergerExe);
    return settings;
}

bool EncodeInstallerSettings(const InstallerSettings& settings, std::string& bytes, std::string* error) {
    // The checks stop at the first text too long, so error names only that field.
    if (!FitsField("TrleFolder", settings.TrleFolder, error) ||
        !FitsField("ProgramFolder", settings.ProgramFolder, error) ||
        !FitsField("WadMergerFolder", settings.WadMergerFolder, error) ||
        !FitsField("WadMergerExe", settings.WadMergerExe, error))
        return false;
    platform::BinaryWriter out;
    out.Fixed(settings.TrleFolder, kInstallerTextWidth);
    out.Fixed(settings.ProgramFolder, kInstallerTextWidth);
    out.Fixed(settings.WadMergerFolder, kInstallerTextWidth);
    out.Bool16(settings.IgnoreWadMerger);
    out.Fixed(settings.WadMergerExe, kInstallerTextWidth);
    // Reached only when every text fits, so on false `bytes` keeps whatever it held before.
    bytes = out.Take();
    return true;
}

std::string InstallerSettingsFolder() {
    return JoinPath(GetSpecialFolder(CSIDL_PROGRAM_FILES), kInstallerFolderName);
}

std::string InstallerSettingsPath() {
    return JoinPath(InstallerSettingsFolder(), kInstallerSettingsName);
}

bool ReadInstallerSettings(std::string_view path, InstallerSettings& settings) {
    // A missing path, or a folder by that name, returns false before any read, and `settings`
    // stays as it was.
    if (!FileExists(path)) return false;
    std::string bytes;
    if (!platform::ReadFileBytes(path, bytes)) return false;
    settings = DecodeInstallerSettings(bytes);
    return true;
}

} // namespace tavrel
