/*
 * Builds the whole ribbon from the program's own string and menu resources and reads back what the
 * gallery code put into it: item sets, drop-downs, sliders, ids and texts. Most tests prepare the
 * input of a Fixture, call Build, and then look up controls or sets by id in the fixture's command
 * bars. The galleries and the layout reach the fixture's flags, colour context and theme arrays
 * through pointers, so a change made after Build still reaches them. Expected counts, sizes and
 * ids are literals, so an edit of a menu, a string or a gallery table has to be matched here.
 */
#include "ui/ribbon/RibbonGalleries.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/objectkinds/ObjectKinds.h"
#include "base/resources/ResourceStore.h"
#include "platform/window/core/Menu.h"
#include "ui/commands/CommandIds.h"
#include "ui/ribbon/ColorGalleries.h"
#include "ui/ribbon/RibbonLayout.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

// The ribbon built with the program's strings and menus, its galleries and their hook.
struct Fixture {
    // The lambdas set in the constructor and in Build capture this, and the input holds pointers
    // to members, so a Fixture has to stay where it was made. A copy would keep reading the flags
    // and themes of the first one. The bars come first and are therefore destroyed last, after the
    // galleries and the layout that refer to them.
    wk::CommandBars bars;
    RibbonGalleries galleries;
    RibbonLayout layout;
    // While one of these is true, controls being added are treated as entries of the application
    // menu or of "Add object", which lets the hook replace their ids. They must be false again
    // before unrelated controls are added.
    bool loadingApp = false, loadingAddObject = false;
    int colorContext = 0;
    // One theme number per colour context, for pens, brushes and texts. All start at 0, so a
    // context with nothing stored shows theme 0; pen[3] = 5 gives context 3 theme 5.
    std::int32_t pen[10] = {}, brush[10] = {}, text[10] = {};
    // A kind that is absent and a kind with an empty project are different cases: the first is
    // handed over as null, the second as a project without scenes. Tests pick one by making an
    // entry or leaving it out.
    std::map<TemplateKind, TemplateProject> projects;
    RibbonGalleryInput in;

    Fixture() {
        // An id without a menu resource has to come back as null and not as an empty menu. A menu
        // that was found is moved to the heap, because the loader hands its ownership over in a
        // unique_ptr.
        bars.SetMenuLoader([](UINT id) -> std::unique_ptr<wk::Menu> {
            auto m = LoadMenuResource(id);
            return m ? std::make_unique<wk::Menu>(std::move(*m)) : nullptr;
        });
        in.text = [](unsigned id) { return resources::ResourceStore::Program().LoadString(id); };
        in.defaultPenThemes = pen, in.defaultBrushThemes = brush, in.defaultTextThemes = text;
        in.colorContext = &colorContext;
        in.loadingAppMenu = &loadingApp;
        in.loadingAddObjectMenu = &loadingAddObject;
        // Uses find and not operator[], which would add an empty project for each kind that is
        // asked for and so turn "missing" into "empty". The pointer stays good while other kinds
        // are added, since map nodes do not move.
        in.templates = [this](TemplateKind kind) -> const TemplateProject* {
            auto it = projects.find(kind);
            return it == projects.end() ? nullptr : &it->second;
        };
    }
    // Input and projects that Create reads must be filled before this call. Inside it the order
    // counts: the sets have to exist and the hook has to be installed before the layout adds its
    // first control, or gallery entries would be created as ordinary controls with nothing to
    // show.
    void Build() {
        galleries.Create(bars, in);
        bars.SetCreateControlHook(
            [this](wk::CreateControlRequest& r) { galleries.OnCreateControl(r); });
        RibbonFrameInput f;
        f.text = [](UINT id) { return resources::ResourceStore::Program().LoadString(id); };
        f.loadingAppMenu = &loadingApp;
        f.loadingAddObjectMenu = &loadingAddObject;
        f.colorContext = &colorContext;
        // The second of two contacts with the galleries. The create hook runs before a control
        // exists and may supply it; this one runs at the end of Builder::Add, when the control
        // already has its style, flags and width.
        f.controlAdded = [this](wk::CommandBar* bar, wk::BarControl* c) {
            galleries.OnControlAdded(bar, c);
        };
        BuildRibbonLayout(bars, f, layout);
    }
    wk::BarControl* Find(UINT id) { return bars.FindControl(id); }
};

