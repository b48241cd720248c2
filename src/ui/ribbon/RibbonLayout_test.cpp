/*
 * Builds the ribbon from the program's string table and menus, then checks the resulting tree of
 * tabs, groups and controls by id, order, caption and visibility. Most tests go through Built,
 * which installs the menu loader when constructed and, in Build, adds a creation hook, fills the
 * input and runs BuildRibbonLayout. Whatever a test wants to vary, such as language texts or
 * refused controls, has to be in place before Build, because the hook and the text callbacks run
 * while the ribbon is being made. The narrow-screen test bypasses Built and calls the builder once
 * per row with its own input.
 */
#include "ui/ribbon/RibbonLayout.h"

#include <gtest/gtest.h>

#include <map>

#include "base/resources/ResourceStore.h"
#include "platform/window/core/Menu.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

// The ribbon as the program builds it: the program's string table and menu resources.
struct Built {
    wk::CommandBars bars;
    RibbonLayout layout;
    bool loadingApp = false, loadingAddObject = false;
    // Starts at -1, a value no ColorContext has, so a final 0 proves that the build itself reset
    // the context.
    int colorContext = -1;
    std::vector<int> contexts; // the colour context each group was built under
    std::map<std::string, std::string> language;
    // Read by the hook as each control is requested, so ids added after Build have no effect.
    std::vector<UINT> refuse; // controls whose creation fails

    explicit Built(std::map<std::string, std::string> lang = {}, bool menus = true)
        : language(std::move(lang)) {
        // Takes menus by value because the loader runs later, in Build, when the constructor's
        // parameter is gone. A null result stands for a menu that does not exist, which is how the
        // test without menus gets its condition.
        bars.SetMenuLoader([menus](UINT id) -> std::unique_ptr<wk::Menu> {
            auto m = menus ? LoadMenuResource(id) : std::nullopt;
            return m ? std::make_unique<wk::Menu>(std::move(*m)) : nullptr;
        });
    }
    void Build() {
        // Runs for each control the build asks for, so it can both refuse a control and sample the
        // colour context at that very moment. Reading colorContext after the build would show only
        // its last value.
        bars.SetCreateControlHook([this](wk::CreateControlRequest& r) {
            r.refused = std::find(refuse.begin(), refuse.end(), r.id) != refuse.end();
            // Ids 180 and 181 repeat across the style groups, so the context recorded here, not
            // the id, tells which group a picker was made for.
            if (r.type == wk::ControlSplitButtonPopup && (r.id == 180 || r.id == 181))
                contexts.push_back(colorContext);
        });
        RibbonFrameInput in;
        in.text = [](UINT id) { return resources::ResourceStore::Program().LoadString(id); };
        in.loadingAppMenu = &loadingApp;
        in.loadingAddObjectMenu = &loadingAddObject;
        in.colorContext = &colorContext;
        // Returns false for a key that is not in the map and leaves text untouched. With the
        // default empty map every lookup fails, so those tests see the ribbon without language
        // texts.
        in.languageText = [this](const char* key, std::string& text) {
            auto it = language.find(key);
            if (it == language.end())
                return false;
            text = it->second;
            return true;
        };
        BuildRibbonLayout(bars, in, layout);
    }
    // Valid only after Build, since layout.ribbon is null until then.
    wk::RibbonBar& R() { return *layout.ribbon; }
};

// A null bar gives an empty list, so a missing drop-down shows up as a failed comparison instead
// of a crash.
std::vector<UINT> Ids(const wk::CommandBar* bar) {
    std::vector<UINT> ids;
    for (int i = 0; bar && i < bar->GetControlCount(); ++i)
        ids.push_back(bar->GetControl(i)->GetID());
    return ids;
}

