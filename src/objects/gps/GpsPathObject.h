#pragma once
// CGPSPathObject (class id 42): the canvas object that shows one point list of a telemetry
// resource (the waypoints, a route or one segment of a track) as a path or as an elevation
// profile, optionally over a map picture. It is a video object for the settings, sections and
// copies it shares with the video objects, but opens no media source: its resources are the
// telemetry resource (slot 0) and the map picture (slot 1).
//
// Its settings are declared parameters (GpsPathParameters.cpp); its own section (the stops, the
// resource references, the data selection and the user's map API keys, sealed for the user) sits
// in front of the video object's.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "formats/telemetry/TelemetryTrackSet.h"
#include "model/library/ResourceImage.h"
#include "objects/gps/GpsPathParameters.h"
#include "objects/gps/MapProviders.h"
#include "objects/video/VideoObject.h"
#include "pixel/agg_ext/GradientStops.h"

namespace qc::formats {
class CResourceTelemetry;
}

namespace qc::gps {

constexpr int kClassGpsPath = 42;

// {BBE43E2E-E255-4640-9ED0-D67B82F4125A}
extern const FMTID FMTID_GPSPathObject;

// Data types of the selection.
enum : std::int32_t { kGpsDataNone = -1, kGpsWaypoints = 0, kGpsRoutes = 1, kGpsTracks = 2 };

// The in-place buttons of the rows.
enum : int {
    kGpsBrowseCommand = 1002,
    kGpsPlaceOnVideoCommand = 1003,
    kGpsSyncCommand = 1006,
    kGpsResetMarkerCommand = 1007,
};

// Which points of the telemetry resource are drawn, bound to the resource's content (its MD5).
struct GpsDataSelection {
    std::string md5;
    std::int32_t type = kGpsDataNone;
    std::int32_t track = -1;
    std::int32_t segment = -1;
    bool operator==(const GpsDataSelection&) const = default;
};

// A key the user typed for the map types of one API key id.
struct MapApiKeyEntry {
    std::int32_t id = 0;
    std::string key;
    bool operator==(const MapApiKeyEntry&) const = default;
};
using MapApiKeyList = boost::container::small_vector<MapApiKeyEntry, 4>;

// The "APIKeys" text: for each entry the id ("%d"), 0x0C, the key, 0x1B.
std::string FormatApiKeys(const MapApiKeyList& keys);
// Reads the text back: pieces between 0x1B, each "id 0x0C key" with an id above 0; other pieces
// are skipped. At most kMaxApiKeyEntries entries are taken.
MapApiKeyList ParseApiKeys(const std::string& text);
constexpr std::size_t kMaxApiKeyEntries = 256;

// The per-point steps of the selected points (distance, or time when the points carry it).
struct GpsPathSteps {
    std::vector<double> steps;
    double total = 0;
    bool timeAvailable = false;
    bool timeUsed = false;
};

// The largest side of the object's image in pixels.
constexpr std::int32_t kMaxGpsImageSide = 16384;

// Where one frame draws: the fitted rectangle (1/4096 px), the image rectangle (the fitted one
// grown by the margins), the line width, the margins and the drawing size in pixels.
struct GpsFrameLayout {
    FixedRect fitted{};
    ImageRect image;
    double lineWidth = 0;
    double mx = 0, my = 0;
    double w = 0, h = 0;
    std::int32_t ex = 0, ey = 0; // the map's extension beyond the drawing area
};

// Fits the rectangle to the track's shape in metres (its aspect r = east-west over north-south
// extent, the wider of the two parallels); false when the track has no position scales.
bool FitRouteRect(const qc::formats::TelemetrySegment& track, FixedRect& rect);

// One marker of a frame: shape (0 none, 1 circle, 2 square, 3 diamond, 4 triangle, 5 heading
// arrow, 6 horizontal line, 7 vertical line, 8 cross), place (pixels from the drawing origin),
// colours (0xAABBGGRR), size and stroke width in pixels.
struct GpsMarkerSlot {
    bool enabled = false;
    double x = 0, y = 0;
    std::uint32_t fill = 0;
    double size = 0;
    std::uint32_t stroke = 0;
    double strokeWidth = 0;
    std::int32_t shape = 0;
};

// The longest label text in bytes; longer ones are cut (at a character boundary).
constexpr std::size_t kMaxGpsLabelBytes = 1024;
// A point's label text by the text type: 0 the name, 1 the comment, 2 "name (comment)" or
// whichever of the two there is; other types nothing.
std::string GetGpsPointLabelText(const qc::formats::TelemetryPoint& point, std::int32_t type);
// A chosen label: its point and the marker slot it places (0 previous, 1 next, 3 every label).
struct GpsLabelChoice {
    std::size_t point = 0;
    int slot = 3;
    bool operator==(const GpsLabelChoice&) const = default;
};
struct GpsPathSteps;
// The labels of a frame by the text mode, the visible part and "Ignore thresholds", sorted by
// point.
std::vector<GpsLabelChoice> SelectGpsLabels(const qc::formats::TelemetrySegment& track,
                                            const GpsPathSteps& steps,
                                            const GpsFrameValues& values);

// Where a map caption goes: the picture, whether to draw, the area whose bottom right corner
// takes it (pixels of the target) and the size factor of the font and margins.
struct MapCopyrightLayout {
    CBufferedImage* target = nullptr;
    bool enabled = false;
    bool logo = false;
    float areaLeft = 0, areaTop = 0, areaWidth = 0, areaHeight = 0;
    float scale = 1;
};
// The caption text and the height of the white strip below the map (0: none).
struct MapCaption {
    std::string text;
    std::uint16_t stripHeight = 0;
};
// Draws the caption into the bottom right corner of the area: in the strip when there is one
// (painted white across the picture), else on a white box around the text; the font shrinks by
// half points from 12 until the text fits the area and a height of 18 px (both by the scale).
// Returns the caption box (x, y, width, height) drawn, or an empty one.
std::array<double, 4> DrawMapCopyright(const MapCopyrightLayout& layout, const MapCaption& caption);

// The current position along the selected points (normalised longitude and latitude, or the
// step fraction and elevation in the profile modes) and the heading of its segment (radians).
struct GpsPosition {
    bool valid = false;
    double u = 0, v = 0;
    double heading = 0;
};
GpsPosition CurrentPosition(const qc::formats::TelemetrySegment& track, const GpsPathSteps& steps,
                            const GpsFrameValues& values);

// One vertex of a drawn route: pixels, its place along the step total and its normalised
// elevation (both interpolated with it).
struct RouteVertex {
    double x = 0, y = 0;
    double along = 0;
    double ele = 0;
};
std::vector<RouteVertex> VisibleRouteVertices(const std::vector<RouteVertex>& points,
                                              const GpsPathSteps& steps, double startFraction,
                                              double lengthFraction);
// The colour table of a gradient (0xAABBGGRR entries) from the colour and alpha stops, the start
// and end colours standing in for the stops that name them; empty when the stops span nothing.
std::vector<std::uint32_t>
BuildColorTable(const std::vector<qc::pixel::agg_ext::GradientStop>& colourStops,
                const std::vector<qc::pixel::agg_ext::GradientStop>& alphaStops,
                std::uint32_t startColour, std::uint32_t endColour);
// The table's colours at the parameters a and b (of the divisor); true when they are equal.
bool GetSegmentEndColors(const std::vector<std::uint32_t>& table, double a, double b,
                         double divisor, std::uint32_t& outA, std::uint32_t& outB);

// The vertices of the route's part from the start fraction over the length fraction of the step
// total: the start and end points interpolated on their segments, the whole points between.
std::vector<std::pair<double, double>>
VisibleRoute(const std::vector<std::pair<double, double>>& points, const GpsPathSteps& steps,
             double startFraction, double lengthFraction);

struct MapDownloadRequest;

// How one video object's media time maps onto the scene's time line (ms), and whether the video
// shows only part of its source.
struct TelemetryVideoSegment {
    double mediaStart = 0, mediaEnd = 0;
    double sceneStart = 0, sceneEnd = 0;
    bool partial = false;
};

// The commands of the map link menu.
enum : int {
    kMapLinkStart = 35761,
    kMapLinkStartEnd = 35762,
    kMapLinkDriving = 35763,
    kMapLinkWalking = 35764,
    kMapLinkCycling = 35765,
};
// The scheme and host of the map web page the links open.
inline constexpr const char* kMapLinkHost = "https://www.google.com";
// The link text of a menu command for the first and last points (degrees); "" for another id.
std::string MapLinkText(int command, double lat0, double lon0, double lat1, double lon1);
// The travelled share (steps) at a telemetry time (ms from the first point).
double DistanceAtTelemetryTime(const qc::formats::TelemetrySegment& points,
                               const GpsPathSteps& steps, double time);

class CGPSPathObject : public CVideoObject {
public:
    static const ObjectClass kClass;
    CGPSPathObject();
    ~CGPSPathObject() override;

