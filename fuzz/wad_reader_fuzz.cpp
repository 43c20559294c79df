// Feeds arbitrary bytes to both forms of the wad reader and to the comparison read, then decodes
// the commands of every animation read. The tables read must agree with the counts and fit in
// the file, the kept offsets must lie inside it, the comparison read must give the offsets form's
// verdict and tables, and no decode may leave the command table's rows.
#include "platform/ui_services.h"
#include "tavrel/tools/wad/anim_commands.h"
#include "tavrel/tools/wad/wad_reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Every unknown command is answered OK, so decoding walks on.
class AnswerOk : public platform::UiServices {
  public:
    platform::MsgResult Message(std::string_view, platform::MsgButtons, platform::MsgIcon, std::string_view,
                                int) override {
        return platform::MsgResult::Ok;
    }
    bool InputBox(std::string_view, std::string_view, std::string&) override { return false; }
    bool OpenFileDialog(const platform::FileDialogRequest&, std::string&, int*) override { return false; }
    bool FolderDialog(std::string_view, std::string_view, std::string&) override { return false; }
    bool FontDialog(platform::FontChoice&) override { return false; }
    bool ColorDialog(uint32_t&, std::string_view) override { return false; }
    void SetClipboardText(std::string_view) override {}
    std::string ClipboardText() override { return {}; }
    void ClearClipboard() override {}
    void Beep() override {}
    void DoEvents() override {}
    platform::WaitEnd WaitUntil(const platform::StoppableWait& wait,
                                const std::function<bool()>& done) override {
        return WaitUnwatched(wait, done);
    }

  protected:
    bool ChooseSaveFile(const platform::FileDialogRequest&, std::string&, int*) override { return false; }
};

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckTables(const tavrel::WadRecord& wad, size_t size) {
    Check(wad.Animations.size() == size_t(wad.AnimationCount));
    Check(wad.StateChanges.size() == size_t(wad.StateChangeCount));
    Check(wad.Dispatches.size() == size_t(wad.DispatchCount));
    Check(wad.CommandWords.size() == size_t(wad.CommandWordCount));
    Check(wad.MeshTreeWords.size() == size_t(wad.MeshTreeWordCount));
    Check(wad.KeyframeWords.size() == size_t(wad.KeyframeWordCount));
    Check(wad.Moveables.size() == size_t(wad.MoveableCount));
    Check(wad.MeshPointers.size() == size_t(wad.MeshPointerCount));
    Check(40 * wad.Animations.size() + 2 * wad.CommandWords.size() + 4 * wad.MeshTreeWords.size() <= size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AnswerOk ui;
    platform::SetUi(&ui);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    tavrel::WadRecord full;
    tavrel::MemoryWadSource fullSource(bytes);
    if (tavrel::ParseWadMeshes(fullSource, full) == tavrel::WadParse::Ok) {
        CheckTables(full, size);
        Check(full.Meshes.size() == size_t(full.MeshCount));
        for (const tavrel::WadMesh& mesh : full.Meshes)
            Check(mesh.VerticesOffset >= 0 &&
                  size_t(mesh.PolygonsOffset) + 12 * mesh.Polygons.size() <= size);
    }

    tavrel::WadRecord wad, light;
    tavrel::MemoryWadSource source(bytes), lightSource(bytes);
    const tavrel::WadParse result = tavrel::ParseWadAnimations(source, wad);
    Check(tavrel::ParseWadComparisonTables(lightSource, light) == result);
    if (result != tavrel::WadParse::Ok) return 0;
    Check(light.Animations == wad.Animations && light.CommandWords == wad.CommandWords &&
          light.Moveables == wad.Moveables && light.CommandsOffset == wad.CommandsOffset &&
          light.AnimationsOffset == wad.AnimationsOffset && light.KeyframeWords.empty());
    CheckTables(wad, size);
    Check(size_t(wad.CommandsOffset) + 2 * wad.CommandWords.size() <= size);
    Check(size_t(wad.MeshTreeOffset) + 4 * wad.MeshTreeWords.size() <= size);
    Check(size_t(wad.AnimationsOffset) + 4 + 40 * wad.Animations.size() <= size);
    for (int32_t a = 0; a < wad.AnimationCount; ++a) {
        const int32_t rows = tavrel::DecodeAnimCommands(wad, a);
        Check(rows >= 0 && rows <= tavrel::kAnimCommandRows && rows == wad.Commands.Count);
        for (int32_t j = 0; j < rows; ++j) {
            const tavrel::AnimCommandRow& row = wad.Commands.Rows[size_t(j)];
            Check(row.ArgCount >= 0 && row.ArgCount <= 3);
            Check(size_t(row.FileOffset) + 2 * (1 + size_t(row.ArgCount)) <= size);
        }
    }
    return 0;
}
