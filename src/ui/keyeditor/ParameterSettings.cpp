/*
 * Puts a time ruler, a spline curve, a scroll bar and zoom controls in one window and edits the
 * keys of an object's parameters there. SetObject comes before Create, which fills the child
 * windows from what it stored. Menus and child controls lead to RunCommand, whose key edits as a
 * rule take an undo step, change the parameter and its siblings of the same value type, and then
 * refresh curve, boxes and bars. The ruler holds cursor, view and work area; the curve's
 * horizontal zoom, scroll and cursor are derived from them as multiples of the view's width.
 */
#include "ui/keyeditor/ParameterSettings.h"

#include <algorithm>
#include <cmath>

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/timecode/TimeCode.h"
#include "model/container/ObjectsContainer.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/KeyEdits.h"
#include "model/params/GridItem.h"
#include "model/params/KeyView.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/appsettings/AppSignals.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/timeline/MyTrackHeader.h"
#include "ui/timelinecore/TimelineFinders.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace {

constexpr int kTelemetryGaugeClass = 43;
constexpr int kRemoveAllQuestion = 24062;
constexpr int kRemovePointQuestion = 24063;
constexpr int kNoWorkAreaMessage = 24049;
constexpr UINT kWorkAreaMenu = 264;
constexpr UINT kCursorMenu = 268;
constexpr unsigned kYesNoQuestion = 0x24; // MB_YESNO | MB_ICONQUESTION
constexpr unsigned kWarningOk = 0x30;     // MB_OK | MB_ICONWARNING

// Dialog units of the page's template to pixels (the dialog font's base units, 6 × 13 at 96 DPI).
RECT Dlu(int x, int y, int w, int h) {
    // Both edges are converted, not the width, so neighbours meet after the integer division: the
    // ruler ends at 31 * 13 / 8 = 50 and the curve, which starts at unit 31, begins at pixel 50
    // too.
    return RECT{x * 6 / 4, y * 13 / 8, (x + w) * 6 / 4, (y + h) * 13 / 8};
}

// One slot for the whole program, so keys copied on one page can be pasted on another. The slot
// owns the clone, and a new copy replaces the former one.
std::unique_ptr<CBaseParameter>& CopiedSlot() {
    static std::unique_ptr<CBaseParameter> copied;
    return copied;
}

bool IsKeyFramed(const CBaseParameter* p) {
    const int k = p ? p->GetKind() : 0;
    return k == kParamComplexLong || k == kParamComplexDouble || k == kParamComplexColor ||
           k == kParamComplexBool;
}

// One handle becomes the other's negation (fromFirst: the second follows the first) and keeps it.
void MirrorHandle(CParameterCPPoint& key, bool fromFirst) {
    // Handles are offsets from their key, so negating both parts gives a straight line through it
    // with equal arms: (4, -2) on one side becomes (-4, 2) on the other. The flag marks the
    // written handle as set.
    if (fromFirst) {
        key.SetHandle2(-key.GetHandle1().dx, -key.GetHandle1().dy);
        key.SetFlag(kCurveHandle2Set, true);
    } else {
        key.SetHandle1(-key.GetHandle2().dx, -key.GetHandle2().dy);
        key.SetFlag(kCurveHandle1Set, true);
    }
}

std::string Caption(std::uint32_t id, const char* fallback) {
    // The fallback is tested again after the lookup, because a string that exists but is empty
    // would otherwise leave a bare colon.
    std::string text = base::CLanguageManager::Instance().GetStringById(id, fallback);
    if (text.empty())
        text = fallback;
    return text + ":";
}

} // namespace

int IKeyEditorHost::MessageBoxId(int id, unsigned flags) {
    // Stays 0 if the message sets no answer, and 0 is not IDYES, so callers that ask for consent
    // then do nothing.
    INT_PTR answer = 0;
    msg::CMessage(std::uint32_t(id), flags, 0).Show(answer, wk::AfxGetMainWnd());
    return int(answer);
}

CParameterSettings::CParameterSettings() = default;

CParameterSettings::~CParameterSettings() {
    m_Tips.Detach();
    // Both slots capture this, so they are disconnected before the window and the members go; a
    // later signal would otherwise call into a destroyed page.
    m_StartConnection.disconnect();
    m_DurationConnection.disconnect();
    if (m_hWnd)
        DestroyWindow();
}

CBaseParameter* CParameterSettings::GetCopiedParameter() {
    return CopiedSlot().get();
}

// Must run before Create, which takes duration, start and first parameter from here. Without an
// object the duration is 1, so the ruler still gets a range that is not empty.
void CParameterSettings::SetObject(CBaseObject* object, CBaseParameter* parameter) {
    m_Object = MyMem::TRefPtr<CBaseObject>(object);
    m_pInitialParameter = parameter;
    m_nDuration = object ? object->GetKeyFrameSpan() : 1;
    if (object) {
        m_nAbsoluteStart = int(object->GetAbsoluteStartTime());
        m_ObjectTitle = object->GetTitle();
    }
}

// Gives FALSE as soon as one child window cannot be made. With no parameter to edit it still
// succeeds, but neither the start and duration signals nor the zoom from the values is set up.
BOOL CParameterSettings::Create(wk::Wnd* parent, POINT origin, UINT id) {
    const RECT all = Dlu(0, 0, 524, 111);
    if (!CreateEx(0, "CParameterSettings", "", wk::WS_CHILD | wk::WS_VISIBLE,
                  RECT{origin.x, origin.y, origin.x + all.right, origin.y + all.bottom}, parent,
                  id))
        return FALSE;
    if (!m_Ruler.Create(wk::WS_CHILD | wk::WS_VISIBLE, Dlu(0, 0, 494, 31), this, kKeyRulerId) ||
        !m_Curve.Create("CSplineEditor", "", wk::WS_CHILD | wk::WS_VISIBLE, Dlu(0, 31, 494, 80),
                        this, kKeyCurveId) ||
        !m_VScroll.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::SBS_VERT, Dlu(494, 0, 10, 110), this,
                          kKeyVScrollId) ||
        !m_ZoomIn.Create("", wk::WS_CHILD | wk::WS_VISIBLE, Dlu(506, 0, 18, 15), this,
                         kKeyZoomInId) ||
        !m_ZoomOut.Create("", wk::WS_CHILD | wk::WS_VISIBLE, Dlu(506, 15, 18, 15), this,
                          kKeyZoomOutId) ||
        !m_ZoomSlider.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::TBS_VERT, Dlu(504, 31, 20, 79),
                             this, kKeyZoomSliderId))
        return FALSE;
    m_ZoomIn.SetSvgIcon(SIZE{0, 0}, "LPLUS");
    m_ZoomOut.SetSvgIcon(SIZE{0, 0}, "LMINUS");
    m_ZoomSlider.SetRange(0, 100);
    m_ZoomSlider.SetPos(0);
    // Captions 0 to 2 go into status panes 1, 3 and 5 in ShowStatus.
    m_Captions[0] = Caption(21150, "Position");
    m_Captions[1] = Caption(21153, "Point position");
    m_Captions[2] = Caption(21154, "Point value");
    m_Captions[3] = "X:";
    m_Captions[4] = "Y:";
    // The curve: the object's key-framed parameters, the edited one active.
    m_Curve.m_pEventor = this;
    m_Curve.m_pScrollBar = &m_VScroll;
    m_Curve.m_nSteps = m_nDuration;
    // The curve gets raw pointers to parameters that the object owns. The order here is the one in
    // which Siblings and the curve meet them.
    if (CBaseObject* object = m_Object.Get())
        for (const auto& p : object->GetParameters())
            if (IsKeyFramed(p.get()))
                m_Curve.m_Parameters.push_back(p.get());
    m_Curve.m_pActiveParameter = m_pInitialParameter;
    if (m_Object)
        m_Curve.SetObject(m_Object.Get());
    m_Curve.m_UpdateCommandBars = [this] { RefreshCommandBars(true, true); };
    m_Tips.SetInitialDelay(1000);
    m_Tips.Attach(&m_Curve, this);
    InitTrackControl();
    m_Curve.UpdateColorLevels();
    OnSplineChanged();
    if (!GetParameter()) {
        m_Curve.UpdateScrollBar(true);
        return TRUE;
    }
    // The settings pointer can be null, and then the page simply does not follow moves and length
    // changes made elsewhere.
    if (auto* settings = settings::GetAppSettingsPointer()) {
        m_StartConnection = settings->Signals().m_StartTimeChanged.connect(
            [this](CBaseObject* o, std::int32_t a, std::int32_t b) {
                OnObjectStartChanged(o, a, b);
            });
        m_DurationConnection = settings->Signals().m_DurationChanged.connect(
            [this](CBaseObject* o, std::int32_t, std::int32_t) { OnObjectDurationChanged(o); });
    }
    // Comes last because it measures the curve's plot area and reads the parameter's values, so
    // the window and the curve's parameter list must be ready.
    InitialVerticalZoomFromValues();
    return TRUE;
}

