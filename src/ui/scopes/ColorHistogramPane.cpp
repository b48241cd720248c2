/*
 * Shows the colour scope of one object or of the whole scene as RGB histogram, parade, waveform or
 * vectorscope. Requests go to the histogram service, whose thread stores records through Deliver
 * into m_pShared under its lock. A UI timer picks them up in OnDataTimer, DrawScope renders them
 * into m_Canvas and the image window paints that. The state in m_pShared steers this path:
 * waiting, drawn, empty data, empty shown. A change of size or kind drops the result and
 * subscribes again before a new frame is asked for.
 */
#include "ui/scopes/ColorHistogramPane.h"

#include <algorithm>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "base/threads/HistogramService.h"
#include "base/threads/ScopeKernels.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayersCollection.h"
#include "platform/win/Log.h"
#include "platform/window/core/DialogBuilder.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/controls/DrawnControl.h"
#include "ui/icons/IconLoader.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {
namespace {

constexpr std::uint32_t kSrcCopy = 0x00CC0020;

// Runs its body once per process, however many panes are built.
void RegisterPaneTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate t;
        t.id = kScopesPaneTemplate;
        t.size = SIZE{240, 117};
        t.style = wk::WS_CHILD;
        // Takes position and size and turns them into edges: 106, 3, 16, 14 becomes the rectangle
        // 106, 3, 122, 17.
        auto add = [&](UINT id, const char* cls, const char* text, int x, int y, int w, int h,
                       DWORD style) {
            wk::AddChildItem(t, id, cls, text, RECT{x, y, x + w, y + h}, wk::WS_VISIBLE | style);
        };
        // Luma stands leftmost but has index 3. The other code addresses the buttons by index, not
        // by their place on screen.
        add(kScopesToggleIds[3], "Button", "Luma", 106, 3, 16, 14, wk::WS_TABSTOP);
        add(kScopesToggleIds[0], "Button", "Red", 123, 3, 16, 14, wk::WS_TABSTOP);
        add(kScopesToggleIds[1], "Button", "Green", 140, 3, 16, 14, wk::WS_TABSTOP);
        add(kScopesToggleIds[2], "Button", "Blue", 157, 3, 16, 14, wk::WS_TABSTOP);
        // The closed box's height (the list drops below it).
        add(kScopesKindCombo, "ComboBox", "", 177, 3, 61, 14,
            wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP);
        add(kScopesImage, "Static", "", 2, 20, 236, 96, 0);
        add(kScopesSource, "Button", "Selected object", 2, 3, 74, 12, wk::WS_TABSTOP);
        wk::RegisterDialogTemplate(t);
    });
}

std::string Key(const char* key) {
    return base::CLanguageManager::Instance().GetStringByKey(key);
}

// The scope kind of a delivered record: its kind minus 101, or 3 for the BT.709 vectorscope.
int RecordScopeKind(const histogramInfo& info) {
    return info.kind == kScopeBt709 ? scopes::kScopeVector : int(info.kind) - kScopeHistogram;
}

// The tooltips of the toggle buttons by scope kind.
const char* const kToggleTips[2][4] = {
    {"Histogram.Red", "Histogram.Green", "Histogram.Blue", "Histogram.Luma"},
    {"Histogram.Labels", "Histogram.HueColors", "Histogram.SkinLine", "Histogram.Graticule"}};

} // namespace

// ---- the image window -------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CImageWnd, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_SIZE()
WK_ON_WM_RBUTTONUP()
WK_END_MESSAGE_MAP()

void CImageWnd::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    if (!m_pPane) {
        FillParentBackground(*this, dc, client);
        return;
    }
    m_pPane->PaintImage(dc, client);
}

// Reports the background as erased, because OnPaint covers the client area itself and an extra
// erase would flicker.
BOOL CImageWnd::OnEraseBkgnd() {
    return TRUE;
}

// Sizes are ignored while the window is hidden: OnShow reads the client size again and resizes the
// canvas when the pane appears.
void CImageWnd::OnSize(UINT, int cx, int cy) {
    if (!m_pPane || !IsWindowVisible())
        return;
    // The canvas comes first, since resizing it also renews the subscription that the requested
    // frame is to serve.
    m_pPane->ResizeCanvas(cx, cy);
    m_pPane->AskForFrame();
}

void CImageWnd::OnRButtonUp(UINT, POINT pt) {
    // The pane's context menu (a static lets the click through to its parent).
    if (!m_pPane)
        return;
    // OnContextMenu expects screen coordinates, as it compares the point with the image's window
    // rectangle.
    ClientToScreen(&pt);
    m_pPane->OnContextMenu(pt);
}

// ---- the pane ---------------------------------------------------------------------------------

CColorHistogramPane::CColorHistogramPane() : wk::Dialog(kScopesPaneTemplate) {
    // The template has to be registered before CreatePane creates the dialog from its id.
    RegisterPaneTemplate();
    for (auto& kind : m_Draw.toggles)
        kind = {true, true, true, true};
    // In the waveform luma and the three colours exclude each other, a rule OnToggleButton keeps
    // up, so luma starts off while the colours are on.
    m_Draw.toggles[scopes::kScopeWave][scopes::kToggleLuma] = false;
    m_Draw.graticuleStyle = scopes::kGraticuleClassic;
}

// Cuts the pane off from the service for good. With the pointer cleared, later subscribe and
// unsubscribe steps are skipped, the destructor's included.
void CColorHistogramPane::LeaveService() {
    m_ResultConnection.disconnect();
    if (m_pService)
        m_pService->UnsubscribeAll(this);
    m_pService = nullptr;
}

