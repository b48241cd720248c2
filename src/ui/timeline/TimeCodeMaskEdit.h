#pragma once
// The small masked edit the track header opens over its time-code text: typing over the mask,
// the wheel and Up/Down step the value, every change goes to the header at once, and it closes
// when it loses the focus, on Enter or Escape, or on a click outside its text. It holds the mouse
// capture while open, so a click anywhere else reaches it first.

#include <string>

#include "base/timecode/TimeCode.h"
#include "platform/window/core/Controls.h"

class CTimeCodeMaskEdit : public wk::MaskEdit {
public:
    void SetBackgroundColor(COLORREF color);
    COLORREF GetBackgroundColor() const { return m_clrBackground; }
    void SetTimeCodeFormat(const qc::TimeCodeFormat& format, int minimum, int maximum);
    // The mask triple of GetTimeCodeMask; text changes it makes are not reported.
    void SetEditMask(const std::string& mask, const std::string& literal,
                     const std::string& defaultText);
    // Sets the text without reporting it; it becomes the text Escape brings back.
    void SetTextSilently(const std::string& text);
    void ShowEditor(bool capture);
    void CaptureMouse();
    bool IsMouseCaptured() const { return m_bCaptured; }
    const std::string& GetRestoreText() const { return m_strRestore; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    // One wheel step of delta (120 a notch) at the caret's field.
    void Step(int delta, bool coarse);
    void ReportText();
    void GiveFocusToParent();
    void Close(wk::HWND newFocus);

    bool m_bPressInside = true;
    bool m_bFocusGuard = false;
    bool m_bNotify = false;
    bool m_bCaptured = false;
    std::string m_strRestore;
    COLORREF m_clrBackground = 0;
    bool m_bHasBrush = false;
    qc::TimeCodeFormat m_Format{1, 30.0};
    int m_nMin = 0;
    int m_nMax = 0;
};
