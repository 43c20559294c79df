#include "tavrel/tools/level/tr4_geometry.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"

#include <array>
#include <limits>
#include <type_traits>

namespace tavrel {

namespace {

constexpr std::string_view kSpriteCheck = "SPR";
constexpr std::string_view kTextureCheck = "TEX";
constexpr std::string_view kBadSpriteCheck = "Bad alignment parsing geometry: unvalid SPR check text";
constexpr size_t kRoomInfoBytes = 16;
constexpr size_t kSectorBytes = 8;
constexpr size_t kTailBytes = 6;
constexpr int64_t kZoneWordsPerBox = 10;
// A room with every array empty: info, the counts and sizes, colour and the closing fields.
constexpr int64_t kSmallestRoomBytes = 16 + 4 + 2 + 2 + 2 + 4 + 2 + 2 + 2 + 2 + 1 + 2;

// One array of the block or of a room in file form: the width of its count and of its elements.
template <typename Record> struct ArrayFieldOf {
    Tr4Array Record::*member;
    int countBytes;
    int width;
    const char* name;
};
using ArrayField = ArrayFieldOf<Tr4Geometry>;
using RoomArrayField = ArrayFieldOf<Tr4Room>;

// The arrays between the rooms and the sprite check text, in file order.
constexpr std::array kMeshAndAnimationArrays = {
    ArrayField{&Tr4Geometry::FloorData, 4, 2, "floor data"},
    ArrayField{&Tr4Geometry::MeshData, 4, 2, "mesh data"},
    ArrayField{&Tr4Geometry::MeshPointers, 4, 4, "mesh pointers"},
    ArrayField{&Tr4Geometry::Animations, 4, 40, "animations"},
    ArrayField{&Tr4Geometry::StateChanges, 4, 6, "state changes"},
    ArrayField{&Tr4Geometry::AnimDispatches, 4, 8, "animation dispatches"},
    ArrayField{&Tr4Geometry::AnimCommands, 4, 2, "animation commands"},
    ArrayField{&Tr4Geometry::MeshTrees, 4, 4, "mesh trees"},
    ArrayField{&Tr4Geometry::Frames, 4, 2, "frames"},
    ArrayField{&Tr4Geometry::Moveables, 4, 18, "moveables"},
    ArrayField{&Tr4Geometry::StaticMeshes, 4, 32, "static meshes"},
};
// From the sprite check text to the zones.
constexpr std::array kSpriteToOverlapArrays = {
    ArrayField{&Tr4Geometry::SpriteTextures, 4, 16, "sprite textures"},
    ArrayField{&Tr4Geometry::SpriteSequences, 4, 8, "sprite sequences"},
    ArrayField{&Tr4Geometry::Cameras, 4, 16, "cameras"},
    ArrayField{&Tr4Geometry::FlyByCameras, 4, 40, "fly-by cameras"},
    ArrayField{&Tr4Geometry::SoundSources, 4, 16, "sound sources"},
    ArrayField{&Tr4Geometry::Boxes, 4, 8, "boxes"},
    ArrayField{&Tr4Geometry::Overlaps, 4, 2, "overlaps"},
};
constexpr ArrayField kAnimatedTextures{&Tr4Geometry::AnimatedTextures, 4, 2, "animated textures"};
// From the texture check text to the sound-map size word.
constexpr std::array kTextureToItemArrays = {
    ArrayField{&Tr4Geometry::ObjectTextures, 4, 38, "object textures"},
    ArrayField{&Tr4Geometry::Items, 4, 24, "items"},
    ArrayField{&Tr4Geometry::AIObjects, 4, 24, "AI objects"},
};
constexpr std::array kSoundArrays = {
    ArrayField{&Tr4Geometry::SoundDetails, 4, 8, "sound details"},
    ArrayField{&Tr4Geometry::SampleIndices, 4, 4, "sample indices"},
};

// The arrays of a room.
constexpr RoomArrayField kRoomData{&Tr4Room::Data, 4, 2, "room data"};
constexpr RoomArrayField kRoomPortals{&Tr4Room::Portals, 2, 32, "portals"};
constexpr RoomArrayField kRoomLights{&Tr4Room::Lights, 2, 46, "lights"};
constexpr RoomArrayField kRoomStatics{&Tr4Room::Statics, 2, 20, "room statics"};

int64_t ElementBytes(int32_t count, int width) {
    return count > 0 ? int64_t{count} * width : 0;
}

int64_t SectorBytes(int16_t rows, int16_t columns) {
    return rows > 0 && columns > 0 ? int64_t{rows} * columns * static_cast<int64_t>(kSectorBytes) : 0;
}

int64_t ZoneBytes(int32_t boxCount) {
    return boxCount > 0 ? int64_t{boxCount} * kZoneWordsPerBox * 2 : 0;
}

// Reads fields and keeps the description of the first one that did not fit.
class FieldReader {
  public:
    explicit FieldReader(platform::BinaryReader& file) : file_(file) {}
    const std::string& Error() const { return error_; }

