// qcscene command over the scrolling audio level strip.
//   level-strip --src FILE.wav --now MS [--resolution R] [--mixing M] [--width W --height H]
//       [--out OUT.png] [--dump-peaks] [--no-antialias] [--per-pixel] [--transparent] [--bottom-up]
//       opens FILE through an audio object's reader (a project of the file's rate and channels),
//       brings a level history up to MS, and draws it into a W x H picture (400 x 100) cleared to
//       opaque black (--transparent: to zeros; --bottom-up: drawn through a negative stride).
//       --dump-peaks prints the store as JSON: start time, block duration, the peaks, the held
//       peak, the reader's seeks and the bytes of each block of audio the history took from it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/audio/AudioObject.h"
#include "objects/levelstrip/AudioLevelHistory.h"
#include "platform/imagekit/ImageKit.h"

namespace {

using Args = std::vector<std::string>;
using namespace qc::project;

// The throwaway project runs at 25 frames a second, 40 ms a frame; the rate turns the file's
// length into whole scene frames and has no switch of its own.
constexpr double kFrameRate = 25.0;
// With both sides at this limit and four bytes a pixel the picture takes 16384 * 16384 * 4 = 2^30
// bytes, so the size computed for the pixel buffer can't overflow.
constexpr int kMaxSide = 16384;

// Returns 2, so that a caller can write "return Usage()"; LevelStrip's failures past the arguments
// return 1 instead.
int Usage() {
    std::fprintf(stderr,
                 "qcscene: level-strip --src FILE.wav --now MS [--resolution R] [--mixing M] "
                 "[--width W --height H] [--out OUT.png] [--dump-peaks] [--no-antialias] "
                 "[--per-pixel] [--transparent] [--bottom-up]\n");
    return 2;
}

// Sample rate and channel count from a RIFF WAVE file's format chunk.
bool ReadWaveFormat(const std::string& path, int& rate, int& channels) {
    // A file that can't be opened needs no check of its own: the first read below fails on it.
    std::ifstream in(path, std::ios::binary);
    char riff[12];
    // Bytes 4 to 7 hold the RIFF size and are not compared, so a file with a wrong overall length
    // still passes.
    if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    // The limit keeps a file of countless small chunks from holding the loop; a format chunk
    // behind the first 64 chunks counts as absent.
    for (int chunks = 0; chunks < 64; ++chunks) {
        // Unsigned bytes matter for the shifts below: a plain char of 0x80 or more may be
        // negative, and its sign bits would spread over the other bytes in the OR.
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8))
            return false;
        // Chunk sizes are little-endian: 10 00 00 00 gives 16. The top byte is widened first,
        // since shifting 0x80 or more by 24 would run into the sign bit of an int.
        const std::uint32_t size =
            head[4] | head[5] << 8 | head[6] << 16 | std::uint32_t(head[7]) << 24;
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16];
            if (!in.read(reinterpret_cast<char*>(fmt), 16))
                return false;
            // Bytes 2 and 3 are the channel count, 4 to 7 the sample rate: 44 AC 00 00 reads as
            // 0xAC44 = 44100. The format tag in bytes 0 and 1 is not looked at, so an unsupported
            // encoding is left for LoadFromFile to refuse.
            channels = fmt[2] | fmt[3] << 8;
            rate = int(fmt[4] | fmt[5] << 8 | fmt[6] << 16 | std::uint32_t(fmt[7]) << 24);
            // The first usable format chunk ends the search whether its numbers are accepted or
            // not. The outputs are already written when this is false, so the caller must go by
            // the result.
            return rate > 0 && channels > 0 && channels <= 64;
        }
        // RIFF pads chunks to an even length: a chunk of 5 bytes is skipped with 6, or the next
        // header would be read one byte off.
        in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
    }
    return false;
}

