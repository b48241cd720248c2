// The template gallery: groups, layout, pictures, selection, keys and the tile containers.
#include "ui/templates/TemplateGalleryCtrl.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/langstrings/LanguageManager.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/appsettings/AppSignals.h"
#include "settings/catalogue/TemplateSync.h"
#include "ui/automation/JsonWriter.h"
#include "ui/icons/IconLoader.h"
#include "ui/templates/TemplatesPane.h"

namespace qc::ui {
namespace {

using catalogue::TemplateRef;
using gallery::Scale;
using gallery::Size2;

int DpiX() {
    return wk::Dpi().x;
}
int DpiY() {
    return wk::Dpi().y;
}

// Holds the one gallery registered for the editor page. The gallery's destructor resets it when it
// points to that gallery, so the pointer does not outlive the object.
CTemplateGallery*& EditorGalleryCtrl() {
    static CTemplateGallery* g = nullptr;
    return g;
}

// The error_code overload answers false for an unreadable or missing path instead of throwing.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The largest thumbnail file read (bytes); anything bigger is not a thumbnail.
constexpr std::uintmax_t kMaxThumbnailBytes = 32u << 20;

// Bilinear scaling of BGRA pixels into the target's size.
void ScaleInto(const imgkit::Picture& src, gfx::Image& dst) {
    const int sw = src.width, sh = src.height, dw = dst.Width(), dh = dst.Height();
    for (int y = 0; y < dh; ++y) {
        // Samples are taken at pixel centres. Shrinking 4 rows to 2 puts target row 0 at 0.5 * 4 /
        // 2 - 0.5 = 0.5, the mean of source rows 0 and 1. When enlarging, the first position would
        // be negative and is clamped to 0, and y0 and y1 are held to the last row at the other
        // end.
        const double fy = std::max(0.0, (y + 0.5) * sh / dh - 0.5);
        const int y0 = std::min(int(fy), sh - 1), y1 = std::min(y0 + 1, sh - 1);
        const double ty = fy - y0;
        std::uint8_t* out = dst.Row(y);
        for (int x = 0; x < dw; ++x) {
            const double fx = std::max(0.0, (x + 0.5) * sw / dw - 0.5);
            const int x0 = std::min(int(fx), sw - 1), x1 = std::min(x0 + 1, sw - 1);
            const double tx = fx - x0;
            // The four neighbours are read from a tightly packed source of sw * 4 bytes per row,
            // while the target is reached through Row, which keeps this code independent of its
            // stride.
            const std::uint8_t* p00 = &src.bgra[(std::size_t(y0) * sw + x0) * 4];
            const std::uint8_t* p01 = &src.bgra[(std::size_t(y0) * sw + x1) * 4];
            const std::uint8_t* p10 = &src.bgra[(std::size_t(y1) * sw + x0) * 4];
            const std::uint8_t* p11 = &src.bgra[(std::size_t(y1) * sw + x1) * 4];
            for (int c = 0; c < 4; ++c) {
                const double top = p00[c] + (p01[c] - p00[c]) * tx;
                const double bottom = p10[c] + (p11[c] - p10[c]) * tx;
                out[x * 4 + c] = std::uint8_t(std::lround(top + (bottom - top) * ty));
            }
        }
    }
}

// A frame drawn into a rectangle of another size (nearest pixel).
void StretchDraw(gfx::Canvas& canvas, const gfx::Image& frame, const RECT& r) {
    // An empty rectangle must leave here, since its height and width are divisors below.
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    gfx::Image scaled;
    if (!scaled.Create(r.Width(), r.Height()))
        return;
    for (int y = 0; y < r.Height(); ++y) {
        // Integer scaling keeps the index inside the frame: for 100 source columns and 50 target
        // columns, the last target column 49 reads column 98.
        const std::uint8_t* in = frame.Row(y * frame.Height() / r.Height());
        std::uint8_t* out = scaled.Row(y);
        for (int x = 0; x < r.Width(); ++x)
            std::memcpy(out + x * 4, in + (x * frame.Width() / r.Width()) * 4, 4);
    }
    canvas.DrawImage(r.left, r.top, scaled);
}

std::string Lang(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

} // namespace

CTemplateGallery* GetEditorGalleryCtrl() {
    return EditorGalleryCtrl();
}
void SetEditorGalleryCtrl(CTemplateGallery* gallery) {
    EditorGalleryCtrl() = gallery;
}

// ======================================================================= container

CPreviewContainer::CPreviewContainer(CTemplateGallery& gallery) : m_Gallery(gallery) {}

// The handle is reported dead before the window is destroyed, so that IsWindowAlive already
// answers no when the workers ask about it.
CPreviewContainer::~CPreviewContainer() {
    m_ToolTips.Detach();
    if (GetSafeHwnd()) {
        m_Gallery.SetWindowAlive(m_hWnd, false);
        DestroyWindow();
    }
}

// The window comes first because the tool tips and the list of live windows both need its handle.
// When creation fails neither is touched, and FillList stops adding groups.
BOOL CPreviewContainer::CreateContainer(wk::Wnd* parent, const RECT& r) {
    if (!CreateEx(0, "QcPreviewContainer", "",
                  wk::WS_CHILD | wk::WS_CLIPSIBLINGS | wk::WS_CLIPCHILDREN | wk::WS_TABSTOP, r,
                  parent, 0))
        return FALSE;
    m_ToolTips.Attach(this, this);
    m_Gallery.SetWindowAlive(m_hWnd, true);
    return TRUE;
}

// Answers the tile index as the tool's id, or -1 for none. Only the tile that the gallery holds as
// hovered can have a tip, and while a clip plays the area shrinks to the caption strip, the bottom
// 22 scaled pixels, so the tip stays off the picture.
INT_PTR CPreviewContainer::OnToolHitTest(POINT point, wk::ToolInfo* ti) {
    const CTemplateGallery::Hover& hover = m_Gallery.GetHoverTile();
    if (hover.container != this || hover.tile < 0 || hover.tile >= int(m_Tiles.size()))
        return -1;
    RECT r = GetTileRect(hover.tile);
    if (m_bPlaying.load())
        r.top = std::max(r.top, r.bottom - Scale(22, DpiY()));
    if (!PtInRect(&r, point))
        return -1;
    if (ti) {
        ti->rect = r;
        ti->text = m_Tiles[std::size_t(hover.tile)].caption;
    }
    return hover.tile;
}

void CPreviewContainer::SetTileSize(Size2 size, bool alsoPreview) {
    m_TileSize = size;
    if (alsoPreview)
        m_PreviewSize = size;
}

// Takes tiles up to the next caption and returns that caption's index, where FillList goes on.
// With caption, a, b, caption, c and a start of 1, it appends a and b and returns 3.
std::size_t CPreviewContainer::AppendTiles(const std::vector<TGalleryItem>& items,
                                           std::size_t start) {
    std::size_t i = start;
    for (; i < items.size() && !(items[i].flags & kGalleryGroup); ++i)
        m_Tiles.push_back(items[i]);
    return i;
}

// Storing the column count changes where GetLogicalTileRect and IndexAt place tiles, so it is done
// for a real layout; CaptionRect asks for the height alone and passes false.
std::pair<int, int> CPreviewContainer::CalcSize(int width, bool storeColumns) {
    const int columns = gallery::ColumnCount(m_TileSize.cx, m_Spacing.cx, width);
    if (storeColumns)
        m_Columns = columns;
    return {width, gallery::GridHeight(m_TileSize, m_Spacing, columns, int(m_Tiles.size()))};
}

// Position in the whole grid of the group, regardless of scrolling. It rests on m_Columns, so
// CalcSize must have stored the columns for the current width.
RECT CPreviewContainer::GetLogicalTileRect(int index) const {
    return gallery::TileRectFromIndex(m_TileSize, m_Spacing, m_Columns, index);
}

// Position in the container's window, which may start partway down the grid. With an offset of
// 100, a tile at grid height 120 is at 20 here; tiles scrolled above the window get negative tops.
RECT CPreviewContainer::GetTileRect(int index) const {
    RECT r = GetLogicalTileRect(index);
    r.top -= m_nOffset;
    r.bottom -= m_nOffset;
    return r;
}

// The inverse of GetTileRect: the offset is added back before the grid is asked. The number of
// tiles is not passed along, so callers must check the index against m_Tiles.
int CPreviewContainer::IndexAt(POINT p) const {
    p.y += m_nOffset;
    return gallery::TileIndexAt(m_TileSize, m_Spacing, m_Columns, p);
}

// The first match wins, and tiles without a node are passed over.
int CPreviewContainer::FindTileBySourceUid(const std::string& uid) const {
    for (std::size_t i = 0; i < m_Tiles.size(); ++i)
        if (m_Tiles[i].node && m_Tiles[i].node->m_SourceUid == uid)
            return int(i);
    return -1;
}

std::string CPreviewContainer::GetTileSourceUid(int index) const {
    if (index < 0 || index >= int(m_Tiles.size()) || !m_Tiles[std::size_t(index)].node)
        return {};
    return m_Tiles[std::size_t(index)].node->m_SourceUid;
}

// The two rectangles belong to different windows, so both are brought to screen coordinates before
// they are compared.
bool CPreviewContainer::IsTileVisible(int index) const {
    if (!GetSafeHwnd() || !m_Gallery.GetSafeHwnd() || !IsWindowVisible())
        return false;
    RECT view{}, tile = GetTileRect(index);
    m_Gallery.GetClientRect(&view);
    m_Gallery.ClientToScreen(&view);
    ClientToScreen(&tile);
    return gallery::RectsOverlap(view, tile);
}

std::pair<int, int> CPreviewContainer::GetVisibleTileRange(bool fullyVisibleOnly) const {
    const int count = int(m_Tiles.size());
    if (!count || !GetSafeHwnd() || !IsWindowVisible())
        return {-1, -1};
    RECT view{}, self{};
    m_Gallery.GetClientRect(&view);
    m_Gallery.ClientToScreen(&view);
    GetWindowRect(&self);
    self.top -= m_nOffset; // the grid's top, above the window when it is scrolled partly away
    // Row height includes the gap below a tile. k is 1 when partly visible rows count and 0 when a
    // row must fit completely; it adds the cut-off row at either end of the sums below.
    const int row = m_TileSize.cy + m_Spacing.cy, k = fullyVisibleOnly ? 0 : 1;
    RECT first = GetTileRect(0), last = GetTileRect(count - 1);
    ClientToScreen(&first);
    ClientToScreen(&last);
    last.left = self.left;
    last.right = self.right;
    if (!gallery::RectsOverlap(first, view) && !gallery::RectsOverlap(last, view))
        return {-1, -1};
    const int d = view.top - self.top;
    if (d <= 0) {
        // The grid begins at or below the view's top, so the first tile is 0. With 3 columns, rows
        // of 93 and 300 pixels down to the view's bottom, partly visible rows give (300 / 93 + 1)
        // * 3 - 1 = 11 and complete rows give 8.
        const int h = view.bottom - self.top;
        if (fullyVisibleOnly && h < row)
            return {-1, -1};
        return {0, std::min(count - 1, (h / row + k) * m_Columns - 1)};
    }
    if (fullyVisibleOnly && d < row)
        return {-1, -1};
    const int r = d / row + (1 - k);
    int firstIndex = r * m_Columns;
    if (firstIndex > count - 1) {
        if (fullyVisibleOnly)
            return {-1, -1};
        firstIndex = count - 1;
    }
    // The rows are counted from row r down to the view's bottom. With 3 columns, rows of 93, 100
    // pixels above the view and a view 300 high, partial counting starts at row 1 and covers 307 /
    // 93 + 1 = 4 rows, tiles 3 to 14. Complete counting starts at row 2 and covers 2 rows, tiles 6
    // to 11.
    const int lastIndex = std::min(
        count - 1, firstIndex + m_Columns * ((view.bottom - r * row - self.top) / row + k) - 1);
    return {firstIndex, lastIndex};
}

// A negative index is ignored, so callers may pass the "no tile" value of the hover state straight
// on. With updateNow the repaint happens before the call returns, as frames of a clip need.
void CPreviewContainer::InvalidateTile(int index, bool updateNow) {
    if (!GetSafeHwnd() || index < 0)
        return;
    const RECT r = GetTileRect(index);
    InvalidateRect(&r, TRUE);
    if (updateNow)
        UpdateWindow();
}

// Bounds the grid index by the number of tiles and then tests the tile's own rectangle, so a point
// in the spacing or beyond the last tile gives -1.
int CPreviewContainer::HitTile(POINT p) const {
    const int index = IndexAt(p);
    if (index < 0 || index >= int(m_Tiles.size()))
        return -1;
    const RECT r = GetTileRect(index);
    return PtInRect(&r, p) ? index : -1;
}

std::string CPreviewContainer::GetToolTipText(POINT p) const {
    const int index = HitTile(p);
    return index < 0 ? std::string() : m_Tiles[std::size_t(index)].caption;
}

// The request names its target by window handle, index and source id instead of pointing at the
// container, so it can wait in a queue while the gallery is filled anew.
TPreviewRequest CPreviewContainer::MakeRequest(int index) const {
    TPreviewRequest r;
    r.window = m_hWnd;
    r.tile = index;
    r.sourceUid = GetTileSourceUid(index);
    r.previewSize = std::make_pair(m_PreviewSize.cx, m_PreviewSize.cy);
    return r;
}

void CPreviewContainer::OnMouseMove(UINT keys, POINT p) {
    if ((keys & wk::MK_LBUTTON) && m_Gallery.GetSafeHwnd()) {
        // The press point is kept in gallery coordinates, so the pointer is converted to them
        // first. The distance is the sum of both axes: with a threshold of 4 pixels, 3 across and
        // 2 down start the drag.
        POINT g = p;
        ClientToScreen(&g);
        m_Gallery.ScreenToClient(&g);
        const POINT down = m_Gallery.m_ButtonDown;
        if (std::abs(g.x - down.x) + std::abs(g.y - down.y) > Scale(4, DpiX()) &&
            !m_Gallery.GetSelection().empty()) {
            m_Gallery.DragSelectedTemplates();
            return;
        }
    }
    const int index = IndexAt(p);
    const RECT tile = GetTileRect(index);
    // A copy, since SetHoverTile overwrites the gallery's state below and the comparisons need the
    // tile hovered before this move.
    const CTemplateGallery::Hover hover = m_Gallery.GetHoverTile();
    if (hover.container && (hover.container != this || hover.tile != index))
        hover.container->InvalidateTile(hover.tile);
    const RECT menu = m_Gallery.GetTileZoneRect(tile, gallery::kZoneMenu);
    const bool overMenu = PtInRect(&menu, p) != FALSE;
    const bool inTile = index >= 0 && index < int(m_Tiles.size()) && PtInRect(&tile, p);
    if (inTile && m_Tiles[std::size_t(index)].node) {
        const RECT fav = m_Gallery.GetTileZoneRect(tile, gallery::kZoneFavourite);
        wk::SetCursor(wk::LoadCursor(PtInRect(&fav, p) ? wk::IDC_HAND : wk::IDC_ARROW));
    }
    // Still the same grid cell: either the pointer crossed the edge of the menu button, or it
    // moved into the spacing beside the tile, which ends the hover.
    if (hover.container == this && hover.tile == index && index >= 0) {
        if (inTile) {
            if (overMenu != hover.overMenu)
                m_Gallery.SetHoverTile(this, index, overMenu);
        } else {
            const auto [previous, changed] = m_Gallery.SetHoverTile(this, -1, false);
            (void)previous;
            if (!changed)
                InvalidateTile(index);
        }
    } else if (inTile) {
        const auto [previous, changed] = m_Gallery.SetHoverTile(this, index, overMenu);
        (void)previous;
        SetPlaying(false);
        const TGalleryItem& item = m_Tiles[std::size_t(index)];
        const std::string video =
            item.node ? catalogue::GetVideoCachePath(item.node->m_SourceUid) : std::string();
        const bool cached = FileExists(video);
        // A user template without a cached clip has nothing to fetch, so no request goes out for
        // it. FindContainerPtr serves as a membership test: a container that FillList has retired
        // is no longer found and sends nothing.
        if (!((item.flags & kGalleryUser) && !cached) && m_Gallery.FindContainerPtr(this)) {
            const TPreviewRequest r = MakeRequest(index);
            m_Gallery.OnPreviewRequest(r, cached ? PRK_PLAY_VIDEO : PRK_DOWNLOAD_VIDEO);
        }
        // SetHoverTile repaints the tile itself when it reports a change; moving between two tiles
        // of one container is usually not reported, so the repaint is made here.
        if (!changed)
            InvalidateTile(index);
    } else {
        m_Gallery.SetHoverTile(this, -1, false);
    }
    // The leave notice is asked for once per visit; OnMouseLeave clears the flag so that the next
    // move asks again.
    if (!m_bTracking) {
        m_bTracking = true;
        wk::TrackMouseEvent(m_hWnd, wk::TME_LEAVE);
    }
}

// The hover is read before it is cleared, because the tile that loses it still has to be
// repainted. In single-item mode the clip is not stopped, as it plays there without a pointer on
// the tile.
void CPreviewContainer::OnMouseLeave() {
    m_bTracking = false;
    const CTemplateGallery::Hover hover = m_Gallery.GetHoverTile();
    m_Gallery.SetHoverTile(this, -1, false);
    if (hover.container != this || hover.tile < 0)
        return;
    if (!m_Gallery.IsSingleItemMode())
        m_Gallery.OnPreviewRequest(TPreviewRequest{}, PRK_STOP_VIDEO);
    SetPlaying(false);
    InvalidateTile(hover.tile);
}

// Handles both halves of a click. A press first records the drag origin and moves the focus to the
// gallery, then offers the click to the menu button, which uses it up when it was hit. A press on
// the star toggles the favourite and still goes on to OnTileClick as an ordinary click.
void CPreviewContainer::OnButton(bool pressed, UINT keys, POINT p) {
    const int index = HitTile(p);
    if (pressed) {
        POINT g = p;
        ClientToScreen(&g);
        m_Gallery.ScreenToClient(&g);
        m_Gallery.m_ButtonDown = g;
        m_Gallery.SetFocus();
        // The menu button opens the tile menu.
        if (index >= 0 && m_Gallery.ShowTileMenu(g, keys, true))
            return;
    }
    if (pressed && index >= 0) {
        const RECT fav = m_Gallery.GetTileZoneRect(GetTileRect(index), gallery::kZoneFavourite);
        const TGalleryItem& item = m_Tiles[std::size_t(index)];
        if (PtInRect(&fav, p) && item.node) {
            if (CTemplatesPane* pane = m_Gallery.GetOwnerPane()) {
                TemplateRef node = item.node;
                if (settings::GetAppSettingsPointer() &&
                    settings::GetAppSettings().IsFavorite(*node))
                    pane->RemoveFromFavorites({node});
                else
                    pane->AddToFavorites({node});
            }
        }
    }
    m_Gallery.OnTileClick(this, index, index >= 0 ? &m_Tiles[std::size_t(index)] : nullptr, true,
                          keys, pressed);
}

void CPreviewContainer::OnRightButtonDown(UINT keys, POINT p) {
    POINT g = p;
    ClientToScreen(&g);
    m_Gallery.ScreenToClient(&g);
    m_Gallery.SetFocus();
    m_Gallery.ShowTileMenu(g, keys, false);
}

// Comes as a posted message, so the index may be out of date and is checked again. A clip starts
// only if the pointer is still on its tile, otherwise the file just stays in the cache; a picture
// is loaded into the cache and its tile repainted.
void CPreviewContainer::OnFileReady(int index, bool video) {
    if (index < 0 || index >= int(m_Tiles.size()) || !IsTileVisible(index))
        return;
    const TGalleryItem& item = m_Tiles[std::size_t(index)];
    POINT cursor{};
    wk::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const RECT r = GetTileRect(index);
    if (video && item.node && PtInRect(&r, cursor)) {
        SetPlaying(false);
        m_Gallery.OnPreviewRequest(MakeRequest(index), PRK_PLAY_VIDEO);
        return;
    }
    if (video)
        return;
    if (m_Gallery.LoadTilePreview(item, m_PreviewSize))
        InvalidateTile(index);
}

void CPreviewContainer::OnFrameReady(int index, bool next) {
    if (index < 0 || index >= int(m_Tiles.size()))
        return;
    // The old value tells the first frame of a run from the later ones, which decides whether the
    // tool tip must go.
    const bool was = m_bPlaying.exchange(true);
    POINT cursor{};
    wk::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const RECT r = GetTileRect(index);
    const bool hovered =
        m_Gallery.GetHoverTile().container == this && m_Gallery.GetHoverTile().tile == index;
    const bool active = m_Gallery.IsTopLevelActive();
    // Whether the clip may go on. A single-item gallery keeps it in any case. Otherwise the
    // top-level window must be active with the pointer or the hover on the tile, and from the
    // second frame on the tile must also be visible. An inactive window loses its hover and,
    // outside single-item mode, its clip.
    bool keep = m_Gallery.IsSingleItemMode();
    if (active)
        keep = keep || ((!next || IsTileVisible(index)) && (PtInRect(&r, cursor) || hovered));
    else
        m_Gallery.ClearHover();
    if (active && !was && keep) {
        // The clip starts: the tip goes unless the pointer is on the caption strip.
        RECT strip = r;
        strip.top = std::max(strip.top, strip.bottom - Scale(22, DpiY()));
        if (!PtInRect(&strip, cursor))
            m_ToolTips.Hide();
        InvalidateTile(index, true);
        return;
    }
    if (!keep) {
        m_Gallery.OnPreviewRequest(TPreviewRequest{}, PRK_STOP_VIDEO);
        SetPlaying(false);
    }
    InvalidateTile(index, true);
}

void CPreviewContainer::Paint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    // 0xFF000000 stands for "no colour set" and falls back to the dark grey that Initialize uses
    // too.
    const COLORREF back =
        m_Gallery.GetBackColor() == 0xFF000000 ? RGB(0x2B, 0x2B, 0x2B) : m_Gallery.GetBackColor();
    dc.FillSolidRect(dc.m_rcPaint.IsEmpty() ? client : dc.m_rcPaint, back);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SelectFont(GetFont());
    dc.SetTextColor(m_Gallery.GetTextColor());
    const int dpiX = DpiX(), dpiY = DpiY();
    const CTemplateGallery::Hover& hover = m_Gallery.GetHoverTile();
    const RECT area = dc.m_rcPaint.IsEmpty() ? client : dc.m_rcPaint;
    // At least 1, because the next line divides by it. With an offset of 200, a dirty area
    // starting at 10 and rows of 93, painting starts at row 210 / 93 = 2 and skips the rows above.
    const int rowHeight = std::max(1, m_TileSize.cy + m_Spacing.cy);
    const int firstRow = std::max(0, int(area.top + m_nOffset) / rowHeight);
    for (int i = firstRow * m_Columns; i < int(m_Tiles.size()); ++i) {
        const RECT cell = GetTileRect(i);
        // Tiles are laid out row by row, so the first one below the dirty area ends the loop.
        if (cell.top >= area.bottom)
            break;
        if (!gallery::RectsOverlap(cell, area))
            continue;
        const int x = cell.left, y = cell.top;
        const TGalleryItem& item = m_Tiles[std::size_t(i)];
        const bool hovered = hover.container == this && hover.tile == i;
        const RECT picture{x + Scale(2, dpiX), y + Scale(2, dpiY),
                           x + Scale(2, dpiX) + m_PreviewSize.cx,
                           y + Scale(2, dpiY) + m_PreviewSize.cy};
        if (m_Gallery.IsTileSelected(this, i) || hovered) {
            // The highlight's height is made even by adding its lowest bit: 69 becomes 70.
            int h = m_PreviewSize.cy + Scale(4, dpiY);
            h += h & 1;
            dc.FillSolidRect(RECT{x, y, x + m_TileSize.cx, y + h},
                             hovered && !m_Gallery.IsTileSelected(this, i) ? RGB(0x55, 0x55, 0x55)
                                                                           : RGB(0x2E, 0x7D, 0xD2));
        }
        bool drawn = false;
        // The workers are asked for the current frame of this window, so it is drawn on the
        // hovered tile, or on the sole tile in single-item mode. Without a frame yet, drawn stays
        // false and the thumbnail is used.
        if ((hovered || m_Gallery.IsSingleItemMode()) && m_bPlaying.load()) {
            double progress = 0;
            if (PreviewFrame frame = m_Gallery.Workers().GetCurrentFrame(m_hWnd, &progress)) {
                if (frame->Width() == picture.Width())
                    dc.DrawImage(picture.left, picture.top, *frame);
                else
                    StretchDraw(dc, *frame, picture);
                // The progress bar spans the tile less a margin of 4 scaled pixels: halfway
                // through a clip, a tile 116 wide gets 56 pixels at a scale of one.
                const int bw = int(std::lround(progress * (m_TileSize.cx - Scale(4, dpiX))));
                const int top = picture.bottom - Scale(4, dpiY) - 1;
                dc.FillSolidRect(
                    RECT{picture.left + 1, top, picture.left + 1 + bw, top + Scale(4, dpiY)},
                    0xAAAAAA);
                drawn = true;
            }
        }
        // Besides drawing, this call queues the thumbnail's download when the file is missing, so
        // painting is what sets off the loading of tiles in view.
        if (!drawn)
            drawn =
                m_Gallery.DrawTilePreview(item, *this, i, &dc, POINT{picture.left, picture.top});
        // While a clip is on, a missing frame leaves the area as it is instead of flashing the
        // placeholder colour.
        if (!drawn && !m_bPlaying.load())
            dc.FillSolidRect(picture, m_Gallery.GetTileColor((item.flags & 0x01) != 0));
        if (!drawn && (item.flags & kGalleryUser)) {
            RECT t = picture;
            dc.DrawText(m_Gallery.GetUserTemplateCaption(), t,
                        gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
        }
        RECT caption{x + Scale(2, dpiX), y + m_PreviewSize.cy + Scale(4, dpiY),
                     x + m_PreviewSize.cx, y + m_PreviewSize.cy + Scale(22, dpiY)};
        dc.DrawText(item.caption, caption,
                    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX |
                        gfx::DT_END_ELLIPSIS);
        RECT shrunk = picture;
        shrunk.right -= Scale(4, dpiX);
        shrunk.bottom -= Scale(4, dpiY);
        const RECT star = m_Gallery.GetTileZoneRect(
            RECT{x, y, x + m_TileSize.cx, y + m_TileSize.cy}, gallery::kZoneFavourite);
        const gfx::Image& icon = m_Gallery.GetFavouriteIcon((item.flags & kGalleryFavourite) != 0);
        if (!icon.IsNull() && item.node)
            dc.DrawImage(star.left, star.top, icon, nullptr, true);
        if (hovered && m_Gallery.m_nMode == 0) {
            const int s = Scale(4, dpiX) & ~1;
            int left = shrunk.right - Scale(16, dpiX);
            const int top = shrunk.bottom - Scale(12, dpiY);
            // The three dots of the menu button, shown in mode 0 on the hovered tile: a black
            // square with a lighter one inside, which turns white while the pointer is over the
            // button.
            for (int d = 0; d < 3; ++d, left += Scale(5, dpiX)) {
                dc.FillSolidRect(RECT{left, top, left + s, top + s}, 0);
                dc.FillSolidRect(RECT{left + 1, top + 1, left + s - 1, top + s - 1},
                                 hover.overMenu ? 0xFFFFFF : 0xCCCCCC);
            }
        }
    }
}

LRESULT CPreviewContainer::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    const POINT p{wk::GET_X_LPARAM(l), wk::GET_Y_LPARAM(l)};
    switch (msg) {
    case wk::WM_PAINT:
        Paint();
        return 0;
    // Claims the erase as done; Paint fills the background itself, and a separate erase would
    // flicker.
    case wk::WM_ERASEBKGND:
        return 1;
    case wk::WM_MOUSEMOVE:
        OnMouseMove(UINT(w), p);
        m_ToolTips.RelayEvent(msg, w, l);
        return 0;
    case wk::WM_MOUSELEAVE:
        m_ToolTips.Hide();
        OnMouseLeave();
        return 0;
    case wk::WM_LBUTTONDOWN:
        m_ToolTips.RelayEvent(msg, w, l);
        OnButton(true, UINT(w), p);
        return 0;
    case wk::WM_LBUTTONUP:
        OnButton(false, UINT(w), p);
        return 0;
    case wk::WM_RBUTTONDOWN:
        OnRightButtonDown(UINT(w), p);
        return 0;
    case wk::WM_KEYDOWN:
        m_Gallery.OnKey(UINT(w), wk::GetKeyState(wk::VK_CONTROL) < 0);
        return 0;
    // Both preview messages carry the tile index in w. In l, a 1 means a video file for the first
    // message and a following frame for the second.
    case WM_PREVIEW_FILE_READY:
        OnFileReady(int(w), l == 1);
        return 0;
    case WM_PREVIEW_FRAME_READY:
        OnFrameReady(int(w), l == 1);
        return 0;
    default:
        return Wnd::WindowProc(msg, w, l);
    }
}

// ======================================================================= gallery

CTemplateGallery::CTemplateGallery() {
    // These callbacks are all the workers know of the gallery. Most capture this, so the workers
    // must be stopped before the gallery's members go, as the destructor does.
    CPreviewWorkers::Services s;
    s.windowExists = [this](HWND h) { return IsWindowAlive(h); };
    s.post = [](HWND h, UINT m, WPARAM w, LPARAM l) { wk::PostMessage(h, m, w, l); };
    s.tileRect = [this](const TPreviewRequest& r) -> std::optional<catalogue::PreviewRect> {
        // Asked under the queue lock on the user-interface thread (kind 2 only).
        std::shared_ptr<CPreviewContainer> c = FindContainerByWindow(r.window);
        // No rectangle for a container that is gone or hidden, which leaves it to the workers what
        // to do with such a request.
        if (!c || !c->GetSafeHwnd() || !c->IsWindowVisible())
            return std::nullopt;
        RECT t = c->GetTileRect(r.tile);
        c->ClientToScreen(&t);
        return catalogue::PreviewRect{t.left, t.top, t.right, t.bottom};
    };
    // Given in screen coordinates like tileRect above, so that the two can be compared.
    s.visibleRect = [this] {
        RECT v{};
        GetClientRect(&v);
        ClientToScreen(&v);
        return catalogue::PreviewRect{v.left, v.top, v.right, v.bottom};
    };
    // Looks the source up in the owner pane's catalogue and falls back to the one in the
    // application settings when there is no pane or it has no templates yet.
    s.source = [this](const std::string& uid, bool video) {
        CTemplatesPane* pane = GetOwnerPane();
        catalogue::CEffectTemplate* root =
            pane && pane->GetTemplates() ? pane->GetTemplates().Get() : nullptr;
        if (!root && settings::GetAppSettingsPointer())
            root = settings::GetAppSettings().m_TemplateCatalogue.Get();
        return video ? catalogue::GetPreviewVideoSource(root, uid)
                     : catalogue::GetPreviewImageSource(root, uid);
    };
    // A callback in m_Download replaces the whole transfer, and the transfer object is then not
    // used.
    s.download = [this](const std::string& url, const std::atomic<std::uint8_t>* abort,
                        catalogue::SyncWorker* transfer, bool video) {
        if (m_Download)
            return m_Download(url, abort, video);
        // Both kinds end early when their abort byte is set or their transfer is stopped (another
        // tile's clip, or the workers' stop); the second try with the other engine too.
        return catalogue::DownloadPreviewFileAbortable(transfer, url, abort,
                                                       catalogue::PreferredBackend().load());
    };
    s.startTimer = [this] {
        m_bDecoding = true;
        StartAnimationTimer();
    };
    s.killTimer = [this] {
        if (GetAnimationTimerHandle())
            KillTimer(CAnimationTimer::kTimerId);
    };
    m_pWorkers = std::make_unique<CPreviewWorkers>(std::move(s));
    // A starting size; OnSizeChanged fits the number of slots to the view.
    m_Cache.resize(10);
}

// The order matters. The workers stop first, since their callbacks reach into the groups. The
// containers are then released in the body, while the list of live windows and its lock still
// exist, because each container's destructor reports its window through them.
CTemplateGallery::~CTemplateGallery() {
    if (EditorGalleryCtrl() == this)
        EditorGalleryCtrl() = nullptr;
    m_pWorkers->StopWorkers();
    m_pWorkers->ClearPreviewJobs();
    m_Retired.clear();
    m_Groups.clear();
}

BOOL CTemplateGallery::CreateGallery(wk::Wnd* parent, const RECT& r, UINT id) {
    return CreateEx(0, "QcTemplateGallery", "",
                    wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_CLIPSIBLINGS | wk::WS_CLIPCHILDREN |
                        wk::WS_TABSTOP | wk::WS_VSCROLL,
                    r, parent, id);
}

// Has to run before the gallery is filled, as it sets the tile sizes, colours and workers that
// FillList and painting rely on. A background colour set beforehand is kept; the caption and text
// colours are overwritten.
void CTemplateGallery::Initialize() {
    m_UserCaption = Lang("TemplatePreview.UserTemplate", "Custom template");
    const settings::CAppSettings* settings = settings::GetAppSettingsPointer();
    if (settings && settings->m_UseThemeColors) {
        if (m_BackColor == 0xFF000000)
            m_BackColor = settings->m_BackColor;
        m_CaptionColor = settings->m_AccentColor;
        m_TextColor = settings->m_TextColor;
    } else {
        if (m_BackColor == 0xFF000000)
            m_BackColor = RGB(0x2B, 0x2B, 0x2B);
        m_CaptionColor = RGB(0x3C, 0x3F, 0x41);
        m_TextColor = RGB(0xE6, 0xE6, 0xE6);
    }
    SetPreviewSize({112, 64}, true);
    // The tile is made to hold the picture: 112 plus 2 on either side gives 116, and 88 leaves 24
    // below a height of 64 for the top margin and the caption, which Paint puts from 68 to 86.
    SetTileSize({116, 88}, true);
    SetTileSpacing({5, 5}, true);
    // The cache folders (an existing folder is no error).
    const std::string data = catalogue::Environment().userDataFolder;
    if (!data.empty()) {
        std::error_code ec;
        for (const char* sub : {"FileCache/Templates/Thumbnails", "FileCache/Templates/Video"})
            std::filesystem::create_directories(std::filesystem::path(data) / sub, ec);
    }
    // Comes after SetPreviewSize, because the icon size is worked out from the preview height.
    LoadResources();
    // Stopping first means that a second Initialize starts the workers afresh instead of on top of
    // running ones.
    m_pWorkers->StopWorkers();
    if (m_bStartThreads)
        m_pWorkers->Start();
    m_bInitialized = true;
}

void CTemplateGallery::LoadResources() {
    const int side = gallery::CornerIconSide(m_PreviewSize.cy);
    m_CornerIcon = {side, side};
    // One and a half times the normal side: 16 gives 24.
    m_SingleCornerIcon = {side * 3 / 2, side * 3 / 2};
    auto load = [&](const char* name, gfx::Image& out) {
        std::unique_ptr<wk::Icon> icon = LoadSvgIcon(name, side);
        out = icon ? icon->Render(0) : gfx::Image();
    };
    load("IS_FAVORITES", m_NotFavIcon);
    load("ISNOT_FAVORITES", m_FavIcon);
    // With neither icon loaded the corner size becomes zero, which GetTileZoneRect passes on when
    // it works out the zones of a tile.
    if (m_FavIcon.IsNull() && m_NotFavIcon.IsNull())
        m_CornerIcon = m_SingleCornerIcon = {0, 0};
}

void CTemplateGallery::SetPreviewSize(Size2 s, bool scale) {
    m_PreviewSize = scale ? Size2{Scale(s.cx, DpiX()), Scale(s.cy, DpiY())} : s;
}
void CTemplateGallery::SetTileSize(Size2 s, bool scale) {
    m_TileSize = scale ? Size2{Scale(s.cx, DpiX()), Scale(s.cy, DpiY())} : s;
    // Odd sizes are rounded up to even ones after scaling, so 117 becomes 118.
    m_TileSize.cx += m_TileSize.cx & 1;
    m_TileSize.cy += m_TileSize.cy & 1;
}
void CTemplateGallery::SetTileSpacing(Size2 s, bool scale) {
    m_Spacing = scale ? Size2{Scale(s.cx, DpiX()), Scale(s.cy, DpiY())} : s;
}

int CTemplateGallery::GetColumnCount(int width) const {
    return gallery::ColumnCount(m_TileSize.cx, m_Spacing.cx, width);
}

int CTemplateGallery::GetWidth() const {
    RECT r{};
    if (GetSafeHwnd())
        GetClientRect(&r);
    return r.Width();
}

int CTemplateGallery::CaptionHeight() const {
    return Scale(24, DpiY());
}

CPreviewContainer* CTemplateGallery::GetContainer(int group) const {
    return group >= 0 && group < int(m_Groups.size()) ? m_Groups[std::size_t(group)].container.get()
                                                      : nullptr;
}
bool CTemplateGallery::IsGroupExpanded(int group) const {
    return group >= 0 && group < int(m_Groups.size()) && m_Groups[std::size_t(group)].expanded;
}

int CTemplateGallery::GroupIndex(const CPreviewContainer* c) const {
    for (std::size_t i = 0; i < m_Groups.size(); ++i)
        if (m_Groups[i].container.get() == c)
            return int(i);
    return -1;
}

// Hands out shared ownership of a listed container and an empty pointer for any other. The pointer
// is compared and not followed, so this also serves to ask whether a container is still part of
// the gallery.
std::shared_ptr<CPreviewContainer>
CTemplateGallery::FindContainerPtr(const CPreviewContainer* c) const {
    for (const Group& g : m_Groups)
        if (g.container.get() == c)
            return g.container;
    return {};
}

// The handle is tested too, since containers without a window would otherwise match a null handle.
std::shared_ptr<CPreviewContainer> CTemplateGallery::FindContainerByWindow(HWND h) const {
    for (const Group& g : m_Groups)
        if (h && g.container->m_hWnd == h)
            return g.container;
    return {};
}

// In client coordinates after scrolling, so the result may lie above the view. The sum must follow
// the same steps as Layout, or captions and containers drift apart. Scrolled by 50, with captions
// of 24 and a first group 186 high, the second caption starts at -50 + 24 + 186 = 160.
RECT CTemplateGallery::CaptionRect(int group) const {
    RECT client{};
    if (GetSafeHwnd())
        GetClientRect(&client);
    int y = -m_nScroll;
    for (int i = 0; i < int(m_Groups.size()); ++i) {
        if (i == group)
            return RECT{0, y, client.right, y + CaptionHeight()};
        y += CaptionHeight();
        if (m_Groups[std::size_t(i)].expanded)
            y += m_Groups[std::size_t(i)].container->CalcSize(client.right, false).second;
    }
    return RECT{};
}

// Works in two passes: the first measures the content and stores the column counts, the second
// places the windows. The scroll position is clamped between them, as its limit needs the full
// height and the placing needs the final position.
void CTemplateGallery::Layout() {
    if (!GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    int content = 0;
    for (const Group& g : m_Groups) {
        content += CaptionHeight();
        if (g.expanded)
            content += g.container->CalcSize(client.right, true).second;
    }
    m_nContentHeight = content;
    // For a content of 500 and a view of 300 the largest position is 200; a content smaller than
    // the view is pinned to 0.
    m_nScroll = std::clamp(m_nScroll, 0, std::max(0, content - client.bottom));
    int y = -m_nScroll;
    for (const Group& g : m_Groups) {
        y += CaptionHeight();
        if (g.expanded) {
            const auto [w, h] = g.container->CalcSize(client.right, true);
            // Only the part inside the view is a window (a group of thousands of tiles would
            // otherwise be a window of hundreds of thousands of pixels).
            const int top = std::max(y, 0), bottom = std::min<int>(y + h, client.bottom);
            // How much of the grid is hidden above the window. A group starting at -150 with a
            // height of 600 in a view of 400 gets a window from 0 to 400 and an offset of 150,
            // which GetTileRect and IndexAt use to translate.
            g.container->m_nOffset = top - y;
            if (bottom > top) {
                g.container->MoveWindow(0, top, w, bottom - top, TRUE);
                g.container->ShowWindow(wk::SW_SHOW);
                g.container->Invalidate(FALSE);
            } else {
                g.container->ShowWindow(wk::SW_HIDE);
            }
            y += h;
        } else {
            g.container->ShowWindow(wk::SW_HIDE);
        }
    }
    wk::SCROLLINFO si{};
    si.fMask = wk::SIF_RANGE | wk::SIF_PAGE | wk::SIF_POS;
    si.nMin = 0;
    // The range's end is inclusive, hence content - 1; together with the page size, the bar then
    // stops at content minus the view's height.
    si.nMax = std::max(0, content - 1);
    si.nPage = UINT(std::max<LONG>(0, client.bottom));
    si.nPos = m_nScroll;
    SetScrollInfo(wk::SB_VERT, &si, TRUE);
    Invalidate(TRUE);
}

// Takes any value, also a negative one or one past the end, because Layout clamps it.
void CTemplateGallery::ScrollTo(int y) {
    m_nScroll = y;
    Layout();
}

// Keeps three places in step: the group, the node's m_PreviewExpanded and the badge on the
// folder's row. If the last two were left out, the next list built by the pane would bring back
// the old state. Asking for the state the group already has does nothing.
void CTemplateGallery::ExpandGroup(int group, bool expanded) {
    if (group < 0 || group >= int(m_Groups.size()))
        return;
    Group& g = m_Groups[std::size_t(group)];
    if (g.expanded == expanded)
        return;
    g.expanded = expanded;
    if (CTemplatesPane* pane = GetOwnerPane())
        if (TemplateRef folder = pane->FindTemplate(g.container->m_GroupNodeUid);
            folder && folder->m_PreviewExpanded != expanded) {
            folder->m_PreviewExpanded = expanded;
            // The folder's row shows it too (its badge bits feed the next gallery list).
            if (auto* link = dynamic_cast<CTemplateRowLink*>(folder->m_pRecord.Get());
                link && link->GetRecord())
                if (wk::ReportItem* name = link->GetRecord()->GetItem(kTemplateColumnName))
                    name->SetItemData(expanded ? (name->GetItemData() & ~kBadgePreviewCollapsed)
                                               : (name->GetItemData() | kBadgePreviewCollapsed));
            pane->SetModified();
        }
    Layout();
    UpdateSingleItemPlayback();
}

// Replaces the whole contents, except that an empty list leaves the gallery as it is. What refers
// to the old tiles is dropped first, the old containers are retired, and then a new container is
// made for each group that has tiles.
void CTemplateGallery::FillList(const std::vector<TGalleryItem>& items, int width,
                                bool keepSelection) {
    if (items.empty())
        return;
    // The ids are read before anything is cleared, since the selection refers to tiles by
    // container and index, which mean nothing after the refill.
    std::vector<std::string> remembered =
        keepSelection ? GetSelectedNames() : std::vector<std::string>{};
    // Hover, selection and anchor hold plain container pointers, so they must be emptied before
    // the containers go.
    m_Hover = {};
    m_Selection.clear();
    m_Anchor = {};
    // Cached pictures are keyed by the address of their tile item; a new tile at an old address
    // would otherwise show the wrong picture.
    InvalidateCachedPreviews(nullptr);
    m_nNextSlot = 0;
    m_Retired.clear();
    for (Group& g : m_Groups) {
        if (g.container->GetSafeHwnd()) {
            SetWindowAlive(g.container->m_hWnd, false);
            g.container->ShowWindow(wk::SW_HIDE);
        }
        g.container->m_Tiles.clear();
        // The old containers are kept until a posted task releases them, because a refill can come
        // from a click that one of them is still handling. Their windows are already hidden and
        // reported dead.
        m_Retired.push_back(std::move(g.container));
    }
    m_Groups.clear();
    if (!m_Retired.empty() && GetSafeHwnd())
        PostToUiThread([this] { m_Retired.clear(); });
    m_nScroll = 0;
    if (width <= 0)
        width = 200;
    for (std::size_t i = 0; i < items.size();) {
        const TGalleryItem& head = items[i];
        // A caption opens a group only when it has a node and a tile follows directly. For caption
        // 1, caption 2, a, the first caption is skipped and the second gets the tile; tiles behind
        // a skipped caption are skipped as well.
        const bool opens = (head.flags & kGalleryGroup) && i + 1 < items.size() &&
                           !(items[i + 1].flags & kGalleryGroup) && head.node;
        if (!opens) {
            ++i;
            continue;
        }
        auto c = std::make_shared<CPreviewContainer>(*this);
        c->m_GroupNodeUid = head.node->m_NodeUid;
        // Two items are one caption and one tile. That tile gets the large size, once
        // OnSizeChanged has worked it out for the width.
        if (items.size() == 2 && m_SingleTile && m_SinglePreview) {
            c->SetTileSize(*m_SingleTile, false);
            c->SetPreviewSize(*m_SinglePreview);
        } else {
            c->SetTileSize(m_TileSize, false);
            c->SetPreviewSize(m_PreviewSize);
        }
        c->SetSpacing(m_Spacing);
        i = c->AppendTiles(items, i + 1);
        if (keepSelection)
            SelectNames(c.get(), remembered);
        const auto [w, h] = c->CalcSize(width, true);
        if (GetSafeHwnd()) {
            if (!c->CreateContainer(this, RECT{0, 0, w, std::max(h, 1)}))
                break;
            c->SetFont(GetFont());
        }
        // The collapsed flag of the caption decides whether the group starts open; without the
        // flag it does.
        m_Groups.push_back(Group{head.caption, !(head.flags & kGalleryCollapsed), std::move(c)});
        // The reselection needs the container in the gallery.
        if (keepSelection)
            SelectNames(m_Groups.back().container.get(), remembered);
    }
    // Selections made before the container was listed were made twice: keep each pair once.
    std::vector<TileRef> unique;
    for (const TileRef& t : m_Selection)
        if (std::find(unique.begin(), unique.end(), t) == unique.end())
            unique.push_back(t);
    m_Selection = std::move(unique);
    Layout();
    UpdateSingleItemPlayback();
}

// Fills one group again from the catalogue and keeps its selection by source id. False means the
// folder is gone or has no children left, and the tiles are then untouched. With an empty folder
// id, the group's selection is dropped and the tiles stay.
bool CTemplateGallery::RefreshGroup(CTemplatesPane* pane, CPreviewContainer* c,
                                    const std::string& folderUid) {
    if (!pane)
        pane = GetOwnerPane();
    if (!pane || !c)
        return true;
    const std::vector<std::string> uids = GetSelectedNames(c);
    std::erase_if(m_Selection, [&](const TileRef& t) { return t.container == c; });
    if (!folderUid.empty()) {
        TemplateRef folder = pane->FindTemplate(folderUid);
        if (!folder || folder->m_Children.empty())
            return false;
        // Must come before the tiles are cleared: the cached pictures of this container are
        // recognised by the address range of its current tiles.
        InvalidateCachedPreviews(c);
        c->m_Tiles.clear();
        if (folder->m_Type != catalogue::kTemplateTypeFolder)
            c->m_Tiles.push_back(
                TGalleryItem{folder, Lang("TemplatePreview.DefName", "Default template"),
                             std::uint8_t(folder->GetBadgeFlags(true) & ~kGalleryGroup)});
        for (const TemplateRef& child : folder->m_Children)
            if (child->m_Children.empty())
                c->m_Tiles.push_back(TGalleryItem{child, child->GetLocalizedName(false),
                                                  std::uint8_t(child->GetBadgeFlags(true))});
        SelectNames(c, uids);
        Layout();
    }
    UpdateSingleItemPlayback();
    return true;
}

void CTemplateGallery::UpdateFavoriteMark(const TemplateRef& node) {
    if (!node)
        return;
    // Works on the first tile that carries the source id. The tile has its own copy of the flag,
    // so it must be changed here for the star to be drawn differently.
    int index = -1;
    CPreviewContainer* c = FindTile(node->m_SourceUid, &index);
    if (!c)
        return;
    TGalleryItem& item = c->m_Tiles[std::size_t(index)];
    if (settings::GetAppSettingsPointer() && settings::GetAppSettings().IsFavorite(*node))
        item.flags |= kGalleryFavourite;
    else
        item.flags &= std::uint8_t(~kGalleryFavourite);
    if (m_nMode == 1 || m_nMode == 3)
        node->m_State |= 0x10;
    c->Invalidate(FALSE);
}

void CTemplateGallery::UpdateFavoriteMarks(const std::vector<TemplateRef>& nodes) {
    for (const TemplateRef& n : nodes)
        UpdateFavoriteMark(n);
}

// The running clip is stopped and the queue emptied before the playing flags are reset on the
// containers.
void CTemplateGallery::StopPendingJobs() {
    m_pWorkers->StopAnimation();
    m_pWorkers->ClearPreviewJobs();
    for (const Group& g : m_Groups)
        g.container->SetPlaying(false);
}

void CTemplateGallery::Refresh() {
    Invalidate(TRUE);
    for (const Group& g : m_Groups)
        g.container->Invalidate(TRUE);
}

// In mode 0 the pane is looked up at each call instead of being remembered, so the answer may
// change or turn null between calls and has to be checked.
CTemplatesPane* CTemplateGallery::GetOwnerPane() const {
    if (m_nMode == 0)
        return m_EditorPaneLookup ? m_EditorPaneLookup() : nullptr;
    return m_pOwnerPane;
}

// Resolves the selected tiles again through the pane's catalogue; a tile whose template is no
// longer there is left out. A null result means no pane or no catalogue, with the list empty.
CTemplatesPane* CTemplateGallery::GetSelectedTemplates(std::vector<TemplateRef>& out) const {
    out.clear();
    CTemplatesPane* pane = GetOwnerPane();
    if (!pane || !pane->GetTemplates())
        return nullptr;
    for (const TileRef& t : m_Selection)
        if (TemplateRef n =
                pane->GetTemplates()->FindBySourceUid(t.container->GetTileSourceUid(t.tile)))
            out.push_back(n);
    return pane;
}

// Groups are searched in display order and the first match counts. On a miss the index is set to
// -1, so callers can pass both results on unchecked, as ShowTemplate does.
CPreviewContainer* CTemplateGallery::FindTile(const std::string& uid, int* index) const {
    for (const Group& g : m_Groups)
        if (const int i = g.container->FindTileBySourceUid(uid); i >= 0) {
            if (index)
                *index = i;
            return g.container.get();
        }
    if (index)
        *index = -1;
    return nullptr;
}

void CTemplateGallery::ShowTemplate(const std::string& uid) {
    int index = -1;
    CPreviewContainer* c = FindTile(uid, &index);
    EnsureTileVisible(c, index);
}

// Scrolls as little as needed to bring the tile into view, and does nothing for a container that
// is not in the gallery or a negative tile.
void CTemplateGallery::EnsureTileVisible(CPreviewContainer* c, int tile) {
    const int group = GroupIndex(c);
    if (group < 0 || tile < 0)
        return;
    // Must come first: a collapsed group takes up no height, so the tile would have no place in
    // the content to scroll to.
    if (!m_Groups[std::size_t(group)].expanded)
        ExpandGroup(group, true);
    RECT t = c->GetLogicalTileRect(tile);
    const RECT caption = CaptionRect(group);
    // Adding the scroll position turns view coordinates into content ones: a caption ending at -50
    // with a scroll of 200 and a tile at 300 gives 450.
    const int top = caption.bottom + m_nScroll + t.top,
              bottom = caption.bottom + m_nScroll + t.bottom;
    RECT client{};
    GetClientRect(&client);
    const int margin = Scale(3, DpiY());
    // With a view of 400, a margin of 3 and a tile from 450 to 538, the new position is 541 - 397
    // = 144. Taking the smaller of this and the tile's top keeps the top in view when the tile is
    // taller than the view.
    if (bottom > m_nScroll + client.bottom - margin)
        ScrollTo(std::min(top, bottom + margin - (client.bottom - margin)));
    else if (top < m_nScroll)
        ScrollTo(top);
}

// Decides whether the gallery shows one lone tile, whose clip then plays without a hover: one
// expanded group with one tile that is not a user template. OnShown passes the visibility in,
// because its message arrives before the window's own state has changed.
void CTemplateGallery::UpdateSingleItemPlayback(std::optional<bool> visible) {
    const bool shown = visible ? *visible : (GetSafeHwnd() && IsWindowVisible());
    m_bSingleItemMode = m_bAutoPlay && shown && m_Groups.size() == 1 && m_Groups[0].expanded &&
                        m_Groups[0].container->m_Tiles.size() == 1 &&
                        !(m_Groups[0].container->m_Tiles[0].flags & kGalleryUser);
    if (!m_bSingleItemMode)
        return;
    CPreviewContainer* c = m_Groups[0].container.get();
    // A clip that was asked for earlier is ended before the new request goes out.
    if (m_pWorkers->m_PlayRequested.load())
        m_pWorkers->StopAnimation();
    c->SetPlaying(false);
    const TPreviewRequest r = c->MakeRequest(0);
    OnPreviewRequest(r, FileExists(catalogue::GetVideoCachePath(r.sourceUid)) ? PRK_PLAY_VIDEO
                                                                              : PRK_DOWNLOAD_VIDEO);
}

// The cache is resized only when the wanted number of slots calls for it, since resizing throws
// the pictures away. The large size for a lone tile is worked out at every change of size, so that
// a later FillList finds it ready.
void CTemplateGallery::OnSizeChanged(int width, int height) {
    const int wanted = gallery::WantedCacheSlots(GetColumnCount(width), height, GetRowHeight());
    if (gallery::CacheNeedsRebuild(int(m_Cache.size()), wanted))
        ResizeCache(wanted);
    const gallery::SingleItemSizes single = gallery::ComputeSingleItemSizes(
        width, m_TileSize, m_PreviewSize, m_Spacing, DpiX(), DpiY());
    m_SinglePreview = single.preview;
    m_SingleTile = single.tile;
    if (m_Groups.size() == 1 && m_Groups[0].container->m_Tiles.size() == 1) {
        m_Groups[0].container->SetTileSize(*m_SingleTile, false);
        m_Groups[0].container->SetPreviewSize(*m_SinglePreview);
        // A cached picture is found by its tile alone, without looking at its size, so a picture
        // in the former size would go on being drawn.
        InvalidateCachedPreviews(m_Groups[0].container.get());
    }
    Layout();
}

void CTemplateGallery::OnPreviewRequest(const TPreviewRequest& r, int kind) {
    if (m_bRecordRequests)
        m_SentRequests.emplace_back(kind, r.sourceUid);
    m_pWorkers->OnPreviewRequest(r, kind);
}

void CTemplateGallery::OnAnimationFrame() {
    // True means that the clip is still going and the timer stays.
    if (m_pWorkers->OnTimerTick())
        return;
    // The clip has ended or stopped: the timer goes (the next run starts it again).
    m_bDecoding = false;
    if (GetAnimationTimerHandle())
        KillTimer(CAnimationTimer::kTimerId);
}

// The handle is removed before it is added, so it is listed at most once. The lock is needed
// because the workers ask IsWindowAlive through their windowExists callback.
void CTemplateGallery::SetWindowAlive(HWND h, bool alive) {
    std::lock_guard lock(m_WindowsLock);
    std::erase(m_LiveWindows, h);
    if (alive && h)
        m_LiveWindows.push_back(h);
}

bool CTemplateGallery::IsWindowAlive(HWND h) const {
    std::lock_guard lock(m_WindowsLock);
    return h && std::find(m_LiveWindows.begin(), m_LiveWindows.end(), h) != m_LiveWindows.end();
}

// ---- pictures

void CTemplateGallery::ResizeCache(int slots) {
    std::lock_guard lock(m_CacheLock);
    m_Cache.clear();
    // At least one slot, which keeps the rotation and the index in LoadTilePreview valid.
    m_Cache.resize(std::size_t(std::max(1, slots)));
    m_nNextSlot = 0;
}

// A null container empties the whole cache; otherwise the keys lying within the container's tile
// storage are dropped. That compares addresses, so it must run before the tiles are changed. The
// images stay allocated for the next load.
void CTemplateGallery::InvalidateCachedPreviews(CPreviewContainer* c) {
    std::lock_guard lock(m_CacheLock);
    for (Slot& s : m_Cache) {
        if (!s.key)
            continue;
        if (!c || (s.key >= c->m_Tiles.data() && s.key < c->m_Tiles.data() + c->m_Tiles.size()))
            s.key = nullptr;
    }
}

// Reads and scales a thumbnail into a cache slot, or answers null. DrawTilePreview calls this with
// m_CacheLock held, so the lock must be one that a thread can take twice. The returned picture
// belongs to the slot and lasts until that slot is reused.
const gfx::Image* CTemplateGallery::LoadTilePreview(const TGalleryItem& item, Size2 size) {
    std::lock_guard lock(m_CacheLock);
    if (!item.node || size.cx <= 0 || size.cy <= 0 || m_Cache.empty())
        return nullptr;
    // With all slots in use, the oldest gives way: slots A, B, C become B, C, A, and the last one
    // is written over.
    if (m_nNextSlot >= int(m_Cache.size())) {
        std::rotate(m_Cache.begin(), m_Cache.begin() + 1, m_Cache.end());
        m_nNextSlot = int(m_Cache.size()) - 1;
    }
    Slot& slot = m_Cache[std::size_t(m_nNextSlot)];
    // The key is dropped before the loading starts and set again at the end. A load that fails on
    // the way leaves a slot that matches no tile, and since the slot counter has not moved, the
    // next load uses it again.
    slot.key = nullptr;
    const std::string path = catalogue::FindThumbnailPath(item.node->m_SourceUid);
    std::error_code ec;
    const std::uintmax_t bytes = path.empty() ? 0 : std::filesystem::file_size(path, ec);
    // Covers a missing path, a failed size query, an empty file and one over the size limit before
    // any memory is taken for the data.
    if (ec || bytes == 0 || bytes > kMaxThumbnailBytes)
        return nullptr;
    std::string data(bytes, '\0');
    {
        std::ifstream in(path, std::ios::binary);
        if (!in.read(data.data(), std::streamsize(bytes)))
            return nullptr;
    }
    imgkit::Picture picture;
    // A thumbnail larger than 64 megapixels is refused before any pixel is made.
    if (!imgkit::Decode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), 0, picture,
                        nullptr, std::int64_t(1) << 26))
        return nullptr;
    size.cx = std::min(size.cx, 4096);
    size.cy = std::min(size.cy, 4096);
    // The slot's image is kept when its size already fits, which spares an allocation for tiles of
    // equal size.
    if (slot.image.Width() != size.cx || slot.image.Height() != size.cy)
        if (!slot.image.Create(size.cx, size.cy))
            return nullptr;
    if (picture.width == size.cx && picture.height == size.cy) {
        for (int y = 0; y < size.cy; ++y)
            std::memcpy(slot.image.Row(y), &picture.bgra[std::size_t(y) * size.cx * 4],
                        std::size_t(size.cx) * 4);
    } else {
        ScaleInto(picture, slot.image);
    }
    // The key is the item's address, so it holds as long as the container's tiles are not changed.
    slot.key = &item;
    ++m_nNextSlot;
    return &slot.image;
}

