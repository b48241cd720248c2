/*
 * Scales, turns or skews text glyphs by composing one affine transform per character into the
 * table kept in the layout context. The parameter rows declared at the top feed both the property
 * grid and the layout. ApplyToText gets a schedule from the base class, reads type, axis and
 * pivots once, then derives two amounts for each visited unit from its state and passes them to
 * ApplyGlyphTransform character by character. The object size must be stored in the members before
 * that visit, because the skew limit reads it. UpdateGlyphItems keeps the grid down to the rows of
 * the chosen type.
 */
#include "effects/text/GlyphFXTextEffect.h"

#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/objectkinds/ObjectKinds.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// A stored choice outside 0..last counts as the first.
int InRange(int value, int last) {
    // Callers use the result as an array index or a switch value, so a stored 3 with last 2
    // becomes 0 instead of reading past the end.
    return value >= 0 && value <= last ? value : 0;
}

// The constructor takes its arguments in the order sx, shy, shx, sy, tx, ty, with shy before shx.
// Swapping the two shears would skew along the wrong axis.
agg::trans_affine ToAffine(const richtext::TextCharTransform& t) {
    return agg::trans_affine(t.sx, t.shy, t.shx, t.sy, t.tx, t.ty);
}

// The initialiser is positional, so it depends on TextCharTransform declaring its members in this
// same order.
richtext::TextCharTransform FromAffine(const agg::trans_affine& m) {
    return richtext::TextCharTransform{m.sx, m.shy, m.shx, m.sy, m.tx, m.ty};
}

} // namespace