// The object's reader as the history sees it, noting the bytes of each block of audio it drops
// (what one fill step took), so that a check can cut the file into the same blocks.
class CNotingReader : public IAudioReader {
public:
    // Keeps a reference and owns nothing, so the wrapped reader must outlive this object.
    explicit CNotingReader(IAudioReader& reader) : m_Reader(reader) {}
    bool InitReader(int a, int b, bool c, bool d, int e, bool f) override {
        return m_Reader.InitReader(a, b, c, d, e, f);
    }
    bool ReadNextBlock(double ms) override { return m_Reader.ReadNextBlock(ms); }
    // Records the count the inner reader reports, not the one asked for, and leaves out skips that
    // dropped nothing; a zero entry would be an empty block to whoever cuts the file by this list.
    std::size_t SkipBytes(std::size_t count) override {
        const std::size_t n = m_Reader.SkipBytes(count);
        if (n != 0)
            Dropped.push_back(n);
        return n;
    }
    // Noted before the call, so a seek shows in the list whatever the inner reader makes of it.
    std::int32_t Seek(double ms) override {
        Seeks.push_back(ms);
        return m_Reader.Seek(ms);
    }
    void ClearBuffers() override { m_Reader.ClearBuffers(); }
    void Close() override { m_Reader.Close(); }
    std::size_t GetUsed() const override { return m_Reader.GetUsed(); }
    const std::uint8_t* GetCurrentData() const override { return m_Reader.GetCurrentData(); }
    int GetSampleRate() const override { return m_Reader.GetSampleRate(); }
    int GetChannels() const override { return m_Reader.GetChannels(); }
    int GetGain() const override { return m_Reader.GetGain(); }

    // Both lists grow in call order and are read by LevelStrip after the update, when it prints
    // the dump.
    std::vector<std::size_t> Dropped;
    std::vector<double> Seeks;

private:
    IAudioReader& m_Reader;
};