// Labels are the headings that stand among the items of a set. The result holds one sort only, in
// set order, so a position in it is not an item index of the set.
std::vector<std::string> Captions(const wk::GalleryItems& set, bool labels) {
    std::vector<std::string> out;
    for (int i = 0; i < set.GetItemCount(); ++i)
        if (set.GetItem(i)->IsLabel() == labels)
            out.push_back(set.GetItem(i)->caption);
    return out;
}

// The preview holds w * h pixels of one colour: 8 by 4 gives 32. With the default sizes it stays
// empty, which stands for a scene whose picture could not be had and which shows the placeholder.
TemplateScene Scene(std::string title, int w = 0, int h = 0) {
    TemplateScene s;
    s.title = std::move(title);
    s.previewWidth = w, s.previewHeight = h;
    s.preview.assign(size_t(w) * size_t(h), 0xFF336699u);
    return s;
}

TEST(ColorGalleries, ShadesAndNames) {
    EXPECT_EQ(ShadeColor(0x000000, 5), 0x0D0D0Du); // lightness 0.05
    EXPECT_EQ(ShadeColor(0xFFFFFF, -5), 0xF2F2F2u);
    EXPECT_EQ(ShadeColor(0x4F81BD, 0), 0x4F81BDu);
    EXPECT_EQ(ThemeColorName(0, 5, 1), "Black, Text 1, Lighter 5%");
    EXPECT_EQ(ThemeColorName(0, 1, 0), "White, Background 1, Darker 5%");
    EXPECT_EQ(ThemeColorName(1, 1, 3), "Text 2, Lighter 80%");
    EXPECT_EQ(ThemeColorName(0, 0, 4), "Blue, Accent 1");

    wk::GalleryItems grid(1);
    AddThemeColorItems(grid, 0);
    // Six rows of ten columns, so item row * 10 is the first of its row. The top row is the
    // highest, and the rows at both ends of the shades are two higher than those between them.
    ASSERT_EQ(grid.GetItemCount(), 60);
    const int heights[6] = {17, 15, 13, 13, 13, 15};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(grid.GetItem(row * 10)->height, heights[row]) << row;
    // Items are appended to whatever the set holds, so a count that stays at 60 shows that an
    // unknown theme adds nothing.
    AddThemeColorItems(grid, 8); // no such theme
    EXPECT_EQ(grid.GetItemCount(), 60);
    wk::GalleryItems standard(2), background(3);
    AddStandardColorItems(standard);
    // The text source knows a single id. Item 0 takes that text, and item 1, for which it returns
    // an empty string, falls back to the built-in English name.
    AddBackgroundColorItems(
        background, [](unsigned id) { return id == 9926 ? std::string("Gelb") : std::string(); });
    EXPECT_EQ(standard.GetItemCount(), 10);
    EXPECT_EQ(standard.GetItem(0)->caption, "Dark Red");
    ASSERT_EQ(background.GetItemCount(), 15);
    EXPECT_EQ(background.GetItem(0)->tooltip, "Gelb");
    EXPECT_EQ(background.GetItem(1)->tooltip, "Bright Green");
}

