/*
 * Checks that compound files written through the storage interfaces read back the same, and that
 * naming, locking, replacement and access modes keep their rules. A typical test builds a file
 * with Create and WriteStream, lets the smart pointers release it at the end of a block, and looks
 * at the path again through Open. That release matters: a new file appears at its path only when
 * its root goes, and an exclusive holder keeps other opens out. The parameterised tests run once
 * for version 3 and once for version 4 files.
 */
#include "platform/compound_file/CompoundFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "TestEnvironment.h"
#include "platform/compound_file/CompoundFileTestSupport.h"

namespace cfb {
namespace {

using qc::test::TestRoot;
namespace fs = std::filesystem;

// Equal arguments give equal bytes, so a test can compute the expected content again instead of
// keeping it. With one seed a shorter pattern is the start of a longer one, which is why the
// callers vary the seed.
std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::mt19937 rng(seed);
    for (auto& c : s)
        c = char(rng());
    return s;
}

// Returns a writable root, replacing what is at the path once that root is released. EXPECT is
// used because ASSERT cannot leave a function that returns a value, so after a failure the test
// goes on with the pointer as it is.
IStoragePtr Create(const std::string& path, bool large) {
    IStoragePtr root;
    STGOPTIONS options;
    options.ulSectorSize = 4096;
    EXPECT_EQ(StgCreateStorageEx(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                 large ? STGFMT_DOCFILE : STGFMT_STORAGE,
                                 large ? &options : nullptr, &root),
              S_OK);
    return root;
}

// Files of both sector sizes are opened with the same arguments; nothing here tells the reader
// which one to expect. The default mode shuts out every other open until the root is released.
IStoragePtr Open(const std::string& path, DWORD mode = STGM_READ | STGM_SHARE_EXCLUSIVE) {
    IStoragePtr root;
    EXPECT_EQ(StgOpenStorageEx(path, mode, STGFMT_STORAGE, nullptr, &root), S_OK);
    return root;
}

// The name must be new in the storage, since no STGM_CREATE is passed. The stream is released on
// return, so the caller may open or destroy the element at once. A failed ASSERT leaves only this
// helper, not the test.
void WriteStream(IStorage& storage, const std::string& name, const std::string& data) {
    IStreamPtr stream;
    ASSERT_EQ(storage.CreateStream(name, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(data.data(), ULONG(data.size()), &written), S_OK);
    // S_OK alone would not reveal a short write.
    ASSERT_EQ(written, data.size());
}

// The parameter goes to Create as large: false gives version 3, true gives version 4.
class CompoundFileVersions : public ::testing::TestWithParam<bool> {};

// Streams on each side of the mini-stream cutoff and of sector sizes survive a close and re-open.
TEST_P(CompoundFileVersions, TreeAndStreamsRoundTrip) {
    const std::string path = (TestRoot() / "tree.cfb").string();
    // 63 to 65 surround the 64-byte mini sector. 70000 bytes take 137 sectors of 512, more than
    // the 128 entries that one FAT sector holds.
    const std::vector<std::size_t> sizes{0,   1,    63,   64,   65,    511,
                                         512, 4095, 4096, 4097, 70000, 1048576};
    {
        IStoragePtr root = Create(path, GetParam());
        for (int layer = 0; layer < 3; ++layer) {
            IStoragePtr sub;
            ASSERT_EQ(root->CreateStorage("Layer" + std::to_string(layer),
                                          STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &sub),
                      S_OK);
            for (std::size_t size : sizes)
                WriteStream(*sub, "S" + std::to_string(size),
                            Pattern(size, unsigned(size + layer)));
        }
        // Sizes run from 0 to 390 bytes in steps of 10, so all of these streams lie below the
        // cutoff.
        for (int i = 0; i < 40; ++i)
            WriteStream(*root, "Item" + std::to_string(i), Pattern(i * 10, i));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    IStoragePtr root = Open(path);
    std::vector<STATSTG> top;
    ASSERT_EQ(root->EnumElements(&top), S_OK);
    // Three layers and 40 items; streams inside the layers are not counted.
    EXPECT_EQ(top.size(), 43u);
    for (int layer = 0; layer < 3; ++layer) {
        IStoragePtr sub;
        // Created as "Layer0" and opened as "layer0", so the look-up has to ignore case here and
        // for the streams below.
        ASSERT_EQ(root->OpenStorage("layer" + std::to_string(layer),
                                    STGM_READ | STGM_SHARE_EXCLUSIVE, &sub),
                  S_OK);
        for (std::size_t size : sizes) {
            IStreamPtr stream;
            ASSERT_EQ(sub->OpenStream("s" + std::to_string(size), STGM_READ | STGM_SHARE_EXCLUSIVE,
                                      &stream),
                      S_OK);
            // The seed includes the layer, so a stream taken from the wrong layer would not match:
            // size 512 has seed 512 in layer 0 and 513 in layer 1.
            EXPECT_EQ(ReadAll(*stream), Pattern(size, unsigned(size + layer))) << size;
        }
    }
    EXPECT_EQ(MajorVersionOf(path), GetParam() ? 4 : 3);
}

// Growing and shrinking across the cutoff keeps the bytes; reads never see stale data of freed
// sectors.
TEST_P(CompoundFileVersions, StreamsGrowShrinkAndMoveBetweenMiniAndRegular) {
    const std::string path = (TestRoot() / "resize.cfb").string();
    // Holds what the stream should contain; each step changes both and then compares them.
    std::string model;
    {
        IStoragePtr root = Create(path, GetParam());
        // A neighbour that is never touched again. Its check at the end shows whether resizing
        // Data wrote into sectors of another stream.
        WriteStream(*root, "Other", Pattern(9000, 7));
        IStreamPtr s;
        ASSERT_EQ(root->CreateStream("Data", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &s), S_OK);
        // The fixed seed makes every run take the same 200 steps, so a reported step number can be
        // reproduced. Adding, removing or reordering draws changes the whole sequence.
        std::mt19937 rng(3);
        for (int step = 0; step < 200; ++step) {
            const std::size_t offset = rng() % 9000;
            if (rng() % 4 == 0) {
                // Sizes go up to 8999, a little over twice the cutoff, so the stream is moved both
                // ways many times.
                const std::size_t size = rng() % 9000;
                ASSERT_EQ(s->SetSize(size), S_OK);
                // Bytes gained by growing must read as zero, even where the sectors held data
                // before.
                model.resize(size, '\0');
            } else {
                const std::string bytes = Pattern(rng() % 3000, unsigned(step));
                // ReadAll at the end of the previous step left the position at the end of the
                // stream, so each write has to seek first.
                ASSERT_EQ(s->Seek(LONGLONG(offset), STREAM_SEEK_SET, nullptr), S_OK);
                ASSERT_EQ(s->Write(bytes.data(), ULONG(bytes.size()), nullptr), S_OK);
                // A write past the end leaves a gap that must read as zeros. With 1000 bytes
                // present, writing 100 at offset 5000 gives 5100, and 1000 to 4999 are zero. The
                // model must grow first, because replace throws when the offset lies beyond the
                // end.
                if (model.size() < offset + bytes.size())
                    model.resize(offset + bytes.size(), '\0');
                model.replace(offset, bytes.size(), bytes);
            }
            ASSERT_EQ(ReadAll(*s), model) << "step " << step;
        }
    }
    IStoragePtr root = Open(path);
    IStreamPtr s;
    ASSERT_EQ(root->OpenStream("Data", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
    EXPECT_EQ(ReadAll(*s), model);
    ASSERT_EQ(root->OpenStream("Other", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
    EXPECT_EQ(ReadAll(*s), Pattern(9000, 7));
}

// Freed sectors are used again, so rewriting a stream does not grow the file.
TEST_P(CompoundFileVersions, FreedSectorsAreReused) {
    const std::string path = (TestRoot() / "reuse.cfb").string();
    {
        IStoragePtr root = Create(path, GetParam());
        // One stream goes to regular sectors and the next, below the cutoff, to the mini stream,
        // so both kinds of free space are tested.
        WriteStream(*root, "A", Pattern(200000, 1));
        WriteStream(*root, "Small", Pattern(3000, 1));
    }
    const auto before = fs::file_size(path);
    {
        IStoragePtr root = Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        // Both streams are removed before the new ones are written; the other way round the file
        // would need room for old and new together.
        ASSERT_EQ(root->DestroyElement("A"), S_OK);
        ASSERT_EQ(root->DestroyElement("Small"), S_OK);
        WriteStream(*root, "B", Pattern(200000, 2));
        WriteStream(*root, "Small2", Pattern(3000, 2));
    }
    // Exact equality can be asked for because the new streams have the same sizes and number as
    // the removed ones.
    EXPECT_EQ(fs::file_size(path), before);
    IStoragePtr root = Open(path);
    IStreamPtr s;
    EXPECT_EQ(root->OpenStream("A", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), STG_E_FILENOTFOUND);
    ASSERT_EQ(root->OpenStream("B", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
    EXPECT_EQ(ReadAll(*s), Pattern(200000, 2));
}

// The generated suffixes let one version be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(V3AndV4, CompoundFileVersions, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "V4" : "V3"; });

TEST(CompoundFile, NamesFollowTheElementRules) {
    const std::string path = (TestRoot() / "names.cfb").string();
    IStoragePtr root = Create(path, false);
    IStoragePtr sub;
    ASSERT_EQ(root->CreateStorage("Layer0", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &sub), S_OK);
    IStoragePtr other;
    IStreamPtr stream;
    // Storages and streams share one set of names: an exact repeat, another case and an element of
    // the other kind are all refused.
    EXPECT_EQ(root->CreateStorage("Layer0", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &other),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->CreateStorage("LAYER0", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &other),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->CreateStream("layer0", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream),
              STG_E_FILEALREADYEXISTS);
    // Covers the four forbidden characters, the empty name and a name of 32 characters, one more
    // than allowed.
    for (const char* bad : {"a/b", "a\\b", "a:b", "a!b", "", "0123456789012345678901234567890X"})
        EXPECT_EQ(root->CreateStream(bad, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream),
                  STG_E_INVALIDNAME)
            << bad;
    // 31 characters is the longest name: with the terminating zero it fills the 64-byte name field
    // of a directory entry.
    EXPECT_EQ(root->CreateStream("0123456789012345678901234567890",
                                 STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream),
              S_OK);
    // Case-insensitive beyond ASCII, by the simple upper-case mapping.
    stream.reset();
    ASSERT_EQ(root->CreateStream("Straße-é", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream), S_OK);
    stream.reset();
    // The letter ß stays as it is, because its upper-case form SS is two characters and the simple
    // mapping goes one to one; é does map to É.
    EXPECT_EQ(root->OpenStream("STRAßE-É", STGM_READ | STGM_SHARE_EXCLUSIVE, &stream), S_OK);

    // Ordering: length first, then upper-cased units.
    EXPECT_LT(CompareElementNames(u"Zz", u"aaa"), 0);
    // Zero means the same name. In the next line the lengths are equal, so the third unit decides,
    // C before D.
    EXPECT_EQ(CompareElementNames(u"abc", u"ABC"), 0);
    EXPECT_LT(CompareElementNames(u"abc", u"ABD"), 0);
}

TEST(CompoundFile, OpensAreExclusive) {
    const std::string path = (TestRoot() / "lock.cfb").string();
    {
        // A new file is not at its path yet, and still cannot be opened a second time.
        IStoragePtr root = Create(path, false);
        IStoragePtr again;
        EXPECT_EQ(StgOpenStorageEx(path, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, nullptr, &again),
                  STG_E_SHAREVIOLATION);
        // The same file under another spelling: the extra "." stays in the string, so comparing
        // path strings would not be enough to refuse it.
        EXPECT_EQ(StgOpenStorageEx((TestRoot() / "." / "lock.cfb").string(),
                                   STGM_READ | STGM_SHARE_EXCLUSIVE, 0, nullptr, &again),
                  STG_E_SHAREVIOLATION);
    }
    {
        // Replacing an existing file keeps it locked while the new one is written.
        IStoragePtr root = Create(path, false);
        IStoragePtr sub;
        ASSERT_EQ(root->CreateStorage("Sub", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &sub), S_OK);
        IStoragePtr again;
        EXPECT_EQ(StgOpenStorageEx(path, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, nullptr, &again),
                  STG_E_SHAREVIOLATION);
        // The element is open through sub: a second open is refused.
        EXPECT_EQ(root->OpenStorage("Sub", STGM_READ | STGM_SHARE_EXCLUSIVE, &again),
                  STG_E_ACCESSDENIED);
        // Releasing the only holder makes the element free to be opened again, while root stays
        // open throughout.
        sub.reset();
        EXPECT_EQ(root->OpenStorage("Sub", STGM_READ | STGM_SHARE_EXCLUSIVE, &again), S_OK);
    }
    IStoragePtr first = Open(path);
    IStoragePtr second;
    // Two readers also exclude each other when the mode is exclusive; the refusal does not depend
    // on anyone writing.
    EXPECT_EQ(StgOpenStorageEx(path, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, nullptr, &second),
              STG_E_SHAREVIOLATION);
    first.reset();
    EXPECT_EQ(StgOpenStorageEx(path, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, nullptr, &second), S_OK);
}

// Read-only "deny write" opens (programs reading the same installed file at once) share the file;
// while any of them reads it, no exclusive open and no writer gets it, and an exclusive holder
// keeps them out in turn.
TEST(CompoundFile, DenyWriteReadersShareTheFile) {
    const std::string path = (TestRoot() / "shared.cfb").string();
    {
        IStoragePtr root = Create(path, false);
        WriteStream(*root, "Data", "shared");
    }
    const DWORD beside = STGM_READ | STGM_SHARE_DENY_WRITE;
    IStoragePtr first = Open(path, beside), second = Open(path, beside);
    // Open only records a failure, so the test stops here before a null root is used.
    ASSERT_TRUE(first && second);
    // The braced list holds copies of both pointers. They go away with the loop, so the resets
    // further down really drop the last references.
    for (const IStoragePtr& reader : {first, second}) {
        IStreamPtr s;
        ASSERT_EQ(reader->OpenStream("Data", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
        std::string back(6, '\0');
        ULONG got = 0;
        ASSERT_EQ(s->Read(back.data(), ULONG(back.size()), &got), S_OK);
        // Cut to the count that was read, so a short read shows up as a mismatch.
        EXPECT_EQ(back.substr(0, got), "shared");
    }
    IStoragePtr other;
    EXPECT_EQ(StgOpenStorageEx(path, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, nullptr, &other),
              STG_E_SHAREVIOLATION);
    EXPECT_EQ(StgOpenStorageEx(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, nullptr, &other),
              STG_E_SHAREVIOLATION);
    // Creating over the file counts as writing, so the readers block it although the new content
    // would not touch the old file until release.
    EXPECT_EQ(StgCreateStorageEx(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                 STGFMT_STORAGE, nullptr, &other),
              STG_E_SHAREVIOLATION);
    // Both readers have to go before the exclusive open below can succeed.
    first.reset();
    second.reset();
    IStoragePtr exclusive = Open(path);
    EXPECT_EQ(StgOpenStorageEx(path, beside, 0, nullptr, &other), STG_E_SHAREVIOLATION);
    exclusive.reset();
    EXPECT_EQ(StgOpenStorageEx(path, beside, 0, nullptr, &other), S_OK);
}

TEST(CompoundFile, CreatingReplacesOnlyWhenTheRootIsReleased) {
    const std::string path = (TestRoot() / "replace.cfb").string();
    {
        IStoragePtr root = Create(path, false);
        WriteStream(*root, "Old", "old data");
    }
    // Kept as raw bytes, so the comparison below covers the whole file and not just its element
    // names.
    const std::string oldBytes = qc::test::ReadFileBytes(path);
    {
        IStoragePtr root = Create(path, false);
        WriteStream(*root, "New", "new data");
        // Commit succeeds but does not yet put the new file at the path; the release at the end of
        // the block does.
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // Until the root is released the old file stays whole at the path.
        EXPECT_EQ(qc::test::ReadFileBytes(path), oldBytes);
    }
    EXPECT_EQ(ListNames(path), std::vector<std::string>{"New"});
    IStoragePtr root;
    // Without STGM_CREATE an existing file is an error and is not replaced.
    EXPECT_EQ(StgCreateStorageEx(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, nullptr, &root),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(StgOpenStorageEx((TestRoot() / "missing.cfb").string(),
                               STGM_READ | STGM_SHARE_EXCLUSIVE, 0, nullptr, &root),
              STG_E_FILENOTFOUND);
    // No temporary files are left behind.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(TestRoot()))
        if (entry.path().filename().string().find(".tmp") != std::string::npos)
            ++files;
    EXPECT_EQ(files, 0);
}

// A writer killed while it works leaves its copy beside the file; the next writer of the file
// removes such copies, also when the killed writer was saving the file for the first time, but
// never one that a live writer holds.
TEST(CompoundFile, CopiesOfKilledWritersAreRemovedByTheNextWriter) {
    const std::string path = (TestRoot() / "killed.cfb").string();
    // Lists the directory anew on each call. rfind with position 0 matches only at the start, so
    // the file itself, which has no leading dot, is not counted.
    auto copies = [] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(TestRoot()))
            if (entry.path().filename().string().rfind(".killed.cfb.", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    };
    // The child dies by SIGKILL, which cannot be caught, so no destructor runs and its root is
    // never released. That is what leaves the copy behind, and it also keeps the child from
    // running on into the rest of the test.
    pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        IStoragePtr root;
        StgCreateStorageEx(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                           STGFMT_STORAGE, nullptr, &root);
        ::raise(SIGKILL);
    }
    int firstStatus = 0;
    ::waitpid(first, &firstStatus, 0);
    // Proves that the child ended by the signal and did not leave in some other way.
    ASSERT_TRUE(WIFSIGNALED(firstStatus));
    ASSERT_FALSE(fs::exists(path));
    ASSERT_EQ(copies().size(), 1u);
    {
        // This writer removes the dead one's copy, and its own becomes the file on release, so
        // none is left afterwards.
        IStoragePtr root = Create(path, false);
        WriteStream(*root, "Old", "old data");
    }
    EXPECT_TRUE(copies().empty());
    // First a writer that replaces the file is killed, then one that updates it. The second finds
    // the copy of the first, so a count of one after it shows that the old copy was removed.
    for (bool update : {false, true}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            IStoragePtr root;
            if (update)
                StgOpenStorageEx(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, STGFMT_STORAGE,
                                 nullptr, &root);
            else
                StgCreateStorageEx(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                   STGFMT_STORAGE, nullptr, &root);
            IStreamPtr stream;
            // The child checks the pointer itself and raises the signal in either case, so the
            // parent sees the same kind of ending.
            if (root)
                root->CreateStream("New", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream);
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        // The copy of this writer is left; the one an earlier killed writer left is gone.
        EXPECT_EQ(copies().size(), 1u) << update;
    }
    // Neither killed writer changed the file at the path.
    EXPECT_EQ(ListNames(path), std::vector<std::string>{"Old"});

    const std::string held = (TestRoot() / ".killed.cfb.0123abcd.tmp").string();
    qc::test::WriteFileBytes(held, "a copy in use");
    // An flock lock belongs to the open file, not the process, so this descriptor conflicts with
    // one opened later by the same process. It can therefore play the live writer without another
    // fork.
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    {
        IStoragePtr root = Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        WriteStream(*root, "Next", "next data");
    }
    // The locked copy is still there and the copy of the writer that has just finished is not.
    EXPECT_EQ(copies(), std::vector<std::string>{".killed.cfb.0123abcd.tmp"});
    ::close(fd);
    // "Old" and "Next": the update kept the existing stream.
    EXPECT_EQ(ListNames(path).size(), 2u);
}

TEST(CompoundFile, ReadOnlyElementsRefuseWrites) {
    const std::string path = (TestRoot() / "ro.cfb").string();
    {
        IStoragePtr root = Create(path, false);
        WriteStream(*root, "S", "abc");
        IStoragePtr sub;
        ASSERT_EQ(root->CreateStorage("Sub", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &sub), S_OK);
    }
    const auto mtime = fs::last_write_time(path);
    IStoragePtr root = Open(path);
    IStreamPtr s;
    // Asking for write access on the element does not help; the mode of the root decides.
    EXPECT_EQ(root->CreateStream("T", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &s),
              STG_E_ACCESSDENIED);
    ASSERT_EQ(root->OpenStream("S", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
    EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
    EXPECT_EQ(s->SetSize(0), STG_E_ACCESSDENIED);
    // With nothing to write, Commit on a read-only root still succeeds.
    EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.reset();
    s.reset();
    // Opening for writing without changing anything leaves the file untouched.
    root = Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    // Changes are written out on release, so the time stamp can be compared only after this.
    root.reset();
    EXPECT_EQ(fs::last_write_time(path), mtime);
}

} // namespace
} // namespace cfb

namespace cfb {
namespace {

// Long (about 9 GB of disk traffic), not run by default: --gtest_also_run_disabled_tests.
TEST(CompoundFileLong, DISABLED_StreamBeyondFourGigabytesRoundTrips) {
    const std::string path = (qc::test::TestRoot() / "huge.cfb").string();
    // 4500 MiB is 4718592000 bytes, which does not fit in 32 bits (4294967296), so a size or
    // offset cut to 32 bits would show.
    const std::uint64_t size = 4500ull << 20;
    std::vector<std::uint64_t> chunk(1 << 17); // 1 MiB
    // Each word depends on its block and its place in it, so data from a wrong offset does not
    // match. The product may wrap, which is well defined for unsigned values.
    auto fill = [&](std::uint64_t block) {
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = block * 0x9E3779B97F4A7C15ull + i;
    };
    {
        // Version 4 is needed here, because the format limits streams in version 3 files to 2 GB.
        IStoragePtr root = Create(path, true);
        IStreamPtr s;
        ASSERT_EQ(root->CreateStream("Huge", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &s), S_OK);
        for (std::uint64_t block = 0; block < size >> 20; ++block) {
            fill(block);
            ASSERT_EQ(s->Write(chunk.data(), 1 << 20, nullptr), S_OK);
        }
    }
    IStoragePtr root = Open(path);
    IStreamPtr s;
    ASSERT_EQ(root->OpenStream("Huge", STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
    STATSTG stat;
    ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
    // Checks the 64-bit size on its own before the long read starts.
    EXPECT_EQ(stat.cbSize, size);
    std::vector<std::uint64_t> back(chunk.size());
    for (std::uint64_t block = 0; block < size >> 20; ++block) {
        ULONG got = 0;
        ASSERT_EQ(s->Read(back.data(), 1 << 20, &got), S_OK);
        // Without a full read, back would still hold words of the block before and the comparison
        // would mislead.
        ASSERT_EQ(got, 1u << 20);
        // Computes the expected block again in chunk, so the test never holds more than two blocks
        // in memory.
        fill(block);
        ASSERT_EQ(back, chunk) << block;
    }
}

} // namespace
} // namespace cfb
