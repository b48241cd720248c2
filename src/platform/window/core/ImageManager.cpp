/*
 * Stores command pictures by command id, width and state, and checks, measures and draws SVG text.
 * ImageManager finds or creates the Icon for a command and width, and the Icon holds one picture
 * per state, either raster or SVG. SVG text is checked when it is stored but drawn only in Render,
 * through a rasteriser that must be installed first. That rasteriser is shared by the whole
 * program and guarded by a mutex; the icon maps have no lock of their own.
 */
#include "platform/window/core/ImageManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include <pugixml.hpp>

namespace wk {
namespace {

std::mutex g_RasterizerMutex;
SvgRasterizer g_Rasterizer;

} // namespace

const Icon::Picture* Icon::Get(int state) const {
    auto it = m_Pictures.find(state);
    return it == m_Pictures.end() ? nullptr : &it->second;
}

BOOL Icon::SetVectorIcon(std::string_view svg, int state) {
    // The checks come before the map is touched, since m_Pictures[state] would create an empty
    // entry for a refused picture.
    if (m_Width <= 0 || m_Width > gfx::kMaxImageSide || !IsSvgDocument(svg))
        return FALSE;
    Picture& p = m_Pictures[state];
    // A picture holds one kind only. IsVector looks at the SVG text alone, so the raster is freed
    // here and SetRasterIcon clears the text.
    p.raster.Destroy();
    p.svg.assign(svg);
    return TRUE;
}

BOOL Icon::SetRasterIcon(const gfx::Image& picture, int state) {
    if (picture.IsNull())
        return FALSE;
    Picture& p = m_Pictures[state];
    p.svg.clear();
    p.raster = picture;
    return TRUE;
}

bool Icon::IsVectorIcon() const {
    const Picture* p = Get(ImageNormal);
    return p && p->IsVector();
}

gfx::Image Icon::Render(int state) const {
    const Picture* p = Get(state);
    if (!p)
        return {};
    // A raster picture is returned at its own size without scaling; only SVG is drawn to the
    // icon's width.
    if (!p->IsVector())
        return p->raster;
    gfx::Image out;
    if (!RasterizeSvg(p->svg, m_Width, m_Width, out))
        return {};
    return out;
}

gfx::Image GreyedPicture(const gfx::Image& picture) {
    gfx::Image out;
    if (picture.IsNull() || !out.Create(picture.Width(), picture.Height()))
        return out;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* s = picture.Row(y);
        std::uint8_t* d = out.Row(y);
        for (int x = 0; x < picture.Width(); ++x, s += 4, d += 4) {
            // The weights for red, green and blue add up to 1000 and the 500 rounds to nearest.
            // Pure red gives (255 * 299 + 500) / 1000 = 76, and white stays 255.
            const auto grey = std::uint8_t((s[2] * 299 + s[1] * 587 + s[0] * 114 + 500) / 1000);
            d[0] = d[1] = d[2] = grey;
            // Opacity falls to 45 %, rounded: 255 becomes 115 and 0 stays 0.
            d[3] = std::uint8_t((s[3] * 45 + 50) / 100);
        }
    }
    return out;
}

bool IsSvgDocument(std::string_view text) {
    if (text.empty() || text.size() > kMaxSvgBytes)
        return false;
    pugi::xml_document doc;
    // pugixml expands no DTD entities, so a crafted document cannot grow here.
    const auto result = doc.load_buffer(text.data(), text.size());
    if (!result)
        return false;
    const pugi::xml_node root = doc.document_element();
    const char* name = root.name();
    // A namespace prefix is skipped, so "s:svg" passes like "svg". A document with no root has an
    // empty name and fails.
    const char* colon = std::strchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, "svg") == 0;
}

SIZE GetSvgSize(std::string_view svg) {
    if (!IsSvgDocument(svg))
        return SIZE{0, 0};
    pugi::xml_document doc;
    if (!doc.load_buffer(svg.data(), svg.size()))
        return SIZE{0, 0};
    const pugi::xml_node root = doc.document_element();
    // A length in pixels; other units and percentages give nothing here.
    auto pixels = [](const char* text, double& out) {
        // strtod stops at the first character that is not part of the number. "24px" leaves "px"
        // and passes, "50%" leaves "%" and fails, and a missing attribute reads as empty text with
        // no number at all.
        char* end = nullptr;
        out = std::strtod(text, &end);
        return end != text && (*end == 0 || std::strcmp(end, "px") == 0) && out > 0 &&
               out <= gfx::kMaxImageSide;
    };
    double w = 0, h = 0;
    // Both lengths must be usable; if one fails, the view box decides both.
    if (pixels(root.attribute("width").as_string(), w) &&
        pixels(root.attribute("height").as_string(), h))
        return SIZE{LONG(std::lround(w)), LONG(std::lround(h))};
    std::string viewBox = root.attribute("viewBox").as_string();
    // Commas become spaces so the stream can read either form: "0,0,20,10" gives w 20 and h 10.
    // With fewer than four numbers the stream fails and the size is (0,0).
    std::replace(viewBox.begin(), viewBox.end(), ',', ' ');
    std::istringstream box(viewBox);
    double x = 0, y = 0;
    box >> x >> y >> w >> h;
    if (box && w > 0 && h > 0 && w <= gfx::kMaxImageSide && h <= gfx::kMaxImageSide)
        return SIZE{LONG(std::lround(w)), LONG(std::lround(h))};
    return SIZE{0, 0};
}

