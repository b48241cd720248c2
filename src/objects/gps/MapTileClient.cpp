// The map requests: one exchange through the program's HTTP transport (proxy, time-out,
// "User-Agent", capped body), the session and viewport requests of the map tiles service, and
// the tile tasks that fill the cells of the stitched picture, four at a time.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <vector>

#include <cpprest/json.h>
#include <pplx/pplxtasks.h>

#include "base/appbase/Languages.h"
#include "base/appparams/AppParameters.h"
#include "base/http/HttpRequest.h"
#include "base/http/ProxySettings.h"
#include "objects/gps/MapDownload.h"
#include "pixel/image/BufferedImage.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"

namespace qc::gps {
namespace {

// Atomic because the tile tasks read it on pool threads while another thread may set it.
std::atomic<int> g_TimeoutMs{10000};

// The lengths are compared first, so the loop can index both texts without running past either.
bool EqualsNoCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}

// The JSON object of a reply with status 200 under a JSON content type, or null.
web::json::value JsonOf(const MapHttpReply& reply) {
    // Every failure ends as a JSON null, so callers have one case to handle. An array or a bare
    // value in the body counts as a failure too.
    if (!reply.exchanged || reply.status != 200 || !HasJsonContentType(reply))
        return web::json::value::null();
    try {
        web::json::value v = web::json::value::parse(reply.body);
        return v.is_object() ? v : web::json::value::null();
    } catch (const std::exception&) {
        return web::json::value::null();
    }
}

// The flag found tells a missing or non-text member from one that is present but empty; both
// return an empty string.
std::string StringMember(const web::json::value& object, const char* name, bool& found) {
    found = false;
    if (!object.is_object() || !object.has_field(name))
        return {};
    const web::json::value& v = object.at(name);
    if (!v.is_string())
        return {};
    found = true;
    return v.as_string();
}

} // namespace

void SetMapRequestTimeout(int milliseconds) {
    // Zero and negative values end up as 100 ms, so a request always has some time to run.
    g_TimeoutMs = std::max(100, milliseconds);
}

int GetMapRequestTimeout() {
    return g_TimeoutMs;
}

// Gives a default reply when the URL does not parse or the connection cannot be opened. After a
// send, exchanged is true only if the whole body arrived within cap. The status is not judged
// here: a complete 404 reply also counts as exchanged.
MapHttpReply MapHttpExchange(const std::string& url, const std::string* postBody,
                             const std::string& contentType, std::size_t cap) {
    MapHttpReply reply;
    qc::http::ParsedUrl parsed;
    if (!qc::http::ParseHttpUrl(url, parsed))
        return reply;
    const qc::http::ProxySettings proxy = qc::http::GetProxySettings();
    qc::http::HttpRequest request;
    request.m_Backend = qc::http::HttpRequest::BackendCurl;
    request.m_Verb = postBody ? qc::http::HttpRequest::VerbPost : qc::http::HttpRequest::VerbGet;
    request.m_AnyStatus = true;
    request.m_UserAgent = kMapUserAgent;
    // Read once, so that all four limits belong together even if the setting changes meanwhile.
    // With the default of 10000 the whole exchange may take 30 seconds.
    const int timeout = GetMapRequestTimeout();
    // Connect, no progress and send each within the time-out; the whole exchange within three.
    request.m_Timeouts = {timeout, timeout, timeout, 3 * timeout};
    // The proxy address has to be in place before Open uses it; the login is added once the
    // request is open.
    if (proxy.useProxy)
        qc::http::ApplyProxyAddress(request, proxy);
    if (request.Open(url, proxy.useProxy) != qc::http::HttpRequest::kOpenOk)
        return reply;
    qc::http::ApplyProxyLogin(request, proxy);
    std::string headers;
    if (postBody)
        headers = "Content-Type: " + contentType + "\r\n";
    bool over = false;
    const bool done = request.Send(headers, postBody ? postBody->data() : nullptr,
                                   postBody ? std::uint32_t(postBody->size()) : 0, 64 * 1024,
                                   [&](const char* data, std::size_t size) {
                                       // Tested before the append, so the body never grows past
                                       // cap; a body of exactly cap bytes still passes.
                                       if (reply.body.size() + size > cap) {
                                           over = true;
                                           return false;
                                       }
                                       reply.body.append(data, size);
                                       return true;
                                   });
    // Status and headers are taken even after a failed send, since the callers put the status in
    // their log lines.
    reply.status = request.GetStatus();
    reply.headers = request.GetResponseHeaders();
    reply.tooLarge = over;
    reply.exchanged = done && !over;
    // A part of a body is of no use to a caller and could be mistaken for a full one, so it is
    // dropped.
    if (!reply.exchanged)
        reply.body.clear();
    return reply;
}

