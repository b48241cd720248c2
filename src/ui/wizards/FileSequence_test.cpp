// The arithmetic of the files sequence wizards on plain objects: lengths typed in, which files are
// tried as pictures first, the strip's order operations, the newer wizard's rebuild with its mixes
// and closing rectangle, the older wizard's transition records and rebuild, the spreading and
// random choice of transitions, and the pieces of a video split at its markers.

#include <gtest/gtest.h>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "model/project/TransitionProject.h"
#include "ui/wizards/FileSequence.h"

namespace qc::ui::sequence {
namespace {

// The object type number SetUp registers with the factory; creating it yields a plain
// CDrawableObject.
constexpr int kRectangle = 11;

// Each test gets its own project at 25 fps with one empty scene, so one frame is 40 ms and the
// lengths below are frame counts at that rate.
class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        project::InstallSceneFactory();
        CObjectFactory::Instance().Register(
            kRectangle, [] { return static_cast<CBaseObject*>(new CDrawableObject()); });
        project->SetFrameRate(25);
        project->SetResolution(320, 240);
        scene = project::CScene::CreateEmpty(project.Get(), 0);
        c = scene->GetContainer();
    }
    // Adds an object to the scene and appends it to the list that the rebuilds take. Each one
    // starts at 0, so any other start time seen later was set by a rebuild. The local reference
    // ends here, and the returned raw pointer relies on the container keeping the object.
    CBaseObject* Frame(int length, int in = 0, int out = 0) {
        ObjectRef o = ObjectRef::Attach(new CDrawableObject());
        o->AddKindFlags(kObjHoldsChildren | kObjAcceptsEffects);
        o->SetStartAndDuration(0, length, false);
        c->Add(o.Get(), -1);
        o->SetMix(in, out);
        // Only the outgoing side gets a transition. A left transition found on a frame after a
        // rebuild must therefore have come from its predecessor.
        if (out > 0)
            o->SetMixTransitions(std::nullopt, Transition(), {}, "fade");
        frames.push_back(o.Get());
        return o.Get();
    }
    // A transition project: one scene holding the transition's root object.
    TransitionRef Transition() {
        project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
        auto* s = dynamic_cast<project::CScene*>(p->AddNewScene().Get());
        ObjectRef root = ObjectRef::Attach(new CDrawableObject());
        root->AddKindFlags(kObjHoldsChildren);
        root->SetStartAndDuration(0, 25, false);
        s->GetContainer()->Add(root.Get(), -1);
        return project::CTransitionProject::Wrap(p);
    }
    // Counts top-level objects only, including a closing rectangle, but not effects placed inside
    // frames.
    int Top() const { return int(c->GetLayersCollection()->GetObjects().size()); }

    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project::SceneHandle scene;
    CObjectsContainer* c = nullptr;
    // Holds raw pointers in playing order. Clearing the list leaves the objects in the scene, so
    // tests that need an empty scene remove them from the container as well.
    Frames frames;
};

TEST(SequenceText, LengthsTypedInBecomeWholeFramesUp) {
    // A part of a frame counts as a whole one: 250 ms is 6.25 frames and gives 7, 40 ms is exactly
    // 1, and 41 ms already gives 2. Zero, negative and unreadable input all give 0. With the time
    // flag set, the text is read as a time code, so 2 s becomes 50.
    struct Case {
        const char* text;
        bool time;
        int frames;
    } cases[] = {
        {"250", false, 7}, // 250 ms at 25 fps
        {"40", false, 1},           {"41", false, 2},   {"0", false, 0}, {"-1", false, 0},
        {"abc", false, 0},          {"1e12", false, 0}, // beyond the longest length: refused
        {"00:00:02.000", true, 50},
    };
    for (const Case& k : cases)
        EXPECT_EQ(DurationFromText(k.text, k.time, 25), k.frames) << k.text;
    // 5000 ms at 29.97 fps is 149.85 frames, rounded up to 150. A frame rate of zero gives 0
    // instead of a division by zero.
    EXPECT_EQ(MsToFrames(5000, 29.97), 150);
    EXPECT_EQ(MsToFrames(1000, 0), 0);
}

