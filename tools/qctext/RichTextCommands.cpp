// qctext's commands over the rich-text engine: the key of a text, a styled text described in JSON
// written as the engine's stored form (UTF-16LE), and a stored form read back and printed as JSON.
//
// JSON of a styled text (the fixture of --store; --dump prints the same names, with keys in place
// of indices):
//   {"fonts": [{"height": -48, "width": 0, "escapement": 0, "orientation": 0, "weight": 400,
//               "italic": 0, "underline": 0, "strikeOut": 0, "charSet": 1, "outPrecision": 0,
//               "clipPrecision": 0, "quality": 0, "pitchAndFamily": 0, "face": "Arial"}, ...],
//    "paragraphs": [{"leftIndent": 0, "spaceBefore": 0, "rightIndent": 0, "spaceAfter": 0,
//                    "lineGap": 0, "flowCode": 2, "firstLineIndent": 0, "alignment": 1,
//                    "rightToLeft": 0}, ...],
//    "records": [{"char": "a" | "code": 97, "baseFont": 0, "font": 0, "paragraph": 0,
//                 "bold": 0, ... every stored field by its record name}, ...],
//    "caret": 0, "verticalAlign": 20}
// A record without "font" gets the render font derived from its base font and style.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <variant>

#include "TextCommands.h"
#include "ToolArgs.h"
#include "ToolFiles.h"
#include "model/entities/SystemClipboardTestDoubles.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/KeyboardLayout.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Text.h"

