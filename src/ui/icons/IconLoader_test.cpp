/*
 * Runs the icon loaders from resource files on disk to the pictures they leave in an image
 * manager. Each fixture test writes its resources, sets the suffix, display scale or theme folders
 * it needs, loads, then asks the manager by command and width or calls a loader directly. The
 * resource store, the suffix and the theme folders are set through free or static functions and so
 * are shared by the whole process. The fixture resets the first two and the scale, while a test
 * that changes the theme folders puts them back at its own end.
 */
#include "ui/icons/IconLoader.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/resources/ResourceStore.h"
#include "base/tables/IconTables.h"
#include "platform/window/headless/Harness.h"
#include "ui/icons/ThemeIconNames.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// The id goes into the text, so comparing whole SVG strings tells which resource was loaded and
// that it came through unchanged.
std::string Svg(const std::string& id) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" id=")" + id +
           R"("><rect width="8" height="8"/></svg>)";
}

// A resource module in the test's folder.
struct IconFixture : ::testing::Test {
    wk::test::Harness h;
    fs::path root = test::TestRoot() / "install";
    // SetCurrent gets only the raw pointer, so the fixture has to keep the store alive for as long
    // as it is the current one.
    std::unique_ptr<resources::ResourceStore> store;
    wk::ImageManager m;

    void SetUp() override {
        fs::create_directories(root / "Resources");
        store = std::make_unique<resources::ResourceStore>(root.string() + "/");
        resources::ResourceStore::SetCurrent(store.get());
        // The suffix and the scale decide which resource is picked and how large a strip's
        // pictures become, so both start from a known value.
        SetIconThemeSuffix("");
        h.SetDpi(96);
    }
    void TearDown() override {
        // The store dies with the fixture after this, and the current pointer would dangle if it
        // were not cleared first.
        resources::ResourceStore::SetCurrent(nullptr);
        SetIconThemeSuffix("");
        h.SetDpi(96);
    }
    // A resource is the file Resources/type/name, with no extension added. Tests write files after
    // SetUp has made the store, so a lookup has to see what is in the folder at that moment.
    void Put(const std::string& type, const std::string& name, const std::string& bytes) {
        fs::create_directories(root / "Resources" / type);
        test::WriteFileBytes(root / "Resources" / type / name, bytes);
    }
    // A strip of `count` pictures of side x side, picture i filled with colour i + 1.
    void PutStrip(const std::string& name, int side, int count) {
        // The pictures lie side by side, and picture i begins at x = i * side. Their colours are
        // opaque with 40, 80 and 120 in the lowest byte, so one pixel tells which picture was cut
        // out. From the seventh on (7 * 40 = 280) the value runs into the next byte but stays
        // distinct.
        gfx::Image strip(side * count, side);
        for (int i = 0; i < count; ++i)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    strip.SetPixel(i * side + x, y, 0xFF000000u | std::uint32_t(i + 1) * 40);
        fs::create_directories(root / "Resources" / "PNG");
        // A failed ASSERT leaves only this helper: the test is marked as failed but goes on.
        ASSERT_TRUE(strip.SavePng((root / "Resources" / "PNG" / name).string()));
    }
    // Gives an empty string both when the command has no icon at that width and when the icon has
    // no normal picture, so one comparison covers either failure.
    std::string SvgOf(UINT command, int width = 32) {
        const wk::Icon* icon = m.GetImage(command, width);
        const auto* p = icon ? icon->Get(wk::ImageNormal) : nullptr;
        return p ? p->svg : std::string();
    }
};

