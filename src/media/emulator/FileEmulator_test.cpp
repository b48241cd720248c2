#include "media/emulator/FileEmulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "media/synthetic/SyntheticProject.h"
#include "platform/media/core/PropertyBag.h"

namespace qc {
namespace {

using media::Ref;

SyntheticProjectDesc Desc(std::vector<SyntheticSceneSpec> scenes, double rate = 30) {
    SyntheticProjectDesc desc;
    desc.width = 16;
    desc.height = 8;
    desc.frameRate = rate;
    desc.scenes = std::move(scenes);
    return desc;
}

struct Emulator {
    explicit Emulator(const SyntheticProjectDesc& desc, std::int32_t mode = kDrawFrameWithAlpha) {
        project = CreateSyntheticProject(desc);
        EXPECT_EQ(CreateFileEmulator(project.Get(), nullptr, e), S_OK);
        e->SetBackgroundDrawingMode(mode);
    }
    PlaybackProjectRef project;
    Ref<CFileEmulator> e;
};

struct FrameRead {
    Ref<media::IVideoFrame> frame;
    double start = 0, duration = 0;
    std::int32_t mark = 0;
};

FrameRead Read(CFileEmulator& e) {
    Ref<media::Object> got;
    EXPECT_EQ(e.ReadVideoFrame(got), S_OK);
    FrameRead r;
    r.frame = media::Query<media::IVideoFrame>(got);
    if (auto times = media::Query<media::IMediaSample>(got)) {
        r.start = times->GetStart();
        r.duration = times->GetDuration();
        r.mark = times->GetMark();
    }
    return r;
}

// The colour of a pixel of the displayed picture (row 0 at the top).
std::uint32_t PixelAt(media::IVideoFrame& frame, int x, int y) {
    std::int32_t pitch = 0;
    const std::uint8_t* row = frame.GetPlane(0, &pitch) + std::ptrdiff_t(y) * pitch;
    const std::uint8_t* p = row + std::ptrdiff_t(x) * 4;
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// The project frame a served frame shows, read back from its pixels; checks every row.
std::int64_t ShownFrame(media::IVideoFrame& frame) {
    const std::uint32_t first = PixelAt(frame, 0, 0);
    const std::int64_t n = first & 0xFFFF;
    for (int y = 0; y < frame.GetHeight(); ++y)
        EXPECT_EQ(PixelAt(frame, frame.GetWidth() - 1, y), SyntheticPixel(n, y)) << "row " << y;
    return n;
}

TEST(FileEmulator, ThreeFrameSceneThenTheNextEnabledScene) {
    Emulator t(Desc({{3, true}, {5, false}, {2, true}}));
    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    double total = 0;
    t.e->get_Duration(&total);
    EXPECT_NEAR(total, 5 * 1000.0 / 30, 1e-9);
    struct Want {
        double start, duration;
        std::int64_t shown;
    };
    // Scene 3's first frame is project frame 8 (after the disabled scene's five).
    const Want want[] = {{0, 1000.0 / 30, 0},
                         {1000.0 / 30, 1000.0 / 30, 1},
                         {2000.0 / 30, 1000.0 / 30, 2},
                         {100, 1000.0 / 30, 8},
                         {100 + 1000.0 / 30, 1000.0 / 30, 9}};
    for (const Want& w : want) {
        FrameRead r = Read(*t.e);
        ASSERT_TRUE(r.frame);
        EXPECT_NEAR(r.start, w.start, 1e-9);
        EXPECT_NEAR(r.duration, w.duration, 1e-9);
        EXPECT_EQ(ShownFrame(*r.frame), w.shown);
        EXPECT_EQ(r.mark, -1);
    }
    EXPECT_FALSE(Read(*t.e).frame);
    EXPECT_FALSE(Read(*t.e).frame);
    // The first scene let its caches go when the walk left it.
    EXPECT_EQ(GetSyntheticSceneLog(t.project.Get(), 0)->cacheReleases, 1);
}

// Scenes both walks have left close their objects' media files, once per pass.
TEST(FileEmulator, ScenesBehindBothWalksReleaseTheirMediaOnce) {
    Emulator t(Desc({{3, true}, {3, true}, {3, true}}));
    auto releases = [&](int scene) {
        return GetSyntheticSceneLog(t.project.Get(), scene)->mediaReleases;
    };
    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    // Video alone (no sound read yet): a scene is released when the video walk leaves it.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Read(*t.e).frame);
    EXPECT_EQ(releases(0), 1);
    EXPECT_EQ(releases(1), 0);

    // Once sound is read (from scene 0 again), the sound walk holds scenes until it has left them
    // too.
    Ref<media::Object> sound;
    ASSERT_EQ(t.e->ReadAudio(50, sound), S_OK); // scene 0 (100 ms long)
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Read(*t.e).frame);
    EXPECT_FALSE(Read(*t.e).frame);
    EXPECT_EQ(releases(1), 0);
    EXPECT_EQ(releases(2), 0);
    for (int i = 0; i < 20 && sound; ++i)
        ASSERT_EQ(t.e->ReadAudio(40, sound), S_OK);
    EXPECT_EQ(releases(0), 2);
    EXPECT_EQ(releases(1), 1);
    EXPECT_EQ(releases(2), 1);

    // A seek back opens the scenes again; leaving them again releases them again.
    ASSERT_EQ(t.e->SeekVideo(0), S_OK);
    ASSERT_EQ(t.e->SeekAudio(0), S_OK);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Read(*t.e).frame);
    ASSERT_EQ(t.e->ReadAudio(150, sound), S_OK);
    EXPECT_EQ(releases(0), 3);
    EXPECT_EQ(releases(1), 1);
}

TEST(FileEmulator, FrameStepThreeShortensOnlyEachScenesLastFrame) {
    Emulator t(Desc({{10, true}, {4, true}}));
    t.e->SetFrameStep(2);
    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    const double starts[] = {0, 100, 200, 300, 1000.0 / 3 + 100, 1000.0 / 3 + 200};
    const double lengths[] = {100, 100, 100, 1000.0 / 30, 100, 1000.0 / 30};
    for (int i = 0; i < 6; ++i) {
        FrameRead r = Read(*t.e);
        ASSERT_TRUE(r.frame) << i;
        EXPECT_NEAR(r.start, i < 4 ? starts[i] : 1000.0 / 3 + (i - 4) * 100, 1e-9) << i;
        EXPECT_NEAR(r.duration, lengths[i], 1e-9) << i;
    }
    EXPECT_FALSE(Read(*t.e).frame);
}

TEST(FileEmulator, SetFrameStepClamps) {
    Emulator t(Desc({{1, true}}));
    const std::pair<int, int> cases[] = {{-5, 1}, {0, 1}, {1, 2}, {2, 3}, {9, 3}};
    for (auto [value, step] : cases) {
        t.e->SetFrameStep(value);
        EXPECT_EQ(t.e->GetFrameStep(), step) << value;
    }
}

TEST(FileEmulator, EndsAndSeeksGiveNoFrameWithSuccess) {
    Emulator none(Desc({{3, false}, {4, false}}));
    ASSERT_EQ(none.e->Start(nullptr), S_OK);
    EXPECT_EQ(none.e->GetTotalDurationMs(), 0);
    EXPECT_FALSE(Read(*none.e).frame);

    Emulator t(Desc({{3, true}, {3, true}}));
    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    EXPECT_EQ(t.e->SeekVideo(1000), S_OK);
    EXPECT_FALSE(Read(*t.e).frame);
    // A seek into the second scene shows its frame at that time; the mark comes with it.
    ASSERT_EQ(t.e->SeekVideo(4 * 1000.0 / 30), S_OK);
    FrameRead r = Read(*t.e);
    ASSERT_TRUE(r.frame);
    EXPECT_EQ(ShownFrame(*r.frame), 4);
    ASSERT_EQ(t.e->SeekVideoBy(-1000.0 / 30), S_OK);
    EXPECT_EQ(ShownFrame(*Read(*t.e).frame), 4);
}

// An empty scene, or a seek to the very end of a scene, gives no frame of no duration.
TEST(FileEmulator, NothingLeftOfASceneGivesNoEmptyFrame) {
    Emulator t(Desc({{2, true}, {0, true}, {2, true}}));
    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    for (std::int64_t n : {0, 1, 2, 3}) {
        FrameRead r = Read(*t.e);
        ASSERT_TRUE(r.frame) << n;
        EXPECT_NEAR(r.duration, 1000.0 / 30, 1e-9);
        EXPECT_EQ(ShownFrame(*r.frame), n);
    }
    EXPECT_FALSE(Read(*t.e).frame);
    ASSERT_EQ(t.e->SeekVideo(2 * 1000.0 / 30), S_OK);
    FrameRead r = Read(*t.e);
    EXPECT_NEAR(r.start, 2 * 1000.0 / 30, 1e-9);
    EXPECT_NEAR(r.duration, 1000.0 / 30, 1e-9);
    EXPECT_EQ(ShownFrame(*r.frame), 2);
}

TEST(FileEmulator, SingleSceneIsPlayedAloneEvenWhenDisabled) {
    SyntheticProjectDesc desc = Desc({{2, true}, {3, false}});
    PlaybackProjectRef project = CreateSyntheticProject(desc);
    Ref<CFileEmulator> e;
    ASSERT_EQ(CreateFileEmulator(project.Get(), project->GetScene(1).Get(), e), S_OK);
    ASSERT_EQ(e->Start(nullptr), S_OK);
    EXPECT_NEAR(e->GetTotalDurationMs(), 100, 1e-9);
    for (std::int64_t n : {2, 3, 4})
        EXPECT_EQ(ShownFrame(*Read(*e).frame), n);
    EXPECT_FALSE(Read(*e).frame);
}

// A scene with the editor's frame lock around a synthetic one: each move of its time checks that
// the mover holds the lock (another thread cannot take it then), as the canvas paints the same
// objects on the UI thread under that lock.
class CLockedScene final : public IPlaybackScene {
public:
    explicit CLockedScene(PlaybackSceneRef inner) : m_inner(std::move(inner)) {}
    bool IsEnabled() const override { return m_inner->IsEnabled(); }
    std::int32_t GetDuration() const override { return m_inner->GetDuration(); }
    bool HasContainer() const override { return m_inner->HasContainer(); }
    bool HasDrawableObjects() const override { return m_inner->HasDrawableObjects(); }
    std::int32_t GetProcessingMode() const override { return m_inner->GetProcessingMode(); }
    void SetCurrentTime(std::int32_t frame, bool redraw) override {
        bool free = false;
        std::thread([&] {
            if (m_lock.try_lock()) {
                free = true;
                m_lock.unlock();
            }
        }).join();
        if (free)
            ++unlockedMoves;
        ++moves;
        m_inner->SetCurrentTime(frame, redraw);
    }
    void CollectObjects(double scale) override { m_inner->CollectObjects(scale); }
    bool HasObjectsToDraw() const override { return m_inner->HasObjectsToDraw(); }
    void DrawBackground(pixel::CBufferedImage& target, const RECT* rect,
                        bool checkerboard) override {
        m_inner->DrawBackground(target, rect, checkerboard);
    }
    void Render(pixel::CBufferedImage& target, double scale, std::int32_t threads,
                const SceneRenderSwitches& switches) override {
        m_inner->Render(target, scale, threads, switches);
    }
    std::recursive_mutex* GetFrameMutex() override { return &m_lock; }
    HRESULT ReadAudio(double ms, media::Ref<media::Object>& sample, double* actualMs) override {
        return m_inner->ReadAudio(ms, sample, actualMs);
    }
    void SeekAudio(double ms) override { m_inner->SeekAudio(ms); }
    void ResetObjectsFrameState() override { m_inner->ResetObjectsFrameState(); }
    void ReleaseObjectCaches() override { m_inner->ReleaseObjectCaches(); }
    int moves = 0, unlockedMoves = 0;

private:
    PlaybackSceneRef m_inner;
    std::recursive_mutex m_lock;
};

// The walk and the seeks move the scene's time only under the scene's frame lock: a paint of the
// editor's canvas between two frames never sees its objects half moved.
TEST(FileEmulator, SceneTimeMovesUnderTheFrameLock) {
    PlaybackProjectRef project = CreateSyntheticProject(Desc({{4, true}}));
    auto scene = TRef<CLockedScene>::Adopt(new CLockedScene(project->GetScene(0)));
    Ref<CFileEmulator> e;
    ASSERT_EQ(CreateFileEmulator(project.Get(), scene.Get(), e), S_OK);
    ASSERT_EQ(e->Start(nullptr), S_OK);
    while (Read(*e).frame) {
    }
    ASSERT_EQ(e->SeekVideo(2000.0 / 30), S_OK);
    EXPECT_EQ(ShownFrame(*Read(*e).frame), 2);
    EXPECT_GE(scene->moves, 5);
    EXPECT_EQ(scene->unlockedMoves, 0);
}

TEST(FileEmulator, CommandsAndNamedProperty) {
    Emulator t(Desc({{3, true}, {2, false}, {4, true}}));
    Ref<media::Object> frame;
    EXPECT_EQ(t.e->ReadVideoFrame(frame), E_FAIL);
    EXPECT_EQ(t.e->SeekVideo(0), E_FAIL);
    EXPECT_EQ(t.e->SeekAudio(0), E_FAIL);
    EXPECT_EQ(t.e->ReadAudio(10, frame), E_FAIL);

    auto bag = media::CreatePropertyBag();
    bag->PutInt("Operation", 0, 1);
    std::int32_t out = 7;
    EXPECT_EQ(t.e->ExecuteCommand(0, bag.Get(), &out), S_OK);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(t.e->IsStarted());
    EXPECT_EQ(t.e->ExecuteCommand(2, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(t.e->ExecuteCommand(77, nullptr, nullptr), S_OK);

    EXPECT_EQ(t.e->ExecuteCommand(2000, nullptr, nullptr), S_OK);
    EXPECT_EQ(t.e->ExecuteCommand(2001, nullptr, nullptr), S_OK);
    const std::int32_t resets[] = {1, 0, 1}, frames[] = {3, -1, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetSyntheticSceneLog(t.project.Get(), i)->resets, resets[i]) << i;
        EXPECT_EQ(GetSyntheticSceneLog(t.project.Get(), i)->currentFrame, frames[i]) << i;
    }

    EXPECT_EQ(t.e->SetProperty("backgrounddrawingmode", media::Value(std::int32_t(4))), S_OK);
    media::Value v;
    t.e->GetProperty("BackgroundDrawingMode", v);
    EXPECT_EQ(v.AsInt64(), 2);
    t.e->SetProperty("BackgroundDrawingMode", media::Value(std::int32_t(3)));
    t.e->GetProperty("BackgroundDrawingMode", v);
    EXPECT_EQ(v.AsInt64(), 3);

    EXPECT_EQ(t.e->ExecuteCommand(3, nullptr, nullptr), S_OK);
    EXPECT_FALSE(t.e->IsStarted());
}

TEST(FileEmulator, CreationAndInterfaces) {
    EXPECT_EQ(CFileEmulator::CreateInstance(nullptr), E_POINTER);
    Ref<CFileEmulator> e;
    EXPECT_EQ(CreateFileEmulator(nullptr, nullptr, e), E_POINTER);
    EXPECT_FALSE(e);
    Emulator t(Desc({{1, true}}));
    EXPECT_EQ(t.e->GetRefCount(), 1u);
    EXPECT_EQ(t.e->GetProject().Get(), t.project.Get());
    EXPECT_FALSE(t.e->GetScene());
    media::Object* object = static_cast<media::IMediaSource*>(t.e.Get());
    EXPECT_TRUE(media::Query<media::IMediaSource>(object));
    EXPECT_TRUE(media::Query<media::IMediaFile>(object));
    EXPECT_EQ(object->Query(media::IID_IUnknown), object);
    EXPECT_FALSE(media::Query<media::IVideoFrame>(object));
}

TEST(FileEmulator, BadProjectsFailTheStart) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double rate : {0.0, -25.0, nan}) {
        Emulator t(Desc({{3, true}}, rate));
        EXPECT_EQ(t.e->Start(nullptr), E_FAIL) << rate;
        EXPECT_FALSE(t.e->IsStarted());
    }
    const std::pair<int, int> sizes[] = {{65537, 8}, {8, 65537}, {32768, 16385}, {0, 8}};
    for (auto [w, h] : sizes) {
        SyntheticProjectDesc desc = Desc({{3, true}});
        desc.width = w;
        desc.height = h;
        Emulator t(desc);
        EXPECT_EQ(t.e->Start(nullptr), E_FAIL) << w << "x" << h;
    }
}

