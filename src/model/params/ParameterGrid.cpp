// The property-grid rows of every parameter kind: which row class each kind makes, how it shows
// its value at the cursor time, and the readers and setters the owning object uses on the rows.

#include "model/params/ParameterGrid.h"

#include <algorithm>
#include <cmath>

#include "base/langstrings/LanguageManager.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterDuration.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "model/params/ParameterText.h"

namespace {

// The string of the two sub-row captions of number rows.
constexpr std::uint32_t kInitialFinalCaptionsId = 24550;

// Gives null for a null parameter, for one without a row and for a row of another class, so
// callers need a single check before using the row.
template <class T> T* Row(const CBaseParameter* p) {
    return p ? dynamic_cast<T*>(p->GetGridItem()) : nullptr;
}

// May be null, in which case the CreateGridItem methods return without making a row.
IGridItemFactory* Factory() {
    return GetGridItemFactory();
}

// Binds a new row, puts it under the parent's row and runs the base part of building it.
template <class T>
T* Install(CBaseParameter* p, T* created, const GridRefreshContext& context, bool highlight) {
    // The local reference keeps the new row alive until BindGridItem has stored it. Binding
    // therefore has to come before this function ends, or the returned pointer would outlive its
    // row.
    TGridItemRef<T> row = TGridItemRef<T>::Adopt(created);
    if (!row)
        return nullptr;
    if (highlight)
        row->SetHighlight(context.differs != 0);
    p->BindGridItem(row.Get());
    CBaseParameter::AttachGridItemToParent(p->GetOwner(), row.Get());
    return row.Get(); // the parameter holds it now
}

// A key's frame: its position over the duration less one, rounded to the nearest (ties to even).
int GridKeyFrame(double position, int duration) {
    // Position 0.5 over 100 frames is 49.5 and gives frame 50; 0.25 over 11 frames is 2.5 and
    // gives frame 2. Comparisons with the cursor frame must use this same rounding, or a key would
    // be missed on its own frame.
    return static_cast<int>(std::nearbyint(position * (duration - 1)));
}

// Rows may lack some of the buttons, so a null one is ignored here instead of at each call.
void Enable(IGridInplaceButton* b, bool on) {
    if (b)
        b->SetEnabled(on);
}

void ShowMarker(IGridInplaceButton* b, bool on) {
    if (b)
        b->SetMarkerShown(on);
}

} // namespace

void CBaseParameter::SetItemBool(int value) {
    if (auto* row = dynamic_cast<IGridBoolItem*>(m_GridItem.Get()))
        row->SetBool(value != 0);
}

// ---- check box (kind 1) ----

void CParameterBool::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    if (!f)
        return;
    // The value shown comes from the key, not from m_CurrentValue, which reaches the row through
    // ApplyCurrentValue.
    IGridBoolItem* row =
        Install(this, f->CreateBoolItem(m_Caption, GetValue() != 0, nullptr), context, true);
    if (!row)
        return;
    row->SetYesNoTexts(m_YesNoTexts != 0);
    // The base part runs after Install because the row has to be bound by then. The refresh comes
    // last since it sets the state of the buttons added just before it.
    CBaseParameter::CreateGridItem(context);
    ApplySpinRange();
    AddBoolItemButtons(row, false);
    RefreshItemAtTime(context);
}

void CParameterBool::RefreshItemAtTime(const GridRefreshContext& context) {
    auto* row = Row<IGridBoolItem>(this);
    if (!row || !row->GetGrid())
        return;
    // Written only on a difference, so an unchanged row is left alone.
    if ((GetValue() != 0) != row->GetBool())
        row->SetBool(GetValue() != 0);
    SetItemKeyButtonsState(row, context.differs != 0);
}

void CParameterBool::SetGridItemOption(int value) {
    if (!m_GridItem)
        return;
    m_GridItem->SetHighlight(value != 0);
    SetItemKeyButtonsState(m_GridItem.Get(), value != 0);
}

void CParameterBool::ApplyCurrentValue() {
    CSingleValueParameter::ApplyCurrentValue();
    SetItemBool(m_CurrentValue);
}

void CParameterBool::ShowKeyValue() {
    SetItemBool(GetValue());
}

// ---- categories (kinds 0 and 17) ----

namespace {

// A category with an owner becomes an ordinary row whose value is its caption in braces, such as
// "{Shadow}". One without an owner becomes a category of the grid itself. With neither an owner
// nor a grid nothing is bound, which is why the callers test m_GridItem afterwards.
void CreateCategoryRow(CBaseParameter* p, const GridRefreshContext& context) {
    if (p->GetOwner()) {
        IGridItemFactory* f = Factory();
        if (!f)
            return;
        GridItemRef row =
            GridItemRef::Adopt(f->CreateItem(p->GetCaption(), "{" + p->GetCaption() + "}"));
        if (!row)
            return;
        p->BindGridItem(row.Get());
        row->SetConstraintEdit(true);
        CBaseParameter::AttachGridItemToParent(p->GetOwner(), row.Get());
    } else if (context.grid) {
        p->BindGridItem(context.grid->AddGridCategory(p->GetCaption()));
    }
}

} // namespace

