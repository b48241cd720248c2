/*
 * Shows a scrollable strip with a picture cell for each object in m_Items and, unless it is
 * frames-only, an effect cell as well, and turns mouse, keyboard and drop input into selection
 * changes and calls on m_pEvents. The strip leaves the project's objects alone: removing, moving
 * and adding are reported and left to the listener. Painting and hit testing both take cell places
 * from GetItemRect, so clicks agree with what is drawn. Objects are kept as plain pointers in
 * several lists and marks and as thumbnail keys, so one must leave through RemoveItem or RemoveAll
 * before it dies.
 */
#include "ui/frameline/FrameLine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/resources/ResourceStore.h"
#include "base/timecode/TimeCode.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/DrawableObject.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "pixel/image/BufferedImage.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/controls/DrawnControl.h"
#include "ui/cursors/CursorSet.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {

namespace {

// These first two are compared with the class ids and kind flags that the objects carry, so they
// must equal the model's numbers. A mismatch raises no error; captions and tips just fall back to
// plain titles.
constexpr int kImageClassId = 31;
constexpr std::uint64_t kVideoKind = 0x20000;
constexpr UINT kThemeChangedMessage = 10059;

// The right and bottom edges lie outside: for left 0 and right 10, x = 9 is in and x = 10 is not.
// Cells that touch therefore cannot both claim a point.
bool Inside(const RECT& r, POINT pt) {
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

std::string LoadText(UINT id) {
    return resources::ResourceStore::Current().LoadString(id);
}

// Gives the last part of the path, "clip.mp4" for "/media/clip.mp4", or an empty string when the
// resource is not a CResourceObject. CaptionOf relies on the empty result to keep the title.
std::string ResourceName(const ResourceRef& resource) {
    auto* object = dynamic_cast<const CResourceObject*>(resource.Get());
    if (object == nullptr)
        return {};
    return std::filesystem::path(object->m_strFileName).filename().string();
}

bool Contains(const CFrameLine::Items& list, const CBaseObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// c × (255 − 80) / 255 rounded as MulDiv does.
COLORREF Darken(COLORREF c) {
    // Adding 127 rounds to the nearest value: 240 gives 42127 / 255 = 165, where plain division
    // would give 164.
    auto ch = [](int v) { return (v * 175 + 127) / 255; };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// Moves a channel 20/255 of the way towards white, so 0 becomes 20, 32 becomes 49 and 255 stays
// 255; the result cannot overflow a byte.
COLORREF Lighten(COLORREF c) {
    auto ch = [](int v) { return v + (255 - v) * 20 / 255; };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// Draws a picture into a rectangle, resampled when the sizes differ.
void StretchInto(gfx::Canvas& dc, const RECT& r, const gfx::Image& picture, bool alpha) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (picture.IsNull() || w <= 0 || h <= 0)
        return;
    // Pictures already rasterised at the cell's size, as LoadPictures does, take this path and
    // skip the cost and blur of resampling.
    if (picture.Width() == w && picture.Height() == h) {
        dc.DrawImage(r.left, r.top, picture, nullptr, alpha);
        return;
    }
    const gfx::Image resized = ResizePicture(picture, w, h);
    if (!resized.IsNull())
        dc.DrawImage(r.left, r.top, resized, nullptr, alpha);
}

// The object's duration as a time code in its project's format.
std::string DurationText(const CBaseObject* item) {
    // An object outside a project has no frame rate to format by; the typed null pointer picks the
    // GetTimeCodeFormat overload that takes an ITimeCodeProject.
    const IProject* project = item->GetProject();
    const TimeCodeFormat format =
        project != nullptr ? MakeTimeCodeFormatForRate(project->GetFrameRate())
                           : GetTimeCodeFormat(static_cast<const ITimeCodeProject*>(nullptr));
    return FormatTimeCode(format, item->GetDuration(), false);
}

// A 32-bit picture as a BGRA image; empty when it holds none.
gfx::Image ImageOf(const CBufferedImage& picture) {
    gfx::Image image;
    if (picture.Width() <= 0 || picture.Height() <= 0 || picture.Pixels() == nullptr ||
        picture.BitsPerPixel() != 32 || !image.Create(picture.Width(), picture.Height()))
        return {};
    // Rows are copied one at a time because the two pictures may pad their rows differently; just
    // width × 4 bytes of pixels are taken from each.
    for (int y = 0; y < image.Height(); ++y)
        std::memcpy(image.Bits() + std::ptrdiff_t(y) * image.Stride(),
                    picture.Pixels() + std::ptrdiff_t(y) * picture.Stride(),
                    std::size_t(image.Width()) * 4);
    return image;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CFrameLine, wk::Wnd)
WK_ON_WM_CREATE()
WK_ON_WM_DESTROY()
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_MESSAGE(wk::WM_MOVE, OnMoveMessage)
WK_ON_WM_SIZE()
WK_ON_WM_VSCROLL()
WK_ON_WM_MOUSEWHEEL()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_RBUTTONDOWN()
WK_ON_WM_RBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_KEYDOWN()
WK_ON_MESSAGE(kThemeChangedMessage, OnThemeChanged)
WK_ON_MESSAGE(wk::WM_USER, OnInsertionMarker)
WK_END_MESSAGE_MAP()

struct CFrameLine::Preview {
    // Members are destroyed in reverse order, so the scene handle is released before the project
    // it was created in. The container belongs to the scene and is not freed here.
    qc::project::ProjectRef project;
    qc::project::SceneHandle scene;
    CObjectsContainer* container = nullptr;
};

// Sizes are scaled to the screen once, here. LoadPictures has to come last because it rasterises
// the cell pictures at the sizes just put into m_Layout.
CFrameLine::CFrameLine() {
    m_Layout.frameWidth = wk::ScaleX(116);
    m_Layout.frameHeight = wk::ScaleY(72);
    m_Layout.effectWidth = wk::ScaleX(32);
    m_Layout.effectHeight = wk::ScaleY(32);
    m_Layout.frameMargin = wk::ScaleX(8);
    m_Layout.effectMargin = wk::ScaleX(6);
    m_Layout.topMargin = wk::ScaleY(8);
    m_Layout.captionHeight = wk::ScaleY(24);
    m_nThumbnailInset = wk::ScaleX(5);
    m_nTextInset = wk::ScaleX(4);
    m_nMarkerWidth = wk::ScaleX(10);
    m_nMarkerHeight = wk::ScaleY(10);
    m_Font.face = "Tahoma";
    m_Font.height = -11;
    m_Font.weight = 400;
    m_clrText = wk::GetSysColor(wk::COLOR_WINDOWTEXT);
    m_ToolTips.SetStyle(5);
    m_ToolTips.SetMargin(RECT{2, 2, 2, 2});
    m_ToolTips.SetMaxTipWidth(wk::ScaleX(250));
    m_ToolTips.SetInitialDelay(900);
    CursorSet* set = GetCursorSet();
    m_hHand = set != nullptr && set->m_hHand != 0 ? set->m_hHand : wk::LoadCursor(wk::IDC_HAND);
    m_hNo = wk::LoadCursor(wk::IDC_NO);
    m_hDrag = LoadResourceCursor(254);
    if (m_hDrag == 0)
        m_hDrag = wk::LoadCursor(wk::IDC_ARROW);
    LoadPictures(GetIconThemeSuffix(), true);
}

// The preview container is emptied in the body, while its scene and project still exist, since
// members are destroyed after the body ends. Revoke and Detach are repeated from OnDestroy for a
// control that goes away without that message.
CFrameLine::~CFrameLine() {
    m_DropTarget.Revoke();
    m_ToolTips.Detach();
    if (m_pPreview && m_pPreview->container != nullptr)
        m_pPreview->container->RemoveAll();
}

// Fills m_Thumbnails for items that have no entry yet. A clone of each item is resized to the
// frame cell, put alone into a private preview scene and rendered there, so the real object and
// its container are not touched. Render calls this before drawing, which means that forgetting an
// entry is enough to have the picture made again at the next paint.
void CFrameLine::GenerateThumbnails() {
    if (!m_bMakeThumbnails)
        return;
    const int w = m_Layout.frameWidth, h = m_Layout.frameHeight;
    if (w <= 0 || h <= 0)
        return;
    if (!m_pPreview) {
        // The preview is stored even if the project or scene cannot be made. The container then
        // stays null and later calls return early instead of trying again at each paint.
        m_pPreview = std::make_unique<Preview>();
        m_pPreview->project = qc::project::CreateAuxiliaryProject(nullptr);
        if (m_pPreview->project) {
            m_pPreview->scene = qc::project::CScene::CreateEmpty(m_pPreview->project.Get(), 0);
            if (m_pPreview->scene)
                m_pPreview->container = m_pPreview->scene->GetContainer();
        }
    }
    CObjectsContainer* container = m_pPreview->container;
    if (container == nullptr)
        return;
    m_pPreview->project->SetResolution(w, h);
    constexpr int kPreviewTime = 500;
    for (CBaseObject* item : m_Items) {
        if (item == nullptr || m_Thumbnails.count(item) != 0)
            continue;
        // A picture that cannot be rendered still gets its entry: it is not tried again.
        gfx::Image& thumbnail = m_Thumbnails[item];
        ObjectRef copy = ObjectRef::Attach(item->Clone(0));
        if (!copy)
            continue;
        copy->SetRect(0, 0, w, h);
        // The clone starts at 500 and the container is set to time 500 below, so the picture shows
        // the object at its very first moment.
        copy->SetStartAndDurationQuiet(kPreviewTime, 1000);
        // Clearing here as well as after rendering matters: a clone left behind by a failed
        // frame.Create would otherwise show up in the next item's picture.
        container->RemoveAll();
        if (!container->Add(copy.Get()))
            continue;
        container->SetCurrentTime(kPreviewTime, false);
        CBufferedImage frame;
        if (frame.Create(w, h, 32, true) == 0)
            continue;
        container->PrepareObjects(&frame, 1.0, 0, false, false, false, true, false);
        container->RemoveAll();
        ++m_nRenders;
        thumbnail = ImageOf(frame);
    }
}

// Takes over an existing window instead of creating one, so the set-up in OnCreate is run by hand.
// OnCreate ignores its argument, which is why null will do.
BOOL CFrameLine::Attach(wk::HWND placeholder) {
    if (!ReplaceWindow(placeholder, "CFrameLine"))
        return FALSE;
    OnCreate(nullptr);
    return TRUE;
}

BOOL CFrameLine::CreateControl(const RECT& r, wk::Wnd* parent, UINT id) {
    return Create("CFrameLine", "", wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, r, parent, id);
}

// Runs once per window: the scroll bar's handle tells that the set-up was already done, whether by
// the create message or by Attach. The bar starts disabled and UpdateScrollRange enables it as
// soon as there is something to scroll.
int CFrameLine::OnCreate(wk::CREATESTRUCT*) {
    if (m_ScrollBar.m_hWnd)
        return 0;
    RECT c{};
    GetClientRect(&c);
    m_ScrollBar.Create(
        wk::WS_CHILD | wk::WS_VISIBLE | wk::SBS_VERT,
        RECT{c.right - 1 - FrameLineLayout::kScrollBarWidth, c.top + 1, c.right - 1, c.bottom - 1},
        this, kScrollBarId);
    m_ScrollBar.EnableWindow(FALSE);
    m_ToolTips.Attach(this, this);
    m_DropTarget.Register(m_hWnd, this);
    UpdateScrollRange();
    return 0;
}

void CFrameLine::OnDestroy() {
    m_DropTarget.Revoke();
    m_ToolTips.Detach();
    Default();
}

// ---- pictures --------------------------------------------------------------------------------

void CFrameLine::LoadPictures(const std::string& suffix, bool withRemovePictures) {
    // Slot i of m_Pictures is loaded from name i, so this order must follow the picture indexes
    // such as kEmptyFrame and kFullEffect.
    static const char* const kNames[kPictures] = {"FL_EMPTYFRAME",  "FL_FULLFRAME",
                                                  "FL_EMPTYEFFECT", "FL_READYEFFECT",
                                                  "FL_FULLEFFECT",  "FL_TEXTFRAME"};
    for (int i = 0; i < kPictures; ++i) {
        const bool frame = i == kEmptyFrame || i == kFullFrame || i == kTextFrame;
        const int w = frame ? m_Layout.frameWidth : m_Layout.effectWidth;
        const int h = frame ? m_Layout.frameHeight : m_Layout.effectHeight;
        m_Pictures[i] = gfx::Image();
        auto svg = resources::ResourceStore::Current().Load("SVG", std::string(kNames[i]) + suffix);
        // A theme without its own version of a picture falls back to the name without suffix. If
        // that is absent too, or rasterising fails, the slot stays empty and DrawPicture skips it.
        if (!svg && !suffix.empty())
            svg = resources::ResourceStore::Current().Load("SVG", kNames[i]);
        if (svg && w > 0 && h > 0 && !wk::RasterizeSvg(*svg, w, h, m_Pictures[i]))
            m_Pictures[i] = gfx::Image();
    }
    // The two remove pictures have no theme suffix, so the constructor loads them once and theme
    // changes leave them alone.
    if (withRemovePictures) {
        m_RemovePicture = LoadPictureResource("FL_REMOVEBLOCK");
        m_GreyRemovePicture = LoadPictureResource("FL_GREMOVEBLOCK");
    }
}

// Reloads the cell pictures and the selection colour from the current settings. With theme colours
// on, a back colour such as 0x202020 lies below 0x808080 and picks "_BLACK", while 0xF0F0F0 picks
// "_WHITE"; without them the light set and the fixed selection colour apply.
LRESULT CFrameLine::OnThemeChanged(WPARAM w, LPARAM) {
    if (w != 12)
        return 0;
    const settings::CAppSettings* app = settings::GetAppSettingsPointer();
    if (app != nullptr && app->m_UseThemeColors) {
        LoadPictures((app->m_BackColor & 0xFFFFFFu) < 0x808080u ? "_BLACK" : "_WHITE", false);
        m_clrSelection = app->m_AccentColor;
    } else {
        LoadPictures("_LIGHT", false);
        m_clrSelection = kSelectionColor;
    }
    Repaint();
    return 0;
}

// ---- data and layout -------------------------------------------------------------------------

CBaseObject* CFrameLine::GetItem(int index) const {
    if (index < 0 || index >= int(m_Items.size()))
        return nullptr;
    return m_Items[std::size_t(index)];
}

int CFrameLine::IndexOf(const CBaseObject* object) const {
    auto it = std::find(m_Items.begin(), m_Items.end(), object);
    return it == m_Items.end() ? -1 : int(it - m_Items.begin());
}

// With scrolled set, the rectangle is in client coordinates as painted now; without it the scroll
// position counts as 0. An index equal to the item count is valid too and gives the place of the
// cell after the last item.
RECT CFrameLine::GetItemRect(int index, bool effect, bool scrolled) const {
    RECT c{};
    GetClientRect(&c);
    return m_Layout.ItemRect(c.right - c.left, index, effect, scrolled ? m_nScrollPos : 0);
}

// Call this after m_Items or the window size changes: it moves the scroll bar to the right edge,
// one pixel in, brings the scroll position back into range and repaints. Repaint alone leaves the
// range as it was.
void CFrameLine::UpdateLayout() {
    if (!m_hWnd)
        return;
    RECT c{};
    GetClientRect(&c);
    if (m_ScrollBar.m_hWnd)
        m_ScrollBar.MoveWindow(RECT{c.right - 1 - FrameLineLayout::kScrollBarWidth, c.top + 1,
                                    c.right - 1, c.bottom - 1});
    UpdateScrollRange();
    Invalidate(FALSE);
}

void CFrameLine::UpdateScrollRange() {
    if (!m_hWnd)
        return;
    RECT c{};
    GetClientRect(&c);
    const int range = m_Layout.ScrollRange(c.right - c.left, c.bottom - c.top, int(m_Items.size()));
    // A shorter list or a taller window can shrink the range below the current position; clamping
    // keeps the strip from staying scrolled past its end. It is done before the scroll bar check
    // so that the position is valid without a bar too.
    m_nScrollPos = std::clamp(m_nScrollPos, 0, range);
    if (!m_ScrollBar.m_hWnd)
        return;
    wk::SCROLLINFO si{};
    si.fMask = wk::SIF_RANGE | wk::SIF_POS;
    si.nMin = 0;
    si.nMax = range;
    si.nPos = m_nScrollPos;
    m_ScrollBar.SetScrollInfo(&si, TRUE);
    m_ScrollBar.EnableWindow(range > 0 ? TRUE : FALSE);
}

void CFrameLine::SetTextFont(const std::string& face, int height, int weight) {
    m_Font.face = face;
    m_Font.height = height;
    m_Font.weight = weight;
    m_Font.italic = false;
    Repaint();
}

// Also the way the wheel and the rubber band scroll; they send line codes with position 0. The
// range is worked out afresh for the new position, and UpdateScrollRange then clamps it and writes
// it back to the bar.
void CFrameLine::OnVScroll(UINT code, UINT pos, wk::Wnd*) {
    RECT c{};
    GetClientRect(&c);
    const int range = m_Layout.ScrollRange(c.right - c.left, c.bottom - c.top, int(m_Items.size()));
    m_nScrollPos = ScrollPositionFor(int(code), m_nScrollPos, int(pos), range);
    UpdateScrollRange();
    Invalidate(FALSE);
}

BOOL CFrameLine::OnMouseWheel(UINT, short delta, POINT) {
    OnVScroll(delta > 0 ? wk::SB_LINEUP : wk::SB_LINEDOWN, 0, nullptr);
    return TRUE;
}

// The second parameter must be this control's own handle; messages meant for another window are
// ignored. The first is a time, and the marker goes to the last item in list order that starts at
// or before it: with starts 0, 1000 and 2000, time 1500 marks index 1. A time of -1, or one before
// the first start, removes the marker.
LRESULT CFrameLine::OnInsertionMarker(WPARAM w, LPARAM l) {
    if (wk::HWND(l) != m_hWnd)
        return 0;
    int marker = -1;
    if (int(w) != -1) {
        for (int i = 0; i < int(m_Items.size()); ++i)
            if (m_Items[std::size_t(i)] != nullptr &&
                m_Items[std::size_t(i)]->GetStartTime() <= int(w))
                marker = i;
    }
    if (marker != m_nInsertionMarker) {
        m_nInsertionMarker = marker;
        UpdateLayout();
    }
    return 0;
}

// ---- items -----------------------------------------------------------------------------------

int CFrameLine::RemoveItem(CBaseObject* object, bool repaint) {
    // Drops the object from the list, both selections, the marks and the thumbnails, and returns
    // its former index, or -1 if it was not listed. The pointer is compared and never followed.
    // Someone removing many items can pass repaint as false and call UpdateLayout once at the end.
    const int index = IndexOf(object);
    std::erase(m_SelectedFrames, object);
    std::erase(m_SelectedEffects, object);
    if (m_pPressedFrame == object)
        m_pPressedFrame = nullptr;
    if (m_pPressedEffect == object)
        m_pPressedEffect = nullptr;
    if (m_pHoveredFrame == object)
        m_pHoveredFrame = nullptr;
    if (m_pRemoveTargetFrame == object)
        m_pRemoveTargetFrame = nullptr;
    if (m_pRemoveTargetEffect == object)
        m_pRemoveTargetEffect = nullptr;
    // The address may be reused by a later object: its picture must not stay behind.
    ForgetThumbnail(object);
    if (index >= 0)
        m_Items.erase(m_Items.begin() + index);
    if (repaint)
        UpdateLayout();
    return index;
}

// Selections and marks are cleared even when the list is already empty; the layout pass is skipped
// then because the range cannot have changed.
void CFrameLine::RemoveAll() {
    const bool had = !m_Items.empty();
    m_SelectedFrames.clear();
    m_SelectedEffects.clear();
    m_pPressedFrame = m_pPressedEffect = m_pHoveredFrame = nullptr;
    m_pRemoveTargetFrame = m_pRemoveTargetEffect = nullptr;
    m_Items.clear();
    m_Thumbnails.clear();
    if (had)
        UpdateLayout();
}

// The new object takes over the old one's place in the strip and in the selections. Both pictures
// are forgotten, so the next paint renders the new one. The count stays the same, hence a repaint
// without a new layout.
void CFrameLine::ReplaceItem(CBaseObject* oldObject, CBaseObject* newObject) {
    for (Items* list : {&m_Items, &m_SelectedFrames, &m_SelectedEffects})
        std::replace(list->begin(), list->end(), oldObject, newObject);
    ForgetThumbnail(oldObject);
    ForgetThumbnail(newObject);
    Repaint();
}

void CFrameLine::ForgetThumbnail(const CBaseObject* object) {
    m_Thumbnails.erase(object);
}

// ---- selection -------------------------------------------------------------------------------

void CFrameLine::Repaint() {
    if (m_hWnd)
        Invalidate(FALSE);
}

// Selecting through this and the Select methods below does not notify m_pEvents; code that calls
// them has to update anything that follows the selection.
void CFrameLine::ClearSelection() {
    m_SelectedFrames.clear();
    m_SelectedEffects.clear();
    m_pPressedFrame = m_pPressedEffect = nullptr;
    m_pRemoveTargetFrame = m_pRemoveTargetEffect = nullptr;
    m_pHoveredFrame = nullptr;
    Repaint();
}

CBaseObject* CFrameLine::SelectFrame(CBaseObject* object) {
    ClearSelection();
    if (object != nullptr)
        m_SelectedFrames.push_back(object);
    return object;
}

CBaseObject* CFrameLine::SelectEffect(CBaseObject* object) {
    ClearSelection();
    if (object != nullptr)
        m_SelectedEffects.push_back(object);
    m_pPressedEffect = object;
    return object;
}

void CFrameLine::SelectAllFrames() {
    ClearSelection();
    // Assigning after ClearSelection has asked for the repaint is fine, as Invalidate just marks
    // the window and the painting comes later.
    m_SelectedFrames = m_Items;
}

void CFrameLine::SelectAllEffects() {
    ClearSelection();
    m_SelectedEffects = m_Items;
    m_pPressedEffect = m_SelectedEffects.empty() ? nullptr : m_SelectedEffects.back();
}

void CFrameLine::InvertSelection(Items& list) {
    // Collected aside because Contains still has to read the old list while the new one is built.
    // The result follows strip order, not the order of the clicks.
    Items inverted;
    for (CBaseObject* item : m_Items)
        if (!Contains(list, item))
            inverted.push_back(item);
    list = std::move(inverted);
    m_pPressedEffect = list.empty() ? nullptr : list.back();
    Repaint();
}

CBaseObject* CFrameLine::GetLastSelectedFrame() const {
    return m_SelectedFrames.empty() ? nullptr : m_SelectedFrames.back();
}

CBaseObject* CFrameLine::GetLastSelectedEffect() const {
    return m_SelectedEffects.empty() ? nullptr : m_SelectedEffects.back();
}

CBaseObject* CFrameLine::UpdateSelection(Items& list, CBaseObject* object, UINT flags) {
    // Null clears the list whatever keys are held. ApplyClick depends on this: clicking a frame
    // passes null for the effect and so empties the effect selection, and the other way round.
    if (object == nullptr) {
        list.clear();
        return nullptr;
    }
    if (!m_bMultiSelection) {
        list.assign(1, object);
        return object;
    }
    if ((flags & wk::MK_SHIFT) != 0) {
        if (list.empty()) {
            list.push_back(object);
            return object;
        }
        // The first entry is the anchor of a Shift range and the rest is rebuilt at each click.
        // With items A to E and B clicked first, Shift on D gives B, C, D, and Shift on A after
        // that gives B, A.
        list.resize(1);
        const int from = IndexOf(list.front());
        const int to = IndexOf(object);
        const int step = to >= from ? 1 : -1;
        for (int i = from;; i += step) {
            if (CBaseObject* item = GetItem(i); item != nullptr && !Contains(list, item))
                list.push_back(item);
            if (i == to)
                break;
        }
        if (!Contains(list, object))
            list.push_back(object);
        return object;
    }
    const bool ctrl = (flags & wk::MK_CONTROL) != 0;
    // A plain click replaces the selection, except on an already selected item when dragging
    // reorders. Keeping the group there lets several items be dragged together; OnLButtonUp
    // reduces it to one item if no drag followed.
    if (!ctrl && !(m_bDragToReorder && Contains(list, object)))
        list.clear();
    if (Contains(list, object)) {
        // Ctrl takes a selected item out again, but not the last one left, so Ctrl-clicks cannot
        // empty the selection.
        if (ctrl && list.size() >= 2) {
            std::erase(list, object);
            return list.back();
        }
        return object;
    }
    list.push_back(object);
    return object;
}

bool CFrameLine::SelectionChanged(const Items& before, const Items& after) {
    if (before.size() != after.size())
        return true;
    for (const CBaseObject* a : after)
        for (const CBaseObject* b : before)
            if (a != b)
                return true;
    return false;
}

// ---- hit test and input ----------------------------------------------------------------------

RECT CFrameLine::RemoveButtonRect(int index, bool pressed) const {
    // The button sits in the caption row under the frame's right end. Unscaled, with f.right 100,
    // f.bottom 72 and a caption height of 24, it covers 82 to 98 across and 78 to 94 down.
    const RECT f = GetItemRect(index, false, true);
    const int ch = m_Layout.captionHeight;
    const int s18 = wk::ScaleX(18), s2 = wk::ScaleX(2);
    return RECT{f.right - s18, f.bottom + ch - wk::ScaleY(18) + (pressed ? 1 : 0),
                f.right - s2 + (pressed ? 1 : 0), f.bottom + ch - wk::ScaleY(2)};
}

// Reports at most one thing. A remove button sets both frame and remove, so callers have to test
// remove before treating the hit as a click on the frame. An effect is looked for only when the
// strip shows effects, and a miss leaves the result empty.
FrameLineHit CFrameLine::HitTest(POINT pt) const {
    FrameLineHit hit;
    const int count = int(m_Items.size());
    for (int i = 0; i < count; ++i) {
        CBaseObject* item = m_Items[std::size_t(i)];
        if (Inside(GetItemRect(i, false, true), pt)) {
            hit.frame = item;
            return hit;
        }
        if (m_bEditable && Inside(RemoveButtonRect(i, false), pt)) {
            hit.frame = item;
            hit.remove = true;
            return hit;
        }
        if (!IsFramesOnly() && Inside(GetItemRect(i, true, true), pt)) {
            hit.effect = item;
            return hit;
        }
    }
    // The cell one past the last item is where new items are added. It is reported as remove with
    // neither frame nor effect, which is how OnLButtonDown and OnLButtonUp tell it from a remove
    // button.
    if (m_bEditable && !IsFramesOnly() && Inside(GetItemRect(count, false, true), pt))
        hit.remove = true;
    return hit;
}

void CFrameLine::SetCursorTo(wk::HCURSOR cursor) {
    m_hLastCursor = cursor;
    if (cursor != 0)
        wk::SetCursor(cursor);
}

// Applies one click to both selections. The old lists are copied first for comparison, and the
// listener is called after both have been updated, so it sees the final state in either callback.
void CFrameLine::ApplyClick(CBaseObject* frame, CBaseObject* effect, UINT flags,
                            bool bothToFrames) {
    const Items frames = m_SelectedFrames;
    const Items effects = m_SelectedEffects;
    UpdateSelection(m_SelectedFrames, frame, flags);
    UpdateSelection(m_SelectedEffects, effect, flags);
    const bool framesChanged = SelectionChanged(frames, m_SelectedFrames);
    const bool effectsChanged = SelectionChanged(effects, m_SelectedEffects);
    if (m_pEvents == nullptr)
        return;
    // Double and right clicks report a change of either list through the frames callback, once,
    // instead of calling one callback per list.
    if (bothToFrames) {
        if (framesChanged || effectsChanged)
            m_pEvents->OnFramesSelectionChanged();
        return;
    }
    if (framesChanged)
        m_pEvents->OnFramesSelectionChanged();
    if (effectsChanged)
        m_pEvents->OnEffectsSelectionChanged();
}

// Capture is taken before the hit is examined, so the matching release arrives even outside the
// window. A press on a remove button just remembers its target and leaves the selection alone; the
// removal waits for OnLButtonUp. Rubber-band selection starts on empty space and needs
// multi-selection.
void CFrameLine::OnLButtonDown(UINT flags, POINT pt) {
    m_ToolTips.RelayEvent(wk::WM_LBUTTONDOWN, flags, 0);
    SetFocus();
    SetCapture();
    m_bCaptured = true;
    const FrameLineHit hit = HitTest(pt);
    if (hit.remove && (hit.frame != nullptr || hit.effect != nullptr)) {
        m_pRemoveTargetFrame = hit.frame;
        m_pRemoveTargetEffect = hit.effect;
        Repaint();
        SetCursorTo(m_hHand);
    } else if (hit.frame != nullptr) {
        m_ptPress = pt;
        m_bPressed = true;
        m_pPressedFrame = hit.frame;
        m_pPressedEffect = hit.effect;
        ApplyClick(hit.frame, hit.effect, flags, false);
        if (m_pEvents != nullptr) {
            m_pEvents->OnFrameClicked();
            if (hit.effect != nullptr)
                m_pEvents->OnEffectClicked();
        }
        Repaint();
        SetCursorTo(m_hHand);
    } else if (hit.effect != nullptr) {
        m_pPressedFrame = nullptr;
        m_pPressedEffect = hit.effect;
        ApplyClick(nullptr, hit.effect, flags, false);
        if (m_pEvents != nullptr)
            m_pEvents->OnEffectClicked();
        Repaint();
    } else if (hit.remove) {
        SetCursorTo(m_hHand);
    } else if (m_bMultiSelection) {
        m_bRubberBand = true;
        // The anchor is stored in content coordinates, with the scroll offset added, so that it
        // stays with the items when the strip scrolls during the drag.
        m_ptRubber = POINT{pt.x, pt.y + FrameLineLayout::kScrollUnit * m_nScrollPos};
        m_ptCursor = pt;
    }
}

// Chooses the cursor and keeps m_pHoveredFrame, which colours the remove button. Repaints are
// asked for just when that mark changes, not at each mouse move.
void CFrameLine::UpdateHover(POINT pt) {
    if (m_bRubberBand)
        return;
    const FrameLineHit hit = HitTest(pt);
    const bool onRemove = hit.remove && hit.frame != nullptr;
    if (m_bPressed && m_bDragToReorder && !onRemove) {
        // A move of up to 2 pixels in both directions still counts as a click, so a slightly shaky
        // press does not flash the drag cursor.
        if (std::abs(pt.x - m_ptPress.x) > 2 || std::abs(pt.y - m_ptPress.y) > 2) {
            // The drop is shown as refused off the frames, and over the dragged frame itself when
            // it is the sole selection. With two or more selected, a selected frame is accepted as
            // a target.
            const bool forbidden = hit.frame == nullptr || (m_SelectedFrames.size() < 2 &&
                                                            Contains(m_SelectedFrames, hit.frame));
            SetCursorTo(forbidden ? m_hNo : m_hDrag);
        }
    } else if (hit.frame != nullptr || hit.effect != nullptr) {
        SetCursorTo(m_hHand);
        if (onRemove && m_pHoveredFrame != hit.frame) {
            m_pHoveredFrame = hit.frame;
            Repaint();
        }
    } else if (hit.remove) {
        SetCursorTo(m_hHand);
    }
    if (!onRemove && m_pHoveredFrame != nullptr) {
        m_pHoveredFrame = nullptr;
        Repaint();
    }
}

void CFrameLine::OnMouseMove(UINT flags, POINT pt) {
    m_ToolTips.RelayEvent(wk::WM_MOUSEMOVE, flags, wk::MAKELPARAM(pt.x, pt.y));
    UpdateHover(pt);
    // Stored before the band is repainted, because DrawStrip uses it as the band's moving corner.
    m_ptCursor = pt;
    if (m_bRubberBand) {
        RECT c{};
        GetClientRect(&c);
        // Beyond 4 pixels above or below the window, each mouse move scrolls one line; capture is
        // what makes these moves arrive here.
        if (pt.y < c.top - 4)
            OnVScroll(wk::SB_LINEUP, 0, nullptr);
        else if (pt.y > c.bottom + 4)
            OnVScroll(wk::SB_LINEDOWN, 0, nullptr);
        Repaint();
    }
}

// Finishes whatever the press began, be it a rubber band, a frame drag, a remove button or the add
// cell. Without a captured press it does nothing, which also covers the release after a double
// click, since OnLButtonDblClk takes no capture.
void CFrameLine::OnLButtonUp(UINT flags, POINT pt) {
    if (!m_bCaptured)
        return;
    // Cleared before the release, because releasing sends a capture-changed message and
    // OnCaptureChanged would otherwise come back into this method.
    m_bCaptured = false;
    wk::ReleaseCapture();
    if (m_bRubberBand) {
        m_bRubberBand = false;
        const int y = pt.y + FrameLineLayout::kScrollUnit * m_nScrollPos;
        const int left = std::min(m_ptRubber.x, pt.x), right = std::max(m_ptRubber.x, pt.x);
        const int top = std::min(m_ptRubber.y, y), bottom = std::max(m_ptRubber.y, y);
        // A band of 4 pixels or less in either direction is taken as a plain click and leaves the
        // selection as it was.
        if (right - left > 4 && bottom - top > 4) {
            // The band is sampled on a grid with steps of half the smaller cell. Unscaled that is
            // min(116, 32) / 2 = 16 across and min(72, 32) / 2 = 16 down, so an effect cell lying
            // wholly inside the band is hit at least once. The lower limit of 1 keeps the loops
            // from standing still.
            const int sx = std::max(1, std::min(m_Layout.frameWidth, m_Layout.effectWidth) / 2);
            const int sy = std::max(1, std::min(m_Layout.frameHeight, m_Layout.effectHeight) / 2);
            Items frames, effects;
            const int offset = FrameLineLayout::kScrollUnit * m_nScrollPos;
            for (int py = top; py <= bottom; py += sy)
                for (int px = left; px <= right; px += sx) {
                    // The grid runs in content coordinates while HitTest expects client ones, so
                    // the scroll offset is taken off again.
                    const FrameLineHit hit = HitTest(POINT{px, py - offset});
                    if (hit.remove)
                        continue;
                    if (hit.frame != nullptr && !Contains(frames, hit.frame))
                        frames.push_back(hit.frame);
                    if (hit.effect != nullptr && !Contains(effects, hit.effect))
                        effects.push_back(hit.effect);
                }
            const bool shift = (flags & wk::MK_SHIFT) != 0;
            auto take = [&](Items& list, const Items& found) {
                // An empty find keeps the present selection. Otherwise Shift adds to it and no
                // Shift replaces it.
                if (found.empty())
                    return;
                if (!shift)
                    list.clear();
                for (CBaseObject* o : found)
                    if (!Contains(list, o))
                        list.push_back(o);
            };
            // A band selects one kind at a time: effects if some effect is already selected,
            // frames in other cases.
            if (m_SelectedEffects.empty()) {
                take(m_SelectedFrames, frames);
                if (m_pEvents != nullptr)
                    m_pEvents->OnFramesSelectionChanged();
            } else {
                take(m_SelectedEffects, effects);
                if (m_pEvents != nullptr)
                    m_pEvents->OnEffectsSelectionChanged();
            }
        }
    }
    const FrameLineHit hit = HitTest(pt);
    const bool onRemove = hit.remove && (hit.frame != nullptr || hit.effect != nullptr);
    const bool pressedBefore = m_bPressed;
    if (m_bPressed) {
        m_bPressed = false;
        if (!m_bDragToReorder) {
            UpdateHover(pt);
        } else if (hit.frame != nullptr && !onRemove) {
            // Releasing over another frame ends a reorder drag, and the listener moves the items.
            // Releasing over the pressed frame was a click after all.
            if (hit.frame != m_pPressedFrame) {
                SetCursorTo(m_hDrag);
                if (m_pEvents != nullptr)
                    m_pEvents->OnMoveFrames(hit.frame);
            } else if ((flags & (wk::MK_SHIFT | wk::MK_CONTROL)) == 0) {
                // This completes the click that UpdateSelection left open: a group kept at the
                // press for a possible drag is now reduced to the clicked frame. With Shift or
                // Ctrl held the press has already done its work.
                const Items before = m_SelectedFrames;
                m_SelectedFrames.assign(1, hit.frame);
                if (m_pEvents != nullptr) {
                    if (SelectionChanged(before, m_SelectedFrames))
                        m_pEvents->OnFramesSelectionChanged();
                    m_pEvents->OnFrameClicked();
                }
            }
        }
    }
    if (m_pRemoveTargetFrame != nullptr || m_pRemoveTargetEffect != nullptr) {
        // Removal needs press and release on the same button, so sliding off it before letting go
        // cancels. The targets are cleared after the callbacks and are still set while those run.
        if (onRemove) {
            SetCursorTo(m_hHand);
            if (m_pEvents != nullptr) {
                if (hit.frame != nullptr && hit.frame == m_pRemoveTargetFrame)
                    m_pEvents->OnRemoveFrame();
                if (hit.effect != nullptr && hit.effect == m_pRemoveTargetEffect)
                    m_pEvents->OnRemoveEffect();
            }
        }
    } else if (!pressedBefore && m_pPressedEffect == nullptr && hit.remove &&
               hit.frame == nullptr && hit.effect == nullptr) {
        // Reached just when the press was on neither a frame nor an effect, so a frame dragged
        // onto the add cell does not count as a click there.
        if (m_pEvents != nullptr)
            m_pEvents->OnAddClicked();
    }
    m_pPressedFrame = m_pPressedEffect = nullptr;
    m_pRemoveTargetFrame = m_pRemoveTargetEffect = nullptr;
    Repaint();
}

// Losing capture to another window ends the gesture as if the button had been released at the
// present cursor position without modifier keys; otherwise a band or drag would stay active with
// no button down.
void CFrameLine::OnCaptureChanged(wk::Wnd* wnd) {
    if (!m_bCaptured || wnd == this)
        return;
    POINT pt{};
    wk::GetCursorPos(&pt);
    ScreenToClient(&pt);
    OnLButtonUp(0, pt);
}

void CFrameLine::OnLButtonDblClk(UINT flags, POINT pt) {
    SetFocus();
    const FrameLineHit hit = HitTest(pt);
    if (hit.remove)
        return;
    if (hit.frame == nullptr && hit.effect == nullptr)
        return;
    m_pPressedFrame = hit.frame;
    m_pPressedEffect = hit.effect;
    // The double click goes through the normal selection rules first, so the listener finds the
    // item selected when the double-click callback comes.
    ApplyClick(hit.frame, hit.effect, flags, true);
    if (m_pEvents != nullptr) {
        if (hit.frame != nullptr)
            m_pEvents->OnFrameDoubleClicked();
        if (hit.effect != nullptr)
            m_pEvents->OnEffectDoubleClicked();
    }
    Repaint();
    SetCursorTo(m_hHand);
}

// Selects on the press, so that a menu opened at the release acts on the item under the pointer.
// Remove buttons and empty space leave the selection unchanged.
void CFrameLine::OnRButtonDown(UINT flags, POINT pt) {
    SetFocus();
    const FrameLineHit hit = HitTest(pt);
    if (hit.remove || (hit.frame == nullptr && hit.effect == nullptr))
        return;
    m_pPressedFrame = hit.frame;
    m_pPressedEffect = hit.effect;
    ApplyClick(hit.frame, hit.effect, flags, true);
    if (m_pEvents != nullptr) {
        if (hit.frame != nullptr)
            m_pEvents->OnFrameClicked();
        if (hit.effect != nullptr)
            m_pEvents->OnEffectClicked();
    }
    Repaint();
}

// Reported only if the release hits the item that the press marked; moving to another cell in
// between cancels.
void CFrameLine::OnRButtonUp(UINT, POINT pt) {
    const FrameLineHit hit = HitTest(pt);
    if (m_pEvents != nullptr && !hit.remove) {
        if (hit.frame != nullptr && hit.frame == m_pPressedFrame)
            m_pEvents->OnFrameRightClicked();
        else if (hit.effect != nullptr && hit.effect == m_pPressedEffect)
            m_pEvents->OnEffectRightClicked();
    }
    m_pPressedFrame = m_pPressedEffect = nullptr;
}

// Keys change nothing here, not even Ctrl+A: they are passed to the listener, which does the
// selecting, deleting or inserting. Insert sends the general OnInsert in addition to the calls for
// selected frames or effects.
void CFrameLine::OnKeyDown(UINT key, UINT, UINT) {
    if (!m_bKeyboard || m_pEvents == nullptr)
        return;
    const bool ctrl = wk::GetKeyState(wk::VK_CONTROL) < 0;
    if (ctrl && key == 'A') {
        m_pEvents->OnSelectAll();
    } else if (key == wk::VK_DELETE) {
        if (!m_SelectedFrames.empty())
            m_pEvents->OnDeleteFrames();
        if (!m_SelectedEffects.empty())
            m_pEvents->OnDeleteEffects();
    } else if (key == wk::VK_INSERT) {
        if (!m_SelectedFrames.empty())
            m_pEvents->OnInsertFrames();
        if (!m_SelectedEffects.empty())
            m_pEvents->OnInsertEffects();
        m_pEvents->OnInsert();
    }
}

void CFrameLine::OnDropData(wk::DataObject*, DWORD, POINT screen, DWORD* effect) {
    POINT client = screen;
    ScreenToClient(&client);
    // The drop effect returned to the source is copy when the listener takes the data at that
    // client point and none otherwise, including when there is no listener.
    const bool taken = m_pEvents != nullptr && m_pEvents->OnDataDropped(client);
    if (effect != nullptr)
        *effect = taken ? wk::DROPEFFECT_COPY : wk::DROPEFFECT_NONE;
}

void CFrameLine::OnDropFiles(DropInfo& info, DWORD, DWORD* effect) {
    // Only absolute local paths are passed on; anything else is not a file of this machine.
    std::vector<std::string> files;
    for (const std::string& path : info.files)
        if (!path.empty() && path.front() == '/')
            files.push_back(path);
    if (files.empty()) {
        if (effect != nullptr)
            *effect = wk::DROPEFFECT_NONE;
        return;
    }
    // A pending drop index uses the indexed callback and is reset to -1 after it, so the listener
    // can still read it during the call. Without one, files are accepted just while the strip is
    // editable.
    if (m_nDropIndex != -1) {
        if (m_pEvents != nullptr)
            m_pEvents->OnDropFilesAtIndex(files);
        m_nDropIndex = -1;
        Repaint();
    } else if (m_bEditable && m_pEvents != nullptr) {
        m_pEvents->OnFilesDropped(files);
    }
}

// ---- tooltips --------------------------------------------------------------------------------

bool CFrameLine::HasTransitionAfter(const CBaseObject* item) const {
    // A transition needs both the flag and a mix longer than 0. Null is accepted because DrawStrip
    // also asks for empty items.
    if (item == nullptr)
        return false;
    const MixSettings* mix = item->GetMixSettings();
    return mix != nullptr && mix->RightTransition && item->GetRightMix() > 0;
}

// Builds the first line from the title and the second from the file name or the transition, with
// the duration on a further line for frames that belong to a project. Places without a cell and
// remove buttons give an empty string, matching the -1 from OnToolHitTest.
std::string CFrameLine::TipText(POINT pt) const {
    const FrameLineHit hit = HitTest(pt);
    if (hit.remove || (hit.frame == nullptr && hit.effect == nullptr))
        return {};
    const CBaseObject* item = hit.frame != nullptr ? hit.frame : hit.effect;
    std::string title = item->GetTitle();
    std::string description;
    if (!IsFramesOnly()) {
        if (hit.effect != nullptr)
            title = LoadText(24523);
        else if (item->HasKindFlag(kVideoKind))
            title = LoadText(24521);
        else if (item->IsClassId(kImageClassId))
            title = LoadText(24522);
    }
    if (hit.effect != nullptr) {
        const MixSettings* mix = item->GetMixSettings();
        // The transition's own name is used if one is in effect and has a name; a general text
        // from the resources stands in otherwise.
        description = HasTransitionAfter(item) && mix != nullptr && !mix->RightName.empty()
                          ? mix->RightName
                          : LoadText(24524);
    } else {
        description = ResourceName(item->GetResource(0));
    }
    if (!IsFramesOnly())
        title = LoadText(24525) + ": " + title;
    if (hit.frame != nullptr && item->GetProject() != nullptr)
        description += "\n" + LoadText(24526) + ": " + DurationText(item);
    return title + "\n" + description;
}

INT_PTR CFrameLine::OnToolHitTest(POINT point, wk::ToolInfo* ti) {
    const FrameLineHit hit = HitTest(point);
    if (hit.remove || (hit.frame == nullptr && hit.effect == nullptr))
        return -1;
    const int index = IndexOf(hit.frame != nullptr ? hit.frame : hit.effect);
    if (ti != nullptr) {
        GetClientRect(&ti->rect);
        ti->text = TipText(point);
    }
    // Frame and effect of one item get different numbers, 6 and 7 for index 3. They are what tells
    // the cells apart, because the rectangle given above is the whole client area.
    return INT_PTR(index * 2 + (hit.effect != nullptr ? 1 : 0));
}

// ---- painting --------------------------------------------------------------------------------

std::string CFrameLine::CaptionOf(const CBaseObject* item) const {
    std::string name = item->GetTitle();
    // For video and image items the file name replaces the title, unless the resource yields no
    // name.
    if (item->HasKindFlag(kVideoKind) || item->IsClassId(kImageClassId)) {
        const std::string resource = ResourceName(item->GetResource(0));
        if (!resource.empty())
            name = resource;
    }
    return name;
}

void CFrameLine::DrawPicture(gfx::Canvas& dc, const gfx::Image& picture, const RECT& cell,
                             COLORREF bk) {
    if (picture.Width() <= 0 || picture.Height() <= 0)
        return;
    // In this mode the picture is first combined with the background colour in a buffer of the
    // cell's size, and the finished result is then drawn in one piece.
    if (m_bBlendPictures) {
        gfx::Image blended;
        if (!blended.Create(cell.right - cell.left, cell.bottom - cell.top))
            return;
        gfx::Canvas b(blended);
        b.FillSolidRect(RECT{0, 0, blended.Width(), blended.Height()}, bk);
        StretchInto(b, RECT{0, 0, blended.Width(), blended.Height()}, picture, true);
        dc.DrawImage(cell.left, cell.top, blended);
        return;
    }
    StretchInto(dc, cell, picture, true);
}

void CFrameLine::DrawItemPicture(gfx::Canvas& dc, CBaseObject* item, const RECT& cell) {
    // Three sources are tried in turn: the rendered thumbnail, the object's own picture, then the
    // placeholder from the settings. An entry left empty by a failed render falls through to the
    // next source.
    auto it = m_Thumbnails.find(item);
    if (it != m_Thumbnails.end() && !it->second.IsNull()) {
        const RECT r =
            FitRectKeepAspect(it->second.Width(), it->second.Height(), cell, m_nThumbnailInset);
        StretchInto(dc, r, it->second, true);
        return;
    }
    // A plain object's own cached picture, inset; else the program's placeholder picture.
    if (auto* drawable = dynamic_cast<CDrawableObject*>(item)) {
        const gfx::Image own = ImageOf(drawable->GetOwnImage());
        if (!own.IsNull()) {
            const int i = m_nThumbnailInset;
            const RECT r{cell.left + i, cell.top + i, cell.right - i, cell.bottom - i};
            if (m_bBlendThumbnails) {
                CBufferedImage board;
                if (r.right > r.left && r.bottom > r.top &&
                    board.Create(r.right - r.left, r.bottom - r.top, 32, true) != 0) {
                    // The checkerboard makes transparent parts of the picture visible. Its alpha
                    // bytes, the fourth of each BGRA pixel, are set to 255 below so that the
                    // ground itself is drawn opaque.
                    board.DrawCheckerboardWhole(0);
                    gfx::Image ground = ImageOf(board);
                    for (int y = 0; y < ground.Height(); ++y)
                        for (int x = 0; x < ground.Width(); ++x)
                            ground.Bits()[std::ptrdiff_t(y) * ground.Stride() + x * 4 + 3] = 255;
                    dc.DrawImage(r.left, r.top, ground);
                }
            }
            StretchInto(dc, r, own, m_bBlendThumbnails);
            return;
        }
    }
    const settings::CAppSettings* app = settings::GetAppSettingsPointer();
    if (app == nullptr)
        return;
    const gfx::Image placeholder = ImageOf(app->m_DefaultTemplatePicture);
    if (!placeholder.IsNull())
        StretchInto(dc, FitRectKeepAspect(placeholder.Width(), placeholder.Height(), cell, 0),
                    placeholder, true);
}

// Returns the strip as an image of the client area, or an empty image when that area has no size
// or cannot be allocated. Thumbnails are brought up to date first because DrawStrip just reads the
// cache.
gfx::Image CFrameLine::Render() {
    gfx::Image buffer;
    RECT c{};
    GetClientRect(&c);
    if (c.right <= 0 || c.bottom <= 0 || !buffer.Create(c.right, c.bottom))
        return buffer;
    GenerateThumbnails();
    gfx::Canvas dc(buffer);
    DrawStrip(dc, c);
    return buffer;
}

void CFrameLine::OnPaint() {
    wk::PaintCanvas dc(this);
    const gfx::Image buffer = Render(); // the double buffer
    if (buffer.Width() > 0)
        dc.DrawImage(0, 0, buffer);
}

void CFrameLine::DrawStrip(gfx::Canvas& dc, const RECT& client) {
    // The fill and border follow the parent's background. A light 0xF0F0F0 is kept as fill with
    // border 0xA5A5A5; a dark 0x202020 becomes the border, and the fill is lightened to 0x313131.
    const wk::CtlColor colours = GetParentStaticColors(*this);
    const COLORREF bk = colours.background & 0xFFFFFFu;
    const COLORREF fill = bk > 0x808080u ? bk : Lighten(bk);
    const COLORREF border = bk > 0x808080u ? Darken(bk) : bk;
    const COLORREF text = m_bUseParentColors ? colours.text : m_clrText;
    dc.FillSolidRect(client, fill);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SelectFont(m_Font);
    dc.SetTextColor(text);

    const int viewBottom = client.bottom;
    const int ch = m_Layout.captionHeight;
    const int count = int(m_Items.size());
    const gfx::Brush selection = gfx::Brush::Solid(m_clrSelection);
    for (int i = 0; i < count; ++i) {
        CBaseObject* item = m_Items[std::size_t(i)];
        const RECT f = GetItemRect(i, false, true);
        // Later items do not lie higher than earlier ones, so the first frame below the view ends
        // the loop. Above the view the caption row is counted too, or a caption still half in
        // sight would vanish.
        if (f.top >= viewBottom)
            break;
        if (f.bottom + ch < 0)
            continue;
        DrawPicture(dc, m_Pictures[kFullFrame], f, fill);
        if (item != nullptr)
            DrawItemPicture(dc, item, f);
        if (i == m_nInsertionMarker) {
            // A red arrowhead pointing right in the frame's lower left corner. Unscaled, from
            // f.left 0 and f.bottom 72, its points are (4, 68), (4, 58) and (14, 63).
            const int o4x = wk::ScaleX(4), o4y = wk::ScaleY(4);
            const POINT tri[3] = {
                {f.left + o4x, f.bottom - o4y},
                {f.left + o4x, f.bottom - o4y - m_nMarkerHeight},
                {f.left + o4x + m_nMarkerWidth, f.bottom - o4y - m_nMarkerHeight / 2}};
            dc.SelectPen(gfx::Pen::Solid(RGB(0x32, 0x32, 0x32)));
            dc.SelectBrush(gfx::Brush::Solid(RGB(255, 0, 0)));
            dc.Polygon(tri, 3);
        }
        if (Contains(m_SelectedFrames, item)) {
            // The border is built from one-pixel frames growing outwards: a width of 3 draws at
            // offsets 0, 1 and 2. The optional inner border lies the same distance inside the
            // edge, here 2 pixels.
            for (int k = 0; k < m_nSelectionBorderWidth; ++k)
                dc.FrameRect(RECT{f.left - k, f.top - k, f.right + k, f.bottom + k}, selection);
            if (m_bInnerSelectionBorder) {
                const int w = m_nSelectionBorderWidth - 1;
                dc.FrameRect(RECT{f.left + w, f.top + w, f.right - w, f.bottom - w},
                             gfx::Brush::Solid(m_clrInnerSelection));
            }
        }
        if (m_bEditable) {
            const bool pressed = item == m_pRemoveTargetFrame;
            // The coloured picture marks the button that is pressed or hovered and that of the
            // last selected frame; the others get the grey one.
            const bool red = pressed || item == m_pHoveredFrame || item == GetLastSelectedFrame();
            const gfx::Image& picture = red ? m_RemovePicture : m_GreyRemovePicture;
            DrawPicture(dc, picture, RemoveButtonRect(i, pressed), fill);
        }
        if (m_bShowCaptions && item != nullptr) {
            RECT cap{f.left, f.bottom + m_nCaptionOffset, f.right,
                     f.bottom + m_nCaptionOffset + ch};
            // Leaves the room that RemoveButtonRect uses, so long captions do not run under the
            // button.
            if (m_bEditable)
                cap.right -= wk::ScaleX(18);
            const UINT format =
                m_nCaptionFormat | gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX;
            if (item->GetProject() != nullptr) {
                RECT top = cap, bottom = cap;
                // Items in a project show two lines, the name in the upper half and the duration
                // in the lower; a height of 24 gives 12 each. Others have the whole height for the
                // name.
                top.bottom = bottom.top = cap.top + ch / 2;
                dc.DrawText(CaptionOf(item), top, format);
                dc.DrawText(DurationText(item), bottom, format);
            } else {
                dc.DrawText(CaptionOf(item), cap, format);
            }
        }
        if (!IsFramesOnly()) {
            const RECT e = GetItemRect(i, true, true);
            DrawPicture(dc, m_Pictures[HasTransitionAfter(item) ? kFullEffect : kReadyEffect], e,
                        fill);
            if (Contains(m_SelectedEffects, item))
                for (int k = 0; k < m_nSelectionBorderWidth; ++k)
                    dc.FrameRect(RECT{e.left - k, e.top - k, e.right + k, e.bottom + k}, selection);
        }
    }
    if (!IsFramesOnly()) {
        // Counts on past the items: the add cell, when editable, takes index count, and the empty
        // cells follow it.
        int next = count;
        if (m_bEditable) {
            const RECT f = GetItemRect(next, false, true);
            DrawPicture(dc, m_Pictures[kTextFrame], f, fill);
            RECT t{f.left + m_nTextInset, f.top, f.right - m_nTextInset, f.bottom};
            const std::string words = LoadText(24520);
            RECT measure = t;
            dc.DrawText(words, measure, gfx::DT_CALCRECT | gfx::DT_WORDBREAK | gfx::DT_CENTER);
            const int h = measure.bottom - measure.top;
            // Wrapped text is not centred vertically by DrawText, so its height is measured first.
            // In a frame 72 high, text of 26 starts 23 below the top.
            t.top = f.top + (f.bottom - f.top - h) / 2;
            t.bottom = t.top + h;
            dc.DrawText(words, t, gfx::DT_WORDBREAK | gfx::DT_CENTER | gfx::DT_NOPREFIX);
            DrawPicture(dc, m_Pictures[kEmptyEffect], GetItemRect(next, true, true), fill);
            ++next;
        }
        for (;; ++next) {
            const RECT f = GetItemRect(next, false, true);
            // Empty cells go on to the bottom of the view. The limit of 100000 ends the loop even
            // if the layout does not move downwards.
            if (f.top >= viewBottom || next > count + 100000)
                break;
            DrawPicture(dc, m_Pictures[kEmptyFrame], f, fill);
            DrawPicture(dc, m_Pictures[kEmptyEffect], GetItemRect(next, true, true), fill);
        }
    }
    if (m_bOuterBorder)
        dc.FrameRect(client, gfx::Brush::Solid(border));
    if (m_bRubberBand) {
        // Turns the stored anchor back into client coordinates at the present scroll position; the
        // moving corner is in client coordinates already.
        const int y = m_ptRubber.y - FrameLineLayout::kScrollUnit * m_nScrollPos;
        const RECT r{std::min(m_ptRubber.x, m_ptCursor.x), std::min(y, m_ptCursor.y),
                     std::max(m_ptRubber.x, m_ptCursor.x), std::max(y, m_ptCursor.y)};
        // COLORREF keeps red in its lowest byte while the ARGB value wants it above green and
        // blue, so the channels are reassembled. An alpha of 25 out of 255, about a tenth, keeps
        // the items visible under the band.
        dc.FillRectArgb(r,
                        gfx::Color((25u << 24) | (GetRValue(m_clrSelection) << 16) |
                                   (GetGValue(m_clrSelection) << 8) | GetBValue(m_clrSelection)));
        dc.FrameRect(r, selection);
    }
}

} // namespace qc::ui
