/*
 * Test doubles for the windows, resources and media objects an editor context works with, and a
 * fixture that joins them to a real project, scene and container. The doubles do almost no work:
 * they answer from public fields that a test sets beforehand, and record calls in public counters
 * and lists that it reads afterwards. A call travels from the context through its window pointers,
 * which the context casts to the second interface of each double. The fixture's container and
 * context are usable only after its SetUp has run.
 */
#pragma once
// The editor context tests' shared pieces: a media object double, recording windows and a fixture
// with a project, a scene and its container attached to a context.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/container/ContainerTestSupport.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/editorcontext/MulticamClip.h"
#include "model/objectbase/LayerObject.h"

namespace qc::editortest {

using namespace qc::editor;

// A media object of class 33 (video, with the video kind flag) or 32 (audio).
class CFakeMedia : public CDrawableObject, public IMediaEditAccess {
public:
    explicit CFakeMedia(int classId = 33) {
        SetClassId(classId);
        if (classId == 33)
            AddKindFlags(0x20000);
    }
    // An out point of kOutPointUnset means that no end trim has been set. Nothing ties these
    // values to each other; a test that changes one adjusts the others itself.
    double speed = 1, in = 0, out = kOutPointUnset, length = 4000;
    bool reversed = false, source = true;
    std::vector<TDeleteZone> zones, all;
    std::vector<double> split;
    qc::TRef<CFileDesc> file;
    int track = 0;
    // Proxy state and what was done to it.
    bool fileOpen = false, proxyExists = false, proxyOpened = false, destination = false,
         inJoiner = false, reduced = false;
    int closed = 0, freed = 0, resets = 0, reopened = 0, invalidated = 0, rebuilds = 0;

    // Copy brings over the base part according to the flags; the fields of this class follow by
    // hand, so a new field that clones must carry has to be added here. Split markers, proxy state
    // and the call counters start at their defaults in the clone.
    CFakeMedia* Clone(int flags) override {
        auto* c = new CFakeMedia(GetClassId());
        c->Copy(this, flags);
        c->speed = speed;
        c->in = in;
        c->out = out;
        c->length = length;
        c->reversed = reversed;
        c->source = source;
        c->zones = zones;
        c->all = all;
        c->file = file;
        c->track = track;
        c->res0 = res0;
        c->res1 = res1;
        return c;
    }
    // The source slot and the multicam slot, then the LUT slot of the base.
    ResourceRef res0, res1;
    int GetResourceCount() const override { return 3; }
    // Index 2 reaches the base unshifted, so the base must know its LUT slot by that same number.
    ResourceRef GetResource(int index) const override {
        return index == 0 ? res0 : index == 1 ? res1 : CDrawableObject::GetResource(index);
    }
    bool SetResource(int index, const ResourceRef& r) override {
        if (index == 0)
            res0 = r;
        else if (index == 1)
            res1 = r;
        else
            return CDrawableObject::SetResource(index, r);
        return true;
    }
    // Gives the object a file descriptor with a destination part; until then GetEditFileDesc
    // answers null. The answers of IsFileOpen and HasDestination come from their own flags and
    // stay as they were.
    void WithFile() {
        file = qc::TRef<CFileDesc>::Adopt(new CFileDesc(nullptr));
        file->m_pDstFileDesc = std::make_unique<CDstFileDesc>(nullptr, false);
    }

