/*
 * Tests the markup controls from the text helpers up to real windows in a headless harness. Pages
 * are checked through the text that was built, the tags of the parsed document, the parse count
 * and, for a broken page, a rendered pixel. Temporary folders stand for the install and data
 * folders, so resources and external pages are real files. Style, theme and current resource store
 * are shared by the whole process, so tests set the ones they depend on.
 */
#include "ui/controls/MarkupStatic.h"

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/resources/ResourceStore.h"
#include "platform/window/core/Theme.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test object, deleted with all its content when the object goes.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qc-markupstatic-XXXXXX";
        m_Path = ::mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(m_Path); }
    // Creates missing parent folders too, so a name like "Resources/XML/PAGE_EN" works. Returns
    // the full path.
    std::string File(const std::string& name, const std::string& text = "x") const {
        const std::string path = m_Path + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// The block has five slots in the order BuildPage fills them: number, name, number, date, number.
// Its tag uses single quotes, the attributes around it double ones.
const char* const kTemplate =
    "<Page><StackPanel><TextBlock Text=\"%version%\"/>"
    "<Border Tag='file_block' Background=\"#313131\"><StackPanel Tag=\"MouseUp(OpenFile, %i)\">"
    "<TextBlock Text=\"%s\"/><TextBlock Tag=\"MouseUp(OpenFile, %i)\" Text=\"%s\"/>"
    "<TextBlock Tag=\"n%i\" Foreground=\"#E0E0E0\"/></StackPanel></Border>"
    "<TextBlock Text=\"end\"/></StackPanel></Page>";

// Collects the non-empty tags in the order ForEach visits the elements; a missing document gives
// an empty list.
std::vector<std::string> Tags(const wk::markup::Document* doc) {
    std::vector<std::string> tags;
    if (doc)
        doc->ForEach([&](wk::markup::Element& e, int) {
            if (!e.Tag().empty())
                tags.push_back(e.Tag());
        });
    return tags;
}

// In the first case the lengths 3, 4, 3, 4, 4 and 4 add up to 22, the position just before "tail".
TEST(MarkupElementEnd, FindsTheEndOfTheFirstElement) {
    const struct {
        const char* text;
        std::size_t end;
    } cases[] = {
        {"<a><b/><c><d/></c></a>tail", 22},
        {"<a x=\"1>2\"><b/></a>rest", 19},
        {"<a/>", 4},
        {"<a y='>'>", 9}, // single quotes do not hide '>': no end
        {"<a><b>", 6},    // no end: the text's length
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkupElementEnd(c.text), c.end) << c.text;
}

TEST(MarkupStatic, TemplateLosesItsFileBlockAndTheBlockRepeatsPerRecentFile) {
    // Style 35610 has no colour rules, so the built text differs from the template only by what
    // was filled in.
    settings::GetAppParams().RibbonStyle = 35610;
    TempFolder dir;
    CMarkupStatic page;
    page.SetTemplate(kTemplate);
    EXPECT_EQ(page.GetPageTemplate(),
              "<Page><StackPanel><TextBlock Text=\"%version%\"/>%file_block%<TextBlock "
              "Text=\"end\"/></StackPanel></Page>");
    EXPECT_EQ(page.GetFileBlockTemplate().rfind("<Border Tag='file_block'", 0), 0u);

    // No recent files: the block is gone.
    EXPECT_TRUE(page.BuildPage());
    // Covers both the placeholder and the block's own tag, as each contains this word.
    EXPECT_EQ(page.GetLastPageText().find("file_block"), std::string::npos);
    EXPECT_NE(page.GetLastPageText().find("Text=\"v1."), std::string::npos);

    // Names are escaped; an injected tag stays text.
    page.m_RecentFiles = {dir.File("a&b.vproj"),
                          dir.Path() + "/x' Tag='MouseUp(CaptureScreen).vproj",
                          dir.Path() + "/<Grid>\"q\".vproj", dir.Path() + "/bad\xff\xfe.vproj"};
    EXPECT_TRUE(page.BuildPage());
    const std::string& text = page.GetLastPageText();
    EXPECT_NE(text.find("1. a&#38;b"), std::string::npos);
    EXPECT_NE(text.find("2. x&#39; Tag=&#39;MouseUp(CaptureScreen)"), std::string::npos);
    EXPECT_NE(text.find("3. &#60;Grid&#62;&#34;q&#34;"), std::string::npos);
    ASSERT_TRUE(page.GetDocument());
    // The tags are read from the parsed document, which shows that the quote in the second name
    // did not end its attribute and add a tag.
    const auto tags = Tags(page.GetDocument());
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "MouseUp(CaptureScreen)"), 0);
    // Each block carries the number in two MouseUp tags, hence 2. The fourth file has invalid
    // UTF-8 bytes in its name, so this also shows that its block parsed.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "MouseUp(OpenFile, 4)"), 2);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "n3"), 1);

    // The same inputs again: no new parse.
    const int parses = page.GetParseCount();
    EXPECT_FALSE(page.BuildPage());
    EXPECT_EQ(page.GetParseCount(), parses);
    // A shorter list changes the page text, which is enough for exactly one more parse.
    page.m_RecentFiles.pop_back();
    EXPECT_TRUE(page.BuildPage());
    EXPECT_EQ(page.GetParseCount(), parses + 1);
}

