/*
 * Compares character styles, resolves paragraph values by direction, and converts numbers, fonts
 * and paragraphs to and from text. FontString and ParagraphString build their strings with
 * FormatSigned, and HashString folds such a string into a 32-bit key, so a change to field order,
 * separators or digits changes the keys. PopToken and the parsers work in the other direction,
 * cutting fields off a text and reading them. Numbers do not depend on the process locale: they go
 * through to_chars and from_chars, or through a "C" locale object created on first use and kept.
 */
#include "objects/richtext/RichTextRecords.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace richtext {

// Compares the style fields only; positions, line, wrapState and other layout results are left
// out, so a layout does not make equal styles differ. A new style field has to be added here too,
// or records differing only in it would count as equal.
bool SameStoredStyle(const typeCharProperties& a, const typeCharProperties& b) {
    return a.baseFontKey == b.baseFontKey && a.bold == b.bold && a.italic == b.italic &&
           a.upperCase == b.upperCase && a.lowerCase == b.lowerCase && a.fontKey == b.fontKey &&
           a.paragraphKey == b.paragraphKey && a.textColor == b.textColor &&
           a.backColor == b.backColor && a.letterSpacing == b.letterSpacing &&
           a.baselineShift == b.baselineShift && a.script == b.script &&
           a.heightScale == b.heightScale && a.widthScale == b.widthScale &&
           a.outlineWidth == b.outlineWidth && a.outlineStyle == b.outlineStyle &&
           a.outlineColor == b.outlineColor && a.thicken == b.thicken && a.skew == b.skew;
}

int EffectiveAlignment(const typeParagraph& paragraph) {
    int alignment = paragraph.alignment;
    if (paragraph.rightToLeft) {
        if (alignment == 1)
            return 2;
        if (alignment == 2)
            return 1;
    }
    return alignment;
}

// Start and end follow the reading direction: with leftIndent 10 and rightIndent 4, a
// right-to-left paragraph has start 4 and end 10. The first-line indent is not exchanged.
std::int32_t ParagraphValue(const typeParagraph& p, int kind) {
    // Alignment 0 makes every kind read 0, whatever the fields hold.
    if (EffectiveAlignment(p) == 0)
        return 0;
    switch (kind) {
    case kParaStartIndent:
        return p.rightToLeft ? p.rightIndent : p.leftIndent;
    case kParaEndIndent:
        return p.rightToLeft ? p.leftIndent : p.rightIndent;
    case kParaSpaceBefore:
        return p.spaceBefore;
    case kParaSpaceAfter:
        return p.spaceAfter;
    case kParaSpaceAround:
        return p.spaceBefore + p.spaceAfter;
    case kParaFirstLineIndent:
        return p.firstLineIndent;
    case kParaLineGap:
        return p.lineGap;
    default:
        return 0;
    }
}

// Infinities and negative values are limited as well: -1 becomes 0.01 and +infinity becomes 100.
float ClampScale(float scale) {
    if (std::isnan(scale))
        return scale;
    return scale < kMinScale ? kMinScale : scale > kMaxScale ? kMaxScale : scale;
}

bool IsFormSeparator(char16_t c) {
    return c >= 0x0002 && c <= 0x0008;
}

// Replaces one unit by one unit, so the length and all character indices stay the same.
std::u16string SanitizeText(std::u16string_view text) {
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const char16_t c = out[i];
        if (IsFormSeparator(c)) {
            out[i] = kReplacementChar;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            // Only a complete pair skips its second unit. In D83D 0041 the first becomes FFFD and
            // 0041 is then examined by itself; a high surrogate at the very end is replaced.
            if (i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF)
                ++i; // a whole pair
            else
                out[i] = kReplacementChar;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            out[i] = kReplacementChar;
        }
    }
    return out;
}

// "a" gives 5381 * 33 + 97 = 177670. Unsigned arithmetic makes the wrap on long strings well
// defined.
std::uint32_t HashString(std::u16string_view text) {
    std::uint32_t hash = 5381;
    for (char16_t c : text)
        hash = hash * 33u + c;
    return hash;
}

// Null gives 0, while an empty string gives 5381. This overload stops at the first zero unit; the
// view overload hashes zeros inside the text.
std::uint32_t HashString(const char16_t* text) {
    return text ? HashString(std::u16string_view(text)) : 0;
}

