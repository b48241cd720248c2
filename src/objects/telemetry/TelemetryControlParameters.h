/*
 * Holds constant data only: the current value of a setting lives in the control's parameter
 * object, which is found by the row's key. Choice lists and a small builder feed one table, and
 * references then give its rows C++ names that helpers such as ParamInt and SetReadOnly take as
 * arguments. A key therefore ties together the table, the named reference, the parent links of
 * nested rows and lookups through FindParameter. Lists that depend on the telemetry resource carry
 * no choices here and are filled at run time by the control.
 */
#pragma once
// The declared settings of the telemetry control (keys, kinds, defaults, ranges and texts), one
// row each in grid order, and its rows named by their keys.

#include "model/params/ParamDeclaration.h"

namespace qc::telemetry::control {

using namespace qc::params;

// The number in each entry is the value the setting takes, and the row's default of 2 picks the
// last entry, so a new control starts with "AddNone".
inline constexpr ParamChoice kAddVideosFrom[] = {ChoiceKey("TelemetryControl.AddParent", 0),
                                                 ChoiceKey("TelemetryControl.AddChild", 1),
                                                 ChoiceKey("TelemetryControl.AddNone", 2)};
// Value 0 leaves the background fully transparent whatever the opacity; value 1 fills it with the
// colour and opacity of the rows below.
inline constexpr ParamChoice kBrushes[] = {ChoiceId(28153, 0), ChoiceId(28154, 1)};
// Values 0 to 2 are component indexes, so -1 cannot clash with one. It is also the default, and
// with it the adjustment does reach a metric that has a single component.
inline constexpr ParamChoice kApplyTo[] = {
    ChoiceId(26242, -1), ChoiceKey("TelemetryControl.Coord0", 0),
    ChoiceKey("TelemetryControl.Coord1", 1), ChoiceKey("TelemetryControl.Coord2", 2)};
inline constexpr ParamChoice kEchoTypes[] = {ChoiceKey("Sprite.TypeAdd", 0),
                                             ChoiceKey("Sprite.TypeMax", 1),
                                             ChoiceKey("Sprite.TypeBlend", 2)};

// Shared builder for the threshold and adjustment numbers, which differ only in key, default,
// texts and parent. The parent must be the key of a switch row in the same table.
constexpr ParamDeclaration Bounded(const char* key, double value, const char* textKey,
                                   const char* caption, const char* parent) {
    // The range is symmetric, so zero and negative numbers are accepted for a multiplier as well
    // as for an offset or a limit.
    return KeyedReal(key, value)
        .Range(-1000000, 1000000)
        .DividerRatio(10, 0.1)
        .Edit(1)
        .Flags(4)
        .TextKey(textKey, caption)
        .Under(parent);
}

// A nested row names its parent by key, and each parent stands before its children; keep that
// order when adding rows. Only rows with a fixed set of answers name their choices here. A default
// of -1 on the resource, track, segment and video lists lies outside zero-based positions, so
// nothing is preselected before the lists are filled.
inline constexpr ParamDeclaration kTelemetryControlRows[] = {
    Category("TelemetryResSettings").TextKey("GPSPath.DataSettings", "Telemetry resource settings"),
    Choice("TelemetryCtrlRecource", -1).TextKey("TelemetryControl.Resource", "Telemetry resource"),
    Choice("GPSDataType", -1).Texts(20301, "Type").Under("TelemetryCtrlRecource"),
    Choice("GPSTrackNum", -1)
        .TextKey("Telemetry.ShowTrack", "Select track")
        .Under("TelemetryCtrlRecource"),
    Choice("GPSSegmentNum", -1)
        .TextKey("Telemetry.ShowSegment", "Select segment")
        .Under("TelemetryCtrlRecource"),
    Choice("TelemetryCtrlVideos", -1).TextKey("TelemetryControl.VideoList", "Sync to video"),
    Choice("TelemetryAddVideos", 2)
        .TextKey("TelemetryControl.AddFrom", "Add videos from")
        .Choices(kAddVideosFrom)
        .Under("TelemetryCtrlVideos"),
    Switch("TelemetryCtrlFillWindow", false)
        .TextKey("TelemetryControl.FillWindow", "Initialize buffer window")
        .Under("TelemetryCtrlVideos"),
    KeyedReal("TelemetryShiftMs", 0)
        .Range(-1000000, 1000000)
        .DividerRatio(10, 0.1)
        .Edit(1)
        .Flags(68)
        .Unit("ms")
        .TextKey("TelemetryControl.Shift", "Shift")
        .Under("TelemetryCtrlVideos"),
    DeclareRow("TelemetryVideoDuration", kParamText, 0)
        .Texts(26324, "Video duration")
        .Flags(4)
        .Under("TelemetryCtrlVideos"),
    Switch("TelemetryFilter4", false).TextKey("TelemetryControl.Filter4", "use 4th order filter"),
    KeyedReal("TelemetryFilter4D", 0.4)
        .Range(0, 1000000)
        .DividerRatio(10, 0.05)
        .Edit(1)
        .Flags(68)
        .Unit("Hz")
        .TextKey("TelemetryControl.Filter4D", "cutoff frequency")
        .Under("TelemetryFilter4"),

    Category("TelemetryCntrlBgSettings")
        .TextKey("TelemetryControl.Settings", "Telemetry control settings"),
    Choice("TelemetryCtrlFillBrush", 0).Texts(26080, "Brush").Choices(kBrushes),
    KeyedColour("TelemetryCtrlBrushColor", 0).Texts(26083, "Color").Under("TelemetryCtrlFillBrush"),
    Keyed("TelemetryCtrlBrushOpacity", 255)
        .Range(0, 255)
        .Edit(7)
        .Texts(26084, "Opacity")
        .Under("TelemetryCtrlFillBrush"),
    Choice("TelemetryCtrlType", 0).TextKey("TelemetryControl.Type", "Telemetry metric"),
    DeclareRow("TelemetryCtrlMinV", kParamText, 0)
        .TextKey("TelemetryControl.MinCurValue", "Minimum data value")
        .Under("TelemetryCtrlType"),
    DeclareRow("TelemetryCtrlMaxV", kParamText, 0)
        .TextKey("TelemetryControl.MaxCurValue", "Maximum data value")
        .Under("TelemetryCtrlType"),
    Switch("TelemetryCtrlForceOnText", true)
        .TextKey("TelemetryControl.ForceText", "Auto apply to text")
        .Under("TelemetryCtrlType"),
    Choice("TelemetryCtrlUnits", 0).TextKey("TelemetryControl.Units", "Units"),
    Switch("TelemetryCtrlUseTresholds", false)
        .TextKey("TelemetryControl.UseTresholds", "Data tresholds"),
    Bounded("TelemetryCtrlDataMin", 0, "TelemetryControl.MinValue", "Min",
            "TelemetryCtrlUseTresholds"),
    Bounded("TelemetryCtrlDataMax", 0, "TelemetryControl.MaxValue", "Max",
            "TelemetryCtrlUseTresholds"),
    Switch("TelemetryCtrlModifyData", false).TextKey("TelemetryControl.DataAdjust", "Adjust data"),
    Bounded("TelemetryCtrlDataMul", 1, "TelemetryControl.DataMul", "Multiply",
            "TelemetryCtrlModifyData"),
    Bounded("TelemetryCtrlDataAdd", 0, "TelemetryControl.DataAdd", "Add",
            "TelemetryCtrlModifyData"),
    Choice("TelemetryCtrlModifyTo", -1)
        .TextKey("TelemetryControl.DataAdjustTo", "Apply to")
        .Choices(kApplyTo)
        .Under("TelemetryCtrlModifyData"),
    Choice("TelemetryCtrlDataType", 0).TextKey("TelemetryControl.Data", "Data type"),
    Switch("TelemetryCtrlUse3D", false)
        .TextKey("Telemetry.3DFix", "Use data with 3D fix")
        .Under("TelemetryCtrlDataType"),
    Switch("TelemetryCtrlMerge", false).TextKey("TelemetryControl.Merge", "Merge similar points"),
    KeyedReal("TelemetryCtrlMergeValue", 1)
        .Range(0.0001, 1000000)
        .DividerRatio(10, 0.1)
        .Edit(1)
        .Flags(4)
        .TextKey("TelemetryControl.MergeThreshold", "Threshold")
        .Under("TelemetryCtrlMerge"),
    Switch("EchoBuffer", false).TextKey("Sprite.EchoBuffer", "Use echo buffer"),
    Keyed("EchoStrength", 90)
        .Range(0, 100)
        .Edit(7)
        .TextKey("Sprite.EchoStrength", "Echo strength")
        .Under("EchoBuffer"),
    Choice("EchoType", 0)
        .TextKey("Sprite.EchoType", "Blend mode")
        .Choices(kEchoTypes)
        .Under("EchoBuffer"),
    Button("TelemetryCtrlApply", 1).TextKey("TelemetryControl.Apply", "Apply settings"),
};

// The rows by name.
inline constexpr const ParamDeclaration& kResource =
    RowOf(kTelemetryControlRows, "TelemetryCtrlRecource");
// Set this after a rebuild of the grid items, not before. With waypoints, routes and tracks on
// offer, a chosen 1 (routes) falls back to 0 (waypoints) on UpdateGridItems(true).
inline constexpr const ParamDeclaration& kGpsDataType = RowOf(kTelemetryControlRows, "GPSDataType");
// The value counts from 0 while unnamed captions count from 1, and empty routes are left out. For
// routes of 2, 0 and 1 points the captions are "1" and "2", and value 1 selects the route with one
// point.
inline constexpr const ParamDeclaration& kGpsTrack = RowOf(kTelemetryControlRows, "GPSTrackNum");
inline constexpr const ParamDeclaration& kGpsSegment =
    RowOf(kTelemetryControlRows, "GPSSegmentNum");
inline constexpr const ParamDeclaration& kVideos =
    RowOf(kTelemetryControlRows, "TelemetryCtrlVideos");
inline constexpr const ParamDeclaration& kAddVideos =
    RowOf(kTelemetryControlRows, "TelemetryAddVideos");
inline constexpr const ParamDeclaration& kFillWindow =
    RowOf(kTelemetryControlRows, "TelemetryCtrlFillWindow");
// In milliseconds, so the limits of 1000000 either way allow a shift of 1000 s, or 16 min 40 s.
inline constexpr const ParamDeclaration& kShiftMs =
    RowOf(kTelemetryControlRows, "TelemetryShiftMs");
inline constexpr const ParamDeclaration& kVideoDuration =
    RowOf(kTelemetryControlRows, "TelemetryVideoDuration");
// Filtering changes the values but not their number: 12 raw acceleration values stay 12.
inline constexpr const ParamDeclaration& kFilter4 =
    RowOf(kTelemetryControlRows, "TelemetryFilter4");
// The default of 0.4 Hz corresponds to a period of 2.5 s.
inline constexpr const ParamDeclaration& kFilter4Cutoff =
    RowOf(kTelemetryControlRows, "TelemetryFilter4D");
inline constexpr const ParamDeclaration& kFillBrush =
    RowOf(kTelemetryControlRows, "TelemetryCtrlFillBrush");
// Red sits in the lowest byte, the reverse of the picture's pixels: 0x403020 at full opacity is
// drawn as 0xFF203040.
inline constexpr const ParamDeclaration& kBrushColour =
    RowOf(kTelemetryControlRows, "TelemetryCtrlBrushColor");
// Only 255 makes the picture count as opaque; 254 already gives alpha 0xFE and a picture that is
// not opaque.
inline constexpr const ParamDeclaration& kBrushOpacity =
    RowOf(kTelemetryControlRows, "TelemetryCtrlBrushOpacity");
// A new metric needs ResetDataSeries, since the built series is kept, and then FillUnitsList,
// since the old unit may not exist for it: km/h (1) becomes 10 on a change to elevation.
inline constexpr const ParamDeclaration& kMetric =
    RowOf(kTelemetryControlRows, "TelemetryCtrlType");
inline constexpr const ParamDeclaration& kMinText =
    RowOf(kTelemetryControlRows, "TelemetryCtrlMinV");
// Display text in the chosen unit, while GetRanges stays in base units: a maximum of 9 m/s reads
// "32.400" in km/h. Without a resource it reads "0.0".
inline constexpr const ParamDeclaration& kMaxText =
    RowOf(kTelemetryControlRows, "TelemetryCtrlMaxV");
inline constexpr const ParamDeclaration& kForceOnText =
    RowOf(kTelemetryControlRows, "TelemetryCtrlForceOnText");
// Holds a unit code, not a list position: the imperial speed list is 2, 1, 0, so its first item
// has the value 2.
inline constexpr const ParamDeclaration& kUnits =
    RowOf(kTelemetryControlRows, "TelemetryCtrlUnits");
inline constexpr const ParamDeclaration& kUseThresholds =
    RowOf(kTelemetryControlRows, "TelemetryCtrlUseTresholds");
inline constexpr const ParamDeclaration& kDataMin =
    RowOf(kTelemetryControlRows, "TelemetryCtrlDataMin");
inline constexpr const ParamDeclaration& kDataMax =
    RowOf(kTelemetryControlRows, "TelemetryCtrlDataMax");
inline constexpr const ParamDeclaration& kModifyData =
    RowOf(kTelemetryControlRows, "TelemetryCtrlModifyData");
// Applied after the unit conversion. With km/h, a factor of 2 and an offset of 1, a speed of 1 m/s
// gives 3.6 × 2 + 1 = 8.2; scaling before converting would give 10.8.
inline constexpr const ParamDeclaration& kDataMul =
    RowOf(kTelemetryControlRows, "TelemetryCtrlDataMul");
// Added after the multiplication and therefore expressed in the chosen unit. The defaults, factor
// 1 and offset 0, leave a value as it is.
inline constexpr const ParamDeclaration& kDataAdd =
    RowOf(kTelemetryControlRows, "TelemetryCtrlDataAdd");
inline constexpr const ParamDeclaration& kModifyTo =
    RowOf(kTelemetryControlRows, "TelemetryCtrlModifyTo");
// Types 0 and 1 read the camera's raw stream. For acceleration from a camera, a stored 2 is set
// back to 0 when the grid items are updated.
inline constexpr const ParamDeclaration& kDataType =
    RowOf(kTelemetryControlRows, "TelemetryCtrlDataType");
// Narrows data type 1 to samples with a 3-D fix: speeds 3, 3, 2, 2, of which the last two have a
// 2-D fix, become 3, 3.
inline constexpr const ParamDeclaration& kUse3D =
    RowOf(kTelemetryControlRows, "TelemetryCtrlUse3D");
inline constexpr const ParamDeclaration& kMerge =
    RowOf(kTelemetryControlRows, "TelemetryCtrlMerge");
// The lower limit of 0.0001 keeps the threshold above zero.
inline constexpr const ParamDeclaration& kMergeValue =
    RowOf(kTelemetryControlRows, "TelemetryCtrlMergeValue");
// The echo picture is released together with the background when the target is under a pixel wide,
// for example 2048/4096 = 0.5.
inline constexpr const ParamDeclaration& kEchoBuffer = RowOf(kTelemetryControlRows, "EchoBuffer");
// Runs from 0 to 100, unlike the brush opacity's 0 to 255, so the two cannot share scaling code.
inline constexpr const ParamDeclaration& kEchoStrength =
    RowOf(kTelemetryControlRows, "EchoStrength");
inline constexpr const ParamDeclaration& kEchoType = RowOf(kTelemetryControlRows, "EchoType");
inline constexpr const ParamDeclaration& kApply =
    RowOf(kTelemetryControlRows, "TelemetryCtrlApply");

} // namespace qc::telemetry::control
