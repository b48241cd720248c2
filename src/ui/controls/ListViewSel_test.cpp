/*
 * Checks that rows are drawn as their objects ask and that dropped files reach the list's parent.
 * The first test gives rows different mixes of colour and font, then compares the looks the list
 * reports in the normal state, when selected and after a reset. The second delivers drops to the
 * list and counts what its parent receives, with valid, malformed, empty and plain text data, and
 * ends by destroying the list.
 */
#include "ui/controls/ListViewSel.h"

#include <gtest/gtest.h>

#include "platform/window/core/DataExchange.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

// A model object shown in the list.
struct Task : CSelection {
    std::string name;
};

TEST(ListViewSelTest, RowsLookAsTheirObjectsSay) {
    wk::test::Harness h;
    wk::test::Recorder parent;
    ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 300, 200},
                                nullptr, 0));
    CListViewSel list;
    ASSERT_TRUE(list.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 3));
    list.InsertColumn(0, "Task");

    Task plain, text, back, font, all;
    text.m_bTextColorSet = true, text.m_clrText = RGB(200, 0, 0),
    text.m_clrSelectedText = RGB(255, 255, 0);
    back.m_bBackgroundSet = true, back.m_clrBackground = RGB(0, 0, 90),
    back.m_clrSelectedBackground = RGB(0, 90, 0);
    font.SetFont("DejaVu Sans", -15, 700);
    // Copies the flag and both text colours, so this row combines all three overrides once the
    // background and font are added.
    all = text;
    all.m_bBackgroundSet = true, all.m_clrBackground = RGB(1, 1, 1),
    all.m_clrSelectedBackground = RGB(2, 2, 2);
    all.SetFont("DejaVu Serif", -11, 400);
    // Row 0 has no object and row 1 has one with no flag set; both must keep the list's defaults.
    Task* rows[] = {nullptr, &plain, &text, &back, &font, &all};
    for (int i = 0; i < 6; ++i) {
        list.InsertItem(i, "row");
        // The list holds just this address, and OnCustomDraw casts it back to CSelection. A Task
        // pointer works because CSelection is its first and only base.
        list.SetItemData(i, reinterpret_cast<LPARAM>(rows[i]));
    }

    struct Expect {
        COLORREF text, back;
        const char* face; // null: the list's font
    };
    const COLORREF def = CLR_DEFAULT;
    // clang-format off
    const Expect normal[] = {
        {def, def, nullptr}, {def, def, nullptr}, {RGB(200, 0, 0), def, nullptr},
        {def, RGB(0, 0, 90), nullptr}, {def, def, "DejaVu Sans"},
        {RGB(200, 0, 0), RGB(1, 1, 1), "DejaVu Serif"},
    };
    // Only rows with a colour flag differ from the normal table; a font has no variant for the
    // selected state.
    const Expect selected[] = {
        {def, def, nullptr}, {def, def, nullptr}, {RGB(255, 255, 0), def, nullptr},
        {def, RGB(0, 90, 0), nullptr}, {def, def, "DejaVu Sans"},
        {RGB(255, 255, 0), RGB(2, 2, 2), "DejaVu Serif"},
    };
    // clang-format on
    auto check = [&](const Expect* expected, const char* what) {
        const auto looks = wk::ListCtrl::QueryItemLooks(list);
        // Stops here on a wrong size, since the loop below indexes six entries.
        ASSERT_EQ(looks.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(looks[i].text, expected[i].text) << what << " row " << i;
            EXPECT_EQ(looks[i].back, expected[i].back) << what << " row " << i;
            EXPECT_EQ(looks[i].hasFont, expected[i].face != nullptr) << what << " row " << i;
            // The line above has already reported a missing font, so the face is compared only
            // when there is one.
            if (expected[i].face && looks[i].hasFont) {
                EXPECT_EQ(looks[i].font.face, expected[i].face) << what << " row " << i;
            }
        }
    };
    check(normal, "normal");
    for (int i = 0; i < 6; ++i)
        list.SetItemState(i, wk::LVIS_SELECTED, wk::LVIS_SELECTED);
    check(selected, "selected");

    // Resetting gives the row back to the list.
    all.ResetFont();
    all.ResetTextColor();
    // No item data is set again: the handler reads the object at each draw, so cleared flags show
    // in the next query.
    const auto looks = wk::ListCtrl::QueryItemLooks(list);
    EXPECT_EQ(looks[5].text, def);
    EXPECT_FALSE(looks[5].hasFont);
    // ResetFont and ResetTextColor leave the background flag alone, and the row is still selected,
    // so its selected background stays.
    EXPECT_EQ(looks[5].back, RGB(2, 2, 2));
}

// A window that keeps the files dropped on it or its list.
class DropPanel : public wk::Wnd {
public:
    // One entry per message, so a drop delivered twice would show in the count. The paths are
    // copied, as the list's pointer is meant for the duration of the send.
    std::vector<std::vector<std::string>> drops;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnDropFiles(const std::vector<std::string>& paths) { drops.push_back(paths); }
};

WK_BEGIN_MESSAGE_MAP(DropPanel, wk::Wnd)
WK_ON_WM_DROPFILES()
WK_END_MESSAGE_MAP()

TEST(ListViewSelTest, FilesDroppedOnTheListReachTheParent) {
    wk::test::Harness h;
    DropPanel parent;
    ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 300, 200},
                                nullptr, 0));
    CListViewSel list;
    ASSERT_TRUE(list.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 290, 190}, &parent, 3));
    EXPECT_TRUE(wk::AcceptsFiles(list));
    wk::DataObject files;
    files.SetBytes(wk::CF_HDROP, wk::BuildDropFiles({"/m/b.mkv", "/m/a.mkv"}));
    // A point in the list's client area, converted because the drop is delivered at a screen
    // position.
    POINT at{50, 50};
    wk::ClientToScreen(list, &at);
    EXPECT_EQ(wk::DeliverDrop(list, files, 0, at), wk::DROPEFFECT_COPY);
    ASSERT_EQ(parent.drops.size(), 1u);
    // The names are deliberately out of alphabetical order, so sorting on the way would fail here.
    EXPECT_EQ(parent.drops[0], (std::vector<std::string>{"/m/b.mkv", "/m/a.mkv"}));

    // A drop whose block is malformed, or that carries no files, reaches nobody.
    wk::DataObject broken;
    broken.SetBytes(wk::CF_HDROP, "garbage");
    EXPECT_EQ(wk::DeliverDrop(list, broken, 0, at), wk::DROPEFFECT_NONE);
    wk::DataObject none;
    none.SetBytes(wk::CF_HDROP, wk::BuildDropFiles({}));
    EXPECT_EQ(wk::DeliverDrop(list, none, 0, at), wk::DROPEFFECT_NONE);
    wk::DataObject text;
    // A path offered as text is not a file drop: the data has no CF_HDROP block.
    text.SetBytes(wk::CF_UNICODETEXT, "/etc/passwd");
    EXPECT_EQ(wk::DeliverDrop(list, text, 0, at), wk::DROPEFFECT_NONE);
    // Still the one valid drop from above, so none of the three refused ones got through.
    EXPECT_EQ(parent.drops.size(), 1u);

    // Kept as a plain value, because the check after DestroyWindow asks about the old handle.
    const wk::HWND handle = list;
    list.DestroyWindow();
    // OnDestroy must have withdrawn the registration made in PreSubclassWindow.
    EXPECT_FALSE(wk::AcceptsFiles(handle));
}

} // namespace
} // namespace qc::ui
