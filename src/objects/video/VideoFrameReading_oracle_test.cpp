// Frames a video object reads, checked against ffmpeg's own decode of the same clip (framemd5 of
// BGRA frames and raw BGRA frames).
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/appbase/AppStarted.h"
#include "base/appparams/AppParameters.h"
#include "base/digest/Hashes.h"
#include "base/processingmode/ProcessingMode.h"
#include "base/threads/FilePreRender.h"
#include "gl/device/GLTestSupport.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "objects/video/VideoTestClips.h"
#include "platform/media/reader/TestClips.h"

namespace {

using media::testclips::Make;
using qc::videotest::MakeClip;
using qc::videotest::TopDownBytes;

// The MD5 of every frame as ffmpeg decodes it to BGRA.
std::vector<std::string> FrameMd5s(const std::string& clip) {
    auto r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-i", clip, "-map",
                                   "0:v", "-pix_fmt", "bgra", "-f", "framemd5", "-"});
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        lines.push_back(line.substr(line.find_last_of(' ') + 1));
    }
    return lines;
}

struct ClipSetup {
    int speed = 100, loop = 2, frames = 250;
    bool backwards = false;
    double trimStart = 0, trimEnd = kNoTrimEnd;
    std::vector<DeleteZone> zones;
    int reframingMode = 0, flowType = 1;
};

// A scene with one video object on the clip.
struct VideoScene {
    CVideoObjectHost host;
    CVideoObject* object = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    VideoResourceRef resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));

    bool Open(const std::string& path, const ClipSetup& s = {}) {
        object->SetStartAndDuration(0, s.frames, false);
        auto& st = object->GetSettings();
        st.Reframing = s.speed;
        st.LoopMode = s.loop;
        st.PlayingBackwards = s.backwards;
        st.ReframingMode = s.reframingMode;
        st.OpticalFlowType = s.flowType;
        const bool loaded = resource->LoadFromFile(path, false);
        if (!loaded) {
            resource->m_strCachedFile = resource->m_strSourceFile = path;
        }
        object->SetResource(0, ResourceRef(resource.Get()));
        object->GetDeleteZones() = s.zones;
        object->SetCuttedOffsets(s.trimStart, s.trimEnd);
        object->ReOpenSourceFile(1);
        host.Width = resource->m_nImageSizeCX;
        host.Height = resource->m_nImageSizeCY;
        return loaded;
    }
    CBufferedImage& Prepare(int frame) {
        host.CurrentTime = frame;
        object->PrepareFrame(
            FixedRect{0, 0, std::max(host.Width, 2) * 4096, std::max(host.Height, 2) * 4096});
        return object->GetFrameImage();
    }
};

// A scene of 25 frames a second with its container.
struct SceneContainer {
    struct Scene : qc::objtest::CTestScene {
        Scene() { Project.FrameRate = 25; }
    } scene;
    CObjectsContainer container{&scene};
    SceneContainer() { container.Initialize(nullptr, true); }
};

// A 320x240 video object of 125 frames on the clip, added to the container; nullptr when the clip
// does not load.
CVideoObject* AddClipObject(CObjectsContainer& container, const std::string& clip) {
    auto resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
    if (!resource->LoadFromFile(clip, false))
        return nullptr;
    auto* video = new CVideoObject();
    video->SetRect(0, 0, 320, 240);
    video->SetStartAndDuration(0, 125);
    video->SetResource(0, ResourceRef(resource.Get()));
    container.Add(video);
    return video;
}

// The split of a clip of 125 frames at frame 60 (2.4 s): the part after the cut is a copy of the
// clip with its own cut points, added to the container; the caller holds a reference to it.
CVideoObject* SplitAtSixty(CObjectsContainer& container, CVideoObject& video) {
    auto* part = video.Clone(0);
    if (!part)
        return nullptr;
    video.SetDurationSimple(60, false);
    video.SetCutPoints(std::nullopt, 2400.0);
    part->SetStartAndDuration(60, 65, false);
    part->SetCutPoints(2400.0, std::nullopt);
    container.Add(part);
    return part;
}