bool CTemplateGallery::DrawTilePreview(const TGalleryItem& item, CPreviewContainer& c, int tile,
                                       gfx::Canvas* canvas, POINT at) {
    if (!item.node)
        return false;
    const std::string path = catalogue::FindThumbnailPath(item.node->m_SourceUid);
    // No file yet: a download is queued, ahead of the others when the tile is hovered, and false
    // lets Paint draw the placeholder. The tile is repainted when the file-ready message arrives.
    // User templates and containers outside the gallery ask for nothing.
    if (path.empty() || !FileExists(path)) {
        if (!(item.flags & kGalleryUser) && FindContainerPtr(&c)) {
            TPreviewRequest r;
            r.window = c.m_hWnd;
            r.tile = tile;
            r.sourceUid = item.node->m_SourceUid;
            const bool hovered = m_Hover.container == &c && m_Hover.tile == tile;
            OnPreviewRequest(r, hovered ? PRK_IMAGE_FIRST : PRK_IMAGE);
        }
        return false;
    }
    // Held from the search to the drawing, so that the slot found cannot be refilled in between.
    std::lock_guard lock(m_CacheLock);
    const gfx::Image* image = nullptr;
    // Slots from m_nNextSlot on have not been filled yet, so the search ends there.
    for (int i = 0; i < m_nNextSlot && i < int(m_Cache.size()); ++i)
        if (m_Cache[std::size_t(i)].key == &item && !m_Cache[std::size_t(i)].image.IsNull()) {
            image = &m_Cache[std::size_t(i)].image;
            break;
        }
    if (!image)
        image = LoadTilePreview(item, c.GetPreviewSize());
    if (!image)
        return false;
    // Without a canvas the call just makes sure that the picture is in the cache.
    if (canvas)
        canvas->DrawImage(at.x, at.y, *image);
    return true;
}

