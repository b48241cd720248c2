/*
 * Drives the level history with an in-memory reader whose samples encode their own position, so a
 * stored peak shows which audio was read. Most timing checks use 1000 Hz, where one frame is one
 * millisecond and a 5 ms block is five frames. The reader logs reads and seeks, which lets the
 * tests tell a restart from an append and from no work at all. The drawing tests feed a constant
 * level through Update and then inspect single pixels. Expected counts rest on the initial
 * settings: 12 seconds at 200 blocks a second, or 2400 blocks.
 */
#include "objects/levelstrip/AudioLevelHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ipp/IppCore.h"

namespace {

using qc::levelstrip::AudioLevelHistory;

// A reader over interleaved samples in memory; ReadNextBlock appends whole frames of the asked ms.
class MemoryReader : public IAudioReader {
public:
    MemoryReader(std::vector<std::int16_t> samples, int rate, int channels)
        : m_Samples(std::move(samples)), m_Rate(rate), m_Channels(channels) {}

    bool InitReader(int, int, bool, bool, int, bool) override { return true; }
    // The read is counted before the failure test, so FailAfter = 3 lets three reads through and
    // fails the fourth. At the end of the samples it succeeds and adds nothing, which is how the
    // history recognises the end.
    bool ReadNextBlock(double ms) override {
        ++Reads;
        if (FailAfter >= 0 && Reads > FailAfter)
            return false;
        if (m_Rate <= 0 || m_Channels <= 0)
            return true;
        // Rounded up to whole frames so that one call holds at least the time asked for, unless
        // the samples run out.
        const std::size_t frames = std::size_t(std::max(0.0, std::ceil(ms * m_Rate / 1000.0)));
        const std::size_t begin = std::min(m_Pos, m_Samples.size());
        const std::size_t end = std::min(m_Samples.size(), begin + frames * m_Channels);
        const auto* b = reinterpret_cast<const std::uint8_t*>(m_Samples.data() + begin);
        m_Buffer.insert(m_Buffer.end(), b, b + (end - begin) * 2);
        m_Pos = end;
        return true;
    }
    std::size_t SkipBytes(std::size_t count) override {
        const std::size_t n = std::min(count, m_Buffer.size());
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + std::ptrdiff_t(n));
        return n;
    }
    // Only the read position moves; buffered bytes stay until SkipBytes or ClearBuffers, so the
    // caller has to drop them itself. Positions past the end land on the end.
    std::int32_t Seek(double ms) override {
        Seeks.push_back(ms);
        const double frames = m_Rate > 0 ? std::max(0.0, ms) * m_Rate / 1000.0 : 0.0;
        m_Pos =
            std::min(m_Samples.size(), std::size_t(frames) * std::size_t(std::max(m_Channels, 0)));
        return 0;
    }
    void ClearBuffers() override { m_Buffer.clear(); }
    void Close() override {}
    std::size_t GetUsed() const override { return m_Buffer.size(); }
    const std::uint8_t* GetCurrentData() const override { return m_Buffer.data(); }
    int GetSampleRate() const override { return m_Rate; }
    int GetChannels() const override { return m_Channels; }
    int GetGain() const override { return 32; }

    int Reads = 0;
    int FailAfter = -1;
    std::vector<double> Seeks;

private:
    std::vector<std::int16_t> m_Samples;
    std::vector<std::uint8_t> m_Buffer;
    std::size_t m_Pos = 0;
    int m_Rate, m_Channels;
};

// Seconds of stereo at 1 kHz: the left channel's sample n is n % 30000, the right its negation
// capped at a tenth, so every block's peak says which samples were read.
std::vector<std::int16_t> Ramp(int seconds, int rate = 1000) {
    std::vector<std::int16_t> s;
    for (int n = 0; n < seconds * rate; ++n) {
        s.push_back(std::int16_t(n % 30000));
        s.push_back(std::int16_t(-(n % 3000)));
    }
    return s;
}

