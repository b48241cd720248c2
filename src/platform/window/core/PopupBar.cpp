/*
 * Builds and runs a chain of drop-down windows for command bars, and lays out and paints gallery
 * items for them. Opening constructs a popup, whose constructor refreshes control states and
 * computes row rectangles before a window is created and takes the mouse capture. Mouse messages
 * then arrive at whichever popup holds the capture and are passed to the popup under the pointer,
 * by hit tests over the stored rows and cells. A chosen row closes the whole chain before its
 * command runs, while a slider reports positions with the popup still open. One outermost popup is
 * held at namespace level, and each popup owns the child it opened.
 */
#include "platform/window/core/PopupBar.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/Font.h"
#include "platform/gfx/TextRender.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/PaintCanvas.h"

namespace wk {

namespace {

// These sizes are unscaled; they go through ScaleX or ScaleY where they are used, so don't mix
// them directly with client coordinates.
constexpr int kRowHeight = 22;
constexpr int kLabelHeight = 20;
constexpr int kSliderHeight = 24;
constexpr int kGutter = 26;   // icon and check-mark column of item rows
constexpr int kSeparator = 7; // height of a group line
constexpr int kMinWidth = 150;
constexpr int kGalleryLabel = 20; // caption rows inside galleries

constexpr COLORREF kBack = RGB(252, 252, 252);
constexpr COLORREF kGutterBack = RGB(240, 240, 240);
constexpr COLORREF kLine = RGB(213, 213, 213);
constexpr COLORREF kText = RGB(30, 30, 30);
constexpr COLORREF kGrey = RGB(150, 150, 150);
constexpr COLORREF kHotBack = RGB(255, 231, 162);
constexpr COLORREF kHotFrame = RGB(242, 148, 54);
constexpr COLORREF kLabelBack = RGB(221, 231, 238);

// A function-local static is built on first use, so setting a source does not depend on the
// initialization order of other source files.
GalleryPictureSource& PictureSource() {
    static GalleryPictureSource source;
    return source;
}

// Non-owning pointer to the outermost popup. It is kept apart from the owner below so that it can
// be cleared at once while the object itself lives a little longer.
PopupBar*& OpenRoot() {
    static PopupBar* root = nullptr;
    return root;
}

// Owns the outermost popup only; deeper ones belong to their parent's m_Child, so releasing this
// one takes the chain with it.
std::unique_ptr<PopupBar>& OwnedRoot() {
    static std::unique_ptr<PopupBar> root;
    return root;
}

// A caption without its access-key marks.
std::string Plain(const std::string& caption) {
    return gfx::StripPrefix(caption);
}

gfx::Font UiFont(bool bold = false) {
    gfx::Font f;
    f.height = -ScaleY(12);
    if (bold)
        f.weight = gfx::FW_BOLD;
    return f;
}

void Frame(gfx::Canvas& dc, RECT r, COLORREF c) {
    dc.FrameRect(r, gfx::Brush::Solid(c));
}

// Positive amounts move each edge inward; nothing stops the result from turning inside out if they
// exceed the size of the rectangle.
RECT Inset(RECT r, int l, int t, int rr, int b) {
    return RECT{r.left + l, r.top + t, r.right - rr, r.bottom - b};
}

// A picture shrunk (nearest sample) to fit a square of the side, keeping its aspect.
gfx::Image FitPicture(const gfx::Image& from, int side) {
    // The tighter direction decides the scale: a 64x32 picture in a side of 16 gives min(0.25,
    // 0.5) = 0.25, so 16x8. The source must have a non-zero width and height, because both are
    // divisors here.
    const double scale = std::min(double(side) / from.Width(), double(side) / from.Height());
    // At least one pixel each way: 100x2 in a side of 16 would otherwise round down to a height of
    // 0.
    const int w = std::max(1, int(from.Width() * scale)),
              h = std::max(1, int(from.Height() * scale));
    gfx::Image out;
    if (!out.Create(w, h))
        return {};
    // Each target pixel takes one 4-byte source pixel by integer division, so with 32 source rows
    // and 8 target rows, row 3 reads source row 12.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(out.Row(y) + x * 4,
                        from.Row(y * from.Height() / h) + (x * from.Width() / w) * 4, 4);
    return out;
}

} // namespace

void SetGalleryPictureSource(GalleryPictureSource source) {
    PictureSource() = std::move(source);
}