void CParameterCat::CreateGridItem(const GridRefreshContext& context) {
    CreateCategoryRow(this, context);
    if (!m_GridItem)
        return;
    CBaseParameter::CreateGridItem(context);
    ApplySpinRange();
}

void CParameterCatBool::CreateGridItem(const GridRefreshContext& context) {
    CreateCategoryRow(this, context);
    if (!m_GridItem)
        return;
    CBaseParameter::CreateGridItem(context);
    ApplySpinRange();
    // The other functions for this kind look for the check state in the in-place button at index
    // 0, so the state button has to stay the first one on the row.
    AddItemStateButton(m_GridItem.Get(), kButtonState, GetFirstKeyValue(), nullptr);
    RefreshItemAtTime(context);
}

void CParameterCatBool::RefreshItemAtTime(const GridRefreshContext&) {
    if (IGridInplaceButton* b = GetCatBoolCheckItem(m_GridItem.Get()))
        if (b->GetCheck() != GetFirstKeyValue())
            b->SetCheck(GetFirstKeyValue());
}

// Only the low byte counts: 257 stores 1 and checks the button, 256 stores 0 and clears it. The
// key changes even without a row, and `notify` decides just whether the row is redrawn.
void CParameterCatBool::SetChecked(std::int32_t value, bool notify) {
    if (m_Points.empty())
        return;
    m_Points.front()->m_Value = value & 0xFF;
    if (!m_GridItem || m_GridItem->GetInplaceButtonCount() == 0)
        return;
    m_GridItem->GetInplaceButton(0)->SetCheck((value & 0xFF) != 0);
    if (notify)
        m_GridItem->Redraw();
}

// Gives null for a row that is not in a grid, unlike ReadCatBoolItemState, which reads the button
// without asking for a grid.
IGridInplaceButton* GetCatBoolCheckItem(IGridItem* item) {
    if (!item || !item->GetGrid() || item->GetInplaceButtonCount() == 0)
        return nullptr;
    return item->GetInplaceButton(0);
}

// An empty result means there is no row or button to read, which callers can tell apart from an
// unchecked one.
std::optional<bool> ReadCatBoolItemState(const CBaseParameter* parameter) {
    IGridItem* item = parameter ? parameter->GetGridItem() : nullptr;
    if (!item || item->GetInplaceButtonCount() == 0)
        return std::nullopt;
    return item->GetInplaceButton(0)->GetCheck();
}

// ---- push button (kind 10) ----

void CParameterButton::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    // Push buttons pass false for the highlight, so a differing value does not mark them.
    if (!f || !Install(this, f->CreateButtonItem(m_Caption, m_CommandId, 1), context, false))
        return;
    CBaseParameter::CreateGridItem(context);
}

std::optional<bool> ReadButtonItemState(const CBaseParameter* parameter) {
    auto* row = Row<IGridButtonItem>(parameter);
    if (!row)
        return std::nullopt;
    // The check value 1, which PressButtonItem sets, reads as false; other values read as true.
    return row->GetCheck() != 1;
}

void PressButtonItem(CBaseParameter* parameter) {
    if (auto* row = Row<IGridButtonItem>(parameter))
        row->SetCheck(1);
}

std::optional<bool> ReadBoolItemState(const CBaseParameter* parameter) {
    auto* row = Row<IGridBoolItem>(parameter);
    if (!row)
        return std::nullopt;
    return row->GetBool();
}

// Keeps the empty result of ReadBoolItemState, so a missing row is not mistaken for 0.
std::optional<std::uint8_t> ReadBoolItemStateByte(const CBaseParameter* parameter) {
    const std::optional<bool> v = ReadBoolItemState(parameter);
    if (!v)
        return std::nullopt;
    return std::uint8_t(*v ? 1 : 0);
}

// ---- key-framed check box (kind 16) ----

void CParameterComplexBool::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    if (!f)
        return;
    // The box starts with the value at the cursor frame, which need not be that of the first key.
    const bool value = GetIntParamValueAt(this, context.time, context.duration) != 0;
    IGridBoolItem* row = Install(this, f->CreateBoolItem(m_Caption, value, nullptr), context, true);
    if (!row)
        return;
    row->SetYesNoTexts(m_YesNoTexts != 0);
    CBaseParameter::CreateGridItem(context);
    ApplySpinRange();
    // The flag is true here and false for the plain check box; the buttons added are the ones
    // RefreshItemAtTime looks up and updates.
    AddBoolItemButtons(row, true);
    RefreshItemAtTime(context);
}

