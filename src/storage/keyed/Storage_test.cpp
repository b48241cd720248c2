/*
 * Exercises the keyed storage on compound files in the test directory: creating, reopening,
 * failing, sharing, stream operations and saves cut off by a kill. The fixture captures log lines,
 * so many tests check the HRESULT together with the exact message, and clear the capture between
 * steps to tie a line to one call. Files are opened exclusively, so writers are closed or leave
 * their scope before the same path is opened again. The last test forks a child that saves without
 * end and checks what its death leaves on disk.
 */
#include "storage/keyed/Storage.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::test::TestRoot;

class KeyedStorage : public ::testing::Test {
protected:
    std::vector<qc::test::LogEntry> Lines() const { return m_log.Entries(); }
    std::string Path(const char* name) { return (TestRoot() / name).string(); }

    qc::test::LogCapture m_log;
};

// Sorted so that comparisons don't depend on enumeration order. The storage must be open, since
// its pointer is used without a check.
std::vector<std::string> Names(CStorage& storage) {
    std::vector<STATSTG> elements;
    storage.GetStorage()->EnumElements(&elements);
    std::vector<std::string> names;
    for (auto& e : elements)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(KeyedStorage, CreateReplacesTheFileAndBothVersionsOpen) {
    const std::string path = Path("p.vproj");
    for (bool large : {false, true}) {
        {
            // The inner scope destroys the writer before the file is read back; while it lives,
            // its exclusive hold would make the reader's open fail.
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, large, false);
            ASSERT_FALSE(root.IsFailed());
            EXPECT_FALSE(root.CreateStorage("Layer0").IsFailed());
            EXPECT_TRUE(root.Commit());
        }
        // Byte 26 of a compound file header is the low byte of the major version: 3 goes with
        // 512-byte sectors, 4 with 4096-byte ones.
        EXPECT_EQ(static_cast<unsigned char>(qc::test::ReadFileBytes(path)[26]), large ? 4 : 3);
        CStorageReader reader = CStorageReader::OpenFileStorage(path, false);
        ASSERT_FALSE(reader.IsFailed());
        EXPECT_EQ(Names(reader), std::vector<std::string>{"Layer0"});
    }
    {
        // Nothing is committed here, yet the reader below must find an empty file: creating and
        // closing alone already replaces the one that held "Layer0".
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, true, false);
        ASSERT_FALSE(root.IsFailed());
    }
    CStorageReader reader = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(Names(reader).empty());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(KeyedStorage, FailuresGiveTheirResultsAndLogLines) {
    const std::string path = Path("p.vproj");
    CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
    ASSERT_FALSE(root.IsFailed());
    CStorageWriter layer = root.CreateStorage("Layer0");
    ASSERT_FALSE(layer.IsFailed());
    EXPECT_FALSE(root.CreateStream("Data").IsFailed());

    struct Case {
        // Runs only inside the loop, after the log has been cleared, so the captured line belongs
        // to this call alone.
        std::function<HRESULT()> run;
        HRESULT result;
        int level; // 0: no log line
        const char* function;
        std::string message;
    };
    const std::string missing = Path("missing.vproj");
    // Element names are compared without regard to case, so "LAYER0" collides with "Layer0" and
    // "data" with "Data". A colon is not allowed in a name, which gives 0x800300FC.
    std::vector<Case> cases{
        {[&] { return root.CreateStorage("Layer0").GetResult(); }, STG_E_FILEALREADYEXISTS,
         qc::log::Error, "CStorageWriter::CreateStorage", "CreateStorage: 'Layer0', 0x80030050"},
        {[&] { return root.CreateStorage("LAYER0").GetResult(); }, STG_E_FILEALREADYEXISTS,
         qc::log::Error, "CStorageWriter::CreateStorage", "CreateStorage: 'LAYER0', 0x80030050"},
        {[&] { return root.CreateStream("data").GetResult(); }, STG_E_FILEALREADYEXISTS,
         qc::log::Error, "CStorageWriter::CreateStream", "CreateStream: 'data', 0x80030050"},
        {[&] { return root.CreateStream("a:b").GetResult(); }, STG_E_INVALIDNAME, qc::log::Error,
         "CStorageWriter::CreateStream", "CreateStream: 'a:b', 0x800300FC"},
        {[&] { return CStorageReader::OpenFileStorage(missing, false).GetResult(); },
         STG_E_FILENOTFOUND, qc::log::Error, "CStorageReader::OpenFileStorage",
         "StgOpenStorageEx: '" + missing + "', 0x80030002"},
        {[&] {
             // A missing folder gives 0x80030003, unlike the missing file above with 0x80030002.
             return CStorageWriter::CreateFileStorage(Path("no/such/folder.vproj"), false, false)
                 .GetResult();
         },
         STG_E_PATHNOTFOUND, qc::log::Error, "CStorageWriter::CreateFileStorage",
         "StgCreateStorageEx: '" + Path("no/such/folder.vproj") + "', 0x80030003"},
    };
    for (const Case& c : cases) {
        m_log.Clear();
        EXPECT_EQ(c.run(), c.result) << c.message;
        if (c.level == 0) {
            EXPECT_TRUE(Lines().empty()) << c.message;
            continue;
        }
        // An assert rather than an expect, because the lines below index the first entry.
        ASSERT_EQ(Lines().size(), 1u) << c.message;
        EXPECT_EQ(Lines()[0].level, c.level);
        EXPECT_EQ(Lines()[0].function, c.function);
        EXPECT_EQ(Lines()[0].message, c.message);
    }
}

