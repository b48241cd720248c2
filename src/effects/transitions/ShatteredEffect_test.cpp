// The shattered transition as an object: its parameter list against the transcribed table, the
// grid rules, which edits make a new pattern, the seed section and the centre handle.
#include "effects/transitions/ShatteredEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "TestEnvironment.h"
#include "base/langstrings/ProgramStringSource.h"
#include "effects/base/EffectTestSupport.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "objects/text/TextGridTestRows.h"
#include "pixel/kernels/TickClock.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// Splits at each comma and knows no quoting, so a cell of the table cannot contain a comma. A file
// that cannot be opened gives no rows, which the caller's row count catches.
std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, ','))
            cells.push_back(cell);
        // getline yields no cell after a trailing comma, so the empty one is added here: "a,b,"
        // gives a, b and "". Without it a row whose last column is empty would fail the check for
        // 12 cells.
        if (!line.empty() && line.back() == ',')
            cells.push_back("");
        rows.push_back(cells);
    }
    return rows;
}

// The casts are tried in order and the first match wins. Colour has no cast of its own: it is what
// remains, so a parameter of a kind not listed here is also called "colour".
const char* KindName(const CBaseParameter* p) {
    if (dynamic_cast<const CParameterCat*>(p))
        return "category";
    if (dynamic_cast<const CParameterBool*>(p))
        return "bool";
    if (dynamic_cast<const CParameterEnum*>(p))
        return "enum";
    if (dynamic_cast<const CParameterComplexLong*>(p))
        return "integer";
    if (dynamic_cast<const CParameterComplexDouble*>(p))
        return "double";
    if (dynamic_cast<const CParameterButton*>(p))
        return "button";
    return "colour";
}

// Writes a parameter's initial value the way the table's default column does, so the two compare
// as text. The form depends on the kind, and bools and enumerations fall through to the plain
// number at the end.
std::string DefaultOf(const CBaseParameter* p) {
    if (const auto* l = dynamic_cast<const CParameterComplexLong*>(p)) {
        std::int32_t a = 0, b = 0;
        l->GetKeyValue(0, &a);
        l->GetKeyValue(l->GetKeyPointCount() - 1, &b);
        // The first and the last key are both read, since an integer row may start with a changing
        // value: keys 0 and 100 give "0;100", while 50 and 50 give just "50".
        return a == b ? std::to_string(a) : std::to_string(a) + ";" + std::to_string(b);
    }
    if (const auto* d = dynamic_cast<const CParameterComplexDouble*>(p)) {
        double v = 0;
        d->GetKeyValue(0, &v);
        // The fraction is cut off, so 12.5 would be written as "12"; the default column holds
        // whole numbers for double rows.
        return std::to_string(int(v));
    }
    if (dynamic_cast<const CParameterButton*>(p))
        return p->GetChecked() ? "1" : "";
    // A category has no value to compare; its default is whether it starts expanded.
    if (dynamic_cast<const CParameterCat*>(p))
        return (p->GetStateFlags() & kStateExpanded) ? "1" : "0";
    if (KindName(p) == std::string("colour")) {
        // Read as unsigned, so a colour with its top bit set is written as a large positive number
        // and not as a negative one.
        std::uint32_t c = 0;
        p->GetKeyValue(0, &c);
        return std::to_string(c);
    }
    std::int32_t v = 0;
    p->GetKeyValue(0, &v);
    return std::to_string(v);
}

// A container that records what the timeline is told.
class RecordingContainer : public qc::objtest::CTestContainer {
public:
    // Adds up the parameters reported, not the calls: one call with two parameters and two calls
    // with one each both give 2.
    void OnParametersChanged(CBaseObject*, const std::vector<CBaseParameter*>& list) override {
        told += int(list.size());
    }
    int told = 0;
};

// A clock that stands still makes the seed taken by "Generate another map" predictable.
std::uint32_t FixedTicks() {
    return 4242;
}

} // namespace

