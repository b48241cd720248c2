#include "ui/icons/PictureCheck.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/resources/ResourceStore.h"
#include "platform/window/core/Theme.h"
#include "platform/window/headless/Harness.h"
#include "ui/icons/IconLoader.h"
#include "ui/icons/ProgramImages.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

const char* const kPlaceholder =
    R"(<svg xmlns="http://www.w3.org/2000/svg" class="placeholder" width="32" height="32"><rect width="8" height="8"/></svg>)";
const char* const kStrip =
    R"(<svg xmlns="http://www.w3.org/2000/svg" class="placeholder-strip" width="32" height="16" viewBox="0 0 64 32"><rect width="30" height="30"/></svg>)";
const char* const kRed =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect width="16" height="16" fill="#ff0000"/></svg>)";
const char* const kBlue =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect width="16" height="16" fill="#0000ff"/></svg>)";

// The program's resources with an install folder of the test's own, over a theme of the test's.
struct PictureFixture : ::testing::Test {
    wk::test::Harness h;
    fs::path root = test::TestRoot() / "install";
    fs::path theme = test::TestRoot() / "theme";
    std::unique_ptr<resources::ResourceStore> store;

    void SetUp() override {
        InstallProgramSvgRasterizer();
        fs::create_directories(root / "Resources");
        fs::create_directories(theme / "actions/22");
        store = std::make_unique<resources::ResourceStore>(root.string() + "/");
        resources::ResourceStore::SetCurrent(store.get());
        SetThemeIconRoots({theme.string()});
    }
    void TearDown() override {
        resources::ResourceStore::SetCurrent(nullptr);
        SetThemeIconRoots({"/usr/share/icons/breeze", "/usr/share/icons/Adwaita"});
        wk::Theme::Get().SetStyle(0);
        wk::SetSvgRasterizer(nullptr);
    }
    void Put(const std::string& type, const std::string& name, const std::string& bytes) {
        fs::create_directories(root / "Resources" / type);
        test::WriteFileBytes(root / "Resources" / type / name, bytes);
    }
    void PutTheme(const std::string& icon, const std::string& svg) {
        test::WriteFileBytes(theme / "actions/22" / (icon + ".svg"), svg);
    }
    static bool Has(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

// The list of what still falls back follows what the program would draw: a placeholder without
// a theme picture is listed, the theme's picture or a picture of the program's own takes it off.
TEST_F(PictureFixture, MissingNamesAreThePlaceholdersNoThemeStandsFor) {
    // Names of the command tables and of the build's placeholders are among the used ones.
    const auto used = UsedPictureNames();
    for (const char* name : {"PROJECT_SAVEPROJECT", "TOOL_LAUNCHER_24542", "RESET",
                             "SVG_RES_THUMBNAIL_AUDIO", "UNVISIBLE.PNG", "COMPOSITION_HARD_LIGHT"})
        EXPECT_TRUE(Has(used, name)) << name;
    EXPECT_FALSE(Has(used, "COMPOSITION_HARD")); // "_LIGHT" is part of that name, not a look
    EXPECT_FALSE(Has(used, "RESET_LIGHT"));

    // No theme: every picture the tree does not draw itself falls back.
    auto missing = MissingPictureNames();
    EXPECT_TRUE(Has(missing, "PROJECT_SAVEPROJECT"));
    EXPECT_TRUE(Has(missing, "TOOL_LAUNCHER_24542"));
    EXPECT_TRUE(Has(missing, "UNVISIBLE.PNG"));
    // The program's own drawings never do.
    EXPECT_FALSE(Has(missing, "SVG_RES_THUMBNAIL_AUDIO"));
    EXPECT_FALSE(Has(missing, "SVG_RES_THUMBNAIL_GPX"));
    EXPECT_FALSE(Has(missing, "TOOL_LAUNCHER_24549"));
    EXPECT_FALSE(Has(missing, "COMPOSITION_HARD_LIGHT"));

    // The theme's picture of the mapped name stands in; an install folder's placeholder of a
    // name drawn by the program falls back again.
    PutTheme("camera-video", kRed);
    PutTheme("layer-visible-off", kRed);
    Put("SVG", "SVG_RES_THUMBNAIL_AUDIO", kPlaceholder);
    missing = MissingPictureNames();
    EXPECT_FALSE(Has(missing, "TOOL_LAUNCHER_24542"));
    EXPECT_FALSE(Has(missing, "UNVISIBLE.PNG"));
    EXPECT_TRUE(Has(missing, "SVG_RES_THUMBNAIL_AUDIO"));
    EXPECT_TRUE(HasRealPicture("TOOL_LAUNCHER_24542"));
    EXPECT_FALSE(HasRealPicture("NO_SUCH_PICTURE"));
}

// A raster strip the program has none of is made of the theme's pictures, one a tile ("NAME:i"
// before NAME), in place of the lettered stand-in.
TEST_F(PictureFixture, StripsWithoutTheirPictureAreMadeOfThemePictures) {
    Put("SVG", "UNVISIBLE.PNG", kStrip); // two 16-pixel tiles
    EXPECT_TRUE(ThemeStripPicture("UNVISIBLE.PNG").IsNull());
    PutTheme("layer-visible-off", kRed);
    const gfx::Image strip = LoadPictureResource("UNVISIBLE.PNG");
    ASSERT_EQ(strip.Width(), 32);
    ASSERT_EQ(strip.Height(), 16);
    for (int x : {4, 20})
        EXPECT_EQ(strip.GetPixel(x, 8) & 0xFFFFFFu, 0xFF0000u) << x;
    // A tile of its own name before the strip's name.
    Put("SVG", "UNLOCK.PNG", kStrip);
    PutTheme("object-unlocked", kBlue);
    const gfx::Image unlock = LoadPictureResource("UNLOCK.PNG");
    ASSERT_EQ(unlock.Width(), 32);
    EXPECT_EQ(unlock.GetPixel(4, 8) & 0xFFFFFFu, 0x0000FFu);
    // A strip of two pictures 51 wide: each square theme picture whole in its own share, the
    // second one (a template without a preview) of its own name.
    Put("SVG", "REMOVE_TEMPLATE",
        R"(<svg xmlns="http://www.w3.org/2000/svg" class="placeholder-strip" width="102" height="36" viewBox="0 0 64 32"><rect width="30" height="30"/></svg>)");
    PutTheme("edit-delete", kRed);
    PutTheme("document-new-from-template", kBlue);
    const gfx::Image remove = LoadStripPicture("REMOVE_TEMPLATE:0:51", SIZE{51, 36});
    const gfx::Image blank = LoadStripPicture("REMOVE_TEMPLATE:1:51", SIZE{51, 36});
    ASSERT_EQ(remove.Width(), 51);
    ASSERT_EQ(blank.Width(), 51);
    EXPECT_EQ(remove.GetPixel(25, 18) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(blank.GetPixel(25, 18) & 0xFFFFFFu, 0x0000FFu);
    // Nothing of the neighbour shows in a picture's share.
    EXPECT_EQ(remove.GetPixel(48, 18) >> 24, 0u);
    EXPECT_EQ(blank.GetPixel(4, 18) >> 24, 0u);
    // A square picture's placeholder is no strip.
    Put("SVG", "RESET", kPlaceholder);
    EXPECT_TRUE(ThemeStripPicture("RESET").IsNull());
}

// The program's own line pictures take the look's ink: the themes' text colour on light ground,
// light ink on dark ground, and a look the program draws none of takes the plain picture.
TEST_F(PictureFixture, OwnPicturesFollowTheLooksInk) {
    auto svgOf = [](const std::string& name) {
        wk::ImageManager m;
        if (!AddSvgIconToImageManager(&m, "SVG", name, 1, 32, wk::ImageNormal))
            return std::string();
        const wk::Icon* icon = m.GetImage(1, 32);
        const auto* p = icon ? icon->Get(wk::ImageNormal) : nullptr;
        return p ? p->svg : std::string();
    };
    const std::string light = svgOf("SVG_RES_THUMBNAIL_AUDIO");
    EXPECT_NE(light.find("#232629"), std::string::npos);
    EXPECT_EQ(light.find("currentColor"), std::string::npos);
    EXPECT_NE(svgOf("SVG_RES_THUMBNAIL_AUDIO_BLACK").find("#eff0f1"), std::string::npos);
    EXPECT_NE(svgOf("SVG_RES_THUMBNAIL_AUDIO_LIGHT").find("#232629"), std::string::npos);
    // A dark interface style: light ink for the plain names as well.
    wk::ThemePalette dark = wk::Theme::DefaultPalette();
    dark[wk::ThemeColor::Window] = RGB(0x21, 0x24, 0x21);
    wk::Theme::Get().SetPalette(4242, dark);
    wk::Theme::Get().SetStyle(4242);
    EXPECT_NE(svgOf("SVG_RES_THUMBNAIL_AUDIO").find("#eff0f1"), std::string::npos);
    PutTheme(
        "camera-video",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path fill="#232629" d="M1 1h8v8z"/></svg>)");
    const auto themed = ThemePicture("TOOL_LAUNCHER_24542");
    ASSERT_TRUE(themed);
    EXPECT_NE(themed->find("#eff0f1"), std::string::npos);
    // The dark style's coloured look ("_LIGHT") stands out from the dark ground as well (it drew
    // dark ink there, and the colour grading pane's page buttons showed empty); the look for white
    // ground keeps dark ink.
    PutTheme(
        "adjustlevels",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path fill="#232629" d="M1 1h8v8z"/></svg>)");
    const auto lightLook = ThemePicture("LGG_SWITCH_TO_ADJ_LIGHT");
    const auto whiteLook = ThemePicture("LGG_SWITCH_TO_ADJ_WHITE");
    ASSERT_TRUE(lightLook && whiteLook);
    EXPECT_NE(lightLook->find("#eff0f1"), std::string::npos);
    EXPECT_NE(whiteLook->find("#232629"), std::string::npos);
    EXPECT_NE(svgOf("SVG_RES_THUMBNAIL_AUDIO_LIGHT").find("#eff0f1"), std::string::npos);
}

} // namespace
} // namespace qc::ui
