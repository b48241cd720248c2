/*
 * Fills rows with language texts, puts buttons, spins and sliders on them, reads edits and clicks
 * back into the owner's variables, finds parameters and formats values as text. The value readers
 * share one pattern: ForThisRow rejects a notice meant for another row, the row's value is
 * compared with the variable, and an equal value counts as changed only when the notice asks for
 * it. With a null notice they simply poll the row. The button adders return null for a row without
 * a button collection, and the click readers mark the notice handled.
 */
#include "model/params/GridItemHelpers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "base/langstrings/LanguageManager.h"
#include "model/params/BaseParameter.h"
#include "model/params/GridButtons.h"
#include "model/params/ParamSettings.h"
#include "model/params/ParameterLong.h"
#include "platform/win/Text.h"

namespace {

// Returns one to three lines and drops what follows the third. Even an empty text gives one empty
// line, so callers may use element 0 unchecked. A carriage return before the line break is
// removed: "A\r\nB" gives "A" and "B".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (out.size() < 3) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// Line one is the caption, line two the description, line three the tooltip, each later line
// overriding an earlier default. With one line the description repeats the caption and the tooltip
// is left alone; with two, the second serves as both description and tooltip. An empty second or
// third line counts as absent.
void ApplyTextLines(IGridItem* item, const std::string& text) {
    const std::vector<std::string> lines = SplitLines(text);
    item->SetCaption(lines[0]);
    item->SetDescription(lines[0]);
    if (lines.size() > 1 && !lines[1].empty()) {
        item->SetDescription(lines[1]);
        item->SetTooltip(lines[1]);
    }
    if (lines.size() > 2 && !lines[2].empty())
        item->SetTooltip(lines[2]);
}

void ApplyYesNoWords(IGridItem* item) {
    // Rows of other classes fail the cast and are left as they are, so callers need not test the
    // class first.
    if (auto* kit = dynamic_cast<IGridKitBoolItem*>(item))
        kit->SetTrueFalseText(GetParamSettings().GetYesWord(), GetParamSettings().GetNoWord());
}

// False when a notice is given for another row.
bool ForThisRow(const IGridItem* item, const PropertyChangeNotice* notice) {
    // Without a notice, a row that is not null qualifies.
    return item && (!notice || notice->item == item);
}

// The readers' result when the value equals the variable: false, unless a notice with the reapply
// flag makes the equal value count as a change.
bool Unchanged(const PropertyChangeNotice* notice) {
    return notice && notice->reapply;
}

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    // The cast is needed because isspace is undefined for negative values, which bytes of
    // non-ASCII UTF-8 text become where char is signed. For a text of blanks only, a reaches b and
    // the result is empty.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// The whole numbers of a text separated by ";".
std::vector<long> Numbers(const std::string& text) {
    std::vector<long> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(';', start);
        // strtol skips leading blanks and stops at the first character that is not part of a
        // number, so "10; 20" gives 10 and 20. A piece without digits gives 0, so the result has
        // one entry per piece and is never empty.
        out.push_back(std::strtol(text.c_str() + start, nullptr, 10));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

std::string WithUnit(std::string text, const std::string& unit) {
    // An empty unit adds no trailing blank.
    if (!unit.empty())
        text += " " + unit;
    return text;
}

// Shared end of the picture-button helpers. Null means that the row is null, takes no buttons or
// did not make this one; the tooltip, icon and visibility mode are set only on a button that
// exists.
IGridInplaceButton* AddExButton(IGridItem* item, int id, const std::string& tooltip, int icon,
                                bool showAlways) {
    if (!item || !item->HasInplaceButtons())
        return nullptr;
    IGridInplaceButton* b = item->AddInplaceButton(GridButtonKind::Ex, id);
    if (!b)
        return nullptr;
    b->SetTooltip(tooltip);
    b->SetIconIndex(icon);
    b->SetShowAlways(showAlways);
    return b;
}

// Works for lists of raw or owning pointers, since it only tests and dereferences the entries. The
// first match wins and null entries are skipped. The index is written only on a match, so a
// caller's initial value survives a failed search.
template <class List>
CBaseParameter* FindIn(const List& list, int* index,
                       const std::function<bool(const CBaseParameter&)>& match) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& p = list[i];
        if (p && match(*p)) {
            if (index)
                *index = int(i);
            return &*p;
        }
    }
    return nullptr;
}

} // namespace

