// The map picture download of a GPS path: the tile range and zoom, the URL templates, the two map
// services' flows (the map tiles service with its session and viewport, and plain tile
// providers), and the picture added to the project's library with its placement.

#include "objects/gps/MapDownload.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "base/streams/StreamHelper.h"
#include "formats/telemetry/TelemetryTrackSet.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectGrid.h"
#include "objects/gps/GpsPathObject.h"
#include "pixel/image/BufferedImage.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"

namespace qc::gps {
namespace {

std::string Trimmed(std::string text) {
    // isspace is undefined for negative values, so bytes above 127 must go through unsigned char
    // first.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank((unsigned char)text.back()))
        text.pop_back();
    std::size_t i = 0;
    while (i < text.size() && blank((unsigned char)text[i]))
        ++i;
    return text.substr(i);
}

// The value at normalised 0 and 1 of an axis.
std::pair<double, double> AxisEnds(const qc::formats::AxisScale& axis) {
    // The scale is the reciprocal of the axis span: minimum 8.5 with scale 50 ends at 8.5 + 1/50 =
    // 8.52. A scale of 0 means no span, so both ends coincide and nothing is divided by zero.
    return {axis.minimum, axis.scale == 0 ? axis.minimum : axis.minimum + 1 / axis.scale};
}

// Counts the whole tiles the box touches, not its span. From x0 = 0.9 to x1 = 1.1 it touches
// columns 0 and 1, so the width is 512 although the span is a fifth of a tile. Both sides are
// therefore multiples of the tile size, which Across and Down rely on.
void Recompute(MapDownloadRequest& r) {
    r.width = int((std::floor(r.x1) - std::floor(r.x0) + 1) * kMapTileSize);
    r.height = int((std::floor(r.y1) - std::floor(r.y0) + 1) * kMapTileSize);
}

std::string Text(const char* key, const char* fallback) {
    return qc::base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

// The picture of width × (height + strip), zero-filled, or false (bounded before allocating).
bool CreatePicture(CBufferedImage& picture, const MapDownloadRequest& request) {
    // Widened to 64 bits before the strip is added and the sides are multiplied. The side limits
    // are tested first, so the product stays small. The strip counts too: 8192 × 4096 is exactly
    // the pixel limit, and 33 more rows exceed it.
    const std::int64_t w = request.width, h = std::int64_t(request.height) + request.stripHeight;
    if (w <= 0 || h <= 0 || w > kMaxMapPictureSide || h > kMaxMapPictureSide ||
        w * h > kMaxMapPicturePixels)
        return false;
    return picture.Create(int(w), int(h), 32, true) && picture.Pixels();
}

// The template's scheme: only http and https templates are requested.
bool TemplateSchemeAllowed(const std::string& pattern) {
    auto starts = [&](const char* prefix) {
        const std::size_t n = std::strlen(prefix);
        if (pattern.size() < n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower((unsigned char)pattern[i]) != prefix[i])
                return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

} // namespace

// Projects the two corners of the axes to Web Mercator in a unit square, then doubles the box once
// per zoom level until one side of the tile picture reaches the frame or the zoom limit is met.
bool MapDownloadRequest::ComputeTileRange(int frameWidth, int frameHeight) {
    if (!points || points->points.empty() || !points->latScale || !points->lonScale)
        return false;
    const auto [la0, la1] = AxisEnds(*points->latScale);
    const auto [lo0, lo1] = AxisEnds(*points->lonScale);
    // The corners are kept as the axes give them and are not swapped below. Since y grows
    // southwards, the lower latitude has the larger y, so after the swap y0 usually belongs to
    // lat1, not lat0.
    lon0 = lo0;
    lat0 = la0;
    lon1 = lo1;
    lat1 = la1;
    auto project = [](double lon, double lat, double& x, double& y) {
        // Longitude 0 and latitude 0 both land on 0.5, the middle of the single tile at zoom 0.
        x = (lon + 180) / 360;
        y = (1 - std::asinh(std::tan(lat * M_PI / 180)) / M_PI) / 2;
    };
    project(lon0, lat0, x0, y0);
    project(lon1, lat1, x1, y1);
    // Must come before Recompute, because converting a NaN or an infinity to int is undefined.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return false;
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    zoom = 0;
    Recompute(*this);
    // Both sides must still be short for another step, so the first side to reach the frame ends
    // the loop. For a 640 × 480 frame, 512 × 256 goes on, while 768 × 256 and 256 × 512 stop. Each
    // level has twice as many tiles along an axis, hence the doubling of the coordinates.
    while (zoom < zoomLimit && width < frameWidth && height < frameHeight) {
        ++zoom;
        x0 *= 2;
        y0 *= 2;
        x1 *= 2;
        y1 *= 2;
        Recompute(*this);
    }
    return true;
}

void MapDownloadRequest::TileAt(int i, int& column, int& row) const {
    // At least 1, so a request whose size is not computed yet does not divide by zero. With three
    // tiles across, tile 4 is one column and one row away from the box's first tile.
    const int across = std::max(1, Across());
    column = i % across + int(x0);
    row = i / across + int(y0);
}

void ReplacePlaceholderText(std::string& text, const std::string& placeholder, const char* format,
                            const std::string& value) {
    // An empty placeholder would match at each position without moving forward, and the loop would
    // not end.
    if (placeholder.empty())
        return;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(placeholder, from)) != std::string::npos;
         from = at + placeholder.size()) {
        out.append(text, from, at - from);
        // The first call only measures; its count leaves out the terminator, so the buffer is one
        // byte longer and is cut back after the second call. The format must take exactly one
        // string. An empty result just removes the placeholder.
        const int n = std::snprintf(nullptr, 0, format, value.c_str());
        if (n > 0) {
            std::string piece(std::size_t(n) + 1, '\0');
            std::snprintf(piece.data(), piece.size(), format, value.c_str());
            piece.resize(std::size_t(n));
            out += piece;
        }
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

void ReplacePlaceholderInt(std::string& text, const std::string& placeholder, const char* format,
                           int value) {
    // Enough for an int under "%d", which needs at most 11 characters and the terminator; a longer
    // result of another format would be cut.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    ReplacePlaceholderText(text, placeholder, "%s", buffer);
}

std::string BuildOsmTileUrl(const std::string& pattern, int zoom, int x, int y,
                            const std::string& apiKey) {
    // The key goes in after the numbers, so a "{x}" inside the key is left alone. Placeholders the
    // pattern lacks are skipped: "{z}/{x}/{y}" with 3, 4 and 2 becomes "3/4/2".
    std::string url = pattern;
    ReplacePlaceholderInt(url, "{z}", "%d", zoom);
    ReplacePlaceholderInt(url, "{x}", "%d", x);
    ReplacePlaceholderInt(url, "{y}", "%d", y);
    ReplacePlaceholderText(url, "{apikey}", "%s", apiKey);
    return url;
}

std::string BuildGoogleTileUrl(const std::string& pattern, int zoom, int x, int y,
                               const std::string& apiKey, const std::string& session) {
    std::string url = BuildOsmTileUrl(pattern, zoom, x, y, apiKey);
    ReplacePlaceholderText(url, "{session}", "%s", session);
    return url;
}

bool AddMapImageToLibrary(CBufferedImage& picture, CResourceLibrary& library,
                          const std::string& baseName, const MapDownloadRequest& request,
                          CGPSPathObject* object) {
    // Keeps the divisions by Across and Down below away from zero. The picture is not released on
    // this path.
    if (request.width == 0 || request.height == 0)
        return false;
    std::vector<std::uint8_t> webp;
    const bool encoded =
        picture.Pixels() && imgkit::EncodeWebpLossless(picture.Pixels(), picture.Width(),
                                                       picture.Height(), picture.Stride(), webp);
    // Released whether or not the encoding worked, so the caller must not draw into the picture
    // afterwards. At the pixel limit this frees 128 MiB before the library starts its work.
    picture.Release();
    if (!encoded || webp.empty()) {
        QC_LOG_ERROR("the map picture could not be encoded");
        return false;
    }
    IStreamPtr stream;
    if (FAILED(CreateMemoryStreamFromBuffer(webp.data(), DWORD(webp.size()), &stream)) || !stream)
        return false;
    std::string name = baseName + ".webp";
    // Tries "Map.webp", then "Map 2.webp", "Map 3.webp" and so on, until the library knows no such
    // file name.
    for (int n = 2; library.FindResourceByFileName(name, -1); ++n)
        name = baseName + " " + std::to_string(n) + ".webp";
    ResourceObjectRef resource = library.GetOrAddImageFromStream(stream.get(), name);
    // Gives null both for a missing resource and for one of another kind, so a single check covers
    // the two.
    auto* image = dynamic_cast<CResourceImage*>(resource.Get());
    if (!image) {
        QC_LOG_ERROR("the map picture could not be added to the library as %s", name.c_str());
        return false;
    }
    ImageExtraInfo placement;
    // The first two values are fractions of the map area without the strip, the last two are
    // pixels. With x from 5.25 to 6.75 over two tiles, the route starts at 0.25 / 2 = 0.125 of the
    // width and spans 1.5 × 256 = 384 pixels.
    placement.values[0] = (request.x0 - std::floor(request.x0)) / double(request.Across());
    placement.values[1] = (request.y0 - std::floor(request.y0)) / double(request.Down());
    placement.values[2] = std::fabs(request.x1 - request.x0) * kMapTileSize;
    placement.values[3] = std::fabs(request.y1 - request.y0) * kMapTileSize;
    placement.copyright = request.caption;
    placement.flag = request.logo;
    placement.value = request.stripHeight;
    image->SetExtraInfo(placement);
    if (!image->GetExtraInfo())
        return false;
    // The object is optional. When its background list cannot be filled, the picture stays in the
    // library and the result is still true.
    if (object && object->FillBackgroundImageList())
        object->SetResource(1, ResourceRef(image));
    return true;
}

// ---- the object's downloads
// ----------------------------------------------------------------------

std::string CGPSPathObject::RequestMapSession(const std::string& apiKey) const {
    // An undeclared map type becomes the largest int, which the range check below turns into an
    // empty token, and the caller treats that as a failed download.
    const std::int32_t k =
        Declared(gpspath::kMapType) ? ParamInt(gpspath::kMapType, 0) : 2147483647;
    if (k < 0 || std::size_t(k) >= m_Providers.size())
        return {};
    const std::string& cpy = m_Providers[std::size_t(k)].cpy;
    std::string url = cpy, type = "roadmap";
    // The entry may hold an address and a map type split at the first bar. Without a bar the whole
    // entry is the address and the type stays "roadmap"; a leading bar is left in the address,
    // which then fails the scheme check.
    if (const std::size_t bar = cpy.find('|'); bar != std::string::npos && bar >= 1) {
        url = cpy.substr(0, bar);
        type = cpy.substr(bar + 1);
    }
    if (!TemplateSchemeAllowed(url))
        return {};
    return RequestSessionToken(url, type, apiKey);
}

std::string CGPSPathObject::RequestMapCopyright(const std::string& apiKey,
                                                const std::string& session,
                                                const MapDownloadRequest& request) const {
    // A refused template costs only the caption, not the download. An empty one is passed on
    // rather than refused here.
    if (!m_ViewportTemplate.empty() && !TemplateSchemeAllowed(m_ViewportTemplate))
        return kDefaultMapCaption;
    return RequestViewportCopyright(m_ViewportTemplate, apiKey, session, request);
}

void CGPSPathObject::DownloadMapGoogle() {
    DownloadMapPicture(true);
}

void CGPSPathObject::DownloadMapOSM() {
    DownloadMapPicture(false);
}

// Runs the whole download in order: check the template, choose tiles and zoom, allocate, get the
// session and caption if needed, fetch the tiles, draw the strip, store the picture. Failures
// before the progress window opens return at once; later ones fall through to the end, so that the
// window is closed there.
void CGPSPathObject::DownloadMapPicture(bool google) {
    std::shared_ptr<IResourceLibrary> shared = GetResourceLibrary();
    CResourceLibrary* library = shared ? shared->GetResourceStore() : nullptr;
    if (!library || !Declared(gpspath::kMapURL))
        return;
    IObjectGridServices& services = GetObjectGridServices();
    const std::string pattern = Trimmed(ParamText(gpspath::kMapURL));
    const bool copyright = google || ParamInt(gpspath::kAddCopyright, 1) != 0;
    if (pattern.empty()) {
        services.MessageBoxKey("Errors.GPXNoTemplate", 0x10, {});
        return;
    }
    if (!TemplateSchemeAllowed(pattern)) {
        QC_LOG_WARNING("map URL template refused: only http and https templates are requested");
        services.MessageBoxKey("Errors.GPXMapDownload", 0x10, {});
        return;
    }
    const std::string apiKey =
        Declared(gpspath::kAPIKey) ? Trimmed(ParamText(gpspath::kAPIKey)) : "";
    // Warned once per object. The logged pattern still holds the placeholder, not the key itself.
    if (!apiKey.empty() && pattern.find("{apikey}") != std::string::npos &&
        pattern.compare(0, 7, "http://") == 0 && !m_PlainHttpKeyWarned) {
        m_PlainHttpKeyWarned = true;
        QC_LOG_WARNING("the map URL template sends the API key over plain http: %s",
                       pattern.c_str());
    }
    MapDownloadRequest request;
    request.points = GetSelectedPointList();
    request.zoomLimit = google ? kGoogleZoomLimit : kOsmZoomLimit;
    request.stripHeight = copyright ? kMapStripHeight : 0;
    if (!google)
        request.caption = ParamText(gpspath::kCopyright);
    IProject* project = GetProject();
    const int frameWidth = project && project->GetWidth() > 0 ? project->GetWidth() : 640;
    const int frameHeight = project && project->GetHeight() > 0 ? project->GetHeight() : 480;
    if (!request.ComputeTileRange(frameWidth, frameHeight))
        return;
    CBufferedImage picture;
    // Allocated before the first request, so a picture over the limits costs no network traffic.
    if (!CreatePicture(picture, request)) {
        QC_LOG_ERROR("GPS path download image:: Image allocation fail (%s)",
                     google ? "CGPSPathObject::DownloadMapGoogle"
                            : "CGPSPathObject::DownloadMapOSM");
        return;
    }
    QC_LOG_INFO("map download from %s: zoom %d, %d tiles", pattern.c_str(), request.zoom,
                request.TileCount());
    std::unique_ptr<IObjectProgress> progress = services.OpenProgress();
    const std::string downloadText = Text("GPSPath.DownloadText1", "");
    // Copied into the tile loop's callbacks, but it refers to locals here, so it must not outlive
    // this call. An empty translation moves the bar without text; otherwise the text has to accept
    // the two ints in this order.
    auto show = [&](int done, int count) {
        if (!progress)
            return;
        progress->SetPos(done);
        if (!downloadText.empty()) {
            char line[512];
            std::snprintf(line, sizeof line, downloadText.c_str(), done, count);
            progress->SetText(line);
        }
    };
    bool success = true;
    std::string session;
    if (google) {
        if (progress)
            progress->SetText(Text("ProgressDialog.StageSessionToken", "Session token"));
        // Needed before the tiles, as their URLs carry the token. The caption request follows the
        // tile range because it is handed the computed request.
        session = RequestMapSession(apiKey);
        success = !session.empty();
        if (success)
            request.caption = RequestMapCopyright(apiKey, session, request);
    }
    bool cancelled = false;
    if (success) {
        const int count = request.TileCount();
        if (progress)
            progress->SetRange(0, count);
        show(0, count);
        TileLoopProgress loop;
        loop.position = show;
        loop.cancelled = [&] { return progress && progress->IsCanceled(); };
        success = RunTileLoop(
            request, picture,
            [&](int x, int y) {
                return google ? BuildGoogleTileUrl(pattern, request.zoom, x, y, apiKey, session)
                              : BuildOsmTileUrl(pattern, request.zoom, x, y, apiKey);
            },
            loop, cancelled);
    }
    // A cancelled or failed loop adds nothing to the library.
    if (success && !cancelled) {
        if (copyright) {
            if (progress)
                progress->SetText(Text("ProgressDialog.StageCopyright", "Copyright"));
            MapCopyrightLayout layout;
            layout.target = &picture;
            layout.enabled = true;
            layout.logo = google;
            layout.areaWidth = float(request.width);
            // The drawing area includes the strip, while request.height keeps counting tiles only.
            layout.areaHeight = float(request.height + request.stripHeight);
            DrawMapCopyright(layout, MapCaption{request.caption, request.stripHeight});
        }
        if (progress)
            progress->SetText(Text("ProgressDialog.StageAddToLib", "Adding to the library"));
        // Set before the picture is added, since the placement stored with the image copies it.
        request.logo = google ? 1 : 0;
        success = AddMapImageToLibrary(picture, *library, GetTypeAndName(), request, this);
        UpdateMapItemsReadOnly();
        ReleaseMapCache();
        InvalidateCache();
    }
    // Closed before the message box opens. A cancel ends without a message.
    if (progress)
        progress->Close();
    if (!success && !cancelled) {
        QC_LOG_WARNING("map download failed (template %s)", pattern.c_str());
        services.MessageBoxKey("Errors.GPXMapDownload", 0x10, {});
    }
}

} // namespace qc::gps
