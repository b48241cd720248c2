// The settings of the GPS path object: one declaration per row, in the order they are built. The
// markers' six rows each are made from templates after their enumeration (GpsMarkerRows), and the
// text font is built by the object.

#include "objects/gps/GpsPathParameters.h"

#include <array>

namespace qc::gps {

using namespace qc::params;

namespace {

constexpr ParamChoice kAddVideosFrom[] = {ChoiceKey("TelemetryControl.AddParent", 0),
                                          ChoiceKey("TelemetryControl.AddChild", 1),
                                          ChoiceKey("TelemetryControl.AddNone", 2)};
constexpr ParamChoice kPathModes[] = {ChoiceKey("GPSPath.ModePath", 0),
                                      ChoiceKey("GPSPath.ModeEle1", 1),
                                      ChoiceKey("GPSPath.ModeEle2", 2)};
constexpr ParamChoice kColorModes[] = {ChoiceId(26286, 0), ChoiceKey("GPSPath.ColorTime", 1),
                                       ChoiceKey("GPSPath.ColorElevation", 2)};
constexpr ParamChoice kShapes[] = {ChoiceId(28641, 0), ChoiceId(27826, 1), ChoiceId(27827, 2),
                                   ChoiceId(27828, 3), ChoiceId(27829, 4)};
constexpr ParamChoice kCurrentShapes[] = {ChoiceId(28641, 0), ChoiceId(27826, 1),
                                          ChoiceId(27827, 2), ChoiceId(27828, 3),
                                          ChoiceId(27829, 4), ChoiceKey("GPSPath.UseDirection", 5)};
constexpr ParamChoice kLines[] = {ChoiceId(28641, 0), ChoiceId(26746, 7), ChoiceId(26747, 6),
                                  ChoiceId(27485, 8)};
constexpr ParamChoice kTextModes[] = {
    ChoiceId(28641, 0), ChoiceKey("GPSPath.TextAll", 1), ChoiceKey("GPSPath.TextAllVisible", 2),
    ChoiceKey("GPSPath.TextOne", 3), ChoiceKey("GPSPath.TextBoth", 4)};
constexpr ParamChoice kTextTypes[] = {ChoiceKey("GPSPath.TextNamesOnly", 0),
                                      ChoiceKey("GPSPath.TextCmtOnly", 1),
                                      ChoiceKey("GPSPath.TextNamesAndCmt", 2)};
constexpr ParamChoice kVertAligns[] = {ChoiceId(26279, 2), ChoiceId(26280, 1), ChoiceId(26281, 0),
                                       ChoiceKey("GPSPath.TopBottom", 100),
                                       ChoiceKey("GPSPath.BottomTop", 101)};
constexpr ParamChoice kHorizAligns[] = {ChoiceId(26277, 0), ChoiceId(26276, 1), ChoiceId(26275, 2),
                                        ChoiceKey("GPSPath.RightLeft", 101),
                                        ChoiceKey("GPSPath.LeftRight", 100)};
constexpr ParamChoice kBrushes[] = {ChoiceId(28153, 0), ChoiceId(28154, 1)};

constexpr ParamDeclaration Opacity(const char* key, const char* parent, std::int32_t value) {
    return Keyed(key, value).Range(0, 255).Edit(7).Texts(26084, "Opacity").Under(parent);
}

constexpr ParamDeclaration kRows[] = {
    // GPS path data settings
    Category(kGpsDataCategory).TextKey("GPSPath.DataSettings", "GPS path data settings"),
    Choice("GPSResources", -1).TextKey("GPSPath.Resource", "Telemetry resource").Expanded(),
    Choice("GPSDataType", -1).Texts(20301, "Type").Under("GPSResources"),
    Choice("GPSTrackNum", -1).TextKey("Telemetry.ShowTrack", "Select track").Under("GPSResources"),
    Choice("GPSSegmentNum", -1)
        .TextKey("Telemetry.ShowSegment", "Select segment")
        .Under("GPSResources"),
    Choice("TelemetryCtrlVideos", -1).TextKey("TelemetryControl.VideoList", "Sync to video"),
    Choice("TelemetryAddVideos", 2)
        .TextKey("TelemetryControl.AddFrom", "Add videos from")
        .Choices(kAddVideosFrom)
        .Under("TelemetryCtrlVideos"),
    Switch("GPSUseParent", false)
        .TextKey("GPSPath.UseParent", "Use parent widget settings")
        .Under("TelemetryCtrlVideos"),
    Switch("GPSWholePath", false)
        .TextKey("GPSPath.WholePath", "Always show whole path")
        .Under("TelemetryCtrlVideos"),
    DeclareRow("TelemetryVideoDuration", kParamText, 0)
        .Texts(26324, "Video duration")
        .Flags(4)
        .Under("TelemetryCtrlVideos"),
    Button("Link2Maps", 1).TextKey("GPSPath.Links", "Get links to..."),

    // Map settings
    Category(kGpsMapCategory).TextKey("GPSPath.BgMapSettings", "Map settings"),
    Choice("GPXMapType", 0).TextKey("GPSPath.MapType", "Map type"),
    DeclareRow("GPXMapURL", kParamText, 0).TextKey("GPSPath.URL", "Url").Under("GPXMapType"),
    DeclareRow("GPXAPIKey", kParamText, 0)
        .TextKey("GPSPath.APIKey", "API key")
        .Secret()
        .Under("GPXMapType"),
    Switch("GPXAddCopyright", true)
        .TextKey("GPSPath.AddCopyright", "Add copyright info to image")
        .Under("GPXMapType"),
    DeclareRow("GPXCopyright", kParamText, 0).Caption("\xC2\xA9").Under("GPXMapURL"),
    Button("DownloadMaps", 1).TextKey("GPSPath.Download", "Download map image"),
    Choice("GPSImageRes", 0)
        .TextKey("GPSPath.ImageRes", "Show background image")
        .Into<&GpsFrameValues::imageRes>(),
    Switch("GPXAddCopyrightBG", true)
        .TextKey("GPSPath.ShowCopyright", "Show copyright info")
        .Under("GPSImageRes")
        .Into<&GpsFrameValues::mapCopyright>(),
    KeyedReal("GPSBgMapScaleX", 100)
        .Range(1, 500)
        .Divider(100, 10)
        .Edit(1)
        .Flags(4)
        .Unit("%")
        .Texts(28190, "Scale x")
        .Under("GPSImageRes")
        .Into<&GpsFrameValues::mapScaleX>(),
    KeyedReal("GPSBgMapScaleY", 100)
        .Range(1, 500)
        .Divider(100, 10)
        .Edit(1)
        .Flags(4)
        .Unit("%")
        .Texts(28191, "Scale y")
        .Under("GPSImageRes")
        .Into<&GpsFrameValues::mapScaleY>(),
    KeyedReal("GPSBgMapOffsetX", 0)
        .Range(-10000, 10000)
        .Divider(1, 1)
        .Edit(1)
        .Flags(1028)
        .Unit("px")
        .Texts(26621, "Offset x")
        .Under("GPSImageRes")
        .Into<&GpsFrameValues::mapOffsetX>(),
    KeyedReal("GPSBgMapOffsetY", 0)
        .Range(-10000, 10000)
        .Divider(1, 1)
        .Edit(1)
        .Flags(1028)
        .Unit("px")
        .Texts(26622, "Offset y")
        .Under("GPSImageRes")
        .Into<&GpsFrameValues::mapOffsetY>(),
    Keyed("GPSBgMapExtX", 0)
        .Range(0, 1000)
        .Divider(1, 1)
        .Edit(1)
        .Flags(1028)
        .Unit("px")
        .TextKey("GPSPath.ExtX", "Extend width")
        .Under("GPSImageRes"),
    Keyed("GPSBgMapExtY", 0)
        .Range(0, 1000)
        .Divider(1, 1)
        .Edit(1)
        .Flags(1028)
        .Unit("px")
        .TextKey("GPSPath.ExtY", "Extend height")
        .Under("GPSImageRes"),

    // GPS path settings
    Category(kGpsLineCategory).TextKey("GPSPath.LineSettings", "GPS path settings"),
    Choice("GPSPathMode", 0)
        .TextKey("GPSPath.PathMode", "Mode")
        .Choices(kPathModes)
        .Into<&GpsFrameValues::mode>(),
    Switch("GPSStretch", false).Texts(26070, "Stretch image").Into<&GpsFrameValues::stretch>(),
    Keyed("GPSLineWidth", 20)
        .Range(10, 1500)
        .Divider(10)
        .Flags(1024)
        .Edit(7)
        .Unit("px")
        .Texts(26088, "Thickness")
        .Into<&GpsFrameValues::lineWidth>(),
    Keyed("GPSPathStart", 0)
        .Range(0, 1000)
        .Divider(10)
        .Edit(7)
        .Unit("%")
        .TextKey("GPSPath.Start", "Start point of path")
        .Into<&GpsFrameValues::start>(),
    Keyed("GPSPathLength", 1000)
        .Range(-1000, 1000)
        .Divider(10)
        .Edit(7)
        .Unit("%")
        .TextKey("GPSPath.Distance", "Length of path")
        .Into<&GpsFrameValues::length>(),
    Switch("GPSNormTime", true).TextKey("GPSPath.UseNormTime", "Use time"),
    Choice("GPSColorMode", 0)
        .TextKey("GPSPath.UseGradient", "Use gradient")
        .Choices(kColorModes)
        .Expanded()
        .Into<&GpsFrameValues::colorMode>(),
    KeyedColour("GPSPathColor", 0x00FF00)
        .TextKey("GPSPath.FrontColor", "Front Color")
        .Into<&GpsFrameValues::color>(),
    Opacity("GPSPathOpacity", "GPSPathColor", 255).Into<&GpsFrameValues::opacity>(),
    KeyedColour("GPSPathBackColor", 0x00FF00)
        .TextKey("GPSPath.BackColor", "Back color")
        .Into<&GpsFrameValues::backColor>(),
    Opacity("GPSPathBackOpacity", "GPSPathBackColor", 100).Into<&GpsFrameValues::backOpacity>(),
    KeyedColour("GPSPathColorFrom", 0x00FF00)
        .Texts(28591, "Start color")
        .Into<&GpsFrameValues::colorFrom>(),
    Opacity("GPSPathOpacityFrom", "GPSPathColorFrom", 255).Into<&GpsFrameValues::opacityFrom>(),
    KeyedColour("GPSPathColorTo", 0x0000FF)
        .Texts(28593, "End color")
        .Into<&GpsFrameValues::colorTo>(),
    Opacity("GPSPathOpacityTo", "GPSPathColorTo", 255).Into<&GpsFrameValues::opacityTo>(),
    Button("P2Gradient", 1).Texts(28193, "Gradient settings..."),

    // GPS marker settings
    Category(kGpsMarkerCategory).TextKey("GPSPath.MarkerSettings", "GPS marker settings"),
    KeyedReal("GPSOffsetMarker", 0)
        .Range(0, 100)
        .Divider(100, 10)
        .Edit(7)
        .Unit("%")
        .TextKey("GPSPath.MarkerPath", "marker position")
        .Into<&GpsFrameValues::offsetMarker>(),
    Choice("GPSPositionType", 5)
        .TextKey("GPSPath.PositionType", "Show current position")
        .Choices(kCurrentShapes)
        .Into<&GpsFrameValues::positionType>(),
    Choice("GPSLinesType", 0)
        .TextKey("GPSPath.LinesType", "show lines")
        .Choices(kLines)
        .Into<&GpsFrameValues::linesType>(),

    // Telemetry text settings
    Category(kGpsTextCategory).TextKey("GPSPath.TextSettings", "Telemetry text settings"),
    Choice("GPSShowTextMode", 4)
        .TextKey("GPSPath.TextMode", "Show Text")
        .Choices(kTextModes)
        .Into<&GpsFrameValues::textMode>(),
    Choice("GPSTextType", 0)
        .TextKey("GPSPath.Text2Show", "Text to show")
        .Choices(kTextTypes)
        .Under("GPSShowTextMode")
        .Into<&GpsFrameValues::textType>(),
    Switch("GPSForceText", true)
        .TextKey("GPSPath.ForceText", "Ignore thresholds")
        .Under("GPSShowTextMode")
        .Into<&GpsFrameValues::forceText>(),
    Choice("GPSTextVertAlign", 100)
        .Texts(26278, "Vertical align")
        .Choices(kVertAligns)
        .Under("GPSShowTextMode")
        .Into<&GpsFrameValues::vertAlign>(),
    Choice("GPSTextHorizAlign", 100)
        .Texts(26274, "Align")
        .Choices(kHorizAligns)
        .Under("GPSShowTextMode")
        .Into<&GpsFrameValues::horizAlign>(),
    Choice("GPSPositionPrev", 0)
        .TextKey("GPSPath.PositionTypePrev", "Show previous text position")
        .Choices(kShapes)
        .Under("GPSShowTextMode")
        .Into<&GpsFrameValues::positionPrev>(),
    Choice("GPSPositionNext", 0)
        .TextKey("GPSPath.PositionTypeNext", "Show next text position")
        .Choices(kShapes)
        .Under("GPSShowTextMode")
        .Into<&GpsFrameValues::positionNext>(),
    Choice("GPSPositionAll", 0)
        .TextKey("GPSPath.PositionTypeAll", "Show text position")
        .Choices(kShapes)
        .Under("GPSShowTextMode")
        .Into<&GpsFrameValues::positionAll>(),
    DeclareRow(kGpsTextFontKey, kParamFont, 0).Texts(26272, "Text font"),
    KeyedColour("GPSPathTextColor", 0xFFFFFF)
        .Texts(26273, "Text color")
        .Into<&GpsFrameValues::textColor>(),
    Keyed("GPSPathCntrWidth", 0)
        .Range(0, 99999)
        .Edit(7)
        .Flags(1024)
        .Texts(28660, "Contour width")
        .Into<&GpsFrameValues::contourWidth>(),
    KeyedColour("GPSPathCntrColor", 0)
        .Texts(28661, "Contour color")
        .Under("GPSPathCntrWidth")
        .Into<&GpsFrameValues::contourColor>(),
    Choice("GPSPathBrush", 0)
        .Texts(26080, "Brush")
        .Choices(kBrushes)
        .Into<&GpsFrameValues::brush>(),
    KeyedColour("GPSPathBgColor", 0)
        .Texts(26083, "Color")
        .Under("GPSPathBrush")
        .Into<&GpsFrameValues::textBgColor>(),
    Opacity("GPSTextPathOpacity", "GPSPathBrush", 255).Into<&GpsFrameValues::textBgOpacity>(),
};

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

std::span<const ParamDeclaration> GpsPathRows() {
    return kRows;
}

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