namespace qctext {

namespace {

using richtext::CEditContainer;
using richtext::typeCharProperties;
using richtext::typeParagraph;

// --- a small JSON reader ---

struct Json {
    // A Bool keeps its value in number, 1 or 0, so NumberOf can read it as a Number. A
    // default-made Json is Null.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    // Scans in file order, so the first of two members with the same name wins. A value that is
    // not an object has no members and gives nullptr. The pointer refers into members and holds
    // only while that vector is left unchanged.
    const Json* Find(std::string_view name) const {
        for (const auto& [key, value] : members)
            if (key == name)
                return &value;
        return nullptr;
    }
};

// Recursive descent over a view of the caller's text, which must outlive the reader. m_pos is the
// one piece of shared state: each helper starts at it and leaves it just behind what it accepted.
// After a false result the output may be partly filled.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    // One value must take up the whole text. Blanks may follow it, but "{} x" is refused because
    // m_pos then stops before the end.
    bool Parse(Json& out) {
        if (!Value(out, 0))
            return false;
        Skip();
        return m_pos == m_text.size();
    }

private:
    void Skip() {
        // The cast matters for bytes from 0x80 up: isspace is undefined for a negative char.
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    bool Literal(std::string_view word) {
        // substr shortens itself at the end of the text, so a word cut off there just compares
        // unequal. A mismatch leaves m_pos alone, which lets Value try one word after another.
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }
    // Reads exactly four hex digits, high digit first: "20ac" gives 0x20AC. On a bad digit m_pos
    // stays behind it, so the caller must either fail or put m_pos back.
    bool Hex4(unsigned& value) {
        if (m_pos + 4 > m_text.size())
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // Strings keep \u escapes of lone surrogates as three-byte sequences (CESU-like) so that the
    // code units survive to Utf16Of.
    bool String(std::string& out) {
        // Steps over the opening quote, which the caller has already seen at m_pos.
        ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            // Plain bytes are copied as they are, so UTF-8 passes through whole: no byte of a
            // multi-byte sequence can equal a quote or a backslash.
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const char e = m_text[m_pos++];
            switch (e) {
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'u': {
                unsigned unit = 0;
                if (!Hex4(unit))
                    return false;
                std::u16string units(1, char16_t(unit));
                if (unit >= 0xD800 && unit <= 0xDBFF && m_text.substr(m_pos, 2) == "\\u") {
                    const size_t keep = m_pos;
                    m_pos += 2;
                    unsigned low = 0;
                    // If the second escape is no low surrogate, m_pos goes back to its backslash.
                    // The main loop then reads it as an escape of its own, and the first unit is
                    // stored as a lone surrogate.
                    if (Hex4(low) && low >= 0xDC00 && low <= 0xDFFF)
                        units.push_back(char16_t(low));
                    else
                        m_pos = keep;
                }
                AppendUnits(out, units);
                break;
            }
            default:
                out.push_back(e);
                break;
            }
        }
        return false;
    }
    static void AppendUnits(std::string& out, const std::u16string& units) {
        // A lone surrogate has no valid UTF-8 form, so its three bytes are put together by hand
        // instead of going through the converter. 0xD800 becomes ED A0 80, which Utf16Of turns
        // back into 0xD800.
        if (units.size() == 1 && units[0] >= 0xD800 && units[0] <= 0xDFFF) {
            const unsigned u = units[0];
            out.push_back(char(0xE0 | (u >> 12)));
            out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(char(0x80 | (u & 0x3F)));
            return;
        }
        out += qc::text::Utf16ToUtf8(units);
    }
    // Picks the form of the value from its first byte and calls itself for members and items. The
    // caller passes a fresh Json: Null and the number 0 are left as defaults and not written.
    bool Value(Json& out, int depth) {
        // Bounds the recursion, so very deep nesting ends in false and not in an exhausted stack.
        // The outermost value has depth 0, which makes depth 64 the deepest one read.
        if (depth > 64)
            return false;
        Skip();
        if (m_pos >= m_text.size())
            return false;
        const char c = m_text[m_pos];
        if (c == '{') {
            out.kind = Json::Object;
            ++m_pos;
            Skip();
            // The empty object is dealt with before the loop because the loop insists on a key.
            // That is also why a trailing comma, as in {"a": 1,}, is refused.
            if (m_pos < m_text.size() && m_text[m_pos] == '}')
                return ++m_pos, true;
            while (true) {
                Skip();
                if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                    return false;
                std::string key;
                if (!String(key))
                    return false;
                Skip();
                if (m_pos >= m_text.size() || m_text[m_pos++] != ':')
                    return false;
                Json value;
                if (!Value(value, depth + 1))
                    return false;
                // Duplicate keys are all kept in the order read. Find then returns the first.
                out.members.emplace_back(std::move(key), std::move(value));
                Skip();
                if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                    ++m_pos;
                    continue;
                }
                // After a member without a comma only the closing brace is accepted. It is
                // consumed here, so the parent goes on behind it.
                return m_pos < m_text.size() && m_text[m_pos++] == '}';
            }
        }
        if (c == '[') {
            out.kind = Json::Array;
            ++m_pos;
            Skip();
            if (m_pos < m_text.size() && m_text[m_pos] == ']')
                return ++m_pos, true;
            // Each round needs a value, so "[1,]" fails: the bracket after the comma begins no
            // value, and the number scan at the end of Value comes up empty.
            while (true) {
                Json value;
                if (!Value(value, depth + 1))
                    return false;
                out.items.push_back(std::move(value));
                Skip();
                if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                    ++m_pos;
                    continue;
                }
                return m_pos < m_text.size() && m_text[m_pos++] == ']';
            }
        }
        if (c == '"') {
            out.kind = Json::String;
            return String(out.text);
        }
        if (Literal("true")) {
            out.kind = Json::Bool;
            // Stored as a number too, so a fixture may write true where a field expects 1. For
            // false the default 0 already fits.
            out.number = 1;
            return true;
        }
        if (Literal("false")) {
            out.kind = Json::Bool;
            return true;
        }
        if (Literal("null"))
            return true;
        out.kind = Json::Number;
        // NaN and the two infinities are not standard JSON, but Number writes these very words, so
        // scales printed by a dump can be read again.
        if (Literal("NaN")) {
            out.number = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        if (Literal("Infinity")) {
            out.number = HUGE_VAL;
            return true;
        }
        // Has to be tried before the digit scan, which would take the minus sign alone and then
        // fail to convert it.
        if (Literal("-Infinity")) {
            out.number = -HUGE_VAL;
            return true;
        }
        const size_t start = m_pos;
        while (m_pos < m_text.size() && std::strchr("+-0123456789.eE", m_text[m_pos]))
            ++m_pos;
        // strtod needs a terminated string, which a view into the middle of the text is not, hence
        // the copy.
        const std::string number(m_text.substr(start, m_pos - start));
        if (number.empty())
            return false;
        char* end = nullptr;
        out.number = std::strtod(number.c_str(), &end);
        // The whole run must convert. "1-2" and "1e" pass the character scan, but strtod stops
        // early in both, so they are refused.
        return end && *end == '\0';
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

// UTF-8 (with three-byte encodings of lone surrogates) to UTF-16 code units.
std::u16string Utf16Of(const std::string& text) {
    // Works sequence by sequence, so that surrogates encoded in three bytes can be kept apart from
    // ordinary UTF-8, which goes to the library converter.
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Three-byte sequences are decoded here without a surrogate check. E2 82 AC gives 0x2000 |
        // 0x80 | 0x2C = 0x20AC, and ED A0 80 gives the lone unit 0xD800. The masks also remove the
        // sign extension of a negative char.
        if (c >= 0xE0 && c < 0xF0 && i + 2 < text.size()) {
            const unsigned u = (c & 0x0Fu) << 12 | (unsigned(text[i + 1]) & 0x3Fu) << 6 |
                               (unsigned(text[i + 2]) & 0x3Fu);
            out.push_back(char16_t(u));
            i += 3;
            continue;
        }
        // The length follows from the lead byte alone. A three-byte lead too close to the end also
        // arrives here; substr then takes what is left, and i passes the end, which stops the
        // loop.
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 4;
        out += qc::text::Utf8ToUtf16(text.substr(i, n));
        i += n;
    }
    return out;
}

// The fallback covers both a missing name and a value of another kind: "weight": "700" is a string
// and therefore yields the fallback, while true yields 1.
double NumberOf(const Json& object, std::string_view name, double fallback) {
    const Json* value = object.Find(name);
    return value && (value->kind == Json::Number || value->kind == Json::Bool) ? value->number
                                                                               : fallback;
}

std::int64_t IntOf(const Json& object, std::string_view name, std::int64_t fallback) {
    const double v = NumberOf(object, name, double(fallback));
    // Converting NaN, an infinity or a double beyond the 64-bit range to an integer is undefined,
    // so those yield the fallback. 9e18 lies just below 2^63. What passes is cut towards zero: 2.9
    // becomes 2 and -2.9 becomes -2.
    if (!std::isfinite(v) || std::abs(v) > 9e18)
        return fallback;
    return std::int64_t(v);
}

// --- fonts, paragraphs and records by name ---

LOGFONTW FontFromJson(const Json& j) {
    // Each field left out gets the default shown here, not a value from the engine, so a font
    // entry means the same wherever it stands. As in Win32, a negative height gives the character
    // height and a positive one the cell height. Weight 400 is normal, and charSet 1 is the
    // default character set.
    LOGFONTW f;
    f.lfHeight = std::int32_t(IntOf(j, "height", 0));
    f.lfWidth = std::int32_t(IntOf(j, "width", 0));
    f.lfEscapement = std::int32_t(IntOf(j, "escapement", 0));
    f.lfOrientation = std::int32_t(IntOf(j, "orientation", 0));
    f.lfWeight = std::int32_t(IntOf(j, "weight", 400));
    f.lfItalic = BYTE(IntOf(j, "italic", 0));
    f.lfUnderline = BYTE(IntOf(j, "underline", 0));
    f.lfStrikeOut = BYTE(IntOf(j, "strikeOut", 0));
    f.lfCharSet = BYTE(IntOf(j, "charSet", 1));
    f.lfOutPrecision = BYTE(IntOf(j, "outPrecision", 0));
    f.lfClipPrecision = BYTE(IntOf(j, "clipPrecision", 0));
    f.lfQuality = BYTE(IntOf(j, "quality", 0));
    f.lfPitchAndFamily = BYTE(IntOf(j, "pitchAndFamily", 0));
    const Json* face = j.Find("face");
    // Arial stands in only when "face" is missing. A face that is present but not a string has
    // empty text, and that empty name is what gets copied.
    richtext::CopyFaceName(face ? Utf16Of(face->text) : u"Arial", f);
    return f;
}

typeParagraph ParagraphFromJson(const Json& j) {
    // As with fonts, names left out take fixed defaults and not the engine's current paragraph.
    typeParagraph p;
    p.leftIndent = std::int32_t(IntOf(j, "leftIndent", 0));
    p.spaceBefore = std::int32_t(IntOf(j, "spaceBefore", 0));
    p.rightIndent = std::int32_t(IntOf(j, "rightIndent", 0));
    p.spaceAfter = std::int32_t(IntOf(j, "spaceAfter", 0));
    p.lineGap = std::int32_t(IntOf(j, "lineGap", 0));
    p.flowCode = std::int32_t(IntOf(j, "flowCode", 2));
    p.firstLineIndent = std::int32_t(IntOf(j, "firstLineIndent", 0));
    p.alignment = std::uint8_t(IntOf(j, "alignment", 1));
    p.rightToLeft = std::int32_t(IntOf(j, "rightToLeft", 0));
    return p;
}

// The style fields of a record by name, over the given defaults.
void StyleFromJson(const Json& j, typeCharProperties& r) {
    // The field's present value serves as the fallback, so a name that is not in the object leaves
    // it unchanged. The step through uint32 lets a fixture write -1 as 4294967295 as well.
    auto i32 = [&j](const char* name, std::int32_t& field) {
        field = std::int32_t(std::uint32_t(IntOf(j, name, field)));
    };
    // The unsigned counterpart: here -1 in the fixture becomes 4294967295.
    auto u32 = [&j](const char* name, std::uint32_t& field) {
        field = std::uint32_t(IntOf(j, name, field));
    };
    // A colour travels as one 32-bit word, the same number that RecordJson prints. A double holds
    // each such word exactly.
    auto color = [&j](const char* name, richtext::ColorBytes& field) {
        field = richtext::ColorBytes::FromWord(std::uint32_t(IntOf(j, name, field.Word())));
    };
    i32("bold", r.bold);
    i32("italic", r.italic);
    i32("upperCase", r.upperCase);
    i32("lowerCase", r.lowerCase);
    color("textColor", r.textColor);
    color("backColor", r.backColor);
    i32("letterSpacing", r.letterSpacing);
    i32("baselineShift", r.baselineShift);
    i32("script", r.script);
    // The scales are read as doubles, not through IntOf, so fractions survive, and so do NaN and
    // the infinities.
    r.heightScale = float(NumberOf(j, "heightScale", r.heightScale));
    r.widthScale = float(NumberOf(j, "widthScale", r.widthScale));
    i32("outlineWidth", r.outlineWidth);
    u32("outlineStyle", r.outlineStyle);
    color("outlineColor", r.outlineColor);
    i32("thicken", r.thicken);
    i32("skew", r.skew);
    // Flags are brought to 0 or 1, so a fixture value of 5 is stored as 1. This also normalises
    // flags that came in with the defaults.
    r.bold = r.bold != 0;
    r.italic = r.italic != 0;
    r.upperCase = r.upperCase != 0;
    // The two cases exclude each other and upperCase wins: with both set, lowerCase becomes 0.
    // This must follow the line that normalises upperCase.
    r.lowerCase = r.upperCase ? 0 : r.lowerCase != 0;
}

// --- JSON writing ---

std::string Number(double v) {
    // printf spells NaN and infinities differently from one C library to another, so fixed words
    // are written, the ones JsonReader::Value accepts.
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-Infinity" : "Infinity";
    // Always six decimals: 1 prints as 1.000000 and 0.1234567 as 0.123457, so a value read back
    // can differ in its last digits.
    return richtext::FormatC("%.6f", v);
}

std::string Quoted(const std::u16string& text) {
    std::string out = "\"";
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            out += richtext::FormatC("\\u%04x", unsigned(c));
        }
    }
    return out + "\"";
}

