// The settings of the GPS path object: one declaration per row, in the order they are built. The
// markers' six rows each are made from templates after their enumeration (GpsMarkerRows), and the
// text font is built by the object.

#include "objects/gps/GpsPathParameters.h"

#include <array>

namespace qc::gps {

using namespace qc::params;

namespace {

// The six rows of a marker; the parent of a template without one is the marker's enumeration.
constexpr ParamDeclaration kMarkerRows[] = {
    KeyedColour("GPSMarkerColor", 0x0000FF).TextKey("GPSPath.MarkerColor", "Marker color"),
    Keyed("GPSMarkerOpacity", 255)
        .Range(0, 255)
        .Edit(7)
        .Texts(26084, "Opacity")
        .Under("GPSMarkerColor"),
    KeyedReal("GPSMarkerSize", 12)
        .Range(1, 1000)
        .ShownDivider(1)
        .Divider(10, 10)
        .Edit(7)
        .Flags(1024)
        .Unit("px")
        .TextKey("GPSPath.MarkerSize", "Marker size"),
    KeyedColour("GPSStrokeColor", 0xEEEEEE).TextKey("GPSPath.StrokeColor", "Stroke color"),
    Keyed("GPSStrokeOpacity", 255)
        .Range(0, 255)
        .Edit(7)
        .Texts(26084, "Opacity")
        .Under("GPSStrokeColor"),
    KeyedReal("GPSStrokeSize", 2)
        .Range(0, 100)
        .ShownDivider(1)
        .Divider(10, 10)
        .Edit(7)
        .Flags(1024)
        .Unit("px")
        .TextKey("GPSPath.StrokeSize", "Stroke size"),
};
constexpr std::array<std::uint32_t, 5> kMarkerColors = {0x0000FF, 0xFFFF00, 0x00FFFF, 0x00C0FF,
                                                        0x00C0FF};

} // namespace

std::vector<ParamDeclaration> GpsMarkerRows(int marker) {
    std::vector<ParamDeclaration> rows(std::begin(kMarkerRows), std::end(kMarkerRows));
    rows[0].defaultValue = kMarkerColors[std::size_t(marker) % kMarkerColors.size()];
    if (marker == 4) {
        // The lines name their colour and size as lines.
        rows[0].textKey = nullptr;
        rows[0].textId = 27805;
        rows[2].textKey = nullptr;
        rows[2].textId = 27858;
        rows[2].defaultValue = 6;
        rows[5].defaultValue = 0;
    }
    return rows;
}

int MarkerOfEnumeration(std::string_view key) {
    if (key == "GPSPositionPrev")
        return 0;
    if (key == "GPSPositionNext")
        return 1;
    if (key == "GPSPositionType")
        return 2;
    if (key == "GPSPositionAll")
        return 3;
    if (key == "GPSLinesType")
        return 4;
    return -1;
}

} // namespace qc::gps