TEST_F(KeyedStorage, SecondOpenIsAShareViolation) {
    const std::string path = Path("p.vproj");
    // The temporary writer is closed at once, leaving a valid file that nobody holds.
    CStorageWriter::CreateFileStorage(path, false, false).Close();
    CStorageReader first = CStorageReader::OpenFileStorage(path, false);
    ASSERT_FALSE(first.IsFailed());
    // Both modes ask for exclusive sharing, so even a second reader is refused while the first is
    // open.
    for (bool forWriting : {false, true}) {
        m_log.Clear();
        EXPECT_EQ(CStorageReader::OpenFileStorage(path, forWriting).GetResult(),
                  STG_E_SHAREVIOLATION);
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_EQ(Lines()[0].message, "StgOpenStorageEx: '" + path + "', 0x80030020");
    }
    // A save that finds the file held by another (the loser of two saves at once) says so.
    m_log.Clear();
    // A share violation takes the worded branch, whose message starts with the path instead of the
    // function name.
    EXPECT_EQ(CStorageWriter::CreateFileStorage(path, false, false).GetResult(),
              STG_E_SHAREVIOLATION);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].message,
              path + ": cannot be written: another save holds the file (0x80030020)");
    // The object stays in scope, so the open that follows succeeds only if Close itself gives up
    // the hold on the file.
    first.Close();
    EXPECT_FALSE(CStorageReader::OpenFileStorage(path, true).IsFailed());
}

TEST_F(KeyedStorage, ReaderWarnsAboutMissingElementsButNotEmptyNames) {
    const std::string path = Path("p.vproj");
    CStorageWriter(CStorageWriter::CreateFileStorage(path, false, false)).Close();
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    ASSERT_FALSE(root.IsFailed());
    EXPECT_EQ(root.OpenStorage("Layer9").GetResult(), STG_E_FILENOTFOUND);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].level, qc::log::Warning);
    EXPECT_EQ(Lines()[0].function, "CStorageReader::OpenStorage");
    EXPECT_EQ(Lines()[0].message, "OpenStorage: 'Layer9', 0x80030002");
    m_log.Clear();
    // The open still fails; only the warning is left out for an empty name.
    EXPECT_TRUE(root.OpenStorage("").IsFailed());
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(root.OpenStream("Nothing").GetResult(), STG_E_FILENOTFOUND);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].level, qc::log::Warning);
    EXPECT_EQ(Lines()[0].message, "OpenStream: 'Nothing', 0x80030002");
}

