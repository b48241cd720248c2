/*
 * Reads and writes OLE property sets held in a stream. Opening a set reads the whole stream,
 * parses the section with the wanted FMTID into properties sorted by id, and keeps the other
 * sections as raw bytes so that they go back unchanged. Later reads and writes work on that copy
 * in memory, and a running byte count refuses a write that would make the set too large. Changes
 * reach the stream on Commit, or at destruction if still pending, when the whole stream is
 * rebuilt. The size helpers and the serialisers must therefore agree byte for byte.
 */
#include "platform/compound_file/PropertySet.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace cfb {
namespace {

// Names stored under this code page are UTF-16, counted in 16-bit units and padded to four bytes.
// SerializeSection writes this code page whatever the section was read with.
constexpr WORD kCodePageUnicode = 1200;
constexpr std::size_t kMaxReadBytes = 64u << 20; // a property-set stream read whole
const FMTID kSummaryInformation = *GuidFromString("{F29F85E0-4FF9-1068-AB91-08002B27B3D9}");
const FMTID kDocSummaryInformation = *GuidFromString("{D5CDD502-2E9C-101B-9397-08002B2CF9AE}");
const FMTID kUserDefinedProperties = *GuidFromString("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}");

// Each byte is widened to 32 bits unsigned before the shift. Shifted as an int, a top byte of 0x80
// or more would run into the sign bit.
std::uint32_t Get32(const BYTE* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint16_t Get16(const BYTE* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
void Put32(std::vector<BYTE>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(v >> (8 * i)));
}
void Put16(std::vector<BYTE>& out, std::uint16_t v) {
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}
// Pads by the length of the whole buffer, so the buffer itself has to start on a four-byte
// boundary. Each blob in SerializeSection is built in its own vector for that reason.
void Pad4(std::vector<BYTE>& out) {
    while (out.size() % 4)
        out.push_back(0);
}

// Element size of the vector and array types handled, 0 for others.
std::size_t ElementSize(VARTYPE vt) {
    // The four high bits must be exactly one of the two flags, so a type with both, or with a
    // further flag, gives 0. ParseValue then keeps such a value as raw bytes.
    if ((vt & 0xF000) != VT_VECTOR && (vt & 0xF000) != VT_ARRAY)
        return 0;
    switch (vt & 0x0FFF) {
    case VT_UI1:
    case VT_I1:
        return 1;
    case VT_I4:
    case VT_UI4:
        return 4;
    case VT_R8:
    case VT_UI8:
        return 8;
    default:
        return 0;
    }
}

// An array's header after its type: the element type, one dimension, its size and first index.
constexpr std::size_t kArrayHeaderBytes = 16;

// The byte count of a plain number type, or 0 for a type that is not one. Callers use the 0 to
// move on to strings, vectors and arrays, so a type added here is at once parsed, measured and
// written as a scalar.
std::size_t ScalarSize(VARTYPE vt) {
    switch (vt) {
    case VT_UI1:
    case VT_I1:
        return 1;
    case VT_I2:
        return 2;
    case VT_I4:
    case VT_UI4:
        return 4;
    case VT_R8:
    case VT_I8:
    case VT_UI8:
        return 8;
    default:
        return 0;
    }
}

// The name is empty for a property the dictionary does not list. Such a property can be enumerated
// but not found by name.
struct Property {
    PROPID id = 0;
    std::u16string name;
    PROPVARIANT value;
};

// One section: its properties (without dictionary and code page) in id order.
struct Section {
    std::vector<Property> properties;
};

// A typed value at p with avail bytes up to the next property; false when it does not fit.
bool ParseValue(const BYTE* p, std::size_t avail, PROPVARIANT* v) {
    // The value passed in must be fresh, since text is appended to it. Two bytes of type and two
    // of padding come first, so every form needs at least four bytes.
    if (avail < 4)
        return false;
    v->vt = Get16(p);
    if (const std::size_t n = ScalarSize(v->vt)) {
        if (avail < 4 + n)
            return false;
        std::memcpy(&v->bits, p + 4, n); // little-endian host
        return true;
    }
    if (v->vt == VT_LPWSTR) {
        if (avail < 8)
            return false;
        // The count is held in 64 bits so that doubling it cannot wrap. With 0x80000000 units a
        // 32-bit product would be 0 and pass the check.
        const std::uint64_t units = Get32(p + 4);
        if (units * 2 > avail - 8)
            return false;
        for (std::uint64_t i = 0; i < units; ++i) {
            // The stored count includes the terminator, so the text ends at the first zero. Units
            // after it are dropped, and a string without a terminator is still accepted.
            const char16_t c = char16_t(Get16(p + 8 + 2 * i));
            if (c == 0)
                break;
            v->text.push_back(c);
        }
        return true;
    }
    if (const std::size_t size = ElementSize(v->vt); size && (v->vt & VT_VECTOR)) {
        if (avail < 8)
            return false;
        v->count = Get32(p + 4);
        // The product is taken in 64 bits for the same reason as for strings. For example, 3
        // elements of 8 bytes need 24 bytes after the 8 of type and count, so avail must be at
        // least 32.
        if (std::uint64_t(v->count) * size > avail - 8)
            return false;
        v->elements.assign(p + 8, p + 8 + std::size_t(v->count) * size);
        return true;
    }
    // Arrays of one dimension from index 0 are read; others keep their bytes.
    if (const std::size_t size = ElementSize(v->vt); size && avail >= 4 + kArrayHeaderBytes &&
                                                     Get32(p + 4) == (v->vt & 0x0FFFu) &&
                                                     Get32(p + 8) == 1 && Get32(p + 16) == 0) {
        v->count = Get32(p + 12);
        if (std::uint64_t(v->count) * size > avail - 4 - kArrayHeaderBytes)
            return false;
        const BYTE* first = p + 4 + kArrayHeaderBytes;
        v->elements.assign(first, first + std::size_t(v->count) * size);
        return true;
    }
    // A type not handled above is kept whole, its type field included, and SerializeValue writes
    // it back as it stands. The bytes run to the end of avail, so the caller has to stop avail at
    // the next property.
    v->raw.assign(p, p + avail);
    return true;
}

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
std::size_t Round4(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

// What SerializeValue writes for a value, and a dictionary entry for a name.
std::size_t ValueBytes(const PROPVARIANT& v) {
    // The tests follow the order of SerializeValue, and a change to one needs the same change in
    // the other, or the size limit is checked against a wrong total. The text "abc" takes 8 +
    // Round4(8) = 16 bytes, and "ab" takes 8 + Round4(6) = 16 as well.
    if (!v.raw.empty())
        return Round4(v.raw.size());
    if (const std::size_t n = ScalarSize(v.vt))
        return 4 + Round4(n);
    if (v.vt == VT_LPWSTR)
        return 8 + Round4((v.text.size() + 1) * 2);
    if (const std::size_t size = ElementSize(v.vt))
        return (v.vt & VT_ARRAY ? 4 + kArrayHeaderBytes : 8) + Round4(std::size_t(v.count) * size);
    return 4;
}
// Id and length take 8 bytes, then come the UTF-16 units with a terminator, padded.
// SerializeSection writes dictionary entries in this same layout.
std::size_t NameBytes(const std::u16string& name) {
    return 8 + Round4((name.size() + 1) * 2);
}

void SerializeValue(const PROPVARIANT& v, std::vector<BYTE>& out) {
    // Raw bytes already begin with their own type field, so they are copied before any type is
    // written.
    if (!v.raw.empty()) {
        out.insert(out.end(), v.raw.begin(), v.raw.end());
        Pad4(out);
        return;
    }
    Put16(out, v.vt);
    Put16(out, 0);
    if (const std::size_t n = ScalarSize(v.vt)) {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(BYTE(v.bits >> (8 * i)));
    } else if (v.vt == VT_LPWSTR) {
        Put32(out, std::uint32_t(v.text.size() + 1));
        for (char16_t c : v.text)
            Put16(out, c);
        Put16(out, 0);
    } else if (ElementSize(v.vt)) {
        if (v.vt & VT_ARRAY) {
            Put32(out, v.vt & 0x0FFFu);
            Put32(out, 1);
            Put32(out, v.count);
            Put32(out, 0);
        } else {
            Put32(out, v.count);
        }
        // The elements are copied as they are, while the count was written from its own field. The
        // two must match: elements holds count times the element size in bytes.
        out.insert(out.end(), v.elements.begin(), v.elements.end());
    }
    Pad4(out);
}

HRESULT ParseSection(const BYTE* s, std::size_t size, Section* section) {
    if (size < 8)
        return STG_E_DOCFILECORRUPT;
    const std::uint32_t count = Get32(s + 4);
    // Each table entry takes 8 bytes after the 8-byte header. Dividing the room left instead of
    // multiplying the count avoids overflow: a section of 40 bytes can hold at most (40 - 8) / 8 =
    // 4 entries.
    if (count > (size - 8) / 8)
        return STG_E_DOCFILECORRUPT;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries; // (offset, id)
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = Get32(s + 8 + 8 * i), offset = Get32(s + 12 + 8 * i);
        if (offset < 8 || offset >= size)
            return STG_E_DOCFILECORRUPT;
        entries.emplace_back(offset, id);
    }
    // Sorted by offset, because the table may list properties in another order than their data.
    // The extent of a value is found from the next larger offset.
    std::sort(entries.begin(), entries.end());
    // Entries that share an offset share the same bytes and get the same extent. With offsets 40,
    // 40 and 56 in a section of 80 bytes, the extents are 16, 16 and 24.
    auto extent = [&](std::size_t k) {
        std::size_t end = size;
        for (std::size_t j = k + 1; j < entries.size(); ++j)
            if (entries[j].first > entries[k].first) {
                end = entries[j].first;
                break;
            }
        return end - entries[k].first;
    };
    // The code page first: it decides how the dictionary's names are stored.
    unsigned codePage = 1252;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].second != PID_CODEPAGE)
            continue;
        PROPVARIANT v;
        if (!ParseValue(s + entries[k].first, size - entries[k].first, &v) || v.vt != VT_I2)
            return STG_E_DOCFILECORRUPT;
        // The value is stored as a signed 16-bit number, but code pages go above 32767. Taking the
        // low 16 bits as unsigned turns 0xFDE9 into 65001 and not a negative number.
        codePage = std::uint16_t(v.bits);
    }
    std::map<PROPID, std::u16string> names;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].second != PID_DICTIONARY)
            continue;
        const BYTE* p = s + entries[k].first;
        std::size_t avail = size - entries[k].first;
        if (avail < 4)
            return STG_E_DOCFILECORRUPT;
        const std::uint32_t n = Get32(p);
        p += 4;
        avail -= 4;
        for (std::uint32_t e = 0; e < n; ++e) {
            if (avail < 8)
                return STG_E_DOCFILECORRUPT;
            const PROPID id = Get32(p);
            const std::uint64_t length = Get32(p + 4);
            // The length counts 16-bit units under the Unicode code page and bytes under the
            // others. It is 64 bits wide, so doubling it cannot wrap.
            const std::uint64_t bytes = codePage == kCodePageUnicode ? length * 2 : length;
            if (bytes > avail - 8)
                return STG_E_DOCFILECORRUPT;
            std::u16string name;
            if (codePage == kCodePageUnicode) {
                for (std::uint64_t i = 0; i < length; ++i)
                    name.push_back(char16_t(Get16(p + 8 + 2 * i)));
            } else {
                std::string narrow(reinterpret_cast<const char*>(p + 8), std::size_t(bytes));
                auto utf8 = qc::text::CodePageToUtf8(narrow, codePage);
                // When the code page cannot be converted, the bytes are taken as UTF-8 instead, so
                // one unknown code page does not make the whole set unreadable.
                name = qc::text::Utf8ToUtf16(utf8 ? *utf8 : narrow);
            }
            // The stored length normally counts the terminator. It is removed here so that names
            // compare equal to those given by callers.
            while (!name.empty() && name.back() == 0)
                name.pop_back();
            names[id] = name;
            std::size_t used = 8 + std::size_t(bytes);
            if (codePage == kCodePageUnicode)
                used = (used + 3) & ~std::size_t(3);
            // Only Unicode entries are padded: 3 units take 8 + 6 = 14 bytes, rounded to 16. If
            // the section ends right after the 14, the padding is not there, and the clamp keeps
            // avail from wrapping below zero.
            used = std::min(used, avail);
            p += used;
            avail -= used;
        }
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const PROPID id = entries[k].second;
        // The dictionary and the code page are not properties of their own here: SerializeSection
        // makes both anew. Ids from 0x80000000 up are left out of the set, and WriteMultiple does
        // not hand them out either.
        if (id == PID_DICTIONARY || id == PID_CODEPAGE || id >= 0x80000000u)
            continue; // locale, behaviour
        Property prop;
        prop.id = id;
        if (!ParseValue(s + entries[k].first, extent(k), &prop.value))
            return STG_E_DOCFILECORRUPT;
        auto it = names.find(id);
        if (it != names.end())
            prop.name = it->second;
        section->properties.push_back(std::move(prop));
    }
    // Find and WriteMultiple search this list by halves, so it has to stay in id order.
    std::sort(section->properties.begin(), section->properties.end(),
              [](const Property& a, const Property& b) { return a.id < b.id; });
    return S_OK;
}