// Flows items left to right with a running x, y and the tallest height of the current row, which
// becomes the step down when the row ends. At 100% scaling, items 30 wide without margins in a
// width of 100 start at 0, 30 and 60; a fourth would end at 120 and wraps. A missing item set or a
// width of zero or less gives no cells.
std::vector<GalleryCell> LayoutGallery(const Gallery& gallery, int width) {
    std::vector<GalleryCell> cells;
    const GalleryItems* items = gallery.GetItems();
    if (!items || width <= 0)
        return cells;
    const SIZE size = items->GetItemSize();
    const RECT m = gallery.GetItemMargins();
    int x = 0, y = 0, rowHeight = 0;
    for (int i = 0; i < items->GetItemCount(); ++i) {
        const GalleryItem* item = items->GetItem(i);
        // Hidden labels get no cell, so a position in the result can differ from the item's index;
        // that is why each cell carries its index.
        if (item->IsLabel()) {
            if (!gallery.GetShowLabels())
                continue;
            // A caption must start on a fresh line, so a row already begun is closed first.
            if (x > 0)
                y += rowHeight, x = 0, rowHeight = 0;
            cells.push_back({i, RECT{0, y, width, y + ScaleY(kGalleryLabel)}});
            y += ScaleY(kGalleryLabel);
            continue;
        }
        // An item set without a width puts one item on each row, as the next item can no longer
        // fit beside it.
        const int w = (size.cx > 0 ? ScaleX(size.cx) : width) + m.left + m.right;
        const int h = ScaleY(item->height > 0 ? item->height : size.cy) + m.top + m.bottom;
        // The test on x keeps an item wider than the gallery on the current empty row instead of
        // stepping down once more before it.
        if (x > 0 && x + w > width)
            y += rowHeight, x = 0, rowHeight = 0;
        // The stored rectangle leaves the margins out, so hits and highlights cover the item and
        // not the space around it, while the flow advances by the full width.
        cells.push_back({i, RECT{x + m.left, y + m.top, x + w - m.right, y + h - m.bottom}});
        x += w;
        rowHeight = std::max(rowHeight, h);
    }
    return cells;
}

// Takes the maximum instead of the last cell, because cells of one row can differ in height:
// bottoms of 40 and then 20 need 40. No cells gives 0.
int GalleryContentHeight(const std::vector<GalleryCell>& cells) {
    int bottom = 0;
    for (const GalleryCell& c : cells)
        bottom = std::max<int>(bottom, c.rect.bottom);
    return bottom;
}

