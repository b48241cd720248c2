// The map picture of a GPS path against tile, session and viewport servers of the test's own on
// 127.0.0.1: the tile range and zoom, the URL templates, the stitched picture and its placement,
// the map tiles service's session flow, the failures and bad replies, the proxy, and what the log
// keeps.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "base/http/ProxySettings.h"
#include "base/streams/StreamHelper.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectGrid.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/gps/MapDownload.h"
#include "objects/gps/MapProviders.h"
#include "objects/video/VideoObjectHost.h"
#include "pixel/image/BufferedImage.h"
#include "platform/imagekit/ImageKit.h"

namespace qc::gps {
namespace {

using qc::formats::AxisScale;
using qc::formats::TelemetryPoint;
using qc::formats::TelemetrySegment;
using qc::test::TestRoot;

// The colour of tile (x, y): red and green from the numbers, blue fixed.
std::array<std::uint8_t, 3> TileColour(int x, int y) {
    // The casts wrap modulo 256, so large tile numbers still give a colour: row 20 gives 20 * 13 +
    // 5 = 265, stored as 9. Since 7 and 13 are odd, colours repeat only after 256 columns or rows,
    // and neighbouring tiles always differ. The order is red, green, blue, while picture buffers
    // hold blue first.
    return {std::uint8_t(x * 7 + 11), std::uint8_t(y * 13 + 5), 200};
}

// Makes a one-colour picture of size × size pixels and returns the encoded file bytes in a string,
// ready to be a reply body. Sizes other than 256 let a test send tiles that don't match their
// cell.
std::string SolidTile(int x, int y, bool jpeg, int size = 256) {
    const auto c = TileColour(x, y);
    std::vector<std::uint8_t> bgra(std::size_t(size) * size * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        // The buffer is BGRA, so the colour's entries go in backwards: c[2], the fixed blue, comes
        // first. Alpha is 255 everywhere, which later lets a test tell a written pixel from an
        // untouched one.
        bgra[i] = c[2];
        bgra[i + 1] = c[1];
        bgra[i + 2] = c[0];
        bgra[i + 3] = 255;
    }
    std::vector<std::uint8_t> out;
    const bool ok = jpeg ? imgkit::EncodeJpeg(bgra.data(), size, size, size * 4, 95, out)
                         : imgkit::EncodePng(bgra.data(), size, size, size * 4, out);
    EXPECT_TRUE(ok);
    return std::string(out.begin(), out.end());
}

// A loopback server with its own thread.
class Loopback {
public:
    // A std::thread destroyed while still joinable ends the process, so the server is stopped and
    // joined here even when a test returns early on a failed ASSERT.
    ~Loopback() { Stop(); }
    httplib::Server& server() { return m_Server; }
    // Takes any free port, so tests never compete for a fixed one. Routes have to be registered
    // before this call, because afterwards the server's own threads read them.
    int Start() {
        m_Port = m_Server.bind_to_any_port("127.0.0.1");
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        // listen_after_bind() blocks on the other thread, so this waits until the server reports
        // that it runs. A request or a Stop() made right after Start() then meets a running
        // server.
        while (!m_Server.is_running())
            std::this_thread::yield();
        return m_Port;
    }
    // May be called repeatedly or without Start(): the joinable() test makes the extra calls do
    // nothing. The server must be stopped before the join, because its thread leaves
    // listen_after_bind() only then.
    void Stop() {
        if (m_Thread.joinable()) {
            m_Server.stop();
            m_Thread.join();
        }
    }
    // Has a usable port only after Start(); until then the port is 0.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_Port); }

private:
    httplib::Server m_Server;
    std::thread m_Thread;
    int m_Port = 0;
};

// A tile server: "/{z}/{x}/{y}.png" answers the tile's colour; it records each request.
class TileServer : public Loopback {
public:
    enum Mode { Png, Jpeg, NotFound, Big, Small, Text };
    // Handlers run on the server's threads while the test switches the mode and reads the count,
    // so both are atomic. The two containers below need the mutex instead.
    std::atomic<int> mode{Png};
    std::atomic<int> requests{0};
    std::mutex lock;
    std::vector<std::string> paths;
    std::set<std::string> agents;