TEST(MarkupStatic, APageThatDoesNotParseShowsOnlyTheBackground) {
    wk::test::Harness h;
    wk::test::Recorder parent;
    ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 100, 100},
                                nullptr, 0));
    CMarkupStatic page;
    ASSERT_TRUE(page.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 100, 100}, &parent, 9));
    // The Grid is never closed, so the parse fails although the red background was already read.
    page.SetTemplate("<Page><Grid Background=\"#FF0000\"></Page>");
    EXPECT_FALSE(page.BuildPage());
    EXPECT_EQ(page.GetDocument(), nullptr);
    const gfx::Image shot = h.Render(parent);
    // The mask drops alpha, so only the colour is compared. Red in the middle would mean that part
    // of the broken page was drawn.
    EXPECT_NE(shot.GetPixel(50, 50) & 0xFFFFFFu, 0xFF0000u);
    // The same broken text again is parsed again (there is no page to keep).
    EXPECT_FALSE(page.BuildPage());
    EXPECT_EQ(page.GetParseCount(), 2);
}

TEST(MarkupStatic, StyleColoursAreRewrittenRuleByRule) {
    // Holds each colour that some rule searches for, in the rules' own spelling, so a missing or
    // extra rule shows in the result.
    const std::string dark =
        "#303030 #313131 #535353 #FFFFFF #FEFEFE #E0E0E0 #D0D0D0 #A0A0A0 #25c4b6";
    EXPECT_EQ(ApplyStyleColors(dark, 35610), dark);
    // This style has no rule for "#FFFFFF", so that colour stays while its neighbours change.
    EXPECT_EQ(ApplyStyleColors(dark, 35619),
              "#b0b0b0 #e0e0e0 #d0d0d0 #FFFFFF #363636 #363636 #363636 #363636 #00a090");
    // "#313131" ends as "#ffffff" and not "#868d9d", because the later rule matches upper case
    // only.
    EXPECT_EQ(ApplyStyleColors(dark, 35613),
              "#ebeef5 #ffffff #d0d4dd #868d9d #565d6d #565d6d #565d6d #565d6d #25c4b6");
    EXPECT_EQ(ApplyStyleColors(dark, 35618),
              "#363636 #404040 #555555 #FFFFFF #FEFEFE #E0E0E0 #D0D0D0 #A0A0A0 #25c4b6");
    // The black styles: the "#535353" made from the background stays.
    EXPECT_EQ(ApplyStyleColors("#303030 #535353", 35611), "#535353 #858a8d");
}

TEST(MarkupStatic, RecentFileDates) {
    TempFolder dir;
    const std::string file = dir.File("p.vproj");
    struct utimbuf times {};
    struct tm tm {};
    // Noon keeps the day the same even if daylight saving shifts the hour. mktime and
    // RecentFileDate both use local time, so the result does not depend on the time zone.
    tm.tm_year = 2024 - 1900, tm.tm_mon = 2, tm.tm_mday = 7, tm.tm_hour = 12;
    times.actime = times.modtime = ::mktime(&tm);
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
    EXPECT_EQ(RecentFileDate(file), "07/03/2024");
    EXPECT_EQ(RecentFileDate(dir.Path() + "/missing.vproj"), "-");
    // No such file exists; the path alone decides.
    EXPECT_EQ(RecentFileDate("\\\\.\\zarnik_cloud\\x.vproj"), "web cloud");
    EXPECT_EQ(FormatBlock("%i-%s-%%-%d", {"1", "a", "2"}), "1-a-%-2");
}

// Installs a resource store that has only an English page. TearDown clears the current store
// before the fixture's members are destroyed, so no pointer to a dead store remains.
class SimpleMarkupTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<resources::ResourceStore>(install.Path() + "/");
        install.File("Resources/XML/PAGE_EN",
                     "<Page><Border Tag=\"english\" Background=\"#101010\"/></Page>");
        resources::ResourceStore::SetCurrent(store.get());
    }
    void TearDown() override { resources::ResourceStore::SetCurrent(nullptr); }
    TempFolder install, data;
    std::unique_ptr<resources::ResourceStore> store;
};

