/*
 * Checks the digest functions against published values, against each other and on inputs that
 * cannot be read. The digest of a memory block is pinned first and then serves as the reference
 * for the file and stream forms, which must agree with it whatever their read sizes. The quick
 * forms are tested on both sides of the threshold, and the side files by writing, reading back and
 * comparing. Files are created under the test root, where each loop overwrites the same name.
 */
#include "base/digest/Hashes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "OddFiles.h"
#include "TestEnvironment.h"
#include "base/digest/TestMemoryStream.h"

namespace qc {
namespace {

using namespace qc::hashes;
namespace fs = std::filesystem;

// The i / 7 term keeps the bytes from repeating every 256 positions, so samples taken at wrong
// offsets change the digest. For i = 7 the sum is 917 + 1 = 918, which leaves 150 in the low byte.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

TEST(Hashes, KnownDigests) {
    EXPECT_EQ(MD5HexOfBuffer("", 0), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5HexOfBuffer("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
    // The byte 0x06 of SHA-1("abc") is written as a single digit.
    EXPECT_EQ(SHA1HexOfBuffer("abc", 3), "a9993e36476816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(SHA1HexOfBuffer("abc", 3).size(), 39u);
}

TEST(Hashes, FileDigestFullAndQuickThreshold) {
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(32767), std::size_t(32768),
                             std::size_t(98304), std::size_t(1 << 20)}) {
        const std::string bytes = Pattern(size);
        const fs::path path = test::TestRoot() / "f.bin";
        test::WriteFileBytes(path, bytes);
        const std::string full = MD5HexOfBuffer(bytes.data(), bytes.size());
        EXPECT_EQ(GetFileMD5(path, false), full) << size;
        // Only the 1 << 20 size passes the threshold. Its quick digest covers three samples and
        // the closing record, so it must differ from the digest of the whole content.
        if (size <= kQuickThreshold)
            EXPECT_EQ(GetFileMD5(path, true), full)
                << size; // small files are digested whole even when quick
        else
            EXPECT_NE(GetFileMD5(path, true), full) << size;
        test::ChoppyMemoryStream stream(bytes);
        EXPECT_EQ(StreamMD5Full(&stream), full) << size;
    }
}

TEST(Hashes, QuickStreamDigestsThreeSamples) {
    const std::string bytes = Pattern(98305);
    test::ChoppyMemoryStream stream(bytes);
    // With 98305 bytes the last sample starts at 98305 - 32768 = 65537 and the middle one at half
    // of that, rounded down to 32768. The byte at 65536 is left out, which makes this differ from
    // a full digest.
    const std::string samples =
        bytes.substr(0, 32768) + bytes.substr(32768, 32768) + bytes.substr(65537, 32768);
    EXPECT_EQ(StreamMD5(&stream, true), MD5HexOfBuffer(samples.data(), samples.size()));
}

TEST(Hashes, UnreadableInputsGiveEmptyDigest) {
    EXPECT_EQ(GetFileMD5((test::TestRoot() / "missing").string(), false), "");
    EXPECT_EQ(GetFileMD5((test::TestRoot() / "missing").string(), true), "");
    EXPECT_EQ(GetFileMD5(test::TestRoot().string(), false), ""); // a folder
    EXPECT_EQ(StreamMD5(nullptr, true), "");
    // A FIFO (a plain open waits for a writer) and /dev/zero (never ends) are not digested.
    for (const auto& f : test::MakeOddFiles(1)) {
        if (f.label == "past-cap")
            continue; // any size is digested
        EXPECT_EQ(GetFileMD5(f.path, false), "") << f.label;
        EXPECT_EQ(GetFileMD5(f.path, true), "") << f.label;
        std::string text;
        // Starts as true so that the check below proves the call really wrote false.
        bool opened = true;
        // 0x840 joins kFingerprintFileSize (0x800) and kFingerprintSamples (0x40).
        ComputeFileFingerprint(f.path, 0x840, text, &opened);
        EXPECT_FALSE(opened) << f.label;
    }
}

TEST(Hashes, FingerprintOfMissingFileStillGivesText) {
    std::string text;
    bool opened = true;
    EXPECT_TRUE(
        ComputeFileFingerprint((test::TestRoot() / "missing").string(), 0x840, text, &opened));
    EXPECT_FALSE(opened);
    // The text is still 32 digits long, so a caller can tell a missing file only by the opened
    // flag, not by the text or the return value.
    EXPECT_EQ(text.size(), 32u);
}

TEST(Hashes, SideFiles) {
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    const fs::path path = test::TestRoot() / "x.md5";
    ASSERT_TRUE(SaveMD5(path, md5));
    EXPECT_EQ(test::ReadFileBytes(path), md5); // no line end
    EXPECT_TRUE(CompareFileMD5(path, md5));
    EXPECT_FALSE(CompareFileMD5(path, "0123456789ABCDEF0123456789ABCDEF"));

    // Blanks and line ends around the word are ignored, but the word itself must match in case and
    // in length: one extra digit at the end is enough to fail.
    struct {
        const char* content;
        bool equal;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef\n", true},
        {"  0123456789abcdef0123456789abcdef  \r\n", true},
        {"0123456789ABCDEF0123456789ABCDEF", false},
        {"0123456789abcdef0123456789abcdef0", false},
        {"", false},
    };
    for (const auto& c : cases) {
        test::WriteFileBytes(path, c.content);
        EXPECT_EQ(CompareFileMD5(path, md5), c.equal) << c.content;
    }
    // A missing side file equals only the empty text.
    EXPECT_FALSE(CompareFileMD5(test::TestRoot() / "none.md5", md5));
    EXPECT_TRUE(CompareFileMD5(test::TestRoot() / "none.md5", ""));
    // A side file in a missing folder cannot be written.
    EXPECT_FALSE(SaveMD5(test::TestRoot() / "no" / "such" / "x.md5", md5));
}

} // namespace
} // namespace qc
