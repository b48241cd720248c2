#pragma once
// Pictures of commands for menus, tool bars and lists: for each command id, pictures by width and
// state. A picture is either a raster image or a vector one (SVG text, drawn at any size by the
// backend's rasteriser). One global manager serves the program; windows may keep their own.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/gfx/Image.h"
#include "platform/window/core/Messages.h"

namespace wk {

enum ImageState : int {
    ImageNormal = 0,
    ImageDisabled = 1,
    ImageHot = 2,
    ImageChecked = 3,
    ImagePressed = 4,
};

// Largest SVG text a vector picture may hold.
constexpr size_t kMaxSvgBytes = 16u << 20;

// The pictures of one command at one width.
class Icon {
public:
    struct Picture {
        gfx::Image raster;
        std::string svg; // non-empty: a vector picture
        bool IsVector() const { return !svg.empty(); }
    };

    Icon() = default;
    explicit Icon(int width) : m_Width(width) {}
    int GetWidth() const { return m_Width; }
    // Sets the SVG picture of a state; FALSE (nothing changed) when the text is not an SVG
    // document or the width is out of range.
    BOOL SetVectorIcon(std::string_view svg, int state = ImageNormal);
    // Sets the raster picture of a state; FALSE (nothing changed) for an empty image.
    BOOL SetRasterIcon(const gfx::Image& picture, int state = ImageNormal);
    // The picture of a state, or null.
    const Picture* Get(int state) const;
    bool IsVectorIcon() const; // the normal picture is a vector one
    // The picture of a state drawn at the icon's width (its height for a vector picture: the
    // width too); an empty image when there is none or the rasteriser fails.
    gfx::Image Render(int state) const;

private:
    friend class ImageManager;
    int m_Width = 0;
    std::map<int, Picture> m_Pictures;
};

// Checks that text is an SVG document: well-formed XML whose root element is "svg". The backend
// may still refuse to draw it.
bool IsSvgDocument(std::string_view text);

// The size an SVG document gives itself, in pixels: its width and height (plain numbers or "px"),
// else the view box's; (0,0) when it gives neither.
SIZE GetSvgSize(std::string_view svg);

// Draws SVG text into a width x height BGRA image; installed by the backend (none: vector pictures
// are kept but not drawn).
using SvgRasterizer =
    std::function<bool(const std::string& svg, int width, int height, gfx::Image& out)>;
void SetSvgRasterizer(SvgRasterizer rasterizer);
bool RasterizeSvg(const std::string& svg, int width, int height, gfx::Image& out);

// A picture as a disabled control shows it when it has no disabled picture of its own: grey (the
// picture's lightness) at 45 % of its opacity, so it fades into whatever lies below.
gfx::Image GreyedPicture(const gfx::Image& picture);

class ImageManager {
public:
    static ImageManager& Global();

    // Adds an SVG picture of a command at a width and state; FALSE (nothing changed) when the text
    // is not an SVG document. Replaces a picture of the same command, width and state.
    BOOL SetVectorIcon(std::string_view svg, UINT command, int width, int state = ImageNormal);
    // Cuts a strip into square pictures of the strip's height, from the left, one per id (0:
    // skipped); pictures beyond the strip's width are not added. FALSE when nothing was added.
    BOOL SetIcons(const gfx::Image& strip, const UINT* ids, int count, int state = ImageNormal);
    // Adds a raster picture of a command at the picture's own width; FALSE for an empty picture.
    BOOL SetRasterIcon(const gfx::Image& picture, UINT command, int state = ImageNormal);

    // The icon of a command at exactly this width, or null.
    Icon* GetImage(UINT command, int width);
    const Icon* GetImage(UINT command, int width) const;
    // The icon of a command nearest to a width: the narrowest at least that wide, else the widest;
    // null when the command has none.
    const Icon* GetNearestImage(UINT command, int width) const;
    // Removes the pictures of a command at one width (all states).
    void RemoveIcon(UINT command, int width);
    void RemoveAll();
    bool IsEmpty() const { return m_Icons.empty(); }
    size_t GetCount() const; // command and width pairs

private:
    Icon& Slot(UINT command, int width);
    std::map<UINT, std::map<int, Icon>> m_Icons;
};

} // namespace wk