// Labels and colour cells are painted completely and return early. The other kinds share a
// highlight background and then draw as a font face, as plain text, or as a picture with or
// without a caption.
void DrawGalleryItem(gfx::Canvas& dc, const GalleryItems& items, const GalleryItem& item,
                     const RECT& rect, bool selected, bool checked, bool hot,
                     const Gallery* gallery) {
    // The item text of a gallery with text margins or a text format of its own.
    auto drawText = [&](const std::string& text, RECT box, UINT flags) {
        if (gallery) {
            const RECT m = gallery->GetTextMargins();
            box = Inset(box, ScaleX(m.left), ScaleY(m.top), ScaleX(m.right), ScaleY(m.bottom));
            // A format of zero means the gallery sets none, so the caller's flags stay; any other
            // value replaces them entirely.
            if (gallery->GetDefaultTextFormat() != 0)
                flags = gallery->GetDefaultTextFormat();
        }
        dc.DrawText(text, box, flags);
    };
    switch (item.kind) {
    case GalleryItemKind::Label: {
        dc.FillSolidRect(rect, kLabelBack);
        dc.SelectFont(UiFont(true));
        dc.SetTextColor(kText);
        dc.SetBkMode(1);
        RECT text = Inset(rect, ScaleX(6), 0, ScaleX(4), 0);
        dc.DrawText(item.caption, text,
                    gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS |
                        gfx::DT_NOPREFIX);
        return;
    }
    case GalleryItemKind::Color: {
        // The cell less 2 pixels at the sides and at each gap, filled with the colour.
        const RECT cell{rect.left + 2, rect.top + (item.topGap ? 2 : 0), rect.right - 2,
                        rect.bottom - (item.bottomGap ? 2 : 0)};
        // The item keeps red in the high byte while a COLORREF keeps it in the low one, so the
        // channels are taken apart: 0xFF8000 becomes RGB(255, 128, 0).
        const COLORREF c =
            RGB((item.color >> 16) & 0xFF, (item.color >> 8) & 0xFF, item.color & 0xFF);
        dc.FillSolidRect(cell, c);
        // A marked cell gets two nested frames in place of its grid lines. Selected or hot decides
        // the outer colour ahead of checked.
        if (selected || hot || checked) {
            Frame(dc, cell, (selected || hot) ? RGB(0xF2, 0x94, 0x36) : RGB(0xEF, 0x48, 0x10));
            Frame(dc, Inset(cell, 1, 1, 1, 1), RGB(0xFF, 0xE2, 0x94));
        } else {
            // The sides are always ruled, but the top and bottom only where there is a gap, so
            // cells without gaps join into one unbroken column.
            const gfx::Brush grid = gfx::Brush::Solid(RGB(0xC5, 0xC5, 0xC5));
            dc.FillRect(RECT{cell.left, cell.top, cell.left + 1, cell.bottom}, grid);
            dc.FillRect(RECT{cell.right - 1, cell.top, cell.right, cell.bottom}, grid);
            if (item.topGap)
                dc.FillRect(RECT{cell.left, cell.top, cell.right, cell.top + 1}, grid);
            if (item.bottomGap)
                dc.FillRect(RECT{cell.left, cell.bottom - 1, cell.right, cell.bottom}, grid);
        }
        return;
    }
    default:
        break;
    }
    if (selected || hot || checked) {
        // Hot wins over selected and checked for the fill, so the pointer stays visible on an item
        // that is already chosen.
        dc.FillSolidRect(rect, hot ? kHotBack : RGB(252, 213, 140));
        Frame(dc, rect, kHotFrame);
    }
    dc.SetBkMode(1);
    dc.SetTextColor(kText);
    if (item.kind == GalleryItemKind::FontFace) {
        // The face name in its own face, one line, 4 pixels in.
        gfx::Font face;
        // The data field names the face when it is filled; otherwise the caption serves as both
        // the text and the face name.
        face.face = item.data.empty() ? item.caption : item.data;
        face.height = -ScaleY(20); // 15 points
        dc.SelectFont(face);
        RECT text = Inset(rect, ScaleX(4), 0, 2, 0);
        drawText(item.caption, text,
                 gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS |
                     gfx::DT_NOPREFIX);
        return;
    }
    // A picture (when the set has one) above or beside the caption.
    const auto name = items.Images().find(item.image);
    const int height = rect.bottom - rect.top, width = rect.right - rect.left;
    // This also guards the iterator: name->second is read only further down, after the text-only
    // case has returned.
    const bool textOnly = item.image < 0 || name == items.Images().end();
    // Items at least 30 pixels high that have a picture drop their caption, except devices, which
    // keep it at any height.
    const bool pictureOnly = !textOnly && height >= 30 && item.kind != GalleryItemKind::Device;
    dc.SelectFont(UiFont());
    if (textOnly) {
        RECT text = Inset(rect, ScaleX(4), 0, 2, 0);
        drawText(item.caption, text,
                 gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS |
                     gfx::DT_NOPREFIX);
        return;
    }
    const int captionHeight = pictureOnly ? 0 : ScaleY(16);
    // The largest square that leaves 3 pixels at each edge and the caption's height. A device cell
    // of 60x48 at 100% scaling gives min(54, 26) = 26, so the picture starts 17 pixels in, spans 3
    // to 29 down, and the caption begins at 30. The floor of 1 keeps tiny cells valid.
    const int side = std::max(1, std::min(width - 6, height - 6 - captionHeight));
    RECT pic{rect.left + (width - side) / 2, rect.top + 3, rect.left + (width - side) / 2 + side,
             rect.top + 3 + side};
    gfx::Image picture;
    // Pictures are tried in order: pixels made for the item, then the installed source, then the
    // coloured tile when neither yields an image.
    if (const gfx::Image* pixels = FindGalleryPixels(name->second)) {
        // A picture made for the item: at its own size where it fits, centred in the room above
        // the caption.
        const int roomW = std::max(1, width - 6), roomH = std::max(1, height - 6 - captionHeight);
        // A picture that fits is never enlarged; only one too large for the room goes through the
        // shrinking step.
        if (pixels->Width() <= roomW && pixels->Height() <= roomH) {
            picture = *pixels;
            pic.left = rect.left + (width - picture.Width()) / 2;
            pic.top = rect.top + 3 + (roomH - picture.Height()) / 2;
            pic.right = pic.left + picture.Width();
            pic.bottom = pic.top + picture.Height();
        } else {
            picture = FitPicture(*pixels, side);
        }
    } else if (PictureSource()) {
        picture = PictureSource()(name->second, SIZE{side, side});
    }
    if (picture.Width() > 0 && picture.Height() > 0) {
        dc.DrawImage(pic.left, pic.top, picture);
    } else {
        // A tile with the caption's initial in a colour of the picture's name.
        unsigned hash = 2166136261u;
        for (char ch : name->second)
            hash = (hash ^ unsigned(static_cast<unsigned char>(ch))) * 16777619u;
        dc.FillSolidRect(pic,
                         RGB(60 + hash % 140, 80 + (hash >> 8) % 120, 100 + (hash >> 16) % 120));
        dc.SetTextColor(RGB(255, 255, 255));
        dc.SelectFont(UiFont(true));
        RECT letter = pic;
        const std::string& caption = item.caption;
        dc.DrawText(caption.empty() ? std::string("?") : caption.substr(0, 1), letter,
                    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
        // The tile left white and bold selected, and the caption below needs the normal colour and
        // font back.
        dc.SetTextColor(kText);
        dc.SelectFont(UiFont());
    }
    if (!pictureOnly) {
        RECT text{rect.left + 2, pic.bottom + 1, rect.right - 2, rect.bottom - 1};
        drawText(item.caption, text,
                 gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS |
                     gfx::DT_NOPREFIX);
    }
}

WK_BEGIN_MESSAGE_MAP(PopupBar, Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_MOUSEWHEEL()
WK_ON_WM_KEYDOWN()
WK_END_MESSAGE_MAP()

PopupBar::PopupBar(CommandBar& bar, BarControl* owner, HWND notify, PopupBar* parent)
    : m_Bar(bar), m_Owner(owner), m_hNotify(notify), m_ParentBar(parent) {
    // The picture size must be settled before Layout runs, since both the gutter width and the row
    // heights depend on it.
    if (owner && owner->GetPopupIconSize() > 0)
        m_nIconSize = owner->GetPopupIconSize();
    else if (parent)
        m_nIconSize = parent->m_nIconSize;
    // The owner's update handlers give the rows their state (enabled, checked, a gallery's
    // marked item) before they are laid out, as the bars' own controls get it.
    if (Wnd* site = Wnd::FromHandle(notify))
        for (int i = 0; i < bar.GetControlCount(); ++i) {
            BarControl* c = bar.GetControl(i);
            // Controls without an id, and those flagged for manual update, keep the state they
            // already have.
            if (!c || c->GetID() == 0 || (c->GetControlFlags() & BarFlagManualUpdate))
                continue;
            CmdUIState ui;
            ui.m_nID = c->GetID();
            ui.m_pControl = c;
            ui.DoUpdate(site, FALSE);
            // The state is copied only where a handler actually set it, so a control without a
            // handler is not changed.
            if (ui.m_bEnableChanged)
                c->SetEnabled(ui.enabled);
            if (ui.checkSet)
                c->SetCheckState(ui.checked);
        }
    // Comes last because it measures captions and galleries as the handlers left them.
    Layout();
}

// The child goes first: it holds a pointer to this popup, and its window was created with this one
// as owner.
PopupBar::~PopupBar() {
    m_Child.reset();
    if (OpenRoot() == this)
        OpenRoot() = nullptr;
    if (m_hWnd && App::Get()) // none left to destroy the window with once the program ended
        DestroyWindow();
}

// Looks through nested pop-ups as well, so a gallery two levels down makes the outermost one drawn
// too. Hidden controls are skipped together with whatever lies beneath them. The recursion relies
// on command bars not containing one another in a circle.
bool PopupBar::NeedsDrawnPopup(const CommandBar& bar) {
    for (int i = 0; i < bar.GetControlCount(); ++i) {
        BarControl* c = bar.GetControl(i);
        if (!c->IsVisible())
            continue;
        const int t = c->GetType();
        if (t == ControlGallery || t == ControlSlider || t == ControlLabel)
            return true;
        // A caption the control draws itself (a plain menu shows only text).
        if (c->MeasureCaption(UiFont()))
            return true;
        if (t == ControlPopup && c->GetCommandBar() && NeedsDrawnPopup(*c->GetCommandBar()))
            return true;
    }
    return false;
}

PopupBar* PopupBar::Open(BarControl& control, POINT screen, HWND notify) {
    CommandBar* bar = control.GetCommandBar();
    if (!bar)
        return nullptr;
    // The previous chain is closed before the new popup is built, so two outermost popups never
    // exist as open at once.
    CloseAll();
    auto popup = std::make_unique<PopupBar>(*bar, &control, notify);
    // The globals are filled only after the window is up; on failure the local pointer destroys
    // the popup and GetOpen stays null.
    if (!popup->ShowAt(screen))
        return nullptr;
    OwnedRoot() = std::move(popup);
    OpenRoot() = OwnedRoot().get();
    return OpenRoot();
}

PopupBar* PopupBar::GetOpen() {
    return OpenRoot();
}

void PopupBar::CloseAll() {
    // Cleared before anything else, so GetOpen answers null at once although the object may live
    // until the program is idle.
    OpenRoot() = nullptr;
    if (OwnedRoot()) {
        // Destroyed after the current message: the drop-down may be inside its own handler.
        std::shared_ptr<PopupBar> doomed(OwnedRoot().release());
        if (doomed->m_hWnd)
            doomed->ShowWindow(SW_HIDE);
        if (GetCapture() && (GetCapture() == doomed.get() ||
                             (doomed->m_Child && GetCapture() == doomed->m_Child.get())))
            wk::ReleaseCapture();
        if (App* app = App::Get())
            app->CallWhenIdle([doomed] {});
    }
}

// Room for the picture plus 4 pixels at each side. At 100% scaling a 16-pixel picture needs 24, so
// the fixed 26 wins; a 32-pixel one widens the column to 40.
int PopupBar::Gutter() const {
    return std::max(ScaleX(kGutter), m_nIconSize + 8);
}

// Works in two passes, because galleries wrap at the final width and that is known only after
// every visible row has been measured. Rows keep raw control pointers, so the bar must not delete
// its controls while the popup exists.
void PopupBar::Layout() {
    m_Rows.clear();
    const gfx::Font font = UiFont(), bold = UiFont(true);
    int width = ScaleX(kMinWidth);
    for (int i = 0; i < m_Bar.GetControlCount(); ++i) {
        BarControl* c = m_Bar.GetControl(i);
        if (!c->IsVisible())
            continue;
        Row row;
        row.control = c;
        // The first visible row never gets a line above it, even if it begins a group.
        row.separator = c->GetBeginGroup() && !m_Rows.empty();
        switch (c->GetType()) {
        case ControlLabel:
            row.kind = RowKind::Label;
            break;
        case ControlSlider:
            row.kind = RowKind::Slider;
            break;
        case ControlGallery:
            row.kind = RowKind::Gallery;
            break;
        case ControlPopup:
        case ControlButtonPopup:
            // A pop-up control without a command bar has nothing to open and acts as a plain
            // button.
            row.kind = c->GetCommandBar() ? RowKind::Popup : RowKind::Button;
            break;
        case ControlButton:
        case ControlSplitButtonPopup:
        case ControlCheckBox:
        case ControlCustom:
            row.kind = RowKind::Button;
            break;
        default:
            row.kind = RowKind::Other;
            break;
        }
        const gfx::Font& captionFont = c->IsDefaultItem() ? bold : font;
        const std::optional<SIZE> own = c->MeasureCaption(captionFont);
        const SIZE text = own ? *own : gfx::MeasureText(captionFont, Plain(c->GetCaption()));
        row.captionHeight = own ? int(own->cy) : 0;
        // The 30 covers the 4-pixel text inset, the 16-pixel arrow column and the frame; at 100%
        // scaling that leaves 8 pixels spare beside the longest caption.
        width = std::max<int>(width, Gutter() + text.cx + ScaleX(30));
        // The extra 2 pays for the one-pixel frame at each side, as the gallery is laid out at
        // width - 2.
        if (const Gallery* g = AsGallery(c))
            width = std::max<int>(width, ScaleX(g->GetControlSize().cx) + 2);
        m_Rows.push_back(row);
    }
    // Starts inside the top frame pixel. One plain button row at 100% scaling with 16-pixel
    // pictures is 22 high, spans 1 to 23 and gives a window 24 high.
    int y = 1;
    // Cells and scroll offsets run parallel to m_Rows and share its index, so the three must be
    // rebuilt together.
    m_Cells.assign(m_Rows.size(), {});
    m_Scroll.assign(m_Rows.size(), 0);
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        Row& row = m_Rows[i];
        // The separator's space lies above the row's rectangle, so a click on the line hits no
        // row.
        if (row.separator)
            y += ScaleY(kSeparator);
        int h = std::max({ScaleY(kRowHeight), m_nIconSize + 6, row.captionHeight + 4});
        if (row.kind == RowKind::Label)
            h = ScaleY(kLabelHeight);
        else if (row.kind == RowKind::Slider)
            h = ScaleY(kSliderHeight);
        else if (const Gallery* g = AsGallery(row.control)) {
            m_Cells[i] = LayoutGallery(*g, width - 2);
            const int content = GalleryContentHeight(m_Cells[i]);
            // The control's height is an upper limit: longer content scrolls, and shorter content
            // shrinks the row. With no height set the gallery shows in full.
            h = g->GetControlSize().cy > 0 ? std::min(ScaleY(g->GetControlSize().cy), content)
                                           : content;
            h = std::max(h, 1);
        }
        row.rect = RECT{1, y, width - 1, y + h};
        y += h;
    }
    m_Size = SIZE{width, y + 1};
}

BOOL PopupBar::ShowAt(POINT screen) {
    // Kept on the work area: shifted left and up when it would leave it.
    const RECT area = GetPrimaryWorkArea();
    if (area.right > area.left) {
        // With a right edge of 1920 and a width of 200, a popup asked for at 1800 moves to 1720.
        // The maximum keeps the left edge visible if the popup is wider than the area.
        if (screen.x + m_Size.cx > area.right)
            screen.x = std::max<LONG>(area.left, area.right - m_Size.cx);
        if (screen.y + m_Size.cy > area.bottom)
            screen.y = std::max<LONG>(area.top, area.bottom - m_Size.cy);
    }
    Wnd* owner = nullptr;
    if (m_ParentBar)
        owner = m_ParentBar;
    else if (Wnd* site = Wnd::FromHandle(m_hNotify))
        owner = site->GetTopLevelParent();
    const RECT r{screen.x, screen.y, screen.x + m_Size.cx, screen.y + m_Size.cy};
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "wkPopupBar", "", WS_POPUP, r, owner, 0))
        return FALSE;
    // Shown without activation, so the application's window stays the active one while the popup
    // is open.
    ShowWindow(SW_SHOWNOACTIVATE);
    // With the capture, presses outside the popup's window arrive here too, which is how
    // OnLButtonDown learns to close the chain.
    SetCapture();
    return TRUE;
}

