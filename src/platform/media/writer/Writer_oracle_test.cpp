// The writer against ffprobe and ffmpeg: streams, frame counts, durations, chapters, lossless
// frames, and files that must not be left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Sequence.h"
#include "platform/media/writer/Writer.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using qc::test::FindTool;
using qc::test::RunCommand;

// The size is repeated as text in the ffmpeg arguments (testsrc2=320x240, -s 320x240), so both
// must change together. A BGRA frame is 320 * 240 * 4 = 307200 bytes.
constexpr int kW = 320, kH = 240;
constexpr std::size_t kFrameBytes = std::size_t(kW) * kH * 4;

// 50 BGRA frames of a test pattern (half alpha when asked), top row first.
std::string PatternFrames(bool halfAlpha) {
    // Other tests read half.bgra and full.bgra from the test root after this call, so the file
    // names matter as much as the returned bytes. Fifty frames make 15360000 bytes.
    fs::path out = qc::test::TestRoot() / (halfAlpha ? "half.bgra" : "full.bgra");
    std::string filter = halfAlpha ? "format=bgra,colorchannelmixer=aa=0.5" : "format=bgra";
    auto r = RunCommand({FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                         "testsrc2=320x240:25", "-frames:v", "50", "-vf", filter, "-f", "rawvideo",
                         out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return qc::test::ReadFileBytes(out);
}

// Two seconds of 16-bit stereo at 44100 Hz: 88200 sample frames of 4 bytes, 352800 bytes in all.
// The raw file stays in the test root, where the command-line test picks it up again.
std::string SinePcm() {
    fs::path out = qc::test::TestRoot() / "a.raw";
    auto r = RunCommand({FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                         "sine=440:sample_rate=44100", "-t", "2", "-ac", "2", "-f", "s16le",
                         out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return qc::test::ReadFileBytes(out);
}

// The picture size is fixed to the pattern's, so the frames that WriteFrame allocates match the
// stream; tests that need another size change the returned structure.
VideoFormatInfo Video(std::int32_t codec, double rate = 25, std::int64_t bitrate = 0) {
    VideoFormatInfo v;
    v.codecId = codec;
    v.width = kW;
    v.height = kH;
    v.frameRate = rate;
    v.bitrate = bitrate;
    return v;
}

// Rate and channel count match what SinePcm produces. The default codec id is AAC; tests that want
// plain PCM pass 0x10000.
AudioFormatInfo Audio(std::int32_t codec = 0x15002) {
    AudioFormatInfo a;
    a.codecId = codec;
    a.channels = 2;
    a.sampleRate = 44100;
    a.bitrate = 128000;
    return a;
}

// Builds the profile document the writer reads its streams from, with one entry for each format
// that is not null. Both setters are expected to succeed even for values that cannot be written,
// such as container 999 or an unknown codec: the refusal belongs to the open command, and
// RefusedOpensLeaveNoFile depends on that.
Ref<IMediaWriter> MakeWriter(std::int32_t container, const VideoFormatInfo* video,
                             const AudioFormatInfo* audio) {
    auto writer = CreateMediaWriter();
    auto doc = CreatePropertyBag();
    Ref<IPropertyBag> entry;
    if (video && SUCCEEDED(doc->AddChild("VideoStreamInfo", -1, kChildElement, entry))) {
        entry->Put("AVFormat", 0, Value(CreateVideoFormat(*video)));
    }
    if (audio && SUCCEEDED(doc->AddChild("AudioStreamInfo", -1, kChildElement, entry))) {
        entry->Put("AVFormat", 0, Value(CreateAudioFormat(*audio)));
    }
    EXPECT_EQ(writer->SetContainer(container), S_OK);
    EXPECT_EQ(writer->SetProfile(doc.Get()), S_OK);
    return writer;
}

// Operation 2 asks for writing; the tests that read a file back put 1 there. Chapter times are in
// milliseconds, so {1000, 2000, "B"} is the second from 1 s to 2 s. Without chapters the request
// carries no ChaptersDesc entry at all.
Ref<IPropertyBag>
OpenRequest(const fs::path& name,
            const std::vector<std::tuple<double, double, std::string>>& chapters = {}) {
    auto bag = CreatePropertyBag();
    bag->PutInt("Operation", 0, 2);
    bag->PutString("FileName", 0, name.string());
    if (!chapters.empty()) {
        Ref<IPropertyBag> desc, c;
        bag->AddChild("ChaptersDesc", -1, kChildElement, desc);
        for (const auto& [start, end, title] : chapters) {
            desc->AddChild("Chapter", -1, kChildElement, c);
            c->PutDouble("ChapterTime", 0, start);
            c->PutDouble("ChapterEndTime", 0, end);
            c->PutString("ChapterName", 0, title);
        }
    }
    return bag;
}

// The index is not checked against the frames string: the copy starts at index * kFrameBytes, so a
// caller must hold index + 1 whole frames. The new frame is released on return, and whatever the
// writer still needs it must keep referenced itself.
Result WriteFrame(IMediaWriter& writer, const std::string& frames, int index,
                  bool bottomUp = false) {
    auto frame = CreateVideoFrame();
    EXPECT_EQ(frame->Allocate(kW, kH, kPixelFormatBGRA | (bottomUp ? kPixelFormatBottomUp : 0)),
              S_OK);
    std::int32_t pitch = 0;
    // Rows are stepped by the pitch GetPlane reports, not by kW * 4. The same loop fills both row
    // orders, and the FFV1 test relies on the picture coming out the same way up from either.
    std::uint8_t* row = frame->GetPlane(0, &pitch);
    for (int y = 0; y < kH; ++y, row += pitch)
        std::memcpy(row, frames.data() + index * kFrameBytes + std::size_t(y) * kW * 4, kW * 4);
    return writer.WriteVideoFrame(-1, frame.Get());
}

// Offset and length count bytes and must lie within pcm, since the copy is unchecked; a sample
// frame of 16-bit stereo takes 4 bytes. The sample is labelled with Audio(), whose codec id is AAC
// although the data is PCM, and tests hand it to AAC and to PCM streams alike.
Result WritePcm(IMediaWriter& writer, const std::string& pcm, std::size_t offset,
                std::size_t bytes) {
    auto sample = CreateAudioSample();
    EXPECT_EQ(sample->Allocate(bytes), S_OK);
    std::memcpy(sample->GetData(), pcm.data() + offset, bytes);
    sample->SetFormat(Audio());
    return writer.WriteAudio(-1, sample.Get());
}

// The file goes last, after the caller's options. The output keeps its line ends, so exact
// comparisons have to include the final "\n". A failed run is recorded as a test failure but the
// text is returned all the same.
std::string Probe(const fs::path& file, std::vector<std::string> args) {
    std::vector<std::string> argv{FindTool("ffprobe"), "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(file.string());
    auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// The order of a directory listing is unspecified, so callers compare the whole list only where
// one file is expected and otherwise look at the size. Each entry counts, so a working file left
// behind shows up too.
std::vector<fs::path> FolderFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.push_back(e.path().filename());
    return files;
}

// Writes two seconds of picture and sound through the whole path, from open through interleaved
// writes to close, and lets ffprobe judge the result. The sound arrives in blocks of 200 ms after
// every fifth frame, so the two streams are never more than that apart.
TEST(Writer, H264AacMp4WithChaptersHasAllFramesAndTheWrittenDuration) {
    std::string frames = PatternFrames(false), pcm = SinePcm();
    // Guards the copies in WriteFrame: a shorter pattern would have them read past its end.
    ASSERT_EQ(frames.size(), 50 * kFrameBytes);
    // The output gets a folder of its own, so that the listing after the close shows anything the
    // writer left beside it.
    fs::path folder = qc::test::TestRoot() / "out";
    fs::create_directory(folder);
    fs::path out = folder / "out.mp4";
    auto video = Video(28, 25, 1000000);
    auto audio = Audio();
    auto writer = MakeWriter(121, &video, &audio);
    ASSERT_EQ(writer->Command(kFileCommandOpen,
                              OpenRequest(out, {{0, 1000, "A"}, {1000, 2000, "B"}}).Get(), nullptr),
              S_OK);
    EXPECT_TRUE(writer->IsOpen());
    EXPECT_FALSE(fs::exists(out)); // written under a temporary name until closed
    // 8820 sample frames at 44100 Hz are 200 ms, 35280 bytes. Frame 4 sends block 0 and frame 49
    // sends block 9, which ends at byte 352800, the exact length of the sine.
    std::size_t chunk = 8820 * 4;  // 200 ms every fifth frame
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(WriteFrame(*writer, frames, i), S_OK);
        if (i % 5 == 4) {
            ASSERT_EQ(WritePcm(*writer, pcm, std::size_t(i / 5) * chunk, chunk), S_OK);
        }
    }
    double vpos = 0, apos = 0;
    writer->GetVideoPosition(&vpos);
    writer->GetAudioPosition(&apos);
    // Fifty frames of 40 ms and ten blocks of 200 ms both add up to 2000 ms. The positions count
    // what was handed over, so they are exact before the file is closed.
    EXPECT_EQ(vpos, 2000.0);
    EXPECT_EQ(apos, 2000.0);
    ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
    EXPECT_FALSE(writer->IsOpen());
    // The close has to put the working file under its final name, not copy it: a single entry
    // remains.
    EXPECT_EQ(FolderFiles(folder), std::vector<fs::path>{"out.mp4"});

    std::string streams = Probe(
        out, {"-count_frames", "-show_entries",
              "stream=codec_name,profile,nb_read_frames,sample_rate,channels", "-of", "csv=p=0"});
    EXPECT_NE(streams.find("h264,High,50"), std::string::npos) << streams;
    EXPECT_NE(streams.find("aac,LC,44100,2"), std::string::npos) << streams;
    std::string duration = Probe(out, {"-show_entries", "format=duration", "-of", "csv=p=0"});
    // An AAC packet holds 1024 samples, about 23 ms, and 88200 samples do not fill a whole number
    // of packets. Half a millisecond of tolerance therefore catches a file whose length includes
    // the padding of the last packet.
    EXPECT_NEAR(std::stod(duration), 2.0, 0.0005) << duration;
    std::string chapters = Probe(out, {"-show_chapters", "-of", "csv=p=0"});
    // ffprobe prints the start in seconds, then the end in ticks and in seconds, then the title. A
    // chapter end of 1000 ms appears as 1000,1.000000.
    EXPECT_NE(chapters.find("0.000000,1000,1.000000,A"), std::string::npos) << chapters;
    EXPECT_NE(chapters.find("2.000000,B"), std::string::npos) << chapters;
}

// The finishing of an MP4 moves its index to the front by rewriting the file: its progress climbs
// from 0 to 100 with the bytes moved, and telling it changes no byte of the file.
TEST(Writer, Mp4FinishingTellsItsProgressAndWritesTheSameFile) {
    // Noise: a file of some MB, that goes through in several of the context's writes.
    fs::path folder = qc::test::TestRoot() / "finishing";
    fs::create_directory(folder);
    // Noise that changes from frame to frame hardly compresses, which is what makes the file large
    // enough for the finishing to take several steps.
    auto made = RunCommand({FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=320x240:25", "-frames:v", "50", "-vf",
                            "noise=alls=100:allf=t,format=bgra", "-f", "rawvideo",
                            (folder / "noise.bgra").string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string frames = qc::test::ReadFileBytes(folder / "noise.bgra");
    // 25 Mbit/s over two seconds leaves room for about 6 MB; the test needs more than 1 MB.
    auto video = Video(28, 25, 25000000);
    // The callback below captures this vector by reference, so it is declared outside the loop and
    // outlives the writer that reports into it.
    std::vector<std::int32_t> told;
    // Both rounds use the same frames and settings and differ only in the callback and the file
    // name, so any difference between the files would come from the progress reports.
    for (bool tell : {false, true}) {
        auto writer = MakeWriter(121, &video, nullptr);
        if (tell) {
            ASSERT_EQ(writer->SetCloseProgress([&](std::int32_t p) { told.push_back(p); }), S_OK);
        }
        ASSERT_EQ(writer->Command(kFileCommandOpen,
                                  OpenRequest(folder / (tell ? "told.mp4" : "quiet.mp4")).Get(),
                                  nullptr),
                  S_OK);
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(WriteFrame(*writer, frames, i), S_OK);
        // Progress belongs to the close alone; writing the fifty frames must not report anything.
        EXPECT_TRUE(told.empty()) << "told before closing";
        ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
    }
    const std::string quiet = qc::test::ReadFileBytes(folder / "quiet.mp4");
    EXPECT_GT(quiet.size(), 1000000u);
    // Compared with == inside EXPECT_TRUE, so that a mismatch prints the short message and not
    // megabytes of file content.
    EXPECT_TRUE(quiet == qc::test::ReadFileBytes(folder / "told.mp4")) << "the files differ";
    // Has to stop the test when too little was told, because front() and back() need a filled
    // vector.
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), 100);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    // Together with the sort check this means strictly rising values: a sorted list without equal
    // neighbours.
    EXPECT_TRUE(std::adjacent_find(told.begin(), told.end()) == told.end()) << "told twice";
    // Only values strictly between 0 and 100 count, so a report that jumps from start to end would
    // fail.
    EXPECT_GE(std::count_if(told.begin(), told.end(), [](int p) { return p > 0 && p < 100; }), 3);
    // The index was moved: ffprobe meets it before the media data, and reads every frame.
    auto trace = RunCommand({FindTool("ffprobe"), "-v", "trace", (folder / "told.mp4").string()});
    ASSERT_EQ(trace.exitCode, 0) << trace.err;
    // ffprobe writes its trace to the error stream, in the order in which it meets the boxes, so
    // the earlier text position is the earlier place in the file.
    const auto moov = trace.err.find("type:'moov'"), mdat = trace.err.find("type:'mdat'");
    ASSERT_NE(moov, std::string::npos);
    EXPECT_LT(moov, mdat);
    EXPECT_EQ(Probe(folder / "told.mp4",
                    {"-count_frames", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0"}),
              "50\n");
}

// Decodes any input to BGRA and returns one hash per frame, a line each. Since both sides of a
// comparison pass through the same conversion, equal strings mean the same pictures, in the same
// number and order. The arguments include the -i, so raw files can be given their format, size and
// rate in front of it.
std::string FrameMd5(std::vector<std::string> input) {
    std::vector<std::string> argv{FindTool("ffmpeg"), "-v", "error"};
    argv.insert(argv.end(), input.begin(), input.end());
    for (const char* a : {"-f", "framemd5", "-pix_fmt", "bgra", "-"})
        argv.push_back(a);
    auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The hash columns only (time bases differ between the raw input and the file).
    std::string hashes;
    // Lines starting with # are framemd5's header; in the others the hash follows the last comma.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            hashes += line.substr(line.rfind(',') + 1) + "\n";
    return hashes;
}

// FFV1 is lossless, so the decoded frames must hash like the raw input, alpha included. Half alpha
// matters here: a writer that dropped the alpha channel or multiplied the colours by it would
// change the bytes.
TEST(Writer, Ffv1KeepsHalfAlphaFramesExactlyFromEitherRowOrder) {
    std::string frames = PatternFrames(true);
    // Raw video has no header, so format, size and rate are spelled out. The file is the one
    // PatternFrames(true) has just written.
    std::string expected = FrameMd5({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", "320x240", "-r",
                                     "25", "-i", (qc::test::TestRoot() / "half.bgra").string()});
    // Without this, two failed decodes would both give an empty string and compare as equal.
    ASSERT_FALSE(expected.empty());
    // Both rounds are held to one expected value: rows stored bottom-up must come out as the same
    // upright picture.
    for (bool bottomUp : {false, true}) {
        fs::path out = qc::test::TestRoot() / (bottomUp ? "up.mkv" : "down.mkv");
        auto video = Video(34);
        auto writer = MakeWriter(106, &video, nullptr);
        ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr), S_OK);
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(WriteFrame(*writer, frames, i, bottomUp), S_OK);
        ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
        EXPECT_EQ(FrameMd5({"-i", out.string()}), expected) << "bottom-up " << bottomUp;
    }
}

// A caller that recycles its frames, as a frame source with a pool of two does: a frame is
// refilled as soon as the writer has let go of it (only the caller's reference left). The writer
// encodes on its own thread, so a frame it still needs must stay referenced until converted.
TEST(Writer, FramesRecycledOnceLetGoAreWrittenAsHanded) {
    std::string frames = PatternFrames(false);
    std::string expected = FrameMd5({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", "320x240", "-r",
                                     "25", "-i", (qc::test::TestRoot() / "full.bgra").string()});
    ASSERT_FALSE(expected.empty());
    fs::path out = qc::test::TestRoot() / "recycled.mkv";
    auto video = Video(34);
    auto writer = MakeWriter(106, &video, nullptr);
    ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr), S_OK);
    // The pool keeps one reference to each frame for the whole test, so a count of 1 means that
    // nobody else holds the frame.
    std::array<Ref<IVideoFrame>, 2> pool;
    int allocated = 0;
    for (int i = 0; i < 50; ++i) {
        // Declared inside the loop so that this reference is gone at the end of each round. Kept
        // any longer, it would hold the count at 2 and the frame would never look free.
        Ref<IVideoFrame> frame;
        for (const auto& each : pool)
            if (each && each->GetRefCount() <= 1) {
                frame = each;
                break;
            }
        // When both pooled frames are still in use a fresh one is made. It takes a free place in
        // the pool if there is one; otherwise it lives only until this loop and the writer have
        // dropped it.
        if (!frame) {
            frame = CreateVideoFrame();
            ASSERT_EQ(frame->Allocate(kW, kH, kPixelFormatBGRA), S_OK);
            ++allocated;
            for (auto& each : pool)
                if (!each) {
                    each = frame;
                    break;
                }
        }
        std::int32_t pitch = 0;
        std::uint8_t* row = frame->GetPlane(0, &pitch);
        // Overwrites whatever picture a recycled frame held. If the writer had let go of it before
        // converting, the file would show this picture in the place of the earlier one, and the
        // hashes would differ.
        for (int y = 0; y < kH; ++y, row += pitch)
            std::memcpy(row, frames.data() + i * kFrameBytes + std::size_t(y) * kW * 4, kW * 4);
        ASSERT_EQ(writer->WriteVideoFrame(-1, frame.Get()), S_OK) << "frame " << i;
    }
    ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
    EXPECT_EQ(FrameMd5({"-i", out.string()}), expected);
    // Every frame handed was let go at the latest by the close.
    for (const auto& each : pool)
        EXPECT_TRUE(!each || each->GetRefCount() == 1);
    // How many frames are needed depends on how fast the encoding thread lets go of them, so only
    // the lower bound can be stated.
    EXPECT_GE(allocated, 1);
}

// Follows the positions through normal writes, a shortened frame, refused sound and the close.
// Each accepted write adds the duration of what was written, and a refused one adds nothing.
TEST(Writer, PositionsAreSumsOfWrittenDurations) {
    std::string frames = PatternFrames(false);
    // At 30 fps a frame lasts 33.33 ms. Three must give exactly 100, so durations rounded to whole
    // milliseconds before adding (99) would fail below.
    auto video = Video(34, 30);
    auto audio = Audio(0x10000); // PCM s16le
    auto writer = MakeWriter(106, &video, &audio);
    ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(qc::test::TestRoot() / "p.mkv").Get(),
                              nullptr),
              S_OK);
    // 4410 sample frames of 4 bytes are 100 ms at 44100 Hz.
    std::string silence(4410 * 4, '\0');
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(WriteFrame(*writer, frames, i), S_OK);
    ASSERT_EQ(WritePcm(*writer, silence, 0, silence.size()), S_OK);
    double vpos = 0, apos = 0;
    writer->GetVideoPosition(&vpos);
    writer->GetAudioPosition(&apos);
    EXPECT_EQ(vpos, 100.0);
    EXPECT_EQ(apos, 100.0);

    // A frame cut at a split marker counts its own duration.
    auto cut = CreateVideoFrame();
    ASSERT_EQ(cut->Allocate(kW, kH, kPixelFormatBGRA), S_OK);
    // Starts at 100 ms and lasts 20. The position must therefore go from 100 to 120, not by the
    // 33.33 ms of a full frame.
    Query<IMediaSample>(cut)->SetTimes(100, 20);
    ASSERT_EQ(writer->WriteVideoFrame(-1, cut.Get()), S_OK);
    writer->GetVideoPosition(&vpos);
    EXPECT_EQ(vpos, 120.0);

    // PCM in another format than the stream's is refused and not counted.
    struct Mismatch {
        std::int32_t rate, channels, bits;
    };
    // Each row departs from the stream's 44100 Hz, stereo, 16-bit format in one property only, so
    // each of the three checks has to work by itself.
    for (const Mismatch& m :
         {Mismatch{48000, 2, 16}, Mismatch{44100, 1, 16}, Mismatch{44100, 2, 24}}) {
        auto sample = CreateAudioSample();
        ASSERT_EQ(sample->Allocate(4096), S_OK);
        AudioFormatInfo f = Audio(0x10000);
        f.sampleRate = m.rate;
        f.channels = m.channels;
        f.bitsPerSample = m.bits;
        sample->SetFormat(f);
        EXPECT_EQ(writer->WriteAudio(-1, sample.Get()), E_INVALIDARG)
            << m.rate << " " << m.channels;
    }
    // Still 100: none of the three refused blocks moved the position.
    writer->GetAudioPosition(&apos);
    EXPECT_EQ(apos, 100.0);

    ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
    // Closed: no position, the durations of the file stay.
    double vdur = 0, adur = 0;
    writer->GetVideoPosition(&vpos);
    writer->GetVideoDuration(&vdur);
    writer->GetAudioDuration(&adur);
    // The position falls back to 0 with the close, while the durations keep the totals: 100 + 20
    // ms of video and 100 ms of audio.
    EXPECT_EQ(vpos, 0.0);
    EXPECT_EQ(vdur, 120.0);
    EXPECT_EQ(adur, 100.0);
    EXPECT_EQ(WriteFrame(*writer, frames, 3), E_FAIL); // after close
    EXPECT_EQ(WritePcm(*writer, silence, 0, silence.size()), E_FAIL);
}

