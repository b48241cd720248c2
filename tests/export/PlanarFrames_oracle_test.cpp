// A frame that one opaque source shows alone, pixel for pixel, reaches the encoder as the source's
// decoded picture; every other frame is drawn as before. Clips are made by ffmpeg, and ffmpeg
// judges the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "media/export/ProjectExport.h"
#include "media/export/SingleProfileManager.h"
#include "media/projectplayback/ExportFixtures.h"
#include "media/projectplayback/ProjectPlayback.h"
#include "pixel/image/BufferedImage.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/PropertyBag.h"

namespace {

namespace fs = std::filesystem;
using qc::test::RunCommand;

class PlanarFramesOracle : public ::testing::Test {
protected:
    void SetUp() override {
        ffmpeg = qc::test::FindTool("ffmpeg");
        if (ffmpeg.empty())
            GTEST_SKIP() << "ffmpeg missing";
        qc::app::RegisterProgramKinds();
        folder = qc::test::TestRoot();
    }
    // A clip of ffmpeg's testsrc2 in H.264 (or the codec given) at a size, rate and pixel format.
    std::string Clip(const std::string& name, const std::string& size, int rate, int frames,
                     const std::string& pixelFormat = "yuv420p",
                     const std::string& codec = "libx264") {
        return Clip(name, size, std::to_string(rate), frames, pixelFormat, codec);
    }
    std::string Clip(const std::string& name, const std::string& size, const std::string& rate,
                     int frames, const std::string& pixelFormat = "yuv420p",
                     const std::string& codec = "libx264") {
        const fs::path file = folder / name;
        std::string source = "testsrc2=size=" + size + ":rate=" + rate;
        if (pixelFormat == "rgba")
            source += ",format=rgba,colorchannelmixer=aa=0.5";
        auto made = RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", source,
                                "-frames:v", std::to_string(frames), "-c:v", codec, "-pix_fmt",
                                pixelFormat, file.string()});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return file.string();
    }
    // The MD5 of each decoded frame of a file, in its own pixel format.
    std::vector<std::string> FrameMd5(const fs::path& file, const std::string& filter = {}) {
        std::vector<std::string> argv = {ffmpeg, "-v", "error", "-i", file.string(), "-map", "0:v"};
        if (!filter.empty())
            argv.insert(argv.end(), {"-vf", filter});
        argv.insert(argv.end(), {"-f", "framemd5", "-"});
        auto r = RunCommand(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> frames;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != '#')
                frames.push_back(line.substr(line.rfind(' ') + 1));
        return frames;
    }
    // ffmpeg's PSNR (the mean over the planes, as it weighs them) of each frame of a against b,
    // b passed through a filter first.
    std::vector<double> Psnr(const fs::path& a, const fs::path& b, const std::string& filter) {
        const fs::path log = folder / "psnr.log";
        auto r = RunCommand({ffmpeg, "-v", "error", "-i", a.string(), "-i", b.string(), "-lavfi",
                             "[1:v]" + filter + "[b];[0:v][b]psnr=stats_file=" + log.string(), "-f",
                             "null", "-"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<double> frames;
        std::ifstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("psnr_avg:");
            if (at == std::string::npos)
                continue;
            const std::string value = line.substr(at + 9, line.find(' ', at) - at - 9);
            frames.push_back(value == "inf" ? INFINITY : std::stod(value));
        }
        return frames;
    }

    // An FFV1/FLAC profile in Matroska at a size, its pictures in an FFmpeg pixel format.
    media::Ref<media::IPropertyBag> Ffv1Profile(int width, int height, const std::string& pixels,
                                                const std::string& rate = "25") {
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Properties>\n"
            "<bag n=\"VideoStreamInfo\" f=\"1\">\n"
            "<format n=\"AVFormat\" kind=\"video\" CodecId=\"34\" Width=\"" +
            std::to_string(width) + "\" Height=\"" + std::to_string(height) +
            "\" PixelFormat=\"0\" FrameRate=\"" + rate + "\" />\n<v n=\"PixelFormat\">" + pixels +
            "</v>\n</bag>\n<bag n=\"AudioStreamInfo\" f=\"1\">\n"
            "<format n=\"AVFormat\" kind=\"audio\" CodecId=\"86031\" Channels=\"2\" "
            "ChannelMask=\"3\" SampleRate=\"48000\" BitsPerSample=\"16\" />\n</bag>\n"
            "<v n=\"ContainerType\" t=\"i32\">106</v>\n</Properties>\n";
        auto profile = media::CreatePropertyBag();
        const fs::path path =
            folder / ("ffv1-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
                      pixels + "-" + rate + ".xml");
        qc::test::WriteFileBytes(path, xml);
        EXPECT_TRUE(SUCCEEDED(profile->LoadFromFile(path.string())));
        return profile;
    }
    // Exports the project joined into folder/name with the profile; the file written, or empty.
    fs::path Export(qc::project::CProject& p, media::IPropertyBag* profile,
                    const std::string& name) {
        p.BuildProject(qc::project::CProject::kBuildExport, nullptr, 0);
        qc::exporting::ExportSettings settings;
        settings.join = true;
        settings.extension = ".mkv";
        settings.outputFolder = (folder / name).string();
        fs::create_directories(settings.outputFolder);
        qc::exporting::CSingleProfileManager manager(media::Ref<media::IPropertyBag>(profile), 106);
        qc::exporting::CProjectExport run(&manager, settings);
        fs::path written;
        if (run.ApplyFileEmulatorFile(p, nullptr, qc::CreateProjectExportSource) == 1u &&
            run.Convert(profile, 106) == 0 && run.GetWrittenFiles().size() == 1u)
            written = run.GetWrittenFiles().front();
        p.ReloadChangedResources(qc::project::CProject::kBuildExport, nullptr);
        return written;
    }

    // Where each frame is found among the reference's ("-" where it is not), as text.
    static std::string SourceIndices(const std::vector<std::string>& frames,
                                     const std::vector<std::string>& reference) {
        std::string out;
        for (const std::string& f : frames) {
            const auto at = std::find(reference.begin(), reference.end(), f);
            out += (at == reference.end() ? std::string("-")
                                          : std::to_string(at - reference.begin())) +
                   " ";
        }
        return out;
    }

    std::string ffmpeg;
    fs::path folder;
};