// ---- texts, visibility and read-only state ----

void SetGridItemTextsById(IGridItem* item, int stringId) {
    if (!item)
        return;
    std::string text;
    // A text that is found but empty still goes through, and so clears the caption and
    // description; the lookup by key below leaves the row's texts alone in that case.
    if (qc::base::CLanguageManager::Instance().TryGetStringById(std::uint32_t(stringId), text))
        ApplyTextLines(item, text);
    ApplyYesNoWords(item);
}

void SetGridItemTextsByKey(IGridItem* item, const std::string& key) {
    if (!item)
        return;
    std::string text;
    if (qc::base::CLanguageManager::Instance().TryGetStringByKey(key, text) && !text.empty())
        ApplyTextLines(item, text);
    // Runs even when no text was found, so a yes/no row gets its words regardless of the key.
    ApplyYesNoWords(item);
}

void SetGridItemHidden(IGridItem* item, bool hidden) {
    if (item)
        item->SetHidden(hidden);
}

void SetParameterItemHidden(CBaseParameter* parameter, bool hidden) {
    if (parameter)
        SetGridItemHidden(parameter->GetGridItem(), hidden);
}

void SetGridItemReadOnly(IGridItem* item, bool readOnly) {
    if (item)
        item->SetReadOnly(readOnly);
}

void SetParameterItemReadOnly(CBaseParameter* parameter, bool readOnly) {
    if (parameter)
        SetGridItemReadOnly(parameter->GetGridItem(), readOnly);
}

bool IsGridItemOrParentHidden(const IGridItem* item) {
    return item && item->IsHiddenOrParentHidden();
}

bool IsItemInGrid(const IGridItem* item) {
    // A row can exist and be held without being in a grid; GetGrid is null then.
    return item && item->GetGrid();
}

IGridItem* GetParamGridItem(const CBaseParameter* parameter) {
    return parameter ? parameter->GetGridItem() : nullptr;
}

// ---- in-place buttons ----

IGridInplaceButton* AddItemInplaceBoolButton(IGridItem* item, bool state, const char* key,
                                             bool showAlways, int id) {
    if (!item || !item->HasInplaceButtons())
        return nullptr;
    IGridInplaceButton* b = item->AddInplaceButton(GridButtonKind::Bool, id);
    if (!b)
        return nullptr;
    // Width at 96 DPI; the grid scales it to the screen.
    b->SetWidth(36);
    b->SetAlignment(kGridAlignRight);
    // A null key gives an empty tooltip, which is still passed on, so that it replaces a different
    // one.
    const std::string tooltip = key ? LoadStringByKey(key) : std::string();
    SetBoolButtonCheckAndTooltip(b, state, &tooltip);
    b->SetShowAlways(showAlways);
    return b;
}

// Uses id 9, one of the two ids whose clicks ReadClickedBoolButton accepts.
IGridInplaceButton* AddItemToggleButton(IGridItem* item, bool state, const char* key) {
    return AddItemInplaceBoolButton(item, state, key, true, kButtonToggle2);
}

// The id is the caller's. ReadClickedBoolButton handles clicks of ids 9 and 10 only; for another
// id the owner can test the click with IsButtonClickOf.
IGridInplaceButton* AddItemStateButton(IGridItem* item, int id, bool state, const char* key) {
    return AddItemInplaceBoolButton(item, state, key, true, id);
}

IGridInplaceButton* AddItemInplaceButtonOn(IGridItem* item, int id, int stringId, int iconIndex) {
    return AddExButton(item, id, LoadStringById(stringId), iconIndex, true);
}

IGridInplaceButton* AddItemInplaceTextButtonOn(IGridItem* item, int id, const char* key,
                                               int iconIndex) {
    return AddExButton(item, id, key ? LoadStringByKey(key) : std::string(), iconIndex, true);
}

