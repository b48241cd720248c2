/*
 * Checks the ribbon frame by building it against in-memory bars, a small string table and a menu
 * made in code. Most of the checks go through Built, which runs the four building stages in the
 * order they need and records what the creation hook saw. The narrow-screen test makes its own
 * ribbon instead, as it needs particular controls in a group. Ids are often written as plain
 * numbers, so a changed constant shows up as a failure.
 */
#include "ui/ribbon/RibbonFrame.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/window/core/Menu.h"

namespace qc::ui {
namespace {

// Ids outside the table give an empty text, so the tests also run the stages with captions
// missing.
std::string Text(UINT id) {
    static const std::map<UINT, std::string> texts = {
        {22010, "Projects"},
        {22030, "Scenes"},
        {22019, "Export project and create output video file\nExport project"},
        {26064, "Object settings"},
        {22182, "Curve line"},
        {22012, "Create new project.\nNew project"},
    };
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
}

// The hook and the input hold the addresses of this object's members, so a Built has to stay where
// it was constructed.
struct Built {
    wk::CommandBars bars;
    RibbonTabs tabs;
    wk::RibbonBar* ribbon = nullptr;
    bool loading = false;
    bool loadingSeen = false;

    explicit Built(bool withMenu, bool rtl = false) {
        // Answers just for the application menu; without it the loader returns null, which is the
        // case where no application button appears.
        bars.SetMenuLoader([withMenu](UINT id) -> std::unique_ptr<wk::Menu> {
            if (!withMenu || id != kAppMenuId)
                return nullptr;
            wk::Menu file;
            file.AppendMenu(wk::MF_STRING, 22012, "&New project");
            auto m = std::make_unique<wk::Menu>();
            m->AppendPopup("&File menu", file);
            return m;
        });
        // The flag is down again once building ends, so the hook collects whether it was up during
        // the creation of at least one control.
        bars.SetCreateControlHook([this](wk::CreateControlRequest&) { loadingSeen |= loading; });
        RibbonFrameInput in;
        in.text = Text;
        in.rightToLeft = rtl;
        in.loadingAppMenu = &loading;
        ribbon = AddRibbonFrame(bars, in);
        AddRibbonTabs(*ribbon, in, tabs);
        AddTabRowAndQuickAccess(*ribbon, in);
        FinishRibbonFrame(*ribbon);
    }
};

TEST(RibbonFrame, TabsStartInTheirStatesAndOrder) {
    Built b(true);
    struct Row {
        UINT id;
        const char* caption; // null: not checked
        bool visible, enabled;
        int color;
        const char* context;
    };
    // One row per tab in the order of AddRibbonTabs. Colour 3 stands where that function sets
    // green, 4 where it sets red, and 0 where it sets none.
    const Row rows[] = {
        {22010, "Projects", true, true, 0, ""},
        {22030, "Scenes", true, true, 0, ""},
        {22120, nullptr, true, true, 0, ""},
        {22090, nullptr, true, true, 0, ""},
        {22050, nullptr, true, true, 0, ""},
        {22450, nullptr, false, true, 0, ""},
        {28489, nullptr, false, true, 3, "Object settings"},
        {0, "Curve line", false, true, 3, "Object settings"},
        {22318, nullptr, false, true, 3, ""},
        {22019, "Export project", false, false, 4, ""},
        {25007, nullptr, false, true, 4, ""},
        {22130, nullptr, true, true, 0, ""},
        {22300, nullptr, true, true, 3, ""},
    };
    // Asserted and not just expected, because the loop below indexes rows by the ribbon's own tab
    // count.
    ASSERT_EQ(b.ribbon->GetTabCount(), int(std::size(rows)));
    for (int i = 0; i < b.ribbon->GetTabCount(); ++i) {
        const Row& r = rows[i];
        const wk::RibbonTab* t = b.ribbon->GetTab(i);
        SCOPED_TRACE(r.id);
        EXPECT_EQ(t->GetID(), r.id);
        if (r.caption) {
            EXPECT_EQ(t->GetCaption(), r.caption);
        }
        EXPECT_EQ(t->IsVisible(), r.visible);
        EXPECT_EQ(t->GetEnabled(), r.enabled);
        EXPECT_EQ(t->GetContextColor(), r.color);
        EXPECT_EQ(t->GetContextCaption(), r.context);
    }
    EXPECT_EQ(b.ribbon->GetSelectedIndex(), 0);
    EXPECT_EQ(b.tabs.exportTab, b.ribbon->FindTab(22019));
    EXPECT_FALSE(b.ribbon->IsCustomizable());
    EXPECT_EQ(b.ribbon->GetMinimumVisibleWidth(), 0);
}

TEST(RibbonFrame, TabRowQuickAccessAndApplicationMenu) {
    Built b(true);
    for (UINT id : {kPanesManager, kExpandRibbon, kMinimizeRibbon, kOptions, kAbout}) {
        const wk::BarControl* c = b.ribbon->FindControl(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_TRUE(c->GetControlFlags() & wk::BarFlagRightAlign) << id;
    }
    // Compares the two with each other, so the test holds whether the ribbon starts minimised or
    // not.
    EXPECT_NE(b.ribbon->FindControl(kExpandRibbon)->IsVisible(),
              b.ribbon->FindControl(kMinimizeRibbon)->IsVisible());
    // Takes out the fourth control first, so the reset has something to restore and the list below
    // proves that the reset state was stored.
    b.ribbon->GetQuickAccessControls().Remove(3);
    b.ribbon->ResetQuickAccessControls();
    EXPECT_EQ(b.ribbon->GetQuickAccessIds(), (std::vector<UINT>{22012, 22013, 22016, 22018}));
    EXPECT_EQ(b.ribbon->GetQuickAccessControls().GetControl(0)->GetCaption(), "New project");

    ASSERT_NE(b.ribbon->GetSystemButton(), nullptr);
    EXPECT_EQ(b.ribbon->GetSystemButton()->GetID(), 22000u);
    EXPECT_EQ(b.ribbon->GetSystemButton()->GetCaption(), "&File menu");
    EXPECT_NE(b.bars.FindControl(22012), nullptr);
    EXPECT_TRUE(b.loadingSeen); // the hook saw the menu being loaded
    EXPECT_FALSE(b.loading);    // and the flag is back
}

TEST(RibbonFrame, NoApplicationButtonWithoutItsMenuAndMirroringFollowsTheLanguage) {
    Built plain(false);
    EXPECT_EQ(plain.ribbon->GetSystemButton(), nullptr);
    EXPECT_FALSE(plain.ribbon->IsRightToLeft());
    Built rtl(true, true);
    EXPECT_TRUE(rtl.ribbon->IsRightToLeft());
}

// Each row gives a screen, whether the language has the short texts, and the expected caption and
// combo width.
TEST(RibbonFrame, NarrowScreensTakeShortCaptionsAndNarrowFontCombos) {
    struct Row {
        int width, dpi;
        bool languageHasKeys;
        const char* effects;
        int comboWidth;
    };
    // The pairs sit on both sides of the limit: 1280 and 1281 at 96 DPI, 2560 and 2561 at 192.
    // Width 0 is unknown and counts as wide. With the language keys missing, a narrow screen still
    // narrows the combos but keeps the caption.
    const Row rows[] = {
        {1280, 96, true, "FX", 80},
        {2560, 192, true, "FX", 80},
        {1281, 96, true, "Text effects", 140},
        {0, 96, true, "Text effects", 140},
        {1280, 96, false, "Text effects", 80},
        {2561, 192, true, "Text effects", 140},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + "@" + std::to_string(r.dpi));
        wk::CommandBars bars;
        wk::RibbonBar* ribbon = bars.AddRibbonBar("The Ribbon");
        wk::RibbonGroup* g = ribbon->AddTab(kTabEditor)->AddGroup(1);
        // The faux italic control is left out, so the rule also meets an id that has no control on
        // the ribbon.
        g->Add(wk::ControlButton, 22128, "Text effects");
        g->Add(wk::ControlCheckBox, 28020, "Faux bold");
        for (UINT id : {ID_FONT, ID_FONT_STYLE, ID_FONT_WEIGHT})
            g->Add(wk::ControlComboBox, id);
        ApplyNarrowScreenRule(*ribbon, r.width, r.dpi, [&](const char* key, std::string& text) {
            if (!r.languageHasKeys)
                return false;
            text = std::string(key) == "Ribbon.TextEffectsShort" ? "FX" : "B";
            return true;
        });
        EXPECT_EQ(ribbon->FindControl(22128)->GetCaption(), r.effects);
        for (UINT id : {ID_FONT, ID_FONT_STYLE, ID_FONT_WEIGHT})
            EXPECT_EQ(ribbon->FindControl(id)->GetWidth(), r.comboWidth) << id;
    }
}

} // namespace
} // namespace qc::ui