// Per frame: 'P' for a planar frame of the source, 'D' for a drawn one, as the export's source
// gives them to a consumer that takes planar frames (or to one that does not ask).
TEST_F(PlanarFramesOracle, OnlyFramesOfOnePlainFullFrameSourceComeAsDecoded) {
    constexpr int kFrames = 10;
    const std::string plain = Clip("plain.mkv", "320x240", 25, kFrames);
    const std::string large = Clip("large.mkv", "640x480", 25, kFrames);
    const std::string faster = Clip("faster.mkv", "320x240", 30, kFrames + 2);
    const std::string alpha = Clip("alpha.mkv", "320x240", 25, kFrames, "rgba", "png");
    const std::string full = Clip("full.mkv", "320x240", 25, kFrames, "yuvj420p");
    struct Case {
        const char* name;
        std::vector<qc::VideoLayerSetup> layers;
        bool asked;
        const char* frames;
    };
    const auto layer = [](const std::string& clip, double left, double top, int opacity = 1000,
                          int mixOut = 0) {
        return qc::VideoLayerSetup{clip, left, top, 320, 240, opacity, mixOut};
    };
    // clang-format off
    const Case cases[] = {
        {"plain full frame",        {layer(plain, 0, 0)},                   true,  "PPPPPPPPPP"},
        {"not asked for",           {layer(plain, 0, 0)},                   false, "DDDDDDDDDD"},
        {"a mix-out's fade",        {layer(plain, 0, 0, 1000, 4)},          true,  "PPPPPPDDDD"},
        {"opacity below full",      {layer(plain, 0, 0, 999)},              true,  "DDDDDDDDDD"},
        {"offset by a pixel",       {layer(plain, 1, 0)},                   true,  "DDDDDDDDDD"},
        {"between pixels",          {layer(plain, 0, 0.5)},                 true,  "DDDDDDDDDD"},
        {"another size",            {layer(large, 0, 0)},                   true,  "DDDDDDDDDD"},
        {"another rate",            {layer(faster, 0, 0)},                  true,  "DDDDDDDDDD"},
        {"alpha in the source",     {layer(alpha, 0, 0)},                   true,  "DDDDDDDDDD"},
        {"full-range source",       {layer(full, 0, 0)},                    true,  "DDDDDDDDDD"},
        {"two layers",              {layer(plain, 0, 0), layer(plain, 0, 0)}, true, "DDDDDDDDDD"},
    };
    // clang-format on
    for (const Case& c : cases) {
        qc::VideoLayersSetup setup;
        setup.frames = kFrames;
        setup.layers = c.layers;
        qc::project::ProjectRef p = qc::MakeVideoLayersFixture(setup);
        ASSERT_TRUE(p) << c.name;
        p->BuildProject(qc::project::CProject::kBuildExport, nullptr, 0);
        media::Ref<qc::CFileEmulator> emulator;
        ASSERT_EQ(qc::CreateProjectEmulator(*p, nullptr, emulator), S_OK);
        if (c.asked) {
            ASSERT_EQ(emulator->PutProperty("PlanarFrames", media::Value(std::int32_t(1))), S_OK);
        }
        ASSERT_EQ(emulator->Start(nullptr), S_OK);
        std::string kinds;
        for (int n = 0; n < kFrames; ++n) {
            media::Ref<media::Object> got;
            ASSERT_EQ(emulator->ReadVideoFrame(got), S_OK);
            auto frame = media::Query<media::IVideoFrame>(got);
            ASSERT_TRUE(frame) << c.name << " frame " << n;
            EXPECT_EQ(frame->GetWidth(), 320);
            const bool planar = frame->GetPixelFormat() == 0;
            kinds += planar ? 'P' : 'D';
            // A planar frame is opaque, carries the time of its place and names its matrix.
            auto times = media::Query<media::IMediaSample>(got);
            ASSERT_TRUE(times);
            EXPECT_NEAR(times->GetStart(), n * 40.0, 1e-6) << c.name << " frame " << n;
            if (planar) {
                EXPECT_EQ(frame->GetFlags() & media::kFrameHasAlpha, 0u);
                EXPECT_EQ(media::FrameMatrix(frame->GetFlags()), 6) << c.name; // BT.601
            }
        }
        EXPECT_EQ(kinds, c.frames) << c.name;
        emulator->Stop();
        p->ReloadChangedResources(qc::project::CProject::kBuildExport, nullptr);
    }
}

