#pragma once
// What the rendering stages of objects reach outside the object tree: the colour scopes' queue,
// the layer compositor (replaceable so that tests can watch the calls), the kernels that inpaint a
// masked area and shift a picture by a fraction of a pixel (installed from the effects layer, so
// the object base links no kernels), and the striping options of "ThreadsForObjects".

#include <cstdint>
#include <functional>
#include <memory>

#include "pixel/compositor/Compositor.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/image/BufferedImage.h"

namespace qc::pixel {
struct InpaintSettings;
} // namespace qc::pixel

namespace qc::objectbase {

// The colour scopes' queue: which object ids the scopes watch, and the hand-over of a copy of a
// picture (null when the object left the frame). The queue replaces an entry of the same id that
// the scopes have not taken yet.
class IScopesQueue {
public:
    virtual ~IScopesQueue() = default;
    virtual bool Watches(int objectId) = 0;
    virtual void Put(int objectId, std::unique_ptr<qc::pixel::CBufferedImage> picture) = 0;
};
void SetScopesQueue(IScopesQueue* queue);
// Whether the installed queue watches the object id, and the hand-over of a picture to it (dropped
// when no queue is installed or it does not watch the id).
bool ScopesWatch(int objectId);
void PutToScopes(int objectId, std::unique_ptr<qc::pixel::CBufferedImage> picture);

// The layer compositor's entry as the drawing stage calls it.
using LayerComposer =
    std::function<void(const qc::pixel::ImageView& target, const qc::pixel::ConstImageView& source,
                       const qc::pixel::CompositeSettings& settings)>;
// The inpainting kernel: frame and picture by their lowest-address row with positive strides.
using MaskInpainter =
    std::function<void(const qc::pixel::ImageView& target, const qc::pixel::ConstImageView& source,
                       const qc::pixel::InpaintSettings& settings)>;
// The sub-pixel shift kernel: the picture (rows, stride, size, opaque mark) shifted right and down
// by (fx, fy) sixteenths of a pixel into the target, with the bottom row and right column the
// shift adds.
using SubpixelShifter = std::function<void(
    const std::uint8_t* source, std::int32_t sourceStride, std::int32_t width, std::int32_t height,
    bool opaque, std::uint8_t* target, std::int32_t targetStride, std::uint8_t* rowBuffer,
    std::int32_t rowBufferStride, std::uint8_t* columnBuffer, std::int32_t columnBufferStride,
    std::int32_t fx, std::int32_t fy)>;
// An empty composer restores the compositor's own entry.
void SetLayerComposer(LayerComposer composer);
const LayerComposer& GetLayerComposer();
// Installed by qc::effects::InstallObjectKernels (tests put their own in place). Without an
// inpainter a masked area is not inpainted; without a shifter a picture is drawn masked at its
// whole-pixel position.
void SetMaskInpainter(MaskInpainter inpainter);
void SetSubpixelShifter(SubpixelShifter shifter);
const SubpixelShifter& GetSubpixelShifter();

// The striping options while "ThreadsForObjects" is on (every image worker), else null.
const qc::pixel::StripeOptions* ObjectStripeOptions();
// Tests: forget that the missing-picture error was logged.
void ResetMissingPictureReport();

} // namespace qc::objectbase
