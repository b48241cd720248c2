#pragma once
// What the drawn seek and volume controls share: the messages they send their parent, the settle
// countdown that turns a pause during a drag into a final notification, and a few drawing steps.

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

// Sent to the parent with wParam = the control's window, lParam = 0.
constexpr UINT WM_CONTROL_FINAL = wk::WM_USER + 8;         // the value is final (seek now)
constexpr UINT WM_CONTROL_CHANGING = wk::WM_USER + 9;      // the user is moving the value
constexpr UINT WM_CONTROL_MARKERS_DONE = wk::WM_USER + 10; // a marker drag ended
constexpr UINT WM_CONTROL_SEL_START = wk::WM_USER + 11;    // a marker drag moved the start
constexpr UINT WM_CONTROL_SEL_END = wk::WM_USER + 12;      // a marker drag moved the end

// Every change during a drag restarts a countdown of 30 ticks of 20 ms; when a tick finds it below
// zero the control has rested for 31 ticks (about 620 ms) and reports the value as final.
class CSettleCountdown {
public:
    static constexpr UINT_PTR kTimerId = 0;
    static constexpr UINT kTickMs = 20;
    static constexpr int kTicks = 30;

    // A change: the countdown starts again; the timer starts when it is not running and allowed.
    void OnChange(wk::Wnd& control, bool allowed);
    // A tick of the timer: true when the countdown ran out (the timer is then stopped).
    bool OnTick(wk::Wnd& control);
    void Stop(wk::Wnd& control);
    // Stops the timer and puts the countdown back to its start.
    void Reset(wk::Wnd& control);
    bool IsRunning() const { return m_bRunning; }
    int GetCountdown() const { return m_nCountdown; }

private:
    int m_nCountdown = kTicks;
    bool m_bRunning = false;
};

// Sends one of the messages above to the parent of a control.
void NotifyControlParent(wk::Wnd& control, UINT message);

// A drawn control whose value the user drags (the seek bar, the volume wedge): it takes the place
// of a dialog's placeholder, shows the hand cursor, reports every change and settles.
class CDragControl : public wk::Wnd {
public:
    ~CDragControl() override;

    // Takes the place of a dialog's placeholder control (same id, rectangle and z-order) and loads
    // the hand cursor.
    BOOL SubclassWindow(wk::HWND placeholder);

    int m_nPos = 0; // the value; owners read it directly

protected:
    explicit CDragControl(const char* className) : m_pszClassName(className) {}

    WK_DECLARE_MESSAGE_MAP()
    int OnCreate(wk::CREATESTRUCT* cs);
    void OnDestroy();

    // A value the user dragged to: when it differs, it is taken, WM_USER+9 goes to the parent and
    // the settle countdown starts again.
    void TakeDraggedValue(int value);

    wk::HCURSOR m_hCursor = 0;
    int m_bSettleNotify = 1;
    CSettleCountdown m_Settle;
    int m_bChanged = 0; // a drag changed the value (cleared when the drag ends)

private:
    const char* m_pszClassName;
};

// The colours the parent gives a static control (WM_CTLCOLORSTATIC), starting from the system's
// button text and face colours.
wk::CtlColor GetParentStaticColors(wk::Wnd& control);

// Fills the client area with the background the parent gives for WM_CTLCOLORSTATIC; returns the
// colour used.
COLORREF FillParentBackground(wk::Wnd& control, gfx::Canvas& dc, const RECT& client);

// A one-pixel line from (x, y) by (dx, dy), the end point left out.
void DrawLineBy(gfx::Canvas& dc, int x, int y, int dx, int dy, COLORREF color);

// A horizontal gradient over a rectangle from one colour to another.
void FillHorizontalGradient(gfx::Canvas& dc, const RECT& r, COLORREF from, COLORREF to);

} // namespace qc::ui
