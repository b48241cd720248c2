// Fuzz target: SVG text from outside (an SVG image resource or an image object's file), parsed and
// drawn into 128 × 128 pixels as the image resources do.
#include <cstdint>
#include <vector>

#include "formats/svg/SvgDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Larger texts only repeat what smaller ones reach; the reader's own limit is tested apart.
    if (size > (std::size_t(1) << 20))
        return 0;
    qc::svg::SvgPixels pixels;
    (void)qc::svg::RenderSvgPixels(data, size, 128, 128, pixels);
    return 0;
}
