// The output-path bar on the headless window kit: paths, the collapsing layout, clicks, the copy
// button, tooltips, hover colours, name and full-path editing, drop-downs and the standard edit
// commands of the focused edit.
#include "ui/controls/ShellBreadcrumbCtrl.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/EditCommands.h"
#include "platform/window/headless/Harness.h"
#include "ui/controls/ControlEditEx.h"
#include "ui/controls/PopupHandler.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Reads the kit's clipboard, which the edit commands write to. The bar's copy button goes through
// Services().copyText instead, and the fixture collects that in copied.
std::string ClipboardText() {
    std::string text;
    wk::Clipboard::GetText(text);
    return text;
}

// Pixels hold red in bits 16 to 23, while a COLORREF holds it in the lowest byte, so comparing the
// two directly would swap red and blue. 0xFF123456 becomes RGB(0x12, 0x34, 0x56); the alpha is
// dropped.
COLORREF Colour(std::uint32_t argb) {
    return RGB(BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb));
}

// The parent: every notification with its item.
class Owner : public wk::Wnd {
public:
    struct Note {
        UINT code;
        int item;
    };
    std::vector<Note> notes;
    int Count(UINT code) const {
        int n = 0;
        for (const Note& x : notes)
            n += x.code == code;
        return n;
    }

protected:
    // The item is read only after the code is known to be one of the bar's own, because other
    // notifications need not carry that field. The check relies on the BCN_ codes forming one
    // range from BCN_PATHCHANGED to BCN_BROWSE.
    BOOL OnNotify(WPARAM, LPARAM l, LRESULT*) override {
        const auto* nm = reinterpret_cast<const NMBREADCRUMB*>(l);
        if (nm && nm->hdr.code >= BCN_PATHCHANGED && nm->hdr.code <= BCN_BROWSE)
            notes.push_back({nm->hdr.code, nm->item});
        return TRUE;
    }
};

// The bar's services are replaced by functions that record what they are given, so no real popup,
// message box or menu appears. The bar is declared after its owner and is therefore destroyed
// before it.
struct BarTest : ::testing::Test {
    wk::test::Harness h;
    Owner owner;
    CShellBreadcrumbCtrl bar;
    std::string root = qc::test::TestRoot().string();
    std::vector<std::string> copied;
    std::vector<PopupInfo> popups;
    std::vector<std::pair<std::string, DWORD>> messages;
    std::vector<BreadcrumbMenu> menus;
    // Runs while the bar believes its drop-down is open. A test sets it to pick an entry or to
    // move the focus at that moment; left empty, the menu closes without a choice.
    std::function<void(CShellBreadcrumbCtrl&, const BreadcrumbMenu&)> onMenu;

    void SetUp() override {
        SetThemeIconRoots({}); // no theme icons: the layout is measured by text alone
        ASSERT_TRUE(owner.CreateEx(0, "Frame", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 1000, 200}, nullptr, 0));
        // Each byte is 10 wide, so text widths don't depend on fonts and the layout can be checked
        // with exact numbers: "This PC" measures 70. Characters outside ASCII count once per byte.
        bar.SetMeasure([](const std::string& s) { return int(s.size()) * 10; });
        // Keeps the recent-folders file under the test root.
        bar.GetRecentFolderStore().SetFolder(root + "/data/");
        bar.SetInstanceKey("vc");
        BreadcrumbServices& s = bar.Services();
        s.copyText = [this](const std::string& t) {
            copied.push_back(t);
            return true;
        };
        s.showPopupInfo = [this](const PopupInfo& p) { popups.push_back(p); };
        s.showMessage = [this](const std::string& k, DWORD f, wk::Wnd*) {
            messages.emplace_back(k, f);
        };
        s.trackMenu = [this](CShellBreadcrumbCtrl& b, const BreadcrumbMenu& m, POINT) {
            menus.push_back(m);
            if (onMenu)
                onMenu(b, m);
        };
        ASSERT_TRUE(
            bar.Create(wk::WS_VISIBLE | wk::WS_TABSTOP, RECT{10, 10, 990, 34}, &owner, 1021));
    }
    // Changes only the width; the height stays 24, so y = 12 is the middle row in all tests. The
    // layout is brought up to date here because the tests read rectangles straight afterwards.
    void Resize(int width) {
        bar.MoveWindow(RECT{10, 10, 10 + width, 34});
        bar.UpdateLayout();
    }
    POINT Mid(const RECT& r) const { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // Writes the segments as one line: "-" marks a hidden one, and ". . ." the first segment when
    // it is shortened.
    std::string Segments() const {
        std::string out;
        for (const auto& s : bar.GetSegments())
            out += (s.hidden ? "-" : "") + (s.ellipsis ? std::string(". . .") : s.text) + " ";
        return out;
    }
    // Looks through sub-menus too, and the first entry with the caption wins. Gives -1 when there
    // is none.
    std::int64_t TagOf(const BreadcrumbMenu& m, const std::string& caption) const {
        for (const BreadcrumbEntry* e : m.Flatten())
            if (e->caption == caption)
                return e->tag;
        return -1;
    }
};

