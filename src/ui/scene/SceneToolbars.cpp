/*
 * Describes the scene window's toolbars as a table of command ids, turns the table into bars and
 * controls, and draws one bar as a strip that can be clicked. Filling a bar asks for a plain
 * button per id, and the create-control hook may turn that request into a split button, label,
 * slider or gallery. The strip stores no layout: painting and hit testing both take their
 * rectangles from GetControlRect, which keeps them in step. A click changes little here; it is
 * passed to the parent window as a WM_COMMAND or WM_NOTIFY message.
 */
#include "ui/scene/SceneToolbars.h"

#include <algorithm>

#include "platform/window/core/Gallery.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/Messages.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

using namespace wk;

const std::vector<SceneToolbarSpec>& SceneToolbarSpecs() {
    // Built on the first call and kept for the rest of the run, so the pointers that
    // FindSceneToolbarSpec hands out stay valid. The order of the entries is the order in which
    // BuildSceneToolbars adds the bars.
    static const std::vector<SceneToolbarSpec> specs{
        {kObjectsToolbar,
         "Objects Tools",
         BarDock::Left,
         {ID_TOOLS_SELECTION_TOOL,
          ID_TOOLS_SPRITE_CREATE,
          ID_TOOLS_DUPLICATE_CREATE,
          0,
          ID_TOOLS_POPUP_LINE_CREATE,
          ID_TOOLS_RECTANGLE_CREATE,
          ID_TOOLS_ELLIPSE_CREATE,
          ID_TOOLS_POPUP_FREESHAPE_CREATE,
          0,
          ID_TOOLS_POPUP_TEXT_CREATE,
          ID_TOOLS_SUBTITLE_CREATE,
          ID_TOOLS_TOOLTIP_CREATE,
          0,
          ID_TOOLS_POPUP_CHART_CREATE,
          ID_TOOLS_ANIMATION_CREATE,
          ID_TOOLS_IMAGE_CREATE,
          ID_TOOLS_SOUND_CREATE,
          ID_TOOLS_VIDEO_CREATE,
          0,
          ID_TOOLS_POPUP_AUDIOVISUALIZATION_CREATE,
          ID_GPX_POPUP,
          0,
          ID_TOOLS_SERVICEPOINT_CREATE,
          ID_TOOLS_POPUP_MOVE_CREATE}},
        {kEditingToolbar,
         "Editing Tools",
         BarDock::Top,
         {ID_STANDARD_CUT, ID_STANDARD_COPY, ID_STANDARD_PASTE, ID_STANDARD_DELETE,
          ID_STANDARD_SELECTALL, 0, ID_STANDARD_UNDO, ID_STANDARD_REDO}},
        {kPaperToolbar,
         "Paper Tools",
         BarDock::Top,
         {ID_PAPER_SHOW_OBJECTALIGMENT, ID_PAPER_SNAP_TO_OBJECTS, ID_PAPER_SHOW_GRID,
          ID_PAPER_SNAP_TO_GRID, ID_PAPER_MARGINS, ID_PAPER_RESTRAIN, 0, ID_PAPER_SETTINGS}},
        {kLayoutToolbar,
         "Layout Tools",
         BarDock::Top,
         {ID_LAYOUT_ALIGN_MODE,
          0,
          ID_LAYOUT_LEFT_ALIGN,
          ID_LAYOUT_HCENTER_ALIGN,
          ID_LAYOUT_RIGHT_ALIGN,
          0,
          ID_LAYOUT_TOP_ALIGN,
          ID_LAYOUT_VCENTER_ALIGN,
          ID_LAYOUT_BOTTOM_ALIGN,
          0,
          ID_LAYOUT_MAKE_SAME_WIDTH,
          ID_LAYOUT_MAKE_SAME_HEIGHT,
          ID_LAYOUT_MAKE_SAME_SIZE,
          ID_LAYOUT_MAKE_SAME_POS_SIZE,
          0,
          ID_LAYOUT_UP,
          ID_LAYOUT_DOWN,
          ID_LAYOUT_FRONT,
          ID_LAYOUT_BOTTOM,
          0,
          ID_LAYOUT_GROUPING_GROUPOBJECTS,
          ID_LAYOUT_GROUPING_UNGROUPOBJECTS}},
        {kZoomToolbar, "Zoom Tools", BarDock::Top, {kZoomToScreen, kZoomLabel, kZoomSlider}},
    };
    return specs;
}

