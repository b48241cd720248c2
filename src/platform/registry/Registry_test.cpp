/*
 * Tests the registry calls through real hive files: what is written, what a new open reads back,
 * and what is left on disk after damage, refusal or a killed writer. SetDword and GetDword open
 * and close a handle of their own, so a value GetDword returns has come from the file and not from
 * a session still open elsewhere. Several tests place a crafted hive at HivePath, read through it,
 * write another key and then look at the folder. Processes are forked where a writer must die or
 * compete for the lock.
 */
#include "platform/registry/Registry.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "OddFiles.h"
#include "TestEnvironment.h"
#include "platform/win/Log.h"

namespace fs = std::filesystem;

namespace {

// Three components, so creating it also makes the parents Software and Software\Tolvane.
constexpr const char* kKey = "Software\\Tolvane\\Quillcut";

// The value reaches the file only in RegCloseKey, so that result counts too; an error from the set
// wins over one from the close.
LONG SetDword(HKEY root, const char* key, const char* name, DWORD v) {
    HKEY h = nullptr;
    LONG rc = RegCreateKeyEx(root, key, 0, KEY_WRITE, &h);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = RegSetValueEx(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    LONG closeRc = RegCloseKey(h);
    return rc != ERROR_SUCCESS ? rc : closeRc;
}

// Opens the hive afresh, so it sees what is in the file now. A missing key, a missing value, a
// failed read and a value of another type all give nullopt.
std::optional<DWORD> GetDword(HKEY root, const char* key, const char* name) {
    HKEY h = nullptr;
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD v = 0, size = 4, type = 0;
    LONG rc = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return v;
}

// The messages of level Error and above that the call logs.
template <class Call> std::vector<std::string> ErrorsLoggedBy(Call&& call) {
    qc::test::LogCapture log;
    call();
    std::vector<std::string> errors;
    for (const auto& e : log.Entries())
        if (e.level >= qc::log::Error)
            errors.push_back(e.message);
    return errors;
}

// Sets kKey\V to value in a child process that dies at the given step of the write; gives the
// child's exit status (77 when it died there), or -1.
int WriteDyingAt(regstore::WriteStep step, DWORD value) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // The step is set in the child only, so the test process itself does not die at its next
        // write.
        regstore::SetCrashAtWriteStep(step);
        SetDword(HKEY_CURRENT_USER, kKey, "V", value);
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Keeps the nine permission bits and drops the file type; a path that cannot be examined gives 0,
// which no expected mode equals.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

TEST(Registry, ValuesKeepTypeSizeAndFirstWrittenCase) {
    HKEY h = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    DWORD lang = 3;
    // The value has its top bit and its low bits set, so cutting it to 32 bits or rounding it to a
    // double would change it.
    ULONGLONG big = (1ull << 63) + 5;
    // The leading zero byte and the bytes from 0x80 up show that binary data is not treated as
    // text.
    const BYTE blob[] = {0, 1, 2, 0xFF, 0x80};
    ASSERT_EQ(RegSetValueEx(h, "LangID", 0, REG_DWORD, reinterpret_cast<BYTE*>(&lang), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(h, "Big", 0, REG_QWORD, reinterpret_cast<BYTE*>(&big), 8),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(h, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    ASSERT_EQ(RegSetString(h, "Skin", "Größe"), ERROR_SUCCESS);
    lang = 4; // a differently cased name updates the value and keeps "LangID"
    ASSERT_EQ(RegSetValueEx(h, "langid", 0, REG_DWORD, reinterpret_cast<BYTE*>(&lang), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(h), ERROR_SUCCESS);

    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\tolvane\\QUILLCUT", 0, KEY_READ, &h),
              ERROR_SUCCESS);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "software\\tolvane\\quillcut", "LANGID"), 4u);
    DWORD type = 0, size = 0;
    ULONGLONG bigBack = 0;
    size = 8;
    ASSERT_EQ(RegQueryValueEx(h, "big", nullptr, &type, reinterpret_cast<BYTE*>(&bigBack), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_QWORD);
    EXPECT_EQ(bigBack, big);
    BYTE blobBack[16] = {};
    size = sizeof blobBack;
    ASSERT_EQ(RegQueryValueEx(h, "Blob", nullptr, &type, blobBack, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(size, sizeof blob);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blobBack), size),
              std::string(reinterpret_cast<const char*>(blob), 5));
    // REG_SZ sizes are UTF-16 bytes with the terminator: 5 characters → 12 bytes.
    ASSERT_EQ(RegQueryValueEx(h, "Skin", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 12u);
    std::string text;
    ASSERT_EQ(RegQueryString(h, "skin", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, "Größe");
    EXPECT_EQ(RegQueryString(h, "LangID", &text), ERROR_INVALID_DATA);
    RegCloseKey(h);

    // The file must show the name as first written, although the last write used another case.
    std::string json = qc::test::ReadFileBytes(regstore::HivePath(HKEY_CURRENT_USER));
    EXPECT_NE(json.find("\"LangID\""), std::string::npos);
    EXPECT_EQ(json.find("\"langid\""), std::string::npos);
}

TEST(Registry, ShortBuffersMissingKeysAndEnumeration) {
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\A\\One", "x", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "Software\\A\\two", "x", 2), ERROR_SUCCESS);
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &h),
              ERROR_FILE_NOT_FOUND);
    // A failed open must null the handle, so a caller cannot go on with an old one.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &h), ERROR_SUCCESS);

    HKEY child = nullptr; // below an open handle
    // Opened below h with read access, so it shares h's snapshot of the hive.
    ASSERT_EQ(RegOpenKeyEx(h, "ONE", 0, KEY_READ, &child), ERROR_SUCCESS);
    BYTE buf[2];
    DWORD size = sizeof buf, type = 0;
    // A DWORD needs 4 bytes and the buffer has 2: the call fails, but size then tells how much to
    // provide.
    EXPECT_EQ(RegQueryValueEx(child, "x", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegQueryValueEx(child, "nothing", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
    DWORD four = 4;
    EXPECT_EQ(RegSetValueEx(child, "y", 0, REG_DWORD, reinterpret_cast<BYTE*>(&four), 4),
              ERROR_ACCESS_DENIED); // read access only
    RegCloseKey(child);

    char name[8];
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        // Reset on each round because the call overwrites it with the name's length: left at 3
        // after One, it would be too small for two, which needs 4 with its terminator.
        DWORD len = sizeof name;
        LONG rc = RegEnumKeyEx(h, i, name, &len);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        names.emplace_back(name, len);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"One", "two"}));
    DWORD tiny = 2;
    EXPECT_EQ(RegEnumKeyEx(h, 0, name, &tiny), ERROR_MORE_DATA);
    RegCloseKey(h);

    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\A"),
              ERROR_ACCESS_DENIED); // has sub-keys
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\A\\One"), ERROR_SUCCESS);
    EXPECT_FALSE(GetDword(HKEY_CURRENT_USER, "Software\\A\\One", "x"));
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\A\\Two", "x"), 2u);

    // A made-up handle must be refused by the lookup in the set of open handles; reading through
    // the pointer could crash.
    EXPECT_EQ(RegCloseKey(h = reinterpret_cast<HKEY>(std::uintptr_t(0x1234))),
              ERROR_INVALID_HANDLE);
}

TEST(Registry, WriteHandleAppliesOnCloseAndReadHandleKeepsItsSnapshot) {
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, kKey, "V", 1), ERROR_SUCCESS);
    HKEY reader = nullptr, writer = nullptr;
    // Opened before the writer, so its copy holds 1. It takes no lock and does not hold up the
    // writer's open.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &reader), ERROR_SUCCESS);
    // KEY_READ is added because the query through the writer needs KEY_QUERY_VALUE, which
    // KEY_WRITE does not contain.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE | KEY_READ, &writer),
              ERROR_SUCCESS);
    DWORD v = 2;
    ASSERT_EQ(RegSetValueEx(writer, "V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_SUCCESS);
    std::string file = regstore::HivePath(HKEY_CURRENT_USER);
    EXPECT_EQ(qc::test::ReadFileBytes(file).find("\"data\":2"),
              std::string::npos); // not applied yet
    DWORD back = 0, size = 4;
    ASSERT_EQ(RegQueryValueEx(writer, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(back, 2u); // the writer sees its own change
    ASSERT_EQ(RegFlushKey(writer), ERROR_SUCCESS);
    EXPECT_NE(qc::test::ReadFileBytes(file).find("\"data\":2"), std::string::npos);
    RegCloseKey(writer);
    size = 4;
    ASSERT_EQ(RegQueryValueEx(reader, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&back), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(back, 1u); // snapshot taken at open
    RegCloseKey(reader);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kKey, "V"), 2u);
}

TEST(Registry, UserHiveIsPrivate) {
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, kKey, "V", 1), ERROR_SUCCESS);
    std::string file = regstore::HivePath(HKEY_CURRENT_USER);
    EXPECT_EQ(file,
              std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tolvane/Quillcut/registry-user.json");
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(fs::path(file).parent_path().string()), 0700u);
}

