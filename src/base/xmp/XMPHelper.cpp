/*
 * Turns a tag record and its markers into an XMP packet and back, through the exempi toolkit.
 * Writing runs from EmbedXmpInOutput through CreateXMP to BuildPacket, which fills an XmpDoc and
 * serialises it; reading runs from ParseXMPFromString through the bounds check to ReadPacket. A
 * toolkit failure inside travels as ToolkitError, and the two CXMPHelper entry points log it and
 * return an empty packet or a default record. Coloured markers are stored twice, in a chapter
 * track and in an own list that holds the colour, and MergeMarkers joins the two on reading.
 * InitXmpToolkit must have succeeded first, since both entry points check the flag it sets.
 */
#include "base/xmp/XMPHelper.h"

#include <atomic>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>

#include <exempi/xmp.h>

#include "base/audiochannels/ChannelTypeLabel.h"
#include "base/streams/StreamHelper.h"
#include "base/thumbnail/ThumbnailImage.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace qc::xmp {

const char* const kOwnNamespaceUri = "http://ns.tolvane.com/quillcut/1.0/";
// The property paths below spell this prefix out as literal text, so a change here has to be made
// in all of them as well.
const char* const kOwnNamespacePrefix = "quillcut";
// ReadPacket compares this with the packet's appId to recognise its own packets. If it changed,
// existing packets with the frame rate "f1000000" would no longer be read as milliseconds, and a
// start of 5000 would become 0.005 s instead of 5 s.
const char* const kApplicationId = "uuid:6f1c2b8e-4d3a-4b7e-9a51-2c0d8e7f3a64";
const char* const kVendorName = "Tolvane";
const char* const kVendorHome = "https://www.tolvane.com/";

namespace {

// A file URI names no host: a relative path becomes absolute, or its first folder would read as
// the host ("file://out/a.mp4"). A path with a drive letter is kept as it stands.
std::string SourceUri(const std::string& path) {
    // The caller must pass a non-empty path, since front() is read below. The size is tested
    // before the second character, so a one-letter path is not read past its end.
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (drive || path.front() == '/')
        return "file://" + path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return "file:///" + path;
    return "file://" + absolute.lexically_normal().string();
}

constexpr const char* NS_XMP = "http://ns.adobe.com/xap/1.0/";
constexpr const char* NS_DC = "http://purl.org/dc/elements/1.1/";
constexpr const char* NS_RIGHTS = "http://ns.adobe.com/xap/1.0/rights/";
constexpr const char* NS_DM = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";

constexpr std::uint32_t kBag = 0x200;    // unordered array
constexpr std::uint32_t kSeq = 0x400;    // ordered array
constexpr std::uint32_t kStruct = 0x100; // structure item
constexpr std::uint32_t kCompactForm = 0x40;

// The own marker list stores milliseconds, and ReadOwnMarkers computes value * 1000 / scale, so
// this scale yields seconds: 1500 * 1000 / 1000000 = 1.5. BuildPacket writes the same number as a
// literal text, and the two must stay equal.
constexpr std::int64_t kDefaultTimeScale = 1000000;
// The chapter track counts its marker times in milliseconds: 1000 units a second, as the track's
// frame rate says to every reader of the dynamic-media schema. Packets of earlier builds declared
// "f1000000" over the same millisecond values; the reader still takes them as milliseconds.
constexpr const char* kChapterFrameRate = "f1000";
constexpr const char* kEarlierChapterFrameRate = "f1000000";
// Marker times beyond this many milliseconds (about 31,700 years) are clamped so that no arithmetic
// overflows.
constexpr double kMaxMarkerMs = 1e15;
// Thumbnails larger than this many bytes are not embedded.
constexpr std::uint64_t kMaxThumbnailBytes = 64ull << 20;

// Set by InitXmpToolkit and cleared by TerminateXmpToolkit. It is atomic because the entry points
// may ask from other threads.
std::atomic<bool> g_XmpAvailable{false};

// An error the toolkit reported (it raised one inside; exempi hands us its code).
class ToolkitError : public std::runtime_error {
public:
    explicit ToolkitError(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] void ThrowToolkitError(const char* operation, const std::string& path) {
    throw ToolkitError(
        text::Format("XMP toolkit error %d in %s of %s", xmp_get_error(), operation, path.c_str()));
}

// Valid UTF-8 for the toolkit: invalid sequences become U+FFFD.
std::string ToolkitText(const std::string& s) {
    // The way through UTF-16 is taken only for invalid text; valid text is returned unchanged.
    return text::IsValidUtf8(s) ? s : text::Utf16ToUtf8(text::Utf8ToUtf16(s));
}

// Owns one toolkit string from creation to release. Copying is deleted because two owners would
// free the same handle twice.
class XmpString {
public:
    XmpString() : m_s(xmp_string_new()) {
        if (!m_s)
            throw std::bad_alloc();
    }
    ~XmpString() { xmp_string_free(m_s); }
    XmpString(const XmpString&) = delete;
    XmpString& operator=(const XmpString&) = delete;
    XmpStringPtr get() const { return m_s; }
    // Copies the text out with its stored length, so the result outlives the toolkit string.
    std::string str() const { return std::string(xmp_string_cstr(m_s), xmp_string_len(m_s)); }

private:
    XmpStringPtr m_s;
};

// One toolkit metadata object; every call that the toolkit refuses with an error throws
// ToolkitError.
class XmpDoc {
public:
    XmpDoc() : m_xmp(xmp_new_empty()) {
        // A throw here means the destructor does not run, so no null handle is passed to xmp_free.
        if (!m_xmp)
            ThrowToolkitError("creation", "metadata object");
    }
    ~XmpDoc() { xmp_free(m_xmp); }
    XmpDoc(const XmpDoc&) = delete;
    XmpDoc& operator=(const XmpDoc&) = delete;

    void Parse(std::string_view packet) {
        if (!xmp_parse(m_xmp, packet.data(), packet.size()))
            ThrowToolkitError("parsing", "packet");
    }
    // Static because the toolkit keeps namespaces globally and not per document. It has to run
    // before the first property path with the own prefix is used.
    static void RegisterOwnNamespace() {
        if (!xmp_register_namespace(kOwnNamespaceUri, kOwnNamespacePrefix, nullptr))
            ThrowToolkitError("registration", kOwnNamespaceUri);
    }

    // Text goes through ToolkitText first, because the toolkit works on UTF-8. Paths may reach
    // into structures and array items, such as "a/b" or "a[1]/b".
    void Set(const char* ns, const std::string& path, const std::string& value) {
        if (!xmp_set_property(m_xmp, ns, path.c_str(), ToolkitText(value).c_str(), 0))
            ThrowToolkitError("set", path);
    }
    void SetBool(const char* ns, const std::string& path, bool value) {
        if (!xmp_set_property_bool(m_xmp, ns, path.c_str(), value, 0))
            ThrowToolkitError("set", path);
    }
    void SetInt64(const char* ns, const std::string& path, std::int64_t value) {
        if (!xmp_set_property_int64(m_xmp, ns, path.c_str(), value, 0))
            ThrowToolkitError("set", path);
    }
    // Writes the language alternative "x-default", which is the entry that GetLocalized asks for.
    void SetLocalized(const char* ns, const std::string& path, const std::string& value) {
        if (!xmp_set_localized_text(m_xmp, ns, path.c_str(), "", "x-default",
                                    ToolkitText(value).c_str(), 0))
            ThrowToolkitError("set", path);
    }
    // Appends an item to the array (created with arrayOptions when missing): a text item, or with
    // kStruct an empty structure.
    void Append(const char* ns, const std::string& path, std::uint32_t arrayOptions,
                const std::string* value, std::uint32_t itemOptions = 0) {
        // The local string keeps the converted text alive during the call. A null value is handed
        // on as null and not as "", which is what an item that is a structure needs.
        std::string v = value ? ToolkitText(*value) : std::string();
        if (!xmp_append_array_item(m_xmp, ns, path.c_str(), arrayOptions,
                                   value ? v.c_str() : nullptr, itemOptions))
            ThrowToolkitError("append", path);
    }