TEST_F(BarTest, PathsSplitIntoSegmentsNameAndExtension) {
    fs::create_directories(root + "/Videos");
    // Rows below the test root leave segments empty and skip that comparison, since the root's own
    // folders differ from one machine to another. A trailing slash turns on folder mode and the
    // last folder becomes the name; "/" has no such folder, so its name is empty.
    struct Case {
        std::string path;
        std::string segments, name, extension, full;
        bool folderMode, empty;
    } cases[] = {
        {root + "/Videos/Holiday.mp4", "", "Holiday", ".mp4", root + "/Videos/Holiday.mp4", false,
         false},
        {root + "/Out/", "", "Out", "", root + "/Out/", true, false},
        {"/", "This PC / ", "", "", "/", true, false},
        {"clips/a.mp4", "This PC ", "a", ".mp4", "clips/a.mp4", false, false},
        {"/v/a\\b.mkv", "This PC / v ", "a\\b", ".mkv", "/v/a\\b.mkv", false, false},
        {"", "This PC ", "", "", "", false, true},
    };
    for (const Case& c : cases) {
        bar.SetPath(c.path);
        if (!c.segments.empty()) {
            EXPECT_EQ(Segments(), c.segments) << c.path;
        }
        EXPECT_EQ(bar.GetName(), c.name) << c.path;
        EXPECT_EQ(bar.GetExtension(), c.extension) << c.path;
        EXPECT_EQ(bar.GetFullPath(), c.full) << c.path;
        EXPECT_EQ(bar.IsFolderMode(), c.folderMode) << c.path;
        EXPECT_EQ(bar.IsEmpty(), c.empty) << c.path;
        // The extension button is shown only when there is an extension to show.
        EXPECT_EQ(bar.GetExtensionButton().hidden, c.extension.empty()) << c.path;
    }
    bar.SetPath(root + "/Videos/Holiday.mp4");
    const auto& s = bar.GetSegments();
    EXPECT_EQ(s.front().path, kMyComputerPath);
    EXPECT_EQ(s[1].path, "/");
    EXPECT_EQ(s.back().text, "Videos");
    EXPECT_EQ(s.back().path, root + "/Videos");
    // The folders set reach the recent folders, newest first.
    EXPECT_EQ(bar.GetRecentFolders().front(), root + "/Videos");
}

TEST_F(BarTest, TheEmptyBarShowsOnlyItsPrompt) {
    bar.SetPrompt("Enter output file name");
    bar.SetPath("");
    const gfx::Image picture = h.Render(bar.m_hWnd);
    h.Click(bar.m_hWnd, POINT{5, 12});
    h.Click(bar.m_hWnd, POINT{900, 12});
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(owner.notes.empty());
    EXPECT_FALSE(bar.IsEditingFullPath());
    EXPECT_EQ(bar.OnToolHitTest(POINT{5, 12}, nullptr), -1);
    EXPECT_FALSE(bar.GetEdit().IsWindowVisible());
    // Something (the prompt) is drawn inside the border.
    bool inked = false;
    // Row 12 is the middle of the bar. The scan starts at 3, past the border, and compares with a
    // pixel at 500 as the bare background.
    for (int x = 3; x < 300 && !inked; ++x)
        inked = picture.GetPixel(x, 12) != picture.GetPixel(500, 12);
    EXPECT_TRUE(inked);
}

TEST_F(BarTest, NarrowingCollapsesInOrderAndWideningRestores) {
    // Segment widths: This PC 90, / 30, aa 40, bbbb 60, cc 40 (gaps 6); name box 360 (a name of
    // 35 characters), .mp4 46, copy 60.
    bar.SetPath("/aa/bbbb/cc/" + std::string(35, 'N') + ".mp4");
    // The rows run in this order on one bar, so the last one also proves that everything hidden
    // before comes back. From 750 to 700 the name box grows from 336 to 342, because the shortened
    // first segment and the hidden "/" free more than the 50 lost. In these rows the name box
    // keeps at least 300 while something else can still hide, and only then falls to 274.
    struct Case {
        int width;
        const char* segments;
        bool compact, copyHidden, extensionHidden;
        int nameWidth;
    } cases[] = {
        {780, "This PC / aa bbbb cc ", false, false, false, 360},
        {750, "This PC / aa bbbb cc ", true, false, false, 336},  // the name gives 24
        {700, ". . . -/ aa bbbb cc ", true, false, false, 342},   // ". . .", "/" hides
        {560, ". . . -/ -aa -bbbb cc ", true, false, false, 314}, // left to right
        {450, ". . . -/ -aa -bbbb -cc ", true, true, false, 310}, // then the copy button
        {380, ". . . -/ -aa -bbbb -cc ", true, true, true, 300},  // then the extension
        {350, ". . . -/ -aa -bbbb -cc ", true, true, true, 274},  // and the name is cut
        {780, "This PC / aa bbbb cc ", false, false, false, 360}, // all back
    };
    for (const Case& c : cases) {
        Resize(c.width);
        EXPECT_EQ(Segments(), c.segments) << c.width;
        EXPECT_EQ(bar.IsCompact(), c.compact) << c.width;
        EXPECT_EQ(bar.GetCopyButton().hidden, c.copyHidden) << c.width;
        EXPECT_EQ(bar.GetExtensionButton().hidden, c.extensionHidden) << c.width;
        EXPECT_EQ(bar.GetNameBox().right - bar.GetNameBox().left, c.nameWidth) << c.width;
    }
    // With "This PC" alone nothing hides: the first segment only shrinks.
    bar.SetPath("clips/" + std::string(60, 'x') + ".mp4");
    Resize(300);
    // No "-" in front: the only segment is shortened, but it stays visible.
    EXPECT_EQ(Segments(), ". . . ");
    EXPECT_TRUE(bar.IsCompact());
}

