/*
 * Checks the entity container and the context menu through their public calls, with real entities
 * and no mocks. Most tests fill a container with entities titled by number, act on it, then read
 * the z-order back as a string of titles. Ownership is checked in two ways: by reference counts,
 * and by a global count of live objects that a test must set to zero before relying on it. The
 * undo tests take a snapshot before a change, because a record holds the state to return to.
 */
#include "model/entities/DiagramEntityContainer.h"

#include <gtest/gtest.h>

namespace {

using Ref = MyMem::TRefPtr<CDiagramEntity>;

// The new entity carries one reference, which belongs to the caller until Add takes it over. An
// entity that is never added needs another owner, such as Ref::Attach.
CDiagramEntity* MakeEntity(double l, double t, double r, double b, const std::string& title = {}) {
    auto* e = new CDiagramEntity;
    e->SetRect(l, t, r, b);
    e->SetTitle(title);
    return e;
}

// Counts the entities alive, to see what a container releases.
int g_alive = 0;
// An instance leaves the count only when its last reference goes, so the count shows real
// destruction and not mere removal from a container.
class CountedEntity : public CDiagramEntity {
public:
    CountedEntity() { ++g_alive; }
    ~CountedEntity() override { --g_alive; }
};

// A container of n entities titled "0", "1", ... with the modified flag cleared.
struct Filled {
    CDiagramEntityContainer c;
    // Borrowed pointers, indexed by original position and so by title. The container holds the
    // reference, so an entry must not be used once its entity has been removed or replaced by an
    // undo.
    std::vector<CDiagramEntity*> e;
    explicit Filled(int n) {
        for (int i = 0; i < n; ++i) {
            e.push_back(MakeEntity(i, i, i + 10, i + 10, std::to_string(i)));
            c.Add(e.back());
        }
        // Add sets the modified flag, so it is cleared here to let a test see whether its own
        // action sets it.
        c.SetModified(0);
    }
    // Joins the titles from bottom to top. With one-character titles each position in the string
    // is a z-order index: "120" means entity 0 is on top.
    std::string Order() const {
        std::string s;
        for (int i = 0; i < c.GetSize(); ++i)
            s += c.GetAt(i)->GetTitle();
        return s;
    }
};

TEST(DiagramEntityContainer, ZOrderMoves) {
    struct Case {
        const char* move;
        int entity;
        const char* order;
        bool modified;
    };
    // Up and Down swap with one neighbour and leave the flag alone at the end of the order. Front
    // and Bottom set the flag even when the entity is already there, as with Front on entity 2.
    // Front on entity 0 gives "120": the others keep their relative order.
    const Case cases[] = {
        {"Up", 2, "012", false},    {"Down", 0, "012", false},  {"Up", 0, "102", true},
        {"Down", 2, "021", true},   {"Front", 2, "012", true},  {"Front", 0, "120", true},
        {"Bottom", 2, "201", true}, {"Bottom", 0, "012", true},
    };
    for (const Case& k : cases) {
        Filled f(3);
        CDiagramEntity* x = f.e[std::size_t(k.entity)];
        const std::string move = k.move;
        if (move == "Up")
            f.c.Up(x);
        if (move == "Down")
            f.c.Down(x);
        if (move == "Front")
            f.c.Front(x);
        if (move == "Bottom")
            f.c.Bottom(x);
        EXPECT_EQ(f.Order(), k.order) << k.move << k.entity;
        EXPECT_EQ(f.c.IsModified(), k.modified) << k.move << k.entity;
    }
}

TEST(DiagramEntityContainer, EntitiesNotHeldAndBadIndexesChangeNothing) {
    Filled f(3);
    // Attach takes over the creation reference without adding one, so the count of 1 checked at
    // the end proves that no call kept or released a reference.
    Ref stranger = Ref::Attach(MakeEntity(0, 0, 1, 1, "x"));
    f.c.Up(stranger.Get());
    f.c.Down(stranger.Get());
    f.c.Front(stranger.Get());
    f.c.Bottom(stranger.Get());
    f.c.Duplicate(stranger.Get());
    EXPECT_EQ(f.c.Remove(stranger.Get()), -1);
    // With three entities the valid indexes are 0 to 2, so 3 is the first one past the end.
    f.c.Swap(0, 3);
    f.c.Swap(-1, 1);
    f.c.SelectAt(5, 1);
    EXPECT_EQ(f.c.GetAt(-1), nullptr);
    EXPECT_EQ(f.c.GetAt(3), nullptr);
    EXPECT_EQ(f.c.RemoveAt(3), nullptr);
    // A refused SetAt must not take over the reference, since the caller still owns the entity.
    EXPECT_EQ(f.c.SetAt(3, stranger.Get()), nullptr);
    EXPECT_EQ(f.Order(), "012");
    EXPECT_FALSE(f.c.IsModified());
    EXPECT_EQ(stranger->GetRefCount(), 1);
    EXPECT_EQ(f.c.IndexOf(f.e[2]), 2);
}

TEST(DiagramEntityContainer, AddTakesTheReferenceAndRemovalReleasesAndDetaches) {
    g_alive = 0;
    {
        CDiagramEntityContainer c;
        EXPECT_FALSE(c.IsModified());
        c.RemoveAll();
        EXPECT_FALSE(c.IsModified()); // nothing to remove

        auto* a = new CountedEntity;
        auto* b = new CountedEntity;
        auto* d = new CountedEntity;
        c.Add(a);
        c.Add(b);
        c.Add(d);
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(a->GetParent(), &c);
        EXPECT_TRUE(c.IsModified());

        // Another holder keeps b: after removal it no longer points at the container.
        Ref kept = Ref::Assign(b);
        // Cleared because the adds set it; otherwise the check after Remove would prove nothing.
        c.SetModified(0);
        EXPECT_EQ(c.Remove(b), 1);
        EXPECT_TRUE(c.IsModified());
        EXPECT_EQ(g_alive, 3);
        EXPECT_EQ(b->GetParent(), nullptr);
        EXPECT_EQ(b->GetRefCount(), 1);
        kept.Reset();
        EXPECT_EQ(g_alive, 2);

        a->Select(1);
        // Only a is selected, so d is what remains; the container's destructor releases it at the
        // end of the block.
        c.RemoveAllSelected();
        EXPECT_EQ(c.GetSize(), 1);
        EXPECT_EQ(g_alive, 1);
    }
    EXPECT_EQ(g_alive, 0);
}

// Groups and links draw from one counter: the first group gets n, the second n + 1 and the link n
// + 2. Group and link are separate fields, so ungrouping clears the one and keeps the other, and
// only for selected entities.
TEST(DiagramEntityContainer, GroupNumbersRunOn) {
    Filled f(4);
    f.e[0]->Select(1);
    f.e[1]->Select(1);
    f.c.Group();
    const int n = f.e[0]->GetGroup();
    EXPECT_GT(n, 0);
    EXPECT_EQ(f.e[1]->GetGroup(), n);
    // Without this, entities 0 and 1 would still be selected and would join the second group.
    f.c.UnselectAll();
    f.e[2]->Select(1);
    f.c.Group();
    EXPECT_EQ(f.e[2]->GetGroup(), n + 1);
    f.c.Group(true);
    EXPECT_EQ(f.e[2]->GetLink(), n + 2);
    EXPECT_EQ(f.e[2]->GetGroup(), n + 1);
    f.c.Ungroup();
    EXPECT_EQ(f.e[2]->GetGroup(), 0);
    EXPECT_EQ(f.e[2]->GetLink(), n + 2);
    EXPECT_EQ(f.e[0]->GetGroup(), n);
    EXPECT_EQ(f.e[3]->GetGroup(), 0);
}

TEST(DiagramEntityContainer, DuplicateAddsAMovedCloneOnTop) {
    CDiagramEntityContainer c;
    CDiagramEntity* a = MakeEntity(0, 0, 100, 50, "a");
    a->SetGroup(6);
    c.Add(a);
    // A second entity above a shows that the clone goes to the top, at index 2, and not just above
    // its source at index 1.
    c.Add(MakeEntity(5, 5, 6, 6, "b"));
    c.Duplicate(a);
    ASSERT_EQ(c.GetSize(), 3);
    CDiagramEntity* clone = c.GetAt(2);
    EXPECT_NE(clone, a);
    // The clone is shifted by 10 in both directions: 0,0,100,50 becomes 10,10,110,60.
    EXPECT_EQ(clone->GetRectF(), (CRectD{10, 10, 110, 60}));
    EXPECT_EQ(clone->GetTitle(), "a");
    EXPECT_EQ(clone->GetGroup(), 6);
    EXPECT_EQ(a->GetRectF(), (CRectD{0, 0, 100, 50}));
}

TEST(DiagramEntityContainer, MessagesStopAtTheFirstEntityThatActs) {
    Filled f(4);
    for (int i = 1; i < 4; ++i)
        f.e[std::size_t(i)]->Select(1);
    f.c.SendMessageToObjects(CMD_COPY, true, nullptr, nullptr, true);
    // The container starts without a stored handler; copying stores the embedded one. Fetched
    // before the message, this pointer would be null.
    const auto& copies = f.c.GetClipboardHandler()->GetData();
    ASSERT_EQ(copies.size(), 1u);
    // Three entities are selected but one copy exists, titled "1": the walk goes from the bottom
    // up and ends at the first that acts.
    EXPECT_EQ(copies[0]->GetTitle(), "1");
    EXPECT_TRUE(f.c.IsModified());

    // Cutting through a message removes the entity during the walk.
    Filled g(3);
    g.e[0]->Select(1);
    g.c.SendMessageToObjects(CMD_CUT, false, nullptr, nullptr, false);
    EXPECT_EQ(g.Order(), "12");
    EXPECT_TRUE(g.c.IsPasteAvailable());
}

TEST(DiagramEntityContainer, PaperHeader) {
    struct Case {
        const char* text;
        bool ok;
        SIZE size;
    };
    // The size 7,8 set before parsing shows that a rejected text leaves the paper size untouched.
    // Spaces around the parts are accepted, but exactly two numbers are needed.
    const Case cases[] = {
        {"paper:640,480;", true, {640, 480}},
        {" paper : 1,2; ", true, {1, 2}},
        {"paper:640;", false, {7, 8}},
        {"page:1,2;", false, {7, 8}},
        {"paper:1:2,3;", false, {7, 8}},
        {"paper:1,2,3;", false, {7, 8}},
        {"", false, {7, 8}},
    };
    for (const Case& k : cases) {
        CDiagramEntityContainer c;
        c.SetVirtualSize(SIZE{7, 8});
        EXPECT_EQ(c.FromString(k.text), k.ok) << k.text;
        EXPECT_EQ(c.GetVirtualSize(), k.size) << k.text;
    }
    CDiagramEntityContainer c;
    c.SetVirtualSize(SIZE{1920, 1080});
    EXPECT_EQ(c.GetString(), "paper:1920,1080;");
}

TEST(DiagramEntityContainer, PasteEntitiesPutsTheCopiesAtThePoint) {
    // Declared before the containers so that it outlives them, as they keep only a plain pointer
    // to it. Sharing it lets one container paste what was copied from the other.
    CDiagramClipboardHandler handler;
    CDiagramEntityContainer source(&handler);
    CDiagramEntity* a = MakeEntity(30, 50, 60, 70, "a");
    CDiagramEntity* b = MakeEntity(45, 40, 55, 45, "b");
    source.Add(a);
    source.Add(b);
    a->SetUserLock(1); // copied locked: pasted unlocked and unselected
    b->Select(1);
    handler.Copy(&source, {a, b});
    ASSERT_EQ(handler.GetData().size(), 2u);
    {
        CDiagramEntityContainer target(&handler);
        target.PasteEntities(POINT{100, 100});
        ASSERT_EQ(target.GetSize(), 2);
        // The shift comes from the common top-left of the copies: left 30 from a and top 40 from
        // b. Reaching 100,100 takes 70 and 60, so a moves from 30,50 to 100,110 and b from 45,40
        // to 115,100.
        EXPECT_EQ(target.GetAt(0)->GetRectF(), (CRectD{100, 110, 130, 130}));
        EXPECT_EQ(target.GetAt(1)->GetRectF(), (CRectD{115, 100, 125, 105}));
        EXPECT_EQ(target.GetAt(0)->GetUserLock(), 0);
        EXPECT_FALSE(target.GetAt(0)->IsSelected());
        EXPECT_TRUE(target.GetAt(1)->IsSelected());
        EXPECT_EQ(target.GetAt(0)->GetParent(), &target);
    }
    // The copies stay for further pastes and do not point at the container that went away.
    for (CDiagramEntity* copy : handler.GetData())
        EXPECT_EQ(copy->GetParent(), nullptr);
    source.Paste();
    EXPECT_EQ(source.GetSize(), 4);

    // Without a stored handler nothing happens.
    CDiagramEntityContainer bare;
    bare.PasteEntities(POINT{1, 1});
    // This must come before IsPasteAvailable, which stores the embedded handler as a side effect.
    EXPECT_EQ(bare.GetClipboardHandler(), nullptr);
    EXPECT_FALSE(bare.IsPasteAvailable());
    EXPECT_NE(bare.GetClipboardHandler(), nullptr); // the embedded handler, now stored
}

TEST(DiagramEntityContainer, ContentExtent) {
    CDiagramEntityContainer c;
    EXPECT_EQ(c.GetContentOrigin(), (POINT{2000, 2000}));
    // With no entities the start values remain: the largest edge 0 minus the origin 2000 gives
    // -2000. Callers must expect a negative size for an empty container.
    EXPECT_EQ(c.GetContentSize(), (SIZE{-2000, -2000}));
    c.Add(MakeEntity(-10.4, 20, 300, 40));
    c.Add(MakeEntity(50, 5.6, 60, 500.5));
    // Left comes from the first entity and top from the second. Values are rounded to the nearest
    // integer: -10.4 gives -10 and 5.6 gives 6.
    EXPECT_EQ(c.GetContentOrigin(), (POINT{-10, 6}));
    EXPECT_EQ(c.GetContentSize(), (SIZE{310, 495}));
}

TEST(DiagramEntityContainer, ContextMenuFollowsTheEditor) {
    struct Editor : IDiagramEditor {
        bool selection = false;
        CDiagramEntityContainer* container = nullptr;
        bool ShowsRotationMarkers() const override { return false; }
        bool HasSelection() const override { return selection; }
        CDiagramEntityContainer* GetDiagramEntityContainer() const override { return container; }
    } editor;
    CDiagramMenu menu;
    auto items = menu.Show(&editor);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].id, 57635);
    EXPECT_EQ(items[1].id, 57634);
    EXPECT_EQ(items[2].id, 57637);
    EXPECT_EQ(items[3].id, 0);
    // The editor has neither a selection nor a container yet, so Paste is disabled as well.
    EXPECT_FALSE(items[0].enabled || items[1].enabled || items[2].enabled);
    Filled f(1);
    // Fills the container's clipboard handler, which is what Paste depends on; Cut and Copy follow
    // the selection.
    f.c.Copy(f.e[0]);
    editor.selection = true;
    editor.container = &f.c;
    items = menu.Show(&editor);
    EXPECT_TRUE(items[0].enabled && items[1].enabled && items[2].enabled);
}

