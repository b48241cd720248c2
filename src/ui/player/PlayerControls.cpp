/*
 * Draws the player's controls and turns mouse input on the sliders into values. The setters store
 * pictures, range and value, and the paint handlers work out the widths again from m_nPos, m_nMin,
 * m_nMax and the client size, so no geometry is kept between paints. A press on a slider's track
 * captures the mouse and opens a drag, moves go through ValueFromPixel to TakeDraggedValue, and a
 * button release or lost capture closes the drag through EndDrag. Pictures may be missing: drawing
 * then skips that part or falls back to another state's picture.
 */
#include "ui/player/PlayerControls.h"

#include <algorithm>
#include <cstdint>

#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/StaticText.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {

namespace {

// An empty name gives a null picture without a resource lookup; the paint code takes a null
// picture as "this state has none".
gfx::Image Load(const std::string& name) {
    return name.empty() ? gfx::Image() : LoadPictureResource(name);
}

// Straight-alpha blend of a picture scaled into a rectangle of the canvas.
void DrawScaled(gfx::Canvas& dc, const gfx::Image& picture, const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (picture.IsNull() || w <= 0 || h <= 0)
        return;
    const gfx::Image scaled = ScaledPicture(picture, w, h);
    dc.DrawImage(r.left, r.top, scaled, nullptr, true);
}

// Multiplies the alpha of the picture's pixels inside r by a mask scaled into r.
void ApplyMask(gfx::Image& picture, const gfx::Image& mask, const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (mask.IsNull() || w <= 0 || h <= 0)
        return;
    const gfx::Image m = ScaledPicture(mask, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int px = r.left + x, py = r.top + y;
            // The scaled mask can reach past the picture when the control is narrower than the
            // mask, so pixels outside are skipped.
            if (px < 0 || py < 0 || px >= picture.Width() || py >= picture.Height())
                continue;
            const std::uint32_t a = m.GetPixel(x, y) >> 24;
            const std::uint32_t p = picture.GetPixel(px, py);
            // Adding 127 rounds the division by 255 to the nearest value: alpha 200 under mask
            // alpha 128 gives (25600 + 127) / 255 = 100, while mask alpha 255 leaves the pixel as
            // it was and 0 clears it.
            const std::uint32_t pa = ((p >> 24) * a + 127) / 255;
            picture.SetPixel(px, py, (pa << 24) | (p & 0xFFFFFF));
        }
}

} // namespace

gfx::Image ScaledPicture(const gfx::Image& src, int width, int height) {
    gfx::Image out;
    if (src.IsNull() || width <= 0 || height <= 0 || !out.Create(width, height))
        return out;
    if (width == src.Width() && height == src.Height())
        return src;
    for (int y = 0; y < height; ++y) {
        // Each target row takes the source row at the same fraction of the height: from 4 rows to
        // 2, rows 0 and 1 read source rows 0 and 2. The product is taken in 64 bits so that large
        // sizes do not overflow.
        const int sy = std::min(src.Height() - 1, int(std::int64_t(y) * src.Height() / height));
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(src.Width() - 1, int(std::int64_t(x) * src.Width() / width));
            out.SetPixel(x, y, src.GetPixel(sx, sy));
        }
    }
    return out;
}

// ---- the image button

bool CImageButtonEx::SetImages(const std::string& normal, const std::string& highlighted,
                               const std::string& pressed, const std::string& disabled) {
    // Each optional picture is loaded once just to see whether it exists, so that SetBitmaps gets
    // a null pointer instead of a name that leads nowhere.
    const auto present = [](const std::string& n) {
        return !n.empty() && !LoadPictureResource(n).IsNull();
    };
    const bool h = present(highlighted), p = present(pressed), d = present(disabled);
    const bool ok = SetBitmaps(normal.c_str(), h ? highlighted.c_str() : nullptr,
                               p ? pressed.c_str() : nullptr, d ? disabled.c_str() : nullptr);
    // False can also mean that only an optional state is missing; SetBitmaps has been called with
    // the normal picture all the same.
    return ok && h && p && d;
}

bool CImageButtonEx::SetImagePrefix(const std::string& prefix) {
    m_Prefix = prefix;
    return SetImages(prefix + "normal", prefix + "highlighted", prefix + "pressed",
                     prefix + "disabled");
}

void CImageButtonEx::SetBackgroundColor(std::uint32_t argb) {
    // Only alpha 0xFF counts as a colour: 0xFF102030 becomes RGB(0x10, 0x20, 0x30), while
    // 0x80102030 selects kParentBackground and its colour bytes are ignored.
    SetBackground((argb >> 24) == 0xFF ? ArgbToColorref(argb) : kParentBackground);
}

