// The duplicate: which objects it can show, the scene recursion check, its own time line, its
// pictures for each source type, the link to its source by name through a saved project, and the
// group edits of its settings.
#include "objects/sprite/DuplicateObject.h"
#include "objects/sprite/ProtectedSpriteObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "model/project/PlaybackHosts.h"
#include "objects/sprite/SpriteTestSupport.h"

namespace qc::spritetest {
namespace {

// Opaque green, easy to tell from the opaque black 0xFF000000 that the tests expect wherever
// nothing is drawn.
constexpr std::uint32_t kGreen = 0xFF00FF00;

// A scene with one green source and one duplicate of it. The source is 60 x 40 and the duplicate
// 120 x 80, the same proportions, so the fitted picture leaves no margins and the duplicate's
// whole rectangle should be green.
struct DuplicateScene {
    SpriteProject p;
    CScene* scene = p.AddScene("Main");
    CTestSolidDrawable* source = nullptr;
    CDuplicateObject* duplicate = nullptr;
    DuplicateScene(int type = kDuplicateImage, int sourceFrames = 100) {
        source = p.Add(scene, SpriteProject::Solid(kGreen, {}), {200, 20, 260, 60}, sourceFrames);
        // The test that saves and loads a project expects this title to be stored with the
        // duplicate.
        source->SetTitle("Green");
        duplicate = p.Add(scene, new CDuplicateObject(), {200, 120, 320, 200});
        duplicate->SetSourceType(type);
        duplicate->SetDuplicatedObjectId(source->GetObjectId());
    }
};

// The expected size is computed from the placeholder itself, so the test does not depend on the
// dimensions of that picture.
TEST(DuplicateObject, NewDuplicateShowsThePlaceholderFittedToItsRectangle) {
    SpriteProject p;
    CScene* scene = p.AddScene();
    auto* duplicate = p.Add(scene, new CDuplicateObject(), {0, 0, 200, 100});
    EXPECT_EQ(duplicate->GetSourceType(), kDuplicateImage);
    EXPECT_EQ(duplicate->GetDuplicatedObjectId(), -1);
    const CBufferedImage* placeholder = CDuplicateObject::GetPlaceholderPicture();
    ASSERT_TRUE(placeholder && placeholder->Pixels());
    scene->GetContainer()->SetCurrentTime(0, false);
    // Image duplicates make their picture in the second stage, so that stage is called directly
    // here, with a target of 200 x 100 pixels in fixed point.
    duplicate->PreparePostOwnBufferedImage(FixedRect{0, 0, 200 * 4096, 100 * 4096});
    const FixedRect fitted = CDuplicateObject::FitToAspect(
        FixedRect{0, 0, 200 * 4096, 100 * 4096}, placeholder->Width(), placeholder->Height());
    EXPECT_EQ(duplicate->GetBufferedImage().Width(), (fitted.right - fitted.left) >> 12);
    EXPECT_EQ(duplicate->GetBufferedImage().Height(), (fitted.bottom - fitted.top) >> 12);
    // Object and scene copies without a source show it too.
    duplicate->SetSourceType(kDuplicateObject);
    // The first stage finds no copy to render and takes the same placeholder path, which must give
    // the same fitted width.
    duplicate->PreparePreOwnBufferedImage(FixedRect{0, 0, 200 * 4096, 100 * 4096});
    EXPECT_EQ(duplicate->GetBufferedImage().Width(), (fitted.right - fitted.left) >> 12);
}

// The scale is the smaller of the two ratios and the space left over is halved. For 60 x 40 in 120
// x 100 the ratios are 2 and 2.5, so the picture becomes 120 x 80 and the 20 spare rows are split
// into 10 above and 10 below.
TEST(DuplicateObject, AspectFitCentresOnWholePixels) {
    const int W = 4096;
    // 60 x 40 into 120 x 80: exact; into 120 x 100: 120 x 80 moved down 10; into 200 x 80: 120
    // wide moved right 40.
    EXPECT_EQ(CDuplicateObject::FitToAspect({0, 0, 120 * W, 80 * W}, 60, 40),
              (FixedRect{0, 0, 120 * W, 80 * W}));
    EXPECT_EQ(CDuplicateObject::FitToAspect({0, 0, 120 * W, 100 * W}, 60, 40),
              (FixedRect{0, 10 * W, 120 * W, 90 * W}));
    EXPECT_EQ(CDuplicateObject::FitToAspect({0, 0, 200 * W, 80 * W}, 60, 40),
              (FixedRect{40 * W, 0, 160 * W, 80 * W}));
}

TEST(DuplicateObject, ImageDuplicateShowsItsSourceScaled) {
    DuplicateScene d;
    CBufferedImage frame;
    SpriteProject::Render(d.scene, 3, frame);
    // Samples every third pixel over the duplicate's whole rectangle, so a margin or a shifted
    // picture would show up as a colour other than green.
    for (int y = 120; y < 200; y += 3)
        for (int x = 200; x < 320; x += 3)
            ASSERT_EQ(PixelAt(frame, x, y), kGreen) << x << "," << y;
    // A deleted source: the placeholder (no accepted object).
    const int id = d.source->GetObjectId();
    d.scene->GetContainer()->Remove(d.source);
    d.duplicate->PreparePostOwnBufferedImage(d.duplicate->GetScaledRectFixed(1.0));
    EXPECT_EQ(d.duplicate->GetDuplicatedObjectId(), id);
    EXPECT_NE(d.duplicate->GetBufferedImage().Pixels(), nullptr);
}

// Protected sprites are refused in three places: by the check itself, in the list offered to the
// user and through an id that was set directly.
TEST(DuplicateObject, ProtectedSpritesAreNeverASource) {
    DuplicateScene d;
    auto* guarded = d.p.Add(d.scene, new CProtectedSpriteObject(), {0, 0, 100, 100});
    CDuplicateObject& dup = *d.duplicate;
    EXPECT_FALSE(dup.CanDuplicate(guarded));
    EXPECT_FALSE(dup.CanBeDuplicateSource(guarded)); // left out of the grid's list
    // A link to one stored in a project: dropped when the source is built, the placeholder drawn.
    dup.SetDuplicatedObjectId(guarded->GetObjectId());
    dup.UpdateSource();
    // The preparation must still produce pixels after the refused link, so the duplicate stays
    // visible and can be selected for a new source.
    dup.PreparePostOwnBufferedImage(dup.GetScaledRectFixed(1.0));
    EXPECT_NE(dup.GetBufferedImage().Pixels(), nullptr);
    // An ordinary object is still accepted by the same duplicate, so the refusals above come from
    // the kind of the guarded object.
    EXPECT_TRUE(dup.CanDuplicate(d.source));
}

TEST(DuplicateObject, WhatCanBeDuplicated) {
    DuplicateScene d;
    CDuplicateObject& dup = *d.duplicate;
    EXPECT_TRUE(dup.CanDuplicate(d.source));
    EXPECT_FALSE(dup.CanDuplicate(nullptr));
    EXPECT_FALSE(dup.CanDuplicate(&dup));
    // Another duplicate is refused as a source, not just the object itself, which rules out chains
    // of duplicates that lead back to their start.
    CDuplicateObject other;
    EXPECT_FALSE(dup.CanDuplicate(&other));
    // Objects are reference counted, so the pointer gives its reference back with Release instead
    // of deleting the object.
    std::unique_ptr<CBaseObject, void (*)(CBaseObject*)> audio(
        MakeAudioObject(), [](CBaseObject* o) { o->Release(); });
    EXPECT_FALSE(dup.CanDuplicate(audio.get()));
    // Inside a sprite, an image duplicate refuses the sprite's other children.
    auto* sprite = d.p.Add(d.scene, new CSpriteObject(), {0, 0, 100, 100});
    auto* sibling = SpriteProject::Solid(kGreen, {0, 0, 10, 10});
    sprite->AddChild(sibling);
    // The sprite keeps the child alive from here on, so the test gives up its own reference. The
    // pointer stays usable as long as the sprite holds the child.
    sibling->Release();
    ObjectRef inner = ObjectRef::Attach(new CDuplicateObject());
    sprite->AddChild(inner.Get());
    auto* nested = static_cast<CDuplicateObject*>(inner.Get());
    // For an image duplicate inside a sprite, both the neighbour and the sprite around it are
    // refused, while an object outside the sprite is accepted.
    EXPECT_FALSE(nested->CanDuplicate(sibling));
    EXPECT_FALSE(nested->CanDuplicate(sprite));
    EXPECT_TRUE(nested->CanDuplicate(d.source));
    // An object copy refuses its own ancestors.
    nested->SetSourceType(kDuplicateObject);
    EXPECT_FALSE(nested->CanDuplicate(sprite));
    EXPECT_TRUE(nested->CanDuplicate(sibling));
    // Hidden objects are not offered for image copies.
    d.source->SetVisible(0);
    EXPECT_FALSE(dup.CanDuplicate(d.source));
}

// A scene that shows itself, directly or through another scene, would never finish rendering. The
// check has to hold in two places: in the list of offered scenes and when a stored name is built.
TEST(DuplicateObject, SceneRecursionIsRefusedAndNotOffered) {
    SpriteProject p;
    CScene* a = p.AddScene("A");
    CScene* b = p.AddScene("B");
    CScene* c = p.AddScene("C");
    auto* inA = p.Add(a, new CDuplicateObject(), {0, 0, 320, 240});
    auto* inB = p.Add(b, new CDuplicateObject(), {0, 0, 320, 240});
    inB->SetSourceType(kDuplicateScene);
    // Set by a lower-case name on purpose. If names were compared exactly, the loop from A to B
    // and back would go unnoticed.
    inB->GetSettings().DuplicatedSceneID = "a"; // names compare without case
    inA->SetSourceType(kDuplicateScene);
    std::vector<CScene*> offered = inA->OfferedScenes();
    // A cannot show itself nor B (which shows A); C is fine.
    EXPECT_EQ(offered, (std::vector<CScene*>{c}));
    // A name can get into the settings without passing through the list, so BuildSource has to
    // refuse it too. It reports this by leaving the copy null.
    inA->GetSettings().DuplicatedSceneID = "B";
    inA->BuildSource();
    EXPECT_EQ(inA->GetSourceCopy(), nullptr);
    // The duplicate's own scene is refused too.
    inA->GetSettings().DuplicatedSceneID = "A";
    inA->BuildSource();
    EXPECT_EQ(inA->GetSourceCopy(), nullptr);
    // The same duplicate gets a copy of C, which shows that the null results before come from the
    // recursion and not from a missing setup.
    inA->GetSettings().DuplicatedSceneID = "C";
    inA->BuildSource();
    EXPECT_NE(inA->GetSourceCopy(), nullptr);
}

// Sharing saves one private scene for each further duplicate. What must hold is that both point to
// the same copy, and that a change of the scene makes each of them let go of it.
TEST(DuplicateObject, DuplicatesOfOneSceneShareOneCopyUntilTheSceneChanges) {
    SpriteProject p;
    CScene* main = p.AddScene("Main");
    CScene* shown = p.AddScene("Shown", 40);
    p.Add(shown, SpriteProject::Solid(kGreen, {}), {0, 0, 320, 240}, 40);
    auto* one = p.Add(main, new CDuplicateObject(), {0, 0, 160, 120});
    auto* two = p.Add(main, new CDuplicateObject(), {160, 0, 320, 120});
    for (auto* d : {one, two}) {
        d->SetSourceType(kDuplicateScene);
        d->GetSettings().DuplicatedSceneID = "Shown";
        d->BuildSource();
    }
    ASSERT_NE(one->GetSourceCopy(), nullptr);
    // Compares the pointers, not the contents: two equal but separate copies would fail here.
    EXPECT_EQ(one->GetSourceCopy(), two->GetSourceCopy());
    EXPECT_TRUE(one->GetSourceCopy()->IsKindOf("CSpriteObject"));
    // The shared copy takes its length from the scene, 40 frames, and not from the duplicates that
    // show it.
    EXPECT_EQ(one->GetSourceCopy()->GetDuration(), 40);
    // The notice is sent to one duplicate at a time, and each drops its own reference. The other
    // one has to be told separately.
    one->OnReferencedObjectChanged(shown, nullptr);
    EXPECT_EQ(one->GetSourceCopy(), nullptr);
    two->OnReferencedObjectChanged(shown, nullptr);
    EXPECT_EQ(two->GetSourceCopy(), nullptr);
    // Both render the scene's picture.
    CBufferedImage frame;
    // Both copies were dropped just above, so this rendering has to build the source again before
    // it can show green.
    SpriteProject::Render(main, 5, frame);
    EXPECT_EQ(PixelAt(frame, 80, 60), kGreen);
    EXPECT_EQ(PixelAt(frame, 240, 60), kGreen);
    // Row 200 lies below both duplicates, which end at 120, so the background must be untouched
    // there.
    EXPECT_EQ(PixelAt(frame, 80, 200), 0xFF000000u);
}

// The frame mapping is tested without rendering. Outside the fit mode the result depends on the
// settings and the two arguments alone, so no copy has to exist for the table.
TEST(DuplicateObject, OwnTimeLineMapsLocalFramesToSourceFrames) {
    DuplicateScene d(kDuplicateObject, 10);
    CDuplicateObject& dup = *d.duplicate;
    // Worked rows: repeat at 200 percent takes local 7 to 14 and wraps it to 4, hide at 300
    // percent takes local 3 to 9, the last frame, and backwards play takes 3 to 10 - 3 - 1 = 6.
    struct Case {
        int loop, speed, backwards, local, expected;
    } cases[] = {
        {kLoopHide, 100, 0, 9, 9},    {kLoopHide, 100, 0, 10, -1}, {kLoopHoldLast, 100, 0, 25, 9},
        {kLoopRepeat, 100, 0, 23, 3}, {kLoopRepeat, 200, 0, 7, 4}, {kLoopRepeat, 100, 1, 0, 9},
        {kLoopHide, 300, 0, 3, 9},    {kLoopHide, 100, 1, 3, 6},
    };
    for (const Case& c : cases) {
        dup.GetSettings().LoopMode = c.loop;
        dup.GetSettings().Reframing = c.speed;
        dup.GetSettings().PlayingBackwards = c.backwards;
        EXPECT_EQ(dup.MapSourceFrame(c.local, 10), c.expected)
            << c.loop << " " << c.speed << " " << c.local;
    }
    // Playing the whole source stretches it over the duplicate (100 frames for 10).
    dup.GetSettings().LoopMode = kLoopFit;
    dup.GetSettings().PlayingBackwards = 0;
    // The fit mode needs the built copy, because its ratio comes from the copy's duration. Without
    // one the ratio would fall back to Reframing.
    dup.BuildSource();
    ASSERT_NE(dup.GetSourceCopy(), nullptr);
    EXPECT_DOUBLE_EQ(dup.GetSpeedRatio(), 0.1);
    // 55 * 0.1 is 5.5, and halves are rounded away from zero, so source frame 6 is expected rather
    // than 5.
    EXPECT_EQ(dup.MapSourceFrame(55, 10), 6);
    // A loop over a source without length shows the placeholder instead of dividing by zero.
    dup.GetSettings().LoopMode = kLoopRepeat;
    EXPECT_EQ(dup.MapSourceFrame(5, 0), -2);
}

// The sampled point 260,160 is the middle of the duplicate's rectangle. Frame 5 lies inside the 10
// source frames, frame 20 beyond them.
TEST(DuplicateObject, ObjectCopyRendersOnItsOwnTimeLine) {
    DuplicateScene d(kDuplicateObject, 10);
    d.duplicate->GetSettings().LoopMode = kLoopHide;
    CBufferedImage frame;
    SpriteProject::Render(d.scene, 5, frame);
    EXPECT_EQ(PixelAt(frame, 260, 160), kGreen);
    EXPECT_EQ(d.duplicate->GetSourceBuilds(), 1);
    // After the source's end the image is hidden.
    SpriteProject::Render(d.scene, 20, frame);
    EXPECT_EQ(PixelAt(frame, 260, 160), 0xFF000000u);
    EXPECT_EQ(d.duplicate->GetSourceBuilds(), 1); // the copy stays between frames
}

// The scene window of the program answers only on its own thread: a copy built while a preparing
// thread prepares the duplicate must tell it nothing (the window would wait for the thread that
// waits for the frame).
TEST(DuplicateObject, BuildingTheCopyInAFrameTellsNoWindow) {
    // Stands in for the scene window and counts what it is told. The counters are atomic, because
    // the calls could come from preparing threads.
    struct Window : CObjectsContainerEventor, IContainerCanvas {
        std::atomic<int> events{0}, redraws{0}, offThread{0};
        std::thread::id own = std::this_thread::get_id();
        void Note(std::atomic<int>& n) {
            ++n;
            // The window remembers the thread that created it, and calls from any other thread are
            // counted apart from the total.
            if (std::this_thread::get_id() != own)
                ++offThread;
        }
        void OnContainerEventEx(int, CBaseObject*, const std::vector<CBaseObject*>*,
                                std::intptr_t) override {
            Note(events);
        }
        void Redraw() override { Note(redraws); }
    } window;
    // The link is global to the program, so the guard below removes it even when an assertion
    // leaves the test early. The guard is declared after the window and is therefore destroyed
    // first, while the window still exists.
    SetSceneWindowSource([&] { return SceneWindowLink{&window, &window}; });
    struct Restore {
        ~Restore() { SetSceneWindowSource(nullptr); }
    } restore;
    // Object and scene copies, prepared by the frame's threads and by the calling thread alone:
    // the same frame, and no word to the window while it is prepared.
    for (int type : {kDuplicateObject, kDuplicateScene}) {
        std::vector<std::uint8_t> frames[2];
        for (int threads : {-1, 0}) {
            // A new scene for each run, so that the copy does not exist yet and has to be built
            // inside PrepareObjects, the situation under test.
            DuplicateScene d(type, 10);
            d.duplicate->GetSettings().LoopMode = kLoopHide;
            CScene* shown = d.p.AddScene("Shown", 10);
            d.p.Add(shown, SpriteProject::Solid(kGreen, {}), {0, 0, 320, 240}, 10);
            // The name is set for both types, but it has a meaning just for the scene type. The
            // object type goes by the id that the fixture has set.
            d.duplicate->GetSettings().DuplicatedSceneID = "Shown";
            CObjectsContainer* c = d.scene->GetContainer();
            // Reset after the scenes are set up, so that anything the window heard during the
            // setup is not counted against the preparation.
            window.events = window.redraws = window.offThread = 0;
            CBufferedImage frame;
            ASSERT_TRUE(frame.Create(320, 240, 32, true));
            // The frame starts as opaque black, which makes the two runs comparable byte by byte
            // and lets the green check mean something.
            frame.Fill(0xFF000000);
            frame.SetOpaque(true);
            c->SetCurrentTime(5, false);
            c->PrepareObjects(&frame, 1.0, threads, false, false, false, true, false);
            // Confirms that the copy really was built during the preparation. Without this, the
            // zero counts below would prove nothing.
            EXPECT_NE(d.duplicate->GetSourceCopy(), nullptr) << type << " " << threads;
            EXPECT_EQ(window.events.load(), 0) << type << " " << threads;
            EXPECT_EQ(window.redraws.load(), 0) << type << " " << threads;
            EXPECT_EQ(window.offThread.load(), 0) << type << " " << threads;
            EXPECT_EQ(PixelAt(frame, 260, 160), kGreen) << type << " " << threads;
            // Copies the rows one at a time and takes 320 * 4 bytes of each, so padding at the end
            // of a row cannot make equal pictures look different.
            for (int y = 0; y < 240; ++y) {
                const std::uint8_t* row =
                    qc::pixel::GetRowAddress(frame.Pixels(), y, frame.Stride());
                // The comparison picks the list: 1 for the run on the calling thread alone, 0 for
                // the run with the frame's threads.
                frames[threads == 0].insert(frames[threads == 0].end(), row, row + 320 * 4);
            }
        }
        EXPECT_EQ(frames[0], frames[1]) << type;
    }
}

// Runs once with a source renamed after it was linked and once with the title unchanged. The file
// has to hold the title the source has when it is saved, not the one it had when it was chosen.
TEST(DuplicateObject, SourceIsFoundByItsNameAfterSavingAndLoading) {
    const std::string path = (qc::test::TestRoot() / "dup.vproj").string();
    for (bool rename : {true, false}) {
        {
            // The inner block ends the first project before the file is opened, so the link cannot
            // be satisfied by an object still alive in memory.
            DuplicateScene d(kDuplicateObject);
            d.source->SetTitle(rename ? "Renamed" : "Green");
            qc::project::ProjectSaveContext save;
            ASSERT_TRUE(d.p.project->SaveProject(path, save));
        }
        SpriteProject p;
        MyMem::TRefPtr<CProject> loaded = CProject::CreateNew(nullptr, false);
        qc::project::ProjectLoadContext load;
        int complete = 0;
        ASSERT_TRUE(loaded->OpenProject(path, &complete, load));
        auto* scene = dynamic_cast<CScene*>(loaded->GetScene(0).Get());
        ASSERT_NE(scene, nullptr);
        CDuplicateObject* dup = nullptr;
        CBaseObject* source = nullptr;
        CObjectsContainer* c = scene->GetContainer();
        // The scene holds exactly two objects, the duplicate and its source, so whatever is not
        // the duplicate must be the source.
        for (int i = 0; i < c->GetSize(); ++i) {
            auto* o = static_cast<CBaseObject*>(c->GetAt(i));
            if (auto* as = dynamic_cast<CDuplicateObject*>(o))
                dup = as;
            else
                source = o;
        }
        ASSERT_TRUE(dup && source);
        EXPECT_EQ(dup->GetStoredSourceTitle(), rename ? "Renamed" : "Green");
        // Compares with the id of the loaded object instead of a remembered number, because what
        // counts is that the link leads to the right object after loading.
        EXPECT_EQ(dup->GetDuplicatedObjectId(), source->GetObjectId());
        EXPECT_EQ(dup->GetSourceType(), kDuplicateObject);
        loaded->RemoveAllScenes();
    }
}

TEST(DuplicateObject, RemappedIdsAndChangesOfTheSourceReachTheDuplicate) {
    DuplicateScene d(kDuplicateObject);
    d.duplicate->BuildSource();
    ASSERT_NE(d.duplicate->GetSourceCopy(), nullptr);
    // A change of the source (or of a child of it) drops the copy; other objects leave it.
    d.duplicate->OnReferencedObjectChanged(d.scene, d.duplicate);
    EXPECT_NE(d.duplicate->GetSourceCopy(), nullptr);
    d.duplicate->OnReferencedObjectChanged(d.scene, d.source);
    EXPECT_EQ(d.duplicate->GetSourceCopy(), nullptr);
    const int old = d.source->GetObjectId();
    // The link follows when the id it holds is given a new number. The second call changes an
    // unrelated id and must leave the link alone.
    d.duplicate->RemapObjectId(old, old + 100);
    EXPECT_EQ(d.duplicate->GetDuplicatedObjectId(), old + 100);
    d.duplicate->RemapObjectId(5, 6);
    EXPECT_EQ(d.duplicate->GetDuplicatedObjectId(), old + 100);
    EXPECT_EQ(GetDuplicateObjectOf(d.duplicate), d.duplicate);
}

TEST(DuplicateObject, DuplicateOfADeletedObjectReloadsWithoutASource) {
    const std::string path = (qc::test::TestRoot() / "deleted.vproj").string();
    {
        DuplicateScene d(kDuplicateObject);
        // The source is removed before saving, so the file holds a duplicate whose id leads to no
        // object.
        d.scene->GetContainer()->Remove(d.source);
        qc::project::ProjectSaveContext save;
        ASSERT_TRUE(d.p.project->SaveProject(path, save));
    }
    SpriteProject p;
    MyMem::TRefPtr<CProject> loaded = CProject::CreateNew(nullptr, false);
    qc::project::ProjectLoadContext load;
    int complete = 0;
    ASSERT_TRUE(loaded->OpenProject(path, &complete, load));
    auto* scene = dynamic_cast<CScene*>(loaded->GetScene(0).Get());
    ASSERT_NE(scene, nullptr);
    CObjectsContainer* c = scene->GetContainer();
    // The duplicate must survive the loading as the single object of the scene, although its link
    // cannot be resolved.
    ASSERT_EQ(c->GetSize(), 1);
    auto* dup = dynamic_cast<CDuplicateObject*>(c->GetAt(0));
    ASSERT_NE(dup, nullptr);
    // An empty title and the id -1 together mean that no source is chosen. A duplicate that stays
    // in memory keeps the old id instead, as the scaled image test shows.
    EXPECT_EQ(dup->GetStoredSourceTitle(), "");
    EXPECT_EQ(dup->GetDuplicatedObjectId(), -1);
    // Building without a source must end quietly with no copy.
    dup->BuildSource();
    EXPECT_EQ(dup->GetSourceCopy(), nullptr);
    loaded->RemoveAllScenes();
}

// The settings are given values that differ from the defaults, so a copied field can be told from
// one left alone. Flag 2 takes the background and the mode, but not the speed, the source type or
// the link. Flags 0 take them all.
TEST(DuplicateObject, CopiesWithFlagsTwoTakeOnlyTheLook) {
    CDuplicateObject source;
    source.SetSourceType(kDuplicateObject);
    source.GetSettings().FillBackground = 1;
    source.GetSettings().BackgroundColor = 0x112233;
    source.GetSettings().Mode = 16;
    source.GetSettings().Reframing = 250;
    source.SetDuplicatedObjectId(7);
    CDuplicateObject look;
    look.Copy(&source, 2);
    EXPECT_EQ(look.GetSettings().FillBackground, 1);
    EXPECT_EQ(look.GetSettings().BackgroundColor, 0x112233u);
    EXPECT_EQ(look.GetSettings().Mode, 16);
    // A new duplicate plays at 100 percent, so this value means that the 250 of the source was not
    // taken over.
    EXPECT_EQ(look.GetSettings().Reframing, 100);
    EXPECT_EQ(look.GetSourceType(), kDuplicateImage);
    EXPECT_FALSE(look.HasKindFlag(10));
    CDuplicateObject full;
    full.Copy(&source, 0);
    EXPECT_EQ(full.GetSettings().Reframing, 250);
    EXPECT_EQ(full.GetDuplicatedObjectId(), 7);
    EXPECT_TRUE(full.HasAllKindFlags(10));
}

// The group edits: three duplicates of one source, the first shown in the grid.
struct DuplicateGroup {
    DuplicateScene d{kDuplicateObject};
    std::vector<CDuplicateObject*> all;
    std::vector<CBaseObject*> members;
    DuplicateGroup() {
        all.push_back(d.duplicate);
        for (int i = 0; i < 2; ++i) {
            auto* more = d.p.Add(d.scene, new CDuplicateObject(), {0, 0, 50, 50});
            more->SetSourceType(kDuplicateObject);
            more->SetDuplicatedObjectId(d.source->GetObjectId());
            all.push_back(more);
            members.push_back(more);
        }
        d.duplicate->SetEditGroup(&members);
    }
    ~DuplicateGroup() { d.duplicate->SetEditGroup(nullptr); }
    // The record tells an edit where to report a change, in which container it happens and for
    // which object. Tests that do not need the report pass null for it.
    DuplicateEditRecord Record(bool* changed) {
        return {changed, d.scene->GetContainer(), d.duplicate};
    }
};

// Each block starts with a new group, because the edits change durations and settings that a later
// check relies on.
TEST(DuplicateObject, GroupEdits) {
    // Speed → duration, for the object and every member; source types 0 and 2 keep theirs.
    for (auto [speed, duration] : {std::pair{200, 50}, std::pair{300, 33}, std::pair{100, 100}}) {
        DuplicateGroup g;
        g.all[2]->SetSourceType(kDuplicateScene);
        g.d.duplicate->GetSettings().Reframing = speed;
        bool changed = false;
        DuplicateGroupEdits::Apply(g.d.duplicate, nullptr, "Reframing", g.Record(&changed),
                                   nullptr);
        EXPECT_EQ(g.all[0]->GetDuration(), duration) << speed;
        EXPECT_EQ(changed, duration != 100);
        EXPECT_EQ(g.all[2]->GetDuration(), 100);
    }
    {
        DuplicateGroup g;
        g.all[1]->SetSourceType(kDuplicateImage);
        g.d.duplicate->GetSettings().Reframing = 200;
        bool changed = false;
        DuplicateGroupEdits::Apply(g.d.duplicate, nullptr, "Reframing", g.Record(&changed),
                                   nullptr);
        EXPECT_EQ(g.all[1]->GetDuration(), 100);
    }
    // "PlayingBackwards" from a row goes to all three and drops their copies.
    {
        DuplicateGroup g;
        // The copies are built first, so that finding them gone after the edit shows that the edit
        // dropped them.
        for (auto* o : g.all)
            o->BuildSource();
        textobj::test::BoolRow row(GridItemKind::BoolCtrl, "Playing backwards", "");
        // The mark for mixed values is set by hand here. Once the edit has given the group one
        // common value, it must be cleared.
        row.SetHighlight(true);
        g.d.duplicate->GetSettings().PlayingBackwards = 1;
        DuplicateGroupEdits::Apply(g.d.duplicate, &row, "PlayingBackwards", g.Record(nullptr),
                                   nullptr);
        for (auto* o : g.all) {
            EXPECT_EQ(o->GetSettings().PlayingBackwards, 1);
            EXPECT_EQ(o->GetSourceCopy(), nullptr);
        }
        EXPECT_FALSE(row.GetHighlight());
        // "SynchWith" member 2: its value goes to the group and the row shows it.
        g.all[2]->GetSettings().PlayingBackwards = 0;
        PropertyChangeNotice notice;
        notice.kind = kSynchWithKind;
        notice.menuIndex = 2;
        // The row is set to the opposite of the expected value, so the check at the end shows that
        // the edit has written to it.
        row.SetBool(true);
        DuplicateGroupEdits::Apply(g.d.duplicate, &row, "PlayingBackwards", g.Record(nullptr),
                                   &notice);
        for (auto* o : g.all)
            EXPECT_EQ(o->GetSettings().PlayingBackwards, 0);
        EXPECT_FALSE(row.GetBool());
    }
    // Mixed-value marks.
    {
        DuplicateGroup g;
        textobj::test::EnumRow row(GridItemKind::Double, "Audio volume (dB)", "");
        // Zero and minus zero are equal as numbers though their bytes differ, so no mark is
        // expected. A NaN in one member does count as a difference and sets the mark.
        g.all[0]->GetSettings().AudioVolume = 0.0;
        g.all[1]->GetSettings().AudioVolume = -0.0;
        g.all[2]->GetSettings().AudioVolume = -0.0;
        DuplicateGroupEdits::Mark(true, g.d.duplicate, &row, "AudioVolume");
        EXPECT_FALSE(row.GetHighlight());
        g.all[2]->GetSettings().AudioVolume = std::numeric_limits<double>::quiet_NaN();
        DuplicateGroupEdits::Mark(true, g.d.duplicate, &row, "AudioVolume");
        EXPECT_TRUE(row.GetHighlight());
        // Without a group there is no mark.
        DuplicateGroupEdits::Mark(false, g.d.duplicate, &row, "AudioVolume");
        EXPECT_FALSE(row.GetHighlight());
        g.all[1]->GetSettings().DuplicatedSceneID = "scene";
        g.all[0]->GetSettings().DuplicatedSceneID = "Scene";
        DuplicateGroupEdits::Mark(true, g.d.duplicate, &row, "DuplicatedSceneID");
        EXPECT_TRUE(row.GetHighlight()); // case counts
    }
}

// The grid is filled twice, before and after a change of type, because the rows it offers depend
// on the source type: stretching for images, the time line for copies.
TEST(DuplicateObject, GridShowsTheRowsOfItsSourceType) {
    textobj::test::ScopedFactory factory;
    DuplicateScene d(kDuplicateImage);
    textobj::test::Grid grid;
    GridRefreshContext context;
    context.grid = &grid;
    d.duplicate->FillPropertyGrid(context);
    ASSERT_NE(grid.Find("Source type"), nullptr);
    EXPECT_NE(grid.Find("Stretch image"), nullptr);
    EXPECT_EQ(grid.Find("Loop mode"), nullptr);
    // "Object duplicate" through the row: a refill with the time line rows.
    auto* type = dynamic_cast<IGridEnumItem*>(d.duplicate->GetGridRows().sourceType.Get());
    // Imitates an edit by the user: the row gets its new value first, and then the duplicate is
    // told which row has changed and reads the value from it.
    type->SetEnum(kDuplicateObject);
    PropertyChange change;
    change.notice.item = type;
    change.notice.reapply = 1;
    EXPECT_EQ(d.duplicate->OnPropertyChanged(change), 1);
    EXPECT_EQ(d.duplicate->GetSourceType(), kDuplicateObject);
    // A second, empty grid makes sure that the row found comes from the new filling.
    textobj::test::Grid again;
    context.grid = &again;
    d.duplicate->FillPropertyGrid(context);
    ASSERT_NE(again.Find("Loop mode"), nullptr);
    // The rows are taken from the duplicate after the refill, as the speed row belongs to the time
    // line rows and is missing for an image duplicate.
    auto* speed = dynamic_cast<IGridNumberItem*>(d.duplicate->GetGridRows().speed.Get());
    ASSERT_NE(speed, nullptr);
    speed->SetNumber(200);
    PropertyChange edit;
    edit.notice.item = speed;
    edit.notice.reapply = 1;
    d.duplicate->OnPropertyChanged(edit);
    // The edit passes through the row to the setting and on to the duration: 100 frames at 200
    // percent take 50.
    EXPECT_EQ(d.duplicate->GetDuration(), 50);
}

} // namespace
} // namespace qc::spritetest