// ---- undo
// ----------------------------------------------------------------------------------------------

TEST(DiagramEntityContainerUndo, LimitZeroRecordsNothing) {
    // The undo limit is 0 until set, so a container records no steps by default.
    Filled f(2);
    f.c.Snapshot(CUndoInfo("Undo objects moved", UNDO_MOVE_OBJECTS));
    EXPECT_FALSE(f.c.CanUndo());
    f.c.Undo();
    EXPECT_EQ(f.Order(), "01");
}

TEST(DiagramEntityContainerUndo, TheLimitDropsTheOldestRecords) {
    Filled f(0);
    f.c.SetUndoLimit(3);
    for (int i = 0; i < 4; ++i) {
        // Taken before the add, so "step 1" holds the state "0" and "step 3" holds "012". The
        // fourth snapshot exceeds the limit of 3 and drops "step 0", the empty state.
        f.c.Snapshot(CUndoInfo("step " + std::to_string(i), UNDO_GENERAL));
        f.c.Add(MakeEntity(0, 0, 1, 1, std::to_string(i)));
    }
    ASSERT_EQ(f.c.GetUndoCount(), 3);
    EXPECT_EQ(f.c.GetUndoStack()[0]->m_Text, "step 1");
    EXPECT_EQ(f.c.GetUndoStack()[2]->m_Text, "step 3");
    for (int i = 0; i < 3; ++i)
        f.c.Undo();
    EXPECT_EQ(f.Order(), "0"); // the empty first state is gone
    EXPECT_FALSE(f.c.CanUndo());
    EXPECT_EQ(f.c.GetRedoCount(), 3);
    f.c.Redo();
    EXPECT_EQ(f.Order(), "01");
    // Undo and redo move a step from one stack to the other: after three undos and one redo there
    // are 1 and 2.
    EXPECT_EQ(f.c.GetUndoCount() + f.c.GetRedoCount(), 3);

    // No limit.
    Filled g(0);
    // A negative limit means unlimited, in contrast to 0, which records nothing.
    g.c.SetUndoLimit(-1);
    for (int i = 0; i < 150; ++i)
        g.c.Snapshot();
    EXPECT_EQ(g.c.GetUndoCount(), 150);
}

