// The "gps" fixture of qcscene make-fixture and the "gps-points" command.
//   make-fixture gps DIR: DIR/track.gpx (GPX 1.1: one track of two segments, 40 points with
//     elevation and time, three named waypoints, one route) and DIR/gps.vproj (320 x 240, one
//     scene of 50 frames on black, the telemetry resource and a GPS path object over the frame
//     showing track 0, segment 1 as a route 4 px wide without markers or labels; DIR/map.png
//     (512 x 512: red, green, blue and yellow quadrants) as an image resource whose placement
//     puts the route box (256 x 128 px) at a quarter of its width and height, shown by a
//     second GPS path object, "Map", that draws only its map).
//   make-fixture gps-map DIR: DIR/gps-map.vproj, one empty 640 x 480 scene of 50 frames.
//   gps-points --project P --object ID: the selected points of a GPS path object as JSON
//     {"points": [{"lat", "lon", "ele", "time"}...], "bounds": {...}, "elevation": {...}}.
//   gps-route --project P --object ID --frame F: where the object draws its route at the
//     project's size: {"image": [x, y, w, h] (pixels), "margins": [mx, my], "size": [W, H],
//     "line_width", "vertices": [[x, y]...] (image pixels)}.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <cpprest/json.h>

#include "Commands.h"
#include "app/kinds/ProgramKinds.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "objects/gps/GpsPathObject.h"
#include "platform/imagekit/ImageKit.h"