// Shows the value at the cursor and sets the key buttons to match. Modes from 2 up look for the
// first key at or after the cursor, while modes 0 and 1 look only at the two ends of the duration.
void CParameterComplexBool::RefreshItemAtTime(const GridRefreshContext& context) {
    auto* row = Row<IGridBoolItem>(this);
    if (!row || !row->GetGrid())
        return;
    const int c = context.time, d = context.duration;
    const bool value = GetIntParamValueAt(this, c, d) != 0;
    if (value != row->GetBool())
        row->SetBool(value);
    SetItemKeyButtonsState(row, context.differs != 0);
    const GridKeyButtons k = GetItemKeyButtons(row);
    auto icon = [&](int index) {
        if (k.set)
            k.set->SetIconIndex(index);
    };
    const int n = GetKeyPointCount();
    if (m_ChangingMode >= 2) {
        ShowMarker(k.prev, true);
        ShowMarker(k.next, true);
        bool found = false;
        // Relies on the keys being in order of position. With keys on frames 0, 10 and 20, a
        // cursor at 5 stops at key 1, leaving key 0 as previous and key 1 as next. A cursor at 10
        // also stops at key 1, but next then moves on to key 2.
        for (int i = 0; i < n && !found; ++i) {
            const int frame = GridKeyFrame(m_Points[size_t(i)]->m_Position, d);
            if (frame < c)
                continue;
            found = true;
            int nextIndex = i;
            if (frame == c) {
                icon(kIconRemoveKey);
                Enable(k.toggle, true);
                // On the last key there is nothing further, so next stays on that key itself.
                nextIndex = std::min(i + 1, n - 1);
            } else {
                icon(kIconSetKey);
                Enable(k.toggle, false);
            }
            SetKeyButtonMarkerBool(k.next, GetKeyValueAt(nextIndex));
            SetKeyButtonMarkerBool(k.prev, GetKeyValueAt(std::max(i - 1, 0)));
            Enable(k.set, true);
        }
        // The cursor lies past the last key, or there are no keys, so both the toggle and the set
        // button are disabled.
        if (!found) {
            Enable(k.toggle, false);
            icon(kIconSetKey);
            Enable(k.set, false);
        }
    } else {
        // Without keys both ends count as false, which keeps the index n - 1 from being used when
        // n is 0.
        const bool first = n > 0 && GetKeyValueAt(0);
        const bool last = n > 0 && GetKeyValueAt(n - 1);
        SetKeyButtonMarkerBool(k.prev, first);
        SetKeyButtonMarkerBool(k.next, last);
        // Markers appear only in mode 1 and only if the ends differ, as equal ends would show the
        // same state twice.
        const bool markers = m_ChangingMode == 1 && first != last;
        ShowMarker(k.prev, markers);
        ShowMarker(k.next, markers);
        // The end keys belong to frames 0 and d - 1, so a duration of 100 has them at 0 and 99.
        // With a duration of 1 both fall on frame 0.
        if (c == 0 || c == d - 1) {
            icon(m_ChangingMode == 0 ? kIconSetKey : kIconRemoveKey);
            Enable(k.toggle, true);
            Enable(k.set, true);
        } else {
            icon(kIconSetKey);
            // Between the ends the toggle works only in mode 0. Setting a key needs a cursor
            // inside the duration, so frame -1 or frame d disables it.
            Enable(k.toggle, m_ChangingMode == 0);
            Enable(k.set, c >= 0 && c <= d - 1);
        }
    }
    row->Redraw();
}

void CParameterComplexBool::SetGridItemOption(int value) {
    if (!m_GridItem)
        return;
    m_GridItem->SetHighlight(value != 0);
    SetItemKeyButtonsState(m_GridItem.Get(), value != 0);
}

void CParameterComplexBool::ShowKeyValue() {
    // Shows the first key whatever the cursor time; RefreshItemAtTime is the call that follows the
    // cursor.
    SetItemBool(GetKeyValueAt(0));
}

// ---- key-framed numbers (kinds 6 and 7) ----

template <class TValue> void CComplexNumberParameter<TValue>::UpdateModeTexts() {
    CBaseParameter::UpdateModeTexts();
    auto* row = dynamic_cast<IGridVarDItem*>(this->m_GridItem.Get());
    if (!row)
        return;
    auto& strings = qc::base::CLanguageManager::Instance();
    std::string initial, final;
    // Each caption is looked up by key first. If either is missing, both are taken from one
    // two-line string, split at its first line break, and stored under their keys so that later
    // calls find them there.
    if (!strings.TryGetStringByKey("InitialValue", initial) ||
        !strings.TryGetStringByKey("FinalValue", final)) {
        std::string text;
        strings.TryGetStringById(kInitialFinalCaptionsId, text);
        const std::size_t br = text.find('\n');
        initial = text.substr(0, br);
        // A string without a line break goes wholly to the initial caption and leaves the final
        // one empty. Empty captions are neither stored nor put on the row.
        final = br == std::string::npos ? std::string() : text.substr(br + 1);
        if (!initial.empty())
            strings.SetStringByKey("InitialValue", initial);
        if (!final.empty())
            strings.SetStringByKey("FinalValue", final);
    }
    if (!initial.empty())
        row->SetInitialValueCaption(initial);
    if (!final.empty())
        row->SetFinalValueCaption(final);
}

