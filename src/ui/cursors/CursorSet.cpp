/*
 * Builds the program's mouse pointers and hands them out as one shared set. CreateCursorSet fills
 * it from system cursors, cursor resources and pairs of mask bitmaps, with system cursors standing
 * in for several that fail to load. GetCursorSet returns null before that and after
 * DestroyCursorSet. Ownership is split: a cursor drawn from masks belongs to the set and is
 * destroyed with it, while resource cursors are kept by id in a cache of their own, to which the
 * set merely refers.
 */
#include "ui/cursors/CursorSet.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "base/resources/ResourceStore.h"
#include "platform/win/Log.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {
namespace {

std::unique_ptr<CursorSet> g_Set;
// A set still present at exit goes the same way as at shut-down.
struct DestroyAtExit {
    // g_Set is defined earlier and so is destroyed later than this object, which means the set
    // still exists when this destructor runs.
    ~DestroyAtExit() { DestroyCursorSet(); }
} g_DestroyAtExit;
std::map<unsigned, HCURSOR> g_ResourceCursors;

// Planes of up to this many bytes are built on the stack.
constexpr size_t kStackPlaneBytes = 256;

HCURSOR MakeDrawnCursor(HCURSOR fallback, const char* andName, const char* xorName, bool& owned,
                        const POINT* hotSpot) {
    const auto andMask = LoadMaskBitmapResource(andName);
    const auto xorMask = LoadMaskBitmapResource(xorName);
    return MakeSizedMaskCursor(fallback, andMask ? &*andMask : nullptr,
                               xorMask ? &*xorMask : nullptr, owned, hotSpot);
}

} // namespace

// A cursor file: a directory of images, each a 1-bit bitmap of twice the height (XOR rows, then
// AND rows, both bottom-up). The first image is taken.
HCURSOR CreateCursorFromFile(const std::string& b) {
    // 6 bytes of file header and 16 for one directory entry make 22 the least size, which keeps
    // the fixed offsets read below in range. Type 2 marks a cursor file.
    if (b.size() < 6 + 16 || ReadLe16(b, 0) != 0 || ReadLe16(b, 2) != 2 || ReadLe16(b, 4) == 0)
        return 0;
    const int hotX = ReadLe16(b, 6 + 4), hotY = ReadLe16(b, 6 + 6);
    const std::uint32_t size = ReadLe32(b, 6 + 8), offset = ReadLe32(b, 6 + 12);
    // The offset is tested first so that b.size() - offset cannot wrap. The 40 bytes cover the
    // bitmap header fields read below.
    if (offset > b.size() || size > b.size() - offset || size < 40)
        return 0;
    const std::string_view dib = std::string_view(b).substr(offset, size);
    const std::int32_t width = std::int32_t(ReadLe32(dib, 4));
    const std::int32_t height2 = std::int32_t(ReadLe32(dib, 8));
    const std::uint32_t header = ReadLe32(dib, 0);
    // The stored height counts both planes: a 32 by 32 cursor has 64 here, hence the even number
    // and the doubled limit.
    if (header < 40 || header > dib.size() || ReadLe16(dib, 12) != 1 || ReadLe16(dib, 14) != 1 ||
        width < 1 || width > kMaxMaskSide || height2 < 2 || height2 > 2 * kMaxMaskSide ||
        height2 % 2 != 0)
        return 0;
    const int height = height2 / 2;
    const size_t stride = size_t(MaskBitmap::StrideFor(width));
    const size_t bitsAt = size_t(header) + 2 * 4; // two palette entries
    const size_t planeBytes = stride * size_t(height);
    if (bitsAt > dib.size() || dib.size() - bitsAt < 2 * planeBytes)
        return 0;
    const int rowBytes = wk::CursorRowBytes(width);
    std::vector<std::uint8_t> andPlane(size_t(rowBytes) * size_t(height)),
        xorPlane(andPlane.size());
    // Row 0 of a 32-row cursor takes stored row 31. The AND plane starts planeBytes after the XOR
    // plane, so the same row offset serves both.
    for (int y = 0; y < height; ++y) {
        const size_t stored = size_t(height - 1 - y) * stride; // bottom-up to top-down
        std::memcpy(&xorPlane[size_t(y) * size_t(rowBytes)], dib.data() + bitsAt + stored,
                    size_t(rowBytes));
        std::memcpy(&andPlane[size_t(y) * size_t(rowBytes)],
                    dib.data() + bitsAt + planeBytes + stored, size_t(rowBytes));
    }
    return wk::CreateCursor(hotX, hotY, width, height, andPlane.data(), xorPlane.data());
}

