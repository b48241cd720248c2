/*
 * Turns JSON tag and marker documents into an XMP packet, and a packet back into JSON. For
 * writing, each file is read under a size cap, parsed, and copied member by member through a
 * Reader, whose first failure becomes the error text; the filled records then go to CXMPHelper.
 * For reading, the packet passes a bounds check before the toolkit is started and parses it. Both
 * commands return 2 for a wrong argument count, 1 when an input or the toolkit fails, and 0 once
 * the result has gone to out.
 */
#include "XmpCommands.h"

#include <cpprest/json.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "base/thumbnail/ThumbnailImage.h"
#include "base/xmp/XMPHelper.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Text.h"

namespace qc::xmp {
namespace {

using web::json::value;

// The tags and marker documents are small; a file past this is not one.
constexpr fsutil::FileCap kJsonFileCap{16u << 20, "tags or markers document"};
// The writer embeds thumbnails of up to 64 MiB.
constexpr fsutil::FileCap kThumbnailFileCap{64u << 20, "thumbnail file"};
// Takes its limit from the XMP library's own constant, so the two cannot drift apart.
constexpr fsutil::FileCap kPacketFileCap{kMaxXmpPacketBytes, "XMP packet"};

// Reads a regular file within its cap; false with "<path>: <reason>" on err when it cannot.
bool ReadFile(const std::string& path, const fsutil::FileCap& cap, std::string& out,
              std::ostream& err) {
    fsutil::FileResult read = fsutil::ReadRegularFile(path, cap, out);
    if (!read)
        err << read.message << "\n";
    return bool(read);
}

// A failure can arrive as an exception or through ec, and both end as a message and false. On
// false, v must not be used. The range_error handler has to stand before the one for
// std::exception, its base class, or it would never be reached.
bool ParseJson(const std::string& text, value& v, std::string& error) {
    std::error_code ec;
    try {
        v = value::parse(text, ec);
    } catch (const std::range_error&) {
        // The parser turns \u escapes into UTF-8 and throws on a lone surrogate.
        error = "not a JSON document: a \\u escape is a lone UTF-16 surrogate";
        return false;
    } catch (const std::exception& e) {
        error = std::string("not a JSON document: ") + e.what();
        return false;
    }
    if (ec) {
        error = "not a JSON document: " + ec.message();
        return false;
    }
    return true;
}

// Copies named members of one JSON object into typed fields. An absent member leaves its field
// untouched, so the record's defaults survive; a member of the wrong type is refused. It holds
// references only, so the object and the error string must outlive it. Callers do all their reads
// and then test ok once.
struct Reader {
    const value& obj;
    std::string& error;
    // Goes from true to false at the first failure and is not set back, so every object needs a
    // new Reader.
    bool ok = true;