TEST(VideoFrameReading, FramesMatchTheDecoderThroughTrimsZonesSpeedAndLoops) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip();
    const auto md5 = FrameMd5s(clip);
    ASSERT_EQ(md5.size(), 125u);
    struct Case {
        const char* what;
        ClipSetup setup;
        int frame;
        int line; // -1: no frame
    } cases[] = {
        {"plain", {}, 50, 50},
        {"backwards", {.frames = 100, .backwards = true, .zones = {}}, 0, 99},
        {"loop of a trimmed second",
         {.loop = 3, .trimStart = 1000, .trimEnd = 2000, .zones = {}},
         25,
         25},
        {"loop of a trimmed second",
         {.loop = 3, .trimStart = 1000, .trimEnd = 2000, .zones = {}},
         30,
         30},
        {"double speed after a trim", {.speed = 200, .trimStart = 1000, .zones = {}}, 10, 45},
        {"delete zone", {.zones = {{1000, 1000, 0}}}, 25, 50},
        {"past the end shows the last frame", {.loop = 2, .frames = 200, .zones = {}}, 150, 124},
        {"past the end hides", {.loop = 1, .frames = 200, .zones = {}}, 150, -1},
    };
    for (const Case& c : cases) {
        VideoScene scene;
        ASSERT_TRUE(scene.Open(clip, c.setup));
        CBufferedImage& frame = scene.Prepare(c.frame);
        if (c.line < 0) {
            EXPECT_FALSE(frame.Pixels()) << c.what;
            continue;
        }
        ASSERT_TRUE(frame.Pixels()) << c.what;
        EXPECT_EQ(frame.Width(), 320);
        const std::string bytes = TopDownBytes(frame);
        EXPECT_EQ(qc::hashes::MD5HexOfBuffer(bytes.data(), bytes.size()), md5[c.line])
            << c.what << " frame " << c.frame;
    }
}

TEST(VideoFrameReading, SameLocalFrameReadsOnceAndRebuildsReplaceTheAudioSource) {
    QC_REQUIRE_TOOL("ffmpeg");
    VideoScene scene;
    ASSERT_TRUE(scene.Open(MakeClip()));
    scene.Prepare(10);
    const int reads = scene.object->GetFrameReadCount();
    EXPECT_GT(reads, 0);
    scene.Prepare(10);
    EXPECT_EQ(scene.object->GetFrameReadCount(), reads);
    scene.Prepare(11);
    EXPECT_GT(scene.object->GetFrameReadCount(), reads);

    // An uncut source is read through the file's own source, a cut one through the joined stream.
    CFileDesc* file = scene.object->GetFileDesc();
    ASSERT_TRUE(file);
    EXPECT_NE(scene.object->GetAudioSource(), file->m_pDstFileDesc->GetJoinerSource());
    scene.object->SetCuttedOffsets(500.0, std::nullopt);
    EXPECT_EQ(scene.object->GetAudioSource(), file->m_pDstFileDesc->GetJoinerSource());
    EXPECT_NEAR(scene.object->GetJoinedDuration(), 4500, 40);
}

TEST(VideoFrameReading, BlendingInterpolationIsTheExactMeanOfNeighbourFrames) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip();
    const auto raw = qc::test::TestRoot() / "two.bgra";
    auto r =
        qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-i", clip, "-frames:v",
                              "2", "-f", "rawvideo", "-pix_fmt", "bgra", raw.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string frames = qc::test::ReadFileBytes(raw);
    const std::size_t n = 320 * 240 * 4;
    ASSERT_EQ(frames.size(), 2 * n);

    auto read = [&](int mode, int flowType) {
        VideoScene scene;
        ClipSetup s;
        s.speed = 50;
        s.reframingMode = mode;
        s.flowType = flowType;
        EXPECT_TRUE(scene.Open(clip, s));
        return TopDownBytes(scene.Prepare(1)); // 20 ms: halfway between frames 0 and 1
    };
    const std::string blended = read(1, 1);
    ASSERT_EQ(blended.size(), n);
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const int f0 = std::uint8_t(frames[k]), f1 = std::uint8_t(frames[n + k]);
        const int expected = k % 4 == 3 ? 255 : f0 + (((f1 - f0) * 128) >> 8);
        wrong += std::uint8_t(blended[k]) != expected;
    }
    EXPECT_EQ(wrong, 0u);

    const std::string flow = read(2, 1);
    EXPECT_NE(flow, blended);
    EXPECT_NE(flow, frames.substr(0, n));
    // A flow type the interpolator refuses turns interpolation off: the plain frame.
    EXPECT_EQ(read(2, 7), frames.substr(0, n));
}