TEST(AudioLevelHistory, ResolutionSetsBlockDurationAndCapacity) {
    struct Case {
        int resolution;
        int duration;
        std::int64_t capacity;
    };
    // The capacity is 12 s times the resolution, not divided by the duration, so 300 gives 3600
    // although its blocks last 4 ms. Zero and negative resolutions need no blocks and get no
    // buffer.
    for (const Case c : {Case{200, 5, 2400}, Case{3000, 1, 36000}, Case{300, 4, 3600},
                         Case{0, 1, 0}, Case{-5, 1, 0}}) {
        AudioLevelHistory h;
        h.SetResolution(c.resolution, true);
        // For 200 SetResolution finds nothing changed and returns without allocating, so this call
        // makes the buffer.
        h.Allocate();
        EXPECT_EQ(h.BlockDuration, c.duration) << c.resolution;
        EXPECT_EQ(h.Capacity, c.capacity) << c.resolution;
        EXPECT_EQ(h.HasBuffer(), c.capacity > 0) << c.resolution;
        if (h.HasBuffer()) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.Peaks) % 128, 0u);
        }
    }
}

TEST(AudioLevelHistory, SelectChannelStrideAndOffset) {
    struct Case {
        int mode, channels, stride, offset;
    };
    // Mode 5 is past the last of two channels and falls back to offset 1; 0 channels still give a
    // stride of 1, so a reading loop can advance.
    for (const Case c : {Case{256, 2, 1, 0}, Case{1, 2, 2, 1}, Case{5, 2, 2, 1}, Case{0, 2, 2, 0},
                         Case{0, 0, 1, 0}, Case{3, 6, 6, 3}}) {
        AudioLevelHistory h;
        h.SelectChannel(c.mode, c.channels);
        EXPECT_EQ(h.ChannelStride, c.stride) << c.mode << "," << c.channels;
        EXPECT_EQ(h.ChannelOffset, c.offset) << c.mode << "," << c.channels;
    }
}

TEST(AudioLevelHistory, BlockPeaksFollowTheSelectedChannel) {
    // 1000 Hz, 5 ms blocks of 5 frames: block b holds left values 5b .. 5b + 4.
    for (int mode : {256, 0, 1}) {
        MemoryReader reader(Ramp(20), 1000, 2);
        AudioLevelHistory h;
        ASSERT_TRUE(h.Allocate());
        h.SelectChannel(mode, 2);
        h.Update(reader, 0.0, 1e9);
        ASSERT_EQ(h.Count, 2400);
        // Both ramps rise throughout each of these blocks, so the peak is the last frame. Block
        // 599 ends at frame 2999, just before the right channel wraps to 0; block 1999 ends at
        // 9999, where the right channel has 999.
        for (std::int64_t b : {0, 7, 599, 1999}) {
            const int left = int(b * 5 + 4) % 30000;
            const int right = int(b * 5 + 4) % 3000;
            const float want = float(mode == 256 ? std::max(left, right)
                                     : mode == 0 ? left
                                                 : right);
            EXPECT_EQ(h.Peaks[b], want) << "mode " << mode << " block " << b;
        }
    }
}

