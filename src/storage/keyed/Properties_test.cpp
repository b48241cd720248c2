/*
 * Writes sections into compound files below the test root, reopens the files and compares what the
 * reader returns with what was written. The parameterized cases run once with record streams and
 * once with property sets, and the reader is not told which it gets. Plain cases cover what
 * concerns one encoding or both together: which one wins, how property ids are given out, and the
 * move from a full property set to a record stream. Writers live in an inner block wherever the
 * file is read back, so that they are gone before a reader opens it. Captured log entries show
 * which failures are reported and that normal use stays silent.
 */
#include "storage/keyed/Properties.h"

#include <cmath>
#include <limits>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "platform/win/Log.h"
#include "storage/keyed/PropertyValues.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::test::TestRoot;

// The names of the section's streams are derived from this value. One is spelled out in an
// expected log message below, so another FMTID here needs another name there.
const FMTID kSection = *GuidFromString("{6558119A-8911-44F0-A43F-AADE0AEDDE8E}");

using qc::test::LogEntry;

// Each case runs in both encodings: record streams (true) and property sets (false).
class PropertiesSections : public ::testing::TestWithParam<bool> {
protected:
    // One fixed name, so the writer and the later readers of a case meet at the same file.
    std::string Path() const { return (TestRoot() / "p.vscn").string(); }
    // Collects log entries for the length of a case, so a case can require an exact message or
    // none at all.
    qc::test::LogCapture m_log;
};

