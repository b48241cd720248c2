/*
 * Checks the multicam page from outside: first the layout and settings helpers through tables of
 * cases, then the pane itself on a fake timeline. The fixture adds media pieces that carry a
 * camera and its clip, moves the cursor and calls the pane's timer by hand, so a test decides when
 * a change can be noticed. The layout and waveform settings are shared by the whole process, so
 * SetUp resets them before it creates a pane. The expected pixel values come from dividing the 640
 * x 560 canvas.
 */
#include "ui/multicam/MulticamPane.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "model/editorcontext/EditorContextTestSupport.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"

namespace qc::ui {
namespace {

using namespace multicam;

TEST(MulticamLayoutTest, GridsByCameraCountAndPlacement) {
    // Cells are whole-number divisions of the canvas: three columns give 640 / 3 = 213 by 560 / 3
    // = 186. A single row is centred vertically, so two cameras in 2 x 2 cells start at y = (560 -
    // 280) / 2 = 140. A fixed placement caps the tiles: 30 cameras in 5 x 5 give 25.
    const struct {
        int cameras, placement, tiles, width, height;
        std::vector<POINT> corners; // the first corners (all when short)
    } cases[] = {
        {1, 0, 1, 640, 560, {{0, 0}}},
        {2, 0, 2, 320, 280, {{0, 140}, {320, 140}}},
        {3, 0, 3, 320, 280, {{0, 0}, {320, 0}, {0, 280}}},
        {5, 0, 5, 213, 186, {{0, 0}, {213, 0}, {426, 0}, {0, 186}, {213, 186}}},
        {5, 3, 4, 320, 280, {{0, 0}, {320, 0}, {0, 280}, {320, 280}}},
        {4, 1, 1, 640, 560, {{0, 0}}},
        {3, 2, 2, 320, 280, {{0, 140}, {320, 140}}},
        {2, 4, 2, 213, 186, {{0, 187}, {213, 187}}},
        {30, 6, 25, 128, 112, {{0, 0}, {128, 0}}},
        {0, 0, 0, 0, 0, {}},
        {0, 3, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const GridLayout g = ComputeGrid(c.cameras, c.placement);
        SCOPED_TRACE(testing::Message() << c.cameras << " cameras, placement " << c.placement);
        EXPECT_EQ(g.tiles, c.tiles);
        EXPECT_EQ(int(g.corners.size()), c.tiles);
        if (c.tiles == 0)
            continue;
        EXPECT_EQ(g.cellWidth, c.width);
        EXPECT_EQ(g.cellHeight, c.height);
        // A case may list just its leading corners; the size check above still covers the full
        // count.
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            EXPECT_EQ(g.corners[i].x, c.corners[i].x) << "tile " << i;
            EXPECT_EQ(g.corners[i].y, c.corners[i].y) << "tile " << i;
        }
    }
}

TEST(MulticamLayoutTest, SettingsItemsFollowTheWaveformSettingAndBusyTimes) {
    // 35700 and 35701 act as a pair whose check mark follows the waveform setting. While the page
    // is busy the items are disabled and lose the mark as well.
    const struct {
        unsigned id;
        bool busy, wave, enabled, checked;
    } cases[] = {
        {35700, false, true, true, true},   {35700, false, false, true, false},
        {35701, false, true, true, false},  {35701, false, false, true, true},
        {35702, false, true, false, false}, {35703, false, false, true, false},
        {35700, true, true, false, false},  {35701, true, false, false, false},
        {35703, true, true, false, false},
    };
    for (const auto& c : cases) {
        const SettingsItemState s = SettingsCommandState(c.id, c.busy, c.wave);
        EXPECT_EQ(s.enabled, c.enabled) << c.id << " busy " << c.busy << " wave " << c.wave;
        EXPECT_EQ(s.checked, c.checked) << c.id << " busy " << c.busy << " wave " << c.wave;
    }
}

TEST(MulticamLayoutTest, TileBandsAndWaveformBands) {
    // With waveforms, one pixel of frame and a band of 40 lie above and below the video: 140 + 1 +
    // 40 = 181 and 140 + 280 - 1 - 40 = 379.
    const TileRects on = ComputeTileRects(POINT{320, 140}, 320, 280, true);
    EXPECT_EQ(on.video.top, 181);
    EXPECT_EQ(on.video.bottom, 379);
    EXPECT_EQ(on.label.bottom, 181);
    EXPECT_EQ(on.waveform.top, 381);
    EXPECT_EQ(on.waveform.bottom, 415);
    EXPECT_EQ(on.frame.left, 321);
    EXPECT_EQ(on.frame.right, 639);
    // Without waveforms the label band grows to 60 and the video runs down to the frame: 0 + 1 +
    // 60 = 61 and 280 - 1 = 279.
    const TileRects off = ComputeTileRects(POINT{0, 0}, 320, 280, false);
    EXPECT_EQ(off.video.top, 61);
    EXPECT_EQ(off.video.bottom, 279);
    EXPECT_EQ(off.label.bottom, 61);

    // The band count has limits at both ends: the 126 pixel tile still gets 50 bands, and 318
    // pixels get 300 at a stored duration of 10 as well as 20. A stored 150 gives the same 64 as
    // 100.
    const struct {
        int inner, stored, bands;
    } bands[] = {{318, 100, 64}, {318, 20, 300}, {126, 100, 50}, {318, 10, 300}, {318, 150, 64}};
    for (const auto& b : bands)
        EXPECT_EQ(WaveBandCount(b.inner, b.stored), b.bands) << b.inner << " at " << b.stored;
    // Stored durations are held to 20..100, so 10 is raised and 150 is lowered.
    EXPECT_EQ(WaveDuration(10), 20);
    EXPECT_EQ(WaveDuration(150), 100);
}

// Holds a three-camera clip, the pane under test and the commands it sent. The pane works on the
// fake context of the base class, so it must be gone before that context is torn down.
class MulticamPaneTest : public editortest::ContextTest {
protected:
    ResourceRef clip = ResourceRef::Attach(new editortest::FakeClip(3));
    std::vector<UINT> commands;
    std::unique_ptr<CMulticamPane> pane;