std::string SceneToolbarCaption(const SceneToolbarSpec& spec,
                                const std::optional<std::string>& viewMenuItem) {
    // A menu item that exists but has an empty text counts as missing, so the bar still gets a
    // readable caption.
    return viewMenuItem && !viewMenuItem->empty() ? *viewMenuItem : std::string(spec.caption);
}

namespace {
// The list decides, not the name: ID_TOOLS_POPUP_MOVE_CREATE isn't in it and so stays the plain
// button it was asked for as.
bool IsSplitButton(UINT id) {
    switch (id) {
    case ID_TOOLS_POPUP_CHART_CREATE:
    case ID_TOOLS_POPUP_TEXT_CREATE:
    case ID_TOOLS_POPUP_AUDIOVISUALIZATION_CREATE:
    case ID_TOOLS_POPUP_FREESHAPE_CREATE:
    case ID_TOOLS_POPUP_LINE_CREATE:
    case ID_GPX_POPUP:
        return true;
    default:
        return false;
    }
}
} // namespace

const SceneToolbarSpec* FindSceneToolbarSpec(UINT id) {
    for (const SceneToolbarSpec& spec : SceneToolbarSpecs())
        if (spec.id == id)
            return &spec;
    return nullptr;
}

// Split buttons only get another type and leave request.control alone, while the label, the slider
// and the galleries put a finished control into the request.
bool ShapeSceneToolbarControl(CreateControlRequest& request,
                              const std::function<GalleryItems*(UINT)>& itemSet) {
    const int dpi = Dpi().x;
    const UINT id = request.id;
    if (IsSplitButton(id)) {
        request.type = ControlButtonPopup;
        return true;
    }
    if (id == kZoomLabel) {
        // A pop-up of the zoom menu (its first sub-menu, "100%").
        request.type = ControlPopup;
        request.caption = "100%";
        request.control = std::make_unique<BarControl>(request.bar, ControlPopup, id, "100%");
        // Multiplying before dividing keeps the scale in whole numbers: at 144 dpi 50 * 144 / 96
        // gives 75, whereas 144 / 96 on its own would already be cut to 1.
        request.control->SetWidth(50 * dpi / 96);
        return true;
    }
    if (id == kZoomSlider) {
        auto slider = std::make_unique<BarControl>(request.bar, ControlSlider, id, "&Zoom Slider");
        slider->SetWidth(130 * dpi / 96);
        slider->SetRange(0, 1000);
        slider->SetPos(500);
        slider->SetDescription("Zoom");
        request.control = std::move(slider);
        return true;
    }
    if (id == ID_CURVE_LINES || id == ID_FREE_SHAPES) {
        // The main window's curve-line or free-shape set, in a drop-down of 420 x 240.
        auto gallery = std::make_unique<Gallery>(request.bar, id, request.caption);
        gallery->SetResizable(true, true);
        gallery->SetControlSize({420, 240});
        gallery->SetAnimation(settings::GetAppParams().EnableRibbonAnimation != 0);
        if (itemSet)
            gallery->SetItems(itemSet(id));
        request.type = ControlGallery;
        request.control = std::move(gallery);
        return true;
    }
    return false;
}

