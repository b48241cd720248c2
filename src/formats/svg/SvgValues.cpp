/*
 * Turns null-terminated attribute text into numbers, coordinates, colours, affine maps and ids. A
 * number takes two steps: ScanSvgNumber copies its characters into a fixed buffer and returns
 * where they end, then SvgNumberValue converts the copy, so a caller can go on reading a unit or
 * the next argument from the returned position. Colours try one notation after another, and
 * transform lists fold each function into a running map. Text that does not read gives a default
 * such as zero, grey or the identity instead of an error.
 */
#include "formats/svg/SvgValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace qc::svg {

namespace {

constexpr float kPi = 3.1415927f;

// Digits read exactly as an integer; longer runs keep their first 18 digits (an integer of more
// digits would saturate and give a wrong value).
constexpr int kExactDigits = 18;

bool IsHexDigit(char c) {
    return IsSvgDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that IsHexDigit accepts, since whatever is not a digit or a to f is computed
// as a capital letter.
unsigned HexValue(char c) {
    if (IsSvgDigit(c))
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    return unsigned(c - 'A' + 10);
}

// One "%Nx" field: white space skipped, then 1 to width hexadecimal digits.
bool ScanHexField(const char*& p, int width, unsigned& out) {
    while (IsSvgSpace(*p))
        ++p;
    int n = 0;
    unsigned v = 0;
    // Fewer digits than width are enough: with width 2, "F" followed by another character reads as
    // 15. On failure out stays unset, but p has already moved past the white space, so a caller
    // that tries again must reset it.
    while (n < width && IsHexDigit(*p)) {
        v = v * 16 + HexValue(*p++);
        ++n;
    }
    if (n == 0)
        return false;
    out = v;
    return true;
}

// One "%u" field: white space skipped, an optional sign, then digits (taken modulo 2^32 the way
// the C library reads them; callers clamp).
bool ScanUnsignedField(const char*& p, std::uint64_t& out) {
    while (IsSvgSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!IsSvgDigit(*p))
        return false;
    std::uint64_t v = 0;
    bool big = false;
    // v itself may wrap on a very long run, but big stays set once 32 bits are exceeded, so the
    // result still saturates at 0xFFFFFFFF.
    while (IsSvgDigit(*p)) {
        v = v * 10 + unsigned(*p++ - '0');
        if (v > 0xFFFFFFFFull)
            big = true;
    }
    if (big)
        v = 0xFFFFFFFFull;
    // "-1" becomes 0xFFFFFFFF, which Rgb later clamps to 255. The mask matters for "-0", where the
    // subtraction gives 2^32 and must come back to 0.
    out = negative ? (std::uint64_t(0x100000000ull) - v) & 0xFFFFFFFFull : v;
    return true;
}

// Reads "rgb(" followed by three fields separated by ", " (percent signs behind each when asked).
bool ScanRgb(const char* s, bool percent, std::uint64_t (&v)[3]) {
    // The caller has already matched the four characters of "rgb(". What follows the third field
    // is not looked at, not even the closing parenthesis.
    const char* p = s + 4;
    for (int i = 0; i < 3; ++i) {
        if (!ScanUnsignedField(p, v[i]))
            return false;
        if (percent) {
            if (*p != '%')
                return false;
            ++p;
        }
        // The comma must directly follow the field, while white space after it is skipped. In the
        // plain form a '%' fails here, which is how "rgb(50%, 0%, 0%)" gets to the second attempt
        // in ParseSvgColor.
        if (i < 2) {
            if (*p != ',')
                return false;
            ++p;
            while (IsSvgSpace(*p))
                ++p;
        }
    }
    return true;
}

// Component values above 255 are saturated: unmasked they would spill into the neighbouring
// channel and the alpha byte.
std::uint32_t Rgb(std::uint64_t r, std::uint64_t g, std::uint64_t b) {
    r = std::min<std::uint64_t>(r, 255);
    g = std::min<std::uint64_t>(g, 255);
    b = std::min<std::uint64_t>(b, 255);
    return std::uint32_t(r << 16 | g << 8 | b);
}

// One table row: the lower-case name and its colour as 0x00RRGGBB.
struct ColorKeyword {
    const char* name;
    std::uint32_t rgb;
};

// SVG 1.1 colour keywords in name order.
constexpr ColorKeyword kColorKeywords[] = {
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};
// A new row must raise this count and sit at its strcmp position, because FindSvgColorKeyword does
// a binary search over the table.
static_assert(std::size(kColorKeywords) == 147);

// The arguments of the transform function at s: the numbers between the next '(' and the following
// ')'. Returns how far reading moves on (to the ')'), 1 when a parenthesis is missing, 0 when there
// are more than maxCount numbers.
int ScanTransformArguments(const char* s, float* args, int maxCount, int& count) {
    // Cleared before the early returns, so the caller sees no arguments when a parenthesis is
    // missing and leaves its map at the identity.
    count = 0;
    const char* p = s;
    while (*p && *p != '(')
        ++p;
    if (!*p)
        return 1;
    const char* end = p;
    while (*end && *end != ')')
        ++end;
    if (!*end)
        return 1;
    char buffer[kSvgNumberBuffer];
    while (p < end) {
        // Whatever cannot start a number counts as a separator, including the '(' at which p
        // begins. A sign or a second point also ends a number, so "10-5" gives 10 and -5, and
        // ".5.5" gives 0.5 twice. Both branches consume at least one character, so the loop ends.
        if (*p == '-' || *p == '+' || *p == '.' || IsSvgDigit(*p)) {
            // Tested before the store, so args needs room for maxCount values and no more.
            if (count >= maxCount)
                return 0;
            p = ScanSvgNumber(p, buffer);
            args[count++] = float(SvgNumberValue(buffer));
        } else {
            ++p;
        }
    }
    // At least 1, because the '(' lies between s and end; the caller can therefore take 0 as the
    // sign of too many numbers.
    return int(end - s);
}

bool StartsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

} // namespace

std::string SvgCopyLimited(const char* s, std::size_t maxBytes) {
    std::size_t n = 0;
    // The limit is tested before s[n] is read, so no byte beyond maxBytes is touched even when the
    // text has no terminator there.
    while (n < maxBytes && s[n])
        ++n;
    return std::string(s, n);
}

const char* ScanSvgNumber(const char* s, char* buffer) {
    constexpr int last = kSvgNumberBuffer - 1;
    int i = 0;
    // Characters beyond the 63rd are dropped while the scan goes on, so the returned position is
    // behind the whole number and the last slot stays free for the terminator.
    auto keep = [&](char c) {
        if (i < last)
            buffer[i++] = c;
    };
    if (*s == '-' || *s == '+')
        keep(*s++);
    while (IsSvgDigit(*s))
        keep(*s++);
    if (*s == '.') {
        keep(*s++);
        while (IsSvgDigit(*s))
            keep(*s++);
    }
    // "2em" stops before the e and leaves "em" for ParseSvgUnit, whereas "2e3" takes the exponent.
    // An e without digits behind it is consumed too: "2e" has the value 2.
    if ((*s == 'e' || *s == 'E') && s[1] != 'm' && s[1] != 'x') {
        keep(*s++);
        if (*s == '-' || *s == '+')
            keep(*s++);
        while (IsSvgDigit(*s))
            keep(*s++);
    }
    buffer[i] = '\0';
    return s;
}

double SvgNumberValue(const char* s) {
    double sign = 1;
    if (*s == '+') {
        ++s;
    } else if (*s == '-') {
        sign = -1;
        ++s;
    }
    double result = 0;
    bool hasInt = false, hasFraction = false;
    if (IsSvgDigit(*s)) {
        // Eighteen digits fit a signed 64-bit integer. Each further digit only adds a power of
        // ten: 1234567890123456789 is computed as 123456789012345678 · 10.
        long long exact = 0;
        int digits = 0, extra = 0;
        while (IsSvgDigit(*s)) {
            if (digits < kExactDigits) {
                exact = exact * 10 + (*s - '0');
                ++digits;
            } else {
                ++extra;
            }
            ++s;
        }
        result = double(exact);
        if (extra)
            result *= std::pow(10.0, double(extra));
        hasInt = true;
    }
    if (*s == '.') {
        ++s;
        // The fraction is gathered as an integer and divided once, so ".25" is 25 / 10^2. Digits
        // after the eighteenth are stepped over without changing the value, which keeps s on
        // course for the exponent.
        if (IsSvgDigit(*s)) {
            long long exact = 0;
            int digits = 0;
            while (IsSvgDigit(*s)) {
                if (digits < kExactDigits) {
                    exact = exact * 10 + (*s - '0');
                    ++digits;
                }
                ++s;
            }
            result += double(exact) / std::pow(10.0, double(digits));
            hasFraction = true;
        }
    }
    // Text such as "-", "." or "e5" ends here, before an exponent could be applied to nothing.
    if (!hasInt && !hasFraction)
        return 0.0;
    if (*s == 'e' || *s == 'E') {
        ++s;
        bool negative = false;
        if (*s == '+' || *s == '-')
            negative = *s++ == '-';
        if (IsSvgDigit(*s)) {
            long exponent = 0;
            // The exponent stops growing once it reaches 100000, so it is at most 999999 and
            // cannot overflow however many digits follow.
            while (IsSvgDigit(*s)) {
                if (exponent < 100000)
                    exponent = exponent * 10 + (*s - '0');
                ++s;
            }
            result *= std::pow(10.0, double(negative ? -exponent : exponent));
        }
    }
    return result * sign;
}

// Only the leading characters count, in lower case, and text behind the unit is ignored. u[1] is
// read only after u[0] has matched, so an empty string is not read past its end.
SvgUnit ParseSvgUnit(const char* u) {
    if (u[0] == 'p' && u[1] == 'x')
        return kSvgUnitPx;
    if (u[0] == 'p' && u[1] == 't')
        return kSvgUnitPt;
    if (u[0] == 'p' && u[1] == 'c')
        return kSvgUnitPc;
    if (u[0] == 'm' && u[1] == 'm')
        return kSvgUnitMm;
    if (u[0] == 'c' && u[1] == 'm')
        return kSvgUnitCm;
    if (u[0] == 'i' && u[1] == 'n')
        return kSvgUnitIn;
    if (u[0] == '%')
        return kSvgUnitPercent;
    if (u[0] == 'e' && u[1] == 'm')
        return kSvgUnitEm;
    if (u[0] == 'e' && u[1] == 'x')
        return kSvgUnitEx;
    return kSvgUnitUser;
}

SvgCoordinate ParseSvgCoordinate(const char* s) {
    char buffer[kSvgNumberBuffer];
    SvgCoordinate c;
    // The scan has to come first, as it fills the buffer that the next line converts. The unit
    // must touch the number: "5mm" is in millimetres, but "5 mm" is in user units.
    c.unit = ParseSvgUnit(ScanSvgNumber(s, buffer));
    c.value = float(SvgNumberValue(buffer));
    return c;
}

float SvgToPixels(const SvgCoordinate& c, float dpi, float fontSize, float origin, float length) {
    // Physical units go through inches: at 96 dpi, 72pt, 6pc and 25.4mm each give 96 pixels.
    // Pixels and user units pass unchanged through the default case.
    switch (c.unit) {
    case kSvgUnitPt:
        return c.value / 72.0f * dpi;
    case kSvgUnitPc:
        return c.value / 6.0f * dpi;
    case kSvgUnitMm:
        return c.value / 25.4f * dpi;
    case kSvgUnitCm:
        return c.value / 2.54f * dpi;
    case kSvgUnitIn:
        return c.value * dpi;
    case kSvgUnitEm:
        return c.value * fontSize;
    case kSvgUnitEx:
        // An ex is taken as 0.52 of the font size, so 2ex at size 10 is 10.4 pixels.
        return c.value * fontSize * 0.52f;
    case kSvgUnitPercent:
        // With origin 10 and length 200, 50% gives 110; origin applies to no other unit.
        return origin + c.value / 100.0f * length;
    default:
        return c.value;
    }
}

bool FindSvgColorKeyword(const char* name, std::uint32_t& rgb) {
    const auto* end = std::end(kColorKeywords);
    const auto* it = std::lower_bound(
        std::begin(kColorKeywords), end, name,
        [](const ColorKeyword& k, const char* n) { return std::strcmp(k.name, n) < 0; });
    // lower_bound returns the first name not less than the one sought, which may be a different
    // name or the end; the end must be ruled out before it is dereferenced. rgb is left alone on a
    // miss.
    if (it == end || std::strcmp(it->name, name) != 0)
        return false;
    rgb = it->rgb;
    return true;
}

int SvgColorKeywordCount() {
    return int(std::size(kColorKeywords));
}

std::uint32_t ParseSvgColor(const char* s) {
    while (*s == ' ')
        ++s;
    constexpr std::uint32_t kGrey = 0x808080;
    if (*s == '#') {
        unsigned v[3];
        const char* p = s + 1;
        // The two-digit reading goes first because single digits would also accept the start of a
        // six-digit colour. "#F80" fails it, since F8 and 0 leave nothing for the third field; p
        // is then reset and the digits 15, 8 and 0, times 17, give 255, 136 and 0.
        if (ScanHexField(p, 2, v[0]) && ScanHexField(p, 2, v[1]) && ScanHexField(p, 2, v[2]))
            return Rgb(v[0], v[1], v[2]);
        p = s + 1;
        if (ScanHexField(p, 1, v[0]) && ScanHexField(p, 1, v[1]) && ScanHexField(p, 1, v[2]))
            return Rgb(v[0] * 17, v[1] * 17, v[2] * 17);
        return kGrey;
    }
    if (StartsWith(s, "rgb(")) {
        std::uint64_t v[3];
        if (ScanRgb(s, false, v))
            return Rgb(v[0], v[1], v[2]);
        // 50% becomes 50 · 255 / 100 = 127 by integer division, and 150% becomes 382, which Rgb
        // clamps to 255. The 64-bit fields leave room for the product even at 0xFFFFFFFF.
        if (ScanRgb(s, true, v))
            return Rgb(v[0] * 255 / 100, v[1] * 255 / 100, v[2] * 255 / 100);
        return kGrey;
    }
    std::uint32_t rgb;
    // The whole remaining text must equal the keyword, so trailing characters, even a space, lead
    // to grey.
    return FindSvgColorKeyword(s, rgb) ? rgb : kGrey;
}

SvgTransform ParseSvgTransformList(const char* s) {
    SvgTransform result = kSvgIdentity;
    while (*s) {
        // Not initialised: n tells how many entries are valid, and each branch checks it before
        // reading them.
        float a[6];
        int n = 0, length = 0;
        // Functions whose arguments do not define a map (too few of them, or no parentheses)
        // contribute the identity.
        SvgTransform t = kSvgIdentity;
        if (StartsWith(s, "matrix")) {
            length = ScanTransformArguments(s, a, 6, n);
            if (n == 6)
                t = {a[0], a[1], a[2], a[3], a[4], a[5]};
        } else if (StartsWith(s, "translate")) {
            length = ScanTransformArguments(s, a, 2, n);
            if (n >= 1)
                t = SvgTranslation(a[0], n == 2 ? a[1] : 0.0f);
        } else if (StartsWith(s, "scale")) {
            length = ScanTransformArguments(s, a, 2, n);
            if (n >= 1)
                t = SvgScaling(a[0], n == 2 ? a[1] : a[0]);
        } else if (StartsWith(s, "rotate")) {
            length = ScanTransformArguments(s, a, 3, n);
            if (n == 1) {
                t = SvgRotation(a[0] / 180.0f * kPi);
            } else if (n == 3) {
                // Moves the centre to the origin, turns, and moves it back. For rotate(90, 10, 0)
                // the point (11, 0) goes to (1, 0), then (0, 1), then (10, 1). Two arguments match
                // neither case and leave the identity.
                SvgMultiply(t, SvgTranslation(-a[1], -a[2]));
                SvgMultiply(t, SvgRotation(a[0] / 180.0f * kPi));
                SvgMultiply(t, SvgTranslation(a[1], a[2]));
            }
        } else if (StartsWith(s, "skewX")) {
            length = ScanTransformArguments(s, a, 1, n);
            if (n == 1)
                t = {1, 0, std::tan(a[0] / 180.0f * kPi), 1, 0, 0};
        } else if (StartsWith(s, "skewY")) {
            length = ScanTransformArguments(s, a, 1, n);
            if (n == 1)
                t = {1, std::tan(a[0] / 180.0f * kPi), 0, 1, 0, 0};
        } else {
            // Separators and unknown text pass one character at a time, as does the ')' at which
            // the previous function stopped.
            ++s;
            continue;
        }
        // Too many numbers drop the function: stepping past its first letter keeps the name from
        // matching again.
        if (length == 0) {
            ++s;
            continue;
        }
        s += length;
        // Putting t in front makes the last function act on a point first: "translate(10,0)
        // scale(2)" takes x = 1 to 2 and then to 12.
        SvgPremultiply(result, t);
    }
    return result;
}

std::string ParseSvgHref(const char* s) {
    if (*s == '#')
        ++s;
    std::size_t n = 0;
    while (n < 63 && s[n] && s[n] != ')')
        ++n;
    return std::string(s, n);
}

std::string ParseSvgUrl(const char* s) {
    std::size_t skip = 0;
    // The four characters are not compared with "url(", and the loop stops at the terminator, so
    // shorter text gives an empty id.
    while (skip < 4 && s[skip])
        ++skip;
    return ParseSvgHref(s + skip);
}

} // namespace qc::svg