HCURSOR CreateMaskCursor(const MaskBitmap& andMask, const MaskBitmap& xorMask,
                         const POINT* hotSpot) {
    // The AND mask's width sets both sides of the cursor. Rows that a mask does not have stay
    // zero, since the buffers start zeroed.
    const int side = andMask.width;
    if (side < 1 || side > kMaxMaskSide)
        return 0;
    const int rowBytes = wk::CursorRowBytes(side);
    const size_t planeBytes = size_t(rowBytes) * size_t(side);
    std::array<std::uint8_t, 2 * kStackPlaneBytes> onStack{};
    std::vector<std::uint8_t> onHeap;
    std::uint8_t* planes = onStack.data();
    // One buffer holds both planes, so the stack array is twice the limit for one plane. With 4
    // bytes a row, 32 rows need 128 bytes a plane and stay on the stack.
    if (planeBytes > kStackPlaneBytes) {
        onHeap.assign(2 * planeBytes, 0);
        planes = onHeap.data();
    }
    std::uint8_t* andPlane = planes;
    std::uint8_t* xorPlane = planes + planeBytes;
    // Stored rows and cursor rows can differ in length, so the shorter length is copied.
    for (int r = 0; r < side; ++r) {
        if (r < andMask.height)
            std::memcpy(andPlane + size_t(r) * size_t(rowBytes), andMask.StoredRow(r),
                        size_t(std::min(rowBytes, andMask.stride)));
        if (r < xorMask.height)
            std::memcpy(xorPlane + size_t(r) * size_t(rowBytes), xorMask.StoredRow(r),
                        size_t(std::min(rowBytes, xorMask.stride)));
    }
    POINT hot = hotSpot ? *hotSpot : POINT{side / 2, side / 2};
    if (andMask.bottomUp)
        hot.y = side - hot.y;
    return wk::CreateCursor(hot.x, hot.y, side, side, andPlane, xorPlane);
}

HCURSOR MakeSizedMaskCursor(HCURSOR fallback, const MaskBitmap* andMask, const MaskBitmap* xorMask,
                            bool& owned, const POINT* hotSpot) {
    // Tells the caller whether the handle is its own to destroy: false goes with fallback, true
    // with a cursor made here.
    owned = false;
    if (!andMask || !xorMask)
        return fallback;
    const int side = wk::GetSystemMetrics(wk::SM_CXCURSOR);
    const int height = andMask->height;
    HCURSOR made = 0;
    if (height == side) {
        made = CreateMaskCursor(*andMask, *xorMask, hotSpot);
    } else {
        const auto andSized = StretchMaskBitmap(*andMask, side, side);
        const auto xorSized = StretchMaskBitmap(*xorMask, side, side);
        POINT scaled{};
        // The hot spot scales with the picture: 12, 13 in a 32-row mask becomes 18, 19 at a side
        // of 48, because 19.5 is cut to 19.
        if (hotSpot && height > 0)
            scaled = POINT{hotSpot->x * side / height, hotSpot->y * side / height};
        if (andSized && xorSized)
            made = CreateMaskCursor(*andSized, *xorSized, hotSpot ? &scaled : nullptr);
        if (!made) {
            // The masks at their own size, copied to the system size.
            if (HCURSOR own = CreateMaskCursor(*andMask, *xorMask, hotSpot)) {
                made = wk::CopyCursor(own, side, side);
                // The cursor at its own size serves just as the source of the copy, so it is
                // released even when the copy failed.
                wk::DestroyCursor(own);
            }
        }
    }
    if (!made)
        return fallback;
    owned = true;
    return made;
}

// A cursor that loads is kept, and later calls with the same id share its handle, so callers must
// not destroy it. A failure is not kept: the next call tries again.
HCURSOR LoadResourceCursor(unsigned id) {
    if (auto it = g_ResourceCursors.find(id); it != g_ResourceCursors.end())
        return it->second;
    HCURSOR c = 0;
    if (auto bytes = resources::ResourceStore::Current().Load("CURSOR", std::to_string(id))) {
        c = CreateCursorFromFile(*bytes);
        if (!c)
            QC_LOG_WARNING("Cursor resource %u cannot be read", id);
    }
    if (c)
        g_ResourceCursors.emplace(id, c);
    return c;
}

