/*
 * Joins the templates pane, its preview pane and the transitions page to the timeline, the scene
 * window, the source viewer and the object presets. The Attach functions create each window under
 * the editor page and install callbacks and ports, which EndTemplatesPane takes back for the two
 * panes. A drag travels as template ids: the drag service holds them and the drop port resolves
 * them in the catalogue. Transitions from a drop, the joint menu or the transitions page all end
 * in ApplyTransitionToObjects, while other drops are instantiated and held by the drop port until
 * Release. A worker thread synchronises the catalogue and hands its finds to the window thread by
 * polling.
 */
#include "ui/mainwindow/TemplatesPaneHost.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "platform/window/core/DataExchange.h"

#include "base/log/ThreadName.h"
#include "model/container/ObjectsContainer.h"
#include "model/project/Scene.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/catalogue/TemplateDrag.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/catalogue/TemplateSync.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/canvas/EditorConversions.h"
#include "ui/dialogs/TemplatesOptionsDialog.h"
#include "ui/editor/EditorPanes.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/mainwindow/SourceViewerHost.h"
#include "ui/scene/SceneAdding.h"
#include "ui/scene/SceneDlg.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/templates/TemplateErrors.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/templates/TemplatesPreviewPane.h"
#include "ui/templates/TransitionsProperties.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timeline/TransitionPorts.h"
#include "ui/uihelpers/ThemedWindows.h"
#include "ui/wizards/ObjectPositionWizard.h"

namespace qc::ui {
namespace {

std::unique_ptr<CTransitionsProperties>& TransitionsPage() {
    static std::unique_ptr<CTransitionsProperties> page;
    return page;
}

std::unique_ptr<CThemedFrame<CTemplatesPane>>& Pane() {
    static std::unique_ptr<CThemedFrame<CTemplatesPane>> pane;
    return pane;
}

// The templates a drag carries (the ids of its drag data), resolved through the catalogue.
catalogue::TemplateDragService& DragService() {
    // One service is shared by the drop port, the pane's drag listener and the automation drag, so
    // whichever called SetDragBytes last decides what Dragged returns.
    static catalogue::TemplateDragService service;
    return service;
}

// The catalogue's node of an id (null: none).
catalogue::TemplateRef CatalogueTemplate(const std::string& id) {
    // The catalogue is handed over anew before each lookup, so the service searches the root the
    // settings hold now. Without settings it gets an empty reference.
    settings::CAppSettings* s = settings::GetAppSettingsPointer();
    DragService().SetCatalogue(s ? s->m_TemplateCatalogue : catalogue::TemplateRef());
    return DragService().Find(id);
}

// The dragged nodes in the catalogue, in order.
std::vector<catalogue::TemplateRef> DraggedNodes() {
    settings::CAppSettings* s = settings::GetAppSettingsPointer();
    DragService().SetCatalogue(s ? s->m_TemplateCatalogue : catalogue::TemplateRef());
    return DragService().Dragged();
}

timeline::TemplateRole RoleOf(const catalogue::CEffectTemplate& t) {
    switch (catalogue::DropRoleOf(t)) {
    case catalogue::DropRole::Transition:
        return timeline::TemplateRole::Transition;
    case catalogue::DropRole::Effect:
        return timeline::TemplateRole::Effect;
    case catalogue::DropRole::Either:
        return timeline::TemplateRole::Either;
    // Objects shares the return below, which is also where a value outside the listed cases ends.
    case catalogue::DropRole::Objects:
        break;
    }
    return timeline::TemplateRole::Objects;
}

// What the source viewer asks of the pane for a template download.
class CViewerTemplates : public ISourceTemplates {
public:
    catalogue::TemplateRef FindTemplate(const std::string& name) override {
        return CatalogueTemplate(name);
    }
    void StartDownload(const std::string&) override {}
    bool IsDownloadDone() override { return true; }
};

CViewerTemplates& ViewerTemplates() {
    static CViewerTemplates templates;
    return templates;
}

// A transition template onto one object or a pair (kind as ApplyTransitionTemplate takes it),
// after its files are there; the objects drawn again and the timeline told the last used one.
bool ApplyTransitionToObjects(const catalogue::TemplateRef& t, CBaseObject* first,
                              CBaseObject* second, int kind) {
    CTemplatesPane* pane = GetTemplatesPane();
    if (!t || !pane || !first)
        return false;
    // WaitForTemplateFiles takes no template of its own and works on the pane's drag. The drag is
    // therefore swapped for this one template during the wait and put back before the result is
    // looked at, so a failed wait leaves the user's drag as it was too.
    const std::vector<catalogue::TemplateRef> dragged = pane->GetDraggedTemplates();
    pane->SetGalleryDrag({t});
    const bool present = pane->WaitForTemplateFiles();
    pane->SetGalleryDrag(dragged);
    if (!present)
        return false;
    std::vector<TemplateError> errors;
    // An object without a project, or with one of another class, gives null here, and the template
    // is then applied without a transitions project.
    auto* project = dynamic_cast<project::CProject*>(first->GetProject());
    const catalogue::MixApplyResult r = catalogue::ApplyTransitionTemplate(
        first, second, *t, kind, settings::GetAppSettings().HasCustomConfig(),
        project ? project->GetTransitionsProject() : nullptr, &errors);
    // Errors are reported before the result is tested, so the user also sees those of a transition
    // that was applied in spite of them.
    ReportTemplateErrors(errors);
    if (!r.applied)
        return false;
    first->InvalidateFromHere();
    if (second)
        second->InvalidateFromHere();
    if (auto* tl = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager())) {
        // The last argument is false in one case: a template of type 2 that did not go onto both
        // sides. Any other type passes true whatever bothSides says.
        tl->SetLastUsedTransition(t->GetLocalizedName(false), t->m_NodeUid,
                                  t->m_Type != 2 || r.bothSides);
        tl->GetTrackControl().RedrawControl();
    }
    if (CSceneDlg* scene = GetSceneDlg())
        scene->GetCanvasView().Invalidate();
    return true;
}

// The timeline's view of a template drag: the dragged ids resolved through the catalogue, and
// what a drop makes of them.
class CTemplateDropPort : public timeline::ITemplateDropPort {
public:
    bool HasEditorPage() const override { return GetTemplatesPane() != nullptr; }
    std::vector<timeline::DraggedTemplate> GetDraggedTemplates() const override {
        std::vector<timeline::DraggedTemplate> out;
        for (const catalogue::TemplateRef& t : DraggedNodes()) {
            timeline::DraggedTemplate d;
            d.role = RoleOf(*t);
            // A template with another role still fits the mix points when its own transition flag
            // is set. The key is the node's id, with which InstantiateTemplate finds the node
            // again at the drop.
            d.fitsMixPoints = d.role == timeline::TemplateRole::Transition || t->m_Transition;
            d.applicable = t->m_DragReady;
            d.key = t->m_NodeUid;
            d.name = t->GetName();
            out.push_back(d);
        }
        return out;
    }
    // The first dragged template between the two objects (a cross transition).
    bool ApplyTemplateToPair(CBaseObject* first, CBaseObject* second, int) override {
        // Further templates in the drag are ignored, and the kind is 1 whatever mode the timeline
        // passes. An empty drag answers false.
        const std::vector<catalogue::TemplateRef> dragged = DraggedNodes();
        return !dragged.empty() && ApplyTransitionToObjects(dragged.front(), first, second, 1);
    }
    // The first dragged template as the object's opening (mix-in) or closing (mix-out) one.
    bool ApplyTemplateToSide(CBaseObject* object, timeline::BlockSide side) override {
        // The null second object makes this a transition of one object. A drop on the block's
        // start passes 256 as the kind, a drop on its other side 128.
        constexpr int kMixIn = 256, kMixOut = 128;
        const std::vector<catalogue::TemplateRef> dragged = DraggedNodes();
        return !dragged.empty() &&
               ApplyTransitionToObjects(dragged.front(), object, nullptr,
                                        side == timeline::BlockSide::Start ? kMixIn : kMixOut);
    }
    bool IsOwnTemplateDrag() const override {
        CTemplatesPane* pane = GetTemplatesPane();
        // Rows of the list and tiles of the gallery alike.
        return pane && !pane->GetDraggedTemplates().empty();
    }
    bool WaitForTemplateFiles(const std::vector<timeline::DraggedTemplate>&,
                              const std::function<void()>& pump) override {
        CTemplatesPane* pane = GetTemplatesPane();
        if (!pane)
            return false;
        // The wait calls m_WaitStep, so the caller's pump is put in front of the pane's own step
        // for this one wait. The old step is captured by value: the member now holds the new
        // function, and calling it from there would recurse without end.
        auto step = pane->m_WaitStep;
        if (pump)
            pane->m_WaitStep = [step, pump] {
                pump();
                if (step)
                    step();
            };
        const bool ok = pane->WaitForTemplateFiles();
        pane->m_WaitStep = step;
        return ok;
    }

