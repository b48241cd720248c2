#pragma once
// The telemetry resource (kind 7): one GPS recording kept whole as the resource's data stream (a
// GPX document or a camera's GPMF samples), with the settings that turn camera samples into a path
// and the selection of a GPX point list. The track set is always rebuilt from the stored bytes with
// the stored settings; the record adds the section {5273A190-1DA3-4B97-BDD8-1C47D9E5D276} with
// those settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "formats/telemetry/GoProSeries.h"
#include "formats/telemetry/GoProTrack.h"
#include "formats/telemetry/TelemetryTrackSet.h"
#include "model/library/ResourceObject.h"

namespace qc::formats {

// The camera path settings as the record stores them beside GoProParams.
struct GoProPathSettings {
    GoProParams params;
    std::int32_t durationMode = 0; // 0 application default ... 5 to last good point
    std::optional<std::pair<double, double>> firstPointPos;
    std::optional<std::pair<double, double>> lastPointPos;
};

constexpr std::size_t kGoProParamsBlockSize = 76;
using GoProParamsBlock = std::array<std::uint8_t, kGoProParamsBlockSize>;
// The little-endian "gopro_params" block; a position at (0, 0) stands for none.
GoProParamsBlock EncodeGoProParams(const GoProPathSettings& settings,
                                   std::optional<double> defaultDuration);
void DecodeGoProParams(const GoProParamsBlock& block, GoProPathSettings& settings,
                       std::optional<double>& defaultDuration);

enum TelemetrySource : std::int32_t { kTelemetryGpx = 0, kTelemetryGoPro = 1 };

class CResourceTelemetry : public CResourceObject {
public:
    explicit CResourceTelemetry(const std::shared_ptr<CResourceLibrary>& library);
    ~CResourceTelemetry() override;

    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override;
    bool SaveObject(CStorageWriter& storage,
                    const qc::library::ResourceSaveOptions& options) override;
    ResourceObjectRef CreateCopy() const override;
    void CopyFrom(const CResourceObject& other) override;
    // Milliseconds: the default duration (seconds) × 1000, 0 when unset.
    double GetDuration() const override {
        return m_DefaultDuration ? *m_DefaultDuration * 1000.0 : 0.0;
    }
    std::string GetFileExtension(int /*format*/) const override { return ".gpx"; }
    bool IsCameraTelemetry() const override { return m_nSource == kTelemetryGoPro; }

    // Reads a GPX file (at most kGpxFileCap) and keeps it whole as the data stream.
    bool LoadFromFile(const std::string& path) override;
    // Takes a copy of the stream as the data stream and reads it.
    bool LoadFromStream(IStream* stream, const std::string& name) override;
    // Reads the stream from its start: GPMF ("DEVC" first) as a camera path, anything else as a
    // GPX document. False when neither reads.
    bool AssignTelemetryStream(IStream* stream);
    // Rebuilds the camera path from GPMF bytes; the duration (ms) sets coeffs when given.
    bool LoadGoProStream(IStream* stream, std::optional<double> duration);
    // Rebuilds the camera path from the resource's own data stream with the current settings;
    // false without camera data or when it does not read.
    bool ReloadGoProData() {
        return m_nSource == kTelemetryGoPro && m_MediaStream &&
               LoadGoProStream(m_MediaStream.get(), std::nullopt);
    }

    void ClearTrackData() {
        m_Track = {};
        m_TrackSet.ClearTrackData();
    }
    const GoProTrack& GetTrack() const { return m_Track; }
    const TelemetryTrackSet& GetTrackSet() const { return m_TrackSet; }
    // Stores the selection, then the default duration of the list it names.
    void SetGpxSelection(const GpxSelection& selection);
    // The default duration of a segment's time span (unset without one).
    void UpdateDefaultDuration(const TelemetrySegment* segment) {
        m_DefaultDuration = DefaultDurationOf(segment);
    }
    // A telemetry gauge's series: while set, LoadGoProStream fills it with the sensor metric of
    // the series settings instead of rebuilding the track set.
    void SetSeries(TelemetrySeries* series, const GoProSeriesSettings& settings) {
        m_pSeries = series;
        m_SeriesSettings = settings;
    }
    // Whether the camera stream holds orientation (scanned once).
    bool HasCameraOrientation();
    // The number of segments of a track, -1 for an index outside the tracks.
    int GetSegmentCount(int trackIndex) const;
    const GoProPathSettings& GetGoProSettings() const { return m_Settings; }
    void SetGoProSettings(const GoProPathSettings& settings) { m_Settings = settings; }
    const GpxSelection& GetGpxSelection() const { return m_Selection; }
    bool HasValidGpxSelection() const {
        return m_Selection.selected && m_Selection.listIndex != -1 &&
               m_Selection.segmentIndex != -1;
    }
    std::optional<double> GetCoeffs() const { return m_Coeffs; }
    void SetCoeffs(std::optional<double> coeffs) { m_Coeffs = coeffs; }
    bool GetAddBad() const { return m_bAddBad; }
    void SetAddBad(bool addBad) { m_bAddBad = addBad; }
    std::optional<double> GetDefaultDuration() const { return m_DefaultDuration; }
    void SetDefaultDuration(std::optional<double> seconds) { m_DefaultDuration = seconds; }
    std::string GetLinkUid() const { return m_strLinkUid; }
    void SetLinkUid(const std::string& uid) { m_strLinkUid = uid; }
    void SetSourceKind(std::int32_t kind) { m_nSource = kind; }
    bool IsSourceKind(std::int32_t kind) const { return m_nSource == kind; }

private:
    GoProPathSettings m_Settings;
    std::optional<double> m_Coeffs; // milliseconds per GPS sample
    bool m_bAddBad = false;
    std::optional<double> m_DefaultDuration; // seconds
    GpxSelection m_Selection;
    std::int32_t m_nSource = kTelemetryGpx;
    std::string m_strLinkUid;
    GoProTrack m_Track;
    TelemetryTrackSet m_TrackSet;
    TelemetrySeries* m_pSeries = nullptr;
    GoProSeriesSettings m_SeriesSettings;
    bool m_bOrientationChecked = false;
    bool m_bHasOrientation = false;

    bool ReadGpx(const std::string& bytes);
    void FillCameraTrackSet();
};

// Registers the telemetry kind with the resource library.
void RegisterTelemetryResourceKind();

} // namespace qc::formats
