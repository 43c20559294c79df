#pragma once
// The local channels between our programs and their helpers: Unix sockets in the user's runtime
// folder ($XDG_RUNTIME_DIR, or /tmp/<prefix>-<uid> with mode 0700 when that is not set), mode
// 0600, heard only from processes of the same user. A channel's name may carry a suffix taken
// from an environment variable (letters, digits, ".", "_" and "-" only), so that test runs
// beside each other get channels of their own.
#include <string>
#include <string_view>
#include <sys/types.h>
#include <sys/un.h>

namespace platform {

// The runtime folder of this user. `make` creates the fallback folder when it is missing (the
// listening side does). False with a reason when the folder is not this user's private one.
bool UserRuntimeFolder(std::string_view fallbackPrefix, bool make, std::string& folder, std::string& error);

// The full path of the channel `name` plus the suffix of `suffixVariable`. False with a reason
// for a suffix that is not allowed, a folder that is not private or a path too long for a socket.
bool LocalChannelPath(std::string_view fallbackPrefix, std::string_view name, const char* suffixVariable,
                      bool make, std::string& path, std::string& error);

// The address of a socket path; false when the path is too long for one.
bool LocalSocketAddress(const std::string& path, sockaddr_un& address, std::string& error);

// A bound socket file that was created by this process: removed on Close only while it is still
// the one bound here (another process may have taken the name over since).
class BoundSocketName {
  public:
    // Binds `socket` to `path`: an earlier socket of this user there gives way; anything else
    // there is refused. The socket file gets mode 0600.
    bool Bind(int socket, const std::string& path, std::string& error);
    void Remove();
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// The listening end of a stream channel.
class LocalStreamListener {
  public:
    LocalStreamListener() = default;
    ~LocalStreamListener();
    LocalStreamListener(const LocalStreamListener&) = delete;
    LocalStreamListener& operator=(const LocalStreamListener&) = delete;

    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return socket_ >= 0; }
    // Readable when a connection waits (for the event loop).
    int Descriptor() const { return socket_; }

    enum class Peer { None, Accepted, Refused };
    // Takes the next waiting connection without blocking. Accepted: `connection` is a
    // non-blocking descriptor of a peer of this user, for the caller to close. Refused: a peer
    // of another user, closed at once.
    Peer Accept(int& connection);

  private:
    int socket_ = -1;
    BoundSocketName name_;
};

// Connects to a stream channel; the descriptor (blocking), or -1 with a reason.
int ConnectLocalStream(const std::string& path, std::string& error);

} // namespace platform
