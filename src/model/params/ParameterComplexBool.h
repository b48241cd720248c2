#pragma once
// The key-framed bool (kind 16): an on/off setting that may change over the owner's duration, one
// byte per key.

#include <cstdint>
#include <string>

#include "model/params/BaseKeyPoints.h"
#include "model/params/Evaluation.h"

class CParameterComplexBool : public CBaseKeyPoints<CParameterEmptyBool, bool, bool> {
public:
    CParameterComplexBool(CBaseParameter* parent, bool value, const char* keyName,
                          const char* caption = nullptr, const char* description = nullptr,
                          const char* tooltip = nullptr);

    std::unique_ptr<CBaseParameter> Clone() const override;
    void CopyFrom(CBaseParameter* target, int flags) const override;
    std::string FormatCurrentValue() const override { return FormatIntValue(m_CurrentValue); }
    using CBaseParameter::GetKeyValue;
    using CBaseParameter::SetKeyValue;
    void GetKeyValue(int index, bool* out) const override;
    void SetKeyValue(int index, bool value) override;
    void ApplyCurrentValue() override;
    void ShowKeyValue() override;
    void SetChangingMode(int mode, bool refresh) override;
    void CreateGridItem(const GridRefreshContext& context) override;
    void RefreshItemAtTime(const GridRefreshContext& context) override;
    void SetGridItemOption(int value) override;
    void UpdateGridItem() override {} // the check box needs no re-formatting
    bool LoadLegacy(CPropertiesReader& objectSet) override;
    bool LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) override;
    bool SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) override;

    int GetYesNoTexts() const { return m_YesNoTexts; }
    void SetYesNoTexts(int v) { m_YesNoTexts = v; }
    int& SegmentHint() const { return m_SegmentHint; }

private:
    std::int32_t m_YesNoTexts = 1;
    mutable int m_SegmentHint = -1;
    std::int32_t m_Unused = -1;
};

// The value at a frame as 0 or 1, and as 1.0 or 0.0.
int GetIntParamValueAt(const CBaseParameter* parameter, int time, int duration);
double GetIntParamValueAtD(const CBaseParameter* parameter, int time, int duration);
// The application's yes/no word with yesNo, else the language texts "Common.Enabled" or
// "Common.Disabled".
std::string FormatBoolText(bool value, bool yesNo);
// Marker colours of the key buttons: green for true, red for false.
inline std::uint32_t BoolToMarkerColor(bool v) {
    return v ? 0x00FF00u : 0x0000FFu;
}
// True for a non-zero integer or "yes" in any case (surrounding blanks ignored).
bool ParseBoolText(const std::string& text);
