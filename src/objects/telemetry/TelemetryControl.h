#pragma once
// CTelemetryControl (class id 43): a grouped canvas object that turns one metric of a telemetry
// resource (a GPX document or a camera's sensor stream) into key points of the objects placed
// inside it. It builds a data series of the chosen metric, keeps its value ranges, and writes the
// values into its telemetry texts and every child parameter bound to telemetry. Of its own it
// draws only an optional background rectangle and an optional echo trail.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "formats/telemetry/TelemetryTrackSet.h"
#include "model/params/TelemetryKeySource.h"
#include "model/params/TelemetryTemplate.h"
#include "objects/shapes/BaseShapeObject.h"
#include "objects/telemetry/TelemetryControlParameters.h"

class CParameterEnum;

namespace qc::gps {
class CGPSPathObject;
}
namespace qc::formats {
class CResourceTelemetry;
}

namespace qc::telemetry {

constexpr int kClassTelemetryControl = 43;

// {CB08FBF9-B0F3-4B93-820E-1FD6753D74F1}
extern const FMTID FMTID_TelemetryControl;

enum TelemetryMetric : std::int32_t {
    kMetricSpeed = 0,
    kMetricElevation = 1,
    kMetricGyroscope = 2,
    kMetricAcceleration = 3,
    kMetricAccelerationAverage = 4,
    kMetricRotation = 5,
};

enum : int {
    kTelemetryBrowseCommand = 1002,
    kTelemetryPlaceCommand = 1003,
    kTelemetrySyncCommand = 1006,
};

// The series of one metric: times in ms from the first sample, one value (or three) per time.
using TelemetryDataSeries = qc::formats::TelemetrySeries;

// One (minimum, maximum) pair per value component, in base units.
using TelemetryRanges = std::array<std::array<double, 2>, 3>;

// The unit codes a metric offers, in list order, imperial first when asked.
std::vector<std::int32_t> UnitsOfMetric(std::int32_t metric, bool imperial);
// Whether a locale name asks for imperial units: its last two characters are "gb" or "us"
// (without case) and it is at least three characters long.
bool LocaleWantsImperial(std::string_view localeName);
// The abbreviation between the first "(" and the next ")" of a caption, empty without both.
std::string UnitPostfixOfCaption(std::string_view caption);

// The number of value components of a metric (3 for gyroscope, acceleration and rotation).
int ComponentsOfMetric(std::int32_t metric);

// The series of a GPX point list: metric 0 reads the "speed3d" extension, else "speed"; metric 1
// the elevations. Times are shifted to start at 0; a list without times is one second a sample.
// Returns the ranges of the one component (both 0 without samples).
std::array<double, 2> BuildGpxSeries(const qc::formats::TelemetrySegment& list, std::int32_t metric,
                                     TelemetryDataSeries& series);

// A video object that may have carried the telemetry: its layer's index in the list, its span in
// frames [start, end) and the frames cut from its front.
struct VideoCandidate {
    CBaseObject* video = nullptr;
    int layer = 0;
    std::int64_t start = 0, end = 0, trim = 0;
};
// Orders the candidates by layer (highest first), then start, and cuts each later one around the
// earlier ones it overlaps (a candidate that starts before and ends after one is split in two; one
// inside is emptied). Then each end becomes the last frame, empty candidates and those outside
// [spanStart, spanEnd) are dropped, and the rest are ordered by start.
void ResolveVideoCandidates(std::vector<VideoCandidate>& candidates, std::int64_t spanStart,
                            std::int64_t spanEnd);

class CTelemetryControl : public CBaseShapeObject, public ITelemetryKeySource {
public:
    static const ObjectClass kClass;
    CTelemetryControl();
    ~CTelemetryControl() override;

    const char* GetRuntimeClassName() const override { return "CTelemetryControl"; }
    bool IsKindOf(std::string_view className) const override;
    CTelemetryControl* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    void AssignDefaultName() override;
    ResourceRef GetResource(int index) const override;
    bool SetResource(int index, const ResourceRef& resource) override;