TEST(RibbonGalleries, TheItemSetsOfTheTable) {
    Fixture f;
    // Empty projects are enough for sets 30 and 31 to be made. Without these entries both would be
    // null and the loop over the sets would stop the test.
    f.projects[TemplateKind::CurveLines] = {};
    f.projects[TemplateKind::FreeShapes] = {};
    f.Build();
    struct Row {
        // The index is the position in the gallery table, the id is the one the set is registered
        // under in the bars. A null firstLabel skips the check of the first item, as for the two
        // sets whose projects are empty here.
        int index;
        UINT id;
        SIZE size;
        const char* firstLabel;
    };
    // Every colour set shows swatches: a standard set at full-width rows showed one colour.
    const Row rows[] = {{0, 205, {17, 17}, "Office Colors Theme"},
                        {7, 212, {17, 17}, "Deluxe Colors Theme"},
                        {8, 203, {17, 17}, "Standard Colors"},
                        {9, 204, {17, 17}, "Background Colors"},
                        {10, 185, {17, 17}, "Office Colors Theme"},
                        {18, 183, {17, 17}, "Standard Colors"},
                        {21, 196, {17, 17}, "Grayscale Colors Theme"},
                        {29, 194, {17, 17}, "Background Colors"},
                        {30, 22258, {40, 40}, nullptr},
                        {31, 22257, {40, 40}, nullptr},
                        {32, 22200, {72, 56}, "Rectangle shape styles"},
                        {33, 22201, {72, 56}, "Ellipse shape styles"},
                        {34, 22220, {72, 56}, "Bottom tooltips"},
                        {35, 22260, {72, 68}, "Quick styles"},
                        {36, 25040, {72, 56}, "Media players and devices"},
                        {37, 22400, {81, 68}, "Templates"}};
    // Collects the ids to prove them distinct: two table rows with one id would leave this smaller
    // than the table. They would also share one item set, because Create returns the set that an
    // id already has.
    std::set<UINT> ids;
    for (int i = 0; i < kRibbonGallerySetCount; ++i) {
        ASSERT_NE(f.galleries.Set(i), nullptr) << i;
        EXPECT_EQ(f.galleries.Set(i)->GetID(), RibbonGalleries::SetId(i));
        EXPECT_EQ(f.bars.GetGalleryItems().Find(RibbonGalleries::SetId(i)), f.galleries.Set(i));
        ids.insert(RibbonGalleries::SetId(i));
    }
    EXPECT_EQ(ids.size(), size_t(kRibbonGallerySetCount));
    for (const Row& r : rows) {
        // Needs no null check, since the loop above ends the test at the first set that is null.
        const wk::GalleryItems* set = f.galleries.Set(r.index);
        EXPECT_EQ(set->GetID(), r.id);
        EXPECT_EQ(set->GetItemSize().cx, r.size.cx) << r.id;
        EXPECT_EQ(set->GetItemSize().cy, r.size.cy) << r.id;
        if (r.firstLabel) {
            ASSERT_GT(set->GetItemCount(), 0);
            EXPECT_TRUE(set->GetItem(0)->IsLabel()) << r.id;
            EXPECT_EQ(set->GetItem(0)->caption, r.firstLabel) << r.id;
        }
    }
    // Creating a set for an id that has one returns that set.
    EXPECT_EQ(f.bars.GetGalleryItems().Create(22200), f.galleries.Set(32));
}

// No project is entered, so each template lookup answers null. Sets 30 and 31 are then not made at
// all, whereas the quick styles set still exists and keeps its three headings with nothing under
// them.
TEST(RibbonGalleries, MissingTemplateProjectsLeaveSetsOrSections) {
    Fixture f;
    f.Build();
    EXPECT_EQ(f.galleries.Set(30), nullptr);
    EXPECT_EQ(f.galleries.Set(31), nullptr);
    const wk::GalleryItems* quick = f.galleries.Set(35);
    EXPECT_EQ(Captions(*quick, true),
              (std::vector<std::string>{"Quick styles", "Instagram's styles", "User's styles"}));
    EXPECT_TRUE(Captions(*quick, false).empty()); // no "Remove all effects" either
    // A gallery whose set is missing shows nothing.
    wk::Gallery* curves = wk::AsGallery(f.Find(22257));
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->GetItems(), nullptr);
}

// The rectangle and ellipse sets use some of the same item ids, so an id has a meaning only
// together with the gallery it was picked in. Code that maps an id to a style has to know the set.
TEST(RibbonGalleries, ShapeStylesAndTheirOverlappingIds) {
    Fixture f;
    f.Build();
    struct Row {
        int index, items, labels;
    } rows[] = {{32, 6, 2}, {33, 3, 1}, {34, 13, 5}};
    for (const Row& r : rows) {
        const wk::GalleryItems& set = *f.galleries.Set(r.index);
        EXPECT_EQ(Captions(set, false).size(), size_t(r.items)) << r.index;
        EXPECT_EQ(Captions(set, true).size(), size_t(r.labels)) << r.index;
        for (int i = 0; i < set.GetItemCount(); ++i)
            if (!set.GetItem(i)->IsLabel()) {
                EXPECT_EQ(set.GetItem(i)->description, set.GetItem(i)->caption);
            }
    }
    // 22203 names a rectangle in one gallery and an ellipse in the other.
    wk::Gallery* rect = wk::AsGallery(f.Find(22200));
    wk::Gallery* ellipse = wk::AsGallery(f.Find(22201));
    ASSERT_TRUE(rect && ellipse);
    // FindItem turns an id into a position, or -1 when the set lacks it, and GetItem takes
    // positions. Passing 22203 straight to GetItem would not find the item.
    const auto* r = rect->GetItems()->GetItem(rect->GetItems()->FindItem(22203));
    const auto* e = ellipse->GetItems()->GetItem(ellipse->GetItems()->FindItem(22203));
    EXPECT_EQ(r->caption, "Rectangle with borders");
    EXPECT_EQ(e->caption, "Ellipse with borders");
    // The inline gallery's drop-down holds the bigger gallery of the same set.
    EXPECT_EQ(rect->GetControlSize().cy, 60);
    ASSERT_NE(rect->GetCommandBar(), nullptr);
    // The drop-down's gallery has the same id as the inline one, so it is searched for in the
    // popup bar and not in all bars. Items are 56 high: the inline height of 60 has room for one
    // row, and 168 is three rows.
    wk::Gallery* big = wk::AsGallery(rect->GetCommandBar()->FindControl(22200));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetItems(), rect->GetItems());
    EXPECT_EQ(big->GetControlSize().cy, 168);
    // Selection goes by position and not by id. Position 0 is the heading "Rectangle shape
    // styles", which must be refused.
    EXPECT_TRUE(rect->SetSelectedItem(3));
    EXPECT_FALSE(rect->SetSelectedItem(0)); // a label
}

