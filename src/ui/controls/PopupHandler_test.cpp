#include "ui/controls/PopupHandler.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "base/messages/Message.h"
#include "platform/registry/Profile.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Markup.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/controls/PopupCard.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// The main window: hands the popups' notifications to the handler.
struct MainFrame : wk::Wnd {
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == wk::WM_POPUPCONTROL_NOTIFY)
            return OnPopupControlNotify(w, l);
        return Wnd::WindowProc(msg, w, l);
    }
};

struct PopupTest : ::testing::Test {
    wk::test::Harness h;
    MainFrame frame;
    std::unique_ptr<CPopupHandler> handler = std::make_unique<CPopupHandler>();
    void SetUp() override {
        h.SetWorkArea(RECT{0, 0, 1920, 1040});
        h.SetCompositor(true);
        ASSERT_TRUE(frame.CreateEx(0, "Frame", "Main", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 800, 600}, nullptr, 0));
        h.GetApp().m_pMainWnd = &frame;
        SetPopupHandler(handler.get());
    }
    void TearDown() override {
        SetPopupHandler(nullptr);
        handler.reset();
        h.GetApp().m_pMainWnd = nullptr;
    }
    size_t Count() const { return handler->GetPopups().size(); }
    wk::PopupControl& Popup(size_t i) const {
        auto it = handler->GetPopups().begin();
        std::advance(it, i);
        return *it->popup;
    }
    CPopupCard& Card(size_t i) const {
        return *dynamic_cast<CPopupCard*>(CPopupHandler::GetMarkup(&Popup(i)));
    }
    static POINT Centre(const RECT& r) {
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static constexpr int kMargin = 8;
    // Drags a popup by (dx, dy) screen pixels, grabbed at (20, 20).
    void DragBy(wk::PopupControl& p, int dx, int dy) {
        RECT r;
        p.GetWindowRect(&r);
        const POINT from{r.left + 20, r.top + 20};
        h.Press(p.m_hWnd, POINT{20, 20});
        for (int i = 1; i <= 4; ++i)
            h.Move(0, POINT{from.x + dx * i / 4, from.y + dy * i / 4});
        h.Release(0, POINT{from.x + dx, from.y + dy});
    }
};

TEST_F(PopupTest, DuplicatesStackingAndTheDefaultCorner) {
    ShowPopupMessage("Saved", "The project was saved", 3000);
    ASSERT_EQ(Count(), 1u);
    EXPECT_EQ(Popup(0).GetPopupPos().x, 1920 - kMargin);
    EXPECT_EQ(Popup(0).GetPopupPos().y, 1040 - kMargin);
    h.Advance(2999);
    ShowPopupMessage("Saved", "The project was saved", 3000); // within its display time
    EXPECT_EQ(Count(), 1u);
    h.Advance(1);
    ShowPopupMessage("Saved", "The project was saved", 3000); // after it
    ASSERT_EQ(Count(), 2u);
    ShowPopupMessage("Other", "Another text", 3000);
    ASSERT_EQ(Count(), 3u);
    // Each new corner popup stands above the open ones, its bottom at their grown top.
    for (size_t i = 1; i < 3; ++i) {
        const wk::PopupControl& below = Popup(i - 1);
        const int grownTop = below.GetPopupPos().y - below.GetPopupSize().cy - kMargin;
        EXPECT_EQ(Popup(i).GetPopupPos().y, grownTop) << i;
        EXPECT_EQ(Popup(i).GetPopupPos().x, 1920 - kMargin) << i;
    }
}