TEST_F(IconFixture, ThemedNameFirstThenThePlainName) {
    Put("SVG", "PLAY", Svg("play"));
    Put("SVG", "STOP", Svg("stop"));
    Put("SVG", "STOP_LIGHT", Svg("stop-light"));
    // The last field tells a vector row (1, read from SVG) from a raster strip (0, read from PNG).
    // The row with a null name ends the table.
    const tables::IconTableRow table[] = {
        {"PLAY", {1}, 1, 1}, {"STOP", {2}, 1, 1}, {"MISSING", {3}, 1, 1}, {nullptr, {}, 0, 0}};
    // A raster picture of the command is replaced by the vector one.
    gfx::Image old(16, 16);
    // Command 1 starts with a 16 pixel raster icon, so the check below can see that loading a
    // vector picture takes it away.
    const UINT one = 1;
    m.SetIcons(old, &one, 1);
    SetIconThemeSuffix("_LIGHT");
    // A filter of 0 loads every row. PLAY has no _LIGHT resource and falls back to its plain name,
    // STOP has one and uses it, and MISSING adds nothing.
    LoadSvgIcons(&m, table, 0);
    EXPECT_EQ(SvgOf(1), Svg("play"));
    EXPECT_EQ(m.GetImage(1, 16), nullptr);
    EXPECT_EQ(SvgOf(2), Svg("stop-light"));
    EXPECT_EQ(m.GetImage(3, 32), nullptr);
    SetIconThemeSuffix("");
    // Loading again replaces the picture command 2 already has, which is how a change of look
    // reaches icons that were loaded before.
    LoadSvgIcons(&m, table, 0);
    EXPECT_EQ(SvgOf(2), Svg("stop"));
}

TEST_F(IconFixture, FilterReloadsOnlyRowsHoldingTheCommand) {
    Put("SVG", "A", Svg("a"));
    Put("SVG", "B", Svg("b"));
    PutStrip("STRIP", 16, 2);
    // Command 22313 is in two rows, one vector and one strip. In the last strip row kNoIconId uses
    // up a place without naming a command, so 22402 stands for the third picture, not the second.
    const tables::IconTableRow table[] = {{"A", {22313}, 1, 1},
                                          {"B", {22314}, 1, 1},
                                          {"STRIP", {22312, 22313}, 2, 0},
                                          {"STRIP", {22400, tables::kNoIconId, 22402}, 3, 0},
                                          {nullptr, {}, 0, 0}};
    LoadSvgIcons(&m, table, 22313);
    EXPECT_EQ(SvgOf(22313), Svg("a"));
    EXPECT_EQ(m.GetImage(22314, 32), nullptr);
    // A strip row is loaded whole once one of its ids matches, so 22312 gets its picture although
    // the filter named 22313.
    EXPECT_NE(m.GetImage(22312, 16), nullptr);
    // The strip's 16 pixel picture stands beside the 32 pixel vector one. The vector row comes
    // first in the table; the test above shows that a vector picture loaded later drops a raster
    // one.
    EXPECT_NE(m.GetImage(22313, 16), nullptr);
    EXPECT_EQ(m.GetImage(22400, 16), nullptr);
    LoadSvgIcons(&m, table, 0);
    EXPECT_NE(m.GetImage(22400, 16), nullptr);
    EXPECT_EQ(m.GetImage(22402, 16), nullptr); // the strip has two pictures only
}

TEST_F(IconFixture, ZippedAndBrokenSvgResources) {
    // The archive is stored under the type ZIP but asked for as SVG below, so the load succeeds
    // only through the fallback.
    Put("ZIP", "ZIPPED_ICON",
        test::ReadFileBytes(test::SourceDir() / "src/ui/icons/testdata/ZIPPED_ICON.zip"));
    Put("ZIP", "NOT_A_ZIP", "plain bytes");
    // Two ways to be unusable: this text breaks off inside its tag, while the next one is well
    // formed but its root element is not svg.
    Put("SVG", "BROKEN", "<svg width=\"16\"");
    Put("SVG", "HTML", "<html><body/></html>");
    EXPECT_TRUE(AddSvgIconToImageManager(&m, "SVG", "ZIPPED_ICON", 7, 32, wk::ImageNormal));
    EXPECT_NE(SvgOf(7).find("id=\"zipped\""), std::string::npos);
    // Only "SVG" falls back to a zipped resource.
    EXPECT_FALSE(AddSvgIconToImageManager(&m, "OTHER", "ZIPPED_ICON", 8, 32, wk::ImageNormal));
    for (const char* name : {"NOT_A_ZIP", "BROKEN", "HTML", "MISSING"})
        EXPECT_FALSE(AddSvgIconToImageManager(&m, "SVG", name, 9, 32, wk::ImageNormal)) << name;
    // A failed add must leave no empty icon behind, or the command would seem to have a picture.
    EXPECT_EQ(m.GetImage(9, 32), nullptr);

    EXPECT_EQ(LoadSvgIcon("MISSING", 24), nullptr);
    EXPECT_EQ(LoadSvgIcon("BROKEN", 24), nullptr);
    Put("SVG", "GOOD", Svg("good"));
    auto icon = LoadSvgIcon("GOOD", 24);
    ASSERT_NE(icon, nullptr);
    // The width is the one asked for, not the 16 written in the SVG.
    EXPECT_EQ(icon->GetWidth(), 24);
    EXPECT_TRUE(icon->IsVectorIcon());
}

