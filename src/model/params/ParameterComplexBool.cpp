/*
 * Keeps an on/off setting as key points over a relative time from 0.0 to 1.0 and tells whether it
 * is on at a given frame. Edits reach the keys through the index-based accessors or through
 * ApplyCurrentValue. Mode 0 goes with equal end keys, so code that enters it also brings the first
 * and last key into line. The free functions evaluate a parameter and convert between bool and
 * text.
 */
#include "model/params/ParameterComplexBool.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/langstrings/LanguageManager.h"
#include "model/params/ParamSettings.h"

CParameterComplexBool::CParameterComplexBool(CBaseParameter* parent, bool value,
                                             const char* keyName, const char* caption,
                                             const char* description, const char* tooltip)
    : CBaseKeyPoints(parent, value, keyName, caption, description, tooltip) {
    m_Kind = kParamComplexBool;
    AddKeyPoint(0.0, value);
    AddKeyPoint(1.0, value);
    (void)m_Unused;
}

std::unique_ptr<CBaseParameter> CParameterComplexBool::Clone() const {
    auto clone = std::make_unique<CParameterComplexBool>(m_Parent, m_CurrentValue,
                                                         m_KeyName.c_str(), m_Caption.c_str(),
                                                         m_Description.c_str(), m_Tooltip.c_str());
    CopyFrom(clone.get(), 0);
    return clone;
}

void CParameterComplexBool::CopyFrom(CBaseParameter* target, int flags) const {
    if (!target || target == this)
        return;
    CopyTemplatePart(target, flags);
    // Uses the virtual setter rather than the field, so a target of this class in mode 0 also gets
    // its end keys made equal.
    target->SetChangingMode(m_ChangingMode, true);
    // A flags value containing 2 leaves the target's own wording choice alone.
    if (!(flags & 2))
        if (auto* t = dynamic_cast<CParameterComplexBool*>(target))
            t->m_YesNoTexts = m_YesNoTexts;
}

void CParameterComplexBool::GetKeyValue(int index, bool* out) const {
    if (out)
        *out = GetKeyValueAt(index);
}

void CParameterComplexBool::SetKeyValue(int index, bool value) {
    SetKeyValueAt(index, value);
}

void CParameterComplexBool::ApplyCurrentValue() {
    if (m_Points.empty())
        return;
    m_Points.front()->m_Value = m_CurrentValue;
    m_Points.back()->m_Value = m_CurrentValue;
    // Both ends were just made equal, so the mode is written directly; keys between them keep
    // their old values.
    m_ChangingMode = 0;
    SetItemBool(m_CurrentValue);
}

void CParameterComplexBool::SetChangingMode(int mode, bool refresh) {
    CBaseParameter::SetChangingMode(mode, refresh);
    // Tests the field, not the argument, so the mode the base class settled on decides.
    if (m_ChangingMode == 0)
        MakeEndsEqual(true);
}

int GetIntParamValueAt(const CBaseParameter* parameter, int time, int duration) {
    const auto* p = dynamic_cast<const CParameterComplexBool*>(parameter);
    // Null or a parameter of another kind fails the cast and reads as 0.
    return p && EvaluateBoolAt(*p, {time, duration}) ? 1 : 0;
}

double GetIntParamValueAtD(const CBaseParameter* parameter, int time, int duration) {
    return BoolToDouble(GetIntParamValueAt(parameter, time, duration) != 0);
}

bool ParseBoolText(const std::string& text) {
    std::size_t b = 0, e = text.size();
    // The cast to unsigned char is needed because isspace is undefined for negative char values,
    // which non-ASCII text can yield.
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    std::string t = text.substr(b, e - b);
    std::string lower = t;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "yes")
        return true;
    // Parsing stops at the first character that is no digit: "2x" is true, while "0", "true" and
    // an empty text are false.
    return std::strtol(t.c_str(), nullptr, 10) != 0;
}

std::string FormatBoolText(bool value, bool yesNo) {
    if (yesNo)
        return value ? GetParamSettings().GetYesWord() : GetParamSettings().GetNoWord();
    return qc::base::CLanguageManager::Instance().GetStringByKey(
        value ? "Common.Enabled" : "Common.Disabled", value ? "Enabled" : "Disabled");
}
