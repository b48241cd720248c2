/*
 * Keeps an ordered list of named values, where one name may occur several times and an entry is
 * addressed by its name and its index among the entries of that name. The list can be saved and
 * loaded as XML text or as a tagged binary form; both walk child bags and the property bags of
 * media formats recursively, up to a fixed depth. Loads and copies are built in a separate list
 * and put in place only when complete, so a failure leaves the bag as it was. Every bag guards its
 * list with its own lock, and bags of many entries also get a name index built at lookup. The
 * typed getters at the end are thin conversions over the virtual Get.
 */
#include "platform/media/core/PropertyBag.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include <pugixml.hpp>

#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/FileUtil.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/Sequence.h"

namespace media {

namespace {

// The outermost bag is at depth 0, so depth 200 is still accepted and 201 makes the whole copy,
// save or load fail. Putting a child into a bag does not check this; a tree that is too deep shows
// up only when it is walked.
constexpr int kMaxDepth = 200;
constexpr const char* kDefaultRoot = "Properties";
// Exactly eight characters without a terminating zero, so sizeof gives the number of bytes to
// write and to compare.
constexpr char kExMagic[8] = {'Q', 'C', 'P', 'B', 'A', 'G', '1', '\n'};
// The binary form's tag of a video or audio format entry (value types use their ValueType number):
// its kind, its fields by name as text, then its own properties like a child bag.
constexpr std::uint8_t kExFormatTag = 0x80;
// The binary form's tag of a format of a kind this build does not know: its kind, its fields, then
// its content as XML text.
constexpr std::uint8_t kExOpaqueFormatTag = 0x81;

// Position in the list carries meaning: the index-th entry of a name is the index-th one met from
// the front. Flags belong to the entry, not to the value, and are replaced together with it.
struct Entry {
    std::string name;
    Value value;
    std::uint32_t flags = 0;
};

// ---- Base64 for byte values in the XML form ----
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits four characters of 6 bits each, with missing bytes
// taken as zero and marked by '='. A single byte 0x4D gives v = 0x4D0000, then the indices 19 and
// 16 and two pads: "TQ==".
std::string ToBase64(const Bytes& b) {
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((b.size() + 2) / 3 * 4);
    for (size_t i = 0; i < b.size(); i += 3) {
        std::uint32_t v = std::uint32_t(b[i]) << 16;
        if (i + 1 < b.size())
            v |= std::uint32_t(b[i + 1]) << 8;
        if (i + 2 < b.size())
            v |= b[i + 2];
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += i + 1 < b.size() ? kB64[(v >> 6) & 63] : '=';
        out += i + 2 < b.size() ? kB64[v & 63] : '=';
    }
    return out;
}

// Collects 6 bits per character and takes out a byte whenever 8 are there. "TQ==" gives 19 and 16,
// so acc is 1232 with 12 bits; shifting right by 4 yields 0x4D, and the 4 bits left over are
// dropped. Padding and white space are skipped wherever they stand; any other character outside
// the alphabet gives nullopt.
std::optional<Bytes> FromBase64(std::string_view s) {
    Bytes out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
        if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        // strchr also finds the terminating zero of the alphabet, so a zero character in the input
        // needs the extra test below.
        const char* p = std::strchr(kB64, c);
        if (!p || c == 0)
            return std::nullopt;
        // Old bits run off the top of acc in long input. That does no harm, because at most 13
        // bits are pending and the byte is masked out from the low end.
        acc = (acc << 6) | std::uint32_t(p - kB64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t((acc >> bits) & 0xFF));
        }
    }
    return out;
}