// Walks the table and the parameter list side by side, so the order of declaration is checked
// along with every row's owner, kind, caption, default, range and flags. Adding, removing or
// moving a row needs the same change in the CSV file and in the counts below.
TEST(ShatteredEffect, ParametersMatchTheTable) {
    CShatteredEffect e;
    const auto rows =
        ReadCsv(qc::test::SourceDir() / "src/effects/transitions/ShatteredParameters.csv");
    ASSERT_EQ(rows.size(), 63u);
    const auto& params = e.GetParameters();
    // The adjustments base's five come first.
    ASSERT_EQ(params.size(), 5u + 62u);
    // Row 0 holds the column titles and is skipped. Table row i belongs to parameter 4 + i: row 1
    // is parameter 5, the first after the base's five, and row 62 is parameter 66, the last.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        ASSERT_EQ(r.size(), 12u) << i;
        const CBaseParameter* p = params[4 + i].get();
        SCOPED_TRACE(r[0]);
        EXPECT_EQ(p->GetKeyName(), r[0]);
        // A row without an owner is matched by an empty cell.
        EXPECT_EQ(p->GetOwner() ? p->GetOwner()->GetKeyName() : std::string(), r[1]);
        EXPECT_EQ(KindName(p), r[2]);
        EXPECT_EQ(p->GetCaption(), r[3]);
        EXPECT_EQ(DefaultOf(p), r[5]);
        // An empty minimum means that the table states no range, and none is checked. Otherwise
        // the integer range is asked for first, and a parameter that has none must give a double
        // range.
        if (!r[6].empty()) {
            int lo = 0, hi = 0;
            double dlo = 0, dhi = 0;
            if (p->GetIntRange(&lo, &hi)) {
                EXPECT_EQ(lo, std::stoi(r[6]));
                EXPECT_EQ(hi, std::stoi(r[7]));
            } else {
                ASSERT_TRUE(p->GetDoubleRange(&dlo, &dhi));
                EXPECT_EQ(dlo, std::stod(r[6]));
                EXPECT_EQ(dhi, std::stod(r[7]));
            }
        }
        if (KindName(p) == std::string("integer")) {
            // An empty divider cell stands for 1.
            EXPECT_EQ(p->GetDivider(), r[8].empty() ? 1 : std::stoi(r[8]));
        }
        EXPECT_EQ(p->GetUnit(), r[9]);
        // A colour row has its own colour button unless told otherwise.
        if (r[2] != "colour") {
            EXPECT_EQ(p->GetEditFlags(), r[10].empty() ? 0 : std::stoi(r[10]));
        }
        EXPECT_EQ((p->GetFlags() & 4) != 0, r[11] == "1");
    }
    // The whole flag word is compared, so an additional flag on this row fails the test too.
    EXPECT_EQ(e.FindParameter("SH_BindTo")->GetFlags(), 256);
    for (const char* key : {"Directly", "SH_CenterX", "SH_CenterY"})
        EXPECT_EQ(e.FindParameter(key)->GetLevel(), 0) << key;
    EXPECT_EQ(e.FindParameter("SH_ZForce")->GetLevel(), 1);
    EXPECT_EQ(e.FindParameter("SH_CenterX")->GetDisplayDivider(), 100);
    EXPECT_TRUE(e.HasKindFlag(0x11808000));
    EXPECT_TRUE(e.HasCanvasHandles());
    EXPECT_EQ(e.GetClassId(), 1510);
    EXPECT_TRUE(e.IsKindOf("CShatteredEffect"));
    EXPECT_TRUE(e.IsKindOf("CAdjustmentsEffect"));
    // Kind names match in full; the beginning of a class name is not enough.
    EXPECT_FALSE(e.IsKindOf("CShattered"));
}

// Compares the stored values in the order the list shows them. The two differ: the second item of
// the distribution lists stores 4, not 1, so the position of a choice must not be taken for its
// value.
TEST(ShatteredEffect, EnumerationItemsInListOrder) {
    CShatteredEffect e;
    auto values = [&](const char* key) {
        std::vector<int> v;
        const auto* p = static_cast<const CParameterEnum*>(e.FindParameter(key));
        for (const auto& item : p->GetItems())
            v.push_back(item.value);
        return v;
    };
    EXPECT_EQ(values("SH_MSAAAmount"), (std::vector<int>{-1, 2, 3, 4, 5, 6, 7, 8}));
    const auto* msaa = static_cast<const CParameterEnum*>(e.FindParameter("SH_MSAAAmount"));
    // Captions are asked for by position, not by stored value: position 1 holds the value 2 and
    // position 7 the value 8.
    EXPECT_EQ(msaa->GetItemCaption(1), "MSAA x2");
    EXPECT_EQ(msaa->GetItemCaption(7), "MSAA x8");
    EXPECT_EQ(values("SH_DistributionFunc"), (std::vector<int>{0, 4, 1, 5, 2, 6, 3, 7}));
    EXPECT_EQ(values("SH_DistributionFuncC"), (std::vector<int>{0, 4, 1, 5, 2, 6, 3, 7}));
    EXPECT_EQ(values("SH_CoordType"), (std::vector<int>{0, 10}));
    EXPECT_EQ(values("SH_GenerationType"), (std::vector<int>{0, 1}));
    // The items named by language keys have English texts in the program's table (they have no
    // other caption to fall back on).
    qc::base::CProgramStringSource source;
    for (const char* key :
         {"Shattered.ShType0", "Shattered.ShType1", "Shattered.Type0", "Shattered.Type1",
          "Shattered.Type2", "Shattered.Type3", "Shattered.Type4", "Shattered.Type5",
          "Shattered.Type6", "Shattered.Type7", "Common.CoordType1", "Common.CoordType3"}) {
        std::string text;
        EXPECT_TRUE(source.GetKeyString(key, text)) << key;
        EXPECT_FALSE(text.empty()) << key;
    }
}

