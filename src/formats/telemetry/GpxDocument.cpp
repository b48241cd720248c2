/*
 * Turns GPX text into a TelemetryTrackSet and prints the tracks of such a set as GPX again.
 * ParseGPX checks size, well-formedness and nesting depth, then hands the parsed document to
 * GpxReader, which takes metadata first and then waypoints, routes and tracks, all drawing on one
 * allowance of points. Once the points are in, each segment is normalised, so a stored coordinate
 * has meaning only together with its segment's scale. GpxDocumentText undoes that scaling while it
 * builds the output, and WriteGPX puts the text into a file.
 */
#include "formats/telemetry/GpxDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "platform/media/core/FileUtil.h"
#include "platform/win/Log.h"

namespace qc::formats {

namespace {

// Gives trk for gpx:trk, and the whole name where there is no colon. The result points into the
// argument's characters and must not outlive them.
std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The namespace an element's name stands in, from the declarations in force where it stands.
std::string NamespaceOf(pugi::xml_node node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    // pugixml does not resolve namespaces, so the declaration is looked up by hand: gpx:trk needs
    // the attribute xmlns:gpx, a plain trk needs xmlns.
    const std::string attribute =
        colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
    // Climbing from the element itself makes the nearest declaration win over outer ones. A prefix
    // declared nowhere falls through and counts as no namespace.
    for (pugi::xml_node n = node; n; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attribute.c_str()))
            return a.value();
    return {};
}

// The text of all descendants run together (a node's string value).
std::string TextOf(pugi::xml_node node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        return node.value();
    std::string text;
    for (pugi::xml_node child : node.children())
        text += TextOf(child);
    return text;
}

double ToDouble(const std::string& text) {
    // The decimal point is "." whatever the user's locale.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    // The end of the number is not asked for, so text after it is ignored and text without a
    // number gives 0: 12.5m reads as 12.5, abc as 0.
    return strtod_l(text.c_str(), nullptr, c);
}

// The shortest text that reads back as the same value, with "." as the decimal point.
template <class T> const char* Number(char (&buffer)[64], T value) {
    // Only 63 of the 64 characters are offered, so that the terminator fits. The result is the
    // caller's buffer, so the text lasts until its next use.
    const auto end = std::to_chars(buffer, buffer + 63, value).ptr;
    *end = '\0';
    return buffer;
}

std::string ChildName(pugi::xml_node node) {
    return node.type() == pugi::node_element ? node.name() : "#text";
}

void Join(std::map<std::string, std::string>& map, const std::string& key,
          const std::string& text) {
    std::string& entry = map[key];
    entry = entry.empty() ? text : entry + ", " + text;
}

std::size_t ChildCount(pugi::xml_node node) {
    std::size_t n = 0;
    for ([[maybe_unused]] pugi::xml_node c : node.children())
        ++n;
    return n;
}

// Flattens an element into named texts. A child with more than one node inside is entered and
// leaves no key itself; other children give their name and text, with bare text under #text. A
// link with an href and one text child thus yields the keys href and text. Repeated keys are
// joined with commas, empty texts left out.
void ReadElementMap(pugi::xml_node node, std::map<std::string, std::string>& map) {
    if (node.type() == pugi::node_element) {
        const std::string href = node.attribute("href").value();
        if (!href.empty())
            Join(map, "href", href);
    }
    for (pugi::xml_node child : node.children()) {
        if (ChildCount(child) > 1) {
            ReadElementMap(child, map);
            continue;
        }
        const std::string name = ChildName(child), text = TextOf(child);
        if (!name.empty() && !text.empty())
            Join(map, name, text);
    }
}

// The deepest element's level (the document element is 1), found without recursion; stops counting
// past kMaxGpxDepth.
int ElementDepth(pugi::xml_node document) {
    int depth = 0, deepest = 0;
    pugi::xml_node node = document.first_child();
    // The loop stops at the first element that is too deep, so the result is at most kMaxGpxDepth
    // + 1 however deep the document goes.
    while (node && deepest <= kMaxGpxDepth) {
        if (node.type() == pugi::node_element)
            deepest = std::max(deepest, depth + 1);
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            ++depth;
            continue;
        }
        // With no child to enter, climb to the nearest ancestor that has a next sibling; arriving
        // at the document itself means that everything has been visited.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == document)
                return deepest;
        }
        if (node)
            node = node.next_sibling();
    }
    return deepest;
}

