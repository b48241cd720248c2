// The shattered transition's frame: the bookkeeping on the preparing thread (transition time,
// canvas and placement, crack centre, rebuild of a stale mesh, weights, per-shard motion and depth
// order) and the GL job's drawing callback that draws every shard with its own transform.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <optional>

#include "effects/transitions/ShatteredEffect.h"
#include "effects/transitions/TransitionEffect.h"
#include "gl/device/OpenGL.h"
#include "gl/shaders/ShaderText.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

namespace qc::effects::shattered {

// Stored column by column. It sets w to z and scales x and y by 4, so a point on the plane z = 4
// keeps its position: x = 0.5 becomes 2 / 4. At z = 2 the same point lands at 1, twice as far from
// the middle.
const float kProjection[16] = {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1.005f, 1, 0, 0, -0.5025f, 0};
const ShardVertex kScreenQuad[4] = {
    {-1, 1, 0, 0, 1}, {-1, -1, 0, 0, 0}, {1, 1, 0, 1, 1}, {1, -1, 0, 1, 0}};

// Column-major product a * b, in which b acts on a point first. The result is built in a local
// array, so out may be the same array as a or b.
void MultiplyMatrices(const float* a, const float* b, float* out) {
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    std::copy(r, r + 16, out);
}

} // namespace qc::effects::shattered