// Goes down into each pop-up by calling itself, so galleries nested in drop-downs are reached too.
// A gallery that already has items is skipped, which makes repeated calls harmless to filled ones.
void RefreshShapeGalleries(CommandBar& bar, const std::function<GalleryItems*(UINT)>& itemSet) {
    if (!itemSet)
        return;
    for (int i = 0; i < bar.GetControlCount(); ++i) {
        BarControl* c = bar.GetControl(i);
        if (!c)
            continue;
        if (Gallery* g = AsGallery(c);
            g && (c->GetID() == ID_CURVE_LINES || c->GetID() == ID_FREE_SHAPES) && !g->GetItems())
            g->SetItems(itemSet(c->GetID()));
        if (CommandBar* popup = c->GetCommandBar())
            RefreshShapeGalleries(*popup, itemSet);
    }
}

std::unique_ptr<Menu> LoadZoomMenu() {
    Menu popup;
    static const char* kItems[] = {"25%",  "50%",  "60%",  "70%",  "80%",  "90%", "100%",
                                   "110%", "120%", "130%", "140%", "150%", "200%"};
    // The ids are computed, so the zoom ids must be consecutive and in the order of kItems: "100%"
    // has index 6 and gets ID_ZOOM_25 + 6. A new percentage needs its text, its id at the matching
    // place and a higher loop count.
    for (UINT i = 0; i < 13; ++i)
        popup.AppendMenu(MF_STRING, ID_ZOOM_25 + i, kItems[i]);
    popup.AppendMenu(MF_SEPARATOR, 0, "");
    popup.AppendMenu(MF_STRING, ID_ZOOM_TO_SCREEN2, "Zoom to screen");
    popup.AppendMenu(MF_STRING, ID_ZOOM_TO_FIT, "Zoom to fit");
    auto menu = std::make_unique<Menu>();
    menu->AppendPopup("100%", popup);
    return menu;
}

void FillSceneToolbar(CommandBar& bar, const SceneToolbarSpec& spec) {
    // The special controls are shaped by the create-control hook of the bars' site.
    bar.RemoveAll();
    // A 0 in the list makes no control; it only raises this flag, which the next button takes as
    // its group start. Two zeros in a row therefore give one separator, and a zero at the end
    // gives none.
    bool group = false;
    for (UINT id : spec.buttons) {
        if (id == 0) {
            group = true;
            continue;
        }
        BarControl* c = bar.Add(ControlButton, id, LoadStringPart(id, 1));
        // The hook may have answered the request with another type, so the type is checked again:
        // only controls that stayed plain buttons get their caption as tooltip.
        if (c && c->GetType() == ControlButton)
            c->SetTooltip(c->GetCaption());
        if (c && group)
            c->SetBeginGroup(true);
        // Cleared even when Add gave no control, so a separator is lost with its button and
        // doesn't move on to the following one.
        group = false;
    }
}

void BuildSceneToolbars(CommandBars& bars,
                        const std::function<std::optional<std::string>(UINT)>& viewMenuItem) {
    for (const SceneToolbarSpec& spec : SceneToolbarSpecs()) {
        // viewMenuItem may be an empty function. Each bar then falls back to its built-in caption.
        const std::string caption =
            SceneToolbarCaption(spec, viewMenuItem ? viewMenuItem(spec.id) : std::nullopt);
        CommandBar* bar = bars.Add(spec.id, caption, spec.dock);
        if (!bar)
            continue;
        bar->SetHasWindow(true);
        FillSceneToolbar(*bar, spec);
        if (spec.id == kZoomToolbar)
            bar->SetVisible(false);
    }
}

// ---- the drawn strip ----

namespace {
// The button and spin sizes hold for 96 dpi and are scaled where they are used: at 144 dpi a
// button is 36 pixels long.
constexpr int kButton = 24;
constexpr int kSeparator = 7;
constexpr int kSpin = 12;

bool HasSpin(const BarControl& c) {
    return c.GetType() == ControlEdit && c.HasSpinButtons();
}

// The spin buttons' column at the right of an edit control's rectangle.
RECT SpinColumn(const RECT& r) {
    // At 96 dpi a control that ends at 40 has its column from 28 to 40. The max keeps the column
    // inside a control narrower than that, starting it at the control's left edge.
    return RECT{std::max<int>(r.left, r.right - kSpin * Dpi().x / 96), r.top, r.right, r.bottom};
}

// The drop-down part at the right end of a split button.
int ArrowLength() {
    return 10 * Dpi().x / 96;
}
bool IsSplit(const BarControl& c) {
    return c.GetType() == ControlSplitButtonPopup;
}
} // namespace

