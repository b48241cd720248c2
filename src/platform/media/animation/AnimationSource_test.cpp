/*
 * Opens animation descriptions built in memory and checks the frames, durations and formats that
 * come back. Description builds the property tree, Open hands its root to a new media file object,
 * and Read takes one frame and turns it into rows for ExpectRect. Reading moves the stream on, so
 * the reads in a test must follow the order in which the frames were added. Solid colours let an
 * expected frame be given as one rectangle on a plain ground.
 */
#include "platform/media/animation/AnimationSource.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/PropertyBag.h"

namespace {

using namespace media;
using Bgra = std::array<std::uint8_t, 4>;

// Bytes run blue, green, red, alpha, so red has its 255 in the third place.
constexpr Bgra kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255};
constexpr Bgra kClear{0, 0, 0, 0}, kBlack{0, 0, 0, 255};

Bytes SolidPng(int w, int h, Bgra color) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), color.begin(), color.end());
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(imgkit::EncodePng(pixels.data(), w, h, w * 4, png));
    return png;
}

// The description the animation resource builds, reduced to what the source reads.
class Description {
public:
    // Size and rate go in unchecked, so a test can pass bad values and see them refused on
    // opening.
    Description(int width, int height, double fps) {
        root->PutInt("Operation", 0, 1);
        root->PutInt("OperationMode", 0, 12);
        root->AddChild("ImagesSettings", 0, kChildElement, images);
        Ref<IPropertyBag> profile, stream;
        images->AddChild("Profile", 0, kChildElement, profile);
        profile->PutInt("ContainerType", 0, 151);
        VideoFormatInfo info;
        info.width = width;
        info.height = height;
        info.frameRate = fps;
        profile->AddChild("VideoStreamInfo", -1, kChildElement, stream);
        stream->Put("AVFormat", 0, Value(CreateVideoFormat(info)));
    }
    // A frame at (x, y) of the given size showing the picture for `duration` frames.
    Ref<IPropertyBag> AddFrame(int duration, int x, int y, int cx, int cy) {
        Ref<IPropertyBag> frame;
        // The name takes the count before it goes up and FramesCount the value after, so the first
        // call adds Frame0 and sets the count to 1.
        images->AddChild("Frame" + std::to_string(count), 0, kChildElement, frame);
        images->PutInt("FramesCount", 0, ++count);
        frame->PutBool("Visible", 0, true);
        frame->PutInt("FrameType", 0, 2);
        frame->PutInt("Duration", 0, duration);
        frame->PutInt("DrawPosX", 0, x);
        frame->PutInt("DrawPosY", 0, y);
        frame->PutInt("DrawSizeCX", 0, cx);
        frame->PutInt("DrawSizeCY", 0, cy);
        // Nearest-neighbour scaling mixes no colours, so a stretched solid picture keeps hard
        // edges and can be compared exactly.
        frame->PutInt("ModeFrame", 0, 1);
        return frame;
    }
    static void Embed(IPropertyBag& frame, Bytes bytes) {
        frame.PutBool("ObjectInStream", 0, true);
        frame.PutBytes("Stream", 0, std::move(bytes));
    }

    Ref<IPropertyBag> root = CreatePropertyBag();
    Ref<IPropertyBag> images;
    int count = 0;
};

Ref<IMediaFile> Open(const Description& d, Result expected = S_OK) {
    Ref<IMediaFile> file;
    EXPECT_EQ(create(CLSID_MediaFile, file), S_OK);
    EXPECT_EQ(file->Command(kFileCommandOpen, d.root.Get(), nullptr), expected);
    return file;
}