TEST(VideoFrameReading, FailedInterpolatorRecoversWhenTheSettingChanges) {
    QC_REQUIRE_TOOL("ffmpeg");
    VideoScene scene;
    ClipSetup s;
    s.speed = 50;
    s.reframingMode = 2;
    s.flowType = 7;
    ASSERT_TRUE(scene.Open(MakeClip(), s));
    const std::string plain = TopDownBytes(scene.Prepare(1));
    EXPECT_FALSE(scene.object->IsInterpolatorDirty());
    scene.object->SetOpticalFlow(1, 2, 3);
    scene.object->InvalidateCache();
    scene.host.CurrentTime = 3;
    scene.Prepare(3);
    const std::string flowed = TopDownBytes(scene.Prepare(1));
    EXPECT_NE(flowed, plain);
}

TEST(VideoFrameReading, AnamorphicFramesAreConvertedToSquarePixels) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip =
        Make("wide.mp4", {{"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25"}},
             {"-t", "0.2", "-vf", "setsar=3/4", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset",
              "ultrafast"})
            .string();
    for (auto [mode, w, h] : {std::tuple{1, 1440, 1080}, {0, 1920, 1440}}) {
        VideoScene scene;
        scene.object->GetSettings().ReAspectMode = mode;
        ASSERT_TRUE(scene.Open(clip));
        CBufferedImage& frame = scene.Prepare(0);
        ASSERT_TRUE(frame.Pixels()) << mode;
        EXPECT_EQ(frame.Width(), w) << mode;
        EXPECT_EQ(frame.Height(), h) << mode;
    }
}

TEST(VideoFrameReading, DirectDrawOnlyDuringPlaybackAndExport) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip();
    const auto md5 = FrameMd5s(clip);
    VideoScene scene;
    ASSERT_TRUE(scene.Open(clip));
    scene.object->SetOwnBlending({100, 0, 0, 1, 0, 1000});
    scene.Prepare(50);
    EXPECT_FALSE(scene.object->IsDrawDirect()); // editing: the own image
    const std::string own = TopDownBytes(scene.object->GetBufferedImage());
    EXPECT_EQ(qc::hashes::MD5HexOfBuffer(own.data(), own.size()), md5[50]);

    scene.host.ContainerMode = 2;
    scene.object->InvalidateCache();
    scene.object->GetBufferedImage().Release();
    scene.Prepare(50);
    ASSERT_TRUE(scene.object->IsDrawDirect());
    CBufferedImage target;
    ASSERT_TRUE(target.Create(320, 240, 32, true));
    scene.object->DrawObjectInRect(&target, FixedRect{}, nullptr, POINT{0, 0});
    const std::string direct = TopDownBytes(target);
    EXPECT_EQ(qc::hashes::MD5HexOfBuffer(direct.data(), direct.size()), md5[50]);
}

// Files that do not open: the stock picture is shown and the diagnostic block describes the file.
TEST(VideoFrameReading, OpenFailuresShowTheStockImageAndLogTheFile) {
    CBufferedImage stock;
    ASSERT_TRUE(stock.Create(16, 9, 32, false));
    stock.Fill(0xFF336699u);
    VideoObjectServices services;
    services.VideoStockImage = &stock;
    SetVideoObjectServices(services);

    const auto root = qc::test::TestRoot();
    std::string random(5000, '\0');
    std::mt19937 rng(3);
    for (char& c : random)
        c = char(rng());
    qc::test::WriteFileBytes(root / "random.mp4", random);
    qc::test::WriteFileBytes(root / "empty.mp4", "");
    std::string truncated;
    if (!qc::test::FindTool("ffmpeg").empty())
        truncated = qc::test::ReadFileBytes(MakeClip()).substr(0, 10000);
    else
        truncated = "\x00\x00\x00\x18"
                    "ftypisom" +
                    std::string(100, 'x');
    qc::test::WriteFileBytes(root / "cut.mp4", truncated);

    for (const char* name : {"missing.mp4", "empty.mp4", "cut.mp4", "random.mp4"}) {
        const std::string path = (root / name).string();
        qc::test::LogCapture log;
        VideoScene scene;
        scene.host.Width = 64;
        scene.host.Height = 36;
        scene.Open(path);
        CBufferedImage& frame = scene.Prepare(0);
        ASSERT_TRUE(frame.Pixels()) << name;
        EXPECT_EQ(frame.Width(), 16) << name;
        EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(frame.Pixels()), 0xFF336699u);
        EXPECT_TRUE(log.Has("Can't open file: " + path)) << name;
        EXPECT_TRUE(log.Has("ullAvailExtendedVirtual:")) << name;
        const std::string bytes = qc::test::ReadFileBytes(path).substr(0, 64);
        if (bytes.empty())
            continue;
        std::string hex, text;
        for (unsigned char c : bytes) {
            char two[3];
            std::snprintf(two, sizeof two, "%02X", c);
            hex += two;
            text += (c >= 32 && c <= 122) ? char(c) : ' ';
        }
        EXPECT_TRUE(log.Has("Hex: " + hex)) << name;
        EXPECT_TRUE(log.Has("Str: " + text)) << name;
    }
    SetVideoObjectServices({});
}

