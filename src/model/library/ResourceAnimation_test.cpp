// The animation resource: its description, playing it through the media layer, its record and the
// settings rules.
#include "model/library/ResourceAnimation.h"

#include <array>

#include "LibraryTestSupport.h"
#include "base/digest/Hashes.h"
#include "platform/compound_file/CompoundFile.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaFile.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::libtest;
using qc::library::SameStreamContent;
using qc::test::TestRoot;
using AnimationRef = MyMem::TRefPtr<CResourceAnimation>;
using Bgra = std::array<std::uint8_t, 4>;

// Bytes run blue, green, red, alpha, so kRed has its 255 in the third place; the pixel comparison
// below relies on this order.
constexpr Bgra kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255};

// Pixels are packed without row padding, hence the stride of w * 4: a 4 × 4 picture is 64 bytes
// with rows of 16. The PNG comes back as a string because the tests use it both as file content
// and as stream content.
std::string SolidPng(int w, int h, Bgra color) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), color.begin(), color.end());
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(imgkit::EncodePng(pixels.data(), w, h, w * 4, png));
    return {png.begin(), png.end()};
}

// Save and Open share `path`: Open reads whatever the latest Save wrote, so a test has to save
// first. Both use the sub-storage "R", and a test that edits the record by hand has to look there
// too.
class ResourceAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
    }
    AnimationRef Make() { return AnimationRef::Adopt(new CResourceAnimation(library)); }
    // The flag and the stream are set together, as a frame with an embedded picture needs both.
    // The bytes may be anything, which lets tests pass text that is no picture; draw and image
    // sizes stay 0 unless the test sets them.
    static AnimationFrameRef Embedded(const std::string& bytes, int duration) {
        auto frame = AnimationFrameRef::Adopt(new CAnimationFrameInfo());
        frame->m_bObjectInStream = 1;
        frame->m_Stream = MemoryStream::Create(bytes);
        frame->m_nDuration = duration;
        return frame;
    }
    bool Save(CResourceAnimation& animation, const qc::library::ResourceSaveOptions& options = {}) {
        path = (TestRoot() / "saved.vproj").string();
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        const bool ok = animation.SaveObject(sub, options);
        // The sub-storage is closed before the root commits, so that the commit covers the
        // finished record. It happens even when SaveObject fails; only the returned flag tells.
        sub.Close();
        root.Commit();
        return ok;
    }
    // Reads into a new animation, so nothing checked afterwards can be left over from the saved
    // object. The animation is returned even when the open is expected to fail, so that a test can
    // look at what was read.
    AnimationRef Open(bool expected = true) {
        AnimationRef animation = Make();
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        EXPECT_EQ(animation->OpenObject(sub, {}), expected);
        return animation;
    }

    CTestProject project;
    // Declared after `project`, whose address it takes: members are built in declaration order and
    // destroyed in reverse.
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    std::string path;
};

