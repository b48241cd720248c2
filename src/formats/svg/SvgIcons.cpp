/*
 * Loads SVG icons and serves them as bitmaps at the sizes asked for. A load copies the stream's
 * text into read-only pages and parses it once for the natural size. RenderSvgAtSize is the centre
 * of the rest: drawing, fetching bits and probing go through it, and it parses the pages again for
 * a size and premultiply flag it has no bitmap for. The bitmaps live in the image manager and the
 * document keeps only their ids, so a document has to go through FreeSvgImage, which removes them,
 * rather than be deleted directly.
 */
#include "formats/svg/SvgIcons.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "base/resources/ResourceStore.h"
#include "base/streams/StreamHelper.h"
#include "formats/svg/SvgData.h"
#include "formats/svg/SvgImageManager.h"
#include "formats/svg/SvgLimits.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"

namespace qc::svg {
namespace {

std::atomic<std::size_t> g_parses{0};
std::mutex g_backgroundMutex;
std::function<std::uint32_t()> g_background;

std::uint32_t InterfaceBackground() {
    // The function is copied under the lock and called after its release, so a source that itself
    // calls SetSvgIconBackgroundSource does not deadlock.
    std::function<std::uint32_t()> source;
    {
        std::lock_guard lock(g_backgroundMutex);
        source = g_background;
    }
    return source ? source() : 0xFFFFFFu;
}

// Parses a fresh writable copy of the bytes (two zero bytes behind them) into the document.
int ParseCopy(const std::uint8_t* data, std::size_t size, SvgDocument& document) {
    std::vector<char> text;
    try {
        text.resize(size + 2, 0);
    } catch (const std::bad_alloc&) {
        return kSvgParseNothingMade;
    }
    std::memcpy(text.data(), data, size);
    ++g_parses;
    return ParseSvgDocument(text.data(), size, document);
}

struct Unpremultiplied {
    double b, g, r, luma;
};

// Undoes the alpha scaling of a pixel whose alpha must not be 0, since it is the divisor. The
// division is done in integers: a byte of 64 at alpha 128 gives 16320 / 128 = 127. A colour byte
// above alpha gives more than 255.
Unpremultiplied Unpremultiply(const std::uint8_t* p) {
    const unsigned a = p[3];
    Unpremultiplied u{double(p[0] * 255u / a), double(p[1] * 255u / a), double(p[2] * 255u / a), 0};
    u.luma = 0.587 * u.g + 0.114 * u.b + 0.299 * u.r;
    return u;
}

// The greyed variant of a cell (upright, straight bytes as the rule writes them).
bool MakeGreyed(const SvgImageManager::Cell& cell, gfx::Image& out) {
    if (!out.Create(cell.width, cell.height, true))
        return false;
    auto row = [&](int y) { return cell.topRow + std::ptrdiff_t(y) * cell.stride; };
    bool colourful = false;
    for (int y = 0; y < cell.height && !colourful; ++y) {
        const std::uint8_t* p = row(y);
        for (int x = 0; x < cell.width; ++x, p += 4) {
            if (p[3] == 0)
                continue;
            const Unpremultiplied u = Unpremultiply(p);
            // The distance of the colour from its own grey: blue and green 100 with red 110 have a
            // luma of about 103 and a d of about 8.2, so one such pixel makes the icon colourful.
            const double d =
                std::sqrt((u.luma - u.b) * (u.luma - u.b) + (u.luma - u.g) * (u.luma - u.g) +
                          (u.luma - u.r) * (u.luma - u.r));
            if (d > 4) {
                colourful = true;
                break;
            }
        }
    }
    double gamma = 0.5, divisor = 1.0;
    if (InterfaceBackground() < 0x808080u && cell.width <= 32 && cell.height <= 32 && !colourful) {
        gamma = 1.0;
        divisor = 1.5;
    }
    for (int y = 0; y < cell.height; ++y) {
        const std::uint8_t* p = row(y);
        std::uint8_t* q = out.Row(y);
        for (int x = 0; x < cell.width; ++x, p += 4, q += 4) {
            if (p[3] == 0) {
                std::memcpy(q, p, 4);
                continue;
            }
            const Unpremultiplied u = Unpremultiply(p);
            const double v = std::pow(u.luma / 255.0, gamma);
            // The cap holds level to a byte when un-premultiplying went above 255. At luma 64 and
            // gamma 0.5, v is about 0.501 and level is 127.
            const unsigned level = unsigned(std::min(255.0, std::floor(v * 255.0)));
            const unsigned alpha = unsigned(std::floor(p[3] / divisor));
            const std::uint8_t grey = std::uint8_t(level * alpha / 255u);
            q[0] = q[1] = q[2] = grey;
            // The grey was scaled by the reduced alpha but the pixel keeps its full one, so a
            // divisor of 1.5 (255 becomes 170) darkens the icon without making it more
            // transparent.
            q[3] = p[3];
        }
    }
    return true;
}

SvgIconCacheEntry* FindEntry(SvgDocument& document, SIZE size, bool premultiply) {
    for (SvgIconCacheEntry& entry : document.iconCache)
        if (entry.width == size.cx && entry.height == size.cy &&
            entry.premultiply == (premultiply ? 1 : 0))
            return &entry;
    return nullptr;
}

// The id DrawToolkitIcon and GetSvgIconBits use: the greyed image for state 1 when it exists.
std::uint32_t ChosenImage(const SvgIconCacheEntry& entry, int state) {
    return state == kSvgIconGreyed && entry.greyedImage ? entry.greyedImage : entry.normalImage;
}

} // namespace

SvgSourcePages::~SvgSourcePages() {
    Release();
}

void SvgSourcePages::Release() {
    if (m_pages)
        ::munmap(m_pages, m_mapped);
    m_pages = nullptr;
    m_size = m_mapped = 0;
}

bool SvgSourcePages::Assign(const std::uint8_t* data, std::size_t size) {
    // The old pages are unmapped before the copy, so data must not point into them. Each failure
    // below leaves the object empty.
    Release();
    if (!data || size == 0)
        return false;
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    // Mapping and protection work on whole pages, so the size is rounded up: with 4096-byte pages,
    // 5000 bytes take 8192.
    const std::size_t mapped = (size + page - 1) / page * page;
    void* pages =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return false;
    // The copy has to come before mprotect, after which a write to these pages faults.
    std::memcpy(pages, data, size);
    if (::mprotect(pages, mapped, PROT_READ) != 0) {
        ::munmap(pages, mapped);
        return false;
    }
    m_pages = pages;
    m_size = size;
    m_mapped = mapped;
    return true;
}

void SetSvgIconBackgroundSource(std::function<std::uint32_t()> source) {
    std::lock_guard lock(g_backgroundMutex);
    g_background = std::move(source);
}

std::size_t GetSvgIconParseCount() {
    return g_parses.load();
}

SvgDocument* ReadSvgDocument(IStream* stream) {
    if (!stream)
        return nullptr;
    const ULONGLONG size = GetStreamSize(stream);
    if (size == 0 || size > kMaxSvgTextBytes)
        return nullptr;
    CHeapBuffer buffer;
    if (!buffer.Allocate(std::size_t(size) + 2 + 64) || FAILED(ReadStreamToHeap(stream, buffer)))
        return nullptr;
    auto document = std::make_unique<SvgDocument>();
    if (!IsSvgData(buffer.Get(), std::size_t(size)))
        return nullptr;
    document->source = std::make_unique<SvgSourcePages>();
    if (!document->source->Assign(buffer.Get(), std::size_t(size)))
        return nullptr;
    buffer.Free();
    // Width and height are still -1 here, so this parse lays out the natural size; it is saved at
    // once because later renders overwrite both fields.
    if (ParseCopy(document->source->Data(), document->source->Size(), *document) != kSvgParseDone)
        return nullptr;
    document->naturalWidth = document->width;
    document->naturalHeight = document->height;
    return document.release();
}

SvgIconCacheEntry* RenderSvgAtSize(SvgDocument* document, SIZE size, int state, bool premultiply) {
    if (!document || size.cx <= 0 || size.cy <= 0 || !document->source)
        return nullptr;
    SvgIconCacheEntry* entry = FindEntry(*document, size, premultiply);
    if (!entry) {
        SvgIconCacheEntry fresh;
        fresh.width = size.cx;
        fresh.height = size.cy;
        fresh.premultiply = premultiply ? 1 : 0;
        // The vector may move its entries here, so a pointer returned by an earlier call must not
        // be used after a render at a new size.
        document->iconCache.push_back(fresh);
        entry = &document->iconCache.back();
    }
    SvgImageManager& store = GetSvgImageManager();
    if (!entry->normalImage) {
        gfx::Image bitmap;
        if (!bitmap.Create(size.cx, size.cy, true))
            return entry;
        document->width = size.cx;
        document->height = size.cy;
        FreeSvgDocumentContent(*document);
        // A picture that fails to parse or draw leaves the bitmap transparent.
        if (ParseCopy(document->source->Data(), document->source->Size(), *document) ==
            kSvgParseDone) {
            // The laid-out size fits the picture inside the bitmap; never draw past it.
            document->width = std::min(document->width, std::int32_t(size.cx));
            document->height = std::min(document->height, std::int32_t(size.cy));
            document->stride = -bitmap.Stride();
            (void)RasterizeSvgDocument(bitmap.Row(0), *document);
        }
        // Stored even when the parse or the drawing failed, so a broken picture that has its id is
        // not parsed again on every request for this size.
        entry->normalImage = store.Add(std::move(bitmap), premultiply);
    }
    // The greyed image is made at the first request for it, from the stored normal pixels. When
    // that fails the id stays 0 and ChosenImage falls back to the normal image.
    if (state == kSvgIconGreyed && !entry->greyedImage && entry->normalImage) {
        SvgImageManager::Cell cell;
        gfx::Image greyed;
        if (store.GetCell(entry->normalImage, size.cx, cell) && MakeGreyed(cell, greyed))
            entry->greyedImage = store.Add(std::move(greyed), false);
    }
    return entry;
}

int LoadSvgFromResource(SvgDocument*& document, std::string_view name, SIZE size) {
    IStreamPtr stream;
    if (FAILED(
            LoadModuleResourceStream(&resources::ResourceStore::Current(), name, "SVG", &stream)) ||
        !stream)
        return kSvgIconNoResource;
    return LoadSvgFromStream(document, stream.get(), size);
}

int LoadSvgFromStream(SvgDocument*& document, IStream* stream, SIZE size) {
    FreeSvgImage(document);
    document = ReadSvgDocument(stream);
    if (!document)
        return kSvgIconNoDocument;
    // A size of (16, 0) also goes this way: RenderSvgAtSize refuses the zero side, so the result
    // is kSvgIconNoPixels while the document stays loaded.
    if (size.cx != 0 || size.cy != 0)
        return ProbeToolkitIcon(document, size, kSvgIconNormal, false);
    return kSvgIconOk;
}

void DrawToolkitIcon(SvgDocument*& document, gfx::Canvas* canvas, POINT position, SIZE size,
                     int state) {
    SvgIconCacheEntry* entry = RenderSvgAtSize(document, size, state, true);
    if (!canvas || !entry || !entry->normalImage)
        return;
    GetSvgImageManager().Draw(*canvas, ChosenImage(*entry, state), position.x, position.y, size.cx,
                              size.cy);
}

void GetSvgIconBits(SvgDocument*& document, std::uint8_t** bits, std::int32_t* stride,
                    std::int32_t* width, std::int32_t* height, SIZE size, int state,
                    bool premultiply) {
    SvgImageManager::Cell cell;
    const SvgIconCacheEntry* entry = RenderSvgAtSize(document, size, state, premultiply);
    if (entry && entry->normalImage)
        (void)GetSvgImageManager().GetCell(ChosenImage(*entry, state), size.cx, cell);
    if (bits)
        *bits = cell.topRow;
    if (stride)
        *stride = cell.stride;
    if (width)
        *width = cell.width;
    if (height)
        *height = cell.height;
}

int ProbeToolkitIcon(SvgDocument*& document, SIZE size, int state, bool premultiply) {
    if (!document)
        return kSvgIconNoDocument;
    std::uint8_t* bits = nullptr;
    GetSvgIconBits(document, &bits, nullptr, nullptr, nullptr, size, state, premultiply);
    // A picture that failed to parse can still have a transparent bitmap, so kSvgIconOk means that
    // pixels exist, not that anything was drawn.
    return bits ? kSvgIconOk : kSvgIconNoPixels;
}

std::uint64_t GetSvgNaturalSize(SvgDocument*& document) {
    if (!document)
        return 0;
    // The casts through 32 unsigned bits keep a negative width from spreading into the height; 24
    // × 16 gives 0x1000000018.
    return std::uint64_t(std::uint32_t(document->naturalWidth)) |
           std::uint64_t(std::uint32_t(document->naturalHeight)) << 32;
}

void FreeSvgImage(SvgDocument*& document) {
    if (!document)
        return;
    FreeSvgDocumentContent(*document);
    // The ids have to be removed while iconCache still exists; with no manager there is nothing to
    // remove them from.
    if (SvgImageManager* store = FindSvgImageManager()) {
        for (const SvgIconCacheEntry& entry : document->iconCache) {
            if (entry.normalImage)
                store->Remove(entry.normalImage);
            if (entry.greyedImage)
                store->Remove(entry.greyedImage);
        }
    }
    delete document;
    document = nullptr;
}

} // namespace qc::svg