CColorHistogramPane::~CColorHistogramPane() {
    // The service's thread may be delivering now: the slot keeps the shared data alive while it
    // runs and finds it gone afterwards; no request of this pane is left behind.
    m_ResultConnection.disconnect();
    // Messages sent while the window is being destroyed can then no longer reach the host through
    // AskForFrame.
    m_pHostModel = nullptr;
    if (m_pService)
        m_pService->UnsubscribeAll(this);
    // The window goes while the members still exist, since its messages are handled by WindowProc
    // of this class.
    if (GetSafeHwnd())
        DestroyWindow();
    {
        std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
        m_pShared->result.reset();
    }
}

// A null model means the editor's own pane, any other an embedded one. Call it before CreatePane:
// OnInitDialog reads both values once, to choose between the two sets of settings and to fill
// m_Draw.
void CColorHistogramPane::AttachHost(IScopesHostModel* model, bool smoothingAllowed) {
    m_pHostModel = model;
    m_bEditor = model == nullptr;
    m_bSmoothingAllowed = smoothingAllowed;
}

BOOL CColorHistogramPane::CreatePane(wk::Wnd* parent) {
    return Create(kScopesPaneTemplate, parent);
}

void CColorHistogramPane::DoDataExchange(wk::DDX* dx) {
    wk::DDX_Control(dx, kScopesKindCombo, m_cmbKind);
    for (int i = 0; i < 4; ++i)
        wk::DDX_Control(dx, kScopesToggleIds[i], m_btnToggle[i]);
    wk::DDX_Control(dx, kScopesSource, m_btnSource);
}

BOOL CColorHistogramPane::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    m_Draw.dpiX = wk::Dpi().x;
    m_Draw.dpiY = wk::Dpi().y;
    m_Draw.smoothingAllowed = m_bSmoothingAllowed;
    if (wk::Wnd* placeholder = GetDlgItem(kScopesImage)) {
        // Set before the window is swapped in, because the image window's handlers do nothing
        // useful without a pane.
        m_ImageWnd.m_pPane = this;
        m_ImageWnd.ReplaceWindow(placeholder->m_hWnd, "CImageWnd");
    }
    if (m_cmbKind.GetSafeHwnd()) {
        for (const char* key : {"Histogram.TypeRGB", "Histogram.TypeParade", "Histogram.TypeWave",
                                "Histogram.TypeVectroscope"})
            m_cmbKind.AddString(Key(key));
    }
    auto& params = settings::GetAppParams();
    // A stored value outside 0 to 3 would index past the toggle table, so 7, for example, is read
    // as 3.
    m_nKind = std::clamp(int(m_bEditor ? params.HistogramType : params.HistogramTypeLUT), 0, 3);
    // The kind is held three times: m_nKind for the UI, the shared one for Deliver to compare
    // records with, and m_Draw.kind for the drawing code. They must change together, as in
    // OnScopeKindChange.
    m_pShared->kind = m_nKind;
    m_Draw.kind = m_nKind;
    if (m_cmbKind.GetSafeHwnd())
        m_cmbKind.SetCurSel(m_nKind);
    for (CXTPButtonEx& b : m_btnToggle)
        if (b.GetSafeHwnd()) {
            MoveCaptionToTooltip(&b);
            b.SetFlatStyle(TRUE);
        }
    if (m_bEditor) {
        if (std::optional<wk::Menu> menu = LoadMenuResource(kScopesPinMenu))
            if (wk::Menu* pin = menu->GetSubMenu(0)) {
                // Items 1 and 2 of the pin menu supply the button captions, and the same numbers
                // are the source modes. An empty item text leaves the present caption in place.
                for (UINT id : {1u, 2u}) {
                    const std::string text = pin->GetMenuString(id, wk::MF_BYCOMMAND);
                    if (!text.empty())
                        m_SourceCaptions[id - 1] = text;
                }
            }
        if (m_btnSource.GetSafeHwnd())
            m_btnSource.SetWindowText(m_SourceCaptions[0]);
    }
    SetResize(kScopesKindCombo, 1, 0, 1, 0);
    for (UINT id : kScopesToggleIds)
        SetResize(id, 1, 0, 1, 0);
    SetResize(kScopesImage, 0, 0, 1, 1);
    SetResize(kScopesSource, 0, 0, 0, 0);
    UpdateToolButtons();
    return TRUE;
}

// ---- services ---------------------------------------------------------------------------------

CObjectsContainer* CColorHistogramPane::Container() const {
    // The service callbacks are optional. Without a container callback this gives null, which the
    // callers handle.
    return m_Services.container ? m_Services.container() : nullptr;
}

void CColorHistogramPane::RedrawCanvas() const {
    if (m_Services.redrawCanvas)
        m_Services.redrawCanvas();
}

namespace {
// Negative ids, such as the -1 that stands for no watched object, give null without a search.
CBaseObject* FindObject(CObjectsContainer* container, int id) {
    return container && id >= 0 ? container->FindObjectByID(id) : nullptr;
}
// The cast gives null when the first selected entry is not a CBaseObject, which callers treat as
// no selection.
CBaseObject* FirstSelected(CObjectsContainer* container) {
    return container ? dynamic_cast<CBaseObject*>(container->GetSelectedAt(0)) : nullptr;
}
void InvalidateTopObjects(CObjectsContainer* container) {
    if (!container || !container->GetLayersCollection())
        return;
    for (CBaseObject* o : container->GetLayersCollection()->GetObjects())
        if (o)
            o->InvalidateFromHere();
}
} // namespace

// ---- requests and data ------------------------------------------------------------------------

histogramInfo CColorHistogramPane::MakeRequest() const {
    histogramInfo info;
    info.objectId = m_nWatchedObject;
    info.owner = const_cast<CColorHistogramPane*>(this);
    if (m_nKind == scopes::kScopeVector) {
        const int s = std::min(std::min(m_nCanvasWidth, 256), std::min(m_nCanvasHeight, 256));
        info.kind = std::int8_t(kScopeBt709);
        info.width = s;
        info.height = s + 2;
        info.radius = s / 2.0;
    } else {
        info.kind = std::int8_t(m_nKind + kScopeHistogram);
    }
    return info;
}

