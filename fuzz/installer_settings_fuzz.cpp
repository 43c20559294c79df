// Feeds arbitrary bytes to Kelbrin's reading of the installer settings. The first 1,026 bytes (and
// whatever follows them up to a form feed) are Settings_installer.bin, the rest is the head of
// Tavrel's settings file; Kelbrin loads both as a restore does, completes the record and writes
// it back. The record decodes and encodes to the same bytes; what Kelbrin writes reads back as
// the record it keeps, and the bytes after the record stay as they were.
#include "fuzz/tavrel_support.h"
#include "kelbrin/version_restore.h"
#include "platform/atomic_file.h"
#include "shared/formats/installer_settings.h"
#include "shared/formats/program_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct World {
    std::string Program;
    std::string Installer;
};

const World& SharedWorld() {
    static const World world = [] {
        const fuzz_support::TavrelFolders& folders = fuzz_support::SharedTavrelFolders();
        const std::string wine = JoinPath(GetFileFolder(folders.Program), "wine");
        if (!MakeFolder(wine) || !MakeFolder(JoinPath(wine, "drive_c")) ||
            !MakeFolder(JoinPath(wine, "drive_c/Program Files")))
            __builtin_trap();
        setenv("WINEPREFIX", wine.c_str(), 1);
        World w;
        w.Program = folders.Program;
        w.Installer = tavrel::InstallerSettingsPath();
        if (!MakeFolder(tavrel::InstallerSettingsFolder())) __builtin_trap();
        return w;
    }();
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const World& world = SharedWorld();
    fuzz_support::ForgetLastInput();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const tavrel::InstallerSettings decoded = tavrel::DecodeInstallerSettings(bytes);
    std::string record;
    if (!tavrel::EncodeInstallerSettings(decoded, record) || record.size() != tavrel::kInstallerSettingsSize)
        __builtin_trap();
    // The texts are kept as stored; only the flag's word is written in its one form.
    std::string expected(bytes.substr(0, tavrel::kInstallerSettingsSize));
    expected.resize(tavrel::kInstallerSettingsSize, '\0');
    expected[768] = expected[769] = decoded.IgnoreWadMerger ? '\xFF' : '\0';
    if (record != expected) __builtin_trap();

    const size_t cut = bytes.find('\f', tavrel::kInstallerSettingsSize);
    const std::string_view installerFile = bytes.substr(0, cut);
    const std::string_view settingsFile = cut == std::string_view::npos ? std::string_view{} : bytes.substr(cut + 1);
    fuzz_support::WriteOrTrap(world.Installer, installerFile);
    fuzz_support::WriteOrTrap(JoinPath(world.Program, tavrel::kSettingsFileName), settingsFile);

    kelbrin::VersionRestore restore; // no picker: every question is cancelled
    restore.OwnFolder = world.Program;
    if (!restore.LoadMainSettings(world.Program) || !restore.LoadInstallerSettings()) return 0;

    // A record that cannot be written is logged and the restore goes on with the values in memory.
    if (restore.RestoreLogText.find("cann't write") != std::string::npos) return 0;
    std::string written;
    if (!platform::ReadFileBytes(world.Installer, written) || written.size() < tavrel::kInstallerSettingsSize)
        __builtin_trap();
    const tavrel::InstallerSettings again = tavrel::DecodeInstallerSettings(written);
    if (TrimNulls(again.TrleFolder) != TrimNulls(restore.Installer.TrleFolder) ||
        TrimNulls(again.WadMergerExe) != TrimNulls(restore.Installer.WadMergerExe) ||
        again.IgnoreWadMerger != restore.Installer.IgnoreWadMerger)
        __builtin_trap();
    if (installerFile.size() > written.size() ||
        (installerFile.size() > tavrel::kInstallerSettingsSize &&
         written.compare(tavrel::kInstallerSettingsSize, std::string::npos,
                         installerFile.substr(tavrel::kInstallerSettingsSize)) != 0))
        __builtin_trap();
    return 0;
}