    bool Raw(int64_t count, std::string& out, std::string_view field) {
        if (!Fits(count, field)) return false;
        return file_.Bytes(static_cast<size_t>(count), out);
    }
    template <typename T> bool Value(T& value, std::string_view field) {
        if (!Fits(sizeof(T), field)) return false;
        if constexpr (std::is_same_v<T, uint8_t>) {
            return file_.U8(value);
        } else if constexpr (std::is_same_v<T, int16_t>) {
            return file_.I16(value);
        } else if constexpr (std::is_same_v<T, uint16_t>) {
            return file_.U16(value);
        } else if constexpr (std::is_same_v<T, int32_t>) {
            return file_.I32(value);
        } else {
            static_assert(std::is_same_v<T, uint32_t>);
            return file_.U32(value);
        }
    }
    bool Array(Tr4Array& array, int countBytes, int width, std::string_view field) {
        const std::string countField = std::string(field) + " count";
        if (countBytes == 2) {
            int16_t count = 0;
            if (!Value(count, countField)) return false;
            array.Count = count;
        } else if (!Value(array.Count, countField)) {
            return false;
        }
        array.Bytes.clear();
        return Raw(ElementBytes(array.Count, width), array.Bytes, field);
    }

    // Checked before anything is allocated: a count from the file may claim any size.
    bool Fits(int64_t count, std::string_view field) {
        if (count <= static_cast<int64_t>(file_.Remaining())) return true;
        error_ = "the " + std::string(field) + " need " + std::to_string(count) + " bytes, only " +
                 std::to_string(file_.Remaining()) + " are left in the block";
        return false;
    }

