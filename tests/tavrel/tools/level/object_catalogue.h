#pragma once
// A small object catalogue of three records, saved where a test's window will read it.
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/tools/level/object_database.h"

#include <stdexcept>
#include <string>

namespace level_testing {

// Saves the catalogue at `database` and makes it the one the settings name. The first record's
// note is the caller's, so that a test can give it more than one line.
inline void SaveThreeObjectCatalogue(const std::string& database, const std::string& firstNote = "gold") {
    tavrel::ObjectTable table;
    table.count = 3;
    table.records = {
        {"ObjImage1.png", "Kokoro Mask", "karnak.tr4", "Karnak", 0, firstNote},
        {"ObjImage2.png", "Mask", "cave.tr4", "Caves", 1, "stone"},
        {"ObjImage3.png", "Torch", "karnak.tr4", "Karnak Inner", 2, ""},
    };
    if (!tavrel::SaveObjectDatabase(database, table))
        throw std::runtime_error("cannot write the test database");
    tavrel::State().Settings.ObjectDatabasePath.Set(database);
}

} // namespace level_testing