    void SetUp() override {
        ContextTest::SetUp();
        auto& p = settings::GetAppParams();
        p.MulticamPlacement = 0;
        p.ShowMulticamWave = 0;
        pane = std::make_unique<CMulticamPane>();
        pane->SetMainContext(&ctx);
        // Commands are collected instead of sent to a main window, so a test can check the exact
        // id.
        pane->SetCameraCommand([this](UINT id) { commands.push_back(id); });
    }
    void TearDown() override {
        // Done runs before the pane is destroyed. One test has already called it by then, so it
        // has to stand a second call.
        pane->Done();
        pane.reset();
        ContextTest::TearDown();
    }
    // Puts a piece on the timeline that plays one camera of a clip: resource 0 is the camera,
    // resource 1 the clip it belongs to. Without a clip in the last argument the fixture's own is
    // used. The in point is in milliseconds, start and duration are in frames.
    editortest::CFakeMedia* Piece(int start, int duration, int camera, double in = 0,
                                  ResourceRef of = {}) {
        editortest::CFakeMedia* m = AddMedia(start, duration);
        auto* owner = static_cast<editortest::FakeClip*>((of ? of : clip).Get());
        m->res0 = owner->cameras[std::size_t(camera)];
        m->res1 = of ? of : clip;
        m->in = in;
        return m;
    }
    // Sets the container's time and the timeline's cursor together, so that the two cannot
    // disagree in a test.
    void At(int time) {
        c->SetCurrentTime(time, false);
        timeline.cursor = time;
    }
    // Stands in for the viewer's timer; edits are noticed on these ticks and not at the moment
    // they are made.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            pane->OnTimer();
    }
};

TEST_F(MulticamPaneTest, TilesShowTheClipsCamerasAndAClickCutsToOne) {
    Piece(0, 100, 1);
    At(10);
    pane->Activate(true);
    const auto& tiles = pane->GetTiles();
    ASSERT_EQ(tiles.size(), 3u); // 2 x 2 cells, the second row holds one tile
    EXPECT_EQ(pane->GetCurrentClip().Get(), clip.Get());
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(tiles[std::size_t(t)].camera, t);
        EXPECT_EQ(tiles[std::size_t(t)].video->GetResource(0).Get(),
                  static_cast<editortest::FakeClip*>(clip.Get())->cameras[std::size_t(t)].Get());
        // The piece on the timeline plays camera 1, so its tile alone carries the highlight.
        EXPECT_EQ(tiles[std::size_t(t)].highlighted, t == 1) << t;
        EXPECT_EQ(tiles[std::size_t(t)].video->GetUserLock(), 1);
        ASSERT_TRUE(tiles[std::size_t(t)].label);
    }
    // The third tile starts the second row at y = 280; its frame takes one pixel and the label
    // band 60, which puts the video at 341.
    EXPECT_EQ(tiles[2].inner.top, 281);
    EXPECT_EQ(tiles[2].video->GetRect().top, 341.0); // the label band of 60 without waveforms