int PopupBar::RowAt(POINT pt) const {
    for (size_t i = 0; i < m_Rows.size(); ++i)
        if (PtInRect(&m_Rows[i].rect, pt))
            return int(i);
    return -1;
}

RECT PopupBar::GalleryView(int row) const {
    return m_Rows[size_t(row)].rect;
}

int PopupBar::GalleryItemAt(int row, POINT pt) const {
    if (row < 0 || row >= int(m_Rows.size()) || m_Rows[size_t(row)].kind != RowKind::Gallery)
        return -1;
    const RECT view = GalleryView(row);
    if (!PtInRect(&view, pt))
        return -1;
    // Cells are stored unscrolled and relative to the gallery, so the offset is added back: view
    // top 50, scroll 44 and a point at 60 give a local y of 54.
    const POINT local{pt.x - view.left, pt.y - view.top + m_Scroll[size_t(row)]};
    for (const GalleryCell& c : m_Cells[size_t(row)])
        if (PtInRect(&c.rect, local))
            return c.index;
    return -1;
}

void PopupBar::OpenChild(int row) {
    // Hovering calls this on each mouse move over a pop-up row, so a child already open for the
    // row must be left alone.
    if (m_ChildRow == row && m_Child)
        return;
    CloseChild();
    BarControl* c = m_Rows[size_t(row)].control;
    if (!c->GetEnabled() || !c->GetCommandBar())
        return;
    auto child = std::make_unique<PopupBar>(*c->GetCommandBar(), c, m_hNotify, this);
    // One pixel higher than the row, because a popup's first row begins at y = 1; the two rows
    // then line up.
    POINT at{m_Rows[size_t(row)].rect.right, m_Rows[size_t(row)].rect.top - 1};
    ClientToScreen(&at);
    if (!child->ShowAt(at))
        return;
    m_Child = std::move(child);
    m_ChildRow = row;
    Invalidate(FALSE);
}

