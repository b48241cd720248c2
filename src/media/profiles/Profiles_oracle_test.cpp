// Profiles through the tools and the encoder, judged by jq and ffprobe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestEnvironment.h"
#include "media/profiles/DeviceGroups.h"
#include "media/profiles/ProfileManager.h"
#include "media/profiles/WriterChecks.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Formats.h"
#include "platform/media/profiles/OutputCodecs.h"
#include "platform/media/profiles/ProfileConfig.h"
#include "platform/media/profiles/ProfileSystem.h"

namespace {

using media::Ref;

// Each tool sits in a directory of its own name, so "qcconvert" gives tools/qcconvert/qcconvert
// under the binary directory.
std::string Tool(const std::string& name) {
    return (qc::test::BinaryDir() / "tools" / name / name).string();
}

TEST(ProfilesOracle, TablesPrintsTheListsAsJson) {
    QC_REQUIRE_TOOL("jq");
    // The tool's standard output is handed to jq as its input below. With -c jq prints each result
    // on one compact line, so the expected strings carry a line break after every result.
    auto tables =
        qc::test::RunCommand({Tool("qcprofiles"), "tables", "--type", "1", "--group", "7"});
    ASSERT_EQ(tables.exitCode, 0) << tables.err;
    auto video = qc::test::RunCommand({qc::test::FindTool("jq"), "-c", ".video"}, tables.out);
    EXPECT_EQ(video.out, "[11,10]\n");
    // The comma makes jq give two results in this order: the first resolution pair, then the whole
    // list of AC-3 bitrates.
    auto sizes = qc::test::RunCommand(
        {qc::test::FindTool("jq"), "-c", ".resolution[0], .ac3Bitrate"}, tables.out);
    EXPECT_EQ(sizes.out, "[720,576]\n[19,18,17,16,15,14,13,12,11,10,9]\n");
    // A group that does not offer the format: every list null.
    tables = qc::test::RunCommand({Tool("qcprofiles"), "tables", "--type", "1", "--group", "0"});
    // Counts the top-level values that are not null. The exit status is not looked at here, only
    // the printed lists.
    auto nulls = qc::test::RunCommand(
        {qc::test::FindTool("jq"), "-c", "[.[] | select(. != null)] | length"}, tables.out);
    EXPECT_EQ(nulls.out, "0\n");
}

// Saves a list of two profiles, has the tool load it and save it again, and wants the same bytes
// back. That holds only while loading and saving lose nothing and the writer's output is the same
// on each run; the printed 2 is the number of profiles copied.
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
    // The input now holds a bare root without any profile. The tool must treat that as a failed
    // load, with exit status 1 and a message, and not as a list of zero profiles to copy.
    qc::test::WriteFileBytes(in, "<Properties/>");
    r = qc::test::RunCommand({Tool("qcprofiles"), "copy", in.string(), out.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("did not load"), std::string::npos) << r.err;
}

// The stream entry "ffprobe -show_streams" reports for the file's first video stream.
std::string ProbeVideo(const std::filesystem::path& file, const char* entries) {
    // Printed without section wrappers, the result is one "key=value" line for each entry. The
    // lines come in ffprobe's own field order, not in the order of the entries argument, so
    // expected strings have to follow ffprobe's. A failed run is reported with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    auto r = qc::test::RunCommand({qc::test::FindTool("ffprobe"), "-v", "error", "-select_streams",
                                   "v:0", "-show_entries", std::string("stream=") + entries, "-of",
                                   "default=noprint_wrappers=1", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Gives each test a one second lossless clip of 320x240 at 24 fps and a profile config. A test
// usually takes a format from Video, lets Convert write it into a profile file and run the
// converter, then reads the result back with ProbeVideo, so what is judged is the written file and
// not the settings object.
class ProfileEncoding : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests below can use both
        // tools without looking for them again.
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
        // The default comes first and edit then changes that same object in place, so a test
        // states just the settings it cares about and the rest stay as the config gave them.
        Ref<media::Object> format;
        EXPECT_EQ(m_config->GetDefaultStreamFormat(1, type, codec, 1, 0, format), S_OK);
        edit(format.Get());
        return format;
    }

