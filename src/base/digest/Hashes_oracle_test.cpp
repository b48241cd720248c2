// Digests checked against md5sum, sha1sum and a Python model of the quick fingerprint's layout.
#include "base/digest/Hashes.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/digest/TestMemoryStream.h"

namespace qc {
namespace {

using namespace qc::hashes;

// A linear congruential generator, so the same seed always yields the same bytes and a failing
// size can be reproduced. The unsigned product may overflow, which simply wraps. Each byte comes
// from bits 16 to 23 of the state, because the low bits of such a generator repeat after very few
// steps.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned x = seed;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 16);
    }
    return bytes;
}

// The command-line tools print the digest followed by a space and the file name, while the Python
// scripts end theirs with a line feed. When neither separator occurs, find_first_of gives npos and
// substr returns the whole text.
std::string FirstWord(const std::string& text) {
    return text.substr(0, text.find_first_of(" \n"));
}

TEST(HashesOracle, FileDigestEqualsMd5sum) {
    QC_REQUIRE_TOOL("md5sum");
    // The sizes cover the empty file, one byte under and exactly one read block, and the threshold
    // itself. 98304 still takes the whole-file path in quick mode, since only larger files are
    // sampled; 1 << 20 is checked in full mode alone.
    for (std::size_t size : {0u, 1u, 32767u, 32768u, 98304u, 1u << 20}) {
        auto path = test::TestRoot() / "f.bin";
        test::WriteFileBytes(path, RandomBytes(size, size + 1));
        std::string expected = FirstWord(test::RunCommand({"md5sum", path.string()}).out);
        EXPECT_EQ(GetFileMD5(path, false), expected) << size;
        if (size <= kQuickThreshold) {
            EXPECT_EQ(GetFileMD5(path, true), expected) << size;
        }
    }
}

// The fingerprint layout written independently in Python.
const char* kFingerprintModel = R"PY(
import hashlib, struct, sys, os
path = sys.argv[1]
size = os.path.getsize(path)
data = open(path, 'rb').read()
md5 = hashlib.md5()
rec = bytearray(1024)
struct.pack_into('<I', rec, 0, 1)
struct.pack_into('<I', rec, 38, 1)
struct.pack_into('<I', rec, 42, 1)
struct.pack_into('<I', rec, 78, size >> 32)
struct.pack_into('<I', rec, 82, size & 0xffffffff)
offs = [0, (size - 32768) // 2, size - 32768]
for i, off in enumerate(offs):
    if i > 0 and off <= 0:
        continue
    part = data[off:off + 32768]
    md5.update(part)
    struct.pack_into('<I', rec, 98 + 4 * i, len(part))
md5.update(bytes(rec))
print(md5.hexdigest())
)PY";

TEST(HashesOracle, QuickDigestEqualsFingerprintModel) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    // 98305 is the smallest sampled size and has an odd remainder: (98305 - 32768) / 2 = 32768.5
    // must round down to offset 32768. 98306 divides evenly and gives 32769.
    for (std::size_t size : {98305u, 98306u, 200000u, 1u << 20}) {
        auto path = test::TestRoot() / "big.bin";
        test::WriteFileBytes(path, RandomBytes(size, size));
        auto result =
            test::RunCommand({"/usr/bin/python3", "-c", kFingerprintModel, path.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(GetFileMD5(path, true), FirstWord(result.out)) << size;
    }
}

TEST(HashesOracle, QuickStreamDigestEqualsPythonSamples) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    const std::string bytes = RandomBytes(98305, 77);
    auto path = test::TestRoot() / "s.bin";
    test::WriteFileBytes(path, bytes);
    // The middle sample starts at 32768 and the last at 98305 - 32768 = 65537, so byte 65536
    // belongs to no sample. Unlike the file form, no 1,024-byte record follows the samples here.
    auto model = test::RunCommand(
        {"/usr/bin/python3", "-c",
         "import hashlib,sys; d=open(sys.argv[1],'rb').read(); "
         "print(hashlib.md5(d[0:32768] + d[32768:65536] + d[65537:98305]).hexdigest())",
         path.string()});
    ASSERT_EQ(model.exitCode, 0) << model.err;
    test::ChoppyMemoryStream stream(bytes);
    EXPECT_EQ(StreamMD5(&stream, true), FirstWord(model.out));
}

TEST(HashesOracle, Sha1TextIsSha1sumWithoutLeadingZeros) {
    QC_REQUIRE_TOOL("sha1sum");
    QC_REQUIRE_TOOL("/usr/bin/python3");
    for (unsigned seed = 0; seed < 20; ++seed) {
        // Seed 0 gives the empty input and seed 19 the longest one, 703 bytes.
        std::string bytes = RandomBytes(seed * 37, seed);
        auto path = test::TestRoot() / "s.bin";
        test::WriteFileBytes(path, bytes);
        std::string hex = FirstWord(test::RunCommand({"sha1sum", path.string()}).out);
        // The script splits the 40 digits into 20 pairs and prints each as a number, so 0a becomes
        // a and 00 becomes 0.
        auto dropped = test::RunCommand({"/usr/bin/python3", "-c",
                                         "import sys; h=sys.argv[1]; print(''.join('%x' % "
                                         "int(h[i:i+2], 16) for i in range(0, 40, 2)))",
                                         hex});
        EXPECT_EQ(SHA1HexOfBuffer(bytes.data(), bytes.size()), FirstWord(dropped.out)) << seed;
    }
}

} // namespace
} // namespace qc
