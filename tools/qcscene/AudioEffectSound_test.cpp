// qcscene audio-mix --effect: the sound of the colouring effects on ffmpeg-made fixtures, measured
// with numpy (audio_effect_oracle.py) and sox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// Runs the qcscene and qcexport programs as child processes and checks the sound they write, not
// their code paths. Every test starts from the WAV fixtures that SetUp has ffmpeg make, mixes one
// of them through Mix or a command line of its own, and then measures the result with Oracle,
// RmsLevel, sox or a raw sample comparison. The steps hand data to each other through files in the
// test directory, so an output has to be measured before another mix writes to the same name.
const char* const kPython = "/usr/bin/python3";

// Mix and RmsLevel call this themselves and take bare file names, while Oracle passes its
// arguments on as they are and needs the full path.
std::string Work(const std::string& name) {
    return (qc::test::TestRoot() / name).string();
}

class AudioEffectSound : public ::testing::Test {
protected:
    // The fixtures, made in this test's own directory.
    static bool MakeFixtures() {
        // One ffmpeg run per fixture. -y overwrites a file left by an earlier test, and -ac 2
        // spreads a mono source over both channels.
        auto make = [](const std::string& source, const std::string& name, int channels = 1) {
            return RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-ac",
                               std::to_string(channels), "-c:a", "pcm_s16le", Work(name)})
                       .exitCode == 0;
        };
        // Joins the tones into one expression: {50, 100} at 0.15 gives
        // "0.150000*sin(2*PI*50*t)+0.150000*sin(2*PI*100*t)". The amplitudes add up, so the five
        // tones peak at no more than 0.75 of full scale.
        auto sines = [](std::initializer_list<int> hz, double amplitude) {
            std::string e;
            for (int f : hz)
                e += (e.empty() ? "" : "+") + std::to_string(amplitude) + "*sin(2*PI*" +
                     std::to_string(f) + "*t)";
            return "aevalsrc=" + e + ":s=44100:d=5";
        };
        // The chain stops at the first fixture that fails. The multitone's low amplitude leaves
        // room for the equalizer test: with that test's gains the ten tones add up to about 0.45.
        // The impulse is the single sample 4410, 0.1 s at 44100 Hz, and its commas are escaped
        // because a bare comma separates filters. The fixed seeds make the noise repeatable.
        return make(sines({50, 100, 1000, 5000, 10000}, 0.15), "tones.wav") &&
               make(sines({70, 180, 320, 600, 1000, 3000, 6000, 12000, 14000, 16000}, 0.0316228),
                    "multitone.wav") &&
               make("aevalsrc=if(eq(n\\,4410)\\,0.5\\,0):s=44100:d=5", "impulse.wav") &&
               make("anoisesrc=color=pink:r=44100:d=5:a=0.05:seed=7", "pink.wav") &&
               make(sines({1000}, 0.5012), "sine6.wav") &&
               make("aevalsrc=0.25*sin(2*PI*440*t)+0.25*sin(2*PI*1900*t)|0.3*sin(2*PI*660*t)"
                    ":s=44100:d=5",
                    "stereo.wav", 2) &&
               make("aevalsrc=sin(2*PI*440*t)|sin(2*PI*660*t):s=44100:d=5", "full.wav", 2) &&
               make("sine=f=440:r=44100:d=5", "tone2.wav", 2) &&
               make("anoisesrc=c=pink:a=0.3:r=44100:d=5:seed=7", "noise2.wav", 2);
    }
    // The tools are checked first because MakeFixtures already runs ffmpeg. A fatal failure here
    // keeps the test body from running.
    void SetUp() override {
        QC_REQUIRE_TOOL("ffmpeg");
        QC_REQUIRE_TOOL("sox");
        QC_REQUIRE_TOOL(kPython);
        ASSERT_TRUE(MakeFixtures());
    }
    // The 5 s object of SRC with the effects, mixed into OUT.
    static void Mix(const std::string& src, std::vector<std::string> effects,
                    const std::string& out, int channels = 1,
                    const std::string& object = ":start=0:dur=5000") {
        // The object text is appended straight to the path, so a caller that passes its own
        // replaces the default start and duration as well. The scene stays 5000 ms long even when
        // the object is shorter.
        std::vector<std::string> argv{(qc::test::BinaryDir() / "tools/qcscene/qcscene").string(),
                                      "audio-mix",
                                      "--rate",
                                      "44100",
                                      "--channels",
                                      std::to_string(channels),
                                      "--scene-ms",
                                      "5000",
                                      "--obj",
                                      "audio:" + Work(src) + object};
        // The effects are passed in list order, and an empty list gives the plain mix that other
        // results are compared with.
        for (const std::string& e : effects)
            argv.insert(argv.end(), {"--effect", e});
        argv.insert(argv.end(), {"--out", Work(out)});
        auto run = RunCommand(argv);
        // A failed assertion leaves Mix but not the calling test, which goes on to its
        // measurements.
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    static std::vector<double> Oracle(std::vector<std::string> args) {
        // The caller's first argument is the script's mode, such as "tones" or "same"; the
        // interpreter and the script path go in front of it.
        args.insert(
            args.begin(),
            {kPython, (qc::test::SourceDir() / "tools/qcscene/audio_effect_oracle.py").string()});
        auto run = RunCommand(args);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<double> values;
        std::istringstream in(run.out);
        // Reading ends at the first token that is not a number, so callers check the count before
        // they index the values.
        for (double v; in >> v;)
            values.push_back(v);
        return values;
    }
    // Measures 3 s starting at 1 s, which leaves out the start and the end of the 5 s files. The
    // stats effect of sox reports on standard error, hence run.err.
    static double RmsLevel(const std::string& wav) {
        auto run = RunCommand({"sox", Work(wav), "-n", "trim", "1", "3", "stats"});
        const auto at = run.err.find("RMS lev dB");
        // The label is 10 characters long; atof skips the blanks after it and reads the first
        // column, the overall level. A missing label gives 0.
        return at == std::string::npos ? 0 : std::atof(run.err.c_str() + at + 10);
    }
};

