// Parameters declared once in a table: what the object base builds from the rows, what a table
// evaluates to at a time, that a clone and a load keep evaluating their own parameters, and the
// older flat values read through the rows.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/objectbase/BaseEffect.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "model/params/ParameterText.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::params;

// The starting values differ from what the rows are expected to write, so a skipped field shows
// up: on starts false while its row defaults to true, and level starts at -1, outside the range 0
// to 100.
struct Values {
    double level = -1;
    double clampedLevel = -1;
    bool on = false;
    int mode = -1;
    std::uint32_t tint = 0;
    int untouched = 42;
};

// The values 3 and 7 are unlike the positions 0 and 1, so mixing up an item's index with its value
// fails the checks on Mode.
constexpr ParamChoice kModes[] = {ChoiceText("First", 3), ChoiceText("Second", 7)};
constexpr const FMTID kLegacySection = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// clang-format off
constexpr ParamDeclaration kTable[] = {
    Category("TestSettings").Caption("Test settings"),
    Keyed("Level", 10).Range(0, 100).Caption("Level").Unit("%").Divider(10, 5).Edit(7)
        .Legacy("BegLevel", "EndLevel").Into<&Values::level>(),
    Keyed("Clamped", 5).Range(-20, 20).Clamped().Into<&Values::clampedLevel>(),
    KeyedSwitch("On", true).Legacy("On").Into<&Values::on>(),
    Choice("Mode", 7).Choices(kModes).Under("On").Into<&Values::mode>(),
    Colour("Tint", 0xFF102030).Into<&Values::tint>(),
    Button("Show", 1208).Checked(1),
};
// clang-format on

class CDeclaredEffect : public CBaseEffect {
public:
    CDeclaredEffect() { DeclareParameters(kTable, &kLegacySection); }
    // The constructor builds a second set of parameters from the table before Copy runs on it, so
    // the clone's rows lead to its own parameters. The caller owns the returned pointer; the tests
    // hand it to ObjectRef::Attach.
    CBaseEffect* Clone(int flags) override {
        auto* clone = new CDeclaredEffect();
        clone->Copy(this, flags);
        return clone;
    }
    using CBaseEffect::Load;
    // The flat values are read after the base class has loaded, so they are applied last. The base
    // result is dropped, and the returned success is that of the legacy read alone.
    bool Load(CStorageReader& storage, CLoadContext* context) override {
        (void)CBaseEffect::Load(storage, context);
        return LoadDeclaredLegacy(storage);
    }
};

// The cast is to a reference, so a parameter of another type throws std::bad_cast and the test
// fails instead of going on without keys. p itself must not be null.
void SetKeys(CBaseParameter* p, int first, int last) {
    dynamic_cast<CParameterComplexLong&>(*p).SetStartEndValues(first, last);
}

// The object covers 101 frames, 0 to 100, so keys of 0 and 100 give a value equal to the time: 50
// at time 50.
ObjectRef MakeEffect() {
    ObjectRef e = ObjectRef::Attach(new CDeclaredEffect());
    e->SetStartAndDuration(0, 101);
    return e;
}

// One parameter per row is expected, categories and buttons included, so a row's index in kTable
// is also its index in the list: 1 is Level, 3 is On, 4 is Mode and 6 is Show.
TEST(DeclaredParameters, RowsBuildTheirParametersInOrderUnderTheirParents) {
    ObjectRef e = MakeEffect();
    const auto& list = e->GetParameters();
    ASSERT_EQ(list.size(), std::size(kTable));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->GetKeyName(), kTable[i].key);
        EXPECT_EQ(list[i]->GetKind(), kTable[i].kind);
        EXPECT_EQ(e->Declared(kTable[i]), list[i].get());
    }
    // Rows without a parent go under the table's category; "Mode" under its named parent.
    EXPECT_EQ(list[0]->GetOwner(), nullptr);
    EXPECT_EQ(list[1]->GetOwner(), list[0].get());
    EXPECT_EQ(list[4]->GetOwner(), list[3].get());
    const CBaseParameter& level = *list[1];
    EXPECT_EQ(level.GetCaption(), "Level");
    EXPECT_EQ(level.GetUnit(), "%");
    EXPECT_EQ(level.GetRawDivider(), 10);
    EXPECT_EQ(level.GetStep(), 5);
    EXPECT_EQ(level.GetEditFlags(), 7);
    int lo = 0, hi = 0;
    // lo starts at 0, which is also the expected minimum, so the returned flag has to be checked
    // to know that the range was read.
    ASSERT_TRUE(level.GetIntRange(&lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    const auto* mode = dynamic_cast<const CParameterEnum*>(list[4].get());
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->GetItemCount(), 2);
    EXPECT_EQ(mode->GetItemCaption(1), "Second");
    EXPECT_EQ(mode->GetItemValue(1), 7);
    EXPECT_EQ(list[6]->GetChecked(), 1);
    // A row of another table is no declared row of this object.
    constexpr ParamDeclaration stray = Keyed("Level", 0);
    // The stray row carries the key Level, which this object does have, so a lookup by key would
    // find a parameter. The null result shows that Declared goes by the row itself.
    EXPECT_EQ(e->Declared(stray), nullptr);
}

