/*
 * Draws up to three stages of displaced picture blocks over a copy of the source. For each used
 * stage RenderGlitch turns the time into a GlitchPhase, and RunStage lays out the blocks, fills
 * each from the stage's input, offers it to the effect callback and composites it into the target.
 * All stages share one scratch buffer and one GlitchContext; from the second used stage on, blocks
 * are read from a snapshot of the target. Block pixels pass through Allocate and Release and are
 * freed as soon as their block is drawn.
 */
#include "pixel/kernels/glitch/Glitch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pixel/compositor/LayerLoops.h"
#include "pixel/compositor/modes/Src.h"
#include "pixel/kernels/glitch/GlitchRowOps.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel {
namespace glitch {

namespace {

// Null means std::malloc. A replacement must return memory that std::free accepts, since Release
// has no counterpart hook.
Allocator g_allocate = nullptr;

// These tables are passed as template arguments by reference, which binds each draw function below
// to its pair of row functions at compile time.
constexpr LayerOps kAddOps{&BlendRowAdd, &BlendRowAddScalar, nullptr, nullptr};
constexpr LayerOps kOverOps{&BlendRowOver, &BlendRowOverScalar, nullptr, nullptr};
constexpr LayerOps kCopyOps{&layer::BlendRowCopy, &layer::BlendRowCopyScalar, nullptr, nullptr};

// Both loops are the compositor's frames for sources with alpha, every pixel weighted by its
// covered share.
template <const LayerOps& Ops>
void DrawInteger(const TargetView& t, const uint8_t* px, int32_t stride, double x, double y,
                 int32_t w, int32_t h, uint8_t opacity) {
    layer::AlphaLoopInt(t, px, stride, x, y, w, h, opacity, EdgeMode::Covered, Ops);
}
template <const LayerOps& Ops>
void DrawFractional(const TargetView& t, const uint8_t* px, int32_t stride, double x, double y,
                    int32_t w, int32_t h, uint8_t opacity) {
    layer::AlphaLoopFrac(LoopKind::Sse2, t, px, stride, x, y, w, h, opacity, EdgeMode::Covered,
                         Ops);
}

uint8_t ClampOpacity(int64_t v) {
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

} // namespace

void* Allocate(size_t bytes) {
    // malloc(0) may return null, which callers would take for a failure, so an empty request asks
    // for one byte.
    return g_allocate ? g_allocate(bytes) : std::malloc(bytes ? bytes : 1);
}
void Release(void* p) {
    std::free(p);
}
void SetAllocatorForTesting(Allocator allocate) {
    g_allocate = allocate;
}

// The unnamed last parameter of the six draw functions only completes the DrawFn signature; Draw
// passes 0 for it.
void DrawBlockIntegerAdd(const TargetView& t, const uint8_t* px, int32_t stride, double x, double y,
                         int32_t w, int32_t h, uint8_t opacity, int32_t) {
    DrawInteger<kAddOps>(t, px, stride, x, y, w, h, opacity);
}
void DrawBlockFractionalAdd(const TargetView& t, const uint8_t* px, int32_t stride, double x,
                            double y, int32_t w, int32_t h, uint8_t opacity, int32_t) {
    DrawFractional<kAddOps>(t, px, stride, x, y, w, h, opacity);
}
void DrawBlockIntegerOver(const TargetView& t, const uint8_t* px, int32_t stride, double x,
                          double y, int32_t w, int32_t h, uint8_t opacity, int32_t) {
    DrawInteger<kOverOps>(t, px, stride, x, y, w, h, opacity);
}
void DrawBlockFractionalOver(const TargetView& t, const uint8_t* px, int32_t stride, double x,
                             double y, int32_t w, int32_t h, uint8_t opacity, int32_t) {
    DrawFractional<kOverOps>(t, px, stride, x, y, w, h, opacity);
}
void DrawBlockIntegerCopy(const TargetView& t, const uint8_t* px, int32_t stride, double x,
                          double y, int32_t w, int32_t h, uint8_t opacity, int32_t) {
    DrawInteger<kCopyOps>(t, px, stride, x, y, w, h, opacity);
}
void DrawBlockFractionalCopy(const TargetView& t, const uint8_t* px, int32_t stride, double x,
                             double y, int32_t w, int32_t h, uint8_t opacity, int32_t) {
    DrawFractional<kCopyOps>(t, px, stride, x, y, w, h, opacity);
}

// A negative size becomes 0 instead of wrapping to a huge unsigned one. The stride keeps its sign,
// as row 0 is the starting point.
TargetView ToTargetView(const GlitchView& v) {
    return {v.row0, uint32_t(std::max(0, v.width)), uint32_t(std::max(0, v.height)), v.stride};
}

namespace {

using DrawFn = void (*)(const TargetView&, const uint8_t*, int32_t, double, double, int32_t,
                        int32_t, uint8_t, int32_t);

bool Integral(double x, double y) {
    return std::fabs(x - std::round(x)) < 0.0001 && std::fabs(y - std::round(y)) < 0.0001;
}

void Draw(DrawFn integer, DrawFn fractional, const GlitchBlock& b, const uint8_t* px,
          int32_t stride, int32_t w, int32_t h, uint8_t opacity, const GlitchView& target) {
    if (!px)
        return;
    (Integral(b.x, b.y) ? integer : fractional)(ToTargetView(target), px, stride, b.x, b.y, w, h,
                                                opacity, 0);
}

} // namespace

void TransferGlitchBlock(int32_t code, GlitchBlock& block, const GlitchImage& image,
                         const GlitchView& target) {
    // The sign of the width is a flag, not a size: negative forces the copy mode whatever `code`
    // says.
    const int32_t w = std::abs(image.width);
    if (code == 12 && image.width >= 0)
        Draw(DrawBlockIntegerAdd, DrawBlockFractionalAdd, block, image.pixels, image.stride, w,
             image.height, block.opacity, target);
    else if (code == 1 || image.width < 0)
        Draw(DrawBlockIntegerCopy, DrawBlockFractionalCopy, block, image.pixels, image.stride, w,
             image.height, block.opacity, target);
    else
        Draw(DrawBlockIntegerOver, DrawBlockFractionalOver, block, image.pixels, image.stride, w,
             image.height, block.opacity, target);
    // Comes after the drawing because `image` may be the block's own pixels. Clearing the pointer
    // keeps ClearBlocks from freeing them a second time.
    Release(block.pixels);
    block.pixels = nullptr;
}

void PreDrawGlitchBlock(const GlitchBlock& block, int32_t a, const GlitchView& target) {
    if (a == 0)
        return;
    // `a` counts thousandths: 250 with a block opacity of 200 gives 50. A negative `a`, from a
    // power above 1000, is clamped to 0.
    const uint8_t opacity = ClampOpacity(int64_t(a) * block.opacity / 1000);
    Draw(DrawBlockIntegerOver, DrawBlockFractionalOver, block, block.pixels, block.stride,
         std::abs(block.width), block.height, opacity, target);
}

int32_t EffectPower(const GlitchStageSettings& stage, uint32_t byte) {
    // Powers are scaled by ten. For a range of 20 to 60, lo is 200 and range 400, so byte 128
    // gives 400 and byte 255 gives 598: the upper end is approached but not reached.
    const int64_t lo = int64_t(std::trunc(10 * stage.effectPowerMin));
    const int64_t range = int64_t(std::trunc(10 * (stage.effectPowerMax - stage.effectPowerMin)));
    return int32_t(lo + ((int64_t(byte) * range) >> 8));
}

GlitchPhase ComputeGlitchPhase(const GlitchStageSettings& stage, double frame, double duration,
                               double fps, uint32_t seed) {
    // Units of `t`, `T` and `P` are 1/1024 second. At 30 fps frame 30 becomes 1024, and a
    // frequencyMax of 2000 makes a period of 2048.
    const double a = 1024.0 / std::max(1.0, fps);
    const int64_t t = std::llround(frame * a);
    const int64_t T = std::llround(duration * a);
    const int64_t P = std::max<int64_t>(1, (int64_t(stage.frequencyMax) * 1024) / 1000);
    // C is the current period, E the position within it and D the period in which the clip ends.
    const int64_t C = t / P, E = t % P, D = T / P;

    // The fade lengths of this period, drawn from the period's own state.
    uint32_t x = Step(seed + 4 * uint32_t(C));
    // The top byte of the state picks a length between the two limits; the state depends on seed
    // and period alone, so every frame of a period sees the same fades.
    const uint32_t finRange = uint32_t(std::lround((stage.fadeInMax - stage.fadeInMin) * a));
    const int64_t fin = ((finRange * (x >> 24)) >> 8) + int64_t(std::trunc(stage.fadeInMin * a));
    // A written-out xorshift step gives the fade-out a byte of its own, so its length is not tied
    // to the fade-in.
    x ^= x << 13;
    x ^= x >> 17;
    const uint32_t b = (x ^ (x << 5)) >> 24;
    const uint32_t foutRange = uint32_t(std::lround((stage.fadeOutMax - stage.fadeOutMin) * a));
    const int64_t fout = ((foutRange * b) >> 8) + int64_t(std::trunc(stage.fadeOutMin * a));

    // Activity: a sum of cosines with a threshold set by the frequency's random range.
    const uint32_t o = Step(seed) >> 28;
    const double w = double(t) * 2 * M_PI / double(P);
    // The cosines plus 3 range over 0 to 6. Equal minimum and maximum give a spread of 0, so `s`
    // never drops below zero and the stage has no pauses; a minimum of 0 gives 5.9, which leaves
    // activity only near the common peak at the period boundaries.
    const double spread = stage.frequencyMax != 0
                              ? 5.9 * (stage.frequencyMax - stage.frequencyMin) / stage.frequencyMax
                              : 0.0;
    const double s = std::cos(o * w) + std::cos(w) + std::cos((o >> 1) * w) + 3 - spread;

    GlitchPhase ph;
    ph.seedA = seed + uint32_t(C);
    // The blocks of the next period, which fade in while the current ones fade out. The last
    // period has no successor.
    ph.seedB = C != D ? ph.seedA + 1 : ph.seedA;
    ph.stageSeed = seed;
    ph.time = t;
    auto weight = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, 256)); };
    if (t < fin) {
        ph.showB = 1;
        // Rises from 0 to 256 over the opening fade: with fin = 100 and t = 25 it is 256 - 192 =
        // 64.
        ph.weightB = weight(std::min<int64_t>(256, 256 + ((t - fin) * 256) / fin));
        ph.weightA = 0;
        // The blocks fading in must be the ones drawn at full weight once the fade is over, so no
        // change of seed shows at its end.
        ph.seedB = ph.seedA;
    } else if (C == D && T - t < fout) {
        ph.fadingA = 1;
        ph.weightA = weight(((T - t) * 256) / fout);
        ph.weightB = 0;
    } else if (s < 0) {
        // A pause sets both flags with zero weights. Without the flags RunStage would take its
        // full-weight branch.
        ph.fadingA = 1;
        ph.weightA = 0;
        ph.showB = 1;
        ph.weightB = 0;
    } else if (C != D) {
        // Time left in the period. With R = 50, fout = 200 and fin = 100, the old blocks weigh 64
        // and the coming ones 256 - 128 = 128. When the next period begins, its seedA equals this
        // seedB, so the blocks carry on.
        const int64_t R = P - E;
        if (R < fout) {
            ph.fadingA = 1;
            ph.weightA = weight((R * 256) / fout);
        }
        if (R < fin) {
            ph.showB = 1;
            ph.weightB = weight(256 - (R * 256) / fin);
        }
    }
    return ph;
}