// The body of UpdateModeTexts is in this source file, so the two number types are instantiated
// here, after it, for the other files to link against.
template class CComplexNumberParameter<std::int32_t>;
template class CComplexNumberParameter<double>;

void CParameterComplexLong::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    // The first and last keys are read below, so an empty key list makes no row.
    if (!f || m_Points.empty())
        return;
    GridVarSpec spec;
    spec.caption = m_Caption;
    spec.unit = m_Unit;
    spec.step = m_Step;
    spec.divider = m_Divider;
    spec.constantOnly = (m_Flags & kParamFlagConstantOnly) != 0;
    spec.compound = !m_ValueTypeName.empty();
    // A constant-only parameter is shown with one value whatever its stored mode, so its row never
    // opens in a two-value mode.
    spec.twoValueMode = spec.constantOnly ? 0 : m_ChangingMode;
    // With a single key the front and back are the same point, and both values are equal.
    spec.first = m_Points.front()->m_Value;
    spec.second = m_Points.back()->m_Value;
    IGridVarItem* row = Install(this, f->CreateVarItem(spec), context, true);
    if (!row)
        return;
    CBaseParameter::CreateGridItem(context);
    ApplySpinRange();
    // Child spins come last, after the row is installed and its own range has been applied.
    row->AddChildSpins();
}

void CParameterComplexLong::UpdateGridItem() {
    if (!m_GridItem || m_Points.empty())
        return;
    const int first = m_Points.front()->m_Value, last = m_Points.back()->m_Value;
    // One value is written when the mode is 0 or the parameter is constant-only; otherwise the
    // text holds the first and last keys as a pair. Keys between them do not appear.
    if (m_ChangingMode == 0 || (m_Flags & kParamFlagConstantOnly))
        m_GridItem->SetValue(FormatValueWithUnit(first, GetDivider(), m_Unit));
    else
        m_GridItem->SetValue(FormatValuePairWithUnit(first, last, GetDivider(), m_Unit));
}

CBaseParameter* CParameterComplexLong::SetRange(std::int32_t min, std::int32_t max) {
    CComplexNumberParameter::SetRange(min, max);
    if (IGridSpin* spin = GetItemSpinButton()) {
        // In the double-valued state the spin counts thousandths, so a bound of -5 becomes -5000.
        // Multiplying by 1000.0 keeps the product in double, where a large bound cannot overflow
        // an int.
        if (HasState(kStateDoubleValued))
            spin->SetRange(RoundHalfAway(min * 1000.0), RoundHalfAway(max * 1000.0));
        else
            spin->SetRange(min, max);
    }
    return this;
}

void CParameterComplexDouble::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    if (!f || m_Points.empty())
        return;
    GridVarDSpec spec;
    spec.caption = m_Caption;
    spec.unit = m_Unit;
    // This row takes its step as a ratio and has no divider, because its values are not scaled
    // integers.
    spec.step = GetStepRatio();
    spec.constantOnly = (m_Flags & kParamFlagConstantOnly) != 0;
    spec.compound = !m_ValueTypeName.empty();
    spec.twoValueMode = spec.constantOnly ? 0 : m_ChangingMode;
    spec.first = m_Points.front()->m_Value;
    spec.second = m_Points.back()->m_Value;
    IGridVarDItem* row = Install(this, f->CreateVarDItem(spec), context, true);
    if (!row)
        return;
    CBaseParameter::CreateGridItem(context);
    ApplySpinRange();
    row->AddChildSpins();
}

void CParameterComplexDouble::UpdateGridItem() {
    if (!m_GridItem || m_Points.empty())
        return;
    const double first = m_Points.front()->m_Value, last = m_Points.back()->m_Value;
    if (m_ChangingMode == 0 || (m_Flags & kParamFlagConstantOnly))
        m_GridItem->SetValue(FormatDoubleWithUnit(first, m_Unit));
    else
        m_GridItem->SetValue(FormatDoublePairWithUnit(first, last, m_Unit));
}

CBaseParameter* CParameterComplexDouble::SetRange(double min, double max) {
    CComplexNumberParameter::SetRange(min, max);
    if (IGridSpin* spin = GetItemSpinButton())
        spin->SetRange(static_cast<int>(std::nearbyint(min * 1000)),
                       static_cast<int>(std::nearbyint(max * 1000)));
    return this;
}