TEST(VideoFrameReading, PictureGivenAsVideoOpensAsImage) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string png =
        Make("still.png", {{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1"}}, {"-frames:v", "1"})
            .string();
    qc::test::LogCapture log;
    VideoScene scene;
    scene.host.Width = 64;
    scene.host.Height = 48;
    scene.Open(png);
    ASSERT_TRUE(scene.object->GetFileDesc());
    EXPECT_TRUE(scene.object->GetFileDesc()->m_bOpened);
    EXPECT_FALSE(log.Has("Can't open file"));
    EXPECT_TRUE(log.Has("Try to open as image"));
}

// A scene that uses proxies reads the proxy file through the joined stream, at its own size.
TEST(VideoFrameReading, ProxyFilesAreTakenOverAndRead) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip();
    const std::string proxy =
        Make("proxy.mp4", {{"-i", clip}},
             {"-vf", "scale=160:120", "-c:v", "libx264", "-pix_fmt", "yuv420p"})
            .string();
    const auto md5 = FrameMd5s(proxy);
    ASSERT_EQ(md5.size(), 125u);
    VideoObjectServices services;
    services.SceneUsesProxies = [](const IScene*) { return true; };
    SetVideoObjectServices(services);
    {
        VideoScene scene;
        scene.resource->SetProxyLink(proxy, "");
        ASSERT_TRUE(scene.Open(clip));
        CFileDesc* file = scene.object->GetFileDesc();
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->m_bProxyOpened);
        EXPECT_EQ(file->m_ProxyFilePath, proxy);
        ASSERT_TRUE(file->m_pProxyMediaFile);
        CBufferedImage& frame = scene.Prepare(50);
        ASSERT_TRUE(frame.Pixels());
        EXPECT_EQ(frame.Width(), 160);
        const std::string bytes = TopDownBytes(frame);
        EXPECT_EQ(qc::hashes::MD5HexOfBuffer(bytes.data(), bytes.size()), md5[50]);
        // A reopen for the proxy only, while the proxy is open, changes nothing.
        scene.object->ReOpenSourceFile(2);
        EXPECT_EQ(scene.object->GetFileDesc(), file);
    }
    SetVideoObjectServices({});
}

