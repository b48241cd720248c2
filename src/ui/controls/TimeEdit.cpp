/*
 * Puts time code stepping, a remembered selection and silent updates on top of the masked edit.
 * SetFormat stores the format and range that Step later hands to StepTimeCodeText, and WindowProc
 * turns arrow keys and wheel turns into calls of Step.
 */
#include "ui/controls/TimeEdit.h"

namespace qc::ui {

void CTimeEdit::SetFormat(const TimeCodeFormat& format, int minimum, int maximum, unsigned flags) {
    m_Format = format;
    m_nMin = minimum;
    m_nMax = maximum;
    const TimeCodeMask mask = GetTimeCodeMask(format, (flags & kTimeEditSigned) != 0);
    // An empty mask is passed on only if the edit already has a mask engine.
    if (!mask.mask.empty() || GetMaskEngine())
        SetEditMask(mask.mask, mask.literal, mask.defaultText);
    m_bPlus = (flags & kTimeEditPlus) != 0;
    SetLimitText(int(mask.mask.size()));
    if (flags & kTimeEditCaretAtEnd) {
        // Packed like m_nSavedSel: the 11 places of "00:00:00.00" give 0x000B000B, a caret after
        // the last one.
        const std::uint32_t n = std::uint32_t(mask.mask.size()) & 0xFFFF;
        m_nSavedSel = n << 16 | n;
    }
}

void CTimeEdit::SetTextSilently(const std::string& text) {
    // EN_CHANGE comes back through OnChildNotify while SetWindowText runs, so the flag needs to be
    // down just for that call.
    m_bNotify = false;
    int start = 0, end = 0;
    GetSel(start, end);
    SetWindowText(text);
    if (start != 0 || end != 0)
        SetSel(start, end);
    m_bNotify = true;
}

void CTimeEdit::Step(int delta, unsigned flags) {
    int start = 0, end = 0;
    GetSel(start, end);
    const std::uint32_t sel = std::uint32_t(end & 0xFFFF) << 16 | std::uint32_t(start & 0xFFFF);
    std::string text =
        StepTimeCodeText(GetWindowText(), flags, delta, sel, m_Format, m_nMin, m_nMax);
    if (m_bPlus)
        text = WithPlusSign(text);
    SetWindowText(text);
    SetSel(start, end);
}

LRESULT CTimeEdit::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_KEYDOWN:
        if (w == WPARAM(wk::VK_UP) || w == WPARAM(wk::VK_DOWN)) {
            const bool ctrl = wk::GetKeyState(wk::VK_CONTROL) < 0;
            Step(w == WPARAM(wk::VK_UP) ? 120 : -120, ctrl ? kTimeStepCoarse : 0);
            return 0;
        }
        break;
    case wk::WM_MOUSEWHEEL:
        // The wheel's low word holds the key flags, where Ctrl is 8, the value Step expects; the
        // high word is signed.
        Step(short(HIWORD(w)), unsigned(LOWORD(w)));
        return TRUE;
    case wk::WM_SETFOCUS: {
        // The base goes first so that nothing it does to the selection can undo the restored one.
        const LRESULT r = wk::MaskEdit::WindowProc(msg, w, l);
        SetSel(int(m_nSavedSel & 0xFFFF), int(m_nSavedSel >> 16));
        return r;
    }
    case wk::WM_KILLFOCUS: {
        int start = 0, end = 0;
        GetSel(start, end);
        m_nSavedSel = std::uint32_t(end & 0xFFFF) << 16 | std::uint32_t(start & 0xFFFF);
        break;
    }
    default:
        break;
    }
    return wk::MaskEdit::WindowProc(msg, w, l);
}

BOOL CTimeEdit::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    if (msg == wk::WM_COMMAND && HIWORD(w) == wk::EN_CHANGE && !m_bNotify)
        return TRUE; // a silent change
    return wk::MaskEdit::OnChildNotify(msg, w, l, result);
}

} // namespace qc::ui