TEST_F(BarTest, ClicksOnSegmentsButtonsAndTheFreeArea) {
    bar.SetPath("/a/b/clip.mp4");
    bar.UpdateLayout();
    // Copied by value on purpose of the later checks: the clicks change the path, and a reference
    // would then show the new segments.
    const auto segments = bar.GetSegments();
    // A segment's text goes there and says so, also the current one.
    const int last = int(segments.size()) - 1;
    // The area includes the arrow at its right end. Cutting it off keeps the middle on the text,
    // where a click goes to the folder instead of opening the menu.
    RECT text = segments[std::size_t(last)].area;
    text.right = segments[std::size_t(last)].arrow.left;
    h.Click(bar.m_hWnd, Mid(text));
    ASSERT_EQ(owner.Count(BCN_SEGMENTCLICKED), 1);
    EXPECT_EQ(owner.notes.back().item, last);
    RECT parent = segments[std::size_t(last - 1)].area;
    parent.right = segments[std::size_t(last - 1)].arrow.left;
    h.Click(bar.m_hWnd, Mid(parent));
    // The click on "a" goes one folder up, and the file name and its extension move along.
    EXPECT_EQ(bar.GetFolder(), "/a");
    EXPECT_EQ(bar.GetFullPath(), "/a/clip.mp4");
    EXPECT_EQ(bar.GetRecentFolders().front(), "/a");
    EXPECT_EQ(owner.notes.back().item, last - 1);
    // "This PC" opens its drop-down, from its text and from its arrow.
    h.Click(bar.m_hWnd, POINT{5, 12});
    // The segments are read again because the path now has one fewer than the copy above.
    h.Click(bar.m_hWnd, Mid(bar.GetSegments()[0].arrow));
    EXPECT_EQ(menus.size(), 2u);
    // Copy: the clipboard gets the full path, the popup tells it.
    bar.UpdateLayout();
    // The button moved when the path got shorter, so its rectangle is taken from the new layout.
    RECT copy = bar.GetCopyButton().area;
    copy.right = bar.GetCopyButton().arrow.left;
    h.Click(bar.m_hWnd, Mid(copy));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0], bar.GetFullPath());
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text, "The path has been copied to the clipboard");
    EXPECT_EQ(popups[0].displayTime, 3000);
    EXPECT_EQ(popups[0].templateIndex, 2);
    EXPECT_EQ(popups[0].placement, 2);
    // The copy button's arrow opens the split-button menu.
    h.Click(bar.m_hWnd, Mid(bar.GetCopyButton().arrow));
    // Two menus came from "This PC", so this is the third.
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus.back().entries[0].caption, "Show in folder");
    // The free area: the full path in the edit, all of it selected.
    h.Click(bar.m_hWnd, POINT{960, 12});
    ASSERT_TRUE(bar.IsEditingFullPath());
    int a = 0, b = 0;
    bar.GetEdit().GetSel(a, b);
    EXPECT_EQ(bar.GetEdit().GetWindowText(), "/a/clip.mp4");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, int(bar.GetEdit().GetWindowText().size()));
}

TEST_F(BarTest, BrowseNotifiesOnlyWhenReleasedInside) {
    bar.SetBrowseShown(true);
    bar.SetPath("/v/clip.mp4");
    bar.UpdateLayout();
    const RECT browse = bar.GetBrowseButton().area;
    ASSERT_FALSE(bar.GetBrowseButton().hidden);
    // Press and release are sent separately: the button is pressed, but the pointer leaves it
    // before the release, which cancels the click.
    h.Press(bar.m_hWnd, Mid(browse));
    h.Release(bar.m_hWnd, POINT{5, 12});
    EXPECT_EQ(owner.Count(BCN_BROWSE), 0);
    h.Click(bar.m_hWnd, Mid(browse));
    ASSERT_EQ(owner.Count(BCN_BROWSE), 1);
    // The browse button belongs to no segment, hence -1.
    EXPECT_EQ(owner.notes.back().item, -1);
}

