#pragma once
// The settings of the telemetry property page: what the page shows and writes back for one
// telemetry resource — the duration rule, the conversions between stored sample counts and the
// milliseconds shown, the linked video, the point list shown, the fixed first and last positions
// and the coordinates pasted from the clipboard. The grid that shows them is built over this.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/telemetry/ResourceTelemetry.h"

namespace qc::ui {

// Milliseconds shown for a stored sample count, and back (p = coeffs, 100 when unset).
std::int64_t SamplesToMs(std::int32_t count, std::optional<double> coeffs);
std::int32_t MsToSamples(double ms, std::optional<double> coeffs);

// Two numbers from clipboard text: "48.1, 11.5" (a comma also serves as the decimal point);
// one number alone gives the second as 0. Text that is not a number gives 0.
std::pair<double, double> ParseClipboardCoordinates(const std::string& text);

// One fixed end of a camera path as the page edits it.
struct PositionOverride {
    bool on = false;
    double lat = 0, lon = 0;
};

class CGoproSettings {
public:
    // Takes the resource (and its title when asked), its fixed positions and its linked video.
    void SetResource(const MyMem::TRefPtr<formats::CResourceTelemetry>& resource, bool takeTitle);
    // The duration rule of the resource: mode 2 takes its default duration, or the samples ×
    // coeffs.
    void InitDuration(std::int32_t durationMode, std::optional<double> defaultDuration);
    // The mode, and the seconds (at least 0.001) unless the mode is 0 or the seconds are 0.
    std::pair<std::int32_t, std::optional<double>> GetDuration() const;
    // Recomputes the seconds shown for the current mode.
    void UpdateDuration();
    void SetDurationMode(std::int32_t mode) {
        m_nDurationMode = mode;
        UpdateDuration();
        m_bModified = true;
    }
    double GetDurationSeconds() const { return m_dDuration; }
    // The videos of the resource's library in list order; the index linked by the resource's UID.
    const std::vector<int>& GetVideoIds() const { return m_VideoIds; }
    int GetLinkedIndex() const { return m_nLinkedIndex; }
    void SetLinkedIndex(int index) {
        m_nLinkedIndex = index;
        m_bModified = true;
    }
    // The resource UID of the linked video; empty when the index is out of range or it is gone.
    std::string GetLinkedVideoUid() const;
    // A camera's first track segment, or the GPX list of the page's own selection (clamped, the
    // numbers written back).
    const formats::TelemetrySegment* GetPointsToShow(const formats::TelemetryTrackSet& set,
                                                     bool camera);
    void SetSelection(int kind, int number, int segment);
    // Whether the first and last position check boxes can be changed in the current mode.
    bool IsFirstPositionEditable() const { return m_nDurationMode == 1 || m_nDurationMode == 5; }
    bool IsLastPositionEditable() const { return m_nDurationMode == 1 || m_nDurationMode == 4; }
    // Writes the page's fixed positions into the resource; true when that changed it (a coordinate
    // of 0 or an unchecked box clears the position).
    bool ApplyPositions();
    PositionOverride& First() { return m_First; }
    PositionOverride& Last() { return m_Last; }

    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    bool IsModified() const { return m_bModified; }

private:
    MyMem::TRefPtr<formats::CResourceTelemetry> m_Resource;
    std::string m_strTitle;
    bool m_bModified = false;
    PositionOverride m_First, m_Last;
    std::vector<int> m_VideoIds;
    int m_nLinkedIndex = -1;
    formats::GpxSelection m_Selection{0, 0, false, 0};
    std::int32_t m_nDurationMode = 1;
    double m_dDuration = 0;
};

} // namespace qc::ui
