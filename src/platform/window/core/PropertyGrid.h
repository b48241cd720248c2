#pragma once
// The property grid: a drawn list of items (categories, rows and their sub-rows) with a caption
// column and a value column, a help panel below it and an optional tool bar (hidden unless asked).
//
// Items are reference counted: the grid holds its categories, an item holds its children, and
// whoever else keeps an item (a parameter that made its row) holds a reference of its own, so a row
// taken out of the grid stays valid until its last holder lets go. An item tells its grid nothing
// once it has left it.
//
// Each row may carry in-place buttons (drawn at the right or left end of the value area, on the
// selected row only unless shown always) and in-place controls (a spin beside the value, a slider
// over it). The selected editable row shows a native edit (or, for a list of choices, a combo box)
// over its value area. What the user does reaches the grid's owner as message 10975 with a code in
// wParam and the item, its button or an edit record in lParam; items decide through virtual hooks
// how they draw their value, take text, react to their buttons and to dragging.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/RefCounted.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ImageManager.h"

namespace gfx {
class Canvas;
}

namespace wk {

class PropertyGrid;
class PGView;
class PGItem;

// The notification message to the grid's owner and its codes (wParam).
constexpr UINT XTPWM_PROPERTYGRID_NOTIFY = 10975;
constexpr int XTP_PGN_SELECTION_CHANGED = 2; // lParam: the new selected item (may be null)
constexpr int XTP_PGN_ITEMVALUE_CHANGED = 3; // lParam: the item
constexpr int XTP_PGN_INPLACEBUTTONDOWN = 5; // lParam: the in-place button
constexpr int XTP_PGN_ITEMEXPANDCHANGED = 7; // lParam: the item
constexpr int XTP_PGN_REQUESTEDIT = 11;      // lParam: PGNotifyEdit*
constexpr int XTP_PGN_AFTEREDIT = 12;        // lParam: PGNotifyEdit*
constexpr int XTP_PGN_CANCELEDIT = 13;       // lParam: PGNotifyEdit*
// The program's own codes, sent by its rows through PropertyGrid::SendNotifyMessage.
constexpr int XTP_PGN_PROGRAM_CHANGE = 15;       // lParam: the item
constexpr int XTP_PGN_INPLACEBUTTON_RCLICK = 16; // lParam: the in-place button

// The record of the edit notifications; the owner sets cancel to refuse.
struct PGNotifyEdit {
    bool cancel = false;
    PGItem* item = nullptr;
    std::string value;
};

// Item flags: an edit box over the value, the expand ("...") button, a list of choices.
constexpr UINT PGF_HASEDIT = 1;
constexpr UINT PGF_HASEXPANDBUTTON = 2;
constexpr UINT PGF_HASCOMBOBUTTON = 4;
// The kit's own button ids (the expand button of PGF_HASEXPANDBUTTON).
constexpr int PG_EXPANDBUTTON_ID = 100;

// Alignment of an in-place button in the value area.
constexpr int PG_ALIGN_LEFT = 0;
constexpr int PG_ALIGN_RIGHT = 2;

// What draws a row: the view's canvas and colours of the row being drawn.
struct PGDrawContext {
    gfx::Canvas& dc;
    bool selected = false; // the row is the selected one
    bool focused = false;  // and the view has the focus
    COLORREF text = 0;     // the text colour the row draws its value in
    COLORREF back = 0;
};

// ---- in-place buttons ----
class PGInplaceButton : public qc::CRefCounted {
public:
    explicit PGInplaceButton(int id);
    ~PGInplaceButton() override;

    int GetID() const { return m_nID; }
    PGItem* GetItem() const { return m_pItem; }

    void SetIconIndex(int index);
    int GetIconIndex() const { return m_nIconIndex; }
    // The button becomes as wide as the text plus 6 pixels.
    void SetCaption(const std::string& caption);
    const std::string& GetCaption() const { return m_strCaption; }
    void SetTooltip(const std::string& tooltip) { m_strTooltip = tooltip; }
    const std::string& GetTooltip() const { return m_strTooltip; }
    // Width in pixels of the screen (callers scale 96-DPI sizes).
    void SetWidth(int width);
    int GetWidth() const;
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_bEnabled; }
    void SetVisible(bool visible);
    bool IsVisible() const { return m_bVisible; }
    void SetShowAlways(bool on);
    bool GetShowAlways() const { return m_bShowAlways; }
    void SetAlignment(int alignment);
    int GetAlignment() const { return m_nAlignment; }