// Each case breaks one thing about the request. A refused open must return a failure, leave the
// writer closed, leave the folder empty and log the name of the output.
TEST(Writer, RefusedOpensLeaveNoFile) {
    struct Case {
        const char* what;
        std::int32_t container;
        VideoFormatInfo video;
        std::vector<std::tuple<double, double, std::string>> chapters;
    };
    // All start from a valid H.264 format and then get one bad value each, so the refusal can only
    // come from that value.
    VideoFormatInfo zeroSize = Video(28), huge = Video(28), noRate = Video(28), nanRate = Video(28),
                    oddSize = Video(28);
    zeroSize.width = zeroSize.height = 0;
    // One more than the largest width allowed, the nearest value that must be refused.
    huge.width = kMaxFrameDimension + 1;
    noRate.frameRate = 0;
    // NaN compares false with everything, so a plain test for a rate of zero or less would let it
    // through.
    nanRate.frameRate = std::numeric_limits<double>::quiet_NaN();
    oddSize.width = 321; // libx264 refuses odd widths at 4:2:0
    const Case cases[] = {
        {"unknown container", 999, Video(28), {}},
        {"container without muxer", 104, Video(28), {}},
        {"unknown codec", 121, Video(9999), {}},
        {"audio codec as video", 121, Video(0x15002), {}},
        {"size 0x0", 121, zeroSize, {}},
        {"size too large", 121, huge, {}},
        {"frame rate 0", 121, noRate, {}},
        {"frame rate NaN", 121, nanRate, {}},
        {"encoder refuses size", 121, oddSize, {}},
        {"chapter ends before start", 121, Video(28), {{1000, 500, "X"}}},
    };
    fs::path folder = qc::test::TestRoot() / "refused";
    fs::create_directory(folder);
    for (const auto& c : cases) {
        // A new capture for each case, so a message logged for an earlier one cannot satisfy the
        // check.
        qc::test::LogCapture log;
        auto writer = MakeWriter(c.container, &c.video, nullptr);
        Result r = writer->Command(kFileCommandOpen,
                                   OpenRequest(folder / "x.mp4", c.chapters).Get(), nullptr);
        // Failing results are negative. The exact code is left open, since the causes range from
        // an unknown container to an encoder's refusal.
        EXPECT_LT(r, 0) << c.what;
        EXPECT_FALSE(writer->IsOpen()) << c.what;
        // Covers the working file as well as x.mp4. It matters most where the encoder itself
        // refuses, since that is known only once the open is under way.
        EXPECT_TRUE(FolderFiles(folder).empty()) << c.what;
        EXPECT_TRUE(log.Has("Failed open file " + (folder / "x.mp4").string())) << c.what;
        // The encoder's own complaint reaches the program's log, not the standard error.
        if (c.video.width == 321) {
            // The width of 321 picks out the one case in which the refusal comes from the
            // encoder's own check of the picture size.
            EXPECT_TRUE(log.Has("ffmpeg: ")) << c.what;
        }
    }
    // The same for a profile with sound only: a sample rate of 0 has to be refused too, without a
    // video stream to fail first.
    AudioFormatInfo noRate44 = Audio();
    noRate44.sampleRate = 0;
    auto writer = MakeWriter(121, nullptr, &noRate44);
    EXPECT_LT(writer->Command(kFileCommandOpen, OpenRequest(folder / "a.mp4").Get(), nullptr), 0);
    EXPECT_TRUE(FolderFiles(folder).empty());
}

