// The model's key edits over the four key-framed kinds.
#include "model/objectbase/KeyEdits.h"

#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/KeyView.h"

namespace qc {
namespace {

// Replaces whatever keys the constructor made, then sets the mode once the list is complete.
template <class P> void SetKeys(P& p, std::vector<std::pair<double, double>> keys, int mode) {
    p.DeleteAllPoints();
    for (auto [pos, v] : keys)
        p.AppendKeyPoint(pos, static_cast<typename P::Value>(v), 0, 3, 0, 0);
    p.SetChangingModeQuiet(mode);
}

// Each test starts with one parameter of each kind. The double one has four keys and a range of 0
// to 100, the integer one a range of 0 to 10, so that clamping shows in the results.
class KeyEditsModel : public ::testing::Test {
protected:
    void SetUp() override {
        dbl.SetRange(0.0, 100.0);
        lng.SetRange(0, 10);
        SetKeys(dbl, {{0, 10}, {0.2, 20}, {0.5, 50}, {1, 90}}, 2);
    }
    CParameterComplexDouble dbl{nullptr, std::pair{0.0, 1.0}, "Level", "Level"};
    CParameterComplexLong lng{nullptr, std::pair{0, 10}, "Count", "Count"};
    CParameterComplexColor col{nullptr, 0x0000FFu, "Tint", "Tint"};
    CParameterComplexBool bln{nullptr, true, "On", "On"};
};

TEST_F(KeyEditsModel, InnerKeysPasteAndKeyListEdits) {
    SetKeys(lng, {{0, 1}, {1, 2}}, 1);
    // Two keys are both ends, so nothing may go. The double list below loses its keys at 0.2 and
    // 0.5 and keeps 10 and 90.
    RemoveInnerKeys(&lng);
    EXPECT_EQ(lng.GetKeyPointCount(), 2);
    RemoveInnerKeys(&dbl);
    EXPECT_EQ(dbl.GetKeyPointCount(), 2);
    EXPECT_DOUBLE_EQ(dbl.GetKeyPoint(1)->m_Value, 90);
    // Integer keys into a double parameter: converted, then kept in 0..100.
    CParameterComplexLong clip(nullptr, std::pair{0, 0}, "Clip");
    // The values -20 and 400 lie outside the target's 0 to 100 on purpose, and the mode differs
    // from the target's, so conversion, clamping and the copied mode can all be seen.
    SetKeys(clip, {{0, -20}, {0.5, 40}, {1, 400}}, 3);
    PasteKeys(&dbl, &clip);
    ASSERT_EQ(dbl.GetKeyPointCount(), 3);
    EXPECT_DOUBLE_EQ(dbl.GetKeyPoint(0)->m_Value, 0);
    EXPECT_DOUBLE_EQ(dbl.GetKeyPoint(1)->m_Value, 40);
    EXPECT_DOUBLE_EQ(dbl.GetKeyPoint(2)->m_Value, 100);
    EXPECT_EQ(dbl.GetChangingMode(), 3);
    // Set, insert, delete by kind.
    SetOrInsertKey(&lng, true, 1, 7.4, 0, 100);
    EXPECT_EQ(lng.GetKeyPoint(1)->m_Value, 7);
    SetOrInsertKey(&lng, false, 1, 50, 25, 100); // clamped to 10
    ASSERT_EQ(lng.GetKeyPointCount(), 3);
    EXPECT_DOUBLE_EQ(lng.GetKeyPoint(1)->m_Position, 0.25);
    EXPECT_EQ(lng.GetKeyPoint(1)->m_Value, 10);
    // Colours travel through the same double argument. A 24-bit colour fits a double exactly, so
    // it comes back unchanged.
    InsertKeyWithValue(&col, double(0xFF00FF), 50, 100, 1);
    EXPECT_EQ(col.GetKeyPoint(1)->m_Value, 0xFF00FFu);
    // A boolean key does not treat every non-zero number as true: 0.2 becomes false.
    InsertKeyWithValue(&bln, 0.2, 50, 100, 1);
    EXPECT_FALSE(bln.GetKeyPoint(1)->m_Value);
    DeleteKeyAt(&bln, 1);
    // Only two keys are left, so index 7 is outside the list and the count must stay at 2.
    DeleteKeyAt(&bln, 7);
    EXPECT_EQ(bln.GetKeyPointCount(), 2);
    SetOrInsertKey(&dbl, true, -3, 1, 0, 100); // outside: nothing
    EXPECT_EQ(dbl.GetKeyPointCount(), 3);
}

TEST(KeyEditsLookups, TimesAndEntities) {
    objtest::CTestContainer container;
    auto* object = objtest::MakeDrawable(5, 40, 100);
    container.AddTop(object);
    // The object starts at 40, so scene time 100 is local time 60, and the way back below gives
    // 100 again.
    EXPECT_EQ(ToObjectTime(object, 100), 60);
    EXPECT_EQ(ToObjectTime(nullptr, 100), 100);
    // ToSceneTime gives up one reference. Without this extra one it would release a reference that
    // the container relies on.
    object->AddRef();
    CBaseObject* holder = object;
    EXPECT_EQ(ToSceneTime(holder, 60), 100);
    EXPECT_EQ(holder, nullptr);
    CBaseObject* none = nullptr;
    EXPECT_EQ(ToSceneTime(none, 60), 60);
    EXPECT_EQ(AsTelemetryControl(object), nullptr);
    EXPECT_EQ(AsTelemetryControl(nullptr), nullptr);
}

} // namespace
} // namespace qc