    bool IsPressed() const;
    bool IsHot() const;
    // Where the button lies in the view (empty while it is not shown).
    RECT GetRect() const { return m_rcButton; }
    // Repaints the button's row.
    void Redraw();

    // Drawing: the background (OnDrawBackground; true when it painted one), then the face.
    virtual void OnDraw(PGDrawContext& ctx, const RECT& rc);
    virtual bool OnDrawBackground(PGDrawContext& ctx, const RECT& rc);
    // The icon drawn for the state of the row (a row not selected may use another picture).
    virtual int GetDrawIconIndex(const PGDrawContext& ctx) const;
    // A two-state button's check (-1: the button has no check); shown in dumps.
    virtual int GetCheckState() const { return -1; }

private:
    friend class PGItem;
    friend class PGView;
    int m_nID;
    PGItem* m_pItem = nullptr;
    int m_nIconIndex = -1;
    std::string m_strCaption;
    std::string m_strTooltip;
    int m_nWidth = 0; // 0: the default width
    bool m_bEnabled = true;
    bool m_bVisible = true;
    bool m_bShowAlways = false;
    int m_nAlignment = PG_ALIGN_RIGHT;
    RECT m_rcButton{};
};
using PGButtonRef = qc::TRef<PGInplaceButton>;

// ---- in-place controls (spin, slider) ----
class PGInplaceControl : public qc::CRefCounted {
public:
    PGItem* GetItem() const { return m_pItem; }
    // The width kept free at the right of the value area for the control (0: none).
    virtual int GetReservedWidth() const { return 0; }
    // The selected row shows its controls; rcValue is the value area without the reserved width.
    virtual void Show(const RECT& rcValue, const RECT& rcReserved) = 0;
    virtual void Hide() = 0;
    // The row's value changed (by any means).
    virtual void OnItemValueChanged() {}
    // The window the control shows (0 when it has none).
    virtual HWND GetControlWindow() const { return 0; }
    // The control's window notified its parent (the view); true when handled.
    virtual bool OnControlNotify(UINT /*msg*/, WPARAM /*w*/, LPARAM /*l*/) { return false; }
    // A control without a window draws itself in its reserved rectangle of the selected row.
    virtual void OnDraw(PGDrawContext& /*ctx*/, const RECT& /*rcReserved*/) {}
    // A press in the view (client point) on the shown control; true when the control took it.
    virtual bool OnLButtonDown(POINT /*pt*/) { return false; }

protected:
    friend class PGItem;
    PGItem* m_pItem = nullptr;
};
using PGControlRef = qc::TRef<PGInplaceControl>;

// An up-down control beside the value, drawn by the grid (two arrows one above the other, as wide
// as a scroll bar's arrow: no toolkit widget fits a row's height). Its default steps the row's
// value as an integer.
class PGInplaceSpin : public PGInplaceControl {
public:
    void SetRange(int minimum, int maximum) {
        m_nMin = minimum;
        m_nMax = maximum;
    }
    int GetMin() const { return m_nMin; }
    int GetMax() const { return m_nMax; }

    int GetReservedWidth() const override;
    void Show(const RECT& rcValue, const RECT& rcReserved) override;
    void Hide() override;
    void OnItemValueChanged() override;
    void OnDraw(PGDrawContext& ctx, const RECT& rcReserved) override;
    bool OnLButtonDown(POINT pt) override;
    // Where the arrows lie in the view (empty while hidden).
    RECT GetRect() const { return m_rcSpin; }
    // +1 on the upper arrow, -1 on the lower one, 0 elsewhere.
    int HitTest(POINT pt) const;