// An output path that names a FIFO or a folder is refused at the open: the special file stays as
// it was and nothing is left beside it.
TEST(Writer, SpecialFilesAreNeverReplacedByTheOutput) {
    // The folder holds the two special files and nothing else, so the count at the end shows
    // whether a working file was left beside them.
    fs::path folder = qc::test::TestRoot() / "special-out";
    fs::create_directory(folder);
    const fs::path fifo = folder / "pipe.mkv", sub = folder / "sub.mkv";
    // Opening a FIFO for writing normally waits for a reader. There is none here, so a writer that
    // opened the path before looking at its type would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(sub);
    for (const fs::path& out : {fifo, sub}) {
        qc::test::LogCapture log;
        auto video = Video(34);
        // Container 0 leaves the choice to the extension. Both names end in .mkv, so the container
        // is no reason for refusal.
        auto writer = MakeWriter(0, &video, nullptr);
        EXPECT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr),
                  E_ACCESSDENIED)
            << out;
        EXPECT_TRUE(log.Has("The output " + out.string() + " is not a regular file")) << out;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    // The folder must still be there and still be empty: the writer may neither replace it nor
    // write into it.
    EXPECT_TRUE(fs::is_directory(sub) && fs::is_empty(sub));
    EXPECT_EQ(FolderFiles(folder).size(), 2u);
}