void CParameterSettings::Layout(int width, int height) {
    // Anchors: the ruler and the curve stretch, the bar and the zoom column stay at the right.
    const RECT all = Dlu(0, 0, 524, 111);
    // Width of the right column in the template: 524 units give 786 pixels and 494 give 741, which
    // leaves 45.
    const int right = all.right - Dlu(0, 0, 494, 0).right; // the right column's width
    const int rulerH = Dlu(0, 0, 0, 31).bottom;
    const int curveW = std::max(1, width - right);
    m_Ruler.MoveWindow(RECT{0, 0, curveW, rulerH});
    m_Curve.MoveWindow(RECT{0, rulerH, curveW, std::max(rulerH + 1, height)});
    const RECT bar = Dlu(494, 0, 10, 110), in = Dlu(506, 0, 18, 15), out = Dlu(506, 15, 18, 15),
               slider = Dlu(504, 31, 20, 79);
    // The distance from the template's size, negative for a smaller window. At a width of 900, dx
    // is 900 - 786 = 114, and the slider's left edge moves from 756 to 870. The bar and slider
    // also grow by dy, while the zoom buttons keep their height.
    const int dx = width - all.right, dy = height - all.bottom;
    m_VScroll.MoveWindow(RECT{bar.left + dx, bar.top, bar.right + dx, bar.bottom + dy});
    m_ZoomIn.MoveWindow(RECT{in.left + dx, in.top, in.right + dx, in.bottom});
    m_ZoomOut.MoveWindow(RECT{out.left + dx, out.top, out.right + dx, out.bottom});
    m_ZoomSlider.MoveWindow(
        RECT{slider.left + dx, slider.top, slider.right + dx, slider.bottom + dy});
    // There is no column until InitTrackControl has added one. Afterwards it must fill the ruler's
    // client width, or frames would not line up with the curve below.
    if (wk::ReportColumn* column = m_Ruler.GetTrackColumn()) {
        RECT client{};
        m_Ruler.GetClientRect(&client);
        column->SetWidth(client.right - client.left);
    }
}

void CParameterSettings::InitTrackControl() {
    // The ruler counts at the frame rate of the parameter's project.
    const auto& params = settings::GetAppParams();
    IProject* project = m_Object ? m_Object->GetProject() : nullptr;
    // Format 0 is used when the time scale is switched off; otherwise the setting is shifted up by
    // one to leave 0 free. The rate is 30 when there is no project.
    m_RulerFormat = {params.ShowTimeScale ? params.TimeFormat + 1 : 0,
                     project ? project->GetFrameRate() : 30.0};
    // The ruler is given the address of the format, so it is a member of the page and not a local.
    m_Ruler.SetTimeCodeFormat(&m_RulerFormat);
    m_Ruler.ApplyTimelineStyle();
    m_Ruler.GetReportHeader()->SetAutoColumnSizing(FALSE);
    RECT client{};
    m_Ruler.GetClientRect(&client);
    m_Ruler.AddColumn(
        new wk::ReportColumn(0, "", std::max(80, int(client.right)), FALSE, -1, FALSE));
    m_Ruler.GetTrackModel().EnableWorkArea(TRUE);
    SetTimeLineRange(0, m_nDuration);
    TViewRange range{0, m_nDuration};
    CBaseParameter* p = GetParameter();
    // In scale mode 2 the parameter brings back the view it was last shown with; in the other
    // modes the page opens on the full duration.
    if (settings::GetAppParams().TimelineScaleMode == 2 && p)
        if (const auto stored = p->GetKeyEditorRange())
            range = StoredViewRange(m_nDuration, stored->first, stored->second);
    SetViewRange(range.start, range.end, true);
    {
        // Setting the first work area must not pull the cursor along. The earlier flag is put back
        // instead of plain true, because it may already have been off.
        const bool reaction = m_bWorkAreaReaction;
        m_bWorkAreaReaction = false;
        SetTrackWorkArea(m_WorkArea, false);
        m_bWorkAreaReaction = reaction;
    }
    // The cursor wanted at opening may lie outside the object, so it is held between 0 and the
    // duration.
    m_Ruler.SetTimeLinePosition(std::clamp(m_nInitialCursor, 0, m_nDuration));
    UpdateCurveMapping();
    RebuildMarkers(false);
    m_Ruler.Populate();
}

void CParameterSettings::InitialVerticalZoomFromValues() {
    double lo = 0, hi = 0;
    m_Curve.GetValueRange(lo, hi);
    RECT plot = m_Curve.GetPlotRect(true);
    const int h = std::max(0, int(plot.bottom - plot.top));
    CKeyView k(GetParameter());
    // Stored values are divided by the parameter's divider to get the value as shown; the lower
    // bound of 1 keeps a zero divider from dividing. An invalid view counts as 0.
    const double v0 = k.Valid() ? k.ValueAtFrame(0, m_Object ? m_Object->GetDuration() : 1) /
                                      std::max(1, k.Divider())
                                : 0.0;
    const TInitialZoom z = InitialVerticalZoom(lo, hi, h, v0);
    m_Curve.m_ZoomY = z.zoom;
    // With keepRatio the slider and the scroll position are left alone and the scroll bar update
    // is told to keep its ratio; otherwise both come from the computed zoom.
    if (!z.keepRatio) {
        m_ZoomSlider.SetPos(int(std::lround(z.slider)));
        m_Curve.m_ScrollY = z.offset;
    }
    m_Curve.UpdateScrollBar(z.keepRatio);
}

// ---- ranges -------------------------------------------------------------------------------

void CParameterSettings::SetTimeLineRange(int minimum, int maximum) {
    m_Ruler.SetTimeLineRange(minimum, maximum);
    m_Ruler.Invalidate(FALSE);
}

// The ruler is the one place where the view is held, so each caller asks here instead of keeping a
// copy.
TViewRange CParameterSettings::GetViewRange() const {
    return {int(m_Ruler.GetViewPortMin()), int(m_Ruler.GetViewPortMax())};
}

timeline::IKeyEditorPage::PageView CParameterSettings::GetPageView() const {
    const TViewRange v = GetViewRange();
    return {v.start, v.end, m_Ruler.GetTimeLineMin(), m_Ruler.GetTimeLineMax()};
}

// Moves the cursor without calling the page's events and without touching the status bar, unlike
// SetCursorFrame. Playback calls for this so that showing the cursor does not itself report a
// change of position.
void CParameterSettings::ShowPlaybackCursor(int frame) {
    m_Ruler.SetTimeLinePosition(std::clamp(frame, 0, std::max(0, m_nDuration)));
    RefreshCurve(true, false);
}

void CParameterSettings::SetViewRange(int minimum, int maximum, bool store) {
    CBaseParameter* p = GetParameter();
    // The first argument says whether the view differs from the whole timeline, so the full view
    // is marked as not narrowed. It is compared before the ruler changes, with the timeline's
    // limits and not with the present view.
    if (store && p)
        p->SetKeyEditorRange(minimum != m_Ruler.GetTimeLineMin() ||
                                 maximum != m_Ruler.GetTimeLineMax(),
                             minimum, maximum);
    // SetViewPort makes the ruler notify the page, which ends in OnViewChanged. That would store
    // the range a second time, or store it even when the caller passed store as false, so storing
    // is held off during the call. Saving the old flag keeps nested calls right.
    const bool suppressed = m_bViewStoreSuppressed;
    m_bViewStoreSuppressed = true;
    m_Ruler.SetViewPort(minimum, maximum);
    m_bViewStoreSuppressed = suppressed;
}

// Each view change reported by the ruler ends here, whether a command, the wheel or the ruler
// started it, and is passed on to the host's scale control, the host's scroll bar and the curve.
void CParameterSettings::OnViewChanged() {
    const TViewRange v = GetViewRange();
    if (m_pHost)
        m_pHost->SetScaleControl(
            ScaleControlValue(v, m_Ruler.GetTimeLineMin(), m_Ruler.GetTimeLineMax(), m_nDuration));
    UpdateHostScrollBar();
    // Views that do not come through SetViewRange, such as those from the wheel, are stored here,
    // in scale mode 2 only.
    if (!m_bViewStoreSuppressed && settings::GetAppParams().TimelineScaleMode == 2)
        if (CBaseParameter* p = GetParameter())
            p->SetKeyEditorRange(v.start != m_Ruler.GetTimeLineMin() ||
                                     v.end != m_Ruler.GetTimeLineMax(),
                                 v.start, v.end);
    UpdateCurveMapping();
}

void CParameterSettings::UpdateCurveMapping() {
    const TViewRange v = GetViewRange();
    // The curve works in view widths. On a timeline of 0 to 100 with the view at 25 to 75, w is
    // 50: the zoom is 2, the scroll 0.5 and a cursor at frame 60 is at 1.2. An empty view counts
    // as 1 wide, which avoids a division by zero.
    const int w = std::max(1, v.end - v.start);
    m_Curve.m_ZoomX = double(m_Ruler.GetTimeLineMax() - m_Ruler.GetTimeLineMin()) / w;
    m_Curve.m_ScrollX = double(v.start) / w;
    m_Curve.m_CursorPos = double(GetCursorFrame()) / w;
    if (m_Curve.m_hWnd)
        m_Curve.Invalidate(FALSE);
}

void CParameterSettings::UpdateHostScrollBar() {
    if (!m_pHostScroll || !m_pHostScroll->m_hWnd)
        return;
    const TViewRange v = GetViewRange();
    wk::SCROLLINFO si;
    si.fMask = wk::SIF_RANGE | wk::SIF_PAGE | wk::SIF_POS;
    si.nMin = m_Ruler.GetTimeLineMin();
    // A scroll bar's maximum is inclusive. For 0 to 100 with a page of 50 it is 99, and the last
    // reachable position is 99 - 50 + 1 = 50, where the view ends exactly at 100.
    si.nMax = m_Ruler.GetTimeLineMax() - 1;
    si.nPage = UINT(std::max(0, v.end - v.start));
    si.nPos = v.start;
    m_pHostScroll->SetScrollInfo(&si);
}

void CParameterSettings::HandleHScroll(int code, int position) {
    // The last start at which the view still fits into the timeline. When the host has a bar, the
    // limit is taken from the bar's own values, which UpdateHostScrollBar set to give the same
    // result.
    int limit = m_Ruler.GetTimeLineMax() - (GetViewRange().end - GetViewRange().start);
    int track = position;
    if (m_pHostScroll && m_pHostScroll->m_hWnd) {
        wk::SCROLLINFO si;
        m_pHostScroll->GetScrollInfo(&si);
        limit = si.nMax - int(si.nPage) + 1;
        // The bar's tracked position is a full integer, whereas the position in a scroll message
        // has just 16 bits and would wrap on long timelines.
        if (code == 5)
            track = si.nTrackPos;
    }
    const TViewRange r = HorizontalScrollRange(code, GetViewRange(), track, std::max(0, limit));
    SetViewRange(r.start, r.end, true);
    m_Ruler.Invalidate(FALSE);
    UpdateCurveMapping();
}

