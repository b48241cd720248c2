#include "base/objectkinds/ObjectKinds.h"

#include <cstdlib>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/KindsCommand.h"
#include "platform/media/core/PropertyBag.h"

using namespace qc::base;

namespace {

// A string table with a few texts of a non-default language.
struct Strings : IStringGetter {
    bool GetKeyString(const std::string&, std::string&) override { return false; }
    int GetString(std::uint32_t id, std::string& text) override {
        if (id == 26309)
            text = "Texte";
        else if (id == 26559)
            text = "Flamme";
        else
            return 0;
        return int(text.size());
    }
};

TEST(ObjectKindsTest, TableKeysAreUnique) {
    EXPECT_EQ(GetObjectKindCount(), 166);
    std::set<std::int32_t> ids, commands;
    for (const ObjectKindInfo* k : GetObjectKinds()) {
        EXPECT_TRUE(ids.insert(k->ClassID).second) << k->ClassID;
        if (k->CommandID) {
            EXPECT_TRUE(commands.insert(k->CommandID).second) << k->CommandID;
        }
        EXPECT_EQ(k->TimelineImage, -1);
        EXPECT_EQ(k->Color1, k->DefaultColor1);
        if (!k->HasSecondColor) {
            EXPECT_EQ(k->DefaultColor1, k->DefaultColor2) << k->ClassID;
        }
    }
}

TEST(ObjectKindsTest, DisplayNames) {
    Strings strings;
    auto& lm = CLanguageManager::Instance();
    lm.SetStringSource(&strings);
    SetObjectKindLanguage(0);
    EXPECT_EQ(GetClassDisplayName(36, true), "Text"); // default language: the internal name
    SetObjectKindLanguage(2);
    EXPECT_EQ(GetClassDisplayName(36, false), "Text");
    EXPECT_EQ(GetClassDisplayName(36, true), "Texte");
    EXPECT_EQ(GetClassDisplayName(1601, false), "Fire");
    EXPECT_EQ(GetClassDisplayName(1601, true), "Flamme");
    EXPECT_EQ(GetClassDisplayName(4003, true), "TextScroll"); // key missing: the name
    lm.SetStringByKey("Objects.TextScroll", "Lauftext");
    EXPECT_EQ(GetClassDisplayName(4003, true), "Lauftext");
    EXPECT_EQ(GetClassDisplayName(30, false), "");
    EXPECT_EQ(GetClassDisplayName(9999, true), "");
    SetObjectKindLanguage(0);
    lm.SetStringSource(nullptr);
}

TEST(ObjectKindsTest, LookupsAndFallBacks) {
    const ObjectKindInfo* chart = FindObjectKindByCommand(35300);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->ClassID, 3000);
    EXPECT_EQ(FindObjectKindByCommand(0), nullptr);
    EXPECT_EQ(FindObjectKindByCommand(12345), nullptr);
    EXPECT_EQ(FindObjectKind(1405)->CommandID, 35028);
    EXPECT_EQ(FindObjectKind(1403)->CommandID, 0);
    EXPECT_EQ(GetObjectKindIcon(3001), 9);
    EXPECT_EQ(GetObjectKindIcon(9999), -1);
    EXPECT_EQ(GetObjectKindTimelineImage(9999), -1);
    EXPECT_FALSE(FindObjectKindColors(9999).found);
    const std::set<std::uint32_t> fallback = {0xE4A88A, 0x75DBFF, 0x9FCDBD, 0x9F9EF0, 0xE1A6BA};
    std::srand(7);
    for (int i = 0; i < 20; ++i) {
        const auto [c1, c2] = GetObjectTimelineColors(9999);
        EXPECT_EQ(c1, c2);
        EXPECT_TRUE(fallback.count(c1));
    }
    for (std::int32_t id : {101, 1003}) {
        const KindColors c = FindObjectKindColors(id);
        EXPECT_TRUE(c.found);
        EXPECT_EQ(c.color1, 0x5F5F9Fu);
        EXPECT_EQ(c.color2, 0x0FC8FFu);
    }
    EXPECT_TRUE(FindObjectKind(32)->HasSecondColor);
    EXPECT_EQ(PathObjectKindIds(), (std::vector<std::int32_t>{13, 41}));
    EXPECT_EQ(TextObjectKindIds(), (std::vector<std::int32_t>{36, 38, 44}));
}

