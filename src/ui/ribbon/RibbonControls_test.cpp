/*
 * Checks the ribbon's own controls at three levels: created by class name and run directly, built
 * into the full ribbon layout and clicked through a window, and, for the colour picker, measured
 * and counted for redraws. The fixture swaps the shared link services for recorders, so a test
 * reads what a click reached from one structure and no browser, mail program or updater starts. An
 * owner window records the commands it receives, which shows that links send none.
 */
#include "ui/ribbon/RibbonControls.h"

#include <gtest/gtest.h>

#include "base/resources/ResourceStore.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/headless/Harness.h"
#include "ui/ribbon/RibbonLayout.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

// The ribbon's owner: every command it hears.
class Owner : public wk::Wnd {
public:
    // Kept in order of arrival, so one comparison checks both which commands came and that no
    // others did.
    std::vector<UINT> commands;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnAny(UINT id) { commands.push_back(id); }
};
WK_BEGIN_MESSAGE_MAP(Owner, wk::Wnd)
WK_ON_COMMAND_RANGE(1, 0xFFFF, OnAny)
WK_END_MESSAGE_MAP()

// What the links reached.
struct Reached {
    // A list rather than a flag, so that an address opened twice would fail the comparison too.
    std::vector<std::string> opened;
    // Holds the argument of each call, so the tests see that the box was asked for its privacy
    // text.
    std::vector<bool> about;
    int mails = 0, updates = 0;
};

// The services are shared by the whole process and the recorders capture this fixture, so they
// must be set for each test and taken out again after it.
class RibbonControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRibbonControls();
        RibbonLinkServices s;
        s.siteAddress = "https://site.example/";
        s.privacyAddress = "https://site.example/privacy";
        s.gettingStartedAddress = "https://site.example/start";
        s.open = [this](const std::string& a) {
            reached.opened.push_back(a);
            return true;
        };
        s.showAbout = [this](bool privacy) { reached.about.push_back(privacy); };
        s.contactSupport = [this] { ++reached.mails; };
        s.runUpdater = [this] { ++reached.updates; };
        SetRibbonLinkServices(std::move(s));
    }
    // Passing a default set drops the callbacks that point into this fixture before it is
    // destroyed, and restores the default addresses.
    void TearDown() override { SetRibbonLinkServices({}); }
    Reached reached;
};

// Each case lists everything a click may reach, so a control that also ran another link's
// operation would fail.
TEST_F(RibbonControlsTest, EachLinkRunsItsOwnOperation) {
    wk::CommandBars bars;
    wk::CommandBar* bar = bars.Add(1, "Links");
    struct Case {
        const char* cls;
        int mode; // privacy mode, -1 none
        std::vector<std::string> opened;
        std::vector<bool> about;
        int mails, updates;
    };
    const Case cases[] = {
        {"CSiteControlHyperlink", -1, {"https://site.example/"}, {}, 0, 0},
        {"CLogoControlBitmap", -1, {"https://site.example/"}, {}, 0, 0},
        {"CPrivacyControlHyperlink", 0, {"https://site.example/privacy"}, {}, 0, 0},
        {"CPrivacyControlHyperlink", 1, {}, {true}, 0, 0},
        {"CPrivacyControlHyperlink", 2, {"https://site.example/start"}, {}, 0, 0},
        {"CPrivacyControlHyperlink", 3, {}, {}, 0, 0},
        {"CEmailControlHyperlink", -1, {}, {}, 1, 0},
        {"CUpdatesControlHyperlink", -1, {}, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.mode));
        // The recorders add up, so each case has to start from zero.
        reached = {};
        wk::BarControl* control = bar->AddByClass(c.cls, 22304, "Link");
        ASSERT_NE(control, nullptr);
        // Only the privacy control has a mode, so the -1 of the other cases is never passed on.
        // Mode 3 stands for the values that do nothing.
        if (auto* privacy = dynamic_cast<CPrivacyControlHyperlink*>(control))
            privacy->SetPrivacyMode(c.mode);
        // Every link handles its run itself: nothing would go to the owner.
        EXPECT_TRUE(control->OnExecute());
        EXPECT_EQ(reached.opened, c.opened);
        EXPECT_EQ(reached.about, c.about);
        EXPECT_EQ(reached.mails, c.mails);
        EXPECT_EQ(reached.updates, c.updates);
    }
    // Without an address nothing opens.
    RibbonLinkServices s = GetRibbonLinkServices();
    // The copy keeps the recording opener, so an empty list afterwards means that the missing
    // address stopped the call, not a missing opener.
    s.siteAddress.clear();
    SetRibbonLinkServices(s);
    reached = {};
    EXPECT_TRUE(bar->AddByClass("CSiteControlHyperlink", 22304, "Site")->OnExecute());
    EXPECT_TRUE(reached.opened.empty());
}

