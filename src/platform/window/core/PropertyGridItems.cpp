/*
 * Keeps a typed value and its display text in step for property rows. A typed setter stores the
 * value and then writes the text through PGItem::SetValue, named in full so that the row's own
 * override is not entered again. Incoming text goes the other way: the SetValue override parses it
 * and, in the colour, size and date rows for instance, passes the result to the typed setter.
 * Colour and font rows also change through a modal dialog, whose result is put to OnAfterEdit
 * before it is applied. Choice and flags rows settle their text again once added to the grid, when
 * their constraints are known.
 */
#include "platform/window/core/PropertyGridItems.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/CommonDialogs.h"

namespace wk {

namespace {

// Scales a length given for 96 dpi, rounding to the nearest pixel by adding half the divisor: at
// 144 dpi, Sx(5) is (720 + 48) / 96 = 8.
int Sx(int n) {
    return (n * Dpi().x + 48) / 96;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    // The cast matters: std::isspace is undefined for a negative char, which a byte above 127 can
    // be.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// A check row of a flags item.
class FlagRow : public PGItemBool {
public:
    FlagRow(const std::string& caption, bool value, PGItemFlags* owner)
        : PGItemBool(caption, value), m_pOwner(owner) {}
    // The base OnValueChanged is not called here; the row takes the new text and leaves it to the
    // owner to rebuild the combined value and announce the change.
    void OnValueChanged(const std::string& value) override {
        SetValue(value);
        if (m_pOwner)
            m_pOwner->OnChildChanged();
    }
    PGItemFlags* m_pOwner;
};

} // namespace

// ---- yes/no ----

PGItemBool::PGItemBool(const std::string& caption, bool value) : PGItem(caption), m_bValue(value) {
    SetFlags(PGF_HASCOMBOBUTTON);
    // SetTrueFalseText does the rest of the setup: it adds the two constraints, writes the first
    // text and makes it the default.
    SetConstraintEdit(true);
    SetTrueFalseText(m_strTrue, m_strFalse);
}

void PGItemBool::SetBool(bool value) {
    m_bValue = value;
    PGItem::SetValue(value ? m_strTrue : m_strFalse);
}

void PGItemBool::SetTrueFalseText(const std::string& trueText, const std::string& falseText) {
    m_strTrue = trueText;
    m_strFalse = falseText;
    // The old pair must go first, or the drop-down would offer both the former and the new words.
    // SetBool then rewrites the text in the new words, and that text becomes the default, so a
    // call also resets the default to the current value.
    ClearConstraints();
    AddConstraint(m_strTrue, 1);
    AddConstraint(m_strFalse, 0);
    SetBool(m_bValue);
    SetDefaultValue(GetValue());
}

// Matching is exact, including case. Other text is read as a number, so "1" and "25" give true,
// while "0" and words that do not start with a number give false.
void PGItemBool::SetValue(const std::string& value) {
    if (value == m_strTrue)
        SetBool(true);
    else if (value == m_strFalse)
        SetBool(false);
    else
        SetBool(std::atoi(value.c_str()) != 0);
}

// ---- colour ----

PGItemColor::PGItemColor(const std::string& caption, COLORREF color) : PGItem(caption), m_clr(0) {
    SetFlags(PGF_HASEDIT | PGF_HASEXPANDBUTTON);
    SetColor(color);
    SetDefaultValue(GetValue());
}

std::string PGItemColor::ColorToText(COLORREF color) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%i; %i; %i", int(GetRValue(color)), int(GetGValue(color)),
                  int(GetBValue(color)));
    return buf;
}

