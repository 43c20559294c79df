/*
 * Builds a throwaway installation on disk for the doctor analysis and turns its reports into text
 * that tests can compare. The free functions write the binary records, project file, texture
 * header and QV header block that the installation needs. DoctorWorld makes everything clean in
 * its constructor, and the Set… methods then rewrite single files so a test can break one thing.
 * Inputs() wires the folders into DoctorInputs with a fixed date, system name and fake volume
 * lookup. Run() passes them to RunDoctorAnalysis and masks the temporary folder, and Section()
 * cuts one banner's lines out of the result.
 */
#pragma once
// A synthesized installation for the doctor: a program folder, a level-editor folder with every
// file the doctor looks for, a Wad Merger folder and a v50 project with its texture map, all
// clean; tests then break one thing at a time. Paths in reports are given back with the test's
// folder as <ROOT> (native form) and <WROOT> (Windows form).
#include "platform/binary_io.h"
#include "platform/paths.h"
#include "shared/path_text.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/doctor_report.h"
#include "tavrel/plugins/plugin_declarations.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace doctor_testing {

// Writes one 8-byte record: orgX, a 16-bit word whose low byte is orgYLow and high byte is 1, a
// 0xBEEF filler word, sizeX, a 0x55 filler byte and sizeY.
inline std::string Tail(uint8_t orgX, uint8_t orgYLow, uint8_t sizeX, uint8_t sizeY) {
    platform::BinaryWriter w;
    w.U8(orgX);
    w.U16(static_cast<uint16_t>(0x0100 | orgYLow)); // the high byte is not looked at
    w.U16(0xBEEF);
    w.U8(sizeX);
    w.U8(0x55);
    w.U8(sizeY);
    return w.Take();
}

// A QV header with the version field (4 words) and the animated-texture field (`animWords`
// words; no field for -1); none at all when `withHeader` is false.
inline std::string ProjectHeader(int animWords, bool withVersion = true) {
    // Each field begins with its own total length in words, count word included: the version field
    // is 6 words starting with 6, and the animated field is animWords+2 words, so
    // ProjectHeader(123) yields 6 + 125 = 131 words.
    std::vector<uint16_t> words;
    if (withVersion) words.insert(words.end(), {6, 0x8024, 1, 2, 3, 4});
    if (animWords >= 0) {
        words.push_back(static_cast<uint16_t>(animWords + 2));
        words.push_back(0x8002);
        words.insert(words.end(), static_cast<size_t>(animWords), 7);
    }
    std::string block, error;
    // The word count is passed as words.size(), so the block holds exactly the words built above.
    tavrel::MakeQVHeaderBlock(words, static_cast<int32_t>(words.size()), block, error);
    return block;
}

// Defaults describe a clean project: version 50, 300 records, and empty paths that SetProject
// replaces with the world's level texture and wad.
struct ProjectFixture {
    int32_t version = 50;
    uint32_t countField = 300;
    std::string tgaPath;            // Windows form
    std::string wadPath;            // Windows form
    std::vector<std::string> tails; // records; missing ones are clean 128x128 records
    std::string header = ProjectHeader(123);
};

// Lays out the magic, the version, filler text that only resembles a drive path, the texture path,
// the count field, the records, the wad path, more filler and the QV header, in that order.
inline std::string ProjectBytes(const ProjectFixture& project) {
    platform::BinaryWriter w;
    w.Bytes(std::string_view("PRJ2\0\0\0\0", 8));
    w.I32(project.version);
    w.Bytes("room data C:\\not a path");
    w.Bytes(project.tgaPath);
    w.Bytes(" ");
    w.U32(project.countField);
    // Only the low 16 bits choose how many records are written, so countField 0x10005 writes 5
    // records and the default 300 writes 300 × 8 = 2400 bytes.
    const uint32_t count = project.countField & 0xFFFF;
    for (uint32_t i = 0; i < count; ++i)
        w.Bytes(i < project.tails.size() ? project.tails[i] : Tail(0x10, 0x20, 127, 127));
    w.Bytes(project.wadPath);
    w.Bytes(" more project data");
    w.Bytes(project.header);
    return w.Take();
}