// A skipped default also returns true, so the writer's results cannot tell a stored value from a
// skipped one. The reading half does that: a name left out has to come back as false.
TEST_P(PropertiesSections, EveryPutAndGetRoundTripsAndDefaultsAreSkipped) {
    const std::int32_t ints[] = {1, -2, 3};
    const std::uint32_t uints[] = {0xFFFFFFFFu, 7};
    const double doubles[] = {0.5, -1.25};
    const std::uint64_t wides[] = {1ull << 40};
    const BYTE blob[] = {9, 8, 7, 6, 5};
    const char chars[] = {-1, 2};
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(Path(), true, GetParam());
        CStorageWriter layer = root.CreateStorage("Layer0");
        auto w = layer.CreateProperties(kSection);
        ASSERT_FALSE(w.IsPropertiesFailed());
        EXPECT_TRUE(w.WriteInt("Int", -5));
        EXPECT_TRUE(w.WriteIntDef("IntDef", 4, 4));
        // The top bit is set, so this color is negative when it is read as an int later.
        EXPECT_TRUE(w.WriteUInt("Color", 0x80FF00FFu));
        EXPECT_TRUE(w.WriteUIntDef("UIntDef", 1, 1));
        // Only the low 8 bits are stored: 0x101 comes back as 1.
        EXPECT_TRUE(w.WriteByte("lfItalic", 0x101));
        EXPECT_TRUE(w.WriteByteDef("ByteDef", 0x205, 0x105)); // low 8 bits equal: skipped
        EXPECT_TRUE(w.WriteDouble("Opacity", 0.75));
        EXPECT_TRUE(w.WriteDoubleDef("DoubleDef", 2.0, 2.0));
        EXPECT_TRUE(w.WriteDoubleDef("NaN", std::nan(""), std::nan(""))); // a NaN is always written
        // The difference 0.25 is below the tolerance of 0.5, so nothing is stored. On the next
        // line the difference is exactly 0.5 and the value is written: for a single double, the
        // limit itself counts as different.
        EXPECT_TRUE(w.WriteDoubleTol("TolSkipped", 1.25, 1.0, 0.5));
        EXPECT_TRUE(w.WriteDoubleTol("TolWritten", 1.5, 1.0, 0.5));
        EXPECT_TRUE(w.WriteInt64("Int64", -(1ll << 40)));
        EXPECT_TRUE(w.WriteInt64Def("Int64Def", 3, 3));
        EXPECT_TRUE(w.WriteUInt64("UInt64", 1ull << 63));
        EXPECT_TRUE(w.WriteUInt64Def("UInt64Def", 3, 3));
        EXPECT_TRUE(w.WriteString("Name", "Straße ✓"));
        EXPECT_TRUE(w.WriteStringDef("StringDef", "same", "same"));
        EXPECT_TRUE(w.WriteStringNonEmpty("Empty", ""));
        EXPECT_TRUE(w.WriteBlob("Blob", blob, sizeof blob));
        // With size 0 no byte differs from the default, so the blob is left out and later reads as
        // missing. The plain array writer below does store an empty value.
        EXPECT_TRUE(w.WriteBlobDef("BlobDef", blob, 0, 0));
        EXPECT_TRUE(w.WriteCharBlob("Chars", chars, sizeof chars));
        EXPECT_TRUE(w.WriteIntArray("Ints", ints, 3));
        EXPECT_TRUE(w.WriteIntArray("NoInts", ints, 0)); // an empty value is written
        EXPECT_TRUE(w.WriteIntArrayDef("IntsDef", ints, 0, 1));
        // The default is an array too; equal length and equal elements make the value a skipped
        // one.
        EXPECT_TRUE(w.WriteIntArrayDefArray("IntsDefArray", ints, 3, ints, 3));
        EXPECT_TRUE(w.WriteUIntArray("UInts", uints, 2));
        EXPECT_TRUE(w.WriteDoubleArray("Doubles", doubles, 2));
        const double ones[] = {1.5, 1.5};
        EXPECT_TRUE(w.WriteDoubleArrayDef("DoublesDef", ones, 0, 1.0));
        // Both elements differ from the default by exactly 0.5, and the array is skipped. The
        // array form thus counts the limit as within tolerance, unlike WriteDoubleTol above; a
        // change that shares the comparison would break one of the two.
        EXPECT_TRUE(w.WriteDoubleArrayTol("DoublesTol", ones, 2, 1.0, 0.5)); // within, skipped
        EXPECT_TRUE(w.WriteUInt64Array("Wides", wides, 1));
        EXPECT_TRUE(w.GetResult());
        EXPECT_TRUE(root.Commit());
    }
    // The reader needs no flag.
    CStorageReader root = CStorageReader::OpenFileStorage(Path(), false);
    auto r = root.OpenStorage("Layer0").OpenProperties(kSection);
    ASSERT_FALSE(r.IsPropertiesFailed());
    std::int32_t i = 0;
    EXPECT_TRUE(r.ReadInt("Int", &i));
    EXPECT_EQ(i, -5);
    // False means that the name was not found; the output still receives the default, here 4.
    EXPECT_FALSE(r.ReadIntDef("IntDef", &i, 4));
    EXPECT_EQ(i, 4);
    EXPECT_TRUE(r.ReadInt("Color", &i)); // a uint read as an int keeps its bits
    EXPECT_EQ(std::uint32_t(i), 0x80FF00FFu);
    EXPECT_FALSE(r.ReadInt("UIntDef", &i));
    BYTE b = 0;
    EXPECT_TRUE(r.ReadByte("lfItalic", &b));
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(r.ReadByte("ByteDef", &b));
    double d = 0;
    EXPECT_TRUE(r.ReadDouble("Opacity", &d));
    EXPECT_EQ(d, 0.75);
    EXPECT_FALSE(r.ReadDoubleDef("DoubleDef", &d, 2.0));
    EXPECT_TRUE(r.ReadDouble("NaN", &d));
    EXPECT_TRUE(std::isnan(d));
    EXPECT_FALSE(r.ReadDouble("TolSkipped", &d));
    EXPECT_TRUE(r.ReadDouble("TolWritten", &d));
    std::int64_t l = 0;
    EXPECT_TRUE(r.ReadInt64("Int64", &l));
    EXPECT_EQ(l, -(1ll << 40));
    // Unsigned 64-bit values are read through the signed getter, which keeps the bits: 1 << 63
    // arrives as the smallest int64 and converts back unchanged.
    EXPECT_TRUE(r.ReadInt64("UInt64", &l));
    EXPECT_EQ(std::uint64_t(l), 1ull << 63);
    EXPECT_FALSE(r.ReadInt64Def("Int64Def", &l, 3));
    std::string s;
    EXPECT_TRUE(r.ReadString("Name", &s));
    EXPECT_EQ(s, "Straße ✓");
    // Filled first, so that the empty result proves that ReadStringDef clears the output for a
    // missing name.
    s = "x";
    EXPECT_FALSE(r.ReadStringDef("Empty", &s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(r.ReadString("StringDef", &s));
    std::vector<BYTE> bytes;
    EXPECT_TRUE(r.ReadBlob("Blob", &bytes));
    EXPECT_EQ(bytes, std::vector<BYTE>(blob, blob + 5));
    EXPECT_FALSE(r.ReadBlob("BlobDef", &bytes));
    // A signed-byte blob can be read as a plain one, and -1 becomes 0xFF.
    EXPECT_TRUE(r.ReadBlob("Chars", &bytes));
    EXPECT_EQ(bytes, (std::vector<BYTE>{0xFF, 2}));
    BYTE fixed[5] = {};
    EXPECT_TRUE(r.ReadBlobFixed("Blob", fixed, 5));
    // The stored size must equal the buffer's: five stored bytes are refused for a buffer of four,
    // not cut short.
    EXPECT_FALSE(r.ReadBlobFixed("Blob", fixed, 4));
    std::vector<std::int32_t> iv;
    EXPECT_TRUE(r.ReadIntArray("Ints", &iv));
    EXPECT_EQ(iv, (std::vector<std::int32_t>{1, -2, 3}));
    // The vector still holds 1, -2, 3 from the read before, so a successful read of an empty array
    // has to clear it.
    EXPECT_TRUE(r.ReadIntArray("NoInts", &iv));
    EXPECT_TRUE(iv.empty());
    EXPECT_FALSE(r.ReadIntArray("IntsDef", &iv));
    EXPECT_FALSE(r.ReadIntArray("IntsDefArray", &iv));
    std::int32_t three[3] = {}, four[4] = {};
    EXPECT_TRUE(r.ReadIntArrayFixed("Ints", three, 3));
    // Too few stored elements are refused as well: three do not fill an array of four.
    EXPECT_FALSE(r.ReadIntArrayFixed("Ints", four, 4));
    const std::int32_t defs[4] = {5, 6, 7, 8};
    // A missing array is replaced by a copy of the caller's defaults; the last element, 8, shows
    // that the copy reaches the end.
    EXPECT_FALSE(r.ReadIntArrayFixedDef("Missing", four, 4, defs));
    EXPECT_EQ(four[3], 8);
    std::vector<std::uint32_t> uv;
    EXPECT_TRUE(r.ReadUIntArray("UInts", &uv));
    EXPECT_EQ(uv, (std::vector<std::uint32_t>{0xFFFFFFFFu, 7}));
    std::vector<double> dv;
    EXPECT_TRUE(r.ReadDoubleArray("Doubles", &dv));
    EXPECT_EQ(dv, (std::vector<double>{0.5, -1.25}));
    // The array was skipped on writing, so the vector is rebuilt from the arguments as three
    // elements of 1.0, although two values were passed to the writer.
    EXPECT_FALSE(r.ReadDoubleArrayDef("DoublesTol", &dv, 3, 1.0));
    EXPECT_EQ(dv, (std::vector<double>{1.0, 1.0, 1.0}));
    std::vector<std::uint64_t> wv;
    EXPECT_TRUE(r.ReadUInt64Array("Wides", &wv));
    EXPECT_EQ(wv, (std::vector<std::uint64_t>{1ull << 40}));
    bool flag = false;
    // A bool is read from an int, and a nonzero number counts as true, here -5.
    EXPECT_TRUE(r.ReadBool("Int", &flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(r.ReadBoolDef("Missing", &flag, false));
    EXPECT_FALSE(flag);
    // Asking for missing names or with wrong sizes logs nothing. The streamed front() is evaluated
    // only when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(m_log.Entries().empty()) << m_log.Entries().front();
}

// A stored empty array reads as present and empty, also when it is all the section holds (a
// layer without objects); a list of 64-bit ids reads back from a vector (0x1015) and from an
// array (0x2015) alike.
TEST_P(PropertiesSections, EmptyArraysAndBothFormsOfIdLists) {
    // The first id is 2^64 - 616. It does not fit a signed 64-bit integer, and a detour through
    // double would round it to 2^64, so either conversion on the way would show.
    const std::uint64_t ids[] = {18446744073709551000ull, 6};
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(Path(), true, GetParam());
        // Both writers are temporaries and go away at the end of the statement, the section before
        // its storage. A null pointer is accepted because the count is 0.
        EXPECT_TRUE(root.CreateStorage("Only").CreateProperties(kSection).WriteIntArray(
            "LayerObjects", static_cast<const std::int32_t*>(nullptr), 0));
        // The same FMTID is used again in the root; a section belongs to its storage, so this does
        // not collide with the one in "Only".
        auto w = root.CreateProperties(kSection);
        EXPECT_TRUE(w.WriteUInt64Array("AsVector", ids, 2));
        EXPECT_TRUE(w.WriteUInt64ArrayAsArray("AsArray", ids, 2));
        EXPECT_TRUE(w.WriteUInt64ArrayAsArray("EmptyArray", ids, 0));
        EXPECT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(Path(), false);
    // Starts with an element, so the check for an empty vector cannot pass unless the read clears
    // it.
    std::vector<std::int32_t> objects = {7};
    EXPECT_TRUE(
        root.OpenStorage("Only").OpenProperties(kSection).ReadIntArray("LayerObjects", &objects));
    EXPECT_TRUE(objects.empty());
    auto r = root.OpenProperties(kSection);
    for (const char* name : {"AsVector", "AsArray"}) {
        std::vector<std::uint64_t> back;
        EXPECT_TRUE(r.ReadUInt64Array(name, &back)) << name;
        EXPECT_EQ(back, (std::vector<std::uint64_t>{18446744073709551000ull, 6})) << name;
    }
    std::vector<std::uint64_t> none = {1};
    EXPECT_TRUE(r.ReadUInt64Array("EmptyArray", &none));
    EXPECT_TRUE(none.empty());
}

TEST_P(PropertiesSections, MissingSectionsAndSecondCreations) {
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(Path(), false, GetParam());
        // Stays open while the second creation is tried, and its value 1 must be the one found at
        // the end.
        auto first = root.CreateProperties(kSection);
        EXPECT_TRUE(first.WriteInt("A", 1));
        if (GetParam()) {
            // A record-stream section is created once per storage; the second one writes nothing.
            auto second = root.CreateProperties(kSection);
            EXPECT_TRUE(second.IsPropertiesFailed());
            // The failed writer holds no backend, so the write reports success and stores nothing.
            // Callers have to look at IsPropertiesFailed or GetResult to learn of the failure.
            EXPECT_TRUE(second.WriteInt("A", 2));
            ASSERT_EQ(m_log.Entries().size(), 1u);
            // 0x80030050 is STG_E_FILEALREADYEXISTS: the section's stream name is already taken in
            // this storage.
            EXPECT_EQ(m_log.Entries()[0],
                      (LogEntry{qc::log::Error,
                                "CPropertiesWriter_T<struct secuence_write_t>::CreateProperties",
                                "CreateStream: '5g0db4m29222bibhlbl56db5l0hc', 0x80030050"}));
        }
        CStorageWriter empty = root.CreateStorage("Empty");
    }
    // Drops the entry of the refused creation, so the count below covers the reading half alone.
    m_log.Clear();
    CStorageReader root = CStorageReader::OpenFileStorage(Path(), false);
    auto r = root.OpenProperties(kSection);
    std::int32_t v = 0;
    EXPECT_TRUE(r.ReadInt("A", &v));
    EXPECT_EQ(v, 1);
    auto none = root.OpenStorage("Empty").OpenProperties(kSection);
    EXPECT_TRUE(none.IsPropertiesFailed());
    // A failed reader still delivers defaults, so a caller can load an absent section without a
    // special case.
    EXPECT_FALSE(none.ReadIntDef("A", &v, 42));
    EXPECT_EQ(v, 42);
    // One entry in all: the missing record stream is passed over silently, the failed fallback to
    // the property set is logged, and the read after it adds nothing. 0x80030002 is
    // STG_E_FILENOTFOUND.
    ASSERT_EQ(m_log.Entries().size(), 1u);
    EXPECT_EQ(m_log.Entries()[0],
              (LogEntry{qc::log::Warning, "CPropertiesReader::OpenProperties",
                        "pPropertySetStorage->Open from 'Empty' fail: 0x80030002"}));
}

TEST_P(PropertiesSections, ResultsAreSticky) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(Path(), false, GetParam());
    auto w = root.CreateProperties(kSection);
    EXPECT_TRUE(w.UpdateResult(true));
    EXPECT_FALSE(w.UpdateResult(false));
    EXPECT_TRUE(w.UpdateResult(true)); // returns its argument; ok stays false
    EXPECT_FALSE(w.GetResult());
    // Unlike UpdateResult, this one returns the accumulated state, so passing true still gives
    // false after an earlier failure.
    EXPECT_FALSE(w.UpdatePropertiesResult(true));
    w.ReleaseProperties();
    EXPECT_TRUE(w.IsPropertiesFailed());
    EXPECT_TRUE(w.WriteInt("A", 1)); // no backend: nothing written, true
}

TEST_P(PropertiesSections, UpdateSetsIsCompleteInPlace) {
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(Path(), true, GetParam());
        auto w = root.CreateProperties(kSection);
        EXPECT_TRUE(w.WriteString("Title", "Project"));
        EXPECT_TRUE(w.WriteInt("IsComplete", 0));
    }
    // Returns the size of the section's stream, which has to be the sole element in the root; with
    // another number of elements it gives 0. It opens the file anew on each call, so call it while
    // no writer is alive.
    auto sizeOfSection = [&] {
        CStorageReader root = CStorageReader::OpenFileStorage(Path(), false);
        std::vector<STATSTG> all;
        root.GetStorage()->EnumElements(&all);
        return all.size() == 1 ? all[0].cbSize : 0;
    };
    const auto before = sizeOfSection();
    {
        CStorageReader root = CStorageReader::OpenFileStorage(Path(), true);
        auto w = root.OpenPropertiesForUpdate(kSection);
        ASSERT_FALSE(w.IsPropertiesFailed());
        // Replaces an int by an int, so the stored value can be overwritten where it lies.
        EXPECT_TRUE(w.WriteInt("IsComplete", 1));
        EXPECT_TRUE(w.WriteInt("Extra", 7));
        // Adding the new name "Extra" must leave the shared counter at 2, where it started.
        EXPECT_EQ(g_SharedPropertyIdCounter, 2);
    }
    if (GetParam()) {
        // The stream grows by 21 bytes in all. Had the new IsComplete been appended instead of
        // overwritten, the growth would be larger. Property sets are not measured here.
        EXPECT_EQ(sizeOfSection(), before + 7 + 10 + 4); // only "Extra" appended
    }
    CStorageReader root = CStorageReader::OpenFileStorage(Path(), false);
    auto r = root.OpenProperties(kSection);
    std::int32_t v = 0;
    EXPECT_TRUE(r.ReadInt("IsComplete", &v));
    EXPECT_EQ(v, 1);
    // A value the update did not touch must survive it.
    std::string s;
    EXPECT_TRUE(r.ReadString("Title", &s));
    EXPECT_EQ(s, "Project");
}