std::vector<BYTE> SerializeSection(const Section& section) {
    std::vector<std::pair<PROPID, std::vector<BYTE>>> blobs;
    std::vector<BYTE> dictionary;
    std::uint32_t named = 0;
    for (const Property& p : section.properties)
        if (!p.name.empty())
            ++named;
    // The dictionary is written even when no property has a name; it is then just a zero count of
    // four bytes.
    Put32(dictionary, named);
    for (const Property& p : section.properties) {
        if (p.name.empty())
            continue;
        Put32(dictionary, p.id);
        Put32(dictionary, std::uint32_t(p.name.size() + 1));
        for (char16_t c : p.name)
            Put16(dictionary, c);
        Put16(dictionary, 0);
        Pad4(dictionary);
    }
    blobs.emplace_back(PID_DICTIONARY, std::move(dictionary));
    std::vector<BYTE> codePage;
    Put16(codePage, VT_I2);
    Put16(codePage, 0);
    Put16(codePage, kCodePageUnicode);
    Put16(codePage, 0);
    blobs.emplace_back(PID_CODEPAGE, std::move(codePage));
    for (const Property& p : section.properties) {
        std::vector<BYTE> value;
        SerializeValue(p.value, value);
        blobs.emplace_back(p.id, std::move(value));
    }
    std::vector<BYTE> out;
    // Offsets count from the start of the section, past the header and the table. Without
    // properties there are two blobs: the dictionary at 24, the code page at 28, and a section of
    // 36 bytes. Every blob is padded to four bytes, so all offsets stay aligned.
    std::size_t offset = 8 + 8 * blobs.size();
    Put32(out, 0); // size, set below
    Put32(out, std::uint32_t(blobs.size()));
    for (const auto& [id, bytes] : blobs) {
        Put32(out, id);
        Put32(out, std::uint32_t(offset));
        offset += bytes.size();
    }
    for (const auto& [id, bytes] : blobs)
        out.insert(out.end(), bytes.begin(), bytes.end());
    const std::uint32_t size = std::uint32_t(out.size());
    // The size is known only once everything is appended, so it replaces the zero written first.
    // The copy relies on a little-endian host, as ParseValue does.
    std::memcpy(out.data(), &size, 4);
    return out;
}

