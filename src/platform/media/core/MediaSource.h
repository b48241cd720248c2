#pragma once
// The media source interface (sources, sample readers, the sequence's outputs). The operations come
// with the objects that implement them; release of resources is the one callers use so far.

#include <cstdint>

#include "platform/media/core/Ids.h"
#include "platform/media/core/Object.h"

namespace media {

class IMediaSource : public virtual Object {
public:
    static constexpr GUID IID = IID_IMediaSource;
    // Stream -2 for all; the mask as for IMediaFile::ReleaseResources.
    virtual Result ReleaseResources(std::int32_t stream, std::uint32_t mask) = 0;
};

} // namespace media
