/*
 * Supplies the parameter grid with its button icons, its rows and its change notices. Constructing
 * a grid registers a factory, if none is set yet, through which parameters get their rows as
 * interfaces without knowing the row classes. Creating the window then draws the icons into one
 * strip at the grid's icon size and hands them to the image manager under fixed indexes. In the
 * other direction, a raw notification code and pointer are turned into a notice that speaks of the
 * same interfaces. The highlight colour is shared by the whole process.
 */
#include "ui/propertygrid/PropertyGridEx.h"

#include <algorithm>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/DpiScale.h"
#include "ui/propertygrid/CurvePageRows.h"
#include "ui/propertygrid/CustomItemButton.h"
#include "ui/propertygrid/PropertyGridItemBool.h"
#include "ui/propertygrid/PropertyGridItemColor.h"
#include "ui/propertygrid/PropertyGridItemNumber.h"
#include "ui/propertygrid/PropertyGridItemRect.h"
#include "ui/propertygrid/PropertyGridItemVar.h"

namespace qc::ui {

namespace {

// One value for all grids. Setting it only stores the colour; nothing is repainted here.
COLORREF g_highlight = RGB(0, 102, 204);

// ---- the pictures of the parameters' buttons ----

COLORREF Mix(COLORREF a, COLORREF b, int percentOfB) {
    // Weighted mean in whole percent, rounded down: 0 gives a and 100 gives b. Mixing 30 with 255
    // at 45 gives (1650 + 11475) / 100 = 131.
    auto ch = [&](int x, int y) { return (x * (100 - percentOfB) + y * percentOfB) / 100; };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
               ch(GetBValue(a), GetBValue(b)));
}

// How a picture is toned: as drawn, paler (rows not selected), or grey (read-only).
enum class Tone { Normal, Pale, Grey };

COLORREF Toned(COLORREF c, Tone tone) {
    switch (tone) {
    case Tone::Pale:
        return Mix(c, RGB(255, 255, 255), 45);
    case Tone::Grey: {
        // Brightness weights that add up to 100, so white stays 255. RGB(0, 170, 0) gives 100, and
        // the mix below lifts it to (6000 + 8000) / 100 = 140.
        const int g = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
        return Mix(RGB(g, g, g), RGB(200, 200, 200), 40);
    }
    case Tone::Normal:
        break;
    }
    return c;
}

// The pen stays selected in the canvas afterwards, so a shape drawn next has to choose its own.
void Line(gfx::Canvas& dc, COLORREF c, double w, std::initializer_list<POINT> pts) {
    dc.SelectPen(gfx::Pen::Solid(c, w));
    std::vector<POINT> v(pts);
    dc.Polyline(v.data(), int(v.size()));
}

// One picture: s is the side; coordinates are given on a 16-pixel grid and scaled.
void DrawPicture(gfx::Canvas& dc, int x0, int s, int id, Tone tone) {
    // Only x is shifted by x0, because the pictures stand side by side in one row. Whole-number
    // scaling rounds down: at side 24, x = 5 lands on 7.
    auto P = [&](int x, int y) { return POINT{x0 + x * s / 16, y * s / 16}; };
    auto R = [&](int l, int t, int r, int b) {
        return RECT{x0 + l * s / 16, t * s / 16, x0 + r * s / 16, b * s / 16};
    };
    // A tenth of the side, but at least one pixel, so that lines do not vanish in small icons.
    const double w = std::max(1.0, s / 10.0);
    dc.SetSmoothing(true);
    const COLORREF blue = Toned(RGB(30, 80, 180), tone);
    switch (id) {
    case 100: // constant
        Line(dc, blue, w, {P(2, 8), P(14, 8)});
        break;
    case 101: // linear
        Line(dc, blue, w, {P(2, 13), P(14, 3)});
        break;
    case 102: // along a trajectory
        Line(dc, blue, w, {P(2, 12), P(6, 5), P(10, 10), P(14, 3)});
        break;
    case 103: // along a curve
        dc.SelectPen(gfx::Pen::Solid(blue, w));
        dc.BeginPath();
        dc.PathMoveTo(x0 + 2.0 * s / 16, 12.0 * s / 16);
        dc.PathCurveTo(x0 + 6.0 * s / 16, 0, x0 + 10.0 * s / 16, 16.0 * s / 16, x0 + 14.0 * s / 16,
                       4.0 * s / 16);
        dc.EndPath();
        dc.StrokePath();
        break;
    case 104: // along a Bezier curve: the curve with its handles
        // Draws the plain curve first, in the same tone, so that the thinner handles lie on top of
        // it.
        DrawPicture(dc, x0, s, 103, tone);
        Line(dc, Toned(RGB(200, 60, 0), tone), w / 2, {P(2, 12), P(6, 2)});
        Line(dc, Toned(RGB(200, 60, 0), tone), w / 2, {P(14, 4), P(10, 14)});
        break;
    case 113: // key-point template: a wave
        Line(dc, Toned(RGB(140, 40, 160), tone), w,
             {P(1, 8), P(4, 3), P(7, 8), P(10, 13), P(13, 8), P(15, 5)});
        break;
    case 123: { // previous key
        // No outline: the arrow is just the filled triangle, so its size does not grow with the
        // line width.
        dc.SelectPen(gfx::Pen::Null());
        dc.SelectBrush(gfx::Brush::Solid(Toned(RGB(40, 40, 40), tone)));
        const POINT t[3] = {P(11, 3), P(4, 8), P(11, 13)};
        dc.Polygon(t, 3);
        break;
    }
    case 124: { // next key
        dc.SelectPen(gfx::Pen::Null());
        dc.SelectBrush(gfx::Brush::Solid(Toned(RGB(40, 40, 40), tone)));
        const POINT t[3] = {P(5, 3), P(12, 8), P(5, 13)};
        dc.Polygon(t, 3);
        break;
    }
    case 125:   // set key: a diamond
    case 126: { // remove key: a filled diamond with a cross
        const COLORREF c = Toned(id == 125 ? RGB(0, 150, 60) : RGB(200, 30, 30), tone);
        dc.SelectPen(gfx::Pen::Solid(c, w));
        // The diamond for setting a key is hollow. The one for removing is filled, which gives the
        // white cross below something to stand out from.
        dc.SelectBrush(id == 125 ? gfx::Brush::Null() : gfx::Brush::Solid(c));
        const POINT d[4] = {P(8, 2), P(14, 8), P(8, 14), P(2, 8)};
        dc.Polygon(d, 4);
        if (id == 126) {
            Line(dc, RGB(255, 255, 255), w, {P(6, 6), P(10, 10)});
            Line(dc, RGB(255, 255, 255), w, {P(10, 6), P(6, 10)});
        }
        break;
    }
    case 127: // synchronise: two arrows
        Line(dc, Toned(RGB(230, 120, 0), tone), w, {P(2, 5), P(13, 5), P(10, 2)});
        Line(dc, Toned(RGB(230, 120, 0), tone), w, {P(14, 11), P(3, 11), P(6, 14)});
        break;
    case 240:   // toggle on
    case 241:   // toggle off
    case 242:   // alternate pair: off
    case 243: { // alternate pair: on
        static const COLORREF fills[4] = {RGB(0, 170, 0), RGB(220, 60, 60), RGB(230, 160, 0),
                                          RGB(0, 120, 220)};
        const RECT box = R(1, 1, 15, 15);
        // The fills are in icon order, so the index is the distance from 240. A further toggle
        // picture needs an entry in this table too.
        dc.FillSolidRect(box, Toned(fills[id - 240], tone));
        dc.FrameRect(box, gfx::Brush::Solid(Toned(RGB(60, 60, 60), tone)));
        // The tick belongs to 240 and 243 and the dash to 241 and 242, since the alternate pair
        // lists off before on.
        if (id == 240 || id == 243)
            Line(dc, RGB(255, 255, 255), w * 1.5, {P(4, 8), P(7, 11), P(12, 4)});
        else
            Line(dc, RGB(255, 255, 255), w * 1.5, {P(4, 8), P(12, 8)});
        break;
    }
    default:
        break;
    }
    dc.SetSmoothing(false);
}

// Ties an icon index to the drawing behind it. Several indexes share one drawing and differ only
// in tone.
struct PictureSpec {
    int id;   // the icon index
    int base; // the picture it shows
    Tone tone;
};

// The order sets each picture's place in the strip, and the indexes may have gaps. There are 6 x 2
// + 5 x 2 + 4 x 3 = 34 entries.
std::vector<PictureSpec> PictureList() {
    std::vector<PictureSpec> list;
    for (int id : {100, 101, 102, 103, 104, 113}) {
        list.push_back({id, id, Tone::Normal});
        list.push_back({id + 100, id, Tone::Pale}); // rows not selected
    }
    for (int id = 123; id <= 127; ++id) {
        list.push_back({id, id, Tone::Normal});
        // The pale set follows directly: 123 to 127 become 128 to 132. One more key picture would
        // run into it, so the offset would have to grow as well.
        list.push_back({id + 5, id, Tone::Pale});
    }
    for (int id = 240; id <= 243; ++id) {
        list.push_back({id, id, Tone::Normal});
        list.push_back({id + 5, id, Tone::Pale});
        // Only the toggles have a grey form. Their three groups are 240 to 243, 245 to 248 and 250
        // to 253.
        list.push_back({id + 10, id, Tone::Grey});
    }
    return list;
}

void InstallGridIcons(wk::ImageManager& images, int size) {
    const std::vector<PictureSpec> list = PictureList();
    gfx::Image strip;
    // If the strip cannot be made, the image manager is left as it was and the grid goes on
    // without these icons.
    if (!strip.Create(size * int(list.size()), size))
        return;
    // Zero alpha everywhere, so whatever a picture leaves undrawn stays transparent.
    strip.Fill(0x00000000u);
    std::vector<UINT> ids;
    {
        // The inner block ends the canvas before the strip is passed on, so drawing is finished by
        // then.
        gfx::Canvas dc(strip);
        for (std::size_t i = 0; i < list.size(); ++i) {
            DrawPicture(dc, int(i) * size, size, list[i].base, list[i].tone);
            // Filled in step with the drawing: the n-th index names the n-th square of the strip.
            ids.push_back(UINT(list[i].id));
        }
    }
    images.SetIcons(strip, ids.data(), int(ids.size()));
}

// ---- the factory ----

class CGridItemFactory : public IGridItemFactory {
public:
    IGridItem* CreateItem(const std::string& caption, const std::string& value) override {
        return new CDrawItemValue<CGridPlainItem>(caption, value);
    }
    IGridBoolItem* CreateBoolItem(const std::string& caption, bool value,
                                  std::uint8_t* bound) override {
        return new CDrawItemValue<CPropertyGridItemBool>(caption, value, bound);
    }
    IGridBoolItem* CreateBoolCtrlItem(const std::string& caption, bool value,
                                      std::uint8_t* bound) override {
        return new CDrawItemValue<CPropertyGridItemBoolCtrl>(caption, value, bound);
    }
    IGridKitBoolItem* CreateKitBoolItem(const std::string& caption, bool value) override {
        return new CDrawItemValue<CGridKitBoolItem>(caption, value);
    }
    IGridColorItem* CreateColorItem(bool mainRow, const std::string& caption,
                                    std::uint32_t color) override {
        return new CDrawItemValue<CPropertyGridItemColor>(mainRow, caption, color);
    }
    IGridColorItem* CreateKitColorItem(const std::string& caption, std::uint32_t color) override {
        return new CDrawItemValue<CGridKitColorItem>(caption, color);
    }
    IGridVarItem* CreateVarItem(const GridVarSpec& spec) override {
        return new CDrawItemValue<CPropertyGridItemVar>(spec);
    }
    IGridVarDItem* CreateVarDItem(const GridVarDSpec& spec) override {
        return new CDrawItemValue<CPropertyGridItemVarD>(spec);
    }
    IGridEnumItem* CreateEnumItem(const std::string& caption, int value) override {
        return new CDrawItemValue<CGridEnumItem>(caption, value);
    }
    IGridNumberItem* CreateNumberItem(const std::string& caption, long value) override {
        return new CDrawItemValue<CPropertyGridItemNumber>(caption, value);
    }
    IGridNumberItem* CreateKitNumberItem(const std::string& caption, long value) override {
        return new CDrawItemValue<CGridKitNumberItem>(caption, value);
    }
    IGridDoubleItem* CreateDoubleItem(const std::string& caption, double value) override {
        return new CDrawItemValue<CPropertyGridItemDouble>(caption, value);
    }
    IGridFontItem* CreateFontItem(const std::string& caption, const LOGFONTW& font) override {
        return new CDrawItemValue<CGridFontItem>(caption, font);
    }
    IGridDateItem* CreateDateItem(const std::string& caption, const GridDate& date) override {
        auto* row = new CDrawItemValue<CGridDateItem>(caption);
        // The constructor takes only the caption, so the date is set before the row is handed out.
        row->SetDate(date);
        return row;
    }
    IGridButtonItem* CreateButtonItem(const std::string& caption, int wholeRow,
                                      int latch) override {
        return new CCustomItemButton(caption, wholeRow, latch);
    }
    IGridItem* CreateRectItem(const std::string& caption, const RECT& value) override {
        return new CDrawItemValue<CPropertyGridItemRect>(caption, value);
    }
    IGridItem* CreateSizeItem(const std::string& caption, const SIZE& value) override {
        return new CDrawItemValue<CPropertyGridItemSize>(caption, value);
    }
    int GetPageHeight(int page, int mode) override {
        ICurvePage* p = FindCurvePage(page, mode);
        // An unknown page has height 0, so callers can ask without checking first.
        return p ? p->GetPageHeight() : 0;
    }
    IGridItem* CreatePageRowItem(const GridPageRowSpec& spec) override {
        ICurvePage* page = FindCurvePage(spec.page, spec.mode);
        // Unlike the other row makers, this one can return null, namely when no page matches the
        // page and mode.
        if (!page)
            return nullptr;
        // Page 310 has its own row class; every other page found gets the RGB one.
        if (spec.page == 310)
            return new CCustomHSLVItemDialog(page, spec);
        return new CCustomRGBItemDialog(page, spec);
    }
    IGridItem* CreateNullRowItem(int rowHeight) override { return new CNullItemDialog(rowHeight); }
};

} // namespace

