// The telemetry page on the real toolkit: a camera recording's settings captured from the screen
// and read back by OCR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"
#include "base/streams/MemoryStream.h"
#include "formats/telemetry/GpmfTestData.h"
#include "model/library/LibraryTestSupport.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/telemetry/GoproSettings.h"

namespace qc::ui {
namespace {

class NoPreview : public ITelemetryPreviewHost {
public:
    void UpdatePreview() override {}
};

TEST(GoproSettingsX11, CameraSettingsShowInTheGrid) {
    QC_REQUIRE_TOOL("tesseract");
    // The GTK settings file is written before Initialize, because GTK reads it as it starts. With
    // animations off, the capture can't catch a control halfway through a transition.
    const auto gtk = qc::test::TestRoot() / "config" / "gtk-3.0";
    std::filesystem::create_directories(gtk);
    std::ofstream(gtk / "settings.ini") << "[Settings]\ngtk-enable-animations=0\n";
    // The block below closes before Shutdown at the end, so the window, the page and the resource
    // are destroyed while the toolkit is still up.
    ASSERT_TRUE(wk::wxb::Initialize());
    {
        qc::libtest::UseTestDataFolder();
        qc::libtest::TestKinds kinds;
        qc::libtest::CTestProject project;
        project.Path = (qc::test::TestRoot() / "Film.vproj").string();
        auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
        auto resource = MyMem::TRefPtr<formats::CResourceTelemetry>::Adopt(
            new formats::CResourceTelemetry(library));
        IStreamPtr stream = MemoryStream::Create(gpmftest::GpsStream(3, 500, 4));
        ASSERT_TRUE(resource->LoadFromStream(stream.get(), "GX010123.gpmf"));

        wk::Wnd frame;
        ASSERT_TRUE(frame.CreateEx(0, "Frame", "Telemetry",
                                   wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE, RECT{40, 40, 600, 640},
                                   nullptr, 0));
        RECT client{};
        frame.GetClientRect(&client);
        CGoproSettings page;
        NoPreview preview;
        ASSERT_TRUE(page.Create(&frame, client));
        page.SetDialog(&preview);
        page.SetResource(resource, true);
        page.InitDuration(1, std::nullopt);
        page.FillGrid();
        page.GetGrid().ShowHelp(false);
        // The pending layout and paint work has to run before the capture, or the picture could
        // show a grid that isn't drawn yet.
        wk::wxb::ProcessPending();

        const std::string png = (qc::test::TestRoot() / "telemetry-page.png").string();
        ASSERT_TRUE(wk::wxb::CaptureWindowPng(frame, png));
        const auto big = (qc::test::TestRoot() / "big.png").string();
        // Doubling the picture gives the OCR larger letters than the small text of the grid.
        ASSERT_EQ(qc::test::RunCommand({"convert", png, "-resize", "200%", big}).exitCode, 0);
        // One thread: tesseract's worker threads crawl on a loaded machine.
        auto ocr = qc::test::RunCommand({"env", "OMP_THREAD_LIMIT=1", "tesseract", big, "-"});
        ASSERT_EQ(ocr.exitCode, 0) << ocr.err;
        std::string text = ocr.out;
        // Both sides are compared in lower case, so a capital misread as a small letter doesn't
        // matter. The lambda takes unsigned char because tolower is undefined for negative values.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        for (const char* caption : {"title", "gopro settings", "minimum velocity", "duration",
                                    "set first point position", "link to video"})
            EXPECT_NE(text.find(caption), std::string::npos) << caption << " in:\n" << ocr.out;
        // This absence means something because the captions found above show that the OCR did read
        // the page.
        EXPECT_EQ(text.find("data to show"), std::string::npos); // hidden for camera telemetry
    }
    wk::wxb::Shutdown();
}

} // namespace
} // namespace qc::ui