TEST(RibbonGalleries, ColorPickersAndOpacity) {
    Fixture f;
    f.Build();
    // Pen and brush pickers of the style groups have no opacity; text pickers have it headed bold.
    for (UINT id : {180u, 181u}) {
        wk::BarControl* picker = f.Find(id);
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(picker->GetCommandBar(), nullptr) << id;
        // Sliders with these two ids do exist elsewhere, under pickers 220 and 224 below, so the
        // search is confined to this picker's own popup.
        EXPECT_EQ(picker->GetCommandBar()->FindControl(id == 180 ? 34961 : 34962), nullptr) << id;
    }
    const struct { UINT picker, opacity; } kept[] = {{182, 34963}, {220, 34961}, {224, 34962}};
    for (const auto& k : kept) {
        wk::BarControl* picker = f.Find(k.picker);
        ASSERT_NE(picker, nullptr);
        wk::CommandBar* popup = picker->GetCommandBar();
        ASSERT_NE(popup, nullptr) << k.picker;
        int at = -1;
        for (int i = 0; i < popup->GetControlCount(); ++i)
            if (popup->GetControl(i)->GetID() == k.opacity)
                at = i;
        // Covers two failures at once: at stays -1 if the slider is missing, and 0 would mean that
        // no control stands before it, so that at - 1 below would be out of range.
        ASSERT_GT(at, 0) << k.picker;
        const wk::BarControl* label = popup->GetControl(at - 1);
        EXPECT_EQ(label->GetType(), wk::ControlLabel);
        EXPECT_EQ(label->GetCaption(), "Opacity");
        EXPECT_TRUE(label->IsDefaultItem());
        const wk::BarControl* slider = popup->GetControl(at);
        EXPECT_EQ(slider->GetType(), wk::ControlSlider);
        EXPECT_EQ(slider->GetRangeMin(), 0);
        EXPECT_EQ(slider->GetRangeMax(), 255);
    }
}

TEST(RibbonGalleries, DefaultStyleGalleriesFollowTheContextsTheme) {
    // With nothing stored every "Default style" gallery shows theme 0.
    Fixture f;
    f.Build();
    for (UINT id : {180u, 181u, 182u}) {
        wk::CommandBar* popup = f.Find(id)->GetCommandBar();
        // The three galleries follow their pickers in order: 180 has 34890, 181 has 34891 and 182
        // has 34892.
        wk::Gallery* g = wk::AsGallery(popup->FindControl(34890 + (id - 180)));
        ASSERT_NE(g, nullptr) << id;
        ASSERT_NE(g->GetItems(), nullptr);
        EXPECT_EQ(g->GetItems()->GetItem(0)->caption, "Office Colors Theme");
        EXPECT_FALSE(g->GetShowScrollBar());
    }
    // A stored theme for the context the menu is converted under.
    Fixture g;
    // The theme and the context are set after Build, and the control added next still shows them.
    // They are thus read when a gallery is made, not when Create runs.
    g.Build();
    g.pen[3] = 5;
    g.colorContext = 3;
    wk::CommandBar bar(&g.bars, 0, "");
    // Asked for as a button, the control comes back as a gallery, because the hook answers this id
    // with one. Context 3 selects pen[3], which is 5, and that theme supplies the first heading.
    wk::Gallery* gallery = wk::AsGallery(bar.Add(wk::ControlButton, 34890));
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->GetItems()->GetItem(0)->caption, "Concourse Colors Theme");
}

