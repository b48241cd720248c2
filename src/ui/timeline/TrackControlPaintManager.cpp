/*
 * Paints timeline blocks and supplies the row heights, marker looks and label text that differ
 * from the kit's. Block drawing computes the block's rectangle, limits it to the lane, paints body
 * and frame in the plain or themed look, then hands a narrowed area to the caption step, which
 * lets the link badge take its share before the text. The colours come from the metrics refresh,
 * which runs at construction and starts from the kit's values. The control's badge flag is shared
 * state: it must be set before a block is drawn, and drawing a badge clears it.
 */
#include "ui/timeline/TrackControlPaintManager.h"

#include <algorithm>
#include <map>
#include <string>

#include "audio/reader/WaveformCache.h"
#include "base/resources/ResourceStore.h"
#include "model/objectbase/BaseObject.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ColorHLS.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/ReportRecord.h"
#include "platform/window/core/TrackControl.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/timeline/MyTrackControl.h"
#include "ui/timelinecore/BlockDrawRules.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackMarker.h"

namespace {

constexpr int kAudioClassId = 32;
constexpr int kVideoClassId = 33;
constexpr std::uint64_t kKindAudioEffect = 0x2000;

// The link badge's picture, plain or highlighted, at a side: the application settings' link
// pictures, or the program's "SVG" resources of the same names before the settings are made.
// Rendered once per look and side (UI thread).
const gfx::Image& LinkBadgePicture(bool highlighted, int side) {
    // Callers hold references into this map. Adding entries to a std::map does not move the
    // existing ones, so those references stay valid.
    static std::map<std::pair<bool, int>, gfx::Image> rendered;
    static const gfx::Image none;
    const auto key = std::make_pair(highlighted, side);
    if (auto it = rendered.find(key); it != rendered.end())
        return it->second;
    std::string svg;
    if (const qc::settings::CAppSettings* settings = qc::settings::GetAppSettingsPointer())
        svg = settings->m_Pictures[highlighted ? 2 : 1];
    if (svg.empty())
        if (auto bytes = qc::resources::ResourceStore::Current().Load(
                "SVG", highlighted ? "LAYOUT_GROUPING_LINKEDOBJECTS_SEL"
                                   : "LAYOUT_GROUPING_LINKEDOBJECTS"))
            svg = std::move(*bytes);
    wk::Icon icon(side);
    // A failure returns the shared empty image and is not stored, so a later call tries again, for
    // example once the settings have been made.
    if (svg.empty() || !icon.SetVectorIcon(svg))
        return none;
    gfx::Image picture = icon.Render(wk::ImageNormal);
    if (picture.IsNull())
        return none;
    return rendered.emplace(key, std::move(picture)).first->second;
}

COLORREF ShadowColor() {
    return RGB(0x69, 0x69, 0x69);
} // the system's dark 3-D shadow

struct Hls {
    int h = 0, l = 0, s = 0;
};
Hls ToHls(COLORREF c) {
    WORD h = 0, l = 0, s = 0;
    gfx::ColorRGBToHLS(c, &h, &l, &s);
    return {h, l, s};
}
// Keeps hue and saturation and swaps the lightness. The clamp to the 0 to 240 HLS range comes
// before the WORD cast, where a negative value would wrap to a large one.
COLORREF FromHls(const Hls& v, int l) {
    return gfx::HLSToRGB(WORD(v.h), WORD(std::clamp(l, 0, 240)), WORD(v.s));
}

void Frame(gfx::Canvas& dc, const RECT& r, COLORREF c) {
    dc.FrameRect(r, gfx::Brush::Solid(c));
}

// The result can come out inverted when the rectangle is narrower than twice the inset, so a
// caller that needs a real area has to test its width.
RECT Inset(const RECT& r, int dx, int dy) {
    return RECT{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

CMyTrackBlock* TimelineBlock(wk::TrackBlock* block) {
    return dynamic_cast<CMyTrackBlock*>(block);
}

} // namespace

// The style is set before RefreshMetrics runs, because that call picks the colour scheme from it.
CTrackControlPaintManager::CTrackControlPaintManager(int style) : m_nStyle(style) {
    const auto& params = qc::settings::GetAppParams();
    m_Format.mode = params.ShowTimeScale ? params.TimeFormat + 1 : 0;
    m_Format.frameRate = 30.0;
    RefreshMetrics();
}

void CTrackControlPaintManager::RefreshMetrics() {
    // The kit's refresh has to come first: the themed look keeps its colours and copies one for
    // the grips, and the plain look overwrites them below.
    wk::TrackPaint::RefreshMetrics();
    if (IsThemed()) {
        m_clrGripFill = m_clrMarkerCaptionFill;
        return;
    }
    // The plain look's fixed grey scheme.
    m_clrGridLine = RGB(0xC1, 0xC1, 0xC1);
    m_clrHeaderFace = RGB(0xA9, 0xA9, 0xA9);
    m_clrHeaderBorder = RGB(0x7A, 0x7A, 0x7A);
    m_clrTrackBack = RGB(0xAF, 0xAF, 0xAF);
    m_clrRulerBack = RGB(0xA6, 0xA6, 0xA6);
    m_clrRulerText = RGB(0x46, 0x46, 0x46);
    m_clrTick = RGB(0x7A, 0x7A, 0x7A);
    m_clrCursorHeadPen = RGB(0x60, 0x60, 0x60);
    m_clrCursorHeadFill = RGB(0x92, 0x92, 0x92);
    m_clrCursorLine = RGB(0x60, 0x60, 0x60);
    m_clrMarkerCaptionFill = RGB(0xD2, 0xD2, 0xD2);
    m_clrMarkerCaptionFrame = RGB(0xBE, 0xBE, 0xBE);
    m_clrMarkerPen = RGB(0x46, 0x46, 0x46);
    m_clrMarkerFill = RGB(0xD9, 0xD9, 0xD9);
    m_clrGripFill = m_clrMarkerCaptionFill;
}

// The result is in 96-DPI units, so the caller scales it. The first video, audio or audio-effect
// block decides for the whole row, and later blocks are not looked at. A null item or a row
// without such a block gives 0.
int GetTimelineRowExtraHeight(wk::TrackItem* item) {
    if (!item)
        return 0;
    for (int i = 0; i < item->GetBlockCount(); ++i) {
        auto* b = dynamic_cast<CMyTrackBlock*>(item->GetBlock(i));
        CBaseObject* o = b ? b->LinkedObject.Get() : nullptr;
        if (!o)
            continue;
        const bool video = o->GetClassId() == kVideoClassId;
        if (!video && o->GetClassId() != kAudioClassId && !o->HasKindFlags(kKindAudioEffect))
            continue;
        bool filled = false;
        if (auto* cache = dynamic_cast<qc::audio::WaveformCache*>(o->GetWaveformCache())) {
            // The count is read under the cache's own lock, which is released again before the
            // height is worked out. Without a waveform cache the row counts as not filled.
            std::lock_guard<std::recursive_mutex> lock(cache->DataLock);
            filled = cache->Count > 0;
        }
        return timeline::RowExtraHeight(video, o->GetWaveform().Show != 0, filled,
                                        o->GetWaveform().Size);
    }
    return 0;
}

int CTrackControlPaintManager::GetRowHeight(wk::ReportControl* control, wk::ReportRow* row) {
    const int kit = wk::TrackPaint::GetRowHeight(control, row);
    auto* record = row ? dynamic_cast<CMyReportRecord*>(row->GetRecord()) : nullptr;
    if (!record)
        return kit;
    // The extra is scaled before it is added to the kit's height. At 96 DPI a video row without a
    // waveform grows by 16 pixels.
    return kit + wk::ScaleY(GetTimelineRowExtraHeight(record->GetTrackItem()));
}

wk::TrackPaint::MarkerLook CTrackControlPaintManager::GetMarkerLook(wk::TrackControl* control,
                                                                    wk::TrackMarker* marker) {
    // Starts from the kit's look, so whatever is not overridden below stays as the kit has it, and
    // a marker of another type keeps that look whole.
    MarkerLook look = wk::TrackPaint::GetMarkerLook(control, marker);
    auto* mine = dynamic_cast<CMyTrackMarker*>(marker);
    if (!mine)
        return look;
    look.shown = mine->IsVisibleMarker() != FALSE;
    look.caption = mine->IsCaptionVisible() != FALSE;
    if (mine->GetIsInherited())
        look.bodyBottom = 9;
    if (!mine->IsUseDefaultColor()) {
        look.halfWidth = 4;
        look.pen = look.fill = mine->GetBackColor();
    }
    return look;
}

std::string CTrackControlPaintManager::FormatTime(int time) {
    return qc::FormatTimeCode(GetTimeCodeFormat(), time, false);
}

// Returns 0 when the block or control is missing, and 1 otherwise, even when the block lies
// outside the lane and nothing is painted.
int CTrackControlPaintManager::DrawBlock(gfx::Canvas& dc, wk::TrackControl* control,
                                         const RECT& lane, BOOL selected, wk::TrackBlock* block) {
    if (!block || !control)
        return 0;
    if (block->IsKeyBlock()) {
        DrawKey(dc, control, lane, selected, block);
        return 1;
    }
    CMyTrackBlock* mine = TimelineBlock(block);
    // A native block gets body, frame and caption here. For a non-native one this method leaves
    // the body and the stored rectangle alone and adds just the frame, plus grips when selected in
    // the themed look.
    const bool native = !mine || mine->NativeDraw;
    RECT r = GetBlockRect(control, lane, block);
    // Stored before the clipping below, so the block keeps its full extent even when part or all
    // of it is scrolled out of the lane.
    if (native)
        block->SetRect(r);
    if (r.right < lane.left || r.left > lane.right)
        return 1;
    // A cut edge is placed a little outside the lane so that its frame and grip do not appear at
    // the lane's border. At 96 DPI with a lane of 0 to 600, a block from -1000 to 2000 becomes -6
    // to 606, and its left grip covers -8 to -2.
    const int grow = wk::ScaleX(6);
    r.left = std::max<LONG>(r.left, lane.left - grow);
    r.right = std::min<LONG>(r.right, lane.right + grow);
    if (r.right <= r.left || r.bottom <= r.top)
        return 1;
    const bool locked = block->IsLockedOrItemLocked() != FALSE;
    const COLORREF color = block->GetColor();
    RECT captionArea = r;
    if (!IsThemed()) {
        const Hls hls = ToHls(color);
        // Halving and adding 120 puts the light shade in the upper half of the range, while the
        // dark one keeps two thirds. A lightness of 120 gives 180 and 80.
        const COLORREF light = FromHls(hls, hls.l / 2 + 120);
        const COLORREF dark = FromHls(hls, hls.l * 2 / 3);
        if (native) {
            if (selected && !locked) {
                // The vertex channels are 16 bits wide, hence the shift by 8. The light vertex is
                // the top left corner and the dark one the bottom right, so the fill darkens
                // downwards.
                const gfx::TRIVERTEX v[2] = {
                    {r.left, r.top, WORD(GetRValue(light) << 8), WORD(GetGValue(light) << 8),
                     WORD(GetBValue(light) << 8), 0xFF00},
                    {r.right, r.bottom, WORD(GetRValue(dark) << 8), WORD(GetGValue(dark) << 8),
                     WORD(GetBValue(dark) << 8), 0xFF00}};
                const RECT idx{0, 1, 0, 0};
                dc.GradientFill(v, 2, &idx, 1, gfx::GRADIENT_FILL_RECT_V);
            } else {
                dc.FillSolidRect(r, color);
            }
        }
        // Locked is tested before selected, so in the plain look a block that is both shows the
        // shadow frame.
        if (locked)
            Frame(dc, r, ShadowColor());
        else if (selected)
            Frame(dc, r, light);
        else
            dc.Draw3dRect(r, light, dark);
    } else {
        // Each channel drops to about 70 percent: 200 becomes 141 and 40 becomes 28.
        const COLORREF darkened = RGB(GetRValue(color) * 180 / 255, GetGValue(color) * 180 / 255,
                                      GetBValue(color) * 180 / 255);
        if (native)
            dc.FillSolidRect(r, locked ? darkened : color);
        // Here selection wins over the lock for the frame. A native block that is both still shows
        // its lock through the darkened fill.
        if (locked && !selected) {
            Frame(dc, r, m_clrAccent);
        } else if (selected) {
            const int steps = std::max(1, wk::ScaleX(1));
            RECT f = r;
            // The inclusive bound draws one nested frame more than steps, so at 96 DPI the border
            // is two pixels thick.
            for (int i = 0; i <= steps; ++i) {
                Frame(dc, f, m_clrAccent);
                f = Inset(f, 1, 1);
            }
            if (!native && mine && mine->SelExtraWidth > 0) {
                // Raising just the bottom edge thickens the frame there, since the top and sides
                // are redrawn in place. At 96 DPI an extra width of 3 makes the bottom band four
                // rows deep.
                RECT e = r;
                for (int i = 0; i < mine->SelExtraWidth; ++i) {
                    e.bottom -= 1;
                    Frame(dc, e, m_clrAccent);
                }
            }
            const RECT inner = Inset(r, steps, steps);
            const int gw = wk::ScaleX(6), gh = wk::ScaleY(5);
            const int cy = (inner.top + inner.bottom) / 2;
            for (int x : {int(inner.left), int(inner.right)}) {
                // The far edges are computed as start plus size, so an odd size loses no pixel to
                // the halving: a height of 5 runs from cy - 2 to cy + 3.
                const RECT grip{x - gw / 2, cy - gh / 2, x - gw / 2 + gw, cy - gh / 2 + gh};
                dc.FillSolidRect(grip, m_clrGripFill);
                Frame(dc, grip, m_clrAccent);
            }
        } else {
            Frame(dc, r, darkened);
        }
        if (!native)
            return 1;
        // The caption stays clear of the mix zones.
        if (CBaseObject* o = mine ? mine->LinkedObject.Get() : nullptr) {
            auto* track = control;
            if (o->GetLeftMix() > 0)
                captionArea.left = std::max<LONG>(
                    captionArea.left,
                    track->PositionToTrack(double(block->GetPosition()) + o->GetLeftMix()));
            if (o->GetRightMix() > 0)
                captionArea.right = std::min<LONG>(
                    captionArea.right,
                    track->PositionToTrack(double(block->GetEnd()) - o->GetRightMix()));
            // Mix zones that meet or overlap can leave no room, or an inverted area, which
            // DrawCaption then skips as too narrow for text. The padding itself cannot invert the
            // area: a width of 3 ends up as 0.
            if (captionArea.right - captionArea.left > 2) {
                captionArea.left += 2;
                captionArea.right = std::max<LONG>(captionArea.left, captionArea.right - 2);
            }
        }
    }
    if (!native)
        return 1;
    DrawCaption(dc, control, lane, captionArea, block);
    return 1;
}

void CTrackControlPaintManager::DrawCaption(gfx::Canvas& dc, wk::TrackControl* control,
                                            const RECT& lane, const RECT& blockRect,
                                            wk::TrackBlock* block) {
    // This return also skips the link badge, so a block without a caption shows none through this
    // path.
    if (block->GetCaption().empty())
        return;
    // Limiting the area to the lane makes the text start at the visible part of a block that
    // begins left of it.
    RECT area{std::max(blockRect.left, lane.left), blockRect.top,
              std::min(blockRect.right, lane.right), blockRect.bottom};
    area = Inset(area, wk::ScaleX(4), 0);
    CMyTrackBlock* mine = TimelineBlock(block);
    // Has to run before the width test and the text, because it moves the area's left edge past
    // the badge.
    if (mine)
        DrawBlockBadges(dc, area, mine, dynamic_cast<CMyTrackControl*>(control));
    if (area.right - area.left > 1) {
        const gfx::Font old = dc.SelectFont(m_fontText);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkMode(gfx::TRANSPARENT);
        RECT text = area;
        dc.DrawText(block->GetCaption(), text,
                    gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX);
        dc.SelectFont(old);
    }
}

void CTrackControlPaintManager::DrawBlockBadges(gfx::Canvas& dc, RECT& area, CMyTrackBlock* block,
                                                CMyTrackControl* control) {
    if (area.right <= area.left || !block || !block->LinkedObject)
        return;
    const CBaseObject* object = block->LinkedObject.Get();
    if (object->GetLink() > 0 && control && control->IsBadgeFlagSet()) {
        // Lit when the object is selected or, unless the scene plays, when a block of its link
        // shows a selected object.
        const bool lit = object->IsSelected() || (!control->IsScenePlaying() &&
                                                  control->IsLinkShownSelected(object->GetLink()));
        const int side = wk::ScaleX(10);
        const gfx::Image& picture = LinkBadgePicture(lit, side);
        if (!picture.IsNull()) {
            // Saving and restoring the canvas state confines the clip to the badge. A block
            // narrower than the picture cuts it off, and the caption that follows is not affected.
            const int saved = dc.SaveDC();
            dc.IntersectClipRect(area);
            dc.DrawImage(area.left, area.top + (area.bottom - area.top - picture.Height()) / 2,
                         picture, nullptr, true);
            dc.RestoreDC(saved);
        }
        // The space and the flag are used up even when no picture could be rendered, so the
        // caption's position does not depend on it. At 96 DPI the left edge moves by 14, for
        // example from 2 to 16. An unlinked object leaves both unchanged.
        area.left += side + wk::ScaleX(4);
        control->SetBadgeFlag(false);
    }
}