  private:
    platform::BinaryReader& file_;
    std::string error_;
};

std::string RoomField(size_t room, const char* name) {
    return std::string(name) + " of room " + std::to_string(room);
}

bool ReadRoom(FieldReader& in, size_t index, Tr4Room& room) {
    return in.Raw(kRoomInfoBytes, room.Info, RoomField(index, "room info")) &&
           in.Array(room.Data, kRoomData.countBytes, kRoomData.width, RoomField(index, kRoomData.name)) &&
           in.Array(room.Portals, kRoomPortals.countBytes, kRoomPortals.width,
                    RoomField(index, kRoomPortals.name)) &&
           in.Value(room.SectorRows, RoomField(index, "sector rows")) &&
           in.Value(room.SectorColumns, RoomField(index, "sector columns")) &&
           in.Raw(SectorBytes(room.SectorRows, room.SectorColumns), room.Sectors,
                  RoomField(index, "sectors (rows x columns)")) &&
           in.Value(room.Colour, RoomField(index, "room colour")) &&
           in.Array(room.Lights, kRoomLights.countBytes, kRoomLights.width,
                    RoomField(index, kRoomLights.name)) &&
           in.Array(room.Statics, kRoomStatics.countBytes, kRoomStatics.width,
                    RoomField(index, kRoomStatics.name)) &&
           in.Value(room.AlternateRoom, RoomField(index, "alternate room")) &&
           in.Value(room.Flags, RoomField(index, "room flags")) &&
           in.Value(room.WaterScheme, RoomField(index, "water scheme")) &&
           in.Value(room.ReverbAndGroup, RoomField(index, "reverb and alternate group"));
}

template <size_t N>
bool ReadArrays(FieldReader& in, Tr4Geometry& geometry, const std::array<ArrayField, N>& fields) {
    for (const ArrayField& f : fields)
        if (!in.Array(geometry.*f.member, f.countBytes, f.width, f.name)) return false;
    return true;
}

void ShowLoadError(std::string_view description) {
    platform::Ui().Message("Error loading tr4 geometry.\r\nError message: " + std::string(description),
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

void ShowSaveError(std::string_view description) {
    platform::Ui().Message("Error saving tr4 geometry.\r\nError message: " + std::string(description),
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

// Writes fields after checking that each array holds the bytes its count stands for (a record
// built by code could say otherwise, and the block would no longer read back).
class FieldWriter {
  public:
    explicit FieldWriter(platform::BinaryWriter& file) : file_(file) {}
    const std::string& Error() const { return error_; }

    bool Raw(std::string_view bytes, int64_t expected, std::string_view field) {
        if (static_cast<int64_t>(bytes.size()) != expected) {
            error_ = "the " + std::string(field) + " hold " + std::to_string(bytes.size()) +
                     " bytes instead of " + std::to_string(expected);
            return false;
        }
        file_.Bytes(bytes);
        return true;
    }
    bool Array(const Tr4Array& array, int countBytes, int width, std::string_view field) {
        if (countBytes == 2) {
            if (array.Count < std::numeric_limits<int16_t>::min() ||
                array.Count > std::numeric_limits<int16_t>::max()) {
                error_ = "the " + std::string(field) + " count " + std::to_string(array.Count) +
                         " does not fit in 16 bits";
                return false;
            }
            file_.I16(static_cast<int16_t>(array.Count));
        } else {
            file_.I32(array.Count);
        }
        return Raw(array.Bytes, ElementBytes(array.Count, width), field);
    }

  private:
    platform::BinaryWriter& file_;
    std::string error_;
};

bool WriteRoom(FieldWriter& out, platform::BinaryWriter& file, size_t index, const Tr4Room& room) {
    if (!out.Raw(room.Info, kRoomInfoBytes, RoomField(index, "room info")) ||
        !out.Array(room.Data, kRoomData.countBytes, kRoomData.width, RoomField(index, kRoomData.name)) ||
        !out.Array(room.Portals, kRoomPortals.countBytes, kRoomPortals.width,
                   RoomField(index, kRoomPortals.name)))
        return false;
    file.I16(room.SectorRows);
    file.I16(room.SectorColumns);
    if (!out.Raw(room.Sectors, SectorBytes(room.SectorRows, room.SectorColumns),
                 RoomField(index, "sectors (rows x columns)")))
        return false;
    file.U32(room.Colour);
    if (!out.Array(room.Lights, kRoomLights.countBytes, kRoomLights.width,
                   RoomField(index, kRoomLights.name)) ||
        !out.Array(room.Statics, kRoomStatics.countBytes, kRoomStatics.width,
                   RoomField(index, kRoomStatics.name)))
        return false;
    file.U16(room.AlternateRoom);
    file.U16(room.Flags);
    file.U8(room.WaterScheme);
    file.U16(room.ReverbAndGroup);
    return true;
}

template <size_t N>
bool WriteArrays(FieldWriter& out, const Tr4Geometry& geometry, const std::array<ArrayField, N>& fields) {
    for (const ArrayField& f : fields)
        if (!out.Array(geometry.*f.member, f.countBytes, f.width, f.name)) return false;
    return true;
}

// Check texts are written as held, so they are compared on what will be written.
std::string CheckTextAsWritten(std::string_view held) {
    std::string text(held.substr(0, 3));
    text.resize(3, ' ');
    return text;
}

} // namespace

int32_t SoundMapEntries(uint16_t sizeWord) {
    return sizeWord == kLongSoundMapWord ? kLongSoundMapEntries : kShortSoundMapEntries;
}

size_t Tr4GeometryFileSize(const Tr4Geometry& geometry) {
    size_t size =
        4 + 2 + 3 + geometry.Zones.size() + 1 + 3 + 2 + geometry.SoundMap.size() + geometry.Tail.size();
    const auto add = [&size](const auto& fields, const auto& record) {
        for (const auto& f : fields)
            size += static_cast<size_t>(f.countBytes) + (record.*f.member).Bytes.size();
    };
    for (const Tr4Room& room : geometry.Rooms) {
        size += kSmallestRoomBytes + room.Data.Bytes.size() + room.Portals.Bytes.size() +
                room.Sectors.size() + room.Lights.Bytes.size() + room.Statics.Bytes.size();
    }
    add(kMeshAndAnimationArrays, geometry);
    add(kSpriteToOverlapArrays, geometry);
    add(std::array{kAnimatedTextures}, geometry);
    add(kTextureToItemArrays, geometry);
    add(kSoundArrays, geometry);
    return size;
}

bool ReadTr4Geometry(platform::BinaryReader& file, Tr4Geometry& geometry) {
    FieldReader in(file);
    const auto fail = [&] {
        ShowLoadError(in.Error());
        return false;
    };
    if (!in.Value(geometry.HeadWord, "head word") || !in.Value(geometry.RoomCount, "room count"))
        return fail();
    geometry.Rooms.clear();
    if (geometry.RoomCount > 0) {
        if (!in.Fits(int64_t{geometry.RoomCount} * kSmallestRoomBytes, "rooms (room count)")) return fail();
        geometry.Rooms.resize(static_cast<size_t>(geometry.RoomCount));
        for (size_t i = 0; i < geometry.Rooms.size(); ++i)
            if (!ReadRoom(in, i, geometry.Rooms[i])) return fail();
    }
    if (!ReadArrays(in, geometry, kMeshAndAnimationArrays) ||
        !in.Raw(3, geometry.SpriteCheck, "sprite check text"))
        return fail();
    if (!platform::EqualsNoCase(geometry.SpriteCheck, kSpriteCheck)) {
        platform::Ui().Message(kBadSpriteCheck, platform::MsgButtons::Ok);
        ShowLoadError("");
        return false;
    }
    if (!ReadArrays(in, geometry, kSpriteToOverlapArrays) ||
        !in.Raw(ZoneBytes(geometry.Boxes.Count), geometry.Zones, "zones (10 x box count words)") ||
        !in.Array(geometry.AnimatedTextures, kAnimatedTextures.countBytes, kAnimatedTextures.width,
                  kAnimatedTextures.name) ||
        !in.Value(geometry.AnimatedTextureUVCount, "animated-texture UV count") ||
        !in.Raw(3, geometry.TextureCheck, "texture check text"))
        return fail();
    if (!platform::EqualsNoCase(geometry.TextureCheck, kTextureCheck)) {
        platform::Ui().Message("Error in obj check tex, parsing geometry", platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        ShowLoadError("");
        return false;
    }
    if (!ReadArrays(in, geometry, kTextureToItemArrays) ||
        !in.Value(geometry.SoundMapSize, "sound-map size word") ||
        !in.Raw(int64_t{SoundMapEntries(geometry.SoundMapSize)} * 2, geometry.SoundMap, "sound map") ||
        !ReadArrays(in, geometry, kSoundArrays) || !in.Raw(kTailBytes, geometry.Tail, "tail"))
        return fail();
    return true;
}

bool WriteTr4Geometry(const Tr4Geometry& geometry, platform::BinaryWriter& file) {
    FieldWriter out(file);
    const auto fail = [&] {
        ShowSaveError(out.Error());
        return false;
    };
    const int64_t rooms = geometry.RoomCount > 0 ? geometry.RoomCount : 0;
    if (static_cast<int64_t>(geometry.Rooms.size()) != rooms) {
        ShowSaveError("the record holds " + std::to_string(geometry.Rooms.size()) +
                      " rooms for a room count of " + std::to_string(geometry.RoomCount));
        return false;
    }
    file.U32(geometry.HeadWord);
    file.I16(geometry.RoomCount);
    for (size_t i = 0; i < geometry.Rooms.size(); ++i)
        if (!WriteRoom(out, file, i, geometry.Rooms[i])) return fail();
    if (!WriteArrays(out, geometry, kMeshAndAnimationArrays)) return fail();
    const std::string spriteCheck = CheckTextAsWritten(geometry.SpriteCheck);
    file.Bytes(spriteCheck);
    if (!platform::EqualsNoCase(spriteCheck, kSpriteCheck)) {
        platform::Ui().Message(kBadSpriteCheck, platform::MsgButtons::Ok);
        ShowSaveError("");
        return false;
    }
    if (!WriteArrays(out, geometry, kSpriteToOverlapArrays) ||
        !out.Raw(geometry.Zones, ZoneBytes(geometry.Boxes.Count), "zones (10 x box count words)") ||
        !out.Array(geometry.AnimatedTextures, kAnimatedTextures.countBytes, kAnimatedTextures.width,
                   kAnimatedTextures.name))
        return fail();
    file.U8(geometry.AnimatedTextureUVCount);
    const std::string textureCheck = CheckTextAsWritten(geometry.TextureCheck);
    file.Bytes(textureCheck);
    if (!platform::EqualsNoCase(textureCheck, kTextureCheck)) {
        platform::Ui().Message("Error in obj check tex, writing geometry", platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        ShowSaveError("");
        return false;
    }
    if (!WriteArrays(out, geometry, kTextureToItemArrays)) return fail();
    file.U16(geometry.SoundMapSize);
    if (!out.Raw(geometry.SoundMap, int64_t{SoundMapEntries(geometry.SoundMapSize)} * 2, "sound map") ||
        !WriteArrays(out, geometry, kSoundArrays) || !out.Raw(geometry.Tail, kTailBytes, "tail"))
        return fail();
    return true;
}

} // namespace tavrel
