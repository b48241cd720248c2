// The sequence over real files against what ffmpeg and sox make of the same cuts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/reader/TestClips.h"
#include "platform/media/sequence/SequenceObjects.h"
#include "platform/media/sequence/TestSources_test.h"

#include "LogCapture.h"

namespace media {
namespace {

using namespace media::testclips;
namespace fs = std::filesystem;

// The checks are EXPECT rather than ASSERT because gtest's fatal checks can stand only in
// functions returning void. A failed open is therefore reported with its path, and the test still
// goes on with the returned source.
Ref<IMediaSource> OpenFile(const fs::path& path) {
    Ref<IMediaFile> file;
    EXPECT_EQ(create(CLSID_MediaFile, file), S_OK);
    auto request = CreatePropertyBag();
    request->PutInt("Operation", 0, 1);
    request->PutInt("OperationMode", 0, 1);
    request->PutString("FileName", 0, path.string());
    EXPECT_EQ(file->Command(kFileCommandOpen, request.Get(), nullptr), S_OK) << path;
    return Query<IMediaSource>(file);
}

// The joined stream of a document with a video and/or an audio stream entry.
Ref<ISequence> JoinedStream(const VideoFormatInfo* video, const AudioFormatInfo* audio) {
    auto doc = CreateStreamInfo(video, audio);
    Ref<Object> made;
    EXPECT_EQ(doc->CreateObject(kCreateJoinedStream, made), S_OK);
    return Query<ISequence>(made);
}

// Takes pairs of start and length, not start and end, in milliseconds: {1000, 1000} covers 1000 to
// 2000. The pairs are added in the order given, neither sorted nor merged, so a test can hand over
// zones that overlap or run backwards.
Ref<IRangeList> Zones(const std::vector<std::pair<double, double>>& zones) {
    auto list = CreateRangeList();
    list->Initialize(-1);
    for (auto [start, length] : zones)
        EXPECT_EQ(list->Add(start, length, nullptr, 0, nullptr), S_OK);
    return list;
}

// Frame bytes, top row first.
std::string Bytes(IVideoFrame& frame) {
    std::string out;
    std::int32_t pitch = 0;
    // Rows may lie further apart than their pixels need. Stepping by the pitch but copying width *
    // 4 bytes leaves the padding out, which ffmpeg's rawvideo output does not have either.
    const std::uint8_t* row = frame.GetPlane(0, &pitch);
    for (std::int32_t y = 0; y < frame.GetHeight(); ++y, row += pitch)
        out.append(reinterpret_cast<const char*>(row), std::size_t(frame.GetWidth()) * 4);
    return out;
}

// Reads on from the current position, without seeking, until max frames are taken or a read
// returns something other than S_OK. A failure code also fails the test, while a success code
// other than S_OK counts as the normal end. The default releaseAfter of -1 never equals a frame
// count, so nothing is released.
std::vector<std::string> ReadFrames(IMediaSource& source, int releaseAfter = -1, int max = 1000) {
    std::vector<std::string> frames;
    for (int i = 0; i < max; ++i) {
        Ref<Object> f;
        Result r = source.ReadFrame(-1, 0, f);
        EXPECT_EQ(FAILED(r), false) << std::hex << r;
        if (r != S_OK)
            break;
        frames.push_back(Bytes(*Query<IVideoFrame>(f)));
        if (int(frames.size()) == releaseAfter) {
            // The decoders go away in the middle of the stream and the loop reads on, so the
            // caller's comparison shows whether the following frames are still the right ones.
            EXPECT_EQ(source.ReleaseResources(-2, kReleaseDecoders), S_OK);
        }
    }
    return frames;
}

// Joins the samples of successive reads into one string, so the result does not depend on how the
// source divides its audio. There is no upper limit here as in ReadFrames: the source has to
// report its end.
std::string ReadAudio(IMediaSource& source) {
    std::string pcm;
    for (;;) {
        Ref<Object> s;
        Result r = source.ReadAudio(100, s);
        EXPECT_EQ(FAILED(r), false) << std::hex << r;
        if (r != S_OK)
            break;
        auto audio = Query<IAudioSample>(s);
        pcm.append(reinterpret_cast<const char*>(audio->GetData()), audio->GetSize());
    }
    return pcm;
}

// The list is taken by value because its first entry, a bare tool name, is replaced by the path
// found for it. A failed ASSERT leaves this function but not the calling test, which runs on to
// its own checks.
void RunTool(std::vector<std::string> argv) {
    argv[0] = qc::test::FindTool(argv[0]);
    auto r = qc::test::RunCommand(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// ffmpeg's BGRA frames of a file, optionally through a filter.
std::vector<std::string> FfmpegFrames(const fs::path& clip, int width, int height,
                                      const std::string& filter = {}) {
    // Every call writes to this same file, with -y to overwrite it. The frames are copied into
    // memory before returning, so a later call does not disturb earlier results.
    auto raw = qc::test::TestRoot() / "ffmpeg-frames.raw";
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-i", clip.string()};
    if (!filter.empty())
        argv.insert(argv.end(), {"-vf", filter});
    argv.insert(argv.end(), {"-pix_fmt", "bgra", "-f", "rawvideo", raw.string()});
    RunTool(argv);
    std::string all = qc::test::ReadFileBytes(raw);
    // Raw video has no headers, so frames are found by size alone: 320 x 240 x 4 gives 307200
    // bytes. The width and height must match what ffmpeg writes, filter included. An incomplete
    // frame at the end is left out.
    std::size_t size = std::size_t(width) * std::size_t(height) * 4;
    std::vector<std::string> frames;
    for (std::size_t at = 0; at + size <= all.size(); at += size)
        frames.push_back(all.substr(at, size));
    return frames;
}

class SequenceOracleTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running. Only ffmpeg is looked for here; the tests
    // that also need sox ask for it themselves.
    void SetUp() override {
        if (qc::test::FindTool("ffmpeg").empty())
            GTEST_SKIP() << "outside tool not installed: ffmpeg";
    }
};

TEST_F(SequenceOracleTest, JoinedFramesAreFfmpegsFramesOfTheKeptTimes) {
    auto clip = Make("clip.mp4", {{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=5"}},
                     {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    auto all = FfmpegFrames(clip, 320, 240);
    ASSERT_EQ(all.size(), 125u);
    // At 25 fps a frame lasts 40 ms. The kept time 480 to 1000 ms is frames 12 to 24, and 2000 to
    // 4000 ms is frames 50 to 99: 13 + 50 = 63 frames, or 2520 ms.
    std::vector<std::string> kept(all.begin() + 12, all.begin() + 25);
    kept.insert(kept.end(), all.begin() + 50, all.begin() + 100);

    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> zones;
        int releaseAfter;
    };
    // All three cases delete the same time of the five second clip. In the second, 1500-2000 and
    // 1000-1600 join to 1000-2000, 300-400 lies inside 0-480, and -20 to 20 begins before the
    // file. The last zone's length runs far past the end, with 1e300 too large for any 64-bit
    // integer.
    const Case cases[] = {
        {"in order", {{0, 480}, {1000, 1000}, {4000, 4294967296.0}}, -1},
        {"other order, overlapping and touching",
         {{4000, 4294967296.0}, {1500, 500}, {300, 100}, {1000, 600}, {0, 480}, {-20, 40}},
         -1},
        {"decoders released after the 10th frame", {{0, 480}, {1000, 1000}, {4000, 1e300}}, 10},
    };
    for (const auto& c : cases) {
        // Input and sequence are made anew for each case, so no read position or released decoder
        // carries over from the one before.
        auto input = OpenFile(clip);
        VideoFormatInfo video;
        auto seq = JoinedStream(&video, nullptr);
        double ms = 0;
        ASSERT_EQ(input->GetVideoDuration(-1, &ms), S_OK);
        ASSERT_EQ(seq->AddVideoInput(0, input.Get(), ms, nullptr), S_OK);
        ASSERT_EQ(seq->SetVideoDeletedZones(0, Zones(c.zones).Get()), S_OK);
        ASSERT_EQ(seq->Command(kSequenceStart, nullptr, nullptr), S_OK);
        auto source = Query<IMediaSource>(seq);
        double duration = 0;
        EXPECT_EQ(source->GetVideoDuration(-1, &duration), S_OK);
        EXPECT_EQ(duration, 2520) << c.name;
        auto frames = ReadFrames(*source, c.releaseAfter);
        ASSERT_EQ(frames.size(), kept.size()) << c.name;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole frames of binary
        // data; the message gives the case and index instead.
        for (std::size_t i = 0; i < kept.size(); ++i)
            EXPECT_TRUE(frames[i] == kept[i]) << c.name << ": frame " << i;

        // Output 600 ms is source 2080 ms: frame 52.
        ASSERT_EQ(source->Seek(-1, kSeekShown, 600), S_OK);
        // The reads above ran to the end of the stream, so this seek also has to bring a finished
        // sequence back. The first kept part fills output 0 to 520 ms, which leaves 80 ms into the
        // part starting at 2000.
        auto one = ReadFrames(*source, -1, 1);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_TRUE(one[0] == all[52]) << c.name;

        // Seeking to each frame time of a 30 fps project in turn gives the frame shown then; after
        // the first the file decodes on and its demuxer is not sent back.
        ASSERT_EQ(source->Seek(-1, kSeekShown, 0), S_OK);
        ASSERT_EQ(ReadFrames(*source, -1, 1).size(), 1u);
        // Capture starts after the seek to 0 and its read, because going back from 600 ms may well
        // move the demuxer. From here on time only advances.
        qc::test::LogCapture log;
        // Runs k from 1 to 75, the last time being 2500 ms. Some frames are wanted twice: 200 and
        // 233.3 ms both give kept frame 5, although the first read has already taken it. Between
        // 500 and 533.3 ms the source goes from frame 24 to frame 50, and that jump too must
        // happen without a demuxer seek.
        for (int k = 1; k * 1000.0 / 30 < 2520; ++k) {
            const double t = k * 1000.0 / 30;
            ASSERT_EQ(source->Seek(-1, kSeekShown, t), S_OK);
            auto shown = ReadFrames(*source, -1, 1);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown[0] == kept[std::size_t(t / 40)]) << c.name << ": at " << t;
        }
        // The literal must match the function name that the log records for the file's seek, or
        // this check no longer notices one.
        for (const auto& e : log.Entries())
            EXPECT_NE(e.function, "CMediaFile::SeekTo") << c.name << ": " << e.message;
    }
}

TEST_F(SequenceOracleTest, ScaledFramesAreFfmpegsScaleOfTheResizeMode) {
    auto clip = Make("big.mp4", {TestSource(1280, 720, 25, 0.12)},
                     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    // Pairs each resize mode number with the ffmpeg scaler flag that must give byte-identical
    // frames.
    const std::pair<int, const char*> modes[] = {{1, "bilinear"}, {2, "bicubic"}, {3, "lanczos"}};
    for (auto [mode, flags] : modes) {
        auto want = FfmpegFrames(clip, 854, 480, std::string("scale=854:480:flags=") + flags);
        auto input = OpenFile(clip);
        VideoFormatInfo video;
        video.width = 854;
        video.height = 480;
        video.flags = ff::ResizeModeBits(mode);
        auto seq = JoinedStream(&video, nullptr);
        // 120 ms is the whole clip, three frames of 40 ms. With no zones set, the sequence must
        // return as many frames as ffmpeg does.
        ASSERT_EQ(seq->AddVideoInput(0, input.Get(), 120, nullptr), S_OK);
        auto frames = ReadFrames(*Query<IMediaSource>(seq));
        ASSERT_EQ(frames.size(), want.size()) << flags;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(frames[i] == want[i]) << flags << ": frame " << i;
    }
}

TEST_F(SequenceOracleTest, AudioOfAWaveFileFollowsTheZones) {
    QC_REQUIRE_TOOL("sox");
    auto dir = qc::test::TestRoot();
    auto src = dir / "src.wav";
    RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", src.string(), "synth", "5", "sine",
             "440"});
    // In sox's trim an "=" marks a position counted from the start of the audio; without it the
    // number would be a length. This keeps 0.48 to 1.0 s, and the next command 2 to 4 s. The cut
    // at 0.48 s falls on a whole sample, 0.48 x 44100 = 21168, so no rounding enters the
    // comparison.
    RunTool({"sox", src.string(), (dir / "x.wav").string(), "trim", "0.48", "=1.0"});
    RunTool({"sox", src.string(), (dir / "y.wav").string(), "trim", "2", "=4"});
    // Given two inputs, sox puts them one after the other, here as 16-bit samples without a
    // header, ready to compare with the bytes read from the sequence.
    RunTool({"sox", (dir / "x.wav").string(), (dir / "y.wav").string(), "-t", "s16",
             (dir / "ref.raw").string()});

    auto input = OpenFile(src);
    AudioFormatInfo audio;
    audio.sampleRate = 44100;
    audio.channels = 2;
    auto seq = JoinedStream(nullptr, &audio);
    double ms = 0;
    ASSERT_EQ(input->GetAudioDuration(-1, &ms), S_OK);
    ASSERT_EQ(seq->AddAudioInput(0, input.Get(), ms, nullptr), S_OK);
    ASSERT_EQ(
        seq->SetAudioDeletedZones(0, Zones({{0, 480}, {1000, 1000}, {4000, 4294967296.0}}).Get()),
        S_OK);
    ASSERT_EQ(seq->Command(kSequenceStart, nullptr, nullptr), S_OK);
    auto pcm = ReadAudio(*Query<IMediaSource>(seq));
    EXPECT_TRUE(pcm == qc::test::ReadFileBytes(dir / "ref.raw")) << pcm.size();
}

TEST_F(SequenceOracleTest, AudioSequenceOfSilencesAndRepeatedParts) {
    QC_REQUIRE_TOOL("sox");
    auto dir = qc::test::TestRoot();
    auto src = dir / "src.wav";
    RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", src.string(), "synth", "5", "sine",
             "440"});
    RunTool({"sox", src.string(), "-t", "s16", (dir / "src.raw").string()});
    RunTool({"sox", src.string(), "-t", "s16", (dir / "first.raw").string(), "trim", "0", "=1"});
    const std::string whole = qc::test::ReadFileBytes(dir / "src.raw");
    const std::string first = qc::test::ReadFileBytes(dir / "first.raw");
    // Five seconds of 44100 sample frames at 4 bytes, two channels of 16 bits, make 882000 bytes.
    // The offsets below rest on this size.
    ASSERT_EQ(whole.size(), 5u * 44100 * 4);

    AudioFormatInfo audio;
    audio.sampleRate = 44100;
    audio.channels = 2;
    auto doc = CreateStreamInfo(nullptr, &audio);
    // Makes a separate silent source per call. Its duration is set to the same length that
    // AddStream is then given.
    auto silence = [&](double ms) {
        auto file = testsources::OpenSilence(doc.Get());
        EXPECT_EQ(Query<IDurationControl>(file)->SetDuration(-1, ms), S_OK);
        return Ref<Object>(static_cast<IMediaFile*>(file.Get()));
    };

    Ref<Object> made;
    ASSERT_EQ(doc->CreateObject(kCreateJoinedStream, made), S_OK);
    auto seq = Query<ISequence>(made);
    auto input = OpenFile(src);
    ASSERT_EQ(seq->Command(kSequencePrepare, nullptr, nullptr), S_OK);
    // Parts play in the order they are added: 10 s of silence, 5 s of tone, 5 s of silence. The
    // tone therefore starts at byte 1764000 and the last silence at byte 2646000 of 3528000.
    ASSERT_EQ(seq->AddStream(0, silence(10000).Get(), 10000, nullptr), S_OK);
    ASSERT_EQ(seq->AddStream(0, input.Get(), 5000, nullptr), S_OK);
    ASSERT_EQ(seq->AddStream(0, silence(5000).Get(), 5000, nullptr), S_OK);
    ASSERT_EQ(seq->Start(kSequenceStart, nullptr, nullptr), S_OK);
    auto pcm = ReadAudio(*Query<IMediaSource>(seq));
    ASSERT_EQ(pcm.size(), 20u * 44100 * 4);
    EXPECT_TRUE(pcm.substr(0, 10 * 44100 * 4) == std::string(10 * 44100 * 4, '\0'));
    EXPECT_TRUE(pcm.substr(10 * 44100 * 4, whole.size()) == whole);
    EXPECT_TRUE(pcm.substr(15 * 44100 * 4) == std::string(5 * 44100 * 4, '\0'));

    // One opened stream added twice plays from its start each time.
    ASSERT_EQ(seq->Command(kSequencePrepare, nullptr, nullptr), S_OK);
    // The input was read through to its end in the first run and must start over for both entries.
    // The expected result of just two seconds also means that nothing of the earlier three parts
    // remains after the new prepare.
    ASSERT_EQ(seq->AddStream(0, input.Get(), 1000, nullptr), S_OK);
    ASSERT_EQ(seq->AddStream(0, input.Get(), 1000, nullptr), S_OK);
    ASSERT_EQ(seq->Start(kSequenceStart, nullptr, nullptr), S_OK);
    EXPECT_TRUE(ReadAudio(*Query<IMediaSource>(seq)) == first + first);
}

TEST_F(SequenceOracleTest, AnInputThatRefusesTheFormatIsResampledAsFfmpegDoes) {
    auto raw = Make("in.raw", {SineSource(48000, 1)}, {"-ac", "2", "-f", "s16le"});
    auto ref = qc::test::TestRoot() / "ref.raw";
    // Raw samples carry no description, so the options before -i tell ffmpeg what the input is,
    // while the later -ar sets the output rate to convert to.
    RunTool({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "48000", "-ac", "2", "-i",
             raw.string(), "-ar", "44100", "-f", "s16le", ref.string()});
    std::string in = qc::test::ReadFileBytes(raw);

    auto fake = MakeRef<testsources::CRecordingSource>();
    fake->refuseAudioFormat = true;
    fake->format.sampleRate = 48000;
    fake->format.channels = 2;
    // The byte count is halved because the samples are 16 bits wide; the copy below then fills the
    // buffer exactly.
    fake->pcm.resize(in.size() / 2);
    std::memcpy(fake->pcm.data(), in.data(), in.size());
    AudioFormatInfo audio;
    audio.sampleRate = 44100;
    audio.channels = 2;
    auto seq = JoinedStream(nullptr, &audio);
    ASSERT_EQ(seq->AddAudioInput(0, fake.Get(), 1000, nullptr), S_OK);
    ASSERT_EQ(seq->Command(kSequenceStart, nullptr, nullptr), S_OK);
    auto pcm = ReadAudio(*Query<IMediaSource>(seq));
    // The sequence must ask the source for 44100 Hz once, and after the refusal convert the 48000
    // Hz samples itself, byte for byte as ffmpeg does.
    ASSERT_EQ(fake->audioFormats.size(), 1u);
    EXPECT_EQ(fake->audioFormats[0].sampleRate, 44100);
    EXPECT_TRUE(pcm == qc::test::ReadFileBytes(ref)) << pcm.size();
}

TEST_F(SequenceOracleTest, ATruncatedInputEndsOrFailsTheReadsCleanly) {
    auto clip = Make("cut.mkv", {TestSource(320, 240, 25, 4)},
                     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    auto input = OpenFile(clip);
    double ms = 0;
    // The duration is asked for while the file is whole. The sequence is thus promised four
    // seconds, 100 frames, which the halved file can no longer supply.
    ASSERT_EQ(input->GetVideoDuration(-1, &ms), S_OK);
    fs::resize_file(clip, fs::file_size(clip) / 2);
    ASSERT_EQ(input->ReleaseResources(-2, kReleaseAll), S_OK);
    VideoFormatInfo video;
    auto seq = JoinedStream(&video, nullptr);
    ASSERT_EQ(seq->AddVideoInput(0, input.Get(), ms, nullptr), S_OK);
    auto source = Query<IMediaSource>(seq);
    int frames = 0;
    Result r = S_OK;
    // This loop does not use ReadFrames, which would fail the test on an error code; here an error
    // is as good an ending as a plain end of stream. The limit of 200 stops a source that never
    // ends, and r is then still S_OK, which the check below catches.
    for (; frames < 200; ++frames) {
        Ref<Object> f;
        r = source->ReadFrame(-1, 0, f);
        if (r != S_OK)
            break;
    }
    EXPECT_NE(r, S_OK);
    EXPECT_LT(frames, 100);
}

} // namespace
} // namespace media