// The scene's use-proxies switch is its container's proxy-preview flag, off until the editor
// context sets it: on, a video object with a linked proxy reads the proxy; off, the original again.
// Which file a frame comes from follows what the frame is for, however the object came to be: the
// clip opened while the preview read its proxy, and the part a split made of it, both read the
// original once the container exports (no reopening asked for), and the proxy again after.
TEST(VideoFrameReading, ProxySwitchOfTheContainer) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip();
    const std::string proxy =
        Make("switch-proxy.mp4", {{"-i", clip}},
             {"-vf", "scale=160:120", "-c:v", "libx264", "-pix_fmt", "yuv420p"})
            .string();
    qc::objtest::CTestScene scene;
    scene.Project.FrameRate = 25;
    CObjectsContainer container(&scene);
    container.Initialize(nullptr, true);
    VideoObjectServices services;
    services.SceneUsesProxies = [&container](const IScene*) { return container.GetProxyPreview(); };
    SetVideoObjectServices(services);
    auto* video = new CVideoObject();
    video->SetRect(0, 0, 320, 240);
    video->SetStartAndDuration(0, 125);
    auto resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
    ASSERT_TRUE(resource->LoadFromFile(clip, false));
    resource->SetProxyLink(proxy, "");
    video->SetResource(0, ResourceRef(resource.Get()));
    container.Add(video);
    const auto widthAt = [&](CVideoObject* object, int frame) {
        container.SetCurrentTime(frame, false);
        object->PrepareFrame(FixedRect{0, 0, 320 * 4096, 240 * 4096});
        return object->GetFrameImage().Width();
    };
    EXPECT_EQ(widthAt(video, 40), 320) << "no editor turned the proxies on: the original";
    qc::editor::CEditorContext context;
    context.ApplyProxySetting(&container, true, false);
    ASSERT_TRUE(video->GetFileDesc());
    EXPECT_TRUE(video->GetFileDesc()->m_bProxyOpened) << "on: the proxy";
    EXPECT_EQ(widthAt(video, 50), 160);
    context.ApplyProxySetting(&container, false, false);
    EXPECT_FALSE(container.GetProxyPreview());
    EXPECT_EQ(widthAt(video, 51), 320) << "off: the original";
    context.ApplyProxySetting(&container, true, false);
    EXPECT_EQ(widthAt(video, 52), 160) << "on again";

    // The split: the part after the cut is a copy of the clip with its own cut points.
    auto* part = SplitAtSixty(container, *video);
    ASSERT_TRUE(part);
    EXPECT_EQ(widthAt(part, 70), 160) << "the part's preview reads the proxy";
    // An export's start and end, as the scene makes them.
    const auto exporting = [&](bool on) {
        container.SetContainerMode(on ? 2 : 0);
        video->ResetVideoSource();
        part->ResetVideoSource();
    };
    exporting(true);
    EXPECT_EQ(widthAt(video, 20), 320) << "the export reads the clip's original";
    EXPECT_EQ(widthAt(part, 80), 320) << "the export reads the part's original";
    // After it the originals stay (the proxy switch brings the proxies back); proxies off then:
    // both parts draw their originals' pictures.
    exporting(false);
    EXPECT_EQ(widthAt(video, 21), 320);
    context.ApplyProxySetting(&container, false, false);
    for (CVideoObject* object : {video, part}) {
        const int frame = object == video ? 22 : 82;
        ASSERT_EQ(widthAt(object, frame), 320) << frame;
        CBufferedImage& image = object->GetFrameImage();
        long sum = 0;
        for (int y = 0; y < image.Height(); y += 8)
            for (int x = 0; x < image.Width() * 4; x += 4)
                sum += image.Pixels()[std::ptrdiff_t(y) * image.Stride() + x + 1];
        EXPECT_GT(sum, 0) << "frame " << frame << " drawn black";
    }
    part->Release();
    video->Release();
    SetVideoObjectServices({});
}

// A split undone after an export: the export drew the left part whole (planar pictures asked of
// its source), and the clip the undo restores takes that source over with a joined stream built
// anew. Its frames in the editing canvas are the clip's pictures, not failed reads (drawn black).
TEST(VideoFrameReading, AClipRestoredAfterAnExportReadsItsFrames) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip();
    const auto md5 = FrameMd5s(clip);
    SceneContainer scene;
    CObjectsContainer& container = scene.container;
    CVideoObject* video = AddClipObject(container, clip);
    ASSERT_TRUE(video);
    const int id = video->GetObjectId();
    const auto md5At = [&](CVideoObject* object, int frame) {
        container.SetCurrentTime(frame, false);
        object->PrepareFrame(FixedRect{0, 0, 320 * 4096, 240 * 4096});
        const std::string bytes = TopDownBytes(object->GetFrameImage());
        return bytes.empty() ? std::string("no frame")
                             : qc::hashes::MD5HexOfBuffer(bytes.data(), bytes.size());
    };
    ASSERT_EQ(md5At(video, 20), md5[20]);

    container.Snapshot();
    CVideoObject* part = SplitAtSixty(container, *video);
    ASSERT_TRUE(part);
    part->Release();

    container.SetContainerMode(2);
    container.SetCurrentTime(30, false);
    media::Ref<media::Object> whole;
    ASSERT_TRUE(video->ReadWholeFrame(qc::WholeFrameRequest{320, 240, 25}, whole));
    ASSERT_EQ(media::Query<media::IVideoFrame>(whole)->GetPixelFormat(), 0u)
        << "the export reads the left part's planar pictures";
    container.SetContainerMode(0);

    container.Undo();
    auto* restored = dynamic_cast<CVideoObject*>(container.FindObjectByID(id));
    ASSERT_NE(restored, nullptr);
    for (const int frame : {20, 90})
        EXPECT_EQ(md5At(restored, frame), md5[std::size_t(frame)]) << "frame " << frame;
    container.RemoveAll();
}