TEST_F(AudioEffectSound, FiltersShapeTheirBands) {
    // Tones at 50, 100, 1000, 5000 and 10000 Hz: each band's change and its tolerance (a tolerance
    // of 0 asks for "at least this far down").
    struct Case {
        const char* effect;
        double change[5];
        // In the low pass row 50 Hz may change by 1 dB and 1000 Hz by 9 dB, the 99 leaves 5000 Hz
        // practically unchecked, and the 0 makes 10000 Hz a one-sided check: -30 dB or lower.
        double tolerance[5];
    } cases[] = {
        {"2008:AudioFrequency=10000", {0, 0, 0, 0, -30}, {1, 0.5, 9, 99, 0}},    // low pass
        {"2009:AudioFrequency=10000", {-30, -30, 0, 0, 0}, {0, 0, 9, 0.5, 0.5}}, // high pass
        {"2007:AudioFrequency=10000", {0, 0, -20, 0, 0}, {1, 1, 0, 1, 1}},       // notch
        {"2010:AudioFrequency=10000", {0, -12, 0, 0, -12}, {99, 0, 1, 99, 0}},   // band pass
        {"2011:AudioFrequency=2000:dbGain=50", {5, 0, 0, 0, 0}, {0.5, 99, 99, 0.5, 0.5}},
        {"2013:AudioFrequency=100000:dbGain=50", {0, 0, 5, 0, 0}, {1, 1, 0.5, 1, 1}},
    };
    for (const Case& c : cases) {
        // All cases share one output file, so it is measured before the next case mixes.
        Mix("tones.wav", {c.effect}, "filtered.wav");
        const auto got = Oracle({"tones", Work("tones.wav"), Work("filtered.wav"), "50", "100",
                                 "1000", "5000", "10000"});
        ASSERT_EQ(got.size(), 5u) << c.effect;
        for (int i = 0; i < 5; ++i) {
            if (c.tolerance[i] == 0)
                EXPECT_LE(got[std::size_t(i)], c.change[i]) << c.effect << " tone " << i;
            else
                EXPECT_NEAR(got[std::size_t(i)], c.change[i], c.tolerance[i])
                    << c.effect << " tone " << i;
        }
    }
}