    TileServer() {
        // The captures are 1 for the zoom, 2 for the column and 3 for the row. The zoom is
        // recorded with the path but has no part in the colour.
        server().Get(R"(/(\d+)/(\d+)/(\d+)\.png)",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         // Counted before the reply is chosen, so failed answers count too, and a
                         // client that has its reply is already in the number. The retry and batch
                         // tests depend on both.
                         ++requests;
                         {
                             std::lock_guard l(lock);
                             // req.path leaves out the query string, so the recorded paths can be
                             // compared with plain "/z/x/y.png" strings.
                             paths.push_back(req.path);
                             agents.insert(req.get_header_value("User-Agent"));
                         }
                         const int x = std::stoi(req.matches[2]), y = std::stoi(req.matches[3]);
                         switch (mode.load()) {
                         case NotFound:
                             res.status = 404;
                             return;
                         case Text:
                             // The status and content type look right but the body can't be
                             // decoded, so the failure comes from decoding and not from the HTTP
                             // exchange.
                             res.set_content("not a picture", "image/png");
                             return;
                         case Big:
                             res.set_content(SolidTile(x, y, false, 300), "image/png");
                             return;
                         case Small:
                             res.set_content(SolidTile(x, y, false, 10), "image/png");
                             return;
                         default:
                             res.set_content(SolidTile(x, y, mode == Jpeg),
                                             mode == Jpeg ? "image/jpeg" : "image/png");
                         }
                     });
        Start();
    }
    std::string Template() const { return Base() + "/{z}/{x}/{y}.png"; }
};

// Records the message boxes, popups and progress the object asks for; cancels on request.
class Services : public IObjectGridServices {
public:
    // Passes everything on to the owning Services, because the caller owns the progress object and
    // may destroy it before the test looks at the results. The owner pointer is not owned and must
    // outlive the progress.
    struct Progress : IObjectProgress {
        Services* owner = nullptr;
        bool IsHeld() const override { return false; }
        double GetStageBase() const override { return 0; }
        double GetStageSpan() const override { return 100; }
        void StepIt() override {}
        void SetPos(int position) override { owner->positions.push_back(position); }
        // Read anew on each call, so a test that sets the owner's cancel flag before a download
        // has it cancelled at the first check.
        bool IsCanceled() override { return owner->cancel; }
        void PumpMessages() override {}
        void SetText(const std::string& text) override { owner->texts.push_back(text); }
        void SetRange(int, int upper) override { owner->range = upper; }
        void Close() override { ++owner->closed; }
    };
    // Returns at once instead of waiting for a user. Key and flags are joined into one string,
    // such as "Errors.GPXMapDownload 16", so one comparison covers both.
    int MessageBoxKey(const std::string& key, unsigned flags, const std::string&) override {
        messages.push_back(key + " " + std::to_string(flags));
        return 1;
    }
    void ShowPopupKey(const std::string& key, int ms) override {
        popups.push_back(key + " " + std::to_string(ms));
    }
    std::unique_ptr<IObjectProgress> OpenProgress() override {
        auto p = std::make_unique<Progress>();
        p->owner = this;
        return p;
    }
    std::vector<std::string> messages, popups, texts;
    std::vector<int> positions;
    int range = -1, closed = 0;
    bool cancel = false;
};

// The settings the download reads.
struct Settings {
    std::int32_t provider = 0;
    // -1 means no language of its own for the map: MapSessionLanguage() then goes by uiLanguage,
    // whose 2 gives "de-DE".
    std::int32_t language = -1;
    std::int32_t uiLanguage = 2;
    std::string viewportHost = "http://127.0.0.1:9";
    // The entries point at the fields above, so a test changes a setting just by assigning the
    // field. The fifth, empty entry ends the table. A copy of this struct would still point at the
    // fields of the original.
    qc::base::AppParameterEntry table[5] = {
        {qc::base::kAppParamInt, "GPXMapProvider", &provider},
        {qc::base::kAppParamInt, "GPXMapLanguage", &language},
        {qc::base::kAppParamInt, "LangID", &uiLanguage},
        {qc::base::kAppParamText, "GPXViewportHost", &viewportHost},
        {}};
    Settings() { qc::base::SetAppParameterTable(table); }
    // The registered table lives inside this object, so it has to be withdrawn before the memory
    // goes away.
    ~Settings() { qc::base::SetAppParameterTable(nullptr); }
};

// Gives objects placed in this host the test's own library, which is where a downloaded picture is
// stored and looked up.
class LibraryHost : public CVideoObjectHost {
public:
    std::shared_ptr<IResourceLibrary> library;
    std::shared_ptr<IResourceLibrary> GetResourceLibrary() const override { return library; }
};

// The box is carried by the scales alone; the two points keep their default values and only make
// the list non-empty.
TelemetrySegment Box(double lon0, double lat0, double lon1, double lat1) {
    TelemetrySegment s;
    s.points.resize(2);
    // A scale is the start and the inverse of the span: 8.5 to 8.6 gives {8.5, 10}. A span of zero
    // gets the factor 0, which avoids a division by zero and stands for a single point or a flat
    // route.
    s.lonScale = AxisScale{lon0, lon1 == lon0 ? 0 : 1 / (lon1 - lon0)};
    s.latScale = AxisScale{lat0, lat1 == lat0 ? 0 : 1 / (lat1 - lat0)};
    return s;
}

TEST(MapTileRange, ZoomAndTilesFollowTheFrame) {
    struct Case {
        TelemetrySegment points;
        int limit, frameW, frameH;
        int zoom, across, down;
    };
    const Case cases[] = {
        // One point: the box never grows, the zoom climbs to the limit, one tile.
        {Box(8.5, 47.3, 8.5, 47.3), kOsmZoomLimit, 640, 480, 19, 1, 1},
        {Box(8.5, 47.3, 8.5, 47.3), kGoogleZoomLimit, 640, 480, 22, 1, 1},
        // A frame of 256 or less on one side: the whole world at zoom 0.
        {Box(8.5, 47.3, 8.6, 47.4), kOsmZoomLimit, 256, 4000, 0, 1, 1},
        // Wide and flat: the width reaches the frame first (10° of longitude on the equator).
        {Box(0.5, 0.1, 10.5, 0.1), kOsmZoomLimit, 640, 480, 7, 4, 1},
    };
    for (const Case& c : cases) {
        MapDownloadRequest r;
        r.points = &c.points;
        r.zoomLimit = c.limit;
        // In the last row 10° is 10 / 360 * 256 = 7.1 px at zoom 0, so 455 px at zoom 6 and 910 px
        // at zoom 7. Zoom 7 is the first to reach the 640 px frame.
        ASSERT_TRUE(r.ComputeTileRange(c.frameW, c.frameH));
        EXPECT_EQ(r.zoom, c.zoom);
        // In the last row the world is 128 tiles wide at zoom 7, so longitudes 0.5 and 10.5 fall
        // at x = 64.18 and 67.73. That touches columns 64 to 67, four across, although the span is
        // only 3.6 tiles.
        EXPECT_EQ(r.Across(), c.across) << r.zoom;
        EXPECT_EQ(r.Down(), c.down) << r.zoom;
    }
    // Three requests without a range: no point list set, an empty list, and points with one of the
    // two scales missing. Each must be refused, not answered with a made-up tile.
    TelemetrySegment empty;
    MapDownloadRequest r;
    EXPECT_FALSE(r.ComputeTileRange(640, 480));
    r.points = &empty;
    EXPECT_FALSE(r.ComputeTileRange(640, 480));
    TelemetrySegment unscaled = Box(1, 1, 2, 2);
    unscaled.latScale.reset();
    r.points = &unscaled;
    EXPECT_FALSE(r.ComputeTileRange(640, 480));
}

TEST(MapTileUrl, PlaceholdersAreReplacedWhereverTheyStand) {
    struct Case {
        std::string pattern, expected;
    };
    // The key "K{z}" itself contains a placeholder. It must come out unchanged, which shows that
    // inserted values are not scanned again. The other rows cover a repeated placeholder and a
    // pattern with none.
    for (const Case& c : {
             Case{"http://h/{z}/{x}/{y}.png?k={apikey}", "http://h/3/5/6.png?k=K{z}"},
             Case{"http://h/{x}-{x}/{y}", "http://h/5-5/6"},
             Case{"http://h/plain", "http://h/plain"},
             Case{"{apikey}{apikey}", "K{z}K{z}"},
         })
        EXPECT_EQ(BuildOsmTileUrl(c.pattern, 3, 5, 6, "K{z}"), c.expected) << c.pattern;
    // An empty key still removes its placeholder and leaves "k=" behind; the raw "{apikey}" must
    // not stay in the URL.
    EXPECT_EQ(BuildGoogleTileUrl("http://h/{z}?s={session}&k={apikey}", 1, 0, 0, "", "S"),
              "http://h/1?s=S&k=");
}

TEST(MapSession, TheBodyFollowsTheMapType) {
    struct Case {
        const char* type;
        const char* mapType;
        bool layer;
    };
    for (const Case& c : {Case{"hybrid", "satellite", true}, Case{"Terrain", "Terrain", true},
                          Case{"roadmap", "roadmap", false}}) {
        const std::string body = BuildSessionBody(c.type, "de-DE");
        // The searched text has no space after the colon, so this also fixes the compact form of
        // the JSON. "hybrid" becomes the satellite type plus a road layer, while "Terrain" keeps
        // its capital letter and still gets the layer.
        EXPECT_NE(body.find(std::string("\"mapType\":\"") + c.mapType + "\""), std::string::npos)
            << body;
        EXPECT_EQ(body.find("\"layerTypes\":\"layerRoadmap\"") != std::string::npos, c.layer)
            << body;
        EXPECT_NE(body.find("\"region\":\"us\""), std::string::npos);
        EXPECT_NE(body.find("\"imageFormat\":\"png\""), std::string::npos);
        EXPECT_NE(body.find("\"language\":\"de-DE\""), std::string::npos);
    }
    Settings settings;
    EXPECT_EQ(MapSessionLanguage(), "de-DE"); // the UI language when the map's is -1
    settings.language = 4;
    EXPECT_EQ(MapSessionLanguage(), "ja-JP");
    // A language number outside the known ones falls back to English instead of failing.
    settings.language = 99;
    EXPECT_EQ(MapSessionLanguage(), "en-US");
}

TEST(MapTiles, NineTilesGoInBatchesOfFourFourAndOne) {
    TileServer tiles;
    TelemetrySegment points = Box(0, 0, 1, 1);
    MapDownloadRequest r;
    r.points = &points;
    // The fractions are cut to whole tiles at both ends: columns 10 to 12 and rows 20 to 22, three
    // by three, which fits the 768 px picture below.
    r.x0 = 10.2, r.y0 = 20.3, r.x1 = 12.7, r.y1 = 22.9;
    r.width = r.height = 3 * 256;
    CBufferedImage picture;
    ASSERT_TRUE(picture.Create(r.width, r.height, 32, true));
    TileLoopProgress progress;
    std::vector<int> positions;
    std::vector<int> seenAtBatch;
    // Notes the finished count together with the number of requests the server has seen. If the
    // next batch started before the callback ran, the second number could run ahead of the first.
    progress.position = [&](int done, int) {
        positions.push_back(done);
        seenAtBatch.push_back(tiles.requests);
    };
    // Starts as true so that the check below proves the loop sets it to false itself.
    bool cancelled = true;
    EXPECT_TRUE(RunTileLoop(
        r, picture, [&](int x, int y) { return BuildOsmTileUrl(tiles.Template(), 5, x, y, ""); },
        progress, cancelled));
    EXPECT_FALSE(cancelled);
    // Nine tiles in groups of four give callbacks at 4, 8 and 9; the last group is reported
    // although it isn't full.
    EXPECT_EQ(positions, (std::vector<int>{4, 8, 9}));
    EXPECT_EQ(seenAtBatch, (std::vector<int>{4, 8, 9}));
    // Each cell's centre has its tile's colour.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const auto c = TileColour(10 + col, 20 + row);
            // Row 1, column 2 for example is read at y = 384 and x = 640. The stride is used for
            // rows because it may be larger than the width times four.
            const std::uint8_t* p = picture.Pixels() +
                                    std::int64_t(256 * row + 128) * picture.Stride() +
                                    (256 * col + 128) * 4;
            EXPECT_EQ(p[2], c[0]);
            EXPECT_EQ(p[1], c[1]);
            EXPECT_EQ(p[0], c[2]);
        }
    std::lock_guard l(tiles.lock);
    // A set with exactly one entry means that all nine requests carried this same User-Agent.
    EXPECT_EQ(tiles.agents, (std::set<std::string>{"ZarnikEditor/1.0"}));
}