bool HasJsonContentType(const MapHttpReply& reply) {
    std::string type = qc::http::FindContentType(reply.headers);
    // Parameters are cut off first: "application/json; charset=utf-8" is compared as
    // "application/json". Without a semicolon, find gives npos and the text stays whole.
    type = type.substr(0, type.find(';'));
    type.erase(
        std::remove_if(type.begin(), type.end(), [](char c) { return c == ' ' || c == '\t'; }),
        type.end());
    for (const char* json :
         {"application/json", "application/x-json", "text/json", "text/x-json", "text/javascript",
          "text/x-javascript", "application/javascript", "application/x-javascript"})
        if (EqualsNoCase(type, json))
            return true;
    return false;
}

std::string BuildSessionBody(const std::string& mapType, const std::string& language) {
    web::json::value body = web::json::value::object();
    body["mapType"] = web::json::value::string(mapType);
    body["language"] = web::json::value::string(language);
    body["region"] = web::json::value::string("us");
    body["imageFormat"] = web::json::value::string("png");
    // Terrain keeps its map type and gains a layer. Hybrid is no map type of its own in the
    // request: "hybrid" set above is overwritten, so the body asks for "satellite" with
    // "layerRoadmap". Other types go out as given.
    if (EqualsNoCase(mapType, "terrain")) {
        body["layerTypes"] = web::json::value::string("layerRoadmap");
    } else if (EqualsNoCase(mapType, "hybrid")) {
        body["layerTypes"] = web::json::value::string("layerRoadmap");
        body["mapType"] = web::json::value::string("satellite");
    }
    return body.serialize();
}

std::string MapSessionLanguage() {
    int language = qc::base::GetAppParameterInt("GPXMapLanguage", -1);
    // -1 means that no map language is set, and the program's own language is used.
    if (language == -1)
        language = qc::base::GetAppParameterInt("LangID", 0);
    const char* culture = qc::base::GetLanguageInfo(language).culture;
    // A language without a culture name, null or empty, falls back to US English.
    return culture && *culture ? culture : "en-US";
}

// Returns an empty string on every failure. The log lines give the status alone, because the URL
// holds the key by then.
std::string RequestSessionToken(const std::string& sessionUrl, const std::string& mapType,
                                const std::string& apiKey) {
    if (sessionUrl.empty())
        return {};
    std::string url = sessionUrl;
    ReplacePlaceholderText(url, "{apikey}", "%s", apiKey);
    const std::string body = BuildSessionBody(mapType, MapSessionLanguage());
    const MapHttpReply reply =
        MapHttpExchange(url, &body, "application/json; charset=utf-8", kMaxMapJsonBytes);
    // Two failures are told apart in the log: no complete reply here, and below a reply that is
    // not a JSON object with a "session" text, which includes any status other than 200.
    if (!reply.exchanged) {
        QC_LOG_WARNING("map session request failed (status %d)", reply.status);
        return {};
    }
    bool found = false;
    std::string session = StringMember(JsonOf(reply), "session", found);
    if (!found)
        QC_LOG_WARNING("map session reply without a session (status %d)", reply.status);
    return session;
}

std::string RequestViewportCopyright(const std::string& viewportTemplate, const std::string& apiKey,
                                     const std::string& session,
                                     const MapDownloadRequest& request) {
    if (viewportTemplate.empty())
        return kDefaultMapCaption;
    std::string url = viewportTemplate;
    ReplacePlaceholderText(url, "{apikey}", "%s", apiKey);
    ReplacePlaceholderText(url, "{session}", "%s", session);
    ReplacePlaceholderInt(url, "{z}", "%d", request.zoom);
    // The route box's corners.
    const double north = std::max(request.lat0, request.lat1);
    const double south = std::min(request.lat0, request.lat1);
    const double east = std::max(request.lon0, request.lon1);
    const double west = std::min(request.lon0, request.lon1);
    char value[64];
    for (auto [placeholder, v] : {std::pair{"{n}", north}, std::pair{"{s}", south},
                                  std::pair{"{e}", east}, std::pair{"{w}", west}}) {
        // "%f" writes six decimals and no exponent, so 12.5 becomes 12.500000.
        std::snprintf(value, sizeof value, "%f", v);
        ReplacePlaceholderText(url, placeholder, "%s", value);
    }
    const MapHttpReply reply = MapHttpExchange(url, nullptr, {}, kMaxMapJsonBytes);
    bool found = false;
    std::string caption = StringMember(JsonOf(reply), "copyright", found);
    return found ? caption : std::string(kDefaultMapCaption);
}