// The type is tested even for values kept as raw bytes, since ParseValue sets it before anything
// else.
bool NeedsVersion1(const Section& section) {
    for (const Property& p : section.properties)
        if (p.value.vt == VT_I1 || p.value.vt == (VT_VECTOR | VT_I1) || (p.value.vt & VT_ARRAY))
            return true; // types of version 1 sets
    return false;
}

// One open property set. It holds the parsed section, the bytes of its neighbours and the stream
// they came from; nothing is written to the stream until Flush.
class CPropertyStorageImpl final : public IPropertyStorage {
public:
    CPropertyStorageImpl(IStreamPtr stream, DWORD mode, FMTID fmtid)
        : m_stream(std::move(stream)), m_mode(mode), m_fmtid(fmtid) {}
    ~CPropertyStorageImpl() override {
        // The result is lost here, so a caller that must know whether its changes were written has
        // to call Commit first.
        if (m_dirty)
            Flush();
    }

    // Reads the stream: this FMTID's section becomes the set, other sections are kept as they are.
    HRESULT Load() {
        STATSTG stat;
        if (FAILED(m_stream->Stat(&stat, STATFLAG_NONAME)))
            return STG_E_READFAULT;
        // Checked before the buffer is allocated, so a huge stated size costs no memory.
        if (stat.cbSize > kMaxReadBytes)
            return STG_E_DOCFILECORRUPT;
        std::vector<BYTE> bytes(std::size_t(stat.cbSize));
        ULONG got = 0;
        if (FAILED(m_stream->Seek(0, STREAM_SEEK_SET, nullptr)) ||
            FAILED(m_stream->Read(bytes.data(), ULONG(bytes.size()), &got)) || got != bytes.size())
            return STG_E_READFAULT;
        // The fixed header takes 28 bytes. Having at least that many also keeps the subtraction of
        // 8 in the offset check below from wrapping.
        if (bytes.size() < 28 || Get16(bytes.data()) != 0xFFFE)
            return STG_E_INVALIDHEADER;
        if (Get16(bytes.data() + 2) > 1)
            return STG_E_INVALIDHEADER; // versions 0 and 1 only
        m_systemId = Get32(bytes.data() + 4);
        const std::uint32_t sets = Get32(bytes.data() + 24);
        // Each section has a 20-byte entry after the header: 16 of FMTID and 4 of offset. A stream
        // of 88 bytes can hold at most (88 - 28) / 20 = 3.
        if (sets == 0 || sets > (bytes.size() - 28) / 20)
            return STG_E_INVALIDHEADER;
        bool found = false;
        for (std::uint32_t i = 0; i < sets; ++i) {
            const BYTE* entry = bytes.data() + 28 + 20 * i;
            const FMTID fmtid = GuidFromBytes(entry);
            const std::uint32_t offset = Get32(entry + 16);
            if (offset > bytes.size() - 8)
                return STG_E_DOCFILECORRUPT;
            const std::uint32_t size = Get32(bytes.data() + offset);
            if (size < 8 || size > bytes.size() - offset)
                return STG_E_DOCFILECORRUPT;
            // Only the first section with our FMTID is parsed; a second one is kept as bytes like
            // any other.
            if (fmtid == m_fmtid && !found) {
                HRESULT hr = ParseSection(bytes.data() + offset, size, &m_section);
                if (FAILED(hr))
                    return hr;
                found = true;
                // An empty placeholder takes our place in the list, so Flush writes the sections
                // in the order in which they were read.
                m_ourIndex = m_others.size();
                m_others.emplace_back(fmtid, std::vector<BYTE>());
            } else {
                m_others.emplace_back(fmtid, std::vector<BYTE>(bytes.begin() + offset,
                                                               bytes.begin() + offset + size));
            }
        }
        if (!found)
            return STG_E_FILENOTFOUND;
        Index();
        return S_OK;
    }
    void StartEmpty() {
        m_others.emplace_back(m_fmtid, std::vector<BYTE>());
        m_ourIndex = 0;
        // A new set is pending from the start, so its header and empty section are written even if
        // no property is ever added.
        m_dirty = true;
        Index();
    }

