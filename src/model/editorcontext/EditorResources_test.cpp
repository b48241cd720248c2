/*
 * Checks how the editor context turns resources into selections and selections into resource rows
 * or file paths. Each test places fake media in the container, gives them resources through res0
 * and calls the context. The results are read from the container's selection and from counters and
 * lists kept by the timeline and page doubles. The first two tests work on the container's
 * selection, while the last two set the selection directly in a double.
 */
#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"
#include "model/editorcontext/EditorOpsTestSupport.h"
#include "model/library/ResourceAudio.h"
#include "model/objectbase/ObjectFactory.h"

namespace qc::editortest {
namespace {

// Each call makes a new object, and matching goes by pointer. A test that needs a match must
// therefore reuse one reference instead of calling this twice with the same id.
ResourceRef Resource(int id) {
    return ResourceRef::Attach(new FakeResource(IResource::kVideo, id));
}

std::vector<CBaseObject*> Selected(CObjectsContainer* c) {
    return c->GetSelection();
}

// A search without a match must leave no trace, except for a balanced lock and unlock of the
// timeline.
TEST_F(OpsTest, SelectingByAnUnusedResourceKeepsTheSelection) {
    CFakeMedia* v = AddMedia(0, 10);
    v->res0 = Resource(1);
    c->Select(v, 1);
    EXPECT_FALSE(ctx.SelectObjects(0, {Resource(2)}));
    EXPECT_EQ(Selected(c), std::vector<CBaseObject*>{v});
    EXPECT_EQ(layersTimeline.locks, 1);
    EXPECT_EQ(layersTimeline.unlocks, 1);
    EXPECT_EQ(page.synced, 0);
}

// The matching object lies inside a sprite while the top level is open, so selecting it has to
// switch the level, rebuild the timeline and then add the linked partner.
TEST_F(OpsTest, SelectingOpensTheClosedSpriteAndTakesLinkedObjects) {
    ResourceRef r = Resource(1);
    CBaseObject* sprite = c->GetObjectByID(0);
    {
        ObjectRef s = ObjectRef::Attach(CreateObjectByClassID(kClassSprite));
        s->SetStartAndDuration(0, 100);
        ASSERT_TRUE(c->Add(s.Get()));
        // The plain pointer is used after the local reference ends, relying on the container to
        // keep the added object.
        sprite = s.Get();
    }
    // Objects are added to the active level: the next two go into the sprite, and the one after
    // the reset to null goes to the top level.
    c->SetActiveObject(sprite, false, false);
    CFakeMedia* inner = AddMedia(0, 10);
    inner->res0 = r;
    inner->SetLink(5);
    CFakeMedia* partner = AddMedia(20, 10);
    // A different resource, so that only the shared link 5 can bring this object into the
    // selection.
    partner->res0 = Resource(2);
    partner->SetLink(5);
    c->SetActiveObject(nullptr, false, false);
    CFakeMedia* outside = AddMedia(0, 10);
    c->Select(outside, 1);

    EXPECT_TRUE(ctx.SelectObjects(0, {r}));
    EXPECT_EQ(c->GetActiveObject(), sprite);
    EXPECT_EQ(layersTimeline.levelTabs, 1);
    EXPECT_EQ(layersTimeline.rebuilds, 1);
    std::vector<CBaseObject*> selection = Selected(c);
    // Both sides are sorted because the order of the selection does not matter here.
    std::sort(selection.begin(), selection.end());
    std::vector<CBaseObject*> expected{inner, partner};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selection, expected);
    EXPECT_EQ(layersTimeline.rowSelections, 1);
    EXPECT_EQ(page.synced, 1);
    EXPECT_EQ(page.properties, 1);
    // The notifications switched off during the selection must be on again.
    EXPECT_TRUE(c->IsNotifying());
    // One object selected in the objects explorer: the pane is shown once.
    ctx.SelectObjectInObjectsExplorer(outside);
    EXPECT_EQ(
        std::count(page.shown.begin(), page.shown.end(), IContextEditorPage::kObjectsExplorerPane),
        1);
    // The objects pane follows each selection, making the row visible for its own explorer.
    EXPECT_EQ(page.syncedVisible, (std::vector<bool>{false, true}));
}

// An object without a resource still leads to a call with an empty row list, whereas an empty
// selection leads to no call.
TEST_F(OpsTest, RevealingResourcesShowsThePaneAndTheFirstResources) {
    CFakeMedia* a = AddMedia(0, 10);
    CFakeMedia* b = AddMedia(0, 10);
    selecting.selection = {a};
    ctx.RevealSelectedResources();
    ASSERT_EQ(page.shown, std::vector{IContextEditorPage::kResourcesPane});
    ASSERT_EQ(page.resourceRows.size(), 1u);
    EXPECT_TRUE(page.resourceRows[0].empty());
    b->res0 = Resource(3);
    selecting.selection = {a, b};
    ctx.RevealSelectedResources();
    EXPECT_EQ(page.shown.size(), 1u); // already shown
    ASSERT_EQ(page.resourceRows.size(), 2u);
    // Only b has a resource, so two selected objects give one row.
    EXPECT_EQ(page.resourceRows[1], std::vector<ResourceRef>{b->res0});
    // Nothing selected: only the pane.
    selecting.selection = {};
    ctx.RevealSelectedResources();
    EXPECT_EQ(page.resourceRows.size(), 2u);
}

// Selecting d, b, a yields the kept file twice: b's file is missing and drops out, and the
// repeated path is not merged.
TEST_F(OpsTest, OnlyExistingSourceFilesGoToTheFileManagerInSelectionOrder) {
    const std::string kept = (test::TestRoot() / "kept.wav").string();
    const std::string gone = (test::TestRoot() / "gone.wav").string();
    std::ofstream(kept) << "x";
    std::ofstream(gone) << "x";
    std::filesystem::remove(gone);
    auto fileResource = [](const std::string& path) {
        auto* r = new CResourceAudio(nullptr);
        r->m_strCachedFile = path;
        return ResourceRef::Attach(r);
    };
    CFakeMedia* a = AddMedia(0, 10);
    CFakeMedia* b = AddMedia(0, 10);
    CFakeMedia* d = AddMedia(0, 10);
    a->res0 = fileResource(kept);
    b->res0 = fileResource(gone);
    d->res0 = fileResource(kept);
    std::vector<std::vector<std::string>> calls;
    ctx.Ports.revealFiles = [&](const std::vector<std::string>& p) { calls.push_back(p); };
    selecting.selection = {d, b, a};
    ctx.ShowSelectedSourceFiles();
    // With nothing selected the port is still called, with an empty list.
    selecting.selection = {};
    ctx.ShowSelectedSourceFiles();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector{kept, kept}));
    EXPECT_TRUE(calls[1].empty());
}

} // namespace
} // namespace qc::editortest