    const char* GetRuntimeClassName() const override { return "CGPSPathObject"; }
    bool IsKindOf(std::string_view className) const override;
    CGPSPathObject* Clone(int flags) override;
    // The video object's copy; from another GPS path the stops, the path steps, the selection and
    // the resources by the flags, the viewport template and the API keys.
    void Copy(const CDiagramEntity* source, int flags) override;
    // Its own section, then the video object's sections.
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // The video object's sections, then its own (always true).
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    using CVideoObject::Load;
    using CVideoObject::Save;
    // The telemetry file's name followed by "_", or the type string.
    void AssignDefaultName() override;

    int GetResourceCount() const override;
    ResourceRef GetResource(int index) const override;
    bool SetResource(int index, const ResourceRef& resource) override;

    // No media source: nothing is opened.
    IAudioReader* ReOpenSourceFile(std::uint8_t flags) override;
    void PreparePreOwnBufferedImage() override;
    void DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect, CBufferedImage* clip,
                          POINT clipPosition) override;
    bool CopiesOpaquelyOver(const CBufferedImage&) override { return true; }
    void InvalidateCache(bool withChildren = false) override;
    void ReloadChangedResources(int flags) override;
    // The object base's scaling, then the label font's height by the height ratio.
    void ScaleParameterValues(double ratio, CPointD offset, SIZE first, SIZE second) override;

