/*
 * Converts lists of stored keys to and from the named values and binary streams in which a
 * parameter keeps them. The save functions choose a form by the number of keys: single fields for
 * up to two, arrays from three on, and a stream from kKeyStreamThreshold on. The load functions
 * find the form again from the counts and the stream present, size the list, then fill it, so
 * short data leaves defaults behind. Small structs pair the arrays with a Fields() list that
 * serves both saving and loading, which keeps names and defaults in one place. Handles are stored
 * apart in mode 4, unless the stream carries them.
 */
#include "model/params/KeyListForms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"

// Appends the index without separator or padding: "ParamValue" and 0 give "ParamValue0". Stored
// files depend on this spelling.
std::string KeyValueName(std::string_view name, std::size_t index) {
    return std::string(name) + std::to_string(index);
}

// Puts the owner's prefix directly before the name, as in "SizeParamValue"; an empty prefix leaves
// the name unchanged, which lets the current and the older form share code.
std::string PrefixedName(std::string_view prefix, std::string_view name) {
    std::string s(prefix);
    s += name;
    return s;
}

// The caller passes the function name, so the entry shows the loader that met the error and not
// this helper. The text goes through "%s" so that a percent sign in it is not taken as a format.
void LogKeyTableError(const char* logFunction, const char* what) {
    ::qc::log::Write(::qc::log::Error, __FILE__, __LINE__, logFunction, "%s", what);
}

