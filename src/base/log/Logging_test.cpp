/*
 * Tests the logging system through real files below the test root. Log statements go in through
 * the front's macros or through direct writes, and the tests then read the files back and compare
 * lines, names, sizes and error texts. The sinks are shared by the whole process, so the fixture
 * closes them after each test. The last tests let eight threads log while the sinks are closed
 * under them.
 */
#include "base/log/Logging.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <atomic>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "OddFiles.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"
#include "base/fsutil/Paths.h"
#include "base/log/ThreadName.h"
#include "platform/win/Log.h"

namespace fs = std::filesystem;
using namespace qc::logging;

namespace {
// A separator at the very end adds no empty line, but one in the middle does: "a\nb\n" gives two
// lines and "a\n\nb" gives three. Text after the last separator counts as a line, so a cut-off
// line is still seen.
std::vector<std::string> Lines(const std::string& bytes, const std::string& eol = "\n") {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find(eol, pos);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(pos));
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + eol.size();
    }
    return lines;
}

// The message after a "(MM/DD/YY HH:MM:SS): " prefix, or nullopt when the line has no such prefix.
std::optional<std::string> AfterPrefix(const std::string& line) {
    // Each 0 in the shape stands for any digit, and the other characters must match exactly.
    const std::string shape = "(00/00/00 00:00:00): ";
    if (line.size() < shape.size())
        return std::nullopt;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool ok = shape[i] == '0' ? (line[i] >= '0' && line[i] <= '9') : line[i] == shape[i];
        if (!ok)
            return std::nullopt;
    }
    return line.substr(shape.size());
}

std::vector<std::string> TraceFiles(const fs::path& folder) {
    std::vector<std::string> files;
    qc::fsutil::FindFilesByMask(folder.string(), "*.trace", files);
    return files;
}

// Logs from inside a member function, so that the trace test can check the qualified name
// CStorage::Commit.
struct CStorage {
    static void Commit(const char* what) {
        QC_LOG_WARNING("Commit %s = 0x%.8X", what, 0x80030002u);
    }
};

// Every test leaves the process without sinks.
class LoggingTest : public ::testing::Test {
protected:
    // A trace left over from one test would make the next StartTrace succeed without reading its
    // new configuration.
    void TearDown() override { CloseLogging(); }
    fs::path logs = qc::test::TestRoot() / "data" / "Tolvane" / "Quillcut" / "Logs";
};

TEST(TraceConfiguration, ParsesTheStartUpTextAndTestValues) {
    // The folder contains a space, so its value has to run on to the next option and not stop at
    // the first blank.
    auto o = ParseTraceConfiguration("/P7.Dir=/home/a user/x/Logs/ P7.On=0 /P7.Sink=FileBin "
                                     "/P7.Pool=32768 /P7.Files=5 /P7.Roll=50mb");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->folder, "/home/a user/x/Logs/");
    EXPECT_EQ(o->files, 5u);
    EXPECT_EQ(o->rollBytes, 50ull * 1024 * 1024);

    o = ParseTraceConfiguration("/P7.Dir=/l /P7.Files=3 /P7.Roll=1kb");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->files, 3u);
    EXPECT_EQ(o->rollBytes, 1024u);

    // Values that do not parse keep the defaults.
    o = ParseTraceConfiguration("/P7.Dir=/l /P7.Files=x /P7.Roll=10hr /P7.Files=0");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->files, 5u);
    EXPECT_EQ(o->rollBytes, 50ull * 1024 * 1024);
    EXPECT_EQ(ParseTraceConfiguration("/P7.Dir=/l /P7.Roll=1gb")->rollBytes, 1024ull * 1024 * 1024);

    // The folder is the one required value; without it there is no result, and StartTrace then
    // fails.
    EXPECT_FALSE(ParseTraceConfiguration("/P7.Files=3"));
    EXPECT_FALSE(ParseTraceConfiguration(""));
}