std::string FontJson(std::uint32_t key, const LOGFONTW& f) {
    // The face is added separately through Quoted, since it may hold quotes or characters outside
    // ASCII that a format string would not escape.
    return richtext::FormatC(
               "{\"key\": %u, \"height\": %d, \"width\": %d, \"escapement\": %d, "
               "\"orientation\": %d, \"weight\": %d, \"italic\": %d, \"underline\": %d, "
               "\"strikeOut\": %d, \"charSet\": %d, \"outPrecision\": %d, \"clipPrecision\": %d, "
               "\"quality\": %d, \"pitchAndFamily\": %d, \"face\": ",
               key, f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
               f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
               f.lfQuality, f.lfPitchAndFamily) +
           Quoted(richtext::FaceNameOf(f)) + "}";
}

std::string ParagraphJson(std::uint32_t key, const typeParagraph& p) {
    // The names match those ParagraphFromJson reads. "key" is extra and is ignored there.
    return richtext::FormatC(
        "{\"key\": %u, \"leftIndent\": %d, \"spaceBefore\": %d, \"rightIndent\": %d, "
        "\"spaceAfter\": %d, \"lineGap\": %d, \"flowCode\": %d, \"firstLineIndent\": %d, "
        "\"alignment\": %d, \"rightToLeft\": %d}",
        key, p.leftIndent, p.spaceBefore, p.rightIndent, p.spaceAfter, p.lineGap, p.flowCode,
        p.firstLineIndent, p.alignment, p.rightToLeft);
}

std::string RecordJson(char16_t c, const typeCharProperties& r) {
    // The character is written as its number under "code", so a control character or half of a
    // pair needs no escaping. The references are named baseFontKey, fontKey and paragraphKey,
    // while BuildFromJson looks for "baseFont", "font" and "paragraph" as indices; the keys of a
    // dump are therefore not taken up when it is used as a fixture.
    return richtext::FormatC(
               "{\"code\": %u, \"baseFontKey\": %u, \"bold\": %d, \"italic\": %d, "
               "\"upperCase\": %d, \"lowerCase\": %d, \"fontKey\": %u, \"paragraphKey\": %u, "
               "\"textColor\": %u, \"backColor\": %u, \"letterSpacing\": %d, "
               "\"baselineShift\": %d, \"script\": %d, ",
               unsigned(c), r.baseFontKey, r.bold, r.italic, r.upperCase, r.lowerCase, r.fontKey,
               r.paragraphKey, r.textColor.Word(), r.backColor.Word(), r.letterSpacing,
               r.baselineShift, r.script) +
           "\"heightScale\": " + Number(r.heightScale) +
           ", \"widthScale\": " + Number(r.widthScale) +
           richtext::FormatC(", \"outlineWidth\": %d, \"outlineStyle\": %u, \"outlineColor\": %u, "
                             "\"thicken\": %d, \"skew\": %d}",
                             r.outlineWidth, r.outlineStyle, r.outlineColor.Word(), r.thicken,
                             r.skew);
}

