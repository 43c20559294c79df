/*
 * Builds the paths and sockets of stream channels that only processes of the same user can use.
 * LocalChannelPath checks the suffix taken from the environment and finds the runtime folder
 * through UserRuntimeFolder, which can create the /tmp fallback and make it private. It then
 * checks that the path fits a socket address. LocalStreamListener::Open creates a non-blocking
 * socket, binds it through BoundSocketName and listens. Close removes the socket name only while
 * the file there is still the one this process bound. Accept refuses peers of other users, and
 * ConnectLocalStream opens the blocking client end.
 */
#include "platform/local_channel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

std::string SystemError(std::string_view what, std::string_view name) {
    return std::string(what) + " " + std::string(name) + ": " + std::strerror(errno);
}

// No '/' can pass, so the suffix only lengthens the file name and never leaves the folder; an
// empty suffix passes.
bool IsAllowedSuffix(std::string_view suffix) {
    if (suffix.size() > 64) return false;
    for (const char c : suffix) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The folder must be a real folder of this user that nobody else can enter.
bool CheckPrivateFolder(const std::string& folder, std::string& error) {
    struct stat st {};
    // lstat, not stat: a link standing in for the folder is not a folder, and the check below
    // refuses it.
    if (::lstat(folder.c_str(), &st) != 0) {
        error = SystemError("cannot find the folder", folder);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = "the folder " + folder + " is not a folder of this user";
        return false;
    }
    // A folder of this user that group or others can enter is narrowed to 0700 rather than
    // refused.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        error = SystemError("cannot make private the folder", folder);
        return false;
    }
    return true;
}

} // namespace

bool LocalSocketAddress(const std::string& path, sockaddr_un& address, std::string& error) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // sun_path also needs room for the closing zero, so a path exactly its size is refused too.
    if (path.size() >= sizeof address.sun_path) {
        error = "the socket path " + path + " is too long";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool UserRuntimeFolder(std::string_view fallbackPrefix, bool make, std::string& folder, std::string& error) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // Only an absolute path that names an existing folder is used, and then only its owner is
    // checked, not its mode; otherwise the /tmp fallback is taken.
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) {
        folder = runtime;
        if (st.st_uid != ::geteuid()) {
            error = "the runtime folder " + folder + " is not a folder of this user";
            return false;
        }
        return true;
    }
    folder = "/tmp/" + std::string(fallbackPrefix) + "-" + std::to_string(::geteuid());
    // EEXIST passes: the folder of an earlier run is reused, then checked for owner, kind and
    // mode.
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = SystemError("cannot create the folder", folder);
        return false;
    }
    return CheckPrivateFolder(folder, error);
}

bool LocalChannelPath(std::string_view fallbackPrefix, std::string_view name, const char* suffixVariable,
                      bool make, std::string& path, std::string& error) {
    const char* suffixValue = std::getenv(suffixVariable);
    const std::string suffix = suffixValue ? suffixValue : "";
    if (!IsAllowedSuffix(suffix)) {
        error = std::string(suffixVariable) + " may hold only letters, digits, '.', '_' and '-'";
        return false;
    }
    std::string folder;
    if (!UserRuntimeFolder(fallbackPrefix, make, folder, error)) return false;
    // The address is built only to check that the path fits a socket; the caller uses the path.
    path = folder + "/" + std::string(name) + suffix;
    sockaddr_un address{};
    return LocalSocketAddress(path, address, error);
}

bool BoundSocketName::Bind(int socket, const std::string& path, std::string& error) {
    sockaddr_un address{};
    if (!LocalSocketAddress(path, address, error)) return false;
    // A socket of an earlier run (or of another instance that runs) gives way to this one.
    struct stat old {};
    // lstat, so a link at the path counts as not a socket and is refused.
    if (::lstat(path.c_str(), &old) == 0) {
        if (!S_ISSOCK(old.st_mode) || old.st_uid != ::geteuid()) {
            error = path + " exists and is not a socket of this user";
            return false;
        }
        ::unlink(path.c_str());
    }
    struct stat bound {};
    // Device and inode are read from the file just bound, so Remove can tell it from a socket that
    // another process later binds under the same name.
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &bound) != 0) {
        error = SystemError("cannot create the socket", path);
        return false;
    }
    path_ = path;
    device_ = bound.st_dev;
    inode_ = bound.st_ino;
    return true;
}

void BoundSocketName::Remove() {
    // An inode of zero marks nothing bound or already removed, so calling Remove again does
    // nothing.
    if (inode_ == 0) return;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(path_.c_str());
    inode_ = 0;
}

LocalStreamListener::~LocalStreamListener() {
    Close();
}

bool LocalStreamListener::Open(const std::string& path, std::string& error) {
    // Any earlier socket and its name are released first, so Open may be called again on the same
    // listener.
    Close();
    // Non-blocking, so Accept returns None instead of waiting when no connection is pending.
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_ < 0) {
        error = SystemError("cannot create the socket", path);
        return false;
    }
    if (!name_.Bind(socket_, path, error)) {
        Close();
        return false;
    }
    if (::listen(socket_, 8) != 0) {
        error = SystemError("cannot listen on the socket", path);
        Close();
        return false;
    }
    return true;
}

void LocalStreamListener::Close() {
    name_.Remove();
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

LocalStreamListener::Peer LocalStreamListener::Accept(int& connection) {
    connection = -1;
    if (socket_ < 0) return Peer::None;
    int fd = -1;
    do {
        fd = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Peer::None;
    ucred who{};
    socklen_t size = sizeof who;
    // SO_PEERCRED gives the credentials of the connecting process; a connection from another user
    // is closed here.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &who, &size) != 0 || who.uid != ::geteuid()) {
        ::close(fd);
        return Peer::Refused;
    }
    connection = fd;
    return Peer::Accepted;
}

int ConnectLocalStream(const std::string& path, std::string& error) {
    sockaddr_un address{};
    if (!LocalSocketAddress(path, address, error)) return -1;
    // No SOCK_NONBLOCK here, so connect and later reads on this descriptor block.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = SystemError("cannot create a socket for", path);
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = SystemError("cannot connect to", path);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace platform
