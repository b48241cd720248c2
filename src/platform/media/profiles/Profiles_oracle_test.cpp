// The profile file read by xmllint, and the offered codecs checked against FFmpeg's encoders.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/Tables.h"
#include "platform/media/profiles/ProfileConfig.h"
#include "platform/media/profiles/ProfileSystem.h"

namespace media {
namespace {

// Reads the saved list with a parser other than the program's own, so a mistake that writer and
// reader share cannot cancel itself out.
TEST(ProfilesOracle, TheProfileFileIsXmlWithOneProfileElementPerProfile) {
    QC_REQUIRE_TOOL("xmllint");
    Ref<IProfileSystem> system;
    ASSERT_EQ(create(CLSID_ProfileSystem, system), S_OK);
    Ref<IProfileConfig> config;
    ASSERT_EQ(create(CLSID_ProfileConfig, config), S_OK);
    // The middle name needs escaping in XML; the last query below asks for exactly this one.
    for (const char* name : {"One", "Two & <three>", "Four"}) {
        auto profile = CreatePropertyBag();
        profile->PutString("ProfileName", 0, name);
        Ref<Object> format;
        ASSERT_EQ(config->GetDefaultStreamFormat(1, 27, 28, 1, 0, format), S_OK);
        Ref<IPropertyBag> entry;
        profile->AddChild("VideoStreamInfo", -1, kChildElement, entry);
        entry->Put("AVFormat", 0, Value(format));
        ASSERT_EQ(system->AppendProfile(profile.Get()), S_OK);
    }
    const auto path = qc::test::TestRoot() / "PC_MP4Profile.prop";
    ASSERT_EQ(system->Save(path), S_OK);
    const std::string xmllint = qc::test::FindTool("xmllint");
    // With --noout nothing is printed, and the exit code alone tells whether the file is
    // well-formed.
    auto lint = qc::test::RunCommand({xmllint, "--noout", path.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    // Counts only bags directly below the root, so a bag nested in a profile cannot raise the
    // number.
    auto count = qc::test::RunCommand(
        {xmllint, "--xpath", "count(/ProfileList/bag[@n=\"Profile\"])", path.string()});
    EXPECT_EQ(count.exitCode, 0) << count.err;
    EXPECT_EQ(count.out, "3\n");
    // XPath positions start at 1, so [2] is the second profile. string() gives the text with its
    // escapes resolved, which must equal the name as it was put in.
    auto second = qc::test::RunCommand(
        {xmllint, "--xpath", "string(/ProfileList/bag[@n=\"Profile\"][2]/v[@n=\"ProfileName\"])",
         path.string()});
    EXPECT_EQ(second.out, "Two & <three>\n");
}

// Goes from each offered format to its codec id, from the id to the table entry, and looks the
// entry's FFmpeg name up in the encoder listing.
TEST(ProfilesOracle, FfmpegHasAnEncoderForEveryOfferedCodec) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto listed = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-hide_banner", "-encoders"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // The encoders' lines name the codec they encode: "real_144 ... (codec ra_144)" or the encoder
    // under the codec's own name.
    auto encodes = [&](const std::string& codec) {
        // The blanks and the closing bracket keep a short name from matching inside a longer one:
        // "aac" is not found in "libfdk_aac".
        return listed.out.find(" " + codec + " ") != std::string::npos ||
               listed.out.find("(codec " + codec + ")") != std::string::npos;
    };
    Ref<IMediaProfile> file;
    ASSERT_EQ(create(CLSID_MediaFile, file), S_OK);
    int offered = 0;
    for (std::int32_t output : {130, 103}) {
        ASSERT_EQ(file->SetContainerType(output), S_OK);
        std::int32_t videos = 0, audios = 0;
        file->GetVideoCodecCount(&videos);
        file->GetAudioCodecCount(&audios);
        for (std::int32_t c = 0; c < videos; ++c) {
            Ref<Object> format;
            ASSERT_EQ(file->GetVideoCodec(c, 0, format), S_OK);
            const CodecEntry* entry = FindCodecById(Query<IVideoFormat>(format)->GetInfo().codecId);
            // Must stop the test, since the next line reads through the pointer.
            ASSERT_TRUE(entry);
            EXPECT_TRUE(encodes(entry->ffmpegName)) << entry->ffmpegName;
            ++offered;
        }
        for (std::int32_t c = 0; c < audios; ++c) {
            Ref<Object> format;
            ASSERT_EQ(file->GetAudioCodecFormat(c, 0, format), S_OK);
            const CodecEntry* entry = FindCodecById(Query<IAudioFormat>(format)->GetInfo().codecId);
            ASSERT_TRUE(entry);
            EXPECT_TRUE(encodes(entry->ffmpegName)) << entry->ffmpegName;
            ++offered;
        }
    }
    // Without this total, codec counts of zero would let the test pass with nothing checked.
    EXPECT_EQ(offered, 5);
}

} // namespace
} // namespace media
