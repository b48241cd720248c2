/*
 * Changes the text, outline and background colours of characters unit by unit and can mark one
 * character with a cursor. ApplyToText turns the parameter rows into three slot targets, then the
 * unit visit leaves, blends or replaces a character's colours according to the unit's state and
 * the direction. Blending goes through HSV, using the conversion helpers defined here. The same
 * visit records where the cursor belongs, and its packed word is written only afterwards, because
 * the visit clears that field. The grid methods hide or lock rows that the chosen modes do not
 * use.
 */
#include "effects/text/RecoloringTextEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/objectkinds/ObjectKinds.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"

namespace {

// Returns a reference, so writing to it changes the character itself. Slot 0 is text, 1 outline,
// and anything else the background.
richtext::ColorBytes& SlotOf(richtext::typeCharProperties& r, int slot) {
    return slot == 0 ? r.textColor : slot == 1 ? r.outlineColor : r.backColor;
}

// Worked out once per layout so the character loop does not repeat the conversions. The hsv field
// must match r, g and b, because ApplyChanged uses the bytes and ApplyBlend the HSV form.
struct SlotTarget {
    int mode = 0;
    std::uint8_t r = 0, g = 0, b = 0;
    HsvColor hsv;
    int opacity = 0;
};

// The changed state of a slot by its "Apply to" mode.
void ApplyChanged(richtext::ColorBytes& c, const SlotTarget& t) {
    // Modes 2 and 3 replace the colour, mode 1 leaves it alone. Mode 0 must be filtered out by the
    // caller, since the alpha line below would make the slot transparent.
    if (t.mode == 2 || t.mode == 3) {
        c.r = t.r;
        c.g = t.g;
        c.b = t.b;
    }
    // Only mode 2 uses the chosen opacity; modes 1 and 3 end fully transparent.
    c.a = std::uint8_t(t.mode == 2 ? t.opacity : 0);
}

// The share is the weight of the character's own colour: 1 keeps it, 0 gives the changed state. At
// 0 the result must agree with ApplyChanged, otherwise the colour would jump at the edge of the
// window.
void ApplyBlend(richtext::ColorBytes& c, const SlotTarget& t, double share) {
    if (t.mode == 2 || t.mode == 3) {
        const HsvColor own = RgbToHsvColor(c.r / 255.0, c.g / 255.0, c.b / 255.0);
        HsvColor mixed;
        mixed.h = BlendHue(t.hsv.h, own.h, share);
        mixed.s = t.hsv.s + (own.s - t.hsv.s) * share;
        mixed.v = t.hsv.v + (own.v - t.hsv.v) * share;
        HsvToRgbBytes(mixed, &c.r, &c.g, &c.b);
    }
    // An own alpha of 200, a target of 100 and a share of 0.25 give 125. Rounding and clamping
    // come before the narrowing to a byte.
    const double target = t.mode == 2 ? t.opacity : 0;
    c.a = std::uint8_t(std::clamp(std::round(target + (c.a - target) * share), 0.0, 255.0));
}

} // namespace

// Expects channels from 0 to 1 and returns the hue in degrees, with saturation and value from 0 to
// 1.
HsvColor RgbToHsvColor(double r, double g, double b) {
    HsvColor c;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double d = mx - mn;
    c.v = mx;
    c.s = mx > 0 ? d / mx : 0;
    // Greys have no hue, and the formulas below divide by d, so they leave here with hue and
    // saturation 0.
    if (d == 0) {
        c.h = 0;
        c.s = 0;
        return c;
    }
    // The largest channel picks the 120-degree section, centred on 0 for red, 120 for green and
    // 240 for blue. The exact comparison works because mx is a copy of one of the channels.
    if (mx == r)
        c.h = 60 * std::fmod((g - b) / d, 6.0);
    else if (mx == g)
        c.h = 60 * ((b - r) / d + 2);
    else
        c.h = 60 * ((r - g) / d + 4);
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, which becomes 330.
    if (c.h < 0)
        c.h += 360;
    return c;
}