// Connects at most once, so it can be called before each subscription. The slot holds a weak
// reference to the shared data and uses the pane's address only for comparison, so a delivery that
// runs late never follows a pointer to a destroyed pane.
void CColorHistogramPane::ConnectResult() {
    if (!m_pService || m_ResultConnection.connected())
        return;
    std::weak_ptr<Shared> weak = m_pShared;
    const void* owner = this;
    CHistogramService::ResultSignal::slot_type slot([weak, owner](histogramInfo* info) {
        if (!info || info->owner != owner)
            return;
        if (std::shared_ptr<Shared> shared = weak.lock())
            Deliver(*shared, *info);
    });
    m_ResultConnection = m_pService->ConnectResult(slot);
}

// Connects before subscribing, so that the first result already finds the slot.
void CColorHistogramPane::RegisterScopeRequest() {
    // Held until the state is written. Otherwise an empty record from the service's thread could
    // set kScopesEmptyData in between and have it overwritten with kScopesWaiting.
    std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
    if (m_pService) {
        ConnectResult();
        m_pService->Subscribe(MakeRequest());
    }
    m_pShared->state = kScopesWaiting;
}

// Direct entry for a record, with the same owner check as the slot: records made for other panes
// are ignored.
void CColorHistogramPane::OnHistogram(histogramInfo* info) {
    if (!info || info->owner != this)
        return;
    Deliver(*m_pShared, *info);
}

// Runs on the service's thread, so it only stores the record and leaves drawing to the timer.
void CColorHistogramPane::Deliver(Shared& shared, const histogramInfo& info) {
    // The kind is read under the lock too: the UI thread changes it there.
    std::lock_guard<std::recursive_mutex> guard(shared.lock);
    if (RecordScopeKind(info) != shared.kind)
        return; // delivered for the kind before the last change
    shared.result = info.result;
    // Waiting together with a result means ready to draw for OnDataTimer; a record without a
    // result leads to the empty scope instead.
    shared.state = shared.result ? kScopesWaiting : kScopesEmptyData;
}

int CColorHistogramPane::GetDataState() const {
    std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
    return m_pShared->state;
}

bool CColorHistogramPane::HasResult() const {
    std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
    return m_pShared->result != nullptr;
}

void CColorHistogramPane::SetState(int state) {
    std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
    m_pShared->state = state;
}

// With waiting false the state stays as it was and only the data goes.
void CColorHistogramPane::DropResult(bool waiting) {
    std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
    m_pShared->result.reset();
    if (waiting)
        m_pShared->state = kScopesWaiting;
}

// An index outside the table reads as off.
bool CColorHistogramPane::GetToggle(int kind, int index) const {
    if (kind < 0 || kind > 3 || index < 0 || index > 3)
        return false;
    return m_Draw.toggles[size_t(kind)][size_t(index)];
}

// ---- drawing ----------------------------------------------------------------------------------

void CColorHistogramPane::DrawFromResult(bool invalidate, bool toneMap) {
    DrawScope(true, invalidate, toneMap);
}

void CColorHistogramPane::DrawEmpty(bool invalidate) {
    DrawScope(false, invalidate, false);
}

// Draws with the present toggles and settings. A missing result draws the empty scope, so useData
// does not promise data. The lock stays held throughout, because the service's thread may replace
// the result; it is recursive, so callers may hold it already.
void CColorHistogramPane::DrawScope(bool useData, bool invalidate, bool toneMap) {
    std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
    if (!m_Canvas.Pixels())
        return;
    const CScopeImage* result = useData ? m_pShared->result.get() : nullptr;
    auto& params = settings::GetAppParams();
    m_Draw.kind = m_nKind;
    // Read at each drawing, so a change made in the context menu takes effect without further
    // notice.
    m_Draw.smoothing = (m_bEditor ? params.HistogramSmooth : params.HistogramSmoothLUT) != 0;
    switch (m_nKind) {
    case scopes::kScopeRgb:
        scopes::CreateHistogramImageRGB(m_Canvas, m_Draw, result);
        break;
    case scopes::kScopeParade:
        scopes::CreateHistogramImageParade(m_Canvas, m_Draw, result);
        break;
    case scopes::kScopeWave:
        scopes::CreateHistogramImageWave(m_Canvas, m_Draw, result);
        break;
    case scopes::kScopeVector:
        // The tone map is kept for redraws after toggle changes.
        if (result && (toneMap || m_Density.size == 0))
            if (!scopes::ToneMapDensities(*result, m_Density))
                m_Density = {};
        scopes::CreateHistogramImageVectorscope(m_Canvas, m_Draw,
                                                result && m_Density.size ? &m_Density : nullptr);
        break;
    default:
        return;
    }
    MakeOpaque();
    // Only a drawing that invalidates counts as shown. PaintImage draws with invalidate false, so
    // the state stays waiting and the timer still picks up the result; it also avoids asking for
    // another paint from inside a paint.
    if (invalidate) {
        m_pShared->state = kScopesDrawn;
        if (m_ImageWnd.GetSafeHwnd())
            m_ImageWnd.Invalidate(FALSE);
    }
}

void CColorHistogramPane::MakeOpaque() {
    // Shown as a device copy shows it: the colour as it stands, whatever the alpha.
    for (int y = 0; y < m_Canvas.Height(); ++y) {
        // The product is taken in 64 bits so that a large canvas cannot overflow int.
        std::uint8_t* row = m_Canvas.Pixels() + std::int64_t(y) * m_Canvas.Stride();
        for (int x = 0; x < m_Canvas.Width(); ++x)
            row[x * 4 + 3] = 255;
    }
}