// Fills one set from one document and refers to both, so they must outlive it. Read first settles
// which namespace counts; Matches, and through it All, First and Children, depend on that choice.
class GpxReader {
public:
    GpxReader(pugi::xml_document& doc, TelemetryTrackSet& set) : m_doc(doc), m_set(set) {}

    void Read(pugi::xml_node root) {
        // GPX 1.1 when a "gpx" element stands in its namespace, else elements without one.
        m_ns.clear();
        m_namespaced = false;
        // A gpx element anywhere in the document settles it, not just the root. If none stands in
        // the GPX 1.1 namespace, m_ns stays empty and Matches turns down elements of other
        // namespaces.
        Walk(m_doc, [&](pugi::xml_node n) {
            if (!m_namespaced && LocalName(n.name()) == "gpx" && NamespaceOf(n) == kGpx11Namespace)
                m_namespaced = true;
        });
        if (m_namespaced)
            m_ns = kGpx11Namespace;
        m_set.creator = root.attribute("creator").value();
        // Assigned here and only raised to true by ReadMetadata, so this has to come before it.
        m_set.hasMetadata = !m_set.creator.empty();
        if (pugi::xml_node metadata = First("metadata"))
            ReadMetadata(metadata);
        for (pugi::xml_node wpt : All("wpt"))
            ReadPoint(wpt, m_set.waypoints);
        for (pugi::xml_node rte : All("rte")) {
            TelemetryRoute route;
            for (pugi::xml_node pt : Children(rte, "rtept"))
                ReadPoint(pt, route.segment);
            // A route can be empty for want of usable points or because the cap was already
            // reached; either way it is left out together with its name.
            if (route.segment.points.empty())
                continue;
            ReadListProperties(rte, route.name, route.desc, route.extras, "rtept");
            m_set.routes.push_back(std::move(route));
        }
        for (pugi::xml_node trk : All("trk")) {
            TelemetryTrack track;
            for (pugi::xml_node seg : Children(trk, "trkseg")) {
                TelemetrySegment segment;
                for (pugi::xml_node pt : Children(seg, "trkpt"))
                    ReadPoint(pt, segment);
                if (!segment.points.empty())
                    track.segments.push_back(std::move(segment));
            }
            if (track.segments.empty())
                continue;
            ReadListProperties(trk, track.name, track.desc, track.extras, "trkseg");
            m_set.tracks.push_back(std::move(track));
        }
        // A scale covers a whole segment, so this waits until the points are in. Times of 10:00:00
        // and 10:01:30.250 become 0 and 90250 milliseconds, with the first as the minimum.
        NormaliseSegment(m_set.waypoints);
        for (TelemetryRoute& route : m_set.routes)
            NormaliseSegment(route.segment);
        std::size_t segments = 0;
        for (TelemetryTrack& track : m_set.tracks)
            for (TelemetrySegment& segment : track.segments) {
                NormaliseSegment(segment);
                ++segments;
            }
        m_set.multiSegment = segments > 1;
    }
    // Points past kMaxTelemetryPoints that were not kept.
    std::size_t Dropped() const { return m_dropped; }

private:
    template <class F> static void Walk(pugi::xml_node node, const F& f) {
        for (pugi::xml_node child : node.children())
            if (child.type() == pugi::node_element) {
                // The element is handed over before its children, which gives All its document
                // order.
                f(child);
                Walk(child, f);
            }
    }
    bool Matches(pugi::xml_node n, std::string_view local) const {
        // The name is compared first, as finding the namespace takes a climb through the
        // ancestors.
        return n.type() == pugi::node_element && LocalName(n.name()) == local &&
               NamespaceOf(n) == m_ns;
    }
    // "//prefix:name": every matching element of the document, in document order.
    std::vector<pugi::xml_node> All(std::string_view local) const {
        std::vector<pugi::xml_node> out;
        Walk(m_doc, [&](pugi::xml_node n) {
            if (Matches(n, local))
                out.push_back(n);
        });
        return out;
    }
    pugi::xml_node First(std::string_view local) const {
        const auto all = All(local);
        return all.empty() ? pugi::xml_node() : all.front();
    }
    // "./prefix:name": the matching children.
    std::vector<pugi::xml_node> Children(pugi::xml_node parent, std::string_view local) const {
        std::vector<pugi::xml_node> out;
        for (pugi::xml_node n : parent.children())
            if (Matches(n, local))
                out.push_back(n);
        return out;
    }

