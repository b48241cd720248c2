#include "effects/text/ScrollTextEffect.h"

#include <cmath>
#include <string>

#include "base/objectkinds/ObjectKinds.h"
#include "model/params/ParameterLong.h"

CScrollTextEffect::CScrollTextEffect() {
    SetClassId(4003);
    SetType(qc::base::GetClassDisplayName(4003, true));
    ClearKindFlags(kDirectionKind);
    m_bNeedsViewSizes = true;
    CBaseParameter* category =
        AddCategory("TextScrollEffect", "Text scroll effect settings", "ScrollText.Settings");
    m_ModeX = AddEnumeration(category, "TextShiftModeX", "Shift mode for X axis", 1,
                             "ScrollText.XShift", 0, {});
    static_cast<CParameterEnum*>(m_ModeX)->AddItemById(20329, 0);
    for (int i = 1; i <= 6; ++i)
        static_cast<CParameterEnum*>(m_ModeX)->AddItemByKey("ScrollText.XType" + std::to_string(i),
                                                            i);
    m_ShiftX = AddLong(m_ModeX, "TextShiftX", "Text shift", 0, 1000, -100000, 100000, 10, 7, false,
                       "%", "ScrollText.TextShift");
    m_InvertX = AddKeyedBool(m_ModeX, "TextShiftInvertX", "RTL correction", false,
                             "ScrollText.Inverted", true);
    m_ModeY = AddEnumeration(category, "TextShiftModeY", "Shift mode for Y axis", 0,
                             "ScrollText.YShift", 0, {});
    static_cast<CParameterEnum*>(m_ModeY)->AddItemById(20329, 0);
    for (int i = 1; i <= 6; ++i)
        static_cast<CParameterEnum*>(m_ModeY)->AddItemByKey("ScrollText.YType" + std::to_string(i),
                                                            i);
    m_ShiftY = AddLong(m_ModeY, "TextShiftY", "Text shift", 0, 1000, -100000, 100000, 10, 7, false,
                       "%", "ScrollText.TextShift");
}

bool CScrollTextEffect::IsAnimatedAt(int frame) const {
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
    if (ChangeFrom(change, m_ModeX) || ChangeFrom(change, m_ModeY))
        UpdateScrollItems();
    return result;
}

void CScrollTextEffect::UpdateScrollItems() {
    const bool noX = EnumValue(m_ModeX) == 0;
    m_ShiftX->SetItemReadOnly(noX);
    m_InvertX->SetItemReadOnly(noX);
    m_ShiftY->SetItemReadOnly(EnumValue(m_ModeY) == 0);
}

bool CScrollTextEffect::ApplyToText(richtext::TextEffectLayoutContext& context) {
    (void)CBaseTextEffect::ApplyToText(context);
    if (!IsVisible())
        return true;
    if (!context.viewSizes) {
        context.scrollOffset = nullptr;
        return false;
    }
    m_Offset[0] = m_Offset[1] = 0;
    const richtext::TextViewSizes& v = *context.viewSizes;
    const double Wb = v.boxWidth, Hb = v.boxHeight, Ht = v.textHeight, Wt = v.textWidth;
    const int f = m_nLocalFrame;
    double x = 0, y = 0;
    if (const int mode = EnumValue(m_ModeX); mode != 0) {
        const double s = ValueAt(m_ShiftX, f) * 0.01 * 0.1;
        const double g = BoolAt(m_InvertX, f) ? -1 : 1;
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
    if (const int mode = EnumValue(m_ModeY); mode != 0) {
        double a = v.verticalAlign < 21 ? 0 : Ht - Hb;
        if (v.verticalAlign == 22)
            a /= 2;
        const double s = ValueAt(m_ShiftY, f) * 0.001;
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
        context.scrollOffset = m_Offset;
    }
    MarkApplied();
    return true;
}
