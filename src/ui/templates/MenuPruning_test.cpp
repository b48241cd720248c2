#include "ui/templates/MenuPruning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/core/Menu.h"

namespace qc::ui {
namespace {

// A menu from a compact spec: a number is a command, "-" a separator, "[" a submenu.
wk::Menu Make(const std::vector<std::string>& items) {
    wk::Menu menu;
    for (const std::string& item : items) {
        if (item == "-") {
            menu.AppendMenu(wk::MF_SEPARATOR);
        } else if (item == "[") {
            wk::Menu sub;
            sub.AppendMenu(wk::MF_STRING, 9, "inner");
            menu.AppendPopup("sub", sub);
        } else {
            menu.AppendMenu(wk::MF_STRING, UINT(std::stoi(item)), item);
        }
    }
    return menu;
}

std::vector<std::string> Read(const wk::Menu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        const UINT id = menu.GetMenuItemID(i);
        out.push_back(id == 0 ? "-" : id == 0xFFFFFFFF ? "[" : std::to_string(id));
    }
    return out;
}

TEST(MenuPruningTest, KeepsListedCommandsAndTheSeparatorsRightAfterThem) {
    using V = std::vector<std::string>;
    using Ids = std::vector<std::int32_t>;
    const struct {
        V menu;
        Ids keep;
        V expected;
    } cases[] = {
        // a separator at the top, or after a removed item, goes; one after a kept command stays
        {{"-", "1", "-", "2", "-", "3"}, {1, 3}, {"1", "-", "3"}},
        // ... also when it ends the menu
        {{"1", "2", "-"}, {2}, {"2", "-"}},
        // two separators after a kept command: the first stays
        {{"1", "-", "-", "2"}, {1, 2}, {"1", "-", "2"}},
        // submenus go unless -1 is listed
        {{"1", "[", "-", "2"}, {1, 2}, {"1", "2"}},
        {{"1", "[", "-", "2"}, {1, -1}, {"1", "[", "-"}},
        // an empty list removes everything
        {{"1", "-", "[", "2"}, {}, {}},
        {{}, {1}, {}},
    };
    for (const auto& c : cases) {
        wk::Menu menu = Make(c.menu);
        KeepMenuCommands(menu, c.keep);
        EXPECT_EQ(Read(menu), c.expected);
    }
}

} // namespace
} // namespace qc::ui
