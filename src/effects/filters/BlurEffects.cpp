/*
 * Blurs a picture with radii taken from animated parameters, either through two one-dimensional
 * shader passes or through a CPU kernel. Each effect has a constant parameter table. Plan()
 * evaluates it at the current frame into radii and borders, and DrawAdjustments turns that plan
 * into shader uniforms and a CPU fallback for DrawAdjustment. The order matters: the plan comes
 * first, then GrowResult, and only then are the result's width and height read, because the shader
 * steps are fractions of the grown size. A plan with nothing to draw releases the effect's own
 * image, and the picture passes through. Box and stack share RadiiPlan, while the Gaussian keeps
 * fractional radii and computes them itself.
 */
#include "effects/filters/BlurEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "effects/base/AdjustmentDraw.h"
#include "gl/device/OpenGL.h"
#include "gl/effects/SeparablePasses.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/win/Log.h"

using namespace qc::params;
using qc::effects::Drawn;
using qc::effects::RoundAway;
using qc::effects::ShaderVector;
using qc::pixel::CEffectsDrawHelper;

namespace {

// This id and the legacy key names in the tables are what old projects are looked up by, so
// changing either one loses their saved levels. Box and stack read the same section.
const FMTID kBoxStackSection = {
    0xF573CEDC, 0x225B, 0x4AE3, {0x87, 0x3D, 0x15, 0xB9, 0x08, 0xA6, 0xB6, 0x52}};
const FMTID kGaussianSection = {
    0x579D5C71, 0x6E42, 0x43FC, {0xA9, 0xEB, 0x94, 0xC7, 0xE4, 0x6B, 0x00, 0xD4}};

// The strength and the two axes' levels at the frame, inside their ranges.
struct BlurValues {
    // These hold the raw parameter numbers. The tables' Divider does not reach them, so a box
    // strength of 10 arrives as 10, and the plan code does the dividing by 10 or by 10000.
    double levels = 0, x = 0, y = 0;
};
constexpr ParamDeclaration Level(const char* key, std::int32_t value, std::int32_t hi, int textId,
                                 const char* caption) {
    return Keyed(key, value).Range(0, hi).Texts(textId, caption).Edit(7).Clamped();
}
// clang-format off
constexpr ParamDeclaration kBox[] = {
    Category("BoxBlurSettings").Texts(26453, "Box blur effect settings"),
    ProcessingMode(kProcessingAuto),
    Level("Levels", 10, 2540, 26481, "Blur levels").Divider(10).Into<&BlurValues::levels>(),
    Level("XLevels", 4, 254, 26451, "Blur x levels").Legacy("XBegLevel", "XEndLevel")
        .Into<&BlurValues::x>(),
    Level("YLevels", 4, 254, 26452, "Blur y levels").Legacy("YBegLevel", "YEndLevel")
        .Into<&BlurValues::y>(),
};
// Keys, defaults and ranges match the box table. The two are separate arrays, so a change to one
// has to be repeated in the other if the effects are to stay alike.
constexpr ParamDeclaration kStack[] = {
    Category("StackBlurSettings").Texts(26450, "Stack blur effect settings"),
    ProcessingMode(kProcessingAuto),
    Level("Levels", 10, 2540, 26481, "Blur levels").Divider(10).Into<&BlurValues::levels>(),
    Level("XLevels", 4, 254, 26451, "Blur x levels").Legacy("XBegLevel", "XEndLevel")
        .Into<&BlurValues::x>(),
    Level("YLevels", 4, 254, 26452, "Blur y levels").Legacy("YBegLevel", "YEndLevel")
        .Into<&BlurValues::y>(),
};
// Here Levels is itself the radius in pixels at zoom 1. The axis levels are hundredths of a
// percent of it: 10000 is 100 %, so 5000 with Levels 3 gives a radius of 1.5.
constexpr ParamDeclaration kGaussian[] = {
    Category("GBlurSettings").Texts(26480, "Gaussian blur effect settings"),
    ProcessingMode(kProcessingAuto),
    Level("Levels", 4, 1000, 26481, "Blur levels").Legacy("BegLevel", "EndLevel")
        .Into<&BlurValues::levels>(),
    Level("XLevels", 10000, 10000, 26451, "Blur x levels").Unit("%").Divider(100, 100)
        .Into<&BlurValues::x>(),
    Level("YLevels", 10000, 10000, 26452, "Blur y levels").Unit("%").Divider(100, 100)
        .Into<&BlurValues::y>(),
};
// clang-format on

constexpr float kTiny = 0.00000001f;

// Box and stack radii: Levels x zoom / 10 times each axis's level, rounded, 0..254.
BlurPlan RadiiPlan(const BlurValues& v, double zoom) {
    // Leaves draw false and the borders at 0. The calling Plan() decides on both, as box and stack
    // treat a zero radius differently.
    BlurPlan plan;
    // The default Levels of 10 is a multiplier of 1 at zoom 1, so an axis level is then directly
    // its radius in pixels.
    plan.strength = v.levels * zoom / 10;
    auto radius = [&](double level) {
        const double r = level * plan.strength;
        // The inner clamp comes before the rounding to keep the number within int. The outer one
        // sets the real limit: level 254 at multiplier 254 is 64516 and becomes 254. NaN and
        // infinity fail the isfinite test and count as no radius.
        return std::isfinite(r) ? std::clamp(RoundAway(std::clamp(r, -1e6, 1e6)), 0, 254) : 0;
    };
    plan.rx = radius(v.x);
    plan.ry = radius(v.y);
    return plan;
}

// The border of one axis: the user's size at the zoom, else the default.
int Border(double size, double zoom, int fallback) {
    // Written as a negated comparison so that NaN takes the fallback too, along with zero and
    // negative sizes. The fallback is returned without the zoom, because it comes from radii that
    // already contain it.
    if (!(size >= 0.000001))
        return fallback;
    // Limiting the product to a million before rounding keeps a huge or infinite size within int.
    return std::clamp(RoundAway(std::min(size * zoom, 1e6)), 0, 1 << 20);
}

// Without the extend switch, bx and by keep their initial 0, which the drawing code reads as "no
// border mode". Call this after the radii are final, since the defaults are derived from them.
void SetBorders(CAdjustmentsEffect& effect, BlurPlan& plan, int defaultX, int defaultY) {
    if (!effect.ExtendBoundsOn())
        return;
    const double zoom = effect.GetZoom();
    plan.bx = Border(effect.ExtendSizeX(), zoom, defaultX);
    plan.by = Border(effect.ExtendSizeY(), zoom, defaultY);
}

// The uniforms every blur pass shares in border mode.
void AddBorderUniforms(qc::effects::ShaderPass& pass, const BlurPlan& plan,
                       const CBufferedImage& source) {
    // A border on one axis is enough to switch the whole pass to border mode, so the other axis
    // may be sent as 0.
    const bool borders = plan.bx > 0 || plan.by > 0;
    pass.ints.push_back({"iMode", borders ? 1 : 0});
    // The shader gets the size of the source here, not of the result: with borders the two differ
    // by 2 * bx and 2 * by.
    if (borders) {
        pass.vectors.push_back(
            ShaderVector{"v2Res0", float(source.Width()), float(source.Height()), 0, 2});
        pass.vectors.push_back(ShaderVector{"v2Borders", float(plan.bx), float(plan.by), 0, 2});
        pass.rebindUniforms = true;
    }
}

// Binds the second pass to the job; the device is the running one.
void BindSecondPass(qc::effects::ShaderPass& pass,
                    std::shared_ptr<const qc::opengl::SecondPassUniforms> second) {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    // The callback owns a share of the uniforms, so they stay alive after DrawAdjustments returns.
    // The device is held as a plain pointer and must outlive the callback.
    pass.callback = [device, second](qc::opengl::QueueItem* job,
                                     qc::opengl::openglFrameBuffer* framebuffer) {
        return qc::opengl::RunSeparablePasses(device, *second, job, framebuffer);
    };
}

// The own image's opaque flag after the frame (never opaque with a border).
int OpaqueAfter(const CBufferedImage& source, const BlurPlan& plan) {
    return source.IsOpaque() && plan.bx == 0 && plan.by == 0 ? 1 : 0;
}

} // namespace

