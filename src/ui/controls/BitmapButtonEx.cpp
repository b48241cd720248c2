/*
 * Draws a button by composing a whole frame (background, picture, optional text) for a state and
 * blending two such frames while a fade runs. Mouse messages set the hover flag and force a
 * repaint; DrawItem then works out the state, compares it with the last one drawn and starts a
 * fade if the picture differs. The timer advances the step and repaints until the fade ends.
 * m_nFadeStep ties these together: it is -1 at rest and counts up from 0 during a fade, when
 * m_FadeFrom holds the starting frame.
 */
#include "ui/controls/BitmapButtonEx.h"

#include "platform/window/core/PaintCanvas.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {

namespace {

constexpr UINT_PTR kFadeTimer = 1;

// The top byte serves as a marker, since colours made with RGB leave it zero: 0xFF000000 asks for
// the parent's pixels, while RGB(0, 0, 0) is plain black.
bool ShowsParent(COLORREF background) {
    return (background >> 24) == 0xFF;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CBitmapButtonEx, wk::Button)
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_MOUSELEAVE()
WK_ON_WM_TIMER()
WK_ON_MESSAGE(wk::WM_CTLCOLORBTN + wk::WM_REFLECT_BASE, OnReflectedCtlColor)
WK_END_MESSAGE_MAP()

CBitmapButtonEx::CBitmapButtonEx() : m_clrBackground(wk::GetSysColor(wk::COLOR_BTNFACE)) {}

void CBitmapButtonEx::PreSubclassWindow() {
    // The button draws itself whatever style its template gave it.
    ModifyStyle(wk::BS_TYPEMASK, wk::BS_OWNERDRAW);
    wk::UseDrawnPeer(m_hWnd);
}

// Paints at once instead of waiting for the next paint message, so a new state is noticed, and its
// fade begun, within the call. Without a window it does nothing, which lets the setters be used
// before creation.
void CBitmapButtonEx::Redraw() {
    if (!m_hWnd)
        return;
    Invalidate(TRUE);
    UpdateWindow();
}

bool CBitmapButtonEx::SetBitmaps(const char* normal, const char* highlighted, const char* pressed,
                                 const char* disabled) {
    // The old set is dropped first, so a failed load cannot leave pictures from two sets mixed.
    m_Images = {};
    auto load = [this](const char* name) -> std::shared_ptr<const gfx::Image> {
        gfx::Image picture = LoadPictureResource(name);
        if (picture.IsNull())
            return nullptr;
        const wk::DpiValue dpi = wk::Dpi();
        if (m_bDpiScaling && (dpi.x != 96 || dpi.y != 96))
            picture = StretchToDpi(picture);
        return std::make_shared<const gfx::Image>(std::move(picture));
    };
    bool ok = normal != nullptr;
    if (ok)
        ok = (m_Images[StateNormal] = load(normal)) != nullptr;
    // Load order, which differs from the numbering of State; each name is therefore paired with
    // its own index. After a failure the remaining names are skipped, while a null name is passed
    // over without counting as a failure.
    const std::pair<int, const char*> optional[] = {
        {StateHighlighted, highlighted}, {StatePressed, pressed}, {StateDisabled, disabled}};
    for (const auto& [state, name] : optional) {
        if (!ok || !name)
            continue;
        ok = (m_Images[size_t(state)] = load(name)) != nullptr;
    }
    Redraw();
    return ok;
}

void CBitmapButtonEx::SetBackground(COLORREF color) {
    m_clrBackground = color;
    Redraw();
}

void CBitmapButtonEx::CaptureBackground(gfx::Canvas& parentCanvas) {
    // The first copy is kept for good, so an owner may call this on each paint at little cost. A
    // button with no window or no area yet returns without a copy and can be served by a later
    // call.
    if (!m_Background.IsNull() || !m_hWnd)
        return;
    const RECT r = GetRectInParent();
    if (r.Width() <= 0 || r.Height() <= 0 || !m_Background.Create(r.Width(), r.Height()))
        return;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            // COLORREF keeps red in the low byte, but the image wants opaque alpha on top, then
            // red, green and blue. RGB(10, 20, 30), which is 0x001E140A, becomes 0xFF0A141E. A
            // pixel that cannot be read is taken as black.
            const COLORREF c = parentCanvas.GetPixel(r.left + x, r.top + y);
            const COLORREF solid = c == gfx::CLR_INVALID ? RGB(0, 0, 0) : c;
            m_Background.SetPixel(x, y,
                                  0xFF000000u | (std::uint32_t(GetRValue(solid)) << 16) |
                                      (std::uint32_t(GetGValue(solid)) << 8) | GetBValue(solid));
        }
    if (ShowsParent(m_clrBackground))
        Invalidate(FALSE); // the copy shows on the next paint
}

const gfx::Image* CBitmapButtonEx::GetImage(int state) const {
    return state >= 0 && state < int(m_Images.size()) ? m_Images[size_t(state)].get() : nullptr;
}

