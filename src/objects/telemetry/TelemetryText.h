#pragma once
// CTelemetryTextObject (class id 44): a rich text that shows one number, its key-framed "Data",
// formatted by a printf-style pattern with sign options and a postfix. A telemetry control that
// holds it writes the key points of "Data" from its series and may set the postfix to its unit.

#include <optional>
#include <string>
#include <string_view>

#include "model/params/ParamDeclaration.h"
#include "objects/text/AdvTextObject.h"

namespace qc::telemetry {

// The declared settings of the telemetry text, one row each in grid order, and its rows by name.
// The pattern's default text ("%0.2f") is set when the rows are built.
namespace telemetrytext {
using namespace qc::params;
// clang-format off
inline constexpr ParamDeclaration kTelemetryTextRows[] = {
    Category("TTSettings").TextKey("TelemetryText.Settings", "Telemetry text settings").Expanded(),
    KeyedReal("TTData", 0).Range(-1000000, 1000000).Edit(6).TextKey("TelemetryText.Data", "Data"),
    DeclareRow("TTFormat", kParamText, 0).Texts(28305, "Pattern"),
    Switch("TTUsePostfix", false).TextKey("TelemetryText.Postfix", "Allow set postfix")
        .Under("TTFormat"),
    DeclareRow("TTPostfix", kParamText, 0).TextKey("TelemetryText.PostfixText", "Postfix")
        .Under("TTFormat"),
    Switch("TTAddSpace", true).TextKey("TelemetryText.AddSpace", "Add space").Under("TTFormat"),
    Category("TTShowSign", false).Texts(28307, "Show sign").Under("TTSettings"),
    Switch("TTShowMinus", true).Texts(28308, "Show minus").Under("TTShowSign"),
    Switch("TTShowPlus", false).Texts(28309, "Show plus").Under("TTShowSign"),
    Switch("TTShowPlusForZero", false).Texts(28310, "Show plus for zero").Under("TTShowSign"),
    Switch("TTAllowEffects", false).TextKey("TelemetryText.UseEffects", "Use effects"),
    Switch("TTAllowCurveText", false).TextKey("TelemetryText.UseCurve", "Use curve"),
};
// clang-format on
inline constexpr const char* kDefaultPattern = "%0.2f";
inline constexpr const ParamDeclaration& kData = RowOf(kTelemetryTextRows, "TTData");
inline constexpr const ParamDeclaration& kFormat = RowOf(kTelemetryTextRows, "TTFormat");
inline constexpr const ParamDeclaration& kUsePostfix = RowOf(kTelemetryTextRows, "TTUsePostfix");
inline constexpr const ParamDeclaration& kPostfix = RowOf(kTelemetryTextRows, "TTPostfix");
inline constexpr const ParamDeclaration& kAddSpace = RowOf(kTelemetryTextRows, "TTAddSpace");
inline constexpr const ParamDeclaration& kShowMinus = RowOf(kTelemetryTextRows, "TTShowMinus");
inline constexpr const ParamDeclaration& kShowPlus = RowOf(kTelemetryTextRows, "TTShowPlus");
inline constexpr const ParamDeclaration& kShowPlusForZero =
    RowOf(kTelemetryTextRows, "TTShowPlusForZero");
inline constexpr const ParamDeclaration& kAllowEffects =
    RowOf(kTelemetryTextRows, "TTAllowEffects");
inline constexpr const ParamDeclaration& kAllowCurveText =
    RowOf(kTelemetryTextRows, "TTAllowCurveText");
} // namespace telemetrytext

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
    static const ObjectClass kClass;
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
