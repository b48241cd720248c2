#pragma once
// The telemetry resource (kind 7): one GPS recording kept whole as the resource's data stream, with
// the settings that turn a camera's GPMF samples into a path. The path is always rebuilt from the
// stored bytes with the stored settings; the record adds the section
// {5273A190-1DA3-4B97-BDD8-1C47D9E5D276} with those settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "formats/telemetry/GoProTrack.h"
#include "model/library/ResourceObject.h"

namespace qc::formats {

// Which points of a GPX document are shown: a list type (-1 automatic, 0 waypoints, 1 routes,
// 2 tracks), its entry and segment.
struct GpxSelection {
    std::int32_t listIndex = -1;
    std::int32_t segmentIndex = -1;
    bool selected = true;
    std::int32_t listType = -1;
};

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

    // Takes a copy of the stream as the data stream and reads it.
    bool LoadFromStream(IStream* stream, const std::string& name) override;
    // Reads the stream from its start: GPMF ("DEVC" first) as a camera path. Any other content is
    // kept as it is with an empty path, to be read by the GPX reader.
    bool AssignTelemetryStream(IStream* stream);
    // Rebuilds the camera path from GPMF bytes; the duration (ms) sets coeffs when given.
    bool LoadGoProStream(IStream* stream, std::optional<double> duration);

    void ClearTrackData() { m_Track = {}; }
    const GoProTrack& GetTrack() const { return m_Track; }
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
};

// Registers the telemetry kind with the resource library.
void RegisterTelemetryResourceKind();

} // namespace qc::formats
