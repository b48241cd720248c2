#pragma once
// The command bars of a frame or dialog: bars (menu bar, tool bars, ribbon) docked at the sides
// of the site window, each holding controls with a command id, a type and flags; a control may own
// a pop-up bar with controls of its own. The bars own the site's keyboard shortcuts and keep
// options and a saved layout as opaque bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Shortcuts.h"
#include "platform/window/core/Wnd.h"

namespace wk {

enum BarControlType : int {
    ControlCustom = 0,
    ControlButton = 1,
    ControlPopup = 2,
    ControlButtonPopup = 3,
    ControlSplitButtonPopup = 4,
    ControlComboBox = 5,
    ControlEdit = 6,
    ControlLabel = 9,
    ControlGallery = 13,
};

// Control flags.
constexpr DWORD ControlFlagDisabled = 0x1;
constexpr DWORD ControlFlagChecked = 0x2;
constexpr DWORD ControlFlagHidden = 0x4;

enum class BarDock : std::uint8_t { Top, Bottom, Left, Right, Floating };

class CommandBar;
class CommandBars;
class Edit;

class BarControl {
public:
    BarControl(CommandBar* parent, int type, UINT id, std::string caption);
    virtual ~BarControl() = default;
    // The class name the control was made by (empty: a plain control of its type).
    const std::string& GetClassName() const { return m_ClassName; }
    // Edit controls: the text, and the edit window the bar shows for it (the caller creates the
    // window and owns it); the default is a plain edit.
    const std::string& GetEditText() const { return m_EditText; }
    void SetEditText(std::string text) { m_EditText = std::move(text); }
    virtual Edit* CreateEditControl();
    UINT GetID() const { return m_Id; }
    int GetType() const { return m_Type; }
    DWORD GetFlags() const { return m_Flags; }
    void SetFlags(DWORD flags) { m_Flags = flags; }
    bool GetEnabled() const { return (m_Flags & ControlFlagDisabled) == 0; }
    const std::string& GetCaption() const { return m_Caption; }
    void SetCaption(std::string caption) { m_Caption = std::move(caption); }
    CommandBar* GetParent() const { return m_Parent; }
    // The pop-up bar of a pop-up control, or null.
    CommandBar* GetCommandBar() const { return m_Popup.get(); }
    CommandBar* CreatePopupBar();
    // Asks the bar holding the control to draw it again.
    void RedrawParent();

private:
    friend class CommandBar;
    CommandBar* m_Parent;
    int m_Type;
    UINT m_Id;
    DWORD m_Flags = 0;
    std::string m_Caption;
    std::string m_ClassName;
    std::string m_EditText;
    std::unique_ptr<CommandBar> m_Popup;
};

// Controls of the program's own classes, made by class name (a saved layout re-creates them).
using BarControlFactory =
    std::function<std::unique_ptr<BarControl>(CommandBar* parent, UINT id, std::string caption)>;
void RegisterBarControlClass(const std::string& className, BarControlFactory factory);
bool IsBarControlClassRegistered(const std::string& className);

class CommandBar {
public:
    CommandBar(CommandBars* owner, UINT barId, std::string title);
    UINT GetBarID() const { return m_BarId; }
    const std::string& GetTitle() const { return m_Title; }
    CommandBars* GetCommandBars() const { return m_Owner; }

    BarControl* Add(int type, UINT id, std::string caption = {});
    // A control of a registered class (null when the class is not registered).
    BarControl* AddByClass(const std::string& className, UINT id, std::string caption = {});
    int GetControlCount() const { return int(m_Controls.size()); }
    BarControl* GetControl(int index) const;

    BOOL IsVisible() const { return m_Visible; }
    void SetVisible(bool visible) { m_Visible = visible; }
    // A bar shown as its own window (pop-up bars have none until shown).
    bool HasWindow() const { return m_HasWindow; }
    void SetHasWindow(bool on) { m_HasWindow = on; }
    BarDock GetDock() const { return m_Dock; }
    void SetDock(BarDock dock) { m_Dock = dock; }
    // Thickness across the docked side, in pixels.
    int GetThickness() const { return m_Thickness; }
    void SetThickness(int pixels) { m_Thickness = pixels; }

    // Marks the bar for a new layout at the next layout pass.
    void DelayLayout() { ++m_LayoutRequests; }
    int GetLayoutRequests() const { return m_LayoutRequests; }
    void Redraw() { ++m_Redraws; }
    int GetRedrawCount() const { return m_Redraws; }

private:
    CommandBars* m_Owner;
    UINT m_BarId;
    std::string m_Title;
    std::vector<std::unique_ptr<BarControl>> m_Controls;
    bool m_Visible = true;
    bool m_HasWindow = false;
    BarDock m_Dock = BarDock::Top;
    int m_Thickness = 0;
    int m_LayoutRequests = 0;
    int m_Redraws = 0;
};

struct CommandBarsOptions {
    bool showFullAfterDelay = true;
    bool alwaysShowFullMenus = true;
    bool showTips = true;
    bool largeIcons = false;
    bool animation = true;
};

class CommandBars {
public:
    explicit CommandBars(Wnd* site = nullptr) : m_Site(site) {}
    Wnd* GetSite() const { return m_Site; }

    CommandBar* Add(UINT barId, std::string title, BarDock dock = BarDock::Top, int thickness = 0);
    int GetCount() const { return int(m_Bars.size()); }
    CommandBar* GetAt(int index) const;
    CommandBar* FindBar(UINT barId) const;

    ShortcutManager& GetShortcutManager() { return m_Shortcuts; }
    CommandBarsOptions& GetCommandBarsOptions() { return m_Options; }

    // Lays the bars out again and redraws them with the site's frame.
    void RecalcFrameLayout();
    void RedrawCommandBars();
    int GetLayoutCount() const { return m_Layouts; }

    // Places the docked, visible bars inside client (site coordinates) and returns what is left.
    RECT RepositionBars(const RECT& client) const;

    // The layout (per bar: id, visibility, dock side, thickness) and the options as bytes. Loading
    // bytes that are not such a record changes nothing and returns false.
    std::vector<BYTE> SaveBarState() const;
    bool LoadBarState(const std::vector<BYTE>& bytes);
    std::vector<BYTE> SaveOptions() const;
    bool LoadOptions(const std::vector<BYTE>& bytes);

private:
    Wnd* m_Site;
    std::vector<std::unique_ptr<CommandBar>> m_Bars;
    ShortcutManager m_Shortcuts;
    CommandBarsOptions m_Options;
    int m_Layouts = 0;
};

// The commands page of the customisation sheet: named categories, in order, each holding copies
// of controls the user may drag onto bars.
class CustomizeCommandsPage {
public:
    // The controls of a category; with create, a missing category is made at the end of the list.
    // Null when there is none (and none was made).
    CommandBar* GetControls(const std::string& category, bool create);
    int GetCategoryCount() const { return int(m_Categories.size()); }
    const std::string& GetCategoryName(int index) const {
        return m_Categories[size_t(index)].first;
    }

private:
    std::vector<std::pair<std::string, std::unique_ptr<CommandBar>>> m_Categories;
};

} // namespace wk
