/*
 * Paints a push button's face, icon and text from its enabled, pushed, checked and hot state. The
 * setters and mouse handlers store state and invalidate; painting reads it back, with OnPaint
 * leading to DrawButton, which has DrawFace fill and frame the button before the icon and text go
 * on top. The pushed flag comes from the control's own record, while hot is tracked here through
 * mouse move and leave messages. Setters may run before the window exists, and then they just
 * store.
 */
#include "platform/window/core/ThemedButton.h"

#include <algorithm>

#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowData.h"

namespace wk {

namespace {

// Adding 48, half of 96, rounds to the nearest pixel for sizes of zero or more: 3 at 144 DPI gives
// (432 + 48) / 96 = 5, and at 192 DPI it gives 6.
int Scale96(int pixels) {
    return (pixels * Dpi().x + 48) / 96;
}

// Weighted average of each channel, rounded down. percentOfB must stay within 0 to 100 or the BYTE
// cast wraps; 40 percent between 0 and 200 gives 80.
COLORREF Mix(COLORREF a, COLORREF b, int percentOfB) {
    auto ch = [&](BYTE x, BYTE y) { return BYTE((x * (100 - percentOfB) + y * percentOfB) / 100); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
               ch(GetBValue(a), GetBValue(b)));
}

// A raster picture at another size, nearest pixel (icons only grow by whole DPI steps).
gfx::Image Stretch(const gfx::Image& src, int width, int height) {
    if (src.Width() == width && src.Height() == height)
        return src;
    gfx::Image out;
    // An empty image stands for failure; DrawButton then reserves no room for the icon.
    if (src.IsNull() || !out.Create(width, height))
        return {};
    // The truncating division keeps the source index in range: growing 16 pixels to 32, x = 31
    // reads column 15 and each source pixel covers a 2 by 2 square.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.SetPixel(x, y, src.GetPixel(x * src.Width() / width, y * src.Height() / height));
    return out;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(ThemedButton, Button)
WK_ON_WM_PAINT()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_MOUSELEAVE()
WK_END_MESSAGE_MAP()

void ThemedButton::PreSubclassWindow() {
    // Created as a plain button, it still needs a drawn peer: the layer paints the face.
    UseDrawnPeer(m_hWnd);
}

void ThemedButton::SetIcon(SIZE size, std::shared_ptr<const Icon> icon, BOOL redraw) {
    m_szIcon = size;
    m_pIcon = std::move(icon);
    if (redraw && m_hWnd)
        Invalidate();
}

void ThemedButton::SetFlatStyle(BOOL flat) {
    m_bFlat = flat;
    if (m_hWnd)
        Invalidate();
}

void ThemedButton::SetChecked(BOOL checked) {
    m_bChecked = checked;
    if (m_hWnd)
        Invalidate();
}

RECT ThemedButton::GetButtonRect() const {
    RECT r{};
    GetClientRect(&r);
    return r;
}

RECT ThemedButton::GetContentRect() const {
    RECT r = GetButtonRect();
    InflateRect(&r, -1, -1); // inside the frame
    return r;
}

int ThemedButton::GetBorderGap() const {
    return Scale96(3);
}

// A missing control record counts as not pushed. The checked flag is not part of this answer;
// DrawFace adds it, and DrawButton gives it a picture of its own.
bool ThemedButton::IsPushed() const {
    const auto* s = GetControlState<ButtonState>(m_hWnd);
    return s && s->pushed;
}

SIZE ThemedButton::GetImageSize() {
    // Both sides must be positive, so a size such as (20, 0) falls through to the picture's own
    // size.
    if (m_szIcon.cx > 0 && m_szIcon.cy > 0)
        return m_szIcon;
    // The normal picture is measured whatever the state, so the layout does not jump when the hot
    // or pressed picture takes over.
    const Icon::Picture* p = m_pIcon ? m_pIcon->Get(ImageNormal) : nullptr;
    if (!p || p->IsVector())
        return SIZE{0, 0};
    SIZE size{p->raster.Width(), p->raster.Height()};
    if (m_bImageDpiScaling)
        size = SIZE{Scale96(size.cx), (size.cy * Dpi().y + 48) / 96};
    return size;
}

CtlColor ThemedButton::DrawFace(gfx::Canvas& dc, COLORREF* frameColor) {
    const RECT face = GetButtonRect();
    const bool enabled = IsWindowEnabled() != FALSE;
    const bool pushed = IsPushed() || m_bChecked;
    CtlColor colors;
    colors.text = GetSysColor(COLOR_BTNTEXT);
    colors.background = colors.brush = GetSysColor(COLOR_BTNFACE);
    // The target receives the address of colors and can change it in place, so the fill below has
    // to be chosen after this call.
    if (const HWND to = NotifyTargetOf(m_hWnd))
        ::wk::SendMessage(to, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(&colors), LPARAM(m_hWnd));
    const COLORREF accent = GetSysColor(COLOR_HIGHLIGHT);
    // A flat button starts from the brush the parent gave; a raised one keeps the system face
    // colour.
    const COLORREF base = m_bFlat ? colors.brush : GetSysColor(COLOR_BTNFACE);
    COLORREF fill = base;
    // Pushed wins over hot, and a disabled button gets neither tint.
    if (enabled && pushed)
        fill = Mix(base, accent, 40);
    else if (enabled && m_bHot)
        fill = Mix(base, accent, 20);
    // The fill is left out only for a flat button that is neither pushed nor hot and whose parent
    // asked for transparency; what lies behind then shows through.
    if (!m_bFlat || pushed || m_bHot || !colors.transparent)
        dc.FillSolidRect(face, fill);
    const COLORREF frame = !enabled             ? GetSysColor(COLOR_GRAYTEXT)
                           : (pushed || m_bHot) ? accent
                                                : GetSysColor(COLOR_BTNSHADOW);
    if (!m_bFlat || (enabled && (pushed || m_bHot)))
        dc.FrameRect(face, gfx::Brush::Solid(frame));
    if (frameColor)
        *frameColor = frame;
    return colors;
}

void ThemedButton::DrawButton(gfx::Canvas& dc) {
    const bool enabled = IsWindowEnabled() != FALSE;
    const CtlColor colors = DrawFace(dc);

    // The icon, then the text beside it; both centred as one group.
    const RECT content = GetContentRect();
    SIZE image{0, 0};
    gfx::Image picture;
    if (m_pIcon) {
        const int state = !enabled     ? ImageDisabled
                          : IsPushed() ? ImagePressed
                          : m_bChecked ? ImageChecked
                          : m_bHot     ? ImageHot
                                       : ImageNormal;
        // The state was picked in order of weight: disabled, pressed, checked, then hot.
        const Icon::Picture* p = m_pIcon->Get(state);
        // A disabled button without a disabled picture greys its normal one.
        const bool greyed = !p && !enabled;
        if (!p)
            p = m_pIcon->Get(ImageNormal);
        image = GetImageSize();
        if (p && image.cx > 0 && image.cy > 0) {
            if (p->IsVector())
                (void)RasterizeSvg(p->svg, image.cx, image.cy, picture);
            else
                picture = Stretch(p->raster, image.cx, image.cy);
        }
        if (greyed)
            picture = GreyedPicture(picture);
        // Without a picture the icon takes no width, so the text is centred alone.
        if (picture.IsNull())
            image = SIZE{0, 0};
    }
    const std::string text = GetWindowText();
    dc.SelectFont(GetFont());
    const SIZE textSize = text.empty() ? SIZE{0, 0} : dc.GetTextExtent(text);
    const int gap = image.cx > 0 && textSize.cx > 0 ? Scale96(4) : 0;
    const int groupWidth = image.cx + gap + textSize.cx;
    // With a content width of 38, an icon of 16, a gap of 4 and text of 10, the group starts (38 -
    // 30) / 2 = 4 pixels in. A group wider than the content starts left of it, and the text is cut
    // with an ellipsis at the right edge.
    int x = content.left + (content.Width() - groupWidth) / 2;
    if (!picture.IsNull()) {
        dc.DrawImage(x, content.top + (content.Height() - image.cy) / 2, picture, nullptr, true);
        x += image.cx + gap;
    }
    if (!text.empty()) {
        RECT tr{x, content.top, content.right, content.bottom};
        dc.SetBkMode(gfx::TRANSPARENT);
        dc.SetTextColor(enabled ? colors.text : GetSysColor(COLOR_GRAYTEXT));
        dc.DrawText(text, tr,
                    gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
    }
}

void ThemedButton::OnPaint() {
    PaintCanvas dc(this);
    DrawButton(dc);
}

void ThemedButton::OnMouseMove(UINT, POINT pt) {
    RECT client = GetButtonRect();
    const bool inside = PtInRect(&client, pt) != FALSE;
    // Repaints happen on a change of state, not on each move. The leave message has to be
    // requested at every entry; without it the button would stay hot after the pointer is gone.
    if (inside != m_bHot) {
        m_bHot = inside;
        if (inside)
            TrackMouseEvent(m_hWnd, TME_LEAVE);
        Invalidate(FALSE);
    }
    Default(); // pressing and releasing as on any button
}

void ThemedButton::OnMouseLeave() {
    // A move outside the client area may have cleared the flag already, so the test saves a second
    // repaint.
    if (m_bHot) {
        m_bHot = false;
        Invalidate(FALSE);
    }
    Default();
}

} // namespace wk
