#pragma once
// The native controls. Their state lives here, in the core, so both backends behave alike: the wx
// backend mirrors it into GTK widgets and reports user input through wk::user; the headless backend
// keeps it in memory and tests act through the same wk::user calls. Changes made by the program
// notify the parent as the platform does (EN_CHANGE after a text change of an edit), changes made
// by the user too.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/core/Wnd.h"

namespace wk {

class MaskEngine;

// Window class names of the native controls.
inline constexpr const char* kStaticClass = "Static";
inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kButtonClass = "Button";
inline constexpr const char* kComboBoxClass = "ComboBox";
inline constexpr const char* kListBoxClass = "ListBox";
inline constexpr const char* kListViewClass = "SysListView32";
inline constexpr const char* kTreeViewClass = "SysTreeView32";
inline constexpr const char* kUpDownClass = "msctls_updown32";
inline constexpr const char* kTrackBarClass = "msctls_trackbar32";
inline constexpr const char* kProgressClass = "msctls_progress32";
inline constexpr const char* kScrollBarClass = "ScrollBar";
inline constexpr const char* kStatusBarClass = "msctls_statusbar32";
inline constexpr const char* kDialogClass = "#32770";
inline constexpr const char* kHyperLinkClass = "SysLink";

using HTREEITEM = std::uintptr_t;
constexpr HTREEITEM TVI_ROOT = HTREEITEM(-0x10000);
constexpr HTREEITEM TVI_FIRST = HTREEITEM(-0x0FFFF);
constexpr HTREEITEM TVI_LAST = HTREEITEM(-0x0FFFE);

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;
constexpr int CB_ERR = -1;
constexpr int LB_ERR = -1;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVIF_STATE = 0x8;
// A list control's views.
constexpr DWORD LV_VIEW_ICON = 0, LV_VIEW_DETAILS = 1, LV_VIEW_SMALLICON = 2, LV_VIEW_LIST = 3;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr UINT SBPS_NORMAL = 0;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_STRETCH = 0x0800;
constexpr UINT ID_SEPARATOR = 0;

// ---- state records (read by the backends) ----
struct EditState : ControlState {
    int selStart = 0;
    int selEnd = 0;
    int limit = 0; // 0: no limit
    bool modified = false;
    // Masked edit: one mask character per place (see MaskEdit), the text shown at the places not
    // yet filled (the literal), and the prompt for places the literal does not cover.
    std::string mask;
    std::string literal;
    char promptChar = '_';
    // The typing rules of a masked edit (null: a plain edit).
    std::shared_ptr<MaskEngine> engine;
};

struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false; // owner-drawn: held down with the pointer over it
};

struct ListState : ControlState {
    std::vector<std::string> items;
    std::vector<LPARAM> data;
    int cursel = -1;
};

struct ListCtrlState : ControlState {
    struct Column {
        std::string text;
        int width = 60;
        int format = LVCFMT_LEFT;
    };
    struct Item {
        std::vector<std::string> texts; // one per column
        LPARAM data = 0;
        UINT state = 0;
        COLORREF textColor = CLR_DEFAULT;
        COLORREF backColor = CLR_DEFAULT;
        bool hasFont = false;
        gfx::Font font;
        int image = -1; // index into the image lists (-1: none)
    };
    std::vector<Column> columns;
    std::vector<Item> items;
    DWORD view = 1;                 // LV_VIEW_*: details until told otherwise
    std::vector<gfx::Image> normal; // the large pictures (icon view)
    std::vector<gfx::Image> small;  // the small pictures (details, small icons, list)
    int sortColumn = -1;            // the header's sort arrow (-1: none)
    bool sortAscending = true;
    int topIndex = 0; // the row last made visible
};

struct TreeState : ControlState {
    struct Node {
        HTREEITEM parent = TVI_ROOT;
        std::string text;
        LPARAM data = 0;
        bool expanded = false;
        bool bold = false;
        COLORREF color = CLR_DEFAULT;
        int image = -1, selectedImage = -1; // indexes into the image list (-1: none)
        bool checked = false;               // the item's check box (trees with TVS_CHECKBOXES)
        std::vector<HTREEITEM> children;
    };
    std::map<HTREEITEM, Node> nodes;
    std::vector<HTREEITEM> roots;
    HTREEITEM selected = 0;
    HTREEITEM clicked = 0;          // the item under the last click (0: empty space)
    std::vector<gfx::Image> images; // the normal image list, pictures of one size
    HTREEITEM next = 1;
    HTREEITEM editing = 0; // the item whose label is being edited (0: none)
    std::string editText;  // the label edit's text as it began
};