    // ---- property grid (GpsPathGrid.cpp) --------------------------------------------------------
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    void ReleaseGridItems() override;
    bool FillResourceList();
    bool FillBackgroundImageList();
    void FillColorModeList();
    void UpdateDataItems(bool keepType);
    void FillTrackList(bool routes);
    void FillSegmentList();
    void UpdateColorItems();
    void UpdateMapItemsReadOnly();
    void UpdateMapSourceItems();
    void UpdateSyncItems();
    void UpdateTextItems(bool force);
    void FillVideoList();

    // ---- map types (MapProviders.cpp) -----------------------------------------------------------
    // Rebuilds the "Map type" list when the map service setting changed since the last build.
    void FillMapTypeItem();
    // The URL, copyright and API key items for a map type.
    void UpdateMapProviderItems(std::int32_t mapType);
    // The API key id of a map type: 9999 for the custom URL, the entry's id, or -1.
    std::int32_t ApiKeyIdOf(std::int32_t mapType) const;
    // Stores a key typed for a map type (ids below 1 are not stored; an empty key removes it).
    void StoreTypedApiKey(std::int32_t mapType, const std::string& key);
    const std::vector<MapProviderEntry>& GetMapProviders() const { return m_Providers; }
    std::int32_t GetListedService() const { return m_ListedService; }
    const std::string& GetViewportTemplate() const { return m_ViewportTemplate; }

    // ---- map picture (MapDownload.cpp) ----------------------------------------------------------
    void DownloadMapGoogle();
    void DownloadMapOSM();
    // The session token of the chosen map type's entry, or "".
    std::string RequestMapSession(const std::string& apiKey) const;
    // The viewport's caption, or the fallback caption.
    std::string RequestMapCopyright(const std::string& apiKey, const std::string& session,
                                    const MapDownloadRequest& request) const;

    // ---- property changes and video sync (GpsPathChanges.cpp) ---------------------------------
    // The reactions that follow the object base's handling of a changed row or pressed button.
    void OnGpsPropertyChanged(const std::string& key, PropertyChange& change, int& refill);
    bool OnInplaceButton(int buttonId);
    // Maps the part of the telemetry a video shows onto the object's span as key points of the
    // path start, length and marker; true when they were rewritten.
    bool SyncToVideo(const std::optional<TelemetryVideoSegment>& segment);
    // The map link menu: the chosen link on the clipboard.
    void ShowMapLinkMenu();
    bool CopyMapLink(int command);
    void RunGradientEditor();
    void PlaceOnVideo();
    void ResetMarkerKeys();

    // ---- frames (GpsPathRendering.cpp)
    // ----------------------------------------------------------- The settings a frame reads at an
    // object-local time.
    GpsFrameValues FrameValues(int time) const;
    // Fits and grows the rectangle for the settings; false without a point list or for a
    // rectangle below one pixel.
    bool LayoutFrame(FixedRect rect, const GpsFrameValues& values, double zoom,
                     GpsFrameLayout& layout) const;
    // The label font at the zoom ("Arial" below 8 px).
    LOGFONTW LabelFont(double zoom) const;
    // Marker set k's style at an object-local time (sizes by the zoom).
    void LoadMarkerStyle(int k, int time, double zoom, GpsMarkerSlot& slot) const;
    // The selected points in image pixels (north up).
    std::vector<std::pair<double, double>> RoutePixels(const GpsFrameLayout& layout) const;

