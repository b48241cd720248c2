/*
 * Joins one key-editor page to the manager that keeps it. Calls from the manager are passed on to
 * the page and its curve, and what the page asks of its host goes back to the manager, the
 * timeline or the scene window. Make builds the frame and then the page's window. The listed,
 * shown and active parameters live in the page's curve, so switching, following and removing work
 * on that shared state.
 */
#include "ui/keyeditor/KeyEditorFrame.h"

#include <algorithm>

#include "model/params/BaseParameter.h"
#include "platform/window/core/CommandBars.h"
#include "ui/commands/CommandIds.h"
#include "ui/scene/SceneDlg.h"

namespace qc::ui {

namespace {
constexpr UINT kPageId = 272;
constexpr UINT kToggleCaptionCmd = ID_KEY_EDITOR_CAPTION;
// Parameters without a value-type name are of no common type (as the page's siblings).
bool SameValueType(const CBaseParameter* a, const CBaseParameter* b) {
    return a && b && !a->GetValueTypeName().empty() && a->HasSameValueType(b);
}
} // namespace

CKeyEditorFrame::CKeyEditorFrame(timeline::CTimeLineManager& manager,
                                 const timeline::KeyEditorWindowInit& init)
    : m_Manager(manager), m_pPage(std::make_unique<CParameterSettings>()) {
    // The page gets its start data here, before Create makes its window.
    m_pPage->SetObject(init.object, init.parameter);
    m_pPage->SetHost(this);
    m_pPage->SetEvents(init.events);
    m_pPage->SetAbsoluteStart(init.origin);
    m_pPage->SetInitialCursor(init.cursor);
    m_pPage->SetRememberedWorkArea(init.workStart, init.workEnd);
}

CKeyEditorFrame::~CKeyEditorFrame() {
    // The window goes while the frame, which the page calls as its host, is still whole; the page
    // object is freed after this body.
    if (m_pPage && m_pPage->GetSafeHwnd())
        m_pPage->DestroyWindow();
}

std::unique_ptr<CKeyEditorFrame> CKeyEditorFrame::Make(timeline::CTimeLineManager& manager,
                                                       const timeline::KeyEditorWindowInit& init) {
    auto frame = std::make_unique<CKeyEditorFrame>(manager, init);
    // On failure the frame is dropped here, and its destructor takes down a page window that was
    // already made.
    if (!frame->Create(init))
        return nullptr;
    return frame;
}

bool CKeyEditorFrame::Create(const timeline::KeyEditorWindowInit& init) {
    if (!init.parent || !m_pPage->Create(init.parent, POINT{0, 0}, kPageId))
        return false;
    // The parameters of the same value type are edited with the current one when it has keys.
    CSplineEditor& curve = m_pPage->GetCurve();
    CBaseParameter* p = init.parameter;
    if (p && p->GetKeyPointCount() > 0)
        for (CBaseParameter* other : curve.m_Parameters)
            if (other != p && SameValueType(other, p))
                curve.SetParameterShown(other, true);
    // Shown even without keys; in that case the others of its type are not added.
    if (p)
        curve.SetParameterShown(p, true);
    return true;
}

std::vector<CBaseParameter*> CKeyEditorFrame::GetParameters() const {
    return m_pPage->GetCurve().m_Parameters;
}

bool CKeyEditorFrame::IsParameterShown(CBaseParameter* parameter) const {
    return m_pPage->GetCurve().IsParameterShown(parameter);
}

void CKeyEditorFrame::SwitchToParameter(CBaseParameter* parameter) {
    CSplineEditor& curve = m_pPage->GetCurve();
    // The parameter being left stays visible beside the new one.
    if (CBaseParameter* old = curve.m_pActiveParameter)
        curve.SetParameterShown(old, true);
    curve.m_pActiveParameter = parameter;
    if (parameter && parameter->GetKeyPointCount() > 0)
        for (CBaseParameter* other : curve.m_Parameters)
            if (SameValueType(other, parameter))
                curve.SetParameterShown(other, true);
    // The selected index counted the old parameter's keys, so it is cleared before the page hears
    // of the switch.
    curve.SelectPoint(-1);
    m_pPage->OnActiveParameterChanged();
    curve.UpdateScrollBar(true);
    m_pPage->RefreshCurve(false, true);
}

void CKeyEditorFrame::FollowObject(CBaseObject* object, int origin, int cursor) {
    if (!object)
        return;
    CSplineEditor& curve = m_pPage->GetCurve();
    curve.SetObject(object);
    // The active parameter is read back from the curve only after the curve has taken the new
    // object.
    m_pPage->SetObject(object, curve.m_pActiveParameter);
    m_pPage->SetAbsoluteStart(origin);
    // At least one frame, so the range below is not empty for an object without a span.
    const int span = std::max(1, object->GetKeyFrameSpan());
    curve.m_nSteps = span;
    m_pPage->SetTimeLineRange(0, span);
    // The whole object is shown unless the parameter has stored a view of its own: a span of 120
    // gives 0 to 120, a stored pair of 30 and 60 gives 30 to 60.
    TViewRange range{0, span};
    if (CBaseParameter* p = GetParameter())
        if (const auto stored = p->GetKeyEditorRange())
            range = TViewRange{stored->first, stored->second};
    m_pPage->SetViewRange(range.start, range.end, false);
    m_pPage->UpdateCurveMapping();
    m_pPage->UpdateHostScrollBar();
    m_pPage->UpdateStatusBar();
    m_pPage->SetCursorFrame(cursor, false);
    m_pPage->RebuildMarkers(false);
    m_pPage->RefreshCurve(true, true);
}

bool CKeyEditorFrame::RemoveParameter(CBaseParameter* parameter) {
    CSplineEditor& curve = m_pPage->GetCurve();
    const bool listed = std::erase(curve.m_Parameters, parameter) > 0;
    // Read before the next line hides the parameter, as the result needs the old state: a
    // parameter can be shown without being listed.
    const bool shown = curve.IsParameterShown(parameter);
    curve.SetParameterShown(parameter, false);
    if (curve.m_pActiveParameter == parameter) {
        // The first parameter left takes over, or none when the list is empty, and the key
        // selection goes with the old one. The result tells the caller whether the page held the
        // parameter.
        curve.m_pActiveParameter = curve.m_Parameters.empty() ? nullptr : curve.m_Parameters[0];
        curve.SelectPoint(-1);
        return true;
    }
    return listed || shown;
}

void CKeyEditorFrame::Repaint() {
    // Counts only the manager's requests; the other methods refresh the curve directly and leave
    // the count alone.
    ++m_nRepaints;
    m_pPage->RefreshCurve(false, true);
}

bool CKeyEditorFrame::RunCommand(unsigned id) {
    // The frame answers this command itself and flips no setting here: it updates the scroll bar,
    // redraws the curve and sends its change notice.
    if (id == kToggleCaptionCmd) {
        CSplineEditor& curve = m_pPage->GetCurve();
        curve.UpdateScrollBar(true);
        m_pPage->RefreshCurve(false, false);
        curve.NotifyObjectChanged();
        return true;
    }
    return m_pPage->RunCommand(UINT(id));
}

bool CKeyEditorFrame::UpdateCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    if (id == kToggleCaptionCmd) {
        ui->Enable(TRUE);
        return true;
    }
    ui->Enable(m_pPage->IsCommandEnabled(id));
    bool edit = false;
    // A negative number means that the command does not stand for a parameter. Parameter commands
    // get a check mark and a caption, while the key commands, tested as one run of ids, get the
    // check mark only.
    if (const int n = CParameterSettings::ParameterNumberOfCommand(id, &edit); n >= 0) {
        ui->SetCheck(m_pPage->IsCommandChecked(id) ? 1 : 0);
        ui->SetText(m_pPage->ParameterCommandCaption(n));
    } else if (id >= ID_KEYS_POINT_PROPERTIES && id <= ID_KEYS_USE_2_PREV_POINTS) {
        ui->SetCheck(m_pPage->IsCommandChecked(id) ? 1 : 0);
    }
    return true;
}

