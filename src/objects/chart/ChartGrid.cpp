/*
 * Links the chart settings to their property grid rows in both directions. AddItemButtons numbers
 * an item's buttons from its list's base, and DecodeDiagramButton finds the list, axis, item and
 * action again by trying the same bases, so both sides must change together. The row helpers read
 * a parameter's stored value and then hide, show or refresh rows, and they accept missing
 * parameters. No state is kept here between calls; it all lives in the parameters and their rows.
 */
#include "objects/chart/ChartGrid.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/BaseParameter.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterText.h"

namespace qc::chart {

namespace {

struct PatternPreset {
    int textId;
    const char* caption;
    const char* pattern;
};
constexpr std::array<PatternPreset, 4> kPatternPresets = {
    {{27767, "Argument", "{A}"},
     {27768, "Value", "{V}"},
     {27769, "Argument and Value", "{A}: {V}"},
     {27770, "Series Name", "{S}"}}};

} // namespace

std::optional<ItemButton> DecodeItemButton(int id, int base, int span) {
    if (id < base || (span > 0 && id >= base + span))
        return std::nullopt;
    // For id 2007 and base 2000 k is 7, which gives item 2 and action 1, move down. Items are
    // numbered from 1 when buttons are made, but the three ids at the base itself still decode, as
    // item 0.
    const int k = id - base;
    return ItemButton{k / 3, k % 3};
}

int DiagramButtonBase(DiagramList list, int axis) {
    if (list == DiagramList::Titles)
        return kTitleButtonBase;
    // Relies on Lines, Labels and Strips being 1, 2 and 3. Axis 3 with strips gives 2000 + 9000 +
    // 2000 = 13000, the highest base.
    return 2000 + 3000 * (axis & 3) + 1000 * (int(list) - 1);
}

std::optional<DiagramButton> DecodeDiagramButton(int id) {
    if (auto b = DecodeItemButton(id, kTitleButtonBase))
        return DiagramButton{DiagramList::Titles, 0, *b};
    // The ranges do not overlap, so the order of the search does not affect the result. Id 9007
    // falls to axis 2, labels, and means item 2, move down.
    for (int axis = 0; axis < 4; ++axis)
        for (DiagramList list : {DiagramList::Lines, DiagramList::Labels, DiagramList::Strips})
            if (auto b = DecodeItemButton(id, DiagramButtonBase(list, axis)))
                return DiagramButton{list, axis, *b};
    return std::nullopt;
}

void AddItemButtons(CBaseParameter* heading, int base, int n, int upText, int downText,
                    int removeText) {
    if (!heading || !heading->GetGridItem())
        return;
    AddParamInplaceButton(heading, base + 3 * n + kMoveUp, upText, 110);
    AddParamInplaceButton(heading, base + 3 * n + kMoveDown, downText, 111);
    AddParamInplaceButton(heading, base + 3 * n + kRemove, removeText, 112);
}

std::int32_t FirstValue(const CBaseParameter* parameter) {
    std::int32_t v = 0;
    if (parameter)
        parameter->GetKeyValue(0, &v);
    return v;
}

void ShowConstantValue(CBaseParameter* parameter) {
    IGridItem* row = parameter ? parameter->GetGridItem() : nullptr;
    if (!row)
        return;
    // Colours are read as unsigned and handled apart from the signed value the other row kinds
    // share.
    if (auto* color = dynamic_cast<IGridColorItem*>(row)) {
        std::uint32_t c = 0;
        parameter->GetKeyValue(0, &c);
        color->SetColor(c);
        return;
    }
    const std::int32_t v = FirstValue(parameter);
    if (auto* e = dynamic_cast<IGridEnumItem*>(row))
        e->SetEnum(v);
    else if (auto* n = dynamic_cast<IGridNumberItem*>(row))
        n->SetNumber(v);
    else if (auto* var = dynamic_cast<IGridVarItem*>(row))
        var->SetValues(v, v, true);
    else if (dynamic_cast<IGridBoolItem*>(row))
        parameter->SetItemBool(v);
}

void UpdateFillStyleItems(CBaseParameter* mode, CBaseParameter* gradient, CBaseParameter* hatch) {
    if (!mode)
        return;
    const std::int32_t v = FirstValue(mode);
    SetParameterItemHidden(gradient, v != 2);
    SetParameterItemHidden(hatch, v != 3);
}

void UpdateNumberFormatItems(int category, CBaseParameter* decimals, CBaseParameter* separator,
                             CBaseParameter* currency) {
    SetParameterItemHidden(decimals, category == 0);
    SetParameterItemHidden(separator, category == 0 || category == 4);
    SetParameterItemHidden(currency, category != 2);
}

void AddPatternPresets(CBaseParameter* pattern) {
    if (!pattern || !pattern->GetGridItem())
        return;
    // The rows are added in table order because ApplyPatternPreset uses the chosen index to look
    // up the same table.
    for (std::size_t i = 0; i < kPatternPresets.size(); ++i)
        pattern->AddParamItemConstraint(
            GridCaptionText(kPatternPresets[i].textId, kPatternPresets[i].caption),
            std::int64_t(i));
    pattern->SetItemFlags(5);
}

void ApplyPatternPreset(CBaseParameter* pattern) {
    if (!pattern)
        return;
    const int s = pattern->GetSelectedConstraintIndex();
    if (s == -1)
        return;
    if (s >= 0 && s < int(kPatternPresets.size())) {
        const std::string text = kPatternPresets[std::size_t(s)].pattern;
        pattern->SetParamItemValueText(text);
        pattern->SetKeyValue(0, text);
    }
    // Without this the preset would still count as chosen at the next change and overwrite
    // whatever the user had typed since.
    pattern->SetParamItemConstraintIndex(-1);
}

bool ConfirmRemoveAll() {
    // 6 is the Windows result for Yes; any other answer counts as a refusal.
    return GetObjectGridServices().MessageBoxId(24070, 0x506) == 6;
}

bool WasPressed(const CBaseParameter* button) {
    return button && button->IsChanged();
}

void RemoveListedParameters(CBaseObject& object, CParameterVar* variable) {
    if (!variable)
        return;
    auto& list = object.GetParameters();
    for (int i = 0; i < variable->GetParametersCount(); ++i) {
        const std::string name = variable->GetParameterName(std::size_t(i));
        // Erasing destroys the parameter, so pointers to it become invalid. The variable must not
        // list its own key, as it is read again after each erase.
        std::erase_if(list, [&](const std::unique_ptr<CBaseParameter>& p) {
            return p->GetKeyName() == name;
        });
    }
    // The names are cleared only after the loop, which reads them by index.
    variable->ClearParameters();
    variable->SetMaxValue(0);
}

} // namespace qc::chart
