#include "ui/commandbars/CommandRouting.h"

#include <vector>

#include <gtest/gtest.h>

namespace qc::ui {
namespace {

TEST(CommandRouting, CommandsGoToTheFirstMatchingRange) {
    using T = CommandTarget;
    const std::pair<UINT, T> rows[] = {
        {22062, T::CanvasCut},      {22063, T::CanvasCopy},    {22065, T::CanvasDelete},
        {22064, T::None},           {24604, T::CutObjects},    {24609, T::CutObjects},
        {24611, T::CutObjects},     {24608, T::None},          {35704, T::ConvertObjects},
        {35707, T::ConvertObjects}, {22019, T::ExportProject}, {25036, T::ConverterExport},
        {34829, T::Close},          {22452, T::MulticamMode},  {22454, T::MulticamMode},
        {22480, T::MulticamAngle},  {22081, T::SceneArrange},  {25166, T::ConverterDevice},
        {35700, T::MulticamPane},   {35703, T::None},          {24605, T::SplitObjects},
    };
    for (auto [id, target] : rows)
        EXPECT_EQ(RouteCommand(id), target) << id;
}

// The main window finds what it hands on by id: every routed command and the ids it takes with
// no target; the tray's exit and the multicam duration slider keep handlers of their own.
TEST(CommandRouting, HandedOnCommandsAreRowsOfTheMainWindow) {
    std::vector<UINT> forwarded;
    const CommandRegistry rows = HandedOnCommands([&](UINT id) { forwarded.push_back(id); });
    for (UINT id :
         {22062u, 22082u, 24604u, 35704u, 22460u, 22480u, 25036u, 35700u, 24608u, 22107u, 35696u})
        EXPECT_TRUE(rows.Run(id, CommandWindow::Main)) << id;
    EXPECT_EQ(forwarded, (std::vector<UINT>{22062, 22082, 24604, 35704, 22460, 22480, 25036, 35700,
                                            24608, 22107, 35696}));
    for (UINT id : {34829u, 35703u, 22064u, 22061u})
        EXPECT_EQ(rows.Find(id, CommandWindow::Main), nullptr) << id;
    EXPECT_EQ(rows.Find(22062, CommandWindow::Canvas), nullptr);
}

TEST(CommandRouting, CharacterKeysStayInBarEditBoxesFunctionKeysDoNot) {
    constexpr UINT kKeyDown = 0x0100, kChar = 0x0102, kMouse = 0x0201;
    auto lp = [](unsigned scan) { return LPARAM(scan) << 16; };
    struct Row {
        UINT msg;
        WPARAM key;
        unsigned scan;
        bool inEdit, stays;
    };
    const Row rows[] = {
        {kKeyDown, 'A', 30, true, true}, // A typed into an edit box
        {kChar, 'a', 30, true, true},      {kKeyDown, ' ', 57, true, true},
        {kKeyDown, '5', 6, true, true},    {kKeyDown, 'A', 30, false, false},
        {kKeyDown, 't', 63, true, false}, // F5's scan code with a character key code
        {kKeyDown, 0x74, 63, true, false}, {kKeyDown, 'A', 140, true, false},
        {kKeyDown, 'A', 141, true, true},  {kMouse, 'A', 30, true, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(KeyStaysInEditBox(r.msg, r.key, lp(r.scan), r.inEdit), r.stays)
            << r.key << " scan " << r.scan;
}

TEST(CommandRouting, ShortcutsWaitWhileTextIsEditedUnlessThePreviewPlays) {
    EXPECT_TRUE(MayTranslateShortcut(true, true, true, false, false));
    EXPECT_FALSE(MayTranslateShortcut(true, true, true, false, true));
    EXPECT_TRUE(MayTranslateShortcut(true, true, true, true, true));
    EXPECT_FALSE(MayTranslateShortcut(true, true, false, false, false));
    EXPECT_FALSE(MayTranslateShortcut(false, true, true, false, false));
}

TEST(CommandRouting, PromptsAndMarkedPoints) {
    EXPECT_EQ(PromptPart("Create new project.\nNew project"), "Create new project.");
    EXPECT_EQ(PromptPart(std::string(300, 'x')).size(), 255u);
    // Characters, not bytes: 300 two-byte letters keep 255 whole ones.
    std::string accents;
    for (int i = 0; i < 300; ++i)
        accents += "\xC3\xA9";
    EXPECT_EQ(PromptPart(accents), accents.substr(0, 510));
    EXPECT_EQ(PromptPart(""), "");
    const std::vector<MarkedPoint> pts = {{0, false}, {1, true}, {2, false}, {3, false}};
    EXPECT_EQ(FindPrecedingMarkedPoint(pts, pts[3]), pts[1]);
    EXPECT_EQ(FindPrecedingMarkedPoint(pts, pts[1]), pts[1]);
    EXPECT_EQ(FindPrecedingMarkedPoint(pts, {9, false}), (MarkedPoint{9, false}));
    const std::vector<MarkedPoint> none = {{0, true}, {1, false}, {2, false}};
    EXPECT_EQ(FindPrecedingMarkedPoint(none, none[2]),
              none[0]); // second point is the last looked at
}

} // namespace
} // namespace qc::ui
