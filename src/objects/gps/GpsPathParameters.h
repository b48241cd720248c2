#pragma once
// The declared settings of the GPS path object (their keys, kinds, defaults, ranges and texts).

#include <cstdint>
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

// What a frame reads of the settings, at the object's time (stored units: the line width, start
// and length in tenths, opacities 0..255, colours 0x00BBGGRR).
struct GpsFrameValues {
    std::int32_t mode = 0;
    bool stretch = false;
    double lineWidth = 20;
    double start = 0;
    double length = 1000;
    std::int32_t colorMode = 0;
    std::uint32_t color = 0x00FF00;
    double opacity = 255;
    std::uint32_t backColor = 0x00FF00;
    double backOpacity = 100;
    std::uint32_t colorFrom = 0x00FF00;
    double opacityFrom = 255;
    std::uint32_t colorTo = 0x0000FF;
    double opacityTo = 255;
    double offsetMarker = 0;
    std::int32_t positionType = 5;
    std::int32_t linesType = 0;
    std::int32_t textMode = 4;
    std::int32_t imageRes = 0;
    std::int32_t textType = 0;
    bool forceText = true;
    std::int32_t vertAlign = 100, horizAlign = 100;
    std::int32_t positionPrev = 0, positionNext = 0, positionAll = 0;
    std::uint32_t textColor = 0xFFFFFF;
    std::int32_t brush = 0;
    double contourWidth = 0;
    std::uint32_t contourColor = 0;
    std::uint32_t textBgColor = 0;
    double textBgOpacity = 255;
    bool mapCopyright = true;
    double mapScaleX = 100, mapScaleY = 100;
    double mapOffsetX = 0, mapOffsetY = 0;
};

// Every row in the order the object builds them (the font row is built by the object).
std::span<const qc::params::ParamDeclaration> GpsPathRows();
// The six rows of marker n (0 to 4), without their number: "GPSMarkerColor" and so on; each key is
// followed by the marker's digit when it is built. A row without a parent goes under the marker's
// enumeration; a row with one under that parent's row of the same marker.
std::vector<qc::params::ParamDeclaration> GpsMarkerRows(int marker);
// The marker whose enumeration a key is (0 to 4), or -1.
int MarkerOfEnumeration(std::string_view key);

} // namespace qc::gps