TEST(RibbonGalleries, SlidersAndIdsMadeByTheHook) {
    Fixture f;
    f.Build();
    const struct {
        UINT id;
        int low, high;
    } sliders[] = {{26084, 0, 100}, {34961, 0, 255}, {34962, 0, 255},
                   {34963, 0, 255}, {35633, 0, 800}, {35643, 0, 200}};
    for (const auto& s : sliders) {
        // The hook is called directly with nothing but an id, so the id alone decides the slider
        // and its range. A true result means that the request was served and r.control is set.
        wk::CreateControlRequest r;
        r.id = s.id;
        ASSERT_TRUE(f.galleries.OnCreateControl(r)) << s.id;
        ASSERT_NE(r.control, nullptr);
        EXPECT_EQ(r.control->GetType(), wk::ControlSlider);
        EXPECT_EQ(r.control->GetRangeMin(), s.low);
        EXPECT_EQ(r.control->GetRangeMax(), s.high) << s.id;
    }
    // The multicam pane sees every request first.
    std::vector<UINT> offered;
    // Records what it is offered and claims a single id by returning true. It has to be in the
    // input before withPane is created from it.
    f.in.paneHook = [&offered](wk::CreateControlRequest& r) {
        offered.push_back(r.id);
        return r.id == ID_THUMBNAILS_DURATION2;
    };
    RibbonGalleries withPane;
    // Runs over bars that already hold the item sets from Build. The bars' own hook still leads to
    // f.galleries, so withPane is asked by a direct call.
    withPane.Create(f.bars, f.in);
    wk::CreateControlRequest multicam;
    multicam.id = 35703;
    EXPECT_TRUE(withPane.OnCreateControl(multicam));
    EXPECT_EQ(offered, std::vector<UINT>{35703});
    // The application menu's third entry, a sub-menu, is "Cloud".
    wk::CommandBar appMenu(&f.bars, 0, "");
    // With the flag up, entries are told apart by their place in the menu. The two buttons only
    // bring the count to two, so the popup, added with id 0, lands third and receives 22046. Once
    // the flag is down, the fourth entry keeps the id it was given.
    f.loadingApp = true;
    appMenu.Add(wk::ControlButton, 1);
    appMenu.Add(wk::ControlButton, 2);
    wk::BarControl* cloud = appMenu.Add(wk::ControlPopup, 0, "Cloud");
    f.loadingApp = false;
    EXPECT_EQ(cloud->GetID(), 22046u);
    EXPECT_EQ(appMenu.Add(wk::ControlButton, 4)->GetID(), 4u);
}

TEST(RibbonGalleries, FontGalleries) {
    Fixture f;
    for (int i = 0; i < 10000; ++i)
        f.in.fontFamilies.push_back("Family " + std::to_string(i));
    f.in.fontFamilies.push_back("DejaVu Sans");
    // Recent names are matched to installed families without regard to case, and a name that is
    // not installed is dropped. Only one of these two is therefore listed.
    f.in.recentFonts = {"dejavu sans", "Gone Font"};
    f.Build();
    const wk::GalleryItems* sizes = f.bars.GetGalleryItems().Find(23102);
    ASSERT_NE(sizes, nullptr);
    const auto captions = Captions(*sizes, false);
    ASSERT_EQ(captions.size(), 30u);
    EXPECT_EQ(captions.front(), "8 pt");
    EXPECT_EQ(captions.back(), "1152 pt");
    EXPECT_EQ(f.Find(28011)->GetCount(), 30);

    const wk::GalleryItems* faces = f.bars.GetGalleryItems().Find(23100);
    ASSERT_NE(faces, nullptr);
    // A heading, one recent font, a second heading and 10001 families: 10000 numbered ones and
    // DejaVu Sans. The recent font is listed again among all fonts and not moved out of them.
    ASSERT_EQ(faces->GetItemCount(), 1 + 1 + 1 + 10001);
    EXPECT_EQ(faces->GetItem(0)->caption, "Recently Used Fonts");
    EXPECT_EQ(faces->GetItem(1)->id, 1);
    EXPECT_EQ(faces->GetItem(1)->data, "DejaVu Sans"); // the installed family's own spelling
    EXPECT_EQ(faces->GetItem(2)->caption, "All Fonts");
    EXPECT_EQ(faces->GetItem(3)->caption, "Family 0");
    EXPECT_EQ(faces->GetItemSize().cy, 26);
}

