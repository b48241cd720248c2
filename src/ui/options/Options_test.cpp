// The options dialog runs headless over the real parameter table: pages fill from the table, write
// back only when shown, and reset, import and export reach the table only through OK.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/ObjectKinds.h"
#include "effects/color/ColorRegistration.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/audio/AudioObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/PropertyGridItems.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "settings/params/AppParamsDocument.h"
#include "ui/options/AppSettingsDlg.h"
#include "ui/options/ColorsPage.h"
#include "ui/options/OptionPages.h"
#include "ui/options/ThumbnailCache.h"
#include "ui/propertygrid/CustomPropertyGrid.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

struct OptionsTest : ::testing::Test {
    void SetUp() override {
        // Kinds come with their classes: the colour effects (one colour each, the adjustments'
        // group) and the audio object (two colours).
        RegisterColorEffectClasses(CObjectFactory::Instance());
        RegisterAudioObjectClass();
        settings::GetAppParameterEntries();
        settings::ResetAppParameters();
        if (base::CLanguageManager::Instance().GetMessageSettingsCount() == 0)
            base::CLanguageManager::Instance().BuildMessageSettings();
        pages = MakeOptionPages(services);
        for (auto& p : pages)
            dlg.AddPage(p.get());
    }
    void TearDown() override { settings::ResetAppParameters(); }
    int Index(const char* title) const { return dlg.FindPage(title); }
    COptionsPage& Page(const char* title) { return *pages[size_t(Index(title))]; }
    // Runs the dialog on that page; body acts on it before the result is given.
    INT_PTR Run(int page, const std::function<void(CAppSettingsDlg&)>& body, INT_PTR result) {
        dlg.SetActivePage(page, true);
        h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
            body(d);
            if (result == wk::IDOK)
                d.OnOK();
            else
                d.OnCancel();
        });
        return dlg.DoModal();
    }
    wk::test::Harness h;
    OptionServices services;
    std::vector<std::unique_ptr<COptionsPage>> pages;
    CAppSettingsDlg dlg;
};

TEST_F(OptionsTest, TreeListsThePagesAndOkAppliesOnlyShownPages) {
    auto& p = settings::GetAppParams();
    const int paper = Index("Paper Settings");
    ASSERT_GE(paper, 0);
    Run(
        paper,
        [&](CAppSettingsDlg& d) {
            EXPECT_EQ(d.GetTree().GetCount(), int(pages.size()));
            EXPECT_EQ(d.GetActivePage(), &Page("Paper Settings"));
            EXPECT_TRUE(Page("Paper Settings").IsWindowVisible());
            EXPECT_FALSE(Page("General Options").IsWindowVisible());
            // A never shown page holds another value: OK leaves its parameter alone.
            Page("General Options").GetNumber(2014)->SetPos(20000);
            Page("Paper Settings").SetChecked(2240, true);
            Page("Paper Settings").GetNumber(2024)->SetPos(20);
        },
        wk::IDOK);
    EXPECT_EQ(p.ShowGrid, 1);
    EXPECT_EQ(p.GridSizeX, 20);
    EXPECT_EQ(p.GridSizeY, 20);
    EXPECT_EQ(p.DefSceneDuration, 10000);
    EXPECT_EQ(p.NonClientColor >> 24, 0xFFu); // the background is stored opaque
    EXPECT_EQ(p.DefaultOptionsPage, paper);
}

TEST_F(OptionsTest, GridOpacityIsTheColoursTopByte) {
    auto& p = settings::GetAppParams();
    p.GridColor = 0xFF123456;
    Run(
        Index("Paper Settings"),
        [&](CAppSettingsDlg&) {
            COptionsPage& paper = Page("Paper Settings");
            EXPECT_EQ(paper.GetNumber(2023)->GetWindowText(), "100.0%");
            paper.GetNumber(2023)->SetWindowText("23.5%");
            paper.GetNumber(2028)->SetWindowText("-200"); // left margin
        },
        wk::IDOK);
    EXPECT_EQ(p.GridColor, 0x3C123456u);
    EXPECT_EQ(p.MarginsL, -128);
}

TEST_F(OptionsTest, CancelAppliesNothing) {
    const settings::AppParams before = settings::GetAppParams();
    Run(
        0, [&](CAppSettingsDlg&) { Page("General Options").GetNumber(2014)->SetPos(20000); },
        wk::IDCANCEL);
    EXPECT_EQ(settings::GetAppParams().DefSceneDuration, before.DefSceneDuration);
}

