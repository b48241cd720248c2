/*
 * Runs a resizable editor window around a child pane that shows a picture, an object with its
 * effects or an animation on a canvas with a time slider. The mode decides the content: 0 lays a
 * movable crop frame over the uncropped picture, 1 shows a copy of the object, 2 the edited
 * animation; 1 and 2 add a property grid. The pane writes the frame's clipped rectangle into the
 * owner's crop rectangle on a timer and once more on closing. Zoom commands pass through the
 * owner's SetZoom or its fit switch to the pane's ApplyZoom, which reports the percentage reached.
 */
#include "ui/dialogs/CroppingEditorDlg.h"

#include <algorithm>
#include <cmath>

#include "base/appbase/ApplicationBase.h"
#include "base/timecode/TimeCode.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "objects/image/ImageObject.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/video/VideoObject.h"
#include "platform/win/Text.h"
#include "platform/window/core/WindowPlacement.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/propertygrid/PropertyGridEx.h"

namespace qc::ui {

namespace {

// Identifies the timer that polls the crop frame. Its period is given separately where the timer
// is started.
constexpr UINT_PTR kStatusTimer = 100;
constexpr int kStatusRow = 30; // pixels of the status row under the pane

// The positions are dialog units and only hold until the first Layout, which places the controls
// again from the client size.
wk::DialogTemplate MakePaneTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{400, 260};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS;
    using P = CCroppingPane;
    t.items = {
        dlg::Label(P::kPlaceholder, "", RECT{0, 0, 400, 214}),
        dlg::Item(P::kSlider, wk::kTrackBarClass, RECT{4, 218, 330, 230}),
        dlg::Label(P::kTime, "00:00/00:00", RECT{334, 220, 396, 230}, wk::SS_RIGHT),
        dlg::Button(P::kPresets, "Set the original size", RECT{4, 240, 100, 254}),
        dlg::Label(P::kPositionLabel, "Position:", RECT{106, 243, 140, 253}),
        dlg::Label(P::kPosition, "", RECT{142, 243, 280, 253}),
        dlg::Button(wk::IDOK, "OK", RECT{290, 240, 340, 254}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{346, 240, 396, 254}),
    };
    // The placeholder only reserves the canvas's rectangle. It stays hidden so that it does not
    // show beneath the view created in its place.
    t.items[0].style &= ~wk::WS_VISIBLE;
    return t;
}

// The thick frame makes the window resizable, so Layout recomputes these positions on each size
// change.
wk::DialogTemplate MakeEditorTemplate() {
    wk::DialogTemplate t;
    t.caption = "Wizard";
    t.size = SIZE{400, 274};
    t.style =
        wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME | wk::WS_CLIPCHILDREN;
    using E = CCroppingEditor;
    t.items = {
        dlg::Label(E::kSizeLabel, "Size:", RECT{150, 262, 172, 272}),
        dlg::Label(E::kSize, "1920x1080", RECT{174, 262, 222, 272}),
        dlg::Check(E::kZoomToScreen, "&Zoom to screen", RECT{224, 261, 290, 273}),
        dlg::Button(E::kZoomLevels, "100%", RECT{292, 260, 318, 273}),
        dlg::Button(E::kZoomOut, "-", RECT{320, 260, 332, 273}),
        dlg::Item(E::kZoomSlider, wk::kTrackBarClass, RECT{333, 261, 385, 273}),
        dlg::Button(E::kZoomIn, "+", RECT{386, 260, 398, 273}),
    };
    return t;
}

// The frame's rectangle in order and inside the picture.
RECT ClippedFrame(const CBaseObject& frame, int width, int height) {
    // The frame can be dragged inside out or off the picture. In a picture of 100x80, left 120,
    // top -10, right -20, bottom 50 becomes 0, 0, 100, 50. A frame wholly outside collapses to an
    // edge and has width or height 0, which callers must expect.
    RECT r = frame.GetRect();
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    r.left = std::clamp<LONG>(r.left, 0, width);
    r.right = std::clamp<LONG>(r.right, 0, width);
    r.top = std::clamp<LONG>(r.top, 0, height);
    r.bottom = std::clamp<LONG>(r.bottom, 0, height);
    return r;
}

// The placement key of a mode with the interface language number.
std::string PlacementKey(int mode) {
    // These strings are keys of stored placements and must stay as they are spelled, or placements
    // saved earlier are no longer found. Mode 1 with language 0 gives
    // "CFileterMainPaddingWizard_0". Without an application object the language counts as 0.
    const char* format = mode == 1   ? "CFileterMainPaddingWizard_%i"
                         : mode == 2 ? "CAnimationMainPaddingWizard_%i"
                                     : "CMainPaddingWizard_%i";
    auto* app = base::CApplicationBase::GetInstance();
    return text::Format(format, app ? app->GetCurrentLanguage() : 0);
}

// Compares first because the timer calls this ten times a second, and rewriting an unchanged text
// would repaint the control for nothing. The counter goes up only on a real write. A missing
// control is ignored.
void SetTextIfChanged(wk::Wnd* w, const std::string& text, int& writes) {
    if (w && w->GetWindowText() != text) {
        w->SetWindowText(text);
        ++writes;
    }
}

} // namespace

