#pragma once
// A time span or offset in milliseconds (kind 14), held as a double in key 0 and shown as a time
// code of the project's format. Never animated.

#include <memory>
#include <string>

#include "base/timecode/TimeCode.h"
#include "model/params/SingleValueParameter.h"

class CParameterDuration : public CSingleValueParameter<double> {
public:
    CParameterDuration(CBaseParameter* parent, double milliseconds, const char* keyName,
                       const char* caption = nullptr, const char* description = nullptr,
                       const char* tooltip = nullptr);
    std::unique_ptr<CBaseParameter> Clone() const override;
    bool GetDoubleRange(double* min, double* max) const override;
    std::string FormatCurrentValue() const override { return FormatDoubleValue(m_CurrentValue); }

    void CreateGridItem(const GridRefreshContext& context) override;
    void SetGridItemOption(int value) override;
    void ApplyCurrentValue() override;
    void ShowKeyValue() override;
    CBaseParameter* SetRange(double min, double max) override;
    // The row shows the time code of a value; the parameter is not changed.
    void ShowValue(double milliseconds);

    // The time-code format the row uses (replaced whenever the row is built).
    const qc::TimeCodeFormat& GetTimeCodeFormat() const { return m_TimeCodeFormat; }
    void SetTimeCodeFormat(const qc::TimeCodeFormat& format);
    // "+" before non-negative texts: set when the range allows negative values.
    bool IsSignedDisplay() const { return m_SignedDisplay; }
    // The time-code text of a value, with the "+" of the signed display.
    std::string FormatTimeText(double milliseconds) const;
    // A bound of the range in frames of the format: |v| × rate rounded up to whole frames, signed.
    int RangeBoundFrames(double milliseconds) const;

private:
    qc::TimeCodeFormat m_TimeCodeFormat;
    bool m_SignedDisplay = false;
};