// Tells whether a result can be expected, from a watched object or from the scene flag. PaintImage
// keeps waiting in that case and otherwise settles on the empty scope.
bool CColorHistogramPane::IsLive() const {
    if (m_nWatchedObject != -1)
        return true;
    CObjectsContainer* c = Container();
    return c && c->GetSceneScopeFlag();
}

void CColorHistogramPane::OnDataTimer() {
    bool draw = false;
    {
        // Held over both checks and the drawing, so the state cannot change between the test and
        // the step that depends on it.
        std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
        if (m_pShared->state == kScopesWaiting && m_pShared->result) {
            // The row count must fit the kind: one row for the RGB histogram, 256 for parade and
            // waveform. A result of another shape is not drawn and the state stays waiting.
            const int rows = m_pShared->result->Height();
            draw =
                m_nKind == scopes::kScopeVector || (m_nKind == scopes::kScopeRgb && rows == 1) ||
                ((m_nKind == scopes::kScopeParade || m_nKind == scopes::kScopeWave) && rows == 256);
            if (draw)
                DrawFromResult(true, true);
        }
        if (m_pShared->state == kScopesEmptyData) {
            DrawEmpty(true);
            // Must follow DrawEmpty, which sets kScopesDrawn. This state ends the cycle, so the
            // next tick does not draw the empty scope again.
            m_pShared->state = kScopesEmptyShown;
        }
    }
}

// Paints whatever the canvas holds and first makes sure it holds something. While a result is
// expected, an empty scope is shown without touching the state; with no source the canvas is
// fitted to the window and the scope is marked as empty.
void CColorHistogramPane::PaintImage(gfx::Canvas& dc, const RECT& client) {
    const int state = GetDataState();
    if (state == kScopesWaiting || state == kScopesEmptyData) {
        if (IsLive()) {
            if (!m_Canvas.Pixels()) {
                FillParentBackground(m_ImageWnd, dc, client);
                return;
            }
            DrawEmpty(false);
            std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
            // Stretched because the canvas may still have the size from before the window changed.
            m_Canvas.StretchBltToDC(&dc, 0, 0, client.Width(), client.Height(), kSrcCopy);
            return;
        }
        ResizeCanvas(client.Width(), client.Height());
        // Has to come after ResizeCanvas, which sets the state back to waiting. The next timer
        // tick then turns this state into kScopesEmptyShown.
        SetState(kScopesEmptyData);
        DrawEmpty(false);
    }
    // The background is needed only where the canvas does not cover the client area, so it is
    // skipped when the sizes agree.
    if (client.Width() != m_nCanvasWidth || client.Height() != m_nCanvasHeight ||
        !m_Canvas.Pixels())
        FillParentBackground(m_ImageWnd, dc, client);
    std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
    if (m_Canvas.Pixels())
        m_Canvas.BitBltToDC(&dc, 0, 0, m_nCanvasWidth, m_nCanvasHeight, kSrcCopy);
}

// ---- layout -----------------------------------------------------------------------------------

int CColorHistogramPane::GetFontHeight() const {
    return scopes::ScopeFontHeight(m_Draw);
}

// Computes the margins for the scale texts and gives the rest to the plot. Each margin is capped
// at a quarter of its side, so a small pane keeps at least half for the plot. For a waveform of
// 400 x 200 with font height 12 and px4 of 4, left is 36 - 6 = 30, top 18, right 4 and bottom 12,
// which leaves a plot of 366 x 170.
void CColorHistogramPane::UpdateLayout() {
    const int f = GetFontHeight();
    const int w = m_nCanvasWidth, h = m_nCanvasHeight;
    const int px4 = scopes::ScaleDpi(4, m_Draw.dpiX), py4 = scopes::ScaleDpi(4, m_Draw.dpiY);
    int left, top, right, bottom;
    // The RGB histogram needs no room for a scale on the left, so it has a layout of its own.
    // OnScopeKindChange relies on the other kinds sharing one.
    if (m_nKind == scopes::kScopeRgb) {
        left = std::min(px4, w / 4);
        top = std::min(f, h / 4);
        right = std::min(px4, w / 4);
        bottom = std::min(py4, h / 4);
    } else {
        left = std::min(3 * f - f / 2, w / 4);
        top = std::min(f + f / 2, h / 4);
        right = std::min(px4, w / 4);
        bottom = std::min(f, h / 4);
    }
    std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
    m_Draw.left = left;
    m_Draw.top = top;
    m_Draw.plotWidth = std::max(0, w - left - right);
    m_Draw.plotHeight = std::max(0, h - top - bottom);
}

// Drops the result and subscribes again even when the size is unchanged, which OnShow relies on
// after a hide has removed the subscriptions.
void CColorHistogramPane::ResizeCanvas(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width != m_nCanvasWidth || height != m_nCanvasHeight) {
        std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
        if (width > 0 && height > 0 && m_Canvas.CreateDIB(width, height, 32)) {
            m_nCanvasWidth = m_Canvas.Width();
            m_nCanvasHeight = m_Canvas.Height();
        } else {
            // An empty size or a failed allocation leaves no canvas and a size of 0, so a later
            // call with a real size tries again.
            m_Canvas.Release();
            m_nCanvasWidth = m_nCanvasHeight = 0;
        }
        // The kept tone map was made from a result of the old size.
        m_Density = {};
        UpdateLayout();
    }
    DropResult(true);
    // Comes last because MakeRequest derives the vectorscope's size from the new canvas.
    RegisterScopeRequest();
}

// ---- buttons ----------------------------------------------------------------------------------

std::string CColorHistogramPane::IconName(const char* base) const {
    return base;
}