// Decides whether a string can serve as an element or attribute name. Narrower than XML itself: a
// colon, for one, is refused. The casts to unsigned char are needed because isalpha and isdigit
// are undefined for negative values, which bytes above 127 are where char is signed.
bool IsXmlName(std::string_view s) {
    if (s.empty())
        return false;
    auto start = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    if (!start(s[0]))
        return false;
    for (char c : s)
        if (!(start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
            return false;
    return true;
}

// A format element of a kind this build does not know (a later build's): kept as it was read,
// never changed, and written back the same way, so that a document read and saved here loses
// nothing. Copies of a document share it.
class COpaqueFormat final : public Object {
public:
    // Takes both parts over for good. The members are const, so bags that share the object,
    // possibly on several threads, can read it without a lock.
    COpaqueFormat(StoredFormat stored, std::string content)
        : m_stored(std::move(stored)), m_content(std::move(content)) {}
    const StoredFormat& Stored() const { return m_stored; }
    // The element's child nodes as XML text.
    const std::string& Content() const { return m_content; }

private:
    const StoredFormat m_stored;
    const std::string m_content;
};

// The local reference is released on return, so the raw pointer is good only as long as the value
// still holds the object. Callers use it while the bag's lock keeps the entry in place.
const COpaqueFormat* AsOpaque(const Value& v) {
    Ref<Object> o = v.Type() == ValueType::Object ? v.AsObject() : Ref<Object>();
    return o ? dynamic_cast<const COpaqueFormat*>(o.Get()) : nullptr;
}

// Text made only of white space is kept, so a string value of two spaces survives a load, and line
// ends are not normalised, so "\r\n" stays as it is. The price is that indentation between
// elements appears as text nodes, which FromXml has to skip.
constexpr unsigned kXmlParseOptions =
    (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol;

// How deep elements nest below a node (0 for a node without child elements), walked without
// recursion; stops counting past `limit`.
int NestingBelow(pugi::xml_node node, int limit) {
    // Goes down to the first child where there is one, otherwise climbs until a next sibling
    // exists. For a node holding a bag element that holds a v element the result is 2; text inside
    // the v is visited but not counted.
    int deepest = 0, depth = 0;
    pugi::xml_node n = node.first_child();
    while (n && n != node) {
        if (n.type() == pugi::node_element) {
            deepest = std::max(deepest, depth + 1);
            if (deepest > limit)
                return deepest;
        }
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        // The test against node stops the climb at the starting point; without it the walk would
        // go on into the siblings of node.
        while (n != node && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n != node)
            n = n.next_sibling();
    }
    return deepest;
}

// Prints the children without the element around them. Raw format adds no indentation or line
// breaks, which would otherwise become part of the kept text and grow with each load and save.
std::string ChildrenText(pugi::xml_node node) {
    std::ostringstream out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        c.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

class CPropertyBag;

// ---- Binary form helpers ----
class ExWriter {
public:
    // Numbers are written lowest byte first whatever the machine's own order, so files can move
    // between machines: 0x01020304 becomes 04 03 02 01. A string is its 32-bit length followed by
    // its bytes, so it may contain zeros.
    void U8(std::uint8_t v) { m_out.push_back(char(v)); }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_out.push_back(char((v >> (8 * i)) & 0xFF));
    }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            m_out.push_back(char((v >> (8 * i)) & 0xFF));
    }
    void Str(std::string_view s) {
        U32(std::uint32_t(s.size()));
        m_out.append(s);
    }
    std::string m_out;
};

// Reads what ExWriter wrote, from a view of the caller's buffer, which must outlive the reader.
// m_pos never passes the end, so size minus m_pos cannot wrap. A false result may come after part
// of an item was consumed; callers then give up the whole load and never retry.
class ExReader {
public:
    explicit ExReader(std::string_view d) : m_d(d) {}
    bool U8(std::uint8_t& v) {
        if (m_pos + 1 > m_d.size())
            return false;
        v = std::uint8_t(m_d[m_pos++]);
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (m_d.size() - m_pos < 4)
            return false;
        v = 0;
        // Each char goes through uint8_t first: where char is signed, a byte of 0xFF would
        // otherwise widen to 0xFFFFFFFF and overwrite the higher bytes.
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(std::uint8_t(m_d[m_pos + i])) << (8 * i);
        m_pos += 4;
        return true;
    }
    bool U64(std::uint64_t& v) {
        if (m_d.size() - m_pos < 8)
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(std::uint8_t(m_d[m_pos + i])) << (8 * i);
        m_pos += 8;
        return true;
    }
    // The length is checked against the bytes present before anything is allocated.
    bool Str(std::string& s) {
        std::uint32_t n = 0;
        if (!U32(n) || n > m_d.size() - m_pos)
            return false;
        s.assign(m_d.substr(m_pos, n));
        m_pos += n;
        return true;
    }
    size_t Left() const { return m_d.size() - m_pos; }

private:
    std::string_view m_d;
    size_t m_pos = 0;
};

// The one implementation of IPropertyBag here. Find, Count, Positions, DropIndex, PutLocked and
// Append expect the caller to hold m_lock, while DeepCopy, ToXml and ToEx take it themselves. The
// static readers fill the m_entries of bags that no other thread can see yet, and so work without
// a lock.
class CPropertyBag final : public IPropertyBag {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IPropertyBag);
        return Object::Query(iid);
    }

    int GetCount(std::string_view name) const override {
        std::lock_guard lock(m_lock);
        return Count(name);
    }

    bool Exists(std::string_view name, int index) const override {
        std::lock_guard lock(m_lock);
        return Find(name, index) >= 0;
    }

    // Index -1 removes all entries of the name; another index removes one, and the later ones of
    // that name move down. After removing index 1 of three, the former index 2 answers to 1.
    // E_FAIL when nothing matched.
    Result Remove(std::string_view name, int index) override {
        std::lock_guard lock(m_lock);
        if (index == -1) {
            auto before = m_entries.size();
            std::erase_if(m_entries, [&](const Entry& e) { return e.name == name; });
            if (before == m_entries.size())
                return E_FAIL;
            // Erasing shifts the positions of the entries behind, so the whole index is void, not
            // just the part for this name.
            DropIndex();
            return S_OK;
        }
        int pos = Find(name, index);
        if (pos < 0)
            return E_FAIL;
        m_entries.erase(m_entries.begin() + pos);
        DropIndex();
        return S_OK;
    }

    Result RemoveAll() override {
        std::lock_guard lock(m_lock);
        m_entries.clear();
        DropIndex();
        return S_OK;
    }

    // Each name once, in the order of its first entry. The set holds views into the entries' own
    // strings, which stay valid because the lock is held until the result is built.
    std::vector<std::string> GetNames() const override {
        std::lock_guard lock(m_lock);
        std::vector<std::string> names;
        std::unordered_set<std::string_view> seen;
        for (const auto& e : m_entries)
            if (seen.insert(e.name).second)
                names.push_back(e.name);
        return names;
    }

    // Stores with flags 0, so replacing an entry this way also clears flags it was given through
    // AddChild or SetChild.
    Result Put(std::string_view name, int index, Value value) override {
        return PutEntry(name, index, std::move(value), 0);
    }

    Result Get(std::string_view name, int index, Value& value) const override {
        std::lock_guard lock(m_lock);
        int pos = Find(name, index);
        if (pos < 0)
            return E_FAIL;
        value = m_entries[pos].value;
        return S_OK;
    }

    // Finds the entry through Get and asks its object for the bag interface; the flags argument is
    // not used. The result is the stored bag itself, so edits through it change this document. A
    // missing entry and one that is not a bag both give E_FAIL and an empty child.
    Result GetChild(std::string_view name, int index, std::uint32_t,
                    Ref<IPropertyBag>& child) override {
        child.Reset();
        Value v;
        if (FAILED(Get(name, index, v)))
            return E_FAIL;
        child = media::Query<IPropertyBag>(v.AsObject());
        return child ? S_OK : E_FAIL;
    }

    // Makes an empty bag and stores it under the index rules of PutLocked: an existing index
    // replaces what was there, -1 adds another entry. The caller gets the same bag that was stored
    // and can fill it afterwards.
    Result AddChild(std::string_view name, int index, std::uint32_t flags,
                    Ref<IPropertyBag>& child) override {
        Ref<IPropertyBag> bag = CreatePropertyBag();
        Result r = PutEntry(name, index, Value(Ref<Object>(bag.Get())), flags);
        child = SUCCEEDED(r) ? bag : Ref<IPropertyBag>();
        return r;
    }

    // Stores the caller's bag by reference, not a copy, so later changes to it show up here too.
    // The bag itself is refused as its own child, since it would then hold a reference to itself.
    Result SetChild(std::string_view name, int index, IPropertyBag* child,
                    std::uint32_t flags) override {
        if (!child)
            return E_POINTER;
        if (child == this)
            return E_INVALIDARG;
        return PutEntry(name, index, Value(Ref<Object>(child)), flags);
    }

    // The source must be this same class, because the copy reads its entry list directly; another
    // implementation gets E_INVALIDARG.
    Result CopyFrom(const IPropertyBag& source) override {
        if (&source == this)
            return S_OK;
        auto* src = dynamic_cast<const CPropertyBag*>(&source);
        if (!src)
            return E_INVALIDARG;
        // Copied in full before the present entries are touched, so a failure halfway changes
        // nothing here.
        std::vector<Entry> copy;
        if (!src->DeepCopy(copy, 0))
            return E_FAIL;
        std::lock_guard lock(m_lock);
        m_entries = std::move(copy);
        DropIndex();
        m_root = src->GetRootName();
        return S_OK;
    }

    std::string GetRootName() const override {
        std::lock_guard lock(m_lock);
        return m_root;
    }
    void SetRootName(std::string_view name) override {
        std::lock_guard lock(m_lock);
        m_root = name.empty() ? kDefaultRoot : std::string(name);
    }

    // An empty root name lets the name stored in the document win.
    Result LoadFromFile(const std::filesystem::path& path) override {
        std::string text;
        Result r = ReadWholeFile(path, text);
        if (FAILED(r))
            return r;
        return LoadFromText({}, text);
    }

    Result SaveToFile(const std::filesystem::path& path) const override {
        std::string text;
        Result r = SaveToText(text);
        if (FAILED(r))
            return r;
        return WriteFileAtomically(path, text);
    }

    // The root name comes from the argument if it is not empty, then from the "root" attribute,
    // then from the element's own name. A document starting with an element Properties whose root
    // attribute is "My Doc" thus gets the name "My Doc".
    Result LoadFromText(std::string_view rootName, std::string_view text) override {
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size(), kXmlParseOptions, pugi::encoding_utf8))
            return E_INVALIDARG;
        pugi::xml_node root = doc.document_element();
        if (!root)
            return E_INVALIDARG;
        std::vector<Entry> entries;
        if (!FromXml(root, entries, 0))
            return E_INVALIDARG;
        // The lock is taken only now that parsing has succeeded; readers on other threads see
        // either the old entries or all the new ones.
        std::lock_guard lock(m_lock);
        m_entries = std::move(entries);
        DropIndex();
        const char* stored = root.attribute("root").as_string(root.name());
        m_root = !rootName.empty() ? std::string(rootName) : std::string(stored);
        return S_OK;
    }

    Result SaveToText(std::string& text) const override {
        pugi::xml_document doc;
        auto decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        std::string root = GetRootName();
        // A root name with a space, for example, cannot be an element name. The default element
        // stands in for it and the real name goes into the "root" attribute, where LoadFromText
        // looks first.
        pugi::xml_node node = doc.append_child(IsXmlName(root) ? root.c_str() : kDefaultRoot);
        if (!IsXmlName(root))
            node.append_attribute("root") = root.c_str();
        if (!ToXml(node, 0))
            return E_FAIL;
        std::ostringstream out;
        // The factor 0 turns the byte order mark off. Indentation is harmless to a later load,
        // because FromXml passes over text between elements.
        doc.save(out, "  ", pugi::format_indent | pugi::format_write_bom * 0, pugi::encoding_utf8);
        text = out.str();
        return S_OK;
    }

    // Expects the magic, the root name and then the entry list. The size is tested first so that
    // the comparison never reads past a short file.
    Result LoadFromFileEx(const std::filesystem::path& path) override {
        std::string data;
        Result r = ReadWholeFile(path, data);
        if (FAILED(r))
            return r;
        if (data.size() < sizeof kExMagic ||
            std::memcmp(data.data(), kExMagic, sizeof kExMagic) != 0)
            return E_INVALIDARG;
        ExReader in(std::string_view(data).substr(sizeof kExMagic));
        std::string root;
        std::vector<Entry> entries;
        // Bytes left over after the last entry mean a damaged file, so they fail the load as a
        // missing byte does.
        if (!in.Str(root) || !FromEx(in, entries, 0) || in.Left() != 0)
            return E_INVALIDARG;
        std::lock_guard lock(m_lock);
        m_entries = std::move(entries);
        DropIndex();
        m_root = root.empty() ? kDefaultRoot : root;
        return S_OK;
    }

    Result SaveToFileEx(const std::filesystem::path& path) const override {
        ExWriter out;
        // The length is given explicitly because the magic has no terminating zero.
        out.m_out.assign(kExMagic, sizeof kExMagic);
        out.Str(GetRootName());
        if (!ToEx(out, 0))
            return E_FAIL;
        return WriteFileAtomically(path, out.m_out);
    }