// Leaves *color untouched when it returns false. The trailing %c catches leftovers: "1; 2; 3"
// converts three fields and is accepted, "1; 2; 3x" converts four and is not.
bool PGItemColor::TextToColor(const std::string& text, COLORREF* color) {
    const std::string t = Trim(text);
    int r = 0, g = 0, b = 0;
    char tail = 0;
    if (std::sscanf(t.c_str(), "%i; %i; %i%c", &r, &g, &b, &tail) == 3 ||
        std::sscanf(t.c_str(), "%i;%i;%i%c", &r, &g, &b, &tail) == 3) {
        // %i accepts signs as well as octal and hexadecimal forms, so the range is checked before
        // RGB would cut each part to a byte.
        if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
            return false;
        *color = RGB(r, g, b);
        return true;
    }
    std::string hex = t;
    if (!hex.empty() && hex[0] == '#')
        hex.erase(0, 1);
    // Exactly six digits are required, all checked before strtoul, so the number cannot overflow
    // or stop early.
    if (hex.size() != 6)
        return false;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    // The digits have red first but a COLORREF has red in its low byte, hence the unpacking:
    // "FF8000" gives 255, 128, 0, stored as 0x0080FF.
    const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
    *color = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return true;
}

void PGItemColor::SetColor(COLORREF color) {
    // Drops the top byte, so m_clr holds just the three parts that the text can express.
    m_clr = color & 0xFFFFFF;
    PGItem::SetValue(ColorToText(m_clr));
}

void PGItemColor::SetValue(const std::string& value) {
    // Text that cannot be read sets black; the previous colour is not kept.
    COLORREF c = 0;
    SetColor(TextToColor(value, &c) ? c : 0);
}

bool PGItemColor::OnDrawItemValue(PGDrawContext& ctx, const RECT& rcValue) {
    const int w = Sx(16);
    // At 96 dpi the swatch runs from 2 to 18 pixels after the left edge and the text starts at 22.
    RECT swatch{rcValue.left + Sx(2), rcValue.top + 2, rcValue.left + Sx(2) + w,
                rcValue.bottom - 2};
    ctx.dc.FillSolidRect(swatch, m_clr);
    ctx.dc.FrameRect(swatch, gfx::Brush::Solid(ctx.text));
    RECT t = rcValue;
    t.left = swatch.right + Sx(4);
    ctx.dc.DrawText(GetViewValue(), t,
                    gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS);
    return true;
}

// Must add up the same scaled terms as the swatch in OnDrawItemValue. Scaling 18 in one go could
// round differently and cover part of the swatch.
int PGItemColor::GetEditIndent() const {
    return Sx(2) + Sx(16); // the swatch's right edge
}

void PGItemColor::OnExpandButton() {
    // Holds a reference for the whole call, because the dialog runs its own message loop and the
    // callbacks reach the owner; either could release this row.
    PGItemRef hold(this);
    ColorDialog dlg(m_clr, CC_FULLOPEN, GetView());
    if (dlg.DoModal() != IDOK) {
        OnCancelEdit();
        return;
    }
    // The chosen colour travels as text, which loses nothing because TextToColor reads back what
    // ColorToText writes.
    std::string text = ColorToText(dlg.GetColor());
    if (OnAfterEdit(text))
        OnValueChanged(text);
}

// ---- choice ----

PGItemEnum::PGItemEnum(const std::string& caption, int value) : PGItem(caption), m_nValue(value) {
    SetFlags(PGF_HASCOMBOBUTTON);
    SetConstraintEdit(true);
}

void PGItemEnum::SetEnum(int value) {
    m_nValue = value;
    // A value without a matching constraint is still stored, with an empty text. That is the
    // normal state between construction and the adding of choices.
    const int i = FindConstraint(LPARAM(value));
    PGItem::SetValue(i >= 0 ? GetConstraint(i)->text : std::string());
}

// The first constraint with this label supplies the value. If none has it, the text is stored as
// given and m_nValue keeps its former number.
void PGItemEnum::SetValue(const std::string& value) {
    for (int i = 0; i < GetConstraintCount(); ++i)
        if (GetConstraint(i)->text == value) {
            m_nValue = int(GetConstraint(i)->data);
            break;
        }
    PGItem::SetValue(value);
}

