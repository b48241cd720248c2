/*
 * Fills grid rows for bool and colour parameters with their inplace buttons and keeps those
 * buttons in step with the value. AddBoolItemButtons and AddColorItemButtons build the buttons
 * under fixed ids, and the lookup functions later find them by the same ids, so a row need not
 * have them all. The synchronise button starts hidden, and SetItemKeyButtonsState shows it once
 * the values differ. A key-framed main colour row also gets a nested RGB row, set up by a
 * recursive call.
 */
#include "model/params/GridButtons.h"

#include "base/langstrings/LanguageManager.h"
#include "model/params/ParameterComplexBool.h"

namespace {

std::string Text(const char* key) {
    return qc::base::CLanguageManager::Instance().GetStringByKey(key);
}

// Returns null if the row creates no button, so callers test the result before using it. A
// negative icon, a width of 0 or less and a null tooltip key each leave that property untouched.
IGridInplaceButton* AddButton(IGridItem* item, GridButtonKind kind, int id, int icon, int width,
                              const char* tooltipKey) {
    IGridInplaceButton* b = item->AddInplaceButton(kind, id);
    if (!b)
        return nullptr;
    if (icon >= 0)
        b->SetIconIndex(icon);
    if (width > 0)
        b->SetWidth(width);
    b->SetShowAlways(true);
    if (tooltipKey)
        b->SetTooltip(Text(tooltipKey));
    return b;
}

// Synchronise (hidden until needed), then the three key buttons and "..." on key-framed rows. The
// markers take the given colour, or the value's colour when a bool is given.
void AddKeyButtons(IGridItem* item, bool keyFramed, std::uint32_t markerColor) {
    // Added before the key-framed test, so that rows without keys have it as well.
    if (IGridInplaceButton* sync = AddButton(item, GridButtonKind::Key, kButtonSyncKeys,
                                             kIconSyncKeys, 18, "Parameters.SynchKeys"))
        sync->SetVisible(false);
    if (!keyFramed)
        return;
    if (IGridInplaceButton* prev = AddButton(item, GridButtonKind::Key, kButtonPrevKey,
                                             kIconPrevKey, 16, "Parameters.GotoPrevKey")) {
        prev->SetMarkerLeft(true);
        prev->SetMarkerColor(markerColor);
    }
    AddButton(item, GridButtonKind::Key, kButtonSetKey, kIconSetKey, 18, "Parameters.SetKey");
    if (IGridInplaceButton* next = AddButton(item, GridButtonKind::Key, kButtonNextKey,
                                             kIconNextKey, 16, "Parameters.GotoNextKey")) {
        next->SetMarkerColor(markerColor);
        next->SetMarkerLeft(false);
    }
    // Created directly rather than through AddButton, as it has a caption and needs no icon, width
    // or tooltip.
    if (IGridInplaceButton* dots = item->AddInplaceButton(GridButtonKind::Kit, kButtonEllipsis)) {
        dots->SetCaption("...");
        dots->SetShowAlways(true);
    }
}

} // namespace

void SetKeyButtonMarkerBool(IGridInplaceButton* button, bool value) {
    if (button)
        button->SetMarkerColor(BoolToMarkerColor(value));
}

void ShowBoolButtonValue(IGridInplaceButton* button, bool value, bool yesNo) {
    if (!button)
        return;
    button->SetCheck(value);
    const std::string text = FormatBoolText(value, yesNo);
    // The tooltip is written only when the text has changed; the check state is set on each call.
    if (text != button->GetTooltip())
        button->SetTooltip(text);
}

// Like ShowBoolButtonValue, but the caller supplies the text; a null text leaves the tooltip as it
// is.
void SetBoolButtonCheckAndTooltip(IGridInplaceButton* button, bool state, const std::string* text) {
    if (!button)
        return;
    button->SetCheck(state);
    if (text && *text != button->GetTooltip())
        button->SetTooltip(*text);
}