// The pre-read of the next frame in playback: one at a time, waited for by every read and rebuild,
// never past the joined stream, and held safely by an object destroyed while it runs.
TEST(VideoFrameReading, PlaybackPreReadsTheNextFrame) {
    QC_REQUIRE_TOOL("ffmpeg");
    std::int32_t preReading = 1;
    qc::base::AppParameterEntry table[2] = {
        {qc::base::kAppParamInt, "PreReadingMode", &preReading}};
    qc::base::SetAppParameterTable(table);
    qc::CFilePreRender reader;
    VideoObjectServices services;
    services.PreReader = &reader;
    SetVideoObjectServices(services);
    const std::string clip = MakeClip();
    const auto md5 = FrameMd5s(clip);
    {
        VideoScene scene;
        ASSERT_TRUE(scene.Open(clip));
        scene.host.ContainerMode = 1;
        scene.Prepare(10);
        EXPECT_FALSE(scene.object->HasPendingRead()); // no previous frame yet
        scene.Prepare(11);
        EXPECT_TRUE(scene.object->HasPendingRead());
        const std::string bytes = TopDownBytes(scene.Prepare(12)); // waits for it first
        EXPECT_EQ(qc::hashes::MD5HexOfBuffer(bytes.data(), bytes.size()), md5[12]);
        EXPECT_TRUE(scene.object->HasPendingRead());
        scene.object->ReCreateFileJoiner();
        EXPECT_FALSE(scene.object->HasPendingRead());
        scene.Prepare(123);
        scene.Prepare(124); // the next frame would start at the end of the stream
        EXPECT_FALSE(scene.object->HasPendingRead());
        scene.Prepare(30);
        scene.Prepare(31);
        EXPECT_TRUE(scene.object->HasPendingRead()); // left running for the destructor
    }
    preReading = 0;
    {
        VideoScene scene;
        ASSERT_TRUE(scene.Open(clip));
        scene.host.ContainerMode = 1;
        scene.Prepare(10);
        scene.Prepare(11);
        EXPECT_FALSE(scene.object->HasPendingRead()); // pre-reading off
    }
    SetVideoObjectServices({});
    qc::base::SetAppParameterTable(nullptr);
}

// On the GPU the frame is uploaded and drawn into the own image's texture through the upload
// shader; at the frame's own size the texture holds the frame as decoded.
TEST(VideoFrameReading, GpuUploadDrawsTheFrameIntoTheOwnTexture) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_START_GL_DEVICE(device);
    const std::string clip = MakeClip();
    const auto md5 = FrameMd5s(clip);
    VideoObjectServices services;
    services.OpenGL = device.device.get();
    SetVideoObjectServices(services);
    qc::SetProcessingModeResolver([](std::int32_t) { return qc::kProcessingOpenGL; });
    qc::appbase::SetAppStarted(true);
    {
        VideoScene scene;
        scene.object->GetSettings().OpenGLMode = 2;
        scene.object->GetSettings().Mode = 1; // nearest: a 1:1 draw keeps every byte
        ASSERT_TRUE(scene.Open(clip));
        scene.Prepare(50);
        CBufferedImage& own = scene.object->GetBufferedImage();
        ASSERT_NE(own.TextureId(), -1);
        qc::opengl::QueueItem download;
        download.operation = qc::opengl::kOpDownloadImage;
        download.targetImage = &own;
        ASSERT_EQ(device->RunJob(download), 0);
        ASSERT_TRUE(own.Pixels());
        const std::string bytes = TopDownBytes(own);
        EXPECT_EQ(qc::hashes::MD5HexOfBuffer(bytes.data(), bytes.size()), md5[50]);
    }
    qc::appbase::SetAppStarted(false);
    qc::SetProcessingModeResolver(nullptr);
    SetVideoObjectServices({});
}

