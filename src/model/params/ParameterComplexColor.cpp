/*
 * Holds a colour that changes over time as key points, and converts colours to and from text. The
 * constructor places keys at 0.0 and 1.0; mode 0 goes with equal end keys, and mode 4 is the one
 * for which RecalcCurves prepares handles. The free evaluators cast a parameter to this class and
 * pass it to EvaluateColorAt. Red sits in the low byte, so both text conversions swap red and
 * blue.
 */
#include "model/params/ParameterComplexColor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/params/ParameterGrid.h"

CParameterComplexColor::CParameterComplexColor(CBaseParameter* parent, std::uint32_t color,
                                               const char* keyName, const char* caption,
                                               const char* description, const char* tooltip)
    : CBaseKeyPoints(parent, color, keyName, caption, description, tooltip) {
    m_Kind = kParamComplexColor;
    SetState(kStateHasRange, true);
    m_MinValue = 0;
    m_MaxValue = 0xFFFFFF;
    m_Divider = 65793;
    m_EditFlags |= 8;
    AddKeyPoint(0.0, color);
    AddKeyPoint(1.0, color);
}

std::unique_ptr<CBaseParameter> CParameterComplexColor::Clone() const {
    auto clone = std::make_unique<CParameterComplexColor>(m_Parent, m_CurrentValue,
                                                          m_KeyName.c_str(), m_Caption.c_str(),
                                                          m_Description.c_str(), m_Tooltip.c_str());
    CopyFrom(clone.get(), 0);
    return clone;
}

void CParameterComplexColor::CopyFrom(CBaseParameter* target, int flags) const {
    if (!target || target == this)
        return;
    CopyTemplatePart(target, flags);
    target->SetChangingMode(m_ChangingMode, true);
}

std::string FormatColorText(std::uint32_t c) {
    char buf[16];
    // Red moves up from the low byte, blue moves down and green stays, so 0x0000FF prints as
    // #FF0000. Bits above the lowest 24 are dropped, which keeps the text at seven characters.
    std::snprintf(buf, sizeof buf, "#%06X",
                  static_cast<unsigned>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
    return buf;
}

std::string CParameterComplexColor::FormatCurrentValue() const {
    return WithUnit(FormatColorText(m_CurrentValue));
}

void CParameterComplexColor::GetKeyValue(int index, std::uint32_t* out) const {
    if (out)
        *out = GetKeyValueAt(index);
}

void CParameterComplexColor::SetKeyValue(int index, std::uint32_t value) {
    SetKeyValueAt(index, value);
}

bool CParameterComplexColor::IsEqual(const CBaseParameter& other) const {
    if (!CBaseParameter::IsEqual(other))
        return false;
    const auto* o = dynamic_cast<const CParameterComplexColor*>(&other);
    // Equal sizes are established here because the loop below indexes both lists with one counter.
    if (!o || o->m_Points.size() != m_Points.size() || o->m_StretchMode != m_StretchMode)
        return false;
    for (std::size_t i = 0; i < m_Points.size(); ++i) {
        const KeyPoint& a = *m_Points[i];
        const KeyPoint& b = *o->m_Points[i];
        if (a.m_Position != b.m_Position || a.m_Value != b.m_Value || !SameCurveHandles(a, b))
            return false;
    }
    return true;
}

void CParameterComplexColor::RecalcCurves() {
    // Clearing the marks first means that a change of mode, or a list cut below two keys, leaves
    // no key marked as built.
    for (auto& k : m_Points)
        k->SetCurveBuilt(false);
    if (m_ChangingMode != 4 || m_Points.size() < 2)
        return;
    for (auto& k : m_Points) {
        k->SetCurveBuilt(true);
        // A handle that is already set is kept. An unset one becomes (0, 0) and is flagged, so the
        // next pass leaves it alone.
        if (!k->IsHandle1Set()) {
            k->SetHandle1(0, 0);
            k->SetFlag(kCurveHandle1Set, true);
        }
        if (!k->IsHandle2Set()) {
            k->SetHandle2(0, 0);
            k->SetFlag(kCurveHandle2Set, true);
        }
    }
}

void CParameterComplexColor::ApplyCurrentValue() {
    if (m_Points.empty())
        return;
    // Only the end keys take the value. With a single key, front and back are the same object.
    m_Points.front()->m_Value = m_CurrentValue;
    m_Points.back()->m_Value = m_CurrentValue;
    m_ChangingMode = 0;
    ShowColorItemValue(this, m_CurrentValue);
}

void CParameterComplexColor::SetChangingMode(int mode, bool refresh) {
    CBaseParameter::SetChangingMode(mode, refresh);
    if (m_ChangingMode == 0)
        MakeEndsEqual(true);
}

std::uint32_t GetColorParamValueAt(const CBaseParameter* parameter, int time, int duration) {
    return static_cast<std::uint32_t>(std::lround(GetColorParamRawAt(parameter, time, duration)));
}

double GetColorParamRawAt(const CBaseParameter* parameter, int time, int duration) {
    const auto* p = dynamic_cast<const CParameterComplexColor*>(parameter);
    // A null or foreign parameter gives 0.0, which GetColorParamValueAt turns into 0, black.
    return p ? static_cast<double>(EvaluateColorAt(*p, {time, duration})) : 0.0;
}

std::uint32_t ParseColorText(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t[0] == '#')
        t.erase(0, 1);
    // With 0x in front, a leading blank or sign ends the parse at 0; strtoul alone would have
    // skipped it.
    const unsigned long rgb = std::strtoul(("0x" + t).c_str(), nullptr, 16);
    // "#FF8000" is read as 0xFF8000 and returned as 0x0080FF. Digits beyond the lowest six are
    // masked off.
    return static_cast<std::uint32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

std::uint32_t ClampColorValue(double value) {
    // Only NaN differs from itself. It must leave here, since it would pass both limit tests below
    // and its conversion to an integer is undefined.
    if (!(value == value))
        return 0;
    const double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    if (r <= 0)
        return 0;
    // The limits are tested on the double, before the cast, because converting an out-of-range
    // double is undefined too.
    if (r >= 0xFFFFFF)
        return 0xFFFFFF;
    return static_cast<std::uint32_t>(r);
}
