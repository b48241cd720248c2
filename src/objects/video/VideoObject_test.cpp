/*
 * Checks how a video object maps frames to source times, fills its resource slots, chooses decoder
 * type and proxy size, passes HDR values on and runs source effects, mostly with settings,
 * durations and descriptors set by hand instead of real media files. Most cases build a scene,
 * whose host supplies frame rate, cursor time and container mode, set the object's settings and
 * durations, and then compare one result. The expected times follow from 40 ms per frame, the step
 * of the host's default frame rate. Application parameters and the video services are registered
 * globally, so a test that sets them also takes them back.
 */
#include "objects/video/VideoObject.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/appparams/AppParameters.h"
#include "model/library/ResourceAudio.h"
#include "model/objectbase/BaseEffect.h"
#include "objects/video/VideoObjectHost.h"
#include "objects/video/VideoRegistration.h"

namespace {

// The application settings the video object reads, registered for one test.
class AppSettings {
public:
    // The values a test starts from. Tests change these members between cases, which works because
    // the registered table points at them.
    std::int32_t UseHWInDecoder = 1, HWDecoderType = 4, HWMinResolution = 6, PreviewProxy = 4,
                 ExportProxy = 0, PreReadingMode = 2, ReAspectMode = 1, FilesCloseMode = 1;
    AppSettings() {
        const std::pair<const char*, std::int32_t*> ints[] = {
            {"UseHWInDecoder", &UseHWInDecoder},   {"HWDecoderType", &HWDecoderType},
            {"HWMinResolution", &HWMinResolution}, {"PreviewProxy", &PreviewProxy},
            {"ExportProxy", &ExportProxy},         {"PreReadingMode", &PreReadingMode},
            {"ReAspectMode", &ReAspectMode},       {"FilesCloseMode", &FilesCloseMode}};
        // Each entry points at a member of this very object, so an instance must stay where it is
        // while the table is registered.
        int i = 0;
        for (const auto& [name, variable] : ints)
            m_Table[i++] = {qc::base::kAppParamInt, name, variable};
        // No count goes with the table: eight entries are filled and the ninth stays zeroed behind
        // them. A new setting needs a larger array too.
        qc::base::SetAppParameterTable(m_Table);
    }
    // The table lives inside this object, so it is unregistered before its memory goes; later
    // lookups would otherwise read a dead table.
    ~AppSettings() { qc::base::SetAppParameterTable(nullptr); }

private:
    qc::base::AppParameterEntry m_Table[9] = {};
};

// A host with one video object at its top level. The host is declared first because the
// initialiser of the object pointer already uses it.
struct Scene {
    CVideoObjectHost host;
    CVideoObject* object = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
};

// At 40 ms per frame, frame 50 lies at 2000 ms. Backwards, 100 frames cover 4000 ms and frame 0
// shows the last of them, 4000 - 40 = 3960. With loop mode 3 a 1000 ms source wraps: frame 30 is
// 1200 ms, which gives 200. Speed multiplies the step, so frame 10 at 200 % is 400 * 2 = 800.
TEST(VideoObject, FrameToSourceTimeFollowsSpeedLoopsAndDirection) {
    struct Case {
        int speed, loop, backwards, frames;
        double source;
        int frame;
        double expected;
    } cases[] = {
        {100, 2, 0, 250, 5000, 50, 2000},  {100, 2, 1, 100, 5000, 0, 3960},
        {100, 3, 0, 250, 1000, 25, 0}, // the end of a loop is its start
        {100, 3, 0, 250, 1000, 30, 200},   {100, 3, 0, 250, 0, 30, 0}, // a source of no length
        {200, 1, 0, 250, 5000, 10, 800},   // no loop: no clamping either
        {0, 2, 0, 250, 5000, 10, 4},       // "Reframing" from a file below 1 % is taken as 1 %
        {30000, 2, 0, 250, 5000, 1, 8000}, // and above 20000 % as 20000 %
    };
    for (const Case& c : cases) {
        Scene s;
        auto& st = s.object->GetSettings();
        st.Reframing = c.speed;
        st.LoopMode = c.loop;
        st.PlayingBackwards = c.backwards;
        // The length in frames matters for the backwards case, where counting starts from the
        // object's end.
        s.object->SetStartAndDuration(0, c.frames, false);
        s.object->SetJoinedDurations(c.source, c.source);
        EXPECT_NEAR(s.object->FrameToSourceTime(c.frame), c.expected, 1e-9)
            << "speed " << c.speed << " loop " << c.loop << " frame " << c.frame;
    }
}

// Loop mode 4 fits the whole source into the object and ignores the set 150 %: 10000 ms over 250
// frames (10000 ms) gives 1.0, over 125 frames (5000 ms) gives 2.0.
TEST(VideoObject, EntireSourceLoopSetsTheSpeed) {
    Scene s;
    s.object->GetSettings().LoopMode = 4;
    s.object->GetSettings().Reframing = 150;
    s.object->SetJoinedDurations(10000, 10000);
    for (auto [frames, speed] : {std::pair{250, 1.0}, {125, 2.0}}) {
        s.object->SetStartAndDuration(0, frames, false);
        EXPECT_DOUBLE_EQ(s.object->GetPlaybackSpeed(), speed) << frames;
    }
    // A source length this close to zero gives no usable ratio, so the set speed of 150 % applies
    // again.
    s.object->SetJoinedDurations(1e-6, 1e-6);
    EXPECT_DOUBLE_EQ(s.object->GetPlaybackSpeed(), 1.5);
}

// A rate of zero or NaN and an object without a scene must all give time 0 and not a division by
// zero or a NaN that spreads into later arithmetic.
TEST(VideoObject, WithoutAFrameRateNothingIsMapped) {
    Scene s;
    s.host.FrameRate = 0;
    s.object->SetStartAndDuration(0, 100, false);
    s.object->SetJoinedDurations(5000, 5000);
    EXPECT_EQ(s.object->FrameToSourceTime(10), 0);
    s.host.FrameRate = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(s.object->FrameToSourceTime(10), 0);
    CVideoObject free; // not in a scene at all
    EXPECT_EQ(free.FrameToSourceTime(10), 0);
}

// The arguments are a time of 6000 ms, a frame of 40 ms and a source of 5000 ms. Mode 2 stops one
// frame before the end, 5000 - 40 = 4960; mode 1 lets 6000 through; mode 3 wraps it to 6000 - 5000
// = 1000.
TEST(VideoObject, ObjectToSourceTimeStopsAtTheLastShownFrame) {
    struct Case {
        int loop;
        double expected;
    } cases[] = {{2, 4960}, {1, 6000}, {3, 1000}};
    for (const Case& c : cases) {
        Scene s;
        s.object->GetSettings().LoopMode = c.loop;
        s.object->SetStartAndDuration(0, 250, false);
        EXPECT_DOUBLE_EQ(s.object->ObjectToSourceTime(6000, 40, 5000), c.expected) << c.loop;
    }
}

// The index counts from the video slot: 0 is the video and 1 the multicam clip. A resource of the
// wrong kind is refused, and for slot 0 the refusal also empties the slot; null is accepted as a
// way to clear either.
TEST(VideoObject, ResourceSlots) {
    Scene s;
    CVideoObject& o = *s.object;
    EXPECT_EQ(o.GetResourceCount(), 3); // the LUT slot, the video and the multicam clip
    // Attach takes over the reference that new hands out, so the resource is freed once the test
    // and the slot have let go.
    auto video = MyMem::TRefPtr<CResourceVideo>::Attach(new CResourceVideo(nullptr));
    ASSERT_TRUE(o.SetResource(0, ResourceRef(video.Get())));
    EXPECT_EQ(o.GetResource(0).Get(), video.Get());
    auto audio = MyMem::TRefPtr<CResourceAudio>::Attach(new CResourceAudio(nullptr));
    EXPECT_FALSE(o.SetResource(0, ResourceRef(audio.Get())));
    EXPECT_FALSE(o.GetResource(0));                           // an audio resource clears the slot
    EXPECT_FALSE(o.SetResource(1, ResourceRef(video.Get()))); // not a multicam clip
    EXPECT_TRUE(o.SetResource(1, nullptr));
    EXPECT_TRUE(o.SetResource(0, nullptr));
}

TEST(VideoObject, EndTrimAtTheLimitMeansNone) {
    Scene s;
    auto video = MyMem::TRefPtr<CResourceVideo>::Attach(new CResourceVideo(nullptr));
    ASSERT_TRUE(s.object->SetResource(0, ResourceRef(video.Get())));
    // The left trim is passed as nullopt and only the right one is given. This value is the limit
    // that stands for no trim.
    s.object->SetCuttedOffsets(std::nullopt, 4294967294.0);
    // The resource has no duration: the zone-reduced duration is what remains of nothing.
    s.object->GetDeleteZones().push_back({100, 250, 0});
    // Without a trim the offset is worked out from the durations: nothing less the 250 of the zone
    // gives -250. An ordinary trim, as the 3000 below, is returned as it was set.
    EXPECT_DOUBLE_EQ(s.object->GetEndOffset(), -250);
    s.object->SetCuttedOffsets(std::nullopt, 3000.0);
    EXPECT_DOUBLE_EQ(s.object->GetEndOffset(), 3000);
}

// Tracks count from 0, so a file with two audio streams has tracks 0 and 1; 2 lies past the end
// and -1 selects none.
TEST(VideoObject, PlayableAudioNeedsATrackOfTheFile) {
    Scene s;
    CFileDesc* file = nullptr;
    CreateFileDesc(&file, nullptr);
    auto held = FileDescRef::Adopt(file);
    file->m_nAudioStreams = 2;
    s.object->SetFileDesc(file);
    s.object->SetJoinedDurations(1000, 1000);
    for (auto [track, playable] : {std::pair{0, true}, {1, true}, {2, false}, {-1, false}}) {
        s.object->SetAudioTrackValue(track);
        EXPECT_EQ(s.object->HasPlayableAudio(), playable) << track;
    }
    s.object->SetAudioTrackValue(0);
    // Track 0 was playable at normal speed, so the refusal here comes from the speed of 200 % with
    // stretching turned off.
    s.object->GetSettings().Reframing = 200;
    s.object->GetSettings().UseAudioStretchMode = 0;
    EXPECT_FALSE(s.object->HasPlayableAudio()); // another speed without stretching
    // Locals are destroyed in reverse order, so `held` drops its reference before the scene goes.
    // The object lets go of the descriptor while it is still held here.
    s.object->SetFileDesc(nullptr);
}

// Leaving the container frees the source's decoders as the application asks; only a mode other
// than 1 and 2 closes the file.
TEST(VideoObject, RemovalFreesTheSourceAsTheSettingAsks) {
    AppSettings app;
    for (auto [mode, open] : {std::pair{1, true}, {2, true}, {0, false}}) {
        app.FilesCloseMode = mode;
        Scene s;
        CFileDesc* made = nullptr;
        CreateFileDesc(&made, nullptr);
        auto file = FileDescRef::Adopt(made);
        // The flag is set by hand, so the test can see a close without a media file to open.
        file->m_bOpened = 1;
        s.object->ShareFileDesc(file.Get());
        s.object->ResetWaveformState();
        EXPECT_EQ(file->m_bOpened != 0, open) << mode;
        EXPECT_EQ(s.object->GetFileDesc(), file.Get()); // the object keeps its descriptor
    }
}

// An object type of 256 leaves the choice to the application, whose type is 4 here; another type
// is returned as it is. The picture is 1280x720, so it reaches the minimum of code 5 (720 lines)
// but not that of code 6 (1080 lines).
TEST(VideoObject, DecoderTypeResolution) {
    AppSettings app;
    auto video = MyMem::TRefPtr<CResourceVideo>::Attach(new CResourceVideo(nullptr));
    video->m_nImageSizeCX = 1280;
    video->m_nImageSizeCY = 720;
    CVideoObject o;
    struct Case {
        std::int32_t useHw, minResolution, objectType, expected;
    } cases[] = {
        {1, 6, 256, 0}, // smaller than 1080 lines
        {1, 5, 256, 4}, // at least 720 lines
        {1, 0, 256, 4}, // no minimum: the application's type
        {1, 9, 256, 0}, // a code outside the table
        {0, 0, 256, 0}, // hardware decoding off
        {1, 0, 0, 0},   // the object asks for software
        {0, 0, 3, 3},   // an explicit type stays
    };
    for (const Case& c : cases) {
        app.UseHWInDecoder = c.useHw;
        app.HWMinResolution = c.minResolution;
        EXPECT_EQ(o.ResolveDecoderType(video.Get(), c.objectType), c.expected)
            << c.useHw << " " << c.minResolution << " " << c.objectType;
    }
    // Without a resource there is no picture size to judge by, and the answer is 0 even for the
    // automatic type.
    EXPECT_EQ(o.ResolveDecoderType(nullptr, 256), 0);
}

// Preview code 4 means 480 lines: 1920 * 480 / 1080 = 853.3, taken to the even width 854. For a
// 640x480 picture the height would not shrink, so there is no proxy.
TEST(VideoObject, ProxySizeOnlyWhenSmallerInBothDimensions) {
    AppSettings app;
    VideoObjectServices services;
    services.SceneUsesProxies = [](const IScene*) { return true; };
    SetVideoObjectServices(services);
    Scene s;
    EXPECT_EQ(s.object->GetProxySize(1920, 1080, 0, 0), (qc::formats::ProxyFrameSize{854, 480}));
    EXPECT_EQ(s.object->GetProxySize(640, 480, 0, 0), qc::formats::ProxyFrameSize{});
    // The object's own choice goes before the application's preview setting. Code 2 means 240
    // lines, and 426.7 becomes the even width 426.
    s.object->SetPreferredProxyResolution(2);
    EXPECT_EQ(s.object->GetProxySize(1920, 1080, 0, 0), (qc::formats::ProxyFrameSize{426, 240}));
    s.host.ContainerMode = 2; // export: the export proxy setting, none by default
    EXPECT_EQ(s.object->GetProxySize(1920, 1080, 0, 0), qc::formats::ProxyFrameSize{});
    CVideoObject free;
    EXPECT_EQ(free.GetProxySize(1920, 1080, 0, 0), qc::formats::ProxyFrameSize{});
    // The services are global, so they are reset here; the scenes of later tests would otherwise
    // still report proxies.
    SetVideoObjectServices({});
}

// The last argument chooses which side stays. With 1 the height stays and 1080 * 1440 / 1080 gives
// a width of 1440; with 0 the width stays and 1920 * 1080 / 1440 gives a height of 1440. Odd sizes
// come out even, as 481 lines become 480.
TEST(VideoObject, DisplayCorrectionAndPlacement) {
    const auto keepHeight = ComputeDisplayCorrectedSize(1920, 1080, 1440, 1080, 1);
    EXPECT_EQ(keepHeight.Width, 1440);
    EXPECT_EQ(keepHeight.Height, 1080);
    const auto keepWidth = ComputeDisplayCorrectedSize(1920, 1080, 1440, 1080, 0);
    EXPECT_EQ(keepWidth.Width, 1920);
    EXPECT_EQ(keepWidth.Height, 1440);
    const auto odd = ComputeDisplayCorrectedSize(721, 481, 853, 480, 1);
    EXPECT_EQ(odd.Height, 480);
    EXPECT_EQ(odd.Width % 2, 0);

    // Rectangles are in 1/4096 of a pixel. The full width of 1000 needs 1000 * 1080 / 1920 = 562
    // whole pixels of height, centred with (1000 - 562) / 2 = 219 above.
    const FixedRect placed = FitFrameIntoRect({0, 0, 1000 * 4096, 1000 * 4096}, 1920, 1080);
    EXPECT_EQ(placed, (FixedRect{0, 219 * 4096, 1000 * 4096, 781 * 4096}));
    // Here the height limits: 100 * 1920 / 1080 gives 177 whole pixels of width, and (1000 - 177)
    // / 2 is cut to 411 on the left.
    const FixedRect tall = FitFrameIntoRect({0, 0, 1000 * 4096, 100 * 4096}, 1920, 1080);
    EXPECT_EQ(tall.bottom - tall.top, 100 * 4096);
    EXPECT_EQ(tall.right - tall.left, 177 * 4096);
    EXPECT_EQ(tall.left, 411 * 4096);
}

// The kind of the format object selects the entry's key. A plain property bag is neither video nor
// audio, so it is refused and adds no entry.
TEST(VideoObject, StreamInfoEntriesByFormatKind) {
    auto bag = media::CreatePropertyBag();
    auto video = media::CreateVideoFormat();
    auto audio = media::CreateAudioFormat();
    auto other = media::CreatePropertyBag();
    EXPECT_TRUE(AddStreamInfoToProperties(bag.Get(), nullptr, video.Get(), media::kChildElement));
    EXPECT_TRUE(AddStreamInfoToProperties(bag.Get(), nullptr, audio.Get(), media::kChildElement));
    EXPECT_FALSE(AddStreamInfoToProperties(bag.Get(), nullptr, other.Get(), 1));
    media::Ref<media::IPropertyBag> entry;
    ASSERT_EQ(bag->GetChild("VideoStreamInfo", 0, media::kChildElement, entry), S_OK);
    media::Value v;
    ASSERT_EQ(entry->Get("AVFormat", 0, v), S_OK);
    EXPECT_EQ(v.AsObject().Get(), video.Get());
    EXPECT_EQ(bag->GetCount("AudioStreamInfo"), 1);
}

// The level is kept in tenths, so 25 reaches the decoder as 2.5. The eleven names are the complete
// set written in one go, and HDRNPL shows its default of 100 because the test leaves it alone.
TEST(VideoObject, HdrValuesGoToTheDecoderSettings) {
    CVideoObject o;
    o.GetSettings().HDRToneMappingLevel = 25;
    o.GetSettings().HDRUseNPL = true;
    ASSERT_TRUE(o.WriteHDRSettings(false));
    media::IPropertyBag* d = o.GetDecoderSettings();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetNames().size(), 11u);
    EXPECT_DOUBLE_EQ(d->GetDouble("HDRToneMappingLevel", 0, -1), 2.5); // stored in tenths
    EXPECT_TRUE(d->GetBool("HDRUseNPL", 0, false));
    EXPECT_DOUBLE_EQ(d->GetDouble("HDRNPL", 0, -1), 100);
    // The change shows up through the pointer fetched earlier, since the setter writes into the
    // existing document and does not make a new one.
    ASSERT_TRUE(o.SetHDRSettingInt("HDRUsingMode", 3));
    EXPECT_EQ(d->GetInt("HDRUsingMode", 0, -1), 3);
}