void CColorHistogramPane::SetToggleIcon(int index, const std::string& name) {
    CXTPButtonEx& b = m_btnToggle[index];
    if (!b.GetSafeHwnd())
        return;
    // The icon for the current theme is tried first, the plain name serves when that one cannot be
    // set.
    if (!b.SetSvgIcon(SIZE{0, 0}, name + GetIconThemeSuffix()))
        (void)b.SetSvgIcon(SIZE{0, 0}, name);
}

// Brings icons, visibility, tooltips and check marks in line with the kind and its toggles. It
// only reads the state, so it has to be called after each change to them.
void CColorHistogramPane::UpdateToolButtons() {
    if (m_btnSource.GetSafeHwnd())
        m_btnSource.ShowWindow(m_bEditor ? wk::SW_SHOW : wk::SW_HIDE);
    auto show = [&](int index, bool visible) {
        if (m_btnToggle[index].GetSafeHwnd())
            m_btnToggle[index].ShowWindow(visible ? wk::SW_SHOW : wk::SW_HIDE);
    };
    const auto& t = m_Draw.toggles;
    auto sel = [](bool on) { return on ? "_SEL" : ""; };
    switch (m_nKind) {
    case scopes::kScopeRgb:
    case scopes::kScopeParade:
    case scopes::kScopeWave: {
        const auto& k = t[size_t(m_nKind)];
        SetToggleIcon(0, std::string("REDCURVE") + sel(k[0]));
        SetToggleIcon(1, std::string("GREENCURVE") + sel(k[1]));
        SetToggleIcon(2, std::string("BLUECURVE") + sel(k[2]));
        for (int i = 0; i < 3; ++i)
            show(i, true);
        if (m_nKind == scopes::kScopeWave)
            SetToggleIcon(3, std::string("RGBCURVE") + sel(k[3]));
        // Luma has a button only in the waveform; the RGB histogram and the parade hide it.
        show(3, m_nKind == scopes::kScopeWave);
        break;
    }
    case scopes::kScopeVector: {
        const auto& k = t[scopes::kScopeVector];
        // This button shows three cases: no graticule, the classic style, or the other style.
        SetToggleIcon(3, !k[scopes::kToggleGraticule] ? "VECTORSCOPE_MENU_NO_GRAT"
                         : m_Draw.graticuleStyle == scopes::kGraticuleClassic
                             ? "VECTORSCOPE_MENU1"
                             : "VECTORSCOPE_MENU2");
        SetToggleIcon(0, k[0] ? "VECTORSCOPE_LABEL" : "VECTORSCOPE_LABEL_OFF");
        SetToggleIcon(1, k[1] ? "VECTORSCOPE_COLOR" : "VECTORSCOPE_COLOR_OFF");
        SetToggleIcon(2, k[2] ? "VECTORSCOPE_SKIN" : "VECTORSCOPE_SKIN_OFF");
        for (int i = 0; i < 4; ++i)
            show(i, true);
        break;
    }
    default:
        for (int i = 0; i < 4; ++i)
            show(i, false);
        return;
    }
    // Row 0 of the tooltips names the colour channels, row 1 the parts of the vectorscope.
    const int set = m_nKind == scopes::kScopeVector ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        CXTPButtonEx& b = m_btnToggle[i];
        if (b.GetSafeHwnd()) {
            b.SetTooltip(Key(kToggleTips[set][i]));
            b.SetChecked(GetToggle(m_nKind, i));
        }
    }
}

// Flips one toggle, applies the rules of the kind and redraws from the result already held, so no
// new frame is needed.
void CColorHistogramPane::OnToggleButton(int index) {
    if (index < 0 || index > 3)
        return;
    std::unique_lock<std::recursive_mutex> guard(m_pShared->lock);
    const int kind = ToggleKind();
    auto& k = m_Draw.toggles[size_t(kind)];
    // Flipped before the menu opens. Choosing style 1 or 2 and cancelling both flip it back, so
    // only item 3 leaves the graticule switched over. A menu that cannot be loaded leaves choice
    // at 0 and counts as cancelled.
    k[size_t(index)] = !k[size_t(index)];
    if (kind == scopes::kScopeVector) {
        if (index == scopes::kToggleGraticule) {
            UINT choice = 0;
            if (std::optional<wk::Menu> menu = LoadMenuResource(kVectorscopeMenu))
                if (wk::Menu* popup = menu->GetSubMenu(0)) {
                    popup->CheckMenuItem(
                        1, wk::MF_BYCOMMAND |
                               (m_Draw.graticuleStyle == 1 ? wk::MF_CHECKED : wk::MF_UNCHECKED));
                    popup->CheckMenuItem(
                        2, wk::MF_BYCOMMAND |
                               (m_Draw.graticuleStyle == 2 ? wk::MF_CHECKED : wk::MF_UNCHECKED));
                    popup->CheckMenuItem(3, wk::MF_BYCOMMAND |
                                                (k[3] ? wk::MF_CHECKED : wk::MF_UNCHECKED));
                    POINT pt{};
                    if (!wk::GetCursorPos(&pt))
                        pt = POINT{};
                    // The service's thread is not kept waiting while the menu is open.
                    guard.unlock();
                    choice = UINT(popup->TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON |
                                                            wk::TPM_RETURNCMD,
                                                        pt.x, pt.y, this));
                    guard.lock();
                }
            if (choice == 1 || choice == 2) {
                m_Draw.graticuleStyle = int(choice);
                k[3] = !k[3];
            } else if (choice != 3) {
                k[3] = !k[3]; // cancelled
            }
        }
        // No new tone map is asked for: the result is the same and only its decoration has
        // changed.
        DrawFromResult(true, false);
        UpdateToolButtons();
        return;
    }
    if (kind == scopes::kScopeWave) {
        // Luma and the colours exclude each other. Switching luma on clears red, green and blue,
        // switching it off sets all three, and a click on a colour clears luma.
        if (index == scopes::kToggleLuma)
            k[0] = k[1] = k[2] = !k[3];
        else
            k[3] = false;
    }
    UpdateToolButtons();
    DrawFromResult(true, false);
}