TEST_F(KeyedStorage, FailedAndClosedStoragesAreInert) {
    CStorageReader failed = CStorageReader::OpenFileStorage(Path("missing"), false);
    // The failed open has logged its own error; clearing it lets the check below prove that the
    // later calls log nothing.
    m_log.Clear();
    EXPECT_TRUE(failed.IsFailed());
    EXPECT_TRUE(failed.Commit());
    // The calls give E_FAIL, not the open's own code, because they stop at the null pointer before
    // reaching any storage.
    EXPECT_EQ(failed.OpenStorage("X").GetResult(), E_FAIL);
    EXPECT_EQ(failed.OpenStream("X").GetResult(), E_FAIL);
    EXPECT_TRUE(Lines().empty());

    CStorageWriter root = CStorageWriter::CreateFileStorage(Path("p.vproj"), false, true);
    ASSERT_EQ(root.GetResult(), S_OK);
    root.Close();
    EXPECT_TRUE(root.IsFailed());
    EXPECT_EQ(root.GetResult(), E_FAIL);
    // HRESULT is signed and failures are negative, hence the cast before comparing with the
    // hexadecimal value.
    EXPECT_EQ(unsigned(root.GetResult()), 0x80004005u);
    EXPECT_TRUE(root.Commit());
    EXPECT_EQ(root.CreateStorage("X").GetResult(), E_FAIL);
    EXPECT_EQ(root.CreateStream("X").GetResult(), E_FAIL);
    EXPECT_TRUE(Lines().empty());
    // A storage made from another storage object.
    EXPECT_EQ(CStorage(cfb::IStoragePtr()).GetResult(), E_FAIL);
}

TEST_F(KeyedStorage, RecordStreamFlagIsInheritedAtAnyDepth) {
    for (bool flag : {false, true}) {
        // The second pass can recreate the same path because the first pass's writers are
        // destroyed at the end of the loop body.
        CStorageWriter root = CStorageWriter::CreateFileStorage(Path("p.vproj"), true, flag);
        CStorageWriter a = root.CreateStorage("A");
        CStorageWriter b = a.CreateStorage("B");
        CStorageWriter c = b.CreateStorage("C");
        EXPECT_EQ(c.GetRecordStreams(), flag);
    }
}

TEST_F(KeyedStorage, HeldStreamOperations) {
    const std::string source = Path("source.bin");
    std::string bytes(100000, '\0');
    // The i / 300 term keeps sectors from looking alike: bytes 0, 512 and 4096 are 0, 1 and 13,
    // while i * 7 alone would give 0 for all three. A swapped or repeated sector therefore shows
    // up in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 300);
    qc::test::WriteFileBytes(source, bytes);
    const std::string path = Path("p.vproj");
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageStream s = root.CreateStream("Packed0");
        // Fills the stream with twice the file's 100000 bytes, so the load has to shorten it as
        // well as overwrite it.
        ASSERT_EQ(s.StreamWrite(std::string(200000, 'z').data(), 200000, nullptr), S_OK);
        ASSERT_EQ(s.LoadHeldStreamFromFile(source), S_OK);
        EXPECT_EQ(s.GetHeldStreamSize(), bytes.size()); // a longer stream is cut to the file's size
        CStorageStream copy = root.CreateStream("Copy");
        ASSERT_EQ(copy.CopyIntoHeldStream(s.GetStream()), S_OK);
        // A missing source file must leave the stream as it was; the loop below still expects the
        // full content in "Packed0".
        EXPECT_EQ(s.LoadHeldStreamFromFile(Path("missing")), E_FAIL);
        EXPECT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    for (const char* name : {"Packed0", "Copy"}) {
        CStorageStream s = root.OpenStream(name);
        // Ten bytes more than the stream holds, to ask for too much on purpose; the surplus is cut
        // off before comparing.
        std::string back(bytes.size() + 10, '\0');
        ASSERT_EQ(s.ReadHeldStreamBytes(back.data(), back.size()),
                  S_OK); // n beyond the stream succeeds
        back.resize(bytes.size());
        EXPECT_TRUE(back == bytes) << name;
        ASSERT_EQ(s.SaveHeldStreamToFile(Path("out.bin")), S_OK);
        EXPECT_TRUE(qc::test::ReadFileBytes(Path("out.bin")) == bytes);
        EXPECT_EQ(s.StreamWrite("x", 1, nullptr), STG_E_ACCESSDENIED); // opened read-only
    }
    CStorageStream none;
    // A default-constructed stream holds nothing: reading fails and the size is 0.
    EXPECT_EQ(none.ReadHeldStreamBytes(bytes.data(), 1), E_FAIL);
    EXPECT_EQ(none.GetHeldStreamSize(), 0u);
}

