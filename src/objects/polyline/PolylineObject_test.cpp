/*
 * Checks a polyline object through its public methods: defaults, parameter order and ranges,
 * resources, cloning, storage, the gradient table, the gradient editor and property edits. Storage
 * tests write one scratch file and read it back, either through the object's own Save and Load or
 * through a bare free-shape section, which lets a test store values a normal save would not. Stop
 * lists are turned into tuples so that whole lists can be compared, order included. The editor
 * tests install a scripted editor in the program-wide slot and empty the slot before that editor
 * goes out of scope.
 */
#include "objects/polyline/PolylineObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "objects/polyline/PolylineRows.h"
#include "objects/shapes/ShapeTestDoubles.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::shapetest;

// The save, load and section helpers share this one path, so a read sees what the last write left
// and a test has to write before it reads.
std::string File() {
    return (qc::test::TestRoot() / "polyline.obj").string();
}

// The object goes into sub-storage "O", the name LoadObject and the section helpers open. The
// result is the object's own answer from Save; a failed commit is reported separately and does not
// change it.
bool SaveObject(CPolylineObject& o) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(File(), false, false);
    CStorageWriter sub = root.CreateStorage("O");
    const bool ok = o.Save(sub, nullptr);
    EXPECT_TRUE(root.Commit());
    return ok;
}

// The target need not be new: SavedSectionAndReload loads twice into the same object, and the
// second load has to replace what the first one set.
void LoadObject(CPolylineObject& o) {
    CStorageReader root = CStorageReader::OpenFileStorage(File(), false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(o.Load(sub, nullptr));
}

// A free-shape section holding only what the callback writes.
void WriteSection(const std::function<void(CPropertiesWriter&)>& write) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(File(), false, false);
    CStorageWriter sub = root.CreateStorage("O");
    {
        // The inner block ends the section writer's life before the commit below, so the section
        // is finished by the time the root is committed.
        auto section = sub.CreateProperties(kTestRectangleSection);
        write(section);
    }
    EXPECT_TRUE(root.Commit());
}

// The ASSERT leaves only this helper. If the section cannot be opened, the callback does not run,
// but the calling test carries on after a recorded failure.
template <class F> void ReadSection(F read) {
    CStorageReader root = CStorageReader::OpenFileStorage(File(), false);
    CStorageReader sub = root.OpenStorage("O");
    auto section = sub.OpenProperties(kTestRectangleSection);
    ASSERT_FALSE(section.IsPropertiesFailed());
    read(section);
}

// Calls LoadDrawingSettings alone, not the whole Load, so parameters a test has set beforehand
// stay in force. LegacyAndBadStopCounts relies on this, as its default stops are derived from
// them.
void LoadSection(CPolylineObject& o) {
    ReadSection([&](CPropertiesReader& s) { o.LoadDrawingSettings(s, nullptr); });
}

using Stops = std::vector<std::tuple<int, std::uint32_t, int>>;
// Each tuple is position, value, source. Comparing the vectors also compares the order of the
// stops, which is how the tests tell a sorted list from an unsorted one.
Stops AsTuples(const std::vector<GradientStop>& stops) {
    Stops out;
    for (const GradientStop& s : stops) {
        out.emplace_back(s.position, s.value, s.source);
    }
    return out;
}

// Writes the value to each key, so no key keeps an older value. The lower bound of 1 makes sure
// key 0 is written even if the parameter reports no key points. An unknown key leaves only this
// helper, not the test.
void SetLong(CPolylineObject& o, const char* key, std::int32_t v) {
    CBaseParameter* p = o.FindParameter(key);
    ASSERT_NE(p, nullptr) << key;
    for (int i = 0; i < std::max(1, p->GetKeyPointCount()); ++i) {
        p->SetKeyValue(i, v);
    }
}

