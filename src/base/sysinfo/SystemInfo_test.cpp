#include "base/sysinfo/SystemInfo.h"

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/log/Logging.h"
#include "base/sysinfo/MemoryStatus.h"
#include "platform/crash/CrashReport.h"

namespace fs = std::filesystem;
using namespace qc;

namespace {

std::string ReadAll(const fs::path& p) {
    return qc::test::ReadFileBytes(p);
}

TEST(OsVersionTest, TestsReadTheRecordOnly) {
    struct Case {
        BOOL ex;
        DWORD platform, major;
        bool win10, nt5, nt4;
    } cases[] = {
        {TRUE, 2, 10, true, true, true}, // the Linux-shaped record
        {FALSE, 2, 10, false, true, true}, {TRUE, 2, 6, false, true, true},
        {TRUE, 1, 6, false, false, false}, {TRUE, 2, 4, false, false, true},
    };
    for (const auto& c : cases) {
        base::OsVersionRecord r;
        r.bOsVersionInfoEx = c.ex;
        r.bOsVersionInfo = TRUE;
        r.osvi.dwPlatformId = c.platform;
        r.osvi.dwMajorVersion = c.major;
        EXPECT_EQ(sysinfo::IsWindows10OrLater(r), c.win10) << c.major;
        EXPECT_EQ(sysinfo::IsNtVersion5OrLater(r), c.nt5) << c.major;
        EXPECT_EQ(sysinfo::IsNtVersion4OrLater(r), c.nt4) << c.major;
    }
    // The record the application base reads on this machine is Linux-shaped.
    EXPECT_TRUE(sysinfo::IsWindows10OrLater(base::ReadOsVersionRecord()));
}

TEST(SystemInfoTest, LogLinesForTheProcessorTheSystemAndTheMemory) {
    const fs::path log = qc::test::TestRoot() / "run.log";
    ASSERT_TRUE(logging::StartPlainLog(log.string()));
    sysinfo::CpuFigures cpu;
    cpu.vendor = "GenuineTest";
    cpu.leaf1Edx = 1u << 25;
    cpu.extLeaf1Ecx = 1u << 6; // no extended leaves: SSE4a stays unsupported
    sysinfo::LogSystemInfo(1, &cpu, base::ReadOsVersionRecord());
    logging::CloseLogging();
    const std::string text = ReadAll(log);
    EXPECT_TRUE(std::regex_search(text, std::regex("CPU-02 SSE: supported")));
    EXPECT_TRUE(std::regex_search(text, std::regex("CPU-03 SSE2: not supported")));
    EXPECT_TRUE(std::regex_search(text, std::regex("CPU-08 SSE4a: not supported")));
    for (const char* line :
         {"CPU-00 Vendor: GenuineTest", "OsVersion: dwMajorVersion: ",
          "siSysInfo: dwNumberOfProcessors: ", "On start: ullTotalPhys: ", "Windows path: /"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(SystemInfoTest, UnreadableMemoryLeavesTheBlockOut) {
    sysinfo::SetMemoryStatusSource([] { return std::optional<sysinfo::MemoryStatus>(); });
    const fs::path log = qc::test::TestRoot() / "run.log";
    ASSERT_TRUE(logging::StartPlainLog(log.string()));
    sysinfo::LogSystemInfo(1, nullptr, base::ReadOsVersionRecord());
    logging::CloseLogging();
    sysinfo::SetMemoryStatusSource(nullptr);
    const std::string text = ReadAll(log);
    EXPECT_EQ(text.find("On start:"), std::string::npos);
    EXPECT_EQ(text.find("CPU-"), std::string::npos);
    EXPECT_NE(text.find("OsVersion: dwPlatformId: "), std::string::npos);
}

TEST(SystemInfoTest, CrashLanguageFileFallsBackToEnglish) {
    const std::string install = (qc::test::TestRoot() / "install").string() + "/";
    EXPECT_EQ(sysinfo::GetCrashLanguageFile(install, "ZH-CN"),
              install + "Localizations/crashrpt_lang_EN.ini");
    EXPECT_EQ(sysinfo::InitCrashReport(install, "ZH-CN", "1.0", "/r/").languageFile,
              install + "Localizations/crashrpt_lang_EN.ini");
    fs::create_directories(install + "Localizations");
    qc::test::WriteFileBytes(install + "Localizations/crashrpt_lang_ZH-CN.ini", "x");
    EXPECT_EQ(sysinfo::GetCrashLanguageFile(install, "ZH-CN"),
              install + "Localizations/crashrpt_lang_ZH-CN.ini");
}

TEST(CrashReportTest, ReportOnDemandHoldsPropertiesAndOnlyAllowListedVariables) {
    const fs::path root = qc::test::TestRoot() / "Logs";
    ::setenv("http_proxy", "http://user:secret@proxy:8080", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(crash::GenerateErrorReport("before install"), ""); // harmless without install
    ASSERT_EQ(crash::Install({"Quillcut", "0.1", root.string(), "lang.ini"}), 0);
    sysinfo::LogSystemInfo(0, nullptr, base::ReadOsVersionRecord());
    const std::string folder = crash::GenerateErrorReport("on demand");
    crash::Uninstall();
    ASSERT_FALSE(folder.empty());
    const std::string props = ReadAll(fs::path(folder) / "properties.txt");
    EXPECT_NE(props.find("OsVersion: dwMajorVersion: "), std::string::npos);
    EXPECT_NE(props.find("LanguageFile: lang.ini"), std::string::npos);
    const std::string env = ReadAll(fs::path(folder) / "Environment.txt");
    EXPECT_NE(env.find("LANG=C.UTF-8"), std::string::npos);
    EXPECT_EQ(env.find("secret"), std::string::npos);
    EXPECT_FALSE(crash::IsReportableVariable("http_proxy"));
    EXPECT_FALSE(crash::IsReportableVariable("HOME"));
}

TEST(CrashReportTest, ReportsOfTheSameSecondShareTheBaseName) {
    const fs::path root = qc::test::TestRoot() / "Logs";
    ASSERT_EQ(crash::Install({"Quillcut", "0.1", root.string(), "lang.ini"}), 0);
    std::vector<std::string> folders;
    for (int i = 0; i < 3; ++i)
        folders.push_back(crash::GenerateErrorReport("on demand"));
    crash::Uninstall();
    // "crash-<pid>-<date>-<time>", and "_<n>" after it when that name is taken.
    const std::regex name("crash-" + std::to_string(::getpid()) + "-[0-9]{8}-[0-9]{6}(_[12])?/");
    for (const auto& f : folders) {
        EXPECT_TRUE(std::regex_match(f.substr(root.string().size() + 1), name)) << f;
        EXPECT_TRUE(fs::exists(fs::path(f) / "properties.txt")) << f;
    }
    EXPECT_NE(folders[0], folders[1]);
    EXPECT_NE(folders[1], folders[2]);
}

// A program that reads through a null pointer leaves a report with the crash-time figures and only
// the trace files of its own run.
TEST(CrashReportTest, CrashingProgramLeavesAReport) {
    const fs::path logs = qc::test::TestRoot() / "Logs";
    fs::create_directories(logs);
    qc::test::WriteFileBytes(logs / "Quillcut_before.trace", "older run\n");
    const auto r = qc::test::RunCommand({QC_CRASH_HELPER, logs.string()});
    EXPECT_NE(r.exitCode, 0);
    fs::path report;
    for (const auto& e : fs::directory_iterator(logs))
        if (e.is_directory() && e.path().filename().string().rfind("crash-", 0) == 0)
            report = e.path();
    ASSERT_FALSE(report.empty());
    const std::string props = ReadAll(report / "properties.txt");
    for (const char* line : {"Reason: signal 11", "On crash: dwMemoryLoad: ", "LastError: ",
                             "LangID: 9", "DirectXVersion: not installed",
                             "LanguageFile: ", "crashrpt_lang_EN.ini", "On start: ullTotalPhys: "})
        EXPECT_NE(props.find(line), std::string::npos) << line;
    const std::string files = ReadAll(report / "files.txt");
    EXPECT_NE(files.find("Quillcut_this_run.trace"), std::string::npos);
    EXPECT_EQ(files.find("Quillcut_before.trace"), std::string::npos);
    EXPECT_TRUE(fs::exists(report / "Quillcut_this_run.trace"));
    EXPECT_TRUE(fs::exists(report / "backtrace.txt"));
}

} // namespace