// Compares whole lists of names, so a key that is added, dropped or moved in the description fails
// here. An animation without frames must still give a complete description, with a frame count of
// 0.
TEST_F(ResourceAnimationTest, DescriptionListsTheFramesInOrder) {
    AnimationRef animation = Make();
    auto empty = animation->GetFileDescription();
    EXPECT_EQ(empty->GetNames(), (std::vector<std::string>{"Operation", "OperationMode",
                                                           "ForcedMediaFile", "ImagesSettings"}));
    EXPECT_EQ(empty->GetInt("OperationMode", 0, 0), 12);
    media::Ref<media::IPropertyBag> images, profile;
    ASSERT_EQ(empty->GetChild("ImagesSettings", 0, media::kChildElement, images), S_OK);
    EXPECT_EQ(images->GetNames(), (std::vector<std::string>{"Profile", "FramesCount"}));
    EXPECT_EQ(images->GetInt("FramesCount", 0, -1), 0);
    ASSERT_EQ(images->GetChild("Profile", 0, media::kChildElement, profile), S_OK);
    EXPECT_EQ(profile->GetInt("ContainerType", 0, 0), 151);

    // One frame has its picture embedded and the other only names a file, to show that "Stream"
    // appears for the first kind alone, after the keys common to both.
    animation->GetFrames().push_back(Embedded("bytes", 3));
    auto file = AnimationFrameRef::Adopt(new CAnimationFrameInfo());
    file->m_strFileName = "/pictures/a.png";
    animation->GetFrames().push_back(file);
    auto described = animation->GetFileDescription();
    described->GetChild("ImagesSettings", 0, media::kChildElement, images);
    EXPECT_EQ(images->GetNames(),
              (std::vector<std::string>{"Profile", "FramesCount", "Frame0", "Frame1"}));
    media::Ref<media::IPropertyBag> first, second;
    images->GetChild("Frame0", 0, media::kChildElement, first);
    images->GetChild("Frame1", 0, media::kChildElement, second);
    const std::vector<std::string> keys = {"Visible",
                                           "FileName",
                                           "HasAlfaChannel",
                                           "FrameType",
                                           "Duration",
                                           "DrawPosX",
                                           "DrawPosY",
                                           "DrawSizeCX",
                                           "DrawSizeCY",
                                           "ImageSizeCX",
                                           "ImageSizeCY",
                                           "ModeFrame",
                                           "Stretched",
                                           "FillBackground",
                                           "BackgroundColor",
                                           "SceneFillBackground",
                                           "SceneBackgroundColor",
                                           "ObjectInStream"};
    EXPECT_EQ(second->GetNames(), keys);
    auto withStream = keys;
    withStream.push_back("Stream");
    EXPECT_EQ(first->GetNames(), withStream);
    media::Bytes bytes;
    first->ReadBytes("Stream", 0, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "bytes");
}

// Red lasts 2 frames and blue 3, so at 10 frames a second the video has 5 frames of 100 ms, 500 ms
// in all. Decoded pixels are compared, which covers position, size, background fill and frame
// order together.
TEST_F(ResourceAnimationTest, PlaysItsFramesThroughTheMediaLayer) {
    AnimationRef animation = Make();
    animation->m_nImageSizeCX = 64;
    animation->m_nImageSizeCY = 48;
    animation->SetFrameRate(10);
    auto red = Embedded(SolidPng(64, 48, kRed), 2);
    red->m_nDrawSizeCX = 64;
    red->m_nDrawSizeCY = 48;
    animation->GetFrames().push_back(red);
    const std::string bluePath = WriteFile(TestRoot() / "blue.png", SolidPng(32, 24, kBlue));
    auto blue = animation->MakeFrameFromFile(bluePath);
    ASSERT_TRUE(blue);
    EXPECT_EQ(std::pair(blue->m_nImageSizeCX, blue->m_nImageSizeCY), std::pair(32, 24));
    EXPECT_EQ(blue->m_bHasAlfaChannel, 0);
    // MakeFrameFromFile spreads the picture over the whole canvas, so the position and size are
    // replaced here. At its own 32 × 24 it sits in the middle of 64 × 48: (64 - 32) / 2 = 16 and
    // (48 - 24) / 2 = 12.
    blue->m_nDrawPosX = 16;
    blue->m_nDrawPosY = 12;
    blue->m_nDrawSizeCX = 32;
    blue->m_nDrawSizeCY = 24;
    blue->m_nDuration = 3;
    blue->m_nFrameType = 2;
    blue->m_bFillBackground = 1;
    // Green is the middle colour byte whether red or blue comes first, so this value does not test
    // the channel order. Its top byte is 0, yet the filled pixels are expected with alpha 255.
    blue->m_nBackgroundColor = 0x0000FF00;
    animation->GetFrames().push_back(blue);

    // With close false the wrapper stays open; the frames below are read through it, and it has to
    // be released at the end.
    ASSERT_TRUE(animation->AssignStream(false, false));
    EXPECT_DOUBLE_EQ(animation->GetDuration(), 500.0);
    EXPECT_DOUBLE_EQ(animation->GetSrcFramerate(), 10.0);
    EXPECT_EQ(std::pair(animation->m_nImageSizeCX, animation->m_nImageSizeCY), std::pair(64, 48));
    auto file = animation->GetFileDesc();
    ASSERT_TRUE(file);
    for (int n = 0; n < 5; ++n) {
        media::Ref<media::Object> object;
        ASSERT_EQ(file->m_pMediaFile->ReadFrame(-1, 0, object), S_OK);
        auto frame = media::Query<media::IVideoFrame>(object);
        std::int32_t pitch = 0;
        // Rows are stepped by the pitch the frame reports, which need not equal 64 * 4. Mismatches
        // are counted, so a bad frame gives one failure and not up to 3072.
        const std::uint8_t* row = frame->GetPlane(0, &pitch);
        int wrong = 0;
        for (int y = 0; y < 48; ++y, row += pitch)
            for (int x = 0; x < 64; ++x) {
                // Blue covers x 16 to 47 and y 12 to 35. Frames 0 and 1 are red all over; frames 2
                // to 4 show blue inside that area and the green fill around it.
                const bool inside = x >= 16 && x < 48 && y >= 12 && y < 36;
                const Bgra want = n < 2 ? kRed : inside ? kBlue : kGreen;
                wrong += std::memcmp(row + 4 * x, want.data(), 4) != 0;
            }
        EXPECT_EQ(wrong, 0) << "frame " << n;
    }
    animation->ReleaseFileDesc();
}