namespace qc::spritetest {
namespace {

// Records what the duplicate asks of the emulator.
struct RecordingEmulator : qc::project::IProjectFileEmulator {
    // Kept outside the emulator, since the test still reads the counts after the emulator has been
    // destroyed.
    struct Log {
        int made = 0, alive = 0;
        CProject* project = nullptr;
        CScene* scene = nullptr;
    };
    explicit RecordingEmulator(Log& log) : m_Log(log) {
        ++m_Log.made;
        ++m_Log.alive;
    }
    ~RecordingEmulator() override { --m_Log.alive; }
    // The project and the scene are remembered for the checks. The calls about format and preview
    // quality are accepted and ignored.
    void SetProject(CProject* project) override { m_Log.project = project; }
    void SetScene(CScene* scene) override { m_Log.scene = scene; }
    void SetBackgroundDrawingMode(int) override {}
    void SetPreviewQuality(int) override {}
    void SetDropFrames(int) override {}
    void SetFormat(int, int, int, int, double, std::uint32_t) override {}
    media::Ref<media::Object> GetMediaSource() override { return {}; }
    Log& m_Log;
};
struct RecordingFactory : qc::project::IFileEmulatorFactory {
    RecordingEmulator::Log log;
    // The log is shared by all emulators of this factory, so made counts them over the whole test,
    // while alive falls again with each one destroyed.
    std::unique_ptr<qc::project::IProjectFileEmulator> CreateFileEmulator() override {
        return std::make_unique<RecordingEmulator>(log);
    }
};

TEST(DuplicateObject, PlayModeServesTheCopysSoundThroughAFileEmulator) {
    RecordingFactory factory;
    // The factory is registered by address and lives on the stack of this test, so it has to be
    // unregistered before the test ends.
    qc::project::SetFileEmulatorFactory(&factory);
    SpriteProject p;
    CScene* scene = p.AddScene();
    CBaseObject* video = p.Add(scene, MakeVideoObject(), {0, 0, 100, 100}, 40);
    auto* dup = p.Add(scene, new CDuplicateObject(), {100, 0, 200, 100});
    dup->SetDuplicatedObjectId(video->GetObjectId());
    // An image duplicate, or one without a track, has no sound.
    EXPECT_FALSE(dup->HasPlayableAudio());
    dup->SetSourceType(kDuplicateObject);
    EXPECT_FALSE(dup->HasPlayableAudio());
    dup->GetSettings().AudioTrack = 0;
    EXPECT_TRUE(dup->HasPlayableAudio());
    dup->GetSettings().Reframing = 200;
    EXPECT_DOUBLE_EQ(dup->GetPlaybackSpeed(), 2.0);
    // 40 frames at 25 frames a second are 1600 milliseconds. The length is that of the source, so
    // the doubled speed set just before does not shorten it.
    EXPECT_DOUBLE_EQ(dup->GetAudioSourceDuration(), 40 * 1000.0 / 25);
    std::uint64_t features = 0;
    // Collecting the used features is what makes the duplicate create its emulator, and it must
    // create exactly one.
    dup->CollectUsedFeatures(0, &features, 0);
    EXPECT_EQ(factory.log.made, 1);
    EXPECT_TRUE(dup->HasFileEmulator());
    ASSERT_NE(factory.log.scene, nullptr);
    EXPECT_NE(factory.log.scene, scene); // the private scene, never the duplicated one
    // The private scene is as long as the video, 40 frames, so the emulator plays the source from
    // its beginning to its end.
    EXPECT_EQ(factory.log.scene->GetDuration(), 40);
    EXPECT_EQ(dup->GetAudioReader(), &dup->GetDuplicateAudioReader());
    // Reloading resources must let go of the emulator. The count of living ones shows that it was
    // really destroyed and not just forgotten by the duplicate.
    dup->ReloadChangedResources(0);
    EXPECT_FALSE(dup->HasFileEmulator());
    EXPECT_EQ(factory.log.alive, 0);
    qc::project::SetFileEmulatorFactory(nullptr);
}

} // namespace
} // namespace qc::spritetest
