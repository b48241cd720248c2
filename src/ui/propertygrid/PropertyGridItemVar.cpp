/*
 * Implements grid rows for a number that may change from an initial to a final value, their two
 * sub-rows, the menu that picks the kind of change, and the spin that steps them. A row shows its
 * values as "a" or "a; b". Typed text is parsed, clamped to the row's spin range and stored in one
 * place, which also refreshes the sub-rows. Sub-row and spin edits are turned into such text and
 * sent through the value-changed path, while drags store their numbers directly. Whole-number rows
 * keep values multiplied by their divider; floating-point rows keep them as they are, with spin
 * limits in thousandths.
 */
#include "ui/propertygrid/PropertyGridItemVar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/langstrings/LanguageManager.h"
#include "model/params/BaseParameter.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/core/Menu.h"
#include "ui/propertygrid/ValueDrag.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace {

// The menu resource whose first item captions the menu's "Edit parameter" entry.
constexpr UINT kParameterMenuId = 230;
// The menu's result is told apart by number alone: 99 presses the ellipsis button, 100 to 104 are
// the five modes, and other ids from 100 up go to the mode button too. Gallery ids therefore have
// to stay clear of 0 to 104.
constexpr UINT kEditParameterCommand = 99;
constexpr UINT kFirstModeCommand = 100;

// Shared by all rows and called anew each time a non-compound menu opens, so the entries are those
// of that moment. An empty source simply adds no entries.
GallerySource g_mainWindowTemplates;
GallerySource g_curveItems;

// The index is both the number in the "ChangingMode" string key and the offset from
// kFirstModeCommand, so the order must not change.
const char* const kModeCaptions[5] = {"Constant parameter value", "Linear parameter change",
                                      "Linear parameter change along a trajectory",
                                      "Parameter change along a curve",
                                      "Parameter change along a Bezier curve"};

// The text before and after the first ";" (the second empty without one).
std::pair<std::string, std::string> SplitParts(const std::string& text, bool* two) {
    const std::size_t semi = text.find(';');
    if (semi == std::string::npos) {
        *two = false;
        return {text, {}};
    }
    // A second part made only of blanks does not count: "5; " is one value, "5; 7" is two.
    std::string second = text.substr(semi + 1);
    *two = second.find_first_not_of(" \t") != std::string::npos;
    return {text.substr(0, semi), second};
}

// strtod stops at the first character that is not part of the number, so a trailing unit is
// ignored, and text without a number gives 0. With divider 10, "12.5 mm" becomes 125 for whole
// numbers and stays 12.5 for doubles.
template <class TValue> TValue Number(const std::string& text, int divider) {
    const double v = std::strtod(text.c_str(), nullptr);
    if constexpr (std::is_same_v<TValue, double>)
        return v;
    else
        return RoundHalfAway(v * divider);
}

} // namespace

void SetChangingModeGallerySources(GallerySource mainWindowTemplates, GallerySource curveItems) {
    g_mainWindowTemplates = std::move(mainWindowTemplates);
    g_curveItems = std::move(curveItems);
}