TEST(FileEmulator, ConfigAndProfile) {
    Emulator t(Desc({{3, true}}));
    EXPECT_EQ(t.e->put_Config(media::CreateAudioFormat().Get()), HRESULT(0x80040008u));
    auto bag = media::CreatePropertyBag();
    bag->PutInt("X", 0, 5);
    ASSERT_EQ(t.e->put_Config(bag.Get()), S_OK);
    bag->PutInt("X", 0, 6);
    Ref<media::Object> config;
    t.e->get_Config(config);
    EXPECT_EQ(media::Query<media::IPropertyBag>(config)->GetInt("X", 0, 0), 5);
    t.e->Stop();
    t.e->get_Config(config);
    EXPECT_FALSE(config);

    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    Ref<media::Object> profile;
    ASSERT_EQ(t.e->get_Profile(profile), S_OK);
    auto doc = media::Query<media::IPropertyBag>(profile);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetCount("VideoStreamInfo"), 1);
    EXPECT_EQ(doc->GetCount("AudioStreamInfo"), 1);

    // Two audio entries, the second refused: the first stays in force and the error comes back.
    auto request = media::CreatePropertyBag();
    for (int channels : {1, 0}) {
        Ref<media::IPropertyBag> entry;
        request->AddChild("AudioStreamInfo", -1, media::kChildElement, entry);
        media::AudioFormatInfo info;
        info.channels = channels;
        info.sampleRate = 44100;
        entry->Put("AVFormat", 0, media::Value(media::CreateAudioFormat(info)));
    }
    EXPECT_EQ(t.e->put_Profile(request.Get()), E_FAIL);
    EXPECT_EQ(t.e->GetOutputAudioFormat().channels, 1);
    EXPECT_EQ(t.e->GetOutputAudioFormat().sampleRate, 44100);
    EXPECT_EQ(t.e->put_Profile(nullptr), E_FAIL);
}