// A hive that cannot be parsed reads as empty and is moved aside, never overwritten, by the next
// write.
TEST(Registry, CorruptHiveReadsEmptyAndIsMovedAside) {
    std::string file = regstore::HivePath(HKEY_CURRENT_USER);
    // The three cases are JSON cut off in the middle, valid JSON that is not an object, and an
    // object whose format is not the expected one.
    for (const std::string bad :
         {"{\"format\":\"quillcut-registry-1\",\"keys\":{\"A\":{\"x\":{\"type\":\"REG_", "[1,2]",
          "{\"format\":\"other\"}"}) {
        // A clean folder for each case, so that the count of moved files below is about this case
        // alone.
        fs::remove_all(fs::path(file).parent_path());
        fs::create_directories(fs::path(file).parent_path());
        qc::test::WriteFileBytes(file, bad);
        // A nullopt alone would also fit a hive without that key, so the logged error is what
        // shows that the hive was refused.
        const auto errors =
            ErrorsLoggedBy([&] { EXPECT_FALSE(GetDword(HKEY_CURRENT_USER, "A", "x")) << bad; });
        ASSERT_FALSE(errors.empty()) << bad;
        EXPECT_NE(errors[0].find(file), std::string::npos) << errors[0];
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "B", "y", 7), ERROR_SUCCESS);
        EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "B", "y"), 7u);
        // Exactly one copy with the same bytes must be found: the damaged hive was kept whole and
        // moved once.
        int aside = 0;
        for (const auto& e : fs::directory_iterator(fs::path(file).parent_path())) {
            if (e.path().filename().string().rfind("registry-user.json.corrupt-", 0) == 0) {
                ++aside;
                EXPECT_EQ(qc::test::ReadFileBytes(e.path()), bad);
            }
        }
        EXPECT_EQ(aside, 1) << bad;
    }
}