// Prints the engine's state without changing it. Fonts and paragraphs come in the order the
// engine's containers give them, each with the key by which records refer to it.
std::string DumpJson(const CEditContainer& engine) {
    std::string out = "{\"fonts\": [";
    bool first = true;
    for (const auto& [key, font] : engine.Fonts()) {
        out += (first ? "\n  " : ",\n  ") + FontJson(key, font);
        first = false;
    }
    out += "],\n\"paragraphs\": [";
    first = true;
    for (const auto& [key, paragraph] : engine.Paragraphs()) {
        out += (first ? "\n  " : ",\n  ") + ParagraphJson(key, paragraph);
        first = false;
    }
    out += "],\n\"records\": [";
    // GetSourceText and CharAt are read with the same index: character i and record i belong
    // together.
    for (int i = 0; i < engine.GetLength(); ++i)
        out += (i ? ",\n  " : "\n  ") +
               RecordJson(engine.GetSourceText()[size_t(i)], engine.CharAt(i));
    const typeCharProperties& s = engine.CurrentStyle();
    out += richtext::FormatC("],\n\"caret\": %d,\n\"verticalAlign\": %d,\n", engine.m_caretIndex,
                             engine.m_verticalAlign);
    // The two font keys of this block are the engine's own m_curFontKey and m_curBaseFontKey, not
    // the fields of the same purpose inside the style.
    out += richtext::FormatC("\"currentStyle\": {\"upperCase\": %d, \"lowerCase\": %d, "
                             "\"italic\": %d, \"bold\": %d, ",
                             s.upperCase, s.lowerCase, s.italic, s.bold) +
           "\"heightScale\": " + Number(s.heightScale) +
           ", \"widthScale\": " + Number(s.widthScale) +
           richtext::FormatC(", \"letterSpacing\": %d, \"script\": %d, \"fontKey\": %u, "
                             "\"baseFontKey\": %u, \"textColor\": %u, \"backColor\": %u}}\n",
                             s.letterSpacing, s.script, engine.m_curFontKey,
                             engine.m_curBaseFontKey, s.textColor.Word(), s.backColor.Word());
    return out;
}

// Reads a fixture, form or script; false with the reason in error.
bool ReadFile(const std::string& path, std::string& out, std::string& error) {
    return qctools::ReadInputFile(path, out, error);
}

// Builds the engine from a fixture; false with a message when it is not one.
bool BuildFromJson(const Json& fixture, CEditContainer& engine, std::string& error) {
    // This is the one failure, and it comes before the engine is touched. Everything past it falls
    // back to defaults, so a fixture with missing or misnamed lists still builds.
    if (fixture.kind != Json::Object) {
        error = "the fixture is not a JSON object";
        return false;
    }
    // Position is the index a fixture uses, and the value is the key the engine returned for that
    // entry. Both lists must be complete before the records, which refer to them by index.
    std::vector<std::uint32_t> fonts, paragraphs;
    if (const Json* list = fixture.Find("fonts"))
        for (const Json& f : list->items)
            fonts.push_back(engine.AddFont(FontFromJson(f)));
    if (const Json* list = fixture.Find("paragraphs"))
        for (const Json& p : list->items)
            paragraphs.push_back(engine.AddParagraph(ParagraphFromJson(p)));
    auto pick = [](const std::vector<std::uint32_t>& keys, const Json& r, const char* name,
                   std::uint32_t fallback) {
        // A missing name reads as -1. That, any other negative index and one past the end all
        // select the fallback: with two fonts, index 2 does not fail but yields the fallback key.
        const std::int64_t index = IntOf(r, name, -1);
        return index >= 0 && size_t(index) < keys.size() ? keys[size_t(index)] : fallback;
    };
    if (const Json* list = fixture.Find("records")) {
        std::u16string text;
        for (const Json& r : list->items) {
            // Only the first unit of "char" counts, so "ab" gives a. A character outside the
            // 16-bit range needs two records, one for each surrogate. An empty or missing "char"
            // turns to "code", and without that to 32, a space.
            char16_t c = u' ';
            if (const Json* ch = r.Find("char"); ch && !ch->text.empty())
                c = Utf16Of(ch->text)[0];
            else
                c = char16_t(IntOf(r, "code", 32));
            text += c;
        }
        // Sanitizing is done on the whole text at once. The loop below pairs text[i] with
        // items[i], so it depends on the result still having one unit for each record.
        text = richtext::SanitizeText(text);
        for (size_t i = 0; i < list->items.size(); ++i) {
            const Json& r = list->items[i];
            // Each record starts as a copy of the engine's current style. Whatever the fixture
            // leaves out is taken from there.
            typeCharProperties record = engine.CurrentStyle();
            record.baseFontKey = pick(fonts, r, "baseFont", engine.m_curBaseFontKey);
            record.paragraphKey = pick(paragraphs, r, "paragraph", engine.m_curParagraphKey);
            StyleFromJson(r, record);
            // The derived key comes from the base font and the style, so this has to stay below
            // the lines that set both. A "font" with a bad index gets key 0 and is not derived.
            if (r.Find("font"))
                record.fontKey = pick(fonts, r, "font", 0);
            else
                engine.UpdateFontKey(record);
            engine.InsertCharRecord(text[i], record, -1, true);
        }
        // Done once, after the last record is in, and not for each insertion.
        engine.m_text.Rebuild();
    }
    engine.m_verticalAlign = std::int32_t(IntOf(fixture, "verticalAlign", engine.m_verticalAlign));
    // Follows the records because the index refers to the finished text. A fixture without "caret"
    // puts it at the start.
    engine.MoveCaret(int(IntOf(fixture, "caret", 0)), false);
    // Applied last on purpose: the record loop copies the current style for its defaults, so
    // setting it earlier would leak into records that leave fields out.
    if (const Json* style = fixture.Find("currentStyle")) {
        StyleFromJson(*style, engine.CurrentStyle());
        engine.m_curBaseFontKey = pick(fonts, *style, "baseFont", engine.m_curBaseFontKey);
        engine.UpdateFontKey(engine.CurrentStyle());
        // The current font key and font repeat what the style says, so they are refreshed after
        // UpdateFontKey has settled it. DumpJson and StateLine read them from the engine and not
        // from the style.
        engine.m_curFontKey = engine.CurrentStyle().fontKey;
        engine.m_curFont = engine.GetFont(engine.m_curFontKey);
    }
    return true;
}

std::string Utf16LeBytes(const std::u16string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        // Low byte first, whatever the byte order of the host: 0x20AC is written as AC 20. No byte
        // order mark is added.
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    return out;
}

} // namespace

int KeyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // The commands share their exit codes: 2 for bad arguments, 1 when a file cannot be read or
    // written, 0 for success.
    if (args.size() != 1) {
        err << "qctext: key takes one TEXT\n";
        return 2;
    }
    // The hash is taken over UTF-16 units, so the argument is converted from UTF-8 first.
    out << richtext::HashString(Utf16Of(args[0])) << "\n";
    return 0;
}

