/*
 * Converts text between UTF-8, UTF-16, UTF-32 and numbered code pages, with case mapping,
 * comparison, formatting and escaping built around UTF-8 strings. The Unicode functions walk their
 * input one code point at a time through DecodeUtf8 and write UTF-8 through EncodeUtf8, so
 * malformed input turns into U+FFFD instead of stopping them. Code page conversions go through
 * iconv instead and report failure as an empty optional. The one object kept between calls is the
 * locale used for case mapping beyond ASCII.
 */
#include "platform/win/Text.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace qc::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i]; advances i. Invalid or overlong sequences give U+FFFD and
// skip one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    // min is the smallest code point that needs this length; a smaller result means an overlong
    // form. C0 AF decodes to 0x2F, below 0x80, and is rejected.
    char32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0)
        len = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        len = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        len = 4, cp = b0 & 0x07, min = 0x10000;
    else {
        ++i;
        return kReplacement;
    }
    // Checked before the loop so that it cannot index past the end when the last sequence is cut
    // short.
    if (i + size_t(len) > s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Since a rejected sequence advances by one byte, its continuation bytes are then rejected one
    // by one: ED A0 80, an encoded surrogate, gives three U+FFFD.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += size_t(len);
    return cp;
}

// Appends to out, so callers can build a string in one buffer. U+20AC takes the three-byte branch
// and gives E2 82 AC.
void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Created on first use and kept for the life of the process. Having its own locale object keeps
// case mapping independent of what setlocale has chosen.
locale_t Utf8Locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

// All or nothing: an unknown encoding name or input that iconv rejects gives nullopt, and text
// converted up to that point is discarded.
std::optional<std::string> Convert(std::string_view in, const std::string& from,
                                   const std::string& to) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    size_t used = 0;
    bool ok = true;
    while (inLeft > 0) {
        // Worked out afresh on each pass because the resize below may move the buffer. iconv has
        // already advanced inPtr and inLeft, so after E2BIG the conversion resumes where it
        // stopped.
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (r == size_t(-1)) {
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(used);
    return out;
}

} // namespace

// Code pages without a case of their own become names such as CP1252. Whether iconv knows the name
// shows when Convert opens it.
std::string IconvName(unsigned codePage) {
    switch (codePage) {
    case 65001:
        return "UTF-8";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    default:
        return "CP" + std::to_string(codePage);
    }
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp = DecodeUtf8(s, i);
        if (cp >= 0x10000) {
            // A surrogate pair carries the 20 bits left after subtracting 0x10000: U+1F600 leaves
            // 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate joins with a low one right after it; a surrogate without its partner
        // becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        EncodeUtf8(c, out);
    }
    return out;
}

std::u32string Utf8ToUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out += DecodeUtf8(s, i);
    return out;
}

std::string Utf32ToUtf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s)
        EncodeUtf8(c, out);
    return out;
}

// Gives the length Utf8ToUtf16 would produce without building the string; a rejected byte counts
// as one unit there too.
size_t Utf16Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();)
        n += DecodeUtf8(s, i) >= 0x10000 ? 2 : 1;
    return n;
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t before = i;
        char32_t cp = DecodeUtf8(s, i);
        // U+FFFD may also stand in the input itself. It is accepted when three bytes were consumed
        // and they are its own encoding, since a decoding error advances by one.
        if (cp == kReplacement && !(i - before == 3 && s.substr(before, 3) == "\xEF\xBF\xBD"))
            return false;
    }
    return true;
}

unsigned DetectTextCodePage(std::string_view bytes, unsigned fallback) {
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.substr(0, 2) == "\xFF\xFE")
        return 1200;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return 65001;
    // Pure ASCII reads the same in UTF-8 and many code pages, so it gives no evidence and yields
    // the fallback. "caf" followed by C3 A9 gives 65001; followed by a lone E9 it gives the
    // fallback.
    const bool beyondAscii = std::any_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return beyondAscii && IsValidUtf8(bytes) ? 65001 : fallback;
}