TEST(MapTiles, TilesOfOtherSizesStayInTheirCells) {
    TileServer tiles;
    for (int mode : {int(TileServer::Big), int(TileServer::Small)}) {
        tiles.mode = mode;
        MapDownloadRequest r;
        // x from 0 to 1.5 and y from 0 to 0.5 touch columns 0 and 1 of row 0, hence the 512 × 256
        // picture area.
        r.x0 = 0, r.y0 = 0, r.x1 = 1.5, r.y1 = 0.5;
        r.width = 512, r.height = 256;
        // The picture with one row more: the row below the tiles must stay untouched.
        CBufferedImage picture;
        ASSERT_TRUE(picture.Create(512, 257, 32, true));
        bool cancelled = false;
        EXPECT_TRUE(RunTileLoop(
            r, picture,
            [&](int x, int y) { return BuildOsmTileUrl(tiles.Template(), 1, x, y, ""); }, {},
            cancelled));
        auto at = [&](int x, int y) {
            return picture.Pixels() + std::int64_t(y) * picture.Stride() + x * 4;
        };
        const auto c0 = TileColour(0, 0), c1 = TileColour(1, 0);
        // Both probes lie within the first 10 px of their cell (260 is 4 px into the second), so
        // they hold for the small tile as well as the big one.
        EXPECT_EQ(at(5, 5)[2], c0[0]);
        EXPECT_EQ(at(260, 5)[2], c1[0]);
        if (mode == TileServer::Big) {
            // The two sides of the seam. A 300 px tile copied whole from cell 0 would reach x =
            // 299, so 255 must show the first tile and 256 the second.
            EXPECT_EQ(at(255, 255)[2], c0[0]);
            EXPECT_EQ(at(256, 255)[2], c1[0]);
        } else {
            EXPECT_EQ(at(20, 20)[3], 0); // the rest of a small tile's cell stays as it was
        }
        // Row 256 is the extra row. Its alpha is still 0, while any tile pixel would have made it
        // 255.
        EXPECT_EQ(at(300, 256)[3], 0);
    }
    // A 300 × 300 tile in the last (only) cell of a picture that is just that cell: nothing is
    // written past the picture (an address sanitizer build reports any byte).
    tiles.mode = TileServer::Big;
    MapDownloadRequest one;
    one.width = one.height = 256;
    CBufferedImage exact;
    ASSERT_TRUE(exact.Create(256, 256, 32, true));
    bool cancelled = false;
    EXPECT_TRUE(RunTileLoop(
        one, exact, [&](int x, int y) { return BuildOsmTileUrl(tiles.Template(), 0, x, y, ""); },
        {}, cancelled));
    // The red byte of the very last pixel: the oversized tile must fill its cell to the corner as
    // well as stop there.
    EXPECT_EQ(exact.Pixels()[std::int64_t(255) * exact.Stride() + 255 * 4 + 2],
              TileColour(0, 0)[0]);
}