RECT CTemplateGallery::GetTileZoneRect(const RECT& tile, int zone) const {
    return gallery::TileZoneRect(tile, zone, GetCornerIconSize(), DpiX(), DpiY());
}

// ---- selection

bool CTemplateGallery::IsTileSelected(const CPreviewContainer* c, int tile) const {
    return std::any_of(m_Selection.begin(), m_Selection.end(),
                       [&](const TileRef& t) { return t.container == c && t.tile == tile; });
}

// The selection is emptied before the tiles are marked for repainting, so IsTileSelected already
// answers no for them. Callers that go on with a Shift range keep the anchor.
void CTemplateGallery::ClearSelection(bool invalidate, bool clearAnchor) {
    std::vector<TileRef> old;
    old.swap(m_Selection);
    if (invalidate)
        for (const TileRef& t : old)
            t.container->InvalidateTile(t.tile);
    if (clearAnchor)
        m_Anchor = {};
}

// With a container, its ids come in the order they were selected. Without one, the groups are gone
// through in display order, so the result is sorted by group.
std::vector<std::string> CTemplateGallery::GetSelectedNames(const CPreviewContainer* c) const {
    std::vector<std::string> out;
    if (c) {
        for (const TileRef& t : m_Selection)
            if (t.container == c)
                out.push_back(c->GetTileSourceUid(t.tile));
        return out;
    }
    for (const Group& g : m_Groups)
        for (const std::string& uid : GetSelectedNames(g.container.get()))
            out.push_back(uid);
    return out;
}

