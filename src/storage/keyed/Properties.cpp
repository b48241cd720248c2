/*
 * Writes and reads named values in a section that is kept either as a record stream with an index
 * or as an OLE property set. Opening chooses the backend, and after that each value call goes to
 * whichever of the two is set. All writes pass through Put, which also keeps the sticky result and
 * can move a sequential section from a property set to a record stream when the set would grow too
 * large. The default variants decide whether to write and then call the plain ones. Reads leave
 * the choice of type to the caller and return whether the key was found.
 */
#include "storage/keyed/Properties.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "storage/keyed/PropertyValues.h"

namespace {

// Carries no create flag, so the random writer can use it to open an existing stream as well.
constexpr DWORD kCreateStreamMode = cfb::STGM_READWRITE | cfb::STGM_SHARE_EXCLUSIVE; // 0x12
constexpr DWORD kCreateSetMode =
    cfb::STGM_CREATE | cfb::STGM_READWRITE | cfb::STGM_SHARE_EXCLUSIVE; // 0x1012

// The function names the log shows for the three openings.
constexpr const char* kSequenceCreate =
    "CPropertiesWriter_T<struct secuence_write_t>::CreateProperties()";
constexpr const char* kRandomOpen = "CPropertiesWriter_T<struct random_write_t>::OpenProperties()";
constexpr const char* kReaderOpen = "CPropertiesReader::OpenProperties()";

// Takes the function name as an argument, because OpenSection serves two openings and has to log
// under the name of the one that called it.
#define QC_LOG_AS(level, function, ...)                                                            \
    ::qc::log::Write((level), __FILE__, __LINE__, (function), __VA_ARGS__)

// Record streams look names up in UTF-16, while the property set calls take the UTF-8 name as it
// is.
std::u16string Name16(std::string_view name) {
    return qc::text::Utf8ToUtf16(name);
}

} // namespace

// ---- Opening
// --------------------------------------------------------------------------------------------------

void CPropertiesBase::OpenSection(const cfb::IStoragePtr& storage, const FMTID& fmtid, DWORD mode,
                                  const char* logName) {
    // Cleared first, so each early return below leaves the section marked as failed.
    m_ok = false;
    if (!storage)
        return;
    // The record stream is tried before the property set. If a storage held both for one id, the
    // stream would be used.
    const std::string streamName = record_stream::StreamName(fmtid);
    IStreamPtr stream;
    HRESULT hr = storage->OpenStream(streamName, mode, &stream);
    if (SUCCEEDED(hr)) {
        m_stream = stream;
        // A stream that opens is final: if its index cannot be built, the property set is not
        // tried and m_ok stays false.
        m_ok = record_stream::BuildIndex(m_stream.get(), m_index);
        return;
    }
    // Only a missing stream leads on to the property set. Another error ends the opening here,
    // with a warning, so it is not hidden by a second attempt.
    if (hr != STG_E_FILENOTFOUND) {
        QC_LOG_AS(qc::log::Warning, logName, "OpenStream: '%s', 0x%.8X", streamName.c_str(),
                  unsigned(hr));
        return;
    }
    cfb::IPropertySetStoragePtr sets;
    hr = cfb::GetPropertySetStorage(storage, &sets);
    if (FAILED(hr)) {
        QC_LOG_AS(qc::log::Error, logName, "pStorage->QueryInterface fail: 0x%.8X", unsigned(hr));
        return;
    }
    hr = sets->Open(fmtid, mode, &m_propertyStorage);
    // Success is judged by the pointer, not by hr, which serves only the log line.
    if (!m_propertyStorage) {
        // Fetched just to name the storage in the warning.
        STATSTG stat;
        storage->Stat(&stat, STATFLAG_DEFAULT);
        QC_LOG_AS(qc::log::Warning, logName, "pPropertySetStorage->Open from '%s' fail: 0x%.8X",
                  stat.name.c_str(), unsigned(hr));
        return;
    }
    m_ok = true;
}

