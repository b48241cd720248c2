#pragma once
// Finds the font file behind a LOGFONTW as GDI would pick a font: fontconfig's current
// configuration is asked anew at every resolve, so fonts installed for the process after a first
// resolve (fonts unpacked from a project) are found by the next one. The face name is cut to the 31
// units LOGFONTW holds; weight and italic become fontconfig's weight and slant. A name that is not
// installed falls back as fontconfig substitutes it, and the substitute is logged once per face
// name; a file that FreeType cannot open gives way to fontconfig's next choice, with one log line.
//
// Heights follow GDI's rule: a negative lfHeight is the em height in pixels, a positive one the
// cell height (usWinAscent + usWinDescent of the OS/2 table), 0 the default height. A non-zero
// lfWidth asks for that average character width (OS/2 xAvgCharWidth) and so scales horizontally;
// lfEscapement (tenths of a degree, counter-clockwise) rotates.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/FontTypes.h"

namespace text {

class FreeTypeLibrary;
class FreeTypeFace;

// The cell height used for lfHeight 0.
constexpr LONG kDefaultCellHeight = 16;
// Heights (em or cell) above this many pixels are refused: nothing allocates in proportion to them.
constexpr double kMaxFontHeight = 15000.0;
// How many of fontconfig's further choices are tried when the best one cannot be opened.
constexpr size_t kMaxFallbackFaces = 16;

struct FontMatch {
    std::string file;
    int faceIndex = 0;
    std::string family; // the family name GDI would list for the face
    std::string style;
    bool substitute = false; // the asked face name is none of the face's family names
};

// A resolved font: its face and the size and transform the description asks for.
struct FontInstance {
    FontMatch match;
    double emPixels = 0;     // pixels per em
    double cellPixels = 0;   // usWinAscent + usWinDescent at that em
    double scaleX = 1.0;     // horizontal scale from lfWidth
    double escapement = 0.0; // rotation in degrees, counter-clockwise
};

struct ResolvedFont {
    FontInstance instance;
    std::unique_ptr<FreeTypeFace> face;
    ResolvedFont();
    ResolvedFont(ResolvedFont&&) noexcept;
    ResolvedFont& operator=(ResolvedFont&&) noexcept;
    ~ResolvedFont();
};

class FontResolver {
public:
    // The face name as LOGFONTW holds it: at most 31 UTF-16 units, up to the first zero.
    static std::string FaceName(const LOGFONTW& description);
    // fontconfig's best face for the name, weight and slant; none when no font is configured.
    static std::optional<FontMatch> Match(const LOGFONTW& description);
    // fontconfig's further choices after the best one, best first, at most `max`.
    static std::vector<FontMatch> Fallbacks(const LOGFONTW& description, size_t max);
    // The best face that opens, with its size; none when nothing resolves or the height is refused.
    static std::optional<ResolvedFont> Resolve(const LOGFONTW& description,
                                               FreeTypeLibrary& library);
    // Opens a file as it stands (the developer tool's --font) with the description's height,
    // width and escapement.
    static std::optional<ResolvedFont> ResolveFile(const std::string& path, int faceIndex,
                                                   const LOGFONTW& description,
                                                   FreeTypeLibrary& library, std::string* error);
    // The size of a description on a face by the height rule; none for a refused height.
    static std::optional<FontInstance> Size(const LOGFONTW& description, const FreeTypeFace& face);
    // The configured font whose file is called `fileName` (a path is taken as it stands); empty
    // when there is none.
    static std::string FindFontFile(std::string_view fileName);
};

} // namespace text