// Adds to the selection and leaves out tiles already in it, so calling it twice for a listed
// container does no harm.
void CTemplateGallery::SelectNames(CPreviewContainer* c, const std::vector<std::string>& uids) {
    if (!c)
        return;
    for (int i = 0; i < int(c->m_Tiles.size()); ++i)
        if (std::find(uids.begin(), uids.end(), c->GetTileSourceUid(i)) != uids.end() &&
            !IsTileSelected(c, i))
            m_Selection.push_back({c, i});
}

void CTemplateGallery::DeselectNames(const std::vector<std::string>& uids) {
    std::erase_if(m_Selection, [&](const TileRef& t) {
        return std::find(uids.begin(), uids.end(), t.container->GetTileSourceUid(t.tile)) !=
               uids.end();
    });
}

CPreviewContainer* CTemplateGallery::FindSelectedTileContainer(const std::string& uid) const {
    for (const TileRef& t : m_Selection)
        if (t.container->GetTileSourceUid(t.tile) == uid)
            return t.container;
    return nullptr;
}

// Returns the tile hovered before in c, or -1, and whether a change was noted. A move between
// tiles of the same container does not count as one unless the menu state differs too, so the
// caller repaints then. The tile left behind in another container is the caller's to repaint.
std::pair<int, bool> CTemplateGallery::SetHoverTile(CPreviewContainer* c, int tile, bool overMenu) {
    const int previous = m_Hover.container == c ? m_Hover.tile : -1;
    bool changed = overMenu != m_Hover.overMenu;
    if (c != m_Hover.container) {
        if (m_Hover.container && m_Hover.tile >= 0)
            changed = true;
        m_Hover.container = c;
    }
    m_Hover.tile = tile;
    m_Hover.overMenu = overMenu;
    if (changed && c)
        c->InvalidateTile(tile);
    return {previous, changed};
}