    void ReadMetadata(pugi::xml_node metadata) {
        for (pugi::xml_node child : metadata.children()) {
            const std::string_view local = LocalName(child.name());
            // Points at the field this child filled, so that one check at the end of the loop can
            // set hasMetadata. A time is a number and sets the flag itself, with 0 standing for no
            // time.
            std::string* text = nullptr;
            if (local == "link") {
                std::map<std::string, std::string> map;
                ReadElementMap(child, map);
                if (!map.empty()) {
                    m_set.link = map["href"];
                    if (!m_set.link.empty() && !map["text"].empty())
                        m_set.link += " " + map["text"];
                }
                text = &m_set.link;
            } else if (local == "name") {
                m_set.name = TextOf(child);
                text = &m_set.name;
            } else if (local == "desc") {
                m_set.desc = TextOf(child);
                text = &m_set.desc;
            } else if (local == "author") {
                std::map<std::string, std::string> map;
                ReadElementMap(child, map);
                if (!map.empty()) {
                    m_set.author = map["name"];
                    if (!map["href"].empty())
                        m_set.author += " [" + map["href"] + "]";
                } else {
                    m_set.author = TextOf(child);
                }
                text = &m_set.author;
            } else if (local == "copyright") {
                m_set.copyright = TextOf(child);
                text = &m_set.copyright;
            } else if (local == "time") {
                m_set.metadataTime =
                    std::uint64_t(ParseUtcTimestamp(TextOf(child), "%Y-%m-%dT%H:%M:%S"));
                if (m_set.metadataTime != 0)
                    m_set.hasMetadata = true;
            }
            if (text && !text->empty())
                m_set.hasMetadata = true;
        }
    }

    void ReadPoint(pugi::xml_node element, TelemetrySegment& segment) {
        pugi::xml_attribute lat = element.attribute("lat"), lon = element.attribute("lon");
        // Tested before the cap, so that a point without both coordinates neither uses up the
        // allowance nor counts as dropped.
        if (!lat || !lon)
            return;
        if (m_points == kMaxTelemetryPoints) {
            ++m_dropped;
            return;
        }
        ++m_points;
        TelemetryPoint p;
        p.lat = ToDouble(lat.value());
        p.lon = ToDouble(lon.value());
        for (pugi::xml_node child : element.children()) {
            const std::string local(child.type() == pugi::node_element ? LocalName(child.name())
                                                                       : "");
            const std::string text = TextOf(child);
            if (local == "ele") {
                p.ele = ToDouble(text);
                m_set.dataFlags |= kTelemetryHasElevation;
            } else if (local == "time") {
                p.time = std::uint64_t(ParseUtcTimestamp(text, "%Y-%m-%dT%H:%M:%S"));
            } else if (local == "name") {
                p.name = text;
            } else if (local == "cmt") {
                p.cmt = text;
            } else {
                // emplace leaves an existing key alone, so the first of two velocity elements
                // stays, unlike in Join. For the same reason an extension value does not replace a
                // child of the same name read before it. Bare text gets an empty key, which the
                // writer skips.
                p.extras.emplace(local, text);
                if (local == "velocity")
                    m_set.dataFlags |= kTelemetryHasVelocity;
                // The values of an extensions block are also kept by their own names
                // ("speed", "speed3d", ...), as a point's own children are.
                if (local == "extensions")
                    for (pugi::xml_node item : child.children())
                        if (item.type() == pugi::node_element)
                            p.extras.emplace(LocalName(item.name()), TextOf(item));
            }
        }
        segment.points.push_back(std::move(p));
    }

    // The children other than the point or segment elements; only in the GPX 1.1 namespace.
    void ReadListProperties(pugi::xml_node element, std::string& name, std::string& desc,
                            std::map<std::string, std::string>& map,
                            std::string_view excluded) const {
        if (!m_namespaced)
            return;
        for (pugi::xml_node child : element.children()) {
            if (child.type() != pugi::node_element || NamespaceOf(child) != kGpx11Namespace ||
                std::string_view(child.name()) == excluded)
                continue;
            // Simple elements other than name and desc have their text keyed #text, so a cmt of
            // nice and a number of 7 share one entry, "nice, 7".
            const std::string_view local = LocalName(child.name());
            if (local == "name")
                name = TextOf(child);
            else if (local == "desc")
                desc = TextOf(child);
            else
                ReadElementMap(child, map);
        }
    }