TEST(VideoObject, OpticalFlowChangesMarkTheInterpolator) {
    CVideoObject o;
    o.SetOpticalFlow(0, 3, 5);
    EXPECT_TRUE(o.IsInterpolatorDirty());
    EXPECT_EQ(o.GetSettings().OpticalFlowType, 0);
}

// Attach takes over the reference returned by the factory, so the object is freed at the end of
// the test.
TEST(VideoObject, RegistersClass33) {
    CObjectFactory factory;
    RegisterVideoObjectClasses(factory);
    ObjectRef made = ObjectRef::Attach(factory.Create(kClassVideo));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf("CVideoObject"));
    EXPECT_TRUE(made->HasKindFlag(kObjVideo));
    EXPECT_TRUE(made->GetDirectDrawFlag().load());
}

} // namespace

namespace {

// The flag selects between two separate pictures. The pixels are checked as well, since an image
// object alone would not show that decoding worked.
TEST(VideoObject, BuiltInStockPicturesDecode) {
    const CBufferedImage* video = GetBuiltInStockImage(false);
    const CBufferedImage* animation = GetBuiltInStockImage(true);
    ASSERT_TRUE(video && animation);
    ASSERT_TRUE(video->Pixels() && animation->Pixels());
    EXPECT_EQ(video->Width(), 320);
    EXPECT_EQ(video->Height(), 180);
    EXPECT_NE(video, animation);
}

} // namespace

