#pragma once
// An object that can stand for a whole scene frame by itself: when it is the only thing a frame
// shows, opaque and covering the frame pixel for pixel (no effect, adjustment, mix, crop or
// offset, its source at the frame's size and rate), the frame is the source's decoded picture,
// and a consumer that encodes YUV takes that picture as it is instead of a drawing of it.

#include <cstdint>

#include "platform/media/core/Object.h"

namespace qc {

struct WholeFrameRequest {
    std::int32_t width = 0;
    std::int32_t height = 0;
    double frameRate = 0;
};

class IWholeFrameSource {
public:
    // Whether the object, as it stands at the container's current time, draws the frame exactly
    // as its source's decoded picture.
    virtual bool CanGiveWholeFrame(const WholeFrameRequest& request) = 0;
    // The decoded picture for the current time as a planar frame (pixel format 0); false when the
    // source gives none that way (the frame is then drawn).
    virtual bool ReadWholeFrame(const WholeFrameRequest& request,
                                media::Ref<media::Object>& frame) = 0;

protected:
    ~IWholeFrameSource() = default;
};

} // namespace qc