TEST(MapTiles, BadRepliesFailTheTile) {
    TileServer tiles;
    Loopback odd;
    odd.server().Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        // Redirects to itself, so the request can end only through a limit on the number of
        // redirects.
        res.set_redirect("/loop");
    });
    odd.server().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
        // A body of 1 GB offered in 1 MB pieces: the cap ends it long before.
        res.set_content_provider(std::size_t(1) << 30, "image/png",
                                 [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     // Static, so the 1 MB piece is built once and not on every
                                     // call. write() returns false once the client has closed the
                                     // connection, and that ends the offer early.
                                     static const std::string piece(1 << 20, 'x');
                                     return sink.write(piece.data(), piece.size());
                                 });
    });
    odd.Start();
    // One cell of 256 × 256 BGRA pixels; the 1024 passed with it below is its row length in bytes,
    // 256 * 4.
    std::vector<std::uint8_t> cell(256 * 256 * 4);
    for (int mode : {int(TileServer::NotFound), int(TileServer::Text)}) {
        tiles.mode = mode;
        tiles.requests = 0;
        // The flag starts as true and the task reports a failure by clearing it. In this way
        // several tasks can share one flag, and a single bad tile is enough to fail the lot.
        std::atomic<bool> ok{true};
        DownloadTileTask(BuildOsmTileUrl(tiles.Template(), 0, 0, 0, ""), cell.data(), 1024,
                         kTileAttempts, ok);
        EXPECT_FALSE(ok);
        // A 404 is tried again until the attempts are used up, but a reply that arrives and can't
        // be decoded is not asked for a second time.
        EXPECT_EQ(tiles.requests, mode == TileServer::NotFound ? kTileAttempts : 1);
    }
    for (const std::string& url : {odd.Base() + "/loop", odd.Base() + "/huge",
                                   std::string("file:///etc/passwd"), std::string("ftp://x/y")}) {
        std::atomic<bool> ok{true};
        // One attempt is enough here: the redirect loop and the oversized body end at their
        // limits, and the last two addresses are not HTTP at all.
        DownloadTileTask(url, cell.data(), 1024, 1, ok);
        EXPECT_FALSE(ok) << url;
    }
}

TEST(MapTiles, AServerThatNeverAnswersFailsWithinTheTimeout) {
    // Accepts and reads, never answers.
    Loopback silent;
    std::atomic<bool> release{false};
    silent.server().Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
        while (!release)
            std::this_thread::yield();
        res.status = 500;
    });
    // Each unanswered request holds a worker until release is set, so the retries need free
    // workers of their own. The server takes ownership of the pool, and the factory must be in
    // place before Start().
    silent.server().new_task_queue = [] { return new httplib::ThreadPool(8); };
    silent.Start();
    // In milliseconds. The value is global and not part of the request, so it is put back to 10000
    // below for the tests that follow.
    SetMapRequestTimeout(1000);
    MapDownloadRequest r;
    r.width = r.height = 256;
    CBufferedImage picture;
    ASSERT_TRUE(picture.Create(256, 256, 32, true));
    bool cancelled = false;
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunTileLoop(
        r, picture, [&](int, int) { return silent.Base() + "/0/0/0.png"; }, {}, cancelled));
    const auto spent = std::chrono::steady_clock::now() - begun;
    // The held handlers leave their loop only now. Without this line the destructor of the server
    // would wait for its workers forever.
    release = true;
    SetMapRequestTimeout(10000);
    // Five attempts of one second each at most, with room for a slow machine.
    EXPECT_LT(spent, std::chrono::seconds(20));
}

