#pragma once
// Opaque BGRA pictures to 8-bit planar YUV 4:2:0 of the limited range, byte for byte as the
// scaler's bicubic conversion at the same size gives them, in a fraction of its time: luma of each
// pixel; chroma of each horizontal pair of pixels, filtered 2:1 down the rows with the scaler's
// eight taps and its 16-bit rounding. The scaler's last chroma rows fold its filter at the bottom
// edge in a way this does not reproduce: the caller takes those rows from the scaler run over the
// bottom `kBottomRows` source rows (the same rows as the whole picture's conversion gives).

#include <cstdint>
#include <vector>

#include "platform/media/writer/PlanarMatrix.h"

namespace media {

class BgraToPlanar {
public:
    // Source rows of the bottom strip the caller converts with the scaler, and the chroma rows
    // of that strip's conversion that replace this one's.
    static constexpr int kBottomRows = 16;
    static constexpr int kBottomChromaRows = 4;

    // For width x height (both even, height at least 2 * kBottomRows) and the scaler's matrix
    // table (sws_getCoefficients: the four YUV -> RGB factors); false for anything else. `wide`:
    // AVX2 kernels where the processor has them (the same bytes as the SSE2 ones).
    bool Prepare(int width, int height, const int* table, bool wide = true);

    // The whole picture (the bottom chroma rows to be replaced by the caller).
    void Convert(const std::uint8_t* bgra, int pitch, const PlanarTarget& target);

private:
    void ChromaRow(const std::uint8_t* bgra, std::int16_t* u, std::int16_t* v) const;
    void LumaRow(const std::uint8_t* bgra, std::uint8_t* y) const;

    int m_width = 0, m_height = 0;
    bool m_wide = false;
    // RGB -> YUV factors (15-bit), as the scaler derives them from its table.
    int m_ry = 0, m_gy = 0, m_by = 0, m_ru = 0, m_gu = 0, m_bu = 0, m_rv = 0, m_gv = 0, m_bv = 0;
    // Chroma rows of 15-bit samples, 16 kept in turn.
    std::vector<std::int16_t> m_ring;
};

} // namespace media
