/*
 * Turns frames of B, G, R, A pixels into scope images. Each kernel walks the frame with
 * ForEachPixel and adds to the cells of an image the caller supplies. The two vectorscopes place a
 * pixel's colour as a point around the image centre and spread it through AccumulateScopePoint,
 * which keeps floats in the cells; the histogram, parade and waveform raise integer counters
 * instead. Since results are added to what the cells hold, a kernel needs an image still zeroed
 * from its constructor.
 */
#include "base/threads/ScopeKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/ColorHLS.h"

namespace qc {

CScopeImage::CScopeImage(int width, int height)
    : m_width(std::max(0, width)), m_height(std::max(0, height)),
      m_cells(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0u) {}

// Reads the cell's bits as the float AddToCell stored. The caller must keep x and y inside the
// image, as nothing is checked here.
float CScopeImage::CellFloat(int x, int y) const {
    float value;
    std::memcpy(&value, &m_cells[static_cast<std::size_t>(y) * m_width + x], sizeof value);
    return value;
}

void CScopeImage::AddToCell(int x, int y, float value) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    // A new cell's zero bits read as 0.0f, so accumulation needs no separate setup.
    std::uint32_t& cell = m_cells[static_cast<std::size_t>(y) * m_width + x];
    float current;
    std::memcpy(&current, &cell, sizeof current);
    current += value;
    std::memcpy(&cell, &current, sizeof current);
}

void RgbToHsl(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8, double& hue, double& saturation,
              double& lightness) {
    gfx::RgbToHsl(r8 / 255.0, g8 / 255.0, b8 / 255.0, hue, saturation, lightness);
}

void AccumulateScopePoint(CScopeImage& image, double X, double Y, bool bt709Rows) {
    const double fx = std::floor(X), fy = std::floor(Y);
    // Written as a negated "less than" so that NaN is rejected too; the limit keeps the int
    // conversions and the + 1 below in range.
    if (!(std::fabs(fx) < 1e9 && std::fabs(fy) < 1e9))
        return;
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    const double wx = 1 - (X - fx), wy = 1 - (Y - fy);
    const int row = bt709Rows ? y + 1 : y, above = bt709Rows ? y : y - 1;
    // For X = 10.25, Y = 5.5, wx is 0.75 and wy 0.5: (10, 5) gets 0.375, (10, 4) 0.5, (11, 5) 0.25
    // and (11, 4) 0.625. With bt709Rows the rows are 6 and 5.
    image.AddToCell(x, row, static_cast<float>(wy * wx));
    image.AddToCell(x, above, static_cast<float>(wy));
    image.AddToCell(x + 1, row, static_cast<float>(1 - wx));
    image.AddToCell(x + 1, above, static_cast<float>(1 - wy * wx));
}

namespace {

template <class F> void ForEachPixel(const ScopeFramePixels& frame, F&& f) {
    if (!frame.data)
        return;
    for (int y = 0; y < frame.height; ++y) {
        // The 64-bit product lets a negative stride step back from row 0 without overflowing int.
        const std::uint8_t* row = frame.data + static_cast<std::int64_t>(y) * frame.stride;
        for (int x = 0; x < frame.width; ++x)
            f(x, row + 4 * static_cast<std::size_t>(x));
    }
}

// Two pi rounded to single precision, though the angle is computed in double.
constexpr double kTwoPiSingle = 6.2831854820251465;

} // namespace

void ComputeHslVectorscope(const ScopeFramePixels& frame, CScopeImage& image, double radius,
                           bool lightnessWeighted) {
    const double cx = image.Width() / 2.0, cy = image.Height() / 2.0;
    ForEachPixel(frame, [&](int, const std::uint8_t* p) {
        double hue, saturation, lightness;
        RgbToHsl(p[2], p[1], p[0], hue, saturation, lightness);
        // Hue 0 points straight up and a quarter turn points right, because rows grow downwards
        // and the cosine is subtracted.
        const double angle = hue * kTwoPiSingle;
        // At saturation 1, lightness 0.5 and radius 100, weighting gives 0.8 * 0.5 + 0.2 = 0.6, so
        // a length of 60 instead of 100.
        const double length =
            lightnessWeighted ? saturation * (0.8 * lightness + 0.2) * radius : saturation * radius;
        AccumulateScopePoint(image, cx + std::sin(angle) * length, cy - std::cos(angle) * length,
                             false);
    });
}