void CParameterSettings::HandleVScroll(int code, int position) {
    wk::SCROLLINFO si;
    m_VScroll.GetScrollInfo(&si);
    // The highest position at which a whole page still fits. A page of 0 takes nothing away, and a
    // page larger than the range leaves the minimum.
    const int maximum = std::max(si.nMin, si.nMax - std::max(0, int(si.nPage) - 1));
    const int p = VerticalScrollPosition(code, si.nPos, code == 5 ? si.nTrackPos : position,
                                         si.nMin, maximum);
    m_VScroll.SetScrollPos(p);
    // The bar's position and the curve's scroll are the same number and must be set together.
    m_Curve.m_ScrollY = p;
    m_Curve.Redraw();
}

void CParameterSettings::HandleWheel(int delta, unsigned keys, bool zHeld) {
    // The order of the tests decides when several keys are held: Ctrl scrolls vertically, then
    // Shift zooms vertically, then Z changes the time scale, and the plain wheel scrolls along the
    // time.
    if (keys & wk::MK_CONTROL) {
        HandleVScroll(delta > 0 ? 100 : 101, 0);
    } else if (keys & wk::MK_SHIFT) {
        ZoomVertically(delta >= 120);
    } else if (zHeld) {
        RunCommand(delta < 120 ? kCmdDecreaseScale : kCmdIncreaseScale);
    } else {
        const TViewRange r = WheelScrollRange(GetViewRange(), m_Ruler.GetTimeLineMin(),
                                              m_Ruler.GetTimeLineMax(), delta);
        // Goes to the ruler directly and not through SetViewRange, so the notification is not held
        // off and OnViewChanged decides whether the view is stored.
        m_Ruler.SetViewPort(r.start, r.end);
    }
}

void CParameterSettings::ZoomVertically(bool in) {
    // The step is made on the slider's scale and turned back into a zoom, so buttons, wheel and
    // slider agree. The curve gets the exact value; the slider shows its whole part.
    const double s = in ? ZoomInSlider(m_Curve.m_ZoomY) : ZoomOutSlider(m_Curve.m_ZoomY);
    m_Curve.m_ZoomY = ZoomFromSlider(s);
    m_Curve.UpdateScrollBar(true);
    m_ZoomSlider.SetPos(int(s));
    m_Curve.Redraw();
}

void CParameterSettings::OnZoomSlider(int position) {
    m_Curve.m_ZoomY = ZoomFromSlider(std::clamp(position, 0, 100));
    m_Curve.UpdateScrollBar(true);
    m_Curve.Redraw();
}

// ---- cursor ------------------------------------------------------------------------------

int CParameterSettings::LevelTime(int frame) const {
    // Turns a frame of this object into the time of the container's active level: with the object
    // at 300 in the scene, the active level at 200 and frame 25, the result is 125. Without an
    // active object the scene's start, 0, is used.
    CBaseObject* object = m_Object.Get();
    IObjectsContainer* container = object ? object->GetContainer() : nullptr;
    CBaseObject* level = container ? container->GetActiveObject() : nullptr;
    const long long levelStart = level ? level->GetAbsoluteStartTime() : 0;
    return int(m_nAbsoluteStart + (long long)frame - levelStart);
}

// The ruler is moved first, since everything after it reads the cursor from there. The events tell
// a settled position from a passing one by final, and are sent only for an object in a container;
// the curve and status are refreshed either way.
void CParameterSettings::SetCursorFrame(int frame, bool final) {
    frame = std::clamp(frame, 0, std::max(0, m_nDuration));
    m_Ruler.SetTimeLinePosition(frame);
    if (m_Object && m_Object->GetContainer() && m_pEvents) {
        if (final)
            m_pEvents->OnCursorPositionChanged(this, LevelTime(frame));
        else
            m_pEvents->OnCursorPositionChanging(this, LevelTime(frame));
    }
    RefreshCurve(true, true);
}

void CParameterSettings::MoveCursorBy(int n) {
    SetCursorFrame(GetCursorFrame() + n, true);
    const TViewRange v = GetViewRange();
    const int c = GetCursorFrame();
    // The view is moved only when the helper asks for it, so stepping inside the visible part need
    // not make the picture jump.
    const bool inView = c >= v.start && c <= v.end;
    const auto r = ComputeCursorScrollRange(inView, c, m_Ruler.GetTimeLineMin(),
                                            m_Ruler.GetTimeLineMax(), v.start, v.end, 1);
    if (r.scroll)
        SetViewRange(r.start, r.end, true);
}

void CParameterSettings::MoveCursorToNextKey(CBaseParameter* parameter, bool considerStops) {
    MoveCursorToKey(parameter, considerStops, true);
}

void CParameterSettings::MoveCursorToPreviousKey(CBaseParameter* parameter, bool considerStops) {
    MoveCursorToKey(parameter, considerStops, false);
}

// Works on any parameter of the page, not only the edited one. The positions go to the helper
// together with the changing mode, because the mode affects which keys count as targets.
void CParameterSettings::MoveCursorToKey(CBaseParameter* parameter, bool considerStops, bool next) {
    CKeyView k(parameter);
    std::vector<double> positions;
    for (int i = 0; i < k.Count(); ++i)
        positions.push_back(k.Position(i));
    const int c = GetCursorFrame();
    const int mode = parameter ? parameter->GetChangingMode() : 0;
    const TKeyTarget t = next ? NextKeyTarget(positions, mode, c, m_nDuration)
                              : PreviousKeyTarget(positions, mode, c, m_nDuration);
    // A negative index means that there is no key in that direction, and the cursor stays.
    if (t.index < 0)
        return;
    int frame = t.frame;
    // Markers and the host's extra stops can lie nearer than the key, and the cursor then halts
    // there. With the cursor at 10, the next key at 50 and a marker at 30, it goes to 30.
    if (considerStops) {
        std::vector<int> stops = m_Curve.m_Markers;
        if (m_pHost)
            for (int s : m_pHost->GetExtraStops(next, c))
                stops.push_back(s);
        frame = CursorTargetWithStops(c, t.frame, stops, next);
    }
    SetCursorFrame(frame, true);
    // The key is selected only if the cursor really got to it and it belongs to the edited
    // parameter. The index counts that parameter's keys and would mean another point on the curve
    // otherwise.
    if (frame == t.frame && parameter == GetParameter()) {
        m_Curve.SelectPoint(t.index);
        OnSplineChanged();
    }
    m_Curve.Redraw();
    CentreCursor();
}

void CParameterSettings::CentreCursor() {
    const TViewRange v = GetViewRange();
    const int c = GetCursorFrame();
    const auto r = ComputeCursorScrollRange(c >= v.start && c <= v.end, c, m_Ruler.GetTimeLineMin(),
                                            m_Ruler.GetTimeLineMax(), v.start, v.end, 0);
    if (r.scroll)
        SetViewRange(r.start, r.end, true);
}

void CParameterSettings::RefreshCurve(bool paintNow, bool updateStatus) {
    const TViewRange v = GetViewRange();
    // The same unit as in UpdateCurveMapping, a multiple of the view's width, so both places must
    // change together.
    m_Curve.m_CursorPos = double(GetCursorFrame()) / std::max(1, v.end - v.start);
    if (m_Curve.m_hWnd) {
        if (paintNow)
            m_Curve.Redraw();
        else
            m_Curve.Invalidate(FALSE);
    }
    if (updateStatus)
        UpdateStatusBar();
}

void CParameterSettings::UpdateStatusBar() {
    ShowStatus(true, GetCursorFrame(), true);
}

void CParameterSettings::ShowStatus(bool showCursor, int frame, bool showPoint) {
    // A hidden status bar costs nothing: the texts are built only when the host shows them.
    if (!m_pHost || !m_pHost->IsStatusShown())
        return;
    IProject* project = m_Object ? m_Object->GetProject() : nullptr;
    const TimeCodeFormat format = MakeTimeCodeFormatForRate(project ? project->GetFrameRate() : 30);
    m_pHost->SetStatusPane(1, m_Captions[0]);
    m_pHost->SetStatusPane(3, m_Captions[1]);
    m_pHost->SetStatusPane(5, m_Captions[2]);
    if (showCursor)
        m_pHost->SetStatusPane(2, project ? FormatTimeCode(format, frame, false) : "-");
    if (!showPoint)
        return;
    CBaseParameter* p = GetParameter();
    CKeyView k(p);
    const int selected = m_Curve.GetSelectedPoint();
    // The selection is a bare index and may point past the keys after some were removed, so it is
    // checked against the count.
    if (k.Valid() && selected >= 0 && selected < k.Count()) {
        const int f = int(KeyPointFrame(k.Position(selected), m_nDuration));
        m_pHost->SetStatusPane(4, project ? FormatTimeCode(format, f, false) : std::to_string(f));
        m_pHost->SetStatusPane(6, FormatKeyValue(p, k.StoredValue(selected)));
    } else {
        m_pHost->SetStatusPane(4, "-");
        // In mode 0 the first key's value is shown though nothing is selected, which matches the
        // value box, where edits go to key 0 in that mode.
        m_pHost->SetStatusPane(6, k.Valid() && p->GetChangingMode() == 0 && k.Count() > 0
                                      ? FormatKeyValue(p, k.StoredValue(0))
                                      : "-");
    }
}

// ---- work area, markers, notifications ------------------------------------------------------

