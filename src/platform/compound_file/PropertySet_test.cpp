/*
 * Exercises property sets through a real compound file: the stream names derived from FMTIDs, the
 * refusal of damaged bytes and the size limit. The fixture creates a storage before each test, and
 * GoodBytes writes a small set through the normal writer and returns the raw bytes of its stream.
 * The damage test patches copies of those bytes and hands them to Parse, which opens them under
 * the same FMTID. A set writes its stream when released, so the tests let it go out of scope
 * before reopening it.
 */
#include "platform/compound_file/PropertySet.h"

#include <cstring>
#include <functional>

#include "LogCapture.h"
#include "TestEnvironment.h"

namespace cfb {
namespace {

const FMTID kFmtid = *GuidFromString("{6558119A-8911-44F0-A43F-AADE0AEDDE8E}");

// Overwrites four bytes in host order, which matches the format's little-endian fields on a
// little-endian machine. The string must already hold at least at + 4 bytes.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

class PropertySetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StgCreateStorageEx((qc::test::TestRoot() / "ps.cfb").string(), 0x1012, 0, nullptr,
                                     &m_root),
                  S_OK);
    }
    // A stream holding a set with one int "A" = 7, one string "Name" = "xy" and one int vector "V"
    // = {1, 2}.
    std::string GoodBytes() {
        IStreamPtr stream;
        EXPECT_EQ(m_root->CreateStream("good", 0x12, &stream), S_OK);
        {
            // This inner scope releases the set, which writes its stream; without that the
            // reopening below would not find the three values.
            IPropertySetStoragePtr sets;
            IPropertyStoragePtr set;
            EXPECT_EQ(OpenPropertySetStream(stream, kFmtid, 0x12, &set),
                      STG_E_INVALIDHEADER); // empty stream
            GetPropertySetStorage(m_root, &sets);
            EXPECT_EQ(sets->Create(kFmtid, nullptr, 0, 0x1012, &set), S_OK);
            PROPVARIANT a;
            a.vt = VT_I4;
            a.bits = 7;
            EXPECT_EQ(set->WriteMultiple("A", a, 2), S_OK);
            PROPVARIANT name;
            name.vt = VT_LPWSTR;
            name.text = u"xy";
            EXPECT_EQ(set->WriteMultiple("Name", name, 2), S_OK);
            PROPVARIANT v;
            v.vt = VT_VECTOR | VT_I4;
            v.count = 2;
            // Two 32-bit elements, low byte first, so the byte count is count times 4.
            v.elements = {1, 0, 0, 0, 2, 0, 0, 0};
            EXPECT_EQ(set->WriteMultiple("V", v, 2), S_OK);
        }
        stream.reset();
        // The bytes come from the stream Create made under the FMTID's name, not from "good",
        // which stays empty.
        EXPECT_EQ(m_root->OpenStream(PropertySetStreamName(kFmtid), 0x10, &stream), S_OK);
        std::string bytes(4096, '\0');
        ULONG got = 0;
        stream->Read(bytes.data(), ULONG(bytes.size()), &got);
        bytes.resize(got);
        return bytes;
    }
    // Returns the result of opening alone, so damage has to be detected there to satisfy a caller
    // expecting an error.
    HRESULT Parse(const std::string& bytes) {
        IStreamPtr stream;
        // Removes the stream left by the previous call; on the first call there is none, so the
        // result is ignored.
        m_root->DestroyElement("bad");
        EXPECT_EQ(m_root->CreateStream("bad", 0x12, &stream), S_OK);
        stream->Write(bytes.data(), ULONG(bytes.size()), nullptr);
        IPropertyStoragePtr set;
        HRESULT hr = OpenPropertySetStream(stream, kFmtid, 0x10, &set);
        if (SUCCEEDED(hr)) {
            // Listing the entries makes an accepted set hand out its values too, so a bad length
            // that slipped through opening could still show up here.
            std::vector<IPropertyStorage::Entry> entries;
            set->Enum(&entries);
        }
        return hr;
    }
    IStoragePtr m_root;
};

TEST_F(PropertySetTest, StreamNamesFollowTheFormatsRule) {
    EXPECT_EQ(PropertySetStreamName(*GuidFromString("{F29F85E0-4FF9-1068-AB91-08002B27B3D9}")),
              "\005SummaryInformation");
    EXPECT_EQ(PropertySetStreamName(*GuidFromString("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}")),
              "\005DocumentSummaryInformation");
    // Both FMTIDs share one name because the format keeps their two sections in the same stream.
    EXPECT_EQ(PropertySetStreamName(*GuidFromString("{D5CDD502-2E9C-101B-9397-08002B2CF9AE}")),
              "\005DocumentSummaryInformation");
    // An octal escape takes at most three digits, so this is the character 5 followed by the
    // 26-character name starting with "0".
    EXPECT_EQ(PropertySetStreamName(kFmtid), "\0050meqvsfcJe2jes4hKvxvqw11Oe");
}