TEST(FileEmulator, FrameIndexHasNoRepeatsOrGapsAtNtscRate) {
    const double rate = 30000.0 / 1001.0;
    for (std::int64_t n = 0; n < 10000; ++n)
        ASSERT_EQ(FrameIndexAt(double(n) * 1000.0 / rate, rate), n) << n;
    // Between frame starts the next frame shows.
    EXPECT_EQ(FrameIndexAt(10, 30), 1);
    EXPECT_EQ(FrameIndexAt(0, 30), 0);
}

TEST(FileEmulator, BothRowOrdersShowTheSamePicture) {
    std::vector<std::vector<std::uint32_t>> pictures;
    for (std::uint32_t layout : {media::kPixelFormatBGRA, 0x8000001Cu}) {
        auto frame = media::CreateVideoFrame();
        ASSERT_EQ(frame->Allocate(5, 4, layout), S_OK);
        pixel::CBufferedImage image;
        ASSERT_TRUE(AttachFrameImage(image, *frame, 5, 4));
        for (int y = 0; y < 4; ++y)
            image.FillRect(0, y, 5, 1, SyntheticPixel(7, y), nullptr);
        image.Release();
        std::vector<std::uint32_t> shown;
        for (int y = 0; y < 4; ++y)
            shown.push_back(PixelAt(*frame, 2, y));
        pictures.push_back(shown);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0][3], SyntheticPixel(7, 3));
}