void CParameterSettings::SetTrackWorkArea(TViewRange area, bool react) {
    // With react false the cursor stays where it is while the area changes. The flag is put back
    // at the end, so calls can be nested.
    const bool reaction = m_bWorkAreaReaction;
    if (!react)
        m_bWorkAreaReaction = false;
    m_Ruler.SetWorkArea(area.start, area.end);
    m_Ruler.Invalidate(FALSE);
    // The handler is called by hand so that m_WorkArea is brought up to date on this path too, and
    // not only for changes made with the mouse.
    OnRulerNotify(wk::TRVN_WORKAREACHANGED, nullptr, false, false);
    m_bWorkAreaReaction = reaction;
}

void CParameterSettings::RebuildMarkers(bool repaint) {
    // The ruler's markers are the timeline's (it adds them for the object, its parents and the
    // scene); the page keeps what stands on its ruler.
    CollectMarkerFrames(repaint);
}

void CParameterSettings::CollectMarkerFrames(bool repaint) {
    // The frames serve twice: the curve draws them, and MoveCursorToKey takes them as places to
    // stop. They are copies, so this must run again after each change to the ruler's markers.
    std::vector<int> frames;
    if (wk::TrackMarkers* markers = m_Ruler.GetMarkers())
        for (int i = 0; i < markers->GetCount(); ++i)
            frames.push_back(markers->GetAt(i)->GetPosition());
    m_Curve.SetMarkers(std::move(frames));
    if (repaint)
        m_Curve.Redraw();
}

LRESULT CParameterSettings::OnRulerNotify(UINT code, wk::TrackMarker* marker, bool shift,
                                          bool ctrl) {
    CBaseObject* object = m_Object.Get();
    IObjectsContainer* container = object ? object->GetContainer() : nullptr;
    switch (code) {
    case wk::TRVN_VIEWPORTCHANGED:
        OnViewChanged();
        return 0;
    case wk::TRVN_TIMELINECHANGED: {
        // While the scene plays, a click on the ruler seeks the scene itself, and neither the
        // page's events nor the Shift range take part.
        if (m_pHost && m_pHost->IsScenePlaying()) {
            const int sceneTime = m_nAbsoluteStart + GetCursorFrame();
            m_pHost->SeekScene(sceneTime);
            if (settings::GetAppParams().TimelineScrollingByCursor == 2)
                m_pHost->FollowScenePlayback(sceneTime);
            m_ShiftAnchor.reset();
            return 0;
        }
        auto* header = dynamic_cast<CMyTrackHeader*>(m_Ruler.GetTrackHeader());
        // The end of a cursor drag gives the same notification as a click but must not make a
        // Shift range. Without the page's own header type there is no way to tell, and it counts
        // as a click.
        const bool clicked = !header || !header->WasCursorDragged();
        if (clicked && container && shift) {
            // The container's time is read before the event below reports the new cursor, and is
            // made relative to the object, so both ends of the range are local frames.
            const TViewRange area =
                ShiftClickRange(m_ShiftAnchor, int(container->GetCurrentTime() - m_nAbsoluteStart),
                                GetCursorFrame());
            SetTrackWorkArea(area, false);
        } else if (!shift) {
            m_ShiftAnchor.reset();
        }
        if (!container) {
            RefreshCurve(true, true);
            return 0;
        }
        if (m_pEvents)
            m_pEvents->OnCursorPositionChanging(this, LevelTime(GetCursorFrame()));
        RefreshCurve(true, true);
        return 0;
    }
    case wk::TRVN_WORKAREACHANGED: {
        const TViewRange now{m_Ruler.GetWorkAreaMin(), m_Ruler.GetWorkAreaMax()};
        // The old area in m_WorkArea is compared with the new one to see whether the cursor should
        // follow, so m_WorkArea may be replaced only afterwards.
        if (m_bWorkAreaReaction && !(m_pHost && m_pHost->IsScenePlaying()))
            if (const auto c = WorkAreaReactionCursor(m_WorkArea, now))
                SetCursorFrame(*c, false);
        m_WorkArea = now;
        return 0;
    }
    case wk::TRVN_WORKAREADBLCLICK:
        // Both ends are set to the start, so 40 to 90 becomes 40 to 40. Equal ends are what
        // WorkAreaCommand takes as no work area.
        SetTrackWorkArea({m_Ruler.GetWorkAreaMin(), m_Ruler.GetWorkAreaMin()}, false);
        return 0;
    case wk::TRVN_BEGINDRAGMARKER:
    case wk::TRVN_MARKERCHANGED: {
        if (!marker || !container || !m_pHost)
            return 0;
        // The undo step waits for the first real change after the drag began, so pressing a marker
        // without moving it adds none. It is taken before MoveMarkerRecord, so that it holds the
        // old time, and further changes of the same drag find the flag cleared.
        const bool pending = code == wk::TRVN_MARKERCHANGED && m_bMarkerUndoPending;
        if (code == wk::TRVN_BEGINDRAGMARKER)
            m_bMarkerUndoPending = true;
        else if (pending)
            TakeUndoStep(false);
        MoveMarkerRecord(marker);
        if (code == wk::TRVN_MARKERCHANGED)
            m_bMarkerUndoPending = false;
        CollectMarkerFrames(true);
        // With Ctrl the cursor stays and only the status shows the marker's time. The flag then
        // makes the end of the drag put the cursor's own time back into the status.
        if (ctrl) {
            ShowStatus(true, marker->GetPosition(), false);
            m_bCursorSeekPending = true;
            m_Curve.Redraw();
        } else {
            SetCursorFrame(marker->GetPosition(), false);
        }
        return 0;
    }
    case wk::TRVN_MARKERDBLCLICK:
    case wk::TRVN_MARKERRCLICK:
        // The record is locked for the time of the host's call. A marker without a record, or of
        // another type, is passed over.
        if (auto* row = dynamic_cast<CMyTrackMarker*>(marker); row && container && m_pHost)
            if (const MarkerRef record = row->LockMarkerRecord()) {
                if (code == wk::TRVN_MARKERDBLCLICK)
                    m_pHost->EditMarker(record, m_Object.Get());
                else
                    m_pHost->ShowMarkerMenu(record, m_Object.Get());
                m_Ruler.Invalidate(FALSE);
            }
        return 0;
    case wk::TRVN_WORKAREARCLICK:
    case wk::TRVN_TRACKAREARCLICK:
        ShowRulerMenu(kWorkAreaMenu, {ID_TIMELINE_SET_WORK_AREA, ID_SYNCH_WITH_KEY_EDITOR});
        return 0;
    case wk::TRVN_HEADERRCLICK:
        ShowRulerMenu(kCursorMenu, {});
        return 0;
    case wk::TRVN_ENDDRAGMARKER:
        if (m_bCursorSeekPending) {
            ShowStatus(true, GetCursorFrame(), false);
            m_bCursorSeekPending = false;
        }
        return 0;
    default:
        return 0;
    }
}

void CParameterSettings::MoveMarkerRecord(wk::TrackMarker* marker) {
    auto* row = dynamic_cast<CMyTrackMarker*>(marker);
    const MarkerRef record = row ? row->LockMarkerRecord() : nullptr;
    if (!record)
        return;
    // The record's time is relative to the object that owns it (the page's object or one of its
    // parents); a scene marker keeps the scene time.
    const int sceneTime = marker->GetPosition() + m_nAbsoluteStart;
    // Remains 0 when no object up the chain holds the record, which is the case for a scene
    // marker.
    long long ownerStart = 0;
    for (CBaseObject* o = m_Object.Get(); o; o = o->GetParentObject()) {
        const auto& list = o->GetChildren().GetMarkers();
        if (std::find(list.begin(), list.end(), record) != list.end()) {
            ownerStart = o->GetAbsoluteStartTime();
            break;
        }
    }
    // With the page's object at 300, a marker dropped at frame 40 is at 340 in the scene. Owned by
    // a parent that starts at 100 it is stored as 240, as a scene marker as 340.
    record->m_StartTime = std::int32_t(sceneTime - ownerStart);
    row->SetGlobalTime(sceneTime);
    // The timeline shows times of its active level, so it gets the level time and not the scene
    // time stored above.
    if (m_pHost)
        m_pHost->SyncTimelineMarker(record, LevelTime(marker->GetPosition()));
}

void CParameterSettings::ShowRulerMenu(UINT menuId, const std::vector<UINT>& removed) {
    if (m_pHost && !m_pHost->IsEditingAllowed())
        return;
    std::optional<wk::Menu> menu = LoadMenuResource(menuId);
    // The popup belongs to the loaded menu, which therefore has to live until the tracking below
    // is over.
    wk::Menu* popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    for (UINT id : removed)
        popup->DeleteMenu(id, wk::MF_BYCOMMAND);
    POINT at{};
    wk::GetCursorPos(&at);
    if (m_pHost)
        m_pHost->SetPopupOpen(true);
    // With TPM_RETURNCMD the choice comes back as the result, 0 when the menu was dismissed, and
    // no command message is sent. So it is run here, after the host has heard that the popup is
    // closed.
    const UINT id = UINT(popup->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, at.x, at.y, this));
    if (m_pHost)
        m_pHost->SetPopupOpen(false);
    if (id)
        RunCommand(id);
}

void CParameterSettings::SynchWithTimeline() {
    const auto area = m_pHost ? m_pHost->GetTimelineWorkArea() : std::nullopt;
    if (!area)
        return;
    const int toLocal = LevelTime(0); // level time of local frame 0
    // Set before the call, so the notification inside SetTrackWorkArea finds no difference. With
    // local frame 0 at level time 100, a timeline area of 120 to 180 becomes 20 to 80.
    m_WorkArea = {area->first - toLocal, area->second - toLocal};
    SetTrackWorkArea(m_WorkArea, false);
}

