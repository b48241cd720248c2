#pragma once
// The ribbon: a command bar whose own controls sit on the right of its tab row, with tabs of
// groups of controls, an application button with its menu and a quick-access bar.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/WindowData.h"

namespace wk {

// Colours of contextual tabs.
enum RibbonTabColor : int {
    TabContextColorNone = 0,
    TabContextColorBlue = 1,
    TabContextColorYellow = 2,
    TabContextColorGreen = 3,
    TabContextColorRed = 4,
};

// A group of controls on a tab.
class RibbonGroup : public CommandBar {
public:
    RibbonGroup(CommandBars* owner, UINT id, std::string caption)
        : CommandBar(owner, id, std::move(caption)) {}
    UINT GetID() const { return GetBarID(); }
    const std::string& GetCaption() const { return GetTitle(); }
    // Controls centred vertically; controls drawn as one joined row.
    bool GetControlsCentering() const { return m_Centering; }
    void SetControlsCentering(bool on) { m_Centering = on; }
    bool GetControlsGrouping() const { return m_Grouping; }
    void SetControlsGrouping(bool on) { m_Grouping = on; }
    // How far the group may shrink: 4 lets it collapse into one drop-down button, 3 never.
    int GetAllowReduce() const { return m_Reduce; }
    void SetAllowReduce(int level) { m_Reduce = level; }

private:
    bool m_Centering = false;
    bool m_Grouping = false;
    int m_Reduce = 4;
};

class RibbonTab {
public:
    RibbonTab(CommandBars* owner, UINT id, std::string caption)
        : m_Owner(owner), m_Id(id), m_Caption(std::move(caption)) {}
    UINT GetID() const { return m_Id; }
    const std::string& GetCaption() const { return m_Caption; }
    void SetCaption(std::string caption) { m_Caption = std::move(caption); }
    const std::string& GetTooltip() const { return m_Tooltip; }
    void SetTooltip(std::string tooltip) { m_Tooltip = std::move(tooltip); }
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool on) { m_Visible = on; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool on) { m_Enabled = on; }
    int GetContextColor() const { return m_Color; }
    void SetContextColor(int color) { m_Color = color; }
    const std::string& GetContextCaption() const { return m_ContextCaption; }
    void SetContextCaption(std::string caption) { m_ContextCaption = std::move(caption); }

    // Adds a group; null when it could not be made.
    RibbonGroup* AddGroup(UINT id, std::string caption = {});
    int GetGroupCount() const { return int(m_Groups.size()); }
    RibbonGroup* GetGroup(int index) const;
    RibbonGroup* FindGroup(UINT id) const;
    BarControl* FindControl(UINT id, bool visibleOnly = false) const;

private:
    CommandBars* m_Owner;
    UINT m_Id;
    std::string m_Caption;
    std::string m_Tooltip;
    std::string m_ContextCaption;
    bool m_Visible = true;
    bool m_Enabled = true;
    int m_Color = TabContextColorNone;
    std::vector<std::unique_ptr<RibbonGroup>> m_Groups;
};

class RibbonBar : public CommandBar {
public:
    static constexpr UINT kApplicationButtonId = 22000;
    static constexpr UINT kQuickAccessBarId = 0xE80F;

    RibbonBar(CommandBars* owner, std::string title);
    RibbonBar* AsRibbon() override { return this; }

    // Tabs, in order. A tab id of 0 is allowed (a tab added by caption alone).
    RibbonTab* AddTab(UINT id, std::string caption = {});
    int GetTabCount() const { return int(m_Tabs.size()); }
    RibbonTab* GetTab(int index) const;
    RibbonTab* FindTab(UINT id) const;
    int IndexOfTab(const RibbonTab* tab) const;
    RibbonTab* GetSelectedTab() const { return GetTab(m_Selected); }
    int GetSelectedIndex() const { return m_Selected; }
    // Selects a tab after asking the selection-changing hook; false when the hook refused,
    // the index is out of range or the tab is hidden or disabled.
    bool SelectTab(int index);
    using SelChangingHook = std::function<bool(RibbonTab* next)>; // false vetoes the change
    void SetSelChangingHook(SelChangingHook hook) { m_SelChanging = std::move(hook); }
    int GetSelChangeCount() const { return m_SelChanges; }

    // Application button with its drop-down; null until added.
    BarControl* AddSystemButton(UINT id = kApplicationButtonId);
    BarControl* GetSystemButton() const { return m_SystemButton.get(); }
    // The buttons along the bottom of the application menu (taken out of its list).
    CommandBar& GetSystemMenuButtons() { return m_SystemMenuButtons; }
    const CommandBar& GetSystemMenuButtons() const { return m_SystemMenuButtons; }

