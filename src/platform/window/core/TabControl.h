#pragma once
// A row of tabs: items with a caption, data and a tooltip, some closable. Selecting an item
// (by a click or in code) asks the parent first (TCN_SELCHANGING; a non-zero answer keeps the
// selection) and tells it afterwards (TCN_SELCHANGE), as WM_NOTIFY from the control's id.
// Derived controls override the click veto, the navigate-button click, the items-swapped notice
// and the tooltip. A row too narrow for every caption shortens them with an ellipsis; the
// tooltip over a tab then shows its whole caption.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/ToolTips.h"
#include "platform/window/core/Wnd.h"

namespace wk {

using DWORD_PTR = std::uintptr_t;

class TabControl;

class TabItem {
public:
    const std::string& GetCaption() const { return m_strCaption; }
    void SetCaption(const std::string& caption) { m_strCaption = caption; }
    DWORD_PTR GetData() const { return m_Data; }
    void SetData(DWORD_PTR data) { m_Data = data; }
    bool IsClosable() const { return m_bClosable; }
    void SetClosable(bool closable) { m_bClosable = closable; }
    const std::string& GetTooltip() const { return m_strTooltip; }
    void SetTooltip(const std::string& tooltip) { m_strTooltip = tooltip; }
    int GetIndex() const;
    bool IsSelected() const;

private:
    friend class TabControl;
    explicit TabItem(TabControl* owner) : m_pOwner(owner) {}
    TabControl* m_pOwner;
    std::string m_strCaption, m_strTooltip;
    DWORD_PTR m_Data = 0;
    bool m_bClosable = false;
};

// Navigate buttons of the tab row.
constexpr UINT TabNavigateLeft = 0;
constexpr UINT TabNavigateRight = 1;
constexpr UINT TabNavigateClose = 2;

class TabControl : public Wnd, public ToolTipSource {
public:
    TabControl();
    ~TabControl() override;
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id);

    TabItem* InsertItem(int index, const std::string& caption, DWORD_PTR data = 0,
                        bool closable = false);
    void DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const { return int(m_Items.size()); }
    TabItem* GetItem(int index) const;
    TabItem* FindItemByData(DWORD_PTR data) const;
    int IndexOf(const TabItem* item) const;

    TabItem* GetSelectedItem() const { return m_pSelected; }
    int GetCurSel() const { return IndexOf(m_pSelected); }
    // Selects in code: the parent may refuse (answer false).
    bool SetCurSel(int index);
    bool SetSelectedItem(TabItem* item);

    // The user's actions: a click on an item (vetoed by OnBeforeItemClick), a navigate button
    // (with its item, or null for the row's own buttons), dragging an item to another place.
    void ClickItem(int index);
    void ClickNavigateButton(UINT button, TabItem* item);
    void MoveItem(int from, int to);
    // The tooltip shown over an item.
    std::string TooltipOf(const TabItem* item) const { return GetItemTooltip(item); }
    // Where each item's tab lies in the row (client coordinates) and the item under a point
    // (-1: none).
    RECT GetItemRect(int index) const;
    int HitTest(POINT pt) const;
    // The room an item's caption is drawn in, and whether the caption is shortened to fit it.
    RECT GetItemTextRect(int index) const;
    bool IsCaptionShortened(int index) const;
    INT_PTR OnToolHitTest(POINT pt, ToolInfo* ti) override;
    ToolTips& GetToolTips() { return m_ToolTips; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint();
    void OnLButtonDown(UINT flags, POINT pt);
    virtual bool OnBeforeItemClick(TabItem* item);
    virtual void OnNavigateButtonClick(UINT button, TabItem* item);
    virtual void OnItemsSwapped(TabItem* first, TabItem* second);
    virtual std::string GetItemTooltip(const TabItem* item) const;

private:
    LRESULT NotifyParent(UINT code);
    std::vector<std::unique_ptr<TabItem>> m_Items;
    TabItem* m_pSelected = nullptr;
    ToolTips m_ToolTips;
    bool m_bTipsAttached = false;
};

} // namespace wk
