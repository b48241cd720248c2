#include "audio/reader/AudioReader.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "audio/reader/WaveformCache.h"

namespace qc::audio {
namespace {

std::vector<std::uint8_t> Ramp(std::size_t n, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST(AudioReader, NewReaderIsEmptyWithDefaultFormat) {
    CAudioReader reader;
    EXPECT_EQ(reader.GetUsed(), 0u);
    EXPECT_EQ(reader.GetCapacity(), 0u);
    EXPECT_FALSE(reader.IsSecondBufferCurrent());
    EXPECT_NE(reader.GetCurrentData(), nullptr);
    EXPECT_EQ(reader.GetSampleRate(), 44100);
    EXPECT_EQ(reader.GetChannels(), 2);
    for (auto part : {CAudioReader::kLeadingPart, CAudioReader::kContentPart,
                      CAudioReader::kTrailingPart, CAudioReader::kExtraPart})
        EXPECT_EQ(reader.GetPartId(part), -1);
    // Nothing to read from or seek without a chain.
    EXPECT_FALSE(reader.ReadNextBlock(100));
}

TEST(AudioReader, SkipMovesTheTailToTheStartOfTheOtherBuffer) {
    CAudioReader reader;
    const auto bytes = Ramp(10, 1);
    ASSERT_TRUE(reader.AppendAudio(bytes.data(), bytes.size()));
    const std::uint8_t* first = reader.GetCurrentData();

    EXPECT_EQ(reader.SkipBytes(4), 4u);
    EXPECT_TRUE(reader.IsSecondBufferCurrent());
    EXPECT_NE(reader.GetCurrentData(), first);
    ASSERT_EQ(reader.GetUsed(), 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(reader.GetCurrentData(), reader.GetCurrentData() + 6),
              std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end()));

    // Beyond what is buffered: everything goes and the count is what there was.
    EXPECT_EQ(reader.SkipBytes(reader.GetUsed() + 10), 6u);
    EXPECT_EQ(reader.GetUsed(), 0u);
    EXPECT_EQ(reader.SkipBytes(1), 0u);
}

// The buffers move to the heap beyond their inline room and keep what they hold across each
// growth, whichever buffer is current.
TEST(AudioReader, GrowingKeepsBufferedAudioInBothBuffers) {
    CAudioReader reader;
    std::vector<std::uint8_t> expected;
    for (int block = 0; block < 6; ++block) {
        const auto bytes = Ramp(100, std::uint8_t(block * 100));
        ASSERT_TRUE(reader.AppendAudio(bytes.data(), bytes.size()));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        // Drop three bytes each time so the audio alternates between the buffers.
        ASSERT_EQ(reader.SkipBytes(3), 3u);
        expected.erase(expected.begin(), expected.begin() + 3);
        ASSERT_EQ(reader.GetUsed(), expected.size());
        ASSERT_EQ(std::vector<std::uint8_t>(reader.GetCurrentData(),
                                            reader.GetCurrentData() + reader.GetUsed()),
                  expected)
            << "block " << block;
    }
    EXPECT_GE(reader.GetCapacity(), reader.GetUsed());

    reader.ClearBuffers();
    EXPECT_EQ(reader.GetUsed(), 0u);
    EXPECT_EQ(reader.GetCapacity(), 0u);
    EXPECT_FALSE(reader.IsSecondBufferCurrent());
    // Cleared buffers grow again from nothing.
    const auto bytes = Ramp(200);
    ASSERT_TRUE(reader.AppendAudio(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.GetCurrentData()[199], 199);
}

TEST(AudioReader, OversizedAppendIsRefused) {
    CAudioReader reader;
    std::uint8_t byte = 0;
    EXPECT_FALSE(reader.AppendAudio(&byte, kMaxReadBlockBytes + 1));
    EXPECT_EQ(reader.GetUsed(), 0u);
}

TEST(WaveformCache, BlockLengthAndInvalidationLevel) {
    struct Case {
        int rate, frames;
    } cases[] = {{44100, 256}, {48000, 278}, {22050, 128}, {8000, 46}, {343, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(WaveformBlockFrames(c.rate), c.frames) << c.rate;

    WaveformCache cache;
    ASSERT_TRUE(cache.Peaks.Resize(500));
    cache.Count = 400;
    cache.Invalidate(10);
    cache.Invalidate(2);
    EXPECT_EQ(cache.InvalidationLevel.load(), 10);
    EXPECT_EQ(cache.Dirty.load(), 1);
    EXPECT_EQ(cache.Count, 0);
    EXPECT_TRUE(cache.Peaks.IsInline());
}

} // namespace
} // namespace qc::audio