    // The quick-access bar and the set a reset returns to.
    CommandBar& GetQuickAccessControls() { return m_QuickAccess; }
    const CommandBar& GetQuickAccessControls() const { return m_QuickAccess; }
    BarControl* AddQuickAccessControl(UINT id, int style = ButtonIcon);
    void SetQuickAccessResetState();
    void ResetQuickAccessControls();
    std::vector<UINT> GetQuickAccessIds() const;
    void SetQuickAccessIds(const std::vector<UINT>& ids);

    bool IsRibbonMinimized() const { return m_Minimized; }
    void SetRibbonMinimized(bool on);
    bool IsCustomizable() const { return m_Customizable; }
    void SetCustomizable(bool on) { m_Customizable = on; }
    bool IsAnimationEnabled() const { return m_Animation; }
    void EnableAnimation(bool on) { m_Animation = on; }
    bool IsRightToLeft() const { return m_RightToLeft; }
    void SetRightToLeft(bool on) { m_RightToLeft = on; }
    bool IsFrameThemeEnabled() const { return m_FrameTheme; }
    void EnableFrameTheme(bool on) { m_FrameTheme = on; }
    int GetMinimumVisibleWidth() const { return m_MinVisibleWidth; }
    void SetMinimumVisibleWidth(int width) { m_MinVisibleWidth = width; }
    // Heights in pixels of the whole ribbon, and of the tab row with the caption strip alone.
    int GetExpandedHeight() const { return m_ExpandedHeight; }
    void SetExpandedHeight(int height) {
        m_ExpandedHeight = height;
        UpdateThickness();
    }
    int GetTabRowHeight() const { return m_TabRowHeight; }
    void SetTabRowHeight(int height) {
        m_TabRowHeight = height;
        UpdateThickness();
    }

    BarControl* FindControl(UINT id, bool visibleOnly = false) const override;

    // Where the backend drew the row of tabs, in the ribbon window's client coordinates (empty
    // while unknown).
    RECT GetTabRowRect() const { return m_TabRowRect; }
    void SetTabRowRect(const RECT& r) { m_TabRowRect = r; }

private:
    void UpdateThickness();
    RECT m_TabRowRect{};
    std::vector<std::unique_ptr<RibbonTab>> m_Tabs;
    int m_Selected = -1;
    int m_SelChanges = 0;
    SelChangingHook m_SelChanging;
    std::unique_ptr<BarControl> m_SystemButton;
    CommandBar m_QuickAccess;
    CommandBar m_SystemMenuButtons;
    struct QuickAccessEntry {
        UINT id;
        int style;
        std::string caption;
    };
    std::vector<QuickAccessEntry> m_QuickAccessReset;
    bool m_Minimized = false;
    bool m_Customizable = true;
    bool m_Animation = true;
    bool m_RightToLeft = false;
    bool m_FrameTheme = false;
    int m_MinVisibleWidth = 250;
    int m_ExpandedHeight = 148;
    int m_TabRowHeight = 52;
};

// The window that shows a ribbon on the screen: the backend draws the model (tabs, groups and
// controls, the application button, the quick-access bar and the tab-row controls) and reports
// what the user does: a control's command goes to the window's owner as WM_COMMAND, a tab change
// goes through the ribbon's SelectTab (so the selection-changing hook may refuse it).
inline constexpr const char* kRibbonWindowClass = "QcRibbonBar";
struct RibbonWindowState : ControlState {
    RibbonBar* ribbon = nullptr;
    // Set by the backend: shows a control's drop-down under the control as a click would; false
    // when it could not.
    std::function<bool(BarControl*)> showDropDown;
};

class RibbonWindow : public Wnd, public CmdUIProvider {
public:
    ~RibbonWindow() override;
    // A child of the parent at the top of its client area, as high as the ribbon's thickness.
    BOOL Create(RibbonBar* ribbon, Wnd* parent, UINT id = 0xE806);
    RibbonBar* GetRibbon() const;
    // Shows the model again (after tabs, groups or controls changed, or their states).
    void Refresh();
    // Asks the owner for the state of the tab row's, the quick-access bar's and the selected
    // tab's controls (those with the manual-update flag are left alone).
    void UpdateCommandUI() override;
    // Opens a control's drop-down as a click on it would: under the control where the backend
    // knows its place, else a drawn drop-down below the window's left edge. False when the
    // control has no drop-down or it could not be shown.
    bool ShowDropDown(BarControl* control);
    // The width the widest tab needs to show every group whole (0 when the backend cannot tell).
    int GetIdealWidth() const;
};

// The user ran a control of a ribbon window: combo and edit text, check and selection are taken
// into the model first, then the command goes to the owner.
namespace user {
void RibbonCommand(HWND ribbonWindow, BarControl* control);
// The user picked a tab; false when the ribbon refused the change.
bool RibbonSelectTab(HWND ribbonWindow, int index);
} // namespace user

} // namespace wk