    // Converts the input with a profile of the one video format; the run's exit status.
    int Convert(Ref<media::Object> video, std::int32_t container, const std::filesystem::path& out,
                std::string* error = nullptr) {
        // The profile has the container type and a single video entry, without any audio entry. It
        // is saved as a file because the converter reads it through --profile.
        auto profile = media::CreatePropertyBag();
        profile->PutInt("ContainerType", 0, container);
        Ref<media::IPropertyBag> entry;
        profile->AddChild("VideoStreamInfo", -1, media::kChildElement, entry);
        entry->Put("AVFormat", 0, media::Value(video));
        // Named after the output's stem, so level.mp4 gets level.xml. Outputs converted in one
        // test need different stems, or the later profile replaces the earlier one.
        const auto path = qc::test::TestRoot() / (out.stem().string() + ".xml");
        EXPECT_EQ(profile->SaveToFile(path), S_OK);
        auto r = qc::test::RunCommand(
            {Tool("qcconvert"), "--profile", path.string(), m_input.string(), out.string()});
        if (error)
            *error = r.err;
        // Returned and not checked here, because a test may expect the conversion to be refused.
        return r.exitCode;
    }

    std::filesystem::path m_input;
    Ref<media::IProfileConfig> m_config;
};

TEST_F(ProfileEncoding, TheProfilesLevelsAndAspectAreTheFiles) {
    const auto h264 = qc::test::TestRoot() / "level.mp4";
    ASSERT_EQ(Convert(Video(27, 28,
                            [](media::Object* f) {
                                // The 13 is H.264 level 1.3, which ffprobe prints as the whole
                                // number 13. The small clip fits within that level.
                                media::Query<media::IH264Settings>(f)->SetH264({13, 0, 472000});
                            }),
                      121, h264),
              0);
    EXPECT_EQ(ProbeVideo(h264, "codec_name,level"), "codec_name=h264\nlevel=13\n");

    const auto xvid = qc::test::TestRoot() / "xvid.avi";
    ASSERT_EQ(Convert(Video(0, 63,
                            [](media::Object* f) {
                                auto x = media::Query<media::IXviDSettings>(f);
                                // The settings are read, changed in one member and written back
                                // whole, so the other members keep their defaults.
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
                                // The sample aspect is the display aspect divided by the picture's
                                // shape: (16 x 480) / (9 x 720) = 7680 / 6480 = 32 / 27. The clip
                                // itself is 4:3, so a 16:9 result can only come from these two
                                // values.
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
    // Only the bitrate changes. The 352x288 expected below is therefore the size the format
    // already had, not the clip's 320x240.
    info.bitrate = 600000;
    video->SetInfo(info);
    const auto asf = qc::test::TestRoot() / "out.wmv";
    ASSERT_EQ(Convert(wmv, 130, asf), 0);
    EXPECT_EQ(ProbeVideo(asf, "codec_name,width,height"),
              "codec_name=wmv2\nwidth=352\nheight=288\n");

    const auto rm = qc::test::TestRoot() / "out.rm";
    std::string error;
    EXPECT_EQ(Convert(Video(6, 72, [](media::Object*) {}), 103, rm, &error), 1);
    // A refused conversion must leave nothing behind: neither the output itself nor, as the loop
    // at the end checks, a temporary file directly in the test's folder.
    EXPECT_FALSE(std::filesystem::exists(rm));
    // Said in words, not as an error number.
    EXPECT_NE(error.find("no RealVideo 10 encoder"), std::string::npos) << error;
    EXPECT_EQ(error.find("conversion error"), std::string::npos) << error;
    for (auto& e : std::filesystem::directory_iterator(qc::test::TestRoot()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// DNxHR takes no picture under 256x120: a profile at the source's size converting a smaller clip
// is refused with what the encoder needs and what the picture is, not with an error number.
TEST_F(ProfileEncoding, APictureTooSmallForDnxhrIsRefusedInWords) {
    // This clip is the one to be refused; the fixture's 320x240 clip serves for the accepted run
    // at the end, so both runs share one profile and differ only in the picture.
    const auto small = qc::test::TestRoot() / "small.mkv";
    ASSERT_EQ(
        qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-f", "lavfi", "-i",
                              "testsrc=size=160x120:rate=25:d=1", "-c:v", "ffv1", small.string()})
            .exitCode,
        0);
    media::VideoFormatInfo info;
    info.codecId = 103; // DNxHD, at the source's size and rate
    // Built by hand because Convert writes only the format, while this profile also needs the
    // encoder options and the pixel format in its stream entry.
    auto profile = media::CreatePropertyBag();
    profile->PutInt("ContainerType", 0, 153);
    Ref<media::IPropertyBag> entry;
    profile->AddChild("VideoStreamInfo", -1, media::kChildElement, entry);
    entry->Put("AVFormat", 0, media::Value(media::CreateVideoFormat(info)));
    entry->PutString("EncoderOptions", 0, "profile=dnxhr_hq");
    entry->PutString("PixelFormat", 0, "yuv422p");
    const auto path = qc::test::TestRoot() / "dnxhr.xml";
    ASSERT_EQ(profile->SaveToFile(path), S_OK);
    const auto out = qc::test::TestRoot() / "small.mxf";
    auto r = qc::test::RunCommand(
        {Tool("qcconvert"), "--profile", path.string(), small.string(), out.string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // For 160x120 the height just meets the minimum of 120 and the width of 160 falls short of
    // 256, so the width alone causes the refusal.
    EXPECT_NE(r.err.find("DNxHR needs a picture of at least 256x120; this picture is 160x120."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("conversion error"), std::string::npos) << r.err;
    // A 320x240 clip: the same profile writes DNxHR.
    r = qc::test::RunCommand(
        {Tool("qcconvert"), "--profile", path.string(), m_input.string(), out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // DNxHR is reported under the codec name dnxhd, so the name alone does not tell the two apart.
    // At 320x240 both minimums are met.
    EXPECT_EQ(ProbeVideo(out, "codec_name,width,height"),
              "codec_name=dnxhd\nwidth=320\nheight=240\n");
}

// The stored default profiles of the converter's manager reach the encoder; the printed profile
// converts the same on its own.
TEST_F(ProfileEncoding, StoredProfilesReachTheEncoder) {
    // The folder starts empty and the test puts no factory profiles in it, so the conversions
    // below have to work from the defaults that the manager makes itself.
    const std::string install = (qc::test::TestRoot() / "install").string();
    std::filesystem::create_directories(install);
    // The compact writer puts each section on one line with its fields joined by "|", which lets
    // the checks below match several neighbouring fields of one stream with a single search. The
    // file name is not among the entries, so the text of two different files can be compared
    // directly.
    auto streams = [](const std::filesystem::path& file) {
        auto r = qc::test::RunCommand(
            {qc::test::FindTool("ffprobe"), "-v", "error", "-show_entries",
             "stream=codec_name,width,height,r_frame_rate,sample_rate,channels:format=format_name",
             "-of", "compact", file.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    // The source is 640x480 at 30 fps on purpose: the 320x240 at 24 fps expected below differs
    // from it in both size and rate, so it must have come from the stored profile.
    const auto withAudio = qc::test::TestRoot() / "av.mkv";
    ASSERT_EQ(qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-f", "lavfi",
                                    "-i", "testsrc=size=640x480:rate=30:d=1", "-f", "lavfi", "-i",
                                    "sine=d=1", "-shortest", withAudio.string()})
                  .exitCode,
              0);
    const auto mp4 = qc::test::TestRoot() / "out.mp4";
    auto r = qc::test::RunCommand({Tool("qcconvert"), "--group", "0", "--type", "27", "--install",
                                   install, withAudio.string(), mp4.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Kept for the end of the round trip, where the file made from the dumped profile has to probe
    // to exactly this text.
    const std::string probed = streams(mp4);
    EXPECT_NE(probed.find("codec_name=mpeg4|width=320|height=240|r_frame_rate=24/1"),
              std::string::npos)
        << probed;
    EXPECT_NE(probed.find("codec_name=aac|sample_rate=44100|channels=2"), std::string::npos)
        << probed;

    const auto mkv = qc::test::TestRoot() / "out.mkv";
    r = qc::test::RunCommand({Tool("qcconvert"), "--group", "0", "--type", "16", "--install",
                              install, withAudio.string(), mkv.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string matroska = streams(mkv);
    EXPECT_NE(matroska.find("codec_name=h264"), std::string::npos) << matroska;
    EXPECT_NE(matroska.find("codec_name=aac"), std::string::npos) << matroska;
    EXPECT_NE(matroska.find("format_name=matroska"), std::string::npos) << matroska;

    // The dump names the same group, type and install folder as the first conversion, so it prints
    // the profile used there. Fed back through --profile, it shows that the printed form carries
    // everything the encoder needs without the store.
    auto dump = qc::test::RunCommand(
        {Tool("qcprofiles"), "dump", "--group", "0", "--type", "27", "--install", install});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const auto xml = qc::test::TestRoot() / "dumped.xml";
    qc::test::WriteFileBytes(xml, dump.out);
    const auto again = qc::test::TestRoot() / "again.mp4";
    r = qc::test::RunCommand(
        {Tool("qcconvert"), "--profile", xml.string(), withAudio.string(), again.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(streams(again), probed);

    // Nothing reached the user's profile folder; a pair the group does not offer is refused.
    for (auto it = std::filesystem::recursive_directory_iterator(qc::test::TestRoot() / "data");
         it != std::filesystem::recursive_directory_iterator(); ++it)
        EXPECT_NE(it->path().extension(), ".prop") << it->path();
    r = qc::test::RunCommand({Tool("qcconvert"), "--group", "15", "--type", "5", "--install",
                              install, withAudio.string(), mp4.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("does not offer"), std::string::npos) << r.err;
    auto list = qc::test::RunCommand(
        {Tool("qcprofiles"), "list", "--group", "1", "--type", "1", "--install", install});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // With -r jq prints the bare string without JSON quotes, so the expected text is the name and
    // a line break.
    auto name = qc::test::RunCommand({qc::test::FindTool("jq"), "-r", ".[0].name"}, list.out);
    EXPECT_EQ(name.out, "MPEG-2 - 720x480, 29.97 fps - 6200 kbps - MP2 224 kbps\n");
}

// An export through a stored profile keeps the project's frame size and rate (320 x 240 at 25
// fps) unless a profile with fixed ones was chosen by its index, whose own ones then hold (the
// converter's defaults: MP4 24 fps; VCD 352 x 288).
TEST_F(ProfileEncoding, ExportsTakeTheProjectsPictureUnlessAProfileIsChosen) {
    // The export tool writes the sample project itself; every case below exports the same
    // background.vproj, so differences in the results come from the arguments alone.
    const auto fixture = qc::test::TestRoot() / "fixture";
    auto r =
        qc::test::RunCommand({Tool("qcexport"), "--make-fixture", "background", fixture.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string install = (qc::test::TestRoot() / "install").string();
    std::filesystem::create_directories(install);
    // One row is one export: the group and type to ask for, further arguments, and the exact text
    // ProbeVideo must return. The second and third rows differ only in the added product, and the
    // expected rate moves from the project's 25/1 to that profile's 24/1.
    struct Case {
        const char* group;
        const char* type;
        std::vector<std::string> extra;
        const char* probed;
    };
    // clang-format off
    const Case cases[] = {
        {"0", "27", {},               "codec_name=mpeg4\nwidth=320\nheight=240\nr_frame_rate=25/1\n"},
        // The export's own default says "original size": chosen, it still takes the project's.
        {"0", "27", {"--index", "0"}, "codec_name=mpeg4\nwidth=320\nheight=240\nr_frame_rate=25/1\n"},
        {"0", "27", {"--index", "0", "--product", "Tessalon"},
                                      "codec_name=mpeg4\nwidth=320\nheight=240\nr_frame_rate=24/1\n"},
        {"1", "2",  {},               "codec_name=mpeg1video\nwidth=320\nheight=240\nr_frame_rate=25/1\n"},
        {"1", "2",  {"--index", "0", "--product", "Tessalon"},
                                      "codec_name=mpeg1video\nwidth=352\nheight=288\nr_frame_rate=25/1\n"},
    };
    // clang-format on
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.extra.empty() ? "" : " with an index"));
        // Each case writes to a folder of its own, out0, out1 and so on, so a file left by an
        // earlier case cannot be taken for the result of a later one.
        const auto out = qc::test::TestRoot() / ("out" + std::to_string(n++));
        std::vector<std::string> args = {
            Tool("qcexport"), "--project", (fixture / "background.vproj").string(),
            "--group",        c.group,     "--type",
            c.type,           "--install", install,
            "--out-folder",   out.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        r = qc::test::RunCommand(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The tool's first output line is taken as the path of the exported file. Without any line
        // break find gives npos and substr keeps the whole output.
        const std::string first = r.out.substr(0, r.out.find('\n'));
        EXPECT_EQ(ProbeVideo(first, "codec_name,width,height,r_frame_rate"), c.probed);
    }
}

} // namespace

namespace {

// What ffprobe reads of a file in one pass: each stream's kind, mean frame rate and decoded frame
// count, and how long it lasts, from its earliest time stamp to its latest packet end (a packet
// without a duration, as FLV's video, lasting the mean spacing of the stamps).
struct ProbedStream {
    std::string kind;
    // Stays 0 when ffprobe gives a rate with a zero denominator, as the 0/0 it prints for sound.
    double fps = 0;
    int frames = 0;
    double span = 0;
};
// Asks for packets and streams in a single run and sorts the lines by their leading section name.
// Both vectors grow as indexes turn up, so it does not matter which section is printed first.
// Counting frames makes ffprobe decode the whole file, so frames is what really decodes and not a
// number from the header.
std::vector<ProbedStream> ProbeStreams(const std::filesystem::path& file) {
    auto r = qc::test::RunCommand(
        {qc::test::FindTool("ffprobe"), "-v", "error", "-count_frames", "-show_entries",
         "packet=stream_index,pts_time,duration_time:stream=index,codec_type,avg_frame_rate,"
         "nb_read_frames",
         "-of", "csv", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<ProbedStream> streams;
    std::vector<std::vector<std::pair<double, double>>> packets; // start, duration (-1: none)
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        int index = -1, num = 0, den = 0, frames = 0;
        char kind[16] = {};
        double pts = 0, duration = -1;
        // A line such as "stream,0,video,25/1,50" fills all five fields and gives 25 fps and 50
        // frames. A line with fewer readable fields is not stored. The width of 15 leaves room for
        // the closing zero in kind, and the bound of 16 on the index keeps an odd line from
        // growing the vector without limit.
        if (std::sscanf(line.c_str(), "stream,%d,%15[a-z],%d/%d,%d", &index, kind, &num, &den,
                        &frames) == 5 &&
            index >= 0 && index < 16) {
            streams.resize(std::max(streams.size(), std::size_t(index) + 1));
            streams[std::size_t(index)] = {kind, den > 0 ? double(num) / den : 0, frames, 0};
        } else if (const int got =
                       std::sscanf(line.c_str(), "packet,%d,%lf,%lf", &index, &pts, &duration);
                   got >= 2 && index >= 0 && index < 16) {
            // Three fields mean that the packet has a duration. Two mean that it reads as N/A,
            // which is stored as -1 for the spacing below to replace. A packet without a time
            // stamp matches only its index and is dropped.
            packets.resize(std::max(packets.size(), std::size_t(index) + 1));
            packets[std::size_t(index)].emplace_back(pts, got == 3 ? duration : -1.0);
        }
    }
    // Only indexes present in both vectors are measured; a stream without any timed packet keeps a
    // span of 0.
    for (std::size_t i = 0; i < streams.size() && i < packets.size(); ++i) {
        auto& list = packets[i];
        if (list.empty())
            continue;
        // Packets come in decoding order, which differs from display order when there are
        // B-frames. The first and last stamps are needed below, so the list is sorted by time.
        std::sort(list.begin(), list.end());
        // For 50 stamps from 0 to 1.96 this is 1.96 / 49 = 0.04, so a last packet without a
        // duration ends at 2.0. A single packet has no neighbour to measure against and counts as
        // 0 long.
        const double spacing =
            list.size() > 1 ? (list.back().first - list.front().first) / double(list.size() - 1)
                            : 0;
        double end = 0;
        for (const auto& [pts, duration] : list)
            end = std::max(end, pts + (duration >= 0 ? duration : spacing));
        // Measured from the earliest stamp, so a file whose stamps start late is not counted as
        // longer: from 0.5 to 2.5 is still 2.
        streams[i].span = end - list.front().first;
    }
    return streams;
}

// Every profile the converter ships, in every group that offers its format, converts a 2 s
// 25 fps clip with sound (256x144: the smallest picture every shipped intermediate codec takes)
// into a file whose picture and sound both last 2 s within a frame of the
// profile's rate, with duration × rate frames; formats this build cannot write are left out.
// The walk is split into shards that run side by side, by profile: a format's profile (its name)
// falls in one shard, so one shared by several groups is still converted once.
constexpr int kProfileShards = 20;

// The parameter is the number of the shard to walk, from 0 to kProfileShards - 1.
class ShippedProfiles : public ::testing::TestWithParam<int> {};

// A profile's shard: a hash of its format and name (FNV-1a), modulo the shards.
int ShardOf(std::int32_t type, const std::string& name) {
    // Each shard works out the split for itself, so the hash must give the same value in every
    // process; that is why it is spelled out here and std::hash is not used. The unsigned product
    // wraps by definition, and the cast to uint8_t keeps a negative char from setting the upper
    // bits.
    std::uint32_t hash = 2166136261u;
    for (const char c : std::to_string(type) + "/" + name)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return int(hash % kProfileShards);
}

TEST_P(ShippedProfiles, EveryShippedProfileKeepsTheDurationAtItsOwnRate) {
    QC_REQUIRE_TOOL("ffprobe");
    const int shard = GetParam();
    const auto clip = qc::test::TestRoot() / "two.mkv";
    ASSERT_EQ(qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-f", "lavfi",
                                    "-i", "testsrc2=size=256x144:rate=25", "-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v",
                                    "ffv1", "-c:a", "pcm_s16le", clip.string()})
                  .exitCode,
              0);
    int converted = 0;
    // Holds format and name together, because the same name under another format is another
    // profile and has to be converted too.
    std::set<std::string> seen;
    for (std::int32_t group : qc::profiles::kOfferedDeviceGroups)
        for (std::int32_t type : qc::profiles::DeviceGroupTable[std::size_t(group)].formats) {
            const std::string pair = std::to_string(group) + "/" + std::to_string(type);
            SCOPED_TRACE(pair);
            if (!qc::profiles::FormatHasWriter(type))
                continue;
            // No install folder is passed here, unlike in the tests above, so the list and the
            // conversions below both use the tools' own default.
            const auto list =
                qc::test::RunCommand({Tool("qcprofiles"), "list", "--group", std::to_string(group),
                                      "--type", std::to_string(type)});
            ASSERT_EQ(list.exitCode, 0) << list.err;
            // The profiles by name: one of a name shared by several groups is converted once.
            std::vector<std::string> names;
            // Reads the names straight from the JSON text. The searched key is 8 characters long,
            // so adding 8 lands on the name, which runs to the next quote. This relies on the list
            // being printed without a space after the colon and on names without escaped quotes.
            // The order is kept, since a name's position is the index given to the converter.
            for (std::size_t at = 0;
                 (at = list.out.find("\"name\":\"", at)) != std::string::npos;) {
                at += 8;
                names.push_back(list.out.substr(at, list.out.find('"', at) - at));
            }
            std::string extension = qc::profiles::OutputFormatTable[std::size_t(type)].extension;
            if (extension.empty())
                extension = ".vob";
            for (int index = 0; index < int(names.size()); ++index) {
                // The shard is tested first, so seen only receives names that this shard converts.
                // Skipped names still advance index, which has to stay the position in the full
                // list.
                if (ShardOf(type, names[std::size_t(index)]) != shard ||
                    !seen.insert(std::to_string(type) + names[std::size_t(index)]).second)
                    continue;
                const auto out = qc::test::TestRoot() /
                                 ("p" + std::to_string(group) + "_" + std::to_string(type) + "_" +
                                  std::to_string(index) + extension);
                const auto r =
                    qc::test::RunCommand({Tool("qcconvert"), "--group", std::to_string(group),
                                          "--type", std::to_string(type), "--index",
                                          std::to_string(index), clip.string(), out.string()});
                // A failed conversion ends this shard's walk, since there is no file to measure;
                // the EXPECT checks below let it go on to the next profile.
                ASSERT_EQ(r.exitCode, 0) << r.err;
                EXPECT_EQ(r.err.find("conversion error"), std::string::npos) << r.err;
                ++converted;
                const std::vector<ProbedStream> streams = ProbeStreams(out);
                const auto video = std::find_if(streams.begin(), streams.end(),
                                                [](const auto& p) { return p.kind == "video"; });
                ASSERT_NE(video, streams.end());
                ASSERT_GT(video->fps, 0);
                const double frame = 1 / video->fps;
                // At 24 fps this allows 47 to 49 frames. At 29.97 fps the target is 59.94, so both
                // 59 and 60 pass; a whole number could not be matched exactly.
                EXPECT_NEAR(video->frames, 2.0 * video->fps, 1.0);
                // The extra millisecond keeps a span that is off by exactly one frame from failing
                // through rounded time stamps.
                EXPECT_NEAR(video->span, 2.0, frame + 1e-3);
                for (const ProbedStream& sound : streams)
                    if (sound.kind == "audio") {
                        // For a 25 fps profile the sound may last from 1.96 to 2.07 s. An AAC
                        // frame of 1024 samples at 48000 Hz, for example, is about 0.021 s, which
                        // fits in the added 0.03.
                        EXPECT_GE(sound.span, 2.0 - frame);
                        EXPECT_LE(sound.span, 2.0 + frame + 0.03); // an encoder frame of padding
                    }
            }
        }
    // Keeps a shard that converted nothing from passing unnoticed. It also means that every shard
    // needs at least one profile, so a larger kProfileShards can fail here when the hash leaves a
    // shard empty.
    EXPECT_GT(converted, 0);
}

// Range leaves out its end, so this makes shards 0 to 19, exactly the values ShardOf can return.
// Both use the one constant, so changing it cannot leave profiles without a shard.
INSTANTIATE_TEST_SUITE_P(ProfilesOracle, ShippedProfiles, ::testing::Range(0, kProfileShards));

} // namespace