TEST(DiagramEntityContainerUndo, UndoRedoRestoresEntitiesPaperAndSelection) {
    g_alive = 0;
    Filled f(2);
    f.c.SetUndoLimit(100);
    f.c.SetVirtualSize(SIZE{640, 480});
    f.e[1]->Select(1);
    f.c.Snapshot(CUndoInfo("Undo objects moved", UNDO_MOVE_OBJECTS));
    f.e[0]->MoveRect(50, 0);
    f.c.UnselectAll();
    f.c.Add(new CountedEntity);
    f.c.SetVirtualSize(SIZE{1280, 720});
    EXPECT_EQ(g_alive, 1);

    f.c.Undo();
    EXPECT_EQ(g_alive, 0); // the entity added after the snapshot is released
    // Undo puts copies in place of the entities, so from here on they are read through GetAt and
    // not through f.e.
    ASSERT_EQ(f.c.GetSize(), 2);
    EXPECT_EQ(f.c.GetVirtualSize(), (SIZE{640, 480}));
    EXPECT_EQ(f.c.GetAt(0)->GetRectF(), (CRectD{0, 0, 10, 10}));
    EXPECT_FALSE(f.c.GetAt(0)->IsSelected());
    EXPECT_TRUE(f.c.GetAt(1)->IsSelected());
    EXPECT_EQ(f.c.GetAt(1)->GetParent(), &f.c);
    EXPECT_TRUE(f.c.CanRedo());

    f.c.Redo();
    // The third entity returns although the counted object was destroyed: the redo record held its
    // own clone.
    ASSERT_EQ(f.c.GetSize(), 3);
    EXPECT_EQ(f.c.GetVirtualSize(), (SIZE{1280, 720}));
    EXPECT_EQ(f.c.GetAt(0)->GetRectF(), (CRectD{50, 0, 60, 10}));
    EXPECT_FALSE(f.c.GetAt(1)->IsSelected());
    EXPECT_TRUE(f.c.CanUndo());
    EXPECT_FALSE(f.c.CanRedo());

    // A new snapshot after an undo voids the redo stack.
    f.c.Undo();
    EXPECT_TRUE(f.c.CanRedo());
    f.c.Snapshot();
    EXPECT_FALSE(f.c.CanRedo());
}