    // An arrow of the up-down control was pressed (delta +1 up, -1 down); true when the step was
    // taken (the control's own position then stays).
    virtual bool OnDeltaPos(int delta);
    // The row's edit box asked for a step (an arrow key): +1 or -1.
    virtual bool OnEditStep(int delta) { return OnDeltaPos(delta); }

protected:
    int m_nMin = 0;
    int m_nMax = 100;
    RECT m_rcSpin{};
};

// A slider over the value area while the row is selected; moving it sets the row's value.
class PGInplaceSlider : public PGInplaceControl {
public:
    ~PGInplaceSlider() override;
    void SetRange(int minimum, int maximum) {
        m_nMin = minimum;
        m_nMax = maximum;
    }
    int GetMin() const { return m_nMin; }
    int GetMax() const { return m_nMax; }
    void Show(const RECT& rcValue, const RECT& rcReserved) override;
    void Hide() override;
    void OnItemValueChanged() override;
    HWND GetControlWindow() const override { return m_Slider.GetSafeHwnd(); }
    bool OnControlNotify(UINT msg, WPARAM w, LPARAM l) override;

protected:
    int m_nMin = 0;
    int m_nMax = 100;
    SliderCtrl m_Slider;
};

struct PGConstraint {
    std::string text;
    LPARAM data = 0;
    int image = -1;
};

// ---- items ----
class PGItem : public qc::CRefCounted {
public:
    explicit PGItem(const std::string& caption, const std::string& value = {});
    ~PGItem() override;
    PGItem(const PGItem&) = delete;
    PGItem& operator=(const PGItem&) = delete;

    // ---- tree ----
    PropertyGrid* GetGrid() const { return m_pGrid; }
    PGView* GetView() const;
    PGItem* GetParentItem() const { return m_pParent; }
    bool IsCategory() const { return m_bCategory; }
    // Adds a child (the parent takes a reference of its own) and returns it.
    PGItem* AddChildItem(PGItem* child);
    PGItem* InsertChildItem(int index, PGItem* child);
    int GetChildCount() const { return int(m_Children.size()); }
    PGItem* GetChild(int index) const;
    bool HasChildren() const { return !m_Children.empty(); }
    // Takes the item out of its parent (or the grid); it keeps its children.
    void Remove();
    // Depth below the root: categories 0, their rows 1, sub-rows 2.
    int GetIndent() const;
    // The item's caption followed by ":" and each ancestor's caption.
    std::string GetPath() const;

    // ---- texts ----
    const std::string& GetCaption() const { return m_strCaption; }
    virtual void SetCaption(const std::string& caption);
    const std::string& GetDescription() const { return m_strDescription; }
    void SetDescription(const std::string& d) { m_strDescription = d; }
    const std::string& GetTooltip() const { return m_strTooltip; }
    void SetTooltip(const std::string& t) { m_strTooltip = t; }
    const std::string& GetValue() const { return m_strValue; }
    // Sets the value text (no notification). Kinds parse it into their values.
    virtual void SetValue(const std::string& value);
    const std::string& GetDefaultValue() const { return m_strDefaultValue; }
    void SetDefaultValue(const std::string& v) { m_strDefaultValue = v; }
    // The row is marked as holding values that differ among the objects it edits.
    virtual bool IsValueMarked() const { return false; }
    // Whether the value differs from the default (kinds may answer otherwise).
    virtual bool IsValueChanged() const { return m_strValue != m_strDefaultValue; }
    // The text shown in the value column (the value unless a kind shows something else).
    virtual std::string GetViewValue() const { return m_strValue; }
    void SetID(UINT id) { m_nID = id; }
    UINT GetID() const { return m_nID; }