void HsvToRgbBytes(const HsvColor& c, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b) {
    // Starting with the value in all three channels already gives the right grey when the
    // saturation is 0.
    double rr = c.v, gg = c.v, bb = c.v;
    if (c.s > 0) {
        double h = std::isfinite(c.h) ? c.h : 0;
        // Brings any finite hue into one turn: -30 becomes 330 and 360 becomes 0. The second fmod
        // is needed because the first keeps the sign of its argument.
        if (h >= 360 || h < 0)
            h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
        const double sector = h / 60;
        // The clamp keeps the index within the six sectors even if the division rounds up to 6.
        const int i = std::clamp(int(sector), 0, 5);
        const double f = sector - i;
        // p is the lowest channel, q falls and t rises across the sector. For hue 90 with full
        // saturation and value, sector 1 has f 0.5, p 0 and q 0.5, giving the bytes 128, 255, 0.
        const double p = c.v * (1 - c.s), q = c.v * (1 - c.s * f), t = c.v * (1 - c.s * (1 - f));
        switch (i) {
        case 0:
            rr = c.v, gg = t, bb = p;
            break;
        case 1:
            rr = q, gg = c.v, bb = p;
            break;
        case 2:
            rr = p, gg = c.v, bb = t;
            break;
        case 3:
            rr = p, gg = q, bb = c.v;
            break;
        case 4:
            rr = t, gg = p, bb = c.v;
            break;
        default:
            rr = c.v, gg = p, bb = q;
            break;
        }
    }
    // Adding 0.5 before truncation rounds to the nearest byte; the clamp stops 255.5 at 255.
    auto byte = [](double x) { return std::uint8_t(std::clamp(x * 255 + 0.5, 0.0, 255.0)); };
    *r = byte(rr);
    *g = byte(gg);
    *b = byte(bb);
}

// Moves from hue e at t = 0 to hue d at t = 1. It climbs through 360 when that path is no longer
// than the direct one: from 350 to 10 it covers 20 degrees upwards, and the midpoint 360 wraps to
// 0.
double BlendHue(double e, double d, double t) {
    if (std::fabs(d + 360 - e) > std::fabs(d - e))
        return e + (d - e) * t;
    double h = e + (d + 360 - e) * t;
    if (h >= 360)
        h -= 360;
    return h;
}

std::uint32_t PackCursorWord(int shape, bool before, int opacity, int widthPercent,
                             int heightPercent) {
    // Width and height have nine bits each: a larger value would spill into the next field.
    const std::uint32_t w = std::uint32_t(std::clamp(widthPercent, 0, 511));
    const std::uint32_t h = std::uint32_t(std::clamp(heightPercent, 0, 511));
    const std::uint32_t a = std::uint32_t(std::clamp(opacity, 0, 255));
    // Bits 0-3 hold the shape, bit 4 the before flag, bits 6-13 the opacity, bits 14-22 the width
    // and bits 23-31 the height. The clamps keep the fields apart, so adding them equals combining
    // bits; a width of 1000 is stored as 511.
    return a * 64 + (before ? 16u : 0u) + std::uint32_t(std::clamp(shape, 0, 15)) + (h << 23) +
           (w << 14);
}

