/*
 * Checks field tables through real files in the test root. The first test writes one section
 * through a table and one through a direct writer call, then compares the whole files byte for
 * byte. The second loads a table from a section with no keys, and the third saves a record and
 * loads it into a fresh one. Fields hold pointers into a record, so each test keeps its record
 * alive for as long as its table is used. The byte comparison and the round trip run in both
 * encodings.
 */
#include "storage/keyed/FieldTable.h"

#include <functional>
#include <limits>

#include "TestEnvironment.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::keyed::Field;
using qc::test::ReadFileBytes;
using qc::test::TestRoot;

// The section id shared by writing and reading; the load tests find their section only because
// both sides use this one.
constexpr FMTID kSection{0x1A2B3C4D, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

// The bytes of a file holding one section written by fill.
std::string SectionBytes(const char* name, bool recordStreams,
                         const std::function<void(CPropertiesWriter&)>& fill) {
    // The inner block ends the writer and the root storage before the bytes are read, so the file
    // is no longer held open by them.
    const std::string path = (TestRoot() / name).string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, recordStreams);
        CPropertiesWriter w = root.CreateProperties(kSection);
        fill(w);
        // The section is closed first and the root committed after it, so the commit comes when
        // the section has nothing more to add.
        w.CloseProperties();
        root.Commit();
    }
    return ReadFileBytes(path);
}

// The members every case binds to.
struct Record {
    std::int32_t i = 0;
    bool b = false;
    std::uint32_t u = 0;
    std::int64_t l = 0;
    std::uint64_t ul = 0;
    double d = 0;
    std::string s;
    std::vector<std::int32_t> ia;
    std::vector<std::uint32_t> ua;
    std::vector<double> da;
    std::vector<BYTE> blob;
};

// A field and the writer call it stands for, at one member value.
struct SaveCase {
    // Shown in the trace of a failing case, together with the encoding.
    const char* what;
    // Runs before the field is built and puts the value under test in the record.
    std::function<void(Record&)> set;
    // Gets the same record that set changed and binds to one of its members; the record must
    // therefore outlive the returned field.
    std::function<Field(Record&)> field;
    // Writes the expected section directly. An empty body means the field should leave its key
    // out.
    std::function<void(CPropertiesWriter&)> call;
};