namespace {

constexpr int kFrames = 50;

std::string Stamp(int second) {
    char text[32];
    std::snprintf(text, sizeof text, "2024-05-01T10:%02d:%02dZ", second / 60, second % 60);
    return text;
}

bool WriteTrack(const std::filesystem::path& path) {
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"qcscene\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                      " <wpt lat=\"47.0\" lon=\"10.0\"><ele>500</ele><name>Start</name></wpt>\n"
                      " <wpt lat=\"47.012\" lon=\"10.021\"><ele>640</ele><name>Hut</name>"
                      "<cmt>Water</cmt></wpt>\n"
                      " <wpt lat=\"47.025\" lon=\"10.043\"><ele>810</ele><name>Top</name></wpt>\n"
                      " <rte><name>Way up</name>\n";
    for (int i = 0; i < 4; ++i) {
        char point[128];
        std::snprintf(point, sizeof point, "  <rtept lat=\"%.6f\" lon=\"%.6f\"/>\n",
                      47.0 + i * 0.008, 10.0 + i * 0.014);
        gpx += point;
    }
    gpx += " </rte>\n <trk><name>Walk</name>\n";
    for (int s = 0; s < 2; ++s) {
        gpx += "  <trkseg>\n";
        for (int i = 0; i < 20; ++i) {
            const int n = s * 20 + i;
            char point[256];
            std::snprintf(point, sizeof point,
                          "   <trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele>"
                          "<time>%s</time></trkpt>\n",
                          47.0 + n * 0.00061 + (i % 3) * 0.0000123, 10.0 + n * 0.00107,
                          500.0 + n * 7.5 - (i % 4) * 1.25, Stamp(n * 15).c_str());
            gpx += point;
        }
        gpx += "  </trkseg>\n";
    }
    gpx += " </trk>\n</gpx>\n";
    std::ofstream out(path, std::ios::binary);
    out << gpx;
    return bool(out);
}

bool WriteMap(const std::filesystem::path& path) {
    constexpr int kSide = 512;
    std::vector<std::uint8_t> bgra(std::size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = &bgra[(std::size_t(y) * kSide + x) * 4];
            const bool top = y < kSide / 2, left = x < kSide / 2;
            // red, green / blue, yellow (B, G, R, A)
            p[0] = !top && left ? 255 : 0;
            p[1] = (top && !left) || (!top && !left) ? 255 : 0;
            p[2] = (top && left) || (!top && !left) ? 255 : 0;
            p[3] = 255;
        }
    imgkit::PngWriteOptions options;
    options.opaque = true;
    std::vector<std::uint8_t> bytes;
    if (!imgkit::EncodePng(bgra.data(), kSide, kSide, std::ptrdiff_t(kSide) * 4, options, bytes))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Both key points of a key-framed whole number.
void SetBothKeys(CBaseObject* object, const char* key, std::int32_t value) {
    if (CBaseParameter* p = object->FindParameter(key))
        for (int k = 0; k < p->GetKeyPointCount(); ++k)
            p->SetKeyValue(k, value);
}

// A GPS path over the whole frame showing track 0, segment 1 of the telemetry, without markers
// or labels; the scene's container holds it.
qc::gps::CGPSPathObject* AddGpsPath(qc::project::CScene& scene, const ResourceObjectRef& telemetry,
                                    const char* title) {
    auto* gps = dynamic_cast<qc::gps::CGPSPathObject*>(
        CObjectFactory::Instance().Create(qc::gps::kClassGpsPath));
    if (!gps)
        return nullptr;
    gps->SetRect(0, 0, 320, 240);
    gps->SetStartAndDuration(0, kFrames, false);
    gps->SetTitle(title);
    scene.GetContainer()->Add(gps);
    gps->Release();
    gps->SetResource(0, ResourceRef(telemetry.Get()));
    gps->SetParamInt(qc::gps::gpspath::kResources, telemetry->GetObjectID());
    gps->SetParamInt(qc::gps::gpspath::kDataType, qc::gps::kGpsTracks);
    gps->SetParamInt(qc::gps::gpspath::kTrackNum, 0);
    gps->SetParamInt(qc::gps::gpspath::kSegmentNum, 1);
    gps->GetSelection() = {telemetry->m_strMD5, qc::gps::kGpsTracks, 0, 1};
    gps->SetParamInt(qc::gps::gpspath::kPositionType, 0);
    gps->SetParamInt(qc::gps::gpspath::kShowTextMode, 0);
    return gps;
}

CObjectsContainer* FirstContainer(qc::project::CProject& project) {
    auto* scene = project.GetScenes().empty()
                      ? nullptr
                      : dynamic_cast<qc::project::CScene*>(project.GetScene(0).Get());
    return scene ? scene->GetContainer() : nullptr;
}

} // namespace

// An empty 640 x 480 scene at 25 fps (the map download's frame).
qc::project::ProjectRef MakeGpsMapProject() {
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(640, 480);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "gps-map";
    qc::AddSolidScene(*project, "Map", kFrames, 0x404040, true);
    return project;
}

qc::project::ProjectRef MakeGpsProject(const std::string& folder) {
    const std::filesystem::path dir(folder);
    if (!WriteTrack(dir / "track.gpx"))
        return {};
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = "gps";
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Route", kFrames, 0, true);
    CResourceLibrary* library =
        project->GetLibrary() ? project->GetLibrary()->GetResourceStore() : nullptr;
    ResourceObjectRef telemetry =
        library ? library->GetOrAddTelemetry((dir / "track.gpx").string()) : ResourceObjectRef();
    qc::gps::CGPSPathObject* gps = telemetry ? AddGpsPath(scene, telemetry, "Walk") : nullptr;
    if (!gps)
        return {};
    // The route alone, 4 px wide.
    SetBothKeys(gps, "GPSLineWidth", 40);

    // The map and the object that shows only it.
    if (!WriteMap(dir / "map.png"))
        return {};
    ResourceObjectRef map = library->GetOrAddImage((dir / "map.png").string());
    auto* picture = dynamic_cast<CResourceImage*>(map.Get());
    qc::gps::CGPSPathObject* shown = picture ? AddGpsPath(scene, telemetry, "Map") : nullptr;
    if (!shown)
        return {};
    ImageExtraInfo placement;
    placement.values = {0.25, 0.25, 256, 128};
    placement.copyright = "(c) qcscene";
    picture->SetExtraInfo(placement);
    shown->SetResource(1, ResourceRef(map.Get()));
    shown->SetParamInt(qc::gps::gpspath::kImageRes, map->GetObjectID());
    shown->SetParamInt(qc::gps::gpspath::kAddCopyrightBG, 0);
    SetBothKeys(shown, "GPSPathStart", 1000);
    return project;
}

namespace qcscene {
namespace {

bool ReadObjectArgs(const std::vector<std::string>& args, const char* name, bool withFrame,
                    std::string& path, int& id, int& frame);

// The project's GPS path object of that id (the project stays open in `project`), or null with
// the reason printed.
qc::gps::CGPSPathObject* OpenGpsPath(const char* name, const std::string& path, int id,
                                     qc::project::ProjectRef& project) {
    qc::app::RegisterProgramKinds();
    project = qc::project::CProject::CreateNew(nullptr, false);
    qc::project::ProjectLoadContext context;
    int complete = 0;
    CObjectsContainer* container = nullptr;
    if (project->OpenProject(path, &complete, context))
        container = FirstContainer(*project);
    auto* gps =
        container ? dynamic_cast<qc::gps::CGPSPathObject*>(container->FindObjectByID(id)) : nullptr;
    if (!gps)
        std::fprintf(stderr, "qcscene: %s: no GPS path object %d in \"%s\"\n", name, id,
                     path.c_str());
    return gps;
}

int GpsPointsCommand(const std::vector<std::string>& args) {
    std::string path;
    int id = -1, frame = 0;
    if (!ReadObjectArgs(args, "gps-points", false, path, id, frame))
        return 2;
    qc::project::ProjectRef project;
    qc::gps::CGPSPathObject* gps = OpenGpsPath("gps-points", path, id, project);
    if (!gps)
        return 1;
    using web::json::value;
    value doc = value::object(true);
    value points = value::array();
    const qc::formats::TelemetrySegment* list = gps->GetSelectedPointList();
    double minLat = 0, maxLat = 0, minLon = 0, maxLon = 0, minEle = 0, maxEle = 0;
    bool anyEle = false;
    if (list) {
        using qc::formats::DenormaliseValue;
        std::size_t i = 0;
        for (const qc::formats::TelemetryPoint& p : list->points) {
            value v = value::object(true);
            const double lat = DenormaliseValue(p.lat, list->latScale);
            const double lon = DenormaliseValue(p.lon, list->lonScale);
            v["lat"] = value::number(lat);
            v["lon"] = value::number(lon);
            if (i == 0 || lat < minLat)
                minLat = lat;
            if (i == 0 || lat > maxLat)
                maxLat = lat;
            if (i == 0 || lon < minLon)
                minLon = lon;
            if (i == 0 || lon > maxLon)
                maxLon = lon;
            if (p.ele) {
                const double ele = DenormaliseValue(*p.ele, list->eleScale);
                v["ele"] = value::number(ele);
                minEle = anyEle ? std::min(minEle, ele) : ele;
                maxEle = anyEle ? std::max(maxEle, ele) : ele;
                anyEle = true;
            }
            if (p.time && list->timeScale)
                v["time"] =
                    value::number(std::int64_t(*p.time + std::uint64_t(list->timeScale->minimum)));
            points[i++] = v;
        }
    }
    doc["points"] = points;
    value bounds = value::object(true);
    bounds["min_lat"] = value::number(minLat);
    bounds["max_lat"] = value::number(maxLat);
    bounds["min_lon"] = value::number(minLon);
    bounds["max_lon"] = value::number(maxLon);
    doc["bounds"] = bounds;
    value elevation = value::object(true);
    elevation["min"] = anyEle ? value::number(minEle) : value::null();
    elevation["max"] = anyEle ? value::number(maxEle) : value::null();
    doc["elevation"] = elevation;
    std::printf("%s\n", doc.serialize().c_str());
    return 0;
}

// The options --project, --object and --frame; false (with the usage printed) when one is off.
bool ReadObjectArgs(const std::vector<std::string>& args, const char* name, bool withFrame,
                    std::string& path, int& id, int& frame) {
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--project")
            path = args[i + 1];
        else if (args[i] == "--object")
            id = std::atoi(args[i + 1].c_str());
        else if (withFrame && args[i] == "--frame")
            frame = std::atoi(args[i + 1].c_str());
        else
            id = -1;
    }
    if (path.empty() || id < 0 || frame < 0 || args.size() % 2) {
        std::fprintf(stderr, "qcscene: %s --project P --object ID%s\n", name,
                     withFrame ? " --frame F" : "");
        return false;
    }
    return true;
}

int GpsRouteCommand(const std::vector<std::string>& args) {
    std::string path;
    int id = -1, frame = 0;
    if (!ReadObjectArgs(args, "gps-route", true, path, id, frame))
        return 2;
    qc::project::ProjectRef project;
    qc::gps::CGPSPathObject* gps = OpenGpsPath("gps-route", path, id, project);
    if (!gps)
        return 1;
    qc::gps::GpsFrameLayout layout;
    const qc::gps::GpsFrameValues values =
        gps->FrameValues(int(std::max<std::int64_t>(0, frame - gps->GetAbsoluteStartTime())));
    if (!gps->LayoutFrame(gps->GetScaledRectFixed(1.0), values, 1.0, layout)) {
        std::fprintf(stderr, "qcscene: gps-route: object %d draws no route\n", id);
        return 1;
    }
    using web::json::value;
    value doc = value::object(true);
    value image = value::array();
    image[0] = value::number(layout.image.x / 4096.0);
    image[1] = value::number(layout.image.y / 4096.0);
    image[2] = value::number(std::int64_t(layout.image.width) >> 12);
    image[3] = value::number(std::int64_t(layout.image.height) >> 12);
    doc["image"] = image;
    value margins = value::array();
    margins[0] = value::number(layout.mx);
    margins[1] = value::number(layout.my);
    doc["margins"] = margins;
    value size = value::array();
    size[0] = value::number(layout.w);
    size[1] = value::number(layout.h);
    doc["size"] = size;
    doc["line_width"] = value::number(layout.lineWidth);
    value vertices = value::array();
    std::size_t i = 0;
    for (const auto& [x, y] : gps->RoutePixels(layout)) {
        value v = value::array();
        v[0] = value::number(x);
        v[1] = value::number(y);
        vertices[i++] = v;
    }
    doc["vertices"] = vertices;
    std::printf("%s\n", doc.serialize().c_str());
    return 0;
}

} // namespace

QCSCENE_COMMAND("gps-points", "--project P --object ID", GpsPointsCommand);
QCSCENE_COMMAND("gps-route", "--project P --object ID --frame F", GpsRouteCommand);

} // namespace qcscene
