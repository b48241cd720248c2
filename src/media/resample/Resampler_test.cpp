#include "media/resample/Resampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/media/core/Formats.h"

namespace qc {
namespace {

media::Ref<media::Object> AudioFormat(int channels, int rate, std::uint64_t mask = 0) {
    media::AudioFormatInfo info;
    info.channels = channels;
    info.sampleRate = rate;
    info.channelMask = mask;
    return media::CreateAudioFormat(info);
}

// A resampler from `inChannels` at `inRate` to the given output.
HRESULT Prepare(CResampler& r, int inChannels, int inRate, int outChannels, int outRate,
                std::uint64_t outMask = 0, std::uint64_t inMask = 0) {
    EXPECT_EQ(r.SetInputFormat(PcmWaveFormat(WORD(inChannels), DWORD(inRate)), inMask), S_OK);
    if (HRESULT hr = r.SetOutputFormat(AudioFormat(outChannels, outRate, outMask).Get()); hr)
        return hr;
    return r.Init();
}

std::vector<std::int16_t> Ramp(std::size_t frames, int channels) {
    std::vector<std::int16_t> v(frames * std::size_t(channels));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = std::int16_t((i * 37) % 20000 - 10000);
    return v;
}

TEST(Resampler, FormatsStartAsCdAudioAndOutputIsForcedToPcm16) {
    CResampler r;
    EXPECT_EQ(r.InputFormat(), PcmWaveFormat(2, 44100));
    WaveFormat odd = PcmWaveFormat(2, 48000);
    odd.wBitsPerSample = 24;
    ASSERT_EQ(r.SetInputFormat(odd, 0), S_OK);
    EXPECT_EQ(r.InputFormat().wBitsPerSample, 16);
    ASSERT_EQ(r.SetOutputFormat(AudioFormat(6, 22050).Get()), S_OK);
    const WaveFormat& out = r.OutputFormat();
    EXPECT_EQ(out.wFormatTag, kWaveFormatPcm);
    EXPECT_EQ(out.wBitsPerSample, 16);
    EXPECT_EQ(out.nBlockAlign, 12);
    EXPECT_EQ(out.nAvgBytesPerSec, 12u * 22050u);
}

TEST(Resampler, SameFormatHandsTheInputPointerBack) {
    CResampler r;
    ASSERT_EQ(Prepare(r, 2, 44100, 2, 44100), S_OK);
    EXPECT_FALSE(r.NeedsResampling());
    auto in = Ramp(1000, 2);
    ASSERT_EQ(r.Process(in.data(), in.size() * 2), S_OK);
    EXPECT_EQ(r.Output(), in.data());
    EXPECT_EQ(r.OutputBytes(), in.size() * 2);
    ASSERT_EQ(r.Flush(), S_OK);
    EXPECT_EQ(r.Output(), nullptr);
    EXPECT_EQ(r.OutputBytes(), 0u);
}

TEST(Resampler, FlushWithoutInitGivesNothing) {
    CResampler r;
    ASSERT_EQ(r.SetOutputFormat(AudioFormat(2, 48000).Get()), S_OK);
    EXPECT_EQ(r.Flush(), S_OK);
    EXPECT_EQ(r.Output(), nullptr);
    EXPECT_EQ(r.OutputBytes(), 0u);
    EXPECT_FALSE(r.IsInitialized());
}

TEST(Resampler, DefaultLayoutsByChannelCount) {
    const std::uint64_t expected[] = {0, 0x4, 0x3, 0xB, 0xF, 0x10F, 0x60F, 0x70F, 0x63F, 0, 0};
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(DefaultChannelLayout(c), expected[c]) << c << " channels";
}

// Every count from 1 to 8 converts both ways, so the output really has the asked format (a
// resampler that gave back the input format would make the consumer's timing wrong).
TEST(Resampler, EveryChannelCountUpToEightConverts) {
    for (int in = 1; in <= 8; ++in) {
        for (int out : {1, 2, 3, 5, 8}) {
            CResampler r;
            ASSERT_EQ(Prepare(r, in, 48000, out, 24000), S_OK) << in << " -> " << out;
            auto data = Ramp(4800, in);
            ASSERT_EQ(r.Process(data.data(), data.size() * 2), S_OK);
            std::size_t bytes = r.OutputBytes();
            ASSERT_EQ(r.Flush(), S_OK);
            bytes += r.OutputBytes();
            EXPECT_EQ(bytes, 2400u * 2 * std::size_t(out)) << in << " -> " << out;
        }
    }
}

TEST(Resampler, RefusalsAndBadArguments) {
    {
        CResampler r; // nine channels have no layout of their own
        EXPECT_EQ(Prepare(r, 9, 48000, 2, 48000), kResamplerRefused);
        EXPECT_FALSE(r.IsInitialized());
        std::int16_t s[18] = {};
        EXPECT_EQ(r.Process(s, sizeof s), kResamplerRefused); // Process retries Init
    }
    {
        CResampler r; // ... unless a mask of nine channels names them
        EXPECT_EQ(Prepare(r, 9, 48000, 2, 48000, 0, 0x1FF), S_OK);
    }
    {
        CResampler r;
        EXPECT_EQ(Prepare(r, 2, 0, 2, 48000), kResamplerRefused);
    }
    {
        CResampler r;
        EXPECT_EQ(r.SetOutputFormat(nullptr), E_POINTER);
        EXPECT_EQ(r.SetOutputFormat(media::CreateVideoFormat().Get()), E_POINTER);
        EXPECT_EQ(r.SetOutputFormat(AudioFormat(-1, 48000).Get()), E_INVALIDARG);
        EXPECT_EQ(r.OutputFormat(), PcmWaveFormat(2, 44100));
    }
    {
        CResampler r;
        ASSERT_EQ(Prepare(r, 2, 48000, 2, 44100), S_OK);
        EXPECT_EQ(r.Process(nullptr, 16), E_POINTER);
    }
    {
        // An empty call is not taken for the end of the input.
        CResampler r;
        ASSERT_EQ(Prepare(r, 2, 48000, 2, 44100), S_OK);
        auto data = Ramp(4800, 2);
        ASSERT_EQ(r.Process(data.data(), data.size() * 2), S_OK);
        ASSERT_EQ(r.Process(nullptr, 0), S_OK);
        EXPECT_EQ(r.OutputBytes(), 0u);
        ASSERT_EQ(r.Flush(), S_OK);
        EXPECT_GT(r.OutputBytes(), 0u);
    }
}

// A mask of two channels on six-channel data would make the converter read a third of each
// block as whole samples; the count wins and the default layout is used.
TEST(Resampler, MaskOfAnotherChannelCountIsIgnored) {
    auto data = Ramp(4800, 6);
    std::vector<std::uint8_t> outputs[2];
    const std::uint64_t masks[] = {0, 0x3};
    for (int i = 0; i < 2; ++i) {
        CResampler r;
        ASSERT_EQ(Prepare(r, 6, 48000, 2, 48000, 0, masks[i]), S_OK);
        ASSERT_EQ(r.Process(data.data(), data.size() * 2), S_OK);
        auto* p = static_cast<const std::uint8_t*>(r.Output());
        outputs[i].assign(p, p + r.OutputBytes());
        ASSERT_EQ(r.Flush(), S_OK);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

} // namespace
} // namespace qc
