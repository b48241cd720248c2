/*
 * Turns the parameter values into one kernel record and draws a shadow from it, on the OpenGL
 * device or with the CPU kernels. FrameOffset gives the frame's direction and distance, MakeRecord
 * makes rectangles of them and enlarges the result placement, and DrawAdjustments tries the device
 * first and falls back to the CPU with the same record. The rectangles are whole pixels for the
 * drop shadow but 1/4096 pixel for the long one, so a record fits just the kernel of its own kind.
 * The seed and the last bound offset are kept between frames, for still noise and for noticing a
 * moved tracking point.
 */
#include "effects/light/ShadowEffect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/TickClock.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"

using namespace qc::effects::light;

namespace {

// {A14E2763-ECA4-4708-B74C-C5EB88090089}: the section older projects kept the shadow's values in.
const FMTID kOldSection = {
    0xA14E2763, 0xECA4, 0x4708, {0xB7, 0x4C, 0xC5, 0xEB, 0x88, 0x09, 0x00, 0x89}};

// The stored keys matter, not the positions: FrameOffset and IsAnimatedAt compare the chosen key
// with 10 to take the tracking-point branch, and other keys are handled as polar.
constexpr std::array kCoordItems{EnumItem("Polar", 0, "Common.CoordType1"),
                                 EnumItem("Bound", 10, "Common.CoordType3")};
constexpr const char* kDeg = "\xC2\xB0";

// One frame's values as Evaluate fills them from kParams. They stay in the units of the rows:
// angle and distance are in hundredths, so 4500 is 45 degrees and 1000 is 10 pixels before the
// zoom.
struct ShadowValues {
    bool longShadow = false, noise = false, dynamic = false;
    double angle = 0, distance = 0, blur = 0, size = 0, longBlur = 0, noiseStrength = 0;
    std::uint32_t colour = 0;
};

// Serves both the constructor, which declares the parameters from it, and each Evaluate call,
// which fills ShadowValues through the Into members. The key strings are also what Row looks up,
// so renaming one means changing the Row calls as well.
constexpr std::array kParams{
    Declaration(Category("ShadowFXSettings", "Shadow effect settings", "ShadowFX.Settings", 1)),
    qc::params::ProcessingMode(kProcessingAuto),
    Into<&ShadowValues::longShadow>(Param{"LongShadow", ParamKind::Bool, "Long shadow", 0, 0, 0, 0,
                                          nullptr, "ShadowFX.LongMode"}),
    Declaration(Param{"Shadow_CoordType", ParamKind::Enum, "Shadow coordinate type", 0, 0, 0, 0,
                      nullptr, "Common.ShadowCoordTypes", 0, nullptr, kCoordItems, nullptr, 0,
                      true}),
    Declaration(Param{"Shadow_BindTo",
                      ParamKind::Enum,
                      "Binding with point",
                      -1,
                      0,
                      0,
                      0,
                      nullptr,
                      "Common.BindCoordTo",
                      0,
                      "Shadow_CoordType",
                      {},
                      nullptr,
                      256}),
    Into<&ShadowValues::angle>(Param{"Angle",
                                     ParamKind::Long,
                                     "Shadow angle",
                                     4500,
                                     0,
                                     36000,
                                     100,
                                     kDeg,
                                     "ShadowFX.Angle",
                                     0,
                                     "Shadow_CoordType",
                                     {},
                                     "Common.CoordType0"}),
    Into<&ShadowValues::distance>(Param{"Distance",
                                        ParamKind::Long,
                                        "Shadow distance",
                                        1000,
                                        0,
                                        1000000,
                                        100,
                                        nullptr,
                                        "ShadowFX.Distance",
                                        0,
                                        "Shadow_CoordType",
                                        {},
                                        "Common.CoordType0",
                                        1024,
                                        false,
                                        20064}),
    Declaration(Button("ShowCenter", "Show center", 20304, true)),
    Into<&ShadowValues::colour>(
        Param{"Color", ParamKind::Colour, "Shadow color", 0, 0, 0, 0, nullptr, "ShadowFX.Color"}),
    Into<&ShadowValues::blur>(Param{"Blur",
                                    ParamKind::Long,
                                    "Shadow max size",
                                    10,
                                    0,
                                    500,
                                    0,
                                    nullptr,
                                    "ShadowFX.Blur",
                                    0,
                                    nullptr,
                                    {},
                                    nullptr,
                                    1024,
                                    false,
                                    20064}),
    Into<&ShadowValues::size>(Param{"Size", ParamKind::Long, "Increase intensity", 0, 0, 255, 0,
                                    nullptr, "ShadowFX.Intensity"}),
    Into<&ShadowValues::longBlur>(Param{"LongShadowBlur", ParamKind::Long, "Shadow blur", 0, 0, 100,
                                        0, "%", "ShadowFX.LongModeBlur"}),
    IntoAtFrame<&ShadowValues::noise>(
        Param{"RandomNoise", ParamKind::Bool, "Add noise", 0, 0, 0, 0, nullptr, "ShadowFX.Noise"}),
    Into<&ShadowValues::noiseStrength>(Param{"RandomTreshold", ParamKind::Long, "Noise strength",
                                             25, 0, 100, 0, "%", "ShadowFX.Treshold"}),
    IntoAtFrame<&ShadowValues::dynamic>(
        Param{"Dynamic", ParamKind::Bool, "Dynamic", 0, 0, 0, 0, nullptr, nullptr, 26462}),
    Declaration(Button("GenerateMap", "Generate another map", 28815)),
};
// The lookup runs at compile time and returns a reference into kParams, so the row's address can
// be stored in constants such as kCenter.
consteval const qc::params::ParamDeclaration& Row(std::string_view key) {
    return RowOf(kParams, key);
}

// Ties the coordinate rows together for the base class. FrameOffset reads the type and binding
// from here, and OnPropertyChanged recognises the show button by it.
constexpr CenterDeclared kCenter{&Row("Shadow_CoordType"),
                                 &Row("Shadow_BindTo"),
                                 &Row("Angle"),
                                 &Row("Distance"),
                                 nullptr,
                                 nullptr,
                                 &Row("ShowCenter")};

// Pi in single precision for the polar branch. Its rounding leaves tiny residues: the sine of this
// value is about -8.7e-8 instead of 0, which MakeRecord has to tolerate.
constexpr float kPiF = 3.1415927410125732f;

} // namespace

