#include <gtest/gtest.h>

#include <limits>

#include "TestEnvironment.h"
#include "objects/video/VideoObject.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

std::string ObjectFile() {
    return (qc::test::TestRoot() / "video.obj").string();
}

bool SaveObject(CVideoObject& o) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(ObjectFile(), false, false);
    CStorageWriter sub = root.CreateStorage("O");
    const bool ok = o.Save(sub, nullptr);
    EXPECT_TRUE(root.Commit());
    return ok;
}

void LoadObject(CVideoObject& o) {
    CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(o.Load(sub, nullptr));
}

TEST(VideoObjectStorage, SettingsZonesAndTrimsComeBack) {
    CVideoObject object;
    auto& s = object.GetSettings();
    s.LoopMode = 3;
    s.Reframing = 250;
    s.BackgroundColor = 0xFF00FF80u;
    s.Blur.Level = 12;
    s.HDRUseTMDesat = false;
    s.CuttedBorders = {1, 2, 3, 4};
    object.SetAudioTrackValue(-1);
    object.GetDeleteZones() = {{100, 50, 7}, {400, 20, 7}};
    object.SetCuttedOffsets(1500.0, 9000.0);
    ASSERT_TRUE(SaveObject(object));
    {
        // Values at their defaults are left out where the format says so; the source is named.
        CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
        CStorageReader sub = root.OpenStorage("O");
        auto section = sub.OpenProperties(FMTID_VideoObject);
        ASSERT_FALSE(section.IsPropertiesFailed());
        std::int32_t i = 0;
        double d = 0;
        EXPECT_FALSE(section.ReadInt("ReAspectMode", &i));
        EXPECT_FALSE(section.ReadDouble("BlurBGDistance", &d));
        EXPECT_FALSE(section.ReadInt("PrefRes", &i));
        ASSERT_TRUE(section.ReadInt("ObjectID", &i));
        EXPECT_EQ(i, -1);
        ASSERT_TRUE(section.ReadInt("HDRUseTMDesat", &i));
        EXPECT_EQ(i, 0);
    }
    CVideoObject loaded;
    LoadObject(loaded);
    const auto& l = loaded.GetSettings();
    EXPECT_EQ(l.LoopMode, 3);
    EXPECT_EQ(l.Reframing, 250);
    EXPECT_EQ(l.BackgroundColor, 0xFF00FF80u);
    EXPECT_EQ(l.Blur.Level, 12);
    EXPECT_FALSE(l.HDRUseTMDesat);
    EXPECT_EQ(l.CuttedBorders.right, 3);
    EXPECT_EQ(l.CuttedBorders.bottom, 4);
    EXPECT_EQ(loaded.GetAudioTrack(), -1);
    ASSERT_EQ(loaded.GetDeleteZones().size(), 2u);
    EXPECT_EQ(loaded.GetDeleteZones()[1].Start, 400);
    EXPECT_EQ(loaded.GetDeleteZones()[1].Reserved, 0); // not stored
    EXPECT_EQ(loaded.GetCuttedOffset(), 1500.0);
    EXPECT_EQ(loaded.GetCuttedROffset(), 9000.0);
}

// A section without a version comes from an older file; damaged numbers fall back to defaults.
TEST(VideoObjectStorage, OldAndDamagedSections) {
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(ObjectFile(), false, false);
        CStorageWriter sub = root.CreateStorage("O");
        auto section = sub.CreateProperties(FMTID_VideoObject);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        section.WriteDouble("AudioVolume", nan);
        section.WriteDouble("CuttedOffset", nan);
        section.WriteDouble("CuttedROffset", std::numeric_limits<double>::infinity());
        section.WriteInt("DelZonesCount", -4);
        section.CloseProperties();
        ASSERT_TRUE(root.Commit());
    }
    CVideoObject loaded;
    LoadObject(loaded);
    EXPECT_EQ(loaded.GetSettings().Version, 0);
    EXPECT_EQ(loaded.GetSettings().AudioVolume, 0.0);
    EXPECT_EQ(loaded.GetCuttedOffset(), 0.0);
    EXPECT_EQ(loaded.GetCuttedROffset(), kNoTrimEnd);
    EXPECT_TRUE(loaded.GetDeleteZones().empty());
}

} // namespace
