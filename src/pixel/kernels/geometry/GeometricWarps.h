#pragma once
// What the geometric kernels share: the source with a transparent one-pixel frame, and a warp run
// over the whole target or in stripes. Images in memory order (lowest row, positive stride).

#include <cstdint>

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"
#include "platform/ipp/IppWarp.h"

namespace qc::pixel::kernels {

bool IsWarpMode(int32_t mode);

// The source framed by one pixel on every side that repeats the nearest source pixel with alpha 0.
// With a margin the frame is written into the source's own margin; else into a temporary (on the
// stack when small).
class BorderedSource {
public:
    BorderedSource() = default;
    BorderedSource(const BorderedSource&) = delete;
    BorderedSource& operator=(const BorderedSource&) = delete;
    ~BorderedSource();
    // False when the temporary could not be allocated.
    bool Build(uint8_t* source, int32_t width, int32_t height, int32_t stride, bool inPlace);
    ImageView view() const { return m_view; }

private:
    alignas(32) uint8_t m_small[128];
    uint8_t* m_heap = nullptr;
    ImageView m_view;
};

// A warp set-up in its own aligned block; Get() is null when allocating or setting it up failed
// (an allocation failure is logged under kernelName).
class WarpPlan {
public:
    // Affine (2 x 3) or perspective (3 x 3, when perspective is set) coefficients.
    WarpPlan(ipp::Size srcSize, ipp::Size dstSize, const double* coeffs, bool perspective,
             ipp::WarpDirection direction, int32_t mode, ipp::WarpBorder border,
             const char* kernelName);
    ~WarpPlan();
    WarpPlan(const WarpPlan&) = delete;
    WarpPlan& operator=(const WarpPlan&) = delete;
    const ipp::WarpSpec* Get() const { return m_ok ? m_spec : nullptr; }

private:
    ipp::WarpSpec* m_spec = nullptr;
    bool m_ok = false;
};

// Warps source into target: one warp over the whole target with the switch off, else in stripes
// of target rows. Returns 0, or a negative status (allocation failures logged under kernelName or
// stripeName).
int32_t RunWarp(const int* threadsSwitch, const ipp::WarpSpec* spec, const ImageView& source,
                const ImageView& target, const char* kernelName, const char* stripeName);
// The same with the stripe record given (null: one warp over the whole target).
int32_t RunWarp(const StripeOptions* options, const ipp::WarpSpec* spec, const ImageView& source,
                const ImageView& target, const char* kernelName, const char* stripeName);

} // namespace qc::pixel::kernels