TEST_F(PropertySetTest, DamagedSetsFailCleanly) {
    const std::string good = GoodBytes();
    ASSERT_EQ(Parse(good), S_OK);
    // The section follows a 28-byte header, a 16-byte FMTID and a 4-byte section offset. It opens
    // with its size and property count, then 8-byte pairs of id and offset, so the offset field of
    // property 3 is at 48 + 12 + 24 = 84.
    const std::size_t section = 48;
    // Offsets of the properties: dictionary, code page, A, Name, V.
    auto offsetAt = [&](int i) { return section + 12 + 8 * std::size_t(i); };
    // Offsets in the table count from the section's start, hence the addition. At the result a
    // value has its 4-byte type, then its length or count at + 4; the dictionary has no type, so
    // its count comes first and its first name's length is at + 8.
    auto valueOf = [&](int i) {
        std::uint32_t v;
        std::memcpy(&v, good.data() + offsetAt(i), 4);
        return section + v;
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        HRESULT expected;
    };
    const std::vector<Case> cases{
        {"version 2", [](std::string& b) { b[2] = 2; }, STG_E_INVALIDHEADER},
        {"byte order", [](std::string& b) { b[0] = 0; }, STG_E_INVALIDHEADER},
        {"cut header", [](std::string& b) { b.resize(20); }, STG_E_INVALIDHEADER},
        {"section count beyond the bytes", [](std::string& b) { Put32(b, 24, 1000); },
         STG_E_INVALIDHEADER},
        {"section offset beyond the stream", [](std::string& b) { Put32(b, 44, 100000); },
         STG_E_DOCFILECORRUPT},
        {"section size beyond the stream", [&](std::string& b) { Put32(b, section, 100000); },
         STG_E_DOCFILECORRUPT},
        {"property count beyond the section",
         [&](std::string& b) { Put32(b, section + 4, 0x10000000); }, STG_E_DOCFILECORRUPT},
        {"property offset beyond the section",
         [&](std::string& b) { Put32(b, offsetAt(2), 100000); }, STG_E_DOCFILECORRUPT},
        {"string length beyond the bytes",
         [&](std::string& b) { Put32(b, valueOf(3) + 4, 0x7FFFFFFF); }, STG_E_DOCFILECORRUPT},
        {"vector count beyond the bytes",
         [&](std::string& b) { Put32(b, valueOf(4) + 4, 0x40000000); }, STG_E_DOCFILECORRUPT},
        {"dictionary length beyond the bytes",
         [&](std::string& b) { Put32(b, valueOf(0) + 8, 0x7FFFFFFF); }, STG_E_DOCFILECORRUPT},
        {"dictionary count beyond the bytes",
         [&](std::string& b) { Put32(b, valueOf(0), 0x7FFFFFFF); }, STG_E_DOCFILECORRUPT},
        {"no section of this FMTID", [](std::string& b) { b[28] ^= 1; }, STG_E_FILENOTFOUND},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one damage from hiding another.
        std::string bytes = good;
        c.damage(bytes);
        EXPECT_EQ(Parse(bytes), c.expected) << c.what;
    }
    // Every prefix fails or parses, without reading past what is there.
    for (std::size_t n = 0; n < good.size(); ++n)
        Parse(good.substr(0, n));
}

// A set holds at most 2 MiB (the format's interoperability limit): a value past it is refused and
// said plainly (which value, the set's size, the limit), and the set keeps what it had.
TEST_F(PropertySetTest, ASetPastItsLimitRefusesTheValueAndSaysSo) {
    IPropertySetStoragePtr sets;
    GetPropertySetStorage(m_root, &sets);
    {
        IPropertyStoragePtr set;
        ASSERT_EQ(sets->Create(kFmtid, nullptr, 0, 0x1012, &set), S_OK);
        PROPVARIANT v;
        v.vt = VT_I4;
        v.bits = 7;
        ASSERT_EQ(set->WriteMultiple("ClassID0", v, 2), S_OK);
        const std::size_t small = set->StreamBytes();
        EXPECT_GT(small, 28u);
        EXPECT_LT(small, 200u);
        PROPVARIANT huge;
        huge.vt = VT_LPWSTR;
        // The text alone takes 1048576 characters of 2 bytes, exactly the limit, so the header and
        // the other fields push the set past it.
        huge.text.assign(kMaxPropertySetStreamBytes / 2, u'x');
        qc::test::LogCapture capture;
        EXPECT_EQ(set->WriteMultiple("Huge", huge, 3), STG_E_MEDIUMFULL);
        EXPECT_TRUE(capture.Has("Property \"Huge\" not written: its set would hold "));
        EXPECT_TRUE(capture.Has("past the limit of 2097152 bytes a property set may hold"));
        EXPECT_EQ(set->StreamBytes(), small);
    }
    // The first set has been released by now, so this one reads what reached the storage rather
    // than values kept in memory.
    IPropertyStoragePtr set;
    ASSERT_EQ(sets->Open(kFmtid, 0x10, &set), S_OK);
    PROPVARIANT read;
    ASSERT_EQ(set->ReadMultiple("ClassID0", &read), S_OK);
    EXPECT_EQ(read.bits, 7u);
    // A missing name gives S_FALSE, which is a success code, so the check compares with S_OK
    // instead of testing for failure.
    EXPECT_NE(set->ReadMultiple("Huge", &read), S_OK);
}

} // namespace
} // namespace cfb