int CSceneToolBarWnd::Thickness() {
    // Leaves room for the margin of 2 that GetControlRect keeps on both sides: at 96 dpi the strip
    // is 28 thick and a control spans 2 to 26, the 24 of a button.
    return (kButton + 4) * Dpi().x / 96;
}

BOOL CSceneToolBarWnd::Create(Wnd* parent) {
    // The rectangle is only a placeholder. The strip doesn't size itself, so its owner has to
    // place it with the help of GetLength and Thickness.
    return CreateEx(0, "SceneToolBar", m_Bar->GetTitle(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10},
                    parent, m_Bar->GetBarID());
}

// Measures along the strip, whichever way it runs. The slider and the zoom label keep their own
// width but never drop below one button. At 96 dpi a plain button takes 24, an edit control with
// spin buttons 24 + 12 = 36 and a split button 24 + 10 = 34.
int CSceneToolBarWnd::ControlLength(const BarControl& c) const {
    const int unit = kButton * Dpi().x / 96;
    if (c.GetType() == ControlSlider || c.GetID() == kZoomLabel)
        return std::max(c.GetWidth(), unit);
    if (HasSpin(c))
        return unit + kSpin * Dpi().x / 96;
    return IsSplit(c) ? unit + ArrowLength() : unit;
}

// Adds up the lengths of the visible controls before the index on each call, so a changed width or
// visibility takes effect at once. In a top bar at 96 dpi two plain buttons lie at 2 to 26 and 26
// to 50; if the second begins a group, it starts at 33. An index out of range gives an empty
// rectangle, as a hidden control does.
RECT CSceneToolBarWnd::GetControlRect(int index) const {
    const bool vertical = m_Bar->GetDock() == BarDock::Left || m_Bar->GetDock() == BarDock::Right;
    int pos = 2;
    const int t = Thickness();
    for (int i = 0; i < m_Bar->GetControlCount(); ++i) {
        const BarControl* c = m_Bar->GetControl(i);
        if (!c->IsVisible())
            continue;
        if (c->GetBeginGroup())
            pos += kSeparator;
        const int len = ControlLength(*c);
        if (i == index)
            return vertical ? RECT{2, pos, t - 2, pos + len} : RECT{pos, 2, pos + len, t - 2};
        pos += len;
    }
    return RECT{};
}

// Takes the furthest right or bottom edge, so one loop serves both directions, and hidden controls
// add nothing with their empty rectangles. Two plain buttons in a top bar at 96 dpi give 50 + 2 =
// 52, and a bar without controls gives 2.
int CSceneToolBarWnd::GetLength() const {
    int end = 0;
    for (int i = 0; i < m_Bar->GetControlCount(); ++i) {
        const RECT r = GetControlRect(i);
        end = std::max<int>(end, std::max(r.right, r.bottom));
    }
    return end + 2;
}

LRESULT CSceneToolBarWnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so the background is reported as erased. Erasing it
        // separately as well could make the strip flicker.
        return 1;
    case WM_LBUTTONDOWN:
        OnClick(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
        return 0;
    default:
        return Wnd::WindowProc(msg, w, l);
    }
}

