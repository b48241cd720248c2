#pragma once
// The base colour adjustments every picture-carrying object applies to its own picture before it
// is composed (the record and its stored form are CBaseEffectsParams in the object base).
//
// The effect shape: the record declares each value once (CBaseEffectsParams::Declarations: key,
// kind, default, range); EvaluateColorAdjustments reads the record and its object at the time of
// the call into the plain ColorAdjustments struct (gates, levels, the tone and hue tables, sizes);
// DrawColorAdjustments is the one drawing entry: the GL device when asked and running, else, and
// after a failed job, the CPU. InstallColorAdjustments makes the object base draw through it.

#include <array>
#include <cstdint>
#include <vector>

#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/BaseObject.h"

namespace qc::pixel {
class CBufferedImage;
}

namespace qc::effects::color {

using qc::objectbase::BaseAdjustmentLevels;
using Table = std::array<double, 256>;

// One call's adjustments: what the gates decided, the record's values and the tables built from
// them, and what the drawing needs of the object.
struct ColorAdjustments {
    BaseAdjustmentLevels levels;
    // Gates.
    bool colour = false;    // colour steps are allowed (not class 1)
    bool rgbLevels = false; // the RGB level tables have work
    bool yuv = false;       // the YUV tables have work
    bool hueSaturation = false;
    bool rotate = false;
    bool preview = false; // the grading mask preview shows
    bool grading = false; // the lift/gamma/gain step runs
    bool work = false;    // anything at all is to be done
    // Values and tables (built only for the steps that run).
    CBaseEffectsParams::Coeffs coeffs = CBaseEffectsParams::kIdentityCoeffs;
    bool matrix = false;
    std::array<Table, 3> rgb{}; // red, green, blue
    std::array<Table, 3> yuvTables{};
    bool hueCurve = false; // the hue curve has points
    Table hueCurveTable{};
    std::int32_t interpolation1D = 1, interpolation3D = 1;
    const ILUTTablesSource* lut = nullptr;
    // At the object's zoom, for a sharpen or blur level that is not 0.
    int sharpenStrength = 0;
    int blurRadius = 1;
    // The object's picture: its image rectangle (1/4096 pixel) gives a separate destination its
    // size; a rotation draws into the rotated rectangle.
    bool hasObject = false;
    ImageRect imageRect{};
    bool rotation = false; // rotate and the rotated rectangle exists
    ImageRect rotatedRect{};
    int angle100 = 0; // 0 to 35999
    // Caches of the record that the drawing fills (not owned).
    CLiftGammaGainBase* liftGammaGain = nullptr;
    CBaseEffectsParams::ShaderCache* shaderCache = nullptr;
};

// Reads the record and its object (null: no object) as they are now.
ColorAdjustments EvaluateColorAdjustments(CBaseEffectsParams& params, CBaseObject* object);

// Draws the adjustments from source to destination (possibly one image). useGpu: in, whether to
// try the GPU; out, whether it did the work. False when there was nothing to do, the source has
// no picture or the destination cannot be allocated.
bool DrawColorAdjustments(const ColorAdjustments& adjustments, qc::pixel::CBufferedImage& source,
                          qc::pixel::CBufferedImage& destination, float mix, bool* useGpu);

// Makes CBaseEffectsParams::ApplyBaseEffectsSrcDst evaluate and draw through the two above.
void InstallColorAdjustments();

// The tables of the colour steps.
// Red, green and blue level tables: brightness, contrast, gamma, temperature, tint, channel
// offsets and the RGB tone curves.
std::array<Table, 3> BuildRGBTables(const BaseAdjustmentLevels& levels, const CBaseCurve& curves);
// Y, U and V tables from their levels and tone curves.
std::array<Table, 3> BuildYUVTables(const BaseAdjustmentLevels& levels, const CBaseCurve& curves);
bool HasRGBLevels(const BaseAdjustmentLevels& levels, const CBaseCurve& curves);
bool HasYUVStep(const BaseAdjustmentLevels& levels, const CBaseCurve& curves);
// The points spread around the hue circle so that no gap exceeds 360 / steps degrees; six flat
// points without any.
std::vector<HSLCurvePoint> ResampleHuePoints(const std::vector<HSLCurvePoint>& points, int steps);
// The periodic hue curve through the points, sampled at j·360/256 degrees for j = 0..255.
Table BuildHueCurve(const std::vector<HSLCurvePoint>& points, int steps);
// Sharpen level and blur radius at the object's zoom.
int SharpenStrength(double zoom, int level);
int BlurRadius(double zoom, int level);

} // namespace qc::effects::color
