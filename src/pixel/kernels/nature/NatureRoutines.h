#pragma once
// The nature effects' routines, whose state lives between frames in the kernel record's private
// settings: a rippling water surface, fire rising from the bottom edge, a moving plasma and
// drifting smoke. Each kernel makes its routine on first use (or again when what it depends on
// changes), draws the source into the target and ends with the four-channel opacity mix.

#include <cstdint>
#include <vector>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

// The water surface: two height fields of (width + margin) x (height + margin) cells; pixel (x, y)
// belongs to cell (x + 1, y + 1). Each step writes one field from the other and flips the page.
class CWaterRoutine : public CPrivateSettings {
public:
    CWaterRoutine() = default;
    CWaterRoutine(const CWaterRoutine&) = delete;
    CWaterRoutine& operator=(const CWaterRoutine&) = delete;
    ~CWaterRoutine() override;

    // Both fields made zeroed with margin = marginParameter + 2; false when one can't be had.
    bool Create(int32_t width, int32_t height, int32_t marginParameter);
    // New fields of the new size that keep the old heights that fit; the page stays.
    bool Resize(int32_t width, int32_t height, int32_t marginParameter);
    // Adds the height to the cells of a disc (cell coordinates; negative ones are drawn at random)
    // in field B for page 1, else A.
    void AddDrop(int32_t x, int32_t y, int32_t radius, int32_t height, int32_t page);
    // Draws the refracted, shaded picture (memory order, positive strides), then steps.
    void Advance(const uint8_t* source, uint8_t* target, int32_t sourceStride,
                 int32_t targetStride);
    void Render(const uint8_t* source, uint8_t* target, int32_t sourceStride,
                int32_t targetStride) const;
    void Step();

    bool HasFields() const { return m_a && m_b; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Margin() const { return m_margin; }
    int32_t Page() const { return m_page; }
    // A cell of field A (0) or B (1).
    int32_t Cell(int32_t field, int32_t row, int32_t column) const;

private:
    int32_t Stride() const { return m_width + m_margin; }
    // The field the coming step reads: the newest heights.
    const int32_t* Newest() const { return m_page == 1 ? m_a : m_b; }
    void Release();

    int32_t m_margin = 0, m_width = 0, m_height = 0;
    int32_t m_mode = 1, m_unused = 1, m_page = 0, m_damping = 5;
    int32_t* m_a = nullptr;
    int32_t* m_b = nullptr;
};

// Fire: a heat field of width x (height + 4) cells fed by a randomly lit fuel row and averaged
// upwards, coloured through a black-red-yellow-white palette.
class CFireRoutine : public CPrivateSettings {
public:
    CFireRoutine(int32_t width, int32_t height, int32_t opacity, int32_t chance,
                 int32_t flameHeight, int32_t alphaCoefficient, double scale);
    CFireRoutine(const CFireRoutine&) = delete;
    CFireRoutine& operator=(const CFireRoutine&) = delete;
    ~CFireRoutine() override;

    bool Create();
    void BuildPalette();
    void Seed();
    void Spread();
    // Seeds, spreads and lays the fire's colours over the target (memory order).
    void Draw(uint8_t* target, int32_t targetStride);
    void Set(int32_t opacity, int32_t chance, int32_t flameHeight, int32_t alphaCoefficient) {
        m_opacity = opacity, m_chance = chance, m_flameHeight = flameHeight;
        m_alpha = alphaCoefficient;
    }

    int32_t Width() const { return m_width; }
    int32_t Rows() const { return m_rows; }
    int32_t FlameHeight() const { return m_flameHeight; }
    const std::vector<uint32_t>& Palette() const { return m_palette; }
    uint16_t Heat(int32_t row, int32_t column) const {
        return m_heat[size_t(row) * size_t(m_width) + size_t(column)];
    }

private:
    int32_t m_width, m_rows, m_flameHeight, m_fuelRow = 1, m_chance, m_longestRun = 35;
    int32_t m_opacity, m_alpha;
    double m_scale;
    int32_t m_keys[4] = {0x000000, 0x0000FF, 0x00FFFF, 0xFFFFFF};
    uint16_t* m_heat = nullptr;
    std::vector<uint32_t> m_palette;
};

// Plasma: four drifting cosine waves summed into a byte per pixel, looked up in a cyclic palette
// of blue, green and cyan.
class CPlasmaRoutine : public CPrivateSettings {
public:
    CPlasmaRoutine() = default;
    CPlasmaRoutine(const CPlasmaRoutine&) = delete;
    CPlasmaRoutine& operator=(const CPlasmaRoutine&) = delete;
    ~CPlasmaRoutine() override;

    bool Create(int32_t width, int32_t height);
    bool Resize(int32_t width, int32_t height);
    void BuildPalette();
    void ComputeFrame(uint8_t* image);
    // Lays the plasma over the target (memory order), then computes the next frame.
    void Draw(uint8_t* target, int32_t targetStride);
    void SetOpacity(int32_t opacity) { m_opacity = opacity; }

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    const uint8_t* Image() const { return m_image; }
    const uint32_t* Palette() const { return m_palette; }

private:
    int32_t m_width = 0, m_height = 0, m_opacity = 255;
    uint8_t* m_image = nullptr;
    uint32_t m_palette[256] = {};
    int32_t m_cos[256] = {};
    uint8_t m_p1 = 0, m_p2 = 0, m_p3 = 0, m_p4 = 0, m_s1 = 0, m_s2 = 0, m_s3 = 0, m_s4 = 0;
};

// 32 palette entries from colour a towards colour b (keys red in the low byte; entries blue in the
// low byte), one step short of b.
void BuildGradient32(uint32_t a, uint32_t b, uint32_t* destination);

// Smoke: octaves of smooth noise sampled from a 256 x 256 x 64 random lattice made from a seed.
class CSmokeRoutine : public CPrivateSettings {
public:
    CSmokeRoutine() = default;
    CSmokeRoutine(const CSmokeRoutine&) = delete;
    CSmokeRoutine& operator=(const CSmokeRoutine&) = delete;
    ~CSmokeRoutine() override;

    // Makes and fills the lattice from the seed; logs and leaves none when it can't be had.
    void Create(int32_t seed);
    // The smoke over the source into the target (row 0 pointers at the lowest address, positive
    // strides), striped or not; nothing without a lattice or for sizes of 0 or less.
    void Draw(uint8_t* target, const uint8_t* source, int32_t width, int32_t height,
              int32_t targetStride, int32_t sourceStride, int32_t xOffset, int32_t yOffset,
              int32_t depthOffset, int32_t size, bool striped) const;

    int32_t Seed() const { return m_seed; }
    const float* Lattice() const { return m_lattice; }

private:
    int32_t m_seed = 0;
    float* m_lattice = nullptr;
};

void DrawWater(const int* options, EffectKernelParams& params, int32_t radius, int32_t height,
               int32_t interval, int32_t x, int32_t y, bool addDrop, bool advance);
void DrawFire(const int* options, EffectKernelParams& params, int32_t chance, int32_t flameHeight,
              int32_t alphaCoefficient, bool warmUp, double scale);
void DrawPlasma(const int* options, EffectKernelParams& params);
void DrawSmoke(const int* options, EffectKernelParams& params, int32_t xOffset, int32_t yOffset,
               int32_t depthOffset, int32_t size, int32_t seed);

} // namespace qc::pixel
