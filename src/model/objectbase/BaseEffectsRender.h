#pragma once
// Rendering of an object's base adjustments: the lookup tables every path shares and the LUT
// source a library resource offers.

#include <array>
#include <vector>

#include "base/lut/LutReaders.h"
#include "model/objectbase/BaseEffectsParams.h"

class CBaseEffectsParams;

// What a LUT resource offers the renderer: its dimension (1 or 3) and its tables.
class ILUTTablesSource {
public:
    virtual ~ILUTTablesSource() = default;
    virtual int GetLUTDimension() const = 0;
    virtual const qc::LUT3DContext* GetLUT3D() const = 0;
    virtual const qc::LUT1DContext* GetLUT1D() const = 0;
};

namespace qc::baseeffects {

using Table = std::array<double, 256>;

// Red, green and blue level tables: brightness, contrast, gamma, temperature, tint, channel
// offsets and the RGB tone curves.
std::array<Table, 3> BuildRGBTables(const CBaseEffectsParams& p);
// Y, U and V tables from their levels and tone curves.
std::array<Table, 3> BuildYUVTables(const CBaseEffectsParams& p);
// The levels step or the YUV step has work.
bool HasRGBLevels(const CBaseEffectsParams& p);
bool HasYUVStep(const CBaseEffectsParams& p);

// The points spread around the hue circle so that no gap exceeds 360 / steps degrees; six flat
// points without any.
std::vector<HSLCurvePoint> ResampleHuePoints(const std::vector<HSLCurvePoint>& points, int steps);
// The periodic hue curve through the points, sampled at j·360/256 degrees for j = 0..255.
Table BuildHueCurve(const std::vector<HSLCurvePoint>& points, int steps);

// Sharpen level and blur radius at the object's zoom.
int SharpenStrength(double zoom, int level);
int BlurRadius(double zoom, int level);

} // namespace qc::baseeffects