void PopupBar::CloseChild() {
    if (!m_Child)
        return;
    m_Child.reset();
    m_ChildRow = -1;
    // The child held the capture while it was open, so this popup takes it back to go on seeing
    // outside clicks.
    if (m_hWnd)
        SetCapture();
}

void PopupBar::Finish(BarControl* control) {
    // Copied because CloseAll gives up the chain and may destroy this object; after it, only
    // locals are used.
    const HWND notify = m_hNotify;
    CloseAll();
    if (control)
        ExecuteControl(notify, control);
}

void PopupBar::SetSliderFrom(int row, POINT pt) {
    BarControl* c = m_Rows[size_t(row)].control;
    const RECT r = m_Rows[size_t(row)].rect;
    const int left = r.left + ScaleX(10), right = r.right - ScaleX(10);
    if (right <= left)
        return;
    // Dragging past either end sticks to that end instead of leaving the range.
    const int x = std::clamp<int>(pt.x, left, right);
    const int range = c->GetRangeMax() - c->GetRangeMin();
    // Half the track is added before the division so the result rounds to the nearest step: on a
    // 100-pixel track with a range of 0 to 10, an offset of 47 gives (470 + 50) / 100 = 5, and 44
    // gives 4. The 64-bit product avoids overflow on large ranges.
    const int pos =
        c->GetRangeMin() +
        int((static_cast<long long>(x - left) * range + (right - left) / 2) / (right - left));
    // Many mouse moves fall on the same step; leaving here keeps the command from running again
    // for each.
    if (pos == c->GetPos())
        return;
    c->SetPos(pos);
    Invalidate(FALSE);
    ExecuteControl(m_hNotify, c, m_hWnd);
}