// Pointers for ids the row lacks must be tested before use; a null item returns the set as
// default-constructed.
GridKeyButtons GetItemKeyButtons(IGridItem* item) {
    GridKeyButtons k;
    if (!item)
        return k;
    k.toggle = item->FindInplaceButton(kButtonToggle);
    k.prev = item->FindInplaceButton(kButtonPrevKey);
    k.next = item->FindInplaceButton(kButtonNextKey);
    k.set = item->FindInplaceButton(kButtonSetKey);
    k.sync = item->FindInplaceButton(kButtonSyncKeys);
    return k;
}

GridKeyButtons GetColorItemKeyButtons(IGridItem* item) {
    GridKeyButtons k = GetItemKeyButtons(item);
    // The call above accepts a null item, so it has to be tested again before the lookups here.
    if (!item)
        return k;
    k.keyTemplate = item->FindInplaceButton(kButtonKeyTemplate);
    if (auto* color = dynamic_cast<IGridColorItem*>(item)) {
        k.rgbItem = color->GetRgbItem();
        // This is the toggle of the nested RGB row, separate from the toggle of the row itself.
        if (k.rgbItem)
            k.rgbToggle = k.rgbItem->FindInplaceButton(kButtonToggle);
    }
    return k;
}

// The synchronise button is enabled and visible only while the values differ, and the toggle
// switches its icons by the same flag.
void SetItemKeyButtonsState(IGridItem* item, bool differs) {
    const GridKeyButtons k = GetItemKeyButtons(item);
    if (k.sync) {
        k.sync->SetEnabled(differs);
        k.sync->SetVisible(differs);
        k.sync->Redraw();
    }
    if (k.toggle)
        k.toggle->SetAlternateIcons(differs);
}

void AddBoolItemButtons(IGridItem* item, bool keyFramed) {
    // The cast gives null for a null item or another kind of row, and both are left unchanged.
    auto* row = dynamic_cast<IGridBoolItem*>(item);
    if (!row || !row->HasInplaceButtons())
        return;
    const bool value = row->GetBool();
    AddKeyButtons(row, keyFramed, BoolToMarkerColor(value));
    // No tooltip key is passed because ShowBoolButtonValue sets the tooltip from the value.
    if (IGridInplaceButton* toggle =
            AddButton(row, GridButtonKind::Bool, kButtonToggle, -1, 36, nullptr)) {
        ShowBoolButtonValue(toggle, value, row->GetYesNoTexts());
        toggle->SetAlignment(keyFramed ? kGridAlignLeft : kGridAlignRight);
    }
}

void AddColorItemButtons(IGridItem* item, const GridRefreshContext& context) {
    auto* row = dynamic_cast<IGridColorItem*>(item);
    if (!row || !row->HasInplaceButtons())
        return;
    const std::uint32_t color = row->GetColor();
    const bool main = row->IsKeyFramedMainRow();
    if (main)
        AddKeyButtons(row, true, color);
    if (IGridInplaceButton* toggle = AddButton(row, GridButtonKind::Color, kButtonToggle, -1, 20,
                                               "Parameters.SetColorKey")) {
        toggle->SetColor(color);
        toggle->SetAlignment(kGridAlignLeft);
    }
    // This button is only looked up, not created, so it is adjusted just on rows that already have
    // it.
    if (IGridInplaceButton* t = row->FindInplaceButton(kButtonKeyTemplate)) {
        t->SetShowAlways(true);
        t->SetAlignment(kGridAlignLeft);
    }
    if (!main)
        return;
    // Without a factory the row keeps the buttons added so far and merely lacks the nested RGB
    // row.
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory)
        return;
    TGridItemRef<IGridColorItem> rgb = TGridItemRef<IGridColorItem>::Adopt(
        factory->CreateColorItem(false, Text("Parameters.RGBValue"), color));
    if (!rgb)
        return;
    rgb->SetHighlight(context.differs != 0);
    row->SetRgbItem(rgb.Get());
    // The recursion ends because the nested item is expected not to be a key-framed main row; if
    // it reported being one, it would create a further nested item in turn.
    AddColorItemButtons(rgb.Get(), context);
}