// ---- box ----------------------------------------------------------------------------------------

const ObjectClass CBoxBlurEffect::kClass{.id = 1212,
                                         .setFlags = 0x800000,
                                         .name = "CBoxBlurEffect",
                                         .kind = {.flags = 0x20A,
                                                  .command = 35082,
                                                  .nameString = 26458,
                                                  .name = "BoxBlur",
                                                  .icon = 3,
                                                  .color1 = 0x83B6F7,
                                                  .order = 63},
                                         .placement = EffectPlacement::Whole};

CBoxBlurEffect::CBoxBlurEffect() : CEffectMember(kClass, kBox, &kBoxStackSection) {}

void CBoxBlurEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "XYLevels") {
        // A value that is neither an integer nor a double leaves the level at 0, which sets both
        // axes to no blur. Doubles are clamped before the cast because converting one outside the
        // int32 range is undefined.
        std::int32_t level = 0;
        if (const auto* i = std::get_if<std::int32_t>(&value))
            level = *i;
        else if (const auto* d = std::get_if<double>(&value))
            level = std::isfinite(*d) ? std::int32_t(std::clamp(*d, -1e9, 1e9)) : 0;
        // Equal start and end values make the level constant over the whole effect, replacing any
        // earlier animation between the two.
        qc::effects::SetStartEndValues(Declared(RowOf(kBox, "XLevels")), level, level);
        qc::effects::SetStartEndValues(Declared(RowOf(kBox, "YLevels")), level, level);
    }
    // Runs for unknown names as well, so the caller finds the value emptied whether or not it was
    // used.
    value = std::monostate{};
}