// The final name changes hands only at a successful close. A writer that is released while open
// has to discard its working file and leave the earlier file as it was.
TEST(Writer, UnfinishedFileNeverReplacesAnExistingOne) {
    std::string frames = PatternFrames(false);
    fs::path folder = qc::test::TestRoot() / "keep";
    fs::create_directory(folder);
    fs::path out = folder / "keep.mkv";
    // Not a video at all, just four bytes that no writer would produce, so any replacement is
    // noticed.
    qc::test::WriteFileBytes(out, "good");
    {
        // The inner block ends the writer's life: its last reference goes at the closing brace,
        // before the checks run.
        auto video = Video(34);
        auto writer = MakeWriter(0, &video, nullptr); // container by extension
        ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr), S_OK);
        ASSERT_EQ(WriteFrame(*writer, frames, 0), S_OK);
    } // released without closing
    EXPECT_EQ(qc::test::ReadFileBytes(out), "good");
    EXPECT_EQ(FolderFiles(folder), std::vector<fs::path>{"keep.mkv"});
}

// A write killed part-way leaves its working file; the next write into the folder removes those
// that no live write holds, however recent (a kill's leftover was kept when the next write started
// within the same second), and logs each.
TEST(Writer, StaleWorkingFilesOfKilledWritesGoAtTheNextOpen) {
    std::string frames = PatternFrames(false);
    fs::path folder = qc::test::TestRoot() / "stale";
    fs::create_directory(folder);
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Age and lock are varied separately. Only the name pattern and the lock decide: the unlocked
    // file goes whether it is an hour old or new, the locked one stays although it is old, and
    // names that don't fit the pattern stay in any case.
    struct Case {
        const char* name;
        bool old, locked, removed;
    } const cases[] = {
        {"quillcut_0123456789abcdef.tmp", true, false, true},
        {"quillcut_00000000ffffffff.tmp", true, true, false},  // a live write's
        {"quillcut_fedcba9876543210.tmp", false, false, true}, // left a moment ago
        {"quillcut_0123.tmp", true, false, false},             // not a name the writer gives
        {"temp_0123456789abcdef.tmp", true, false, false},
    };
    std::vector<int> locks;
    for (const Case& c : cases) {
        qc::test::WriteFileBytes(folder / c.name, "left");
        if (c.old)
            fs::last_write_time(folder / c.name, hourAgo);
        if (c.locked) {
            // A flock belongs to the open file description and not to the process, so this lock
            // stands in the way of the writer's own attempt although both run in the same process.
            // The descriptor has to stay open until the checks are done, because closing it gives
            // the lock up.
            locks.push_back(::open((folder / c.name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX | LOCK_NB), 0);
        }
    }
    qc::test::LogCapture log;
    auto video = Video(34);
    auto writer = MakeWriter(0, &video, nullptr);
    ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(folder / "out.mkv").Get(), nullptr),
              S_OK);
    // A second write into the folder leaves the running one's working file alone.
    auto second = MakeWriter(0, &video, nullptr);
    // Opened while the first writer is still running, so its cleaning pass meets a live working
    // file with a fitting name and must pass over it.
    ASSERT_EQ(second->Command(kFileCommandOpen, OpenRequest(folder / "two.mkv").Get(), nullptr),
              S_OK);
    // Frames are written only after both opens. Had the second open removed the first writer's
    // working file, out.mkv would be missing or unreadable below.
    for (auto* w : {writer.Get(), second.Get()}) {
        ASSERT_EQ(WriteFrame(*w, frames, 0), S_OK);
        ASSERT_EQ(w->Command(kFileCommandClose, nullptr, nullptr), S_OK);
    }
    for (const Case& c : cases) {
        // Presence and log are checked as a pair: a removed file must be named in the log, and a
        // kept one must not be.
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
        EXPECT_EQ(log.Has((folder / c.name).string()), c.removed) << c.name;
    }
    EXPECT_EQ(Probe(folder / "out.mkv",
                    {"-count_frames", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0"}),
              "1\n");
    EXPECT_TRUE(fs::exists(folder / "two.mkv"));
    for (int fd : locks)
        ::close(fd);
    // Three of the five prepared files are kept. The same number of .tmp files in the folder means
    // that both writers' own working files are gone.
    std::size_t left = 0, kept = 0;
    for (const auto& e : fs::directory_iterator(folder))
        left += e.path().extension() == ".tmp";
    for (const Case& c : cases)
        kept += !c.removed;
    EXPECT_EQ(left, kept);
}

// FFmpeg reads a word and a colon at the start of a name as a protocol, such as a pipe or a
// network address. Names of that form inside a folder must produce ordinary files with exactly
// those names.
TEST(Writer, ProtocolPrefixesNameLocalFiles) {
    std::string frames = PatternFrames(false);
    fs::path folder = qc::test::TestRoot() / "prefix";
    fs::create_directory(folder);
    for (const char* name : {"pipe:1.mkv", "concat:a.mkv", "http:x.mkv"}) {
        auto video = Video(34);
        auto writer = MakeWriter(106, &video, nullptr);
        ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(folder / name).Get(), nullptr),
                  S_OK)
            << name;
        ASSERT_EQ(WriteFrame(*writer, frames, 0), S_OK);
        ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
        // Checked under the full name, colon included. A frame sent to a pipe or elsewhere would
        // leave no regular file here.
        EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    }
}

// Writes the same clip at two strictness levels. The tags have to arrive in both, while the
// spherical and stereo data are written only at -1, FFmpeg's level for unofficial extensions; 0 is
// its normal level.
TEST(Writer, TagsAnd360StereoDataReachTheMp4) {
    std::string frames = PatternFrames(false);
    for (std::int32_t strict : {-1, 0}) {
        fs::path out = qc::test::TestRoot() / ("view" + std::to_string(strict) + ".mp4");
        auto video = Video(28);
        auto writer = MakeWriter(121, &video, nullptr);
        // Tags go to the writer itself before the open, whereas the 360-degree and stereo settings
        // travel in the open request.
        auto tags = CreatePropertyBag();
        tags->PutString("Title", 0, "My title");
        tags->PutString("Artist", 0, "Someone");
        tags->PutString("movflags", 0, "frag_keyframe"); // not a tag: never reaches the muxer
        ASSERT_EQ(writer->SetTags(tags.Get()), S_OK);
        auto request = OpenRequest(out);
        request->PutInt("FStrict", 0, strict);
        Ref<IPropertyBag> spherical, stereo;
        request->AddChild("SphericalMapping", -1, kChildElement, spherical);
        // Read back below, projection 0 is equirectangular and stereo type 1 is side by side. The
        // yaw of 90 is not zero, so a default value cannot pass for it.
        spherical->PutInt("SM_Projection", 0, 0);
        spherical->PutInt("SM_Yaw", 0, 90);
        request->AddChild("Stereo3D", -1, kChildElement, stereo);
        stereo->PutInt("S3D_Type", 0, 1);
        ASSERT_EQ(writer->Command(kFileCommandOpen, request.Get(), nullptr), S_OK);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(WriteFrame(*writer, frames, i), S_OK);
        ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);

        std::string info = Probe(out, {"-show_streams", "-show_format"});
        EXPECT_NE(info.find("TAG:title=My title"), std::string::npos) << info;
        EXPECT_NE(info.find("TAG:artist=Someone"), std::string::npos) << info;
        bool boxes = strict == -1;
        // Compared with boxes in both directions: the data must be there at -1 and must be absent
        // at 0.
        EXPECT_EQ(info.find("side_data_type=Spherical Mapping") != std::string::npos, boxes)
            << info;
        EXPECT_EQ(info.find("projection=equirectangular") != std::string::npos, boxes) << info;
        EXPECT_EQ(info.find("yaw=90") != std::string::npos, boxes) << info;
        EXPECT_EQ(info.find("side_data_type=Stereo 3D") != std::string::npos, boxes) << info;
        EXPECT_EQ(info.find("type=side by side") != std::string::npos, boxes) << info;
        // Not fragmented: the index sits in front of the data (+faststart).
        std::string head = qc::test::ReadFileBytes(out).substr(0, 64);
        // An MP4 starts with its short ftyp box, so 64 bytes are enough to reach the type of the
        // box after it.
        EXPECT_NE(head.find("moov"), std::string::npos);
    }
}

