#pragma once
// The command bars of a frame or dialog: bars (menu bar, tool bars, ribbon) docked at the sides
// of the site window, each holding controls with a command id, a type and flags; a control may own
// a pop-up bar with controls of its own. The bars own the site's keyboard shortcuts and keep
// options and a saved layout as opaque bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/core/Shortcuts.h"
#include "platform/window/core/Wnd.h"

namespace gfx {
class Canvas;
class Font;
} // namespace gfx

namespace wk {

enum BarControlType : int {
    ControlCustom = 0,
    ControlButton = 1,
    ControlPopup = 2,
    ControlButtonPopup = 3,
    ControlSplitButtonPopup = 4,
    ControlComboBox = 5,
    ControlEdit = 6,
    ControlLabel = 8,
    ControlCheckBox = 9,
    ControlGallery = 10,
    ControlProgress = 11,
    ControlSlider = 12,
    ControlHyperlink = 13,
    ControlLogo = 14,
};

// Whether a control type opens a drop-down built from a menu.
bool IsPopupType(int type);

// Control state.
constexpr DWORD ControlFlagDisabled = 0x1;
constexpr DWORD ControlFlagChecked = 0x2;
constexpr DWORD ControlFlagHidden = 0x4;

// How a button shows its icon and caption.
enum BarButtonStyle : int {
    ButtonAutomatic = 0,
    ButtonCaption = 1,
    ButtonIcon = 2,
    ButtonIconAndCaption = 3,
    ButtonIconAndCaptionBelow = 4,
};

// Behaviour flags of a control (apart from its state).
constexpr DWORD BarFlagRightAlign = 0x1;   // on the right of the ribbon's tab row
constexpr DWORD BarFlagSkipFocus = 0x2;    // never takes the keyboard focus
constexpr DWORD BarFlagManualUpdate = 0x8; // left alone by the command-UI update
constexpr DWORD BarFlagNoMovable = 0x10;   // customisation may not move it

// Notifications the bars send to their site.
constexpr UINT WM_BAR_UPDATECONTROLS = 0x2855; // refresh every control's state
constexpr UINT WM_BAR_GALLERYREFRESH = 0x285B; // a gallery asks for its items again
constexpr UINT WM_BAR_CREATECONTROL = 0x285E;  // a control is about to be made
constexpr UINT WM_BAR_CREATEBAR = 0x2861;      // a pop-up bar is about to be made

enum class BarDock : std::uint8_t { Top, Bottom, Left, Right, Floating };

class CommandBar;
class CommandBars;
class Edit;
class RibbonBar;
class Menu;
class Gallery;
class GalleryItemsRegistry;

class BarControl {
public:
    BarControl(CommandBar* parent, int type, UINT id, std::string caption);
    virtual ~BarControl() = default;
    // The class name the control was made by (empty: a plain control of its type).
    const std::string& GetClassName() const { return m_ClassName; }
    // Edit and combo text, and the edit window the bar shows for an edit control (the caller
    // creates the window and owns it); the default is a plain edit.
    const std::string& GetEditText() const { return m_EditText; }
    void SetEditText(std::string text) { m_EditText = std::move(text); }
    virtual Edit* CreateEditControl();
    // An edit control with spin buttons: their presses notify the site (CBN_SPINUP and
    // CBN_SPINDOWN, the control's id).
    bool HasSpinButtons() const { return m_SpinButtons; }
    void ShowSpinButtons(bool on) { m_SpinButtons = on; }
    UINT GetID() const { return m_Id; }
    int GetType() const { return m_Type; }
    DWORD GetFlags() const { return m_Flags; }
    void SetFlags(DWORD flags) { m_Flags = flags; }
    bool GetEnabled() const { return (m_Flags & ControlFlagDisabled) == 0; }
    void SetEnabled(bool on);
    bool GetChecked() const { return (m_Flags & ControlFlagChecked) != 0; }
    void SetChecked(bool on);
    // 0 off, 1 on, 2 indeterminate (drawn as on).
    int GetCheckState() const { return GetChecked() ? (m_Indeterminate ? 2 : 1) : 0; }
    void SetCheckState(int state) {
        SetChecked(state != 0);
        m_Indeterminate = state == 2;
    }
    bool IsVisible() const { return (m_Flags & ControlFlagHidden) == 0; }
    void SetHideFlag(bool hidden);
    void SetVisible(bool visible) { SetHideFlag(!visible); }
    void SetType(int type) { m_Type = type; }
    void SetID(UINT id) { m_Id = id; }
    const std::string& GetCaption() const { return m_Caption; }
    void SetCaption(std::string caption) { m_Caption = std::move(caption); }
    // Tooltip title and the longer description below it.
    const std::string& GetTooltip() const { return m_Tooltip; }
    void SetTooltip(std::string text) { m_Tooltip = std::move(text); }
    const std::string& GetDescription() const { return m_Description; }
    void SetDescription(std::string text) { m_Description = std::move(text); }

