#pragma once
// The search box: a drawn frame around a native single-line edit, with a picture at its left end, a
// small clear button beside its right end and a grey cue text while it is empty, unfocused and
// enabled. The frame lays out what the platform's non-client area held: the edit sits in the
// frame's client rectangle, the picture in the frame, the clear button is a sibling of the frame.
// While the cue shows the native edit is hidden and the frame draws the cue in its place; a click
// or the focus brings the edit back. Owners see one edit: the frame has the control id, its text is
// the edit's, and the edit's change notifications reach the owner from it; clearing through the
// button is such a change.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/window/core/Controls.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {

class CXTPEditEx;

// Index of the first place where needle occurs in text without regard to case; -1 when needle is
// empty, longer than text, or absent.
int FindNoCase(std::string_view text, std::string_view needle);

class CXTPClearTextButton : public CXTPButtonEx {
public:
    static constexpr UINT kControlId = 9324;
    // A sibling of the owner (child of its parent), captioned "X", enabled and shown like it.
    virtual BOOL Create(CXTPEditEx* owner, UINT id);
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    CXTPEditEx* GetOwnerEdit() const { return m_pOwner; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnClicked();
    LRESULT OnEnableMessage(WPARAM, LPARAM);
    void DrawButton(gfx::Canvas& dc) override;

private:
    CXTPEditEx* m_pOwner = nullptr;
};

class CXTPEditEx : public wk::Wnd {
public:
    CXTPEditEx();
    ~CXTPEditEx() override;

    // Makes the frame and its edit (style: the edit's, WS_CHILD and WS_VISIBLE among them).
    BOOL Create(DWORD style, const RECT& rect, wk::Wnd* parent, UINT id);
    // Takes the place of a template's edit (id, rectangle, style, z-order).
    BOOL ReplaceEdit(wk::HWND placeholder);
    wk::Edit& GetEdit();

    // The picture from an "SVG" resource, with another shown while focused or hot; false (and no
    // picture) when the first does not load or name is null.
    bool SetIcon(const char* name, const char* focusedName = nullptr);
    // The clear button's picture: SVG resources, or pictures by name (then scaled by scale);
    // without a name the button goes. A picture that does not load leaves the caption "X". False
    // only when the button cannot be made.
    bool SetClearButton(const char* name, const char* hotName, bool isSvg, double scale);
    bool SetClearButtonIcon(const char* name, const char* focusedName = nullptr) {
        return SetClearButton(name, focusedName, true, 1.0);
    }
    void SetCueText(const std::string& text);
    const std::string& GetCueText() const { return m_strCueText; }
    void SetPaddings(int iconPadding, int buttonPadding, bool redraw);
    void SetIconPadding(int iconPadding, bool redraw) {
        SetPaddings(iconPadding, m_nButtonPadding, redraw);
    }
    std::pair<int, int> GetPaddings() const { return {m_nIconPadding, m_nButtonPadding}; }
    void RepositionClearButton();
    // Empties the box and gives it the focus.
    virtual void ClearText();

    // Layout: the picture's square (frame coordinates), the button's square (parent coordinates),
    // the edit's rectangle (frame coordinates).
    RECT GetIconRect() const { return m_rcIcon; }
    RECT GetButtonRect() const { return m_rcButton; }
    RECT GetEditRect() const { return m_rcEdit; }
    CXTPClearTextButton& GetClearButton() { return m_ClearButton; }
    bool HasIcon() const { return !m_strIconSvg.empty(); }
    bool IsCueShown() const { return m_bCueShown; }
    bool IsFocusedOrHot() const;
    bool IsFocusedIconShown() const { return m_bFocusedButtonIcon; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    int OnCreate(wk::CREATESTRUCT* cs);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnWindowPosChanged(WPARAM, LPARAM);
    LRESULT OnEnableMessage(WPARAM w, LPARAM);
    LRESULT OnShowWindowMessage(WPARAM w, LPARAM);
    LRESULT OnSetTextMessage(WPARAM w, LPARAM l);
    LRESULT OnEraseBkgnd() { return TRUE; }
    void OnPaint();
    void OnSetFocus(wk::Wnd* old);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnMouseLeave();
    BOOL OnCommand(WPARAM w, LPARAM l) override;

private:
    friend class CXTPClearTextButton;
    class InnerEdit;
    void MakeEdit();
    void CalcLayout();
    void UpdateState(); // cue, edit visibility, the button's focused picture
    COLORREF BackgroundColor() const;
    int ScaleX(int v) const;
    int ScaleY(int v) const;

    CXTPClearTextButton m_ClearButton;
    std::unique_ptr<InnerEdit> m_pEdit;
    std::string m_strIconSvg, m_strIconHotSvg;
    RECT m_rcIcon{};
    RECT m_rcButton{};
    RECT m_rcEdit{};
    std::string m_strCueText;
    int m_nIconPadding = 4;
    int m_nButtonPadding = 4;
    std::string m_strButtonIcon;
    std::string m_strButtonFocusedIcon;
    bool m_bFocusedButtonIcon = false;
    bool m_bButtonSvg = true;
    double m_dButtonScale = 1.0;
    bool m_bCueShown = false;
    bool m_bHotFrame = false;
    bool m_bHotEdit = false;
    bool m_bSyncingText = false;
};

} // namespace qc::ui