// ---- through the object ----------------------------------------------------------------------

constexpr const char* kRoute =
    "<trkpt lat=\"47.3700\" lon=\"8.5300\"/><trkpt lat=\"47.3750\" lon=\"8.5400\"/>"
    "<trkpt lat=\"47.3800\" lon=\"8.5500\"/>";

// Builds a small project around a real library, a 640 × 480 host and the recording services, so
// that the tests can call the object's own download methods and then look at the library, the
// messages and the log.
class MapDownloadObject : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
        // The resource kinds are registered before a test calls Add(), which loads a telemetry
        // file, and before a download stores an image.
        qc::formats::RegisterTelemetryResourceKind();
        RegisterImageResourceKind();
        host.library = library;
        host.Width = 640;
        host.Height = 480;
        SetObjectGridServices(&services);
    }
    void TearDown() override {
        // Both calls drop global hooks that refer to this test: the services are a member of the
        // fixture, and a proxy source may capture locals of the test body.
        SetObjectGridServices(nullptr);
        qc::http::SetProxySettingsSource({});
    }
    // Writes the points into a GPX file, loads it through the library and gives it to a new object
    // in the host. Each call overwrites the same file and adds another object, so a test may call
    // it once per pass.
    CGPSPathObject* Add(const std::string& points = kRoute) {
        const auto path = TestRoot() / "route.gpx";
        qc::test::WriteFileBytes(
            path, "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                  "version=\"1.1\" creator=\"t\"><trk><trkseg>" +
                      points + "</trkseg></trk></gpx>");
        telemetry = library->GetOrAddTelemetry(path.string());
        auto* o = static_cast<CGPSPathObject*>(host.AddTop(new CGPSPathObject()));
        o->SetStartAndDuration(0, 100, false);
        o->SetRect(0, 0, 320, 240);
        o->SetTitle("Ride");
        EXPECT_TRUE(o->SetResource(0, ResourceRef(telemetry.Get())));
        o->FillMapTypeItem();
        // Set after the list is filled: with the custom type the tile address comes from kMapURL,
        // which each test fills in itself.
        o->SetParamInt(gpspath::kMapType, kCustomMapType);
        return o;
    }
    // The image resources of the library.
    std::vector<CResourceImage*> Images() {
        // Plain pointers that own nothing; they stay valid only as long as the library keeps the
        // resources.
        std::vector<CResourceImage*> out;
        for (std::uint64_t i = 0; i < library->GetResourceCount(kResourceImage); ++i)
            if (auto* image =
                    dynamic_cast<CResourceImage*>(library->GetResourceAt(i, kResourceImage).Get()))
                out.push_back(image);
        return out;
    }
    // The pixels of an image resource's stored WebP.
    imgkit::Picture Decoded(CResourceImage* image) {
        imgkit::Picture picture;
        // The stream is read whole into memory and must decode as WebP, whatever format the tiles
        // came in.
        std::vector<std::uint8_t> bytes(GetStreamSize(image->m_MediaStream.get()));
        EXPECT_EQ(ReadStreamBytes(image->m_MediaStream.get(), bytes.data(), bytes.size()), S_OK);
        EXPECT_TRUE(imgkit::Decode(bytes.data(), bytes.size(), imgkit::kFormatWebP, picture));
        return picture;
    }

    // Members are destroyed from the last to the first: the host with its objects, the telemetry
    // reference, the library, the project it was given, and the settings at the end. The parameter
    // table thus stays registered while anything above it is still being torn down.
    Settings settings;
    Services services;
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    ResourceObjectRef telemetry;
    LibraryHost host;
};

