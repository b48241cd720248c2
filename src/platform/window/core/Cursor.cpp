/*
 * Keeps a process-wide table of monochrome cursors and turns them into pictures. Creation copies
 * the caller's two bit planes into the table under a fresh handle; stretching, lookup and
 * destruction then go by that handle. One mutex guards the table and the size override, and it is
 * held only for the table access itself, since the stretching path ends in creation, which locks
 * again.
 */
#include "platform/window/core/Cursor.h"

#include <map>
#include <mutex>

#include "platform/window/core/Wnd.h"

namespace wk {
namespace {

constexpr HCURSOR kFirstMadeCursor = 0x10000;

struct CursorTable {
    std::mutex mutex;
    std::map<HCURSOR, CursorPlanes> cursors;
    HCURSOR next = kFirstMadeCursor;
    int size = 0;
};

// Never destroyed: cursor sets released at exit still reach it.
CursorTable& Table() {
    static CursorTable* table = new CursorTable;
    return *table;
}

// Handles count up and are not reused after a destroy, so a stale handle finds nothing rather than
// a newer cursor.
HCURSOR Add(CursorPlanes planes) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    const HCURSOR h = t.next++;
    t.cursors.emplace(h, std::move(planes));
    return h;
}

} // namespace

HCURSOR CreateCursor(int hotX, int hotY, int width, int height, const void* andPlane,
                     const void* xorPlane) {
    if (width <= 0 || height <= 0 || width > kMaxCursorSide || height > kMaxCursorSide ||
        !andPlane || !xorPlane)
        return 0;
    CursorPlanes p;
    p.width = width;
    p.height = height;
    p.hotSpot = POINT{hotX, hotY};
    p.rowBytes = CursorRowBytes(width);
    // Both planes must hold at least this many bytes: a 17 by 32 cursor has rows of 4 bytes, so
    // 128 bytes are read from each.
    const size_t bytes = size_t(p.rowBytes) * size_t(height);
    const auto* a = static_cast<const std::uint8_t*>(andPlane);
    const auto* x = static_cast<const std::uint8_t*>(xorPlane);
    p.andPlane.assign(a, a + bytes);
    p.xorPlane.assign(x, x + bytes);
    return Add(std::move(p));
}

HCURSOR CopyCursor(HCURSOR c, int cx, int cy) {
    CursorPlanes source;
    {
        auto& t = Table();
        std::lock_guard lock(t.mutex);
        auto it = t.cursors.find(c);
        if (it == t.cursors.end())
            return 0;
        // A full copy, so the mutex can be released before CreateCursor takes it again; it is not
        // recursive.
        source = it->second;
    }
    if (cx <= 0 || cy <= 0 || cx > kMaxCursorSide || cy > kMaxCursorSide)
        return 0;
    const int rowBytes = CursorRowBytes(cx);
    std::vector<std::uint8_t> a(size_t(rowBytes) * size_t(cy)), x(a.size());
    for (int y = 0; y < cy; ++y) {
        // Nearest source row, rounded down: stretching 32 rows to 48 maps row 47 to 47 * 32 / 48 =
        // 31, so the index stays inside the source.
        const int sy = y * source.height / cy;
        for (int col = 0; col < cx; ++col) {
            const int sx = col * source.width / cx;
            const std::uint8_t bit = std::uint8_t(0x80 >> (col % 8));
            const size_t at = size_t(y) * size_t(rowBytes) + size_t(col / 8);
            if (CursorPlanes::Bit(source.andPlane, source.rowBytes, sx, sy))
                a[at] |= bit;
            if (CursorPlanes::Bit(source.xorPlane, source.rowBytes, sx, sy))
                x[at] |= bit;
        }
    }
    return CreateCursor(source.hotSpot.x * cx / source.width, source.hotSpot.y * cy / source.height,
                        cx, cy, a.data(), x.data());
}

BOOL DestroyCursor(HCURSOR c) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    return t.cursors.erase(c) ? TRUE : FALSE;
}

// The pointer outlives the lock and dangles once the handle is destroyed, so callers must not keep
// it past DestroyCursor.
const CursorPlanes* GetCursorPlanes(HCURSOR c) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.cursors.find(c);
    // Entries of a std::map keep their address until erased.
    return it == t.cursors.end() ? nullptr : &it->second;
}

gfx::Image CursorToImage(const CursorPlanes& p) {
    gfx::Image image(p.width, p.height);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const bool a = CursorPlanes::Bit(p.andPlane, p.rowBytes, x, y);
            const bool o = CursorPlanes::Bit(p.xorPlane, p.rowBytes, x, y);
            if (a && !o)
                image.SetPixel(x, y, 0x00000000);
            else if (!a && o)
                image.SetPixel(x, y, 0xFFFFFFFF);
            else
                image.SetPixel(x, y, 0xFF000000); // black, and inverted shown as black
        }
    }
    return image;
}

int GetCursorSize() {
    auto& t = Table();
    {
        std::lock_guard lock(t.mutex);
        if (t.size > 0)
            return t.size;
    }
    // Adding 48 rounds to the nearest pixel: 96 DPI gives 32, 144 DPI gives 48.
    return (32 * Dpi().x + 48) / 96;
}

void SetCursorSize(int side) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    // Zero marks "not set", so a negative side also brings back the DPI default.
    t.size = side > 0 ? side : 0;
}

} // namespace wk
