// Fuzz target: SVG text from outside (an SVG image resource or an image object's file), parsed and
// drawn into 128 × 128 pixels as the image resources do.
#include <cstdint>
#include <vector>

#include "formats/svg/SvgDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Larger texts only repeat what smaller ones reach; the reader's own limit is tested apart.
    if (size > (std::size_t(1) << 20))
        return 0;
    std::vector<std::uint8_t> pixels;
    (void)qc::svg::RenderSvg(data, size, 128, 128,
                             [&](std::int32_t w, std::int32_t h, std::int32_t& stride) {
                                 stride = w * 4;
                                 pixels.assign(std::size_t(w) * std::size_t(h) * 4, 0);
                                 return pixels.data();
                             });
    return 0;
}