wk::CommandBars* CKeyEditorFrame::GetCommandBars() {
    return m_Manager.GetCommandBars();
}

bool CKeyEditorFrame::HasTab() {
    // The tab is looked up on each call and not kept, so the caption methods below do nothing, or
    // return an empty text, when there is none.
    return m_Manager.GetKeyEditorTab(this) != nullptr;
}

std::string CKeyEditorFrame::GetTabCaption() {
    wk::TabItem* tab = m_Manager.GetKeyEditorTab(this);
    return tab ? tab->GetCaption() : std::string();
}

void CKeyEditorFrame::SetTabCaption(const std::string& caption) {
    if (wk::TabItem* tab = m_Manager.GetKeyEditorTab(this)) {
        tab->SetCaption(caption);
        m_Manager.SetKeyEditorTabCaption(false, GetObject(), GetParameter(), tab);
    }
}

void CKeyEditorFrame::RefreshCommandBars() {
    if (wk::CommandBars* bars = m_Manager.GetCommandBars())
        bars->UpdateCommandBars();
}

bool CKeyEditorFrame::IsScenePlaying() {
    const editor::CEditorContext& c = editor::GetEditorContext();
    return c.SceneWindow && c.SceneWindow->IsPlaying();
}

void CKeyEditorFrame::SeekScene(int sceneTime) {
    // The cast gives null both without a scene window and for one of another class; the seek is
    // then dropped. Times below zero become 0.
    if (auto* scene = dynamic_cast<CSceneDlg*>(editor::GetEditorContext().SceneWindow))
        scene->SetPendingSeek(std::max(0, sceneTime));
}

