// The template gallery on the headless backend: its layout at two DPIs, filling, the preview
// workers with a fake transfer, the picture cache, the selection's input sequences, the tile menu,
// the tile containers and the preview pane with its quick-access toolbar.
#include "ui/templates/TemplateGalleryCtrl.h"

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "TemplateService.h"
#include "TestEnvironment.h"
#include "base/appbase/ApplicationBase.h"
#include "model/editorcontext/EditorContext.h"
#include "model/project/Project.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/registry/Profile.h"
#include "platform/window/headless/Harness.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/appsettings/AppSignals.h"
#include "settings/opengl/AppOpenGL.h"
#include "settings/params/AppParams.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/templates/TemplatesPreviewPane.h"

namespace {

using namespace qc;
using namespace qc::ui;
using catalogue::CEffectTemplate;
using catalogue::TemplateRef;
using gallery::Size2;

// Uses one string for the node uid, the source uid and the caption, so a test can name a tile, its
// cache files and its tooltip alike. The default type 3 is a template; the tests pass 0 for
// folders.
TemplateRef Node(const std::string& uid, int type = 3, bool user = false) {
    TemplateRef n = CEffectTemplate::Create();
    n->m_NodeUid = uid;
    n->m_SourceUid = uid;
    n->m_Names = {{0, uid}};
    n->m_Type = type;
    n->m_User = user;
    return n;
}

// Groups by letter, tiles "<letter><index>": {"A", 5} makes A0..A4.
struct GroupSpec {
    std::string name;
    int tiles;
    bool collapsed = false;
    bool user = false;
};
// Builds the flat list FillList takes, where a group row is followed directly by its own tiles.
// {"A", 2}, {"B", 2} gives A, A0, A1, B, B0, B1, so B1 sits at index 5. Tests that reorder items
// rely on these positions.
std::vector<TGalleryItem> Items(const std::vector<GroupSpec>& groups) {
    std::vector<TGalleryItem> items;
    for (const GroupSpec& g : groups) {
        items.push_back({Node(g.name, 0), g.name,
                         std::uint8_t(kGalleryGroup | (g.collapsed ? kGalleryCollapsed : 0))});
        for (int i = 0; i < g.tiles; ++i)
            items.push_back({Node(g.name + std::to_string(i), 3, g.user),
                             g.name + std::to_string(i), std::uint8_t(g.user ? kGalleryUser : 0)});
    }
    return items;
}

// Counts the entries of /proc/self/task, where Linux keeps one directory per thread of the
// process. Names starting with a dot are skipped, which removes "." and "..". The result is 0 if
// the directory cannot be opened.
int ThreadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// Creates missing parent folders first, because the cache paths may lie in folders that do not
// exist yet. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes can be read back at once.
    std::ofstream(path, std::ios::binary) << bytes;
}
// A missing file yields an empty string, the same as an empty file, so tests that care about the
// difference check for existence separately.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A picture of w x h with a pattern, encoded as PNG (lossless) or JPEG.
std::string Picture(int w, int h, bool png, imgkit::Picture* decoded = nullptr) {
    // Four bytes per pixel in the order blue, green, red, alpha, with rows packed without padding.
    // The stride passed to the encoders is therefore w * 4.
    std::vector<std::uint8_t> bgra(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bgra[(std::size_t(y) * w + x) * 4];
            // Blue grows with x, green with y, and red mixes both, so a shifted, mirrored or
            // channel-swapped picture no longer compares equal. Alpha is opaque throughout.
            p[0] = std::uint8_t(x * 255 / w), p[1] = std::uint8_t(y * 255 / h),
            p[2] = std::uint8_t(x ^ y), p[3] = 255;
        }
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(png ? imgkit::EncodePng(bgra.data(), w, h, w * 4, out)
                    : imgkit::EncodeJpeg(bgra.data(), w, h, w * 4, 95, out));
    if (decoded) {
        // The reference pixels come from decoding the encoded bytes, not from the buffer above, so
        // a comparison also holds for what a lossy encoder would have changed.
        EXPECT_TRUE(imgkit::Decode(out.data(), out.size(), 0, *decoded));
    }
    return {out.begin(), out.end()};
}

// Base of the tests here: a headless window system, a visible host window and settings that live
// in a folder of their own. The members are declared in order of dependency. The settings object
// receives the adapter list and the parameters, so it is declared after them and destroyed before
// them.
class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Galleries take their pixel sizes from the DPI, so each test starts from 96 even if an
        // earlier one changed it.
        h.SetDpi(96);
        ASSERT_TRUE(host.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 900, 900}, nullptr, 0));
        folder = qc::test::TestRoot() / "gallery";
        // The folder has a fixed name, so pictures, clips or lists left by an interrupted run
        // would otherwise count as cached here.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        catalogue::Environment().userDataFolder = folder.string() + "/";
        settingsObject = std::make_unique<settings::CAppSettings>(&adapters, params);
        settingsObject->SetUserTemplateFolder(folder.string() + "/");
        settings::SetAppSettings(settingsObject.get());
    }
    void TearDown() override {
        // The global settings pointer does not own the object. It is cleared here because the
        // object itself goes away with the fixture, after this method.
        settings::SetAppSettings(nullptr);
        std::filesystem::remove_all(folder);
    }
    // Creates a gallery that runs on the test's thread alone. Worker threads stay off and preview
    // requests are collected in m_SentRequests, so a test can check exactly what was asked for.
    // Both flags are set before the window is created.
    std::unique_ptr<CTemplateGallery> MakeGallery(int width = 600, int height = 400) {
        auto g = std::make_unique<CTemplateGallery>();
        g->m_bStartThreads = false;
        g->m_bRecordRequests = true;
        EXPECT_TRUE(g->CreateGallery(&host, RECT{0, 0, width, height}, 100));
        g->Initialize();
        // Sent by hand because the sizes for a gallery showing one template are worked out from a
        // size change. Without it they would be missing, as the fill test shows with a gallery
        // that skips this call.
        g->OnSizeChanged(width, height);
        return g;
    }
    // "A:0 B:1": the selection in order.
    static std::string Sel(const CTemplateGallery& g) {
        // The text follows the order of GetSelection, not the order on screen. "B:1 A:0" and "A:0
        // B:1" are different results, and several tests depend on that.
        std::string out;
        for (const auto& t : g.GetSelection())
            out += (out.empty() ? "" : " ") + t.container->m_GroupNodeUid + ":" +
                   std::to_string(t.tile);
        return out;
    }
    // Calls the click handler directly, without a mouse message or hit testing. A negative tile
    // stands for empty container space and passes a null tile pointer. With pressed false the call
    // is the button's release, which has rules of its own for selected tiles.
    static void Click(CTemplateGallery& g, int group, int tile, UINT keys, bool pressed) {
        CPreviewContainer* c = g.GetContainer(group);
        g.OnTileClick(c, tile, tile >= 0 ? &c->m_Tiles[std::size_t(tile)] : nullptr, true, keys,
                      pressed);
    }

    wk::test::Harness h;
    wk::Wnd host;
    opengl::AdapterList adapters;
    settings::AppParams params;
    std::unique_ptr<settings::CAppSettings> settingsObject;
    std::filesystem::path folder;
};

// ---- layout

