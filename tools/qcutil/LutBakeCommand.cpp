/*
 * Bakes a colour web described in JSON into a ".cube" table. RunLutBakeCommand reads the file
 * under a size cap, has ColorWebFromJson turn it into a data set and a grid size, builds one
 * mapper from the finished data and sends each grid node through it. The small readers share one
 * contract: a missing key succeeds and leaves the target at its default, a value of the wrong kind
 * fails with a message. These messages travel up unchanged, and the command puts the file name in
 * front of them.
 */
#include "LutBakeCommand.h"

#include <cpprest/json.h>

#include <ostream>

#include "base/lut/CubeFile.h"
#include "platform/win/BoundedFile.h"

namespace qcutil {

namespace {

using web::json::value;

// 16 << 20 is 16,777,216 bytes, the limit handed to the file reader before anything is parsed.
constexpr qc::fsutil::FileCap kWebDocumentCap{std::uint64_t(16) << 20, "colour web document"};
// Memory grows with the cube of the size: 129 nodes a side make 2,146,689 nodes and 6,440,067
// floats, about 26 MB.
constexpr int kMaxBakeSize = 129;

// The target is cleared only once the key is known to hold an array, so a missing key keeps the
// defaults while an empty array replaces them with nothing.
bool Doubles(const value& obj, const char* key, std::vector<double>& out, std::string& error) {
    if (!obj.has_field(key))
        return true;
    const value& v = obj.at(key);
    if (!v.is_array()) {
        error = std::string("\"") + key + "\" is not an array";
        return false;
    }
    out.clear();
    for (const value& e : v.as_array()) {
        if (!e.is_number()) {
            error = std::string("\"") + key + "\" holds a value that is not a number";
            return false;
        }
        out.push_back(e.as_double());
    }
    return true;
}

bool Ints(const value& obj, const char* key, std::vector<std::int32_t>& out, std::string& error) {
    std::vector<double> values;
    if (!Doubles(obj, key, values, error))
        return false;
    // Doubles reports success for a missing key too, so without this second test the clear below
    // would wipe the defaults.
    if (!obj.has_field(key))
        return true;
    out.clear();
    for (double d : values) {
        // Fractions are refused because truncation changes them: 2.5 becomes 2. The range takes in
        // both the signed and the unsigned spelling of a 32-bit id.
        if (d != double(std::int64_t(d)) || d < -2147483648.0 || d > 4294967295.0) {
            error = std::string("\"") + key + "\" holds a value that is not a point id";
            return false;
        }
        // Going through the unsigned type folds both spellings into one: 4294967295 and -1 each
        // end up as -1, the centre. Ray 2, index 5 is 131077 and passes unchanged.
        out.push_back(std::int32_t(std::uint32_t(std::int64_t(d))));
    }
    return true;
}

bool Int(const value& obj, const char* key, int& out, std::string& error) {
    if (!obj.has_field(key))
        return true;
    const value& v = obj.at(key);
    if (!v.is_integer()) {
        error = std::string("\"") + key + "\" is not a whole number";
        return false;
    }
    out = v.as_integer();
    return true;
}

bool Double(const value& obj, const char* key, double& out, std::string& error) {
    if (!obj.has_field(key))
        return true;
    if (!obj.at(key).is_number()) {
        error = std::string("\"") + key + "\" is not a number";
        return false;
    }
    out = obj.at(key).as_double();
    return true;
}

} // namespace

// On false the error is set, but data may already be partly filled and must not be used.
bool ColorWebFromJson(const std::string& json, qc::colorweb::CColorWebData& data, int& size,
                      std::string& error) {
    value doc;
    // Syntax errors arrive through the error code; the handler turns anything that is still thrown
    // into the same kind of message.
    try {
        std::error_code ec;
        doc = value::parse(json, ec);
        if (ec) {
            error = "not a JSON document: " + ec.message();
            return false;
        }
    } catch (const std::exception& e) {
        error = std::string("not a JSON document: ") + e.what();
        return false;
    }
    if (!doc.is_object()) {
        error = "the document is not an object";
        return false;
    }
    data = qc::colorweb::CColorWebData();
    size = 17;
    if (!Int(doc, "size", size, error) || !Int(doc, "currentStage", data.m_CurrentStage, error) ||
        !Doubles(doc, "coefficients", data.m_Coefficients, error))
        return false;
    // The lower limit protects the division by n - 1 in the bake: a grid of one node would divide
    // by zero.
    if (size < 2 || size > kMaxBakeSize) {
        error = "\"size\" lies outside 2.." + std::to_string(kMaxBakeSize);
        return false;
    }
    if (doc.has_field("stages")) {
        if (!doc.at("stages").is_array()) {
            error = "\"stages\" is not an array";
            return false;
        }
        // Stages in the document replace those of a new data set instead of being appended to
        // them.
        data.m_Stages.clear();
        for (const value& s : doc.at("stages").as_array()) {
            if (!s.is_object()) {
                error = "a stage is not an object";
                return false;
            }
            qc::colorweb::CColorWebStage stage;
            // The locals start with the stage's defaults, so a missing key writes the same value
            // back further down.
            int rays = stage.m_Rays, circles = stage.m_Circles;
            // The chain stops at the first reader that fails, so the error names the first bad key
            // in this order.
            if (!Int(s, "rays", rays, error) || !Int(s, "circles", circles, error) ||
                !Doubles(s, "ranges", stage.m_Ranges, error) ||
                !Doubles(s, "fades", stage.m_Fades, error) ||
                !Double(s, "hueFadeWidth", stage.m_HueFadeWidth, error) ||
                !Double(s, "hueFadeBalance", stage.m_HueFadeBalance, error) ||
                !Doubles(s, "extraRays", stage.m_ExtraRays, error) ||
                !Doubles(s, "extraCircles", stage.m_ExtraCircles, error) ||
                !Ints(s, "pinnedPoints", stage.m_PinnedPoints, error) ||
                !Ints(s, "changedPoints", stage.m_ChangedPoints, error) ||
                !Doubles(s, "changedHue", stage.m_ChangedHue, error) ||
                !Doubles(s, "changedSaturation", stage.m_ChangedSaturation, error) ||
                !Doubles(s, "changedLightness", stage.m_ChangedLightness, error))
                return false;
            stage.m_Rays = rays;
            stage.m_Circles = circles;
            data.m_Stages.push_back(std::move(stage));
        }
    }
    return true;
}

int RunLutBakeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "qcutil: lut-bake takes DATA.json and OUT.cube\n";
        return 2;
    }
    std::string text;
    if (qc::fsutil::FileResult read = qc::fsutil::ReadRegularFile(args[0], kWebDocumentCap, text);
        !read) {
        err << "qcutil: " << read.message << "\n";
        return 1;
    }
    qc::colorweb::CColorWebData data;
    int n = 0;
    std::string error;
    if (!ColorWebFromJson(text, data, n, error)) {
        err << "qcutil: " << args[0] << ": " << error << "\n";
        return 1;
    }
    const qc::colorweb::ColorWebDataMapper mapper(data);
    std::vector<float> table;
    // The cast comes first so that the whole product is computed as std::size_t; for 17 nodes it
    // reserves 14,739 floats.
    table.reserve(std::size_t(n) * n * n * 3);
    // The ".cube" order: red fastest.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                // With 17 nodes, node 8 maps to 8 / 16 = 0.5 and node 16 to exactly 1, so both
                // ends of each axis are sampled.
                const auto rgb = mapper.Map(
                    {float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1)});
                table.insert(table.end(), rgb.begin(), rgb.end());
            }
    // Nine significant digits are enough to read each float back unchanged. The writer may fail
    // without giving a reason, and the message then falls back to the path.
    if (std::string reason;
        !qc::WriteCubeFile(args[1], n, table, "Colour web", "%.9g %.9g %.9g", &reason)) {
        err << "qcutil: " << (reason.empty() ? args[1] + ": cannot be written" : reason) << "\n";
        return 1;
    }
    // The grid size is printed only after the table has been written, so output on this stream
    // means success.
    out << n << "\n";
    return 0;
}

} // namespace qcutil