TEST(FileEmulator, DrawingModes) {
    // Mode 1: transparent content shows the checkerboard (dark top-left cell, light next to it).
    {
        SyntheticProjectDesc desc = Desc({{2, true}});
        desc.alpha = 0;
        Emulator t(desc, kDrawFrameWithCheckerboard);
        ASSERT_EQ(t.e->Start(nullptr), S_OK);
        FrameRead r = Read(*t.e);
        EXPECT_EQ(PixelAt(*r.frame, 0, 0), 0xFFCCCCCCu);
        EXPECT_EQ(PixelAt(*r.frame, 8, 0), 0xFFFFFFFFu);
        EXPECT_EQ(r.frame->GetFlags() & 2u, 0u);
    }
    // Mode 2: alpha is kept and the frame says so.
    {
        SyntheticProjectDesc desc = Desc({{2, true}});
        desc.alpha = 0x80;
        Emulator t(desc, kDrawFrameWithAlpha);
        ASSERT_EQ(t.e->Start(nullptr), S_OK);
        FrameRead r = Read(*t.e);
        EXPECT_EQ(PixelAt(*r.frame, 3, 5), SyntheticPixel(0, 5, 0x80));
        EXPECT_EQ(r.frame->GetFlags() & 2u, 2u);
    }
    // Modes 3 and 4: the first frame after a format change, then the following ones.
    for (std::int32_t mode : {kDrawCanvas, kDrawCanvasThroughWork}) {
        Emulator t(Desc({{3, true}}), mode);
        t.e->SetFormat(20, 10, 0, 0, 1.0, 0xFF102030);
        ASSERT_EQ(t.e->Start(nullptr), S_OK);
        FrameRead first = Read(*t.e);
        EXPECT_EQ(first.frame->GetFlags() & 12u, 12u) << mode;
        EXPECT_EQ(first.frame->GetWidth(), 20);
        // Outside the drawn project (16 x 8) the fill colour shows.
        EXPECT_EQ(PixelAt(*first.frame, 18, 9), 0xFF102030u) << mode;
        EXPECT_EQ(PixelAt(*first.frame, 1, 1), SyntheticPixel(0, 1)) << mode;
        first.frame.Reset();
        EXPECT_EQ(Read(*t.e).frame->GetFlags() & 12u, 4u) << mode;
        // Scrolled: the canvas point (4, 2) is the frame's top-left pixel.
        t.e->SetFormat(20, 10, 4, 2, 1.0, 0xFF102030);
        FrameRead scrolled = Read(*t.e);
        EXPECT_EQ(scrolled.frame->GetFlags() & 12u, 12u) << mode;
        EXPECT_EQ(PixelAt(*scrolled.frame, 0, 0), SyntheticPixel(2, 2)) << mode;
        EXPECT_EQ(PixelAt(*scrolled.frame, 11, 5), SyntheticPixel(2, 7)) << mode;
        EXPECT_EQ(PixelAt(*scrolled.frame, 12, 0), 0xFF102030u) << mode;
        EXPECT_EQ(PixelAt(*scrolled.frame, 0, 6), 0xFF102030u) << mode;
    }
}