void ShowChangingModeMenu(wk::PGItem* row, bool compound, POINT screen) {
    wk::PGView* view = row ? row->GetView() : nullptr;
    if (!view)
        return;
    // The menu runs its own message loop, in which the row can be taken out of the grid. This
    // reference keeps the object alive until the checks after the menu.
    wk::PGItemRef hold(row);
    auto& strings = base::CLanguageManager::Instance();
    wk::Menu menu;
    if (row->FindInplaceButton(kButtonEllipsis)) {
        menu.AppendMenu(
            wk::MF_STRING, kEditParameterCommand,
            GetMenuItemCaption(kParameterMenuId, 0, wk::MF_BYPOSITION, "Edit parameter"));
        menu.AppendMenu(wk::MF_SEPARATOR);
    }
    for (int m = 0; m < 5; ++m)
        menu.AppendMenu(
            wk::MF_STRING, kFirstModeCommand + UINT(m),
            strings.GetStringByKey("ChangingMode" + std::to_string(m), kModeCaptions[m]));
    if (!compound) {
        const std::vector<GalleryEntry> main =
            g_mainWindowTemplates ? g_mainWindowTemplates() : std::vector<GalleryEntry>();
        const std::vector<GalleryEntry> curves =
            g_curveItems ? g_curveItems() : std::vector<GalleryEntry>();
        if (!main.empty() || !curves.empty()) {
            wk::Menu templates;
            for (const GalleryEntry& e : main)
                templates.AppendMenu(wk::MF_STRING, e.id, e.caption);
            if (!main.empty() && !curves.empty())
                templates.AppendMenu(wk::MF_SEPARATOR);
            for (const GalleryEntry& e : curves)
                templates.AppendMenu(wk::MF_STRING, e.id, e.caption);
            menu.AppendMenu(wk::MF_SEPARATOR);
            menu.AppendPopup(strings.GetStringByKey("Common.Templates", "Templates"), templates);
        }
    }
    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command message; 0
    // means that nothing was chosen. A row that has left the view meanwhile is not acted on.
    const UINT result =
        UINT(menu.TrackPopupMenu(wk::TPM_RETURNCMD | wk::TPM_NONOTIFY, screen.x, screen.y, view));
    if (result == 0 || row->GetView() != view)
        return;
    if (result < kFirstModeCommand) {
        if (wk::PGInplaceButton* dots = row->FindInplaceButton(kButtonEllipsis))
            row->OnInplaceButtonDown(dots);
        return;
    }
    wk::PGInplaceButton* modeButton = row->FindInplaceButton(kButtonChangingMode);
    auto* command = dynamic_cast<IGridInplaceButton*>(modeButton);
    if (!command)
        return;
    // The button's handler may drop the button, yet the command still has to be reset on it
    // afterwards.
    wk::PGButtonRef holdButton(modeButton);
    // The choice is handed over through the button: the command is set, the ordinary press handler
    // runs and can read it, then -1 clears it so that a later plain click does not repeat the
    // choice.
    command->SetCommand(int(result));
    row->OnInplaceButtonDown(modeButton);
    command->SetCommand(-1);
}

// ---------------------------------------------------------------------------------------------
// Rows of key-framed numbers

template <class TValue, class TIface>
CVarRowBase<TValue, TIface>::CVarRowBase(const std::string& caption, const std::string& unit,
                                         TValue step, int divider, bool constantOnly, bool compound,
                                         int twoValueMode, TValue first, TValue second)
    : TGridRow<wk::PGItem, TIface>(caption), m_strUnit(unit), m_Step(step),
      m_nDivider(divider > 0 ? divider : 1), m_bConstantOnly(constantOnly), m_bCompound(compound),
      m_nTwoValueMode(constantOnly ? 0 : twoValueMode), m_First(first), m_Second(second) {
    // The base call is deliberate: the row's own SetValue parses the text back. In one-value mode
    // the text holds only the first number, so m_Second would be overwritten with it.
    wk::PGItem::SetValue(FormatValues());
    this->SetDefaultValue(wk::PGItem::GetValue());
}

template <class TValue, class TIface>
std::string CVarRowBase<TValue, TIface>::FormatOne(TValue value, bool withUnit) const {
    const std::string unit = withUnit ? m_strUnit : std::string();
    if constexpr (std::is_same_v<TValue, double>)
        return FormatDoubleWithUnit(value, unit);
    else
        return FormatValueWithUnit(value, m_nDivider, unit);
}

template <class TValue, class TIface>
std::string CVarRowBase<TValue, TIface>::FormatPair(TValue first, TValue second) const {
    if constexpr (std::is_same_v<TValue, double>)
        return FormatDoublePairWithUnit(first, second, m_strUnit);
    else
        return FormatValuePairWithUnit(first, second, m_nDivider, m_strUnit);
}

template <class TValue, class TIface>
std::string CVarRowBase<TValue, TIface>::FormatValues() const {
    return m_nTwoValueMode == 0 || m_bConstantOnly ? FormatOne(m_First)
                                                   : FormatPair(m_First, m_Second);
}

template <class TValue, class TIface>
TValue CVarRowBase<TValue, TIface>::ParseOne(const std::string& text) const {
    return Number<TValue>(text, m_nDivider);
}

// Gives the limits in the units the values are stored in. A double row reads the spin's integers
// as thousandths, so 2500 means 2.5; a whole-number row takes them as already multiplied by the
// divider. Without a spin the outputs stay untouched.
template <class TValue, class TIface>
bool CVarRowBase<TValue, TIface>::HasSpinRange(TValue* minimum, TValue* maximum) const {
    const wk::PGInplaceSpin* spin = this->GetInplaceSpin();
    if (!spin)
        return false;
    if constexpr (std::is_same_v<TValue, double>) {
        *minimum = spin->GetMin() / 1000.0;
        *maximum = spin->GetMax() / 1000.0;
    } else {
        *minimum = spin->GetMin();
        *maximum = spin->GetMax();
    }
    return true;
}