void SetVarItemValue(CBaseParameter* parameter, int value) {
    // Both values are set alike, so a row showing a pair does not keep an old second value.
    SetVarItemValues(parameter, value, value);
}

void SetVarItemValues(CBaseParameter* parameter, int first, int second) {
    if (auto* row = Row<IGridVarItem>(parameter))
        row->SetValues(first, second, true);
}

std::optional<std::pair<int, int>> ReadVarItemChildValues(const CBaseParameter* parameter) {
    auto* row = Row<IGridVarItem>(parameter);
    int a = 0, b = 0;
    // The result is empty both when the row is missing and when the row reports that it has no
    // child values to give.
    if (!row || !row->GetChildValues(&a, &b))
        return std::nullopt;
    return std::pair{a, b};
}

std::optional<std::pair<int, int>> ReadVarItemTextValues(const CBaseParameter* parameter) {
    auto* row = Row<IGridVarItem>(parameter);
    if (!row)
        return std::nullopt;
    return row->GetValues();
}

std::optional<int> ReadVarItemTwoValueMode(const CBaseParameter* parameter) {
    auto* row = Row<IGridVarItem>(parameter);
    if (!row)
        return std::nullopt;
    // This is the mode the row reports, which is read from the row and not from the parameter's
    // m_ChangingMode.
    return row->IsTwoValueMode();
}

void SetDoubleVarItemValues(CBaseParameter* parameter, double first, double second) {
    if (auto* row = Row<IGridVarDItem>(parameter))
        row->SetValues(first, second, true);
}

void ShowDoubleVarItemValue(CBaseParameter* parameter, double value) {
    SetDoubleVarItemValues(parameter, value, value);
}

void RefreshVarItemUnit(CBaseParameter* parameter) {
    if (auto* row = Row<IGridVarDItem>(parameter))
        row->SetUnit(parameter->GetUnit());
}

std::optional<std::pair<double, double>> ReadVarDItemValues(const CBaseParameter* parameter) {
    auto* row = Row<IGridVarDItem>(parameter);
    double a = 0, b = 0;
    if (!row || !row->GetChildValues(&a, &b))
        return std::nullopt;
    return std::pair{a, b};
}

std::optional<int> ReadVarDItemMode(const CBaseParameter* parameter) {
    auto* row = Row<IGridVarDItem>(parameter);
    if (!row)
        return std::nullopt;
    return row->IsTwoValueMode();
}

std::optional<std::pair<double, double>> ParseVarDItemText(const CBaseParameter* parameter) {
    auto* row = Row<IGridVarDItem>(parameter);
    if (!row)
        return std::nullopt;
    // Takes the pair from the row's own GetValues, whereas ReadVarDItemValues asks its child rows.
    return row->GetValues();
}

// ---- colours (kinds 8 and 15) ----

void CParameterColor::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    if (!f || !Install(this, f->CreateKitColorItem(m_Caption, GetValue()), context, true))
        return;
    CBaseParameter::CreateGridItem(context);
    ApplySpinRange();
}

void CParameterColor::SetGridItemOption(int value) {
    if (m_GridItem)
        m_GridItem->SetHighlight(value != 0);
}

void CParameterColor::ApplyCurrentValue() {
    // The key is written first and the row second; SetColorItemValue does nothing without a colour
    // row, so the key is updated in either case.
    SetKeyValue(0, m_CurrentValue);
    SetColorItemValue(this, m_CurrentValue);
}

void CParameterColor::ShowKeyValue() {
    SetColorItemValue(this, GetValue());
}

void SetColorItemValue(CBaseParameter* parameter, std::uint32_t color) {
    if (auto* row = Row<IGridColorItem>(parameter))
        row->SetColor(color);
}

std::optional<std::uint32_t> ReadColorItemValue(const CBaseParameter* parameter) {
    auto* row = Row<IGridColorItem>(parameter);
    if (!row)
        return std::nullopt;
    return row->GetColor();
}

// A colour row can carry a nested RGB row with its own colour. Both are set here so they do not
// disagree, whereas SetColorItemValue touches the outer row alone.
void ShowColorItemValue(CBaseParameter* parameter, std::uint32_t color) {
    auto* row = Row<IGridColorItem>(parameter);
    if (!row)
        return;
    row->SetColor(color);
    if (IGridColorItem* rgb = row->GetRgbItem())
        rgb->SetColor(color);
}

void CParameterComplexColor::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    if (!f)
        return;
    const std::uint32_t color = GetColorParamValueAt(this, context.time, context.duration);
    IGridColorItem* row = Install(this, f->CreateColorItem(true, m_Caption, color), context, true);
    if (!row)
        return;
    CBaseParameter::CreateGridItem(context);
    ApplySpinRange();
    // The buttons have to exist before the refresh, which sets their icons, markers and enabled
    // state for the cursor time.
    AddColorItemButtons(row, context);
    RefreshItemAtTime(context);
}