BlurPlan CBoxBlurEffect::Plan() {
    BlurPlan plan = RadiiPlan(EvaluateDeclared<BlurValues>(kBox, CurrentFrame()), GetZoom());
    // This test must come before the radii are raised to 1 below, otherwise two zero radii would
    // still count as a blur.
    if (KernelContext().opacity16 == 0 || (plan.rx == 0 && plan.ry == 0))
        return plan;
    plan.draw = true;
    // The shader takes 2 * radius - 1 taps, so radius 1 means one tap and leaves that axis
    // unchanged, while radius 0 would give -1. Levels 4 and 0 become radii 4 and 1.
    plan.rx = std::max(plan.rx, 1);
    plan.ry = std::max(plan.ry, 1);
    // The default border uses the raised radii, so an axis without blur still gets a border of 1
    // when the bounds are extended.
    SetBorders(*this, plan, plan.rx, plan.ry);
    return plan;
}

void CBoxBlurEffect::DrawAdjustments(CBufferedImage& source) {
    const BlurPlan plan = Plan();
    if (!plan.draw) {
        GetBufferedImage().Release();
        return;
    }
    GrowResult(plan.bx, plan.by, plan.bx, plan.by);
    // Valid only after GrowResult: a 20 pixel wide source with a border of 4 gives W = 28.
    const int W = ResultWidth(), H = ResultHeight();
    const bool borders = plan.bx > 0 || plan.by > 0;
    auto pass = MakePass(1010, "GL_SHADER_BOXBLUR");
    // Radius 4 gives 7 taps: the pixel itself and three on either side.
    pass.ints = {{"iX", 2 * plan.rx - 1}, {"iY", 2 * plan.ry - 1}};
    AddBorderUniforms(pass, plan, source);
    // The offset of the first tap, ry - 1 rows, as a fraction of the result height. With ry = 4
    // and H = 48 it is 3/48, and seven steps of 1/48 then cover three rows on each side. kTiny
    // vanishes in float rounding for a height of 1 or more and keeps the division finite for 0.
    const float verticalStart = float(plan.ry - 1) / (float(H) + kTiny);
    const float verticalStep = 1.f / (float(H) + kTiny);
    if (borders) {
        // In border mode the horizontal step and start are whole pixels. Without a border they are
        // fractions of the width, as in the other branch. Mixing the two units would stretch or
        // collapse the kernel.
        pass.vectors.push_back({"v3Res", 1, 0, verticalStart});
        pass.vectors.push_back({"v3Sub", float(plan.rx - 1), 0, verticalStep});
    } else {
        pass.vectors.push_back({"v3Res", 1.f / (float(W) + kTiny), 0, verticalStart});
        pass.vectors.push_back({"v3Sub", float(plan.rx - 1) / (float(W) + kTiny), 0, verticalStep});
    }
    auto second = std::make_shared<qc::opengl::SecondPassUniforms>();
    // The second pass also takes its tap count as iX, filled from ry here. It stays in mode 0 with
    // steps in fractions of the result height, even when the first pass ran in border mode.
    second->ints = {{"iMode", 0}, {"iX", 2 * plan.ry - 1}};
    second->vectors = {{"v3Sub", 0, verticalStart, 0, 3}, {"v3Res", 0, verticalStep, 0, 3}};
    BindSecondPass(pass, second);
    qc::effects::AdjustmentDraw draw{"CBoxBlurEffect", "BoxBlur effect", OnGL(pass)};
    draw.cpuOrNothing = [&](const int* threads, qc::pixel::EffectKernelParams& kernel) {
        // Plan() has raised both radii to at least 1, so this is the case of one tap on each axis,
        // where a box blur changes nothing. Returning false tells the caller that the kernel did
        // not draw.
        if (plan.rx <= 1 && plan.ry <= 1)
            return false;
        CEffectsDrawHelper::EffectBoxBlur(threads, kernel, plan.rx, plan.ry);
        return true;
    };
    draw.clearTarget = true;
    draw.opaque = OpaqueAfter(source, plan);
    // GrowResult has already changed the placement by the time the outcome is known, so a frame
    // that was not drawn has to reset it.
    if (!qc::effects::DrewFrame(qc::effects::DrawAdjustment(*this, source, draw)))
        ResetResultPlacement();
}

