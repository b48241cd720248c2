/*
 * Runs the version probe on invented Windows systems and checks the text, the packed number and
 * the result code. FakeSource answers from plain data that each test fills in, either diagnostics
 * values or a map of file versions, so both ways through GetDirectXVersion run without a real
 * DirectX. The failure test also uses the platform's own source, and the last test checks the
 * packing and ordering of versions that the file table relies on.
 */
#include "base/sysinfo/DirectXVersion.h"

#include <map>
#include <optional>

#include <gtest/gtest.h>

namespace qc::sysinfo {
namespace {

// A Windows system as a test describes it: the diagnostics values (when present) and the versions
// of the files in its system folder.
class FakeSource : public IDirectXVersionSource {
public:
    struct DxDiag {
        std::uint32_t major, minor;
        char16_t letter;
    };
    // When empty, ReadDxDiag fails and leaves its outputs alone, which sends the probe on to the
    // files.
    std::optional<DxDiag> dxdiag;
    bool hasFolder = true;
    // The keys are bare names such as "ddraw.dll", without the folder.
    std::map<std::string, std::uint64_t> files; // by file name

    HRESULT ReadDxDiag(std::uint32_t& major, std::uint32_t& minor, char16_t& letter) override {
        if (!dxdiag)
            return E_FAIL;
        major = dxdiag->major;
        minor = dxdiag->minor;
        letter = dxdiag->letter;
        return S_OK;
    }
    bool GetSystemFolder(std::string& folder) override {
        // Given without a trailing slash, so the probe has to add one; otherwise GetFileVersion
        // would look for "System32ddraw.dll" and find nothing.
        folder = "C:/Windows/System32";
        return hasFolder;
    }
    HRESULT GetFileVersion(const std::string& path, std::uint64_t* version) override {
        // For a path without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path
        // is taken as the name.
        const std::string name = path.substr(path.rfind('/') + 1);
        auto it = files.find(name);
        if (it == files.end())
            return E_FAIL;
        *version = it->second;
        return S_OK;
    }
};

TEST(DirectXVersion, TextAndPackedValueFromEitherWay) {
    struct Case {
        const char* what;
        std::optional<FakeSource::DxDiag> dxdiag;
        std::map<std::string, std::uint64_t> files;
        const char* text;
        std::uint32_t packed;
    };
    // clang-format off
    const Case cases[] = {
        {"diagnostics 9.0c",          FakeSource::DxDiag{9, 0, u'c'}, {}, "9.0c", 0x90003},
        {"upper-case letter",         FakeSource::DxDiag{9, 0, u'C'}, {}, "9.0c", 0x90003},
        {"a letter that is a digit",  FakeSource::DxDiag{9, 0, u'1'}, {}, "9.01", 0x90000},
        {"no letter",                 FakeSource::DxDiag{8, 1, u' '}, {}, "8.1",  0x80100},
        {"d3d9 carries a version",    {}, {{"ddraw.dll", MakeVersion(4, 7, 0, 700)},
                                           {"d3d9.dll", MakeVersion(5, 3, 2600, 2180)}}, "9.0", 0x90000},
        {"DirectX 1.0",               {}, {{"ddraw.dll", MakeVersion(4, 2, 0, 95)}}, "1.0", 0x10000},
        {"just below 1.0",            {}, {{"ddraw.dll", MakeVersion(4, 2, 0, 94)}}, "0.0", 0},
        {"later rows overwrite",      {}, {{"ddraw.dll", MakeVersion(4, 7, 0, 700)},
                                           {"dinput.dll", MakeVersion(4, 7, 0, 716)}}, "7.0a", 0x70001},
        {"8.0 on a major-5 file",     {}, {{"ddraw.dll", MakeVersion(5, 1, 2258, 400)}}, "8.0", 0x80000},
        {"8.0 needs the major's own threshold",
                                      {}, {{"ddraw.dll", MakeVersion(5, 1, 2258, 399)}}, "7.0", 0x70000},
        {"8.1b from the splitter",    {}, {{"d3d8.dll", MakeVersion(4, 8, 1, 901)},
                                           {"mpg2splt.ax", MakeVersion(6, 3, 1, 885)}}, "8.1b", 0x80102},
        {"8.2 from dpnet",            {}, {{"dpnet.dll", MakeVersion(5, 2, 3677, 134)}}, "8.2", 0x80200},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Adds the row's description to a failure message, since the checks are shared by all
        // rows.
        SCOPED_TRACE(c.what);
        FakeSource source;
        source.dxdiag = c.dxdiag;
        source.files = c.files;
        // Stale values in both outputs show that the probe replaces them, also where the expected
        // packed value is 0.
        std::string text = "old";
        std::uint32_t packed = 77;
        EXPECT_EQ(GetDirectXVersion(text, &packed, &source), S_OK);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(packed, c.packed);
    }
}

TEST(DirectXVersion, NothingFoundGivesFailureEmptyTextAndZero) {
    FakeSource none;
    // Needed for the failure: with a folder but no files the probe would return S_OK and "0.0".
    none.hasFolder = false;
    std::string text = "old";
    std::uint32_t packed = 5;
    EXPECT_EQ(GetDirectXVersion(text, &packed, &none), E_FAIL);
    EXPECT_EQ(text, "");
    EXPECT_EQ(packed, 0u);
    // This platform's own source.
    text = "old";
    packed = 5;
    EXPECT_EQ(GetDirectXVersion(text, &packed), E_FAIL);
    EXPECT_EQ(text, "");
    EXPECT_EQ(packed, 0u);
    std::uint64_t version = 0;
    // The arguments are checked before anything else; a usable path with an output then gives
    // E_FAIL, whatever file it names.
    EXPECT_EQ(GetFileVersion("", &version), E_INVALIDARG);
    EXPECT_EQ(GetFileVersion("/usr/lib/libc.so.6", nullptr), E_INVALIDARG);
    EXPECT_EQ(GetFileVersion("/usr/bin/ls", &version), E_FAIL);
}

TEST(DirectXVersion, VersionsPackAndCompareByHalves) {
    EXPECT_EQ(MakeVersion(1, 2, 3, 4), 0x0001000200030004ull);
    // Full outer parts around zero ones show that no part spills into its neighbour.
    EXPECT_EQ(MakeVersion(0xFFFF, 0, 0, 0xFFFF), 0xFFFF00000000FFFFull);
    // The two 0x80000000 rows test the upper and the lower half in turn: read as signed, that
    // value would be negative and sort below 0x7FFFFFFF.
    struct Case {
        std::uint64_t x, y;
        int result;
    };
    // clang-format off
    const Case cases[] = {
        {MakeVersion(4, 8, 0, 400), MakeVersion(4, 8, 0, 400),  0},
        {MakeVersion(4, 8, 0, 399), MakeVersion(4, 8, 0, 400), -1},
        {MakeVersion(4, 9, 0, 0),   MakeVersion(4, 8, 9, 9),    1},  // the upper half decides
        {MakeVersion(5, 0, 0, 0),   MakeVersion(4, 0xFFFF, 0xFFFF, 0xFFFF), 1},
        {0x80000000ull << 32,       0x7FFFFFFFull << 32,        1},  // unsigned, not signed
        {0x80000000ull,             0x7FFFFFFFull,              1},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersions(c.x, c.y), c.result);
        // Swapping the operands must flip the sign, so each row checks both directions and
        // equality stays 0.
        EXPECT_EQ(CompareVersions(c.y, c.x), -c.result);
    }
}

} // namespace
} // namespace qc::sysinfo
