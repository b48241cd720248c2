#pragma once
// What the controls' tests share: the parent window, which records every message it receives
// (Recorder) and, apart, the control notifications that reach its own handling, that is those the
// control let through after its reflection; a pane of one colour; pixels as images hold them.

#include <cstdint>
#include <vector>

#include "platform/window/core/Controls.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {

class TestPage : public wk::test::Recorder {
public:
    std::vector<UINT> commandCodes; // WM_COMMAND codes the control let through
    std::vector<UINT> notifyCodes;  // WM_NOTIFY codes the control let through

    BOOL Create(const RECT& r = RECT{0, 0, 400, 300}) {
        return CreateEx(0, "Page", "", wk::WS_POPUP | wk::WS_VISIBLE, r, nullptr, 0);
    }
    int Passed(UINT code) const {
        int n = 0;
        for (UINT c : commandCodes)
            n += c == code;
        return n;
    }
    int PassedNotify(UINT code) const {
        int n = 0;
        for (UINT c : notifyCodes)
            n += c == code;
        return n;
    }

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        if (wk::test::Recorder::OnCommand(w, l))
            return TRUE;
        commandCodes.push_back(HIWORD(w));
        return FALSE;
    }
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override {
        if (wk::test::Recorder::OnNotify(w, l, result))
            return TRUE;
        if (const auto* hdr = reinterpret_cast<const wk::NMHDR*>(l))
            notifyCodes.push_back(hdr->code);
        return FALSE;
    }
};

// A drawn window of one colour.
class Pane : public wk::Wnd {
public:
    explicit Pane(COLORREF c) : color(c) {}
    COLORREF color;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg != wk::WM_PAINT)
            return wk::Wnd::WindowProc(msg, w, l);
        wk::PaintCanvas dc(this);
        RECT r{};
        GetClientRect(&r);
        dc.FillSolidRect(r, color);
        return 0;
    }
};

// A colour as gfx::Image::GetPixel gives it (0xAARRGGBB, opaque).
inline std::uint32_t Argb(COLORREF c) {
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
           GetBValue(c);
}

} // namespace qc::ui
