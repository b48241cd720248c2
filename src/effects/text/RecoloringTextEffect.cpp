#include "effects/text/RecoloringTextEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/objectkinds/ObjectKinds.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"

namespace {

constexpr std::uint32_t kDefaultSlotColor = 11983871; // red 255, green 219, blue 182

richtext::ColorBytes& SlotOf(richtext::typeCharProperties& r, int slot) {
    return slot == 0 ? r.textColor : slot == 1 ? r.outlineColor : r.backColor;
}

struct SlotTarget {
    int mode = 0;
    std::uint8_t r = 0, g = 0, b = 0;
    HsvColor hsv;
    int opacity = 0;
};

// The changed state of a slot by its "Apply to" mode.
void ApplyChanged(richtext::ColorBytes& c, const SlotTarget& t) {
    if (t.mode == 2 || t.mode == 3) {
        c.r = t.r;
        c.g = t.g;
        c.b = t.b;
    }
    c.a = std::uint8_t(t.mode == 2 ? t.opacity : 0);
}

void ApplyBlend(richtext::ColorBytes& c, const SlotTarget& t, double share) {
    if (t.mode == 2 || t.mode == 3) {
        const HsvColor own = RgbToHsvColor(c.r / 255.0, c.g / 255.0, c.b / 255.0);
        HsvColor mixed;
        mixed.h = BlendHue(t.hsv.h, own.h, share);
        mixed.s = t.hsv.s + (own.s - t.hsv.s) * share;
        mixed.v = t.hsv.v + (own.v - t.hsv.v) * share;
        HsvToRgbBytes(mixed, &c.r, &c.g, &c.b);
    }
    const double target = t.mode == 2 ? t.opacity : 0;
    c.a = std::uint8_t(std::clamp(std::round(target + (c.a - target) * share), 0.0, 255.0));
}

} // namespace

HsvColor RgbToHsvColor(double r, double g, double b) {
    HsvColor c;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double d = mx - mn;
    c.v = mx;
    c.s = mx > 0 ? d / mx : 0;
    if (d == 0) {
        c.h = 0;
        c.s = 0;
        return c;
    }
    if (mx == r)
        c.h = 60 * std::fmod((g - b) / d, 6.0);
    else if (mx == g)
        c.h = 60 * ((b - r) / d + 2);
    else
        c.h = 60 * ((r - g) / d + 4);
    if (c.h < 0)
        c.h += 360;
    return c;
}

void HsvToRgbBytes(const HsvColor& c, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b) {
    double rr = c.v, gg = c.v, bb = c.v;
    if (c.s > 0) {
        double h = std::isfinite(c.h) ? c.h : 0;
        if (h >= 360 || h < 0)
            h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
        const double sector = h / 60;
        const int i = std::clamp(int(sector), 0, 5);
        const double f = sector - i;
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
    auto byte = [](double x) { return std::uint8_t(std::clamp(x * 255 + 0.5, 0.0, 255.0)); };
    *r = byte(rr);
    *g = byte(gg);
    *b = byte(bb);
}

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
    return a * 64 + (before ? 16u : 0u) + std::uint32_t(std::clamp(shape, 0, 15)) + (h << 23) +
           (w << 14);
}

CRecoloringTextEffect::CRecoloringTextEffect() {
    SetClassId(4000);
    SetType(qc::base::GetClassDisplayName(4000, true));
    CBaseParameter* category =
        AddCategory("TextEffectAlpha_TextEffect", "Recoloring text effect settings",
                    "TextEffectAlpha.Settings");
    AddCommonParameters(category, 1);
    m_CType = AddEnumeration(category, "TextEffectAlpha_CType", "Show cursor", 0,
                             "TextEffectAlpha.CType", 0,
                             {{"TextEffectAlpha.CType0", 0},
                              {"TextEffectAlpha.CType1", 1},
                              {"TextEffectAlpha.CType2", 2},
                              {"TextEffectAlpha.CType3", 3},
                              {"TextEffectAlpha.CType4", 4},
                              {"TextEffectAlpha.CType5", 5},
                              {"TextEffectAlpha.CType6", 6}},
                             false);
    m_Freq = AddLong(m_CType, "TextEffectAlpha_Freq", "Cursor blink delay", 200, 200, 0, 100000, 0,
                     7, false, "ms", "TextEffectAlpha.Freq");
    m_ScaleX = AddLong(m_CType, "TextEffectAlpha_ScaleX", "Cursor width", 100, 100, 0, 1000, 0, 7,
                       false, "%", "TextEffectAlpha.ScaleX");
    m_ScaleY = AddLong(m_CType, "TextEffectAlpha_ScaleY", "Cursor height", 100, 100, 0, 1000, 0, 7,
                       false, "%", "TextEffectAlpha.ScaleY");
    for (int slot = 0; slot < 3; ++slot) {
        const std::string n = std::to_string(slot);
        const std::string applyKey = "TextEffectAlpha_ApplyTo" + n;
        const std::string applyTexts = "TextEffectAlpha.ApplyTo" + n;
        const std::string colorKey = "TextEffectAlpha_Color" + n;
        const std::string alphaKey = colorKey + "Alpha";
        m_SlotApplyTo[slot] =
            AddEnumeration(category, applyKey.c_str(), "Apply to", 1, applyTexts.c_str(), 0,
                           {{"TextEffectAlpha.None", 0},
                            {"TextEffectAlpha.Alpha", 1},
                            {"TextEffectAlpha.Color", 2},
                            {"TextEffectAlpha.ColorAndAlpha", 3}});
        auto color = std::make_unique<CParameterComplexColor>(
            m_SlotApplyTo[slot], kDefaultSlotColor, colorKey.c_str(), "Color");
        color->SetTextsById(26087);
        m_SlotColor[slot] = AddParam(std::move(color));
        m_SlotAlpha[slot] = AddLong(m_SlotApplyTo[slot], alphaKey.c_str(), "Opacity", 255, 255, 0,
                                    255, 0, 5, true, nullptr, nullptr, 26084);
    }
    AddCommonParameters(category, 0);
}

void CRecoloringTextEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseTextEffect::FillPropertyGrid(context);
    UpdateColorItems();
    UpdateCursorItems();
}

int CRecoloringTextEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseTextEffect::OnPropertyChanged(change);
    for (CBaseParameter* p : m_SlotApplyTo)
        if (ChangeFrom(change, p))
            UpdateColorItems();
    if (ChangeFrom(change, m_CType))
        UpdateCursorItems();
    return result;
}

void CRecoloringTextEffect::UpdateColorItems() {
    for (int slot = 0; slot < 3; ++slot) {
        const int m = EnumValue(m_SlotApplyTo[slot]);
        const bool hidden = m == 0 || m == 1;
        m_SlotColor[slot]->SetItemHidden(hidden);
        m_SlotAlpha[slot]->SetItemHidden(hidden);
        if (!hidden)
            m_SlotAlpha[slot]->SetItemReadOnly(m != 2);
    }
}

void CRecoloringTextEffect::UpdateCursorItems() {
    const bool off = EnumValue(m_CType) == 0;
    for (CBaseParameter* p : {m_Freq, m_ScaleX, m_ScaleY})
        p->SetItemReadOnly(off);
}

bool CRecoloringTextEffect::ApplyToText(richtext::TextEffectLayoutContext& context) {
    if (!StartUnitLayout(context, true))
        return false;
    TextSchedule s;
    if (!BuildSchedule(context, s))
        return true;
    const int f = s.frame, v = s.virtualFrame;
    std::array<SlotTarget, 3> targets;
    for (int j = 0; j < 3; ++j) {
        SlotTarget& t = targets[std::size_t(j)];
        t.mode = EnumValue(m_SlotApplyTo[j]);
        if (t.mode < 0 || t.mode > 3)
            t.mode = 0; // an unknown stored choice leaves the slot alone
        const std::uint32_t color = GetColorParamValueAt(m_SlotColor[j], f, GetDuration());
        t.r = std::uint8_t(color);
        t.g = std::uint8_t(color >> 8);
        t.b = std::uint8_t(color >> 16);
        t.hsv = RgbToHsvColor(t.r / 255.0, t.g / 255.0, t.b / 255.0);
        t.opacity = t.mode == 2 ? std::clamp(IntAt(m_SlotAlpha[j], v), 0, 255) : 0;
    }
    const int stepSign = s.order == 1 ? -1 : 1;
    bool cursorSet = false;
    int cursorUnit = 0;
    auto& chars = *context.chars;
    VisitUnits(context, s, [&](const TextUnitVisit& u) {
        for (int i = u.first; i <= u.last; ++i) {
            richtext::typeCharProperties& r = chars[std::size_t(i)];
            r.effectBits = 0;
            for (int j = 0; j < 3; ++j) {
                const SlotTarget& t = targets[std::size_t(j)];
                if (t.mode == 0)
                    continue;
                richtext::ColorBytes& c = SlotOf(r, j);
                switch (u.state) {
                case TextUnitState::Finished:
                    if (s.direction == 1)
                        ApplyChanged(c, t);
                    break;
                case TextUnitState::InWindow:
                    ApplyBlend(c, t, s.direction == 1 ? u.rho : 1 - u.rho);
                    break;
                case TextUnitState::Waiting:
                    if (s.direction == 0)
                        ApplyChanged(c, t);
                    break;
                }
            }
        }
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
    const int shape = EnumValue(m_CType);
    if (shape == 0 || !cursorSet)
        return true;
    // The character that carries the cursor.
    const int unit = std::clamp(cursorUnit, 0, std::max(0, s.units - 1));
    int index = unit;
    if (s.unitKind != 0) {
        const std::vector<richtext::TextRange>& ranges = s.unitKind == 1   ? context.words
                                                         : s.unitKind == 2 ? context.lines
                                                                           : context.paragraphs;
        if (ranges.empty())
            return true;
        const richtext::TextRange& range = ranges[std::size_t(unit)];
        index = s.order == 1 ? range.first : range.first + range.count - 1 - 1;
    }
    index = std::clamp(index, 0, int(chars.size()) - 1);
    const int width = IntAt(m_ScaleX, v), height = IntAt(m_ScaleY, v);
    if (width <= 0 || height <= 0)
        return true;
    const int b = std::max(0, IntAt(m_Freq, v));
    int opacity = 255;
    if (b > 0) {
        const long long P = std::llround(s.progress);
        const long long N = b - (P % (2LL * b + 1));
        opacity = int(float(std::llabs(N)) * 255.0f / float(b) + 0.5f);
    }
    chars[std::size_t(index)].effectBits =
        PackCursorWord(shape, s.order == 1, opacity, width, height);
    return true;
}
