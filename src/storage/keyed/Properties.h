#pragma once
// Properties sections: the typed, named values one object saves, identified by an FMTID. A section
// is either a record stream (see RecordStream.h) or an OLE property set; readers take the record
// stream when there is one and fall back to the property set only when the stream is not found.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compound_file/PropertySet.h"
#include "storage/keyed/RecordStream.h"

// Tags of the writer: a section being created, or an existing section updated in place.
struct secuence_write_t {};
struct random_write_t {};

// What the writer and the reader share: the section's backend (one of the two) and the sticky ok
// flag.
class CPropertiesBase {
public:
    bool IsPropertiesFailed() const { return !m_ok; }
    // ANDs r into ok and returns the new ok.
    bool UpdatePropertiesResult(bool r) {
        m_ok = m_ok && r;
        return m_ok;
    }
    // Lets go of the stream or property set (before the file is re-opened); ok becomes false.
    void ReleaseProperties() {
        m_stream.reset();
        m_propertyStorage.reset();
        m_ok = false;
    }
    void CloseProperties() {
        ReleaseProperties();
        m_index = record_stream::Index{};
    }
    ~CPropertiesBase() { CloseProperties(); }
    CPropertiesBase() = default;
    CPropertiesBase(CPropertiesBase&&) = default;
    CPropertiesBase& operator=(CPropertiesBase&&) = default;

protected:
    // Opens an existing section (reader: mode 0x10, updating writer: 0x12); logName is the opener's
    // name.
    void OpenSection(const cfb::IStoragePtr& storage, const FMTID& fmtid, DWORD mode,
                     const char* logName);
    bool HasBackend() const { return m_stream || m_propertyStorage; }

    IStreamPtr m_stream;
    record_stream::Index m_index; // the record stream's index and end offset
    cfb::IPropertyStoragePtr m_propertyStorage;
    bool m_ok = false;
};

template <class Tag> class CPropertiesWriter_T : public CPropertiesBase {
public:
    // A new section (secuence_write_t): a record stream when recordStreams, else a property set.
    // A property-set section that would outgrow what a set may hold (cfb::
    // kMaxPropertySetStreamBytes: a scene's table of some 40,000 objects) goes on as a record
    // stream holding every value written so far; readers take a record stream first.
    static CPropertiesWriter_T CreateProperties(const cfb::IStoragePtr& storage, const FMTID& fmtid,
                                                bool recordStreams);
    // An existing section updated in place (random_write_t).
    static CPropertiesWriter_T OpenProperties(const cfb::IStoragePtr& storage, const FMTID& fmtid);

    bool GetResult() const { return m_ok; }
    // ANDs r into ok and returns r unchanged.
    bool UpdateResult(bool r) {
        m_ok = m_ok && r;
        return r;
    }

    bool WriteInt(std::string_view name, std::int32_t value);
    bool WriteIntDef(std::string_view name, std::int32_t value, std::int32_t def);
    bool WriteUInt(std::string_view name, std::uint32_t value);
    bool WriteUIntDef(std::string_view name, std::uint32_t value, std::uint32_t def);
    bool WriteByte(std::string_view name, int value);
    bool WriteByteDef(std::string_view name, int value, int def);
    bool WriteDouble(std::string_view name, double value);
    bool WriteDoubleDef(std::string_view name, double value, double def);
    bool WriteDoubleTol(std::string_view name, double value, double def, double tolerance);
    bool WriteInt64(std::string_view name, std::int64_t value);
    bool WriteInt64Def(std::string_view name, std::int64_t value, std::int64_t def);
    bool WriteUInt64(std::string_view name, std::uint64_t value);
    bool WriteUInt64Def(std::string_view name, std::uint64_t value, std::uint64_t def);
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteStringDef(std::string_view name, std::string_view value, std::string_view def);
    bool WriteStringNonEmpty(std::string_view name, std::string_view value);
    bool WriteBlob(std::string_view name, const void* data, std::size_t size);
    bool WriteBlobDef(std::string_view name, const void* data, std::size_t size, BYTE def);
    bool WriteCharBlob(std::string_view name, const void* data, std::size_t size);
    bool WriteIntArray(std::string_view name, const std::int32_t* values, std::size_t count);
    bool WriteIntArrayDef(std::string_view name, const std::int32_t* values, std::size_t count,
                          std::int32_t def);
    bool WriteIntArrayDefArray(std::string_view name, const std::int32_t* values, std::size_t count,
                               const std::int32_t* defs, std::size_t defCount);
    bool WriteUIntArray(std::string_view name, const std::uint32_t* values, std::size_t count);
    bool WriteDoubleArray(std::string_view name, const double* values, std::size_t count);
    bool WriteDoubleArrayDef(std::string_view name, const double* values, std::size_t count,
                             double def);
    bool WriteDoubleArrayTol(std::string_view name, const double* values, std::size_t count,
                             double def, double tolerance);
    bool WriteUInt64Array(std::string_view name, const std::uint64_t* values, std::size_t count);
    // The same list written into a property set as an array (type 0x2015) instead of a vector
    // (0x1015); ReadUInt64Array reads both.
    bool WriteUInt64ArrayAsArray(std::string_view name, const std::uint64_t* values,
                                 std::size_t count);

    // The counter the property set gives new names their ids from (2 after creation).
    LONG GetNextPropertyId() const { return m_nextPropertyId; }

private:
    LONG* Counter();
    // Writes one value through whichever backend is held; a writer without one reports success.
    template <class SetWrite>
    bool Put(std::string_view name, WORD recordType, const void* bytes, std::size_t size,
             SetWrite setWrite);
    // Whether a value of that name and size may no longer go into the property set.
    bool SetWouldOutgrow(std::string_view name, std::size_t size) const;
    // Moves the section's values from its property set into a new record stream and drops the
    // set; false (the set kept) when that cannot be done.
    bool ContinueAsRecordStream();

    LONG m_nextPropertyId = 2;
    // A new section's storage (not held: the storage closes with its own writer) and FMTID.
    std::weak_ptr<cfb::IStorage> m_storage;
    FMTID m_fmtid{};
};