GlitchContext::~GlitchContext() {
    ClearBlocks();
}
void GlitchContext::ClearBlocks() {
    // Blocks already drawn have a null pointer, on which std::free does nothing; only those
    // skipped before drawing still own memory.
    for (GlitchBlock& b : blocks)
        Release(b.pixels);
    blocks.clear();
    blockPixels = 0;
    capped = false;
}

namespace {

GlitchView ViewOf(uint8_t* row0, int32_t width, int32_t height, int32_t stride) {
    GlitchView v{row0, row0, stride, width, height};
    // With a negative stride the last row has the lowest address: height 4 and stride -400 put it
    // 1200 bytes before row 0.
    if (stride < 0)
        v.lowest = row0 + int64_t(height - 1) * stride;
    return v;
}

// Scratch for the block effects: room for the largest block of the used stages, never more than
// the picture (blocks are cut at its edges).
size_t ScratchSize(const GlitchStageList& list, int32_t width, int32_t height) {
    double wm = 0, hm = 0;
    for (const GlitchStageSettings& s : list.stages) {
        if (!s.use)
            continue;
        // The maxima are taken separately, so the buffer also fits the widest block of one stage
        // with the height of another.
        wm = std::max(wm, s.blockWidthMax);
        hm = std::max(hm, s.blockHeightMax);
    }
    const double w = std::clamp(width * wm / 100, 0.0, double(width));
    const double h = std::clamp(height * hm / 100, 0.0, double(height));
    // One extra row on top of the block: 200 x 100 with maxima of 50 and 10 percent gives 1000
    // pixels and 400 bytes, 4400 bytes in all.
    return size_t(std::lround(w * h)) * 4 + size_t(w * 4);
}

// Returns whether the stage's block list was cut at the cap.
bool RunStage(GlitchContext& ctx, const GlitchStageList& list, int32_t position,
              const GlitchPhase& phase) {
    const GlitchStageSettings& stage = list.stages[position];
    ctx.ClearBlocks();
    // No flag set means the steady state between fades: one set of blocks at the full weight of
    // 256.
    if (!phase.fadingA && !phase.showB) {
        LayoutGlitchBlocks(ctx, stage, phase.seedA, 256, 256);
    } else {
        if (phase.weightA > 0)
            LayoutGlitchBlocks(ctx, stage, phase.seedA, phase.weightA, phase.weightA);
        if (phase.showB)
            LayoutGlitchBlocks(ctx, stage, phase.seedB, phase.weightB, phase.weightB);
    }
    // Saved for the return value, since the next ClearBlocks resets the mark in the context.
    const bool capped = ctx.capped;
    for (GlitchBlock& block : ctx.blocks) {
        // Each block takes its pixels from the stage's input just before it is drawn.
        if (!FillGlitchBlockPixels(ctx, block))
            continue;
        int32_t code = 0;
        GlitchImage output;
        // The opacity from the layout, noted before the callback is given the block through
        // `info`.
        const int32_t laidOut = block.opacity;
        if (stage.effectPowerMax > 0 && stage.effectType >= 1 && list.callback) {
            // Works on a copy, so drawing the power byte leaves block.randomState as it was.
            uint32_t state = block.randomState;
            const int32_t P = EffectPower(stage, NextByte(state));
            // Lays the untreated block underneath with the rest of the power: P = 400 draws it at
            // 600 thousandths. It has to precede the transfer, which draws over it and frees the
            // pixels. Effect type 8 goes without it.
            if (stage.effectType != 8)
                PreDrawGlitchBlock(block, 1000 - P, ctx.target);
            GlitchImage image{block.pixels, block.width, block.height, block.stride};
            GlitchBlockInfo info{&block, &phase, ctx.target, ctx.source, laidOut, position};
            code = list.callback(list, stage.stageNumber, stage.transferType, stage.effectType,
                                 block.x0, block.y0, block.x, block.y, image, output, info,
                                 list.opaque);
        }
        if (output.pixels) {
            // Moves the position by half the change in size, so 100 growing to 120 adds 10. An odd
            // difference adds a half pixel and can switch Draw to the fractional loop.
            block.x += (output.width - std::abs(block.width)) * 0.5;
            block.y += (output.height - block.height) * 0.5;
            TransferGlitchBlock(code, block, output, ctx.target);
            // The callback gives up ownership of its output. It must be a separate buffer that
            // std::free accepts, as the transfer has just freed block.pixels; an effect working in
            // place leaves output.pixels null instead.
            Release(output.pixels);
        } else {
            const GlitchImage own{block.pixels, block.width, block.height, block.stride};
            TransferGlitchBlock(code, block, own, ctx.target);
        }
    }
    // Later stages take their blocks from the picture drawn so far.
    ctx.source = ctx.target;
    return capped;
}

} // namespace
} // namespace glitch