// The style groups must exist even while hidden, because the scene window shows them later through
// the pointers in RibbonGroups. The test therefore compares two lists: the full order and the
// visible part of it.
TEST(RibbonLayout, EditorShowsOnlyItsFixedGroupsAndColourContextsWalkToZero) {
    Built b;
    b.Build();
    wk::RibbonTab* editor = b.layout.tabs.editor;
    ASSERT_NE(editor, nullptr);
    std::vector<UINT> visible, all;
    for (int i = 0; i < editor->GetGroupCount(); ++i) {
        all.push_back(editor->GetGroup(i)->GetID());
        if (editor->GetGroup(i)->IsVisible())
            visible.push_back(editor->GetGroup(i)->GetID());
    }
    // Editing, tools and quick style; the six groups between the last two start hidden.
    EXPECT_EQ(visible, (std::vector<UINT>{22051, 22049, 22059}));
    EXPECT_EQ(all,
              (std::vector<UINT>{22051, 22049, 22054, 22055, 22053, 22056, 22048, 22057, 22059}));
    EXPECT_EQ(b.layout.groups.font->GetID(), 22056u);
    EXPECT_EQ(b.layout.groups.quickStyle->GetCaption(), "Choosing quick style");
    // Pen and brush pickers of the rectangle, ellipse, line, font and tooltip groups.
    EXPECT_EQ(b.contexts, (std::vector<int>{2, 2, 3, 3, 1, 5, 5}));
    // The build writes the context through the pointer in the input, so it has to be back at
    // ColorContextNone afterwards, or later pickers would be taken for those of the last group.
    EXPECT_EQ(b.colorContext, 0);
    EXPECT_FALSE(b.loadingApp);
    EXPECT_FALSE(b.loadingAddObject);
}

TEST(RibbonLayout, ViewTabHidesPanesManagerWhichStaysOnTheTabRow) {
    Built b;
    b.Build();
    const wk::RibbonTab* view = b.layout.tabs.view;
    for (UINT id : {ID_PROPERTIES, ID_PANES_MANAGER}) {
        ASSERT_NE(view->FindControl(id), nullptr) << id;
        EXPECT_FALSE(view->FindControl(id)->IsVisible()) << id;
    }
    const wk::BarControl* row = b.R().GetControl(0);
    EXPECT_EQ(row->GetID(), 22298u);
    EXPECT_TRUE(row->IsVisible());
    // The two ids are a pair of which exactly one may be visible, so the test compares their
    // visibility with each other and does not depend on which one it is.
    EXPECT_NE(b.R().FindControl(22310)->IsVisible(), b.R().FindControl(22311)->IsVisible());
    EXPECT_EQ(b.R().FindControl(22310)->GetCaption(), "Minimize the Ribbon");
    // The split button opens its menu: preview and play.
    const wk::BarControl* preview = b.layout.tabs.scenes->FindControl(22018);
    EXPECT_EQ(Ids(preview->GetCommandBar()), (std::vector<UINT>{22018, 22022}));
    EXPECT_EQ(b.layout.exportSceneCaption, "Export scene");
    EXPECT_EQ(b.layout.exportSceneTooltip, "Export scene and create output video file");
    EXPECT_EQ(b.layout.exportTabCaption, "Export project");
    // Emptied first, so the four ids below can come only from the reset and not from what the
    // build had put there.
    b.R().GetQuickAccessControls().RemoveAll();
    b.R().ResetQuickAccessControls();
    EXPECT_EQ(b.R().GetQuickAccessIds(), (std::vector<UINT>{22012, 22013, 22016, 22018}));
}

