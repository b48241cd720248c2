#pragma once
// The scope pictures: the RGB histogram, the RGB parade, the waveform and the vectorscope drawn
// from the histogram service's results into a 32-bit canvas, with their scales, grid and
// graticules. Lengths are canvas pixels; picture coordinates run top-down (row 0 is the top of the
// picture).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qc {

class CScopeImage;
namespace pixel {
class CBufferedImage;
}

namespace scopes {

using pixel::CBufferedImage;

// Scope kinds, the first index of the toggles.
enum ScopeKind : int { kScopeRgb = 0, kScopeParade = 1, kScopeWave = 2, kScopeVector = 3 };
// Toggle indices: red, green, blue for kinds 0 to 2, luma the fourth toggle of the waveform; the
// vectorscope's labels, colour, skin and graticule.
enum : int { kToggleRed = 0, kToggleGreen = 1, kToggleBlue = 2, kToggleLuma = 3 };
enum : int { kToggleLabels = 0, kToggleColour = 1, kToggleSkin = 2, kToggleGraticule = 3 };
constexpr int kGraticuleClassic = 1;

// What the builders read from the pane.
struct ScopeDrawState {
    int kind = kScopeRgb;
    std::array<std::array<bool, 4>, 4> toggles{{{true, true, true, false},
                                                {true, true, true, false},
                                                {true, true, true, false},
                                                {true, false, true, true}}};
    int graticuleStyle = 0; // 1 classic, else hue vectors
    bool smoothingAllowed = false;
    bool smoothing = false; // the pane's smoothing setting
    int dpiX = 96, dpiY = 96;
    std::string fontFace = "Sans";
    // The plot rectangle inside the canvas.
    int left = 0, top = 0, plotWidth = 0, plotHeight = 0;
};

// n at 96 dpi scaled to the resolution, rounded.
int ScaleDpi(double n, int dpi);
// The scope font height (10 at 96 dpi).
int ScopeFontHeight(const ScopeDrawState& state);
// Grid divisions of a plot PH high: 10 when PH/f ≥ 20, 4 when PH/f ≥ 8, else 2.
int GetGridDivisions(int plotHeight, int fontHeight);
// The vectorscope's radius: 0.45 · min(W, H).
double GetScopeRadius(int width, int height);

struct RgbBand {
    int channel = 0; // 0 red, 1 green, 2 blue
    double top = 0, height = 0;
};
// The bands of the shown RGB histogram channels from the top.
std::vector<RgbBand> GetRGBBandLayout(const ScopeDrawState& state);

// The six vectorscope targets (R, Cy, B, Yl, G, Mg): offsets from the centre in units of D, y down.
struct ScopeTarget {
    const char* letter;
    double x, y;
    std::uint8_t red, green, blue;
    double axisAngle;    // of the hue vector's gradient
    double perpX, perpY; // the hue vector tick's direction, y up
};
const std::array<ScopeTarget, 6>& ScopeTargets();
// The hue vectors' gradient alpha (90 entries).
const std::array<std::uint8_t, 90>& HueVectorAlphaTable();
// The gradient's alpha at drawing position (x, y) (y up) for a stroke with axis angle θ and pair
// (d1, d2) about the centre (cx, cy).
std::uint8_t HueGradientAlpha(double x, double y, double cx, double cy, double angle, double d1,
                              double d2);

// The builders. Result null: the empty scope. They return false and draw nothing from the data when
// the result has the wrong shape; they do nothing when the canvas has no pixels.
bool CreateHistogramImageRGB(CBufferedImage& canvas, const ScopeDrawState& state,
                             const CScopeImage* result);
bool CreateHistogramImageParade(CBufferedImage& canvas, const ScopeDrawState& state,
                                const CScopeImage* result);
bool CreateHistogramImageWave(CBufferedImage& canvas, const ScopeDrawState& state,
                              const CScopeImage* result);

// The vectorscope's density picture: d × d pixels, the top row the highest Cr.
struct VectorscopeDensity {
    int size = 0;
    std::vector<std::uint32_t> pixels; // B, G, R, A (blue in the lowest byte), rows top-down
};
// The tone map: densities of rows 1 … d of the result to grey levels and alpha.
bool ToneMapDensities(const CScopeImage& result, VectorscopeDensity& density);
bool CreateHistogramImageVectorscope(CBufferedImage& canvas, const ScopeDrawState& state,
                                     const VectorscopeDensity* density);
// The target rectangle of the vectorscope picture, clipped to the canvas.
struct ScopeRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
ScopeRect VectorscopeTargetRect(int width, int height);

// Parts shared with the pane.
void DrawScaleLabels(CBufferedImage& canvas, const ScopeDrawState& state);
void DrawGrid(CBufferedImage& canvas, const ScopeDrawState& state);
void DrawClassicGraticule(CBufferedImage& canvas, const ScopeDrawState& state);
void DrawHueVectors(CBufferedImage& canvas, const ScopeDrawState& state);

// The pixel steps of the parade and the waveform, exposed for their tests.
// Bilinear resize with pixel-centre mapping and replicated borders, four channels per pixel.
void ResizeLinear16(const std::uint16_t* source, int sourceWidth, int sourceHeight,
                    std::uint16_t* target, int targetWidth, int targetHeight);
void ResizeLinear8(const std::uint8_t* source, int sourceWidth, int sourceHeight,
                   std::uint8_t* target, int targetWidth, int targetHeight);
// The waveform's gain: max(1, round(k / mean)) limited to 255 (1 for a mean of 0).
int WaveGain(double k, double mean);
// The parade's factor max(1, round(k / mean)) (1 for a mean of 0) and divisor max(1,
// round(2·mean)).
int ParadeGain(double mean);
int ParadeDivisor(double mean);

} // namespace scopes
} // namespace qc