TEST_F(BarTest, TooltipsHoverAndTheme) {
    bar.SetBrowseShown(true);
    bar.SetPath("/v/clip.mp4");
    bar.UpdateLayout();
    wk::ToolInfo ti;
    // A segment's tool number is its index plus one: "This PC" is 1 and the segment at index 2 is
    // 3. The empty bar gives -1.
    EXPECT_EQ(bar.OnToolHitTest(POINT{5, 12}, &ti), 1);
    EXPECT_EQ(ti.text, "This PC");
    EXPECT_EQ(bar.OnToolHitTest(Mid(bar.GetSegments()[2].area), &ti), 3);
    EXPECT_EQ(ti.text, "/v");
    EXPECT_EQ(bar.ToolText(kCopyTool), "Copy path");
    EXPECT_EQ(bar.ToolText(kBrowseTool), "Browse...");
    // The hover fill: lighter on dark, darker on light.
    struct Fill {
        // The values agree with moving each channel 56/255 of the way to white or black, rounded
        // down. On the dark colour 40 becomes 40 + 215 * 56 / 255 = 87, and on the light one 200
        // becomes 200 * 199 / 255 = 156.
        COLORREF background, fill;
    } fills[] = {{RGB(0, 0, 0), RGB(56, 56, 56)},
                 {RGB(40, 100, 127), RGB(87, 134, 155)},
                 {RGB(255, 255, 255), RGB(199, 199, 199)},
                 {RGB(200, 100, 128), RGB(156, 78, 99)}};
    for (const Fill& f : fills)
        EXPECT_EQ(CShellBreadcrumbCtrl::HoverFill(f.background), f.fill);
    // Hover marks the segment hot; the arrow then points down (drawn differently).
    const RECT seg = bar.GetSegments()[2].area;
    // Has to be drawn before the pointer moves, as the picture to compare the fading and the final
    // one with.
    const gfx::Image cold = h.Render(bar.m_hWnd);
    h.Move(bar.m_hWnd, Mid(seg));
    EXPECT_EQ(bar.GetHotSegment(), 2);
    // The highlight fades in over 160 ms in 8 steps.
    const POINT probe{seg.left + 1, seg.top + 2}; // inside the area, clear of the text
    EXPECT_EQ(bar.GetFadeStep(), 0);
    // Half the time is 80 ms, so 4 of the 8 steps are done.
    h.Advance(CShellBreadcrumbCtrl::kFadeMs / 2);
    EXPECT_EQ(bar.GetFadeStep(), CShellBreadcrumbCtrl::kFadeSteps / 2);
    const gfx::Image half = h.Render(bar.m_hWnd);
    const COLORREF coldColour = Colour(cold.GetPixel(probe.x, probe.y));
    const COLORREF halfColour = Colour(half.GetPixel(probe.x, probe.y));
    const COLORREF fullColour = CShellBreadcrumbCtrl::HoverFill(coldColour);
    // The bar's background is light, so the highlight is darker than it. Halfway through, red must
    // lie strictly between the two ends.
    EXPECT_LT(GetRValue(halfColour), GetRValue(coldColour));
    EXPECT_GT(GetRValue(halfColour), GetRValue(fullColour));
    // Longer than the 80 ms still left; the step count must stop at its maximum and not run on.
    h.Advance(CShellBreadcrumbCtrl::kFadeMs);
    EXPECT_EQ(bar.GetFadeStep(), CShellBreadcrumbCtrl::kFadeSteps);
    const gfx::Image hot = h.Render(bar.m_hWnd);
    EXPECT_EQ(Colour(hot.GetPixel(probe.x, probe.y)),
              CShellBreadcrumbCtrl::HoverFill(Colour(cold.GetPixel(probe.x, probe.y))));
    // The arrow points right while cold and down while hot: its ink is taller than wide, then
    // wider than tall.
    const RECT arrow = bar.GetSegments()[2].arrow;
    // Finds the box around all pixels that differ from the background. The background is sampled
    // in each picture separately, because the highlight changes it.
    auto inkExtent = [&](const gfx::Image& picture) {
        const std::uint32_t paper = picture.GetPixel(arrow.left + 1, arrow.top + 3);
        // The bounds start inside out, so the first differing pixel sets all four. If there is
        // none, the width and height come out as zero or less.
        int left = arrow.right, right = arrow.left - 1, top = arrow.bottom, bottom = arrow.top - 1;
        // The margins leave out the edge of the area, where a border line would count as part of
        // the arrow.
        for (int y = arrow.top + 3; y < arrow.bottom - 3; ++y)
            for (int x = arrow.left + 1; x < arrow.right - 1; ++x)
                if (picture.GetPixel(x, y) != paper) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return std::make_pair(right - left + 1, bottom - top + 1);
    };
    const auto coldInk = inkExtent(cold), hotInk = inkExtent(hot);
    EXPECT_LT(coldInk.first, coldInk.second);
    EXPECT_GT(hotInk.first, hotInk.second);
    // The button theme by the kit's theme code.
    struct Theme {
        int code;
        const char* name;
    } themes[] = {{1, "CXTPButtonThemeFlat"},
                  {5, "CXTPButtonThemeOffice2003"},
                  {13, "CXTPButtonThemeVisualStudio2012Light"},
                  {15, "CXTPButtonThemeVisualStudio2012Dark"},
                  {17, "CXTPButtonThemeNativeWindows10"},
                  {6, "CXTPButtonTheme"}};
    for (const Theme& t : themes) {
        bar.SendMessage(kBreadcrumbThemeMessage, WPARAM(t.code));
        EXPECT_EQ(bar.GetButtonThemeName(), t.name);
    }
}