// A category with a check box stands at the top level like a plain category, whichever category
// came before, with its check and its open state; its rows name it as their parent.
TEST(DeclaredParameters, ACheckedCategoryStandsAtTheTopWithItsCheck) {
    // The array is static because the constructor of the local class below uses it, and a local
    // class cannot use an automatic array of the enclosing function in this way.
    static constexpr ParamDeclaration kChecked[] = {
        Category("Main"),
        Switch("Plain", true),
        CheckCategory("Extra", true).Caption("Extra settings").Expanded(),
        Switch("Inside", false).Under("Extra"),
        CheckCategory("Closed", false),
    };
    class CChecked : public CBaseEffect {
    public:
        CChecked() { DeclareParameters(kChecked); }
    };
    ObjectRef e = ObjectRef::Attach(new CChecked());
    const auto& list = e->GetParameters();
    ASSERT_EQ(list.size(), std::size(kChecked));
    const auto* extra = dynamic_cast<const CParameterCatBool*>(list[2].get());
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->GetKind(), kParamCatBool);
    EXPECT_EQ(extra->GetOwner(), nullptr);
    EXPECT_TRUE(extra->GetFirstKeyValue());
    EXPECT_TRUE(extra->HasState(kStateExpanded));
    EXPECT_EQ(extra->GetCaption(), "Extra settings");
    EXPECT_EQ(list[3]->GetOwner(), extra);
    const auto* closed = dynamic_cast<const CParameterCatBool*>(list[4].get());
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->GetOwner(), nullptr);
    EXPECT_FALSE(closed->GetFirstKeyValue());
    EXPECT_FALSE(closed->HasState(kStateExpanded));
    EXPECT_EQ(e->Declared(kChecked[4]), closed);
}

// Texts start as declared, times keep their range, a row of a kind without a constant default is
// made by its function (and still takes the row's texts and parent), and a check state of −1 is
// set like any other.
std::unique_ptr<CBaseParameter> MakeMarked(CBaseParameter* parent, const char* key,
                                           const char* caption, const char*, const char*) {
    // The text "made" and the level 5 are marks that no row sets, so the test can tell that this
    // function built the parameter. Ownership passes to the caller with the returned pointer.
    auto p = std::make_unique<CParameterText>(parent, "made", key, caption);
    p->SetLevel(5);
    return p;
}