namespace {

using namespace qc::params;
using Values = CRecoloringTextEffect::Values;

constexpr const char* kCursor = "TextEffectAlpha_CType";

// Value 0 means no cursor: ApplyToText then skips the cursor and the grid locks its settings.
constexpr ParamChoice kCursors[] = {
    ChoiceKey("TextEffectAlpha.CType0", 0), ChoiceKey("TextEffectAlpha.CType1", 1),
    ChoiceKey("TextEffectAlpha.CType2", 2), ChoiceKey("TextEffectAlpha.CType3", 3),
    ChoiceKey("TextEffectAlpha.CType4", 4), ChoiceKey("TextEffectAlpha.CType5", 5),
    ChoiceKey("TextEffectAlpha.CType6", 6)};
// ApplyToText skips a slot with mode 0. Mode 1 fades the slot out in its own colour, 2 moves it to
// the chosen colour and opacity, and 3 moves it to the chosen colour while fading out.
constexpr ParamChoice kApplyModes[] = {
    ChoiceKey("TextEffectAlpha.None", 0), ChoiceKey("TextEffectAlpha.Alpha", 1),
    ChoiceKey("TextEffectAlpha.Color", 2), ChoiceKey("TextEffectAlpha.ColorAndAlpha", 3)};

constexpr ParamDeclaration kHead[] = {
    Category("TextEffectAlpha_TextEffect")
        .TextKey("TextEffectAlpha.Settings", "Recoloring text effect settings")
        .Expanded(),
};

// A cursor value under the cursor's shape.
constexpr ParamDeclaration CursorValue(const char* key, std::int32_t value, std::int32_t maximum,
                                       const char* unit, const char* textKey, const char* caption) {
    // Zero is a legal value: a blink delay of 0 gives a steady cursor, while a width or height of
    // 0 gives none.
    return Keyed(key, value)
        .Range(0, maximum)
        .TextKey(textKey, caption)
        .Edit(7)
        .Unit(unit)
        .Under(kCursor);
}

// The rows of colour slot N: its mode, then its colour and opacity under it.
template <std::size_t N>
constexpr std::array<ParamDeclaration, 3> Slot(const char* applyKey, const char* texts,
                                               const char* colorKey, const char* alphaKey) {
    // N chooses the element of the Values arrays that these rows fill, so it must match the slot
    // number used by SlotOf. The mode starts at 1, so by default only the alpha changes.
    return {Choice(applyKey, 1)
                .TextKey(texts, "Apply to")
                .Choices(kApplyModes)
                .Expanded()
                .Into<&Values::applyTo, N>(),
            KeyedColour(colorKey, 11983871) // red 255, green 219, blue 182
                .Texts(26087, "Color")
                .Under(applyKey)
                .Into<&Values::color, N>(),
            Keyed(alphaKey, 255)
                .Range(0, 255)
                .Texts(26084, "Opacity")
                .Edit(5)
                .Flags(kParamFlagConstantOnly)
                .Under(applyKey)
                .Into<&Values::opacity, N>()};
}
constexpr auto kSlot0 = Slot<0>("TextEffectAlpha_ApplyTo0", "TextEffectAlpha.ApplyTo0",
                                "TextEffectAlpha_Color0", "TextEffectAlpha_Color0Alpha");
constexpr auto kSlot1 = Slot<1>("TextEffectAlpha_ApplyTo1", "TextEffectAlpha.ApplyTo1",
                                "TextEffectAlpha_Color1", "TextEffectAlpha_Color1Alpha");
constexpr auto kSlot2 = Slot<2>("TextEffectAlpha_ApplyTo2", "TextEffectAlpha.ApplyTo2",
                                "TextEffectAlpha_Color2", "TextEffectAlpha_Color2Alpha");

constexpr ParamDeclaration kRows[] = {
    Choice(kCursor, 0)
        .TextKey("TextEffectAlpha.CType", "Show cursor")
        .Choices(kCursors)
        .Into<&Values::cursor>(),
    CursorValue("TextEffectAlpha_Freq", 200, 100000, "ms", "TextEffectAlpha.Freq",
                "Cursor blink delay")
        .Into<&Values::blink>(),
    CursorValue("TextEffectAlpha_ScaleX", 100, 1000, "%", "TextEffectAlpha.ScaleX", "Cursor width")
        .Into<&Values::width>(),
    CursorValue("TextEffectAlpha_ScaleY", 100, 1000, "%", "TextEffectAlpha.ScaleY", "Cursor height")
        .Into<&Values::height>(),
    kSlot0[0],
    kSlot0[1],
    kSlot0[2],
    kSlot1[0],
    kSlot1[1],
    kSlot1[2],
    kSlot2[0],
    kSlot2[1],
    kSlot2[2],
};

constexpr const ParamDeclaration& kCursorShape = RowOf(kRows, kCursor);
constexpr const ParamDeclaration* const kCursorValues[] = {&RowOf(kRows, "TextEffectAlpha_Freq"),
                                                           &RowOf(kRows, "TextEffectAlpha_ScaleX"),
                                                           &RowOf(kRows, "TextEffectAlpha_ScaleY")};
// Per slot: its mode, colour and opacity rows.
constexpr const ParamDeclaration* const kSlotRows[3][3] = {
    {&RowOf(kRows, "TextEffectAlpha_ApplyTo0"), &RowOf(kRows, "TextEffectAlpha_Color0"),
     &RowOf(kRows, "TextEffectAlpha_Color0Alpha")},
    {&RowOf(kRows, "TextEffectAlpha_ApplyTo1"), &RowOf(kRows, "TextEffectAlpha_Color1"),
     &RowOf(kRows, "TextEffectAlpha_Color1Alpha")},
    {&RowOf(kRows, "TextEffectAlpha_ApplyTo2"), &RowOf(kRows, "TextEffectAlpha_Color2"),
     &RowOf(kRows, "TextEffectAlpha_Color2Alpha")}};
// The second index is 0 for the mode, 1 for the colour and 2 for the opacity. Neither index is
// checked, so both must stay within 0 to 2.
constexpr const ParamDeclaration& SlotRow(int slot, int which) {
    return *kSlotRows[slot][which];
}

} // namespace

