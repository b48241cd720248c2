/*
 * Checks how the editor context attaches and detaches a project with its scene, and how it answers
 * questions about selection, groups, undo, proxy preview and the current level. The fixture
 * supplies fake canvas, timeline and windows, and each test drives the context, then reads
 * counters and flags that the fakes kept. Googletest builds a new fixture for each test, so
 * counters don't carry over between tests. Within one test they add up, which is why the proxy
 * table takes a new media object per row and clears the redraw count.
 */
#include "model/editorcontext/EditorContextTestSupport.h"

namespace qc::editortest {
namespace {

// A scene of the project's file operations without an objects container.
struct PlainScene : project::IProjectScene {
    bool Load(CStorageReader&, project::ProjectLoadContext&) override { return true; }
    bool Save(CStorageWriter&, project::ProjectSaveContext&) override { return true; }
    std::string GetTitle() const override { return "plain"; }
    bool IsModified() const override { return false; }
    std::uint32_t GetObjectCount() const override { return 0; }
    void SetNotifyChanges(bool) override {}
};

// The open file makes this meaningful: a release on attach would raise freed to 1, as the next
// test shows for a real detach.
TEST_F(ContextTest, AttachingTheSamePairAgainLeavesTheMediaFilesAlone) {
    CFakeMedia* m = AddMedia(0, 50);
    m->fileOpen = true;
    ctx.SetProjectAndScene(project.Get(), scene.Get());
    EXPECT_EQ(m->freed, 0);
    EXPECT_EQ(ctx.GetContainer(), c);
}

// Releasing frees the resources of media with an open file, so m counts 1 and closedFile stays at
// 0. The selection doesn't depend on the scene: the canvas gives it first, the timeline when the
// canvas pointer is null.
TEST_F(ContextTest, AttachingTwoNullsReleasesBothAndStillAnswersTheSelection) {
    CFakeMedia* m = AddMedia(0, 50);
    m->fileOpen = true;
    CFakeMedia* closedFile = AddMedia(60, 50);
    canvas.selection = {m};
    ctx.SetProjectAndScene(nullptr, nullptr);
    EXPECT_EQ(m->freed, 1);
    EXPECT_EQ(closedFile->freed, 0);
    EXPECT_EQ(ctx.GetContainer(), nullptr);
    EXPECT_EQ(ctx.GetProject(), nullptr);
    EXPECT_EQ(ctx.GetSelectedObjectsVector(), std::vector<CBaseObject*>{m});
    // Without a canvas the timeline answers.
    ctx.CanvasEditor = nullptr;
    timeline.blocks = {closedFile};
    EXPECT_EQ(ctx.GetSelectedObjectsVector(), std::vector<CBaseObject*>{closedFile});
}

// Without a container there is nothing to apply the proxy setting to, so attaching must not cause
// a redraw either.
TEST_F(ContextTest, ASceneWithoutContainerTakesNoProxySetting) {
    project::SceneRef plain = project::SceneRef::Adopt(new PlainScene);
    ctx.SetProjectAndScene(project.Get(), plain.Get());
    EXPECT_EQ(ctx.GetContainer(), nullptr);
    EXPECT_EQ(canvas.redraws, 0);
    ctx.Detach();
}

TEST_F(ContextTest, PushUndoRecordsOneStepOnlyWithAContainer) {
    ctx.PushUndo(CUndoInfo("step", UNDO_GENERAL));
    EXPECT_EQ(Undos(), 1);
    EXPECT_TRUE(c->IsModified());
    EXPECT_TRUE(c->IsEditedSinceSave());
    ctx.ResetUndoStepFlag();
    EXPECT_FALSE(c->IsEditedSinceSave());
    ctx.Detach();
    // With the scene detached the call must be harmless, so the count stays at the 1 reached
    // above.
    ctx.PushUndo(CUndoInfo("none", UNDO_GENERAL));
    EXPECT_EQ(Undos(), 1);
}

TEST_F(ContextTest, BeginUndoableEditMarksTheContainerWhenCalled) {
    std::function<void()> done = ctx.BeginUndoableEdit(CUndoInfo(UNDO_GENERAL));
    EXPECT_EQ(Undos(), 1);
    // Clearing the flag first means that the final true can come from the callback alone, not from
    // the undo step recorded at the start.
    c->SetModified(false);
    ctx.Detach(); // the callback keeps the scene
    done();
    EXPECT_TRUE(c->IsModified());
}

TEST_F(ContextTest, SelectionQueries) {
    CFakeMedia* video = AddMedia(0, 50);
    CFakeMedia* audio = AddMedia(0, 50, 32);
    auto* plain = new CBaseObject();
    ObjectRef hold = ObjectRef::Attach(plain);
    c->Add(plain);
    canvas.selection = {video};
    EXPECT_FALSE(ctx.SelectionHasMediaResources()); // one object, whatever it is
    canvas.selection = {video, plain};
    EXPECT_TRUE(ctx.SelectionHasMediaResources());
    // Two entries get past the single-object case, so the false here comes from finding no media
    // among them.
    canvas.selection = {plain, plain};
    EXPECT_FALSE(ctx.SelectionHasMediaResources());

    c->Select(video, 1);
    c->Select(audio, 1);
    audio->AddKindFlags(1024);
    // Both objects are selected in the container, yet the expected count is 1 once audio carries
    // flag 1024.
    EXPECT_EQ(ctx.CountSelectedObjects(), 1);
}

TEST_F(ContextTest, GroupMembersOfTheSameLevelJoinOnce) {
    CFakeMedia* video = AddMedia(0, 50);
    CFakeMedia* audio = AddMedia(0, 50, 32);
    CFakeMedia* other = AddMedia(0, 50, 32);
    video->SetGroup(7);
    audio->SetGroup(7);
    other->SetGroup(0);
    // Both members of group 7 are already listed, so the size must stay 2. Starting from audio
    // alone, video is appended behind it, and the object in group 0 stays out both times.
    std::vector<CBaseObject*> list{video, audio};
    ctx.AddGroupMembers(list);
    EXPECT_EQ(list.size(), 2u);
    list = {audio};
    ctx.AddGroupMembers(list);
    EXPECT_EQ(list, (std::vector<CBaseObject*>{audio, video}));
}

TEST_F(ContextTest, ProxySettingTable) {
    // The first eight fields are the input: show and force are arguments, previous is set on the
    // container and the others on the fake media. The rest are expected results, where redraw
    // tells whether the canvas was redrawn at all, not how often.
    struct Row {
        bool show, force, exists, opened, previous, reduced, destination, inJoiner;
        int closed, freed, resets, reopened, invalidated;
        bool redraw;
    };
    const Row rows[] = {
        // show: a missing proxy file closes the proxy, then the source is re-opened
        {true, false, false, true, true, false, false, false, 1, 0, 1, 1, 0, true},
        // show with the proxy kept: only the picture is invalidated
        {true, false, true, true, true, false, false, false, 0, 0, 0, 0, 1, true},
        // show, kept, the joiner not on the proxy yet: reset
        {true, false, true, true, true, false, true, false, 0, 0, 1, 0, 0, true},
        // show turned on with reduced-size preview: reset
        {true, false, true, true, false, true, false, false, 0, 0, 1, 0, 0, true},
        // force closes even an existing proxy
        {true, true, true, true, true, false, false, false, 1, 0, 1, 1, 0, true},
        // hide: the proxy's resources are freed; no reset, no redraw
        {false, false, true, true, false, false, false, false, 0, 1, 0, 0, 0, false},
        // hide with force closes it
        {false, true, true, true, false, false, false, false, 1, 0, 0, 0, 0, false},
        // hide turned off with reduced-size preview: reset and redraw
        {false, false, true, true, true, true, false, false, 0, 1, 1, 0, 0, true},
        // hide while the joiner reads the proxy: reset
        {false, false, true, true, false, false, true, true, 0, 1, 1, 0, 0, true},
        // hide, no proxy opened, turned off with reduced preview: reset
        {false, false, false, false, true, true, false, false, 0, 0, 1, 0, 0, true},
        {false, false, false, false, false, true, false, false, 0, 0, 0, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "show " << r.show << " force " << r.force << " exists "
                                        << r.exists << " opened " << r.opened << " previous "
                                        << r.previous << " reduced " << r.reduced);
        CFakeMedia* m = AddMedia(0, 50);
        m->WithFile();
        m->proxyExists = r.exists;
        m->proxyOpened = r.opened;
        m->reduced = r.reduced;
        m->destination = r.destination;
        m->inJoiner = r.inJoiner;
        c->SetProxyPreview(r.previous);
        // Cleared last, so redraws caused by the setup above or by earlier rows don't count for
        // this one.
        canvas.redraws = 0;
        ctx.ApplyProxySetting(c, r.show, r.force);
        EXPECT_EQ(c->GetProxyPreview(), r.show);
        EXPECT_EQ(m->closed, r.closed);
        EXPECT_EQ(m->freed, r.freed);
        EXPECT_EQ(m->resets, r.resets);
        EXPECT_EQ(m->reopened, r.reopened);
        EXPECT_EQ(m->invalidated, r.invalidated);
        EXPECT_EQ(canvas.redraws > 0, r.redraw);
        // Taken out again so that the next row's call meets its own media object and no leftovers.
        c->Remove(m);
    }
}

TEST_F(ContextTest, AttachingAppliesTheShowProxySetting) {
    CFakeMedia* m = AddMedia(0, 50);
    m->WithFile();
    m->proxyOpened = true;
    m->proxyExists = true;
    ctx.SetProjectAndScene(nullptr, nullptr);
    // Turned off while detached, so the true read below must come from attaching. As in the
    // table's row with an existing, opened proxy, the picture is invalidated once.
    c->SetProxyPreview(false);
    ctx.SetProjectAndScene(project.Get(), scene.Get()); // "ShowProxy" defaults to 1
    EXPECT_TRUE(c->GetProxyPreview());
    EXPECT_EQ(m->invalidated, 1);
}

TEST_F(ContextTest, WindowOperations) {
    // A null context is accepted and does nothing, so the count after both calls is 1.
    CEditorContext::RedrawCanvas(nullptr);
    CEditorContext::RedrawCanvas(&ctx);
    EXPECT_EQ(canvas.redraws, 1);
    ctx.SetZoom(150);
    EXPECT_EQ(sceneWindow.zoom, 150);
    EXPECT_EQ(main.zoom, 150);
}

TEST_F(ContextTest, CurrentLevel) {
    // With no object opened the level is the container itself, so the layers are the container's
    // own. Once m is active the level moves into it: its children are the layers and its start,
    // 10, is the level's offset.
    EXPECT_EQ(ctx.GetCurrentLevelObject(), nullptr);
    EXPECT_EQ(ctx.GetCurrentLevelLayers(), c->GetLayersCollection());
    CFakeMedia* m = AddMedia(10, 50);
    c->SetActiveObject(m, false, false);
    EXPECT_EQ(ctx.GetCurrentLevelObject().Get(), m);
    EXPECT_EQ(ctx.GetCurrentLevelLayers(), &m->GetChildren());
    EXPECT_EQ(ctx.GetCurrentLevelStart(), 10);
    // The level object is found through the scene window, so it is null without one even though m
    // is still active in the container.
    ctx.SceneWindow = nullptr;
    EXPECT_EQ(ctx.GetCurrentLevelObject(), nullptr);
    ctx.Detach();
    EXPECT_EQ(ctx.GetCurrentLevelLayers(), nullptr);
}

} // namespace
} // namespace qc::editortest