    HRESULT WriteMultiple(std::string_view name, const PROPVARIANT& value,
                          PROPID firstNewId) override {
        // The two low bits of the mode hold the access: read, write or both.
        if ((m_mode & 3) == STGM_READ)
            return STG_E_ACCESSDENIED;
        const std::u16string name16 = qc::text::Utf8ToUtf16(name);
        if (name16.empty())
            return STG_E_INVALIDPARAMETER;
        // A set that would outgrow the interoperability limit is refused, and the old values stay.
        auto fits = [&](std::size_t sectionBytes) {
            // The total Flush would write, worked out without serialising anything. A new empty
            // set takes 28 + 20 + 36 = 84 bytes.
            const std::size_t total = 28 + 20 * m_others.size() + m_otherBytes + sectionBytes;
            if (total <= kMaxPropertySetStreamBytes)
                return true;
            QC_LOG_ERROR("Property \"%s\" not written: its set would hold %zu bytes, past the "
                         "limit of %zu bytes a property set may hold",
                         std::string(name).c_str(), total, kMaxPropertySetStreamBytes);
            return false;
        };
        // An existing property keeps its id and the spelling of its name; only the value changes,
        // and firstNewId is not used.
        if (Property* target = Find(name16)) {
            const std::size_t bytes =
                m_sectionBytes - ValueBytes(target->value) + ValueBytes(value);
            if (!fits(bytes))
                return STG_E_MEDIUMFULL;
            target->value = value;
            m_sectionBytes = bytes;
            m_dirty = true;
            return S_OK;
        }
        Property p;
        // Takes the first free id at or after the requested one. With ids 10, 11 and 13 in use and
        // 10 requested, the loop stops at 12, and the iterator then points at 13, where the insert
        // keeps the order.
        p.id = std::max<PROPID>(firstNewId, PID_FIRST_USABLE);
        auto& props = m_section.properties; // sorted by id
        auto at = std::lower_bound(props.begin(), props.end(), p.id,
                                   [](const Property& a, PROPID id) { return a.id < id; });
        while (at != props.end() && at->id == p.id) {
            ++p.id;
            ++at;
        }
        if (p.id >= 0x80000000u)
            return STG_E_INVALIDPARAMETER;
        p.name = name16;
        p.value = value;
        // A new property adds a table entry of 8 bytes, a dictionary entry and its value. The name
        // "Ab" with a VT_I4 value adds 8 + 16 + 8 = 32 bytes.
        const std::size_t bytes = m_sectionBytes + 8 + NameBytes(name16) + ValueBytes(value);
        if (!fits(bytes))
            return STG_E_MEDIUMFULL;
        // Nothing is changed before the size check has passed. The id is recorded before the
        // property is moved into the list.
        m_byName[Key(name16)] = p.id;
        props.insert(at, std::move(p));
        m_sectionBytes = bytes;
        m_dirty = true;
        return S_OK;
    }
    std::size_t StreamBytes() const override {
        return 28 + 20 * m_others.size() + m_otherBytes + m_sectionBytes;
    }
    // The value is reset first, so a name that is not found leaves an empty value and S_FALSE,
    // which counts as success to SUCCEEDED.
    HRESULT ReadMultiple(std::string_view name, PROPVARIANT* value) override {
        *value = PROPVARIANT{};
        Property* p = Find(qc::text::Utf8ToUtf16(name));
        if (!p)
            return S_FALSE;
        *value = p->value;
        return S_OK;
    }
    HRESULT GetPropertyId(std::string_view name, PROPID* id) override {
        Property* p = Find(qc::text::Utf8ToUtf16(name));
        if (!p)
            return S_FALSE;
        *id = p->id;
        return S_OK;
    }
    // The flags are ignored, and a set without changes does not touch the stream.
    HRESULT Commit(DWORD) override { return m_dirty ? Flush() : S_OK; }
    HRESULT Enum(std::vector<Entry>* entries) override {
        entries->clear();
        for (const Property& p : m_section.properties)
            entries->push_back(Entry{p.id, qc::text::Utf16ToUtf8(p.name), p.value});
        return S_OK;
    }

private:
    // Names are compared without regard to case. Every lookup and insert in m_byName has to go
    // through this key.
    static std::string Key(const std::u16string& name) {
        return qc::text::ToUpper(qc::text::Utf16ToUtf8(name));
    }
    // Goes from name to id through the map, then from id to property in the sorted list. The
    // pointer is good only until the next insert, which may move the list.
    Property* Find(const std::u16string& name) {
        auto it = m_byName.find(Key(name));
        if (it == m_byName.end())
            return nullptr;
        auto& props = m_section.properties;
        auto at = std::lower_bound(props.begin(), props.end(), it->second,
                                   [](const Property& a, PROPID id) { return a.id < id; });
        return at != props.end() && at->id == it->second ? &*at : nullptr;
    }
    // Sizes and names of the section as it stands, kept up to date by every write.
    void Index() {
        m_byName.clear();
        for (const Property& p : m_section.properties)
            if (!p.name.empty())
                m_byName.emplace(Key(p.name), p.id); // the first of two equal names wins
        // Measured on what would be written, not on the size read: names read in another code page
        // are written as UTF-16 and take a different size.
        m_sectionBytes = SerializeSection(m_section).size();
        m_otherBytes = 0;
        for (std::size_t i = 0; i < m_others.size(); ++i)
            if (i != m_ourIndex)
                m_otherBytes += m_others[i].second.size();
    }