// ---- the pane
// ------------------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CCroppingPane, wk::Dialog)
WK_ON_BN_CLICKED(CCroppingPane::kPresets, OnPresetsButton)
WK_ON_WM_HSCROLL()
WK_ON_WM_TIMER()
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

CCroppingPane::CCroppingPane(CCroppingEditor& owner)
    : wk::Dialog(IDD_CROPPING_PANE), m_Owner(owner) {
    // The template has to be registered before the window is created from its id. The container is
    // made here rather than with the window, so the owner can reach it earlier.
    dlg::EnsureTemplate(IDD_CROPPING_PANE, MakePaneTemplate);
    m_Container = std::make_unique<CObjectsContainer>();
}

// The canvas lets go of the container before the members are destroyed, so it cannot use the
// container while the pane is being torn down.
CCroppingPane::~CCroppingPane() {
    if (m_View.m_hWnd)
        m_View.GetEditor().SetContainer(nullptr);
}

// Builds the scene first, then the canvas and slider that show it. The owner must have its mode,
// source and crop rectangle set before this runs, as they are read here.
BOOL CCroppingPane::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    ModifyStyle(0, wk::WS_CLIPCHILDREN);
    CBaseObject* source = m_Owner.m_pSourceObject;
    CResourceAnimation* animation = m_Owner.m_pEditedAnimation.Get();
    // An animation brings its own picture size, which replaces whatever the owner held. The lower
    // limit of 1 below keeps the aspect ratios free of a division by zero.
    if (m_Owner.m_nMode == 2 && animation)
        m_Owner.m_SourceSize = SIZE{animation->m_nImageSizeCX, animation->m_nImageSizeCY};
    const int W = std::max(1, int(m_Owner.m_SourceSize.cx));
    const int H = std::max(1, int(m_Owner.m_SourceSize.cy));
    m_Container->SetVirtualSize(SIZE{W, H});
    // In object mode the paper is the scene the object lives in, so its effects are seen at scene
    // scale. W and H stay the source's size. A scene without a positive size leaves the paper as
    // set above.
    if (m_Owner.m_nMode == 1 && source && source->GetParent()) {
        const SIZE scene = source->GetParent()->GetVirtualSize();
        if (scene.cx > 0 && scene.cy > 0)
            m_Container->SetVirtualSize(scene);
    }

    // The sizes the presets work from.
    m_Sizes.sourceWidth = W;
    m_Sizes.sourceHeight = H;
    m_Sizes.imageAspect = double(W) / double(H);
    // Scene and object aspect start as the picture's own and are replaced only where a positive
    // size is found. The presets can therefore work even without a source object.
    m_Sizes.sceneAspect = m_Sizes.imageAspect;
    m_Sizes.objectAspect = m_Sizes.imageAspect;
    if (source) {
        if (CDiagramEntityContainer* scene = source->GetParent()) {
            const SIZE s = scene->GetVirtualSize();
            if (s.cx > 0 && s.cy > 0)
                m_Sizes.sceneAspect = double(s.cx) / double(s.cy);
        }
        const CRectD r = source->GetRectF();
        // Rounded to whole pixels first, so an object 0.3 wide counts as having no width and keeps
        // the picture's aspect.
        const double ow = std::round(r.right - r.left), oh = std::round(r.bottom - r.top);
        if (ow > 0 && oh > 0)
            m_Sizes.objectAspect = ow / oh;
        if (IProject* project = source->GetProject())
            if (project->GetFrameRate() > 0)
                m_dFrameRate = project->GetFrameRate();
    }

    // Animation mode: the animation object over the edited animation.
    if (m_Owner.m_nMode == 2 && animation) {
        if (animation->GetFrameRate() > 0)
            m_dFrameRate = animation->GetFrameRate();
        // The container keeps the object alive after Release gives back the creation reference;
        // m_pCopy is a plain pointer into it. The user lock goes on before the object is added.
        m_pCopy = CObjectFactory::Instance().Create(34);
        if (m_pCopy) {
            m_pCopy->SetResource(0, ResourceRef(animation));
            m_pCopy->SetRect(0, 0, W, H);
            m_pCopy->SetUserLock(1);
            m_Container->Add(m_pCopy);
            m_pCopy->Release();
        }
    }
    // Object mode: a copy of the object with its effects, on the scene's paper.
    if (source && m_Owner.m_nMode == 1) {
        // The editor works on a clone, so effect changes do not touch the source object while the
        // dialog is open. It starts at 0 to match the slider, and a duration of at least 1 keeps
        // it present at frame 0.
        m_pCopy = source->Clone(0);
        m_pCopy->SetStartAndDuration(0, std::max(1, source->GetDuration()), false);
        m_pCopy->SetUserLock(1);
        m_Container->Add(m_pCopy);
        m_pCopy->Release();
    }
    // The plain, uncropped picture under the frame.
    if (source && m_Owner.m_nMode == 0) {
        // The clone would bring its existing crop along, so the cut borders are cleared for both
        // picture kinds. Stretching it to W by H then makes canvas coordinates equal picture
        // pixels, which is what lets the frame's rectangle be used as the crop directly.
        m_pCopy = source->Clone(0);
        if (auto* image = dynamic_cast<CImageObject*>(m_pCopy))
            image->GetSettings().CuttedBorders = RECT{0, 0, 0, 0};
        if (auto* video = dynamic_cast<CVideoObject*>(m_pCopy))
            video->GetSettings().CuttedBorders = RECT{0, 0, 0, 0};
        m_pCopy->SetRect(0, 0, W, H);
        m_pCopy->SetStartAndDuration(0, std::max(1, source->GetDuration()), false);
        m_pCopy->SetUserLock(1);
        m_Container->Add(m_pCopy);
        m_pCopy->Release();
    }
    if (m_Owner.m_nMode == 0) {
        // Added after the picture so that it lies above it. The colour has blue in its high byte,
        // and an alpha of 25 out of 255 gives the tint of about 10 %. The frame lasts as long as
        // the copy, so it stays visible over the whole slider range.
        auto* frame = new CRectangleObject();
        ShapeSettings& s = frame->GetShapeSettings();
        s.FillBackground = kBrushSolid;
        s.BackgroundColor = 0xFF0000; // blue
        s.BackgroundAlfa = 25;        // 10 %
        s.Transparency = 1;           // no pen
        const RECT& c = m_Owner.m_CropRect;
        frame->SetRect(c.left, c.top, c.right, c.bottom);
        frame->SetStartAndDuration(0, m_pCopy ? m_pCopy->GetDuration() : 1, false);
        m_Container->Add(frame);
        frame->Release();
        m_pFrame = frame;
    } else {
        // Without a frame nothing updates the crop, so it is set once to the whole picture and the
        // status shows that size.
        m_Owner.m_CropRect = RECT{0, 0, W, H};
    }

    RECT place{};
    // GetWindowRect gives screen coordinates, while a child window is created in client
    // coordinates of its parent.
    if (wk::Wnd* holder = GetDlgItem(kPlaceholder)) {
        holder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    if (m_View.Create(wk::WS_CHILD | wk::WS_VISIBLE, place, this, kCanvas, m_Container.get())) {
        CEditor& canvas = m_View.GetEditor();
        canvas.SetContainer(m_Container.get());
        const std::uint32_t bg = settings::GetAppParams().NonClientColor;
        // Takes the colour's lower 24 bits and forces the top byte to full opacity, whatever the
        // setting holds there.
        canvas.SetBackgroundColor(0xFF000000 | (bg & 0xFFFFFF));
        if (m_pFrame)
            canvas.SelectObject(m_pFrame, true);
    }
    // The slider has to be attached before RefreshAnimation, which skips it while it has no
    // window. RefreshAnimation in turn must precede the duration read below, as it sets the copy's
    // duration from the animation's frames.
    m_Slider.SubclassWindow(GetDlgItemHwnd(kSlider));
    if (m_Owner.m_nMode == 2)
        RefreshAnimation();
    const int duration = m_pCopy ? m_pCopy->GetDuration() : 0;
    m_Slider.SetRange(0, duration);
    m_Slider.SetPos(std::clamp(m_Owner.m_nCursorPosition, 0, duration));
    // Frames to milliseconds: 100 frames at 25 per second give 4000.
    m_nTotalMs = int(duration * 1000.0 / m_dFrameRate);
    m_Container->SetCurrentTime(m_Slider.GetPos(), false);
    SetTimeText(0);
    if (m_Owner.m_nMode != 0)
        for (UINT id : {kPresets, kPositionLabel, kPosition})
            dlg::Show(*this, id, false);
    // Size messages can reach Layout while the pane is still being built. Until this flag is set,
    // Layout does not refit the zoom.
    m_bInitialised = true;
    Layout();
    UpdateStatusTexts();
    SetTimer(kStatusTimer, 100);
    return TRUE;
}