// Two directions in one command: --store turns a JSON fixture into the stored form, and --dump
// loads a stored form and prints the engine as JSON. Arguments are checked completely before any
// file is opened.
int RichTextCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string store, dump, output;
    bool settings = false, combined = false;
    int first = 0, count = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that ends the line without its value matches none of the branches that need
        // one and is reported as a bad argument.
        const bool hasValue = i + 1 < args.size();
        if (a == "--store" && hasValue)
            store = args[++i];
        else if (a == "--dump" && hasValue)
            dump = args[++i];
        else if (a == "--out" && hasValue)
            output = args[++i];
        else if (a == "--settings")
            settings = true;
        else if (a == "--combined")
            combined = true;
        else if (a == "--range" && hasValue &&
                 std::sscanf(args[++i].c_str(), "%d,%d", &first, &count) == 2)
            continue;
        else {
            // A --range whose value does not scan as two numbers also ends up here. The value has
            // been stepped over by then, but a still refers to the option, so the message names
            // --range.
            err << "qctext: richtext: bad argument \"" << a << "\"\n";
            return 2;
        }
    }
    // Equal emptiness means that neither or both of --store and --dump were given; exactly one is
    // required. --store further needs --out, while a dump goes to the output stream.
    if (store.empty() == dump.empty() || (!store.empty() && output.empty())) {
        err << "qctext: richtext takes --store FIXTURE.json --out FORM or --dump FORM\n";
        return 2;
    }
    CEditContainer engine;
    std::string bytes;
    if (std::string error; !ReadFile(store.empty() ? dump : store, bytes, error)) {
        err << "qctext: " << error << "\n";
        return 1;
    }
    if (!store.empty()) {
        Json fixture;
        // Parse reports no reason, so the message for a syntax error is set beforehand.
        // BuildFromJson replaces it when the JSON is readable but is not a fixture.
        std::string error = "the fixture is not valid JSON";
        if (!JsonReader(bytes).Parse(fixture) || !BuildFromJson(fixture, engine, error)) {
            err << "qctext: " << store << ": " << error << "\n";
            return 2;
        }
        // --combined takes precedence over --settings, and both ignore --range. Without --range
        // the plain form is asked for with 0,0.
        const std::u16string form = combined   ? engine.SaveToStringWithStyle()
                                    : settings ? engine.SaveToString(0, 0, true)
                                               : engine.SaveToString(first, count, false);
        if (std::string error; !qctools::WriteOutputFile(output, Utf16LeBytes(form), error)) {
            err << "qctext: " << error << "\n";
            return 1;
        }
        return 0;
    }
    std::u16string form;
    // Two bytes make one unit, low byte first: AC 20 gives 0x20AC. The casts keep a byte from 0x80
    // up from being sign-extended over the high byte. An odd last byte is left out.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        form.push_back(char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
    engine.LoadFromString(form, false, true);
    out << DumpJson(engine);
    return 0;
}

namespace {

// The layout of every record and of every visual line, as JSON.
std::string LayoutJson(CEditContainer& engine) {
    // Reads positions that RecalcLayout has stored, so it must be called after the layout.
    // RenderCommand does so as its last step.
    std::ostringstream out;
    const RECT extent = engine.m_textExtent;
    out << "{\"textExtent\": [" << extent.left << ", " << extent.top << ", " << extent.right << ", "
        << extent.bottom << "], \"caret\": {\"index\": " << engine.m_caretIndex
        << ", \"x\": " << engine.m_caretX << ", \"y\": " << engine.m_caretY
        << "}, \"lineCount\": " << engine.m_lineCount << ",\n \"records\": [";
    const std::u16string& text = engine.GetSourceText();
    for (int i = 0; i < engine.GetLength(); ++i) {
        const typeCharProperties& r = engine.CharAt(i);
        const RECT cell = engine.GetCharCellRect(i);
        // originY combines the vertical fields: with y 50, raise 0, baselineShift 3 and lineAscent
        // 12 it is 50 + 0 + 3 - 12 = 41. The line list below uses y as the bottom of the line.
        out << (i ? ",\n  " : "\n  ") << "{\"index\": " << i
            << ", \"code\": " << unsigned(text[size_t(i)]) << ", \"x\": " << r.x
            << ", \"y\": " << r.y << ", \"line\": " << r.line << ", \"advance\": " << r.advance
            << ", \"ascent\": " << r.ascent << ", \"lineAscent\": " << r.lineAscent
            << ", \"raise\": " << r.raise
            << ", \"originY\": " << (r.y + r.raise + r.baselineShift - r.lineAscent)
            << ", \"cell\": [" << cell.left << ", " << cell.top << ", " << cell.right << ", "
            << cell.bottom << "], \"wrapState\": " << r.wrapState
            << ", \"effectBits\": " << r.effectBits << "}";
    }
    out << "],\n \"lines\": [";
    bool firstLine = true;
    for (int i = 0; i < engine.GetLength();) {
        int j = i + 1;
        // Neighbouring records with the same line number form one visual line. Line numbers 0, 0,
        // 0, 1, 1 give first 0 with count 3, then first 3 with count 2. A text without records
        // gives an empty list.
        while (j < engine.GetLength() && engine.CharAt(j).line == engine.CharAt(i).line)
            ++j;
        // The first record speaks for the whole line. With y 60, a cell top of 10 and lineAscent
        // 12, the height is 50 and the baseline is at 48.
        const typeCharProperties& r = engine.CharAt(i);
        const std::int32_t top = engine.GetCharCellRect(i).top;
        out << (firstLine ? "\n  " : ",\n  ") << "{\"line\": " << r.line << ", \"first\": " << i
            << ", \"count\": " << (j - i) << ", \"top\": " << top << ", \"bottom\": " << r.y
            << ", \"height\": " << (r.y - top) << ", \"lineAscent\": " << r.lineAscent
            << ", \"baseline\": " << (r.y - r.lineAscent) << "}";
        firstLine = false;
        i = j;
    }
    out << "]}\n";
    return out.str();
}

} // namespace