// Returns true only if it has drawn the caption. On false nothing has been drawn, and the caller
// still has to do it.
bool DrawWrappedCaption(wk::PGDrawContext& ctx, const RECT& rc, const wk::PGItem& item) {
    const wk::PGView* view = item.GetView();
    // Wrapping needs a row taller than the standard height, and a row with a window of its own is
    // left alone.
    if (!view || item.GetHeight() <= view->GetRowHeight() || item.GetHostedWindow())
        return false;
    RECT t = rc;
    // Four pixels at 96 DPI, scaled and rounded to the nearest: 6 at 144 DPI.
    t.left += (4 * wk::Dpi().x + 48) / 96;
    const std::string caption = item.GetCaption();
    if (ctx.dc.GetTextExtent(caption).cx <= t.right - t.left)
        return false;
    constexpr UINT kFlags = gfx::DT_WORDBREAK | gfx::DT_NOPREFIX;
    // Measuring overwrites the rectangle it is given, so it works on a copy and t keeps the real
    // bounds.
    RECT measured = t;
    const int height = ctx.dc.DrawText(caption, measured, kFlags | gfx::DT_CALCRECT);
    // Centres the text block: 32 pixels of text in a row of 40 start 4 down. Text taller than the
    // row starts at the top instead of above it.
    t.top += std::max(0, (int(t.bottom - t.top) - height) / 2);
    ctx.dc.DrawText(caption, t, kFlags);
    return true;
}