TEST_F(BarTest, TypedFullPathsAreCheckedThenApplied) {
    fs::create_directories(root + "/a");
    bar.SetPath(root + "/a/clip.mp4");
    // Each row starts from the path the row before it left. The bar's extension is added unless
    // the typed name already ends in it: "b" gives "b.mp4", "b.avi" gives "b.avi.mp4", and "q.mp4"
    // stays as it is. Refused paths leave the old one in place and send no notification.
    struct Case {
        std::string typed;
        const char* error; // null: applied
        std::string full;  // the full path afterwards
        int changes;       // BCN_PATHCHANGED sent
    } cases[] = {
        {"   ", "Errors.BreadcrumbPathEmpty", root + "/a/clip.mp4", 0},
        {"a/b.mp4", "Errors.BreadcrumbNeedAbsPath", root + "/a/clip.mp4", 0},
        {root + "/a?b/c.mp4", "Errors.BreadcrumbPathHasInvalidChars", root + "/a/clip.mp4", 0},
        {root + "/missing/c.mp4", "Errors.BreadcrumbPathNotExist", root + "/a/clip.mp4", 0},
        {root + "/a/b", nullptr, root + "/a/b.mp4", 1},
        {root + "/a/b.avi", nullptr, root + "/a/b.avi.mp4", 1},
        {"  \"" + root + "/a/q.mp4\" ", nullptr, root + "/a/q.mp4", 1},
        {root + "/a/q.mp4", nullptr, root + "/a/q.mp4", 0}, // the same path: no notification
    };
    for (const Case& c : cases) {
        messages.clear();
        owner.notes.clear();
        bar.BeginPathEdit(true);
        bar.GetEdit().SetWindowText(c.typed);
        // True takes the typed text over and false, used further below, drops it. Either way the
        // full-path mode ends, even when the text is refused.
        bar.EndPathEdit(true);
        EXPECT_FALSE(bar.IsEditingFullPath());
        EXPECT_EQ(bar.GetFullPath(), c.full) << c.typed;
        EXPECT_EQ(owner.Count(BCN_PATHCHANGED), c.changes) << c.typed;
        if (c.error) {
            ASSERT_EQ(messages.size(), 1u) << c.typed;
            EXPECT_EQ(messages[0].first, c.error);
            EXPECT_EQ(messages[0].second, 0x201u);
        } else {
            // messages[0] is evaluated only when the expectation fails, and then the list isn't
            // empty.
            EXPECT_TRUE(messages.empty()) << c.typed << ": " << messages[0].first;
        }
        // Back in name mode the edit shows the name.
        EXPECT_EQ(bar.GetEdit().GetWindowText(), bar.GetName());
    }
    // A folder typed with a trailing slash becomes the folder; the name stays.
    fs::create_directories(root + "/b");
    owner.notes.clear();
    bar.BeginPathEdit(true);
    bar.GetEdit().SetWindowText(root + "/b//");
    bar.EndPathEdit(true);
    // The run of slashes is reduced before the folder is taken over, and the name comes from the
    // row that was applied last.
    EXPECT_EQ(bar.GetFullPath(), root + "/b/q.mp4");
    EXPECT_EQ(owner.Count(BCN_PATHCHANGED), 1);
    // Escape gives up the typed path: nothing changes, nothing is said.
    owner.notes.clear();
    bar.BeginPathEdit(true);
    bar.GetEdit().SetWindowText("/elsewhere/x.mp4");
    // The typed folder doesn't exist, so committing it would have brought up an error message and
    // not just a changed path.
    EXPECT_TRUE(bar.OnEditKey(UINT(wk::VK_ESCAPE)));
    EXPECT_FALSE(bar.IsEditingFullPath());
    EXPECT_EQ(bar.GetFullPath(), root + "/b/q.mp4");
    EXPECT_TRUE(owner.notes.empty());
}

TEST_F(BarTest, FolderModeWithAName) {
    fs::create_directories(root + "/Out");
    bar.SetPath(root + "/Out/");
    // In folder mode the last folder is the name, so the bar's folder is the one above it.
    EXPECT_EQ(bar.GetFolder(), root);
    EXPECT_EQ(bar.GetName(), "Out");
    EXPECT_EQ(bar.GetFullPath(), root + "/Out/");
    bar.BeginPathEdit(true);
    EXPECT_EQ(bar.GetEdit().GetWindowText(), root + "/Out"); // without its trailing slash
    // "New" isn't on disk. It is accepted because a folder with a name needs only its parent, and
    // "Out" was made above.
    bar.GetEdit().SetWindowText(root + "/Out/New");
    bar.EndPathEdit(true);
    EXPECT_EQ(bar.GetFolder(), root + "/Out");
    EXPECT_EQ(bar.GetName(), "New");
    // The trailing slash left out of the edit is added again, so the bar stays in folder mode.
    EXPECT_EQ(bar.GetFullPath(), root + "/Out/New/");
}

