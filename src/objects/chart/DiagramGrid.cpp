// The diagram properties in the object property grid: which axis categories the diagram kind
// uses, the rows that follow their controlling settings, the label pattern presets, and the
// buttons that add, move and remove titles and each axis's constant lines, custom labels and
// strips. Every change ends with the rebuild mark.

#include <string>

#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterText.h"
#include "objects/chart/ChartGrid.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/DiagramRows.h"

namespace qc::chart {

namespace {

// An axis row by its key, found at compile time.
consteval const qc::params::ParamDeclaration& Axis(std::string_view key) {
    // The reference is to the row inside kAxisRows itself. AxisParameter depends on that, since it
    // turns the row's address into an index.
    return qc::params::RowOf(diagramrows::kAxisRows, key);
}

// The buttons of one item list: the rows of its add and remove-all buttons, and the text ids of
// the move and remove buttons shown on each item.
struct ListButtons {
    DiagramList list;
    const qc::params::ParamDeclaration* add;
    const qc::params::ParamDeclaration* removeAll;
    int upText, downText, removeText;
};
constexpr ListButtons kTitleButtons = {DiagramList::Titles,
                                       &diagramrows::kAddTitleRow,
                                       &diagramrows::kRemoveAllTitlesRow,
                                       27593,
                                       27594,
                                       27591};
// One entry per list that an axis has. The rows named here are shared by the four axes;
// AxisParameter picks the actual button of an axis.
constexpr ListButtons kAxisLists[] = {
    {DiagramList::Lines, &Axis("AddLineButton"), &Axis("RemoveAllLinesButton"), 27889, 27890,
     27887},
    {DiagramList::Labels, &Axis("AddLabelButton"), &Axis("RemoveAllLabelsButton"), 27902, 27903,
     27900},
    {DiagramList::Strips, &Axis("AddStripButton"), &Axis("RemoveAllStripsButton"), 27909, 27910,
     27907},
};

} // namespace

// Item numbers start at 1, so item 1 has nothing above it and false is returned. Both moves pass
// the lower number of the pair to be exchanged: moving item 3 up and moving item 2 down each pass
// 2.
bool CDiagramProperties::MoveItemUp(DiagramList list, int axis, int n) {
    if (n <= 1)
        return false;
    return ExchangeIndexedGroups(n - 1, *this, ItemPrefix(list, axis), ItemSuffixes(list));
}

// The last item can't move down. The count comes from the list's variable, so the index has to be
// up to date before the call.
bool CDiagramProperties::MoveItemDown(DiagramList list, int axis, int n) {
    if (n < 1 || n >= GetItemCount(list, axis))
        return false;
    return ExchangeIndexedGroups(n, *this, ItemPrefix(list, axis), ItemSuffixes(list));
}

// Leaves the index as it was: the caller has to run RebuildIndex afterwards, as ApplyItemButton
// does, to renumber the remaining items and correct the count.
void CDiagramProperties::RemoveItem(DiagramList list, int axis, int n) {
    RemoveIndexedParameters(n, *this, ItemPrefix(list, axis), ItemSuffixes(list));
}

// Removes the parameters that the list's variable refers to, then rebuilds the index itself,
// unlike RemoveItem.
void CDiagramProperties::RemoveAllItems(DiagramList list, int axis) {
    // Indexed with the list's enum value, so the order has to match DiagramList. Titles belong to
    // no axis, and their variable has no axis prefix.
    static constexpr const char* kVariables[] = {"TitlesVar", "LinesVar", "LabelsVar", "StripsVar"};
    const std::string key =
        list == DiagramList::Titles
            ? std::string(kVariables[0])
            : std::string(kAxisPrefixes[std::size_t(axis & 3)]) + kVariables[int(list)];
    RemoveListedParameters(*this, dynamic_cast<CParameterVar*>(FindParameter(key)));
    RebuildIndex(list, axis);
}

// Hides the rows that the current kind doesn't use. Kind 1 shows the rotation and all four axes,
// kind 2 only the primary X and Y axes, and the other kinds none of these rows.
void CDiagramProperties::UpdateKindVisibility() {
    const int k = GetDiagramKind();
    SetParameterItemHidden(Declared(diagramrows::kRotatedRow), k != 1);
    SetParameterItemHidden(Declared(diagramrows::kAxisXRow), k != 1 && k != 2);
    SetParameterItemHidden(Declared(diagramrows::kAxisYRow), k != 1 && k != 2);
    SetParameterItemHidden(Declared(diagramrows::kSecondaryAxisXRow), k != 1);
    SetParameterItemHidden(Declared(diagramrows::kSecondaryAxisYRow), k != 1);
}

// Completes the grid after the base class has filled it: rows are hidden to suit the kind, then
// titles and axis items receive their buttons.
void CDiagramProperties::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseEffect::FillPropertyGrid(context);
    UpdateKindVisibility();
    // The cap is the limit at which AddItem stops. A loaded diagram can hold more titles, and
    // those beyond the limit get no buttons.
    const int titles = std::min(GetItemCount(DiagramList::Titles), kMaxButtonItems);
    for (int n = 1; n <= titles; ++n)
        AddItemButtons(FindParameter(GroupKey("Title", n, "Settings")), kTitleButtonBase, n,
                       kTitleButtons.upText, kTitleButtons.downText, kTitleButtons.removeText);
    for (int axis = 0; axis < 4; ++axis)
        FillAxisGridItems(axis);
}