void ComputeBt709Vectorscope(const ScopeFramePixels& frame, CScopeImage& image, double radius) {
    // Cb and Cr reach 0.5 at most, so the largest offset along an axis is radius - 0.5, e.g. 99.5
    // for a radius of 100.
    const double s = 2 * radius - 1;
    const double cx = image.Width() / 2.0, cy = image.Height() / 2.0;
    ForEachPixel(frame, [&](int, const std::uint8_t* p) {
        const float b = p[0] / 255.0f, g = p[1] / 255.0f, r = p[2] / 255.0f;
        // Each row of coefficients sums to zero, which puts greys at the centre.
        const float cb = 0.5f * b - 0.3854f * g - 0.1146f * r;
        const float cr = -0.0458f * b - 0.4542f * g + 0.5f * r;
        AccumulateScopePoint(image, cx + cb * s, cy + cr * s, true);
    });
}

bool ComputeRgbHistogram(const ScopeFramePixels& frame, CScopeImage& image) {
    if (image.Width() * image.Height() < 1024)
        return false;
    std::uint32_t* cells = image.Cells();
    ForEachPixel(frame, [&](int, const std::uint8_t* p) {
        ++cells[p[2]];
        ++cells[256 + p[1]];
        ++cells[512 + p[0]];
        ++cells[768 + p[3]];
    });
    // The maxima are taken before cells 768 to 770 are overwritten, and alpha counts play no part
    // in them. The overwrite replaces the counts of alpha values 0 to 2.
    const std::uint32_t mR = *std::max_element(cells, cells + 256);
    const std::uint32_t mG = *std::max_element(cells + 256, cells + 512);
    const std::uint32_t mB = *std::max_element(cells + 512, cells + 768);
    const std::uint32_t m = std::max({mR, mG, mB});
    std::uint32_t k = m > 0 ? static_cast<std::uint32_t>(std::log(static_cast<double>(m))) : 0;
    // The logarithm truncates to 0 for m below 3, and k divides below.
    if (k < 1)
        k = 1;
    // Lifts the smaller channels towards the overall maximum: with mR = 100 and m = 1000, k is 6
    // and the result 100 + 900 / 6 = 250. The channel that holds m keeps it.
    cells[768] = mR + (m - mR) / k;
    cells[769] = mG + (m - mG) / k;
    cells[770] = mB + (m - mB) / k;
    return true;
}

namespace {
inline void Increment16(std::uint8_t* at) {
    std::uint16_t v;
    std::memcpy(&v, at, 2);
    // Stops at the top value, as wrapping would turn a full counter into an empty one.
    if (v < 65535)
        ++v;
    std::memcpy(at, &v, 2);
}
inline void Increment8(std::uint8_t* at) {
    if (*at < 255)
        ++*at;
}
} // namespace

bool ComputeRgbParade(const ScopeFramePixels& frame, CScopeImage& image) {
    if (image.Width() < 2 * frame.width || image.Height() < 256)
        return false;
    std::uint8_t* bytes = image.Bytes();
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width()) * 4;
    ForEachPixel(frame, [&](int x, const std::uint8_t* p) {
        // Each frame column takes two cells, 8 bytes: blue at 0, green at 2, red at 4, the last
        // two unused. The channel value picks the row, so a red of 200 at x = 3 raises the counter
        // at byte 28 of row 200.
        const std::size_t column = 8 * static_cast<std::size_t>(x);
        Increment16(bytes + p[2] * rowBytes + column + 4);
        Increment16(bytes + p[1] * rowBytes + column + 2);
        Increment16(bytes + p[0] * rowBytes + column);
    });
    return true;
}

bool ComputeWaveform(const ScopeFramePixels& frame, CScopeImage& image) {
    if (image.Width() < frame.width || image.Height() < 256)
        return false;
    std::uint8_t* bytes = image.Bytes();
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width()) * 4;
    ForEachPixel(frame, [&](int x, const std::uint8_t* p) {
        // The weights sum to 1, so white gives 255, the last row; pure red gives 76.
        const int luma = static_cast<int>(std::lround(0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]));
        const std::size_t column = 4 * static_cast<std::size_t>(x);
        Increment8(bytes + std::min(luma, 255) * rowBytes + column + 3);
        Increment8(bytes + p[2] * rowBytes + column + 2);
        Increment8(bytes + p[1] * rowBytes + column + 1);
        Increment8(bytes + p[0] * rowBytes + column);
    });
    return true;
}

} // namespace qc