TEST_F(BarTest, TypedNamesAreTakenOverOrRefused) {
    bar.SetPath("/v/Holiday.mp4");
    bar.GetEdit().SetFocus();
    // The rows build on each other: "Trip" from the first one is the name every refused row
    // returns to.
    struct Case {
        const char* typed;
        const char* name; // afterwards
        bool refused;
        int changes;
    } cases[] = {
        {"Trip", "Trip", false, 1},  {"Trip", "Trip", false, 0}, // the same name: nothing said
        {"bad.", "Trip", true, 0},   {"a:b", "Trip", true, 0},
        {" com1 ", "Trip", true, 0}, {"Видео", "Видео", false, 1},
    };
    for (const Case& c : cases) {
        messages.clear();
        owner.notes.clear();
        bar.GetEdit().SetWindowText(c.typed); // the name follows every keystroke
        // Typing changes the name at once and without a check, so GetName can return an invalid
        // name until Enter or a loss of focus commits it.
        EXPECT_EQ(bar.GetName(), c.typed);
        EXPECT_EQ(bar.GetFullPath(), std::string("/v/") + c.typed + ".mp4");
        // Enter is where the name is checked: a good one is kept, and announced if it changed,
        // while a bad one is replaced by the last committed name in both the bar and the edit.
        EXPECT_TRUE(bar.OnEditKey(UINT(wk::VK_RETURN)));
        EXPECT_EQ(bar.GetName(), c.name) << c.typed;
        EXPECT_EQ(bar.GetEdit().GetWindowText(), c.name) << c.typed;
        EXPECT_EQ(owner.Count(BCN_PATHCHANGED), c.changes) << c.typed;
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1u) << c.typed;
            EXPECT_EQ(messages[0].first, "Errors.InvalidFileName");
            EXPECT_EQ(messages[0].second, 0x201u);
        } else {
            EXPECT_TRUE(messages.empty()) << c.typed;
        }
    }
    // Enter leaves the whole name selected.
    h.Pump();
    int a = -1, b = -1;
    bar.GetEdit().GetSel(a, b);
    EXPECT_EQ(a, 0);
    // Edit positions count bytes, not letters: the five letters of this name take 10 bytes in
    // UTF-8.
    EXPECT_EQ(b, int(bar.GetName().size()));
    // Escape puts back the name as it was before typing.
    bar.GetEdit().SetWindowText("Other");
    EXPECT_TRUE(bar.OnEditKey(UINT(wk::VK_ESCAPE)));
    // The last committed name is the one from the final row; "Other" was only typed.
    EXPECT_EQ(bar.GetName(), "Видео");
    EXPECT_EQ(bar.GetRecentNames().front(), "Видео");
}

TEST_F(BarTest, AnOpenDropDownKeepsTheFocusLossFromCommitting) {
    bar.SetPath("/v/Holiday.mp4");
    bar.GetEdit().SetFocus();
    // An invalid name that isn't committed yet. If losing the focus committed it, an error message
    // would appear and the name would be put back, so both are easy to tell apart below.
    bar.GetEdit().SetWindowText("bad.");
    // Called from inside trackMenu. The nesting count is above zero during that time, and this is
    // what tells the bar that the focus went to its own drop-down.
    onMenu = [this](CShellBreadcrumbCtrl& b, const BreadcrumbMenu&) {
        EXPECT_GT(b.GetMenuNesting(), 0);
        owner.SetFocus(); // the drop-down takes the focus
    };
    bar.UpdateLayout();
    h.Click(bar.m_hWnd, Mid(bar.GetSegments()[2].arrow));
    EXPECT_EQ(menus.size(), 1u);
    EXPECT_TRUE(messages.empty()); // not committed while the drop-down was open
    EXPECT_EQ(bar.GetName(), "bad.");
    // The count has to return to zero, or later losses of focus would be ignored as well.
    EXPECT_EQ(bar.GetMenuNesting(), 0);
}

