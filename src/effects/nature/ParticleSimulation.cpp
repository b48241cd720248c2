// The particle simulation: seeding, placement on the start edges, respawning per cycle and the
// per-frame quantities. Nothing here depends on the frames drawn before.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "effects/nature/ParticlesEffect.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"

namespace {

// Layer sizes as 256ths of the requested count. For 100 particles they are 200, 100 and 12, so the
// slow, small layer is the fullest and the fast, large one the sparsest.
constexpr int kLayerShare[3] = {512, 256, 32};
constexpr float kPlacementSpeed[3] = {0.5f, 1.0f, 2.25f};
constexpr float kRespawnScale[3] = {0.5f, 1.0f, 1.5f};
constexpr float kPi = std::numbers::pi_v<float>;

// s' = NOT(s x 1664525 + 1013904223); r = s' / 2^32.
struct Lcg {
    std::uint32_t s;
    // The quotient is below 1 as a double, but the largest states round up to 1.0f, so callers
    // must accept both 0 and 1.
    float Next() {
        s = ~(s * 1664525u + 1013904223u);
        return float(double(s) / 4294967296.0);
    }
};

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp keeps the cast inside the
// 32-bit range, and NaN or infinity gives 0.
std::int32_t RoundAway(double v) {
    if (!std::isfinite(v))
        return 0;
    v = std::clamp(v, -2e9, 2e9);
    return v < 0 ? -std::int32_t(-v + 0.5) : std::int32_t(v + 0.5);
}

} // namespace

void CParticlesEffect::ResizeParticles(int maximum, int layers) {
    std::lock_guard lock(m_Lock);
    ResizeLocked(maximum, layers);
}

// The caller must hold m_Lock. SeedParticles takes it again on the same thread, so the lock has to
// be a recursive one.
void CParticlesEffect::ResizeLocked(int maximum, int layers) {
    // Counts from files or edits beyond the range are held to it before anything is allocated.
    const int n = std::clamp(maximum, 0, kMaxParticles);
    // Any count other than 1 is treated as 3.
    m_LayerCount = layers == 1 ? 1 : 3;
    if (m_LayerCount == 1) {
        m_Layers[0].resize(std::size_t(n));
    } else {
        for (int j = 0; j < 3; ++j)
            m_Layers[std::size_t(j)].resize(std::size_t((n * kLayerShare[j]) >> 8));
    }
    // Resized layers hold particles without a start point or speed. Forgetting the diagonal makes
    // the next AdvanceParticles see a change and place them.
    m_LastDiagonal = 0;
    SeedParticles(m_RandValue);
}

void CParticlesEffect::SeedParticles(std::uint32_t seed) {
    std::lock_guard lock(m_Lock);
    for (std::uint32_t j = 0; j < 3; ++j) {
        // Every layer starts its own sequence, so the length of one layer does not alter the seeds
        // in another.
        m_Engine.seed(seed + j);
        for (TParticle& p : m_Layers[j]) {
            std::uint64_t m = 0;
            do {
                // Scales a 32-bit draw to a range of 2^32 - 1024 values by keeping the high word
                // of the product. Low words under 1024 are drawn again, as they would make some
                // results more likely than others. With 1024 added, seeds lie in 1024..2^32 - 1.
                m = std::uint64_t(std::uint32_t(m_Engine())) * 4294966272ull;
            } while (std::uint32_t(m) < 1024u);
            p.seed = std::uint32_t(1024u + (m >> 32));
        }
    }
}

void CParticlesEffect::InitParticle(TParticle& p, float amplitude, std::int32_t cycle, float base,
                                    float range) {
    Lcg g{p.seed + std::uint32_t(cycle)};
    p.offset1 = g.Next() * amplitude;
    // The second offset is a fraction of the first, so it has the same sign and is never larger.
    // With an amplitude of -period the two together delay a particle by up to two periods.
    p.offset2 = g.Next() * p.offset1;
    const float f = 1 + 0.5f * g.Next();
    p.vx = f * p.baseVx;
    p.vy = f * p.baseVy;
    p.wobbleAmp = 0.08f * std::max(std::fabs(p.vx), std::fabs(p.vy));
    p.angleX = g.Next() * kPi;
    p.angleY = g.Next() * kPi;
    p.angleZ = g.Next() * kPi;
    p.scale = base + g.Next() * range;
}

