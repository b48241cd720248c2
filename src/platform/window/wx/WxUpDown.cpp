#include "platform/window/wx/WxUpDown.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>

namespace wk::wxb {
namespace {

// The first repeat waits longer, as the desktop's arrow keys do.
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 60;

wxColour Blend(const wxColour& a, const wxColour& b, int percentOfB) {
    auto mix = [&](unsigned char x, unsigned char y) {
        return static_cast<unsigned char>((x * (100 - percentOfB) + y * percentOfB) / 100);
    };
    return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()));
}

// A filled triangle pointing up, down, left or right, centred in r.
void DrawArrow(wxDC& dc, const wxRect& r, int direction, const wxColour& colour) {
    const int room = std::max(1, std::min(r.width, r.height) - 4);
    const int half = std::max(1, std::min(room / 2, 4));
    const wxPoint c(r.x + r.width / 2, r.y + r.height / 2);
    wxPoint p[3];
    switch (direction) {
    case 0: // up
        p[0] = {c.x - half, c.y + half / 2};
        p[1] = {c.x + half, c.y + half / 2};
        p[2] = {c.x, c.y - half / 2 - 1};
        break;
    case 1: // down
        p[0] = {c.x - half, c.y - half / 2};
        p[1] = {c.x + half, c.y - half / 2};
        p[2] = {c.x, c.y + half / 2 + 1};
        break;
    case 2: // left
        p[0] = {c.x + half / 2, c.y - half};
        p[1] = {c.x + half / 2, c.y + half};
        p[2] = {c.x - half / 2 - 1, c.y};
        break;
    default: // right
        p[0] = {c.x - half / 2, c.y - half};
        p[1] = {c.x - half / 2, c.y + half};
        p[2] = {c.x + half / 2 + 1, c.y};
        break;
    }
    dc.SetPen(wxPen(colour));
    dc.SetBrush(wxBrush(colour));
    dc.DrawPolygon(3, p);
}

} // namespace

UpDownArrows::UpDownArrows(wxWindow* parent, const wxPoint& pos, const wxSize& size,
                           bool horizontal)
    : wxWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_bHorizontal(horizontal), m_Repeat(this) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &UpDownArrows::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &UpDownArrows::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &UpDownArrows::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &UpDownArrows::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &UpDownArrows::OnCaptureLost, this);
    Bind(wxEVT_TIMER, &UpDownArrows::OnTimer, this);
}

wxRect UpDownArrows::UpRect() const {
    const wxSize s = GetClientSize();
    if (m_bHorizontal)
        return wxRect(s.x / 2, 0, s.x - s.x / 2, s.y);
    return wxRect(0, 0, s.x, s.y / 2);
}

wxRect UpDownArrows::DownRect() const {
    const wxSize s = GetClientSize();
    if (m_bHorizontal)
        return wxRect(0, 0, s.x / 2, s.y);
    return wxRect(0, s.y / 2, s.x, s.y - s.y / 2);
}

void UpDownArrows::Step(bool up) {
    wxSpinEvent e(up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, GetId());
    e.SetEventObject(this);
    ProcessWindowEvent(e);
}

void UpDownArrows::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    const wxColour text = IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                      : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    dc.SetBackground(wxBrush(face));
    dc.Clear();
    const struct {
        wxRect rect;
        int pressed;
        int direction;
    } halves[] = {{UpRect(), 1, m_bHorizontal ? 3 : 0}, {DownRect(), -1, m_bHorizontal ? 2 : 1}};
    for (const auto& h : halves) {
        if (h.rect.width <= 0 || h.rect.height <= 0)
            continue;
        dc.SetPen(wxPen(shadow));
        dc.SetBrush(wxBrush(m_nPressed == h.pressed ? Blend(face, shadow, 40) : face));
        dc.DrawRectangle(h.rect);
        DrawArrow(dc, h.rect, h.direction, text);
    }
}

void UpDownArrows::OnLeftDown(wxMouseEvent& e) {
    if (!IsEnabled())
        return;
    m_nPressed = UpRect().Contains(e.GetPosition()) ? 1 : -1;
    if (!HasCapture())
        CaptureMouse();
    Refresh(false);
    m_Repeat.StartOnce(kFirstRepeatMs);
    Step(m_nPressed > 0); // last: the step may close the window
}

void UpDownArrows::OnLeftUp(wxMouseEvent&) {
    Release();
}

void UpDownArrows::OnCaptureLost(wxMouseCaptureLostEvent&) {
    Release();
}

void UpDownArrows::OnTimer(wxTimerEvent&) {
    if (m_nPressed == 0)
        return;
    // Only while the pointer stays on the pressed arrow, as a held button does.
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    m_Repeat.StartOnce(kRepeatMs);
    if ((m_nPressed > 0 ? UpRect() : DownRect()).Contains(at))
        Step(m_nPressed > 0); // last: the step may close the window
}

void UpDownArrows::Release() {
    m_Repeat.Stop();
    if (HasCapture())
        ReleaseMouse();
    if (m_nPressed != 0) {
        m_nPressed = 0;
        Refresh(false);
    }
}

} // namespace wk::wxb
