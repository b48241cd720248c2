#pragma once
// GPX 1.1 documents: reading a document into a track set and writing tracks out as a document.
// Documents in the GPX 1.1 namespace and documents without a namespace are read; a document whose
// elements stand in another namespace (GPX 1.0 included) reads as empty. Entities of a DOCTYPE are
// not expanded.

#include <cstddef>
#include <string>

#include "formats/telemetry/TelemetryTrackSet.h"
#include "platform/win/BoundedFile.h"

namespace qc::formats {

constexpr const char* kGpx11Namespace = "http://www.topografix.com/GPX/1/1";
// Largest GPX document read.
constexpr fsutil::FileCap kGpxFileCap{std::uint64_t(256) << 20, "GPX document"};
// Deepest nesting of elements read (a GPX document with extensions has about eight levels).
constexpr int kMaxGpxDepth = 32;

// Reads the document into the set (cleared by the caller). False when the bytes are not a
// well-formed XML document with a document element, exceed kGpxFileCap or nest elements deeper
// than kMaxGpxDepth; true otherwise, even when nothing was found. At most kMaxTelemetryPoints
// points are kept (waypoints, then routes, then tracks); the rest are dropped. Throws
// std::invalid_argument for a time whose fraction is not a number.
bool ParseGPX(const std::string& bytes, TelemetryTrackSet& set);
// The document of the set's tracks (metadata time and name, track points with elevation, name,
// comment and extras); false when it cannot be written.
bool WriteGPX(const TelemetryTrackSet& set, const std::string& path);
std::string GpxDocumentText(const TelemetryTrackSet& set);

} // namespace qc::formats
