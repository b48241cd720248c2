#pragma once
// The stored forms of the key lists of the key-framed kinds, on plain key records (KeyStreams.h).
// Each kind's LoadParameter / SaveParameter / LoadLegacy writes its base values and "StretchMode",
// converts its keys to records and calls these; the template records follow in the kind itself.
//
// Damaged binary tables are logged under logFunction with the error's text and do not stop the
// load: keys read before the fault keep their values, the rest keep their defaults.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/params/KeyStreams.h"

// ---- Key-framed integer ------------------------------------------------------------------------

// Own set: per-key names up to 2 keys, arrays from 3, the "ComplexLong" stream from 30000; handle
// arrays in changing mode 4 unless the stream took the keys.
bool SaveLongKeyList(CStorageWriter& storage, CPropertiesWriter& writer, int changingMode,
                     const std::vector<StoredSplineKey>& keys);

// Reads the key list; a count below 2 gives the two keys (0, start) and (1, end).
void LoadLongKeyList(CStorageReader& storage, CPropertiesReader& reader, int changingMode,
                     std::int32_t start, std::int32_t end, std::vector<StoredSplineKey>* keys,
                     const char* logFunction);

// The older form in the owner's set, every name after prefix.
void LoadLongKeyListLegacy(CPropertiesReader& reader, std::string_view prefix, std::int32_t start,
                           std::int32_t end, std::vector<StoredSplineKey>* keys);

// ---- Key-framed double -------------------------------------------------------------------------

// The integer form (values × displayDivider) below 30000 keys, then the double form.
bool SaveDoubleKeyList(CStorageWriter& storage, CPropertiesWriter& writer, int changingMode,
                       int displayDivider, const std::vector<StoredSplineKey>& keys);

// Reads the double form, else the integer form (values ÷ displayDivider); fewer than two keys give
// (0, start) and (1, end). Returns whether an integer count ("AValuesCount" or "ValuesCount") was
// present.
[[nodiscard]] bool LoadDoubleKeyList(CStorageReader& storage, CPropertiesReader& reader,
                                     int changingMode, int displayDivider, double start, double end,
                                     std::vector<StoredSplineKey>* keys, const char* logFunction);

// The older form; returns whether stored values were found (the values were integers).
[[nodiscard]] bool LoadDoubleKeyListLegacy(CPropertiesReader& reader, std::string_view prefix,
                                           int displayDivider, double start, double end,
                                           std::vector<StoredSplineKey>* keys);

// ---- Key-framed colour -------------------------------------------------------------------------

bool SaveColorKeyList(CStorageWriter& storage, CPropertiesWriter& writer, int changingMode,
                      const std::vector<StoredColorKey>& keys);

// current: the colour of the first key when nothing is stored.
void LoadColorKeyList(CStorageReader& storage, CPropertiesReader& reader, int changingMode,
                      std::uint32_t current, std::vector<StoredColorKey>* keys,
                      const char* logFunction);

// ---- Key-framed switch -------------------------------------------------------------------------

bool SaveBoolKeyList(CStorageWriter& storage, CPropertiesWriter& writer,
                     const std::vector<StoredBoolKey>& keys);

void LoadBoolKeyList(CStorageReader& storage, CPropertiesReader& reader,
                     std::vector<StoredBoolKey>* keys, const char* logFunction);

// ---- Helpers shared with the plain kinds
// ---------------------------------------------------------

// name + the decimal index.
std::string KeyValueName(std::string_view name, std::size_t index);
// prefix + name.
std::string PrefixedName(std::string_view prefix, std::string_view name);
// Logs a damaged key table: "%S" with the error text under the given function.
void LogKeyTableError(const char* logFunction, const char* what);