TEST_F(PopupTest, CursorPlacementAndTheCornerWhenNoSideFits) {
    wk::SetCursorPos(1900, 500);
    PopupInfo info;
    info.text = "near the right edge";
    info.placement = 2;
    ShowPopupInfo(info);
    ASSERT_EQ(Count(), 1u);
    const SIZE s = Popup(0).GetPopupSize();
    // Right of the cursor does not fit: left-below wins.
    EXPECT_EQ(Popup(0).GetPopupPos().x, 1900 - kMargin);
    EXPECT_EQ(Popup(0).GetPopupPos().y, 500 + kMargin + s.cy);

    h.SetWorkArea(RECT{0, 0, 300, 150});
    wk::SetCursorPos(150, 75);
    info.text = "nowhere beside the cursor";
    info.placement = 1;
    ShowPopupInfo(info);
    ASSERT_EQ(Count(), 2u);
    EXPECT_EQ(Popup(1).GetPopupPos().x, 300 - kMargin);
    EXPECT_EQ(Popup(1).GetPopupPos().y, 150 - kMargin);

    info.text = "a placement byte above 2";
    info.placement = 200;
    ShowPopupInfo(info);
    ASSERT_EQ(Count(), 3u);
    EXPECT_EQ(Popup(2).GetPopupPos().x, 300 - kMargin);
}

TEST_F(PopupTest, ADraggedCornerPopupMovesTheCornerForLaterCornerPopupsOnly) {
    ShowPopupMessage("A", "first");
    wk::PopupControl& first = Popup(0);
    const POINT before = first.GetPopupPos();
    DragBy(first, -300, -200);
    EXPECT_EQ(first.GetPopupPos().x, before.x - 300);
    EXPECT_EQ(first.GetPopupPos().y, before.y - 200);
    EXPECT_EQ(handler->GetRememberedPosition().x, before.x - 300);

    ShowPopupMessage("B", "second");
    ASSERT_EQ(Count(), 2u);
    EXPECT_EQ(Popup(1).GetPopupPos().x, before.x - 300);
    EXPECT_EQ(Popup(1).GetPopupPos().y, first.GetPopupPos().y - first.GetPopupSize().cy - kMargin);

    // A popup by the cursor, dragged, leaves the corner alone.
    wk::SetCursorPos(900, 500);
    PopupInfo info;
    info.text = "by the cursor";
    info.placement = 1;
    ShowPopupInfo(info);
    DragBy(Popup(2), 40, 40);
    EXPECT_EQ(handler->GetRememberedPosition().x, before.x - 300);
    EXPECT_EQ(handler->GetRememberedPosition().y, before.y - 200);
}

TEST_F(PopupTest, FadesStatesAndTheCloseLink) {
    ShowPopupMessage("Fade", "in and out", 1000);
    wk::PopupControl& p = Popup(0);
    EXPECT_EQ(p.GetPopupState(), wk::PopupState::Expanding);
    EXPECT_EQ(wk::GetWindowAlpha(p.m_hWnd), 0);
    h.Advance(125);
    EXPECT_GT(wk::GetWindowAlpha(p.m_hWnd), 0);
    EXPECT_LT(wk::GetWindowAlpha(p.m_hWnd), 255);
    h.Advance(125);
    EXPECT_EQ(p.GetPopupState(), wk::PopupState::Shown);
    EXPECT_EQ(wk::GetWindowAlpha(p.m_hWnd), 255);
    h.Advance(1000);
    EXPECT_EQ(p.GetPopupState(), wk::PopupState::Collapsing);
    h.Advance(250);
    EXPECT_EQ(Count(), 0u); // closed: removed

    ShowPopupMessage("Close", "by its link");
    const wk::HWND popup = Popup(0).m_hWnd;
    h.Click(popup, Centre(Card(0).GetLinkRect()));
    EXPECT_EQ(Count(), 0u);
    EXPECT_FALSE(wk::IsWindow(popup) && wk::Wnd::FromHandle(popup)->IsWindowVisible());

    // Without a compositing desktop popups come and go at once, said once in the log.
    h.SetCompositor(false);
    test::LogCapture log;
    ShowPopupMessage("No", "fading");
    EXPECT_EQ(Popup(0).GetPopupState(), wk::PopupState::Shown);
    EXPECT_TRUE(log.Has("without fading"));
}