    // A click on the third frame highlights it and sends the camera command.
    pane->OnContainerEventEx(kEventMouseDownOnRect, tiles[2].frame.Get(), nullptr, 0);
    // The command id is the base 22460 plus camera 2.
    EXPECT_EQ(commands, std::vector<UINT>{22462});
    // A click on anything else only redraws.
    pane->OnContainerEventEx(kEventMouseDownOnRect, tiles[0].video.Get(), nullptr, 0);
    EXPECT_EQ(commands.size(), 1u);
    // Highlighting a camera must also take the mark off the tile that had it.
    pane->HighlightCamera(2);
    EXPECT_FALSE(pane->GetTiles()[1].highlighted);
    EXPECT_TRUE(pane->GetTiles()[2].highlighted);

    // Describe writes a named member, so the test has to open the surrounding object first.
    CJsonWriter w;
    w.BeginObject();
    pane->Describe(w);
    w.EndObject();
    EXPECT_NE(w.Text().find("\"multicam_pane\":{\"active\":true"), std::string::npos) << w.Text();

    // Hidden: the grid empties.
    pane->Activate(false);
    EXPECT_TRUE(pane->GetTiles().empty());
    EXPECT_EQ(pane->GetContainer()->GetSize(), 0);
}

TEST_F(MulticamPaneTest, ContinuousPiecesMergeAndJumpsStartCopies) {
    // 50 frames at 25 fps are 2000 ms of source: the second piece continues the first.
    Piece(0, 50, 0, 0);
    Piece(50, 50, 1, 2000);
    pane->Activate(true);
    ASSERT_EQ(pane->GetTiles().size(), 3u);
    // The two pieces play cameras 0 and 1 but still merge into one copy of 50 + 50 frames: a tile
    // shows its own camera throughout, so only the source time has to run on.
    EXPECT_EQ(pane->GetTiles()[0].video->GetDuration(), 100);

    c->RemoveAll();
    Piece(0, 50, 0, 0);
    Piece(50, 50, 1, 3000); // a jump in source time
    // Called directly, so the new pieces count at once without waiting for timer ticks.
    pane->RebuildGrid();
    // Three cameras with two copies each, grouped by camera: tiles 0 and 1 both belong to camera
    // 0, and the second begins at frame 50 where the jump is.
    ASSERT_EQ(pane->GetTiles().size(), 6u);
    EXPECT_EQ(pane->GetTiles()[0].camera, 0);
    EXPECT_EQ(pane->GetTiles()[1].camera, 0);
    EXPECT_EQ(pane->GetTiles()[1].video->GetStartTime(), 50);
    EXPECT_TRUE(pane->GetTiles()[1].label);
}

