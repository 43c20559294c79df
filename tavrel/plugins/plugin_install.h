#pragma once
// Installing a plug-in package: a folder holding exactly one plugin*.dll and the plug-in's
// files. The package is copied into the plug-in folder <program>\<name>; its constants, button
// and OCB files go to the program folder, its dll and trigger files to the level-editor folder;
// then the COPY and OBJ_RENAME actions of its button file are carried out, each recorded in the
// plug-in folder's installation.log as soon as it is done, so that the uninstall can undo it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr std::string_view kInstallationLogName = "installation.log";
inline constexpr std::string_view kBackupPrefix = "OLD_";

// The plug-in's own files by extension: the ones the installation places in the program folder
// and in the level-editor folder, and the uninstall removes from there.
inline constexpr std::array<std::string_view, 3> kProgramFolderPluginKinds = {".script", ".btn", ".ocb"};
inline constexpr std::array<std::string_view, 2> kTrleFolderPluginKinds = {".trg", ".dll"};

// The level-editor folder of the settings, trimmed.
std::string PluginTrleFolder();

// Files of a package that are never copied into the plug-in folder: the installer keeps its
// own log and backups there.
bool IsInstallerOwnFile(std::string_view fileName);

// A name that OBJ_RENAME may give a slot: a C identifier of 64 characters at most.
bool IsSlotIdentifier(std::string_view name);
// A slot number as OBJ_RENAME writes it: decimal digits, a sign allowed, blanks around.
bool ParseSlotNumber(std::string_view text, int32_t& slot);
// `folder` with every "$TRLE$" (any case) replaced by the trimmed level-editor folder.
std::string ExpandTrleMarker(std::string_view folder);
// True when the (expanded) folder lies in the level-editor folder's tree or the program
// folder's, named without "." or ".." parts and reached without symbolic links.
bool IsAllowedCopyFolder(std::string_view folder);

struct InstallResult {
    bool Installed = false;
    std::string PluginName;
};

// Installs the package in `sourceFolder`. Every failure and question goes through the UI
// services; Installed is False after a refusal, a "No" or an error of the button file.
InstallResult InstallPluginFiles(std::string_view sourceFolder);

} // namespace tavrel