// Covers the seed's whole way: written to the section, read back raw and through Load, kept at its
// default when the section or the key is absent, and carried over to a clone.
TEST(ShatteredEffect, SeedIsSavedInItsSectionAndDefaultsTo100) {
    const std::string path = (qc::test::TestRoot() / "shattered.stg").string();
    CShatteredEffect saved;
    saved.SetSeed(1234);
    {
        // The block ends the writer's life after the commit, before the same path is opened for
        // reading.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(saved.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        // Reads the key without the effect's own Load, so the name and the integer type in the
        // file are pinned down as well.
        CPropertiesReader section = root.OpenProperties(FMTID_ShatteredEffect);
        ASSERT_FALSE(section.IsPropertiesFailed());
        std::int32_t seed = 0;
        EXPECT_TRUE(section.ReadInt("Seed", &seed));
        EXPECT_EQ(seed, 1234);
    }
    CShatteredEffect loaded;
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(loaded.Load(root, nullptr));
    EXPECT_EQ(loaded.GetSeed(), 1234);
    // Stamp 0 marks the pattern as stale, so the first preparation after loading builds it from
    // the loaded seed.
    EXPECT_EQ(loaded.GenerationStamp(), 0);
    // No section: a new effect's seed.
    CShatteredEffect bare;
    // An absent section is no error: the load still succeeds and leaves the seed as the
    // constructor set it.
    EXPECT_TRUE(qc::effecttest::LoadWithSection(bare, FMTID_ShatteredEffect, nullptr));
    EXPECT_EQ(bare.GetSeed(), 100);
    // A section without "Seed" keeps it too.
    CShatteredEffect empty;
    EXPECT_TRUE(qc::effecttest::LoadWithSection(empty, FMTID_ShatteredEffect,
                                                [](CPropertiesWriter& w) { w.WriteInt("X", 1); }));
    EXPECT_EQ(empty.GetSeed(), 100);
    // Clones keep the seed and build anew.
    std::unique_ptr<CAdjustmentsEffect> clone(loaded.Clone(0));
    EXPECT_EQ(static_cast<CShatteredEffect&>(*clone).GetSeed(), 1234);
    EXPECT_EQ(static_cast<CShatteredEffect&>(*clone).GenerationStamp(), 0);
}