// Saves two embedded frames, damages the record by hand and expects the open to succeed all the
// same, with both frames present and the lost picture replaced.
TEST_F(ResourceAnimationTest, RecordKeepsFramesAndMendsWhatIsLost) {
    AnimationRef animation = Make();
    animation->SetFrameRate(25);
    auto hidden = Embedded(SolidPng(8, 8, kRed), 4);
    hidden->m_bVisible = 0;
    hidden->m_nCloudID = 5;
    hidden->m_nBackgroundColor = 0xFF0000FF;
    animation->GetFrames().push_back(hidden);
    auto lost = Embedded("not a picture", 2);
    lost->m_nCloudID = 7;
    animation->GetFrames().push_back(lost);
    ASSERT_TRUE(Save(*animation));
    {
        // Drop the second frame's picture and claim 2^31 frames.
        const DWORD mode = cfb::STGM_READWRITE | cfb::STGM_SHARE_EXCLUSIVE;
        cfb::IStoragePtr root, record, frame;
        ASSERT_EQ(cfb::StgOpenStorageEx(path, mode, 0, nullptr, &root), S_OK);
        ASSERT_EQ(root->OpenStorage("R", mode, &record), S_OK);
        ASSERT_EQ(record->OpenStorage("Frame1", mode, &frame), S_OK);
        ASSERT_EQ(frame->DestroyElement("Stream"), S_OK);
        // Committed from the inside out, so each parent already holds its child's change when its
        // own turn comes.
        frame->Commit(0);
        record->Commit(0);
        root->Commit(0);
        CStorageReader reader = CStorageReader::OpenFileStorage(path, true);
        auto section = reader.OpenStorage("R").OpenPropertiesForUpdate(
            *GuidFromString("{EB0687D6-398E-45A7-9F91-6D246A9506C8}"));
        // As a signed 32-bit number this is -2147483648. Two frames are still expected below, so
        // the stored count alone must not decide how many are read.
        EXPECT_TRUE(section.WriteInt("FramesCount", std::int32_t(0x80000000u)));
    }
    AnimationRef opened = Open();
    ASSERT_EQ(opened->GetFrames().size(), 2u);
    const auto& frames = opened->GetFrames();
    // The frame was saved with visibility 0 and is expected back as 1, whereas its duration,
    // colour and cloud ID return unchanged.
    EXPECT_EQ(frames[0]->m_bVisible, 1);
    EXPECT_EQ(frames[0]->m_nDuration, 4);
    // 0xFF0000FF does not fit a positive 32-bit int, so this also checks that the top bit survives
    // the record.
    EXPECT_EQ(frames[0]->m_nBackgroundColor, 0xFF0000FFu);
    EXPECT_EQ(frames[0]->m_strMD5,
              qc::hashes::MD5HexOfBuffer(SolidPng(8, 8, kRed).data(), SolidPng(8, 8, kRed).size()));
    EXPECT_EQ(frames[0]->m_nCloudID, 5);
    EXPECT_EQ(frames[1]->m_nCloudID, 7);
    // A missing stream does not fail the open: the frame gets the program's placeholder as its
    // embedded picture and keeps its cloud ID of 7.
    IStreamPtr placeholder;
    ASSERT_GE(LoadResourceStream("animationframe_obj", "PNG", &placeholder), 0);
    EXPECT_EQ(frames[1]->m_bObjectInStream, 1);
    EXPECT_TRUE(SameStreamContent(frames[1]->m_Stream.get(), placeholder.get()));
    EXPECT_DOUBLE_EQ(opened->GetFrameRate(), 25.0);
    EXPECT_EQ(opened->GetFrameCount(), 2);
    // The frame whose bytes are no picture shows its background; the animation still plays.
    EXPECT_TRUE(opened->AssignStream(true, false));
    // 4 + 2 frames at 25 a second, 40 ms each, make 240 ms.
    EXPECT_DOUBLE_EQ(opened->GetDuration(), 6 * 40.0);

    // A copy takes frames and pictures but not the MD5.
    auto copy = AsResourceKind<CResourceAnimation>(opened->CreateCopy());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->GetFrames().size(), 2u);
    EXPECT_NE(copy->GetFrames()[0].Get(), frames[0].Get());
    EXPECT_TRUE(copy->GetFrames()[0]->m_strMD5.empty());
    EXPECT_TRUE(SameStreamContent(copy->GetFrames()[0]->m_Stream.get(), frames[0]->m_Stream.get()));
}

