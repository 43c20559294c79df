#pragma once
// The geometry block of a tr4 level: everything between the three texture maps and the sound
// samples (rooms, floor data, meshes, animations, boxes and zones, textures, items, the sound
// map ...). The record is carried, not interpreted: apart from the counts, the two check texts
// and the sound-map size word no field is looked at, and every array is kept as the run of
// fixed-width elements the file holds, so a block read and written again is the same byte for
// byte up to the end of its tail.
//
// Plain C++: the reader checks every count against the bytes left before it takes anything, so
// a damaged block is a refused one (with its message), never a read out of bounds.
#include "platform/binary_io.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One array of the block: its count as read and its elements as one run of bytes. A count of 0
// or less stands for an empty array; it is written back as it was read.
struct Tr4Array {
    int32_t Count = 0;
    std::string Bytes;
};

struct Tr4Room {
    std::string Info;       // 16 bytes: position x, position z, bottom, top
    Tr4Array Data;          // 32-bit count, 16-bit words
    Tr4Array Portals;       // 16-bit count, 32-byte records
    int16_t SectorRows = 0; // sectors along z
    int16_t SectorColumns = 0;
    std::string Sectors; // rows x columns 8-byte records (none when either is 0 or less)
    uint32_t Colour = 0;
    Tr4Array Lights;  // 16-bit count, 46-byte records
    Tr4Array Statics; // 16-bit count, 20-byte records
    uint16_t AlternateRoom = 0;
    uint16_t Flags = 0;
    uint8_t WaterScheme = 0;
    uint16_t ReverbAndGroup = 0; // reverb and alternate group, kept as one word
};

// The sound-map size word that selects the long sound map; any other value selects the short one.
inline constexpr uint16_t kLongSoundMapWord = 2048;
inline constexpr int32_t kLongSoundMapEntries = 2048;
inline constexpr int32_t kShortSoundMapEntries = 370;

struct Tr4Geometry {
    uint32_t HeadWord = 0;
    int16_t RoomCount = 0;
    std::vector<Tr4Room> Rooms;
    Tr4Array FloorData;      // 32-bit count, 16-bit words
    Tr4Array MeshData;       // 16-bit words
    Tr4Array MeshPointers;   // 32-bit values
    Tr4Array Animations;     // 40-byte records
    Tr4Array StateChanges;   // 6-byte records
    Tr4Array AnimDispatches; // 8-byte records
    Tr4Array AnimCommands;   // 16-bit words
    Tr4Array MeshTrees;      // 32-bit values
    Tr4Array Frames;         // 16-bit words
    Tr4Array Moveables;      // 18-byte records
    Tr4Array StaticMeshes;   // 32-byte records
    std::string SpriteCheck = "SPR";
    Tr4Array SpriteTextures;   // 16-byte records
    Tr4Array SpriteSequences;  // 8-byte records
    Tr4Array Cameras;          // 16-byte records
    Tr4Array FlyByCameras;     // 40-byte records
    Tr4Array SoundSources;     // 16-byte records
    Tr4Array Boxes;            // 8-byte records
    Tr4Array Overlaps;         // 16-bit words
    std::string Zones;         // 10 x box count 16-bit words
    Tr4Array AnimatedTextures; // 16-bit words
    uint8_t AnimatedTextureUVCount = 0;
    std::string TextureCheck = "TEX";
    Tr4Array ObjectTextures; // 38-byte records
    Tr4Array Items;          // 24-byte records
    Tr4Array AIObjects;      // 24-byte records, the same form as the items
    uint16_t SoundMapSize = 0;
    std::string SoundMap;   // 2048 or 370 16-bit words, as the size word selects
    Tr4Array SoundDetails;  // 8-byte records
    Tr4Array SampleIndices; // 32-bit values
    std::string Tail;       // 6 bytes
};

// The number of sound-map entries that a size word selects.
int32_t SoundMapEntries(uint16_t sizeWord);

// Reads the record from the reader's position onward; bytes after the tail are left unread.
// A check text that is not "SPR" or "TEX" (in any letter case), or a count or size that the
// bytes left cannot hold, shows its messages and gives false.
bool ReadTr4Geometry(platform::BinaryReader& file, Tr4Geometry& geometry);

// The size of the record's file form, from the bytes it holds.
size_t Tr4GeometryFileSize(const Tr4Geometry& geometry);

// Appends the record in file form. A check text that is not "SPR" or "TEX", or an array whose
// bytes do not match its count, shows its messages and gives false.
bool WriteTr4Geometry(const Tr4Geometry& geometry, platform::BinaryWriter& file);

} // namespace tavrel
