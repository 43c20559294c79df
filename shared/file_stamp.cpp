/*
 * Captures a regular file's identity and content state (device, inode, size and modification time
 * to the nanosecond) as a FileStamp, and uses it to guard a save. SaveOverKnownFile hands
 * platform::WriteFileDecided a callback that runs while the save holds its lock, compares the
 * file's stamp with the expected one and declines the write on any difference. A decline ends the
 * call with Changed, or, when asking is allowed, the user is asked. A Yes makes the stamp just
 * seen the new expectation, and the loop tries again.
 */
#include "shared/file_stamp.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/ui_services.h"

#include <string>
#include <sys/stat.h>

FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<uint64_t>(info.st_dev);
    stamp.Inode = static_cast<uint64_t>(info.st_ino);
    stamp.Size = static_cast<uint64_t>(info.st_size);
    stamp.ModifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    stamp.ModifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}

FileStamp StampOfFile(std::string_view path) {
    struct stat info {};
    const std::string native = platform::NativePath(path);
    // Anything that is not a regular file, such as a folder, gives the empty stamp with Exists
    // false, the same as no file at all.
    if (native.empty() || ::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return StampOf(info);
}

CheckedSave SaveOverKnownFile(std::string_view path, std::string_view bytes, FileStamp& known, bool ask,
                              std::string* error) {
    FileStamp expected = known;
    for (;;) {
        FileStamp seen;
        const auto decide = [&](const platform::LockedFile& file, std::string& out, std::string*) {
            // When the locked path holds no regular file, seen stays empty and the test below lets
            // the write through, since nothing on disk would be lost.
            if (file.Exists() && S_ISREG(file.Status().st_mode)) seen = StampOf(file.Status());
            if (seen.Exists && seen != expected) return false;
            out.assign(bytes);
            return true;
        };
        struct stat written {};
        switch (platform::WriteFileDecided(path, decide, error, &written)) {
        case platform::SaveResult::Written:
            // The stamp comes from the status the write filled in, so a later save compares
            // against the file exactly as written.
            known = StampOf(written);
            return CheckedSave::Written;
        case platform::SaveResult::Failed:
            return CheckedSave::Failed;
        case platform::SaveResult::Declined:
            break;
        }
        if (!ask) return CheckedSave::Changed;
        if (!platform::AgreesToLoseWork("The file " + std::string(path) +
                                            " has been changed by another program since it was opened or "
                                            "last saved.\r\n\r\nDo you want to overwrite it? The changes "
                                            "made by the other program are then lost.",
                                        platform::MsgIcon::Warning))
            return CheckedSave::Refused;
        // The next round writes only over the state the user was asked about; a change made while
        // the question was shown no longer matches and is asked about again.
        expected = seen;
    }
}