// Brings the copy, the slider range and the total time in line with the animation's frames after
// they have changed. Without an edited animation it does nothing.
void CCroppingPane::RefreshAnimation() {
    CResourceAnimation* animation = m_Owner.m_pEditedAnimation.Get();
    if (!animation)
        return;
    int total = 0;
    // Empty entries and negative durations count as 0, so durations 5, -2 and 10 make a total of
    // 15.
    for (const auto& f : animation->GetFrames())
        total += f ? std::max(0, f->m_nDuration) : 0;
    if (m_pCopy) {
        // The copy rereads its resource, and its cached picture is dropped so that the next
        // repaint shows the new frames. Its duration is at least 1 even when the total is 0.
        m_pCopy->ReOpenSourceFile(1);
        m_pCopy->SetStartAndDuration(0, std::max(1, total), false);
        m_pCopy->InvalidateCache();
    }
    m_nTotalMs = int(total * 1000.0 / m_dFrameRate);
    if (m_Slider.m_hWnd) {
        m_Slider.SetRange(0, total);
        m_Slider.SetPos(std::clamp(m_Owner.m_nCursorPosition, 0, total));
    }
    SetCursor(m_Owner.m_nCursorPosition);
}

// Moves slider, scene time, time text and picture together. Each part is checked on its own,
// because the call may come before the pane or its canvas has a window.
void CCroppingPane::SetCursor(int frame) {
    if (m_Slider.m_hWnd)
        m_Slider.SetPos(frame);
    if (m_Container)
        m_Container->SetCurrentTime(frame, false);
    if (m_hWnd)
        SetTimeText(frame);
    if (m_View.m_hWnd)
        m_View.GetEditor().Repaint();
}

