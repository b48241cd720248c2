#pragma once
// The text (kind 9) and the list of parameters an object created at run time (kind 11).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/params/BaseParameter.h"

class CParameterText : public CBaseParameter {
public:
    CParameterText(CBaseParameter* parent, const std::string& text, const char* keyName,
                   const char* caption = nullptr, const char* description = nullptr,
                   const char* tooltip = nullptr);
    std::unique_ptr<CBaseParameter> Clone() const override;
    void CopyFrom(CBaseParameter* target, int flags) const override;
    int GetKeyPointCount() const override { return 1; }
    using CBaseParameter::GetKeyValue;
    using CBaseParameter::SetKeyValue;
    void GetKeyValue(int /*index*/, std::string* out) const override { *out = m_Text; }
    void SetKeyValue(int /*index*/, const std::string& value) override { m_Text = value; }
    void ApplyCurrentValue() override;
    void ShowKeyValue() override;
    void CreateGridItem(const GridRefreshContext& context) override;
    void SetGridItemOption(int value) override;
    bool LoadLegacy(CPropertiesReader& objectSet) override;
    bool LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) override;
    bool SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) override;

    // A secret text is stored sealed for the user (the key name is its purpose) and opened when
    // loaded; one that does not open (another user's, damaged) loads empty, with a warning. Its
    // grid row is marked secret.
    void SetSecret(bool secret) { m_Secret = secret; }
    bool IsSecret() const { return m_Secret; }

    std::string GetText() const { return m_Text; }
    const std::string& GetCurrentText() const { return m_CurrentText; }
    void SetCurrentText(const std::string& text) { m_CurrentText = text; }

private:
    std::string m_CurrentText;
    std::string m_Text;
    bool m_Secret = false;
};

// Each entry names a parameter that the object created at run time, by its parent's key and its own
// key, so that the object can create it again when it is loaded. No row, no base values stored.
class CParameterVar : public CBaseParameter {
public:
    explicit CParameterVar(const char* keyName);
    std::unique_ptr<CBaseParameter> Clone() const override;
    void CopyFrom(CBaseParameter* target, int flags) const override;
    bool LoadLegacy(CPropertiesReader& objectSet) override;
    bool LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) override;
    bool SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) override;

    void AddParameter(const CBaseParameter& parameter);
    int GetParametersCount() const { return static_cast<int>(m_Entries.size()); }
    const std::string& GetParameterName(std::size_t index) const {
        return m_Entries.at(index).name;
    }
    const std::string& GetParentName(std::size_t index) const { return m_Entries.at(index).parent; }
    // Removes an entry; later entries move up. An index past the end changes nothing.
    void RemoveParameter(std::size_t index);
    void ClearParameters() { m_Entries.clear(); }
    void IncrementMaxValue() { ++m_ItemCounter; }
    void SetMaxValue(std::int32_t value) { m_ItemCounter = value; }
    std::int32_t GetMaxValue() const { return m_ItemCounter; }

private:
    struct Entry {
        std::string parent;
        std::string name;
    };
    bool Load(CPropertiesReader& reader, const std::string& prefix);

    std::vector<Entry> m_Entries;
    std::int32_t m_ItemCounter = 0;
};