void CColorHistogramPane::OnScopeKindChange() {
    std::unique_lock<std::recursive_mutex> guard(m_pShared->lock);
    const int previous = m_nKind;
    const int kind = m_cmbKind.GetSafeHwnd() ? m_cmbKind.GetCurSel() : m_nKind;
    // A combo box without a selection reports a negative index, which must not become a kind.
    if (kind < 0)
        return;
    m_nKind = kind;
    // Changed under the lock and before the new subscription, so that Deliver turns away records
    // still on their way for the old kind.
    m_pShared->kind = kind;
    m_Draw.kind = kind;
    auto& params = settings::GetAppParams();
    // A reference into the live parameters: the assignment changes them at once, and the save call
    // gets the address of that same field.
    std::int32_t& setting = m_bEditor ? params.HistogramType : params.HistogramTypeLUT;
    setting = kind;
    base::SaveAppSetting(nullptr, &setting, sizeof setting);
    const int before = m_nLayoutKind;
    m_nLayoutKind = kind + 101;
    // The margins differ only between RGB and the rest, so the layout is redone when RGB is
    // entered or left, or when no layout kind was noted yet (-1). From parade (102) to waveform
    // (103) it stays.
    if (before == -1 || before == 101 || kind == scopes::kScopeRgb)
        UpdateLayout();
    m_Density = {};
    DropResult(true);
    RegisterScopeRequest();
    // The empty scope of the new kind before the frame is asked for, so that a result that comes
    // at once is drawn by the next tick rather than covered by the empty scope.
    if (kind != previous)
        DrawEmpty(true);
    guard.unlock(); // the canvas redraws without holding the data
    UpdateToolButtons();
    AskForFrame();
}

// ---- frames -----------------------------------------------------------------------------------

void CColorHistogramPane::AskForFrame() {
    if (!m_bEditor) {
        if (m_pHostModel)
            m_pHostModel->OnScopesEvent(kScopesFrameRequest);
        return;
    }
    RequestRefresh();
}

void CColorHistogramPane::RequestRefresh() {
    CObjectsContainer* c = Container();
    if (!c)
        return;
    // No redraw is forced during playback or in move map mode.
    if ((m_Services.previewPlaying && m_Services.previewPlaying()) ||
        (m_Services.moveMapMode && m_Services.moveMapMode()))
        return;
    // The redraw is meant to make the source render again and so yield a new record. With neither
    // a watched object nor scene mode there is nothing to measure.
    if (m_nWatchedObject != -1) {
        if (CBaseObject* o = FindObject(c, m_nWatchedObject))
            o->InvalidateFromHere();
        RedrawCanvas();
    } else if (m_nSourceMode == 2) {
        InvalidateTopObjects(c);
        RedrawCanvas();
    }
}

// Starts the timer only while m_nTimer is still -1. After a hide it is 0, so this does nothing
// then, and OnShow uses RestartTimer instead.
void CColorHistogramPane::StartTimer() {
    if (m_nTimer != UINT_PTR(-1) || !GetSafeHwnd())
        return;
    m_nTimer = SetTimer(kScopesTimer, kScopesTimerMs);
}

void CColorHistogramPane::RestartTimer() {
    if (!GetSafeHwnd())
        return;
    // Both 0 and -1 mean that no timer runs, so there is none to stop.
    if (m_nTimer && m_nTimer != UINT_PTR(-1))
        KillTimer(kScopesTimer);
    m_nTimer = SetTimer(kScopesTimer, kScopesTimerMs);
}

// Hiding stops the timer and withdraws the requests, so a hidden pane causes no work in the
// service. Showing resizes and subscribes first, then asks for a frame, then starts the timer that
// picks up the result.
void CColorHistogramPane::OnShow(bool shown) {
    if (!shown) {
        if (m_nTimer && m_nTimer != UINT_PTR(-1))
            KillTimer(kScopesTimer);
        m_nTimer = 0;
        if (m_pService)
            m_pService->UnsubscribeAll(this);
        // Not forced, so the pin is kept while the scene is still shown.
        ResetPinning(false);
        return;
    }
    RECT r{};
    if (m_ImageWnd.GetSafeHwnd())
        m_ImageWnd.GetClientRect(&r);
    ResizeCanvas(r.Width(), r.Height());
    AskForFrame();
    RestartTimer();
}

void CColorHistogramPane::EnableControls(BOOL enable) {
    for (wk::Wnd* w : std::initializer_list<wk::Wnd*>{&m_cmbKind, &m_btnToggle[0], &m_btnToggle[1],
                                                      &m_btnToggle[2], &m_btnToggle[3],
                                                      &m_btnSource, &m_ImageWnd})
        if (w->GetSafeHwnd())
            w->EnableWindow(enable);
}

// ---- the source -------------------------------------------------------------------------------

