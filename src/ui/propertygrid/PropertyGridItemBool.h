#pragma once
// The check-box row of parameters: its value is shown by its toggle button (id 7), which flips the
// value through the owner's after-edit check; other buttons go to the owner first. A read-only row
// draws the toggle's picture itself and takes no click. The settings grids' variant builds its
// button row itself when it joins a grid.

#include <cstdint>

#include "ui/propertygrid/GridRow.h"

namespace qc::ui {

class CPropertyGridItemBool : public TGridRow<wk::PGItem, IGridBoolItem> {
public:
    CPropertyGridItemBool(const std::string& caption, bool value, std::uint8_t* bound = nullptr);
    GridItemKind GetItemKind() const override { return GridItemKind::Bool; }

    void SetBool(bool value) override;
    bool GetBool() const override { return m_bValue; }
    void SetYesNoTexts(bool on) override { m_bYesNo = on; }
    bool GetYesNoTexts() const override { return m_bYesNo; }
    // Writes the current value into the byte at once, and every later value.
    void Bind(std::uint8_t* bound);

    // "1" or "0" (any non-zero number is true).
    void SetValue(const std::string& value) override;
    RECT GetValueRect() const override;
    bool OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) override;
    void OnInplaceButtonDown(wk::PGInplaceButton* button) override;
    void OnDisabledButtonClick(wk::PGInplaceButton* button) override;
    bool OnRButtonDown(UINT flags, POINT pt) override;
    void OnRefresh() override;

private:
    std::uint8_t* m_pBound = nullptr;
    bool m_bValue = false;
    bool m_bYesNo = true;
};

class CPropertyGridItemBoolCtrl : public CPropertyGridItemBool {
public:
    using CPropertyGridItemBool::CPropertyGridItemBool;
    GridItemKind GetItemKind() const override { return GridItemKind::BoolCtrl; }
    // Whether the setting differs in the edit group: the highlight flag of the row.
    virtual bool GetEditGroupState() const { return GetHighlight(); }
    void OnAddedToGrid() override;
};

// What check-box and colour rows share: owner first for buttons other than the toggle, the popup
// for a disabled toggle, code 16 for a right click on the synchronise button.
bool OfferButtonToOwner(wk::PGItem* item, wk::PGInplaceButton* button);
void ShowInvalidKeyPositionPopup();
bool NotifySyncButtonRightClick(wk::PGItem* item, POINT pt);

} // namespace qc::ui
