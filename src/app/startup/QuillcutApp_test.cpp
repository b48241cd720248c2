/*
 * Each application test runs the whole start-up routine under a headless window harness, with a
 * stub in place of the main window, and judges the run by its traces: log text, recorded dialogs,
 * crash reports, registry values and process-wide settings. The stub picks up the shared media
 * documents and the video object services during its modal run, because the test expects them to
 * be gone once InitInstance returns. The harness is built before the application object, and the
 * stub's factory is set before InitInstance. The last test drives the global services directly,
 * without an application object.
 */
#include "app/startup/QuillcutApp.h"

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "app/startup/GlobalServices.h"
#include "base/xmp/XMPHelper.h"
#include "model/filedesc/DstFileDesc.h"
#include "objects/video/VideoObject.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Ids.h"
#include "platform/registry/Registry.h"
#include "platform/window/headless/Harness.h"
#include "settings/opengl/AppOpenGL.h"
#include "settings/params/AppParams.h"
#include "ui/cursors/CursorSet.h"
#include "ui/icons/ProgramImages.h"

namespace qc::app {
namespace {

namespace fs = std::filesystem;

// Every log line of the run (the trace files of the logs folder).
std::string ReadLog(const std::string& folder) {
    std::string text;
    // The directory iterator has no fixed order, so with several trace files the order of lines
    // means something only within one file. A missing folder throws and so fails the test.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".trace")
            text += test::ReadFileBytes(entry.path());
    return text;
}

// Searching backwards from position 0 can match only at the start of the name, which makes this a
// prefix test.
bool HasCrashReport(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("crash-", 0) == 0)
            return true;
    return false;
}

// A main window that ends its run at once, or throws (after beginning its orderly close when
// asked).
class TestWindow : public base::IModalWindow {
public:
    TestWindow(CQuillcutApp& app, bool doThrow, bool orderly)
        : m_app(app), m_throw(doThrow), m_orderly(orderly) {}
    INT_PTR ShowModal() override {
        // The main window starts its services first thing.
        m_app.MakeMainWindowServices().initServices();
        // What the converter's destinations get while the main window runs.
        s_encoderSettings = GetEncoderSettingsDocument();
        s_globalConfig = GetGlobalMediaConfig();
        s_preReader = GetVideoObjectServices().PreReader;
        s_lowMemory = GetVideoObjectServices().LowMemoryThreshold;
        // The flag goes up before the throw, so a close has already begun when the exception
        // reaches the application.
        if (m_orderly)
            m_app.SetOrderlyCloseFlag();
        if (m_throw)
            throw std::runtime_error("main window failed");
        return 1;
    }

    // Static because the factory hands the window to the application and the test never holds it.
    // The references keep both documents alive after the run, so the test must reset them itself.
    static inline media::Ref<media::Object> s_encoderSettings, s_globalConfig;
    // Meant only for a null check after the run: nothing here keeps the service alive.
    static inline CFilePreRender* s_preReader = nullptr;
    static inline std::uint64_t s_lowMemory = 0;

private:
    CQuillcutApp& m_app;
    bool m_throw, m_orderly;
};

// The two flags are captured by value because the factory runs inside InitInstance, after this
// function has returned. The application is captured by reference and must outlive the factory,
// which it stores itself.
void UseTestWindow(CQuillcutApp& app, bool doThrow = false, bool orderly = false) {
    app.SetMainWindowFactory(
        [&app, doThrow, orderly] { return std::make_unique<TestWindow>(app, doThrow, orderly); });
}

// The log lines in this order (other lines may stand between them).
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    // Each search starts behind the previous match, so a text listed twice must occur twice. With
    // the log "b a" and the lines "a", "b", the first match ends at 3 and the search for "b" then
    // fails.
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = log.find(line, at);
        // A failed assertion leaves only this helper; the calling test goes on with its remaining
        // checks.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
        at = found + line.size();
    }
}

