#pragma once
// A row with a real push button over it: over the whole row from its indent, or over the value
// area. A click does not run the command: it flips the row's click latch (1 idle, 0 clicked) and
// reports a value change, so the owner recognises the click once and puts the latch back. The
// button window exists only while the row is in the visible part of the grid.

#include "platform/window/core/ThemedButton.h"
#include "ui/propertygrid/GridRow.h"

namespace qc::ui {

class CCustomItemButton;

class CInplaceButton : public wk::ThemedButton {
public:
    explicit CInplaceButton(CCustomItemButton* row) : m_pRow(row) {}
    CCustomItemButton* GetRow() const { return m_pRow; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnClicked();
    LRESULT OnSetCursor(wk::Wnd* wnd, UINT hit, UINT msg);

private:
    CCustomItemButton* m_pRow;
};

class CCustomItemButton : public TGridRow<wk::PGItem, IGridButtonItem> {
public:
    CCustomItemButton(const std::string& caption, int wholeRow, int latch);
    ~CCustomItemButton() override;
    GridItemKind GetItemKind() const override { return GridItemKind::Button; }

    // Creates, shows, hides or places the button window.
    void CreateButton(bool show);
    void SetCheck(int latch) override;
    int GetCheck() const override { return m_nLatch; }
    bool IsValueChanged() const override { return m_nLatch == 0; }
    CInplaceButton& GetButton() { return m_Button; }
    const gfx::Font& GetButtonFont() const { return m_Font; }

    void OnLayoutInList(bool shown, const RECT& rcRow) override;
    bool OnDrawItemValue(wk::PGDrawContext&, const RECT&) override { return true; }
    // The button was clicked: the latch flips and the owner hears of a value change.
    void OnButtonClicked();

private:
    RECT ButtonRect() const;

    CInplaceButton m_Button;
    gfx::Font m_Font;
    int m_nWholeRow;
    int m_nLatch;
    bool m_bInList = false;
};

} // namespace qc::ui