// Loads a form, lays it out into an image of the given size, scales it if asked, and writes a PNG.
// The steps build on each other: geometry and buffer must be set before the layout, and the layout
// must be done before the zoomed copy takes over the image.
int RenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string form, output;
    int width = 0, height = 0, kerning = 1;
    double zoom = 1.0;
    bool editing = false, dump = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--form" && hasValue)
            form = args[++i];
        else if (a == "--out" && hasValue)
            output = args[++i];
        else if (a == "--size" && hasValue &&
                 std::sscanf(args[++i].c_str(), "%dx%d", &width, &height) == 2)
            continue;
        else if (a == "--kerning" && hasValue && (args[i + 1] == "0" || args[i + 1] == "1"))
            kerning = args[++i] == "1";
        else if (a == "--zoom" && hasValue)
            zoom = std::strtod(args[++i].c_str(), nullptr);
        else if (a == "--editing")
            editing = true;
        else if (a == "--dump-layout")
            dump = true;
        else {
            // A --size that does not scan and a --kerning other than 0 or 1 are reported here as
            // well, under the name of the option.
            err << "qctext: render: bad argument \"" << a << "\"\n";
            return 2;
        }
    }
    // The limit keeps the image within reach: 16384 by 16384 at 32 bits a pixel is already 1 GiB.
    if (form.empty() || output.empty() || width <= 0 || height <= 0 || width > 16384 ||
        height > 16384) {
        err << "qctext: render takes --form FORM --size WxH (1 to 16384) --out X.png\n";
        return 2;
    }
    std::string bytes;
    if (std::string error; !ReadFile(form, bytes, error)) {
        err << "qctext: " << error << "\n";
        return 1;
    }
    CEditContainer engine;
    // Tells the two kinds of input apart by the first byte that is not blank: an opening brace
    // means a JSON fixture, and all else, an empty file included, is read as the UTF-16LE stored
    // form.
    const size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && bytes[start] == '{') {
        Json fixture;
        std::string error = "the fixture is not valid JSON";
        if (!JsonReader(bytes).Parse(fixture) || !BuildFromJson(fixture, engine, error)) {
            err << "qctext: " << form << ": " << error << "\n";
            return 2;
        }
    } else {
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
        engine.LoadFromString(text, false, true);
    }
    engine.m_kerning = kerning;
    // Edit box and design size both equal the picture, so layout coordinates are pixels of the
    // unzoomed image.
    engine.m_rcEdit = RECT{0, 0, width, height};
    engine.m_designWidth = width;
    engine.m_designHeight = height;
    engine.m_editing = editing ? 1 : 0;
    CBufferedImage image;
    if (!image.Create(width, height, 32, true)) {
        err << "qctext: cannot allocate a " << width << "x" << height << " image\n";
        return 1;
    }
    // From here on the engine works on this image. No other call on the unzoomed path draws, so
    // the pixels encoded at the end are those the engine puts there during the layout.
    engine.AttachRenderBuffer(image);
    richtext::LayoutRequest request;
    request.updateCaret = editing ? 1 : 0;
    engine.RecalcLayout(request);

    CBufferedImage* picture = &image;
    CBufferedImage zoomed;
    // The engine may settle on another value than the one given, so the code below asks GetZoom
    // and does not use the argument again.
    engine.SetZoom(zoom);
    if (engine.GetZoom() != 1.0) {
        // Rounds to the nearest pixel, halves away from zero: width 333 at zoom 1.5 is 499.5 and
        // becomes 500. The result is held to the same limit as --size, as a large zoom could
        // exceed it.
        const int zw = int(std::lround(width * engine.GetZoom()));
        const int zh = int(std::lround(height * engine.GetZoom()));
        if (zw <= 0 || zh <= 0 || zw > 16384 || zh > 16384 || !zoomed.Create(zw, zh, 32, true)) {
            err << "qctext: cannot allocate the zoomed image\n";
            return 1;
        }
        auto bitmap = std::make_unique<CBufferedImage>();
        // The pixels move out of image and into a bitmap the engine then owns. After this, image
        // must not be encoded, which is why picture is set to zoomed further down.
        bitmap->MoveFrom(image);
        engine.SetBitmap(std::move(bitmap));
        // The design-size copy of in-place editing scales by the zoom.
        const std::uint8_t wasEditing = engine.m_editing;
        // Both flags are switched on just for this Draw. They are put back before the result is
        // checked, so the failure path leaves them in order too.
        engine.m_editing = 1;
        engine.m_designSizeEditing = true;
        const bool drawn = engine.Draw(zoomed, RECT{0, 0, zw, zh});
        engine.m_editing = wasEditing;
        engine.m_designSizeEditing = false;
        if (!drawn) {
            err << "qctext: the zoomed copy failed\n";
            return 1;
        }
        picture = &zoomed;
    }
    std::vector<std::uint8_t> png;
    // The stride is passed along with the width, as a row in memory may be longer than its pixels.
    if (!imgkit::EncodePng(picture->Pixels(), picture->Width(), picture->Height(),
                           picture->Stride(), png)) {
        err << "qctext: cannot encode the picture\n";
        return 1;
    }
    if (std::string error; !qctools::WriteOutputFile(
            output, {reinterpret_cast<const char*>(png.data()), png.size()}, error)) {
        err << "qctext: " << error << "\n";
        return 1;
    }
    // Printed only once the picture has been written, so a failed run gives no layout. The numbers
    // come from the single layout at design size, also when the picture is zoomed.
    if (dump)
        out << LayoutJson(engine);
    return 0;
}

namespace {

// The scripted keyboard of edit-script: held keys, and per key (plain or with AltGr) the
// characters it gives or the accent of a dead key.
class CScriptKeyboard : public richtext::IKeyboardLayout {
public:
    // Indexed by virtual key; the high bit, 0x80, means held down, as in the Win32 key state
    // array. All keys start released.
    std::uint8_t states[256]{};
    // The lookup key is the virtual key and whether AltGr is held. The value is the characters it
    // gives and whether it is a dead key.
    std::map<std::pair<unsigned, bool>, std::pair<std::u16string, bool>> keys;
    std::uint16_t language = 0x0409;
    void GetKeyboardState(std::uint8_t out[256]) const override {
        std::copy(states, states + 256, out);
    }
    int ToUnicode(unsigned vk, unsigned, const std::uint8_t s[256], char16_t* out,
                  int size) override {
        // Windows reports AltGr as Ctrl and Alt together, so both must be down. Shift plays no
        // part: a key gives the same characters with or without it.
        const bool altGr = (s[richtext::kVkControl] & 0x80) && (s[richtext::kVkMenu] & 0x80);
        auto it = keys.find({vk, altGr});
        if (it == keys.end())
            return 0;
        // Copies no more than the caller's buffer takes, and the returned count is that of the
        // copied units.
        const int n = std::min<int>(size, int(it->second.first.size()));
        std::copy_n(it->second.first.begin(), n, out);
        // Follows the Win32 convention that a negative result marks a dead key, with the accent in
        // the buffer.
        return it->second.second ? -n : n;
    }
    std::uint16_t Language() const override { return language; }
};

// Tries three readings in turn: a key name in any letter case, a single letter or digit, then a
// number. Gives -1 when none fits, which EditScriptCommand checks before it uses the result.
int VirtualKeyOf(const std::string& name) {
    static const std::map<std::string, int> names = {
        {"back", 0x08}, {"tab", 0x09},    {"return", 0x0D}, {"enter", 0x0D}, {"escape", 0x1B},
        {"end", 0x23},  {"home", 0x24},   {"left", 0x25},   {"up", 0x26},    {"right", 0x27},
        {"down", 0x28}, {"insert", 0x2D}, {"delete", 0x2E}, {"[", 0xDB},     {"]", 0xDD}};
    std::string lower;
    for (char c : name)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (auto it = names.find(lower); it != names.end())
        return it->second;
    // Windows uses the upper-case ASCII codes as virtual keys for letters and digits, so "a" gives
    // 0x41. A lone "5" is therefore the digit key 0x35, not key number 5.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::toupper(static_cast<unsigned char>(name[0]));
    char* end = nullptr;
    // Base 0 takes decimal as well as 0x notation: "112" and "0x70" name the same key. Trailing
    // characters or a value above 255 give -1.
    const long v = std::strtol(name.c_str(), &end, 0);
    return end && *end == 0 && v >= 0 && v < 256 ? int(v) : -1;
}

// Characters of the text a state line shows; a longer text is shown cut, with its length.
constexpr std::size_t kMaxStateTextUnits = 1000;
// Steps one script may take (each character of a "char" line counts as one): every step lays the
// text out again, so scripts of 50,000 pastes or 10 MB of typing ran for hours.
constexpr std::size_t kMaxScriptSteps = 5000;

std::string StateLine(const CEditContainer& engine) {
    std::ostringstream line;
    const std::u16string& text = engine.GetSourceText();
    if (text.size() <= kMaxStateTextUnits)
        line << "text=" << Quoted(text);
    else
        line << "text=" << Quoted(text.substr(0, kMaxStateTextUnits)) << "... (" << text.size()
             << " units)";
    line << " caret=" << engine.m_caretIndex << " anchor=" << engine.m_selAnchor
         << " affinity=" << engine.m_caretAtLineEnd << " selection=";
    // Prints the first marked index and the number of marked characters: marks at 2, 3 and 4 give
    // "2,3". With no mark it is "-1,0".
    int first = -1, count = 0;
    for (int i = 0; i < engine.GetLength(); ++i)
        if (engine.CharAt(i).selected) {
            first = first < 0 ? i : first;
            ++count;
        }
    line << first << "," << count;
    const LOGFONTW font = engine.GetFont(engine.m_curFontKey);
    // Bold and italic come from the current style, but underline is read from the current font,
    // where it is kept.
    line << " style=" << (engine.m_curStyle.bold ? "B" : "-")
         << (engine.m_curStyle.italic ? "I" : "-") << (font.lfUnderline ? "U" : "-")
         << " align=" << int(engine.m_curParagraph.alignment);
    return line.str();
}

} // namespace

int EditScriptCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string script, form, layout = "us";
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--form" && hasValue)
            form = args[++i];
        else if (args[i] == "--layout" && hasValue)
            layout = args[++i];
        else if (script.empty() && args[i].rfind("--", 0) != 0)
            script = args[i];
        else {
            // The first word without leading dashes is the script; a second one, or an unknown
            // option, is refused here.
            err << "qctext: edit-script: bad argument \"" << args[i] << "\"\n";
            return 2;
        }
    }
    if (script.empty() || (layout != "us" && layout != "cz")) {
        err << "qctext: edit-script takes SCRIPT [--form START] [--layout us|cz]\n";
        return 2;
    }
    std::string bytes;
    if (std::string error; !ReadFile(script, bytes, error)) {
        err << "qctext: " << error << "\n";
        return 1;
    }
    {
        // The steps are counted before anything runs, so a script that is too long prints no state
        // at all. "char abc" counts three and "key a" one; blank and comment lines count one each
        // as well. Counting stops as soon as the limit is passed.
        std::size_t steps = 0;
        std::istringstream lines(bytes);
        for (std::string line; std::getline(lines, line) && steps <= kMaxScriptSteps;)
            steps += line.rfind("char ", 0) == 0 ? Utf16Of(line.substr(5)).size() : 1;
        if (steps > kMaxScriptSteps) {
            err << "qctext: " << script << ": more than " << kMaxScriptSteps
                << " steps (characters of \"char\" lines count one each)\n";
            return 2;
        }
    }
    // The services below capture keyboard, clock and clipboard by reference. They must therefore
    // stay alive until the saved services are back in place.
    CScriptKeyboard keyboard;
    // The layout option changes nothing but the reported language, 0x0405 for Czech and 0x0409 for
    // US English. The key table is the same for both, and a script adds national characters with
    // "map" and "dead".
    keyboard.language = layout == "cz" ? 0x0405 : 0x0409;
    for (char c = 'A'; c <= 'Z'; ++c)
        keyboard.keys[{unsigned(c), false}] = {std::u16string(1, char16_t(c - 'A' + 'a')), false};
    for (char c = '0'; c <= '9'; ++c)
        keyboard.keys[{unsigned(c), false}] = {std::u16string(1, char16_t(c)), false};
    keyboard.keys[{0x20, false}] = {u" ", false};
    // Time moves only through "clock" lines, so anything that depends on intervals gives the same
    // result in each run.
    std::int64_t clock = 0;
    auto clipboard = std::make_shared<CRecordingClipboard>();
    // The services are global to the engine library. Each return after they are replaced has to
    // put this copy back, or later code would call into locals that are gone.
    const richtext::RichTextServices saved = richtext::GetRichTextServices();
    richtext::RichTextServices services = saved;
    services.Keyboard = [&keyboard] { return static_cast<richtext::IKeyboardLayout*>(&keyboard); };
    services.Clock = [&clock] { return clock; };
    services.Clipboard = [&clipboard] { return static_cast<IClipboard*>(clipboard.get()); };
    services.ClipboardFormat = [&clipboard] {
        return clipboard->RegisterFormat(richtext::kEditContainerType);
    };
    // Installed before the engine is made, so that it meets the scripted services from its first
    // call on.
    richtext::SetRichTextServices(services);
    CEditContainer engine;
    engine.RegisterTextClipboardFormat();
    if (!form.empty()) {
        std::string formBytes;
        if (std::string error; !ReadFile(form, formBytes, error)) {
            // This early return needs its own restore, as the one at the end of the function is
            // not reached.
            richtext::SetRichTextServices(saved);
            err << "qctext: " << error << "\n";
            return 1;
        }
        std::u16string text;
        for (size_t i = 0; i + 1 < formBytes.size(); i += 2)
            text.push_back(
                char16_t(std::uint8_t(formBytes[i]) | std::uint8_t(formBytes[i + 1]) << 8));
        engine.LoadFromString(text, false, true);
    } else {
        // Without a start form the text is empty, and a font of fixed size gives it a defined
        // starting style.
        LOGFONTW font{};
        font.lfHeight = -40;
        font.lfWeight = 400;
        font.lfCharSet = 1;
        richtext::CopyFaceName(u"Liberation Mono", font);
        engine.SetFont(font, -1, false);
    }
    engine.m_rcEdit = RECT{0, 0, 400, 400};
    engine.m_designWidth = engine.m_designHeight = 400;
    engine.SetRect(0, 0, 400, 400);
    // Editing is already on when the start line is printed, so a script can send keys at once.
    engine.BeginTextEditing();
    out << "start: " << StateLine(engine) << "\n";
    std::istringstream lines(bytes);
    std::string line;
    int number = 0, status = 0;
    while (std::getline(lines, line)) {
        // Skipped lines are counted too, so the printed numbers match the lines of the script
        // file.
        ++number;
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb) || verb[0] == '#')
            continue;
        std::vector<std::string> w;
        for (std::string x; words >> x;)
            w.push_back(x);
        auto has = [&](const char* flag) { return std::find(w.begin(), w.end(), flag) != w.end(); };
        // w splits at blanks, while rest keeps the line as written after one separating space.
        // "char  a" with two spaces therefore types a space and then a.
        std::string rest = line.substr(line.find(verb) + verb.size());
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        // Stays "-" for verbs that have no result of their own, such as "clock" or "select".
        std::string result = "-";
        bool ok = true;
        // Each branch also checks that it has its words. A known verb with too few of them falls
        // through to the last else and counts as unreadable.
        if (verb == "key" && !w.empty() && VirtualKeyOf(w[0]) >= 0) {
            const bool altGr = has("altgr");
            // "altgr" holds Ctrl and Alt together, the combination CScriptKeyboard::ToUnicode
            // looks for.
            keyboard.states[richtext::kVkControl] = has("ctrl") || altGr ? 0x80 : 0;
            keyboard.states[richtext::kVkShift] = has("shift") ? 0x80 : 0;
            keyboard.states[richtext::kVkMenu] = has("alt") || altGr ? 0x80 : 0;
            result = std::to_string(engine.OnKeyDown(unsigned(VirtualKeyOf(w[0])), 1, 0));
            // The modifiers are released after each key line, so none of them carries over to the
            // next step.
            keyboard.states[richtext::kVkControl] = keyboard.states[richtext::kVkShift] =
                keyboard.states[richtext::kVkMenu] = 0;
        } else if ((verb == "map" || verb == "dead") && w.size() >= 2 && VirtualKeyOf(w[0]) >= 0) {
            // "map 2 x" sets the plain key and "map 2 altgr x" the one with AltGr. The last word
            // is always what the key gives, and a later line for the same key replaces the earlier
            // one.
            const bool altGr = w.size() >= 3 && w[1] == "altgr";
            keyboard.keys[{unsigned(VirtualKeyOf(w[0])), altGr}] = {Utf16Of(w.back()),
                                                                    verb == "dead"};
        } else if (verb == "char" && !rest.empty()) {
            int last = 0;
            for (char16_t c : Utf16Of(rest)) {
                // One spare key is given each unit in turn and pressed, so any character can be
                // typed without a mapping of its own. The printed result is that of the last
                // press.
                keyboard.keys[{0xE8, false}] = {std::u16string(1, c), false};
                last = engine.OnKeyDown(0xE8, 1, 0);
            }
            result = std::to_string(last);
        } else if ((verb == "down" || verb == "move" || verb == "double") && w.size() >= 2) {
            const POINT p{std::atoi(w[0].c_str()), std::atoi(w[1].c_str())};
            keyboard.states[richtext::kVkShift] = has("shift") ? 0x80 : 0;
            // "down" and "move" leave the left button held, so each move counts as a drag until
            // "up" or "double" releases it.
            keyboard.states[richtext::kVkLButton] = verb == "double" ? 0 : 0x80;
            const bool r = verb == "down"   ? engine.OnLButtonDown(0, p)
                           : verb == "move" ? engine.OnMouseMove(0, p)
                                            : engine.SelectWordAt(p, true);
            keyboard.states[richtext::kVkShift] = 0;
            result = r ? "1" : "0";
        } else if (verb == "up") {
            // Released before the call, so an engine that asks for the key state sees the button
            // up.
            keyboard.states[richtext::kVkLButton] = 0;
            result = engine.OnLButtonUp() ? "1" : "0";
        } else if (verb == "clip-text") {
            // Removes all formats first. Otherwise rich text from an earlier copy would still lie
            // beside the new plain text.
            clipboard->data.clear();
            const std::u16string text = Utf16Of(rest);
            clipboard->data[IClipboard::kUnicodeText] = Utf16LeBytes(text);
        } else if (verb == "clip-refuse") {
            // No verb sets this back.
            clipboard->refuseOpen = true;
        } else if (verb == "clock" && !w.empty()) {
            // Adds to the clock: two lines "clock 500" bring it to 1000.
            clock += std::atoll(w[0].c_str());
        } else if (verb == "select" && w.size() >= 2) {
            // Only the text's own characters are marked, whatever range the script names.
            engine.ClearSelection();
            // The end is exclusive and both ends are clamped. With five characters, "select 3 999"
            // marks 3 and 4. If the start is not below the end, the old selection is still cleared
            // and nothing is marked.
            const long long length = engine.GetLength();
            const long long from = std::clamp<long long>(std::atoll(w[0].c_str()), 0, length);
            const long long to = std::clamp<long long>(std::atoll(w[1].c_str()), 0, length);
            for (long long i = from; i < to; ++i)
                engine.CharAt(int(i)).selected = 1;
        } else if (verb == "caret" && !w.empty()) {
            engine.MoveCaret(0, std::atoi(w[0].c_str()), false);
        } else if (verb == "editing" && !w.empty()) {
            if (w[0] == "0")
                engine.EndTextEditing();
            else
                engine.BeginTextEditing();
        } else {
            ok = false;
        }
        if (!ok) {
            // The script ends at the first line it cannot read. The states printed so far stay,
            // and the status is returned only after the services are restored.
            err << "qctext: " << script << ":" << number << ": cannot read \"" << line << "\"\n";
            status = 2;
            break;
        }
        out << number << " " << verb << ": result=" << result << " " << StateLine(engine) << "\n";
    }
    richtext::SetRichTextServices(saved);
    return status;
}

// Loads either kind of form, with the same test for an opening brace as RenderCommand, but hands
// the reason back in error and does not print it.
bool LoadFormInto(const std::string& path, CEditContainer& engine, std::string& error) {
    std::string bytes;
    if (!ReadFile(path, bytes, error))
        return false;
    const size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && bytes[start] == '{') {
        Json fixture;
        // Set beforehand for a syntax error, since Parse gives no reason, and already with the
        // path.
        error = path + ": the fixture is not valid JSON";
        if (!JsonReader(bytes).Parse(fixture) || !BuildFromJson(fixture, engine, error)) {
            // A message from BuildFromJson carries no path, so it is added then; one that already
            // starts with the path is left as it is.
            if (error.rfind(path, 0) != 0)
                error = path + ": " + error;
            return false;
        }
        return true;
    }
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
    engine.LoadFromString(text, false, true);
    return true;
}

} // namespace qctext