// Tested in order of priority: disabled, pressed, hovered, normal. A state without a picture falls
// through to the next test, so a pressed button with no pressed picture shows the highlighted one
// while the mouse is over it.
int CBitmapButtonEx::StateFor(UINT itemState) const {
    const bool disabled = (itemState & wk::ODS_DISABLED) || !IsWindowEnabled();
    if (disabled && GetImage(StateDisabled))
        return StateDisabled;
    if ((itemState & wk::ODS_SELECTED) && GetImage(StatePressed))
        return StatePressed;
    if (m_bHover && GetImage(StateHighlighted))
        return StateHighlighted;
    return StateNormal;
}

gfx::Image CBitmapButtonEx::RenderState(int state) {
    RECT client{};
    GetClientRect(&client);
    gfx::Image frame;
    // At least 1 x 1, so a button with an empty client area still asks for a valid image.
    if (!frame.Create(std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom)))
        return frame;
    gfx::Canvas dc(frame);
    if (ShowsParent(m_clrBackground)) {
        // Covers the case where the parent has not handed over its pixels yet: they are read from
        // its window now. If that fails too, the frame is left without a background.
        if (m_Background.IsNull()) {
            wk::ClientCanvas parent(GetParent());
            CaptureBackground(parent);
        }
        if (!m_Background.IsNull())
            dc.DrawImage(0, 0, m_Background);
    } else {
        dc.FillSolidRect(client, m_clrBackground & 0xFFFFFFu);
    }
    if (const gfx::Image* picture = GetImage(state))
        dc.DrawImage(0, 0, *picture, nullptr, true);
    if (m_bDrawText) {
        dc.SelectFont(GetFont());
        dc.SetTextColor(m_clrText);
        dc.SetBkMode(gfx::TRANSPARENT);
        dc.DrawText(GetWindowText(), client, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    }
    return frame;
}

void CBitmapButtonEx::DrawItem(wk::DRAWITEMSTRUCT* dis) {
    if (!dis || !dis->pCanvas)
        return;
    gfx::Canvas& dc = *dis->pCanvas;
    const int state = StateFor(dis->itemState);
    // Pictures are compared by pointer, so a state change that falls back to the same picture, or
    // to none on both sides, starts no fade.
    if (state != m_nLastState && m_bAnimate && GetImage(state) != GetImage(m_nLastState)) {
        // A new fade starts from what shows now (mid-fade: the blend as it stands).
        gfx::Image from = RenderState(m_nLastState);
        if (IsFading()) {
            gfx::Canvas mix(from);
            mix.DrawImage(0, 0, m_FadeFrom);
            mix.DrawImage(0, 0, RenderState(m_nLastState), nullptr, true,
                          BYTE(255 * m_nFadeStep / kFadeSteps));
        }
        // Replaced after the blend above has read the old starting frame. A fade broken off at
        // step 5 is frozen with the target at 255 * 5 / 10 = 127 of 255, and the new fade leaves
        // from there without a jump.
        m_FadeFrom = std::move(from);
        m_nFadeStep = 0;
        SetTimer(kFadeTimer, kFadeStepMs);
    }
    m_nLastState = state;
    const gfx::Image now = RenderState(state);
    // At step 0 the new frame has opacity 0, so the first paint of a fade looks just like the old
    // state.
    if (IsFading()) {
        dc.DrawImage(0, 0, m_FadeFrom);
        dc.DrawImage(0, 0, now, nullptr, true, BYTE(255 * m_nFadeStep / kFadeSteps));
    } else {
        dc.DrawImage(0, 0, now);
    }
}

void CBitmapButtonEx::OnTimer(UINT_PTR id) {
    if (id != kFadeTimer) {
        Default();
        return;
    }
    // The tenth tick ends the fade. The step goes back to -1 before the repaint below, so that
    // paint draws the final frame unblended. A tick that arrives with no fade running stops the
    // timer as well.
    if (!IsFading() || ++m_nFadeStep >= kFadeSteps) {
        KillTimer(kFadeTimer);
        m_nFadeStep = -1;
        m_FadeFrom.Destroy();
    }
    Invalidate(FALSE);
    UpdateWindow();
}

void CBitmapButtonEx::OnMouseMove(UINT, POINT pt) {
    RECT client{};
    GetClientRect(&client);
    const int inside = PtInRect(&client, pt) ? 1 : 0;
    // Repaints when the pointer crosses the edge, not on each move. A leave request is used up
    // once it is delivered, so it is made anew on each entry.
    if (inside != m_bHover) {
        m_bHover = inside;
        if (inside)
            wk::TrackMouseEvent(m_hWnd, wk::TME_LEAVE);
        Redraw();
    }
    Default();
}

void CBitmapButtonEx::OnMouseLeave() {
    m_bHover = 0;
    Redraw();
    Default();
}

LRESULT CBitmapButtonEx::OnReflectedCtlColor(WPARAM w, LPARAM) {
    auto* colors = reinterpret_cast<wk::CtlColor*>(w);
    if (!colors)
        return 0;
    if (!ShowsParent(m_clrBackground)) {
        colors->transparent = true; // the hollow brush
        return 1;
    }
    colors->brush = colors->background = m_clrBackground & 0xFFFFFFu;
    colors->transparent = false;
    return 1;
}

} // namespace qc::ui