void CParameterSettings::WorkAreaCommand(UINT id) {
    const TViewRange area{m_Ruler.GetWorkAreaMin(), m_Ruler.GetWorkAreaMax()};
    if (id == kCmdScaleByWorkArea) {
        // An empty area would give a view of no width, so scaling to it is refused with a message.
        if (area.start == area.end) {
            if (m_pHost)
                m_pHost->MessageBoxId(kNoWorkAreaMessage, kWarningOk);
            return;
        }
        SetViewRange(area.start, area.end, true);
        return;
    }
    // The qualified name reaches the free function; inside this method the plain name would find
    // the method itself.
    const TViewRange r =
        qc::ui::WorkAreaCommand(int(id), area, GetCursorFrame(), m_Ruler.GetTimeLineMax());
    SetTrackWorkArea(r, false);
}

// ---- the object's start and duration ----------------------------------------------------

void CParameterSettings::OnObjectStartChanged(CBaseObject* object, int oldStart, int newStart) {
    // A move of any parent carries the object along, so the whole chain is searched. An object
    // outside the chain changes nothing here.
    CBaseObject* own = m_Object.Get();
    bool ours = false;
    for (CBaseObject* o = own; o; o = o->GetParentObject())
        ours = ours || o == object;
    if (!object || !ours)
        return;
    // The difference is added and newStart is not assigned, because the times may be those of a
    // parent.
    m_nAbsoluteStart += newStart - oldStart;
    m_Ruler.SetTimeLinePosition(CursorAfterStartChange(GetCursorFrame(), oldStart, newStart));
    // Markers of other owners (the scene's, the parents') keep their scene time.
    bool moved = false;
    if (wk::TrackMarkers* markers = m_Ruler.GetMarkers())
        for (int i = 0; i < markers->GetCount(); ++i) {
            auto* row = dynamic_cast<CMyTrackMarker*>(markers->GetAt(i));
            if (!row)
                continue;
            const MarkerRef record = row->LockMarkerRecord();
            const auto& ownMarkers = own->GetChildren().GetMarkers();
            if (!record ||
                std::find(ownMarkers.begin(), ownMarkers.end(), record) != ownMarkers.end())
                continue;
            // Positions on the ruler are relative to the object. When it moves from 100 to 130, a
            // scene marker at local frame 50 goes to 20 and so stays at 150 in the scene. The
            // object's own markers move with it and keep their frames.
            markers->GetAt(i)->SetPosition(markers->GetAt(i)->GetPosition() -
                                           (newStart - oldStart));
            moved = true;
        }
    if (moved)
        CollectMarkerFrames(false);
    RefreshCurve(true, true);
}

void CParameterSettings::OnObjectDurationChanged(CBaseObject* object) {
    if (!object || object != m_Object.Get())
        return;
    const int old = m_nDuration;
    m_nDuration = object->GetKeyFrameSpan();
    m_Curve.m_nSteps = m_nDuration;
    // Read before the ruler gets its new limits, so the helper sees the view as the user left it.
    const TViewRange before = GetViewRange();
    const TViewRange range = RangeAfterDurationChange(before, old, m_nDuration);
    SetTimeLineRange(0, m_nDuration);
    // If the ruler already has the wanted view, setting it again might bring no notification, so
    // the update of scale control, scroll bar and curve is started by hand.
    if (range == GetViewRange())
        OnViewChanged();
    else
        SetViewRange(range.start, range.end, true);
    // Key positions are turned into frames with the duration, so a selected key shows another time
    // now although it was not touched.
    if (m_Curve.GetSelectedPoint() >= 0)
        RefreshPointControls(true, false, true);
}

// ---- key points ----------------------------------------------------------------------------

std::vector<CBaseParameter*> CParameterSettings::Siblings() const {
    // Other key-framed parameters that share the edited one's named value type; edits are repeated
    // on them so that the parts stay in step. A parameter with no type name has none, and the
    // edited one is left out, so callers must change it themselves.
    std::vector<CBaseParameter*> out;
    CBaseParameter* p = m_Curve.m_pActiveParameter;
    if (!p || p->GetValueTypeName().empty())
        return out;
    for (CBaseParameter* other : m_Curve.m_Parameters)
        if (other != p && other->HasSameValueType(p))
            out.push_back(other);
    return out;
}

// Gives true only if this call recorded the step. An action in two stages passes that result to
// its second call and so ends up with one step, as OnSplineDoubleClick does.
bool CParameterSettings::TakeUndoStep(bool alreadyTaken) {
    return !alreadyTaken && RecordKeyUndoStep(m_Object.Get());
}

void CParameterSettings::SetEditText(int control, const std::string& text) {
    if (m_pHost)
        m_pHost->SetBoxText(control, text);
}

// Common end of edits that change the set of keys or the mode. The parameter and object are
// brought up to date first, then the selection, and the boxes and the curve follow because they
// read both.
void CParameterSettings::RefreshTail(int select) {
    CBaseParameter* p = GetParameter();
    AfterKeysChanged(p, m_Object.Get());
    m_Curve.SelectPoint(select);
    OnSplineChanged();
    m_Curve.Redraw();
    m_Curve.NotifyObjectChanged();
    if (m_pHost)
        m_pHost->RefreshMainCommandBars();
}

void CParameterSettings::OnSplineChanged() {
    RefreshPointControls(true, true, true);
}

int CParameterSettings::SelectedPointFrame() const {
    // Gives -1 for no selection, for an index past the keys and for a parameter without keys, so
    // callers need just one test.
    CKeyView k(m_Curve.m_pActiveParameter);
    const int s = m_Curve.GetSelectedPoint();
    if (!k.Valid() || s < 0 || s >= k.Count())
        return -1;
    return int(KeyPointFrame(k.Position(s), m_nDuration));
}

void CParameterSettings::RefreshPointControls(bool positionBox, bool valueBox, bool statusAndBars) {
    if (m_pHost) {
        CBaseParameter* p = GetParameter();
        CKeyView k(p);
        int index = m_Curve.GetSelectedPoint();
        // An index that fits no key is dropped, except in mode 0, where key 0 stands for the whole
        // parameter and the boxes show it without a selection.
        if (k.Valid() && (index < 0 || index >= k.Count()))
            index = p->GetChangingMode() == 0 && k.Count() > 0 ? 0 : -1;
        const bool have = k.Valid() && index >= 0;
        IProject* project = m_Object ? m_Object->GetProject() : nullptr;
        const TimeCodeFormat format =
            MakeTimeCodeFormatForRate(project ? project->GetFrameRate() : 30);
        if (positionBox)
            m_pHost->SetBoxText(
                kKeyTimeEdit,
                have ? FormatTimeCode(format, int(KeyPointFrame(k.Position(index), m_nDuration)),
                                      false)
                     : std::string());
        if (valueBox)
            m_pHost->SetBoxText(kKeyValueEdit,
                                have ? FormatKeyValue(p, k.StoredValue(index)) : std::string());
        if (statusAndBars)
            m_pHost->RefreshCommandBars();
    }
    if (statusAndBars)
        UpdateStatusBar();
}

void CParameterSettings::RefreshAfterParameterChange() {
    OnSplineChanged();
    Invalidate(FALSE);
    m_Curve.Redraw();
}

CDiagramEntity* CParameterSettings::GetTelemetryGauge() {
    // The search starts with the page's object itself. The reference added here passes to the
    // caller, who has to release it; null comes back without one.
    for (CBaseObject* o = m_Object.Get(); o; o = o->GetParentObject())
        if (o->GetClassId() == kTelemetryGaugeClass) {
            o->AddRef();
            return o;
        }
    return nullptr;
}

void CParameterSettings::OnActiveParameterChanged() {
    if (CBaseObject* object = m_Object.Get())
        m_ObjectTitle = object->GetTitle();
    // The host hears of the new parameter before the boxes are filled, since filling them goes
    // through the host as well.
    if (m_pHost)
        m_pHost->OnParameterSwitched(GetParameter());
    OnSplineChanged();
}

// ---- page hooks of the key operations ---------------------------------------------------

void CParameterSettings::ShowKeyMessage(int stringId) {
    if (m_pHost)
        m_pHost->MessageBoxId(stringId, kWarningOk);
}

std::optional<double> CParameterSettings::GetPointBoxValue(CBaseParameter* parameter) {
    const std::string text = m_pHost ? m_pHost->GetBoxText(kKeyValueEdit) : std::string();
    // Blank text means no value, not 0, so that a caller can tell an emptied box from a typed
    // zero. A page without a host ends here too.
    if (text.find_first_not_of(" \t") == std::string::npos)
        return std::nullopt;
    return ParseKeyValue(parameter, text);
}

void CParameterSettings::SelectPointAtFrame(int frame) {
    bool exact = false;
    const int index = FindKeyPointAtFrame(frame, m_nDuration, GetParameter(), &exact);
    // The search also gives an index when no key is at the frame, so the selection is cleared
    // unless the match is exact.
    m_Curve.SelectPoint(exact ? index : -1);
}

void CParameterSettings::ClearPointSelection() {
    m_Curve.SelectPoint(-1);
}

void CParameterSettings::OnKeysChanged() {
    OnSplineChanged();
    m_Curve.Redraw();
    m_Curve.NotifyObjectChanged();
}

void CParameterSettings::RefreshCommandBars(bool hostBars, bool mainBars) {
    if (!m_pHost)
        return;
    if (hostBars)
        m_pHost->RefreshCommandBars();
    if (mainBars)
        m_pHost->RefreshMainCommandBars();
}

// ---- commands -----------------------------------------------------------------------------