namespace {

std::u16string Widen(std::string_view ascii) {
    return {ascii.begin(), ascii.end()};
}

// 24 characters hold any 64-bit integer with its sign, so the error code needs no check. to_chars
// writes no terminator, so the length comes from its end pointer.
template <typename T> std::u16string FormatInt(T value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Widen(std::string_view(buffer, size_t(result.ptr - buffer)));
}

// The ASCII prefix of a field, for the number parsers.
std::string Narrow(std::u16string_view text) {
    std::string out;
    out.reserve(std::min<size_t>(text.size(), 64));
    for (char16_t c : text) {
        // Stops at the first non-ASCII unit, because the cast keeps only the low byte: U+0131
        // would otherwise turn into the digit 1.
        if (c > 0x7F || out.size() >= 400)
            break;
        out.push_back(char(c));
    }
    return out;
}

} // namespace

std::u16string FormatUnsigned(std::uint32_t value) {
    return FormatInt(value);
}
std::u16string FormatSigned(std::int32_t value) {
    return FormatInt(value);
}

std::u16string FormatFixed6(double value) {
    if (std::isnan(value))
        return std::signbit(value) ? u"-nan" : u"nan";
    if (std::isinf(value))
        return value < 0 ? u"-inf" : u"inf";
    // The longest finite value takes 317 characters: a sign, 309 digits, the point and 6 decimals.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return Widen(std::string_view(buffer, size_t(result.ptr - buffer)));
}

// from_chars skips no blanks and takes no plus sign, so " 5" and "+5" read 0, and so does a number
// outside 64 bits; "12abc" reads 12.
std::int64_t ParseInt64(std::u16string_view text) {
    const std::string s = Narrow(text);
    std::int64_t value = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    return result.ec == std::errc() ? value : 0;
}

double ParseDouble(std::u16string_view text) {
    const std::string s = Narrow(text);
    double value = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars leaves value untouched here but still marks where the number ends, so that prefix
    // can go to strtod: "1e999" gives infinity, "1e-999" gives 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small: what strtod gives (a signed infinity or 0).
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        const std::string prefix(s.data(), result.ptr);
        return strtod_l(prefix.c_str(), nullptr, cLocale);
    }
    return result.ec == std::errc() ? value : 0.0;
}

std::string FormatC(const char* format, ...) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // uselocale switches the calling thread only; other threads keep their locale.
    const locale_t previous = uselocale(cLocale);
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up its argument list, so it works on a copy and the writing call on
    // the original.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (needed > 0) {
        // Leaves room for the terminator that vsnprintf writes; the second resize drops it.
        out.resize(size_t(needed) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(size_t(needed));
    }
    va_end(args);
    uselocale(previous);
    return out;
}

// Thirteen numbers, each followed by a comma, then the face name. With the name last, commas
// inside it stay unambiguous to a reader that takes the numbers off first.
std::u16string FontString(const LOGFONTW& f) {
    std::u16string s;
    for (std::int32_t v : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight}) {
        s += FormatSigned(v);
        s += u',';
    }
    for (std::uint8_t v : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                           f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily}) {
        s += FormatSigned(v);
        s += u',';
    }
    s += FaceNameOf(f);
    return s;
}

// The order is that of values, not of the struct. A default paragraph gives "0/0/0/0/0/2/0/1/0",
// or "0/0/0/0/0/2/0/1" without the last value, and the two have different keys.
std::u16string ParagraphString(const typeParagraph& p, bool withRightToLeft) {
    std::u16string s;
    const std::int32_t values[] = {p.leftIndent,      p.spaceBefore, p.rightIndent,
                                   p.spaceAfter,      p.lineGap,     p.flowCode,
                                   p.firstLineIndent, p.alignment,   p.rightToLeft};
    const size_t count = withRightToLeft ? 9 : 8;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            s += u'/';
        s += FormatSigned(values[i]);
    }
    return s;
}

// "a,,b" yields "a", an empty token, then "b". "a," and "a" both yield "a" and leave text empty,
// so a trailing separator cannot be told from none.
std::u16string PopToken(std::u16string& text, char16_t separator) {
    const size_t at = text.find(separator);
    std::u16string token;
    if (at == std::u16string::npos) {
        token.swap(text);
    } else {
        token = text.substr(0, at);
        text.erase(0, at + 1);
    }
    return token;
}

void CopyFaceName(std::u16string_view name, LOGFONTW& font) {
    // Clearing the whole field first removes the tail of a longer old name and supplies the
    // terminating zero.
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    const size_t n = std::min<size_t>(name.size(), LF_FACESIZE - 1);
    std::copy_n(name.begin(), n, font.lfFaceName);
}

std::u16string FaceNameOf(const LOGFONTW& font) {
    size_t n = 0;
    // The bound ends the scan even when all units of the field are in use and no zero follows.
    while (n < LF_FACESIZE && font.lfFaceName[n])
        ++n;
    return std::u16string(font.lfFaceName, n);
}

} // namespace richtext