void CKeyEditorFrame::FollowScenePlayback(int sceneTime) {
    if (auto* scene = dynamic_cast<CSceneDlg*>(editor::GetEditorContext().SceneWindow)) {
        timeline::IKeyEditorPage* page = m_pPage.get();
        // The page counts frames from its own origin: scene time 150 with an origin of 100 is
        // frame 50 on the page.
        scene->FollowPlaybackPosition(page, sceneTime - page->GetTimeOrigin(),
                                      scene->GetPlayRange(true));
    }
}

bool CKeyEditorFrame::IsEditingAllowed() {
    return !IsScenePlaying() && !editor::GetEditorContext().TrackingRunning.load();
}

bool CKeyEditorFrame::CreateMarker(CBaseObject* object) {
    // m_Manager is the key editors' manager; markers belong to the timeline manager linked to it,
    // and without that link no marker is made.
    timeline::CTimeLineManager* timeline = m_Manager.GetTimeLineManager();
    return timeline && timeline->CreateMarker(false, object, false);
}

void CKeyEditorFrame::EditMarker(const MarkerRef& record, CBaseObject* object) {
    if (timeline::CTimeLineManager* timeline = m_Manager.GetTimeLineManager())
        if (const auto ref = timeline->FindMarkerReference(record); ref.found)
            timeline->EditMarker(ref, false, object);
}

void CKeyEditorFrame::ShowMarkerMenu(const MarkerRef& record, CBaseObject* object) {
    if (timeline::CTimeLineManager* timeline = m_Manager.GetTimeLineManager())
        if (const auto ref = timeline->FindMarkerReference(record); ref.found)
            timeline->ShowMarkerMenu(ref, false, object);
}

std::optional<std::pair<int, int>> CKeyEditorFrame::GetTimelineWorkArea() {
    timeline::CTimeLineManager* timeline = m_Manager.GetTimeLineManager();
    if (!timeline)
        return std::nullopt;
    return timeline->GetSelectedArea();
}

void CKeyEditorFrame::OnParameterSwitched(CBaseParameter* parameter) {
    m_Manager.SetKeyEditorTabCaption(true, GetObject(), parameter, m_Manager.GetKeyEditorTab(this));
}

void InstallKeyEditorFrames() {
    // Both factories are set on the manager class and not on one manager, so they have to be
    // installed before a key-editor tab is opened. The window factory passes on the null that Make
    // returns on failure.
    timeline::CTimeLineManager::SetKeyEditorControlFactory(
        [](wk::CreateControlRequest& request, wk::CommandBars& bars) {
            return CreateKeyTemplateGallery(request, bars);
        });
    timeline::CTimeLineManager::SetKeyEditorWindowFactory(
        [](timeline::CTimeLineManager& manager, const timeline::KeyEditorWindowInit& init)
            -> std::unique_ptr<timeline::IKeyEditorWindow> {
            return CKeyEditorFrame::Make(manager, init);
        });
}

} // namespace qc::ui