// Encodes the same clip twice with a new writer each time. The first pass leaves its statistics on
// disk and the second reads them; the stats path is all that links the two, so it must be the same
// for both.
TEST(Writer, TwoPassH264LandsNearTheTargetSize) {
    fs::path clip = qc::test::TestRoot() / "clip.mkv";
    // Twenty seconds at 25 fps are the 500 frames counted below. FFV1 is lossless, so both passes
    // are fed the same pictures.
    auto made = RunCommand({FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=320x240:25", "-t", "20", "-c:v", "ffv1", clip.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // 1000 KiB over 20 s would be 409600 bits per second; this rate is about 3 % lower and comes
    // to some 968 KiB of video.
    auto video = Video(28, 25, 396704); // the bitrate that fills 1000 KiB in 20 s
    video.encoderMode = kEncoderModeTargetSize;
    video.targetSizeKiB = 1000;
    fs::path stats = qc::test::TestRoot() / "S";
    fs::path out = qc::test::TestRoot() / "two.mp4";
    for (std::int32_t pass = 0; pass < 2; ++pass) {
        auto writer = MakeWriter(121, &video, nullptr);
        auto options = Query<IEncoderOptions>(writer);
        ASSERT_TRUE(options);
        std::int32_t count = 0;
        // The count depends on the encoder mode in the format: the target-size mode asks for two
        // passes, and average bitrate is shown further down to ask for one.
        ASSERT_EQ(options->GetPassCount(CreateVideoFormat(video).Get(), &count), S_OK);
        ASSERT_EQ(count, 2);
        // Passes are numbered from 0. The setting has to be in place before the open, because that
        // is when the encoder is set up.
        ASSERT_EQ(options->SetPass(pass, count, stats.string()), S_OK);
        ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr), S_OK);
        // The clip is opened again for each pass, so both start at its first frame.
        Ref<IMediaFile> source;
        ASSERT_EQ(create(CLSID_MediaFile, source), S_OK);
        auto request = CreatePropertyBag();
        request->PutInt("Operation", 0, 1);
        request->PutInt("OperationMode", 0, 1);
        request->PutString("FileName", 0, clip.string());
        ASSERT_EQ(source->Command(kFileCommandOpen, request.Get(), nullptr), S_OK);
        int frames = 0;
        for (;;) {
            Ref<Object> frame;
            Result r = source->ReadFrame(-1, 0, frame);
            ASSERT_TRUE(SUCCEEDED(r));
            // The end of the clip is a successful read that returns no frame. A failed read stops
            // the test above, so it cannot be taken for the end and shorten the pass.
            if (!frame)
                break;
            ASSERT_EQ(writer->WriteVideoFrame(-1, frame.Get()), S_OK);
            ++frames;
        }
        EXPECT_EQ(frames, 500);
        ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
        // x264 writes two files in its first pass: the statistics and, beside them, the .mbtree
        // data that the second pass reads as well.
        if (pass == 0) {
            EXPECT_TRUE(fs::exists(stats));
            EXPECT_TRUE(fs::exists(stats.string() + ".mbtree"));
        }
    }
    double size = double(fs::file_size(out));
    // Five percent either way: the file may have between 972800 and 1075200 bytes.
    EXPECT_NEAR(size, 1000.0 * 1024, 0.05 * 1000 * 1024);

    // One pass for other modes; pass settings outside the count are refused.
    auto writer = CreateMediaWriter();
    auto options = Query<IEncoderOptions>(writer);
    video.encoderMode = kEncoderModeAverageBitrate;
    std::int32_t count = 0;
    ASSERT_EQ(options->GetPassCount(CreateVideoFormat(video).Get(), &count), S_OK);
    EXPECT_EQ(count, 1);
    // With two passes the valid numbers are 0 and 1, so 2 is just outside.
    EXPECT_EQ(options->SetPass(2, 2, "S"), E_INVALIDARG);
    // Here the pass number is valid; the missing statistics name alone causes the refusal.
    EXPECT_EQ(options->SetPass(1, 2, ""), E_INVALIDARG);
}

// A statistics file the passes cannot use fails the open before the encoder starts (x264 left its
// allocations behind when it failed on the file itself), and leaves no output.
TEST(Writer, TwoPassWithAnUnusableStatisticsFileFailsCleanly) {
    // The target-size settings make this a real two-pass profile, so nothing but the statistics
    // path can be at fault.
    auto video = Video(28, 25, 396704);
    video.encoderMode = kEncoderModeTargetSize;
    video.targetSizeKiB = 100;
    const fs::path out = qc::test::TestRoot() / "stats.mp4";
    const fs::path folder = qc::test::TestRoot() / "stats-folder";
    fs::create_directory(folder);
    // The first pass must be able to write the file and the second to read it, so a missing file
    // is an error only for pass 1, and a folder in its place is one for both.
    const struct {
        std::int32_t pass;
        fs::path stats;
    } cases[] = {
        {0, qc::test::TestRoot() / "missing" / "S"}, // no folder to write into
        {0, folder},                                 // a folder in its place
        {1, qc::test::TestRoot() / "never-written"}, // nothing to read
        {1, folder},
    };
    for (const auto& c : cases) {
        auto writer = MakeWriter(121, &video, nullptr);
        auto options = Query<IEncoderOptions>(writer);
        // Setting an unusable path succeeds; SetPass doesn't look at the disk. The open is where
        // it must be found out.
        ASSERT_EQ(options->SetPass(c.pass, 2, c.stats.string()), S_OK);
        EXPECT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr),
                  E_ACCESSDENIED)
            << c.pass << " " << c.stats;
        EXPECT_FALSE(fs::exists(out));
    }
}

// Pure red through H.264: the stream carries every colour tag, and its Y/U/V are red's through the
// tagged matrix, in the limited range (a full-range request is written limited and tagged so). An
// open profile takes BT.709 above 576 lines and BT.601 at or below.
TEST(Writer, ColourTagsFollowTheProfileOrTheFrameHeight) {
    // The expected samples can be worked out. In BT.709 red has Y = 16 + 219 * 0.2126 = 62.6 and U
    // = 128 - 224 * 0.2126 / 1.8556 = 102.3. In BT.601 it has Y = 16 + 219 * 0.299 = 81.5 and U =
    // 128 - 224 * 0.299 / 1.772 = 90.2. V is 128 + 112 = 240 in both.
    struct Case {
        int w, h;
        ColorInfo asked;
        const char *space, *primaries, *transfer, *range;
        int y, u, v;
    };
    // The numbers are the standard video code points: 1 is BT.709 and matrix 6 is SMPTE 170M.
    // Range 2 asks for full range. Where only the matrix is set, the writer has to choose matching
    // primaries and transfer itself, even against the picture's height, as in the 1280x720 case
    // with matrix 6.
    ColorInfo open, bt709, full601, bt709full;
    bt709.matrix = bt709.primaries = bt709.transfer = 1;
    full601.matrix = 6;
    full601.range = 2;
    bt709full.matrix = 1;
    bt709full.range = 2;
    const Case cases[] = {
        {1280, 720, open, "bt709", "bt709", "bt709", "tv", 63, 102, 240},
        {1280, 720, bt709, "bt709", "bt709", "bt709", "tv", 63, 102, 240},
        {1280, 720, bt709full, "bt709", "bt709", "bt709", "tv", 63, 102, 240},
        {720, 576, open, "smpte170m", "bt470bg", "smpte170m", "tv", 81, 90, 240},
        {640, 480, open, "smpte170m", "smpte170m", "smpte170m", "tv", 81, 90, 240},
        {1280, 720, full601, "smpte170m", "smpte170m", "smpte170m", "tv", 81, 90, 240},
    };
    fs::path folder = qc::test::TestRoot() / "colours";
    fs::create_directory(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " matrix " +
                     std::to_string(c.asked.matrix) + " range " + std::to_string(c.asked.range));
        // Built by hand because the size varies and the asked colours go in as the second argument
        // of CreateVideoFormat, which MakeWriter does not pass on.
        VideoFormatInfo video;
        video.codecId = 28;
        video.width = c.w;
        video.height = c.h;
        video.frameRate = 25;
        video.bitrate = 4000000;
        auto writer = CreateMediaWriter();
        auto doc = CreatePropertyBag();
        Ref<IPropertyBag> entry;
        ASSERT_EQ(doc->AddChild("VideoStreamInfo", -1, kChildElement, entry), S_OK);
        entry->Put("AVFormat", 0, Value(CreateVideoFormat(video, c.asked)));
        ASSERT_EQ(writer->SetContainer(121), S_OK);
        ASSERT_EQ(writer->SetProfile(doc.Get()), S_OK);
        // One name for all cases, so each close also replaces the finished file of the case
        // before.
        fs::path out = folder / "red.mp4";
        ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr), S_OK);
        for (int i = 0; i < 3; ++i) {
            auto frame = CreateVideoFrame();
            ASSERT_EQ(frame->Allocate(c.w, c.h, kPixelFormatBGRA), S_OK);
            std::int32_t pitch = 0;
            std::uint8_t* row = frame->GetPlane(0, &pitch);
            // In BGRA order the bytes are blue 0, green 0, red 255, alpha 255. The length is given
            // as 4 because the literal contains zero bytes.
            for (int y = 0; y < c.h; ++y, row += pitch)
                for (int x = 0; x < c.w; ++x)
                    std::memcpy(row + x * 4, "\x00\x00\xff\xff", 4);
            ASSERT_EQ(writer->WriteVideoFrame(-1, frame.Get()), S_OK);
        }
        ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
        const std::string tags = Probe(
            out, {"-show_entries", "stream=color_space,color_primaries,color_transfer,color_range",
                  "-of", "csv=p=0"});
        // ffprobe prints the fields in its own order of range, matrix, transfer and primaries,
        // whatever order they were asked in.
        const std::string expected =
            std::string(c.range) + "," + c.space + "," + c.transfer + "," + c.primaries;
        // Cuts the line end off before the comparison.
        EXPECT_EQ(tags.substr(0, tags.find_last_not_of("\n") + 1), expected);
        // The first picture's centre sample, undecoded from its own Y/U/V planes.
        auto r = RunCommand({FindTool("ffmpeg"), "-v", "error", "-i", out.string(), "-frames:v",
                             "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // In yuv420p a full-size luma plane is followed by U and V at half the width and half the
        // height, a quarter of the samples each.
        const std::size_t luma = std::size_t(c.w) * c.h, chroma = luma / 4;
        ASSERT_EQ(r.out.size(), luma + 2 * chroma);
        // For 1280x720 the luma centre is row 360, column 640, sample 461440. In the chroma planes
        // the same spot is row 180, column 320 of 640-sample rows, sample 115520.
        const std::size_t centre = std::size_t(c.h / 2) * c.w + c.w / 2;
        const std::size_t half = std::size_t(c.h / 4) * (c.w / 2) + c.w / 4;
        // A flat picture survives H.264 almost unchanged; 2 covers rounding, while the two
        // matrices differ by 18 in Y and 12 in U.
        EXPECT_NEAR(std::uint8_t(r.out[centre]), c.y, 2);
        EXPECT_NEAR(std::uint8_t(r.out[luma + half]), c.u, 2);
        EXPECT_NEAR(std::uint8_t(r.out[luma + chroma + half]), c.v, 2);
    }
}