// The forms without "Ex" pass true for showAlways; the "Ex" forms let the caller choose.
IGridInplaceButton* AddParamInplaceButton(CBaseParameter* parameter, int id, int stringId,
                                          int iconIndex) {
    return AddParamInplaceButtonEx(parameter, id, stringId, iconIndex, true);
}

IGridInplaceButton* AddParamInplaceTextButton(CBaseParameter* parameter, int id, const char* key,
                                              int iconIndex) {
    return AddParamInplaceTextButtonEx(parameter, id, key, iconIndex, true);
}

IGridInplaceButton* AddParamInplaceButtonEx(CBaseParameter* parameter, int id, int stringId,
                                            int iconIndex, bool showAlways) {
    return parameter ? AddExButton(parameter->GetGridItem(), id, LoadStringById(stringId),
                                   iconIndex, showAlways)
                     : nullptr;
}

IGridInplaceButton* AddParamInplaceTextButtonEx(CBaseParameter* parameter, int id, const char* key,
                                                int iconIndex, bool showAlways) {
    return parameter
               ? AddExButton(parameter->GetGridItem(), id,
                             key ? LoadStringByKey(key) : std::string(), iconIndex, showAlways)
               : nullptr;
}

// Null when the parameter is null, has no row at the moment, or its row has no button with this
// id.
IGridInplaceButton* FindParamInplaceButton(const CBaseParameter* parameter, int id) {
    IGridItem* item = GetParamGridItem(parameter);
    return item ? item->FindInplaceButton(id) : nullptr;
}

// ---- number rows, spins and sliders ----

IGridNumberItem* AddNumberGridItem(IGridItem* parent, const std::string& caption, long value,
                                   bool spin, bool slider, int minimum, int maximum) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!parent || !factory)
        return nullptr;
    // Adopt takes the factory's reference without adding another. The local holder gives it up on
    // return, so after AddChildItem the parent's reference keeps the row alive and the caller gets
    // a borrowed pointer.
    TGridItemRef<IGridNumberItem> row =
        TGridItemRef<IGridNumberItem>::Adopt(factory->CreateNumberItem(caption, value));
    if (!row)
        return nullptr;
    parent->AddChildItem(row.Get());
    // The limits matter only when a slider or spin is asked for; they do not clamp the initial
    // value here.
    if (slider)
        AddGridItemSlider(row.Get(), minimum, maximum);
    if (spin)
        SetGridItemSpinRange(row.Get(), minimum, maximum);
    return row.Get(); // the parent holds it now
}

IGridSpin* SetGridItemSpinRange(IGridItem* item, int minimum, int maximum) {
    if (!item || !item->HasInplaceControls())
        return nullptr;
    // Adds a new kit spin on each call instead of looking for one the row already has.
    IGridSpin* spin = item->AddSpin(GridSpinKind::Kit);
    if (spin)
        spin->SetRange(minimum, maximum);
    return spin;
}

// Null when the row takes no in-place controls; otherwise the new slider gets its limits at once.
IGridSlider* AddGridItemSlider(IGridItem* item, int minimum, int maximum) {
    if (!item || !item->HasInplaceControls())
        return nullptr;
    IGridSlider* slider = item->AddSlider();
    if (slider)
        slider->SetRange(minimum, maximum);
    return slider;
}

IGridSpin* AddGridItemSpinButton(IGridItem* item, const qc::TimeCodeFormat& format, int minimum,
                                 int maximum) {
    if (!item || !item->HasInplaceControls())
        return nullptr;
    IGridSpin* spin = item->AddSpin(GridSpinKind::TimeCode);
    if (!spin)
        return nullptr;
    // The range is set while a plain unsigned 30 frames per second format is in force, and the
    // caller's format follows. The value may be negative only when the minimum is: -10 to 100
    // gives a signed spin, 0 to 100 an unsigned one.
    spin->SetTimeCodeFormat(qc::TimeCodeFormat{1, 30.0}, false);
    spin->SetRange(minimum, maximum);
    spin->SetTimeCodeFormat(format, minimum < 0);
    return spin;
}

// ---- reading changes back ----