namespace {

// The cursor stands at 55 and the object starts at 40, so the context holds 55 - 40 = 15. An
// object outside a scene still gets a context, with duration 0.
TEST(VideoObject, TimeContextCountsFromTheObjectsStart) {
    Scene s;
    s.object->SetStartAndDuration(40, 100, false);
    s.host.CurrentTime = 55;
    const ParameterEvaluationContext c = MakeTimeContext(s.object);
    EXPECT_EQ(c.time, 15);
    EXPECT_EQ(c.duration, 100);
    EXPECT_FALSE(c.limited);
    CVideoObject free;
    EXPECT_EQ(MakeTimeContext(&free).duration, 0);
    EXPECT_EQ(GetResourceSyncOffset(nullptr), 0);
}

// The forms with limitations keep the time and duration handed in and ask the limitations,
// with the double time unrounded; without limitations nothing is limited.
TEST(VideoObject, TimeContextsTakeTheFlagFromTheLimitations) {
    // Limits everything from time 50 on and records each question, so that both the answer and the
    // arguments can be checked. The list is mutable because the interface's method is const.
    struct Limits : IParameterLimitations {
        mutable std::vector<std::pair<double, std::int32_t>> asked;
        bool IsLimitedAt(double time, std::int32_t duration) const override {
            asked.emplace_back(time, duration);
            return time >= 50;
        }
    } limits;
    const ParameterEvaluationContext early = MakeTimeContext(&limits, 10, 100);
    EXPECT_EQ(early.time, 10);
    EXPECT_EQ(early.duration, 100);
    EXPECT_FALSE(early.limited);
    EXPECT_TRUE(MakeTimeContext(&limits, 60, 100).limited);
    // 49.5 would reach the limit of 50 if it were rounded up before the question.
    const ParameterEvaluationContextD at = MakeTimeContextAt(&limits, 49.5, 80);
    EXPECT_DOUBLE_EQ(at.time, 49.5);
    EXPECT_EQ(at.duration, 80);
    EXPECT_FALSE(at.limited);
    EXPECT_TRUE(MakeTimeContextAt(&limits, 50.25, 80).limited);
    using Asked = std::vector<std::pair<double, std::int32_t>>;
    // One question per context, in call order. The calls with null below cannot add to this list.
    EXPECT_EQ(limits.asked, (Asked{{10, 100}, {60, 100}, {49.5, 80}, {50.25, 80}}));
    EXPECT_FALSE(MakeTimeContext(nullptr, 60, 100).limited);
    EXPECT_FALSE(MakeTimeContextAt(nullptr, 60.0, 100).limited);
    EXPECT_EQ(MakeTimeContext(nullptr, 60, 100).time, 60);
}

} // namespace

