#pragma once
// Typed, named values in a property set: WriteValue and ReadValue, one overload per value kind. The
// property-set encoding of properties sections is built on them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compound_file/PropertySet.h"

// The program-wide property-id counter that is passed where new names take the lowest free id from
// 2 and the counter itself never moves.
extern LONG g_SharedPropertyIdCounter;

using cfb::IPropertyStorage;

// Writers: true when written (or skipped by the default rule); a failed write is logged. The
// counter is the lowest id a new name may get; it grows by one after each successful write unless
// it is the shared counter.
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::int32_t value, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::int32_t value, std::int32_t def,
                LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::uint32_t value, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::uint32_t value, std::uint32_t def,
                LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, BYTE value, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, BYTE value, BYTE def, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, double value, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, double value, double def,
                LONG* counter);
bool WriteValueTol(IPropertyStorage* ps, std::string_view name, double value, double def,
                   double tolerance, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::int64_t value, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::int64_t value, std::int64_t def,
                LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::uint64_t value, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::uint64_t value, std::uint64_t def,
                LONG* counter);
// Text (UTF-8 in, UTF-16 stored).
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::string_view value, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, std::string_view value,
                std::string_view def, LONG* counter);
bool WriteValueNonEmpty(IPropertyStorage* ps, std::string_view name, std::string_view value,
                        LONG* counter);
// Vectors.
bool WriteValue(IPropertyStorage* ps, std::string_view name, const BYTE* values, std::size_t count,
                LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, const BYTE* values, std::size_t count,
                BYTE def, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, const signed char* values,
                std::size_t count, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, const std::int32_t* values,
                std::size_t count, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, const std::int32_t* values,
                std::size_t count, std::int32_t def, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, const std::int32_t* values,
                std::size_t count, const std::int32_t* defs, std::size_t defCount, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, const std::uint32_t* values,
                std::size_t count, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, const double* values,
                std::size_t count, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, const double* values,
                std::size_t count, double def, LONG* counter);
bool WriteValueTol(IPropertyStorage* ps, std::string_view name, const double* values,
                   std::size_t count, double def, double tolerance, LONG* counter);
bool WriteValue(IPropertyStorage* ps, std::string_view name, const std::uint64_t* values,
                std::size_t count, LONG* counter);
// The same elements as a one-dimensional array (VT_ARRAY | VT_UI8, 0x2015) instead of a vector.
bool WriteValueAsArray(IPropertyStorage* ps, std::string_view name, const std::uint64_t* values,
                       std::size_t count, LONG* counter);

// Readers: true when the value was found; the default overloads store the default and return false
// when not. A value whose stored kind does not match the output counts as missing. Element lists
// read from a vector or from a one-dimensional array alike.
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int32_t* value);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int32_t* value, std::int32_t def);
bool ReadValue(IPropertyStorage* ps, std::string_view name, bool* value);
bool ReadValue(IPropertyStorage* ps, std::string_view name, bool* value, bool def);
bool ReadValue(IPropertyStorage* ps, std::string_view name, BYTE* value);
bool ReadValue(IPropertyStorage* ps, std::string_view name, double* value);
bool ReadValue(IPropertyStorage* ps, std::string_view name, double* value, double def);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int64_t* value);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int64_t* value, std::int64_t def);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::string* value);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::string* value,
               bool emptyWhenMissing);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<BYTE>* value);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<std::int32_t>* value);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<std::uint32_t>* value);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<double>* value);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<double>* value, double fill,
               std::size_t count);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::vector<std::uint64_t>* value);
// Fixed outputs: found only when the stored count equals the buffer's.
bool ReadValue(IPropertyStorage* ps, std::string_view name, void* buffer, std::size_t bytes);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int32_t* values,
               std::size_t count);
bool ReadValue(IPropertyStorage* ps, std::string_view name, std::int32_t* values, std::size_t count,
               const std::int32_t* defs, std::size_t defCount);