// A row without a spin is unbounded. The lower limit is applied last, so it wins if the limits are
// reversed.
template <class TValue, class TIface>
TValue CVarRowBase<TValue, TIface>::Clamp(TValue value) const {
    TValue lo{}, hi{};
    if (!HasSpinRange(&lo, &hi))
        return value;
    value = std::min(value, hi);
    return std::max(value, lo);
}

// Stores the numbers as given, so callers clamp first, and they set the two-value mode first as
// well because FormatValues reads it. The base SetValue is used since the override ends up here
// again.
template <class TValue, class TIface>
void CVarRowBase<TValue, TIface>::SetValues(TValue first, TValue second, bool redraw) {
    m_First = first;
    m_Second = second;
    wk::PGItem::SetValue(FormatValues());
    if (m_Initial)
        m_Initial->SetNumber(first);
    if (m_Final)
        m_Final->SetNumber(second);
    if (redraw)
        this->Redraw();
}

// Reads the shown text rather than m_First and m_Second, so the result carries the text's rounding
// and the spin's present limits. With one part, or in a constant-only row, both numbers are the
// first one.
template <class TValue, class TIface>
typename CVarRowBase<TValue, TIface>::Pair CVarRowBase<TValue, TIface>::GetValues() const {
    bool two = false;
    const auto [a, b] = SplitParts(wk::PGItem::GetValue(), &two);
    const TValue first = Clamp(ParseOne(a));
    return {first, two && !m_bConstantOnly ? Clamp(ParseOne(b)) : first};
}

// Fails until OnAddedToGrid has created the sub-rows, and so for good in a constant-only row.
// Either output may be null.
template <class TValue, class TIface>
bool CVarRowBase<TValue, TIface>::GetChildValues(TValue* first, TValue* second) const {
    if (!m_Initial || !m_Final)
        return false;
    if (first)
        *first = m_Initial->GetNumber();
    if (second)
        *second = m_Final->GetNumber();
    return true;
}

// Has to run after the sub-rows exist, as missing ones are skipped. The limits are copied once, so
// a later change to this row's range does not reach the sub-rows' spins.
template <class TValue, class TIface> void CVarRowBase<TValue, TIface>::AddChildSpins() {
    const wk::PGInplaceSpin* own = this->GetInplaceSpin();
    for (CVarSubRow<TValue>* row : {m_Initial.Get(), m_Final.Get()}) {
        if (!row)
            continue;
        qc::TRef<CPropertyGridInplaceSpinButton> spin =
            qc::TRef<CPropertyGridInplaceSpinButton>::Adopt(new CPropertyGridInplaceSpinButton());
        if (own)
            spin->SetRange(own->GetMin(), own->GetMax());
        row->AddInplaceControl(spin.Get());
    }
}

// The text decides the mode: "2; 7" switches to two values, while "5" switches back to one and
// sets both numbers to 5. A constant-only row keeps just the 2 of "2; 7", for both numbers.
template <class TValue, class TIface>
void CVarRowBase<TValue, TIface>::SetValue(const std::string& value) {
    bool two = false;
    const auto [a, b] = SplitParts(value, &two);
    two = two && !m_bConstantOnly;
    const TValue first = Clamp(ParseOne(a));
    const TValue second = two ? Clamp(ParseOne(b)) : first;
    if (!m_bConstantOnly)
        m_nTwoValueMode = two ? 1 : 0;
    SetValues(first, second, true);
}

template <class TValue, class TIface> void CVarRowBase<TValue, TIface>::SetReadOnly(bool readOnly) {
    wk::PGItem::SetReadOnly(readOnly);
    for (CVarSubRow<TValue>* row : {m_Initial.Get(), m_Final.Get()})
        if (row)
            row->wk::PGItem::SetReadOnly(readOnly);
}