    // ---- state ----
    void SetFlags(UINT flags);
    UINT GetFlags() const { return m_nFlags; }
    virtual void SetReadOnly(bool readOnly);
    bool GetReadOnly() const { return m_bReadOnly; }
    // The kit's editability: not read only (and the grid not read only).
    bool IsAllowEdit() const;
    // A read-only row shows no in-place buttons unless they stay usable.
    void SetButtonsUsableWhenReadOnly(bool on);
    bool GetButtonsUsableWhenReadOnly() const { return m_bButtonsUsableReadOnly; }
    void SetHidden(bool hidden);
    bool IsHidden() const { return m_bHidden; }
    // The value is a secret (a password): whoever reports changes shows "***" in its place.
    void SetSecret(bool secret) { m_bSecret = secret; }
    bool IsSecret() const { return m_bSecret; }
    // Hidden itself or below a hidden item.
    bool IsHiddenOrParentHidden() const;
    void Expand();
    void Collapse();
    bool IsExpanded() const { return m_bExpanded; }
    bool IsExpandable() const { return !m_Children.empty(); }
    void Select();
    bool IsSelected() const;
    // Only the listed texts may be typed (the edit turns into a list of choices).
    void SetConstraintEdit(bool on);
    bool GetConstraintEdit() const { return m_bConstraintEdit; }
    // Row height in pixels (0: the view's).
    void SetHeight(int height);
    int GetHeight() const { return m_nHeight; }
    // Where the row lies in the view's client area (empty when it is not shown).
    RECT GetItemRect() const;
    // Index among the shown rows (-1 when not shown).
    int GetIndex() const { return m_nIndex; }
    // The value area without the in-place buttons and reserved widths.
    virtual RECT GetValueRect() const;
    // Pixels at the left of the value area that the edit box leaves free (a picture drawn there).
    virtual int GetEditIndent() const { return 0; }
    // Repaints the row (and its caption).
    void Redraw();
    void RedrawCaption() { Redraw(); }

    // ---- choices ----
    int AddConstraint(const std::string& text, LPARAM data = 0, int image = -1);
    void ClearConstraints();
    int GetConstraintCount() const { return int(m_Constraints.size()); }
    const PGConstraint* GetConstraint(int index) const;
    // Index of the choice whose text is the value (-1: none).
    int GetCurrentConstraint() const;
    void SetConstraintIndex(int index); // value becomes that choice's text
    int FindConstraint(LPARAM data) const;

    // ---- in-place buttons and controls ----
    PGInplaceButton* AddInplaceButton(PGInplaceButton* button); // takes a reference
    int GetInplaceButtonCount() const { return int(m_Buttons.size()); }
    PGInplaceButton* GetInplaceButton(int index) const;
    PGInplaceButton* FindInplaceButton(int id) const;
    void RemoveInplaceButton(PGInplaceButton* button);
    PGInplaceControl* AddInplaceControl(PGInplaceControl* control); // takes a reference
    int GetInplaceControlCount() const { return int(m_Controls.size()); }
    PGInplaceControl* GetInplaceControl(int index) const;
    // The first spin among the controls.
    PGInplaceSpin* GetInplaceSpin() const;
    // Edits through an input mask (empty: plain); prompt for places not filled.
    void SetEditMask(const std::string& mask, const std::string& literal, char prompt = '_');
    const std::string& GetEditMask() const { return m_strMask; }
    // The edit box of the selected row when it belongs to this item (null otherwise).
    Edit* GetInplaceEdit() const;
    // Limits the characters the edit box takes (0: no limit).
    void SetEditLimit(int limit);

    // ---- a window hosted in the row ----
    // The view keeps the window over the row (the value area, or the whole row from its indent)
    // and hides it while the row is not shown.
    void AttachHostedWindow(HWND h, bool wholeRow = false);
    HWND GetHostedWindow() const { return m_hHosted; }

