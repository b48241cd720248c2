/*
 * Converts between the text of a buddy edit and integer grid positions, where a position is the
 * value times the scale: at scale 100 the text "1.25" is position 125. An arrow click parses the
 * text, adds the step, limits the result to the range and writes the text back. SetPos also writes
 * the text but moves the control's own position as well. Changes of range, scale or format end in
 * Refresh, which reads the text and writes it again in the new form.
 */
#include "ui/controls/NumSpinCtrl.h"

#include <locale.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/Log.h"

namespace qc::ui {

namespace {

// Numbers are read and printed in the C locale whatever the toolkit set for the process, so a
// field reads back what it printed.
class CLocaleScope {
public:
    CLocaleScope() {
        // Made once and kept for the life of the process. If it cannot be made, m_previous stays
        // null and the destructor leaves the locale alone.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (c)
            m_previous = uselocale(c);
    }
    ~CLocaleScope() {
        if (m_previous)
            uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

std::string Print(const char* format, double value) {
    CLocaleScope c;
    char small[64];
    const int n = std::snprintf(small, sizeof small, format, value);
    if (n < 0)
        return {};
    if (size_t(n) < sizeof small)
        return std::string(small, size_t(n));
    // The first snprintf reported the full length, so the second pass has room for all of it. The
    // extra character holds the terminator and is cut off again.
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, value);
    out.resize(size_t(n));
    return out;
}

// Whether a printf format holds exactly one conversion and that one takes a double.
bool IsSingleDoubleFormat(const std::string& format) {
    // Walks flags, width, precision and an optional "l" before the conversion letter. "%.2f mm"
    // passes; "100%%" holds no conversion and fails; "%*f" fails because "*" would take an
    // argument of its own.
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]))
            ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                ++i;
        }
        if (i < format.size() && format[i] == 'l')
            ++i;
        if (i >= format.size() || !std::strchr("eEfFgGaA", format[i]))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

void StripTrailing(std::string& text, char c) {
    while (!text.empty() && text.back() == c)
        text.pop_back();
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CNumSpinCtrl, wk::SpinButton)
WK_ON_NOTIFY_REFLECT_EX(wk::UDN_DELTAPOS, OnDeltaPos)
WK_END_MESSAGE_MAP()

CNumSpinCtrl::CNumSpinCtrl() {
    // Read in the same locale that Print uses, so that FormatValue finds the symbol it has to trim
    // at.
    CLocaleScope c;
    if (const lconv* lc = localeconv(); lc && lc->decimal_point && lc->decimal_point[0])
        m_cDecimalSymbol = lc->decimal_point[0];
}

void CNumSpinCtrl::PreSubclassWindow() {
    wk::SpinButton::PreSubclassWindow();
    // Attaching puts the range back to 0..100 and the step to 1, so both have to be set after it.
    // Scale, format and suffix are kept.
    SetRange32(0, 100);
    m_dStep = 1.0;
}

double CNumSpinCtrl::ParseNumber(const std::string& text) {
    CLocaleScope c;
    const double v = std::strtod(text.c_str(), nullptr);
    return std::isnan(v) ? 0.0 : v;
}

int CNumSpinCtrl::RoundToPos(double positions) {
    if (std::isnan(positions))
        return 0;
    // Saturated before the conversion, because a long beyond the 32-bit range would not keep its
    // value in an int.
    if (positions >= double(INT_MAX))
        return INT_MAX;
    if (positions <= double(INT_MIN))
        return INT_MIN;
    return int(std::lround(positions));
}

double CNumSpinCtrl::GetBuddyValue() const {
    const wk::HWND buddy = GetBuddy();
    if (!buddy)
        return 0.0;
    return ParseNumber(wk::GetWindowText(buddy));
}

int CNumSpinCtrl::GetPos() const {
    return RoundToPos(GetBuddyValue() * m_dScale);
}

int CNumSpinCtrl::SetPos(int pos) {
    int lo = 0, hi = 0;
    GetRange32(lo, hi);
    // Raised to lo first, then capped at hi: a reversed range gives hi.
    if (pos < lo)
        pos = lo;
    if (pos > hi)
        pos = hi;
    UpdateBuddyText(pos);
    return SetPos32(pos);
}

