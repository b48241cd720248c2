/*
 * Checks that the integer, double, colour and switch key lists survive being saved and loaded, and
 * pins down which stored names each form uses. Most tests write a ParamFile through the save
 * functions or by setting properties by hand, then read it back, often probing for raw names
 * before calling the loader on the same reader. The older prefixed forms go through WriteOwner and
 * ReadOwner instead. Damaged tables and impossible counts are written by hand, because the save
 * functions would not produce them, and a LogCapture that is alive during the load counts the
 * errors. The last tests exercise the count caps, table capacities and stream writer directly.
 */
#include "model/params/KeyListForms.h"

#include <cstring>
#include <limits>

#include "LogCapture.h"
#include "model/params/ParamStoreTestSupport.h"

namespace {

using qc::paramtest::ParamFile;
using qc::test::LogCapture;

// Passed to the integer loader as its logFunction; the truncated table test expects the same text
// back as the function of the last log entry.
constexpr const char* kLongLog = "CParameterComplexLong::LoadParameter";

// Builds n keys whose fields repeat with different periods, so a swapped or shifted field shows up
// in the comparison. Positions run evenly from 0 to 1, and a single key gets 0 rather than a
// division by zero. Values are whole numbers from -300 to 699, which the integer form can hold
// exactly.
std::vector<StoredSplineKey> SplineKeys(std::size_t n, bool handles) {
    std::vector<StoredSplineKey> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        StoredSplineKey& k = keys[i];
        k.position = n > 1 ? double(i) / double(n - 1) : 0.0;
        // The conversion to int comes before the subtraction because i is unsigned: key 0 must
        // give -300, not a huge wrapped number. Key 1 gives -293, and key 143 gives 1001 % 1000 -
        // 300 = -299.
        k.value = double(int(i * 7 % 1000) - 300);
        k.smooth = i % 5 == 0;
        // Curve types cycle through 3, 1, 2, so 0 is not used. 3 is also what the loaders give
        // when no mode is stored, so every third key looks like a default one.
        k.curveType = i % 3 == 0 ? 3 : int(i % 3);
        k.prevCount = int(i % 16);
        k.nextCount = int((i / 3) % 16);
        // Without handles these fields stay at their defaults. Callers ask for them only in
        // changing mode 4, since other modes do not store them and the exact comparison after
        // loading would fail.
        if (handles) {
            k.curveFlags = 0x06;
            k.h1dx = -0.001 * double(i % 10);
            k.h1dy = 2.5 * double(i % 4);
            k.h2dx = 0.002;
            k.h2dy = -1.25;
        }
    }
    return keys;
}

// Tells whether a named stream exists and gives its length in bytes. When it does not exist, size
// is left untouched, so callers set it to 0 first and can then compare it with an expected 0.
bool HasStream(const ParamFile& f, const char* name, std::size_t* size) {
    return f.Read([&](CStorageReader& s, CPropertiesReader&) {
        std::vector<BYTE> data;
        if (!ReadKeyStream(s, name, &data))
            return false;
        *size = data.size();
        return true;
    });
}

