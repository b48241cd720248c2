/*
 * Turns key lists into binary tables and back, and moves such a table to or from a storage stream
 * in one piece. A table is a two-byte header followed by the keys in order; it does not store
 * their number. The caller therefore sizes the key vector before decoding, and the capacity
 * functions with CapStoredCount keep that size within reason. Encoders compute the buffer size in
 * advance, and each decoder must read the fields in exactly the order its encoder put them.
 */
#include "model/params/KeyStreams.h"

#include <algorithm>
#include <limits>

std::size_t CapStoredCount(std::int64_t count, std::size_t capacity) {
    // Negative counts must go first, as the cast to unsigned below would make them huge.
    if (count <= 0)
        return 0;
    // With room for 30000 keys a stored count of 1000000 is cut to 65536; with room for 100000 it
    // is cut to 100000.
    const std::uint64_t limit = std::max<std::uint64_t>(capacity, kStoredCountFloor);
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(count), limit));
}

std::size_t KeyTableCapacity(std::size_t bytes, std::size_t recordSize) {
    if (bytes <= 2 || recordSize == 0)
        return 0;
    // Rounds up after taking off the header: 87 bytes with 28-byte records leave 85, which is
    // three whole records and a started fourth, so 4.
    return (bytes - 2 + recordSize - 1) / recordSize;
}

std::size_t BoolKeyTableCapacity(std::size_t bytes) {
    // Each started group of eight keys takes 8 × 8 position bytes plus one value byte.
    if (bytes <= 2)
        return 0;
    const std::size_t body = bytes - 2;
    // The rest is counted as positions alone, which makes this an upper bound: 9 bytes, one
    // position and its value byte, count as 2.
    return (body / 65) * 8 + std::min<std::size_t>(8, (body % 65 + 7) / 8);
}

namespace {

void PutHandles(CKeyStreamWriter& w, std::int32_t flags, double h1dx, double h1dy, double h2dx,
                double h2dy) {
    // Flags and four doubles take 36 bytes, the difference between each record size and its
    // variant with handles.
    w.Put<std::int32_t>(flags);
    w.Put(h1dx);
    w.Put(h1dy);
    w.Put(h2dx);
    w.Put(h2dy);
}

template <class Key> void GetHandles(CKeyStreamReader& r, Key& k) {
    k.curveFlags = r.Read<std::int32_t>();
    k.h1dx = r.Read<double>();
    k.h1dy = r.Read<double>();
    k.h2dx = r.Read<double>();
    k.h2dy = r.Read<double>();
}

// Header byte 1 of a table: whether records carry handles.
bool ReadHeader(CKeyStreamReader& r) {
    // The first byte is skipped without a check. Both reads throw on a table shorter than two
    // bytes, even when no keys are wanted.
    r.Read<std::uint8_t>();
    return r.Read<std::uint8_t>() != 0;
}

} // namespace

namespace {

// The tables of the key-framed numbers differ only in the stored type of the value.
template <class Stored>
std::vector<BYTE> EncodeSplineTable(const std::vector<StoredSplineKey>& keys, bool handles,
                                    std::size_t record, std::size_t recordHandles) {
    // The record sizes must match the fields put below: too small a size makes Put throw, too
    // large a one leaves zero bytes at the end.
    CKeyStreamWriter w(2 + keys.size() * (handles ? recordHandles : record));
    w.Put<std::uint8_t>(1);
    w.Put<std::uint8_t>(handles ? 1 : 0);
    for (const StoredSplineKey& k : keys) {
        w.Put(k.position);
        // The cast fixes the width on disk: four bytes for an integer table, eight for a double
        // one.
        w.Put(static_cast<Stored>(k.value));
        w.Put(k.smooth);
        w.Put(k.curveType);
        w.Put(k.prevCount);
        w.Put(k.nextCount);
        if (handles)
            PutHandles(w, k.curveFlags, k.h1dx, k.h1dy, k.h2dx, k.h2dy);
    }
    return w.Take();
}

template <class Stored>
void DecodeSplineTable(const std::vector<BYTE>& data, std::vector<StoredSplineKey>* keys) {
    CKeyStreamReader r(data.data(), data.size());
    const bool handles = ReadHeader(r);
    // The length of the vector decides how many records are read; bytes after them are ignored.
    for (StoredSplineKey& key : *keys) {
        // Starting from the existing key also keeps its flags and handles when the table carries
        // none.
        StoredSplineKey k = key;
        k.position = r.Read<double>();
        k.value = r.Read<Stored>();
        // Any nonzero number is brought down to 1, so decoded keys compare equal whatever was
        // stored.
        k.smooth = r.Read<std::int32_t>() != 0 ? 1 : 0;
        k.curveType = r.Read<std::int32_t>();
        k.prevCount = r.Read<std::int32_t>();
        k.nextCount = r.Read<std::int32_t>();
        if (handles)
            GetHandles(r, k);
        key = k; // a record cut short leaves its key as it was
    }
}

} // namespace

std::vector<BYTE> EncodeLongKeyTable(const std::vector<StoredSplineKey>& keys, bool handles) {
    // The stored type and the sizes belong together: 8 + 4 + 4 × 4 is 28 bytes, and 64 with
    // handles.
    return EncodeSplineTable<std::int32_t>(keys, handles, kLongRecord, kLongRecordHandles);
}