// Rows of a tree laid out by the layer itself (the headless backend): one row per shown item,
// indented per level.
constexpr int kTreeRowHeight = 20, kTreeIndent = 19;

// A link: its text is the window text; a click notifies the parent (STN_CLICKED) and opens the
// target with the desktop's handler only when the link is told to.
struct HyperLinkState : ControlState {
    std::string url;
    std::string tip;
    bool shellOpen = false;
};

// A tree item's check box was toggled by the user (WM_NOTIFY to the tree's parent; NMTREEVIEW with
// itemNew the item, action 1 checked, 0 cleared).
constexpr UINT TVN_ITEMCHECKED = UINT(-24);
// A drag of a tree item begins (NMTREEVIEW, itemNew the item, ptDrag the point in the tree).
constexpr UINT TVN_BEGINDRAG = UINT(-407);
// A tree item's label edit begins (a nonzero answer refuses it) and ends (NMTVDISPINFO: pszText
// the typed text, null when the edit was cancelled; a nonzero answer lets the item take the text).
constexpr UINT TVN_BEGINLABELEDIT = UINT(-410);
constexpr UINT TVN_ENDLABELEDIT = UINT(-411);
struct TVITEMTEXT {
    std::uintptr_t hItem = 0;
    const char* pszText = nullptr;
    LPARAM lParam = 0;
};
struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEMTEXT item;
};
// Where a tree's hit test found the point (TreeCtrl::HitTest).
constexpr UINT TVHT_NOWHERE = 0x0001, TVHT_ONITEMICON = 0x0002, TVHT_ONITEMLABEL = 0x0004,
               TVHT_ONITEMINDENT = 0x0008, TVHT_ONITEMRIGHT = 0x0020,
               TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL;
constexpr DWORD TVS_CHECKBOXES = 0x0100;

struct RangeState : ControlState {
    int lo = 0;
    int hi = 100;
    int pos = 0;
    UINT page = 0;
    HWND buddy = 0;
};

// A slider pane of the status bar was moved (WM_NOTIFY to the bar's parent; idFrom is the pane's
// id). nSBCode is an SB_* code, nPos the slider position.
constexpr UINT NM_SLIDERSCROLL = 0x1007;
struct NMSLIDERSCROLL {
    NMHDR hdr;
    int nSBCode = 0;
    int nPos = 0;
};

struct StatusBarState : ControlState {
    enum class Kind { Text, Button, Slider };
    struct Pane {
        UINT id = 0;
        UINT style = SBPS_NORMAL;
        int width = 0;
        std::string text;
        bool enabled = true;
        Kind kind = Kind::Text;
        int checked = 0;               // button panes: shown pressed while checked
        std::string tooltip;           // button and slider panes
        int lo = 0, hi = 100, pos = 0; // slider panes
        bool visible = true;           // hidden panes take no room
        std::string caption;           // the pane's name in the customisation menu
        UINT icon = 0;                 // button panes: the image manager's picture of this id
        UINT textAlign = 0;            // DT_LEFT 0, DT_CENTER 1 or DT_RIGHT 2
        RECT margins{};                // inner margins (pixels) around the text or the widget
        std::string decreaseTip, increaseTip; // slider panes: the tips of their - and + buttons
    };
    bool customization = false; // a right click offers the panes to show or hide
    std::vector<Pane> panes;
};

template <class T> T* GetControlState(HWND h) {
    WindowData* d = FindWindowData(h);
    return d ? dynamic_cast<T*>(d->control.get()) : nullptr;
}

// Registers the native control classes (done once, by the first App).
void RegisterControlClasses();