TEST_F(GalleryTest, LayoutAtTwoDpis) {
    // Expected sizes for a gallery 300 pixels wide. At 96 dpi the single picture is 281 wide and
    // 281 * 9 / 16 = 158 high, rounded down, and its tile adds 4 and 24. At 144 dpi the width is
    // 300 - 21 - 6 = 273, the height 153, and the tile adds 6 and 36.
    struct Case {
        int dpi;
        Size2 tile, preview, singlePreview, singleTile;
        // The column counts for widths 0 and 237. 237 is two 116 pixel tiles plus one gap of 5, so
        // it just holds two columns at 96 dpi. At 144 dpi two tiles alone need 348, which leaves
        // one.
        int columns0, columns237;
    };
    // At 144 dpi the tile is 174 x 132, the picture 168 x 96, the spacing 7 x 7.
    const Case cases[] = {
        {96, {116, 88}, {112, 64}, {281, 158}, {285, 182}, 1, 2},
        {144,
         {174, 132},
         {168, 96},
         {300 - 21 - 6, (300 - 21 - 6) * 9 / 16},
         {300 - 21 - 6 + 6, (300 - 21 - 6) * 9 / 16 + 36},
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        // Set before the gallery is made, so that the gallery is created at this DPI and does not
        // have to react to a change.
        h.SetDpi(c.dpi);
        auto g = MakeGallery(300, 400);
        EXPECT_EQ(g->GetTileSize(), c.tile);
        EXPECT_EQ(g->GetPreviewSize(), c.preview);
        EXPECT_EQ(*g->GetSingleItemPreviewSize(), c.singlePreview);
        EXPECT_EQ(*g->GetSingleItemTileSize(), c.singleTile);
        // Even a width of 0 gives one column, so code that divides by the column count has a
        // usable value.
        EXPECT_EQ(g->GetColumnCount(0), c.columns0);
        EXPECT_EQ(g->GetColumnCount(237), c.columns237);
    }
    // A wide gallery (three columns and more): twice the picture.
    h.SetDpi(96);
    auto wide = MakeGallery(600, 400);
    EXPECT_EQ(*wide->GetSingleItemPreviewSize(), (Size2{224, 128}));
    // The picture cache: 37 slots for 600 x 400, rebuilt from 10; 26 stay for 30 wanted.
    EXPECT_EQ(wide->GetCacheSlotCount(), 37);
    // The same 37 from the bare numbers: five columns, a view 400 high and a row pitch of 93,
    // which is the 88 pixel tile plus the gap of 5.
    EXPECT_EQ(gallery::WantedCacheSlots(5, 400, 93), 37);
    // A cache somewhat too small is kept, 26 slots for 30 wanted, so small size changes do not
    // throw the loaded pictures away. 10 for 37 is too far off and is rebuilt.
    EXPECT_FALSE(gallery::CacheNeedsRebuild(26, 30));
    EXPECT_TRUE(gallery::CacheNeedsRebuild(10, 37));
}

// Checks the grid arithmetic of one container and that hover, tooltip and hit testing agree on
// which tile the mouse is over.
TEST_F(GalleryTest, ContainerGridAndHover) {
    auto g = MakeGallery(310, 600);
    g->FillList(Items({{"A", 5}}), 310, false);
    CPreviewContainer* c = g->GetContainer(0);
    // A round tile size in place of the usual one, which makes the expected positions easy to
    // follow: columns and rows repeat every 155 pixels.
    c->SetTileSize({150, 150}, true);
    const auto [w, hgt] = c->CalcSize(310, true);
    EXPECT_EQ(w, 310);
    EXPECT_EQ(c->GetColumns(), 2);
    // Five tiles in two columns take three rows, and 3 * (150 + 5) = 465.
    EXPECT_EQ(hgt, 465);
    // Right of the last column: the next row's first tile, whose rectangle does not hold it.
    c->OnMouseMove(0, POINT{320, 60});
    EXPECT_EQ(g->GetHoverTile().tile, -1) << c->GetColumns();
    g->m_SentRequests.clear();
    c->OnMouseMove(0, POINT{60, 60});
    EXPECT_EQ(g->GetHoverTile().tile, 0);
    EXPECT_EQ(c->GetToolTipText(POINT{60, 60}), "A0");
    wk::ToolInfo tip;
    EXPECT_EQ(c->OnToolHitTest(POINT{60, 60}, &tip), 0);
    EXPECT_EQ(tip.text, "A0") << "the tip carries the caption";
    // x = 200 is past the 150 pixel wide first tile and lies over A1. The tip still belongs to A0,
    // since no mouse move has made A1 the hovered tile.
    EXPECT_EQ(c->OnToolHitTest(POINT{200, 60}, &tip), -1) << "only the hovered tile has a tip";
    // Into the spacing of the hovered tile: the hover goes, nothing is sent.
    g->m_SentRequests.clear();
    // x = 2 falls into the 5 pixel gap to the left of the first tile.
    c->OnMouseMove(0, POINT{2, 60});
    EXPECT_EQ(g->GetHoverTile().tile, -1);
    EXPECT_TRUE(g->m_SentRequests.empty());
}

// A refill has to find the selected template again by its uid, even if it moved to another group.
// The second half shows which calls bring in the larger sizes for a lone template.
TEST_F(GalleryTest, FillKeepsSelectionByUidAndSingleItemSizesAfterASizeChange) {
    auto g = MakeGallery();
    std::vector<TGalleryItem> items = Items({{"A", 2}, {"B", 2}});
    g->FillList(items, 600, false);
    Click(*g, 1, 1, 0, true);
    EXPECT_EQ(Sel(*g), "B:1");
    // B1 moves into A: reselected there.
    std::vector<TGalleryItem> moved = {items[0], items[1], items[5], items[2], items[3], items[4]};
    // The new order is A, A0, B1, A1, B, B0. B1 is now the second tile of the first group, so the
    // selection reads A:1 instead of B:1.
    g->FillList(moved, 600, true);
    EXPECT_EQ(Sel(*g), "A:1");
    // One folder, one template: the single-item sizes only once a size change set them.
    CTemplateGallery fresh;
    // This gallery has no window and has seen no size change, so its first fill falls back to the
    // ordinary tile size.
    fresh.m_bStartThreads = false;
    fresh.FillList(Items({{"S", 1}}), 300, false);
    EXPECT_EQ(fresh.GetContainer(0)->GetTileSize(), (Size2{116, 88}));
    // A width of 300 gives the same 285 x 182 as in the layout test, although the height differs
    // there. The tile size is read after another fill.
    fresh.OnSizeChanged(300, 300);
    fresh.FillList(Items({{"S", 1}}), 300, false);
    EXPECT_EQ(fresh.GetContainer(0)->GetTileSize(), (Size2{285, 182}));
    EXPECT_EQ(fresh.GetContainer(0)->GetPreviewSize(), (Size2{281, 158}));
}

// A group's full height can be far beyond what a window should have, so the container keeps a
// window of the view's size and scrolls the tiles inside it. Tile rectangles and hit tests must
// therefore both account for the scroll position.
TEST_F(GalleryTest, TenThousandTilesScrollThroughAWindowOfTheViewsSize) {
    auto g = MakeGallery(600, 400);
    g->FillList(Items({{"A", 10000}}), 600, false);
    CPreviewContainer* c = g->GetContainer(0);
    RECT r{};
    c->GetClientRect(&r);
    EXPECT_LE(r.bottom, 400) << "the container's window is no taller than the view";
    // Scrolls to the last tile by uid. What follows depends on this position: the visible range
    // has to end at 9999 and that tile's rectangle has to lie in the window.
    g->ShowTemplate("A9999");
    const auto [first, last] = c->GetVisibleTileRange(false);
    EXPECT_LE(first, 9999);
    EXPECT_EQ(last, 9999);
    EXPECT_TRUE(c->IsTileVisible(9999));
    // A click at the last tile's place hits it.
    const RECT t = c->GetTileRect(9999);
    // The rectangle and the hit test have to be inverse to each other after scrolling, so the
    // middle of the tile's rectangle must lead back to its index.
    EXPECT_EQ(c->HitTile(POINT{(t.left + t.right) / 2, (t.top + t.bottom) / 2}), 9999);
    // Paints the container while it is scrolled to the end. No expectation follows; painting at
    // such a large offset just has to get through.
    c->UpdateWindow();
    h.Pump();
}

// ---- workers

struct Posted {
    // One message the workers would have sent to a window, recorded so that a test can check its
    // target and both parameters.
    HWND window;
    UINT msg;
    WPARAM w;
    LPARAM l;
};

// Runs CPreviewWorkers against fake services, either step by step on the test's thread or with its
// real threads. Windows are plain numbers, tile positions come from a map and transfers from a
// function each test supplies.
class WorkersTest : public GalleryTest {
protected:
    // The callbacks reach the fixture's members through this, so a test can change rects or
    // download after the workers were created. The fixture outlives the workers, which are locals
    // of the tests.
    CPreviewWorkers::Services Services() {
        CPreviewWorkers::Services s;
        // Handles are made up, such as 7 or 9. A handle other than 0 counts as an existing window.
        s.windowExists = [](HWND h) { return h != 0; };
        s.post = [this](HWND h, UINT m, WPARAM w, LPARAM l) {
            // Posts can come from a worker thread, so the list is locked. Tests read it without
            // the lock once no worker is running.
            std::lock_guard lock(postedLock);
            posted.push_back({h, m, w, l});
        };
        // Positions are found by source uid, not by window and tile. A uid without an entry
        // answers with no rectangle, as for a tile that is gone.
        s.tileRect = [this](const TPreviewRequest& r) -> std::optional<catalogue::PreviewRect> {
            auto it = rects.find(r.sourceUid);
            if (it == rects.end())
                return std::nullopt;
            return it->second;
        };
        // The view is 100 x 100 at the origin; the rectangles in the tests are chosen against
        // these numbers.
        s.visibleRect = [] { return catalogue::PreviewRect{0, 0, 100, 100}; };
        s.source = [this](const std::string& uid, bool video) {
            return catalogue::PreviewSource{
                "http://127.0.0.1/videos/" + uid + (video ? ".mp4" : ".jpg"),
                video ? catalogue::GetVideoCachePath(uid) : catalogue::GetThumbnailCachePath(uid)};
        };
        s.download = [this](const std::string& url, const std::atomic<std::uint8_t>* abort,
                            catalogue::SyncWorker* transfer, bool) {
            lastTransfer = transfer;
            // Calls whatever function the test has set at that moment. It must be set before a
            // transfer can run, because calling an empty std::function throws.
            return download(url, abort);
        };
        return s;
    }
    static std::string Uids(const std::vector<TPreviewRequest>& q) {
        std::string out;
        for (const auto& r : q)
            out += (out.empty() ? "" : " ") + r.sourceUid;
        return out;
    }
    // Window 7 and tile 0 are the defaults. Tests pass their own values where they check which
    // tile a message is meant for.
    TPreviewRequest Req(const std::string& uid, HWND w = 7, int tile = 0) {
        TPreviewRequest r;
        r.window = w;
        r.tile = tile;
        r.sourceUid = uid;
        return r;
    }
    // Plays the transfer's temporary file. The names count up from t1 within a test, so the test
    // can later check that a certain file was removed.
    std::string Temp(const std::string& bytes) {
        const std::string path = (folder / ("t" + std::to_string(++temps))).string();
        WriteFile(path, bytes);
        return path;
    }
    std::mutex postedLock;
    std::vector<Posted> posted;
    // Has no lock of its own. A test with running threads enters a rectangle before it sends the
    // request that needs it.
    std::map<std::string, catalogue::PreviewRect> rects;
    std::function<std::pair<bool, std::string>(const std::string&,
                                               const std::atomic<std::uint8_t>*)>
        download;
    int temps = 0;
    catalogue::SyncWorker* lastTransfer = nullptr;
};

// Follows the picture queue through its rules: a repeated uid is not queued twice, PRK_IMAGE_FIRST
// puts a request in front, tiles out of view are dropped, and the length has a limit.
TEST_F(WorkersTest, PictureRequestsQueueVisibleOnesAndRepeatsJumpAhead) {
    CPreviewWorkers w(Services());
    for (const char* uid : {"a", "b", "c"})
        rects[uid] = {0, 10, 50, 60};
    w.OnPreviewRequest(Req("a"), PRK_IMAGE_FIRST);
    w.OnPreviewRequest(Req("b"), PRK_IMAGE_FIRST);
    w.OnPreviewRequest(Req("a"), PRK_IMAGE_FIRST);
    // Step by step: a gives "a", b goes in front for "b a", and the second request for a moves it
    // forward for "a b".
    EXPECT_EQ(Uids(w.QueuedRequests()), "a b") << "one request per uid, the repeated one first";
    // Scrolled: b is far below, c just above the view (inside the 20 pixels), d below it.
    rects["b"] = {0, 300, 50, 350};
    rects["c"] = {0, -15, 50, -5};
    rects["d"] = {0, 130, 50, 180};
    w.OnPreviewRequest(Req("c"), PRK_IMAGE);
    w.OnPreviewRequest(Req("d"), PRK_IMAGE);
    EXPECT_EQ(Uids(w.QueuedRequests()), "a c") << "b scrolled away and d never visible are dropped";
    // The queue is bounded.
    for (int i = 0; i < 400; ++i) {
        // These tiles are all in view, so the limit alone can keep the queue from growing to 400.
        rects["n" + std::to_string(i)] = {0, 0, 10, 10};
        w.OnPreviewRequest(Req("n" + std::to_string(i)), PRK_IMAGE_FIRST);
    }
    EXPECT_EQ(w.QueuedRequests().size(), CPreviewWorkers::kMaxQueued);
}

// Moving the mouse from one tile to the next must end the first transfer at once, leave nothing of
// it in the cache, and then bring the second clip.
TEST_F(WorkersTest, AHoverOfBAbortsAsClipAndPlaysB) {
    CPreviewWorkers w(Services());
    // Tells the test that A's transfer is really under way. Without waiting for it, B's request
    // could arrive before A had started and there would be nothing to abort.
    std::promise<void> started;
    // Needs no lock: the worker uses it during the first transfer, and the second transfer runs on
    // this thread after the join.
    bool first = true;
    download = [&](const std::string& url, const std::atomic<std::uint8_t>* abort) {
        if (first) {
            first = false;
            started.set_value();
            // A's transfer runs until it is aborted.
            while (!abort->load())
                std::this_thread::yield();
            // An aborted transfer reports failure but still leaves a file, t1. The step that ran
            // it has to remove that file, which is checked at the end.
            return std::make_pair(false, Temp("partial"));
        }
        return std::make_pair(url.find("/b.mp4") != std::string::npos, Temp("clip of b"));
    };
    w.OnPreviewRequest(Req("a", 7, 0), PRK_DOWNLOAD_VIDEO);
    // True asks for the step that fetches clips, false for the one that fetches pictures. It needs
    // its own thread here because it does not return until the abort.
    std::thread worker([&] { w.RunDownloadStep(true); });
    started.get_future().wait();
    // This request raises the abort flag that A's transfer is polling. If it did not, the join
    // below would wait forever.
    w.OnPreviewRequest(Req("b", 7, 1), PRK_DOWNLOAD_VIDEO);
    worker.join();
    EXPECT_FALSE(std::filesystem::exists(catalogue::GetVideoCachePath("a")));
    EXPECT_TRUE(posted.empty());
    // B's request was queued while A was still running, so a second step finds it and carries it
    // out on this thread.
    ASSERT_TRUE(w.RunDownloadStep(true));
    EXPECT_EQ(ReadFile(catalogue::GetVideoCachePath("b")), "clip of b");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, WM_PREVIEW_FILE_READY);
    // The first parameter is the tile index, and the second tells the kind of file: 1 for a clip,
    // 0 for a picture.
    EXPECT_EQ(posted[0].w, 1u);
    EXPECT_EQ(posted[0].l, 1);
    EXPECT_TRUE(w.m_PlayRequested.load());
    // Only temporary files of the run were left behind: none.
    EXPECT_FALSE(std::filesystem::exists(folder / "t1"));
    EXPECT_FALSE(std::filesystem::exists(folder / "t2"));
}