TEST_F(SimpleMarkupTest, ExternalPagesReplaceTheResourceUnlessBroken) {
    CSimpleMarkupStatic page;
    page.m_strBaseName = "PAGE";
    page.m_strLanguage = "de";
    page.m_strDataFolder = data.Path();
    page.Load(); // no German resource: the English one
    EXPECT_NE(page.GetResourceText().find("english"), std::string::npos);
    // Set before the first build, because BuildPage compares the text without replacements and
    // would keep the old page.
    page.m_Replacements = {{"english", "replaced"}};
    page.BuildPage();
    EXPECT_EQ(Tags(page.GetDocument()), std::vector<std::string>{"replaced"});

    // The new file is noticed only after Load; BuildPage by itself uses the texts already read.
    data.File("PAGE_de.xaml", "<Page><Border Tag=\"file\"/></Page>");
    page.Load();
    page.BuildPage();
    EXPECT_EQ(Tags(page.GetDocument()), std::vector<std::string>{"file"});

    // The Border is not closed, so this file is read but does not parse. The resource page comes
    // back with its replacement applied.
    data.File("PAGE_de.xaml", "<Page><Border Tag=\"file\"></Page>");
    page.Load();
    page.BuildPage();
    EXPECT_EQ(Tags(page.GetDocument()), std::vector<std::string>{"replaced"});

    // Not a regular file, or too large: not read.
    fs::remove(data.Path() + "/PAGE_de.xaml");
    // A folder can be opened for reading, so it is the file type check that turns it down.
    fs::create_directory(data.Path() + "/PAGE_de.xaml");
    page.Load();
    EXPECT_TRUE(page.GetFileText().empty());
    fs::remove(data.Path() + "/PAGE_de.xaml");
    // One byte over the cap is the smallest size that is refused.
    data.File("PAGE_de.xaml", std::string(kMaxExternalPageBytes + 1, ' '));
    page.Load();
    EXPECT_TRUE(page.GetFileText().empty());
}

TEST_F(SimpleMarkupTest, DraggingThePageMovesItsParentByTheCursorDelta) {
    wk::test::Harness h;
    wk::test::Recorder parent;
    ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                RECT{100, 100, 300, 250}, nullptr, 0));
    CSimpleMarkupStatic page;
    page.m_strBaseName = "PAGE";
    ASSERT_TRUE(page.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 200, 150}, &parent, 5));
    page.Load();
    page.BuildPage();
    // The parent's corner is at (100, 100), so this press is at (110, 110) on the screen.
    h.Press(page.m_hWnd, POINT{10, 10});
    h.Move(page.m_hWnd, POINT{47, 5}); // screen (147, 105): 37 right, 5 up
    RECT r{};
    parent.GetWindowRect(&r);
    // The parent is a popup, so its new position is in screen coordinates: 100 + 37 and 100 - 5.
    EXPECT_EQ(r.left, 137);
    EXPECT_EQ(r.top, 95);
    EXPECT_EQ(r.right - r.left, 200);
    h.Release(page.m_hWnd, POINT{10, 10});
    // The release must also give up the capture, or later moves would go on dragging the parent.
    EXPECT_EQ(wk::GetCapture(), wk::HWND(0));
}

TEST(ThemedMarkupStatic, ThemeMessageTakesTheFontAndTheDarkThemesTextColour) {
    wk::test::Harness h;
    wk::test::Recorder parent;
    ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 200, 100},
                                nullptr, 0));
    CThemedMarkupStatic view;
    ASSERT_TRUE(view.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 200, 100}, &parent, 6));
    ASSERT_TRUE(view.SetMarkup("<Page><TextBlock Tag=\"t\" Text=\"x\"/></Page>"));
    const gfx::Font font{"DejaVu Sans", -17};
    view.SetFont(font);
    auto& theme = wk::Theme::Get();
    // The theme is shared, so the old style is put back at the end for the tests that follow.
    const int oldStyle = theme.GetStyle();
    wk::ThemePalette dark = wk::Theme::DefaultPalette();
    // Brightness is 20 * 1000, far below the limit of 128 * 1000, so the theme counts as dark.
    dark[wk::ThemeColor::Window] = RGB(20, 20, 20);
    dark[wk::ThemeColor::WindowText] = RGB(230, 200, 10);
    theme.SetPalette(99901, dark);
    theme.SetStyle(99901);
    EXPECT_EQ(view.SendMessage(WM_MARKUP_THEME_CHANGED, 0, 0), 0);
    // 230, 200 and 10 are E6, C8 and 0A, so a mix-up of red and blue would show here.
    EXPECT_EQ(view.GetDocument()->GetContext().foreground, 0xFFE6C80Au);
    EXPECT_EQ(view.GetDocument()->GetContext().font, font);

    wk::ThemePalette light = wk::Theme::DefaultPalette();
    light[wk::ThemeColor::Window] = RGB(250, 250, 250);
    theme.SetPalette(99902, light);
    theme.SetStyle(99902);
    // A new view is needed because the first one already has the dark theme's text colour.
    CThemedMarkupStatic other;
    ASSERT_TRUE(other.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 200, 100}, &parent, 7));
    ASSERT_TRUE(other.SetMarkup("<Page/>"));
    const auto before = other.GetDocument()->GetContext().foreground;
    EXPECT_EQ(other.SendMessage(WM_MARKUP_THEME_CHANGED, 0, 0), 0);
    // In a light theme the message leaves the text colour alone.
    EXPECT_EQ(other.GetDocument()->GetContext().foreground, before);
    theme.SetStyle(oldStyle);
}

} // namespace
} // namespace qc::ui