TEST_F(OptionsTest, GeneralPageClampsAndStoresItsValues) {
    auto& p = settings::GetAppParams();
    struct Case {
        UINT id;
        const char* text;
        std::int32_t settings::AppParams::*field;
        int want;
    } cases[] = {{2014, "50", &settings::AppParams::DefSceneDuration, 100},
                 {2018, "1000", &settings::AppParams::StoryboardResourceLimit, 500},
                 {2016, "2500 ms", &settings::AppParams::DefTransitionDuration, 2500}};
    Run(
        0,
        [&](CAppSettingsDlg&) {
            for (const Case& c : cases)
                Page("General Options").GetNumber(c.id)->SetWindowText(c.text);
            Page("General Options").SetChecked(2020, false); // not opaque
        },
        wk::IDOK);
    for (const Case& c : cases)
        EXPECT_EQ(p.*c.field, c.want) << c.text;
    EXPECT_EQ(p.SlideshowBkColor >> 24, 0u);
}

TEST_F(OptionsTest, ColoredIconsFollowTheStyle) {
    auto& p = settings::GetAppParams();
    struct Case {
        int style;
        int want;
    } cases[] = {{35618, 35629}, {35620, 35630}};
    for (const Case& c : cases) {
        pages = MakeOptionPages(services);
        CAppSettingsDlg d2;
        for (auto& page : pages)
            d2.AddPage(page.get());
        p.IconSet = 35631;
        h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
            COptionsPage& g = *pages[0];
            g.SelectComboData(2253, c.style);
            g.SelectComboData(2254, 35628);
            d.OnOK();
        });
        d2.DoModal();
        EXPECT_EQ(p.IconSet, c.want) << c.style;
        EXPECT_EQ(p.RibbonStyle, c.style);
    }
}

TEST_F(OptionsTest, ResetShowsDefaultsButCancelKeepsTheTable) {
    auto& p = settings::GetAppParams();
    p.DefSceneDuration = 20000;
    p.ShowGrid = 1;
    Run(
        0,
        [&](CAppSettingsDlg& d) {
            d.ResetToDefaults(false);
            EXPECT_EQ(Page("General Options").GetNumber(2014)->GetPos(), 10000);
            EXPECT_FALSE(Page("Paper Settings").IsChecked(2240)); // never shown, still reset
            EXPECT_EQ(p.DefSceneDuration, 20000);
        },
        wk::IDCANCEL);
    EXPECT_EQ(p.DefSceneDuration, 20000);
    EXPECT_EQ(p.ShowGrid, 1);
    // OK writes the defaults of the shown page only.
    Run(
        0, [&](CAppSettingsDlg& d) { d.ResetToDefaults(false); }, wk::IDOK);
    EXPECT_EQ(p.DefSceneDuration, 10000);
    EXPECT_EQ(p.ShowGrid, 1);
}

TEST_F(OptionsTest, ExportWritesThePagesValuesAndKeepsTheTable) {
    auto& p = settings::GetAppParams();
    const fs::path file = fs::path(::testing::TempDir()) / "options_export.settings";
    Run(
        0,
        [&](CAppSettingsDlg& d) {
            Page("General Options").GetNumber(2014)->SetPos(30000);
            ASSERT_TRUE(d.ExportTo(file.string()));
            EXPECT_EQ(p.DefSceneDuration, 10000);
            // The exported file imports back into the pages only.
            p.DefSceneDuration = 10000;
            Page("General Options").GetNumber(2014)->SetPos(100);
            ASSERT_TRUE(d.ImportFrom(file.string()));
            EXPECT_EQ(Page("General Options").GetNumber(2014)->GetPos(), 30000);
            EXPECT_EQ(p.DefSceneDuration, 10000);
        },
        wk::IDCANCEL);
    EXPECT_EQ(p.DefSceneDuration, 10000);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("30000"), std::string::npos);
    // Folders of a file that do not exist here, or are relative, are not taken.
    const std::string data = p.AppDataPath;
    p.ProjectPath = "/no/such/folder";
    p.TempPath = "relative/folder";
    p.DetectTempPath = 0;
    const fs::path folders = fs::path(::testing::TempDir()) / "options_folders.settings";
    ASSERT_TRUE(settings::SaveParametersToXML(folders.string()));
    p.ProjectPath = p.TempPath = "";
    Run(
        Index("Application Directories"),
        [&](CAppSettingsDlg& d) { ASSERT_TRUE(d.ImportFrom(folders.string())); }, wk::IDOK);
    EXPECT_EQ(p.ProjectPath, "");
    EXPECT_EQ(p.TempPath, "");
    EXPECT_EQ(p.AppDataPath, data);
    // Not a settings file: nothing changes.
    const fs::path bad = fs::path(::testing::TempDir()) / "options_bad.settings";
    std::ofstream(bad) << "not xml";
    Run(
        0, [&](CAppSettingsDlg& d) { EXPECT_FALSE(d.ImportFrom(bad.string())); }, wk::IDOK);
    EXPECT_EQ(p.DefSceneDuration, 10000);
}

