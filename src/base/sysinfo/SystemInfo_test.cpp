#include "base/sysinfo/SystemInfo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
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

// Starts a program with its standard error in a file and waits for it at most `seconds`; a program
// still running then is killed and reported as hung.
struct ChildResult {
    bool finished = false;
    int status = 0; // as waitpid gives it
    std::string err;
};
ChildResult RunBounded(const std::vector<std::string>& argv, int seconds) {
    ChildResult result;
    const fs::path errFile = qc::test::TestRoot() / "child.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return result;
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    pollfd p{pidfd, POLLIN, 0};
    int ready = -1;
    while (pidfd >= 0 && (ready = ::poll(&p, 1, seconds * 1000)) < 0 && errno == EINTR) {
    }
    if (pidfd >= 0)
        ::close(pidfd);
    result.finished = ready > 0;
    if (!result.finished)
        ::kill(pid, SIGKILL);
    ::waitpid(pid, &result.status, 0);
    result.err = ReadAll(errFile);
    return result;
}

// "name: value" lines of a properties file, in order.
std::vector<std::pair<std::string, std::string>> ReadProperties(const fs::path& file) {
    std::vector<std::pair<std::string, std::string>> props;
    std::istringstream in(ReadAll(file));
    for (std::string line; std::getline(in, line);) {
        // Names hold ": " themselves ("OsVersion: dwMajorVersion"): the value follows the last one.
        const auto at = line.rfind(": ");
        if (at != std::string::npos)
            props.emplace_back(line.substr(0, at), line.substr(at + 2));
    }
    return props;
}

// A crashing program (its heap off limits from the crash on, the logging lock held by another
// thread) leaves a report with the start-time and crash-time figures, the plain log and only the
// trace files of its own run, and ends by the signal.
TEST(CrashReportTest, CrashingProgramLeavesAReportWithoutHeapOrLocks) {
    const struct {
        const char* mode;
        int signal;
        const char* reason;
    } cases[] = {
        {"segv", SIGSEGV, "signal 11 (Segmentation fault)"},
        {"abort", SIGABRT, "signal 6 (Aborted)"},
    };
    // The names of a report in order: the header, LogSystemInfo's, the crash callback's.
    const std::vector<std::string> names = {"Reason",
                                            "Application",
                                            "Version",
                                            "LanguageFile",
                                            "OsVersionExExist",
                                            "OsVersionExist",
                                            "OsVersion: dwOSVersionInfoSize",
                                            "OsVersion: dwMajorVersion",
                                            "OsVersion: dwMinorVersion",
                                            "OsVersion: dwBuildNumber",
                                            "OsVersion: dwPlatformId",
                                            "OsVersion: szCSDVersion",
                                            "OsVersion: wServicePackMajor",
                                            "OsVersion: wServicePackMinor",
                                            "OsVersion: wSuiteMask",
                                            "OsVersion: wProductType",
                                            "OsVersion: wReserved",
                                            "siSysInfo: wProcessorArchitecture",
                                            "siSysInfo: wReserved",
                                            "siSysInfo: dwPageSize",
                                            "siSysInfo: lpMinimumApplicationAddress",
                                            "siSysInfo: lpMaximumApplicationAddress",
                                            "siSysInfo: dwActiveProcessorMask",
                                            "siSysInfo: dwNumberOfProcessors",
                                            "siSysInfo: dwProcessorType",
                                            "siSysInfo: dwAllocationGranularity",
                                            "siSysInfo: wProcessorLevel",
                                            "siSysInfo: wProcessorRevision",
                                            "On start: dwMemoryLoad",
                                            "On start: ullTotalPhys",
                                            "On start: ullAvailPhys",
                                            "On start: ullTotalPageFile",
                                            "On start: ullAvailPageFile",
                                            "On start: ullTotalVirtual",
                                            "On start: ullAvailVirtual",
                                            "On start: ullAvailExtendedVirtual",
                                            "Windows path",
                                            "WinDiskFreeSpaceBefore",
                                            "DirectXVersion",
                                            "LangID",
                                            "On crash: dwMemoryLoad",
                                            "On crash: ullTotalPhys",
                                            "On crash: ullAvailPhys",
                                            "On crash: ullTotalPageFile",
                                            "On crash: ullAvailPageFile",
                                            "On crash: ullTotalVirtual",
                                            "On crash: ullAvailVirtual",
                                            "On crash: ullAvailExtendedVirtual",
                                            "WinDiskFreeSpaceAfter",
                                            "LastError"};
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("http_proxy", "http://user:secret@proxy:8080", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const fs::path logs = qc::test::TestRoot() / c.mode / "Logs";
        fs::create_directories(logs);
        qc::test::WriteFileBytes(logs / "Quillcut_before.trace", "older run\n");
        const auto r = RunBounded({QC_CRASH_HELPER, logs.string(), c.mode}, 30);
        ASSERT_TRUE(r.finished) << "the crash handler hung";
        ASSERT_TRUE(WIFSIGNALED(r.status))
            << "exit status " << WEXITSTATUS(r.status) << ": " << r.err;
        EXPECT_EQ(WTERMSIG(r.status), c.signal);

        fs::path report;
        for (const auto& e : fs::directory_iterator(logs))
            if (e.is_directory() && e.path().filename().string().rfind("crash-", 0) == 0)
                report = e.path();
        ASSERT_FALSE(report.empty());
        EXPECT_TRUE(std::regex_match(report.filename().string(),
                                     std::regex("crash-[0-9]+-[0-9]{8}-[0-9]{6}")));
        const auto props = ReadProperties(report / "properties.txt");
        std::vector<std::string> got;
        std::map<std::string, std::string> value;
        for (const auto& [n, v] : props) {
            got.push_back(n);
            value[n] = v;
        }
        EXPECT_EQ(got, names);
        EXPECT_EQ(value["Reason"], c.reason);
        EXPECT_EQ(value["Application"], "Quillcut");
        EXPECT_EQ(value["Version"], "0.1");
        EXPECT_EQ(value["LanguageFile"], logs.string() + "/Localizations/crashrpt_lang_EN.ini");
        EXPECT_EQ(value["DirectXVersion"], "not installed");
        EXPECT_EQ(value["LangID"], "9");
        for (const char* n : {"On crash: dwMemoryLoad", "On crash: ullAvailPhys",
                              "On crash: ullAvailVirtual", "WinDiskFreeSpaceAfter", "LastError"})
            EXPECT_TRUE(std::regex_match(value[n], std::regex("[0-9]+"))) << n << ": " << value[n];
        // The handler's own reading of the machine agrees with the start-up one.
        for (const char* n : {"ullTotalPhys", "ullTotalPageFile", "ullTotalVirtual"})
            EXPECT_EQ(value[std::string("On crash: ") + n], value[std::string("On start: ") + n]);

        EXPECT_EQ(ReadAll(report / "files.txt"), "Log File: " + logs.string() + "/Quillcut.log\n" +
                                                     "Log File: " + logs.string() +
                                                     "/Quillcut_this_run.trace\n");
        EXPECT_EQ(ReadAll(report / "Quillcut_this_run.trace"), "trace of this run\n");
        const std::string plain = ReadAll(report / "Quillcut.log");
        EXPECT_EQ(plain, ReadAll(logs / "Quillcut.log"));
        EXPECT_NE(plain.find("last line before the crash"), std::string::npos);
        const std::string env = ReadAll(report / "Environment.txt");
        EXPECT_NE(env.find("LANG=C.UTF-8\n"), std::string::npos);
        EXPECT_EQ(env.find("secret"), std::string::npos);
        EXPECT_FALSE(ReadAll(report / "backtrace.txt").empty());
    }
}