    HRESULT Flush() {
        std::vector<std::vector<BYTE>> sections;
        for (std::size_t i = 0; i < m_others.size(); ++i)
            sections.push_back(i == m_ourIndex ? SerializeSection(m_section) : m_others[i].second);
        std::vector<BYTE> out;
        Put16(out, 0xFFFE);
        Put16(out, NeedsVersion1(m_section) ? 1 : 0);
        Put32(out, m_systemId);
        out.resize(out.size() + 16, 0); // class id
        Put32(out, std::uint32_t(sections.size()));
        std::size_t offset = 28 + 20 * sections.size();
        for (std::size_t i = 0; i < sections.size(); ++i) {
            BYTE id[16];
            GuidToBytes(m_others[i].first, id);
            out.insert(out.end(), id, id + 16);
            Put32(out, std::uint32_t(offset));
            offset += sections[i].size();
        }
        for (const auto& s : sections)
            out.insert(out.end(), s.begin(), s.end());
        // The stream is emptied first, since a set that has become shorter would otherwise leave
        // old bytes at its end.
        HRESULT hr = m_stream->SetSize(0);
        if (SUCCEEDED(hr))
            hr = m_stream->Seek(0, STREAM_SEEK_SET, nullptr);
        ULONG written = 0;
        if (SUCCEEDED(hr))
            hr = m_stream->Write(out.data(), ULONG(out.size()), &written);
        if (SUCCEEDED(hr) && written != out.size())
            hr = STG_E_WRITEFAULT;
        // Cleared only after a full write, so after a failure the next Commit or the destructor
        // tries again.
        if (SUCCEEDED(hr))
            m_dirty = false;
        return hr;
    }