// ---- stack --------------------------------------------------------------------------------------

const ObjectClass CStackBlurEffect::kClass{.id = 1200,
                                           .setFlags = 0x800000,
                                           .name = "CStackBlurEffect",
                                           .kind = {.flags = 0x20A,
                                                    .command = 35070,
                                                    .nameString = 26459,
                                                    .name = "StackBlur",
                                                    .icon = 3,
                                                    .color1 = 0x83B6F7,
                                                    .order = 64},
                                           .placement = EffectPlacement::Whole};

CStackBlurEffect::CStackBlurEffect() : CEffectMember(kClass, kStack, &kBoxStackSection) {}

BlurPlan CStackBlurEffect::Plan() {
    BlurPlan plan = RadiiPlan(EvaluateDeclared<BlurValues>(kStack, CurrentFrame()), GetZoom());
    // Unlike the box, a zero radius on one axis stays 0 here and is passed on to the CPU kernel as
    // such.
    if (KernelContext().opacity16 == 0 || (plan.rx == 0 && plan.ry == 0))
        return plan;
    plan.draw = true;
    SetBorders(*this, plan, plan.rx, plan.ry);
    return plan;
}

void CStackBlurEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    const BlurPlan plan = Plan();
    if (!plan.draw) {
        own.Release();
        return;
    }
    GrowResult(plan.bx, plan.by, plan.bx, plan.by);
    const int W = ResultWidth(), H = ResultHeight();
    const bool borders = plan.bx > 0 || plan.by > 0;
    const double opacity = KernelContext().opacity;
    // The deviation of the Gaussian that stands in for the stack blur on the GPU. Radius 4 at
    // multiplier 1 gives 3, so the pass reaches 9 pixels and gets 9 as the squared deviation. The
    // floor of 1 keeps the square above zero for an axis with radius 0.
    const double sx = std::max(1.0, plan.rx * plan.strength * 0.75);
    const double sy = std::max(1.0, plan.ry * plan.strength * 0.75);
    auto pass = MakePass(1029, "GL_SHADER_GAUSSBLUR");
    pass.ints = {{"iX", 3 * std::int32_t(sx)}};
    AddBorderUniforms(pass, plan, source);
    // AddBorderUniforms sets this only when there is a border; this pass has it set in both cases.
    pass.rebindUniforms = true;
    pass.vectors.push_back({"v3Res", 0, float(opacity), float(sx * sx)});
    pass.vectors.push_back(
        ShaderVector{"v2Sub", borders ? 1.f : 1.f / (float(W) + kTiny), 0, 0, 2});
    auto second = std::make_shared<qc::opengl::SecondPassUniforms>();
    second->ints = {{"iMode", 0}, {"iX", std::int32_t(3 * sy)}};
    second->vectors = {{"v3Res", 0, float(opacity), float(sy * sy), 3},
                       {"v2Sub", 0, 1.f / (float(H) + kTiny), 0, 2}};
    BindSecondPass(pass, second);
    qc::effects::AdjustmentDraw draw{"CStackBlurEffect", "Stack blur effect", OnGL(pass),
                                     [&](const int* threads, qc::pixel::EffectKernelParams& k) {
                                         // The lambda reads the opaque flag of the own image when
                                         // the kernel runs, not when the lambda is built. It
                                         // refers to locals of this method, so it must not be kept
                                         // after the method returns.
                                         CEffectsDrawHelper::EffectStackBlur(
                                             threads, k, plan.rx, plan.ry, own.IsOpaque() ? 0 : 1);
                                     }};
    draw.clearTarget = true;
    draw.opaque = OpaqueAfter(source, plan);
    if (!qc::effects::DrewFrame(qc::effects::DrawAdjustment(*this, source, draw)))
        ResetResultPlacement();
}

// ---- Gaussian -----------------------------------------------------------------------------------

const ObjectClass CGaussianBlurEffect::kClass{.id = 1201,
                                              .setFlags = 0x800000,
                                              .name = "CGaussianBlurEffect",
                                              .kind = {.flags = 0x20A,
                                                       .command = 35073,
                                                       .nameString = 26489,
                                                       .name = "GaussianBlur",
                                                       .icon = 3,
                                                       .color1 = 0x83B6F7,
                                                       .order = 65},
                                              .placement = EffectPlacement::Whole};

