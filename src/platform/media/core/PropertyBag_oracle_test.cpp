// Profile documents holding format objects, saved as XML and read by xmllint.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/PropertyBag.h"

namespace media {
namespace {

// Round trip of a profile: two child documents each get a format object under "AVFormat", the
// document is saved, xmllint parses the file, and a second empty bag loads it, so nothing compared
// at the end can come from the first bag's memory.
TEST(PropertyBagFormats, ProfileWithFormatObjectsSavesAndLoadsAsValidXml) {
    VideoFormatInfo video;
    video.codecId = 28;
    // The angle brackets, ampersand and quotes are XML markup characters; written unescaped, they
    // would break the file or change the name on loading.
    video.codecName = "H.264 <AVC> & \"x264\"";
    video.bitrate = 396704;
    video.width = 1920;
    video.height = 1080;
    // About 29.97003, with no finite decimal form: the saved text needs enough digits to give back
    // the same double, since the loaded info is compared with ==.
    video.frameRate = 30000.0 / 1001;
    video.aspectX = 16;
    video.aspectY = 9;
    // Above the signed 32-bit maximum (2147483647), so the value must be saved and read as
    // unsigned.
    video.pixelFormat = 0x8000001C;
    video.hasTransparency = true;
    video.encoderMode = 3;
    video.targetSizeKiB = 1000;
    ColorInfo colour{9, 16, 9, 2, 1};
    AudioFormatInfo audio;
    audio.codecId = 0x15004;
    audio.codecName = "ac3";
    audio.channels = 6;
    audio.channelMask = 0x60F;
    audio.sampleRate = 48000;
    audio.bitrate = 384000;

    auto doc = CreatePropertyBag();
    doc->PutString("ProfileName", 0, "HD");
    Ref<IPropertyBag> entry;
    // On an empty document -1 appends at index 0, where the loaded copy is read below.
    doc->AddChild("VideoStreamInfo", -1, kChildElement, entry);
    auto videoObject = CreateVideoFormat(video, colour);
    // Set on the object's own property bag, apart from the info fields, to show that both are
    // saved.
    Query<IAVFormat>(videoObject)->GetProperties()->PutString("CodecTag", 0, "avc1");
    entry->Put("AVFormat", 0, Value(videoObject));
    // Reuses the reference, so the video object has to be put into its child before this call.
    doc->AddChild("AudioStreamInfo", -1, kChildElement, entry);
    entry->Put("AVFormat", 0, Value(CreateAudioFormat(audio)));

    auto path = qc::test::TestRoot() / "profile.prop";
    ASSERT_EQ(doc->SaveToFile(path), S_OK);
    QC_REQUIRE_TOOL("xmllint");
    auto lint = qc::test::RunCommand({qc::test::FindTool("xmllint"), "--noout", path.string()});
    // A zero exit code means well-formed XML; --noout only suppresses the printed tree.
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    auto back = CreatePropertyBag();
    ASSERT_EQ(back->LoadFromFile(path), S_OK);
    Value v;
    ASSERT_EQ(back->GetChild("VideoStreamInfo", 0, 0, entry), S_OK);
    ASSERT_EQ(entry->Get("AVFormat", 0, v), S_OK);
    auto loadedVideo = Query<IVideoFormat>(v.AsObject());
    ASSERT_TRUE(loadedVideo);
    EXPECT_EQ(loadedVideo->GetInfo(), video);
    EXPECT_EQ(Query<IColorInfo>(v.AsObject())->GetColor(), colour);
    EXPECT_EQ(Query<IAVFormat>(v.AsObject())->GetProperties()->GetString("CodecTag", 0, ""),
              "avc1");
    ASSERT_EQ(back->GetChild("AudioStreamInfo", 0, 0, entry), S_OK);
    ASSERT_EQ(entry->Get("AVFormat", 0, v), S_OK);
    auto loadedAudio = Query<IAudioFormat>(v.AsObject());
    ASSERT_TRUE(loadedAudio);
    EXPECT_EQ(loadedAudio->GetInfo(), audio);
}

TEST(PropertyBagFormats, DamagedFormatsFailTheLoad) {
    auto bag = CreatePropertyBag();
    // A marker entry: one bag serves every bad text, so a failed load that cleared or replaced its
    // entries would show as a lost value.
    bag->PutInt("Keep", 0, 1);
    const char* bad[] = {
        "<R><format n=\"AVFormat\"/></R>",                                     // no kind
        "<R><format n=\"AVFormat\" kind=\"video\" Width=\"wide\"/></R>",       // not a number
        "<R><format n=\"AVFormat\" kind=\"video\" Width=\"4294967296\"/></R>", // out of range
        "<R><format n=\"AVFormat\" kind=\"audio\" FrameRate=\"x\" Channels=\"-\"/></R>",
        "<R><format kind=\"audio\"/></R>", // no name
    };
    for (const char* text : bad) {
        // Checks only for a negative result, leaving the exact error code open.
        EXPECT_LT(bag->LoadFromText("", text), 0) << text;
        EXPECT_EQ(bag->GetInt("Keep", 0, 0), 1) << text;
    }
    // Fields left out keep their defaults; unknown names are skipped.
    ASSERT_EQ(bag->LoadFromText("", "<R><format n=\"F\" kind=\"audio\" SampleRate=\"8000\" "
                                    "Future=\"1\"/></R>"),
              S_OK);
    Value v;
    ASSERT_EQ(bag->Get("F", 0, v), S_OK);
    AudioFormatInfo expected;
    // The only field set in the text; the comparison therefore also checks every other compared
    // field against its default.
    expected.sampleRate = 8000;
    EXPECT_EQ(Query<IAudioFormat>(v.AsObject())->GetInfo(), expected);
}

} // namespace
} // namespace media