TEST(AudioLevelHistory, FirstUpdateSeeksToTheWholeSecondBeforeTheWindow) {
    MemoryReader reader(Ramp(30), 1000, 2);
    AudioLevelHistory h;
    ASSERT_TRUE(h.Allocate());
    // The window starts at 2300 ms, rounded down to 2000, and 12 s are read from there. The
    // seconds peak at 2999, 3999, 4999 and so on: 4999 replaces 3999, 5999 is too close to replace
    // 4999, and the later replacements are 6999, 8999 and 11999. The last second's 13999 beats
    // 11999 by too little.
    h.Update(reader, 7300.0, 1e9);
    ASSERT_EQ(reader.Seeks, std::vector<double>{2000.0});
    EXPECT_EQ(h.StartTime, 2000.0);
    EXPECT_EQ(h.Count, 2400);
    EXPECT_EQ(h.EndTime, 14000.0);
    EXPECT_EQ(h.ReaderPosition, 14000.0);
    // Block 0 starts at 2000 ms: left sample 2000.
    EXPECT_EQ(h.Peaks[0], 2004.0f);
    // Read a second at a time, the held peak climbs while each second beats it by a fifth.
    EXPECT_EQ(h.PeakValue, 11999.0f);

    // While the look-ahead covers the window nothing is read; past it the store moves once.
    h.Update(reader, 8900.0, 1e9);
    // At 8900 the window ends at 13900, before the stored end of 14000.
    EXPECT_EQ(h.BlockMoves, 0);
    EXPECT_EQ(h.StartTime, 2000.0);
    // The window now ends at 14300, 300 ms past the store. That is rounded up to one second, so
    // 200 blocks leave the front and 200 join the end without a seek.
    h.Update(reader, 9300.0, 1e9);
    EXPECT_EQ(reader.Seeks.size(), 1u);
    EXPECT_EQ(h.BlockMoves, 1);
    EXPECT_EQ(h.StartTime, 3000.0);
    EXPECT_EQ(h.EndTime, 15000.0);
    EXPECT_EQ(h.Count, 2400);
    EXPECT_EQ(h.Peaks[0], 3004.0f);
    EXPECT_EQ(h.Peaks[2399], 14999.0f);

    // A jump back restarts from a seek.
    h.Update(reader, 1000.0, 1e9);
    // The window start is clamped to 0, before the stored start of 3000, so the store cannot be
    // extended and is rebuilt.
    EXPECT_EQ(reader.Seeks.back(), 0.0);
    EXPECT_EQ(h.StartTime, 0.0);
    EXPECT_EQ(h.Peaks[0], 4.0f);
}

TEST(AudioLevelHistory, PeakHoldComparesInSinglePrecision) {
    struct Case {
        float held;
        float incoming;
        float after;
    };
    for (const Case c : {Case{700, 1000, 1000}, Case{900, 1000, 900}, Case{-1, 5, 5},
                         // 1 - 0.8f is just below 0.2f.
                         Case{800, 1000, 800}, Case{0, 0, 0}}) {
        std::vector<std::int16_t> s(100, std::int16_t(c.incoming));
        MemoryReader reader(s, 1000, 1);
        AudioLevelHistory h;
        ASSERT_TRUE(h.Allocate());
        // AddBlocks is called directly here, without the restart in Update that would normally set
        // StartTime; the initial value is far too large for EndTime to come out as 100.
        h.StartTime = 0.0;
        h.PeakValue = c.held;
        reader.ReadNextBlock(100);
        // All samples are equal, so each of the 20 blocks has the incoming value as its peak, and
        // one call makes one hold decision.
        h.AddBlocks(reader, 100);
        EXPECT_EQ(h.PeakValue, c.after) << c.held << " vs " << c.incoming;
        EXPECT_EQ(h.Count, 20);
        EXPECT_EQ(h.EndTime, 100.0);
    }
}

TEST(AudioLevelHistory, FailedAllocationStoresNothing) {
    {
        AudioLevelHistory h;
        // Allocations are made to fail for the rest of this scope, so Allocate gets a null pointer
        // and zeroes the window and look-ahead.
        qc::ipp::ScopedAllocationFailure fail;
        EXPECT_FALSE(h.Allocate());
        EXPECT_FALSE(h.HasBuffer());
        EXPECT_EQ(h.Window, 0.0);
        EXPECT_EQ(h.LookAhead, 0.0);
        MemoryReader reader(Ramp(20), 1000, 2);
        // Without a buffer Update returns before it seeks or reads.
        h.Update(reader, 7000.0, 1e9);
        EXPECT_EQ(h.Count, 0);
        EXPECT_EQ(reader.Reads, 0);
    }
    {
        // A capacity past the maximum is not attempted.
        AudioLevelHistory h;
        // 2e12 ms at 200 blocks a second is about 4e11 blocks, far above the limit of 16777216.
        h.Window = 1e12;
        EXPECT_FALSE(h.Allocate());
        EXPECT_EQ(h.Capacity, 0);
        EXPECT_EQ(h.Window, 0.0);
    }
}