void SetGridHighlightColor(COLORREF color) {
    g_highlight = color;
}

COLORREF GetGridHighlightColor() {
    return g_highlight;
}

void InstallPropertyGridItems() {
    static CGridItemFactory factory;
    // Can be called any number of times. A factory set earlier stays, and the object services are
    // then not installed from here either.
    if (!GetGridItemFactory()) {
        SetGridItemFactory(&factory);
        InstallObjectGridServices();
    }
}

CPropertyGridEx::CPropertyGridEx() {
    InstallPropertyGridItems();
}

BOOL CPropertyGridEx::Create(const RECT& rect, wk::Wnd* parent, UINT id, DWORD style) {
    if (!wk::PropertyGrid::Create(rect, parent, id, style))
        return FALSE;
    // Comes after the base class has created the window, so a failed creation returns without
    // drawing any icons.
    InstallGridIcons(GetImageManager(), GetIconSize());
    return TRUE;
}

IGridItem* CPropertyGridEx::AddGridCategory(const std::string& caption) {
    // Takes over the reference that the new row starts with instead of adding one. It is dropped
    // on return, so the pointer handed back owns nothing.
    wk::PGItemRef category = wk::PGItemRef::Adopt(new CGridCategoryItem(caption));
    AddCategory(caption, category.Get());
    return dynamic_cast<IGridItem*>(category.Get()); // the grid holds it
}