TEST_F(AudioEffectSound, EqualizerBandsGetTheirGains) {
    // Three lists run in the same order: these gains, the effect's gains= values and the tone
    // frequencies given to Oracle. The fifth entry, for example, expects +12 dB at 1000 Hz.
    const double gains[] = {6, -6, 6, -6, 12, -12, 6, 0, 0, 0};
    Mix("multitone.wav", {"2006:gains=6,-6,6,-6,12,-12,6,0,0,0"}, "equalized.wav");
    const auto got = Oracle({"tones", Work("multitone.wav"), Work("equalized.wav"), "70", "180",
                             "320", "600", "1000", "3000", "6000", "12000", "14000", "16000"});
    ASSERT_EQ(got.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(got[std::size_t(i)], gains[i], 1.5) << "band " << i;
    // Ten zero gains have to leave the sound practically as it is without an effect. The check is
    // an upper bound on the difference, so tiny rounding differences pass.
    Mix("multitone.wav", {}, "plain.wav");
    Mix("multitone.wav", {"2006:gains=0,0,0,0,0,0,0,0,0,0"}, "flat.wav");
    const auto diff = Oracle({"diff", Work("plain.wav"), Work("flat.wav")});
    ASSERT_EQ(diff.size(), 1u);
    EXPECT_LT(diff[0], -60);
}

TEST_F(AudioEffectSound, EchoAndDelayRepeatTheImpulse) {
    // The impulse at 0.1 s, its one reflection at 0.3 s at -5 dB.
    Mix("impulse.wav", {"2004"}, "echo.wav");
    auto got = Oracle({"peaks", Work("echo.wav"), "100"});
    // The values come in pairs, a sample position and a level, so four values mean the impulse and
    // exactly one repeat.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], 4410);
    // 0.3 s * 44100 = 13230. The level expected next is -5 dB as a factor: 10^(-5/20) = 0.562.
    EXPECT_EQ(got[2], 13230);
    EXPECT_NEAR(got[3], 0.562, 0.01);
    // Two reflections: the second 200 ms after the first.
    Mix("impulse.wav", {"2004:reflections=2"}, "echo2.wav");
    got = Oracle({"peaks", Work("echo2.wav"), "100"});
    ASSERT_EQ(got.size(), 6u);
    // 13230 + 8820 = 22050, with 8820 samples being 200 ms. The exact size of 6 above also rules
    // out a third repeat.
    EXPECT_EQ(got[4], 22050);
    // The delay's "Echo" preset: the first repeat 200 ms after the impulse.
    Mix("impulse.wav", {"2019:preset=3"}, "delay.wav");
    got = Oracle({"peaks", Work("delay.wav"), "100"});
    // The delay may go on repeating, so more peaks are accepted and just the first repeat is
    // checked.
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[2], 4410 + 8820);
    EXPECT_NEAR(got[3], 0.70, 0.01);
}

TEST_F(AudioEffectSound, GateCutsNoiseAndKeepsLoudTones) {
    Mix("pink.wav", {"2027"}, "gated-pink.wav");
    // Confirms the input level first, because the next check is relative to it: from -40 dB the
    // gated noise has to fall to about -58 dB or lower.
    EXPECT_NEAR(RmsLevel("pink.wav"), -40, 1);
    EXPECT_LE(RmsLevel("gated-pink.wav"), RmsLevel("pink.wav") - 18);
    Mix("sine6.wav", {"2027"}, "gated-sine.wav");
    // The sine peaks at -6 dB, about -9 dB RMS, and has to pass with at most 1 dB of change.
    EXPECT_NEAR(RmsLevel("gated-sine.wav"), RmsLevel("sine6.wav"), 1);
}

// A reverse child over the whole object and an owner played backwards each give sox's reversal,
// but for the first 0.5 ms: the content's end fade comes before the reversal.
TEST_F(AudioEffectSound, ReverseAndBackwardsPlayTheSourceBackwards) {
    ASSERT_EQ(RunCommand({"sox", Work("noise2.wav"), Work("sox-reverse.wav"), "reverse"}).exitCode,
              0);
    // Smoothing is switched off because blended edges would differ from sox's plain reversal.
    Mix("noise2.wav", {"2015:start=0:dur=5000:SmoothEnabled=0"}, "reverse-child.wav", 2);
    // Here the reversal is an option of the object itself and no effect is given.
    Mix("noise2.wav", {}, "backwards.wav", 2, ":start=0:dur=5000:backwards");
    for (const char* out : {"reverse-child.wav", "backwards.wav"}) {
        const auto same = Oracle({"same", Work("sox-reverse.wav"), Work(out), "0.5"});
        ASSERT_EQ(same.size(), 2u) << out;
        EXPECT_EQ(same[0], 0) << out;
        EXPECT_EQ(same[1], 0) << out;
    }
}

