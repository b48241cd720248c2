// The hive files read by jq, as a person editing them would.

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/registry/Registry.h"

namespace {

// Runs jq with -c on the user hive, so a result comes back in compact JSON form, with strings
// still in quotes.
std::string Jq(const std::string& filter) {
    auto r = qc::test::RunCommand(
        {qc::test::FindTool("jq"), "-c", filter, regstore::HivePath(HKEY_CURRENT_USER)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    while (!r.out.empty() && r.out.back() == '\n')
        r.out.pop_back();
    return r.out;
}

} // namespace

// Checks the file's form with jq, then the reverse: an edit made by jq must reach the program.
TEST(RegistryOracle, JqReadsTypedValues) {
    QC_REQUIRE_TOOL("jq");
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tolvane\\Quillcut", 0, KEY_WRITE, &h),
              ERROR_SUCCESS);
    DWORD lang = 3;
    // 2^63 + 5 is 9223372036854775813, too large for a signed 64-bit integer and not exact in a
    // double; the file is expected to hold it as a string.
    ULONGLONG big = (1ull << 63) + 5;
    // The bytes 68 69 00 FF include a zero and one that is not valid in UTF-8; in Base64 they read
    // aGkA/w==.
    const BYTE blob[] = {'h', 'i', 0, 0xFF};
    ASSERT_EQ(RegSetValueEx(h, "LangID", 0, REG_DWORD, reinterpret_cast<BYTE*>(&lang), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(h, "Big", 0, REG_QWORD, reinterpret_cast<BYTE*>(&big), 8),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(h, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    ASSERT_EQ(RegSetString(h, "Skin", "vista.cjstyles"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(h), ERROR_SUCCESS);

    EXPECT_EQ(Jq(".format"), "\"quillcut-registry-1\"");
    EXPECT_EQ(Jq(".keys[\"Software\\\\Tolvane\\\\Quillcut\"].LangID"),
              "{\"type\":\"REG_DWORD\",\"data\":3}");
    EXPECT_EQ(Jq(".keys[\"Software\\\\Tolvane\\\\Quillcut\"].Big"),
              "{\"type\":\"REG_QWORD\",\"data\":\"9223372036854775813\"}");
    EXPECT_EQ(Jq(".keys[\"Software\\\\Tolvane\\\\Quillcut\"].Blob"),
              "{\"type\":\"REG_BINARY\",\"data\":\"aGkA/w==\"}");
    EXPECT_EQ(Jq(".keys[\"Software\\\\Tolvane\\\\Quillcut\"].Skin.data"), "\"vista.cjstyles\"");
    // One key was created, yet its two parents must be listed as keys of their own.
    EXPECT_EQ(Jq(".keys | keys"),
              "[\"Software\",\"Software\\\\Tolvane\",\"Software\\\\Tolvane\\\\Quillcut\"]");

    // A value edited with jq is what the program reads.
    std::string edited =
        qc::test::RunCommand({qc::test::FindTool("jq"),
                              ".keys[\"Software\\\\Tolvane\\\\Quillcut\"].LangID.data = 7",
                              regstore::HivePath(HKEY_CURRENT_USER)})
            .out;
    qc::test::WriteFileBytes(regstore::HivePath(HKEY_CURRENT_USER), edited);
    // This open loads the edited file; path and value name are lower-cased to check that case does
    // not matter.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\tolvane\\quillcut", 0, KEY_READ, &h),
              ERROR_SUCCESS);
    DWORD size = 4;
    ASSERT_EQ(RegQueryValueEx(h, "langid", nullptr, nullptr, reinterpret_cast<BYTE*>(&lang), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(lang, 7u);
    RegCloseKey(h);
}

TEST(RegistryOracle, InterruptedWritesLeaveJqReadableHive) {
    QC_REQUIRE_TOOL("jq");
    using regstore::WriteStep;
    for (WriteStep step : {WriteStep::BeforeTempFile, WriteStep::AfterTempFile,
                           WriteStep::AfterFsync, WriteStep::AfterRename}) {
        HKEY h = nullptr;
        // Needs the write lock again in each round, so a lock outliving the previous round's child
        // would show here.
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_WRITE, &h), ERROR_SUCCESS);
        ASSERT_EQ(RegSetString(h, "V", "old"), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(h), ERROR_SUCCESS);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            regstore::SetCrashAtWriteStep(step);
            if (RegCreateKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_WRITE, &h) == ERROR_SUCCESS) {
                RegSetString(h, "V", "new");
                RegCloseKey(h);
            }
            // The child is expected to die in RegCloseKey, where the write happens. If it gets
            // past that, _exit ends it without running the test program's exit handlers.
            _exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::string v = Jq(".keys.K.V.data");
        EXPECT_TRUE(v == "\"old\"" || v == "\"new\"") << v;
        // Until the rename, the old file is still the one under the hive's name.
        EXPECT_EQ(v == "\"new\"", step == WriteStep::AfterRename);
    }
}
