/*
 * Exercises the parameter table that ties registry value names to program variables: saving,
 * loading, resetting and lookup by name. The fixture registers a table whose entries point into
 * one struct, so a test sets variables, calls a function and then looks at the variables or at the
 * stored hive. Stored data can also be planted or inspected without going through the table, so a
 * save and a load are not checked only against each other.
 */
#include "base/appparams/AppParameters.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace qc::base;

namespace {

struct Vars {
    std::int32_t counter = -1;
    std::int32_t lang = -1;
    std::int32_t flag = 1;
    std::uint32_t color = 0;
    double divider = 0.5;
    std::string name;
    std::string folder;
    std::uint64_t stamp = 0;
    unsigned char block[4] = {};
    std::int32_t unbound = 0;
};

class AppParametersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fourth, fifth and sixth values are the integer, text and double defaults; the
        // divider's 0.5 sits in sixth place. The eighth is a byte length, 4 for Block and -1 for
        // the others. This entry has kAppParamLoad alone, which makes it load-only.
        table_[0] = {kAppParamInt, "RunningCounter", &v.counter, -1, "", 0, nullptr,
                     -1,           kAppParamLoad};
        table_[1] = {kAppParamInt, "LangID", &v.lang, -1, "", 0, nullptr, -1, 3};
        table_[2] = {kAppParamBool, "MsgConfirmExit", &v.flag, 1, "", 0, nullptr, -1, 3};
        table_[3] = {kAppParamColor, "GridColor", &v.color, 0x3CFFFFFF, "", 0, nullptr, -1, 3};
        table_[4] = {
            kAppParamDouble, "PropertiesViewDivider", &v.divider, 0, "", 0.5, nullptr, -1, 3};
        table_[5] = {kAppParamText, "UsedSkin", &v.name, 0, "", 0, nullptr, -1, 3};
        table_[6] = {kAppParamFolder, "VideoFolder", &v.folder, 0, "", 0, nullptr, -1, 3};
        table_[7] = {kAppParamInt64, "LastUpdate1", &v.stamp, 0, "", 0, nullptr, -1, 3};
        table_[8] = {kAppParamBinary, "Block", v.block, 0, "", 0, nullptr, 4, 3};
        // SetAppParameterTable gets no length, so this blank entry follows the nine real ones as
        // the end of the table.
        table_[9] = {};
        SetAppParameterTable(table_);
    }
    // The table lives in the fixture, which is destroyed after this call; a pointer left
    // registered would dangle.
    void TearDown() override { SetAppParameterTable(nullptr); }

    // The value of the application key in the user's hive, as jq sees it.
    static std::string Jq(const std::string& filter) {
        const std::string hive = regstore::HivePath(HKEY_CURRENT_USER);
        // The four backslashes in the source become two in the filter, which jq reads as one in
        // the key name. With -c the result is one compact line, and a string keeps its quotes.
        auto r = qc::test::RunCommand(
            {"jq", "-c", ".keys[\"Software\\\\Tolvane\\\\Quillcut\"]" + filter, hive});
        if (!r.out.empty() && r.out.back() == '\n')
            r.out.pop_back();
        return r.out;
    }

    // Stores a value without using the table, so a test can give an entry data of the wrong type
    // or length. For REG_SZ the size is not used. A failed assertion here leaves only this helper,
    // and the calling test goes on.
    static void Put(const char* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kAppRegistryKey, 0, KEY_WRITE, &key, nullptr),
                  ERROR_SUCCESS);
        if (type == REG_SZ)
            ASSERT_EQ(RegSetString(key, name, static_cast<const char*>(data)), ERROR_SUCCESS);
        else
            ASSERT_EQ(RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size),
                      ERROR_SUCCESS);
        RegCloseKey(key);
    }

    Vars v;
    AppParameterEntry table_[10];
};