// Every key form of the integer kind loads back exactly; the per-index names, arrays and stream are
// chosen by the count.
TEST(LongKeyList, RoundTripsInEachFormByCount) {
    // The stream sizes are a 2-byte header plus the records: 2 + 30000 × 28 = 840002 without
    // handles and 2 + 30000 × 64 = 1920002 in mode 4. A streamBytes of 0 means that no stream may
    // be written.
    struct Case {
        std::size_t n;
        int mode;
        std::size_t streamBytes;
    } cases[] = {
        {2, 0, 0}, {2, 4, 0}, {3, 1, 0}, {3, 4, 0}, {30000, 2, 840002}, {30000, 4, 1920002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " keys, mode " << c.mode);
        ParamFile f;
        const auto keys = SplineKeys(c.n, c.mode == 4);
        EXPECT_TRUE(f.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
            return SaveLongKeyList(s, w, c.mode, keys);
        }));
        std::size_t size = 0;
        EXPECT_EQ(HasStream(f, "ComplexLong", &size), c.streamBytes != 0);
        EXPECT_EQ(size, c.streamBytes);
        std::vector<StoredSplineKey> back;
        // The raw names are probed before loading, and each check compares presence with what the
        // count calls for, so names of the other forms must be absent. At 30000 keys
        // "AValuesCount" is still written, but the "StartTime" array gives way to the stream.
        f.Read([&](CStorageReader& s, CPropertiesReader& r) {
            std::int32_t i = 0;
            double d = 0;
            std::vector<double> array;
            EXPECT_EQ(r.ReadInt("ValuesCount", &i), c.n <= 2);
            EXPECT_EQ(r.ReadDouble("StartTime1", &d), c.n <= 2);
            EXPECT_EQ(r.ReadInt("AValuesCount", &i), c.n >= 3);
            EXPECT_EQ(r.ReadDoubleArray("StartTime", &array), c.n >= 3 && c.n < 30000);
            std::vector<std::int32_t> inited;
            // The handle array depends on the mode and not on the count: even two keys, which
            // otherwise use per-key names, store "Inited" in mode 4. Only the stream replaces it.
            EXPECT_EQ(r.ReadIntArray("Inited", &inited), c.mode == 4 && c.streamBytes == 0);
            // The start and end of 9 differ from the stored values of the two-key cases, -300 and
            // -293, so falling back to them would fail the comparison.
            LoadLongKeyList(s, r, c.mode, 9, 9, &back, kLongLog);
            return true;
        });
        EXPECT_TRUE(back == keys);
    }
}

// A table cut inside record 5 keeps four keys, leaves the rest empty and logs once.
TEST(LongKeyList, TruncatedTableKeepsTheKeysBeforeTheCut) {
    // Must exist before the load, so that the error raised while reading the cut table is
    // captured.
    LogCapture log;
    ParamFile f;
    auto keys = SplineKeys(10, false);
    // Every key gets the same values, all different from the default 0, so a key that was read can
    // be told from one that was not.
    for (auto& k : keys)
        k.position = 0.5, k.value = 77;
    std::vector<BYTE> table = EncodeLongKeyTable(keys, false);
    // Keeps the header, four whole records and 13 bytes of the fifth. The ten keys still announced
    // by "AValuesCount" therefore run out of data in the middle of a record.
    table.resize(2 + 4 * kLongRecord + 13);
    f.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
        // Ten keys is far below the count at which the saver chooses a stream, yet the loader
        // takes its keys from the stream when one is present.
        return w.WriteInt("AValuesCount", 10) && WriteKeyStream(s, "ComplexLong", table);
    });
    std::vector<StoredSplineKey> back;
    f.Read([&](CStorageReader& s, CPropertiesReader& r) {
        LoadLongKeyList(s, r, 0, 1, 2, &back, kLongLog);
        return true;
    });
    ASSERT_EQ(back.size(), 10u);
    // The fifth key must be wholly default although some of its bytes were there, so a partial
    // record leaves nothing behind. The unread keys hold 0 and not the start and end values 1 and
    // 2, which apply only when the count is below two.
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(back[i].position, i < 4 ? 0.5 : 0.0) << i;
        EXPECT_EQ(back[i].value, i < 4 ? 77.0 : 0.0) << i;
    }
    EXPECT_EQ(log.Count("Read beyond buffer"), 1);
    // Stops the test here if nothing was logged, since calling back() on an empty list is
    // undefined.
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().function, kLongLog);
}