TEST(DiagramEntityContainerUndo, DiscardingUndoSkipsTheRedoStack) {
    Filled f(1);
    f.c.SetUndoLimit(5);
    f.c.Snapshot();
    f.c.Add(MakeEntity(0, 0, 1, 1, "x"));
    f.c.Snapshot();
    f.c.Add(MakeEntity(0, 0, 1, 1, "y"));
    // Discarding restores the snapshot "0x" but does not save the current state "0xy" for redo.
    f.c.Undo(true);
    EXPECT_EQ(f.Order(), "0x");
    EXPECT_FALSE(f.c.CanRedo());
    f.c.DiscardLastUndo();
    EXPECT_FALSE(f.c.CanUndo());
    // The stack is already empty; this call and the Redo after it must change nothing.
    f.c.DiscardLastUndo();
    f.c.Redo();
    EXPECT_EQ(f.Order(), "0x");
}

TEST(DiagramEntityContainerUndo, RecordsReleaseTheirCopies) {
    g_alive = 0;
    {
        CDiagramEntityContainer c;
        c.SetUndoLimit(2);
        c.Add(new CountedEntity);
        c.Snapshot(); // base clones are plain entities: only the original is counted
        EXPECT_EQ(g_alive, 1);
        c.ClearUndo();
        EXPECT_FALSE(c.CanUndo());
    }
    EXPECT_EQ(g_alive, 0);

    auto item = std::make_unique<CUndoItem>("caption");
    auto* copy = new CountedEntity;
    // The record takes over the creation reference of what is put in its lists, so destroying it
    // must release the entity and layer copies alike.
    item->m_EntityCopies.push_back(copy);
    item->m_LayerCopies.push_back(new CountedEntity);
    EXPECT_EQ(g_alive, 2);
    item.reset();
    EXPECT_EQ(g_alive, 0);
}

} // namespace
