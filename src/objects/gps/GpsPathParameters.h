#pragma once
// The declared settings of the GPS path object (their keys, kinds, defaults, ranges and texts).

#include <span>
#include <string_view>
#include <vector>

#include "model/params/ParamDeclaration.h"

namespace qc::gps {

inline constexpr const char* kGpsDataCategory = "GPSPathDataSettings";
inline constexpr const char* kGpsMapCategory = "GPSPathBgSettings";
inline constexpr const char* kGpsLineCategory = "GPSPathLineSettings";
inline constexpr const char* kGpsMarkerCategory = "GPSPathmarkerSettings";
inline constexpr const char* kGpsTextCategory = "GPSPathTextSettings";
inline constexpr const char* kGpsTextFontKey = "GPSPathTextFont";

// Every row in the order the object builds them (the font row is built by the object).
std::span<const qc::params::ParamDeclaration> GpsPathRows();
// The six rows of marker n (0 to 4), without their number: "GPSMarkerColor" and so on; each key is
// followed by the marker's digit when it is built. A row without a parent goes under the marker's
// enumeration; a row with one under that parent's row of the same marker.
std::vector<qc::params::ParamDeclaration> GpsMarkerRows(int marker);
// The marker whose enumeration a key is (0 to 4), or -1.
int MarkerOfEnumeration(std::string_view key);

} // namespace qc::gps