    int GetStyle() const { return m_Style; }
    void SetStyle(int style) { m_Style = style; }
    DWORD GetControlFlags() const { return m_BarFlags; }
    void SetControlFlags(DWORD flags) { m_BarFlags = flags; }
    // A separator before the control.
    bool GetBeginGroup() const { return m_BeginGroup; }
    void SetBeginGroup(bool on) { m_BeginGroup = on; }
    // In a pop-up: the control starts a new column.
    bool GetWrap() const { return m_Wrap; }
    void SetWrap(bool on) { m_Wrap = on; }
    // Shown bold in a pop-up: the item a double click would run.
    bool IsDefaultItem() const { return m_DefaultItem; }
    void SetDefaultItem(bool on) { m_DefaultItem = on; }
    // Width in pixels of a combo box, edit box or slider (0: the bar's choice).
    int GetWidth() const { return m_Width; }
    void SetWidth(int width) { m_Width = width; }
    // The id whose picture the control shows (its own id unless one was set), and the size of
    // the pictures of its drop-down's items (0: the bar's choice).
    UINT GetIconId() const { return m_IconId ? m_IconId : m_Id; }
    void SetIconId(UINT id) { m_IconId = id; }
    int GetPopupIconSize() const { return m_PopupIconSize; }
    void SetPopupIconSize(int size) { m_PopupIconSize = size; }

