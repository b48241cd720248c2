#include "storage/keyed/PropertyValues.h"

#include <cmath>
#include <cstring>

#include "platform/win/Log.h"
#include "platform/win/Text.h"

using namespace cfb;

LONG g_SharedPropertyIdCounter = 2;

namespace {

PROPVARIANT Scalar(VARTYPE vt, const void* value, std::size_t size) {
    PROPVARIANT v;
    v.vt = vt;
    std::memcpy(&v.bits, value, size);
    return v;
}

PROPVARIANT Vector(VARTYPE vt, const void* values, std::size_t count, std::size_t size,
                   VARTYPE form = VT_VECTOR) {
    PROPVARIANT v;
    v.vt = VARTYPE(form | vt);
    v.count = ULONG(count);
    if (count)
        v.elements.assign(static_cast<const BYTE*>(values),
                          static_cast<const BYTE*>(values) + count * size);
    return v;
}

bool Put(IPropertyStorage* ps, std::string_view name, const PROPVARIANT& value, LONG* counter) {
    if (!ps || !counter)
        return false;
    const HRESULT hr = ps->WriteMultiple(name, value, PROPID(*counter));
    if (hr == S_OK) {
        if (counter != &g_SharedPropertyIdCounter)
            ++*counter;
        return true;
    }
    qc::log::Write(qc::log::Error, __FILE__, __LINE__, "bool WriteValue()",
                   "WriteValue fail: %s - 0x%.8X", std::string(name).c_str(), unsigned(hr));
    return false;
}

// The stored value when it is there and not empty.
bool Get(IPropertyStorage* ps, std::string_view name, PROPVARIANT* value) {
    return ps && ps->ReadMultiple(name, value) == S_OK && value->vt != VT_EMPTY;
}

bool IsScalar(const PROPVARIANT& v) {
    return !(v.vt & (VT_VECTOR | VT_ARRAY)) && v.vt != VT_LPWSTR && v.raw.empty();
}

// A vector (or one-dimensional array) of elements of this size.
bool IsVectorOf(const PROPVARIANT& v, std::size_t size) {
    if (!(v.vt & (VT_VECTOR | VT_ARRAY)) || !v.raw.empty())
        return false;
    switch (v.vt & 0xFFF) {
    case VT_UI1:
    case VT_I1:
        return size == 1;
    case VT_I4:
    case VT_UI4:
        return size == 4;
    case VT_R8:
    case VT_UI8:
        return size == 8;
    default:
        return false;
    }
}

template <class T> bool ReadScalar(IPropertyStorage* ps, std::string_view name, T* out) {
    PROPVARIANT v;
    if (!Get(ps, name, &v) || !IsScalar(v))
        return false;
    std::memcpy(out, &v.bits, sizeof(T));
    return true;
}

template <class T>
bool ReadVector(IPropertyStorage* ps, std::string_view name, std::vector<T>* out) {
    PROPVARIANT v;
    if (!Get(ps, name, &v) || !IsVectorOf(v, sizeof(T)))
        return false;
    out->resize(v.count);
    if (v.count)
        std::memcpy(out->data(), v.elements.data(), std::size_t(v.count) * sizeof(T));
    return true;
}

template <class T, class Same> bool AllElements(const T* values, std::size_t count, Same same) {
    for (std::size_t i = 0; i < count; ++i)
        if (!same(values[i]))
            return false;
    return true; // an empty array satisfies every rule on all its elements
}

} // namespace

// ---- Writers
// --------------------------------------------------------------------------------------------------