GlitchRenderStatus RenderGlitch(const ImageView& targetView, const ConstImageView& sourceView,
                                const GlitchTime& time, const GlitchStageList& list) {
    using namespace glitch;
    GlitchRenderStatus status;
    uint8_t* target = targetView.data;
    const uint8_t* source = sourceView.data;
    const int32_t width = targetView.width, height = targetView.height;
    const int32_t targetStride = targetView.stride, sourceStride = sourceView.stride;
    // Only the target's size is used, so the source must be at least as large.
    if (!source || !target || width <= 0 || height <= 0)
        return status;
    // Done before any allocation, so a failure further down still leaves a complete picture in the
    // target.
    CopyPixelRows32(target, width, height, targetStride, source, sourceStride, false);

    GlitchPhase base;
    base.scratchSize = ScratchSize(list, width, height);
    base.scratch = static_cast<uint8_t*>(Allocate(base.scratchSize));
    if (!base.scratch)
        return status;
    GlitchContext ctx;
    ctx.source = ViewOf(const_cast<uint8_t*>(source), width, height, sourceStride);
    ctx.target = ViewOf(target, width, height, targetStride);
    // A stage after the first draws over the picture its blocks are taken from: they read a copy
    // of it as it was when the stage began.
    uint8_t* copy = nullptr;
    const int32_t copyStride = width * 4;
    bool first = true;
    for (int32_t i = 0; i < 3; ++i) {
        const GlitchStageSettings& stage = list.stages[i];
        if (!stage.use)
            continue;
        // `first` refers to the first used stage, which reads the caller's source and needs no
        // snapshot.
        if (!first) {
            if (!copy)
                copy = static_cast<uint8_t*>(Allocate(size_t(copyStride) * size_t(height)));
            // Stages finished so far stay in the target, and the clean-up below still runs.
            if (!copy)
                break;
            // The buffer is allocated once but refilled for every later stage, so each sees the
            // result of all earlier ones.
            CopyPixelRows32(copy, width, height, copyStride, target, targetStride, false);
            ctx.input = ViewOf(copy, width, height, copyStride);
        }
        first = false;
        GlitchPhase phase =
            ComputeGlitchPhase(stage, time.frame, time.duration, time.fps, stage.seed);
        // ComputeGlitchPhase does not set the scratch fields, so the shared buffer is attached
        // here.
        phase.scratch = base.scratch;
        phase.scratchSize = base.scratchSize;
        // RunStage stands left of the || because a mark already set would otherwise short-circuit
        // and skip the stage.
        status.capped = RunStage(ctx, list, i, phase) || status.capped;
    }
    Release(copy);
    Release(base.scratch);
    ctx.ClearBlocks();
    ctx.blocks.shrink_to_fit();
    return status;
}

} // namespace qc::pixel