private:
    // A bag of fewer entries than this is searched entry by entry: most bags hold a handful of
    // values, and an index of them would cost more memory and time than it saves.
    static constexpr std::size_t kIndexFrom = 32;
    // Judged by the present size: a bag that shrinks below the limit goes back to being searched
    // entry by entry.
    bool Indexed() const { return m_entries.size() >= kIndexFrom; }

    // The positions of a name's entries in m_entries, in entry order (nullptr for none). The index
    // covers the first m_indexed entries; entries appended since (readers fill m_entries directly)
    // are taken in here, and any other change of m_entries drops it. Called with m_lock held.
    const std::vector<std::size_t>* Positions(std::string_view name) const {
        // Takes in only what is new: with 32 entries covered and a 33rd appended, only position 32
        // is added. This changes mutable members in a const method, so even a plain lookup needs
        // the lock to itself.
        for (; m_indexed < m_entries.size(); ++m_indexed)
            m_index[m_entries[m_indexed].name].push_back(m_indexed);
        auto it = m_index.find(name);
        return it == m_index.end() ? nullptr : &it->second;
    }
    // Both must be reset together. With the map cleared but m_indexed kept, the earlier entries
    // would never be taken in again and lookups would miss them.
    void DropIndex() {
        m_index.clear();
        m_indexed = 0;
    }

    int Count(std::string_view name) const {
        if (!Indexed())
            return int(std::count_if(m_entries.begin(), m_entries.end(),
                                     [&](const Entry& e) { return e.name == name; }));
        const std::vector<std::size_t>* at = Positions(name);
        return at ? int(at->size()) : 0;
    }

    // Gives the position in m_entries of the index-th entry of the name, or -1, which also answers
    // any negative index.
    int Find(std::string_view name, int index) const {
        if (index < 0)
            return -1;
        if (!Indexed()) {
            // n counts only matching entries, since n++ is reached only after the names compare
            // equal. For the names A, B, A and index 1 of A, the first A raises n to 1, B leaves
            // it, and position 2 is returned.
            for (std::size_t i = 0, n = 0; i < m_entries.size(); ++i)
                if (m_entries[i].name == name && n++ == std::size_t(index))
                    return int(i);
            return -1;
        }
        const std::vector<std::size_t>* at = Positions(name);
        if (!at || std::size_t(index) >= at->size())
            return -1;
        return int((*at)[std::size_t(index)]);
    }

    // An empty name is refused here because both readers treat an entry without a name as an
    // error; a document holding one could be saved but not loaded.
    Result PutEntry(std::string_view name, int index, Value value, std::uint32_t flags) {
        if (name.empty())
            return E_INVALIDARG;
        std::lock_guard lock(m_lock);
        return PutLocked(name, index, std::move(value), flags);
    }

    // Called with m_lock held and a non-empty name.
    Result PutLocked(std::string_view name, int index, Value&& value, std::uint32_t flags) {
        if (index < -1)
            return E_INVALIDARG;
        // The index-th entry of the name, or how many there are when it has fewer.
        int count = 0;
        Entry* at = nullptr;
        if (!Indexed()) {
            // Index -1 equals no count, so the loop runs through and nothing is replaced. When the
            // index is too high, count ends as the full number of entries, which the check below
            // relies on.
            for (Entry& e : m_entries)
                if (e.name == name && count++ == index) {
                    at = &e;
                    break;
                }
        } else if (const std::vector<std::size_t>* positions = Positions(name)) {
            count = int(positions->size());
            if (index >= 0 && index < count)
                at = &m_entries[(*positions)[std::size_t(index)]];
        }
        if (at) {
            // Name and position stay the same, so the index remains valid and is not dropped.
            at->value = std::move(value);
            at->flags = flags;
            return S_OK;
        }
        if (index != -1 && index != count)
            return E_INVALIDARG;
        Append(Entry{std::string(name), std::move(value), flags});
        return S_OK;
    }

    // Most documents hold a few values: the first append makes room for four, and the vector
    // doubles from there.
    void Append(Entry&& entry) {
        if (m_entries.capacity() == 0)
            m_entries.reserve(4);
        m_entries.push_back(std::move(entry));
    }

    // Sets the first entry of each name, all or nothing: names are checked before the first
    // change, and a single lock covers the batch, so another thread never sees half of it. The
    // values are moved out of the caller's span. If a name occurs twice, the later value wins.
    Result PutValues(std::span<NamedValue> values) override {
        for (const NamedValue& v : values)
            if (v.name.empty())
                return E_INVALIDARG;
        std::lock_guard lock(m_lock);
        // Reserving only the exact need would make a run of small batches reallocate each time.
        // With 100 entries in a full vector and 3 values to add, room for 200 is made instead of
        // 103.
        if (m_entries.capacity() < m_entries.size() + values.size())
            m_entries.reserve(std::max(m_entries.size() + values.size(), 2 * m_entries.size()));
        // The result needs no check: with a non-empty name, index 0 either exists or equals the
        // count of 0, so the call replaces or appends.
        for (NamedValue& v : values)
            PutLocked(v.name, 0, std::move(v.value), 0);
        return S_OK;
    }

    // Null for anything that is not a bag of this class. As with AsOpaque, the pointer lasts only
    // while the value keeps its object.
    static const CPropertyBag* AsBag(const Value& v) {
        Ref<Object> o = v.AsObject();
        return o ? dynamic_cast<const CPropertyBag*>(o.Get()) : nullptr;
    }

    // Appends copies of the entries to out. Child bags are copied recursively, straight into the
    // new bag's list, whose index is then built at its first lookup. On false, out may hold part
    // of the entries and has to be thrown away.
    bool DeepCopy(std::vector<Entry>& out, int depth) const {
        if (depth > kMaxDepth)
            return false;
        std::lock_guard lock(m_lock);
        out.reserve(out.size() + m_entries.size());
        for (const auto& e : m_entries) {
            if (const CPropertyBag* child = AsBag(e.value)) {
                auto bag = MakeRef<CPropertyBag>();
                if (!child->DeepCopy(bag->m_entries, depth + 1))
                    return false;
                bag->m_root = child->m_root;
                out.push_back(Entry{e.name, Value(Ref<Object>(bag.Get())), e.flags});
            } else if (Ref<Object> object = e.value.AsObject();
                       media::Query<IVideoFormat>(object) || media::Query<IAudioFormat>(object)) {
                // An edit of the copy's formats must leave the original's as they are.
                Ref<Object> clone = CloneFormat(object.Get());
                if (!clone)
                    return false;
                out.push_back(Entry{e.name, Value(clone), e.flags});
            } else {
                // Plain values, unknown formats and other objects are taken over as they are; for
                // objects that means both documents refer to the same one.
                out.push_back(e);
            }
        }
        return true;
    }

    // Writes each entry as a child element of node: "bag" for a child bag, "format" for a media
    // format, "v" for a plain value. Bags and unknown formats are tested first because their value
    // type is also Object, and the general object branch would not write them properly. False
    // leaves a partial tree, which callers discard.
    bool ToXml(pugi::xml_node node, int depth) const {
        if (depth > kMaxDepth)
            return false;
        std::lock_guard lock(m_lock);
        for (const auto& e : m_entries) {
            if (const CPropertyBag* child = AsBag(e.value)) {
                pugi::xml_node c = node.append_child("bag");
                c.append_attribute("n") = e.name.c_str();
                // This form stores flags for child bags alone, and only when they are not zero; a
                // missing attribute reads back as 0.
                if (e.flags)
                    c.append_attribute("f") = e.flags;
                if (!child->ToXml(c, depth + 1))
                    return false;
                continue;
            }
            ValueType t = e.value.Type();
            if (const COpaqueFormat* opaque = AsOpaque(e.value)) {
                pugi::xml_node c = node.append_child("format");
                c.append_attribute("n") = e.name.c_str();
                c.append_attribute("kind") = opaque->Stored().kind.c_str();
                for (const auto& [field, text] : opaque->Stored().fields)
                    c.append_attribute(field.c_str()) = text.c_str();
                // The kept text is parsed back into nodes below the element, with the same options
                // it was first read with, so that its white space comes through again.
                if (!opaque->Content().empty() &&
                    !c.append_buffer(opaque->Content().data(), opaque->Content().size(),
                                     kXmlParseOptions, pugi::encoding_utf8))
                    return false;
                continue;
            }
            if (t == ValueType::Object) {
                // Video and audio formats are stored with their fields; other objects are not
                // storable.
                Ref<Object> object = e.value.AsObject();
                auto stored = StoreFormat(object.Get());
                if (!stored)
                    continue;
                pugi::xml_node c = node.append_child("format");
                c.append_attribute("n") = e.name.c_str();
                c.append_attribute("kind") = stored->kind.c_str();
                for (const auto& [field, text] : stored->fields)
                    c.append_attribute(field.c_str()) = text.c_str();
                // The format's own properties become children of its element, one level deeper,
                // which is where FromXml expects them.
                auto props = media::Query<IAVFormat>(object);
                auto* bag = props ? dynamic_cast<const CPropertyBag*>(props->GetProperties().Get())
                                  : nullptr;
                if (bag && !bag->ToXml(c, depth + 1))
                    return false;
                continue;
            }
            // An entry without a value is left out, so it no longer exists after a save and a
            // load.
            if (t == ValueType::None)
                continue;
            pugi::xml_node c = node.append_child("v");
            c.append_attribute("n") = e.name.c_str();
            c.append_attribute("t") = ValueTypeName(t);
            std::string text =
                t == ValueType::Bytes ? ToBase64(*e.value.AsBytes()) : *e.value.AsString();
            // An element without text reads back as empty text, so empty strings and empty byte
            // values survive without a text node.
            if (!text.empty())
                c.append_child(pugi::node_pcdata).set_value(text.c_str());
        }
        return true;
    }

    // Converts the text of a v element to the type it names, and fails where the text does not fit
    // instead of picking a default. v is set only on success.
    static bool ParseTyped(ValueType t, const std::string& s, Value& v) {
        // Wrapping the text in a Value lets the conversions below be the same ones the typed
        // getters use.
        Value text{s};
        switch (t) {
        case ValueType::String:
            v = text;
            return true;
        // Any integer other than 0 counts as true.
        case ValueType::Bool: {
            auto b = text.AsInt64();
            if (!b)
                return false;
            v = Value(*b != 0);
            return true;
        }
        case ValueType::Int16:
        case ValueType::Int32:
        case ValueType::UInt32:
        case ValueType::Int64: {
            auto n = text.AsInt64();
            if (!n)
                return false;
            // A number outside its type's range is a damaged document, not a value to wrap.
            if ((t == ValueType::Int16 && (*n < INT16_MIN || *n > INT16_MAX)) ||
                (t == ValueType::Int32 && (*n < INT32_MIN || *n > INT32_MAX)) ||
                (t == ValueType::UInt32 && (*n < 0 || *n > std::int64_t(UINT32_MAX))))
                return false;
            if (t == ValueType::Int16)
                v = Value(std::int16_t(*n));
            else if (t == ValueType::Int32)
                v = Value(std::int32_t(*n));
            else if (t == ValueType::UInt32)
                v = Value(std::uint32_t(*n));
            else
                v = Value(*n);
            return true;
        }
        // Kept apart from the other integers because values above INT64_MAX do not fit the signed
        // conversion.
        case ValueType::UInt64: {
            auto n = text.AsUInt64();
            if (!n)
                return false;
            v = Value(*n);
            return true;
        }
        case ValueType::Double: {
            auto d = text.AsDouble();
            if (!d)
                return false;
            v = Value(*d);
            return true;
        }
        case ValueType::Bytes: {
            auto b = FromBase64(s);
            if (!b)
                return false;
            v = Value(std::move(*b));
            return true;
        }
        // Types without a text form, such as Object, end here, so a v element that names one fails
        // the load.
        default:
            return false;
        }
    }

    // The reverse of ToXml, appending to out. It is strict: an element without a name in "n", an
    // unknown element or an unreadable value fails the whole document. Text and comments between
    // elements are skipped.
    static bool FromXml(pugi::xml_node node, std::vector<Entry>& out, int depth) {
        if (depth > kMaxDepth)
            return false;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            std::string name = c.attribute("n").as_string();
            if (name.empty())
                return false;
            if (std::strcmp(c.name(), "bag") == 0) {
                auto bag = MakeRef<CPropertyBag>();
                if (!FromXml(c, bag->m_entries, depth + 1))
                    return false;
                out.push_back(
                    Entry{name, Value(Ref<Object>(bag.Get())), c.attribute("f").as_uint()});
            } else if (std::strcmp(c.name(), "format") == 0) {
                StoredFormat stored{c.attribute("kind").as_string(), {}};
                // What is neither "n" nor "kind" is taken as a field of the format, so fields this
                // build has never heard of are carried along too.
                for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
                    if (std::strcmp(a.name(), "n") != 0 && std::strcmp(a.name(), "kind") != 0)
                        stored.fields.emplace_back(a.name(), a.value());
                if (!stored.kind.empty() && !IsKnownFormatKind(stored.kind)) {
                    // Unknown content is not walked by FromXml, so its depth is measured here. At
                    // depth 150 it may nest 50 levels; 51 are refused, as later walks could not
                    // handle them.
                    if (depth + NestingBelow(c, kMaxDepth) > kMaxDepth)
                        return false;
                    out.push_back(Entry{name,
                                        Value(Ref<Object>(MakeRef<COpaqueFormat>(std::move(stored),
                                                                                 ChildrenText(c)))),
                                        0});
                    continue;
                }
                // A known kind is created from its fields, and then the child elements are read
                // into its own property bag. Without such a bag there is nowhere to put them, and
                // the load fails.
                Ref<Object> format = LoadFormat(stored);
                auto props = media::Query<IAVFormat>(format);
                auto* bag =
                    props ? dynamic_cast<CPropertyBag*>(props->GetProperties().Get()) : nullptr;
                if (!bag || !FromXml(c, bag->m_entries, depth + 1))
                    return false;
                out.push_back(Entry{name, Value(format), 0});
            } else if (std::strcmp(c.name(), "v") == 0) {
                // A missing "t" means a string.
                auto t = ValueTypeFromName(c.attribute("t").as_string("str"));
                Value v;
                if (!t || !ParseTyped(*t, c.child_value(), v))
                    return false;
                out.push_back(Entry{name, std::move(v), 0});
            } else {
                return false;
            }
        }
        return true;
    }

    // The stored form and the own properties of a format entry; nothing for other entries.
    struct ExFormat {
        StoredFormat stored;
        // Holds no reference. It stays good while the entry keeps the format and the format keeps
        // its bag, so ToEx uses it under the lock.
        const CPropertyBag* properties = nullptr;
    };
    static std::optional<ExFormat> FormatOf(const Entry& e) {
        if (e.value.Type() != ValueType::Object || AsBag(e.value))
            return std::nullopt;
        Ref<Object> object = e.value.AsObject();
        auto stored = StoreFormat(object.Get());
        if (!stored)
            return std::nullopt;
        auto props = media::Query<IAVFormat>(object);
        return ExFormat{std::move(*stored),
                        props ? dynamic_cast<const CPropertyBag*>(props->GetProperties().Get())
                              : nullptr};
    }

    // Writes the number of entries and then, for each, its name, a tag byte, its flags and a
    // payload that depends on the tag. Name length, tag and flags take 4 + 1 + 4 = 9 bytes even
    // for an entry with nothing else, the figure FromEx uses to bound the count.
    bool ToEx(ExWriter& out, int depth) const {
        if (depth > kMaxDepth)
            return false;
        std::lock_guard lock(m_lock);
        // Objects other than child bags and formats are not storable (as in the XML form).
        std::vector<std::optional<ExFormat>> formats;
        // The count comes before the entries, so the list is gone through twice. The test here
        // must agree with what the second loop skips, or the reader would lose its place. The
        // stored formats are kept from this pass so that both work from the same result.
        std::uint32_t n = 0;
        for (const auto& e : m_entries) {
            formats.push_back(FormatOf(e));
            if (AsBag(e.value) || formats.back() || AsOpaque(e.value) ||
                (e.value.Type() != ValueType::None && e.value.Type() != ValueType::Object))
                ++n;
        }
        out.U32(n);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            const CPropertyBag* child = AsBag(e.value);
            ValueType t = e.value.Type();
            if (formats[i]) {
                out.Str(e.name);
                out.U8(kExFormatTag);
                out.U32(e.flags);
                out.Str(formats[i]->stored.kind);
                out.U32(std::uint32_t(formats[i]->stored.fields.size()));
                for (const auto& [field, text] : formats[i]->stored.fields) {
                    out.Str(field);
                    out.Str(text);
                }
                if (formats[i]->properties) {
                    if (!formats[i]->properties->ToEx(out, depth + 1))
                        return false;
                } else {
                    // A format without a bag of this class gets an entry count of 0, which the
                    // reader takes as an empty property list.
                    out.U32(0);
                }
                continue;
            }
            if (const COpaqueFormat* opaque = AsOpaque(e.value)) {
                out.Str(e.name);
                out.U8(kExOpaqueFormatTag);
                out.U32(e.flags);
                out.Str(opaque->Stored().kind);
                out.U32(std::uint32_t(opaque->Stored().fields.size()));
                for (const auto& [field, text] : opaque->Stored().fields) {
                    out.Str(field);
                    out.Str(text);
                }
                out.Str(opaque->Content());
                continue;
            }
            if (!child && (t == ValueType::None || t == ValueType::Object))
                continue;
            out.Str(e.name);
            // For a child bag this is the tag of Object, which FromEx reads as a nested bag. The
            // numbers of ValueType are therefore part of the file format, and must stay clear of
            // the two format tags.
            out.U8(std::uint8_t(t));
            out.U32(e.flags);
            if (child) {
                if (!child->ToEx(out, depth + 1))
                    return false;
            } else if (t == ValueType::String) {
                out.Str(*e.value.AsString());
            } else if (t == ValueType::Bytes) {
                const Bytes& b = *e.value.AsBytes();
                out.Str(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
            } else if (t == ValueType::Double) {
                // The bit pattern is stored, so the exact value comes back with no rounding
                // through text.
                double d = *e.value.AsDouble();
                std::uint64_t bits;
                std::memcpy(&bits, &d, 8);
                out.U64(bits);
            } else {
                // Bool and integers of any width take 8 bytes; the tag tells the reader which type
                // to turn them back into.
                out.U64(*e.value.AsUInt64());
            }
        }
        return true;
    }

    // The properties of a format of an unknown kind in the binary form, as the XML text of the
    // element's content.
    static bool ContentFromEx(ExReader& in, std::string& content, int depth) {
        auto bag = MakeRef<CPropertyBag>();
        if (!FromEx(in, bag->m_entries, depth))
            return false;
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("format");
        if (!bag->ToXml(node, depth))
            return false;
        content = ChildrenText(node);
        return true;
    }

    // An unknown format read from the binary form, once its kind, names and content are shown to
    // be XML that the XML form can write back (and nest no deeper than a document may).
    static Ref<Object> MakeOpaque(StoredFormat stored, std::string content, int depth) {
        if (!IsXmlName(stored.kind))
            return {};
        // The content is a list of child nodes, not one root element, so it is parsed as a
        // fragment. The parsed tree serves only for the check; the text itself is what is kept.
        pugi::xml_document doc;
        if (!content.empty() &&
            !doc.load_buffer(content.data(), content.size(),
                             kXmlParseOptions | pugi::parse_fragment, pugi::encoding_utf8))
            return {};
        if (depth + 1 + NestingBelow(doc, kMaxDepth) > kMaxDepth)
            return {};
        return Ref<Object>(MakeRef<COpaqueFormat>(std::move(stored), std::move(content)));
    }

    // The reverse of ToEx, appending to out. Counts are checked against the bytes present before
    // their loops start, so a damaged count cannot cause a long run or a large allocation.
    static bool FromEx(ExReader& in, std::vector<Entry>& out, int depth) {
        if (depth > kMaxDepth)
            return false;
        std::uint32_t n = 0;
        // Each entry takes at least 9 bytes, which bounds the count by what is present.
        if (!in.U32(n) || n > in.Left() / 9)
            return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            Entry e;
            std::uint8_t t = 0;
            if (!in.Str(e.name) || e.name.empty() || !in.U8(t) || !in.U32(e.flags))
                return false;
            auto type = static_cast<ValueType>(t);
            if (t == kExFormatTag || t == kExOpaqueFormatTag) {
                StoredFormat stored;
                std::uint32_t fields = 0;
                // Each field takes at least its two lengths.
                if (!in.Str(stored.kind) || !in.U32(fields) || fields > in.Left() / 8)
                    return false;
                for (std::uint32_t k = 0; k < fields; ++k) {
                    std::string field, text;
                    // Field names become attribute names in the XML form, so one that is not a
                    // valid name is refused now and not at a later save.
                    if (!in.Str(field) || !in.Str(text) || !IsXmlName(field))
                        return false;
                    stored.fields.emplace_back(std::move(field), std::move(text));
                }
                // The tag decides first: under the opaque tag the payload is one string of XML,
                // not a bag, so the entry stays opaque even if its kind is known here.
                if (t == kExOpaqueFormatTag || !IsKnownFormatKind(stored.kind)) {
                    std::string content;
                    if (t == kExOpaqueFormatTag ? !in.Str(content)
                                                : !ContentFromEx(in, content, depth + 1))
                        return false;
                    Ref<Object> opaque = MakeOpaque(std::move(stored), std::move(content), depth);
                    if (!opaque)
                        return false;
                    e.value = Value(opaque);
                    out.push_back(std::move(e));
                    continue;
                }
                Ref<Object> format = LoadFormat(stored);
                auto props = media::Query<IAVFormat>(format);
                auto* bag =
                    props ? dynamic_cast<CPropertyBag*>(props->GetProperties().Get()) : nullptr;
                if (!bag || !FromEx(in, bag->m_entries, depth + 1))
                    return false;
                e.value = Value(format);
            } else if (type == ValueType::Object) {
                // Filled directly, as nobody else has the new bag yet; if reading fails, it is
                // released with everything read into it.
                auto bag = MakeRef<CPropertyBag>();
                if (!FromEx(in, bag->m_entries, depth + 1))
                    return false;
                e.value = Value(Ref<Object>(bag.Get()));
            } else if (type == ValueType::String || type == ValueType::Bytes) {
                std::string s;
                if (!in.Str(s))
                    return false;
                if (type == ValueType::String)
                    e.value = Value(std::move(s));
                else
                    e.value = Value(Bytes(s.begin(), s.end()));
            } else {
                std::uint64_t bits = 0;
                if (!in.U64(bits))
                    return false;
                // Narrowing keeps the low bits, so 0xFFFFFFFFFFFFFFFE read as Int32 is -2. A tag
                // that is no known type, or one without a value, reaches the default and fails the
                // load.
                switch (type) {
                case ValueType::Bool:
                    e.value = Value(bits != 0);
                    break;
                case ValueType::Int16:
                    e.value = Value(std::int16_t(bits));
                    break;
                case ValueType::Int32:
                    e.value = Value(std::int32_t(bits));
                    break;
                case ValueType::UInt32:
                    e.value = Value(std::uint32_t(bits));
                    break;
                case ValueType::Int64:
                    e.value = Value(std::int64_t(bits));
                    break;
                case ValueType::UInt64:
                    e.value = Value(bits);
                    break;
                case ValueType::Double: {
                    double d;
                    std::memcpy(&d, &bits, 8);
                    e.value = Value(d);
                    break;
                }
                default:
                    return false;
                }
            }
            out.push_back(std::move(e));
        }
        return true;
    }

    // Mutable because const readers lock too. Recursive because bags can hold each other in a
    // circle: a walk that comes back to a bag it is already in then runs on until kMaxDepth ends
    // it, where a plain mutex would block the thread on itself.
    mutable std::recursive_mutex m_lock;
    std::vector<Entry> m_entries;
    // Entry positions by name (see Positions).
    struct NameHash {
        using is_transparent = void;
        // Together with is_transparent and equal_to, this lets the map be searched by string_view
        // without building a std::string. The standard guarantees that a string and a view of the
        // same text hash alike.
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    mutable std::unordered_map<std::string, std::vector<std::size_t>, NameHash, std::equal_to<>>
        m_index;
    // How many entries from the front the index covers; never more than m_entries holds.
    mutable std::size_t m_indexed = 0;
    std::string m_root = kDefaultRoot;
};

} // namespace

