/*
 * Turns JSON text into a tree of DescriptionJson values and looks up object fields by name. Parse
 * hands the text to a reader that walks it once with a single cursor: Value picks a method by the
 * first character, and Array and Object call Value again for what they hold. A method that
 * succeeds leaves the cursor just past what it read. The first failure records a message with its
 * position and passes false up through the callers, so Parse gives either a whole tree or nothing.
 */
#include "DescriptionJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace qc::timeline {

// Reads one value by recursive descent, the depth bounded.
class DescriptionJsonReader {
public:
    // Keeps pointers into the text and no copy, so the text must outlive the reader.
    explicit DescriptionJsonReader(std::string_view text)
        : m_pBegin(text.data()), m_p(text.data()), m_pEnd(text.data() + text.size()) {}

    // On failure `out` may be partly filled. `error` may be null and is written only on failure.
    bool Read(DescriptionJson& out, std::string* error) {
        SkipSpace();
        bool ok = Value(out, 0);
        if (ok) {
            SkipSpace();
            if (m_p != m_pEnd)
                ok = Fail("text after the value");
        }
        if (!ok && error)
            *error = m_Error;
        return ok;
    }

private:
    using Kind = DescriptionJson::Kind;

    bool Fail(const char* why) {
        int line = 1, column = 1;
        for (const char* c = m_pBegin; c < m_p; ++c) {
            if (*c == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        m_Error =
            "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
        return false;
    }

    void SkipSpace() {
        while (m_p < m_pEnd && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // Expects space already skipped and `v` freshly made: the null case sets nothing in it and the
    // false case sets only the kind.
    bool Value(DescriptionJson& v, int depth) {
        if (m_p == m_pEnd)
            return Fail("the text ends where a value should be");
        switch (*m_p) {
        case '{':
            // Only containers add to the depth. The outermost is at 1, so kMaxDepth of them may
            // nest before Array or Object refuses, which bounds the recursion on the stack.
            return Object(v, depth + 1);
        case '[':
            return Array(v, depth + 1);
        case '"':
            v.m_Kind = Kind::String;
            return String(v.m_Text);
        case 't':
            v.m_Kind = Kind::Bool;
            v.m_bFlag = true;
            return Word("true");
        case 'f':
            v.m_Kind = Kind::Bool;
            return Word("false");
        case 'n':
            return Word("null");
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
                return Number(v);
            return Fail("no value starts here");
        }
    }

    bool Word(std::string_view word) {
        // substr clamps to what is left, so a text ending in mid-word just compares unequal. Only
        // the prefix is checked: in "truex" the x is left for the caller to refuse.
        if (std::string_view(m_p, std::size_t(m_pEnd - m_p)).substr(0, word.size()) != word)
            return Fail("no value starts here");
        m_p += word.size();
        return true;
    }

    bool Digits() {
        const char* start = m_p;
        while (m_p < m_pEnd && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p > start;
    }

    // Walks the grammar first and converts afterwards, since from_chars alone would also take
    // forms refused here, such as "1." or "inf".
    bool Number(DescriptionJson& v) {
        const char* start = m_p;
        if (*m_p == '-')
            ++m_p;
        // A leading zero stands alone: "012" reads as 0 and the caller then fails on the "1".
        if (m_p < m_pEnd && *m_p == '0')
            ++m_p;
        else if (!Digits())
            return Fail("a number without digits");
        if (m_p < m_pEnd && *m_p == '.') {
            ++m_p;
            if (!Digits())
                return Fail("a number without digits after its point");
        }
        bool smallExponent = false;
        if (m_p < m_pEnd && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_pEnd && (*m_p == '+' || *m_p == '-'))
                smallExponent = *m_p++ == '-';
            if (!Digits())
                return Fail("a number without digits in its exponent");
        }
        v.m_Kind = Kind::Number;
        // Out of range, from_chars leaves its target untouched, so the value is set by hand: 1e400
        // gives HUGE_VAL, -1e400 gives -HUGE_VAL and 1e-400 gives 0.
        const auto read = std::from_chars(start, m_p, v.m_Number);
        if (read.ec == std::errc::result_out_of_range) // too large: infinite; too small: zero
            v.m_Number = smallExponent ? 0.0 : (*start == '-' ? -HUGE_VAL : HUGE_VAL);
        else if (read.ec != std::errc())
            return Fail("a number that cannot be read");
        return true;
    }

    // The lead byte tells the length and each further byte carries six bits: 0x20AC becomes E2 82
    // AC.
    static void PutUtf8(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    bool Hex4(std::uint32_t& c) {
        if (m_pEnd - m_p < 4)
            return Fail("a \\u escape without four hexadecimal digits");
        // from_chars stops at the first character that is no hexadecimal digit, so an end short of
        // four means a bad escape.
        const auto read = std::from_chars(m_p, m_p + 4, c, 16);
        if (read.ptr != m_p + 4)
            return Fail("a \\u escape without four hexadecimal digits");
        m_p += 4;
        return true;
    }

    // m_p on the opening quote.
    bool String(std::string& out) {
        ++m_p;
        out.clear();
        for (;;) {
            // Plain characters are copied a run at a time. The unsigned cast keeps bytes of 0x80
            // and above, as in UTF-8 text, from counting as control characters where char is
            // signed.
            const char* run = m_p;
            while (m_p < m_pEnd && *m_p != '"' && *m_p != '\\' &&
                   static_cast<unsigned char>(*m_p) >= 0x20)
                ++m_p;
            out.append(run, m_p);
            if (m_p == m_pEnd)
                return Fail("a string without its closing quote");
            if (*m_p == '"') {
                ++m_p;
                return true;
            }
            if (*m_p != '\\')
                return Fail("a control character in a string");
            if (++m_p == m_pEnd)
                return Fail("a string without its closing quote");
            const char e = *m_p++;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t c = 0;
                if (!Hex4(c))
                    return false;
                if (c >= 0xD800 && c < 0xDC00 && m_pEnd - m_p >= 6 && m_p[0] == '\\' &&
                    m_p[1] == 'u') {
                    const char* back = m_p;
                    m_p += 2;
                    std::uint32_t low = 0;
                    if (!Hex4(low))
                        return false;
                    if (low >= 0xDC00 && low < 0xE000)
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_p = back; // the next escape stands on its own
                }
                // A surrogate without its partner stands for no character.
                PutUtf8(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
                break;
            }
            default:
                // Steps back so that the reported position is the unknown character itself.
                --m_p;
                return Fail("an unknown escape in a string");
            }
        }
    }

    bool Array(DescriptionJson& v, int depth) {
        if (depth > DescriptionJson::kMaxDepth)
            return Fail("arrays and objects nested too deep");
        v.m_Kind = Kind::Array;
        ++m_p;
        SkipSpace();
        if (m_p < m_pEnd && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            // The item is read in place. Nested reads grow only the item's own list, so the
            // reference to it holds. After a comma a value must follow, so "[1,]" fails in Value.
            v.m_Items.emplace_back();
            SkipSpace();
            if (!Value(v.m_Items.back(), depth))
                return false;
            SkipSpace();
            if (m_p == m_pEnd)
                return Fail("an array without its closing bracket");
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return Fail("items of an array not parted by a comma");
            ++m_p;
        }
    }

    bool Object(DescriptionJson& v, int depth) {
        if (depth > DescriptionJson::kMaxDepth)
            return Fail("arrays and objects nested too deep");
        v.m_Kind = Kind::Object;
        ++m_p;
        SkipSpace();
        if (m_p < m_pEnd && *m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (m_p == m_pEnd || *m_p != '"')
                return Fail("a field without a quoted name");
            // A field is a value that also carries its name, kept apart from m_Text so that a
            // string value doesn't overwrite it. Repeated names are all kept, in the order of the
            // text.
            DescriptionJson& field = v.m_Items.emplace_back();
            if (!String(field.m_Key))
                return false;
            SkipSpace();
            if (m_p == m_pEnd || *m_p != ':')
                return Fail("a field name without a colon");
            ++m_p;
            SkipSpace();
            if (!Value(field, depth))
                return false;
            SkipSpace();
            if (m_p == m_pEnd)
                return Fail("an object without its closing brace");
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return Fail("fields of an object not parted by a comma");
            ++m_p;
        }
    }

    const char* m_pBegin;
    const char* m_p;
    const char* m_pEnd;
    std::string m_Error;
};

std::optional<DescriptionJson> DescriptionJson::Parse(std::string_view text, std::string* error) {
    DescriptionJson v;
    if (!DescriptionJsonReader(text).Read(v, error))
        return std::nullopt;
    return v;
}

// Searches from the back, so the last of repeated names wins: in {"a":1,"a":2} "a" finds 2. Gives
// null for a value that is no object or has no such field. The pointer leads into this value's own
// items and lasts only as long as they do.
const DescriptionJson* DescriptionJson::Find(std::string_view key) const {
    if (m_Kind != Kind::Object)
        return nullptr;
    for (std::size_t i = m_Items.size(); i-- > 0;)
        if (m_Items[i].m_Key == key)
            return &m_Items[i];
    return nullptr;
}

} // namespace qc::timeline
