#pragma once
// The plain colour (kind 8): one colour (red in the low byte) in key 0, never animated.

#include <cstdint>
#include <memory>
#include <string>

#include "model/params/SingleValueParameter.h"

class CParameterColor : public CSingleValueParameter<std::uint32_t> {
public:
    CParameterColor(CBaseParameter* parent, std::uint32_t color, const char* keyName,
                    const char* caption = nullptr, const char* description = nullptr,
                    const char* tooltip = nullptr);
    std::unique_ptr<CBaseParameter> Clone() const override;
    std::string FormatCurrentValue() const override;
    void CreateGridItem(const GridRefreshContext& context) override;
    void SetGridItemOption(int value) override;
    void ApplyCurrentValue() override;
    void ShowKeyValue() override;
};
