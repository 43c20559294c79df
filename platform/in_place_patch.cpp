#include "platform/in_place_patch.h"

#include "platform/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Le32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
            static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

bool ReadAll(int fd, uint64_t offset, size_t count, std::string& out) {
    out.assign(count, '\0');
    size_t done = 0;
    while (done < count) {
        const ssize_t n = pread(fd, out.data() + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, uint64_t offset, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

} // namespace

void InPlacePatch::Expect32(uint64_t offset, int32_t value) {
    expected.push_back({offset, Le32(value)});
}

void InPlacePatch::Write32(uint64_t offset, int32_t value) {
    writes.push_back({offset, Le32(value)});
}

bool PatchFileInPlace(std::string_view path, const InPlacePatch& patch, std::string* error) {
    const std::string shown(path);
    const std::string native = NativePath(path);
    const int fd = open(native.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return Fail(error, "Cannot open '" + shown + "' for writing: " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) close(fd);
        }
    } closer{fd};

    struct stat info {};
    if (fstat(fd, &info) != 0) return Fail(error, "Cannot read the length of '" + shown + "'");
    const auto length = static_cast<uint64_t>(info.st_size);
    if (length != patch.expectedLength)
        return Fail(error, "The file '" + shown + "' has changed since it was read (its length is " +
                               std::to_string(length) + " bytes, not " +
                               std::to_string(patch.expectedLength) + ")");
    std::string found;
    for (const PatchBytes& check : patch.expected) {
        if (check.offset > length || check.bytes.size() > length - check.offset ||
            !ReadAll(fd, check.offset, check.bytes.size(), found) || found != check.bytes)
            return Fail(error, "The file '" + shown + "' has changed since it was read (offset " +
                                   std::to_string(check.offset) + ")");
    }
    // Every write must fall inside the file; keep what it replaces to put it back on a failure.
    std::vector<std::string> previous(patch.writes.size());
    for (size_t k = 0; k < patch.writes.size(); ++k) {
        const PatchBytes& w = patch.writes[k];
        if (w.offset > length || w.bytes.size() > length - w.offset)
            return Fail(error, "A value to write lies outside the file '" + shown + "'");
        if (!ReadAll(fd, w.offset, w.bytes.size(), previous[k]))
            return Fail(error, "Cannot read '" + shown + "': " + std::strerror(errno));
    }
    for (size_t k = 0; k < patch.writes.size(); ++k) {
        if (WriteAll(fd, patch.writes[k].offset, patch.writes[k].bytes)) continue;
        const std::string reason = std::strerror(errno);
        bool restored = true;
        for (size_t j = 0; j <= k; ++j)
            restored = WriteAll(fd, patch.writes[j].offset, previous[j]) && restored;
        fsync(fd);
        return Fail(error, "Cannot write '" + shown + "': " + reason +
                               (restored ? " (the file was left as it was)"
                                         : " (THE FILE IS PARTLY CHANGED: restore it from a copy)"));
    }
    if (fsync(fd) != 0) return Fail(error, "Cannot write '" + shown + "' to disk: " + std::strerror(errno));
    const int fdToClose = closer.fd;
    closer.fd = -1;
    if (close(fdToClose) != 0) return Fail(error, "Cannot write '" + shown + "': " + std::strerror(errno));
    return true;
}

} // namespace platform
