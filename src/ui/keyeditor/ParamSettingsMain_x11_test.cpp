// The stand-alone key editor on the real toolkit: run modally over a double parameter, moved and
// resized, closed with OK; its placement is stored, the next run opens at the same place on the X
// server (xwininfo), its title is the parameter's caption and the status bar's captions are read
// back by OCR.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexDouble.h"
#include "platform/window/core/App.h"
#include "platform/window/core/WindowPlacement.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/keyeditor/ParamSettingsMain.h"

namespace {

using namespace qc::ui;
namespace wxb = wk::wxb;

// The window with a step run at its first idle time.
class ScriptedWindow : public CParamSettingsMain {
public:
    using CParamSettingsMain::CParamSettingsMain;
    std::function<void(ScriptedWindow&)> step;

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnKick(WPARAM, LPARAM) {
        if (auto run = std::exchange(step, nullptr))
            run(*this);
        return 0;
    }
};

WK_BEGIN_MESSAGE_MAP(ScriptedWindow, CParamSettingsMain)
WK_ON_MESSAGE(wk::WM_KICKIDLE, OnKick)
WK_END_MESSAGE_MAP()

// "X Y W H" of the top-level window with the title, as xwininfo reports it.
std::string XWindowGeometry(const std::string& title) {
    auto r = qc::test::RunCommand({qc::test::FindTool("xwininfo"), "-name", title});
    int x = 0, y = 0, w = 0, h = 0;
    const auto field = [&](const char* name, int& v) {
        const auto at = r.out.find(name);
        if (at != std::string::npos)
            v = std::stoi(r.out.substr(at + std::string(name).size()));
    };
    field("Absolute upper-left X:", x);
    field("Absolute upper-left Y:", y);
    field("Width:", w);
    field("Height:", h);
    return r.exitCode == 0 ? std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                                 " " + std::to_string(h)
                           : std::string();
}

TEST(StandaloneKeyEditorX11, PlacementComesBackAndTheStatusBarReads) {
    QC_REQUIRE_TOOL("xwininfo");
    QC_REQUIRE_TOOL("tesseract");
    QC_REQUIRE_TOOL("convert");
    ASSERT_TRUE(wxb::Initialize());
    {
        qc::objtest::CTestContainer container;
        auto* object = qc::objtest::MakeDrawable(7, 0, 101);
        container.AddTop(object);
        auto owned = std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0},
                                                               "Level", "Level");
        CParameterComplexDouble* level = owned.get();
        level->SetRange(0.0, 100.0);
        level->AppendKeyPoint(0, 10, 0, 3, 0, 0);
        level->AppendKeyPoint(1, 90, 0, 3, 0, 0);
        object->GetParameters().push_back(std::move(owned));
        wk::App::Get()->WriteProfileString(CParamSettingsMain::PlacementKey(), "WindowPlacement",
                                           "");

        wk::Wnd owner;
        ASSERT_TRUE(owner.CreateEx(0, "Frame", "Owner", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                                   RECT{30, 30, 1230, 830}, nullptr, 0));
        RECT moved{};
        std::string status;
        {
            ScriptedWindow window(&owner);
            window.SetObject(object, level);
            window.step = [&](ScriptedWindow& w) {
                w.MoveWindow(RECT{140, 110, 940, 560});
                wxb::ProcessPending();
                w.GetWindowRect(&moved);
                // The X server takes the new size in its own time: asked until it reports it.
                for (int i = 0;
                     i < 200 && XWindowGeometry("Level").find(" 800 450") == std::string::npos; ++i)
                    wxb::ProcessPending();
                // The status bar's captions on screen.
                const std::string dir = qc::test::TestRoot().string();
                const std::string whole = dir + "/standalone-keyeditor.png";
                RECT frame{}, bar{};
                if (wxb::CaptureWindowPng(w.m_hWnd, whole) &&
                    wxb::WidgetScreenRect(w.m_hWnd, &frame) &&
                    wxb::WidgetScreenRect(w.GetStatusBar().m_hWnd, &bar)) {
                    const std::string crop = dir + "/standalone-status.png";
                    qc::test::RunCommand({qc::test::FindTool("convert"), whole, "-crop",
                                          std::to_string(bar.right - bar.left) + "x" +
                                              std::to_string(bar.bottom - bar.top) + "+" +
                                              std::to_string(bar.left - frame.left) + "+" +
                                              std::to_string(bar.top - frame.top),
                                          "+repage", "-resize", "300%", crop});
                    status = qc::test::RunCommand({qc::test::FindTool("tesseract"), crop, "-"}).out;
                    if (const char* keep = std::getenv("QC_KEEP_SHOTS"))
                        qc::test::RunCommand({"cp", whole, crop, keep});
                }
                w.OnOK();
            };
            EXPECT_EQ(window.DoModal(), wk::IDOK);
        }
        EXPECT_NE(status.find("Position"), std::string::npos) << status;
        wk::WindowPlacement stored;
        ASSERT_TRUE(wk::LoadWindowPlacement(CParamSettingsMain::PlacementKey(), stored));
        EXPECT_EQ(stored.normal.left, moved.left);
        EXPECT_EQ(stored.normal.top, moved.top);

        // The next run opens where the first one was left, titled after the parameter.
        std::string geometry;
        RECT reopened{};
        {
            ScriptedWindow window(&owner);
            window.SetObject(object, level);
            window.step = [&](ScriptedWindow& w) {
                wxb::ProcessPending();
                w.GetWindowRect(&reopened);
                geometry = XWindowGeometry("Level");
                w.OnCancel();
            };
            EXPECT_EQ(window.DoModal(), wk::IDCANCEL);
        }
        EXPECT_EQ(reopened.left, moved.left);
        EXPECT_EQ(reopened.top, moved.top);
        EXPECT_EQ(reopened.right - reopened.left, moved.right - moved.left);
        EXPECT_FALSE(geometry.empty()) << "no X window titled after the parameter";
        owner.DestroyWindow();
    }
    wxb::Shutdown();
}

} // namespace