void EnableAndRepaint(wk::Wnd& window, bool enable) {
    if (!window.m_hWnd)
        return;
    window.EnableWindow(enable ? TRUE : FALSE);
    window.Invalidate(TRUE);
    // Invalidate alone would leave the painting until the message queue runs dry; UpdateWindow
    // paints now, so the new state shows even if the caller goes on to block the thread.
    window.UpdateWindow();
}

// ---- the sliders' shared part

WK_BEGIN_MESSAGE_MAP(CPlayerSlider, CDragControl)
WK_ON_WM_TIMER()
WK_ON_WM_MOUSELEAVE()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_END_MESSAGE_MAP()

void CPlayerSlider::SetRange(int a, int b) {
    // The ends are sorted first because std::clamp needs its lower bound not above the upper one.
    // SetRange(200, 50) with the value at 0 gives 50 to 200 and moves the value to 50, without
    // telling the parent.
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
    m_nPos = std::clamp(m_nPos, m_nMin, m_nMax);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CPlayerSlider::SetValue(int value) {
    // m_bDragging is not looked at here, so a call in the middle of a drag replaces the dragged
    // value; a caller that feeds values regularly can ask IsDragging first.
    m_nPos = std::clamp(value, m_nMin, m_nMax);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CPlayerSlider::SetBackgroundColor(std::uint32_t argb) {
    m_clrBackground = ArgbToColorref(argb);
    if (m_hWnd)
        Invalidate(TRUE);
}

RECT CPlayerSlider::GetTrackRect() const {
    RECT client{};
    GetClientRect(&client);
    return client;
}

// Maps a client x linearly onto the range: with a track from 10 to 210 and a range of 0 to 100, x
// = 60 gives 50 * 100 / 200 = 25. Width and span are held at 1 or more against division by zero,
// and an x beyond the track ends up at the nearer end of the range.
int CPlayerSlider::ValueFromPixel(int x) const {
    const RECT track = GetTrackRect();
    const int width = std::max<int>(1, track.right - track.left);
    const std::int64_t span = std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin);
    const std::int64_t v = std::int64_t(m_nMin) + std::int64_t(x - track.left) * span / width;
    return int(std::clamp<std::int64_t>(v, m_nMin, m_nMax));
}

void CPlayerSlider::OnLButtonDown(UINT, POINT pt) {
    const RECT track = GetTrackRect();
    if (IsWindowEnabled() && PtInRect(&track, pt)) {
        // Capture keeps the moves and the button release coming to this window when the pointer
        // leaves it; without it a drag could stay open.
        SetCapture();
        m_bDragging = 1;
        wk::SetCursor(m_hCursor);
        // The press itself already sets the value, so a plain click on the track jumps there.
        TakeDraggedValue(ValueFromPixel(pt.x));
        Invalidate(TRUE);
    }
    Default();
}

void CPlayerSlider::OnMouseMove(UINT, POINT pt) {
    if (!m_bHover) {
        m_bHover = true;
        // A leave request is used up by one WM_MOUSELEAVE, so it is made again on the first move
        // after OnMouseLeave has cleared m_bHover.
        wk::TrackMouseEvent(m_hWnd, wk::TME_LEAVE);
    }
    const RECT track = GetTrackRect();
    // A running drag is not tested against the track: the pointer may wander off and
    // ValueFromPixel holds the value at the ends.
    if (m_bDragging) {
        wk::SetCursor(m_hCursor);
        TakeDraggedValue(ValueFromPixel(pt.x));
    } else if (IsWindowEnabled() && PtInRect(&track, pt)) {
        wk::SetCursor(m_hCursor);
    }
    Invalidate(TRUE);
    Default();
}

void CPlayerSlider::OnMouseLeave() {
    m_bHover = false;
    Invalidate(TRUE);
}

// The one place where a drag ends, by release or by lost capture. The countdown is stopped and the
// flags are cleared before the parent is told, so a parent that calls IsDragging while handling
// WM_CONTROL_FINAL gets false.
void CPlayerSlider::EndDrag() {
    m_Settle.Stop(*this);
    m_bDragging = 0;
    m_bChanged = 0;
    NotifyControlParent(*this, WM_CONTROL_FINAL);
    Invalidate(TRUE);
}

void CPlayerSlider::OnLButtonUp(UINT, POINT) {
    if (m_bDragging) {
        m_bDragging = 0; // the capture change that follows is not a second end
        wk::ReleaseCapture();
        EndDrag();
    }
    Default();
}

void CPlayerSlider::OnCaptureChanged(wk::Wnd* other) {
    // Covers capture taken away in mid-drag, when no button release may arrive here; capture
    // passing to this same window does not end the drag.
    if (m_bDragging && (!other || other->m_hWnd != m_hWnd))
        EndDrag();
    Default();
}

// The drag stays open after the resting notice, so EndDrag sends WM_CONTROL_FINAL again later; the
// parent must accept more than one per drag.
void CPlayerSlider::OnTimer(UINT_PTR id) {
    if (id != CSettleCountdown::kTimerId) {
        Default();
        return;
    }
    // Resting for 31 ticks during a drag reports a release while the button is still down.
    if (m_Settle.OnTick(*this) && m_bDragging)
        NotifyControlParent(*this, WM_CONTROL_FINAL);
}

// ---- the position slider

WK_BEGIN_MESSAGE_MAP(CFileposSlider, CPlayerSlider)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

void CFileposSlider::SetTrackImages(const std::array<std::string, kTrackImages>& names) {
    for (int i = 0; i < kTrackImages; ++i)
        m_Track[std::size_t(i)] = Load(names[std::size_t(i)]);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CFileposSlider::SetThumbImages(const std::array<std::string, kThumbs>& names) {
    for (int i = 0; i < kThumbs; ++i)
        m_Thumb[std::size_t(i)] = Load(names[std::size_t(i)]);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CFileposSlider::SetRangeMarker(bool on, int start, int end) {
    m_bMarker = on;
    m_nMarkStart = start;
    m_nMarkEnd = end;
    if (m_hWnd)
        Invalidate(TRUE);
}

// The thumb is scaled by the same factor that fits the background picture to the client height: a
// 20 by 30 thumb with a background 30 high in a client 15 high becomes 10 by 15. Without either
// picture it counts as half as wide as the client is high, which keeps the track and the mouse
// mapping usable.
SIZE CFileposSlider::GetThumbSize() const {
    RECT client{};
    GetClientRect(&client);
    const int h = client.bottom;
    const gfx::Image& back = m_Track[kBackground];
    const gfx::Image& thumb = m_Thumb[kThumbNormal];
    if (thumb.IsNull() || back.IsNull() || back.Height() <= 0)
        return SIZE{h / 2, h};
    const double scale = double(h) / back.Height();
    return SIZE{std::max(1, int(thumb.Width() * scale)), std::max(1, int(thumb.Height() * scale))};
}

// The track is inset by half a thumb on both sides, so the thumb's centre can reach both track
// ends while the thumb stays inside the client. A client 200 wide with a thumb 20 wide gives a
// track from 10 to 190.
RECT CFileposSlider::GetTrackRect() const {
    RECT client{};
    GetClientRect(&client);
    const int half = GetThumbSize().cx / 2;
    return RECT{half, 0, std::max<int>(half, client.right - half), client.bottom};
}

RECT CFileposSlider::GetThumbRect() const {
    RECT client{};
    GetClientRect(&client);
    const SIZE t = GetThumbSize();
    const std::int64_t span = std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin);
    // The left edge travels over the client width less the thumb. With client 200, thumb 20 and
    // value 50 of 0 to 100 it is 50 * 180 / 100 = 90, so the centre lies at 100, just where the
    // played part (track left 10 plus 90) ends.
    const int left =
        int(std::int64_t(m_nPos - m_nMin) * std::max<LONG>(0, client.right - t.cx) / span);
    const int top = (client.bottom - t.cy) / 2;
    return RECT{left, top, left + t.cx, top + t.cy};
}

int CFileposSlider::GetPlayedWidth() const {
    const RECT track = GetTrackRect();
    const std::int64_t span = std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin);
    return int(std::int64_t(m_nPos - m_nMin) * (track.right - track.left) / span);
}

void CFileposSlider::OnPaint() {
    wk::PaintCanvas screen(this);
    RECT client{};
    GetClientRect(&client);
    // All is composed in an off-screen picture first, because the masks below change the alpha of
    // finished pixels and the screen then gets one blended result.
    gfx::Image picture;
    if (!picture.Create(std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom)))
        return;
    gfx::Canvas dc(picture);
    dc.FillSolidRect(client, m_clrBackground);
    const bool enabled = IsWindowEnabled() != FALSE;
    // Disabled wins over hover, and each falls through when its picture is null; the normal
    // picture comes back even if it is null, which DrawScaled skips.
    const auto pick = [&](int normal, int hover, int disabled) -> const gfx::Image& {
        if (!enabled && !m_Track[std::size_t(disabled)].IsNull())
            return m_Track[std::size_t(disabled)];
        if (m_bHover && !m_Track[std::size_t(hover)].IsNull())
            return m_Track[std::size_t(hover)];
        return m_Track[std::size_t(normal)];
    };
    const RECT track = GetTrackRect();
    DrawScaled(dc, pick(kBackground, kHoverBackground, kDisabledBackground), track);
    const int played = GetPlayedWidth();
    if (played > 0)
        DrawScaled(dc, pick(kPlayed, kHoverPlayed, kDisabledPlayed),
                   RECT{track.left, track.top, track.left + played, track.bottom});
    const RECT thumbRect = GetThumbRect();
    POINT cursor{};
    // A paint message carries no mouse position, so the cursor is asked for here to tell the thumb
    // from the rest of the slider.
    wk::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const bool overThumb = m_bHover && PtInRect(&thumbRect, cursor);
    const gfx::Image* thumb = nullptr;
    const auto has = [this](int i) { return !m_Thumb[std::size_t(i)].IsNull(); };
    // The order of the tests decides: the pressed picture is used for the whole drag, even with
    // the pointer off the thumb, and kThumbSelNormal only while the pointer is on the slider
    // beside the thumb. With no match the thumb is left undrawn.
    if (!enabled && has(kThumbDisabled))
        thumb = &m_Thumb[kThumbDisabled];
    else if (m_bHover && !overThumb && !m_bDragging && has(kThumbSelNormal))
        thumb = &m_Thumb[kThumbSelNormal];
    else if (m_bDragging && has(kThumbPressed))
        thumb = &m_Thumb[kThumbPressed];
    else if (overThumb && has(kThumbOver))
        thumb = &m_Thumb[kThumbOver];
    else if (has(kThumbNormal))
        thumb = &m_Thumb[kThumbNormal];
    // An empty range would divide by zero. For a range of 0 to 1000 on a track from 10 to 190,
    // marks 250 and 500 give 10 + 45 = 55 and 10 + 90 = 100; the marks may come in either order.
    if (m_bMarker && m_nMax > m_nMin) {
        const std::int64_t span = std::int64_t(m_nMax) - m_nMin;
        const int w = track.right - track.left;
        const int a = track.left + int(std::int64_t(m_nMarkStart - m_nMin) * w / span);
        const int b = track.left + int(std::int64_t(m_nMarkEnd - m_nMin) * w / span);
        DrawScaled(dc, m_Track[kRange],
                   RECT{std::min(a, b), track.top, std::max(a, b), track.bottom});
    }
    // The track's ends are rounded off through the masks (drawn before the thumb so that it stays
    // whole).
    const int h = client.bottom;
    const gfx::Image& left = m_Track[kLeftMask];
    const gfx::Image& right = m_Track[kRightMask];
    if (!left.IsNull() && left.Height() > 0) {
        // The mask keeps its proportions at the control's height: 8 by 32 in a control 16 high
        // becomes 4 wide.
        const int lw = std::max(1, left.Width() * h / left.Height());
        ApplyMask(picture, left, RECT{track.left, 0, track.left + lw, h});
    }
    if (!right.IsNull() && right.Height() > 0) {
        const int rw = std::max(1, right.Width() * h / right.Height());
        ApplyMask(picture, right, RECT{track.right - rw, 0, track.right, h});
    }
    if (thumb)
        DrawScaled(dc, *thumb, thumbRect);
    // The background colour goes under the picture again so that it shows through where the masks
    // lowered the alpha.
    screen.FillSolidRect(client, m_clrBackground);
    screen.DrawImage(0, 0, picture, nullptr, true);
}