void SetSvgRasterizer(SvgRasterizer rasterizer) {
    std::lock_guard lock(g_RasterizerMutex);
    g_Rasterizer = std::move(rasterizer);
}

bool RasterizeSvg(const std::string& svg, int width, int height, gfx::Image& out) {
    SvgRasterizer r;
    {
        // The function is copied under the lock and called after it is released. A slow drawing
        // then blocks no other thread, and a rasteriser may itself call SetSvgRasterizer without a
        // deadlock.
        std::lock_guard lock(g_RasterizerMutex);
        r = g_Rasterizer;
    }
    if (!r || width <= 0 || height <= 0 || width > gfx::kMaxImageSide ||
        height > gfx::kMaxImageSide)
        return false;
    return r(svg, width, height, out);
}

ImageManager& ImageManager::Global() {
    static ImageManager manager;
    return manager;
}

// The maps create what is missing, so call this only once the picture is known to be good. A new
// Icon has width 0, which its SetVectorIcon refuses, so the width is set here.
Icon& ImageManager::Slot(UINT command, int width) {
    Icon& icon = m_Icons[command][width];
    icon.m_Width = width;
    return icon;
}

BOOL ImageManager::SetVectorIcon(std::string_view svg, UINT command, int width, int state) {
    // Checked before Slot, although the Icon checks again, so that refused text leaves no empty
    // icon to be counted or found.
    if (width <= 0 || width > gfx::kMaxImageSide || !IsSvgDocument(svg))
        return FALSE;
    return Slot(command, width).SetVectorIcon(svg, state);
}

BOOL ImageManager::SetIcons(const gfx::Image& strip, const UINT* ids, int count, int state) {
    const int side = strip.Height();
    if (strip.IsNull() || side <= 0 || !ids)
        return FALSE;
    BOOL added = FALSE;
    // Square i ends at (i + 1) * side. In a strip 20 wide and 4 high, i = 4 ends at 20 and fits,
    // while i = 5 would end at 24 and stops the loop.
    for (int i = 0; i < count && (i + 1) * side <= strip.Width(); ++i) {
        // An id of 0 still uses up its square, so the later ids keep their places in the strip.
        if (ids[i] == 0)
            continue;
        gfx::Image picture(side, side);
        for (int y = 0; y < side; ++y)
            std::memcpy(picture.Row(y), strip.Row(y) + size_t(i) * size_t(side) * 4,
                        size_t(side) * 4);
        Icon::Picture& p = Slot(ids[i], side).m_Pictures[state];
        p.svg.clear();
        p.raster = std::move(picture);
        added = TRUE;
    }
    return added;
}

BOOL ImageManager::SetRasterIcon(const gfx::Image& picture, UINT command, int state) {
    if (picture.IsNull() || picture.Width() <= 0)
        return FALSE;
    return Slot(command, picture.Width()).SetRasterIcon(picture, state);
}

Icon* ImageManager::GetImage(UINT command, int width) {
    // Looked up with find, because operator[] would add an empty entry for an unknown command.
    auto it = m_Icons.find(command);
    if (it == m_Icons.end())
        return nullptr;
    auto w = it->second.find(width);
    return w == it->second.end() ? nullptr : &w->second;
}

const Icon* ImageManager::GetImage(UINT command, int width) const {
    // The cast is sound because the other overload changes nothing in the maps.
    return const_cast<ImageManager*>(this)->GetImage(command, width);
}

const Icon* ImageManager::GetNearestImage(UINT command, int width) const {
    auto it = m_Icons.find(command);
    if (it == m_Icons.end() || it->second.empty())
        return nullptr;
    // The smallest at least as wide, else the widest.
    auto w = it->second.lower_bound(width);
    // With widths 16, 24 and 32, asking for 20 gives 24 and asking for 48 gives 32. The check for
    // an empty map above keeps rbegin valid.
    return w != it->second.end() ? &w->second : &it->second.rbegin()->second;
}

void ImageManager::RemoveIcon(UINT command, int width) {
    auto it = m_Icons.find(command);
    if (it == m_Icons.end())
        return;
    it->second.erase(width);
    // A command without widths is dropped, so IsEmpty is true again once the last icon is gone.
    if (it->second.empty())
        m_Icons.erase(it);
}

void ImageManager::RemoveAll() {
    m_Icons.clear();
}

size_t ImageManager::GetCount() const {
    size_t n = 0;
    // Widths are counted and states are not: a command with icons at 16 and 32 adds two.
    for (const auto& [command, widths] : m_Icons)
        n += widths.size();
    return n;
}

} // namespace wk
