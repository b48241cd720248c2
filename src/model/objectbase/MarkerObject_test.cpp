/*
 * Saves markers to real storage files, loads them back and checks both the values and which keys
 * were written. Looking at the keys matters because a default that was wrongly stored would still
 * load as an equal marker.
 */
#include "model/objectbase/MarkerObject.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {
// Saves the marker into "Marker0" of a new file and loads it back; keys lists the stored names.
CMarkerObject RoundTrip(const CMarkerObject& marker, const std::string& name,
                        std::vector<std::string>* keys, bool* complete = nullptr) {
    const std::string path = (qc::test::TestRoot() / name).string();
    {
        // The inner block destroys the writer before the same file is opened for reading.
        auto root = CStorageWriter::CreateFileStorage(path, false, false);
        auto sub = root.CreateStorage("Marker0");
        EXPECT_TRUE(marker.Save(sub));
    }
    auto root = CStorageReader::OpenFileStorage(path, false);
    auto sub = root.OpenStorage("Marker0");
    {
        auto section = sub.OpenProperties(FMTID_MarkerObject);
        EXPECT_FALSE(section.IsPropertiesFailed());
        // Keys are probed in the order of the save table, so the collected names can be compared
        // as a list. The kind of each value isn't known here, so a failed integer read is followed
        // by a string read.
        for (const char* key : {"StartTime", "Duration", "ShowName", "Name", "Comment",
                                "ColorIndex", "Color", "VisibleArea", "Type", "ChapterMarker"}) {
            std::string s;
            std::int32_t v = 0;
            if (section.ReadInt(key, &v) || section.ReadString(key, &s))
                keys->push_back(key);
        }
    }
    CMarkerObject loaded;
    const bool all = loaded.Load(sub);
    if (complete)
        *complete = all;
    return loaded;
}
} // namespace

TEST(MarkerObject, DefaultsWriteAnEmptySection) {
    std::vector<std::string> keys;
    CMarkerObject defaults;
    EXPECT_EQ(RoundTrip(defaults, "a.stg", &keys), defaults);
    EXPECT_TRUE(keys.empty());
}

TEST(MarkerObject, ChangedFieldsRoundTrip) {
    CMarkerObject m;
    m.m_StartTime = 12;
    m.m_Name = "Intro";
    m.m_ColorIndex = -1;
    m.m_Color = 0x123456;
    m.m_Type = 2;
    m.m_ChapterMarker = 1;
    std::vector<std::string> keys;
    const CMarkerObject loaded = RoundTrip(m, "b.stg", &keys);
    EXPECT_EQ(loaded, m);
    EXPECT_EQ(loaded.m_Color, 0x123456u) << "a custom colour survives index -1";
    // The four fields left at their defaults must be absent.
    EXPECT_EQ(keys, (std::vector<std::string>{"StartTime", "Name", "ColorIndex", "Color", "Type",
                                              "ChapterMarker"}));
    // The default colour is never written.
    m.m_Color = CMarkerObject::kDefaultColor;
    keys.clear();
    RoundTrip(m, "c.stg", &keys);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Color"), 0);
}

TEST(MarkerObject, Clones) {
    // The cast picks the raw-pointer overload, where null means a marker with default fields.
    auto fresh = CloneMarker(static_cast<const CMarkerObject*>(nullptr));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*fresh, CMarkerObject());
    fresh->m_Comment = "c";
    auto copy = CloneMarker(fresh);
    // Compares the pointers, while the next check compares the fields: the clone is a separate
    // marker with equal content.
    EXPECT_NE(copy, fresh);
    EXPECT_EQ(*copy, *fresh);
}
