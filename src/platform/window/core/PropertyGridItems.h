#pragma once
// The grid's ready-made item kinds: a yes/no choice, a colour, a choice among labelled values, a
// whole number, a size, a font, a date, a text of several lines and a set of flags. Each keeps its
// value beside the value text and parses text it is given.

#include <string>

#include "platform/win/FontTypes.h"
#include "platform/window/core/PropertyGrid.h"

namespace wk {

class PGItemBool : public PGItem {
public:
    PGItemBool(const std::string& caption, bool value = false);
    void SetBool(bool value);
    bool GetBool() const { return m_bValue; }
    void SetTrueFalseText(const std::string& trueText, const std::string& falseText);
    const std::string& GetTrueText() const { return m_strTrue; }
    const std::string& GetFalseText() const { return m_strFalse; }
    void SetValue(const std::string& value) override;

private:
    bool m_bValue;
    std::string m_strTrue = "True";
    std::string m_strFalse = "False";
};

// A colour (red in the low byte) shown as "red; green; blue" beside a swatch; the expand button
// opens the colour dialog.
class PGItemColor : public PGItem {
public:
    PGItemColor(const std::string& caption, COLORREF color = 0);
    virtual void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_clr; }
    void SetValue(const std::string& value) override;
    bool OnDrawItemValue(PGDrawContext& ctx, const RECT& rcValue) override;
    void OnExpandButton() override;
    // The edit box leaves the swatch in sight.
    int GetEditIndent() const override;

    // "r; g; b"
    static std::string ColorToText(COLORREF color);
    // "r; g; b", or six hexadecimal digits with an optional "#" (red first); false when neither.
    static bool TextToColor(const std::string& text, COLORREF* color);

protected:
    COLORREF m_clr;
};

// One of a list of labelled values; the value is the data of the chosen label.
class PGItemEnum : public PGItem {
public:
    PGItemEnum(const std::string& caption, int value = 0);
    void SetEnum(int value);
    int GetEnum() const { return m_nValue; }
    void SetValue(const std::string& value) override;
    void OnAddedToGrid() override;

private:
    int m_nValue;
};

class PGItemNumber : public PGItem {
public:
    PGItemNumber(const std::string& caption, long value = 0);
    virtual void SetNumber(long value);
    long GetNumber() const { return m_nValue; }
    void SetValue(const std::string& value) override;

protected:
    long m_nValue;
};

class PGItemSize : public PGItem {
public:
    PGItemSize(const std::string& caption, SIZE size = {});
    void SetSize(SIZE size);
    SIZE GetSize() const { return m_szValue; }
    void SetValue(const std::string& value) override;

private:
    SIZE m_szValue;
};

// A font, shown as "face, N pt"; the expand button opens the font dialog.
class PGItemFont : public PGItem {
public:
    PGItemFont(const std::string& caption, const LOGFONTW& font);
    void SetFont(const LOGFONTW& font);
    void GetFont(LOGFONTW* font) const { *font = m_lf; }
    const LOGFONTW& GetLogFont() const { return m_lf; }
    void SetValue(const std::string&) override {} // the text is not parsed
    void OnExpandButton() override;
    static std::string FontToText(const LOGFONTW& font);

private:
    LOGFONTW m_lf;
};

struct PGDate {
    bool valid = false;
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// A date and time, shown as "YYYY-MM-DD HH:MM:SS" (empty when not valid).
class PGItemDate : public PGItem {
public:
    PGItemDate(const std::string& caption, const PGDate& date = {});
    void SetDate(const PGDate& date);
    const PGDate& GetDate() const { return m_Date; }
    void SetValue(const std::string& value) override;
    static std::string DateToText(const PGDate& date);
    // "YYYY-MM-DD" with an optional " HH:MM[:SS]"; an unreadable text gives an invalid date.
    static PGDate TextToDate(const std::string& text);

private:
    PGDate m_Date;
};

// A text of several lines: the row shows its first line; the edit box takes line breaks as "\n".
class PGItemMultilineString : public PGItem {
public:
    PGItemMultilineString(const std::string& caption, const std::string& value = {});
    std::string GetViewValue() const override;
};

// A set of flags: each choice's data is a bit; the value text lists the set ones as "[A; B]" and
// one check row per choice edits them.
class PGItemFlags : public PGItem {
public:
    PGItemFlags(const std::string& caption, int value = 0);
    void SetFlagsValue(int value);
    int GetFlagsValue() const { return m_nValue; }
    void SetValue(const std::string& value) override;
    void OnAddedToGrid() override;
    // A check row of a choice changed.
    void OnChildChanged();

private:
    std::string FlagsText() const;
    int m_nValue;
};

} // namespace wk