// A clip that is already in the cache must not be overwritten or announced again, while a newly
// arrived picture is announced to its own window and tile.
TEST_F(WorkersTest, ACachedClipIsKeptAndNothingPosted) {
    CPreviewWorkers w(Services());
    // Put in place before the request, so the clip counts as cached by the time the step runs. Its
    // content differs from the transfer's, which shows which of the two survived.
    WriteFile(catalogue::GetVideoCachePath("c"), "old");
    download = [&](const std::string&, const std::atomic<std::uint8_t>*) {
        return std::make_pair(true, Temp("new"));
    };
    w.OnPreviewRequest(Req("c"), PRK_DOWNLOAD_VIDEO);
    ASSERT_TRUE(w.RunDownloadStep(true));
    EXPECT_EQ(ReadFile(catalogue::GetVideoCachePath("c")), "old");
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "t1")) << "the temporary file is removed";
    // A picture arriving is posted to its tile.
    w.OnPreviewRequest(Req("p", 9, 4), PRK_IMAGE_FIRST);
    // p has no rectangle in the map, and its request is carried out all the same.
    ASSERT_TRUE(w.RunDownloadStep(false));
    // The one message is the picture's, which also confirms that the clip before it posted
    // nothing.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, 9u);
    EXPECT_EQ(posted[0].w, 4u);
    EXPECT_EQ(posted[0].l, 0);
}

// Playback is driven by two calls that must alternate: GetCurrentFrame, when the tile paints, and
// OnTimerTick, which moves on only if the current frame was painted. A slow window therefore
// delays the clip instead of skipping frames.
TEST_F(WorkersTest, FramesAdvanceOnlyAfterTheTileDrewAndWrapAtTheEnd) {
    // Frames per second times milliseconds: 25 * 10000 / 1000 = 250. The short clip would come to
    // 0.5 and is raised to 1, so a total is not below one frame.
    EXPECT_DOUBLE_EQ(CPreviewWorkers::TotalFrames(25, 10000), 250.0);
    EXPECT_DOUBLE_EQ(CPreviewWorkers::TotalFrames(25, 20), 1.0);
    CPreviewWorkers w(Services());
    // Set by hand because no decoder thread runs here; the test queues the frames itself.
    w.m_DecoderRunning = true;
    auto frame = std::make_shared<gfx::Image>(4, 4);
    // The first frame of a run carries the flag and the total of 250. The frames after it pass
    // false and 0.
    w.QueueFrame(frame, true, 250.0, 7, 0);
    w.QueueFrame(frame, false, 0, 7, 0);
    std::vector<int> seen;
    for (int step = 0; step < 253; ++step) {
        // Tops the queue up to three, so the tick has a following frame to move to and a missing
        // frame cannot be the reason for standing still.
        while (w.QueuedFrameCount() < 3)
            w.QueueFrame(frame, false, 0, 7, 0);
        ASSERT_TRUE(w.GetCurrentFrame(7, nullptr));
        // Read after the paint and before the tick, so seen[n] is the index shown in step n.
        // Indexes 0 to 250 fill the first 251 steps, and step 251 shows the new start.
        seen.push_back(w.GetCurrentFrameIndex());
        EXPECT_TRUE(w.OnTimerTick());
        if (step == 10) {
            // Without a new paint the next tick does not advance.
            const int before = w.GetCurrentFrameIndex();
            w.OnTimerTick();
            EXPECT_EQ(w.GetCurrentFrameIndex(), before);
        }
    }
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[250], 250);
    EXPECT_EQ(seen[251], 0) << "past the total frames the clip starts again";
    EXPECT_FALSE(w.GetCurrentFrame(8, nullptr)) << "another window gets no frame";
    // Ends the run and empties the queue. Paints then get no frame, and the tick reports false
    // because there is nothing left to play.
    w.EndPlaybackRun();
    EXPECT_FALSE(w.GetCurrentFrame(7, nullptr)) << "no frame after the queue was emptied";
    EXPECT_FALSE(w.OnTimerTick());
}

