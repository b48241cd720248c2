// Fuzz target: an XMP packet from outside (the "XMP" tag of a media file, a side file) is read into
// a record through the packet bounds, and the record with its markers is written into a packet
// again.
#include <cstdint>
#include <string_view>

#include "base/xmp/XMPHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = qc::xmp::InitXmpToolkit();
    if (!ready)
        return 0;
    const std::string_view packet(reinterpret_cast<const char*>(data), size);
    qc::xmp::ProjectMetaTags tags = qc::xmp::CXMPHelper::ParseXMPFromString(packet);
    tags.includeMarkers = true;
    qc::xmp::CXMPHelper::CreateXMP(tags, tags.markers.data(), tags.markers.size());
    return 0;
}