using CPropertiesWriter = CPropertiesWriter_T<secuence_write_t>;

class CPropertiesReader : public CPropertiesBase {
public:
    static CPropertiesReader OpenProperties(const cfb::IStoragePtr& storage, const FMTID& fmtid);

    bool ReadInt(std::string_view name, std::int32_t* value);
    bool ReadIntDef(std::string_view name, std::int32_t* value, std::int32_t def);
    bool ReadBool(std::string_view name, bool* value);
    bool ReadBoolDef(std::string_view name, bool* value, bool def);
    bool ReadByte(std::string_view name, BYTE* value);
    bool ReadDouble(std::string_view name, double* value);
    bool ReadDoubleDef(std::string_view name, double* value, double def);
    bool ReadInt64(std::string_view name, std::int64_t* value);
    bool ReadInt64Def(std::string_view name, std::int64_t* value, std::int64_t def);
    bool ReadString(std::string_view name, std::string* value);
    bool ReadStringDef(std::string_view name, std::string* value);
    bool ReadBlob(std::string_view name, std::vector<BYTE>* value);
    bool ReadBlobFixed(std::string_view name, void* buffer, std::size_t size);
    bool ReadIntArray(std::string_view name, std::vector<std::int32_t>* value);
    bool ReadUIntArray(std::string_view name, std::vector<std::uint32_t>* value);
    bool ReadIntArrayFixed(std::string_view name, std::int32_t* values, std::size_t count);
    bool ReadIntArrayFixedDef(std::string_view name, std::int32_t* values, std::size_t count,
                              const std::int32_t* defs);
    bool ReadDoubleArray(std::string_view name, std::vector<double>* value);
    bool ReadDoubleArrayDef(std::string_view name, std::vector<double>* value, std::size_t count,
                            double fill);
    bool ReadUInt64Array(std::string_view name, std::vector<std::uint64_t>* value);

private:
    template <class T> bool ReadScalar(std::string_view name, T* value);
    template <class T> bool ReadVector(std::string_view name, std::vector<T>* value);
};