void CColorHistogramPane::SetWatchedObject(int objectId, bool notify) {
    if (m_bPinned)
        return;
    CObjectsContainer* c = Container();
    // Losing the selection does not end scene mode while the container's scene flag is set.
    if (objectId == -1 && notify && m_nSourceMode == 2 && c && c->GetSceneScopeFlag())
        return;
    const int old = m_nWatchedObject;
    m_nWatchedObject = objectId;
    bool gained = false;
    if (m_pService)
        m_pService->RetargetSubscriptions(this, objectId);
    if (notify && c) {
        // The old object is unmarked before the new one is marked, so an object that is chosen
        // again ends up marked.
        if (CBaseObject* o = FindObject(c, old))
            o->SetScopeSource(false);
        if (CBaseObject* n = FindObject(c, objectId)) {
            n->SetScopeSource(true);
            n->InvalidateFromHere();
            gained = true;
        }
    }
    if (objectId == -1 && notify) {
        {
            std::lock_guard<std::recursive_mutex> guard(m_pShared->lock);
            m_pShared->result.reset();
            // An empty scope already on screen stays as it is; any other state returns to waiting,
            // so that the paint below replaces the old curve.
            if (m_pShared->state != kScopesEmptyShown)
                m_pShared->state = kScopesWaiting;
        }
        // Paints at once, after the lock above has been released.
        if (m_ImageWnd.GetSafeHwnd())
            m_ImageWnd.RedrawWindow(nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_UPDATENOW);
    }
    UpdateSourceButtonText(FindObject(c, objectId));
    // Left to the end, so that the canvas renders with the new mark and subscription in place.
    if (gained)
        RedrawCanvas();
}

// Follows another object, or none for null, and forgets the pinned one. The pin must be off, since
// SetWatchedObject would otherwise return with only the marks changed.
void CColorHistogramPane::SwitchWatchedObject(CBaseObject* object) {
    CObjectsContainer* c = Container();
    if (CBaseObject* o = FindObject(c, m_nWatchedObject))
        o->SetScopeSource(false);
    if (object)
        object->SetScopeSource(true);
    m_nSavedObject = -1;
    SetWatchedObject(object ? object->GetObjectId() : -1, true);
}

void CColorHistogramPane::UpdateSourceButtonText(CBaseObject* object) {
    std::string text;
    if (m_nSourceMode == 2)
        text = m_SourceCaptions[1];
    else
        text = object ? object->GetTitle() : m_SourceCaptions[0];
    // An object without a title falls back to the general caption, so the button is not left
    // blank.
    if (text.empty())
        text = m_SourceCaptions[0];
    // Compared first, so an unchanged text causes no repaint.
    if (m_btnSource.GetSafeHwnd() && m_btnSource.GetWindowText() != text) {
        m_btnSource.SetWindowText(text);
        m_btnSource.Invalidate();
    }
}

// Switches the pin. A click in pinned scene mode goes back to object mode, unpinned, and follows
// the selection. A click in object mode pins the watched object, or the selected one when nothing
// is watched yet.
void CColorHistogramPane::OnSourceButtonClick() {
    CObjectsContainer* c = Container();
    if (!c)
        return;
    const bool wasPinned = m_bPinned;
    m_bPinned = !m_bPinned;
    if (m_nSourceMode == 2 && wasPinned) {
        m_nSourceMode = 1;
        c->SetSceneScopeFlag(false);
    }
    if (m_nSourceMode == 1) {
        CBaseObject* selected = FirstSelected(c);
        if (!m_bPinned) {
            c->SetSceneScopeFlag(false);
            SwitchWatchedObject(selected);
            UpdateSourceButtonText(selected);
        } else if (!selected) {
            // The button stays unpinned when nothing is selected.
            m_bPinned = false; // nothing to pin to
        } else {
            if (m_nWatchedObject == -1) {
                // Lifted for the one call because SetWatchedObject ignores a pinned pane.
                m_bPinned = false;
                SwitchWatchedObject(selected);
                m_bPinned = true;
            }
            // Read after the switch above, so it holds the object really watched. OnSceneChanged
            // uses it to remove the mark.
            m_nSavedObject = m_nWatchedObject;
            UpdateSourceButtonText(FindObject(c, m_nWatchedObject));
        }
    }
    if (m_btnSource.GetSafeHwnd())
        m_btnSource.SetChecked(m_bPinned);
}

void CColorHistogramPane::OnSourceMenu() {
    CObjectsContainer* c = Container();
    std::optional<wk::Menu> menu = LoadMenuResource(kScopesPinMenu);
    wk::Menu* popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    const POINT pt = m_btnSource.GetSafeHwnd() ? m_btnSource.GetMenuPoint() : POINT{};
    const UINT choice =
        UINT(popup->TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RETURNCMD, pt.x, pt.y, this));
    // A cancelled menu changes nothing.
    if (choice != 1 && choice != 2)
        return;
    m_nSourceMode = int(choice);
    if (choice == 1) {
        m_bPinned = false;
        if (c)
            c->SetSceneScopeFlag(false);
        CBaseObject* selected = FirstSelected(c);
        SwitchWatchedObject(selected);
        UpdateSourceButtonText(selected);
    } else {
        m_bPinned = false;
        // Must come before the scene flag is set: the mode is already 2, and with the flag on
        // SetWatchedObject would return without clearing the old object.
        SetWatchedObject(-1, true);
        if (c) {
            c->SetSceneScopeFlag(true);
            InvalidateTopObjects(c);
        }
        RedrawCanvas();
        // Scene mode counts as pinned, so changes of the selection do not take the source away
        // from the scene.
        m_bPinned = true;
        UpdateSourceButtonText(nullptr);
    }
    if (m_btnSource.GetSafeHwnd()) {
        m_btnSource.SetChecked(m_bPinned);
        m_btnSource.Invalidate();
    }
}

// Resets the pane's own state and its button. It touches neither the container's scene flag nor
// the objects' marks; OnSceneChanged takes those back before it calls this.
void CColorHistogramPane::ResetPinning(bool force) {
    if (!force && m_Services.sceneShown && m_Services.sceneShown())
        return;
    m_bPinned = false;
    m_nSourceMode = 1;
    UpdateSourceButtonText(nullptr);
    if (m_btnSource.GetSafeHwnd())
        m_btnSource.SetChecked(FALSE);
}