// ---- user input: both backends and the tests report what the user did through these ----
namespace user {
void TypeText(HWND edit, const std::string& text); // the user changed the text (EN_CHANGE follows)
void Click(HWND button);           // a button press (check boxes toggle, BN_CLICKED)
void Select(HWND list, int index); // combo box, list box, list control row
void SelectTreeItem(HWND tree, HTREEITEM item);
// A click (NM_CLICK, NM_DBLCLK or NM_RCLICK) on an item of a tree, or on empty space (0), and a
// key pressed in a tree (TVN_KEYDOWN).
void ClickTree(HWND tree, HTREEITEM item, UINT code);
void TreeKeyDown(HWND tree, int vk);
void CheckTreeItem(HWND tree, HTREEITEM item, bool checked); // the item's check box
// The label edit in progress ends: the user typed the text and pressed Enter, or cancelled it.
void EndTreeLabelEdit(HWND tree, const std::string& text, bool cancelled);
// The user starts dragging an item of a tree (at a point of the tree).
void BeginTreeDrag(HWND tree, HTREEITEM item, POINT pt);
void ClickLink(HWND link);
void Activate(HWND list, int index);       // double click on a row
void Spin(HWND upDown, int delta);         // arrow of an up-down control
void Scroll(HWND bar, UINT code, int pos); // slider or scroll bar moved by the user
void ColumnClick(HWND list, int column);
// A row of a list control selected or deselected alone, the others kept (a Ctrl+click; a
// single-selection list deselects the others first); LVN_ITEMCHANGED for every row that changed.
void SetRowSelected(HWND list, int index, bool selected);
void ListRightClick(HWND list, int index);      // NM_RCLICK on a row (-1: empty space)
void ListKeyDown(HWND list, int vk);            // LVN_KEYDOWN
void StatusPaneClick(HWND statusBar, int pane); // a button pane sends its command
void StatusSliderScroll(HWND statusBar, int pane, UINT code, int pos);
} // namespace user

// ---- control classes ----
class Static : public Wnd {
public:
    BOOL Create(const std::string& text, DWORD style, const RECT& r, Wnd* parent,
                UINT id = 0xFFFF) {
        return Wnd::Create(kStaticClass, text, style, r, parent, id);
    }
};

class Edit : public Wnd {
public:
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kEditClass, "", style, r, parent, id);
    }
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(const std::string& text);
    void SetLimitText(int limit);
    void SetReadOnly(BOOL readOnly = TRUE);
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    // Character index for a client point (single line: the nearest character boundary).
    int CharFromPos(POINT pt) const;
};

// An edit that accepts only what its mask allows (MaskEngine: typing inserts or, in overwrite
// mode, types over the places; the caret skips the fixed characters; Backspace and Delete move
// later entries back; clipboard keys, the keypad's "+" and "-" and a two-state undo). Mask
// characters: '0' digit, '9' digit or blank, '#' digit, blank, '+' or '-', 'd' digit, blank, '+',
// ',', '-' or '.', 's' sign, 'L' letter, '?' letter or blank, 'A' letter or digit, 'a' letter,
// digit or blank, '&' and 'C' any printable character, 'H' hexadecimal digit, 'X' hexadecimal
// digit or blank, '>' and '<' a letter stored in upper or lower case.
class MaskEdit : public Edit {
public:
    // literal: the text of the empty field ("__:__", the prompt character at the places);
    // defaultText: the text shown first (empty: the literal).
    void SetEditMask(const std::string& mask, const std::string& literal,
                     const std::string& defaultText);
    void SetPromptChar(char c);
    // Applies text through the mask; FALSE when a character does not fit its place.
    BOOL SetMaskedText(const std::string& text);
    void SetOverwriteMode(bool on);
    bool GetOverwriteMode() const;
    // The window's typing rules (null before SetEditMask).
    MaskEngine* GetMaskEngine() const;
    // Whether text fits the mask: each place holds an accepted character or the prompt, each
    // literal itself.
    static bool Fits(const std::string& mask, const std::string& text, char prompt = '_');
    static bool IsMaskPlace(char maskChar);
    static bool Accepts(char maskChar, char c);
    BOOL PreTranslateMessage(MSG* msg) override;
};

class Button : public Wnd {
public:
    BOOL Create(const std::string& text, DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kButtonClass, text, style, r, parent, id);
    }
    int GetCheck() const;
    void SetCheck(int check);
    // An owner-drawn button (BS_OWNERDRAW) draws itself here when its parent lets the WM_DRAWITEM
    // through; the parent's own handler of the reflected message comes first.
    virtual void DrawItem(DRAWITEMSTRUCT* dis);
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
};

class ComboBox : public Wnd {
public:
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kComboBoxClass, "", style, r, parent, id);
    }
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetLBText(int index) const;
    int SetItemData(int index, LPARAM data);
    LPARAM GetItemData(int index) const;
    int FindStringExact(int start, const std::string& text) const;
};

class ListBox : public Wnd {
public:
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kListBoxClass, "", style, r, parent, id);
    }
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetText(int index) const;
    int SetItemData(int index, LPARAM data);
    LPARAM GetItemData(int index) const;
};

