/*
 * Runs the application base against real folders, files and environment variables, most of them
 * below the test root. Each test builds its own CApplicationBase, drives it through its public
 * calls and then compares return values, folders or the bytes of the log files. What the
 * constructor reads, such as XDG_DATA_HOME or XDG_RUNTIME_DIR, must be set before the object is
 * built. Since the destructor closes the logging, a test that needs the closing lines or a second
 * object ends the first one in an inner scope.
 */
#include "base/appbase/ApplicationBase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "TestEnvironment.h"
#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "base/log/Logging.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace fs = std::filesystem;
using namespace qc::base;

namespace {
// The caller fills %s with its logs folder, so the trace files land below the test's own data
// folder.
const char* kConfig =
    "/P7.Dir=%s P7.On=0 /P7.Sink=FileBin /P7.Pool=32768 /P7.Files=5 /P7.Roll=50mb";

// The process id keeps the lock name distinct between test processes that run at once.
std::string MutexName() {
    return "QuillcutTest-" + std::to_string(::getpid());
}

// The logs folder as the start-up makes it.
std::string LogsFolder(CApplicationBase& app) {
    std::string folder;
    // A return of 0 means that folder now holds the install folder as fallback. The two product
    // subfolders are then left out and Logs lies directly below it.
    if (app.GetSpecialFolderPath(qc::fsutil::CSIDL_APPDATA, folder, TRUE)) {
        qc::fsutil::AppendSubfolder(folder, "Tolvane", true);
        qc::fsutil::AppendSubfolder(folder, "Quillcut", true);
    }
    qc::fsutil::AppendSubfolder(folder, "Logs", true);
    return folder;
}

// The application-data folder the tests expect, without the trailing slash that GetAppDataFolder
// adds.
fs::path Data() {
    return qc::test::TestRoot() / "data";
}

// A folder below the install folder (the test program's folder) that this test owns.
struct InstallScratch {
    fs::path path;
    // Only composes the path and creates nothing. The relative part is appended directly because
    // the install folder already ends in "/".
    explicit InstallScratch(const std::string& relative)
        : path(qc::fsutil::GetInstallFolder() + relative) {}
    // The error_code overload reports a failed removal in ec instead of throwing filesystem_error,
    // which would end the process if it left a destructor. It removes a single file as well as a
    // folder tree, and a missing path is no error.
    ~InstallScratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A main window without a user interface: its run either returns 42 at once or throws, as the
// constructor argument chooses.
class Window : public IModalWindow {
public:
    explicit Window(bool fail) : m_fail(fail) {}
    INT_PTR ShowModal() override {
        if (m_fail)
            throw std::runtime_error("window failed");
        return 42;
    }

private:
    bool m_fail;
};
} // namespace

TEST(ApplicationBase, FoldersAndIdentity) {
    CApplicationBase app(MutexName(), "Quillcut");
    EXPECT_EQ(CApplicationBase::GetInstance(), &app);
    EXPECT_FALSE(app.InstanceExists());
    EXPECT_EQ(app.GetInstallFolder(), qc::fsutil::GetInstallFolder());
    EXPECT_EQ(app.GetExecutablePath(), qc::fsutil::GetExecutablePath());
    EXPECT_EQ(app.GetDriveRoot(), "/");
    EXPECT_EQ(app.GetInstallFolderLower(), qc::text::ToLower(app.GetInstallFolder()));
    EXPECT_EQ(app.GetCommonFilesFolder(), app.GetInstallFolder() + "Common/");
    EXPECT_TRUE(fs::is_directory(app.GetCommonFilesFolder()));
    EXPECT_EQ(app.GetAppDataFolder(), Data().string() + "/");
    EXPECT_TRUE(app.GetCommandLineText().empty());
    EXPECT_EQ(app.InitCom(0, TRUE, TRUE), TRUE);
    EXPECT_TRUE(app.IsComInitialized());
    EXPECT_EQ(app.InitMfc(nullptr), TRUE);
    EXPECT_EQ(app.GetRegistryRoot(), "Local AppWizard-Generated Applications");
    // A second call replaces the root that the null argument had set to the default.
    app.InitMfc("Tolvane");
    EXPECT_EQ(app.GetRegistryRoot(), "Tolvane");
}

TEST(ApplicationBase, ApplicationDataFolderMissingStaysEmpty) {
    // A regular file used as a parent folder makes creating "blocker/data" fail whatever rights
    // the test runs with. The variable is set before the object exists because the constructor
    // fixes the folders.
    qc::test::WriteFileBytes(qc::test::TestRoot() / "blocker", "x");
    ::setenv("XDG_DATA_HOME", (qc::test::TestRoot() / "blocker" / "data").c_str(), 1);
    CApplicationBase app(MutexName(), "Quillcut");
    EXPECT_EQ(app.GetAppDataFolder(), "");
}

TEST(ApplicationBase, GetSpecialFolderPathFallsBackToTheInstallFolder) {
    CApplicationBase app(MutexName(), "Quillcut");
    // A marker value: the later call without fallback must leave the string as it was, which an
    // empty start value could not show.
    std::string path = "unchanged";
    EXPECT_EQ(app.GetSpecialFolderPath(qc::fsutil::CSIDL_MYVIDEO, path, TRUE, "My Videos"), TRUE);
    EXPECT_EQ(path, qc::test::TestRoot().string() + "/Videos/");
    EXPECT_TRUE(fs::is_directory(path));

    const std::string sub = "qc-test-fallback-" + std::to_string(::getpid());
    // Declared before the call that creates the folder, so the folder is removed again even when
    // an assertion ends the test early.
    InstallScratch scratch(sub);
    // No shell folder is found for this id. The result stays FALSE although the fallback delivers
    // a usable path, so the return value tells where the path came from.
    EXPECT_EQ(app.GetSpecialFolderPath(0x7777, path, TRUE, sub.c_str()), FALSE);
    EXPECT_EQ(path, app.GetInstallFolder() + sub + "/");
    EXPECT_TRUE(fs::is_directory(path));
    path = "unchanged";
    EXPECT_EQ(app.GetSpecialFolderPath(0x7777, path, FALSE), FALSE);
    EXPECT_EQ(path, "unchanged");
    // Fallback without a subPath gives the bare install folder.
    EXPECT_EQ(app.GetSpecialFolderPath(0x7777, path, TRUE), FALSE);
    EXPECT_EQ(path, app.GetInstallFolder());
}

TEST(ApplicationBase, CurrentLanguageAndLocalizedText) {
    CApplicationBase app(MutexName(), "Quillcut");
    // For row 4 the short code and the upper code differ, "jp" against "JA", so mixing up the two
    // fields would show here.
    app.SetCurrentLanguage(4);
    EXPECT_EQ(app.GetLanguageCode(), "jp");
    EXPECT_EQ(app.GetLanguageUpperCode(), "JA");
    app.SetCurrentLanguage(2);
    EXPECT_EQ(app.GetLocalizedText("en=Open; de=Offnen"), "Offnen");
    app.SetCurrentLanguage(1);
    EXPECT_EQ(app.GetLocalizedText("en=Open; de=Offnen"),
              "Open"); // English when the language is missing
    EXPECT_EQ(app.GetLocalizedText("Open file"), "Open file"); // a plain text as it is
    // Russian is current and the text has neither a "ru=" nor an "en=" entry, so the whole text
    // comes back with its "de=" prefix.
    EXPECT_EQ(app.GetLocalizedText("de=Offnen"), "de=Offnen");
    // The last row of the table; the next number, 16, equals the language count and is already out
    // of range.
    app.SetCurrentLanguage(15);
    EXPECT_TRUE(app.IsRightToLeftLanguage());
    app.SetCurrentLanguage(16); // out of range: English
    EXPECT_EQ(app.GetLanguageCode(), "en");
    EXPECT_FALSE(app.IsRightToLeftLanguage());
}

TEST(ApplicationBase, LanguageResourcesFromStringTables) {
    CApplicationBase app(MutexName(), "Quillcut");
    const std::string sub = "qc-test-lang-" + std::to_string(::getpid());
    InstallScratch scratch("localizations/" + sub);
    fs::create_directories(scratch.path);
    // Found without regard to case: "Localizations/<sub>/russian.strings".
    qc::test::WriteFileBytes(scratch.path / "Russian.STRINGS",
                             "[Strings]\n100=Открыть\n101=Line one\\nLine two\nname=ignored\n");

    // Row 0 names no library and no locale, so the call succeeds without loading a table or
    // setting a locale.
    app.SetCurrentLanguage(0);
    EXPECT_EQ(app.LoadLanguageResources(sub.c_str()), TRUE);
    EXPECT_EQ(app.GetResourceModule(), ""); // English: the program's own texts
    EXPECT_EQ(app.GetLocaleName(), "");

    app.SetCurrentLanguage(1);
    EXPECT_EQ(app.LoadLanguageResources(sub.c_str()), TRUE);
    // The path carries the file's spelling on disk, not the lower-case name taken from the
    // language table.
    EXPECT_EQ(app.GetResourceModule(), (scratch.path / "Russian.STRINGS").string());
    EXPECT_EQ(app.LoadLocalizedString(100), "Открыть");
    // The table file holds a backslash followed by "n"; loading turns the pair into one line feed.
    EXPECT_EQ(app.LoadLocalizedString(101), "Line one\nLine two");
    EXPECT_EQ(app.LoadLocalizedString(102), "");
    // ru_RU.UTF-8 where the machine has it, else C.UTF-8.
    EXPECT_TRUE(app.GetLocaleName() == "ru_RU.UTF-8" || app.GetLocaleName() == "C.UTF-8")
        << app.GetLocaleName();

    // German has no table here: the Russian one stays, the locale is still set.
    app.SetCurrentLanguage(2);
    // TRUE does not mean that a table was loaded: the German file is missing here and the call
    // still succeeds.
    EXPECT_EQ(app.LoadLanguageResources(sub.c_str()), TRUE);
    EXPECT_EQ(app.LoadLocalizedString(100), "Открыть");
    EXPECT_FALSE(app.GetLocaleName().empty());

    // A file name given: that file, without further checks.
    qc::test::WriteFileBytes(scratch.path / "custom.strings", "[Strings]\n100=Custom\n");
    EXPECT_EQ(app.LoadLanguageResources(sub.c_str(), "custom.strings"), TRUE);
    EXPECT_EQ(app.LoadLocalizedString(100), "Custom");
}

TEST(ApplicationBase, StyleFiles) {
    CApplicationBase app(MutexName(), "Quillcut");
    fs::path dir = qc::test::TestRoot() / "Skins";
    // A folder whose name ends in a style extension; it must not appear in the list.
    fs::create_directories(dir / "dir.cjstyles");
    for (const char* n : {"b.cjstyles", "A.msstyles", "c.CJSTYLES", "x.txt"})
        qc::test::WriteFileBytes(dir / n, "x");
    const std::string folder = dir.string() + "/";
    app.EnumerateStyleFiles(folder);
    // The .cjstyles files come before the .msstyles files, so "A.msstyles" is last although its
    // name sorts first. The extension matches in either case, and "x.txt" is left out.
    EXPECT_EQ(app.GetStyleFiles(),
              (std::vector<std::string>{"b.cjstyles", "c.CJSTYLES", "A.msstyles"}));
    // The name is compared without regard to case; the index is the position in the list above.
    EXPECT_EQ(app.FindStyleIndex("C.cjstyles"), 1);
    EXPECT_EQ(app.FindStyleIndex("none.cjstyles"), -1);
    EXPECT_EQ(app.GetStyleFilePath(2), folder + "A.msstyles");
    EXPECT_EQ(app.GetStyleFilePath(3), folder + "b.cjstyles"); // out of range: the first
    EXPECT_EQ(app.GetStyleFilePath(-1), folder + "b.cjstyles");
    // A new enumeration replaces the old list and remembers the folder even when it does not
    // exist. With no files, GetStyleFilePath has no first entry to fall back on and returns the
    // folder alone.
    app.EnumerateStyleFiles(folder + "missing/");
    EXPECT_TRUE(app.GetStyleFiles().empty());
    EXPECT_EQ(app.GetStyleFilePath(0), folder + "missing/");
}

TEST(ApplicationBase, RunMainWindow) {
    CApplicationBase app(MutexName(), "Quillcut");
    // ShowModal never returns -1 here, so the value shows whether RunMainWindow wrote the result.
    INT_PTR result = -1;
    EXPECT_EQ(app.RunMainWindow(&result), FALSE);
    app.SetMainWindow(std::make_unique<Window>(false));
    EXPECT_EQ(app.RunMainWindow(&result), TRUE);
    EXPECT_EQ(result, 42);
    // Replaces the first window, which the application owned and which is destroyed by this
    // assignment.
    app.SetMainWindow(std::make_unique<Window>(true));
    result = -1;
    EXPECT_EQ(app.RunMainWindow(&result), FALSE); // the exception stays inside
    EXPECT_EQ(result, -1);
}

TEST(ApplicationBase, TraceInTheUsersLogsFolder) {
    {
        // The inner scope ends the object before the trace is read, because the "destroy ..."
        // lines checked below are written during destruction.
        CApplicationBase app(MutexName(), "Quillcut");
        std::string logs = LogsFolder(app);
        EXPECT_EQ(logs, Data().string() + "/Tolvane/Quillcut/Logs/");
        ASSERT_EQ(app.InitP7Log(qc::text::Format(kConfig, logs.c_str()), FALSE), TRUE);
        // The "%s" has no argument: if the text were used as a format, it would not come out
        // unchanged in the trace.
        app.WriteLogInto("plain text 100%s");
    } // the destructor closes the logging
    EXPECT_FALSE(qc::log::HasSink());
    std::vector<std::string> files;
    qc::fsutil::FindFilesByMask((Data() / "Tolvane" / "Quillcut" / "Logs").string(), "*.trace",
                                files);
    ASSERT_EQ(files.size(), 1u);
    std::string trace = qc::test::ReadFileBytes(files[0]);
    // The source line number is matched as \d+, so edits to ApplicationBase.cpp do not break the
    // test.
    EXPECT_TRUE(std::regex_search(
        trace, std::regex(R"(\n?.* 2 \[Main\] base/appbase/ApplicationBase\.cpp:\d+ )"
                          R"(CApplicationBase::InitP7Log: Init P7 logging system: done\n)")))
        << trace;
    EXPECT_NE(trace.find("CApplicationBase::WriteLogInto: plain text 100%s\n"), std::string::npos);
    EXPECT_NE(trace.find("destroy languages support: done"), std::string::npos);
    EXPECT_NE(trace.find("destroy product mutex: done"), std::string::npos);
    // InitLogging was not called, so no plain log may exist beside the trace.
    EXPECT_FALSE(fs::exists(Data() / "Tolvane" / "Quillcut" / "Quillcut.log"));
}

TEST(ApplicationBase, PlainLogWhenTheLogsFolderCannotBeMade) {
    fs::path quillcut = Data() / "Tolvane" / "Quillcut";
    fs::create_directories(quillcut);
    // A file named Logs blocks the folder, so the trace cannot start and the plain log has to
    // carry the lines.
    qc::test::WriteFileBytes(quillcut / "Logs", "a file in the way");
    // Text from an earlier run. The pattern below spans the file from its first byte to its last,
    // so it matches only if InitLogging starts the file anew.
    qc::test::WriteFileBytes(quillcut / "Quillcut.log", "last run\r\n");
    CApplicationBase app(MutexName(), "Quillcut");
    std::string logs = quillcut.string() + "/Logs/";
    EXPECT_EQ(app.InitP7Log(qc::text::Format(kConfig, logs.c_str()), FALSE), FALSE);
    // The folder name is given with a backslash, yet the log is found below Tolvane/Quillcut.
    EXPECT_EQ(app.InitLogging("Tolvane\\Quillcut"), TRUE);
    // No trace exists at this point, so the macro's line reaches the plain log alone, with its own
    // time stamp and a \r\n end.
    QC_LOG_INFO("Version = %i.%i.%i.%i", 1, 2, 3, 4);
    std::string bytes = qc::test::ReadFileBytes(quillcut / "Quillcut.log");
    EXPECT_TRUE(std::regex_search(
        bytes, std::regex(R"(^\(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\): Init logging system: done\r\n)"
                          R"(\(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\): Version = 1\.2\.3\.4\r\n$)")))
        << bytes;
}

TEST(ApplicationBase, PlainLogWithoutFolderOrFile) {
    {
        // This object must be gone before the second one is built: a process has one application
        // base, and both ask for the same lock name.
        CApplicationBase app(MutexName(), "Quillcut");
        EXPECT_EQ(app.InitLogging(nullptr), TRUE); // an object without a file: lines are skipped
        ASSERT_TRUE(qc::logging::GetPlainLog());
        EXPECT_FALSE(qc::logging::GetPlainLog()->IsOpen());
        QC_LOG_INFO("nowhere");
    }
    // Without an application-data folder the plain log lies in the install folder.
    qc::test::WriteFileBytes(qc::test::TestRoot() / "blocker", "x");
    ::setenv("XDG_DATA_HOME", (qc::test::TestRoot() / "blocker" / "data").c_str(), 1);
    // The application name becomes the log's file name. With the process id in it, the log in the
    // shared install folder belongs to this run alone.
    const std::string name = "QuillcutTest" + std::to_string(::getpid());
    // Declared before app and so destroyed after it: the log is closed before its file is removed.
    InstallScratch scratch(name + ".log");
    CApplicationBase app(MutexName(), name);
    EXPECT_EQ(app.InitLogging("Tolvane\\Quillcut"), TRUE);
    EXPECT_NE(qc::test::ReadFileBytes(scratch.path).find("Init logging system: done\r\n"),
              std::string::npos);
}

TEST(ApplicationBase, LockFailureOtherThanAnotherInstanceStartsAndIsLogged) {
    // XDG_RUNTIME_DIR points to a regular file, so the lock cannot be created there. This is a
    // failure of the lock itself, not a sign of another instance, and InstanceExists has to stay
    // false.
    qc::test::WriteFileBytes(qc::test::TestRoot() / "runfile", "x");
    ::setenv("XDG_RUNTIME_DIR", (qc::test::TestRoot() / "runfile").c_str(), 1);
    CApplicationBase app(MutexName(), "Quillcut");
    EXPECT_FALSE(app.InstanceExists());
    EXPECT_FALSE(app.GetProductLockError().empty());
    // The lock is tried in the constructor, before a log exists. The problem is therefore kept in
    // the object and written once InitLogging has opened the file.
    ASSERT_EQ(app.InitLogging("Tolvane\\Quillcut"), TRUE);
    std::string bytes = qc::test::ReadFileBytes(Data() / "Tolvane" / "Quillcut" / "Quillcut.log");
    EXPECT_NE(bytes.find("Product lock not taken, starting anyway: "), std::string::npos) << bytes;
}
