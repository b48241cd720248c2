/*
 * Turns two keyed shifts into one offset pair for the whole text. ApplyToText reads the declared
 * rows into Values at the local frame and combines each axis's mode and shift with the box and
 * text sizes from the layout. The pair is kept in m_Offset, which the layout context then points
 * to, unless the context already has a pair to add to. IsAnimatedAt compares m_Offset with the
 * pair it last reported.
 */
#include "effects/text/ScrollTextEffect.h"

#include <cmath>
#include <string>

#include "base/objectkinds/ObjectKinds.h"

namespace {

using namespace qc::params;
using Values = CScrollTextEffect::Values;

// The values are the case numbers of the switch in ApplyToText, so both have to change together; 0
// leaves the axis unmoved.
constexpr ParamChoice kModesX[] = {ChoiceId(20329, 0),
                                   ChoiceKey("ScrollText.XType1", 1),
                                   ChoiceKey("ScrollText.XType2", 2),
                                   ChoiceKey("ScrollText.XType3", 3),
                                   ChoiceKey("ScrollText.XType4", 4),
                                   ChoiceKey("ScrollText.XType5", 5),
                                   ChoiceKey("ScrollText.XType6", 6)};
constexpr ParamChoice kModesY[] = {ChoiceId(20329, 0),
                                   ChoiceKey("ScrollText.YType1", 1),
                                   ChoiceKey("ScrollText.YType2", 2),
                                   ChoiceKey("ScrollText.YType3", 3),
                                   ChoiceKey("ScrollText.YType4", 4),
                                   ChoiceKey("ScrollText.YType5", 5),
                                   ChoiceKey("ScrollText.YType6", 6)};

// A shift in tenths of a percent under its axis's mode.
constexpr ParamDeclaration Shift(const char* key, const char* mode) {
    // A stored 1000 is 100 %, so the range is -10000 % to 10000 %. ApplyToText doesn't clamp it,
    // and values outside 0..100 % carry the text beyond the end positions of its mode.
    return Keyed(key, 0)
        .Range(-100000, 100000)
        .TextKey("ScrollText.TextShift", "Text shift")
        .Divider(10, 1)
        .Edit(7)
        .Unit("%")
        .Under(mode);
}

constexpr ParamDeclaration kRows[] = {
    Category("TextScrollEffect")
        .TextKey("ScrollText.Settings", "Text scroll effect settings")
        .Expanded(),
    Choice("TextShiftModeX", 1)
        .TextKey("ScrollText.XShift", "Shift mode for X axis")
        .Choices(kModesX)
        .Expanded()
        .Into<&Values::modeX>(),
    Shift("TextShiftX", "TextShiftModeX").Into<&Values::shiftX>(),
    KeyedSwitch("TextShiftInvertX", false)
        .TextKey("ScrollText.Inverted", "RTL correction")
        .Expanded()
        .Under("TextShiftModeX")
        .Into<&Values::invertX>(),
    Choice("TextShiftModeY", 0)
        .TextKey("ScrollText.YShift", "Shift mode for Y axis")
        .Choices(kModesY)
        .Expanded()
        .Into<&Values::modeY>(),
    Shift("TextShiftY", "TextShiftModeY").Into<&Values::shiftY>(),
};

constexpr const ParamDeclaration& kModeX = RowOf(kRows, "TextShiftModeX");
constexpr const ParamDeclaration& kShiftX = RowOf(kRows, "TextShiftX");
constexpr const ParamDeclaration& kInvertX = RowOf(kRows, "TextShiftInvertX");
constexpr const ParamDeclaration& kModeY = RowOf(kRows, "TextShiftModeY");
constexpr const ParamDeclaration& kShiftY = RowOf(kRows, "TextShiftY");
// Both shifts start at their default of 0 and end at 1000, or 100 %, so an untouched effect runs
// its whole path.
constexpr TextRowEnd kEnds[] = {{&kShiftX, 1000}, {&kShiftY, 1000}};

} // namespace

const ObjectClass CScrollTextEffect::kClass{.id = 4003,
                                            .setFlags = 0,
                                            .clearFlags = kDirectionKind,
                                            .name = "CScrollTextEffect",
                                            .kind = {.flags = 0x22,
                                                     .command = 35218,
                                                     .name = "TextScroll",
                                                     .icon = 5,
                                                     .color1 = 0x9F9EF0,
                                                     .order = 165}};

CScrollTextEffect::CScrollTextEffect() {
    InitClass(kClass);
    // Asks the layout for the box and text sizes, without which ApplyToText refuses.
    m_bNeedsViewSizes = true;
    DeclareTextRows(kRows, kEnds);
}

