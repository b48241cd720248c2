/*
 * Tests the window layer that the program settings create and use, and the tables and colours
 * behind its look. The window tests build a CAppWindows on a headless harness, hand it to a
 * CAppSettings and check what the settings got back: clipboard formats, colours, windows by role.
 * Icon strips are checked on CAppWindows alone. The last two tests read the skin and style tables
 * directly, then run InitTheme over several styles in a row, which needs the settings to be
 * published through SetAppSettings first.
 */
#include "ui/appwindows/AppWindows.h"
#include "ui/appwindows/SkinTheme.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/Theme.h"
#include "platform/window/core/Wnd.h"
#include "platform/window/headless/Harness.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::ui {
namespace {

using settings::AppWindowRole;

class CountedWindow : public base::IModalWindow {
public:
    explicit CountedWindow(int* destroyed) : m_destroyed(destroyed) {}
    ~CountedWindow() override { ++*m_destroyed; }
    INT_PTR ShowModal() override { return 1; }
    int* m_destroyed;
};

TEST(AppWindows, ClipboardFormatsAndColoursAreTheWindowLayers) {
    wk::test::Harness harness;
    CAppWindows windows;
    opengl::AdapterList adapters;
    settings::AppParams params;
    // Created before the settings so that it also catches what their constructor logs while it
    // registers the formats.
    qc::test::LogCapture capture;
    settings::CAppSettings s(&adapters, params, &windows);
    EXPECT_NE(s.m_ObjectsClipboardFormat, 0u);
    EXPECT_NE(s.m_TextClipboardFormat, 0u);
    // Registering a name a second time gives the same id, so the test can compare ids without
    // knowing their values.
    EXPECT_EQ(s.m_ObjectsClipboardFormat, wk::RegisterClipboardFormat("ZarnikQuillcut"));
    EXPECT_EQ(s.m_TextClipboardFormat, wk::RegisterClipboardFormat("ZarnikEditContainer"));
    EXPECT_EQ(wk::GetClipboardFormatName(s.m_ObjectsClipboardFormat), "ZarnikQuillcut");
    EXPECT_FALSE(capture.Has("RegisterClipboardFormat fail"));
    EXPECT_EQ(s.m_TextColor, wk::GetSysColor(wk::COLOR_BTNTEXT));
    EXPECT_EQ(s.m_GrayTextColor, wk::GetSysColor(wk::COLOR_GRAYTEXT));
    EXPECT_EQ(s.m_BackColor, wk::GetSysColor(wk::COLOR_BTNFACE));
    // An empty name is refused with 0, the value that the two real formats above must not have.
    EXPECT_EQ(windows.RegisterClipboardFormat(""), 0u);
}

TEST(AppWindows, TheProgramStartsWithItsMainWindowAndPlaceholders) {
    wk::test::Harness harness;
    CAppWindows windows;
    int destroyed = 0;
    opengl::AdapterList adapters;
    settings::AppParams params;
    settings::CAppSettings s(&adapters, params, &windows);
    EXPECT_FALSE(s.InitWindows()); // no main window without a factory
    // The lambda holds destroyed by reference; the count is read again after Done.
    windows.SetMainWindowFactory([&] { return std::make_unique<CountedWindow>(&destroyed); });
    ASSERT_TRUE(s.InitWindows());
    ASSERT_NE(CAppWindows::GetModalWindow(s.GetMainWindow()), nullptr);
    EXPECT_EQ(CAppWindows::GetModalWindow(s.GetSceneWindow()), nullptr);
    // The 1 comes from CountedWindow::ShowModal, which shows that the main window slot wraps the
    // window made by the factory.
    EXPECT_EQ(CAppWindows::GetModalWindow(s.GetMainWindow())->ShowModal(), 1);
    // Each role must have recorded the very pointer that the settings hand out. The timeline and
    // the key editor share one getter: index 0 is the timeline, index 1 the key editor.
    for (auto [role, window] : {std::pair{AppWindowRole::MainWindow, s.GetMainWindow()},
                                std::pair{AppWindowRole::EditorPage, s.GetEditorPage()},
                                std::pair{AppWindowRole::SceneWindow, s.GetSceneWindow()},
                                std::pair{AppWindowRole::TimeLineManager, s.GetTimeLineManager(0)},
                                std::pair{AppWindowRole::KeyEditor, s.GetTimeLineManager(1)},
                                std::pair{AppWindowRole::ConverterWindow, s.GetConverterWindow()}})
        EXPECT_EQ(windows.GetRecorded(role), window);
    auto* timeline = dynamic_cast<qc::timeline::CTimeLineManager*>(s.GetTimeLineManager(0));
    auto* keyEditor = dynamic_cast<qc::timeline::CTimeLineManager*>(s.GetTimeLineManager(1));
    auto* converter = dynamic_cast<CConverterWindowSlot*>(s.GetConverterWindow());
    ASSERT_TRUE(timeline && keyEditor && converter);
    // Both are of the same class and differ by mode; the timeline also has to know the key editor
    // as its partner.
    EXPECT_TRUE(timeline->IsTimelineMode());
    EXPECT_FALSE(keyEditor->IsTimelineMode());
    EXPECT_EQ(timeline->GetKeyEditorManager(), keyEditor);
    EXPECT_EQ(converter->m_Owner, s.GetMainWindow());
    EXPECT_TRUE(converter->m_Resizable);
    // The converter slot exists after InitWindows but gets its profiles only from
    // InitMainWindowServices, so the null check has to come before that call.
    EXPECT_EQ(converter->m_Profiles, nullptr);
    EXPECT_EQ(s.InitMainWindowServices(), 1);
    EXPECT_EQ(converter->m_Profiles, s.GetEditorProfiles());
    // The slot is the export window once the main window has made it.
    EXPECT_EQ(converter->GetWindow(), editor::GetEditorContext().Converter);
    EXPECT_NE(s.GetPopupHandler(), nullptr);
    EXPECT_NE(s.GetMouseHostWindow(), nullptr);
    // The real popup handler and mouse host serve the program.
    auto* popups = dynamic_cast<CPopupHandlerSlot*>(s.GetPopupHandler());
    auto* host = dynamic_cast<CMouseHostSlot*>(s.GetMouseHostWindow());
    ASSERT_TRUE(popups && host);
    // The global handler must be the one inside the slot, not a second object; the scroll drag
    // host is checked the same way.
    EXPECT_EQ(GetPopupHandler(), &popups->GetHandler());
    EXPECT_TRUE(host->GetWindow().m_hWnd);
    EXPECT_EQ(model::GetScrollDragHost(), &host->GetWindow());

    // Done has to take back the global pointers as well as the windows. The counter is read while
    // s is still in scope, so the 1 proves that Done itself freed the main window, and only once.
    s.Done();
    EXPECT_EQ(GetPopupHandler(), nullptr);
    EXPECT_EQ(model::GetScrollDragHost(), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(windows.GetRecorded(AppWindowRole::MainWindow), nullptr);
    EXPECT_EQ(windows.GetRecorded(AppWindowRole::ConverterWindow), nullptr);
}

TEST(AppWindows, TheImageListCutsTheStripIntoIcons) {
    wk::test::Harness harness;
    CAppWindows windows;
    gfx::Image strip(6 * 24, 24);
    // Paints each 24 pixel column block in its own colour: x 0 to 23 gives 0xFF000000, x 24 to 47
    // gives 0xFF000001, up to 0xFF000005 for the sixth.
    for (int x = 0; x < strip.Width(); ++x)
        for (int y = 0; y < 24; ++y)
            strip.SetPixel(x, y, 0xFF000000u + std::uint32_t(x / 24));
    auto list = windows.CreateImageList(&strip, 24, 6, 1);
    auto* icons = dynamic_cast<CAppImageList*>(list.get());
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(icons->GetIcons().size(), 6u);
    // The middle pixel tells which block an icon was cut from: pixel 12 of icon 2 is strip column
    // 60, and 60 / 24 = 2.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(icons->GetIcons()[std::size_t(i)].GetPixel(12, 12),
                  0xFF000000u + std::uint32_t(i));
    EXPECT_EQ(icons->GetInitialCount(), 6);
    EXPECT_EQ(icons->GetGrow(), 1);
    // No strip: an empty list; a strip lower than an icon adds nothing.
    EXPECT_TRUE(dynamic_cast<CAppImageList*>(windows.CreateImageList(nullptr, 16, 5, 1).get())
                    ->GetIcons()
                    .empty());
    // 64 pixels would be wide enough for four icons of 16, but 8 rows are fewer than the 16 an
    // icon needs.
    gfx::Image low(64, 8);
    EXPECT_TRUE(dynamic_cast<CAppImageList*>(windows.CreateImageList(&low, 16, 5, 1).get())
                    ->GetIcons()
                    .empty());
    // The DPI is set through a free function and not on windows, so it is put back to 96 before
    // the icon checks below.
    wk::SetDpi({144, 144});
    EXPECT_EQ(windows.GetScreenDpi(), 144);
    wk::SetDpi({96, 96});
    // A file type's icon from the desktop goes after the built-in icons.
    gfx::Image pdf;
    ASSERT_TRUE(windows.GetFileTypeIcon(".pdf", 24, pdf));
    EXPECT_EQ(pdf.Width(), 24);
    // The strip filled indexes 0 to 5, so the added icon gets 6. An empty image is refused with
    // -1.
    EXPECT_EQ(list->AddIcon(pdf), 6);
    EXPECT_EQ(list->AddIcon(gfx::Image()), -1);
    EXPECT_FALSE(windows.GetFileTypeIcon("", 24, pdf));
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// Checks the pure lookup functions, which need neither a harness nor settings. Two skin ids share
// the silver file, and the file search compares base names without case but returns the path as it
// was listed.
TEST(SkinTheme, SkinAndStyleTables) {
    EXPECT_EQ(SkinIniName(34793), "NormalSilver.ini");
    EXPECT_EQ(SkinIniName(34794), "NormalSilver.ini");
    EXPECT_EQ(SkinIniName(34790), "");
    EXPECT_EQ(SkinIniName(34795), "NormalBlack.ini");
    EXPECT_EQ(SkinPaletteName("NormalSilver.ini"), "Silver");
    EXPECT_EQ(ChooseSkinFile({"/s/a.cjstyles", "/s/B.cjstyles"}, "b.CJSTYLES"), "/s/B.cjstyles");
    // An unknown name falls back to the first file, and an empty list gives an empty string.
    EXPECT_EQ(ChooseSkinFile({"/s/a.cjstyles", "/s/B.cjstyles"}, "unknown"), "/s/a.cjstyles");
    EXPECT_EQ(ChooseSkinFile({}, "x"), "");
    const StyleTheme gray = ThemeForStyle(35619);
    EXPECT_TRUE(gray.themeColors);
    EXPECT_EQ(gray.text, 0x0A0A0Au);
    EXPECT_EQ(gray.back, 0xF0F0F0u);
    // 35610 and 35611 both fall to the default branch, which names a theme but brings no colours
    // of its own.
    EXPECT_FALSE(ThemeForStyle(35610).themeColors);
    EXPECT_EQ(ThemeForStyle(35611).iniName, "OFFICE2007BLACK_INI");
}

// One scheme for the whole window: the dark style darkens the system colours the panes and
// dialogs draw with (not only the ribbon and the lists), a light style and a style without colours
// of its own give the light ones back, and the program's colours follow.
TEST(SkinTheme, TheStyleSetsTheSystemColours) {
    wk::test::Harness harness;
    CAppWindows windows;
    opengl::AdapterList adapters;
    settings::AppParams params;
    settings::CAppSettings s(&adapters, params, &windows);
    // InitTheme finds the settings through this global pointer and returns without doing anything
    // when it is null.
    settings::SetAppSettings(&s);
    // Read before the first InitTheme, so it is the light value that every later light style has
    // to restore.
    const COLORREF lightFace = wk::GetSysColor(wk::COLOR_BTNFACE);
    auto lightness = [](COLORREF c) {
        // Weighted brightness from 0 to 255; the weights add up to 1000. The dark style's back
        // colour 0x212421 gives (33 * 299 + 36 * 587 + 33 * 114) / 1000 = 34, well under 128.
        return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
    };
    // The order matters: dark comes before each light case, so both ways back are covered, once to
    // a light style with colours and once to a style without any.
    struct Case {
        int style;
        bool dark;
    } cases[] = {{35618, true}, {35620, false}, {35618, true}, {35611, false}};
    for (const Case& c : cases) {
        s.GetParams().RibbonStyle = c.style;
        windows.InitTheme();
        EXPECT_EQ(wk::HasDarkSysColors(), c.dark) << c.style;
        const COLORREF face = wk::GetSysColor(wk::COLOR_BTNFACE);
        const COLORREF text = wk::GetSysColor(wk::COLOR_BTNTEXT);
        EXPECT_EQ(lightness(face) < 128, c.dark) << c.style;
        EXPECT_EQ(lightness(text) > 128, c.dark) << c.style;
        EXPECT_EQ(lightness(wk::GetSysColor(wk::COLOR_WINDOW)) < 128, c.dark) << c.style;
        // The drawn controls take their colours from the theme palette and not from the system
        // colours, so the palette is checked on its own.
        EXPECT_EQ(lightness(wk::Theme::Get().GetColor(wk::ThemeColor::Window)) < 128, c.dark)
            << c.style;
        // Exact equality, since a light style must give back the original colour and not just some
        // light one.
        if (!c.dark) {
            EXPECT_EQ(face, lightFace) << c.style;
        }
        if (c.style == 35611) {
            EXPECT_EQ(s.m_TextColor, text); // read after the light colours came back
        }
    }
    // s goes out of scope here, so the global pointer must not keep pointing at it.
    settings::SetAppSettings(nullptr);
}

} // namespace
} // namespace qc::ui
