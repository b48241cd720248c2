#include "model/params/ParameterText.h"

#include "model/params/KeyStreams.h"
#include "platform/credentials/Credentials.h"
#include "platform/win/Log.h"

namespace {

// The stored form of a secret text: sealed for the user; nothing when it cannot be sealed.
std::string SealedForm(const std::string& text, const std::string& purpose) {
    if (auto sealed = qc::credentials::SealText(text, purpose))
        return *sealed;
    QC_LOG_WARNING("The secret text %s cannot be protected for this user; it is not stored",
                   purpose.c_str());
    return {};
}

std::string OpenedForm(const std::string& stored, const std::string& purpose) {
    return qc::credentials::OpenText(stored, purpose).text;
}

} // namespace

CParameterText::CParameterText(CBaseParameter* parent, const std::string& text, const char* keyName,
                               const char* caption, const char* description, const char* tooltip)
    : CBaseParameter(parent, keyName, caption, description, tooltip), m_CurrentText(text),
      m_Text(text) {
    m_Kind = kParamText;
}

std::unique_ptr<CBaseParameter> CParameterText::Clone() const {
    auto p = std::make_unique<CParameterText>(m_Parent, m_CurrentText, m_KeyName.c_str(),
                                              m_Caption.c_str(), m_Description.c_str(),
                                              m_Tooltip.c_str());
    CopyFrom(p.get(), 0);
    return p;
}

void CParameterText::CopyFrom(CBaseParameter* target, int flags) const {
    CBaseParameter::CopyFrom(target, flags);
    if (auto* t = dynamic_cast<CParameterText*>(target); t && t != this) {
        t->m_CurrentText = m_CurrentText;
        t->m_Text = m_Text;
        t->m_Secret = m_Secret;
    }
}

bool CParameterText::LoadLegacy(CPropertiesReader& objectSet) {
    const bool result = CBaseParameter::LoadLegacy(objectSet);
    objectSet.ReadString(m_KeyName + "TextValue", &m_Text);
    if (m_Secret)
        m_Text = OpenedForm(m_Text, m_KeyName);
    return result;
}

bool CParameterText::LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) {
    const bool result = CBaseParameter::LoadParameter(storage, ownSet);
    ownSet.ReadString("TextValue", &m_Text);
    if (m_Secret)
        m_Text = OpenedForm(m_Text, m_KeyName);
    return result;
}

bool CParameterText::SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) {
    const bool ok = CBaseParameter::SaveParameter(storage, ownSet);
    return ownSet.WriteString("TextValue", m_Secret ? SealedForm(m_Text, m_KeyName) : m_Text) && ok;
}

CParameterVar::CParameterVar(const char* keyName)
    : CBaseParameter(nullptr, keyName, nullptr, nullptr, nullptr) {
    m_Kind = kParamVar;
}

std::unique_ptr<CBaseParameter> CParameterVar::Clone() const {
    auto p = std::make_unique<CParameterVar>(m_KeyName.c_str());
    CopyFrom(p.get(), 0);
    return p;
}

void CParameterVar::CopyFrom(CBaseParameter* target, int flags) const {
    CBaseParameter::CopyFrom(target, flags);
    if (auto* v = dynamic_cast<CParameterVar*>(target)) {
        v->m_ItemCounter = m_ItemCounter;
        if (v != this)
            v->m_Entries = m_Entries;
    }
}

void CParameterVar::AddParameter(const CBaseParameter& parameter) {
    m_Entries.push_back({parameter.GetParentKey(), parameter.GetKeyName()});
}

void CParameterVar::RemoveParameter(std::size_t index) {
    if (index < m_Entries.size())
        m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CParameterVar::Load(CPropertiesReader& reader, const std::string& prefix) {
    reader.ReadInt(prefix + "MaxValue", &m_ItemCounter);
    std::int32_t count = 0;
    reader.ReadInt(prefix + "ParametersCount", &count);
    m_Entries.clear();
    // A negative count is none; a huge one is held to what a list can sensibly name.
    const std::size_t n = CapStoredCount(count, 0);
    for (std::size_t i = 0; i < n; ++i) {
        Entry e;
        const std::string index = std::to_string(i);
        reader.ReadString(prefix + "ParameterName" + index, &e.name);
        reader.ReadString(prefix + "ParentName" + index, &e.parent);
        m_Entries.push_back(std::move(e));
    }
    return true;
}

bool CParameterVar::LoadLegacy(CPropertiesReader& objectSet) {
    return Load(objectSet, m_KeyName);
}

bool CParameterVar::LoadParameter(CStorageReader&, CPropertiesReader& ownSet) {
    return Load(ownSet, "");
}

bool CParameterVar::SaveParameter(CStorageWriter&, CPropertiesWriter& ownSet) {
    bool ok = ownSet.WriteInt("MaxValue", m_ItemCounter);
    ok = ownSet.WriteInt("ParametersCount", static_cast<std::int32_t>(m_Entries.size())) && ok;
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        const std::string index = std::to_string(i);
        ok = ownSet.WriteString("ParameterName" + index, m_Entries[i].name) && ok;
        ok = ownSet.WriteString("ParentName" + index, m_Entries[i].parent) && ok;
    }
    return ok;
}