// The first visible, enabled control under the point takes the click, and a click on a gap or a
// disabled control does nothing. Within the control the special parts are tested first, the spin
// column and then the drop-down part, because the plain command at the end would otherwise swallow
// them.
void CSceneToolBarWnd::OnClick(POINT p) {
    for (int i = 0; i < m_Bar->GetControlCount(); ++i) {
        BarControl* c = m_Bar->GetControl(i);
        const RECT r = GetControlRect(i);
        if (!c->IsVisible() || !c->GetEnabled() || !PtInRect(&r, p))
            continue;
        Wnd* site = GetParent();
        if (!site)
            return;
        if (const RECT spin = SpinColumn(r); HasSpin(*c) && p.x >= spin.left) {
            // The upper button steps up, the lower one down.
            NMBARCONTROL nm{{m_hWnd, c->GetID(),
                             p.y < (spin.top + spin.bottom) / 2 ? CBN_SPINUP : CBN_SPINDOWN},
                            c};
            // SendMessage returns only once the parent has handled the message. That lets nm live
            // on the stack, and the repaint requested next shows the state the handler left.
            site->SendMessage(WM_NOTIFY, c->GetID(), reinterpret_cast<LPARAM>(&nm));
            Invalidate();
            return;
        }
        CommandBar* popup = IsSplit(*c) ? c->GetCommandBar() : nullptr;
        if (popup && popup->GetControlCount() > 0 && p.x >= r.right - ArrowLength()) {
            // The drop-down part: the button's pop-up as a menu below it; the chosen command goes
            // to the window of the bar. (Without a pop-up the whole button is the command.)
            POINT at{r.left, r.bottom};
            ClientToScreen(&at);
            // TPM_RETURNCMD makes the menu return the chosen id instead of sending the command
            // itself. A result of 0 means that nothing was chosen, and then no command goes out.
            Menu menu = popup->ToMenu();
            if (const UINT id =
                    UINT(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, at.x, at.y, site)))
                site->SendMessage(WM_COMMAND, MAKEWPARAM(int(id), 0), 0);
            Invalidate();
            return;
        }
        if (c->GetType() == ControlSlider) {
            // The thumb moves to the point: a thumb-track scroll of the slider.
            const int width = std::max<int>(1, r.right - r.left);
            const int lo = c->GetRangeMin(), hi = c->GetRangeMax();
            // With a range of 0 to 1000 and a width of 130, a click 65 pixels from the left gives
            // 65 * 1000 / 130 = 500. The product is formed in long long so that a wide range can't
            // overflow, and the inner max keeps the clamp's bounds in order should the range be
            // reversed.
            const int pos = std::clamp(lo + int((p.x - r.left) * (long long)(hi - lo) / width), lo,
                                       std::max(lo, hi));
            // Must come before the notification: the message carries the control's id and the
            // scroll code but no position, so a handler has to read that from the control.
            c->SetPos(pos);
            NMBARSCROLL scroll{{m_hWnd, c->GetID(), kSliderScrollNotify}, 5};
            site->SendMessage(WM_NOTIFY, c->GetID(), reinterpret_cast<LPARAM>(&scroll));
        } else {
            site->SendMessage(WM_COMMAND, MAKEWPARAM(c->GetID(), 0), 0);
        }
        Invalidate();
        return;
    }
}

gfx::Image CSceneToolBarWnd::ButtonPicture(UINT id) const {
    // The command's 16-pixel picture, else its larger vector picture drawn at 16 pixels.
    const int side = 16 * Dpi().x / 96;
    ImageManager& images = ImageManager::Global();
    if (const Icon* icon = images.GetImage(id, 16))
        return icon->Render(ImageNormal);
    // Only a vector picture is drawn down from the larger size; another kind leaves the result
    // empty. A failed drawing is replaced by an empty image, so no half-made picture gets out, and
    // Paint then shows its small square.
    gfx::Image out;
    if (const Icon* icon = images.GetImage(id, 32))
        if (const Icon::Picture* p = icon->Get(ImageNormal); p && p->IsVector())
            if (!RasterizeSvg(p->svg, side, side, out))
                out = gfx::Image();
    return out;
}

