#pragma once
// Key-point templates: generated patterns that replace the inner keys of a key-framed integer or
// double (the wave templates 1 to 6 and the fading sine), and the key insertion routines that the
// generators and the beat template use.

#include <memory>

#include "model/params/ParamTemplateSettings.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

// Keys with the given run settings (no handles).
std::unique_ptr<CParameterComplexDouble::KeyPoint>
NewDoubleKeyPoint(double position, double value, int smooth = 0, int curveType = 3,
                  int lowCount = 0, int highCount = 0);
std::unique_ptr<CParameterComplexLong::KeyPoint>
NewLongKeyPoint(double position, std::int32_t value, int smooth = 0, int curveType = 3,
                int lowCount = 0, int highCount = 0);

// Inserts a new key before index (at the end when index is the count); other kinds, null and
// indexes outside 0..count are ignored.
void InsertDoubleKeyPoint(CBaseParameter* parameter, int index, double position, double value,
                          int smooth = 0, int curveType = 3, int lowCount = 0, int highCount = 0);
void InsertLongKeyPoint(CBaseParameter* parameter, int index, double position, std::int32_t value,
                        int smooth = 0, int curveType = 3, int lowCount = 0, int highCount = 0);
void RemoveDoubleKeyPointAt(CBaseParameter* parameter, int index);

// The telemetry record of a key-framed integer or double, else null.
const TelemetryTemplateSettings* GetTelemetryTemplateSettings(const CBaseParameter* parameter);

// The wave templates (1 "ZigZag 1" … 6 "Sinusoid"; 0 and numbers above 6 only remove the inner
// keys) on a key-framed integer or double; other kinds and null are ignored.
void ApplyParamTemplate(const ParamTemplateSettings& settings, CBaseParameter* parameter);
// The fading sine; the same seed and settings always give the same keys.
void ApplyFadingSineTemplate(const FadingSineSettings& settings, CBaseParameter* parameter);