// Stored counts that are below two, negative or far beyond the data.
TEST(LongKeyList, BadCountsAreRepairedOrCapped) {
    // keys is the expected length and also picks the checks below: 2 marks a count that was
    // replaced by the start and end keys. The largest count is held to the floor because the three
    // stored positions do not justify more.
    struct Case {
        const char* name;
        std::int32_t count;
        std::size_t keys;
    } cases[] = {
        {"AValuesCount", 1, 2},
        {"ValuesCount", 1, 2},
        {"ValuesCount", -5, 2},
        {"AValuesCount", -5, 2},
        {"AValuesCount", std::numeric_limits<std::int32_t>::max(), std::size_t(kStoredCountFloor)},
        {"ValuesCount", std::numeric_limits<std::int32_t>::max(), std::size_t(kStoredCountFloor)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.count);
        ParamFile f;
        f.Write([&](CStorageWriter&, CPropertiesWriter& w) {
            const double positions[] = {0.0, 0.25, 1.0};
            return w.WriteInt(c.name, c.count) && w.WriteDoubleArray("StartTime", positions, 3);
        });
        std::vector<StoredSplineKey> back;
        f.Read([&](CStorageReader& s, CPropertiesReader& r) {
            LoadLongKeyList(s, r, 0, 4, 8, &back, kLongLog);
            return true;
        });
        ASSERT_EQ(back.size(), c.keys);
        // The second position must be 1.0 and not the stored 0.25: a repaired list ignores the
        // stored arrays and is built from the start and end values alone.
        if (c.keys == 2) {
            EXPECT_EQ(back[0].value, 4);
            EXPECT_EQ(back[1].value, 8);
            EXPECT_EQ(back[1].position, 1.0);
        }
    }
}

// A huge count over a short table is capped by the floor, not by the count.
TEST(LongKeyList, HugeCountOverAShortTableIsCapped) {
    LogCapture log;
    ParamFile f;
    const auto table = EncodeLongKeyTable(SplineKeys(3, false), false);
    f.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
        return w.WriteInt("AValuesCount", std::numeric_limits<std::int32_t>::max()) &&
               WriteKeyStream(s, "ComplexLong", table);
    });
    std::vector<StoredSplineKey> back;
    f.Read([&](CStorageReader& s, CPropertiesReader& r) {
        LoadLongKeyList(s, r, 0, 0, 0, &back, kLongLog);
        return true;
    });
    EXPECT_EQ(back.size(), std::size_t(kStoredCountFloor));
    // Only one entry for all the keys missing after the third: reading stops at the first error
    // instead of failing again for each key.
    EXPECT_EQ(log.Count("Read beyond buffer"), 1);
}

// Covers three cases: "Size" has a count and per-key names, "Other" has one single value without a
// count, and "Missing" has nothing. The single value fills both keys, at positions 0 and 1, while
// the missing one takes start 3 and end 4.
TEST(LongKeyList, OlderPrefixedFormLoads) {
    ParamFile f;
    f.WriteOwner([](CPropertiesWriter& w) {
        w.WriteInt("SizeValuesCount", 2);
        w.WriteDouble("SizeStartTime0", 0.0);
        w.WriteInt("SizeParamValue0", 10);
        w.WriteInt("SizeTrackStartPoint0", 1);
        w.WriteDouble("SizeStartTime1", 1.0);
        w.WriteInt("SizeParamValue1", 20);
        w.WriteInt("SizeMode1", 2);
        w.WriteInt("OtherParamValue", 6);
    });
    std::vector<StoredSplineKey> a, b, c;
    f.ReadOwner([&](CPropertiesReader& r) {
        LoadLongKeyListLegacy(r, "Size", 0, 0, &a);
        LoadLongKeyListLegacy(r, "Other", 0, 0, &b);
        LoadLongKeyListLegacy(r, "Missing", 3, 4, &c);
        return true;
    });
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].value, 10);
    EXPECT_EQ(a[0].smooth, 1);
    // "SizeMode0" was not stored, so the first key gets curve type 3, while the second takes the 2
    // from "SizeMode1".
    EXPECT_EQ(a[0].curveType, 3);
    EXPECT_EQ(a[1].value, 20);
    EXPECT_EQ(a[1].curveType, 2);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].value, 6);
    EXPECT_EQ(b[1].value, 6);
    EXPECT_EQ(b[1].position, 1.0);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].value, 3);
    EXPECT_EQ(c[1].value, 4);
}

// ---- Double -------------------------------------------------------------------------------------