// The class is local to this translation unit, so code elsewhere gets its bags from here and sees
// only the interface.
Ref<IPropertyBag> CreatePropertyBag() {
    return Ref<IPropertyBag>::Adopt(new CPropertyBag());
}

// ---- Typed helpers ----

#define QC_BAG_GET(Name, T, As)                                                                    \
    T IPropertyBag::Get##Name(std::string_view n, int i, T def) const {                            \
        Value v;                                                                                   \
        if (FAILED(Get(n, i, v)))                                                                  \
            return def;                                                                            \
        auto x = v.As();                                                                           \
        return x ? static_cast<T>(*x) : def;                                                       \
    }                                                                                              \
    Result IPropertyBag::Read##Name(std::string_view n, int i, T& out) const {                     \
        Value v;                                                                                   \
        if (FAILED(Get(n, i, v)))                                                                  \
            return E_FAIL;                                                                         \
        auto x = v.As();                                                                           \
        if (!x)                                                                                    \
            return E_FAIL;                                                                         \
        out = static_cast<T>(*x);                                                                  \
        return S_OK;                                                                               \
    }

// Get returns the default when the entry is missing or does not convert; Read returns E_FAIL then
// and leaves out untouched, so a caller can tell the two outcomes apart. The narrower integers go
// through 64 bits and keep the low part: a stored Int32 of -1 read as UInt gives 4294967295.
// UInt64 has its own conversion for values above INT64_MAX.
QC_BAG_GET(Int, std::int32_t, AsInt64)
QC_BAG_GET(UInt, std::uint32_t, AsInt64)
QC_BAG_GET(Int16, std::int16_t, AsInt64)
QC_BAG_GET(Int64, std::int64_t, AsInt64)
QC_BAG_GET(UInt64, std::uint64_t, AsUInt64)
QC_BAG_GET(Double, double, AsDouble)
QC_BAG_GET(Bool, bool, AsBool)
#undef QC_BAG_GET