// Copies the top left part of the tile that fits the cell. A larger tile is cropped, and a smaller
// one leaves the rest of the cell as it was.
void CopyTileIntoCell(const std::uint8_t* bgra, int width, int height, std::uint8_t* cell,
                      std::ptrdiff_t pitch) {
    const int w = std::clamp(width, 0, kMapTileSize);
    const int h = std::clamp(height, 0, kMapTileSize);
    // Source rows are stepped by the tile's full width even when fewer pixels are copied, or a
    // cropped tile would come out slanted.
    for (int y = 0; y < h; ++y)
        std::memcpy(cell + y * pitch, bgra + std::ptrdiff_t(y) * width * 4, std::size_t(w) * 4);
}

// Runs on a pool thread. The flag success is shared by all tasks and is only ever set to false
// here, so one failed tile fails the whole picture whatever order the tasks end in.
void DownloadTileTask(const std::string& url, std::uint8_t* cell, std::ptrdiff_t pitch,
                      int attempts, std::atomic<bool>& success) {
    std::string body;
    bool got = false;
    for (int attempt = 0; attempt < attempts && !got; ++attempt) {
        MapHttpReply reply = MapHttpExchange(url, nullptr, {}, kMaxTileBytes);
        // Any other outcome, a failed exchange or another status, uses up one attempt and is tried
        // again at once.
        if (reply.exchanged && reply.status == 200) {
            body = std::move(reply.body);
            got = true;
        } else if (reply.tooLarge) {
            break; // the same body again would not fit either
        }
    }
    // A 200 reply with an empty body ends the attempts but still counts as a failed tile.
    if (!got || body.empty()) {
        success.exchange(false);
        return;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(body.data());
    imgkit::Picture picture;
    // Tiles are small: a decoded tile is capped far below the decoders' own limit.
    constexpr std::int64_t kMaxTilePixels = std::int64_t(4096) * 4096;
    // PNG is tried first and JPEG second, whatever content type the reply states. The cap of 4096
    // by 4096 allows 16,777,216 pixels. The cell is written only after a decode succeeds, so a
    // failed tile leaves it untouched.
    if (!imgkit::Decode(data, body.size(), imgkit::kFormatPng, picture, nullptr, kMaxTilePixels) &&
        !imgkit::Decode(data, body.size(), imgkit::kFormatJpeg, picture, nullptr, kMaxTilePixels)) {
        success.exchange(false);
        return;
    }
    CopyTileIntoCell(picture.bgra.data(), picture.width, picture.height, cell, pitch);
}

// Returns true when every tile was fetched, and also when there are none. The picture must already
// be large enough for all rows and columns of cells, as the addresses below are not checked
// against its size.
bool RunTileLoop(const MapDownloadRequest& request, CBufferedImage& picture,
                 const std::function<std::string(int x, int y)>& urlOf,
                 const TileLoopProgress& progress, bool& cancelled) {
    cancelled = false;
    const int count = request.TileCount();
    const int across = request.Across();
    std::atomic<bool> success{true};
    int i = 0;
    while (i < count) {
        std::vector<pplx::task<void>> batch;
        for (int k = 0; k < kTileBatch && i < count; ++k, ++i) {
            int x = 0, y = 0;
            request.TileAt(i, x, y);
            // Tiles fill the picture row by row: with 3 across, tile 4 lands in row 1, column 1,
            // counted from 0.
            const int r = i / across, c = i % across;
            // Down by whole rows of tiles, then right by 4 bytes a pixel. The cells do not
            // overlap, so the tasks write to the same picture without a lock.
            std::uint8_t* cell = picture.Pixels() +
                                 std::ptrdiff_t(r) * kMapTileSize * picture.Stride() +
                                 std::ptrdiff_t(c) * kMapTileSize * 4;
            const std::ptrdiff_t pitch = picture.Stride();
            // Called on the loop's own thread, so urlOf need not be thread-safe; the task gets the
            // finished text.
            std::string url = urlOf(x, y);
            batch.push_back(pplx::create_task([url = std::move(url), cell, pitch, &success] {
                DownloadTileTask(url, cell, pitch, kTileAttempts, success);
            }));
        }
        // Every task of the batch finishes before the loop goes on or ends.
        for (pplx::task<void>& task : batch) {
            // wait rethrows what a task threw. Catching it here lets the remaining tasks be waited
            // for; they still hold pointers into the picture and a reference to success.
            try {
                task.wait();
            } catch (const std::exception&) {
                success.exchange(false);
            }
        }
        // Asked once after each batch and before the failure test, so a cancelled run is reported
        // as cancelled even if a tile failed too.
        if (progress.cancelled && progress.cancelled()) {
            cancelled = true;
            return false;
        }
        if (!success.load())
            return false;
        // By now i counts the finished tiles: with 10 tiles in batches of four the reports are 4,
        // 8 and 10. A batch with a failed tile is not reported.
        if (progress.position)
            progress.position(i, count);
    }
    return success.load();
}

} // namespace qc::gps
