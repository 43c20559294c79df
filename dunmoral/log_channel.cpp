/*
 * Carries the engine's log lines to the log window through a shared memory block and a Unix
 * datagram socket. The receiver creates or adopts the block, maps it read-only and binds the
 * socket. The writer maps the same block read-write, puts a record at an offset with WriteRecord,
 * then sends that offset with SendNotice. The receiver's TakeNotice checks who sent the datagram
 * and decodes the offset, and ReadEngineLogRecord reads the record out of Block(). The receiver
 * must have opened first, because the writer's Open only opens a block that already exists.
 */
#include "dunmoral/log_channel.h"

#include "platform/local_channel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dunmoral {
namespace {

// Reads errno, so it has to be called before any other call that could change errno.
std::string SystemError(std::string_view what, std::string_view name) {
    return std::string(what) + " " + std::string(name) + ": " + std::strerror(errno);
}

} // namespace

// The socket path comes from LocalChannelPath. The memory name is "/", then DBLOGMAPMEM, then the
// suffix variable's value or nothing when it is unset; the suffix "a1" gives "/DBLOGMAPMEMa1".
bool ResolveChannelNames(bool makeFolder, ChannelNames& names, std::string& error) {
    if (!platform::LocalChannelPath("dunmoral", kWindowClassName, kChannelSuffixVariable, makeFolder,
                                    names.socketPath, error))
        return false;
    const char* suffix = std::getenv(kChannelSuffixVariable);
    names.sharedMemory = "/" + std::string(kSharedMemoryName) + (suffix ? suffix : "");
    return true;
}

// Example: in a block holding 0x02, 'h', 'i', 0, offset 0 gives indent 2 and text "hi". memchr
// searches only up to the block's end, so a text with no NUL before the end is refused.
bool ReadEngineLogRecord(std::span<const unsigned char> block, uint64_t offset, EngineLogRecord& record) {
    // The indent byte, at least the NUL, all inside the block.
    if (offset >= block.size() || block.size() - offset < 2) return false;
    const unsigned char* start = block.data() + offset + 1;
    const std::size_t room = block.size() - static_cast<std::size_t>(offset) - 1;
    const void* end = std::memchr(start, 0, room);
    if (!end) return false;
    // Cast to int8_t, so bytes above 127 read as negative levels.
    record.indent = static_cast<int8_t>(block[static_cast<std::size_t>(offset)]);
    record.text.assign(reinterpret_cast<const char*>(start), static_cast<const unsigned char*>(end) - start);
    return true;
}

// Little-endian: offset 258 becomes {2, 1, 0, 0}.
std::array<unsigned char, kNoticeBytes> EncodeNotice(uint32_t offset) {
    return {static_cast<unsigned char>(offset), static_cast<unsigned char>(offset >> 8),
            static_cast<unsigned char>(offset >> 16), static_cast<unsigned char>(offset >> 24)};
}

// Any other size, such as a 5-byte datagram, is refused rather than partly read.
bool DecodeNotice(std::span<const unsigned char> datagram, uint32_t& offset) {
    if (datagram.size() != kNoticeBytes) return false;
    offset = static_cast<uint32_t>(datagram[0]) | (static_cast<uint32_t>(datagram[1]) << 8) |
             (static_cast<uint32_t>(datagram[2]) << 16) | (static_cast<uint32_t>(datagram[3]) << 24);
    return true;
}

// ---- receiver

LogReceiver::~LogReceiver() {
    Close();
}

// The steps run in order: block, mapping, socket with SO_PASSCRED, bind. Every failure after the
// block exists calls Close to undo what was done.
bool LogReceiver::Open(const ChannelNames& names, std::string& error) {
    Close();
    names_ = names;

    // O_EXCL tells a new block from an existing one; only a block made here sets createdBlock_.
    int fd = ::shm_open(names.sharedMemory.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        createdBlock_ = true;
        // fchmod sets exactly 0600 whatever the umask did at creation, and ftruncate gives the new
        // block its size.
        if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, static_cast<off_t>(kLogBlockSize)) != 0) {
            error = SystemError("cannot set up the shared memory", names.sharedMemory);
            ::close(fd);
            // No socket is bound yet, so Close unlinks the block just made.
            Close();
            return false;
        }
    } else if (errno == EEXIST) {
        // A block left by another receiver of this user (or one that still runs): take it only
        // when nobody else can reach it and it is big enough to read wholly.
        fd = ::shm_open(names.sharedMemory.c_str(), O_RDONLY | O_CLOEXEC, 0);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            error = SystemError("cannot open the shared memory", names.sharedMemory);
            if (fd >= 0) ::close(fd);
            return false;
        }
        if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
            st.st_size < static_cast<off_t>(kLogBlockSize)) {
            error = "the shared memory " + names.sharedMemory + " is not this user's private block of " +
                    std::to_string(kLogBlockSize) + " bytes";
            ::close(fd);
            return false;
        }
    } else {
        error = SystemError("cannot create the shared memory", names.sharedMemory);
        return false;
    }

    // The descriptor is closed right after mmap; the mapping stays valid without it.
    void* view = ::mmap(nullptr, kLogBlockSize, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED) {
        error = SystemError("cannot map the shared memory", names.sharedMemory);
        Close();
        return false;
    }
    view_ = static_cast<const unsigned char*>(view);

    // Non-blocking so that TakeNotice never waits. SO_PASSCRED makes the kernel attach the
    // sender's credentials to each datagram, which TakeNotice then checks.
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    if (socket_ < 0 || ::setsockopt(socket_, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        error = SystemError("cannot create the socket", names.socketPath);
        Close();
        return false;
    }
    if (!socketName_.Bind(socket_, names.socketPath, error)) {
        Close();
        return false;
    }
    return true;
}