TEST_F(OptionsTest, AutomationAnswerSetsControlsOnTheirPages) {
    auto& p = settings::GetAppParams();
    Run(
        0,
        [&](CAppSettingsDlg& d) {
            d.OnAutomationAnswer(
                R"({"page": "Paper Settings", "set": {"ShowGrid": 1, "GridSizeX": 20, "RibbonStyle": 35620, "TempPath": "/x/y"}})");
            EXPECT_EQ(d.GetActivePage(), &Page("Paper Settings"));
        },
        wk::IDOK);
    EXPECT_EQ(p.ShowGrid, 1);
    EXPECT_EQ(p.GridSizeX, 20);
    EXPECT_EQ(p.RibbonStyle, 35620);
    EXPECT_EQ(p.TempPath, "/x/y");
}

TEST_F(OptionsTest, TimelineAndDirectoryRules) {
    auto& p = settings::GetAppParams();
    p.DetectTempPath = 0;
    Run(
        Index("Timeline Options"),
        [&](CAppSettingsDlg& d) {
            COptionsPage& tl = Page("Timeline Options");
            tl.SetChecked(2262, true); // one layer: no wizard
            d.SelectPage(Index("Application Directories"));
            COptionsPage& dirs = Page("Application Directories");
            EXPECT_TRUE(dirs.GetDlgItem(2248)->IsWindowEnabled());
            wk::user::Click(dirs.GetDlgItemHwnd(2020));
            EXPECT_FALSE(dirs.GetDlgItem(2248)->IsWindowEnabled());
        },
        wk::IDOK);
    EXPECT_EQ(p.UseWizardForSeveralObjects, 0);
    EXPECT_EQ(p.DetectTempPath, 1);
    EXPECT_EQ(p.TempPath, CDirectoriesPageDlg::DetectedTempFolder());
}

// A changed videos folder is told to the converter (its default output file lives there); OK with
// the folder as it was, and Cancel, tell nothing.
TEST_F(OptionsTest, DirectoriesPageTellsAChangedVideosFolder) {
    auto& p = settings::GetAppParams();
    p.VideoFolder = "/videos/old";
    int told = 0;
    CDirectoriesPageDlg page([&] { ++told; });
    CAppSettingsDlg options;
    options.AddPage(&page);
    options.SetActivePage(0, false);
    auto run = [&](const char* folder, bool ok) {
        h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
            if (folder)
                page.SetDlgItemText(2249, folder);
            if (ok)
                d.OnOK();
            else
                d.OnCancel();
        });
        options.DoModal();
    };
    run(nullptr, true);
    EXPECT_EQ(told, 0);
    run("/videos/new", false);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(p.VideoFolder, "/videos/old");
    run("/videos/new", true);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(p.VideoFolder, "/videos/new");
}