void CTemplateGallery::SendAction(std::uint8_t action, bool selectionChanged, bool tileClick,
                                  TemplateRef node) {
    settings::CAppSettings* s = settings::GetAppSettingsPointer();
    // With nobody listening, the action is not even put together.
    if (!m_OnTemplateAction && (!s || s->Signals().m_TemplateAction.empty()))
        return;
    structSignalTemplateAction a;
    a.nMode = m_nMode;
    a.nAction = action;
    a.bSelectionChanged = selectionChanged ? 1 : 0;
    a.bTileClick = tileClick ? 1 : 0;
    a.pTemplate = std::move(node);
    if (m_OnTemplateAction)
        m_OnTemplateAction(a);
    if (s)
        s->Signals().m_TemplateAction(this, a);
}

// Reported in modes 1 and 3 only. The template sent is that of the last entry in the selection, or
// null when nothing is selected.
void CTemplateGallery::SendSelectionChanged() {
    if (m_nMode != 1 && m_nMode != 3)
        return;
    TemplateRef node;
    if (CTemplatesPane* pane = GetOwnerPane(); pane && pane->GetTemplates() && !m_Selection.empty())
        node = pane->GetTemplates()->FindBySourceUid(
            m_Selection.back().container->GetTileSourceUid(m_Selection.back().tile));
    SendAction(0, true, false, node);
}