void CCroppingPane::SetTimeText(int frame) {
    const TimeCodeFormat format{1, m_dFrameRate};
    // The position is formatted from frames and the total from milliseconds, both with the same
    // frame rate.
    const std::string text =
        FormatTimeCode(format, frame, false) + "/" + FormatTimeCodeMs(format, m_nTotalMs, false);
    SetDlgItemText(kTime, text);
}

void CCroppingPane::Layout() {
    RECT c{};
    GetClientRect(&c);
    const int w = c.right - c.left, h = c.bottom - c.top;
    // A minimised or not yet sized window has no client area to divide.
    if (w <= 0 || h <= 0)
        return;
    // Four horizontal and eight vertical dialog units are the average character's width and
    // height, so all sizes below follow the dialog font. With a character of 8x16 pixels a row is
    // 32 high and the gap 8. A pane 400 high then has its buttons at 360, the slider at 324 and a
    // canvas 320 high.
    RECT unit{0, 0, 4, 8};
    MapDialogRect(&unit);
    const int row = unit.bottom * 2, gap = unit.right;
    auto place = [&](UINT id, int x, int y, int cx, int cy) {
        if (wk::Wnd* item = GetDlgItem(id))
            item->MoveWindow(x, y, cx, cy);
    };
    const int buttons = h - row - gap;
    const int slider = buttons - row - gap / 2;
    if (m_View.m_hWnd)
        m_View.MoveWindow(0, 0, w, std::max(1, slider - gap / 2));
    const int timeWidth = unit.right * 24;
    // The slider takes the width the time text leaves over, but at least 10 pixels.
    place(kSlider, gap, slider, std::max(10, w - timeWidth - 3 * gap), row);
    place(kTime, w - timeWidth - gap, slider + row / 4, timeWidth, row);
    const int button = unit.right * 13;
    place(wk::IDCANCEL, w - gap - button, buttons, button, row);
    place(wk::IDOK, w - 2 * gap - 2 * button, buttons, button, row);
    place(kPresets, gap, buttons, unit.right * 26, row);
    place(kPositionLabel, gap * 2 + unit.right * 26, buttons + row / 4, unit.right * 9, row);
    // The 35 character widths are the 26 of the presets button plus the 9 of the label before it.
    // Changing either width means changing this offset too.
    place(kPosition, gap * 3 + unit.right * 35, buttons + row / 4, unit.right * 36, row);
    // While fitting is on, a new pane size means a new zoom. The owner gets the resulting
    // percentage to show, since the pane has no zoom controls.
    if (m_bInitialised && m_Owner.IsZoomToScreen())
        m_Owner.OnPaneRefitted(ApplyZoom(0));
}

void CCroppingPane::OnSize(UINT, int, int) {
    Layout();
}

// A value from 1 up is a percentage, 0 fits the paper and a negative value fits the selection.
// Returns the percentage in effect, or the argument unchanged while there is no canvas.
int CCroppingPane::ApplyZoom(int z) {
    if (!m_View.m_hWnd)
        return z;
    CEditor& canvas = m_View.GetEditor();
    if (z >= 1)
        canvas.SetZoom(z / 100.0);
    else if (z == 0)
        canvas.ZoomToFit(0.95); // a margin around the paper keeps the scroll bars away
    else
        canvas.ZoomToSelection();
    canvas.Repaint();
    // The small addition makes up for binary rounding: a zoom of 0.29 times 100 comes out just
    // below 29 and would otherwise be cut to 28.
    return z >= 1 ? z : int(std::floor(canvas.GetZoom() * 100.0 + 0.01));
}

// Returns false, leaving the frame alone, when the mode has no frame or the command yields no
// rectangle. On success the crop and its texts are updated at once instead of at the next timer
// tick.
bool CCroppingPane::RunPreset(unsigned command) {
    if (!m_pFrame)
        return false;
    const std::optional<CRectD> r = ApplyCropPreset(command, m_pFrame->GetRectF(), m_Sizes);
    if (!r)
        return false;
    m_pFrame->SetRect(r->left, r->top, r->right, r->bottom);
    if (m_View.m_hWnd)
        m_View.GetEditor().Repaint();
    UpdateStatusTexts();
    return true;
}

