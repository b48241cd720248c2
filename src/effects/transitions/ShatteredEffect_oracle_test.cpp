// The shattered transition's seed section as the compound-file decoder written from the format's
// layout (olefile) reads it, and the pattern a reloaded effect builds.
#include <gtest/gtest.h>

#include <string>

#include "TestEnvironment.h"
#include "effects/transitions/ShatteredEffect.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// The file is read twice: by the Python decoder, so that a mistake shared by the writer and the
// reader cannot hide, and then by Load, whose effect must give an equal pattern.
TEST(ShatteredEffectOracle, SeedIsInItsSectionAndReloadsTheSamePattern) {
    QC_REQUIRE_TOOL("python3");
    const std::string path = (qc::test::TestRoot() / "shattered.stg").string();
    CShatteredEffect saved;
    saved.SetStartAndDuration(0, 100);
    saved.SetSeed(1234);
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(saved.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    const auto dump = qc::test::RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/oledump.py").string(), path});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::size_t section = dump.out.find("section {43DEA78B-EF8D-40CA-8135-7DF2E622CE9B}");
    ASSERT_NE(section, std::string::npos) << dump.out;
    // The search starts at the section's own position, so a "Seed" printed before that header does
    // not count.
    EXPECT_NE(dump.out.find("Seed (0x0003) = 1234", section), std::string::npos) << dump.out;

    CShatteredEffect loaded;
    loaded.SetStartAndDuration(0, 100);
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    ASSERT_TRUE(loaded.Load(root, nullptr));
    EXPECT_EQ(loaded.PatternAt(0, 640, 360), saved.PatternAt(0, 640, 360));
    // A new effect has seed 100, not 1234, and must give a different pattern; this shows that the
    // equality above really depends on the seed.
    CShatteredEffect fresh;
    fresh.SetStartAndDuration(0, 100);
    EXPECT_NE(fresh.PatternAt(0, 640, 360), saved.PatternAt(0, 640, 360));
}