// Gives a particle new speed, angles and scale for a cycle, but keeps its start point and time
// offsets. The values come from the seed plus the cycle number alone, so jumping to a frame gives
// the same particle as playing up to it.
void CParticlesEffect::RespawnParticle(TParticle& p, std::int32_t cycle, float base, float range,
                                       bool nearLayer) {
    Lcg g{p.seed + std::uint32_t(cycle)};
    (void)g.Next();
    const float f = 1 + 0.5f * g.Next();
    p.vx = f * p.baseVx;
    p.vy = f * p.baseVy;
    p.wobbleAmp = 0.08f * std::max(std::fabs(p.vx), std::fabs(p.vy));
    const float r3 = g.Next(), r4 = g.Next(), r5 = g.Next();
    // The near layer is tilted by at most 45 degrees either way about X and Y, so its large
    // sprites are not seen edge on. Other layers use the full 0 to 180 degrees.
    if (nearLayer) {
        p.angleX = r3 * kPi / 2 - kPi / 4;
        p.angleY = r4 * kPi / 2 - kPi / 4;
    } else {
        p.angleX = r3 * kPi;
        p.angleY = r4 * kPi;
    }
    p.angleZ = r5 * kPi;
    p.scale = base + g.Next() * range;
}

// Spreads a layer evenly along the two edges the wind comes from, in coordinates of -1..1 with y
// upwards. The base speeds are per millisecond.
void CParticlesEffect::PlaceLayer(int layer, float theta, float period, float vx, float vy) {
    std::vector<TParticle>& particles = m_Layers[std::size_t(layer)];
    const int n = int(particles.size());
    const float c = std::cos(theta), s = std::sin(theta);
    const float ac = std::fabs(c), as = std::fabs(s);
    // The vertical edge gets |cos| / (|cos| + |sin|) of the particles. For 100 particles with cos
    // 0.6 and sin 0.8 that is 43, leaving 57 for the horizontal edge. Sine and cosine are never
    // both 0, so the divisor is not either.
    const int nV = std::min(n, int(ac * float(n) / (as + ac) + 0.5f));
    const int nH = n - nV;
    const float edgeX = c < 0 ? 1.f : -1.f;
    // An edge with no particle or just one would otherwise divide by zero or less.
    const float stepV = 2.f / float(std::max(nV, 2) - 1);
    const float stepH = 2.f / float(std::max(nH, 2) - 1);
    for (int i = 0; i < n; ++i) {
        TParticle& p = particles[std::size_t(i)];
        if (i < nV) {
            p.x0 = edgeX;
            p.y0 = s >= 0 ? 1.f - float(i) * stepV : -1.f + float(i) * stepV;
        } else {
            const int k = i - nV;
            p.y0 = s >= 0 ? 1.f : -1.f;
            p.x0 = edgeX < 0 ? -1.f + float(k) * stepH : 1.f - float(k) * stepH;
        }
        InitParticle(p, -period, 0, 0.25f, 0);
        // A cycle of 0 or more now differs from the stored one, so the next advance respawns the
        // particle and takes its speed and scale from the values set here. A particle really in
        // cycle -1 has no positive phase yet.
        p.cycle = -1;
        p.baseVx = vx;
        p.baseVy = -vy;
        p.wobbleAmp = 0.05f * (std::fabs(vx) >= std::fabs(vy) ? std::fabs(vx) : std::fabs(vy));
        p.period = period;
    }
}

void CParticlesEffect::UpdateRotationAxes() {
    const bool all = SwitchAt(Param(Row::EnableRotation)) != 0;
    // The switches number the layers from 1, the stored axes from 0.
    for (int layer = 1; layer <= 3; ++layer) {
        const bool on = all && SwitchAt(LayerSwitch(layer)) != 0;
        for (int axis = 0; axis < 3; ++axis)
            m_LayerAxes[layer - 1][axis] =
                on && SwitchAt(AxisSwitch(layer, axis)) != 0 ? 1.0f : 0.0f;
    }
}

