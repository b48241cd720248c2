#pragma once
// Attribute values of the SVG reader: numbers, coordinates with units, colours, transform lists and
// URL references. Text is read as bytes; nothing here allocates for a number.

#include <cstdint>
#include <string>

#include "formats/svg/SvgTransform.h"

namespace qc::svg {

enum SvgUnit : std::int32_t {
    kSvgUnitUser = 0,
    kSvgUnitPx = 1,
    kSvgUnitPt = 2,
    kSvgUnitPc = 3,
    kSvgUnitMm = 4,
    kSvgUnitCm = 5,
    kSvgUnitIn = 6,
    kSvgUnitPercent = 7,
    kSvgUnitEm = 8,
    kSvgUnitEx = 9,
};

struct SvgCoordinate {
    float value = 0;
    std::int32_t unit = kSvgUnitUser;
};

// Size of the buffer a number is copied into (63 characters and the terminator).
constexpr int kSvgNumberBuffer = 64;

// Copies the number at s (sign, digits, fraction, exponent; an e or E followed by m or x starts a
// unit) into buffer, at most 63 characters, and returns the position behind it.
const char* ScanSvgNumber(const char* s, char* buffer);
// The value of a scanned number; 0 when it has neither integer nor fraction digits.
double SvgNumberValue(const char* buffer);
// A number followed directly by a unit.
SvgCoordinate ParseSvgCoordinate(const char* s);
SvgUnit ParseSvgUnit(const char* s);
// Pixels of a coordinate; percentages are taken of length and added to origin.
float SvgToPixels(const SvgCoordinate& c, float dpi, float fontSize, float origin, float length);

// 0x00RRGGBB; 0x808080 for anything that does not read.
std::uint32_t ParseSvgColor(const char* s);
// The SVG 1.1 colour keywords, compared with case; false when the name is not one.
bool FindSvgColorKeyword(const char* name, std::uint32_t& rgb);
int SvgColorKeywordCount();

// A transform list; functions put in front of the result so far.
SvgTransform ParseSvgTransformList(const char* s);

// The id in "url(#id)" (four characters skipped, an optional '#', up to 63 characters before ')').
std::string ParseSvgUrl(const char* s);
// The id in an `xlink:href` value ("#id"): the same copy from the first character.
std::string ParseSvgHref(const char* s);

// White space of the XML text: space, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsSvgSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool IsSvgDigit(char c) {
    return c >= '0' && c <= '9';
}
// Copies at most maxBytes bytes of s.
std::string SvgCopyLimited(const char* s, std::size_t maxBytes);

} // namespace qc::svg