// A hive that is a FIFO, a device or past its cap is refused without blocking or reading it: it
// reads as empty and the next write moves it aside.
TEST(Registry, SpecialHiveFilesReadEmptyWithoutBlocking) {
    const std::string file = regstore::HivePath(HKEY_CURRENT_USER);
    // The argument is 64 MiB plus one byte: 64 << 20 is 67,108,864, and the low bit makes it
    // 67,108,865.
    for (const auto& f : qc::test::MakeOddFiles(std::uint64_t(64) << 20 | 1)) {
        if (f.label == "dev-zero")
            continue; // the hive is a name in our folder; a FIFO stands for any device
        fs::remove_all(fs::path(file).parent_path());
        fs::create_directories(fs::path(file).parent_path());
        // Moves the odd file itself to the hive's name, so a FIFO stays a FIFO. A rename needs
        // both paths on one file system.
        fs::rename(f.path, file);
        const auto errors =
            ErrorsLoggedBy([&] { EXPECT_FALSE(GetDword(HKEY_CURRENT_USER, "A", "x")) << f.label; });
        ASSERT_FALSE(errors.empty()) << f.label;
        EXPECT_NE(errors[0].find(file), std::string::npos) << errors[0];
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "B", "y", 7), ERROR_SUCCESS) << f.label;
        EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "B", "y"), 7u);
    }
}