TEST(AudioLevelHistory, BadReadersAndTimes) {
    {
        // No channels or no rate: nothing read, nothing stored.
        for (auto [rate, channels] : {std::pair{0, 2}, std::pair{1000, 0}}) {
            MemoryReader reader(Ramp(20), rate, channels);
            AudioLevelHistory h;
            ASSERT_TRUE(h.Allocate());
            // Update still seeks here; the format check at the top of Fill is what stops the
            // reading.
            h.Update(reader, 3000.0, 1e9);
            EXPECT_EQ(h.Count, 0);
            EXPECT_EQ(reader.Reads, 0);
        }
    }
    {
        // A reader failing on its fourth read: three seconds stored, then the strip stops.
        MemoryReader reader(Ramp(20), 1000, 2);
        // At 1000 Hz each one-second step takes a single read, so three reads make 3 × 200 = 600
        // blocks.
        reader.FailAfter = 3;
        AudioLevelHistory h;
        ASSERT_TRUE(h.Allocate());
        h.Update(reader, 0.0, 1e9);
        EXPECT_EQ(h.Count, 600);
        std::vector<std::uint8_t> image(64 * 32 * 4);
        // The store now ends well before the window does, so this draws a strip that is filled
        // only in part.
        h.Draw(image.data(), 64 * 4, 64, 32, true, 0xFF000000, 0.0);
    }
    {
        MemoryReader reader(Ramp(5), 1000, 2);
        AudioLevelHistory h;
        ASSERT_TRUE(h.Allocate());
        // A time that is not a number is refused before the reader is touched.
        h.Update(reader, std::nan(""), 1e9);
        EXPECT_EQ(reader.Reads, 0);
        h.Update(reader, -500.0, 1e9);
        EXPECT_EQ(reader.Seeks, std::vector<double>{0.0});
        // Beyond the source: a seek that finds nothing.
        h.Update(reader, 60000.0, 1e9);
        // 60000 - 5000 = 55000, while the source holds only 5 s: the seek is made, but no block
        // follows.
        EXPECT_EQ(reader.Seeks.back(), 55000.0);
        EXPECT_EQ(h.Count, 0);
        std::vector<std::uint8_t> image(8 * 8 * 4, 1);
        // The picture holds ones and a clear would write zeros, so a surviving 1 shows that an
        // empty width or height returns before any pixel is written.
        h.Draw(image.data(), 8 * 4, 0, 8, true, 0, 60000.0);
        h.Draw(image.data(), 8 * 4, 8, 0, true, 0, 60000.0);
        EXPECT_EQ(image[0], 1);
    }
}

TEST(AudioLevelHistory, CopySettingsLeavesPeaks) {
    AudioLevelHistory a;
    a.SetResolution(100, true);
    a.Window = 3000.0;
    a.FillColor = 0x11223344;
    a.ChannelStride = 2;
    a.ChannelOffset = 1;
    a.OutlineWidth = 3.0;
    AudioLevelHistory b;
    // The duration of 10 ms is not copied but worked out again from the resolution of 100.
    b.CopySettings(a);
    EXPECT_EQ(b.Resolution, 100);
    EXPECT_EQ(b.BlockDuration, 10);
    EXPECT_EQ(b.Window, 3000.0);
    EXPECT_EQ(b.FillColor, 0x11223344u);
    EXPECT_EQ(b.ChannelOffset, 1);
    EXPECT_EQ(b.OutlineWidth, 3.0);
    EXPECT_EQ(b.Count, 0);
}

// A steady level: the picture's envelope is flat and mirrored.
struct Picture {
    int w, h;
    std::vector<std::uint8_t> px;
    const std::uint8_t* At(int x, int y) const { return px.data() + (std::size_t(y) * w + x) * 4; }
};