// The workers on their threads against the fixture service: a picture arrives and is posted; a
// slow clip is aborted by the next tile's clip (neither engine finishes it) and the next one is
// fetched, cached and posted.
TEST_F(WorkersTest, WorkersFetchFromTheFixtureServiceAndAbortASlowClip) {
    // Serves files over HTTP from a subfolder of the test's own folder, so they are removed with
    // it.
    qc::test::TemplateService service(folder / "served");
    service.Put("videos/p.jpg", Picture(224, 128, false));
    service.Put("videos/a.mp4", std::string(400 * 1024, 'a'));
    service.Put("videos/b.mp4", "clip of b");
    // Only A's clip is slowed down, which leaves time to request B while A is still being
    // transferred.
    service.SetRules(R"({"/videos/a.mp4": {"slow": true}})");
    // Keeps the fake windows, posts and positions, and replaces the addresses and the transfer, so
    // real downloads go through the real threads.
    CPreviewWorkers::Services s = Services();
    s.source = [&](const std::string& uid, bool video) {
        return catalogue::PreviewSource{service.Url("/videos/" + uid + (video ? ".mp4" : ".jpg")),
                                        video ? catalogue::GetVideoCachePath(uid)
                                              : catalogue::GetThumbnailCachePath(uid)};
    };
    s.download = [](const std::string& url, const std::atomic<std::uint8_t>* abort,
                    catalogue::SyncWorker* transfer, bool) {
        return catalogue::DownloadPreviewFileAbortable(transfer, url, abort,
                                                       catalogue::PreferredBackend().load());
    };
    CPreviewWorkers w(std::move(s));
    // Takes the lock because the workers are running and may post at the same moment.
    auto postedFor = [&](WPARAM tile, LPARAM what) {
        std::lock_guard lock(postedLock);
        return std::any_of(posted.begin(), posted.end(), [&](const Posted& p) {
            return p.msg == WM_PREVIEW_FILE_READY && p.w == tile && p.l == what;
        });
    };
    // Polls for at most 20 seconds. The condition is evaluated once more after the loop, so one
    // that becomes true right at the deadline still counts.
    auto waitFor = [](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return done();
    };
    w.Start();
    rects["p"] = {0, 0, 10, 10};
    w.OnPreviewRequest(Req("p", 7, 3), PRK_IMAGE_FIRST);
    // The picture and the clip are requested together. The picture has to arrive although a slow
    // clip is in progress.
    w.OnPreviewRequest(Req("a", 7, 0), PRK_DOWNLOAD_VIDEO);
    ASSERT_TRUE(waitFor([&] { return postedFor(3, 0); }));
    EXPECT_TRUE(std::filesystem::exists(catalogue::GetThumbnailCachePath("p")));
    // Waits until the service has logged the request for A's clip. Asking for B earlier could
    // replace A in the queue, and no running transfer would be aborted.
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& line : service.Requests())
            if (line.find("/videos/a.mp4") != std::string::npos)
                return true;
        return false;
    }));
    w.OnPreviewRequest(Req("b", 7, 1), PRK_DOWNLOAD_VIDEO);
    ASSERT_TRUE(waitFor([&] { return postedFor(1, 1); }));
    // Joins the threads first, so the files and messages checked below can no longer change.
    w.StopWorkers();
    EXPECT_EQ(ReadFile(catalogue::GetVideoCachePath("b")), "clip of b");
    EXPECT_FALSE(std::filesystem::exists(catalogue::GetVideoCachePath("a")));
    EXPECT_FALSE(postedFor(0, 1));
    // Counts the requests the service saw for the picture, since a second fetch would leave the
    // same file and go unnoticed otherwise.
    int picture = 0;
    for (const std::string& line : service.Requests())
        picture += line.find("/videos/p.jpg") != std::string::npos;
    EXPECT_EQ(picture, 1);
}

// Compares the process's thread count before and after. It covers a plain stop, a repeated one, a
// new start of the same object, a stop during a transfer, and the destructor.
TEST_F(WorkersTest, StopWorkersJoinsEveryThreadAndCanRunTwice) {
    // Taken as a baseline because the test process may already have other threads.
    const int before = ThreadCount();
    {
        CPreviewWorkers w(Services());
        download = [](const std::string&, const std::atomic<std::uint8_t>*) {
            return std::make_pair(false, std::string());
        };
        w.Start();
        EXPECT_EQ(ThreadCount(), before + 5);
        w.StopWorkers();
        // The threads are already joined, so the second call has to find nothing to do instead of
        // joining them again.
        w.StopWorkers();
        EXPECT_EQ(ThreadCount(), before);
        EXPECT_FALSE(w.IsRunning());
        // A picture transfer that only ends when told to: the stop tells it, then joins.
        std::promise<void> started;
        // A promise may be fulfilled once; a second set_value would throw. The flag is atomic
        // because the function can be called from several worker threads.
        std::atomic<bool> once{false};
        download = [&](const std::string&, const std::atomic<std::uint8_t>* abort) {
            if (!once.exchange(true))
                started.set_value();
            // Without an abort flag the transfer could not be told to end, so it then returns at
            // once.
            while (abort && !abort->load())
                std::this_thread::yield();
            return std::make_pair(false, std::string());
        };
        // The same object is started again after a stop, so the stop must leave it in a state from
        // which Start works.
        w.Start();
        w.OnPreviewRequest(Req("slow"), PRK_IMAGE_FIRST);
        started.get_future().wait();
        // Has to happen before the scope ends: the transfer uses started and once by reference,
        // and these are destroyed before the workers.
        w.StopWorkers();
        EXPECT_EQ(ThreadCount(), before);
    }
    EXPECT_EQ(ThreadCount(), before);
}

// ---- pictures

TEST_F(GalleryTest, PictureCacheEvictsTheOldestAndTakesExactSizesAsTheyAre) {
    // Ten slots and twelve templates make the order of eviction visible. The rest of the test
    // checks what happens with missing, damaged and oversized thumbnails.
    auto g = MakeGallery();
    g->FillList(Items({{"A", 12}, {"U", 1, false, true}}), 600, false);
    g->ResizeCache(10);
    CPreviewContainer* c = g->GetContainer(0);
    imgkit::Picture exact;
    for (int i = 0; i < 12; ++i)
        WriteFile(catalogue::GetThumbnailCachePath("A" + std::to_string(i)),
                  i == 0 ? Picture(112, 64, true, &exact) : Picture(224, 128, false));
    // A0 to A9 fill the ten slots in this order.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(g->LoadTilePreview(c->m_Tiles[std::size_t(i)], {112, 64}));
    // Loading A0 again is an eleventh load that takes a slot, not a lookup of the first one. The
    // slots then hold A1 to A9 followed by A0.
    const gfx::Image* taken = g->LoadTilePreview(c->m_Tiles[0], {112, 64});
    ASSERT_TRUE(taken);
    // The eleventh load evicted the oldest (the first A0); the others kept their order.
    EXPECT_EQ(g->GetCacheKey(0), &c->m_Tiles[1]);
    EXPECT_EQ(g->GetCacheKey(8), &c->m_Tiles[9]);
    EXPECT_EQ(g->GetCacheKey(9), &c->m_Tiles[0]);
    // Exactly the picture size: the pixels as decoded.
    bool same = true;
    // Compared row by row, since the image gives access by row while the decoded reference is one
    // block with 112 * 4 bytes per row. A0 is a PNG, so exact equality can be expected.
    for (int y = 0; y < 64 && same; ++y)
        same = std::memcmp(taken->Row(y), &exact.bgra[std::size_t(y) * 112 * 4], 112 * 4) == 0;
    EXPECT_TRUE(same);
    // A damaged thumbnail draws nothing; a user template without one asks for nothing.
    WriteFile(catalogue::GetThumbnailCachePath("A11"), "not a picture");
    EXPECT_FALSE(g->LoadTilePreview(c->m_Tiles[11], {112, 64}));
    g->m_SentRequests.clear();
    CPreviewContainer* user = g->GetContainer(1);
    // Drawing without a picture returns false. For a user template that is the end of it, as no
    // request is sent.
    EXPECT_FALSE(g->DrawTilePreview(user->m_Tiles[0], *user, 0, nullptr, POINT{}));
    EXPECT_TRUE(g->m_SentRequests.empty());
    // For a catalogue template the missing file leads to one request with its uid. The thumbnail
    // has to be gone for this, because it was written earlier in the test.
    std::filesystem::remove(catalogue::GetThumbnailCachePath("A3"));
    EXPECT_FALSE(g->DrawTilePreview(c->m_Tiles[3], *c, 3, nullptr, POINT{}));
    ASSERT_EQ(g->m_SentRequests.size(), 1u);
    EXPECT_EQ(g->m_SentRequests[0], std::make_pair(int(PRK_IMAGE), std::string("A3")));
    // A declared 30,000 x 30,000 picture is refused before its pixels are made.
    const std::string huge = Picture(8, 8, false);
    std::string patched = huge;
    for (std::size_t i = 0; i + 8 < patched.size(); ++i)
        if (std::uint8_t(patched[i]) == 0xFF && std::uint8_t(patched[i + 1]) == 0xC0) {
            // In a JPEG the marker FF C0 is followed by two length bytes and one precision byte,
            // then the height at offset 5 and the width at offset 7, high byte first. 30000
            // becomes 117 and 48, as 117 * 256 + 48 = 30000.
            patched[i + 5] = char(30000 >> 8), patched[i + 6] = char(30000 & 255);
            patched[i + 7] = char(30000 >> 8), patched[i + 8] = char(30000 & 255);
            break;
        }
    WriteFile(catalogue::GetThumbnailCachePath("A5"), patched);
    // At four bytes per pixel the declared size would need 3.6 GB, so the refusal has to come from
    // the header alone.
    EXPECT_FALSE(g->LoadTilePreview(c->m_Tiles[5], {112, 64}));
}

// ---- containers

