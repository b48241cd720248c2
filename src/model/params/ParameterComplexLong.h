#pragma once
// The key-framed integer (kind 6): the usual numeric setting of effects and objects, a whole number
// in stored units (shown value × divider) animated by key points in the five changing modes.

#include <cstdint>
#include <string>

#include "model/params/ComplexNumber.h"
#include "model/params/Evaluation.h"

class CParameterComplexLong : public CComplexNumberParameter<std::int32_t> {
public:
    CParameterComplexLong(CBaseParameter* parent, std::int32_t value, const char* keyName,
                          const char* caption = nullptr, const char* description = nullptr,
                          const char* tooltip = nullptr);
    CParameterComplexLong(CBaseParameter* parent, const Pair& value, const char* keyName,
                          const char* caption = nullptr, const char* description = nullptr,
                          const char* tooltip = nullptr);

    std::unique_ptr<CBaseParameter> Clone() const override;
    bool GetIntRange(int* min, int* max) const override;
    std::string FormatCurrentValue() const override;
    using CBaseParameter::GetKeyValue;
    using CBaseParameter::SetKeyValue;
    void GetKeyValue(int index, std::int32_t* out) const override;
    void SetKeyValue(int index, std::int32_t value) override;
    void RecalcCurves() override;
    bool LoadLegacy(CPropertiesReader& objectSet) override;
    bool LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) override;
    bool SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) override;
    void CreateGridItem(const GridRefreshContext& context) override;
    void UpdateGridItem() override;
    CBaseParameter* SetRange(std::int32_t min, std::int32_t max) override;
    // Every key point takes its value as its drag origin (the start of a canvas drag).
    void RememberKeyValues();
};

// Values at a frame of an owner lasting `duration` frames (the parameter must be kind 6; other
// parameters give 0).
double GetLongParamValueAt(const CBaseParameter* parameter, int time, int duration);
double GetLongParamScaledAt(const CBaseParameter* parameter, int time, int duration);
int GetLongParamIntAt(const CBaseParameter* parameter, int time, int duration);
std::uint8_t GetLongParamByteAt(const CBaseParameter* parameter, int time, int duration);
// A transfer curve over the key span (key frames position × length, no end-frame rule).
double GetLongParamCurveAt(const CBaseParameter* parameter, int position, int length);
double EvaluateLongParamWith(const CBaseParameter* parameter, const ParameterEvaluationContext& c);
int EvaluateLongParamIntWith(const CBaseParameter* parameter, const ParameterEvaluationContext& c);
int RoundLongValue(const CBaseParameter* parameter, double x);
void GetStartEndIntValues(const CBaseParameter* parameter, int* first, int* last);
void SetStartEndValuesRaw(CBaseParameter* parameter, int first, int last);
void SetConstantValue(CBaseParameter* parameter, int value);
// round(number at the start of the text × GetDivider), halves away from zero.
int ParseScaledLong(const CBaseParameter* parameter, const std::string& text);