TEST(QuillcutApp, HealthyStartLogsItsStepsInOrderAndShutsDown) {
    wk::test::Harness harness;
    CQuillcutApp app({"quillcut"});
    UseTestWindow(app);
    EXPECT_EQ(app.InitInstance(), 0);
    // A zero is not a failure everywhere in this list: a healthy run logs no other instance, a
    // proxy manager result of 0, and 0x00000000 as the success code of the two media probes.
    ExpectInOrder(ReadLog(app.GetLogsFolder()),
                  {"Version = ", "CPU-02 SSE: ", "bAllowDwm = 0, pfnAlphaBlend = (nil)",
                   "InstanceAlreadyExists = 0", "InitProjectManager = 1", "InitGDIObjects = 1",
                   "Initialize = 1", "InitProxyManager = 0", "InitGlobalCache = 1",
                   "InitSliceProcessingThreads = ", "InitDrawingThreads = 1",
                   "Init IOCore = 0x00000000", "Init IMediaFileTemplate = 0x00000000",
                   "All inited = 1", "bUseScreenSaver = ", "bInitWindows = 1",
                   "CAppSettings::Done: start", "CAppSettings::Done: done"});
    EXPECT_TRUE(harness.ShownTasks().empty());
    EXPECT_FALSE(HasCrashReport(app.GetLogsFolder()));
    auto settings = media::Query<media::IPropertyBag>(TestWindow::s_encoderSettings);
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->GetBool("WithoutSeekApplySettings", 0, true));
    auto config = media::Query<media::IPropertyBag>(TestWindow::s_globalConfig);
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->Exists("UseHWInEncoder"));
    // The stub's references are still held here, so a null result shows that the shared slots were
    // emptied, not merely that the objects died.
    EXPECT_FALSE(GetEncoderSettingsDocument()); // handed back at shut-down
    EXPECT_FALSE(GetGlobalMediaConfig());
    // Video objects pre-read through the program's service while it runs, and not after.
    EXPECT_NE(TestWindow::s_preReader, nullptr);
    EXPECT_GT(TestWindow::s_lowMemory, 0u);
    EXPECT_EQ(GetVideoObjectServices().PreReader, nullptr);
    TestWindow::s_encoderSettings.Reset();
    TestWindow::s_globalConfig.Reset();
}

TEST(QuillcutApp, FailedStartShowsItsMessageAndStillShutsDown) {
    const std::string link = "Please connect with a support service or launch 'Caldor' "
                             "application located at:\nc:\\Program Files\\Common "
                             "Files\\Tolvane\\ActiveX\\Caldor";
    // Each case breaks one step. The last field tells whether the start got as far as the media
    // file probe: a failed IO core stops before it, while a failed media file is that probe
    // itself.
    struct Case {
        const char* what;
        std::function<void(CQuillcutApp&)> breakIt;
        std::string line, instruction, content;
        bool mediaFileProbed;
    };
    const Case cases[] = {
        {"IO core not registered",
         [](CQuillcutApp&) { media::RegisterClass(media::CLSID_IOCore, nullptr); },
         "Init IOCore = 0x80040154", "COM object not registered",
         "'zqmcore5' library not registered. Integration of application is corrupted. " + link,
         false},
        {"media file not registered",
         [](CQuillcutApp&) { media::RegisterClass(media::CLSID_MediaFile, nullptr); },
         "Init IMediaFileTemplate = 0x80040154", "COM object not registered",
         "'zqmmediafile5.dll' library not registered. Integration of application is corrupted. " +
             link,
         true},
        {"no projects manager",
         [](CQuillcutApp& app) {
             app.GetSettings().SetProjectsManagerFactory(
                 [] { return std::unique_ptr<settings::CProjectsManager>(); });
         },
         "InitProjectManager = 0", "",
         "Integration of application is corrupted. Please connect with a support service.", false},
    };
    // The media file class as the layer has it (a null factory would remove it for the tests
    // after this one).
    const media::ClassFactory mediaFile = media::FindClass(media::CLSID_MediaFile);
    ASSERT_TRUE(mediaFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ReadLog joins all trace files of the folder, so lines left by an earlier case could
        // satisfy the checks of this one.
        test::ResetTestEnvironment(c.what);
        {
            // The inner scope destroys the application and then the harness before the media
            // classes are registered again.
            wk::test::Harness harness;
            CQuillcutApp app({"quillcut"});
            UseTestWindow(app);
            c.breakIt(app);
            // The answer is queued before the start, because the error dialog is shown inside
            // InitInstance and the test gets no turn until that returns.
            harness.AnswerTask(wk::IDOK);
            app.InitInstance();
            const std::string log = ReadLog(app.GetLogsFolder());
            ExpectInOrder(log, {c.line, "All inited = 0", "CAppSettings::Done: start",
                                "CAppSettings::Done: done"});
            EXPECT_EQ(log.find("Init IMediaFileTemplate") != std::string::npos, c.mediaFileProbed);
            EXPECT_EQ(log.find("bInitWindows"), std::string::npos);
            // An assertion rather than an expectation, since the checks below index the first
            // dialog.
            ASSERT_EQ(harness.ShownTasks().size(), 1u);
            EXPECT_EQ(harness.ShownTasks()[0].title, "Error");
            EXPECT_EQ(harness.ShownTasks()[0].instruction, c.instruction);
            EXPECT_EQ(harness.ShownTasks()[0].content, c.content);
            EXPECT_EQ(harness.ShownTasks()[0].icon, wk::TD_ERROR_ICON);
        }
        // Done after every case, whichever class it broke, so that the next one starts with only
        // its own fault.
        media::RegisterClass(media::CLSID_MediaFile, mediaFile);
        media::RegisterMediaCoreObjects();
    }
}