// Hives of crafted size read as empty (and are moved aside by the next write) instead of taking
// minutes and gigabytes: 100,000 keys, a key path of 30,000 components, a 100 KB key name.
TEST(Registry, HivesPastTheKeyBoundsReadEmpty) {
    const std::string file = regstore::HivePath(HKEY_CURRENT_USER);
    std::string many = "{\"format\":\"quillcut-registry-1\",\"keys\":{";
    // K0 to K99999, ten times kMaxHiveKeys; the comma is put before each entry but the first.
    for (int i = 0; i < 100000; ++i)
        many += (i ? ",\"K" : "\"K") + std::to_string(i) + "\":{}";
    many += "}}";
    std::string deep;
    // The four backslashes in the source are two in the file and one in the parsed JSON string, so
    // this is one key path of 30,000 components.
    for (int i = 0; i < 30000; ++i)
        deep += (i ? "\\\\a" : "a");
    // One component, so the depth is fine and only the limit of 2,048 bytes can refuse it.
    const std::string longName(100000, 'n');
    for (const std::string& keys :
         {many, "{\"format\":\"quillcut-registry-1\",\"keys\":{\"" + deep + "\":{}}}",
          "{\"format\":\"quillcut-registry-1\",\"keys\":{\"" + longName + "\":{}}}"}) {
        fs::remove_all(fs::path(file).parent_path());
        fs::create_directories(fs::path(file).parent_path());
        qc::test::WriteFileBytes(file, keys);
        // K1 has no value x in any of the three hives, so the read fails either way; the error log
        // shows that the hive itself was refused.
        const auto errors =
            ErrorsLoggedBy([&] { EXPECT_FALSE(GetDword(HKEY_CURRENT_USER, "K1", "x")); });
        ASSERT_FALSE(errors.empty()) << keys.substr(0, 80);
        EXPECT_TRUE(errors[0].find("keys") != std::string::npos ||
                    errors[0].find("too long or too deep") != std::string::npos)
            << errors[0].substr(0, 200);
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "B", "y", 7), ERROR_SUCCESS);
        EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "B", "y"), 7u);
    }
}

// Keys are made one component at a time up to the named depth and length; a deeper or longer key,
// or one more key than a hive holds, is refused and the hive stays as it was.
TEST(Registry, CreatingKeysStopsAtTheNamedBounds) {
    const std::string file = regstore::HivePath(HKEY_CURRENT_USER);
    fs::remove_all(fs::path(file).parent_path());
    // The depth counts components: path(3) is Deep\k\k.
    auto path = [](std::size_t depth) {
        std::string p = "Deep";
        for (std::size_t i = 1; i < depth; ++i)
            p += "\\k";
        return p;
    };
    // The deepest allowed path has 4 + 511 * 2 = 1,026 bytes, well below kMaxKeyPathBytes, so
    // depth alone is tested here.
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, path(regstore::kMaxKeyDepth).c_str(), "v", 1),
              ERROR_SUCCESS);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, path(regstore::kMaxKeyDepth).c_str(), "v"), 1u);
    const std::string before = qc::test::ReadFileBytes(file);
    // 513 components in 1,028 bytes: refused for depth, not for length.
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, path(regstore::kMaxKeyDepth + 1).c_str(), "v", 2),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, std::string(regstore::kMaxKeyPathBytes + 1, 'L').c_str(),
                       "v", 2),
              ERROR_INVALID_PARAMETER);
    // Byte for byte the same: neither refused call may leave a parent key or another trace.
    EXPECT_EQ(qc::test::ReadFileBytes(file), before);

    // A hive one key short of the most it holds takes one more key, not two.
    std::string full = "{\"format\":\"quillcut-registry-1\",\"keys\":{";
    // The condition stops the loop after K9998, which makes 9,999 keys. Last then becomes the
    // 10,000th and OneTooMany would be the 10,001st.
    for (std::size_t i = 0; i + 1 < regstore::kMaxHiveKeys; ++i)
        full += (i ? ",\"K" : "\"K") + std::to_string(i) + "\":{}";
    full += "}}";
    qc::test::WriteFileBytes(file, full);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Last", "v", 3), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "OneTooMany", "v", 4), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Last", "v"), 3u);
    EXPECT_FALSE(GetDword(HKEY_CURRENT_USER, "OneTooMany", "v"));
}