TEST_F(AppParametersTest, SaveAndLoadRoundTripByTypeAndFlags) {
    v.counter = 7; // load-only: never written
    v.lang = 5;
    v.flag = 42; // a boolean is stored as 0 or 1
    v.color = 0x80FF0000u;
    v.divider = 0.25;
    v.name = "Dark";
    v.stamp = 0x0102030405060708ull;
    v.block[0] = 9;
    WriteAppParameters(nullptr);

    QC_REQUIRE_TOOL("jq");
    EXPECT_EQ(Jq(".RunningCounter"), "null");
    EXPECT_EQ(Jq(".LangID.data"), "5");
    EXPECT_EQ(Jq(".MsgConfirmExit.data"), "1");
    EXPECT_EQ(Jq(".PropertiesViewDivider.type"), "\"REG_QWORD\"");
    EXPECT_EQ(Jq(".LastUpdate1.type"), "\"REG_BINARY\"");
    EXPECT_EQ(Jq(".UsedSkin.data"), "\"Dark\"");

    // The double is the 8 bytes of its IEEE-754 value.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kAppRegistryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueEx(key, "PropertiesViewDivider", nullptr, &type, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_QWORD));
    EXPECT_EQ(size, 8u);
    RegCloseKey(key);

    Vars saved = v;
    // With the variables back at their starting values, lang can be 5 only if the load fetched it.
    // The counter gets 3, so the -1 checked below must have been written by the load.
    v = Vars{};
    v.counter = 3;
    ReadAppParameters(nullptr);
    EXPECT_EQ(v.counter, -1); // takes its default: nothing stored
    EXPECT_EQ(v.lang, 5);
    EXPECT_EQ(v.flag, 1);
    EXPECT_EQ(v.color, saved.color);
    EXPECT_EQ(v.divider, 0.25);
    EXPECT_EQ(v.name, "Dark");
    EXPECT_EQ(v.stamp, saved.stamp);
    EXPECT_EQ(v.block[0], 9);
}

TEST_F(AppParametersTest, LoadKeepsDefaultsForWrongTypesAndMissingFolders) {
    // The text is not converted for an integer entry, nor the REG_DWORD below for a double, so
    // both variables end at their defaults, -1 and 0.5.
    Put("LangID", REG_SZ, "5", 2);
    const std::uint32_t four = 4;
    Put("PropertiesViewDivider", REG_DWORD, &four, 4);
    const std::string missing = (qc::test::TestRoot() / "gone").string();
    Put("VideoFolder", REG_SZ, missing.c_str(), DWORD(missing.size() + 1));
    v.folder = "/set/by/app/";
    ReadAppParameters(nullptr);
    EXPECT_EQ(v.lang, -1);
    EXPECT_EQ(v.divider, 0.5);
    EXPECT_EQ(v.folder, "/set/by/app/"); // a stored folder that no longer exists is ignored

    const std::string existing = qc::test::TestRoot().string();
    Put("VideoFolder", REG_SZ, existing.c_str(), DWORD(existing.size() + 1));
    ReadAppParameters(nullptr);
    EXPECT_EQ(v.folder, existing);
}

TEST_F(AppParametersTest, LongerBlocksFillTheRowAndDwordsReportTheirRead) {
    // The variable sits in a larger buffer so a write past the row's 4 bytes would show.
    unsigned char wide[8] = {};
    // The entry is redirected after the table was registered, and the read is expected to follow
    // the new pointer. Of the 6 stored bytes only the first 4 fit the row's length.
    table_[8].variable = wide;
    const unsigned char stored[6] = {1, 2, 3, 4, 5, 6};
    Put("Block", REG_BINARY, stored, 6);
    ReadAppParameters(nullptr);
    EXPECT_EQ(std::vector<unsigned char>(wide, wide + 8),
              (std::vector<unsigned char>{1, 2, 3, 4, 0, 0, 0, 0}));

    const std::int32_t nine = 9;
    Put("Nine", REG_DWORD, &nine, 4);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kAppRegistryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    std::int32_t out = 0;
    // A failed read returns false and still puts the fallback in out; 7 differs from the stored 9,
    // so the two outcomes can be told apart.
    EXPECT_FALSE(ReadRegistryDword(key, "Missing", 7, &out));
    EXPECT_EQ(out, 7);
    EXPECT_TRUE(ReadRegistryDword(key, "Nine", 7, &out));
    EXPECT_EQ(out, 9);
    EXPECT_FALSE(ReadRegistryDword(key, "Block", 7, &out)) << "not a 4-byte value";
    EXPECT_EQ(out, 7);
    RegCloseKey(key);
    EXPECT_FALSE(ReadRegistryDword(nullptr, "Nine", 3, &out));
    EXPECT_EQ(out, 3);
}