    void PreparePreOwnBufferedImage() override;
    void PrepareBufferedImage() override;
    // Draws the background for a rectangle in 1/4096 pixel.
    void PrepareBackground(const FixedRect& target);
    void ReleaseEchoBuffer();
    qc::pixel::CBufferedImage& GetEchoImage() { return m_Echo; }

    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;

    qc::formats::CResourceTelemetry* GetTelemetryResource() const;

    // Lists (see the grid): each returns whether an item is selected.
    bool FillResourceList();
    bool FillMetricList();
    bool FillUnitsList(bool forget);
    bool FillDataTypeList();
    // "Type" (waypoints, routes, tracks: the current kind kept only when it is the last one
    // offered), then the routes or tracks and the segments of the chosen track.
    void FillGpxLists(bool rebuild);
    // Routes with points or tracks with segments, named or numbered from 1; returns the count.
    int FillTrackList(bool tracks);
    void FillSegmentList();
    // The GPX point list the rows choose, or null.
    const qc::formats::TelemetrySegment* SelectedGpxList() const;
    void FillVideoList();
    void UpdateGridItems(bool rebuild);
    void OnInplaceButton(int command);

    // The data series of the current settings (built once until reset), or null without a
    // resource or usable data. With a context, its ranges and track are filled from the series.
    const TelemetryDataSeries* BuildDataSeries(TelemetryTemplateContext* context);
    void ResetDataSeries();
    void FillTemplateSettings(TelemetryTemplateContext& context);
    // The ranges adjusted for a text (first only), the binding's input range, and the postfix.
    void PrepareTextRanges(TelemetryTemplateContext& context, CBaseObject& text, bool first);
    void ApplyUnitPostfix(CBaseObject& text);
    void UpdateRangeTexts();
    // The pieces of the telemetry's source video on the scene (ms): the chosen video's window, or
    // with "Auto" the visible video objects of the widget's list that play the video the camera
    // telemetry came from, on other visible layers, cut around each other.
    std::vector<TelemetrySegment> CollectVideoSegments();
    // Regenerates the key points of one child, or of every child without one.
    void Sync(CBaseObject* object, bool showMessage);
    // A GPS path that uses the widget's settings: given the widget's telemetry when it shows
    // other data, then placed on the first piece of video; true when that changed it.
    bool SyncGpsPath(gps::CGPSPathObject& path, const std::vector<TelemetrySegment>& segments,
                     bool mismatched);
    // Gives a telemetry text drawn into this control its binding on "Data" and syncs it.
    void BindTextObject(CBaseObject& text);

    // For the telemetry key-point settings of a child's parameter.
    std::string GetResourceTitle() const override;
    bool PrepareTemplate(TelemetryTemplateContext& context) override;

    const TelemetryRanges& GetRanges() const { return m_Ranges; }
    // The imperial rule of the settings; tests set it.
    static void SetImperialOverride(int value) { s_ImperialOverride = value; }

private:
    bool IsImperial() const;
    std::int32_t ParamInt(const qc::params::ParamDeclaration& row, std::int32_t fallback) const;
    double ParamDouble(const qc::params::ParamDeclaration& row) const;
    void ShowEnumValue(CBaseParameter* parameter, std::int32_t value);
    void SetReadOnly(const qc::params::ParamDeclaration& row, bool readOnly);
    const TelemetryDataSeries* BuildLocked(TelemetryTemplateContext* context);
    // The metric read from the camera's raw stream (data types 0 and 1); false when it is not
    // raw data or gives no sample, the series then untouched.
    bool BuildCameraSeries(qc::formats::CResourceTelemetry& telemetry);

    ResourceRef m_Telemetry;
    TelemetryDataSeries m_Series;
    TelemetryTrack m_Track; // the series as the key-point template reads it
    TelemetryRanges m_Ranges{};
    std::mutex m_SeriesMutex;
    qc::pixel::CBufferedImage m_Echo;
    std::int64_t m_EchoSize = 0;
    std::int32_t m_EchoFrame = -1;
    std::int32_t m_LastFrame = -1;
    std::string m_EchoShader;
    static inline int s_ImperialOverride = -1;
};

} // namespace qc::telemetry
