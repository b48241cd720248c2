/*
 * Builds, copies and fills the whole-number and enumeration parameters, and turns the fields of a
 * date row into seconds since 1970. Both kinds keep their value, limits and texts in the shared
 * single-value base; the enumeration adds a list of captioned values, which its three add methods
 * all fill through AddItem. Cloning constructs a new object from the value and texts, then leaves
 * the rest to CopyFrom.
 */
#include "model/params/ParameterLong.h"

#include "base/langstrings/LanguageManager.h"
#include "platform/win/Log.h"

CParameterLong::CParameterLong(CBaseParameter* parent, std::int32_t value, const char* keyName,
                               const char* caption, const char* description, const char* tooltip)
    : CSingleValueParameter(parent, value, keyName, caption, description, tooltip) {
    m_Kind = kParamLong;
}

std::unique_ptr<CBaseParameter> CParameterLong::Clone() const {
    auto p = std::make_unique<CParameterLong>(m_Parent, m_CurrentValue, m_KeyName.c_str(),
                                              m_Caption.c_str(), m_Description.c_str(),
                                              m_Tooltip.c_str());
    CopyFrom(p.get(), 0);
    return p;
}

bool CParameterLong::GetIntRange(int* min, int* max) const {
    *min = m_MinValue;
    *max = m_MaxValue;
    return true;
}

CParameterEnum::CParameterEnum(CBaseParameter* parent, std::int32_t value, const char* keyName,
                               const char* caption, const char* description, const char* tooltip)
    : CSingleValueParameter(parent, value, keyName, caption, description, tooltip) {
    m_Kind = kParamEnum;
}

std::unique_ptr<CBaseParameter> CParameterEnum::Clone() const {
    auto p = std::make_unique<CParameterEnum>(m_Parent, m_CurrentValue, m_KeyName.c_str(),
                                              m_Caption.c_str(), m_Description.c_str(),
                                              m_Tooltip.c_str());
    // Flags must stay 0 here: with bit 1 set, CopyFrom would return before the items and the clone
    // would have an empty list.
    CopyFrom(p.get(), 0);
    return p;
}

void CParameterEnum::CopyFrom(CBaseParameter* target, int flags) const {
    CSingleValueParameter::CopyFrom(target, flags);
    // The base copy has already run at this point, so a target of another kind misses only the
    // items.
    if (target == this || (flags & 1) || !target || target->GetKind() != kParamEnum)
        return;
    if (auto* e = dynamic_cast<CParameterEnum*>(target))
        e->m_Items = m_Items;
}

bool CParameterEnum::GetIntRange(int* min, int* max) const {
    *min = m_MinValue;
    *max = m_MaxValue;
    return true;
}

CParameterEnum* CParameterEnum::AddItem(const std::string& caption, std::int32_t value) {
    // Values are not checked for duplicates, so two captions may share one. Returning this lets
    // calls be chained.
    m_Items.push_back({caption, value});
    return this;
}

CParameterEnum* CParameterEnum::AddItemById(int stringId, std::int32_t value) {
    std::string caption;
    // The result of the look-up is not tested: without a text the item is still added, so the
    // indexes of later items do not shift.
    qc::base::CLanguageManager::Instance().TryGetStringById(static_cast<std::uint32_t>(stringId),
                                                            caption);
    return AddItem(caption, value);
}

CParameterEnum* CParameterEnum::AddItemByKey(const std::string& key, std::int32_t value) {
    std::string caption;
    qc::base::CLanguageManager::Instance().TryGetStringByKey(key, caption);
    return AddItem(caption, value);
}

bool CParameterEnum::HasItemValue(std::int32_t value) const {
    for (const Item& i : m_Items)
        if (i.value == value)
            return true;
    return false;
}

bool ConvertDateItemValue(const DateItemValue& date, std::int64_t* seconds) {
    if (!date.valid || date.year < 1900) {
        *seconds = 0;
        return true;
    }
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = date.hour;
    tm.tm_min = date.minute;
    tm.tm_sec = date.second;
    tm.tm_isdst = -1;
    if (date.year < 1970) {
        QC_LOG_WARNING("Date %04d-%02d-%02d is not representable", date.year, date.month, date.day);
        return false;
    }
    // mktime normalises fields that are out of range instead of failing, so 31 April becomes 1
    // May.
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) {
        QC_LOG_WARNING("Date %04d-%02d-%02d is not representable", date.year, date.month, date.day);
        return false;
    }
    *seconds = static_cast<std::int64_t>(t);
    return true;
}
