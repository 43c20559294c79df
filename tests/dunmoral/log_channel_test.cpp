/*
 * Tests the log channel between the engine and the window: the record layout read from the shared
 * block, the four-byte notice, and the writer and receiver that share a shared-memory block and a
 * datagram socket named from a suffix variable. Each fixture test resolves names of its own, opens
 * a receiver, then a writer, which writes a record at an offset and sends that offset as a notice.
 * The tests show that closing the last receiver removes the socket but keeps the block, so a
 * writer's mapping outlives a restart of the window.
 */
#include "dunmoral/log_channel.h"
#include "tests/platform/system_fixtures.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace dunmoral;

// A record is one indent byte, read as signed, followed by text up to a NUL; it is accepted only
// when the NUL lies inside the block.
TEST(EngineLogRecord, IsReadOnlyWhenItLiesWhollyInsideTheBlock) {
    // A 16-byte block: a record at 0, one that ends on the last byte, one without its NUL.
    std::array<unsigned char, 16> block{};
    // Four bytes with the literal's own NUL: 0x02, 'h', 'i', 0.
    const char head[] = "\x02hi";
    std::memcpy(block.data(), head, 4); // indent 2, "hi", NUL
    // 0xFE read as a signed byte gives the indent -2.
    block[8] = 0xFE;                    // indent -2 ...
    std::memcpy(block.data() + 9, "abcdef", 6);
    block[15] = 0; // ... "abcdef" and the NUL on the very last byte

    struct Case {
        uint64_t offset;
        bool ok;
        int indent;
        const char* text;
    };
    // Offset 14 reads block[14] = 'f' as the indent and stops on the NUL at 15, giving empty text;
    // offset 15 has no room left for a NUL after its indent byte; 1<<40 lies far past the block.
    const std::vector<Case> cases = {
        {0, true, 2, "hi"}, {8, true, -2, "abcdef"}, {14, true, 'f', ""}, // indent byte 'f', empty text
        {15, false, 0, ""}, {16, false, 0, ""},      {1ull << 40, false, 0, ""},
    };
    for (const Case& c : cases) {
        EngineLogRecord record;
        // A sentinel text, so that a refused read can be seen to leave the record untouched.
        record.text = "unchanged";
        EXPECT_EQ(ReadEngineLogRecord(block, c.offset, record), c.ok) << c.offset;
        if (c.ok) {
            EXPECT_EQ(record.indent, c.indent) << c.offset;
            EXPECT_EQ(record.text, c.text) << c.offset;
        } else {
            EXPECT_EQ(record.text, "unchanged") << c.offset;
        }
    }

    // A text that runs to the end of the block without a NUL has no end: nothing is read.
    block[15] = 'g';
    // The text at 8 now runs "abcdefg" to the end of the block, so no NUL is found.
    EngineLogRecord record;
    EXPECT_FALSE(ReadEngineLogRecord(block, 8, record));
}

TEST(EngineLogRecord, NoticeIsFourBytesLittleEndian) {
    // Little-endian: 0x01020304 becomes the bytes 4, 3, 2, 1.
    const auto bytes = EncodeNotice(0x01020304u);
    EXPECT_EQ(bytes, (std::array<unsigned char, 4>{4, 3, 2, 1}));
    uint32_t offset = 0;
    ASSERT_TRUE(DecodeNotice(bytes, offset));
    EXPECT_EQ(offset, 0x01020304u);
    const std::array<unsigned char, 5> tooLong{1, 2, 3, 4, 5};
    // Decoding takes exactly four bytes; both five and three are refused.
    EXPECT_FALSE(DecodeNotice(std::span<const unsigned char>(tooLong), offset));
    EXPECT_FALSE(DecodeNotice(std::span<const unsigned char>(tooLong.data(), 3), offset));
}

namespace {

// Every test gets a channel of its own, through the variable the programs read.
class Channel : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pid keeps names apart across processes and the counter across tests of one process;
        // for example, the second test of pid 4242 gets "test4242_2".
        static int counter = 0;
        const std::string suffix = "test" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        channel.emplace(kChannelSuffixVariable, suffix.c_str());
        std::string error;
        // Resolved after the variable is set, so the names carry this test's suffix.
        ASSERT_TRUE(ResolveChannelNames(true, names, error)) << error;
    }
    void TearDown() override {
        ::shm_unlink(names.sharedMemory.c_str());
        ::unlink(names.socketPath.c_str());
        channel.reset(); // the run's own channel again
    }

    static mode_t ModeOf(const std::string& path) {
        // lstat, so a symbolic link is not followed; 07777 stands for a missing file and never
        // matches the 0600 the tests expect.
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    }
    // Shared-memory names begin with '/', so they append directly to the folder.
    std::string ShmPath() const { return "/dev/shm" + names.sharedMemory; }

    std::optional<testing_support::ScopedEnv> channel;
    ChannelNames names;
};

} // namespace