    IStreamPtr m_stream;
    DWORD m_mode;
    FMTID m_fmtid;
    Section m_section;
    std::vector<std::pair<FMTID, std::vector<BYTE>>>
        m_others; // every section of the stream, ours empty
    std::size_t m_ourIndex = 0;
    std::size_t m_sectionBytes = 0;         // our section serialised
    std::size_t m_otherBytes = 0;           // the other sections
    std::map<std::string, PROPID> m_byName; // upper-cased names
    // Load replaces this with the value from the stream, and Flush writes it back; the default
    // goes into sets begun by StartEmpty.
    std::uint32_t m_systemId = 0x00020006;
    bool m_dirty = false;
};

// Maps an FMTID to its stream name in one storage and opens or creates the set there. The class id
// and flags given to Create are not used.
class CPropertySetStorageImpl final : public IPropertySetStorage {
public:
    explicit CPropertySetStorageImpl(IStoragePtr storage) : m_storage(std::move(storage)) {}

    HRESULT Create(const FMTID& fmtid, const CLSID*, DWORD, DWORD mode,
                   IPropertyStoragePtr* out) override {
        out->reset();
        IStreamPtr stream;
        HRESULT hr = m_storage->CreateStream(PropertySetStreamName(fmtid), mode, &stream);
        if (FAILED(hr))
            return hr;
        auto set = std::make_shared<CPropertyStorageImpl>(stream, mode, fmtid);
        set->StartEmpty();
        *out = std::move(set);
        return S_OK;
    }
    HRESULT Open(const FMTID& fmtid, DWORD mode, IPropertyStoragePtr* out) override {
        out->reset();
        IStreamPtr stream;
        HRESULT hr = m_storage->OpenStream(PropertySetStreamName(fmtid), mode, &stream);
        if (FAILED(hr))
            return hr;
        return OpenPropertySetStream(stream, fmtid, mode, out);
    }

private:
    IStoragePtr m_storage;
};

} // namespace