// Follows the rows' visibility and read-only state through the generation type, the centre's
// binding and the initial shift. The steps build on each other: every block starts from the values
// the one before it left.
TEST(ShatteredEffect, GridRules) {
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    CShatteredEffect e;
    // The grid is filled before the first check, because the rules show in the rows' grid state,
    // and the read-only checks further down go through GetGridItem.
    e.FillPropertyGrid(GridRefreshContext{&grid});
    auto hidden = [&](const char* key) { return e.FindParameter(key)->IsItemHidden(); };
    EXPECT_FALSE(hidden("SH_RadialFissuresMin"));
    EXPECT_TRUE(hidden("SH_XStep"));
    EXPECT_TRUE(hidden("SH_BindTo"));
    EXPECT_FALSE(hidden("SH_CenterX"));
    // The generation switch swaps the groups and rebuilds the grid.
    CBaseParameter* type = e.FindParameter("SH_GenerationType");
    type->SetKeyValue(0, std::int32_t(1));
    // Setting the key only stores the value; the test then reports the change itself, as the rules
    // are applied in OnPropertyChanged. The result true asks for the grid to be rebuilt.
    EXPECT_TRUE(e.OnPropertyChanged(type));
    for (const char* key :
         {"SH_RadialFissuresMin", "SH_RadialShiftAngle", "SH_RadialShiftAngleD", "SH_SamePoint",
          "SH_CrackOffsetDelta", "SH_CracksAmount", "SH_CrackOffsetIncr"})
        EXPECT_TRUE(hidden(key)) << key;
    for (const char* key : {"SH_XStep", "SH_YStep", "SH_XDelta", "SH_YDelta"})
        EXPECT_FALSE(hidden(key)) << key;
    type->SetKeyValue(0, std::int32_t(0));
    EXPECT_TRUE(e.OnPropertyChanged(type));
    EXPECT_FALSE(hidden("SH_CracksAmount"));
    EXPECT_TRUE(hidden("SH_YDelta"));
    // A bound centre: the binding row in radial mode only, the centre rows hidden.
    CBaseParameter* coord = e.FindParameter("SH_CoordType");
    coord->SetKeyValue(0, std::int32_t(10));
    // Returns false: rows are hidden and shown, but a rebuild of the grid is asked for only when
    // the generation type changes.
    EXPECT_FALSE(e.OnPropertyChanged(coord));
    EXPECT_FALSE(hidden("SH_BindTo"));
    for (const char* key : {"SH_CenterX", "SH_CenterY", "SH_ShowCenter"})
        EXPECT_TRUE(hidden(key)) << key;
    type->SetKeyValue(0, std::int32_t(1));
    // The type was set without reporting it, so this call alone has to bring the centre rows up to
    // date. The centre is still bound (10), yet the grid type hides the binding row and even the
    // coordinate choice.
    e.UpdateCenterItems();
    EXPECT_TRUE(hidden("SH_BindTo"));
    EXPECT_TRUE(hidden("SH_AlwaysC"));
    EXPECT_TRUE(hidden("SH_CoordType"));
    // "Initial shift" off makes its two rows read-only.
    CBaseParameter* shift = e.FindParameter("SH_InitialZOffset");
    shift->SetKeyValue(0, std::int32_t(0));
    e.OnPropertyChanged(shift);
    EXPECT_TRUE(e.FindParameter("SH_InitialZOffsetMin")->GetGridItem()->GetReadOnly());
    EXPECT_TRUE(e.FindParameter("SH_InitialZOffsetDelta")->GetGridItem()->GetReadOnly());
    shift->SetKeyValue(0, std::int32_t(1));
    e.OnPropertyChanged(shift);
    EXPECT_FALSE(e.FindParameter("SH_InitialZOffsetMin")->GetGridItem()->GetReadOnly());
}

// The keys marked true shape the pattern or the mesh and must reset the stamp to 0; the others
// affect only how finished shards are moved or drawn, and resetting for them would cost a needless
// rebuild. A new parameter that feeds the pattern belongs here with true.
TEST(ShatteredEffect, WhichEditsMakeANewPattern) {
    struct Case {
        const char* key;
        bool resets;
    } cases[] = {
        {"SH_RadialFissuresMin", true},
        {"SH_RadialShiftAngle", true},
        {"SH_RadialShiftAngleD", true},
        {"SH_SamePoint", true},
        {"SH_CrackOffsetDelta", true},
        {"SH_CracksAmount", true},
        {"SH_CrackOffsetIncr", true},
        {"SH_ZValue", true},
        {"SH_SplitAgain", true},
        {"SH_MinArea", true},
        {"SH_CenterX", true},
        {"SH_CenterY", true},
        {"SH_CentrifugalRnd", true},
        {"ExpendBounderies", true},
        {"SH_XStep", true},
        {"SH_YStep", true},
        {"SH_XDelta", true},
        {"SH_YDelta", true},
        {"SH_GenerationType", true},
        {"SH_CoordType", true},
        {"SH_GenerateMap", true},
        {"SH_ZForce", false},
        {"SH_Fade", false},
        {"Levels", false},
        {"SH_ZAngle", false},
        {"SH_MSAAAmount", false},
        {"SH_ColorB", false},
        {"TransparencyLevels", false},
        {"SH_ShowCenter", false},
        {"Directly", false},
    };
    // The "SH_GenerateMap" case takes its seed from the tick clock, so the clock is replaced for
    // the whole test.
    qc::pixel::ScopedTickClock clock(&FixedTicks);
    for (const Case& c : cases) {
        // Each case needs an effect of its own: once a stamp is 0 it stays so until the next
        // build, and the case after it would see a reset that it did not cause.
        CShatteredEffect e;
        e.SetStartAndDuration(0, 100);
        // A build comes first because a new effect's stamp is already 0. Only from a non-zero
        // stamp does a 0 after the edit prove a reset.
        ASSERT_TRUE(e.RebuildMesh(0, 64, 36));
        ASSERT_NE(e.GenerationStamp(), 0);
        ASSERT_EQ(e.GenerationStamp(), e.BuiltStamp());
        // Both stamps hold the same build number, so a second call for the same picture finds
        // nothing to do.
        EXPECT_FALSE(e.RebuildMesh(0, 64, 36)) << "a fresh mesh is not rebuilt";
        CBaseParameter* p = e.FindParameter(c.key);
        ASSERT_NE(p, nullptr) << c.key;
        // No value is changed here: the handler goes by which row is reported, and does not
        // compare old and new values.
        e.OnPropertyChanged(p);
        EXPECT_EQ(e.GenerationStamp() == 0, c.resets) << c.key;
    }
    // "Generate another map" takes the clock's milliseconds; pressed twice without the clock
    // moving it gives the same seed and so the same pattern.
    CShatteredEffect e;
    e.OnPropertyChanged(e.FindParameter("SH_GenerateMap"));
    EXPECT_EQ(e.GetSeed(), 4242);
    e.OnPropertyChanged(e.FindParameter("SH_GenerateMap"));
    EXPECT_EQ(e.GetSeed(), 4242);
}

