// Feeds arbitrary text to the reader of an update's information file, and its versions to the
// version comparison: versions equal to the installed ones are never an update, and a server
// version of the wrong form is reported, never read past.
#include "tavrel/plugins/update_list.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tavrel::VersionVerdict;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tavrel::UpdateInfo info = tavrel::ReadUpdateInfo(text);
    for (const std::string* value :
         {&info.DllVersion, &info.ProgramVersion, &info.UpdateFile, &info.UpdateLabel})
        if (value->size() > size || value->find_first_of("\r\n|") != std::string::npos) __builtin_trap();
    if (info.NewsText.size() > size || info.UpdateStatus.find('|') != std::string::npos) __builtin_trap();
    tavrel::HasUpdateInfoKeys(text);
    tavrel::IsFullAddress(info.UpdateFile);

    if (tavrel::CompareUpdateVersions(info.DllVersion, info.ProgramVersion, info.DllVersion,
                                      info.ProgramVersion) != VersionVerdict::NotNewer)
        __builtin_trap();
    const VersionVerdict verdict =
        tavrel::CompareUpdateVersions("1.3.0.7", "1.2.0", info.DllVersion, info.ProgramVersion);
    size_t dots = 0;
    for (const char c : info.DllVersion) dots += c == '.' ? 1 : 0;
    if ((verdict == VersionVerdict::BadEngineForm) != (dots != 3)) __builtin_trap();
    return 0;
}
