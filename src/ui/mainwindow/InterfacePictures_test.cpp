/*
 * Checks the picture tables and what the two loading functions leave in real image lists. Store
 * writes a temporary resource folder and makes it the current store, so a test decides which
 * pictures exist. The SVG tiles carry a label in their title, and SvgOf reads the registered SVG
 * text back, which shows which file ended up under an id. The tests under QC_PLACEHOLDER_NAMES
 * work without a Store and check the program's own placeholder pictures.
 */
#include "ui/mainwindow/InterfacePictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/resources/ResourceStore.h"
#include "platform/gfx/Image.h"
#include "platform/window/core/RibbonBar.h"
#include "ui/icons/IconLoader.h"
#include "ui/icons/ProgramImages.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// A resource store over a temporary install folder holding the files given.
struct Store {
    // The process id keeps test processes that run at the same time apart. Two Stores alive in one
    // process would share the folder, and the first to go would delete it under the other.
    fs::path root = fs::temp_directory_path() / ("qc_pictures_" + std::to_string(::getpid()));
    std::unique_ptr<resources::ResourceStore> store;
    Store() {
        fs::create_directories(root / "Resources" / "SVG");
        fs::create_directories(root / "Resources" / "PNG");
        // The path has no separator at its end, so one is added for the store.
        store = std::make_unique<resources::ResourceStore>(root.string() + "/");
        resources::ResourceStore::SetCurrent(store.get());
    }
    // The body runs before the members are destroyed, so the current store is reset while the
    // object still exists and no pointer to a deleted store is left behind.
    ~Store() {
        resources::ResourceStore::SetCurrent(nullptr);
        fs::remove_all(root);
    }
    void Svg(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before anything loads it.
        std::ofstream(root / "Resources" / "SVG" / name) << text;
    }
    void Png(const std::string& name, int w, int h) {
        gfx::Image image(w, h);
        image.Fill(0xFF102030);
        // A failed ASSERT returns from this helper only, which therefore has to be void; the test
        // is marked as failed but goes on.
        ASSERT_TRUE(image.SavePng((root / "Resources" / "PNG" / name).string()));
    }
};

std::string Tile(const std::string& label) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><title>" + label +
           "</title></svg>";
}

// Gives an empty string when the id has no icon or no normal picture, so a search for a label
// fails the expectation instead of reading through a null pointer.
std::string SvgOf(const wk::ImageManager& list, UINT id, int width = 16) {
    const wk::Icon* icon = list.GetImage(id, width);
    const wk::Icon::Picture* p = icon ? icon->Get(wk::ImageNormal) : nullptr;
    return p ? p->svg : std::string();
}

TEST(InterfacePictures, BlackLookTakesTheSuffixedNamesOnly) {
    // Nine suffixed ids and eight fixed names make up the seventeen entries; a new picture has to
    // be added to one of the two sets and to the count.
    const std::set<UINT> suffixed = {100, 103, 106, 109, 110, 111, 112, 114, 115};
    const std::set<std::string> fixed = {"UNVISIBLE.PNG",   "UNLOCK.PNG",      "EYE.PNG",
                                         "WHITELOCK.PNG",   "WHITETMMENU.PNG", "WHITEWAVEFORM.PNG",
                                         "blend_white.png", "SHOW_QUICKACCESS"};
    for (const std::string suffix : {"", "_BLACK"}) {
        const auto pictures = TimelinePictures(suffix);
        ASSERT_EQ(pictures.size(), 17u);
        for (const PictureEntry& e : pictures) {
            if (suffixed.count(e.id)) {
                // Guards the subtraction below: with a name shorter than the suffix the unsigned
                // difference would wrap and substr would throw.
                ASSERT_GE(e.name.size(), suffix.size());
                EXPECT_EQ(e.name.substr(e.name.size() - suffix.size()), suffix) << e.id;
                EXPECT_TRUE(e.svg);
            } else {
                EXPECT_TRUE(fixed.count(e.name)) << e.id << " " << e.name;
            }
        }
    }
    EXPECT_EQ(TimelinePictures("")[0].name, "VISIBLE");
    EXPECT_EQ(PaneStripName(""), "IDR_PNG_PANE_VIEWS");
    EXPECT_EQ(PaneStripName("_BLACK"), "IDR_PNG_PANE_VIEWS_BLACK");
    EXPECT_EQ(PaneStripIds(),
              (std::vector<UINT>{110, 111, 112, 113, 114, 120, 115, 117, 118, 116, 121, 119}));
    ASSERT_EQ(MoreEffectsStripIds().size(), 15u);
    EXPECT_EQ(MoreEffectsStripIds()[8], 0x7FFFFFFFu);
}