TEST(SequenceText, PicturesAreTriedFirstByTheFilterText) {
    // Case does not matter, and a path without an extension still counts as a picture.
    struct Case {
        const char* path;
        bool image;
    } cases[] = {{"/m/x.JPG", true}, {"/m/noextension", true}, {"/m/y.r", true},
                 {"/m/a.png", true}, {"/m/a.mp4", false},      {"/m/a.mkv", false}};
    for (const Case& k : cases)
        EXPECT_EQ(TriedAsImageFirst(k.path), k.image) << k.path;
    EXPECT_NE(VideoAndImageFilterText().find("All Video and Image Files|*.avi;"),
              std::string::npos);
    // The doubled bar closes the list of description and pattern pairs, as a Windows file dialog
    // filter expects.
    EXPECT_TRUE(VideoAndImageFilterText().ends_with("|All Files (*.*)|*.*||"));
}

TEST(SequenceOrder, MovesKeepOrderAndStopAtSelectedNeighbours) {
    CBaseObject o[5];
    // Turns each pointer into a letter by its place in the array o, so an order reads as a word
    // and a to e is the starting order.
    auto names = [&](const Frames& f) {
        std::string s;
        for (CBaseObject* p : f)
            s += char('a' + (p - o));
        return s;
    };
    // Forward means towards the start of the list. With a and b selected nothing moves: a is at
    // the edge and b is stopped by its selected neighbour. Moves to either end keep the list's
    // order, not the order of selection, so selecting d then b still gives b before d.
    struct Case {
        std::vector<int> selected;
        Move how;
        const char* after;
    } cases[] = {
        {{0}, Move::Forward, "abcde"},     {{1, 2}, Move::Forward, "bcade"},
        {{0, 1}, Move::Forward, "abcde"},  {{4}, Move::Backward, "abcde"},
        {{2, 3}, Move::Backward, "abecd"}, {{3, 1}, Move::ToBegin, "bdace"},
        {{1, 3}, Move::ToEnd, "acebd"},
    };
    for (const Case& k : cases) {
        Frames items{&o[0], &o[1], &o[2], &o[3], &o[4]}, sel;
        for (int i : k.selected)
            sel.push_back(&o[i]);
        MoveFrames(items, sel, k.how);
        EXPECT_EQ(names(items), k.after);
    }
    Frames items{&o[0], &o[1], &o[2], &o[3], &o[4]};
    // Taking a and b out leaves cde; the target d stays ahead of them, giving cdabe. The next drag
    // starts from this result, not from abcde.
    DragFrames(items, {&o[0], &o[1]}, &o[1], &o[3]); // dragged right: target first
    EXPECT_EQ(names(items), "cdabe");
    DragFrames(items, {&o[4]}, &o[4], &o[2]); // dragged left: before the target
    EXPECT_EQ(names(items), "ecdab");
}

TEST_F(SequenceTest, NewRebuildOverlapsByMixOutsAndEndsOnARectangle) {
    for (int i = 0; i < 3; ++i)
        Frame(100, 0, 25);
    // Carries the rectangle's id from one rebuild to the next, so the same object has to be passed
    // again for the old rectangle to be found.
    NewRebuild state;
    state.frameWidth = 320;
    state.frameHeight = 240;
    // Each frame starts 25 before the previous one ends: 0, 75, 150, with the last ending at 250.
    // The rectangle starts at 225 to cover the last mix-out and runs 26 frames, one past the end,
    // which makes 251.
    EXPECT_EQ(RebuildNewStyle(*c, frames, state), 251);
    EXPECT_EQ(frames[0]->GetStartTime(), 0);
    EXPECT_EQ(frames[1]->GetStartTime(), 75);
    EXPECT_EQ(frames[2]->GetStartTime(), 150);
    EXPECT_EQ(frames[0]->GetLeftMix(), 0);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(frames[std::size_t(i)]->GetLeftMix(), 25);
        EXPECT_TRUE(frames[std::size_t(i)]->GetMixSettings()->LeftTransition);
        EXPECT_EQ(frames[std::size_t(i)]->GetMixSettings()->LeftName, "fade");
    }
    CBaseObject* tail = c->FindObjectByID(state.tailId);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->GetStartTime(), 225);
    EXPECT_EQ(tail->GetDuration(), 26);
    EXPECT_EQ(tail->GetLeftMix(), 25);
    EXPECT_EQ(tail->GetCreationSource(), 1);
    EXPECT_EQ(Top(), 4);
    // Again: the old rectangle goes first, so the counts agree and one rectangle stays.
    const int oldTail = state.tailId;
    EXPECT_EQ(RebuildNewStyle(*c, frames, state), 251);
    EXPECT_FALSE(state.mismatch);
    // The first rectangle's id no longer resolves, so the id must be read from the state again
    // after every rebuild.
    EXPECT_EQ(c->FindObjectByID(oldTail), nullptr);
    EXPECT_EQ(Top(), 4);
    // Nothing left: total 0, no rectangle.
    frames.clear();
    // Loops over a copy because Remove changes the collection being walked. The rectangle is left
    // in place, so the empty scene below shows that the rebuild itself removed it.
    for (CBaseObject* o : std::vector<CBaseObject*>(c->GetLayersCollection()->GetObjects()))
        if (o->GetObjectId() != state.tailId)
            c->Remove(o);
    EXPECT_EQ(RebuildNewStyle(*c, frames, state), 0);
    EXPECT_EQ(Top(), 0);
}

