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
    return value >= 0 && value <= last ? value : 0;
}

agg::trans_affine ToAffine(const richtext::TextCharTransform& t) {
    return agg::trans_affine(t.sx, t.shy, t.shx, t.sy, t.tx, t.ty);
}

richtext::TextCharTransform FromAffine(const agg::trans_affine& m) {
    return richtext::TextCharTransform{m.sx, m.shy, m.shx, m.sy, m.tx, m.ty};
}

} // namespace

CGlyphFXTextEffect::CGlyphFXTextEffect() {
    SetClassId(4002);
    SetType(qc::base::GetClassDisplayName(4002, true));
    CBaseParameter* category =
        AddCategory("TextEffectTransform_TextEffect", "Glyph FX text effect settings",
                    "TextEffectTransform.Settings");
    AddCommonParameters(category, 1);
    auto* mode = AddEnumeration(category, "TextEffectTransform_Mode", "Transform type", kScale,
                                "TextEffectTransform.Mode", 0, {});
    mode->AddItemById(26649, kScale)->AddItemById(26639, kSkew)->AddItemById(26619, kRotate);
    m_Mode = mode;
    auto* axis =
        AddEnumeration(category, "TextEffectTransform_RotationMode", "Axis", 0, nullptr, 27443,
                       {{"Shattered.ZAngle", 0}, {"Shattered.YAngle", 1}, {"Shattered.XAngle", 2}});
    m_RotationMode = axis;
    m_ZoomX = AddLong(m_Mode, "TextEffectTransform_ZoomValuesX", "X Scale", 0, 10000, -100000,
                      100000, 100, 7, false, "%", "Common.XScale");
    m_ZoomY = AddLong(m_Mode, "TextEffectTransform_ZoomValuesY", "Y Scale", 0, 10000, -100000,
                      100000, 100, 7, false, "%", "Common.YScale");
    m_Angle = AddLong(m_Mode, "TextEffectTransform_Angle", "Angle", 0, 3600, -3600, 3600, 10, 7,
                      false, "\xC2\xB0", "Angles.Angle");
    m_SkewX = AddLong(m_Mode, "TextEffectTransform_SkewAngleX", "Angle X", 900, 0, -3600, 3600, 10,
                      7, false, "\xC2\xB0", "Angles.AngleX");
    m_SkewY = AddLong(m_Mode, "TextEffectTransform_SkewAngleY", "Angle Y", 0, 0, -3600, 3600, 10, 7,
                      false, "\xC2\xB0", "Angles.AngleY");
    for (int i = 0; i < 3; ++i) {
        const std::string x = "TextEffectTransform_StaticPointX" + std::to_string(i);
        const std::string y = "TextEffectTransform_StaticPointY" + std::to_string(i);
        m_PivotX[std::size_t(i)] = AddLong(m_Mode, x.c_str(), "X", 5000, 5000, -100000, 100000, 100,
                                           1, true, "%", "GLFlare.PosX");
        m_PivotY[std::size_t(i)] = AddLong(m_Mode, y.c_str(), "Y", 5000, 5000, -100000, 100000, 100,
                                           1, true, "%", "GLFlare.PosY");
    }
    AddCommonParameters(category, 0);
}

void CGlyphFXTextEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseTextEffect::FillPropertyGrid(context);
    UpdateGlyphItems();
}

int CGlyphFXTextEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseTextEffect::OnPropertyChanged(change);
    if (ChangeFrom(change, m_Mode))
        UpdateGlyphItems();
    return result;
}

void CGlyphFXTextEffect::UpdateGlyphItems() {
    const int t = InRange(EnumValue(m_Mode), 2);
    for (int i = 0; i < 3; ++i) {
        m_PivotX[std::size_t(i)]->SetItemHidden(i != t);
        m_PivotY[std::size_t(i)]->SetItemHidden(i != t);
    }
    m_Angle->SetItemHidden(t != kRotate);
    m_RotationMode->SetItemHidden(t != kRotate);
    m_SkewX->SetItemHidden(t != kSkew);
    m_SkewY->SetItemHidden(t != kSkew);
    m_ZoomX->SetItemHidden(t != kScale);
    m_ZoomY->SetItemHidden(t != kScale);
}

void CGlyphFXTextEffect::ApplyGlyphTransform(const richtext::typeCharProperties& r,
                                             richtext::TextCharTransform& transform, int type,
                                             int axis, double pivotX, double pivotY, double a,
                                             double b) const {
    agg::trans_affine m = ToAffine(transform);
    m *= agg::trans_affine_translation(-pivotX, -pivotY);
    switch (type) {
    case kScale:
        m *= agg::trans_affine_scaling(a, b);
        break;
    case kRotate:
        if (axis == 1)
            m *= agg::trans_affine(std::cos(a), 0, 0, 1, -std::sin(a), 0);
        else if (axis == 2)
            m *= agg::trans_affine(1, 0, 0, std::cos(a), 0, std::sin(a));
        else
            m *= agg::trans_affine_rotation(a);
        break;
    case kSkew: {
        const double g = std::tan(-a), h = std::tan(b);
        if (!(std::fabs(g) <= m_fObjectWidth / (std::fabs(double(r.advance)) + 0.00001)) ||
            !(std::fabs(h) <= m_fObjectHeight / (std::fabs(double(r.cellHeight)) + 0.00001))) {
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
    if (context.transforms.size() != count) {
        try {
            context.transforms.assign(count, richtext::TextCharTransform{});
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (!BuildSchedule(context, s))
        return true;
    const int t = InRange(EnumValue(m_Mode), 2);
    const int axis = InRange(EnumValue(m_RotationMode), 2);
    m_fObjectWidth = double(context.objectWidth) / 4096.0;
    m_fObjectHeight = double(context.objectHeight) / 4096.0;
    CBaseParameter* pa = t == kScale ? m_ZoomX : t == kRotate ? m_Angle : m_SkewX;
    CBaseParameter* pb = t == kScale ? m_ZoomY : t == kRotate ? nullptr : m_SkewY;
    auto scaled = [&](double value) {
        if (!std::isfinite(value))
            value = 0;
        return t == kScale ? value / 10000 : value / 10 * kDegree;
    };
    int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    GetStartEndIntValues(pa, &a0, &a1);
    if (pb)
        GetStartEndIntValues(pb, &b0, &b1);
    const double startA = scaled(a0), endA = scaled(a1);
    const double startB = pb ? scaled(b0) : 0, endB = pb ? scaled(b1) : 0;
    const int D = s.duration;
    const int v = s.virtualFrame;
    auto& chars = *context.chars;
    VisitUnits(context, s, [&](const TextUnitVisit& u) {
        const richtext::typeCharProperties& head = chars[std::size_t(u.first)];
        const double px = ValueAt(m_PivotX[std::size_t(t)], v) / 10000 * head.advance;
        // Glyph coordinates have their origin on the baseline with y growing downwards: the
        // pivot's height share is measured from the top of the cell, which ends there.
        const double py = -(1 - ValueAt(m_PivotY[std::size_t(t)], v) / 10000) * head.cellHeight;
        double a = 0, b = 0;
        switch (u.state) {
        case TextUnitState::Finished:
            a = s.direction == 0 ? endA : startA;
            b = s.direction == 0 ? endB : startB;
            break;
        case TextUnitState::InWindow: {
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
        for (int i = u.first; i <= u.last; ++i)
            ApplyGlyphTransform(chars[std::size_t(i)], context.transforms[std::size_t(i)], t, axis,
                                px, py, a, b);
    });
    return true;
}