TEST_F(GalleryTest, AFrameForAnInactiveWindowStopsTheClipAndClearsTheHover) {
    auto g = MakeGallery();
    g->FillList(Items({{"A", 2}}), 600, false);
    CPreviewContainer* c = g->GetContainer(0);
    bool active = true;
    auto stops = [&] {
        return std::count_if(g->m_SentRequests.begin(), g->m_SentRequests.end(),
                             [](const auto& r) { return r.first == PRK_STOP_VIDEO; });
    };
    // Replaces the question to the window system with a variable, which lets the test switch the
    // window to inactive between two messages.
    g->m_IsTopLevelActive = [&] { return active; };
    c->OnMouseMove(0, POINT{30, 30});
    g->m_SentRequests.clear();
    c->SendMessage(WM_PREVIEW_FRAME_READY, 0, 1);
    EXPECT_EQ(stops(), 0) << "hovered in an active window: it plays on";
    active = false;
    // The same message as before, so the change of the active state alone causes the stop.
    c->SendMessage(WM_PREVIEW_FRAME_READY, 0, 1);
    EXPECT_EQ(stops(), 1);
    EXPECT_EQ(g->GetHoverTile().tile, -1);
    // Shown alone, the template keeps playing in an inactive window.
    g->ShowWindow(wk::SW_SHOW);
    g->FillList(Items({{"S", 1}}), 600, false);
    // The last expectation has a meaning only in single-item mode, so the test ends here if the
    // gallery did not enter it.
    ASSERT_TRUE(g->IsSingleItemMode());
    g->m_SentRequests.clear();
    g->GetContainer(0)->SendMessage(WM_PREVIEW_FRAME_READY, 0, 1);
    EXPECT_EQ(stops(), 0);
}

// Which request a hover sends depends on the template and the cache: none for a user template
// without a clip, a download for a missing clip, and play for a cached one.
TEST_F(GalleryTest, HoverAsksForClipsButNotForUserTemplates) {
    auto g = MakeGallery();
    g->FillList(Items({{"A", 2}, {"U", 2, false, true}}), 600, false);
    g->m_SentRequests.clear();
    g->GetContainer(1)->OnMouseMove(0, POINT{30, 30});
    EXPECT_TRUE(g->m_SentRequests.empty()) << "a user template without a cached clip";
    g->GetContainer(0)->OnMouseMove(0, POINT{30, 30});
    ASSERT_EQ(g->m_SentRequests.size(), 1u);
    EXPECT_EQ(g->m_SentRequests[0].first, PRK_DOWNLOAD_VIDEO);
    WriteFile(catalogue::GetVideoCachePath("A1"), "clip");
    // The second tile starts at about 126, after a gap, the 116 pixel first tile and another gap,
    // so x = 150 is over A1.
    g->GetContainer(0)->OnMouseMove(0, POINT{150, 30});
    EXPECT_EQ(g->m_SentRequests.back(), std::make_pair(int(PRK_PLAY_VIDEO), std::string("A1")));
    g->m_SentRequests.clear();
    g->GetContainer(0)->OnMouseLeave();
    EXPECT_EQ(g->m_SentRequests.back().first, PRK_STOP_VIDEO);
    // One template shown alone plays by itself; leaving it sends no stop.
    g->ShowWindow(wk::SW_SHOW);
    g->FillList(Items({{"S", 1}}), 600, false);
    EXPECT_TRUE(g->IsSingleItemMode());
    g->GetContainer(0)->OnMouseMove(0, POINT{30, 30});
    g->m_SentRequests.clear();
    g->GetContainer(0)->OnMouseLeave();
    EXPECT_TRUE(g->m_SentRequests.empty());
}

// Covers the effects around a click: hiding the gallery, activating the pane first, the order of
// the announced events, and a host that replaces the tiles while a click is being handled.
TEST_F(GalleryTest, HidingStopsTheClipAndModeZeroClicksActivateThePreviewFirst) {
    auto g = MakeGallery();
    g->ShowWindow(wk::SW_SHOW);
    g->FillList(Items({{"A", 3}}), 600, false);
    // Set by hand as if a clip were playing, because this gallery has no worker threads that would
    // set them.
    g->Workers().m_PlayRequested = true;
    g->Workers().m_DecoderRunning = true;
    g->ShowWindow(wk::SW_HIDE);
    EXPECT_FALSE(g->Workers().m_PlayRequested.load());
    EXPECT_FALSE(g->Workers().m_DecoderRunning.load());
    // Mode 0 while another docking pane is active: the preview is activated and the reduced
    // rules apply (a press on a selected tile of a multiple selection changes nothing, Ctrl
    // adds without removing).
    int activations = 0;
    // Counts the call and returns true, which tells the gallery that another pane was active and
    // the reduced rules apply.
    g->m_ActivatePreviewPane = [&] { return ++activations, true; };
    Click(*g, 0, 0, 0, true);
    Click(*g, 0, 1, wk::MK_CONTROL, true);
    // Under the normal rules a second Ctrl press would take the tile out again. Here it stays
    // selected.
    Click(*g, 0, 1, wk::MK_CONTROL, true);
    EXPECT_EQ(activations, 3);
    EXPECT_EQ(Sel(*g), "A:0 A:1");
    // Modes 1 and 3 announce tile clicks and selection changes.
    std::vector<std::pair<int, int>> events;
    // Without this callback the clicks follow the normal rules again, which the rest of the test
    // needs.
    g->m_ActivatePreviewPane = nullptr;
    g->m_nMode = 3;
    g->m_OnTemplateAction = [&](const structSignalTemplateAction& a) {
        events.emplace_back(a.bTileClick, a.bSelectionChanged);
    };
    std::vector<std::pair<void*, int>> signalled; // the settings' signal: sender, selection flag
    boost::signals2::scoped_connection c = settingsObject->Signals().m_TemplateAction.connect(
        [&](void* sender, const structSignalTemplateAction& a) {
            EXPECT_TRUE(a.bFromGallery);
            signalled.emplace_back(sender, a.bSelectionChanged);
        });
    Click(*g, 0, 2, 0, true);
    // One press yields two events in a fixed order, first the tile click and then the changed
    // selection. A host can therefore act on the click before the selection moves.
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}));
    EXPECT_EQ(signalled, (std::vector<std::pair<void*, int>>{{g.get(), 0}, {g.get(), 1}}));
    // The listener is detached before the parts below, whose clicks and refills are not meant to
    // be recorded.
    c.disconnect();
    events.clear();
    g->OnEmptyAreaClick(true);
    EXPECT_EQ(Sel(*g), "");
    // A host that fills the gallery again on the tile click: the old container is released
    // later, never selected.
    g->m_OnTemplateAction = [&](const structSignalTemplateAction& a) {
        if (a.bTileClick)
            g->FillList(Items({{"N", 2}}), 600, false);
    };
    CPreviewContainer* old = g->GetContainer(0);
    // A real mouse message this time, so the container is still in its own message handler when
    // the host replaces it. Deleting it at that point would pull the object away from under the
    // running code.
    old->SendMessage(wk::WM_LBUTTONDOWN, 0, wk::MAKELPARAM(30, 30));
    EXPECT_EQ(Sel(*g), "");
    // The old container must still exist here, so the new one cannot have been given the same
    // address.
    EXPECT_NE(g->GetContainer(0), old);
    // Lets the postponed release run before the next click.
    h.Pump();
    g->m_OnTemplateAction = nullptr;
    // The callback was removed first, because it would otherwise fill the gallery again on this
    // click too.
    Click(*g, 0, 1, 0, true);
    EXPECT_EQ(Sel(*g), "N:1");
}

// ---- selection and keys

