#include "platform/media/reader/StreamPcmReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/media/reader/TestClips.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// Every frame of the stream's sound, read in steps of `step` frames.
std::vector<std::int16_t> ReadAll(const fs::path& file, std::int64_t step = 4800) {
    CStreamPcmReader reader(file.string(), 0);
    AudioFormatInfo out;
    out.sampleRate = 48000;
    out.channels = 2;
    EXPECT_EQ(reader.SetOutput(out), S_OK);
    std::vector<std::int16_t> pcm;
    for (int i = 0; i < 1000; ++i) {
        double start = 0;
        if (reader.Read(step, pcm, &start) != S_OK)
            break;
    }
    return pcm;
}

// A WAV file cut short inside its last sample (a copy that stopped early) loses that sample
// only: the rest of the last block is sound as before, not dropped with it.
TEST(StreamPcmReaderOracleTest, AWavCutInsideItsLastSampleLosesThatSampleOnly) {
    const fs::path whole = testclips::Make("whole.wav", {testclips::SineSource(48000, 1)},
                                           {"-ac", "2", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(whole.empty());
    const std::vector<std::int16_t> all = ReadAll(whole);
    ASSERT_EQ(all.size(), 48000u * 2);
    for (const int cut : {1, 3}) {
        SCOPED_TRACE(cut);
        const fs::path shorter = whole.parent_path() / ("short" + std::to_string(cut) + ".wav");
        fs::copy_file(whole, shorter, fs::copy_options::overwrite_existing);
        fs::resize_file(shorter, fs::file_size(whole) - std::uintmax_t(cut));
        const std::vector<std::int16_t> pcm = ReadAll(shorter);
        ASSERT_EQ(pcm.size(), 47999u * 2);
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), all.begin()));
    }
}

} // namespace
} // namespace media