    double GetEditSpeed() const override { return speed; }
    bool IsReversed() const override { return reversed; }
    double GetInPoint() const override { return in; }
    double GetOutPoint() const override { return out; }
    // An absent value leaves its side untouched: with in at 0, passing only an out point of 3000
    // gives 0 to 3000. Values are stored without clamping or an order check.
    void SetCutPoints(std::optional<double> i, std::optional<double> o) override {
        if (i)
            in = *i;
        if (o)
            out = *o;
    }
    bool HasMediaSource() const override { return source; }
    // Only the zones list shortens the result; trims, speed and the second zone list play no part.
    // With the length of 4000 and zones of 500 and 300 it gives 3200 when lessZones is set, else
    // 4000.
    double GetSourceLength(bool lessZones) const override {
        double l = length;
        if (lessZones)
            for (const TDeleteZone& z : zones)
                l -= z.Length;
        return l;
    }
    // Hands out the live list, so the code under test edits the zones in place and the test sees
    // the result in the field.
    std::vector<TDeleteZone>& DeleteZones() override { return zones; }
    std::vector<TDeleteZone>& AllDeleteZones() override { return all; }
    CFileDesc* GetEditFileDesc() const override { return file.Get(); }
    void RebuildFileJoiner() override { ++rebuilds; }
    void ReOpenSource(std::uint8_t) override { ++reopened; }
    // Takes an opened source as the video object does.
    int tookOver = 0;
    // A null source is refused and leaves both the current file and the count alone.
    bool TakeOverSource(CFileDesc* f) override {
        if (!f)
            return false;
        file = qc::TRef<CFileDesc>(f);
        ++tookOver;
        return true;
    }
    void ResetPlayback() override { ++resets; }
    bool IsReducedPreview() const override { return reduced; }
    void InvalidateImage() override { ++invalidated; }
    void SetAudioTrackQuiet(int t) override { track = t; }
    std::vector<double>& SplitMarkers() override { return split; }
    bool IsFileOpen() const override { return fileOpen; }
    bool IsProxyOpened() const override { return proxyOpened; }
    bool ProxyFileExists() const override { return proxyExists; }
    // Closing also clears the opened flag, so a later IsProxyOpened answers false;
    // FreeProxyResources only counts and leaves that flag.
    void CloseProxy() override {
        ++closed;
        proxyOpened = false;
    }
    void FreeProxyResources() override { ++freed; }
    bool HasDestination() const override { return destination; }
    bool IsProxyInJoiner() const override { return inJoiner; }
};

struct FakeResource : IResource {
    int kind = IResource::kVideo, id = -1;
    FakeResource(int k, int i) : kind(k), id(i) {}
    int GetKind() const override { return kind; }
    int GetObjectID() const override { return id; }
};

// A multicam clip whose cameras are video resources with ids 100, 101, ...; audio tracks: the
// camera index for video objects, ten more for audio objects.
struct FakeClip : IResource, IMulticamClip {
    std::vector<ResourceRef> cameras;
    explicit FakeClip(int count) {
        for (int i = 0; i < count; ++i)
            cameras.push_back(ResourceRef::Attach(new FakeResource(IResource::kVideo, 100 + i)));
    }
    int GetKind() const override { return 6; }
    int GetCameraCount() const override { return int(cameras.size()); }
    // An index outside the list gives an empty reference rather than an error.
    ResourceRef GetCameraResource(int i) const override {
        return i >= 0 && i < int(cameras.size()) ? cameras[std::size_t(i)] : ResourceRef{};
    }
    int GetCameraAudioTrack(int i, bool audio) const override { return audio ? 10 + i : i; }
};

// Both bases are needed: the context stores the window interface and reaches the timeline
// interface through a dynamic_cast.
struct FakeTimeline : IEditorWindow, IEditorTimeline {
    std::vector<CBaseObject*> blocks;
    int cursor = 0;
    bool hasRange = false;
    int s0 = 0, s1 = 0;
    std::vector<CBaseObject*> updated, zoneMarks, selected, unselected;
    int refreshes = 0, sceneChanged = 0, sceneDurations = 0;
    // Appends the blocks only, without the canvas selection, and ignores the order flag. What out
    // already holds stays in front.
    void CollectSelection(std::vector<CBaseObject*>& out, bool) override {
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    int GetSelectedLayers(std::vector<CLayerObject*>*) override { return 0; }
    int GetSelectionCount() const override { return int(blocks.size()); }
    void GetSelectedBlockObjects(std::vector<CBaseObject*>& out) override {
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    int GetCursorTime() const override { return cursor; }
    void MoveCursor(int t) override { cursor = t; }
    // Both ends are written even when the answer is false, so the return value alone tells whether
    // a range exists.
    bool GetSelectedRange(int* a, int* b) const override {
        *a = s0;
        *b = s1;
        return hasRange;
    }
    // Leaves hasRange as it is; a test that wants the range reported sets that flag itself.
    void SetSelectedRange(int a, int b) override {
        s0 = a;
        s1 = b;
    }
    void UpdateTrackBlock(CBaseObject* o) override { updated.push_back(o); }
    void SelectTrackBlock(CBaseObject* o, bool select) override {
        (select ? selected : unselected).push_back(o);
    }
    void RefreshReport() override { ++refreshes; }
    // The comparison adds 1 for kind 2 and 0 for other kinds.
    void OnSceneChanged(int kind) override { sceneChanged += kind == 2; }
    void RefreshSceneDuration() override { ++sceneDurations; }
    void RebuildZoneMarks(CBaseObject* o) override { zoneMarks.push_back(o); }
};

struct FakeMain : IEditorWindow, IContextMainWindow {
    int commandBars = 0, zoom = -1, sourcesCommands = 0;
    std::vector<std::pair<std::string, std::string>> messages;
    void UpdateCommandBars() override { ++commandBars; }
    // MessageBoxId is not overridden and ends up here with its id as text, so id 57 is recorded
    // under the key "57".
    int MessageBoxKey(const std::string& key, unsigned, const std::string& arg) override {
        messages.emplace_back(key, arg);
        return 1;
    }
    void SetZoomControls(int percent) override { zoom = percent; }
    void RunSourcesPaneCommand() override { ++sourcesCommands; }
};

struct FakeCanvas : IEditorWindow, IContextCanvas {
    std::vector<CBaseObject*> selection;
    std::vector<std::pair<CBaseObject*, int>> added;
    CObjectsContainer* container = nullptr;
    int redraws = 0;
    void CollectSelectedObjects(std::vector<CBaseObject*>& out) override {
        out.insert(out.end(), selection.begin(), selection.end());
    }
    // Recorded before the container is asked, so a refused insertion appears in the list too. The
    // container pointer must be set first, which the fixture does.
    bool InsertObject(CBaseObject* o, int position) override {
        added.emplace_back(o, position);
        return container->Add(o, position);
    }
    void RedrawCanvas() override { ++redraws; }
};

// Never reports playing, so this window alone cannot make the context busy.
struct FakeSceneWindow : ISceneWindow {
    bool IsPlaying() const override { return false; }
    int zoom = -1;
    void SetZoomPercent(int percent) override { zoom = percent; }
};

class ContextTest : public ::testing::Test {
protected:
    containertest::Settings settings;
    project::ProjectRef project;
    project::SceneHandle scene;
    // Borrowed from the scene handle, which must outlive its use.
    CObjectsContainer* c = nullptr;
    FakeTimeline timeline;
    FakeMain main;
    FakeCanvas canvas;
    FakeSceneWindow sceneWindow;
    containertest::Recorder rec;
    // Declared last so that it is destroyed first, while the windows it points to still exist.
    CEditorContext ctx;

    void SetUp() override {
        objtest::RegisterTestObjectClasses();
        project = project::CProject::CreateNew(nullptr, false);
        project->SetFrameRate(25);
        scene = project::CScene::CreateEmpty(project.Get(), 0);
        c = scene->GetContainer();
        c->SetUndoLimit(100);
        c->SetEventor(&rec);
        c->SetNotify(true);
        canvas.container = c;
        ctx.TimeLineManager = &timeline;
        ctx.MainWindow = &main;
        ctx.CanvasEditor = &canvas;
        ctx.SceneWindow = &sceneWindow;
        ctx.SetProjectAndScene(project.Get(), scene.Get());
    }
    // The context's destructor detaches as well, so Detach has to tolerate a second call.
    void TearDown() override { ctx.Detach(); }

    // A media object [start, start + duration) on a layer of its own (or on the layer given).
    CFakeMedia* AddMedia(int start, int duration, int classId = 33, int position = -1) {
        auto* m = new CFakeMedia(classId);
        m->SetStartAndDuration(start, duration, false);
        // Takes over the reference from creation and drops it on return; from then on the
        // container keeps the object alive, and the returned pointer is good only as long as it
        // does.
        ObjectRef hold = ObjectRef::Attach(m);
        EXPECT_TRUE(c->Add(m, position));
        return m;
    }
    std::vector<CBaseObject*> Top() { return c->GetLayersCollection()->GetObjects(); }
    int Undos() const { return c->GetUndoCount(); }
    // Objects of the class on the level, sorted by start.
    std::vector<CBaseObject*> OfClass(int classId) {
        std::vector<CBaseObject*> list;
        for (CBaseObject* o : Top())
            if (o->IsClassId(classId))
                list.push_back(o);
        // The sort is not stable, so objects with equal starts come in no guaranteed order.
        std::sort(list.begin(), list.end(), [](CBaseObject* a, CBaseObject* b) {
            return a->GetStartTime() < b->GetStartTime();
        });
        return list;
    }
};

} // namespace qc::editortest
