#pragma once
// The records of the rich-text engine: one character record per source character, the paragraph
// record, the layout request, and the small string and number helpers that the stored text form
// and the style code share.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/win/FontTypes.h"

namespace richtext {

// A colour of the engine: four bytes r, g, b, a; read as a little-endian word it is 0xAABBGGRR.
struct ColorBytes {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;

    std::uint32_t Word() const {
        return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 |
               std::uint32_t(a) << 24;
    }
    static ColorBytes FromWord(std::uint32_t w) {
        return {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16),
                std::uint8_t(w >> 24)};
    }
    friend bool operator==(const ColorBytes&, const ColorBytes&) = default;
};

// Values of `wrapState`.
enum : std::int32_t { kWrapNormal = 0, kWrapSoftBreak = 2, kWrapHidden = 20, kWrapEllipsis = 23 };

struct typeCharProperties {
    // Layout results (valid after a layout only).
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t ascent = 0;
    std::int32_t lineAscent = 0;
    std::int32_t raise = 0;
    std::int32_t advance = 0;
    std::int32_t cellHeight = 0;
    std::int32_t selected = 0;
    std::uint16_t line = 0;
    std::int32_t wrapState = 0;
    std::uint32_t effectBits = 0;
    // Style.
    std::uint32_t baseFontKey = 0;
    std::int32_t bold = 0;
    std::int32_t italic = 0;
    std::int32_t upperCase = 0;
    std::int32_t lowerCase = 0;
    std::uint32_t fontKey = 0;
    std::uint32_t paragraphKey = 0;
    ColorBytes textColor;
    ColorBytes backColor;
    std::int32_t letterSpacing = 0;
    std::int32_t baselineShift = 0;
    std::int32_t script = 0;
    float heightScale = 1.0f;
    float widthScale = 1.0f;
    std::int32_t outlineWidth = 0;
    ColorBytes outlineColor;
    std::uint32_t outlineStyle = 0;
    std::int32_t skew = 0;
    std::int32_t thicken = 0;
};

// True when the nineteen stored fields agree (scales compared as numbers: NaN never agrees).
bool SameStoredStyle(const typeCharProperties& a, const typeCharProperties& b);

struct typeParagraph {
    std::int32_t lineGap = 0;
    std::int32_t flowCode = 2; // lineMode * 100 + overflowMode
    std::int32_t firstLineIndent = 0;
    std::int32_t rightToLeft = 0;
    std::int32_t leftIndent = 0;
    std::int32_t rightIndent = 0;
    std::int32_t spaceBefore = 0;
    std::int32_t spaceAfter = 0;
    std::uint8_t alignment = 1; // 1 left, 2 right, 3 centre, 4-7 justified

    int LineMode() const { return flowCode / 100; }
    int OverflowMode() const { return flowCode % 100; }
    friend bool operator==(const typeParagraph&, const typeParagraph&) = default;
};

constexpr std::int32_t PackFlowCode(std::int32_t lineMode, std::int32_t overflowMode) {
    return lineMode * 100 + overflowMode;
}

// Alignment with 1 and 2 exchanged for a right-to-left paragraph.
int EffectiveAlignment(const typeParagraph& paragraph);

// Paragraph value kinds.
enum ParagraphValueKind : int {
    kParaStartIndent = 1,
    kParaEndIndent = 2,
    kParaSpaceBefore = 3,
    kParaSpaceAfter = 4,
    kParaSpaceAround = 5,
    kParaFirstLineIndent = 6,
    kParaLineGap = 10,
};
std::int32_t ParagraphValue(const typeParagraph& paragraph, int kind);

struct TextConversionJob;
class CTextEffectList;

struct LayoutRequest {
    std::uint8_t updateCaret = 0;
    std::int32_t firstPass = 0; // 0 measure and render, 2 render only
    std::uint8_t singlePass = 0;
    std::uint8_t convert = 0;
    std::uint8_t noHorizontalAlign = 0;
    std::uint8_t noVerticalAlign = 0;
    CTextEffectList* textEffects = nullptr;
    TextConversionJob* conversion = nullptr;
};

// Bounds that keep derived font sizes defined.
constexpr float kMinScale = 0.01f;
constexpr float kMaxScale = 100.0f;
constexpr std::int32_t kMaxFontHeight = 15000;
// A finite scale limited to kMinScale..kMaxScale; NaN stays NaN (it is drawn at scale 1).
float ClampScale(float scale);

// The characters that separate the parts of the stored form, and lone surrogates, cannot be held
// by the engine: they become U+FFFD.
constexpr char16_t kReplacementChar = 0xFFFD;
bool IsFormSeparator(char16_t c);
std::u16string SanitizeText(std::u16string_view text);

// The 32-bit key of a string: 5381, then key * 33 + code unit, wrapping.
std::uint32_t HashString(std::u16string_view text);
std::uint32_t HashString(const char16_t* text);

// The canonical strings whose keys identify fonts and paragraphs.
std::u16string FontString(const LOGFONTW& font);
std::u16string ParagraphString(const typeParagraph& paragraph, bool withRightToLeft = true);

// The part of text before the first separator; removes it and the separator from text. Without
// a separator the whole text, and text is emptied.
std::u16string PopToken(std::u16string& text, char16_t separator);
// Numbers read with the "C" locale; the digits that parse count, anything else reads 0.
std::int64_t ParseInt64(std::u16string_view text);
double ParseDouble(std::u16string_view text);
// printf-style numbers in the "C" locale.
std::u16string FormatUnsigned(std::uint32_t value);
std::u16string FormatSigned(std::int32_t value);
std::u16string FormatFixed6(double value); // "%f"
// printf with the "C" locale whatever the process locale is.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Cuts the name to 31 code units and stores it zero-terminated in lfFaceName.
void CopyFaceName(std::u16string_view name, LOGFONTW& font);
std::u16string FaceNameOf(const LOGFONTW& font);
// The four bytes of value, least significant first.
inline void StoreColorBytes(std::uint32_t value, ColorBytes& color) {
    color = ColorBytes::FromWord(value);
}

} // namespace richtext