// For a stream the caller has already opened. The output is set only once Load succeeds, so a
// failure leaves it empty; a stream without the wanted section gives STG_E_FILENOTFOUND.
HRESULT OpenPropertySetStream(const IStreamPtr& stream, const FMTID& fmtid, DWORD mode,
                              IPropertyStoragePtr* out) {
    out->reset();
    if (!stream)
        return STG_E_INVALIDPOINTER;
    auto set = std::make_shared<CPropertyStorageImpl>(stream, mode, fmtid);
    HRESULT hr = set->Load();
    if (FAILED(hr))
        return hr;
    *out = std::move(set);
    return S_OK;
}

HRESULT GetPropertySetStorage(const IStoragePtr& storage, IPropertySetStoragePtr* sets) {
    sets->reset();
    if (!storage)
        return E_NOINTERFACE;
    *sets = std::make_shared<CPropertySetStorageImpl>(storage);
    return S_OK;
}

// Lists the FMTIDs from the header and section table alone, without reading the sections. An
// unreadable header gives an empty list, and a table that breaks off gives the entries before the
// break. The stream's position is moved.
std::vector<FMTID> PropertySetSections(IStream* stream) {
    std::vector<FMTID> ids;
    BYTE header[28];
    ULONG got = 0;
    if (!stream || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(header, 28, &got)) || got != 28 || Get16(header) != 0xFFFE)
        return ids;
    // The count comes from the stream and is not compared with its size, so it is capped to bound
    // the loop.
    const std::uint32_t count = std::min<std::uint32_t>(Get32(header + 24), 64);
    for (std::uint32_t i = 0; i < count; ++i) {
        BYTE entry[20];
        if (FAILED(stream->Read(entry, 20, &got)) || got != 20)
            break;
        ids.push_back(GuidFromBytes(entry));
    }
    return ids;
}

