// The resampler checked against the FFmpeg command line on the same raw PCM.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "TestEnvironment.h"
#include "media/resample/Resampler.h"
#include "platform/media/core/Formats.h"

namespace qc {
namespace {

// Two tones per channel, different on each channel, so a swapped or dropped channel shows.
std::string Tones(std::size_t frames, int channels, int rate) {
    // Two bytes for each sample of each channel, held in a string so that it compares directly
    // with the bytes the command prints.
    std::string raw(frames * std::size_t(channels) * 2, '\0');
    auto* s = reinterpret_cast<std::int16_t*>(raw.data());
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // Channel c carries 220 + 110 * c Hz, so channel 2 has 440 Hz, plus a 5000 Hz tone
            // common to all. The amplitudes add up to at most 9000, well inside 16 bits.
            double t = double(i) / rate;
            s[i * channels + c] =
                std::int16_t(std::lround(6000 * std::sin(2 * M_PI * (220 + 110 * c) * t) +
                                         3000 * std::sin(2 * M_PI * 5000 * t)));
        }
    return raw;
}

std::string Ffmpeg(const std::string& raw, std::vector<std::string> inputArgs,
                   std::vector<std::string> outputArgs) {
    auto in = test::TestRoot() / "in.raw";
    test::WriteFileBytes(in, raw);
    // Raw PCM has no header, so the rate and channels must be stated. ffmpeg applies options to
    // the file that follows them, so inputArgs go before -i and outputArgs after it.
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-f", "s16le"};
    argv.insert(argv.end(), inputArgs.begin(), inputArgs.end());
    argv.insert(argv.end(), {"-i", in.string()});
    argv.insert(argv.end(), outputArgs.begin(), outputArgs.end());
    argv.insert(argv.end(), {"-f", "s16le", "-"});
    auto r = test::RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Feeds the input in chunks of `chunkFrames`, then flushes once; returns everything produced.
std::string Convert(CResampler& r, const std::string& raw, std::size_t chunkFrames) {
    // Cutting at whole blocks keeps the channels aligned: 1600 stereo frames are 6400 bytes.
    const std::size_t chunk = chunkFrames * r.InputFormat().nBlockAlign;
    std::string out;
    for (std::size_t at = 0; at < raw.size(); at += chunk) {
        EXPECT_EQ(r.Process(raw.data() + at, std::min(chunk, raw.size() - at)), S_OK);
        out.append(static_cast<const char*>(r.Output()), r.OutputBytes());
    }
    // The flush comes after the last chunk because the converter may still hold samples; without
    // it the result could end short of the command's output.
    EXPECT_EQ(r.Flush(), S_OK);
    if (r.OutputBytes())
        out.append(static_cast<const char*>(r.Output()), r.OutputBytes());
    return out;
}

media::Ref<media::Object> AudioFormat(int channels, int rate) {
    media::AudioFormatInfo info;
    info.channels = channels;
    info.sampleRate = rate;
    return media::CreateAudioFormat(info);
}

// The converter keeps its own history between calls: the result may not depend on how the
// input is cut.
TEST(ResamplerOracle, RateChangeMatchesFfmpegWhateverTheChunkSize) {
    QC_REQUIRE_TOOL("ffmpeg");
    // The extra 123 frames leave a short last chunk for each size: 123 frames after chunks of 1600
    // or 48000, and 763 after chunks of 1024.
    const std::string raw = Tones(3 * 48000 + 123, 2, 48000);
    const std::string expected = Ffmpeg(raw, {"-ar", "48000", "-ac", "2"}, {"-ar", "44100"});
    ASSERT_FALSE(expected.empty());
    for (std::size_t chunk : {1600, 1024, 48000}) {
        // A new resampler for each chunk size, so no run starts with the history of the one
        // before.
        CResampler r;
        ASSERT_EQ(r.SetInputFormat(PcmWaveFormat(2, 48000), 0), S_OK);
        ASSERT_EQ(r.SetOutputFormat(AudioFormat(2, 44100).Get()), S_OK);
        std::string got = Convert(r, raw, chunk);
        EXPECT_EQ(got.size(), expected.size()) << chunk;
        EXPECT_TRUE(got == expected) << "chunk " << chunk;
    }
}

// The rates are equal, so the differing channel count alone calls for the converter. With an input
// mask of 0 the six channels get the default layout 0x60F, whose last two channels are side ones;
// the command therefore has to be told 5.1(side), as a back layout would be a different input.
TEST(ResamplerOracle, SixChannelsDownmixLikeFfmpegSideLayout) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string raw = Tones(48000, 6, 48000);
    const std::string expected =
        Ffmpeg(raw, {"-ar", "48000", "-ch_layout", "5.1(side)"}, {"-ac", "2"});
    ASSERT_FALSE(expected.empty());
    CResampler r;
    ASSERT_EQ(r.SetInputFormat(PcmWaveFormat(6, 48000), 0), S_OK);
    ASSERT_EQ(r.SetOutputFormat(AudioFormat(2, 48000).Get()), S_OK);
    std::string got = Convert(r, raw, 1024);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

} // namespace
} // namespace qc