void PopupBar::Click(POINT pt) {
    const int row = RowAt(pt);
    if (row < 0)
        return;
    BarControl* c = m_Rows[size_t(row)].control;
    if (!c->GetEnabled())
        return;
    switch (m_Rows[size_t(row)].kind) {
    case RowKind::Button:
        // The box is toggled before the command runs, so a handler that reads the control sees the
        // new state.
        if (c->GetType() == ControlCheckBox)
            c->SetChecked(!c->GetChecked());
        Finish(c);
        return;
    case RowKind::Popup:
        OpenChild(row);
        return;
    case RowKind::Slider:
        SetSliderFrom(row, pt);
        return;
    case RowKind::Gallery: {
        Gallery* g = AsGallery(c);
        const int item = GalleryItemAt(row, pt);
        // A refused selection leaves the popup open and runs nothing.
        if (!g || item < 0 || !g->SetSelectedItem(item))
            return;
        g->SetLastClicked(g->GetItems()->GetItem(item)->id);
        // A combo box's gallery makes its choice the combo's text and selection and runs the
        // combo.
        if (m_Owner && m_Owner->GetType() == ControlComboBox && !m_ParentBar && g->GetItems()) {
            // The combo's list has no caption rows, so only non-label items before the choice are
            // counted: with label, A, label, B, choosing B at index 3 gives 1.
            int listIndex = 0;
            for (int i = 0; i < item; ++i)
                if (!g->GetItems()->GetItem(i)->IsLabel())
                    ++listIndex;
            m_Owner->SetEditText(g->GetItems()->GetItem(item)->caption);
            // An item beyond the end of the combo's list still sets the text, but no selection.
            if (listIndex < m_Owner->GetCount())
                m_Owner->SetCurSel(listIndex);
            Finish(m_Owner);
            return;
        }
        Finish(c);
        return;
    }
    default:
        return;
    }
}

PopupBar* PopupBar::BarAtScreen(POINT screen) {
    // The deepest popup is asked first, because a child pushed back onto the work area can cover
    // its parent.
    if (m_Child)
        if (PopupBar* inner = m_Child->BarAtScreen(screen))
            return inner;
    RECT r{};
    if (m_hWnd)
        GetWindowRect(&r);
    return PtInRect(&r, screen) ? this : nullptr;
}

// Climbs to the outermost popup before searching down, so the result does not depend on which
// popup holds the capture. If none is hit, local stays in screen coordinates.
PopupBar* PopupBar::ChainBarAt(POINT pt, POINT& local) {
    POINT screen = pt;
    ClientToScreen(&screen);
    PopupBar* root = this;
    while (root->m_ParentBar)
        root = root->m_ParentBar;
    PopupBar* target = root->BarAtScreen(screen);
    local = screen;
    if (target)
        target->ScreenToClient(&local);
    return target;
}

