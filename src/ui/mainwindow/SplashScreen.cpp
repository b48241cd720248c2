/*
 * Draws the start picture in memory and shows it in a popup with two lines of text over it. The
 * calls go Create, SetBitmap, Show: SetBitmap needs the window and works out the size and position
 * that Show applies, so without it the window is 0 by 0. OnPaint draws the picture and then the
 * texts, and the setters of text, colour and text rectangles repaint at once. Hide, reached by a
 * call, the timer or an input message, destroys the window, so showing it again begins with
 * Create.
 */
#include "ui/mainwindow/SplashScreen.h"

#include "platform/gfx/Canvas.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/mainwindow/Pages.h"

namespace qc::ui {
namespace {

constexpr const char* kSplashClass = "SplashScreenExClass";
constexpr UINT kNoOwnerZOrder = 0x0200;

// The start picture: the program's title over a dark blue gradient.
gfx::Image StartPicture() {
    gfx::Image image;
    if (!image.Create(CSplashScreenEx::kPictureWidth, CSplashScreenEx::kPictureHeight))
        return image;
    // The shade runs from 30 in the top row to 30 + 50 * 294 / 295 = 79 in the last. The top
    // pixels get red 10, green 15, blue 60 and the bottom ones 26, 39, 158, so blue stays within
    // its byte and does not carry into green.
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint32_t shade = std::uint32_t(30 + 50 * y / image.Height());
        for (int x = 0; x < image.Width(); ++x)
            image.SetPixel(x, y, 0xFF000000u | (shade / 3) << 16 | (shade / 2) << 8 | shade * 2);
    }
    gfx::Canvas canvas(image);
    canvas.SelectFont(gfx::Font{"DejaVu Sans", -34, gfx::FW_BOLD});
    canvas.SetTextColor(0xFFFFFF);
    canvas.SetBkMode(gfx::TRANSPARENT);
    RECT title{0, 80, image.Width(), 150};
    canvas.DrawText(kProgramTitle, title, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    return image;
}

// Integer division drops the fraction: at 144 DPI the 582 by 295 picture gives 873 by 442.
int Scaled(int v, int dpi) {
    return v * dpi / 96;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CSplashScreenEx, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_TIMER()
WK_END_MESSAGE_MAP()

CSplashScreenEx::CSplashScreenEx() {
    SetTextDefaultFont();
}

CSplashScreenEx::~CSplashScreenEx() {
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSplashScreenEx::Create(wk::Wnd* parent, const char* text, DWORD timeoutMs, DWORD style) {
    m_pParent = parent;
    m_Text = text ? text : "";
    m_Style = style;
    m_Timeout = timeoutMs;
    return CreateEx(wk::WS_EX_TOPMOST | wk::WS_EX_TOOLWINDOW, kSplashClass, "", wk::WS_POPUP,
                    RECT{0, 0, 0, 0}, parent, 0);
}

BOOL CSplashScreenEx::SetBitmap(UINT, int red, int green, int blue) {
    if (!m_hWnd)
        return FALSE;
    m_Picture = StartPicture();
    if (m_Picture.IsNull())
        return FALSE;
    const wk::DpiValue dpi = wk::Dpi();
    m_Width = Scaled(m_Picture.Width(), dpi.x);
    m_Height = Scaled(m_Picture.Height(), dpi.y);
    // CenterScreen wins when both centring flags are set. On a 1920 by 1080 screen at 96 DPI the
    // window's corner is at (1920 - 582) / 2 = 669 and (1080 - 295) / 2 = 392. With neither flag,
    // or without a live parent, the position stays as it was.
    if (m_Style & CenterScreen) {
        m_X = (wk::GetSystemMetrics(wk::SM_CXSCREEN) - m_Width) / 2;
        m_Y = (wk::GetSystemMetrics(wk::SM_CYSCREEN) - m_Height) / 2;
    } else if ((m_Style & CenterParent) && m_pParent && m_pParent->IsWindow()) {
        RECT p{};
        m_pParent->GetWindowRect(&p);
        m_X = p.left + (p.right - p.left - m_Width) / 2;
        m_Y = p.top + (p.bottom - p.top - m_Height) / 2;
    }
    // The start picture is a full rectangle: a transparent colour cuts nothing from it.
    (void)red, (void)green, (void)blue;
    return TRUE;
}

// 720 is 72 points per inch times ten, and the added 360 rounds to the nearest pixel: 90 tenths at
// 96 DPI give (8640 + 360) / 720 = 12, stored as -12. The new font is seen at the next repaint, as
// nothing is redrawn here.
void CSplashScreenEx::SetTextFont(const std::string& face, int tenthsOfPoint, int flags) {
    gfx::Font font;
    font.face = face;
    // Tenths of a point at the screen's DPI, as a character height in pixels.
    font.height = -((tenthsOfPoint * wk::Dpi().y + 360) / 720);
    font.weight = (flags & 1) ? gfx::FW_BOLD : gfx::FW_NORMAL;
    font.italic = (flags & 2) != 0;
    font.underline = (flags & 4) != 0;
    m_Font = font;
}

void CSplashScreenEx::SetTextDefaultFont() {
    m_Font = gfx::Font{"DejaVu Sans", -11};
}

void CSplashScreenEx::SetTextRect(const RECT& r) {
    m_TextRect = r;
    Redraw();
}

void CSplashScreenEx::SetSecondTextRect(const RECT& r) {
    m_SecondRect = r;
    Redraw();
}

void CSplashScreenEx::SetTextColor(COLORREF c) {
    m_TextColor = c;
    Redraw();
}

void CSplashScreenEx::SetText(const std::string& text) {
    m_Text = text;
    Redraw();
}

void CSplashScreenEx::SetSecondText(const std::string& text) {
    m_SecondText = text;
    Redraw();
}

// Without a window this does nothing, so the setters may be called before Create. With one, the
// painting happens inside the call, so a new status line appears although the start has not come
// back to its message loop.
void CSplashScreenEx::Redraw() {
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_UPDATENOW);
}

void CSplashScreenEx::Show() {
    if (!m_hWnd)
        return;
    SetWindowPos(nullptr, m_X, m_Y, m_Width, m_Height,
                 wk::SWP_NOZORDER | wk::SWP_NOACTIVATE | kNoOwnerZOrder);
    if (m_Style & (FadeIn | FadeOut)) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            QC_LOG_INFO("Splash window shown and hidden without fading");
        }
    }
    ShowWindow(wk::SW_SHOWNOACTIVATE);
    Redraw();
    // A timeout of 0 sets no timer: the window then stays until Hide or a closing input message.
    if (m_Timeout)
        SetTimer(0, m_Timeout);
}

void CSplashScreenEx::Hide() {
    if (!m_hWnd)
        return;
    ShowWindow(wk::SW_HIDE);
    DestroyWindow();
}

void CSplashScreenEx::OnTimer(UINT_PTR id) {
    KillTimer(id);
    Hide();
}

void CSplashScreenEx::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    if (!m_Picture.IsNull()) {
        // At 96 DPI the sizes match and the picture is copied as it is. Otherwise each target
        // pixel takes the nearest source pixel at or before it: in a window 873 wide, column 872
        // reads 872 * 582 / 873 = 581, the picture's last column.
        if (m_Picture.Width() == client.right && m_Picture.Height() == client.bottom) {
            dc.DrawImage(0, 0, m_Picture);
        } else {
            gfx::Image scaled;
            if (scaled.Create(std::max(1, int(client.right)), std::max(1, int(client.bottom)))) {
                for (int y = 0; y < scaled.Height(); ++y)
                    for (int x = 0; x < scaled.Width(); ++x)
                        scaled.SetPixel(
                            x, y,
                            m_Picture.GetPixel(x * m_Picture.Width() / scaled.Width(),
                                               y * m_Picture.Height() / scaled.Height()));
                dc.DrawImage(0, 0, scaled);
            }
        }
    }
    dc.SelectFont(m_Font);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(m_TextColor);
    RECT text = m_TextRect, second = m_SecondRect;
    dc.DrawText(m_Text, text, m_TextFormat);
    dc.DrawText(m_SecondText, second, m_TextFormat);
}

BOOL CSplashScreenEx::PreTranslateMessage(wk::MSG* msg) {
    if (!(m_Style & CloseOnInput) || !msg)
        return FALSE;
    switch (msg->message) {
    case wk::WM_KEYDOWN:
    case wk::WM_SYSKEYDOWN:
    case wk::WM_LBUTTONDOWN:
    case wk::WM_RBUTTONDOWN:
    case wk::WM_MBUTTONDOWN:
        // Answering TRUE uses the key or button press up, so it is not also dispatched to the
        // window it was meant for.
        Hide();
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace qc::ui
