/*
 * Builds the templates pane, its preview pane and the transitions page, and connects them to the
 * timeline, the scene window, the source viewer and the object presets. The connections are
 * callbacks and static port objects that look the panes up when called, so most of them quietly do
 * nothing without a window. Template ids are resolved through one shared drag service, which also
 * carries the ids of a running drag to the drop targets. A worker thread synchronises the
 * catalogue and hands its results to the pane through a poll. EndTemplatesPane takes the
 * connections back and joins the worker before the panes finish.
 */
#include "ui/panehosts/TemplatesPaneHost.h"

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
#include "ui/panehosts/SourceViewerHost.h"
#include "ui/scene/SceneAdding.h"
#include "ui/scene/SceneDlg.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/templates/TemplateDropPort.h"
#include "ui/templates/TemplateErrors.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/templates/TemplatesPreviewPane.h"
#include "ui/templates/TransitionsProperties.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelineports/TransitionPorts.h"
#include "ui/uihelpers/ThemedWindows.h"
#include "ui/wizards/ObjectPositionWizard.h"

namespace qc::ui {
namespace {

// Null until AttachTransitionsPage has made the page, and null again when its creation failed, so
// users test it first.
std::unique_ptr<CTransitionsProperties>& TransitionsPage() {
    static std::unique_ptr<CTransitionsProperties> page;
    return page;
}

std::unique_ptr<CThemedFrame<CTemplatesPane>>& Pane() {
    static std::unique_ptr<CThemedFrame<CTemplatesPane>> pane;
    return pane;
}

// The templates a drag carries (the ids of its drag data), resolved through the catalogue the
// settings hold: the one service the timeline's and the scene window's drops are handed.
catalogue::TemplateDragService& DragService() {
    static catalogue::TemplateDragService service = [] {
        catalogue::TemplateDragService s;
        // The source is a callback, so the service can read the settings' catalogue at the time it
        // asks instead of keeping the one present when this static was made. Without settings it
        // gets an empty reference.
        s.SetCatalogueSource([] {
            settings::CAppSettings* a = settings::GetAppSettingsPointer();
            return a ? a->m_TemplateCatalogue : catalogue::TemplateRef();
        });
        return s;
    }();
    return service;
}

// The catalogue's node of an id (null: none).
catalogue::TemplateRef CatalogueTemplate(const std::string& id) {
    return DragService().Find(id);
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

// What a drop needs of the editor page: the pane's downloads waited for, the timeline and the
// canvas told of a transition set.
const TemplateDropHost& DropHost() {
    static const TemplateDropHost host = [] {
        TemplateDropHost h;
        h.hasEditorPage = [] { return GetTemplatesPane() != nullptr; };
        h.waitForFiles = [](const std::vector<catalogue::TemplateRef>& templates,
                            const std::function<void()>& pump) {
            CTemplatesPane* pane = GetTemplatesPane();
            if (!pane)
                return false;
            // The pane's own wait step is saved and put back after the wait. In between, a step
            // runs the caller's pump first and then the pane's own step, if it had one. Without a
            // pump the step is left as it is.
            auto step = pane->m_WaitStep;
            if (pump)
                pane->m_WaitStep = [step, pump] {
                    pump();
                    if (step)
                        step();
                };
            const bool ok = pane->WaitForTemplateFiles(templates);
            pane->m_WaitStep = step;
            return ok;
        };
        h.transitionApplied = [](const catalogue::CEffectTemplate& t, bool bothSides) {
            if (auto* tl =
                    dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager())) {
                // The flag is true for a template of another type than transition, whatever
                // bothSides says; for a transition it is bothSides itself.
                tl->SetLastUsedTransition(t.GetLocalizedName(false), t.m_NodeUid,
                                          t.m_Type != catalogue::kTemplateTypeTransition ||
                                              bothSides);
                tl->GetTrackControl().RedrawControl();
            }
            if (CSceneDlg* scene = GetSceneDlg())
                scene->GetCanvasView().Invalidate();
        };
        return h;
    }();
    return host;
}

// Adds the editor's drop host to the shared function of the same name, so the callers here pass
// only the template, the two objects and the kind.
bool ApplyTransitionToObjects(const catalogue::TemplateRef& t, CBaseObject* first,
                              CBaseObject* second, int kind) {
    return ui::ApplyTransitionToObjects(DropHost(), t, first, second, kind);
}

// One synchronisation run of the editor's pane on its worker thread ("TemplateSyncThread"): the
// downloads it begins reach the pane's rows on the window thread.
class CPaneSyncRun : public catalogue::ISyncHost {
public:
    // The worker thread uses this object through a plain pointer, so the thread must have ended
    // before the object goes.
    catalogue::SyncWorker m_Worker;
    std::thread m_Thread;
    std::atomic<std::int64_t> m_LastUpdate{0};
    void StoreLastUpdate(std::int64_t seconds) override { m_LastUpdate.store(seconds); }
    // A downloaded "app" project's scenes become (or update) the catalogue's templates. A file
    // the project model cannot read is still taken as the template's file (with no scene list):
    // applying it reports the template's error where the user uses it.
    catalogue::CSyncProjectScenes m_Opened;
    // The base class is asked only when m_Opened cannot open the file; success of either one
    // counts as opened.
    bool OpenProject(const std::string& path,
                     std::optional<std::vector<std::string>>& scenes) override {
        return m_Opened.Open(path, scenes) || ISyncHost::OpenProject(path, scenes);
    }
    // The scene is looked up by name in m_Opened, so its project has to be opened through
    // OpenProject before this or UpdateFromScene is called.
    bool AddChildFromScene(catalogue::CEffectTemplate& parent, const std::string& scene) override {
        return catalogue::AddChildFromScene(parent, m_Opened.Find(scene));
    }
    bool UpdateFromScene(catalogue::CEffectTemplate& node, const std::string& scene,
                         std::int32_t version) override {
        return catalogue::UpdateFromScene(node, m_Opened.Find(scene), version);
    }
    // The flag is raised before the join, because the join blocks until the thread function
    // returns. A thread never started or already joined is not joinable, so a second call does no
    // more than set the flag again.
    void Stop() {
        m_Worker.m_Stop.store(1);
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // Destroying a std::thread that is still joinable ends the program, and the thread also works
    // on this object's members, so it is joined before they are destroyed.
    ~CPaneSyncRun() override { Stop(); }
};

std::unique_ptr<CPaneSyncRun>& SyncRun() {
    static std::unique_ptr<CPaneSyncRun> run;
    return run;
}

// Replaces the current run with a new one: stops the old thread, copies the pane's mode, templates
// and pending templates into the new run, installs the poll that carries results back, and starts
// the thread last, when the data it reads is in place.
void StartPaneSync(CTemplatesPane& pane, bool manual) {
    auto& run = SyncRun();
    // The old thread is joined here, so two workers never run side by side on the same pane.
    if (run)
        run->Stop();
    run = std::make_unique<CPaneSyncRun>();
    run->m_Mode = pane.m_nMode;
    run->m_Templates = pane.GetTemplates();
    run->m_PendingTemplates = pane.GetPendingTemplates();
    // A manual request gives 2 whatever is pending. Otherwise three pending templates give 1 and
    // none gives 0; the thread below picks its function by this number.
    const int kind = manual ? 2 : run->m_PendingTemplates.empty() ? 0 : 1;
    CPaneSyncRun* r = run.get();
    CTemplatesPane* p = &pane;
    pane.m_SyncPoll = [r, p] {
        // A poll left over from a replaced or dropped run stops here. Only the addresses are
        // compared, so r is not read before it is known to be the current run.
        if (SyncRun().get() != r)
            return;
        {
            // One lock covers both the loop and the clear, so a download added under it cannot
            // fall between the two and be lost.
            std::lock_guard lock(r->m_DownloadsLock);
            for (const catalogue::TemplateRef& t : r->m_NewDownloads)
                p->AddNewDownload(t);
            r->m_NewDownloads.clear();
        }
        // The exchange takes the time and marks it as taken in one atomic step. A separate read
        // and reset could wipe a time the worker stored in between. Zero means there is nothing
        // new, so the setting keeps its value.
        if (const std::int64_t last = r->m_LastUpdate.exchange(0); last > 0)
            settings::GetAppParams().TemplatesLastUpdate = std::uint64_t(last);
    };
    // The thread holds plain pointers to the run and the pane. The run joins it on destruction,
    // and EndTemplatesPane drops the run before the pane is done, so both pointers last as long as
    // the thread does.
    r->m_Thread = std::thread([r, p, kind] {
        logging::SetThreadName("TemplateSyncThread");
        if (kind == 2)
            catalogue::ManualSyncThreadFunc(*r, r->m_Worker);
        else if (kind == 1)
            catalogue::SyncThreadFunc(*r, r->m_Worker);
        else
            catalogue::AutoSyncThreadFunc(*r, r->m_Worker);
        // This call is made on the worker thread, as its last step, and not on the window thread.
        p->SetSyncStopped();
    });
}

// The catalogue as the object presets read it: snapshots of its nodes (made under the catalogue
// lock when the preset list is filled), their files fetched by the pane's worker, and a preset's
// object opened from its project file through the bounded loader.
class CPresetCatalogue : public IPresetCatalogue {
public:
    // The mutex is recursive, so a caller that holds it through this method can still call
    // GetRoot, which locks it again.
    std::recursive_mutex& GetLock() override { return catalogue::CatalogueMutex(); }
    // Empties and refills m_Root at each call, so node pointers handed out earlier by FindTemplate
    // or FindByLut are no longer valid afterwards. Without a catalogue the root comes back with no
    // children.
    const PresetTemplateNode& GetRoot() override {
        catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
        m_Root = {};
        if (catalogue::TemplateRef root = Root())
            Snapshot(*root, m_Root);
        return m_Root;
    }
    const PresetTemplateNode* FindTemplate(const std::string& nodeName) override {
        // The snapshot is built on first use and then reused, so a later change of the catalogue
        // shows only after the next GetRoot. An empty snapshot is read again on each lookup.
        if (m_Root.children.empty())
            GetRoot();
        return Find(m_Root, [&](const PresetTemplateNode& n) { return n.node == nodeName; });
    }
    const PresetTemplateNode* FindByLut(const std::string& lut) override {
        if (m_Root.children.empty())
            GetRoot();
        // Nodes without a lut carry an empty name, so without the test for an empty key such a
        // request would match the first of them.
        return Find(m_Root,
                    [&](const PresetTemplateNode& n) { return !lut.empty() && n.lut == lut; });
    }
    bool FetchTemplate(const PresetTemplateNode& node) override {
        // The snapshot may be older than the catalogue, so the node's id is looked up again in the
        // live tree. A template removed since then gives false.
        catalogue::TemplateRef t =
            Root() ? Root()->FindTemplate(node.node) : catalogue::TemplateRef();
        if (!t)
            return false;
        // A file already on disk needs no pane; the pane is required only for the download.
        if (Present(*t))
            return true;
        CTemplatesPane* pane = GetTemplatesPane();
        if (!pane)
            return false;
        pane->QueueDownload(t->m_NodeUid);
        // The preset waits for its files as a drop does (bounded).
        return pane->WaitForTemplateFiles({t});
    }
    // Opens the template's project, finds the first object of the target's class in it and returns
    // a copy. The result holds either one object or one error: opening failed, or no usable object
    // was found.
    TemplateInstance InstantiateTemplate(const PresetTemplateNode& node,
                                         CBaseObject* target) override {
        TemplateInstance out;
        catalogue::TemplateRef t =
            Root() ? Root()->FindTemplate(node.node) : catalogue::TemplateRef();
        if (!t || !target) {
            out.errors.push_back({catalogue::kTemplateOpening, node.localizedName});
            return out;
        }
        catalogue::TemplateScene opened = catalogue::LoadTemplateScene(*t, 1);
        if (!opened.ok) {
            out.errors.push_back({catalogue::kTemplateOpening, node.localizedName});
            return out;
        }
        // The preset's object of the target's class: a top-level object or one of its effects.
        std::function<CBaseObject*(CBaseObject*)> match = [&](CBaseObject* o) -> CBaseObject* {
            // An object is tested before its children and the search goes depth first. If a
            // top-level object of another class has two fitting effects, the first one is taken.
            if (o->GetClassId() == target->GetClassId())
                return o;
            for (CBaseObject* child : o->GetChildren().GetObjects())
                if (CBaseObject* m = child ? match(child) : nullptr)
                    return m;
            return nullptr;
        };
        for (CBaseObject* o : catalogue::TopLevelObjects(*opened.scene))
            if (CBaseObject* m = match(o)) {
                // A copy of its own: the template's project goes when this returns.
                ObjectRef copy;
                m->CloneInto(&copy, 0);
                if (copy) {
                    copy->SetContainerRecursive(target->GetParent(), true, false);
                    out.objects.push_back(copy);
                }
                // The search ends at the first match even when it gave no copy. The list is then
                // still empty, and the structure error below is reported.
                break;
            }
        if (out.objects.empty())
            out.errors.push_back({catalogue::kTemplateInvalidStructure, node.localizedName});
        return out;
    }
    void ReportTemplateErrors(const std::vector<TemplateError>& errors) override {
        ui::ReportTemplateErrors(errors);
    }

private:
    // The tree the pane shows comes first; the settings' catalogue serves when there is no pane or
    // the pane has no tree yet.
    static catalogue::TemplateRef Root() {
        if (CTemplatesPane* pane = GetTemplatesPane())
            if (pane->GetTemplates())
                return pane->GetTemplates();
        return settings::GetAppSettings().m_TemplateCatalogue;
    }
    // The error_code form of the file test answers false on a failed lookup instead of throwing.
    // An empty path counts as no file.
    static bool Present(const catalogue::CEffectTemplate& t) {
        std::error_code ec;
        const std::string path = t.GetFullPath();
        return !path.empty() && std::filesystem::is_regular_file(path, ec);
    }
    // Copies the subtree below a node into plain values, level by level. The child list is copied
    // before the walk, so a change to the live list does not disturb the loop.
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
            // The state is 1 when the template's file is on disk at the time of the snapshot and 0
            // otherwise. It is not updated later, which is why FetchTemplate tests the file again.
            n.state = Present(*child) ? 1 : 0;
            n.localizedName = child->GetLocalizedName(false);
            Snapshot(*child, n);
            // The node is moved in only after its own children are filled, so the whole subtree
            // goes with it.
            to.children.push_back(std::move(n));
        }
    }
    // Tests each child and then that child's descendants before the next sibling. The node passed
    // in is not tested itself. The result points into the snapshot and lasts until m_Root is
    // rebuilt.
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

// A plain pointer to the editor page, set by the attach functions of the templates pane and the
// preview pane. It does not own the page, and the docking helpers and toggles test it for null.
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
        // An unknown key returns before the pane is raised, so the layout does not change for
        // nothing.
        if (!t)
            return;
        ShowPane();
        if (CTemplatesPane* pane = GetTemplatesPane())
            pane->SelectTemplates({t});
    }
    void ApplyTemplateToPair(const std::string& key, CBaseObject* a, CBaseObject* b,
                             int mode) override {
        ApplyTransitionToObjects(CatalogueTemplate(key), a, b, mode);
    }
    bool HasBasicEffectsPane() const override { return TransitionsPage() != nullptr; }
    // The remove menu's flags of one side of the pair (mixOut: the first's mix-out facing the
    // second's mix-in, else the second's mix-in facing the first's mix-out).
    timeline::PairSideAnswer QueryPairTransitions(CBaseObject* first, CBaseObject* second,
                                                  bool mixOut) override {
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
        // The first item is the heading and carries only the group flag. A template that is not a
        // folder follows as a tile of its own, with the group bit masked out so that it cannot
        // become a second heading.
        std::vector<TGalleryItem> items{{t, name, kGalleryGroup}};
        if (t->m_Type != catalogue::kTemplateTypeFolder)
            items.push_back({t, name, std::uint8_t(t->GetBadgeFlags(true) & ~kGalleryGroup)});
        // Only children without children of their own become tiles. A non-folder template with
        // three children, one of them having children, gives four items: the heading, its own tile
        // and two more.
        for (const catalogue::TemplateRef& c : *t->LockChildren())
            if (c->LockChildren()->empty())
                items.push_back(
                    {c, c->GetLocalizedName(false), std::uint8_t(c->GetBadgeFlags(true))});
        ShowPreviewPane(true);
        // After the pane's own refill on being shown.
        preview->GetGallery().PostToUiThread([items = std::move(items)] {
            // The preview is looked up again because this runs later, when the pane may already be
            // gone.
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
        ShowPane();
        // Folders without children and those hidden in the transition list are passed over. If
        // none is left the pane has still been brought forward, and its selection stays as it was.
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
    // Finds a template by node id, then by name, and returns the path of its file, downloading the
    // file first when it is missing. An empty string means there is no pane, tree, template or
    // path, or the file did not arrive.
    std::string FindTemplateFile(const std::string& name) override {
        CTemplatesPane* pane = GetTemplatesPane();
        catalogue::TemplateRef root = pane ? pane->GetTemplates() : catalogue::TemplateRef();
        if (!root)
            return {};
        catalogue::TemplateRef t = root->FindTemplate(name);
        if (!t) {
            std::vector<catalogue::TemplateRef> all;
            // The name is tried only after the id has failed. Folders are skipped, so one that
            // shares the name does not hide the template, and of several equal names the first
            // collected wins.
            root->CollectDescendants(all, true);
            for (const catalogue::TemplateRef& n : all)
                if (n->GetName() == name && n->m_Type != catalogue::kTemplateTypeFolder) {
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
            pane->QueueDownload(t->m_NodeUid);
            if (!pane->WaitForTemplateFiles({t}))
                return {};
        }
        // The file is tested once more after a download, so a path is returned only when a file is
        // there.
        return std::filesystem::is_regular_file(path, ec) ? path : std::string();
    }
    // Ends the thread but keeps the run object, which the next StartPaneSync replaces. The pane is
    // told that the synchronisation stopped even when there was no run.
    void StopTemplateWorker() override {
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

// Makes the page as a child of the given parent, with its callbacks set before the window is
// created. A page that still has its window is returned unchanged, so its parent and callbacks
// stay those of the first call.
wk::Wnd* AttachTransitionsPage(CQuillcutDlg& page, wk::Wnd* parent) {
    auto& p = TransitionsPage();
    if (p && p->GetSafeHwnd())
        return p.get();
    p = std::make_unique<CTransitionsProperties>();
    p->m_pDragSource = GetTemplatesDropPort();
    // Registering the same format name again gives the same id, so this matches the format under
    // which the automation's drag puts its ids.
    p->m_DragFormat = wk::RegisterClipboardFormat(kTemplateDragFormat);
    p->m_NameOf = [](const std::string& key) {
        catalogue::TemplateRef t = CatalogueTemplate(key);
        return t ? t->GetLocalizedName(false) : std::string();
    };
    p->m_Apply = [](const std::string& key, CBaseObject* a, CBaseObject* b, int kind) {
        return ApplyTransitionToObjects(CatalogueTemplate(key), a, b, kind);
    };
    // The callback below keeps this pointer, so the editor page must exist for as long as the
    // transitions page can ask for its object.
    CQuillcutDlg* host = &page;
    p->m_Follow = [host] { return host->GetPropertiesObject(); };
    // The page takes the properties' object as soon as they show it.
    page.GetPropertiesServices().setTransitionsObject = [](CBaseObject*) {
        // The object handed over is not used. The page is told to follow the selection, and
        // m_Follow gives it the properties' object.
        if (auto& page = TransitionsPage(); page && page->GetSafeHwnd())
            page->FollowSelection();
    };
    // The durations in the timeline's time format.
    p->m_TimeCodeFormat = [](double rate) {
        // The timeline's mode is combined with the rate asked for. Without a timeline the format
        // is made from the rate alone.
        if (auto* tl = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()))
            return TimeCodeFormat{tl->GetFormat().mode, rate};
        return MakeTimeCodeFormatForRate(rate);
    };
    if (!p->CreatePage(parent, 1)) {
        // The properties hook set above stays in place after a failure; it then finds no page and
        // does nothing.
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
    // The gallery's callbacks reach the docking panes through this pointer, so it is set before
    // the window that may call them is created.
    Page() = &page;
    pane = std::make_unique<CThemedFrame<CTemplatesPreviewPane>>();
    pane->m_nGalleryMode = 0;
    // The templates pane is looked up at each call, so the two panes can be attached in either
    // order.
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
        // Without a viewer or a template nothing is raised, so the sources pane does not come
        // forward with nothing new to show.
        if (!viewer || !t)
            return;
        if (wk::DockingPane* dock = p ? p->GetPane(PaneSources) : nullptr) {
            p->GetDockingPaneManager().ShowPane(dock, false);
            p->RecalcLayout();
        }
        // The template source is set before the template is shown. AttachTemplatesPane sets it
        // only on a viewer that exists at that moment, so one made later gets it here.
        viewer->SetTemplates(&ViewerTemplates());
        viewer->ShowTemplate(t);
    };
    gallery.m_ActivatePreviewPane = [] {
        CQuillcutDlg* p = Page();
        wk::DockingPane* dock = p ? p->GetPane(PaneTemplatePreview) : nullptr;
        // False means that nothing was done, either because there is no preview pane or because it
        // is already the active one.
        if (!dock || p->GetDockingPaneManager().GetActivePane() == dock)
            return false;
        return ShowPreviewPane(true);
    };
    if (!pane->CreatePane(&page)) {
        pane.reset();
        return nullptr;
    }
    // The preview and its gallery are published only after the window exists, so a failed creation
    // leaves the editor's pointers as they were.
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
        // A pane that is not closed but whose window is not visible counts as hidden, so the
        // button brings it forward instead of closing it. The value is taken before the change: if
        // it was shown, the pane is closed and the button's picture is set with false.
        const bool shown = !dock->IsClosed() && PreviewPane() && PreviewPane()->IsWindowVisible();
        if (shown)
            p->GetDockingPaneManager().ClosePane(dock);
        else
            ShowPreviewPane(true);
        p->RecalcLayout();
        if (CTemplatesPane* t = GetTemplatesPane())
            t->SetPreviewPaneButtonIcon(!shown);
    });
    return pane.get();
}

// Creates the pane and then installs the hooks through which the timeline, scene window, presets
// and source viewer reach it. Many of the hooks are static setters shared by the program, and
// EndTemplatesPane sets these listeners and ports back to null.
wk::Wnd* AttachTemplatesPane(CQuillcutDlg& page) {
    auto& pane = Pane();
    if (pane && pane->GetSafeHwnd())
        return pane.get();
    Page() = &page;
    pane = std::make_unique<CThemedFrame<CTemplatesPane>>();
    // The window is created before the hooks are installed, so a failure leaves none of them
    // behind without a pane.
    if (!pane->CreatePane(&page)) {
        pane.reset();
        return nullptr;
    }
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
        // On a result other than OK the values stay as they were. The file size and the publisher
        // mode only go into the dialog and are not copied back.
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
        // Unknown ids and folders are left out without an error. The call fails only when no
        // template remains.
        for (const std::string& id : nodes)
            if (catalogue::TemplateRef t = CatalogueTemplate(id);
                t && t->m_Type != catalogue::kTemplateTypeFolder)
                chosen.push_back(t);
        if (chosen.empty())
            return false;
        // The chosen templates stand for the drag while they are placed.
        const std::vector<std::string> dragged = DragService().Ids();
        for (const catalogue::TemplateRef& t : chosen)
            t->m_DragReady = true;
        // The timeline is asked to apply the dragged templates, so the chosen ids take the place
        // of the drag's for this one call. The earlier ids are put back afterwards, whether or not
        // anything was made.
        DragService().SetDragBytes(catalogue::DragBytesOf(chosen));
        const bool made = tl->ApplyDraggedTemplates(POINT{0, 0}, -1, 0);
        DragService().SetIds(dragged);
        return made;
    });
    // A transition dropped on the scene window over two selected blocks.
    CSceneAddDialogsUi::SetTransitionApplier([](CBaseObject* previous, CBaseObject* next, int) {
        // The templates are read when the drop happens. If several are dragged only the first is
        // applied, and always as a pair transition; the third argument is not used.
        const std::vector<catalogue::TemplateRef> dragged = DragService().Dragged();
        return GetTemplatesPane() && !dragged.empty() &&
               ApplyTransitionToObjects(dragged.front(), previous, next, kTransitionPair);
    });
    // The catalogue is registered by address, so it has to be static: it must outlast this
    // function and stay until EndTemplatesPane clears the registration.
    static CPresetCatalogue presets;
    SetPresetCatalogue(&presets);
    // While the pane's drag goes on (before a drop hands over its data) the windows it passes
    // over read its ids.
    CTemplatesPane::SetDragListener([](const std::vector<catalogue::TemplateRef>& dragged) {
        DragService().SetDragBytes(catalogue::DragBytesOf(dragged));
    });
    SceneTemplateDrags() = &DragService();
    CViewerTemplates& viewerTemplates = ViewerTemplates();
    // The comma joins both calls into the one statement under the condition, so without a timeline
    // neither port is set.
    if (auto* tl = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()))
        tl->SetTemplateDropPort(GetTemplatesDropPort()),
            tl->SetTransitionsPanePort(GetTemplatesTransitionsPort());
    // Only a viewer attached before this pane is reached here. The selection listener below sets
    // the source again for one that comes later.
    if (CSourceViewerPane* viewer = GetSourceViewer())
        viewer->SetTemplates(&viewerTemplates);
    // A single selected template is previewed on the viewer's source page.
    static CFadeTemplateFiles fadeFiles;
    // The canvas gets the fade files only if the scene window already exists at this point.
    if (CSceneDlg* scene = GetSceneDlg())
        scene->GetCanvasView().SetFadeTemplateFiles(&fadeFiles);
    CTemplatesPane::SetSelectionListener([](const std::vector<catalogue::TemplateRef>& selection) {
        CSourceViewerPane* viewer = GetSourceViewer();
        // An empty selection or one of two or more templates leaves the viewer on what it showed
        // before.
        if (!viewer || selection.size() != 1)
            return;
        viewer->SetTemplates(&ViewerTemplates());
        viewer->ShowTemplate(selection.back());
    });
    return pane.get();
}