void LogReceiver::Close() {
    // The receiver that still holds the socket removes it; one whose socket another receiver
    // took over leaves it to that one. The block stays: a writer that keeps it mapped across a
    // restart of the window goes on writing into the block the next receiver opens. Only an
    // Open that failed before its socket was bound removes the block it has just made.
    const bool bound = !socketName_.Path().empty();
    if (socket_ >= 0) {
        socketName_.Remove();
        ::close(socket_);
        socket_ = -1;
    }
    if (view_) {
        ::munmap(const_cast<unsigned char*>(view_), kLogBlockSize);
        view_ = nullptr;
    }
    if (createdBlock_ && !bound) ::shm_unlink(names_.sharedMemory.c_str());
    socketName_ = platform::BoundSocketName();
    createdBlock_ = false;
}

// An empty span when closed, so ReadEngineLogRecord then refuses every offset.
std::span<const unsigned char> LogReceiver::Block() const {
    return view_ ? std::span<const unsigned char>(view_, kLogBlockSize) : std::span<const unsigned char>();
}

// Receives into 16 bytes, so a datagram longer than that is flagged by MSG_TRUNC. EINTR is
// retried. Any other failure, including no datagram waiting, gives None.
LogReceiver::Notice LogReceiver::TakeNotice(uint32_t& offset) {
    if (socket_ < 0) return Notice::None;
    unsigned char data[16];
    iovec part{data, sizeof data};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n = -1;
    do {
        n = ::recvmsg(socket_, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Notice::None;

    // The last credentials message wins. A datagram without credentials counts as not coming from
    // this user.
    bool fromThisUser = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
            c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
            ucred who{};
            std::memcpy(&who, CMSG_DATA(c), sizeof who);
            fromThisUser = who.uid == ::geteuid();
        }
    }
    // Bad also covers a datagram of 0 to 16 bytes that is not exactly 4, which DecodeNotice
    // refuses.
    if (!fromThisUser || (message.msg_flags & MSG_TRUNC) != 0) return Notice::Bad;
    return DecodeNotice(std::span<const unsigned char>(data, static_cast<std::size_t>(n)), offset)
               ? Notice::Offset
               : Notice::Bad;
}

// ---- writer

LogWriter::~LogWriter() {
    Close();
}

bool LogWriter::Open(const ChannelNames& names, std::string& error) {
    Close();
    names_ = names;
    // No O_CREAT, so the writer fails when no receiver has made the block.
    const int fd = ::shm_open(names.sharedMemory.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        error = SystemError("cannot open the shared memory (is the log window running?)", names.sharedMemory);
        return false;
    }
    struct stat st {};
    // The writer checks only the owner and the size, not the mode bits.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || st.st_size < static_cast<off_t>(kLogBlockSize)) {
        error = "the shared memory " + names.sharedMemory + " is not this user's block of " +
                std::to_string(kLogBlockSize) + " bytes";
        ::close(fd);
        return false;
    }
    void* view = ::mmap(nullptr, kLogBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED) {
        error = SystemError("cannot map the shared memory", names.sharedMemory);
        return false;
    }
    view_ = static_cast<unsigned char*>(view);
    // Left unbound: each notice is addressed to the socket path, so a receiver that later binds
    // the same path gets the notices sent after that.
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        error = SystemError("cannot create a socket for", names.socketPath);
        Close();
        return false;
    }
    return true;
}

void LogWriter::Close() {
    if (view_) {
        ::munmap(view_, kLogBlockSize);
        view_ = nullptr;
    }
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

// Example at offset 1048572: room is 3. "ab" fits (2 < 3), and its NUL lands in the block's last
// byte. "abc" does not fit; with allowCut, the indent byte and "abc" fill the block to its end
// with no NUL.
bool LogWriter::WriteRecord(uint64_t offset, int8_t indent, std::string_view text, bool allowCut,
                            std::string& error) {
    if (!view_) {
        error = "the shared memory is not open";
        return false;
    }
    if (offset >= kLogBlockSize) {
        error = "the offset " + std::to_string(offset) + " lies outside the block of " +
                std::to_string(kLogBlockSize) + " bytes";
        return false;
    }
    const std::size_t at = static_cast<std::size_t>(offset);
    const std::size_t room = kLogBlockSize - at - 1; // after the indent byte
    const bool fits = text.size() < room;            // the NUL too
    if (!fits && !allowCut) {
        // The size given counts the text plus the indent byte and the NUL.
        error = "a record of " + std::to_string(text.size() + 2) + " bytes at offset " +
                std::to_string(offset) + " does not fit in the block of " + std::to_string(kLogBlockSize) +
                " bytes";
        return false;
    }
    view_[at] = static_cast<unsigned char>(indent);
    const std::size_t count = fits ? text.size() : room;
    std::memcpy(view_ + at + 1, text.data(), count);
    if (fits) view_[at + 1 + count] = 0;
    return true;
}

bool LogWriter::SendNotice(uint32_t offset, std::string& error) {
    if (socket_ < 0) {
        error = "the channel is not open";
        return false;
    }
    const auto notice = EncodeNotice(offset);
    sockaddr_un address{};
    // The address is rebuilt for every notice from names_.socketPath.
    if (!platform::LocalSocketAddress(names_.socketPath, address, error)) return false;
    ssize_t n = -1;
    do {
        n = ::sendto(socket_, notice.data(), notice.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                     sizeof address);
    } while (n < 0 && errno == EINTR);
    // A short send fails, and so does a send with no receiver bound to the path; the errno reason
    // goes into `error`.
    if (n != static_cast<ssize_t>(notice.size())) {
        error = SystemError("cannot send the notice to", names_.socketPath);
        return false;
    }
    return true;
}

} // namespace dunmoral