std::array<std::vector<TParticle>, 3> CParticlesEffect::LayersCopy() const {
    std::lock_guard lock(m_Lock);
    return m_Layers;
}

// Works out all particles for one frame from the frame number and the parameters, and lists the
// visible ones in out. A null out still brings the particles up to date. The steps build on each
// other: the speeds give the crossing time, which gives the period used in placement.
void CParticlesEffect::AdvanceParticles(int W, int H, int frame,
                                        std::vector<ParticleLayerDraw>* out) {
    std::lock_guard lock(m_Lock);
    const int duration = GetDuration();
    // 1. Wind.
    const std::int32_t a = RoundAway(GetLongParamValueAt(Param(Row::WindAngle), frame, duration));
    const double strength = GetLongParamValueAt(Param(Row::WindStrength), frame, duration);
    std::int32_t S = RoundAway(strength * 100);
    // Keeps a calm or negative wind moving slightly, so the crossing time stays finite.
    if (S < 1)
        S = 1;
    // 2, 3. Diagonal and the size factor.
    const double D = std::sqrt(double(W) * W + double(H) * H);
    const float d = float(D * 0.01);
    const double flake = RoundAway(GetLongParamValueAt(Param(Row::FlakeSize), frame, duration));
    // Flake size is relative to the picture's diagonal. At 800 x 600 the diagonal is 1000 and d is
    // 10, so a flake size of 100 gives 100 * 10 * 0.01 / 128 = 0.078.
    const float b = float(flake * d * 0.01 / 128);
    // 4. Layers.
    m_LayerCount = GetLayerCount();
    for (int i = 0; i < 3; ++i)
        m_LayerBlur[i] = i < int(m_UseBlur.size())
                             ? GetIntParamValueAt(m_UseBlur[std::size_t(i)], frame, duration)
                             : 1;
    // 5 to 7. Travel angle, speeds and the crossing time.
    const float theta = float(double(a) * std::numbers::pi / 180 + std::numbers::pi);
    const float Gx = float(std::cos(theta) * S * d * 0.01);
    const float Gy = float(std::sin(theta) * S * d * 0.01);
    const float tx = Gx == 0 ? 1e8f : float(W) / Gx;
    const float ty = Gy == 0 ? 1e8f : float(H) / Gy;
    // The shorter of the two crossing times, in milliseconds. A horizontal speed of 10 px a second
    // over 800 px takes 80 s, or 80000.
    m_Lifetime = 1000 * (std::fabs(tx) < std::fabs(ty) ? std::fabs(tx) : std::fabs(ty));
    // 8. Anchors.
    const int a2 = a < 0 ? a + 360 : a;
    // Flakes that travel right are anchored by their right edge and others by their left, and the
    // vertical anchors work alike. A flake at its start point therefore lies just outside the
    // picture and slides in.
    const bool left = a2 >= 91 && a2 <= 269;
    m_EdgeX = left ? -1.f : 0.f;
    m_SignX = left ? -1.f : 1.f;
    const bool up = a2 >= 1 && a2 <= 179;
    m_EdgeY = up ? 0.f : -1.f;
    m_SignY = up ? 1.f : -1.f;
    // 9, 10. Wobble and time.
    m_Wobble = SwitchAt(Param(Row::RandomMotion)) ? 0.f : 1.0f;
    const IProject* project = GetProject();
    const double rate = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
    const bool blank = SwitchAt(Param(Row::StartBlank)) != 0;
    // Without a blank start the clock is 1000 seconds ahead, which outweighs the negative offsets
    // of periods up to 500 seconds, so the first frame is already full.
    m_TimeMs = float(RoundAway(frame * 1000.0 / rate)) + (blank ? 0.f : 1000000.f);

    // Placement.
    const int layers = int(m_LayerCount);
    // Placement depends only on angle, strength and diagonal, so it is repeated only when one of
    // them changes.
    if (a != m_LastWindAngle || S != m_LastStrength || std::fabs(m_LastDiagonal - d) > 0.1f) {
        const float vxN = Gx == 0 ? 0.f : 2.f / (1000 * tx);
        const float vyN = Gy == 0 ? 0.f : 2.f / (1000 * ty);
        if (layers == 1) {
            PlaceLayer(0, theta, 1.5f * m_Lifetime, vxN, vyN);
        } else {
            // A faster layer gets a period shorter by the same factor, so every layer travels the
            // same distance in one cycle.
            for (int j = 0; j < 3; ++j)
                PlaceLayer(j, theta, 1.5f * m_Lifetime / kPlacementSpeed[j],
                           kPlacementSpeed[j] * vxN, kPlacementSpeed[j] * vyN);
        }
        m_LastWindAngle = a;
        m_LastStrength = S;
        m_LastDiagonal = d;
    }

    UpdateRotationAxes();
    const int spriteCount = m_Sprites ? int(m_Sprites->images.size()) : 0;
    if (out)
        out->assign(std::size_t(layers), {});
    for (int j = 0; j < layers; ++j) {
        const float base = layers == 1 ? b : b * kRespawnScale[j];
        const float* axes = m_LayerAxes[j];
        ParticleLayerDraw* draw = out ? &(*out)[std::size_t(j)] : nullptr;
        if (draw) {
            draw->blurred = m_LayerBlur[j] != 0;
            draw->rotated = axes[0] + axes[1] + axes[2] > 0;
        }
        for (TParticle& p : m_Layers[std::size_t(j)]) {
            const float Q = p.offset1 + m_TimeMs + p.offset2;
            const float periodSafe = p.period > 0 ? p.period : 1.0f;
            // Truncates towards zero. With a period of 1000, a Q of 2300 is cycle 2 at phase 300,
            // while a Q of -300 is cycle 0 at phase -300, a particle that has not started and is
            // skipped below.
            const float kf = std::trunc(Q / periodSafe);
            const std::int32_t k =
                std::isfinite(kf) ? std::int32_t(std::clamp(kf, -2e9f, 2e9f)) : 0;
            p.phase = Q - float(k) * periodSafe;
            if (k != p.cycle) {
                RespawnParticle(p, k, base, 0.1f * base, layers == 3 && j == 2);
                p.cycle = k;
            }
            if (!draw || p.phase < 0)
                continue;
            const float s = p.phase * 0.001f;
            const float w = std::cos(s - p.offset2 - p.offset1) * p.wobbleAmp * m_Wobble;
            ParticleDraw q;
            q.x = (w + p.vx) * p.phase + p.x0;
            q.y = (w + p.vy) * p.phase + p.y0;
            q.scale = p.scale;
            q.angleX = (s + p.angleX) * axes[0];
            q.angleY = (s + p.angleY) * axes[1];
            q.angleZ = (s + p.angleZ) * axes[2];
            q.sprite = spriteCount > 1 ? ChooseSprite(p, spriteCount) : 0;
            draw->particles.push_back(q);
        }
    }
}

// Picks a sprite from the seed and cycle, so a particle keeps its picture for a whole cycle. The
// top 16 bits of the mixed value are scaled by the count: 32768 with 3 sprites gives 32768 * 3 >>
// 16 = 1.
int CParticlesEffect::ChooseSprite(const TParticle& p, int count) {
    if (count <= 1)
        return 0;
    std::uint32_t s = p.seed + std::uint32_t(p.cycle);
    const std::uint32_t h1 = s = ~(s * 1664525u + 1013904223u);
    const std::uint32_t h2 = ~(s * 1664525u + 1013904223u);
    const std::uint32_t rotated = (h2 >> 16) | (h2 << 16);
    const std::uint32_t index = (((h1 + rotated) >> 16) * std::uint32_t(count)) >> 16;
    return int(std::min<std::uint32_t>(index, std::uint32_t(count - 1)));
}