// The timeline page holds more rows than its room: a scroll bar brings the last ones into view,
// and OK hands the running timeline the settings it takes at once (the style only when changed).
TEST_F(OptionsTest, TimelinePageScrollsAndAppliesItsSettingsAtOnce) {
    auto& p = settings::GetAppParams();
    std::vector<bool> applied;
    OptionServices s;
    s.applyTimelineOptions = [&](bool restyle) { applied.push_back(restyle); };
    CTimelinePageDlg page(s);
    CAppSettingsDlg options;
    options.AddPage(&page);
    options.SetActivePage(0, false);
    auto run = [&](const std::function<void()>& body) {
        h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
            body();
            d.OnOK();
        });
        options.DoModal();
    };
    run([&] {
        wk::ScrollBar* bar = page.GetPageScrollBar();
        ASSERT_NE(bar, nullptr);
        RECT client{};
        page.GetClientRect(&client);
        const RECT firstAt = page.GetDlgItem(2258)->GetRectInParent();
        const RECT last = page.GetDlgItem(2269)->GetRectInParent();
        EXPECT_GT(last.bottom, client.bottom); // below the room at first
        // The hidden row takes no room and stays hidden.
        EXPECT_FALSE(page.GetDlgItem(2265)->GetStyle() & wk::WS_VISIBLE);
        wk::user::Scroll(bar->m_hWnd, wk::SB_BOTTOM, 0);
        const RECT lastNow = page.GetDlgItem(2269)->GetRectInParent();
        EXPECT_LE(lastNow.bottom, client.bottom);
        EXPECT_GE(lastNow.top, client.top);
        EXPECT_EQ(page.GetScrollOffset(), bar->GetScrollPos());
        EXPECT_EQ(page.GetDlgItem(2258)->GetRectInParent().top,
                  firstAt.top - page.GetScrollOffset());
        // The bar itself stays where it is; a line up moves the rows back by one step.
        EXPECT_EQ(bar->GetRectInParent().top, 0);
        const int bottomOffset = page.GetScrollOffset();
        wk::user::Scroll(bar->m_hWnd, wk::SB_LINEUP, 0);
        EXPECT_LT(page.GetScrollOffset(), bottomOffset);
        wk::user::Scroll(bar->m_hWnd, wk::SB_TOP, 0);
        EXPECT_EQ(page.GetScrollOffset(), 0);
        EXPECT_EQ(page.GetDlgItem(2258)->GetRectInParent().top, firstAt.top);
        // A thumb dragged beyond the end stops at the last row.
        wk::user::Scroll(bar->m_hWnd, wk::SB_THUMBTRACK, 100000);
        EXPECT_EQ(page.GetScrollOffset(), bottomOffset);
        // The wheel over the page scrolls it whatever holds the focus (the tree here); outside
        // the page it does nothing.
        page.ScrollPageTo(0);
        options.GetTree().SetFocus();
        RECT pr{};
        page.GetWindowRect(&pr);
        wk::MSG wheel;
        wheel.message = wk::WM_MOUSEWHEEL;
        wheel.wParam = wk::MAKEWPARAM(0, -120);
        wheel.pt = POINT{(pr.left + pr.right) / 2, (pr.top + pr.bottom) / 2};
        EXPECT_TRUE(options.PreTranslateMessage(&wheel));
        EXPECT_EQ(page.GetScrollOffset(), 60);
        wheel.pt = POINT{pr.left - 20, pr.top + 5};
        options.PreTranslateMessage(&wheel);
        EXPECT_EQ(page.GetScrollOffset(), 60);
        // A Tab key with the focus on a row below the room brings the focused row into view.
        page.ScrollPageTo(0);
        page.GetDlgItem(2264)->SetFocus();
        wk::MSG tab;
        tab.hwnd = page.GetDlgItemHwnd(2264);
        tab.message = wk::WM_KEYDOWN;
        tab.wParam = WPARAM(wk::VK_TAB);
        options.PreTranslateMessage(&tab);
        wk::Wnd* focus = wk::Wnd::GetFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_GT(page.GetScrollOffset(), 0) << "the row lies below the room";
        EXPECT_LE(focus->GetRectInParent().bottom, client.bottom);
        page.ScrollPageTo(0);
        page.EnsureControlVisible(2268);
        EXPECT_LE(page.GetDlgItem(2268)->GetRectInParent().bottom, client.bottom);

        page.SetChecked(2261, true);
        page.SetChecked(2268, false);
        page.SetChecked(2269, false);
        EXPECT_TRUE(page.SelectComboData(2258, 35611));
    });
    EXPECT_EQ(p.LayerNameEditOnClick, 1);
    EXPECT_EQ(p.UseShiftForTrimming, 0);
    EXPECT_EQ(p.UseShiftForSetWorkArea, 0);
    EXPECT_EQ(p.TimelineStyle, 35611);
    run([] {}); // the same style again: not re-applied
    EXPECT_EQ(applied, (std::vector<bool>{true, false}));
    // Pages whose rows fit have no bar.
    Run(
        Index("Editor Options"),
        [&](CAppSettingsDlg&) { EXPECT_EQ(Page("Editor Options").GetPageScrollBar(), nullptr); },
        wk::IDCANCEL);
}

// ---- timeline colours

constexpr std::uint32_t kGroupMasks[] = {0x100,   0x200,   0x400,    0x800,   0x1000,
                                         0x2000,  0x4000,  0x8000,   0x10000, 0x20000,
                                         0x40000, 0x80000, 0x100000, 0x20};
bool ListedIn(const base::ObjectKindInfo* k, std::uint32_t mask) {
    return !(k->CategoryFlags & 0x80000000u) && (k->CategoryFlags & mask);
}
LRESULT Changed(CColorsPageDlg& page, wk::PGItem* item) {
    return page.SendMessage(wk::XTPWM_PROPERTYGRID_NOTIFY, wk::XTP_PGN_ITEMVALUE_CHANGED,
                            reinterpret_cast<LPARAM>(item));
}

