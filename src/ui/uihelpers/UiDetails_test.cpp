#include "ui/uihelpers/UiDetails.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/messages/Message.h"
#include "base/resources/ResourceStore.h"
#include "platform/shell/FileManager.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// The last row can be worked by hand: for 200, 100, 50 the largest and smallest components are 200
// and 50, so lightness is 250 / 510 = 0.490196, saturation 150 / 250 = 0.6 and hue (100 - 50) /
// 150 / 6 = 1/18. Magenta has the raw hue (0 - 255) / 255 / 6 = -1/6, and adding 1 gives 5/6.
TEST(UiDetails, RgbToHslOfTheNamedColoursAndTies) {
    struct Case {
        int r, g, b;
        double h, s, l;
    };
    // clang-format off
    const Case cases[] = {
        {255, 0,   0,   0.0,       1.0, 0.5},
        {0,   0,   255, 2.0 / 3,   1.0, 0.5},
        {255, 0,   255, 5.0 / 6,   1.0, 0.5},     // a negative raw hue wrapped
        {128, 128, 128, 0.0,       0.0, 128 / 255.0},
        {255, 255, 0,   1.0 / 6,   1.0, 0.5},     // red wins the tie with green
        {0,   255, 255, 0.5,       1.0, 0.5},     // green wins the tie with blue
        {0,   0,   0,   0.0,       0.0, 0.0},
        {255, 255, 255, 0.0,       0.0, 1.0},
        {200, 100, 50,  1.0 / 18,  0.6, 0.490196},
    };
    // clang-format on
    for (const Case& c : cases) {
        // -1 lies outside every result range, so an output the function left unwritten fails the
        // comparison.
        double h = -1, s = -1, l = -1;
        RgbToHsl(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), h, s, l);
        EXPECT_NEAR(h, c.h, 1e-12) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-6) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(l, c.l, 1e-6) << c.r << "," << c.g << "," << c.b;
        // The range is half open: a hue of exactly 1 would be red a second time, beside 0.
        EXPECT_GE(h, 0.0);
        EXPECT_LT(h, 1.0);
    }
}

// The round trip starts from the percent because 1001 positions share fewer percents, so a
// position need not come back. Above 100 % there are 400 steps on 500 positions, 1.25 positions a
// step on average, which leaves little room for rounding.
TEST(UiDetails, EveryZoomPercentComesBackFromItsSliderPosition) {
    for (int percent = 10; percent <= 500; ++percent)
        EXPECT_EQ(SliderPosToZoomPercent(ZoomPercentToSliderPos(percent)), percent) << percent;
    EXPECT_EQ(ZoomPercentToSliderPos(10), 0);
    EXPECT_EQ(ZoomPercentToSliderPos(100), 500);
    EXPECT_EQ(ZoomPercentToSliderPos(500), 1000);
    EXPECT_LT(ZoomPercentToSliderPos(99), 500); // the lower segment
    EXPECT_EQ(SliderPosToZoomPercent(500), 100);
}

// A missing part, an empty part and a negative index are treated alike: the fallback when there is
// one, else an empty string. The empty middle part of "a\n\nc" still counts, so "c" is part 2.
TEST(UiDetails, StringPartsWithAndWithoutFallback) {
    struct Case {
        const char* text;
        int part;
        const char* fallback;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"Projects\nProjects Explorer", 1, "Default",  "Projects Explorer"},
        {"Projects\nProjects Explorer", 0, nullptr,    "Projects"},
        {"Projects",                    1, "Tools",    "Tools"},
        {"Projects",                    1, nullptr,    ""},
        {"a\n\nc",                      1, "empty",    "empty"},
        {"a\n\nc",                      2, nullptr,    "c"},
        {"",                            0, "fb",       "fb"},
        {"a\nb",                        -1, "neg",     "neg"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ExtractStringPart(c.text, c.part, c.fallback), c.expected)
            << c.text << " / " << c.part;

    const fs::path root = test::TestRoot() / "install";
    fs::create_directories(root / "Localizations");
    resources::ResourceStore store(root.string() + "/");
    // The doubled backslash writes a backslash and an n into the file, not a line break. The store
    // has to turn them into '\n' on reading, or the text would have no part 1.
    test::WriteFileBytes(root / "Localizations" / "german.strings",
                         "[Strings]\n61234=Projekte\\nProjekt-Explorer\n");
    // The language is chosen by a library name, yet the texts come from the .strings file with the
    // same stem.
    ASSERT_TRUE(store.SetLanguageLibrary("german.dll"));
    resources::ResourceStore::SetCurrent(&store);
    EXPECT_EQ(LoadStringPart(61234, 1, "Projects Explorer"), "Projekt-Explorer");
    EXPECT_EQ(LoadStringPart(61235, 1, "Tools"), "Tools"); // no such id
    // The store is a local of this test, so the program-wide pointer to it is cleared before it
    // goes out of scope.
    resources::ResourceStore::SetCurrent(nullptr);
}