TEST(RibbonGalleries, ComboGalleries) {
    Fixture f;
    f.Build();
    const struct {
        UINT combo, items;
        int count;
    } rows[] = {{28051, 23117, 6}, {28070, 23118, 3}, {28044, 23107, 3}, {28492, 23119, 3}};
    for (const auto& r : rows) {
        wk::BarControl* combo = f.Find(r.combo);
        ASSERT_NE(combo, nullptr) << r.combo;
        // A combo without a drop-down gives null here instead of a crash, and the assertion below
        // then reports which combo it was.
        wk::Gallery* g = combo->GetCommandBar()
                             ? wk::AsGallery(combo->GetCommandBar()->FindControl(r.items))
                             : nullptr;
        ASSERT_NE(g, nullptr) << r.combo;
        EXPECT_EQ(GetComboGallery(combo), g);
        EXPECT_EQ(g->GetItems()->GetItemCount(), r.count);
        // The drop-down is three item heights taller than its items: 17 * 9 = 153 for six items
        // and 17 * 6 = 102 for three.
        EXPECT_EQ(g->GetControlSize().cy, 17 * (r.count + 3));
    }
    EXPECT_EQ(f.bars.GetGalleryItems().Find(23107)->GetItem(1)->caption, "Character");
    // Not a combo, or a combo whose drop-down holds no gallery first: none.
    EXPECT_EQ(GetComboGallery(f.Find(22200)), nullptr);
    EXPECT_EQ(GetComboGallery(nullptr), nullptr);
    wk::CommandBar* bar = f.bars.Add(9, "Plain");
    // The same combo serves for two cases: first it has no drop-down at all, then one whose first
    // entry is a button.
    wk::BarControl* plain = bar->Add(wk::ControlComboBox, 1);
    EXPECT_EQ(GetComboGallery(plain), nullptr);
    plain->CreatePopupBar()->Add(wk::ControlButton, 2);
    EXPECT_EQ(GetComboGallery(plain), nullptr);
}

TEST(RibbonGalleries, QuickStylesAndTheirRefresh) {
    Fixture f;
    f.projects[TemplateKind::QuickStyles].scenes = {Scene("Warm", 8, 4), Scene("Cold")};
    f.projects[TemplateKind::InstagramStyles].scenes = {Scene("Insta")};
    // A scene that is not present gets no item but keeps its number. User styles count from 20000,
    // so "Mine" at index 1 becomes 20001 and 20000 is left out.
    TemplateScene gone;
    gone.present = false;
    f.projects[TemplateKind::UserStyles].scenes = {gone, Scene("Mine", 2, 2)};
    f.Build();
    const wk::GalleryItems* quick = f.galleries.Set(35);
    std::vector<int> ids;
    for (int i = 0; i < quick->GetItemCount(); ++i)
        if (!quick->GetItem(i)->IsLabel())
            ids.push_back(quick->GetItem(i)->id);
    // Id 0 is "Remove all effects", the quick styles count from 1, the Instagram styles from 10000
    // and the user's from 20000.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 10000, 20001}));
    EXPECT_EQ(quick->GetItem(1)->caption, "Remove all effects");
    // Decoded previews get their own picture, the others the placeholder 1.
    EXPECT_EQ(quick->GetItem(quick->FindItem(1))->image, 2);
    EXPECT_EQ(quick->GetItem(quick->FindItem(2))->image, 1);
    const auto* picture = f.galleries.TemplatePicture(22260, 2);
    ASSERT_NE(picture, nullptr);
    // The 8 by 4 preview is brought to the picture size of the gallery, whatever its own size.
    EXPECT_EQ(picture->width, 51);
    EXPECT_EQ(picture->height, 36);

    TemplateProject edited;
    edited.scenes = {Scene("New 1", 3, 3), Scene("New 2")};
    // Only the user's project is passed, and the other two sections have to survive. The pointer
    // quick is used again afterwards, so the refresh must change the set in place and not replace
    // it.
    f.galleries.RefreshQuickStyleGallery(&edited);
    ids.clear();
    for (int i = 0; i < quick->GetItemCount(); ++i)
        if (!quick->GetItem(i)->IsLabel())
            ids.push_back(quick->GetItem(i)->id);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 10000, 20000, 20001}));
    EXPECT_NE(f.galleries.TemplatePicture(22260, 2), nullptr);
    // Picture numbers run one ahead of item ids. "New 1" is item 20000 with picture 20001; "New 2"
    // is item 20001 without a preview, so there is no picture 20002.
    EXPECT_NE(f.galleries.TemplatePicture(22260, 20001), nullptr);
    EXPECT_EQ(f.galleries.TemplatePicture(22260, 20002), nullptr);
    EXPECT_EQ(quick->GetItem(quick->FindItem(20001))->caption, "New 2");
}