// The code decides what l points to: a button, an edit record or a row. A new code whose pointer
// is something else needs its own case, because the default reads it as a row.
PropertyChangeNotice MakePropertyChangeNotice(IGrid* grid, WPARAM code, LPARAM l) {
    PropertyChangeNotice notice;
    notice.grid = grid;
    // Without a pointer the notice names only the grid, so item and button must be checked before
    // use.
    if (!l)
        return notice;
    switch (int(code)) {
    case wk::XTP_PGN_INPLACEBUTTONDOWN:
    case wk::XTP_PGN_INPLACEBUTTON_RCLICK: {
        auto* button = reinterpret_cast<wk::PGInplaceButton*>(l);
        notice.button = dynamic_cast<IGridInplaceButton*>(button);
        notice.item = dynamic_cast<IGridItem*>(button->GetItem());
        const int id = button->GetID();
        // Ids from 100 to 1000 are reported as kind -1, so a handler that switches on kind does
        // not take them for a parameter button. Ids such as 7 pass through unchanged.
        notice.kind = id >= 100 && id <= 1000 ? -1 : id;
        break;
    }
    case wk::XTP_PGN_REQUESTEDIT:
    case wk::XTP_PGN_AFTEREDIT:
    case wk::XTP_PGN_CANCELEDIT:
        // Edit notices wrap the row in a record, so the row is one step further away than in the
        // default case.
        notice.item = dynamic_cast<IGridItem*>(reinterpret_cast<wk::PGNotifyEdit*>(l)->item);
        break;
    default:
        notice.item = dynamic_cast<IGridItem*>(reinterpret_cast<wk::PGItem*>(l));
        break;
    }
    return notice;
}

} // namespace qc::ui