TEST(PolylineObject, NewObjectIdentityAndDefaultStops) {
    CPolylineObject o;
    EXPECT_EQ(o.GetClassId(), 41);
    EXPECT_TRUE(o.HasAllKindFlags(0x800000 | 64));
    EXPECT_TRUE(o.IsKindOf("CPolylineObject"));
    EXPECT_TRUE(o.IsKindOf("CFreeShapeObject"));
    EXPECT_TRUE(o.IsKindOf("CBaseShapeObject"));
    EXPECT_EQ(o.GetShapeSettings().ShapeColor, 0x00FFFFFFu);
    // Positions run from 0 to 10000 along the path. Source 1 ties a stop to the start value and
    // source 2 to the end value; a stop with source 0 carries its own value.
    EXPECT_EQ(AsTuples(o.GetColorStops()), (Stops{{0, 0xFFFFFFFFu, 1}, {10000, 0xFFFFFFFFu, 2}}));
    EXPECT_EQ(AsTuples(o.GetAlphaStops()), (Stops{{0, 0xFFFFFFFFu, 1}, {10000, 0xFFFFFFFFu, 2}}));
    EXPECT_FALSE(o.IsVariableStrokeOff());
    EXPECT_EQ(o.GetRenderedState().penMode, -1);
    // The parameters in their table order, after the base object's.
    std::vector<std::string> keys;
    for (const auto& p : o.GetParameters()) {
        keys.push_back(p->GetKeyName());
    }
    // Only the end of the list is compared, so rows of the base classes may change without
    // touching this test. A polyline row that is added, removed or moved must be changed here too.
    const std::vector<std::string> tail = {"PolyLineSettings",
                                           "EffectHWModes",
                                           "PenMode",
                                           "PolylineColor",
                                           "PolylinePenOpacity",
                                           "PolylineColorFrom",
                                           "PolylinePenOpacityFrom",
                                           "PolylineColorTo",
                                           "PolylinePenOpacityTo",
                                           "PolylinePenWidth",
                                           "VPolylineConstWeight",
                                           "P2Gradient",
                                           "Image",
                                           "PolylineImageOffset",
                                           "PolylineImageScale",
                                           "PolylineImageX",
                                           "PolylineImageY",
                                           "PolylineUseAA",
                                           "PolylineInvert",
                                           "PolylineStart",
                                           "PolylineLength",
                                           "PolyLine2Settings",
                                           "VPolyCapMode",
                                           "VPolyCap",
                                           "VPolylineUseRound",
                                           "VPolylineUseFeather",
                                           "VPolylineFeather",
                                           "VPolylineUseBlur",
                                           "VPolylineBlurValue",
                                           "VPolylineUseMax",
                                           "VPolylineApprox",
                                           "VPolylineFixCorners",
                                           "VPolylineApproxValue"};
    // Guards the iterator arithmetic below: with fewer keys than expected, keys.end() minus the
    // tail size would point before the beginning.
    ASSERT_GE(keys.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(keys.end() - std::ptrdiff_t(tail.size()), keys.end()), tail);
}

TEST(PolylineObject, RangesOfTheImageScales) {
    CPolylineObject o;
    int lo = 0;
    int hi = 0;
    struct Case {
        const char* key;
        int lo;
        int hi;
    };
    // The Y scale may go down to 0, while the X scale and the common scale start at 1. The length
    // has a signed range, so −1000 is as valid as 1000.
    for (const Case& c : {Case{"PolylineImageY", 0, 10000}, Case{"PolylineImageX", 1, 10000},
                          Case{"PolylineImageScale", 1, 10000}, Case{"PolylinePenWidth", 10, 20480},
                          Case{"PolylineLength", -1000, 1000}}) {
        // ASSERT rather than EXPECT, because lo and hi live outside the loop and would still hold
        // the previous row's range if this call failed.
        ASSERT_TRUE(o.FindParameter(c.key)->GetIntRange(&lo, &hi)) << c.key;
        EXPECT_EQ(lo, c.lo) << c.key;
        EXPECT_EQ(hi, c.hi) << c.key;
    }
}

