/*
 * Joins the scene window and the timeline manager in both directions. CSceneTimelineLink passes
 * the scene's calls to the manager and its track control, or to a key-editor page when a nested
 * view is given. CProgramScenePort carries the timeline's requests the other way; where it needs
 * the scene window it looks it up on the call, and does nothing or returns false if there is none.
 * AttachTimelineToPage sets up port, window and link in that order, and DetachTimelineFromScene
 * takes the link away again.
 */
#include "ui/timeline/SceneTimelineLink.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "model/editorcontext/EditorContext.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/appsettings/PlayerAudio.h"
#include "ui/commands/CommandIds.h"
#include "ui/scene/SceneAdding.h"
#include "ui/scene/SceneCanvasView.h"
#include "ui/scene/SceneDlg.h"
#include "ui/timeline/WAVFileConverter.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackMarker.h"
#include "ui/uihelpers/UiHelpers.h"

namespace qc::timeline {

void CSceneTimelineLink::GetSelectedBlockObjects(std::vector<CBaseObject*>& out) {
    m_Manager.CollectBlockObjects(out);
}

// The order is the one in which the manager collects the objects; an empty selection gives null.
CBaseObject* CSceneTimelineLink::GetFirstSelectedObject() {
    std::vector<CBaseObject*> objects;
    GetSelectedBlockObjects(objects);
    return objects.empty() ? nullptr : objects.front();
}

void CSceneTimelineLink::GetSelectedLayers(std::vector<CLayerObject*>& out) {
    m_Manager.GetSelectedLayers(&out);
}

void CSceneTimelineLink::RebuildEffects(int mode) {
    m_Manager.RebuildEffects(mode != 0);
}

void CSceneTimelineLink::SelectBlocksOfSelectedObjects(bool ensureVisible) {
    m_Manager.SelectBlocksOfSelectedObjects(ensureVisible);
}

void CSceneTimelineLink::UpdateSceneDuration(int resync, bool changed,
                                             const std::vector<CBaseObject*>* list) {
    m_Manager.UpdateSceneDuration(resync != 0, changed, list);
}

void CSceneTimelineLink::UpdateLevelTabs() {
    m_Manager.UpdateLevelTabs();
}

// Just the sign of count matters: 3 becomes 1, while 0 and -2 both become 0.
void CSceneTimelineLink::SwitchLevelTab(int count) {
    m_Manager.StepLevelTab(count > 0 ? 1 : 0);
}

void CSceneTimelineLink::ResetLevelTabs(const std::string& caption) {
    m_Manager.ResetLevelTabs(caption);
}

void CSceneTimelineLink::ReattachScene() {
    m_Manager.OnProjectChanged();
}

void CSceneTimelineLink::OnSceneChanged(int kind) {
    m_Manager.OnSceneChanged(kind);
}

void CSceneTimelineLink::RefreshKeyEditorPages(bool rebuild) {
    m_Manager.UpdateKeyEditorWindows(rebuild);
}

void CSceneTimelineLink::RepaintRows() {
    m_Manager.GetTrackControl().RedrawControl();
}

namespace {
// A nested view is a key-editor page (the one GetKeyEditorPage hands out).
IKeyEditorPage* PageOf(void* nestedView) {
    // The cast is unchecked and adjusts no address, so the void pointer must have been made from
    // an IKeyEditorPage pointer, not from a derived class's.
    return static_cast<IKeyEditorPage*>(nestedView);
}
} // namespace

void* CSceneTimelineLink::GetKeyEditorPage() const {
    return m_Manager.GetKeyEditorPage();
}

// The result is what to add to a timeline frame to get the page's frame. With the opened level
// starting at 300 and the page's origin at 120 it is 180, so timeline frame 10 is page frame 190.
// Without a container the level counts as starting at 0.
std::int64_t CSceneTimelineLink::GetLevelOffset(void* nestedView) {
    // A page counts from its object's start; the timeline from the opened level's.
    if (!nestedView)
        return 0;
    CObjectsContainer* container = m_Manager.GetContainer();
    const std::int64_t level = container ? container->GetActiveObjectStart() : 0;
    return level - PageOf(nestedView)->GetTimeOrigin();
}

// Both branches fill the fields by position, in the order start, end, min, max; a swap would still
// compile.
ui::ISceneTimeline::ViewRange CSceneTimelineLink::GetViewRange(void* nestedView) const {
    if (nestedView) {
        const IKeyEditorPage::PageView v = PageOf(nestedView)->GetPageView();
        return {v.start, v.end, v.min, v.max};
    }
    CMyTrackControl& track = m_Manager.GetTrackControl();
    return {std::int64_t(track.GetViewPortMin()), std::int64_t(track.GetViewPortMax()),
            track.GetTimeLineMin(), track.GetTimeLineMax()};
}

// The frames are narrowed to int on both paths, so callers must stay within that range.
void CSceneTimelineLink::SetVisibleRange(void* nestedView, std::int64_t start, std::int64_t end) {
    if (nestedView)
        PageOf(nestedView)->SetPageView(int(start), int(end));
    else
        m_Manager.SetViewPort(int(start), int(end), false, true);
}

std::int64_t CSceneTimelineLink::GetFirstVisibleFrame(void* nestedView) {
    if (nestedView)
        return PageOf(nestedView)->GetPageView().min;
    return m_Manager.GetTrackControl().GetTimeLineMin();
}

int CSceneTimelineLink::GetCursorFrame() const {
    return m_Manager.GetTrackControl().GetTimeLinePosition();
}

bool CSceneTimelineLink::HasSceneEnd() const {
    return m_Manager.GetSceneEndMarker() != nullptr;
}

// 0 is also a possible marker position, so callers that must tell the cases apart ask HasSceneEnd.
int CSceneTimelineLink::GetSceneEnd() const {
    const CMyTrackMarker* end = m_Manager.GetSceneEndMarker();
    return end ? end->GetPosition() : 0;
}

std::pair<int, int> CSceneTimelineLink::GetMarkedRange() const {
    CMyTrackControl& track = m_Manager.GetTrackControl();
    return {track.GetWorkAreaMin(), track.GetWorkAreaMax()};
}

// A page's cursor is in the page's own count; GetLevelOffset gives the distance to the timeline's.
std::int64_t CSceneTimelineLink::GetViewCursor(void* nestedView) const {
    return nestedView ? PageOf(nestedView)->GetCursor() : GetCursorFrame();
}

// With a nested view just the page's playback cursor moves and the timeline's own position is left
// alone. Otherwise the track control gets the frame before the manager is told of it.
void CSceneTimelineLink::UpdatePlaybackPosition(void* nestedView, std::int64_t frame) {
    if (nestedView) {
        PageOf(nestedView)->ShowPlaybackCursor(int(frame));
        return;
    }
    m_Manager.GetTrackControl().SetTimeLinePosition(int(frame));
    m_Manager.UpdatePlaybackPosition(true, int(frame), false);
}

void CSceneTimelineLink::SetCursorTime(std::int64_t frame, bool seek) {
    m_Manager.SetCursorTime(int(frame), seek);
}

int CSceneTimelineLink::FrameAtX(int x) const {
    return m_Manager.GetTrackControl().TrackToPosition(x);
}

// Deferred actions are flushed first, while the manager has not yet been told to finish.
void CSceneTimelineLink::Done() {
    m_Manager.FlushDeferredActions();
    m_Manager.Done();
}

// The arguments are ignored. The second question is asked only after a successful apply, so true
// means that the templates were applied and the manager reports something added.
bool CSceneTimelineLink::DropTemplates(void*, int, int) {
    return m_Manager.ApplyDraggedTemplates(POINT{0, 0}, -1, -1) && m_Manager.TemplateDropAdded();
}

namespace {
// A static inside the function is built on first use, so a rebuilder can be registered even while
// other files' globals are still being initialised.
std::function<void(bool)>& ObjectsPaneRebuilder() {
    static std::function<void(bool)> rebuild;
    return rebuild;
}
} // namespace

// Replaces an earlier rebuilder; an empty function turns RebuildObjectsPane into a no-op.
void SetObjectsPaneRebuilder(std::function<void(bool ensureVisible)> rebuild) {
    ObjectsPaneRebuilder() = std::move(rebuild);
}

void CProgramScenePort::RebuildObjectsPane(bool ensureVisible) {
    // Calling an empty std::function throws, hence the test.
    if (ObjectsPaneRebuilder())
        ObjectsPaneRebuilder()(ensureVisible);
}

bool CProgramScenePort::IsReady() const {
    return ui::GetSceneDlg() != nullptr;
}

bool CProgramScenePort::IsPlaying() const {
    const editor::CEditorContext& c = editor::GetEditorContext();
    return c.SceneWindow && c.SceneWindow->IsPlaying();
}

void CProgramScenePort::SeekToTimelineCursor() {
    if (ui::CSceneDlg* scene = ui::GetSceneDlg())
        scene->ScrubToTimelineCursor();
}

// Busy means that tracking is running; playback does not count, IsPlaying reports that.
bool CProgramScenePort::IsBusy() const {
    return editor::GetEditorContext().TrackingRunning.load();
}

bool CProgramScenePort::HasMediaPlayer() const {
    ui::CSceneDlg* scene = ui::GetSceneDlg();
    return scene && scene->GetScenePlayer();
}

void CProgramScenePort::TogglePlayback() {
    if (ui::CSceneDlg* scene = ui::GetSceneDlg())
        scene->TogglePlayback();
}

// Without a scene window or a player the values are dropped here, not kept for a later player.
void CProgramScenePort::ApplyPlayerAudio(int volume, bool mute) {
    ui::CSceneDlg* scene = ui::GetSceneDlg();
    if (ui::IScenePlayer* player = scene ? scene->GetScenePlayer() : nullptr)
        settings::ApplyPlayerAudioSettings(player->GetAudioOutput(), volume, mute);
}

void CProgramScenePort::RepaintCanvas() {
    if (ui::CSceneDlg* scene = ui::GetSceneDlg())
        if (ui::ISceneCanvas* canvas = scene->GetCanvas())
            canvas->Repaint();
}

void CProgramScenePort::Redo() {
    if (ui::CSceneDlg* scene = ui::GetSceneDlg())
        if (ui::ISceneCanvas* canvas = scene->GetCanvas())
            canvas->Redo();
}

// SendMessage returns after the command has been handled, so the caller sees its effects at once.
// The dialog object can exist without its window, hence the second test.
void CProgramScenePort::LayerOrAlignCommand(unsigned id) {
    if (ui::CSceneDlg* scene = ui::GetSceneDlg(); scene && scene->IsWindow())
        scene->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
}

void CProgramScenePort::CanvasCommand(unsigned id) {
    ui::CSceneDlg* scene = ui::GetSceneDlg();
    if (!scene || !scene->IsWindow())
        return;
    // The edit commands go through the scene window; the others are the canvas editor's own.
    const bool edit = id >= ui::ID_STANDARD_UNDO && id <= ui::ID_STANDARD_CREATESCREENSHOT;
    // The range test includes both end ids and relies on the edit commands being numbered without
    // strangers in between. A canvas of another class makes the cast null, and then every command
    // goes to the scene window.
    if (auto* view = dynamic_cast<ui::CSceneCanvasView*>(scene->GetCanvas()); view && !edit)
        view->RunCommand(UINT(id));
    else
        scene->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
}

void CProgramScenePort::Undo() {
    if (ui::CSceneDlg* scene = ui::GetSceneDlg())
        if (ui::ISceneCanvas* canvas = scene->GetCanvas())
            canvas->Undo();
}

void CProgramScenePort::SceneCommand(unsigned id) {
    if (ui::CSceneDlg* scene = ui::GetSceneDlg(); scene && scene->IsWindow())
        scene->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
}

bool CProgramScenePort::UpdateCanvasCommand(wk::CmdUI* ui) {
    ui::CSceneDlg* scene = ui::GetSceneDlg();
    auto* view = scene ? dynamic_cast<ui::CSceneCanvasView*>(scene->GetCanvas()) : nullptr;
    // On the timeline's selection as well as the canvas's.
    return view && view->IsWindow() && view->UpdateCommand(ui, false);
}

namespace {

// A row's layer as the timeline names it (its id with the new-layer flag): the files join that
// layer itself; the scene window opens a layer beside it only where the row has no room.
int JoinedLayer(int layer) {
    // Negative values pass unchanged, because clearing a flag bit would turn them into other
    // numbers: -1 has all bits set. Layer 5 with the flag comes out as 5.
    return layer < 0 ? layer : (layer & ~ui::kNewLayerBeside);
}

} // namespace

void CProgramScenePort::AddFilesToScene(const std::vector<std::string>& files, int layer,
                                        std::optional<int> frame) {
    // has_value goes along as a flag of its own, so a drop at frame 0 stays distinct from one
    // without a frame.
    if (ui::CSceneDlg* scene = ui::GetSceneDlg())
        scene->AddFilesToTimeline(files, true, true, frame.has_value(), JoinedLayer(layer), frame);
}

void CProgramScenePort::ShowFileWizard(const std::vector<std::string>& files) {
    if (ui::CSceneDlg* scene = ui::GetSceneDlg())
        scene->GetAddDialogs()->ShowFileWizard(files, nullptr, 0);
}

bool CProgramScenePort::HasDraggedItems() const {
    return !ui::DraggedResources().empty();
}

void CProgramScenePort::DropDraggedItems(int screenX, int screenY, int layer,
                                         std::optional<int> frame) {
    // The canvas is repainted only if the scene window reports that the resources were added.
    if (ui::CSceneDlg* scene = ui::GetSceneDlg();
        scene && scene->AddDraggedResources(POINT{screenX, screenY}, JoinedLayer(layer), frame))
        RepaintCanvas();
}

void CProgramScenePort::ShowObjectMenu(unsigned menuId, int screenX, int screenY,
                                       const ui::CommandRegistry& rows) {
    // x takes the low 32 bits and y the high ones. Screen coordinates can be negative on a monitor
    // left of the primary one, and widening such an x directly would fill y's half with ones.
    // Through uint32, x -10 and y 20 give 0x00000014FFFFFFF6.
    const std::uint64_t packed =
        std::uint64_t(std::uint32_t(screenX)) | (std::uint64_t(std::uint32_t(screenY)) << 32);
    ui::ShowObjectContextMenu(UINT(menuId), packed, m_pMenuOwner, rows,
                              ui::CommandWindow::Timeline);
}

bool CProgramScenePort::HasCanvas() const {
    ui::CSceneDlg* scene = ui::GetSceneDlg();
    return scene && scene->GetCanvas() && scene->GetCanvasView().GetSafeHwnd();
}

bool CProgramScenePort::IsCanvasWindow(wk::HWND hwnd) const {
    ui::CSceneDlg* scene = ui::GetSceneDlg();
    // Without the test for null, a null handle would match a view that has no window yet.
    return scene && hwnd &&
           (hwnd == scene->GetCanvasView().GetSafeHwnd() ||
            hwnd == scene->GetEditorView().GetSafeHwnd());
}

namespace {
// The link the program's scene window holds to the timeline manager.
std::unique_ptr<CSceneTimelineLink> g_SceneLink;
} // namespace

// Does nothing unless the link belongs to this manager, so the key editor's manager cannot detach
// the timeline.
void DetachTimelineFromScene(const CTimeLineManager* manager) {
    if (!g_SceneLink || &g_SceneLink->GetManager() != manager)
        return;
    // The program's scene window has no other timeline than this link.
    if (ui::CSceneDlg* scene = ui::GetSceneDlg())
        scene->SetTimeline(nullptr);
    // Freed after the scene window has let go of it, since that window holds a plain pointer to
    // the link.
    g_SceneLink.reset();
}

namespace {
// Makes the manager's window in parent once, with a scene port of its own.
bool CreateHostedManager(CTimeLineManager* manager, wk::Wnd* parent,
                         std::unique_ptr<CProgramScenePort>& port) {
    // A manager that already has its window keeps its port, so attaching again is harmless to
    // both.
    if (manager->GetSafeHwnd())
        return true;
    port = std::make_unique<CProgramScenePort>();
    port->m_pMenuOwner = manager;
    // Set before the window is made, so code that runs during creation can already reach the
    // scene.
    manager->SetScenePort(port.get());
    return manager->CreateManager(parent) != FALSE;
}
} // namespace

CTimeLineManager* AttachTimelineToPage(wk::Wnd* parent) {
    auto* manager = dynamic_cast<CTimeLineManager*>(settings::GetTimeLineManager());
    // The manager holds a plain pointer to the port, so the port has to outlive this call. The key
    // editor has a static of its own, which keeps the two managers from replacing each other's
    // port.
    static std::unique_ptr<CProgramScenePort> port;
    if (!manager || !parent || !CreateHostedManager(manager, parent, port))
        return nullptr;
    if (ui::CSceneDlg* scene = ui::GetSceneDlg()) {
        auto link = std::make_unique<CSceneTimelineLink>(*manager);
        // The scene window gets the new link before the move below destroys the old one, so it is
        // not left with a pointer to a freed link. Without a scene window the timeline is still
        // attached, just without a link.
        scene->SetTimeline(link.get());
        g_SceneLink = std::move(link);
    }
    // "Show waveform" without the waveform thread makes the WAV and the peaks at once.
    manager->SetWaveConverter([](CBaseObject* object) {
        return ProgramWaveConverter().CreateWavAndPeakFile(true, object, 0);
    });
    // Runs on every attach, also when the window already existed, and after the converter is in
    // place.
    manager->RebuildTimeline();
    return manager;
}

// Only hosts the window: no link is made and no converter set. A key-editor manager that is the
// timeline itself is refused, as it would otherwise be hosted here with the key editor's port.
CTimeLineManager* AttachKeyEditorToPage(wk::Wnd* parent) {
    auto* timeline = dynamic_cast<CTimeLineManager*>(settings::GetTimeLineManager());
    CTimeLineManager* manager = timeline ? timeline->GetKeyEditorManager() : nullptr;
    static std::unique_ptr<CProgramScenePort> port;
    if (!manager || manager == timeline || !parent || !CreateHostedManager(manager, parent, port))
        return nullptr;
    return manager;
}

} // namespace qc::timeline