// Reads the next frame and gives its pixels as rows of BGRA values (top row first).
std::vector<std::vector<Bgra>> Read(IMediaFile& file) {
    Ref<Object> object;
    EXPECT_EQ(file.ReadFrame(-1, 0, object), S_OK);
    auto frame = Query<IVideoFrame>(object);
    std::vector<std::vector<Bgra>> rows;
    if (!frame)
        return rows;
    std::int32_t pitch = 0;
    const std::uint8_t* row = frame->GetPlane(0, &pitch);
    // Rows are stepped by the pitch the frame reports, which may be more than four bytes times the
    // width.
    for (int y = 0; y < frame->GetHeight(); ++y, row += pitch) {
        rows.emplace_back();
        for (int x = 0; x < frame->GetWidth(); ++x)
            rows.back().push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
    }
    return rows;
}

// The rectangle [x0, x1) × [y0, y1) of the picture has one colour and the rest another.
void ExpectRect(const std::vector<std::vector<Bgra>>& rows, int x0, int y0, int x1, int y1,
                Bgra inside, Bgra outside) {
    // Mismatches are counted first, so a bad frame gives one failure with the number of wrong
    // pixels, not one for each pixel.
    int wrong = 0;
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[y].size()); ++x) {
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            wrong += rows[y][x] != (in ? inside : outside);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(AnimationSource, FramesFollowEachOtherForTheirDurations) {
    Description d(64, 48, 10);
    Description::Embed(*d.AddFrame(2, 0, 0, 64, 48), SolidPng(64, 48, kRed));
    const std::string blue = (qc::test::TestRoot() / "blue.png").string();
    const Bytes png = SolidPng(32, 24, kBlue);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the source opens it.
    std::ofstream(blue, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    auto second = d.AddFrame(3, 16, 12, 32, 24);
    second->PutString("FileName", 0, blue);
    second->PutBool("FillBackground", 0, true);
    // Read as 0x00BBGGRR this is pure green, kGreen in the frames below.
    second->PutUInt("BackgroundColor", 0, 0x0000FF00);

    auto file = Open(d);
    double ms = 0;
    EXPECT_EQ(file->GetVideoDuration(-1, &ms), S_OK);
    // 2 + 3 frames at 10 per second: 5 × 100 ms.
    EXPECT_DOUBLE_EQ(ms, 500.0);
    // The audio count starts at -1, so the expected 0 must have been written by the call.
    std::int32_t type = 0, videos = 0, audios = -1;
    file->GetFileType(&type);
    file->GetVideoStreamCount(&videos);
    file->GetAudioStreamCount(&audios);
    EXPECT_EQ(std::tuple(type, videos, audios), std::tuple(151, 1, 0));
    Ref<Object> format;
    ASSERT_EQ(file->GetVideoFormat(-1, format), S_OK);
    const VideoFormatInfo info = Query<IVideoFormat>(format)->GetInfo();
    EXPECT_EQ(std::tuple(info.width, info.height, info.frameRate, info.hasTransparency),
              std::tuple(64, 48, 10.0, false));

    for (int i = 0; i < 2; ++i)
        ExpectRect(Read(*file), 0, 0, 64, 48, kRed, kRed);
    // The 32×24 picture at (16, 12) ends at 16 + 32 = 48 and 12 + 24 = 36; green fills the rest.
    for (int i = 0; i < 3; ++i)
        ExpectRect(Read(*file), 16, 12, 48, 36, kBlue, kGreen);
    Ref<Object> end;
    EXPECT_EQ(file->ReadFrame(-1, 0, end), S_FALSE);

    // A seek lands on the frame shown at the time.
    EXPECT_EQ(file->Seek(-1, 0, 199.0), S_OK);
    // At 100 ms a frame, 199 ms falls in the second frame (100 to 200), the last red one, so the
    // read after it is already blue.
    ExpectRect(Read(*file), 0, 0, 64, 48, kRed, kRed);
    ExpectRect(Read(*file), 16, 12, 48, 36, kBlue, kGreen);
}

TEST(AnimationSource, PicturesAreFittedOrStretchedIntoTheirRectangles) {
    Description d(40, 40, 25);
    // 20×10 into a 20×20 rectangle at (10, 10): fitted and centred, over transparency.
    Description::Embed(*d.AddFrame(1, 10, 10, 20, 20), SolidPng(20, 10, kBlue));
    // Stretched: the whole rectangle.
    auto stretched = d.AddFrame(1, 10, 10, 20, 20);
    stretched->PutBool("Stretched", 0, true);
    Description::Embed(*stretched, SolidPng(20, 10, kBlue));
    // No draw size: the picture's own, scaled nowhere.
    Description::Embed(*d.AddFrame(1, 5, 5, 0, 0), SolidPng(4, 6, kRed));
    // Invisible frames are left out.
    auto hidden = d.AddFrame(7, 0, 0, 40, 40);
    hidden->PutBool("Visible", 0, false);
    // A picture that does not decode: the scene background of a type 1 frame (black by default).
    auto broken = d.AddFrame(1, 0, 0, 40, 40);
    broken->PutInt("FrameType", 0, 1);
    Description::Embed(*broken, Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'});
    // An empty picture in a frame of type 2: no background at all.
    Description::Embed(*d.AddFrame(1, 0, 0, 40, 40), Bytes{});

    auto file = Open(d);
    double ms = 0;
    file->GetVideoDuration(-1, &ms);
    EXPECT_DOUBLE_EQ(ms, 5 * 40.0);
    // The width fits at scale 1, which leaves 10 of the 20 rows spare; half goes above, so the
    // picture covers rows 15 to 24.
    ExpectRect(Read(*file), 10, 15, 30, 25, kBlue, kClear);
    ExpectRect(Read(*file), 10, 10, 30, 30, kBlue, kClear);
    ExpectRect(Read(*file), 5, 5, 9, 11, kRed, kClear);
    // Neither SceneFillBackground nor SceneBackgroundColor is set on this frame, so opaque black
    // shows the defaults of both.
    ExpectRect(Read(*file), 0, 0, 40, 40, kBlack, kBlack);
    ExpectRect(Read(*file), 0, 0, 40, 40, kClear, kClear);
}

TEST(AnimationSource, CountsAndProfilesFromTheDescriptionAreChecked) {
    Description d(16, 16, 30);
    for (int i = 0; i < 3; ++i)
        Description::Embed(*d.AddFrame(1, 0, 0, 16, 16), SolidPng(16, 16, kRed));
    // One visible frame with the flag is enough for the whole stream to report transparency; this
    // one has no picture.
    d.AddFrame(1, 0, 0, 16, 16)->PutBool("HasAlfaChannel", 0, true);
    // Must come after the last AddFrame, which writes FramesCount itself.
    d.images->PutInt("FramesCount", 0, 0x7FFFFFFF); // only the frames present are played
    auto file = Open(d);
    double ms = 0;
    file->GetVideoDuration(-1, &ms);
    EXPECT_DOUBLE_EQ(ms, 4 * 1000.0 / 30);
    Ref<Object> format;
    file->GetVideoFormat(-1, format);
    EXPECT_TRUE(Query<IVideoFormat>(format)->GetInfo().hasTransparency);

    Description empty(16, 16, 30);
    auto none = Open(empty);
    none->GetVideoDuration(-1, &ms);
    // ms still held about 133.3 from the first file, so the zero comes from this call.
    EXPECT_EQ(ms, 0.0);
    Ref<Object> frame;
    EXPECT_EQ(none->ReadFrame(-1, 0, frame), S_FALSE);

    for (auto [w, h, fps] :
         {std::tuple(0, 16, 30.0), std::tuple(16, 20000, 30.0), std::tuple(16, 16, 0.0)}) {
        Description bad(w, h, fps);
        Open(bad, E_INVALIDARG);
    }
    Description noProfile(16, 16, 30);
    noProfile.images->Remove("Profile", -1);
    Open(noProfile, E_INVALIDARG);
}

} // namespace