TEST_F(RibbonControlsTest, TheInformationGroupUsesTheLinkClassesAndSendsNoCommands) {
    wk::CommandBars bars;
    bars.SetMenuLoader([](UINT id) -> std::unique_ptr<wk::Menu> {
        auto m = LoadMenuResource(id);
        return m ? std::make_unique<wk::Menu>(std::move(*m)) : nullptr;
    });
    RibbonFrameInput in;
    in.text = [](UINT id) { return resources::ResourceStore::Program().LoadString(id); };
    RibbonLayout layout;
    BuildRibbonLayout(bars, in, layout);
    ASSERT_NE(layout.ribbon, nullptr);
    wk::RibbonBar& ribbon = *layout.ribbon;
    EXPECT_NE(dynamic_cast<CSiteControlHyperlink*>(ribbon.FindControl(22304)), nullptr);
    EXPECT_NE(dynamic_cast<CEmailControlHyperlink*>(ribbon.FindControl(22302)), nullptr);
    EXPECT_NE(dynamic_cast<CLogoControlBitmap*>(ribbon.FindControl(129)), nullptr);
    auto* howTo = dynamic_cast<CPrivacyControlHyperlink*>(ribbon.FindControl(22297));
    auto* policy = dynamic_cast<CPrivacyControlHyperlink*>(ribbon.FindControl(22299));
    ASSERT_NE(howTo, nullptr);
    ASSERT_NE(policy, nullptr);
    // The class starts in mode 0, so a 2 here must have been set while the layout was built.
    EXPECT_EQ(howTo->GetPrivacyMode(), 2);
    EXPECT_EQ(policy->GetPrivacyMode(), 0);
    EXPECT_EQ(ribbon.FindControl(22304)->GetCaption(), "Visit Tolvane Site");
    // The colour pickers are the program's colour buttons, with their menus' drop-downs.
    for (UINT id : {180u, 181u, 182u, 220u, 224u}) {
        SCOPED_TRACE(id);
        auto* picker = dynamic_cast<CControlPopupColorSVG*>(ribbon.FindControl(id));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->GetType(), wk::ControlSplitButtonPopup);
        if (id < 200) { // the others take theirs from the galleries' set-up
            EXPECT_NE(picker->GetCommandBar(), nullptr);
        }
        EXPECT_EQ(picker->GetClassName(), "CControlPopupColorSVG");
    }

    // Run through the ribbon window as a click: the page opens, the owner hears nothing.
    wk::test::Harness h;
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP, RECT{0, 0, 800, 600}, nullptr, 0));
    wk::RibbonWindow window;
    ASSERT_TRUE(window.Create(&ribbon, &owner));
    // The plain button is the counter-check: its command must arrive, which proves that the route
    // to the owner works and that the link's silence means something.
    wk::user::RibbonCommand(window.m_hWnd, policy);
    wk::user::RibbonCommand(window.m_hWnd, ribbon.FindControl(22303)); // a plain button
    // Handles what is still queued before the owner's list is read.
    h.Pump();
    EXPECT_EQ(owner.commands, std::vector<UINT>{22303});
    EXPECT_EQ(reached.opened, std::vector<std::string>{"https://site.example/privacy"});
    // The ribbon window goes first, while the owner it was created with still exists.
    window.DestroyWindow();
    owner.DestroyWindow();
}

TEST(ColorPicker, TheColourBarLiesUnderThePictureAndRedrawsOnChange) {
    wk::test::Harness h;
    struct Case {
        int dpi;
        bool large;
        int size;
        RECT bar;
    };
    // A large picture's bar is inset 4 on both sides and fills the bottom 4 rows: size 32 gives 4
    // to 28 across and 28 to 32 down. A small one starts 3 in, runs to the right edge and is 2
    // high with 1 row free below: size 16 gives 13 to 15 down. At 192 dpi all these distances
    // double. For size 6 the right edge would be 6 - 4 = 2, left of the left edge, so it is held
    // at 4.
    const Case cases[] = {
        {96, true, 32, RECT{4, 28, 28, 32}},  {96, false, 16, RECT{3, 13, 16, 15}},
        {192, true, 64, RECT{8, 56, 56, 64}}, {192, false, 32, RECT{6, 26, 32, 30}},
        {96, true, 6, RECT{4, 2, 4, 6}}, // a picture narrower than the insets: an empty bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + (c.large ? " large" : " small"));
        h.SetDpi(c.dpi);
        EXPECT_EQ(wk::PopupColorControl::ColorBarRect(c.large, c.size), c.bar);
    }
    h.SetDpi(96);
    wk::CommandBars bars;
    wk::CommandBar* bar = bars.Add(1, "Bar");
    // This test runs without the fixture, so it has to register the classes itself.
    RegisterRibbonControls();
    auto* picker =
        dynamic_cast<CControlPopupColorSVG*>(bar->AddOfClass("CControlPopupColorSVG", 0, 182));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetColor(), 0u);
    // Adding the control may already have caused redraws, so only the difference from here counts.
    const int redraws = bar->GetRedrawCount();
    // Red differs from the starting colour 0, so this first call is the one that must redraw.
    picker->SetColor(RGB(255, 0, 0));
    picker->SetColor(RGB(255, 0, 0)); // the same colour draws nothing new
    EXPECT_EQ(bar->GetRedrawCount(), redraws + 1);
    // A class that is not registered gives the plain control of the type.
    wk::BarControl* plain = bar->AddOfClass("NoSuchClass", wk::ControlButton, 7);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetType(), wk::ControlButton);
    // The empty class name tells this plain control from one made by a registered class.
    EXPECT_TRUE(plain->GetClassName().empty());
}

} // namespace
} // namespace qc::ui
