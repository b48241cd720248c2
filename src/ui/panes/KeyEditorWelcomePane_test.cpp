// The key editor's welcome page on the headless backend: its markup from the language text, its
// instruction and the caption command reaching its owner.
#include "ui/panes/KeyEditorWelcomePane.h"

#include <gtest/gtest.h>

#include "platform/window/core/Markup.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"

namespace {

using namespace qc::ui;

TEST(KeyEditorWelcomeMarkup, EveryPlaceholderBecomesThePicture) {
    struct Case {
        const char* text;
        int pictures;
    } cases[] = {{"No picture here", 0}, {"Caption {0}", 1}, {"{0} and {0}", 2}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string page = BuildKeyEditorWelcomeMarkup(c.text, "CURVES_PARAMETERS16");
        int n = 0;
        for (std::size_t at = 0; (at = page.find("<Image Source='res://CURVES_PARAMETERS16'/>",
                                                 at)) != std::string::npos;
             ++at)
            ++n;
        EXPECT_EQ(n, c.pictures);
        EXPECT_EQ(page.find("{0}"), std::string::npos);
        std::string error;
        EXPECT_NE(wk::markup::Document::Parse(page, &error), nullptr) << error;
    }
    // Text that looks like markup stays text.
    const std::string page = BuildKeyEditorWelcomeMarkup("a <b> & c", "P");
    EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
    EXPECT_NE(page.find("a &#60;b&#62; &#38; c"), std::string::npos) << page;
    EXPECT_NE(wk::markup::Document::Parse(page), nullptr);
}

class Owner : public wk::Wnd {
public:
    std::vector<UINT> commands;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == wk::WM_COMMAND)
            commands.push_back(LOWORD(w));
        return wk::Wnd::WindowProc(msg, w, l);
    }
};

TEST(KeyEditorWelcomePane, ShowsTheInstructionAndSendsTheCaptionCommandToItsOwner) {
    wk::test::Harness h;
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 800, 400},
                               nullptr, 0));
    CKeyEditorWelcomePane pane;
    ASSERT_TRUE(pane.CreatePane(&owner));
    EXPECT_NE(
        pane.GetDlgItemText(kKeyEditorWelcomeText).find("click on '...' next to the parameter"),
        std::string::npos);
    ASSERT_NE(pane.GetDlgItem(kKeyEditorWelcomeMarkup), nullptr);
    // Without an owner the command does nothing; with one it goes there.
    pane.ToggleCaption();
    EXPECT_TRUE(owner.commands.empty());
    EXPECT_EQ(pane.ShowMenu(), 0u);
    pane.SetOwner(&owner);
    pane.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(kToggleKeyEditorCaption), 0), 0);
    EXPECT_EQ(owner.commands, std::vector<UINT>{kToggleKeyEditorCaption});
    // A right click beside the text or on it opens the menu; its one item toggles the caption,
    // a dismissed menu does nothing.
    owner.commands.clear();
    wk::ModalAnswers::Get().QueueMenu(kToggleKeyEditorCaption);
    pane.SendMessage(wk::WM_RBUTTONUP, 0, wk::MAKELPARAM(5, 5));
    wk::ModalAnswers::Get().QueueMenu(kToggleKeyEditorCaption);
    pane.GetMarkup().SendMessage(wk::WM_RBUTTONUP, 0, wk::MAKELPARAM(20, 10));
    wk::ModalAnswers::Get().QueueMenu(0);
    pane.SendMessage(wk::WM_RBUTTONUP, 0, wk::MAKELPARAM(5, 5));
    EXPECT_EQ(owner.commands,
              (std::vector<UINT>{kToggleKeyEditorCaption, kToggleKeyEditorCaption}));
    pane.DestroyWindow();
    owner.DestroyWindow();
}

} // namespace
