#pragma once
// CTelemetryTextObject (class id 44): a rich text that shows one number, its key-framed "Data",
// formatted by a printf-style pattern with sign options and a postfix. A telemetry control that
// holds it writes the key points of "Data" from its series and may set the postfix to its unit.

#include <optional>
#include <string>
#include <string_view>

#include "objects/text/AdvTextObject.h"

namespace qc::telemetry {

inline constexpr const char* kTelemetryTextPresets[3] = {"%0.0f", "%0.1f", "%0.2f"};

// Formats one number by a user's pattern without handing the pattern to printf: "%%" prints "%",
// and at most one conversion of f, F, e, E, g, G, a or A with the flags "-+ #0", a width and a
// precision of at most 100 each takes the number. Any other "%" sequence, and every conversion
// after the first, prints as it stands.
std::string FormatTelemetryValue(std::string_view pattern, double value);

// The sign rules: the number is |v| when minus is off and v < 0; a "+" goes in front of the first
// "%" when v > 0 and plus is on, or v = 0 and plus-for-zero is on.
struct TelemetrySignOptions {
    bool showMinus = true;
    bool showPlus = false;
    bool showPlusForZero = false;
};
std::string FormatTelemetryText(std::string_view pattern, double value,
                                const TelemetrySignOptions& sign, std::string_view postfix,
                                bool addSpace);

class CTelemetryTextObject : public CAdvTextObject {
public:
    CTelemetryTextObject();

    const char* GetRuntimeClassName() const override { return "CTelemetryTextObject"; }
    bool IsKindOf(std::string_view className) const override;
    CTelemetryTextObject* Clone(int flags) override;
    void AssignDefaultName() override;

    void PreparePreOwnBufferedImage() override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    void OnPropertyChanged() override;
    using CAdvTextObject::OnPropertyChanged;
    int GetRedrawFlags() override;

    // The text shown at a local frame.
    std::string TextAt(int localFrame) const;
    bool HasPostfix() const;
    void UpdateGridItems();

private:
    void CreateTelemetryParameters();
    std::optional<std::string> m_LastText;
    bool m_TextChanged = false;
};

} // namespace qc::telemetry