// The tab holds ten groups: 25004 first, 25008 last, and eight format groups in between. Those
// eight share the id 25006, so they can be told apart only by position or through exportFormats.
TEST(RibbonLayout, ExportTabHasOneFormatGroupPerDeviceInListOrder) {
    Built b;
    b.Build();
    const wk::RibbonTab* tab = b.layout.tabs.exportTab;
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->GetGroupCount(), 10);
    EXPECT_EQ(tab->GetGroup(0)->GetID(), 25004u);
    EXPECT_EQ(tab->GetGroup(9)->GetID(), 25008u);
    // Device numbers in the order of the list. Position and number are different indexes: for i =
    // 1 the group is at tab index 2, its pointer is in exportFormats[15] and its buttons come from
    // ExportDevices()[1].
    const int order[] = {0, 15, 3, 16, 1, 7, 10, 5};
    int mp4 = 0;
    for (int i = 0; i < 8; ++i) {
        const wk::RibbonGroup* g = tab->GetGroup(i + 1);
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(g->GetID(), 25006u);
        EXPECT_TRUE(g->IsVisible());
        EXPECT_TRUE(g->GetControlsCentering());
        EXPECT_EQ(b.layout.groups.exportFormats[size_t(order[i])], g);
        EXPECT_EQ(Ids(g), ExportDevices()[size_t(i)].formats);
        // Counts the MP4 button across the groups; the same command appears in five of the eight.
        for (UINT id : Ids(g))
            mp4 += id == ID_EXPORT_TO_MP4;
        EXPECT_EQ(g->GetControl(0)->GetStyle(), wk::ButtonIconAndCaptionBelow);
    }
    EXPECT_EQ(mp4, 5);
    // Number 2 is not among the devices in the list, so its slot keeps the null it was initialised
    // with. Code that indexes exportFormats by device number has to allow for that.
    EXPECT_EQ(b.layout.groups.exportFormats[2], nullptr);
    EXPECT_EQ(tab->GetGroup(1)->GetControl(0)->GetCaption(), "To MP4");

    const wk::RibbonTab* conversion = b.layout.tabs.conversion;
    EXPECT_FALSE(conversion->FindControl(25038)->IsVisible());
    EXPECT_FALSE(conversion->FindControl(25039)->IsVisible());
    EXPECT_TRUE(conversion->FindControl(25037)->IsVisible());
    EXPECT_EQ(conversion->FindControl(21015)->GetCaption(), "Files count: 00/00");
    EXPECT_EQ(conversion->FindControl(21019)->GetWidth(), 220);
    EXPECT_EQ(conversion->FindControl(21019)->GetType(), wk::ControlProgress);
    EXPECT_EQ(Ids(conversion->FindControl(25039)->GetCommandBar()),
              (std::vector<UINT>{33113, 33114}));
}

// The digit at the end of each key sets the position in the combo: Tracking.Mode1 becomes item 0
// and Tracking.Mode5 item 4.
TEST(RibbonLayout, TrackingCombosListTheLanguageTextsInKeyOrder) {
    std::map<std::string, std::string> lang;
    for (int i = 1; i <= 5; ++i) {
        lang["Tracking.Mode" + std::to_string(i)] = "M" + std::to_string(i);
        lang["Tracking.Pos" + std::to_string(i)] = "P" + std::to_string(i);
    }
    lang["Multicam.SetAngle"] = "Cam %d";
    Built b(lang);
    b.Build();
    const wk::BarControl* mode = b.layout.tabs.tracking->FindControl(22342);
    const wk::BarControl* pos = b.layout.tabs.tracking->FindControl(22344);
    ASSERT_EQ(mode->GetCount(), 5);
    ASSERT_EQ(pos->GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mode->GetListText(i), "M" + std::to_string(i + 1));
        EXPECT_EQ(pos->GetListText(i), "P" + std::to_string(i + 1));
    }
    // The camera number follows from the id: 22460 is camera 1 and 22479, 19 ids further, is
    // camera 20. The language text is a format whose %d takes that number.
    EXPECT_EQ(b.layout.tabs.multicam->FindControl(22460)->GetCaption(), "Cam 1");
    EXPECT_EQ(b.layout.tabs.multicam->FindControl(22479)->GetCaption(), "Cam 20");
    EXPECT_EQ(b.layout.tabs.multicam->GetGroup(0)->GetAllowReduce(), 3);
}