TEST(DoubleKeyList, TwoConstantKeysWriteTheShortDoubleForm) {
    // Both keys hold 5.0, so the integer form stores 5.0 × 100 = 500 twice, while the double form
    // needs only its count and first value.
    ParamFile f;
    std::vector<StoredSplineKey> keys(2);
    keys[0] = {0.0, 5.0, 1, 3, 0, 0};
    keys[1] = {1.0, 5.0, 0, 3, 0, 0};
    EXPECT_TRUE(f.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
        return SaveDoubleKeyList(s, w, 0, 100, keys);
    }));
    std::vector<StoredSplineKey> back;
    bool integers = false;
    f.Read([&](CStorageReader& s, CPropertiesReader& r) {
        std::int32_t i = 0;
        double d = 0;
        EXPECT_TRUE(r.ReadInt("ValuesCount", &i));
        EXPECT_EQ(i, 2);
        EXPECT_TRUE(r.ReadInt("ParamValue0", &i));
        EXPECT_EQ(i, 500);
        EXPECT_TRUE(r.ReadInt("ParamValue1", &i));
        EXPECT_EQ(i, 500);
        EXPECT_TRUE(r.ReadInt("TrackStartPoint0", &i));
        EXPECT_TRUE(r.ReadDouble("StartTime1", &d));
        EXPECT_TRUE(r.ReadInt("DValuesCount", &i));
        EXPECT_EQ(i, 2);
        EXPECT_TRUE(r.ReadDouble("DParamValue0", &d));
        EXPECT_EQ(d, 5.0);
        // Each name is tried both as a double and as an integer, so it counts as absent only if
        // neither type finds it. The final comparison shows that the loader still recovers the
        // positions, the smooth flag and the second value without these names.
        for (const char* absent : {"DStartTime0", "DStartTime1", "DParamValue1",
                                   "DTrackStartPoint0", "DTrackStartPoint1", "DMode0", "DMode1",
                                   "DPrevPointsCount0", "DNextPointsCount1", "AValuesCount"})
            EXPECT_FALSE(r.ReadDouble(absent, &d) || r.ReadInt(absent, &i)) << absent;
        integers = LoadDoubleKeyList(s, r, 0, 100, 0, 0, &back, "f");
        return true;
    });
    EXPECT_TRUE(back == keys);
    EXPECT_TRUE(integers);
}

TEST(DoubleKeyList, RoundTripsInEachFormByCount) {
    for (std::size_t n : {3u, 40u, 30000u}) {
        for (int mode : {2, 4}) {
            SCOPED_TRACE(testing::Message() << n << " keys, mode " << mode);
            ParamFile f;
            auto keys = SplineKeys(n, mode == 4);
            // An eighth cannot survive the integer form: with divider 10, -299.875 would become
            // -2998.75 and lose its fraction. Exact equality after loading therefore proves that
            // the double form was the one read.
            for (auto& k : keys)
                k.value += 0.125;
            EXPECT_TRUE(f.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
                return SaveDoubleKeyList(s, w, mode, 10, keys);
            }));
            std::size_t size = 0;
            EXPECT_EQ(HasStream(f, "ComplexDouble", &size), n >= 30000);
            // Records are 4 bytes longer than those of the integer list, 32 instead of 28 and 68
            // instead of 64. For 30000 keys that makes 960002 bytes, or 2040002 with handles.
            EXPECT_EQ(size, n >= 30000 ? 2 + n * (mode == 4 ? 68 : 32) : 0);
            std::vector<StoredSplineKey> back;
            f.Read([&](CStorageReader& s, CPropertiesReader& r) {
                std::int32_t i = 0;
                std::vector<double> d;
                // Integer form only below the stream threshold; handle arrays only without stream.
                EXPECT_EQ(r.ReadInt("AValuesCount", &i), n < 30000);
                EXPECT_EQ(r.ReadDoubleArray("LeftCP", &d), mode == 4 && n < 30000);
                // The result is false for 30000 keys although they load completely: it reports
                // whether an integer count was present, not whether the load succeeded.
                EXPECT_EQ(LoadDoubleKeyList(s, r, mode, 10, 0, 0, &back, "f"), n < 30000);
                return true;
            });
            EXPECT_TRUE(back == keys);
        }
    }
}