namespace {
// An effect on the source picture that counts what it is asked.
class CCountingSourceEffect : public CBaseEffect {
public:
    // Counters the test reads directly; they grow over the whole life of the effect.
    int Prepared = 0, Invalidated = 0;
    CCountingSourceEffect() { AddKindFlags(kObjSourceEffect); }
    void PrepareSourceImage(CBufferedImage* source, CBufferedImage* destination) override {
        EXPECT_EQ(source, destination);
        ++Prepared;
    }
    // Counts and then passes the call on, so the base class still does its own invalidation.
    void InvalidateCache(bool withChildren) override {
        ++Invalidated;
        CBaseEffect::InvalidateCache(withChildren);
    }
    // Produces a frame half as wide.
    void GetSourceProjection(int* width, int* /*height*/) override { *width /= 2; }
};
} // namespace

TEST(VideoObject, SourceEffectsSeeEveryFrameWhileShown) {
    Scene s;
    auto* effect = new CCountingSourceEffect();
    auto* off = new CCountingSourceEffect();
    s.object->AddChild(effect);
    s.object->AddChild(off);
    // The object holds its children by reference, so the one from new is given back here; both
    // pointers stay usable while the object lives.
    effect->Release();
    off->Release();
    // Turned on for the first effect only. The second keeps the default and shows that an effect
    // with the switch off is passed over.
    effect->SetApplyEffectToSource(1);
    CBufferedImage frame;
    ASSERT_TRUE(frame.Create(4, 4, 32, false));
    effect->SetVisibilityState(1);
    for (int i = 0; i < 3; ++i)
        s.object->RunSourceEffects(frame);
    EXPECT_EQ(effect->Prepared, 3);
    EXPECT_EQ(off->Prepared, 0) << "the switch is off";
    // Halved once from 4 to 2. If the projection were carried over between the three frames, it
    // would have shrunk to 0 by now.
    EXPECT_EQ(s.object->SourceProjection().cx, 2); // asked once per frame, after preparing
    EXPECT_EQ(s.object->SourceProjection().cy, 4);
    // Leaving its span: one invalidation, then nothing while it stays hidden and empty.
    effect->SetVisibilityState(2 | 4);
    s.object->RunSourceEffects(frame);
    effect->SetVisibilityState(2);
    s.object->RunSourceEffects(frame);
    EXPECT_EQ(effect->Prepared, 3);
    EXPECT_EQ(s.object->SourceProjection().cx, 4); // hidden: the frame's own size
    EXPECT_EQ(effect->Invalidated, 1);
}

