#pragma once
// The canvas a drawn window paints on in WM_PAINT: a gfx::Canvas over the window's own client-sized
// buffer, which the backend presents in one copy when the canvas goes out of scope.

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Wnd.h"

namespace wk {

class PaintCanvas : public gfx::Canvas {
public:
    explicit PaintCanvas(Wnd* wnd);
    ~PaintCanvas();
    RECT m_rcPaint{}; // the invalid area being painted (client coordinates)

private:
    HWND m_hWnd;
};

// Drawing on a drawn window outside WM_PAINT, as on the window's device context: the canvas is over
// the window's buffer as last painted, and what is drawn shows without a repaint when the canvas
// goes out of scope. Pending invalid areas stay pending. An overlay drawn twice with PatInvert
// leaves the window as it was (tracking lines); a copy of the pixels can be taken from it
// (backgrounds under transparent children).
class ClientCanvas : public gfx::Canvas {
public:
    explicit ClientCanvas(Wnd* wnd);
    ~ClientCanvas();

private:
    HWND m_hWnd;
};

// System colours (COLOR_* indexes) from the theme, not from the desktop, so drawing is the same
// everywhere.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
COLORREF GetSysColor(int index);
void SetSysColor(int index, COLORREF color); // the theme sets its palette here
// The system colours of a dark interface style: faces, windows, frames and captions in shades of
// its background, texts in its text colour (the selection colours stay). The backend's native
// widgets take the dark look with them.
void SetDarkSysColors(COLORREF back, COLORREF text);
// The classic light colours again (and the native widgets' light look).
void ResetSysColors();
// Whether the system colours are a dark style's.
bool HasDarkSysColors();

} // namespace wk