namespace {

using namespace qc::params;
using Values = CGlyphFXTextEffect::Values;

constexpr const char* kDegrees = "\xC2\xB0";
constexpr const char* kMode = "TextEffectTransform_Mode";

// The list order is not the numeric order: skew is shown second but has the value 2, rotate is
// shown third but has the value 1. Code must compare with the enumerators, not with list
// positions.
constexpr ParamChoice kTypes[] = {ChoiceId(26649, CGlyphFXTextEffect::kScale),
                                  ChoiceId(26639, CGlyphFXTextEffect::kSkew),
                                  ChoiceId(26619, CGlyphFXTextEffect::kRotate)};
constexpr ParamChoice kAxes[] = {ChoiceKey("Shattered.ZAngle", 0), ChoiceKey("Shattered.YAngle", 1),
                                 ChoiceKey("Shattered.XAngle", 2)};

constexpr ParamDeclaration kHead[] = {
    Category("TextEffectTransform_TextEffect")
        .TextKey("TextEffectTransform.Settings", "Glyph FX text effect settings")
        .Expanded(),
};

// A key-framed value of the transform under the type.
constexpr ParamDeclaration Amount(const char* key, std::int32_t start, std::int32_t range,
                                  int divider, const char* unit, const char* textKey,
                                  const char* caption) {
    // The stored integers are fixed point. A scale of 10000 is 100 % and an angle of 900 is 90
    // degrees; the divisors in ApplyToText must agree with the dividers given here.
    return Keyed(key, start)
        .Range(-range, range)
        .TextKey(textKey, caption)
        .Divider(divider, 1)
        .Edit(7)
        .Unit(unit)
        .Under(kMode);
}

// A type's pivot share, in hundredths of a percent of the unit's first glyph.
constexpr ParamDeclaration Pivot(const char* key, const char* textKey, const char* caption) {
    // The default of 5000 is 50 %, the middle of the glyph. The range reaches ten times the
    // glyph's size to either side, so a pivot may lie well outside it.
    return Keyed(key, 5000)
        .Range(-100000, 100000)
        .TextKey(textKey, caption)
        .Divider(100, 1)
        .Edit(1)
        .Flags(kParamFlagConstantOnly)
        .Unit("%")
        .Under(kMode);
}

// The five amount rows have no Into target, since their curves are sampled per unit in
// ApplyToText. The number in a pivot key and its array index is the transform type: 0 scale, 1
// rotate, 2 skew.
constexpr ParamDeclaration kRows[] = {
    Choice(kMode, CGlyphFXTextEffect::kScale)
        .TextKey("TextEffectTransform.Mode", "Transform type")
        .Choices(kTypes)
        .Expanded()
        .Into<&Values::type>(),
    Choice("TextEffectTransform_RotationMode", 0)
        .Texts(27443, "Axis")
        .Choices(kAxes)
        .Expanded()
        .Into<&Values::axis>(),
    Amount("TextEffectTransform_ZoomValuesX", 0, 100000, 100, "%", "Common.XScale", "X Scale"),
    Amount("TextEffectTransform_ZoomValuesY", 0, 100000, 100, "%", "Common.YScale", "Y Scale"),
    Amount("TextEffectTransform_Angle", 0, 3600, 10, kDegrees, "Angles.Angle", "Angle"),
    Amount("TextEffectTransform_SkewAngleX", 900, 3600, 10, kDegrees, "Angles.AngleX", "Angle X"),
    Amount("TextEffectTransform_SkewAngleY", 0, 3600, 10, kDegrees, "Angles.AngleY", "Angle Y"),
    Pivot("TextEffectTransform_StaticPointX0", "GLFlare.PosX", "X").Into<&Values::pivotX, 0>(),
    Pivot("TextEffectTransform_StaticPointY0", "GLFlare.PosY", "Y").Into<&Values::pivotY, 0>(),
    Pivot("TextEffectTransform_StaticPointX1", "GLFlare.PosX", "X").Into<&Values::pivotX, 1>(),
    Pivot("TextEffectTransform_StaticPointY1", "GLFlare.PosY", "Y").Into<&Values::pivotY, 1>(),
    Pivot("TextEffectTransform_StaticPointX2", "GLFlare.PosX", "X").Into<&Values::pivotX, 2>(),
    Pivot("TextEffectTransform_StaticPointY2", "GLFlare.PosY", "Y").Into<&Values::pivotY, 2>(),
};

constexpr const ParamDeclaration& kType = RowOf(kRows, kMode);
constexpr const ParamDeclaration& kAxis = RowOf(kRows, "TextEffectTransform_RotationMode");
constexpr const ParamDeclaration& kZoomX = RowOf(kRows, "TextEffectTransform_ZoomValuesX");
constexpr const ParamDeclaration& kZoomY = RowOf(kRows, "TextEffectTransform_ZoomValuesY");
constexpr const ParamDeclaration& kAngle = RowOf(kRows, "TextEffectTransform_Angle");
constexpr const ParamDeclaration& kSkewX = RowOf(kRows, "TextEffectTransform_SkewAngleX");
constexpr const ParamDeclaration& kSkewY = RowOf(kRows, "TextEffectTransform_SkewAngleY");
// The pivot rows of each type: X, then Y.
constexpr const ParamDeclaration* kPivots[3][2] = {
    {&RowOf(kRows, "TextEffectTransform_StaticPointX0"),
     &RowOf(kRows, "TextEffectTransform_StaticPointY0")},
    {&RowOf(kRows, "TextEffectTransform_StaticPointX1"),
     &RowOf(kRows, "TextEffectTransform_StaticPointY1")},
    {&RowOf(kRows, "TextEffectTransform_StaticPointX2"),
     &RowOf(kRows, "TextEffectTransform_StaticPointY2")}};
// With the start values in kRows these give the default motion: scale from 0 to 100 %, angle from
// 0 to a full 360 degrees, horizontal skew from 90 degrees back to upright.
constexpr TextRowEnd kEnds[] = {{&kZoomX, 10000}, {&kZoomY, 10000}, {&kAngle, 3600}, {&kSkewX, 0}};

} // namespace

const ObjectClass CGlyphFXTextEffect::kClass{.id = 4002,
                                             .name = "CGlyphFXTextEffect",
                                             .kind = {.flags = 0x22,
                                                      .command = 35216,
                                                      .name = "TextGlyphFX",
                                                      .icon = 5,
                                                      .color1 = 0x9F9EF0,
                                                      .order = 164}};