// Writes an 18-byte TGA header: 12 zero bytes, then width and height at offsets 12 and 14, 24 bits
// per pixel, and a zero descriptor byte.
inline std::string TgaHeader(int16_t width, int16_t height) {
    platform::BinaryWriter w;
    w.Bytes(std::string(12, '\0'));
    w.I16(width);
    w.I16(height);
    w.U8(24);
    w.U8(0);
    return w.Take();
}

class DoctorWorld : public frame_testing::FrameWorld {
  public:
    DoctorWorld() {
        root = dir.Path();
        // Drive Z: is the whole tree, as in a usual wine prefix.
        std::filesystem::create_directories(dir / "wine/dosdevices");
        std::filesystem::create_directory_symlink("/", dir / "wine/dosdevices/z:");
        wroot = platform::WindowsPath(root);
        auto& texts = tavrel::UiTexts();
        // All 700 texts start empty, and only the listed suggestion numbers get recognisable text;
        // ~1 and ~2 are placeholders, so reports show which suggestion was chosen and with what
        // arguments.
        texts.assign(700, "");
        for (int n : {306, 307, 308, 309, 310, 311, 312, 313, 551})
            texts[static_cast<size_t>(n)] = "Suggestion " + std::to_string(n);
        for (int n : {594, 595, 632, 633})
            texts[static_cast<size_t>(n)] = "Suggestion " + std::to_string(n) + ": ~1";
        texts[631] = "Suggestion 631: ~1 and ~2";
        MakeCleanInstallation();
    }

    // Offset in WadMerger.exe where SetWadMerger puts its 72-byte text area.
    static constexpr size_t kWadMergerMarker = 177037;

    // Every file is written with the content "x" unless the test needs real contents; only
    // presence is prepared here.
    void MakeCleanInstallation() {
        for (const char* name :
             {"default_bckground.jpg", "Help_Edit_Font.txt", "help_new_script_command.txt",
              "help_ocb_list.txt", "help_old_script_command.txt", "help_wmv_encoder.txt",
              "def_plugin_logo.jpg", "ObjImages.od", "kelbrin", "SetFont.bin", "lame", "madplay"})
            dir.Write(std::string("program/") + name, "x");
        for (const char* name :
             {"EDGEPTR.PCX", "Load.bmp", "qvlt.exe", "brindlow.exe", "Objects.h", "Morvesk.dll",
              "data/uklogo.pak", "data/Title.tr4", "graphics/wads/Font.pc", "graphics/wads/pcsky.raw",
              "help_ButtonsWindow.txt", "tools/dunmoral", "tools/Sarvoth.exe", "graphics/wads/level.swd"})
            dir.Write(std::string("trle/") + name, "x");
        // script.dat gets a QV header with a version field but no animated-texture field, because
        // -1 leaves that field out.
        dir.Write("trle/script.dat", std::string("script") + ProjectHeader(-1));
        SetGame(frame_testing::Executable(tavrel::kTomb4SizeRelease2, 8408, true), true);
        // Marker present, fixer DLL present, 492 object slots.
        SetWadMerger(true, true, 492);
        tga = wroot + "\\trle\\maps\\level.tga";
        wad = wroot + "\\trle\\graphics\\wads\\level.swd";
        // A 512 × 512 texture at the same place that tga names in Windows form.
        dir.Write("trle/maps/level.tga", TgaHeader(512, 512));
        ProjectFixture project;
        SetProject(project);
    }

    // The game executable; its sum is listed as known when `listed`.
    void SetGame(const std::string& bytes, bool listed) {
        dir.Write("trle/tomb4.exe", bytes);
        // With listed, the sums file holds a decoy 123 and then the executable's real sum, one per
        // CRLF line; otherwise it holds only -5, so the sum is never listed.
        dir.Write("program/tomb4_sums.txt",
                  listed ? "123\r\n" + std::to_string(tavrel::Tomb4ExeSum(bytes)) + "\r\n" : "-5\r\n");
    }