void CCroppingPane::OnPresetsButton() {
    const UINT command = dlg::PopupMenuUnder(259, *this, kPresets);
    // 0 means the menu was closed without a choice.
    if (command)
        RunPreset(command);
}

// The pane polls the frame instead of being told of its moves, so dragging on the canvas reaches
// the owner's crop rectangle through here. The size goes to the owner's status row and the corners
// to the pane's own label.
void CCroppingPane::UpdateStatusTexts() {
    if (m_pFrame)
        m_Owner.m_CropRect = ClippedFrame(*m_pFrame, m_Sizes.sourceWidth, m_Sizes.sourceHeight);
    const RECT& r = m_Owner.m_CropRect;
    const long w = r.right - r.left, h = r.bottom - r.top;
    const std::string size = text::Format("%ix%i", int(w), int(h));
    if (m_Owner.GetStatusSize() != size) {
        m_Owner.SetStatusSize(size);
        ++m_nStatusWrites;
    }
    SetTextIfChanged(GetDlgItem(kPosition),
                     text::Format("%i, %i; %i, %i; (%ix%i)", int(r.left), int(r.top), int(r.right),
                                  int(r.bottom), int(w), int(h)),
                     m_nStatusWrites);
}

void CCroppingPane::OnTimer(UINT_PTR id) {
    if (id == kStatusTimer)
        UpdateStatusTexts();
}

void CCroppingPane::OnHScroll(UINT code, UINT, wk::Wnd* bar) {
    // Scroll messages of other bars also arrive here and must not move the time.
    if (!bar || bar->m_hWnd != m_Slider.m_hWnd)
        return;
    const int pos = m_Slider.GetPos();
    SetTimeText(pos);
    // While the thumb is dragged only the time text follows. The scene is set and repainted when a
    // different code arrives, such as the one at the end of the drag, so a slow picture does not
    // hold up the slider.
    if (code != wk::TB_THUMBTRACK) {
        m_Container->SetCurrentTime(pos, true);
        if (m_View.m_hWnd)
            m_View.GetEditor().Repaint();
    }
}

// Reads the frame one last time, because it may have moved since the last tick. The timer is
// stopped first so that no update follows.
void CCroppingPane::Stop() {
    KillTimer(kStatusTimer);
    if (m_pFrame)
        m_Owner.m_CropRect = ClippedFrame(*m_pFrame, m_Sizes.sourceWidth, m_Sizes.sourceHeight);
}

// The buttons sit in the child pane, but the whole dialog has to close. Passing the call on
// replaces the base behaviour, which would end just the pane.
void CCroppingPane::OnOK() {
    m_Owner.OnOK();
}
void CCroppingPane::OnCancel() {
    m_Owner.OnCancel();
}

// ---- the dialog
// ----------------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CCroppingEditor, wk::Dialog)
WK_ON_BN_CLICKED(CCroppingEditor::kZoomToScreen, OnZoomToScreenButton)
WK_ON_BN_CLICKED(CCroppingEditor::kZoomLevels, OnZoomLevelsButton)
WK_ON_BN_CLICKED(CCroppingEditor::kZoomOut, OnZoomOutButton)
WK_ON_BN_CLICKED(CCroppingEditor::kZoomIn, OnZoomInButton)
WK_ON_WM_HSCROLL()
WK_ON_WM_SIZE()
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 35009, 35012, OnFrameCommand)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 22066, 22066, OnFrameCommand)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 22078, 22081, OnFrameCommand)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 22065, 22065, OnFrameCommand)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 7153, 7153, OnFrameCommand)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 3010, 3011, OnEffectMenuButton)
WK_ON_NOTIFY(wk::NM_CLICK, CCroppingEditor::kFrameList, OnFrameListClick)
WK_ON_NOTIFY(wk::NM_RCLICK, CCroppingEditor::kFrameList, OnFrameListRightClick)
WK_ON_MESSAGE(wk::XTPWM_PROPERTYGRID_NOTIFY, OnGridNotify)
WK_END_MESSAGE_MAP()

CCroppingEditor::CCroppingEditor(wk::Wnd* parent) : wk::Dialog(IDD_CROPPING_EDITOR, parent) {
    // The pane object exists from here on, but its window only after OnInitDialog. That is why
    // many methods test the pane's window and not the pointer.
    dlg::EnsureTemplate(IDD_CROPPING_EDITOR, MakeEditorTemplate);
    m_pPane = std::make_unique<CCroppingPane>(*this);
}

CCroppingEditor::~CCroppingEditor() = default;