namespace {

namespace sh = qc::effects::shattered;

constexpr double kPi = std::numbers::pi;
constexpr double kSqrt2 = std::numbers::sqrt2;

void Identity(float* m) {
    std::fill(m, m + 16, 0.f);
    m[0] = m[5] = m[10] = m[15] = 1;
}
// The offsets sit in elements 12 to 14, the fourth column of the column-major layout that
// glUniformMatrix4fv receives untransposed.
void Translation(float* m, float x, float y, float z) {
    Identity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}
// Angles are in radians here and in the two functions below. A positive quarter turn takes +y to
// +z; RotationY takes +x to -z, and RotationZ takes +x to +y.
void RotationX(float* m, float a) {
    Identity(m);
    const float c = std::cos(a), s = std::sin(a);
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
}
void RotationY(float* m, float a) {
    Identity(m);
    const float c = std::cos(a), s = std::sin(a);
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
}
void RotationZ(float* m, float a) {
    Identity(m);
    const float c = std::cos(a), s = std::sin(a);
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
}

std::int32_t Px(std::int64_t fixed) {
    // Positions carry 12 fraction bits. The shift rounds down for negatives as well: -4097 gives
    // -2, where a division by 4096 would give -1.
    return std::int32_t(fixed >> 12);
}

std::int64_t Near(double v) {
    // llround has no defined result outside its range or for NaN, hence the clamp and the 0 for
    // values that are not finite.
    return std::isfinite(v) ? std::int64_t(std::llround(std::clamp(v, -9e15, 9e15))) : 0;
}

GLint Location(qc::opengl::ShaderEntry* entry, const char* name) {
    auto it = entry->locations.find(name);
    // A name the program lacks is cached as well: its location is -1, which the glUniform calls
    // ignore.
    if (it != entry->locations.end())
        return it->second;
    const GLint location = glGetUniformLocation(entry->program, name);
    entry->locations.emplace(name, location);
    return location;
}

double Finite(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

} // namespace

// Turns parameter values into the numbers for the generators and the mesh. Grid steps and jitter
// come from vf, the current frame, everything else from vt, the transition time. The centre
// arrives as fractions of the canvas with y downward and leaves in -1..1 with y upward, so cyr =
// 0.25 becomes cy = 0.5.
CShatteredEffect::PatternInputs CShatteredEffect::MakePatternInputs(const Values& vf,
                                                                    const Values& vt, double cxr,
                                                                    double cyr, float aspect,
                                                                    float thickness) const {
    // Every generation input is clamped to its parameter's range where it is used: a loaded value
    // out of range would otherwise never end the ray loop or exhaust memory.
    auto in_ = [](double value, int lo, int hi) {
        return std::clamp(RoundHalfAway(value), lo, hi);
    };
    PatternInputs in;
    in.grid = vt.generationType != 0;
    in.randomCracks = vt.samePoint;
    const float cx = float(2 * cxr - 1), cy = float(-(2 * cyr - 1));
    const std::int32_t A = in_(vt.minArea, 1, 100000);
    double maxArea = 0;
    float spread = 0;
    if (!in.grid) {
        const std::int32_t M = in_(vt.radialFissuresMin, 3, 1000);
        const std::int32_t O = in_(vt.cracksAmount, 1, 10000);
        sh::RadialInputs& r = in.radial;
        r.cx = cx;
        r.cy = cy;
        // Equal sectors of the full circle: 12 fissures stand 30 degrees apart, and the spread
        // below is the same angle.
        r.angleStep = float(2 * kPi / M);
        r.startShift = float(in_(vt.radialShiftAngle, -180, 180) * kPi / 180);
        r.shiftDelta = float(in_(vt.radialShiftAngleD, 0, 100) * 0.01);
        r.offsetDelta = float(in_(vt.crackOffsetDelta, 0, 10000) * 0.001 * kSqrt2);
        // Ranges from 0 at -1000 through 1 at 0 to 4 at 3000.
        r.multiplier = float(in_(vt.crackOffsetIncr, -1000, 3000) * 0.001 + 1);
        r.cracks = O;
        r.aspect = aspect;
        spread = float(2 * kPi / M);
        // The limit falls as fissures and cracks grow in number: M = 12, O = 10 and A = 100 give
        // 0.1 * 0.01 = 0.001.
        maxArea = 12.0 / M / O * A / 100 / 100;
    } else {
        in.columns = in_(vf.xStep, 0, 1000);
        in.rows = in_(vf.yStep, 0, 1000);
        // Steps count the dividing lines, so there is one more cell than steps: 3 columns give a
        // pitch of 0.5, and 0 gives one cell over the whole width of 2.
        in.columnPitch = float(2.0 / (in.columns + 1));
        in.rowPitch = float(2.0 / (in.rows + 1));
        in.jitterX = float(in_(vf.xDelta, 0, 1000) * 0.002);
        in.jitterY = float(in_(vf.yDelta, 0, 1000) * 0.002);
        // The 1 in the list keeps the divisor above zero when both steps are 0.
        spread = float(kPi / std::max({1, in.columns, in.rows}));
        // A step of 0 would divide by zero, so the fixed 8 stands alone then. For 4 by 2 steps and
        // A = 100 the limit is 1 * 0.01 = 0.01.
        maxArea = in.columns > 0 && in.rows > 0 ? 8.0 / in.columns / in.rows * A / 100 / 100
                                                : 8.0 * A / 100 / 100;
    }
    sh::MeshInputs& m = in.mesh;
    m.randomDirections = vt.centrifugalRnd;
    m.cx = cx;
    m.cy = cy;
    m.thickness = thickness;
    m.spread = spread;
    // 0 percent must give exactly 0.2f, the value with which BuildShardMesh skips the breaking; 50
    // gives 0.5 and 100 gives 0.8.
    m.splitThreshold = float(in_(vt.splitAgain, 0, 100) * 0.01 * 0.6 + 0.2);
    m.maxArea = float(maxArea);
    // Read once; the callers hand this copy to GeneratePattern, so cracks and mesh use one seed
    // even if m_Seed changes meanwhile.
    m.seed = m_Seed.load();
    return in;
}

// The grid takes precedence, so randomCracks matters to the radial pattern alone.
void CShatteredEffect::GeneratePattern(const PatternInputs& in, std::int32_t seed,
                                       sh::CrackPolygonList& out) {
    out.clear();
    if (in.grid)
        sh::GenerateGridCells(out, in.columns, in.rows, in.columnPitch, in.rowPitch, in.jitterX,
                              in.jitterY, seed);
    else if (in.randomCracks)
        sh::GenerateRadialCracksRandom(out, in.radial, seed);
    else
        sh::GenerateRadialCracks(out, in.radial, seed);
}

// Converts the level percentage into a frame number, cutting off the fraction: 30 percent of 50
// frames is 15, or 35 when directly is set. A level that is not finite counts as 0.
int CShatteredEffect::TransitionTime(int f) const {
    const int D = GetDuration();
    const Values v = ValuesAt(f);
    const int a = int(std::trunc(Finite(v.levels * D / 100, 0)));
    return v.directly ? D - a : a;
}

// Rebuilds the mesh when the generation stamp differs from the stamp of the last build. A stored 0
// asks for a rebuild, and the counter never takes that value. Returns true only after a build.
bool CShatteredEffect::RebuildIfStale(const Values& vf, const Values& vt, double cxr, double cyr,
                                      float aspect) {
    sh::ShardDrawData& d = m_DrawData;
    // Taken before the inputs are computed, so the exchange at the end can tell whether a change
    // came in meanwhile.
    const std::int32_t generation = m_GenerationStamp.load();
    if (generation == d.m_BuiltStamp)
        return false;
    const float thickness = float(vt.zValue * 0.0001 * kSqrt2);
    const PatternInputs in = MakePatternInputs(vf, vt, cxr, cyr, aspect, thickness);
    sh::CrackPolygonList cells;
    GeneratePattern(in, in.mesh.seed, cells);
    // With no cells the previous mesh and both stamps stay as they are, so the next call tries
    // again.
    if (!sh::BuildShardMesh(d, cells, in.mesh))
        return false;
    // Starts over at 1 instead of overflowing; 0 stays reserved for a requested rebuild.
    m_BuildCounter = m_BuildCounter >= 0x7FFFFFFF ? 1 : m_BuildCounter + 1;
    d.m_BuiltStamp = m_BuildCounter;
    // A change made on the UI thread during the build keeps its 0: rebuilt on the next frame.
    std::int32_t expected = generation;
    // Succeeds only if the stamp is still the one read at the start, and then marks the mesh as
    // current.
    m_GenerationStamp.compare_exchange_strong(expected, m_BuildCounter);
    return true;
}

// Computes the cracks alone into a local list, touching neither mesh nor stamps. The centre comes
// from the centre parameters here, whatever the coordinate type, and a height of 0 counts as an
// aspect of 1.
sh::CrackPolygonList CShatteredEffect::PatternAt(int f, int width, int height) const {
    const Values vf = ValuesAt(f), vt = ValuesAt(TransitionTime(f));
    const double cxr = Finite(vt.centerX / 100, 0.5);
    const double cyr = Finite(vt.centerY / 100, 0.5);
    const float thickness = float(vt.zValue * 0.0001 * kSqrt2);
    const float aspect = height > 0 ? float(width) / float(height) : 1.f;
    const PatternInputs in = MakePatternInputs(vf, vt, cxr, cyr, aspect, thickness);
    sh::CrackPolygonList cells;
    GeneratePattern(in, in.mesh.seed, cells);
    return cells;
}

// Brings the mesh up to date without drawing; false means it was current already or the pattern
// was empty.
bool CShatteredEffect::RebuildMesh(int f, int width, int height) {
    const Values vf = ValuesAt(f), vt = ValuesAt(TransitionTime(f));
    const double cxr = Finite(vt.centerX / 100, 0.5);
    const double cyr = Finite(vt.centerY / 100, 0.5);
    return RebuildIfStale(vf, vt, cxr, cyr, height > 0 ? float(width) / float(height) : 1.f);
}

void CShatteredEffect::DrawAdjustments(CBufferedImage& source) {
    const auto onDevice = [&] {
        try {
            const std::optional<std::int32_t> r = DrawOnDevice(source);
            if (r && *r != 0)
                QC_LOG_ERROR("Shattered effect fail: %i", *r);
            // An empty optional compares unequal to 0, so a missing device or an empty canvas
            // reports false without a log line.
            return r == 0;
        } catch (const std::exception& e) {
            // Nothing may leave the preparing thread: an allocation failure ends this frame only.
            m_Device = nullptr;
            // The pointer is cleared in both handlers because an exception out of RunJob skips the
            // reset after it.
            QC_LOG_ERROR("Shattered effect fail: %s", e.what());
        } catch (...) {
            m_Device = nullptr;
            QC_LOG_ERROR("Shattered effect fail");
        }
        return false;
    };
    CTransitionEffect::DrawTransition(*this, source, kClassName, onDevice, nullptr, true);
}

// Prepares everything DrawShards reads and then runs one job. The steps build on each other: the
// canvas fixes the crack centre, the centre may mark the mesh stale, and weights and motion need
// the rebuilt shards. Returns nothing without a device or with a canvas under one pixel, otherwise
// the job's result.
std::optional<std::int32_t> CShatteredEffect::DrawOnDevice(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    // 1. The device, started on this first demand when the application has not yet.
    if (IAppOpenGLAccess* gl = GetAppOpenGLAccess(); gl && !gl->IsOpenGLRunning())
        (void)gl->StartOpenGLOnRequest();
    // Asked for after the start request, so a device that has just come up serves this same frame.
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    if (!device)
        return std::nullopt;
    sh::ShardDrawData& d = m_DrawData;
    const int f = CurrentFrame();
    const int D = GetDuration();
    const double Dg = std::max(D, 1); // durations below 1 frame divide as 1
    // 2. Transition time.
    const int t = TransitionTime(f);
    const Values vf = ValuesAt(f), vt = ValuesAt(t);
    // 3. Colours.
    for (auto [c, out] : {std::pair{vf.color, d.BorderColor}, std::pair{vf.colorB, d.BackColor}}) {
        // The lowest byte is the first component, so 0x0000FF gives 1, 0, 0.
        out[0] = float(c & 0xFF) / 255.f;
        out[1] = float((c >> 8) & 0xFF) / 255.f;
        out[2] = float((c >> 16) & 0xFF) / 255.f;
    }
    // 4. Multisampling, at most what the device offers.
    d.Samples = std::min(vt.msaaAmount, device->MaxSamples());
    // 5. Shader text.
    if (m_ShaderText.empty())
        m_ShaderText = qc::opengl::LoadShaderText("GL_SHADER_SHATTERED");
    // 6. Canvas and placement.
    PreparedPicture& result = Result();
    // Copies, because result is a reference and is overwritten with the extended canvas while
    // these original values are still needed.
    const std::int64_t x0 = result.X, y0 = result.Y, w0 = result.Width, h0 = result.Height;
    double sx = 1, sy = 1;
    std::int64_t w1 = w0, h1 = h0;
    bool extended = false;
    if (ExtendBoundsOn() && GetParentObject()) {
        std::int64_t x1 = 0, y1 = 0;
        const double zoom = GetZoom();
        if (const CBaseObject* grand = GetParentObject()->GetParentObject()) {
            const CRectD r = grand->GetRectF();
            // The grandparent's rectangle becomes the canvas, scaled by the zoom and turned into
            // 1/4096 pixels.
            x1 = Near(r.left * zoom * 4096);
            y1 = Near(r.top * zoom * 4096);
            w1 = Near((r.right - r.left) * zoom * 4096);
            h1 = Near((r.bottom - r.top) * zoom * 4096);
            extended = true;
        } else if (const IProject* project = GetProject()) {
            const double W = project->GetWidth() * zoom, H = project->GetHeight() * zoom;
            // Only the part left of or above the project counts. On a project 1000 wide, an object
            // at -100 gives left = -100 and a width of 1100; one at 900 that is 300 wide sticks
            // out by 200 and gives 1200.
            const std::int64_t left = std::min<std::int64_t>(Px(x0), 0);
            const std::int64_t top = std::min<std::int64_t>(Px(y0), 0);
            const double width = std::max(0.0, double(Px(x0)) + Px(w0) - W) - double(left) + W;
            const double height = std::max(0.0, double(Px(y0)) + Px(h0) - H) - double(top) + H;
            x1 = left * 4096;
            y1 = top * 4096;
            w1 = std::int64_t(std::nearbyint(width)) * 4096;
            h1 = std::int64_t(std::nearbyint(height)) * 4096;
            extended = true;
        }
        if (extended && w1 > 0 && h1 > 0) {
            // The viewport below is twice the canvas, so the scale is halved: an object 400 wide
            // on a canvas of 1000 gets 0.2, and 0.2 of 2000 is 400 again.
            sx = double(w0) / double(w1) * 0.5;
            sy = double(h0) / double(h1) * 0.5;
            // Puts the viewport's middle on the object's middle. With x0 = 100, w0 = 400, x1 = 0
            // and w1 = 1000 the left edge is -700, and adding half the viewport's width, 1000,
            // gives 300. The next line does the same vertically, where GL counts from the bottom.
            d.Viewport[0] = Px(w0 / 2 - x1 - w1 + x0);
            d.Viewport[1] = Px(y1 - h0 / 2 - y0);
            d.Viewport[2] = Px(w1) * 2;
            d.Viewport[3] = Px(h1) * 2;
            // From here on the effect's result covers the whole canvas; width, height and crack
            // centre below are taken from it.
            result.X = std::int32_t(x1);
            result.Y = std::int32_t(y1);
            result.Width = std::int32_t(w1);
            result.Height = std::int32_t(h1);
            Identity(d.Placement);
            d.Placement[0] = float(sx);
            d.Placement[5] = float(sy);
            d.PlacementOn = true;
        } else {
            // A canvas without area falls back to the object's own bounds, which result still
            // holds.
            extended = false;
        }
    }
    if (!extended)
        d.PlacementOn = false;
    const int width = Px(result.Width), height = Px(result.Height);
    if (width < 1 || height < 1)
        return std::nullopt;
    // 7. Crack centre.
    double cxr = 0.5, cyr = 0.5;
    if (vt.coordType == 10) {
        double px = 0.5, py = 0.5;
        // On success the point is in pixels and becomes a fraction of the canvas; otherwise px and
        // py are used as fractions directly.
        if (GetBoundCenter(&px, &py, true)) {
            cxr = float((px - Px(result.X)) / width);
            cyr = float((py - Px(result.Y)) / height);
        } else {
            cxr = px;
            cyr = py;
        }
        // The crack centre is built into the mesh, so a moved bound point has to ask for a
        // rebuild; step 12 then finds the stamps unequal.
        if (cxr != m_LastBoundCenter[0] || cyr != m_LastBoundCenter[1]) {
            m_GenerationStamp.store(0);
            m_LastBoundCenter[0] = cxr;
            m_LastBoundCenter[1] = cyr;
        }
    } else {
        cxr = vt.centerX / 100;
        cyr = vt.centerY / 100;
    }
    cxr = Finite(cxr, 0.5);
    cyr = Finite(cyr, 0.5);
    const float cx = float(2 * cxr - 1), cy = float(-(2 * cyr - 1));
    // 8. The perspective's centre on the crack centre.
    if (vt.alwaysC) {
        float shift[16], placed[16];
        if (d.PlacementOn) {
            // The picture moves so that the crack centre falls on the projection's axis, and the
            // viewport moves back by the same distance. With cx = 0.5, sx = 0.2 and a canvas of
            // 1000 that is -0.1 here and +100 pixels below.
            Translation(shift, float(-cx * sx), float(-cy * sy), 0);
            sh::MultiplyMatrices(shift, d.Placement, placed);
            std::copy(placed, placed + 16, d.Placement);
            d.Viewport[0] += std::int32_t(Near(double(w1) * cx * sx) / 4096);
            d.Viewport[1] += std::int32_t(Near(double(h1) * cy * sy) / 4096);
        } else {
            // Without a placement one is made in the same manner: picture at half scale, viewport
            // at double size.
            d.PlacementOn = true;
            const std::int64_t w = result.Width, h = result.Height;
            d.Viewport[0] =
                std::int32_t((w / 2 - w + Near(double(float(w) * (cx * 0.5f)))) / 4096 - 1);
            d.Viewport[1] =
                std::int32_t((h / 2 - h + Near(double(float(h) * (cy * 0.5f)))) / 4096 - 1);
            d.Viewport[2] = Px(w) * 2;
            d.Viewport[3] = Px(h) * 2;
            float scale[16];
            Identity(scale);
            scale[0] = scale[5] = 0.5f;
            Translation(shift, -cx / 2, -cy / 2, 0);
            // The scale acts first, so the shift is already in halved units, hence -cx / 2.
            sh::MultiplyMatrices(shift, scale, d.Placement);
        }
    }
    // 9. Uniforms.
    const double F = vt.fade * 0.01;
    // Full strength until the last part F of the duration, then linear to 0. With 100 frames and F
    // = 0.2 fading starts at t = 80, and t = 90 gives 10 / 20 = 0.5. F = 0 means no fading and
    // avoids the division.
    const double fade = F > 0 ? std::min(1.0, (Dg - t) / (Dg * F)) : 1.0;
    d.BackAlpha = float(vt.backAlpha * 0.01);
    m_Uniforms.alpha = float(fade);
    m_Uniforms.alphaBack = d.BackAlpha;
    m_Uniforms.sideAlpha = float(vt.sideAlpha * 0.01);
    m_Uniforms.sideBrightness = float(vt.sideBrightness * 0.01);
    // 10. Level and target.
    d.Level = float(KernelContext().opacity);
    d.OverlayOn = d.Level < 1;
    own.SetSize(width, height, 32);
    source.SetTextureDirtyFlags(0);
    own.SetTextureDirtyFlags(1);
    // 11. Frame constants.
    d.Thickness = float(vt.zValue * 0.0001 * kSqrt2);
    const double reduce = std::clamp(vt.distributionT, -99.0, 99.0) * 0.01;
    const double threshold = std::clamp(vt.centerMulCTreshold, -99.0, 99.0) * 0.01;
    // The early return for sizes under 1 keeps height above zero here.
    const float aspect = float(width) / float(height);
    // 12. Rebuild a stale mesh.
    (void)RebuildIfStale(vf, vt, cxr, cyr, aspect);
    // 13. Weights.
    const std::int32_t curveA = std::clamp(vt.distributionFunc, 0, 7);
    const std::int32_t curveB = std::clamp(vt.distributionFuncC, 0, 7);
    // Computed for every frame, not just after a rebuild, since curves and limits may change over
    // time while the shards stay the same.
    for (sh::ShardRecord& r : d.Shards) {
        const sh::WeightPair w1p = sh::ReductionWeights(curveA, r.CenterDistance, float(reduce));
        const sh::WeightPair w2p = sh::ReductionWeights(curveB, r.CenterDistance, float(threshold));
        r.DistanceWeights[0] = w1p.near;
        r.DistanceWeights[1] = w1p.far;
        r.CentrifugalWeights[0] = w2p.near;
        r.CentrifugalWeights[1] = w2p.far;
    }
    // 14. Shard motion.
    std::fill(d.Motion.begin(), d.Motion.end(), sh::ShardMotion{});
    d.DrawOrder.clear();
    // Progress of the motion: with a speed of 0 it is the elapsed share of the duration, and 1000
    // doubles it, so it may pass 1.
    const double tau = (vt.timeSpeed * 0.001 + 1) * t / Dg;
    const bool initial = vt.initialZOffset != 0;
    const double m = vt.initialZOffsetMin, dm = vt.initialZOffsetDelta;
    // A negative force grows with time, by a factor of about 24.5 at tau = 1, because perspective
    // makes a steady retreat look ever slower.
    double zF = vt.zForce * 0.01;
    if (zF < 0)
        zF *= std::exp(3.2 * tau);
    const double xF = vt.xForce * 0.01, yF = vt.yForce * 0.01;
    const double zFd = vt.zForceDelta * 0.01, xFd = vt.xForceDelta * 0.01;
    const double yFd = vt.yForceDelta * 0.01;
    const double distMul = vt.centerMul * 0.01;
    // Exactly one of the pair is 1 and picks the near or the far weight. The sign of reduce
    // decides, and curves 4 to 7 reverse the choice; A2 and B2 work alike for the centrifugal
    // push.
    double A1 = reduce >= 0 ? 1 : 0, B1 = 1 - A1;
    if (curveA > 3)
        std::swap(A1, B1);
    double A2 = threshold >= 0 ? 1 : 0, B2 = 1 - A2;
    if (curveB > 3)
        std::swap(A2, B2);
    const double cMul = vt.centerMulC * 0.01;
    // One unit of y is half the height and one of x half the width, so the aspect makes equal
    // pushes cover equal pixels.
    const double cMulY = vt.centrifugalAspect ? cMul * aspect : cMul;
    const double xcF = vt.xCForce * 0.001, ycF = vt.yCForce * 0.001;
    const double xcFd = vt.xCForceDelta * 0.001, ycFd = vt.yCForceDelta * 0.001;
    const double rad = kPi / 180;
    const double zA = vt.zAngle * rad, zAd = vt.zAngleD * rad;
    const double xA = vt.xAngle * rad, xAd = vt.xAngleD * rad;
    const double yA = vt.yAngle * rad, yAd = vt.yAngleD * rad;
    // Absolute values are summed so that opposite angles cannot cancel out. The flag spares
    // DrawShards the turning matrices when nothing turns.
    const std::uint8_t rotating = std::fabs(zA) + std::fabs(zAd) + std::fabs(xA) + std::fabs(xAd) +
                                              std::fabs(yA) + std::fabs(yAd) >
                                          1e-6
                                      ? 1
                                      : 0;
    const double delay = vt.rndDelay * 0.01;
    for (std::int32_t i = 0; i < d.ShardCount && std::size_t(i) < d.Shards.size(); ++i) {
        const sh::ShardRecord& S = d.Shards[std::size_t(i)];
        sh::ShardMotion& M = d.Motion[std::size_t(i)];
        const double r = S.Random;
        // Derived from the shard's stored random value, so a shard keeps its sign from frame to
        // frame.
        const double s = sh::RandomSign(S.Random);
        double T = tau;
        // A shard waits until tau passes its share of the delay. With tau = 0.6, Random = 0.5 and
        // a delay of 0.4 the factor is 0.6 - 0.2 = 0.4 and T = 0.24.
        if (delay > 0)
            T = tau * std::clamp(std::min(1.0, tau - double(S.Random * float(delay))), 0.0, 1.0);
        const double wD = distMul * (A1 * S.DistanceWeights[0] + B1 * S.DistanceWeights[1]);
        const double wC = cMul * (A2 * S.CentrifugalWeights[0] + B2 * S.CentrifugalWeights[1]);
        if (initial)
            M.Lift = float((m + dm * r) * 0.001 * kSqrt2);
        // Direction is 0 on an axis where the shard sits level with the crack centre, so it gets
        // no centrifugal push there.
        M.OffsetX += float((xcF + s * xcFd * r) * T * cMul * wC * S.Direction[0]);
        M.OffsetY += float((ycF + s * ycFd * r) * T * cMulY * wC * S.Direction[1]);
        // Lift is subtracted from z. At full force, time and weight 3.75 takes a shard from z = 4
        // to 0.25, just beyond the near plane of kProjection at about 0.2506, so it leaves the
        // view.
        M.Lift += float((zF + s * zFd * r) * 3.75 * T * wD);
        // The picture is 2 units wide, so a force of 1 moves a shard by one picture width.
        M.OffsetX += float((xF + s * xFd * r) * 2 * T * wD);
        M.OffsetY += float((yF + s * yFd * r) * 2 * T * wD);
        M.RotZ += float((zA + s * zAd * r) * T);
        M.RotX += float((xA + s * xAd * r) * T);
        M.RotY += float((yA + s * yAd * r) * T);
        M.Rotating = rotating;
        d.DrawOrder.push_back(i);
    }
    // 15. Depth order: the nearest last.
    std::sort(d.DrawOrder.begin(), d.DrawOrder.end(), [&](std::int32_t p, std::int32_t q) {
        // Ascending lift, so nearer shards are painted over farther ones; shards with equal lift
        // come in no fixed order.
        return d.Motion[std::size_t(p)].Lift < d.Motion[std::size_t(q)].Lift;
    });
    // 16. One job.
    qc::opengl::ShaderDescription shader;
    shader.id = kProgramId;
    shader.text = m_ShaderText;
    shader.useTransform = true;
    const std::vector<qc::opengl::FloatUniform> floats{
        {"fMode", 0.f}, {"fAlpha", m_Uniforms.alpha}, {"fAlphaBack", d.BackAlpha}};
    const std::vector<qc::opengl::VectorUniform> vectors{
        {"v2SA_SBr", m_Uniforms.sideAlpha, m_Uniforms.sideBrightness, 0, 2},
        {"v3Color", 0, 0, 0, 3}};
    qc::opengl::QueueItem job;
    job.operation = qc::opengl::kOpEffectSrcDst;
    // The job holds bare pointers to the images and to the locals shader, floats and vectors;
    // these have to outlive RunJob.
    job.sourceImage = &source;
    job.targetImage = &own;
    job.sizeAWidth = width;
    job.sizeAHeight = height;
    job.shader = &shader;
    job.floatUniforms = &floats;
    job.vectorUniforms = &vectors;
    job.linearFilter = 1;
    job.userData = nullptr;
    // DrawShards takes the device from this member through the callback, so it is set just for the
    // length of RunJob.
    m_Device = device;
    job.callback = [this](qc::opengl::QueueItem* item, qc::opengl::openglFrameBuffer* target) {
        return DrawShards(item, target);
    };
    const std::int32_t r = device->RunJob(job);
    m_Device = nullptr;
    return r;
}

// Draws the prepared shards inside the job: picks a multisampled target if wanted, uploads the
// mesh, draws the shards in DrawOrder, puts the lent buffer's quad back, lays the picture over
// them if needed and resolves into W. It changes nothing in m_DrawData and returns 0 in every
// case, including the early exit.
std::int32_t CShatteredEffect::DrawShards(qc::opengl::QueueItem* job,
                                          qc::opengl::openglFrameBuffer* W) {
    const sh::ShardDrawData& d = m_DrawData;
    qc::opengl::ShaderEntry* entry = job ? job->shaderEntry : nullptr;
    qc::opengl::COpenGL* device = m_Device;
    if (!entry || !W || !device)
        return 0;
    // 1. Multisampling.
    bool msaa = false;
    std::uint32_t msaaFramebuffer = qc::opengl::kNoName;
    if (d.Samples > 1) {
        const qc::opengl::openglFrameBuffer& m = device->MsaaFramebuffer();
        // An existing framebuffer serves if it is at least as large as W and has the same sample
        // count, which its texture field holds. A larger one will do, since only W's area is
        // copied at the end.
        if (m.framebuffer == qc::opengl::kNoName || m.width < W->width || m.height < W->height ||
            std::int32_t(m.texture) != d.Samples) {
            std::int32_t status = 0;
            // 0 means success. On failure W is bound again and the frame is drawn without
            // multisampling.
            msaa = device->CreateMSAAFBO(W->width, W->height, status, W, d.Samples, true) == 0;
            if (!msaa)
                glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, W->framebuffer);
        } else {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m.framebuffer);
            msaa = true;
        }
        if (msaa) {
            // Read after a possible creation, which may have replaced the framebuffer.
            msaaFramebuffer = device->MsaaFramebuffer().framebuffer;
            glEnable(GL_MULTISAMPLE);
        }
    }
    // 2.
    glPushAttrib(0xFFFFFFFF);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(entry->program);
    // 3. Mesh upload into the lent buffer.
    const GLuint buffer = GLuint(job->vertexBuffer);
    auto layout = [] {
        // The stride of 20 bytes and the texture offset of 12 mirror ShardVertex: three floats of
        // position, then u and v.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
    };
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.Triangles.size() * sizeof(sh::ShardTriangle)),
                 d.Triangles.empty() ? nullptr : d.Triangles.data(), GL_STREAM_DRAW);
    layout();
    // The attribute pointers keep their buffer from the moment they were set, so the draws below
    // work with nothing bound here.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (d.PlacementOn)
        glViewport(d.Viewport[0], d.Viewport[1], d.Viewport[2], d.Viewport[3]);
    const GLint matrix = Location(entry, "matTransform");
    const GLint mode = Location(entry, "fMode");
    const GLint alphaBack = Location(entry, "fAlphaBack");
    const GLint alpha = Location(entry, "fAlpha");
    const GLint colour = Location(entry, "v3Color");
    float identity[16];
    Identity(identity);
    // Also used for the overlay in step 8, so the unbroken picture lies where the shards started.
    const float* place = d.PlacementOn ? d.Placement : identity;
    // 4. Transforms.
    auto transforms = [&](std::size_t i, float* face, float* top) {
        const sh::ShardRecord& S = d.Shards[i];
        const sh::ShardMotion& M = d.Motion[i];
        float turn[16], a[16], b[16], move[16];
        Identity(turn);
        if (M.Rotating) {
            // Builds the turn about the shard's centroid on the plane z = 4. Read from the right:
            // centroid to the origin, then Z, X and Y rotation, then back.
            Translation(a, S.Centroid[0], S.Centroid[1], 4);
            RotationY(b, M.RotY);
            sh::MultiplyMatrices(a, b, turn);
            RotationX(b, M.RotX);
            sh::MultiplyMatrices(turn, b, a);
            RotationZ(b, -M.RotZ);
            sh::MultiplyMatrices(a, b, turn);
            Translation(b, -S.Centroid[0], -S.Centroid[1], -4);
            sh::MultiplyMatrices(turn, b, a);
            std::copy(a, a + 16, turn);
        }
        // Applied after placement and turn, so a shard's path is neither scaled by the placement
        // nor bent by its rotation.
        Translation(move, M.OffsetX, M.OffsetY, -M.Lift);
        sh::MultiplyMatrices(sh::kProjection, move, a);
        sh::MultiplyMatrices(a, place, b);
        sh::MultiplyMatrices(b, turn, face);
        // The same fan brought forward by the thickness in the shard's own space. It follows the
        // turn and meets the walls' far edge at z = 4 - thickness.
        Translation(a, 0, 0, -d.Thickness);
        sh::MultiplyMatrices(face, a, top);
    };
    float face[16], top[16];
    if (d.SideWallShards < 1) {
        // 5. Flat shards, not culled: a turned shard shows the picture from behind.
        glUniform1f(alphaBack, 0);
        glUniform1f(mode, 0);
        for (std::int32_t i : d.DrawOrder) {
            transforms(std::size_t(i), face, top);
            const sh::ShardRecord& S = d.Shards[std::size_t(i)];
            glUniformMatrix4fv(matrix, 1, GL_FALSE, face);
            glUniform1f(mode, 0);
            // Records count triangles, so both first and count are multiplied by 3 to get
            // vertices.
            glDrawArrays(GL_TRIANGLES, S.FrontFirst * 3, S.FrontCount * 3);
        }
    } else {
        // 6. Slabs: reverse side, walls, top face.
        glEnable(GL_CULL_FACE);
        for (std::int32_t i : d.DrawOrder) {
            transforms(std::size_t(i), face, top);
            const sh::ShardRecord& S = d.Shards[std::size_t(i)];
            // Culling the front leaves the fan's triangles that face away, which form the slab's
            // reverse side in the back colour.
            glCullFace(GL_FRONT);
            glUniform1f(alphaBack, d.BackAlpha);
            glUniformMatrix4fv(matrix, 1, GL_FALSE, face);
            glUniform1f(mode, 0);
            glUniform3fv(colour, 1, d.BackColor);
            glDrawArrays(GL_TRIANGLES, S.FrontFirst * 3, S.FrontCount * 3);
            // From here the outward sides show: the walls with mode 1 and the border colour, using
            // the same matrix as the reverse side.
            glCullFace(GL_BACK);
            glUniform1f(mode, 1);
            glUniform3fv(colour, 1, d.BorderColor);
            glDrawArrays(GL_TRIANGLES, S.SideFirst * 3, S.SideCount * 3);
            // Reset for the top face, which shows the picture; the next shard sets its back alpha
            // again.
            glUniform1f(alphaBack, 0);
            glUniform1f(mode, 0);
            glUniformMatrix4fv(matrix, 1, GL_FALSE, top);
            glDrawArrays(GL_TRIANGLES, S.FrontFirst * 3, S.FrontCount * 3);
        }
    }
    // 7. The lent buffer gets its quad back.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Must come before step 8, which draws four vertices from this same buffer.
    glBufferData(GL_ARRAY_BUFFER, sizeof sh::kScreenQuad, sh::kScreenQuad, GL_STATIC_DRAW);
    layout();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // 8. The unbroken picture over the shards.
    if (d.OverlayOn) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        glUniform1f(mode, 0);
        glUniform1f(alphaBack, 0);
        // The picture covers what the level leaves: at a level of 0.7 it is laid over the shards
        // with alpha 0.3.
        glUniform1f(alpha, 1 - d.Level);
        // No projection is involved: the quad lies at z = 0 with w = 1, so the placement alone
        // positions it.
        glUniformMatrix4fv(matrix, 1, GL_FALSE, place);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        layout();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // 9.
    glPopAttrib();
    glClearColor(0, 0, 0, 0);
    // 10. Resolve.
    if (msaa) {
        // Source and destination rectangles are equal because a multisampled blit cannot scale.
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, msaaFramebuffer);
        glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, W->framebuffer);
        glBlitFramebufferEXT(0, 0, W->width, W->height, 0, 0, W->width, W->height,
                             GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, W->framebuffer);
        // Switched on before glPushAttrib, so glPopAttrib brings it back enabled and it has to be
        // turned off by hand.
        glDisable(GL_MULTISAMPLE);
    }
    return 0;
}