// Canvas frames with content: an opaque picture that covers the frame is all that shows; one
// that lets the checkerboard through shows its cells; outside the drawn picture the fill colour
// shows, also when the frame before covered that place (the work image is kept from frame to
// frame), and frames held by the consumer are not drawn over.
TEST(FileEmulator, CanvasFramesShowWhatTheContentLeavesUncovered) {
    struct Case {
        std::uint8_t alpha;
        std::int32_t mode;
    };
    const Case cases[] = {{0xFF, kDrawCanvas},
                          {0xFF, kDrawCanvasThroughWork},
                          {0x80, kDrawCanvas},
                          {0x80, kDrawCanvasThroughWork}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << int(c.alpha) << " mode " << c.mode);
        SyntheticProjectDesc desc = Desc({{12, true}});
        desc.alpha = c.alpha;
        Emulator t(desc, c.mode);
        // 12 x 6 of the 16 x 8 picture, from the canvas point (2, 1).
        t.e->SetFormat(12, 6, 2, 1, 1.0, 0xFF102030);
        ASSERT_EQ(t.e->Start(nullptr), S_OK);
        std::vector<FrameRead> held;
        for (std::int64_t i = 0; i < 4; ++i) {
            held.push_back(Read(*t.e));
            media::IVideoFrame& f = *held.back().frame;
            for (std::int32_t y : {0, 5}) {
                if (c.alpha == 0xFF) {
                    EXPECT_EQ(PixelAt(f, 0, y), SyntheticPixel(i, y + 1)) << i;
                    EXPECT_EQ(PixelAt(f, 11, y), SyntheticPixel(i, y + 1)) << i;
                } else {
                    // The picture is the same along a row: the cells make the difference.
                    EXPECT_NE(PixelAt(f, 0, y), PixelAt(f, 7, y)) << i;
                    EXPECT_NE(PixelAt(f, 0, y), SyntheticPixel(i, y + 1)) << i;
                }
            }
            EXPECT_EQ(f.GetFlags() & 2u, 0u) << i;
        }
        for (std::size_t i = 1; i < held.size(); ++i)
            EXPECT_NE(held[i].frame.Get(), held[i - 1].frame.Get());
        // The held frames kept their pictures.
        for (std::size_t i = 0; i < held.size() && c.alpha == 0xFF; ++i)
            EXPECT_EQ(PixelAt(*held[i].frame, 3, 2), SyntheticPixel(std::int64_t(i), 3)) << i;
        held.clear();
        // Offset the other way at the same size: the picture starts at (3, 2) of the frame.
        t.e->SetFormat(12, 6, -3, -2, 1.0, 0xFF102030);
        const FrameRead moved = Read(*t.e);
        EXPECT_EQ(PixelAt(*moved.frame, 0, 0), 0xFF102030u);
        EXPECT_EQ(PixelAt(*moved.frame, 11, 1), 0xFF102030u);
        EXPECT_EQ(PixelAt(*moved.frame, 2, 4), 0xFF102030u);
        if (c.alpha == 0xFF) {
            EXPECT_EQ(PixelAt(*moved.frame, 3, 2), SyntheticPixel(4, 0));
        }
    }
}

TEST(FileEmulator, FrameObjectIsReusedOnceReleased) {
    Emulator t(Desc({{10, true}}));
    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    media::IVideoFrame* first = Read(*t.e).frame.Get();
    EXPECT_EQ(Read(*t.e).frame.Get(), first);
    Ref<media::IVideoFrame> held = Read(*t.e).frame;
    EXPECT_NE(Read(*t.e).frame.Get(), held.Get());
    // A consumer that holds each frame until it has the next gets two frames in turn.
    Ref<media::IVideoFrame> previous = Read(*t.e).frame;
    Ref<media::IVideoFrame> current = Read(*t.e).frame;
    const media::IVideoFrame* pair[] = {previous.Get(), current.Get()};
    EXPECT_NE(pair[0], pair[1]);
    for (int i = 0; i < 4; ++i) {
        previous = current;
        current = Read(*t.e).frame;
        EXPECT_EQ(current.Get(), pair[i % 2]) << i;
    }
}

struct FormatCase {
    std::int32_t mode, quality, projectWidth, projectHeight, canvasWidth, canvasHeight;
    double zoom;
    std::int32_t formatWidth, formatHeight;
    double sizeScale, drawingScale;
};