// A save killed at any moment leaves the complete previous file or the complete new one, never a
// torn file.
TEST_F(KeyedStorage, KilledSaveLeavesAWholeFile) {
    qc::log::SetSink(nullptr);
    const std::string path = Path("killed.vproj");
    // Writes a file whose whole content follows from its generation, so a reader can rebuild what
    // to expect. Generation 3 gives 512-byte sectors and layers of 20000, 50000, 80000 and 110000
    // bytes, all filled with 'D'.
    auto save = [&](int generation) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, generation % 2 == 0, true);
        for (int layer = 0; layer < 4; ++layer) {
            CStorageWriter sub = root.CreateStorage("Layer" + std::to_string(layer));
            CStorageStream s = sub.CreateStream("Data");
            const std::string data(std::size_t(20000 + 30000 * layer), char('A' + generation % 26));
            s.StreamWrite(data.data(), ULONG(data.size()), nullptr);
        }
        // Stored in the same file as the layers, so a mix of two saves shows up as a number that
        // doesn't fit the data.
        CStorageStream g = root.CreateStream("Generation");
        g.StreamWrite(&generation, sizeof generation, nullptr);
        return root.Commit();
    };
    // A complete file must exist before the first kill, which may come before the child has
    // finished any save.
    ASSERT_TRUE(save(0));
    // The fixed seed repeats the same delays on each run, though where in a save the kill lands
    // still varies.
    std::mt19937 rng(11);
    int previous = 0;
    for (int round = 1; round <= 40; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Round 3 saves generations 3, 1003, 2003 and so on, so generation modulo 1000 names
            // the round. The loop has no end, which also keeps the child from running on into the
            // parent's checks.
            for (int g = round;; g += 1000)
                save(g); // keeps saving until killed
        }
        // Waits from 0 to 19999 microseconds, so kills fall at different points of the saving.
        usleep(useconds_t(rng() % 20000));
        kill(child, SIGKILL);
        // SIGKILL runs no destructors, so the child's hold on the file ends only with the process;
        // waiting for that end keeps the open below from meeting a share violation.
        waitpid(child, nullptr, 0);

        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        ASSERT_FALSE(root.IsFailed()) << round;
        int generation = -1;
        ULONG got = 0;
        ASSERT_EQ(root.OpenStream("Generation").StreamRead(&generation, sizeof generation, &got),
                  S_OK);
        ASSERT_EQ(got, sizeof generation);
        // Either no save of this round was completed and the previous file stands, or one of this
        // round's saves did.
        ASSERT_TRUE(generation == previous || generation % 1000 == round)
            << round << " " << generation;
        for (int layer = 0; layer < 4; ++layer) {
            CStorageStream s = root.OpenStorage("Layer" + std::to_string(layer)).OpenStream("Data");
            const std::string expected(std::size_t(20000 + 30000 * layer),
                                       char('A' + generation % 26));
            std::string back(expected.size(), '\0');
            ASSERT_EQ(s.ReadHeldStreamBytes(back.data(), back.size()), S_OK);
            // The read above also succeeds on a stream shorter than asked for, and would not
            // notice a longer one, so the size is checked separately.
            ASSERT_EQ(s.GetHeldStreamSize(), expected.size());
            ASSERT_TRUE(back == expected) << round;
        }
        // The surviving file is the one the next round's child starts from.
        previous = generation;
    }
}

} // namespace
