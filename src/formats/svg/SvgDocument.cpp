/*
 * Turns SVG text into a picture and the picture into 32-bit pixels. A parse fills an SvgDocument
 * with a new image and rasteriser and with the size laid out; drawing then reads these, so it must
 * come after a successful parse. RenderSvg runs the whole path on a document of its own and asks
 * its caller for the buffer in between, once the size is known. RenderSvgPixels is the same path
 * with a vector as the buffer.
 */
#include "formats/svg/SvgDocument.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/svg/SvgIcons.h"
#include "formats/svg/SvgLimits.h"
#include "formats/svg/SvgParser.h"
#include "formats/svg/SvgRasterizer.h"

namespace qc::svg {

// Defined here because the header only declares SvgRasterizer and SvgSourcePages, and unique_ptr
// needs the full types to delete them.
SvgDocument::SvgDocument() = default;
SvgDocument::~SvgDocument() = default;

void FreeSvgDocumentContent(SvgDocument& document) {
    document.image.reset();
    document.rasterizer.reset();
}

int ParseSvgDocument(char* text, std::size_t length, SvgDocument& document) {
    // The old picture goes first, so a failed parse leaves neither image nor rasteriser and a
    // later draw returns kSvgDrawNoRasterizer.
    FreeSvgDocumentContent(document);
    document.rasterizer = std::make_unique<SvgRasterizer>();
    if (!text || length > kMaxSvgTextBytes) {
        document.rasterizer.reset();
        return kSvgParseNothingMade;
    }
    std::unique_ptr<SvgImage> image = SvgParser::Parse(text, document);
    if (!image) {
        document.rasterizer.reset();
        return kSvgParseNothingMade;
    }
    document.image = std::move(image);
    return kSvgParseDone;
}

int ParseSvgBytes(const std::uint8_t* data, std::size_t length, SvgDocument& document) {
    if (!data || length > kMaxSvgTextBytes) {
        FreeSvgDocumentContent(document);
        return kSvgParseNothingMade;
    }
    // SvgParser::Parse is given no length; the two bytes beyond the copy stay zero and end the
    // text.
    std::vector<char> text(length + 2, '\0');
    std::memcpy(text.data(), data, length);
    return ParseSvgDocument(text.data(), length, document);
}

void RasterizeSvgImage(SvgRasterizer& rasterizer, SvgImage& image, float offsetX, float offsetY,
                       std::uint8_t* bits, std::int32_t width, std::int32_t height,
                       std::int32_t stride) {
    rasterizer.Draw(image, offsetX, offsetY, bits, width, height, stride);
}

int RasterizeSvgDocument(std::uint8_t* bits, SvgDocument& document) {
    if (!bits)
        return kSvgDrawNoBits;
    if (!document.rasterizer)
        return kSvgDrawNoRasterizer;
    if (!document.image)
        return kSvgDrawNoImage;
    // Both sides are compared in 64 bits, so width * 4 cannot overflow; a width of 10 needs a
    // stride of at least 40 or at most -40.
    if (!SvgRasterSizeAllowed(document.width, document.height) ||
        std::abs(std::int64_t(document.stride)) < std::int64_t(document.width) * 4)
        return kSvgDrawBadSize;
    document.image->width = float(document.width);
    document.image->height = float(document.height);
    RasterizeSvgImage(*document.rasterizer, *document.image, document.offsetX, document.offsetY,
                      bits, document.width, document.height, document.stride);
    return document.rasterizer->counters.overBudget ? kSvgDrawOverBudget : kSvgDrawDone;
}

int RenderSvg(const std::uint8_t* data, std::size_t length, std::int32_t width, std::int32_t height,
              const SvgBufferAllocator& allocate) {
    SvgDocument document;
    document.width = width;
    document.height = height;
    const int parsed = ParseSvgBytes(data, length, document);
    if (parsed != kSvgParseDone)
        return parsed;
    // Checked before allocate, so the callback is not asked for a refused size.
    if (!SvgRasterSizeAllowed(document.width, document.height))
        return kSvgDrawBadSize;
    std::int32_t stride = 0;
    std::uint8_t* bits = allocate(document.width, document.height, stride);
    if (!bits)
        return kSvgDrawNoBits;
    document.stride = stride;
    return RasterizeSvgDocument(bits, document);
}

int RenderSvgPixels(const std::uint8_t* data, std::size_t length, std::int32_t width,
                    std::int32_t height, SvgPixels& out) {
    return RenderSvg(data, length, width, height,
                     [&](std::int32_t w, std::int32_t h, std::int32_t& stride) {
                         out.width = w;
                         out.height = h;
                         stride = w * 4;
                         out.bgra.assign(std::size_t(w) * std::size_t(h) * 4, 0);
                         return out.bgra.data();
                     });
}

} // namespace qc::svg
