#pragma once
// The scope computations of the histogram service: vectorscopes, the RGB histogram, the RGB parade
// and the waveform. Frames are 32-bit pixels B, G, R, A (blue in the lowest byte), walked with
// their own signed stride; results are images of 32-bit cells, rows top-down.

#include <cstdint>
#include <vector>

namespace qc {

// A frame in system memory.
struct ScopeFramePixels {
    const std::uint8_t* data = nullptr; // row 0
    std::int64_t stride = 0;            // bytes from one row to the next; may be negative
    int width = 0;
    int height = 0;
};

// A scope result: width × height 32-bit cells, rows top-down. Vectorscope cells hold float
// accumulators, histogram cells counts; the parade and waveform pack 16-bit and 8-bit counters into
// the cells' bytes.
class CScopeImage {
public:
    CScopeImage(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint32_t* Cells() { return m_cells.data(); }
    const std::uint32_t* Cells() const { return m_cells.data(); }
    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(m_cells.data()); }
    const std::uint8_t* Bytes() const {
        return reinterpret_cast<const std::uint8_t*>(m_cells.data());
    }
    float CellFloat(int x, int y) const;
    void AddToCell(int x, int y, float value); // cells outside the image are left alone

private:
    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_cells;
};

// Hue (turns), saturation and lightness of 8-bit R, G, B (the HSL model).
void RgbToHsl(std::uint8_t r, std::uint8_t g, std::uint8_t b, double& hue, double& saturation,
              double& lightness);

// Adds one point's four weights around (X, Y): wy·wx at (x, y), wy at (x, y−1), 1−wx at (x+1, y)
// and 1−wy·wx at (x+1, y−1), x = floor(X), wx = 1 − (X − x) (likewise y). For the BT.709 scope the
// rows are one lower.
void AccumulateScopePoint(CScopeImage& image, double X, double Y, bool bt709Rows);

// Kinds 0 (radius weighted by lightness) and 1: the hue/saturation vectorscope.
void ComputeHslVectorscope(const ScopeFramePixels& frame, CScopeImage& image, double radius,
                           bool lightnessWeighted);
// Kind 2: the BT.709 Cb/Cr vectorscope.
void ComputeBt709Vectorscope(const ScopeFramePixels& frame, CScopeImage& image, double radius);
// Kind 101: 1024 cells of counts (red, green, blue, alpha) with the display maxima in cells 768 to
// 770.
bool ComputeRgbHistogram(const ScopeFramePixels& frame, CScopeImage& image);
// Kind 102: (2 × width) × 256 cells of 16-bit counters per column.
bool ComputeRgbParade(const ScopeFramePixels& frame, CScopeImage& image);
// Kind 103: width × 256 cells of 8-bit counters (B, G, R, luma) per column.
bool ComputeWaveform(const ScopeFramePixels& frame, CScopeImage& image);

} // namespace qc