namespace {

// Allowed distance from a default for positions and handle offsets, which are computed and may
// miss a value such as 1.0 by a rounding error. Key values are compared without it.
constexpr double kTolerance = 1e-12;

// Brings a stored flag to 0 or 1, so that a file holding 5 or -1 compares equal to one holding 1.
std::int32_t Bit(std::int32_t v) {
    return v != 0 ? 1 : 0;
}

// Nearest integer, ties to even, held inside the 32-bit range (NaN → 0).
std::int32_t RoundEven(double v) {
    if (std::isnan(v))
        return 0;
    // nearbyint follows the current rounding mode, which by default sends ties to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(v);
    // The limits are checked before the cast, because converting a double outside the integer's
    // range is undefined. A value of 3e9 becomes 2147483647.
    if (r <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (r >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

// Turns a zero or negative divider into 1, so the loaders cannot divide by zero. Saving and
// loading must both go through it, or values would come back in another scale.
int SafeDivider(int d) {
    return d > 0 ? d : 1;
}

// Copies one field of the keys into an array of its own, in key order, so that element i belongs
// to key i.
template <class Key, class Field>
std::vector<Field> Column(const std::vector<Key>& keys, Field Key::*f) {
    std::vector<Field> v;
    v.reserve(keys.size());
    for (const Key& k : keys)
        v.push_back(k.*f);
    return v;
}

// Interleaves two fields as a0, b0, a1, b1, so key i lies at 2 * i and 2 * i + 1; the loading code
// relies on that layout.
template <class Key>
std::vector<double> Pairs(const std::vector<Key>& keys, double Key::*a, double Key::*b) {
    std::vector<double> v;
    v.reserve(keys.size() * 2);
    for (const Key& k : keys) {
        v.push_back(k.*a);
        v.push_back(k.*b);
    }
    return v;
}

template <class T, class... V> std::size_t MaxSize(const std::vector<T>& first, const V&... rest) {
    std::size_t m = first.size();
    ((m = std::max(m, rest.size())), ...);
    return m;
}

using qc::keyed::Field;

// The integer per-key form of key i (names after prefix): position, value (scaled), run settings.
std::vector<Field> PerKeyIntFields(std::string_view prefix, std::size_t i, StoredSplineKey& k,
                                   std::int32_t& value) {
    // The index goes after the whole name: prefix "Size", key "StartTime" and index 1 give
    // "SizeStartTime1".
    const auto name = [&](std::string_view key) {
        return KeyValueName(PrefixedName(prefix, key), i);
    };
    // The fields hold the addresses of k and value, so both must outlive the returned list.
    return {Field(name("StartTime"), &k.position),
            Field(name("ParamValue"), &value),
            Field(name("TrackStartPoint"), &k.smooth),
            Field(name("Mode"), &k.curveType),
            Field(name("PointsNumberPrevPath"), &k.prevCount),
            Field(name("PointsNumberNextPath"), &k.nextCount)};
}

// Takes the key by value because the field list needs addresses that can be written to. The number
// stored is the parameter value, already scaled by the caller, and not k.value.
bool WritePerKeyInts(CPropertiesWriter& w, std::size_t i, std::int32_t value, StoredSplineKey k) {
    return qc::keyed::SaveFields(w, PerKeyIntFields("", i, k, value));
}

// Reads key i of the per-key integer form (names after prefix) with the defaults of a new key; the
// value is returned raw.
StoredSplineKey ReadPerKeyInts(CPropertiesReader& r, std::string_view prefix, std::size_t i,
                               std::int32_t* rawValue) {
    // A fresh key supplies what the section lacks. Its value member stays untouched here, since
    // the divider that belongs to the raw number is known to the caller alone.
    StoredSplineKey k;
    *rawValue = 0;
    qc::keyed::LoadFields(r, PerKeyIntFields(prefix, i, k, *rawValue));
    k.smooth = Bit(k.smooth);
    return k;
}

// The six integer arrays of 3 or more keys; values scaled.
struct IntArrays {
    std::vector<double> position;
    std::vector<std::int32_t> value, smooth, curveType, prev, next;

    IntArrays() = default;
    // The values arrive separately because the integer kind stores them as they are and the double
    // kind multiplies them by its divider first; the value in the keys is ignored.
    IntArrays(const std::vector<StoredSplineKey>& keys, std::vector<std::int32_t> values)
        : position(Column(keys, &StoredSplineKey::position)), value(std::move(values)),
          smooth(Column(keys, &StoredSplineKey::smooth)),
          curveType(Column(keys, &StoredSplineKey::curveType)),
          prev(Column(keys, &StoredSplineKey::prevCount)),
          next(Column(keys, &StoredSplineKey::nextCount)) {}
    // The list points into this object, so the object must stay alive and in place until
    // SaveFields or LoadFields has returned.
    std::vector<Field> Fields() {
        return {Field("StartTime", &position),        Field("ParamValue", &value),
                Field("TrackStartPoint", &smooth),    Field("Mode", &curveType),
                Field("PointsNumberPrevPath", &prev), Field("PointsNumberNextPath", &next)};
    }
    // The longest array decides, because Apply can use an array even where the others are shorter
    // or missing.
    std::size_t Capacity() const { return MaxSize(position, value, smooth, curveType, prev, next); }
    // Each array sets the keys it covers.
    void Apply(std::vector<StoredSplineKey>& keys, double divider) const {
        // Each array is checked on its own: with 5 keys and 3 stored values, keys 3 and 4 keep the
        // value they had while their positions may still be set.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            StoredSplineKey& k = keys[i];
            if (i < position.size())
                k.position = position[i];
            // The divider is a double, so the division keeps fractions: 455 with a divider of 10
            // gives 45.5.
            if (i < value.size())
                k.value = value[i] / divider;
            if (i < smooth.size())
                k.smooth = Bit(smooth[i]);
            if (i < curveType.size())
                k.curveType = curveType[i];
            if (i < prev.size())
                k.prevCount = prev[i];
            if (i < next.size())
                k.nextCount = next[i];
        }
    }
};

// "Inited", "mDX1", "mDY1", "mDX2", "mDY2" (dy × scale).
struct HandleArrays {
    std::vector<std::int32_t> flags;
    std::vector<double> dx1, dy1, dx2, dy2;
    // Tells a file that has "Inited" from one without it; Apply sets no handles without that
    // field.
    bool hasFlags = false;

    HandleArrays() = default;
    template <class Key>
    HandleArrays(const std::vector<Key>& keys, double scale)
        : flags(Column(keys, &Key::curveFlags)), dx1(Column(keys, &Key::h1dx)),
          dy1(Column(keys, &Key::h1dy)), dx2(Column(keys, &Key::h2dx)),
          dy2(Column(keys, &Key::h2dy)) {
        // The vertical offsets are in the unit of the key values and are scaled like them. The
        // horizontal ones are in the unit of the positions and stay as they are.
        for (double& v : dy1)
            v *= scale;
        for (double& v : dy2)
            v *= scale;
    }
    std::vector<Field> Fields() {
        return {Field("Inited", &flags).Found(&hasFlags), Field("mDX1", &dx1), Field("mDY1", &dy1),
                Field("mDX2", &dx2), Field("mDY2", &dy2)};
    }
    // Sets the keys when "Inited" has at least one element (dy ÷ scale).
    template <class Key> void Apply(std::vector<Key>& keys, double scale) const {
        // Without flags the handles in the keys are left alone, even if offset arrays were read.
        if (!hasFlags || flags.empty())
            return;
        // Flags are cut to their low byte, so higher bits in a file do not reach the keys.
        for (std::size_t i = 0; i < keys.size() && i < flags.size(); ++i)
            keys[i].curveFlags = flags[i] & 0xFF;
        // An offset is set as a pair, so a key needs an element in both arrays. The two sides are
        // independent: a missing "mDX2" does not stop the first handle from being set.
        for (std::size_t i = 0; i < keys.size() && i < dx1.size() && i < dy1.size(); ++i) {
            keys[i].h1dx = dx1[i];
            keys[i].h1dy = dy1[i] / scale;
        }
        for (std::size_t i = 0; i < keys.size() && i < dx2.size() && i < dy2.size(); ++i) {
            keys[i].h2dx = dx2[i];
            keys[i].h2dy = dy2[i] / scale;
        }
    }
};

template <class Key>
bool WriteHandleArrays(CPropertiesWriter& w, const std::vector<Key>& keys, double scale) {
    // A named object is needed here, since the fields point into it while SaveFields runs.
    HandleArrays arrays(keys, scale);
    return qc::keyed::SaveFields(w, arrays.Fields());
}

template <class Key>
void ReadHandleArrays(CPropertiesReader& r, std::vector<Key>& keys, double scale) {
    HandleArrays arrays;
    qc::keyed::LoadFields(r, arrays.Fields());
    // The scale must be the one used on saving: an offset of 0.5 saved with 100 is stored as 50
    // and divided back here.
    arrays.Apply(keys, scale);
}

// The per-key form of the first (index 0) or second key of a key-framed double: a value equal to
// the default a new key has there is left out; the second key's value defaults to the first's.
std::vector<Field> DoubleKeyFields(StoredSplineKey& k, std::size_t index, double firstValue) {
    const std::string n = std::to_string(index);
    const bool first = index == 0;
    // The first value is written even at its default, as the second key falls back on it. Two keys
    // of 5.0 at 0.0 and 1.0 with the usual run settings thus store DParamValue0 and no other
    // field.
    Field value = first ? Field("DParamValue0", &k.value, 0.0).Always()
                        : Field("DParamValue" + n, &k.value, firstValue);
    // The defaults depend on the index: the first key sits at 0.0 and starts a run, the second
    // sits at 1.0 and does not. Changing one would alter how files that left the field out are
    // read.
    return {Field("DStartTime" + n, &k.position, first ? 0.0 : 1.0).Within(kTolerance),
            value,
            Field("DTrackStartPoint" + n, &k.smooth, first ? 1 : 0),
            Field("DMode" + n, &k.curveType, 3),
            Field("DPrevPointsCount" + n, &k.prevCount, 0),
            Field("DNextPointsCount" + n, &k.nextCount, 0)};
}

// The array form of 3 or more keys of a key-framed double.
struct DoubleArrays {
    std::vector<double> posValue;
    std::vector<std::int32_t> smooth, modes, counts;

    DoubleArrays() = default;
    explicit DoubleArrays(const std::vector<StoredSplineKey>& keys)
        : posValue(Pairs(keys, &StoredSplineKey::position, &StoredSplineKey::value)),
          smooth(Column(keys, &StoredSplineKey::smooth)),
          modes(Column(keys, &StoredSplineKey::curveType)) {
        // Each pair holds prevCount first, although the stored name puts Next before Prev;
        // LoadDoubleKeyList reads the pairs in this same order.
        for (const StoredSplineKey& k : keys) {
            counts.push_back(k.prevCount);
            counts.push_back(k.nextCount);
        }
    }
    std::vector<Field> Fields() {
        // The default of 3 for "Modes" is also what LoadDoubleKeyList gives a key beyond the end
        // of that array, so the two must change together.
        return {Field("StartTimeValue", &posValue), Field("TrackStartPoints", &smooth),
                Field("Modes", &modes, 3), Field("NextPrevPointsCount", &counts, 0)};
    }
};

// The handles of a key-framed double's keys: flags, then dx, dy pairs of either side.
struct DoubleHandleArrays {
    std::vector<std::int32_t> flags;
    std::vector<double> left, right;

    DoubleHandleArrays() = default;
    // Left takes the h1 offsets and right the h2 offsets, both without a divider, because this
    // form stores doubles in the unit of the keys.
    explicit DoubleHandleArrays(const std::vector<StoredSplineKey>& keys)
        : flags(Column(keys, &StoredSplineKey::curveFlags)),
          left(Pairs(keys, &StoredSplineKey::h1dx, &StoredSplineKey::h1dy)),
          right(Pairs(keys, &StoredSplineKey::h2dx, &StoredSplineKey::h2dy)) {}
    std::vector<Field> Fields() {
        return {Field("FlagsCP", &flags, 0), Field("LeftCP", &left, 0.0).Within(kTolerance),
                Field("RightCP", &right, 0.0).Within(kTolerance)};
    }
};

// The first and last value of two or fewer keys of a colour or a switch: the last is left out
// when it equals the first, and read as the first when missing.
std::array<Field, 2> ColorEndFields(std::uint32_t& first, std::uint32_t& last) {
    // On saving, last is compared with first. On loading, the list is built before first has been
    // read, so the default given here may be out of date; Keep() leaves last as ReadEndValues has
    // set it.
    return {Field("ParamValue", &first), Field("ParamValue2", &last, first).Keep()};
}
// Unlike a colour, the first value has a default of its own: a switch that is on at both ends
// stores neither field.
std::array<Field, 2> BoolEndFields(std::int32_t& first, std::int32_t& last) {
    return {Field("ParamValue", &first, 1), Field("ParamValue2", &last, first).Keep()};
}
// The order matters: first is read, copied to last, and then replaced there if the second field
// exists. Loading both fields before the copy would overwrite a stored last value.
template <class T>
void ReadEndValues(CPropertiesReader& r, const std::array<Field, 2>& fields, T& first, T& last) {
    fields[0].Load(r);
    last = first;
    fields[1].Load(r);
}

// The array form of 3 or more keys of a switch: positions, and the values as bits (a set bit
// for on; all-on bytes are left out).
struct BoolArrays {
    // Key i is bit i % 8 of byte i / 8, counted from the lowest bit, so key 10 is bit 2 of byte 1.
    std::vector<double> positions;
    std::vector<BYTE> bits;
    std::vector<Field> Fields() {
        return {Field("StartTime", &positions), Field("ParamValues", &bits, 0xFF)};
    }
};

// The array form of 3 or more keys of a colour.
struct ColorArrays {
    // SaveColorKeyList fills this struct by position, so the order of the members matters.
    std::vector<double> positions;
    std::vector<std::uint32_t> colors;
    std::vector<Field> Fields() {
        return {Field("StartTime", &positions), Field("ParamValues", &colors)};
    }
};

// Replaces the list, whatever it held, by two keys at 0.0 and 1.0; their run settings and handles,
// where the key type has them, return to the defaults.
template <class Key>
void TwoEndKeys(std::vector<Key>* keys, decltype(Key::value) start, decltype(Key::value) end) {
    keys->assign(2, Key{});
    (*keys)[0].position = 0.0;
    (*keys)[0].value = start;
    (*keys)[1].position = 1.0;
    (*keys)[1].value = end;
}

} // namespace

// ---- Key-framed integer ------------------------------------------------------------------------

bool SaveLongKeyList(CStorageWriter& storage, CPropertiesWriter& writer, int changingMode,
                     const std::vector<StoredSplineKey>& keys) {
    // Each write stands to the left of "&& ok", so it is carried out even after an earlier one has
    // failed, and one failure still makes the result false.
    const std::size_t n = keys.size();
    bool ok = true;
    bool streamed = false;
    if (n >= 3) {
        // The name of the count tells the loader the form: "AValuesCount" stands for arrays or a
        // stream, "ValuesCount" for fields per key.
        ok = writer.WriteInt("AValuesCount", static_cast<std::int32_t>(n)) && ok;
        if (n >= kKeyStreamThreshold) {
            streamed = true;
            ok = WriteKeyStream(storage, "ComplexLong",
                                EncodeLongKeyTable(keys, changingMode == 4)) &&
                 ok;
        } else {
            // An integer parameter's values travel as doubles, which hold 32-bit integers exactly,
            // so the cast returns the same number. Values must lie in that range.
            std::vector<std::int32_t> values;
            for (const StoredSplineKey& k : keys)
                values.push_back(static_cast<std::int32_t>(k.value));
            IntArrays arrays(keys, std::move(values));
            ok = qc::keyed::SaveFields(writer, arrays.Fields()) && ok;
        }
    } else {
        ok = writer.WriteInt("ValuesCount", static_cast<std::int32_t>(n)) && ok;
        for (std::size_t i = 0; i < n; ++i)
            ok =
                WritePerKeyInts(writer, i, static_cast<std::int32_t>(keys[i].value), keys[i]) && ok;
    }
    // The stream has the handles in its records, so the separate arrays are needed for the other
    // two forms alone.
    if (changingMode == 4 && !streamed)
        ok = WriteHandleArrays(writer, keys, 1.0) && ok;
    return ok;
}

void LoadLongKeyList(CStorageReader& storage, CPropertiesReader& reader, int changingMode,
                     std::int32_t start, std::int32_t end, std::vector<StoredSplineKey>* keys,
                     const char* logFunction) {
    keys->clear();
    bool fromStream = false;
    std::int32_t counted = 0;
    if (reader.ReadInt("AValuesCount", &counted) && counted > 0) {
        std::vector<BYTE> table;
        // The stream is tried first, and the arrays are read when there is none; the count alone
        // does not tell which of the two was written.
        if (ReadKeyStream(storage, "ComplexLong", &table)) {
            fromStream = true;
            // A non-zero second byte marks longer records with handles. The size is tested first
            // because a damaged table may have fewer than 2 bytes.
            const bool handles = table.size() >= 2 && table[1] != 0;
            // The list gets its full length before decoding, since the decoder fills keys that
            // exist already.
            keys->assign(
                CapStoredCount(counted, KeyTableCapacity(table.size(), handles ? kLongRecordHandles
                                                                               : kLongRecord)),
                StoredSplineKey{});
            try {
                DecodeLongKeyTable(table, keys);
            } catch (const std::out_of_range& e) {
                // The load goes on after damage: keys decoded before the error keep their data and
                // the rest stay at their defaults.
                LogKeyTableError(logFunction, e.what());
            }
        } else {
            IntArrays arrays;
            qc::keyed::LoadFields(reader, arrays.Fields());
            keys->assign(CapStoredCount(counted, arrays.Capacity()), StoredSplineKey{});
            arrays.Apply(*keys, 1.0);
        }
    } else {
        // Clears what a zero or negative "AValuesCount" may have left, so the test at the end sees
        // the count of this form.
        counted = 0;
        reader.ReadInt("ValuesCount", &counted);
        const std::size_t n = CapStoredCount(counted, 0);
        for (std::size_t i = 0; i < n; ++i) {
            std::int32_t v = 0;
            StoredSplineKey k = ReadPerKeyInts(reader, "", i, &v);
            k.value = v;
            keys->push_back(k);
        }
    }
    if (!fromStream && changingMode == 4)
        ReadHandleArrays(reader, *keys, 1.0);
    // Judges by the stored count, not by the list. A count of 1 therefore drops the key just read,
    // along with its handles, and gives the two end keys instead.
    if (counted < 2)
        TwoEndKeys(keys, double(start), double(end));
}

void LoadLongKeyListLegacy(CPropertiesReader& reader, std::string_view prefix, std::int32_t start,
                           std::int32_t end, std::vector<StoredSplineKey>* keys) {
    keys->clear();
    std::int32_t counted = 0;
    reader.ReadInt(PrefixedName(prefix, "ValuesCount"), &counted);
    const std::size_t n = CapStoredCount(counted, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t v = 0;
        StoredSplineKey k = ReadPerKeyInts(reader, prefix, i, &v);
        k.value = v;
        keys->push_back(k);
    }
    // Without a usable list, one prefixed value serves both ends: "SizeParamValue" of 7 gives 7 at
    // 0.0 and at 1.0. If that is missing too, the caller's start and end are used.
    if (counted < 2) {
        std::int32_t v = 0;
        if (reader.ReadInt(PrefixedName(prefix, "ParamValue"), &v))
            TwoEndKeys(keys, double(v), double(v));
        else
            TwoEndKeys(keys, double(start), double(end));
    }
}

// ---- Key-framed double -------------------------------------------------------------------------

bool SaveDoubleKeyList(CStorageWriter& storage, CPropertiesWriter& writer, int changingMode,
                       int displayDivider, const std::vector<StoredSplineKey>& keys) {
    const double d = SafeDivider(displayDivider);
    const std::size_t n = keys.size();
    bool ok = true;
    // Short lists are stored twice, first as scaled integers and then as doubles. The integers
    // lose digits: 0.125 with a divider of 100 is 12.5, stored as 12, and would be read as 0.12,
    // while the double form keeps 0.125.
    if (n < kKeyStreamThreshold) {
        if (n > 2) {
            ok = writer.WriteInt("AValuesCount", static_cast<std::int32_t>(n)) && ok;
            std::vector<std::int32_t> values;
            for (const StoredSplineKey& k : keys)
                values.push_back(RoundEven(k.value * d));
            IntArrays arrays(keys, std::move(values));
            ok = qc::keyed::SaveFields(writer, arrays.Fields()) && ok;
        } else {
            ok = writer.WriteInt("ValuesCount", static_cast<std::int32_t>(n)) && ok;
            for (std::size_t i = 0; i < n; ++i)
                ok = WritePerKeyInts(writer, i, RoundEven(keys[i].value * d), keys[i]) && ok;
        }
        if (changingMode == 4)
            ok = WriteHandleArrays(writer, keys, d) && ok;
    }

    // Written for any number of keys, even none, because its presence is what makes the loader
    // choose the double form.
    ok = writer.WriteInt("DValuesCount", static_cast<std::int32_t>(n)) && ok;
    bool streamed = false;
    if (n <= 2) {
        for (std::size_t i = 0; i < n; ++i) {
            // A copy is made because the field list takes writable addresses and the keys are
            // const.
            StoredSplineKey k = keys[i];
            ok = qc::keyed::SaveFields(writer, DoubleKeyFields(k, i, keys[0].value)) && ok;
        }
    } else if (n < kKeyStreamThreshold) {
        DoubleArrays arrays(keys);
        ok = qc::keyed::SaveFields(writer, arrays.Fields()) && ok;
    } else {
        streamed = true;
        ok = WriteKeyStream(storage, "ComplexDouble",
                            EncodeDoubleKeyTable(keys, changingMode == 4)) &&
             ok;
    }
    if (changingMode == 4 && !streamed) {
        DoubleHandleArrays handles(keys);
        ok = qc::keyed::SaveFields(writer, handles.Fields()) && ok;
    }
    return ok;
}

bool LoadDoubleKeyList(CStorageReader& storage, CPropertiesReader& reader, int changingMode,
                       int displayDivider, double start, double end,
                       std::vector<StoredSplineKey>* keys, const char* logFunction) {
    const double d = SafeDivider(displayDivider);
    keys->clear();
    std::int32_t aCount = 0, count = 0, dCount = 0;
    // Both integer counts are read up front because the result depends on them, even when the keys
    // come from the double form.
    const bool hasA = reader.ReadInt("AValuesCount", &aCount);
    const bool hasCount = reader.ReadInt("ValuesCount", &count);

    // The exact double form wins over the rounded integers whenever its count is present.
    if (reader.ReadInt("DValuesCount", &dCount)) {
        bool fromStream = false;
        if (dCount > 2) {
            std::vector<BYTE> table;
            if (ReadKeyStream(storage, "ComplexDouble", &table)) {
                fromStream = true;
                const bool handles = table.size() >= 2 && table[1] != 0;
                keys->assign(CapStoredCount(dCount, KeyTableCapacity(table.size(),
                                                                     handles ? kDoubleRecordHandles
                                                                             : kDoubleRecord)),
                             StoredSplineKey{});
                try {
                    DecodeDoubleKeyTable(table, keys);
                } catch (const std::out_of_range& e) {
                    LogKeyTableError(logFunction, e.what());
                }
            } else {
                DoubleArrays arrays;
                qc::keyed::LoadFields(reader, arrays.Fields());
                const auto& [posValue, smooth, modes, counts] = arrays;
                // The interleaved arrays hold two elements for a key and are halved to make them
                // comparable with the others.
                const std::size_t capacity =
                    std::max({posValue.size() / 2, smooth.size(), modes.size(), counts.size() / 2});
                keys->assign(CapStoredCount(dCount, capacity), StoredSplineKey{});
                for (std::size_t i = 0; i < keys->size(); ++i) {
                    StoredSplineKey& k = (*keys)[i];
                    // Both halves of a pair must exist: 7 elements cover keys 0 to 2, and the odd
                    // last one is not used.
                    if (2 * i + 1 < posValue.size()) {
                        k.position = posValue[2 * i];
                        k.value = posValue[2 * i + 1];
                    } else {
                        // A key without a stored pair takes an end value: the first start at 0.0,
                        // any later one end at 1.0.
                        k.position = i == 0 ? 0.0 : 1.0;
                        k.value = i == 0 ? start : end;
                    }
                    k.smooth = i < smooth.size() ? Bit(smooth[i]) : 0;
                    k.curveType = i < modes.size() ? modes[i] : 3;
                    if (2 * i + 1 < counts.size()) {
                        k.prevCount = counts[2 * i];
                        k.nextCount = counts[2 * i + 1];
                    }
                }
            }
        } else {
            for (std::int32_t i = 0; i < dCount; ++i) {
                StoredSplineKey k;
                // The second key needs the first key's value as its default, so the keys are read
                // in order and appended one by one.
                qc::keyed::LoadFields(
                    reader,
                    DoubleKeyFields(k, std::size_t(i), keys->empty() ? 0.0 : (*keys)[0].value));
                k.smooth = Bit(k.smooth);
                keys->push_back(k);
            }
        }
        if (changingMode == 4 && !fromStream) {
            DoubleHandleArrays handles;
            qc::keyed::LoadFields(reader, handles.Fields());
            const auto& [flags, left, right] = handles;
            // Handles are set for the whole list, with zeros where an array is short.
            // HandleArrays::Apply differs in leaving such keys alone.
            for (std::size_t i = 0; i < keys->size(); ++i) {
                StoredSplineKey& k = (*keys)[i];
                k.curveFlags = i < flags.size() ? (flags[i] & 0xFF) : 0;
                const bool l = 2 * i + 1 < left.size(), r = 2 * i + 1 < right.size();
                k.h1dx = l ? left[2 * i] : 0.0;
                k.h1dy = l ? left[2 * i + 1] : 0.0;
                k.h2dx = r ? right[2 * i] : 0.0;
                k.h2dy = r ? right[2 * i + 1] : 0.0;
            }
        }
    } else {
        // Reached when there is no double form: the integers are read and divided by the divider,
        // from single fields or, with a positive "AValuesCount", from arrays.
        if (!hasA || aCount < 1) {
            const std::size_t n = CapStoredCount(hasCount ? count : 0, 0);
            for (std::size_t i = 0; i < n; ++i) {
                std::int32_t v = 0;
                StoredSplineKey k = ReadPerKeyInts(reader, "", i, &v);
                k.value = v / d;
                keys->push_back(k);
            }
        } else {
            IntArrays arrays;
            qc::keyed::LoadFields(reader, arrays.Fields());
            keys->assign(CapStoredCount(aCount, arrays.Capacity()), StoredSplineKey{});
            arrays.Apply(*keys, d);
        }
        if (changingMode == 4)
            ReadHandleArrays(reader, *keys, d);
    }
    // Looks at the keys really obtained, so a list that came out too short gets the two end keys
    // whichever form was read.
    if (keys->size() < 2) {
        TwoEndKeys(keys, start, end);
    }
    // True means that an integer count was present, not that the keys were taken from the
    // integers.
    return hasA || hasCount;
}

bool LoadDoubleKeyListLegacy(CPropertiesReader& reader, std::string_view prefix, int displayDivider,
                             double start, double end, std::vector<StoredSplineKey>* keys) {
    const double d = SafeDivider(displayDivider);
    keys->clear();
    bool integers = false;
    std::int32_t count = 0;
    if (reader.ReadInt(PrefixedName(prefix, "ValuesCount"), &count)) {
        integers = true;
        const std::size_t n = CapStoredCount(count, 0);
        for (std::size_t i = 0; i < n; ++i) {
            std::int32_t v = 0;
            StoredSplineKey k = ReadPerKeyInts(reader, prefix, i, &v);
            k.value = v / d;
            keys->push_back(k);
        }
    }
    // One value for the whole parameter, or a list of fewer than two keys, ends here; the single
    // integer is divided like the values of a list.
    if (keys->size() < 2) {
        std::int32_t v = 0;
        if (reader.ReadInt(PrefixedName(prefix, "ParamValue"), &v)) {
            integers = true;
            TwoEndKeys(keys, v / d, v / d);
        } else {
            TwoEndKeys(keys, start, end);
        }
    }
    // False means that no integer was found and that the keys are simply start and end.
    return integers;
}

// ---- Key-framed colour -------------------------------------------------------------------------

bool SaveColorKeyList(CStorageWriter& storage, CPropertiesWriter& writer, int changingMode,
                      const std::vector<StoredColorKey>& keys) {
    const std::size_t n = keys.size();
    bool ok = true;
    bool streamed = false;
    // The count is written from three keys on. Its absence tells LoadColorKeyList to read the two
    // end values.
    if (n > 2) {
        ok = writer.WriteInt("ValuesCount", static_cast<std::int32_t>(n)) && ok;
        if (n >= kKeyStreamThreshold) {
            streamed = true;
            ok = WriteKeyStream(storage, "ComplexColor",
                                EncodeColorKeyTable(keys, changingMode == 4)) &&
                 ok;
        } else {
            ColorArrays arrays{Column(keys, &StoredColorKey::position),
                               Column(keys, &StoredColorKey::value)};
            ok = qc::keyed::SaveFields(writer, arrays.Fields()) && ok;
        }
    } else if (n >= 1) {
        // With a single key, front and back are the same, so "ParamValue2" is left out.
        std::uint32_t first = keys.front().value, last = keys.back().value;
        ok = qc::keyed::SaveFields(writer, ColorEndFields(first, last)) && ok;
    }
    if (changingMode == 4 && !streamed)
        ok = WriteHandleArrays(writer, keys, 1.0) && ok;
    return ok;
}

void LoadColorKeyList(CStorageReader& storage, CPropertiesReader& reader, int changingMode,
                      std::uint32_t current, std::vector<StoredColorKey>* keys,
                      const char* logFunction) {
    keys->clear();
    std::int32_t count = 0;
    reader.ReadInt("ValuesCount", &count);
    bool fromStream = false;
    if (count < 1) {
        // The current colour stands in for a missing "ParamValue", and the last colour follows the
        // first: a file with 0x0000FF alone gives that colour at both ends.
        std::uint32_t first = current, last = current;
        ReadEndValues(reader, ColorEndFields(first, last), first, last);
        TwoEndKeys(keys, first, last);
    } else {
        std::vector<BYTE> table;
        if (ReadKeyStream(storage, "ComplexColor", &table)) {
            fromStream = true;
            const bool handles = table.size() >= 2 && table[1] != 0;
            keys->assign(
                CapStoredCount(count, KeyTableCapacity(table.size(), handles ? kColorRecordHandles
                                                                             : kColorRecord)),
                StoredColorKey{});
            try {
                DecodeColorKeyTable(table, keys);
            } catch (const std::out_of_range& e) {
                LogKeyTableError(logFunction, e.what());
            }
        } else {
            ColorArrays arrays;
            qc::keyed::LoadFields(reader, arrays.Fields());
            const auto& [positions, colors] = arrays;
            // The longer array counts, and each key takes what its index finds in either one, so a
            // missing array leaves that field at its default.
            keys->assign(CapStoredCount(count, std::max(positions.size(), colors.size())),
                         StoredColorKey{});
            for (std::size_t i = 0; i < keys->size(); ++i) {
                if (i < positions.size())
                    (*keys)[i].position = positions[i];
                if (i < colors.size())
                    (*keys)[i].value = colors[i];
            }
        }
    }
    // This covers the end-value form too, as two keys can have handles in mode 4.
    if (changingMode == 4 && !fromStream)
        ReadHandleArrays(reader, *keys, 1.0);
}

// ---- Key-framed switch -------------------------------------------------------------------------

bool SaveBoolKeyList(CStorageWriter& storage, CPropertiesWriter& writer,
                     const std::vector<StoredBoolKey>& keys) {
    const std::size_t n = keys.size();
    bool ok = true;
    // No changing mode is passed in, as switch keys have no handles in any of their forms.
    if (n <= 2) {
        if (n >= 1) {
            std::int32_t first = keys.front().value, last = keys.back().value;
            ok = qc::keyed::SaveFields(writer, BoolEndFields(first, last)) && ok;
        }
        return ok;
    }
    ok = writer.WriteInt("ValuesCount", static_cast<std::int32_t>(n)) && ok;
    if (n >= kKeyStreamThreshold)
        return WriteKeyStream(storage, "ComplexBool", EncodeBoolKeyTable(keys)) && ok;
    // Bits start as on and are cleared for keys that are off, so unused bits stay set and a byte
    // without an off key equals the default. With 9 keys and keys 1 and 6 off, the bytes are 0xBD
    // and 0xFF.
    BoolArrays arrays{Column(keys, &StoredBoolKey::position), std::vector<BYTE>(n / 8 + 1, 0xFF)};
    for (std::size_t i = 0; i < n; ++i)
        if (!keys[i].value)
            arrays.bits[i / 8] = static_cast<BYTE>(arrays.bits[i / 8] & ~(1u << (i % 8)));
    return qc::keyed::SaveFields(writer, arrays.Fields()) && ok;
}

void LoadBoolKeyList(CStorageReader& storage, CPropertiesReader& reader,
                     std::vector<StoredBoolKey>* keys, const char* logFunction) {
    keys->clear();
    std::int32_t count = 0;
    reader.ReadInt("ValuesCount", &count);
    if (count > 0) {
        std::vector<BYTE> table;
        if (ReadKeyStream(storage, "ComplexBool", &table)) {
            // Switch tables have a capacity function of their own that needs just the table size,
            // as there is no variant with handles.
            keys->assign(CapStoredCount(count, BoolKeyTableCapacity(table.size())),
                         StoredBoolKey{});
            try {
                DecodeBoolKeyTable(table, keys);
            } catch (const std::out_of_range& e) {
                LogKeyTableError(logFunction, e.what());
            }
        } else {
            BoolArrays arrays;
            qc::keyed::LoadFields(reader, arrays.Fields());
            const auto& [positions, stored] = arrays;
            // One stored byte can hold the values of 8 keys, so the byte count is multiplied
            // before it is compared with the positions.
            keys->assign(CapStoredCount(count, std::max(positions.size(), stored.size() * 8)),
                         StoredBoolKey{});
            const std::size_t n = keys->size();
            // Bytes that the file lacks read as on, matching the default used on saving. The
            // buffer covers the whole list, so the bit lookup below stays inside it however short
            // the stored array is.
            std::vector<BYTE> bits(n / 8 + 1, 0xFF);
            std::copy_n(stored.begin(), std::min(stored.size(), bits.size()), bits.begin());
            for (std::size_t i = 0; i < n; ++i) {
                if (i < positions.size())
                    (*keys)[i].position = positions[i];
                (*keys)[i].value = (bits[i / 8] >> (i % 8)) & 1;
            }
        }
        return;
    }
    // A switch with neither field stored is on at both ends; the stored integers are brought to 0
    // or 1 before they become key values.
    std::int32_t first = 1, last = 1;
    ReadEndValues(reader, BoolEndFields(first, last), first, last);
    TwoEndKeys(keys, static_cast<std::uint8_t>(first != 0), static_cast<std::uint8_t>(last != 0));
}
