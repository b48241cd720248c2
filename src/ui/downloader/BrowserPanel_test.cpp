#include "ui/downloader/BrowserPanel.h"

#include <gtest/gtest.h>

#include "platform/registry/Profile.h"
#include "platform/window/headless/FakeWebBrowser.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui::downloader {
namespace {

TEST(BrowserSignIn, CredentialsGoOnlyToTheLoginPagesSecureDocument) {
    struct Case {
        const char* document;
        const char* login;
        bool fill;
    };
    for (const Case& c : {
             Case{"https://www.example.test/login?next=1", "https://www.example.test/login", true},
             Case{"HTTPS://WWW.Example.test:443/x", "https://www.example.test/login", true},
             Case{"http://127.0.0.1:8080/login", "http://127.0.0.1:8080/login", true},
             Case{"http://www.example.test/login", "http://www.example.test/login", false},
             Case{"https://evil.test/login", "https://www.example.test/login", false},
             Case{"https://www.example.test:8443/login", "https://www.example.test/login", false},
             Case{"https://user@www.example.test/login", "https://www.example.test/login", false},
             Case{"file:///etc/passwd", "file:///etc/passwd", false},
             Case{"https://www.example.test/login", "", false},
         })
        EXPECT_EQ(MayFillLoginForm(c.document, c.login), c.fill) << c.document << " " << c.login;
}

class BrowserPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        regstore::WriteProfileString("Downloader", "FacebookLoginPage", kLogin);
        regstore::WriteProfileString("Downloader", "VKontakteLoginPage", kLogin);
        browsers.pages[kLogin] = {{{"email", "text"},
                                   {"Email", "text"},
                                   {"pass", "password"},
                                   {"password2", "password"},
                                   {"persist", "checkbox"},
                                   {"first", "submit"},
                                   {"last", "submit"}},
                                  true,
                                  {},
                                  kHome};
        browsers.pages[kHome] = {};
        ASSERT_TRUE(host.CreateEx(0, "Panel", "", wk::WS_POPUP, RECT{0, 0, 400, 200}, nullptr, 0));
    }
    void TearDown() override { regstore::WriteProfileString("Downloader", nullptr, nullptr); }
    // Ticks until the panel ends (at most n); the ticks it took.
    static int TickUntilDone(CBrowserPanel& panel, int n) {
        int ticks = 0;
        while (panel.Result < 0 && ticks < n) {
            panel.OnLoginTick();
            ++ticks;
        }
        return ticks;
    }
    static constexpr const char* kLogin = "http://127.0.0.1:9/login";
    static constexpr const char* kHome = "http://127.0.0.1:9/home";
    wk::test::Harness h;
    wk::test::FakeWebBrowsers browsers;
    wk::Wnd host;
};

TEST_F(BrowserPanelTest, FillsTheFormAndSignsInAtTheNextDocument) {
    for (int service : {kFacebookService, kVKontakteService}) {
        CBrowserPanel panel;
        panel.ServiceId = service;
        panel.Login = "ann@example.test";
        panel.Password = "pw";
        ASSERT_TRUE(panel.Create(&host));
        ASSERT_FALSE(browsers.made.empty());
        wk::test::FakeWebBrowser& browser = *browsers.made.back();
        EXPECT_TRUE(browser.silent);
        EXPECT_EQ(browser.loaded, std::vector<std::string>{kLogin});
        EXPECT_FALSE(panel.IsWindowVisible());
        EXPECT_EQ(TickUntilDone(panel, 10), 2) << service;
        EXPECT_EQ(panel.Result, 0);
        // The later submit is clicked; "Email" is not a name the rules know.
        EXPECT_EQ(browser.clicked, 6u);
        std::vector<std::string> set;
        for (const wk::WebInputChange& c : browser.applied)
            set.push_back(std::to_string(c.index) + "=" + (c.value ? *c.value : "") +
                          (c.checked ? (*c.checked ? "[x]" : "[ ]") : ""));
        const std::string box = service == kFacebookService ? "4=[x]" : "4=[ ]";
        EXPECT_EQ(set, (std::vector<std::string>{"0=ann@example.test", "2=pw", "3=pw", box}));
    }
}