TEST_F(IconFixture, StripsAreScaledToTheDisplay) {
    struct Case {
        int stripSide, dpi, margin, pictureSide;
    };
    // The wanted side is 16 less the margin on both sides, times dpi / 96: margin 3 at 96 dpi
    // gives 16 - 6 = 10, and margin 2 at 192 dpi gives (16 - 4) * 2 = 24. A strip whose side is
    // within 2 pixels of that keeps its own size.
    const Case cases[] = {
        {16, 96, 2, 12},  // resized to 12
        {16, 96, 3, 10},  // resized to 10
        {32, 192, 2, 24}, // resized to 24
        {13, 96, 2, 13},  // within 2 pixels of 12: as it is
        {16, 192, 2, 24}, // enlarged
    };
    const UINT ids[] = {500, 501, 502};
    for (const auto& c : cases) {
        // Without this a picture left by an earlier case could answer for the current one, as
        // three cases end at a side of 24 or 12.
        m.RemoveAll();
        PutStrip("STRIP", c.stripSide, 3);
        // The loader takes no scale as an argument, so it has to be set before the strip is
        // loaded.
        h.SetDpi(c.dpi);
        ASSERT_TRUE(LoadIconStrip(&m, "STRIP", ids, 3, c.margin, wk::ImageHot)) << c.stripSide;
        // Id 502 is the third in the list and must get the third picture, whose colour is (2 + 1)
        // * 40 = 120.
        const wk::Icon* icon = m.GetImage(502, c.pictureSide);
        ASSERT_NE(icon, nullptr) << c.stripSide << " at " << c.dpi;
        const gfx::Image& p = icon->Get(wk::ImageHot)->raster;
        EXPECT_EQ(p.Height(), c.pictureSide);
        // The third picture's colour survives the resize (its centre is away from the edges).
        EXPECT_EQ(p.GetPixel(c.pictureSide / 2, c.pictureSide / 2), 0xFF000000u | 120u);
    }
    EXPECT_FALSE(LoadIconStrip(&m, "MISSING", ids, 3, 2, wk::ImageNormal));
}