// A device started after the services were set (a start on request) reaches the objects once it
// is handed over: frames drawn before it stay on the CPU, the next ones go to the device.
TEST(VideoFrameReading, ADeviceHandedOverLaterDrawsTheNextFrames) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_START_GL_DEVICE(device);
    const std::string clip = MakeClip();
    SetVideoObjectServices({});
    qc::SetProcessingModeResolver([](std::int32_t) { return qc::kProcessingOpenGL; });
    qc::appbase::SetAppStarted(true);
    {
        VideoScene scene;
        scene.object->GetSettings().OpenGLMode = 2;
        ASSERT_TRUE(scene.Open(clip));
        scene.Prepare(10);
        CBufferedImage& own = scene.object->GetBufferedImage();
        EXPECT_EQ(own.TextureId(), -1);
        SetVideoObjectDevice(device.device.get());
        EXPECT_EQ(GetVideoObjectDevice(), device.device.get());
        scene.Prepare(11);
        EXPECT_NE(own.TextureId(), -1);
        SetVideoObjectDevice(nullptr);
    }
    qc::appbase::SetAppStarted(false);
    qc::SetProcessingModeResolver(nullptr);
    SetVideoObjectServices({});
}

// Objects of projects from before the display matrix was applied open their source without it
// and mark the library changed.
TEST(VideoFrameReading, VersionZeroObjectsTurnTheDisplayMatrixOff) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip();
    for (int version : {1, 0}) {
        VideoScene scene;
        scene.object->GetSettings().Version = version;
        ASSERT_TRUE(scene.Open(clip));
        EXPECT_EQ(scene.resource->GetUseDisplayMatrix(), version) << version;
        EXPECT_TRUE(scene.object->GetFileDesc()->m_bOpened);
    }
}

// A phone clip stored on its side (a display matrix turning it a quarter) is listed and drawn
// upright as ffmpeg decodes it; with the resource's display matrix off it stays as stored.
TEST(VideoFrameReading, DisplayMatrixTurnsTheResourceAndItsFramesUnlessTurnedOff) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto stored =
        Make("stored.mp4", {{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25"}},
             {"-t", "0.2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast"});
    // ffmpeg writes the tag's matrix when it copies the stream.
    const std::string clip =
        Make("phone.mp4", {{"-i", stored.string()}}, {"-c", "copy", "-metadata:s:v", "rotate=90"})
            .string();
    for (auto [use, w, h] : {std::tuple{1, 240, 320}, {0, 320, 240}}) {
        SCOPED_TRACE(use);
        const auto raw = qc::test::TestRoot() / "phone.bgra";
        auto r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y",
                                       "-autorotate", use ? "1" : "0", "-i", clip, "-frames:v", "1",
                                       "-pix_fmt", "bgra", "-f", "rawvideo", raw.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string expected = qc::test::ReadFileBytes(raw);
        ASSERT_EQ(expected.size(), std::size_t(w) * h * 4);
        VideoScene scene;
        scene.resource->SetUseDisplayMatrix(use);
        ASSERT_TRUE(scene.Open(clip));
        EXPECT_EQ(scene.resource->m_nImageSizeCX, w);
        EXPECT_EQ(scene.resource->m_nImageSizeCY, h);
        CBufferedImage& frame = scene.Prepare(0);
        ASSERT_TRUE(frame.Pixels());
        ASSERT_EQ(frame.Width(), w);
        ASSERT_EQ(frame.Height(), h);
        const std::string bytes = TopDownBytes(frame);
        double sum = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (i % 4 != 3)
                sum += std::abs(int(std::uint8_t(bytes[i])) - int(std::uint8_t(expected[i])));
        EXPECT_LT(sum / (double(w) * h * 3), 4.0);
    }
}

// The whole frame through the scene's container: one full-frame video object drawn in export mode
// (straight into the frame) and in editing mode (through its own picture) gives the decoded frame.
TEST(VideoFrameReading, ContainerRendersTheFrameInExportAndEditing) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip();
    const auto md5 = FrameMd5s(clip);
    for (int mode : {2, 0}) {
        SceneContainer scene;
        CObjectsContainer& container = scene.container;
        CVideoObject* video = AddClipObject(container, clip);
        ASSERT_TRUE(video);
        video->SetOwnBlending({100, 0, 0, 1, 0, 1000});
        video->ReOpenSourceFile(1);
        container.SetContainerMode(mode);
        container.SetCurrentTime(50, false);
        CBufferedImage frame;
        ASSERT_TRUE(frame.Create(320, 240, 32, true));
        container.PrepareObjects(&frame, 1.0, 0, true, false, false, true, true);
        EXPECT_EQ(video->IsDrawDirect(), mode == 2);
        const std::string bytes = TopDownBytes(frame);
        EXPECT_EQ(qc::hashes::MD5HexOfBuffer(bytes.data(), bytes.size()), md5[50]) << mode;
        video->Release();
    }
}

} // namespace