    // The lookup tests has_field first because at() throws for a missing member. A member that is
    // present but null is still found, and the type tests of the callers then refuse it.
    const value* Find(const char* name) {
        if (!obj.has_field(name))
            return nullptr;
        return &obj.at(name);
    }
    void Text(const char* name, std::string& field) {
        if (const value* v = Find(name)) {
            if (!v->is_string())
                Fail(name, "a text");
            else if (!text::IsValidUtf8(v->as_string()))
                Fail(name, "valid text (it holds a lone UTF-16 surrogate or bytes that are not "
                           "UTF-8)");
            else
                field = v->as_string();
        }
    }
    // A number within the field's range (whole for an integer field), else a failure.
    template <class T> void Number(const char* name, T& field) {
        const value* v = Find(name);
        if (!v)
            return;
        if (!v->is_number()) {
            Fail(name, "a number");
            return;
        }
        const double x = v->as_double();
        if constexpr (std::is_integral_v<T>) {
            // The bounds as doubles: the lowest exactly, the highest as the first value past it.
            const double low = double(std::numeric_limits<T>::min());
            // Halving before the conversion keeps the bound exact, where a 64-bit maximum turned
            // straight into a double would be rounded. For a 32-bit int: 2147483647 / 2 + 1 =
            // 1073741824, times 2.0 = 2147483648, the first value that no longer fits.
            const double pastHigh = double(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
            // The range test is written as a negation so that NaN, which fails every comparison,
            // is refused too. It must come before the cast below, since casting a double outside
            // the target's range is undefined. 2.5 passes the range but differs from its
            // truncation, 2, and is refused.
            if (!(x >= low && x < pastHigh) || x != std::trunc(x)) {
                FailRange<T>(name);
                return;
            }
            // A number the parser kept as an integer is taken from its 64-bit form, as a double
            // holds whole numbers exactly only up to 2^53. One written as 25.0 goes through the
            // double instead.
            field = v->as_number().is_integral() ? static_cast<T>(v->as_number().to_int64())
                                                 : static_cast<T>(x);
        } else {
            // A literal too large for a double, such as 1e999, ends here as infinity.
            if (!std::isfinite(x)) {
                Fail(name, "a finite number");
                return;
            }
            field = static_cast<T>(x);
        }
    }
    template <class T> void FailRange(const char* name) {
        if (ok)
            error = std::string("\"") + name + "\" must be a whole number from " +
                    std::to_string(std::numeric_limits<T>::min()) + " to " +
                    std::to_string(std::numeric_limits<T>::max());
        ok = false;
    }
    // Reads the full 64 bits without a detour through double, which would lose low bits above
    // 2^53. Negative numbers and numbers with a decimal point, even 2.0, are refused.
    void Integer64(const char* name, std::uint64_t& field) {
        if (const value* v = Find(name)) {
            if (v->is_number() && v->as_number().is_uint64())
                field = v->as_number().to_uint64();
            else
                Fail(name, "a non-negative integer");
        }
    }
    void Flag(const char* name, bool& field) {
        if (const value* v = Find(name)) {
            if (v->is_boolean())
                field = v->as_bool();
            else
                Fail(name, "true or false");
        }
    }
    // Keeps only the first message, in the order of the reads and not of the document:
    // {"width":"a","title":1} complains about "title", because TagsFromJson reads that member
    // earlier.
    void Fail(const char* name, const char* what) {
        if (ok)
            error = std::string("\"") + name + "\" must be " + what;
        ok = false;
    }
};

// Packs the colour with red in the lowest byte: "#FF8000" gives 0xFF | 0x80 << 8 | 0x00 << 16 =
// 0x0080FF. On false, color is left unchanged.
bool ParseColor(const std::string& text, std::uint32_t& color) {
    if (text.size() != 7 || text[0] != '#')
        return false;
    // Every digit is checked before any conversion because stoul would throw on a non-digit, and
    // would accept a sign or a leading space. The cast keeps bytes above 0x7F within the range
    // isxdigit is defined for.
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit((unsigned char)text[i]))
            return false;
    auto hex = [&](size_t pos) {
        return std::uint32_t(std::stoul(text.substr(pos, 2), nullptr, 16));
    };
    color = hex(1) | hex(3) << 8 | hex(5) << 16;
    return true;
}

} // namespace

// Writes into tags while reading, so after a false the record may be partly filled and should be
// dropped. Members with names not listed here are ignored without a message.
bool TagsFromJson(const std::string& json, ProjectMetaTags& tags, std::string& error) {
    value doc;
    if (!ParseJson(json, doc, error))
        return false;
    if (!doc.is_object()) {
        error = "the tags must be a JSON object";
        return false;
    }
    Reader r{doc, error};
    r.Number("xmpExportMode", tags.xmpExportMode);
    r.Text("filePath", tags.filePath);
    r.Text("extraText", tags.extraText);
    r.Text("title", tags.title);
    r.Text("author", tags.author);
    r.Text("publisher", tags.publisher);
    r.Text("copyright", tags.copyright);
    r.Text("description", tags.description);
    r.Text("keywords", tags.keywords);
    r.Text("identifiers", tags.identifiers);
    r.Text("isrc", tags.isrc);
    r.Flag("isrcFlag", tags.isrcFlag);
    r.Text("thumbnailTitle", tags.thumbnailTitle);
    r.Number("thumbnailWidth", tags.thumbnailWidth);
    r.Number("thumbnailHeight", tags.thumbnailHeight);
    r.Flag("includeThumbnail", tags.includeThumbnail);
    r.Flag("includeMarkers", tags.includeMarkers);
    r.Text("dateText", tags.dateText);
    r.Text("date", tags.date);
    r.Text("creationTimeText", tags.creationTimeText);
    r.Number("creationTime", tags.creationTime);
    r.Flag("useProjectDate", tags.useProjectDate);
    r.Number("width", tags.width);
    r.Number("height", tags.height);
    r.Number("aspectNumerator", tags.aspectNumerator);
    r.Number("aspectDenominator", tags.aspectDenominator);
    r.Number("frameRate", tags.frameRate);
    r.Number("sampleRate", tags.sampleRate);
    r.Number("channels", tags.channels);
    r.Integer64("channelLayout", tags.channelLayout);
    r.Text("outputPath", tags.outputPath);
    r.Text("encoder", tags.encoder);
    r.Text("format", tags.format);
    r.Text("language", tags.language);
    r.Text("fieldOrder", tags.fieldOrder);
    std::string thumbnailFile;
    r.Text("thumbnailFile", thumbnailFile);
    // One test covers all the reads above, and no picture file is opened for a document that is
    // already refused.
    if (!r.ok)
        return false;
    if (!thumbnailFile.empty()) {
        std::string bytes;
        std::ostringstream why;
        if (!ReadFile(thumbnailFile, kThumbnailFileCap, bytes, why)) {
            error = "thumbnail file: " + why.str();
            // ReadFile ends its message with a newline, but the command adds its own after the
            // error text.
            if (!error.empty() && error.back() == '\n')
                error.pop_back();
            return false;
        }
        // Refused here rather than left out of the packet without a word.
        thumbnail::RgbImage probe;
        // The decoded picture is thrown away; only the success of decoding matters. The stream
        // below gets the file's original bytes, so they may be moved only after this test.
        if (!thumbnail::DecodeImage(bytes, probe)) {
            error = "thumbnail file: " + thumbnailFile + " is not a picture that can be decoded";
            return false;
        }
        tags.thumbnailStream = thumbnail::CreateThumbnailStream(std::move(bytes));
    }
    return true;
}

// Replaces the list once the document is known to be an array. If a later item is bad, the markers
// before it stay in the vector, so the caller must not use it after a false.
bool MarkersFromJson(const std::string& json, std::vector<MediaMarker>& markers,
                     std::string& error) {
    value doc;
    if (!ParseJson(json, doc, error))
        return false;
    if (!doc.is_array()) {
        error = "the markers must be a JSON array";
        return false;
    }
    markers.clear();
    for (const auto& item : doc.as_array()) {
        if (!item.is_object()) {
            error = "each marker must be a JSON object";
            return false;
        }
        MediaMarker m;
        Reader r{item, error};
        r.Number("start", m.start);
        r.Number("end", m.end);
        r.Text("name", m.name);
        r.Text("comment", m.comment);
        std::string color;
        r.Text("color", color);
        if (!r.ok)
            return false;
        // An empty colour text counts as no colour, just like an absent member; hasColor then
        // keeps its default.
        if (!color.empty()) {
            if (!ParseColor(color, m.color)) {
                error = "a marker colour must be #RRGGBB: " + color;
                return false;
            }
            m.hasColor = true;
        }
        markers.push_back(std::move(m));
    }
    return true;
}

// Not the exact reverse of TagsFromJson: thumbnail and export settings are left out, and the
// markers are added as a "markers" member, which TagsFromJson does not read. To write them again
// they must be passed as the separate markers document.
std::string TagsToJson(const ProjectMetaTags& tags) {
    value v = value::object(true);
    v["title"] = value::string(tags.title);
    v["author"] = value::string(tags.author);
    v["publisher"] = value::string(tags.publisher);
    v["copyright"] = value::string(tags.copyright);
    v["description"] = value::string(tags.description);
    v["keywords"] = value::string(tags.keywords);
    v["identifiers"] = value::string(tags.identifiers);
    v["isrc"] = value::string(tags.isrc);
    v["dateText"] = value::string(tags.dateText);
    v["date"] = value::string(tags.date);
    v["creationTimeText"] = value::string(tags.creationTimeText);
    v["width"] = value::number(tags.width);
    v["height"] = value::number(tags.height);
    v["aspectNumerator"] = value::number(tags.aspectNumerator);
    v["aspectDenominator"] = value::number(tags.aspectDenominator);
    v["frameRate"] = value::number(tags.frameRate);
    v["sampleRate"] = value::number(tags.sampleRate);
    v["channels"] = value::number(tags.channels);
    v["encoder"] = value::string(tags.encoder);
    v["format"] = value::string(tags.format);
    v["language"] = value::string(tags.language);
    v["fieldOrder"] = value::string(tags.fieldOrder);
    value markers = value::array();
    size_t i = 0;
    for (const auto& m : tags.markers) {
        value jm = value::object(true);
        jm["start"] = value::number(m.start);
        jm["end"] = value::number(m.end);
        jm["name"] = value::string(m.name);
        jm["comment"] = value::string(m.comment);
        // Undoes the packing of ParseColor: 0x0080FF is printed as FF, 80, 00, giving "#FF8000".
        // Without a colour the member is missing altogether.
        if (m.hasColor)
            jm["color"] = value::string(text::Format(
                "#%02X%02X%02X", m.color & 0xFF, (m.color >> 8) & 0xFF, (m.color >> 16) & 0xFF));
        // Assigning one past the end of a cpprest array makes it grow, so the index must rise
        // without gaps.
        markers[i++] = jm;
    }
    v["markers"] = markers;
    return v.serialize();
}

int RunXmpWriteCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args.size() > 2) {
        err << "usage: xmp-write <tags.json> [<markers.json>]\n";
        return 2;
    }
    ProjectMetaTags tags;
    std::vector<MediaMarker> markers;
    std::string text, error;
    if (!ReadFile(args[0], kJsonFileCap, text, err))
        return 1;
    if (!TagsFromJson(text, tags, error)) {
        err << args[0] << ": " << error << "\n";
        return 1;
    }
    if (args.size() == 2) {
        if (!ReadFile(args[1], kJsonFileCap, text, err))
            return 1;
        if (!MarkersFromJson(text, markers, error)) {
            err << args[1] << ": " << error << "\n";
            return 1;
        }
    }
    if (!IsXmpAvailable() && !InitXmpToolkit()) {
        err << "the XMP toolkit could not be initialised\n";
        return 1;
    }
    // Without a markers file the list is empty and its size is 0. An empty packet is the sign of
    // failure.
    std::string packet = CXMPHelper::CreateXMP(tags, markers.data(), markers.size());
    if (packet.empty()) {
        err << "no packet was made\n";
        return 1;
    }
    // No newline is added, so redirected output holds exactly the packet.
    out << packet;
    return 0;
}

int RunXmpReadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "usage: xmp-read <packet.xmp>\n";
        return 2;
    }
    std::string packet;
    if (!ReadFile(args[0], kPacketFileCap, packet, err))
        return 1;
    // Has to run before the packet is parsed: this is where, for instance, a packet with too
    // deeply nested elements is turned away.
    if (std::string refusal = CheckXmpPacketBounds(packet); !refusal.empty()) {
        err << args[0] << ": XMP packet refused: " << refusal << "\n";
        return 1;
    }
    if (!IsXmpAvailable() && !InitXmpToolkit()) {
        err << "the XMP toolkit could not be initialised\n";
        return 1;
    }
    out << TagsToJson(CXMPHelper::ParseXMPFromString(packet)) << "\n";
    return 0;
}

} // namespace qc::xmp
