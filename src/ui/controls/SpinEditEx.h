#pragma once
// The numeric field of the editor's dialogs: an edit with its up-down button (CNumSpinCtrl) beside
// it. Besides typing and the arrows, pressing the mouse on the unfocused field and dragging left or
// right changes the value like a slider without a track; the cursor is hidden and kept at the press
// point meanwhile.

#include <string>

#include "platform/window/core/Controls.h"
#include "ui/controls/NumSpinCtrl.h"

namespace qc::ui {

class CSpinEditEx : public wk::Edit {
public:
    CSpinEditEx() = default;
    ~CSpinEditEx() override;

    // Subclasses the edit, creates the spin beside it (WS_CHILD | UDS_ARROWKEYS plus spinStyle when
    // the spin is shown), makes the edit its buddy and sets position 0 in the range 0..100.
    BOOL SubclassWithSpin(wk::HWND edit, DWORD spinStyle);

    // hi < lo leaves everything unchanged.
    void SetRange(int lo, int hi);
    void SetValueRange(double lo, double hi);
    void GetRange(int& lo, int& hi) const { m_Spin.GetRange32(lo, hi); }
    void SetScale(double scale, double step) { m_Spin.SetScale(scale, step); }
    void SetFormat(const char* format) { m_Spin.SetFormat(format); }
    // Kept for the next rewrite of the text.
    void SetSuffix(const std::string& suffix) { m_Spin.SetSuffix(suffix); }
    int SetPos(int pos) { return m_Spin.SetPos(pos); }
    // The text's position, clamped into the range.
    int GetPos() const;
    double SetValue(double value) { return m_Spin.SetValue(value); }
    // The text's value (not snapped to the grid), clamped into the range in value units.
    double GetValue() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL ShowWindow(int cmd);

    CNumSpinCtrl& GetSpin() { return m_Spin; }
    // Puts the up-down button back at the field's right edge (after the field was moved).
    void PlaceSpin();

    // Set by owners before or after subclassing.
    bool m_bDragEnabled = false;
    bool m_bDeferredDragNotify = false;
    bool m_bSpinShown = true;

    static constexpr UINT_PTR kDeferTimerId = 111;
    static constexpr UINT kDeferMs = 250;

protected:
    // The cursor over the unfocused field while dragging is enabled (0: leave it).
    virtual wk::HCURSOR GetDragCursor(POINT client);
    // The value while a drag changes it, and once when the drag ends.
    virtual void OnDragValue(double value);

    WK_DECLARE_MESSAGE_MAP()
    BOOL OnReflectKillFocus();
    BOOL OnReflectChange();
    void OnLButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    BOOL OnSetCursor(wk::Wnd* wnd, UINT hitTest, UINT message);
    void OnTimer(UINT_PTR id);

private:
    bool DragApplies() const;
    // Ends a drag (button up or capture lost); true when the value was dragged.
    bool EndDrag();

    CNumSpinCtrl m_Spin;
    bool m_bDragging = false;
    bool m_bCaptured = false;
    POINT m_ptPress{};
    UINT_PTR m_nDeferTimer = 0;
    bool m_bReformatting = false;
};

} // namespace qc::ui
