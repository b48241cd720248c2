#pragma once
// The glitch renderer: up to three stages, each cutting the picture into blocks laid out at random
// from its seed and the time, changing each block with a block effect and drawing the blocks back,
// displaced, into the target. The same seed, settings and frame always give the same picture.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixel/compositor/LayerTypes.h"
#include "pixel/core/ConstImageView.h"
#include "pixel/core/ImageView.h"

namespace qc::pixel {

// One stage as the glitch effect fills it for a frame. A pair's max is the parameter's value at
// the frame, its min the lower end of its random range. Powers, intensity and sizes in percent,
// frequencies and durations as the effect stores them (map period in milliseconds, fades in
// frames).
struct GlitchStageSettings {
    int32_t stageNumber = 0;
    int32_t use = 0;
    int32_t transferType = 3; // 0 swap, 1 move, 2 shift with wrap, 3 shift with clear
    int32_t effectType = 6;   // 0 none, 1..11 the block effects
    double transferPowerMax = 100, transferPowerMin = 100;
    double effectPowerMax = 100, effectPowerMin = 100;
    double intensityMax = 80, intensityMin = 80;
    int32_t waveFrequencyMax = 400, waveFrequencyMin = 320;
    int32_t useRed = 1, useGreen = 1, useBlue = 1;
    double blockWidthMax = 50, blockWidthMin = 50;
    double blockHeightMax = 50, blockHeightMin = 50;
    double distanceXMax = 50, distanceXMin = 50;
    double distanceYMax = 50, distanceYMin = 50;
    double startOffset = 80;
    int32_t frequencyMax = 1000, frequencyMin = 800;
    int32_t fadeInMax = 0, fadeInMin = 0;
    int32_t fadeOutMax = 0, fadeOutMin = 0;
    uint32_t seed = 0;
};

// An image a block kernel hands back: row 0 pointer, size, signed stride.
struct GlitchImage {
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;
};

struct GlitchBlock {
    double x = 0, y = 0;   // target position of the first pixel (block effects may move it)
    double x0 = 0, y0 = 0; // the position as laid out
    int32_t sourceColumn = 0, sourceRow = 0;
    // Where the pixels come from in the stage's input: rows copyRow.., columns copyColumn.. of
    // which the last wrapColumns run past the row end and are taken from the row start (wrap) or
    // cleared.
    int32_t copyColumn = 0, copyRow = 0, wrapColumns = 0;
    bool wrap = false;
    uint8_t* pixels = nullptr; // height rows of width * 4 bytes, and room for one more row
    int32_t width = 0, height = 0;
    int32_t stride = 0;
    uint8_t opacity = 255;
    uint32_t randomState = 0;
};

// Seeds and weights (0..256) of the current map (A) and the next (B) at one frame of one stage.
struct GlitchPhase {
    uint32_t seedA = 0;
    int32_t fadingA = 0, weightA = 256;
    int32_t showB = 0, weightB = 256;
    uint32_t seedB = 0;
    uint32_t stageSeed = 0;
    int64_t time = 0; // ticks of 1/1024 s
    uint8_t* scratch = nullptr;
    size_t scratchSize = 0;
};

// An image as the kernels address it: row 0, the lowest-address row, stride, size.
struct GlitchView {
    uint8_t* row0 = nullptr;
    uint8_t* lowest = nullptr;
    int32_t stride = 0;
    int32_t width = 0, height = 0;
};

struct GlitchBlockInfo {
    GlitchBlock* block = nullptr;
    const GlitchPhase* phase = nullptr;
    GlitchView target;
    GlitchView source;
    int32_t opacity = 255;     // the block's opacity as laid out
    int32_t stagePosition = 0; // processing position 0..2 in the stage list
};

struct GlitchStageList;
// Called once per block: may change the block and leave an image in output; returns the transfer
// code (12 additive, 1 copy, anything else source-over).
using GlitchCallback = int32_t (*)(const GlitchStageList& list, int32_t stageNumber,
                                   int32_t transferType, int32_t effectType, double x0, double y0,
                                   double x, double y, GlitchImage& blockImage, GlitchImage& output,
                                   GlitchBlockInfo& info, void* opaque);

struct GlitchStageList {
    GlitchStageSettings stages[3]; // in processing order
    GlitchCallback callback = nullptr;
    void* opaque = nullptr;
};

// What GlitchBlockCallback reads through the opaque pointer: the "Color" of each stage (by stage
// number), red in the low byte. A null pointer gives the default colour to every stage.
struct GlitchEffectColours {
    static constexpr uint32_t kDefault = 8454016;
    uint32_t colour[3] = {kDefault, kDefault, kDefault};
};

// Where in the effect a frame lies: its number, the effect's duration and the frame rate.
struct GlitchTime {
    double frame = 0;
    double duration = 0;
    double fps = 0;
};

// The most block pixels one stage lays out, in pictures' worth: a stage's list stops there (small
// distances with large blocks would otherwise cover the picture hundreds of times).
inline constexpr int64_t kGlitchStagePictureCap = 64;

struct GlitchRenderStatus {
    bool capped = false; // a stage's block list stopped at kGlitchStagePictureCap
};

// Renders one frame: the source copied to the target, then every used stage drawn over it. The
// views address row 0; strides may be negative. The source is read with the target's size.
// Memory: one copy of a stage's input picture and one block at a time.
GlitchRenderStatus RenderGlitch(const ImageView& target, const ConstImageView& source,
                                const GlitchTime& time, const GlitchStageList& list);

// The block effects of the glitch effect, selected by effect type; returns the transfer code.
int32_t GlitchBlockCallback(const GlitchStageList& list, int32_t stageNumber, int32_t transferType,
                            int32_t effectType, double x0, double y0, double x, double y,
                            GlitchImage& blockImage, GlitchImage& output, GlitchBlockInfo& info,
                            void* opaque);

namespace glitch {

// Marsaglia's xorshift32 (13, 17, 5); a byte is the top 8 bits after one step.
inline uint32_t Step(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
inline uint32_t NextByte(uint32_t& state) {
    state = Step(state);
    return state >> 24;
}

GlitchPhase ComputeGlitchPhase(const GlitchStageSettings& stage, double frame, double duration,
                               double fps, uint32_t seed);

// The kernel's working record: the current source and the target, the stage's input picture the
// blocks copy their pixels from (the source when not set) and the stage's block list.
struct GlitchContext {
    GlitchView source, target;
    GlitchView input;
    std::vector<GlitchBlock> blocks;
    int64_t blockPixels = 0; // laid out in this stage
    int64_t pixelCap = 0;    // 0: kGlitchStagePictureCap pictures of the source's size
    bool capped = false;
    ~GlitchContext();
    void ClearBlocks(); // releases every block's pixels and starts a new stage's count
};

// Appends the blocks of one layout (transfer types 2, 3: shift; others swap/move) for the map
// seed, alpha weight q and raw weight r (0..256). Blocks are laid out without pixels; the list
// stops when the stage's blocks reach the pixel cap (capped is set).
void LayoutGlitchBlocks(GlitchContext& context, const GlitchStageSettings& stage, uint32_t seed,
                        int32_t q, int32_t r);

// The six loop instances: the block drawn at (x, y) with its opacity through one operator.
void DrawBlockIntegerAdd(const TargetView& t, const uint8_t* px, int32_t stride, double x, double y,
                         int32_t w, int32_t h, uint8_t opacity, int32_t mode);
void DrawBlockFractionalAdd(const TargetView& t, const uint8_t* px, int32_t stride, double x,
                            double y, int32_t w, int32_t h, uint8_t opacity, int32_t mode);
void DrawBlockIntegerOver(const TargetView& t, const uint8_t* px, int32_t stride, double x,
                          double y, int32_t w, int32_t h, uint8_t opacity, int32_t mode);
void DrawBlockFractionalOver(const TargetView& t, const uint8_t* px, int32_t stride, double x,
                             double y, int32_t w, int32_t h, uint8_t opacity, int32_t mode);
void DrawBlockIntegerCopy(const TargetView& t, const uint8_t* px, int32_t stride, double x,
                          double y, int32_t w, int32_t h, uint8_t opacity, int32_t mode);
void DrawBlockFractionalCopy(const TargetView& t, const uint8_t* px, int32_t stride, double x,
                             double y, int32_t w, int32_t h, uint8_t opacity, int32_t mode);

// Gives the block its pixels, copied from the context's input; false when they cannot be
// allocated (the block is then skipped).
bool FillGlitchBlockPixels(const GlitchContext& context, GlitchBlock& block);

TargetView ToTargetView(const GlitchView& v);
// Draws the image at the block's position with the operator of the code (12 additive unless the
// width is negative, 1 or a negative width copy, else source-over), then releases the block's
// pixels.
void TransferGlitchBlock(int32_t code, GlitchBlock& block, const GlitchImage& image,
                         const GlitchView& target);
// The block's pixels drawn source-over at opacity a / 1000 of its own; nothing when a is 0.
void PreDrawGlitchBlock(const GlitchBlock& block, int32_t a, const GlitchView& target);

// Effect power in thousandths and wave frequency from a drawn byte; the settings of a block's
// stage.
int32_t EffectPower(const GlitchStageSettings& stage, uint32_t byte);
int32_t WaveFrequency(const GlitchStageSettings& stage, uint32_t byte);
const GlitchStageSettings& StageOf(const GlitchStageList& list, const GlitchBlockInfo& info);

// The block effects that paint over the block's pixels (colour wave, scan lines, interlace, tint
// with one colour 0xAABBGGRR, burn); each returns 3.
int32_t ColourWaveBlock(const GlitchStageList& list, GlitchBlockInfo& info);
int32_t ScanLinesBlock(const GlitchStageList& list, GlitchBlockInfo& info);
int32_t InterlaceBlock(const GlitchStageList& list, GlitchBlockInfo& info);
int32_t TintBlock(const GlitchStageList& list, GlitchBlockInfo& info, uint32_t colour);
int32_t BurnBlock(const GlitchStageList& list, GlitchBlockInfo& info);

// Memory of the temporary buffer, the blocks and the block effects; tests make it fail.
void* Allocate(size_t bytes);
void Release(void* p);
using Allocator = void* (*)(size_t bytes);
void SetAllocatorForTesting(Allocator allocate); // null restores malloc

} // namespace glitch
} // namespace qc::pixel