TEST_F(SequenceTest, MixesAreCutToTheFramesTheyMeet) {
    // A 30-frame frame receiving 25 keeps it; its own mix-out of 20 becomes 5.
    Frame(100, 0, 25);
    CBaseObject* b = Frame(30, 0, 20);
    Frame(100);
    NewRebuild state;
    RebuildNewStyle(*c, frames, state);
    // The mix-in is served first and the mix-out gets what remains: 30 − 25 = 5.
    EXPECT_EQ(b->GetLeftMix(), 25);
    EXPECT_EQ(b->GetRightMix(), 5);
    // A 20-frame frame after a mix-out of 25: mix-in 19, no mix-out, the predecessor's 19.
    frames.clear();
    CBaseObject* p = Frame(100, 0, 25);
    CBaseObject* s = Frame(20);
    RebuildNewStyle(*c, frames, state);
    // A mix-in can take at most the frame's length less one, here 20 − 1. The predecessor's
    // mix-out shrinks to the same 19, so the second frame starts at 100 − 19 = 81.
    EXPECT_EQ(s->GetLeftMix(), 19);
    EXPECT_EQ(s->GetRightMix(), 0);
    EXPECT_EQ(p->GetRightMix(), 19);
    EXPECT_EQ(s->GetStartTime(), 81);
}

TEST_F(SequenceTest, OutgoingTransitionLengthFitsTheFrame) {
    struct Case {
        // A mix-out already set is kept (12), while 0 takes the default of 25. The result is
        // capped at the length less one: 20 frames allow 19, and a single frame allows none.
        int length, mixOut, expected;
    } cases[] = {{20, 0, 19}, {100, 12, 12}, {100, 0, 25}, {1, 0, 0}};
    for (const Case& k : cases) {
        CBaseObject* f = Frame(k.length, 0, 0);
        f->SetMix(std::nullopt, k.mixOut);
        SetOutgoingTransition(f, Transition(), "uid", 25);
        EXPECT_EQ(f->GetRightMix(), k.expected) << k.length << " " << k.mixOut;
        EXPECT_EQ(f->GetMixSettings()->RightName, "uid");
    }
    ClearMix(frames[0]);
    EXPECT_EQ(frames[0]->GetRightMix(), 0);
    EXPECT_FALSE(frames[0]->GetMixSettings()->RightTransition);
}