// A kind in two groups is listed under both and recoloured by either group row; a kind row's
// change recomputes its first group row (one colour, or the background colour when mixed); OK
// writes the rows into the kind table.
TEST_F(OptionsTest, ColorsPageGroupRowsSetTheirKinds) {
    base::ResetObjectKindColors();
    // A one-colour kind of the first group that has one, put into a second group as well.
    base::ObjectKindInfo* twice = nullptr;
    std::uint32_t first = 0, second = 0;
    for (base::ObjectKindInfo* k : base::GetObjectKinds())
        for (std::uint32_t m : kGroupMasks)
            if (!twice && ListedIn(k, m) && !k->HasSecondColor)
                twice = k, first = m;
    ASSERT_TRUE(twice);
    second = first == 0x20 ? 0x100 : 0x20;
    const std::uint32_t flags = twice->CategoryFlags;
    twice->CategoryFlags |= second;
    const std::uint32_t id = std::uint32_t(twice->ClassID);
    Run(
        Index("Timeline colors"),
        [&](CAppSettingsDlg&) {
            auto& page = dynamic_cast<CColorsPageDlg&>(Page("Timeline colors"));
            // Listed under both groups.
            int rowsOfKind = 0;
            for (std::uint32_t mask : {first, second}) {
                wk::PGItem* group = page.FindRow(mask | CColorsPageDlg::kGroupBit);
                ASSERT_TRUE(group);
                for (int i = 0; i < group->GetChildCount(); ++i)
                    rowsOfKind += group->GetChild(i)->GetID() == id ? 1 : 0;
            }
            EXPECT_EQ(rowsOfKind, 2);
            wk::PGItemColor* groupA = page.FindRow(first | CColorsPageDlg::kGroupBit);
            wk::PGItemColor* groupB = page.FindRow(second | CColorsPageDlg::kGroupBit);
            ASSERT_TRUE(groupA && groupB);
            // Either group row recolours the kind.
            groupB->SetColor(0x123456);
            Changed(page, groupB);
            EXPECT_EQ(page.FindRow(id)->GetColor(), 0x123456u);
            groupA->SetColor(0x00AA00);
            Changed(page, groupA);
            EXPECT_EQ(page.FindRow(id)->GetColor(), 0x00AA00u);
            EXPECT_EQ(groupA->GetColor(), 0x00AA00u);
            // One kind of the group changed: the group row is mixed when it has other kinds.
            int kindsOfA = 0;
            for (const base::ObjectKindInfo* k : base::GetObjectKinds())
                kindsOfA += ListedIn(k, first) ? 1 : 0;
            page.FindRow(id)->SetColor(0x0000FF);
            Changed(page, page.FindRow(id));
            EXPECT_EQ(groupA->GetColor(),
                      kindsOfA == 1 ? 0x0000FFu : wk::GetSysColor(wk::COLOR_BTNFACE));
            // Back to the others' colour, the group row shows it again.
            page.FindRow(id)->SetColor(0x00AA00);
            Changed(page, page.FindRow(id));
            EXPECT_EQ(groupA->GetColor(), 0x00AA00u);
        },
        wk::IDOK);
    EXPECT_EQ(base::FindObjectKind(twice->ClassID)->Color1, 0x00AA00u);
    EXPECT_TRUE(dynamic_cast<CColorsPageDlg&>(Page("Timeline colors")).GetColorsChanged());
    twice->CategoryFlags = flags;
    base::ResetObjectKindColors();
}

