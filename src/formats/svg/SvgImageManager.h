#pragma once
// The store of the bitmaps rendered from SVG icons: each bitmap gets an id, is prepared once
// (colour bytes multiplied by alpha when asked) and is then drawn or read from its pixel cell.
// One program-wide store (GetSvgImageManager) serves the icon documents; it is used by the UI
// thread only and takes no lock.

#include <cstddef>
#include <cstdint>
#include <map>

#include "platform/gfx/Image.h"

namespace gfx {
class Canvas;
}

namespace qc::svg {

class SvgImageManager {
public:
    // Where a stored bitmap's pixels lie: the top row and the step to the next row (negative: the
    // rows are stored bottom-up).
    struct Cell {
        std::uint8_t* topRow = nullptr;
        std::int32_t stride = 0;
        std::int32_t width = 0, height = 0;
    };

    // Takes a 32-bit B, G, R, A bitmap with straight alpha; with premultiply the stored bytes are
    // multiplied by alpha, else kept as they are. A new id (never 0), or 0 for an empty bitmap.
    std::uint32_t Add(gfx::Image bitmap, bool premultiply);
    // The stored bitmap of an id at a width; null when the id is unknown or has another width.
    const gfx::Image* GetImage(std::uint32_t id, int width) const;
    [[nodiscard]] bool GetCell(std::uint32_t id, int width, Cell& out);
    // Draws the bitmap of an id blended into the canvas at (x, y), clipped to width × height.
    // False when there is no such bitmap.
    bool Draw(gfx::Canvas& canvas, std::uint32_t id, int x, int y, int width, int height) const;
    void Remove(std::uint32_t id);
    void RemoveAll();
    std::size_t GetCount() const { return m_images.size(); }

private:
    struct Stored {
        gfx::Image prepared; // the pixel store: bottom-up, premultiplied when asked
        gfx::Image straight; // the drawn picture (empty: the prepared one is straight)
    };
    std::map<std::uint32_t, Stored> m_images;
    std::uint32_t m_nextId = 1;
};

// The program-wide store, created on first use.
SvgImageManager& GetSvgImageManager();
// The store when it exists, else null (freeing documents after the release makes no new one).
SvgImageManager* FindSvgImageManager();
// Removes every image and releases the store; once at shut-down.
void ReleaseSvgImageManager();

} // namespace qc::svg