// Motion JPEG takes full-range pictures only: its default picture format was refused by the
// encoder (the AVI could not be written), and an asked JPEG format was filled with limited-range
// samples (a red of 235 read back).
TEST(Writer, MotionJpegIsWrittenInTheFullRangeItIsReadIn) {
    // The four requests share one folder and one file name, so each round replaces the AVI of the
    // round before.
    fs::path folder = qc::test::TestRoot() / "mjpeg";
    fs::create_directory(folder);
    // The empty string stands for the encoder's default. The list has the 4:2:2 format under both
    // its plain and its JPEG name, and all four must give a file marked full range.
    for (const char* asked : {"", "yuv422p", "yuvj422p", "yuvj444p"}) {
        SCOPED_TRACE(std::string("pixel format '") + asked + "'");
        VideoFormatInfo video = Video(8);
        auto writer = CreateMediaWriter();
        auto doc = CreatePropertyBag();
        Ref<IPropertyBag> entry;
        ASSERT_EQ(doc->AddChild("VideoStreamInfo", -1, kChildElement, entry), S_OK);
        entry->Put("AVFormat", 0, Value(CreateVideoFormat(video)));
        // The entry gets no PixelFormat at all in the default case, which is not the same as an
        // empty one.
        if (*asked)
            entry->PutString("PixelFormat", 0, asked);
        ASSERT_EQ(writer->SetContainer(100), S_OK);
        ASSERT_EQ(writer->SetProfile(doc.Get()), S_OK);
        fs::path out = folder / "red.avi";
        ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr), S_OK);
        for (int i = 0; i < 3; ++i) {
            auto frame = CreateVideoFrame();
            ASSERT_EQ(frame->Allocate(kW, kH, kPixelFormatBGRA), S_OK);
            std::int32_t pitch = 0;
            std::uint8_t* row = frame->GetPlane(0, &pitch);
            // Opaque red in every pixel, so one sample from the middle is enough to judge the
            // whole conversion.
            for (int y = 0; y < kH; ++y, row += pitch)
                for (int x = 0; x < kW; ++x)
                    std::memcpy(row + x * 4, "\x00\x00\xff\xff", 4);
            ASSERT_EQ(writer->WriteVideoFrame(-1, frame.Get()), S_OK);
        }
        ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
        // "pc" is ffprobe's word for full range; a limited-range stream would say "tv".
        EXPECT_EQ(Probe(out, {"-show_entries", "stream=codec_name,color_range", "-of", "csv=p=0"}),
                  "mjpeg,pc\n");
        auto r = RunCommand({FindTool("ffmpeg"), "-v", "error", "-i", out.string(), "-frames:v",
                             "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(r.out.size(), std::size_t(kW) * kH * 3);
        // Three bytes per pixel in rgb24: row 120, column 160 gives (120 * 320 + 160) * 3 =
        // 115680.
        const std::size_t centre = (std::size_t(kH / 2) * kW + kW / 2) * 3;
        // The tolerance of 3 allows for JPEG loss and still rules out a red of 235.
        EXPECT_NEAR(std::uint8_t(r.out[centre]), 255, 3);
        EXPECT_NEAR(std::uint8_t(r.out[centre + 1]), 0, 3);
        EXPECT_NEAR(std::uint8_t(r.out[centre + 2]), 0, 3);
    }
}

// The profile editors fill the bit rate in every mode (16 kb/s at the least). In the
// constant-quality mode a rate factor asked is what libvpx follows; before, the bit rate capped it
// (constrained quality at 16 kb/s).
TEST(Writer, ConstantQualityModeFollowsTheRateFactorNotTheBitRate) {
    // Encodes the same second of video twice, with the same rate factor and the same bit rate;
    // only the encoder mode differs.
    std::string frames = PatternFrames(false);
    fs::path folder = qc::test::TestRoot() / "crf";
    fs::create_directory(folder);
    std::uintmax_t sizes[2] = {};
    // Mode 0 is constant quality and mode 1 lets the bit rate act as a limit. The number also
    // serves as the index into sizes.
    for (int mode : {0, 1}) {
        VideoFormatInfo video = Video(173, 25, 16000);
        video.encoderMode = mode;
        auto writer = CreateMediaWriter();
        auto doc = CreatePropertyBag();
        Ref<IPropertyBag> entry;
        ASSERT_EQ(doc->AddChild("VideoStreamInfo", -1, kChildElement, entry), S_OK);
        entry->Put("AVFormat", 0, Value(CreateVideoFormat(video)));
        // The two speed options apply to both modes, so they do not disturb the comparison of the
        // sizes.
        entry->PutString("EncoderOptions", 0, "crf=10;deadline=realtime;cpu-used=8");
        ASSERT_EQ(writer->SetContainer(107), S_OK);
        ASSERT_EQ(writer->SetProfile(doc.Get()), S_OK);
        fs::path out = folder / ("mode" + std::to_string(mode) + ".webm");
        ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr), S_OK);
        for (int i = 0; i < 25; ++i)
            ASSERT_EQ(WriteFrame(*writer, frames, i), S_OK);
        ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
        EXPECT_EQ(Probe(out, {"-show_entries", "stream=codec_name", "-of", "csv=p=0"}), "vp9\n");
        sizes[mode] = fs::file_size(out);
    }
    // At 16000 bits per second a one-second clip has a budget of about 2000 bytes. A rate factor
    // of 10 needs far more, so a ratio is enough and no exact size has to be fixed.
    EXPECT_GT(sizes[0], 5 * sizes[1]) << "constant quality " << sizes[0] << ", capped " << sizes[1];
}

// A GIF asked in the palette format gets a palette of each picture's own colours (before, the
// converter could not make the format and nothing was written; GIF's default 3-3-2 colour cube
// bands every gradient).
TEST(Writer, PaletteGifsKeepThePicturesColours) {
    // The returned frames feed the writer, and the file the same call leaves on disk is the
    // reference that ffmpeg compares the GIF with.
    std::string frames = PatternFrames(false);
    const std::string raw = (qc::test::TestRoot() / "full.bgra").string();
    fs::path folder = qc::test::TestRoot() / "gif";
    fs::create_directory(folder);
    double psnr[2] = {};
    // Counts the rounds: 0 is the palette format and 1 the default. The checks at the end depend
    // on that order.
    int n = 0;
    for (const char* asked : {"pal8", ""}) {
        SCOPED_TRACE(std::string("pixel format '") + asked + "'");
        VideoFormatInfo video = Video(100);
        auto writer = CreateMediaWriter();
        auto doc = CreatePropertyBag();
        Ref<IPropertyBag> entry;
        ASSERT_EQ(doc->AddChild("VideoStreamInfo", -1, kChildElement, entry), S_OK);
        entry->Put("AVFormat", 0, Value(CreateVideoFormat(video)));
        if (*asked)
            entry->PutString("PixelFormat", 0, asked);
        ASSERT_EQ(writer->SetContainer(150), S_OK);
        ASSERT_EQ(writer->SetProfile(doc.Get()), S_OK);
        fs::path out = folder / (std::to_string(n) + ".gif");
        ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr), S_OK);
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(WriteFrame(*writer, frames, i), S_OK);
        ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
        // Both inputs are renumbered with setpts from the frame count, so psnr pairs them by index
        // and not by the GIF's own timing. The raw file is cut to the ten frames written, and both
        // go to gbrp, which leaves alpha out of the figure. psnr reports its result at the info
        // level, hence -v info.
        auto r = RunCommand({FindTool("ffmpeg"),
                             "-v",
                             "info",
                             "-nostats",
                             "-i",
                             out.string(),
                             "-f",
                             "rawvideo",
                             "-pix_fmt",
                             "bgra",
                             "-s",
                             "320x240",
                             "-r",
                             "25",
                             "-i",
                             raw,
                             "-lavfi",
                             "[0:v]setpts=N/(25*TB),format=gbrp[o];[1:v]trim=end_frame=10,"
                             "setpts=N/(25*TB),format=gbrp[r];[o][r]psnr",
                             "-f",
                             "null",
                             "-"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::size_t at = r.err.find("average:");
        ASSERT_NE(at, std::string::npos) << r.err;
        // "average:" has 8 characters, so the number starts right behind it, and atof stops at the
        // space after it.
        psnr[n++] = std::atof(r.err.c_str() + at + 8);
    }
    // The first limit is absolute; the second asks for a clear gain of 5 dB over the default, so
    // it would also notice if both rounds used the same palette.
    EXPECT_GE(psnr[0], 32.0);
    EXPECT_GT(psnr[0], psnr[1] + 5) << "the picture's own palette against the colour cube";
}

