// qcmedia play against ffmpeg's own decode: every presented frame's BGRA MD5 is ffmpeg's framemd5
// of the frame for that time, and the sound the disk driver wrote is ffmpeg's PCM as one unbroken
// run with silence around it (main frequency checked with numpy).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "TestEnvironment.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using qc::test::FindTool;
using qc::test::RunCommand;

// Runs the qcmedia tool as a child process on a clip ffmpeg has just generated, and compares what
// it reports with ffmpeg's decode of the same clip. The fixture builds the clip and a reference
// list of frame times and hashes; each play turns the tool's printed lines into this struct, which
// the tests then check. Sound takes a second path: SDL's disk driver writes it to a raw file, and
// a numpy script compares that file with ffmpeg's PCM.
struct Played {
    std::vector<std::pair<double, std::string>> frames;
    struct Event {
        int id;
        double position;
        bool offThread;
    };
    std::vector<Event> events;
    // Stays -1 when the tool prints no state line, so the checks for 0 or 2 fail instead of
    // passing by default.
    int state = -1;
    double position = -1;
};

// Reads word by word, not line by line: a known keyword consumes its fields, and other words are
// skipped. In event and state entries the word before the position is a label, read only to step
// over it. A later state entry overwrites an earlier one.
Played Parse(const std::string& out) {
    Played p;
    std::istringstream in(out);
    std::string word;
    while (in >> word) {
        if (word == "frame") {
            double ms;
            std::string md5;
            in >> ms >> md5;
            p.frames.emplace_back(ms, md5);
        } else if (word == "event") {
            Played::Event e;
            std::string pos, thread;
            in >> e.id >> pos >> e.position >> thread;
            e.offThread = thread == "off-thread";
            p.events.push_back(e);
        } else if (word == "state") {
            std::string pos;
            in >> p.state >> pos >> p.position;
        }
    }
    return p;
}

class PlayerOracleTest : public ::testing::Test {
protected:
    // A skip or a fatal failure here keeps the test body from running, so the tests can rely on a
    // full reference list.
    void SetUp() override {
        for (const char* tool : {"ffmpeg", "python3"})
            if (FindTool(tool).empty())
                GTEST_SKIP() << "outside tool not installed: " << tool;
        dir = qc::test::TestRoot();
        clip = (dir / "clip.mkv").string();
        // FFV1 is lossless and the pixels stay BGRA, so hashes of decoded frames can be compared
        // exactly. 25 frames a second for 3 s give 75 frames, 40 ms apart.
        auto made = RunCommand({FindTool("ffmpeg"),
                                "-v",
                                "error",
                                "-y",
                                "-f",
                                "lavfi",
                                "-i",
                                "testsrc=size=320x240:rate=25:duration=3",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=1000:sample_rate=48000:duration=3",
                                "-c:v",
                                "ffv1",
                                "-pix_fmt",
                                "bgra",
                                "-c:a",
                                "pcm_s16le",
                                "-ac",
                                "2",
                                clip});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // Frame md5s by their time in ms.
        auto md5 = RunCommand({FindTool("ffmpeg"), "-v", "error", "-i", clip, "-map", "0:v", "-f",
                               "framemd5", "-pix_fmt", "bgra", "-"});
        ASSERT_EQ(md5.exitCode, 0) << md5.err;
        std::istringstream lines(md5.out);
        std::string line;
        double num = 1, den = 1;
        while (std::getline(lines, line)) {
            // Must come before the skipping of '#' lines, which would drop the time base too. With
            // a time base of 1/1000, a pts of 40 becomes 40 * 1000 * 1 / 1000 = 40 ms.
            if (line.rfind("#tb 0: ", 0) == 0) {
                std::sscanf(line.c_str(), "#tb 0: %lf/%lf", &num, &den);
                continue;
            }
            if (line.empty() || line[0] == '#')
                continue;
            long long pts = 0;
            char hash[40] = {};
            // Takes the third field (pts) and the sixth (hash). Fields read with %* do not count
            // in the result, so a complete line gives 2.
            if (std::sscanf(line.c_str(), "%*[^,], %*[^,], %lld, %*[^,], %*[^,], %32s", &pts,
                            hash) == 2)
                reference.emplace_back(double(pts) * 1000.0 * num / den, hash);
        }
        ASSERT_EQ(reference.size(), 75u);
    }