const ObjectClass CRecoloringTextEffect::kClass{.id = 4000,
                                                .name = "CRecoloringTextEffect",
                                                .kind = {.flags = 0x22,
                                                         .command = 35214,
                                                         .name = "TextRecoloring",
                                                         .icon = 5,
                                                         .color1 = 0x9F9EF0,
                                                         .order = 162}};

CRecoloringTextEffect::CRecoloringTextEffect() {
    InitClass(kClass);
    DeclareTextRows(kHead);
    DeclareScheduleRows();
    DeclareTextRows(kRows);
    DeclareSubsetRows();
}

// The base class fills the grid first; the two updates then set the row states from the current
// values, as OnPropertyChanged does after an edit.
void CRecoloringTextEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseTextEffect::FillPropertyGrid(context);
    UpdateColorItems();
    UpdateCursorItems();
}

int CRecoloringTextEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseTextEffect::OnPropertyChanged(change);
    for (int slot = 0; slot < 3; ++slot)
        if (ChangeFrom(change, SlotRow(slot, 0)))
            UpdateColorItems();
    if (ChangeFrom(change, kCursorShape))
        UpdateCursorItems();
    return result;
}

void CRecoloringTextEffect::UpdateColorItems() {
    for (int slot = 0; slot < 3; ++slot) {
        const int m = EnumValue(SlotRow(slot, 0));
        // Modes 0 and 1 use neither the colour nor the opacity, so both rows disappear.
        const bool hidden = m == 0 || m == 1;
        SetRowHidden(SlotRow(slot, 1), hidden);
        SetRowHidden(SlotRow(slot, 2), hidden);
        // In mode 3 the opacity row stays visible but locked, because the target alpha there is 0
        // whatever the row holds.
        if (!hidden)
            SetRowReadOnly(SlotRow(slot, 2), m != 2);
    }
}

void CRecoloringTextEffect::UpdateCursorItems() {
    const bool off = EnumValue(kCursorShape) == 0;
    for (const ParamDeclaration* row : kCursorValues)
        SetRowReadOnly(*row, off);
}