// Bool() supplies false and true. The names replace the bare index in the test's full name, so a
// failure tells which encoding it belongs to.
INSTANTIATE_TEST_SUITE_P(Encodings, PropertiesSections, ::testing::Bool(), [](const auto& info) {
    return info.param ? "RecordStream" : "PropertySet";
});

// This and the following cases are plain tests outside the fixture: they run once and have neither
// Path() nor m_log.
TEST(PropertiesSections, RecordStreamWinsOverPropertySet) {
    const std::string path = (TestRoot() / "both.vscn").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        root.CreateProperties(kSection).WriteInt("A", 1);
        // A second writer over the same storage, now with record streams switched on. The two
        // encodings use different stream names, so both sections can exist side by side under one
        // FMTID.
        CStorageWriter records(root.GetStorage(), S_OK, true);
        records.CreateProperties(kSection).WriteInt("A", 2);
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    std::int32_t v = 0;
    EXPECT_TRUE(root.OpenProperties(kSection).ReadInt("A", &v));
    EXPECT_EQ(v, 2);
}

TEST(PropertiesSections, PropertyIdsComeFromTheCounter) {
    const std::string path = (TestRoot() / "ids.vscn").string();
    CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
    auto w = root.CreateProperties(kSection);
    // Ids 0 and 1 are reserved in a property set for the dictionary and the code page, so the
    // first name gets 2. Each new name then moves the counter on by one.
    EXPECT_EQ(w.GetNextPropertyId(), 2);
    EXPECT_TRUE(w.WriteInt("First", 1));
    EXPECT_EQ(w.GetNextPropertyId(), 3);
    EXPECT_TRUE(w.WriteInt("Second", 2));
    EXPECT_EQ(w.GetNextPropertyId(), 4);

    // From here on the set is used directly, without a writer, so that the counter handed to
    // WriteValue can be chosen freely.
    cfb::IPropertySetStoragePtr sets;
    ASSERT_EQ(cfb::GetPropertySetStorage(root.GetStorage(), &sets), S_OK);
    cfb::IPropertyStoragePtr ps;
    // A different FMTID, because the set for kSection already exists in this storage and its
    // writer is still alive.
    const FMTID other = *GuidFromString("{11111111-2222-3333-4444-555555555555}");
    ASSERT_EQ(sets->Create(other, nullptr, 0, 0x1012, &ps), S_OK);
    LONG counter = 2;
    EXPECT_TRUE(WriteValue(ps.get(), "a", std::int32_t(1), &counter));
    EXPECT_EQ(counter, 3);
    // The shared counter proposes 2, which "a" already has, so "b" gets the next free id, 3. The
    // shared counter itself is not moved.
    EXPECT_TRUE(WriteValue(ps.get(), "b", std::int32_t(1), &g_SharedPropertyIdCounter));
    EXPECT_EQ(g_SharedPropertyIdCounter, 2);
    cfb::PROPID id = 0;
    ASSERT_EQ(ps->GetPropertyId("B", &id), S_OK); // names compare without case
    EXPECT_EQ(id, 3u);
    // The local counter still says 3, which "b" has taken in the meantime, so "c" gets 4. A
    // counter is a starting point for the search, not a promise that the id is free.
    EXPECT_TRUE(WriteValue(ps.get(), "c", std::int32_t(1), &counter));
    ASSERT_EQ(ps->GetPropertyId("c", &id), S_OK);
    EXPECT_EQ(id, 4u);
    // A string stored as something else is not a string.
    std::string text;
    // "a" holds an int; the getter reports a mismatch as false instead of converting it to text.
    EXPECT_FALSE(ReadValue(ps.get(), "a", &text));
    std::vector<std::int32_t> vec;
    EXPECT_FALSE(ReadValue(ps.get(), "a", &vec)); // a scalar read as a vector counts as missing
}