// The declarations put the type's own rows between the schedule rows and the subset rows, which is
// why the category head is a separate table.
CGlyphFXTextEffect::CGlyphFXTextEffect() {
    InitClass(kClass);
    DeclareTextRows(kHead);
    DeclareScheduleRows();
    DeclareTextRows(kRows, kEnds);
    DeclareSubsetRows();
}

void CGlyphFXTextEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseTextEffect::FillPropertyGrid(context);
    UpdateGlyphItems();
}

// The base class handles the change first, so the visibility update reads the type after that
// handling. Its result is returned unchanged.
int CGlyphFXTextEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseTextEffect::OnPropertyChanged(change);
    if (ChangeFrom(change, kType))
        UpdateGlyphItems();
    return result;
}

void CGlyphFXTextEffect::UpdateGlyphItems() {
    // The same fallback as in ApplyToText, so an out-of-range stored type shows the scale rows and
    // is also laid out as scale.
    const int t = InRange(EnumValue(kType), 2);
    for (int i = 0; i < 3; ++i)
        for (const ParamDeclaration* row : kPivots[i])
            SetRowHidden(*row, i != t);
    SetRowHidden(kAngle, t != kRotate);
    SetRowHidden(kAxis, t != kRotate);
    SetRowHidden(kSkewX, t != kSkew);
    SetRowHidden(kSkewY, t != kSkew);
    SetRowHidden(kZoomX, t != kScale);
    SetRowHidden(kZoomY, t != kScale);
}

void CGlyphFXTextEffect::ApplyGlyphTransform(const richtext::typeCharProperties& r,
                                             richtext::TextCharTransform& transform, int type,
                                             int axis, double pivotX, double pivotY, double a,
                                             double b) const {
    // AGG's *= appends: the character's existing transform acts first and this effect's after it.
    // Shifting the pivot to the origin and back keeps the pivot fixed: with pivotX 10 and a scale
    // of 0.5, x = 20 goes to 10, then 5, then 15.
    agg::trans_affine m = ToAffine(transform);
    m *= agg::trans_affine_translation(-pivotX, -pivotY);
    switch (type) {
    case kScale:
        m *= agg::trans_affine_scaling(a, b);
        break;
    case kRotate:
        // Turns out of the text plane are flattened to a cosine: axis 1 narrows the glyph
        // horizontally and axis 2 vertically, to half at 60 degrees and mirrored at 180. Any other
        // axis value is an ordinary turn in the plane.
        if (axis == 1)
            m *= agg::trans_affine(std::cos(a), 0, 0, 1, -std::sin(a), 0);
        else if (axis == 2)
            m *= agg::trans_affine(1, 0, 0, std::cos(a), 0, std::sin(a));
        else
            m *= agg::trans_affine_rotation(a);
        break;
    case kSkew: {
        // With y growing downwards, the minus sign makes a positive angle lean the top to the
        // right: at 45 degrees g is -1, so a point 10 above the pivot moves 10 to the right.
        const double g = std::tan(-a), h = std::tan(b);
        // A shear is allowed up to the ratio of object size to glyph size: an object 400 wide and
        // an advance of 20 allow a tangent of about 20, so 90 degrees is refused. The small addend
        // avoids dividing by zero, and the negated comparison also catches NaN.
        if (!(std::fabs(g) <= m_fObjectWidth / (std::fabs(double(r.advance)) + 0.00001)) ||
            !(std::fabs(h) <= m_fObjectHeight / (std::fabs(double(r.cellHeight)) + 0.00001))) {
            // The zero matrix maps the whole glyph to a single point, so it has no extent. Any
            // transform composed earlier is dropped too.
            transform = richtext::TextCharTransform{0, 0, 0, 0, 0, 0};
            return;
        }
        m *= agg::trans_affine(1, h, g, 1, 0, 0);
        break;
    }
    default:
        break;
    }
    m *= agg::trans_affine_translation(pivotX, pivotY);
    transform = FromAffine(m);
}