// Runs in one pass: arguments, the file's format, a project with one audio object, the history
// filled through the noting reader, then the dump and the picture, each if asked for. Returns 2
// for bad arguments, 1 when a later step fails and 0 otherwise.
int LevelStrip(const Args& args) {
    std::string src, out;
    double now = 0.0;
    int resolution = 200, mixing = qc::levelstrip::kMixChannels, width = 400, height = 100;
    bool dump = false, aliased = false, perPixel = false, transparent = false, bottomUp = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--dump-peaks") {
            dump = true;
        } else if (a == "--no-antialias") {
            aliased = true;
        } else if (a == "--per-pixel") {
            perPixel = true;
        } else if (a == "--transparent") {
            transparent = true;
        } else if (a == "--bottom-up") {
            bottomUp = true;
        } else if (i + 1 >= args.size()) {
            // The switches from here on take a value, so one in last place is an error. This test
            // also keeps each ++i below within the list, which is why the plain flags are matched
            // ahead of it.
            return Usage();
        } else if (a == "--src") {
            src = args[++i];
        } else if (a == "--out") {
            out = args[++i];
        } else if (a == "--now") {
            // atof gives 0 for text that is no number and accepts "nan". The time is not
            // range-checked here, so negative times and times past the end reach the history as
            // they are.
            now = std::atof(args[++i].c_str());
        } else if (a == "--resolution") {
            resolution = std::atoi(args[++i].c_str());
        } else if (a == "--mixing") {
            mixing = std::atoi(args[++i].c_str());
        } else if (a == "--width") {
            width = std::atoi(args[++i].c_str());
        } else if (a == "--height") {
            height = std::atoi(args[++i].c_str());
        } else {
            return Usage();
        }
    }
    // Zero sides pass, since a run with --dump-peaks alone needs no picture; they are refused
    // further down, when a picture is to be written.
    if (src.empty() || width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return Usage();
    int rate = 0, channels = 0;
    if (!ReadWaveFormat(src, rate, channels)) {
        std::fprintf(stderr, "qcscene: level-strip: '%s' is not a readable WAV file\n",
                     src.c_str());
        return 1;
    }

    InstallSceneFactory();
    ProjectRef project = CProject::CreateNew(nullptr, false);
    // Rate and channels are those of the file, so that the byte counts noted by the reader can be
    // laid against the file's own samples. The fields are filled before UpdateAudioFormat is
    // called.
    project->GetMetaTagsBlock().frameRate = kFrameRate;
    project->GetMetaTagsBlock().sampleRate = rate;
    project->GetMetaTagsBlock().channels = channels;
    project->UpdateAudioFormat();
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);
    auto library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    auto audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(library));
    if (!audio->LoadFromFile(src)) {
        std::fprintf(stderr, "qcscene: level-strip: '%s' has no readable audio\n", src.c_str());
        return 1;
    }
    // The plain pointer serves the calls below; hold keeps the object for the rest of the
    // function, because the noting reader refers to the reader inside it.
    auto* object = new CAudioObject();
    ObjectRef hold = ObjectRef::Attach(object);
    scene->GetContainer()->Add(object);
    // Rounded up so the scene covers the whole file: 30000 ms gives 750 frames, 30010 ms gives
    // 750.25 and so 751. The lower bound of 1 keeps a very short or empty file from making a scene
    // without frames.
    const int frames = std::max(1, int(std::ceil(audio->GetDuration() * kFrameRate / 1000.0)));
    scene->SetDuration(frames, false, nullptr);
    object->SetStartAndDuration(0, frames);
    object->SetResource(0, ResourceRef(audio.Get()));
    object->ReOpenSourceFile(1);
    CNotingReader reader(object->GetReader());
    if (!reader.InitReader(0, -1, true, true, 0, false)) {
        std::fprintf(stderr, "qcscene: level-strip: the audio reader did not start\n");
        return 1;
    }

    qc::levelstrip::AudioLevelHistory history;
    history.SetResolution(resolution, true);
    history.AntiAliasing = !aliased;
    history.PerPixelMaximum = perPixel;
    // Room is asked for only if setting the resolution has left the history without a buffer.
    if (!history.HasBuffer() && !history.Allocate()) {
        std::fprintf(stderr, "qcscene: level-strip: no room for the level history\n");
        return 1;
    }
    // The channel is chosen before the update because the stored peaks depend on it.
    history.SelectChannel(mixing, reader.GetChannels());
    history.Update(reader, now, audio->GetDuration());

    if (dump) {
        // 17 digits bring a double back exactly and 9 digits a float, so a checker can compare the
        // values without rounding slack.
        std::printf("{\"start_ms\": %.17g, \"block_ms\": %d, \"count\": %lld, \"end_ms\": %.17g, "
                    "\"peak_value\": %.9g, \"peak_ms\": %.17g, \"rate\": %d, \"channels\": %d, "
                    "\"seeks\": [",
                    history.StartTime, history.BlockDuration, static_cast<long long>(history.Count),
                    history.EndTime, double(history.PeakValue), history.PeakTime, rate, channels);
        // The comma goes before every entry but the first, which keeps the JSON valid for an empty
        // list too.
        for (std::size_t i = 0; i < reader.Seeks.size(); ++i)
            std::printf(i ? ",%.17g" : "%.17g", reader.Seeks[i]);
        std::printf("], \"dropped_bytes\": [");
        for (std::size_t i = 0; i < reader.Dropped.size(); ++i)
            std::printf(i ? ",%zu" : "%zu", reader.Dropped[i]);
        std::printf("], \"peaks\": [");
        for (std::int64_t i = 0; i < history.Count; ++i)
            std::printf(i ? ",%.9g" : "%.9g", double(history.Peaks[i]));
        std::printf("]}\n");
    }
    if (!out.empty()) {
        if (width == 0 || height == 0) {
            std::fprintf(stderr, "qcscene: level-strip: an empty picture is not written\n");
            return 1;
        }
        const std::ptrdiff_t row = std::ptrdiff_t(width) * 4;
        // The vector starts as zeros, which is the background that --transparent leaves when Draw
        // is told not to clear.
        std::vector<std::uint8_t> pixels(std::size_t(row) * std::size_t(height));
        // For a bottom-up picture the top row is the last one in memory. At 400 x 100 a row is
        // 1600 bytes, so top lies 99 * 1600 = 158400 bytes in and the stride is -1600.
        std::uint8_t* top = bottomUp ? pixels.data() + (height - 1) * row : pixels.data();
        const std::ptrdiff_t stride = bottomUp ? -row : row;
        history.Draw(top, stride, width, height, !transparent, 0xFF000000, now);
        std::vector<std::uint8_t> bytes;
        // Gets the same top and stride as Draw, so the PNG comes out the right way up in both
        // layouts.
        if (!imgkit::EncodePng(top, width, height, stride, bytes)) {
            std::fprintf(stderr, "qcscene: level-strip: the picture was not encoded\n");
            return 1;
        }
        std::ofstream file(out, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // One test covers a file that didn't open and a write that failed, since the stream's
        // error state stays set.
        if (!file) {
            std::fprintf(stderr, "qcscene: level-strip: '%s' not written\n", out.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

// The switches are listed here, in Usage and in the parser of LevelStrip; a new one has to go into
// all three.
QCSCENE_COMMAND("level-strip",
                "--src FILE.wav --now MS [--resolution R] [--mixing M] [--width W --height H] "
                "[--out OUT.png] [--dump-peaks] [--no-antialias] [--per-pixel] [--transparent] "
                "[--bottom-up]",
                LevelStrip);