TEST(RibbonGalleries, PresetAndDeviceTexts) {
    EXPECT_EQ(SplitPresetText("A").description, "A");
    EXPECT_EQ(SplitPresetText("A\nB").tooltip, "B");
    // Line breaks separate description, tooltip and caption, so a break inside a part is written
    // as <n> and converted after the split. A text of one part serves as the tooltip too.
    const ItemText d = SplitDeviceText("Long<n>more\nTitle\nCap");
    EXPECT_EQ(d.description, "Long\nmore");
    EXPECT_EQ(d.tooltip, "Title");
    EXPECT_EQ(d.caption, "Cap");
    EXPECT_EQ(SplitDeviceText("Only").tooltip, "Only");

    Fixture f;
    f.Build();
    const wk::GalleryItems* presets = f.galleries.Set(37);
    std::vector<int> ids, images;
    for (int i = 0; i < presets->GetItemCount(); ++i)
        if (!presets->GetItem(i)->IsLabel())
            ids.push_back(presets->GetItem(i)->id), images.push_back(presets->GetItem(i)->image);
    // The order is that of display, with 22409 before 22408. Image numbers follow this order and
    // not the ids, so 22409 has image 7 and 22408 has image 8.
    EXPECT_EQ(ids, (std::vector<int>{22401, 22402, 22403, 22404, 22405, 22406, 22407, 22409, 22408,
                                     22410}));
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(presets->Images().at(9), "PARAM_PRESETS_TELEMETRY");

    const wk::GalleryItems* devices = f.galleries.Set(36);
    ids.clear();
    for (int i = 0; i < devices->GetItemCount(); ++i)
        if (!devices->GetItem(i)->IsLabel())
            ids.push_back(devices->GetItem(i)->id);
    // Each id is 25150 plus a device number of ExportDevices, in the order of that list: 0, 15, 3,
    // 16, 1, 7, 10, 5. A device added or moved there has to be matched here.
    EXPECT_EQ(ids, (std::vector<int>{25150, 25165, 25153, 25166, 25151, 25157, 25160, 25155}));
    const wk::GalleryItem* pc = devices->GetItem(devices->FindItem(25150));
    EXPECT_EQ(pc->caption, "PC");
    EXPECT_EQ(pc->tooltip, "For PC");
    EXPECT_NE(pc->description.find(".\nChoosing"), std::string::npos);

    // A device without text gets no item.
    Fixture g;
    // Blanks one text and passes the others through. It is set before Build because the items are
    // made there. Item 25165, the web device, goes missing while its neighbour 25150 stays.
    g.in.text = [](unsigned id) {
        return id == ID_EXPORT_FOR_WEB ? std::string()
                                       : resources::ResourceStore::Program().LoadString(id);
    };
    g.Build();
    EXPECT_EQ(g.galleries.Set(36)->FindItem(25165), -1);
    EXPECT_NE(g.galleries.Set(36)->FindItem(25150), -1);
}

// Walks a bar's controls and their drop-downs.
void Walk(const wk::CommandBar* bar, const std::function<void(const wk::BarControl&)>& f) {
    // The test of bar ends the recursion: a control without a drop-down passes null, and the loop
    // does not start.
    for (int i = 0; bar && i < bar->GetControlCount(); ++i) {
        f(*bar->GetControl(i));
        Walk(bar->GetControl(i)->GetCommandBar(), f);
    }
}