TEST(ObjectKindsTest, ColourGroupsFollowTheBits) {
    const std::uint32_t groups[] = {
        kKindObject,      kKindMovement,    kKindTextEffect,   kKindVideoAdjustment,
        kKindVideoFilter, kKindTransform,   kKindTransparency, kKindSpecialVideo,
        kKind360And3D,    kKindNature,      kKindTransition,   kKindAudioAmplitude,
        kKindAudioDelay,  kKindAudioFilter, kKindAudioTime,    kKindSpecialAudio};
    for (const ObjectKindInfo* k : GetObjectKinds())
        for (std::uint32_t g : groups)
            EXPECT_EQ(IsInColorGroup(*k, g),
                      (k->CategoryFlags & g) && std::int32_t(k->CategoryFlags) >= 0)
                << k->ClassID;
    for (std::int32_t id : {1504, 30, 0, 1000, 1001})
        for (std::uint32_t g : groups)
            EXPECT_FALSE(IsInColorGroup(*FindObjectKind(id), g)) << id;
    EXPECT_TRUE(IsInColorGroup(*FindObjectKind(1505), kKindTransition));
}

TEST(ObjectKindsTest, ColoursTravelThroughDocumentsAndReset) {
    ObjectKindInfo* video = FindObjectKind(33);
    video->Color1 = video->Color2 = 0x123456;
    const std::string path = (qc::test::TestRoot() / "colors.xml").string();
    ASSERT_TRUE(SaveColorsToXML(path));
    ResetObjectKindColors();
    EXPECT_EQ(video->Color1, 0xE4A88Au);

    auto doc = media::CreatePropertyBag();
    ASSERT_GE(doc->LoadFromFile(path), 0);
    EXPECT_EQ(doc->GetRootName(), "Colors");
    EXPECT_EQ(doc->GetCount("Color"), 166);
    media::Ref<media::IPropertyBag> unknown;
    ASSERT_GE(doc->AddChild("Color", -1, media::kChildElementList, unknown), 0);
    unknown->PutInt("ClassID", 0, 9999); // skipped
    unknown->PutUInt("Color1", 0, 1);
    ASSERT_GE(doc->SaveToFile(path), 0);

    ASSERT_TRUE(LoadColorsFromXML(path, true));
    EXPECT_EQ(video->DefaultColor1, 0x123456u);
    EXPECT_EQ(video->Color1, 0xE4A88Au);
    ASSERT_TRUE(LoadColorsFromXML(path, false));
    EXPECT_EQ(video->Color2, 0x123456u);
    EXPECT_FALSE(LoadColorsFromXML(path + ".missing", false));
    video->DefaultColor1 = video->DefaultColor2 = 0xE4A88A;
    ResetObjectKindColors();
}

TEST(ObjectKindsTest, TimelineImagesAreSharedByIcon) {
    SetObjectKindTimelineImages([](std::int32_t icon) { return 1000 + icon; });
    EXPECT_EQ(GetObjectKindTimelineImage(20), 1017);
    EXPECT_EQ(GetObjectKindTimelineImage(36), 1017);
    EXPECT_EQ(GetObjectKindTimelineImage(0), -1); // no icon
}

TEST(ObjectKindsTest, CsvListingHasEveryKindOnceWithItsFields) {
    std::ostringstream out, err;
    ASSERT_EQ(RunKindsCommand({"--csv"}, out, err), 0);
    std::istringstream lines(out.str());
    std::set<std::string> rows;
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        rows.insert(line);
    EXPECT_EQ(count, 166);
    EXPECT_EQ(rows.size(), 166u);
    for (const char* row : {"0,0x80000001,0,26199,Base,-1,0,0xFFFFFF,0xFFFFFF",
                            "101,0x1,0,28499,ShapePoint,30,1,0x5F5F9F,0x0FC8FF",
                            "32,0x1,0,26259,Audio,24,1,0xC0ABD8,0xC0ABD8",
                            "1308,0x200A,35068,28719,360To2D,59,0,0x8C9786,0x8C9786"})
        EXPECT_TRUE(rows.count(row)) << row;
    std::ostringstream none;
    EXPECT_NE(RunKindsCommand({}, none, err), 0);
    EXPECT_TRUE(none.str().empty());
}

} // namespace

TEST(ObjectKinds, KindGroupByClassId) {
    EXPECT_EQ(qc::base::GetObjectKindGroupById(-1), -1);
    EXPECT_EQ(qc::base::GetObjectKindGroupById(3), -1);
    const auto* effect = qc::base::FindObjectKind(1000);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(qc::base::GetObjectKindGroupById(1000), std::int32_t(effect->CategoryFlags));
}