TEST_F(AudioEffectSound, PitchShiftsAnOctaveAndKeepsTheLength) {
    // 1200 has to move the tone up an octave, 440 to 880 Hz. An octave is 12 semitones, so the
    // value counts hundredths of a semitone.
    Mix("tone2.wav", {"2025:start=0:dur=5000:Semitones=1200"}, "octave.wav", 2);
    const auto peak = Oracle({"peak", Work("octave.wav"), "1", "4"});
    ASSERT_EQ(peak.size(), 2u);
    EXPECT_NEAR(peak[0], 880, 2);
    EXPECT_GE(peak[1], 20);
    // soxi -s prints the number of samples, so comparing the two outputs as text compares the
    // lengths exactly.
    EXPECT_EQ(RunCommand({"soxi", "-s", Work("octave.wav")}).out,
              RunCommand({"soxi", "-s", Work("tone2.wav")}).out);
}

// An owner at 200 % over 2.5 s: the tempo change keeps the pitch, the rate change doubles it; both
// sound to the end of the object.
TEST_F(AudioEffectSound, OwnerSpeedChangesTempoOrRate) {
    struct Case {
        const char* stretch;
        double tone;
    } cases[] = {{"1", 440}, {"2", 880}};
    for (const Case& c : cases) {
        // The speed belongs to the object, so it goes into the object text and the effect list
        // stays empty. At 200 % the 5 s source fills exactly 2.5 s.
        Mix("tone2.wav", {}, "speed.wav", 2,
            std::string(":start=0:dur=2500:speed=200:stretch=") + c.stretch);
        const auto peak = Oracle({"peak", Work("speed.wav"), "0.2", "2.3"});
        ASSERT_EQ(peak.size(), 2u) << c.stretch;
        EXPECT_NEAR(peak[0], c.tone, 2) << c.stretch;
        // The sound has to reach within 1 ms of the object's end at 2.5 s; a stretch that ran out
        // early would end in silence and fail.
        const auto last = Oracle({"last", Work("speed.wav"), "100"});
        ASSERT_EQ(last.size(), 1u) << c.stretch;
        EXPECT_GE(last[0], 2.499) << c.stretch;
    }
}

// Speech at 150 % tempo keeps its integrated loudness.
TEST_F(AudioEffectSound, FasterSpeechKeepsItsLoudness) {
    QC_REQUIRE_TOOL("espeak-ng");
    ASSERT_EQ(RunCommand({"espeak-ng", "-w", Work("spoken.wav"),
                          "The quick brown fox jumps over the lazy dog, then rests a while."})
                  .exitCode,
              0);
    // Brings the speech to the mix's rate and channel count. Padding by 5 s and then trimming to 5
    // s gives the full length however long the spoken sentence is.
    ASSERT_EQ(RunCommand({"sox", Work("spoken.wav"), "-r", "44100", "-c", "2", Work("speech.wav"),
                          "pad", "0", "5", "trim", "0", "5"})
                  .exitCode,
              0);
    // The value is in tenths of a percent: 1500 is 150 %.
    Mix("speech.wav", {"2023:start=0:dur=5000:Speed=1500"}, "speech-fast.wav", 2);
    auto loudness = [](const std::string& wav) {
        auto run = RunCommand({"ffmpeg", "-hide_banner", "-nostats", "-i", Work(wav), "-af",
                               "ebur128", "-f", "null", "-"});
        // ebur128 logs running values before its summary, so the last " I:" is the integrated
        // loudness of the whole file.
        const auto at = run.err.rfind(" I:");
        return at == std::string::npos ? 0.0 : std::atof(run.err.c_str() + at + 3);
    };
    const double source = loudness("speech.wav"), fast = loudness("speech-fast.wav");
    // A failed measurement returns 0, and two of them would agree with each other below; this
    // check rules that out.
    EXPECT_LT(source, -5);
    EXPECT_NEAR(fast, source, 1);
}

