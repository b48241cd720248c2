/*
 * Checks the data image against the file it produces and against xorriso as an independent reader.
 * The first test builds a tree, measures it, writes it and compares the measured blocks with the
 * file's size, then has xorriso list the names and extract a file. The second removes a source
 * between adding and measuring and expects a failure that names it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "TestEnvironment.h"
#include "platform/media/disc/DiscImage.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// The size libisofs computes without writing equals the size of the image it writes, and
// xorriso reads back the tree with its names.
TEST(DiscImageOracle, TheMeasuredSizeIsTheWrittenImagesAndXorrisoListsTheTree) {
    QC_REQUIRE_TOOL("xorriso");
    const fs::path root = qc::test::TestRoot();
    qc::test::WriteFileBytes(root / "empty.txt", "");
    // 3,000,000 bytes fill 1464 blocks and part of another, so padding is covered. The varying
    // bytes let the later comparison notice misplaced blocks, which a constant fill would hide.
    std::string big(3'000'000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 5);
    qc::test::WriteFileBytes(root / "big.bin", big);
    qc::test::WriteFileBytes(root / "Größe ü.txt", "non-ascii");
    Ref<IDiscImage> image = CreateDiscImage();
    ASSERT_EQ(image->SetVolumeName("Fixture_disc"), S_OK);
    std::int32_t a = -1, b = -1, item = -1;
    ASSERT_EQ(image->AddFolderItem(0, "A", &a), S_OK);
    ASSERT_EQ(image->AddFolderItem(a, "B", &b), S_OK);
    ASSERT_EQ(image->AddFolderItem(0, "Leer", &item), S_OK);
    ASSERT_EQ(image->AddFileItem(b, (root / "empty.txt").string(), &item), S_OK);
    ASSERT_EQ(image->AddFileItem(a, (root / "big.bin").string(), &item), S_OK);
    ASSERT_EQ(image->AddFileItem(0, (root / "Größe ü.txt").string(), &item), S_OK);
    // An imported item is not written again.
    ASSERT_EQ(image->AddImportedItem(0, "old.txt", false, 10, 0, &item), S_OK);
    std::int64_t blocks = 0;
    ASSERT_EQ(image->GetSizeInBlocks(&blocks), S_OK) << image->GetLastError();
    const fs::path iso = root / "x.iso";
    ASSERT_EQ(image->WriteIsoFile(iso.string()), S_OK) << image->GetLastError();
    struct stat st {};
    ASSERT_EQ(::stat(iso.c_str(), &st), 0);
    // Whole blocks are checked first, because the division below would hide a remainder.
    EXPECT_EQ(st.st_size % 2048, 0);
    EXPECT_EQ(blocks, std::int64_t(st.st_size / 2048));
    // The image must exceed the 1464 full blocks of big.bin alone, which rules out two equal but
    // far too small sizes.
    EXPECT_GT(blocks, std::int64_t(big.size() / 2048));

    const auto listed = qc::test::RunCommand({"xorriso", "-indev", iso.string(), "-find", "/"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // xorriso prints paths in single quotes; with the quotes in the pattern, '/A' cannot be
    // satisfied by '/A/B'.
    for (const char* path :
         {"'/A'", "'/A/B'", "'/A/B/empty.txt'", "'/A/big.bin'", "'/Leer'", "'/Größe ü.txt'"})
        EXPECT_NE(listed.out.find(path), std::string::npos) << path << "\n" << listed.out;
    // Searched without quotes or folder, so the imported name would be noticed anywhere in the
    // listing.
    EXPECT_EQ(listed.out.find("old.txt"), std::string::npos);
    const auto volume = qc::test::RunCommand({"xorriso", "-indev", iso.string(), "-pvd_info"});
    // The primary volume descriptor holds the name in capitals, so "Fixture_disc" comes back as
    // FIXTURE_DISC. Both output streams are searched.
    EXPECT_NE((volume.out + volume.err).find("Volume Id    : FIXTURE_DISC"), std::string::npos)
        << volume.out;
    // The file's bytes come back.
    const fs::path out = root / "back.bin";
    // xorriso refuses to copy files out of an image unless -osirrox is on.
    const auto extracted =
        qc::test::RunCommand({"xorriso", "-osirrox", "on", "-indev", iso.string(), "-extract",
                              "/A/big.bin", out.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of data.
    EXPECT_TRUE(qc::test::ReadFileBytes(out) == big);
}

// A source that vanished before the size is asked fails with its reason.
TEST(DiscImageOracle, AVanishedSourceFailsTheMeasure) {
    const fs::path root = qc::test::TestRoot();
    qc::test::WriteFileBytes(root / "gone.txt", "x");
    Ref<IDiscImage> image = CreateDiscImage();
    std::int32_t item = -1;
    // The file must exist at this point, since AddFileItem checks it; the item then outlives its
    // source.
    ASSERT_EQ(image->AddFileItem(0, (root / "gone.txt").string(), &item), S_OK);
    fs::remove(root / "gone.txt");
    std::int64_t blocks = 0;
    EXPECT_EQ(image->GetSizeInBlocks(&blocks), E_FAIL);
    // The reason has to name the missing file, not just report a failure.
    EXPECT_NE(image->GetLastError().find("gone.txt"), std::string::npos) << image->GetLastError();
}

} // namespace
} // namespace media