// One media file object serves as writer and then as reader. The Operation value of each open
// request decides the role, and the object must be closed before it is opened for the other.
TEST(MediaFileRoles, OperationPicksWriterOrReaderOfOneObject) {
    std::string frames = PatternFrames(false);
    fs::path out = qc::test::TestRoot() / "roles.mkv";
    Ref<IMediaFile> file;
    ASSERT_EQ(create(CLSID_MediaFile, file), S_OK);
    // Another interface of the same object, not a second one: the container is set through writer
    // and the profile through file, and the one open uses both.
    auto writer = Query<IMediaWriter>(file);
    ASSERT_TRUE(writer);
    auto video = Video(34, 30);
    auto audio = Audio(0x10000);
    auto profile = CreatePropertyBag();
    Ref<IPropertyBag> entry;
    profile->AddChild("VideoStreamInfo", -1, kChildElement, entry);
    entry->Put("AVFormat", 0, Value(CreateVideoFormat(video)));
    profile->AddChild("AudioStreamInfo", -1, kChildElement, entry);
    entry->Put("AVFormat", 0, Value(CreateAudioFormat(audio)));
    ASSERT_EQ(writer->SetContainer(106), S_OK);
    ASSERT_EQ(file->SetProfile(profile.Get()), S_OK);
    // No VAAPI device here: software.
    ASSERT_EQ(writer->SetEncodeChoices({true, 0}), S_OK);
    auto request = OpenRequest(out);
    ASSERT_EQ(file->Command(kFileCommandOpen, request.Get(), nullptr), S_OK);
    std::int32_t count = 0;
    // While writing, the count comes from the profile's streams.
    file->GetVideoStreamCount(&count);
    EXPECT_EQ(count, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(WriteFrame(*writer, frames, i), S_OK);
    double ms = 0;
    EXPECT_EQ(file->GetVideoDuration(-1, &ms), S_OK);
    // Three frames at 30 fps, read while the file is still open.
    EXPECT_EQ(ms, 100.0);
    ASSERT_EQ(file->Command(kFileCommandClose, nullptr, nullptr), S_OK);
    ASSERT_TRUE(fs::exists(out));

    // The same object reads the file it wrote.
    auto read = CreatePropertyBag();
    read->PutInt("Operation", 0, 1);
    read->PutString("FileName", 0, out.string());
    ASSERT_EQ(file->Command(kFileCommandOpen, read.Get(), nullptr), S_OK);
    // The reading side can be asked for once the object is open for reading.
    EXPECT_TRUE(Query<IMediaSource>(file));
    Ref<Object> format;
    ASSERT_EQ(file->GetVideoFormat(-1, format), S_OK);
    EXPECT_EQ(Query<IVideoFormat>(format)->GetInfo().width, kW);
    std::int32_t frameCount = 0;
    // Ends with the first read that fails or returns no frame, so the count of 3 also shows that
    // no read failed early.
    for (Ref<Object> frame; SUCCEEDED(file->ReadFrame(-1, 0, frame)) && frame;)
        ++frameCount;
    EXPECT_EQ(frameCount, 3);
}

// Uses the object without opening a file. The streams, the selected stream and the container code
// all come from the profile document and the object's own settings.
TEST(MediaFileRoles, ProfileRoleReportsTheProfilesStreamsAndContainer) {
    Ref<IMediaFile> file;
    ASSERT_EQ(create(CLSID_MediaFile, file), S_OK);
    auto profile = Query<IMediaProfile>(file);
    ASSERT_TRUE(profile);
    auto doc = CreatePropertyBag();
    doc->PutInt("ContainerType", 0, -1);
    Ref<IPropertyBag> entry;
    // The rates of 25 and 26 fps make the two entries distinguishable: the frame rate alone tells
    // which stream was selected.
    for (int i = 0; i < 2; ++i) {
        doc->AddChild("VideoStreamInfo", -1, kChildElement, entry);
        entry->Put("AVFormat", 0, Value(CreateVideoFormat(Video(28, 25 + i))));
    }
    AudioFormatInfo six = Audio(0x15004);
    six.channels = 6;
    // Six bits are set, one for each of the six channels.
    six.channelMask = 0x60F;
    doc->AddChild("AudioStreamInfo", -1, kChildElement, entry);
    entry->Put("AVFormat", 0, Value(CreateAudioFormat(six)));
    ASSERT_EQ(file->SetProfile(doc.Get()), S_OK);

    // The code starts at a value that no call is expected to return, so the 0 checked later must
    // have been written by GetContainerType.
    std::int32_t videos = 0, audios = 0, code = -5;
    file->GetVideoStreamCount(&videos);
    file->GetAudioStreamCount(&audios);
    EXPECT_EQ(videos, 2);
    EXPECT_EQ(audios, 1);
    ASSERT_EQ(file->SelectVideoStream(1), S_OK);
    // Two streams have the numbers 0 and 1. The refused selection must leave stream 1 selected,
    // which the 26 fps read through -1 confirm.
    EXPECT_EQ(file->SelectVideoStream(2), E_INVALIDARG);
    Ref<Object> format;
    ASSERT_EQ(file->GetVideoFormat(-1, format), S_OK);
    EXPECT_EQ(Query<IVideoFormat>(format)->GetInfo().frameRate, 26);

    // A document without a container of its own leaves the object's code.
    ASSERT_EQ(profile->GetContainerType(true, doc.Get(), &code), S_OK);
    EXPECT_EQ(code, 0);
    // From here on the object has a code of its own, and the document with -1 must report this
    // one.
    ASSERT_EQ(profile->SetContainerType(121), S_OK);
    ASSERT_EQ(profile->GetContainerType(true, doc.Get(), &code), S_OK);
    EXPECT_EQ(code, 121);
    auto other = CreatePropertyBag();
    other->PutInt("ContainerType", 0, 106);
    // A code in the document comes first: 106 is returned although the object still holds 121.
    ASSERT_EQ(profile->GetContainerType(true, other.Get(), &code), S_OK);
    EXPECT_EQ(code, 106);

    // Stereo only: the result's audio has two channels, the profile keeps its six.
    Ref<Object> result;
    ASSERT_EQ(profile->GetResultProfile(result), S_OK);
    auto resultDoc = Query<IPropertyBag>(result);
    ASSERT_TRUE(resultDoc);
    // The result carries the object's 121 in place of the document's -1, so it is complete without
    // the object.
    EXPECT_EQ(resultDoc->GetInt("ContainerType", 0, 0), 121);
    ASSERT_EQ(resultDoc->GetChild("AudioStreamInfo", 0, 0, entry), S_OK);
    Value v;
    ASSERT_EQ(entry->Get("AVFormat", 0, v), S_OK);
    EXPECT_EQ(Query<IAudioFormat>(v.AsObject())->GetInfo().channels, 2);
    // Asked after the result was made: the reduction to stereo must have happened on a copy.
    ASSERT_EQ(file->GetAudioFormat(0, format), S_OK);
    EXPECT_EQ(Query<IAudioFormat>(format)->GetInfo().channels, 6);
}

// Sends one frame through each deinterlacing mode into a lossless file, so whatever differs from
// the input on reading back was done by the mode and not by the codec.
TEST(Writer, TheRunsChoiceDeinterlacesBeforeEncoding) {
    std::string frames = PatternFrames(false);
    struct Case {
        std::int32_t mode;
        bool oddRowsRepeatAbove; // 3: the top field's lines repeated
        bool pairsEqual;         // 1: each line pair blended into one
    };
    for (const Case& c : {Case{0, false, false}, Case{3, true, true}, Case{1, false, true}}) {
        fs::path out = qc::test::TestRoot() / ("di" + std::to_string(c.mode) + ".mkv");
        auto video = Video(34);
        auto writer = MakeWriter(106, &video, nullptr);
        // The second value is the deinterlacing mode. It is set before the open, like the profile.
        ASSERT_EQ(writer->SetEncodeChoices({false, c.mode}), S_OK);
        auto request = OpenRequest(out);
        ASSERT_EQ(writer->Command(kFileCommandOpen, request.Get(), nullptr), S_OK);
        ASSERT_EQ(WriteFrame(*writer, frames, 0), S_OK);
        ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);

        Ref<IMediaFile> reader;
        ASSERT_EQ(create(CLSID_MediaFile, reader), S_OK);
        auto read = CreatePropertyBag();
        read->PutInt("Operation", 0, 1);
        read->PutString("FileName", 0, out.string());
        ASSERT_EQ(reader->Command(kFileCommandOpen, read.Get(), nullptr), S_OK);
        Ref<Object> object;
        ASSERT_EQ(reader->ReadFrame(-1, 0, object), S_OK);
        auto frame = Query<IVideoFrame>(object);
        ASSERT_TRUE(frame);
        std::int32_t pitch = 0;
        const std::uint8_t* p = frame->GetPlane(0, &pitch);
        bool pairsEqual = true, matchesInput = true;
        for (int y = 0; y < kH; ++y) {
            // The offset is computed as a signed value, so it stays right if the reader reports a
            // negative pitch.
            const std::uint8_t* row = p + std::ptrdiff_t(y) * pitch;
            // Only odd rows are compared with the row above them, so row - pitch always lies
            // inside the picture and the pairs are 0 and 1, 2 and 3, and so on.
            if (y % 2 == 1 && std::memcmp(row, row - pitch, kW * 4) != 0)
                pairsEqual = false;
            if (std::memcmp(row, frames.data() + std::size_t(y) * kW * 4, kW * 4) != 0)
                matchesInput = false;
        }
        EXPECT_EQ(pairsEqual, c.pairsEqual) << c.mode;
        // Mode 3 keeps the top field exactly; mode 0 keeps everything.
        EXPECT_EQ(matchesInput, c.mode == 0) << c.mode;
        // In mode 3 the first row belongs to the kept field and must equal the input; in mode 1 it
        // is a blend with the second row.
        if (c.oddRowsRepeatAbove) {
            EXPECT_EQ(std::memcmp(p, frames.data(), kW * 4), 0);
        }
    }
}