CGaussianBlurEffect::CGaussianBlurEffect() : CEffectMember(kClass, kGaussian, &kGaussianSection) {}

BlurPlan CGaussianBlurEffect::Plan() {
    BlurPlan plan;
    const double zoom = GetZoom();
    const BlurValues v = EvaluateDeclared<BlurValues>(kGaussian, CurrentFrame());
    auto radius = [&](double axis) {
        // The order of factors turns the axis level into a share of the radius first: 5000 / 10000
        // * 3 at zoom 1 is 1.5. The result is not rounded, so small radii animate smoothly.
        const double r = axis / 10000 * v.levels * zoom;
        return std::isfinite(r) ? std::clamp(r, 0.0, 1000.0) : 0.0;
    };
    plan.gx = radius(v.x);
    plan.gy = radius(v.y);
    // Radii up to this threshold count as zero. GpuPasses and the branch in DrawAdjustments use
    // the same number, so a plan that draws has at least one axis to run.
    if (KernelContext().opacity16 == 0 || (plan.gx <= 0.000001 && plan.gy <= 0.000001))
        return plan;
    plan.draw = true;
    // Twice the radius is wider than the kernel's reach of three deviations, which is one and a
    // half radii: radius 4 reaches 6 pixels and gets a border of 8.
    SetBorders(*this, plan, RoundAway(2 * plan.gx), RoundAway(2 * plan.gy));
    return plan;
}

// Also returns 1 for a plan with no radius at all, so the result means something only when draw is
// true.
int CGaussianBlurEffect::GpuPasses(const BlurPlan& plan) {
    return plan.gx > 0.000001 && plan.gy > 0.000001 ? 2 : 1;
}

void CGaussianBlurEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    const BlurPlan plan = Plan();
    if (!plan.draw) {
        own.Release();
        return;
    }
    GrowResult(plan.bx, plan.by, plan.bx, plan.by);
    const int W = ResultWidth(), H = ResultHeight();
    const bool borders = plan.bx > 0 || plan.by > 0;
    const float opacity = float(KernelContext().opacity);
    // The deviation is half the radius. Radius 4 gives 2, hence a reach of 6 taps and a squared
    // deviation of 4.
    const double hx = plan.gx / 2, hy = plan.gy / 2;
    auto pass = MakePass(1029, "GL_SHADER_GAUSSBLUR");
    AddBorderUniforms(pass, plan, source);
    // The first pass runs along x if that axis has a radius. Otherwise the single pass runs along
    // y, with the step moved to the second component and the reach taken from hy.
    if (plan.gx > 0.000001) {
        pass.ints.push_back({"iX", std::int32_t(3 * hx)});
        pass.vectors.push_back({"v3Res", float(hy), opacity, float(hx * hx)});
        pass.vectors.push_back(
            ShaderVector{"v2Sub", borders ? 1.f : 1.f / (float(W) + kTiny), 0, 0, 2});
    } else {
        pass.ints.push_back({"iX", std::int32_t(3 * hy)});
        pass.vectors.push_back({"v3Res", float(hy), opacity, float(hy * hy)});
        pass.vectors.push_back(
            ShaderVector{"v2Sub", 0, borders ? 1.f : 1.f / (float(H) + kTiny), 0, 2});
    }
    // With one active axis no callback is bound, as the first pass has already done all the work.
    // With two, the first pass was horizontal and this one adds the vertical blur.
    if (GpuPasses(plan) == 2) {
        auto second = std::make_shared<qc::opengl::SecondPassUniforms>();
        second->ints = {{"iMode", 0}, {"iX", std::int32_t(3 * hy)}};
        second->vectors = {{"v3Res", 0, opacity, float(hy * hy), 3},
                           {"v2Sub", 0, 1.f / (float(H) + kTiny), 0, 2}};
        BindSecondPass(pass, second);
    }
    qc::effects::AdjustmentDraw draw{"CGaussianBlurEffect", "Gaussian blur effect", OnGL(pass)};
    // From the source into the own image, never in place: a blur below full strength mixes with
    // the unblurred source.
    draw.cpuOrNothing = [&](const int*, qc::pixel::EffectKernelParams& kernel) {
        // The strength goes into the blur call itself, and the call's own result tells the caller
        // whether a picture was drawn.
        return source.GaussianBlurTo(own, plan.gx, plan.gy, kernel.opacity16,
                                     qc::objectbase::ObjectStripeOptions());
    };
    draw.clearTarget = true;
    draw.bindSource = false;
    draw.opaque = OpaqueAfter(source, plan);
    if (!qc::effects::DrewFrame(qc::effects::DrawAdjustment(*this, source, draw)))
        ResetResultPlacement();
}