    // False when the property is absent.
    bool Get(const char* ns, const std::string& path, std::string& value,
             std::uint32_t* options = nullptr) {
        XmpString s;
        std::uint32_t opts = 0;
        // The toolkit returns false both for an absent property and for a failure. Its error code
        // separates them: non-zero throws, zero means absent. The other getters follow the same
        // pattern.
        if (!xmp_get_property(m_xmp, ns, path.c_str(), s.get(), &opts)) {
            if (xmp_get_error() != 0)
                ThrowToolkitError("get", path);
            return false;
        }
        // Assigned only on success, so the caller's earlier text survives an absent property.
        value = s.str();
        if (options)
            *options = opts;
        return true;
    }
    bool GetItem(const char* ns, const std::string& path, int index, std::string& value) {
        XmpString s;
        std::uint32_t opts = 0;
        if (!xmp_get_array_item(m_xmp, ns, path.c_str(), index, s.get(), &opts)) {
            if (xmp_get_error() != 0)
                ThrowToolkitError("get item", path);
            return false;
        }
        value = s.str();
        return true;
    }
    bool GetLocalized(const char* ns, const std::string& path, std::string& value) {
        XmpString actualLang, s;
        std::uint32_t opts = 0;
        if (!xmp_get_localized_text(m_xmp, ns, path.c_str(), "", "x-default", actualLang.get(),
                                    s.get(), &opts)) {
            if (xmp_get_error() != 0)
                ThrowToolkitError("get", path);
            return false;
        }
        value = s.str();
        return true;
    }
    bool GetInt64(const char* ns, const std::string& path, std::int64_t& value) {
        std::uint32_t opts = 0;
        if (!xmp_get_property_int64(m_xmp, ns, path.c_str(), &value, &opts)) {
            if (xmp_get_error() != 0)
                ThrowToolkitError("get", path);
            return false;
        }
        return true;
    }
    bool GetDate(const char* ns, const std::string& path, XmpDateTime& value) {
        std::uint32_t opts = 0;
        if (!xmp_get_property_date(m_xmp, ns, path.c_str(), &value, &opts)) {
            if (xmp_get_error() != 0)
                ThrowToolkitError("get", path);
            return false;
        }
        return true;
    }
    // Items of an array; 0 when it is absent. A property that is present but not an array is an
    // error, as the toolkit's own item count reports it.
    int CountArrayItems(const char* ns, const std::string& path) {
        std::string value;
        std::uint32_t opts = 0;
        if (!Get(ns, path, value, &opts))
            return 0;
        if (!XMP_IS_PROP_ARRAY(opts))
            throw ToolkitError("The named property is not an array: " + path);
        // Probes items 1, 2, 3 and so on until one is missing, so a count costs as many reads as
        // there are items. Callers take the count once before a loop and do not ask again in each
        // turn.
        int n = 0;
        std::string item;
        while (n < INT32_MAX && GetItem(ns, path, n + 1, item))
            ++n;
        return n;
    }
    std::string Serialize(std::uint32_t options, std::uint32_t padding) {
        XmpString s;
        if (!xmp_serialize(m_xmp, s.get(), options, padding))
            ThrowToolkitError("serialisation", "packet");
        return s.str();
    }

private:
    XmpPtr m_xmp;
};

std::string Decimal(std::int64_t v) {
    return std::to_string(v);
}

// Milliseconds of a time in seconds, truncated, within the clamp.
std::int64_t TruncMs(double seconds) {
    double ms = seconds * 1000.0;
    // NaN passes through clamp unchanged, and converting it to an integer would be undefined.
    // Infinities are caught by the clamp that follows. As a normal case, 1.2345 s gives 1234 ms.
    if (std::isnan(ms))
        return 0;
    ms = std::clamp(ms, -kMaxMarkerMs, kMaxMarkerMs);
    return static_cast<std::int64_t>(std::trunc(ms));
}

// The pieces of a list text: split at "," and ";", trimmed, later duplicates and empty pieces
// dropped.
std::vector<std::string> ListPieces(const std::string& text) {
    // The order of steps matters: trimming first makes " a" and "a" equal for the duplicate check,
    // and pieces that were only white space become empty and go last. The text " a, b;a ,," ends
    // up as "a" and "b".
    std::vector<std::string> pieces = SplitAtAny(ToolkitText(text), ",;");
    for (auto& p : pieces)
        p = TrimAsciiSpace(p);
    RemoveLaterDuplicates(pieces);
    std::erase_if(pieces, [](const std::string& p) { return p.empty(); });
    return pieces;
}

// "C:\v\clip.final.mp4" -> "clip.final"
std::string FileTitle(const std::string& path) {
    // The folder part is cut off before the dot is searched, so a dot in a folder name does not
    // count: "/v.1/clip" gives "clip".
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// The current time in UTC in the XMP date form, as the toolkit writes a date of whole seconds in
// zone "Z".
std::string CurrentUtcDateText() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // A time on the full minute has no seconds field, for example "2024-05-01T13:45Z".
    if (utc.tm_sec == 0)
        return text::Format("%04d-%02d-%02dT%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                            utc.tm_mday, utc.tm_hour, utc.tm_min);
    return text::Format("%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

void AppendChapterTrack(XmpDoc& xmp, int t) {
    // The append always adds at the end while the fields are written through the number t, so t
    // must be the track count after the append. BuildPacket adds a single track to a new document
    // and passes 1.
    xmp.Append(NS_DM, "xmpDM:Tracks", kBag, nullptr, kStruct);
    std::string T = "xmpDM:Tracks[" + std::to_string(std::max(t, 1)) + "]";
    xmp.Set(NS_DM, T + "/xmpDM:trackName", "Chapters");
    xmp.Set(NS_DM, T + "/xmpDM:trackType", "Chapter");
    xmp.Set(NS_DM, T + "/xmpDM:frameRate", kChapterFrameRate);
}

void AppendChapterMarker(XmpDoc& xmp, int t, std::size_t k, const std::string& name,
                         const std::string& comment, std::int64_t startMs,
                         std::int64_t durationMs) {
    std::string M = "xmpDM:Tracks[" + std::to_string(std::max(t, 1)) + "]/xmpDM:markers";
    xmp.Append(NS_DM, M, kSeq, nullptr, kStruct);
    // k counts from 1, as XMP arrays do, and must equal the number of markers in the track after
    // the append above. Passing it in avoids counting the array again for every marker.
    std::string P = M + "[" + std::to_string(std::max<std::size_t>(k, 1)) + "]";
    xmp.Set(NS_DM, P + "/xmpDM:name", name);
    xmp.Set(NS_DM, P + "/xmpDM:type", "Chapter");
    xmp.Set(NS_DM, P + "/xmpDM:startTime", Decimal(std::max<std::int64_t>(startMs, 0)));
    // A marker without length gets no duration field; ReadTrackMarkers then sets its end to its
    // start.
    if (durationMs > 0)
        xmp.Set(NS_DM, P + "/xmpDM:duration", Decimal(durationMs));
    if (!comment.empty())
        xmp.Set(NS_DM, P + "/xmpDM:comment", comment);
}

void SetOwnMarkerField(XmpDoc& xmp, const std::string& itemPath, const char* fieldName,
                       const std::string& value) {
    // Empty values leave the field out entirely, so the reader finds it absent and keeps its
    // default.
    if (!value.empty())
        xmp.Set(kOwnNamespaceUri, itemPath + "/quillcut:" + fieldName, value);
}

// n is the item's number in the list (the count after appending it): kept by the caller, so that
// writing many markers stays linear.
void AppendOwnMarker(XmpDoc& xmp, const MediaMarker& marker, std::size_t n) {
    xmp.Append(kOwnNamespaceUri, "quillcut:Markers", kSeq, nullptr, kStruct);
    std::string P = "quillcut:Markers[" + std::to_string(n) + "]";
    SetOwnMarkerField(xmp, P, "name", marker.name);
    SetOwnMarkerField(xmp, P, "comment", marker.comment);
    if (marker.hasColor) {
        // The colour is held as 0x00BBGGRR, so the lowest byte is printed first to give the usual
        // red, green, blue order: 0x00332211 becomes "#112233".
        SetOwnMarkerField(xmp, P, "color",
                          text::Format("#%02X%02X%02X", marker.color & 0xFF,
                                       (marker.color >> 8) & 0xFF, (marker.color >> 16) & 0xFF));
    }
    // The start is raised to 0 first and the end is then raised to at least the start, so the
    // duration cannot be negative. A marker from 2 s to 1 s gives a start of 2000, a difference of
    // 0 and no duration field.
    std::int64_t s = std::max<std::int64_t>(TruncMs(marker.start), 0);
    std::int64_t e = TruncMs(marker.end);
    std::int64_t d = std::max(e, s) - s;
    xmp.SetInt64(kOwnNamespaceUri, P + "/quillcut:start", s);
    if (d > 0)
        xmp.SetInt64(kOwnNamespaceUri, P + "/quillcut:duration", d);
}

void SetVideoFrameSize(XmpDoc& xmp, std::int32_t w, std::int32_t h) {
    // The structure is not created by a separate step; setting its first field through the path
    // brings it into being.
    xmp.Set(NS_DM, "xmpDM:videoFrameSize/stDim:w", Decimal(w));
    xmp.Set(NS_DM, "xmpDM:videoFrameSize/stDim:h", Decimal(h));
    xmp.Set(NS_DM, "xmpDM:videoFrameSize/stDim:unit", "pixel");
}

// A JPEG that decodes: what the packet may hold as it is.
bool IsDecodableJpeg(const std::string& bytes) {
    thumbnail::RgbImage probe;
    // The three signature bytes are compared before the costly decode, and the size test keeps
    // memcmp inside the text. A picture in another format fails here even if it could be decoded.
    return bytes.size() >= 3 && std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) == 0 &&
           thumbnail::DecodeImage(bytes, probe);
}

void AppendThumbnail(XmpDoc& xmp, const ProjectMetaTags& tags) {
    // The flag, the stream and a positive size are all needed; otherwise the packet simply has no
    // thumbnail.
    if (!tags.includeThumbnail || !tags.thumbnailStream || tags.thumbnailWidth <= 0 ||
        tags.thumbnailHeight <= 0)
        return;
    IStreamPtr stream = tags.thumbnailStream;
    if (GetStreamSize(stream.get()) == 0)
        return;
    std::int32_t w = tags.thumbnailWidth, h = tags.thumbnailHeight;
    std::string bytes;
    // A small JPEG goes in as it is; anything else is decoded and encoded again as a JPEG of at
    // most 320 pixels a side. Bytes that do not decode are left out: the packet labels its
    // thumbnails JPEG.
    const bool small = w <= 320 && h <= 320;
    // The conditions run from cheap to costly: for a large picture the stream is not read here at
    // all, since it must be encoded again anyway. When all pass, bytes already holds the data to
    // embed.
    if (!small || !thumbnail::ReadWholeStream(*stream, kMaxThumbnailBytes, bytes) ||
        !IsDecodableJpeg(bytes)) {
        auto image = thumbnail::CreateThumbnailImage();
        // A small picture that is not a usable JPEG keeps its size and only changes format. A
        // larger one is fitted to the 320 pixel limit.
        auto [tw, th] = small ? std::pair{w, h} : FitSizeKeepingAspect(w, h, 0, 0, 320);
        image->SetThumbnailSize(tw, th);
        image->SetThumbnailFormat(thumbnail::kThumbnailJpeg);
        IStreamPtr reencoded;
        if (image->LoadFromStream(stream, "thumbnail"))
            reencoded = image->GetThumbnailStream();
        if (!reencoded) {
            QC_LOG_WARNING("The thumbnail is not a picture that can be decoded; it is not "
                           "embedded");
            return;
        }
        // The size written below must describe the new picture and not the source, so stream,
        // width and height change together.
        stream = reencoded;
        w = tw;
        h = th;
        // Replaces whatever the first read left in bytes with the encoded JPEG.
        if (!thumbnail::ReadWholeStream(*stream, kMaxThumbnailBytes, bytes)) {
            QC_LOG_WARNING("Thumbnail of %llu bytes is not embedded",
                           (unsigned long long)GetStreamSize(stream.get()));
            return;
        }
    }
    // The item is appended only now that the bytes are complete, so a thumbnail that had to be
    // given up leaves no empty structure in the packet.
    xmp.Append(NS_XMP, "xmp:Thumbnails", kSeq, nullptr, kStruct);
    // The count after the append is the number of the new item.
    int n = xmp.CountArrayItems(NS_XMP, "xmp:Thumbnails");
    std::string P = "xmp:Thumbnails[" + std::to_string(n) + "]";
    xmp.Set(NS_XMP, P + "/xmpGImg:format", "JPEG");
    xmp.Set(NS_XMP, P + "/xmpGImg:width", Decimal(w));
    xmp.Set(NS_XMP, P + "/xmpGImg:height", Decimal(h));
    if (!tags.thumbnailTitle.empty())
        xmp.Set(NS_XMP, P + "/quillcut:title", tags.thumbnailTitle);
    xmp.Set(NS_XMP, P + "/xmpGImg:image", EncodeToBase64(bytes));
}

std::string BuildPacket(const ProjectMetaTags& tags, const MediaMarker* markers,
                        std::size_t count) {
    XmpDoc xmp;
    // Needed before the first own property is set, because the toolkit refuses paths whose prefix
    // it does not know.
    XmpDoc::RegisterOwnNamespace();
    const char* own = kOwnNamespaceUri;
    xmp.Set(own, "quillcut:appId", kApplicationId);
    xmp.Set(own, "quillcut:appName", kProgramDisplayName);
    xmp.Set(own, "quillcut:appVer",
            text::Format("%d.%d.%d", kProgramVersionMajor, kProgramVersionMinor,
                         kProgramVersionRelease));
    xmp.Set(own, "quillcut:appBuild", text::Format("%d", kProgramVersionBuild));
    xmp.Set(own, "quillcut:vendor", kVendorName);
    xmp.Set(own, "quillcut:home", kVendorHome);
    xmp.Set(own, "quillcut:xmpVer", "1.0");
    xmp.Set(NS_XMP, "xmp:CreatorTool", tags.encoder);

    if (!tags.identifiers.empty()) {
        std::vector<std::string> ids = ListPieces(tags.identifiers);
        // A single identifier is written as a simple property and several as an unordered array.
        // ReadPacket asks for the property's form and accepts both. A text of separators only
        // gives no pieces and writes nothing.
        if (ids.size() == 1) {
            xmp.Set(NS_DC, "dc:identifier", ids[0]);
            xmp.Set(NS_XMP, "xmp:Identifier", ids[0]);
        } else {
            for (const auto& id : ids) {
                xmp.Append(NS_DC, "dc:identifier", kBag, &id);
                xmp.Append(NS_XMP, "xmp:Identifier", kBag, &id);
            }
        }
    }

    // Taken once, so the three dates agree even if the clock moves on to the next second in
    // between.
    std::string now = CurrentUtcDateText();
    xmp.Set(NS_XMP, "xmp:CreateDate", now);
    xmp.Set(NS_XMP, "xmp:ModifyDate", now);
    xmp.Set(NS_XMP, "xmp:MetadataDate", now);

    // Stored as the first item of an ordered array, from which ReadPacket takes it back into
    // dateText unchanged.
    if (!tags.dateText.empty())
        xmp.Append(NS_DC, "dc:date", kSeq, &tags.dateText);
    if (!tags.title.empty())
        xmp.SetLocalized(NS_DC, "dc:title", tags.title);
    if (!tags.description.empty())
        xmp.SetLocalized(NS_DC, "dc:description", tags.description);
    if (!tags.author.empty())
        xmp.Append(NS_DC, "dc:creator", kSeq, &tags.author);
    if (!tags.publisher.empty())
        xmp.Append(NS_DC, "dc:publisher", kBag, &tags.publisher);

    if (!tags.keywords.empty()) {
        // Each keyword becomes its own array item, so "a, b;a" gives the two items "a" and "b". On
        // reading they are joined again with a comma and a space.
        for (const auto& k : ListPieces(tags.keywords))
            xmp.Append(NS_DC, "dc:subject", kBag, &k);
    }
    if (!tags.copyright.empty()) {
        xmp.SetBool(NS_RIGHTS, "xmpRights:Marked", true);
        xmp.SetLocalized(NS_RIGHTS, "xmpRights:UsageTerms", tags.copyright);
        xmp.SetLocalized(NS_DC, "dc:rights", tags.copyright);
    }

    if (!tags.format.empty())
        xmp.Set(NS_DC, "dc:format", tags.format);
    if (!tags.language.empty())
        xmp.Append(NS_DC, "dc:language", kBag, &tags.language);
    // The title serves as the project name, and the file name without folder and extension stands
    // in when there is no title.
    if (!tags.title.empty())
        xmp.Set(NS_DM, "xmpDM:projectName", tags.title);
    else if (!tags.filePath.empty())
        xmp.Set(NS_DM, "xmpDM:projectName", FileTitle(tags.filePath));
    if (!tags.filePath.empty())
        xmp.Set(NS_DC, "dc:source", SourceUri(tags.filePath));
    if (!tags.fieldOrder.empty())
        xmp.Set(NS_DM, "xmpDM:videoFieldOrder", tags.fieldOrder);

    std::string par = "1/1";
    if (tags.aspectNumerator >= 1 && tags.aspectDenominator >= 1) {
        // The record holds the aspect ratio of the whole picture while XMP wants that of one
        // pixel, so the frame size is divided out. For 720 x 576 at 16:9, N is 576 * 16 = 9216 and
        // D is 720 * 9 = 6480; their divisor 144 gives "64/45". The 64-bit products cannot
        // overflow with 32-bit factors.
        std::int64_t N = std::int64_t(tags.height) * tags.aspectNumerator;
        std::int64_t D = std::int64_t(tags.width) * tags.aspectDenominator;
        std::int64_t g = Gcd64(N, D);
        // Without a frame size there is no ratio to reduce; the square pixel stands.
        if (g != 0)
            par = Decimal(N / g) + "/" + Decimal(D / g);
    }
    xmp.Set(NS_DM, "xmpDM:videoPixelAspectRatio", par);
    if (tags.width > 0 && tags.height > 0)
        SetVideoFrameSize(xmp, tags.width, tags.height);

    // Three decimals without trailing zeros: 29.97 is written as "29.97" and 30 as "30".
    // FrameRateOfText reads this plain decimal form back.
    if (tags.frameRate > 0)
        xmp.Set(NS_DM, "xmpDM:videoFrameRate", FormatDecimal(tags.frameRate, 3, true));
    if (tags.sampleRate != 0)
        xmp.SetInt64(NS_DM, "xmpDM:audioSampleRate", tags.sampleRate);
    if (tags.channels > 0) {
        std::string label = audio::GetChannelTypeLabel(tags.channels, tags.channelLayout);
        if (!label.empty())
            xmp.Set(NS_DM, "xmpDM:audioChannelType", label);
    }

    if (tags.includeMarkers && count != 0 && markers && tags.frameRate > 0) {
        AppendChapterTrack(xmp, 1);
        std::size_t ownCount = 0;
        // k counts all markers from 1 and numbers the chapter items, while ownCount numbers only
        // the coloured ones. If markers 1 and 3 have a colour, they become items 1 and 2 of the
        // own list.
        for (std::size_t k = 1; k <= count; ++k) {
            const MediaMarker& m = markers[k - 1];
            std::int64_t startMs = TruncMs(m.start), endMs = TruncMs(m.end);
            AppendChapterMarker(xmp, 1, k, m.name, m.comment, startMs, endMs - startMs);
            if (m.hasColor) {
                // The scale is written once, together with the first coloured marker; a packet
                // without such markers does not need it.
                if (ownCount == 0)
                    xmp.Set(kOwnNamespaceUri, "quillcut:timeScale", "1000000");
                AppendOwnMarker(xmp, m, ++ownCount);
            }
        }
    }

    AppendThumbnail(xmp, tags);
    return xmp.Serialize(kCompactForm, 0);
}

// ---- Reading
// ----------------------------------------------------------------------------------------------

// Leading decimal integer of a text (after white space and a sign); 0 when there is none. Clamped
// to 64 bits.
std::int64_t LeadingInt(const std::string& s) {
    // Reading stops at the first character that is not a digit, so "30000s1001" gives 30000.
    // FrameRateOfText relies on this.
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    return v;
}

std::int32_t ClampInt32(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Frames a second of a frame-rate text of the dynamic-media schema: "f<n>" or "f<n>s<d>" with n and
// d at least 1, or a decimal number; 0 when the text gives no positive finite rate.
double FrameRateOfText(const std::string& v) {
    double rate = 0;
    if (!v.empty() && v[0] == 'f') {
        // "f25" gives 25, and "f30000s1001" gives 30000 / 1001, about 29.97. A text without the
        // leading "f", such as "24", goes to strtod.
        size_t s = v.find('s');
        std::int64_t n = LeadingInt(v.substr(1));
        if (s != std::string::npos) {
            std::int64_t d = LeadingInt(v.substr(s + 1));
            if (n >= 1 && d >= 1)
                rate = double(n) / double(d);
        } else if (n >= 1) {
            rate = double(n);
        }
    } else {
        rate = std::strtod(v.c_str(), nullptr);
    }
    // A NaN fails the comparison with 0, so it ends as 0 like negative and infinite rates. Callers
    // need to test only for a rate above 0.
    return rate > 0 && std::isfinite(rate) ? rate : 0;
}

// Seconds of a marker time of the dynamic-media schema: a frame count at the track's rate, or
// "<count>f<rate>" with a rate of its own. False for any other text, a negative count or no rate.
bool FrameCountSeconds(const std::string& v, double trackRate, double& seconds) {
    const char* text = v.c_str();
    char* end = nullptr;
    // At a track rate of 30, "90" gives 3 s. In "100f25" the end pointer stops at the "f", so the
    // rest is read as a rate of its own and the result is 4 s. A text such as "1.5" stops at the
    // point and is refused.
    long long frames = std::strtoll(text, &end, 10);
    if (end == text || frames < 0)
        return false;
    double rate = trackRate;
    if (*end == 'f')
        rate = FrameRateOfText(end);
    else if (*end != '\0')
        return false;
    // Covers a track without a usable frame rate: its plain counts have no meaning in seconds,
    // while counts that carry their own rate still work.
    if (!(rate > 0))
        return false;
    seconds = double(frames) / rate;
    return std::isfinite(seconds);
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)s[i]) != std::tolower((unsigned char)prefix[i]))
            return false;
    return true;
}

std::string TrimIsrcSpace(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The values of a property: the items of an array, or the single value of a simple property.
std::vector<std::string> PropertyValues(XmpDoc& xmp, const char* ns, const std::string& path,
                                        bool* present, bool* isArray) {
    std::vector<std::string> values;
    std::string value;
    std::uint32_t opts = 0;
    *present = xmp.Get(ns, path, value, &opts);
    *isArray = *present && XMP_IS_PROP_ARRAY(opts);
    if (!*present)
        return values;
    // A structure is reported as present but yields no values, since it is neither an array nor a
    // simple property.
    if (*isArray) {
        int n = xmp.CountArrayItems(ns, path);
        for (int i = 1; i <= n; ++i)
            if (xmp.GetItem(ns, path, i, value))
                values.push_back(value);
    } else if (XMP_IS_PROP_SIMPLE(opts)) {
        values.push_back(value);
    }
    return values;
}

bool FindIsrcInIdentifiers(XmpDoc& xmp, ProjectMetaTags& tags, const char* ns,
                           const std::string& path) {
    bool present = false, isArray = false;
    for (const auto& v : PropertyValues(xmp, ns, path, &present, &isArray)) {
        std::string t = TrimIsrcSpace(v);
        // The prefix with its space is five characters long, so "ISRC AB123" gives "AB123". A bare
        // "isrc " was trimmed to four characters before and does not match. The first match ends
        // the search.
        if (t.size() >= 5 && StartsWithNoCase(t, "isrc ")) {
            tags.isrc = ToolkitText(t.substr(5));
            return true;
        }
    }
    return false;
}

bool GetOwnInt64(XmpDoc& xmp, const std::string& itemPath, const char* fieldName,
                 std::int64_t& value) {
    return xmp.GetInt64(kOwnNamespaceUri, itemPath + "/quillcut:" + fieldName, value);
}

std::string JoinTrimmedItems(XmpDoc& xmp, const char* ns, const std::string& path) {
    std::string joined, item;
    int n = xmp.CountArrayItems(ns, path);
    for (int i = 1; i <= n; ++i) {
        if (!xmp.GetItem(ns, path, i, item))
            continue;
        // Blank items are skipped before the separator is added, so the items " a", "" and "b "
        // give "a, b" without a double comma.
        std::string t = TrimAsciiSpace(item);
        if (t.empty())
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += t;
    }
    return joined;
}

bool FirstItem(XmpDoc& xmp, const char* ns, const std::string& path, std::string& value) {
    // A property that exists but is not an array makes the count throw, so the read of the whole
    // packet ends there and does not treat the value as absent.
    return xmp.CountArrayItems(ns, path) > 0 && xmp.GetItem(ns, path, 1, value);
}

// The coloured markers of the own list, with their times in the list's time scale.
std::vector<MediaMarker> ReadOwnMarkers(XmpDoc& xmp, std::int64_t timeScale) {
    std::vector<MediaMarker> markers;
    std::string v;
    int n = xmp.CountArrayItems(kOwnNamespaceUri, "quillcut:Markers");
    markers.reserve(std::size_t(n));
    for (int i = 1; i <= n; ++i) {
        std::string P = "quillcut:Markers[" + std::to_string(i) + "]";
        MediaMarker m;
        if (xmp.Get(kOwnNamespaceUri, P + "/quillcut:name", v))
            m.name = v;
        if (xmp.Get(kOwnNamespaceUri, P + "/quillcut:comment", v))
            m.comment = v;
        // Any text that does not have the form of "#" and six more characters is ignored, and the
        // marker then stays without a colour.
        if (xmp.Get(kOwnNamespaceUri, P + "/quillcut:color", v) && v.size() == 7 && v[0] == '#') {
            auto hex = [&](size_t pos) {
                return std::uint32_t(std::strtol(v.substr(pos, 2).c_str(), nullptr, 16)) & 0xFF;
            };
            // Puts the bytes back into 0x00BBGGRR order, the reverse of AppendOwnMarker: "#112233"
            // gives 0x11, 0x22 << 8 and 0x33 << 16, together 0x00332211.
            m.color = hex(1) | hex(3) << 8 | hex(5) << 16;
            m.hasColor = true;
        }
        std::int64_t s = 0, d = 0;
        // With the usual scale of 1000000 a start of 1500 becomes 1.5 s, and a duration of 500
        // puts the end at 2.0 s. The sum for the end is formed in double, so large stored numbers
        // cannot overflow an integer.
        if (GetOwnInt64(xmp, P, "start", s))
            m.start = double(s) * 1000.0 / double(timeScale);
        if (GetOwnInt64(xmp, P, "duration", d))
            m.end = (double(s) + double(d)) * 1000.0 / double(timeScale);
        else
            m.end = m.start;
        markers.push_back(std::move(m));
    }
    return markers;
}

// The markers of every track of the dynamic-media schema, in track order, their times counted at
// the track's frame rate. A marker without a readable start time is left out.
std::vector<MediaMarker> ReadTrackMarkers(XmpDoc& xmp, bool ownPacket) {
    std::vector<MediaMarker> markers;
    std::string v;
    std::uint32_t opts = 0;
    // The form is tested here because CountArrayItems throws for a property that is not an array.
    // A foreign packet with an odd Tracks property then merely has no track markers, and the rest
    // of it is still read.
    if (!xmp.Get(NS_DM, "xmpDM:Tracks", v, &opts) || !XMP_IS_PROP_ARRAY(opts))
        return markers;
    int tracks = xmp.CountArrayItems(NS_DM, "xmpDM:Tracks");
    std::size_t unreadable = 0;
    for (int t = 1; t <= tracks; ++t) {
        std::string T = "xmpDM:Tracks[" + std::to_string(t) + "]";
        double rate = 0;
        // Only in an own packet does "f1000000" mean milliseconds; in a foreign one it is taken at
        // its word. Without a frame rate the value stays 0, and only markers whose times carry
        // their own rate can be read.
        if (xmp.Get(NS_DM, T + "/xmpDM:frameRate", v))
            rate = ownPacket && v == kEarlierChapterFrameRate ? 1000.0 : FrameRateOfText(v);
        std::string M = T + "/xmpDM:markers";
        if (!xmp.Get(NS_DM, M, v, &opts) || !XMP_IS_PROP_ARRAY(opts))
            continue;
        int n = xmp.CountArrayItems(NS_DM, M);
        for (int i = 1; i <= n; ++i) {
            std::string P = M + "[" + std::to_string(i) + "]";
            MediaMarker m;
            // The start is written straight into the marker. When it cannot be read the marker is
            // dropped and counted, and one warning after the loops covers them all.
            if (!xmp.Get(NS_DM, P + "/xmpDM:startTime", v) ||
                !FrameCountSeconds(v, rate, m.start)) {
                ++unreadable;
                continue;
            }
            double duration = 0;
            m.end = m.start;
            // A missing or unreadable duration is not an error: the end set one line above, equal
            // to the start, stays.
            if (xmp.Get(NS_DM, P + "/xmpDM:duration", v) && FrameCountSeconds(v, rate, duration))
                m.end = m.start + duration;
            if (xmp.Get(NS_DM, P + "/xmpDM:name", v))
                m.name = v;
            if (xmp.Get(NS_DM, P + "/xmpDM:comment", v))
                m.comment = v;
            markers.push_back(std::move(m));
        }
    }
    if (unreadable != 0)
        QC_LOG_WARNING("%zu XMP track markers without a readable start time are left out",
                       unreadable);
    return markers;
}

// A marker's start in whole milliseconds, within the clamp, for matching the two lists.
long long MatchKeyMs(double seconds) {
    double ms = seconds * 1000.0;
    if (std::isnan(ms))
        return 0;
    // Rounded and not truncated, because the two lists reach the same time by different divisions.
    // A result such as 1233.9999999 must give the same key as 1234.
    return std::llround(std::clamp(ms, -kMaxMarkerMs, kMaxMarkerMs));
}

// One list from the track markers and the own coloured markers: a track marker with the name and
// start (to the millisecond) of an own marker takes that marker's colour and times; own markers
// that no track marker matches follow the track markers.
std::vector<MediaMarker> MergeMarkers(std::vector<MediaMarker> track,
                                      std::vector<MediaMarker> own) {
    if (track.empty())
        return own;
    std::map<std::pair<std::string, long long>, std::vector<std::size_t>> byKey;
    // Filled from the back so that the last entry of each list is the earliest track marker. With
    // markers 0 and 1 sharing a name and start, the list is {1, 0}, and pop_back hands out 0
    // first, which pairs duplicates in their order.
    for (std::size_t i = track.size(); i-- > 0;)
        byKey[{track[i].name, MatchKeyMs(track[i].start)}].push_back(i);
    for (auto& o : own) {
        auto it = byKey.find({o.name, MatchKeyMs(o.start)});
        if (it == byKey.end() || it->second.empty()) {
            // May move the vector's storage, which is why the map holds indexes and not pointers.
            // The added marker is not entered in the map, so a later own marker with the same key
            // cannot merge into it.
            track.push_back(std::move(o));
            continue;
        }
        MediaMarker& t = track[it->second.back()];
        // Each track marker is used up by one own marker at most.
        it->second.pop_back();
        t.start = o.start;
        t.end = o.end;
        t.hasColor = o.hasColor;
        t.color = o.color;
        // The track's comment wins, and the own one only fills a gap.
        if (t.comment.empty())
            t.comment = std::move(o.comment);
    }
    return track;
}

void ReadPacket(XmpDoc& xmp, ProjectMetaTags& tags) {
    std::string v;
    std::int64_t timeScale = kDefaultTimeScale;
    // v is a scratch text shared by all reads below. An absent property leaves its field at the
    // record's default, so every assignment stands behind a successful read.
    if (xmp.Get(kOwnNamespaceUri, "quillcut:timeScale", v))
        timeScale = LeadingInt(v);
    // A scale of 0 or below would divide by zero or turn the times around; the writer's scale
    // stands then.
    if (timeScale <= 0)
        timeScale = kDefaultTimeScale;

    if (xmp.Get(NS_XMP, "xmp:CreatorTool", v))
        tags.encoder = v;
    if (xmp.GetLocalized(NS_DC, "dc:title", v))
        tags.title = v;
    if (xmp.GetLocalized(NS_DC, "dc:description", v))
        tags.description = v;
    if (FirstItem(xmp, NS_DC, "dc:creator", v))
        tags.author = v;
    {
        // The publishers are joined as they stand, with neither trimming nor removal of blanks,
        // unlike the keywords below.
        int n = xmp.CountArrayItems(NS_DC, "dc:publisher");
        if (n > 0) {
            std::string publisher;
            for (int i = 1; i <= n; ++i) {
                if (!xmp.GetItem(NS_DC, "dc:publisher", i, v))
                    continue;
                if (!publisher.empty())
                    publisher += ", ";
                publisher += v;
            }
            tags.publisher = publisher;
        }
    }
    if (xmp.CountArrayItems(NS_DC, "dc:subject") > 0)
        tags.keywords = JoinTrimmedItems(xmp, NS_DC, "dc:subject");
    if (FirstItem(xmp, NS_DC, "dc:date", v))
        tags.dateText = v;
    if (xmp.Get(NS_DC, "dc:format", v))
        tags.format = v;
    if (FirstItem(xmp, NS_DC, "dc:language", v))
        tags.language = v;
    // The second read happens only when the first finds nothing, so v holds the text of whichever
    // succeeded.
    if (xmp.GetLocalized(NS_RIGHTS, "xmpRights:UsageTerms", v) ||
        xmp.GetLocalized(NS_DC, "dc:rights", v))
        tags.copyright = v;

    // The Dublin Core identifiers are searched first, and the XMP ones only if those hold no ISRC.
    if (tags.isrc.empty() && !FindIsrcInIdentifiers(xmp, tags, NS_DC, "dc:identifier"))
        FindIsrcInIdentifiers(xmp, tags, NS_XMP, "xmp:Identifier");

    // Both properties are read in turn and the later one replaces the earlier, so xmp:Identifier
    // wins when both are present. The writer puts the same values in both.
    for (auto [ns, path] :
         {std::pair{NS_DC, "dc:identifier"}, std::pair{NS_XMP, "xmp:Identifier"}}) {
        std::uint32_t opts = 0;
        if (!xmp.Get(ns, path, v, &opts))
            continue;
        if (XMP_IS_PROP_ARRAY(opts))
            tags.identifiers = JoinTrimmedItems(xmp, ns, path);
        else if (XMP_IS_PROP_SIMPLE(opts))
            tags.identifiers = v;
    }

    XmpDateTime dt{};
    if (xmp.GetDate(NS_XMP, "xmp:CreateDate", dt)) {
        // To UTC: take the zone offset off the wall-clock time.
        std::tm tm{};
        tm.tm_year = dt.year - 1900;
        tm.tm_mon = dt.month - 1;
        tm.tm_mday = dt.day;
        tm.tm_hour = dt.hour;
        tm.tm_min = dt.minute;
        tm.tm_sec = dt.second;
        // timegm reads the fields as UTC whatever the zone of the process; the packet's own offset
        // is then taken off. For 15:45 at +02:00 that subtracts 7200 seconds and gives 13:45 UTC.
        std::time_t t = timegm(&tm);
        t -= std::time_t(dt.tzSign) * (dt.tzHour * 3600 + dt.tzMinute * 60);
        std::tm utc{};
        if (gmtime_r(&t, &utc)) {
            tags.creationTimeText =
                text::Format("%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                             utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
            tags.date =
                text::Format("%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
        }
    }

    if (xmp.Get(NS_DM, "xmpDM:videoFieldOrder", v))
        tags.fieldOrder = v;
    if (xmp.Get(NS_DM, "xmpDM:videoFrameSize/stDim:w", v))
        tags.width = ClampInt32(LeadingInt(v));
    if (xmp.Get(NS_DM, "xmpDM:videoFrameSize/stDim:h", v))
        tags.height = ClampInt32(LeadingInt(v));

    // Stays 1:1 when the packet gives no pixel ratio or one that is not positive, so the aspect
    // ratio then follows the frame size alone.
    std::int64_t pn = 1, pd = 1;
    if (xmp.Get(NS_DM, "xmpDM:videoPixelAspectRatio", v)) {
        size_t slash = v.find('/');
        if (slash != std::string::npos) {
            // Raising both parts to at least 1 keeps the products below positive, so their common
            // divisor cannot be 0.
            pn = std::clamp<std::int64_t>(LeadingInt(v.substr(0, slash)), 1, INT32_MAX);
            pd = std::clamp<std::int64_t>(LeadingInt(v.substr(slash + 1)), 1, INT32_MAX);
        } else {
            double x = std::atof(v.c_str());
            if (x > 0) {
                // A decimal ratio is turned into a fraction, for example 1.5 into 3/2, because the
                // aspect fields are integers.
                auto [n, d] = RationalApprox(x, 100000);
                pn = std::clamp<std::int64_t>(n, 1, INT32_MAX);
                pd = std::clamp<std::int64_t>(d, 1, INT32_MAX);
            }
        }
    }
    if (tags.width > 0 && tags.height > 0) {
        // The reverse of the step in BuildPacket: 720 * 64 = 46080 and 576 * 45 = 25920 share the
        // divisor 2880, which gives 16:9 again. The frame size must have been read before this.
        std::int64_t N = std::int64_t(tags.width) * pn, D = std::int64_t(tags.height) * pd;
        std::int64_t g = Gcd64(N, D);
        tags.aspectNumerator = ClampInt32(N / g);
        tags.aspectDenominator = ClampInt32(D / g);
    }

    if (xmp.Get(NS_DM, "xmpDM:videoFrameRate", v)) {
        // An unreadable rate comes back as 0 and is not stored, so the default stands.
        if (double rate = FrameRateOfText(v); rate > 0)
            tags.frameRate = rate;
    }
    // A rate that is negative, zero or beyond 32 bits is not a sample rate: the default stays.
    if (xmp.Get(NS_DM, "xmpDM:audioSampleRate", v)) {
        std::int64_t rate = LeadingInt(v);
        if (rate >= 1 && rate <= std::int64_t(UINT32_MAX))
            tags.sampleRate = std::uint32_t(rate);
    }
    if (xmp.Get(NS_DM, "xmpDM:audioChannelType", v)) {
        // Only these four labels set a channel count; any other label leaves the default.
        if (text::EqualsNoCase(v, "Mono"))
            tags.channels = 1;
        else if (text::EqualsNoCase(v, "Stereo"))
            tags.channels = 2;
        else if (text::EqualsNoCase(v, "5.1"))
            tags.channels = 6;
        else if (text::EqualsNoCase(v, "7.1"))
            tags.channels = 8;
    }

    std::string appId;
    // Must be known before the track markers are read, since it decides how the rate "f1000000" is
    // taken.
    bool ownPacket = xmp.Get(kOwnNamespaceUri, "quillcut:appId", appId) && appId == kApplicationId;
    tags.markers = MergeMarkers(ReadTrackMarkers(xmp, ownPacket), ReadOwnMarkers(xmp, timeScale));
}
} // namespace

bool InitXmpToolkit() {
    bool ok = false;
    try {
        ok = xmp_init();
    } catch (const std::exception&) {
        // If the start-up throws, the flag keeps the state of an earlier call, and that state is
        // returned.
        return g_XmpAvailable.load();
    }
    g_XmpAvailable = ok;
    return ok;
}

void TerminateXmpToolkit() {
    // The exchange reads and clears the flag in one step, so a second or simultaneous call does
    // not shut the toolkit down twice, and nothing happens if it was never started.
    if (g_XmpAvailable.exchange(false))
        xmp_terminate();
}

bool IsXmpAvailable() {
    return g_XmpAvailable.load();
}

std::string CXMPHelper::CreateXMP(const ProjectMetaTags& tags, const MediaMarker* markers,
                                  std::size_t markerCount) {
    // Stays empty when the toolkit is not available or the build fails. An empty text is the only
    // sign of failure the caller gets; the cause goes to the log.
    std::string result;
    if (!IsXmpAvailable())
        return result;
    try {
        result = BuildPacket(tags, markers, markerCount);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("%s", e.what());
    }
    return result;
}

ProjectMetaTags CXMPHelper::ParseXMPFromString(std::string_view packet) {
    ProjectMetaTags tags;
    if (!IsXmpAvailable() || packet.empty())
        return tags;
    // Runs before the toolkit sees the packet, so one that is too large, too deeply nested or too
    // rich in attributes is refused without being parsed.
    if (std::string refusal = CheckXmpPacketBounds(packet); !refusal.empty()) {
        QC_LOG_ERROR("XMP packet refused: %s", refusal.c_str());
        return tags;
    }
    try {
        XmpDoc xmp;
        xmp.Parse(packet);
        XmpDoc::RegisterOwnNamespace();
        ReadPacket(xmp, tags);
    } catch (const ToolkitError& e) {
        // A malformed packet must not stop the reader of the media file: the default record stands.
        QC_LOG_ERROR("%s", e.what());
        // The record may be half filled when the toolkit fails midway, so a fresh one is returned
        // in its place. Other exceptions fall to the handler below, which keeps what was read so
        // far.
        return ProjectMetaTags();
    } catch (const std::exception& e) {
        QC_LOG_ERROR("%s", e.what());
    }
    return tags;
}

EmbedResult EmbedXmpInOutput(const ProjectMetaTags& tags, const MediaMarker* markers,
                             std::size_t markerCount, IOutputTags* output) {
    EmbedResult result;
    if (!output)
        return result;
    // Built only after the output is known to exist. An empty packet leaves the output untouched
    // and the result at its defaults.
    std::string packet = CXMPHelper::CreateXMP(tags, markers, markerCount);
    if (packet.empty())
        return result;
    // The packet is UTF-8 and the property takes UTF-8: no code-page round trip that would garble
    // it.
    output->SetStringProperty("XMP", 0, packet);
    result.written = true;
    result.packet = std::move(packet);
    return result;
}

std::string CheckXmpPacketBounds(std::string_view packet) {
    // The size is tested first, so the copy and the scan below work on a bounded amount of data.
    if (packet.size() > kMaxXmpPacketBytes)
        return text::Format("the packet holds %zu bytes, more than %zu", packet.size(),
                            kMaxXmpPacketBytes);
    // Zero bytes are skipped, so that a UTF-16 or UTF-32 packet scans as its ASCII markup.
    std::string narrowed;
    if (packet.find('\0') != std::string_view::npos) {
        narrowed.reserve(packet.size());
        for (char c : packet)
            if (c != '\0')
                narrowed += c;
        // The view now points into narrowed, which is declared outside this block so that it lives
        // until the scan is done.
        packet = narrowed;
    }
    const std::size_t n = packet.size();
    auto skipPast = [&](std::size_t from, std::string_view end) {
        // A construct that is never closed skips to the end of the packet, which ends the scan.
        std::size_t e = packet.find(end, from);
        return e == std::string_view::npos ? n : e + end.size();
    };
    int depth = 0;
    std::size_t i = 0;
    // Walks from one "<" to the next and tracks the nesting depth without a real parse. Comments,
    // CDATA sections and processing instructions are jumped over because markup inside them opens
    // no elements. The two longer "<!" forms must be tested before the plain "<!".
    while ((i = packet.find('<', i)) != std::string_view::npos) {
        std::string_view rest = packet.substr(i);
        if (rest.starts_with("<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            i = skipPast(i + 2, "?>");
        } else if (rest.starts_with("<!")) {
            // A declaration ends at the first ">" outside its brackets and quotes.
            int brackets = 0;
            // In a declaration such as <!DOCTYPE a [<!ENTITY b "c>">]> the first ">" is quoted and
            // the second stands inside the brackets, so only the last one ends it.
            char quote = 0;
            for (++i; i < n; ++i) {
                char c = packet[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    brackets = std::max(brackets - 1, 0);
                } else if (c == '>' && brackets == 0) {
                    break;
                }
            }
            ++i;
        } else if (rest.starts_with("</")) {
            // Kept at 0 or above, so stray end tags cannot build up a credit that would let later
            // elements nest deeper than the limit.
            depth = std::max(depth - 1, 0);
            i = skipPast(i + 2, ">");
        } else {
            // A start tag: its attributes are the "=" outside quoted values.
            std::size_t attributes = 0;
            // Quotes are tracked so that signs inside values do not count: <a b="x>y" c="1=2"> has
            // two attributes and ends at its last ">".
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < n; ++j) {
                char c = packet[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++attributes;
                } else if (c == '>') {
                    break;
                }
            }
            if (attributes > kMaxXmpAttributesPerElement)
                return text::Format("an element holds more than %zu attributes",
                                    kMaxXmpAttributesPerElement);
            // An element closed by "/>" opens no level, and neither does a tag cut off by the end
            // of the packet. A depth equal to the limit is accepted; one more is refused.
            if (j < n && packet[j - 1] != '/' && ++depth > kMaxXmpNestingDepth)
                return text::Format("elements nest more than %d deep", kMaxXmpNestingDepth);
            i = j + 1;
        }
    }
    return {};
}

std::string FormatDecimal(double value, int decimals, bool trimZeros) {
    std::string g = text::Format("%g", value);
    if (decimals == -1)
        return g;
    decimals = std::clamp(decimals, 0, 60);
    // The %g form shows whether the value is very large or very small, and the digits are then
    // printed in the same style. So 1000000 with three decimals goes through "1.000e+06", not
    // "1000000.000".
    bool exponent = g.find('e') != std::string::npos;
    std::string s =
        exponent ? text::Format("%.*e", decimals, value) : text::Format("%.*f", decimals, value);
    if (!trimZeros)
        return s;
    // printf writes the decimal point of the current locale. Searching for a fixed "." would leave
    // the zeros in place where the point is a comma.
    const lconv* lc = std::localeconv();
    char point = (lc && lc->decimal_point && *lc->decimal_point) ? lc->decimal_point[0] : '.';
    auto trim = [point](std::string& t) {
        // Without a point the zeros belong to the number itself, and "100" must not become "1".
        if (t.find(point) == std::string::npos)
            return;
        while (!t.empty() && t.back() == '0')
            t.pop_back();
        // Removes the point left behind when all decimals were zeros: "30.000" becomes "30." and
        // then "30".
        while (!t.empty() && t.back() == point)
            t.pop_back();
    };
    if (!exponent) {
        trim(s);
        return s;
    }
    size_t e = s.find('e');
    if (e == std::string::npos)
        return s;
    // The zeros to trim stand before the exponent, so the parts are handled separately:
    // "1.000e+06" is split, trimmed to "1" and joined to "1e+06".
    std::string mantissa = s.substr(0, e);
    trim(mantissa);
    return mantissa + s.substr(e);
}

std::vector<std::string> SplitAtAny(std::string_view text, std::string_view separators) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // The loop also runs with start at the very end, as after a trailing separator; the piece
    // found there is empty and is dropped. "a,,b;" gives "a" and "b".
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string TrimAsciiSpace(std::string_view text) {
    size_t b = 0, e = text.size();
    // The cast keeps bytes above 127 out of the negative range, for which isspace is undefined.
    while (b < e && std::isspace((unsigned char)text[b]))
        ++b;
    while (e > b && std::isspace((unsigned char)text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

void RemoveLaterDuplicates(std::vector<std::string>& list) {
    std::vector<std::string> kept;
    kept.reserve(list.size());
    for (auto& s : list)
        if (std::find(kept.begin(), kept.end(), s) == kept.end())
            kept.push_back(std::move(s));
    list = std::move(kept);
}

std::int64_t Gcd64(std::int64_t a, std::int64_t b) {
    // Magnitudes in unsigned arithmetic, so INT64_MIN does not overflow.
    std::uint64_t x = a < 0 ? 0 - std::uint64_t(a) : std::uint64_t(a);
    std::uint64_t y = b < 0 ? 0 - std::uint64_t(b) : std::uint64_t(b);
    // For 9216 and 6480 the remainders are 2736, 1008, 720, 288, 144 and 0, so the result is 144.
    // If one argument is 0 the other's magnitude comes back, and 0 results only when both are 0.
    while (y != 0) {
        std::uint64_t t = x % y;
        x = y;
        y = t;
    }
    return std::int64_t(x);
}

std::pair<std::int64_t, std::int64_t> RationalApprox(double x, std::int64_t maxDen) {
    // Values beyond 2^53 have no fraction left to approximate (and would overflow the convergents).
    // Values past 64 bits saturate.
    if (!std::isfinite(x))
        return {0, 1};
    if (std::fabs(x) >= 9223372036854775808.0)
        return {x < 0 ? INT64_MIN : INT64_MAX, 1};
    if (std::fabs(x) >= 9007199254740992.0)
        return {std::int64_t(x), 1};
    if (maxDen < 1)
        maxDen = 1;
    // Builds the continued fraction of x, whose successive convergents h/k come ever closer. For
    // 1.75 the whole part is 1, the first step gives 2/1 and the next 7/4, which matches and ends
    // the loop. floor keeps the remainder f at 0 or above for negative values too.
    double a0 = std::floor(x);
    double f = x - a0;
    if (std::fabs(f) < 1e-12)
        return {std::int64_t(a0), 1};
    std::int64_t hPrev = 1, kPrev = 0;
    std::int64_t h = std::int64_t(a0), k = 1;
    double a = std::floor(1.0 / f);
    {
        std::int64_t h1 = std::int64_t(a) * h + hPrev, k1 = std::int64_t(a);
        // The convergent before the current one is always kept, since the recurrence needs it and
        // so does the fallback after the loop.
        hPrev = h;
        kPrev = k;
        h = h1;
        k = k1;
    }
    while (k <= maxDen) {
        if (std::fabs(double(h) / double(k) - x) < 1e-12)
            break;
        f = 1.0 / f - a;
        if (f <= 0)
            break;
        a = std::floor(1.0 / f);
        if (a > double(INT32_MAX))
            break; // the next convergent lies far beyond any allowed denominator
        std::int64_t hn = std::int64_t(a) * h + hPrev, kn = std::int64_t(a) * k + kPrev;
        hPrev = h;
        kPrev = k;
        h = hn;
        k = kn;
    }
    // The last step may overshoot the allowed denominator; the convergent before it is then the
    // result.
    if (k > maxDen) {
        h = hPrev;
        k = kPrev;
    }
    if (k == 0)
        return {h, 1};
    std::int64_t g = Gcd64(h, k);
    if (g > 1) {
        h /= g;
        k /= g;
    }
    return {h, k};
}

std::string EncodeToBase64(std::string_view bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes takes four characters, so the result fits without growing
    // again.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes. The casts to
        // unsigned stop bytes above 127 from spreading their sign over the other bits.
        std::uint32_t v = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) |
                          std::uint8_t(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over. The missing ones count as zero bits and their characters
    // become "=": "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i < bytes.size()) {
        std::uint32_t v = std::uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= std::uint8_t(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool DecodeFromBase64(std::string_view text, std::string& out) {
    out.clear();
    // acc gathers six bits per character and hands out a byte whenever eight are there. Old bits
    // fall off the top of the unsigned value, which does no harm because only the lowest ones are
    // still needed.
    std::uint32_t acc = 0;
    int bits = 0, pad = 0, count = 0;
    for (char c : text) {
        if (std::isspace((unsigned char)c))
            continue;
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            // Padding counts towards the length in groups of four but adds no bits. After the
            // first "=" only more padding and white space may follow.
            ++pad;
            ++count;
            continue;
        } else
            return false;
        if (pad)
            return false; // data after padding
        ++count;
        acc = (acc << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    // The length without white space must be a multiple of four, with at most two padding
    // characters. On failure out may already hold the bytes decoded so far, so callers must look
    // at the return value.
    return count % 4 == 0 && pad <= 2;
}

} // namespace qc::xmp