// ---- the volume slider

WK_BEGIN_MESSAGE_MAP(CVolumeSlider, CPlayerSlider)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

void CVolumeSlider::SetImages(const std::string& background, const std::string& fill) {
    m_Background = Load(background);
    m_Fill = Load(fill);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CVolumeSlider::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, m_clrBackground);
    DrawScaled(dc, m_Background, client);
    const std::int64_t span = std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin);
    const int fill = int(std::int64_t(m_nPos - m_nMin) * client.right / span);
    if (fill > 0 && !m_Fill.IsNull()) {
        // The fill is scaled to the whole client and then cut off at the value, so a rising value
        // uncovers more of the picture instead of stretching it. At width 200, value 30 of 0 to
        // 100 shows the first 60 pixels.
        const gfx::Image whole = ScaledPicture(m_Fill, client.right, client.bottom);
        const RECT part{0, 0, fill, client.bottom};
        dc.DrawImage(0, 0, whole, &part, true, IsWindowEnabled() ? 255 : 110);
    }
}

// ---- the level meter

WK_BEGIN_MESSAGE_MAP(CVolumePeaks, wk::Wnd)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

BOOL CVolumePeaks::SubclassWindow(wk::HWND placeholder) {
    return ReplaceWindow(placeholder, "CVolumePeaks");
}