TEST_F(MulticamPaneTest, EditsRebuildWithinFourTicksAndCursorMovesOnlySeek) {
    editortest::CFakeMedia* piece = Piece(0, 100, 0);
    ResourceRef other = ResourceRef::Attach(new editortest::FakeClip(2));
    Piece(200, 100, 0, 0, other);
    At(10);
    pane->Activate(true);
    // Activating has already built the grid, so the test compares against this count and not
    // against zero.
    int before = pane->GetRebuildCount();
    At(20); // inside the clip: only the time follows
    Ticks(4);
    EXPECT_EQ(pane->GetRebuildCount(), before);
    EXPECT_EQ(pane->GetContainer()->GetCurrentTime(), 20);

    // Each entry changes one property of the piece that the grid depends on, while the cursor
    // stays where it is.
    const struct {
        const char* edit;
        std::function<void()> apply;
    } edits[] = {
        {"trim", [&] { piece->in = 500; }},
        {"speed", [&] { piece->speed = 2; }},
        {"duration", [&] { piece->SetStartAndDuration(0, 90, false); }},
        {"delete zone",
         [&] {
             piece->all.push_back(TDeleteZone{100, 200});
         }},
        {"camera",
         [&] { piece->res0 = static_cast<editortest::FakeClip*>(clip.Get())->cameras[2]; }},
    };
    for (const auto& e : edits) {
        before = pane->GetRebuildCount();
        e.apply();
        // Three ticks and one more make the four within which a change has to be noticed, wherever
        // in that span the check falls.
        Ticks(3);
        e.apply(); // unchanged again: one rebuild only
        Ticks(1);
        EXPECT_EQ(pane->GetRebuildCount(), before + 1) << e.edit;
    }
    // Another clip at the cursor rebuilds with its cameras.
    At(250);
    Ticks(4);
    // Frame 250 lies in the second piece, 200 to 300, whose clip has two cameras.
    EXPECT_EQ(pane->GetCurrentClip().Get(), other.Get());
    EXPECT_EQ(pane->GetTiles().size(), 2u);
}

TEST_F(MulticamPaneTest, LayoutAndWaveformCommandsRebuildTheGrid) {
    Piece(0, 100, 2);
    pane->Activate(true);
    ASSERT_EQ(pane->GetTiles().size(), 3u);
    pane->OnLayoutCommand(ID_MULTICAM_LAYOUT_DEFAULT + 1); // 1x1: camera 0 whatever is active
    ASSERT_EQ(pane->GetTiles().size(), 1u);
    EXPECT_EQ(pane->GetTiles()[0].camera, 0);
    // The timeline plays camera 2, which has no tile in a 1x1 grid, so nothing is highlighted.
    EXPECT_FALSE(pane->GetTiles()[0].highlighted);
    EXPECT_EQ(settings::GetAppParams().MulticamPlacement, 1);
    // The menu ends at the base plus 6, the 5x5 grid; plus 7 is the first id beyond it.
    pane->OnLayoutCommand(ID_MULTICAM_LAYOUT_DEFAULT + 7); // outside the menu: nothing
    EXPECT_EQ(settings::GetAppParams().MulticamPlacement, 1);
    // Waveforms on: the video sits between two 40-pixel bands.
    pane->OnSettingsCommand(35700);
    EXPECT_EQ(settings::GetAppParams().ShowMulticamWave, 1);
    // One tile fills the canvas: 1 + 40 = 41 at the top and 560 - 1 - 40 = 519 at the bottom.
    // Without waveforms the bottom moves to 559.
    EXPECT_EQ(pane->GetTiles()[0].video->GetRect().top, 41.0);
    EXPECT_EQ(pane->GetTiles()[0].video->GetRect().bottom, 519.0);
    pane->OnSettingsCommand(35701);
    EXPECT_EQ(settings::GetAppParams().ShowMulticamWave, 0);
    EXPECT_EQ(pane->GetTiles()[0].video->GetRect().bottom, 559.0);
    EXPECT_FALSE(pane->GetTiles()[0].waveform);
    settings::GetAppParams().MulticamPlacement = 0;
}