// The check for m_Initial keeps a second call from adding another pair of sub-rows.
template <class TValue, class TIface> void CVarRowBase<TValue, TIface>::OnAddedToGrid() {
    if (m_bConstantOnly || m_Initial)
        return;
    m_Initial = qc::TRef<CVarSubRow<TValue>>::Adopt(new CVarSubRow<TValue>("Initial value", 0));
    m_Final = qc::TRef<CVarSubRow<TValue>>::Adopt(new CVarSubRow<TValue>("Final value", 1));
    wk::PGItem::AddChildItem(m_Initial.Get());
    wk::PGItem::AddChildItem(m_Final.Get());
    for (CVarSubRow<TValue>* row : {m_Initial.Get(), m_Final.Get()}) {
        // Comes after AddChildItem because a sub-row formats its number with its parent's divider
        // and unit. The default is then taken from that finished text.
        row->SetNumber(row->GetWhich() == 0 ? m_First : m_Second);
        row->SetDefaultValue(row->wk::PGItem::GetValue());
    }
}

// Turns a sub-row's edit into an edit of the whole row. Two-value mode is set before formatting,
// or a new final value would be missing from the text: with "5" shown, a final value of 8 gives
// "5; 8". The reference keeps the row alive while change handlers run.
template <class TValue, class TIface>
void CVarRowBase<TValue, TIface>::OnChildEdited(int which, TValue value) {
    wk::PGItemRef hold(this);
    if (!m_bConstantOnly)
        m_nTwoValueMode = 1;
    if (which == 0)
        m_First = value;
    else
        m_Second = value;
    this->OnValueChanged(FormatValues());
}

// Handles only a right click on the changing-mode button of a row that is not constant-only. The
// point is converted because the menu is placed in screen coordinates.
template <class TValue, class TIface>
bool CVarRowBase<TValue, TIface>::OnRButtonDown(UINT, POINT pt) {
    wk::PGView* view = this->GetView();
    wk::PGInplaceButton* b = view ? view->HitTestButton(this, pt) : nullptr;
    if (!b || b->GetID() != kButtonChangingMode || m_bConstantOnly)
        return false;
    POINT screen = pt;
    view->ClientToScreen(&screen);
    ShowChangingModeMenu(this, m_bCompound, screen);
    return true;
}

template <class TValue, class TIface>
int CVarRowBase<TValue, TIface>::HitTestDragPart(wk::PGView* view, POINT pt) {
    return HitTestValueText(this, view, pt, m_nTwoValueMode != 0 && !m_bConstantOnly);
}

// Part 1 moves the first number, part 2 the second and part 0 both. A negative part moves nothing
// and only clears the drag zone, which ends the special drawing in OnDrawItemValue.
template <class TValue, class TIface>
void CVarRowBase<TValue, TIface>::DragValue(int part, int dx, int) {
    m_nDragZone = part;
    if (part < 0)
        return;
    TValue step = m_Step;
    TValue lo{}, hi{};
    const bool range = HasSpinRange(&lo, &hi);
    // Ctrl makes the drag coarser: a hundredth of the spin range, but not less than the normal
    // step. A range of 0 to 5000 with step 10 gives 50. Without a usable range the step is ten
    // times larger.
    if (DragCtrlDown()) {
        if (range && lo != hi)
            step = std::max(step, TValue((hi - lo) / 100));
        else
            step = step * 10;
    }
    const TValue amount = DragAmount<TValue>(dx, step);
    if (amount == 0)
        return;
    TValue first = m_First, second = m_Second;
    if (part != 2)
        first += amount;
    if (part != 1)
        second += amount;
    // A range of 0 to 0 counts as no limit for a drag. The std::max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    if (range && !(lo == 0 && hi == 0)) {
        first = std::clamp(first, lo, std::max(lo, hi));
        second = std::clamp(second, lo, std::max(lo, hi));
    }
    SetValues(first, second, false);
}

template <class TValue, class TIface>
wk::HCURSOR CVarRowBase<TValue, TIface>::GetDragCursor(wk::PGView* view, POINT pt) {
    return DragCursorForPart(HitTestDragPart(view, pt));
}

template <class TValue, class TIface>
bool CVarRowBase<TValue, TIface>::OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) {
    if (m_nDragZone < 0)
        return false;
    return DrawValueWithDragPart(ctx, rcValue, this, m_nDragZone);
}

// The member templates are defined in this source file, so other files can link only against the
// types instantiated here. A further value type needs its own line.
template class CVarRowBase<int, IGridVarItem>;
template class CVarRowBase<double, IGridVarDItem>;

