#pragma once
// What the rendering stages of objects reach outside the object tree: the colour scopes' queue,
// and the kernels that compose a layer and inpaint a masked area (replaceable so that tests can
// watch the calls), plus the striping options the "ThreadsForObjects" setting chooses.

#include <cstdint>
#include <functional>
#include <memory>

#include "pixel/compositor/Compositor.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/image/BufferedImage.h"

namespace qc::pixel {
struct InpaintSettings;
} // namespace qc::pixel

namespace qc::objects {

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

// The layer compositor's entry as the drawing stage calls it.
using LayerComposer =
    std::function<void(const qc::pixel::ImageView& target, const qc::pixel::ConstImageView& source,
                       const qc::pixel::CompositeSettings& settings)>;
// The inpainting kernel: frame and picture by their lowest-address row with positive strides.
using MaskInpainter =
    std::function<void(const qc::pixel::ImageView& target, const qc::pixel::ConstImageView& source,
                       const qc::pixel::InpaintSettings& settings)>;
// Empty functions restore the real kernels.
void SetLayerComposer(LayerComposer composer);
void SetMaskInpainter(MaskInpainter inpainter);
const LayerComposer& GetLayerComposer();

// The striping options while "ThreadsForObjects" is on (every image worker), else null.
const qc::pixel::StripeOptions* ObjectStripeOptions();
// Tests: forget that the missing-picture error was logged.
void ResetMissingPictureReport();

} // namespace qc::objects