TEST_F(LoggingTest, TraceLinesCarryTimeLevelThreadSourceAndFunction) {
    RegisterThreadName("Main");
    ASSERT_TRUE(StartTrace("/P7.Dir=" + logs.string() +
                           " P7.On=0 /P7.Sink=FileBin /P7.Files=5 /P7.Roll=50mb"));
    EXPECT_TRUE(qc::log::HasSink());
    CStorage::Commit("project");
    // Each worker is joined before the next statement runs, which fixes the order of the three
    // lines checked by index below.
    std::thread([] {
        SetThreadName("CachePrepare_15");
        QC_LOG_ERROR("from a worker");
    }).join();
    // This thread has no name, so the trace is expected to show a number in the brackets.
    std::thread([] { QC_LOG_DEBUG("unnamed"); }).join();

    auto files = TraceFiles(logs);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(fs::path(files[0]).filename().string(),
                                 std::regex(R"(Quillcut_\d{8}-\d{6}_\d+_1\.trace)")))
        << files[0];
    auto lines = Lines(qc::test::ReadFileBytes(files[0]));
    ASSERT_EQ(lines.size(), 3u);
    // The number after the time is the level: 3 for the warning here, 4 for the error and 1 for
    // the debug statement. The source line is matched as any number, so the test survives edits
    // that move the code.
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} 3 \[Main\] )"
                                              R"(base/log/Logging_test\.cpp:\d+ CStorage::Commit: )"
                                              R"(Commit project = 0x80030002)")))
        << lines[0];
    EXPECT_NE(lines[1].find(" 4 [CachePrepare_15] "), std::string::npos) << lines[1];
    EXPECT_TRUE(std::regex_search(lines[2], std::regex(R"( 1 \[\d+\] .*: unnamed$)"))) << lines[2];
}

TEST_F(LoggingTest, RollingKeepsAtMostTheConfiguredFiles) {
    // Two files of an earlier run are there already; they go first.
    fs::create_directories(logs);
    for (const char* old :
         {"Quillcut_20200101-000000_1_1.trace", "Quillcut_20200101-000000_1_2.trace"}) {
        qc::test::WriteFileBytes(logs / old, "old\n");
        // Sets the write time a day back, so the two files are older than this run's files by time
        // as well as by name.
        fs::last_write_time(logs / old, fs::file_time_type::clock::now() - std::chrono::hours(24));
    }
    qc::test::WriteFileBytes(logs / "notes.txt", "not a trace file");
    ASSERT_TRUE(StartTrace("/P7.Dir=" + logs.string() + " /P7.Files=3 /P7.Roll=1kb"));
    // Each message is 3 + 1 + 90 = 94 characters. At most 10 of them fit into 1024 bytes, since 11
    // would need 1034, so 100 messages need at least 10 files. The check on the run's file list
    // relies on this.
    const std::string chunk(90, 'x');
    for (int i = 0; i < 100; ++i)
        QC_LOG_INFO("%03d %s", i, chunk.c_str()); // about 20 KB
    auto files = TraceFiles(logs);
    EXPECT_EQ(files.size(), 3u);
    for (const auto& f : files) {
        EXPECT_EQ(f.find("20200101"), std::string::npos) << "old files are deleted first: " << f;
        // A file has to be rolled before the line that would exceed the limit, not after it.
        EXPECT_LE(fs::file_size(f), 1024u);
    }
    // Clearing out old files must leave other files in the folder alone.
    EXPECT_TRUE(fs::exists(logs / "notes.txt"));
    // This list also names files that were already deleted: it holds 10 or more while only 3
    // remain on disk.
    auto run = GetTrace()->GetRunFiles();
    ASSERT_GE(run.size(), 10u);
    // The last message must be in the newest file, so rolling has not lost the end of the log.
    EXPECT_NE(qc::test::ReadFileBytes(run.back()).find("099 xxx"), std::string::npos);
    // Files are never renamed: the newest of this run is the last one made.
    EXPECT_EQ(files.back().substr(files.back().rfind('_')),
              run.back().substr(run.back().rfind('_')));
}

TEST_F(LoggingTest, TraceThatCannotOpenItsFolderFails) {
    fs::create_directories(logs.parent_path());
    // A regular file takes the folder's name, so no trace file can be opened below it, whatever
    // rights the test runs with.
    qc::test::WriteFileBytes(logs, "a file where the folder should be");
    std::string error;
    EXPECT_FALSE(StartTrace("/P7.Dir=" + logs.string() + " /P7.Files=5", &error));
    EXPECT_FALSE(error.empty());
    // A failed start must leave neither a trace object nor an installed sink behind.
    EXPECT_FALSE(GetTrace());
    EXPECT_FALSE(qc::log::HasSink());
}

