#pragma once
// The property document: a tree of named, typed values. One name may hold several entries,
// addressed by a 0-based index in the order they were added; a child document is an entry whose
// value is another document. The document saves to and loads from an XML form (and a compact binary
// form), keeping names, types, indexes and the child structure. Of object values, the XML form
// keeps video and audio format objects (their fields and properties), so output profiles load from
// files; other objects are not saved.
//
// Results: S_OK; E_FAIL when an entry is absent or has no value of the asked kind; E_INVALIDARG for
// an index past the end (index -1 appends); failures of the file forms return the reason's code.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/core/Ids.h"
#include "platform/media/core/Value.h"

namespace media {

// Element flags of a child (kept with the entry and saved): the values the program passes.
constexpr std::uint32_t kChildElement = 0x1;
constexpr std::uint32_t kChildElementList = 0x21;
// One value of IPropertyBag::PutValues.
struct NamedValue {
    std::string_view name;
    Value value;
};
// IPropertyBag::CreateObject codes.
constexpr std::int32_t kCreateJoinedStream = 2;

class IPropertyBag : public virtual Object {
public:
    static constexpr GUID IID = IID_IPropertyBag;

    // Entries (values and children) of a name.
    virtual int GetCount(std::string_view name) const = 0;
    virtual bool Exists(std::string_view name, int index = 0) const = 0;
    // index -1 removes every entry of the name.
    virtual Result Remove(std::string_view name, int index) = 0;
    virtual Result RemoveAll() = 0;
    // Distinct names in the order of their first entry.
    virtual std::vector<std::string> GetNames() const = 0;

    // index -1 (or the current count) appends; an existing index is replaced.
    virtual Result Put(std::string_view name, int index, Value value) = 0;
    virtual Result Get(std::string_view name, int index, Value& value) const = 0;
    // Puts each value at index 0 of its name, in order, as Put would (the later of two values of
    // one name wins): all of them or, with an empty name among them, none (E_INVALIDARG).
    virtual Result PutValues(std::span<NamedValue> values) = 0;

    // The child document at (name, index); E_FAIL when absent or when the entry is not a document.
    virtual Result GetChild(std::string_view name, int index, std::uint32_t flags,
                            Ref<IPropertyBag>& child) = 0;
    // A new empty child document put at (name, index) (-1 appends).
    virtual Result AddChild(std::string_view name, int index, std::uint32_t flags,
                            Ref<IPropertyBag>& child) = 0;
    // Attaches an existing document (shared, not copied) at (name, index).
    virtual Result SetChild(std::string_view name, int index, IPropertyBag* child,
                            std::uint32_t flags) = 0;
    // Replaces this document's entries with a deep copy of another's.
    virtual Result CopyFrom(const IPropertyBag& source) = 0;

    virtual std::string GetRootName() const = 0;
    virtual void SetRootName(std::string_view name) = 0;

    // XML form.
    virtual Result LoadFromFile(const std::filesystem::path& path) = 0;
    virtual Result SaveToFile(const std::filesystem::path& path) const = 0;
    // Reads the XML form from a text; a non-empty root name replaces the one in the text.
    virtual Result LoadFromText(std::string_view rootName, std::string_view text) = 0;
    virtual Result SaveToText(std::string& text) const = 0;
    // Second (binary) file form.
    virtual Result LoadFromFileEx(const std::filesystem::path& path) = 0;
    virtual Result SaveToFileEx(const std::filesystem::path& path) const = 0;

    // Creates the object this document describes into `object`: code 2 (kCreateJoinedStream) makes
    // a sequence whose outputs are the document's "VideoStreamInfo" / "AudioStreamInfo" entries.
    // E_INVALIDARG for other codes or a document with neither entry; REGDB_E_CLASSNOTREG when the
    // sequence class is not linked.
    Result CreateObject(std::int32_t code, Ref<Object>& object);

    // ---- Typed helpers over Put/Get ----
    Result PutInt(std::string_view n, int i, std::int32_t v) { return Put(n, i, Value(v)); }
    Result PutUInt(std::string_view n, int i, std::uint32_t v) { return Put(n, i, Value(v)); }
    Result PutInt16(std::string_view n, int i, std::int16_t v) { return Put(n, i, Value(v)); }
    Result PutInt64(std::string_view n, int i, std::int64_t v) { return Put(n, i, Value(v)); }
    Result PutUInt64(std::string_view n, int i, std::uint64_t v) { return Put(n, i, Value(v)); }
    Result PutDouble(std::string_view n, int i, double v) { return Put(n, i, Value(v)); }
    Result PutString(std::string_view n, int i, std::string_view v) {
        return Put(n, i, Value(std::string(v)));
    }
    Result PutBool(std::string_view n, int i, bool v) { return Put(n, i, Value(v)); }
    Result PutBytes(std::string_view n, int i, Bytes v) { return Put(n, i, Value(std::move(v))); }

    // With a default: the default when absent or not convertible.
    std::int32_t GetInt(std::string_view n, int i, std::int32_t def) const;
    std::uint32_t GetUInt(std::string_view n, int i, std::uint32_t def) const;
    std::int16_t GetInt16(std::string_view n, int i, std::int16_t def) const;
    std::int64_t GetInt64(std::string_view n, int i, std::int64_t def) const;
    std::uint64_t GetUInt64(std::string_view n, int i, std::uint64_t def) const;
    double GetDouble(std::string_view n, int i, double def) const;
    std::string GetString(std::string_view n, int i, std::string_view def) const;
    bool GetBool(std::string_view n, int i, bool def) const;

    // Without a default: the variable is left unchanged (and E_FAIL returned) when absent.
    Result ReadInt(std::string_view n, int i, std::int32_t& v) const;
    Result ReadInt16(std::string_view n, int i, std::int16_t& v) const;
    Result ReadUInt(std::string_view n, int i, std::uint32_t& v) const;
    Result ReadInt64(std::string_view n, int i, std::int64_t& v) const;
    Result ReadUInt64(std::string_view n, int i, std::uint64_t& v) const;
    Result ReadDouble(std::string_view n, int i, double& v) const;
    Result ReadString(std::string_view n, int i, std::string& v) const;
    Result ReadBool(std::string_view n, int i, bool& v) const;
    Result ReadBytes(std::string_view n, int i, Bytes& v) const;
};

// A new empty document (root name "Properties").
Ref<IPropertyBag> CreatePropertyBag();

} // namespace media
