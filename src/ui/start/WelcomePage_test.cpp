#include "ui/start/WelcomePage.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "platform/window/core/CommonDialogs.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/automation/WindowDescribe.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/qc-startpage-XXXXXX";
        m_Path = ::mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(m_Path); }
    std::string File(const std::string& name) const {
        const std::string path = m_Path + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Sets a file's last access time: seconds since the epoch.
void Access(const std::string& path, std::time_t when) {
    struct timespec times[2] = {{when, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class Owner : public IStartPageOwner {
public:
    bool OpenProjectFile(const std::string& path) override {
        opened.push_back(path);
        return failing.count(path) == 0;
    }
    void NewProject(int mode) override { wizard.push_back(mode); }
    void ShowProjectSettings(int mode) override { settings.push_back(mode); }
    std::vector<std::string> GetRecentFiles() override { return recent; }
    std::vector<std::string> opened, recent;
    std::set<std::string> failing;
    std::vector<int> wizard, settings;
};

// The parent of the page: records the commands it gets.
class MainStandIn : public wk::test::Recorder {};

class StartPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        settings::GetAppParams().RibbonStyle = 35610;
        settings::GetAppParams().ProjectPath = folder.Path();
        ASSERT_TRUE(main.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 900, 600}, nullptr, 0));
        page.SetOwner(&owner);
    }
    void TearDown() override {
        if (page.m_hWnd)
            page.DestroyWindow();
        settings::GetAppParams().ProjectPath.clear();
        wk::SetShellOpenRunner(nullptr);
    }
    void Open() {
        ASSERT_TRUE(page.Create(IDD_START_PAGE, &main));
        page.MoveWindow(0, 0, 900, 600, TRUE);
        page.ShowWindow(wk::SW_SHOW);
    }
    // The rectangle of the first element carrying the tag.
    RECT RectOf(const std::string& tag) {
        page.GetMarkup().LayoutPage();
        RECT found{-1, -1, -1, -1};
        bool seen = false;
        page.GetMarkup().GetDocument()->ForEach([&](wk::markup::Element& e, int) {
            if (!seen && e.Tag() == tag)
                found = e.Rect(), seen = true;
        });
        return found;
    }
    void ClickTag(const std::string& tag) {
        const RECT r = RectOf(tag);
        ASSERT_GE(r.left, 0) << tag;
        h.Click(page.GetMarkup().m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    wk::test::Harness h;
    TempFolder folder, elsewhere;
    MainStandIn main;
    Owner owner;
    CWelcomePage page;
};

TEST_F(StartPageTest, RecentListJoinsRecentFilesAndTheFolderOncePerPath) {
    const std::string a = folder.File("a.vproj"), b = folder.File("b.vproj"),
                      c = folder.File("c.vproj");
    folder.File("notes.txt");
    Access(a, 1000), Access(b, 3000), Access(c, 2000);
    const std::string gone = elsewhere.Path() + "/gone.vproj";
    const std::string other = elsewhere.File("other.vproj");
    const std::string cloud = "\\\\.\\zarnik_cloud\\web.vproj";
    const std::string lower = elsewhere.File("x.vproj"), upper = elsewhere.File("X.vproj");
    const auto list =
        BuildRecentProjectList({gone, c, cloud, other, lower, upper, "", a}, folder.Path());
    EXPECT_EQ(list, (std::vector<std::string>{c, cloud, other, lower, b, a}));

    // A file that cannot be found is ordered by its path.
    EXPECT_EQ(BuildRecentProjectList({}, folder.Path()), (std::vector<std::string>{b, c, a}));
    EXPECT_TRUE(BuildRecentProjectList({}, elsewhere.Path() + "/none").empty());
}

TEST_F(StartPageTest, TenThousandProjectsAreListedOnceEachAndBuildOnePage) {
    std::vector<std::string> recent;
    for (int i = 0; i < 10000; ++i) {
        const std::string path = folder.File("p" + std::to_string(i) + ".vproj");
        if (i % 1000 == 0) {
            std::string upper = path;
            upper.replace(upper.size() - 5, 4, "VPROJ"); // the same project in other case
            recent.push_back(i == 0 ? path : upper);
        }
    }
    Access(folder.Path() + "/p9999.vproj", 4000000000);
    const auto list = BuildRecentProjectList(recent, folder.Path());
    ASSERT_EQ(list.size(), 10000u);
    EXPECT_EQ(list[0], recent[0]);
    EXPECT_EQ(list[1], folder.Path() + "/p9999.vproj"); // the newest access of the folder
    CMarkupStatic markup;
    markup.LoadTemplate();
    markup.m_RecentFiles = list;
    EXPECT_TRUE(markup.BuildPage());
    EXPECT_EQ(markup.GetParseCount(), 1);
}

TEST_F(StartPageTest, TagsRunTheirActions) {
    const std::string p1 = elsewhere.File("one.vproj"), p2 = elsewhere.File("two.vproj"),
                      p3 = elsewhere.File("three.vproj");
    owner.recent = {p1, p2, p3};
    Open();
    ASSERT_EQ(page.GetRecentList().size(), 3u);
    ClickTag("MouseUp(OpenFile, 3)");
    EXPECT_EQ(owner.opened, std::vector<std::string>{p3})
        << JsonOf([&](CJsonWriter& w) { DescribeMarkupElements(w, page.GetMarkup()); });

    std::vector<std::vector<std::string>> spawned;
    wk::SetShellOpenRunner([&](const std::vector<std::string>& argv) {
        spawned.push_back(argv);
        return true;
    });
    settings::GetAppParams().StartPageRedirectAddress = "https://www.example.com/redirect";
    ClickTag("Redirect(help)");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].back(), "https://www.example.com/redirect?id=help");
    EXPECT_EQ(RedirectAddress("https://h/r?x=1", "a b&c=d"), "https://h/r?x=1&id=a%20b%26c%3Dd");

    ClickTag("MouseUp(CreateBlankProject)");
    ClickTag("MouseUp(ImportContent)");
    ClickTag("MouseUp(CreateSlideShow)");
    EXPECT_EQ(owner.wizard, (std::vector<int>{1, 2, 3}));
    ClickTag("MouseUp(CaptureVideo)");
    ClickTag("MouseUp(CaptureScreen)");
    EXPECT_EQ(owner.settings, (std::vector<int>{4, 5}));
    ClickTag("MouseUp(BrowseFile)");
    int opens = 0;
    for (const auto& e : main.Of(wk::WM_COMMAND))
        opens += e.id == ID_START_OPEN_PROJECT;
    EXPECT_EQ(opens, 1); // the main window's Open project command
    EXPECT_EQ(owner.opened.size(), 1u);
}