// The pairs sit on both sides of each rule. With default 1.0 and tolerance 0.001, 1.0005 is off by
// 0.0005 and is left out, while 1.002 is off by 0.002 and is written. An array is left out only if
// all its elements match: {3, 3} with default 3 disappears, {3, 4} is written whole.
TEST(FieldTable, EachFieldWritesTheBytesOfItsWriterCall) {
    // clang-format off
    const SaveCase cases[] = {
        {"int",             [](Record& r) { r.i = 0; },   [](Record& r) { return Field("K", &r.i); },                  [](CPropertiesWriter& w) { w.WriteInt("K", 0); }},
        {"int at default",  [](Record& r) { r.i = 5; },   [](Record& r) { return Field("K", &r.i, 5); },               [](CPropertiesWriter& w) { w.WriteIntDef("K", 5, 5); }},
        {"int off default", [](Record& r) { r.i = 6; },   [](Record& r) { return Field("K", &r.i, 5); },               [](CPropertiesWriter& w) { w.WriteInt("K", 6); }},
        {"int always",      [](Record& r) { r.i = 5; },   [](Record& r) { return Field("K", &r.i, 5).Always(); },      [](CPropertiesWriter& w) { w.WriteInt("K", 5); }},
        {"bool",            [](Record& r) { r.b = true; },[](Record& r) { return Field("K", &r.b); },                  [](CPropertiesWriter& w) { w.WriteInt("K", 1); }},
        {"bool at default", [](Record& r) { r.b = true; },[](Record& r) { return Field("K", &r.b, true); },            [](CPropertiesWriter&) {}},
        {"uint",            [](Record& r) { r.u = 0xFFFFFFFF; }, [](Record& r) { return Field("K", &r.u); },           [](CPropertiesWriter& w) { w.WriteUInt("K", 0xFFFFFFFF); }},
        {"uint signed",     [](Record& r) { r.u = 0xFFFFFFFF; }, [](Record& r) { return Field("K", &r.u).Signed(); },  [](CPropertiesWriter& w) { w.WriteInt("K", -1); }},
        {"uint default",    [](Record& r) { r.u = 7; },   [](Record& r) { return Field("K", &r.u, 7); },               [](CPropertiesWriter&) {}},
        {"int64 default",   [](Record& r) { r.l = 1LL << 40; }, [](Record& r) { return Field("K", &r.l, 0); },         [](CPropertiesWriter& w) { w.WriteInt64("K", 1LL << 40); }},
        {"uint64",          [](Record& r) { r.ul = ~0ULL; }, [](Record& r) { return Field("K", &r.ul); },              [](CPropertiesWriter& w) { w.WriteUInt64("K", ~0ULL); }},
        {"double in tol",   [](Record& r) { r.d = 1.0005; }, [](Record& r) { return Field("K", &r.d, 1.0).Within(0.001); }, [](CPropertiesWriter&) {}},
        {"double off tol",  [](Record& r) { r.d = 1.002; }, [](Record& r) { return Field("K", &r.d, 1.0).Within(0.001); },  [](CPropertiesWriter& w) { w.WriteDouble("K", 1.002); }},
        {"double NaN",      [](Record& r) { r.d = std::numeric_limits<double>::quiet_NaN(); }, [](Record& r) { return Field("K", &r.d, 0.0); }, [](CPropertiesWriter& w) { w.WriteDouble("K", std::numeric_limits<double>::quiet_NaN()); }},
        {"string empty",    [](Record& r) { r.s = ""; },  [](Record& r) { return Field("K", &r.s, ""); },              [](CPropertiesWriter&) {}},
        {"string always",   [](Record& r) { r.s = ""; },  [](Record& r) { return Field("K", &r.s, "").Always(); },     [](CPropertiesWriter& w) { w.WriteString("K", ""); }},
        {"string default",  [](Record& r) { r.s = "a"; }, [](Record& r) { return Field("K", &r.s, "a"); },             [](CPropertiesWriter&) {}},
        {"string text",     [](Record& r) { r.s = "é"; }, [](Record& r) { return Field("K", &r.s); },                  [](CPropertiesWriter& w) { w.WriteString("K", "é"); }},
        {"ints all default",[](Record& r) { r.ia = {3, 3}; }, [](Record& r) { return Field("K", &r.ia, 3); },         [](CPropertiesWriter&) {}},
        {"ints",            [](Record& r) { r.ia = {3, 4}; }, [](Record& r) { return Field("K", &r.ia, 3); },         [](CPropertiesWriter& w) { const std::int32_t v[] = {3, 4}; w.WriteIntArray("K", v, 2); }},
        {"uints",           [](Record& r) { r.ua = {1, 2}; }, [](Record& r) { return Field("K", &r.ua); },            [](CPropertiesWriter& w) { const std::uint32_t v[] = {1, 2}; w.WriteUIntArray("K", v, 2); }},
        {"doubles in tol",  [](Record& r) { r.da = {0.0, 1e-13}; }, [](Record& r) { return Field("K", &r.da, 0.0).Within(1e-12); }, [](CPropertiesWriter&) {}},
        {"doubles",         [](Record& r) { r.da = {0.5}; }, [](Record& r) { return Field("K", &r.da); },             [](CPropertiesWriter& w) { const double v[] = {0.5}; w.WriteDoubleArray("K", v, 1); }},
        {"blob all default",[](Record& r) { r.blob = {0xFF}; }, [](Record& r) { return Field("K", &r.blob, 0xFF); },  [](CPropertiesWriter&) {}},
        {"blob",            [](Record& r) { r.blob = {0xFE}; }, [](Record& r) { return Field("K", &r.blob, 0xFF); },  [](CPropertiesWriter& w) { const BYTE v[] = {0xFE}; w.WriteBlob("K", v, 1); }},
    };
    // clang-format on
    for (const SaveCase& c : cases) {
        // The default and tolerance decisions do not depend on the encoding, but the bytes do, so
        // each case is compared once per encoding.
        for (bool recordStreams : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (recordStreams ? " (records)" : " (set)"));
            // A new record for each run, so nothing set by an earlier case remains.
            Record r;
            c.set(r);
            const std::vector<Field> table{c.field(r)};
            const std::string viaTable = SectionBytes("table.bin", recordStreams, [&](auto& w) {
                EXPECT_TRUE(qc::keyed::SaveFields(w, table));
            });
            const std::string viaCall = SectionBytes("call.bin", recordStreams, c.call);
            // Comparing whole files catches a wrong type code or a key written when it should be
            // left out, which a read-back of the value alone could miss.
            EXPECT_EQ(viaTable, viaCall);
        }
    }
}

