/*
 * Describes the settings of the GPS path object as compile-time data, so that building rows,
 * reading a frame and looking up one row all start from the same table. A row that ends in Into
 * names the GpsFrameValues field its value goes to, and the struct's initial values repeat the
 * defaults of those rows. References then give single rows a name. The marker rows are generated
 * in steps that depend on each other: enumeration rows, key texts with a digit, the rows
 * themselves, and last the pointers in kMarkers, so the order of these definitions matters.
 */
#pragma once
// The declared settings of the GPS path object (their keys, kinds, defaults, ranges and texts).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/params/ParamDeclaration.h"

namespace qc::gps {

// The category constants serve as the keys of the Category rows in kGpsPathRows, and kTextCategory
// finds its row again through the same constant. Use the constant instead of typing the text a
// second time.
inline constexpr const char* kGpsDataCategory = "GPSPathDataSettings";
inline constexpr const char* kGpsMapCategory = "GPSPathBgSettings";
inline constexpr const char* kGpsLineCategory = "GPSPathLineSettings";
// The small m is part of the key text and differs from the spelling in the neighbouring keys.
inline constexpr const char* kGpsMarkerCategory = "GPSPathmarkerSettings";
inline constexpr const char* kGpsTextCategory = "GPSPathTextSettings";
// Shared by the font row in the table and by the kTextFont lookup, so both stay on one key.
inline constexpr const char* kGpsTextFontKey = "GPSPathTextFont";

// What a frame reads of the settings, at the object's time (stored units: the line width, start
// and length in tenths, opacities 0..255, colours 0x00BBGGRR).
struct GpsFrameValues {
    // One of the values in kPathModes, 0 to 2.
    std::int32_t mode = 0;
    bool stretch = false;
    double lineWidth = 20;
    // Tenths of a percent: 250 stands for 25 %, and the row's range ends at 1000, the full 100 %.
    double start = 0;
    // Also tenths of a percent, but signed: the row allows -1000 to 1000, so code that uses it has
    // to cope with a negative length as well as with zero.
    double length = 1000;
    std::int32_t colorMode = 0;
    std::uint32_t color = 0x00FF00;
    double opacity = 255;
    std::uint32_t backColor = 0x00FF00;
    // About 39 % of full opacity (100 of 255), where the other opacities here start at 255.
    double backOpacity = 100;
    std::uint32_t colorFrom = 0x00FF00;
    double opacityFrom = 255;
    // Red, not blue, because the lowest byte holds the red part.
    std::uint32_t colorTo = 0x0000FF;
    double opacityTo = 255;
    // Taken from a real-valued row with a range of 0 to 100 and the unit %, unlike start and
    // length, whose ranges reach 1000.
    double offsetMarker = 0;
    // The initial 5 is the UseDirection entry, which kCurrentShapes offers and kShapes does not.
    std::int32_t positionType = 5;
    // Holds 0, 6, 7 or 8, the values in kLines; the numbers 1 to 5 are not among them.
    std::int32_t linesType = 0;
    // The initial 4 is the TextBoth entry of kTextModes.
    std::int32_t textMode = 4;
    std::int32_t imageRes = 0;
    std::int32_t textType = 0;
    bool forceText = true;
    // Values 0 to 2 are the plain alignments and 100 and 101 the two-sided ones. The initial 100
    // means TopBottom for the vertical field and LeftRight for the horizontal one.
    std::int32_t vertAlign = 100, horizAlign = 100;
    // These three take their values from kShapes, 0 to 4, with 0 as the initial choice.
    std::int32_t positionPrev = 0, positionNext = 0, positionAll = 0;
    std::uint32_t textColor = 0xFFFFFF;
    std::int32_t brush = 0;
    double contourWidth = 0;
    std::uint32_t contourColor = 0;
    std::uint32_t textBgColor = 0;
    // Comes from the row GPSTextPathOpacity, which hangs under the brush row and not under the
    // background colour.
    double textBgOpacity = 255;
    bool mapCopyright = true;
    // Percentages, with 100 as the unscaled size. The rows declare a range of 1 to 500, which
    // leaves out zero and negative scales.
    double mapScaleX = 100, mapScaleY = 100;
    // Pixels, with either sign: the rows declare -10000 to 10000.
    double mapOffsetX = 0, mapOffsetY = 0;
};

// Every row in the order the object builds them (the font row is built by the object), and the
// rows by name.
namespace gpspath {
using namespace qc::params;

// In this and the following lists the last argument of an entry is the value that a row's default
// and a frame field refer to, not the entry's position. Entries can therefore stand in any display
// order, but giving one a new number changes what an existing value selects. TelemetryAddVideos,
// for example, has the default 2, which is AddNone.
inline constexpr ParamChoice kAddVideosFrom[] = {ChoiceKey("TelemetryControl.AddParent", 0),
                                                 ChoiceKey("TelemetryControl.AddChild", 1),
                                                 ChoiceKey("TelemetryControl.AddNone", 2)};
inline constexpr ParamChoice kPathModes[] = {ChoiceKey("GPSPath.ModePath", 0),
                                             ChoiceKey("GPSPath.ModeEle1", 1),
                                             ChoiceKey("GPSPath.ModeEle2", 2)};
inline constexpr ParamChoice kColorModes[] = {ChoiceId(26286, 0), ChoiceKey("GPSPath.ColorTime", 1),
                                              ChoiceKey("GPSPath.ColorElevation", 2)};
inline constexpr ParamChoice kShapes[] = {ChoiceId(28641, 0), ChoiceId(27826, 1),
                                          ChoiceId(27827, 2), ChoiceId(27828, 3),
                                          ChoiceId(27829, 4)};
// Repeats the five entries of kShapes and adds value 5, the default of GPSPositionType. A shape
// added to one list has to be weighed for the other, and a new shape cannot take 5 without
// clashing here.
inline constexpr ParamChoice kCurrentShapes[] = {
    ChoiceId(28641, 0), ChoiceId(27826, 1), ChoiceId(27827, 2),
    ChoiceId(27828, 3), ChoiceId(27829, 4), ChoiceKey("GPSPath.UseDirection", 5)};
// The values run 0, 7, 6, 8 in display order, so an index into this list must not be taken for the
// value.
inline constexpr ParamChoice kLines[] = {ChoiceId(28641, 0), ChoiceId(26746, 7), ChoiceId(26747, 6),
                                         ChoiceId(27485, 8)};
inline constexpr ParamChoice kTextModes[] = {
    ChoiceId(28641, 0), ChoiceKey("GPSPath.TextAll", 1), ChoiceKey("GPSPath.TextAllVisible", 2),
    ChoiceKey("GPSPath.TextOne", 3), ChoiceKey("GPSPath.TextBoth", 4)};
inline constexpr ParamChoice kTextTypes[] = {ChoiceKey("GPSPath.TextNamesOnly", 0),
                                             ChoiceKey("GPSPath.TextCmtOnly", 1),
                                             ChoiceKey("GPSPath.TextNamesAndCmt", 2)};
// The plain alignments are listed as 2, 1, 0, while the horizontal list below counts them upwards
// as 0, 1, 2.
inline constexpr ParamChoice kVertAligns[] = {
    ChoiceId(26279, 2), ChoiceId(26280, 1), ChoiceId(26281, 0), ChoiceKey("GPSPath.TopBottom", 100),
    ChoiceKey("GPSPath.BottomTop", 101)};
// Here 101 stands before 100, the reverse of the vertical list, so the default 100 of
// GPSTextHorizAlign selects the last entry, LeftRight.
inline constexpr ParamChoice kHorizAligns[] = {
    ChoiceId(26277, 0), ChoiceId(26276, 1), ChoiceId(26275, 2), ChoiceKey("GPSPath.RightLeft", 101),
    ChoiceKey("GPSPath.LeftRight", 100)};
inline constexpr ParamChoice kBrushes[] = {ChoiceId(28153, 0), ChoiceId(28154, 1)};

// Gives the opacity rows of the main table one shape: an integer of 0 to 255 placed under the row
// whose key is parent. The declaration is returned by value, so a caller can go on chaining, as
// the table does with Into. The marker rows do not use it and write the same chain out themselves.
constexpr ParamDeclaration Opacity(const char* key, const char* parent, std::int32_t value) {
    return Keyed(key, value).Range(0, 255).Edit(7).Texts(26084, "Opacity").Under(parent);
}

// Each parent named with Under stands earlier in the table than its children, and some children
// are parents in turn: GPXCopyright hangs under GPXMapURL, which hangs under GPXMapType. Keep that
// order when inserting rows, because the object builds them from top to bottom. A row without
// Into, such as GPSNormTime or GPSBgMapExtX, has no field in GpsFrameValues. Where a Choice has no
// Choices call, as with GPSResources, the table holds no entries for it. A changed default of a
// row with Into has to be changed in GpsFrameValues too.
inline constexpr ParamDeclaration kGpsPathRows[] = {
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

// Each reference finds its row by key, so inserting or moving rows in the table needs no change
// here, while renaming a key does. The lookups are constexpr and cost nothing at run time. Not all
// rows have such a name; GPSLineWidth is one without.
inline constexpr const ParamDeclaration& kResources = RowOf(kGpsPathRows, "GPSResources");
inline constexpr const ParamDeclaration& kDataType = RowOf(kGpsPathRows, "GPSDataType");
inline constexpr const ParamDeclaration& kTrackNum = RowOf(kGpsPathRows, "GPSTrackNum");
inline constexpr const ParamDeclaration& kSegmentNum = RowOf(kGpsPathRows, "GPSSegmentNum");
inline constexpr const ParamDeclaration& kVideos = RowOf(kGpsPathRows, "TelemetryCtrlVideos");
inline constexpr const ParamDeclaration& kAddVideos = RowOf(kGpsPathRows, "TelemetryAddVideos");
inline constexpr const ParamDeclaration& kUseParent = RowOf(kGpsPathRows, "GPSUseParent");
inline constexpr const ParamDeclaration& kWholePath = RowOf(kGpsPathRows, "GPSWholePath");
inline constexpr const ParamDeclaration& kVideoDuration =
    RowOf(kGpsPathRows, "TelemetryVideoDuration");
inline constexpr const ParamDeclaration& kLink2Maps = RowOf(kGpsPathRows, "Link2Maps");
inline constexpr const ParamDeclaration& kMapType = RowOf(kGpsPathRows, "GPXMapType");
inline constexpr const ParamDeclaration& kMapURL = RowOf(kGpsPathRows, "GPXMapURL");
inline constexpr const ParamDeclaration& kAPIKey = RowOf(kGpsPathRows, "GPXAPIKey");
inline constexpr const ParamDeclaration& kAddCopyright = RowOf(kGpsPathRows, "GPXAddCopyright");
inline constexpr const ParamDeclaration& kCopyright = RowOf(kGpsPathRows, "GPXCopyright");
inline constexpr const ParamDeclaration& kDownloadMaps = RowOf(kGpsPathRows, "DownloadMaps");
inline constexpr const ParamDeclaration& kImageRes = RowOf(kGpsPathRows, "GPSImageRes");
inline constexpr const ParamDeclaration& kAddCopyrightBG = RowOf(kGpsPathRows, "GPXAddCopyrightBG");
inline constexpr const ParamDeclaration& kBgMapScaleX = RowOf(kGpsPathRows, "GPSBgMapScaleX");
inline constexpr const ParamDeclaration& kBgMapScaleY = RowOf(kGpsPathRows, "GPSBgMapScaleY");
inline constexpr const ParamDeclaration& kBgMapOffsetX = RowOf(kGpsPathRows, "GPSBgMapOffsetX");
inline constexpr const ParamDeclaration& kBgMapOffsetY = RowOf(kGpsPathRows, "GPSBgMapOffsetY");
inline constexpr const ParamDeclaration& kBgMapExtX = RowOf(kGpsPathRows, "GPSBgMapExtX");
inline constexpr const ParamDeclaration& kBgMapExtY = RowOf(kGpsPathRows, "GPSBgMapExtY");
inline constexpr const ParamDeclaration& kPathMode = RowOf(kGpsPathRows, "GPSPathMode");
inline constexpr const ParamDeclaration& kStretch = RowOf(kGpsPathRows, "GPSStretch");
inline constexpr const ParamDeclaration& kPathStart = RowOf(kGpsPathRows, "GPSPathStart");
inline constexpr const ParamDeclaration& kPathLength = RowOf(kGpsPathRows, "GPSPathLength");
inline constexpr const ParamDeclaration& kNormTime = RowOf(kGpsPathRows, "GPSNormTime");
inline constexpr const ParamDeclaration& kColorMode = RowOf(kGpsPathRows, "GPSColorMode");
inline constexpr const ParamDeclaration& kPathColor = RowOf(kGpsPathRows, "GPSPathColor");
inline constexpr const ParamDeclaration& kPathOpacity = RowOf(kGpsPathRows, "GPSPathOpacity");
inline constexpr const ParamDeclaration& kPathBackColor = RowOf(kGpsPathRows, "GPSPathBackColor");
inline constexpr const ParamDeclaration& kPathColorFrom = RowOf(kGpsPathRows, "GPSPathColorFrom");
inline constexpr const ParamDeclaration& kPathOpacityFrom =
    RowOf(kGpsPathRows, "GPSPathOpacityFrom");
inline constexpr const ParamDeclaration& kPathColorTo = RowOf(kGpsPathRows, "GPSPathColorTo");
inline constexpr const ParamDeclaration& kPathOpacityTo = RowOf(kGpsPathRows, "GPSPathOpacityTo");
inline constexpr const ParamDeclaration& kP2Gradient = RowOf(kGpsPathRows, "P2Gradient");
inline constexpr const ParamDeclaration& kOffsetMarker = RowOf(kGpsPathRows, "GPSOffsetMarker");
inline constexpr const ParamDeclaration& kPositionType = RowOf(kGpsPathRows, "GPSPositionType");
inline constexpr const ParamDeclaration& kLinesType = RowOf(kGpsPathRows, "GPSLinesType");
inline constexpr const ParamDeclaration& kShowTextMode = RowOf(kGpsPathRows, "GPSShowTextMode");
inline constexpr const ParamDeclaration& kTextType = RowOf(kGpsPathRows, "GPSTextType");
inline constexpr const ParamDeclaration& kForceText = RowOf(kGpsPathRows, "GPSForceText");
inline constexpr const ParamDeclaration& kTextVertAlign = RowOf(kGpsPathRows, "GPSTextVertAlign");
inline constexpr const ParamDeclaration& kTextHorizAlign = RowOf(kGpsPathRows, "GPSTextHorizAlign");
inline constexpr const ParamDeclaration& kPositionPrev = RowOf(kGpsPathRows, "GPSPositionPrev");
inline constexpr const ParamDeclaration& kPositionNext = RowOf(kGpsPathRows, "GPSPositionNext");
inline constexpr const ParamDeclaration& kPositionAll = RowOf(kGpsPathRows, "GPSPositionAll");
// Found by the category's own key, since a category is a row of the table like the others.
inline constexpr const ParamDeclaration& kTextCategory = RowOf(kGpsPathRows, kGpsTextCategory);
inline constexpr const ParamDeclaration& kTextFont = RowOf(kGpsPathRows, kGpsTextFontKey);
inline constexpr const ParamDeclaration& kPathTextColor = RowOf(kGpsPathRows, "GPSPathTextColor");
inline constexpr const ParamDeclaration& kPathCntrWidth = RowOf(kGpsPathRows, "GPSPathCntrWidth");
inline constexpr const ParamDeclaration& kPathBrush = RowOf(kGpsPathRows, "GPSPathBrush");

// ---- the markers ----
// Marker n (0 to 4) has six rows, built right after its enumeration row, their keys ending in the
// marker's digit ("GPSMarkerColor0" ...). The colour and size rows hang under the enumeration, each
// opacity under its colour.
inline constexpr const ParamDeclaration* kMarkerEnumerations[5] = {
    &kPositionPrev, &kPositionNext, &kPositionType, &kPositionAll, &kLinesType};

namespace detail {
// MarkerRowsOf picks keys by position in this list: 0 to 2 are the marker's colour, opacity and
// size, 3 to 5 the same for its stroke. A change of order would give rows the wrong keys without
// an error from the compiler there.
inline constexpr const char* kMarkerKeyBases[6] = {"GPSMarkerColor",   "GPSMarkerOpacity",
                                                   "GPSMarkerSize",    "GPSStrokeColor",
                                                   "GPSStrokeOpacity", "GPSStrokeSize"};
// Holds the six key texts of one marker as plain characters, because keys with a digit are put
// together at compile time and have no string literal to point to.
struct MarkerKeys {
    // The longest base has 16 characters, which makes 18 with the digit and the closing zero. A
    // base may grow to 22 characters; with 23 the digit would take the last place and leave no
    // room for the zero.
    char text[6][24]{};
};
// Copies each base and appends the marker's digit, so marker 3 gets GPSMarkerColor3 up to
// GPSStrokeSize3. The digit is a single character, which limits this scheme to markers 0 to 9.
constexpr MarkerKeys MarkerKeysOf(int marker) {
    MarkerKeys keys{};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string_view base = kMarkerKeyBases[i];
        for (std::size_t c = 0; c < base.size(); ++c)
            keys.text[i][c] = base[c];
        // No terminator is written, because the braces above have already filled the buffer with
        // zeros and the characters after the digit stay zero.
        keys.text[i][base.size()] = char('0' + marker);
    }
    return keys;
}
// Kept as a namespace constant and not as a local of MarkerRowsOf, so the key texts live as long
// as the program and the rows can refer to them.
inline constexpr MarkerKeys kMarkerKeys[5] = {MarkerKeysOf(0), MarkerKeysOf(1), MarkerKeysOf(2),
                                              MarkerKeysOf(3), MarkerKeysOf(4)};
// Indexed by marker number. In 0x00BBGGRR these are red, cyan, yellow and, for both marker 3 and
// the lines, an orange. GpsPathParameters.cpp has the same five values in kMarkerColors, so a new
// colour belongs in both places.
inline constexpr std::uint32_t kMarkerColours[5] = {0x0000FF, 0xFFFF00, 0x00FFFF, 0x00C0FF,
                                                    0x00C0FF};

// Builds one marker's rows in the order of kMarkerKeyBases: colour, opacity, size, then the same
// for the stroke. Marker 4, the lines, differs in four points: its own text numbers for colour and
// size, a default size of 6 instead of 12, and a default stroke size of 0 instead of 2. None of
// the rows has an Into, so marker colours and sizes do not appear in GpsFrameValues. The templates
// in GpsPathParameters.cpp carry the same defaults and ranges, with keys that lack the digit.
constexpr std::array<ParamDeclaration, 6> MarkerRowsOf(int marker) {
    const auto& key = kMarkerKeys[marker].text;
    // Under is given a plain character pointer, which needs a closing zero; the enumeration keys
    // come from string literals and have one.
    const char* enumeration = kMarkerEnumerations[marker]->key.data();
    // The lines name their colour and size as lines.
    const bool lines = marker == 4;
    // The colour and size rows are prepared without a text, since only the text differs in form
    // between the lines and the other markers. Both are const, so the calls in the return
    // statement yield new declarations and leave these as they are.
    const ParamDeclaration colour = KeyedColour(key[0], kMarkerColours[marker]).Under(enumeration);
    const ParamDeclaration size = KeyedReal(key[2], lines ? 6 : 12)
                                      .Range(1, 1000)
                                      .ShownDivider(1)
                                      .Divider(10, 10)
                                      .Edit(7)
                                      .Flags(1024)
                                      .Unit("px")
                                      .Under(enumeration);
    // The opacities hang under key[0] and key[3], the colour keys of this same marker with the
    // digit included. For marker 2 the parent of GPSStrokeOpacity2 is therefore GPSStrokeColor2,
    // and the stroke colour itself hangs under GPSPositionType.
    return {
        lines ? colour.Texts(27805, "Marker color")
              : colour.TextKey("GPSPath.MarkerColor", "Marker color"),
        Keyed(key[1], 255).Range(0, 255).Edit(7).Texts(26084, "Opacity").Under(key[0]),
        lines ? size.Texts(27858, "Marker size")
              : size.TextKey("GPSPath.MarkerSize", "Marker size"),
        KeyedColour(key[3], 0xEEEEEE)
            .TextKey("GPSPath.StrokeColor", "Stroke color")
            .Under(enumeration),
        Keyed(key[4], 255).Range(0, 255).Edit(7).Texts(26084, "Opacity").Under(key[3]),
        KeyedReal(key[5], lines ? 0 : 2)
            .Range(0, 100)
            .ShownDivider(1)
            .Divider(10, 10)
            .Edit(7)
            .Flags(1024)
            .Unit("px")
            .TextKey("GPSPath.StrokeSize", "Stroke size")
            .Under(enumeration),
    };
}
} // namespace detail

// The first index is the marker number, the second the row's place in building order. These rows
// are separate from kGpsPathRows, so a walk over that table does not meet them.
inline constexpr std::array<ParamDeclaration, 6> kMarkerRows[5] = {
    detail::MarkerRowsOf(0), detail::MarkerRowsOf(1), detail::MarkerRowsOf(2),
    detail::MarkerRowsOf(3), detail::MarkerRowsOf(4)};

// A marker's rows by name.
struct MarkerRows {
    // Points into kMarkerRows and owns nothing. The null values exist only until kMarkers fills
    // them in; a MarkerRows made elsewhere starts with six nulls.
    const ParamDeclaration* colour = nullptr;
    const ParamDeclaration* opacity = nullptr;
    const ParamDeclaration* size = nullptr;
    const ParamDeclaration* strokeColour = nullptr;
    const ParamDeclaration* strokeOpacity = nullptr;
    const ParamDeclaration* strokeSize = nullptr;
};
namespace detail {
// The row of a marker whose key is the base followed by the marker's digit (a base no row has
// does not compile).
constexpr const ParamDeclaration* MarkerRowOf(int marker, std::string_view base) {
    // Walks the rows by reference, so the address returned is that of the constant in kMarkerRows
    // and not of a copy. The length test comes first and demands exactly one character after the
    // base: GPSMarkerColor has 14 characters and matches the 15 of GPSMarkerColor0, while a
    // shorter base such as GPSMarker matches nothing.
    for (const ParamDeclaration& row : kMarkerRows[marker])
        if (row.key.size() == base.size() + 1 && row.key.starts_with(base) &&
            row.key.back() == char('0' + marker))
            return &row;
    // Reaching a throw ends constant evaluation, which is what turns a mistyped base in kMarkers
    // into a compile error. A call evaluated at run time would throw the text as an exception
    // instead.
    throw "no such marker row";
}
} // namespace detail
// Filled by a lambda that is called on the spot, during compilation. This gives code a marker's
// row by name, as in kMarkers[2].strokeSize, without knowing its place among the six.
inline constexpr auto kMarkers = [] {
    std::array<MarkerRows, 5> markers{};
    // The values are assigned by position, so their order has to follow the members of MarkerRows.
    // All members have the same type, and the compiler would accept a swapped pair.
    for (int m = 0; m < 5; ++m)
        markers[std::size_t(m)] = {
            detail::MarkerRowOf(m, "GPSMarkerColor"),   detail::MarkerRowOf(m, "GPSMarkerOpacity"),
            detail::MarkerRowOf(m, "GPSMarkerSize"),    detail::MarkerRowOf(m, "GPSStrokeColor"),
            detail::MarkerRowOf(m, "GPSStrokeOpacity"), detail::MarkerRowOf(m, "GPSStrokeSize")};
    return markers;
}();
// The marker whose enumeration a row is (0 to 4), or -1.
constexpr int MarkerOfEnumeration(const ParamDeclaration& row) {
    // Compares addresses, not keys: kLinesType gives 4 and kPathMode gives -1, but a copy of
    // kLinesType also gives -1. Pass the named reference or the table's own row. The constants are
    // inline, so their addresses agree in every source file that includes this header.
    for (int m = 0; m < 5; ++m)
        if (kMarkerEnumerations[m] == &row)
            return m;
    return -1;
}
} // namespace gpspath

} // namespace qc::gps