std::string PropertySetStreamName(const FMTID& fmtid) {
    if (fmtid == kSummaryInformation)
        return "\005SummaryInformation";
    // These two sets are sections of one stream, so both FMTIDs lead to the same name.
    if (fmtid == kDocSummaryInformation || fmtid == kUserDefinedProperties)
        return "\005DocumentSummaryInformation";
    // The 128 bits (little-endian) five at a time from the lowest: a-z then 0-5; a letter that
    // starts on a byte boundary is written in upper case.
    static const char kMap[] = "abcdefghijklmnopqrstuvwxyz012345";
    BYTE b[16];
    GuidToBytes(fmtid, b);
    std::string name = "\005";
    // The groups start at bits 0, 5, 10 and so on up to 125, which gives 26 characters, the last
    // from only 3 bits. The group at bit 5 takes three bits of byte 0 and two of byte 1.
    for (unsigned bit = 0; bit < 128; bit += 5) {
        unsigned v = 0;
        for (unsigned k = 0; k < 5 && bit + k < 128; ++k)
            v |= ((b[(bit + k) / 8] >> ((bit + k) % 8)) & 1u) << k;
        char c = kMap[v];
        // Only the groups at bits 0, 40, 80 and 120 start on a byte boundary. Digits are left as
        // they are.
        if (bit % 8 == 0 && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        name += c;
    }
    return name;
}

} // namespace cfb
