// One run of the skin remapping: backup, hair, joints, critical vertices, extra slots, swap
// slots, and the write-back of the changed meshes into the wad in place.
#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/in_place_patch.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/mesh/skin_remap.h"

namespace tavrel {

namespace {

// The banner line framing each stage heading in the detail log.
const char* const kStars = "***************************************************************";

// The call returns the bytes BinaryWriter emits for one count word. WriteBack uses them as the
// expected content before each list, compared before anything is written.
std::string Le16(int16_t value) {
    platform::BinaryWriter w;
    w.I16(value);
    return w.Take();
}

// Vertices or normals as the wad stores them: three 16-bit words each.
std::string TripleBytes(const std::vector<WadVertex>& list) {
    platform::BinaryWriter w;
    // Each vertex takes six bytes, three words of two bytes.
    w.Reserve(6 * list.size());
    for (const WadVertex& v : list) {
        w.I16(v.X);
        w.I16(v.Y);
        w.I16(v.Z);
    }
    return w.Take();
}

} // namespace

// The options are copied into Options and may be changed here. They are copied back to the caller
// on both return paths. Outcome.Ran stays false only when manual hair is needed and still not set
// after the tools are offered.
RemapOutcome SkinRemapper::Run(RemapOptions& options, const std::string& wadPath) {
    RemapOutcome outcome;
    Options = options;
    // A hair hole already in place is treated as a manual setting with identity pairs. Example:
    // hair type 0 gives pairs (37,37) to (40,40) and PairCount 4.
    if (Options.HairHoleAlreadyOk) {
        Options.ManualMethod = true;
        Hair.ManualHairSet = true;
        Hair.HairType = Options.HairTypeIndex;
        const std::vector<int32_t> game = HairGameVertices(Hair.HairType);
        Hair.PairCount = int32_t(game.size());
        for (size_t k = 0; k < game.size(); ++k) Hair.HairPairs[k] = {game[k], game[k]};
    }
    if (Options.ManualMethod && !Hair.ManualHairSet) {
        platform::Ui().Message(GetUiText(316), platform::MsgButtons::Ok);
        if (Callbacks.OpenManualHairTools) Callbacks.OpenManualHairTools(Options);
        // The callback may have set the hair. If it has not, the run ends before any log or stage
        // is touched.
        if (!Hair.ManualHairSet) {
            options = Options;
            return outcome;
        }
    }
    options = Options;
    outcome.Ran = true;
    ResetRemapLog();
    Stats = RemapStatistics{};

    // The skeleton, the skin and the joints are what every stage stands on: without them nothing
    // is changed at all.
    const int32_t skinBase = SlotMoveable(8), jointBase = SlotMoveable(9);
    bool sound = true;
    // When both slots are missing, the error names slot 8.
    if (skinBase < 0 || jointBase < 0) {
        AddLogLine("ERROR: the wad has no " + SlotName(skinBase < 0 ? 8 : 9) +
                       " slot: nothing has been remapped",
                   kError);
        sound = false;
    }
    if (Wad.MeshTreeWords.size() < 14 * 4) {
        AddLogLine(
            "ERROR: the wad has fewer than 14 mesh-tree records for the skeleton of Lara: nothing has been "
            "remapped",
            kError);
        sound = false;
    }

    if (sound) {
        // DebugMode runs every stage on the loaded meshes but never writes the wad.
        bool writeBack = !Options.DebugMode;
        // A wad the user may not write is refused before anything is made beside it.
        if (const std::string refusal = writeBack ? platform::ReadOnlyRefusal(wadPath) : std::string();
            !refusal.empty()) {
            AddLogLine("ERROR: " + refusal + ": the wad file is not changed and no backup is made", kError);
            writeBack = false;
        }
        // One entry per wad mesh, all reset to level 0. SetMeshChangeLevel ordinals line up with
        // Wad.Meshes, and only this run's changes are written.
        Changes.assign(Wad.Meshes.size(), MeshChange{});

        RemapHairHole();

        // SkinMoveable indexes the moveables, and its ObjectId is the skin slot. A negative value
        // skips the skin and joint stage, while the extra slots and swap slots still run.
        const int32_t skinSlot =
            Options.SkinMoveable >= 0 ? Wad.Moveables[size_t(Options.SkinMoveable)].ObjectId : -1;
        if (skinSlot < 0) {
            AddLogLine("ERROR: no slot has been selected for Lara's skin: skin and joints are not remapped",
                       kError);
        } else {
            Context.CurrentMoveable = int16_t(Options.SkinMoveable);
            AddLogLine("");
            AddLogLine(kStars);
            AddLogLine("*                ELABORATE LARA_SKIN/JOINTS                   *");
            AddLogLine(kStars);
            if (skinSlot != 8) AddLogLine("Slot with Lara_skin is: " + SlotName(skinSlot));
            // Both lists start empty for this stage. RemapCriticalVertices does nothing with a
            // list left empty.
            SkinCriticals = {skinSlot, "S", {}};
            JointCriticals = {9, "J", {}};
            Status("Alignment Lara skin in progress...");
            // Progress counts the 14 rows of kJointLinkTable.
            for (size_t k = 0; k < kJointLinkTable.size(); ++k) {
                Progress(14, int32_t(k + 1));
                Context.CurrentSlotId = int16_t(skinSlot);
                Context.LinkedMeshes.assign(kJointLinkTable[k].Linked.begin(),
                                            kJointLinkTable[k].Linked.end());
                AnalyseJointMesh(9, kJointLinkTable[k].JointMesh);
            }
            Status("Remapping Lara skin and Lara joints in progress...");
            RemapCriticalVertices(JointCriticals, true);
            RemapCriticalVertices(SkinCriticals, false);
        }

        Status("Alignment Lara skin in progress...");
        AddLogLine("");
        AddLogLine(kStars);
        AddLogLine("*                     ALIGNMENT ALL EXTRA SLOTS                ");
        AddLogLine(kStars);
        AddLogLine("");
        // The extra slots are aligned only against joint meshes, and only their SkinCriticals list
        // is remapped.
        for (size_t k = 0; k < kExtraSlotTable.size(); ++k) {
            const ExtraSlot& row = kExtraSlotTable[k];
            Status("Alignment extra slots in progress...");
            Progress(15, int32_t(k + 1));
            Context.CurrentSlotId = int16_t(row.Slot);
            const int32_t moveable = SlotMoveable(row.Slot);
            if (moveable < 0) continue;
            Context.CurrentMoveable = int16_t(moveable);
            SkinCriticals = {row.Slot, "S", {}};
            JointCriticals = {9, "J", {}};
            IndentLog();
            AddLogLine("******************** ALIGNMENT " + SlotName(row.Slot) + " **************");
            for (int32_t mesh : row.MeshNumbers) {
                const int32_t parent = mesh == 10 ? 9 : mesh == 13 ? 12 : 7;
                Context.LinkedMeshes = {mesh, parent};
                AnalyseJointMesh(9, mesh);
            }
            OutdentLog();
            Status("Alignment extra slots in progress...");
            RemapCriticalVertices(SkinCriticals, false);
        }

        // Each pair is a standard slot and the slot the user chose for it. Skin slot 8 is paired
        // only when the user chose another slot. Joint slot 9 is paired only when RemapSwapJoint
        // is set. A pair whose chosen slot equals the standard one is left out.
        std::vector<std::pair<int32_t, int32_t>> pairs;
        if (skinSlot >= 0 && skinSlot != 8) pairs.emplace_back(8, skinSlot);
        if (Options.RemapSwapJoint) {
            if (Options.SwapJointMoveable < 0)
                AddLogLine("ERROR: it has not been selected the slot for Lara_skin_joint to remap", kError);
            else if (const int32_t id = Wad.Moveables[size_t(Options.SwapJointMoveable)].ObjectId; id != 9)
                pairs.emplace_back(9, id);
        }
        if (Options.ScreamMoveable < 0)
            AddLogLine("ERROR: no slot has been selected for LARA_SCREAM: its swap slot is not remapped",
                       kError);
        else if (const int32_t id = Wad.Moveables[size_t(Options.ScreamMoveable)].ObjectId; id != 10)
            pairs.emplace_back(10, id);
        if (!pairs.empty()) {
            AddLogLine("========================= REMAPPING SWAP SLOTS =========================");
            IndentLog();
            Status("Normalize Swap Slots in progress ...");
            for (const auto& [standard, user] : pairs) RemapSwapSlot(standard, user);
            OutdentLog();
        }

        // The write-back runs only when the wad was sound, not in debug mode, and not refused as
        // read-only.
        if (writeBack) WriteBack(wadPath, outcome);
    }

    // Progress(1, 0) empties the bar.
    Progress(1, 0);
    const std::string errors = std::to_string(Log.ErrorCount), warnings = std::to_string(Log.WarningCount);
    // Text 834 reports a stopped save and text 248 a finished run; both are given the error and
    // warning counts.
    Status(GetUiText(outcome.Stopped ? 834 : 248, errors, warnings));
    // A stop after the backup was made (the write then waited for a read of the wad) keeps it.
    if (outcome.Stopped)
        platform::Ui().Message(outcome.BackupPath.empty() ? GetUiText(833)
                                                          : GetUiText(835, outcome.BackupPath),
                               platform::MsgButtons::Ok, platform::MsgIcon::Information);
    else if (Log.ErrorCount > 0)
        platform::Ui().Message(GetUiText(247), platform::MsgButtons::Ok, platform::MsgIcon::Error);
    else if (Log.WarningCount > 0)
        platform::Ui().Message(GetUiText(246), platform::MsgButtons::Ok, platform::MsgIcon::Information);
    else
        platform::Ui().Message(GetUiText(245), platform::MsgButtons::Ok);
    return outcome;
}

// A critical vertex whose Target equals its own index is already in range. Otherwise the lowest
// index below ValidRange that no entry's Target holds is taken. Example: ValidRange 4 with targets
// {0, 2, 9} gives 1. Target is set to the index taken, so later vertices of the same mesh do not
// take it again.
void SkinRemapper::RemapCriticalVertices(CriticalVertexList& list, bool joints) {
    if (list.Entries.empty()) return;
    const std::string prefix = joints ? "J" : "S";
    const std::string slotName = SlotName(list.SlotId);
    AddLogLine("");
    AddLogLine(kStars);
    AddLogLine("                 REMAPPING OF " + slotName);
    AddLogLine(kStars);
    AddLogLine("");
    for (CriticalMesh& entry : list.Entries) {
        AddLogLine(prefix + std::to_string(entry.MeshNumber) +
                   " MESH: Vertices=" + std::to_string(entry.VertexCount) +
                   " CriticalVertices=" + std::to_string(entry.CriticalCount) +
                   "  Valid range: Vertices[0 / " + std::to_string(entry.ValidRange - 1) + "]");
        IndentLog();
        for (CriticalVertex& critical : entry.CriticalVertices) {
            const std::string name = "CriticalVertex[" + std::to_string(critical.Vertex) + "]";
            if (critical.Target == critical.Vertex) {
                AddLogLine(name + "  ALREADY IN CORRECT RANGE");
                continue;
            }
            AddLogLine(name + "  REQUIRES REMAPPING");
            IndentLog();
            int32_t free = -1;
            for (int32_t t = 0; t < entry.ValidRange && free < 0; ++t) {
                bool taken = false;
                for (const CriticalVertex& other : entry.CriticalVertices) taken = taken || other.Target == t;
                if (!taken) free = t;
            }
            if (free >= 0) {
                AddLogLine("(Remapping) Swap position of vertices: [" + std::to_string(critical.Vertex) +
                           "] <-> [" + std::to_string(free) + "]");
                critical.Target = free;
                if (WadMesh* mesh = MeshAt(entry.MeshOrdinal)) {
                    SwapMeshVertices(*mesh, critical.Vertex, free);
                    // The swap rewrites polygon corners, so the mesh is marked at level 2 and its
                    // polygons are saved too.
                    SetMeshChangeLevel(entry.MeshOrdinal, 2, list.SlotId, entry.MeshNumber);
                    ++Stats.JointsRemapped;
                }
            } else {
                AddLogLine(
                    "ERROR trying to remap " + name + " of " + prefix + std::to_string(entry.MeshNumber) +
                        " of " + slotName +
                        " SLOT: There are not enough free vertices available to remap all critical vertices. "
                        "You should change the number of vertices of this mesh, increasing it or reducing to "
                        "get a number of vertices lower than " +
                        std::to_string(entry.VertexCount & 32512) + " vertices",
                    kError);
            }
            OutdentLog();
        }
        OutdentLog();
    }
}

// P is the standard slot and q the user slot, and the last moveable of each slot is used. Each
// mesh n of the standard moveable is matched vertex by vertex against the user's mesh n. The
// matched user vertex is swapped into the standard vertex's index. Example: standard vertex 5
// matched by user vertex 12 swaps user vertices 12 and 5.
void SkinRemapper::RemapSwapSlot(int32_t p, int32_t q) {
    AddLogLine("============== REMAP " + SlotName(q) + " SLOT IN ACCORDING WITH " + SlotName(p) +
               " SLOT ================");
    IndentLog();
    Status("Remapping " + SlotName(q) + " slot in progress ...");
    const int32_t standard = SlotMoveable(p, true), user = SlotMoveable(q, true);
    if (standard < 0 || user < 0) {
        AddLogLine("ERROR: cann't find the starting mesh of " + SlotName(standard < 0 ? p : q), kError);
        OutdentLog();
        return;
    }
    const int32_t meshCount = Wad.Moveables[size_t(standard)].NumMeshes;
    for (int32_t n = 0; n < meshCount; ++n) {
        AddLogLine("------------------- REMAP S" + std::to_string(n) + " MESH -----------------");
        Progress(meshCount, n + 1);
        const int32_t standardOrdinal = OwnOrdinal(standard, n), userOrdinal = OwnOrdinal(user, n);
        // An ordinal of 0 or -1 on either side counts as a missing mesh.
        if (standardOrdinal <= 0 || userOrdinal <= 0) {
            AddLogLine("MISSING Mesh S" + std::to_string(n));
            continue;
        }
        WadMesh* standardMesh = MeshAt(standardOrdinal);
        WadMesh* userMesh = MeshAt(userOrdinal);
        if (!standardMesh || !userMesh) continue;
        // The context limits the search to the user's mesh n alone, at zero offset.
        Context.UsedVertices.clear();
        Context.UsedSet.clear();
        Context.LinkedMeshes = {n};
        Context.LinkedOffsets = {MeshPlacement{}};
        Context.LinkedOrdinals = {userOrdinal};
        Context.CurrentMoveable = int16_t(user);
        for (size_t i = 0; i < standardMesh->Vertices.size(); ++i) {
            const WadVertex& v = standardMesh->Vertices[i];
            VertexMatch query{n, standardOrdinal, int32_t(i), v.X, v.Y, v.Z};
            VertexMatch result;
            // A result of 4 or more leaves the vertex unmoved and uncounted.
            if (FindNearestSkinVertex(query, result) >= 4) continue;
            ++Stats.JointsElaborated;
            ++Stats.JointsMatched;
            AddLogLine("Vertex[" + std::to_string(result.Vertex) + "]");
            IndentLog();
            if (result.Vertex == int32_t(i)) {
                AddLogLine("ALREADY IN CORRECT POSITION");
                ++Stats.JointsAlreadyCorrect;
            } else {
                AddLogLine("Move Vertex[" + std::to_string(result.Vertex) + "] in Vertex[" +
                           std::to_string(i) + "] position");
                SwapMeshVertices(*userMesh, result.Vertex, int32_t(i));
                SetMeshChangeLevel(userOrdinal, 2, q, n);
            }
            OutdentLog();
        }
    }
    OutdentLog();
}

// All changed meshes go into one InPlacePatch. Each level-1 or level-2 mesh writes its vertices
// and then either normals or lights. Each write starts at the offset of its list, and the count
// word two bytes before that offset is what the patch expects to find.
void SkinRemapper::WriteBack(const std::string& wadPath, RemapOutcome& outcome) {
    AddLogLine("============================ UPDATING WAD FILE =========================");
    Status("Updating wad file in progress ...");
    IndentLog();
    // One patch for every changed mesh: the file is checked to be the one loaded (its length, its
    // version word and the count word before every list) before any byte is written.
    platform::InPlacePatch patch;
    patch.expectedLength = Wad.FileLength;
    patch.Expect32(0, Wad.Version);
    std::vector<std::string> written;
    const auto meshCount = int32_t(Wad.Meshes.size());
    for (int32_t m = 0; m < meshCount; ++m) {
        Progress(meshCount, m + 1);
        const MeshChange& change = Changes[size_t(m)];
        if (change.Level == 0) continue;
        const WadMesh& mesh = Wad.Meshes[size_t(m)];
        const std::string name = "S" + std::to_string(change.MeshNumber) + " OF " + SlotName(change.SlotId);
        written.push_back(name);
        AddLogLine("---------- SAVING MESH " + name + " -------------");
        patch.expected.push_back({uint64_t(mesh.VerticesOffset) - 2, Le16(mesh.VertexCount)});
        patch.expected.push_back({uint64_t(mesh.NormalsOffset) - 2, Le16(mesh.NormalCount)});
        patch.expected.push_back({uint64_t(mesh.PolygonsOffset) - 2, Le16(mesh.PolygonCount)});
        if (mesh.VertexCount > 0) {
            patch.writes.push_back({uint64_t(mesh.VerticesOffset), TripleBytes(mesh.Vertices)});
            AddLogLine("Saved " + std::to_string(mesh.VertexCount) + " vertices");
        }
        if (mesh.NormalCount > 0) {
            patch.writes.push_back({uint64_t(mesh.NormalsOffset), TripleBytes(mesh.Normals)});
            AddLogLine("Saved " + std::to_string(mesh.NormalCount) + " normals");
        } else if (mesh.NormalCount < 0) {
            platform::BinaryWriter w;
            // The lights are stored one 16-bit word each, with no triples.
            for (int16_t light : mesh.Lights) w.I16(light);
            patch.writes.push_back({uint64_t(mesh.NormalsOffset), w.Take()});
        }
        if (change.Level == 2 && !mesh.Polygons.empty()) {
            platform::BinaryWriter w;
            // Each polygon is written as shape, then three or four corners, then texture and
            // attributes, all as 16-bit words.
            for (const WadPolygon& p : mesh.Polygons) {
                w.I16(p.Shape);
                for (int k = 0; k < (p.Shape == 9 ? 4 : 3); ++k) w.I16(p.Corners[size_t(k)]);
                w.I16(p.Texture);
                w.I16(p.Attributes);
            }
            patch.writes.push_back({uint64_t(mesh.PolygonsOffset), w.Take()});
            AddLogLine("Saved " + std::to_string(mesh.PolygonCount) + " polygons");
        }
    }
    OutdentLog();
    std::string error;
    // When no mesh changed, nothing is written and no backup is made.
    if (written.empty()) {
        AddLogLine("Completed the wad updating");
        return;
    }
    // The backup is made once the save holds the wad's lock and has found it as it was loaded, just
    // before the wad is written: it holds what the write replaces, and a write-back that does not
    // happen (stopped, refused) leaves no copy of an unchanged wad beside it.
    std::string backup;
    bool backupFailed = false;
    if (Options.Backup) {
        // The backup is the wad's bare name plus "_OLD_", given a free number in the same folder
        // and the same extension.
        backup = GetFreeNumberedName(GetFileFolder(wadPath), GetBareFileName(wadPath) + "_OLD_",
                                     GetExtension(wadPath));
        patch.beforeWrite = [&](std::string* why) {
            Status("Saving backup file: " + GetFileName(backup));
            // Decided again on a new file under the wad's name, the copy goes over the run's own.
            const bool ours = !outcome.BackupPath.empty();
            // On the first call the name must still be free. Returning false stops the patch, and
            // backupFailed tells that failure apart from the others below.
            backupFailed = (!ours && FileExists(backup)) || !platform::CopyFileAtomic(wadPath, backup, why);
            if (backupFailed) return false;
            if (!ours) AddLogLine("Performed a copy of wad file to backup file: " + backup);
            outcome.BackupPath = backup;
            return true;
        };
    }
    if (!platform::PatchFileInPlace(wadPath, patch, &error)) {
        std::string names;
        for (const std::string& name : written) names += (names.empty() ? "" : ", ") + name;
        if (backupFailed) {
            // Without the copy the wad is not written.
            AddLogLine("ERROR: failed attempt to save backup file: " + backup +
                           (error.empty() ? "" : " (" + error + ")") + ": the wad file is not changed",
                       kError);
        } else if (error.find(": the save was stopped while ") != std::string::npos) {
            // The user stopped the wait for another program's hold of the wad: no fault of the run.
            outcome.Stopped = true;
            AddLogLine("STOPPED: " + error + " Meshes not saved: " + names +
                       (outcome.BackupPath.empty() ? "" : ". The backup copy is " + outcome.BackupPath));
        } else {
            AddLogLine("ERROR: cann't update the wad file " + wadPath + ": " + error +
                           ". Meshes not saved: " + names +
                           (outcome.BackupPath.empty() ? "" : ". The backup copy is " + outcome.BackupPath),
                       kError);
        }
        return;
    }
    // Written is set only after the patch has fully succeeded.
    outcome.Written = true;
    AddLogLine("Completed the wad updating");
}

} // namespace tavrel