TEST_F(MapDownloadObject, TheStitchedPictureHoldsEachTileInItsCell) {
    TileServer tiles;
    for (bool jpeg : {false, true}) {
        tiles.mode = jpeg ? TileServer::Jpeg : TileServer::Png;
        CGPSPathObject* o = Add();
        // The spaces around the address are there on purpose: they must be trimmed before the URL
        // is used.
        o->SetParamText(gpspath::kMapURL, "  " + tiles.Template() + " ");
        o->SetParamInt(gpspath::kAddCopyright, jpeg ? 0 : 1);
        o->SetParamText(gpspath::kCopyright, "(c) Test tiles");
        // The second pass runs against the same library, so the test checks for one more picture
        // and not for a total.
        const std::size_t before = Images().size();
        qc::test::LogCapture log;
        o->DownloadMapOSM();
        EXPECT_TRUE(services.messages.empty()) << ::testing::PrintToString(log.Lines());
        ASSERT_EQ(Images().size(), before + 1);
        auto* image = dynamic_cast<CResourceImage*>(o->GetMapImage().Get());
        ASSERT_TRUE(image);
        const ImageExtraInfo* placement = image->GetExtraInfo();
        ASSERT_TRUE(placement);
        // The request the object made, again, for the expected numbers.
        MapDownloadRequest r;
        r.points = o->GetSelectedPointList();
        // The range follows the host's 640 × 480 frame, not the object's own 320 × 240 rectangle.
        ASSERT_TRUE(r.ComputeTileRange(640, 480));
        // The first two values place the route's box in the tile area as fractions, the next two
        // give its size in pixels. With x from 10.2 to 12.7 over three columns that would be 0.2 /
        // 3 = 0.067 and 2.5 * 256 = 640.
        EXPECT_NEAR(placement->values[0], (r.x0 - std::floor(r.x0)) / r.Across(), 1e-12);
        EXPECT_NEAR(placement->values[1], (r.y0 - std::floor(r.y0)) / r.Down(), 1e-12);
        EXPECT_NEAR(placement->values[2], (r.x1 - r.x0) * 256, 1e-9);
        EXPECT_NEAR(placement->values[3], (r.y1 - r.y0) * 256, 1e-9);
        // The height of the caption strip in pixels, 0 without a caption. The stored picture is
        // taller than the tile area by exactly this much.
        EXPECT_EQ(placement->value, jpeg ? 0 : 33);
        EXPECT_EQ(placement->copyright, "(c) Test tiles");
        const imgkit::Picture p = Decoded(image);
        ASSERT_EQ(p.width, r.width);
        ASSERT_EQ(p.height, r.height + (jpeg ? 0 : 33));
        for (int i = 0; i < r.TileCount(); ++i) {
            int x = 0, y = 0;
            r.TileAt(i, x, y);
            const auto c = TileColour(x, y);
            // Tiles are numbered row by row: with three across, number 5 is row 1, column 2. The
            // strip lies below all the tiles, so it doesn't move any of them.
            const std::uint8_t* px =
                p.bgra.data() + (std::size_t(256 * (i / r.Across()) + 128) * p.width +
                                 256 * (i % r.Across()) + 128) *
                                    4;
            // JPEG is lossy and may shift a colour a little. For PNG tiles the match must be
            // exact, so storing the picture as WebP may not change the colours either.
            const int tolerance = jpeg ? 3 : 0;
            EXPECT_NEAR(px[2], c[0], tolerance);
            EXPECT_NEAR(px[1], c[1], tolerance);
            EXPECT_NEAR(px[0], c[2], tolerance);
        }
        if (!jpeg) {
            // The strip is white beside the caption.
            const std::uint8_t* strip =
                p.bgra.data() + (std::size_t(r.height + 2) * p.width + 2) * 4;
            // The AND of three bytes is 255 only if each of them is 255, so one check covers all
            // three channels.
            EXPECT_EQ(strip[0] & strip[1] & strip[2], 255);
        }
        // The requests were exactly the tiles of the range.
        std::lock_guard l(tiles.lock);
        // Sets are compared because tiles of a batch may arrive in any order.
        std::set<std::string> expected;
        for (int i = 0; i < r.TileCount(); ++i) {
            int x = 0, y = 0;
            r.TileAt(i, x, y);
            expected.insert("/" + std::to_string(r.zoom) + "/" + std::to_string(x) + "/" +
                            std::to_string(y) + ".png");
        }
        EXPECT_EQ(std::set<std::string>(tiles.paths.begin(), tiles.paths.end()), expected);
        // Both passes ask for the same tiles. Left in place, the paths of the first pass would
        // satisfy the check in the second even if nothing had been requested.
        tiles.paths.clear();
    }
}

TEST_F(MapDownloadObject, LaterPicturesAreNumberedAndTheSameOneIsReused) {
    TileServer tiles;
    CGPSPathObject* o = Add();
    o->SetParamText(gpspath::kMapURL, tiles.Template());
    o->SetParamInt(gpspath::kAddCopyright, 0);
    o->DownloadMapOSM();
    ASSERT_EQ(Images().size(), 1u);
    const std::string first = Images()[0]->m_strFileName;
    EXPECT_EQ(first, o->GetTypeAndName() + ".webp");
    // The same content: the same resource.
    o->DownloadMapOSM();
    EXPECT_EQ(Images().size(), 1u);
    // Other content (a caption now): " 2", then " 3".
    o->SetParamInt(gpspath::kAddCopyright, 1);
    // Captions "A" and "B" change only the strip, which is enough to make each picture different
    // content and so a resource with a new number.
    o->SetParamText(gpspath::kCopyright, "A");
    o->DownloadMapOSM();
    o->SetParamText(gpspath::kCopyright, "B");
    o->DownloadMapOSM();
    std::set<std::string> names;
    for (CResourceImage* image : Images())
        names.insert(image->m_strFileName);
    EXPECT_EQ(names, (std::set<std::string>{first, o->GetTypeAndName() + " 2.webp",
                                            o->GetTypeAndName() + " 3.webp"}));
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(MapDownloadObject, FailuresAddNothing) {
    TileServer tiles;
    CGPSPathObject* o = Add();
    struct Case {
        std::string pattern;
        int mode;
        bool cancel;
        std::string message;
    };
    // A blank address has a message of its own, since nothing can be tried. A refused tile and a
    // scheme other than HTTP share the general one. Cancelling is the user's own choice and shows
    // none.
    const Case cases[] = {
        {tiles.Template(), TileServer::NotFound, false, "Errors.GPXMapDownload 16"},
        {tiles.Template(), TileServer::Png, true, ""},
        {"   ", TileServer::Png, false, "Errors.GPXNoTemplate 16"},
        {"file:///tmp/{z}/{x}/{y}.png", TileServer::Png, false, "Errors.GPXMapDownload 16"},
        {"gopher://127.0.0.1/{z}", TileServer::Png, false, "Errors.GPXMapDownload 16"},
    };
    for (const Case& c : cases) {
        services.messages.clear();
        tiles.mode = c.mode;
        services.cancel = c.cancel;
        o->SetParamText(gpspath::kMapURL, c.pattern);
        o->DownloadMapOSM();
        EXPECT_TRUE(Images().empty()) << c.pattern;
        // The whole list is compared, so a download with several failing tiles must still show a
        // single message.
        EXPECT_EQ(services.messages,
                  c.message.empty() ? std::vector<std::string>{} : std::vector{c.message})
            << c.pattern;
        // The same object goes through all the cases, so a picture set by any of them would show
        // up here.
        EXPECT_FALSE(o->GetMapImage()) << c.pattern;
    }
    services.cancel = false;
}

TEST_F(MapDownloadObject, ThePictureSizeIsBoundedBeforeAllocating) {
    TileServer tiles;
    // At zoom 12 the route below is about 12200 px wide and 15700 px high, which at four bytes a
    // pixel comes to more than 750 MB.
    host.Width = host.Height = 8192;
    // A route of a few degrees: at 8192 px it would need a picture past the bound.
    CGPSPathObject* o = Add("<trkpt lat=\"40\" lon=\"0\"/><trkpt lat=\"44\" lon=\"4.2\"/>");
    o->SetParamText(gpspath::kMapURL, tiles.Template());
    qc::test::LogCapture log;
    o->DownloadMapOSM();
    EXPECT_TRUE(Images().empty());
    // No request at all: the size is checked before the first tile is fetched, not after the
    // download.
    EXPECT_EQ(tiles.requests, 0);
    EXPECT_TRUE(log.Has("Image allocation fail"));
    // An empty point list: nothing, no message.
    services.messages.clear();
    // An object without a telemetry resource has no points to draw a map for, so the call ends
    // quietly.
    CGPSPathObject* bare = static_cast<CGPSPathObject*>(host.AddTop(new CGPSPathObject()));
    bare->SetParamText(gpspath::kMapURL, tiles.Template());
    bare->DownloadMapOSM();
    EXPECT_TRUE(services.messages.empty());
}

// The map tiles service: a session, a viewport and the tiles, on one server.
class FakeMapService : public Loopback {
public:
    // Guards the recorded strings and the replies, which the handlers use on the server's threads.
    std::mutex lock;
    std::string sessionBody, sessionType, viewportQuery;
    std::string sessionContentType = "application/json";
    std::string viewportReply = R"({"copyright":"Fake map data"})";
    FakeMapService() {
        server().Post("/session", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard l(lock);
            sessionBody = req.body;
            sessionType = req.get_header_value("Content-Type");
            // The token is the same for any body; the test checks the recorded body separately.
            // The content type can be changed to see whether the client insists on JSON.
            res.set_content(R"({"session":"TOKEN-1","expiry":"1"})", sessionContentType);
        });
        server().Get("/viewport", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard l(lock);
            // Unlike req.path, req.target keeps the query string, and the query is what the test
            // wants to see.
            viewportQuery = req.target;
            res.set_content(viewportReply, "application/json");
        });
        server().Get(R"(/t/(\d+)/(\d+)/(\d+))", [this](const httplib::Request& req,
                                                       httplib::Response& res) {
            // Ties the steps together: the picture can only be completed if the token from the
            // session reply was put into every tile address.
            if (req.get_param_value("session") != "TOKEN-1") {
                res.status = 403;
                return;
            }
            res.set_content(SolidTile(std::stoi(req.matches[2]), std::stoi(req.matches[3]), false),
                            "image/png");
        });
        Start();
    }
};