bool ReadChangedBoolItem(IGridItem* item, int& variable, PropertyChangeNotice* notice) {
    if (!ForThisRow(item, notice))
        return false;
    bool value = false;
    // The two check-box interfaces are unrelated, so each needs its own cast. For other rows the
    // value text is read as a number: "0" or a text without leading digits is false.
    if (auto* row = dynamic_cast<IGridBoolItem*>(item))
        value = row->GetBool();
    else if (auto* kit = dynamic_cast<IGridKitBoolItem*>(item))
        value = kit->GetBool();
    else
        value = std::atoi(item->GetValue().c_str()) != 0;
    // Compared as truth values, so a variable of 5 equals a checked row and stays 5. Only a real
    // change normalises it to 1 or 0.
    if (value == (variable != 0))
        return Unchanged(notice);
    variable = value ? 1 : 0;
    return true;
}

bool ReadChangedIntItem(IGridItem* item, std::uint32_t& variable, PropertyChangeNotice* notice) {
    if (!ForThisRow(item, notice))
        return false;
    // Accepts colour rows only; for another class the variable is untouched and the result is
    // false, even with the reapply flag.
    auto* row = dynamic_cast<IGridColorItem*>(item);
    if (!row)
        return false;
    const std::uint32_t value = row->GetColor();
    if (value == variable)
        return Unchanged(notice);
    variable = value;
    return true;
}

bool ReadChangedEnumItem(IGridItem* item, int& variable, PropertyChangeNotice* notice) {
    if (!ForThisRow(item, notice))
        return false;
    int value = 0;
    // Number rows are accepted too, so a setting kept as an int can be shown either as a list or
    // as a number.
    if (auto* e = dynamic_cast<IGridEnumItem*>(item))
        value = e->GetEnum();
    else if (auto* n = dynamic_cast<IGridNumberItem*>(item))
        value = int(n->GetNumber());
    else
        return false;
    if (value == variable)
        return Unchanged(notice);
    variable = value;
    return true;
}

bool ReadChangedDoubleItem(IGridItem* item, double& variable, PropertyChangeNotice* notice) {
    if (!ForThisRow(item, notice))
        return false;
    double value = 0;
    if (auto* d = dynamic_cast<IGridDoubleItem*>(item))
        value = d->GetDouble();
    else
        value = std::strtod(item->GetValue().c_str(), nullptr);
    // The tolerance keeps rounding between text and number from counting as an edit: 1.0 against
    // 1.0000005 is unchanged, and the variable keeps its old value.
    if (std::fabs(value - variable) <= 0.000001)
        return Unchanged(notice);
    variable = value;
    return true;
}

bool ReadChangedRectItem(IGridItem* item, RECT& variable, PropertyChangeNotice* notice) {
    if (!ForThisRow(item, notice))
        return false;
    std::vector<long> n = Numbers(item->GetValue());
    // Missing components become 0 and surplus ones are dropped: "10; 20; 30" reads as left 10, top
    // 20, right 30, bottom 0. The resize also makes the four indexed reads below valid.
    n.resize(4, 0);
    const RECT value{LONG(n[0]), LONG(n[1]), LONG(n[2]), LONG(n[3])};
    if (value.left == variable.left && value.top == variable.top && value.right == variable.right &&
        value.bottom == variable.bottom)
        return Unchanged(notice);
    variable = value;
    return true;
}

bool ReadChangedSizeItem(IGridItem* item, std::pair<int, int>& variable,
                         PropertyChangeNotice* notice) {
    if (!ForThisRow(item, notice))
        return false;
    std::vector<long> n = Numbers(item->GetValue());
    // As with rectangles, a missing component reads as 0: "640" gives 640 and 0.
    n.resize(2, 0);
    const std::pair<int, int> value{int(n[0]), int(n[1])};
    if (value == variable)
        return Unchanged(notice);
    variable = value;
    return true;
}

bool ReadChangedStringItem(IGridItem* item, std::string& variable, PropertyChangeNotice* notice) {
    if (!ForThisRow(item, notice))
        return false;
    // Compares the text exactly, blanks included; ReadChangedTrimmedStringItem removes the outer
    // ones first.
    const std::string value = item->GetValue();
    if (value == variable)
        return Unchanged(notice);
    variable = value;
    return true;
}