CPropertyGridItemVar::CPropertyGridItemVar(const GridVarSpec& s)
    : CVarRowBase(s.caption, s.unit, s.step, s.divider, s.constantOnly, s.compound, s.twoValueMode,
                  s.first, s.second) {}

CPropertyGridItemVarD::CPropertyGridItemVarD(const GridVarDSpec& s)
    : CVarRowBase(s.caption, s.unit, s.step, 1, s.constantOnly, s.compound, s.twoValueMode, s.first,
                  s.second) {}

// Storing the same numbers again rebuilds the row's text and both sub-rows' texts with the new
// unit.
void CPropertyGridItemVarD::SetUnit(const std::string& unit) {
    m_strUnit = unit;
    SetValues(m_First, m_Second, true);
}

// Works only once the row has been added to a grid; before that there is no sub-row to rename and
// the caption is dropped.
void CPropertyGridItemVarD::SetInitialValueCaption(const std::string& caption) {
    if (m_Initial)
        m_Initial->wk::PGItem::SetCaption(caption);
}

void CPropertyGridItemVarD::SetFinalValueCaption(const std::string& caption) {
    if (m_Final)
        m_Final->wk::PGItem::SetCaption(caption);
}

// ---------------------------------------------------------------------------------------------
// Sub-rows

namespace {

template <class TValue>
using ParentRow =
    std::conditional_t<std::is_same_v<TValue, double>, CVarRowBase<double, IGridVarDItem>,
                       CVarRowBase<int, IGridVarItem>>;

// Gives null for a detached sub-row and for one under a row of another kind, so callers have to
// check.
template <class TValue> ParentRow<TValue>* ParentOf(wk::PGItem* row) {
    return dynamic_cast<ParentRow<TValue>*>(row->GetParentItem());
}

} // namespace

template <class TValue>
CVarSubRow<TValue>::CVarSubRow(const std::string& caption, int which)
    : TGridRow<wk::PGItem>(caption), m_nWhich(which) {
    wk::PGItem::SetReadOnly(true); // detached
}

// Only stores and shows the number. It does not report to the parent, so the parent's SetValues
// can call it without starting another edit. Without a parent the number appears raw, with no
// divider or unit.
template <class TValue> void CVarSubRow<TValue>::SetNumber(TValue value) {
    m_Value = value;
    ParentRow<TValue>* parent = ParentOf<TValue>(this);
    wk::PGItem::SetValue(parent ? parent->FormatOne(value) : std::to_string(value));
}

// Lifts the read-only state set in the constructor if the parent can be edited, and formats the
// number again now that the parent's unit is known.
template <class TValue> void CVarSubRow<TValue>::OnAddedToGrid() {
    ParentRow<TValue>* parent = ParentOf<TValue>(this);
    wk::PGItem::SetReadOnly(!parent || parent->wk::PGItem::GetReadOnly());
    SetNumber(m_Value);
}

template <class TValue> void CVarSubRow<TValue>::OnValueChanged(const std::string& value) {
    ParentRow<TValue>* parent = ParentOf<TValue>(this);
    if (!parent) {
        TGridRow<wk::PGItem>::OnValueChanged(value);
        return;
    }
    wk::PGItemRef hold(this);
    // Parsing and clamping use the parent's divider and spin range, not those of this row's own
    // spin.
    parent->OnChildEdited(m_nWhich, parent->Clamp(parent->ParseOne(value)));
}

template <class TValue> int CVarSubRow<TValue>::HitTestDragPart(wk::PGView* view, POINT pt) {
    return HitTestValueText(this, view, pt, false);
}

template <class TValue> void CVarSubRow<TValue>::DragValue(int part, int dx, int) {
    ParentRow<TValue>* parent = ParentOf<TValue>(this);
    if (part < 0 || !parent)
        return;
    TValue step = parent->GetStep();
    TValue lo{}, hi{};
    const bool range = parent->HasSpinRange(&lo, &hi);
    if (DragCtrlDown())
        step = range && lo != hi ? std::max(step, TValue((hi - lo) / 100)) : step * 10;
    const TValue amount = DragAmount<TValue>(dx, step);
    if (amount == 0)
        return;
    // Starts from both numbers of the parent and moves just this row's one. Dragging the final
    // value of "5" by 3 gives 5 and 8, and the mode must become two-valued before SetValues
    // formats them, or the 8 would not show.
    auto [first, second] = parent->GetValues();
    TValue& own = m_nWhich == 0 ? first : second;
    own += amount;
    if (range && !(lo == 0 && hi == 0))
        own = std::clamp(own, lo, std::max(lo, hi));
    if (first != second && !parent->IsConstantOnly())
        parent->SetTwoValueMode(1);
    parent->SetValues(first, second, false);
}

