/*
 * Checks drags on integer and double parameters through their keys' values, drag origins and
 * changing mode. The cases cover inserting a key, moving an existing one, moving both ends of a
 * constant parameter, and taking the origins from remembered values. Origins are set before each
 * drag of an existing key, since the result is origin plus delta.
 */
#include "model/params/KeyDrag.h"

#include <gtest/gtest.h>

#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

TEST(KeyDrag, KeyFramedParameters) {
    CParameterComplexLong p(nullptr, CParameterComplexLong::Pair{10, 20}, "Level");
    p.SetRange(0, 100);
    p.SetChangingMode(1, false);
    // A new key in mode 1 switches to mode 2.
    SetKeyAtTimeFromDragInt(5, 10, &p, 150, 0, -4);
    // Time 5 of 10 is position 0.5, between the two end keys. The value 150 is cut to 100 and the
    // origin -4 to 0 by the range.
    EXPECT_EQ(p.GetChangingMode(), 2);
    ASSERT_EQ(p.GetKeyPointCount(), 3);
    EXPECT_DOUBLE_EQ(p.GetKeyPoint(1)->m_Position, 0.5);
    EXPECT_EQ(p.GetKeyPoint(1)->m_Value, 100);
    EXPECT_EQ(p.GetKeyPoint(1)->m_DragOrigin, 0);
    // An existing key moves from its drag origin.
    p.GetKeyPoint(2)->m_DragOrigin = 90;
    SetKeyAtTimeFromDragInt(10, 10, &p, 0, 30, 0);
    // 90 + 30 = 120 is cut to 100; the passed value 0 is ignored because a key already stands at
    // position 1.
    EXPECT_EQ(p.GetKeyPoint(2)->m_Value, 100);
    EXPECT_EQ(p.GetKeyPointCount(), 3);

    CParameterComplexLong ends(nullptr, CParameterComplexLong::Pair{10, 20}, "Ends");
    ends.SetChangingMode(1, false);
    ends.GetKeyPoint(0)->m_DragOrigin = 10;
    SetKeyAtTimeFromDragInt(0, 10, &ends, 0, 5, 0);
    EXPECT_EQ(ends.GetChangingMode(), 1) << "moving an end key keeps mode 1";
    EXPECT_EQ(ends.GetKeyPoint(0)->m_Value, 15);
}

TEST(KeyDrag, ConstantParametersMoveTheirEnds) {
    CParameterComplexDouble p(nullptr, 1.0, "Angle");
    p.SetRange(-5.0, 5.0);
    p.SetChangingMode(0, false);
    p.GetKeyPoint(0)->m_DragOrigin = 1.0;
    p.GetKeyPoint(1)->m_DragOrigin = 1.0;
    SetKeyAtTimeFromDragDouble(3, 10, &p, 0, 10.0, 0);
    // In mode 0 the time 3 plays no part: both ends become 1 + 10 = 11, cut to 5, and no key is
    // added.
    EXPECT_DOUBLE_EQ(p.GetKeyPoint(0)->m_Value, 5.0);
    EXPECT_DOUBLE_EQ(p.GetKeyPoint(1)->m_Value, 5.0);
    EXPECT_EQ(p.GetKeyPointCount(), 2);
}

TEST(KeyDrag, RememberedValuesAreTheDragOrigins) {
    CParameterComplexDouble p(nullptr, CParameterComplexDouble::Pair{20.0, 80.0}, "CenterX");
    p.SetChangingMode(1, false);
    p.RememberKeyValues();
    EXPECT_DOUBLE_EQ(p.GetKeyPoint(0)->m_DragOrigin, 20.0);
    EXPECT_DOUBLE_EQ(p.GetKeyPoint(1)->m_DragOrigin, 80.0);
    // The end key moves by the drag's change from its remembered value.
    SetKeyAtTimeFromDragDouble(10, 10, &p, 0, -5.0, 0);
    EXPECT_DOUBLE_EQ(p.GetKeyPoint(1)->m_Value, 75.0);
    EXPECT_DOUBLE_EQ(p.GetKeyPoint(0)->m_Value, 20.0);
}
