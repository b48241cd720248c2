#pragma once
// The TV effects' routines: old film (colour aging, scratches, pits, dust), a picture rolling with
// a noise band at the seam, a random-dot stereogram and random-dot noise. Rows count from the
// lowest-addressed row; the source's size is used for both images; each routine keeps the source
// pixels' alpha unless it says otherwise and ends with the opacity mix on the colour bytes.

#include <cstdint>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

// The one sequence the TV routines draw from, shared by every thread (each draw advances it once):
// state = state x 1103515245 + 12345, starting at 1103515245.
uint32_t TvRandom();
void ResetTvRandom(uint32_t state = 1103515245u);

// `count` consecutive draws of the shared sequence taken at once (one atomic step for a whole row
// of pixels); Next() gives them in order.
class TvDraws {
public:
    explicit TvDraws(uint32_t count);
    uint32_t Next() {
        m_state = m_state * 1103515245u + 12345u;
        return m_state;
    }

private:
    uint32_t m_state;
};

// The old-film state that carries over between frames.
struct CAgingRoutine : CPrivateSettings {
    struct Scratch {
        int32_t life = 0; // frames left; 0 inactive
        int32_t x = 0;    // column in 1/256 pixel
        int32_t dx = 0;   // 1/256 pixel per frame
        int32_t top = 0, bottom = 0;
    };
    int32_t dustCountdown = 0, pitsCountdown = 0;
    int32_t width = 0, height = 0;
    Scratch scratches[100];
};

// Scratch counts above 100 use the 100 records.
void DrawAgingTV(EffectKernelParams& params, int32_t scratchCount, uint8_t colourAging,
                 uint8_t pits, uint8_t dust);
void DrawBrokenTV(EffectKernelParams& params, int64_t rollOffset, int32_t noiseHeight);
void DrawRandomDotStereoTV(EffectKernelParams& params, int32_t mode, int32_t stride);
void DrawNoiseTV(EffectKernelParams& params, uint8_t mono);

} // namespace qc::pixel