// Selects from the anchor to the given tile, starting at the first tile of the first group when
// there is no anchor. Collapsed groups in between are passed over. The anchor itself stays, so
// another Shift click stretches or shrinks the range from the same place.
void CTemplateGallery::SelectRange(CPreviewContainer* c, int tile, bool invalidate) {
    if (m_Groups.empty() || m_Groups[0].container->m_Tiles.empty())
        return;
    TileRef start = m_Anchor.container ? m_Anchor : TileRef{m_Groups[0].container.get(), 0};
    const int from = GroupIndex(start.container), to = GroupIndex(c);
    if (from < 0 || to < 0)
        return;
    ClearSelection(invalidate, false);
    auto add = [&](CPreviewContainer* k, int i) { m_Selection.push_back({k, i}); };
    if (from == to) {
        for (int i = std::min(start.tile, tile); i <= std::max(start.tile, tile); ++i)
            add(c, i);
    } else if (to > from) {
        // Towards a later group: from tile 3 of 5 in group 0 to tile 1 of group 2, this adds 3 and
        // 4 of group 0, group 1 if it is open, and then tiles 1 and 0 of group 2.
        for (int i = start.tile; i < int(start.container->m_Tiles.size()); ++i)
            add(start.container, i);
        for (int g = from + 1; g < to; ++g)
            if (m_Groups[std::size_t(g)].expanded)
                for (int i = 0; i < int(m_Groups[std::size_t(g)].container->m_Tiles.size()); ++i)
                    add(m_Groups[std::size_t(g)].container.get(), i);
        for (int i = tile; i >= 0; --i)
            add(c, i);
    } else {
        for (int i = start.tile; i >= 0; --i)
            add(start.container, i);
        for (int g = from - 1; g > to; --g)
            if (m_Groups[std::size_t(g)].expanded)
                for (int i = 0; i < int(m_Groups[std::size_t(g)].container->m_Tiles.size()); ++i)
                    add(m_Groups[std::size_t(g)].container.get(), i);
        for (int i = tile; i < int(c->m_Tiles.size()); ++i)
            add(c, i);
    }
    if (invalidate)
        for (const TileRef& t : m_Selection)
            t.container->InvalidateTile(t.tile);
}