// Uses the same rectangles as OnClick. The slider and the zoom label are finished early with
// continue, while the spin column and the drop-down arrow only cut their part off r, so that what
// is drawn afterwards is centred in the rest.
void CSceneToolBarWnd::Paint() {
    PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    for (int i = 0; i < m_Bar->GetControlCount(); ++i) {
        const BarControl* c = m_Bar->GetControl(i);
        if (!c->IsVisible())
            continue;
        RECT r = GetControlRect(i);
        if (c->GetChecked())
            dc.FillSolidRect(r, GetSysColor(COLOR_HIGHLIGHT));
        if (c->GetType() == ControlSlider) {
            const int mid = (r.top + r.bottom) / 2;
            dc.FillSolidRect(RECT{r.left + 2, mid - 1, r.right - 2, mid + 1},
                             GetSysColor(COLOR_BTNSHADOW));
            // At least 1, because it is the divisor below. For a slider 130 wide at 500 of 0 to
            // 1000 the thumb's centre lies at 2 + 126 * 500 / 1000 = 65 from the left, the middle.
            const int span = std::max(1, c->GetRangeMax() - c->GetRangeMin());
            const int x =
                r.left + 2 +
                int((r.right - r.left - 4) * (long long)(c->GetPos() - c->GetRangeMin()) / span);
            dc.FillSolidRect(RECT{x - 3, r.top + 3, x + 3, r.bottom - 3},
                             GetSysColor(COLOR_BTNTEXT));
            continue;
        }
        if (HasSpin(*c)) {
            // Two small arrows, up and down, beside the control.
            const RECT spin = SpinColumn(r);
            const COLORREF ink = GetSysColor(c->GetEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
            const int cx = (spin.left + spin.right) / 2, mid = (spin.top + spin.bottom) / 2;
            const int size = std::max(2, (spin.right - spin.left) / 3);
            // Each pass draws one row of both arrows, 2k + 1 pixels wide, beginning at the tips:
            // the upper arrow grows downwards and the lower one upwards. A column 12 wide gives
            // size 4, hence rows of 1, 3, 5 and 7 pixels.
            for (int k = 0; k < size; ++k) {
                dc.FillSolidRect(RECT{cx - k, mid - 3 - size + k, cx + k + 1, mid - 2 - size + k},
                                 ink);
                dc.FillSolidRect(RECT{cx - k, mid + 2 + size - k, cx + k + 1, mid + 3 + size - k},
                                 ink);
            }
            r.right = spin.left;
        }
        if (c->GetID() == kZoomLabel) {
            dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
            dc.DrawText(c->GetCaption(), r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
            continue;
        }
        if (IsSplit(*c)) {
            // A small down arrow in the drop-down part; the picture takes the rest.
            const int a = ArrowLength();
            const int cx = r.right - a / 2, cy = (r.top + r.bottom) / 2;
            const COLORREF ink = GetSysColor(c->GetEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
            // The rows are 6, 4 and 2 pixels wide from top to bottom, which makes the arrow point
            // down.
            for (int row = 0; row < 3; ++row)
                dc.FillSolidRect(RECT{cx - 3 + row, cy - 1 + row, cx + 3 - row, cy + row}, ink);
            r.right -= a;
        }
        const gfx::Image normal = ButtonPicture(c->GetID());
        const gfx::Image picture = c->GetEnabled() ? normal : GreyedPicture(normal);
        if (!picture.IsNull()) {
            // Centres the picture in what is left of r: 16 pixels in a button of 24 leave 4 on
            // either side.
            const int x = (r.left + r.right - picture.Width()) / 2;
            const int y = (r.top + r.bottom - picture.Height()) / 2;
            dc.DrawImage(x, y, picture, nullptr, true);
        } else {
            // No picture: a small square in the text colour, lighter when disabled.
            const RECT mark{r.left + 6, r.top + 6, r.right - 6, r.bottom - 6};
            dc.FillSolidRect(mark, GetSysColor(c->GetEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        }
    }
}

} // namespace qc::ui