TEST(RibbonGalleries, ObjectAndEffectMenus) {
    Fixture f;
    f.Build();
    wk::BarControl* add = f.Find(22070);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(add->GetCommandBar(), nullptr);
    std::map<std::string, UINT> popups;
    Walk(add->GetCommandBar(), [&popups](const wk::BarControl& c) {
        if (c.GetType() == wk::ControlPopup)
            popups[c.GetCaption()] = c.GetID();
    });
    // A caption that was not found reads as 0 through operator[], so a lost sub-menu fails the
    // comparison. If two popups share a caption, the one walked last counts.
    EXPECT_EQ(popups["Line"], ID_TOOLS_POPUP_LINE_CREATE);
    EXPECT_EQ(popups["Free shape"], ID_TOOLS_POPUP_FREESHAPE_CREATE);
    EXPECT_EQ(popups["Text"], ID_TOOLS_POPUP_TEXT_CREATE);
    EXPECT_EQ(popups["Chart"], ID_TOOLS_POPUP_CHART_CREATE);
    EXPECT_EQ(popups["Audio visualization"], ID_TOOLS_POPUP_AUDIOVISUALIZATION_CREATE);
    EXPECT_EQ(popups["Movement"], ID_TOOLS_POPUP_MOVE_CREATE);
    EXPECT_EQ(popups["Telemetry"], ID_GPX_POPUP);
    EXPECT_EQ(popups["From gallery"], UINT(-1)); // not one of the named sub-menus
    wk::BarControl* line = add->GetCommandBar()->FindControl(ID_TOOLS_POPUP_LINE_CREATE);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetCommandBar()->GetControl(0)->GetID(), 22154u);
    // The gallery entries became galleries.
    EXPECT_NE(wk::AsGallery(add->GetCommandBar()->FindControl(22257)), nullptr);
    EXPECT_NE(wk::AsGallery(add->GetCommandBar()->FindControl(22258)), nullptr);
    wk::BarControl* video = f.Find(ID_EDITOR_VIDEOEFFETCS);
    ASSERT_TRUE(video && video->GetCommandBar());
    EXPECT_NE(wk::AsGallery(video->GetCommandBar()->FindControl(22260)), nullptr);

    // A "Telemetry" sub-menu of another menu keeps its own id.
    wk::CommandBar other(&f.bars, 0, "");
    EXPECT_EQ(other.Add(wk::ControlPopup, 0, "Telemetry")->GetID(), 0u);

    // The effect menus load with their effect commands (that each adds a registered effect of the
    // menu's kind is checked beside the registrations, in ProgramKindTable_test).
    int effects = 0;
    for (UINT menuId : {ID_EDITOR_VIDEOEFFETCS, ID_EDITOR_AUDIOEFFETCS}) {
        auto menu = LoadMenuResource(menuId);
        ASSERT_TRUE(menu) << menuId;
        // A std::function, since the lambda has to call itself through the captured name.
        // Sub-menus are entered and not counted themselves.
        std::function<void(const wk::Menu&)> walk = [&](const wk::Menu& m) {
            for (int i = 0; i < m.GetMenuItemCount(); ++i) {
                if (const wk::Menu* sub = m.GetSubMenu(i)) {
                    walk(*sub);
                    continue;
                }
                // As in Windows menus, a separator has id 0 and an entry that opens a sub-menu has
                // 0xFFFFFFFF; neither counts as an effect.
                const UINT id = m.GetMenuItemID(i);
                // The gallery and the normalising dialog are no effects.
                if (id == 0 || id == 0xFFFFFFFF || id == ID_QUICKSTYLES_TOOL ||
                    id == ID_STANDARD_GAIN_NORMALIZEAUDIO)
                    continue;
                ++effects;
            }
        };
        walk(*menu);
    }
    EXPECT_GT(effects, 120);
    // The sub-menu resources carry the same entries as the sub-menus of "Add object".
    for (UINT id : {ID_TOOLS_POPUP_CHART_CREATE, ID_TOOLS_POPUP_TEXT_CREATE,
                    ID_TOOLS_POPUP_AUDIOVISUALIZATION_CREATE, ID_TOOLS_POPUP_MOVE_CREATE,
                    ID_TOOLS_POPUP_FREESHAPE_CREATE, ID_TOOLS_POPUP_LINE_CREATE, ID_GPX_POPUP}) {
        // The resource wraps its entries in one outer popup, so they are found in GetSubMenu(0).
        // The drop-down is turned back into a menu so that both sides are counted alike; only the
        // top level is compared.
        auto menu = LoadMenuResource(id);
        ASSERT_TRUE(menu && menu->GetSubMenu(0)) << id;
        const wk::BarControl* sub = add->GetCommandBar()->FindControl(id);
        ASSERT_NE(sub, nullptr) << id;
        EXPECT_EQ(menu->GetSubMenu(0)->GetMenuItemCount(),
                  sub->GetCommandBar()->ToMenu().GetMenuItemCount())
            << id;
    }
}

} // namespace
} // namespace qc::ui