// Names with markup characters once broke or injected tooltip markup.
TEST(UiDetails, TooltipMarkupEscapesItsTextUnlessAskedRaw) {
    EXPECT_EQ(MakeTooltipMarkup(nullptr), "<StackPanel Orientation='Vertical'></StackPanel>");
    EXPECT_EQ(MakeTooltipMarkup("a&b <x> 'q' \"d\""),
              "<StackPanel Orientation='Vertical'><TextBlock HorizontalAlignment='Center'>"
              "a&amp;b &lt;x&gt; &apos;q&apos; &quot;d&quot;</TextBlock></StackPanel>");
    EXPECT_EQ(MakeTooltipMarkup("Red", "FF0000"),
              "<StackPanel Orientation='Vertical'><TextBlock HorizontalAlignment='Center' "
              "Foreground='#FF0000' FontWeight='Bold'>Red</TextBlock></StackPanel>");
    // Characters of the colour that are not hex digits are dropped, so it cannot close its
    // attribute: of "12'><Evil" the digits 1, 2 and E remain.
    EXPECT_EQ(MakeTooltipMarkup("x", "12'><Evil"), MakeTooltipMarkup("x", "12E"));
    EXPECT_EQ(MakeTooltipMarkupRaw("<Bold>b</Bold>"),
              "<StackPanel Orientation='Vertical'><TextBlock HorizontalAlignment='Center'>"
              "<Bold>b</Bold></TextBlock></StackPanel>");
}

TEST(UiDetails, FormatStringTakesATranslationOnlyWithTheSameArguments) {
    EXPECT_EQ(FormatString("%s: %i%%", "Zoom", 50), "Zoom: 50%");
    EXPECT_EQ(FormatTranslatedString("%d Dateien", std::string("%d files"), 3), "3 Dateien");
    // With %s the integer 3 would be read as a pointer, so the English format is used instead of
    // the translation.
    EXPECT_EQ(FormatTranslatedString("%s Dateien", std::string("%d files"), 3), "3 files");
}

// The text before the colon comes from the slider's own caption, which stays "Zoom". Taken from
// the label, the second call would give "Zoom: -: 150%".
TEST(UiDetails, PercentCaptionGoesIntoTheLabelInFrontAndDoesNotPileUp) {
    wk::CommandBars bars;
    wk::CommandBar* bar = bars.Add(7000, "Scale");
    wk::BarControl* label = bar->Add(wk::ControlLabel, 1, "Zoom");
    wk::BarControl* slider = bar->Add(wk::ControlCustom, 2, "Zoom");
    SetPercentCaption(slider, -1);
    EXPECT_EQ(label->GetCaption(), "Zoom: -");
    EXPECT_EQ(bar->GetLayoutRequests(), 1);
    SetPercentCaption(slider, 150);
    SetPercentCaption(slider, 150); // unchanged: no new layout
    EXPECT_EQ(label->GetCaption(), "Zoom: 150%");
    EXPECT_EQ(slider->GetCaption(), "Zoom");
    // Three calls, two layouts: the first two changed the label, the third found its text already
    // there.
    EXPECT_EQ(bar->GetLayoutRequests(), 2);
    SetPercentCaption(label, 10); // the first control has nothing in front of it
    EXPECT_EQ(label->GetCaption(), "Zoom: 150%");
    SetPercentCaption(nullptr, 10);
    // A control without a bar has no neighbour to write to, and its own caption must not be used
    // instead.
    wk::BarControl orphan(nullptr, wk::ControlCustom, 3, "x");
    SetControlCaption(&orphan, "y");
    EXPECT_EQ(orphan.GetCaption(), "x");
}

