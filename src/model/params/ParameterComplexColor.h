#pragma once
// The key-framed colour (kind 15): a colour (red in the low byte) that changes over the owner's
// duration, blended channel by channel, with Bezier timing in the curve modes.

#include <cstdint>
#include <optional>
#include <string>

#include "model/params/BaseKeyPoints.h"
#include "model/params/Evaluation.h"

class CParameterComplexColor
    : public CBaseKeyPoints<CParameterColorPoints, std::uint32_t, std::uint32_t> {
public:
    CParameterComplexColor(CBaseParameter* parent, std::uint32_t color, const char* keyName,
                           const char* caption = nullptr, const char* description = nullptr,
                           const char* tooltip = nullptr);

    std::unique_ptr<CBaseParameter> Clone() const override;
    void CopyFrom(CBaseParameter* target, int flags) const override;
    std::string FormatCurrentValue() const override;
    using CBaseParameter::GetKeyValue;
    using CBaseParameter::SetKeyValue;
    void GetKeyValue(int index, std::uint32_t* out) const override;
    void SetKeyValue(int index, std::uint32_t value) override;
    bool IsEqual(const CBaseParameter& other) const override;
    void RecalcCurves() override;
    void ApplyCurrentValue() override;
    void ShowKeyValue() override;
    void SetChangingMode(int mode, bool refresh) override;
    void CreateGridItem(const GridRefreshContext& context) override;
    void RefreshItemAtTime(const GridRefreshContext& context) override;
    void SetGridItemOption(int value) override;
    void UpdateGridItem() override {}
    // The colour row or its RGB sub-row.
    bool OwnsGridItem(const IGridItem* item) const override;
    CBaseParameter* SetRange(std::uint32_t min, std::uint32_t max) override;
    bool LoadLegacy(CPropertiesReader& objectSet) override;
    bool LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) override;
    bool SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) override;

    void SetStartEndColors(std::uint32_t first, std::uint32_t last) {
        SetStartEndValues(first, last);
    }

    int& SegmentHint() const { return m_ColorKeyHint; }

private:
    mutable int m_ColorKeyHint = -1;
};

std::uint32_t GetColorParamValueAt(const CBaseParameter* parameter, int time, int duration);
double GetColorParamRawAt(const CBaseParameter* parameter, int time, int duration);
// "#RRGGBB" or "RRGGBB" into a colour with red in the low byte (0 when it is not hexadecimal).
std::uint32_t ParseColorText(const std::string& text);
// Rounded (halves away from zero) and kept inside 0 .. 0xFFFFFF.
std::uint32_t ClampColorValue(double value);
// "#RRGGBB" of a colour with red in the low byte.
std::string FormatColorText(std::uint32_t color);