void PGItemEnum::OnAddedToGrid() {
    SetEnum(m_nValue); // choices added after construction name the value now
}

// ---- number ----

PGItemNumber::PGItemNumber(const std::string& caption, long value)
    : PGItem(caption), m_nValue(value) {
    PGItem::SetValue(std::to_string(value));
    SetDefaultValue(GetValue());
}

void PGItemNumber::SetNumber(long value) {
    m_nValue = value;
    PGItem::SetValue(std::to_string(value));
}

// strtol reads the leading number and SetNumber writes it back in plain form: "12abc" becomes
// "12", and "abc" becomes "0".
void PGItemNumber::SetValue(const std::string& value) {
    SetNumber(std::strtol(value.c_str(), nullptr, 10));
}

// ---- size ----

PGItemSize::PGItemSize(const std::string& caption, SIZE size) : PGItem(caption), m_szValue{} {
    SetSize(size);
    SetDefaultValue(GetValue());
}

void PGItemSize::SetSize(SIZE size) {
    m_szValue = size;
    PGItem::SetValue(std::to_string(size.cx) + "; " + std::to_string(size.cy));
}

void PGItemSize::SetValue(const std::string& value) {
    SIZE s{};
    // The first strtol stops at the semicolon and the second skips the blank after it, so "10; 20"
    // gives 10 and 20. Without a semicolon the height is 0.
    const size_t semi = value.find(';');
    s.cx = std::strtol(value.c_str(), nullptr, 10);
    s.cy = semi == std::string::npos ? 0 : std::strtol(value.c_str() + semi + 1, nullptr, 10);
    SetSize(s);
}

// ---- font ----

PGItemFont::PGItemFont(const std::string& caption, const LOGFONTW& font) : PGItem(caption) {
    SetFlags(PGF_HASEXPANDBUTTON);
    SetFont(font);
    SetDefaultValue(GetValue());
}

std::string PGItemFont::FontToText(const LOGFONTW& font) {
    // lfHeight is negative when it means character height, so only its magnitude counts. The
    // conversion takes 96 pixels per inch whatever the screen: 16 pixels give (1152 + 48) / 96 =
    // 12 points.
    const int pixels = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    return GetWideField(font.lfFaceName) + ", " + std::to_string((pixels * 72 + 48) / 96) + " pt";
}

void PGItemFont::SetFont(const LOGFONTW& font) {
    m_lf = font;
    PGItem::SetValue(FontToText(font));
}

void PGItemFont::OnExpandButton() {
    PGItemRef hold(this);
    FontDialog dlg(&m_lf, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT, GetView());
    if (dlg.DoModal() != IDOK) {
        OnCancelEdit();
        return;
    }
    // The choice is kept apart from m_lf until OnAfterEdit agrees, so a refusal leaves the font as
    // it was.
    LOGFONTW chosen;
    dlg.GetCurrentFont(&chosen);
    std::string text = FontToText(chosen);
    if (!OnAfterEdit(text))
        return;
    // SetFont has to come before OnValueChanged: SetValue ignores text in this class, and the text
    // lacks weight and style, so it could not carry the font across.
    SetFont(chosen);
    OnValueChanged(GetValue());
}

// ---- date ----

PGItemDate::PGItemDate(const std::string& caption, const PGDate& date) : PGItem(caption) {
    SetDate(date);
    SetDefaultValue(GetValue());
}

std::string PGItemDate::DateToText(const PGDate& d) {
    if (!d.valid)
        return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                  d.minute, d.second);
    return buf;
}