TEST(InterfacePictures, LoadsIntoTheListsThatExist) {
    Store s;
    s.Svg("VISIBLE", Tile("plain"));
    s.Svg("VISIBLE_BLACK", Tile("black"));
    s.Svg("LOCK_BLACK", Tile("lock"));
    s.Svg("CROP_SETSIZE_WIDTH", Tile("width"));
    s.Svg("SHOW_QUICKACCESS", Tile("qa"));
    s.Svg("APPLICATION_ICON", Tile("app"));
    s.Svg("BROKEN", "<svg"); // does not parse
    s.Png("UNVISIBLE.PNG", 16, 16);
    // 384 is twelve squares of 32, just enough for the twelve pane ids.
    s.Png("IDR_PNG_PANE_VIEWS_BLACK", 384, 32);
    s.Png("IDR_PNG_PANE_VIEWS", 100, 32); // narrower than twelve squares
    // Fifteen squares of 16, one for each id in MoreEffectsStripIds.
    s.Png("TREE_MOREEFFECTS", 240, 16);

    wk::ImageManager global, timeline, panes, plainPanes;
    wk::CommandBars bars;
    wk::RibbonBar* ribbon = bars.AddRibbonBar("Ribbon");
    wk::BarControl* app = ribbon->AddSystemButton(22000);
    ASSERT_NE(app, nullptr);
    LoadApplicationButtonIcons(global, ribbon);
    // The application button shows picture 142, its menu 32-pixel pictures.
    EXPECT_EQ(app->GetIconId(), 142u);
    EXPECT_EQ(app->GetPopupIconSize(), 32);
    EXPECT_NE(SvgOf(global, 142, 32).find("app"), std::string::npos);
    // These ids are neither 142 nor in StyleMenuStripIds, so only the effects strip can have
    // registered them.
    EXPECT_NE(global.GetImage(35060, 16), nullptr);
    EXPECT_NE(global.GetImage(35253, 16), nullptr);
    EXPECT_NE(global.GetImage(0x7FFFFFFF, 16), nullptr); // registered, shown by no command

    // The null key-point list has to be skipped without harm to the lists around it.
    LoadInterfacePictures(global, &timeline, nullptr, &panes, "_BLACK");
    for (UINT id : {35526u, 35532u, 35524u})
        EXPECT_NE(SvgOf(global, id).find("width"), std::string::npos) << id;
    EXPECT_NE(SvgOf(timeline, 100).find("black"), std::string::npos);
    EXPECT_NE(SvgOf(timeline, 103).find("lock"), std::string::npos);
    EXPECT_NE(timeline.GetImage(101, 16), nullptr); // the PNG picture, the same in every look
    // The black look still takes this picture from the name without a suffix.
    EXPECT_NE(SvgOf(timeline, 24617).find("qa"), std::string::npos);
    EXPECT_EQ(timeline.GetImage(104, 16), nullptr); // missing resource: no picture
    for (UINT id : PaneStripIds())
        EXPECT_NE(panes.GetImage(id, 32), nullptr) << id;

    // The default look: the plain names; a strip too narrow for its count gives nothing.
    wk::ImageManager plainTimeline;
    // New lists are used here, so pictures left from the black look can't satisfy the checks.
    LoadInterfacePictures(global, &plainTimeline, nullptr, &plainPanes, "");
    EXPECT_NE(SvgOf(plainTimeline, 100).find("plain"), std::string::npos);
    EXPECT_TRUE(plainPanes.IsEmpty());
    // A picture that does not parse is refused.
    EXPECT_FALSE(AddSvgIconToImageManager(&global, "SVG", "BROKEN", 1, 16, wk::ImageNormal));
}