// Brings the dependent rows of one axis in line with their controlling settings when the grid is
// filled. OnAxisPropertyChanged makes the same updates after an edit, so a changed condition has
// to be changed in both.
void CDiagramProperties::FillAxisGridItems(int axis) {
    const auto p = [&](const qc::params::ParamDeclaration& row) {
        return AxisParameter(axis, row);
    };
    UpdateFillStyleItems(p(Axis("AxisInterlacedFillStyle")),
                         p(Axis("AxsIntrlcdFSGradientDirection")),
                         p(Axis("AxsIntrlcdFSHatchStyle")));
    AddPatternPresets(p(Axis("AxsLblFormatPattern")));
    // The custom date and time format is shown only while its category is 7.
    SetParameterItemHidden(p(Axis("m_pAxsLblFormatDateTimeFormat")),
                           FirstValue(p(Axis("AxsLblFormatDateTimeCategory"))) != 7);
    UpdateNumberFormatItems(
        FirstValue(p(Axis("AxsLblFormatCategory"))), p(Axis("AxsLblFormatDecimalPlaces")),
        p(Axis("AxsLblFormatUseSeparator")), p(Axis("AxsLblFormatCurrencySymbol")));
    for (const ListButtons& b : kAxisLists) {
        const std::string prefix = ItemPrefix(b.list, axis);
        const int count = std::min(GetItemCount(b.list, axis), kMaxButtonItems);
        for (int n = 1; n <= count; ++n) {
            // The button base differs by list and axis, which lets ApplyItemButton recognise from
            // a pressed id alone which list and item it belongs to.
            AddItemButtons(FindParameter(GroupKey(prefix, n, "Settings")),
                           DiagramButtonBase(b.list, axis), n, b.upText, b.downText, b.removeText);
            // Only strips have a fill style, so the rest of the loop body doesn't apply to lines
            // and labels.
            if (b.list != DiagramList::Strips)
                continue;
            CBaseParameter* fill = FindParameter(GroupKey(prefix, n, "FillStyle"));
            CBaseParameter* gradient = FindParameter(GroupKey(prefix, n, "FSGradientDirection"));
            CBaseParameter* hatch = FindParameter(GroupKey(prefix, n, "FSHatchStyle"));
            if (fill && gradient && hatch)
                UpdateFillStyleItems(fill, gradient, hatch);
        }
    }
}

namespace {

// Carries out a pressed item button of a list: true when the id is the list's.
bool ApplyItemButton(CDiagramProperties& d, DiagramList list, int axis, int id) {
    // Decoding gives no value for an id outside this list's range. Callers can therefore offer the
    // same id to one list after another.
    const auto b = DecodeItemButton(id, DiagramButtonBase(list, axis));
    if (!b)
        return false;
    if (b->action == kMoveUp)
        d.MoveItemUp(list, axis, b->item);
    else if (b->action == kMoveDown)
        d.MoveItemDown(list, axis, b->item);
    else
        d.RemoveItem(list, axis, b->item);
    // Needed after each of the actions, because numbers, captions and the variable's count have to
    // match the new order. A refused move passes through here too.
    d.RebuildIndex(list, axis);
    return true;
}

} // namespace