// Applies a changed "differs" state without the cursor time. The sync button shows while the state
// is on. In mode 0 the key template button shows while it is off; in other modes that button
// depends on the cursor and is left to RefreshItemAtTime.
void CParameterComplexColor::SetGridItemOption(int value) {
    auto* row = Row<IGridColorItem>(this);
    if (!row)
        return;
    const bool on = value != 0;
    row->SetHighlight(on);
    if (IGridColorItem* rgb = row->GetRgbItem())
        rgb->SetHighlight(on);
    const GridKeyButtons k = GetColorItemKeyButtons(row);
    if (k.sync) {
        k.sync->SetEnabled(on);
        k.sync->SetVisible(on);
    }
    if (m_ChangingMode == 0 && k.keyTemplate) {
        k.keyTemplate->SetEnabled(!on);
        k.keyTemplate->SetVisible(!on);
    }
}

// Does for colours what the key-framed check box does at the cursor time, and adds the sync and
// template buttons and the nested RGB row. The toggle has to be settled in the branches first,
// since the end of the method derives the fixed state from it.
void CParameterComplexColor::RefreshItemAtTime(const GridRefreshContext& context) {
    auto* row = Row<IGridColorItem>(this);
    if (!row || !row->GetGrid())
        return;
    const int t = context.time, d = context.duration;
    const bool f = context.differs != 0;
    const GridKeyButtons k = GetColorItemKeyButtons(row);
    const std::uint32_t color = GetColorParamValueAt(this, t, d);
    if (row->GetColor() != color)
        row->SetColor(color);
    if (k.sync) {
        k.sync->SetEnabled(f);
        k.sync->SetVisible(f);
    }
    auto icon = [&](int index) {
        if (k.set)
            k.set->SetIconIndex(index);
    };
    auto templateButton = [&](bool on) {
        if (k.keyTemplate) {
            k.keyTemplate->SetEnabled(on);
            k.keyTemplate->SetVisible(on);
        }
    };
    // The state for a cursor where no key can be set: past the last key in modes from 2 up, or
    // outside the duration in modes 0 and 1.
    auto tail = [&] {
        icon(kIconSetKey);
        Enable(k.set, false);
        templateButton(m_ChangingMode == 0);
    };
    const int n = GetKeyPointCount();
    if (m_ChangingMode >= 2) {
        ShowMarker(k.prev, true);
        ShowMarker(k.next, true);
        int i = 0;
        // Needs keys in order of position. It stops at the first key not before the cursor; i
        // reaches n when all keys lie before it or there are none.
        while (i < n && GridKeyFrame(m_Points[size_t(i)]->m_Position, d) < t)
            ++i;
        if (i >= n) {
            Enable(k.toggle, false);
            tail();
        } else {
            int nextIndex = i;
            // Exactly on a key the toggle removes it and next points at the following key. Between
            // keys the toggle is off, and next is the key just found.
            if (GridKeyFrame(m_Points[size_t(i)]->m_Position, d) == t) {
                icon(kIconRemoveKey);
                Enable(k.toggle, true);
                nextIndex = std::min(i + 1, n - 1);
                templateButton(!f);
            } else {
                icon(kIconSetKey);
                Enable(k.toggle, false);
                templateButton(false);
            }
            if (k.prev)
                k.prev->SetMarkerColor(GetKeyValueAt(std::max(i - 1, 0)));
            if (k.next)
                k.next->SetMarkerColor(GetKeyValueAt(nextIndex));
            Enable(k.set, true);
        }
    } else {
        // An empty key list gives 0 for both ends, so no key is read at index -1.
        const std::uint32_t first = n > 0 ? GetKeyValueAt(0) : 0;
        const std::uint32_t last = n > 0 ? GetKeyValueAt(n - 1) : 0;
        if (k.prev)
            k.prev->SetMarkerColor(first);
        if (k.next)
            k.next->SetMarkerColor(last);
        const bool markers = m_ChangingMode == 1 && first != last;
        ShowMarker(k.prev, markers);
        ShowMarker(k.next, markers);
        if (t != 0 && t != d - 1) {
            icon(kIconSetKey);
            Enable(k.toggle, m_ChangingMode == 0);
            templateButton(m_ChangingMode == 0 && !f);
            // Inside the duration a key can be set. Outside it the tail replaces the template
            // state chosen just above, and there the button depends on the mode alone.
            if (t >= 0 && t <= d - 1)
                Enable(k.set, true);
            else
                tail();
        } else {
            icon(m_ChangingMode == 0 ? kIconSetKey : kIconRemoveKey);
            Enable(k.toggle, true);
            templateButton(!f);
            Enable(k.set, true);
        }
    }
    // Read only after the branches above have set the toggle. A disabled toggle, as between two
    // keys, makes the colour fixed; a row without that button is not fixed.
    const bool fixed = k.toggle && !k.toggle->GetEnabled();
    row->SetFixedColor(fixed);
    if (k.rgbItem) {
        k.rgbItem->SetFixedColor(fixed);
        // The RGB row copies the outer row's colour, which was brought up to date at the start of
        // the method.
        k.rgbItem->SetColor(row->GetColor());
        Enable(k.rgbToggle, k.toggle && k.toggle->GetEnabled());
    }
    row->Redraw();
}

