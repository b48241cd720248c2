/*
 * Checks what PreparePass and GetPassCount derive from a destination's streams: the target-size
 * bitrate, the estimated duration, the pass count, the PCM format and the statistics names. The
 * helpers build the stream info and give the converter its encoder options and a folder, which
 * have to be in place before a pass is prepared.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "media/convert/ConvertTestItems.h"
#include "media/convert/StreamInfo.h"

namespace qc {
namespace {

using media::Ref;

// The video format is the one held in the bag, so the bitrate PreparePass writes can be read back
// through it.
struct Streams {
    Ref<media::IPropertyBag> bag;
    Ref<media::IVideoFormat> video;
};

Streams TargetSize(std::int64_t kib, std::int32_t audioBitrate) {
    auto v = converttest::Ffv1Video();
    v.encoderMode = media::kEncoderModeTargetSize;
    v.targetSizeKiB = kib;
    auto a = converttest::PcmAudio(44100, 2);
    a.bitrate = audioBitrate;
    Streams s;
    s.bag = media::CreateStreamInfo(&v, &a);
    s.video = GetVideoStreamFormat(s.bag.Get(), 0, 1);
    return s;
}

// Without options the pass count would stay 1. The slash is needed because file names are appended
// to the folder as it is.
CFormatsConverterEx& WithOptions(CFormatsConverterEx& d) {
    Ref<media::IEncoderOptions> options;
    EXPECT_EQ(media::create(media::CLSID_MediaFile, options), S_OK);
    d.SetEncoderOptions(options);
    d.SetUserDataFolder(test::TestRoot().string() + "/");
    return d;
}

TEST(PassSettings, TargetSizeBitrate) {
    struct Case {
        std::int64_t kib;
        double D;
        std::int64_t bitrate;
    };
    // At 10 KiB the frame overhead of 720000 bytes exceeds the whole size, so the negative rate is
    // raised to the minimum of 64000.
    for (const Case& c : {Case{100000, 600000, 1203178}, Case{10, 600000, 64000},
                          Case{100000, 0, 0}}) { // no duration: the stream keeps its rate
        CFormatsConverterEx d;
        auto s = TargetSize(c.kib, 128000);
        WithOptions(d).PreparePass(s.bag.Get(), 0, 0, c.D);
        EXPECT_EQ(s.video->GetInfo().bitrate, c.bitrate) << c.kib << " KiB " << c.D << " ms";
    }
}

TEST(PassSettings, EstimatedDurationOnlyWithTwoPassesAndASizeLimit) {
    CFormatsConverterEx d;
    WithOptions(d).m_bSizeLimit = 1;
    d.m_SizeLimit = 1024 * 1024;
    auto one = converttest::Ffv1Video();
    auto pcm = converttest::PcmAudio(48000, 2);
    d.PreparePass(media::CreateStreamInfo(&one, &pcm).Get(), 0, 0, 10000);
    EXPECT_FALSE(d.m_bEstimatedDuration);
    EXPECT_EQ(d.GetAudioFormat().samplesPerSec, 48000u);
    EXPECT_EQ(d.GetAudioFormat().blockAlign, 4);

    auto two = TargetSize(1000, 128000);
    d.PreparePass(two.bag.Get(), 0, 0, 10000);
    ASSERT_TRUE(d.m_bEstimatedDuration);
    // The bitrate worked out here is 667968, which makes the limit about 10328 ms, well above the
    // floor of 1000.
    double sums = 2 * (25.0 / 1000 * 24) + double(two.video->GetInfo().bitrate) + 128000;
    EXPECT_DOUBLE_EQ(d.m_EstimatedDurationLimit, std::max(1000.0, 1048576.0 * 980 * 8 / sums));
}

TEST(PassSettings, PassCounts) {
    CFormatsConverterEx d;
    WithOptions(d);
    auto pcm = converttest::PcmAudio();
    auto plain = converttest::Ffv1Video();
    EXPECT_EQ(d.GetPassCount(media::CreateStreamInfo(nullptr, &pcm).Get()), 1);
    EXPECT_EQ(d.GetPassCount(media::CreateStreamInfo(&plain, &pcm).Get()), 1);
    EXPECT_EQ(d.GetPassCount(TargetSize(100, 0).bag.Get()), 2);
    EXPECT_FALSE(GetVideoStreamFormat(nullptr, 0, 1));
}

TEST(PassSettings, TakenStatisticsNameMakesPassZeroDrawANewId) {
    CFormatsConverterEx d;
    WithOptions(d).SetRandomState(12345);
    std::string taken = d.StatisticsFileName(0);
    test::WriteFileBytes(taken, "old");
    auto s = TargetSize(100, 0);
    d.PreparePass(s.bag.Get(), 0, 0, 1000);
    // One draw from 12345 gives the id 2059854779, whose name is free, so the search stops there.
    std::uint32_t state = ~(12345u * 1664525u + 1013904223u);
    EXPECT_EQ(d.GetStatisticsId(), std::int32_t(state & 0x7FFFFFFF));
    EXPECT_NE(d.StatisticsFileName(0), taken);
    // Later outputs and passes keep the new id.
    d.PreparePass(s.bag.Get(), 1, 1, 1000);
    EXPECT_EQ(d.GetStatisticsId(), std::int32_t(state & 0x7FFFFFFF));
    // Deleting takes the companions and ignores what is missing.
    test::WriteFileBytes(d.StatisticsFileName(1) + ".mbtree", "x");
    d.DeleteStatisticsFiles(2);
    EXPECT_FALSE(std::filesystem::exists(d.StatisticsFileName(1) + ".mbtree"));
    // The old file carries the earlier id, which DeleteStatisticsFiles no longer builds names
    // from.
    EXPECT_TRUE(std::filesystem::exists(taken));
}

} // namespace
} // namespace qc