std::string IPropertyBag::GetString(std::string_view n, int i, std::string_view def) const {
    std::string s;
    return SUCCEEDED(ReadString(n, i, s)) ? s : std::string(def);
}

// Numbers have a text form as well, the one ToXml writes, so reading them as a string succeeds. On
// failure out keeps its old content.
Result IPropertyBag::ReadString(std::string_view n, int i, std::string& out) const {
    Value v;
    if (FAILED(Get(n, i, v)))
        return E_FAIL;
    auto s = v.AsString();
    if (!s)
        return E_FAIL;
    out = std::move(*s);
    return S_OK;
}

// Fails for an entry that does not hold bytes and leaves out unchanged.
Result IPropertyBag::ReadBytes(std::string_view n, int i, Bytes& out) const {
    Value v;
    if (FAILED(Get(n, i, v)) || !v.AsBytes())
        return E_FAIL;
    out = *v.AsBytes();
    return S_OK;
}

// Makes a sequence set up from this bag, which must have stream information for video, for sound
// or for both. The new object is handed out only after it has accepted the settings, so on any
// failure the caller's reference is empty.
Result IPropertyBag::CreateObject(std::int32_t code, Ref<Object>& object) {
    object.Reset();
    if (code != kCreateJoinedStream)
        return E_INVALIDARG;
    if (!Exists(media::keys::VideoStreamInfo) && !Exists(media::keys::AudioStreamInfo))
        return E_INVALIDARG;
    Ref<Object> made;
    Result r = CreateClass(CLSID_Sequence, made);
    if (FAILED(r))
        return r;
    auto sequence = media::Query<ISequence>(made);
    if (!sequence)
        return E_NOINTERFACE;
    r = sequence->SetStreamInfo(this);
    if (FAILED(r))
        return r;
    object = made;
    return S_OK;
}

} // namespace media