bool CScrollTextEffect::IsAnimatedAt(int frame) const {
    // The last pair is replaced only when a move is reported, so slow drift adds up: with steps of
    // 0.03 the second one reports, at 0.06. Reporting uses the change up, and a second call with
    // the same offset goes on to the base class.
    if (IsVisible() && (std::fabs(m_Offset[0] - m_LastOffset[0]) > 0.05 ||
                        std::fabs(m_Offset[1] - m_LastOffset[1]) > 0.05)) {
        m_LastOffset[0] = m_Offset[0];
        m_LastOffset[1] = m_Offset[1];
        return true;
    }
    return CBaseTextEffect::IsAnimatedAt(frame);
}

void CScrollTextEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseTextEffect::FillPropertyGrid(context);
    UpdateScrollItems();
}

int CScrollTextEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseTextEffect::OnPropertyChanged(change);
    if (ChangeFrom(change, kModeX) || ChangeFrom(change, kModeY))
        UpdateScrollItems();
    return result;
}

void CScrollTextEffect::UpdateScrollItems() {
    // ApplyToText skips an axis in mode 0, so its other rows would change nothing.
    const bool noX = EnumValue(kModeX) == 0;
    SetRowReadOnly(kShiftX, noX);
    SetRowReadOnly(kInvertX, noX);
    SetRowReadOnly(kShiftY, EnumValue(kModeY) == 0);
}

bool CScrollTextEffect::ApplyToText(richtext::TextEffectLayoutContext& context) {
    (void)CBaseTextEffect::ApplyToText(context);
    if (!IsVisible())
        return true;
    // A refusal makes the layout drop the other text effects too, which is why a hidden effect
    // returns true above.
    if (!context.viewSizes) {
        context.scrollOffset = nullptr;
        return false;
    }
    // Cleared first so that an early return below leaves no offset from the previous layout.
    m_Offset[0] = m_Offset[1] = 0;
    const richtext::TextViewSizes& v = *context.viewSizes;
    const double Wb = v.boxWidth, Hb = v.boxHeight, Ht = v.textHeight, Wt = v.textWidth;
    const Values at = EvaluateDeclared<Values>(kRows, m_nLocalFrame);
    double x = 0, y = 0;
    if (const int mode = at.modeX; mode != 0) {
        const double s = FiniteOr0(at.shiftX) * 0.01 * 0.1;
        const double g = at.invertX ? -1 : 1;
        // The way from fully outside one edge to fully outside the other. The text is drawn at
        // minus the offset: with a box of 300 and a text of 72 at its left edge, mode 1 runs from
        // -300, just past the right edge, to 72, just past the left.
        const double m = (Wb + Wt) * s;
        switch (mode) {
        case 1:
            x = (m - Wb) * g;
            break;
        case 2:
            x = (Wt - m) * g;
            break;
        case 3:
            x = Wt * s * g;
            break;
        case 4:
            x = -Wt * s * g;
            break;
        case 5:
            x = -Wb * (1 - s) * g;
            break;
        case 6:
            x = Wt * (1 - s) * g;
            break;
        default:
            break;
        }
    }
    if (const int mode = at.modeY; mode != 0) {
        // Minus the gap between the tops of box and text. With heights 100 and 40 and alignment
        // 22, a is -30, and mode 1 runs from -70, just below the box, to 70, just above it.
        double a = v.verticalAlign < 21 ? 0 : Ht - Hb;
        if (v.verticalAlign == 22)
            a /= 2;
        const double s = FiniteOr0(at.shiftY) * 0.001;
        const double m = (Hb + Ht) * s;
        switch (mode) {
        case 1:
            y = m - Hb - a;
            break;
        case 2:
            y = Ht - m - a;
            break;
        case 3:
            y = (Ht - a) * s;
            break;
        case 4:
            y = -(Hb + a) * s;
            break;
        case 5:
            y = (Ht - a) * (1 - s);
            break;
        case 6:
            y = -(Hb + a) * (1 - s);
            break;
        default:
            break;
        }
    }
    if (x == 0 && y == 0)
        return true;
    if (context.scrollOffset) {
        context.scrollOffset[0] += x;
        context.scrollOffset[1] += y;
    } else {
        m_Offset[0] = x;
        m_Offset[1] = y;
        // The context keeps a pointer into this object, so the effect has to outlive the use of
        // the offset.
        context.scrollOffset = m_Offset;
    }
    MarkApplied();
    return true;
}