// Modes and point counts that are all at their defaults are left out, but "TrackStartPoints" is
// written even when no key sets it. Equality after loading shows that the missing arrays come back
// as the same defaults.
TEST(DoubleKeyList, DefaultRunsLeaveOutModesAndCounts) {
    ParamFile f;
    std::vector<StoredSplineKey> keys(3);
    keys[1].position = 0.5;
    keys[2].position = 1.0;
    f.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
        return SaveDoubleKeyList(s, w, 2, 1, keys);
    });
    std::vector<StoredSplineKey> back;
    f.Read([&](CStorageReader& s, CPropertiesReader& r) {
        std::vector<std::int32_t> v;
        EXPECT_FALSE(r.ReadIntArray("Modes", &v));
        EXPECT_FALSE(r.ReadIntArray("NextPrevPointsCount", &v));
        EXPECT_TRUE(r.ReadIntArray("TrackStartPoints", &v));
        EXPECT_TRUE(LoadDoubleKeyList(s, r, 2, 1, 0, 0, &back, "f"));
        return true;
    });
    EXPECT_TRUE(back == keys);
}

// Files with only the integer form: values divided by the display divider, handle dy too.
TEST(DoubleKeyList, IntegerOnlyFormsLoadDivided) {
    ParamFile f;
    f.Write([&](CStorageWriter&, CPropertiesWriter& w) {
        const double pos[] = {0, 0.5, 1};
        const std::int32_t values[] = {100, 250, -50};
        // The flag and handle arrays hold two entries for three keys on purpose, to show that a
        // key past their end keeps default handles instead of failing the load.
        const std::int32_t flags[] = {6, 6};
        const double dx[] = {0.1, 0.2}, dy[] = {50, 100};
        return w.WriteInt("AValuesCount", 3) && w.WriteDoubleArray("StartTime", pos, 3) &&
               w.WriteIntArray("ParamValue", values, 3) && w.WriteIntArray("Inited", flags, 2) &&
               w.WriteDoubleArray("mDX1", dx, 2) && w.WriteDoubleArray("mDY1", dy, 2);
    });
    std::vector<StoredSplineKey> back;
    f.Read([&](CStorageReader& s, CPropertiesReader& r) {
        EXPECT_TRUE(LoadDoubleKeyList(s, r, 4, 100, 0, 0, &back, "f"));
        return true;
    });
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].position, 0.5);
    EXPECT_EQ(back[1].value, 2.5);
    EXPECT_EQ(back[2].value, -0.5);
    EXPECT_EQ(back[1].curveFlags, 6);
    // 100 ÷ 100 = 1.0: the vertical handle offset is in value units, so it is scaled by the
    // divider just like the key values, where 250 becomes 2.5.
    EXPECT_EQ(back[1].h1dy, 1.0);
    EXPECT_EQ(back[2].curveFlags, 0); // past the array
    EXPECT_EQ(back[0].curveType, 3);

    // Nothing stored at all: the start and end values.
    ParamFile empty("e.stg");
    empty.Write([](CStorageWriter&, CPropertiesWriter&) { return true; });
    empty.Read([&](CStorageReader& s, CPropertiesReader& r) {
        // back still holds the three keys of the first load, so this also checks that the loader
        // replaces the old content. The start and end values are returned as given, and the result
        // is false because no count was stored.
        EXPECT_FALSE(LoadDoubleKeyList(s, r, 0, 1, 1.5, 2.5, &back, "f"));
        return true;
    });
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].value, 1.5);
    EXPECT_EQ(back[1].value, 2.5);
    EXPECT_EQ(back[1].position, 1.0);
}

