/*
 * Turns named values and nested sections into a flat run of bytes and back. Storing encodes each
 * value at once through Put, and GetBytes then walks m_Order, so entries come out in the order
 * they were first stored. Parse does the reverse: it checks the header, lets Read fill the whole
 * tree, and hands out an object only if all of it was read. After that the Exchange methods pick
 * values out by name and kind through Find. Sections share one error text, kept in the root that
 * m_pRoot points to.
 */
#include "platform/window/core/PropExchange.h"

#include <cmath>
#include <cstring>

namespace wk {
namespace {

constexpr char kMagic[4] = {'Q', 'C', 'P', 'X'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kSectionKind = 7;

// Lowest byte first, whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// Takes the four bytes off the front only on success; with fewer than four left, both the view and
// v stay as they were.
bool TakeU32(std::string_view& in, std::uint32_t& v) {
    if (in.size() < 4)
        return false;
    v = 0;
    // Each byte passes through uint8_t because a negative char would widen to 0xFFFFFFxx and spoil
    // the higher bytes.
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(std::uint8_t(in[size_t(i)])) << (8 * i);
    in.remove_prefix(4);
    return true;
}

std::uint32_t U32Of(const std::string& b) {
    std::string_view v(b);
    std::uint32_t x = 0;
    TakeU32(v, x);
    return x;
}

std::string U32Bytes(std::uint32_t v) {
    std::string s;
    PutU32(s, v);
    return s;
}

// Copies the bit pattern into an integer and shifts it out, so the order of the bytes does not
// depend on the host: 1.0 is 0x3FF0000000000000 and ends in F0 3F.
std::string DoubleBytes(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += char((bits >> (8 * i)) & 0xFF);
    return s;
}

double DoubleOf(const std::string& b) {
    std::uint64_t bits = 0;
    for (size_t i = 0; i < 8 && i < b.size(); ++i)
        bits |= std::uint64_t(std::uint8_t(b[i])) << (8 * i);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Bytes a value of a kind takes (0: a length-prefixed value).
size_t FixedSize(PropExchange::Kind k) {
    switch (k) {
    case PropExchange::Kind::Int:
    case PropExchange::Kind::DWord:
        return 4;
    case PropExchange::Kind::Bool:
        return 1;
    case PropExchange::Kind::Double:
        return 8;
    default:
        return 0;
    }
}

// Must pass before a raw byte is cast to Kind. It lets 1 to 6 through; 7 marks a section and is
// dealt with earlier in Read.
bool IsValueKind(std::uint8_t k) {
    return k >= std::uint8_t(PropExchange::Kind::Int) &&
           k <= std::uint8_t(PropExchange::Kind::Bytes);
}

} // namespace

PropExchange::PropExchange() = default;
PropExchange::~PropExchange() = default;

// The view is passed by value, so stripping the header leaves the caller's view alone. The error
// pointer may be null here, but Read writes through its own without a test, hence the local text.
std::unique_ptr<PropExchange> PropExchange::Parse(std::string_view bytes, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<PropExchange> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (bytes.size() > kMaxBytes)
        return fail("the bag is larger than its maximum");
    if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return fail("the bytes are not a property bag");
    if (std::uint8_t(bytes[4]) != kVersion)
        return fail("the bag has an unknown version");
    bytes.remove_prefix(5);
    auto px = std::make_unique<PropExchange>();
    px->m_bLoading = true;
    // One counter is passed by reference through every level, so the maximum holds for the whole
    // bag and not per section.
    size_t entries = 0;
    std::string why;
    if (!px->Read(bytes, 0, entries, &why))
        return fail(why.c_str());
    return px;
}

// Eats the view to its end. On false the object may be half filled, which is harmless because
// Parse then drops the whole tree.
bool PropExchange::Read(std::string_view& in, int depth, size_t& entries, std::string* error) {
    auto fail = [&](const char* why) {
        *error = why;
        return false;
    };
    if (depth > kMaxDepth)
        return fail("the bag nests sections too deeply");
    while (!in.empty()) {
        if (++entries > kMaxEntries)
            return fail("the bag holds too many entries");
        const std::uint8_t kind = std::uint8_t(in[0]);
        if (in.size() < 2)
            return fail("the bag ends inside an entry");
        const size_t nameLength = std::uint8_t(in[1]);
        in.remove_prefix(2);
        if (in.size() < nameLength)
            return fail("the bag ends inside a name");
        std::string name(in.substr(0, nameLength));
        in.remove_prefix(nameLength);
        // Values and sections share one set of names per level, since m_Order lists bare names;
        // the same name may appear again inside another section.
        if (m_Values.count(name) || m_Sections.count(name))
            return fail("the bag holds a name twice");
        if (kind == kSectionKind) {
            std::uint32_t length = 0;
            // TakeU32 has to run first: it fills length and shortens the view, so the comparison
            // is with the bytes that follow the length.
            if (!TakeU32(in, length) || length > in.size())
                return fail("the bag ends inside a section");
            // The nested Read sees only this slice, so no entry inside a section can reach into
            // the entries behind it.
            std::string_view body = in.substr(0, length);
            in.remove_prefix(length);
            auto section = std::make_unique<PropExchange>();
            section->m_bLoading = true;
            section->m_pRoot = m_pRoot;
            if (!section->Read(body, depth + 1, entries, error))
                return false;
            m_Sections[name] = std::move(section);
            m_Order.push_back(name);
            continue;
        }
        if (!IsValueKind(kind))
            return fail("the bag holds an entry of an unknown kind");
        const Kind k = Kind(kind);
        size_t size = FixedSize(k);
        if (size == 0) {
            std::uint32_t length = 0;
            if (!TakeU32(in, length))
                return fail("the bag ends inside a value");
            if (length > kMaxTextBytes)
                return fail("a value of the bag is larger than its maximum");
            size = length;
        }
        // The check has to come before substr, which would quietly give a shorter string; the
        // Exchange methods count on a fixed-size value having all its bytes.
        if (in.size() < size)
            return fail("the bag ends inside a value");
        m_Values[name] = Value{k, std::string(in.substr(0, size))};
        m_Order.push_back(name);
        in.remove_prefix(size);
    }
    return true;
}

std::string PropExchange::GetBytes() const {
    std::string out(kMagic, 4);
    out += char(kVersion);
    Write(out);
    return out;
}

// An Int named "a" with the value 5 becomes 01 01 61 05 00 00 00: kind, name length, name, number.
void PropExchange::Write(std::string& out) const {
    for (const std::string& name : m_Order) {
        if (auto s = m_Sections.find(name); s != m_Sections.end()) {
            out += char(kSectionKind);
            out += char(name.size());
            out += name;
            // A section's length stands before its entries, so they are written to a string of
            // their own first.
            std::string body;
            s->second->Write(body);
            PutU32(out, std::uint32_t(body.size()));
            out += body;
            continue;
        }
        const Value& v = m_Values.at(name);
        out += char(v.kind);
        out += char(name.size());
        out += name;
        if (FixedSize(v.kind) == 0)
            PutU32(out, std::uint32_t(v.bytes.size()));
        out += v.bytes;
    }
}

// Does not return null. A section made up while loading is kept in m_Sections but not in m_Order,
// so HasSection must be asked before this call to learn whether the bag held it.
PropExchange* PropExchange::GetSection(const std::string& name) {
    auto& slot = m_Sections[name];
    if (!slot) {
        slot = std::make_unique<PropExchange>();
        slot->m_bLoading = m_bLoading;
        slot->m_pRoot = m_pRoot;
        if (!m_bLoading && name.size() <= kMaxNameLength && !m_Values.count(name))
            m_Order.push_back(name);
    }
    return slot.get();
}

bool PropExchange::HasSection(const std::string& name) const {
    return m_Sections.count(name) != 0;
}

bool PropExchange::HasValue(const std::string& name) const {
    return m_Values.count(name) != 0;
}

// Null means missing or of another kind, and the callers then use the default; only the second
// case records an error.
const PropExchange::Value* PropExchange::Find(const std::string& name, Kind kind) {
    auto it = m_Values.find(name);
    if (it == m_Values.end())
        return nullptr;
    if (it->second.kind != kind) {
        SetError("the value \"" + name + "\" has another kind");
        return nullptr;
    }
    return &it->second;
}

void PropExchange::Put(const std::string& name, Kind kind, std::string bytes) {
    // Names longer than a length byte cannot be written; callers use short fixed names.
    if (name.size() > kMaxNameLength || m_Sections.count(name))
        return;
    if (!m_Values.count(name))
        m_Order.push_back(name);
    // Storing a name again replaces the value but keeps its first place in m_Order.
    m_Values[name] = Value{kind, std::move(bytes)};
}

void PropExchange::ExchangeInt(const std::string& name, int& value, int def) {
    if (!m_bLoading)
        return Put(name, Kind::Int, U32Bytes(std::uint32_t(value)));
    const Value* v = Find(name, Kind::Int);
    value = v ? int(U32Of(v->bytes)) : def;
}

void PropExchange::ExchangeBool(const std::string& name, BOOL& value, BOOL def) {
    if (!m_bLoading)
        return Put(name, Kind::Bool, std::string(1, value ? '\1' : '\0'));
    const Value* v = Find(name, Kind::Bool);
    value = v ? (v->bytes[0] != 0 ? TRUE : FALSE) : def;
}

// Goes through the BOOL overload; when storing, b comes back untouched, so value keeps what it
// had.
void PropExchange::ExchangeBool(const std::string& name, bool& value, bool def) {
    BOOL b = value ? TRUE : FALSE;
    ExchangeBool(name, b, def ? TRUE : FALSE);
    value = b != FALSE;
}

void PropExchange::ExchangeDWord(const std::string& name, DWORD& value, DWORD def) {
    if (!m_bLoading)
        return Put(name, Kind::DWord, U32Bytes(value));
    const Value* v = Find(name, Kind::DWord);
    value = v ? U32Of(v->bytes) : def;
}

void PropExchange::ExchangeDouble(const std::string& name, double& value, double def) {
    if (!m_bLoading)
        return Put(name, Kind::Double, DoubleBytes(value));
    const Value* v = Find(name, Kind::Double);
    value = v ? DoubleOf(v->bytes) : def;
}

// A text above the maximum is stored as an empty one, because Read refuses the whole bag over a
// single oversized value.
void PropExchange::ExchangeText(const std::string& name, std::string& value,
                                const std::string& def) {
    if (!m_bLoading)
        return Put(name, Kind::Text, value.size() <= kMaxTextBytes ? value : std::string());
    const Value* v = Find(name, Kind::Text);
    value = v ? v->bytes : def;
}

void PropExchange::ExchangeBytes(const std::string& name, std::string& value) {
    if (!m_bLoading)
        return Put(name, Kind::Bytes, value.size() <= kMaxTextBytes ? value : std::string());
    const Value* v = Find(name, Kind::Bytes);
    value = v ? v->bytes : std::string();
}

bool PropExchange::HasError() const {
    return !m_pRoot->m_Error.empty();
}

// The first reason wins. An empty one is replaced, since HasError tells failure by the text not
// being empty.
void PropExchange::SetError(const std::string& reason) {
    if (m_pRoot->m_Error.empty())
        m_pRoot->m_Error = reason.empty() ? "refused" : reason;
}

const std::string& PropExchange::GetError() const {
    return m_pRoot->m_Error;
}

} // namespace wk
