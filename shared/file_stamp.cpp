#include "shared/file_stamp.h"

#include "platform/paths.h"
#include "platform/ui_services.h"

#include <string>
#include <sys/stat.h>

FileStamp StampOfFile(std::string_view path) {
    FileStamp stamp;
    struct stat info {};
    const std::string native = platform::NativePath(path);
    if (native.empty() || ::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<uint64_t>(info.st_dev);
    stamp.Inode = static_cast<uint64_t>(info.st_ino);
    stamp.Size = static_cast<uint64_t>(info.st_size);
    stamp.ModifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    stamp.ModifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}

bool MayOverwriteFile(std::string_view path, const FileStamp& known) {
    const FileStamp now = StampOfFile(path);
    if (!now.Exists || now == known) return true;
    return platform::AgreesToLoseWork("The file " + std::string(path) +
                                          " has been changed by another program since it was opened or "
                                          "last saved.\r\n\r\nDo you want to overwrite it? The changes "
                                          "made by the other program are then lost.",
                                      platform::MsgIcon::Warning);
}
