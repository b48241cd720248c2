// Profiles through the tools and the encoder, judged by jq and ffprobe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestEnvironment.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Formats.h"
#include "platform/media/profiles/OutputCodecs.h"
#include "platform/media/profiles/ProfileConfig.h"
#include "platform/media/profiles/ProfileSystem.h"

namespace {

using media::Ref;

std::string Tool(const std::string& name) {
    return (qc::test::BinaryDir() / "tools" / name / name).string();
}

TEST(ProfilesOracle, TablesPrintsTheListsAsJson) {
    QC_REQUIRE_TOOL("jq");
    auto tables =
        qc::test::RunCommand({Tool("qcprofiles"), "tables", "--type", "1", "--group", "7"});
    ASSERT_EQ(tables.exitCode, 0) << tables.err;
    auto video = qc::test::RunCommand({qc::test::FindTool("jq"), "-c", ".video"}, tables.out);
    EXPECT_EQ(video.out, "[11,10]\n");
    auto sizes = qc::test::RunCommand(
        {qc::test::FindTool("jq"), "-c", ".resolution[0], .ac3Bitrate"}, tables.out);
    EXPECT_EQ(sizes.out, "[720,576]\n[19,18,17,16,15,14,13,12,11,10,9]\n");
    // A group that does not offer the format: every list null.
    tables = qc::test::RunCommand({Tool("qcprofiles"), "tables", "--type", "1", "--group", "0"});
    auto nulls = qc::test::RunCommand(
        {qc::test::FindTool("jq"), "-c", "[.[] | select(. != null)] | length"}, tables.out);
    EXPECT_EQ(nulls.out, "0\n");
}

TEST(ProfilesOracle, CopyLoadsAndSavesAList) {
    Ref<media::IProfileSystem> system;
    ASSERT_EQ(media::create(media::CLSID_ProfileSystem, system), S_OK);
    for (const char* name : {"A", "B"}) {
        auto profile = media::CreatePropertyBag();
        profile->PutString("ProfileName", 0, name);
        ASSERT_EQ(system->AppendProfile(profile.Get()), S_OK);
    }
    const auto in = qc::test::TestRoot() / "in.prop";
    const auto out = qc::test::TestRoot() / "out.prop";
    ASSERT_EQ(system->Save(in), S_OK);
    auto r = qc::test::RunCommand({Tool("qcprofiles"), "copy", in.string(), out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(qc::test::ReadFileBytes(out), qc::test::ReadFileBytes(in));
    qc::test::WriteFileBytes(in, "<Properties/>");
    r = qc::test::RunCommand({Tool("qcprofiles"), "copy", in.string(), out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("did not load"), std::string::npos) << r.err;
}

// The stream entry "ffprobe -show_streams" reports for the file's first video stream.
std::string ProbeVideo(const std::filesystem::path& file, const char* entries) {
    auto r = qc::test::RunCommand({qc::test::FindTool("ffprobe"), "-v", "error", "-select_streams",
                                   "v:0", "-show_entries", std::string("stream=") + entries, "-of",
                                   "default=noprint_wrappers=1", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

class ProfileEncoding : public ::testing::Test {
protected:
    void SetUp() override {
        if (qc::test::FindTool("ffmpeg").empty() || qc::test::FindTool("ffprobe").empty())
            GTEST_SKIP() << "outside tool not installed: ffmpeg, ffprobe";
        m_input = qc::test::TestRoot() / "in.mkv";
        auto made = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-f",
                                          "lavfi", "-i", "testsrc=size=320x240:rate=24:d=1", "-c:v",
                                          "ffv1", m_input.string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, m_config), S_OK);
    }

    // The profile config's default video format of the codec, changed by `edit`.
    template <class Edit>
    Ref<media::Object> Video(std::int32_t type, std::int32_t codec, Edit edit) {
        Ref<media::Object> format;
        EXPECT_EQ(m_config->GetDefaultStreamFormat(1, type, codec, 1, 0, format), S_OK);
        edit(format.Get());
        return format;
    }

    // Converts the input with a profile of the one video format; the run's exit status.
    int Convert(Ref<media::Object> video, std::int32_t container, const std::filesystem::path& out,
                std::string* error = nullptr) {
        auto profile = media::CreatePropertyBag();
        profile->PutInt("ContainerType", 0, container);
        Ref<media::IPropertyBag> entry;
        profile->AddChild("VideoStreamInfo", -1, media::kChildElement, entry);
        entry->Put("AVFormat", 0, media::Value(video));
        const auto path = qc::test::TestRoot() / (out.stem().string() + ".xml");
        EXPECT_EQ(profile->SaveToFile(path), S_OK);
        auto r = qc::test::RunCommand(
            {Tool("qcconvert"), "--profile", path.string(), m_input.string(), out.string()});
        if (error)
            *error = r.err;
        return r.exitCode;
    }

    std::filesystem::path m_input;
    Ref<media::IProfileConfig> m_config;
};

TEST_F(ProfileEncoding, TheProfilesLevelsAndAspectAreTheFiles) {
    const auto h264 = qc::test::TestRoot() / "level.mp4";
    ASSERT_EQ(Convert(Video(27, 28,
                            [](media::Object* f) {
                                media::Query<media::IH264Settings>(f)->SetH264({13, 0, 472000});
                            }),
                      121, h264),
              0);
    EXPECT_EQ(ProbeVideo(h264, "codec_name,level"), "codec_name=h264\nlevel=13\n");

    const auto xvid = qc::test::TestRoot() / "xvid.avi";
    ASSERT_EQ(Convert(Video(0, 63,
                            [](media::Object* f) {
                                auto x = media::Query<media::IXviDSettings>(f);
                                media::XviDSettings s = x->GetXviD();
                                s.profileLevel = 3;
                                x->SetXviD(s);
                            }),
                      100, xvid),
              0);
    EXPECT_EQ(ProbeVideo(xvid, "codec_name,profile,level"),
              "codec_name=mpeg4\nprofile=Simple Profile\nlevel=3\n");

    // A display aspect of 16:9 on 720 x 480: samples of 32:27.
    const auto wide = qc::test::TestRoot() / "wide.mp4";
    ASSERT_EQ(Convert(Video(27, 28,
                            [](media::Object* f) {
                                auto v = media::Query<media::IVideoFormat>(f);
                                media::VideoFormatInfo info = v->GetInfo();
                                info.width = 720;
                                info.height = 480;
                                info.aspectX = 16;
                                info.aspectY = 9;
                                v->SetInfo(info);
                            }),
                      121, wide),
              0);
    EXPECT_EQ(ProbeVideo(wide, "width,height,sample_aspect_ratio,display_aspect_ratio"),
              "width=720\nheight=480\nsample_aspect_ratio=32:27\ndisplay_aspect_ratio=16:9\n");
}

TEST_F(ProfileEncoding, WindowsMediaCodecsEncodeAndRealVideo10HasNoEncoder) {
    auto wmv = media::MakeOutputVideoCodec(130, 1);
    ASSERT_TRUE(wmv);
    auto video = media::Query<media::IVideoFormat>(wmv);
    media::VideoFormatInfo info = video->GetInfo();
    info.bitrate = 600000;
    video->SetInfo(info);
    const auto asf = qc::test::TestRoot() / "out.wmv";
    ASSERT_EQ(Convert(wmv, 130, asf), 0);
    EXPECT_EQ(ProbeVideo(asf, "codec_name,width,height"),
              "codec_name=wmv2\nwidth=352\nheight=288\n");

    const auto rm = qc::test::TestRoot() / "out.rm";
    std::string error;
    EXPECT_EQ(Convert(Video(6, 72, [](media::Object*) {}), 103, rm, &error), 1);
    EXPECT_FALSE(std::filesystem::exists(rm));
    EXPECT_NE(error.find("conversion error"), std::string::npos) << error;
    for (auto& e : std::filesystem::directory_iterator(qc::test::TestRoot()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

} // namespace