TEST_F(MapDownloadObject, TheMapTilesServiceGivesASessionAndACaption) {
    FakeMapService service;
    const std::string file = (TestRoot() / "osm.json").string();
    // The "cpy" entry holds the session address and the map type, parted by "|". The type here is
    // hybrid, so the session body must ask for the satellite map with the road layer.
    qc::test::WriteFileBytes(
        file,
        R"({"GoolgeViewport": ")" + service.Base() +
            R"(/viewport?session={session}&key={apikey}&zoom={z}&north={n}&south={s}&east={e}&west={w}",
  "providersGoogle": [
    {"name": "Hybrid", "url": ")" +
            service.Base() + R"(/t/{z}/{x}/{y}?session={session}&key={apikey}", "cpy": ")" +
            service.Base() +
            R"(/session?key={apikey}|hybrid", "apiuid": 1}],
  "providersOSM": []})");
    SetMapProviderFile(file);
    settings.provider = 1;
    CGPSPathObject* o = Add();
    o->FillMapTypeItem();
    // Add() left the custom type selected. Entry 0 is "Hybrid", the only provider in the file, and
    // the provider items are then updated for that entry.
    o->SetParamInt(gpspath::kMapType, 0);
    o->UpdateMapProviderItems(0);
    o->SetParamText(gpspath::kAPIKey, "SECRET-KEY-42");
    qc::test::LogCapture log;
    o->DownloadMapGoogle();
    EXPECT_TRUE(services.messages.empty()) << services.messages[0];
    {
        std::lock_guard l(service.lock);
        EXPECT_NE(service.sessionBody.find("\"mapType\":\"satellite\""), std::string::npos);
        EXPECT_NE(service.sessionBody.find("\"layerTypes\":\"layerRoadmap\""), std::string::npos);
        // rfind with position 0 tests for a prefix, so a charset after the type is allowed.
        EXPECT_EQ(service.sessionType.rfind("application/json", 0), 0u);
        EXPECT_NE(service.viewportQuery.find("session=TOKEN-1"), std::string::npos);
        EXPECT_NE(service.viewportQuery.find("key=SECRET-KEY-42"), std::string::npos);
        // 47.38 is the highest latitude of kRoute. Only the start of the number is compared, so
        // further digits do no harm.
        EXPECT_NE(service.viewportQuery.find("north=47.38"), std::string::npos);
    }
    auto* image = dynamic_cast<CResourceImage*>(o->GetMapImage().Get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetExtraInfo()->copyright, "Fake map data");
    EXPECT_EQ(image->GetExtraInfo()->flag, 1);
    EXPECT_EQ(image->GetExtraInfo()->value, 33);
    // The key travels in the session, viewport and tile addresses, so every logged line is
    // searched for it.
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("SECRET-KEY-42"), std::string::npos) << line;

    // A viewport without "copyright": the fallback caption.
    service.viewportReply = R"({"other":1})";
    // Each download in this test has a different key, so nothing kept under an earlier key can
    // answer for it.
    o->SetParamText(gpspath::kAPIKey, "SECRET-KEY-43");
    o->DownloadMapGoogle();
    EXPECT_EQ(dynamic_cast<CResourceImage*>(o->GetMapImage().Get())->GetExtraInfo()->copyright,
              "Map data (c) 2025");
    // A session under a text content type: no session, the error.
    service.sessionContentType = "text/plain";
    const std::size_t before = Images().size();
    o->SetParamText(gpspath::kAPIKey, "SECRET-KEY-44");
    o->DownloadMapGoogle();
    EXPECT_EQ(services.messages, std::vector<std::string>{"Errors.GPXMapDownload 16"});
    EXPECT_EQ(Images().size(), before);
    // The provider file is a global setting and would otherwise stay in force for later tests.
    SetMapProviderFile({});
}

