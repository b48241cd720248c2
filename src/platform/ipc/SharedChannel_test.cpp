/*
 * Checks shared channels from both ends. Blocks from Create are examined as files under /dev/shm
 * and read by a helper process, while hand-made objects give Open and Create blocks that are too
 * small, inconsistent or open to other users. Tests that leave a raw object behind unlink it
 * themselves, because a channel got through Open removes nothing when it closes. The last test
 * drives the underlying mapped file directly.
 */
#include "platform/ipc/SharedChannel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace qc::ipc;

namespace {
// The tag keeps tests of one process apart, and the process id keeps concurrent runs apart, since
// all share one /dev/shm.
std::string UniqueName(const char* what) {
    return std::string("qc-test-") + what + "-" + std::to_string(::getpid());
}

// Gives null if file 0 or its first view is missing; callers use the result unchecked, so they
// first assert that the channel exists.
unsigned char* DataOf(SharedChannel* channel) {
    MappedFile* file = SharedChannel::GetFile(channel, 0);
    void* view = file ? file->GetView(0) : nullptr;
    return view ? static_cast<unsigned char*>(view) + SharedChannel::DataOffset() : nullptr;
}

// Makes a raw shared object with given bytes and mode, as another (or a broken) creator would.
void MakeRawObject(const std::string& name, const std::string& bytes, mode_t mode = 0600) {
    std::string path = "/" + name;
    ::shm_unlink(path.c_str());
    // O_EXCL fails on a leftover name, hence the unlink before it. The wanted mode is set
    // afterwards by fchmod because the umask filters the one given here: 0666 under umask 022
    // would become 0644.
    int fd = ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::fchmod(fd, mode);
    ::close(fd);
}

std::string HeaderBytes(std::uint32_t headerSize, std::uint64_t total, const std::string& mutexName,
                        const std::string& eventName) {
    SharedChannelHeader h;
    h.headerSize = headerSize;
    h.totalSize = total;
    // Each ASCII character widens to one 16-bit unit. The length is not checked, so a name must
    // fit its header field.
    for (size_t i = 0; i < mutexName.size(); ++i)
        h.mutexName[i] = char16_t(mutexName[i]);
    for (size_t i = 0; i < eventName.size(); ++i)
        h.eventName[i] = char16_t(eventName[i]);
    unsigned char bytes[kChannelHeaderSize];
    h.ToBytes(bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}
} // namespace

TEST(SharedChannel, BlockLayoutAndASecondProcessReadsTheValue) {
    const std::string name = UniqueName("value");
    SharedChannelPtr channel(SharedChannel::Create(name, 8, false));
    ASSERT_TRUE(channel);
    const std::uint64_t value = 0x1122334455667788ull;
    std::memcpy(DataOf(channel.get()), &value, 8);

    const fs::path object = "/dev/shm/" + name;
    std::string bytes = qc::test::ReadFileBytes(object);
    // 172 header bytes plus the 8 data bytes asked for.
    ASSERT_EQ(bytes.size(), 180u);
    // The explicit length 12 is needed: without it the string would end at the first zero byte.
    EXPECT_EQ(bytes.substr(0, 12),
              std::string("\xac\x00\x00\x00\xb4\x00\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(bytes.substr(12, 160), std::string(160, '\0')); // no synchronisation names
    struct stat st {};
    ASSERT_EQ(::stat(object.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The channel must still be open here, as closing it removes the name the helper looks up.
    auto result = qc::test::RunCommand({QC_IPC_HELPER, "read", name});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::to_string(value) + "\n");

    // release() gives up ownership first, so the smart pointer does not close the channel a second
    // time.
    SharedChannel::Close(channel.release());
    EXPECT_FALSE(fs::exists(object));
    EXPECT_EQ(qc::test::RunCommand({QC_IPC_HELPER, "read", name}).exitCode, 1);
}

TEST(SharedChannel, SynchronisationObjectsAreNamedSemaphoresRemovedOnClose) {
    const std::string name = UniqueName("sync");
    SharedChannelPtr channel(SharedChannel::Create(name, 16, true));
    ASSERT_TRUE(channel);
    ASSERT_NE(channel->GetMutex(), nullptr);
    ASSERT_NE(channel->GetEvent(), nullptr);
    const std::string mutexName = channel->GetHeader().MutexName();
    const std::string eventName = channel->GetHeader().EventName();
    for (const std::string& n : {mutexName, eventName}) {
        EXPECT_EQ(n.size(), 32u);
        EXPECT_EQ(n.find_first_not_of("0123456789ABCDEF"), std::string::npos) << n;
        // glibc keeps a named semaphore as a file with the prefix "sem." in /dev/shm.
        EXPECT_TRUE(fs::exists("/dev/shm/sem." + n));
    }
    EXPECT_NE(mutexName, eventName);
    // The mutex starts free, the event not set.
    EXPECT_EQ(::sem_trywait(channel->GetMutex()), 0);
    ::sem_post(channel->GetMutex());
    EXPECT_NE(::sem_trywait(channel->GetEvent()), 0);

    {
        // The inner scope closes this reader while the creator's channel is still open, so the
        // checks after it see the effect of the reader's close alone.
        SharedChannelPtr opened(SharedChannel::Open(name));
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->GetHeader().MutexName(), mutexName);
        EXPECT_NE(opened->GetMutex(), nullptr);
        EXPECT_NE(opened->GetEvent(), nullptr);
    }
    // A reader's close removes nothing.
    EXPECT_TRUE(fs::exists("/dev/shm/" + name));
    EXPECT_TRUE(fs::exists("/dev/shm/sem." + mutexName));

    SharedChannel::Close(channel.release());
    EXPECT_FALSE(fs::exists("/dev/shm/" + name));
    EXPECT_FALSE(fs::exists("/dev/shm/sem." + mutexName));
    EXPECT_FALSE(fs::exists("/dev/shm/sem." + eventName));
}

TEST(SharedChannel, OpenCopiesOnlyTheBlocksOwnHeaderSize) {
    const std::string name = UniqueName("hdr100");
    const std::string mutexName(32, 'A'), eventName(32, 'B');
    // The header claims 100 bytes, but the block has the full 172 plus 8 of data, so the total of
    // 180 is true.
    MakeRawObject(name, HeaderBytes(100, 180, mutexName, eventName) + std::string(8, '\x07'));
    SharedChannelPtr channel(SharedChannel::Open(name));
    ASSERT_TRUE(channel);
    const SharedChannelHeader& h = channel->GetHeader();
    EXPECT_EQ(h.headerSize, 100u);
    EXPECT_EQ(h.totalSize, 180u);
    EXPECT_EQ(h.MutexName(), mutexName);
    // Those 8 bytes hold four 16-bit units, so the name is cut to four letters.
    EXPECT_EQ(h.EventName(), "BBBB"); // bytes 92..99 only
    EXPECT_EQ(channel->GetEvent(), nullptr);
    // The data still starts at 172, not at the claimed 100, where a byte of the event name would
    // be read instead.
    EXPECT_EQ(DataOf(channel.get())[0], 7);
    channel.reset();
    ::shm_unlink(("/" + name).c_str());
}

TEST(SharedChannel, BadBlocksAndNamesGiveNull) {
    const std::string name = UniqueName("bad");
    // The objects with a full header are 180 bytes long, so a total of 1000 is too large and 100
    // is below the 172-byte header. In the last case the sizes agree, which leaves the mode as the
    // only ground for refusal.
    struct Case {
        const char* what;
        std::string bytes;
        mode_t mode;
    } cases[] = {
        {"shorter than 12 bytes", std::string(8, '\0'), 0600},
        {"total beyond the object", HeaderBytes(172, 1000, "", "") + std::string(8, '\0'), 0600},
        {"total below the header", HeaderBytes(172, 100, "", "") + std::string(8, '\0'), 0600},
        {"total far beyond 4 GiB", HeaderBytes(172, ~0ull, "", "") + std::string(8, '\0'), 0600},
        {"open to other users", HeaderBytes(172, 180, "", "") + std::string(8, '\0'), 0644},
    };
    for (const auto& c : cases) {
        MakeRawObject(name, c.bytes, c.mode);
        SharedChannel* channel = SharedChannel::Open(name);
        EXPECT_EQ(channel, nullptr) << c.what;
        SharedChannel::Close(channel);
        ::shm_unlink(("/" + name).c_str());
    }
    // None of these can name a single entry directly in /dev/shm.
    for (const char* bad : {"", "a/b", "/lead", ".", ".."}) {
        EXPECT_EQ(SharedChannel::Create(bad, 8, false), nullptr) << bad;
        EXPECT_EQ(SharedChannel::Open(bad), nullptr) << bad;
    }
    EXPECT_EQ(SharedChannel::Create(name, kMaxChannelDataSize + 1, false), nullptr);
    EXPECT_EQ(SharedChannel::Open(UniqueName("missing")), nullptr);
    EXPECT_EQ(SharedChannel::GetFile(nullptr, 0), nullptr);
    SharedChannel::Close(nullptr);
}

TEST(SharedChannel, StaleNameOfACrashedCreatorIsReusedOnlyWhenOurs) {
    const std::string name = UniqueName("stale");
    // Mode 0600 and the same user make this leftover one that Create may take over.
    MakeRawObject(name, std::string(50, 'x')); // left behind, too small
    SharedChannelPtr channel(SharedChannel::Create(name, 8, false));
    ASSERT_TRUE(channel);
    EXPECT_EQ(fs::file_size("/dev/shm/" + name), 180u);
    EXPECT_EQ(qc::test::ReadFileBytes("/dev/shm/" + name).substr(0, 4),
              std::string("\xac\0\0\0", 4));
    channel.reset();
    EXPECT_FALSE(fs::exists("/dev/shm/" + name));

    MakeRawObject(name, std::string(50, 'x'), 0666); // not closed to others: refused, left as it is
    EXPECT_EQ(SharedChannel::Create(name, 8, false), nullptr);
    // Still 50 bytes: the refusal came before any resizing.
    EXPECT_EQ(fs::file_size("/dev/shm/" + name), 50u);
    ::shm_unlink(("/" + name).c_str());
}

TEST(SharedChannel, RemoveFileClosesThatFile) {
    const std::string name = UniqueName("remove");
    SharedChannelPtr channel(SharedChannel::Create(name, 8, false));
    ASSERT_TRUE(channel);
    MappedFile* file = SharedChannel::GetFile(channel.get(), 0);
    ASSERT_NE(file, nullptr);
    // The channel object outlives its file, so the smart pointer later closes a channel with no
    // file 0.
    SharedChannel::RemoveFile(channel.get(), file);
    EXPECT_EQ(SharedChannel::GetFile(channel.get(), 0), nullptr);
    EXPECT_FALSE(fs::exists("/dev/shm/" + name));
}

TEST(MappedFile, NamesViewsAndBounds) {
    MappedFile file;
    // With no name given, the file makes up a 32-character one.
    ASSERT_TRUE(file.Create(PAGE_READWRITE, nullptr, 10000));
    EXPECT_EQ(file.GetName().size(), 32u);
    EXPECT_TRUE(file.Create(PAGE_READWRITE, "other", 5)); // already held: unchanged
    EXPECT_EQ(file.GetName().size(), 32u);

    auto* whole = static_cast<unsigned char*>(file.MapView(FILE_MAP_ALL_ACCESS, 0, 0, true));
    ASSERT_NE(whole, nullptr);
    whole[5000] = 42;
    // mmap takes only page-aligned offsets; with 4096-byte pages, offset 5000 lies 904 bytes into
    // the second page, and the returned pointer must still address byte 5000 itself.
    auto* part = static_cast<unsigned char*>(
        file.MapView(FILE_MAP_READ, 5000, 10, false)); // unaligned offset
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part[0], 42);
    EXPECT_EQ(file.GetView(1), part);
    EXPECT_EQ(file.GetView(2), nullptr);

    // 9995 + 10 = 10005, beyond the 10000 bytes.
    EXPECT_EQ(file.MapView(FILE_MAP_READ, 9995, 10, false), nullptr); // runs past the end
    // Size 0 asks for everything from the offset on, as in the first view, but at 10000 nothing is
    // left.
    EXPECT_EQ(file.MapView(FILE_MAP_READ, 10000, 0, false), nullptr);
    int local = 0;
    file.UnmapView(&local); // unknown: ignored
    EXPECT_EQ(file.GetViewCount(), 2u);
    file.UnmapView(whole);
    // Removing view 0 moves the later one down from index 1, so an index is not a lasting handle
    // to a view.
    EXPECT_EQ(file.GetView(0), part);

    MappedFile reader;
    ASSERT_TRUE(reader.Open(FILE_MAP_READ, file.GetName().c_str()));
    EXPECT_FALSE(reader.IsCreator());
    EXPECT_EQ(reader.MapView(FILE_MAP_ALL_ACCESS, 0, 8, false), nullptr); // opened for reading only
    // The name is saved because it is still needed after the file is closed.
    std::string name = file.GetName();
    reader.Close();
    file.Close();
    EXPECT_FALSE(fs::exists("/dev/shm/" + name));
    EXPECT_FALSE(reader.Open(FILE_MAP_READ, name.c_str()));
}