    // ---- hooks ----
    // Draws the value area; true when the item drew it (the view then draws nothing there).
    virtual bool OnDrawItemValue(PGDrawContext& ctx, const RECT& rcValue);
    // Draws the caption area (the canvas holds the caption's text colour); true when drawn.
    virtual bool OnDrawCaption(PGDrawContext& /*ctx*/, const RECT& /*rc*/) { return false; }
    // The user changed the value to text: sets it and tells the owner (code 3).
    virtual void OnValueChanged(const std::string& value);
    // A button was pressed and released over itself. The default tells the owner (code 5); the
    // expand button, when the owner does not take it, calls OnExpandButton.
    virtual void OnInplaceButtonDown(PGInplaceButton* button);
    // A visible but disabled button was pressed.
    virtual void OnDisabledButtonClick(PGInplaceButton* /*button*/) {}
    virtual void OnExpandButton() {}
    // Mouse buttons over the row (client points of the view); true when handled.
    virtual bool OnLButtonDown(UINT /*flags*/, POINT /*pt*/) { return false; }
    virtual bool OnLButtonDblClk(UINT /*flags*/, POINT /*pt*/) { return false; }
    virtual bool OnRButtonDown(UINT /*flags*/, POINT /*pt*/) { return false; }
    // The item was added to a grid (under a parent in the grid, or as a category).
    virtual void OnAddedToGrid() {}
    // A parent row asked its children to take over their bound values (Refresh of the grid).
    virtual void OnRefresh() {}
    // The row became shown in the list or left it (scrolling, expanding, hiding); called on every
    // layout with the row's rectangle while it is shown.
    virtual void OnLayoutInList(bool /*shown*/, const RECT& /*rcRow*/) {}
    virtual void OnSelect();
    virtual void OnDeselect();
    // Commits the edit box's text (Enter, focus leaving).
    virtual void OnValidateEdit();
    // The edit box asked for a step (arrow keys): the first spin takes it.
    virtual void OnEditStep(int delta);
    // A choice was taken from the list.
    virtual void OnConstraintSelected(int index);

    // The edit notifications: true when allowed. The value of the after-edit record may be changed
    // by the owner.
    bool OnRequestEdit();
    bool OnAfterEdit(std::string& value);
    void OnCancelEdit();

    // ---- dragging the value (the view asks) ----
    virtual bool CanDragValue() const { return false; }
    // -1 no part, 0 the whole value, 1 or 2 the first or second of two values.
    virtual int HitTestDragPart(PGView* /*view*/, POINT /*pt*/) { return -1; }
    // One mouse movement while dragging the part (-1 ends the drag).
    virtual void DragValue(int /*part*/, int /*dx*/, int /*dy*/) {}
    virtual HCURSOR GetDragCursor(PGView* /*view*/, POINT /*pt*/) { return 0; }

protected:
    // The grid changed under the item (added to one, or taken out with null).
    virtual void SetGrid(PropertyGrid* grid);
    // Sends a notification to the grid's owner (0 without a grid).
    LRESULT Notify(int code, LPARAM l);

    std::string m_strCaption;
    std::string m_strValue;
    std::string m_strDefaultValue;
    std::string m_strDescription;
    std::string m_strTooltip;
    UINT m_nFlags = PGF_HASEDIT;
    bool m_bCategory = false;

private:
    friend class PropertyGrid;
    friend class PGView;
    friend class PGInplaceButton;
    void SetIndex(int index) { m_nIndex = index; }
    void Invalidated();

    PropertyGrid* m_pGrid = nullptr;
    PGItem* m_pParent = nullptr;
    std::vector<qc::TRef<PGItem>> m_Children;
    std::vector<PGButtonRef> m_Buttons;
    std::vector<PGControlRef> m_Controls;
    std::vector<PGConstraint> m_Constraints;
    std::string m_strMask;
    std::string m_strMaskLiteral;
    char m_cPrompt = '_';
    int m_nEditLimit = 0;
    UINT m_nID = 0;
    bool m_bReadOnly = false;
    bool m_bButtonsUsableReadOnly = false;
    bool m_bHidden = false;
    bool m_bSecret = false;
    bool m_bExpanded = false;
    bool m_bConstraintEdit = false;
    int m_nHeight = 0;
    int m_nIndex = -1;
    HWND m_hHosted = 0;
    bool m_bHostedWholeRow = false;
    bool m_bInList = false; // shown in the view's window at the last layout
};
using PGItemRef = qc::TRef<PGItem>;

// A category heading.
class PGCategory : public PGItem {
public:
    explicit PGCategory(const std::string& caption);
};

// ---- the list view ----
class PGView : public Wnd {
public:
    PGView();
    ~PGView() override;

    PropertyGrid* GetGrid() const { return m_pGrid; }