// The order matters: the pane must exist before the grid can be filled from its copy, and the
// window must have its final size before the fitting zoom is computed.
BOOL CCroppingEditor::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    if (m_pSourceObject)
        SetWindowText(text::Format("%s. Original size: %ix%i",
                                   m_pSourceObject->GetTypeAndName().c_str(), int(m_SourceSize.cx),
                                   int(m_SourceSize.cy)));
    if (m_nMode == 2)
        InitAnimationMode();
    m_ZoomSlider.SubclassWindow(GetDlgItemHwnd(kZoomSlider));
    m_ZoomSlider.SetRange(0, 1000);
    m_ZoomSlider.SetPos(500);
    m_pPane->Create(IDD_CROPPING_PANE, this);
    m_pPane->ShowWindow(wk::SW_SHOW);
    // Cropping has no properties to edit, so mode 0 goes without a grid, and later code tests the
    // grid's window instead of the mode. The toolbar appears in animation mode only.
    if (m_nMode != 0) {
        m_Grid.Create(RECT{0, 0, 200, 200}, this, kPropertyGrid);
        m_Grid.ShowToolBar(m_nMode != 1);
        m_Grid.ShowHelp(false);
        m_Grid.SetViewDivider(0.5);
    }
    if (m_nMode == 1)
        InitObjectMode();
    RefreshPropertyGrid();
    // The mode's saved placement, else a larger work area than the template's units, centred.
    wk::WindowPlacement placement;
    // Placements are kept per mode and language. A restored one keeps its position, and only the
    // default size is centred on the owner.
    const bool placed = wk::LoadWindowPlacement(PlacementKey(m_nMode), placement);
    if (placed)
        MoveWindow(placement.normal.left, placement.normal.top,
                   placement.normal.right - placement.normal.left,
                   placement.normal.bottom - placement.normal.top);
    else
        MoveWindow(0, 0, 900, 640);
    Layout();
    // Set after the layout so that the first fit is made once, on the final pane size, by the call
    // below.
    m_bZoomToScreen = true;
    m_nZoom = m_pPane->ApplyZoom(0);
    UpdateZoomStatus();
    if (!placed)
        dlg::CenterOnOwner(*this);
    return TRUE;
}

// Divides the client area into command row, list, pane, grid and status row. Parts without a
// window take no space, so in mode 0 the pane gets the full width.
void CCroppingEditor::Layout() {
    RECT c{};
    GetClientRect(&c);
    const int w = c.right - c.left, h = c.bottom - c.top;
    if (w <= 0 || h <= 0 || !m_pPane->m_hWnd)
        return;
    int left = 0, top = 0;
    if (m_nMode != 0 && m_FrameList.m_hWnd) {
        // The frame (or effect) commands in a row at the top, the explorer at the left.
        const int bar = 26;
        int x = 2;
        auto row = [&](wk::Button& b) {
            if (!b.m_hWnd)
                return;
            // Estimates 7 pixels per character plus 16 for the borders, with a minimum of 60: a
            // caption of 10 characters gives 86.
            const int width = std::max(60, int(b.GetWindowText().size()) * 7 + 16);
            b.MoveWindow(x, 2, width, bar - 4);
            x += width + 2;
        };
        if (m_nMode == 2)
            std::for_each(m_FrameButtons.begin(), m_FrameButtons.end(), row);
        else
            std::for_each(m_EffectButtons.begin(), m_EffectButtons.end(), row);
        top = bar;
        // Both side columns are limited to a quarter of the width. At 900 the list takes 220 and
        // the grid 225, which leaves 455 for the pane.
        left = std::min(220, w / 4);
        m_FrameList.MoveWindow(0, top, left - 2, std::max(1, h - kStatusRow - top));
    }
    int right = w;
    if (m_Grid.m_hWnd) {
        right = w - std::min(260, w / 4);
        m_Grid.MoveWindow(right + 2, top, w - right - 2, std::max(1, h - kStatusRow - top));
    }
    m_pPane->MoveWindow(left, top, std::max(1, right - left), std::max(1, h - kStatusRow - top));
    // Status controls are placed from the right edge leftwards, each with a gap of 2. At a width
    // of 900 the zoom-in button starts at 858 and the slider at 726. The order of the calls is
    // therefore the order on screen, reversed.
    int x = w;
    auto place = [&](UINT id, int width) {
        x -= width + 2;
        if (wk::Wnd* item = GetDlgItem(id))
            item->MoveWindow(x, h - kStatusRow + 1, width, kStatusRow - 2);
    };
    place(kZoomIn, 40);
    place(kZoomSlider, 130);
    place(kZoomOut, 40);
    place(kZoomLevels, 60);
    place(kZoomToScreen, 130);
    place(kSize, 90);
    place(kSizeLabel, 40);
}

void CCroppingEditor::OnSize(UINT, int, int) {
    Layout();
}

void CCroppingEditor::SetStatusSize(const std::string& text) {
    SetDlgItemText(kSize, text);
}
std::string CCroppingEditor::GetStatusSize() const {
    return GetDlgItemText(kSize);
}