// Called for the press and for the release, with a null item when no tile was hit. Shift takes
// precedence over Ctrl when both are held.
void CTemplateGallery::OnTileClick(CPreviewContainer* c, int tile, const TGalleryItem* item,
                                   bool invalidate, UINT keys, bool pressed) {
    const bool hit = item && tile != -1;
    const bool shift = (keys & wk::MK_SHIFT) != 0;
    const bool ctrlOnly = (keys & wk::MK_CONTROL) && !shift;
    const bool modifier = shift || ctrlOnly;
    const TileRef pair{c, tile};
    const bool selected = IsTileSelected(c, tile);
    bool reduced = false;
    if (m_nMode == 1 || m_nMode == 3) {
        SendAction(0, false, true, nullptr);
        // The host may have filled the gallery again: the clicked container is gone then.
        if (c && GroupIndex(c) < 0)
            return;
    } else if (m_nMode == 0 && m_ActivatePreviewPane && m_ActivatePreviewPane())
        reduced = true;
    bool changedTile = false;
    // The click that brought the preview pane to the front only adds to or moves the selection
    // when it hits an unselected tile. A tile already selected, or the empty area, leaves
    // everything as it was.
    if (reduced) {
        if (!selected && hit) {
            if (!modifier)
                ClearSelection(invalidate, false);
            if (shift) {
                SelectRange(c, tile, invalidate);
            } else {
                m_Selection.push_back(pair);
                if (pressed)
                    m_Anchor = pair;
            }
            changedTile = true;
        }
    } else if (!modifier && !hit) {
        ClearSelection(invalidate, false);
        SendAction(0, true, false, nullptr);
        return;
    } else if (!modifier) {
        // Pressing a tile that is already selected changes nothing yet, so a drag can take the
        // whole selection along. If no drag follows, the release reduces the selection to this
        // tile.
        if (!(selected && pressed)) {
            ClearSelection(invalidate, false);
            m_Selection.push_back(pair);
            if (pressed)
                m_Anchor = pair;
            changedTile = true;
        }
    } else if (!hit) {
        // Nothing changes.
    } else if (shift) {
        SelectRange(c, tile, invalidate);
    } else if (pressed) {
        // Ctrl toggles on the press. A tile just added becomes the anchor, and by that the release
        // below knows it and leaves it selected.
        if (!selected) {
            m_Selection.push_back(pair);
            m_Anchor = pair;
        } else {
            std::erase(m_Selection, pair);
        }
        changedTile = true;
    } else if (selected && !(m_Anchor == pair)) {
        std::erase(m_Selection, pair);
        changedTile = true;
    }
    if (invalidate && changedTile && c)
        c->InvalidateTile(tile);
    SendSelectionChanged();
}

void CTemplateGallery::OnEmptyAreaClick(bool invalidate) {
    ClearSelection(invalidate, false);
    if (m_nMode == 3)
        SendAction(6, false, false, nullptr);
}

CTemplateGallery::TileRef CTemplateGallery::GetNavigationStart(bool topmost) const {
    if (m_Groups.empty())
        return {};
    if (!m_Selection.empty()) {
        TileRef best = m_Selection.front();
        RECT br{};
        best.container->GetWindowRect(&br);
        for (const TileRef& t : m_Selection) {
            RECT r{};
            t.container->GetWindowRect(&r);
            if (topmost ? r.top < br.top : r.top > br.top)
                best = t, br = r;
        }
        return best;
    }
    // Without a selection the anchor is used. Its container is looked up by address before it is
    // followed, and its tile is checked against the present count. Failing that, the start is the
    // first tile of the first group.
    if (GroupIndex(m_Anchor.container) >= 0 &&
        m_Anchor.tile < int(m_Anchor.container->m_Tiles.size()) && m_Anchor.tile >= 0)
        return m_Anchor;
    CPreviewContainer* first = m_Groups[0].container.get();
    return {first, first->m_Tiles.empty() ? -1 : 0};
}

// Works out the new place in i and tile, then commits it in one spot at the end. Collapsed groups
// are jumped over. Home and End pass a ready tile, which the switch leaves alone.
void CTemplateGallery::MoveFocus(CPreviewContainer* c, int tile, UINT vk) {
    int i = GroupIndex(c);
    if (i < 0 || tile < 0)
        return;
    const int n = int(m_Groups.size());
    auto cont = [&](int g) { return m_Groups[std::size_t(g)].container.get(); };
    auto prevExpanded = [&](int g) {
        for (--g; g >= 0; --g)
            if (m_Groups[std::size_t(g)].expanded)
                return g;
        return -1;
    };
    auto nextExpanded = [&](int g) {
        for (++g; g < n; ++g)
            if (m_Groups[std::size_t(g)].expanded)
                return g;
        return -1;
    };
    int cols = std::max(1, c->GetColumns());
    int last = int(c->m_Tiles.size()) - 1;
    switch (vk) {
    case wk::VK_LEFT:
        // Before a group's first tile comes the last tile of the open group above; in the first
        // group the focus stays at tile 0.
        if (--tile < 0) {
            if (i == 0) {
                tile = 0;
            } else if (const int g = prevExpanded(i); g >= 0) {
                i = g;
                tile = std::max(0, int(cont(g)->m_Tiles.size()) - 1);
            } else {
                return;
            }
        }
        break;
    case wk::VK_RIGHT:
        if (++tile > last) {
            if (i == n - 1) {
                tile = last;
            } else if (const int g = nextExpanded(i); g >= 0) {
                i = g;
                tile = 0;
            } else {
                return;
            }
        }
        break;
    case wk::VK_UP:
        // Keeps the column when entering the group above. With 8 tiles in 3 columns its last row
        // has r = 2, so column 1 lands on 8 - 2 + 1 = 7, and column 2, which that row lacks, also
        // takes the last tile, 7.
        if (tile >= cols) {
            tile -= cols;
        } else if (const int g = prevExpanded(i); g >= 0) {
            const int col = tile % cols, m = int(cont(g)->m_Tiles.size());
            const int cc = std::max(1, cont(g)->GetColumns());
            int r = m % cc;
            if (r == 0)
                r = cc;
            i = g;
            tile = col < r ? m - r + col : m - 1;
        }
        break;
    case wk::VK_DOWN:
        // A tile exists directly below as long as tile + cols does not pass the last one.
        // Otherwise the next open group is entered in the same column, or at its last tile when
        // its first row is shorter; with no such group the focus stays.
        if (tile <= last - cols) {
            tile += cols;
        } else if (const int g = nextExpanded(i); g >= 0) {
            const int col = tile % cols, m = int(cont(g)->m_Tiles.size());
            i = g;
            tile = col < std::min(m, std::max(1, cont(g)->GetColumns())) ? col : m - 1;
        }
        break;
    case wk::VK_NEXT:
    case wk::VK_PRIOR: {
        RECT client{};
        GetClientRect(&client);
        const int col = tile % cols;
        // Holds the index of the row's first tile, not a row number: tile 7 in 3 columns has
        // column 1 and row 6.
        int row = tile - col;
        RECT first = c->GetTileRect(row);
        c->ClientToScreen(&first);
        const bool down = vk == wk::VK_NEXT;
        // The screen height to reach, about one view away less one tile, so that a row of the old
        // page stays in sight.
        const int target =
            down ? first.top + client.bottom - first.Height() : first.bottom - client.bottom;
        // Steps row by row until the target height is passed, moving on to the next open group at
        // either end. Positions are measured again at each step because captions lie between the
        // groups. The counter bounds the loop.
        for (int guard = 0; guard < 100000; ++guard) {
            RECT rr = cont(i)->GetTileRect(row);
            cont(i)->ClientToScreen(&rr);
            if (down ? rr.top >= target : rr.top <= target)
                break;
            row += down ? cols : -cols;
            if (down && row > last) {
                const int g = nextExpanded(i);
                if (g < 0) {
                    row -= cols;
                    break;
                }
                i = g, row = 0, cols = std::max(1, cont(g)->GetColumns()),
                last = int(cont(g)->m_Tiles.size()) - 1;
            } else if (!down && row < 0) {
                const int g = prevExpanded(i);
                if (g < 0) {
                    row = 0;
                    break;
                }
                i = g, cols = std::max(1, cont(g)->GetColumns()),
                last = int(cont(g)->m_Tiles.size()) - 1;
                // The first tile of the last row: with a last index of 7 and 3 columns, 7 - 1 = 6.
                row = std::max(0, last - last % cols);
            }
        }
        // The column is put back at the end, cut to the last tile when the row reached is shorter.
        tile = std::max(0, std::min(row + col, last));
        break;
    }
    default:
        break;
    }
    CPreviewContainer* k = cont(i);
    if (tile < 0 || tile >= int(k->m_Tiles.size()))
        return;
    const TileRef before = m_Anchor;
    ClearSelection(true, true);
    m_Selection.push_back({k, tile});
    m_Anchor = {k, tile};
    // Scrolling is left out when the tile is already completely in view, so the page does not jump
    // at each key.
    const auto [firstVisible, lastVisible] = k->GetVisibleTileRange(true);
    if (tile < firstVisible || tile > lastVisible)
        EnsureTileVisible(k, tile);
    k->InvalidateTile(tile);
    // Listeners hear of it only when the anchor really moved, for example not for Left on the very
    // first tile.
    if (!(before == m_Anchor))
        SendSelectionChanged();
}

