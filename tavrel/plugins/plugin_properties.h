#pragma once
// The properties report of an installed plug-in: its identifier, its two dll copies, its
// record, its named constants and OCB texts, the entries of its trigger file, its buttons and
// the slots its installation renamed. The Plugins tab writes it into Temp_Files as
// Properties_<name>.txt and opens it.
//
// The report procedures take a path and the prefix that begins every line they give; a file
// that cannot be read gives two error lines in place of its content.
#include "tavrel/frame/plugin_state.h"

#include <string>
#include <string_view>

namespace tavrel {

// File version, product version, date and size of a file; "FILE NOT FOUND" without one.
std::string DescribePluginFile(std::string_view path, std::string_view prefix);

// The "number: text" entries of the section of a trigger file that begins at a line holding
// `startTag` and ends at a line holding "<END>". "#REMARK#" cuts the rest of its line;
// "#START_DOC#" cuts the rest of its line and opens a documentation block that a line holding
// "#END_DOC#" closes; documentation lines are no entries.
std::string ReadTriggerSection(std::string_view path, std::string_view startTag, std::string_view prefix);

// The BUTTON lines of a button file.
std::string ListButtonLines(std::string_view path, std::string_view prefix);

// The OBJ_RENAME lines of an installation.log.
std::string ListSlotRenames(std::string_view path, std::string_view prefix);

// The whole report for the record.
std::string MakePluginProperties(const PluginRecord& record);

} // namespace tavrel