bool CParameterSettings::IsCommandEnabled(UINT id) {
    CBaseParameter* p = GetParameter();
    const bool constantOnly = p && (p->GetFlags() & kParamFlagConstantOnly);
    const int mode = p ? p->GetChangingMode() : 0;
    const int kind = CKeyView(p).Kind();
    bool edit = false;
    // Menu ids that carry a parameter's number are tested before the switch, because they form a
    // range and not single cases.
    if (const int n = ParameterNumberOfCommand(id, &edit); n >= 0)
        return IsParameterCommandEnabled(n, edit);
    switch (id) {
    case ID_CURVES_PARAMETERS:
        return m_pHost && m_pHost->HasTab() && !m_Curve.m_Parameters.empty();
    case ID_CURVE_TEMPLATES:
    case ID_KEY_TEMPLATES:
        // Templates are closed to parameters with a named value type, which are edited together
        // with siblings, and to kinds 15 and 16; kind 15 is the colour kind in this page.
        return p && p->GetValueTypeName().empty() && p->GetKind() != 15 && p->GetKind() != 16 &&
               !constantOnly;
    case kCmdInsertPoint:
    case kCmdRemovePoint:
    case kCmdRemoveAllPoints:
    case kCmdNextChangingMode:
        return p && !constantOnly;
    case ID_KEYS_MODE_CONSTANT:
    case ID_KEYS_MODE_LINEAR:
    case ID_KEYS_MODE_MULTILINEAR:
    case ID_KEYS_MODE_SPLINE:
    case ID_KEYS_MODE_BEZIER_SPLINE:
        return p && !constantOnly && KindAllowsMode(kind, ChangingModeOfCommand(int(id)));
    case kCmdNextAlignment:
    case ID_KEYS_ALIGN_LEFT:
    case ID_KEYS_ALIGN_CENTER:
    case ID_KEYS_ALIGN_RIGHT:
        return p != nullptr;
    case kCmdPastePoints: {
        CBaseParameter* c = GetCopiedParameter();
        const int ck = CKeyView(c).Kind();
        // Keys can be pasted between equal kinds, and kinds 6 and 7 take each other's. The copy
        // may come from another page, so its kind is compared each time.
        return p && c && p->GetValueTypeName().empty() &&
               (ck == kind || ((ck == 6 || ck == 7) && (kind == 6 || kind == 7)));
    }
    case kCmdBezierMirrorLeft:
    case kCmdBezierMirrorRight: {
        const int clicked = m_Curve.GetSelectedPoint();
        const int n = CKeyView(p).Count();
        // Only inner keys have a neighbour on both sides and thus two handles to mirror: with 5
        // keys these are 1 to 3.
        return p && mode == 4 && !constantOnly && clicked > 0 && clicked < n - 1 &&
               CanMirrorBezierHandle(p, clicked);
    }
    case ID_SET_CURSOR_TO_POINT_POSITION:
        return SelectedPointFrame() >= 0;
    default:
        // Relies on the attribute ids being consecutive; an id added between these two ends is
        // treated as a key attribute here, in IsCommandChecked and in RunCommand.
        if (id >= ID_KEYS_POINT_PROPERTIES && id <= ID_KEYS_USE_2_PREV_POINTS) {
            bool enabled = false, checked = false;
            GetKeyAttributeState(p, m_Curve.GetSelectedPoint(), int(id), &enabled, &checked);
            return enabled;
        }
        // Commands without a rule of their own count as enabled, so RunCommand has to check what
        // they need.
        return true;
    }
}

bool CParameterSettings::IsCommandChecked(UINT id) {
    CBaseParameter* p = GetParameter();
    if (!p)
        return false;
    bool edit = false;
    if (const int n = ParameterNumberOfCommand(id, &edit); n >= 0)
        return IsParameterCommandChecked(n, edit);
    if (const int mode = ChangingModeOfCommand(int(id)); mode >= 0)
        return p->GetChangingMode() == mode;
    if (const int alignment = AlignmentOfCommand(int(id)); alignment >= 0)
        return p->GetStretchMode() == alignment;
    if (id >= ID_KEYS_POINT_PROPERTIES && id <= ID_KEYS_USE_2_PREV_POINTS) {
        bool enabled = false, checked = false;
        GetKeyAttributeState(p, m_Curve.GetSelectedPoint(), int(id), &enabled, &checked);
        return checked;
    }
    return false;
}

// True means that the id belongs to the page, even if the command was disabled and nothing
// happened. False lets OnCommand hand the message to the base class.
bool CParameterSettings::RunCommand(UINT id) {
    CBaseParameter* p = GetParameter();
    bool edit = false;
    if (const int n = ParameterNumberOfCommand(id, &edit); n >= 0) {
        if (edit)
            EditParameterAt(n);
        else
            ToggleShownParameterAt(n);
        return true;
    }
    switch (id) {
    case ID_CURVES_PARAMETERS:
        ShowParameterMenu();
        return true;
    case ID_KEY_TEMPLATES:
    case ID_CURVE_TEMPLATES:
        // The state is tested again before running, since not every caller has to have asked for
        // it first.
        if (IsCommandEnabled(id))
            ApplySelectedTemplate(id);
        return true;
    case ID_RENAME_TAB:
        RenameTab();
        return true;
    case ID_TIMELINE_WINDOW:
    case ID_OBJECTS_EXPLORER:
        if (m_pHost && m_Object) {
            // A reference of its own keeps the object alive during the call, whatever the host
            // does with this page meanwhile.
            const ObjectRef held(m_Object.Get());
            m_pHost->FindObject(id, held.Get());
        }
        return true;
    default:
        // Templates can be run by their own ids as well as through the gallery's selection.
        if ((id >= kFirstKeyTemplate && id <= kLastKeyTemplate) ||
            (id >= kFirstCurveTemplate && id <= kLastCurveTemplate)) {
            ApplyKeyTemplate(id, true);
            return true;
        }
        break;
    }
    if (const int mode = ChangingModeOfCommand(int(id)); mode >= 0) {
        if (IsCommandEnabled(id))
            SetChangingMode(mode);
        return true;
    }
    if (const int alignment = AlignmentOfCommand(int(id)); alignment >= 0) {
        SetAlignment(alignment);
        return true;
    }
    if (id >= ID_KEYS_POINT_PROPERTIES && id <= ID_KEYS_USE_2_PREV_POINTS) {
        PathProperty(id);
        return true;
    }
    switch (id) {
    case kKeyZoomInId:
    case kKeyZoomOutId:
        ZoomVertically(id == kKeyZoomInId);
        return true;
    case kCmdIncreaseScale:
    case kCmdDecreaseScale: {
        const TViewRange v = GetViewRange();
        const int c = GetCursorFrame();
        // The helper learns whether the cursor is in view, so that the zoom can be taken around it
        // or around the view.
        const TViewRange r = ComputeZoomRange(m_Ruler.GetTimeLineMin(), m_Ruler.GetTimeLineMax(),
                                              m_Ruler.GetViewPortMin(), m_Ruler.GetViewPortMax(), c,
                                              id == kCmdIncreaseScale, c >= v.start && c <= v.end);
        SetViewRange(r.start, r.end, true);
        return true;
    }
    case kCmdScale100:
        SetViewRange(m_Ruler.GetTimeLineMin(), m_Ruler.GetTimeLineMax(), true);
        return true;
    case kCmdInsertPoint:
        if (IsCommandEnabled(id))
            InsertPoint();
        return true;
    case kCmdRemovePoint:
        if (IsCommandEnabled(id))
            RemoveKeyPointAt(m_Curve.GetSelectedPoint(), p, m_Object.Get(), this, true, true);
        return true;
    case kCmdRemoveAllPoints:
        if (IsCommandEnabled(id))
            RemoveAllPoints();
        return true;
    case kCmdNextChangingMode:
        if (IsCommandEnabled(id))
            SetChangingMode(NextChangingMode(CKeyView(p).Kind(), p->GetChangingMode()));
        return true;
    case kCmdNextAlignment:
        if (p)
            SetAlignment(NextAlignment(p->GetStretchMode()));
        return true;
    case kCmdCopyPoints:
        CopyPoints();
        return true;
    case kCmdPastePoints:
        if (IsCommandEnabled(id))
            PastePoints();
        return true;
    case kKeyTimeEdit:
        // The boxes' control ids serve as commands. The shared end of an edit runs only if the
        // text really changed a key.
        if (ApplyPositionBox())
            CommitPointEdit();
        return true;
    case kKeyValueEdit:
        if (ApplyValueBox())
            CommitPointEdit();
        return true;
    case kCmdApplyPointBoxes: {
        // Both results are taken before they are tested: joined directly with ||, a changed
        // position would skip the value box. One commit then serves both.
        const bool a = ApplyPositionBox();
        const bool b = ApplyValueBox();
        if (a || b)
            CommitPointEdit();
        return true;
    }
    case kCmdBezierMirrorLeft:
    case kCmdBezierMirrorRight:
        if (IsCommandEnabled(id))
            MirrorBezierHandle(id == kCmdBezierMirrorLeft);
        return true;
    case ID_SET_CURSOR_TO_POINT_POSITION:
        if (const int f = SelectedPointFrame(); f >= 0)
            SetCursorFrame(f, true);
        return true;
    case kCmdCursorPrevFrame:
    case kCmdCursorNextFrame:
        MoveCursorBy(id == kCmdCursorNextFrame ? 1 : -1);
        return true;
    case kCmdCursorPrevSecond:
    case kCmdCursorNextSecond:
        if (IProject* project = m_Object ? m_Object->GetProject() : nullptr) {
            // A second is the rate rounded to whole frames, so 29.97 steps by 30 and 23.976 by 24.
            // Without a project there is no rate and the cursor stays.
            const int second = int(std::lround(project->GetFrameRate()));
            MoveCursorBy(id == kCmdCursorNextSecond ? second : -second);
        }
        return true;
    case kCmdCursorNextKey:
        MoveCursorToNextKey(p, true);
        return true;
    case kCmdCursorPrevKey:
        MoveCursorToPreviousKey(p, true);
        return true;
    case kCmdSetCursorPosition:
        RunCursorPositionDialog();
        return true;
    case kCmdCreateMarker:
        if ((!m_pHost || m_pHost->IsEditingAllowed()) && m_pHost &&
            m_pHost->CreateMarker(m_Object.Get()))
            CollectMarkerFrames(true);
        return true;
    case ID_SYNCH_WITH_TIMELINE:
        if (!m_pHost || m_pHost->IsEditingAllowed())
            SynchWithTimeline();
        return true;
    case kCmdScaleByWorkArea:
    case kCmdStartWorkArea:
    case kCmdEndWorkArea:
    case kCmdMoveWorkArea:
    case kCmdAlignWorkArea:
        if (!m_pHost || m_pHost->IsEditingAllowed())
            WorkAreaCommand(id);
        return true;
    default:
        return false;
    }
}