// The page alone, as the timeline opens it: the block's kind preselected; reset and Cancel keep
// the table, reset and OK write the defaults; a colour changed and changed back is no change.
TEST_F(OptionsTest, ColorsPageAlonePreselectsResetsAndReportsChanges) {
    base::ResetObjectKindColors();
    base::ObjectKindInfo* two = nullptr;
    for (base::ObjectKindInfo* k : base::GetObjectKinds())
        if (k->HasSecondColor && !(k->CategoryFlags & 0x80000000u) &&
            (k->CategoryFlags & 0x1F7F25)) {
            two = k;
            break;
        }
    ASSERT_TRUE(two);
    const std::uint32_t id = std::uint32_t(two->ClassID);
    two->Color2 = two->DefaultColor2 ^ 0x101010;
    const auto runAlone = [&](const std::function<void(CColorsPageDlg&)>& body, INT_PTR result,
                              bool* changed) {
        int saved = 0;
        CColorsPageDlg page([&] { ++saved; });
        page.SetPreselectedKind(two->ClassID);
        CAppSettingsDlg alone;
        alone.AddPage(&page);
        alone.SetActivePage(0, false);
        alone.m_bShowFileButtons = false;
        h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
            body(page);
            if (result == wk::IDOK)
                d.OnOK();
            else
                d.OnCancel();
        });
        alone.DoModal();
        *changed = page.GetColorsChanged();
        EXPECT_EQ(saved, *changed ? 1 : 0);
    };
    bool changed = false;
    runAlone(
        [&](CColorsPageDlg& page) {
            EXPECT_EQ(page.GetGrid().GetSelectedItem(), page.FindRow(id));
            ASSERT_TRUE(page.FindRow(id | CColorsPageDlg::kSecondColorBit));
            EXPECT_EQ(page.FindRow(id)->GetCaption(),
                      base::GetClassDisplayName(two->ClassID, true) + " 1");
            page.ResetRowsToDefaults();
            EXPECT_EQ(page.FindRow(id | CColorsPageDlg::kSecondColorBit)->GetColor(),
                      two->DefaultColor2 & 0xFFFFFF);
        },
        wk::IDCANCEL, &changed);
    EXPECT_EQ(two->Color2, two->DefaultColor2 ^ 0x101010) << "Cancel keeps the table";
    runAlone(
        [&](CColorsPageDlg& page) {
            wk::PGItemColor* row = page.FindRow(id);
            const COLORREF was = row->GetColor();
            row->SetColor(was ^ 0xFF);
            Changed(page, row);
            row->SetColor(was);
            Changed(page, row);
        },
        wk::IDOK, &changed);
    EXPECT_FALSE(changed);
    runAlone([&](CColorsPageDlg& page) { page.ResetRowsToDefaults(); }, wk::IDOK, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(two->Color2, two->DefaultColor2 & 0xFFFFFF);
    base::ResetObjectKindColors();
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST(ThumbnailCache, MoveTakesThePicturesOnlyAndClearStaysInside) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(::testing::TempDir()) / "options_thumbs";
    fs::remove_all(root);
    const fs::path oldData = root / "old", newData = root / "new", outside = root / "outside";
    const fs::path thumbs = oldData / "FileCache/Thumbnails";
    fs::create_directories(thumbs / "a/b");
    fs::create_directories(outside);
    for (const fs::path& f : {thumbs / "1.png", thumbs / "a/2.png", thumbs / "a/b/3.PNG",
                              thumbs / "keep.txt", outside / "out.png"})
        std::ofstream(f) << "x";
    fs::create_directory_symlink(outside, thumbs / "link");
    fs::create_directory_symlink(thumbs, thumbs / "a/loop");
    EXPECT_EQ(MoveThumbnailCache(oldData.string(), newData.string()), 3);
    const fs::path moved = newData / "FileCache/Thumbnails";
    EXPECT_TRUE(fs::exists(moved / "1.png"));
    EXPECT_TRUE(fs::exists(moved / "a/2.png"));
    EXPECT_TRUE(fs::exists(moved / "a/b/3.PNG"));
    EXPECT_TRUE(fs::exists(thumbs / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "out.png"));
    EXPECT_TRUE(fs::is_directory(thumbs / "a/b")); // the old folders stay
    // Clearing deletes below the cache only, never through a link.
    fs::create_directory_symlink(outside, moved / "link");
    ClearThumbnailCache(newData.string());
    EXPECT_FALSE(fs::exists(moved / "a/2.png"));
    EXPECT_TRUE(fs::exists(outside / "out.png"));
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST_F(OptionsTest, MessagesAndTemplatesPages) {
    auto& p = settings::GetAppParams();
    p.MsgConfirmExit = 0;
    p.MsgRemoveAllLuts = 0;
    p.UseImperialTelemetry = -1;
    setenv("LC_ALL", "en_US.UTF-8", 1);
    auto& messages = static_cast<CMessagePageDlg&>(Page("Messages Options"));
    Run(
        Index("Templates"),
        [&](CAppSettingsDlg& d) {
            EXPECT_GT(messages.GetRowCount(), 10);
            EXPECT_EQ(messages.GetChoice("MsgConfirmExit"), 1);
            EXPECT_EQ(messages.GetChoice("NoSuchSwitch"), -1);
            EXPECT_TRUE(Page("Templates").IsChecked(2020));
            d.SelectPage(Index("Messages Options"));
            wk::user::Click(messages.GetDlgItemHwnd(2253)); // reset the page
        },
        wk::IDCANCEL);
    EXPECT_EQ(p.UseImperialTelemetry, 1); // decided at the first fill, even when cancelled
    EXPECT_EQ(p.MsgConfirmExit, 0);
    const int messagesIndex = Index("Messages Options");
    pages = MakeOptionPages(services);
    CAppSettingsDlg again;
    for (auto& page : pages)
        again.AddPage(page.get());
    again.SetActivePage(messagesIndex, true);
    h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
        static_cast<CMessagePageDlg&>(*pages[size_t(messagesIndex)]).ShowAllMessages();
        d.OnOK();
    });
    again.DoModal();
    EXPECT_EQ(p.MsgConfirmExit, 1);
    EXPECT_EQ(p.MsgRemoveAllLuts, 1);
    struct Case {
        const char* locale;
        int want;
    } cases[] = {{"en_US.UTF-8", 1}, {"en_GB", 1}, {"de_DE.UTF-8", 0}, {"C", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CTemplatesPageDlg::ImperialFromLocale(c.locale), c.want) << c.locale;
    unsetenv("LC_ALL");
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST_F(OptionsTest, CtrlTabMovesThroughTheTreeWithoutWrapping) {
    const int last = int(pages.size()) - 1;
    Run(
        last - 1,
        [&](CAppSettingsDlg& d) {
            auto ctrlTab = [&](bool shift) {
                h.SetKeyState(wk::VK_CONTROL, true);
                h.SetKeyState(wk::VK_SHIFT, shift);
                wk::MSG m{};
                m.hwnd = d.GetTree().m_hWnd;
                m.message = wk::WM_KEYDOWN;
                m.wParam = WPARAM(wk::VK_TAB);
                const BOOL taken = d.PreTranslateMessage(&m);
                h.SetKeyState(wk::VK_CONTROL, false);
                h.SetKeyState(wk::VK_SHIFT, false);
                return taken;
            };
            EXPECT_TRUE(ctrlTab(false));
            EXPECT_EQ(d.GetActiveIndex(), last);
            EXPECT_TRUE(ctrlTab(false)); // swallowed on the last page, no wrap
            EXPECT_EQ(d.GetActiveIndex(), last);
            EXPECT_TRUE(ctrlTab(true));
            EXPECT_EQ(d.GetActiveIndex(), last - 1);
            EXPECT_TRUE(pages[size_t(last - 1)]->IsWindowVisible());
            EXPECT_FALSE(pages[size_t(last)]->IsWindowVisible());
        },
        wk::IDCANCEL);
}

TEST_F(OptionsTest, HiddenFileButtons) {
    dlg.m_bShowFileButtons = false;
    Run(
        0,
        [&](CAppSettingsDlg& d) {
            for (UINT id : {2261u, 2253u, 2259u})
                EXPECT_FALSE(d.GetDlgItem(id)->IsWindowVisible()) << id;
        },
        wk::IDCANCEL);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST(ViewPage, PanesTheEditorMadeFollowTheirBoxes) {
    wk::test::Harness h;
    wk::Wnd site;
    ASSERT_TRUE(site.CreateEx(0, "Static", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 1000, 600},
                              nullptr, 0));
    wk::DockingPaneManager panes;
    panes.InstallDockingPanes(&site);
    wk::DockingPane* projects = panes.CreatePane(110, RECT{0, 0, 200, 300}, wk::DockSide::Left);
    wk::DockingPane* timeline = panes.CreatePane(114, RECT{0, 0, 400, 150}, wk::DockSide::Bottom);
    ASSERT_TRUE(projects && timeline);
    const UINT kept = projects->GetOptions() | wk::DockingPaneNoAutoHide;
    projects->SetOptions(kept);
    panes.ClosePane(timeline);
    OptionServices services;
    services.panes = &panes;
    auto pages = MakeOptionPages(services);
    CAppSettingsDlg dlg;
    for (auto& p : pages)
        dlg.AddPage(p.get());
    const int view = dlg.FindPage("View");
    ASSERT_GE(view, 0);
    COptionsPage& page = *pages[size_t(view)];
    dlg.SetActivePage(view, true);
    h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
        EXPECT_TRUE(page.IsChecked(2020));
        EXPECT_TRUE(page.IsChecked(2031));
        EXPECT_FALSE(page.IsChecked(2029));                     // closed
        EXPECT_FALSE(page.GetDlgItem(2021)->IsWindowEnabled()); // no objects pane
        page.SetChecked(2031, false);                           // projects caption off
        page.SetChecked(2021, true); // a pane that does not exist: left alone
        d.OnOK();
    });
    dlg.DoModal();
    EXPECT_EQ(projects->GetOptions(), kept | wk::DockingPaneNoCaption); // other bits kept
    EXPECT_FALSE(projects->IsClosed());
    EXPECT_TRUE(timeline->IsClosed()); // unchecked and closed: nothing done
    EXPECT_EQ(panes.FindPane(111), nullptr);
    site.DestroyWindow();
}