// The one place that writes the zoom to checkbox, slider and button, to be called after any change
// of the zoom state. The slider position is limited to its range, since a fitted zoom may lie
// beyond its ends.
void CCroppingEditor::UpdateZoomStatus() {
    dlg::SetChecked(*this, kZoomToScreen, m_bZoomToScreen);
    m_ZoomSlider.SetPos(std::clamp(SliderFromZoom(m_nZoom), 0, 1000));
    SetDlgItemText(kZoomLevels, text::Format("%i%%", m_nZoom));
}

void CCroppingEditor::SetZoom(int z) {
    // A chosen zoom ends fitting, or the next resize would replace it. The stored value is the one
    // the pane reports, so 0 and -1 turn into real percentages.
    m_bZoomToScreen = false;
    m_nZoom = m_pPane->m_hWnd ? m_pPane->ApplyZoom(z) : z;
    UpdateZoomStatus();
}

void CCroppingEditor::ToggleZoomToScreen() {
    m_bZoomToScreen = !m_bZoomToScreen;
    // Switching fitting on applies it at once. Switching it off keeps the current zoom and only
    // stops later refits.
    if (m_bZoomToScreen && m_pPane->m_hWnd)
        m_nZoom = m_pPane->ApplyZoom(0);
    UpdateZoomStatus();
}

void CCroppingEditor::OnZoomLevel(UINT command) {
    // Indexed by the distance from the first command, so the ids from ID_ZOOM_25 to ID_ZOOM_200
    // must be consecutive and in this order: the seventh gives 100.
    static constexpr int kLevels[] = {25, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 200};
    if (command >= ID_ZOOM_25 && command <= ID_ZOOM_200) {
        const int z = kLevels[command - ID_ZOOM_25];
        // Choosing the level already shown does nothing, except while fitting is on, where it
        // fixes that level.
        if (z != m_nZoom || m_bZoomToScreen)
            SetZoom(z);
    } else if (command == ID_ZOOM_TO_SCREEN2) {
        // Fits once and leaves the checkbox off, unlike ToggleZoomToScreen, which keeps fitting on
        // resize.
        SetZoom(0);
    } else if (command == ID_ZOOM_TO_FIT) {
        SetZoom(-1);
    }
}

void CCroppingEditor::OnZoomSliderNotification(int notification, int position) {
    SetZoom(ZoomAfterSliderNotification(notification, m_nZoom, position));
}

void CCroppingEditor::OnZoomToScreenButton() {
    ToggleZoomToScreen();
}

void CCroppingEditor::OnZoomLevelsButton() {
    OnZoomLevel(dlg::PopupMenuUnder(170, *this, kZoomLevels));
}

void CCroppingEditor::OnZoomOutButton() {
    // The two buttons act as the slider's line-left and line-right steps, so both ways of zooming
    // use the same step rule.
    OnZoomSliderNotification(0, 0);
}
void CCroppingEditor::OnZoomInButton() {
    OnZoomSliderNotification(1, 0);
}

void CCroppingEditor::OnHScroll(UINT code, UINT position, wk::Wnd* bar) {
    if (!bar || bar->m_hWnd != m_ZoomSlider.m_hWnd)
        return;
    // Scroll codes are translated into the notification numbers of the zoom rule: top becomes 5,
    // bottom 6 and both thumb codes 4. During a drag the position comes with the message; at its
    // end it is read from the slider.
    switch (code) {
    case 0:
        OnZoomSliderNotification(0, 0);
        break; // line left
    case 1:
        OnZoomSliderNotification(1, 0);
        break; // line right
    case 2:
        OnZoomSliderNotification(2, 0);
        break; // page left
    case 3:
        OnZoomSliderNotification(3, 0);
        break; // page right
    case wk::SB_TOP:
        OnZoomSliderNotification(5, 0);
        break;
    case wk::SB_BOTTOM:
        OnZoomSliderNotification(6, 0);
        break;
    case wk::TB_THUMBTRACK:
    case wk::TB_THUMBPOSITION:
        OnZoomSliderNotification(4,
                                 code == wk::TB_THUMBTRACK ? int(position) : m_ZoomSlider.GetPos());
        break;
    default:
        break;
    }
}

// Must run before the grid is refilled and before the shown objects go away. The grid is emptied
// first, and then each object in the pane's container drops its own items, so neither side is left
// with entries of an earlier fill.
void CCroppingEditor::ReleaseGridItems() {
    m_FrameRows.clear();
    if (m_Grid.m_hWnd)
        m_Grid.ResetContent();
    if (CObjectsContainer* container = m_pPane->GetContainer())
        for (int i = 0; i < container->GetSize(); ++i)
            if (auto* o = dynamic_cast<CBaseObject*>(container->GetAt(i)))
                o->ReleaseGridItems();
}