// The value passed in is emptied whether or not the name is known, so the caller cannot tell from
// it if the property was taken. The row itself has to be read back.
TEST(ShatteredEffect, NamedPropertyIsDirectlyOnly) {
    CShatteredEffect e;
    PropertyValue on = std::int32_t(1);
    e.SetProperty("m_bDirectly", on);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(on));
    std::int32_t v = 0;
    e.FindParameter("Directly")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 1);
    PropertyValue strength = std::int32_t(5);
    // This name is not handled: the value is consumed, but the row "TransparencyLevels" keeps its
    // 100.
    e.SetProperty("EffectTransparent", strength);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(strength));
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(e.FindParameter("TransparencyLevels"), 0, 100), 100);
    // Off is given as a double and on as an integer above; both types have to be converted to the
    // row's flag.
    PropertyValue off = 0.0;
    e.SetProperty("m_bDirectly", off);
    e.FindParameter("Directly")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 0);
}

// The object is 200 by 100 and the centre is stored in percent, so the default of 50 and 50 lies
// at (100, 50). Hit test, frame and drag must all agree on this conversion.
TEST(ShatteredEffect, CentreHandleHitFrameAndDrag) {
    qc::effecttest::KeyOpsScope keys;
    RecordingContainer container;
    auto* e = new CShatteredEffect();
    qc::effecttest::AttachShown(container, e, 0, 101, 101);
    e->SetRect(0, 0, 200, 100);
    e->GetParentObject()->SetRect(0, 0, 200, 100);
    auto* cx = static_cast<CParameterComplexDouble*>(e->FindParameter("SH_CenterX"));
    auto* cy = static_cast<CParameterComplexDouble*>(e->FindParameter("SH_CenterY"));
    // Frame 50 lies between the first and the last frame, so a drag there has to add a key instead
    // of moving an end value.
    container.CurrentTime = 50;
    const int half = e->GetSelectionMarkerSize().cx / 2;
    EXPECT_EQ(e->HitTestHandle({100, 50}, {0, 0, 200, 100}), 1);
    // The halved marker size drops a remainder, so the probes at half - 1 and half + 2 keep clear
    // of the exact edge of the square.
    EXPECT_EQ(e->HitTestHandle({100.0 + half - 1, 50}, {0, 0, 200, 100}), 1);
    EXPECT_EQ(e->HitTestHandle({100.0 + half + 2, 50}, {0, 0, 200, 100}), -1);
    EXPECT_EQ(e->HitTestHandle({10, 10}, {0, 0, 200, 100}), -1);
    // The frame is a point and not the marker's square: left and right are both 100.
    const CRectD frame = e->GetHandleFrame(1);
    EXPECT_DOUBLE_EQ(frame.left, 100);
    EXPECT_DOUBLE_EQ(frame.right, 100);
    EXPECT_DOUBLE_EQ(frame.top, 50);
    // Linear centre, drag at an inner frame: key points, free keys, the timeline told, a new
    // pattern due.
    cx->SetStartEndValues(20.0, 80.0);
    cx->SetChangingMode(1, false);
    e->BeginHandleDrag(1);
    // A null item may be reported in the middle of a drag; the handler has to accept it and leave
    // the drag working.
    e->OnPropertyChanged(nullptr);
    // The position is absolute on the canvas: 40 of 200 is 20 percent and 25 of 100 is 25 percent.
    // Before the drag the linear run from 20 to 80 gave about 50 at this frame.
    e->DragHandleTo(1, 40, 25);
    // The two end keys and the new one at the current frame.
    EXPECT_EQ(cx->GetKeyPointCount(), 3);
    EXPECT_EQ(cx->GetChangingMode(), 2);
    EXPECT_NEAR(GetDoubleParamValueAt(cx, 50, 101), 20, 0.6);
    EXPECT_NEAR(GetDoubleParamValueAt(cy, 50, 101), 25, 0.6);
    // The first frame must keep its 20 almost exactly, as the drag may change only the frame it is
    // made at; the dragged frame is allowed 0.6 percent.
    EXPECT_NEAR(GetDoubleParamValueAt(cx, 0, 101), 20, 1e-9);
    // One drag reports two parameters, the centre's x and its y.
    EXPECT_EQ(container.told, 2);
    EXPECT_EQ(e->GenerationStamp(), 0);
    // Show center off or a bound centre: no handle.
    CBaseParameter* show = e->FindParameter("SH_ShowCenter");
    // Reporting this row switches it over by itself, with no value set first: the first call
    // removes the handle and the second brings it back.
    e->OnPropertyChanged(show);
    EXPECT_EQ(e->HitTestHandle({40, 25}, {0, 0, 200, 100}), -1);
    e->OnPropertyChanged(show);
    EXPECT_EQ(e->HitTestHandle({40, 25}, {0, 0, 200, 100}), 1);
    // Setting the key is enough here, since the hit test reads the coordinate type when it is
    // asked and does not rely on OnPropertyChanged.
    e->FindParameter("SH_CoordType")->SetKeyValue(0, std::int32_t(10));
    EXPECT_EQ(e->HitTestHandle({40, 25}, {0, 0, 200, 100}), -1);
}