// The port is made at the first call and is handed the shared drag service and drop host, so drops
// read the same ids that the drag listener stores.
timeline::ITemplateDropPort* GetTemplatesDropPort() {
    static CTemplateDropPort port(DragService(), DropHost());
    return &port;
}

// The object can outlast its window, so the handle is tested as well. Callbacks that arrive after
// the window has gone get null instead of a pane they cannot use.
CTemplatesPane* GetTemplatesPane() {
    auto& pane = Pane();
    return pane && pane->GetSafeHwnd() ? pane.get() : nullptr;
}

void RebuildTemplatesPane() {
    if (CTemplatesPane* pane = GetTemplatesPane())
        pane->RebuildList(-1);
}

// Cuts the connections first, so that no outside caller reaches the pane while it ends, then joins
// the worker, and only then finishes the pane and its preview. The scene window and the timeline
// may already be gone and are tested for that.
void EndTemplatesPane() {
    if (CSceneDlg* scene = GetSceneDlg())
        scene->GetCanvasView().SetFadeTemplateFiles(nullptr);
    CTemplatesPane::SetSelectionListener(nullptr);
    CTemplatesPane::SetDragListener(nullptr);
    SceneTemplateDrags() = nullptr;
    CSceneAddDialogsUi::SetTransitionApplier(nullptr);
    CSceneDlg::SetTemplateInstantiator(nullptr);
    SetPresetCatalogue(nullptr);
    // Dropping the run joins its thread. This must come before the pane is done, because the
    // thread's last step still calls the pane.
    SyncRun().reset();
    if (auto* tl = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager()))
        tl->SetTemplateDropPort(nullptr), tl->SetTransitionsPanePort(nullptr);
    auto& pane = Pane();
    if (pane && pane->GetSafeHwnd())
        pane->Done();
    // These hooks serve the pane and its preview, and are cleared once the pane's own Done has
    // run.
    CTemplatesPane::SetQuickAccessListener(nullptr);
    CTemplatesPane::SetPreviewPaneToggle(nullptr);
    CTemplatesPane::SetSettingsDialog(nullptr);
    SetEditorTemplateGallery(nullptr);
    SetEditorGalleryCtrl(nullptr);
    // The preview finishes while it can still be found through GetEditorPreviewPane; the pointer
    // is cleared right after.
    if (auto& preview = PreviewPane(); preview && preview->GetSafeHwnd())
        preview->Done();
    SetEditorPreviewPane(nullptr);
    // The window goes with its parent page; the object is dropped at program end.
}