// A placeholder of a common command shows the installed theme's picture of its freedesktop name
// (light ink in the dark look); a picture of the program's own and a theme without the file keep
// what the resources hold.
TEST_F(IconFixture, ThemePicturesReplaceOnlyPlaceholders) {
    const fs::path theme = test::TestRoot() / "theme";
    fs::create_directories(theme / "scalable/actions");
    const std::string themed =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path fill="#2e3436" d="M1 1h8v8z"/></svg>)";
    test::WriteFileBytes(theme / "scalable/actions/edit-copy-symbolic.svg", themed);
    SetFreedesktopIconRoot(theme.string());
    // The class on the opening svg tag is what marks this as a placeholder; the drawing inside
    // plays no part.
    const std::string placeholder =
        R"(<svg xmlns="http://www.w3.org/2000/svg" class="placeholder" width="32" height="32"><rect width="8" height="8"/></svg>)";
    Put("SVG", "STANDARD_COPY", placeholder);
    Put("SVG", "STANDARD_COPY_BLACK", placeholder);
    Put("SVG", "STANDARD_CUT", placeholder); // the theme has no edit-cut
    Put("SVG", "STANDARD_PASTE", Svg("own"));
    ASSERT_TRUE(AddSvgIconToImageManager(&m, "SVG", "STANDARD_COPY", 600, 32, wk::ImageNormal));
    EXPECT_EQ(SvgOf(600), themed);
    ASSERT_TRUE(
        AddSvgIconToImageManager(&m, "SVG", "STANDARD_COPY_BLACK", 601, 32, wk::ImageNormal));
    // The _BLACK look is for dark ground, so the theme's dark ink #2e3436 is exchanged for
    // #eff0f1.
    EXPECT_NE(SvgOf(601).find("#eff0f1"), std::string::npos);
    ASSERT_TRUE(AddSvgIconToImageManager(&m, "SVG", "STANDARD_CUT", 602, 32, wk::ImageNormal));
    EXPECT_EQ(SvgOf(602), placeholder);
    ASSERT_TRUE(AddSvgIconToImageManager(&m, "SVG", "STANDARD_PASTE", 603, 32, wk::ImageNormal));
    EXPECT_EQ(SvgOf(603), Svg("own"));
    // A common picture the resources lack entirely comes from the theme too.
    test::WriteFileBytes(theme / "scalable/actions/document-open-symbolic.svg", themed);
    ASSERT_TRUE(
        AddSvgIconToImageManager(&m, "SVG", "PROJECT_OPENPROJECT", 605, 32, wk::ImageNormal));
    EXPECT_EQ(SvgOf(605), themed);
    EXPECT_FALSE(AddSvgIconToImageManager(&m, "SVG", "NO_SUCH_PICTURE", 606, 32, wk::ImageNormal));
    SetFreedesktopIconRoot("");
    // The theme's file is still on disk. The same resource now gives its placeholder, so a change
    // of root counts from the next load and the picture found for command 600 is not reused.
    ASSERT_TRUE(AddSvgIconToImageManager(&m, "SVG", "STANDARD_COPY", 604, 32, wk::ImageNormal));
    EXPECT_EQ(SvgOf(604), placeholder);
    // TearDown does not touch the theme folders, so without this the tests that follow would
    // search this test's folder.
    SetThemeIconRoots({"/usr/share/icons/breeze", "/usr/share/icons/Adwaita"});
}