// Exists only for the sequential tag. The caller gets a writer in each case: if neither backend
// could be created, it has nothing to write to and m_ok is false.
template <>
CPropertiesWriter_T<secuence_write_t>
CPropertiesWriter_T<secuence_write_t>::CreateProperties(const cfb::IStoragePtr& storage,
                                                        const FMTID& fmtid, bool recordStreams) {
    CPropertiesWriter_T writer;
    if (!storage)
        return writer;
    if (recordStreams) {
        const std::string name = record_stream::StreamName(fmtid);
        HRESULT hr = storage->CreateStream(name, kCreateStreamMode, &writer.m_stream);
        if (FAILED(hr))
            QC_LOG_AS(qc::log::Error, kSequenceCreate, "CreateStream: '%s', 0x%.8X", name.c_str(),
                      unsigned(hr));
    } else {
        cfb::IPropertySetStoragePtr sets;
        HRESULT hr = cfb::GetPropertySetStorage(storage, &sets);
        if (FAILED(hr)) {
            QC_LOG_AS(qc::log::Error, kSequenceCreate, "pStorage->QueryInterface fail: 0x%.8X",
                      unsigned(hr));
        } else {
            hr = sets->Create(fmtid, nullptr, 0, kCreateSetMode, &writer.m_propertyStorage);
            if (!writer.m_propertyStorage)
                QC_LOG_AS(qc::log::Error, kSequenceCreate,
                          "pPropertySetStorage->Create fail: 0x%.8X", unsigned(hr));
            // Kept for ContinueAsRecordStream, which needs the storage and the id to create the
            // stream later. The reference is weak, so the writer does not keep the storage alive.
            // The record stream branch never converts and does not need them.
            writer.m_storage = storage;
            writer.m_fmtid = fmtid;
        }
    }
    writer.m_ok = writer.HasBackend();
    // Property ids 0 and 1 are reserved in a property set for the dictionary and the code page, so
    // named values start at 2.
    writer.m_nextPropertyId = 2;
    return writer;
}

// The random writer works on a section that already exists, in either encoding, and needs read and
// write access because the index is built from the stream.
template <>
CPropertiesWriter_T<random_write_t>
CPropertiesWriter_T<random_write_t>::OpenProperties(const cfb::IStoragePtr& storage,
                                                    const FMTID& fmtid) {
    CPropertiesWriter_T writer;
    writer.OpenSection(storage, fmtid, kCreateStreamMode, kRandomOpen);
    return writer;
}

CPropertiesReader CPropertiesReader::OpenProperties(const cfb::IStoragePtr& storage,
                                                    const FMTID& fmtid) {
    CPropertiesReader reader;
    // The same search as for the random writer, but with read access only and under the reader's
    // name in the log.
    reader.OpenSection(storage, fmtid, cfb::STGM_READ | cfb::STGM_SHARE_EXCLUSIVE, kReaderOpen);
    return reader;
}

// ---- Writer
// ---------------------------------------------------------------------------------------------------

template <class Tag> LONG* CPropertiesWriter_T<Tag>::Counter() {
    // An update gives new names ids from the shared counter, which never moves.
    if constexpr (std::is_same_v<Tag, random_write_t>)
        return &g_SharedPropertyIdCounter;
    // A sequential writer numbers its values by itself, from the 2 that CreateProperties set, so
    // the ids of one section do not depend on other sections.
    return &m_nextPropertyId;
}

namespace {

// The record of a value read back from a property set: the same type code (a vector or an array
// becomes the record's array code) and the value's bytes. False for a type sections do not write.
bool AsRecord(const cfb::PROPVARIANT& value, WORD& type, std::vector<BYTE>& bytes) {
    // The mask drops the vector and array flags and keeps the element type. A vector of VT_I4,
    // 0x1003, becomes 0x0003 and then 0x2003 with the array flag. The element bytes are copied as
    // they are.
    if (value.vt & (cfb::VT_VECTOR | cfb::VT_ARRAY)) {
        type = WORD((value.vt & 0x0FFF) | cfb::VT_ARRAY);
        bytes = value.elements;
        return true;
    }
    // Two bytes for each UTF-16 unit, so "ab" gives 4 bytes. WriteString hands over its text in
    // the same form.
    if (value.vt == cfb::VT_LPWSTR) {
        type = record_stream::kString;
        const auto* p = reinterpret_cast<const BYTE*>(value.text.data());
        bytes.assign(p, p + value.text.size() * 2);
        return true;
    }
    std::size_t width = 0;
    switch (value.vt) {
    case cfb::VT_I1:
    case cfb::VT_UI1:
        width = 1;
        break;
    case cfb::VT_I4:
    case cfb::VT_UI4:
        width = 4;
        break;
    case cfb::VT_R8:
    case cfb::VT_I8:
    case cfb::VT_UI8:
        width = 8;
        break;
    // An unknown type stops the whole conversion, since leaving one value out would lose it
    // without notice.
    default:
        return false;
    }
    type = value.vt;
    // The width decides how much of the 64-bit field is taken: a VT_I4 copies its low 4 bytes and
    // ignores the rest.
    bytes.resize(width);
    std::memcpy(bytes.data(), &value.bits, width); // little-endian, zero-extended
    return true;
}

} // namespace