    Played Play(std::vector<std::string> args, const std::string& audioFile) {
        // The child inherits these variables, so they are set before the run and removed after it.
        // An empty audioFile selects the dummy driver, which writes no file.
        setenv("SDL_AUDIODRIVER", audioFile.empty() ? "dummy" : "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
        std::vector<std::string> argv{
            (qc::test::BinaryDir() / "tools" / "qcmedia" / "qcmedia").string(), "play", clip};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = RunCommand(argv);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        // EXPECT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Parse(r.out);
    }

    // The index of the reference frame with this md5, or -1.
    int FrameOf(const std::string& md5) const {
        // The first match wins: identical frames would give the lowest index.
        for (std::size_t i = 0; i < reference.size(); ++i)
            if (reference[i].second == md5)
                return int(i);
        return -1;
    }

    // Runs numpy over the written sound against ffmpeg's: "run <ok> zeros <ok> freq <hz>
    // extra <frames>".
    std::string CheckSound(const std::string& raw) {
        const std::string ref = (dir / "ref.raw").string();
        auto r = RunCommand({FindTool("ffmpeg"), "-v", "error", "-y", "-i", clip, "-f", "s16le",
                             "-ac", "2", "-ar", "48000", ref});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Aligns the two recordings at their first non-zero values, since the sine itself may
        // begin with zeros. All-zero output prints "silent" and exits before any comparison. The
        // frequency is the strongest FFT bin of the left channel: with 144000 samples, bin 3000 is
        // 3000 * 48000 / 144000 = 1000 Hz.
        const char* script = R"(
import sys
import numpy as np
o = np.fromfile(sys.argv[1], dtype='<i2')
r = np.fromfile(sys.argv[2], dtype='<i2')
nz = np.nonzero(o)[0]
rz = np.nonzero(r)[0]
if len(nz) == 0:
    print('silent', len(o)); sys.exit(0)
off = int(nz[0] - rz[0])
run = off >= 0 and off + len(r) <= len(o) and np.array_equal(o[off:off + len(r)], r)
zeros = run and not o[:off].any() and not o[off + len(r):].any()
m = o[off:off + len(r)].reshape(-1, 2)[:, 0].astype(float)
f = np.abs(np.fft.rfft(m))
print('run', int(run), 'zeros', int(zeros), 'freq', np.argmax(f) * 48000.0 / len(m), 'frames',
      len(r) // 2)
)";
        auto py = RunCommand({"/usr/bin/python3", "-c", script, raw, ref});
        EXPECT_EQ(py.exitCode, 0) << py.err;
        return py.out;
    }

    fs::path dir;
    std::string clip;
    std::vector<std::pair<double, std::string>> reference;
};

TEST_F(PlayerOracleTest, PlaysEveryFrameAndTheSoundAsFfmpegDecodesThem) {
    const std::string raw = (dir / "out.raw").string();
    Played p = Play({}, raw);
    // Fatal, because the loop below indexes the 75 reference entries with the same i.
    ASSERT_EQ(p.frames.size(), 75u);
    for (std::size_t i = 0; i < p.frames.size(); ++i) {
        EXPECT_EQ(p.frames[i].first, reference[i].first) << i;
        EXPECT_EQ(p.frames[i].second, reference[i].second) << i;
        if (i > 0) {
            EXPECT_GT(p.frames[i].first, p.frames[i - 1].first);
        }
    }
    // As the search returns the first match, 74 also proves that no earlier frame has the same
    // hash.
    EXPECT_EQ(FrameOf(p.frames.back().second), 74);
    double last = -1;
    int ends = 0;
    for (auto& e : p.events) {
        EXPECT_TRUE(e.offThread) << e.id;
        // Positions of events with id 1 may repeat but not go back; id 3 must come exactly once.
        if (e.id == 1) {
            EXPECT_GE(e.position, last);
            last = e.position;
        }
        ends += e.id == 3;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(p.state, 0);
    // The tolerance is the length of one frame.
    EXPECT_NEAR(p.position, 3000, 40);

    std::istringstream sound(CheckSound(raw));
    std::string run, zeros, freq, frames;
    int runOk = 0, zerosOk = 0, count = 0;
    double hz = 0;
    sound >> run >> runOk >> zeros >> zerosOk >> freq >> hz >> frames >> count;
    EXPECT_EQ(run, "run");
    EXPECT_EQ(runOk, 1);
    EXPECT_EQ(zerosOk, 1);
    EXPECT_NEAR(hz, 1000, 2);
    EXPECT_EQ(count, 144000); // 3.0 s
}

TEST_F(PlayerOracleTest, SilentWithVolumeOffOrMuted) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--volume", "-10000"}, std::vector<std::string>{"--mute"}}) {
        const std::string raw = (dir / "silent.raw").string();
        Played p = Play(args, raw);
        EXPECT_EQ(p.frames.size(), 75u);
        // The picture must still be complete: only the sound is silenced.
        const std::string result = CheckSound(raw);
        EXPECT_EQ(result.rfind("silent", 0), 0u) << args[0] << ": " << result;
    }
}

TEST_F(PlayerOracleTest, CueSeekAndStepShowTheFrameOfTheTime) {
    Played p = Play({"--cue", "--seek", "2530"}, "");
    // Only one frame may be reported, so frame 0 must not show up before the sought one.
    ASSERT_EQ(p.frames.size(), 1u);
    // 2530 / 40 = 63.25, so the time falls within frame 63, which lasts from 2520 to 2560 ms.
    EXPECT_EQ(FrameOf(p.frames[0].second), 63);
    EXPECT_EQ(p.state, 2);
    // The steps are relative to the frame shown: 63, then 64, then back to 63.
    p = Play({"--cue", "--seek", "2530", "--step", "1", "--step", "-1"}, "");
    ASSERT_EQ(p.frames.size(), 3u);
    EXPECT_EQ(FrameOf(p.frames[1].second), 64);
    EXPECT_EQ(FrameOf(p.frames[2].second), 63);
    EXPECT_EQ(p.state, 2);
}

} // namespace
} // namespace media