// Unlike a lost embedded picture, a missing picture file makes OpenObject return false. The frame
// and its path must still be there, since RelocateFrame works on a frame already in the list.
TEST_F(ResourceAnimationTest, MissingFilesFailTheOpenUntilRelocated) {
    AnimationRef animation = Make();
    const std::string picture = WriteFile(TestRoot() / "p" / "a.png", SolidPng(10, 5, kBlue));
    auto frame = animation->MakeFrameFromFile(picture);
    ASSERT_TRUE(frame);
    animation->GetFrames().push_back(frame);
    ASSERT_TRUE(Save(*animation));
    std::filesystem::remove(picture);
    AnimationRef opened = Open(false);
    ASSERT_EQ(opened->GetFramePaths(), std::vector<std::string>{picture});

    const std::string moved = WriteFile(TestRoot() / "q" / "b.png", SolidPng(20, 10, kRed));
    // This file exists but does not decode, so the refusal depends on the content and not on the
    // path.
    EXPECT_FALSE(opened->RelocateFrame(0, WriteFile(TestRoot() / "q" / "x.png", "no picture")));
    ASSERT_TRUE(opened->RelocateFrame(0, moved));
    // The image size follows the new 20 × 10 picture, while the draw size is the whole canvas. The
    // test sets no canvas size, so 640 × 360 is what a new animation has.
    const auto& f = *opened->GetFrames()[0];
    EXPECT_EQ(f.m_strFileName, moved);
    EXPECT_EQ(std::tuple(f.m_nImageSizeCX, f.m_nImageSizeCY, f.m_nDrawSizeCX, f.m_nDrawSizeCY),
              std::tuple(20, 10, 640, 360));
}

TEST_F(ResourceAnimationTest, CloudSaveUploadsEmbeddedPictures) {
    AnimationRef animation = Make();
    animation->GetFrames().push_back(Embedded(SolidPng(4, 4, kGreen), 1));
    CFakeCloud cloud;
    qc::library::ResourceSaveOptions options;
    options.cloud = true;
    options.cloudClient = &cloud;
    ASSERT_TRUE(Save(*animation, options));
    ASSERT_EQ(cloud.Uploads.size(), 1u);
    EXPECT_NE(cloud.Uploads[0].find("Frame0.png"), std::string::npos);
    // Saving writes the cell's number back into the frame of the animation being saved, so the
    // upload can be looked up through it.
    const std::int64_t cell = animation->GetFrames()[0]->m_nCloudID;
    EXPECT_EQ(cloud.Cells[cell], SolidPng(4, 4, kGreen));

    // Reading with the cloud fetches the picture back.
    AnimationRef opened = Make();
    // Opened by hand because Open passes default load options, which carry no cloud client.
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    CStorageReader sub = root.OpenStorage("R");
    qc::library::ResourceLoadOptions load;
    load.cloud = true;
    load.cloudClient = &cloud;
    ASSERT_TRUE(opened->OpenObject(sub, load));
    IStreamPtr expected = MemoryStream::Create(SolidPng(4, 4, kGreen));
    EXPECT_TRUE(SameStreamContent(opened->GetFrames()[0]->m_Stream.get(), expected.get()));
}