TEST_F(GalleryTest, InputSequencesSelectTilesInOrder) {
    using Step = std::function<void(CTemplateGallery&)>;
    // The step helpers capture their values by copy, because the steps run later, once per case,
    // after the helper calls have returned.
    auto press = [](int g, int t, UINT k = 0) {
        return Step([=](CTemplateGallery& x) { Click(x, g, t, k, true); });
    };
    auto release = [](int g, int t, UINT k = 0) {
        return Step([=](CTemplateGallery& x) { Click(x, g, t, k, false); });
    };
    auto key = [](UINT vk, bool ctrl = false) {
        return Step([=](CTemplateGallery& x) { x.OnKey(vk, ctrl); });
    };
    auto collapse = [](int g) {
        return Step([=](CTemplateGallery& x) { x.ExpandGroup(g, false); });
    };
    // Clears the tiles of an existing container instead of filling a new list, which leaves a
    // group that is open but has nothing to select.
    auto empty = [](int g) {
        return Step([=](CTemplateGallery& x) { x.GetContainer(g)->m_Tiles.clear(); });
    };
    const UINT ctrl = wk::MK_CONTROL, shift = wk::MK_SHIFT;
    // Group indexes in the steps are 0 for A, 1 for the collapsed C and 2 for B. In two columns A
    // has the rows A0 A1, A2 A3 and A4, and B has B0 B1 and B2. Up from B1 finds no second tile in
    // A's last row and takes A4; down from A4 skips C and reaches B0.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // The order matters as well. The shift selection up to B1 lists that tile ahead of B0,
        // though B0 comes first on screen. Arrow keys with nowhere to go leave the selection as it
        // was.
        std::string selected;
    };
    // Groups A (5 tiles), C (2, collapsed) and B (3); two columns.
    const Case cases[] = {
        {"press on a selected tile keeps the selection",
         {press(0, 0), release(0, 0), press(0, 1, ctrl), release(0, 1, ctrl), press(0, 1)},
         "A:0 A:1"},
        {"its release selects only it",
         {press(0, 0), release(0, 0), press(0, 1, ctrl), release(0, 1, ctrl), press(0, 1),
          release(0, 1)},
         "A:1"},
        {"ctrl press on a selected tile removes it, its release does nothing",
         {press(0, 0), release(0, 0), press(0, 2, ctrl), press(0, 0, ctrl), release(0, 0, ctrl)},
         "A:2"},
        {"shift from A:2 to B:1 over a collapsed group",
         {press(0, 2), release(0, 2), press(2, 1, shift)},
         "A:2 A:3 A:4 B:1 B:0"},
        {"ctrl+A completes the group",
         {press(0, 1), release(0, 1), key('A', true)},
         "A:0 A:1 A:2 A:3 A:4"},
        {"ctrl+A again clears it",
         {press(0, 1), release(0, 1), key('A', true), key('A', true)},
         ""},
        {"A without ctrl does nothing", {press(0, 1), release(0, 1), key('A')}, "A:1"},
        {"up from B's first row: A's last row is short",
         {press(2, 1), release(2, 1), key(wk::VK_UP)},
         "A:4"},
        {"down from A's last row", {press(0, 4), release(0, 4), key(wk::VK_DOWN)}, "B:0"},
        {"left on B's first tile after collapsed groups",
         {collapse(0), press(2, 0), release(2, 0), key(wk::VK_LEFT)},
         "B:0"},
        {"right past the last tile", {press(2, 2), release(2, 2), key(wk::VK_RIGHT)}, "B:2"},
        {"home and end", {key(wk::VK_END), key(wk::VK_HOME)}, "A:0"},
        {"end with an empty last group",
         {press(0, 1), release(0, 1), empty(2), key(wk::VK_END)},
         "A:1"},
        {"a plain click on empty container space clears",
         {press(0, 1), release(0, 1), press(0, -1)},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new gallery for each case, so no selection carries over. A width of 250 holds two
        // tiles of 116 with their gap, but not a third.
        auto g = MakeGallery(250, 600);
        g->FillList(Items({{"A", 5}, {"C", 2, true}, {"B", 3}}), 250, false);
        // The expected results of the arrow keys hold for two columns only, so a different count
        // ends the test here.
        ASSERT_EQ(g->GetContainer(0)->GetColumns(), 2);
        for (const Step& s : c.steps)
            s(*g);
        EXPECT_EQ(Sel(*g), c.selected);
    }
}

// ---- the tile menu and the preview pane over a templates pane

class PaneGalleryTest : public GalleryTest {
protected:
    // Adds a project, a small catalogue and a templates pane to the base fixture. The catalogue
    // has one folder, fx, with glow, blur and spark as tiles 0, 1 and 2.
    void SetUp() override {
        GalleryTest::SetUp();
        project = project::CProject::CreateNew(nullptr, false);
        editor::GetEditorContext().CurrentProject = project.Get();
        editor::GetEditorContext().SetProjectAndScene(project.Get(), nullptr);
        // Empties the stored state of both sections, so the pane does not start with a layout or
        // selection an earlier test saved.
        for (const char* section : {"TemplatesPane", "TemplatesPaneWizard"})
            regstore::WriteProfileBinary(section, "State", nullptr, 0);
        root = CEffectTemplate::Create();
        TemplateRef fx = Node("fx", 0);
        // The caption differs from the uid on purpose: selections print "fx", while lists of
        // captions print "Effects".
        fx->m_Names = {{0, "Effects"}};
        for (const char* uid : {"glow", "blur", "spark"})
            fx->AddChild(Node(uid));
        root->AddChild(fx);
        // The settings and the pane share this one tree, so a change made through one of them is
        // visible through the other.
        settingsObject->m_TemplateCatalogue = root;
        pane = std::make_unique<CTemplatesPane>();
        pane->SetTemplates(root);
        // Reports success without writing, so changes to the catalogue stay in memory.
        pane->m_SaveCatalogue = [](CEffectTemplate&) { return true; };
        ASSERT_TRUE(pane->CreatePane(&host));
        pane->MoveWindow(RECT{0, 0, 300, 800});
        pane->ShowWindow(wk::SW_SHOW);
        h.Pump();
        pane->SelectTemplates({root->FindTemplate("glow")});
    }
    void TearDown() override {
        // The preview goes first because it refers to the pane as its owner and looks it up. The
        // editor context is then cleared while the project still exists, and the base fixture
        // takes down the settings last.
        preview.reset();
        pane.reset();
        editor::GetEditorContext().SetProjectAndScene(nullptr, nullptr);
        editor::GetEditorContext().CurrentProject = nullptr;
        GalleryTest::TearDown();
    }
    // The mode, the lookup and the owner are set before CreatePane so that they are in place while
    // the pane is being built. In mode 0 the pane is found through the lookup and no owner is
    // given.
    std::unique_ptr<CTemplatesPreviewPane> MakePreview(int mode = 0) {
        auto p = std::make_unique<CTemplatesPreviewPane>();
        p->m_nGalleryMode = mode;
        p->m_EditorPaneLookup = [this] { return pane.get(); };
        p->m_pOwnerPane = mode ? pane.get() : nullptr;
        EXPECT_TRUE(p->CreatePane(&host));
        p->MoveWindow(RECT{300, 0, 700, 600});
        p->ShowWindow(wk::SW_SHOW);
        p->GetGallery().m_bRecordRequests = true;
        h.Pump();
        return p;
    }
    // Opens the tile menu as a right click would and returns its lines. The hover comes first,
    // then the point is converted from the container through the screen to the gallery, whose
    // coordinates ShowTileMenu takes.
    std::vector<std::string> Menu(CTemplateGallery& g, int tile, UINT answer = 0) {
        CPreviewContainer* c = g.GetContainer(0);
        const RECT r = c->GetTileRect(tile);
        c->OnMouseMove(0, POINT{r.left + 20, r.top + 20});
        POINT p{r.left + 20, r.top + 20};
        c->ClientToScreen(&p);
        g.ScreenToClient(&p);
        // Without the earlier count, a call that opens no menu would return the lines of the
        // previous one. This way it returns an empty list.
        const std::size_t before = h.ShownMenus().size();
        // Queued before the menu opens, since ShowTileMenu returns only after the menu has been
        // answered.
        h.AnswerMenu(answer);
        g.ShowTileMenu(p, 0, false);
        return h.ShownMenus().size() > before ? h.ShownMenus().back() : std::vector<std::string>{};
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    MyMem::TRefPtr<project::CProject> project;
    TemplateRef root;
    std::unique_ptr<CTemplatesPane> pane;
    std::unique_ptr<CTemplatesPreviewPane> preview;
};

// The menu works on the whole selection, so each part first sets up a selection and then checks
// the lines or the effect of a chosen command.
TEST_F(PaneGalleryTest, TileMenuActsOnTheSelection) {
    preview = MakePreview();
    CTemplateGallery& g = preview->GetGallery();
    g.FillList(pane->BuildCatalogueGalleryItems(), 400, false);
    ASSERT_EQ(g.GetGroupCount(), 1);
    // A right press on an unselected tile selects it first.
    std::vector<std::string> lines = Menu(g, 1);
    EXPECT_EQ(Sel(g), "fx:1");
    EXPECT_TRUE(Has(lines, "Favorite template")) << ::testing::PrintToString(lines);
    // Separators are shown as "-". Two in a row would mean that a group between them lost all its
    // items without its separator going too.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_FALSE(lines[i] == "-" && lines[i + 1] == "-") << "no empty groups: " << i;
    EXPECT_NE(lines.front(), "-");
    EXPECT_NE(lines.back(), "-");
    EXPECT_FALSE(Has(lines, "Developer menu"));
    EXPECT_FALSE(Has(lines, "Show in folder"));
    // Two tiles, one of them a favourite: "Favorite template" in the mixed state adds both.
    settingsObject->AddFavorite(*root->FindTemplate("glow"));
    // Tile 1 is still selected from the first menu. Ctrl adds tile 0, so blur, which is no
    // favourite, and glow, which is one, are selected together.
    Click(g, 0, 0, wk::MK_CONTROL, true);
    lines = Menu(g, 1, ID_TEMPLATES_FAVORITE);
    EXPECT_EQ(Sel(g), "fx:1 fx:0") << "a right press on a selected tile keeps the selection";
    EXPECT_TRUE(Has(lines, "Favorite template"));
    EXPECT_FALSE(g.IsMixedFavourites()) << "only while the menu is open";
    // In the mixed state the command adds the missing one instead of toggling each, so glow
    // remains a favourite.
    EXPECT_TRUE(settingsObject->IsFavorite(*root->FindTemplate("blur")));
    EXPECT_TRUE(settingsObject->IsFavorite(*root->FindTemplate("glow")));
    // While the scene plays: every item from the third on is disabled.
    g.m_IsScenePlaying = [] { return true; };
    lines = Menu(g, 1);
    // Makes sure the loop below has lines to look at.
    ASSERT_GT(lines.size(), 3u);
    for (std::size_t i = 2; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i] != "-") {
            EXPECT_NE(lines[i].find("(off)"), std::string::npos) << lines[i];
        }
    g.m_IsScenePlaying = nullptr;
    // "Preview in Sources" hands the one selected template to the source viewer.
    std::string previewed;
    g.m_PreviewInSources = [&](const TemplateRef& t) { previewed = t->m_NodeUid; };
    Click(g, 0, 1, 0, true);
    // Two tiles were still selected, and a press on a selected tile keeps both. The release is
    // what reduces the selection to this one, which the command needs.
    Click(g, 0, 1, 0, false);
    lines = Menu(g, 1, 22025);
    EXPECT_EQ(previewed, "blur") << ::testing::PrintToString(lines);
    // The quick-access item pins the tile and saves the list.
    Click(g, 0, 2, 0, true);
    Menu(g, 2, 24622);
    ASSERT_EQ(settingsObject->m_QuickAccessTemplates.size(), 1u);
    EXPECT_EQ(settingsObject->m_QuickAccessTemplates[0].node, "spark");
    EXPECT_TRUE(std::filesystem::exists(folder / "quickaccess.xml"));
}