// The engine's own blank first page reports its load only after the login page has begun: the
// login waits for the login page's document (before, the form of a page still loading was found
// empty and the sign-in ended at once).
TEST_F(BrowserPanelTest, TheBlankFirstPageIsNoDocumentOfTheSignIn) {
    const wk::test::FakeWebPage login = browsers.pages[kLogin];
    browsers.pages[kLogin] = {{}, false}; // still loading: no inputs yet
    CBrowserPanel panel;
    panel.ServiceId = kFacebookService;
    panel.Login = "ann@example.test";
    panel.Password = "pw";
    ASSERT_TRUE(panel.Create(&host));
    wk::test::FakeWebBrowser& browser = *browsers.made.back();
    browser.onNavigated("about:blank");
    browser.onDocumentComplete("about:blank");
    EXPECT_EQ(TickUntilDone(panel, 3), 3);
    EXPECT_EQ(panel.Result, -1);
    // The login page arrives: filled and signed in at the next document.
    browsers.pages[kLogin] = login;
    browser.onDocumentComplete(kLogin);
    EXPECT_EQ(TickUntilDone(panel, 10), 2);
    EXPECT_EQ(panel.Result, 0);
    EXPECT_EQ(browser.clicked, 6u);
}

TEST_F(BrowserPanelTest, EndsWithoutASignIn) {
    struct Case {
        const char* what;
        int service;
        const char* setting;        // the login page set ("": none)
        wk::test::FakeWebPage page; // the page at that address
        int ticks;                  // ticks until Result 1 (0: nothing is ever loaded)
    };
    const std::string other = "http://127.0.0.2:9/login";
    for (const Case& c : {
             Case{"a page that never finishes", kFacebookService, kLogin, {{}, false}, 62},
             Case{"a finished page without a submit input",
                  kVKontakteService,
                  kLogin,
                  {{{"email", "text"}}, true},
                  1},
             Case{"another service", 77, kLogin, {}, 0},
             Case{"no login page set", kFacebookService, "", {}, 0},
         }) {
        regstore::WriteProfileString("Downloader", "FacebookLoginPage", c.setting);
        regstore::WriteProfileString("Downloader", "VKontakteLoginPage", c.setting);
        browsers.pages[kLogin] = c.page;
        CBrowserPanel panel;
        panel.ServiceId = c.service;
        ASSERT_TRUE(panel.Create(&host));
        wk::test::FakeWebBrowser& browser = *browsers.made.back();
        if (c.ticks == 0) {
            EXPECT_TRUE(browser.loaded.empty()) << c.what;
            EXPECT_FALSE(panel.FillLoginForm()) << c.what;
            continue;
        }
        EXPECT_EQ(TickUntilDone(panel, 100), c.ticks) << c.what;
        EXPECT_EQ(panel.Result, 1) << c.what;
        EXPECT_EQ(browser.clicked, std::size_t(-1)) << c.what;
    }
    // A login page that sent the browser to another origin before the form was filled.
    regstore::WriteProfileString("Downloader", "FacebookLoginPage", kLogin);
    browsers.pages[kLogin] = {{}, false};
    browsers.pages[other] = {{{"pass", "password"}, {"go", "submit"}}, true};
    CBrowserPanel panel;
    panel.ServiceId = kFacebookService;
    panel.Password = "pw";
    ASSERT_TRUE(panel.Create(&host));
    browsers.made.back()->Navigate(other);
    EXPECT_EQ(TickUntilDone(panel, 100), 1);
    EXPECT_EQ(panel.Result, 1);
    EXPECT_TRUE(browsers.made.back()->applied.empty());
}

TEST_F(BrowserPanelTest, AccountSignInClosesAtTheHomePage) {
    regstore::WriteProfileString("Downloader", "YoutubeSignInPage", kLogin);
    regstore::WriteProfileString("Downloader", "YoutubeHomePage", "HTTP://127.0.0.1:9/Home");
    browsers.pages[kLogin] = {{}, true, {}, ""};
    CInetBrowser dialog(nullptr);
    h.OnModal<CInetBrowser>([&](CInetBrowser& d) {
        wk::test::FakeWebBrowser& browser = *browsers.made.back();
        EXPECT_EQ(browser.loaded, std::vector<std::string>{kLogin});
        EXPECT_EQ(d.GetDlgItemText(CInetBrowser::kLabel).rfind("Attention!!!", 0), 0u);
        browser.Navigate("http://127.0.0.1:9/elsewhere");
        EXPECT_TRUE(d.IsWindow());
        browser.Navigate(kHome);
    });
    EXPECT_EQ(dialog.DoModal(), wk::IDOK);
}

} // namespace
} // namespace qc::ui::downloader
