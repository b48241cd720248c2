/*
 * Builds JSON text by appending to one string, with no tree in between. Each value and key goes
 * through Separate(), which places the comma from two pieces of state: a stack with one flag per
 * open bracket, and a flag set between a key and its value. Calls must nest and alternate as JSON
 * itself does, since nothing here checks them.
 */
#include "ui/automation/JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace qc::ui {
namespace {

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char ch : text) {
        // Without the cast a byte of a UTF-8 sequence could be negative where char is signed, pass
        // the test for c < 0x20 and be escaped as a control character.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

} // namespace

void CJsonWriter::Separate() {
    // The key has already placed the comma, so its value takes none. In {"a":1,"b":2} key b finds
    // the flag set by a and writes the comma, then 2 follows bare.
    if (m_AfterKey) {
        m_AfterKey = false;
        return;
    }
    if (!m_HasElement.empty()) {
        if (m_HasElement.back())
            m_Out += ',';
        m_HasElement.back() = true;
    }
}

CJsonWriter& CJsonWriter::BeginObject() {
    // Must run before the push: the comma belongs to the enclosing bracket's flag, not to the new
    // one.
    Separate();
    m_Out += '{';
    m_HasElement.push_back(false);
    return *this;
}

CJsonWriter& CJsonWriter::EndObject() {
    m_Out += '}';
    if (!m_HasElement.empty())
        m_HasElement.pop_back();
    return *this;
}

CJsonWriter& CJsonWriter::BeginArray() {
    Separate();
    m_Out += '[';
    m_HasElement.push_back(false);
    return *this;
}

CJsonWriter& CJsonWriter::EndArray() {
    m_Out += ']';
    if (!m_HasElement.empty())
        m_HasElement.pop_back();
    return *this;
}

CJsonWriter& CJsonWriter::Key(std::string_view key) {
    Separate();
    AppendQuoted(m_Out, key);
    m_Out += ':';
    m_AfterKey = true;
    return *this;
}

CJsonWriter& CJsonWriter::String(std::string_view text) {
    Separate();
    AppendQuoted(m_Out, text);
    return *this;
}

CJsonWriter& CJsonWriter::Bool(bool value) {
    Separate();
    m_Out += value ? "true" : "false";
    return *this;
}

CJsonWriter& CJsonWriter::Double(double value) {
    // Null() calls Separate() itself, so this returns before the call below, or a stray comma
    // would be written.
    if (!std::isfinite(value))
        return Null();
    Separate();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", value);
    m_Out += buf;
    return *this;
}

CJsonWriter& CJsonWriter::Fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return Null();
    Separate();
    // Room for the longest double: a sign, 309 digits, a point and the closing NUL take 312 bytes,
    // which leaves 40 decimals before snprintf cuts the text.
    char buf[352];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    m_Out += buf;
    return *this;
}

CJsonWriter& CJsonWriter::Null() {
    Separate();
    m_Out += "null";
    return *this;
}

CJsonWriter& CJsonWriter::Rect(const RECT& r) {
    return Array([&] { Int(r.left).Int(r.top).Int(r.right).Int(r.bottom); });
}

CJsonWriter& CJsonWriter::Raw(std::string_view json) {
    Separate();
    m_Out += json;
    return *this;
}

std::string CJsonWriter::Take() {
    m_HasElement.clear();
    m_AfterKey = false;
    return std::move(m_Out);
}

std::string JsonQuote(std::string_view text) {
    std::string out;
    AppendQuoted(out, text);
    return out;
}

std::string AutomationOk() {
    return "{\"ok\":true}";
}

std::string AutomationError(std::string_view message) {
    CJsonWriter w;
    w.BeginObject().Bool("ok", false).String("error", message).EndObject();
    return w.Take();
}

} // namespace qc::ui