// With divider 10, "Angle" 450 and 900 become 45 and 90, and the single "Zoom" value 25 becomes
// 2.5 in both keys. For "None" the start and end values 7 and 8 are used undivided.
TEST(DoubleKeyList, OlderPrefixedFormLoadsDivided) {
    ParamFile f;
    f.WriteOwner([](CPropertiesWriter& w) {
        w.WriteInt("AValuesCount", 3); // an unprefixed name of another value is not read
        w.WriteInt("AngleValuesCount", 2);
        w.WriteDouble("AngleStartTime1", 1.0);
        w.WriteInt("AngleParamValue0", 450);
        w.WriteInt("AngleParamValue1", 900);
        w.WriteInt("ZoomParamValue", 25);
    });
    std::vector<StoredSplineKey> a, b, c;
    // Each flag starts with the opposite of the expected result, so a call that did not run would
    // be noticed.
    bool ia = false, ib = false, ic = true;
    f.ReadOwner([&](CPropertiesReader& r) {
        ia = LoadDoubleKeyListLegacy(r, "Angle", 10, 0, 0, &a);
        ib = LoadDoubleKeyListLegacy(r, "Zoom", 10, 0, 0, &b);
        ic = LoadDoubleKeyListLegacy(r, "None", 10, 7, 8, &c);
        return true;
    });
    EXPECT_TRUE(ia);
    EXPECT_TRUE(ib);
    EXPECT_FALSE(ic);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].value, 45);
    EXPECT_EQ(a[1].value, 90);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].value, 2.5);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].value, 8);
}

// ---- Colour
// --------------------------------------------------------------------------------------

TEST(ColorKeyList, FormsByCount) {
    // With differentEnds false every key has the same colour, which lets a two-key list leave out
    // "ParamValue2". In the other cases the colours grow by 0x010203 per key, and even the last of
    // 30000 still fits in 32 bits.
    struct Case {
        std::size_t n;
        int mode;
        bool differentEnds;
    } cases[] = {{2, 0, false}, {2, 1, true},     {2, 4, true},
                 {5, 2, true},  {30000, 0, true}, {30000, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " keys, mode " << c.mode);
        std::vector<StoredColorKey> keys(c.n);
        for (std::size_t i = 0; i < c.n; ++i) {
            keys[i].position = double(i) / double(c.n - 1);
            keys[i].value = c.differentEnds ? std::uint32_t(i * 0x010203) : 0x00FF8000u;
            if (c.mode == 4) {
                keys[i].curveFlags = 0x46;
                keys[i].h1dx = -0.25;
                keys[i].h2dy = 3;
            }
        }
        ParamFile f;
        EXPECT_TRUE(f.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
            return SaveColorKeyList(s, w, c.mode, keys);
        }));
        std::size_t size = 0;
        EXPECT_EQ(HasStream(f, "ComplexColor", &size), c.n >= 30000);
        // A plain record takes 12 bytes, giving 2 + 30000 × 12 = 360002. Handles add 36 bytes per
        // key, the same as in the integer and double tables.
        EXPECT_EQ(size, c.n >= 30000 ? 2 + c.n * (c.mode == 4 ? 48 : 12) : 0);
        std::vector<StoredColorKey> back;
        f.Read([&](CStorageReader& s, CPropertiesReader& r) {
            std::int32_t v = 0;
            EXPECT_EQ(r.ReadInt("ParamValue2", &v), c.n == 2 && c.differentEnds);
            // Two colours are stored without any count, so "ValuesCount" must be missing there and
            // the loader has to recognise the short form by itself.
            EXPECT_EQ(r.ReadInt("ValuesCount", &v), c.n > 2);
            LoadColorKeyList(s, r, c.mode, 0x123456, &back, "f");
            return true;
        });
        EXPECT_TRUE(back == keys);
    }
}

// Also shows that a stored first colour takes precedence over the current one passed in, 0x123456,
// which must not turn up in either key.
TEST(ColorKeyList, MissingSecondColourRepeatsTheFirst) {
    ParamFile f;
    f.Write([](CStorageWriter&, CPropertiesWriter& w) {
        return w.WriteUInt("ParamValue", 0x00FF8000);
    });
    std::vector<StoredColorKey> back;
    f.Read([&](CStorageReader& s, CPropertiesReader& r) {
        LoadColorKeyList(s, r, 0, 0x123456, &back, "f");
        return true;
    });
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].value, 0x00FF8000u);
    EXPECT_EQ(back[1].value, 0x00FF8000u);
    EXPECT_EQ(back[1].position, 1.0);
}

// ---- Switch
// --------------------------------------------------------------------------------------

