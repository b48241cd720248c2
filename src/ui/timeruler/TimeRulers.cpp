/*
 * Draws the horizontal bands of a time-line window and turns mouse input on the scale band into
 * changes of selection, markers and zones. Layout, colours and the time model come from the owning
 * window, and results go back through its setters and the optional events object. A press on the
 * scale stores what is being dragged, later moves apply it, and the release clears that state
 * before telling the listener. Painting also records the labels and clip boxes it produced, so
 * these lists describe the last paint.
 */
#include "ui/timeruler/TimeRulers.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>

#include "pixel/resize/ImageResize.h"
#include "platform/window/core/DpiScale.h"
#include "ui/controls/ColorShades.h"
#include "ui/timeruler/TimeLine.h"

using qc::ui::Darken;
using qc::ui::Lighten;

// Every part is cut off, not rounded: 59999 ms gives "00:59.9", and 3725450 ms gives "01:02:05.4"
// (1 h, 2 min, 5 s, 450 ms).
std::string FormatRulerTime(std::int64_t ms) {
    if (ms < 0)
        ms = 0;
    char text[64];
    const std::int64_t hours = ms / 3600000;
    const int minutes = int((ms % 3600000) / 60000), seconds = int((ms % 60000) / 1000),
              tenths = int((ms % 1000) / 100);
    if (hours != 0)
        std::snprintf(text, sizeof text, "%02" PRId64 ":%02i:%02i.%i", hours, minutes, seconds,
                      tenths);
    else
        std::snprintf(text, sizeof text, "%02i:%02i.%i", minutes, seconds, tenths);
    return text;
}

// ---- CCaptionFont ----

CCaptionFont::CCaptionFont()
    : m_nLeftMargin(wk::ScaleX(5)), m_nTopMargin(wk::ScaleY(5)), m_nRightMargin(wk::ScaleX(5)),
      m_nBottomMargin(wk::ScaleY(5)) {}

gfx::Font CCaptionFont::GetFont() const {
    gfx::Font font;
    font.face = m_strFaceName.substr(0, 31);
    // The height grows with the screen's DPI but does not shrink: at 96 DPI or less the stored
    // pixel height is used as it is.
    font.height = wk::Dpi().y > 96 ? wk::ScaleY(m_nHeight) : m_nHeight;
    font.weight = m_bBold ? gfx::FW_BOLD : gfx::FW_NORMAL;
    font.italic = m_bItalic != 0;
    font.strikeOut = m_bStrikeOut != 0;
    font.underline = m_bUnderline != 0;
    return font;
}

void CCaptionFont::DrawCaption(gfx::Canvas& dc, RECT r, COLORREF ownerText) const {
    r.left += m_nLeftMargin, r.top += m_nTopMargin;
    r.right -= m_nRightMargin, r.bottom -= m_nBottomMargin;
    // Margins can use up a small rectangle. Leaving here, before SaveDC, keeps the save and
    // restore calls paired.
    if (r.right <= r.left || r.bottom <= r.top || m_strText.empty())
        return;
    dc.SaveDC();
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SelectFont(GetFont());
    dc.SetTextColor(m_bUseOwnerColor ? ownerText : m_clrColor);
    dc.DrawText(m_strText, r, m_nFormat);
    dc.RestoreDC();
}