// With a selection, this works on the groups it touches: a partly selected one is completed, and a
// fully selected one is cleared. Having 4 of 4 and 2 of 5 selected leaves the first group empty
// and the second with 5. Without a selection, the tiles of all groups are taken, collapsed ones
// included.
void CTemplateGallery::SelectAll() {
    if (!m_Selection.empty()) {
        std::vector<CPreviewContainer*> order;
        for (const TileRef& t : m_Selection)
            if (std::find(order.begin(), order.end(), t.container) == order.end())
                order.push_back(t.container);
        std::vector<TileRef> next;
        for (CPreviewContainer* k : order) {
            const int count = int(k->m_Tiles.size());
            const int selected =
                int(std::count_if(m_Selection.begin(), m_Selection.end(),
                                  [&](const TileRef& t) { return t.container == k; }));
            if (selected == count) {
                k->Invalidate(TRUE);
                continue;
            }
            for (int i = 0; i < count; ++i)
                next.push_back({k, i});
        }
        m_Selection = std::move(next);
    } else {
        for (const Group& g : m_Groups)
            for (int i = 0; i < int(g.container->m_Tiles.size()); ++i)
                m_Selection.push_back({g.container.get(), i});
    }
    for (const TileRef& t : m_Selection)
        t.container->InvalidateTile(t.tile);
}

// Keys that go back ask for the topmost start and keys that go forward for the lowest, so a
// selection over several groups is left on the side of travel. The containers send their key
// messages here too.
void CTemplateGallery::OnKey(UINT vk, bool ctrl) {
    switch (vk) {
    case wk::VK_PRIOR:
    case wk::VK_LEFT:
    case wk::VK_UP: {
        const TileRef s = GetNavigationStart(true);
        MoveFocus(s.container, s.tile, vk);
        return;
    }
    case wk::VK_NEXT:
    case wk::VK_RIGHT:
    case wk::VK_DOWN: {
        const TileRef s = GetNavigationStart(false);
        MoveFocus(s.container, s.tile, vk);
        return;
    }
    case wk::VK_HOME:
        if (!m_Groups.empty() && !m_Groups.front().container->m_Tiles.empty())
            MoveFocus(m_Groups.front().container.get(), 0, vk);
        return;
    case wk::VK_END:
        if (!m_Groups.empty() && !m_Groups.back().container->m_Tiles.empty())
            MoveFocus(m_Groups.back().container.get(),
                      int(m_Groups.back().container->m_Tiles.size()) - 1, vk);
        return;
    case 'A':
        if (ctrl)
            SelectAll();
        return;
    default:
        return;
    }
}

// ---- window

void CTemplateGallery::Paint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, m_BackColor == 0xFF000000 ? RGB(0x2B, 0x2B, 0x2B) : m_BackColor);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SelectFont(GetFont());
    for (int g = 0; g < int(m_Groups.size()); ++g) {
        RECT r = CaptionRect(g);
        // Captions outside the view are not drawn. The space between the captions belongs to the
        // containers, which paint themselves.
        if (r.bottom < 0 || r.top > client.bottom)
            continue;
        RECT bar{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        dc.FillSolidRect(bar, m_CaptionColor);
        // The expand mark: a triangle pointing down (expanded) or right.
        const int cx = bar.left + Scale(10, DpiX()), cy = (bar.top + bar.bottom) / 2,
                  s = Scale(4, DpiX());
        POINT tri[3];
        if (m_Groups[std::size_t(g)].expanded)
            tri[0] = {cx - s, cy - s / 2}, tri[1] = {cx + s, cy - s / 2},
            tri[2] = {cx, cy + s / 2 + 1};
        else
            tri[0] = {cx - s / 2, cy - s}, tri[1] = {cx - s / 2, cy + s},
            tri[2] = {cx + s / 2 + 1, cy};
        dc.SelectPen(gfx::Pen::Solid(m_TextColor));
        dc.SelectBrush(gfx::Brush::Solid(m_TextColor));
        dc.Polygon(tri, 3);
        dc.SetTextColor(m_TextColor);
        RECT text{bar.left + Scale(20, DpiX()), bar.top, bar.right - Scale(20, DpiX()), bar.bottom};
        dc.DrawText(m_Groups[std::size_t(g)].caption, text,
                    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX |
                        gfx::DT_END_ELLIPSIS);
    }
}

LRESULT CTemplateGallery::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_PAINT:
        Paint();
        return 0;
    case wk::WM_ERASEBKGND:
        return 1;
    case wk::WM_SIZE:
        OnSizeChanged(LOWORD(l), HIWORD(l));
        return 0;
    case wk::WM_SHOWWINDOW:
        OnShown(w != 0);
        return Default();
    // Clicks on tiles go to the containers' own windows, so what arrives here is a caption, which
    // opens or closes its group, or the empty area.
    case wk::WM_LBUTTONDOWN: {
        SetFocus();
        const POINT p{wk::GET_X_LPARAM(l), wk::GET_Y_LPARAM(l)};
        for (int g = 0; g < int(m_Groups.size()); ++g) {
            const RECT r = CaptionRect(g);
            if (PtInRect(&r, p)) {
                ExpandGroup(g, !m_Groups[std::size_t(g)].expanded);
                return 0;
            }
        }
        OnEmptyAreaClick(true);
        return 0;
    }
    case wk::WM_KEYDOWN:
        OnKey(UINT(w), wk::GetKeyState(wk::VK_CONTROL) < 0);
        return 0;
    case wk::WM_MOUSEWHEEL: {
        // With Ctrl held the step is a tile row instead of 20 scaled pixels. One notch of 120
        // moves by three steps, 60 pixels at a scale of one, and turning the wheel forward lowers
        // the position.
        const int step = wk::GetKeyState(wk::VK_CONTROL) < 0 ? GetRowHeight() : Scale(20, DpiY());
        ScrollTo(m_nScroll - wk::GET_WHEEL_DELTA_WPARAM(w) / 120 * step * 3);
        return 0;
    }
    case wk::WM_VSCROLL: {
        RECT client{};
        GetClientRect(&client);
        const int step = Scale(20, DpiY());
        switch (LOWORD(w)) {
        case wk::SB_LINEUP:
            ScrollTo(m_nScroll - step);
            break;
        case wk::SB_LINEDOWN:
            ScrollTo(m_nScroll + step);
            break;
        case wk::SB_PAGEUP:
            ScrollTo(m_nScroll - client.bottom);
            break;
        case wk::SB_PAGEDOWN:
            ScrollTo(m_nScroll + client.bottom);
            break;
        case wk::SB_THUMBTRACK:
        case wk::SB_THUMBPOSITION:
            ScrollTo(HIWORD(w));
            break;
        default:
            break;
        }
        return 0;
    }
    default:
        return CAnimatedListBase::WindowProc(msg, w, l);
    }
}

// Hiding ends the timer and resets the play flags, so no clip runs unseen. Showing in mode 0 fills
// the gallery from its pane again, passing false for onlyWhenVisible because the window does not
// count as visible yet; an empty answer keeps the former tiles.
void CTemplateGallery::OnShown(bool shown) {
    if (!shown) {
        if (GetAnimationTimerHandle())
            KillTimer(CAnimationTimer::kTimerId);
        m_pWorkers->m_DecoderRunning = false;
        m_pWorkers->m_PlayRequested = false;
    } else if (m_nMode == 0) {
        if (CTemplatesPane* pane = GetOwnerPane()) {
            RECT r{};
            GetClientRect(&r);
            FillList(pane->BuildGalleryItems(false), r.right, false);
        }
    }
    UpdateSingleItemPlayback(shown);
}

// ---- drags

void CTemplateGallery::DragSelectedTemplates() {
    // Runs a whole drag, from handing the nodes to the pane until the drop is over.
    // EndTemplateDrag follows even when the drag was refused, so the pane does not keep the
    // dragged templates.
    std::vector<TemplateRef> nodes;
    CTemplatesPane* pane = GetSelectedTemplates(nodes);
    if (!pane || nodes.empty())
        return;
    pane->SetGalleryDrag(nodes);
    if (pane->BeginTemplateDrag(true)) {
        wk::DataObject data;
        // The ids are taken from the pane after the drag has begun rather than from the selection,
        // so the data names what the pane really drags. Each id ends with a line feed.
        std::string ids;
        for (const TemplateRef& n : pane->GetDraggedTemplates())
            ids += n->m_NodeUid + '\n';
        data.SetBytes(wk::RegisterClipboardFormat(kTemplateDragFormat), ids);
        PutTemplateIds(data, pane->GetDraggedTemplates());
        wk::DropSource source;
        DWORD effect = 0;
        wk::DoDragDrop(&data, &source, wk::DROPEFFECT_COPY, &effect);
    }
    pane->EndTemplateDrag();
}

// ---- automation

void CTemplateGallery::Describe(CJsonWriter& w) const {
    // Rectangles are given in screen coordinates where a window exists and otherwise stay in
    // client coordinates. Collapsed groups are listed with their tiles too, so a reader must look
    // at the group's expanded value before using a tile's rectangle.
    w.Object("gallery", [&] {
        w.Int("mode", m_nMode);
        if (GetSafeHwnd())
            w.Int("window", static_cast<long long>(m_hWnd));
        w.Array("groups", [&] {
            for (int g = 0; g < int(m_Groups.size()); ++g) {
                const Group& group = m_Groups[std::size_t(g)];
                const CPreviewContainer& c = *group.container;
                w.Object([&] {
                    RECT cap = CaptionRect(g);
                    if (GetSafeHwnd())
                        ClientToScreen(&cap);
                    w.String("caption", group.caption)
                        .Bool("expanded", group.expanded)
                        .Rect("rect", cap);
                    w.Int("window", static_cast<long long>(c.m_hWnd))
                        .Int("columns", c.GetColumns());
                    w.Array("tiles", [&] {
                        for (int i = 0; i < int(c.m_Tiles.size()); ++i) {
                            const TGalleryItem& item = c.m_Tiles[std::size_t(i)];
                            RECT r = c.GetTileRect(i);
                            if (c.GetSafeHwnd())
                                c.ClientToScreen(&r);
                            const std::string uid = c.GetTileSourceUid(i);
                            // "thumbnail" means that a file was found, "default" marks a user
                            // template without one, and "none" is any other tile still lacking its
                            // picture.
                            std::string picture = "none";
                            if (!catalogue::FindThumbnailPath(uid).empty())
                                picture = "thumbnail";
                            else if (item.flags & kGalleryUser)
                                picture = "default";
                            w.Object([&] {
                                w.String("node", item.node ? item.node->m_NodeUid : std::string())
                                    .String("caption", item.caption)
                                    .Rect("rect", r)
                                    .Bool("selected", IsTileSelected(&c, i))
                                    .Bool("hover", m_Hover.container == &c && m_Hover.tile == i)
                                    .String("picture", picture)
                                    .Bool("playing", m_Hover.container == &c && m_Hover.tile == i &&
                                                         c.IsPlaying())
                                    .Bool("favourite", (item.flags & kGalleryFavourite) != 0);
                            });
                        }
                    });
                });
            }
        });
    });
}

} // namespace qc::ui
