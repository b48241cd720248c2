/*
 * Checks the three entry points of BoundedFile against files that must be refused, sizes around
 * the cap, and a /proc file whose reported size says nothing about its content. The same small cap
 * serves the first two tests, and messages are compared in full, so a change of wording in
 * BoundedFile.cpp has to be made here too. The files are created under the test root or, for
 * /proc, taken from the running process.
 */
#include "platform/win/BoundedFile.h"

#include <gtest/gtest.h>

#include "OddFiles.h"
#include "TestEnvironment.h"

using namespace qc::fsutil;

namespace {
// 1000 is below 1024, so messages spell the cap as "1000 bytes" and not in KiB.
constexpr FileCap kSmall{1000, "test file"};
}

// A FIFO must be refused without blocking, /dev/zero without reading, a folder and a sparse file
// past the cap before a byte is read; each message names the file and the reason.
TEST(BoundedFile, RefusesSpecialAndOversizedFiles) {
    struct Case {
        std::string path;
        FileRefusal refusal;
        std::string reason;
    };
    std::vector<Case> cases = {
        {(qc::test::TestRoot() / "missing").string(), FileRefusal::kCannotOpen,
         "cannot open: No such file or directory"},
    };
    // 8ull << 30 is 8 GiB, which is where the "8 GiB" in the last branch comes from. A label not
    // named in the branches is expected to be too large, so a new kind of odd file needs its own
    // branch.
    for (const auto& f : qc::test::MakeOddFiles(8ull << 30)) {
        if (f.label == "folder")
            cases.push_back({f.path, FileRefusal::kNotRegular, "not a regular file (a folder)"});
        else if (f.label == "fifo")
            cases.push_back({f.path, FileRefusal::kNotRegular, "not a regular file (a FIFO)"});
        else if (f.label == "dev-zero")
            cases.push_back(
                {f.path, FileRefusal::kNotRegular, "not a regular file (a character device)"});
        else
            cases.push_back({f.path, FileRefusal::kTooLarge,
                             "8 GiB, more than the 1000 bytes a test file may hold"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts out filled, so the emptiness check below shows that a refused read clears what
        // the caller had.
        std::string bytes = "left";
        FileResult read = ReadRegularFile(c.path, kSmall, bytes);
        EXPECT_FALSE(read);
        EXPECT_EQ(read.refusal, c.refusal);
        EXPECT_EQ(read.message, c.path + ": " + c.reason);
        EXPECT_TRUE(bytes.empty());
        CFileHandle file;
        EXPECT_EQ(OpenRegularFile(c.path, kSmall, file).refusal, c.refusal);
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST(BoundedFile, ReadsUpToTheCap) {
    const std::string path = (qc::test::TestRoot() / "f.bin").string();
    // Covers an empty file, a single byte, one below the cap and the cap itself, which is still
    // allowed.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(999), std::size_t(1000)}) {
        const std::string data(size, 'q');
        qc::test::WriteFileBytes(path, data);
        std::string bytes;
        // 7 is none of the sizes tested, so a size that was not written would be noticed.
        std::uint64_t found = 7;
        EXPECT_TRUE(CheckRegularFile(path, kSmall, &found));
        EXPECT_EQ(found, size);
        ASSERT_TRUE(ReadRegularFile(path, kSmall, bytes)) << size;
        EXPECT_EQ(bytes, data);
    }
    qc::test::WriteFileBytes(path, std::string(1001, 'q'));
    std::string bytes;
    // The size is already over the cap when the file is checked, so the message gives 1001 bytes
    // and not "grew past".
    EXPECT_EQ(ReadRegularFile(path, kSmall, bytes).message,
              path + ": 1001 bytes, more than the 1000 bytes a test file may hold");
}

// Files of /proc report size 0 and hold more: the read still stops at the cap.
TEST(BoundedFile, StopsAFileThatReportsTooSmallASizeAtTheCap) {
    std::string bytes;
    FileResult read = ReadRegularFile("/proc/self/maps", FileCap{16, "maps file"}, bytes);
    EXPECT_EQ(read.refusal, FileRefusal::kTooLarge);
    EXPECT_EQ(read.message, "/proc/self/maps: grew past the 16 bytes a maps file may hold");
    // With a large cap the same file is read to its end, although its reported size would suggest
    // there is nothing to read.
    EXPECT_TRUE(ReadRegularFile("/proc/self/maps", FileCap{1 << 30, "maps file"}, bytes));
    EXPECT_NE(bytes.find("\n"), std::string::npos);
}