    // Combo list; slider and progress position.
    int AddString(std::string item);
    void ResetContent();
    int GetCount() const { return int(m_List.size()); }
    std::string GetListText(int index) const;
    int GetCurSel() const { return m_CurSel; }
    bool SetCurSel(int index);
    int GetPos() const { return m_Pos; }
    void SetPos(int pos);
    void SetRange(int low, int high);
    int GetRangeMin() const { return m_Low; }
    int GetRangeMax() const { return m_High; }
    CommandBar* GetParent() const { return m_Parent; }
    // The pop-up bar of a pop-up control, or null.
    CommandBar* GetCommandBar() const { return m_Popup.get(); }
    CommandBar* CreatePopupBar();
    // Asks the bar holding the control to draw it again.
    void RedrawParent();
    // The control's own operation when the user runs it (a link opens its page); true when the
    // control did the work, so that no command goes to the owner.
    virtual bool OnExecute() { return false; }
    // A control that lays out its own caption (a markup caption): its size in the bar's font,
    // or nothing for the plain text's size.
    virtual std::optional<SIZE> MeasureCaption(const gfx::Font& font) {
        (void)font;
        return std::nullopt;
    }
    // Draws the caption into the rectangle in the bar's font and text colour; false: the bar
    // draws the plain text.
    virtual bool DrawCaption(gfx::Canvas& dc, const RECT& rect, const gfx::Font& font,
                             COLORREF text) {
        (void)dc, (void)rect, (void)font, (void)text;
        return false;
    }

private:
    friend class CommandBar;
    CommandBar* m_Parent;
    int m_Type;
    UINT m_Id;
    DWORD m_Flags = 0;
    bool m_Indeterminate = false;
    DWORD m_BarFlags = 0;
    int m_Style = ButtonAutomatic;
    bool m_BeginGroup = false;
    bool m_Wrap = false;
    bool m_DefaultItem = false;
    int m_Width = 0;
    UINT m_IconId = 0;
    int m_PopupIconSize = 0;
    std::string m_Caption, m_Tooltip, m_Description;
    std::string m_ClassName;
    std::string m_EditText;
    std::vector<std::string> m_List;
    int m_CurSel = -1;
    bool m_SpinButtons = false;
    int m_Pos = 0, m_Low = 0, m_High = 100;
    std::unique_ptr<CommandBar> m_Popup;
};

// What a control sends its site when the user runs it: WM_NOTIFY with CBN_EXECUTE, the control's
// id and the control. A handler that answers non-zero takes the run; otherwise the site then gets
// WM_COMMAND with the id (posted).
constexpr UINT CBN_EXECUTE = 100;
// The spin buttons of an edit control (NMBARCONTROL as well).
constexpr UINT CBN_SPINUP = 4104;
constexpr UINT CBN_SPINDOWN = 4105;
struct NMBARCONTROL {
    NMHDR hdr;
    BarControl* control = nullptr;
};
// Runs a control for its site: the control's own operation, else the notification, else the
// command. `from` names the window the control is shown in (may be 0).
void ExecuteControl(HWND site, BarControl* control, HWND from = 0);

// A drop-down colour button: under its picture a bar shows the current colour (drawn only when
// the picture is a vector one).
class PopupColorControl : public BarControl {
public:
    PopupColorControl(CommandBar* parent, UINT id, std::string caption)
        : BarControl(parent, ControlSplitButtonPopup, id, std::move(caption)) {}
    COLORREF GetColor() const { return m_Color; }
    void SetColor(COLORREF color);
    // The bar in a picture of `size` pixels: for a large button 4 pixels high, 4 in from either
    // side, along the picture's foot; otherwise 2 pixels high, 1 above the foot, from 3 pixels
    // in across the picture. Lengths are 96-DPI pixels scaled to the display.
    static RECT ColorBarRect(bool large, int size);

private:
    COLORREF m_Color = 0;
};

// Controls of the program's own classes, made by class name (a saved layout re-creates them).
using BarControlFactory =
    std::function<std::unique_ptr<BarControl>(CommandBar* parent, UINT id, std::string caption)>;
void RegisterBarControlClass(const std::string& className, BarControlFactory factory);
bool IsBarControlClassRegistered(const std::string& className);
// The factory of a registered class (empty when there is none).
BarControlFactory FindBarControlClass(const std::string& className);

// What the create-control hook sees and may change: the id and type to use, or a control of its
// own to put in place of the default one.
struct CreateControlRequest {
    CommandBar* bar = nullptr; // the bar receiving the control
    UINT id = 0;
    int type = ControlButton;
    std::string caption;
    std::unique_ptr<BarControl> control;
    // Set by the hook when the control cannot be made: Add returns null and adds nothing.
    bool refused = false;
};

class CommandBar {
public:
    CommandBar(CommandBars* owner, UINT barId, std::string title);
    virtual ~CommandBar() = default;
    CommandBar(const CommandBar&) = delete;
    CommandBar& operator=(const CommandBar&) = delete;
    virtual RibbonBar* AsRibbon() { return nullptr; }
    UINT GetBarID() const { return m_BarId; }
    const std::string& GetTitle() const { return m_Title; }
    void SetTitle(std::string title) { m_Title = std::move(title); }
    CommandBars* GetCommandBars() const { return m_Owner; }

    // Adds a control at the end (or before index). The owner's create-control hook may change
    // the id and type or supply the control; a popup type whose menu resource loads gets its
    // drop-down from it. Null when the control could not be made.
    BarControl* Add(int type, UINT id, std::string caption = {}, int before = -1);
    // The same, with a control of a registered class in place of the plain one (when the hook
    // supplies none; a class that is not registered gives the plain control).
    BarControl* AddOfClass(const std::string& className, int type, UINT id,
                           std::string caption = {});
    // A control of a registered class (null when the class is not registered).
    BarControl* AddByClass(const std::string& className, UINT id, std::string caption = {});
    int GetControlCount() const { return int(m_Controls.size()); }
    BarControl* GetControl(int index) const;
    int IndexOf(const BarControl* control) const;
    void Remove(int index);
    void RemoveAll() { m_Controls.clear(); }
    // The first control with the id, here or in the pop-ups and groups below (hidden ones
    // included unless visibleOnly). Null when there is none.
    virtual BarControl* FindControl(UINT id, bool visibleOnly = false) const;
    // Fills the bar from a menu: items become buttons, sub-menus pop-ups, separators begin the
    // next control's group. Returns the number of controls added.
    int LoadMenu(const Menu& menu);
    // The bar as a plain menu (for tracking at the cursor).
    Menu ToMenu() const;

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

protected:
    BarControl* AddControl(int type, UINT id, std::string caption, int before,
                           const std::string& className);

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
    // Tool tips name the command's shortcut (on tool bars, and on every control).
    bool keyboardTips = false;
    bool shortcutsInTips = false;
};

// How the bars' tool tips look: a title with a description below, the control's picture, the
// margins, the widest tip and the delay before a tip shows.
struct BarToolTipContext {
    int style = 0;
    bool titleAndDescription = false;
    bool images = false;
    RECT margin{};
    int maxWidth = 0; // 0: no limit
    int initialDelay = 500;
};

class CommandBars {
public:
    explicit CommandBars(Wnd* site = nullptr) : m_Site(site) {}
    Wnd* GetSite() const { return m_Site; }