TEST(UiDetails, ToolbarControlsAreCopiedIntoTheirCategory) {
    wk::CommandBars bars;
    wk::CommandBar* bar = bars.Add(7050, "Play");
    // The checked flag is set so that the copy can be seen to carry state as well as id and
    // caption.
    bar->Add(wk::ControlButton, 31, "Play")->SetFlags(wk::ControlFlagChecked);
    bar->Add(wk::ControlButton, 32, "Stop");
    wk::CustomizeCommandsPage page;
    // A category made beforehand shows that the new one is appended behind it, at index 1.
    page.GetControls("Main", true);
    AddToolbarToCustomizeCategory(&bars, &page, "Play bar", 7050);
    AddToolbarToCustomizeCategory(&bars, &page, "Play bar", 9999); // no bar: nothing more
    ASSERT_EQ(page.GetCategoryCount(), 2);
    EXPECT_EQ(page.GetCategoryName(1), "Play bar");
    wk::CommandBar* category = page.GetControls("Play bar", false);
    ASSERT_EQ(category->GetControlCount(), 2);
    EXPECT_EQ(category->GetControl(0)->GetID(), 31u);
    EXPECT_EQ(category->GetControl(0)->GetFlags(), wk::ControlFlagChecked);
    EXPECT_EQ(category->GetControl(1)->GetCaption(), "Stop");
    AddToolbarToCustomizeCategory(&bars, nullptr, "x", 7050);
}

// Reading the elapsed time does not move the stamp; restamp does. After the stamp at 1000 the
// reads at 1250 and 1251 therefore give 250 and 251.
TEST(UiDetails, ElapsedTimeFollowsTheClockAndTheRestamp) {
    std::int64_t now = 1000;
    SetElapsedClock([&] { return now; });
    ElapsedResult first = MillisecondsSinceLastCall();
    EXPECT_EQ(first.elapsed, 1000); // the stamp starts at 0
    first.restamp();
    now += 250;
    EXPECT_EQ(MillisecondsSinceLastCall().elapsed, 250);
    now += 1;
    ElapsedResult later = MillisecondsSinceLastCall();
    EXPECT_EQ(later.elapsed, 251);
    now += 5;
    // The result was taken at 1251 but restamp runs at 1256. A stamp of 1251 would make the next
    // read 5 instead of 0.
    later.restamp(); // stamps the time it runs
    EXPECT_EQ(MillisecondsSinceLastCall().elapsed, 0);
    SetElapsedClock(nullptr);
    // The steady clock's value is not known here, so the sign is what can be checked.
    EXPECT_GE(MillisecondsSinceLastCall().elapsed, 0);
}

// Counts the attempts to write to the clipboard and can turn them down; accepted ones go on to the
// harness, so the text can be read back.
struct ClipboardSpy : wk::test::Harness {
    int writes = 0;
    bool refuse = false;
    bool ClipboardWrite(const std::vector<std::pair<std::string, std::string>>& e) override {
        // Counted before the refusal, so a refused attempt shows up in writes too.
        ++writes;
        return !refuse && Harness::ClipboardWrite(e);
    }
};

TEST(UiDetails, ClipboardCopiesRefusesEmptyTextAndLogsAFailedHandOver) {
    ClipboardSpy h;
    EXPECT_FALSE(CopyTextToClipboard(""));
    // An empty text is turned away before any write, so what the clipboard held is kept.
    EXPECT_EQ(h.writes, 0);
    // The last letter takes two bytes in UTF-8. Both must survive the way through the clipboard's
    // Unicode format and back.
    EXPECT_TRUE(CopyTextToClipboard("caf\xC3\xA9"));
    std::string text;
    EXPECT_TRUE(wk::Clipboard::GetText(text));
    EXPECT_EQ(text, "caf\xC3\xA9");
    h.refuse = true;
    test::LogCapture log;
    EXPECT_FALSE(CopyTextToClipboard("x"));
    EXPECT_TRUE(log.Has("SetClipboardData fail: GetLastError="));
    EXPECT_TRUE(log.Has("CopyStringToClipboardFormat"));
}