// Handles an edit in the grid: the kind's visibility first, then the title buttons, then each
// axis. The result starts as the base class's answer and becomes 1 when a list was acted on.
int CDiagramProperties::OnPropertyChanged(PropertyChange& change) {
    int r = CBaseEffect::OnPropertyChanged(change);
    if (CBaseParameter* style = Declared(diagramrows::kStyleRow); style && style->IsChanged())
        UpdateKindVisibility();
    if (WasPressed(Declared(*kTitleButtons.add))) {
        AddItem(DiagramList::Titles);
        r = 1;
    }
    // The question is asked only after the button was really pressed, because the second operand
    // isn't evaluated otherwise.
    if (WasPressed(Declared(*kTitleButtons.removeAll)) && ConfirmRemoveAll()) {
        RemoveAllItems(DiagramList::Titles);
        r = 1;
    }
    const int id = change.ButtonId();
    // Titles pass axis 0 merely to fill the parameter. The grid is refilled because the item rows
    // and their buttons have changed.
    if (ApplyItemButton(*this, DiagramList::Titles, 0, id)) {
        change.refillGrid = 1;
        r = 1;
    }
    for (int axis = 0; axis < 4; ++axis)
        if (OnAxisPropertyChanged(axis, id, &change.refillGrid))
            r = 1;
    // Runs for every change, including those no branch above reacted to, so that the kit diagram
    // is built again from the new values.
    InvalidateCache();
    return r;
}

// Returns true only when one of the axis's lists was acted on; updates to dependent rows don't
// count. A refill is requested for item buttons alone, and the flag pointer may be null.
bool CDiagramProperties::OnAxisPropertyChanged(int axis, int buttonId, std::uint8_t* refillGrid) {
    bool r = false;
    const auto p = [&](const qc::params::ParamDeclaration& row) {
        return AxisParameter(axis, row);
    };
    // A row that was not made for this axis has no parameter and counts as unchanged.
    const auto changed = [&](const qc::params::ParamDeclaration& row) {
        const CBaseParameter* q = p(row);
        return q && q->IsChanged();
    };
    if (changed(Axis("AxisInterlacedFillStyle")))
        UpdateFillStyleItems(p(Axis("AxisInterlacedFillStyle")),
                             p(Axis("AxsIntrlcdFSGradientDirection")),
                             p(Axis("AxsIntrlcdFSHatchStyle")));
    if (changed(Axis("AxsLblFormatDateTimeCategory")))
        SetParameterItemHidden(p(Axis("m_pAxsLblFormatDateTimeFormat")),
                               FirstValue(p(Axis("AxsLblFormatDateTimeCategory"))) != 7);
    if (changed(Axis("AxsLblFormatCategory")))
        UpdateNumberFormatItems(
            FirstValue(p(Axis("AxsLblFormatCategory"))), p(Axis("AxsLblFormatDecimalPlaces")),
            p(Axis("AxsLblFormatUseSeparator")), p(Axis("AxsLblFormatCurrencySymbol")));
    if (changed(Axis("AxsLblFormatPattern")))
        ApplyPatternPreset(p(Axis("AxsLblFormatPattern")));
    for (const ListButtons& b : kAxisLists) {
        if (b.list == DiagramList::Strips) {
            const std::string prefix = ItemPrefix(b.list, axis);
            const int last = GetItemCount(b.list, axis);
            CBaseParameter* fill = FindParameter(GroupKey(prefix, last, "FillStyle"));
            CBaseParameter* gradient = FindParameter(GroupKey(prefix, last, "FSGradientDirection"));
            CBaseParameter* hatch = FindParameter(GroupKey(prefix, last, "FSHatchStyle"));
            if (fill && gradient && hatch &&
                (fill->IsChanged() || gradient->IsChanged() || hatch->IsChanged()))
                UpdateFillStyleItems(fill, gradient, hatch);
        }
        if (WasPressed(p(*b.add))) {
            AddItem(b.list, axis);
            r = true;
        }
        if (WasPressed(p(*b.removeAll)) && ConfirmRemoveAll()) {
            RemoveAllItems(b.list, axis);
            r = true;
        }
        if (ApplyItemButton(*this, b.list, axis, buttonId)) {
            if (refillGrid)
                *refillGrid = 1;
            r = true;
        }
    }
    return r;
}

} // namespace qc::chart