TEST_F(Channel, NamesCarryTheSuffixAndRefuseOddOnes) {
    EXPECT_TRUE(names.sharedMemory.starts_with("/DBLOGMAPMEMtest"));
    EXPECT_TRUE(names.socketPath.find("/DBLogWindowClasstest") != std::string::npos);
    // A suffix with a path separator, a ".." or a space is refused with a message; the fixture's
    // ScopedEnv restores the variable afterwards.
    for (const char* bad : {"../x", "a b", "x/y"}) {
        ::setenv(kChannelSuffixVariable, bad, 1);
        ChannelNames other;
        std::string error;
        EXPECT_FALSE(ResolveChannelNames(true, other, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(Channel, WriterRecordReachesReceiverThroughOwnerOnlyChannel) {
    LogReceiver receiver;
    std::string error;
    ASSERT_TRUE(receiver.Open(names, error)) << error;
    EXPECT_EQ(ModeOf(ShmPath()), 0600u);
    EXPECT_EQ(ModeOf(names.socketPath), 0600u);
    EXPECT_EQ(receiver.Block().size(), kLogBlockSize);

    uint32_t offset = 0;
    // Nothing is queued before the first notice.
    EXPECT_EQ(receiver.TakeNotice(offset), LogReceiver::Notice::None);

    LogWriter writer;
    ASSERT_TRUE(writer.Open(names, error)) << error;
    // The arguments are offset, indent, text and whether to cut; the TAB and the byte 0xE9 come
    // back unchanged.
    ASSERT_TRUE(writer.WriteRecord(777, -1, "\tcaf\xE9", false, error)) << error;
    ASSERT_TRUE(writer.SendNotice(777, error)) << error;
    ASSERT_EQ(receiver.TakeNotice(offset), LogReceiver::Notice::Offset);
    EXPECT_EQ(offset, 777u);
    EngineLogRecord record;
    ASSERT_TRUE(ReadEngineLogRecord(receiver.Block(), offset, record));
    EXPECT_EQ(record.indent, -1);
    EXPECT_EQ(record.text, "\tcaf\xE9");

    // A datagram that is not a notice is dropped, and the next notice still comes through.
    const int raw = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, names.socketPath.c_str());
    const char junk[7] = "abcdef";
    // Seven bytes are not a four-byte notice; the receiver reports it as Bad and keeps the queue's
    // order.
    ASSERT_EQ(::sendto(raw, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&address), sizeof address), 7);
    ::close(raw);
    ASSERT_TRUE(writer.SendNotice(12, error)) << error;
    EXPECT_EQ(receiver.TakeNotice(offset), LogReceiver::Notice::Bad);
    EXPECT_EQ(receiver.TakeNotice(offset), LogReceiver::Notice::Offset);
    EXPECT_EQ(offset, 12u);

    writer.Close();
    receiver.Close();
    EXPECT_EQ(ModeOf(ShmPath()), 0600u); // the block stays for the next window
    EXPECT_EQ(::access(names.socketPath.c_str(), F_OK), -1);
    ASSERT_TRUE(writer.Open(names, error)) << error;
    // With the socket removed, the send fails and the error names the socket path.
    EXPECT_FALSE(writer.SendNotice(0, error)); // nobody listens any more
    EXPECT_NE(error.find(names.socketPath), std::string::npos) << error;
}

TEST_F(Channel, AWriterKeepsItsBlockAcrossARestartOfTheWindow) {
    std::string error;
    auto receiver = std::make_unique<LogReceiver>();
    ASSERT_TRUE(receiver->Open(names, error)) << error;
    LogWriter writer;
    ASSERT_TRUE(writer.Open(names, error)) << error;
    ASSERT_TRUE(writer.WriteRecord(0, 0, "before", false, error)) << error;
    ASSERT_TRUE(writer.SendNotice(0, error)) << error;
    uint32_t offset = 1;
    ASSERT_EQ(receiver->TakeNotice(offset), LogReceiver::Notice::Offset);

    // The window closes while the game runs on, and a new one starts.
    receiver.reset();
    ASSERT_TRUE(writer.WriteRecord(64, 0, "while closed", false, error)) << error;
    // No window is listening, so this notice is lost; the record stays in the block.
    EXPECT_FALSE(writer.SendNotice(64, error));
    LogReceiver again;
    // The new receiver opens the same kept block, which the writer still has mapped.
    ASSERT_TRUE(again.Open(names, error)) << error;

    // The writer goes on with the mapping it holds; the new window reads its next line.
    ASSERT_TRUE(writer.WriteRecord(128, 3, "after the restart", false, error)) << error;
    ASSERT_TRUE(writer.SendNotice(128, error)) << error;
    ASSERT_EQ(again.TakeNotice(offset), LogReceiver::Notice::Offset);
    EngineLogRecord record;
    ASSERT_TRUE(ReadEngineLogRecord(again.Block(), offset, record));
    EXPECT_EQ(record.indent, 3);
    EXPECT_EQ(record.text, "after the restart");
    // The lost notice at 64 was never queued for the new window.
    EXPECT_EQ(again.TakeNotice(offset), LogReceiver::Notice::None);
}

TEST_F(Channel, WriterRefusesRecordsPastTheBlockUnlessToldToCut) {
    LogReceiver receiver;
    LogWriter writer;
    std::string error;
    ASSERT_TRUE(receiver.Open(names, error)) << error;
    ASSERT_TRUE(writer.Open(names, error)) << error;

    // The indent byte goes at last, six text bytes follow, and the NUL lands at kLogBlockSize - 1.
    const uint64_t last = kLogBlockSize - 8;
    EXPECT_TRUE(writer.WriteRecord(last, 0, "123456", false, error)) << error; // ends on the last byte
    EngineLogRecord record;
    ASSERT_TRUE(ReadEngineLogRecord(receiver.Block(), last, record));
    EXPECT_EQ(record.text, "123456");

    // Seven text bytes would put the NUL one byte past the block.
    EXPECT_FALSE(writer.WriteRecord(last, 0, "1234567", false, error));
    EXPECT_NE(error.find("does not fit"), std::string::npos);
    // An offset at the block's end is refused even when cutting is allowed.
    EXPECT_FALSE(writer.WriteRecord(kLogBlockSize, 0, "", true, error));

    // Cutting makes the write succeed, but the record it leaves has no NUL inside the block, so
    // the reader refuses it.
    ASSERT_TRUE(writer.WriteRecord(last, 0, "1234567", true, error)) << error;
    EXPECT_FALSE(ReadEngineLogRecord(receiver.Block(), last, record));
}

TEST_F(Channel, ReceiverRefusesABlockOthersCanReach) {
    // O_EXCL makes the test the creator, so the receiver finds a block that is already there with
    // mode 0644.
    const int fd = ::shm_open(names.sharedMemory.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0644), 0);
    ASSERT_EQ(::ftruncate(fd, kLogBlockSize), 0);
    ::close(fd);

    LogReceiver receiver;
    std::string error;
    EXPECT_FALSE(receiver.Open(names, error));
    EXPECT_NE(error.find("private"), std::string::npos) << error;
    EXPECT_EQ(ModeOf(ShmPath()), 0644u); // left as it was found
}

TEST_F(Channel, SecondReceiverTakesOverAndTheLastOneRemovesTheSocket) {
    LogReceiver first;
    LogReceiver second;
    std::string error;
    ASSERT_TRUE(first.Open(names, error)) << error;
    ASSERT_TRUE(second.Open(names, error)) << error;

    LogWriter writer;
    ASSERT_TRUE(writer.Open(names, error)) << error;
    ASSERT_TRUE(writer.WriteRecord(0, 0, "to the newest", false, error));
    ASSERT_TRUE(writer.SendNotice(0, error)) << error;
    uint32_t offset = 1;
    // Notices go only to the newest receiver, which holds the socket.
    EXPECT_EQ(first.TakeNotice(offset), LogReceiver::Notice::None);
    EXPECT_EQ(second.TakeNotice(offset), LogReceiver::Notice::Offset);

    // The first one closing leaves the channel to the second.
    first.Close();
    // The first receiver's Close does not remove the socket that the second one still uses.
    EXPECT_EQ(::access(names.socketPath.c_str(), F_OK), 0);
    EXPECT_EQ(::access(ShmPath().c_str(), F_OK), 0);
    ASSERT_TRUE(writer.SendNotice(0, error)) << error;
    EXPECT_EQ(second.TakeNotice(offset), LogReceiver::Notice::Offset);

    second.Close();
    EXPECT_EQ(::access(names.socketPath.c_str(), F_OK), -1);
    EXPECT_EQ(::access(ShmPath().c_str(), F_OK), 0);
}