TEST(QuillcutApp, MainWindowThatThrowsMakesACrashReportUnlessItWasClosing) {
    for (bool orderly : {true, false}) {
        SCOPED_TRACE(orderly ? "orderly close begun" : "no orderly close");
        test::ResetTestEnvironment(orderly ? "orderly" : "crash");
        wk::test::Harness harness;
        CQuillcutApp app({"quillcut"});
        UseTestWindow(app, true, orderly);
        // The exception must not leave InitInstance; the log is read afterwards to show that
        // shut-down still ran to its end.
        app.InitInstance();
        const std::string log = ReadLog(app.GetLogsFolder());
        EXPECT_NE(log.find(orderly ? "Process is terminated = 1" : "Process is terminated = 0"),
                  std::string::npos);
        EXPECT_NE(log.find("CAppSettings::Done: done"), std::string::npos);
        EXPECT_EQ(HasCrashReport(app.GetLogsFolder()), !orderly);
    }
}

// The user hive's UseHWProcessing and guard value before a start.
void PrepareOpenGLStart(bool guardSet) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tolvane\\Quillcut", 0, KEY_WRITE, &key,
                             nullptr),
              0);
    const DWORD on = 1;
    RegSetValueEx(key, "UseHWProcessing", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                  sizeof on);
    RegCloseKey(key);
    // Without guardSet the guard is not cleared, only left alone, so the caller must begin with an
    // environment that holds none.
    if (guardSet)
        settings::WriteInitOpenGLGuard(settings::kInitOpenGLStarting);
}

TEST(QuillcutApp, OpenGLStartGuard) {
    {
        // A start that never finished: no device this time, and the guard is left as it was.
        PrepareOpenGLStart(true);
        wk::test::Harness harness;
        CQuillcutApp app({"quillcut"});
        UseTestWindow(app);
        app.InitInstance();
        // The registry asks for hardware processing with 1, so the 0 here comes from the guard
        // overruling it for this run.
        EXPECT_EQ(settings::GetAppParams().UseHWProcessing, 0);
        EXPECT_EQ(app.GetSettings().GetOpenGL().GetGLDevice(), nullptr);
        EXPECT_EQ(settings::ReadInitOpenGLGuard(), settings::kInitOpenGLStarting);
    }
    test::ResetTestEnvironment("guard clear");
    {
        PrepareOpenGLStart(false);
        // The parameters are shared by the process. Starting from 0 proves that the 1 checked
        // below was set by this start.
        settings::GetAppParams().UseHWProcessing = 0;
        wk::test::Harness harness;
        CQuillcutApp app({"quillcut"});
        UseTestWindow(app);
        app.InitInstance();
        EXPECT_EQ(settings::GetAppParams().UseHWProcessing, 1);
        EXPECT_EQ(settings::ReadInitOpenGLGuard(), settings::kInitOpenGLFinished);
    }
}

TEST(GlobalServices, StartAndStopInOrder) {
    wk::test::Harness harness;
    StopGlobalServices(); // nothing created yet: only the other steps run
    StartGlobalServices(nullptr);
    EXPECT_TRUE(xmp::IsXmpAvailable());
    // Both must exist before the stop; otherwise the last two checks would hold without showing
    // that it takes them down.
    ui::CreateCursorSet();
    ui::GetProgramImageManager();
    StopGlobalServices();
    EXPECT_FALSE(xmp::IsXmpAvailable());
    EXPECT_EQ(ui::GetCursorSet(), nullptr);
    EXPECT_FALSE(ui::HasProgramImageManager());
}

} // namespace
} // namespace qc::app
