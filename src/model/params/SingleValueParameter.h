#pragma once
// What the single-value kinds share (check box, check-box category, colour, long, enumeration,
// duration): one key at position 0 that holds the value, the current value written into it by
// ApplyCurrentValue, and the stored "StretchMode" and "ParamValue".

#include <cstdint>
#include <string>

#include "model/params/BaseKeyPoints.h"

// How "ParamValue" is stored for a value type: integers and colours as 32-bit integers (colours
// through the unsigned writer), durations as doubles; a missing value reads as 0.
template <class T> struct StoredParamValue {
    static bool Write(CPropertiesWriter& w, const std::string& name, T v) {
        return w.WriteInt(name, static_cast<std::int32_t>(v));
    }
    static T Read(CPropertiesReader& r, const std::string& name) {
        std::int32_t v = 0;
        r.ReadInt(name, &v);
        return static_cast<T>(v);
    }
};
template <> struct StoredParamValue<std::uint32_t> {
    static bool Write(CPropertiesWriter& w, const std::string& name, std::uint32_t v) {
        return w.WriteUInt(name, v);
    }
    static std::uint32_t Read(CPropertiesReader& r, const std::string& name) {
        std::int32_t v = 0;
        r.ReadInt(name, &v);
        return static_cast<std::uint32_t>(v);
    }
};
template <> struct StoredParamValue<double> {
    static bool Write(CPropertiesWriter& w, const std::string& name, double v) {
        return w.WriteDouble(name, v);
    }
    static double Read(CPropertiesReader& r, const std::string& name) {
        double v = 0;
        r.ReadDouble(name, &v);
        return v;
    }
};

template <class TValue>
class CSingleValueParameter : public CBaseKeyPoints<CParameterEmpty, TValue, TValue> {
    using Base = CBaseKeyPoints<CParameterEmpty, TValue, TValue>;

public:
    // withKey: the kind keeps its value in a key at position 0 (every single-value kind but the
    // plain category).
    CSingleValueParameter(CBaseParameter* parent, TValue value, const char* keyName,
                          const char* caption, const char* description, const char* tooltip,
                          bool withKey = true)
        : Base(parent, value, keyName, caption, description, tooltip) {
        if (withKey)
            this->AddKeyPoint(0.0, value);
    }

    using CBaseParameter::GetKeyValue;
    using CBaseParameter::SetKeyValue;
    void GetKeyValue(int index, TValue* out) const override { *out = this->GetKeyValueAt(index); }
    void SetKeyValue(int index, TValue value) override { this->SetKeyValueAt(index, value); }

    // A single value never animates.
    bool IsAnimated() const override { return false; }

    // The value of key 0 (the value type's zero without a key).
    TValue GetValue() const { return this->GetKeyValueAt(0); }

    void ApplyCurrentValue() override {
        if (!this->m_Points.empty())
            this->m_Points.front()->m_Value = this->m_CurrentValue;
    }

    bool LoadLegacy(CPropertiesReader& objectSet) override {
        const bool result = CBaseParameter::LoadLegacy(objectSet);
        objectSet.ReadInt(this->m_KeyName + "StretchMode", &this->m_StretchMode);
        if (m_StoresValue && m_LegacyValue)
            SetStoredValue(
                StoredParamValue<TValue>::Read(objectSet, this->m_KeyName + "ParamValue"));
        return result;
    }
    bool LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) override {
        const bool result = CBaseParameter::LoadParameter(storage, ownSet);
        ownSet.ReadInt("StretchMode", &this->m_StretchMode);
        if (m_StoresValue)
            SetStoredValue(StoredParamValue<TValue>::Read(ownSet, "ParamValue"));
        return result;
    }
    bool SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) override {
        bool ok = CBaseParameter::SaveParameter(storage, ownSet);
        ok = ownSet.WriteInt("StretchMode", this->m_StretchMode) && ok;
        if (m_StoresValue)
            ok = StoredParamValue<TValue>::Write(ownSet, "ParamValue", GetValue()) && ok;
        return ok;
    }

protected:
    // Whether "ParamValue" is stored at all, and whether the older form has it.
    void SetStoredValueForms(bool stored, bool legacy) {
        m_StoresValue = stored;
        m_LegacyValue = legacy;
    }

private:
    void SetStoredValue(TValue v) {
        if (this->m_Points.empty())
            this->AddKeyPoint(0.0, v);
        else
            this->m_Points.front()->m_Value = v;
    }

    bool m_StoresValue = true;
    bool m_LegacyValue = true;
};