// Shifts put the low byte first whatever the host's byte order; no byte order mark is added.
std::string Utf8ToUtf16LeBytes(std::string_view utf8) {
    std::u16string w = Utf8ToUtf16(utf8);
    std::string out;
    out.reserve(w.size() * 2);
    for (char16_t c : w) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

// An odd last byte is dropped, and a leading byte order mark is kept as U+FEFF.
std::string Utf16LeBytesToUtf8(std::string_view bytes) {
    std::u16string w;
    w.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        w += char16_t(static_cast<unsigned char>(bytes[i]) |
                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return Utf16ToUtf8(w);
}

char32_t ToUpper(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    return char32_t(towupper_l(wint_t(c), Utf8Locale()));
}

char32_t ToLower(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return char32_t(towlower_l(wint_t(c), Utf8Locale()));
}

// The result can differ in byte length from the input, as a mapped character may need a longer or
// shorter encoding.
std::string ToUpper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        EncodeUtf8(ToUpper(DecodeUtf8(s, i)), out);
    return out;
}

std::string ToLower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        EncodeUtf8(ToLower(DecodeUtf8(s, i)), out);
    return out;
}

// Orders by upper-cased code point, not by language rules. When one string runs out first it sorts
// first: "ab" against "ABC" gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca = ToUpper(DecodeUtf8(a, i));
        char32_t cb = ToUpper(DecodeUtf8(b, j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

std::optional<std::string> CodePageToUtf8(std::string_view bytes, unsigned codePage) {
    if (codePage == 65001) {
        if (!IsValidUtf8(bytes))
            return std::nullopt;
        return std::string(bytes);
    }
    return Convert(bytes, IconvName(codePage), "UTF-8");
}

std::optional<std::string> Utf8ToCodePage(std::string_view utf8, unsigned codePage) {
    if (codePage == 65001)
        return std::string(utf8);
    return Convert(utf8, "UTF-8", IconvName(codePage));
}

std::string FormatV(const char* format, va_list args) {
    va_list copy;
    // The first vsnprintf uses up args, so the second pass for long text needs its own copy.
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n < 0) {
        out = format;
    } else if (size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else {
        std::vector<char> big(size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        out.assign(big.data(), size_t(n));
    }
    va_end(copy);
    return out;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = FormatV(format, args);
    va_end(args);
    return out;
}

// The result is a view into s, so it is valid only as long as the caller's text.
std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::string ShellValue(std::string_view v, bool singleQuotes) {
    // The size test keeps a lone quote from matching itself as both ends, which would make size()
    // - 2 wrap around.
    if (v.size() >= 2 && (v.front() == '"' || (singleQuotes && v.front() == '\'')) &&
        v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    std::string value;
    for (size_t i = 0; i < v.size(); ++i) {
        // A backslash gives way to the character after it, so a\"b becomes a"b; one at the very
        // end is kept.
        if (v[i] == '\\' && i + 1 < v.size())
            ++i;
        value += v[i];
    }
    return value;
}

std::string EscapeXml(std::string_view text, XmlEscaping how) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte is enough for UTF-8, because bytes of multi-byte characters are 0x80 or
    // above and match no case.
    for (const char c : text) {
        const char* named = nullptr;
        switch (c) {
        case '&':
            named = "&amp;";
            break;
        case '<':
            named = "&lt;";
            break;
        case '>':
            named = "&gt;";
            break;
        case '"':
            named = "&quot;";
            break;
        case '\'':
            named = how.apostrophe ? "&apos;" : nullptr;
            break;
        case '\t':
        case '\n':
        case '\r':
            // Written as references such as &#9; because an XML parser turns literal tabs and line
            // breaks in attribute values into spaces.
            if (how.controls) {
                out += "&#" + std::to_string(int(c)) + ';';
                continue;
            }
            break;
        default:
            break;
        }
        if (!named)
            out += c;
        else if (how.numeric)
            out += "&#" + std::to_string(int(c)) + ';';
        else
            out += named;
    }
    return out;
}

} // namespace qc::text