std::vector<StoredBoolKey> BoolKeys(std::initializer_list<int> values) {
    std::vector<StoredBoolKey> keys;
    std::size_t i = 0;
    for (int v : values)
        keys.push_back({double(i++) / double(values.size() - 1), std::uint8_t(v)});
    return keys;
}

// A switch is on by default, so {1, 1} stores neither value. {1, 0} stores only the second, and
// {0, 0} only the first, because a missing second value repeats it. Longer lists pack their values
// into bits, and leave them out when every key is on.
TEST(BoolKeyList, ShortFormsWriteOnlyWhatDiffersFromTheDefaults) {
    struct Case {
        std::vector<StoredBoolKey> keys;
        bool paramValue, paramValue2;
        std::vector<BYTE> bits; // empty: no "ParamValues"
    } cases[] = {
        {BoolKeys({1, 1}), false, false, {}},
        {BoolKeys({1, 0}), false, true, {}},
        {BoolKeys({0, 0}), true, false, {}},
        {BoolKeys({1, 1, 1, 1, 1, 1, 1, 1, 1}), false, false, {}},
        {BoolKeys({1, 1, 1, 1, 1, 1, 1, 1, 0}), false, false, {0xFF, 0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys.size() << " keys");
        ParamFile f;
        EXPECT_TRUE(f.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
            return SaveBoolKeyList(s, w, c.keys);
        }));
        std::vector<StoredBoolKey> back;
        f.Read([&](CStorageReader& s, CPropertiesReader& r) {
            std::int32_t v = 0;
            EXPECT_EQ(r.ReadInt("ParamValue", &v), c.paramValue);
            EXPECT_EQ(r.ReadInt("ParamValue2", &v), c.paramValue2);
            if (c.paramValue2) {
                EXPECT_EQ(v, 0);
            }
            std::vector<BYTE> bits;
            EXPECT_EQ(r.ReadBlob("ParamValues", &bits), !c.bits.empty());
            EXPECT_EQ(bits, c.bits);
            LoadBoolKeyList(s, r, &back, "f");
            return true;
        });
        EXPECT_TRUE(back == c.keys);
    }
}

TEST(BoolKeyList, StreamOf30000KeysAndDamagedStreams) {
    std::vector<StoredBoolKey> keys(30000);
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = {double(i) / 29999.0, std::uint8_t(i % 3 != 0)};
    ParamFile f;
    EXPECT_TRUE(f.Write(
        [&](CStorageWriter& s, CPropertiesWriter& w) { return SaveBoolKeyList(s, w, keys); }));
    std::size_t size = 0;
    EXPECT_TRUE(HasStream(f, "ComplexBool", &size));
    // The positions take 8 bytes each and the switch values one bit each, 30000 ÷ 8 = 3750 bytes,
    // after the 2-byte header.
    EXPECT_EQ(size, 2u + 8 * 30000 + 3750);
    std::vector<StoredBoolKey> back;
    f.Read([&](CStorageReader& s, CPropertiesReader& r) {
        LoadBoolKeyList(s, r, &back, "f");
        return true;
    });
    EXPECT_TRUE(back == keys);

    // One byte: logged, every key stays (0, false).
    LogCapture log;
    ParamFile g("g.stg");
    // A single byte is shorter than the 2-byte header, so the reader fails before the first key.
    // The count of 12 still sets the length of the list.
    g.Write([](CStorageWriter& s, CPropertiesWriter& w) {
        return w.WriteInt("ValuesCount", 12) && WriteKeyStream(s, "ComplexBool", {1});
    });
    g.Read([&](CStorageReader& s, CPropertiesReader& r) {
        LoadBoolKeyList(s, r, &back, "CParameterComplexBool::LoadParameter");
        return true;
    });
    ASSERT_EQ(back.size(), 12u);
    // Keys left by a damaged stream are off, unlike in the property form, where keys beyond the
    // stored bits are on.
    for (const auto& k : back)
        EXPECT_TRUE(k.position == 0.0 && k.value == 0);
    EXPECT_EQ(log.Count("Read beyond buffer"), 1);
}

