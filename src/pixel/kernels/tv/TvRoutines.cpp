/*
 * Draws four TV-style effects from a source picture into a target: old film, a rolling picture
 * with noise, a dot stereogram and thresholded noise. Each drawing routine wraps its parameters in
 * a Frame, returns early if that is empty, fills the target and finishes with MixBack. Randomness
 * comes from one process-wide atomic sequence, taken singly through TvRandom or a row at a time
 * through TvDraws. Only the old-film effect keeps state between frames, in a CAgingRoutine held by
 * the parameters.
 */
#include "pixel/kernels/tv/TvRoutines.h"

#include <algorithm>
#include <atomic>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel {
namespace {

std::atomic<uint32_t> g_tvState{1103515245u};

// The images as rows from the lowest address, with the source's size.
struct Frame {
    const uint8_t* src;
    uint8_t* dst;
    int32_t srcPitch, dstPitch, width, height;
    // Width and height come from the source alone, so the target must have at least as many rows
    // and columns.
    explicit Frame(const EffectKernelParams& p)
        : src(p.source.lowestRow), dst(p.target.lowestRow), srcPitch(p.source.pitch),
          dstPitch(p.target.pitch), width(p.source.width), height(p.source.height) {}
    bool Empty() const { return !src || !dst || width < 1 || height < 1; }
    const uint32_t* Src(int64_t y) const {
        return reinterpret_cast<const uint32_t*>(src + y * srcPitch);
    }
    uint32_t* Dst(int64_t y) const { return reinterpret_cast<uint32_t*>(dst + y * dstPitch); }
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Sets the colour word of a target pixel, keeping its alpha.
    void SetColour(int64_t x, int64_t y, uint32_t colour) const {
        uint32_t& p = Dst(y)[x];
        p = (p & 0xFF000000u) | (colour & 0xFFFFFFu);
    }
};

uint32_t WithColour(uint32_t pixel, uint32_t colour) {
    return (pixel & 0xFF000000u) | (colour & 0xFFFFFFu);
}

// 32 added to each channel, saturating (the carries of a packed add turned into masks).
uint32_t Brighten32(uint32_t c) {
    // Clearing the low bits of green and red leaves bits 8, 16 and 24 free to show a carry out of
    // the channel below. For 0xF0E0D0 the sum is 0x11100F0 and m is 0x1010000; m - (m >> 8) gives
    // 0xFFFF00, which fills red and green, so the result is 0xFFFFF0.
    const uint32_t o = (c & 0xFEFEFFu) + 0x202020u;
    const uint32_t m = o & 0x1010100u;
    return (o | (m - (m >> 8))) & 0xFFFFFFu;
}

void MixBack(const EffectKernelParams& params) {
    if (params.opacity8 != 255)
        CEffectsDrawHelper::OpacityMix(params);
}

void AgeColours(const Frame& f, bool on) {
    if (!on) {
        CopyPixelRows32(f.dst, f.width, f.height, f.dstPitch, f.src, f.srcPitch, false);
        return;
    }
    for (int32_t y = 0; y < f.height; ++y) {
        const uint32_t* s = f.Src(y);
        uint32_t* t = f.Dst(y);
        TvDraws draws(uint32_t(f.width));
        for (int32_t x = 0; x < f.width; ++x) {
            const uint32_t c = s[x], r = draws.Next();
            // Each channel becomes three quarters of itself plus 24, plus 16 more when its own
            // random bit is set. Black gives 24 or 40 and white 216 or 232, so no channel carries
            // into the next.
            t[x] = WithColour(c, c - ((c >> 2) & 0x3F3F3Fu) + 0x181818u + ((r >> 8) & 0x101010u));
        }
    }
}

void Scratches(const Frame& f, CAgingRoutine& state, int32_t count) {
    const int64_t span = int64_t(f.width) * 256;
    for (int32_t i = 0; i < count; ++i) {
        CAgingRoutine::Scratch& s = state.scratches[i];
        if (s.life > 0) {
            const int64_t x = int64_t(s.x) + s.dx;
            // This also ends scratches left outside by a narrower picture, because DrawAgingTV
            // adjusts only top and bottom after a size change.
            if (x < 0 || x >= span) {
                s.life = 0;
                return; // the records after it wait for the next frame
            }
            s.x = int32_t(x);
            const int32_t top = s.top;
            // The new top, a random lower row index, takes effect next frame; this frame still
            // draws from the old one.
            if (top > 0)
                s.top = int32_t(TvRandom() % uint32_t(top));
            int32_t end = f.height;
            // When its life runs out, a scratch gets a random shorter bottom and one more frame,
            // repeated until the bottom reaches 0.
            if (--s.life == 0) {
                const uint32_t r = TvRandom();
                const int32_t b = s.bottom > 0 ? int32_t(r % uint32_t(s.bottom)) : 0;
                s.bottom = b;
                if (b > 0) {
                    s.life = 1;
                    end = b;
                }
            }
            const int64_t column = x >> 8;
            for (int32_t y = std::max(top, 0); y < std::min(end, f.height); ++y) {
                uint32_t& p = f.Dst(y)[column];
                p = WithColour(p, Brighten32(p));
            }
        } else if ((TvRandom() >> 28) == 0) {
            // A free record starts with a chance of 1 in 16, lives 2 to 33 frames and drifts at
            // most one pixel per frame. It is first drawn on the next frame. The modulo for top
            // needs a height above 1, which the caller checks.
            s.life = int32_t(TvRandom() >> 27) + 2;
            s.x = int32_t(TvRandom() % uint32_t(span));
            s.dx = int32_t(TvRandom()) >> 23;
            s.top = int32_t(TvRandom() % uint32_t(f.height - 1)) + 1;
            s.bottom = f.height;
        }
    }
}

void Pits(const Frame& f, CAgingRoutine& state, uint32_t M) {
    uint32_t count;
    if (state.pitsCountdown > 0) {
        // A burst frame makes 2M to 4M - 1 pits, an ordinary one 0 to 2M - 1. An ordinary frame
        // starts a burst of 20 to 35 frames with a chance of 1 in 32.
        count = TvRandom() % (2 * M) + 2 * M;
        --state.pitsCountdown;
    } else {
        count = TvRandom() % (2 * M);
        if ((TvRandom() >> 27) == 0)
            state.pitsCountdown = int32_t(TvRandom() >> 28) + 20;
    }
    for (uint32_t i = 0; i < count; ++i) {
        int64_t x = TvRandom() % uint32_t(f.width);
        int64_t y = TvRandom() % uint32_t(f.height);
        const uint32_t size = TvRandom() >> 28;
        // A pit is a random walk of up to 15 steps that moves before it paints, so a size of 0
        // leaves no mark.
        for (uint32_t k = 0; k < size; ++k) {
            x += int64_t(TvRandom() % 3) - 1;
            y += int64_t(TvRandom() % 3) - 1;
            if (!f.Inside(x, y))
                break;
            f.SetColour(x, y, 0xC0C0C0u);
        }
    }
}

void Dust(const Frame& f, CAgingRoutine& state, uint32_t M) {
    static constexpr int DX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static constexpr int DY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    // While idle, a frame only decides whether dust starts: 1 time in 16 it picks a run of 0 to 7
    // frames, drawn from the next frame on.
    if (state.dustCountdown == 0) {
        if ((TvRandom() >> 28) == 0)
            state.dustCountdown = int32_t(TvRandom() >> 29);
        return;
    }
    const uint32_t count = (TvRandom() >> 27) + 4 * M;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t x = TvRandom() % uint32_t(f.width);
        int64_t y = TvRandom() % uint32_t(f.height);
        uint32_t d = TvRandom() >> 29;
        const uint32_t length = TvRandom() % M + 5;
        for (uint32_t k = 0; k < length; ++k) {
            f.SetColour(x, y, 0x101010u);
            x += DX[d];
            y += DY[d];
            if (!f.Inside(x, y))
                break;
            // Neighbouring entries of DX and DY are 45 degrees apart, so the speck's path bends
            // gradually. The mask wraps both ends: 0 - 1 becomes 7 and 7 + 1 becomes 0.
            d = (d + TvRandom() % 3 - 1) & 7;
        }
    }
    --state.dustCountdown;
}

} // namespace