bool WriteValue(IPropertyStorage* ps, std::string_view name, std::int32_t value, LONG* counter) {
    return Put(ps, name, Scalar(VT_I4, &value, 4), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::int32_t value, std::int32_t def,
                LONG* counter) {
    return value == def || WriteValue(ps, name, value, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::uint32_t value, LONG* counter) {
    return Put(ps, name, Scalar(VT_UI4, &value, 4), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::uint32_t value, std::uint32_t def,
                LONG* counter) {
    return value == def || WriteValue(ps, name, value, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, BYTE value, LONG* counter) {
    return Put(ps, name, Scalar(VT_UI1, &value, 1), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, BYTE value, BYTE def, LONG* counter) {
    return value == def || WriteValue(ps, name, value, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, double value, LONG* counter) {
    return Put(ps, name, Scalar(VT_R8, &value, 8), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, double value, double def,
                LONG* counter) {
    return value == def ||
           WriteValue(ps, name, value, counter); // a NaN never equals: always written
}
bool WriteValueTol(IPropertyStorage* ps, std::string_view name, double value, double def,
                   double tolerance, LONG* counter) {
    return std::fabs(value - def) < tolerance || WriteValue(ps, name, value, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::int64_t value, LONG* counter) {
    return Put(ps, name, Scalar(VT_I8, &value, 8), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::int64_t value, std::int64_t def,
                LONG* counter) {
    return value == def || WriteValue(ps, name, value, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::uint64_t value, LONG* counter) {
    return Put(ps, name, Scalar(VT_UI8, &value, 8), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::uint64_t value, std::uint64_t def,
                LONG* counter) {
    return value == def || WriteValue(ps, name, value, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::string_view value,
                LONG* counter) {
    PROPVARIANT v;
    v.vt = VT_LPWSTR;
    v.text = qc::text::Utf8ToUtf16(value);
    return Put(ps, name, v, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::string_view value,
                std::string_view def, LONG* counter) {
    return value == def || WriteValue(ps, name, value, counter);
}
bool WriteValueNonEmpty(IPropertyStorage* ps, std::string_view name, std::string_view value,
                        LONG* counter) {
    return value.empty() || WriteValue(ps, name, value, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, const BYTE* values, std::size_t count,
                LONG* counter) {
    return Put(ps, name, Vector(VT_UI1, values, count, 1), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, const BYTE* values, std::size_t count,
                BYTE def, LONG* counter) {
    return AllElements(values, count, [&](BYTE b) { return b == def; }) ||
           WriteValue(ps, name, values, count, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, const signed char* values,
                std::size_t count, LONG* counter) {
    return Put(ps, name, Vector(VT_I1, values, count, 1), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, const std::int32_t* values,
                std::size_t count, LONG* counter) {
    return Put(ps, name, Vector(VT_I4, values, count, 4), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, const std::int32_t* values,
                std::size_t count, std::int32_t def, LONG* counter) {
    return AllElements(values, count, [&](std::int32_t v) { return v == def; }) ||
           WriteValue(ps, name, values, count, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, const std::int32_t* values,
                std::size_t count, const std::int32_t* defs, std::size_t defCount, LONG* counter) {
    const bool same =
        count == defCount && (count == 0 || std::memcmp(values, defs, count * 4) == 0);
    return same || WriteValue(ps, name, values, count, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, const std::uint32_t* values,
                std::size_t count, LONG* counter) {
    return Put(ps, name, Vector(VT_UI4, values, count, 4), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, const double* values,
                std::size_t count, LONG* counter) {
    return Put(ps, name, Vector(VT_R8, values, count, 8), counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, const double* values,
                std::size_t count, double def, LONG* counter) {
    return AllElements(values, count, [&](double v) { return v == def; }) ||
           WriteValue(ps, name, values, count, counter);
}
bool WriteValueTol(IPropertyStorage* ps, std::string_view name, const double* values,
                   std::size_t count, double def, double tolerance, LONG* counter) {
    return AllElements(
               values, count,
               [&](double v) { return std::isnan(v) || std::fabs(v - def) <= tolerance; }) ||
           WriteValue(ps, name, values, count, counter);
}
bool WriteValue(IPropertyStorage* ps, std::string_view name, const std::uint64_t* values,
                std::size_t count, LONG* counter) {
    return Put(ps, name, Vector(VT_UI8, values, count, 8), counter);
}
bool WriteValueAsArray(IPropertyStorage* ps, std::string_view name, const std::uint64_t* values,
                       std::size_t count, LONG* counter) {
    return Put(ps, name, Vector(VT_UI8, values, count, 8, VT_ARRAY), counter);
}

// ---- Readers
// --------------------------------------------------------------------------------------------------

bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int32_t* value) {
    return ReadScalar(ps, name, value);
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int32_t* value, std::int32_t def) {
    if (ReadScalar(ps, name, value))
        return true;
    *value = def;
    return false;
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, bool* value) {
    std::int32_t v;
    if (!ReadScalar(ps, name, &v))
        return false;
    *value = v != 0;
    return true;
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, bool* value, bool def) {
    if (ReadValue(ps, name, value))
        return true;
    *value = def;
    return false;
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, BYTE* value) {
    return ReadScalar(ps, name, value);
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, double* value) {
    return ReadScalar(ps, name, value);
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, double* value, double def) {
    if (ReadScalar(ps, name, value))
        return true;
    *value = def;
    return false;
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int64_t* value) {
    return ReadScalar(ps, name, value);
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int64_t* value, std::int64_t def) {
    if (ReadScalar(ps, name, value))
        return true;
    *value = def;
    return false;
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::string* value) {
    PROPVARIANT v;
    if (!Get(ps, name, &v) || v.vt != VT_LPWSTR)
        return false;
    *value = qc::text::Utf16ToUtf8(v.text);
    return true;
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::string* value,
               bool emptyWhenMissing) {
    if (ReadValue(ps, name, value))
        return true;
    if (emptyWhenMissing)
        value->clear();
    return false;
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<BYTE>* value) {
    return ReadVector(ps, name, value);
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<std::int32_t>* value) {
    return ReadVector(ps, name, value);
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<std::uint32_t>* value) {
    return ReadVector(ps, name, value);
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<double>* value) {
    return ReadVector(ps, name, value);
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<double>* value, double fill,
               std::size_t count) {
    if (ReadVector(ps, name, value))
        return true;
    value->assign(count, fill);
    return false;
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<std::uint64_t>* value) {
    return ReadVector(ps, name, value);
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, void* buffer, std::size_t bytes) {
    PROPVARIANT v;
    if (!Get(ps, name, &v) || !IsVectorOf(v, 1) || v.count != bytes)
        return false;
    if (bytes)
        std::memcpy(buffer, v.elements.data(), bytes);
    return true;
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int32_t* values,
               std::size_t count) {
    PROPVARIANT v;
    if (!Get(ps, name, &v) || !IsVectorOf(v, 4) || v.count != count)
        return false;
    if (count)
        std::memcpy(values, v.elements.data(), count * 4);
    return true;
}
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int32_t* values, std::size_t count,
               const std::int32_t* defs, std::size_t defCount) {
    if (ReadValue(ps, name, values, count))
        return true;
    if (defs && defCount == count && count)
        std::memcpy(values, defs, count * 4);
    return false;
}