// Over 1-3 s of the object: the rest equals the effect-free mix, the zone differs, the length
// stays and a full-scale sine saturates instead of wrapping.
TEST_F(AudioEffectSound, ModulationEffectsChangeOnlyTheirZone) {
    // The effect-free mixes are made once and serve as the reference for every effect in the loop.
    Mix("stereo.wav", {}, "stereo-plain.wav", 2);
    Mix("full.wav", {}, "full-plain.wav", 2);
    const auto frames = RunCommand({"soxi", "-s", Work("stereo.wav")}).out;
    for (const char* effect : {"2017", "2016", "2020", "2022", "2021", "2014", "2026"}) {
        const std::string spec = std::string(effect) + ":start=1000:dur=2000";
        Mix("stereo.wav", {spec}, "zoned.wav", 2);
        Mix("full.wav", {spec}, "zoned-full.wav", 2);
        EXPECT_EQ(RunCommand({"soxi", "-s", Work("zoned.wav")}).out, frames) << effect;
        // From 1.02 s to 2.98 s: inside the zone's 20 ms smoothing edges.
        const auto zone =
            Oracle({"zone", Work("stereo-plain.wav"), Work("zoned.wav"), "1.02", "2.98"});
        ASSERT_EQ(zone.size(), 3u) << effect;
        // Measured over the full 1-3 s zone, so that changes within the smoothing edges do not
        // count as changes outside it.
        const auto outside =
            Oracle({"zone", Work("stereo-plain.wav"), Work("zoned.wav"), "1", "3"});
        ASSERT_EQ(outside.size(), 3u) << effect;
        EXPECT_EQ(outside[0], 0) << effect;
        EXPECT_GT(zone[1], -40) << effect;
        // A full-scale 660 Hz sine moves by about 3100 at most from one sample to the next, so the
        // limit of 40000 leaves the effects ample room and still catches a wrap.
        const auto full =
            Oracle({"zone", Work("full-plain.wav"), Work("zoned-full.wav"), "1", "3"});
        ASSERT_EQ(full.size(), 3u) << effect;
        EXPECT_LT(full[2], 40000) << effect; // a wrapped sample would jump by about 65536
    }
}

