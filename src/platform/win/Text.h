#pragma once
// Text helpers. Inside the program text is UTF-8 in std::string; UTF-16 appears only at the edges
// that store or count it (compound-file names, property sets, record streams, the hand-over
// record).

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace qc::text {

// Invalid input is replaced by U+FFFD; nothing throws.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view utf32);
// Length in UTF-16 code units of a UTF-8 text (limits that are given in UTF-16 units).
size_t Utf16Length(std::string_view utf8);
bool IsValidUtf8(std::string_view bytes);

// Little-endian UTF-16 bytes and back (odd trailing byte ignored).
std::string Utf8ToUtf16LeBytes(std::string_view utf8);
std::string Utf16LeBytesToUtf8(std::string_view bytes);

// Unicode simple upper-case mapping of one character, and of a whole text.
char32_t ToUpper(char32_t c);
char32_t ToLower(char32_t c);
std::string ToUpper(std::string_view utf8);
std::string ToLower(std::string_view utf8);
// Compares without regard to case (by the upper-case mapping); <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return CompareNoCase(a, b) == 0;
}

// Code pages through iconv: 1252 is the "ANSI" page, 65001 UTF-8, 1200 UTF-16LE, others "CP<n>".
// nullopt when the code page is unknown or the bytes do not convert.
// The iconv name of a code page.
std::string IconvName(unsigned codePage);
std::optional<std::string> CodePageToUtf8(std::string_view bytes, unsigned codePage);
std::optional<std::string> Utf8ToCodePage(std::string_view utf8, unsigned codePage);
// The code page a text read on "Auto" is in: 1200 after a UTF-16LE mark (FF FE, an even number of
// bytes), 65001 after a UTF-8 mark (EF BB BF) or when the bytes are valid UTF-8 beyond ASCII (what
// most tools write, without a mark), else `fallback` (the system's page).
unsigned DetectTextCodePage(std::string_view bytes, unsigned fallback);

// printf into a std::string (the program's narrow formats).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

// ASCII-only helpers for keys and tokens.
std::string_view Trim(std::string_view s);
// The value of a shell-style assignment (KEY=value): one pair of enclosing quotes removed (double
// quotes, and single quotes where `singleQuotes`), then every backslash takes the next character
// as it stands.
std::string ShellValue(std::string_view v, bool singleQuotes);

// Text as XML character data or an attribute value: &, <, >, " and (unless `apostrophe` is off) '
// as named entities (&amp; &lt; &gt; &quot; &apos;) or as numeric ones (&#38; &#60; &#62; &#34;
// &#39;); with `controls`, tab, line feed and carriage return as &#9; &#10; &#13. Every other
// byte as it stands.
struct XmlEscaping {
    bool numeric = false;
    bool apostrophe = true;
    bool controls = false;
};
std::string EscapeXml(std::string_view text, XmlEscaping how = {});

} // namespace qc::text