const ObjectClass CShadowEffect::kClass{.id = 1610,
                                        .setFlags = 0x10000000 | 0x800000,
                                        .name = "CShadowEffect",
                                        .kind = {.flags = 0x400A,
                                                 .command = 35210,
                                                 .name = "ShadowFX",
                                                 .icon = 7,
                                                 .color1 = 0xFAE682,
                                                 .order = 120},
                                        .placement = EffectPlacement::Whole};

// The seed is taken once from the tick clock, so the noise pattern stays the same from frame to
// frame until "GenerateMap" replaces it or "Dynamic" bypasses it.
CShadowEffect::CShadowEffect() {
    InitClass(kClass);
    SetCanvasHandles(true);
    DeclareEffect(kParams);
    SetCenter(kCenter);
    m_PolarOnly = true;
    m_Seed = qc::pixel::TickCountMs();
}

// The base's result is dropped and true is returned on both ways out: a project without the older
// section is a normal case and keeps what the base has loaded.
bool CShadowEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CLightEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kOldSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t angle = 0;
    // The angle acts as the marker of the older layout. If it can be read, the four values are
    // taken together; if not, the section is read as flat parameters.
    if (section.ReadInt("ShadowFXAngle", &angle)) {
        const std::pair<const char*, const qc::params::ParamDeclaration*> keys[4] = {
            {"ShadowFXAngle", &Row("Angle")},
            {"ShadowFXDistance", &Row("Distance")},
            {"ShadowFXBlur", &Row("Blur")},
            {"ShadowFXSize", &Row("Size")}};
        for (auto& [stored, row] : keys) {
            // Reset for each key, so that a missing companion becomes 0 and does not inherit the
            // value of the key before it.
            std::int32_t v = 0;
            (void)section.ReadInt(stored, &v);
            // The same start and end value makes the parameter constant over time.
            qc::effects::SetStartEndValues(Declared(*row), v, v);
        }
    } else {
        (void)LoadLegacyParameters(section);
    }
    section.CloseProperties();
    return true;
}