TEST(DeclaredParameters, TextsTimesAndMadeRowsStartAsDeclared) {
    static constexpr ParamDeclaration kOwn[] = {
        Category("Main"),
        TextValue("Pattern", "%2H:%2m").Caption("Pattern"),
        TextValue("Empty", nullptr),
        Milliseconds("Delay", 250.0).Range(-1000.0, 1000.0),
        MadeBy("Made", kParamText, &MakeMarked).Caption("Made here").Under("Pattern"),
        Button("Run", 1).Checked(-1),
        Button("Plain", 1),
    };
    class COwn : public CBaseEffect {
    public:
        COwn() { DeclareParameters(kOwn); }
    };
    ObjectRef e = ObjectRef::Attach(new COwn());
    const auto& list = e->GetParameters();
    ASSERT_EQ(list.size(), std::size(kOwn));
    std::string text;
    list[1]->GetKeyValue(0, &text);
    EXPECT_EQ(text, "%2H:%2m");
    // text still holds the pattern from the read before, so an empty string here proves that the
    // read wrote it: a null default counts as empty text.
    list[2]->GetKeyValue(0, &text);
    EXPECT_EQ(text, "");
    double ms = 0, lo = 0, hi = 0;
    list[3]->GetKeyValue(0, &ms);
    EXPECT_EQ(ms, 250.0);
    ASSERT_TRUE(list[3]->GetDoubleRange(&lo, &hi));
    EXPECT_EQ(lo, -1000.0);
    EXPECT_EQ(hi, 1000.0);
    list[4]->GetKeyValue(0, &text);
    EXPECT_EQ(text, "made");
    EXPECT_EQ(list[4]->GetLevel(), 5);
    EXPECT_EQ(list[4]->GetCaption(), "Made here");
    EXPECT_EQ(list[4]->GetOwner(), list[1].get());
    EXPECT_EQ(list[5]->GetChecked(), -1);
    EXPECT_EQ(list[6]->GetChecked(), 0);
}

TEST(DeclaredParameters, TablesEvaluateAtATimeIntoTheirStruct) {
    ObjectRef e = MakeEffect();
    SetKeys(e->Declared(kTable[1]), 0, 100);
    // The keys reach far beyond the row's range of -20 to 20. At time 0 the key -100 has to come
    // out as -20; at time 50, half-way between the keys, the value 0 lies inside the range and
    // passes unchanged.
    SetKeys(e->Declared(kTable[2]), -100, 100);
    const Values start = e->EvaluateDeclared<Values>(kTable, 0);
    const Values middle = e->EvaluateDeclared<Values>(kTable, 50);
    EXPECT_DOUBLE_EQ(start.level, 0);
    EXPECT_DOUBLE_EQ(middle.level, 50);
    // Clamped rows stay in the parameter's range.
    EXPECT_DOUBLE_EQ(start.clampedLevel, -20);
    EXPECT_DOUBLE_EQ(middle.clampedLevel, 0);
    EXPECT_TRUE(start.on);
    EXPECT_EQ(start.mode, 7);
    EXPECT_EQ(start.tint, 0xFF102030u);
    EXPECT_EQ(start.untouched, 42);
}

// A key-framed switch evaluates at the time, or at its first key where the row reads it once.
struct Switches {
    bool atTime = false, once = false;
};
constexpr ParamDeclaration kSwitches[] = {
    Category("SwitchSettings"),
    KeyedSwitch("AtTime", true).Into<&Switches::atTime>(),
    KeyedSwitch("Once", true).AtFirstKey().Into<&Switches::once>(),
};
class CSwitchEffect : public CBaseEffect {
public:
    CSwitchEffect() { DeclareParameters(kSwitches); }
};

TEST(DeclaredParameters, ASwitchReadOnceKeepsItsFirstKey) {
    ObjectRef e = ObjectRef::Attach(new CSwitchEffect());
    e->SetStartAndDuration(0, 101);
    // Both rows get the same keys, true first and false last. At time 0 they agree, and at time
    // 100 the difference can come from AtFirstKey alone.
    for (const ParamDeclaration* row : {&kSwitches[1], &kSwitches[2]})
        dynamic_cast<CParameterComplexBool&>(*e->Declared(*row)).SetStartEndValues(true, false);
    const Switches start = e->EvaluateDeclared<Switches>(kSwitches, 0);
    const Switches end = e->EvaluateDeclared<Switches>(kSwitches, 100);
    EXPECT_TRUE(start.atTime);
    EXPECT_TRUE(start.once);
    EXPECT_FALSE(end.atTime);
    EXPECT_TRUE(end.once);
}

