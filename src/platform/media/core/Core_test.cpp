// Frames, formats, range list, the class tables and the object model.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/RangeList.h"
#include "platform/media/core/Tables.h"

namespace media {
namespace {

TEST(MediaObjectTest, QueryAnswersOnlyOfferedInterfacesAndCountsReferences) {
    Ref<Object> fmt = CreateVideoFormat();
    EXPECT_TRUE(Query<IVideoFormat>(fmt));
    EXPECT_TRUE(Query<IColorInfo>(fmt));
    EXPECT_FALSE(Query<IAudioFormat>(fmt));
    // Asking for IID_IUnknown gives the Object address itself, which is what makes identity
    // comparisons between references possible.
    EXPECT_EQ(fmt->Query(IID_IUnknown), static_cast<void*>(fmt.Get()));
    Object* raw = fmt.Get();
    // fmt holds the only reference, so the count goes from 1 to 2 and back; the Release must match
    // the AddRef or fmt would no longer own the object alone.
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
}

TEST(VideoFrameTest, AllocationBoundsAndBottomUpRows) {
    auto f = CreateVideoFrame();
    struct Case {
        std::int32_t w, h;
        std::uint32_t fmt;
        Result expected;
    } cases[] = {
        {0, 10, kPixelFormatBGRA, E_INVALIDARG},
        {10, -1, kPixelFormatBGRA, E_INVALIDARG},
        {100000, 100000, kPixelFormatBGRA, E_INVALIDARG},
        {kMaxFrameDimension + 1, 1, kPixelFormatBGRA, E_INVALIDARG},
        {4, 4, 999, E_INVALIDARG},
        {3, 2, kPixelFormatBGRA, S_OK},
        {5, 3, 0, S_OK},
        {2, 2, kPixelFormatBGRA | kPixelFormatBottomUp, S_OK},
    };
    // One frame takes the cases in turn, and the plane checks below read what the last one left: a
    // 2 by 2 BGRA bottom-up picture. A case added at the end would change what they see.
    for (const auto& c : cases)
        EXPECT_EQ(f->Allocate(c.w, c.h, c.fmt), c.expected)
            << c.w << "x" << c.h << " fmt " << c.fmt;

    // Bottom-up: the first displayed row is the last stored one, and the pitch is negative.
    std::int32_t pitch = 0;
    std::uint8_t* top = f->GetPlane(0, &pitch);
    ASSERT_NE(top, nullptr);
    EXPECT_LT(pitch, 0);
    // Adding the negative pitch moves to a lower address, so top minus second is the positive
    // length of a row.
    std::uint8_t* second = top + pitch;
    EXPECT_EQ(top - second, -pitch);
    // BGRA is packed into plane 0, so there is no plane 1.
    EXPECT_EQ(f->GetPlane(1, &pitch), nullptr);

    ASSERT_EQ(f->Allocate(5, 3, 0), S_OK); // YUV420P has three planes
    EXPECT_NE(f->GetPlane(2, &pitch), nullptr);
    // Chroma planes have half the width, rounded up: 5 pixels need (5 + 1) / 2 = 3 bytes a row.
    EXPECT_GE(pitch, 3);
}

// Frame buffers are recycled: an ordinary frame starts zeroed whatever its buffer held, a frame
// for overwriting (a scaler's output) takes the buffer as it is.
TEST(VideoFrameTest, RecycledBuffersAreClearedExceptForOverwriting) {
    constexpr std::int32_t w = 640, h = 360;
    // Dirties a buffer of exactly the size and format the later frames ask for, so that the pool
    // can hand the same memory out again.
    auto fill = [&] {
        auto frame = CreateVideoFrame();
        ASSERT_EQ(frame->Allocate(w, h, kPixelFormatBGRA), S_OK);
        std::int32_t pitch = 0;
        std::uint8_t* row = frame->GetPlane(0, &pitch);
        for (std::int32_t y = 0; y < h; ++y, row += pitch)
            std::memset(row, 0xAB, std::size_t(w) * 4);
    }; // the buffer goes back to the pool here
    // Steps by the pitch but looks at only w * 4 = 2560 bytes a row, so padding between rows is
    // not checked.
    auto allZero = [&](IVideoFrame& frame) {
        std::int32_t pitch = 0;
        const std::uint8_t* row = frame.GetPlane(0, &pitch);
        for (std::int32_t y = 0; y < h; ++y, row += pitch)
            for (std::int32_t x = 0; x < w * 4; ++x)
                if (row[x] != 0)
                    return false;
        return true;
    };
    // Each round dirties a buffer again before asking for a cleared frame, so a buffer that
    // happens to be zero at first cannot carry the test.
    for (int round = 0; round < 3; ++round) {
        fill();
        auto cleared = CreateVideoFrame();
        ASSERT_EQ(cleared->Allocate(w, h, kPixelFormatBGRA), S_OK);
        EXPECT_TRUE(allZero(*cleared)) << "round " << round;
    }
    fill();
    auto overwrite = CreateVideoFrameForOverwrite();
    ASSERT_EQ(overwrite->Allocate(w, h, kPixelFormatBGRA), S_OK);
    std::int32_t pitch = 0;
    // The pixels are not compared, because a frame for overwriting promises nothing about them;
    // only the plane and a pitch of at least 2560 bytes are.
    ASSERT_NE(overwrite->GetPlane(0, &pitch), nullptr);
    EXPECT_GE(pitch, w * 4);
}

TEST(AudioSampleTest, SizesStayWithinTheAllocation) {
    auto s = CreateAudioSample();
    EXPECT_EQ(s->Allocate(kMaxAudioSampleBytes + 1), E_INVALIDARG);
    ASSERT_EQ(s->Allocate(4096), S_OK);
    // The size in use may shrink below the allocation but not pass it: 4097 is refused for 4096
    // bytes, 100 is taken.
    EXPECT_EQ(s->SetSize(4097), E_INVALIDARG);
    EXPECT_EQ(s->SetSize(100), S_OK);
    EXPECT_EQ(s->GetSize(), 100u);
}

TEST(DataChunkTest, KeepsBytesAndTimes) {
    // The last argument is a duration, not an end: 1000 + 10 gives the end 1010.
    auto c = CreateDataChunk(Bytes{1, 2, 3, 4, 5}, 1000, 10);
    EXPECT_EQ(c->GetBytes().size(), 5u);
    EXPECT_EQ(Query<IMediaSample>(c)->GetStart(), 1000);
    EXPECT_EQ(Query<IMediaSample>(c)->GetEnd(), 1010);
}

TEST(RangeListTest, SortedByStartWithStableIds) {
    auto list = CreateRangeList();
    list->Initialize(-1);
    std::int32_t a = -1, b = -1, c = -1;
    ASSERT_EQ(list->Add(500, 100, nullptr, 0, &a), S_OK);
    ASSERT_EQ(list->Add(100, 50, nullptr, 0, &b), S_OK);
    ASSERT_EQ(list->Add(500, 10, nullptr, 0, &c), S_OK);
    // Add reports the position at the time of adding. The entry at 100 goes before the one at 500,
    // so it gets position 0 although it was added second.
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 2); // equal starts keep the order of adding
    std::int32_t id = -1;
    ASSERT_EQ(list->GetId(0, &id), S_OK);
    // Ids follow the order of adding, not the position: the entry now first was the second added
    // and has id 1.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(list->Add(0, -1, nullptr, 0, nullptr), E_INVALIDARG);
    // Positions run from 0 to 2 here, so 3 is just past the end. The refused Add above must not
    // have changed the count either.
    EXPECT_EQ(list->SetKind(3, 1), E_INVALIDARG);
    EXPECT_EQ(list->GetCount(), 3);
    std::int32_t kind = 0;
    ASSERT_EQ(list->GetKind(1, &kind), S_OK);
    // No SetKind has succeeded, so the kind is still -1, the value given to Initialize.
    EXPECT_EQ(kind, -1);
}

TEST(MediaTablesTest, ProgramCodecIdsAreNotFfmpegEnumValues) {
    // The ids that differ from FFmpeg 5.1's enum: a cast would pick the wrong codec.
    struct Case {
        std::int32_t id;
        const char* name;
    } cases[] = {{28, "h264"},          {5, "h263"},      {22, "flv1"},        {23, "svq1"},
                 {8, "mjpeg"},          {13, "mpeg4"},    {64, "png"},         {100, "gif"},
                 {34, "ffv1"},          {103, "dnxhd"},   {153, "prores"},     {179, "hevc"},
                 {145, "vp8"},          {173, "vp9"},     {32797, "av1"},      {32782, "apng"},
                 {32784, "cfhd"},       {0x15004, "ac3"}, {0x15006, "vorbis"}, {0x1500F, "flac"},
                 {0x15040, "opus"},     {0x15015, "gsm"}, {0x15021, "gsm_ms"}, {0x15002, "aac"},
                 {0x10000, "pcm_s16le"}};
    for (const auto& c : cases) {
        const CodecEntry* e = FindCodecById(c.id);
        // Stops the test before the null entry would be dereferenced on the next line.
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_STREQ(e->ffmpegName, c.name);
    }
    EXPECT_EQ(FindCodecByName("mpeg4")->id, 13);
    EXPECT_EQ(FindCodecByName("hevc")->id, 179);
    EXPECT_EQ(FindCodecById(3), nullptr);
    EXPECT_EQ(FindContainerByExtension("MKV")->code, 106);
    // The std::string makes this compare characters; two char pointers would be compared by
    // address.
    EXPECT_EQ(FindContainerByCode(121)->muxer, std::string("mp4"));
    EXPECT_EQ(*FindPixelFormatByName("bgra"), kPixelFormatBGRA);
    // The row order flag does not take part in the name.
    EXPECT_STREQ(PixelFormatName(kPixelFormatBGRA | kPixelFormatBottomUp), "bgra");
}

} // namespace
} // namespace media
