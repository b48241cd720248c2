/*
 * Keeps rendered icon bitmaps in a map from id to pixels. Add converts a bitmap once to the
 * bottom-up form that GetImage and GetCell expose, and where that form is premultiplied it also
 * keeps the original for Draw. The program-wide instance sits behind one pointer that is filled on
 * first use and emptied at release.
 */
#include "formats/svg/SvgImageManager.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gfx/Canvas.h"

namespace qc::svg {
namespace {

// Returns the pointer itself by reference, so callers can test for a store without making one,
// create it or reset it.
std::unique_ptr<SvgImageManager>& ProgramStore() {
    static std::unique_ptr<SvgImageManager> store;
    return store;
}

// A bottom-up copy of the picture, optionally premultiplied.
bool Prepare(const gfx::Image& source, bool premultiply, gfx::Image& out) {
    if (!out.Create(source.Width(), source.Height(), true))
        return false;
    const std::size_t rowBytes = std::size_t(source.Width()) * 4;
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* from = source.Row(y);
        std::uint8_t* to = out.Row(y);
        if (!premultiply) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        // Adding 127 rounds to the nearest value: colour 201 at alpha 128 gives 25855 / 255 = 101,
        // where plain division would give 100.
        for (std::size_t i = 0; i < rowBytes; i += 4) {
            const unsigned a = from[i + 3];
            for (int c = 0; c < 3; ++c)
                to[i + c] = std::uint8_t((from[i + c] * a + 127) / 255);
            to[i + 3] = std::uint8_t(a);
        }
    }
    return true;
}

} // namespace

std::uint32_t SvgImageManager::Add(gfx::Image bitmap, bool premultiply) {
    if (bitmap.IsNull())
        return 0;
    Stored stored;
    // A bitmap already in the stored form is moved in without copying its pixels.
    if (!premultiply && bitmap.IsBottomUp()) {
        stored.prepared = std::move(bitmap);
    } else {
        if (!Prepare(bitmap, premultiply, stored.prepared))
            return 0;
        // Drawing blends from straight alpha, so the original is kept beside the premultiplied
        // copy.
        if (premultiply)
            stored.straight = std::move(bitmap);
    }
    // Zero means failure to callers, so the counter skips it when it wraps.
    const std::uint32_t id = m_nextId++;
    if (m_nextId == 0)
        m_nextId = 1;
    m_images[id] = std::move(stored);
    return id;
}

const gfx::Image* SvgImageManager::GetImage(std::uint32_t id, int width) const {
    const auto it = m_images.find(id);
    if (it == m_images.end() || it->second.prepared.Width() != width)
        return nullptr;
    return &it->second.prepared;
}

bool SvgImageManager::GetCell(std::uint32_t id, int width, Cell& out) {
    // Cleared first, so a failed lookup leaves a null row and zero sizes.
    out = Cell{};
    const auto it = m_images.find(id);
    if (it == m_images.end() || it->second.prepared.Width() != width)
        return false;
    gfx::Image& image = it->second.prepared;
    out.topRow = image.Row(0);
    // Row(0) is the top row, so in a bottom-up image the next row lies at a lower address: 24
    // pixels wide gives -96.
    out.stride = image.IsBottomUp() ? -image.Stride() : image.Stride();
    out.width = image.Width();
    out.height = image.Height();
    return true;
}

bool SvgImageManager::Draw(gfx::Canvas& canvas, std::uint32_t id, int x, int y, int width,
                           int height) const {
    const auto it = m_images.find(id);
    if (it == m_images.end() || width <= 0 || height <= 0)
        return false;
    const gfx::Image& picture =
        it->second.straight.IsNull() ? it->second.prepared : it->second.straight;
    // Limits the source to the smaller of the request and the picture; it crops and does not
    // scale.
    const RECT part{0, 0, std::min(width, picture.Width()), std::min(height, picture.Height())};
    canvas.DrawImage(x, y, picture, &part, true);
    return true;
}

void SvgImageManager::Remove(std::uint32_t id) {
    m_images.erase(id);
}

void SvgImageManager::RemoveAll() {
    m_images.clear();
}

SvgImageManager& GetSvgImageManager() {
    auto& store = ProgramStore();
    if (!store)
        store = std::make_unique<SvgImageManager>();
    return *store;
}

SvgImageManager* FindSvgImageManager() {
    return ProgramStore().get();
}

// Does nothing when no store exists, so a second call has no effect.
void ReleaseSvgImageManager() {
    auto& store = ProgramStore();
    if (!store)
        return;
    store->RemoveAll();
    store.reset();
}

} // namespace qc::svg
