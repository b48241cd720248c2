// Synchronisation of recordings made by sox, read through the media-file audio reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "base/audiosync/AudioFileSource.h"
#include "base/audiosync/AudioSync.h"

namespace qc {
namespace {

// Fixtures share the test root under fixed names, so a test that makes n.wav again replaces the
// one made before it.
std::string Path(const char* name) {
    return (test::TestRoot() / name).string();
}

// The program name is put in front of the arguments here, so callers pass only what follows it.
// The fatal assertion ends just this helper: after a failed run the test is marked failed but goes
// on to its next statement.
void Sox(std::vector<std::string> args) {
    args.insert(args.begin(), "sox");
    auto result = test::RunCommand(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

// n.wav: 30 s of noise; b.wav: 2 s of silence, then the same noise.
void MakeFixtures() {
    Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", Path("n.wav"), "synth", "30", "whitenoise"});
    // With no input file sox supplies endless silence, and the trim to 2 seconds is what ends it.
    Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", Path("s.wav"), "trim", "0", "2"});
    // Given several inputs, sox joins them in order, so the last name is the output and b.wav
    // lasts 32 s.
    Sox({Path("s.wav"), Path("n.wav"), Path("b.wav")});
}

AudioSyncResult Sync(const std::string& a, const std::string& b) {
    auto first = OpenAudioFileSource(a);
    auto second = OpenAudioFileSource(b);
    // A fatal gtest assertion cannot be used in a function that returns a value, so the failure is
    // recorded here and the early return below keeps null sources from being dereferenced.
    EXPECT_TRUE(first && second);
    if (!first || !second)
        return {};
    return SyncSourcesByAudio(false, *first, *second, nullptr);
}

TEST(AudioSyncOracle, SoxRecordings) {
    QC_REQUIRE_TOOL("sox");
    MakeFixtures();
    AudioSyncResult r = Sync(Path("n.wav"), Path("b.wav"));
    ASSERT_TRUE(r.found);
    // One sample at 8000 Hz lasts 0.125 ms, so the offset may be wrong by one sample at most. It
    // is positive when the shared sound comes later in the second file.
    EXPECT_NEAR(r.offsetMs, 2000, 0.125);
    r = Sync(Path("b.wav"), Path("n.wav"));
    ASSERT_TRUE(r.found);
    EXPECT_NEAR(r.offsetMs, -2000, 0.125);
    r = Sync(Path("n.wav"), Path("n.wav"));
    ASSERT_TRUE(r.found);
    EXPECT_NEAR(r.offsetMs, 0, 0.125);
    Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", Path("u.wav"), "synth", "30", "whitenoise"});
    EXPECT_FALSE(Sync(Path("n.wav"), Path("u.wav")).found);
}

TEST(AudioSyncOracle, HighRateStereoIsResampled) {
    QC_REQUIRE_TOOL("sox");
    MakeFixtures();
    // Only the sample rate and the channel count change, so the 2 s shift must survive the
    // conversion.
    Sox({Path("n.wav"), "-r", "48000", "-c", "2", Path("n48.wav")});
    Sox({Path("b.wav"), "-r", "48000", "-c", "2", Path("b48.wav")});
    auto source = OpenAudioFileSource(Path("n48.wav"));
    ASSERT_TRUE(source);
    EXPECT_NEAR(source->GetDuration(), 30000, 1);
    std::vector<std::int16_t> samples;
    // Left at 48000 Hz in stereo, 500 ms would hold 48000 values, so the size check below shows
    // both the lower rate and the mixing to one channel.
    ASSERT_TRUE(source->ReadAudio(500, samples));
    EXPECT_EQ(samples.size(), 4000u); // 500 ms at 8000 Hz, one channel
    AudioSyncResult r = Sync(Path("n48.wav"), Path("b48.wav"));
    ASSERT_TRUE(r.found);
    EXPECT_NEAR(r.offsetMs, 2000, 0.125);
}

TEST(AudioSyncOracle, FilesWithoutUsableAudio) {
    test::WriteFileBytes(Path("text.wav"), "not a sound file at all");
    EXPECT_FALSE(OpenAudioFileSource(Path("text.wav")));
    EXPECT_FALSE(OpenAudioFileSource(Path("missing.wav")));
    // Tools are looked up one by one here, so the checks above still run on a machine that has
    // neither.
    if (!test::FindTool("ffmpeg").empty()) {
        auto made = test::RunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                      "testsrc=d=1:s=64x48", "-c:v", "mpeg4", Path("video.mp4")});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        EXPECT_FALSE(OpenAudioFileSource(Path("video.mp4")));
    }
    if (!test::FindTool("sox").empty()) {
        // A header that promises more than the file holds, with garbage after it: read what there
        // is, no crash.
        MakeFixtures();
        // Keeps the 44 header bytes and 16000 bytes of sound, which is 8000 samples of 16 bits or
        // 1 s, while the header still announces 30 s.
        std::string bytes = test::ReadFileBytes(Path("n.wav")).substr(0, 44 + 16000);
        for (std::size_t i = 44; i < bytes.size(); i += 7)
            bytes[i] = static_cast<char>(i * 31);
        test::WriteFileBytes(Path("bad.wav"), bytes);
        auto bad = OpenAudioFileSource(Path("bad.wav"));
        // The reader may refuse the damaged file or open it. Only an opened one is taken further,
        // and it must not match.
        if (bad) {
            auto good = OpenAudioFileSource(Path("n.wav"));
            ASSERT_TRUE(good);
            EXPECT_FALSE(SyncSourcesByAudio(false, *bad, *good, nullptr).found);
        }
    }
}

// A file whose name starts like a protocol ("concat:") is read as the file itself, never as the
// files the name lists.
TEST(AudioSyncOracle, NamesAreFilesNotProtocols) {
    QC_REQUIRE_TOOL("sox");
    MakeFixtures();
    const std::filesystem::path previous = std::filesystem::current_path();
    // The name has to be relative, since a full path would not begin with "concat:". The n.wav in
    // this folder is what a protocol reading would find and open.
    std::filesystem::current_path(test::TestRoot());
    test::WriteFileBytes("concat:n.wav", "not audio at all");
    std::string error;
    auto source = OpenAudioFileSource("concat:n.wav", &error);
    // The working directory belongs to the whole process, so it is put back before the check,
    // whatever the outcome.
    std::filesystem::current_path(previous);
    EXPECT_FALSE(source);
}

} // namespace
} // namespace qc
