// Exports of the fixture projects through qcexport, read back by ffprobe, ffmpeg and exiftool.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "base/digest/Hashes.h"
#include "media/export/ProjectExport.h"
#include "media/export/SingleProfileManager.h"
#include "media/projectplayback/ExportFixtures.h"
#include "media/projectplayback/ProjectPlayback.h"
#include "pixel/image/BufferedImage.h"

namespace {

namespace fs = std::filesystem;
using qc::test::RunCommand;

class ProjectExportOracle : public ::testing::Test {
protected:
    void SetUp() override {
        ffprobe = qc::test::FindTool("ffprobe");
        ffmpeg = qc::test::FindTool("ffmpeg");
        if (ffprobe.empty() || ffmpeg.empty())
            GTEST_SKIP() << "ffmpeg or ffprobe missing";
        folder = qc::test::TestRoot();
        auto made = RunCommand({Qcexport(), "--make-fixture", "background", folder.string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        project = (folder / "background.vproj").string();
    }
    static std::string Qcexport() {
        return (qc::test::BinaryDir() / "tools" / "qcexport" / "qcexport").string();
    }
    qc::test::CommandResult Export(const std::string& out, std::vector<std::string> options) {
        std::vector<std::string> argv = {Qcexport(), "--project", project, "--out-folder",
                                         (folder / out).string()};
        argv.insert(argv.end(), options.begin(), options.end());
        return RunCommand(argv);
    }
    std::string Probe(const fs::path& file, std::vector<std::string> what) {
        std::vector<std::string> argv = {ffprobe, "-v", "error"};
        argv.insert(argv.end(), what.begin(), what.end());
        argv.push_back(file.string());
        auto r = RunCommand(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    // The RGB of the middle pixel of frame n.
    std::array<int, 3> Middle(const fs::path& file, int n) {
        auto r = RunCommand({ffmpeg, "-v", "error", "-i", file.string(), "-vf",
                             "select=eq(n\\," + std::to_string(n) + ")", "-vsync", "0", "-f",
                             "rawvideo", "-pix_fmt", "rgb24", "-"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::size_t at = (120 * 320 + 160) * 3;
        if (r.out.size() < at + 3)
            return {-1, -1, -1};
        return {std::uint8_t(r.out[at]), std::uint8_t(r.out[at + 1]), std::uint8_t(r.out[at + 2])};
    }
    static void ExpectNear(std::array<int, 3> got, std::array<int, 3> want, const char* what) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[std::size_t(i)], want[std::size_t(i)], 3) << what << " channel " << i;
    }

    std::string ffprobe, ffmpeg, project;
    fs::path folder;
};

const char kStreams[] = "stream=codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,"
                        "channels";

TEST_F(ProjectExportOracle, SeparateScenesBecomeCleanedFilesOfTheirOwn) {
    auto r = Export("separate", {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path a = folder / "separate" / "bg - A.mp4";
    const fs::path c = folder / "separate" / "bg - C_1.mp4";
    EXPECT_EQ(r.out, a.string() + "\n" + c.string() + "\n");
    EXPECT_FALSE(fs::exists(folder / "separate" / "bg - B.mp4"));
    for (const fs::path& file : {a, c}) {
        std::string streams =
            Probe(file, {"-count_frames", "-show_entries", kStreams, "-of", "compact"});
        EXPECT_NE(streams.find("codec_name=h264|width=320|height=240|r_frame_rate=25/1|"
                               "nb_read_frames=25"),
                  std::string::npos)
            << streams;
        EXPECT_NE(streams.find("codec_name=aac|sample_rate=48000|channels=2"), std::string::npos)
            << streams;
    }
    ExpectNear(Middle(a, 10), {255, 0, 0}, "A");
    ExpectNear(Middle(c, 10), {0, 0, 255}, "C:1");
}

// The disabled scene adds neither frames nor time: the chapter of "C:1" frame 10 is at 1.4 s.
TEST_F(ProjectExportOracle, JoinedScenesPlayInOrderWithTheirChapters) {
    auto r = Export("joined", {"--join", "--include-markers"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path file = folder / "joined" / "bg.mp4";
    std::string streams =
        Probe(file, {"-count_frames", "-show_entries", kStreams, "-of", "compact"});
    EXPECT_NE(streams.find("codec_name=h264|width=320|height=240|r_frame_rate=25/1|"
                           "nb_read_frames=50"),
              std::string::npos)
        << streams;
    ExpectNear(Middle(file, 10), {255, 0, 0}, "frame 10");
    ExpectNear(Middle(file, 35), {0, 0, 255}, "frame 35");
    std::string chapters = Probe(file, {"-show_chapters", "-of", "compact"});
    EXPECT_NE(chapters.find("start=0|start_time=0.000000|end=1400|end_time=1.400000|tag:title=bg"),
              std::string::npos)
        << chapters;
    EXPECT_NE(chapters.find("start=1400|start_time=1.400000|end=2000|end_time=2.000000|"
                            "tag:title=Chapter C"),
              std::string::npos)
        << chapters;
}

// The project's 360 document becomes the video stream's spherical side data of an MP4, only when
// asked for.
TEST_F(ProjectExportOracle, ThreeSixtyInformationGoesIntoTheVideoStream) {
    qc::app::RegisterProgramKinds();
    qc::project::ProjectRef p = qc::MakeBackgroundFixture();
    ASSERT_TRUE(p);
    p->BuildProject(qc::project::CProject::kBuildExport, nullptr, 0);
    ASSERT_TRUE(p->PlaybackDocument(1));
    p->PlaybackDocument(1)->PutInt("SM_Projection", 0, 0);
    p->PlaybackDocument(1)->PutInt("SM_Yaw", 0, 90);
    auto profile = media::CreatePropertyBag();
    ASSERT_TRUE(SUCCEEDED(profile->LoadFromFile(
        (qc::test::SourceDir() / "tools" / "qcexport" / "fixtures" / "h264-aac.xml").string())));
    for (bool embed : {true, false}) {
        const std::string out = embed ? "with360" : "without360";
        qc::exporting::ExportSettings settings;
        settings.join = true;
        settings.embed360 = embed;
        settings.outputFolder = (folder / out).string();
        fs::create_directories(settings.outputFolder);
        qc::exporting::CSingleProfileManager manager(profile, 121);
        qc::exporting::CProjectExport run(&manager, settings);
        ASSERT_EQ(run.ApplyFileEmulatorFile(*p, nullptr, qc::CreateProjectExportSource), 1u);
        ASSERT_EQ(run.Convert(profile.Get(), 121), 0) << run.GetFailureMessage();
        const std::string streams =
            Probe(folder / out / "bg.mp4", {"-show_streams", "-select_streams", "v"});
        EXPECT_EQ(streams.find("side_data_type=Spherical Mapping") != std::string::npos, embed)
            << streams;
        if (embed) {
            EXPECT_NE(streams.find("projection=equirectangular"), std::string::npos) << streams;
            EXPECT_NE(streams.find("yaw=90"), std::string::npos) << streams;
        }
    }

    // Every source carries the three documents and the edit lists of its scene, or of the project
    // when joined; the tags only while metadata is saved.
    TEditLists lists;
    lists.appliedZones = {{1000, 200, 0}};
    lists.cutAreas = {{0, 40, 0}};
    lists.outputMarkers = {500};
    lists.sourceMarkers = {250, 750};
    p->SetEditLists(lists);
    auto* sceneA = dynamic_cast<qc::project::CScene*>(p->GetScene(0).Get());
    ASSERT_TRUE(sceneA);
    TEditLists sceneLists;
    sceneLists.outputMarkers = {100};
    sceneA->SetEditLists(sceneLists);
    for (bool join : {true, false})
        for (bool saveMeta : {true, false}) {
            qc::exporting::ExportSettings settings;
            settings.join = join;
            settings.saveMetadata = saveMeta;
            settings.outputFolder = folder.string();
            qc::exporting::CSingleProfileManager manager(profile, 121);
            qc::exporting::CProjectExport run(&manager, settings);
            ASSERT_EQ(run.ApplyFileEmulatorFile(*p, nullptr, qc::CreateProjectExportSource),
                      join ? 1u : 2u);
            const qc::exporting::ExportSource& first = run.GetSources().front();
            const CDstFileDesc& dst = *first.desc->m_pDstFileDesc;
            const TEditLists& want = join ? lists : sceneLists;
            EXPECT_EQ(dst.GetOutputMarkers(), want.outputMarkers);
            EXPECT_EQ(dst.GetSourceMarkers(), want.sourceMarkers);
            EXPECT_EQ(dst.GetAppliedZones().size(), want.appliedZones.size());
            EXPECT_EQ(dst.GetCutAreas().size(), want.cutAreas.size());
            EXPECT_EQ(first.spherical.Get(), p->PlaybackDocument(1).Get());
            EXPECT_EQ(first.stereo.Get(), p->PlaybackDocument(2).Get());
            EXPECT_EQ(first.tags.Get(), saveMeta ? p->PlaybackDocument(0).Get() : nullptr);
        }
    p->ReloadChangedResources(qc::project::CProject::kBuildExport, nullptr);

    // The command line takes the project's document as the build makes it.
    auto r = Export("cli360", {"--join", "--embed-360"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(Probe(folder / "cli360" / "bg.mp4", {"-show_streams", "-select_streams", "v"})
                  .find("side_data_type=Spherical Mapping"),
              std::string::npos);
}

// FFV1 keeps the exact colours: every frame's MD5 is that of a solid frame, the sound is silent.
TEST_F(ProjectExportOracle, LosslessFramesAreTheSolidBackgrounds) {
    const std::string profile =
        (qc::test::SourceDir() / "tools" / "qcexport" / "fixtures" / "ffv1-flac-25.xml").string();
    auto r = Export("ffv1", {"--join", "--profile", profile});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path file = folder / "ffv1" / "bg.mkv";
    auto solid = [](std::uint8_t b, std::uint8_t g, std::uint8_t red) {
        std::string frame;
        for (int i = 0; i < 320 * 240; ++i)
            frame += {char(b), char(g), char(red), char(0xFF)};
        return qc::hashes::MD5HexOfBuffer(frame.data(), frame.size());
    };
    const std::string red = solid(0, 0, 255), blue = solid(255, 0, 0);
    auto md5 = RunCommand({ffmpeg, "-v", "error", "-i", file.string(), "-map", "0:v", "-pix_fmt",
                           "bgra", "-f", "framemd5", "-"});
    ASSERT_EQ(md5.exitCode, 0) << md5.err;
    std::vector<std::string> frames;
    std::istringstream lines(md5.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            frames.push_back(line.substr(line.rfind(' ') + 1));
    ASSERT_EQ(frames.size(), 50u);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], i < 25 ? red : blue) << "frame " << i;

    auto pcm =
        RunCommand({ffmpeg, "-v", "error", "-i", file.string(), "-map", "0:a", "-f", "s16le", "-"});
    ASSERT_EQ(pcm.exitCode, 0) << pcm.err;
    EXPECT_EQ(pcm.out.size(), 2u * 48000 * 2 * 2);
    EXPECT_EQ(pcm.out.find_first_not_of('\0'), std::string::npos);
}

TEST_F(ProjectExportOracle, MetadataGoesIntoTheFileBesideItOrNowhere) {
    const std::string exiftool = qc::test::FindTool("exiftool");
    struct Case {
        const char* mode;
        bool tags, side;
    } cases[] = {{"embed", true, false},
                 {"side", false, true},
                 {"both", true, true},
                 {"none", false, false}};
    for (const Case& c : cases) {
        auto r = Export(c.mode, {"--join", "--metadata", c.mode});
        ASSERT_EQ(r.exitCode, 0) << c.mode << r.err;
        const fs::path file = folder / c.mode / "bg.mp4";
        std::string tags =
            Probe(file, {"-show_entries", "format_tags=title,artist,comment", "-of", "compact"});
        EXPECT_EQ(tags.find("tag:title=bg|tag:artist=Fixture Author|tag:comment=Three solid "
                            "scenes") != std::string::npos,
                  c.tags)
            << c.mode << ": " << tags;
        const fs::path side = folder / c.mode / "bg.xmp";
        ASSERT_EQ(fs::exists(side), c.side) << c.mode;
        if (c.side && !exiftool.empty()) {
            auto x = RunCommand({exiftool, "-X", side.string()});
            EXPECT_NE(x.out.find("<XMP-dc:Title>bg</XMP-dc:Title>"), std::string::npos) << x.out;
        }
    }
}

TEST_F(ProjectExportOracle, ExistingFilesAreReplacedOnlyWhenForced) {
    fs::create_directories(folder / "kept");
    const fs::path file = folder / "kept" / "bg.mp4";
    const fs::path side = folder / "kept" / "bg.xmp";
    qc::test::WriteFileBytes(file, "the user's video");
    qc::test::WriteFileBytes(side, "the user's notes");
    auto refused = Export("kept", {"--join", "--metadata", "both"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(qc::test::ReadFileBytes(file), "the user's video");
    EXPECT_EQ(qc::test::ReadFileBytes(side), "the user's notes");

    // A forced export that fails (FFV1 has no place in MP4) leaves the old file as it was.
    const fs::path bad = folder / "ffv1-in-mp4.xml";
    std::string profile = qc::test::ReadFileBytes(qc::test::SourceDir() / "tools" / "qcexport" /
                                                  "fixtures" / "ffv1-flac-25.xml");
    profile.replace(profile.find(">106<"), 5, ">121<");
    qc::test::WriteFileBytes(bad, profile);
    auto failed = Export("kept", {"--join", "--force", "--profile", bad.string()});
    EXPECT_EQ(failed.exitCode, 1);
    // The message says why: the writer's reason, not the general one.
    EXPECT_NE(failed.err.find("MP4 files cannot hold"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("The conversion was not completed!"), std::string::npos)
        << failed.err;
    EXPECT_EQ(qc::test::ReadFileBytes(file), "the user's video");

    auto forced = Export("kept", {"--join", "--metadata", "both", "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    std::string streams =
        Probe(file, {"-count_frames", "-show_entries", kStreams, "-of", "compact"});
    EXPECT_NE(streams.find("nb_read_frames=50"), std::string::npos) << streams;
    EXPECT_NE(qc::test::ReadFileBytes(side).find("<x:xmpmeta"), std::string::npos);
}

// The side file is saved as every file the user names: through a link to the file it names (the
// link kept), with no temporary file left beside it.
TEST_F(ProjectExportOracle, TheSideFileFollowsALinkAndLeavesNoTemporary) {
    fs::create_directories(folder / "linked");
    const fs::path notes = folder / "notes.xmp";
    qc::test::WriteFileBytes(notes, "the user's notes");
    fs::create_symlink(notes, folder / "linked" / "bg.xmp");
    auto r = Export("linked", {"--join", "--metadata", "side", "--force"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(folder / "linked" / "bg.xmp"));
    EXPECT_NE(qc::test::ReadFileBytes(notes).find("<x:xmpmeta"), std::string::npos);
    for (const auto& e : fs::directory_iterator(folder / "linked"))
        EXPECT_TRUE(e.path().filename() == "bg.mp4" || e.path().filename() == "bg.xmp") << e.path();
}

TEST_F(ProjectExportOracle, BadFoldersAndScenesStopWithAMessage) {
    auto denied = RunCommand({Qcexport(), "--project", project, "--out-folder", "/sys/", "--join"});
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_NE(denied.err.find("You don't have a permission to save files to this location."),
              std::string::npos)
        << denied.err;
    auto unknown = Export("unknown", {"--scene", "Z"});
    EXPECT_EQ(unknown.exitCode, 1);
    auto bad = Export("bad", {"--metadata", "maybe"});
    EXPECT_EQ(bad.exitCode, 2);
    auto missing = RunCommand({Qcexport(), "--project", (folder / "none.vproj").string()});
    EXPECT_EQ(missing.exitCode, 1);
}

// The text fixture (black text on a transparent box, over a white scene) exported losslessly and
// decoded by ffmpeg holds the frames qcscene render draws, byte for byte: the box's blank pixels
// stay 255 on the opaque background (they came out 254, the export having drawn the text on a
// frame marked not opaque, through the blend onto alpha). Over a background at half level the
// frame keeps its alpha (127 outside the text) and the export again draws what the scene draws.
TEST_F(ProjectExportOracle, TextBoxExportsAsTheSceneDrawsIt) {
    const std::string qcscene = (qc::test::BinaryDir() / "tools" / "qcscene" / "qcscene").string();
    auto made = RunCommand({qcscene, "make-fixture", "text-hello", folder.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const fs::path opaque = folder / "text-hello.vproj", half = folder / "text-half.vproj";
    {
        qc::app::RegisterProgramKinds();
        qc::project::ProjectRef opened = qc::project::CProject::CreateNew(nullptr, false);
        qc::project::ProjectLoadContext load;
        int complete = 0;
        ASSERT_TRUE(opened->OpenProject(opaque.string(), &complete, load));
        auto* scene = dynamic_cast<qc::project::CScene*>(opened->GetScene(0).Get());
        ASSERT_NE(scene, nullptr);
        scene->SetTransparentLevel(50);
        ASSERT_TRUE(qc::SaveFixtureProject(*opened, half.string()));
    }
    struct Case {
        const fs::path& file;
        std::uint8_t backgroundAlpha;
    };
    for (const Case& c : {Case{opaque, 255}, Case{half, 127}}) {
        SCOPED_TRACE(c.file.string());
        project = c.file.string();
        const std::string out = c.file.stem().string();
        auto r = Export(out, {"--profile", (qc::test::SourceDir() / "tools" / "qcexport" /
                                            "fixtures" / "ffv1-flac-25.xml")
                                               .string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string written = r.out.substr(0, r.out.find('\n'));
        auto decoded = RunCommand({ffmpeg, "-v", "error", "-i", written, "-map", "0:v", "-frames:v",
                                   "1", "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
        ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
        const fs::path drawn = folder / (out + ".bgra");
        auto rendered = RunCommand(
            {qcscene, "render", "--project", project, "--frame", "0", "--out", drawn.string()});
        ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
        const std::string scene = qc::test::ReadFileBytes(drawn);
        ASSERT_EQ(scene.size(), std::size_t(320) * 240 * 4);
        ASSERT_EQ(decoded.out.size(), scene.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < scene.size(); ++i)
            differing += scene[i] != decoded.out[i];
        EXPECT_EQ(differing, 0u);
        // The box: the object fitted to the text at (20, 40), its top left pixel blank.
        const std::size_t box = (std::size_t(40) * 320 + 20) * 4;
        const std::size_t corner = (std::size_t(5) * 320 + 5) * 4;
        for (const std::size_t at : {box, corner}) {
            EXPECT_EQ(std::uint8_t(decoded.out[at + 3]), c.backgroundAlpha) << at;
            if (c.backgroundAlpha == 255) {
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(std::uint8_t(decoded.out[at + std::size_t(k)]), 255) << at;
            }
        }
    }
}

// The objects fixture: two video objects over clips that ffmpeg makes, against ffmpeg's own
// overlay of the same clips.
class ObjectsExportOracle : public ProjectExportOracle {
protected:
    void SetUp() override {
        ProjectExportOracle::SetUp();
        if (IsSkipped())
            return;
        MakeClips(folder, 2);
        auto made = RunCommand({Qcexport(), "--make-fixture", "objects", folder.string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        project = (folder / "objects.vproj").string();
    }
    // a.mkv (320 x 240) and b.mkv (160 x 120) of the given length, 25 fps, lossless BGRA.
    void MakeClips(const fs::path& where, int seconds) {
        const std::string length = ":rate=25:duration=" + std::to_string(seconds);
        for (const auto& [source, name] : {std::pair{"testsrc2=size=320x240", "a.mkv"},
                                           std::pair{"testsrc=size=160x120", "b.mkv"}}) {
            auto r = RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i", source + length,
                                 "-c:v", "ffv1", "-pix_fmt", "bgra", (where / name).string()});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
    }
    // The RGB PSNR of every frame of the file against the overlay of b.mkv at half opacity at
    // (80, 60) over a.mkv.
    std::vector<double> PsnrAgainstOverlay(const fs::path& file) {
        const fs::path reference = folder / "ref.bgra";
        if (!fs::exists(reference)) {
            auto r = RunCommand({ffmpeg, "-v", "error", "-i", (folder / "a.mkv").string(), "-i",
                                 (folder / "b.mkv").string(), "-filter_complex",
                                 "[1:v]format=bgra,colorchannelmixer=aa=0.5[o];[0:v][o]overlay=80:"
                                 "60:format=rgb,format=bgra",
                                 "-f", "rawvideo", reference.string()});
            EXPECT_EQ(r.exitCode, 0) << r.err;
        }
        const fs::path log = folder / "psnr.log";
        fs::remove(log);
        auto r = RunCommand(
            {ffmpeg,
             "-v",
             "error",
             "-i",
             file.string(),
             "-f",
             "rawvideo",
             "-pix_fmt",
             "bgra",
             "-s",
             "320x240",
             "-r",
             "25",
             "-i",
             reference.string(),
             "-lavfi",
             "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=stats_file=" + log.string(),
             "-f",
             "null",
             "-"});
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
    // The frames of a video file as top-down BGRA bytes.
    std::vector<std::string> DecodedFrames(const fs::path& file) {
        auto r = RunCommand({ffmpeg, "-v", "error", "-i", file.string(), "-map", "0:v", "-f",
                             "rawvideo", "-pix_fmt", "bgra", "-"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> frames;
        const std::size_t size = 320 * 240 * 4;
        for (std::size_t at = 0; at + size <= r.out.size(); at += size)
            frames.push_back(r.out.substr(at, size));
        return frames;
    }
    static std::string Ffv1Profile() {
        return (qc::test::SourceDir() / "tools" / "qcexport" / "fixtures" / "ffv1-flac-25.xml")
            .string();
    }
};

// H.264/AAC keeps the frame within the encoder's loss, FFV1 within the rounding of the half-opacity
// blend; every frame is checked, so a frame shown one step early or late fails (about 19 dB).
// On a new machine the objects fixture failed unless clips had been put in its folder: the
// missing clips are written through the program's writer (and said so), those present are kept,
// and the project exports.
TEST_F(ProjectExportOracle, ObjectsFixtureWritesTheClipsItLacks) {
    // The folder is made as well.
    const fs::path where = folder / "fresh" / "clips";
    auto made = RunCommand({Qcexport(), "--make-fixture", "objects", where.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.out.find("wrote the clip " + (where / "a.mkv").string()), std::string::npos)
        << made.out;
    EXPECT_NE(made.out.find("wrote the clip " + (where / "b.mkv").string()), std::string::npos)
        << made.out;
    const std::string fields = "stream=codec_name,width,height,r_frame_rate,nb_read_frames";
    EXPECT_EQ(Probe(where / "a.mkv", {"-count_frames", "-show_entries", fields, "-of", "csv=p=0"}),
              "ffv1,320,240,25/1,50\n");
    EXPECT_EQ(Probe(where / "b.mkv", {"-count_frames", "-show_entries", fields, "-of", "csv=p=0"}),
              "ffv1,160,120,25/1,50\n");
    // A second run keeps the clips and only writes the project again.
    const std::string before = qc::test::ReadFileBytes(where / "a.mkv");
    auto again = RunCommand({Qcexport(), "--make-fixture", "objects", where.string()});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, (where / "objects.vproj").string() + "\n");
    EXPECT_TRUE(qc::test::ReadFileBytes(where / "a.mkv") == before);
    project = (where / "objects.vproj").string();
    auto r = Export("fresh-out", {"--join"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Probe(folder / "fresh-out" / "out.mp4",
                    {"-count_frames", "-show_entries", "stream=width,height,nb_read_frames",
                     "-select_streams", "v", "-of", "csv=p=0"}),
              "320,240,50\n");
}

// A scene that stores the largest duration is read at the longest a scene may last, and an
// export longer than the longest an export may last is refused before anything is written.
TEST_F(ProjectExportOracle, ExportLongerThanTheMaximumIsRefused) {
    qc::app::RegisterProgramKinds();
    qc::project::ProjectRef fixture = qc::MakeBackgroundFixture();
    ASSERT_TRUE(fixture);
    auto& scene = *dynamic_cast<qc::project::CScene*>(fixture->GetScene(0).Get());
    scene.GetContainer()->SetDuration(std::numeric_limits<std::int32_t>::max());
    project = (folder / "endless.vproj").string();
    qc::project::ProjectSaveContext context;
    context.withProjectData = true;
    context.noBackup = true;
    ASSERT_TRUE(fixture->SaveProject(project, context));
    auto r = Export("endless", {"--join"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("longer than the 86400 s an export may last"), std::string::npos) << r.err;
    EXPECT_TRUE(!fs::exists(folder / "endless") || fs::is_empty(folder / "endless"));
}

// A clip that is missing, a FIFO, a folder or a device is named on stderr and stops the export
// (nothing written, exit 1); --allow-missing exports without it.
TEST_F(ObjectsExportOracle, UnreadableSourcesAreNamedAndStopTheExport) {
    const fs::path clip = folder / "a.mkv";
    const fs::path kept = folder / "a-kept.mkv";
    fs::rename(clip, kept);
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"missing", [] {}, "missing"},
        {"fifo", [&] { ASSERT_EQ(mkfifo(clip.c_str(), 0600), 0); }, "not a regular file"},
        {"folder", [&] { fs::create_directory(clip); }, "not a regular file"},
        {"device", [&] { fs::create_symlink("/dev/zero", clip); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        c.make();
        auto r = Export(c.name, {"--join", "--profile", Ffv1Profile()});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.err.find("the source " + clip.string() + ": " + c.reason), std::string::npos)
            << c.name << ": " << r.err;
        EXPECT_FALSE(fs::exists(folder / c.name / "out.mkv")) << c.name;
        fs::remove(clip);
    }
    auto without = Export("without", {"--join", "--profile", Ffv1Profile(), "--allow-missing"});
    EXPECT_EQ(without.exitCode, 0) << without.err;
    EXPECT_NE(without.err.find("the source " + clip.string() + ": missing"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "without" / "out.mkv"));
    fs::rename(kept, clip);
    auto whole = Export("whole", {"--join", "--profile", Ffv1Profile()});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err.find("the source"), std::string::npos) << whole.err;
}

// Outside the upper object the lossless export is the lower clip byte for byte, whether the
// clip carries an alpha channel (opaque everywhere) or none.
TEST_F(ObjectsExportOracle, LowerClipPassesThroughExactlyOutsideTheUpper) {
    for (const char* format : {"bgra", "gbrp"}) {
        auto made = RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "ffv1",
                                "-pix_fmt", format, (folder / "a.mkv").string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string out = std::string("pass-") + format;
        auto r = Export(out, {"--join", "--profile", Ffv1Profile()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto lower = DecodedFrames(folder / "a.mkv");
        const auto exported = DecodedFrames(folder / out / "out.mkv");
        ASSERT_EQ(exported.size(), lower.size()) << format;
        int differing = 0;
        for (std::size_t n = 0; n < lower.size(); ++n)
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) {
                    if (x >= 80 && x < 240 && y >= 60 && y < 180)
                        continue; // the upper object
                    const std::size_t at = (std::size_t(y) * 320 + std::size_t(x)) * 4;
                    differing += lower[n].compare(at, 4, exported[n], at, 4) != 0;
                }
        EXPECT_EQ(differing, 0) << format;
    }
}

TEST_F(ObjectsExportOracle, ExportedFramesMatchAnIndependentOverlay) {
    struct Case {
        const char* name;
        std::string profile;
        const char* file;
        double minimum;
    } cases[] = {{"mp4", "", "out.mp4", 30}, {"ffv1", Ffv1Profile(), "out.mkv", 40}};
    for (const Case& c : cases) {
        std::vector<std::string> options = {"--join"};
        if (!c.profile.empty())
            options.insert(options.end(), {"--profile", c.profile});
        auto r = Export(c.name, options);
        ASSERT_EQ(r.exitCode, 0) << c.name << r.err;
        const fs::path file = folder / c.name / c.file;
        if (c.profile.empty()) {
            std::string streams =
                Probe(file, {"-count_frames", "-show_entries",
                             std::string(kStreams) + ":format=duration", "-of", "compact"});
            EXPECT_NE(streams.find("codec_name=h264|width=320|height=240|r_frame_rate=25/1|"
                                   "nb_read_frames=50"),
                      std::string::npos)
                << streams;
            EXPECT_NE(streams.find("codec_name=aac|sample_rate=48000|channels=2"),
                      std::string::npos)
                << streams;
            const auto at = streams.find("format|duration=");
            ASSERT_NE(at, std::string::npos) << streams;
            EXPECT_NEAR(std::stod(streams.substr(at + 16)), 2.0, 1024.0 / 48000) << streams;
        }
        const std::vector<double> psnr = PsnrAgainstOverlay(file);
        ASSERT_EQ(psnr.size(), 50u) << c.name;
        for (std::size_t i = 0; i < psnr.size(); ++i)
            EXPECT_GE(psnr[i], c.minimum) << c.name << " frame " << i;
    }
}

// Split by size: every part stays under the limit and together they hold every frame.
TEST_F(ObjectsExportOracle, SizeLimitSplitsALongExportIntoNumberedParts) {
    const fs::path clips = folder / "long";
    fs::create_directories(clips);
    MakeClips(clips, 30);
    auto made = RunCommand({Qcexport(), "--make-fixture", "objects-30s", clips.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    project = (clips / "objects-30s.vproj").string();
    auto r = Export("split", {"--join", "--size-kib", "1024"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int total = 0;
    std::vector<fs::path> parts;
    for (int i = 0;
         fs::exists(folder / "split" /
                    (i ? "clip_" + std::to_string(i) + ".mp4" : std::string("clip.mp4")));
         ++i)
        parts.push_back(folder / "split" /
                        (i ? "clip_" + std::to_string(i) + ".mp4" : std::string("clip.mp4")));
    ASSERT_GE(parts.size(), 2u) << r.out;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "split"), fs::directory_iterator()),
              std::ptrdiff_t(parts.size()));
    for (const fs::path& part : parts) {
        EXPECT_LE(fs::file_size(part), 1u << 20) << part;
        // Packets, not decoded frames: an MP4 video track holds one packet per frame.
        total += std::stoi(Probe(part, {"-count_packets", "-select_streams", "v", "-show_entries",
                                        "stream=nb_read_packets", "-of", "csv=p=0"}));
    }
    EXPECT_EQ(total, 750);
}

// The sound of a lossless export is the sum of the two clips' sounds to the last sample (their
// content ends with their sources, so no end fade applies: the last 0.5 ms decayed to silence).
TEST_F(ObjectsExportOracle, LosslessSoundIsTheSumOfTheClipsToTheLastSample) {
    struct Clip {
        const char* picture;
        const char* sound;
        const char* name;
    } clips[] = {{"testsrc2=size=320x240", "sine=frequency=440", "a.mkv"},
                 {"testsrc=size=160x120", "sine=frequency=660", "b.mkv"}};
    std::vector<std::vector<std::int16_t>> sounds;
    auto pcm = [&](const fs::path& file) {
        auto r = RunCommand({ffmpeg, "-v", "error", "-i", file.string(), "-map", "0:a", "-f",
                             "s16le", "-ac", "2", "-ar", "48000", "-"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::int16_t> samples(r.out.size() / 2);
        std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
        return samples;
    };
    for (const Clip& c : clips) {
        auto made = RunCommand({ffmpeg,
                                "-v",
                                "error",
                                "-y",
                                "-f",
                                "lavfi",
                                "-i",
                                std::string(c.picture) + ":rate=25:duration=2",
                                "-f",
                                "lavfi",
                                "-i",
                                std::string(c.sound) + ":sample_rate=48000:duration=2",
                                "-c:v",
                                "ffv1",
                                "-pix_fmt",
                                "bgra",
                                "-c:a",
                                "pcm_s16le",
                                "-ac",
                                "2",
                                (folder / c.name).string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        sounds.push_back(pcm(folder / c.name));
    }
    // The project made again, over the clips with sound.
    auto made = RunCommand({Qcexport(), "--make-fixture", "objects", folder.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto r = Export("sound", {"--join", "--profile", Ffv1Profile()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::int16_t> out = pcm(folder / "sound" / "out.mkv");
    ASSERT_EQ(out.size(), 2u * 96000);
    ASSERT_EQ(sounds[0].size(), out.size());
    ASSERT_EQ(sounds[1].size(), out.size());
    std::size_t differing = 0, last = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int sum = std::clamp(int(sounds[0][i]) + int(sounds[1][i]), -32768, 32767);
        if (out[i] != sum) {
            ++differing;
            last = i;
        }
    }
    EXPECT_EQ(differing, 0u) << "last differing sample frame " << last / 2;
}

// The upper object between pixels at half opacity: each edge row and column weighs the object by
// the opacity times the share of the pixel it covers, once (the share was counted twice, giving
// 0.28 for a top row covered 0.75 and 0.13 for the half-covered columns), the interior by the
// opacity, as a bilinear model of the shifted object over the lower clip says.
TEST_F(ObjectsExportOracle, ObjectBetweenPixelsWeighsItsEdgesByTheirCoverageOnce) {
    QC_REQUIRE_TOOL("/usr/bin/python3"); // Debian's, with numpy
    // A flat upper clip (blue 200, green 100, red 50): the weight is then the whole difference the
    // object makes to a pixel.
    auto made = RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                            "color=c=0x3264C8:size=160x120:rate=25:duration=2", "-c:v", "ffv1",
                            "-pix_fmt", "bgra", (folder / "b.mkv").string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    qc::app::RegisterProgramKinds();
    qc::ObjectsFixtureSetup setup;
    setup.lowerClip = (folder / "a.mkv").string();
    setup.upperClip = (folder / "b.mkv").string();
    setup.upperX = 80.5;
    setup.upperY = 60.25;
    qc::project::ProjectRef fixture = qc::MakeObjectsFixture(setup);
    ASSERT_TRUE(fixture);
    project = (folder / "between.vproj").string();
    qc::project::ProjectSaveContext context;
    context.withProjectData = true;
    context.noBackup = true;
    ASSERT_TRUE(fixture->SaveProject(project, context));
    auto r = Export("between", {"--join", "--profile", Ffv1Profile()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto oracle = RunCommand(
        {"/usr/bin/python3",
         (qc::test::SourceDir() / "tests" / "export" / "fractional_edges_oracle.py").string(),
         (folder / "a.mkv").string(), (folder / "between" / "out.mkv").string(), "200,100,50",
         "80.5", "60.25", "160", "120", "0.5", "10"});
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    std::istringstream lines(oracle.out);
    int classes = 0;
    for (std::string name; lines >> name; ++classes) {
        double measured = 0, model = 0, worst = 0;
        long samples = 0;
        lines >> measured >> model >> worst >> samples;
        EXPECT_GT(samples, 0) << name;
        EXPECT_NEAR(measured, model, 0.01) << name;
        EXPECT_LT(worst, 0.03) << name;
    }
    EXPECT_EQ(classes, 6) << oracle.out;
}

// The upper clip (ffmpeg's testsrc, whose rows differ) between pixels at half opacity, exported
// losslessly, against the coverage model of the shifted picture over the lower clip: every edge
// row and column, the corners and the interior within 1.5 levels. The left edge column took the
// upper picture's row alone where the model blends two (red 64 and 0 against 47.8 and 15.9 at
// rows 150 and 166, 16 levels off).
TEST_F(ObjectsExportOracle, PictureBetweenPixelsMatchesTheCoverageModelAtEveryEdge) {
    QC_REQUIRE_TOOL("/usr/bin/python3"); // Debian's, with numpy
    qc::app::RegisterProgramKinds();
    qc::ObjectsFixtureSetup setup;
    setup.lowerClip = (folder / "a.mkv").string();
    setup.upperClip = (folder / "b.mkv").string();
    setup.upperX = 80.5;
    setup.upperY = 60.25;
    qc::project::ProjectRef fixture = qc::MakeObjectsFixture(setup);
    ASSERT_TRUE(fixture);
    project = (folder / "shifted.vproj").string();
    ASSERT_TRUE(qc::SaveFixtureProject(*fixture, project));
    auto r = Export("shifted", {"--join", "--profile", Ffv1Profile()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto oracle = RunCommand(
        {"/usr/bin/python3",
         (qc::test::SourceDir() / "tests" / "export" / "shifted_picture_oracle.py").string(),
         (folder / "a.mkv").string(), (folder / "b.mkv").string(),
         (folder / "shifted" / "out.mkv").string(), "80.5", "60.25", "0.5", "10"});
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    std::istringstream lines(oracle.out);
    int classes = 0;
    for (std::string line; std::getline(lines, line); ++classes) {
        std::istringstream fields(line);
        std::string name;
        double mean = 0, worst = 0;
        long samples = 0;
        fields >> name >> mean >> worst >> samples;
        EXPECT_GT(samples, 0) << line;
        EXPECT_LT(mean, 0.5) << line;
        EXPECT_LE(worst, 1.5) << line;
    }
    EXPECT_EQ(classes, 6) << oracle.out;
}

// The lossless export holds exactly what the scene draws itself in export mode, also with the upper
// object at a position between pixels that no overlay filter can place.
TEST_F(ObjectsExportOracle, LosslessExportIsTheScenesOwnFrames) {
    qc::app::RegisterProgramKinds();
    std::vector<std::string> whole;
    for (const auto& [x, y] : {std::pair{80.0, 60.0}, std::pair{80.5, 60.25}}) {
        const std::string name = "at-" + std::to_string(x) + "-" + std::to_string(y);
        qc::ObjectsFixtureSetup setup;
        setup.lowerClip = (folder / "a.mkv").string();
        setup.upperClip = (folder / "b.mkv").string();
        setup.upperX = x;
        setup.upperY = y;
        qc::project::ProjectRef fixture = qc::MakeObjectsFixture(setup);
        ASSERT_TRUE(fixture);
        project = (folder / (name + ".vproj")).string();
        qc::project::ProjectSaveContext context;
        context.withProjectData = true;
        context.noBackup = true;
        ASSERT_TRUE(fixture->SaveProject(project, context));
        auto r = Export(name, {"--join", "--profile", Ffv1Profile()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> exported = DecodedFrames(folder / name / "out.mkv");
        ASSERT_EQ(exported.size(), 50u) << name;
        // The position between pixels shows in the frames.
        if (whole.empty())
            whole = exported;
        else
            EXPECT_NE(exported[10], whole[10]);

        auto& scene = *dynamic_cast<qc::project::CScene*>(fixture->GetScene(0).Get());
        qc::PlaybackSceneRef host = qc::MakePlaybackScene(scene); // the scene's background
        CObjectsContainer& container = *scene.GetContainer();
        container.SetContainerMode(2);
        for (int n = 0; n < 50; ++n) {
            container.SetCurrentTime(n, false);
            qc::pixel::CBufferedImage frame;
            ASSERT_TRUE(frame.Create(320, 240, 32, true));
            // As exports draw: the background, and the frame marked where it is not opaque.
            container.PrepareObjects(&frame, 1.0, 0, true, false, true, true, true);
            std::string own;
            for (int row = 0; row < 240; ++row)
                own.append(reinterpret_cast<const char*>(frame.Pixels() +
                                                         std::ptrdiff_t(row) * frame.Stride()),
                           320 * 4);
            EXPECT_TRUE(own == exported[std::size_t(n)]) << name << " frame " << n;
        }
    }
}

} // namespace