// A theme of sized folders (the largest drawing first) whose elements take the colours of their
// scheme classes; the first theme that has the icon wins.
TEST_F(IconFixture, ThemeFoldersAndColourSchemes) {
    const fs::path first = test::TestRoot() / "first", second = test::TestRoot() / "second";
    // The three paths name their colour in three ways: a class with a fill attribute, a class with
    // a fill inside style, and currentColor with no class at all.
    const std::string scheme =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 22 22"><style type="text/css">)"
        R"(.ColorScheme-Text { color:#232629; } .ColorScheme-Highlight { color:#3daee9; })"
        R"(</style><path d="m3 3v16l16-8z" class="ColorScheme-Text" fill="currentColor"/>)"
        R"(<path d="m1 1h2v2z" class="ColorScheme-Highlight" style="fill:currentColor"/>)"
        R"(<path d="m5 5h2v2z" fill="currentColor"/></svg>)";
    for (const fs::path& folder :
         {first / "actions/22", first / "actions/16", second / "actions/32"})
        fs::create_directories(folder);
    test::WriteFileBytes(first / "actions/22/media-playback-start.svg", scheme);
    // A decoy: if the 16 folder were chosen over the 22 one, this empty drawing would fail the
    // colour checks below.
    test::WriteFileBytes(first / "actions/16/media-playback-start.svg", "<svg/>");
    test::WriteFileBytes(second / "actions/32/edit-undo.svg", Svg("undo"));
    SetThemeIconRoots({first.string(), second.string()});
    const auto play = ThemePicture("PLAYSCENE");
    ASSERT_TRUE(play);
    EXPECT_EQ(play->find("currentColor"), std::string::npos);
    EXPECT_NE(play->find(R"(class="ColorScheme-Text" fill="#232629")"), std::string::npos);
    EXPECT_NE(play->find("style=\"fill:#3daee9\""), std::string::npos);
    // An element without a scheme class takes the text colour, so no currentColor is left for a
    // renderer to resolve.
    EXPECT_NE(play->find(R"(<path d="m5 5h2v2z" fill="#232629"/>)"), std::string::npos);
    const auto dark = ThemePicture("PLAYSCENE_BLACK");
    ASSERT_TRUE(dark);
    EXPECT_EQ(dark->find("#232629"), std::string::npos);
    // The first theme has no undo icon, so the search goes on to the second. The drawing has no
    // scheme colours and comes back unchanged.
    EXPECT_EQ(ThemePicture("STANDARD_UNDO"), Svg("undo"));
    EXPECT_FALSE(ThemePicture("NO_SUCH_PICTURE"));
    EXPECT_FALSE(ThemePicture("STANDARD_REDO")); // no file in either theme
    SetThemeIconRoots({"/usr/share/icons/breeze", "/usr/share/icons/Adwaita"});
}

// A strip row whose strip the resources lack shows the theme's picture of its name for its first
// id (the zoom-to-screen button of the status bar once showed nothing).
TEST_F(IconFixture, AStripWithoutItsPictureTakesTheThemesForItsFirstId) {
    const fs::path theme = test::TestRoot() / "theme";
    fs::create_directories(theme / "actions/22");
    test::WriteFileBytes(theme / "actions/22/zoom-fit-best.svg", Svg("fit"));
    SetThemeIconRoots({theme.string()});
    const tables::IconTableRow table[] = {{"PNG_MENU_ZOOM", {34865, 170, 34866}, 3, 0},
                                          {"NO_SUCH_STRIP", {701}, 1, 0},
                                          {nullptr, {}, 0, 0}};
    LoadSvgIcons(&m, table, 0);
    // Asks for the nearest width because the test does not fix the one the theme's picture is
    // stored under.
    const wk::Icon* fit = m.GetNearestImage(34865, 16);
    ASSERT_NE(fit, nullptr);
    ASSERT_NE(fit->Get(wk::ImageNormal), nullptr);
    EXPECT_EQ(fit->Get(wk::ImageNormal)->svg, Svg("fit"));
    // A single theme picture cannot stand for three commands, so the other ids of the row stay
    // without one rather than show a wrong picture.
    EXPECT_EQ(m.GetNearestImage(170, 16), nullptr);
    EXPECT_EQ(m.GetNearestImage(701, 16), nullptr);
    SetThemeIconRoots({"/usr/share/icons/breeze", "/usr/share/icons/Adwaita"});
}

// Pictures of a strip by key: square pictures unless the key gives their width, fitted into a
// size on request; keys that name no picture give none.
TEST_F(IconFixture, StripPicturesByKey) {
    PutStrip("STRIP", 12, 3);
    // A key is name:index, with an optional :width. The strip is 36 x 12, so picture 1 covers x
    // from 12 to 23 and has the colour 80.
    const gfx::Image second = LoadStripPicture("STRIP:1");
    ASSERT_EQ(second.Width(), 12);
    EXPECT_EQ(second.GetPixel(6, 6), 0xFF000000u | 80u);
    const gfx::Image wide = LoadStripPicture("STRIP:0:18"); // two 18 x 12 pictures
    ASSERT_EQ(wide.Width(), 18);
    // Cut 18 wide, picture 0 reaches into the strip's second 12 pixel square, so x = 15 already
    // shows 80.
    EXPECT_EQ(wide.GetPixel(15, 6), 0xFF000000u | 80u);
    // The smaller ratio decides, which keeps the shape: 6 / 12 against 20 / 12 gives 6 x 6, not 6
    // x 20.
    const gfx::Image fitted = LoadStripPicture("STRIP:2", SIZE{6, 20});
    EXPECT_EQ(fitted.Width(), 6);
    EXPECT_EQ(fitted.Height(), 6);
    // Index 3 at width 12 and index 2 at width 18 both start at x = 36, just past the strip's end.
    // The others have a missing or unreadable index, a zero width, a negative index, an unknown or
    // absent name, or a part too many.
    for (const char* key : {"STRIP:3", "STRIP:2:18", "STRIP", "STRIP:", "STRIP:x", "STRIP:1:0",
                            "STRIP:-1", "MISSING:0", ":0", "STRIP:1:12:4"})
        EXPECT_TRUE(LoadStripPicture(key).IsNull()) << key;
}

TEST_F(IconFixture, CommandRowsByVariantAndTheChangingModeIcons) {
    Put("SVG", "PLAYSCENE", Svg("play"));
    Put("SVG", "PAUSESCENE", Svg("pause"));
    Put("SVG", "MUTEVOLUME", Svg("mute"));
    // Command 7023 has two rows that differ in the third field, the variant; a load takes only the
    // rows of the variant it is given.
    const CommandIconRow rows[] = {{"PLAYSCENE", 7023, 0, 1},
                                   {"PAUSESCENE", 7023, 1, 1},
                                   {"MUTEVOLUME", 7027, 0, 1},
                                   {nullptr, 0, 0, 0}};
    LoadSvgCommandIcons(&m, rows, 0, 0);
    EXPECT_EQ(SvgOf(7023), Svg("play"));
    EXPECT_EQ(SvgOf(7027), Svg("mute"));
    // Loads variant 1 for this one command, and its picture replaces the one variant 0 left there.
    LoadSvgIconsSized(&m, rows, 7023, 1);
    EXPECT_EQ(SvgOf(7023), Svg("pause"));

    PutStrip("PARAMCHANGINGTYPES16", 16, 21);
    PutStrip("PARAMCHANGINGTYPES32", 32, 21);
    Put("SVG", "PROPERTYLIST_RESET_LEFT", Svg("reset"));
    // Everything is removed and loaded again for each scale, so the second round cannot pass on
    // pictures from the first.
    for (int dpi : {96, 192}) {
        m.RemoveAll();
        h.SetDpi(dpi);
        LoadParamChangingModeIcons(&m);
        const int side = dpi == 96 ? 12 : 24;
        ASSERT_NE(m.GetImage(135, side), nullptr) << dpi;
        EXPECT_NE(m.GetImage(235, side)->Get(wk::ImageHot), nullptr);
        EXPECT_EQ(m.GetImage(235, side)->Get(wk::ImageNormal), nullptr); // no _DIS strip
        // The vector icon is found under width 16 at both scales, unlike the strip pictures, whose
        // width grows from 12 to 24.
        EXPECT_TRUE(m.GetImage(136, 16)->IsVectorIcon());
        EXPECT_NE(m.GetImage(236, 16)->Get(wk::ImageHot), nullptr);
        EXPECT_EQ(m.GetImage(137, 16), nullptr);
    }
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// Every icon chosen for a picture exists in the installed Breeze theme (a misspelt name would leave
// its command on the placeholder).
TEST(ThemeIconNames, EveryChosenIconIsInTheInstalledTheme) {
    if (!std::filesystem::exists("/usr/share/icons/breeze/index.theme"))
        GTEST_SKIP() << "the Breeze icon theme is not installed";
    // Breeze alone, so that Adwaita cannot supply a picture for a name Breeze does not have.
    SetThemeIconRoots({"/usr/share/icons/breeze"});
    // With an empty list the loop below would pass without checking anything.
    ASSERT_GT(ThemeIconNameCount(), 400);
    for (int i = 0; i < ThemeIconNameCount(); ++i) {
        const ThemeIconName& entry = ThemeIconNameAt(i);
        EXPECT_TRUE(ThemePicture(entry.resource)) << entry.resource << " -> " << entry.icon;
    }
    SetThemeIconRoots({"/usr/share/icons/breeze", "/usr/share/icons/Adwaita"});
}

} // namespace
} // namespace qc::ui