// Asked before the write, while the set still fits. For the name "Opacity" and a double the
// estimate is 8 + 8 + 16 + 16 + 8 = 56 bytes. name.size() counts UTF-8 bytes, which are never
// fewer than the UTF-16 units, so names outside ASCII keep the estimate on the high side.
template <class Tag>
bool CPropertiesWriter_T<Tag>::SetWouldOutgrow(std::string_view name, std::size_t size) const {
    // An upper bound of what one more named value adds: its id and offset, its dictionary entry
    // (length, UTF-16 name, terminator, padding), its type word, count and padding.
    const std::size_t added = 8 + 8 + 2 * (name.size() + 1) + 16 + size;
    // A total exactly at the limit still goes into the set.
    return m_propertyStorage->StreamBytes() + added > cfb::kMaxPropertySetStreamBytes;
}

// Copies the values of the set into a new record stream and then switches the writer over. The set
// is dropped only after the last value has been copied, so a false return leaves the writer on its
// property set with the values it had.
template <class Tag> bool CPropertiesWriter_T<Tag>::ContinueAsRecordStream() {
    // Fails if the storage has been released by its owners, as the writer holds only a weak
    // reference.
    const cfb::IStoragePtr storage = m_storage.lock();
    std::vector<cfb::IPropertyStorage::Entry> entries;
    if (!storage || FAILED(m_propertyStorage->Enum(&entries)))
        return false;
    const std::string streamName = record_stream::StreamName(m_fmtid);
    IStreamPtr stream;
    if (FAILED(storage->CreateStream(streamName, kCreateStreamMode, &stream)))
        return false;
    record_stream::Index index;
    WORD type = 0;
    std::vector<BYTE> bytes;
    for (const auto& entry : entries) {
        // Records are found by name, so an entry without one has no place in the stream.
        if (entry.name.empty())
            continue;
        if (!AsRecord(entry.value, type, bytes) ||
            !record_stream::WriteRecord(stream.get(), index, Name16(entry.name), type, bytes.data(),
                                        bytes.size())) {
            // The stream is released and then removed. A half-filled stream must not stay behind,
            // because OpenSection looks for the stream first and would use it instead of the
            // complete set.
            stream.reset();
            storage->DestroyElement(streamName);
            return false;
        }
    }
    // The handle is let go before its stream is destroyed. From here on the record stream is the
    // only copy.
    m_propertyStorage.reset();
    storage->DestroyElement(cfb::PropertySetStreamName(m_fmtid));
    // With m_stream set, Put sends the following values there. The index has to move along with
    // it, since it describes the records already written.
    m_stream = std::move(stream);
    m_index = std::move(index);
    return true;
}

// Takes each value in two forms: type, bytes and size for a record stream, and setWrite for a
// property set. Only one of them is used per call. The result covers this value alone, while m_ok
// remembers a failure for the rest of the section.
template <class Tag>
template <class SetWrite>
bool CPropertiesWriter_T<Tag>::Put(std::string_view name, WORD recordType, const void* bytes,
                                   std::size_t size, SetWrite setWrite) {
    // Without a backend a write does nothing and returns true, so a true result does not prove
    // that a value was stored. The failed opening shows in m_ok.
    if (!HasBackend())
        return true;
    // Only the sequential writer converts. The test comes before the backend is chosen below, so
    // the value that would have overflowed the set is already written to the new stream.
    if constexpr (std::is_same_v<Tag, secuence_write_t>) {
        // The result is ignored on purpose: if the conversion fails, m_propertyStorage is still
        // set and the value is tried there.
        if (m_propertyStorage && SetWouldOutgrow(name, size))
            (void)ContinueAsRecordStream();
    }
    bool result;
    if (m_stream)
        result = record_stream::WriteRecord(m_stream.get(), m_index, Name16(name), recordType,
                                            bytes, size);
    else
        result = setWrite(m_propertyStorage.get(), Counter());
    // Once false, m_ok stays false, even if later writes succeed.
    m_ok = m_ok && result;
    return result;
}