TEST(FileEmulator, FormatSizes) {
    const FormatCase cases[] = {
        {2, 5, 1920, 1080, 0, 0, 0, 1280, 720, 2.0 / 3, 2.0 / 3},
        {2, 5, 1280, 720, 0, 0, 0, 1280, 720, 1, 1},
        {1, 1, 1920, 1080, 0, 0, 0, 256, 144, 144.0 / 1080, 144.0 / 1080},
        {2, 0, 1920, 1080, 0, 0, 0, 1920, 1080, 1, 1},
        {3, 3, 1920, 1080, 1000, 800, 0.5, 450, 360, 0.45, 0.225},
        {4, 0, 1920, 1080, 1000, 800, 0.5, 1000, 800, 1, 0.5},
    };
    for (const FormatCase& c : cases) {
        SyntheticProjectDesc desc = Desc({{1, true}});
        desc.width = c.projectWidth;
        desc.height = c.projectHeight;
        desc.channels = 0;
        Emulator t(desc, c.mode);
        t.e->SetPreviewQuality(c.quality);
        t.e->SetFormat(c.canvasWidth, c.canvasHeight, 0, 0, c.zoom, 0);
        // Started again (a play source opened started, then started by its player): the limit
        // is taken from the canvas's size again, not from the limited one (which drew the scene
        // at the whole zoom into the smaller frame).
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            ASSERT_EQ(t.e->Start(nullptr), S_OK);
            EXPECT_EQ(t.e->GetFormatWidth(), c.formatWidth) << c.mode << "/" << c.quality;
            EXPECT_EQ(t.e->GetFormatHeight(), c.formatHeight) << c.mode << "/" << c.quality;
            EXPECT_NEAR(t.e->GetSizeScale(), c.sizeScale, 1e-12);
            EXPECT_NEAR(t.e->GetDrawingScale(), c.drawingScale, 1e-12);
            EXPECT_EQ(t.e->GetDrawnWidth(), std::lround(c.projectWidth * c.drawingScale));
            Ref<media::Object> format;
            t.e->GetVideoFormat(-1, format);
            media::VideoFormatInfo info = media::Query<media::IVideoFormat>(format)->GetInfo();
            EXPECT_EQ(info.width, c.formatWidth);
            EXPECT_EQ(info.pixelFormat, 0x8000001Cu);
            EXPECT_EQ(info.bitrate, EmulatorBitRate(c.formatWidth, c.formatHeight, 30));
            EXPECT_EQ(info.codecName, "rawvideo");
        }
    }
    EXPECT_EQ(EmulatorBitRate(1280, 720, 25), 737280000);
    // Stored while stopped, applied by the start.
    Emulator t(Desc({{1, true}}), kDrawCanvas);
    t.e->SetFormat(64, 32, 0, 0, 1, 0);
    EXPECT_EQ(t.e->GetFormatWidth(), 64);
}

TEST(FileEmulator, PreviewLimitTable) {
    const std::int32_t heights[] = {144, 240, 360, 480, 720, 1080};
    for (std::int32_t q = 1; q <= 6; ++q) {
        PreviewLimit l = GetPreviewLimit(q, 4000, 3000, 1);
        EXPECT_TRUE(l.applied);
        EXPECT_EQ(l.height, heights[q - 1]);
        EXPECT_EQ(l.width, std::lround(4000.0 * heights[q - 1] / 3000));
    }
    EXPECT_FALSE(GetPreviewLimit(0, 4000, 3000, 1).applied);
    EXPECT_FALSE(GetPreviewLimit(7, 4000, 3000, 1).applied);
    EXPECT_FALSE(GetPreviewLimit(1, 200, 144, 1).applied);
}

struct SoundRead {
    Ref<media::IAudioSample> sample;
    double start = 0, duration = 0;
    std::int32_t mark = 0;
    std::vector<std::int16_t> pcm;
};

SoundRead ReadSound(CFileEmulator& e, double ms) {
    Ref<media::Object> got;
    EXPECT_EQ(e.ReadAudio(ms, got), S_OK);
    SoundRead r;
    r.sample = media::Query<media::IAudioSample>(got);
    if (!r.sample)
        return r;
    auto times = media::Query<media::IMediaSample>(got);
    r.start = times->GetStart();
    r.duration = times->GetDuration();
    r.mark = times->GetMark();
    const auto* data = reinterpret_cast<const std::int16_t*>(r.sample->GetData());
    r.pcm.assign(data, data + r.sample->GetSize() / 2);
    return r;
}

TEST(FileEmulatorSound, ScenesChainWithoutResampling) {
    // 3 frames at 25 fps = 120 ms = 960 samples at 8 kHz; the disabled scene is skipped.
    SyntheticProjectDesc desc = Desc({{3, true}, {2, false}, {2, true}}, 25);
    desc.sampleRate = 8000;
    desc.channels = 2;
    Emulator t(desc);
    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    std::int32_t streams = 0;
    t.e->GetAudioStreamCount(&streams);
    EXPECT_EQ(streams, 1);
    SoundRead a = ReadSound(*t.e, 100);
    EXPECT_EQ(a.pcm.size(), 800u * 2);
    EXPECT_EQ(a.pcm[0], SyntheticSample(1, 0));
    EXPECT_EQ(a.pcm[1], SyntheticSample(1, 0));
    EXPECT_EQ(a.mark, -1);
    // The request crosses the scene end: the sample ends there and the next starts scene 3.
    SoundRead b = ReadSound(*t.e, 100);
    EXPECT_NEAR(b.start, 100, 1e-9);
    EXPECT_NEAR(b.start + b.duration, 120, 1e-9);
    EXPECT_EQ(b.pcm.back(), SyntheticSample(1, 959));
    EXPECT_EQ(b.mark, 0);
    SoundRead c = ReadSound(*t.e, 10);
    EXPECT_NEAR(c.start, 120, 1e-9);
    EXPECT_EQ(c.pcm[0], SyntheticSample(3, 0));
    ReadSound(*t.e, 1000);
    EXPECT_FALSE(ReadSound(*t.e, 10).sample);
    // After a seek the first sample carries the mark again.
    ASSERT_EQ(t.e->SeekAudio(130), S_OK);
    SoundRead d = ReadSound(*t.e, 5);
    EXPECT_EQ(d.mark, -1);
    EXPECT_EQ(d.pcm[0], SyntheticSample(3, 80));
    EXPECT_EQ(ReadSound(*t.e, 5).mark, 0);
}

