#pragma once
// Image scaling: the program's resize-mode word mapped to a separable resampler (nearest, linear,
// cubic with B and C, Lanczos with 3 lobes, super-sampling for true reductions, antialiasing by
// widening the filter on reduction), whole images or one horizontal band of the target at a time.
// Edges replicate the image's own edge pixels; bands read the real neighbouring rows, so a striped
// resize equals a whole one byte for byte.

#include <cstdint>
#include <memory>

namespace qc::pixel {

constexpr int32_t RESIZE_ANTIALIASING = 0x20000000;

enum ResizeInterpolation : int32_t {
    kInterNearest = 1,
    kInterLinear = 2,
    kInterCubic = 6,
    kInterSuper = 8,
    kInterLanczos = 16,
};

struct ResizeSize {
    int32_t width = 0;
    int32_t height = 0;
};
struct ResizePoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct ResizePlan;
// Frees a plan (the type is complete only in ImageResize.cpp).
struct ResizePlanDeleter {
    void operator()(ResizePlan* plan) const noexcept;
};
using ResizePlanHolder = std::unique_ptr<ResizePlan, ResizePlanDeleter>;

// Prepared state of one resize. The first seven members are the key.
struct ResizeSpecRecord {
    ResizeSize srcSize;
    ResizeSize dstSize;
    int32_t channels = 0;
    int32_t mode = 0;
    int32_t interpolation = 0;
    int32_t antialiasing = 0;
    uint8_t valid = 0;
    ResizePlanHolder spec;
    void* initBuffer = nullptr; // unused by this resampler; kept for the record's layout
    void* workBuffer = nullptr;
};

// The row of the mode table a mode word selects (after the super-sampling fall-back).
struct ResizeMethod {
    int32_t code = 0;
    int32_t interpolation = kInterNearest;
    double b = 0, c = 0;
    bool antialiasing = false;
};
ResizeMethod SelectResizeMethod(ResizeSize srcSize, ResizeSize dstSize, int32_t modeWord);

// Steps are positive byte strides; pointers address the lowest row.
bool ResizeImage(ResizeSpecRecord* record, const uint8_t* src, int32_t srcStep, ResizeSize srcSize,
                 uint8_t* dst, int32_t dstStep, ResizeSize dstSize, int32_t modeWord);
void ResizeImageEx(ResizeSpecRecord* record, const uint8_t* src, int32_t srcStep,
                   ResizeSize srcSize, uint8_t* dst, int32_t dstStep, ResizeSize dstSize,
                   int32_t modeWord);
bool InitResizeSpec(ResizeSpecRecord* record, ResizeSize srcSize, ResizeSize dstSize,
                    int32_t modeWord);
// Resizes the target band at tileOffset of tileSize with a record prepared by InitResizeSpec.
// borderType is the stripe's edge flags; rows outside the source image are replicated from its
// edges, rows inside are read.
bool ResizeStripe(const ResizeSpecRecord* record, const uint8_t* src, int32_t srcStep,
                  ResizeSize srcSize, uint8_t* dst, int32_t dstStep, ResizeSize dstSize,
                  int32_t modeWord, int32_t borderType, ResizePoint tileOffset,
                  ResizeSize tileSize);
// Frees what InitResizeSpec or ResizeImage left in a record and clears valid.
void FreeResizeSpec(ResizeSpecRecord* record);

} // namespace qc::pixel