    // Shown rows (categories and expanded children that are not hidden), in order.
    int GetCount();
    PGItem* GetItem(int index);
    int GetTopIndex() const { return m_nTopIndex; }
    void SetTopIndex(int index);
    PGItem* GetSelectedItem() const { return m_pSelected; }
    void SetCurSel(PGItem* item, bool notify = true);
    // The row under a client point (null: none).
    PGItem* ItemFromPoint(POINT pt);
    // The shown button of a row under a point (null: none).
    PGInplaceButton* HitTestButton(PGItem* item, POINT pt);
    PGInplaceButton* GetHotButton() const { return m_pHotButton; }
    PGInplaceButton* GetPressedButton() const { return m_pPressedButton; }
    // The caption/value divider's x in client pixels.
    int GetDividerPos() const;
    int GetRowHeight() const;
    // The edit box shown over the selected row (null while none).
    Edit* GetInplaceEdit() const;
    ComboBox* GetInplaceCombo() const;
    // The row's rectangle (empty when not shown).
    RECT GetItemRect(const PGItem* item);
    // Text shown as the tooltip at a point: a button's, else the row's.
    std::string GetToolTipAt(POINT pt);
    // Lays the rows out again (after the tree changed) and repaints.
    void Refresh();
    // How often the view painted (for checking that updates paint once).
    int GetPaintCount() const { return m_nPaints; }
    // Told of every end of a vertical scroll (code SB_ENDSCROLL, the position, the bar's window
    // or 0); empty: nobody.
    using ScrollEndListener = std::function<void(UINT code, UINT pos, HWND bar)>;
    void SetScrollEndListener(ScrollEndListener listener) { m_ScrollEnd = std::move(listener); }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnLButtonDblClk(UINT flags, POINT pt);
    void OnRButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnMouseLeave();
    LRESULT OnMouseWheel(UINT flags, short delta, POINT pt);
    void OnVScroll(UINT code, UINT pos, Wnd* bar);
    void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    void OnCaptureChanged(Wnd* newHolder);
    void OnSetFocus(Wnd* old);
    void OnKillFocus(Wnd* next);
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

    // Draws one row.
    virtual void DrawItem(gfx::Canvas& dc, PGItem* item, const RECT& rc);

private:
    friend class PropertyGrid;
    friend class PGItem;
    class InplaceEdit;
    void EnsureLayout();
    void UpdateScrollBar();
    void LayoutButtons(PGItem* item, const RECT& rcRow);
    void PlaceHosted();
    // The scroll bar, the hosted windows and the selected row's controls follow the rows.
    void Relayout();
    void ShowInplaceControls();
    void HideInplaceControls();
    void ItemRemoved(PGItem* item);
    void FocusEdit(POINT pt);
    bool OwnsControl(HWND h) const;

    PropertyGrid* m_pGrid = nullptr;
    std::vector<PGItem*> m_Rows;
    std::vector<int> m_RowTop; // y of each row from the first
    bool m_bLayoutDirty = true;
    int m_nTopIndex = 0;
    PGItem* m_pSelected = nullptr;
    PGInplaceButton* m_pHotButton = nullptr;
    PGInplaceButton* m_pPressedButton = nullptr;
    std::unique_ptr<InplaceEdit> m_pEdit;
    std::unique_ptr<ComboBox> m_pCombo;
    PGItem* m_pEditItem = nullptr;
    bool m_bTracking = false;
    bool m_bRelayoutPosted = false;
    int m_nPaints = 0;
    ScrollEndListener m_ScrollEnd;
};

// A grid's state to keep over a refill: the selection, the top row and which items were expanded
// (by their paths).
struct PGUpdateContext {
    std::string selected;
    int topIndex = 0;
    std::vector<std::string> expanded;
    std::vector<std::string> collapsed;
};