TEST(FileEmulatorSound, ResampledStreamIsFlushedOnceAtTheEnd) {
    SyntheticProjectDesc desc = Desc({{3, true}, {3, true}}, 30);
    desc.sampleRate = 48000;
    desc.channels = 2;
    Emulator t(desc);
    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    media::AudioFormatInfo want;
    want.channels = 1;
    want.sampleRate = 44100;
    ASSERT_EQ(t.e->SetAudioOutputFormat(want), S_OK);
    EXPECT_TRUE(t.e->NeedsResampling());
    std::size_t total = 0;
    int samples = 0;
    for (SoundRead r; (r = ReadSound(*t.e, 30)).sample; ++samples) {
        EXPECT_EQ(r.sample->GetFormat().sampleRate, 44100);
        EXPECT_EQ(r.sample->GetFormat().channels, 1);
        total += r.pcm.size();
        ASSERT_LT(samples, 100);
    }
    // 200 ms at 44.1 kHz, the converter's delay given back by the flush.
    EXPECT_EQ(total, 8820u);
    EXPECT_FALSE(ReadSound(*t.e, 30).sample);
}

TEST(FileEmulatorSound, RequestedFormats) {
    SyntheticProjectDesc desc = Desc({{3, true}});
    desc.channels = 2;
    desc.sampleRate = 48000;
    Emulator t(desc);
    auto format = [](int channels, int rate) {
        media::AudioFormatInfo info;
        info.channels = channels;
        info.sampleRate = rate;
        return media::CreateAudioFormat(info);
    };
    // Before the start there is no output format to change.
    EXPECT_EQ(t.e->put_audioFormat(format(2, 44100).Get()), E_FAIL);
    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    const std::pair<int, int> refused[] = {{0, 44100}, {2, 0}, {9, 44100}};
    for (auto [channels, rate] : refused)
        EXPECT_EQ(t.e->put_audioFormat(format(channels, rate).Get()), E_FAIL) << channels;
    EXPECT_EQ(t.e->put_audioFormat(nullptr), E_FAIL);
    EXPECT_EQ(t.e->put_audioFormat(media::CreateVideoFormat().Get()), E_FAIL);
    for (int channels = 1; channels <= 8; ++channels)
        EXPECT_EQ(t.e->put_audioFormat(format(channels, 32000).Get()), S_OK) << channels;
    // The project's own format: samples pass unchanged.
    ASSERT_EQ(t.e->put_audioFormat(format(2, 48000).Get()), S_OK);
    EXPECT_FALSE(t.e->NeedsResampling());
    EXPECT_EQ(ReadSound(*t.e, 1).pcm.size(), 96u);

    SyntheticProjectDesc silent = Desc({{3, true}});
    silent.channels = 0;
    Emulator quiet(silent);
    ASSERT_EQ(quiet.e->Start(nullptr), S_OK);
    std::int32_t streams = 1;
    quiet.e->GetAudioStreamCount(&streams);
    EXPECT_EQ(streams, 0);
    EXPECT_EQ(quiet.e->put_audioFormat(format(2, 44100).Get()), E_FAIL);
}

// Video and sound are read on two threads at once, as a player does: each stream stays whole.
TEST(FileEmulatorSound, VideoAndSoundReadTogether) {
    SyntheticProjectDesc desc = Desc({{30, true}, {10, false}, {30, true}});
    desc.sampleRate = 8000;
    Emulator t(desc);
    ASSERT_EQ(t.e->Start(nullptr), S_OK);
    std::vector<std::int64_t> shown;
    std::thread video([&] {
        for (FrameRead r; (r = Read(*t.e)).frame;)
            shown.push_back(PixelAt(*r.frame, 0, 0) & 0xFFFF);
    });
    std::size_t values = 0;
    for (SoundRead r; (r = ReadSound(*t.e, 7)).sample;)
        values += r.pcm.size();
    video.join();
    EXPECT_EQ(values, 2u * 8000 * 2);
    ASSERT_EQ(shown.size(), 60u);
    EXPECT_EQ(shown[29], 29);
    EXPECT_EQ(shown[30], 40);
}