TvDraws::TvDraws(uint32_t count) {
    // The recurrence applied `count` times is again x -> A x + C: compose it by squaring.
    uint32_t A = 1, C = 0, a = 1103515245u, c = 12345u;
    // (a, c) holds the map for 1, 2, 4, ... steps and is folded into (A, C) for each set bit of
    // count; 5 draws combine the 1-step and 4-step maps. Unsigned wrap-around supplies the modulus
    // 2^32.
    for (uint32_t n = count; n; n >>= 1) {
        if (n & 1)
            A *= a, C = C * a + c;
        // c must be updated first, since doubling the map uses the old a.
        c = c * a + c;
        a *= a;
    }
    uint32_t state = g_tvState.load(std::memory_order_relaxed);
    // A failed exchange reloads state, so the jump is retried from the current value and no two
    // threads receive overlapping draws.
    while (!g_tvState.compare_exchange_weak(state, state * A + C, std::memory_order_relaxed)) {
    }
    // Keeps the state from before the jump, so the first Next() yields the first reserved draw.
    m_state = state;
}

uint32_t TvRandom() {
    uint32_t state = g_tvState.load(std::memory_order_relaxed), next;
    do {
        next = state * 1103515245u + 12345u;
    } while (!g_tvState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return next;
}

void ResetTvRandom(uint32_t state) {
    g_tvState.store(state, std::memory_order_relaxed);
}

void DrawAgingTV(EffectKernelParams& params, int32_t scratchCount, uint8_t colourAging,
                 uint8_t pits, uint8_t dust) {
    const Frame f(params);
    if (f.Empty())
        return;
    const int32_t count = std::clamp(scratchCount, 0, 100);
    // Settings of another type, left by a different effect, are deleted and replaced; the
    // parameters then hold the new state for later frames.
    auto* state = dynamic_cast<CAgingRoutine*>(params.privateSettings);
    if (!state) {
        DeletePrivateSettings(params);
        params.privateSettings = state = new CAgingRoutine;
        state->width = f.width;
        state->height = f.height;
    }
    if (state->width != f.width || state->height != f.height) {
        for (int32_t i = 0; i < count; ++i) {
            CAgingRoutine::Scratch& s = state->scratches[i];
            if (s.top >= f.height)
                s.top = f.height < 2 ? 1 : f.height - 1;
            if (s.bottom > f.height)
                s.bottom = f.height;
        }
        state->width = f.width;
        state->height = f.height;
    }
    // This step writes every target pixel, so it must come before the scratches, pits and dust,
    // which modify the target in place.
    AgeColours(f, colourAging != 0);
    if (f.height > 1)
        Scratches(f, *state, count);
    // M scales the number of specks with the picture's area: 640 x 480 gives 10, and 200 x 100
    // rounds down to 0 and is raised to 1.
    const uint32_t M = std::max<uint32_t>(1, uint32_t(int64_t(f.width) * f.height / 30720));
    if (pits)
        Pits(f, *state, M);
    if (dust && M > 1)
        Dust(f, *state, M);
    MixBack(params);
}

void DrawBrokenTV(EffectKernelParams& params, int64_t rollOffset, int32_t noiseHeight) {
    const Frame f(params);
    if (f.Empty())
        return;
    // The remainder takes the sign of rollOffset, so negatives are shifted up: with 10 rows, 23
    // gives 3 and -3 gives 7. The last c source rows then land on top and the rest follow below.
    int64_t c = rollOffset % f.height;
    if (c < 0)
        c += f.height;
    if (c > 0)
        CopyPixelRows32(f.dst, f.width, int32_t(c), f.dstPitch,
                        f.src + (f.height - c) * int64_t(f.srcPitch), f.srcPitch, false);
    CopyPixelRows32(f.dst + c * f.dstPitch, f.width, int32_t(f.height - c), f.dstPitch, f.src,
                    f.srcPitch, false);
    const int64_t start = rollOffset < 0 ? c - 2 : c;
    const int32_t halfRow = rollOffset < 0 ? 0 : 2;
    for (int32_t k = 0; k < noiseHeight; ++k) {
        const int64_t y = start + k;
        if (y >= f.height)
            break;
        // A negative offset with c below 2 starts the band above the picture; those rows are
        // skipped but still count towards noiseHeight.
        if (y < 0)
            continue;
        for (int32_t x = 0; x < f.width; ++x) {
            // On this one row about half the pixels keep the rolled picture, which softens the
            // band's edge.
            if (k == halfRow && (TvRandom() >> 31))
                continue;
            f.SetColour(x, y, (TvRandom() >> 31) ? 0xFFFFFFu : 0u);
        }
    }
    MixBack(params);
}

void DrawRandomDotStereoTV(EffectKernelParams& params, int32_t mode, int32_t stride) {
    const Frame f(params);
    if (f.Empty())
        return;
    for (int32_t y = 0; y < f.height; ++y)
        std::fill_n(f.Dst(y), f.width, 0xFF000000u);
    int32_t S = std::min(f.width / 2, stride);
    // Depth reaches 7, so a stride of at least 8 keeps S - depth at 1 or more and the walks below
    // always advance.
    if (mode == 1)
        S = std::max(S, 8);
    if ((mode == 0 || mode == 1) && S >= 1) {
        const int32_t H = S / 2, W = f.width;
        auto depth = [](uint32_t p) {
            // Adds the top two bits of green and of red and the top bit of blue, giving 0 for
            // black and 7 for white.
            return int32_t(((p >> 14) & 3) + ((p >> 22) & 3) + ((p >> 7) & 1));
        };
        auto move = [&](uint32_t p) { return mode == 1 ? S - depth(p) : S + depth(p); };
        for (int32_t y = 0; y < f.height; ++y) {
            const uint32_t* s = f.Src(y);
            uint32_t* t = f.Dst(y);
            // About a quarter of the S columns from the middle seed a chain of dots, whose spacing
            // follows the depth read half a stride ahead.
            for (int32_t x0 = W / 2; x0 < W / 2 + S; ++x0) {
                if ((TvRandom() >> 30) != 0)
                    continue;
                for (int64_t x = x0; x < W;) {
                    t[x] = 0xFFFFFFFFu;
                    if (x + H >= W)
                        break;
                    x += move(s[x + H]);
                }
                // The leftward walk steps before it paints, since the rightward walk has already
                // drawn the seed.
                for (int64_t x = x0; x - H >= 0;) {
                    x -= move(s[x - H]);
                    if (x < 0)
                        break;
                    t[x] = 0xFFFFFFFFu;
                }
            }
        }
    }
    MixBack(params);
}

void DrawNoiseTV(EffectKernelParams& params, uint8_t mono) {
    const Frame f(params);
    if (f.Empty())
        return;
    for (int32_t y = 0; y < f.height; ++y) {
        const uint32_t* s = f.Src(y);
        uint32_t* t = f.Dst(y);
        TvDraws draws(uint32_t(f.width));
        for (int32_t x = 0; x < f.width; ++x) {
            // A channel lights when the draw is below its value, so brightness becomes dot
            // density: 0 never lights and 128 lights for half the levels. Mono tests green alone;
            // colour compares all three channels with the same draw.
            const uint32_t p = s[x], level = draws.Next() >> 24;
            uint32_t colour = 0;
            if (mono)
                colour = level < ((p >> 8) & 0xFF) ? 0xFFFFFFu : 0u;
            else
                for (int c = 0; c < 3; ++c)
                    if (level < ((p >> (8 * c)) & 0xFF))
                        colour |= 0xFFu << (8 * c);
            t[x] = WithColour(p, colour);
        }
    }
    MixBack(params);
}

} // namespace qc::pixel