void PopupBar::OnMouseMove(UINT, POINT pt) {
    // While a slider is dragged, moves belong to it even when the pointer leaves its row or
    // window.
    if (m_Sliding && m_Pressed >= 0) {
        SetSliderFrom(m_Pressed, pt);
        return;
    }
    POINT local{};
    PopupBar* target = ChainBarAt(pt, local);
    if (target && target != this) {
        // The forwarded call finds itself as the target, so it goes no further.
        target->OnMouseMove(0, local);
        return;
    }
    if (!target)
        return;
    const int row = RowAt(pt);
    const int item = GalleryItemAt(row, pt);
    // Repaints only when the row or gallery item under the pointer changes, not on each move.
    if (row != m_Hot || item != m_HotItem) {
        m_Hot = row, m_HotItem = item;
        Invalidate(FALSE);
    }
    if (row >= 0 && m_Rows[size_t(row)].kind == RowKind::Popup)
        OpenChild(row);
}

void PopupBar::OnLButtonDown(UINT, POINT pt) {
    POINT local{};
    PopupBar* target = ChainBarAt(pt, local);
    if (!target) {
        CloseAll(); // a click outside every drop-down
        return;
    }
    if (target != this) {
        // A press in a popup folds away whatever is open beyond it. When this object is one of
        // those children it is destroyed here, so the next statement relies on locals alone.
        target->CloseChild();
        target->OnLButtonDown(0, local);
        return;
    }
    m_Pressed = RowAt(pt);
    if (m_Pressed >= 0 && m_Rows[size_t(m_Pressed)].kind == RowKind::Slider &&
        m_Rows[size_t(m_Pressed)].control->GetEnabled()) {
        m_Sliding = true;
        SetSliderFrom(m_Pressed, pt);
    }
}

void PopupBar::OnLButtonUp(UINT, POINT pt) {
    // Positions were already reported during the drag, so the release just ends it and does not
    // count as a click.
    if (m_Sliding) {
        m_Sliding = false;
        m_Pressed = -1;
        return;
    }
    POINT local{};
    PopupBar* target = ChainBarAt(pt, local);
    if (target && target != this) {
        // A release over another popup of the chain counts as a press there, so a user can press
        // on a parent row, drag into the child and let go on an item.
        target->m_Pressed = target->RowAt(local);
        target->OnLButtonUp(0, local);
        return;
    }
    // Taken out and reset before Click, which may close the chain.
    const int pressed = m_Pressed;
    m_Pressed = -1;
    if (target == this && pressed >= 0 && pressed == RowAt(pt))
        Click(pt);
}

BOOL PopupBar::OnMouseWheel(UINT, short delta, POINT screen) {
    // Wheel messages carry a screen point, unlike the other mouse messages handled here.
    POINT pt = screen;
    ScreenToClient(&pt);
    const int row = RowAt(pt);
    if (row < 0 || m_Rows[size_t(row)].kind != RowKind::Gallery)
        return FALSE;
    const int view = m_Rows[size_t(row)].rect.bottom - m_Rows[size_t(row)].rect.top;
    const int content = GalleryContentHeight(m_Cells[size_t(row)]);
    int& scroll = m_Scroll[size_t(row)];
    // One notch is a delta of 120 and moves by one row height; turning down is negative and so
    // raises the offset. At 100% scaling, content of 300 in a view of 200 goes 0, 22, 44 and stops
    // at 100.
    scroll = std::clamp(scroll - delta / 120 * ScaleY(kRowHeight), 0, std::max(0, content - view));
    Invalidate(FALSE);
    return TRUE;
}

void PopupBar::OnKeyDown(UINT key, UINT, UINT) {
    // Escape closes one level at a time; on the outermost popup it closes the chain.
    if (key == VK_ESCAPE) {
        if (m_ParentBar)
            m_ParentBar->CloseChild();
        else
            CloseAll();
    }
}