// A property-set section holds at most 2 MiB, the format's interoperability limit: a scene's table
// of some 43,000 objects outgrew it, its values were refused and the whole save failed. Such a
// section now goes on as a record stream that holds every value written before (each kind as it
// was) and after; the reader takes it without a flag, and no property set is left beside it.
TEST(PropertiesSections, ASectionThatOutgrowsItsPropertySetGoesOnAsARecordStream) {
    qc::test::LogCapture log;
    const std::string path = (TestRoot() / "big.vscn").string();
    // In a Unicode property set an int with a twelve-letter name such as ClassID12345 takes about
    // 52 bytes: 8 for id and offset, 8 for the typed value and 36 for the dictionary entry. The 2
    // MiB limit is thus reached near 40,000 names, and 100,000 go well past it.
    constexpr int kObjects = 100000;
    const std::int32_t ints[] = {1, -2, 3};
    const std::uint64_t wides[] = {1ull << 40, 5};
    const signed char chars[] = {-1, 2};
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        auto w = root.CreateProperties(kSection);
        // These values are written while the section is still a property set, so each kind has to
        // be carried over by the move.
        EXPECT_TRUE(w.WriteString("Title", "Straße"));
        EXPECT_TRUE(w.WriteByte("Flag", 7));
        EXPECT_TRUE(w.WriteDouble("Rate", 29.97));
        EXPECT_TRUE(w.WriteInt64("Big", -(1ll << 40)));
        EXPECT_TRUE(w.WriteIntArray("Ints", ints, 3));
        EXPECT_TRUE(w.WriteUInt64ArrayAsArray("Wides", wides, 2));
        EXPECT_TRUE(w.WriteCharBlob("Chars", chars, sizeof chars));
        EXPECT_TRUE(w.WriteInt("ObjectsCount", kObjects));
        // ASSERT stops at the first refused write and prints its index, which would otherwise be
        // followed by thousands of equal failures.
        for (int i = 0; i < kObjects; ++i)
            ASSERT_TRUE(w.WriteInt("ClassID" + std::to_string(i), 1000 + i % 7)) << i;
        // 1,048,676 bytes, written after the move, so a large value must also go straight into the
        // record stream.
        const std::vector<BYTE> chunk((1 << 20) + 100, 1);
        EXPECT_TRUE(w.WriteBlob("Blob", chunk.data(), chunk.size()));
        // Has to be asked before CloseProperties, which sets ok to false.
        EXPECT_TRUE(w.GetResult());
        // The writer is still in scope, so the section is let go explicitly ahead of the commit
        // and not at the end of the block.
        w.CloseProperties();
        EXPECT_TRUE(root.Commit());
    }
    // Outgrowing the set is a normal course of events and leaves no log entry.
    EXPECT_TRUE(log.Entries().empty());
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    // Only the record stream is there.
    IStreamPtr set;
    // Looks for the property set under its own stream name. The reader prefers the record stream,
    // so a set left behind would not be noticed by reading values.
    EXPECT_FALSE(
        SUCCEEDED(root.GetStorage()->OpenStream(cfb::PropertySetStreamName(kSection), 0x10, &set)));
    auto r = root.OpenProperties(kSection);
    ASSERT_FALSE(r.IsPropertiesFailed());
    std::string title;
    EXPECT_TRUE(r.ReadString("Title", &title));
    EXPECT_EQ(title, "Straße");
    BYTE flag = 0;
    EXPECT_TRUE(r.ReadByte("Flag", &flag));
    EXPECT_EQ(flag, 7);
    double rate = 0;
    EXPECT_TRUE(r.ReadDouble("Rate", &rate));
    EXPECT_EQ(rate, 29.97);
    std::int64_t big = 0;
    EXPECT_TRUE(r.ReadInt64("Big", &big));
    EXPECT_EQ(big, -(1ll << 40));
    std::vector<std::int32_t> readInts;
    EXPECT_TRUE(r.ReadIntArray("Ints", &readInts));
    EXPECT_EQ(readInts, (std::vector<std::int32_t>{1, -2, 3}));
    std::vector<std::uint64_t> readWides;
    EXPECT_TRUE(r.ReadUInt64Array("Wides", &readWides));
    EXPECT_EQ(readWides, (std::vector<std::uint64_t>{1ull << 40, 5}));
    std::int32_t count = 0;
    EXPECT_TRUE(r.ReadInt("ObjectsCount", &count));
    EXPECT_EQ(count, kObjects);
    // Counts mismatches and checks once, so a broken table gives one failure and not a hundred.
    int wrong = 0;
    // Samples 101 of the 100,000 names, from 0 to 99,100, on both sides of the move. The step
    // leaves remainder 4 when divided by 7, so all seven stored values, 1000 to 1006, are met.
    for (int i = 0; i < kObjects; i += 991) {
        std::int32_t id = 0;
        wrong += !r.ReadInt("ClassID" + std::to_string(i), &id) || id != 1000 + i % 7;
    }
    EXPECT_EQ(wrong, 0);
    std::vector<BYTE> blob;
    EXPECT_TRUE(r.ReadBlob("Blob", &blob));
    EXPECT_EQ(blob.size(), std::size_t((1 << 20) + 100));
}

} // namespace