// A rebuild hands each camera's sources opened by the grid before to the new copies of that
// camera, which then open nothing; a copy finding none opens its own.
TEST_F(MulticamPaneTest, ARebuildHandsOpenedSourcesToTheNewCopiesOfTheirCamera) {
    Piece(0, 50, 0, 0);
    Piece(50, 50, 1, 3000); // a jump: two copies per camera
    pane->Activate(true);
    // Reads the tiles anew on each call, because a rebuild replaces the copies and an older list
    // would be stale.
    const auto copies = [&] {
        std::vector<editortest::CFakeMedia*> v;
        for (const MulticamTile& t : pane->GetTiles())
            v.push_back(static_cast<editortest::CFakeMedia*>(t.video.Get()));
        return v;
    };
    // The copies open their cameras; each source is known by the camera it shows.
    std::map<CFileDesc*, int> cameraOfSource;
    // Marks the copies' sources as open and notes their cameras. Entries of earlier builds stay in
    // the map, so a source can still be traced to its camera after a rebuild.
    const auto open = [&] {
        for (std::size_t i = 0; i < copies().size(); ++i) {
            editortest::CFakeMedia* v = copies()[i];
            if (!v->file)
                v->WithFile();
            v->fileOpen = true;
            cameraOfSource[v->file.Get()] = pane->GetTiles()[i].camera;
        }
    };
    ASSERT_EQ(copies().size(), 6u);
    for (editortest::CFakeMedia* v : copies())
        EXPECT_EQ(v->reopened, 1);
    EXPECT_EQ(pane->GetHandedOverCount(), 0);
    open();

    pane->RebuildGrid();
    ASSERT_EQ(copies().size(), 6u);
    EXPECT_EQ(pane->GetHandedOverCount(), 6);
    std::set<CFileDesc*> taken;
    for (std::size_t i = 0; i < copies().size(); ++i) {
        editortest::CFakeMedia* v = copies()[i];
        EXPECT_EQ(v->tookOver, 1);
        EXPECT_EQ(v->reopened, 0);
        // A source must go to a copy of the camera it was opened for; another camera's file would
        // show the wrong picture.
        EXPECT_EQ(cameraOfSource.at(v->file.Get()), pane->GetTiles()[i].camera);
        taken.insert(v->file.Get());
    }
    EXPECT_EQ(taken.size(), 6u); // each source to one copy
    // Six sources met six copies, so nothing is left over.
    EXPECT_EQ(pane->GetSourceCacheSize(), 0u);

    // One camera shown: its two copies take theirs, one source per camera at most stays.
    open();
    pane->OnLayoutCommand(ID_MULTICAM_LAYOUT_DEFAULT + 1);
    ASSERT_EQ(copies().size(), 2u);
    EXPECT_EQ(pane->GetHandedOverCount(), 2);
    for (editortest::CFakeMedia* v : copies()) {
        EXPECT_EQ(cameraOfSource.at(v->file.Get()), 0);
        EXPECT_EQ(v->reopened, 0);
    }
    // Two of the six sources went to camera 0's copies. Of the four left, three are kept, as many
    // as the clip has cameras.
    EXPECT_EQ(pane->GetSourceCacheSize(), 3u);
    // Hidden, the page keeps no source; shown again, the copies open their own.
    pane->Activate(false);
    EXPECT_EQ(pane->GetSourceCacheSize(), 0u);
    // Back to the automatic layout, so that showing the page again builds copies for the three
    // cameras.
    settings::GetAppParams().MulticamPlacement = 0;
    pane->Activate(true);
    EXPECT_EQ(pane->GetHandedOverCount(), 0);
    for (editortest::CFakeMedia* v : copies())
        EXPECT_EQ(v->reopened, 1);
}

TEST_F(MulticamPaneTest, AClipWithoutCamerasShowsNoTiles) {
    ResourceRef empty = ResourceRef::Attach(new editortest::FakeClip(0));
    editortest::CFakeMedia* m = AddMedia(0, 100);
    // Resource 1 alone ties the piece to the clip, which has no camera to make a tile from.
    m->res1 = empty;
    pane->Activate(true);
    EXPECT_TRUE(pane->GetTiles().empty());
    EXPECT_EQ(pane->GetContainer()->GetSize(), 0);
    // After Done nothing happens.
    pane->Done();
    pane->Activate(true);
    pane->OnTimer();
    EXPECT_TRUE(pane->GetTiles().empty());
}

} // namespace
} // namespace qc::ui