// Every sample is 16000 or -16000, so all blocks have the same peak and the sign must not matter.
// At 8000 ms the store runs from 3000 to 15000, which fills the window from 3000 to 13000 on both
// sides of the centre.
Picture DrawSteady(int w, int height, bool aa, bool bottomUp, bool perPixel = false) {
    std::vector<std::int16_t> s(20 * 1000, 16000);
    for (std::size_t i = 1; i < s.size(); i += 2)
        s[i] = -16000;
    MemoryReader reader(s, 1000, 1);
    AudioLevelHistory h;
    h.AntiAliasing = aa;
    h.PerPixelMaximum = perPixel;
    // A non-fatal check, because the fatal ones of GoogleTest can only be used in functions that
    // return void.
    EXPECT_TRUE(h.Allocate());
    h.Update(reader, 8000.0, 1e9);
    Picture p{w, height, std::vector<std::uint8_t>(std::size_t(w) * height * 4)};
    const std::ptrdiff_t row = std::ptrdiff_t(w) * 4;
    if (!bottomUp) {
        h.Draw(p.px.data(), row, w, height, true, 0xFF202020, 8000.0);
    } else {
        std::vector<std::uint8_t> flipped(p.px.size());
        // Row 0 is the last row in memory and the stride is negative. The rows are then turned
        // round so that both layouts can be compared byte for byte.
        h.Draw(flipped.data() + (height - 1) * row, -row, w, height, true, 0xFF202020, 8000.0);
        for (int y = 0; y < height; ++y)
            std::memcpy(p.px.data() + y * row, flipped.data() + (height - 1 - y) * row,
                        std::size_t(row));
    }
    return p;
}

TEST(AudioLevelHistory, DrawsAFlatMirroredEnvelopeAndTheMarker) {
    for (bool perPixel : {false, true}) {
        // An odd width puts the marker's pixel-wide rectangle on one column.
        const Picture p = DrawSteady(201, 101, true, false, perPixel);
        const int room = 99;
        const int centre = 51; // ceil(101 / 2)
        // Fill and outline both have full green, while the background has 0x20 and the marker
        // 0x40, so green alone tells the envelope apart.
        const auto filled = [&](int x, int y) { return p.At(x, y)[1] == 0xFF; };
        for (int x = 10; x < 191; x += 7) {
            // Column 100 is covered by the marker.
            if (x == 100)
                continue;
            int below = 0;
            for (int y = centre; y < 101; ++y)
                below += filled(x, y);
            // The envelope runs from 50.5 down by 49.5 rows; the tolerance allows for its blended
            // edge and the outline on it.
            EXPECT_NEAR(below, room * 0.5, 1.5) << "column " << x;
            for (int i = 0; i < std::min(101 - centre, centre); ++i)
                ASSERT_EQ(0, std::memcmp(p.At(x, centre + i), p.At(x, centre - 1 - i), 4))
                    << x << " " << i;
        }
        // The marker: red (0xFF, 0x40, 0x00) over rows 0 .. room.
        for (int y = 0; y < room; ++y) {
            const std::uint8_t* m = p.At(100, y);
            EXPECT_EQ(m[2], 0xFF);
            EXPECT_EQ(m[1], 0x40);
            EXPECT_EQ(m[0], 0x00);
        }
    }
}

TEST(AudioLevelHistory, WithoutAntiAliasingAlphaIsAllOrNothingAndBottomUpMatches) {
    const Picture top = DrawSteady(120, 60, false, false);
    std::vector<std::uint8_t> image(120 * 60 * 4);
    {
        // Cleared to transparent: every alpha written is 0 or 255.
        std::vector<std::int16_t> s(20 * 1000, 12000);
        MemoryReader reader(s, 1000, 1);
        AudioLevelHistory h;
        h.AntiAliasing = false;
        ASSERT_TRUE(h.Allocate());
        h.Update(reader, 8000.0, 1e9);
        // Without clear the picture starts with alpha 0, so a blended edge would show as a value
        // between 0 and 255.
        h.Draw(image.data(), 120 * 4, 120, 60, false, 0, 8000.0);
        for (std::size_t i = 3; i < image.size(); i += 4)
            ASSERT_TRUE(image[i] == 0 || image[i] == 255) << i;
    }
    EXPECT_EQ(DrawSteady(120, 60, false, true).px, top.px);
    // An odd height puts the centre line inside a row, so blended rows are compared between the
    // two layouts as well.
    EXPECT_EQ(DrawSteady(120, 61, true, true).px, DrawSteady(120, 61, true, false).px);
}