// Answers the automation's requests on the pane. The dump and gallery verbs are settled by the
// verb alone; otherwise the first argument picks search, drag or select, and anything else gets
// the usage text as an error.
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
        // The words are joined with single spaces: "search", "blue", "sky" gives "blue sky". With
        // "search" alone the text is empty, which clears the box.
        for (std::size_t i = 1; i < args.size(); ++i)
            text += (i > 1 ? " " : "") + args[i];
        pane->GetSearchBox().SetWindowText(text);
        return AutomationOk([&](CJsonWriter& w) { w.Bool("pending", pane->IsFilterPending()); });
    }
    if (!args.empty() && args[0] == "drag") {
        // The pane's own drag of those rows, its data delivered to the window at the point.
        const auto to = std::find(args.begin(), args.end(), "to");
        // Exactly four entries must remain from "to" on: the word itself, the window and two
        // coordinates. In "drag a to 5 10 20" the word stands at index 2 of 6, and 6 - 2 = 4
        // passes. When "to" directly follows "drag", no node was named.
        if (to == args.end() || args.end() - to != 4 || to == args.begin() + 1)
            return AutomationError("templates drag <node>... to <window-id> <x> <y>");
        std::vector<catalogue::TemplateRef> nodes;
        for (auto it = args.begin() + 1; it != to; ++it) {
            // Every id, and after them the drop target, is checked before the pane is touched, so
            // a wrong request leaves the selection unchanged.
            catalogue::TemplateRef n = CatalogueTemplate(*it);
            if (!n)
                return AutomationError("no template " + *it);
            nodes.push_back(n);
        }
        HWND h{};
        POINT at{};
        if (!ParseDropTarget(to, h, at))
            return AutomationError("no window " + to[1]);
        // The drag starts from the pane's selection, so the rows are selected first. If the drag
        // is then refused, they stay selected.
        pane->SelectTemplates(nodes);
        if (!pane->BeginTemplateDrag())
            return AutomationError("drag refused");
        wk::DataObject data;
        const std::string ids = catalogue::DragBytesOf(pane->GetDraggedTemplates());
        data.SetBytes(wk::RegisterClipboardFormat(kTemplateDragFormat), ids);
        // The drop reads the ids the data carries.
        PutTemplateIds(data, pane->GetDraggedTemplates());
        const DWORD effect = wk::DeliverDrop(h, data, 0, at);
        // The count is read while the drag still runs, before EndTemplateDrag closes it.
        const int dragged = int(pane->GetDraggedTemplates().size());
        pane->EndTemplateDrag();
        return AutomationOk(
            [&](CJsonWriter& w) { w.Int("effect", int(effect)).Int("dragged", dragged); });
    }
    if (args.empty() || args[0] != "select")
        return AutomationError(
            "templates select <node>... | templates search [text] | templates drag <node>... to "
            "<window-id> <x> <y>");
    std::vector<catalogue::TemplateRef> nodes;
    // All ids are resolved before the selection changes, so one unknown id fails the whole
    // request. With no ids at all, an empty list is selected.
    for (std::size_t i = 1; i < args.size(); ++i) {
        catalogue::TemplateRef n = CatalogueTemplate(args[i]);
        if (!n)
            return AutomationError("no template " + args[i]);
        nodes.push_back(n);
    }
    pane->SelectTemplates(nodes);
    // The count comes from the pane and not from the request, so the caller learns what the pane
    // really selected.
    return AutomationOk(
        [&](CJsonWriter& w) { w.Int("selected", int(pane->GetSelection().size())); });
}

} // namespace qc::ui
