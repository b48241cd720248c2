#pragma once
// SVG icons: a resource of type "SVG" or any SVG stream read into an SvgDocument that keeps its
// text in read-only pages and renders it on demand at the sizes asked for. Each size and
// premultiply flag is rendered once into a 32-bit bitmap kept by the SVG image manager; a greyed
// variant is made from it for disabled states. The functions take the address of a variable that
// holds the document (null: no picture). UI thread only.
//
// Greyed variant: γ = 0.5, δ = 1; when the interface background (a 32-bit number) is below
// 0x808080, the size is at most 32 × 32 and no pixel is colourful, γ = 1 and δ = 1.5. With the
// colour un-premultiplied (B' = B × 255 / A, ...) and L = 0.587 G' + 0.114 B' + 0.299 R', a pixel
// is colourful when √((L − B')² + (L − G')² + (L − R')²) > 4; each pixel with A > 0 becomes grey
// ⌊(L / 255)^γ × 255⌋ × ⌊A / δ⌋ / 255 (the first factor at most 255) with its alpha kept.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "formats/svg/SvgDocument.h"
#include "platform/win/Stream.h"

namespace gfx {
class Canvas;
}

namespace qc::svg {

// The SVG text of an icon document in its own pages, made read-only once filled.
class SvgSourcePages {
public:
    SvgSourcePages() = default;
    ~SvgSourcePages();
    SvgSourcePages(const SvgSourcePages&) = delete;
    SvgSourcePages& operator=(const SvgSourcePages&) = delete;

    // Copies the bytes into new pages and protects them; false when the pages cannot be had.
    [[nodiscard]] bool Assign(const std::uint8_t* data, std::size_t size);
    const std::uint8_t* Data() const { return static_cast<const std::uint8_t*>(m_pages); }
    std::size_t Size() const { return m_size; }

private:
    void Release();
    void* m_pages = nullptr;
    std::size_t m_size = 0, m_mapped = 0;
};

// Results of the loading and probing functions.
enum : int {
    kSvgIconOk = 0,
    kSvgIconNoResource = 1,
    kSvgIconNoDocument = 2,
    kSvgIconNoPixels = 3,
};

enum : int { kSvgIconNormal = 0, kSvgIconGreyed = 1 };

// The interface background colour the greyed variant compares with 0x808080 (the program reads
// it from its settings); without a source the background counts as light.
void SetSvgIconBackgroundSource(std::function<std::uint32_t()> source);

// Opens the program's "SVG" resource of that name (the current resource store): 1 when there is
// none (the variable is left as it was), else LoadSvgFromStream.
int LoadSvgFromResource(SvgDocument*& document, std::string_view name, SIZE size);
// Frees the document held and reads a new one: 2 when that fails; for a size other than (0, 0)
// the bitmap of that size is made at once (ProbeToolkitIcon, state 0, premultiply 0); else 0.
int LoadSvgFromStream(SvgDocument*& document, IStream* stream, SIZE size);
// A new document from the whole stream (its natural size laid out), or null when the stream
// cannot be read, is beyond the text limit, is not SVG or does not parse.
SvgDocument* ReadSvgDocument(IStream* stream);
// The cache entry of the size and flag, rendered when missing; null for no document, a side below
// 1 or a document without its source text. A failed allocation leaves the entry without images.
SvgIconCacheEntry* RenderSvgAtSize(SvgDocument* document, SIZE size, int state, bool premultiply);
// Draws the icon (premultiply 1) blended into the canvas; state 1 draws the greyed variant.
void DrawToolkitIcon(SvgDocument*& document, gfx::Canvas* canvas, POINT position, SIZE size,
                     int state);
// The pixels DrawToolkitIcon would draw: top row, negative stride, width and height; all null or
// 0 when there are none.
void GetSvgIconBits(SvgDocument*& document, std::uint8_t** bits, std::int32_t* stride,
                    std::int32_t* width, std::int32_t* height, SIZE size, int state,
                    bool premultiply);
// 2 without a document, 3 when no pixels can be had, 0 when they can.
int ProbeToolkitIcon(SvgDocument*& document, SIZE size, int state, bool premultiply);
// The natural size, width in the low half; 0 without a document.
std::uint64_t GetSvgNaturalSize(SvgDocument*& document);
// Frees the parse, removes the cached images, deletes the document and nulls the variable.
void FreeSvgImage(SvgDocument*& document);

// Parses made by the icon functions since the start (to see the cache at work).
std::size_t GetSvgIconParseCount();

} // namespace qc::svg
