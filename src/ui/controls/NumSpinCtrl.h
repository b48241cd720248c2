#pragma once
// The up-down button of a numeric field. It keeps the field's scale, step and text format: the
// value shown is position / scale, printed with the decimals the scale gives, an optional unit
// suffix and optional trimming of trailing zeros. The buddy edit's text is the authority: every
// read parses it; the up-down control's 32-bit range is the grid values are clamped on.

#include <string>

#include "platform/window/core/Controls.h"

namespace qc::ui {

class CNumSpinCtrl : public wk::SpinButton {
public:
    CNumSpinCtrl();

    // Stores the step, sets the range, then snaps the text's position into it and rewrites it.
    void SetRangeAndStep(int lo, int hi, double step);
    // Positions per value unit and per arrow click; the value shown stays the same. A scale that is
    // not a positive number is refused (nothing changes).
    void SetScale(double scale, double step);
    // A printf format taking the value (a double) in place of the automatic text (no suffix then);
    // null or empty: the automatic text. A format that does not hold exactly one floating-point
    // conversion is refused and logged (the automatic text is used).
    void SetFormat(const char* format);
    void SetSuffix(const std::string& suffix) { m_strSuffix = suffix; }
    const std::string& GetSuffix() const { return m_strSuffix; }

    // Clamps into the range, rewrites the text and sets the up-down position; returns the position
    // the up-down control held before.
    int SetPos(int pos);
    // lround(value * scale), then as SetPos; returns the previous position / scale.
    double SetValue(double value);
    // lround(text value * scale), not clamped.
    int GetPos() const;
    double GetStep() const { return m_dStep; }
    double GetScale() const { return m_dScale; }
    int GetDecimals() const { return m_nDecimals; }

    // The text of a position: the format or the automatic text with the suffix.
    std::string FormatValue(int pos) const;
    // Writes the text of a position into the buddy, only when it differs from what it shows.
    void UpdateBuddyText(int pos);
    // The number at the start of the buddy's text (0 without a number or without a buddy).
    double GetBuddyValue() const;

    // Strip trailing zeros (then a trailing decimal symbol) from the number.
    int m_bTrimZeros = 0;

    // The text-to-number conversion of the C run time in the C locale: leading blanks, sign,
    // digits, decimal point, exponent; what follows is ignored; no number gives 0 (so does NaN).
    static double ParseNumber(const std::string& text);
    // A position from a value in positions, rounded half away from zero and saturated to the 32-bit
    // range (NaN gives 0).
    static int RoundToPos(double positions);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void PreSubclassWindow() override;
    BOOL OnDeltaPos(wk::NMHDR* hdr, LRESULT* result);

private:
    void Refresh() { SetPos(GetPos()); }

    double m_dStep = 1.0;
    double m_dScale = 1.0;
    int m_nDecimals = -1;
    std::string m_strFormat;
    std::string m_strSuffix;
    char m_cDecimalSymbol = '.';
};

} // namespace qc::ui