bool CParameterComplexColor::OwnsGridItem(const IGridItem* item) const {
    if (!item || !m_GridItem)
        return false;
    if (item == m_GridItem.Get())
        return true;
    auto* row = Row<IGridColorItem>(this);
    // The nested RGB row counts as this parameter's too. The cast makes both sides IGridItem
    // pointers before they are compared.
    return row && row->GetRgbItem() && static_cast<const IGridItem*>(row->GetRgbItem()) == item;
}

CBaseParameter* CParameterComplexColor::SetRange(std::uint32_t min, std::uint32_t max) {
    CBaseKeyPoints::SetRange(min, max);
    if (IGridSpin* spin = GetItemSpinButton())
        spin->SetRange(static_cast<int>(min), static_cast<int>(max));
    return this;
}

void CParameterComplexColor::ShowKeyValue() {
    // Uses the variant that also updates the nested RGB row, and shows the first key instead of
    // the value at the cursor.
    ShowColorItemValue(this, GetKeyValueAt(0));
}

// ---- whole number and enumeration (kinds 2 and 5) ----

void CParameterLong::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    if (!f || !Install(this, f->CreateKitNumberItem(m_Caption, GetValue()), context, true))
        return;
    CBaseParameter::CreateGridItem(context);
    ApplySpinRange();
}

void CParameterLong::SetGridItemOption(int value) {
    if (m_GridItem)
        m_GridItem->SetHighlight(value != 0);
}

void CParameterLong::ApplyCurrentValue() {
    // The base call comes first and the row then takes the same current value; without a number
    // row only the base part has an effect.
    CSingleValueParameter::ApplyCurrentValue();
    if (auto* row = Row<IGridNumberItem>(this))
        row->SetNumber(m_CurrentValue);
}

void CParameterLong::ShowKeyValue() {
    if (auto* row = Row<IGridNumberItem>(this))
        row->SetNumber(GetValue());
}

// Adds a choice for each item and clears nothing beforehand, so it is meant for a newly made row.
void CParameterEnum::FillGridItem() {
    if (!m_GridItem)
        return;
    for (const Item& item : m_Items)
        m_GridItem->AddConstraint(item.caption, item.value);
}

void CParameterEnum::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    if (!f)
        return;
    // Takes the steps of Install one by one, because the choices have to be filled in after the
    // row is bound and before it is attached to the parent's row.
    TGridItemRef<IGridEnumItem> row =
        TGridItemRef<IGridEnumItem>::Adopt(f->CreateEnumItem(m_Caption, GetValue()));
    if (!row)
        return;
    row->SetHighlight(context.differs != 0);
    BindGridItem(row.Get());
    FillGridItem();
    AttachGridItemToParent(m_Parent, row.Get());
    CBaseParameter::CreateGridItem(context);
    ApplySpinRange();
}

void CParameterEnum::SetGridItemOption(int value) {
    if (m_GridItem)
        m_GridItem->SetHighlight(value != 0);
}

void CParameterEnum::ApplyCurrentValue() {
    CSingleValueParameter::ApplyCurrentValue();
    SetParamItemEnumValue(this, m_CurrentValue);
}

void CParameterEnum::ShowKeyValue() {
    SetParamItemEnumValue(this, GetValue());
}

std::optional<std::int32_t> GetParamItemEnumValue(const CBaseParameter* parameter) {
    auto* row = Row<IGridEnumItem>(parameter);
    if (!row)
        return std::nullopt;
    return row->GetEnum();
}

void SetParamItemEnumValue(CBaseParameter* parameter, std::int32_t value) {
    if (auto* row = Row<IGridEnumItem>(parameter))
        row->SetEnum(value);
}

std::optional<std::int64_t> ReadDateItemValue(const CBaseParameter* parameter) {
    auto* row = Row<IGridDateItem>(parameter);
    if (!row)
        return std::nullopt;
    // The row's date is converted to a count of seconds; an empty result, not 0, stands for a
    // missing date row.
    return GridDateSeconds(row->GetDate());
}

// ---- font and text (kinds 12 and 9) ----

void CParameterFont::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    // The row opens with the key's font, not with the current font, which is shown once
    // ApplyCurrentValue runs.
    if (!f || !Install(this, f->CreateFontItem(m_Caption, m_Font), context, true))
        return;
    CBaseParameter::CreateGridItem(context);
}