// A transition scene: objects at (start, length) with one effect of the given length each.
class RecordTest : public SequenceTest {
protected:
    // The title becomes the record's identifier. An effect length of 0 leaves that object without
    // an effect.
    project::CScene* TransitionScene(int s0, int l0, int e0, int s1, int l1, int e1) {
        project::SceneRef s = pool->AddNewScene();
        auto* scene = dynamic_cast<project::CScene*>(s.Get());
        scene->SetTitle("cross");
        CObjectsContainer* tc = scene->GetContainer();
        for (auto [start, length, effect] : {std::tuple{s0, l0, e0}, std::tuple{s1, l1, e1}}) {
            ObjectRef o = ObjectRef::Attach(new CDrawableObject());
            o->AddKindFlags(kObjHoldsChildren | kObjAcceptsEffects);
            o->SetStartAndDuration(start, length, false);
            tc->Add(o.Get(), -1);
            if (effect > 0) {
                // While an object is active, Add puts the effect inside it. Clearing the active
                // object afterwards sends the next object to the top level again.
                tc->SetActiveObject(o.Get(), false, false);
                ObjectRef e = ObjectRef::Attach(new CBaseObject());
                e->AddKindFlags(kObjEffect);
                e->SetStartAndDuration(0, effect, false);
                tc->Add(e.Get(), -1);
                tc->SetActiveObject(nullptr, false, false);
            }
        }
        return scene;
    }
    // Counts only children whose creation source is 1, the mark that rebuilds put on what they
    // generate.
    int CopiesIn(CBaseObject* f) {
        int n = 0;
        for (CBaseObject* child : f->GetChildren().GetObjects())
            n += child->GetCreationSource() == 1;
        return n;
    }
    project::ProjectRef pool = project::CProject::CreateNew(nullptr, false);
};

TEST_F(RecordTest, RecordsCopyTheEffectsScaledByTheRates) {
    project::CScene* scene = TransitionScene(0, 40, 40, 20, 40, 40);
    CBaseObject* f = Frame(100);
    // The factor 0.5 halves every time: the objects become 0 to 20 and 10 to 30, so they overlap
    // by 10. The frame has no stored effect length yet, so the last argument, 25, is used.
    std::unique_ptr<TransitionRecord> r = BuildTransitionRecord(f, *scene, 0.5, 25);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->swapped, 1);
    EXPECT_EQ(r->overlap, 10);
    ASSERT_EQ(r->outgoing.size(), 1u);
    EXPECT_EQ(r->outgoing[0]->GetDuration(), 20);
    EXPECT_EQ(r->naturalLength, 30); // 20 + 20 − 10
    EXPECT_EQ(r->storedLength, 25);
    EXPECT_EQ(r->identifier, "cross");
    // A length stored on the frame takes precedence over the default of 25.
    SetEffectFields(f, "cross", 12);
    EXPECT_EQ(BuildTransitionRecord(f, *scene, 1.0, 25)->storedLength, 12);
    // Fewer than two objects: no record.
    project::SceneRef lonely = pool->AddNewScene();
    // The result is null here, so callers must test it before use.
    EXPECT_FALSE(BuildTransitionRecord(f, *dynamic_cast<project::CScene*>(lonely.Get()), 1, 25));
}

TEST_F(RecordTest, OlderRebuildOverlapsAndPlacesTheEffectCopies) {
    struct Case {
        // Stored length over natural length, set to 40 below, scales both the overlap and the
        // effects. With 40 the overlap stays 20 and the second frame starts at 80; with 20 the
        // overlap halves to 10, the start is 90 and the effects last 20.
        int stored, second, effectLength, total;
    } cases[] = {{40, 80, 40, 180}, {20, 90, 20, 190}};
    for (const Case& k : cases) {
        frames.clear();
        for (CBaseObject* o : std::vector<CBaseObject*>(c->GetLayersCollection()->GetObjects()))
            c->Remove(o);
        CBaseObject* a = Frame(100);
        CBaseObject* b = Frame(100);
        Records records;
        records[a] = BuildTransitionRecord(a, *TransitionScene(0, 60, 40, 40, 60, 40), 1.0, 25);
        ASSERT_EQ(records[a]->overlap, 20);
        // Effect lengths count here, not object lengths: 40 + 40 − 20 = 60, where the 60-frame
        // objects would give 100.
        ASSERT_EQ(records[a]->naturalLength, 60);
        records[a]->naturalLength = 40;
        records[a]->storedLength = k.stored;
        // The second pass must give the same result, with the earlier effect copies replaced and
        // not added to.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(RebuildOldStyle(*c, frames, records), k.total);
            EXPECT_EQ(b->GetStartTime(), k.second);
            // Asserted, not just expected, because front() below needs a child to be there.
            ASSERT_EQ(CopiesIn(a), 1) << "pass " << pass;
            ASSERT_EQ(CopiesIn(b), 1);
            CBaseObject* out = a->GetChildren().GetObjects().front();
            CBaseObject* in = b->GetChildren().GetObjects().front();
            // The outgoing copy is aligned to the end of its frame, starting at 60 or 80, while
            // the incoming one begins with its frame.
            EXPECT_EQ(out->GetStartTime() + out->GetDuration(), 100);
            EXPECT_EQ(out->GetDuration(), k.effectLength);
            EXPECT_EQ(in->GetStartTime(), 0);
            EXPECT_EQ(in->GetDuration(), k.effectLength);
        }
    }
}