// The members start with values that differ from their defaults, so a kept member can be told from
// a defaulted one: i stays 11, while u goes from 12 to 3.
TEST(FieldTable, MissingKeysKeepTheirMemberOrTakeTheDefault) {
    // Only the file is wanted here; the returned bytes are dropped.
    SectionBytes("empty.bin", true, [](CPropertiesWriter&) {});
    CStorageReader root =
        CStorageReader::OpenFileStorage((TestRoot() / "empty.bin").string(), false);
    CPropertiesReader r = root.OpenProperties(kSection);
    Record rec;
    rec.i = 11;
    rec.u = 12;
    rec.d = 13;
    rec.s = "kept";
    rec.b = true;
    rec.ia = {1};
    std::int32_t kept = 14, defaulted = 15;
    std::string cleared = "x";
    // Starts true, so the false expected at the end can only come from the load.
    bool found = true;
    // Always() on D concerns saving only, so D still takes 2.5. K has a default too, but Keep()
    // holds it at 14. IA stays {1}, because Load does not apply a default to arrays.
    const std::vector<Field> table{
        Field("I", &rec.i),
        Field("U", &rec.u, 3),
        Field("D", &rec.d, 2.5).Always(),
        Field("S", &rec.s),
        Field("B", &rec.b, false),
        Field("IA", &rec.ia, 0),
        Field("K", &kept, 9).Keep(),
        Field("F", &defaulted, 9).Found(&found),
        Field("C", &cleared, ""),
    };
    // Zero although five members took their default: the count is of keys found, not of members
    // changed.
    EXPECT_EQ(qc::keyed::LoadFields(r, table), 0u);
    EXPECT_EQ(rec.i, 11);
    EXPECT_EQ(rec.u, 3u);
    EXPECT_EQ(rec.d, 2.5);
    EXPECT_EQ(rec.s, "kept");
    EXPECT_FALSE(rec.b);
    EXPECT_EQ(rec.ia, std::vector<std::int32_t>{1});
    EXPECT_EQ(kept, 14);
    EXPECT_EQ(defaulted, 9);
    EXPECT_FALSE(found);
    EXPECT_EQ(cleared, "");
}

// Uses values that would show a lost bit or a narrowed type, and none equals the start value in
// Record, so a member that was never read back fails its comparison.
TEST(FieldTable, EveryKindComesBackInBothEncodings) {
    for (bool recordStreams : {false, true}) {
        SCOPED_TRACE(recordStreams ? "records" : "set");
        Record out;
        out.i = -7;
        out.b = true;
        // Above the signed 32-bit range. It is stored both unsigned and, through the key us, as
        // -16, and both must come back as 0xFFFFFFF0.
        out.u = 0xFFFFFFF0u;
        out.l = -(1LL << 50);
        // The top bit alone is set, so the signed 64-bit reader sees a negative number before the
        // cast back.
        out.ul = 1ULL << 63;
        out.d = 0.25;
        out.s = "Quillcut ünïcode";
        out.ia = {1, -2, 3};
        out.ua = {0xFFFFFFFFu, 4};
        out.da = {0.5, -1.5};
        out.blob = {0, 0xFF, 7};
        // One table serves both directions, so the keys and kinds cannot differ between the save
        // and the load.
        const auto table = [](Record& r, bool* found) {
            return std::vector<Field>{Field("i", &r.i),   Field("b", &r.b),
                                      Field("u", &r.u),   Field("us", &r.u).Signed(),
                                      Field("l", &r.l),   Field("ul", &r.ul),
                                      Field("d", &r.d),   Field("s", &r.s).Found(found),
                                      Field("ia", &r.ia), Field("ua", &r.ua),
                                      Field("da", &r.da), Field("blob", &r.blob)};
        };
        // Save does not use the found pointer, so null will do here.
        SectionBytes("all.bin", recordStreams,
                     [&](CPropertiesWriter& w) { qc::keyed::SaveFields(w, table(out, nullptr)); });
        CStorageReader root =
            CStorageReader::OpenFileStorage((TestRoot() / "all.bin").string(), false);
        CPropertiesReader r = root.OpenProperties(kSection);
        Record in;
        bool found = false;
        const auto fields = table(in, &found);
        // All twelve keys must be found, including both keys bound to u.
        EXPECT_EQ(qc::keyed::LoadFields(r, fields), fields.size());
        EXPECT_TRUE(found);
        EXPECT_EQ(in.i, out.i);
        EXPECT_EQ(in.b, out.b);
        EXPECT_EQ(in.u, out.u);
        EXPECT_EQ(in.l, out.l);
        EXPECT_EQ(in.ul, out.ul);
        EXPECT_EQ(in.d, out.d);
        EXPECT_EQ(in.s, out.s);
        EXPECT_EQ(in.ia, out.ia);
        EXPECT_EQ(in.ua, out.ua);
        EXPECT_EQ(in.da, out.da);
        EXPECT_EQ(in.blob, out.blob);
    }
}

} // namespace
