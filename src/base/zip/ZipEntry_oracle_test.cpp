// Archives written by Python's zipfile: stored and deflated entries, several entries, an empty
// file, and a deflated bomb whose entry is larger than the limit.
#include "base/zip/ZipEntry.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace qc::zip {
namespace {

const char* kMakeArchives = R"(
import sys, zipfile, os
root = sys.argv[1]
data = bytes((i * 7 + i // 13) & 0xFF for i in range(200000))
with open(os.path.join(root, 'data.bin'), 'wb') as f: f.write(data)
with zipfile.ZipFile(os.path.join(root, 'mixed.zip'), 'w') as z:
    z.writestr(zipfile.ZipInfo('first.bin'), data, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('stored.txt', b'stored text', compress_type=zipfile.ZIP_STORED)
    z.writestr('empty', b'', compress_type=zipfile.ZIP_DEFLATED)
with zipfile.ZipFile(os.path.join(root, 'bomb.zip'), 'w', zipfile.ZIP_DEFLATED) as z:
    with z.open('zeros', 'w', force_zip64=True) as f:
        chunk = bytes(1 << 20)
        for _ in range(300): f.write(chunk)
)";

TEST(ZipEntryOracle, ArchivesOfPythonsZipfile) {
    const std::string python = test::FindTool("python3");
    if (python.empty())
        GTEST_SKIP() << "python3 not installed";
    const auto root = test::TestRoot();
    // With -c, the argument after the script arrives as sys.argv[1], the folder the archives are
    // written to.
    auto made = test::RunCommand({python, "-c", kMakeArchives, root.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    const std::string mixed = test::ReadFileBytes(root / "mixed.zip");
    const std::string original = test::ReadFileBytes(root / "data.bin");
    auto get = [&](const std::string& zip, std::uint32_t i) {
        return ExtractZipEntry(zip.data(), std::uint32_t(zip.size()), i);
    };
    // 200000 bytes exceed three chunks of 65536 (196608), so this entry also exercises the growing
    // buffer across several reads.
    auto first = get(mixed, 0);
    ASSERT_EQ(first.status, kZipOk);
    EXPECT_EQ(std::string(first.data.begin(), first.data.end()), original);
    auto stored = get(mixed, 1);
    EXPECT_EQ(std::string(stored.data.begin(), stored.data.end()), "stored text");
    // Zero bytes are a success here: the first read returns 0 and matches the declared size of 0,
    // so status, not emptiness, tells success from failure.
    auto empty = get(mixed, 2);
    EXPECT_EQ(empty.status, kZipOk);
    EXPECT_TRUE(empty.data.empty());
    EXPECT_EQ(get(mixed, 3).status, kZipBadArgument);

    // 300 MiB of zeros packs into a few hundred kilobytes: refused, nothing kept.
    const std::string bomb = test::ReadFileBytes(root / "bomb.zip");
    // Proves that the zeros really were compressed. The entry's 314572800 bytes exceed the limit
    // of 268435456, so the declared size alone gets it refused.
    ASSERT_LT(bomb.size(), 2u << 20);
    auto r = get(bomb, 0);
    EXPECT_EQ(r.status, kZipNoMemory);
    EXPECT_TRUE(r.data.empty());
}

} // namespace
} // namespace qc::zip
