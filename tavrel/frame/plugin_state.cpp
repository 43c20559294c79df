/*
 * Answers two queries on the plug-in data: whether a button opens a document, and record lookup
 * with a bounds check.
 */
#include "tavrel/frame/plugin_state.h"

#include "platform/text_compare.h"

namespace tavrel {

bool PluginButton::IsDocument() const {
    return platform::EqualsNoCase(Program, "OPEN");
}

const PluginRecord* PluginTable::At(int32_t index) const {
    if (index < 0 || index >= PluginCount()) return nullptr;
    return &Records[static_cast<size_t>(index)];
}

} // namespace tavrel
