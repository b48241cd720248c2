/*
 * Turns telemetry files into one line of JSON. For GPX the document is parsed into a track set,
 * and each segment is scaled back to real coordinates while it is copied into the JSON tree. For
 * GPMF the bytes come either straight from a raw stream or out of a media file's data stream, and
 * then go to the series parser when a mode was given, or else to the track parser. Bad arguments
 * return 2, and files that cannot be read or parsed return 1 with a message.
 */
#include "TelemetryCommands.h"

#include <cpprest/json.h>

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "base/streams/StreamHelper.h"
#include "formats/telemetry/GoProImport.h"
#include "formats/telemetry/GoProSeries.h"
#include "formats/telemetry/GoProTrack.h"
#include "formats/telemetry/GpmfWalk.h"
#include "formats/telemetry/GpxDocument.h"

namespace qcutil {

namespace {

using web::json::value;
using namespace qc::formats;

// Passing true to value::object keeps the fields in the order they are added, which here is the
// key order of the map.
value Extras(const std::map<std::string, std::string>& extras) {
    value out = value::object(true);
    for (const auto& [key, text] : extras)
        out[key] = value::string(text);
    return out;
}

// Converts one segment into a JSON array. Coordinates are held scaled, and the scales belong to
// the segment, so a point can be turned back only with the segment it came from. Elevation, time,
// name, comment and extras are left out when absent, so a reader must not expect them on each
// point.
value Segment(const TelemetrySegment& s) {
    value points = value::array();
    std::size_t i = 0;
    for (const TelemetryPoint& p : s.points) {
        value v = value::object(true);
        v["lat"] = value::number(DenormaliseValue(p.lat, s.latScale));
        v["lon"] = value::number(DenormaliseValue(p.lon, s.lonScale));
        if (p.ele)
            v["ele"] = value::number(DenormaliseValue(*p.ele, s.eleScale));
        // A stored time is an offset from the segment's minimum: with a minimum of 1000, an offset
        // of 250 is printed as 1250. Without a time scale the offset means nothing, so the field
        // is dropped.
        if (p.time && s.timeScale)
            v["time"] = value::number(std::int64_t(*p.time + std::uint64_t(s.timeScale->minimum)));
        if (!p.name.empty())
            v["name"] = value::string(p.name);
        if (!p.cmt.empty())
            v["cmt"] = value::string(p.cmt);
        if (!p.extras.empty())
            v["extras"] = Extras(p.extras);
        // Indexing a JSON array one past its end makes it grow by one element, so no size is set
        // beforehand. The other arrays in these commands are filled the same way.
        points[i++] = v;
    }
    return points;
}

// The GPS status elements of every stream in order: times of "GPSU" (ms since 1970), fixes of
// "GPSF" and precisions of "GPSP" (DOP × 100).
// ',"name":[v,v,...]' with each number in the shortest text that reads back as it, null for a
// value that is no finite number.
void WriteNumbers(std::ostream& out, const char* name, const std::vector<double>& numbers) {
    // The text starts with a comma, so this can only be called after another field of the same
    // object has been written.
    std::string text = ",\"" + std::string(name) + "\":[";
    // The shortest form of a double takes at most 24 characters, so the buffer is large enough and
    // the error code of to_chars needs no test.
    char number[32];
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            text += ',';
        // JSON has no notation for infinity or NaN. Writing null keeps the position, so the other
        // values keep their index.
        if (std::isfinite(numbers[i]))
            text.append(number, std::to_chars(number, number + sizeof number, numbers[i]).ptr);
        else
            text += "null";
    }
    out << text << ']';
}

// Walks the stream separately from the track parser and adds three arrays to the document. They
// are filled independently, so their lengths can differ. If the walk cannot start, they are still
// written, but empty.
void AddGpsStatus(const std::uint8_t* data, std::size_t length, value& doc) {
    value times = value::array(), fixes = value::array(), precisions = value::array();
    CGpmfWalk walk;
    if (walk.Init(data, length)) {
        std::string raw;
        // Reads a big-endian number from the front of the current sample: the bytes 01 2C give 1 ×
        // 256 + 44 = 300. It stops early when the sample is shorter than asked. It sees raw by
        // reference, so it must be called after RawSamples has filled it.
        auto number = [&](std::size_t bytes) {
            std::uint64_t v = 0;
            for (std::size_t i = 0; i < bytes && i < raw.size(); ++i)
                v = v << 8 | std::uint8_t(raw[i]);
            return v;
        };
        while (walk.Next()) {
            // Only the first sample of an element is used, and an element without samples adds
            // nothing to the arrays.
            if (walk.Samples() == 0 || !walk.RawSamples(0, 1, raw))
                continue;
            if (walk.Key() == GpmfKey("GPSU")) {
                // A time that cannot be parsed becomes null and not a gap, so the array keeps one
                // entry for each time element read.
                const auto ms = ParseGpsUtc(raw.substr(0, 16));
                times[times.size()] = ms ? value::number(std::int64_t(*ms)) : value::null();
            } else if (walk.Key() == GpmfKey("GPSF")) {
                fixes[fixes.size()] = value::number(std::int64_t(number(4)));
            } else if (walk.Key() == GpmfKey("GPSP")) {
                precisions[precisions.size()] = value::number(std::int64_t(number(2)));
            }
        }
    }
    doc["gpsu"] = times;
    doc["gpsf"] = fixes;
    doc["gpsp"] = precisions;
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
    // The parser can fail in two ways, by returning false or by throwing; both end in a message
    // and exit code 1, before anything is printed.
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

// Largest GPMF stream read.
constexpr qc::fsutil::FileCap kGpmfFileCap{std::uint64_t(512) << 20, "GPMF stream"};

int RunGpmfReadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string path;
    // -1 means that no series was asked for; the choice between series and track further down
    // rests on the sign.
    int mode = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--series" && i + 1 < args.size()) {
            try {
                mode = std::stoi(args[++i]);
            } catch (const std::exception&) {
                // Any value outside the allowed modes will do here: text that stoi cannot convert
                // then gets the same message as a number out of range.
                mode = -2;
            }
            if (mode < kSensorSpeed || mode > kSensorOrientation) {
                err << "qcutil: gpmf-read: --series takes 0 to 5\n";
                return 2;
            }
        } else if (path.empty()) {
            path = args[i];
        } else {
            err << "qcutil: gpmf-read takes FILE.gpmf|FILE.mov [--series MODE]\n";
            return 2;
        }
    }
    if (path.empty()) {
        err << "qcutil: gpmf-read takes FILE.gpmf|FILE.mov [--series MODE]\n";
        return 2;
    }
    // GPMF bytes begin with a "DEVC" element; anything else is read as a media file.
    std::string bytes;
    {
        // This handle serves only to look at the first four bytes, so the size of a media file is
        // not limited. A raw stream is read again from its start by path, this time under the cap.
        // The block ends the handle's life before the media reader opens the same path.
        qc::fsutil::CFileHandle file;
        if (qc::fsutil::FileResult open =
                qc::fsutil::OpenRegularFile(path, {~std::uint64_t(0), "media file"}, file);
            !open) {
            err << "qcutil: " << open.message << "\n";
            return 1;
        }
        char head[4] = {};
        // A file with fewer than four bytes fails the length test and is tried as a media file.
        const bool gpmf = ::read(file.Get(), head, 4) == 4 && std::memcmp(head, "DEVC", 4) == 0;
        if (gpmf) {
            if (qc::fsutil::FileResult read =
                    qc::fsutil::ReadRegularFile(path, kGpmfFileCap, bytes);
                !read) {
                err << "qcutil: " << read.message << "\n";
                return 1;
            }
        }
    }
    // Empty bytes mean that the file was not recognised as raw GPMF, since a recognised one holds
    // at least its four-byte key.
    if (bytes.empty()) {
        GoProDataRead found;
        IStreamPtr stream = ReadGoProData(path, {}, found);
        if (found != GoProDataRead::Found || !stream) {
            err << "qcutil: " << path
                << (found == GoProDataRead::NotOpened  ? ": neither GPMF nor a media file\n"
                    : found == GoProDataRead::NoStream ? ": no gpmd data stream\n"
                                                       : ": the gpmd data stream cannot be read\n");
            return 1;
        }
        // The whole data stream is copied into the same buffer the raw file would have used, so
        // the parsing below does not depend on the source. An empty stream skips the read and is
        // left for the parser to judge.
        bytes.assign(std::size_t(GetStreamSize(stream.get())), '\0');
        if (!bytes.empty() && ReadStreamBytes(stream.get(), bytes.data(), bytes.size()) < 0) {
            err << "qcutil: " << path << ": the gpmd data stream cannot be read\n";
            return 1;
        }
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    value doc = value::object(true);
    if (mode >= 0) {
        GoProSeriesSettings settings;
        settings.sensorMode = mode;
        TelemetrySeries series;
        GoProSeriesResult result;
        if (!ParseGoProSeries(data, bytes.size(), settings, series, result)) {
            err << "qcutil: " << path << ": not a GPMF stream\n";
            return 1;
        }
        // Written as it goes: a stream's series can hold millions of values.
        out << "{\"deviceName\":" << value::string(result.deviceName).serialize()
            << ",\"hasOrientation\":" << (result.hasOrientation ? "true" : "false");
        // Both calls rely on the fields written just above, because each begins with a comma; the
        // closing brace follows them.
        WriteNumbers(out, "times", series.times);
        WriteNumbers(out, "values", series.values);
        out << "}\n";
        return 0;
    } else {
        GoProParams params;
        std::optional<double> coeffs;
        GoProTrack track;
        if (!ParseGoProTrack(data, bytes.size(), std::nullopt, true, params, coeffs, track)) {
            err << "qcutil: " << path << ": not a GPMF stream\n";
            return 1;
        }
        doc["deviceName"] = value::string(track.DeviceName);
        if (track.TimeBase)
            doc["timeBase"] = value::number(std::int64_t(*track.TimeBase));
        doc["sampleCount"] = value::number(params.sampleCount);
        // Reads the same bytes a second time, so the status arrays come from the stream's own
        // elements and not from the parsed points.
        AddGpsStatus(data, bytes.size(), doc);
        doc["precisionSeen"] = value::boolean(params.precisionSeen);
        value points = value::array();
        for (std::size_t i = 0; i < track.Points.size(); ++i) {
            const GoProPoint& g = track.Points[i];
            value p = value::object(true);
            p["lat"] = value::number(g.Latitude);
            p["lon"] = value::number(g.Longitude);
            p["ele"] = value::number(g.Elevation);
            p["time"] = value::number(std::int64_t(g.Time));
            p["speed"] = value::number(g.Speed);
            p["speed3d"] = value::number(g.Speed3D);
            points[i] = p;
        }
        doc["points"] = points;
    }
    // Only the track branch gets here; the series branch has already written its text and
    // returned.
    out << doc.serialize() << "\n";
    return 0;
}

} // namespace qcutil