// One value that cannot be read (protected data that is not Base64, data of the wrong type, an
// unknown type) is set aside alone: the rest of the hive loads, the value goes to a side file
// that keeps it as stored (fields in name order), and the next write does not lose it.
TEST(Registry, UnreadableValueIsSetAsideAndTheRestLoads) {
    const std::string file = regstore::HivePath(HKEY_CURRENT_USER);
    // Each case has one flaw: bad Base64 in sealed and in plain binary data, text where a number
    // belongs, a number with a stray letter, an unknown type, an unknown protection, and something
    // that is not an object. The fields stand in name order so that the side file can be compared
    // as text.
    for (const std::string bad : {
             R"({"data":"not base64!","protected":"aes-256-gcm","type":"REG_SZ"})",
             R"({"data":"seven","type":"REG_DWORD"})",
             R"({"data":"12a","type":"REG_QWORD"})",
             R"({"data":"%%%","type":"REG_BINARY"})",
             R"({"data":"x","type":"REG_MULTI_SZ"})",
             R"({"data":"x","protected":"rot13","type":"REG_SZ"})",
             R"(17)",
         }) {
        fs::remove_all(fs::path(file).parent_path());
        fs::create_directories(fs::path(file).parent_path());
        // A good value stands beside the bad one in the same key, so the test shows that the key
        // is not dropped with it.
        qc::test::WriteFileBytes(file, R"({"format":"quillcut-registry-1","keys":{"A":{"bad":)" +
                                           bad + R"(,"good":{"type":"REG_DWORD","data":5}}}})");
        const auto errors =
            ErrorsLoggedBy([&] { EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "A", "good"), 5u) << bad; });
        ASSERT_EQ(errors.size(), 1u) << bad;
        EXPECT_NE(errors[0].find("A\\bad"), std::string::npos) << errors[0];

        // The write touches another key, yet the bad value leaves the hive with it, so this is
        // where it would be lost without the side file.
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "B", "y", 7), ERROR_SUCCESS);
        EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "A", "good"), 5u);
        EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "B", "y"), 7u);
        std::vector<std::string> aside;
        for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
            if (e.path().filename().string().rfind("registry-user.json.unreadable-", 0) == 0)
                aside.push_back(qc::test::ReadFileBytes(e.path()));
        ASSERT_EQ(aside.size(), 1u) << bad;
        EXPECT_EQ(aside[0],
                  R"({"format":"quillcut-registry-1","keys":{"A":{"bad":)" + bad + "}}}\n");
        // Once set aside, the value is gone from the hive, so later loads do not meet it again.
        EXPECT_EQ(qc::test::ReadFileBytes(file).find("\"bad\""), std::string::npos);
    }
}

// Temporary copies left by writers killed before their rename are removed by the next writer;
// other files beside the hive stay.
TEST(Registry, NextWriterRemovesCopiesOfDeadWriters) {
    using regstore::WriteStep;
    const std::string file = regstore::HivePath(HKEY_CURRENT_USER);
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, kKey, "V", 1), ERROR_SUCCESS);
    // Of the four steps only these two leave a copy: earlier there is none yet, and after the
    // rename it has become the hive.
    for (WriteStep step : {WriteStep::AfterTempFile, WriteStep::AfterFsync})
        ASSERT_EQ(WriteDyingAt(step, 2), 77);
    const fs::path folder = fs::path(file).parent_path();
    // Matches by the bare prefix, without the dash, so it also lists the file that the writer must
    // leave alone.
    auto copies = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("registry-user.json.tmp", 0) == 0)
                names.push_back(e.path().filename().string());
        return names;
    };
    // The second writer already removed the first one's copy before it died in turn.
    ASSERT_EQ(copies().size(), 1u);
    qc::test::WriteFileBytes(folder / "registry-user.json.tmp-notours", "x"); // not the pattern
    // Must remove the second child's copy and write the value, while the file ending in notours
    // stays although its name starts alike.
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, kKey, "V", 3), ERROR_SUCCESS);
    EXPECT_EQ(copies(), std::vector<std::string>{"registry-user.json.tmp-notours"});
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kKey, "V"), 3u);
}