TEST(SequenceChoice, CandidatesSpreadAndRandomPicksRepeatWithTheSeed) {
    // Candidates are used once each in order, then the last one repeats for the remaining places.
    // Without candidates the list is empty.
    EXPECT_EQ(SpreadCandidates(5, 3), (std::vector<int>{0, 1, 2, 2, 2}));
    EXPECT_EQ(SpreadCandidates(4, 2), (std::vector<int>{0, 1, 1, 1}));
    EXPECT_TRUE(SpreadCandidates(4, 0).empty());
    EXPECT_EQ(RandomCandidates(6, 1, 12345), std::vector<int>(6, 0));
    EXPECT_EQ(RandomCandidates(20, 7, 99), RandomCandidates(20, 7, 99));
    for (int i : RandomCandidates(200, 7, 4242)) {
        EXPECT_GE(i, 0);
        EXPECT_LT(i, 7);
    }
    // Two generators with the same seed must stay in step over every draw, so a pick depends only
    // on the generator's state and the pool size.
    std::mt19937 a(5), b(5);
    for (int k = 0; k < 20; ++k) {
        const int i = RandomPoolIndex(a, 3);
        EXPECT_EQ(i, RandomPoolIndex(b, 3));
        EXPECT_GE(i, 0);
        EXPECT_LT(i, 3);
    }
    EXPECT_EQ(RandomPoolIndex(a, 1), 0);
    // An empty pool gives −1, which must be checked before it is used as an index.
    EXPECT_EQ(RandomPoolIndex(a, 0), -1);
}

TEST(SequenceSplit, MarkersCutAVideoIntoPieces) {
    auto text = [](const std::vector<Piece>& pieces) {
        std::string s;
        for (const Piece& p : pieces)
            s += std::to_string(p.start) + "+" + std::to_string(p.length) + " ";
        return s;
    };
    // 250 frames are 10 s, so the markers at 4 s and 8 s fall on frames 100 and 200. In the next
    // call the repeated 8000 adds no empty piece.
    EXPECT_EQ(text(SplitPieces(250, false, 1, 0, {4000, 8000}, 25)), "0+100 100+100 200+50 ");
    // Unsorted markers and markers outside the video are sorted and clipped.
    EXPECT_EQ(text(SplitPieces(250, false, 1, 0, {8000, -5, 4000, 20000, 8000}, 25)),
              "0+100 100+100 200+50 ");
    // Played at double speed from a cut at 2 s: source 6 s is 2 s into the object.
    const std::vector<Piece> fast = SplitPieces(100, false, 2, 2000, {6000}, 25);
    // (6000 − 2000) / 2 is 2000 ms of playing time, or 50 frames. The whole object plays 4 s and
    // uses 8 s of source, so the last cut ends at 2000 + 8000 = 10000.
    EXPECT_EQ(text(fast), "0+50 50+50 ");
    EXPECT_DOUBLE_EQ(fast[1].cutStart, 6000);
    EXPECT_DOUBLE_EQ(fast[1].cutEnd, 10000);
    // Backwards: the source's first piece plays last.
    const std::vector<Piece> back = SplitPieces(250, true, 1, 0, {8000, 4000}, 25);
    // The source pieces last 100, 100 and 50 frames, and reversed they run 50, 100, 100. The cut
    // times still refer to the source and rise from start to end, so the last piece covers 0 to
    // 4000.
    EXPECT_EQ(text(back), "0+50 50+100 150+100 ");
    EXPECT_DOUBLE_EQ(back[2].cutStart, 0);
    EXPECT_DOUBLE_EQ(back[2].cutEnd, 4000);
    EXPECT_TRUE(SplitPieces(0, false, 1, 0, {4000}, 25).empty());
}

} // namespace
} // namespace qc::ui::sequence