#include "formats/multicam/MulticamTestSupport.h"
#include "formats/multicam/ResourceMulticam.h"
#include "model/library/LibraryTestSupport.h"

namespace {

// A video object on a camera of a multicam clip reads its lead-in and lead-out from the camera.
TEST(VideoObject, CameraOfAClipGivesTheLeads) {
    // The project and the library below are created after the test data folder has been chosen.
    qc::libtest::UseTestDataFolder();
    qc::libtest::CTestProject project;
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    auto wide =
        qc::multicamtest::TestVideoRef::Adopt(new qc::multicamtest::CTestVideo(library, 1, 30000));
    auto close =
        qc::multicamtest::TestVideoRef::Adopt(new qc::multicamtest::CTestVideo(library, 2, 10000));
    auto clip = qc::formats::MulticamRef::Adopt(new qc::formats::CResourceMulticam(library));
    // The first camera covers the whole clip. The second is 10000 long and starts at 5000, which
    // leaves uncovered time on both sides.
    clip->AddCamera(ResourceObjectRef(wide.Get()), 0);
    clip->AddCamera(ResourceObjectRef(close.Get()), 5000);
    clip->SetDuration(30000);
    Scene s;
    // The clip goes in before the camera: with the clip set, slot 0 holds the clip's camera
    // instead of the plain video, as the cast and IsCameraClip show.
    ASSERT_TRUE(s.object->SetResource(1, ResourceRef(clip.Get())));
    ASSERT_TRUE(s.object->SetResource(0, ResourceRef(close.Get())));
    const auto* camera = dynamic_cast<const CResourceObject*>(s.object->GetResource(0).Get());
    ASSERT_TRUE(camera && camera->IsCameraClip());
    EXPECT_EQ(GetResourceSyncOffset(camera), 5000);
    // What remains behind the camera: 30000 - 5000 - 10000 = 15000. The camera itself reports the
    // clip's full 30000 as its duration.
    EXPECT_EQ(GetResourceTailOffset(camera), 15000);
    EXPECT_EQ(camera->GetDuration(), 30000);
}

} // namespace
