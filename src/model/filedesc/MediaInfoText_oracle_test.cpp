// qcmedia info-text against ffprobe on a clip with two video streams and one audio stream.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include "platform/media/reader/TestClips.h"

namespace {

using namespace media::testclips;

// Counts matches that do not overlap, because the search goes on behind the whole match. The part
// must not be empty, or the position would stop moving and the loop would not end.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = 0; (p = text.find(part, p)) != std::string::npos; p += part.size())
        ++n;
    return n;
}

} // namespace

TEST(MediaInfoTextOracle, AgreesWithFfprobe) {
    // The -map options fix the order: 320x240 at 25 fps, then 1920x1080 at 30 fps, then the sound,
    // which -ac makes two-channel. The video streams differ in size and rate, so a report that
    // printed one of them twice would miss an expected line.
    auto clip =
        Make("two-video.mkv",
             {TestSource(320, 240, 25, 1), TestSource(1920, 1080, 30, 1), SineSource(44100, 1)},
             {"-map", "0:v", "-map", "1:v", "-map", "2:a", "-c:v", "mpeg4", "-c:a", "pcm_s16le",
              "-ac", "2"});
    ASSERT_FALSE(clip.empty());
    auto tool = qc::test::BinaryDir() / "tools" / "qcmedia" / "qcmedia";
    auto ours = qc::test::RunCommand({tool.string(), "info-text", clip.string()});
    ASSERT_EQ(ours.exitCode, 0) << ours.err;
    auto probe = qc::test::RunCommand({qc::test::FindTool("ffprobe"), "-v", "error",
                                       "-show_streams", "-of", "json", clip.string()});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    // ffprobe's own list supplies the expected values, so the loop compares the two programs
    // without fixed numbers for size, codec, sample rate or channels.
    auto streams = web::json::value::parse(probe.out).at("streams").as_array();
    int videos = 0, audios = 0;
    for (const auto& s : streams) {
        const std::string type = s.at("codec_type").as_string();
        if (type == "video") {
            ++videos;
            EXPECT_NE(ours.out.find("Width:\t" + std::to_string(s.at("width").as_integer()) +
                                    " pixels\r\n"),
                      std::string::npos);
            EXPECT_NE(ours.out.find("Height:\t" + std::to_string(s.at("height").as_integer()) +
                                    " pixels\r\n"),
                      std::string::npos);
            EXPECT_NE(ours.out.find("Codec:\t" + s.at("codec_name").as_string() + "\r\n"),
                      std::string::npos);
        } else if (type == "audio") {
            ++audios;
            // ffprobe writes sample_rate as a JSON string but width, height and channels as
            // numbers, hence the different accessors.
            EXPECT_NE(ours.out.find("Frequency:\t" + s.at("sample_rate").as_string() + " Hz\r\n"),
                      std::string::npos);
            EXPECT_NE(ours.out.find("Channels:\t" + std::to_string(s.at("channels").as_integer()) +
                                    "\r\n"),
                      std::string::npos);
        }
    }
    // Without these counts an empty or shortened ffprobe list would pass with few or no
    // comparisons made.
    EXPECT_EQ(videos, 2);
    EXPECT_EQ(audios, 1);
    // The label with its tab opens each stream's block, so counting it shows that the report has
    // no streams beyond those ffprobe lists.
    EXPECT_EQ(Count(ours.out, "Video track:\t"), videos);
    EXPECT_EQ(Count(ours.out, "Audio track:\t"), audios);
    EXPECT_NE(ours.out.find("Video track:\t2 / 2\r\n"), std::string::npos);
    EXPECT_NE(ours.out.find("Frame rate:\t30 fps\r\n"), std::string::npos);
    EXPECT_NE(ours.out.find("Frame rate:\t25 fps\r\n"), std::string::npos);
}