// Gives the direction as a unit vector with y pointing down, and the distance in zoomed pixels.
// The bound branch also records its raw result in m_LastBound although the method is const, and
// IsAnimatedAt relies on that.
CShadowEffect::Offset CShadowEffect::FrameOffset() const {
    Offset o;
    const double zoom = GetZoom();
    float theta = 0;
    if (FirstKeyOf(kCenter.type) == 10) {
        const CRectD r = GetRectF();
        // The centre is scaled by the zoom, while the point is used as it comes. The distance
        // below is therefore not multiplied by the zoom again, unlike in the polar branch.
        const double cx = (r.left + r.right) / 2 * zoom, cy = (r.top + r.bottom) / 2 * zoom;
        auto point =
            GetBoundTrackingPoint(const_cast<CShadowEffect*>(this), FirstKeyOf(kCenter.bind));
        // These zeros stand when the point is missing or not finite: the distance is 0, so the
        // shadow lies straight behind the source.
        double t = 0, d = 0;
        if (point && std::isfinite(point->x) && std::isfinite(point->y)) {
            const double dx = point->x - cx, dy = point->y - cy;
            d = std::sqrt(dx * dx + dy * dy);
            // Mirrors the angle so that the common formula at the end holds. A point to the right
            // gives atan2 = 0 and t = pi, hence dx = 1, dy = 0; a point straight below gives t =
            // pi/2, hence dx = 0, dy = 1.
            t = kPi - std::atan2(dy, dx);
        }
        // Stored before the angle is folded; the comparison in IsAnimatedAt goes through this same
        // method, so both sides have the same form.
        m_LastBound[0] = t;
        m_LastBound[1] = d;
        // t lies between 0 and 2 pi here, and the fold brings it to the range up to pi. A point
        // straight above gives 3/2 pi, which becomes -pi/2 and reports -90 degrees.
        if (t > kPi)
            t -= 6.2831854820251465;
        theta = float(t);
        o.angle = float(t * 180 / kPi);
        o.distance = float(d);
    } else {
        const ShadowValues values = Evaluate<ShadowValues>({kParams}, CurrentFrame());
        // With the default 4500 this is 180 - 45 = 135 degrees, so dx = -cos 135 and dy = sin 135
        // are both about 0.707: right and down.
        o.angle = float(180 - values.angle / 100);
        o.distance = float(values.distance / 100 * zoom);
        theta = o.angle * kPiF / 180;
    }
    // The minus belongs to the mirrored angle of both branches. Changing the sign here without
    // changing the angles would throw the shadow to the opposite side.
    o.dx = -std::cos(theta);
    o.dy = std::sin(theta);
    return o;
}