TEST_F(StartPageTest, MalformedTagsDoNothingButAreHandled) {
    owner.recent = {elsewhere.File("one.vproj")};
    Open();
    struct Case {
        const char* tag;
    } cases[] = {{"MouseUp(OpenFile)"},
                 {"MouseUp(OpenFile, 9)"},
                 {"MouseUp(OpenFile, 0)"},
                 {"MouseUp(OpenFile, 1x)"},
                 {"MouseUp(Unknown)"},
                 {"Other(1)"},
                 {"MouseUp)OpenFile, 1("},
                 {"MouseUp"},
                 {"file_block"}};
    wk::markup::Element element("Border", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        auto doc = wk::markup::Document::Parse(std::string("<Page><Border Tag=\"") + c.tag +
                                               "\"/></Page>");
        ASSERT_TRUE(doc);
        wk::markup::Element& e = *doc->Root()->Children().front();
        wk::markup::RoutedEventArgs args;
        page.OnMarkupAction(e, args);
        EXPECT_TRUE(args.handled);
    }
    EXPECT_TRUE(owner.opened.empty());
    EXPECT_TRUE(owner.wizard.empty());
    // An element without a tag leaves the event alone.
    auto doc = wk::markup::Document::Parse("<Page><Border/></Page>");
    wk::markup::RoutedEventArgs args;
    page.OnMarkupAction(*doc->Root()->Children().front(), args);
    EXPECT_FALSE(args.handled);
}

TEST_F(StartPageTest, PageColoursFollowTheStyleAndDeletedRecentFilesDisappear) {
    const std::string p1 = elsewhere.File("one.vproj"), p2 = elsewhere.File("two.vproj"),
                      p3 = elsewhere.File("three.vproj");
    owner.recent = {p1, p2, p3};
    Open();
    const struct {
        int style;
        std::uint32_t background;
    } styles[] = {{35610, 0x303030}, {35613, 0xebeef5}, {35618, 0x363636}};
    for (const auto& s : styles) {
        settings::GetAppParams().RibbonStyle = s.style;
        page.Refresh();
        const gfx::Image shot = h.Render(main);
        EXPECT_EQ(shot.GetPixel(10, 400) & 0xFFFFFFu, s.background) << s.style;
    }
    // The second entry's rectangle answers its tag.
    const RECT second = RectOf("MouseUp(OpenFile, 2)");
    wk::markup::Element* hit = page.GetMarkup().GetDocument()->HitTest(
        POINT{second.left + 4, (second.top + second.bottom) / 2});
    std::string tag;
    for (; hit && tag.empty(); hit = hit->Parent())
        tag = hit->Tag();
    EXPECT_EQ(tag, "MouseUp(OpenFile, 2)");

    fs::remove(p2);
    page.Refresh();
    EXPECT_EQ(page.GetRecentList(), (std::vector<std::string>{p1, p3}));
    ClickTag("MouseUp(OpenFile, 2)");
    EXPECT_EQ(owner.opened, std::vector<std::string>{p3});

    // Refreshing with nothing changed keeps the parsed page.
    const int parses = page.GetMarkup().GetParseCount();
    page.Refresh();
    EXPECT_EQ(page.GetMarkup().GetParseCount(), parses);
}

TEST_F(StartPageTest, DropsOpenTheFirstProjectThatOpensAndDestroyStopsTheWorker) {
    Open();
    const std::string text = elsewhere.File("notes.txt"), bad = elsewhere.File("bad.VPROJ"),
                      good = elsewhere.File("good.vproj"), later = elsewhere.File("later.vproj");
    owner.failing = {bad};
    std::vector<std::string> files{text, bad, good, later};
    page.SendMessage(wk::WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0);
    EXPECT_EQ(owner.opened, (std::vector<std::string>{bad, good}));
    EXPECT_EQ(page.SendMessage(WM_MARKUP_REATTACH, 0, 0), 1);
    EXPECT_FALSE(page.IsWorkerStopped());
    page.DestroyWindow();
    EXPECT_TRUE(page.IsWorkerStopped());
}

} // namespace
} // namespace qc::ui