TEST(DeclaredParameters, ACloneEvaluatesItsOwnParameters) {
    ObjectRef e = MakeEffect();
    SetKeys(e->Declared(kTable[1]), 30, 30);
    ObjectRef clone = ObjectRef::Attach(e->Clone(0));
    clone->SetStartAndDuration(0, 101);
    // Changed after the copy: if the clone's rows still led to the original's parameter, both
    // evaluations would read 60.
    SetKeys(clone->Declared(kTable[1]), 60, 60);
    ASSERT_NE(clone->Declared(kTable[1]), e->Declared(kTable[1]));
    EXPECT_EQ(clone->Declared(kTable[1]), clone->FindParameter("Level"));
    EXPECT_DOUBLE_EQ(e->EvaluateDeclared<Values>(kTable, 0).level, 30);
    EXPECT_DOUBLE_EQ(clone->EvaluateDeclared<Values>(kTable, 0).level, 60);
}

TEST(DeclaredParameters, OlderFilesGiveTheRowsTheirFlatValues) {
    const std::string path = (qc::test::TestRoot() / "legacy.stg").string();
    const auto write = [&](bool pairs) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_FALSE(root.IsFailed());
        {
            CPropertiesWriter w = root.CreateProperties(kLegacySection);
            if (pairs) {
                w.WriteInt("BegLevel", 20);
                w.WriteInt("EndLevel", 80);
                w.WriteInt("On", 0);
            } else {
                // The flat older parameters: "<key>ChangingMode" marks a parameter present.
                w.WriteInt("ModeChangingMode", 0);
                // 3 is the value of the item First and differs from the default 7, so reading 3
                // back shows that the file was used.
                w.WriteInt("ModeParamValue", 3);
            }
            w.CloseProperties();
        }
        ASSERT_TRUE(root.Commit());
    };
    // Each call reads into a fresh effect, so nothing from the first file carries over to the
    // second. EXPECT is used here because a fatal gtest assertion returns without a value, which
    // does not compile in a lambda that returns an ObjectRef.
    const auto load = [&]() {
        ObjectRef e = MakeEffect();
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        EXPECT_TRUE(dynamic_cast<CBaseEffect*>(e.Get())->LoadDeclaredLegacy(root));
        return e;
    };
    write(true);
    ObjectRef paired = load();
    int first = 0, last = 0;
    GetStartEndIntValues(paired->Declared(kTable[1]), &first, &last);
    EXPECT_EQ(first, 20);
    EXPECT_EQ(last, 80);
    EXPECT_FALSE(paired->EvaluateDeclared<Values>(kTable, 0).on);
    EXPECT_EQ(paired->EvaluateDeclared<Values>(kTable, 0).mode, 7);

    write(false);
    ObjectRef flat = load();
    GetStartEndIntValues(flat->Declared(kTable[1]), &first, &last);
    EXPECT_EQ(first, 10); // untouched
    EXPECT_EQ(flat->EvaluateDeclared<Values>(kTable, 0).mode, 3);
}

} // namespace

TEST(DeclaredParameters, AKeyedRowRunsFromItsDefaultToItsLastValue) {
    struct Ends {
        double level = -1;
    };
    static constexpr ParamDeclaration kEnds[] = {
        Keyed("Rising", 0).EndsAt(100).Range(0, 100).Into<&Ends::level>()};
    // MakeEffect has declared kTable already, so this second call adds a table to an object that
    // has one. With a single row in it, the returned parameter is the one for Rising.
    ObjectRef e = MakeEffect();
    auto* rising = dynamic_cast<CParameterComplexLong*>(e->DeclareParameters(kEnds));
    ASSERT_NE(rising, nullptr);
    EXPECT_EQ(rising->GetChangingMode(), 1);
    EXPECT_DOUBLE_EQ(e->EvaluateDeclared<Ends>(kEnds, 0).level, 0);
    EXPECT_DOUBLE_EQ(e->EvaluateDeclared<Ends>(kEnds, 100).level, 100);
    // Putting the made value back (as a template instance does) keeps both ends.
    rising->SetStartEndValues(40, 40);
    // Both ends were just overwritten with 40, so the 0 and 100 read afterwards show that this
    // call brings back what the row declared.
    rising->ApplyCurrentValue();
    EXPECT_DOUBLE_EQ(e->EvaluateDeclared<Ends>(kEnds, 0).level, 0);
    EXPECT_DOUBLE_EQ(e->EvaluateDeclared<Ends>(kEnds, 100).level, 100);
}