    // A drop on the level makes the template's object at the start frame; a drop on the scene
    // window with a target object gives that object the template's effects (they enter it when
    // the instance is released, after the caller's undo step).
    timeline::TemplateInstance InstantiateTemplate(const timeline::DraggedTemplate& t,
                                                   project::CProject* project,
                                                   project::CScene* scene, CBaseObject* target,
                                                   int start, int placement,
                                                   std::vector<timeline::TemplateError>& errors,
                                                   bool keepAspect, bool intoTarget) override {
        // The node is looked up again by id, since the dragged item carries only its key and
        // texts. One that is no longer in the catalogue is reported as an opening error under the
        // name the drag showed.
        catalogue::TemplateRef node = CatalogueTemplate(t.key);
        if (!node) {
            errors.push_back({catalogue::kTemplateOpening, t.name});
            return {};
        }
        // Without a target the drop falls back to a plain level drop, so the code below may use
        // the target wherever intoTarget is true.
        intoTarget = intoTarget && target;
        std::vector<TemplateError> found;
        catalogue::ApplyRequest request;
        request.targetProject = project;
        request.targetScene = intoTarget ? scene : nullptr;
        request.targetObject = intoTarget ? target : nullptr;
        // Effects count their start from the target's: a drop at frame 120 on an object that
        // starts at 100 gives 20, and one at frame 90 gives 0. A level drop passes 0 here and gets
        // its start on the finished object below.
        request.start = intoTarget ? std::max(0, start - target->GetStartTime()) : 0;
        // A transition-like effect template takes the side of the target it was dropped on.
        if (intoTarget && (placement == 0 || placement == 1))
            request.side = placement;
        request.errors = &found;
        request.fit = keepAspect;
        catalogue::TemplateResult made =
            catalogue::InstantiateTemplate(nullptr, *node, request, true);
        // The catalogue and the timeline have error types of their own, so code and name are
        // copied over. This comes before the result is tested, so a failed instance still tells
        // the caller why.
        for (const TemplateError& e : found)
            errors.push_back({e.code, e.name});
        if (!made.ok || !made.object || !made.scene)
            return {};
        timeline::TemplateInstance out;
        out.ok = true;
        // The effects are only listed here; Release copies them into the target. Until then
        // m_Effects keeps the result under the target, one for each target, so an instance must be
        // released before the next is made for the same object. The container stays null, by which
        // Release knows this kind.
        if (intoTarget) {
            for (CBaseObject* effect : made.object->GetChildren().GetObjects())
                out.objects.push_back(effect);
            m_Effects[target] = made;
            return out;
        }
        // A negative start becomes 0. The fitted flag below allows a difference of 2 pixels: with
        // keepAspect, a 1920 by 1080 template in a 1920 by 1082 project does not count as fitted,
        // a 1280 by 720 one does.
        made.object->SetStartTime(std::max(0, start));
        // The template's frame kept its aspect ratio inside the project's frame of another one.
        out.fitted = keepAspect && project && made.project &&
                     (std::abs(made.project->GetWidth() - project->GetWidth()) > 2 ||
                      std::abs(made.project->GetHeight() - project->GetHeight()) > 2);
        // The object is put into the template's own scene, and that scene's container is handed
        // out. It is also the key in m_Made under which the result is kept, so the container and
        // objects in the answer are to be used before Release, which drops the result.
        CObjectsContainer* c = made.scene->GetContainer();
        c->Add(made.object.Get(), -1);
        out.container = c;
        out.objects.push_back(made.object.Get());
        m_Made[c] = made;
        return out;
    }
    // Ends an instance in one of two ways. One with a container came from a level drop, and its
    // stored result is simply dropped. One without, but marked ok, holds effects for a target:
    // they are cloned into that target and then their result is dropped. A failed instance has
    // neither mark and passes through.
    void Release(timeline::TemplateInstance& instance) override {
        if (instance.container) {
            m_Made.erase(instance.container);
        } else if (instance.ok) {
            // The effects go into the target object they were made for.
            for (auto it = m_Effects.begin(); it != m_Effects.end();) {
                CBaseObject* target = it->first;
                const auto& effects = it->second.object->GetChildren().GetObjects();
                // The instance does not name its target, so the entry is found by its first
                // effect's address. An instance or an entry without effects matches nothing.
                if (!instance.objects.empty() && !effects.empty() &&
                    effects.front() == instance.objects.front()) {
                    auto* container = dynamic_cast<CObjectsContainer*>(target->GetParent());
                    // The loop walks a copy of the list, so a change to the template object's
                    // children while cloning cannot break the iteration. An effect that yields no
                    // clone is skipped and the others still go in.
                    for (CBaseObject* effect : std::vector<CBaseObject*>(effects)) {
                        ObjectRef copy;
                        effect->CloneInto(&copy, 0);
                        if (!copy)
                            continue;
                        // The copy leaves the template's project for the target's.
                        copy->SetContainerRecursive(target->GetParent(), false, false);
                        // A target in an objects container gets its effect through the container.
                        // Under any other parent the effect is added straight to the target's
                        // children.
                        if (container)
                            container->AttachEffect(target, copy.Get(), -1);
                        else
                            target->AddChild(copy.Get());
                    }
                    target->InvalidateFromHere();
                    it = m_Effects.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // The cleared instance has no container and is not ok, so releasing it a second time does
        // nothing.
        instance = {};
    }

private:
    // Results of level drops waiting for Release, by the container handed out with them.
    std::map<CObjectsContainer*, catalogue::TemplateResult> m_Made;
    // Results whose effects wait to enter an object, by that target object.
    std::map<CBaseObject*, catalogue::TemplateResult> m_Effects;
};

// One synchronisation run of the editor's pane on its worker thread ("TemplateSyncThread"): the
// downloads it begins reach the pane's rows on the window thread.
class CPaneSyncRun : public catalogue::ISyncHost {
public:
    catalogue::SyncWorker m_Worker;
    std::thread m_Thread;
    // Written by the worker and taken by the window thread's poll, hence atomic; 0 means there is
    // nothing new to store.
    std::atomic<std::int64_t> m_LastUpdate{0};
    void StoreLastUpdate(std::int64_t seconds) override { m_LastUpdate.store(seconds); }
    // A downloaded "app" project's scenes become (or update) the catalogue's templates. A file
    // the project model cannot read is still taken as the template's file (with no scene list):
    // applying it reports the template's error where the user uses it.
    catalogue::CSyncProjectScenes m_Opened;
    bool OpenProject(const std::string& path,
                     std::optional<std::vector<std::string>>& scenes) override {
        return m_Opened.Open(path, scenes) || ISyncHost::OpenProject(path, scenes);
    }
    bool AddChildFromScene(catalogue::CEffectTemplate& parent, const std::string& scene) override {
        return catalogue::AddChildFromScene(parent, m_Opened.Find(scene));
    }
    bool UpdateFromScene(catalogue::CEffectTemplate& node, const std::string& scene,
                         std::int32_t version) override {
        return catalogue::UpdateFromScene(node, m_Opened.Find(scene), version);
    }
    // Sets the flag and then waits for the thread, so the caller blocks until the worker has seen
    // it. The joinable test lets it be called again, or on a run whose thread was not started.
    void Stop() {
        m_Worker.m_Stop.store(1);
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // Destroying a std::thread that is still joinable ends the program, and the worker uses this
    // object's members. It therefore has to be joined before they are destroyed.
    ~CPaneSyncRun() override { Stop(); }
};

std::unique_ptr<CPaneSyncRun>& SyncRun() {
    static std::unique_ptr<CPaneSyncRun> run;
    return run;
}

void StartPaneSync(CTemplatesPane& pane, bool manual) {
    // The former run is stopped and joined before the new one is made, so two workers do not work
    // on the catalogue at once. The call waits for as long as the old worker needs to stop.
    auto& run = SyncRun();
    if (run)
        run->Stop();
    run = std::make_unique<CPaneSyncRun>();
    run->m_Mode = pane.m_nMode;
    run->m_Templates = pane.GetTemplates();
    run->m_PendingTemplates = pane.GetPendingTemplates();
    // A manual request wins and gives 2. Otherwise pending templates give 1, and with none pending
    // it is 0, the automatic run. The thread below picks its function by this number.
    const int kind = manual ? 2 : run->m_PendingTemplates.empty() ? 0 : 1;
    CPaneSyncRun* r = run.get();
    CTemplatesPane* p = &pane;
    pane.m_SyncPoll = [r, p] {
        // The poll stays in the pane after its run has been replaced. The address is compared
        // before r is used, because r may point to a run that is already destroyed.
        if (SyncRun().get() != r)
            return;
        {
            // The worker fills this list, so it is read and emptied under its lock. The inner
            // block frees the lock again before the settings are written.
            std::lock_guard lock(r->m_DownloadsLock);
            for (const catalogue::TemplateRef& t : r->m_NewDownloads)
                p->AddNewDownload(t);
            r->m_NewDownloads.clear();
        }
        // The exchange takes the time and leaves 0 in one step, so a stored value reaches the
        // settings once and a time the worker writes just afterwards is kept for the next poll.
        if (const std::int64_t last = r->m_LastUpdate.exchange(0); last > 0)
            settings::GetAppParams().TemplatesLastUpdate = std::uint64_t(last);
    };
    // The thread holds plain pointers to the run and the pane. The run joins it in its destructor,
    // and EndTemplatesPane drops the run before it ends the pane, so both are there for as long as
    // the thread works, including its last call to SetSyncStopped.
    r->m_Thread = std::thread([r, p, kind] {
        logging::SetThreadName("TemplateSyncThread");
        if (kind == 2)
            catalogue::ManualSyncThreadFunc(*r, r->m_Worker);
        else if (kind == 1)
            catalogue::SyncThreadFunc(*r, r->m_Worker);
        else
            catalogue::AutoSyncThreadFunc(*r, r->m_Worker);
        p->SetSyncStopped();
    });
}

// The catalogue as the object presets read it: snapshots of its nodes (made under the catalogue
// lock when the preset list is filled), their files fetched by the pane's worker, and a preset's
// object opened from its project file through the bounded loader.
class CPresetCatalogue : public IPresetCatalogue {
public:
    std::recursive_mutex& GetLock() override { return catalogue::CatalogueMutex(); }
    // Builds the whole snapshot again on each call. The nodes handed out before belong to the old
    // tree, so a pointer from FindTemplate or FindByLut must not be used after the next GetRoot.
    // The lock is recursive, so a caller that already holds GetLock can call this.
    const PresetTemplateNode& GetRoot() override {
        catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
        m_Root = {};
        if (catalogue::TemplateRef root = Root())
            Snapshot(*root, m_Root);
        return m_Root;
    }
    const PresetTemplateNode* FindTemplate(const std::string& nodeName) override {
        // The snapshot is filled at the first search. Later searches use it as it stands and do
        // not see catalogue changes until someone calls GetRoot.
        if (m_Root.children.empty())
            GetRoot();
        return Find(m_Root, [&](const PresetTemplateNode& n) { return n.node == nodeName; });
    }
    const PresetTemplateNode* FindByLut(const std::string& lut) override {
        if (m_Root.children.empty())
            GetRoot();
        // An empty name matches nothing. Without that test it would equal the empty name of the
        // first node that has none.
        return Find(m_Root,
                    [&](const PresetTemplateNode& n) { return !lut.empty() && n.lut == lut; });
    }
    bool FetchTemplate(const PresetTemplateNode& node) override {
        catalogue::TemplateRef t =
            Root() ? Root()->FindTemplate(node.node) : catalogue::TemplateRef();
        if (!t)
            return false;
        // A file that is already there needs neither the pane nor a wait. The snapshot's own state
        // is not asked, as it may be older than the file.
        if (Present(*t))
            return true;
        CTemplatesPane* pane = GetTemplatesPane();
        if (!pane)
            return false;
        // The node's download is queued first, then the template is made the pane's drag, which is
        // what the wait works on. The drag is empty afterwards, whatever the wait answered.
        pane->QueueDownload(t->m_NodeUid);
        // The preset waits for its files as a drop does (bounded).
        pane->SetGalleryDrag({t});
        const bool ok = pane->WaitForTemplateFiles();
        pane->SetGalleryDrag({});
        return ok;
    }
    TemplateInstance InstantiateTemplate(const PresetTemplateNode& node,
                                         CBaseObject* target) override {
        TemplateInstance out;
        catalogue::TemplateRef t =
            Root() ? Root()->FindTemplate(node.node) : catalogue::TemplateRef();
        if (!t || !target) {
            out.errors.push_back({catalogue::kTemplateOpening, node.localizedName});
            return out;
        }
        // Opens the template's project anew for this one call. A failure is reported under the
        // node's display name and leaves the object list empty.
        catalogue::TemplateScene opened = catalogue::LoadTemplateScene(*t, 1);
        if (!opened.ok) {
            out.errors.push_back({catalogue::kTemplateOpening, node.localizedName});
            return out;
        }
        // The preset's object of the target's class: a top-level object or one of its effects.
        std::function<CBaseObject*(CBaseObject*)> match = [&](CBaseObject* o) -> CBaseObject* {
            // Depth first, an object before its children. The search is a std::function because a
            // lambda cannot name itself to go into the children, and null children are passed
            // over.
            if (o->GetClassId() == target->GetClassId())
                return o;
            for (CBaseObject* child : o->GetChildren().GetObjects())
                if (CBaseObject* m = child ? match(child) : nullptr)
                    return m;
            return nullptr;
        };
        // The first match in the scene's order is used and the search ends there, even when its
        // clone could not be made.
        for (CBaseObject* o : catalogue::TopLevelObjects(*opened.scene))
            if (CBaseObject* m = match(o)) {
                // A copy of its own: the template's project goes when this returns.
                ObjectRef copy;
                m->CloneInto(&copy, 0);
                if (copy) {
                    copy->SetContainerRecursive(target->GetParent(), true, false);
                    out.objects.push_back(copy);
                }
                break;
            }
        // Covers both a template without an object of the target's class and a clone that failed.
        if (out.objects.empty())
            out.errors.push_back({catalogue::kTemplateInvalidStructure, node.localizedName});
        return out;
    }
    void ReportTemplateErrors(const std::vector<TemplateError>& errors) override {
        // The qualifier is needed: without it the name would find this method and not the free
        // function.
        ui::ReportTemplateErrors(errors);
    }

private:
    // The tree the pane shows comes first; the settings' catalogue serves while there is no pane
    // or the pane has no tree yet.
    static catalogue::TemplateRef Root() {
        if (CTemplatesPane* pane = GetTemplatesPane())
            if (pane->GetTemplates())
                return pane->GetTemplates();
        return settings::GetAppSettings().m_TemplateCatalogue;
    }
    static bool Present(const catalogue::CEffectTemplate& t) {
        // With the error code the file test does not throw: a path that cannot be read counts as
        // not there.
        std::error_code ec;
        const std::string path = t.GetFullPath();
        return !path.empty() && std::filesystem::is_regular_file(path, ec);
    }
    // Copies the nodes level by level into plain values, so the preset list can be read without
    // touching the live catalogue. The state is 1 when the template's file was on disk at that
    // moment and is not updated later.
    static void Snapshot(catalogue::CEffectTemplate& from, PresetTemplateNode& to) {
        for (const catalogue::TemplateRef& child :
             std::vector<catalogue::TemplateRef>(*from.LockChildren())) {
            PresetTemplateNode n;
            n.node = child->m_NodeUid;
            n.uid = child->m_SourceUid;
            n.lut = child->m_LutName;
            n.preset = child->m_Preset;
            n.type = child->m_Type;
            n.cid = child->m_ClassId;
            n.user = child->m_User;
            n.state = Present(*child) ? 1 : 0;
            n.localizedName = child->GetLocalizedName(false);
            Snapshot(*child, n);
            to.children.push_back(std::move(n));
        }
    }
    // Searches in tree order, a node before its descendants, and returns the first that passes.
    // The node given is not tested itself, so the root is not found. The pointer leads into the
    // snapshot and lasts as long as it does.
    template <class F>
    static const PresetTemplateNode* Find(const PresetTemplateNode& n, const F& test) {
        for (const PresetTemplateNode& child : n.children) {
            if (test(child))
                return &child;
            if (const PresetTemplateNode* f = Find(child, test))
                return f;
        }
        return nullptr;
    }
    PresetTemplateNode m_Root;
};

// Null until AttachTemplatesPane or AttachTemplatesPreviewPane has been called. The page belongs
// to the main window; this is a plain pointer to it.
CQuillcutDlg*& Page() {
    static CQuillcutDlg* page = nullptr;
    return page;
}

// The pane brought to the front of its group.
void ShowPane() {
    if (CQuillcutDlg* page = Page())
        if (wk::DockingPane* pane = page->GetPane(PaneTemplates)) {
            page->GetDockingPaneManager().ShowPane(pane, true);
            page->RecalcLayout();
        }
}

std::unique_ptr<CThemedFrame<CTemplatesPreviewPane>>& PreviewPane() {
    static std::unique_ptr<CThemedFrame<CTemplatesPreviewPane>> pane;
    return pane;
}

// The preview docking pane brought to the front (and activated); false when it is not there.
bool ShowPreviewPane(bool activate) {
    CQuillcutDlg* page = Page();
    wk::DockingPane* pane = page ? page->GetPane(PaneTemplatePreview) : nullptr;
    if (!pane)
        return false;
    page->GetDockingPaneManager().ShowPane(pane, activate);
    page->RecalcLayout();
    return true;
}

// What the timeline's joint menu asks of the templates pane.
class CTransitionsPanePort : public timeline::ITransitionsPanePort {
public:
    bool HasTemplatesPane() const override { return GetTemplatesPane() != nullptr; }
    bool FindTemplate(const std::string& key) const override {
        return CatalogueTemplate(key) != nullptr;
    }
    void SelectTemplate(const std::string& key) override {
        catalogue::TemplateRef t = CatalogueTemplate(key);
        if (!t)
            return;
        ShowPane();
        if (CTemplatesPane* pane = GetTemplatesPane())
            pane->SelectTemplates({t});
    }
    void ApplyTemplateToPair(const std::string& key, CBaseObject* a, CBaseObject* b,
                             int mode) override {
        // An unknown key gives an empty reference, which ApplyTransitionToObjects refuses. The
        // menu's mode goes through unchanged as the kind.
        ApplyTransitionToObjects(CatalogueTemplate(key), a, b, mode);
    }
    bool HasBasicEffectsPane() const override { return TransitionsPage() != nullptr; }
    // The remove menu's flags of one side of the pair (mixOut: the first's mix-out facing the
    // second's mix-in, else the second's mix-in facing the first's mix-out).
    timeline::PairSideAnswer QueryPairTransitions(CBaseObject* first, CBaseObject* second,
                                                  bool mixOut) override {
        // The middle argument is the object asked about and its neighbour stands on the side it
        // has in time. For the mix-out that is the first object with the second after it, for the
        // mix-in the second with the first before it.
        const TransitionRemoveState s = mixOut ? GetRemoveState(nullptr, first, second, false)
                                               : GetRemoveState(first, second, nullptr, true);
        return {s.own, s.ownTemplate, s.neighbour, s.neighbourTemplate};
    }
    CBaseObject* GetCurrentObject() const override {
        return TransitionsPage() ? TransitionsPage()->GetCurrentObject() : nullptr;
    }
    void ShowObject(CBaseObject* object) override {
        if (TransitionsPage())
            TransitionsPage()->SetObject(object);
    }
    void PreviewTemplate(const std::string& key) override {
        catalogue::TemplateRef t = CatalogueTemplate(key);
        CTemplatesPreviewPane* preview = GetEditorPreviewPane();
        if (!t || !preview)
            return;
        // The template's tiles under its name.
        const std::string name = t->GetLocalizedName(false);
        // The heading tile comes first. A template of a type other than 0 then gets a tile of its
        // own, with the group flag masked out of its badges so that the gallery does not take it
        // for another heading.
        std::vector<TGalleryItem> items{{t, name, kGalleryGroup}};
        if (t->m_Type != 0)
            items.push_back({t, name, std::uint8_t(t->GetBadgeFlags(true) & ~kGalleryGroup)});
        // Children that have children of their own are left out, so one level is shown and its
        // subfolders are not opened.
        for (const catalogue::TemplateRef& c : *t->LockChildren())
            if (c->LockChildren()->empty())
                items.push_back(
                    {c, c->GetLocalizedName(false), std::uint8_t(c->GetBadgeFlags(true))});
        ShowPreviewPane(true);
        // After the pane's own refill on being shown.
        preview->GetGallery().PostToUiThread([items = std::move(items)] {
            // This runs later, when the pane may already be gone, so it is looked up again. The
            // gallery's width is also read only now, after the pane has been shown and laid out.
            if (CTemplatesPreviewPane* p = GetEditorPreviewPane())
                p->GetGallery().FillList(items, p->GetGallery().GetWidth(), false);
        });
    }
    void ShowTransitionsGroup() override {
        CTemplatesPane* pane = GetTemplatesPane();
        if (!pane || !pane->GetTemplates())
            return;
        // The first top-level folder that holds transitions.
        std::vector<catalogue::TemplateRef> top = *pane->GetTemplates()->LockChildren();
        // The search below goes over a copy of the top level, so the catalogue's child list is not
        // being walked while the selection changes. Empty folders and those hidden in the
        // transition list are passed over.
        ShowPane();
        for (const catalogue::TemplateRef& folder : top)
            if (!folder->LockChildren()->empty() && !IsHiddenInTransitionList(*folder)) {
                pane->SelectTemplates({folder});
                return;
            }
    }
};

// The text-to-movement fades' templates, by node id or name, from the catalogue the pane shows:
// the file when it is there.
class CFadeTemplateFiles : public IFadeTemplateFiles {
public:
    std::string FindTemplateFile(const std::string& name) override {
        CTemplatesPane* pane = GetTemplatesPane();
        catalogue::TemplateRef root = pane ? pane->GetTemplates() : catalogue::TemplateRef();
        if (!root)
            return {};
        // The text is tried as a node id first. Only when no node has it are all descendants
        // compared by name, where nodes of type 0 are skipped and the first match wins.
        catalogue::TemplateRef t = root->FindTemplate(name);
        if (!t) {
            std::vector<catalogue::TemplateRef> all;
            root->CollectDescendants(all, true);
            for (const catalogue::TemplateRef& n : all)
                if (n->GetName() == name && n->m_Type != 0) {
                    t = n;
                    break;
                }
        }
        if (!t)
            return {};
        std::error_code ec;
        const std::string path = t->GetFullPath();
        if (path.empty())
            return {};
        if (!std::filesystem::is_regular_file(path, ec)) {
            // A fade whose template file is not here yet: fetched as a drop's would be (bounded).
            const std::vector<catalogue::TemplateRef> dragged = pane->GetDraggedTemplates();
            // The same detour as for a transition: the template is made the pane's drag for the
            // wait, and the former drag is put back whether or not the file came.
            pane->QueueDownload(t->m_NodeUid);
            pane->SetGalleryDrag({t});
            const bool present = pane->WaitForTemplateFiles();
            pane->SetGalleryDrag(dragged);
            if (!present)
                return {};
        }
        // The file is tested once more, so a path is returned only when a file is there after the
        // wait.
        return std::filesystem::is_regular_file(path, ec) ? path : std::string();
    }
    void StopTemplateWorker() override {
        // Stop waits for the thread to end, so when this returns the worker no longer touches the
        // catalogue.
        if (SyncRun())
            SyncRun()->Stop();
        if (CTemplatesPane* pane = GetTemplatesPane())
            pane->SetSyncStopped();
    }
    void OnTemplatesDownloaded() override {
        if (CTemplatesPane* pane = GetTemplatesPane())
            pane->OnTemplatesDownloaded();
    }
};

} // namespace

wk::Wnd* AttachTransitionsPage(CQuillcutDlg& page, wk::Wnd* parent) {
    auto& p = TransitionsPage();
    // A page with a live window is returned as it is. If its window has gone, the old object is
    // replaced by a new one.
    if (p && p->GetSafeHwnd())
        return p.get();
    p = std::make_unique<CTransitionsProperties>();
    p->m_pDragSource = GetTemplatesDropPort();
    p->m_DragFormat = wk::RegisterClipboardFormat(kTemplateDragFormat);
    // The page knows templates only by their keys, and both callbacks resolve the key at the time
    // of the call. A key that is no longer in the catalogue gives an empty name, and applying it
    // answers false.
    p->m_NameOf = [](const std::string& key) {
        catalogue::TemplateRef t = CatalogueTemplate(key);
        return t ? t->GetLocalizedName(false) : std::string();
    };
    p->m_Apply = [](const std::string& key, CBaseObject* a, CBaseObject* b, int kind) {
        return ApplyTransitionToObjects(CatalogueTemplate(key), a, b, kind);
    };
    // The callback keeps a plain pointer to the editor page, so the page must outlive every call
    // of m_Follow.
    CQuillcutDlg* host = &page;
    p->m_Follow = [host] { return host->GetPropertiesObject(); };
    // The durations in the timeline's time format.
    p->m_TimeCodeFormat = [](double rate) {
        if (auto* tl = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()))
            return TimeCodeFormat{tl->GetFormat().mode, rate};
        return MakeTimeCodeFormatForRate(rate);
    };
    if (!p->CreatePage(parent, 1)) {
        // The reset matters beyond this call: HasBasicEffectsPane takes a non-null page as there
        // to use.
        p.reset();
        return nullptr;
    }
    return p.get();
}

timeline::ITransitionsPanePort* GetTemplatesTransitionsPort() {
    static CTransitionsPanePort port;
    return &port;
}

wk::Wnd* AttachTemplatesPreviewPane(CQuillcutDlg& page) {
    auto& pane = PreviewPane();
    if (pane && pane->GetSafeHwnd())
        return pane.get();
    // Set before the pane is made, because the callbacks installed below find the page through it.
    Page() = &page;
    pane = std::make_unique<CThemedFrame<CTemplatesPreviewPane>>();
    pane->m_nGalleryMode = 0;
    // The callbacks look panes and the scene up when they are called instead of keeping pointers.
    // The windows can thus be made in another order, or be gone, and a callback then finds null.
    pane->m_EditorPaneLookup = [] { return GetTemplatesPane(); };
    pane->m_IsHostBusy = [] {
        CSceneDlg* scene = GetSceneDlg();
        return scene && scene->IsPlaying();
    };
    pane->m_RefreshMainCommandBars = [] {
        if (CQuillcutDlg* p = Page(); p && p->GetServices().updateCommandBars)
            p->GetServices().updateCommandBars();
    };
    CTemplateGallery& gallery = pane->GetGallery();
    gallery.m_IsScenePlaying = pane->m_IsHostBusy;
    // "Preview in Sources": the source viewer shows the template, its pane brought forward.
    gallery.m_PreviewInSources = [](const catalogue::TemplateRef& t) {
        CSourceViewerPane* viewer = GetSourceViewer();
        CQuillcutDlg* p = Page();
        if (!viewer || !t)
            return;
        // The sources pane is shown without being activated, so the focus can stay with the
        // gallery. The viewer gets its template source before the template itself, since it may
        // have been made after the templates pane and not have one yet.
        if (wk::DockingPane* dock = p ? p->GetPane(PaneSources) : nullptr) {
            p->GetDockingPaneManager().ShowPane(dock, false);
            p->RecalcLayout();
        }
        viewer->SetTemplates(&ViewerTemplates());
        viewer->ShowTemplate(t);
    };
    gallery.m_ActivatePreviewPane = [] {
        CQuillcutDlg* p = Page();
        wk::DockingPane* dock = p ? p->GetPane(PaneTemplatePreview) : nullptr;
        // False means that nothing was brought forward: there is no such pane, or it is already
        // the active one.
        if (!dock || p->GetDockingPaneManager().GetActivePane() == dock)
            return false;
        return ShowPreviewPane(true);
    };
    if (!pane->CreatePane(&page)) {
        pane.reset();
        return nullptr;
    }
    // The pane is made known to the rest of the program only after its window exists, so a failed
    // creation leaves no pointer to a destroyed object behind.
    SetEditorPreviewPane(pane.get());
    SetEditorGalleryCtrl(&gallery);
    SetEditorTemplateGallery(&gallery);
    CTemplatesPane::SetQuickAccessListener([] {
        if (CTemplatesPreviewPane* p = GetEditorPreviewPane())
            p->RebuildQuickAccessBar(true);
    });
    // Button 2588 of the templates pane shows or hides the preview; its picture follows.
    CTemplatesPane::SetPreviewPaneToggle([] {
        CQuillcutDlg* p = Page();
        wk::DockingPane* dock = p ? p->GetPane(PaneTemplatePreview) : nullptr;
        if (!dock)
            return;
        // Not being closed is not enough: a pane behind another tab of its group is open but not
        // visible. It counts as hidden, so the button brings it forward and does not close it.
        const bool shown = !dock->IsClosed() && PreviewPane() && PreviewPane()->IsWindowVisible();
        if (shown)
            p->GetDockingPaneManager().ClosePane(dock);
        else
            ShowPreviewPane(true);
        p->RecalcLayout();
        // The value from before the toggle is negated, so the button's picture matches the new
        // state.
        if (CTemplatesPane* t = GetTemplatesPane())
            t->SetPreviewPaneButtonIcon(!shown);
    });
    return pane.get();
}

wk::Wnd* AttachTemplatesPane(CQuillcutDlg& page) {
    auto& pane = Pane();
    if (pane && pane->GetSafeHwnd())
        return pane.get();
    Page() = &page;
    pane = std::make_unique<CThemedFrame<CTemplatesPane>>();
    if (!pane->CreatePane(&page)) {
        pane.reset();
        return nullptr;
    }
    // From here on the hooks are installed. Many are static members of their classes or plain
    // global setters, so there is one set for the whole program, and EndTemplatesPane has to clear
    // those that lead back to the pane.
    CTemplatesPane::SetSyncStarter(StartPaneSync);
    pane->m_ShowPreviewPane = [](bool show) {
        CQuillcutDlg* p = Page();
        wk::DockingPane* dock = p ? p->GetPane(PaneTemplatePreview) : nullptr;
        if (!dock)
            return;
        if (show)
            ShowPreviewPane(true);
        else
            p->GetDockingPaneManager().ClosePane(dock);
        p->RecalcLayout();
    };
    // The template settings of the list's menu: the common template options dialog.
    CTemplatesPane::SetSettingsDialog([](TemplateSettingsValues& v) {
        CTemplatesOptionsDialog dialog(GetTemplatesPane());
        dialog.m_IncludedInPresets = v.preset;
        dialog.m_UseDefaultProperties = v.useDefault;
        dialog.m_UseAsTransition = v.transition;
        dialog.m_UseTemplateDuration = v.duration;
        dialog.m_bDefaultUseTemplateDuration = v.durationSource;
        dialog.m_SyncWithServer = v.sync;
        dialog.m_ThumbnailPath = v.picture;
        dialog.m_PreviewVideoPath = v.video;
        dialog.m_FileSizeMb = v.fileSizeMb;
        dialog.m_bPublisherMode = v.publisher;
        // The values go back only on OK; after a cancel the caller's copy is untouched. The file
        // size and the publisher mode are input for the dialog and are not read back.
        if (dialog.DoModal() != wk::IDOK)
            return false;
        v.preset = dialog.m_IncludedInPresets;
        v.useDefault = dialog.m_UseDefaultProperties;
        v.transition = dialog.m_UseAsTransition;
        v.duration = dialog.m_UseTemplateDuration;
        v.durationSource = dialog.m_bDefaultUseTemplateDuration;
        v.sync = dialog.m_SyncWithServer;
        v.picture = dialog.m_ThumbnailPath;
        v.video = dialog.m_PreviewVideoPath;
        return true;
    });
    // The telemetry templates chosen for a telemetry file: made at the cursor as a level drop.
    CSceneDlg::SetTemplateInstantiator([](const std::vector<std::string>& nodes) {
        CTemplatesPane* pane = GetTemplatesPane();
        auto* tl = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager());
        if (!pane || !tl)
            return false;
        std::vector<catalogue::TemplateRef> chosen;
        // Ids that are not in the catalogue and folders are left out; the call fails only when
        // nothing remains.
        for (const std::string& id : nodes)
            if (catalogue::TemplateRef t = CatalogueTemplate(id);
                t && t->m_Type != catalogue::kTemplateTypeFolder)
                chosen.push_back(t);
        if (chosen.empty())
            return false;
        const std::vector<catalogue::TemplateRef> dragged = pane->GetDraggedTemplates();
        // The drop port reports this flag as applicable, so it is set here by hand: these
        // templates did not come from a drag of the pane, which would have prepared them.
        for (const catalogue::TemplateRef& t : chosen)
            t->m_DragReady = true;
        // The chosen templates stand in for a drag while the timeline makes its drop, and the
        // former drag returns afterwards, whatever the drop answered.
        pane->SetGalleryDrag(chosen);
        const bool made = tl->ApplyDraggedTemplates(POINT{0, 0}, -1, 0);
        pane->SetGalleryDrag(dragged);
        return made;
    });
    // A transition dropped on the scene window over two selected blocks.
    CSceneAddDialogsUi::SetTransitionApplier([](CBaseObject* previous, CBaseObject* next, int) {
        CTemplatesPane* pane = GetTemplatesPane();
        return pane && !pane->GetDraggedTemplates().empty() &&
               ApplyTransitionToObjects(pane->GetDraggedTemplates().front(), previous, next, 1);
    });
    // Static, because SetPresetCatalogue is given its address and the object has to be there until
    // EndTemplatesPane takes it back.
    static CPresetCatalogue presets;
    SetPresetCatalogue(&presets);
    // The scene window reads the pane's drag as template items.
    CTemplatesPane::SetDragListener([](const std::vector<catalogue::TemplateRef>& dragged) {
        // Each change of the drag is written to two places: the ids for the timeline's drop port,
        // and the class and type for the scene window. The items are cleared first, so an empty
        // drag leaves nothing of the one before.
        DragService().SetDragBytes(catalogue::DragBytesOf(dragged));
        auto& items = DraggedTemplateItems();
        items.clear();
        for (const catalogue::TemplateRef& t : dragged)
            items.push_back({t->m_ClassId, t->m_Type != 0, t->m_Type});
    });
    CViewerTemplates& viewerTemplates = ViewerTemplates();
    if (auto* tl = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()))
        tl->SetTemplateDropPort(GetTemplatesDropPort()),
            tl->SetTransitionsPanePort(GetTemplatesTransitionsPort());
    if (CSourceViewerPane* viewer = GetSourceViewer())
        viewer->SetTemplates(&viewerTemplates);
    // A single selected template is previewed on the viewer's source page.
    static CFadeTemplateFiles fadeFiles;
    if (CSceneDlg* scene = GetSceneDlg())
        scene->GetCanvasView().SetFadeTemplateFiles(&fadeFiles);
    CTemplatesPane::SetSelectionListener([](const std::vector<catalogue::TemplateRef>& selection) {
        CSourceViewerPane* viewer = GetSourceViewer();
        // An empty or multiple selection leaves the viewer on what it shows.
        if (!viewer || selection.size() != 1)
            return;
        viewer->SetTemplates(&ViewerTemplates());
        viewer->ShowTemplate(selection.back());
    });
    return pane.get();
}

timeline::ITemplateDropPort* GetTemplatesDropPort() {
    static CTemplateDropPort port;
    return &port;
}

CTemplatesPane* GetTemplatesPane() {
    auto& pane = Pane();
    return pane && pane->GetSafeHwnd() ? pane.get() : nullptr;
}

void RebuildTemplatesPane() {
    if (CTemplatesPane* pane = GetTemplatesPane())
        pane->RebuildList(-1);
}

// The order matters. First the hooks are cleared, so that neither the scene window nor the presets
// call into a pane that is ending. Then the synchronisation run is dropped, which joins its
// worker, because that thread still calls the pane. Only then does the pane itself end, and the
// preview after it.
void EndTemplatesPane() {
    if (CSceneDlg* scene = GetSceneDlg())
        scene->GetCanvasView().SetFadeTemplateFiles(nullptr);
    CTemplatesPane::SetSelectionListener(nullptr);
    CTemplatesPane::SetDragListener(nullptr);
    CSceneAddDialogsUi::SetTransitionApplier(nullptr);
    CSceneDlg::SetTemplateInstantiator(nullptr);
    SetPresetCatalogue(nullptr);
    SyncRun().reset();
    if (auto* tl = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()))
        tl->SetTemplateDropPort(nullptr), tl->SetTransitionsPanePort(nullptr);
    auto& pane = Pane();
    if (pane && pane->GetSafeHwnd())
        pane->Done();
    CTemplatesPane::SetQuickAccessListener(nullptr);
    CTemplatesPane::SetPreviewPaneToggle(nullptr);
    CTemplatesPane::SetSettingsDialog(nullptr);
    SetEditorTemplateGallery(nullptr);
    SetEditorGalleryCtrl(nullptr);
    if (auto& preview = PreviewPane(); preview && preview->GetSafeHwnd())
        preview->Done();
    SetEditorPreviewPane(nullptr);
    // The window goes with its parent page; the object is dropped at program end.
}