// The open state of a group belongs to the catalogue node, not to the gallery. That is why it
// survives a new list and marks the pane as modified.
TEST_F(PaneGalleryTest, CollapsingAGroupIsKeptInTheCatalogueAndTheList) {
    preview = MakePreview();
    CTemplateGallery& g = preview->GetGallery();
    g.FillList(pane->BuildCatalogueGalleryItems(), 400, false);
    EXPECT_FALSE(pane->IsModified());
    g.ExpandGroup(0, false);
    EXPECT_FALSE(root->FindTemplate("fx")->m_PreviewExpanded);
    EXPECT_TRUE(pane->IsModified());
    const std::vector<TGalleryItem> items = pane->BuildCatalogueGalleryItems();
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(items[0].flags & kGalleryCollapsed) << "the next list starts it collapsed";
    g.FillList(items, 400, false);
    EXPECT_FALSE(g.IsGroupExpanded(0));
}

// Closing a folder in the pane's list hides its rows there but must not remove its tiles from the
// gallery, which is built from the catalogue.
TEST_F(PaneGalleryTest, FoldersClosedInTheListStillShowTheirTiles) {
    TemplateRef sub = Node("sub", 0);
    sub->m_Names = {{0, "Sub"}};
    sub->AddChild(Node("deep"));
    root->FindTemplate("fx")->AddChild(sub);
    // The subfolder was added to the tree after the pane had built its rows, so the list is
    // rebuilt before the folder's row is looked up.
    pane->RebuildList(-1);
    auto* link = dynamic_cast<CTemplateRowLink*>(root->FindTemplate("fx")->m_pRecord.Get());
    ASSERT_TRUE(link && link->GetRecord());
    link->GetRecord()->SetExpanded(FALSE);
    pane->GetList()->Populate();
    std::string shown;
    // Writes the list as one line with "[" before each group caption. The subfolder appears as a
    // group of its own, named with its parent as "Effects: Sub".
    for (const TGalleryItem& i : pane->BuildCatalogueGalleryItems())
        shown += (shown.empty() ? "" : " ") + std::string(i.flags & kGalleryGroup ? "[" : "") +
                 i.caption;
    EXPECT_EQ(shown, "[Effects glow blur spark [Effects: Sub deep");
}

// In mode 3 the menu is cut down to four commands, whatever their state, so the "(off)" mark is
// stripped before comparing.
TEST_F(PaneGalleryTest, TileMenuOfTheTelemetrySelection) {
    preview = MakePreview(3);
    CTemplateGallery& g = preview->GetGallery();
    g.FillList(pane->BuildCatalogueGalleryItems(), 400, false);
    std::vector<std::string> lines = Menu(g, 0);
    std::vector<std::string> items;
    for (const std::string& l : lines)
        if (l != "-")
            items.push_back(l.substr(0, l.find(" (off)")));
    EXPECT_EQ(items.size(), 4u) << ::testing::PrintToString(lines);
    // Parts of words are searched so that a capital letter or a different verb in the caption does
    // not matter.
    for (const std::string& l : items)
        EXPECT_TRUE(l.find("avorite") != std::string::npos || l.find("uick") != std::string::npos ||
                    l.find("About") != std::string::npos || l.find("Download") != std::string::npos)
            << l;
}

TEST_F(PaneGalleryTest, PreviewPaneToolbarIconsLayoutAndKeys) {
    // The parameters are global and may have been changed by another test, so the small size is
    // set before the pane reads it.
    settings::GetAppParams().LargeSizeQAToolbar = 0;
    // A damaged layout blob is refused: the default layout (the toolbar shown).
    const std::string junk(37, '\xEE');
    // Written before the pane is created, since it reads its stored layout then. The section name
    // ends in the gallery mode, 0.
    regstore::WriteProfileBinary("TemplatesPreviewPane_0", "State",
                                 reinterpret_cast<const BYTE*>(junk.data()), UINT(junk.size()));
    preview = MakePreview();
    ASSERT_GT(preview->GetCommandBars().GetCount(), 0);
    EXPECT_TRUE(preview->GetCommandBars().GetAt(0)->IsVisible());
    EXPECT_TRUE(preview->GetQuickAccessBar().IsWindowVisible());
    EXPECT_EQ(preview->GetQuickAccessBar().m_IconSize, 16);
    ASSERT_EQ(preview->GetQuickAccessBar().m_Buttons.size(), 1u);
    EXPECT_EQ(preview->GetQuickAccessBar().m_Buttons[0].tag, kQuickAccessHome)
        << "Home first, also with an empty list";
    preview->ToggleLargeIcons();
    // Switching the size changes the bar at once and also the stored parameter, so a new pane
    // would start with the large icons.
    EXPECT_EQ(preview->GetQuickAccessBar().m_IconSize, 24);
    EXPECT_EQ(settings::GetAppParams().LargeSizeQAToolbar, 1);
    // Enter and Escape do not close the pane.
    preview->SendMessage(wk::WM_COMMAND, wk::IDOK);
    preview->SendMessage(wk::WM_COMMAND, wk::IDCANCEL);
    EXPECT_TRUE(preview->IsWindow());
    EXPECT_TRUE(preview->IsWindowVisible());
    // The gallery shows the pane's selection; the pane's Home button the whole list.
    EXPECT_EQ(preview->GetGallery().GetGroupCount(), 1);
    preview->OnQuickAccessButton(kQuickAccessHome);
    EXPECT_EQ(preview->GetGallery().GetContainer(0)->m_Tiles.size(), 3u);
    // A button's command brings the main window's command bars up to date (not in mode 3).
    int refreshes = 0;
    preview->m_RefreshMainCommandBars = [&] { ++refreshes; };
    const RECT home = preview->GetQuickAccessBar().m_Buttons[0].rect;
    // Sent to the bar itself in the middle of the button, so the whole way from the mouse to the
    // pane's notification is covered.
    preview->GetQuickAccessBar().SendMessage(
        wk::WM_LBUTTONUP, 0,
        wk::MAKELPARAM((home.left + home.right) / 2, (home.top + home.bottom) / 2));
    EXPECT_EQ(refreshes, 1);
    preview->SendMessage(kQuickAccessBarUpdated, 0, 1);
    EXPECT_EQ(refreshes, 1) << "only lParam 0";
    preview->m_nGalleryMode = 3;
    preview->SendMessage(kQuickAccessBarUpdated, 0, 0);
    // Set back before Done, so the pane closes in the mode it was created with.
    preview->m_nGalleryMode = 0;
    EXPECT_EQ(refreshes, 1) << "mode 3 refreshes nothing";
    preview->Done();
}

TEST_F(PaneGalleryTest, ToolbarLayoutIsKeptPerInterfaceLanguage) {
    // The process id in the name keeps test processes that run at the same time apart.
    base::CApplicationBase app("QuillcutGalleryTest-" + std::to_string(::getpid()), "Quillcut");
    // Opens a preview pane in the given language and returns whether the toolbar was visible at
    // the start, before it applies the wanted state. Done has to store the layout, because the
    // next call creates a new pane.
    auto shown = [&](int language, std::optional<bool> set) {
        app.SetCurrentLanguage(language);
        auto p = MakePreview();
        wk::CommandBar* bar = p->GetCommandBars().GetAt(0);
        const bool visible = bar->IsVisible() && p->GetQuickAccessBar().IsWindowVisible();
        if (set)
            bar->SetVisible(*set);
        p->Done();
        return visible;
    };
    // Returns true although it hides the toolbar, as the state is read first. The effect shows in
    // the third call.
    EXPECT_TRUE(shown(0, false));
    EXPECT_TRUE(shown(1, std::nullopt)) << "another language starts from the default layout";
    EXPECT_FALSE(shown(0, std::nullopt)) << "the first language keeps its own";
    app.SetCurrentLanguage(0);
}