// A synthetic project whose scenes have no sound while their sound position lies in
// [quietFrom, quietTo) ms: a read there gives no sample and does not move on, as a scene gives
// nothing when the sound it mixes cannot be had for a while.
class CQuietScene final : public IPlaybackScene {
public:
    CQuietScene(PlaybackSceneRef inner, double quietFrom, double quietTo)
        : m_Inner(std::move(inner)), m_From(quietFrom), m_To(quietTo) {}
    bool IsEnabled() const override { return m_Inner->IsEnabled(); }
    std::int32_t GetDuration() const override { return m_Inner->GetDuration(); }
    bool HasContainer() const override { return m_Inner->HasContainer(); }
    bool HasDrawableObjects() const override { return m_Inner->HasDrawableObjects(); }
    std::int32_t GetProcessingMode() const override { return m_Inner->GetProcessingMode(); }
    void SetCurrentTime(std::int32_t frame, bool redraw) override {
        m_Inner->SetCurrentTime(frame, redraw);
    }
    void CollectObjects(double scale) override { m_Inner->CollectObjects(scale); }
    bool HasObjectsToDraw() const override { return m_Inner->HasObjectsToDraw(); }
    void DrawBackground(pixel::CBufferedImage& target, const RECT* rect, bool board) override {
        m_Inner->DrawBackground(target, rect, board);
    }
    void Render(pixel::CBufferedImage& target, double scale, std::int32_t threads,
                const SceneRenderSwitches& switches) override {
        m_Inner->Render(target, scale, threads, switches);
    }
    HRESULT ReadAudio(double ms, Ref<media::Object>& sample, double* actualMs) override {
        if (m_Position >= m_From - 1e-9 && m_Position < m_To - 1e-9) {
            sample.Reset();
            *actualMs = 0;
            return S_OK;
        }
        const HRESULT hr = m_Inner->ReadAudio(
            std::min(ms, m_Position < m_From ? m_From - m_Position : ms), sample, actualMs);
        m_Position += *actualMs;
        return hr;
    }
    void SeekAudio(double ms) override {
        m_Position = ms;
        m_Inner->SeekAudio(ms);
    }
    void ResetObjectsFrameState() override { m_Inner->ResetObjectsFrameState(); }
    void ReleaseObjectCaches() override { m_Inner->ReleaseObjectCaches(); }

private:
    PlaybackSceneRef m_Inner;
    double m_From, m_To, m_Position = 0;
};

class CQuietProject final : public IPlaybackProject {
public:
    CQuietProject(PlaybackProjectRef inner, double quietFrom, double quietTo)
        : m_Inner(std::move(inner)), m_From(quietFrom), m_To(quietTo) {}
    std::int32_t GetFrameWidth() const override { return m_Inner->GetFrameWidth(); }
    std::int32_t GetFrameHeight() const override { return m_Inner->GetFrameHeight(); }
    double GetFrameRate() const override { return m_Inner->GetFrameRate(); }
    std::int32_t GetAudioSampleRate() const override { return m_Inner->GetAudioSampleRate(); }
    std::int32_t GetAudioChannels() const override { return m_Inner->GetAudioChannels(); }
    std::int32_t GetSceneCount() const override { return m_Inner->GetSceneCount(); }
    PlaybackSceneRef GetScene(std::int32_t index) override {
        PlaybackSceneRef inner = m_Inner->GetScene(index);
        return inner ? PlaybackSceneRef::Adopt(new CQuietScene(inner, m_From, m_To))
                     : PlaybackSceneRef();
    }

private:
    PlaybackProjectRef m_Inner;
    double m_From, m_To;
};

// A scene with no sound for a while is silent there and goes on after it: the sound lasts every
// scene's length, each sample follows the last, and the sound after the quiet span and in the
// next scene is at its own time; with resampling too.
TEST(FileEmulatorSound, AQuietSpanOfASceneIsSilenceAndTheSceneGoesOn) {
    // 1.2 s and 0.4 s at 25 fps, 8 kHz stereo; no sound in 390-660 ms of each scene (blocks of
    // 30 ms: the second scene's quiet span is its last 10 ms).
    SyntheticProjectDesc desc = Desc({{30, true}, {10, true}}, 25);
    desc.sampleRate = 8000;
    desc.channels = 2;
    for (const int rate : {8000, 16000}) {
        SCOPED_TRACE(rate);
        PlaybackProjectRef project =
            PlaybackProjectRef::Adopt(new CQuietProject(CreateSyntheticProject(desc), 390, 660));
        Ref<CFileEmulator> e;
        ASSERT_EQ(CreateFileEmulator(project.Get(), nullptr, e), S_OK);
        ASSERT_EQ(e->Start(nullptr), S_OK);
        if (rate != 8000) {
            media::AudioFormatInfo want;
            want.channels = 2;
            want.sampleRate = rate;
            ASSERT_EQ(e->SetAudioOutputFormat(want), S_OK);
        }
        std::vector<std::int16_t> pcm;
        double end = 0;
        for (SoundRead r; (r = ReadSound(*e, 30)).sample;) {
            // (A resampled stream's times start again at each scene.)
            if (rate == 8000) {
                EXPECT_NEAR(r.start, end, 1e-6);
            }
            end = r.start + r.duration;
            pcm.insert(pcm.end(), r.pcm.begin(), r.pcm.end());
            ASSERT_LT(pcm.size(), 100000u);
        }
        ASSERT_EQ(pcm.size(), std::size_t(rate) * 16 / 10 * 2);
        if (rate != 8000) {
            // Sound on both sides of the quiet span and in the next scene, silence inside it.
            const auto at = [&](double ms) { return pcm[std::size_t(ms * rate / 1000) * 2]; };
            for (const double ms : {200.0, 700.0, 1000.0, 1400.0})
                EXPECT_NE(at(ms), 0) << ms;
            for (double ms = 400; ms < 650; ms += 10)
                EXPECT_EQ(at(ms), 0) << ms;
            continue;
        }
        EXPECT_NEAR(end, 1600, 1e-6);
        const auto at = [&](std::int64_t k) { return pcm[std::size_t(k) * 2]; };
        for (std::int64_t k = 0; k < 12800; ++k) {
            const std::int64_t inScene = k < 9600 ? k : k - 9600;
            const bool quiet = inScene >= 3120 && inScene < 5280;
            const std::int16_t want = quiet ? 0 : SyntheticSample(k < 9600 ? 1 : 2, inScene);
            ASSERT_EQ(at(k), want) << "sample " << k;
        }
    }
}

} // namespace
} // namespace qc