TEST(Registry, MachineHiveStaysInsideItsFolder) {
    fs::path machine = qc::test::TestRoot() / "xdg-machine";
    fs::path elsewhere = qc::test::TestRoot() / "elsewhere";
    fs::create_directories(machine);
    fs::create_directories(elsewhere);
    ::setenv("XDG_CONFIG_DIRS", ("relative/dir:" + machine.string() + ":/etc/xdg").c_str(), 1);
    // The relative entry stands first and is skipped; the absolute one after it wins over
    // /etc/xdg.
    EXPECT_EQ(regstore::HivePath(HKEY_LOCAL_MACHINE),
              (machine / "Tolvane/Quillcut/registry-machine.json").string());

    // Our own folder as a symlink to somewhere else is refused.
    fs::create_directory_symlink(elsewhere, machine / "Tolvane");
    // The hive's folder would lie behind the link, so the write is denied, and the next line
    // checks that nothing was created there.
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, kKey, "Version", 1), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_empty(elsewhere));

    fs::remove(machine / "Tolvane");
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, kKey, "Version", 1), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, kKey, "Version"), 1u);
    EXPECT_EQ(ModeOf(regstore::HivePath(HKEY_LOCAL_MACHINE)), 0644u);
    EXPECT_FALSE(GetDword(HKEY_CURRENT_USER, kKey, "Version"));

    // A machine folder this process may not write: write access is refused, reading still works.
    if (::geteuid() != 0) {
        // Read and enter only, so no file can be created in the folder. Root is left out above
        // because these bits do not hold it back.
        fs::permissions(machine / "Tolvane/Quillcut",
                        fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, kKey, "Version", 2), ERROR_ACCESS_DENIED);
        // Works because a read open takes no lock and writes nothing.
        EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, kKey, "Version"), 1u);
        // Given back so that the folder can be cleaned up later; files cannot be removed from a
        // folder without write permission.
        fs::permissions(machine / "Tolvane/Quillcut", fs::perms::owner_all);
    }
}

TEST(Registry, ProtectedValuesAreNeverStoredInClear) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    ASSERT_EQ(RegSetString(h, "ProxyPassword", "hunter2-secret"), ERROR_SUCCESS);
    // This is key42 as UTF-16LE with its terminator. The lower-case name used below shows that
    // protection does not depend on case.
    const BYTE key[] = {'k', 0, 'e', 0, 'y', 0, '4', 0, '2', 0, 0, 0};
    ASSERT_EQ(RegSetValueEx(h, "apikeygoogle", 0, REG_SZ, key, sizeof key), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(h), ERROR_SUCCESS);

    std::string file = regstore::HivePath(HKEY_CURRENT_USER);
    std::string json = qc::test::ReadFileBytes(file);
    EXPECT_EQ(json.find("hunter2"), std::string::npos);
    EXPECT_EQ(json.find("key42"), std::string::npos);
    // Expects the encrypted form, so the test needs a session in which no Secret Service takes the
    // value.
    EXPECT_NE(json.find("aes-256-gcm"), std::string::npos);
    std::string keyFile = (fs::path(file).parent_path() / "registry-user.key").string();
    EXPECT_EQ(ModeOf(keyFile), 0600u);
    EXPECT_EQ(fs::file_size(keyFile), 32u);

    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &h), ERROR_SUCCESS);
    std::string text;
    ASSERT_EQ(RegQueryString(h, "proxypassword", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, "hunter2-secret");
    ASSERT_EQ(RegQueryString(h, "APIKeyGoogle", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, "key42");
    RegCloseKey(h);

    // A sealed value moved to another name no longer opens.
    auto pos = json.find("\"ProxyPassword\"");
    ASSERT_NE(pos, std::string::npos);
    // The 15 characters are the 13 letters of ProxyPassword and its two quotes. Only the name
    // changes; the sealed bytes stay the same.
    json.replace(pos, 15, "\"APIKeyOSM\"");
    qc::test::WriteFileBytes(file, json);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &h), ERROR_SUCCESS);
    // The name is part of the associated data that GCM authenticates, so decryption fails and the
    // read gives ERROR_ACCESS_DENIED.
    EXPECT_EQ(RegQueryString(h, "APIKeyOSM", &text), ERROR_ACCESS_DENIED);
    RegCloseKey(h);

    // A plain value found under a protected name is still read; the machine hive takes no secrets.
    qc::test::WriteFileBytes(file,
                             "{\"format\":\"quillcut-registry-1\",\"keys\":{\"K\":{\"APIKeyOSM\":"
                             "{\"type\":\"REG_SZ\",\"data\":\"plain\"}}}}");
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_READ, &h), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryString(h, "APIKeyOSM", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, "plain");
    RegCloseKey(h);
    ::setenv("XDG_CONFIG_DIRS", (qc::test::TestRoot() / "machine").c_str(), 1);
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_WRITE, &h), ERROR_SUCCESS);
    // The key may be created in the machine hive; only storing a value under a protected name is
    // refused.
    EXPECT_EQ(RegSetString(h, "ProxyPassword", "x"), ERROR_ACCESS_DENIED);
    RegCloseKey(h);
}

