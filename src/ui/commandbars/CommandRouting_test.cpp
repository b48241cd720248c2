/*
 * Checks the pure decisions behind the main window's command handling, with no window created. Ids
 * go through a table of expected targets, and the same kind of ids then go through the registry,
 * where a recording callback stands in for the main window. The remaining tests feed plain values
 * to the keyboard filter, the shortcut condition, the prompt cutter and the marked-point search.
 * They share no state, so they can run in any order.
 */
#include "ui/commandbars/CommandRouting.h"

#include <vector>

#include <gtest/gtest.h>

#include "ui/commands/CommandIds.h"

namespace qc::ui {
namespace {

TEST(CommandRouting, CommandsGoToTheFirstMatchingRange) {
    using T = CommandTarget;
    // A row with T::None pins an id that has no target. That is not the same as being unknown to
    // the main window: ID_MORETOOLS is None here, yet the next test runs it as a row.
    const std::pair<UINT, T> rows[] = {
        {ID_STANDARD_CUT, T::CanvasCut},
        {ID_STANDARD_COPY, T::CanvasCopy},
        {ID_STANDARD_DELETE, T::CanvasDelete},
        {ID_STANDARD_PASTE, T::None},
        {ID_CUTTING, T::CutObjects},
        {ID_CUTTING_START, T::CutObjects},
        {ID_CUT_OUT_CONTENT, T::CutObjects},
        {ID_MORETOOLS, T::None},
        {ID_TEXT_2SHAPE, T::ConvertObjects},
        {ID_TEXT_2TEXT, T::ConvertObjects},
        {ID_PROJECT_BUILDPROJECT, T::ExportProject},
        {ID_INFORMATION_CONVERT, T::ConverterExport},
        {ID_TRAY_EXIT, T::Close},
        {ID_MULTICAM_SPLIT_VIDEOAUDIO, T::MulticamMode},
        {ID_MULTICAM_SPLIT_AUDIO, T::MulticamMode},
        {ID_MULTICAM_ANGLE_LAST, T::MulticamAngle},
        {ID_LAYOUT_BOTTOM, T::SceneArrange},
        {ID_EXPORT_FOR_ANDROID, T::ConverterDevice},
        {ID_MULTICAM_SHOW_WAVEFORM, T::MulticamPane},
        {ID_THUMBNAILS_DURATION2, T::None},
        {ID_SPLITTING, T::SplitObjects},
    };
    for (auto [id, target] : rows)
        EXPECT_EQ(RouteCommand(id), target) << id;
}

// The main window finds what it hands on by id: every routed command and the ids it takes with
// no target; the tray's exit and the multicam duration slider keep handlers of their own.
TEST(CommandRouting, HandedOnCommandsAreRowsOfTheMainWindow) {
    // The callback holds this vector by reference, so it has to be declared before the registry
    // and outlive it.
    std::vector<UINT> forwarded;
    const CommandRegistry rows = HandedOnCommands([&](UINT id) { forwarded.push_back(id); });
    for (UINT id :
         {ID_STANDARD_CUT, ID_PROPERTIES, ID_CUTTING, ID_TEXT_2SHAPE, ID_MULTICAM_ANGLE_FIRST,
          ID_MULTICAM_ANGLE_LAST, ID_INFORMATION_CONVERT, ID_MULTICAM_SHOW_WAVEFORM, ID_MORETOOLS,
          ID_PASTE_TO_POSITION, ID_SET_TIMELINE_COLOR})
        EXPECT_TRUE(rows.Run(id, CommandWindow::Main)) << id;
    // Comparing the whole vector also pins the order and shows that each run forwarded its own id
    // exactly once.
    EXPECT_EQ(forwarded,
              (std::vector<UINT>{ID_STANDARD_CUT, ID_PROPERTIES, ID_CUTTING, ID_TEXT_2SHAPE,
                                 ID_MULTICAM_ANGLE_FIRST, ID_MULTICAM_ANGLE_LAST,
                                 ID_INFORMATION_CONVERT, ID_MULTICAM_SHOW_WAVEFORM, ID_MORETOOLS,
                                 ID_PASTE_TO_POSITION, ID_SET_TIMELINE_COLOR}));
    for (UINT id : {ID_TRAY_EXIT, ID_THUMBNAILS_DURATION2, ID_STANDARD_PASTE, ID_STANDARD_REDO})
        EXPECT_EQ(rows.Find(id, CommandWindow::Main), nullptr) << id;
    // The rows name the main window alone, so the same id looked up for the canvas finds nothing.
    EXPECT_EQ(rows.Find(ID_STANDARD_CUT, CommandWindow::Canvas), nullptr);
}

TEST(CommandRouting, CharacterKeysStayInBarEditBoxesFunctionKeysDoNot) {
    constexpr UINT kKeyDown = 0x0100, kChar = 0x0102, kMouse = 0x0201;
    // A key message carries its scan code from bit 16 of lParam upwards, so scan 30 becomes 30 <<
    // 16.
    auto lp = [](unsigned scan) { return LPARAM(scan) << 16; };
    struct Row {
        UINT msg;
        WPARAM key;
        unsigned scan;
        bool inEdit, stays;
    };
    // The letter 't' has the value 0x74, which is also the virtual key of F5, so the scan code 63
    // has to decide that such a key is not typing. The rows with 140 and 141 mark an edge: the
    // first still counts as a function key's code, the second does not.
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
    // The arguments are bars, page and timeline, page visible, scene playing, text editing. The
    // second and third calls differ in the playing flag alone, which is what lifts the block set
    // by text editing.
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
    // 255 letters of two bytes each make 510 bytes; a cut at 255 bytes would split a letter in
    // half.
    EXPECT_EQ(PromptPart(accents), accents.substr(0, 510));
    EXPECT_EQ(PromptPart(""), "");
    const std::vector<MarkedPoint> pts = {{0, false}, {1, true}, {2, false}, {3, false}};
    // The search starts at the unmarked point 3, passes the unmarked point 2 and stops at point 1.
    EXPECT_EQ(FindPrecedingMarkedPoint(pts, pts[3]), pts[1]);
    EXPECT_EQ(FindPrecedingMarkedPoint(pts, pts[1]), pts[1]);
    EXPECT_EQ(FindPrecedingMarkedPoint(pts, {9, false}), (MarkedPoint{9, false}));
    // Starting at point 2, neither it nor point 1 is marked, so the first point is the fallback,
    // whatever its own mark says.
    const std::vector<MarkedPoint> none = {{0, true}, {1, false}, {2, false}};
    EXPECT_EQ(FindPrecedingMarkedPoint(none, none[2]),
              none[0]); // second point is the last looked at
}

} // namespace
} // namespace qc::ui
