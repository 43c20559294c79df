#pragma once
// The channel between the engine (the writer) and the log window (the receiver).
//
// The shared memory "DBLOGMAPMEM" (POSIX name "/DBLOGMAPMEM"), kLogBlockSize bytes, mode 0600,
// holds the records: at any offset, one signed byte (the indentation level) and the text in
// Windows-1252, ended by a NUL. The receiver creates it (or opens the one that exists, when it
// is the user's own, private and big enough) and only ever reads it. The block outlives the
// receiver: when the window closes and starts again, the new one opens the same block, so a
// writer that keeps its mapping writes on into it and only has to send its notices to the
// socket path again (a notice sent while no window runs is refused and that line is lost).
//
// After writing a record the writer sends a notice: one datagram of 4 bytes, the record's
// offset as an unsigned little-endian number, to the Unix datagram socket
// "DBLogWindowClass" in the user's runtime folder ($XDG_RUNTIME_DIR, or /tmp/dunmoral-<uid>
// with mode 0700 when that is not set). The socket is mode 0600. The receiver reads the
// record when it takes the notice, not when it was sent.
//
// The environment variable DUNMORAL_CHANNEL, when set, is appended to both names (letters,
// digits, ".", "_" and "-" only), so that test runs beside each other get channels of their own.
#include "platform/local_channel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dunmoral {

inline constexpr std::size_t kLogBlockSize = 1048576;
inline constexpr std::string_view kSharedMemoryName = "DBLOGMAPMEM";
inline constexpr std::string_view kWindowClassName = "DBLogWindowClass";
inline constexpr const char* kChannelSuffixVariable = "DUNMORAL_CHANNEL";
inline constexpr std::size_t kNoticeBytes = 4;

struct ChannelNames {
    std::string sharedMemory; // POSIX name, with its leading "/"
    std::string socketPath;   // full path of the socket
};

// The names of this user's channel. `makeFolder` creates the fallback runtime folder when it
// is missing (the receiver does; a writer expects it). False with a reason when the suffix is
// not allowed or the folder is not the user's own private folder.
bool ResolveChannelNames(bool makeFolder, ChannelNames& names, std::string& error);

struct EngineLogRecord {
    int8_t indent = 0;
    std::string text; // without its NUL
};

// Reads the record at `offset`. False, with nothing read, when the offset lies outside the
// block or no NUL ends the text before the block's end.
bool ReadEngineLogRecord(std::span<const unsigned char> block, uint64_t offset, EngineLogRecord& record);

std::array<unsigned char, kNoticeBytes> EncodeNotice(uint32_t offset);
// False for a datagram that is not exactly one notice.
bool DecodeNotice(std::span<const unsigned char> datagram, uint32_t& offset);

// The receiving end: the read-only view of the block and the socket of the notices.
class LogReceiver {
  public:
    LogReceiver() = default;
    ~LogReceiver();
    LogReceiver(const LogReceiver&) = delete;
    LogReceiver& operator=(const LogReceiver&) = delete;

    bool Open(const ChannelNames& names, std::string& error);
    // Removes the socket, unless another receiver has taken it over since (that one then
    // removes it when it closes). The block is kept for the writers and the next receiver.
    void Close();
    bool IsOpen() const { return view_ != nullptr; }

    // Readable when notices are waiting (for the window's event loop).
    int NoticeDescriptor() const { return socket_; }
    std::span<const unsigned char> Block() const;

    enum class Notice { None, Offset, Bad };
    // Takes the next waiting datagram without blocking. Bad: not a notice, or not sent by
    // this user; it is dropped.
    Notice TakeNotice(uint32_t& offset);

  private:
    ChannelNames names_;
    const unsigned char* view_ = nullptr;
    bool createdBlock_ = false;
    int socket_ = -1;
    platform::BoundSocketName socketName_;
};

// The writing end, as the engine uses it.
class LogWriter {
  public:
    LogWriter() = default;
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Opens the receiver's block for writing; false when there is none (no receiver has run
    // since the block was last removed).
    bool Open(const ChannelNames& names, std::string& error);
    void Close();

    // Writes a record at `offset`. A record that does not lie wholly inside the block is
    // refused, unless `allowCut`: then the bytes that fit are written, without the NUL.
    bool WriteRecord(uint64_t offset, int8_t indent, std::string_view text, bool allowCut,
                     std::string& error);
    // Sends the notice of a record; any offset may be sent (the receiver checks it).
    bool SendNotice(uint32_t offset, std::string& error);

  private:
    ChannelNames names_;
    unsigned char* view_ = nullptr;
    int socket_ = -1;
};

} // namespace dunmoral