    void SetWadMerger(bool marker, bool fixer, int slotCount) {
        // The file is 100 bytes longer than the marker offset, so the 72-byte replacement always
        // fits.
        std::string exe(kWadMergerMarker + 100, 'W');
        std::string text = marker ? "  zarnak_fixer.dll" : "wadmerger 1.0";
        // The chosen text is padded with NULs to fill the whole 72-byte area.
        text.resize(72, '\0');
        exe.replace(kWadMergerMarker, 72, text);
        wadMerger = dir.Write("wadmerger/WadMerger.exe", exe);
        // The fixer DLL and the slot file are removed before they are rewritten, so repeated calls
        // reset the wad merger folder instead of keeping files from an earlier setup.
        std::filesystem::remove(dir / "wadmerger/zarnak_fixer.dll");
        if (fixer) dir.Write("wadmerger/zarnak_fixer.dll", "x");
        std::filesystem::remove(dir / "wadmerger/TR4Objects.dat");
        // A negative slotCount leaves TR4Objects.dat absent; otherwise the count is written as 4
        // little-endian bytes, with 492 giving EC 01 00 00 and only the low 16 bits kept.
        if (slotCount >= 0) {
            std::string count(4, '\0');
            count[0] = static_cast<char>(slotCount & 0xFF);
            count[1] = static_cast<char>(slotCount >> 8);
            dir.Write("wadmerger/TR4Objects.dat", count);
        }
    }

    // Takes the fixture by value so empty paths can be filled with the world's defaults without
    // changing the caller's copy.
    void SetProject(ProjectFixture project) {
        if (project.tgaPath.empty()) project.tgaPath = tga;
        if (project.wadPath.empty()) project.wadPath = wad;
        dir.Write("trle/maps/level.prj", ProjectBytes(project));
    }

    tavrel::DoctorInputs Inputs() const {
        tavrel::DoctorInputs in;
        in.TrleFolder = trle;
        in.ProgramFolder = program;
        in.WadMergerPath = wadMerger;
        in.ChosenProject = "[the newest project]";
        in.ProgramVersion = "1.0.0.0";
        // Captures this, so the declarations are read from editorScript as it stands when the
        // doctor calls the lambda, not when Inputs() runs.
        in.ReadDeclarations = [this] {
            tavrel::ReadPluginDeclarations(tavrel::DeclarationSource::Editor, editorScript);
        };
        in.DateTime = "14/12/2026 20:00:00";
        in.SystemName = "Windows 10 (Linux test)";
        // Paths under <root>/nodrive report no volume. Paths under <root>/other are on device 2 at
        // /mnt/data with 1.5 GiB free (1536 × 1048576 bytes), and all other paths are on device 1
        // at / with 5 GiB free.
        in.QueryVolume = [this](std::string_view path, platform::PathVolume& volume) {
            if (path.starts_with(root + "/nodrive")) return false;
            const bool other = path.starts_with(root + "/other");
            volume.device = other ? 2 : 1;
            volume.mountPoint = other ? "/mnt/data" : "/";
            volume.freeBytes = other ? 1536.0 * 1048576 : 5.0 * 1073741824;
            return true;
        };
        return in;
    }

    // Masks both spellings of the temporary folder, so expected reports do not depend on where the
    // test runs.
    std::string Normalised(std::string text) const {
        text = ReplaceText(text, wroot, "<WROOT>");
        return ReplaceText(text, root, "<ROOT>");
    }

    std::string Run(const tavrel::DoctorInputs& in) const {
        return Normalised(tavrel::RunDoctorAnalysis(in));
    }
    std::string Run() const { return Run(Inputs()); }

    std::string root, wroot, tga, wad, wadMerger;
    std::string editorScript = "[Options]\r\n";
};

// The lines of a report's section: from its banner's line to the next banner (without both).
inline std::string Section(const std::string& report, std::string_view title) {
    // Finds the banner by " title =". The section starts after that banner's CRLF and runs up to
    // the next CRLF followed by "=====", keeping that CRLF, so "== A =\r\nx\r\n===== B =" gives
    // "x\r\n".
    const size_t at = report.find(std::string(" ") + std::string(title) + " =");
    if (at == std::string::npos) return "<none>";
    const size_t start = report.find("\r\n", at) + 2;
    size_t end = report.find("\r\n=====", start);
    // With no later banner, the section runs to the end of the report.
    end = end == std::string::npos ? report.size() : end + 2;
    return report.substr(start, end - start);
}

} // namespace doctor_testing