// Colours the grid draws with.
struct PGPaintManager {
    COLORREF back = RGB(255, 255, 255);
    COLORREF line = RGB(228, 228, 228);
    COLORREF categoryBack = RGB(236, 236, 236);
    COLORREF categoryText = RGB(0, 0, 0);
    COLORREF text = RGB(0, 0, 0);
    COLORREF readOnlyText = RGB(128, 128, 128);
    COLORREF selectedBack = RGB(51, 153, 255);
    COLORREF selectedText = RGB(255, 255, 255);
    COLORREF selectedInactiveBack = RGB(210, 210, 210);
    COLORREF helpBack = RGB(245, 245, 245);
    COLORREF highlight = RGB(0, 170, 0); // dragged parts of values

    // The colours of the current system colours: these light ones, or a dark style's shades.
    static PGPaintManager FromSystemColors();
};

// ---- the grid ----
class PropertyGrid : public Wnd {
public:
    PropertyGrid();
    ~PropertyGrid() override;

    // A child window; the view is made by CreateGridView.
    BOOL Create(const RECT& rect, Wnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE);

    // ---- items ----
    PGItem* AddCategory(const std::string& caption, PGItem* category = nullptr);
    PGItem* InsertCategory(int index, const std::string& caption, PGItem* category = nullptr);
    int GetCategoryCount() const { return int(m_Categories.size()); }
    PGItem* GetCategory(int index) const;
    // Removes every item.
    void ResetContent();
    // The first item with this caption, depth first (null: none).
    PGItem* FindItem(const std::string& caption) const;
    PGItem* FindItemByPath(const std::string& path) const;
    // Every item, depth first.
    void ForEachItem(const std::function<void(PGItem*)>& fn) const;
    // Asks every item to take over its bound values, then repaints.
    void Refresh();

    // ---- view ----
    PGView& GetGridView();
    PGItem* GetSelectedItem() const;
    int GetTopIndex() const;
    void SetTopIndex(int index);
    // The caption column's share of the width (0..1).
    void SetViewDivider(double divider);
    double GetViewDivider() const { return m_dDivider; }
    void ShowHelp(bool show);
    bool IsHelpVisible() const { return m_bHelpVisible; }
    void SetHelpHeight(int height);
    int GetHelpHeight() const { return m_nHelpHeight; }
    void ShowToolBar(bool show);
    bool IsToolBarVisible() const { return m_bToolBarVisible; }
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
    bool IsReadOnly() const { return m_bReadOnly; }

    // Redraw suspended while items are replaced: BeginUpdate keeps the state in the context and
    // stops painting; EndUpdate restores what it can find again and paints once.
    void BeginUpdate(PGUpdateContext& context);
    void EndUpdate(PGUpdateContext& context);
    bool IsUpdating() const { return m_nLockUpdate > 0; }

    // The grid's pictures for in-place buttons, by icon index at the icon size.
    ImageManager& GetImageManager() { return m_Images; }
    int GetIconSize() const;

    // The installed colours, else those of the system colours (a dark style darkens the grid).
    const PGPaintManager& GetPaintManager() const;
    // Installs other colours; the default repaints the grid and its children.
    virtual void SetPaintManager(const PGPaintManager& paint);

    // Sends the notification message to the owner (the parent unless an owner was set).
    LRESULT SendNotifyMessage(int code, LPARAM l);

protected:
    // Makes the list view (derived grids give their own).
    virtual PGView* CreateGridView();
    // Takes the colours without repainting (for grids that refresh only their frame).
    void StorePaintManager(const PGPaintManager& paint) {
        m_Paint = paint;
        m_bOwnPaint = true;
    }

    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(Wnd* old);

private:
    friend class PGItem;
    friend class PGView;
    void Layout();
    void ItemsChanged();
    void SelectionChanged();

    std::vector<PGItemRef> m_Categories;
    std::unique_ptr<PGView> m_pView;
    double m_dDivider = 0.5;
    bool m_bHelpVisible = true;
    int m_nHelpHeight = 0; // 0: the default
    bool m_bToolBarVisible = false;
    bool m_bReadOnly = false;
    int m_nLockUpdate = 0;
    ImageManager m_Images;
    mutable PGPaintManager m_Paint; // follows the system colours until colours are installed
    bool m_bOwnPaint = false;
};

} // namespace wk