void CParameterSettings::InsertPoint() {
    CBaseParameter* p = GetParameter();
    TakeUndoStep(false);
    const int f = GetCursorFrame();
    const auto siblings = Siblings();
    if (siblings.empty()) {
        SetKeyValueAtFrame(f, m_nDuration, p, m_Object.Get(), this, false, true, true);
        return;
    }
    // Siblings are given no page to report to, and the edited parameter comes last with this page,
    // so the page reacts to it once all keys are in place.
    for (CBaseParameter* s : siblings)
        SetKeyValueAtFrame(f, m_nDuration, s, m_Object.Get(), nullptr, false, false, true);
    SetKeyValueAtFrame(f, m_nDuration, p, m_Object.Get(), this, false, false, true);
}

void CParameterSettings::RemoveAllPoints() {
    CBaseParameter* p = GetParameter();
    if (p->GetChangingMode() < 2)
        return;
    // Without a host nobody can be asked, and then nothing is removed.
    if (!m_pHost || m_pHost->MessageBoxId(kRemoveAllQuestion, kYesNoQuestion) != wk::IDYES)
        return;
    if (auto* container =
            dynamic_cast<CDiagramEntityContainer*>(m_Object ? m_Object->GetContainer() : nullptr)) {
        // The step is built here and not by TakeUndoStep, to give it its own text. The snapshot
        // comes before the removal, so that it holds the keys.
        CUndoInfo info(14);
        info.m_Object = m_Object.Get();
        info.m_Text = "Undo remove all control points";
        container->Snapshot(info);
        container->SetModified(1);
    }
    for (CBaseParameter* s : Siblings()) {
        RemoveInnerKeys(s);
        s->RecalcCurves();
    }
    // Counted before the removal, since the helper works out from the old count which point the
    // selection should move to.
    const int count = p->GetKeyPointCount();
    const int selection = SelectionAfterRemoveAll(m_Curve.GetSelectedPoint(), count);
    RemoveInnerKeys(p);
    if (selection != m_Curve.GetSelectedPoint()) {
        m_Curve.SelectPoint(selection);
        OnSplineChanged();
    }
    p->RecalcCurves();
    if (m_Object)
        m_Object->InvalidateRootWaveforms(1);
    m_Curve.Redraw();
    m_Curve.NotifyObjectChanged();
    UpdateStatusBar();
    RefreshCommandBars(true, true);
}

void CParameterSettings::SetChangingMode(int mode) {
    CBaseParameter* p = GetParameter();
    // An unchanged mode returns before the undo step, so choosing it again leaves no empty entry
    // in the undo list.
    if (!p || mode == p->GetChangingMode())
        return;
    TakeUndoStep(false);
    for (CBaseParameter* s : Siblings()) {
        s->SetChangingMode(mode, true);
        s->RecalcCurves();
    }
    p->SetChangingMode(mode, true);
    RefreshTail(m_Curve.GetSelectedPoint());
}

void CParameterSettings::SetAlignment(int alignment) {
    CBaseParameter* p = GetParameter();
    if (!p || alignment == p->GetStretchMode())
        return;
    TakeUndoStep(false);
    for (CBaseParameter* s : Siblings())
        s->SetStretchMode(alignment);
    p->SetStretchMode(alignment);
    // Only the bars are refreshed here; no key has moved, so the point boxes and the selection
    // remain as they are.
    RefreshCommandBars(true, true);
}

void CParameterSettings::CopyPoints() {
    // Takes a clone, so later edits of the parameter do not reach the copied keys.
    if (CBaseParameter* p = GetParameter())
        CopiedSlot() = p->Clone();
}

void CParameterSettings::PastePoints() {
    CBaseParameter* p = GetParameter();
    CBaseParameter* copied = GetCopiedParameter();
    if (!p || !copied)
        return;
    TakeUndoStep(false);
    // Siblings are not written here: the paste command is disabled for parameters with a named
    // value type, and the others have none.
    PasteKeys(p, copied);
    p->SetChangingMode(p->GetChangingMode(), true);
    RefreshTail(m_Curve.GetSelectedPoint());
}

bool CParameterSettings::ApplyPositionBox() {
    CBaseParameter* p = GetParameter();
    if (!p || !m_pHost)
        return false;
    IProject* project = m_Object ? m_Object->GetProject() : nullptr;
    const double rate = project ? project->GetFrameRate() : 30.0;
    const int index = m_Curve.GetSelectedPoint();
    bool changed = false;
    // Below mode 2 the position is not applied. As changed then stays false, the box gets its
    // former text back.
    if (p->GetChangingMode() >= 2)
        ApplyKeyTime(m_pHost->GetBoxText(kKeyTimeEdit), MakeTimeCodeFormatForRate(rate), rate,
                     index, *this, &changed);
    // Rewrites the box from the key, so that text which could not be used does not stay visible as
    // if it counted.
    if (!changed)
        RefreshPointControls(true, false, false);
    return changed;
}

bool CParameterSettings::ApplyValueBox() {
    CBaseParameter* p = GetParameter();
    if (!p || !m_pHost)
        return false;
    int index = m_Curve.GetSelectedPoint();
    // Mode 0 has one value, held in key 0, which is edited even if no point is selected.
    if (p->GetChangingMode() == 0)
        index = 0;
    if (index < 0)
        return false;
    bool changed = false;
    ApplyKeyValue(m_pHost->GetBoxText(kKeyValueEdit), *this, index, &changed);
    if (!changed)
        RefreshPointControls(false, true, false);
    return changed;
}

void CParameterSettings::CommitPointEdit() {
    CBaseParameter* p = GetParameter();
    if (!p)
        return;
    // The curve values are worked out again before anything is drawn or the object is told, since
    // both use them.
    p->RecalcCurves();
    p->UpdateGridItem();
    if (m_Object)
        m_Object->InvalidateRootWaveforms(1);
    m_Curve.Redraw();
    m_Curve.NotifyObjectChanged();
    UpdateStatusBar();
    RefreshCommandBars(true, true);
}

void CParameterSettings::PathProperty(UINT id) {
    CBaseParameter* p = GetParameter();
    CKeyView k(p);
    const int index = m_Curve.GetSelectedPoint();
    if (!k.Valid() || index < 0 || index >= k.Count() || !IsCommandEnabled(id))
        return;
    TakeUndoStep(false);
    const int frame = int(KeyPointFrame(k.Position(index), m_nDuration));
    for (CBaseParameter* s : Siblings()) {
        bool exact = false;
        // Siblings may have other keys, so the same key is looked for by its frame and not by its
        // index. Those without a key exactly there are left alone.
        const int at = FindKeyPointAtFrame(frame, m_nDuration, s, &exact);
        if (exact)
            SetKeyAttribute(s, int(id), at);
    }
    SetKeyAttribute(p, int(id), index);
    if (m_Object)
        m_Object->InvalidateRootWaveforms(1);
    m_Curve.Redraw();
    m_Curve.NotifyObjectChanged();
}

void CParameterSettings::MirrorBezierHandle(bool left) {
    CKeyView k(GetParameter());
    CParameterCPPoint* key = k.Curve(m_Curve.GetSelectedPoint());
    // Null when the point has no curve handles; the test comes before the undo step, so no empty
    // step is left.
    if (!key)
        return;
    TakeUndoStep(false);
    MirrorHandle(*key, left);
    k.Recalc();
    if (m_Object)
        m_Object->InvalidateRootWaveforms(1);
    m_Curve.Redraw();
    m_Curve.NotifyObjectChanged();
    RefreshCommandBars(false, true);
}

void CParameterSettings::OnDoubleClick(int index, double position, double value) {
    OnSplineDoubleClick(index, position, value, wk::GetAsyncKeyState(wk::VK_CONTROL) < 0);
}