TEST_F(PopupTest, TheMarkupEngineDrawsPagesAndTheirCloseLink) {
    SetPopupMarkupFactory(CreateMarkupPopupPage);
    ShowPopupMessage("Engine", "draws this card");
    ASSERT_EQ(Count(), 1u);
    auto* page = dynamic_cast<CMarkupPopupPage*>(CPopupHandler::GetMarkup(&Popup(0)));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->UsesEngine());
    h.Advance(250);
    Popup(0).RedrawWindow();
    h.Pump();
    RECT link{};
    page->GetDocument()->Walk([&](wk::markup::Element& e) {
        if (e.Tag().rfind("MouseUp(CloseBtn", 0) == 0)
            link = e.Rect();
    });
    ASSERT_GT(link.right - link.left, 0);
    EXPECT_EQ(page->GetShownCaption(), "Engine");
    EXPECT_EQ(page->GetShownText(), "draws this card");
    EXPECT_FALSE(page->HasCheckBox());
    const RECT shown = page->GetLinkRect();
    EXPECT_EQ(shown.right - shown.left, link.right - link.left);
    const wk::HWND popup = Popup(0).m_hWnd;
    h.Click(popup, Centre(link));
    EXPECT_EQ(Count(), 0u);

    // A page with a visible check box is left to the card.
    CMarkupPopupPage withBox;
    EXPECT_TRUE(withBox.SetMarkupText(
        "<Page><StackPanel><CheckBox Tag='MouseUp(AskBtn,1)'>ask</CheckBox></StackPanel></Page>"));
    EXPECT_FALSE(withBox.UsesEngine());
    SetPopupMarkupFactory(nullptr);
}

TEST_F(PopupTest, TemplatesTagsAndTheSiteCommand) {
    PopupInfo info;
    info.text = "tooltip";
    info.templateIndex = 5;
    ShowPopupInfo(info);
    info.text = "message";
    info.templateIndex = -1;
    ShowPopupInfo(info);
    ASSERT_EQ(Count(), 2u);
    EXPECT_TRUE(Card(0).GetCheckBoxTag().empty()); // the tooltip card has no check box
    EXPECT_EQ(Card(0).GetLinkTag(), "MouseUp(CloseBtn,0)");
    EXPECT_EQ(Card(1).GetCheckBoxTag(), "MouseUp(AskBtn,1)");
    EXPECT_FALSE(Card(1).HasCheckBox()); // no message settings: collapsed

    std::vector<std::vector<std::string>> opened;
    wk::SetShellOpenRunner([&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    });
    handler->SetSiteAddress("https://example.invalid/");
    Popup(1).GetItem(0)->SetID(22304);
    const SIZE s = Popup(1).GetPopupSize();
    h.Click(Popup(1).m_hWnd, POINT{s.cx / 2, s.cy - 3});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", "https://example.invalid/"}));
    Popup(0).GetItem(0)->SetID(1);
    h.Click(Popup(0).m_hWnd, POINT{s.cx / 2, 3});
    EXPECT_EQ(opened.size(), 1u);
    wk::SetShellOpenRunner(nullptr);
}

TEST_F(PopupTest, DontAskAgainWritesTheMessageValuesOncePerChange) {
    QC_REQUIRE_TOOL("jq");
    settings::AppParams& params = settings::GetAppParams();
    base::ResetAppParameters();
    params.MsgSaveOnExport = 1;
    base::MessageSettings row;
    row.pShow = &params.MsgSaveOnExport;
    row.pYes = &params.UseSaveOnExport;
    row.pAnswer = &params.ImportInSubFolders;
    params.ImportInSubFolders = 7;
    PopupInfo info;
    info.text = "ask";
    info.settings = &row;
    ShowPopupInfo(info);
    ASSERT_TRUE(Card(0).HasCheckBox());
    EXPECT_EQ(Card(0).GetCheckBoxText(), "Don't ask me again");
    EXPECT_FALSE(Card(0).IsChecked());
    const std::string hive = regstore::HivePath(HKEY_CURRENT_USER);
    auto jq = [&](const std::string& key) {
        auto r = test::RunCommand(
            {"jq", "-c", ".keys[\"Software\\\\Tolvane\\\\Quillcut\"]." + key + ".data", hive});
        return r.out.substr(0, r.out.find('\n'));
    };
    const POINT box = Centre(Card(0).GetCheckBoxRect());
    h.Click(Popup(0).m_hWnd, box);
    EXPECT_EQ(params.MsgSaveOnExport, 0);
    EXPECT_EQ(jq("MsgSaveOnExport"), "0");
    EXPECT_EQ(jq("ImportInSubFolders"), "7");
    EXPECT_NE(jq("UseSaveOnExport"), "null");
    fs::remove(hive);
    h.Click(Popup(0).m_hWnd, box); // unticked: written again
    EXPECT_EQ(params.MsgSaveOnExport, 1);
    EXPECT_EQ(jq("MsgSaveOnExport"), "1");
    fs::remove(hive);
    // A popup of a message already turned off starts ticked; ticking nothing new writes nothing.
    params.MsgSaveOnExport = 0;
    info.text = "ask again";
    ShowPopupInfo(info);
    EXPECT_TRUE(Card(1).IsChecked());
    h.Click(Popup(1).m_hWnd, Centre(Card(1).GetCheckBoxRect()));
    h.Click(Popup(1).m_hWnd, Centre(Card(1).GetCheckBoxRect()));
    EXPECT_EQ(params.MsgSaveOnExport, 0);
    EXPECT_TRUE(fs::exists(hive)); // two changes
}