// Besides filling the record it changes Result() in place, so a second call on the same placement
// would move and grow it again. A caller that may give up has to save the placement first.
qc::pixel::ShadowKernelParams CShadowEffect::MakeRecord(int Ws, int Hs, bool* longShadow) {
    qc::pixel::ShadowKernelParams p;
    const ShadowValues values = Evaluate<ShadowValues>({kParams}, CurrentFrame());
    const Offset o = FrameOffset();
    const double zoom = GetZoom();
    p.angle = o.angle;
    p.length = o.distance;
    p.directionX = o.dx;
    p.directionY = o.dy;
    // Drops the top byte, which leaves three colour bytes with red in the lowest.
    p.colour = std::int32_t(values.colour & 0xFFFFFF);
    if (values.noise) {
        // With "Dynamic" the seed comes from the clock at each call, so the pattern changes
        // between draws; otherwise the stored seed repeats it. Without noise both fields keep
        // their defaults.
        p.seed = std::int32_t(values.dynamic ? qc::pixel::TickCountMs() : m_Seed);
        p.transparency = RoundHalfAway(values.noiseStrength);
    }
    PreparedPicture& result = Result();
    *longShadow = values.longShadow != 0;
    if (!*longShadow) {
        // Rounds to 1/256 pixel and then cuts to whole pixels, but a small blur is kept at one
        // pixel. At a zoom of 0.25 a blur of 1 gives t = 64, and 64 / 256 = 0 is raised to 1; just
        // a t below 1 turns the blur off.
        const double t = std::round(values.blur * zoom * 256);
        const int blur = t < 1 ? 0 : std::max(1, int(t / 256));
        // The margin the blur needs on each side: a radius of 10 gives 70 / 4 = 17 pixels.
        // DrawDropShadowGpu repeats this formula to find the unblurred silhouette inside the
        // shadow, so the two must stay equal.
        const int e = 7 * blur / 4;
        p.blurRadius = blur;
        p.spread = RoundHalfAway(values.size);
        p.drawUnblurred = 1;
        // The conversion cuts towards zero: 7.07 becomes 7 and -7.07 becomes -7.
        const int ox = int(o.dx * o.distance), oy = int(o.dy * o.distance);
        int sl = -e + ox, st = -e + oy, sr = Ws + e + ox, sb = Hs + e + oy;
        // The output is the union of source and shadow in source coordinates. The defaults on a 60
        // x 50 source give a shadow from -10 to 84 across, hence left = -10, right = 84 and a
        // width of 94.
        const int left = std::min(sl, 0), top = std::min(st, 0);
        const int right = std::max(sr, Ws), bottom = std::max(sb, Hs);
        // Shifts the rectangles so that the output's corner is (0, 0). In the same example the
        // source lands at 10 to 70 and the shadow at 0 to 94.
        p.objectLeft = -left;
        p.objectTop = -top;
        p.objectRight = Ws - left;
        p.objectBottom = Hs - top;
        p.shadowLeft = sl - left;
        p.shadowTop = st - top;
        p.shadowRight = sr - left;
        p.shadowBottom = sb - top;
        p.areaLeft = 0;
        p.areaTop = 0;
        p.areaRight = right - left;
        p.areaBottom = bottom - top;
        // The placement counts in 1/4096 pixel. left and top are at most 0, so the result moves
        // left and up by the amount added there, and the source stays where it was on the canvas.
        result.X += left * 4096;
        result.Y += top * 4096;
        result.Width = (right - left) * 4096;
        result.Height = (bottom - top) * 4096;
        return p;
    }
    // The long shadow rounds to the nearest pixel where the drop shadow cuts. The signs are
    // removed because the side to grow is chosen below.
    const int ox = int(std::fabs(o.dx * o.distance) + 0.5f);
    const int oy = int(std::fabs(o.dy * o.distance) + 0.5f);
    // No margin is added for this blur: the output ends where the extrusion ends, and the blur has
    // to cope with picture content at that edge.
    p.blurRadius = int(std::round(values.longBlur * zoom));
    p.keepSilhouette = 1;
    const std::int64_t x0 = result.X, y0 = result.Y;
    // From here the rectangles are in placement coordinates, not relative to the output. The sums
    // are made in 64 bits and narrowed when they are stored.
    std::int64_t l = x0, t = y0, r = x0 + std::int64_t(Ws) * 4096, b = y0 + std::int64_t(Hs) * 4096;
    p.objectLeft = std::int32_t(l);
    p.objectTop = std::int32_t(t);
    p.objectRight = std::int32_t(r);
    p.objectBottom = std::int32_t(b);
    // One side per axis grows. The threshold treats a rounding residue as zero: Angle 0 gives dy
    // of about -8.7e-8, which must not count as an upward shadow.
    if (o.dx < 0 && std::fabs(o.dx) > 1e-6f)
        l -= std::int64_t(ox) * 4096;
    else
        r += std::int64_t(ox) * 4096;
    if (o.dy < 0 && std::fabs(o.dy) > 1e-6f)
        t -= std::int64_t(oy) * 4096;
    else
        b += std::int64_t(oy) * 4096;
    result.X = std::int32_t(l);
    result.Y = std::int32_t(t);
    result.Width = std::int32_t(r - l);
    result.Height = std::int32_t(b - t);
    // The shadow rectangle is the whole enlarged output. DrawLongShadowGpu compares it with the
    // object rectangle to see which sides have grown.
    p.shadowLeft = std::int32_t(l);
    p.shadowTop = std::int32_t(t);
    p.shadowRight = std::int32_t(r);
    p.shadowBottom = std::int32_t(b);
    // The shift turns 1/4096 pixel into whole pixels and rounds down, also for negative positions.
    p.areaLeft = std::int32_t(l >> 12);
    p.areaTop = std::int32_t(t >> 12);
    p.areaRight = std::int32_t(r >> 12);
    p.areaBottom = std::int32_t(b >> 12);
    return p;
}