TEST_F(BarTest, DropDownEntriesActByTheirTags) {
    const std::string v = root + "/v";
    fs::create_directories(v + "/sub");
    fs::create_directories(v + "/.hidden");
    qc::test::WriteFileBytes(v + "/Holiday.mp4", "");
    qc::test::WriteFileBytes(v + "/OLD_HOLIDAY.MP4", "");
    qc::test::WriteFileBytes(v + "/holiday.avi", "");
    fs::create_directories(v + "/hol");
    bar.SetPath(v + "/clip.mp4");
    // At 10 per character the test root makes a long path; this width has room for all of it.
    Resize(3000);
    // The last segment lists its visible sub-folders; picking one goes there.
    const int last = int(bar.GetSegments().size()) - 1;
    // Picks the entry while the menu is open, so the path has already changed when ShowSegmentMenu
    // returns.
    onMenu = [&](CShellBreadcrumbCtrl& b, const BreadcrumbMenu& m) {
        b.OnMenuCommand(TagOf(m, "sub"));
    };
    bar.ShowSegmentMenu(last);
    ASSERT_EQ(menus.size(), 1u);
    std::string captions;
    for (const auto& e : menus[0].entries)
        captions += e.caption + " ";
    // Both orders are accepted because the folder is listed in whatever order the file system
    // gives.
    EXPECT_TRUE(captions == "sub hol " || captions == "hol sub ") << captions;
    // Only the folder changes; the name and the extension stay.
    EXPECT_EQ(bar.GetFullPath(), v + "/sub/clip.mp4");
    EXPECT_EQ(owner.Count(BCN_PATHCHANGED), 1);
    EXPECT_EQ(bar.GetRecentFolders().front(), v + "/sub");
    // The name list: matching files with the extension; picking one takes its name and case.
    bar.SetPath(v + "/clip.mp4");
    onMenu = [&](CShellBreadcrumbCtrl& b, const BreadcrumbMenu& m) {
        b.OnMenuCommand(TagOf(m, "OLD_HOLIDAY.MP4"));
    };
    bar.ShowNameList("hol");
    std::set<std::string> names;
    for (const auto& e : menus.back().entries)
        names.insert(e.caption);
    // "holiday.avi" fails on its extension, "hol" is a folder and ".hidden" starts with a dot.
    EXPECT_EQ(names, (std::set<std::string>{"Holiday.mp4", "OLD_HOLIDAY.MP4"}));
    EXPECT_EQ(bar.GetName(), "OLD_HOLIDAY");
    // The extension comes from the picked file, so its letter case replaces that of the bar's own
    // ".mp4".
    EXPECT_EQ(bar.GetExtension(), ".MP4");
    EXPECT_EQ(bar.GetFullPath(), v + "/OLD_HOLIDAY.MP4");
    // "Show in folder" selects the file when it exists, else opens the folder.
    std::vector<std::vector<std::string>> opened;
    bar.Services().openFolder = [&](const std::vector<std::string>& p) { opened.push_back(p); };
    // The tag is built by hand: a fixed command needs no open menu, and its position is -1 because
    // it refers to no text.
    const std::int64_t show = MakeEntryTag(kEntryFixed, kFixedShowInFolder, -1);
    bar.OnMenuCommand(show);
    bar.SetPath(v + "/missing.mp4");
    bar.OnMenuCommand(show);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (std::vector<std::string>{v + "/OLD_HOLIDAY.MP4"}));
    // The folder is passed with a trailing slash, which tells it from a file to be selected.
    EXPECT_EQ(opened[1], (std::vector<std::string>{v + "/"}));
    // "Edit full path"; entries whose text is out of range do nothing.
    owner.notes.clear();
    // No menu here has a text number 999, and the next tag carries a fixed command that doesn't
    // exist. Both must be ignored without a notification.
    bar.OnMenuCommand(MakeEntryTag(kEntryFolder, 2, 999));
    bar.OnMenuCommand(MakeEntryTag(kEntryFixed, 9, -1));
    EXPECT_TRUE(owner.notes.empty());
    EXPECT_FALSE(bar.IsEditingFullPath());
    bar.OnMenuCommand(MakeEntryTag(kEntryFixed, kFixedEditFullPath, -1));
    EXPECT_TRUE(bar.IsEditingFullPath());
    // Leaves the full-path mode without committing, so that the next menu starts from the normal
    // bar.
    bar.EndPathEdit(false);
    // "This PC": a recent folder from its sub-menu.
    onMenu = [&](CShellBreadcrumbCtrl& b, const BreadcrumbMenu& m) {
        // The folder became a recent one when it was picked above. Its entry sits in a sub-menu,
        // which TagOf searches as well.
        b.OnMenuCommand(TagOf(m, v + "/sub"));
    };
    bar.ShowSegmentMenu(0);
    EXPECT_EQ(bar.GetFolder(), v + "/sub");
}

TEST_F(BarTest, TheCopyPictureReloadsOnlyForANewSuffix) {
    const std::string themes = root + "/icons";
    fs::create_directories(themes + "/theme/actions/16");
    qc::test::WriteFileBytes(themes + "/theme/actions/16/edit-copy.svg",
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                             "<rect width=\"16\" height=\"16\" fill=\"#123456\"/></svg>");
    SetThemeIconRoots({themes + "/theme"});
    std::string suffix;
    // The bar asks for the suffix on each theme change, and through the captured variable the test
    // decides what it gets.
    bar.SetThemeSuffixSource([&] { return suffix; });
    bar.ApplyTheme(1);
    // Taken as the base for the rest of the test, since only the differences matter.
    const int loads = bar.GetCopyPictureLoads();
    EXPECT_GE(loads, 1);
    // Another theme with the same suffix would use the same picture, so nothing is loaded again.
    bar.ApplyTheme(12);
    EXPECT_EQ(bar.GetCopyPictureLoads(), loads);
    suffix = "_BLACK";
    bar.ApplyTheme(15);
    EXPECT_EQ(bar.GetCopyPictureLoads(), loads + 1);
    // The roots are set for the whole program and not for this bar, so they are put back.
    SetThemeIconRoots({});
}

