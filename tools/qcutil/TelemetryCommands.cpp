#include "TelemetryCommands.h"

#include <cpprest/json.h>

#include <ostream>
#include <stdexcept>

#include "formats/telemetry/GpxDocument.h"

namespace qcutil {

namespace {

using web::json::value;
using namespace qc::formats;

value Extras(const std::map<std::string, std::string>& extras) {
    value out = value::object(true);
    for (const auto& [key, text] : extras)
        out[key] = value::string(text);
    return out;
}

value Segment(const TelemetrySegment& s) {
    value points = value::array();
    std::size_t i = 0;
    for (const TelemetryPoint& p : s.points) {
        value v = value::object(true);
        v["lat"] = value::number(DenormaliseValue(p.lat, s.latScale));
        v["lon"] = value::number(DenormaliseValue(p.lon, s.lonScale));
        if (p.ele)
            v["ele"] = value::number(DenormaliseValue(*p.ele, s.eleScale));
        if (p.time && s.timeScale)
            v["time"] = value::number(std::int64_t(*p.time + std::uint64_t(s.timeScale->minimum)));
        if (!p.name.empty())
            v["name"] = value::string(p.name);
        if (!p.cmt.empty())
            v["cmt"] = value::string(p.cmt);
        if (!p.extras.empty())
            v["extras"] = Extras(p.extras);
        points[i++] = v;
    }
    return points;
}

} // namespace

int RunGpxReadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "qcutil: gpx-read takes FILE.gpx\n";
        return 2;
    }
    std::string bytes;
    if (qc::fsutil::FileResult read = qc::fsutil::ReadRegularFile(args[0], kGpxFileCap, bytes);
        !read) {
        err << "qcutil: " << read.message << "\n";
        return 1;
    }
    TelemetryTrackSet set;
    try {
        if (!ParseGPX(bytes, set)) {
            err << "qcutil: " << args[0] << ": not an XML document\n";
            return 1;
        }
    } catch (const std::exception& e) {
        err << "qcutil: " << args[0] << ": " << e.what() << "\n";
        return 1;
    }
    value doc = value::object(true);
    doc["creator"] = value::string(set.creator);
    doc["name"] = value::string(set.name);
    doc["desc"] = value::string(set.desc);
    doc["author"] = value::string(set.author);
    doc["copyright"] = value::string(set.copyright);
    doc["link"] = value::string(set.link);
    doc["metadataTime"] = value::number(std::int64_t(set.metadataTime));
    doc["hasMetadata"] = value::boolean(set.hasMetadata);
    doc["dataFlags"] = value::number(int(set.dataFlags));
    doc["multiSegment"] = value::boolean(set.multiSegment);
    doc["waypoints"] = Segment(set.waypoints);
    value routes = value::array();
    for (std::size_t i = 0; i < set.routes.size(); ++i) {
        value r = value::object(true);
        r["name"] = value::string(set.routes[i].name);
        r["desc"] = value::string(set.routes[i].desc);
        r["extras"] = Extras(set.routes[i].extras);
        r["points"] = Segment(set.routes[i].segment);
        routes[i] = r;
    }
    doc["routes"] = routes;
    value tracks = value::array();
    for (std::size_t i = 0; i < set.tracks.size(); ++i) {
        value t = value::object(true);
        t["name"] = value::string(set.tracks[i].name);
        t["desc"] = value::string(set.tracks[i].desc);
        t["extras"] = Extras(set.tracks[i].extras);
        value segments = value::array();
        for (std::size_t k = 0; k < set.tracks[i].segments.size(); ++k)
            segments[k] = Segment(set.tracks[i].segments[k]);
        t["segments"] = segments;
        tracks[i] = t;
    }
    doc["tracks"] = tracks;
    out << doc.serialize() << "\n";
    return 0;
}

} // namespace qcutil
