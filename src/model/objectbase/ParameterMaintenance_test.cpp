// Parameter maintenance on an object: scaling after a resize, same-type changing modes and
// key-framed values set at the cursor.
#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterSimple.h"

using namespace qc::objtest;

namespace {

// Reads each key in index order, so one comparison checks both the number of keys and their
// values.
std::vector<std::int32_t> IntKeys(const CBaseParameter& p) {
    std::vector<std::int32_t> keys;
    for (int k = 0; k < p.GetKeyPointCount(); ++k) {
        std::int32_t v = 0;
        p.GetKeyValue(k, &v);
        keys.push_back(v);
    }
    return keys;
}

TEST(ParameterMaintenance, ScalingFollowsTheParametersBehaviour) {
    CBaseObject object;
    auto* common = object.InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 1, "C"));
    auto* x = object.InsertParameter(1, std::make_unique<CParameterComplexLong>(
                                            common, CParameterComplexLong::Pair{100, 250}, "X"));
    // With divider 10, the stored keys 100 and 250 stand for 10 and 25, which makes the shift's
    // scaling visible in the results.
    x->SetDivider(10)->SetFlags(kParamFlagScaleWithWidth);
    auto* size = object.InsertParameter(
        2, std::make_unique<CParameterComplexLong>(common, CParameterComplexLong::Pair{5, 7}, "S"));
    size->SetFlags(kParamFlagPositionLike);
    auto* other = object.InsertParameter(
        3, std::make_unique<CParameterComplexLong>(common, CParameterComplexLong::Pair{9, 9}, "O"));

    // A factor within 1e-6 of 1 changes nothing, whatever the sizes say.
    object.ScaleParameterValues(1.0000005, CPointD{3, 0}, SIZE{960, 540}, SIZE{1920, 1080});
    // The factor differs from 1 by 0.0000005, so the call returns before the halved width is
    // looked at.
    EXPECT_EQ(IntKeys(*x), (std::vector<std::int32_t>{100, 250}));

    // Width ratio 0.5 and shift 3 (times the divider 10); the factor itself for position-like
    // values, halves to the even integer; untagged values stay.
    object.ScaleParameterValues(0.5, CPointD{3, 4}, SIZE{960, 540}, SIZE{1920, 1080});
    // 100 * 0.5 + 30 = 80 and 250 * 0.5 + 30 = 155.
    EXPECT_EQ(IntKeys(*x), (std::vector<std::int32_t>{80, 155}));
    // 5 * 0.5 = 2.5 goes to 2 and 7 * 0.5 = 3.5 goes to 4; the offset plays no part for
    // position-like values.
    EXPECT_EQ(IntKeys(*size), (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(IntKeys(*other), (std::vector<std::int32_t>{9, 9}));
}

TEST(ParameterMaintenance, ChangingModeFollowsTheValueType) {
    CBaseObject object;
    auto* common = object.InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 1, "C"));
    auto add = [&](int at, const char* key, const char* type) {
        auto* p = object.InsertParameter(at, std::make_unique<CParameterComplexLong>(
                                                 common, CParameterComplexLong::Pair{1, 2}, key));
        p->SetValueTypeName(type);
        return p;
    };
    // A and B share a type name, C2 has a different one, and D and E both have an empty one.
    CBaseParameter* a = add(1, "A", "Position");
    CBaseParameter* b = add(2, "B", "Position");
    CBaseParameter* c = add(3, "C2", "Size");
    CBaseParameter* d = add(4, "D", "");
    CBaseParameter* e = add(5, "E", "");
    // Read beforehand, so the check below does not depend on which mode a new parameter starts in.
    const int before = c->GetChangingMode();

    object.SyncSameTypeParameters(a, 2);
    EXPECT_EQ(b->GetChangingMode(), 2);
    EXPECT_EQ(c->GetChangingMode(), before);

    // The type names of D and E are equal as strings, yet an empty name must not link them, so E
    // keeps its mode.
    object.SyncSameTypeParameters(d, 2);
    EXPECT_NE(e->GetChangingMode(), 2);
}

TEST(ParameterMaintenance, KeyedBoolAtTheCursor) {
    CTestContainer container;
    CBaseObject* object = container.AddTop(MakeObject(1, 0, 101)); // the container's reference
    auto* common = object->InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 1, "C"));
    auto owned = std::make_unique<CParameterComplexBool>(common, false, "On");
    CParameterComplexBool* on = owned.get();
    object->InsertParameter(1, std::move(owned));
    // The keys made by the constructor are removed, so the test knows exactly two: index 0 at the
    // start and index 1 at the end.
    on->DeleteAllPoints();
    on->AddKeyPoint(0.0, false);
    on->AddKeyPoint(1.0, false);
    // Any mode other than 0 selects the branch that looks for a key on the cursor's frame.
    on->SetChangingModeQuiet(1);

    // Between the keys: reported as set, but no key sits there.
    container.CurrentTime = 40;
    // The keys fall on frames 0 and 100, so frame 40 finds none: the call returns true and sets
    // the changed flag, while both keys stay false.
    EXPECT_TRUE(object->SetKeyedBoolAtCursor(on, true));
    EXPECT_FALSE(on->GetKeyValueAt(0));
    EXPECT_FALSE(on->GetKeyValueAt(1));
    EXPECT_TRUE(on->IsChanged());

    // On the last key (position 1 over the key span 100).
    container.CurrentTime = 100;
    // Position 1 times the span of 100 rounds to frame 100, which matches the key with index 1.
    EXPECT_TRUE(object->SetKeyedBoolAtCursor(on, true));
    EXPECT_TRUE(on->GetKeyValueAt(1));
    // The value at the cursor is now true already, so a second call has nothing to change and
    // returns false.
    EXPECT_FALSE(object->SetKeyedBoolAtCursor(on, true));

    // A constant value sets the first and the last key.
    on->SetChangingModeQuiet(0);
    // At time 0 the value is still false, because only the last key was set above, so the call is
    // not cut short as unchanged.
    container.CurrentTime = 0;
    EXPECT_TRUE(object->SetKeyedBoolAtCursor(on, true));
    EXPECT_TRUE(on->GetKeyValueAt(0));
}

TEST(ParameterMaintenance, ClassCasts) {
    // This object differs from the plain one in the class id it is given, which is what the
    // lookups test.
    ObjectRef duplicate =
        ObjectRef::Attach(new CTestClass<CBaseObject>(kClassDuplicate, "D", 0, 0));
    ObjectRef plain = ObjectRef::Attach(new CBaseObject());
    EXPECT_EQ(GetDuplicateObjectOf(duplicate.Get()), duplicate.Get());
    EXPECT_EQ(GetDuplicateObjectOf(plain.Get()), nullptr);
    // Null is accepted and comes back as null, so callers can pass on a failed lookup.
    EXPECT_EQ(GetDuplicateObjectOf(nullptr), nullptr);
    EXPECT_EQ(GetMoveEffectExOf(plain.Get()), nullptr);
}

} // namespace