TEST_F(BarTest, StandardEditCommandsGoToTheFocusedEdit) {
    CMaskedControlEdit masked;
    ASSERT_TRUE(masked.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 50, 200, 70}, &owner, 77));
    masked.SetWindowText("12:34:56.78");
    // Sends the command in at the owner, as a menu or shortcut would, and tells whether anyone
    // took it. Nothing names the edit: the routing has to find it by the focus.
    auto run = [&](UINT id) {
        wk::MsgCall call;
        call.msg = wk::WM_COMMAND;
        return wk::Wnd::RouteCmdMsg(&owner, id, wk::CN_COMMAND, &call);
    };
    // Unfocused: not taken.
    owner.SetFocus();
    EXPECT_FALSE(run(wk::ID_EDIT_COPY));
    masked.SetFocus();
    // Each row works on what the row before it left. Cut empties the mask and fills the clipboard,
    // undo brings the text back, clear empties it again without touching the clipboard, and paste
    // therefore still finds "12345678" and spreads it over the mask.
    struct Case {
        UINT id;
        const char* text;      // afterwards
        const char* clipboard; // null: not checked
    } cases[] = {
        {wk::ID_EDIT_SELECT_ALL, "12:34:56.78", nullptr},
        {wk::ID_EDIT_COPY, "12:34:56.78", "12345678"}, // the entered characters only
        {wk::ID_EDIT_CUT, "__:__:__.__", "12345678"},
        {wk::ID_EDIT_UNDO, "12:34:56.78", nullptr},
        {wk::ID_EDIT_SELECT_ALL, "12:34:56.78", nullptr},
        {wk::ID_EDIT_CLEAR, "__:__:__.__", nullptr},
        {wk::ID_EDIT_PASTE, "12:34:56.78", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(run(c.id)) << c.id;
        EXPECT_EQ(masked.GetWindowText(), c.text) << c.id;
        if (c.clipboard) {
            EXPECT_EQ(ClipboardText(), c.clipboard) << c.id;
        }
    }
    // The bar's edit takes them as well.
    bar.SetPath("/v/Holiday.mp4");
    bar.GetEdit().SetFocus();
    ASSERT_EQ(wk::GetFocus(), bar.GetEdit().m_hWnd);
    EXPECT_TRUE(run(wk::ID_EDIT_SELECT_ALL));
    EXPECT_TRUE(run(wk::ID_EDIT_COPY));
    EXPECT_EQ(ClipboardText(), "Holiday");
    EXPECT_TRUE(run(wk::ID_EDIT_CLEAR));
    // Clearing goes through the same path as typing, so the bar's name follows at once.
    EXPECT_EQ(bar.GetName(), "");
    wk::CmdUIState ui;
    ui.m_nID = wk::ID_EDIT_PASTE;
    // Starts as false, so that only the focused edit can have enabled the command. The clipboard
    // holds "Holiday" at this point, so there is something to paste.
    ui.enabled = false;
    EXPECT_TRUE(ui.DoUpdate(&owner, FALSE));
    EXPECT_TRUE(ui.enabled);
}

TEST_F(BarTest, EachMenuIconIsConvertedOnce) {
    const std::string themes = root + "/icons";
    fs::create_directories(themes + "/theme/places/16");
    fs::create_directories(themes + "/theme/mimetypes/16");
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                            "<rect width=\"16\" height=\"16\" fill=\"#00ff00\"/></svg>";
    qc::test::WriteFileBytes(themes + "/theme/places/16/folder.svg", svg);
    qc::test::WriteFileBytes(themes + "/theme/mimetypes/16/video-x-generic.svg", svg);
    SetThemeIconRoots({themes + "/theme"});
    // The counter belongs to the program, not to the bar, so earlier tests may already have raised
    // it.
    const int before = BreadcrumbMenuIconConversions();
    const UINT folder = BreadcrumbMenuIconId("folder", 16);
    EXPECT_NE(folder, 0u);
    EXPECT_EQ(BreadcrumbMenuIconId("folder", 16), folder);
    EXPECT_EQ(BreadcrumbMenuIconConversions(), before + 1);
    EXPECT_NE(BreadcrumbMenuIconId("folder", 24), folder); // another size: its own
    // The theme has no "video-mp4" picture, only "video-x-generic", so the lookup has to fall back
    // to it.
    EXPECT_NE(BreadcrumbMenuIconId("video-mp4", 16), 0u);  // the media type's generic icon
    EXPECT_EQ(BreadcrumbMenuIconId("no-such-icon", 16), 0u);
    // Three conversions: the folder at 16 and at 24, and the video icon. The repeated request and
    // the name that wasn't found, which gives 0, add none.
    EXPECT_EQ(BreadcrumbMenuIconConversions(), before + 3);
    SetThemeIconRoots({});
}

TEST_F(BarTest, NamesThatAreNotUtf8KeepTheirBytes) {
    fs::create_directories(root + "/v");
    // Split because "b" is a hex digit and would otherwise become part of the escape.
    const std::string path = root + "/v/a\xFF"
                                    "b.mp4";
    bar.SetPath(path);
    EXPECT_EQ(bar.GetEdit().GetWindowText(), "a\xEF\xBF\xBD"
                                             "b"); // shown with U+FFFD
    bar.GetEdit().SetFocus();
    // The edit holds the replaced text, not the real bytes. Taking it over unchanged must not
    // write it back, or the file name would be lost, so both the name and the full path are
    // committed here without any typing.
    EXPECT_TRUE(bar.OnEditKey(UINT(wk::VK_RETURN)));
    bar.BeginPathEdit(true);
    bar.EndPathEdit(true);
    EXPECT_EQ(bar.GetFullPath(), path);
    // No notification and no error: an edit left as it was counts as the same path.
    EXPECT_TRUE(owner.notes.empty());
    EXPECT_TRUE(messages.empty());
    bar.SetPath("/v/d\xC3(/x.mp4");
    // The \xC3 byte announces a second one, but "(" can't be it. Only the first byte is replaced
    // and "(" is kept, while the segment's path below still has the original bytes.
    EXPECT_EQ(bar.GetSegments().back().text, "d\xEF\xBF\xBD(");
    EXPECT_EQ(bar.GetSegments().back().path, "/v/d\xC3(");
}

} // namespace
} // namespace qc::ui
