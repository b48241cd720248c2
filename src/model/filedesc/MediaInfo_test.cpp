// The stored form of the media information block: the writer's default rule, the keys older
// projects carry, and the interned camera meta information.
#include "model/filedesc/MediaInfo.h"

#include <gtest/gtest.h>

#include "base/langstrings/LanguageManager.h"

namespace {

// Saves a block, checks which keys it wrote, alters the bag to look like an older project and
// loads it into a second block. Each key ends in the index of its stream or chapter, so the same
// key can be absent for one and present for another.
TEST(MediaInfoTest, StoredFormEdgeCases) {
    TMediaInfo info;
    info.VideoStreams.resize(3);
    info.VideoStreams[0].Duration = 1000;
    info.VideoStreams[1].HasTransparent = -1;
    TCameraMetaInfo good;
    good.GoodTakeKnown = true; // known and false: still written
    SetCameraMetaInfo(info.VideoStreams[1], good);
    TCameraMetaInfo lut;
    lut.LutSize = 33;
    lut.Scene = "S";
    SetCameraMetaInfo(info.VideoStreams[2], lut);
    // This chapter starts and ends at 500, so no end key is written, and loading must take the end
    // from the start. The next one has colour 0 with its flag set, which must not be taken for
    // having no colour.
    info.Chapters.push_back({500, 500, "Point", "", false, 0});
    info.Chapters.push_back({100, 200, "", "", true, 0});

    auto bag = media::CreatePropertyBag();
    // The section works on the bag itself, so saved keys can be inspected there and later edits to
    // the bag are seen by the load.
    auto section = MediaInfoBagSection(bag);
    ASSERT_TRUE(info.SaveMediaInfo(*section));
    // A value equal to its default leaves no key. Among these are the camera record of stream 0,
    // which was never set, and the audio list, which is empty.
    for (const char* absent :
         {"color_primaries0", "color_trc0", "color_space0", "color_range0",
          "chroma_sample_location0", "Width0", "VCodecName0", "Title", "ContainerType", "MetaInfo0",
          "ChapterEndTime0", "ChapterColor0", "HasTransparent0", "ChapterTitle1", "AudioStreams"})
        EXPECT_FALSE(bag->Exists(absent)) << absent;
    EXPECT_EQ(bag->GetInt64("ChapterColor1", 0, -1), 0); // colour 0 with the flag
    // The flag is -1 in memory but 1 in the bag, and loading turns it back into -1. The fallback
    // of -1 passed here makes a missing key fail the check.
    EXPECT_EQ(bag->GetInt64("HasTransparent1", 0, -1), 1);
    media::Ref<media::IPropertyBag> meta1, meta2;
    ASSERT_EQ(bag->GetChild("MetaInfo1", 0, media::kChildElement, meta1), S_OK);
    // The list of names must match exactly, so the other fields of this record, all at their
    // defaults, may add no key.
    EXPECT_EQ(meta1->GetNames(), std::vector<std::string>{"GoodTake"});
    ASSERT_EQ(bag->GetChild("MetaInfo2", 0, media::kChildElement, meta2), S_OK);
    EXPECT_EQ(meta2->GetInt64("LUTSize", 0, 0), 33);

    // An older project: "Duration%d" in place of "VDuration%d".
    bag->Remove("VDuration0", -1);
    // The old key holds 750 where the removed one held 1000, so the value loaded below can only
    // have come from the old key.
    bag->PutDouble("Duration0", 0, 750);

    TMediaInfo back;
    ASSERT_TRUE(back.LoadMediaInfo(*section));
    ASSERT_EQ(back.VideoStreams.size(), 3u);
    const auto& v0 = back.VideoStreams[0];
    EXPECT_EQ(v0.Duration, 750);
    // With their keys absent, primaries, transfer and colour space load as 2, the code that the
    // names test below expects to read as unspecified, while range and sample location load as 0.
    EXPECT_EQ((std::vector<int>{v0.ColorPrimaries, v0.TransferCharacteristic, v0.ColorSpace,
                                v0.ColorRange, v0.ChromaSampleLocation}),
              (std::vector<int>{2, 2, 2, 0, 0}));
    EXPECT_TRUE(v0.MetaInfo.get().IsEmpty());
    EXPECT_EQ(back.VideoStreams[1].HasTransparent, -1);
    EXPECT_TRUE(back.VideoStreams[1].MetaInfo.get() == good);
    EXPECT_TRUE(back.VideoStreams[2].MetaInfo.get() == lut);
    ASSERT_EQ(back.Chapters.size(), 2u);
    EXPECT_EQ(back.Chapters[0].End, 500);
    EXPECT_FALSE(back.Chapters[0].HasColor);
    EXPECT_TRUE(back.Chapters[1].HasColor);
    EXPECT_EQ(back.Chapters[1].Color, 0u);
}

// Compares addresses, not values: two streams given equal records must refer to one object, and
// copying a stream must not make another.
TEST(MediaInfoTest, EqualCameraMetaIsSharedOnce) {
    TCameraMetaInfo value;
    value.ReelName = "A001";
    value.GoodTakeKnown = true;
    value.GoodTake = true;
    TVideoStreamInfo a, b;
    SetCameraMetaInfo(a, value);
    SetCameraMetaInfo(b, value);
    EXPECT_EQ(&a.MetaInfo.get(), &b.MetaInfo.get());
    TVideoStreamInfo copy = a;
    EXPECT_EQ(&copy.MetaInfo.get(), &a.MetaInfo.get());

    // The changed record is set on b alone. Since a shared the earlier object, its empty Take
    // shows that the shared record was not edited in place.
    value.Take = "2";
    SetCameraMetaInfo(b, value);
    EXPECT_NE(&a.MetaInfo.get(), &b.MetaInfo.get());
    EXPECT_EQ(a.MetaInfo.get().Take, "");
    EXPECT_EQ(b.MetaInfo.get().Take, "2");

    // Good take unknown differs from known false; a new record holds the empty value.
    TCameraMetaInfo unknown, knownFalse;
    knownFalse.GoodTakeKnown = true;
    EXPECT_FALSE(unknown == knownFalse);
    EXPECT_TRUE(TVideoStreamInfo().MetaInfo.get().IsEmpty());
}

TEST(MediaInfoTest, ColorPrimariesNames) {
    // The localised names are looked up by key, so both texts are set before the cases run. Codes
    // 0 and 3 read as reserved, while 2 and also 13 read as unspecified. Without localisation 2
    // and 3 give a dash.
    auto& lm = qc::base::CLanguageManager::Instance();
    lm.SetStringByKey("HDR.Reserved", "Reserviert");
    lm.SetStringByKey("HDR.Unspecified", "Nicht angegeben");
    struct Case {
        int code;
        bool localised;
        const char* name;
    } cases[] = {{1, false, "BT709"},     {9, true, "BT2020"},     {22, false, "EBU 3213"},
                 {3, true, "Reserviert"}, {0, true, "Reserviert"}, {2, true, "Nicht angegeben"},
                 {2, false, "-"},         {3, false, "-"},         {13, true, "Nicht angegeben"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetColorPrimariesName(c.code, c.localised), c.name) << c.code;
}

} // namespace