TEST(PolylineObject, PatternImageSlot) {
    CPolylineObject o;
    EXPECT_FALSE(o.GetResource(0));
    EXPECT_EQ(o.GetResourceCount(), CFreeShapeObject().GetResourceCount() + 1);
    EXPECT_TRUE(o.SetResource(0, MakeResource(IResource::kImage, 7)));
    ASSERT_TRUE(o.GetResource(0));
    EXPECT_EQ(o.GetResource(0)->GetObjectID(), 7);
    EXPECT_FALSE(o.GetResource(1)); // the shape base's fill pattern is never reported
    // A resource of another kind is refused and also drops image 7, so a failed call does not
    // leave the old pattern in place.
    EXPECT_FALSE(o.SetPatternImage(MakeResource(IResource::kImage + 1, 8)));
    EXPECT_FALSE(o.GetResource(0));
    EXPECT_TRUE(o.SetPatternImage(MakeResource(IResource::kImage, 9)));
    // Image 9 was set just before, so there is something to clear. True here means the request was
    // accepted, not that the object now holds an image.
    EXPECT_TRUE(o.SetPatternImage({}));
    EXPECT_FALSE(o.GetPatternImage());
}

TEST(PolylineObject, SetLineColorChangesBothKeysOnly) {
    CPolylineObject o;
    // The top byte does not reach the colour keys: 0xFF123456 is stored as 0x123456. Opacity is a
    // parameter of its own.
    o.SetLineColor(0xFF123456);
    auto* colour = dynamic_cast<CParameterComplexColor*>(o.FindParameter("PolylineColor"));
    ASSERT_EQ(colour->GetKeyPointCount(), 2);
    for (int i = 0; i < 2; ++i) {
        std::uint32_t v = 0;
        colour->GetKeyValue(i, &v);
        EXPECT_EQ(v, 0x123456u);
    }
    EXPECT_EQ(o.EvaluateLong(qc::polyline::rows::kOpacity), 255);
}

TEST(PolylineObject, CopyTakesStopsPatternAndFlags) {
    CPolylineObject o;
    // Appended behind the stop at 10000, so the list is out of order and the clone has to keep the
    // order as well as the values.
    o.GetColorStops().push_back({5000, 0xFF0000FF, 0});
    o.SetInvertPenColors(1);
    o.SetPatternImage(MakeResource(IResource::kImage, 3));
    o.SetVariableStrokeOff(true);
    std::unique_ptr<CPolylineObject> copy(o.Clone(0));
    EXPECT_EQ(AsTuples(copy->GetColorStops()), AsTuples(o.GetColorStops()));
    EXPECT_EQ(copy->GetInvertPenColors(), 1);
    ASSERT_TRUE(copy->GetPatternImage());
    EXPECT_TRUE(copy->IsVariableStrokeOff());
    // Flag 4 makes a clone without resources; the pattern image is left behind. The caller owns
    // the clone in both cases.
    std::unique_ptr<CPolylineObject> noResources(o.Clone(4));
    EXPECT_FALSE(noResources->GetPatternImage());
}

TEST(PolylineObject, SavedSectionAndReload) {
    CPolylineObject o;
    // Three colour stops against two alpha stops make a mix-up of the two counts visible, and the
    // positions are out of order to show that saving and loading do not sort.
    o.GetColorStops() = {{7000, 0xFF00FF00, 0}, {0, 0xFF0000FF, 1}, {10000, 0xFFFF0000, 2}};
    ASSERT_TRUE(SaveObject(o));
    ReadSection([](CPropertiesReader& s) {
        std::int32_t v = 0;
        ASSERT_TRUE(s.ReadInt("PolyGradientCount", &v));
        EXPECT_EQ(v, 3);
        ASSERT_TRUE(s.ReadInt("GradientAlfasCount", &v));
        EXPECT_EQ(v, 2);
        EXPECT_TRUE(s.ReadInt("PolyAlfaSrc1", &v));
        EXPECT_EQ(v, 2);
        // An invert flag of 0 is not written at all, so a missing row is the normal form of "not
        // inverted". The second half of the test sets the flag to 1 and expects the row.
        EXPECT_FALSE(s.ReadInt("InvertPenColors", &v));
        // Without a pattern image the row is still written, with −1 as its value.
        ASSERT_TRUE(s.ReadInt("LPatternID", &v));
        EXPECT_EQ(v, -1);
        EXPECT_TRUE(s.ReadInt("ClipBorders", &v)); // the free shape's own values stay
    });
    CPolylineObject loaded;
    LoadObject(loaded);
    EXPECT_EQ(AsTuples(loaded.GetColorStops()), AsTuples(o.GetColorStops())); // not sorted
    EXPECT_FALSE(loaded.GetPatternImage());

    o.SetInvertPenColors(1);
    ASSERT_TRUE(SaveObject(o));
    ReadSection([](CPropertiesReader& s) {
        std::int32_t v = 0;
        ASSERT_TRUE(s.ReadInt("InvertPenColors", &v));
        EXPECT_EQ(v, 1);
    });
    LoadObject(loaded);
    EXPECT_EQ(loaded.GetInvertPenColors(), 1);
}