void CShadowEffect::DrawAdjustments(CBufferedImage& source) {
    SetPassThrough(true);
    CBufferedImage& own = GetBufferedImage();
    // Kept because MakeRecord rewrites the placement; the failure paths below put it back, so that
    // an undrawn picture does not leave an enlarged placement behind.
    const PreparedPicture entry = Result();
    const int Ws = source.Width(), Hs = source.Height();
    if (Ws <= 0 || Hs <= 0) {
        own.Release();
        return;
    }
    bool longShadow = false;
    qc::pixel::ShadowKernelParams p = MakeRecord(Ws, Hs, &longShadow);
    const PreparedPicture& result = Result();
    const int W = result.Width >> 12, H = result.Height >> 12;
    // Caps the picture at 65536 pixels a side and 2^28 pixels in total, which is 1 GiB at 32 bits.
    // The product is taken in 64 bits, since two sides of 65536 would overflow an int.
    if (W <= 0 || H <= 0 || W > 65536 || H > 65536 || std::int64_t(W) * H > (1LL << 28)) {
        SetPassThrough(false);
        own.Release();
        Result() = entry;
        return;
    }
    const int mode = qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this);
    // A false from the device path is not an error: the record is passed as const, so the CPU
    // kernels below can still use it unchanged.
    if (mode == kProcessingOpenGL &&
        (longShadow ? DrawLongShadowGpu(source, p, W, H) : DrawDropShadowGpu(source, p, W, H)))
        return;
    std::uint8_t* from = source.GetBits();
    if (!from || !own.CreateIfNeeded(W, H, 32, true)) {
        QC_LOG_ERROR("CShadowEffect Image allocation fail");
        own.Release();
        Result() = entry;
        return;
    }
    std::uint8_t* to = own.GetBits();
    if (!to) {
        own.Release();
        Result() = entry;
        return;
    }
    auto& kernel = KernelContext();
    qc::pixel::InitSourceImageView(kernel, from, source.Stride(), Ws, Hs, 1);
    qc::pixel::InitTargetImageView(kernel, to, own.Stride(), W, H, 1);
    // The area around source and shadow is transparent, so the result must carry alpha even when
    // the source is opaque.
    own.SetOpaque(false);
    p.sourceCpuFeatures = 0;
    if (!longShadow) {
        if (own.Stride() < 0) {
            // Rows counted from the lowest address: the bottom row first.
            auto turn = [H](std::int32_t& top, std::int32_t& bottom) {
                // Turning the rows over swaps the roles of top and bottom, so both are computed
                // before either is written. With H = 84, a source at 10 to 60 becomes 24 to 74.
                const std::int32_t t = H - bottom, b = H - top;
                top = t;
                bottom = b;
            };
            turn(p.objectTop, p.objectBottom);
            turn(p.shadowTop, p.shadowBottom);
        }
        qc::pixel::CEffectsDrawHelper::EffectDropShadow(kernel, p, nullptr);
    } else {
        qc::pixel::CEffectsDrawHelper::EffectLongShadow(kernel, p);
    }
}