namespace {

void Line(gfx::Canvas& dc, int x1, int y1, int x2, int y2, COLORREF c) {
    dc.SelectPen(gfx::Pen::Solid(c));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

void Triangle(gfx::Canvas& dc, const POINT (&pts)[3], COLORREF c) {
    dc.SelectPen(gfx::Pen::Solid(c));
    dc.SelectBrush(gfx::Brush::Solid(c));
    dc.Polygon(pts, 3);
}

// The right and bottom edges are outside, so two rectangles that share an edge never both claim a
// point, and an empty rectangle contains none.
bool Within(POINT pt, const RECT& r) {
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

// A picture stretched bilinearly to a size; the picture itself when it cannot be.
gfx::Image Stretched(const gfx::Image& picture, int width, int height) {
    // A picture already at the wanted size skips the resampling. If the size is not positive, or
    // creating or resizing fails, the result is an empty image, which the preview line checks with
    // IsNull before it draws.
    if (width == picture.Width() && height == picture.Height())
        return picture;
    gfx::Image out;
    qc::pixel::ResizeSpecRecord record{};
    // The order of the tests matters: the target is created for positive sizes only, and resizing
    // needs the target's bits and stride.
    const bool ok = width > 0 && height > 0 && out.Create(width, height) &&
                    qc::pixel::ResizeImage(&record, picture.Bits(), picture.Stride(),
                                           {picture.Width(), picture.Height()}, out.Bits(),
                                           out.Stride(), {width, height}, qc::pixel::kInterLinear);
    // This runs whether or not the resize succeeded, so the record's resources are not left behind
    // on the failure path.
    qc::pixel::FreeResizeSpec(&record);
    return ok ? out : gfx::Image();
}

} // namespace

// ---- CBaseLine ----

COLORREF CBaseLine::Background() const {
    return m_bLighten ? Lighten(100, m_pOwner->m_clrBackground) : m_pOwner->m_clrBackground;
}

COLORREF CBaseLine::Fill() const {
    return m_bLighten ? Lighten(100, m_pOwner->m_clrFill) : m_pOwner->m_clrFill;
}

bool CBaseLine::GetRect(RECT* r) const {
    return m_pOwner->GetLineRect(this, r);
}

// The height comes from m_nHeight, not from the bottom edge passed in. Derived lines may call this
// first and paint over the result, as the preview line does.
void CBaseLine::Draw(gfx::Canvas& dc, RECT band, int, std::int64_t, std::int64_t) {
    band.bottom = band.top + m_nHeight;
    const COLORREF top = Background(), bottom = Fill();
    if (m_bGradient && top != bottom) {
        auto vertex = [](LONG x, LONG y, COLORREF c) {
            return gfx::TRIVERTEX{
                x,     y, WORD(GetRValue(c) << 8), WORD(GetGValue(c) << 8), WORD(GetBValue(c) << 8),
                0xFF00};
        };
        const gfx::TRIVERTEX v[2] = {vertex(band.left, band.top, top),
                                     vertex(band.right, band.bottom, bottom)};
        // The first two fields are the vertex indexes of the gradient rectangle: 0 for the upper
        // left corner and 1 for the lower right.
        const RECT mesh{0, 1, 0, 0};
        dc.GradientFill(v, 2, &mesh, 1, gfx::GRADIENT_FILL_RECT_V);
    } else {
        // With the gradient on, this branch is reached only when both colours are equal. With it
        // off, the whole band takes the fill colour.
        dc.FillSolidRect(band, m_bGradient ? top : bottom);
    }
    const int header = m_pOwner->GetHeaderWidth();
    if (header >= 1)
        Line(dc, band.left + header, band.top, band.left + header, band.bottom,
             m_pOwner->m_clrBorder);
}

// The base handlers decline every mouse event by returning false. A line that overrides none of
// them, such as the preview line, therefore takes no mouse input.
bool CBaseLine::OnMouseMove(UINT, POINT, bool) {
    return false;
}
bool CBaseLine::OnLButtonDblClk(UINT, POINT, bool) {
    return false;
}
bool CBaseLine::OnLButtonDown(UINT, POINT, bool) {
    return false;
}
bool CBaseLine::OnLButtonUp(UINT, POINT, bool) {
    return false;
}
bool CBaseLine::OnRButtonDown(UINT, POINT, bool) {
    return false;
}
bool CBaseLine::OnRButtonUp(UINT, POINT, bool) {
    return false;
}

// ---- CPreviewLine ----

void CPreviewLine::Draw(gfx::Canvas& dc, RECT band, int scroll, std::int64_t right,
                        std::int64_t zoomedWidth) {
    CBaseLine::Draw(dc, band, scroll, right, zoomedWidth);
    // Cleared before the early returns, so a paint without clips, with an owner-drawn strip or
    // without a displayed duration leaves an empty list and not the boxes of an earlier paint.
    m_Drawn.clear();
    if (m_Clips.empty())
        return;
    const CTimeLineModel& model = m_pOwner->GetModel();
    const RECT area = m_pOwner->GetLinesArea();
    const int header = m_pOwner->GetHeaderWidth();
    TimeLineClip& first = *m_Clips.front();
    // The first clip's kind decides for the whole line. With kind 0 the other clips are not drawn
    // at all.
    if (first.m_nKind == 0) {
        const int captionRoom = first.m_Caption.GetFont().height + first.m_Caption.m_nBottomMargin;
        RECT strip{band.left + header + 1, band.top, band.right, area.bottom - captionRoom};
        // The strip leaves room for the caption below it but keeps at least half the height down
        // to the area's bottom. With 60 pixels available and 40 for the caption, the remaining 20
        // are raised to 30.
        const int least = (area.bottom - band.top) / 2;
        if (strip.bottom - strip.top < least)
            strip.bottom = strip.top + least;
        // The listener gets the time at the view's left edge and the seconds per pixel, which lets
        // it map strip pixels to times without the model.
        if (CTimeLineEvents* events = m_pOwner->GetEvents())
            events->DrawClipStrip(&first, dc, strip, model.OffsetToTime(0),
                                  model.GetSecondsPerPixel());
        first.m_Caption.DrawCaption(dc,
                                    RECT{band.left + header + 1, band.top, band.right, area.bottom},
                                    m_pOwner->m_clrText);
        return;
    }
    // Written as a negated comparison so that a NaN duration leaves here too.
    if (!(model.GetDisplayedDuration() > 0))
        return; // nothing maps into the view
    const int left = m_pOwner->GetTimeAreaLeft();
    const int maxOffset = (area.right - area.left) - header - 2;
    // Clamping keeps box edges inside the visible area, so a clip reaching past the view is cut at
    // its border.
    auto offsetOf = [&](double t) { return std::clamp(model.TimeToOffset(t), 0, maxOffset); };
    double start = 0;
    for (const auto& clip : m_Clips) {
        // Clips are laid end to end by what remains after cuts. A 10 s clip with 4 s deleted takes
        // 6 s, so the next one starts at 6.
        const double shown = clip->m_dDuration - clip->m_dDeletedTime;
        DrawnClip drawn;
        drawn.id = clip->m_nId;
        // The right edge is one pixel past the end offset, so neighbouring boxes overlap by a
        // pixel. If both ends clamp to the same offset, the box is one pixel wide and gets no
        // frame, picture or caption.
        drawn.box = RECT{left + offsetOf(start), band.top + 1, left + 1 + offsetOf(start + shown),
                         band.top + m_nHeight - 1};
        start += shown;
        const RECT& box = drawn.box;
        if (box.right - box.left > 2) {
            drawn.framed = true;
            const gfx::Brush frame = gfx::Brush::Solid(m_pOwner->m_clrFill);
            dc.FrameRect(box, frame);
            // A second frame one pixel further in makes the border two pixels thick, which is why
            // the inner rectangle starts two pixels inside the box.
            dc.FrameRect(RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, frame);
        }
        RECT inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        if (inner.right - inner.left > 4) {
            int captionLeft = inner.left;
            const gfx::Image& thumb = clip->m_Thumbnail;
            const int height = inner.bottom - inner.top - 2;
            if (!thumb.IsNull() && height > 0) {
                // The picture takes the full inner height and a width in proportion, calculated in
                // 64 bits to avoid overflow. At the default line height of 142, height is 134, so
                // a 160 by 90 thumbnail becomes 238 wide. If the room is narrower, the width is
                // cut to it and the picture is squeezed.
                const int room = inner.right - inner.left - 1;
                const int width = std::min<int>(
                    room, int(std::int64_t(height) * thumb.Width() / std::max(1, thumb.Height())));
                if (width > 0) {
                    const gfx::Image picture = Stretched(thumb, width, height);
                    if (!picture.IsNull()) {
                        dc.DrawImage(inner.left + 1, inner.top + 1, picture);
                        drawn.thumbnail = true;
                        // The caption starts one pixel after the picture. Without a drawn picture
                        // it keeps the whole inner width.
                        captionLeft = inner.left + 1 + width + 1;
                    }
                }
            }
            if (inner.right - captionLeft > 4) {
                drawn.caption = true;
                clip->m_Caption.DrawCaption(dc,
                                            RECT{captionLeft, inner.top, inner.right, inner.bottom},
                                            m_pOwner->m_clrText);
            }
        }
        // Recorded even when nothing was drawn for the clip, so after a box paint the list matches
        // m_Clips index for index.
        m_Drawn.push_back(drawn);
    }
}

// ---- CScaleLine ----

CScaleLine::CScaleLine(CTimeLine* owner) : CBaseLine(owner, 30) {
    m_bLighten = 1;
    m_bGradient = 0;
    m_LabelFont.m_nFormat = gfx::DT_CENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS;
}

void CScaleLine::AddHeaderButton(std::unique_ptr<wk::Icon> icon, int* id) {
    if (!icon)
        return;
    HeaderButton button;
    button.id = m_nNextButtonId++;
    // The picture has to be rendered before the next statement moves the icon away, because the
    // pointer is null after that.
    button.picture = icon->Render(wk::ImageNormal);
    button.icon = std::move(icon);
    if (id)
        *id = button.id;
    m_Buttons.push_back(std::move(button));
    m_pOwner->RepaintHeader();
}

// Positions are found by walking the buttons from the left, each taking its picture width plus 15.
// With 16 by 16 pictures and a line height of 30, button 0 has the frame {4, 3, 30, 29} and button
// 1 starts at 35. An index out of range gives an empty rectangle, which no point can hit.
RECT CScaleLine::GetHeaderButtonRect(int index) const {
    int x = 8;
    for (int i = 0; i < int(m_Buttons.size()); ++i) {
        const HeaderButton& b = m_Buttons[size_t(i)];
        const int width = b.picture.IsNull() ? b.icon->GetWidth() : b.picture.Width();
        const int height = b.picture.IsNull() ? b.icon->GetWidth() : b.picture.Height();
        const int y = (m_nHeight - height) / 2;
        if (i == index)
            return RECT{x - 4, y - 4, x + width + 6, y + height + 6};
        x += width + 15;
    }
    return RECT{};
}

int CScaleLine::XOf(double time) const {
    const int offset = m_pOwner->GetModel().TimeToOffset(time);
    if (offset == CTimeLineModel::kNoOffset)
        return INT_MIN;
    // The sum is made in 64 bits and limited to INT_MIN + 1 at the low end, so a real position can
    // never be mistaken for the INT_MIN that means no position.
    return int(std::clamp<std::int64_t>(std::int64_t(m_pOwner->GetTimeAreaLeft()) + offset,
                                        INT_MIN + 1, INT_MAX));
}

void CScaleLine::DrawTriangles(gfx::Canvas& dc, int x, int top, COLORREF outer,
                               COLORREF inner) const {
    // The inner triangle is painted over the outer one, so a darker outer colour shows as a rim
    // around a selected mark. With equal colours it looks like one plain triangle.
    Triangle(dc, {{x - 3, top}, {x, top + 6}, {x + 3, top}}, outer);
    Triangle(dc, {{x - 1, top}, {x, top + 4}, {x + 1, top}}, inner);
}

void CScaleLine::Draw(gfx::Canvas& dc, RECT band, int scroll, std::int64_t right,
                      std::int64_t zoomedWidth) {
    m_Labels.clear();
    band.bottom = band.top + m_nHeight;
    const CTimeLineModel& model = m_pOwner->GetModel();
    const COLORREF fill = Fill(), border = m_pOwner->m_clrBorder;
    const int w = m_pOwner->GetVisibleWidth();
    const int left = m_pOwner->GetTimeAreaLeft();
    const double d = model.GetDisplayedDuration();
    dc.FillSolidRect(band, fill);

    // Selection band.
    const int xs = model.TimeToOffset(model.GetSelectionStart());
    const int xe = model.TimeToOffset(model.GetSelectionEnd());
    if (xs != xe && xs != CTimeLineModel::kNoOffset) {
        // The ends are sorted because dragging one past the other can leave the start behind the
        // end. Clamping limits the band to the visible width.
        const int a = std::clamp(std::min(xs, xe), 0, w), b = std::clamp(std::max(xs, xe), 0, w);
        dc.FillSolidRect(RECT{left + a, band.top + 7, left + b, band.bottom}, Lighten(100, fill));
    }
    Line(dc, band.left, band.bottom, band.right, band.bottom, border);
    Line(dc, band.left, band.top + 7, band.right, band.top + 7, border);

    // Ticks every step pixels, a label on every tenth: the time at that pixel.
    const std::int64_t s = wk::ScaleX(5), o = scroll;
    if (zoomedWidth > 0) {
        // Rounds the scroll offset up to a whole step, then goes back five steps so that a label
        // centred just left of the view still shows its right half. With a step of 5 and a scroll
        // of 23, v is 5 - 5 = 0. The loop runs five steps past the right end for the same reason.
        std::int64_t v = (o + s - 1) / s - 5;
        dc.SaveDC();
        dc.SelectFont(m_LabelFont.GetFont());
        dc.SetBkMode(gfx::TRANSPARENT);
        dc.SetTextColor(m_LabelFont.m_clrColor);
        for (std::int64_t p = v * s; p < right + 5 * s; ++v, p += s) {
            if (p > o - 5 * s && v % 10 == 0 && d > 0) {
                // p is a position in the whole zoomed width, so the time follows by proportion: p
                // = 50 of 1000 pixels over 50 s is 2.5 s, labelled "00:02.5".
                const double t = double(p) * d / double(zoomedWidth);
                if (t >= 0 && t <= d) {
                    const int cx = int(left + p - o);
                    // The box is ten steps wide, exactly the distance between labels, so
                    // neighbours touch but do not overlap. Longer text is cut with an ellipsis.
                    RECT r{LONG(cx - 5 * s), band.bottom - wk::ScaleY(22), LONG(cx + 5 * s),
                           band.bottom - wk::ScaleY(12)};
                    const std::string text =
                        FormatRulerTime(std::int64_t(std::min(t * 1000.0, 9.0e18)));
                    dc.DrawText(text, r, m_LabelFont.m_nFormat);
                    m_Labels.push_back({cx, text});
                }
            }
            // Labels may start outside the view, but ticks must lie in it. Every fifth and tenth
            // tick is drawn again over the short one with a longer line.
            if (p >= o && p <= right) {
                const int x = int(left + p - o);
                Line(dc, x, band.bottom - 2, x, band.bottom - 7, RGB(0, 0, 0));
                if (v % 10 == 0)
                    Line(dc, x, band.bottom - 1, x, band.bottom - 11, RGB(0, 0, 0));
                else if (v % 5 == 0)
                    Line(dc, x, band.bottom - 1, x, band.bottom - 9, RGB(0, 0, 0));
            }
        }
        dc.RestoreDC();
    }

    // Markers, then the marks of the deleted zones.
    const auto& markers = model.GetMarkers();
    for (int i = 0; i < int(markers.size()); ++i) {
        const TimeLineMarker& m = markers[size_t(i)];
        const int offset = model.TimeToOffset(m.m_dPosition);
        if (!m.m_bVisible || offset < 0 || offset > w)
            continue;
        const int x = left + offset;
        // While a marker is dragged, a red line over the full band height shows where it would
        // land.
        if (i == m_nDragMarker)
            Line(dc, x, band.top, x, band.bottom, RGB(255, 0, 0));
        DrawTriangles(dc, x, band.top, m.m_bSelected ? RGB(192, 0, 0) : RGB(255, 0, 0),
                      RGB(255, 0, 0));
    }
    for (const TimeLineZoneMark& mark : model.GetZoneMarks()) {
        const int offset = model.TimeToOffset(mark.m_dDisplayedPos);
        if (offset < 0 || offset > w)
            continue;
        DrawTriangles(dc, left + offset, band.top,
                      model.IsZoneSelected(mark.m_nZoneId) ? RGB(144, 80, 0) : RGB(192, 128, 64),
                      RGB(192, 128, 64));
    }

    // The header column over whatever ran into it, with its buttons.
    const int header = m_pOwner->GetHeaderWidth();
    if (header < 1)
        return;
    dc.FillSolidRect(RECT{band.left, band.top, band.left + header, band.bottom}, fill);
    Line(dc, band.left + header, band.top, band.left + header, band.bottom, border);
    for (int i = 0; i < int(m_Buttons.size()); ++i) {
        const RECT frame = GetHeaderButtonRect(i);
        const int x = frame.left + 4, y = frame.top + 4;
        const HeaderButton& b = m_Buttons[size_t(i)];
        // Takes the picture width back out of the frame, which GetHeaderButtonRect extends 6
        // pixels to the right of it. The two must change together.
        const int width = frame.right - 6 - x;
        if (!b.picture.IsNull())
            dc.DrawImage(x, y, b.picture, nullptr, true);
        if (i == m_nHotButton && m_nButtonState != 0) {
            const COLORREF light = Lighten(10, Background()), dark = Darken(30, fill);
            // Swapping the light and dark edges makes a pressed button look sunken and a hot one
            // raised.
            dc.Draw3dRect(frame, m_nButtonState == 2 ? dark : light,
                          m_nButtonState == 2 ? light : dark);
        }
        // The separator lies between this frame, which ends at width + 6, and the next one, which
        // starts at width + 11.
        const int sx = x + width + 8;
        Line(dc, sx, 5, sx, 5 + m_nHeight - 8, border);
    }
}

int CScaleLine::ButtonAt(POINT pt) const {
    for (int i = 0; i < int(m_Buttons.size()); ++i)
        if (Within(pt, GetHeaderButtonRect(i)))
            return i;
    return -1;
}

int CScaleLine::MarkerAt(int x) const {
    const auto& markers = m_pOwner->GetModel().GetMarkers();
    for (int i = 0; i < int(markers.size()); ++i) {
        if (!markers[size_t(i)].m_bVisible)
            continue;
        const int mx = XOf(markers[size_t(i)].m_dPosition);
        // Three pixels on either side match the half width of the drawn triangle. The difference
        // is taken in 64 bits because positions may lie near the limits of int.
        if (mx != INT_MIN && std::abs(std::int64_t(x) - mx) <= 3)
            return i;
    }
    return -1;
}

int CScaleLine::ZoneMarkAt(int x) const {
    const auto& marks = m_pOwner->GetModel().GetZoneMarks();
    // Searched backwards because later marks are painted on top, so the one seen in an overlap is
    // the one picked.
    for (int i = int(marks.size()) - 1; i >= 0; --i) {
        const int mx = XOf(marks[size_t(i)].m_dDisplayedPos);
        if (mx != INT_MIN && std::abs(std::int64_t(x) - mx) <= 3)
            return i;
    }
    return -1;
}

// The cursor can be grabbed only while the selection is empty, that is, when both ends fall on the
// same pixel.
bool CScaleLine::OnCursorHandle(int x) const {
    const CTimeLineModel& model = m_pOwner->GetModel();
    const int xs = XOf(model.GetSelectionStart()), xe = XOf(model.GetSelectionEnd());
    return xs == xe && xs != INT_MIN && std::abs(std::int64_t(x) - xs) <= 3;
}

void CScaleLine::ReleaseButtonState() {
    // State 0 means no button holds the mouse capture, so returning here avoids releasing a
    // capture taken for a drag.
    if (m_nButtonState == 0)
        return;
    wk::ReleaseCapture();
    m_nButtonState = 0;
    m_pOwner->RepaintHeader();
}

// The point falls in one of three regions: the header column, the marker strip along the top, or
// the time area. The listener is told last, when the selection and drag state are already set.
bool CScaleLine::OnLButtonDown(UINT flags, POINT pt, bool) {
    RECT rc;
    if (!m_bVisible || !GetRect(&rc) || !Within(pt, rc))
        return false;
    CTimeLineModel& model = m_pOwner->GetModel();
    CTimeLineEvents* events = m_pOwner->GetEvents();
    const int left = m_pOwner->GetTimeAreaLeft();
    int hit = 0;
    if (pt.x < left) {
        m_pOwner->m_nCaptureLine = -1;
        m_nHotButton = -1;
        // A hovered button already holds the capture. It is dropped here and taken again below if
        // the press hits a button.
        ReleaseButtonState();
        const int button = ButtonAt(pt);
        if (button >= 0) {
            m_nHotButton = button;
            m_pOwner->m_nCaptureLine = m_nId;
            m_pOwner->SetCapture();
            // This is an exact comparison: with Shift or another button also held, the state is 1
            // and not 2. The click still counts on release, which looks at m_nHotButton and not at
            // this state.
            m_nButtonState = flags == wk::MK_LBUTTON ? 2 : 1;
            m_pOwner->RepaintHeader();
        }
        hit = kHitHeader;
    } else if (pt.y < rc.top + kStripHeight) {
        hit = kHitStrip | kHitTimeArea;
        if (OnCursorHandle(pt.x)) {
            // With both end flags set, every move gives start and end the same time, so the
            // selection stays empty and travels as a cursor.
            m_bDragStart = m_bDragEnd = m_bDragCursor = true;
            m_pOwner->m_nCaptureLine = m_nId;
            wk::SetCursor(m_pOwner->m_hHandCursor);
            m_pOwner->SetCapture();
        } else if (const int marker = MarkerAt(pt.x); marker >= 0) {
            // Selecting takes the marker's id, while the drag remembers its index in the list.
            model.SelectMarker(model.GetMarkers()[size_t(marker)].m_nId);
            m_nDragMarker = marker;
            m_pOwner->m_nCaptureLine = m_nId;
            wk::SetCursor(m_pOwner->m_hHandCursor);
            m_pOwner->SetCapture();
            m_pOwner->RepaintTimeArea();
            hit = kHitMarker | kHitStrip | kHitTimeArea;
        } else if (const int mark = ZoneMarkAt(pt.x); mark >= 0) {
            // Picking a zone mark is finished with the press: no drag flag is set and no capture
            // is taken.
            m_pOwner->SelectDelZone(model.GetZoneMarks()[size_t(mark)].m_nZoneId);
            hit |= kHitZoneMark;
        }
    } else {
        hit = kHitTimeArea;
        const bool selecting = model.GetSelectionMode() != 0;
        const int xs = XOf(model.GetSelectionStart()), xe = XOf(model.GetSelectionEnd());
        auto near = [&](int x) { return x != INT_MIN && std::abs(std::int64_t(pt.x) - x) <= 2; };
        if (selecting && (near(xe) || near(xs))) {
            (near(xe) ? m_bDragEnd : m_bDragStart) = true;
            m_pOwner->m_nCaptureLine = m_nId;
            wk::SetCursor(m_pOwner->m_hSizeCursor);
            m_pOwner->SetCapture();
            hit = kHitSelectionEnd | kHitTimeArea;
        } else {
            const double t = model.OffsetToTime(pt.x - left);
            const double lo = model.GetSelectionMin(), hi = model.GetSelectionMax();
            // Shift only extends the range outwards. With 10 to 20 selected, a click at 25 gives
            // 10 to 25, one at 5 gives 5 to 20, and one at 15 changes nothing.
            if ((flags & wk::MK_SHIFT) && selecting) {
                if (t > hi) {
                    m_pOwner->SetSelection(lo, t);
                    if (events)
                        events->OnSelectionEndChanged(t);
                } else if (t < lo) {
                    m_pOwner->SetSelection(t, hi);
                    if (events)
                        events->OnSelectionStartChanged(t);
                }
            } else {
                m_pOwner->SetSelection(t, t);
                if (events)
                    events->OnPositionClick(t);
                if (selecting) {
                    // Only the end is armed, so moving on from the click sweeps out a range whose
                    // start stays at the clicked time.
                    m_bDragEnd = true;
                    m_pOwner->m_nCaptureLine = m_nId;
                    m_pOwner->SetCapture();
                }
            }
        }
    }
    if (events)
        events->OnLineButtonDown(m_nId, hit);
    return true;
}

bool CScaleLine::OnLButtonDblClk(UINT, POINT pt, bool) {
    RECT rc;
    if (!m_bVisible || !GetRect(&rc) || !Within(pt, rc))
        return false;
    CTimeLineModel& model = m_pOwner->GetModel();
    int hit = kHitTimeArea;
    if (pt.x < m_pOwner->GetTimeAreaLeft()) {
        hit = kHitHeader;
    } else if (pt.y < rc.top + kStripHeight) {
        hit = kHitStrip | kHitTimeArea;
        if (const int marker = MarkerAt(pt.x); marker >= 0) {
            model.SelectMarker(model.GetMarkers()[size_t(marker)].m_nId);
            m_pOwner->RepaintTimeArea();
            hit = kHitMarker | kHitStrip | kHitTimeArea;
        }
        // Unlike in the press handler, a zone mark is tried even after a marker was hit, so both
        // flags may be reported together.
        if (m_nDragMarker < 0) {
            if (const int mark = ZoneMarkAt(pt.x); mark >= 0) {
                m_pOwner->SelectDelZone(model.GetZoneMarks()[size_t(mark)].m_nZoneId);
                hit |= kHitZoneMark;
            }
        }
    }
    if (CTimeLineEvents* events = m_pOwner->GetEvents())
        events->OnLineDoubleClick(m_nId, hit);
    return true;
}

bool CScaleLine::OnMouseMove(UINT flags, POINT pt, bool) {
    if (!m_bVisible)
        return false;
    CTimeLineModel& model = m_pOwner->GetModel();
    const int left = m_pOwner->GetTimeAreaLeft(), w = m_pOwner->GetVisibleWidth();
    // A drag goes on wherever the pointer is, inside the band or not. Without one, the move is
    // treated as hovering.
    if (Dragging() && m_nHotButton < 0) {
        // The drag moves the view itself: no scrolling to the selection meanwhile.
        const int keep = model.m_bKeepInView;
        model.m_bKeepInView = 0;
        double t;
        if (pt.x < left) {
            // The time is read before scrolling, so it belongs to the edge as it was. The view
            // moves 6 per mouse event while the pointer stays beyond the edge.
            t = model.OffsetToTime(0);
            m_pOwner->ScrollBy(-6);
        } else if (pt.x > left + w) {
            t = model.OffsetToTime(w);
            m_pOwner->ScrollBy(6);
        } else {
            t = model.OffsetToTime(pt.x - left);
        }
        CTimeLineEvents* events = m_pOwner->GetEvents();
        if (m_nDragMarker >= 0) {
            auto& markers = model.GetMarkers();
            // The index is checked on every move because the drag holds a position in the model's
            // list, not the marker itself.
            if (m_nDragMarker < int(markers.size())) {
                markers[size_t(m_nDragMarker)].m_dPosition = t;
                model.UpdateMarkerSourcePositions();
            }
            wk::SetCursor(m_pOwner->m_hHandCursor);
        } else {
            // An end that is not dragged keeps its present value. A cursor drag moves both, and
            // the listener then gets both notifications with the same time.
            const double start = m_bDragStart ? t : model.GetSelectionStart();
            const double end = m_bDragEnd ? t : model.GetSelectionEnd();
            m_pOwner->SetSelection(start, end);
            if (events && m_bDragStart)
                events->OnSelectionStartChanged(t);
            if (events && m_bDragEnd)
                events->OnSelectionEndChanged(t);
            wk::SetCursor(m_bDragCursor ? m_pOwner->m_hHandCursor : m_pOwner->m_hSizeCursor);
        }
        m_pOwner->RepaintTimeArea();
        // Every path through the drag must come past this line, or the view would stop following
        // the selection after the drag.
        model.m_bKeepInView = keep;
        return true;
    }
    RECT rc;
    const bool inside = GetRect(&rc) && Within(pt, rc);
    m_pOwner->m_nCaptureLine = -1;
    // Hovering is worked out afresh on every move, so sliding off a pressed button clears it and
    // the later release makes no click.
    m_nHotButton = -1;
    if (inside && pt.x < left) {
        if (const int button = ButtonAt(pt); button >= 0) {
            m_nHotButton = button;
            m_pOwner->m_nCaptureLine = m_nId;
            // The capture is taken once, on entering a button. Later moves over it find a state
            // other than 0, and ReleaseButtonState gives it back when the pointer leaves.
            if (m_nButtonState == 0)
                m_pOwner->SetCapture();
            m_nButtonState = flags == wk::MK_LBUTTON ? 2 : 1;
            m_pOwner->RepaintHeader();
            return true;
        }
    } else if (inside && pt.y < rc.top + kStripHeight) {
        if (OnCursorHandle(pt.x) || MarkerAt(pt.x) >= 0)
            wk::SetCursor(m_pOwner->m_hHandCursor);
    } else if (inside && model.GetSelectionMode()) {
        const int xs = XOf(model.GetSelectionStart()), xe = XOf(model.GetSelectionEnd());
        for (int x : {xs, xe})
            if (x != INT_MIN && std::abs(std::int64_t(pt.x) - x) <= 2)
                wk::SetCursor(m_pOwner->m_hSizeCursor);
    }
    ReleaseButtonState();
    return inside;
}

bool CScaleLine::OnLButtonUp(UINT, POINT, bool) {
    if (!m_bVisible || (!Dragging() && m_nHotButton < 0))
        return false;
    wk::ReleaseCapture();
    // Copied before the reset because the notifications need them. By the time the listener is
    // called, the line is idle again, so a handler that calls back in finds no drag under way.
    const int hot = m_nHotButton, marker = m_nDragMarker;
    m_bDragStart = m_bDragEnd = m_bDragCursor = false;
    m_nDragMarker = -1;
    m_nHotButton = -1;
    m_nButtonState = 0;
    m_pOwner->m_nCaptureLine = -1;
    m_pOwner->RepaintTimeArea();
    m_pOwner->RepaintHeader();
    if (CTimeLineEvents* events = m_pOwner->GetEvents()) {
        events->OnLineButtonUp(m_nId, 0);
        if (hot >= 0 && hot < int(m_Buttons.size()))
            events->OnHeaderButtonClick(m_Buttons[size_t(hot)].id);
        if (marker >= 0)
            events->OnMarkerDropped(marker);
    }
    return true;
}