    CommandBar* Add(UINT barId, std::string title, BarDock dock = BarDock::Top, int thickness = 0);
    // Adds the ribbon bar; there is at most one.
    RibbonBar* AddRibbonBar(std::string title);
    RibbonBar* GetRibbonBar() const;
    // The first control with the id on any bar, its pop-ups, tabs and groups, hidden ones
    // included.
    BarControl* FindControl(UINT id) const;

    // The create-control hook (sent to the site as WM_BAR_CREATECONTROL in the kit).
    using CreateControlHook = std::function<void(CreateControlRequest&)>;
    void SetCreateControlHook(CreateControlHook hook) { m_CreateHook = std::move(hook); }
    void RunCreateControlHook(CreateControlRequest& request) const;
    // Where popup controls find their menus (by the control's id); unset: no drop-downs.
    using MenuLoader = std::function<std::unique_ptr<Menu>(UINT id)>;
    void SetMenuLoader(MenuLoader loader) { m_MenuLoader = std::move(loader); }
    std::unique_ptr<Menu> LoadMenuFor(UINT id) const;
    // Shows a pop-up bar at the point; with TPM_RETURNCMD the chosen id comes back, otherwise it
    // is sent to the site as WM_COMMAND. 0 when nothing was chosen.
    UINT TrackPopupMenu(const CommandBar& popup, UINT flags, int x, int y);
    // Asks the site to refresh every control's state (WM_BAR_UPDATECONTROLS).
    void UpdateCommandBars();
    int GetCount() const { return int(m_Bars.size()); }
    CommandBar* GetAt(int index) const;
    CommandBar* FindBar(UINT barId) const;

    ShortcutManager& GetShortcutManager() { return m_Shortcuts; }
    CommandBarsOptions& GetCommandBarsOptions() { return m_Options; }
    const CommandBarsOptions& GetCommandBarsOptions() const { return m_Options; }
    BarToolTipContext& GetToolTipContext() { return m_ToolTips; }
    const BarToolTipContext& GetToolTipContext() const { return m_ToolTips; }
    // The text a control's tool tip shows: its tooltip (or caption), the shortcut in brackets when
    // the options ask for it, and the description on the next line when titles and descriptions
    // are shown.
    std::string ToolTipText(const BarControl& control) const;

    // Lays the bars out again and redraws them with the site's frame.
    void RecalcFrameLayout();
    void RedrawCommandBars();
    int GetLayoutCount() const { return m_Layouts; }

    // Places the docked, visible bars inside client (site coordinates) and returns what is left.
    RECT RepositionBars(const RECT& client) const;

    // The layout (per bar: id, visibility, dock side, thickness; the ribbon's minimised state and
    // quick-access ids; every gallery's own values, Gallery::DoPropExchange, by gallery id) and the
    // options as bytes. Loading bytes that are not such a record changes nothing and returns false.
    std::vector<BYTE> SaveBarState() const;
    bool LoadBarState(const std::vector<BYTE>& bytes);
    std::vector<BYTE> SaveOptions() const;
    bool LoadOptions(const std::vector<BYTE>& bytes);

private:
    // Every gallery on the bars, the ribbon's groups, its application menu and quick access.
    void ForEachAnyGallery(const std::function<void(Gallery&)>& f) const;

    Wnd* m_Site;
    std::vector<std::unique_ptr<CommandBar>> m_Bars;
    RibbonBar* m_Ribbon = nullptr;
    ShortcutManager m_Shortcuts;
    CommandBarsOptions m_Options;
    BarToolTipContext m_ToolTips;
    int m_Layouts = 0;
    CreateControlHook m_CreateHook;
    MenuLoader m_MenuLoader;
    std::shared_ptr<GalleryItemsRegistry> m_GalleryItems;

public:
    // The gallery item sets of these bars, by id (platform/window/core/Gallery.h).
    GalleryItemsRegistry& GetGalleryItems();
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