bool CRecoloringTextEffect::ApplyToText(richtext::TextEffectLayoutContext& context) {
    if (!StartUnitLayout(context, true))
        return false;
    TextSchedule s;
    // With no schedule the characters keep their colours, and the layout still succeeds.
    if (!BuildSchedule(context, s))
        return true;
    // The colours at the frame, the other values at the schedule's virtual frame.
    const Values atFrame = EvaluateDeclared<Values>(kRows, s.frame);
    const Values at = EvaluateDeclared<Values>(kRows, s.virtualFrame);
    std::array<SlotTarget, 3> targets;
    for (std::size_t j = 0; j < 3; ++j) {
        SlotTarget& t = targets[j];
        t.mode = at.applyTo[j];
        if (t.mode < 0 || t.mode > 3)
            t.mode = 0; // an unknown stored choice leaves the slot alone
        const std::uint32_t color = atFrame.color[j];
        // Red is in the lowest byte: the default 11983871 splits into 255, 219 and 182.
        t.r = std::uint8_t(color);
        t.g = std::uint8_t(color >> 8);
        t.b = std::uint8_t(color >> 16);
        t.hsv = RgbToHsvColor(t.r / 255.0, t.g / 255.0, t.b / 255.0);
        t.opacity = t.mode == 2 ? std::clamp(RoundHalfAway(at.opacity[j]), 0, 255) : 0;
    }
    // The step to the next unit in running order: order 1 goes towards lower unit numbers.
    const int stepSign = s.order == 1 ? -1 : 1;
    bool cursorSet = false;
    int cursorUnit = 0;
    auto& chars = *context.chars;
    VisitUnits(context, s, [&](const TextUnitVisit& u) {
        for (int i = u.first; i <= u.last; ++i) {
            richtext::typeCharProperties& r = chars[std::size_t(i)];
            // Clears the cursor word of the visited characters, so one written earlier does not
            // linger when the cursor moves on.
            r.effectBits = 0;
            for (int j = 0; j < 3; ++j) {
                const SlotTarget& t = targets[std::size_t(j)];
                if (t.mode == 0)
                    continue;
                richtext::ColorBytes& c = SlotOf(r, j);
                // Direction 1 goes from own colours to changed ones: waiting units are untouched
                // and finished ones replaced. Direction 0 is the reverse, so text starts changed
                // and ends in its own colours.
                switch (u.state) {
                case TextUnitState::Finished:
                    if (s.direction == 1)
                        ApplyChanged(c, t);
                    break;
                case TextUnitState::InWindow:
                    // The weight of the own colour is rho for direction 1 and its complement
                    // otherwise: a rho of 0.25 keeps a quarter of it in the first case and three
                    // quarters in the second.
                    ApplyBlend(c, t, s.direction == 1 ? u.rho : 1 - u.rho);
                    break;
                case TextUnitState::Waiting:
                    if (s.direction == 0)
                        ApplyChanged(c, t);
                    break;
                }
            }
        }
        // For direction 1 the cursor goes one step past the last finished unit visited, for
        // direction 0 onto the last one in its window. Failing both, the first waiting unit
        // visited puts it one step behind. The result can fall outside the text, for example at
        // -1, and is clamped later.
        if (u.state == TextUnitState::Finished && s.direction == 1) {
            cursorUnit = u.unit + stepSign;
            cursorSet = true;
        } else if (u.state == TextUnitState::InWindow && s.direction == 0) {
            cursorUnit = u.unit;
            cursorSet = true;
        } else if (u.state == TextUnitState::Waiting && !cursorSet) {
            cursorUnit = u.unit - stepSign;
            cursorSet = true;
        }
    });
    const int shape = at.cursor;
    // With direction 0 and only finished units visited, no position was recorded, so the cursor
    // disappears once the text is complete.
    if (shape == 0 || !cursorSet)
        return true;
    // The character that carries the cursor.
    const int unit = std::clamp(cursorUnit, 0, std::max(0, s.units - 1));
    // For unit kind 0 the unit number is used directly as the character index; the other kinds
    // look up a range.
    int index = unit;
    if (s.unitKind != 0) {
        const std::vector<richtext::TextRange>& ranges = s.unitKind == 1   ? context.words
                                                         : s.unitKind == 2 ? context.lines
                                                                           : context.paragraphs;
        if (ranges.empty())
            return true;
        const richtext::TextRange& range = ranges[std::size_t(unit)];
        // Order 1 takes the first character of the range, other orders the one before its last:
        // first 10 and count 6 cover 10 to 15 and give 14.
        index = s.order == 1 ? range.first : range.first + range.count - 1 - 1;
    }
    // A one-character range at the start of the text gives -1 above, which becomes 0 here.
    index = std::clamp(index, 0, int(chars.size()) - 1);
    const int width = RoundHalfAway(at.width), height = RoundHalfAway(at.height);
    if (width <= 0 || height <= 0)
        return true;
    const int b = std::max(0, RoundHalfAway(at.blink));
    int opacity = 255;
    if (b > 0) {
        // The opacity follows a triangle wave with a period of 2b + 1. With b 200, progress 0
        // gives 255, 100 gives 128, 200 gives 0 and 400 gives 255 again. The long long arithmetic
        // keeps the doubled delay from overflowing.
        const long long P = std::llround(s.progress);
        const long long N = b - (P % (2LL * b + 1));
        opacity = int(float(std::llabs(N)) * 255.0f / float(b) + 0.5f);
    }
    // This must come after the visit, which resets the field. The before flag goes with order 1,
    // where the index is the first character of its range.
    chars[std::size_t(index)].effectBits =
        PackCursorWord(shape, s.order == 1, opacity, width, height);
    return true;
}