void PopupBar::DrawRow(gfx::Canvas& dc, int index) {
    const Row& row = m_Rows[size_t(index)];
    BarControl* c = row.control;
    const bool hot = index == m_Hot && c->GetEnabled();
    dc.SetBkMode(1);
    // The line sits in the middle of the gap: at 100% scaling, a row at 50 has a gap from 43 to 50
    // and the line fills pixel row 46.
    if (row.separator)
        dc.FillSolidRect(RECT{row.rect.left + Gutter(), row.rect.top - ScaleY(kSeparator) / 2 - 1,
                              row.rect.right - 2, row.rect.top - ScaleY(kSeparator) / 2},
                         kLine);
    switch (row.kind) {
    case RowKind::Gallery: {
        const Gallery* g = AsGallery(c);
        const GalleryItems* items = g ? g->GetItems() : nullptr;
        if (!items)
            return;
        const RECT view = GalleryView(index);
        // Clipping keeps items scrolled partly out of view from painting over neighbouring rows;
        // the state is restored before the next row draws.
        const int saved = dc.SaveDC();
        dc.IntersectClipRect(view);
        for (const GalleryCell& cell : m_Cells[size_t(index)]) {
            const GalleryItem* item = items->GetItem(cell.index);
            const RECT r{
                view.left + cell.rect.left, view.top + cell.rect.top - m_Scroll[size_t(index)],
                view.left + cell.rect.right, view.top + cell.rect.bottom - m_Scroll[size_t(index)]};
            if (r.bottom <= view.top || r.top >= view.bottom)
                continue;
            const bool itemHot = hot && cell.index == m_HotItem && !item->IsLabel();
            DrawGalleryItem(dc, *items, *item, r, cell.index == g->GetSelectedItem(),
                            g->IsItemChecked(*item), itemHot, g);
        }
        dc.RestoreDC(saved);
        return;
    }
    case RowKind::Slider: {
        const int mid = (row.rect.top + row.rect.bottom) / 2;
        const int left = row.rect.left + ScaleX(10), right = row.rect.right - ScaleX(10);
        dc.FillSolidRect(RECT{left, mid - 1, right, mid + 2}, RGB(160, 160, 160));
        // At least 1, so a slider whose minimum equals its maximum does not divide by zero.
        const int range = std::max(1, c->GetRangeMax() - c->GetRangeMin());
        const int x = left + int(static_cast<long long>(c->GetPos() - c->GetRangeMin()) *
                                 (right - left) / range);
        const RECT thumb{x - ScaleX(4), mid - ScaleY(7), x + ScaleX(4), mid + ScaleY(7)};
        dc.FillSolidRect(thumb, c->GetEnabled() ? RGB(90, 120, 170) : kGrey);
        Frame(dc, thumb, RGB(60, 60, 60));
        return;
    }
    case RowKind::Label: {
        dc.SelectFont(UiFont(c->IsDefaultItem()));
        dc.SetTextColor(c->GetEnabled() ? kText : kGrey);
        RECT text = Inset(row.rect, ScaleX(8), 0, ScaleX(4), 0);
        dc.DrawText(c->GetCaption(), text,
                    gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
        return;
    }
    default:
        break;
    }
    // The row whose child is open stays highlighted after the pointer has moved into the child.
    if (hot || index == m_ChildRow) {
        dc.FillSolidRect(Inset(row.rect, 1, 0, 1, 0), kHotBack);
        Frame(dc, Inset(row.rect, 1, 0, 1, 0), kHotFrame);
    }
    // The item's picture in the gutter, at the size the drop-down asks for (16 by default).
    const int iconSize = std::min(m_nIconSize, int(row.rect.bottom - row.rect.top) - 2);
    if (!c->GetChecked() && iconSize > 0)
        if (const Icon* icon = ImageManager::Global().GetImage(c->GetIconId(), m_nIconSize)) {
            gfx::Image picture = icon->Render(c->GetEnabled() ? ImageNormal : ImageDisabled);
            // An icon that renders no disabled picture falls back to its normal one, greyed by
            // hand.
            if (picture.Width() <= 0) {
                picture = icon->Render(ImageNormal);
                if (!c->GetEnabled())
                    picture = GreyedPicture(picture);
            }
            if (picture.Width() > 0 && picture.Height() > 0) {
                const int x = row.rect.left + (Gutter() - picture.Width()) / 2;
                const int y = (row.rect.top + row.rect.bottom - picture.Height()) / 2;
                dc.DrawImage(x, y, picture, nullptr, true);
            }
        }
    // The check mark takes the place of the picture, as both use the gutter.
    if (c->GetChecked()) {
        RECT mark{row.rect.left + 4, row.rect.top + 3, row.rect.left + Gutter() - 4,
                  row.rect.bottom - 3};
        Frame(dc, mark, kHotFrame);
        dc.SelectFont(UiFont(true));
        dc.SetTextColor(kText);
        dc.DrawText("v", mark, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    }
    dc.SelectFont(UiFont(c->IsDefaultItem()));
    dc.SetTextColor(c->GetEnabled() ? kText : kGrey);
    RECT text{row.rect.left + Gutter() + 4, row.rect.top, row.rect.right - ScaleX(16),
              row.rect.bottom};
    // A control that draws its own caption reports so by returning true; plain text is the
    // fallback.
    if (!c->DrawCaption(dc, text, UiFont(c->IsDefaultItem()), c->GetEnabled() ? kText : kGrey))
        dc.DrawText(c->GetCaption(), text,
                    gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
    if (row.kind == RowKind::Popup) {
        RECT arrow{row.rect.right - ScaleX(16), row.rect.top, row.rect.right - 2, row.rect.bottom};
        dc.DrawText(">", arrow, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    }
}

void PopupBar::OnPaint() {
    PaintCanvas dc(this);
    ++m_nPaints;
    RECT client;
    GetClientRect(&client);
    // The erase handler paints nothing, so this fill is what clears the old contents before the
    // gutter, frame and rows go on top.
    dc.FillSolidRect(client, kBack);
    dc.FillSolidRect(RECT{1, 1, 1 + Gutter(), client.bottom - 1}, kGutterBack);
    Frame(dc, client, RGB(160, 160, 160));
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        // Galleries and labels span the full width, so the gutter strip beneath them is painted
        // over before the row is drawn.
        if (m_Rows[i].kind == RowKind::Gallery || m_Rows[i].kind == RowKind::Label)
            dc.FillSolidRect(m_Rows[i].rect, kBack);
        DrawRow(dc, int(i));
    }
}

} // namespace wk