// A choice is the rate times 1001: 30000 / 1001 is about 29.970 and 30030 / 1001 is exactly 30.
// ApplyAnimationSettings returns false even when it changes something.
TEST_F(ResourceAnimationTest, SettingsRules) {
    AnimationRef animation = Make();
    animation->SetFrameRate(30000.0 / 1001);
    EXPECT_EQ(animation->GetFrameRateChoice(), 30000);
    EXPECT_EQ(CResourceAnimation::GetFrameRateCaption(30000), "29.970 fps");
    EXPECT_EQ(CResourceAnimation::GetFrameRateCaption(30030), "30 fps");
    EXPECT_FALSE(animation->ApplyAnimationSettings(320, 240, 30030));
    EXPECT_EQ(animation->GetFrameRate(), 30.0);
    EXPECT_EQ(std::pair(animation->m_nImageSizeCX, animation->m_nImageSizeCY), std::pair(320, 240));
    // 29.9700299 * 1001 is about 29999.99993 and rounds to 30000, the choice applied next. The
    // rate must keep its exact digits and not become 30000.0 / 1001.
    animation->SetFrameRate(29.9700299);
    animation->ApplyAnimationSettings(320, 240, 30000); // the same choice keeps the rate
    EXPECT_EQ(animation->GetFrameRate(), 29.9700299);

    // Five seconds at 25 frames a second give 125 frames. The canvas also goes from 320 × 240 back
    // to 640 × 360, which the SameSizeAsParent check relies on.
    animation->InitNewAnimation(25);
    ASSERT_EQ(animation->GetFrames().size(), 1u);
    auto frame = animation->GetFrames()[0];
    EXPECT_EQ(std::tuple(frame->m_nDuration, frame->m_nImageSizeCX, frame->m_bObjectInStream),
              std::tuple(125, 640, 1));
    // The drawn area is centred on (200, 150). OriginalSize keeps that centre: a 100 × 50 picture
    // lands at 200 - 50 = 150 and 150 - 25 = 125.
    frame->m_nDrawPosX = frame->m_nDrawPosY = 100;
    frame->m_nDrawSizeCX = 200;
    frame->m_nDrawSizeCY = 100;
    frame->m_nImageSizeCX = 100;
    frame->m_nImageSizeCY = 50;
    AnimationFrameGrid grid;
    grid.m_Frames = {frame};
    EXPECT_FALSE(grid.Apply(AnimationFrameGrid::Item::OriginalSize, 0, *animation));
    EXPECT_EQ(std::tuple(frame->m_nDrawPosX, frame->m_nDrawPosY, frame->m_nDrawSizeCX,
                         frame->m_nDrawSizeCY),
              std::tuple(150, 125, 100, 50));
    EXPECT_FALSE(grid.Apply(AnimationFrameGrid::Item::SameSizeAsParent, 0, *animation));
    EXPECT_EQ(std::tuple(frame->m_nDrawPosX, frame->m_nDrawSizeCX), std::tuple(0, 640));
    EXPECT_TRUE(grid.Apply(AnimationFrameGrid::Item::FrameType, 2, *animation));
    // With two frames selected the same kind of change returns false, though the value still
    // reaches both. The added frame is in the selection only, so Apply must write through the
    // grid's list and not the animation's.
    grid.m_Frames.push_back(Embedded("x", 1));
    EXPECT_FALSE(grid.Apply(AnimationFrameGrid::Item::FrameType, 3, *animation));
    EXPECT_TRUE(grid.Apply(AnimationFrameGrid::Item::Duration, 9, *animation) == false);
    EXPECT_EQ(std::tuple(frame->m_nFrameType, grid.m_Frames[1]->m_nDuration), std::tuple(3, 9));
}

} // namespace