void CColorHistogramPane::OnSceneChanged() {
    if (m_bPinned) {
        CObjectsContainer* c = Container();
        if (m_nSourceMode == 2) {
            if (c)
                c->SetSceneScopeFlag(false);
        } else if (m_nSavedObject != -1) {
            if (CBaseObject* o = FindObject(c, m_nSavedObject))
                o->SetScopeSource(false);
            // Written directly because the pane is still pinned here and SetWatchedObject would
            // refuse.
            m_nWatchedObject = m_nSavedObject = -1;
            if (m_pService)
                m_pService->RetargetSubscriptions(this, -1);
        }
    }
    ResetPinning(true);
    // The old scene's curve must not stay on screen, so the empty scope replaces it at once.
    DrawEmpty(true);
}

// ---- the context menu -------------------------------------------------------------------------

void CColorHistogramPane::OnContextMenu(POINT screen) {
    if (!m_ImageWnd.GetSafeHwnd())
        return;
    RECT image{};
    m_ImageWnd.GetWindowRect(&image);
    if (!PtInRect(&image, screen))
        return;
    std::optional<wk::Menu> menu = LoadMenuResource(kScopesPinMenu);
    wk::Menu* popup = menu ? menu->GetSubMenu(1) : nullptr;
    if (!popup)
        return;
    auto& params = settings::GetAppParams();
    std::int32_t& setting = m_bEditor ? params.HistogramSmooth : params.HistogramSmoothLUT;
    popup->CheckMenuItem(kScopesSmoothingItem,
                         wk::MF_BYCOMMAND | (setting ? wk::MF_CHECKED : wk::MF_UNCHECKED));
    const UINT choice = UINT(popup->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, screen.x, screen.y, this));
    if (choice != kScopesSmoothingItem)
        return;
    setting = setting ? 0 : 1;
    base::SaveAppSetting(nullptr, &setting, sizeof setting);
    // Only the RGB histogram is redrawn at once. The setting is read again whenever a scope is
    // drawn.
    if (m_nKind == scopes::kScopeRgb)
        DrawFromResult(true, false);
}

// ---- messages ---------------------------------------------------------------------------------

LRESULT CColorHistogramPane::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_SHOWWINDOW: {
        // The base class handles the message first; its result is returned after OnShow has run.
        const LRESULT r = wk::Dialog::WindowProc(msg, w, l);
        OnShow(w != 0);
        return r;
    }
    case wk::WM_TIMER:
        if (w == kScopesTimer) {
            OnDataTimer();
            return 0;
        }
        break;
    case wk::WM_COMMAND: {
        const UINT id = LOWORD(w), code = HIWORD(w);
        if (id == kScopesKindCombo && code == wk::CBN_SELCHANGE) {
            OnScopeKindChange();
            return 0;
        }
        if (code == wk::BN_CLICKED) {
            for (int i = 0; i < 4; ++i)
                if (id == kScopesToggleIds[i]) {
                    OnToggleButton(i);
                    return 0;
                }
            if (id == kScopesSource) {
                OnSourceButtonClick();
                return 0;
            }
        }
        break;
    }
    case wk::WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const wk::NMHDR*>(l);
        // The arrow of the split button arrives as a notification, while a click on its face comes
        // as BN_CLICKED above. The first opens the source menu, the second switches the pin.
        if (hdr && hdr->idFrom == kScopesSource && hdr->code == wk::kSplitButtonDropDown) {
            OnSourceMenu();
            return 0;
        }
        break;
    }
    case wk::WM_RBUTTONUP: {
        // The message carries client coordinates. The signed macros keep positions left of or
        // above the window negative.
        POINT pt{wk::GET_X_LPARAM(l), wk::GET_Y_LPARAM(l)};
        ClientToScreen(&pt);
        OnContextMenu(pt);
        return 0;
    }
    default:
        break;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

// ---- automation -------------------------------------------------------------------------------

void CColorHistogramPane::Describe(CJsonWriter& w) const {
    w.Object("scopes_pane", [&] {
        RECT image{};
        if (m_ImageWnd.GetSafeHwnd())
            m_ImageWnd.GetWindowRect(&image);
        w.Int("window", m_hWnd);
        w.Object("image", [&] { w.Int("window", m_ImageWnd.m_hWnd).Rect("rect", image); });
        w.Int("kind", m_nKind)
            .Int("state", GetDataState())
            .Int("source_mode", m_nSourceMode)
            .Bool("pinned", m_bPinned)
            .Int("watched", m_nWatchedObject)
            .Int("saved", m_nSavedObject)
            .Int("style", m_Draw.graticuleStyle)
            .Bool("editor", m_bEditor)
            .Bool("has_result", HasResult());
        w.String("source", m_btnSource.GetSafeHwnd() ? m_btnSource.GetWindowText() : "");
        w.Int("source_button", m_btnSource.m_hWnd);
        RECT source{};
        if (m_btnSource.GetSafeHwnd())
            m_btnSource.GetWindowRect(&source);
        w.Rect("source_rect", source);
        // One inner list per scope kind, each in the button order 0 to 3.
        w.Array("toggles", [&] {
            for (const auto& kind : m_Draw.toggles)
                w.Array([&] {
                    for (bool on : kind)
                        w.Bool(on);
                });
        });
        w.Array("buttons", [&] {
            for (const CXTPButtonEx& b : m_btnToggle)
                w.Object([&] {
                    RECT r{};
                    if (b.GetSafeHwnd())
                        b.GetWindowRect(&r);
                    w.Int("window", b.m_hWnd)
                        .Bool("visible", b.GetSafeHwnd() && b.IsWindowVisible())
                        .Bool("checked", b.GetChecked() != FALSE)
                        .String("tooltip", b.GetTooltip())
                        .Rect("rect", r);
                });
        });
    });
}

} // namespace qc::ui