// Toolbar rows: the bars the main window finds show their visibility and OK toggles the ones
// whose box changed; a bar that is not there has its box disabled and is never toggled.
TEST(ViewPage, ToolbarRowsToggleTheBarsWhoseBoxesChanged) {
    wk::test::Harness h;
    wk::CommandBars bars;
    wk::CommandBar* objects = bars.Add(22100, "Objects tools");
    wk::CommandBar* zoom = bars.Add(7000, "Zoom");
    bars.Add(7050, "Playback")->SetVisible(false);
    ASSERT_TRUE(objects && zoom);
    std::vector<UINT> toggled;
    OptionServices services;
    services.findToolbar = [&](UINT id) { return bars.FindBar(id); };
    services.toggleToolbar = [&](UINT id) {
        toggled.push_back(id);
        bars.FindBar(id)->SetVisible(!bars.FindBar(id)->IsVisible());
    };
    auto pages = MakeOptionPages(services);
    CAppSettingsDlg dlg;
    for (auto& p : pages)
        dlg.AddPage(p.get());
    const int view = dlg.FindPage("View");
    COptionsPage& page = *pages[size_t(view)];
    dlg.SetActivePage(view, true);
    h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
        EXPECT_TRUE(page.IsChecked(2024));
        EXPECT_TRUE(page.IsChecked(2037));
        EXPECT_FALSE(page.IsChecked(2038));                     // hidden bar
        EXPECT_FALSE(page.GetDlgItem(2025)->IsWindowEnabled()); // no editing tools bar
        EXPECT_NE(page.GetPageScrollBar(), nullptr) << "panes and toolbars outgrow the page";
        page.SetChecked(2024, false);
        page.SetChecked(2038, true);
        page.SetChecked(2025, true); // not there: left alone
        d.OnOK();
    });
    dlg.DoModal();
    EXPECT_EQ(toggled, (std::vector<UINT>{22100, 7050}));
    EXPECT_FALSE(objects->IsVisible());
    EXPECT_TRUE(zoom->IsVisible());
}