// A count is limited to the larger of what the data can hold and a fixed floor, so small counts
// pass even with no data. Negative counts become 0.
TEST(KeyStreams, CapacityAndCaps) {
    EXPECT_EQ(CapStoredCount(-1, 100), 0u);
    EXPECT_EQ(CapStoredCount(10, 0), 10u);
    EXPECT_EQ(CapStoredCount(1 << 30, 100000), 100000u);
    EXPECT_EQ(CapStoredCount(1 << 30, 5), std::size_t(kStoredCountFloor));
    EXPECT_EQ(KeyTableCapacity(0, 28), 0u);
    EXPECT_EQ(KeyTableCapacity(2 + 28 * 3, 28), 3u);
    // One byte beyond three records counts as a fourth: the capacity rounds up, so a cut record is
    // still attempted and its error reported rather than silently dropped.
    EXPECT_EQ(KeyTableCapacity(2 + 28 * 3 + 1, 28), 4u);
    // Only a lower bound is checked: the capacity worked out from a full table's size must not cut
    // off real keys. The counts around 8 test the rounding of the bit bytes; 9 keys take 2 + 72 +
    // 2 = 76 bytes.
    for (std::size_t n : {1u, 7u, 8u, 9u, 30000u})
        EXPECT_GE(BoolKeyTableCapacity(2 + 8 * n + (n + 7) / 8), n) << n;
    // The writer refuses to pass its end.
    CKeyStreamWriter w(3);
    w.Put<std::uint16_t>(1);
    EXPECT_THROW(w.Put<std::uint16_t>(1), std::out_of_range);
}

} // namespace

namespace {

// Counts of the other kinds: negative ones are none, huge ones are held to what the data holds.
TEST(KeyStreams, BadCountsOfEveryKind) {
    constexpr std::int32_t kHuge = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t count : {-7, kHuge}) {
        SCOPED_TRACE(count);
        ParamFile f;
        f.Write([&](CStorageWriter&, CPropertiesWriter& w) {
            const double positions[] = {0.0, 0.5, 1.0};
            // Position and value alternate, so these are the keys (0, 1), (0.5, 2) and (1, 3) of
            // the double list. The colour and switch lists take their positions from "StartTime"
            // instead.
            const double pairs[] = {0.0, 1.0, 0.5, 2.0, 1.0, 3.0};
            return w.WriteInt("DValuesCount", count) && w.WriteInt("ValuesCount", count) &&
                   w.WriteDoubleArray("StartTime", positions, 3) &&
                   w.WriteDoubleArray("StartTimeValue", pairs, 6);
        });
        std::vector<StoredSplineKey> d;
        std::vector<StoredColorKey> c;
        std::vector<StoredBoolKey> b;
        f.Read([&](CStorageReader& s, CPropertiesReader& r) {
            // True even for the count of -7: the result depends on the name being present, not on
            // the count being usable.
            EXPECT_TRUE(LoadDoubleKeyList(s, r, 0, 1, 4, 5, &d, "f"));
            LoadColorKeyList(s, r, 0, 0x10, &c, "f");
            LoadBoolKeyList(s, r, &b, "f");
            return true;
        });
        // Negative counts end as the two default keys. The huge one ends at the floor, since the
        // few stored entries would allow even less; the checks below rely on that floor being
        // above 100.
        const std::size_t held = count < 0 ? 2 : std::size_t(kStoredCountFloor);
        ASSERT_EQ(d.size(), held);
        ASSERT_EQ(c.size(), held);
        ASSERT_EQ(b.size(), held);
        if (count < 0) {
            EXPECT_EQ(d[1].value, 5); // the end value
            EXPECT_EQ(c[0].value, 0x10u);
            EXPECT_TRUE(b[0].value && b[1].value);
        } else {
            EXPECT_EQ(d[1].value, 2);
            EXPECT_EQ(d[5].value, 5); // past the pairs: (1, end)
            EXPECT_EQ(c[1].position, 0.5);
            EXPECT_EQ(b[2].position, 1.0);
            EXPECT_TRUE(b[100].value); // past the stored bits: 1
        }
    }
}

} // namespace
