#pragma once
// Processes, shell and archives of the utility module: the shell's "open" of a file, folder,
// web page or program, a program started and waited for, a console program whose output is
// read line by line while it runs, zip and rar unpacking, and the playing of a wave file.
//
// Every start goes through the platform's launcher (platform/shell.h), with an argument list:
// parameters given as one text are split by the Windows command-line rules (blanks separate,
// double quotes group) and never handed to a shell. Paths are program path texts.
#include "platform/process.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The short (8.3) form of a path: on this system the path itself.
std::string GetShortPath(std::string_view path);

// The shell's "open" of a file, folder, web page or program, not waited for. An empty working
// folder stands for the file's own folder. False when nothing could be opened. A document that
// could not be opened is reported to the user, with the reason: at once, or, when the desktop
// finds no viewer for it only later, from the event loop once it knows.
bool OpenWithShell(std::string_view file, std::string_view parameters, bool hidden,
                   std::string_view workingFolder);
bool OpenWithShell(std::string_view file, const std::vector<std::string>& parameters, bool hidden,
                   std::string_view workingFolder);

// As OpenWithShell, in the file's own folder, and hands back the started process for the caller
// to wait on or terminate. Null on failure.
std::unique_ptr<platform::ChildProcess> OpenWithShellEx(std::string_view file, std::string_view parameters,
                                                        bool hidden);
std::unique_ptr<platform::ChildProcess>
OpenWithShellEx(std::string_view file, const std::vector<std::string>& parameters, bool hidden);

// Starts the program in its own folder and waits for its end without a time limit. False only
// when it could not be started; its exit code is not looked at.
bool RunAndWait(std::string_view program, std::string_view arguments, bool hidden);
bool RunAndWait(std::string_view program, const std::vector<std::string>& arguments, bool hidden);

// The context handed to the console callback; the call made before any output passes True (-1).
using ConsoleContext = long;
// Called with the line and the context; false stops the program ("Break user").
using ConsoleCallback = std::function<bool(std::string& line, ConsoleContext& context)>;

// Runs a console program hidden in its own folder, its standard output and error in one pipe,
// and reports its output to `callback`: in line mode each completed line that differs from the
// line before it (without regard to case), in change mode the current line whenever it
// changed. Line mode also collects those lines, each with CR LF, in `outputText`. True once the
// output has been read to its end; false with `errorText` set otherwise.
bool RunConsoleCaptured(std::string_view program, std::string_view arguments, const ConsoleCallback& callback,
                        std::string& errorText, std::string& outputText, bool lineMode,
                        ConsoleContext& context);
bool RunConsoleCaptured(std::string_view program, const std::vector<std::string>& arguments,
                        const ConsoleCallback& callback, std::string& errorText, std::string& outputText,
                        bool lineMode, ConsoleContext& context);

// Unpacks a zip archive into the target folder (made when missing; its files deleted first with
// `clearTarget`), overwriting existing files, with the archive's folders or, with
// `dropFolders`, every file directly in the target. False when the archive is missing, the
// target cannot be made or cleared, or the extraction failed or refused an entry.
bool UnzipArchive(std::string_view archive, std::string_view targetFolder, bool dropFolders,
                  bool clearTarget);
// Unpacks a rar archive the same way: with the archive's folders when `keepFolders`. The files
// of an existing target are deleted first with `clearTarget`. False when the extraction failed
// or refused an entry.
bool UnrarArchive(std::string_view archive, std::string_view targetFolder, bool clearTarget,
                  bool keepFolders);

// Plays a wave file through aplay: until its end, or in the background with `asynchronous`.
// A sound still playing in the background stops first. A sound that cannot be played gives
// silence and a line on standard error.
void PlayWaveFile(std::string_view soundFile, bool asynchronous);