TEST(AudioLevelHistory, HeightOneCollapsesOntoTheCentreLine) {
    // room 0: the envelope and the marker have no height, so only the background is left.
    MemoryReader reader(std::vector<std::int16_t>(20000, 20000), 1000, 1);
    AudioLevelHistory h;
    // A stroke has its own width and would still paint along a flat envelope.
    h.DrawOutline = false;
    ASSERT_TRUE(h.Allocate());
    h.Update(reader, 8000.0, 1e9);
    std::vector<std::uint32_t> row(50, 0);
    h.Draw(reinterpret_cast<std::uint8_t*>(row.data()), 200, 50, 1, true, 0xFF102030, 8000.0);
    EXPECT_EQ(row, std::vector<std::uint32_t>(50, 0xFF102030));
}

TEST(AudioLevelHistory, OneChannelOfOddLengthBlocksStaysOnThatChannel) {
    // 5 ms at 44.1 kHz is 220.5 frames: blocks still start on whole frames.
    std::vector<std::int16_t> s;
    for (int n = 0; n < 44100 * 3; ++n) {
        s.push_back(0);
        s.push_back(1000);
    }
    MemoryReader reader(s, 44100, 2);
    AudioLevelHistory h;
    ASSERT_TRUE(h.Allocate());
    // 220.5 frames are 441 samples, an odd number: blocks cut by sample count would start on the
    // right channel every other time and pick up its 1000. All peaks must therefore be 0 here.
    h.SelectChannel(0, 2);
    h.Update(reader, 0.0, 1e9);
    ASSERT_EQ(h.Count, 600);
    EXPECT_EQ(*std::max_element(h.Peaks, h.Peaks + h.Count), 0.0f);
    h.SelectChannel(1, 2);
    // Changing the channel leaves the stored peaks alone, and another update at 0 would find them
    // still valid and read nothing. The jump to 20000 throws them away, so the return to 0 reads
    // the audio again with the new offset.
    h.Update(reader, 20000.0, 1e9);
    h.Update(reader, 0.0, 1e9);
    EXPECT_EQ(*std::min_element(h.Peaks, h.Peaks + h.Count), 1000.0f);
}

TEST(AudioLevelHistory, HeldPeakOfHalfOrSilenceScalesWithoutDivision) {
    // Silence everywhere: the held peak is 0 and the envelope stays on the centre line.
    MemoryReader reader(std::vector<std::int16_t>(20000, 0), 1000, 1);
    AudioLevelHistory h;
    // The outline and marker would put colour into a picture that is expected to stay black in
    // green.
    h.DrawOutline = false;
    h.DrawMarker = false;
    ASSERT_TRUE(h.Allocate());
    h.Update(reader, 8000.0, 1e9);
    EXPECT_EQ(h.PeakValue, 0.0f);
    std::vector<std::uint8_t> image(40 * 40 * 4);
    h.Draw(image.data(), 160, 40, 40, true, 0xFF000000, 8000.0);
    for (std::size_t i = 0; i < image.size(); i += 4)
        ASSERT_EQ(image[i + 1], 0) << i;
    // A held peak of 0.5 scales by room / 2 as silence does: peaks of 0.5 reach 9.5 rows.
    h.PeakValue = 0.5f;
    // The peaks are written straight into the buffer, since 16-bit samples cannot give a value of
    // 0.5.
    for (std::int64_t i = 0; i < h.Count; ++i)
        h.Peaks[i] = 0.5f;
    h.Draw(image.data(), 160, 40, 40, true, 0xFF000000, 8000.0);
    int lit = 0;
    for (int y = 20; y < 40; ++y)
        lit += image[(y * 40 + 10) * 4 + 1] == 0xFF;
    // Height 40 leaves a room of 38, so the scale is 19 and 0.5 reaches 9.5 rows below row 20.
    // Rows 20 to 28 are full, and row 29 is half covered, which gives 0x7F over black.
    EXPECT_EQ(lit, 9);
    EXPECT_EQ(image[(29 * 40 + 10) * 4 + 1], 0x7F);
}

} // namespace
