// The model of the key-framed kinds: construction, copies, equality, mode rules, formatting, curves
// and stretching on a new duration.

#include <gtest/gtest.h>

#include <cmath>

#include "model/params/KeyStretch.h"
#include "model/params/ParamSettings.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

namespace {

// Replaces all keys of a parameter. Only the first key is smooth and so starts a run, which makes
// the whole list one run of curve type 3; the two trailing zeros leave the run without extra
// neighbouring keys.
template <class P> void SetKeys(P& p, std::vector<std::pair<double, double>> keys) {
    p.DeleteAllPoints();
    for (std::size_t i = 0; i < keys.size(); ++i)
        p.AppendKeyPoint(keys[i].first, static_cast<typename P::Value>(keys[i].second), i == 0, 3,
                         0, 0);
}

// A Long holds an integer scaled by the divider, and the text shows value / divider with trailing
// zeros cut: 12345 / 100 gives 123.45, while 1200 / 100 gives plain 12. The unit follows after one
// space.
TEST(ParameterBase, FormattingWithDividerUnitAndWords) {
    CParameterComplexLong p(nullptr, 0, "k");
    p.SetDivider(100)->SetUnit("%");
    EXPECT_EQ(p.FormatLongValue(12345), "123.45 %");
    EXPECT_EQ(p.FormatLongValue(1200), "12 %");
    EXPECT_EQ(p.FormatLongValue(-50), "-0.5 %");
    p.SetUnit("s");
    // A pair carries its unit once, after the second number: 100 / 100 and 250 / 100 become "1;
    // 2.5 s".
    EXPECT_EQ(p.FormatLongPair(100, 250), "1; 2.5 s");
    p.SetDivider(1)->SetUnit(nullptr);
    EXPECT_EQ(p.FormatLongValue(12345), "12345");
    p.SetDivider(360);
    EXPECT_EQ(p.FormatLongValue(180), "0.5"); // 3 decimals, trimmed
    p.SetUnit("x");
    EXPECT_EQ(p.FormatIntValue(true), "Yes x");
    EXPECT_EQ(p.FormatIntPair(true, false), "Yes; No x");
    EXPECT_EQ(DecimalsOfDivider(10), 1);
    EXPECT_EQ(DecimalsOfDivider(1000), 3);

    // The settings are handed over by address from a local object, so they must be reset to null
    // before the test ends. The reset also brings back the decimal point that the Double texts
    // below expect.
    CParamSettingsValues comma;
    comma.DecimalSeparator = ',';
    SetParamSettings(&comma);
    p.SetDivider(100)->SetUnit(nullptr);
    EXPECT_EQ(p.FormatLongValue(12340), "123,4");
    SetParamSettings(nullptr);

    // A current value is a start and end pair. Different halves are joined by an arrow, equal
    // halves collapse into a single number.
    CParameterComplexDouble d(nullptr, CParameterComplexDouble::Pair(1, 2.5), "d");
    d.SetUnit("%");
    EXPECT_EQ(d.FormatCurrentValue(), "1\u21922.5 %");
    d.SetCurrentValue({1, 1});
    EXPECT_EQ(d.FormatCurrentValue(), "1 %");
    CParameterComplexLong l(nullptr, CParameterComplexLong::Pair(10, 20), "l");
    EXPECT_EQ(l.FormatCurrentValue(), "10\u219220");
    // The red component sits in the lowest byte, so 0x0000FF is written as #FF0000.
    CParameterComplexColor c(nullptr, 0x0000FF, "c");
    EXPECT_EQ(c.FormatCurrentValue(), "#FF0000");
}

TEST(ParameterBase, SettersCopiesAndTypedAccessors) {
    CParameterComplexLong p(nullptr, 0, "k");
    // The step is divider * ratio, but not less than 1 here: 1 * 0.1 still gives 1, while 100 *
    // 0.5 gives 50.
    p.SetDividerAndStepRatio(1, 0.1);
    EXPECT_EQ(p.GetStep(), 1);
    p.SetDividerAndStepRatio(100, 0.5);
    EXPECT_EQ(p.GetStep(), 50);
    // The constant-only flag wins over the requested mode 3, and the mode stays 0.
    p.SetFlags(kParamFlagConstantOnly);
    p.SetChangingMode(3, true);
    EXPECT_EQ(p.GetChangingMode(), 0);

    CParameterComplexLong src(nullptr, CParameterComplexLong::Pair(1, 2), "src", "Cap", "Desc",
                              "Tip");
    src.SetUserName("mine");
    src.SetRange(0, 50);
    CParameterComplexLong dst(nullptr, CParameterComplexLong::Pair(7, 7), "dst", "Other");
    // CopyFrom writes into its argument: src is read and dst is changed, whatever the name
    // suggests. With 1 as the second argument the pair 1, 2 and the range travel, but caption,
    // user name and key name remain those of dst.
    src.CopyFrom(&dst, 1); // keeps the target's texts
    EXPECT_EQ(dst.GetCaption(), "Other");
    EXPECT_EQ(dst.GetUserName(), "");
    EXPECT_EQ(dst.GetKeyName(), "dst");
    EXPECT_EQ(dst.GetCurrentValue(), CParameterComplexLong::Pair(1, 2));
    EXPECT_TRUE(dst.HasRange());

    CParameterComplexLong keysOnly(nullptr, CParameterComplexLong::Pair(7, 7), "ko");
    src.CopyFrom(&keysOnly, 2); // mode and keys, not the value or the range
    EXPECT_EQ(keysOnly.GetChangingMode(), 1);
    // The keys now end in 2 while the current value still reads 7, 7. The two are stored apart, so
    // a change to one must not be expected in the other.
    EXPECT_EQ(keysOnly.GetKeyValueAt(1), 2);
    EXPECT_EQ(keysOnly.GetCurrentValue(), CParameterComplexLong::Pair(7, 7));
    EXPECT_FALSE(keysOnly.HasRange());

    // Between kinds: mode, stretch mode and the template records, never the keys.
    CParameterComplexDouble dsrc(nullptr, CParameterComplexDouble::Pair(0.5, 1.5), "d");
    dsrc.SetStretchMode(2);
    dsrc.SetFadingSineSettings(FadingSineSettings{});
    CParameterComplexLong ltarget(nullptr, 9, "l");
    dsrc.CopyFrom(&ltarget, 0);
    EXPECT_EQ(ltarget.GetChangingMode(), 1);
    EXPECT_EQ(ltarget.GetStretchMode(), 2);
    EXPECT_NE(ltarget.GetFadingSineSettings(), nullptr);
    // The first key keeps the 9 given at construction, although the source's mode, stretch mode
    // and sine record have arrived.
    EXPECT_EQ(ltarget.GetKeyValueAt(0), 9);
    EXPECT_EQ(ltarget.GetKind(), kParamComplexLong);

    // A clone takes over the texts and the user name as well, unlike the copy above that spared
    // the target's texts.
    auto clone = src.Clone();
    EXPECT_TRUE(clone->IsEqual(src));
    EXPECT_EQ(clone->GetCaption(), "Cap");
    EXPECT_EQ(clone->GetUserName(), "mine");

    double dv = 0;
    // The typed accessors choose by pointer type. A Long rejects a double target by throwing and
    // fills a 32-bit integer one.
    EXPECT_THROW(p.GetKeyValue(0, &dv), CNotImplemented);
    std::int32_t iv = 0;
    p.GetKeyValue(0, &iv);
    EXPECT_EQ(iv, 0);
}

// Names build on each other: the qualified caption joins the parent's caption and the own one with
// a colon, and a value type name replaces the own part only in the qualified type name. Null texts
// read as empty strings.
TEST(ParameterBase, NamesCaptionsAndToolbarRecords) {
    CParameterComplexLong cat(nullptr, 0, "Cat", "Crop");
    CParameterComplexLong p(&cat, 0, "Left", "Left border", nullptr, nullptr);
    EXPECT_EQ(p.GetParentKey(), "Cat");
    EXPECT_EQ(p.GetDescription(), "");
    EXPECT_EQ(p.GetQualifiedCaption(), "Crop: Left border");
    EXPECT_EQ(p.GetQualifiedValueTypeName(), "Crop: Left border");
    p.SetValueTypeName("Cropped borders");
    EXPECT_EQ(p.GetQualifiedValueTypeName(), "Crop: Cropped borders");
    EXPECT_FALSE(p.HasSameValueType(nullptr));
    EXPECT_FALSE(p.HasSameValueType(&cat));
    // The caption serves as display name until a user name is set, which then takes precedence.
    EXPECT_EQ(p.GetDisplayName(), "Left border");
    p.SetUserName("mine");
    EXPECT_EQ(p.GetDisplayName(), "mine");
    EXPECT_TRUE(p.NameEquals(u"Left"));
    EXPECT_FALSE(p.KeyNameEquals("left"));
    // The range comes back empty until it has been switched on, so callers must test it before
    // reading the two numbers.
    EXPECT_FALSE(p.GetKeyEditorRange());
    p.SetKeyEditorRange(true, 3, 9);
    EXPECT_EQ(p.GetKeyEditorRange(), std::make_pair(3, 9));
    p.ChangeEditFlags(0, 7)->SetLevel(2);
    // The first argument names the bits to clear, the second those to set: 7 without 2 is 5, and
    // adding 8 gives 13.
    p.ChangeEditFlags(2, 8);
    EXPECT_EQ(p.GetEditFlags(), 13);
    // A parameter belongs to its own level and to higher ones: level 2 is part of 3 but not of 1.
    EXPECT_TRUE(p.IsInLevel(3));
    EXPECT_FALSE(p.IsInLevel(1));

    // The records can be found by mode or by command. A number that fits no record gives one with
    // empty texts and command 0 instead of failing, as 7227 shows in the mode table and mode 9
    // further down.
    EXPECT_EQ(FindChangingModeByValue(4).CommandId, 7247);
    EXPECT_EQ(FindChangingModeByCommand(7225).Mode, 2);
    EXPECT_STREQ(FindChangingModeByCommand(7227).CaptionKey, ""); // 7227 is an alignment
    EXPECT_STREQ(FindKeyAlignmentByCommand(7227).CaptionKey, "KeysToolbar.LeftAlign");
    p.SetStretchMode(2);
    EXPECT_STREQ(GetKeyAlignmentTool(p).DescriptionKey, "KeysToolbar.RightAlignDesc");
    p.SetChangingModeQuiet(9);
    EXPECT_EQ(GetChangingModeTool(p).CommandId, 0);
}

// The template bounds are the parameter's range in displayed units, so 0 to 1000 with divider 10
// becomes 0 to 100. A stored record is brought back into these bounds when it is read: the minimum
// of -20 returns as 0, while the frequency of 5 survives.
TEST(ParameterBase, TemplateSettingsRangeAndStoredRecord) {
    CParameterComplexLong p(nullptr, 0, "k");
    p.SetDivider(10);
    p.SetRange(0, 1000);
    ParamTemplateSettings s = p.GetTemplateSettings(1, false);
    EXPECT_EQ(s.MinValue, 0);
    EXPECT_EQ(s.MaxValue, 100);
    ParamTemplateSettings stored = s;
    stored.MinValue = -20; // below the derived range
    stored.Frequency = 5;
    p.SetTemplateSettings(stored);
    ASSERT_NE(p.GetStoredTemplateSettings(), nullptr);
    EXPECT_EQ(p.GetTemplateSettings(1, false).MinValue, 0);
    EXPECT_EQ(p.GetTemplateSettings(1, false).Frequency, 5);
    // Passing true yields the derived defaults and leaves the stored record out of account.
    // Storing a record equal to them removes it, so a null pointer stands for "no deviation".
    p.SetTemplateSettings(p.GetTemplateSettings(1, true)); // the defaults: dropped
    EXPECT_EQ(p.GetStoredTemplateSettings(), nullptr);

    // Bounds of an angle are widened outwards to whole turns: -10 goes to -360 and 400 goes to
    // 720.
    CParameterComplexDouble a(nullptr, CParameterComplexDouble::Pair(-10, 400), "a");
    a.SetFlags(kParamFlagAngle);
    s = a.GetTemplateSettings(1, true);
    EXPECT_EQ(s.MinValue, -360);
    EXPECT_EQ(s.MaxValue, 720);
    // Without the tolerance this tiny excess over 360 would push the upper bound a full turn
    // further, to 720.
    a.SetKeyValue(1, 360.00005); // within the tolerance of a whole turn
    EXPECT_EQ(a.GetTemplateSettings(1, true).MaxValue, 360);
}

// A single start value still creates two keys, of which only the first is smooth, and gives mode
// 0. A pair with different halves gives mode 1.
TEST(ComplexKinds, ConstructionModesAndCurrentValues) {
    CParameterComplexDouble one(nullptr, 3.0, "d");
    EXPECT_EQ(one.GetChangingMode(), 0);
    ASSERT_EQ(one.GetKeyPointCount(), 2);
    EXPECT_TRUE(one.GetKeyPoint(0)->GetSmooth());
    EXPECT_FALSE(one.GetKeyPoint(1)->GetSmooth());
    EXPECT_EQ(one.GetKeyPoint(1)->GetCurveType(), 3);
    EXPECT_EQ(one.GetDivider(), 1);
    // For a Double the divider affects display only: GetDivider stays 1 and the stored values are
    // not scaled. A negative display divider is ignored, and 100 remains in force.
    one.SetDivider(100);
    EXPECT_EQ(one.GetDivider(), 1);
    EXPECT_EQ(one.GetDisplayDivider(), 100);
    one.SetDisplayDivider(-3);
    EXPECT_EQ(one.GetDisplayDivider(), 100);
    EXPECT_EQ(
        CParameterComplexLong(nullptr, CParameterComplexLong::Pair(1, 2), "p").GetChangingMode(),
        1);

    CParameterComplexLong l(nullptr, CParameterComplexLong::Pair(1, 2), "l");
    // Applying the current value replaces whatever mode was set, here 3: equal halves make the
    // parameter constant (0), different halves make it run from start to end (1).
    l.SetChangingMode(3, false);
    l.SetCurrentValue({5, 5});
    l.ApplyCurrentValue();
    EXPECT_EQ(l.GetChangingMode(), 0);
    l.SetCurrentValue({5, 6});
    l.ApplyCurrentValue();
    EXPECT_EQ(l.GetChangingMode(), 1);
    EXPECT_TRUE(l.IsAnimated());
    // Falling back to mode 0 also writes the first key's value into the last one, so the 6 applied
    // above becomes 5.
    l.SetFlags(kParamFlagConstantOnly);
    l.SetChangingMode(3, true);
    EXPECT_EQ(l.GetChangingMode(), 0);
    EXPECT_EQ(l.GetKeyValueAt(1), 5);
    EXPECT_FALSE(l.IsAnimated());

    CParameterComplexBool b(nullptr, false, "b");
    b.DeleteAllPoints();
    b.AddKeyPoint(0, false);
    b.AddKeyPoint(0.5, true);
    b.AddKeyPoint(1, true);
    b.SetChangingMode(1, false);
    EXPECT_TRUE(b.IsAnimated());
    // Mode 0 copies the first key's false over the last key's true. The copy is not undone by
    // returning to mode 1, which is why the parameter no longer counts as animated.
    b.SetChangingMode(0, false);
    EXPECT_FALSE(b.GetKeyValueAt(2));
    EXPECT_FALSE(b.IsAnimated());
    b.SetChangingMode(1, false);
    EXPECT_FALSE(b.IsAnimated()); // equal ends
    // The reader of bool texts ignores surrounding blanks and letter case, and takes a number
    // other than zero as true.
    EXPECT_TRUE(ParseBoolText(" YES "));
    EXPECT_TRUE(ParseBoolText("2"));
    EXPECT_FALSE(ParseBoolText("no"));
    EXPECT_EQ(FormatBoolText(true, true), "Yes");
    EXPECT_EQ(BoolToMarkerColor(false), 0x0000FFu);

    CParameterComplexColor white(nullptr, 0xFFFFFF, "c");
    EXPECT_EQ(white.GetRawDivider(), 65793);
    EXPECT_TRUE(white.HasRange());
    EXPECT_EQ(white.GetMaxValue(), 0xFFFFFFu);
    // Making the parameter constant copies the drag origin along with the value from the first key
    // to the last.
    white.GetKeyPoint(0)->SetDragOrigin(0x10);
    white.SetKeyValue(0, std::uint32_t{0x123456});
    white.SetChangingMode(0, true);
    EXPECT_EQ(white.GetKeyValueAt(1), 0x123456u);
    EXPECT_EQ(white.GetKeyPoint(1)->GetDragOrigin(), 0x10u);
    // Text order is red, green, blue, but the number keeps red lowest, so FF8000 turns into
    // 0x0080FF. Text that is no colour gives 0.
    EXPECT_EQ(ParseColorText("#FF8000"), 0x0080FFu);
    EXPECT_EQ(ParseColorText("zz"), 0u);
    EXPECT_EQ(ClampColorValue(-3.2), 0u);
    EXPECT_EQ(ClampColorValue(16777216.4), 0xFFFFFFu);

    CParameterComplexDouble r(nullptr, 0.0, "r");
    // The divider sets the precision: one decimal with the initial divider, two with 100, so 1.256
    // becomes 1.26.
    EXPECT_DOUBLE_EQ(r.RoundValue(1.26), 1.3);
    r.SetDivider(100);
    EXPECT_DOUBLE_EQ(r.RoundValue(1.256), 1.26);
    EXPECT_DOUBLE_EQ(r.ClampValue(42.5, false), 42.5); // no range: unchanged
    r.SetRange(0, 10);
    EXPECT_DOUBLE_EQ(r.ClampValue(42.5, false), 10);
    CParameterComplexLong c(nullptr, 0, "c");
    // Without a range (bounds 0..0) a value is only rounded: clamping to 0..0 zeroed it.
    EXPECT_EQ(c.ClampToRange(-1234.5), -1235);
    EXPECT_EQ(c.ClampToRange(77.4), 77);
    c.SetRange(0, 100);
    EXPECT_EQ(c.ClampToRange(-0.4), 0);
    // Rounding alone would give 101 here, so the bound has to hold for the rounded result too.
    EXPECT_EQ(c.ClampToRange(100.5), 100);
    // Halves are rounded away from zero: 2.5 gives 3, just as -1234.5 gave -1235 above.
    EXPECT_EQ(c.ClampToRange(2.5), 3);
}

// Equality looks at what shapes the result. Drag origins are left out, and so are handles whose
// set flag is missing, because a rebuild replaces them with automatic ones.
TEST(ComplexKinds, EqualityIgnoresDragOriginsAndUnbuiltHandles) {
    CParameterComplexDouble a(nullptr, CParameterComplexDouble::Pair(0, 10), "a");
    CParameterComplexDouble b(nullptr, CParameterComplexDouble::Pair(0, 10), "b");
    b.GetKeyPoint(0)->SetDragOrigin(4);
    b.GetKeyPoint(0)->SetHandle2(0.3, 0.3);
    EXPECT_TRUE(a.IsEqual(b));
    a.SetChangingModeQuiet(4);
    b.SetChangingModeQuiet(4);
    a.RecalcCurves();
    b.RecalcCurves();
    EXPECT_TRUE(a.IsEqual(b)); // b's handle was not set: both got the same automatic handles
    // Handles are compared with a tolerance: a shift of 1e-6 makes a difference, one of 5e-8 does
    // not.
    b.GetKeyPoint(0)->SetHandle2(b.GetKeyPoint(0)->GetHandle2().dx + 1e-6,
                                 b.GetKeyPoint(0)->GetHandle2().dy);
    EXPECT_FALSE(a.IsEqual(b));
    b.GetKeyPoint(0)->SetHandle2(a.GetKeyPoint(0)->GetHandle2().dx + 5e-8,
                                 a.GetKeyPoint(0)->GetHandle2().dy);
    EXPECT_TRUE(a.IsEqual(b));
    // The extra key repeats the position and value of the last one, yet the number of keys alone
    // decides against equality.
    b.AppendKeyPoint(1, 10, 0, 3, 0, 0);
    EXPECT_FALSE(a.IsEqual(b));
    CParameterComplexLong l1(nullptr, 1, "l"), l2(nullptr, 1, "l");
    l2.SetStretchMode(0);
    EXPECT_FALSE(l1.IsEqual(l2));

    CParameterComplexColor c1(nullptr, 5, "c"), c2(nullptr, 5, "c");
    // A set handle does not matter while the mode is 0. Once mode 4 is active the same handle
    // bends the curve, and the two colours differ.
    c2.GetKeyPoint(1)->SetHandle1(-0.2, 0);
    c2.GetKeyPoint(1)->SetFlag(kCurveHandle1Set, true);
    EXPECT_TRUE(c1.IsEqual(c2));
    c1.SetChangingModeQuiet(4);
    c2.SetChangingModeQuiet(4);
    c1.RecalcCurves();
    c2.RecalcCurves();
    EXPECT_FALSE(c1.IsEqual(c2));
}

// The trajectory of a segment is stored on the key at its start. Modes are set quietly here, so
// each change is followed by an explicit RecalcCurves before the points are read.
TEST(ComplexKinds, CurvesOfTheTwoCurveModes) {
    CParameterComplexDouble p(nullptr, 0.0, "p");
    p.SetChangingModeQuiet(3);
    p.RecalcCurves();
    EXPECT_EQ(p.GetKeyPoint(0)->GetTrajectorySize(), 0); // two keys: straight

    SetKeys(p, {{0, 0}, {0.5, 10}, {1, 0}});
    p.RecalcCurves();
    // A segment is cut into 30 parts and only the 29 inner points are stored, hence the strict
    // comparisons with both key positions.
    for (int k = 0; k < 2; ++k) {
        const auto* key = p.GetKeyPoint(k);
        ASSERT_EQ(key->GetTrajectorySize(), 29);
        for (int i = 0; i < 29; ++i) {
            EXPECT_GT(key->GetTrajectoryPosition(i), k * 0.5);
            EXPECT_LT(key->GetTrajectoryPosition(i), k * 0.5 + 0.5);
        }
    }
    // No segment starts at the last key, so it holds no points.
    EXPECT_EQ(p.GetKeyPoint(2)->GetTrajectorySize(), 0);
    // A range clamps every sample, in both curve modes.
    p.SetRange(0, 8);
    for (int mode : {3, 4}) {
        p.SetChangingModeQuiet(mode);
        p.RecalcCurves();
        for (int k = 0; k < 2; ++k)
            for (const auto& s : p.GetKeyPoint(k)->GetTrajectory())
                EXPECT_LE(s.second, 8.0);
    }

    // Keys on one position are fitted 1e-8 apart; sampling still uses the key positions.
    SetKeys(p, {{0, 0}, {0.5, 10}, {0.5, 5}, {1, 0}});
    p.SetChangingModeQuiet(3);
    p.RecalcCurves();
    EXPECT_EQ(p.GetKeyPoint(1)->GetTrajectorySize(), 29);
    // Both keys of this segment lie at 0.5, so the first sample is 0.5 + 1 * 0 / 30, exactly 0.5
    // and without the 1e-8 offset.
    EXPECT_DOUBLE_EQ(p.GetKeyPoint(1)->GetTrajectoryPosition(0), 0.5);

    // A run of another curve type stays straight.
    SetKeys(p, {{0, 0}, {0.3, 10}, {0.6, 5}, {1, 0}});
    p.GetKeyPoint(1)->SetSmooth(true);
    p.GetKeyPoint(1)->SetCurveType(1);
    p.RecalcCurves();
    EXPECT_EQ(p.GetKeyPoint(0)->GetTrajectorySize(), 0); // run 0..1 holds two keys only
    EXPECT_EQ(p.GetKeyPoint(1)->GetTrajectorySize(), 0);
    EXPECT_EQ(p.GetKeyPoint(2)->GetTrajectorySize(), 0);
    // Mode 4 treats each segment alone, so the first one is curved although its run has only two
    // keys. Keys 2 and 3 are not smooth and inherit the straight type 1 from key 1.
    p.SetChangingModeQuiet(4);
    p.RecalcCurves();
    EXPECT_GT(p.GetKeyPoint(0)->GetTrajectorySize(), 0);
    EXPECT_EQ(p.GetKeyPoint(1)->GetTrajectorySize(), 0);
    EXPECT_EQ(p.GetKeyPoint(2)->GetTrajectorySize(), 0);
    EXPECT_FALSE(p.GetKeyPoint(3)->IsCurveBuilt());

    // Mode 4: the trajectory runs from the first key to the next; one key builds nothing.
    CParameterComplexLong l(nullptr, CParameterComplexLong::Pair(0, 100), "l");
    l.SetChangingModeQuiet(4);
    l.RecalcCurves();
    const auto& t = l.GetKeyPoint(0)->GetTrajectory();
    ASSERT_GE(t.size(), 2u);
    // Unlike the spline samples, the flattened points include both end keys.
    EXPECT_EQ(t.front(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(t.back(), std::make_pair(1.0, 100.0));
    // The segment spans the whole duration, but automatic handles are capped at kAutoHandleLimit,
    // 0.05 on either side.
    EXPECT_NEAR(l.GetKeyPoint(0)->GetHandle2().dx, 0.05, 1e-12);
    EXPECT_NEAR(l.GetKeyPoint(1)->GetHandle1().dx, -0.05, 1e-12);
    EXPECT_TRUE(l.GetKeyPoint(1)->IsCurveBuilt());
    l.RemoveKeyPointAt(1);
    l.RecalcCurves();
    EXPECT_EQ(l.GetKeyPoint(0)->GetTrajectorySize(), 0);

    CParameterComplexColor c(nullptr, 1, "c");
    c.SetChangingModeQuiet(4);
    c.RecalcCurves();
    EXPECT_TRUE(c.GetKeyPoint(0)->IsHandle1Set() && c.GetKeyPoint(0)->IsHandle2Set());
    // Leaving mode 4 has to clear the built flag, or the keys would still claim a Bezier curve.
    c.SetChangingModeQuiet(3);
    c.RecalcCurves();
    EXPECT_FALSE(c.GetKeyPoint(0)->IsCurveBuilt());
}

// The flattener's vertex list of one segment, pinned: a change of the system's AGG shows here.
TEST(ComplexKinds, BezierVertexListIsPinned) {
    CParameterComplexDouble p(nullptr, 0.0, "p");
    SetKeys(p, {{0, 0}, {0.3, 80}, {1, 20}});
    p.SetChangingModeQuiet(4);
    p.RecalcCurves();
    // No range is set, so the curve may overshoot the key's value: it climbs to about 80.25 before
    // it ends on 80.
    const std::vector<std::pair<double, double>> expected = {
        {0, 0},
        {0.056249999999999994, 17.202380952380956},
        {0.17343749999999999, 53.61421130952381},
        {0.21855468749999998, 66.161644345238102},
        {0.25839843749999997, 75.547805059523824},
        {0.2823486328125, 79.392322358630935},
        {0.29501953124999997, 80.254836309523796},
        {0.3, 80},
    };
    const auto& t = p.GetKeyPoint(0)->GetTrajectory();
    ASSERT_EQ(t.size(), expected.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_NEAR(t[i].first, expected[i].first, 1e-12) << i;
        EXPECT_NEAR(t[i].second, expected[i].second, 1e-9) << i;
    }
    // Key 1's outgoing automatic handle is limited by its incoming one and mirrored into it.
    EXPECT_NEAR(p.GetKeyPoint(1)->GetHandle1().dy, 60.0 / 14, 1e-12);
    // The 60 / 14 above comes from the second chord, 0.7 wide and -60 high: a handle of width 0.05
    // has the height -60 * 0.05 / 0.7 = -60 / 14, and mirroring flips the sign. The three points
    // here are the two ends and one point between them.
    EXPECT_EQ(p.GetKeyPoint(1)->GetTrajectorySize(), 3);
}

// Mode 0 keeps an inner key's distance from the start in frames, p * old / new: 0.8 * 100 / 200 =
// 0.4. Modes 2 and 5 keep the distance from the end, 1 - (1 - p) * old / new: 1 - 0.5 * 100 / 200
// = 0.75. Mode 1 keeps the relative position, and a new duration of 0 changes nothing.
TEST(KeyStretch, InnerKeysFollowTheStretchMode) {
    struct Case {
        int mode, oldDuration, newDuration;
        double position;
        double expected; // -1: deleted
    };
    const Case cases[] = {
        {0, 100, 200, 0.8, 0.4},  {0, 200, 100, 0.25, 0.5},
        {0, 200, 100, 0.6, -1},   {0, 200, 100, 0.5, -1}, // exactly 1
        {2, 100, 200, 0.5, 0.75}, {2, 100, 25, 0.5, -1},
        {5, 100, 200, 0.5, 0.75}, {2, 100, 50, 0.5, -1}, // exactly 0
        {1, 100, 200, 0.5, 0.5},  {0, 100, 0, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        CParameterComplexLong l(nullptr, 0, "l");
        SetKeys(l, {{0, 0}, {c.position, 5}, {1, 0}});
        l.SetStretchMode(c.mode);
        StretchComplexLongKeys(l, c.oldDuration, c.newDuration);
        // An inner key that lands on or beyond an end is removed, so just the two end keys remain.
        // These stay at 0 and 1 in every case.
        if (c.expected < 0) {
            EXPECT_EQ(l.GetKeyPointCount(), 2) << c.mode << " " << c.position;
        } else {
            ASSERT_EQ(l.GetKeyPointCount(), 3);
            EXPECT_DOUBLE_EQ(l.GetKeyPoint(1)->m_Position, c.expected)
                << c.mode << " " << c.position;
        }
        EXPECT_EQ(l.GetKeyPoint(0)->m_Position, 0);
        EXPECT_EQ(l.LastKey()->m_Position, 1);
    }

    // Only the end keys: positions stay, the handle extents in use keep their length in frames.
    CParameterComplexDouble d(nullptr, CParameterComplexDouble::Pair(0, 1), "d");
    d.GetKeyPoint(0)->SetHandle2(0.2, 3);
    d.GetKeyPoint(0)->SetFlag(kCurveHandle2Set, true);
    d.GetKeyPoint(1)->SetHandle1(-0.2, 3); // not in use
    d.SetStretchMode(0);
    StretchComplexDoubleKeys(d, 100, 200);
    // The length in frames is kept by scaling with old / new: 0.2 * 100 / 200 = 0.1. The other
    // handle lacks its set flag and keeps -0.2.
    EXPECT_DOUBLE_EQ(d.GetKeyPoint(0)->GetHandle2().dx, 0.1);
    EXPECT_DOUBLE_EQ(d.GetKeyPoint(1)->GetHandle1().dx, -0.2);
    EXPECT_EQ(d.GetKeyPoint(1)->m_Position, 1);

    CParameterComplexBool b(nullptr, true, "b");
    b.DeleteAllPoints();
    b.AddKeyPoint(0, true);
    b.AddKeyPoint(0.5, false);
    b.AddKeyPoint(0.9, true);
    b.AddKeyPoint(1, true);
    b.SetStretchMode(0);
    StretchComplexBoolKeys(b, 100, 50); // 0.5 → 1 and 0.9 → 1.8: both deleted
    EXPECT_EQ(b.GetKeyPointCount(), 2);

    CParameterComplexColor c(nullptr, 0, "c");
    c.AddKeyPoint(1, 0);
    // The key added at 1 shares its place with the end key, so the one at index 1 is moved to 0.5
    // by hand to become an inner key.
    c.GetKeyPoint(1)->m_Position = 0.5;
    c.SetStretchMode(2);
    StretchComplexColorKeys(c, 100, 200);
    EXPECT_DOUBLE_EQ(c.GetKeyPoint(1)->m_Position, 0.75);
}

} // namespace
