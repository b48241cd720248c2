/*
 * Turns typing, wheel turns and arrow keys in a time-code field into text for the track header,
 * and hides the field once it loses the focus. Typed changes arrive as EN_UPDATE and go to
 * ReportText; steps set the text silently and then call ReportText themselves, so each is reported
 * once. Enter, Escape and a click outside only pass the focus to the parent, and the WM_KILLFOCUS
 * that follows does the closing. SetTimeCodeFormat has to come before the first step, since both
 * limits start at 0.
 */
#include "ui/timeline/TimeCodeMaskEdit.h"

#include "platform/window/core/DpiScale.h"
#include "platform/window/core/TrackControl.h"
#include "ui/timeline/MyTrackHeader.h"

namespace {

// Clears a flag for the lifetime of the guard and sets it afterwards.
struct Silence {
    explicit Silence(bool& flag) : m_Flag(flag) { m_Flag = false; }
    // Sets true, not the earlier value. m_bNotify starts false, so the end of the first guard is
    // what turns reporting on, and a nested guard would end the silence of the outer one early.
    ~Silence() { m_Flag = true; }
    bool& m_Flag;
};

} // namespace

void CTimeCodeMaskEdit::SetBackgroundColor(COLORREF color) {
    // The brush flag is tested too, so a first call with colour 0, the initial value, still takes
    // effect.
    if (color == m_clrBackground && m_bHasBrush)
        return;
    m_clrBackground = color;
    m_bHasBrush = true;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CTimeCodeMaskEdit::SetTimeCodeFormat(const qc::TimeCodeFormat& format, int minimum,
                                          int maximum) {
    m_Format = format;
    m_nMin = minimum;
    m_nMax = maximum;
}

void CTimeCodeMaskEdit::SetEditMask(const std::string& mask, const std::string& literal,
                                    const std::string& defaultText) {
    Silence quiet(m_bNotify);
    wk::MaskEdit::SetEditMask(mask, literal, defaultText);
}

void CTimeCodeMaskEdit::SetTextSilently(const std::string& text) {
    {
        Silence quiet(m_bNotify);
        SetWindowText(text);
    }
    m_strRestore = text;
}

void CTimeCodeMaskEdit::ShowEditor(bool capture) {
    m_strRestore = GetWindowText();
    ShowWindow(wk::SW_SHOW);
    if (capture)
        CaptureMouse();
}

void CTimeCodeMaskEdit::CaptureMouse() {
    if (m_bCaptured)
        return;
    SetCapture();
    m_bCaptured = true;
}

void CTimeCodeMaskEdit::ReportText() {
    auto* control = dynamic_cast<wk::TrackControl*>(GetParent());
    auto* header = control ? dynamic_cast<CMyTrackHeader*>(control->GetTrackHeader()) : nullptr;
    if (header)
        header->SetTimeCodeText(GetWindowText(), true);
}

void CTimeCodeMaskEdit::Step(int delta, bool coarse) {
    int start = 0, end = 0;
    GetSel(start, end);
    // Start in the low word, end in the high word: a selection from 3 to 5 becomes 0x00050003.
    const std::uint32_t selection = std::uint32_t(start & 0xFFFF) | (std::uint32_t(end) << 16);
    const std::string text = qc::StepTimeCodeText(GetWindowText(), coarse ? qc::kTimeStepCoarse : 0,
                                                  delta, selection, m_Format, m_nMin, m_nMax);
    // This also replaces the restore text, so Escape after a step brings back the stepped value.
    SetTextSilently(text);
    SetSel(start, end);
    ReportText();
}

void CTimeCodeMaskEdit::GiveFocusToParent() {
    if (wk::Wnd* parent = GetParent())
        parent->SetFocus();
}

void CTimeCodeMaskEdit::Close(wk::HWND newFocus) {
    if (m_bCaptured) {
        m_bCaptured = false;
        if (wk::GetCapture() == m_hWnd)
            wk::ReleaseCapture();
    }
    ShowWindow(wk::SW_HIDE);
    if (wk::Wnd* parent = GetParent())
        parent->Invalidate(FALSE);
    // A null newFocus means no window takes the focus, so the parent gets it. The guard keeps a
    // focus loss caused by that call from coming back in here.
    if (!newFocus && !m_bFocusGuard) {
        m_bFocusGuard = true;
        GiveFocusToParent();
        m_bFocusGuard = false;
    }
}

LRESULT CTimeCodeMaskEdit::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_GETDLGCODE:
        return wk::MaskEdit::WindowProc(msg, w, l) | wk::DLGC_WANTALLKEYS;
    case wk::WM_MOUSEWHEEL:
        // The cast to short keeps the sign: a high word of 0xFF88 is -120, one notch down.
        Step(short(HIWORD(w)), (LOWORD(w) & qc::kTimeStepCoarse) != 0);
        return 0;
    case wk::WM_KEYDOWN:
        if (w == wk::VK_UP || w == wk::VK_DOWN) {
            Step(w == wk::VK_UP ? 120 : -120, (wk::GetKeyState(wk::VK_CONTROL) & 0x8000) != 0);
            return 0;
        } else {
            const LRESULT r = wk::MaskEdit::WindowProc(msg, w, l);
            if (w == wk::VK_ESCAPE && GetWindowText() != m_strRestore) {
                Silence quiet(m_bNotify);
                SetWindowText(m_strRestore);
            }
            if (w == wk::VK_ESCAPE || w == wk::VK_RETURN)
                GiveFocusToParent();
            return r;
        }
    case wk::WM_LBUTTONDOWN:
    case wk::WM_RBUTTONDOWN:
    case wk::WM_MBUTTONDOWN: {
        if (!GetParent()) {
            m_bPressInside = true;
            return wk::MaskEdit::WindowProc(msg, w, l);
        }
        RECT r{};
        GetClientRect(&r);
        const int grow = wk::ScaleX(2);
        const POINT pt{wk::GET_X_LPARAM(l), wk::GET_Y_LPARAM(l)};
        // The capture also brings clicks made elsewhere, with coordinates outside the client area.
        // At 96 DPI the margin is 2 pixels, so a field 60 wide accepts x from -2 to 61.
        m_bPressInside = pt.x >= r.left - grow && pt.x < r.right + grow && pt.y >= r.top - grow &&
                         pt.y < r.bottom + grow;
        if (m_bPressInside)
            return wk::MaskEdit::WindowProc(msg, w, l);
        GiveFocusToParent();
        return 0;
    }
    case wk::WM_LBUTTONUP:
    case wk::WM_RBUTTONUP:
    case wk::WM_MBUTTONUP: {
        const LRESULT r = wk::MaskEdit::WindowProc(msg, w, l);
        // Button-up handling in the base class can give up the capture, so it is taken afresh
        // while the edit is open.
        if (m_bPressInside && m_bCaptured) {
            wk::ReleaseCapture();
            SetCapture();
        }
        return r;
    }
    case wk::WM_CAPTURECHANGED:
        // Our own release and capture again keep the edit open.
        return wk::MaskEdit::WindowProc(msg, w, l);
    case wk::WM_KILLFOCUS: {
        const LRESULT r = wk::MaskEdit::WindowProc(msg, w, l);
        Close(wk::HWND(w));
        return r;
    }
    default:
        return wk::MaskEdit::WindowProc(msg, w, l);
    }
}

BOOL CTimeCodeMaskEdit::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    if (msg == wk::WM_COMMAND && HIWORD(w) == wk::EN_UPDATE) {
        if (m_bNotify)
            ReportText();
        return FALSE;
    }
    // Covers WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC, so the colour also applies when the edit is
    // read-only or disabled. The result carries the colour itself, not a brush handle.
    if (msg >= wk::WM_CTLCOLOREDIT - 1 && msg <= wk::WM_CTLCOLOREDIT + 5 && m_bHasBrush) {
        wk::MaskEdit::OnChildNotify(msg, w, l, result);
        if (result)
            *result = LRESULT(m_clrBackground);
        return TRUE;
    }
    return wk::MaskEdit::OnChildNotify(msg, w, l, result);
}