// Answers the automation's requests for the pane. The dump and gallery verbs are handled first;
// otherwise the first argument chooses search, drag or select, and anything else gets the usage
// text. Without a live pane every request is an error.
std::string TemplatesPaneRequest(const std::string& verb, const std::vector<std::string>& args) {
    CTemplatesPane* pane = GetTemplatesPane();
    if (!pane)
        return AutomationError("no templates pane");
    if (verb == "dump templates")
        return AutomationOk([&](CJsonWriter& w) { pane->Describe(w); });
    if (verb == "dump gallery" || verb == "gallery")
        return GalleryRequest(GetEditorGalleryCtrl(), verb, args);
    if (!args.empty() && args[0] == "search") {
        // As typed: the box's change schedules the filter.
        std::string text;
        // The remaining words are joined with single spaces: search, blue, title becomes "blue
        // title". Search alone gives an empty text, which clears the box.
        for (std::size_t i = 1; i < args.size(); ++i)
            text += (i > 1 ? " " : "") + args[i];
        pane->GetSearchBox().SetWindowText(text);
        return AutomationOk([&](CJsonWriter& w) { w.Bool("pending", pane->IsFilterPending()); });
    }
    if (!args.empty() && args[0] == "drag") {
        // The pane's own drag of those rows, its data delivered to the window at the point.
        const auto to = std::find(args.begin(), args.end(), "to");
        // Exactly three values must follow the word "to", and at least one node must precede it.
        // For drag a b to 12 5 6 the word stands at index 3 of 7, so the distance to the end is 4
        // and the request is accepted.
        if (to == args.end() || args.end() - to != 4 || to == args.begin() + 1)
            return AutomationError("templates drag <node>... to <window-id> <x> <y>");
        std::vector<catalogue::TemplateRef> nodes;
        for (auto it = args.begin() + 1; it != to; ++it) {
            catalogue::TemplateRef n = CatalogueTemplate(*it);
            if (!n)
                return AutomationError("no template " + *it);
            nodes.push_back(n);
        }
        const auto h = wk::HWND(std::strtoull(to[1].c_str(), nullptr, 10));
        if (!wk::IsWindow(h))
            return AutomationError("no window " + to[1]);
        POINT at{int(std::strtol(to[2].c_str(), nullptr, 10)),
                 int(std::strtol(to[3].c_str(), nullptr, 10))};
        // The point is given in the target window's client coordinates, while the delivery takes
        // screen coordinates.
        wk::ClientToScreen(h, &at);
        // The drag starts from the selection, so the nodes are selected first. The selection stays
        // changed even when the drag is refused.
        pane->SelectTemplates(nodes);
        if (!pane->BeginTemplateDrag())
            return AutomationError("drag refused");
        wk::DataObject data;
        const std::string ids = catalogue::DragBytesOf(pane->GetDraggedTemplates());
        data.SetBytes(wk::RegisterClipboardFormat(kTemplateDragFormat), ids);
        // The drop reads the ids the data carries.
        DragService().SetDragBytes(ids);
        const DWORD effect = wk::DeliverDrop(h, data, 0, at);
        // Counted before the drag ends, since ending it may empty the list.
        const int dragged = int(pane->GetDraggedTemplates().size());
        pane->EndTemplateDrag();
        return AutomationOk(
            [&](CJsonWriter& w) { w.Int("effect", int(effect)).Int("dragged", dragged); });
    }
    if (args.empty() || args[0] != "select")
        return AutomationError(
            "templates select <node>... | templates search [text] | templates drag <node>... to "
            "<window-id> <x> <y>");
    // All ids are resolved before anything is selected, so one unknown id gives an error and
    // leaves the selection as it was.
    std::vector<catalogue::TemplateRef> nodes;
    for (std::size_t i = 1; i < args.size(); ++i) {
        catalogue::TemplateRef n = CatalogueTemplate(args[i]);
        if (!n)
            return AutomationError("no template " + args[i]);
        nodes.push_back(n);
    }
    pane->SelectTemplates(nodes);
    return AutomationOk(
        [&](CJsonWriter& w) { w.Int("selected", int(pane->GetSelection().size())); });
}

} // namespace qc::ui