// Checks the two marker shapes by single pixels: a circle for a free centre and a rectangle for a
// bound one, both around (50, 50) on a 100 by 100 canvas.
TEST(ShatteredEffect, CanvasMarkers) {
    qc::objtest::CTestContainer container;
    auto* e = new CShatteredEffect();
    qc::effecttest::AttachShown(container, e, 0, 100, 100);
    e->SetRect(0, 0, 100, 100);
    e->GetParentObject()->SetRect(0, 0, 100, 100);
    auto probe = [](CBufferedImage& image, int x, int y) {
        // Takes the second byte of a four-byte pixel. The stride counts bytes, and the row offset
        // is computed in 64 bits.
        return image.Pixels()[std::int64_t(y) * image.Stride() + x * 4 + 1];
    };
    CBufferedImage image;
    ASSERT_TRUE(image.Create(100, 100, 32, true));
    // Not selected: nothing.
    e->PostDrawServiceInRect(&image, {0, 0, 100, 100});
    int lit = 0;
    // Every pixel is counted, so a marker drawn at a wrong place would be noticed as well.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            lit += probe(image, x, y) != 0;
    EXPECT_EQ(lit, 0);
    e->Select(true);
    e->PostDrawServiceInRect(&image, {0, 0, 100, 100});
    const int r = e->GetSelectionMarkerSize().cx / 2;
    // The white circle: lit on its rim, dark in the middle and at the box's corner.
    EXPECT_GT(probe(image, 50 + r, 50) + probe(image, 50 + r - 1, 50), 100);
    EXPECT_EQ(probe(image, 50, 50), 0);
    // The corner of the box tells a circle from a rectangle: with r = 5 it lies 4 across and 4
    // down, about 5.7 from the centre and so outside the circle.
    EXPECT_EQ(probe(image, 50 + r - 1, 50 + r - 1), 0);
    // Bound: a rectangle marker (its corner lit) at the middle without a point.
    ASSERT_TRUE(image.Create(100, 100, 32, true));
    e->FindParameter("SH_CoordType")->SetKeyValue(0, std::int32_t(10));
    e->PostDrawServiceInRect(&image, {0, 0, 100, 100});
    // No tracking point is bound, so the centre falls back to the fractions (0.5, 0.5), which is
    // (50, 50) here. The lit corner shows a rectangle, and the dark middle checked next shows that
    // it is only an outline.
    EXPECT_GT(probe(image, 50 - r, 50 - r) + probe(image, 50 - r + 1, 50 - r + 1), 100);
    EXPECT_EQ(probe(image, 50, 50), 0);
}