    pugi::xml_document& m_doc;
    TelemetryTrackSet& m_set;
    std::string m_ns;
    bool m_namespaced = false;
    // Counted over waypoints, routes and tracks together, so the cap holds for the set as a whole.
    std::size_t m_points = 0, m_dropped = 0;
};

} // namespace

bool ParseGPX(const std::string& bytes, TelemetryTrackSet& set) {
    if (bytes.size() > kGpxFileCap.maxBytes)
        return false;
    // The lists are appended to, not emptied. A refused document changes nothing in the set but
    // these flags, as the reader is the first to touch the rest; an exception for a bad time can
    // leave the set partly filled.
    set.dataFlags = 0;
    pugi::xml_document doc;
    // Default parsing: no DOCTYPE entities, white-space-only text dropped.
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default))
        return false;
    pugi::xml_node root = doc.document_element();
    if (!root)
        return false;
    // The reader's walks recurse once per level: a document nested deeper than any GPX is refused
    // before they run (the parser and this measure do not recurse).
    if (const int depth = ElementDepth(doc); depth > kMaxGpxDepth) {
        QC_LOG_ERROR("GPX document refused: elements nested %d levels deep, more than %d", depth,
                     kMaxGpxDepth);
        return false;
    }
    GpxReader reader(doc, set);
    reader.Read(root);
    // Losing points is no failure: the caller gets true and the points that were kept.
    if (reader.Dropped())
        QC_LOG_WARNING("GPX document: %zu points past the first %zu dropped", reader.Dropped(),
                       kMaxTelemetryPoints);
    return true;
}

std::string GpxDocumentText(const TelemetryTrackSet& set) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node gpx = doc.append_child("gpx");
    gpx.append_attribute("xmlns") = kGpx11Namespace;
    if (!set.creator.empty())
        gpx.append_attribute("creator") = set.creator.c_str();
    if (set.hasMetadata) {
        pugi::xml_node metadata = gpx.append_child("metadata");
        if (set.metadataTime != 0) {
            // Milliseconds are cut to whole seconds: 1622534400000 is written as
            // 2021-06-01T08:00:00Z. A time that cannot be converted is left out.
            const std::time_t seconds = std::time_t(set.metadataTime / 1000);
            std::tm tm{};
            char text[32];
            if (gmtime_r(&seconds, &tm) &&
                std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm))
                metadata.append_child("time").text() = text;
        }
        if (!set.name.empty())
            metadata.append_child("name").text() = set.name.c_str();
    }
    // Keys of extras become element names, and pugixml writes names as they are, so an empty key
    // or one with a space would make the document malformed. The casts keep bytes above 127 in the
    // range the ctype functions accept.
    auto validName = [](const std::string& key) {
        if (key.empty() || !(std::isalpha((unsigned char)key[0]) || key[0] == '_'))
            return false;
        for (char c : key)
            if (!(std::isalnum((unsigned char)c) || c == '_' || c == '-' || c == '.'))
                return false;
        return true;
    };
    // One buffer serves all numbers, since pugixml copies each text before the next is formatted.
    char number[64];
    for (const TelemetryTrack& track : set.tracks) {
        pugi::xml_node trk = gpx.append_child("trk");
        for (const TelemetrySegment& segment : track.segments) {
            pugi::xml_node seg = trk.append_child("trkseg");
            for (const TelemetryPoint& p : segment.points) {
                pugi::xml_node pt = seg.append_child("trkpt");
                pt.append_attribute("lat") =
                    Number(number, DenormaliseValue(p.lat, segment.latScale));
                pt.append_attribute("lon") =
                    Number(number, DenormaliseValue(p.lon, segment.lonScale));
                if (p.ele)
                    pt.append_child("ele").text() =
                        Number(number, float(DenormaliseValue(*p.ele, segment.eleScale)));
                if (!p.name.empty())
                    pt.append_child("name").text() = p.name.c_str();
                if (!p.cmt.empty())
                    pt.append_child("cmt").text() = p.cmt.c_str();
                for (const auto& [key, value] : p.extras)
                    if (validName(key))
                        pt.append_child(key.c_str()).text() = value.c_str();
            }
        }
    }
    std::ostringstream out;
    // Numbers were formatted above; the writer's own text needs no locale.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

bool WriteGPX(const TelemetryTrackSet& set, const std::string& path) {
    // Exceptions from building the text or from writing it end as false, like a negative result of
    // the write.
    try {
        return media::WriteFileAtomically(path, GpxDocumentText(set)) >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qc::formats