    // ---- data
    // ------------------------------------------------------------------------------------ The
    // point list the selection names, or null.
    const qc::formats::TelemetrySegment* GetSelectedPointList() const;
    // Brings the selection in line with the resource (flag: take the resource's own selection).
    void ResolveSelection(bool useResourceDefault);
    void ResetPathKeys(bool refresh);
    void ClearPathSteps();
    void RebuildPathSteps();
    qc::formats::CResourceTelemetry* GetTelemetry() const;
    const ResourceRef& GetMapImage() const { return m_MapImage; }
    GpsDataSelection& GetSelection() { return m_Selection; }
    const GpsDataSelection& GetSelection() const { return m_Selection; }
    std::vector<qc::pixel::agg_ext::GradientStop>& GetColorStops() { return m_ColorStops; }
    std::vector<qc::pixel::agg_ext::GradientStop>& GetAlphaStops() { return m_AlphaStops; }
    MapApiKeyList& GetApiKeys() { return m_ApiKeys; }
    const MapApiKeyList& GetApiKeys() const { return m_ApiKeys; }
    const GpsPathSteps& GetPathSteps() const { return m_PathSteps; }
    int GetMapCacheCopies() const { return m_MapCacheCopies; }
    const CBufferedImage& GetMapCache() const { return m_MapCache; }
    // Drops the cached map layer (a map setting or picture changed).
    void ReleaseMapCache() {
        m_MapCache.Release();
        m_MapCacheValid = false;
    }
    // The parameter of a declared row (the font row's too, which the object builds itself).
    CBaseParameter* RowParameter(const qc::params::ParamDeclaration& row) const;
    // The first key of a row's parameter as an integer (fallback when it is missing).
    std::int32_t ParamInt(const qc::params::ParamDeclaration& row, std::int32_t fallback) const;
    void SetParamInt(const qc::params::ParamDeclaration& row, std::int32_t value);
    std::string ParamText(const qc::params::ParamDeclaration& row) const;
    void SetParamText(const qc::params::ParamDeclaration& row, const std::string& text);

    // Key-point helpers (also for the telemetry control).
    static void AppendDoubleKeyPoint(CBaseParameter* parameter, double position, double value,
                                     int smooth, int tension, int mode1, int mode2);
    static void AppendLongKeyPoint(CBaseParameter* parameter, double position, std::int32_t value,
                                   int smooth, int tension, int mode1, int mode2);
    static void DeleteAllDoubleKeyPoints(CBaseParameter* parameter);

private:
    // The map picture under the route, scaled and placed by its placement record, kept in the
    // map cache for the next frames.
    void DrawMapBackground(CBufferedImage& image, const GpsFrameLayout& layout,
                           const GpsFrameValues& values, double zoom);
    // The map image when it holds a usable placement record (finite, positive route box).
    const CResourceImage* PlacedMapImage(const ImageExtraInfo** placement) const;
    // One label of a frame: its text, box and anchor (pixels from the drawing origin).
    struct FrameLabel {
        std::string text;
        double x = 0, y = 0, width = 0, height = 0;
        double anchorX = 0, anchorY = 0;
    };
    void DrawRoute(CBufferedImage& image, const GpsFrameLayout& layout,
                   const GpsFrameValues& values, const GpsMarkerSlot* slots, std::size_t count,
                   const GpsPosition& position, const std::vector<FrameLabel>& labels,
                   const LOGFONTW& font);
    void SetDefaultStops();
    void DownloadMapPicture(bool google);
    // Sets an enumeration's first key and its row's shown value.
    void ShowEnumValue(CBaseParameter* parameter, std::int32_t value);
    void SetReadOnly(const qc::params::ParamDeclaration& row, bool readOnly);
    void SetHidden(const qc::params::ParamDeclaration& row, bool hidden);
    // The key of "GPXAPIKey" as typed or filled in; an entry stored for the map type's id.
    const MapApiKeyEntry* FindApiKey(std::int32_t id) const;

    ResourceRef m_Telemetry;
    ResourceRef m_MapImage;
    std::vector<qc::pixel::agg_ext::GradientStop> m_ColorStops;
    std::vector<qc::pixel::agg_ext::GradientStop> m_AlphaStops;
    std::vector<MapProviderEntry> m_Providers;
    std::int32_t m_ListedService = -1;
    std::string m_ViewportTemplate;
    MapApiKeyList m_ApiKeys;
    CBufferedImage m_MapCache;
    bool m_MapCacheValid = false;
    bool m_MapUnreadableLogged = false;
    int m_MapCacheCopies = 0; // frames that copied the cached layer
    double m_MapCacheMargins[2] = {0, 0};
    GpsPathSteps m_PathSteps;
    GpsDataSelection m_Selection;
    bool m_PlainHttpKeyWarned = false;
};

} // namespace qc::gps