TEST_F(LoggingTest, PlainLogLinesAreByteExact) {
    fs::path path = qc::test::TestRoot() / "Quillcut.log";
    qc::test::WriteFileBytes(path, "content of the previous run\r\n");
    ASSERT_TRUE(StartPlainLog(path.string()));
    auto log = GetPlainLog();
    ASSERT_TRUE(log->IsOpen());
    EXPECT_EQ(log->GetLevelMask(), -1);
    WriteLogLineA(log.get(), kLogLevelAll, "Init logging system: done");
    // A long message must come back whole, neither cut nor split.
    const std::string longMessage(10239, 'm');
    QC_LOG_TEXT(qc::log::Info, longMessage);
    QC_LOG_INFO("Открыть проект %d", 7);
    WriteLogLine(log.get(), kLogLevelAll, "bad \xff\xfe bytes");
    WriteLogLine(nullptr, -1, "no log at all"); // no object: nothing, no failure

    // Level -1 lines are flushed: the file holds them while still open.
    std::string bytes = qc::test::ReadFileBytes(path);
    auto lines = Lines(bytes, "\r\n");
    // The four lines are the three direct and front messages before the bad bytes, and the bad
    // bytes themselves; the call without a log adds none.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(AfterPrefix(lines[0]), "Init logging system: done");
    EXPECT_EQ(AfterPrefix(lines[1]), longMessage);
    EXPECT_EQ(AfterPrefix(lines[2]), "Открыть проект 7");
    // Each of the two invalid bytes becomes its own U+FFFD, which is three bytes in UTF-8.
    EXPECT_EQ(AfterPrefix(lines[3]), "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
    EXPECT_EQ(bytes.find("previous run"), std::string::npos); // truncated at start

    WriteLogLineA(log.get(), 1,
                  "no prefix"); // without 0x40000000: no date and time; not negative: no flush
    WriteLogLineA(log.get(), 0, "never"); // no level bit: nothing
    // The level 1 line may still sit in the stream's buffer, so it has to be flushed before the
    // file is read.
    log->Flush();
    bytes = qc::test::ReadFileBytes(path);
    // Eleven bytes are the nine characters of the text plus the two of the line end.
    EXPECT_EQ(bytes.substr(bytes.size() - 11), "no prefix\r\n");
    EXPECT_EQ(bytes.find("never"), std::string::npos);
}

TEST_F(LoggingTest, PlainLogInUseByAnotherWriterIsLeftAlone) {
    fs::path path = qc::test::TestRoot() / "Quillcut.log";
    // flock locks belong to the open file and not to the process, so two logs in one process
    // conflict just as two processes would.
    CPlainLog first(path.string());
    ASSERT_TRUE(first.IsOpen());
    first.WriteLine(-1, "first");
    CPlainLog second(path.string());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(second.GetOpenError().empty());
    second.WriteLine(-1, "second"); // skipped silently
    EXPECT_NE(qc::test::ReadFileBytes(path).find("first"), std::string::npos);
    EXPECT_EQ(qc::test::ReadFileBytes(path).find("second"), std::string::npos);

    CPlainLog noPath("");
    EXPECT_FALSE(noPath.IsOpen());
    // Opening the log creates a missing file but not a missing folder.
    CPlainLog badFolder((qc::test::TestRoot() / "missing" / "x.log").string());
    EXPECT_FALSE(badFolder.IsOpen());
}

// A log that could not be opened or written used to pass for one that was: the start says why a
// named file was not opened (a device, FIFO, socket or folder is never opened at all; a folder
// without the right to write), and a line that did not reach the file is kept as the write error.
TEST_F(LoggingTest, PlainLogSaysWhyItsFileWasNotWritten) {
    for (const auto& target :
         qc::test::MakeOddTargets((qc::test::TestRoot() / "odd").string(), "Quillcut.log")) {
        SCOPED_TRACE(target.label);
        std::string error;
        // The start still returns true because the log object exists; the failure shows only in
        // IsOpen and in the error text.
        ASSERT_TRUE(StartPlainLog(target.path, &error));
        EXPECT_FALSE(GetPlainLog()->IsOpen());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that allows more text after the reason.
        EXPECT_EQ(error.rfind(target.path + ": cannot write: not a regular file, not written", 0),
                  0u)
            << error;
        // StartPlainLog keeps an existing log and ignores the new path, so without this close the
        // next target would never be tried.
        CloseLogging();
        EXPECT_TRUE(qc::test::IsOddTargetIntact(target));
    }
    const fs::path locked = qc::test::TestRoot() / "locked";
    fs::create_directories(locked);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // The superuser is not held back by the folder's mode, so the open runs without privileges.
    // Result 1 means that the file opened, 2 that it failed for another reason, and 0 is the
    // expected refusal.
    EXPECT_EQ(qc::test::RunUnprivileged([&] {
                  CPlainLog log((locked / "x.log").string());
                  return log.IsOpen() ? 1 : log.GetOpenError() == "Permission denied" ? 0 : 2;
              }),
              0);
    // The preset text shows that a successful start leaves *error untouched.
    std::string error = "unchanged";
    ASSERT_TRUE(StartPlainLog((qc::test::TestRoot() / "fine.log").string(), &error));
    EXPECT_EQ(error, "unchanged");
    CloseLogging();

    // A file that may not grow: the flushed line fails, and so does the close.
    const fs::path small = qc::test::TestRoot() / "small.log";
    CPlainLog log(small.string());
    ASSERT_TRUE(log.IsOpen());
    log.WriteLine(-1, "fits");
    EXPECT_EQ(log.GetWriteError(), "");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    // Only the soft limit is lowered, so it can be raised again afterwards. The first line already
    // takes 21 prefix + 4 text + 2 line end = 27 bytes, so the next write starts beyond 16 and
    // fails at once.
    tight.rlim_cur = 16;
    // By default SIGXFSZ ends the process; when it is ignored, the write fails with an error
    // instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    log.WriteLine(-1, std::string(64, 'x'));
    // Results are stored now and checked after the limit is restored, because the limit applies to
    // every file the process writes, test output included.
    const std::string failed = log.GetWriteError();
    const bool closed = log.Close();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(failed, "File too large");
    EXPECT_FALSE(closed);
    EXPECT_EQ(log.GetWriteError(), "File too large");
}

TEST_F(LoggingTest, WriteLogIntoReachesBothSinksAsPlainText) {
    fs::path path = qc::test::TestRoot() / "Quillcut.log";
    ASSERT_TRUE(StartPlainLog(path.string()));
    ASSERT_TRUE(StartTrace("/P7.Dir=" + logs.string()));
    // The percent signs would be read as conversions if the text were used as a format; both sinks
    // must show them unchanged.
    WriteLogInto("100% done %s", "base/appbase/ApplicationBase.cpp", 12,
                 "CApplicationBase::WriteLogInto");
    QC_LOG_INFO("statement"); // statements go to the trace only
    EXPECT_NE(qc::test::ReadFileBytes(path).find("): 100% done %s\r\n"), std::string::npos);
    EXPECT_EQ(qc::test::ReadFileBytes(path).find("statement"), std::string::npos);
    std::string trace = qc::test::ReadFileBytes(TraceFiles(logs).at(0));
    EXPECT_NE(
        trace.find(
            "base/appbase/ApplicationBase.cpp:12 CApplicationBase::WriteLogInto: 100% done %s\n"),
        std::string::npos)
        << trace;
    EXPECT_NE(trace.find("statement"), std::string::npos);
}

// Statements racing with CloseLogging: no crash, no use of a closed sink, nothing written after the
// close.
static void RaceWithClose(const std::function<fs::path()>& start) {
    // The callback starts one sink and returns the file to watch, so the same race serves both
    // kinds of log.
    fs::path file = start();
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            SetThreadName("Writer_" + std::to_string(t));
            while (!stop.load()) {
                // The counter rises with each statement issued, whether or not a sink takes it, so
                // the wait after the close also comes to an end.
                QC_LOG_INFO("thread %d line %d", t, written.fetch_add(1));
            }
        });
    }
    // Waiting for 2000 statements makes sure that the threads are logging at full pace when the
    // close comes.
    while (written.load() < 2000)
        std::this_thread::yield();
    CloseLogging();
    // Taken right after the close returns; 2000 more statements must leave the size as it is.
    const auto sizeAtClose = fs::file_size(file);
    const int before = written.load();
    while (written.load() < before + 2000)
        std::this_thread::yield(); // keep logging after the close
    stop = true;
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(qc::log::HasSink());
    EXPECT_EQ(fs::file_size(file), sizeAtClose);
    // Lines are whole: every line ends where it should.
    std::string bytes = qc::test::ReadFileBytes(file);
    ASSERT_FALSE(bytes.empty());
    // Both formats end a line with this byte, the plain log after a carriage return, so a line cut
    // off by the close would show here.
    EXPECT_EQ(bytes.back(), '\n');
}

TEST_F(LoggingTest, EightThreadsThroughCloseLoggingWithTrace) {
    RaceWithClose([&] {
        EXPECT_TRUE(StartTrace("/P7.Dir=" + logs.string()));
        // The first trace file must exist before any statement is logged, as at(0) throws on an
        // empty list.
        return fs::path(TraceFiles(logs).at(0));
    });
}

TEST_F(LoggingTest, EightThreadsThroughCloseLoggingWithPlainLog) {
    RaceWithClose([&] {
        fs::path path = qc::test::TestRoot() / "Quillcut.log";
        // With no trace started, the router's second branch is the one under test.
        EXPECT_TRUE(StartPlainLog(path.string()));
        return path;
    });
}

} // namespace
