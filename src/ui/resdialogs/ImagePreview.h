#pragma once
// The picture window of the image settings dialog (and of other pages that show a picture): the
// picture scaled down to fit (never up unless enlarging is allowed), centred, drawn over a
// checkerboard inside a sunken edge or over a plain fill, blended by its alpha when asked. A click
// hands the colour of the pixel under the mouse, as drawn, to the colour callback.

#include <cstdint>
#include <functional>

#include "platform/gfx/Image.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

// The destination of a picture in a client area: scale = min((cw - 4) / pw, (ch - 4) / ph), at
// most 1 unless enlarging; centred, or at the top left without the centre flag. Empty when there is
// nothing to draw.
RECT PreviewDestination(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight,
                        bool allowEnlarging, bool centre);

class CImagePreview : public wk::Wnd {
public:
    // The picture (top-down BGRA); an empty image shows none.
    void SetPicture(gfx::Image picture);
    const gfx::Image& GetPicture() const { return m_Picture; }
    // The back buffer as last painted (empty before the first paint).
    const gfx::Image& GetBackBuffer() const { return m_BackBuffer; }

    bool m_bBlend = false;       // the picture's alpha over the background
    int m_nBackgroundColor = 15; // a system colour index; negative: the application's background
    bool m_bCenter = true;
    bool m_bFillBackground = false; // false: checkerboard and sunken edge
    bool m_bAllowEnlarging = false;
    wk::HCURSOR m_hCursor = 0;
    // The colour under a click (0x00BBGGRR).
    std::function<void(COLORREF)> m_ColorCallback;

    // Paints into the back buffer at the client size (what WM_PAINT copies to the screen).
    void PaintBackBuffer();

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnSize(UINT type, int cx, int cy);

private:
    gfx::Image m_Picture;
    gfx::Image m_BackBuffer;
};

} // namespace qc::ui