// Relies on a parameter called name in the calling method. The lambda captures by reference, which
// holds because Put calls it before returning. The type of the value passed to WriteValue selects
// the overload for the property set.
#define QC_PUT(recordType, bytes, size, call)                                                      \
    Put(name, recordType, bytes, size,                                                             \
        [&](cfb::IPropertyStorage* ps, LONG* counter) { return call; })

template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteInt(std::string_view name, std::int32_t value) {
    // The record takes the 4 bytes of the parameter itself, so value must still have its stored
    // width here.
    return QC_PUT(record_stream::kInt, &value, 4, WriteValue(ps, name, value, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteIntDef(std::string_view name, std::int32_t value,
                                           std::int32_t def) {
    // True covers both a value left out and a value written; false means that a write was tried
    // and failed. The other default variants return the same way.
    return value == def || WriteInt(name, value);
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteUInt(std::string_view name, std::uint32_t value) {
    return QC_PUT(record_stream::kUInt, &value, 4, WriteValue(ps, name, value, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteUIntDef(std::string_view name, std::uint32_t value,
                                            std::uint32_t def) {
    return value == def || WriteUInt(name, value);
}
template <class Tag> bool CPropertiesWriter_T<Tag>::WriteByte(std::string_view name, int value) {
    // Keeps the low 8 bits only: 261 is stored as 5.
    const BYTE b = BYTE(value);
    return QC_PUT(record_stream::kByte, &b, 1, WriteValue(ps, name, b, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteByteDef(std::string_view name, int value, int def) {
    // Both sides are narrowed before the comparison, so 261 with default 5 is left out, just as 5
    // would be. Comparing the ints would write a byte equal to its default.
    return BYTE(value) == BYTE(def) || WriteByte(name, value);
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteDouble(std::string_view name, double value) {
    return QC_PUT(record_stream::kDouble, &value, 8, WriteValue(ps, name, value, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteDoubleDef(std::string_view name, double value, double def) {
    return value == def ||
           WriteDouble(name, value); // a NaN never equals its default: always written
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteDoubleTol(std::string_view name, double value, double def,
                                              double tolerance) {
    // The comparison is strict, so a difference exactly equal to the tolerance is written. A NaN
    // makes it false and is written as well.
    return std::fabs(value - def) < tolerance || WriteDouble(name, value);
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteInt64(std::string_view name, std::int64_t value) {
    return QC_PUT(record_stream::kInt64, &value, 8, WriteValue(ps, name, value, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteInt64Def(std::string_view name, std::int64_t value,
                                             std::int64_t def) {
    return value == def || WriteInt64(name, value);
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteUInt64(std::string_view name, std::uint64_t value) {
    return QC_PUT(record_stream::kUInt64, &value, 8, WriteValue(ps, name, value, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteUInt64Def(std::string_view name, std::uint64_t value,
                                              std::uint64_t def) {
    return value == def || WriteUInt64(name, value);
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteString(std::string_view name, std::string_view value) {
    // Converted for the record form, which has no terminator in its size. The property set call
    // gets the UTF-8 text instead.
    const std::u16string text = qc::text::Utf8ToUtf16(value);
    return QC_PUT(record_stream::kString, text.data(), text.size() * 2,
                  WriteValue(ps, name, value, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteStringDef(std::string_view name, std::string_view value,
                                              std::string_view def) {
    return value == def || WriteString(name, value);
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteStringNonEmpty(std::string_view name, std::string_view value) {
    return value.empty() || WriteString(name, value);
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteBlob(std::string_view name, const void* data,
                                         std::size_t size) {
    const auto* p = static_cast<const BYTE*>(data);
    return QC_PUT(record_stream::kBlob, p, size, WriteValue(ps, name, p, size, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteBlobDef(std::string_view name, const void* data,
                                            std::size_t size, BYTE def) {
    const auto* p = static_cast<const BYTE*>(data);
    // One differing byte writes the whole blob. An empty blob has none and is left out.
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] != def)
            return WriteBlob(name, data, size);
    return true;
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteCharBlob(std::string_view name, const void* data,
                                             std::size_t size) {
    // The signed pointer selects another WriteValue overload than in WriteBlob, and the record
    // gets its own type code, so the two kinds of blob remain distinct in both backends.
    const auto* p = static_cast<const signed char*>(data);
    return QC_PUT(record_stream::kCharBlob, p, size, WriteValue(ps, name, p, size, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteIntArray(std::string_view name, const std::int32_t* values,
                                             std::size_t count) {
    // The record form wants a size in bytes and the property set form a count of elements: three
    // values are 12 bytes and count 3.
    return QC_PUT(record_stream::kIntArray, values, count * 4,
                  WriteValue(ps, name, values, count, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteIntArrayDef(std::string_view name, const std::int32_t* values,
                                                std::size_t count, std::int32_t def) {
    // The first element off the default writes the full array, including those at the default. An
    // empty array ends the loop at once and is left out.
    for (std::size_t i = 0; i < count; ++i)
        if (values[i] != def)
            return WriteIntArray(name, values, count);
    return true;
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteIntArrayDefArray(std::string_view name,
                                                     const std::int32_t* values, std::size_t count,
                                                     const std::int32_t* defs,
                                                     std::size_t defCount) {
    // The lengths are compared first, so memcmp stays within both arrays. Two empty arrays count
    // as equal without calling memcmp, whose pointers might be null then.
    if (count == defCount && (count == 0 || std::memcmp(values, defs, count * 4) == 0))
        return true;
    return WriteIntArray(name, values, count);
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteUIntArray(std::string_view name, const std::uint32_t* values,
                                              std::size_t count) {
    return QC_PUT(record_stream::kUIntArray, values, count * 4,
                  WriteValue(ps, name, values, count, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteDoubleArray(std::string_view name, const double* values,
                                                std::size_t count) {
    return QC_PUT(record_stream::kDoubleArray, values, count * 8,
                  WriteValue(ps, name, values, count, counter));
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteDoubleArrayDef(std::string_view name, const double* values,
                                                   std::size_t count, double def) {
    for (std::size_t i = 0; i < count; ++i)
        if (!(values[i] == def))
            return WriteDoubleArray(name, values, count); // a NaN forces the write
    return true;
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteDoubleArrayTol(std::string_view name, const double* values,
                                                   std::size_t count, double def,
                                                   double tolerance) {
    // Here a difference equal to the tolerance still counts as the default, and a NaN is passed
    // over. {NaN, 0} with default 0 is left out, whereas WriteDoubleArrayDef would write it.
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isnan(values[i]) && std::fabs(values[i] - def) > tolerance)
            return WriteDoubleArray(name, values, count);
    return true;
}
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteUInt64Array(std::string_view name, const std::uint64_t* values,
                                                std::size_t count) {
    return QC_PUT(record_stream::kUInt64Array, values, count * 8,
                  WriteValue(ps, name, values, count, counter));
}
// Same as WriteUInt64Array in a record stream, with the same type code and bytes. Only the
// property set form differs, as WriteValueAsArray takes the place of WriteValue.
template <class Tag>
bool CPropertiesWriter_T<Tag>::WriteUInt64ArrayAsArray(std::string_view name,
                                                       const std::uint64_t* values,
                                                       std::size_t count) {
    return QC_PUT(record_stream::kUInt64Array, values, count * 8,
                  WriteValueAsArray(ps, name, values, count, counter));
}

// The method bodies are in this source file, so these two lines give the other files something to
// link to. A further tag would need its own line.
template class CPropertiesWriter_T<secuence_write_t>;
template class CPropertiesWriter_T<random_write_t>;

// ---- Reader
// ---------------------------------------------------------------------------------------------------

template <class T> bool CPropertiesReader::ReadScalar(std::string_view name, T* value) {
    // An open section has one backend. If the opening left neither, the m_stream test below makes
    // the read return false instead of using a null pointer.
    if (m_propertyStorage)
        return ReadValue(m_propertyStorage.get(), name, value);
    return m_stream &&
           record_stream::ReadScalar(m_stream.get(), m_index, Name16(name), value, sizeof(T));
}

// The array counterpart of ReadScalar. The element type comes from the caller's vector, and the
// length from the stored value.
template <class T>
bool CPropertiesReader::ReadVector(std::string_view name, std::vector<T>* value) {
    if (m_propertyStorage)
        return ReadValue(m_propertyStorage.get(), name, value);
    return m_stream && record_stream::ReadVectorOf(m_stream.get(), m_index, Name16(name), value);
}

bool CPropertiesReader::ReadInt(std::string_view name, std::int32_t* value) {
    return ReadScalar(name, value);
}
bool CPropertiesReader::ReadIntDef(std::string_view name, std::int32_t* value, std::int32_t def) {
    // False tells that the key was missing, not that value is unset: the default has been stored
    // by then. The other Def readers work the same way.
    if (ReadScalar(name, value))
        return true;
    *value = def;
    return false;
}
bool CPropertiesReader::ReadBool(std::string_view name, bool* value) {
    // A bool is stored as a 32-bit number, so it is read as one; any value other than 0, such as
    // 2, gives true. The caller's bool changes only if the key was found.
    std::int32_t v = 0;
    if (!ReadScalar(name, &v))
        return false;
    *value = v != 0;
    return true;
}
bool CPropertiesReader::ReadBoolDef(std::string_view name, bool* value, bool def) {
    if (ReadBool(name, value))
        return true;
    *value = def;
    return false;
}
bool CPropertiesReader::ReadByte(std::string_view name, BYTE* value) {
    return ReadScalar(name, value);
}
bool CPropertiesReader::ReadDouble(std::string_view name, double* value) {
    return ReadScalar(name, value);
}
bool CPropertiesReader::ReadDoubleDef(std::string_view name, double* value, double def) {
    if (ReadScalar(name, value))
        return true;
    *value = def;
    return false;
}
bool CPropertiesReader::ReadInt64(std::string_view name, std::int64_t* value) {
    return ReadScalar(name, value);
}
bool CPropertiesReader::ReadInt64Def(std::string_view name, std::int64_t* value, std::int64_t def) {
    if (ReadScalar(name, value))
        return true;
    *value = def;
    return false;
}
bool CPropertiesReader::ReadString(std::string_view name, std::string* value) {
    // The property set call fills the UTF-8 string directly, while a record holds UTF-16 and is
    // converted below.
    if (m_propertyStorage)
        return ReadValue(m_propertyStorage.get(), name, value);
    std::u16string text;
    if (!m_stream)
        return false;
    const bool found = record_stream::ReadString(m_stream.get(), m_index, Name16(name), &text);
    // Converted only when found, so a missing key in a record stream leaves the caller's string as
    // it was.
    if (found)
        *value = qc::text::Utf16ToUtf8(text);
    return found;
}
bool CPropertiesReader::ReadStringDef(std::string_view name, std::string* value) {
    if (ReadString(name, value))
        return true;
    value->clear();
    return false;
}
bool CPropertiesReader::ReadBlob(std::string_view name, std::vector<BYTE>* value) {
    return ReadVector(name, value);
}
// For callers with their own storage: buffer must have room for size bytes, as nothing here can
// enlarge it.
bool CPropertiesReader::ReadBlobFixed(std::string_view name, void* buffer, std::size_t size) {
    if (m_propertyStorage)
        return ReadValue(m_propertyStorage.get(), name, buffer, size);
    return m_stream &&
           record_stream::ReadFixed(m_stream.get(), m_index, Name16(name), buffer, size);
}
bool CPropertiesReader::ReadIntArray(std::string_view name, std::vector<std::int32_t>* value) {
    return ReadVector(name, value);
}
bool CPropertiesReader::ReadUIntArray(std::string_view name, std::vector<std::uint32_t>* value) {
    return ReadVector(name, value);
}
bool CPropertiesReader::ReadIntArrayFixed(std::string_view name, std::int32_t* values,
                                          std::size_t count) {
    if (m_propertyStorage)
        return ReadValue(m_propertyStorage.get(), name, values, count);
    // The count turns into bytes for the record form, 4 per element; the property set call above
    // takes the count itself.
    return m_stream &&
           record_stream::ReadFixed(m_stream.get(), m_index, Name16(name), values, count * 4);
}
bool CPropertiesReader::ReadIntArrayFixedDef(std::string_view name, std::int32_t* values,
                                             std::size_t count, const std::int32_t* defs) {
    if (ReadIntArrayFixed(name, values, count))
        return true;
    // defs must hold count elements: for a count of 3, 12 bytes are copied. With defs null no
    // default is applied, and false is the only sign of a missing key.
    if (defs && count)
        std::memcpy(values, defs, count * 4);
    return false;
}
bool CPropertiesReader::ReadDoubleArray(std::string_view name, std::vector<double>* value) {
    return ReadVector(name, value);
}
bool CPropertiesReader::ReadDoubleArrayDef(std::string_view name, std::vector<double>* value,
                                           std::size_t count, double fill) {
    if (ReadVector(name, value))
        return true;
    // count and fill matter only for a missing key: 3 and 0.5 give {0.5, 0.5, 0.5}. A stored array
    // keeps its own length, which may differ from count, so callers have to check the size.
    value->assign(count, fill);
    return false;
}
bool CPropertiesReader::ReadUInt64Array(std::string_view name, std::vector<std::uint64_t>* value) {
    return ReadVector(name, value);
}