void CParameterFont::SetGridItemOption(int value) {
    if (m_GridItem)
        m_GridItem->SetHighlight(value != 0);
}

void CParameterFont::ShowKeyValue() {
    if (auto* row = Row<IGridFontItem>(this))
        row->SetFont(m_Font);
}

std::optional<LOGFONTW> ReadFontItemValue(const CBaseParameter* parameter) {
    auto* row = Row<IGridFontItem>(parameter);
    if (!row)
        return std::nullopt;
    LOGFONTW font;
    row->GetFont(&font);
    return font;
}

void CParameterText::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    if (!f || !Install(this, f->CreateItem(m_Caption, m_Text), context, true))
        return;
    // The row is marked secret right after it is installed, before the base part of building it
    // runs.
    if (m_Secret && m_GridItem)
        m_GridItem->SetSecret(true);
    CBaseParameter::CreateGridItem(context);
}

void CParameterText::SetGridItemOption(int value) {
    if (m_GridItem)
        m_GridItem->SetHighlight(value != 0);
}

void CParameterText::ApplyCurrentValue() {
    // The current text becomes the key's text first, so the key and the row agree afterwards.
    SetKeyValue(0, m_CurrentText);
    SetParamItemValueText(m_CurrentText);
}

void CParameterText::ShowKeyValue() {
    SetParamItemValueText(m_Text);
}

std::optional<std::string> ReadTextItemValue(const CBaseParameter* parameter) {
    // Text rows are plain items with no class of their own, so no cast is made and the row's value
    // is returned as text whatever its kind.
    IGridItem* item = parameter ? parameter->GetGridItem() : nullptr;
    if (!item)
        return std::nullopt;
    return item->GetValue();
}

// ---- duration (kind 14) ----

void CParameterDuration::CreateGridItem(const GridRefreshContext& context) {
    IGridItemFactory* f = Factory();
    if (!f)
        return;
    // Has to come first: the text, its sign and the frame bounds below all depend on the format.
    SetTimeCodeFormat(qc::GetTimeCodeFormat(context.project));
    GridItemRef row = GridItemRef::Adopt(f->CreateItem(m_Caption, FormatTimeText(GetValue())));
    if (!row)
        return;
    row->SetHighlight(context.differs != 0);
    // Equal bounds mean no range and add no spin button. The spin counts frames, so 0 to 1000 ms
    // at 25 frames a second becomes 0 to 25.
    if (m_MinValue != m_MaxValue)
        AddGridItemSpinButton(row.Get(), m_TimeCodeFormat, RangeBoundFrames(m_MinValue),
                              RangeBoundFrames(m_MaxValue));
    BindGridItem(row.Get());
    AttachGridItemToParent(m_Parent, row.Get());
    row->SetButtonsUsableWhenReadOnly(true);
    CBaseParameter::CreateGridItem(context);
    // The range is set again after the base part has run, in frames as before, if the parameter
    // has a range, its low edit flag is set and a spin button exists.
    if (HasRange() && (m_EditFlags & 1))
        if (IGridSpin* spin = GetItemSpinButton())
            spin->SetRange(RangeBoundFrames(m_MinValue), RangeBoundFrames(m_MaxValue));
}

void CParameterDuration::SetGridItemOption(int value) {
    if (m_GridItem)
        m_GridItem->SetHighlight(value != 0);
}

void CParameterDuration::ApplyCurrentValue() {
    CSingleValueParameter::ApplyCurrentValue();
    SetParamItemValueText(FormatTimeText(m_CurrentValue));
}

void CParameterDuration::ShowKeyValue() {
    SetParamItemValueText(FormatTimeText(GetValue()));
}

// Only the row's text changes; neither the key nor the current value is touched, so ShowKeyValue
// brings the key's text back.
void CParameterDuration::ShowValue(double milliseconds) {
    SetParamItemValueText(FormatTimeText(milliseconds));
}

CBaseParameter* CParameterDuration::SetRange(double min, double max) {
    // The parameter keeps its bounds in milliseconds while the spin gets them in frames of the
    // format held at this moment.
    CSingleValueParameter::SetRange(min, max);
    if (IGridSpin* spin = GetItemSpinButton())
        spin->SetRange(RangeBoundFrames(min), RangeBoundFrames(max));
    return this;
}

std::optional<double> ReadDurationItemValue(const CBaseParameter* parameter) {
    const auto* p = dynamic_cast<const CParameterDuration*>(parameter);
    if (!p || !p->GetGridItem())
        return std::nullopt;
    // The text is parsed with the format and sign setting that produced it, so that it is read by
    // the rules it was written with.
    return ParseTimeString(p->GetTimeCodeFormat(), p->GetGridItem()->GetValue(),
                           p->IsSignedDisplay());
}