namespace {

// Copies the bound framebuffer (width × height) into the texture on unit 2, making it first.
void CopyIntoDataTexture(GLuint& texture, int width, int height) {
    glActiveTexture(GL_TEXTURE2);
    // The first call allocates the storage and later ones overwrite it, so the size must not
    // change while the same texture is in use. Pass 0 to start a new one; the caller deletes it.
    if (!texture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter expects mipmaps, which are not made here, so it has to be
        // replaced for the texture to be usable. Clamping makes reads beyond the border repeat the
        // edge texel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, width, height, 0);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    }
    // Later code that binds a texture without choosing a unit expects unit 0.
    glActiveTexture(GL_TEXTURE0);
}

} // namespace

bool CShadowEffect::DrawDropShadowGpu(CBufferedImage& source,
                                      const qc::pixel::ShadowKernelParams& p, int W, int H) {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    if (!device)
        return false;
    const int blur = p.blurRadius, e = 7 * blur / 4;
    // The device counts rows from the bottom, the record from the top, so top and bottom trade
    // places when subtracted from H.
    const float st = float(H - p.shadowBottom), sb = float(H - p.shadowTop);
    // Noise scale from the seed; strength 0 for none.
    m_Params.assign({float(p.shadowLeft), float(p.shadowRight), st, sb, float(p.shadowLeft + e),
                     st + float(e), float(W), float(H), float(p.transparency) / 100,
                     float(std::uint32_t(p.seed) % 111) + 7.73f});
    // The kernel's own blur weights, so that both paths soften alike.
    m_Params.resize(10 + 128);
    qc::pixel::ShadowBlurResponse(blur, m_Params.data() + 10, 128);
    const float level = float(KernelContext().opacity);
    const std::uint32_t colour = std::uint32_t(p.colour);
    qc::effects::ShaderPass pass = MakePass(1049, "GL_SHADER_SHADOW", &m_ShadowText, level);
    pass.ints = {{"iX", blur}, {"iMode", 0}};
    // The colour has red in its lowest byte: 0x204080 gives red 0x80, green 0x40 and blue 0x20.
    // The third parts of the other two vectors are unrelated extras: the squared half radius (25
    // for a blur of 10) and the intensity, where 64 at full level gives 1.
    pass.vectors = {
        {"v3Color", float(colour & 0xFF) / 255, float((colour >> 8) & 0xFF) / 255,
         float((colour >> 16) & 0xFF) / 255},
        {"v3Res", float(source.Width()), float(source.Height()), (blur * 0.5f) * (blur * 0.5f)},
        {"v3SrcXY", float(p.objectLeft), float(H - p.objectBottom), float(p.spread) * level / 64},
    };
    // The table is a member, not a local, so the pointer outlives this method.
    pass.table = &m_Params;
    pass.callback = [device](qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* fb) {
        if (!job || !job->shaderEntry || !fb)
            return std::int32_t(20);
        const GLuint program = job->shaderEntry->program;
        const GLint mode = glGetUniformLocation(program, "iMode");
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glUniform1i(mode, 0);
        device->DrawQuad(job->shaderEntry);
        // The horizontal pass becomes "DataTexture" for the vertical one.
        GLuint copy = 0;
        // Has to happen before the second quad, which is drawn into this same framebuffer and
        // replaces the first pass's result.
        CopyIntoDataTexture(copy, fb->width, fb->height);
        glUniform1i(mode, 1);
        device->DrawQuad(job->shaderEntry);
        glDeleteTextures(1, &copy);
        return std::int32_t(0);
    };
    CBufferedImage& own = GetBufferedImage();
    // A non-zero result makes the caller draw with the CPU kernels.
    if (RunPass(pass, source, own, W, H) != 0)
        return false;
    own.SetOpaque(false);
    return true;
}

bool CShadowEffect::DrawLongShadowGpu(CBufferedImage& source,
                                      const qc::pixel::ShadowKernelParams& p, int W, int H) {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    if (!device)
        return false;
    const int Ws = source.Width(), Hs = source.Height();
    // The source inside the output, counted from its bottom-left.
    const int x0 = p.objectLeft > p.shadowLeft ? W - Ws : 0;
    // If the output grew downwards, the source sits above that added strip; if it grew upwards,
    // the source touches the bottom. For 45 degrees and 20 pixels both axes grow by 14, so x0 = 0
    // and y0 = 14.
    const int y0 = p.objectTop == p.shadowTop ? (p.shadowBottom - p.objectBottom) >> 12 : 0;
    const float level = float(KernelContext().opacity);
    const std::uint32_t colour = std::uint32_t(p.colour);
    const float r = float(colour & 0xFF) / 255, g = float((colour >> 8) & 0xFF) / 255,
                b = float((colour >> 16) & 0xFF) / 255;
    const int blur = p.blurRadius;
    qc::effects::ShaderPass pass = MakePass(1050, "GL_SHADER_LONGSHADOW", &m_LongText, level);
    pass.ints = {{"iX", blur}, {"iMode", 0}};
    pass.vectors = {
        {"v3Color", r, g, b},
        {"v3Sub", 1, 0, 0},
        {"v3Noise", float(p.transparency) / 100, float(std::uint32_t(p.seed) % 111) + 7.73f, 0},
        {"v3Res", float(Ws), float(Hs), 0}};
    // The long shadow reaches the output's edges: the blur runs as the kernel's two recursive
    // halves per direction, so that both paths extend the lines alike there.
    m_LongWeights.resize(128);
    qc::pixel::ShadowBlurForwardResponse(blur, m_LongWeights.data(), 128);
    pass.table = &m_LongWeights;
    const float dx = p.directionX, dy = p.directionY, distance = p.length;
    pass.callback = [=](qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* fb) {
        if (!job || !job->shaderEntry || !fb)
            return std::int32_t(20);
        const GLuint program = job->shaderEntry->program;
        auto loc = [program](const char* name) { return glGetUniformLocation(program, name); };
        // Clears to the shadow colour at alpha 0 and not to black, so that colours mixed in from
        // empty pixels do not darken the shadow's edge. The clear colour is then set back.
        glClearColor(r, g, b, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        glUseProgram(program);
        // Limits the silhouette pass to the source's place in the output; the later passes use
        // viewports of the full output size.
        glViewport(x0, y0, Ws, Hs);
        glUniform1i(loc("iMode"), 0);
        device->DrawQuad(job->shaderEntry);
        GLuint copy = 0;
        CopyIntoDataTexture(copy, W, H);
        glUniform1i(loc("iMode"), 1);
        glEnable(GL_BLEND);
        // Keeps the larger value per channel, so overlapping copies of the silhouette do not add
        // up to a denser shadow.
        glBlendEquation(GL_MAX);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // A distance of 0 leaves the plain silhouette.
        if (distance != 0) {
            // Extrudes by drawing the picture so far over itself, shifted by 1, 1.5, 2.25 and so
            // on. Each copy already contains the earlier ones, so a step stays within the length
            // covered and no gaps appear; some 16 rounds reach 1000 pixels.
            float v = 1;
            long tx = 0, ty = 0;
            for (int i = 1; i < 200; ++i) {
                long sx = std::lround(v * dx), sy = std::lround(v * dy);
                const long px = tx, py = ty;
                tx += std::labs(sx);
                ty += std::labs(sy);
                bool last = false;
                // How far the shifted source would pass the output's edge. The axis that
                // overshoots more decides how the last step is shortened.
                const long overX = tx + Ws - W, overY = ty + Hs - H;
                if (overX > 0 || overY > 0) {
                    const bool alongX = overX >= overY;
                    const float room = float(alongX ? W - px - Ws : H - py - Hs);
                    const float d = std::fabs(alongX ? dx : dy);
                    if (!(d > 0) || room < 0)
                        break;
                    // Makes the last step end at the edge. At 45 degrees and 20 pixels the rounded
                    // steps reach 10 of 14 pixels; the next would reach 15, so room = 4, v is
                    // about 5.66 and the step becomes 4.
                    v = room / d;
                    sx = std::lround(v * dx);
                    sy = std::lround(v * dy);
                    last = true;
                }
                if (H - std::labs(sy) < 0 || W - std::labs(sx) < 0)
                    break;
                // Moves the whole quad by moving the viewport. The y shift is negated because dy
                // points down and viewport rows count upwards.
                glViewport(GLint(sx), GLint(-sy), W, H);
                device->DrawQuad(job->shaderEntry);
                // The next round must start from the lengthened shadow; with the old copy the
                // growing steps would leave gaps.
                CopyIntoDataTexture(copy, W, H);
                v *= 1.5f;
                if (last)
                    break;
            }
        }
        // Blending has to be off for the remaining passes, which replace the picture and do not
        // combine with it.
        glBlendEquation(GL_FUNC_ADD);
        glDisable(GL_BLEND);
        glViewport(0, 0, W, H);
        if (blur < 1) {
            glUniform1i(loc("iMode"), 3);
        } else {
            // Forwards then backwards along the rows, then along the columns from the mask's first
            // row, which lies at the framebuffer's top.
            glUniform1i(loc("iMode"), 2);
            const float steps[3][2] = {
                {1.0f / float(W), 0}, {-1.0f / float(W), 0}, {0, -1.0f / float(H)}};
            // Three of the four half passes run here, each copied back as the input of the next.
            // The fourth is set up after the loop and drawn by the quad both branches share.
            for (const auto& step : steps) {
                glUniform3f(loc("v3Sub"), step[0], step[1], 0);
                device->DrawQuad(job->shaderEntry);
                CopyIntoDataTexture(copy, W, H);
            }
            glUniform3f(loc("v3Sub"), 0, 1.0f / float(H), 1);
        }
        // The colour uniform is reused: for this last draw it carries the source's position in the
        // output, so it must be set after the passes that need the colour.
        glUniform3f(loc("v3Color"), float(x0), float(y0), 0);
        device->DrawQuad(job->shaderEntry);
        glDeleteTextures(1, &copy);
        return std::int32_t(0);
    };
    CBufferedImage& own = GetBufferedImage();
    if (RunPass(pass, source, own, W, H) != 0)
        return false;
    own.SetOpaque(false);
    return true;
}

// Answers for the current frame's values, and falls through to the base when neither the noise nor
// a bound point calls for a redraw.
bool CShadowEffect::IsAnimatedAt(int time) const {
    if (IsVisible()) {
        const ShadowValues values = Evaluate<ShadowValues>({kParams}, CurrentFrame());
        // "Dynamic" alone changes nothing, since it affects just the seed of the noise.
        if (values.dynamic && values.noise)
            return true;
        if (FirstKeyOf(kCenter.type) == 10) {
            // FrameOffset overwrites m_LastBound, so the old pair is put back after the
            // comparison. Otherwise asking once would hide the movement from the next question.
            // The initial -1e300 differs from any real offset, so a bound shadow counts as moved
            // before its first draw.
            const double last[2] = {m_LastBound[0], m_LastBound[1]};
            (void)FrameOffset();
            const bool moved = last[0] != m_LastBound[0] || last[1] != m_LastBound[1];
            m_LastBound[0] = last[0];
            m_LastBound[1] = last[1];
            if (moved)
                return true;
        }
    }
    return CLightEffect::IsAnimatedAt(time);
}

// Fits the rows to the current mode: the two blur settings exclude each other, and a new noise map
// can be asked for just when there is noise and its seed is not taken from the clock anyway.
void CShadowEffect::UpdateItems() {
    const ShadowValues values = Evaluate<ShadowValues>({kParams}, CurrentFrame());
    const bool longMode = values.longShadow;
    SetRowHidden(&Row("Blur"), longMode);
    SetRowHidden(&Row("Size"), longMode);
    SetRowHidden(&Row("LongShadowBlur"), !longMode);
    const bool noise = values.noise;
    SetRowReadOnly(&Row("Dynamic"), !noise);
    SetRowReadOnly(&Row("RandomTreshold"), !noise);
    SetRowHidden(&Row("GenerateMap"), !noise || values.dynamic);
    UpdateCoordinateItems(false);
}

void CShadowEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CLightEffect::FillPropertyGrid(context);
    UpdateItems();
}

// The base handles the change first, so UpdateItems at the end sees the new values. The base's
// result is returned whatever the buttons did.
bool CShadowEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CLightEffect::OnPropertyChanged(item);
    if (Is(item, *kCenter.show))
        item->SetChecked(item->GetChecked() ? 0 : 1);
    else if (Is(item, Row("GenerateMap"))) {
        // The seed is a member and not a parameter value, so the cached picture has to be dropped
        // explicitly for the new pattern to show.
        m_Seed = qc::pixel::TickCountMs();
        InvalidateCache();
    }
    UpdateItems();
    return result;
}