TEST(UiDetails, ShowInFolderSelectsOnlyTheFirstFoldersFilesOrOpensTheFolder) {
    std::vector<std::vector<std::string>> calls, spawns;
    bool fileManager = true;
    shell::SetShowItemsCall([&](const std::vector<std::string>& uris) {
        calls.push_back(uris);
        // The return value tells the helper whether a file manager took the request; false makes
        // it open the folder instead.
        return fileManager;
    });
    wk::SetShellOpenRunner([&](const std::vector<std::string>& argv) {
        spawns.push_back(argv);
        return true;
    });
    OpenFolderAndSelectFiles({});
    EXPECT_TRUE(calls.empty());
    // The first path sets the folder /v/. The file in /w/ and the one in the sub-folder /v/sub/
    // are left out, and the space and quotes of the others are percent-encoded in the URIs.
    OpenFolderAndSelectFiles({"/v/a b.mp4", "/w/c.mp4", "/v/\"q\".mp4", "/v/sub/d.mp4"});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"file:///v/a%20b.mp4", "file:///v/%22q%22.mp4"}));
    EXPECT_TRUE(spawns.empty());
    fileManager = false;
    OpenFolderAndSelectFiles({"/my 'videos'/a.mp4"});
    ASSERT_EQ(spawns.size(), 1u);
    // The folder travels as one argument of its own, so its quotes and space stand unescaped.
    EXPECT_EQ(spawns[0], (std::vector<std::string>{"xdg-open", "/my 'videos'/"}));
    shell::SetShowItemsCall(nullptr);
    wk::SetShellOpenRunner(nullptr);
}

TEST(UiDetails, CaptionMovesIntoTheTooltipAndScrollPositionsChangeOnlyWhenDifferent) {
    wk::test::Harness h;
    wk::Wnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "", wk::WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
    wk::ThemedButton button;
    ASSERT_TRUE(button.Create("Reset", wk::WS_CHILD, RECT{0, 0, 20, 20}, &frame, 5));
    // The caption has to be read before it is cleared, or the tooltip would end up empty as well.
    MoveCaptionToTooltip(&button);
    EXPECT_EQ(button.GetTooltip(), "Reset");
    EXPECT_EQ(button.GetWindowText(), "");

    wk::ScrollBar bar;
    ASSERT_TRUE(bar.Create(wk::WS_CHILD, RECT{0, 30, 100, 45}, &frame, 6));
    bar.SetScrollRange(0, 100);
    SetScrollPosIfChanged(&bar, 40);
    EXPECT_EQ(bar.GetScrollPos(), 40);
    SetScrollPosIfChanged(&bar, 40);
    EXPECT_EQ(bar.GetScrollPos(), 40);
    // A null bar is accepted and ignored.
    SetScrollPosIfChanged(nullptr, 1);
}

// The second template argument picks the default: 7 for kind 0 and 3 for kind 1, whatever the
// first argument is. Options given to the constructor count when their bit 0 is set, so 3 replaces
// the default 7 while 2 does not.
TEST(UiDetails, MessageClassesAnswerTheirOwnOptionsOrTheirKindsDefault) {
    const msg::CMessageT<0x2001, 0> popup("Messages.A");
    const msg::CMessageT<0x506, 0> yesNo("Messages.B");
    const msg::CMessageT<0x58E, 0> yesToAll("Messages.C");
    const msg::CMessageT<0x50E, 0> yesNoCancel("Messages.D");
    const msg::CMessageT<0x201, 1> error("Messages.E");
    const msg::CMessageT<0x506, 0> ownOptions("Messages.F", 3);
    const msg::CMessageT<0x506, 0> notSet("Messages.G", 2); // bit 0 clear: the default holds
    const std::vector<const msg::CMessage*> kindZero = {&popup, &yesNo, &yesToAll, &yesNoCancel,
                                                        &notSet};
    for (const msg::CMessage* m : kindZero)
        EXPECT_EQ(m->GetOptions(), 7) << m->m_strKey;
    EXPECT_EQ(error.GetOptions(), 3);
    EXPECT_EQ(ownOptions.GetOptions(), 3);
}

} // namespace
} // namespace qc::ui