#ifdef QC_PLACEHOLDER_NAMES
// Reads the list of names and loads every one in four looks, skipping blank lines, lines starting
// with '#' and names with a picture of their own.
TEST(InterfacePictures, EveryListedNameHasAPlaceholderInEveryLook) {
    std::ifstream list(QC_PLACEHOLDER_NAMES);
    ASSERT_TRUE(list);
    const auto& program = resources::ResourceStore::Program();
    int names = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        ++names;
        // A raster picture's placeholder: the name, then its size.
        if (const size_t space = line.find(' '); space != std::string::npos)
            line.resize(space);
        // A name the program draws a picture of its own for: that picture stands for every look.
        if (const auto own = program.Load("SVG", line);
            own && own->find("class=\"placeholder") == std::string::npos)
            continue;
        // Starts empty for each name: the first look sets the colour the other three are compared
        // with.
        std::string tile;
        for (const char* look : {"", "_LIGHT", "_WHITE", "_BLACK"}) {
            const auto svg = program.Load("SVG", line + look);
            ASSERT_TRUE(svg) << line << look;
            EXPECT_TRUE(wk::IsSvgDocument(*svg)) << line << look;
            const size_t at = svg->find("fill=\"#");
            ASSERT_NE(at, std::string::npos);
            if (tile.empty())
                tile = svg->substr(at, 14);
            // Fourteen characters are the whole attribute: seven for the text up to '#', six
            // colour digits and the closing quote.
            EXPECT_EQ(svg->substr(at, 14), tile) << line << look; // one colour per name
        }
    }
    // Keeps the test from passing on a list that is empty or cut short, where the loop would check
    // little or nothing.
    EXPECT_GT(names, 80);
    // The colour comes from the name alone, so every build writes the same bytes.
    EXPECT_NE(program.Load("SVG", "VISIBLE")->find("fill=\"#510222\""), std::string::npos);
    // The looks share a colour but not their whole text, so a test can still tell which one was
    // loaded.
    EXPECT_NE(*program.Load("SVG", "VISIBLE"), *program.Load("SVG", "VISIBLE_BLACK"));
}

TEST(InterfacePictures, RasterPicturesFallBackToTheirPlaceholdersAtTheirSize) {
    // Has to come before the first load: the placeholders are SVG documents, and the sizes below
    // are those of rasterized images.
    InstallProgramSvgRasterizer();
    const struct {
        const char* name;
        int width, height;
    } rows[] = {{"TREE_MOREEFFECTS", 240, 16},
                {"144", 80, 16},
                {"IDR_PNG_PANE_VIEWS_BLACK", 384, 32},
                {"UNVISIBLE.PNG", 16, 16}};
    // The strip sizes are exact multiples: 240 is 15 squares of 16, 80 is 5 of 16 and 384 is 12 of
    // 32. One pixel less in width and AddStrip would refuse the strip.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const gfx::Image picture = LoadPictureResource(r.name);
        EXPECT_EQ(picture.Width(), r.width);
        EXPECT_EQ(picture.Height(), r.height);
    }
    // So the strips reach their ids: the fifteen effect pictures, the pane pictures.
    wk::ImageManager global, panes;
    // No ribbon is given, which also shows that the pictures are registered without a button to
    // show them.
    LoadApplicationButtonIcons(global, nullptr);
    for (UINT id : MoreEffectsStripIds())
        EXPECT_NE(global.GetImage(id, 16), nullptr) << id;
    LoadInterfacePictures(global, nullptr, nullptr, &panes, "_BLACK");
    for (UINT id : PaneStripIds())
        EXPECT_NE(panes.GetImage(id, 32), nullptr) << id;
    // A name with neither a picture nor a placeholder gives a null image, the case in which
    // AddStrip returns early.
    EXPECT_TRUE(LoadPictureResource("NO_SUCH_PICTURE").IsNull());
}
#endif

} // namespace
} // namespace qc::ui
