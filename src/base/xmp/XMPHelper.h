#pragma once
// XMP packets of media files: the writer turns a meta-tag record and a marker list into one
// serialised packet (UTF-8), the reader fills a record from a packet. Both go through the XMP
// toolkit (exempi), which the start-up initialises once; while it is not ready no packet is written
// and no packet is read.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/thumbnail/FitSize.h"
#include "base/xmp/ProjectMetaTags.h"

namespace qc::xmp {

// The program's own namespace and the values it writes into it.
extern const char* const kOwnNamespaceUri;
extern const char* const kOwnNamespacePrefix; // "quillcut"
extern const char* const kApplicationId;      // "uuid:..." fixed for the program
extern const char* const kVendorName;
extern const char* const kVendorHome;

// Toolkit life cycle (called by the shared-services start-up and shut-down). Init stores its result
// in the XMP-available flag; a failure leaves the flag false.
bool InitXmpToolkit();
void TerminateXmpToolkit();
bool IsXmpAvailable();

using thumbnail::FitSizeKeepingAspect;

// Bounds of a packet from outside, checked before it reaches the toolkit (whose parser recurses
// once per nested element and compares every attribute of an element with the others). Standard
// packets stay far below them; the size leaves room for the largest thumbnail the writer embeds.
constexpr std::size_t kMaxXmpPacketBytes = 128u << 20;
constexpr int kMaxXmpNestingDepth = 256;
constexpr std::size_t kMaxXmpAttributesPerElement = 1024;

// Empty when the packet lies within the bounds; otherwise what it exceeds.
std::string CheckXmpPacketBounds(std::string_view packet);

class CXMPHelper {
public:
    // The serialised packet; empty when the toolkit is not ready or the work failed.
    static std::string CreateXMP(const ProjectMetaTags& tags, const MediaMarker* markers,
                                 std::size_t markerCount);
    // A record with the empty defaults filled from the packet. A packet past the bounds above, or
    // one the toolkit rejects (not XML, a property of the wrong form, a bad date or number), gives
    // the default record. The markers are those of the tracks of the dynamic-media schema (the
    // chapter track the writer makes, or the tracks of another program) with the colours of the
    // own list; own markers that no track holds follow them.
    static ProjectMetaTags ParseXMPFromString(std::string_view packet);
};

struct EmbedResult {
    bool written = false;
    std::string packet;
};
// Creates the packet and sets it on the output object as the string property "XMP" (index 0).
EmbedResult EmbedXmpInOutput(const ProjectMetaTags& tags, const MediaMarker* markers,
                             std::size_t markerCount, IOutputTags* output);

// x printed with "%g" when decimals is -1; otherwise fixed (or exponent form when "%g" used one)
// with that many decimals, trailing zeros and a trailing decimal point removed when trimZeros is
// set.
std::string FormatDecimal(double value, int decimals, bool trimZeros);

// List helpers of the identifier and keyword texts.
std::vector<std::string> SplitAtAny(std::string_view text, std::string_view separators);
std::string TrimAsciiSpace(std::string_view text);
void RemoveLaterDuplicates(std::vector<std::string>& list);
std::int64_t Gcd64(std::int64_t a, std::int64_t b);
// Continued-fraction approximation with a denominator of at most maxDen, reduced.
std::pair<std::int64_t, std::int64_t> RationalApprox(double x, std::int64_t maxDen);

// Base64 (RFC 4648, with padding) as the thumbnail image is embedded.
std::string EncodeToBase64(std::string_view bytes);
// Decodes Base64, ignoring white space; false on any other character or a bad length.
bool DecodeFromBase64(std::string_view text, std::string& out);

} // namespace qc::xmp