class ListCtrl : public Wnd {
public:
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kListViewClass, "", style, r, parent, id);
    }
    int InsertColumn(int index, const std::string& heading, int format = LVCFMT_LEFT,
                     int width = 60);
    int GetColumnCount() const;
    int InsertItem(int index, const std::string& text);
    BOOL SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemData(int item, LPARAM data);
    LPARAM GetItemData(int item) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    int GetNextSelected(int after = -1) const;
    int GetSelectedCount() const;
    // The view (LV_VIEW_*), the rows' pictures and the two image lists.
    void SetView(DWORD view);
    DWORD GetView() const;
    BOOL SetItemImage(int item, int image);
    int GetItemImage(int item) const;
    void SetImageLists(std::vector<gfx::Image> normal, std::vector<gfx::Image> small);
    int GetImageCount(bool small) const;
    // Orders the rows by the callback on their data (negative: first before second); a stable
    // sort, so equal rows keep their order.
    BOOL SortItems(const std::function<int(LPARAM, LPARAM)>& compare);
    // The header's sort arrow on a column (-1: none), up for ascending.
    void SetSortArrow(int column, bool ascending);
    int GetSortArrowColumn() const;
    bool IsSortArrowAscending() const;
    BOOL EnsureVisible(int item);
    int GetTopVisible() const;
    // Per-row colours set by the program (CLR_DEFAULT: the list's).
    BOOL SetItemColors(int item, COLORREF text, COLORREF back);
    // How a row is drawn: the program's colours, then what the custom-draw notification (reflected
    // to the list first, then its parent) answers for the item pre-paint stage. Backends call this
    // when drawing rows.
    struct ItemLook {
        COLORREF text = CLR_DEFAULT;
        COLORREF back = CLR_DEFAULT;
        bool hasFont = false;
        gfx::Font font;
    };
    static std::vector<ItemLook> QueryItemLooks(HWND list);
};

class TreeCtrl : public Wnd {
public:
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kTreeViewClass, "", style, r, parent, id);
    }
    HTREEITEM InsertItem(const std::string& text, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    std::string GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const std::string& text);
    BOOL SetItemData(HTREEITEM item, LPARAM data);
    LPARAM GetItemData(HTREEITEM item) const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);
    BOOL Expand(HTREEITEM item, bool expand);
    int GetCount() const;
    // Bold text and the text colour (CLR_DEFAULT: the theme's).
    BOOL SetItemBold(HTREEITEM item, bool bold);
    bool GetItemBold(HTREEITEM item) const;
    BOOL SetItemTextColor(HTREEITEM item, COLORREF color);
    COLORREF GetItemTextColor(HTREEITEM item) const;
    // The item under the click being notified (0: empty space).
    HTREEITEM GetClickedItem() const;
    // The normal image list (pictures of one size) and an item's pictures (-1: none).
    void SetImageList(std::vector<gfx::Image> images);
    int GetImageCount() const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    // The item's check box (shown with TVS_CHECKBOXES); set by the program, nobody is told.
    BOOL SetCheck(HTREEITEM item, BOOL checked = TRUE);
    BOOL GetCheck(HTREEITEM item) const;
    // Starts editing an item's label in place (TVN_BEGINLABELEDIT first; an edit in progress ends
    // as cancelled); FALSE when refused. The edit ends by the user (user::EndTreeLabelEdit) or
    // by EndEditLabelNow.
    BOOL EditLabel(HTREEITEM item);
    BOOL EndEditLabelNow(BOOL cancel);
    HTREEITEM GetEditItem() const;
    // Sorts an item's children (TVI_ROOT: the top items) by their text, ignoring ASCII case; equal
    // texts keep their order.
    BOOL SortChildren(HTREEITEM item);
    // The item at a point of the tree's client area (0: none), and where on it (TVHT_*).
    HTREEITEM HitTest(POINT pt, UINT* flags = nullptr) const;
    // An item's row in client coordinates; FALSE when it is not shown (under a collapsed item).
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly = FALSE) const;
};

class HyperLink : public Wnd {
public:
    BOOL Create(const std::string& text, DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kHyperLinkClass, text, style, r, parent, id);
    }
    void SetURL(const std::string& url);
    std::string GetURL() const;
    void SetTipText(const std::string& tip);
    std::string GetTipText() const;
    // Whether a click also opens the target with the desktop's handler (off by default).
    void EnableShellOpen(bool on);
};