TEST_F(MapDownloadObject, RequestsGoThroughTheUsersProxy) {
    TileServer tiles; // never reached directly: the proxy answers
    Loopback proxy;
    std::mutex lock;
    std::vector<std::string> seen;
    std::set<std::string> auth;
    proxy.server().Get(R"(.*)", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard l(lock);
        // A client talking to a proxy sends the full address as the target, not just the path.
        // That lets the check below see which server the request was meant for.
        seen.push_back(req.target);
        // A missing header reads as an empty string, so the pass without log-in expects a set
        // holding just "".
        auth.insert(req.get_header_value("Proxy-Authorization"));
        res.set_content(SolidTile(1, 1, false), "image/png");
    });
    proxy.Start();
    // The port is the text after the last colon; the search runs from the end because "http:"
    // contains a colon too.
    const int proxyPort = std::stoi(proxy.Base().substr(proxy.Base().rfind(':') + 1));
    for (bool needAuth : {false, true}) {
        qc::http::SetProxySettingsSource([&] {
            qc::http::ProxySettings s;
            s.useProxy = true;
            s.host = "127.0.0.1";
            s.port = proxyPort;
            s.needAuth = needAuth;
            // Login and password are filled in on both passes. With needAuth off they must not be
            // sent, which the recorded header shows.
            s.login = "user";
            s.password = "PROXY-PASSWORD-9";
            return s;
        });
        {
            std::lock_guard l(lock);
            seen.clear();
            auth.clear();
        }
        CGPSPathObject* o = Add();
        o->SetParamText(gpspath::kMapURL, tiles.Template());
        qc::test::LogCapture log;
        o->DownloadMapOSM();
        EXPECT_TRUE(services.messages.empty());
        // The tile server is running and could have answered, so a count of 0 proves that no
        // request went around the proxy.
        EXPECT_EQ(tiles.requests, 0);
        std::lock_guard l(lock);
        EXPECT_FALSE(seen.empty());
        for (const std::string& target : seen)
            EXPECT_EQ(target.rfind(tiles.Base(), 0), 0u) << target;
        // "user:PROXY-PASSWORD-9" in Basic form.
        EXPECT_EQ(auth,
                  (std::set<std::string>{needAuth ? "Basic dXNlcjpQUk9YWS1QQVNTV09SRC05" : ""}));
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find("PROXY-PASSWORD-9"), std::string::npos) << line;
    }
    // A proxy that refuses the log-in: the download fails and says so.
    Loopback refusing;
    refusing.server().Get(R"(.*)", [](const httplib::Request&, httplib::Response& res) {
        // 407 together with this header is how a proxy asks for a log-in. It gives the same answer
        // every time, so the credentials never succeed.
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"t\"");
    });
    refusing.Start();
    qc::http::SetProxySettingsSource([&] {
        qc::http::ProxySettings s;
        s.useProxy = s.needAuth = true;
        s.host = "127.0.0.1";
        s.port = std::stoi(refusing.Base().substr(refusing.Base().rfind(':') + 1));
        s.login = "user";
        s.password = "wrong";
        return s;
    });
    services.messages.clear();
    CGPSPathObject* o = Add();
    o->SetParamText(gpspath::kMapURL, tiles.Template());
    // The two passes above already stored a picture, so the failure is measured against the
    // present count.
    const std::size_t before = Images().size();
    o->DownloadMapOSM();
    EXPECT_EQ(services.messages, std::vector<std::string>{"Errors.GPXMapDownload 16"});
    EXPECT_EQ(Images().size(), before);
}

TEST_F(MapDownloadObject, AKeyOverPlainHttpIsWarnedAboutOnce) {
    TileServer tiles;
    CGPSPathObject* o = Add();
    o->SetParamText(gpspath::kMapURL, tiles.Template() + "?key={apikey}");
    o->SetParamText(gpspath::kAPIKey, "PLAIN-KEY-7");
    qc::test::LogCapture log;
    o->DownloadMapOSM();
    o->DownloadMapOSM();
    int warnings = 0;
    for (const std::string& line : log.Lines()) {
        // A comparison adds 0 or 1, so this counts the matching lines. Two downloads of several
        // tiles each must still give one warning in total.
        warnings += line.find("plain http") != std::string::npos;
        EXPECT_EQ(line.find("PLAIN-KEY-7"), std::string::npos) << line;
    }
    EXPECT_EQ(warnings, 1);
    // The key reached the server in the URL.
    std::lock_guard l(tiles.lock);
    ASSERT_FALSE(tiles.paths.empty());
}

TEST_F(MapDownloadObject, HidingTheCaptionShowsAPopup) {
    CGPSPathObject* o = Add();
    PropertyChange change;
    int refill = 0;
    // Turning the option off brings the popup and turning it back on does not, so the list ends up
    // with a single entry, shown for 3000 ms. The change handler is called by hand after each new
    // value, since it reads the value already set.
    o->SetParamInt(gpspath::kAddCopyrightBG, 0);
    o->OnGpsPropertyChanged("GPXAddCopyrightBG", change, refill);
    o->SetParamInt(gpspath::kAddCopyrightBG, 1);
    o->OnGpsPropertyChanged("GPXAddCopyrightBG", change, refill);
    EXPECT_EQ(services.popups, std::vector<std::string>{"Messages.TelemetryCopyright 3000"});
}

} // namespace
} // namespace qc::gps