bool CGlyphFXTextEffect::ApplyToText(richtext::TextEffectLayoutContext& context) {
    if (!StartUnitLayout(context))
        return false;
    TextSchedule s;
    // The first glyph effect of the list starts every character at the identity.
    const std::size_t count = context.chars->size();
    // A table that already has one entry per character is kept, so this effect composes onto what
    // earlier effects left there.
    if (context.transforms.size() != count) {
        try {
            context.transforms.assign(count, richtext::TextCharTransform{});
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Without a schedule the transforms stay as they are, and the layout still counts as done.
    if (!BuildSchedule(context, s))
        return true;
    const Values at = EvaluateDeclared<Values>(kRows, s.virtualFrame);
    const int t = InRange(at.type, 2);
    const int axis = InRange(at.axis, 2);
    // ApplyGlyphTransform compares these with advances and cell heights, so they must be set
    // before the visit below.
    m_fObjectWidth = double(context.objectWidth) / 4096.0;
    m_fObjectHeight = double(context.objectHeight) / 4096.0;
    // The first amount is X scale, angle or X skew; the second is Y scale or Y skew. Rotation has
    // no second row, so pb is null and b stays 0.
    const CBaseParameter* pa = Declared(t == kScale ? kZoomX : t == kRotate ? kAngle : kSkewX);
    const CBaseParameter* pb = t == kScale    ? Declared(kZoomY)
                               : t == kRotate ? nullptr
                                              : Declared(kSkewY);
    auto scaled = [&](double value) {
        if (!std::isfinite(value))
            value = 0;
        // Turns stored integers into factors or radians: 10000 becomes 1 for scale, 900 becomes pi
        // / 2 for an angle.
        return t == kScale ? value / 10000 : value / 10 * kDegree;
    };
    int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    GetStartEndIntValues(pa, &a0, &a1);
    if (pb)
        GetStartEndIntValues(pb, &b0, &b1);
    const double startA = scaled(a0), endA = scaled(a1);
    const double startB = pb ? scaled(b0) : 0, endB = pb ? scaled(b1) : 0;
    const int D = s.duration;
    auto& chars = *context.chars;
    VisitUnits(context, s, [&](const TextUnitVisit& u) {
        const richtext::typeCharProperties& head = chars[std::size_t(u.first)];
        // The unit's first glyph sets the pivot for the whole unit. A share of 5000 with an
        // advance of 20 gives px 10; with a cell height of 40 it gives py -20, halfway up from the
        // baseline.
        const double px = FiniteOr0(at.pivotX[std::size_t(t)]) / 10000 * head.advance;
        // Glyph coordinates have their origin on the baseline with y growing downwards: the
        // pivot's height share is measured from the top of the cell, which ends there.
        const double py = -(1 - FiniteOr0(at.pivotY[std::size_t(t)]) / 10000) * head.cellHeight;
        double a = 0, b = 0;
        // Direction 0 plays the curve from start to end, other directions play it backwards, so
        // the resting values before and after the window swap.
        switch (u.state) {
        case TextUnitState::Finished:
            a = s.direction == 0 ? endA : startA;
            b = s.direction == 0 ? endB : startB;
            break;
        case TextUnitState::InWindow: {
            // The share is the part of the window still to come. With D 100, window 20, windowEnd
            // 50 and progress 35 it is 0.75 and R is 75: direction 0 samples frame 25, the reverse
            // samples frame 75. An empty window counts as complete.
            const double share = s.window > 0 ? (u.windowEnd - s.progress) / s.window : 0;
            const int R = int(std::lround(D * share));
            const int frame = s.direction == 0 ? D - std::min(D, R) : std::min(R, D);
            a = scaled(GetLongParamValueAt(pa, frame, D));
            b = pb ? scaled(GetLongParamValueAt(pb, frame, D)) : 0;
            break;
        }
        case TextUnitState::Waiting:
            a = s.direction == 0 ? startA : endA;
            b = s.direction == 0 ? startB : endB;
            break;
        }
        // The range includes u.last, and its characters share the same amounts and pivot.
        for (int i = u.first; i <= u.last; ++i)
            ApplyGlyphTransform(chars[std::size_t(i)], context.transforms[std::size_t(i)], t, axis,
                                px, py, a, b);
    });
    return true;
}