// A plain "&" in a caption once left an empty card.
TEST_F(PopupTest, BadTextsStillShow) {
    ShowPopupMessage("Tom & Jerry", "a < b");
    ASSERT_EQ(Count(), 1u);
    EXPECT_EQ(Card(0).GetCaption(), "Tom & Jerry");
    EXPECT_EQ(Card(0).GetText(), "a < b");
    ShowPopupMessage("<Bold>bold</Bold>", "markup stays markup");
    EXPECT_EQ(Card(1).GetCaption(), "bold");
    ShowPopupMessage(nullptr, std::string(1 << 20, 'w').c_str());
    ASSERT_EQ(Count(), 3u);
    EXPECT_LE(Popup(2).GetPopupSize().cy, 1040);
    EXPECT_LE(Card(2).GetText().size(), CPopupCard::kMaxShownText + 3);
    ShowPopupMessage("zero", "display time", 0);
    ShowPopupMessage("zero", "display time", -5); // not a duplicate: no time to wait
    EXPECT_EQ(Count(), 5u);
    h.Advance(600);
    EXPECT_EQ(Count(), 3u);
}

TEST_F(PopupTest, MessagesWithThePopupFlagReachTheHandlerAndOpenPopupsGoWithIt) {
    InstallTaskMessagePresenter();
    InstallPopupPresenter();
    SetMessagePopupClock([this] { return h.Now(); });
    INT_PTR answer = -1;
    msg::CMessage("Messages.PopupTest", 0x2001, 0).Show(answer, nullptr);
    EXPECT_EQ(answer, 0);
    ASSERT_EQ(Count(), 1u);
    const wk::HWND popup = Popup(0).m_hWnd;
    EXPECT_TRUE(wk::IsWindow(popup));
    handler.reset();
    SetPopupHandler(nullptr);
    EXPECT_FALSE(wk::IsWindow(popup));
    ShowPopupMessage("no", "handler"); // nothing, no error
    SetMessagePopupPresenter(nullptr);
    SetMessagePopupClock(nullptr);
}

TEST(PopupTags, ParseAndSplit) {
    struct Case {
        const char* tag;
        bool ok;
        const char* name;
        const char* args;
    };
    // clang-format off
    const Case cases[] = {
        {"MouseUp(CloseBtn,3)", true,  "MouseUp", "CloseBtn,3"},
        {"MouseUp()",           true,  "MouseUp", ""},
        {"MouseUp",             false, "",        ""},
        {"MouseUp)x(",          false, "",        ""},
        {"a(b)c)",              true,  "a",       "b"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string name, args;
        EXPECT_EQ(ParseMarkupTag(c.tag, name, args), c.ok) << c.tag;
        if (c.ok) {
            EXPECT_EQ(name, c.name) << c.tag;
            EXPECT_EQ(args, c.args) << c.tag;
        }
    }
    std::string a, b;
    SplitAtComma("AskBtn,12", a, b);
    EXPECT_EQ(a, "AskBtn");
    EXPECT_EQ(b, "12");
    SplitAtComma("one", a, b);
    EXPECT_EQ(a, "one");
    EXPECT_EQ(b, "one");
}

} // namespace
} // namespace qc::ui