bool ReadChangedTrimmedStringItem(IGridItem* item, std::string& variable,
                                  PropertyChangeNotice* notice) {
    if (!ForThisRow(item, notice))
        return false;
    const std::string value = Trim(item->GetValue());
    // Only the row's text is trimmed. A variable that itself holds outer blanks therefore differs,
    // and is replaced by the trimmed text.
    if (value == variable)
        return Unchanged(notice);
    variable = value;
    return true;
}

// Copies the row's date into the settings' date type and lets ConvertDateItemValue decide. An
// empty optional means that the conversion failed, which keeps a failure distinct from a result of
// 0 seconds.
std::optional<std::int64_t> GridDateSeconds(const GridDate& d) {
    DateItemValue date;
    date.valid = d.valid;
    date.year = d.year, date.month = d.month, date.day = d.day;
    date.hour = d.hour, date.minute = d.minute, date.second = d.second;
    std::int64_t seconds = 0;
    if (!ConvertDateItemValue(date, &seconds))
        return std::nullopt;
    return seconds;
}

bool ReadChangedDateItem(IGridItem* item, std::int64_t& variable, PropertyChangeNotice* notice) {
    if (!ForThisRow(item, notice))
        return false;
    auto* row = dynamic_cast<IGridDateItem*>(item);
    if (!row)
        return false;
    // A failed conversion returns before the comparison, so the reapply flag has no effect on it.
    const std::optional<std::int64_t> read = GridDateSeconds(row->GetDate());
    if (!read)
        return false; // not representable: the variable keeps its value
    const std::int64_t seconds = *read;
    // Two valid dates less than half a second apart, or two empty ones, are the same.
    if (seconds == variable)
        return Unchanged(notice);
    variable = seconds;
    return true;
}

bool ReadChangedButtonItem(IGridItem* item, PropertyChangeNotice* notice) {
    if (!ForThisRow(item, notice))
        return false;
    auto* row = dynamic_cast<IGridButtonItem*>(item);
    // A latch of 1 is idle. Setting it back to 1 below consumes the click, so a second call for
    // the same click returns false.
    if (!row || row->GetCheck() == 1)
        return false;
    row->SetCheck(1);
    return true;
}

bool ReadClickedBoolButton(IGridItem* item, bool& variable, PropertyChangeNotice* notice,
                           const char* onKey, const char* offKey) {
    // Unlike the value readers, this needs a notice: the click is known only from it. The button
    // must also belong to this row, since other rows use the same ids.
    if (!item || !notice || (notice->kind != kButtonToggle2 && notice->kind != kButtonState) ||
        !notice->button || notice->button->GetItem() != item)
        return false;
    // Flipped before the texts are chosen, so the tooltip and check show the new state. The
    // variable, not the button's check, is the source of the state.
    variable = !variable;
    std::string on, off;
    auto& strings = qc::base::CLanguageManager::Instance();
    const bool hasOn = onKey && strings.TryGetStringByKey(onKey, on);
    const bool hasOff = offKey && strings.TryGetStringByKey(offKey, off);
    std::string tooltip;
    // If only one of the two texts is found it serves both states. If neither is, a null is passed
    // below and the button keeps its tooltip.
    if (hasOn || hasOff)
        tooltip = variable ? (hasOn ? on : off) : (hasOff ? off : on);
    SetBoolButtonCheckAndTooltip(notice->button, variable, hasOn || hasOff ? &tooltip : nullptr);
    notice->handled = 1;
    return true;
}

// Matches both the id and the row, because ids repeat from row to row. The notice is marked
// handled only on a match, so an owner can try several rows and kinds in turn.
bool IsButtonClickOf(IGridItem* item, int kind, PropertyChangeNotice* notice) {
    if (!item || !notice || notice->kind != kind || !notice->button ||
        notice->button->GetItem() != item)
        return false;
    notice->handled = 1;
    return true;
}

// ---- parameters by name ----

