#pragma once
// The map picture of a GPS path: the tile range that covers the route at a zoom chosen from the
// project's frame size, the tile URLs, the requests to the map tile services (session, viewport
// copyright, tiles), the tiles stitched into one picture and the picture added to the project's
// library with the placement of the route in it.
//
// Every request goes through the program's HTTP transport with the user's proxy, the map
// requests' time-out and "User-Agent", and a cap on the body it reads. Expanded URLs carry the
// user's API key: they are never logged (the template is).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qc::pixel {
class CBufferedImage;
}
using qc::pixel::CBufferedImage;
class CResourceLibrary;

namespace qc::formats {
struct TelemetrySegment;
}

namespace qc::gps {

class CGPSPathObject;

constexpr int kGoogleZoomLimit = 22;
constexpr int kOsmZoomLimit = 19;
constexpr int kMapTileSize = 256;
constexpr std::uint16_t kMapStripHeight = 33;
// The stitched picture's bounds, checked before it is allocated.
constexpr std::int64_t kMaxMapPictureSide = 16384;
constexpr std::int64_t kMaxMapPicturePixels = std::int64_t(1) << 25;
// Body caps of one tile and of one JSON reply.
constexpr std::size_t kMaxTileBytes = std::size_t(8) << 20;
constexpr std::size_t kMaxMapJsonBytes = std::size_t(1) << 20;
// Attempts per tile and tiles per batch.
constexpr int kTileAttempts = 5;
constexpr int kTileBatch = 4;
constexpr const char* kMapUserAgent = "ZarnikEditor/1.0";
constexpr const char* kDefaultMapCaption = "Map data (c) 2025";

// One download's request (on the download's stack).
struct MapDownloadRequest {
    const qc::formats::TelemetrySegment* points = nullptr;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
    int zoom = 0;
    int zoomLimit = kOsmZoomLimit;
    int width = 0;
    int height = 0;
    std::string caption;
    std::uint8_t logo = 0;
    std::uint16_t stripHeight = 0;

    // False without a usable point list; else the box, the corners, the zoom and the size for a
    // frame of that size.
    bool ComputeTileRange(int frameWidth, int frameHeight);
    int Across() const { return width / kMapTileSize; }
    int Down() const { return height / kMapTileSize; }
    int TileCount() const { return Across() * Down(); }
    // Tile i (row order) as its column and row numbers at the zoom.
    void TileAt(int i, int& column, int& row) const;
};

// Every occurrence of the placeholder, left to right in the text as it was, replaced by the
// formatted value (inserted values are not searched again).
void ReplacePlaceholderInt(std::string& text, const std::string& placeholder, const char* format,
                           int value);
void ReplacePlaceholderText(std::string& text, const std::string& placeholder, const char* format,
                            const std::string& value);
std::string BuildGoogleTileUrl(const std::string& pattern, int zoom, int x, int y,
                               const std::string& apiKey, const std::string& session);
std::string BuildOsmTileUrl(const std::string& pattern, int zoom, int x, int y,
                            const std::string& apiKey);

// ---- transport ----------------------------------------------------------------------------------
// The map requests' time-out (10 s; tests lower it).
void SetMapRequestTimeout(int milliseconds);
int GetMapRequestTimeout();

struct MapHttpReply {
    bool exchanged = false; // a response arrived whole (within the cap)
    bool tooLarge = false;
    int status = 0;
    std::string headers;
    std::string body;
};
// One exchange through the program's transport: an http or https URL only (checked before
// anything is sent), the user's proxy, the time-out, "User-Agent" ZarnikEditor/1.0; the body is
// read up to cap bytes (a longer one ends the transfer: tooLarge). POST when body is given.
MapHttpReply MapHttpExchange(const std::string& url, const std::string* postBody,
                             const std::string& contentType, std::size_t cap);
// True when the reply's content type is a JSON one.
bool HasJsonContentType(const MapHttpReply& reply);

// The session request's body for a map type and locale (JSON text).
std::string BuildSessionBody(const std::string& mapType, const std::string& language);
// The locale name for the session: the map language setting, else the UI language, else "en-US".
std::string MapSessionLanguage();
// A session token from the session URL (with "{apikey}" not yet replaced) for the map type, or "".
std::string RequestSessionToken(const std::string& sessionUrl, const std::string& mapType,
                                const std::string& apiKey);
// The caption from the viewport template, or the fallback caption.
std::string RequestViewportCopyright(const std::string& viewportTemplate, const std::string& apiKey,
                                     const std::string& session, const MapDownloadRequest& request);

// One tile: up to kTileAttempts GETs until status 200, its body decoded (PNG, then JPEG) and
// copied into the cell at (cell, pitch) clipped to a 256 × 256 cell; clears the flag on any
// failure. Never throws.
void DownloadTileTask(const std::string& url, std::uint8_t* cell, std::ptrdiff_t pitch,
                      int attempts, std::atomic<bool>& success);
// Copies a decoded BGRA tile into its cell, clipped to the cell (the rest of the cell stays).
void CopyTileIntoCell(const std::uint8_t* bgra, int width, int height, std::uint8_t* cell,
                      std::ptrdiff_t pitch);

// The progress a tile loop reports and the cancel it checks after each batch.
struct TileLoopProgress {
    std::function<void(int done, int count)> position;
    std::function<bool()> cancelled;
};
// The tiles of the request in batches of kTileBatch, each batch waited for whole; false when a
// tile failed or the user cancelled (cancelled then set).
bool RunTileLoop(const MapDownloadRequest& request, CBufferedImage& picture,
                 const std::function<std::string(int x, int y)>& urlOf,
                 const TileLoopProgress& progress, bool& cancelled);

// Encodes the picture (released after), names it after the base name (" 2", " 3"... when the name
// is taken), gets or adds the image, attaches the placement and makes it the object's map.
bool AddMapImageToLibrary(CBufferedImage& picture, CResourceLibrary& library,
                          const std::string& baseName, const MapDownloadRequest& request,
                          CGPSPathObject* object);

} // namespace qc::gps