void DecodeLongKeyTable(const std::vector<BYTE>& data, std::vector<StoredSplineKey>* keys) {
    DecodeSplineTable<std::int32_t>(data, keys);
}

std::vector<BYTE> EncodeDoubleKeyTable(const std::vector<StoredSplineKey>& keys, bool handles) {
    return EncodeSplineTable<double>(keys, handles, kDoubleRecord, kDoubleRecordHandles);
}

void DecodeDoubleKeyTable(const std::vector<BYTE>& data, std::vector<StoredSplineKey>* keys) {
    DecodeSplineTable<double>(data, keys);
}

std::vector<BYTE> EncodeColorKeyTable(const std::vector<StoredColorKey>& keys, bool handles) {
    // Colour records hold just the position and a four-byte value, 12 bytes, before the optional
    // handles.
    CKeyStreamWriter w(2 + keys.size() * (handles ? kColorRecordHandles : kColorRecord));
    w.Put<std::uint8_t>(1);
    w.Put<std::uint8_t>(handles ? 1 : 0);
    for (const StoredColorKey& k : keys) {
        w.Put(k.position);
        w.Put(k.value);
        if (handles)
            PutHandles(w, k.curveFlags, k.h1dx, k.h1dy, k.h2dx, k.h2dy);
    }
    return w.Take();
}

void DecodeColorKeyTable(const std::vector<BYTE>& data, std::vector<StoredColorKey>* keys) {
    CKeyStreamReader r(data.data(), data.size());
    const bool handles = ReadHeader(r);
    for (StoredColorKey& key : *keys) {
        StoredColorKey k = key;
        k.position = r.Read<double>();
        k.value = r.Read<std::uint32_t>();
        if (handles)
            GetHandles(r, k);
        key = k; // a record cut short leaves its key as it was
    }
}

namespace {

// Values of keys first..first+7 as one byte; bits past the last key are 1.
std::uint8_t BoolGroup(const std::vector<StoredBoolKey>& keys, std::size_t first) {
    // Bits start at 1 and are cleared for keys that are off: on, off, on gives 0xFD.
    std::uint8_t b = 0xFF;
    for (std::size_t k = 0; k < 8 && first + k < keys.size(); ++k)
        if (!keys[first + k].value)
            b = static_cast<std::uint8_t>(b & ~(1u << k));
    return b;
}

} // namespace

std::vector<BYTE> EncodeBoolKeyTable(const std::vector<StoredBoolKey>& keys) {
    const std::size_t n = keys.size();
    // One value byte serves each started group of eight, so 9 keys take 2 + 72 + 2 = 76 bytes.
    CKeyStreamWriter w(2 + 8 * n + (n + 7) / 8);
    w.Put<std::uint8_t>(1);
    w.Put<std::uint8_t>(0);
    for (std::size_t i = 0; i < n; ++i) {
        w.Put(keys[i].position);
        // The value byte stands after the first position of its group, not before it, and the
        // decoder relies on that place.
        if (i % 8 == 0)
            w.Put(BoolGroup(keys, i));
    }
    return w.Take();
}

void DecodeBoolKeyTable(const std::vector<BYTE>& data, std::vector<StoredBoolKey>* keys) {
    CKeyStreamReader r(data.data(), data.size());
    ReadHeader(r);
    std::vector<StoredBoolKey>& k = *keys;
    std::uint8_t group = 0;
    for (std::size_t i = 0; i < k.size(); ++i) {
        // Both reads come before the key is touched, so a table that ends between them leaves this
        // key unchanged.
        const double position = r.Read<double>();
        if (i % 8 == 0)
            group = r.Read<std::uint8_t>();
        k[i].position = position;
        k[i].value = (group >> (i % 8)) & 1;
    }
}

bool ReadKeyStream(CStorageReader& storage, const std::string& name, std::vector<BYTE>* data) {
    CStorageStream stream = storage.OpenStream(name);
    if (stream.IsFailed())
        return false;
    const ULONGLONG size = stream.GetHeldStreamSize();
    if (size > std::numeric_limits<ULONG>::max())
        return false;
    data->assign(static_cast<std::size_t>(size), 0);
    // True tells only that the stream was opened and its size accepted: a failed read hands back
    // empty data, on which the decoders throw at the header.
    if (size && FAILED(stream.ReadHeldStreamBytes(data->data(), size)))
        data->clear();
    return true;
}

bool WriteKeyStream(CStorageWriter& storage, const std::string& name,
                    const std::vector<BYTE>& data) {
    CStorageStream stream = storage.CreateStream(name);
    if (stream.IsFailed())
        return false;
    // The length is passed as a ULONG, so longer data is refused instead of being cut by the cast.
    if (data.size() > std::numeric_limits<ULONG>::max())
        return false;
    ULONG written = 0;
    const HRESULT hr = stream.StreamWrite(data.data(), static_cast<ULONG>(data.size()), &written);
    // A successful result alone is not enough, since fewer bytes than asked may have been written.
    return SUCCEEDED(hr) && written == data.size();
}
