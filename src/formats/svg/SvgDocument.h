#pragma once
// The holder of one SVG picture and the entry points of the reader and the rasteriser. A caller
// keeps an SvgDocument, sets the dpi, the aspect flag and the requested size, parses a text into
// it and draws it into a 32-bit buffer of the laid-out size:
//
//   SvgDocument doc;                                // -1 × -1: the picture's own size
//   ParseSvgDocument(text, length, doc) == 3        // text writable, two zero bytes behind it
//   RasterizeSvgDocument(bits, doc) == 3            // doc.width × doc.height, doc.stride
//
// The picture is drawn as B, G, R, A bytes with straight alpha. Everything here is for one caller
// at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "formats/svg/SvgImage.h"

namespace qc::svg {

class SvgRasterizer;
class SvgSourcePages;

// One bitmap of an icon document: the size and premultiply flag it was rendered for and the ids of
// its normal and greyed images in the SVG image manager (0 until made).
struct SvgIconCacheEntry {
    std::uint32_t normalImage = 0;
    std::uint32_t greyedImage = 0;
    std::int32_t width = 0, height = 0;
    std::uint8_t premultiply = 0;
};

struct SvgDocument {
    SvgDocument();
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    float dpi = 96.0f;      // resolution of physical units
    bool keepAspect = true; // a requested size is corrected to the picture's aspect ratio
    // Requested output size, -1 for the natural size; after a parse the size laid out for.
    std::int32_t width = -1, height = -1;
    std::int32_t stride = -1;       // bytes from one output row to the next; negative for bottom-up
    float offsetX = 0, offsetY = 0; // added to every drawn point
    std::unique_ptr<SvgImage> image;
    std::unique_ptr<SvgRasterizer> rasterizer;
    // The size of the first parse with no size requested (kept by the holders that parse again).
    std::int32_t naturalWidth = 0, naturalHeight = 0;
    // Icon documents (SvgIcons.h): the text in read-only pages, parsed again for every new size,
    // and the bitmaps rendered so far.
    std::unique_ptr<SvgSourcePages> source;
    std::vector<SvgIconCacheEntry> iconCache;
};

// Results of ParseSvgDocument.
enum : int {
    kSvgParseNoRasterizer = 1,
    kSvgParseNothingMade = 2,
    kSvgParseDone = 3,
};
// Results of RasterizeSvgDocument.
enum : int {
    kSvgDrawNoBits = 0,
    kSvgDrawDone = 3,
    kSvgDrawNoRasterizer = 4,
    kSvgDrawNoImage = 5,
    kSvgDrawBadSize = 6,
    kSvgDrawOverBudget = 7,
};

// Parses text (writable, changed by the parse, with two zero bytes behind its length bytes) into
// a new picture fitted to the document's requested size: 1 no rasteriser, 2 nothing could be made
// (also for a text over the size limit or a size that does not fit), 3 done.
[[nodiscard]] int ParseSvgDocument(char* text, std::size_t length, SvgDocument& document);
// Parses a copy of the bytes.
[[nodiscard]] int ParseSvgBytes(const std::uint8_t* data, std::size_t length,
                                SvgDocument& document);
// Draws the document's picture into bits (document width × height pixels, document stride):
// 0 no bits, 4 no rasteriser, 5 no picture, 6 a size below 1 or beyond the raster limits, 7 a
// drawing that needed more than kMaxSvgDrawWork (what was drawn by then stays), 3 drawn.
[[nodiscard]] int RasterizeSvgDocument(std::uint8_t* bits, SvgDocument& document);
// Draws a picture into bits with every point moved by the offsets (a window of the picture when
// they are negative). Draws nothing outside the raster limits.
void RasterizeSvgImage(SvgRasterizer& rasterizer, SvgImage& image, float offsetX, float offsetY,
                       std::uint8_t* bits, std::int32_t width, std::int32_t height,
                       std::int32_t stride);
void FreeSvgDocumentContent(SvgDocument& document);

// One SVG text parsed at a requested size (-1 for a side keeps the aspect) and drawn into the
// buffer that allocate returns for the laid-out size (null: nothing drawn). 3 when drawn, else the
// failing parse or drawing result.
using SvgBufferAllocator =
    std::function<std::uint8_t*(std::int32_t width, std::int32_t height, std::int32_t& stride)>;
[[nodiscard]] int RenderSvg(const std::uint8_t* data, std::size_t length, std::int32_t width,
                            std::int32_t height, const SvgBufferAllocator& allocate);

// RenderSvg into a new top-down buffer (width × 4 bytes a row) of the laid-out size.
struct SvgPixels {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
};
[[nodiscard]] int RenderSvgPixels(const std::uint8_t* data, std::size_t length, std::int32_t width,
                                  std::int32_t height, SvgPixels& out);

} // namespace qc::svg