// A fatal signal inside the crash callback ends the process by that signal at once.
TEST(CrashReportTest, SignalDuringTheReportEndsTheProcess) {
    const fs::path logs = qc::test::TestRoot() / "Logs";
    fs::create_directories(logs);
    const auto r = RunBounded({QC_CRASH_HELPER, logs.string(), "reenter"}, 30);
    ASSERT_TRUE(r.finished) << "the crash handler hung";
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.err;
    EXPECT_EQ(WTERMSIG(r.status), SIGBUS);
}

// Report folders are named by local time without the C library's time-zone lock: the offsets
// read at install give the same names as localtime, across the changes of the next years.
TEST(CrashReportTest, ReportStampFollowsLocalTimeAcrossOffsetChanges) {
    // A zone rule of its own (no zone files needed): summer time from the last Sunday of March,
    // 02:00, to the last Sunday of October, 03:00.
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ASSERT_EQ(crash::Install({"Quillcut", "0.1", (qc::test::TestRoot() / "Logs").string(), ""}), 0);
    const auto expected = [](std::time_t t) {
        struct tm v {};
        ::localtime_r(&t, &v);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &v);
        return std::string(text);
    };
    const auto stamp = [](std::time_t t) {
        char text[16];
        crash::FormatReportStamp(t, text);
        return std::string(text);
    };
    const auto offset = [](std::time_t t) {
        struct tm v {};
        ::localtime_r(&t, &v);
        return v.tm_gmtoff;
    };
    const std::time_t now = std::time(nullptr);
    int changes = 0;
    for (std::time_t t = now; t < now + 2 * 365 * 86400; t += 3600) {
        ASSERT_EQ(stamp(t), expected(t)) << t;
        if (offset(t) != offset(t + 3600)) {
            std::time_t lo = t, hi = t + 3600;
            while (hi - lo > 1)
                (offset(lo + (hi - lo) / 2) == offset(t) ? lo : hi) = lo + (hi - lo) / 2;
            EXPECT_EQ(stamp(lo), expected(lo)) << lo;
            EXPECT_EQ(stamp(hi), expected(hi)) << hi;
            ++changes;
        }
    }
    crash::Uninstall();
    EXPECT_EQ(changes, 4); // two years of summer time
}

} // namespace
