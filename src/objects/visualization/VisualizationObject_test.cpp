/*
 * Exercises the spectrum and abstraction objects from outside: fitting a prepared frame, following
 * an audio object, saving, loading, cloning and feeding a renderer. The storage tests write a file
 * through a callback, load it into a fresh object and compare fields, so that defaults, limits and
 * conversions for older files show up in the copy. The following tests count re-opens instead,
 * because a renewal on each frame would give the right picture at a needless cost. The abstraction
 * tests change the preset library and the class registry, which outlive a test, and put both back
 * at their end.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceAudio.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/BaseParameter.h"
#include "objects/audio/AudioObject.h"
#include "objects/audio/AudioTestSupport.h"
#include "objects/visualization/AudioAbstractionObject.h"
#include "objects/visualization/AudioBandsObject.h"
#include "objects/visualization/AudioBandsRows.h"
#include "platform/media/analysis/AudioAbstraction.h"
#include "platform/media/core/ClassRegistry.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::visualization;
using AudioRef = MyMem::TRefPtr<CResourceAudio>;

// A spectrum object with id 5 is ready in the container before the test body runs. Tests that need
// a second object add it to the same container, so that it can be found by id.
class VisualizationObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        object = new CAudioSpectrumObject();
        object->SetObjectId(5);
        container.AddTop(object);
    }
    // The check is an EXPECT because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    AudioRef LoadAudio(const std::string& path) {
        auto audio = AudioRef::Adopt(new CResourceAudio(library));
        EXPECT_TRUE(audio->LoadFromFile(path));
        return audio;
    }
    std::string Path(const char* name) const { return (qc::test::TestRoot() / name).string(); }
    // The callback decides what goes into the storage "O": a whole object, only its base part, or
    // a section written by hand. Its result is handed back for the caller to assert, while the
    // commit is checked here. Load opens the same name, so the two must agree.
    bool Save(std::function<bool(CStorageWriter&)> save, const std::string& path) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        const bool ok = save(sub);
        EXPECT_TRUE(root.Commit());
        return ok;
    }
    void Load(CBaseObject& o, const std::string& path) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("O");
        EXPECT_TRUE(o.Load(sub, nullptr));
    }
    // The stored value of a double key of the visualisation section, or NaN when it is absent.
    double StoredDouble(const std::string& path, const char* key) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("O");
        auto section = sub.OpenProperties(FMTID_AudioVisualization);
        double v = std::nan("");
        // The default is NaN because 0 or any other number could be a value that was really
        // stored.
        section.ReadDoubleDef(key, &v, std::nan(""));
        return v;
    }
    // Rectangles are in fixed point with 4096 units to the pixel, so 500 pixels are 2048000 units
    // and a shift right by 12 gives whole pixels again.
    FixedRect Rect(int w, int h) const { return {0, 0, w * 4096, h * 4096}; }

    qc::libtest::CTestProject libraryProject;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &libraryProject, nullptr);
    qc::objtest::CTestContainer container;
    CAudioSpectrumObject* object = nullptr;
};

// The 640 x 360 card is limited by the width of the 500 x 500 rectangle: its height becomes 500 *
// 360 / 640 = 281.25, and half of the remaining 218.75 puts its top at 109.375. The shifts cut
// these to 281 and 109.
TEST_F(VisualizationObjectTest, WithoutAudioTheMissingResourceCardIsFitted) {
    object->SetStartAndDuration(0, 100);
    object->PrepareFrame(Rect(500, 500));
    const PreparedPicture& p = object->GetPreparedPicture();
    ASSERT_TRUE(object->GetFrameImage().Pixels());
    EXPECT_EQ(object->GetFrameImage().Width(), 640);
    EXPECT_EQ(object->GetFrameImage().Height(), 360);
    EXPECT_EQ(p.Width >> 12, 500);
    EXPECT_EQ(p.Height >> 12, 281);
    EXPECT_EQ(p.Y >> 12, 109);
    // Narrower than one pixel: nothing.
    object->PrepareFrame({0, 0, 4095, 500 * 4096});
    // The first call left a width of 500, so 0 also shows that the earlier picture does not stay
    // behind.
    EXPECT_EQ(object->GetPreparedPicture().Width, 0);
}

// PrepareFrame compares the followed object's state with what was last taken over and re-opens
// only on a difference. The test runs several frames after a change, since a state that is not
// remembered would renew on each of them.
TEST_F(VisualizationObjectTest, FollowingRenewsOnceAChange) {
    auto* followed = new CAudioObject();
    followed->SetObjectId(7);
    container.AddTop(followed);
    auto audio = LoadAudio(qc::test::WriteWav("follow.wav", 8000, 2, 1.0));
    followed->SetResource(0, ResourceRef(audio.Get()));
    followed->ReOpenSourceFile(1);
    object->SetResource(0, ResourceRef(audio.Get()));
    object->m_AudioSource = 1;
    object->m_SourceObjectID = 7;
    // The settings are read before the source is opened, so the first prepared frame finds nothing
    // changed and the count below is a steady starting point.
    object->ReadSourceAudioSettings();
    object->ReOpenSourceFile(1);
    const auto opened = object->GetReopenCount();
    for (int i = 0; i < 3; ++i)
        object->PrepareFrame(Rect(64, 64));
    EXPECT_EQ(object->GetReopenCount(), opened);
    // Only the followed object is touched; the visualisation has to notice the new volume by
    // itself while preparing a frame.
    followed->m_AudioVolume = -6.0;
    for (int i = 0; i < 3; ++i)
        object->PrepareFrame(Rect(64, 64));
    EXPECT_EQ(object->GetReopenCount(), opened + 1);
    EXPECT_EQ(object->GetAudioVolume(), -6.0);

    // The followed object gone: one renewal, not one per frame.
    object->m_SourceObjectID = 99;
    // Being without a followed object must be remembered as a state too, otherwise all five frames
    // would renew. The volume falls back from -6 to 0.
    for (int i = 0; i < 5; ++i)
        object->PrepareFrame(Rect(64, 64));
    EXPECT_EQ(object->GetReopenCount(), opened + 2);
    EXPECT_EQ(object->GetAudioVolume(), 0.0);
    // Following an existing object again renews.
    object->m_SourceObjectID = 7;
    // One frame is enough here: the followed object is found again, which differs from the
    // remembered absence.
    object->PrepareFrame(Rect(64, 64));
    EXPECT_EQ(object->GetReopenCount(), opened + 3);
}

// Saves an object with changed fields, loads it into a new one and clones that, so a field
// forgotten in Save, Load or Clone is noticed.
TEST_F(VisualizationObjectTest, SectionKeysAndRoundTrip) {
    const std::string path = Path("viz.qcs");
    object->m_LoopMode = 3;
    object->m_BackgroundColor = 0x123456;
    object->m_CuttedBorders[1] = 7;
    object->m_DeleteZones = {{100.0, 50.0, 0}};
    // 4294967296 is 2^32. A value only 0.00005 away from it counts as the default and its key is
    // left out; the 0.1 used further down is far enough to be written.
    object->m_CuttedROffset = 4294967296.00005;
    object->SetValue(qc::visualization::rows::kRenderType, 6);
    // A new object has three colour stops, so this makes four. Four in the copy also shows that
    // loading replaces the copy's own three instead of adding to them.
    object->ColorStops().push_back({2500, 0xFF00FF00, 0});
    ASSERT_TRUE(Save([&](CStorageWriter& w) { return object->Save(w, nullptr); }, path));
    EXPECT_TRUE(std::isnan(StoredDouble(path, "CuttedROffset")));
    auto* copy = new CAudioSpectrumObject();
    container.AddTop(copy);
    Load(*copy, path);
    EXPECT_EQ(copy->m_LoopMode, 3);
    EXPECT_EQ(copy->m_BackgroundColor, 0x123456u);
    EXPECT_EQ(copy->m_CuttedBorders[1], 7);
    ASSERT_EQ(copy->m_DeleteZones.size(), 1u);
    EXPECT_EQ(copy->m_DeleteZones[0].Length, 50.0);
    EXPECT_EQ(copy->Value(qc::visualization::rows::kRenderType), 6);
    EXPECT_EQ(copy->ColorStops().size(), 4u);
    // The deleter calls Release, so the clone is given back even when the assertion below leaves
    // the test early.
    std::unique_ptr<CBaseObject, void (*)(CBaseObject*)> clone(
        copy->Clone(0), [](CBaseObject* o) { o->Release(); });
    // Clone returns the base type; the cast proves that the spectrum class itself was cloned and
    // not just its base part.
    auto* spectrum = dynamic_cast<CAudioSpectrumObject*>(clone.get());
    ASSERT_TRUE(spectrum);
    EXPECT_EQ(spectrum->ColorStops().size(), 4u);
    EXPECT_EQ(spectrum->m_LoopMode, 3);

    // The second save goes to the same path and must now contain the key that the first one left
    // out.
    object->m_CuttedROffset = 4294967296.1;
    ASSERT_TRUE(Save([&](CStorageWriter& w) { return object->Save(w, nullptr); }, path));
    EXPECT_DOUBLE_EQ(StoredDouble(path, "CuttedROffset"), 4294967296.1);
}

// Contour and cap heights of older files are in pixels and become shares of the bar on loading.
// The expected numbers fit a band of 640 / 32 = 20 pixels with a bar of 700 thousandths, 14
// pixels: a contour of 5 over half the bar, 7, is 714 thousandths, and a cap of 7 over 14 is 50
// percent.
TEST_F(VisualizationObjectTest, OldFilesConvertContourAndCapHeights) {
    const std::string path = Path("old.qcs");
    object->SetRect(0, 0, 640, 100);
    object->SetValue(qc::visualization::rows::kBandNumber, 32);
    object->SetValue(qc::visualization::rows::kBarWidth, 700);
    object->SetValue(qc::visualization::rows::kContourWidth, 5);
    object->SetValue(qc::visualization::rows::kPeakCapHeight, 7);
    // Written without the spectrum section (and so without "VersionNum").
    ASSERT_TRUE(Save(
        [&](CStorageWriter& w) { return object->CAudioVisualizationBaseObject::Save(w, nullptr); },
        path));
    auto* old = new CAudioSpectrumObject();
    container.AddTop(old);
    Load(*old, path);
    EXPECT_EQ(old->Value(qc::visualization::rows::kContourWidth), 714);
    EXPECT_EQ(old->Value(qc::visualization::rows::kPeakCapHeight), 50);
    EXPECT_EQ(old->Value(qc::visualization::rows::kBlurFade), 0);
    // No stops were stored, so the three that a new object starts with remain.
    EXPECT_EQ(old->ColorStops().size(), 3u);

    // A bar width of 0 pixels (more bands than pixels) skips the conversion.
    object->SetRect(0, 0, 16, 100);
    ASSERT_TRUE(Save(
        [&](CStorageWriter& w) { return object->CAudioVisualizationBaseObject::Save(w, nullptr); },
        path));
    auto* narrow = new CAudioSpectrumObject();
    container.AddTop(narrow);
    Load(*narrow, path);
    EXPECT_EQ(narrow->Value(qc::visualization::rows::kContourWidth), 5);
}

// The counts come from a file and size the stop lists, so they cannot be taken as they are. A huge
// count is cut to kMaxStoredStops, while zero and negative counts keep the three default stops.
TEST_F(VisualizationObjectTest, StoredStopCountsAreBounded) {
    const std::string path = Path("stops.qcs");
    // Stored colour and alpha counts, then the list sizes expected after loading. The last row is
    // the ordinary case, where 2 and 1 are taken over unchanged.
    struct Case {
        std::int32_t colours, alphas;
        std::size_t loadedColours, loadedAlphas;
    } cases[] = {{2000000000, -5, kMaxStoredStops, 3}, {-1, 0, 3, 3}, {2, 1, 2, 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Save(
            [&](CStorageWriter& w) {
                // Only the counts are written, with no stop entries behind them, so the loaded
                // sizes follow from the counts alone.
                auto section = w.CreateProperties(FMTID_AudioSpectrum);
                section.WriteInt("GradientColorsCount", c.colours);
                section.WriteInt("GradientAlfasCount", c.alphas);
                // With the version present the section is not treated as one of the older files
                // whose heights are converted.
                section.WriteByte("VersionNum", 1);
                return section.GetResult();
            },
            path));
        auto* loaded = new CAudioSpectrumObject();
        container.AddTop(loaded);
        Load(*loaded, path);
        EXPECT_EQ(loaded->ColorStops().size(), c.loadedColours) << c.colours;
        EXPECT_EQ(loaded->AlphaStops().size(), c.loadedAlphas) << c.alphas;
    }
}

// The presence of the old key decides, not its being nonzero: with "AlwaysShowLastFrame" stored as
// 0 the loop mode becomes 1, although "LoopMode" says 3.
TEST_F(VisualizationObjectTest, LegacyLoopKeyWins) {
    const std::string path = Path("legacy.qcs");
    ASSERT_TRUE(Save(
        [&](CStorageWriter& w) {
            auto section = w.CreateProperties(FMTID_AudioVisualization);
            section.WriteInt("LoopMode", 3);
            section.WriteInt("AlwaysShowLastFrame", 0);
            return section.GetResult();
        },
        path));
    auto* loaded = new CAudioSpectrumObject();
    container.AddTop(loaded);
    Load(*loaded, path);
    EXPECT_EQ(loaded->m_LoopMode, 1);
}

} // namespace

namespace {

using namespace qc::visualization;

// Builds a library whose first group is fixed and whose second holds the given hashes in the given
// order. Name, file and hash of a preset share one string, so a test can reorder or replace
// presets by listing hashes.
AbstractionPresetLibrary Library(std::vector<std::string> order) {
    AbstractionPresetLibrary library;
    library.Folder = "/p";
    AbstractionPresetGroup first{"first", {{"a", "a.milk", "ha"}}};
    AbstractionPresetGroup second{"second", {}};
    for (const std::string& hash : order)
        second.Presets.push_back({hash, hash + ".milk", hash});
    library.Groups = {first, second};
    return library;
}

TEST_F(VisualizationObjectTest, AbstractionPresetFollowsItsHash) {
    SetAbstractionPresets(Library({"h1", "h2", "h3", "h4"}));
    auto* abstraction = new CAudioAbstractionObject();
    container.AddTop(abstraction);
    // Group 1, index 3 is "h4". After the reordering "h4" stands at index 0, whereas the saved
    // index alone would have picked "h1".
    abstraction->SetPresetValue(PresetValue(1, 3));
    const std::string path = Path("abstraction.qcs");
    ASSERT_TRUE(Save([&](CStorageWriter& w) { return abstraction->Save(w, nullptr); }, path));

    // The library reordered: the same preset is found by its hash.
    SetAbstractionPresets(Library({"h4", "h3", "h2", "h1"}));
    auto* reordered = new CAudioAbstractionObject();
    container.AddTop(reordered);
    Load(*reordered, path);
    EXPECT_EQ(reordered->GetPresetValue(), PresetValue(1, 0));

    // A hash no preset has: the first preset of the saved group.
    SetAbstractionPresets(Library({"x1", "x2"}));
    auto* unknown = new CAudioAbstractionObject();
    container.AddTop(unknown);
    Load(*unknown, path);
    // The saved index 3 lies past the two presets of this library, so it could not have served as
    // a fallback.
    EXPECT_EQ(unknown->GetPresetValue(), PresetValue(1, 0));

    // A render width of 1000 renders 992; the object's size rounds down to multiples of 32.
    abstraction->SetRect(0, 0, 1919.6, 1080);
    abstraction->SetSameSizeAsObject();
    // The zeros passed are not used as a size, because the render size now comes from the object:
    // 1919.6 is first rounded to 1920, which is 60 * 32, and 1080 drops to 33 * 32 = 1056.
    abstraction->UpdateRenderSize(0, 0);
    EXPECT_EQ(abstraction->GetRenderWidth(), 1920);
    EXPECT_EQ(abstraction->GetRenderHeight(), 1056);
    // The preset library is shared by the whole process, so it is emptied for the tests that
    // follow.
    SetAbstractionPresets({});
}

// A renderer double: counts what it is handed, fails its frames on request.
struct AbstractionDouble : media::IAudioAbstraction5 {
    // The counters are static because the object makes and drops its renderers itself and the test
    // never holds one. They keep their values between renderers and must be reset at the start of
    // a test.
    static inline int made = 0, frames = 0, lastFrames = 0;
    static inline bool fail = false;
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IAudioAbstraction5);
        return media::Object::Query(iid);
    }
    media::Result AttachFrameFormat(std::int32_t, std::int32_t) override { return S_OK; }
    media::Result Initialize(std::string_view, std::string_view) override { return S_OK; }
    media::Result SetBackgroundColor(std::uint32_t) override { return S_OK; }
    media::Result LoadPreset(std::string_view) override { return S_OK; }
    // Ready at once, so the first frame can be rendered without waiting for a preset to load.
    bool IsReady() override { return true; }
    media::Result RenderFrame(const std::int16_t* samples, std::int32_t n, double,
                              std::uint8_t* pixels, std::int32_t) override {
        // Counted before the failure check, so a failed frame is included in the total.
        ++frames;
        // A call without samples is recorded as -1, which keeps it apart from an empty block of 0
        // samples.
        lastFrames = samples ? n : -1;
        if (fail)
            return E_FAIL;
        pixels[0] = 0x80;
        return S_OK;
    }
};

// A 6-channel source reaches the renderer as 576 stereo samples a frame (which samples:
// qcscene's abstraction oracle); a renderer that fails a frame is dropped and the next frame
// makes another.
TEST_F(VisualizationObjectTest, AbstractionFeedsStereoBlocksAndRenewsAFailedRenderer) {
    AbstractionDouble::made = AbstractionDouble::frames = 0;
    AbstractionDouble::fail = false;
    // The object creates its renderer through the class registry, so registering the double under
    // the renderer's class id is enough to put it in place, and the factory can count creations.
    media::RegisterClass(CLSID_AudioAbstractionRenderer, [] {
        ++AbstractionDouble::made;
        return media::Ref<media::Object>(media::MakeRef<AbstractionDouble>());
    });
    // The preset's file name is joined to the library folder, so the file is written where that
    // path points.
    qc::test::WriteFileBytes(qc::test::TestRoot() / "p.milk", "[preset00]\n");
    AbstractionPresetLibrary presets;
    presets.Folder = qc::test::TestRoot().string();
    presets.Groups.push_back({"g", {{"p", "p.milk", "h"}}});
    SetAbstractionPresets(presets);
    auto* abstraction = new CAudioAbstractionObject();
    abstraction->SetObjectId(9);
    container.AddTop(abstraction);
    abstraction->SetStartAndDuration(0, 100);
    auto audio = LoadAudio(qc::test::WriteWav("six.wav", 48000, 6, 1.0));
    abstraction->SetResource(0, ResourceRef(audio.Get()));
    abstraction->ReOpenSourceFile(1);
    for (int n = 0; n < 3; ++n)
        abstraction->ReadImage(n);
    // Three frames from one renderer: it is kept between frames rather than made anew.
    EXPECT_EQ(AbstractionDouble::made, 1);
    EXPECT_EQ(AbstractionDouble::frames, 3);
    EXPECT_EQ(AbstractionDouble::lastFrames, 576);
    // The failure is on for frame 3 only. That frame reaches the first renderer, which is then
    // dropped, and frame 4 goes to a second one. The total of 3 + 1 + 1 = 5 also shows that the
    // failed frame is not tried again within the same call.
    AbstractionDouble::fail = true;
    abstraction->ReadImage(3);
    AbstractionDouble::fail = false;
    abstraction->ReadImage(4);
    EXPECT_EQ(AbstractionDouble::made, 2);
    EXPECT_EQ(AbstractionDouble::frames, 5);
    // The registry outlives the test; a null factory takes the double out so that later tests do
    // not get it.
    media::RegisterClass(CLSID_AudioAbstractionRenderer, nullptr);
    SetAbstractionPresets({});
}

} // namespace