CBaseParameter* FindParameterByName(const ParameterOwnerList& list, const std::string& name,
                                    int* index) {
    // An empty name finds nothing, so it cannot pick up a parameter without a name.
    if (name.empty())
        return nullptr;
    return FindIn(list, index, [&](const CBaseParameter& p) { return p.KeyNameEquals(name); });
}

CBaseParameter* FindParameterByName(const std::vector<CBaseParameter*>& list,
                                    const std::string& name, int* index) {
    if (name.empty())
        return nullptr;
    return FindIn(list, index, [&](const CBaseParameter& p) { return p.KeyNameEquals(name); });
}

CBaseParameter* FindParameterByNameText(const ParameterOwnerList& list, const char16_t* name,
                                        int* index) {
    if (!name || !*name)
        return nullptr;
    // Names are compared as UTF-8, so the UTF-16 text is converted first.
    return FindParameterByName(list, qc::text::Utf16ToUtf8(name), index);
}

CBaseParameter* FindParameterByKindAndName(const ParameterOwnerList& list, int kind,
                                           const std::string& name, int* index) {
    return FindIn(list, index, [&](const CBaseParameter& p) {
        // Both must match, which tells apart parameters of different kinds that share a name.
        return p.GetKind() == kind && p.KeyNameEquals(name);
    });
}

// ---- texts and formatting ----

std::string LoadStringById(int id) {
    return qc::base::CLanguageManager::Instance().GetStringById(std::uint32_t(id));
}

std::string LoadStringByKey(const std::string& key) {
    return qc::base::CLanguageManager::Instance().GetStringByKey(key);
}

std::string FormatValueWithUnit(int value, int divider, const std::string& unit) {
    // Whole numbers skip the decimal formatter.
    if (divider == 1)
        return WithUnit(std::to_string(value), unit);
    const int decimals = divider > 0 ? DecimalsOfDivider(divider) : 0;
    // 150 with a divider of 100 is shown as 1.5. A zero or negative divider leaves the value
    // undivided and without decimals, which also avoids dividing by zero.
    const double shown = divider > 0 ? double(value) / divider : double(value);
    return WithUnit(FormatDecimalText(shown, decimals), unit);
}

std::string FormatValueWithUnitFrom(int value, int divider, const CBaseParameter* parameter) {
    // A null parameter gives the value without a unit.
    return FormatValueWithUnit(value, divider, parameter ? parameter->GetUnit() : std::string());
}

std::string FormatDoubleWithUnit(double value, const std::string& unit) {
    return WithUnit(FormatDecimalText(value, 6), unit);
}

std::string FormatColorWithUnit(std::uint32_t color, const std::string& unit) {
    char buf[16];
    // The colour has red in its low byte, while the text puts red first, so the outer bytes are
    // swapped: 0x00332211 gives "#112233". The top byte is masked out, so there are always six
    // digits and the buffer suffices.
    std::snprintf(buf, sizeof buf, "#%06X",
                  unsigned((color & 0xFF) << 16 | (color & 0xFF00) | ((color >> 16) & 0xFF)));
    return WithUnit(buf, unit);
}

std::string FormatBoolWithUnit(bool value, const std::string& unit) {
    const IParamSettings& s = GetParamSettings();
    return WithUnit(value ? s.GetYesWord() : s.GetNoWord(), unit);
}

std::string FormatValuePairWithUnit(int first, int second, int divider, const std::string& unit) {
    // The unit follows the second value only: 1 and 2 with divider 1 and unit "px" give "1; 2 px".
    // The other pair formatters do the same.
    return FormatValueWithUnit(first, divider, {}) + "; " +
           FormatValueWithUnit(second, divider, unit);
}

std::string FormatDoublePairWithUnit(double first, double second, const std::string& unit) {
    return FormatDoubleWithUnit(first, {}) + "; " + FormatDoubleWithUnit(second, unit);
}

std::string FormatBoolPairWithUnit(bool first, bool second, const std::string& unit) {
    return FormatBoolWithUnit(first, {}) + "; " + FormatBoolWithUnit(second, unit);
}

bool EndsWithText(const std::string& s, const std::string& text) {
    const std::size_t at = s.find(text);
    return at != std::string::npos && at + text.size() == s.size();
}