std::optional<MaskBitmap> LoadMaskBitmapResource(const char* name) {
    auto bytes = resources::ResourceStore::Program().Load("BITMAP", name);
    if (!bytes)
        return std::nullopt;
    auto bitmap = ReadMaskBitmap(*bytes);
    if (!bitmap)
        QC_LOG_WARNING("Bitmap resource %s is not a 1-bit bitmap", name);
    return bitmap;
}

void CreateCursorSet() {
    if (g_Set)
        return;
    auto set = std::make_unique<CursorSet>();
    CursorSet& s = *set;
    s.m_hArrow = wk::LoadCursor(wk::IDC_ARROW);
    s.m_hIBeam = wk::LoadCursor(wk::IDC_IBEAM);
    s.m_hHand = wk::LoadCursor(wk::IDC_HAND);
    s.m_hSizeNWSE = wk::LoadCursor(wk::IDC_SIZENWSE);
    s.m_hSizeNESW = wk::LoadCursor(wk::IDC_SIZENESW);
    s.m_hSizeWE = wk::LoadCursor(wk::IDC_SIZEWE);
    s.m_hSizeNS = wk::LoadCursor(wk::IDC_SIZENS);
    s.m_hSizeAll = wk::LoadCursor(wk::IDC_SIZEALL);
    // Opposite directions share a pointer: 1 and 5 both get NESW, 3 and 7 both get NWSE.
    const HCURSOR ring[4] = {s.m_hSizeNS, s.m_hSizeNESW, s.m_hSizeWE, s.m_hSizeNWSE};
    for (int i = 0; i < 8; ++i)
        s.m_hResize[i] = ring[i % 4];

    s.m_hCursor558 = LoadResourceCursor(558);
    s.m_hCursor559 = LoadResourceCursor(559);
    s.m_hCursor561 = LoadResourceCursor(561);
    // Unlike the four cursors checked below, these eight and cursor 330 get no substitute and can
    // be 0.
    for (unsigned i = 0; i < 8; ++i)
        s.m_hDirection[i] = LoadResourceCursor(310 + i);
    s.m_hCursor9111 = LoadResourceCursor(9111);
    if (!s.m_hCursor558)
        s.m_hCursor558 = s.m_hSizeWE;
    if (!s.m_hCursor559)
        s.m_hCursor559 = s.m_hSizeNWSE;
    if (!s.m_hCursor561)
        s.m_hCursor561 = s.m_hSizeNESW;
    if (!s.m_hCursor9111)
        s.m_hCursor9111 = s.m_hHand;

    const POINT offCentre{12, 13};
    const HCURSOR cross = wk::LoadCursor(wk::IDC_CROSS);
    s.m_hCross =
        MakeDrawnCursor(cross, "IDB_CURSOR_CROSS_1", "IDB_CURSOR_CROSS_2", s.m_bOwnCross, nullptr);
    s.m_hClosedCross =
        MakeDrawnCursor(cross, "IDB_CURSOR_CLOSED_CROSS_1", "IDB_CURSOR_CLOSED_CROSS_2",
                        s.m_bOwnClosedCross, &offCentre);
    s.m_hBlade = MakeDrawnCursor(s.m_hSizeNS, "IDB_CURSOR_BLADE_1", "IDB_CURSOR_BLADE_2",
                                 s.m_bOwnBlade, nullptr);
    s.m_hCursor330 = LoadResourceCursor(330);
    s.m_hAddPoint = MakeDrawnCursor(cross, "IDB_CURSOR_ADDPOINT_1", "IDB_CURSOR_ADDPOINT_2",
                                    s.m_bOwnAddPoint, &offCentre);
    // Published only when complete; until here GetCursorSet still returns null.
    g_Set = std::move(set);
}

CursorSet* GetCursorSet() {
    return g_Set.get();
}

void DestroyCursorSet() {
    if (!g_Set)
        return;
    CursorSet& s = *g_Set;
    const std::pair<HCURSOR, bool> drawn[] = {{s.m_hCross, s.m_bOwnCross},
                                              {s.m_hClosedCross, s.m_bOwnClosedCross},
                                              {s.m_hBlade, s.m_bOwnBlade},
                                              {s.m_hAddPoint, s.m_bOwnAddPoint}};
    // A drawn cursor whose flag is false is a system cursor used as fallback and is left alone.
    // Resource cursors are not listed, because g_ResourceCursors still holds them and a new set
    // would reuse them.
    for (const auto& [c, own] : drawn) {
        if (own)
            wk::DestroyCursor(c);
    }
    g_Set.reset();
}

} // namespace qc::ui
