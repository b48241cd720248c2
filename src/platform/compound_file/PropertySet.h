#pragma once
// Simple property sets (the OLE property-set stream format) inside a storage: typed values
// addressed by name, one section per FMTID, in the stream "\005" + the FMTID's 26-character name. A
// property storage holds its values in memory and writes the stream back when it is committed or
// released.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compound_file/CompoundFile.h"

namespace cfb {

using PROPID = ULONG;
using VARTYPE = WORD;

constexpr VARTYPE VT_EMPTY = 0x00;
constexpr VARTYPE VT_I2 = 0x02;
constexpr VARTYPE VT_I4 = 0x03;
constexpr VARTYPE VT_R8 = 0x05;
constexpr VARTYPE VT_I1 = 0x10;
constexpr VARTYPE VT_UI1 = 0x11;
constexpr VARTYPE VT_UI4 = 0x13;
constexpr VARTYPE VT_I8 = 0x14;
constexpr VARTYPE VT_UI8 = 0x15;
constexpr VARTYPE VT_LPWSTR = 0x1F;
constexpr VARTYPE VT_VECTOR = 0x1000;
constexpr VARTYPE VT_ARRAY = 0x2000;

constexpr PROPID PID_DICTIONARY = 0;
constexpr PROPID PID_CODEPAGE = 1;
constexpr PROPID PID_FIRST_USABLE = 2;

// Largest property-set stream written (the interoperability limit of the format, 2 MiB); a value
// that would make a set larger is refused and the set keeps its old values.
constexpr std::size_t kMaxPropertySetStreamBytes = 2097152;

// A typed value. Scalars keep their little-endian bytes zero-extended in bits; VT_LPWSTR its text;
// vectors and one-dimensional arrays (VT_ARRAY, from index 0) their element count and element
// bytes. Values of other types read from a file keep their bytes (raw) unchanged.
struct PROPVARIANT {
    VARTYPE vt = VT_EMPTY;
    std::uint64_t bits = 0;
    std::u16string text;
    ULONG count = 0;
    std::vector<BYTE> elements;
    std::vector<BYTE> raw; // the whole serialised value of a type not handled here
};

class IPropertyStorage {
public:
    virtual ~IPropertyStorage() = default;
    // Writes one named value. A new name gets the lowest free id not below firstNewId (and not
    // below 2).
    virtual HRESULT WriteMultiple(std::string_view name, const PROPVARIANT& value,
                                  PROPID firstNewId) = 0;
    // S_OK with the value, or S_FALSE with VT_EMPTY when the name is not in the set. Names compare
    // without case.
    virtual HRESULT ReadMultiple(std::string_view name, PROPVARIANT* value) = 0;
    // The id a name has, or S_FALSE.
    virtual HRESULT GetPropertyId(std::string_view name, PROPID* id) = 0;
    // Writes the set's stream now.
    virtual HRESULT Commit(DWORD flags) = 0;
    // Every property with its id, name (UTF-8, empty when unnamed) and value, in id order.
    struct Entry {
        PROPID id;
        std::string name;
        PROPVARIANT value;
    };
    virtual HRESULT Enum(std::vector<Entry>* entries) = 0;
    // The bytes the set's stream holds once written (at most kMaxPropertySetStreamBytes).
    virtual std::size_t StreamBytes() const = 0;
};
using IPropertyStoragePtr = std::shared_ptr<IPropertyStorage>;

class IPropertySetStorage {
public:
    virtual ~IPropertySetStorage() = default;
    // mode STGM_CREATE replaces an existing set; without it an existing set gives
    // STG_E_FILEALREADYEXISTS.
    virtual HRESULT Create(const FMTID& fmtid, const CLSID* clsid, DWORD flags, DWORD mode,
                           IPropertyStoragePtr* storage) = 0;
    // STG_E_FILENOTFOUND when the storage holds no set of that FMTID.
    virtual HRESULT Open(const FMTID& fmtid, DWORD mode, IPropertyStoragePtr* storage) = 0;
};
using IPropertySetStoragePtr = std::shared_ptr<IPropertySetStorage>;

// The property-set view of a storage (E_NOINTERFACE for a missing storage).
HRESULT GetPropertySetStorage(const IStoragePtr& storage, IPropertySetStoragePtr* sets);

// "\005" followed by the FMTID's name (the special names of the summary-information sets included).
std::string PropertySetStreamName(const FMTID& fmtid);
// The set of one FMTID inside a property-set stream (what IPropertySetStorage::Open does after
// opening the stream); the set writes the stream back when it is committed or released, if it was
// changed.
HRESULT OpenPropertySetStream(const IStreamPtr& stream, const FMTID& fmtid, DWORD mode,
                              IPropertyStoragePtr* set);
// The FMTIDs of the sections a property-set stream holds (empty when it is not one).
std::vector<FMTID> PropertySetSections(IStream* stream);

} // namespace cfb