double CNumSpinCtrl::SetValue(double value) {
    const int previous = SetPos(RoundToPos(value * m_dScale));
    return previous / m_dScale;
}

void CNumSpinCtrl::SetRangeAndStep(int lo, int hi, double step) {
    m_dStep = step;
    SetRange32(lo, hi);
    Refresh();
}

void CNumSpinCtrl::SetScale(double scale, double step) {
    if (!std::isfinite(scale) || scale <= 0.0) {
        QC_LOG_WARNING("scale %g refused", scale);
        return;
    }
    // The number of decimals is the rounded log10 of the scale: 100 gives 2, while 0.01 gives -2,
    // which is raised to -1.
    m_dScale = scale;
    m_dStep = step;
    // Scales below 1 have no digits to show after the point: the automatic text serves them.
    m_nDecimals = std::max(-1, int(std::lround(std::log10(scale))));
    // The text is read again under the new scale: "1.5" at scale 100 becomes position 150, which
    // is then clamped into the unchanged range.
    Refresh();
}

void CNumSpinCtrl::SetFormat(const char* format) {
    m_strFormat = format ? format : "";
    if (!m_strFormat.empty() && !IsSingleDoubleFormat(m_strFormat)) {
        QC_LOG_ERROR("format \"%s\" does not take one number: not used", m_strFormat.c_str());
        m_strFormat.clear();
    }
    Refresh();
}

std::string CNumSpinCtrl::FormatValue(int pos) const {
    const double v = pos / m_dScale;
    if (m_nDecimals == -1)
        return Print("%g", v) + m_strSuffix;
    // "%g" decides whether an exponent is needed, and the text with fixed decimals follows it:
    // 2000000 with two decimals becomes "2.00e+06".
    const bool exponential = Print("%g", v).find('e') != std::string::npos;
    const std::string format = "%." + std::to_string(m_nDecimals) + (exponential ? "e" : "f");
    std::string text = Print(format.c_str(), v);
    // Without a decimal symbol nothing may be trimmed, or "100" would turn into "1".
    if (m_bTrimZeros && text.find(m_cDecimalSymbol) != std::string::npos) {
        // Only the mantissa is trimmed, so the zeros of the exponent survive: "2.50e+10" becomes
        // "2.5e+10".
        if (exponential) {
            const size_t e = text.find('e');
            std::string mantissa = text.substr(0, e);
            const std::string exponent = e == std::string::npos ? "" : text.substr(e);
            StripTrailing(mantissa, '0');
            StripTrailing(mantissa, m_cDecimalSymbol);
            text = mantissa + exponent;
        } else {
            StripTrailing(text, '0');
            StripTrailing(text, m_cDecimalSymbol);
        }
    }
    return text + m_strSuffix;
}

void CNumSpinCtrl::UpdateBuddyText(int pos) {
    const wk::HWND buddy = GetBuddy();
    if (!buddy)
        return;
    const std::string text =
        m_strFormat.empty() ? FormatValue(pos) : Print(m_strFormat.c_str(), pos / m_dScale);
    if (wk::GetWindowText(buddy) != text)
        wk::SetWindowText(buddy, text);
}

BOOL CNumSpinCtrl::OnDeltaPos(wk::NMHDR* hdr, LRESULT* result) {
    const auto* ud = reinterpret_cast<const wk::NMUPDOWN*>(hdr);
    int lo = 0, hi = 0;
    GetRange32(lo, hi);
    // Starts from the text, so a number just typed counts. With scale 10, step 5 and the text
    // "2.0", one click up gives 20 + 5 = 25, shown as 2.5.
    int pos = RoundToPos(ud->iDelta * m_dStep + GetBuddyValue() * m_dScale);
    const bool wrap = (GetStyle() & wk::UDS_WRAP) != 0;
    // Only the bound in the direction of travel is tested: in a range of 0..100, a click down from
    // a typed 150 goes to 149 and not to 100.
    if (ud->iDelta < 0 && pos < lo)
        pos = wrap ? hi : lo;
    else if (ud->iDelta >= 0 && pos > hi)
        pos = wrap ? lo : hi;
    UpdateBuddyText(pos);
    *result = 0;
    return FALSE; // the edit's parent sees the arrow too
}

} // namespace qc::ui
