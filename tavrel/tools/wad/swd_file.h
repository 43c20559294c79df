#pragma once
// The swd sprite file: its parser and serializer, and the reader and writer the sprite windows
// use on the program state's SwdRecord.
#include "tavrel/frame/swd_record.h"

#include <string>
#include <string_view>

namespace tavrel {

enum class SwdParse { Ok, NoTextures, NoSlots, Damaged };

// Parses a whole swd file into `record` (which is filled from scratch). Counts are checked
// against what the file holds before anything is allocated; a negative count is damage.
SwdParse ParseSwd(std::string_view bytes, SwdRecord& record);
// The same, taking over the bytes: the pages keep the buffer they were read into.
SwdParse ParseSwd(std::string&& bytes, SwdRecord& record);

// The font slot checks: finds the first slot 470 and checks it holds 21 textures of 126 x 126
// inside the texture table. "" when it passes (the work fields are then set), else the refusal
// (a slot that runs past the table is the parsing error of the file at `path`).
std::string CheckFontSlot(SwdRecord& record, std::string_view path);

// The file image of the record, exactly its sections.
std::string SerializeSwd(const SwdRecord& record);

// The message when the shared record no longer holds the file a window loaded.
inline constexpr const char* kSwdRecordReplaced =
    "ERROR: the swd file was loaded again by another sprite tool since this window read it: choose the file again";

// Asks for a swd file, reads it and replaces the state's SwdRecord with it; the path, or ""
// when cancelled or refused (the refusal is shown). A refused file leaves the record as it was.
std::string ReadSwdFile(bool fontMode);

// Writes the state's SwdRecord at `path` through the atomic-write helper; false with the reason.
bool WriteSwdFile(std::string_view path, std::string* error = nullptr);

} // namespace tavrel
