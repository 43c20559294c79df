// Feeds arbitrary files to the import command of a level script. The input's first byte picks the
// import mode (0 to 3; 3 is refused), its first line after that is the name of a second imported
// file as the script writes it (any name: only files of the level-editor folder may be taken),
// and the rest is the file import\data.bin. The script builds into script.dat, and the header's
// field of the first file ends with the file's bytes, whatever their size.
#include "fuzz/script_build_support.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/builder/script_dat_writer.h"
#include "tavrel/builder/script_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kScriptHead =
    "[PSXExtensions]\r\nLevel=.PSX\r\nFmv=.FMV\r\nCut=.CUT\r\n"
    "[PCExtensions]\r\nLevel=.TR4\r\nFmv=.BIK\r\nCut=.TR4\r\n"
    "[Language]\r\nFile=0,english.txt\r\n"
    "[Options]\r\nLoadSave=ENABLED\r\n"
    "[Title]\r\nLoadCamera=83208,-2048,68000,80000,-2560,67200,0\r\nLevel=DATA\\TITLE,104\r\n"
    "[Level]\r\nName=Level One\r\nLoadCamera=0,0,0,0,0,0,0\r\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz_support::TavrelFolders& folders = fuzz_support::SharedScriptFolders();
    fuzz_support::ScriptInput run;
    if (size == 0) return 0;
    const int mode = data[0] % 4;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\n');
    const std::string_view otherName = cut == std::string_view::npos ? std::string_view{} : rest.substr(0, cut);
    const std::string_view content = cut == std::string_view::npos ? rest : rest.substr(cut + 1);

    static const std::string importFolder = [&] {
        const std::string folder = JoinPath(folders.Trle, "import");
        if (!MakeFolder(folder)) __builtin_trap();
        return folder;
    }();
    fuzz_support::WriteOrTrap(JoinPath(importFolder, "data.bin"), content);
    std::string script(kScriptHead);
    script += "ImportFile=5,import\\data.bin,9," + std::to_string(mode) + "\r\n";
    const bool second = !otherName.empty() && otherName.find_first_of("\r\f") == std::string_view::npos;
    if (second) script += "ImportFile=6," + std::string(otherName) + ",0,1\r\n";
    script += "Level=DATA\\ONE,7\r\n";
    const std::string scriptPath = JoinPath(folders.Script, "script.txt");
    fuzz_support::WriteOrTrap(scriptPath, script);
    fuzz_support::WriteOrTrap(JoinPath(folders.Script, "english.txt"), fuzz_support::kDefaultLanguage);

    // Only the second line, with its name from the input, can make the script unsound.
    if (!tavrel::ParseScriptTxt(scriptPath)) {
        if (!second) __builtin_trap();
        return 0;
    }
    const std::string datPath = JoinPath(folders.Script, "script.dat");
    RemoveFile(datPath);
    const bool built = tavrel::WriteScriptDat(datPath);
    if (mode == 3) {
        if (built) __builtin_trap();
        return 0;
    }
    if (!built) return 0; // the second name was refused, or named a file that is not there
    tavrel::QVHeaderImage image;
    if (!tavrel::ReadQVHeader(datPath, image) || image.Status != 1) __builtin_trap();
    tavrel::QVField field;
    if (!tavrel::FindQVTagInImage(image, false, tavrel::kTagImportedFile, field, -1)) __builtin_trap();
    const size_t words = (content.size() + 1) / 2;
    if (field.Data.size() < words + 4 || field.Data[0] != 5) __builtin_trap();
    const size_t from = field.Data.size() - words;
    for (size_t i = 0; i < content.size(); ++i) {
        const uint16_t word = field.Data[from + i / 2];
        const auto byte = static_cast<unsigned char>(i % 2 == 0 ? word & 0xFF : word >> 8);
        if (byte != static_cast<unsigned char>(content[i])) __builtin_trap();
    }
    return 0;
}