// A clip that fades out at its end, exported losslessly (FFV1): the faded frames are the scene's
// own drawing byte for byte (in BGRA); the plain frames are the source's decoded pictures, exactly
// at 320 x 240 (BT.601 in and out, in 4:2:0), in BT.709 at 1280 x 720 as ffmpeg's colormatrix
// makes them, and within 45 dB of the scene's drawing of them.
TEST_F(PlanarFramesOracle, DrawnFramesStayAndPlainFramesAreTheSourceDecoded) {
    constexpr int kFrames = 16, kFade = 6, kPlain = kFrames - kFade;
    // clang-format off
    const struct { int width, height; const char* pixels; } cases[] = {
        {320, 240, "bgra"}, {320, 240, "yuv420p"}, {1280, 720, "yuv420p"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string name = size + "-" + c.pixels;
        const std::string clip = Clip("clip-" + size + ".mkv", size, 25, kFrames);
        qc::VideoLayersSetup setup;
        setup.width = c.width;
        setup.height = c.height;
        setup.frames = kFrames;
        setup.layers = {{clip, 0, 0, double(c.width), double(c.height), 1000, kFade}};
        qc::project::ProjectRef p = qc::MakeVideoLayersFixture(setup);
        ASSERT_TRUE(p) << name;
        auto profile = Ffv1Profile(c.width, c.height, c.pixels);
        const fs::path output = Export(*p, profile.Get(), name);
        ASSERT_FALSE(output.empty()) << name;

        if (std::string(c.pixels) == "bgra") {
            auto decoded = RunCommand({ffmpeg, "-v", "error", "-i", output.string(), "-map", "0:v",
                                       "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
            ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
            const std::size_t bytes = std::size_t(c.width) * c.height * 4;
            ASSERT_EQ(decoded.out.size(), bytes * kFrames);
            // The scene's own drawing, as exports draw (another copy of the project).
            qc::project::ProjectRef q = qc::MakeVideoLayersFixture(setup);
            ASSERT_TRUE(q);
            auto& scene = *dynamic_cast<qc::project::CScene*>(q->GetScene(0).Get());
            qc::PlaybackSceneRef host = qc::MakePlaybackScene(scene);
            CObjectsContainer& container = *scene.GetContainer();
            container.SetContainerMode(2);
            for (int n = 0; n < kFrames; ++n) {
                container.SetCurrentTime(n, false);
                qc::pixel::CBufferedImage frame;
                ASSERT_TRUE(frame.Create(c.width, c.height, 32, true));
                container.PrepareObjects(&frame, 1.0, 0, true, false, true, true, true);
                std::string own;
                for (int row = 0; row < c.height; ++row)
                    own.append(reinterpret_cast<const char*>(frame.Pixels() +
                                                             std::ptrdiff_t(row) * frame.Stride()),
                               std::size_t(c.width) * 4);
                const std::string exported = decoded.out.substr(bytes * std::size_t(n), bytes);
                if (n >= kPlain) {
                    EXPECT_TRUE(exported == own) << name << " frame " << n;
                    continue;
                }
                double squares = 0;
                for (std::size_t i = 0; i < bytes; ++i)
                    if (i % 4 != 3) {
                        const double d = double(std::uint8_t(exported[i])) - std::uint8_t(own[i]);
                        squares += d * d;
                    }
                const double mse = squares / (double(bytes) * 3 / 4);
                const double psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : INFINITY;
                EXPECT_GE(psnr, 45.0) << name << " frame " << n;
            }
            continue;
        }
        const bool hd = c.height > 576;
        const std::vector<std::string> exported = FrameMd5(output);
        const std::vector<std::string> source = FrameMd5(clip);
        const std::vector<double> againstSource =
            Psnr(output, clip, hd ? "colormatrix=bt601:bt709" : "null");
        ASSERT_EQ(exported.size(), std::size_t(kFrames)) << name;
        ASSERT_EQ(againstSource.size(), std::size_t(kFrames)) << name;
        for (int n = 0; n < kPlain; ++n) {
            if (!hd) {
                EXPECT_EQ(exported[std::size_t(n)], source[std::size_t(n)]) << "frame " << n;
            }
            EXPECT_GE(againstSource[std::size_t(n)], hd ? 48.0 : INFINITY) << name << " " << n;
        }
        // The fade is drawn: far from the source at its end.
        EXPECT_LT(againstSource.back(), 30.0) << name;
    }
}

// An export at another size than the project's scales every frame, plain ones too: the
// frames of one plain clip are not asked for undrawn (they would reach the scaling planar, which it
// cannot read, and the export failed reading its source).
TEST_F(PlanarFramesOracle, ExportAtAnotherSizeScalesEveryFrame) {
    const std::string clip = Clip("clip.mkv", "320x240", 25, 8);
    qc::VideoLayersSetup setup;
    setup.frames = 8;
    setup.layers = {{clip, 0, 0, 320, 240}};
    qc::project::ProjectRef p = qc::MakeVideoLayersFixture(setup);
    ASSERT_TRUE(p);
    auto profile = Ffv1Profile(160, 120, "yuv420p");
    const fs::path output = Export(*p, profile.Get(), "smaller");
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(FrameMd5(output).size(), 8u);
}

// A clip exported at its own rate gives each of its frames once, in order, whatever the time
// stamps' granularity: Matroska stamps whole milliseconds (0, 33, 67, 100 ms at 30 fps), so a frame
// may be stamped up to half a millisecond after the time it is shown at. Undrawn (4:2:0) the frames
// are the source's decoded pictures; drawn (BGRA) the clip in Matroska exports as in MP4.
TEST_F(PlanarFramesOracle, EachFrameOfAClipAtTheProjectsRateIsExportedOnce) {
    constexpr int kFrames = 32;
    // A project rate as the clip's, with the ffmpeg rate that makes the clip; the rates of 1001
    // have frames at half milliseconds (the 12th at 23.976, the 15th at 29.97, the 30th at 59.94).
    const std::pair<const char*, const char*> rates[] = {
        {"24", "24"},
        {"25", "25"},
        {"23.976023976023978", "24000/1001"},
        {"29.97002997002997", "30000/1001"},
        {"30", "30"},
        {"59.94005994005994", "60000/1001"},
        {"60", "60"},
    };
    for (const auto& [fps, rate] : rates) {
        std::map<std::string, std::vector<std::string>> drawn;
        for (const char* container : {"mp4", "mkv"}) {
            const std::string name = std::string(fps).substr(0, 5) + "." + container;
            const std::string clip = Clip("rate-" + name, "320x240", rate, kFrames);
            const std::vector<std::string> source = FrameMd5(clip);
            ASSERT_EQ(source.size(), std::size_t(kFrames)) << name;
            qc::VideoLayersSetup setup;
            setup.frameRate = std::stod(fps);
            setup.frames = kFrames;
            setup.layers = {{clip, 0, 0, 320, 240}};
            for (const char* pixels : {"yuv420p", "bgra"}) {
                qc::project::ProjectRef p = qc::MakeVideoLayersFixture(setup);
                ASSERT_TRUE(p) << name;
                auto profile = Ffv1Profile(320, 240, pixels, fps);
                const fs::path output = Export(*p, profile.Get(), name + "-" + pixels);
                ASSERT_FALSE(output.empty()) << name << " " << pixels;
                const std::vector<std::string> exported = FrameMd5(output);
                if (std::string(pixels) == "yuv420p")
                    EXPECT_EQ(SourceIndices(exported, source), SourceIndices(source, source))
                        << name;
                else
                    drawn[container] = exported;
            }
        }
        EXPECT_EQ(SourceIndices(drawn["mkv"], drawn["mp4"]),
                  SourceIndices(drawn["mp4"], drawn["mp4"]))
            << fps;
        // Each drawn frame differs from the one before (testsrc2 moves every frame).
        for (std::size_t n = 1; n < drawn["mp4"].size(); ++n)
            EXPECT_NE(drawn["mp4"][n], drawn["mp4"][n - 1]) << fps << " frame " << n;
        EXPECT_EQ(drawn["mp4"].size(), std::size_t(kFrames)) << fps;
    }
}

} // namespace