void CCroppingEditor::RefreshPropertyGrid() {
    if (!m_Grid.m_hWnd)
        return;
    ReleaseGridItems();
    CBaseObject* shown = nullptr;
    if (m_nMode == 1) {
        const int row = m_FrameList.m_hWnd ? m_FrameList.GetNextSelected(-1) : -1;
        // Effects begin at row 2. Rows 0 and 1, and no selection at all (-1), show the edited copy
        // itself.
        shown = row >= 2 ? GetRowEffect(row) : m_pPane->GetEditedCopy();
    } else if (m_nMode == 2) {
        const int row = m_FrameList.m_hWnd ? m_FrameList.GetNextSelected(-1) : -1;
        if (row <= 0) {
            shown = m_pPane->GetAnimationObject();
        } else {
            // A null m_pShown in animation mode marks that the grid holds frame values.
            // OnGridNotify relies on this to send changes to the frames instead of an object.
            m_pShown = nullptr;
            FillFrameGrid();
            return;
        }
    }
    m_pShown = ObjectRef(shown);
    if (!shown)
        return;
    GridRefreshContext context;
    context.grid = &m_Grid;
    context.time = m_nCursorPosition;
    context.duration = shown->GetDuration();
    shown->FillPropertyGrid(context);
}

LRESULT CCroppingEditor::OnGridNotify(WPARAM code, LPARAM l) {
    // Frame values have no object behind them and are handled before the null check below, which
    // would drop them.
    if (m_nMode == 2 && !m_pShown && int(code) == wk::XTP_PGN_ITEMVALUE_CHANGED) {
        OnFrameGridChange(reinterpret_cast<wk::PGItem*>(l));
        return 0;
    }
    if (!m_pShown ||
        (int(code) != wk::XTP_PGN_ITEMVALUE_CHANGED && int(code) != wk::XTP_PGN_INPLACEBUTTONDOWN))
        return 0;
    // Holds its own reference, because RefreshPropertyGrid replaces m_pShown while the object is
    // still in use here.
    const ObjectRef shown = m_pShown;
    PropertyChange change;
    change.notice = MakePropertyChangeNotice(&m_Grid, code, l);
    // The object has to handle the change first, as it may set refillGrid during the call. The
    // refill waits until the cache is dropped, since it destroys the grid items the notice came
    // from.
    const bool refill = shown->OnPropertyChanged(change) != 0 || change.refillGrid != 0;
    shown->InvalidateCache();
    if (refill)
        RefreshPropertyGrid();
    if (m_pPane->m_hWnd)
        m_pPane->GetView().GetEditor().Repaint();
    return 0;
}

// Shared end of OK and Cancel. The pane's last crop is taken over in both cases, so the result
// code is what tells the caller whether to use it.
void CCroppingEditor::Close(int result) {
    // Ending the dialog may lead back here, and the clean-up must run only once.
    if (m_bClosing)
        return;
    m_bClosing = true;
    // Grid items go while their objects are still referenced, and the placement is read while the
    // window still exists, so EndDialog comes last.
    ReleaseGridItems();
    m_pShown = nullptr;
    if (m_pPane->m_hWnd)
        m_pPane->Stop();
    if (m_hWnd) {
        wk::WindowPlacement placement;
        GetWindowRect(&placement.normal);
        placement.maximized = IsZoomed();
        (void)wk::SaveWindowPlacement(PlacementKey(m_nMode), placement);
    }
    EndDialog(result);
}

void CCroppingEditor::OnOK() {
    Close(wk::IDOK);
}
void CCroppingEditor::OnCancel() {
    Close(wk::IDCANCEL);
}

void CCroppingEditor::OnAutomationAnswer(const std::string& json) {
    if (m_nMode == 2) {
        // {"select": [rows], "commands": [frame commands]}: rows selected, then each command.
        std::vector<int> rows;
        // Converting NaN or an infinity to int is undefined, so such numbers are left out.
        for (double r : dlg::JsonNumbers(json, "select"))
            if (std::isfinite(r))
                rows.push_back(int(r));
        if (!rows.empty())
            SelectFrameRows(rows);
        // Commands outside 1 to 65535 are skipped, which also keeps the conversion to UINT within
        // range. They run in the order given.
        for (double c : dlg::JsonNumbers(json, "commands"))
            if (std::isfinite(c) && c > 0 && c < 65536)
                OnObjectOperation(UINT(c));
        return;
    }
    const std::vector<double> crop = dlg::JsonNumbers(json, "crop");
    // Fewer than four numbers, or one that is not finite among the first four, leaves the crop
    // untouched. Further numbers are ignored.
    if (crop.size() < 4 ||
        !std::all_of(crop.begin(), crop.begin() + 4, [](double v) { return std::isfinite(v); }))
        return;
    // With a frame the values go through it and are ordered and clipped when the crop is next
    // read, at the latest in Stop. So 10, 20, 110, 70 on a large enough picture ends as a crop of
    // 100x50. Without a frame they are stored as given, cut to whole numbers.
    if (CBaseObject* frame = m_pPane->GetCropFrame())
        frame->SetRect(crop[0], crop[1], crop[2], crop[3]);
    else
        m_CropRect = RECT{LONG(crop[0]), LONG(crop[1]), LONG(crop[2]), LONG(crop[3])};
}

} // namespace qc::ui