void CVolumePeaks::SetImages(const std::string& background, const std::string& fill) {
    m_Background = Load(background);
    m_Fill = Load(fill);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CVolumePeaks::SetRange(int a, int b) {
    m_nMin = std::min(a, b);
    m_nMax = std::max(a, b);
    m_nPos = std::clamp(m_nPos, m_nMin, m_nMax);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CVolumePeaks::SetValue(int value) {
    m_nPos = std::clamp(value, m_nMin, m_nMax);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CVolumePeaks::SetBackgroundColor(std::uint32_t argb) {
    // This only stores the colour, as SetFont does with the font; the change shows at the next
    // paint.
    m_clrBackground = ArgbToColorref(argb);
}

void CVolumePeaks::SetFont(const std::string& face, int height, int weight) {
    m_Face = face;
    m_nHeight = height;
    m_nWeight = weight;
}

int CVolumePeaks::GetFillWidth() const {
    RECT client{};
    GetClientRect(&client);
    const std::int64_t span = std::max<std::int64_t>(1, std::int64_t(m_nMax) - m_nMin);
    // Negative ranges work because the value is measured from m_nMin: -27 in -54 to 0 on a width
    // of 200 gives 27 * 200 / 54 = 100.
    return int(std::int64_t(m_nPos - m_nMin) * client.right / span);
}

void CVolumePeaks::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, m_clrBackground);
    DrawScaled(dc, m_Background, client);
    const int fill = GetFillWidth();
    if (fill > 0 && !m_Fill.IsNull()) {
        const gfx::Image whole = ScaledPicture(m_Fill, client.right, client.bottom);
        const RECT part{0, 0, fill, client.bottom};
        dc.DrawImage(0, 0, whole, &part, true);
    }
    dc.SelectFont(MakeFont(m_Face, m_nHeight, m_nWeight));
    dc.SetTextColor(m_clrText);
    dc.SetBkMode(gfx::TRANSPARENT);
    static const char* const kLabels[] = {"dB",  "-54", "-48", "-42", "-36",
                                          "-30", "-24", "-18", "-12", "-6"};
    // The labels stand at tenths of the width whatever SetRange was given. They agree with the
    // fill for a range of -60 to 0, where -54 fills one tenth.
    const int cell = client.right / 10;
    const UINT format = gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_END_ELLIPSIS;
    for (int i = 0; i < 10; ++i) {
        RECT r{i * cell + (i == 0 ? 2 : 0), 0, (i + 1) * cell, client.bottom};
        dc.DrawText(kLabels[i], r, format | gfx::DT_LEFT);
    }
    // The eleventh label shares the tenth cell with "-6", set to the right. It is measured from
    // the client's edge because the division can leave pixels over: width 205 gives cells of 20,
    // ending at 200.
    RECT last{9 * cell, 0, client.right - 2, client.bottom};
    dc.DrawText("0", last, format | gfx::DT_RIGHT);
}

void CFileposSlider::UsePlayerImages() {
    // The names are matched to the Track values by position, so both lists must change together.
    // The hover entries repeat the normal names, so hovering leaves the track's look alone.
    SetTrackImages({"SLIDER_BACKGROUND", "SLIDER_BACKGROUND_MASK", "SLIDER_BACKGROUND_MASK_LEFT",
                    "SLIDER_BACKGROUND_MASK_RIGHT", "SLIDER_BACKGROUND",
                    "SLIDER_BACKGROUND_DISBALED", "SLIDER_BACKGROUND_PLAY",
                    "SLIDER_BACKGROUND_PLAY", "SLIDER_BACKGROUND_PLAY", "BACKGROUND_RANGE"});
    SetThumbImages({"pointer_normal", "pointer_selnormal", "pointer_highlighted", "pointer_pressed",
                    "pointer_disabled"});
}

void CVolumeSlider::UsePlayerImages() {
    SetRange(0, 100);
    SetImages("VSLIDER_BACKGROUND", "VSLIDER_BACKGROUND_PLAY");
}

} // namespace qc::ui
