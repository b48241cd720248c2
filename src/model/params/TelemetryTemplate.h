#pragma once
// The telemetry key-point template: a telemetry track turned into the keys of a key-framed integer
// or double, so that a setting follows a measured quantity. The telemetry settings dialog and the
// telemetry widget fill a context and call ApplyTelemetryTemplate.

#include <cstdint>
#include <vector>

#include "model/params/ParamTemplateSettings.h"
#include "model/params/TelemetryTrack.h"

class CBaseParameter;

// A piece of the track placed on the timeline.
struct TelemetrySegment {
    double TrackStart = 0; // ms in the track
    double TrackEnd = 0;
    double TimelineStart =
        0; // where the piece lies on the timeline, in the same unit as the window
    double TimelineEnd = 0;
    // The video the piece comes from shows less or more than its whole source.
    bool Partial = false;
};

struct TelemetryTemplateContext {
    TelemetryTemplateSettings Settings;
    const TelemetryTrack* Track = nullptr;
    std::int32_t Channel = 0;   // the resource channel the track was taken from
    std::uint32_t UnitCode = 0; // ConvertTelemetryUnit's code
    // Linear correction of converted readings: y × scale + offset on one channel (255: all).
    bool CorrectionOn = false;
    std::uint8_t CorrectionChannel = 255;
    double CorrectionScale = 1;
    double CorrectionOffset = 0;
    // Clamp of corrected readings into the channel's reading range; the range and its reciprocal
    // width also normalise every reading.
    bool ClampToReadingRange = false;
    double ReadingMin[3] = {0, 0, 0};
    double ReadingMax[3] = {0, 0, 0};
    double ReadingReciprocalWidth[3] = {0, 0, 0};
    // Keys closer than the threshold to the last kept value are dropped.
    bool MinChangeOn = false;
    double MinChange = 0;
    // The pieces of the track on the timeline and the visible window [WindowStart, WindowEnd];
    // without pieces the whole track is sampled.
    std::vector<TelemetrySegment> Segments;
    double WindowStart = 0;
    double WindowEnd = 0;
    // ParamMin and ParamMax of channel 1 for the magnitude (CoordType 3).
    double SecondChannelMin = 0;
    double SecondChannelMax = 0;
    // ValueType 8: keep the differences as they are instead of scaling them to the range.
    bool KeepRawDifferences = false;
    // The moving average starts filled with the first reading instead of zeros.
    bool PrimeWindow = false;
    // Out: whether the keys were made from samples.
    bool FromSamples = false;
};

// Replaces the keys of a key-framed integer or double by the track's readings. False and nothing
// changed without a track, with fewer than two samples, with another kind of parameter, or with a
// sampling step that is not positive; false also when the keys did not come from samples (two
// samples, a single piece outside the window).
bool ApplyTelemetryTemplate(TelemetryTemplateContext& context, CBaseParameter* parameter);

// A reading in the unit of the code's low byte: 1 km/h, 2 mph (from m/s); 11 and 22 feet, 12
// kilometres, 13 miles (from metres); 21 g (from m/s²); other codes unchanged.
double ConvertTelemetryUnit(double value, std::uint32_t unitCode);

// How one run maps a raw reading of a channel to a stored value.
struct TelemetryMapping {
    int Channel = 0;
    double LowerClamp = 0; // of the normalised reading (the upper one is 1)
    double Base = 0;       // divider × ParamMin
    double Span = 0;       // divider × (ParamMax - ParamMin)
    bool Invert = false;   // mirror within [RangeMin, RangeMax], the parameter's range
    double RangeMin = 0;
    double RangeMax = 0;
};
double MapTelemetryValue(const TelemetryTemplateContext& context, const TelemetryMapping& mapping,
                         double raw);

// Each key value of parameter becomes its magnitude with the value of other's key at the same
// index (up to the smaller count); integers are rounded. Both must be key-framed numbers of one
// kind.
void CombineKeyValuesAsMagnitude(CBaseParameter* parameter, const CBaseParameter* other);
// The upper middle element (index count / 2 in order); 0 for none.
double MedianOfSamples(std::vector<double> readings);
inline double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
