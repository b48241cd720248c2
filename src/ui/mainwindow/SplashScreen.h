#pragma once
// The splash window of the start: a borderless topmost popup showing the start picture with a
// status line that the start rewrites step by step and a fixed second line. It may close on a
// timer or on a key or button press. Fading needs window transparency, which the window layer
// does not offer: the window shows and hides at once (logged once).

#include <string>

#include "platform/gfx/Image.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CSplashScreenEx : public wk::Wnd {
public:
    enum Style : DWORD {
        FadeIn = 0x01,
        FadeOut = 0x02,
        Shadow = 0x04,
        CenterScreen = 0x08,
        CenterParent = 0x10,
        CloseOnInput = 0x20,
    };
    // The start picture's size at 96 DPI.
    static constexpr int kPictureWidth = 582;
    static constexpr int kPictureHeight = 295;

    CSplashScreenEx();
    ~CSplashScreenEx() override;

    BOOL Create(wk::Wnd* parent, const char* text = nullptr, DWORD timeoutMs = 2000,
                DWORD style = CenterScreen);
    // The start picture (the program's own, drawn); transparent colour components of -1: no
    // region. False without a window.
    BOOL SetBitmap(UINT id, int red = -1, int green = -1, int blue = -1);
    void SetTextFont(const std::string& face, int tenthsOfPoint, int flags);
    void SetTextDefaultFont();
    void SetTextRect(const RECT& r);
    void SetSecondTextRect(const RECT& r);
    void SetTextColor(COLORREF c);
    void SetTextFormat(UINT format) { m_TextFormat = format; }
    void SetText(const std::string& text);
    void SetSecondText(const std::string& text);
    void Show();
    void Hide();

    const std::string& GetText() const { return m_Text; }
    const std::string& GetSecondText() const { return m_SecondText; }
    BOOL PreTranslateMessage(wk::MSG* msg) override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnTimer(UINT_PTR id);

private:
    void Redraw();
    wk::Wnd* m_pParent = nullptr;
    gfx::Image m_Picture;
    gfx::Font m_Font;
    DWORD m_Style = 0;
    DWORD m_Timeout = 2000;
    std::string m_Text, m_SecondText;
    RECT m_TextRect{}, m_SecondRect{};
    UINT m_TextFormat = 21;
    COLORREF m_TextColor = 0;
    int m_X = 0, m_Y = 0, m_Width = 0, m_Height = 0;
};

} // namespace qc::ui