// The hit is a key's index from 0 up, -1 for the empty part of the curve, and a value below -1 for
// a handle of the selected key, with -10 for the first handle.
void CParameterSettings::OnSplineDoubleClick(int hit, double t, double v, bool ctrl) {
    CBaseParameter* p = GetParameter();
    CKeyView k(p);
    if (!k.Valid() || (p->GetFlags() & kParamFlagConstantOnly))
        return;
    bool undo = false;
    int mode = p->GetChangingMode();
    if (hit == -1) {
        // A key can be added in the modes from 2 up, so lower modes are raised to 2 first, for the
        // siblings too. The local mode is set as well, because it was read before the change.
        if (mode < 2) {
            undo = TakeUndoStep(false);
            for (CBaseParameter* s : Siblings()) {
                s->SetChangingMode(2, true);
                s->RecalcCurves();
            }
            p->SetChangingMode(2, true);
            RefreshTail(m_Curve.GetSelectedPoint());
            mode = 2;
        }
        const int f = int(KeyPointFrame(t, m_nDuration));
        bool exact = false;
        int at = FindKeyPointAtFrame(f, m_nDuration, p, &exact);
        if (exact) {
            ShowKeyMessage(kKeyAlreadySetMessage);
            return;
        }
        // No place found means that the new key goes behind the last one.
        if (at < 0)
            at = k.Count();
        // If the change of mode has already recorded a step, none is taken here, and one undo
        // takes back both the mode and the key.
        TakeUndoStep(undo);
        InsertKeyAtPosition(*this, v, f, at);
        if (m_Object)
            m_Object->InvalidateRootWaveforms(1);
        SetCursorFrame(f, true);
        m_Curve.SelectPoint(at);
        OnSplineChanged();
        m_Curve.Redraw();
        m_Curve.NotifyObjectChanged();
        return;
    }
    const bool colour = k.Kind() == 15;
    // In mode 4 the Ctrl key decides between removing a key and resetting its handles. A colour
    // key is not removed on a double click; it falls through to the colour choice at the end.
    if (hit >= 0 && (mode == 2 || mode == 3 || (mode == 4 && !ctrl))) {
        if (!colour) {
            if (m_pHost &&
                m_pHost->MessageBoxId(kRemovePointQuestion, kYesNoQuestion) == wk::IDYES) {
                TakeUndoStep(false);
                RemoveKeyPointAt(m_Curve.GetSelectedPoint(), p, m_Object.Get(), this, false, true);
            }
            return;
        }
    } else if (mode == 4 && hit < -1) {
        CParameterCPPoint* key = k.Curve(m_Curve.GetSelectedPoint());
        if (!key)
            return;
        TakeUndoStep(false);
        MirrorHandle(*key, hit == -10);
        k.Recalc();
    } else if (mode == 4 && hit >= 0 && ctrl) {
        CParameterCPPoint* key = k.Curve(hit);
        if (!key)
            return;
        TakeUndoStep(false);
        // Zero offsets lay both handles on the key itself, which takes away their pull on the
        // curve.
        key->SetHandle1(0, 0);
        key->SetHandle2(0, 0);
        k.Recalc();
    }
    // Common end of the two handle edits above.
    if (mode == 4 && (hit < -1 || ctrl)) {
        if (m_Object)
            m_Object->InvalidateRootWaveforms(1);
        m_Curve.Redraw();
        m_Curve.NotifyObjectChanged();
        return;
    }
    if (colour && hit >= 0) {
        bool taken = false;
        PickKeyColor(hit, *this, &taken, mode);
    }
}

void CParameterSettings::RunCursorPositionDialog() {
    auto* container =
        dynamic_cast<CObjectsContainer*>(m_Object ? m_Object->GetContainer() : nullptr);
    if (!container)
        return;
    IProject* project = m_Object->GetProject();
    const int before = GetCursorFrame();
    CTimelineCursorPositionDlg dialog(this);
    dialog.m_Format = MakeTimeCodeFormatForRate(project ? project->GetFrameRate() : 30);
    dialog.m_nPosition = before;
    dialog.m_nMinimum = 0;
    dialog.m_nMaximum = m_nDuration;
    // The dialog gets this page for its events, so the cursor can follow while it is still open;
    // that is why a cancel sets the earlier frame again.
    dialog.m_pEvents = this;
    dialog.m_pContainer = container;
    if (dialog.DoModal() != wk::IDOK) {
        SetCursorFrame(before, true);
        return;
    }
    SetCursorFrame(std::clamp(dialog.m_nPosition, 0, m_nDuration), true);
    CentreCursor();
}

void CParameterSettings::OnPointValueSpin(int delta) {
    CBaseParameter* p = GetParameter();
    CKeyView k(p);
    if (!k.Valid() || !m_pHost || delta == 0)
        return;
    int index = m_Curve.GetSelectedPoint();
    if (p->GetChangingMode() == 0)
        index = 0;
    const std::string text = m_pHost->GetBoxText(kKeyValueEdit);
    bool changed = false;
    switch (k.Kind()) {
    case 6: {
        // The box steps its own text: the step is kept inside the range.
        const auto [lo, hi] = k.Range();
        const double v = ParseKeyValue(p, text);
        // Stored values are the shown ones times the divider, so a step is one shown unit: with a
        // divider of 10, 50 goes to 60, or to 55 if the range ends there. This branch changes only
        // the text and writes no key itself.
        const double next = std::clamp(v + double(delta) * k.Divider(), lo, hi);
        if (next != v) {
            m_pHost->SetBoxText(kKeyValueEdit, FormatKeyValue(p, next));
            changed = true;
        }
        break;
    }
    case 7:
        SpinDoubleKeyValue(text, delta, *this, index, &changed);
        break;
    case 15:
        SpinColorKeyValue(text, delta, *this, index, &changed);
        break;
    default:
        // The remaining kinds know just on and off: a step up stores 1 and a step down 0, however
        // large the step is.
        if (index >= 0 && index < k.Count()) {
            k.SetStoredValue(index, delta > 0 ? 1.0 : 0.0);
            m_pHost->SetBoxText(kKeyValueEdit, FormatKeyValue(p, delta > 0 ? 1.0 : 0.0));
            k.Recalc();
            m_Curve.Redraw();
        }
        break;
    }
    (void)changed;
}

INT_PTR CParameterSettings::OnToolHitTest(POINT point, wk::ToolInfo* ti) {
    m_Curve.UpdateToolTipText(point);
    m_TipText = m_Curve.m_ToolTipText;
    if (m_TipText.empty())
        return -1;
    const int dx = wk::ScaleX(4), dy = wk::ScaleY(4);
    if (ti) {
        // The tip belongs to a small square around the pointer, 4 scaled pixels to each side, so
        // it is asked for anew once the pointer has left that square.
        ti->rect = RECT{point.x - dx, point.y - dy, point.x + dx, point.y + dy};
        ti->text = base::CLanguageManager::Instance().GetStringById(20001, "Information") + "\n" +
                   m_TipText;
    }
    return 1;
}

BOOL CParameterSettings::PreTranslateMessage(wk::MSG* msg) {
    if (msg && msg->hwnd == m_Curve.m_hWnd && msg->message == wk::WM_MOUSEMOVE) {
        const unsigned buttons =
            unsigned(msg->wParam) &
            (wk::MK_LBUTTON | wk::MK_RBUTTON | wk::MK_MBUTTON | wk::MK_SHIFT | wk::MK_CONTROL);
        // Comes before the choice below, as it renews m_TipText for the present point. The casts
        // to short keep coordinates left of or above the window negative.
        OnCurveMouseMove(POINT{short(LOWORD(msg->lParam)), short(HIWORD(msg->lParam))}, buttons);
        if (buttons)
            m_Tips.Hide();
        else if (m_TipText.empty())
            m_Tips.Hide();
        else
            m_Tips.RelayEvent(msg->message, msg->wParam, msg->lParam);
    }
    // The Shift-range anchor ends with Shift up or the focus away from the ruler and the curve.
    if (m_ShiftAnchor && wk::GetAsyncKeyState(wk::VK_SHIFT) >= 0)
        m_ShiftAnchor.reset();
    return wk::Wnd::PreTranslateMessage(msg);
}

void CParameterSettings::OnCurveMouseMove(POINT pt, unsigned buttons) {
    // A held button or modifier means a drag or an edit, during which the tip text is not renewed.
    if (buttons != 0) {
        m_bTipShown = false;
        return;
    }
    m_Curve.UpdateToolTipText(pt);
    m_TipText = m_Curve.m_ToolTipText;
    m_bTipShown = !m_TipText.empty();
}

// ---- messages -------------------------------------------------------------------------------

BOOL CParameterSettings::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    switch (msg) {
    case wk::WM_SIZE:
        Layout(LOWORD(l), HIWORD(l));
        break;
    case wk::WM_HSCROLL:
        // The slider sends the same messages as a scroll bar, in either direction, so the sending
        // window is compared. Its position is read from the control and not from the message.
        if (wk::HWND(l) == m_ZoomSlider.m_hWnd)
            OnZoomSlider(m_ZoomSlider.GetPos());
        else
            HandleHScroll(LOWORD(w), short(HIWORD(w)));
        if (result)
            *result = 0;
        return TRUE;
    case wk::WM_VSCROLL:
        if (wk::HWND(l) == m_ZoomSlider.m_hWnd)
            OnZoomSlider(m_ZoomSlider.GetPos());
        else
            HandleVScroll(LOWORD(w), short(HIWORD(w)));
        if (result)
            *result = 0;
        return TRUE;
    case wk::WM_MOUSEWHEEL:
        // Only while the curve or the vertical bar holds the focus.
        if (const wk::HWND focus = wk::GetFocus();
            focus && (focus == m_Curve.m_hWnd || focus == m_VScroll.m_hWnd))
            HandleWheel(short(HIWORD(w)), LOWORD(w), wk::GetAsyncKeyState('Z') < 0);
        // No result is returned here, so the base class still sees each wheel message.
        break;
    default:
        break;
    }
    return wk::Wnd::OnWndMsg(msg, w, l, result);
}

BOOL CParameterSettings::OnCommand(WPARAM w, LPARAM l) {
    // Just the id in the low word counts; the notification code in the high word is ignored, so
    // menus, buttons and boxes all arrive alike.
    if (RunCommand(LOWORD(w)))
        return TRUE;
    return wk::Wnd::OnCommand(w, l);
}

BOOL CParameterSettings::OnNotify(WPARAM w, LPARAM l, LRESULT* result) {
    auto* hdr = reinterpret_cast<wk::NMHDR*>(l);
    if (hdr && hdr->idFrom == kKeyRulerId) {
        // The ruler's structure starts with the common header, so the longer type may be read only
        // once the id shows that the ruler sent it.
        auto* track = reinterpret_cast<wk::NMTrackControl*>(l);
        const LRESULT r =
            OnRulerNotify(hdr->code, track->pMarker, wk::GetAsyncKeyState(wk::VK_SHIFT) < 0,
                          wk::GetAsyncKeyState(wk::VK_CONTROL) < 0);
        if (result)
            *result = r;
        return TRUE;
    }
    return wk::Wnd::OnNotify(w, l, result);
}

} // namespace qc::ui