template class CVarSubRow<int>;
template class CVarSubRow<double>;

// ---------------------------------------------------------------------------------------------
// The parameters' spin

namespace {

// The number row whose divider, step and unit the spin uses: the row itself, or the number row a
// sub-row belongs to.
template <class TValue> ParentRow<TValue>* FormatSource(wk::PGItem* item) {
    // A null result means the spin sits on some other kind of row, which is then stepped as a
    // plain whole number.
    if (auto* row = dynamic_cast<ParentRow<TValue>*>(item))
        return row;
    if (dynamic_cast<CVarSubRow<TValue>*>(item))
        return ParentOf<TValue>(item);
    return nullptr;
}

// The stepped and clamped text of a row's value, or (with n = 0) only the clamped one.
std::string SteppedText(wk::PGItem* item, int n, int lo, int hi, bool* changed) {
    bool two = false;
    const auto [a, b] = SplitParts(item->GetValue(), &two);
    *changed = n != 0;
    if (auto* d = FormatSource<double>(item)) {
        // The spin's limits are thousandths here, while the step is in the value's own units:
        // limits 0 and 2000 allow 0 to 2, and 1.9 stepped up by 0.25 stops at 2.
        const double mn = lo / 1000.0, mx = hi / 1000.0;
        auto step = [&](const std::string& t) {
            const double v0 = std::strtod(t.c_str(), nullptr);
            const double v = std::clamp(v0 + n * d->GetStep(), mn, std::max(mn, mx));
            *changed = *changed || v != v0;
            return v;
        };
        const double x = step(a);
        return two ? d->FormatPair(x, step(b)) : d->FormatOne(x);
    }
    auto* source = FormatSource<int>(item);
    const int divider = source ? source->GetDivider() : 1;
    const int stepSize = source ? source->GetStep() : 1;
    auto step = [&](const std::string& t) {
        // Steps in stored units: with divider 10 and step 5, "12.5" is 125 and one step up gives
        // 130, which is 13 when shown. With n = 0, changed is set only if a limit moved a value.
        const int raw0 = Number<int>(t, divider);
        int raw = raw0 + n * stepSize;
        raw = std::min(raw, hi);
        raw = std::max(raw, lo);
        *changed = *changed || raw != raw0;
        return raw;
    };
    const int x = step(a);
    if (!two)
        return source ? source->FormatOne(x) : std::to_string(x);
    const int y = step(b);
    return source ? source->FormatPair(x, y) : std::to_string(x) + "; " + std::to_string(y);
}

} // namespace

// Does nothing for a row that does not allow editing. The new text goes through OnValueChanged
// like a user's edit, even when a limit kept the number where it was, and the row is held because
// handlers may remove it.
void CPropertyGridInplaceSpinButton::Step(int n) {
    wk::PGItem* item = GetItem();
    if (!item || !item->IsAllowEdit())
        return;
    wk::PGItemRef hold(item);
    bool changed = false;
    const std::string text = SteppedText(item, n, GetMin(), GetMax(), &changed);
    item->OnValueChanged(text);
}

bool CPropertyGridInplaceSpinButton::OnDeltaPos(int delta) {
    if (wk::PGItem* item = GetItem()) {
        wk::PGItemRef hold(item);
        item->OnValidateEdit(); // what was typed counts first
        // Accepting the typed text can run handlers that detach this spin or move it to another
        // row, so the step is taken only if it still belongs to the same one.
        if (GetItem() == item)
            Step(delta > 0 ? 1 : -1);
    }
    return true;
}

bool CPropertyGridInplaceSpinButton::OnEditStep(int delta) {
    Step(delta > 0 ? 1 : -1);
    return true;
}

// Brings a value set from elsewhere back into the spin's range. SetValue is used so that the
// correction is not reported as another edit, and a value already in range keeps its text
// untouched.
void CPropertyGridInplaceSpinButton::OnItemValueChanged() {
    wk::PGItem* item = GetItem();
    if (!item)
        return;
    bool changed = false;
    const std::string text = SteppedText(item, 0, GetMin(), GetMax(), &changed);
    if (changed)
        item->SetValue(text);
}

} // namespace qc::ui