class SpinButton : public Wnd {
public:
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kUpDownClass, "", style, r, parent, id);
    }
    void SetRange32(int lo, int hi);
    void GetRange32(int& lo, int& hi) const;
    int SetPos32(int pos);
    int GetPos32() const;
    HWND SetBuddy(HWND buddy);
    HWND GetBuddy() const;
};

class SliderCtrl : public Wnd {
public:
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kTrackBarClass, "", style, r, parent, id);
    }
    void SetRange(int lo, int hi, BOOL redraw = FALSE);
    void GetRange(int& lo, int& hi) const;
    void SetPos(int pos);
    int GetPos() const;
};

class Progress : public Wnd {
public:
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kProgressClass, "", style, r, parent, id);
    }
    void SetRange32(int lo, int hi);
    int SetPos(int pos);
    int GetPos() const;
};

class ScrollBar : public Wnd {
public:
    BOOL Create(DWORD style, const RECT& r, Wnd* parent, UINT id) {
        return Wnd::Create(kScrollBarClass, "", style, r, parent, id);
    }
    // The control's own range, page and position (the window's SB_CTL bar).
    BOOL SetScrollInfo(const SCROLLINFO* info, BOOL redraw = TRUE) {
        return Wnd::SetScrollInfo(SB_CTL, info, redraw);
    }
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const {
        return Wnd::GetScrollInfo(SB_CTL, info, mask);
    }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return Wnd::SetScrollPos(SB_CTL, pos, redraw); }
    int GetScrollPos() const { return Wnd::GetScrollPos(SB_CTL); }
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) {
        Wnd::SetScrollRange(SB_CTL, minPos, maxPos, redraw);
    }
    void GetScrollRange(int* minPos, int* maxPos) const {
        Wnd::GetScrollRange(SB_CTL, minPos, maxPos);
    }
};

// Status bar: text panes by command id, one may stretch; update-UI sets their text and enabled
// state.
class StatusBar : public Wnd, public CmdUIProvider {
public:
    ~StatusBar() override;
    BOOL Create(Wnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0xE801);
    BOOL SetIndicators(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    BOOL SetPaneText(int index, const std::string& text, BOOL update = TRUE);
    std::string GetPaneText(int index) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    int GetCount() const;
    // Pane rectangles in client coordinates (stretch panes take the room left over).
    RECT GetItemRect(int index) const;
    // A button pane at the end: a click sends its id as a command to the owner; update-UI checks
    // and enables it. A width of 0 fits the text. Returns the pane's index.
    int AddButtonPane(UINT id, const std::string& text, const std::string& tooltip = {},
                      int width = 0);
    // A slider pane at the end (width in pixels at 96 DPI, scaled): moving it notifies
    // NM_SLIDERSCROLL with the pane's id.
    int AddSliderPane(UINT id, int lo, int hi, int pos, int width, const std::string& tooltip = {});
    void SetPaneCheck(int index, int check);
    int GetPaneCheck(int index) const;
    void SetSliderPos(int index, int pos); // clamped into the range
    int GetSliderPos(int index) const;
    // The tips of a slider pane's decrease and increase buttons (each a step of the slider, the
    // same notification as a move).
    void SetSliderTooltips(int index, const std::string& decrease, const std::string& increase);
    // The pane's name in the customisation menu.
    void SetPaneCaption(int index, const std::string& caption);
    std::string GetPaneCaption(int index) const;
    // A button pane showing only a picture: the image manager's icon of the id (0: none).
    void SetPaneIcon(int index, UINT iconId);
    void SetPaneTextAlignment(int index, UINT align);
    // Inner margins in pixels at 96 DPI (scaled).
    void SetPaneMargins(int index, int left, int top, int right, int bottom);
    RECT GetPaneMargins(int index) const;
    void SetPaneTooltip(int index, const std::string& tooltip);
    // Sizes a pane to its text (or its picture) and its margins.
    void FitPaneWidth(int index);
    // The width the pane's text takes in the bar's font.
    int MeasurePaneText(const std::string& text) const;
    void SetPaneVisible(int index, bool visible);
    bool IsPaneVisible(int index) const;
    // A right click on the bar offers every pane that has a caption, checked while shown; the
    // choice shows or hides it.
    void EnableCustomization(bool on = TRUE);
    bool IsCustomizationEnabled() const;
    void UpdateCommandUI() override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnRButtonUp(UINT flags, POINT pt);
};

} // namespace wk