// The variable's address finds the entry. The second save replaces the first, and the list of
// names shows that the last two calls stored nothing.
TEST_F(AppParametersTest, SaveAppSettingWritesOneEntryByAddress) {
    v.lang = 1;
    SaveAppSetting(nullptr, &v.lang, -1);
    v.lang = 2;
    SaveAppSetting(nullptr, &v.lang, -1);
    SaveAppSetting(nullptr, &v.unbound, -1); // no entry: nothing written, no failure
    SaveAppSetting(nullptr, &v.counter, -1); // load-only: not written

    QC_REQUIRE_TOOL("jq");
    EXPECT_EQ(Jq(" | keys"), "[\"LangID\"]");
    EXPECT_EQ(Jq(".LangID.data"), "2");
}

TEST_F(AppParametersTest, ValuesByNameForLowerLayers) {
    v.lang = 4;
    v.color = 0x80000001u;
    // The lookup ignores case and takes the variable's present value, as nothing has been stored
    // in this test. The second argument is the fallback for a missing name or an unsuitable type.
    EXPECT_EQ(GetAppParameterInt("langid", 9), 4);
    // The bits are kept, so the color 0x80000001 comes back as -2147483647.
    EXPECT_EQ(GetAppParameterInt("GridColor", 0), std::int32_t(0x80000001u));
    EXPECT_EQ(GetAppParameterInt("Missing", 9), 9);
    EXPECT_EQ(GetAppParameterInt("UsedSkin", 9), 9); // not a number
    EXPECT_EQ(GetAppParameterDouble("PropertiesViewDivider", 0), 0.5);
    v.name = "Dark";
    v.folder = "/tmp/videos";
    EXPECT_EQ(GetAppParameterString("usedskin", "-"), "Dark");
    EXPECT_EQ(GetAppParameterString("VideoFolder", "-"), "/tmp/videos");
    EXPECT_EQ(GetAppParameterString("LangID", "-"), "-"); // not a text
    SetAppParameterTable(nullptr);
    EXPECT_EQ(GetAppParameterString("UsedSkin", "-"), "-");
    EXPECT_EQ(GetAppParameterInt("LangID", 9), 9);
}

TEST_F(AppParametersTest, ResetSkipsLoadOnlyEntriesAndBlocksWithoutDefault) {
    v.counter = 9;
    v.lang = 3;
    v.name = "x";
    v.stamp = 5;
    ResetAppParameters();
    EXPECT_EQ(v.counter, 9);
    EXPECT_EQ(v.lang, -1);
    EXPECT_EQ(v.name, "");
    EXPECT_EQ(v.stamp, 5u);
}

TEST_F(AppParametersTest, UnwritableRegistryKeepsValuesInMemory) {
    // A config home below a regular file cannot be created, whoever runs the test.
    const fs::path file = qc::test::TestRoot() / "plainfile";
    qc::test::WriteFileBytes(file, "x");
    ::setenv("XDG_CONFIG_HOME", (file / "cfg").c_str(), 1);
    v.lang = 12;
    SaveAppSetting(nullptr, &v.lang, -1);
    WriteAppParameters(nullptr);
    EXPECT_EQ(v.lang, 12);
    EXPECT_FALSE(fs::exists(regstore::HivePath(HKEY_CURRENT_USER)));
}

} // namespace