PGDate PGItemDate::TextToDate(const std::string& text) {
    PGDate d;
    const int n = std::sscanf(Trim(text).c_str(), "%d-%d-%d %d:%d:%d", &d.year, &d.month, &d.day,
                              &d.hour, &d.minute, &d.second);
    // Year, month and day are the minimum. An hour without minutes (four fields) is dropped, so
    // "2000-01-02 13" means midnight; five fields leave the seconds at 0.
    if (n < 3)
        return PGDate();
    if (n < 6)
        d.second = 0;
    if (n < 5)
        d.hour = d.minute = 0;
    d.valid = d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour >= 0 &&
              d.hour < 24 && d.minute >= 0 && d.minute < 60 && d.second >= 0 && d.second < 60;
    return d.valid ? d : PGDate();
}

void PGItemDate::SetDate(const PGDate& date) {
    m_Date = date;
    PGItem::SetValue(DateToText(date));
}

void PGItemDate::SetValue(const std::string& value) {
    SetDate(TextToDate(value));
}

// ---- lines ----

PGItemMultilineString::PGItemMultilineString(const std::string& caption, const std::string& value)
    : PGItem(caption, value) {}

std::string PGItemMultilineString::GetViewValue() const {
    const std::string& v = GetValue();
    // Any line break adds the dots, even one at the very end: "a\nb" and "a\n" are both shown as
    // "a...".
    const size_t end = v.find_first_of("\r\n");
    return end == std::string::npos ? v : v.substr(0, end) + "...";
}

// ---- flags ----

PGItemFlags::PGItemFlags(const std::string& caption, int value) : PGItem(caption), m_nValue(value) {
    SetFlags(0);
}

std::string PGItemFlags::FlagsText() const {
    std::string text = "[";
    bool first = true;
    for (int i = 0; i < GetConstraintCount(); ++i) {
        const PGConstraint* c = GetConstraint(i);
        // A choice of several bits is listed only when all of them are set. Zero is left out,
        // since it would match any value. With A=1, B=2, C=4, the value 5 gives "[A; C]".
        if (c->data != 0 && (m_nValue & int(c->data)) == int(c->data)) {
            text += (first ? "" : "; ") + c->text;
            first = false;
        }
    }
    return text + "]";
}

void PGItemFlags::SetFlagsValue(int value) {
    m_nValue = value;
    PGItem::SetValue(FlagsText());
    // Child i stands for constraint i, an order that OnAddedToGrid sets up. SetBool does not pass
    // through FlagRow::OnValueChanged, so this does not call back into OnChildChanged.
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* row = dynamic_cast<FlagRow*>(GetChild(i)))
            if (const PGConstraint* c = GetConstraint(i))
                row->SetBool((m_nValue & int(c->data)) == int(c->data));
}

void PGItemFlags::SetValue(const std::string& value) {
    int v = 0;
    for (int i = 0; i < GetConstraintCount(); ++i) {
        const PGConstraint* c = GetConstraint(i);
        if (value.find(c->text) != std::string::npos)
            v |= int(c->data);
    }
    SetFlagsValue(v);
}

void PGItemFlags::OnAddedToGrid() {
    // The rows are built only when there are none, so adding the item again does not double them.
    // Choices must therefore be in place before the first time.
    if (GetChildCount() == 0)
        for (int i = 0; i < GetConstraintCount(); ++i) {
            const PGConstraint* c = GetConstraint(i);
            // Adopt takes over the reference that came with new; it is released at the end of each
            // pass, leaving the row to its parent.
            PGItemRef row = PGItemRef::Adopt(
                new FlagRow(c->text, (m_nValue & int(c->data)) == int(c->data), this));
            AddChildItem(row.Get());
        }
    SetFlagsValue(m_nValue);
}

void PGItemFlags::OnChildChanged() {
    // The value is rebuilt from the checked rows alone. It must be stored before OnValueChanged is
    // called, since FlagsText reads m_nValue.
    int v = 0;
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* row = dynamic_cast<FlagRow*>(GetChild(i)); row && row->GetBool())
            if (const PGConstraint* c = GetConstraint(i))
                v |= int(c->data);
    m_nValue = v;
    OnValueChanged(FlagsText());
}

} // namespace wk