// Captions are compared as one list, so an entry that is missing, added or moved fails the test.
// The position matters further down too, where the cloud sub-menu is fetched as item 2.
TEST(RibbonLayout, ApplicationMenuHoldsTheFileMenuInOrder) {
    Built b;
    b.Build();
    const wk::BarControl* button = b.R().GetSystemButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetCaption(), "&File menu");
    const wk::CommandBar* menu = button->GetCommandBar();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> captions;
    for (int i = 0; i < menu->GetControlCount(); ++i)
        captions.push_back(menu->GetControl(i)->GetCaption());
    const std::vector<std::string> expected = {"New project",
                                               "Open project...",
                                               "Cloud",
                                               "Templates",
                                               "Close project",
                                               "Close all projects",
                                               "Save project",
                                               "Save project as...",
                                               "Pack project...",
                                               "Scenes",
                                               "Edit",
                                               "View",
                                               "Tools",
                                               "Preview objects",
                                               "Preview scene",
                                               "Export scene...",
                                               "Preview project",
                                               "Export project...",
                                               "About",
                                               "Recent Documents"};
    EXPECT_EQ(captions, expected);
    const wk::BarControl* recent = menu->FindControl(34772);
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->GetBeginGroup());
    EXPECT_TRUE(recent->GetWrap()); // a new column
    // Options and close are the buttons along the bottom.
    EXPECT_EQ(Ids(&b.R().GetSystemMenuButtons()), (std::vector<UINT>{34773, 57665}));
    EXPECT_EQ(b.R().GetSystemMenuButtons().GetControl(0)->GetCaption(), "Opt&ions...");
    // A lookup on the ribbon has to reach the bottom buttons as well, and must return the same
    // object rather than a copy.
    EXPECT_EQ(b.R().FindControl(57665), b.R().GetSystemMenuButtons().GetControl(1));
    // The cloud sub-menu keeps its commands.
    EXPECT_EQ(Ids(menu->GetControl(2)->GetCommandBar()),
              (std::vector<UINT>{22041, 22042, 22043, 22045}));
    // The "More tools..." popup shows a bold heading before its opacity slider.
    const wk::CommandBar* more = b.R().FindControl(24608)->GetCommandBar();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->GetControl(0)->GetType(), wk::ControlLabel);
    EXPECT_TRUE(more->GetControl(0)->IsDefaultItem());
    EXPECT_EQ(more->GetControl(0)->GetCaption(), "Opacity");
    EXPECT_EQ(more->GetControl(1)->GetID(), 26084u);
}

// A menu that cannot be loaded or a control that cannot be created costs only itself: the rest of
// the ribbon is still built and the first tab still selected.
TEST(RibbonLayout, MissingMenusAndRefusedControlsAreSkipped) {
    Built b({}, false);
    b.refuse = {22013, 22050, 25037};
    b.Build();
    EXPECT_EQ(b.R().GetSystemButton(), nullptr);
    // The button itself must still be there, as the call goes through the found pointer; only its
    // menu is absent.
    EXPECT_EQ(b.R().FindControl(22018)->GetCommandBar(), nullptr); // no drop-down
    // The refused 22013 drops out of the quick-access bar, and the other three keep their order.
    EXPECT_EQ(b.R().GetQuickAccessIds(), (std::vector<UINT>{22012, 22016, 22018}));
    EXPECT_EQ(b.layout.tabs.projects->FindControl(22013), nullptr);
    EXPECT_EQ(b.layout.tabs.conversion->FindControl(25037), nullptr);
    // The neighbour of the refused 25037 exists, so one failure does not end the group.
    EXPECT_NE(b.layout.tabs.conversion->FindControl(25038), nullptr);
    EXPECT_EQ(b.R().GetSelectedIndex(), 0);
}

TEST(RibbonLayout, NarrowScreensShortenCaptionsOfTheBuiltRibbon) {
    struct Row {
        int width, dpi;
        const char* effects;
        int combo;
    };
    // The limit applies to the width at 96 dpi: 2560 at 192 dpi counts as 2560 * 96 / 192 = 1280
    // and is narrow, while 1281 at 96 dpi is just too wide. A width of 0 gives the full captions.
    const Row rows[] = {{1280, 96, "FX", 80},
                        {2560, 192, "FX", 80},
                        {1281, 96, "Text effects", 140},
                        {0, 96, "Text effects", 140}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.width);
        wk::CommandBars bars;
        RibbonFrameInput narrow;
        narrow.text = [](UINT id) { return resources::ResourceStore::Program().LoadString(id); };
        narrow.screenWidth = r.width;
        narrow.dpi = r.dpi;
        // Answers for every key and on every row. The full captions on the wide rows are therefore
        // due to the width, not to short texts being unavailable.
        narrow.languageText = [](const char* key, std::string& text) {
            const std::string k = key;
            text = k == "Ribbon.TextEffectsShort" ? "FX" : k == "Ribbon.FauxBoldShort" ? "B" : "I";
            return true;
        };
        RibbonLayout layout;
        BuildRibbonLayout(bars, narrow, layout);
        EXPECT_EQ(layout.ribbon->FindControl(22128)->GetCaption(), r.effects);
        const bool isNarrow = std::string(r.effects) == "FX";
        EXPECT_EQ(layout.ribbon->FindControl(28020)->GetCaption(), isNarrow ? "B" : "Faux bold");
        EXPECT_EQ(layout.ribbon->FindControl(28010)->GetWidth(), r.combo);
    }
}

} // namespace
} // namespace qc::ui
