// Pasting into a scene's container: the shift to the cursor, unlocking, references among the
// pasted objects (within a scene, across scenes, after a partial paste), the locked scene and the
// names of pasted pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/container/ContainerTestSupport.h"

using namespace qc::objtest;
using namespace qc::containertest;

namespace {

// Gives each test a container wired to its own clipboard handler. Tests copy through the handler
// and paste through the container, so the two must be joined before the first Paste.
class PasteTest : public ContainerTest {
protected:
    CDiagramClipboardHandler handler;
    void SetUp() override {
        ContainerTest::SetUp();
        // Keeps the tests off the system clipboard, which other programs share and could change
        // between Copy and Paste.
        handler.SetUseSystemClipboard(false);
        c.SetClipboardHandler(&handler);
    }
    // The tests give each object a different start, because ByStart later tells the copies apart
    // by it.
    CRefObject* AddRef(int start) {
        auto* o = new CRefObject();
        o->SetStartAndDuration(start, 10);
        return Add(o);
    }
    // The top-level objects added since the count given.
    std::vector<CBaseObject*> AddedAfter(std::size_t count) {
        // Relies on new objects being appended to the top-level list. The count is capped at the
        // present size, so a list that has become shorter gives an empty result and not an
        // iterator past the end.
        std::vector<CBaseObject*> top = Top();
        return {top.begin() + std::ptrdiff_t(std::min(count, top.size())), top.end()};
    }
    // Works on its own copy of the list. std::sort does not keep the order of equal starts, so the
    // objects compared must start at different times.
    static std::vector<CBaseObject*> ByStart(std::vector<CBaseObject*> list) {
        std::sort(list.begin(), list.end(), [](CBaseObject* a, CBaseObject* b) {
            return a->GetStartTime() < b->GetStartTime();
        });
        return list;
    }
};

// The earliest copied object lands on the cursor and the other keeps its distance: starts 100 and
// 160 with the cursor at 400 give 400 and 460. Without the shift they stay at 100 and 160.
TEST_F(PasteTest, CopiesMoveToTheCursorAndComeOutUnlockedAndNotSelected) {
    CBaseObject* first = AddPlain(100, 10);
    CBaseObject* second = AddPlain(160, 10);
    first->SetUserLock(1);
    handler.SetSelectPasted(false);
    handler.Copy(&c, {first, second});
    c.SetCurrentTime(400, false);

    // Both rounds paste from the one Copy above, so the second also shows that pasting does not
    // use up what was copied.
    for (const auto& [shift, starts] :
         std::vector<std::pair<bool, std::vector<int>>>{{true, {400, 460}}, {false, {100, 160}}}) {
        handler.SetShiftToCursor(shift);
        const std::size_t before = Top().size();
        // Drops the events of the setup and of the round before, so the count below is that of
        // this paste alone.
        rec.events.clear();
        c.Paste();
        const std::vector<CBaseObject*> pasted = ByStart(AddedAfter(before));
        ASSERT_EQ(pasted.size(), 2u);
        EXPECT_EQ(pasted[0]->GetStartTime(), starts[0]) << shift;
        EXPECT_EQ(pasted[1]->GetStartTime(), starts[1]) << shift;
        for (CBaseObject* o : pasted) {
            EXPECT_EQ(o->GetUserLock(), 0);
            EXPECT_FALSE(o->IsSelected());
            EXPECT_NE(o->GetObjectId(), first->GetObjectId());
        }
        // One notice for the whole paste, after every object is in.
        EXPECT_EQ(rec.Count(kEventAdded), 1);
        EXPECT_TRUE(c.IsNotifying());
    }
    EXPECT_EQ(first->GetStartTime(), 100) << "the originals stay";
}

// Builds the chain a to b to outside and copies only a and b. That gives one reference inside the
// copied set and one that leaves it.
TEST_F(PasteTest, ReferencesFollowThePastedObjectsAndOutsideIdsDependOnTheScene) {
    CRefObject* a = AddRef(0);
    CRefObject* b = AddRef(10);
    CBaseObject* outside = AddPlain(20, 10);
    a->Set("Target", b->GetObjectId());
    b->Set("Target", outside->GetObjectId());
    handler.Copy(&c, {a, b});

    std::size_t before = Top().size();
    c.Paste();
    std::vector<CBaseObject*> pasted = ByStart(AddedAfter(before));
    ASSERT_EQ(pasted.size(), 2u);
    // The casts hold because only CRefObject instances were copied, and sorting by start puts the
    // copy of a before the copy of b.
    auto* a2 = static_cast<CRefObject*>(pasted[0]);
    auto* b2 = static_cast<CRefObject*>(pasted[1]);
    EXPECT_EQ(a2->Get("Target"), b2->GetObjectId()) << "between pasted objects: remapped";
    EXPECT_EQ(b2->Get("Target"), outside->GetObjectId()) << "outside, same scene: kept";
    EXPECT_EQ(a->Get("Target"), b->GetObjectId()) << "the original is untouched";

    // Into another scene: ids of objects that were not pasted name nothing there.
    CTestScene otherScene;
    CObjectsContainer other{&otherScene};
    // Sharing the handler is what lets the second container paste objects copied from the first.
    other.SetClipboardHandler(&handler);
    other.Paste();
    ASSERT_EQ(other.GetLayersCollection()->GetObjects().size(), 2u);
    std::vector<CBaseObject*> there = ByStart(other.GetLayersCollection()->GetObjects());
    EXPECT_EQ(static_cast<CRefObject*>(there[0])->Get("Target"), there[1]->GetObjectId());
    // The old id could belong to an unrelated object in this scene, so it is replaced by -1 and
    // not kept.
    EXPECT_EQ(static_cast<CRefObject*>(there[1])->Get("Target"), -1);
}

// Calls the fixing step directly with a hand-made partial paste: made stands for the copy of a,
// while b is listed as refused. The last argument tells whether ids outside the paste still count,
// as they do within one scene.
TEST_F(PasteTest, AfterAPartialPasteIdsOfRefusedCopiesBecomeMinusOne) {
    CRefObject* a = AddRef(0);
    CRefObject* b = AddRef(10);
    CRefObject* kept = AddRef(20);
    a->Set("Target", b->GetObjectId());
    kept->Set("Target", 0); // 0 names the object's own children: never remapped
    CRefObject* made = AddRef(30);
    made->Set("Target", b->GetObjectId());
    c.FixPastedReferences({{a, made}}, {b}, true);
    EXPECT_EQ(made->Get("Target"), -1);

    // An object neither pasted nor refused keeps its id when the last argument is true and turns
    // into -1 when it is false.
    made->Set("Target", kept->GetObjectId());
    c.FixPastedReferences({{a, made}}, {b}, true);
    EXPECT_EQ(made->Get("Target"), kept->GetObjectId());
    c.FixPastedReferences({{a, made}}, {b}, false);
    EXPECT_EQ(made->Get("Target"), -1);
    made->Set("Target", 0);
    c.FixPastedReferences({{a, made}}, {b}, false);
    EXPECT_EQ(made->Get("Target"), 0);
}

// The copy is made before locking, so the one paste is refused and the next, after unlocking,
// takes the same content.
TEST_F(PasteTest, ALockedSceneTakesNothingAndGroupsGetNumbersOfTheirOwn) {
    CBaseObject* a = AddPlain(0, 10);
    CBaseObject* b = AddPlain(10, 10);
    a->SetGroup(7);
    b->SetGroup(7);
    handler.Copy(&c, {a, b});
    c.SetLocked(true);
    // Serves twice: as the size that must not change under the lock, and as the place where the
    // pasted objects begin afterwards.
    const std::size_t before = Top().size();
    c.Paste();
    EXPECT_EQ(Top().size(), before);
    c.SetLocked(false);
    c.Paste();
    const std::vector<CBaseObject*> pasted = AddedAfter(before);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->GetGroup(), pasted[1]->GetGroup());
    // Copies that kept 7 would belong to the group of the originals.
    EXPECT_NE(pasted[0]->GetGroup(), 7);
    EXPECT_NE(pasted[0]->GetGroup(), 0);
}

// Numbering starts at 2 after the plain name, and gaps are filled: with "Image.png" and "Image
// 3.png" taken, the result is "Image 2.png".
TEST(PastedImageName, TheFirstFreeNameFromImagePngOn) {
    for (const auto& [taken, expected] : std::vector<std::pair<std::set<std::string>, std::string>>{
             {{}, "Image.png"},
             {{"Image.png"}, "Image 2.png"},
             {{"Image.png", "Image 2.png"}, "Image 3.png"},
             {{"Image 2.png"}, "Image.png"},
             {{"Image.png", "Image 3.png"}, "Image 2.png"}}) {
        EXPECT_EQ(CObjectsContainer::UniquePastedImageName(
                      [&](const std::string& name) { return taken.count(name) != 0; }),
                  expected);
    }
}

} // namespace