// Takes the sound from the silence source block by block, as a conversion would from a file, and
// lets ffmpeg measure the decoded AAC.
TEST(Writer, SilenceSourceAudioIsDigitalSilenceInTheMp4) {
    auto profile = CreatePropertyBag();
    Ref<IPropertyBag> entry;
    profile->AddChild("AudioStreamInfo", -1, kChildElement, entry);
    entry->Put("AVFormat", 0, Value(CreateAudioFormat(Audio())));
    Ref<IMediaFile> silence;
    ASSERT_EQ(create(CLSID_SilenceSource, silence), S_OK);
    // The source takes rate and channels from the profile's audio entry, which is the same format
    // the writer's stream gets.
    ASSERT_EQ(silence->SetProfile(profile.Get()), S_OK);
    auto open = CreatePropertyBag();
    open->PutInt("Operation", 0, 1);
    open->PutInt("OperationMode", 0, 3);
    ASSERT_EQ(silence->Command(kFileCommandOpen, open.Get(), nullptr), S_OK);
    auto duration = Query<IDurationControl>(silence);
    ASSERT_TRUE(duration);
    // The source needs to be told how long to last: 2000 ms, exactly the 50 blocks of 40 ms read
    // below.
    ASSERT_EQ(duration->SetDuration(-1, 2000), S_OK);
    auto source = Query<IMediaSource>(silence);
    ASSERT_TRUE(source);

    fs::path out = qc::test::TestRoot() / "silent.mp4";
    auto video = Video(28);
    auto audio = Audio();
    auto writer = MakeWriter(121, &video, &audio);
    std::string frames = PatternFrames(false);
    ASSERT_EQ(writer->Command(kFileCommandOpen, OpenRequest(out).Get(), nullptr), S_OK);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(WriteFrame(*writer, frames, i), S_OK);
        Ref<Object> sample;
        // 40 ms is the length of one frame at 25 fps, so sound and picture advance together.
        ASSERT_TRUE(SUCCEEDED(source->ReadAudio(40, sample)));
        ASSERT_TRUE(sample);
        ASSERT_EQ(writer->WriteAudio(-1, sample.Get()), S_OK);
    }
    ASSERT_EQ(writer->Command(kFileCommandClose, nullptr, nullptr), S_OK);
    // astats prints its figures at the info level, so the usual "error" level would leave nothing
    // to search.
    auto r = RunCommand({FindTool("ffmpeg"), "-v", "info", "-nostats", "-i", out.string(), "-map",
                         "0:a", "-af", "astats", "-f", "null", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Every channel and the overall figure: not one sample off zero.
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        // Each search starts one character after the last match, so every occurrence is counted
        // once.
        for (std::size_t at = r.err.find(what); at != std::string::npos;
             at = r.err.find(what, at + 1))
            ++n;
        return n;
    };
    // Two channels and the overall block make three figures. The first check fixes how many there
    // are, the second that each of them is zero.
    EXPECT_EQ(count("Max level: "), 3u) << r.err;
    EXPECT_EQ(count("Max level: 0.000000"), 3u) << r.err;
}

// The qcmedia write command against ffprobe and mediainfo.
TEST(QcmediaWrite, FramesAndPcmBecomeH264AacMp4WithChapters) {
    QC_REQUIRE_TOOL("mediainfo");
    // Both are called for the files they leave in the test root, full.bgra and a.raw; the returned
    // bytes are not needed.
    PatternFrames(false);
    SinePcm();
    fs::path root = qc::test::TestRoot();
    std::string tool = (qc::test::BinaryDir() / "tools" / "qcmedia" / "qcmedia").string();
    fs::path out = root / "tool.mp4";
    // A video is given as codec, size, frame rate and bit rate, a sound as codec, sample rate,
    // channels and bit rate, and a chapter as start, end and title with times in milliseconds.
    auto r = RunCommand({tool, "write", "--container", "121", "--video", "h264:320x240:25:1000k",
                         "--audio", "aac:44100:2:128k", "--frames", (root / "full.bgra").string(),
                         "--pcm", (root / "a.raw").string(), "--chapter", "0:1000:A", "--chapter",
                         "1000:2000:B", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"frames\":50"), std::string::npos) << r.out;
    std::string duration = Probe(out, {"-show_entries", "format=duration", "-of", "csv=p=0"});
    EXPECT_NEAR(std::stod(duration), 2.0, 0.0005) << duration;
    std::string chapters = Probe(out, {"-show_chapters", "-of", "csv=p=0"});
    EXPECT_NE(chapters.find(",A"), std::string::npos) << chapters;
    EXPECT_NE(chapters.find(",B"), std::string::npos) << chapters;
    auto info = RunCommand({FindTool("mediainfo"),
                            "--Inform=Video;%Format% %Width%x%Height% %FrameRate% %FrameCount%\\n",
                            out.string()});
    // Only the first line is compared. mediainfo calls H.264 "AVC".
    EXPECT_EQ(info.out.substr(0, info.out.find('\n')), "AVC 320x240 25.000 50");
    info = RunCommand(
        {FindTool("mediainfo"), "--Inform=Audio;%Format% %SamplingRate% %Channels%", out.string()});
    EXPECT_EQ(info.out.substr(0, info.out.find('\n')), "AAC 44100 2");

    // Refused: an encoder refusing the size, a frame file cut inside a frame, bad arguments.
    fs::path folder = root / "toolrefused";
    fs::create_directory(folder);
    // 100 bytes are far less than the 307200 of one frame, so the file ends inside its first
    // picture.
    qc::test::WriteFileBytes(folder / "cut.bgra", std::string(100, '\0'));
    // Status 2 is for arguments that cannot be used: an audio codec as video, a width of 0, no
    // stream at all. Status 1 is for a run that starts with usable arguments and then fails.
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--video", "h264:321x240:25", "--frames", (root / "full.bgra").string()}, 1},
        {{"--video", "ffv1:320x240:25", "--frames", (folder / "cut.bgra").string()}, 1},
        {{"--video", "aac:320x240:25", "--frames", (root / "full.bgra").string()}, 2},
        {{"--video", "h264:0x240:25", "--frames", (root / "full.bgra").string()}, 2},
        {{"--frames", (root / "full.bgra").string()}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{tool, "write"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The output comes last, and its extension has to settle the container, as no --container
        // is given here.
        argv.push_back((folder / "x.mkv").string());
        auto result = RunCommand(argv);
        EXPECT_EQ(result.exitCode, c.status) << c.args[1] << result.err;
        EXPECT_FALSE(fs::exists(folder / "x.mkv")) << c.args[1];
    }
    // Only the test's own input remains, so the failed runs left neither an output nor a working
    // file.
    EXPECT_EQ(FolderFiles(folder), std::vector<fs::path>{"cut.bgra"});
}

} // namespace
} // namespace media