// Eight processes that each add 1 to a counter 100 times lose no update.
TEST(Registry, ConcurrentProcessesLoseNoUpdate) {
    // The counter must exist first, as a child exits with 2 when it cannot read it.
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, kKey, "Counter", 0), ERROR_SUCCESS);
    std::vector<pid_t> children;
    for (int p = 0; p < 8; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < 100; ++i) {
                HKEY h = nullptr;
                // One handle with both rights holds the lock from the read to the close, so no
                // other process can read the same old count in between.
                if (RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ | KEY_WRITE, &h) !=
                    ERROR_SUCCESS)
                    _exit(1);
                DWORD v = 0, size = 4;
                if (RegQueryValueEx(h, "Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&v),
                                    &size) != 0)
                    _exit(2);
                ++v;
                if (RegSetValueEx(h, "Counter", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != 0)
                    _exit(3);
                if (RegCloseKey(h) != ERROR_SUCCESS)
                    _exit(4);
            }
            // The codes 1 to 4 above tell which step failed: open, read, set or close; 0 means
            // that all 100 rounds went through.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kKey, "Counter"), 800u);
}

// Threads of one process are kept apart by the same write lock.
TEST(Registry, ConcurrentThreadsLoseNoUpdate) {
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, kKey, "Counter", 0), ERROR_SUCCESS);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            // Each round opens from the root constant, so the threads do not share a session and
            // only the hive's lock orders them.
            for (int i = 0; i < 50; ++i) {
                HKEY h = nullptr;
                ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ | KEY_WRITE, &h),
                          ERROR_SUCCESS);
                DWORD v = 0, size = 4;
                ASSERT_EQ(RegQueryValueEx(h, "Counter", nullptr, nullptr,
                                          reinterpret_cast<BYTE*>(&v), &size),
                          ERROR_SUCCESS);
                ++v;
                ASSERT_EQ(RegSetValueEx(h, "Counter", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
                          ERROR_SUCCESS);
                ASSERT_EQ(RegCloseKey(h), ERROR_SUCCESS);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kKey, "Counter"), 200u);
}

// A write that dies at any step leaves a readable hive with either the old or the new value.
TEST(Registry, InterruptedWriteLeavesOldOrNewHive) {
    using regstore::WriteStep;
    for (WriteStep step : {WriteStep::BeforeTempFile, WriteStep::AfterTempFile,
                           WriteStep::AfterFsync, WriteStep::AfterRename}) {
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, kKey, "V", 1), ERROR_SUCCESS);
        // A status of 77 shows that the child died at the step; one that finished its write would
        // give 0.
        EXPECT_EQ(WriteDyingAt(step, 2), 77);
        auto v = GetDword(HKEY_CURRENT_USER, kKey, "V");
        ASSERT_TRUE(v) << int(step);
        EXPECT_EQ(*v, step == WriteStep::AfterRename ? 2u : 1u);
        // The lock died with the child: the next writer goes on.
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, kKey, "V", 3), ERROR_SUCCESS);
    }
}
