#pragma once
// The key-framed double (kind 7): positions, angles and levels that follow trajectories and Bezier
// curves, also at fractional times.

#include <cstdint>
#include <string>

#include "model/params/ComplexNumber.h"
#include "model/params/Evaluation.h"

class CParameterComplexDouble : public CComplexNumberParameter<double> {
public:
    CParameterComplexDouble(CBaseParameter* parent, double value, const char* keyName,
                            const char* caption = nullptr, const char* description = nullptr,
                            const char* tooltip = nullptr);
    CParameterComplexDouble(CBaseParameter* parent, const Pair& value, const char* keyName,
                            const char* caption = nullptr, const char* description = nullptr,
                            const char* tooltip = nullptr);

    std::unique_ptr<CBaseParameter> Clone() const override;
    bool GetDoubleRange(double* min, double* max) const override;
    std::string FormatCurrentValue() const override;
    using CBaseParameter::GetKeyValue;
    using CBaseParameter::SetKeyValue;
    void GetKeyValue(int index, double* out) const override;
    void SetKeyValue(int index, double value) override;
    void RecalcCurves() override;
    int GetDisplayDivider() const override {
        return m_DisplayDivider > 0 ? m_DisplayDivider : m_Divider;
    }
    bool LoadLegacy(CPropertiesReader& objectSet) override;
    bool LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) override;
    bool SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) override;
    void CreateGridItem(const GridRefreshContext& context) override;
    void UpdateGridItem() override;
    CBaseParameter* SetRange(double min, double max) override;

    CParameterComplexDouble* SetDisplayDivider(int divider) {
        m_DisplayDivider = static_cast<std::int16_t>(divider);
        return this;
    }
    // Copies each key point's value into its drag origin (the start of an interactive move).
    void RememberKeyValues();
    // Rounded to tenths (divider up to 10) or to 1 / divider, halves away from zero.
    double RoundValue(double value) const;
    // Optionally rounded, then kept inside the range. Without a range the value is returned as it
    // is (a range of 0..0 would turn every value into 0).
    double ClampValue(double value, bool round) const;

private:
    std::int16_t m_DisplayDivider = 0;
};

double GetDoubleParamValueAt(const CBaseParameter* parameter, int time, int duration);
double GetDoubleParamAtFraction(const CBaseParameter* parameter, double time, int duration);
// The number at the start of a text (leading blanks skipped; 0 when there is none).
double ParseDoubleText(const std::string& text);