// The timeline pane's caption is one flag for the view page's box and the timeline page's hidden
// box: turned off on the view page, the timeline page shows it off, and OK sets only the
// no-caption bit. Without a timeline pane the timeline page's box is disabled.
TEST(ViewPage, TimelineCaptionIsSharedWithTheTimelinePage) {
    wk::test::Harness h;
    wk::Wnd site;
    ASSERT_TRUE(site.CreateEx(0, "Static", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 1000, 600},
                              nullptr, 0));
    wk::DockingPaneManager panes;
    panes.InstallDockingPanes(&site);
    wk::DockingPane* timeline = panes.CreatePane(114, RECT{0, 0, 400, 150}, wk::DockSide::Bottom);
    ASSERT_NE(timeline, nullptr);
    const UINT kept = timeline->GetOptions() | wk::DockingPaneNoAutoHide;
    timeline->SetOptions(kept);
    OptionServices services;
    services.panes = &panes;
    auto pages = MakeOptionPages(services);
    CAppSettingsDlg dlg;
    for (auto& p : pages)
        dlg.AddPage(p.get());
    const int view = dlg.FindPage("View"), tl = dlg.FindPage("Timeline Options");
    dlg.SetActivePage(view, true);
    h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
        COptionsPage& v = *pages[size_t(view)];
        EXPECT_TRUE(v.IsChecked(2030));
        wk::user::Click(v.GetDlgItemHwnd(2030));
        EXPECT_FALSE(TimelineCaptionShown());
        d.SelectPage(tl);
        EXPECT_FALSE(pages[size_t(tl)]->IsChecked(2252));
        EXPECT_TRUE(pages[size_t(tl)]->GetDlgItem(2252)->IsWindowEnabled());
        d.OnOK();
    });
    dlg.DoModal();
    EXPECT_EQ(timeline->GetOptions(), kept | wk::DockingPaneNoCaption);
    site.DestroyWindow();

    // No timeline pane: the box is disabled and OK touches no pane.
    OptionServices none;
    CTimelinePageDlg page(none);
    CAppSettingsDlg alone;
    alone.AddPage(&page);
    alone.SetActivePage(0, false);
    h.OnModal<CAppSettingsDlg>([&](CAppSettingsDlg& d) {
        EXPECT_FALSE(page.GetDlgItem(2252)->IsWindowEnabled());
        EXPECT_FALSE(TimelineCaptionShown());
        d.OnOK();
    });
    alone.DoModal();
}

} // namespace
} // namespace qc::ui