// A stored point count outside the setting's range (a damaged or hostile file) would have the
// curve flattener subdivide without end; paths use it within 1 … 1000.
TEST(PolylineObject, PathApproximationKeepsToTheSettingsRange) {
    CPolylineObject o;
    // Each pair is the stored count and the value paths use: 0 and −5 are raised to 1,
    // 2,000,000,000 is cut to 1000, and 20 and 1000 pass unchanged.
    for (const auto& [stored, used] :
         {std::pair{2'000'000'000, 1000.0}, {0, 1.0}, {-5, 1.0}, {20, 20.0}, {1000, 1000.0}}) {
        o.SetApproximationPtCount(stored);
        EXPECT_EQ(o.GetPathApproximation(), used) << stored;
    }
}

TEST(PolylineObject, LegacyAndBadStopCounts) {
    CPolylineObject o;
    // Opacity 100 is 0x64 and a default alpha stop repeats it in all four bytes, hence 0x64646464
    // below. The end opacity is left alone and gives 0xFFFFFFFF.
    SetLong(o, "PolylinePenOpacityFrom", 100);
    // The key holds no alpha; the default colour stop adds a full top byte, so 0x0000FF becomes
    // 0xFF0000FF.
    o.FindParameter("PolylineColorTo")->SetKeyValue(0, std::uint32_t(0x0000FF));
    o.FindParameter("PolylineColorTo")->SetKeyValue(1, std::uint32_t(0x0000FF));
    // No counts: the defaults from the loaded start and end values.
    WriteSection([](CPropertiesWriter&) {});
    LoadSection(o);
    EXPECT_EQ(AsTuples(o.GetColorStops()), (Stops{{0, 0xFFFFFFFFu, 1}, {10000, 0xFF0000FFu, 2}}));
    EXPECT_EQ(AsTuples(o.GetAlphaStops()), (Stops{{0, 0x64646464u, 1}, {10000, 0xFFFFFFFFu, 2}}));
    // Huge or negative counts read what is there; positions and sources are made sound.
    struct Case {
        std::int32_t count;
        std::size_t expected;
    };
    for (const Case& c :
         {Case{std::numeric_limits<std::int32_t>::max(), 2}, Case{-1, 2}, Case{1, 1}}) {
        WriteSection([&](CPropertiesWriter& w) {
            w.WriteInt("PolyGradientCount", c.count);
            w.WriteUInt("PolyColor0", 0xFF00FF00);
            w.WriteInt("PolyColorPos0", -50);
            w.WriteInt("PolyColorSrc0", 9);
            w.WriteUInt("PolyColor1", 0xFF0000FF);
            w.WriteInt("PolyColorPos1", 20000);
            w.WriteInt("PolyColorSrc1", 3);
            w.WriteInt("GradientAlfasCount", c.count);
        });
        LoadSection(o);
        if (c.count < 0) {
            EXPECT_EQ(AsTuples(o.GetColorStops()).size(), 2u); // defaults
            // The defaults also have two entries, so the size alone proves nothing. The source
            // does: the stored first stop would have come out as 0, the default one is 1.
            EXPECT_EQ(o.GetColorStops()[0].source, 1);
            continue;
        }
        ASSERT_EQ(o.GetColorStops().size(), c.expected) << c.count;
        // Position −50 is raised to 0 and the unknown source 9 becomes 0. In the second stop 20000
        // is cut to 10000, while source 3 is valid and stays.
        EXPECT_EQ(AsTuples(o.GetColorStops())[0], std::make_tuple(0, 0xFF00FF00u, 0));
        if (c.expected == 2) {
            EXPECT_EQ(AsTuples(o.GetColorStops())[1], std::make_tuple(10000, 0xFF0000FFu, 3));
        }
        EXPECT_EQ(o.GetAlphaStops().size(), 2u); // no alpha triples: defaults
    }
}

TEST(PolylineObject, GradientTable) {
    CPolylineObject o;
    o.RebuildGradientTable();
    ASSERT_EQ(o.GetGradientTable().size(), 2u);
    EXPECT_DOUBLE_EQ(o.GetGradientTable().front().offset, 0.0);
    // One colour stop: the table stays empty.
    o.GetColorStops().resize(1);
    o.RebuildGradientTable();
    EXPECT_TRUE(o.GetGradientTable().empty());
    // Direction −1 with the invert flag draws the normal direction.
    o.GetColorStops() = {{0, 0xFF0000FF, 0}, {10000, 0xFFFF0000, 0}};
    o.RebuildGradientTable();
    // A copy, not a reference, because the rebuilds below change the object's own table. The two
    // stops differ in red, so the ends of the table can be told apart.
    const auto normal = o.GetGradientTable();
    SetLong(o, "PolylineInvert", -1);
    o.RebuildGradientTable();
    EXPECT_DOUBLE_EQ(o.GetGradientTable().front().red, normal.back().red);
    // The setter only stores the flag; the table follows at the next rebuild. Direction −1 and the
    // flag each reverse the gradient, so together they cancel out.
    o.SetInvertPenColors(1);
    o.RebuildGradientTable();
    EXPECT_DOUBLE_EQ(o.GetGradientTable().front().red, normal.front().red);
}

// Edits the lists and the flag in place whatever it answers, so on a cancel the object has to
// bring back its old values itself. The colours come out unsorted, and the extra alpha stop at
// 5000 lands behind the one at 10000.
class ScriptedEditor : public IPolylineGradientEditor {
public:
    int answer = 1;
    int Run(std::vector<GradientStop>& colours, std::vector<GradientStop>& alphas,
            std::int32_t& invert, const Values& values) override {
        seen = values;
        colours = {{7000, 0xFF00FF00, 0}, {0, 0xFF0000FF, 0}, {10000, 0xFFFF0000, 0}};
        alphas.push_back({5000, 0x80808080, 0});
        invert = 1;
        return answer;
    }
    Values seen;
};

TEST(PolylineObject, GradientEditorOkSortsCancelRestores) {
    ScriptedEditor editor;
    SetPolylineGradientEditor(&editor);
    CPolylineObject o;
    o.FindParameter("PolylineColorTo")->SetKeyValue(0, std::uint32_t(0x0000FF));
    o.FindParameter("PolylineColorTo")->SetKeyValue(1, std::uint32_t(0x0000FF));
    SetLong(o, "PolylinePenOpacityTo", 0);
    const Stops before = AsTuples(o.GetColorStops());
    // Only 1 means OK, so 2 stands for a cancel although the editor has already changed both lists
    // and the flag.
    editor.answer = 2;
    o.RunGradientEditor();
    EXPECT_EQ(AsTuples(o.GetColorStops()), before);
    EXPECT_EQ(o.GetAlphaStops().size(), 2u);
    EXPECT_EQ(o.GetInvertPenColors(), 0);
    // Middle colour and opacity: each byte half way, halves to even.
    EXPECT_EQ(editor.seen.colours[2], 0x8080FFu | (128u << 24));
    EXPECT_EQ(editor.seen.opacities[2], 128u);
    editor.answer = 1;
    o.RunGradientEditor();
    EXPECT_EQ(AsTuples(o.GetColorStops()),
              (Stops{{0, 0xFF0000FFu, 0}, {7000, 0xFF00FF00u, 0}, {10000, 0xFFFF0000u, 0}}));
    // The alpha list was 0, 10000, 5000 when the editor returned; finding 5000 at index 1 shows
    // that it is sorted like the colours.
    EXPECT_EQ(o.GetAlphaStops()[1].position, 5000);
    EXPECT_EQ(o.GetInvertPenColors(), 1);
    EXPECT_FALSE(o.GetGradientTable().empty());
    SetPolylineGradientEditor(nullptr);
}

TEST(PolylineObject, PropertyChanges) {
    CPolylineObject o;
    // With the image pen the variable stroke cannot be switched on.
    SetLong(o, "PenMode", kPenImage);
    auto* variable = dynamic_cast<CParameterCatBool*>(o.FindParameter("PolyLine2Settings"));
    variable->SetChecked(1, false);
    // The changed flag is raised just for the call and lowered afterwards, so this edit does not
    // carry over into a later call. The other edits below follow the same pattern.
    variable->SetChangedFlag(true);
    o.OnPropertyChanged(variable);
    variable->SetChangedFlag(false);
    // The handler takes the tick back in the parameter itself, so the grid value and the object's
    // flag agree.
    EXPECT_FALSE(variable->GetFirstKeyValue());
    EXPECT_TRUE(o.IsVariableStrokeOff());
    // Another pen: the flag follows the check box.
    SetLong(o, "PenMode", kPenSolid);
    // Ticked again because the image pen undid the first tick.
    variable->SetChecked(1, false);
    variable->SetChangedFlag(true);
    o.OnPropertyChanged(variable);
    variable->SetChangedFlag(false);
    EXPECT_FALSE(o.IsVariableStrokeOff());
    // Switching to the gradient pen rebuilds the table; the direction empties it.
    SetLong(o, "PenMode", kPenGradient);
    o.FindParameter("PenMode")->SetChangedFlag(true);
    // SetLong only writes the keys; the table is built by this call.
    o.OnPropertyChanged(o.FindParameter("PenMode"));
    o.FindParameter("PenMode")->SetChangedFlag(false);
    EXPECT_FALSE(o.GetGradientTable().empty());
    // Depends on the step before: the table must be filled first, or finding it empty would show
    // nothing.
    o.FindParameter("PolylineInvert")->SetChangedFlag(true);
    o.OnPropertyChanged(o.FindParameter("PolylineInvert"));
    o.FindParameter("PolylineInvert")->SetChangedFlag(false);
    EXPECT_TRUE(o.GetGradientTable().empty());
    // "Not assigned" drops the pattern image and stores −1.
    o.SetPatternImage(MakeResource(IResource::kImage, 5));
    o.FindParameter("Image")->SetKeyValue(0, std::int32_t(0));
    o.FindParameter("Image")->SetChangedFlag(true);
    // False because no image was assigned, although the edit itself was handled. The handler also
    // turns the row's 0 into −1, the value a save without a pattern writes.
    EXPECT_FALSE(o.OnPropertyChanged(o.FindParameter("Image")));
    EXPECT_FALSE(o.GetPatternImage());
    EXPECT_EQ(o.EvaluateLong(qc::polyline::rows::kImage), -1);
}

// Stop edits on the UI thread against frames that read the table under the object's lock.
TEST(PolylineObject, EditorAppliesUnderTheObjectLock) {
    ScriptedEditor editor;
    SetPolylineGradientEditor(&editor);
    CPolylineObject o;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                // Held for the whole scan, since the reference below points at the live list,
                // which an edit may replace or reallocate.
                std::lock_guard lock(o.GetMutex());
                const auto& stops = o.GetColorStops();
                for (std::size_t i = 1; i < stops.size(); ++i) {
                    // The editor delivers 7000, 0, 10000. A reader that saw the list before it was
                    // sorted would fail on 7000 against 0, so the new stops must appear already in
                    // order. A failure ends only this reader's loop.
                    ASSERT_LE(stops[i - 1].position, stops[i].position);
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        // The answer stays 1, so each run is applied, and each one adds another alpha stop at
        // 5000.
        o.RunGradientEditor();
    }
    // The readers use the object and this flag by reference, so they must be joined before either
    // is destroyed; destroying a thread that is still joinable would also end the program.
    stop = true;
    for (auto& r : readers) {
        r.join();
    }
    SetPolylineGradientEditor(nullptr);
}

} // namespace
