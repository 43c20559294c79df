/*
 * Builds project-file bytes in memory so tests can give readers a known layout. The layout is an
 * 8-byte head, the version word at offset 8 and a second word at 10, the text before the map name,
 * the map name and a space, a 32-bit record count, 8 bytes per tail record, then trailing data.
 * ProjectShape holds each part with defaults, Tail fills one record, and ProjectBytes writes the
 * parts in that order.
 */
#pragma once
// Builder for level-editor projects (.prj) with a tail-info table, for the programs that read one.
#include "platform/binary_io.h"
#include "shared/formats/tail_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace project_fixtures {

struct ProjectShape {
    std::string mapName = "C:\\TRLE\\maps\\level.tga";
    std::vector<sorvane::TailInfo> records;
    uint32_t countField = 0xFFFFFFFF; // the count as stored; all ones means records.size()
    std::string head = "PROJFILE";    // bytes before the version (8 bytes)
    uint16_t version = 49;
    uint16_t versionHigh = 0xBEEF; // offsets 10 and 11, never touched
    std::string beforeName = std::string("room data \x01\x02\x03 ", 14);
    std::string afterTable = "C:\\TRLE\\wads\\level.was \x7f\x01 more project data";
};

// Writes the fields in this order, 1 + 2 + 2 + 1 + 1 + 1 = 8 bytes per record: OrgX, OrgY,
// AuxWord, SizeX, AuxByte, SizeY.
inline std::string TailRecordBytes(const sorvane::TailInfo& t) {
    platform::BinaryWriter w;
    w.U8(t.OrgX);
    w.I16(t.OrgY);
    w.U16(t.AuxWord);
    w.U8(t.SizeX);
    w.U8(t.AuxByte);
    w.U8(t.SizeY);
    return w.Take();
}

inline std::string ProjectBytes(const ProjectShape& p) {
    platform::BinaryWriter w;
    w.Fixed(p.head, 8, ' ');
    w.U16(p.version);
    w.U16(p.versionHigh);
    w.Bytes(p.beforeName);
    w.Bytes(p.mapName);
    w.U8(' ');
    // Any count other than all ones is written unchanged, so a test can store a count that
    // disagrees with the records that follow.
    w.U32(p.countField == 0xFFFFFFFF ? static_cast<uint32_t>(p.records.size()) : p.countField);
    for (const auto& t : p.records) w.Bytes(TailRecordBytes(t));
    w.Bytes(p.afterTable);
    return w.Take();
}

// The casts keep only the low bits, so orgX 256 would store 0 and sizeY -1 would store 255.
inline sorvane::TailInfo Tail(int orgX, int orgY, int sizeX, int sizeY, uint16_t aux = 0x1234,
                              uint8_t auxByte = 0x56) {
    sorvane::TailInfo t;
    t.OrgX = static_cast<uint8_t>(orgX);
    t.OrgY = static_cast<int16_t>(orgY);
    t.SizeX = static_cast<uint8_t>(sizeX);
    t.SizeY = static_cast<uint8_t>(sizeY);
    t.AuxWord = aux;
    t.AuxByte = auxByte;
    return t;
}

} // namespace project_fixtures
