#pragma once
// A program folder, a level-editor folder with an objects.h and a fresh program state for the
// wad tools' tests, with helpers to put synthesized wads on disk.
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/recording_launcher.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrel/tools/wad/wad_builder.h"

#include <string>
#include <vector>

namespace wad_testing {

class WadWorld {
  public:
    WadWorld() {
        program = dir.MakeFolder("program");
        platform::SetProgramFolderOverride(program);
        dir.MakeFolder("program/Temp_Files");
        trle = dir.MakeFolder("trle");
        wads = dir.MakeFolder("trle/graphics/wads");
        scope.state().Settings.CurrentTrleFolder.Set(trle);
        scope.state().ProgramTempFolder = program + "/Temp_Files";
        // The windows take their captions from the built-in texts.
        CaricaCostanti(scope.state().Constants.BuiltInConstants, tavrel::kConstantsFromBuiltIn);
        SetSlots({"LARA", "PISTOLS_ANIM", "UZI_ANIM", "SHOTGUN_ANIM", "CROSSBOW_ANIM", "BAT", "DOG",
                  "NUMBER_OBJECTS"});
    }
    ~WadWorld() { platform::SetProgramFolderOverride(""); }
    WadWorld(const WadWorld&) = delete;
    WadWorld& operator=(const WadWorld&) = delete;

    void SetSlots(const std::vector<std::string>& names) {
        tavrel::ObjectsEnum slotList;
        slotList.Name = "object_types";
        slotList.Members = names;
        scope.state().ObjectsEnums = {slotList};
    }
    // Writes the wad into the level-editor folder's wads folder; returns its path.
    std::string WriteWad(const std::string& name, const WadBuilder& wad) const {
        return dir.Write("trle/graphics/wads/" + name, wad.Build());
    }

    testing_support::TempDir dir;
    std::string program, trle, wads;
    tavrel::StateScope scope;
    platform::FakeUi ui;
    platform::RecordingLauncher launcher; // the lists the windows open are recorded, not opened
};

} // namespace wad_testing
