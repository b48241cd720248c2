#include "ui/commands/CommandRegistry.h"

#include <gtest/gtest.h>

#include "ui/commands/CommandIds.h"

namespace qc::ui {
namespace {

constexpr unsigned kCanvas = unsigned(CommandWindow::Canvas);
constexpr unsigned kTimeline = unsigned(CommandWindow::Timeline);

// A row names the windows that show it, its rule offers it, and only a row with a run function
// runs; the first row naming the window wins.
TEST(CommandRegistry, RowsAreFoundByIdAndWindow) {
    bool offered = false;
    int runs = 0;
    CommandRegistry rows{
        {100, 0, 0, kCanvas | kTimeline},
        {101, 0, 0, kTimeline, [&] { return offered; }, [&] { ++runs; }},
        {101, 0, 0, kCanvas, {}, [&] { runs += 10; }},
    };
    EXPECT_TRUE(rows.Offers(100, CommandWindow::Canvas));
    EXPECT_FALSE(rows.Offers(100, CommandWindow::ObjectsPane));
    EXPECT_FALSE(rows.Offers(101, CommandWindow::Timeline));
    offered = true;
    EXPECT_TRUE(rows.Offers(101, CommandWindow::Timeline));
    EXPECT_FALSE(rows.Offers(102, CommandWindow::Timeline));

    EXPECT_FALSE(rows.Run(100, CommandWindow::Canvas)); // no run function: the window's own
    EXPECT_TRUE(rows.Run(101, CommandWindow::Timeline));
    EXPECT_TRUE(rows.Run(101, CommandWindow::Canvas));
    EXPECT_FALSE(rows.Run(101, CommandWindow::ObjectsPane));
    EXPECT_EQ(runs, 11);

    EXPECT_EQ(rows.MissingFrom({100}, CommandWindow::Timeline), std::vector<UINT>{101});
    EXPECT_TRUE(rows.MissingFrom({100, 101}, CommandWindow::Canvas).empty());
}

// The shared rows name each command once and only windows that share the object menu.
TEST(CommandRegistry, SharedObjectMenuRowsAreUnique) {
    const std::vector<CommandRow>& rows = ObjectMenuRows().Rows();
    ASSERT_FALSE(rows.empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NE(rows[i].windows, 0u) << rows[i].id;
        EXPECT_EQ(rows[i].windows & ~kAllObjectMenuWindows, 0u) << rows[i].id;
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_NE(rows[i].id, rows[j].id);
    }
    EXPECT_TRUE(ObjectMenuRows().Offers(ID_STANDARD_CUT, CommandWindow::Timeline));
    EXPECT_FALSE(ObjectMenuRows().Offers(ID_TIMELINE_WINDOW, CommandWindow::Timeline));
}

} // namespace
} // namespace qc::ui