// Follows the quick-access list through the customise dialog, an icon from a file, the icon
// gallery and an automation answer, checking the file and the buttons along the way.
TEST_F(PaneGalleryTest, QuickAccessCustomiseWritesOnceAndIconsSurviveARestart) {
    auto& list = settingsObject->m_QuickAccessTemplates;
    list = {{101, "glow", -1, ""}, {102, "blur", -1, ""}, {103, "gone", -1, ""}};
    preview = MakePreview();
    // A reference to the bar's own buttons, so later checks see the bar as it is after each
    // change.
    const auto& buttons = preview->GetQuickAccessBar().m_Buttons;
    ASSERT_EQ(buttons.size(), 3u) << "an entry whose node is gone has no button";
    EXPECT_EQ(buttons[1].caption, "glow");
    // Closing the customise dialog unchanged writes nothing; a new order writes the list once.
    int runs = 0;
    preview->m_RunCustomizeDialog = [&](const std::vector<settings::structQuickAccessItem>& entries,
                                        const std::vector<std::int32_t>& locked) {
        ++runs;
        // Home is handed over as locked, since it is a fixed button and not an entry of the list.
        EXPECT_EQ(locked, std::vector<std::int32_t>{kQuickAccessHome});
        return std::optional(entries);
    };
    preview->CustomizeQuickAccess();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "quickaccess.xml"));
    // Returns the same entries in reverse, which is a change of order and nothing else.
    preview->m_RunCustomizeDialog = [](const std::vector<settings::structQuickAccessItem>& entries,
                                       const std::vector<std::int32_t>&) {
        return std::optional(
            std::vector<settings::structQuickAccessItem>(entries.rbegin(), entries.rend()));
    };
    preview->CustomizeQuickAccess();
    ASSERT_TRUE(std::filesystem::exists(folder / "quickaccess.xml"));
    const auto written = std::filesystem::last_write_time(folder / "quickaccess.xml");
    // The entry without a node keeps its place in the list and is now first. It has no button, so
    // the button after Home is blur.
    EXPECT_EQ(list[0].node, "gone");
    EXPECT_EQ(buttons[1].caption, "blur");
    // A PNG as an icon: hex in the file, icon -1 after a restart, the same picture.
    imgkit::Picture png;
    WriteFile((folder / "icon.png").string(), Picture(20, 20, true, &png));
    ASSERT_TRUE(preview->ChangeQuickAccessIconFromFile(102, (folder / "icon.png").string()));
    // Compared with the time taken after the reordering, which shows that changing an icon saves
    // the file again.
    EXPECT_NE(std::filesystem::last_write_time(folder / "quickaccess.xml"), written);
    std::string shown;
    preview->m_ShowMessage = [&](UINT id, const std::string&) { shown = std::to_string(id); };
    WriteFile((folder / "bad.png").string(), "not a picture");
    // A file that cannot be decoded is refused with a message, whose id is caught here in place of
    // a dialog.
    EXPECT_FALSE(preview->ChangeQuickAccessIconFromFile(102, (folder / "bad.png").string()));
    EXPECT_EQ(shown, "24003");
    std::vector<settings::structQuickAccessItem> loaded;
    std::int32_t maxId = 0;
    // Read from the file into a separate list, as a new start would, instead of looking at the
    // entries in memory.
    ASSERT_TRUE(settingsObject->LoadQuickAccessTemplates(&loaded, maxId,
                                                         (folder / "quickaccess.xml").string()));
    auto it = std::find_if(loaded.begin(), loaded.end(), [](const auto& e) { return e.id == 102; });
    ASSERT_NE(it, loaded.end());
    // No stock icon is set, as the picture itself travels in the icon text.
    EXPECT_EQ(it->iconId, -1);
    const gfx::Image icon = DecodeQuickAccessIcon(it->icon);
    ASSERT_EQ(icon.Width(), 20);
    bool same = true;
    for (int y = 0; y < 20 && same; ++y)
        same = std::memcmp(icon.Row(y), &png.bgra[std::size_t(y) * 20 * 4], 20 * 4) == 0;
    EXPECT_TRUE(same);
    // Bad icon texts decode to nothing.
    for (const std::string& bad : {std::string("ABC"), std::string("ZZ"), std::string(300000, 'A')})
        EXPECT_TRUE(DecodeQuickAccessIcon(bad).IsNull());
    // "From gallery": the icon gallery of the stock icons; a click on one sets it.
    int galleries = 0;
    // The handler runs while the dialog is open, inside ShowQuickAccessMenu below. It checks the
    // layout and then clicks an icon, which ends the dialog.
    h.OnModal<CIconGalleryDlg>([&](CIconGalleryDlg& d) {
        ++galleries;
        EXPECT_EQ(d.GetIds().size(), 71u);
        EXPECT_EQ(d.GetIds().front(), 1200);
        RECT grid{};
        d.GetGrid().GetClientRect(&grid);
        EXPECT_EQ(grid.Width(), 340);
        EXPECT_EQ(grid.Height(), 216);
        EXPECT_EQ(d.GetColumns(), 9);
        d.Scroll(100);
        // 71 icons in 9 columns need 8 rows, since 7 rows hold 63. With 6 visible, row 2 is the
        // furthest the grid can scroll, so 100 is cut down to 2.
        EXPECT_EQ(d.GetTopRow(), 8 - 6) << "71 icons in 8 rows, 6 shown";
        d.Scroll(-100);
        EXPECT_EQ(d.GetTopRow(), 0);
        const auto at = std::find(d.GetIds().begin(), d.GetIds().end(), 1005);
        const RECT r = d.GetItemRect(int(at - d.GetIds().begin()));
        EXPECT_EQ(d.HitItem(POINT{r.right + 1, r.top}), -1) << "the gap between items";
        d.GetGrid().SendMessage(wk::WM_LBUTTONUP, 0,
                                wk::MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    });
    h.AnswerMenu(24616);
    preview->ShowQuickAccessMenu(101, POINT{5, 5});
    EXPECT_EQ(galleries, 1);
    // Looked up by id, because the reordering above moved the entry to another position.
    auto entry = std::find_if(list.begin(), list.end(), [](const auto& e) { return e.id == 101; });
    ASSERT_NE(entry, list.end());
    EXPECT_EQ(entry->iconId, 1005);
    // A stock icon is stored by its id alone, so there is no icon text beside it.
    EXPECT_TRUE(entry->icon.empty());
    EXPECT_NE(QuickAccessStockIcon(1005, 32), nullptr) << "the transition row picture";
    EXPECT_NE(QuickAccessStockIcon(1203, 32), nullptr) << "a telemetry picture";
    // Escape chooses nothing; an automation answer names the icon.
    h.OnModal<CIconGalleryDlg>(
        [&](CIconGalleryDlg& d) { d.GetGrid().SendMessage(wk::WM_KEYDOWN, wk::VK_ESCAPE, 0); });
    h.AnswerMenu(24616);
    preview->ShowQuickAccessMenu(101, POINT{5, 5});
    EXPECT_EQ(entry->iconId, 1005);
    // Built but not opened: the answer is given to the object directly.
    CIconGalleryDlg answered(preview.get(), QuickAccessStockIcons(), -1);
    answered.OnAutomationAnswer(R"({"icon": 1001})");
    EXPECT_EQ(answered.GetChosen(), 1001);
    answered.OnAutomationAnswer(R"({"icon": 4242})");
    EXPECT_EQ(answered.GetChosen(), 1001) << "an id the gallery does not hold is ignored";
    preview->Done();
}

// In mode 3 the bar shows built-in entries and the user's own side by side. The built-in ones may
// be neither removed nor given another icon, and the customise dialog gets them as locked.
TEST_F(PaneGalleryTest, TelemetryBuiltInEntriesCannotBeEditedOrMoved) {
    std::vector<settings::structQuickAccessItem> fixed = {{1001, "glow", 3, ""}};
    std::vector<settings::structQuickAccessItem> user = {{2001, "blur", -1, ""}};
    std::int32_t next = 2001;
    // Built by hand instead of through MakePreview, because the lists have to be set before the
    // pane is created.
    auto p = std::make_unique<CTemplatesPreviewPane>();
    p->m_nGalleryMode = 3;
    p->m_pOwnerPane = pane.get();
    // The pane holds plain pointers to these lists. They are declared before it, so they are
    // destroyed after it.
    p->m_pFixedQuickAccess = &fixed;
    p->m_pUserQuickAccess = &user;
    p->m_pNextQuickAccessId = &next;
    ASSERT_TRUE(p->CreatePane(&host));
    // One built-in entry and one of the user's.
    ASSERT_EQ(p->GetQuickAccessBar().m_Buttons.size(), 2u) << "no Home in mode 3";
    // Joins the captions of an entry's menu with "|", so a test can search them as one text.
    // Without a menu the text is empty.
    auto lines = [&](std::int32_t tag) {
        std::optional<wk::Menu> m = p->BuildQuickAccessMenu(tag);
        std::string out;
        for (int i = 0; m && i < m->GetMenuItemCount(); ++i)
            out += m->GetMenuString(UINT(i), wk::MF_BYPOSITION) + "|";
        return out;
    };
    EXPECT_EQ(lines(1001).find("Change the icon"), std::string::npos);
    EXPECT_EQ(lines(1001).find("Remove from"), std::string::npos);
    EXPECT_NE(lines(2001).find("Remove from"), std::string::npos);
    EXPECT_FALSE(p->RemoveQuickAccessEntry(1001));
    std::vector<std::int32_t> offeredLocked;
    p->m_RunCustomizeDialog = [&](const std::vector<settings::structQuickAccessItem>& entries,
                                  const std::vector<std::int32_t>& locked) {
        offeredLocked = locked;
        return std::optional(entries);
    };
    p->CustomizeQuickAccess();
    EXPECT_EQ(offeredLocked, std::vector<std::int32_t>{1001});
    p->Done();
}

} // namespace
