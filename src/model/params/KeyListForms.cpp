#include "model/params/KeyListForms.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/win/Log.h"

std::string KeyValueName(std::string_view name, std::size_t index) {
    return std::string(name) + std::to_string(index);
}

std::string PrefixedName(std::string_view prefix, std::string_view name) {
    std::string s(prefix);
    s += name;
    return s;
}

void LogKeyTableError(const char* logFunction, const char* what) {
    ::qc::log::Write(::qc::log::Error, __FILE__, __LINE__, logFunction, "%s", what);
}

namespace {

constexpr double kTolerance = 1e-12;

std::int32_t Bit(std::int32_t v) {
    return v != 0 ? 1 : 0;
}

// Nearest integer, ties to even, held inside the 32-bit range (NaN → 0).
std::int32_t RoundEven(double v) {
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v);
    if (r <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (r >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

int SafeDivider(int d) {
    return d > 0 ? d : 1;
}

template <class Key, class Field>
std::vector<Field> Column(const std::vector<Key>& keys, Field Key::*f) {
    std::vector<Field> v;
    v.reserve(keys.size());
    for (const Key& k : keys)
        v.push_back(k.*f);
    return v;
}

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

// The integer per-key form of one key (after prefix): position, value (already scaled), run
// settings.
bool WritePerKeyInts(CPropertiesWriter& w, std::size_t i, double position, std::int32_t value,
                     const StoredSplineKey& k) {
    bool ok = w.WriteDouble(KeyValueName("StartTime", i), position);
    ok = w.WriteInt(KeyValueName("ParamValue", i), value) && ok;
    ok = w.WriteInt(KeyValueName("TrackStartPoint", i), k.smooth) && ok;
    ok = w.WriteInt(KeyValueName("Mode", i), k.curveType) && ok;
    ok = w.WriteInt(KeyValueName("PointsNumberPrevPath", i), k.prevCount) && ok;
    ok = w.WriteInt(KeyValueName("PointsNumberNextPath", i), k.nextCount) && ok;
    return ok;
}

// Reads key i of the per-key integer form (names after prefix) with the defaults of a new key; the
// value is returned raw.
StoredSplineKey ReadPerKeyInts(CPropertiesReader& r, std::string_view prefix, std::size_t i,
                               std::int32_t* rawValue) {
    StoredSplineKey k;
    r.ReadDouble(KeyValueName(PrefixedName(prefix, "StartTime"), i), &k.position);
    *rawValue = 0;
    r.ReadInt(KeyValueName(PrefixedName(prefix, "ParamValue"), i), rawValue);
    std::int32_t smooth = 0;
    r.ReadInt(KeyValueName(PrefixedName(prefix, "TrackStartPoint"), i), &smooth);
    k.smooth = Bit(smooth);
    r.ReadInt(KeyValueName(PrefixedName(prefix, "Mode"), i), &k.curveType);
    r.ReadInt(KeyValueName(PrefixedName(prefix, "PointsNumberPrevPath"), i), &k.prevCount);
    r.ReadInt(KeyValueName(PrefixedName(prefix, "PointsNumberNextPath"), i), &k.nextCount);
    return k;
}

// The six integer arrays of 3 or more keys; values already scaled.
bool WriteIntArrays(CPropertiesWriter& w, const std::vector<StoredSplineKey>& keys,
                    const std::vector<std::int32_t>& values) {
    const auto positions = Column(keys, &StoredSplineKey::position);
    bool ok = w.WriteDoubleArray("StartTime", positions.data(), positions.size());
    ok = w.WriteIntArray("ParamValue", values.data(), values.size()) && ok;
    for (auto [name, field] : {std::pair{"TrackStartPoint", &StoredSplineKey::smooth},
                               std::pair{"Mode", &StoredSplineKey::curveType},
                               std::pair{"PointsNumberPrevPath", &StoredSplineKey::prevCount},
                               std::pair{"PointsNumberNextPath", &StoredSplineKey::nextCount}}) {
        const auto column = Column(keys, field);
        ok = w.WriteIntArray(name, column.data(), column.size()) && ok;
    }
    return ok;
}

struct IntArrays {
    std::vector<double> position;
    std::vector<std::int32_t> value, smooth, curveType, prev, next;
    void Read(CPropertiesReader& r) {
        r.ReadDoubleArray("StartTime", &position);
        r.ReadIntArray("ParamValue", &value);
        r.ReadIntArray("TrackStartPoint", &smooth);
        r.ReadIntArray("Mode", &curveType);
        r.ReadIntArray("PointsNumberPrevPath", &prev);
        r.ReadIntArray("PointsNumberNextPath", &next);
    }
    std::size_t Capacity() const { return MaxSize(position, value, smooth, curveType, prev, next); }
    // Each array sets the keys it covers.
    void Apply(std::vector<StoredSplineKey>& keys, double divider) const {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            StoredSplineKey& k = keys[i];
            if (i < position.size())
                k.position = position[i];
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
template <class Key>
bool WriteHandleArrays(CPropertiesWriter& w, const std::vector<Key>& keys, double scale) {
    const auto flags = Column(keys, &Key::curveFlags);
    bool ok = w.WriteIntArray("Inited", flags.data(), flags.size());
    auto dx1 = Column(keys, &Key::h1dx), dy1 = Column(keys, &Key::h1dy);
    auto dx2 = Column(keys, &Key::h2dx), dy2 = Column(keys, &Key::h2dy);
    for (double& v : dy1)
        v *= scale;
    for (double& v : dy2)
        v *= scale;
    ok = w.WriteDoubleArray("mDX1", dx1.data(), dx1.size()) && ok;
    ok = w.WriteDoubleArray("mDY1", dy1.data(), dy1.size()) && ok;
    ok = w.WriteDoubleArray("mDX2", dx2.data(), dx2.size()) && ok;
    ok = w.WriteDoubleArray("mDY2", dy2.data(), dy2.size()) && ok;
    return ok;
}

// Reads them back when "Inited" has at least one element (dy ÷ scale).
template <class Key>
void ReadHandleArrays(CPropertiesReader& r, std::vector<Key>& keys, double scale) {
    std::vector<std::int32_t> flags;
    if (!r.ReadIntArray("Inited", &flags) || flags.empty())
        return;
    for (std::size_t i = 0; i < keys.size() && i < flags.size(); ++i)
        keys[i].curveFlags = flags[i] & 0xFF;
    std::vector<double> dx, dy;
    r.ReadDoubleArray("mDX1", &dx);
    r.ReadDoubleArray("mDY1", &dy);
    for (std::size_t i = 0; i < keys.size() && i < dx.size() && i < dy.size(); ++i) {
        keys[i].h1dx = dx[i];
        keys[i].h1dy = dy[i] / scale;
    }
    dx.clear();
    dy.clear();
    r.ReadDoubleArray("mDX2", &dx);
    r.ReadDoubleArray("mDY2", &dy);
    for (std::size_t i = 0; i < keys.size() && i < dx.size() && i < dy.size(); ++i) {
        keys[i].h2dx = dx[i];
        keys[i].h2dy = dy[i] / scale;
    }
}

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
    const std::size_t n = keys.size();
    bool ok = true;
    bool streamed = false;
    if (n >= 3) {
        ok = writer.WriteInt("AValuesCount", static_cast<std::int32_t>(n)) && ok;
        if (n >= kKeyStreamThreshold) {
            streamed = true;
            ok = WriteKeyStream(storage, "ComplexLong",
                                EncodeLongKeyTable(keys, changingMode == 4)) &&
                 ok;
        } else {
            std::vector<std::int32_t> values;
            for (const StoredSplineKey& k : keys)
                values.push_back(static_cast<std::int32_t>(k.value));
            ok = WriteIntArrays(writer, keys, values) && ok;
        }
    } else {
        ok = writer.WriteInt("ValuesCount", static_cast<std::int32_t>(n)) && ok;
        for (std::size_t i = 0; i < n; ++i)
            ok = WritePerKeyInts(writer, i, keys[i].position,
                                 static_cast<std::int32_t>(keys[i].value), keys[i]) &&
                 ok;
    }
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
        if (ReadKeyStream(storage, "ComplexLong", &table)) {
            fromStream = true;
            const bool handles = table.size() >= 2 && table[1] != 0;
            keys->assign(
                CapStoredCount(counted, KeyTableCapacity(table.size(), handles ? kLongRecordHandles
                                                                               : kLongRecord)),
                StoredSplineKey{});
            try {
                DecodeLongKeyTable(table, keys);
            } catch (const std::out_of_range& e) {
                LogKeyTableError(logFunction, e.what());
            }
        } else {
            IntArrays arrays;
            arrays.Read(reader);
            keys->assign(CapStoredCount(counted, arrays.Capacity()), StoredSplineKey{});
            arrays.Apply(*keys, 1.0);
        }
    } else {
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
    if (n < kKeyStreamThreshold) {
        if (n > 2) {
            ok = writer.WriteInt("AValuesCount", static_cast<std::int32_t>(n)) && ok;
            std::vector<std::int32_t> values;
            for (const StoredSplineKey& k : keys)
                values.push_back(RoundEven(k.value * d));
            ok = WriteIntArrays(writer, keys, values) && ok;
        } else {
            ok = writer.WriteInt("ValuesCount", static_cast<std::int32_t>(n)) && ok;
            for (std::size_t i = 0; i < n; ++i)
                ok = WritePerKeyInts(writer, i, keys[i].position, RoundEven(keys[i].value * d),
                                     keys[i]) &&
                     ok;
        }
        if (changingMode == 4)
            ok = WriteHandleArrays(writer, keys, d) && ok;
    }

    ok = writer.WriteInt("DValuesCount", static_cast<std::int32_t>(n)) && ok;
    bool streamed = false;
    if (n <= 2) {
        if (n >= 1) {
            const StoredSplineKey& k = keys[0];
            ok = writer.WriteDoubleTol("DStartTime0", k.position, 0.0, kTolerance) && ok;
            ok = writer.WriteDouble("DParamValue0", k.value) && ok;
            ok = writer.WriteIntDef("DTrackStartPoint0", k.smooth, 1) && ok;
            ok = writer.WriteIntDef("DMode0", k.curveType, 3) && ok;
            ok = writer.WriteIntDef("DPrevPointsCount0", k.prevCount, 0) && ok;
            ok = writer.WriteIntDef("DNextPointsCount0", k.nextCount, 0) && ok;
        }
        if (n == 2) {
            const StoredSplineKey& k = keys[1];
            ok = writer.WriteDoubleTol("DStartTime1", k.position, 1.0, kTolerance) && ok;
            ok = writer.WriteDoubleDef("DParamValue1", k.value, keys[0].value) && ok;
            ok = writer.WriteIntDef("DTrackStartPoint1", k.smooth, 0) && ok;
            ok = writer.WriteIntDef("DMode1", k.curveType, 3) && ok;
            ok = writer.WriteIntDef("DPrevPointsCount1", k.prevCount, 0) && ok;
            ok = writer.WriteIntDef("DNextPointsCount1", k.nextCount, 0) && ok;
        }
    } else if (n < kKeyStreamThreshold) {
        const auto posValue = Pairs(keys, &StoredSplineKey::position, &StoredSplineKey::value);
        ok = writer.WriteDoubleArray("StartTimeValue", posValue.data(), posValue.size()) && ok;
        const auto smooth = Column(keys, &StoredSplineKey::smooth);
        ok = writer.WriteIntArray("TrackStartPoints", smooth.data(), smooth.size()) && ok;
        const auto modes = Column(keys, &StoredSplineKey::curveType);
        ok = writer.WriteIntArrayDef("Modes", modes.data(), modes.size(), 3) && ok;
        std::vector<std::int32_t> counts;
        for (const StoredSplineKey& k : keys) {
            counts.push_back(k.prevCount);
            counts.push_back(k.nextCount);
        }
        ok = writer.WriteIntArrayDef("NextPrevPointsCount", counts.data(), counts.size(), 0) && ok;
    } else {
        streamed = true;
        ok = WriteKeyStream(storage, "ComplexDouble",
                            EncodeDoubleKeyTable(keys, changingMode == 4)) &&
             ok;
    }
    if (changingMode == 4 && !streamed) {
        const auto flags = Column(keys, &StoredSplineKey::curveFlags);
        ok = writer.WriteIntArrayDef("FlagsCP", flags.data(), flags.size(), 0) && ok;
        const auto left = Pairs(keys, &StoredSplineKey::h1dx, &StoredSplineKey::h1dy);
        ok = writer.WriteDoubleArrayTol("LeftCP", left.data(), left.size(), 0.0, kTolerance) && ok;
        const auto right = Pairs(keys, &StoredSplineKey::h2dx, &StoredSplineKey::h2dy);
        ok = writer.WriteDoubleArrayTol("RightCP", right.data(), right.size(), 0.0, kTolerance) &&
             ok;
    }
    return ok;
}

bool LoadDoubleKeyList(CStorageReader& storage, CPropertiesReader& reader, int changingMode,
                       int displayDivider, double start, double end,
                       std::vector<StoredSplineKey>* keys, const char* logFunction) {
    const double d = SafeDivider(displayDivider);
    keys->clear();
    std::int32_t aCount = 0, count = 0, dCount = 0;
    const bool hasA = reader.ReadInt("AValuesCount", &aCount);
    const bool hasCount = reader.ReadInt("ValuesCount", &count);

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
                std::vector<double> posValue;
                std::vector<std::int32_t> smooth, modes, counts;
                reader.ReadDoubleArray("StartTimeValue", &posValue);
                reader.ReadIntArray("TrackStartPoints", &smooth);
                reader.ReadIntArray("Modes", &modes);
                reader.ReadIntArray("NextPrevPointsCount", &counts);
                const std::size_t capacity =
                    std::max({posValue.size() / 2, smooth.size(), modes.size(), counts.size() / 2});
                keys->assign(CapStoredCount(dCount, capacity), StoredSplineKey{});
                for (std::size_t i = 0; i < keys->size(); ++i) {
                    StoredSplineKey& k = (*keys)[i];
                    if (2 * i + 1 < posValue.size()) {
                        k.position = posValue[2 * i];
                        k.value = posValue[2 * i + 1];
                    } else {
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
        } else if (dCount >= 1) {
            StoredSplineKey k0;
            reader.ReadDoubleDef("DStartTime0", &k0.position, 0.0);
            reader.ReadDoubleDef("DParamValue0", &k0.value, 0.0);
            reader.ReadIntDef("DTrackStartPoint0", &k0.smooth, 1);
            k0.smooth = Bit(k0.smooth);
            reader.ReadIntDef("DMode0", &k0.curveType, 3);
            reader.ReadIntDef("DPrevPointsCount0", &k0.prevCount, 0);
            reader.ReadIntDef("DNextPointsCount0", &k0.nextCount, 0);
            keys->push_back(k0);
            if (dCount == 2) {
                StoredSplineKey k1;
                reader.ReadDoubleDef("DStartTime1", &k1.position, 1.0);
                reader.ReadDoubleDef("DParamValue1", &k1.value, k0.value);
                reader.ReadIntDef("DTrackStartPoint1", &k1.smooth, 0);
                k1.smooth = Bit(k1.smooth);
                reader.ReadIntDef("DMode1", &k1.curveType, 3);
                reader.ReadIntDef("DPrevPointsCount1", &k1.prevCount, 0);
                reader.ReadIntDef("DNextPointsCount1", &k1.nextCount, 0);
                keys->push_back(k1);
            }
        }
        if (changingMode == 4 && !fromStream) {
            std::vector<std::int32_t> flags;
            std::vector<double> left, right;
            reader.ReadIntArray("FlagsCP", &flags);
            reader.ReadDoubleArray("LeftCP", &left);
            reader.ReadDoubleArray("RightCP", &right);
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
            arrays.Read(reader);
            keys->assign(CapStoredCount(aCount, arrays.Capacity()), StoredSplineKey{});
            arrays.Apply(*keys, d);
        }
        if (changingMode == 4)
            ReadHandleArrays(reader, *keys, d);
    }
    if (keys->size() < 2) {
        TwoEndKeys(keys, start, end);
    }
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
    if (keys->size() < 2) {
        std::int32_t v = 0;
        if (reader.ReadInt(PrefixedName(prefix, "ParamValue"), &v)) {
            integers = true;
            TwoEndKeys(keys, v / d, v / d);
        } else {
            TwoEndKeys(keys, start, end);
        }
    }
    return integers;
}

// ---- Key-framed colour -------------------------------------------------------------------------

bool SaveColorKeyList(CStorageWriter& storage, CPropertiesWriter& writer, int changingMode,
                      const std::vector<StoredColorKey>& keys) {
    const std::size_t n = keys.size();
    bool ok = true;
    bool streamed = false;
    if (n > 2) {
        ok = writer.WriteInt("ValuesCount", static_cast<std::int32_t>(n)) && ok;
        if (n >= kKeyStreamThreshold) {
            streamed = true;
            ok = WriteKeyStream(storage, "ComplexColor",
                                EncodeColorKeyTable(keys, changingMode == 4)) &&
                 ok;
        } else {
            const auto positions = Column(keys, &StoredColorKey::position);
            ok = writer.WriteDoubleArray("StartTime", positions.data(), positions.size()) && ok;
            const auto colors = Column(keys, &StoredColorKey::value);
            ok = writer.WriteUIntArray("ParamValues", colors.data(), colors.size()) && ok;
        }
    } else if (n >= 1) {
        ok = writer.WriteUInt("ParamValue", keys.front().value) && ok;
        if (keys.back().value != keys.front().value)
            ok = writer.WriteUInt("ParamValue2", keys.back().value) && ok;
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
        std::int32_t first = static_cast<std::int32_t>(current);
        reader.ReadInt("ParamValue", &first);
        std::int32_t last = first;
        reader.ReadInt("ParamValue2", &last);
        TwoEndKeys(keys, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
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
            std::vector<double> positions;
            std::vector<std::uint32_t> colors;
            reader.ReadDoubleArray("StartTime", &positions);
            reader.ReadUIntArray("ParamValues", &colors);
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
    if (changingMode == 4 && !fromStream)
        ReadHandleArrays(reader, *keys, 1.0);
}

// ---- Key-framed switch -------------------------------------------------------------------------

bool SaveBoolKeyList(CStorageWriter& storage, CPropertiesWriter& writer,
                     const std::vector<StoredBoolKey>& keys) {
    const std::size_t n = keys.size();
    bool ok = true;
    if (n <= 2) {
        if (n >= 1) {
            ok = writer.WriteIntDef("ParamValue", keys.front().value, 1) && ok;
            if (keys.back().value != keys.front().value)
                ok = writer.WriteInt("ParamValue2", keys.back().value) && ok;
        }
        return ok;
    }
    ok = writer.WriteInt("ValuesCount", static_cast<std::int32_t>(n)) && ok;
    if (n >= kKeyStreamThreshold)
        return WriteKeyStream(storage, "ComplexBool", EncodeBoolKeyTable(keys)) && ok;
    const auto positions = Column(keys, &StoredBoolKey::position);
    ok = writer.WriteDoubleArray("StartTime", positions.data(), positions.size()) && ok;
    std::vector<BYTE> bits(n / 8 + 1, 0xFF);
    for (std::size_t i = 0; i < n; ++i)
        if (!keys[i].value)
            bits[i / 8] = static_cast<BYTE>(bits[i / 8] & ~(1u << (i % 8)));
    return writer.WriteBlobDef("ParamValues", bits.data(), bits.size(), 0xFF) && ok;
}

void LoadBoolKeyList(CStorageReader& storage, CPropertiesReader& reader,
                     std::vector<StoredBoolKey>* keys, const char* logFunction) {
    keys->clear();
    std::int32_t count = 0;
    reader.ReadInt("ValuesCount", &count);
    if (count > 0) {
        std::vector<BYTE> table;
        if (ReadKeyStream(storage, "ComplexBool", &table)) {
            keys->assign(CapStoredCount(count, BoolKeyTableCapacity(table.size())),
                         StoredBoolKey{});
            try {
                DecodeBoolKeyTable(table, keys);
            } catch (const std::out_of_range& e) {
                LogKeyTableError(logFunction, e.what());
            }
        } else {
            std::vector<double> positions;
            std::vector<BYTE> stored;
            reader.ReadDoubleArray("StartTime", &positions);
            reader.ReadBlob("ParamValues", &stored);
            keys->assign(CapStoredCount(count, std::max(positions.size(), stored.size() * 8)),
                         StoredBoolKey{});
            const std::size_t n = keys->size();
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
    std::int32_t first = 1;
    reader.ReadInt("ParamValue", &first);
    std::int32_t last = first;
    reader.ReadInt("ParamValue2", &last);
    TwoEndKeys(keys, static_cast<std::uint8_t>(first != 0), static_cast<std::uint8_t>(last != 0));
}