// The export of a project whose audio object has an equalizer child (+12 dB at 1 kHz) carries the
// sound of audio-mix at the profile's 30 fps byte for byte.
TEST_F(AudioEffectSound, ExportCarriesTheEqualizedSound) {
    const std::string dir = Work("export");
    const std::string qcexport = (qc::test::BinaryDir() / "tools/qcexport/qcexport").string();
    ASSERT_EQ(RunCommand({"mkdir", "-p", dir}).exitCode, 0);
    // Written before the project is made and exported; the comparison mixes below read this same
    // file.
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "aevalsrc=0.2*sin(2*PI*1000*t)+0.2*sin(2*PI*300*t)|0.2*sin(2*PI*1000*t)"
                          ":s=44100:d=2",
                          "-c:a", "pcm_s16le", dir + "/tone.wav"})
                  .exitCode,
              0);
    auto made = RunCommand({qcexport, "--make-fixture", "audio-eq", dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto exported = RunCommand(
        {qcexport, "--project", dir + "/audio-eq.vproj", "--profile",
         (qc::test::SourceDir() / "tools/qcexport/fixtures/ffv1-flac-44100.xml").string(),
         "--out-folder", dir + "/out"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // Decoded to headerless 16-bit samples, as in pcm below, so the two containers play no part in
    // the comparison.
    const auto track =
        RunCommand({"ffmpeg", "-v", "error", "-i", dir + "/out/Project 0 - Audio.mkv", "-map",
                    "0:a", "-f", "s16le", "-"});
    ASSERT_EQ(track.exitCode, 0) << track.err;
    auto pcm = [&](std::vector<std::string> effects, const std::string& name) {
        std::vector<std::string> argv{(qc::test::BinaryDir() / "tools/qcscene/qcscene").string(),
                                      "audio-mix",
                                      "--rate",
                                      "44100",
                                      "--channels",
                                      "2",
                                      "--scene-ms",
                                      "2000",
                                      "--fps",
                                      "30",
                                      "--obj",
                                      "audio:" + dir + "/tone.wav:start=0:dur=2000"};
        for (const std::string& e : effects)
            argv.insert(argv.end(), {"--effect", e});
        argv.insert(argv.end(), {"--out", dir + "/" + name});
        EXPECT_EQ(RunCommand(argv).exitCode, 0);
        return RunCommand({"ffmpeg", "-v", "error", "-i", dir + "/" + name, "-f", "s16le", "-"})
            .out;
    };
    const std::string mixed = pcm({"2006:gains=0,0,0,0,12,0,0,0,0,0"}, "mixed.wav");
    // 2 s at 44100 Hz are 88200 frames of 2 channels with 2 bytes each, 352800 bytes.
    EXPECT_EQ(track.out.size(), 2u * 2 * 88200);
    // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of kilobytes of
    // binary data.
    EXPECT_TRUE(track.out == mixed);
    EXPECT_FALSE(track.out == pcm({}, "plain.wav")); // the equalizer is heard
}

// The export of the audio fixture (a fade-in, a -6 dB span and a reversed span on noise at
// 0.5-5.5 s of a 6 s scene) carries the sound of audio-mix at the profile's 30 fps byte for byte.
TEST_F(AudioEffectSound, ExportCarriesFadeVolumeAndReverse) {
    const std::string dir = Work("export-audio");
    ASSERT_EQ(RunCommand({"mkdir", "-p", dir}).exitCode, 0);
    ASSERT_EQ(RunCommand({"cp", Work("noise2.wav"), dir + "/noise.wav"}).exitCode, 0);
    const std::string qcexport = (qc::test::BinaryDir() / "tools/qcexport/qcexport").string();
    auto made = RunCommand({qcexport, "--make-fixture", "audio", dir});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto exported = RunCommand(
        {qcexport, "--project", dir + "/audio.vproj", "--join", "--profile",
         (qc::test::SourceDir() / "tools/qcexport/fixtures/ffv1-flac-44100.xml").string(),
         "--out-folder", dir + "/out"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // Takes the first file in the output folder, so the test does not depend on the exported
    // file's name. The folder is passed as $0 and needs no quoting of its own.
    const auto listed = RunCommand({"sh", "-c", "ls \"$0\"/out/*", dir});
    const std::string file = listed.out.substr(0, listed.out.find('\n'));
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-i", file, "-map", "0:a", "-c:a",
                          "pcm_s16le", dir + "/track.wav"})
                  .exitCode,
              0);
    const std::string qcscene = (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
    // Effect times count from the object's start at 500 ms: the volume span at 1500 ms lies at
    // 2.0-3.0 s of the scene, and the reversed span at 3000 ms lies at 3.5-4.5 s.
    auto mix = RunCommand({qcscene,      "audio-mix",
                           "--rate",     "44100",
                           "--channels", "2",
                           "--scene-ms", "6000",
                           "--fps",      "30",
                           "--obj",      "audio:" + dir + "/noise.wav:start=500:dur=5000",
                           "--effect",   "2001:start=0:dur=1000",
                           "--effect",   "2003:start=1500:dur=1000:AudioVolume=-6",
                           "--effect",   "2015:start=3000:dur=1000",
                           "--out",      dir + "/mixed.wav"});
    ASSERT_EQ(mix.exitCode, 0) << mix.err;
    const auto same = Oracle({"same", dir + "/mixed.wav", dir + "/track.wav", "0"});
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0], 0);
    EXPECT_EQ(same[1], 0);
    // The first 0.5 s are silent, the -6 dB span is 6 dB down, the reversed span is sox's
    // reversal inside its 20 ms smoothing edges.
    auto rms = [&](const std::string& wav, const std::string& from, const std::string& length) {
        // Unlike RmsLevel this takes a full path and a window. For pure silence sox prints -inf,
        // which atof turns into minus infinity, so the -120 check passes.
        auto run = RunCommand({"sox", wav, "-n", "trim", from, length, "stats"});
        const auto at = run.err.find("RMS lev dB");
        return at == std::string::npos ? 0 : std::atof(run.err.c_str() + at + 10);
    };
    EXPECT_LT(rms(dir + "/track.wav", "0", "0.5"), -120);
    // Track time 2.05 s is source time 1.55 s because of the 0.5 s offset, and the 0.9 s window
    // keeps 50 ms clear of both ends of the span. Half the amplitude is -6.02 dB; the tolerance
    // also admits an exact -6 dB.
    EXPECT_NEAR(rms(dir + "/track.wav", "2.05", "0.9"),
                rms(dir + "/noise.wav", "1.55", "0.9") - 6.02, 0.05);
    // Trimming comes before reversing, so this is source second 3 to 4 played backwards, to be
    // matched with track second 3.5 to 4.5.
    ASSERT_EQ(
        RunCommand({"sox", dir + "/noise.wav", dir + "/span.wav", "trim", "3", "1", "reverse"})
            .exitCode,
        0);
    ASSERT_EQ(
        RunCommand({"sox", dir + "/track.wav", dir + "/played.wav", "trim", "3.5", "1"}).exitCode,
        0);
    // Compares from 20 to 980 ms of the 1 s span, which leaves the smoothed edges out.
    const auto inside = Oracle({"same", dir + "/span.wav", dir + "/played.wav", "20", "980"});
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(inside[0], 0);
}

} // namespace
