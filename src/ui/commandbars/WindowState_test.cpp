/*
 * Tests saving and loading of window state against the test registry and XML files. Real command
 * bars make the round trip in the first test, while the list functions get a fake holder whose
 * bytes are chosen by hand, so the stored form can be compared exactly. Bad input is covered too:
 * missing sections, junk, null objects, a holder that throws and names that must be refused.
 */
#include "ui/commandbars/WindowState.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/registry/Profile.h"
#include "settings/params/AppParams.h"

namespace qc::ui {
namespace {

// Hands out and takes in its bytes unchanged, so a difference after a round trip comes from the
// storage code. With throws set, it fails before touching its state.
struct FakeReport : IReportStateHolder {
    std::vector<BYTE> state;
    bool throws = false;
    std::vector<BYTE> SaveState() const override { return state; }
    bool LoadState(const std::vector<BYTE>& bytes) override {
        if (throws)
            throw std::runtime_error("archive ends early");
        state = bytes;
        return true;
    }
};

TEST(WindowState, CommandBarsRoundTripThroughTheRegistry) {
    wk::CommandBars saved;
    saved.Add(1, "Menu");
    // Dock and visibility both differ from what the plain Add below gives, so the later checks
    // fail if the layout is not applied.
    saved.Add(7, "Preview", wk::BarDock::Left, 40)->SetVisible(false);
    saved.GetCommandBarsOptions().showTips = false;
    SaveCommandBarsState(&saved, "TemplatesPreviewPane_3");

    std::vector<BYTE> bytes;
    // The two reads show that layout and options went to separate sections.
    EXPECT_TRUE(regstore::GetProfileBinary("TemplatesPreviewPane_3", "State", &bytes));
    EXPECT_TRUE(regstore::GetProfileBinary("TemplatesPreviewPane_3-Options", "State", &bytes));

    wk::CommandBars loaded;
    loaded.Add(1, "Menu");
    loaded.Add(7, "Preview");
    LoadCommandBarsState(&loaded, "TemplatesPreviewPane_3");
    EXPECT_FALSE(loaded.FindBar(7)->IsVisible());
    EXPECT_EQ(loaded.FindBar(7)->GetDock(), wk::BarDock::Left);
    EXPECT_FALSE(loaded.GetCommandBarsOptions().showTips);

    // Missing or foreign state leaves the default layout.
    wk::CommandBars fresh;
    fresh.Add(7, "Preview");
    LoadCommandBarsState(&fresh, "NoSuchPane");
    const BYTE junk[] = {1, 2, 3};
    regstore::WriteProfileBinary("Junk", "State", junk, sizeof junk);
    // No options are stored here under "Junk-Options", so this exercises the refusal of the layout
    // alone.
    LoadCommandBarsState(&fresh, "Junk");
    EXPECT_TRUE(fresh.FindBar(7)->IsVisible());
    LoadCommandBarsState(nullptr, "TemplatesPreviewPane_3");
    SaveCommandBarsState(nullptr, "Nothing");
    // Saving from null bars must not leave even an empty value behind.
    EXPECT_FALSE(regstore::GetProfileBinary("Nothing", "State", &bytes));
}

TEST(WindowState, ReportStateInTheRegistryAndInXml) {
    settings::GetAppParams().AppDataPath = test::TestRoot().string() + "/";
    for (BOOL asXml : {FALSE, TRUE}) {
        FakeReport saved;
        // A leading zero would end a C string at once, and the bytes 0xFE and 0xFF show that the
        // high bit survives. In the XML check further down, these five bytes appear as 0001FEFF78,
        // the 78 being 'x'.
        saved.state = {0, 1, 0xFE, 0xFF, 'x'};
        SaveReportControlState(&saved, "ObjectsPane", asXml);
        FakeReport loaded;
        LoadReportControlState(&loaded, "ObjectsPane", asXml);
        EXPECT_EQ(loaded.state, saved.state) << asXml;
        // A state that fails to read is dropped.
        FakeReport throwing;
        throwing.throws = true;
        // The state saved above exists, so LoadState is reached and throws; the test passes if the
        // exception does not escape.
        LoadReportControlState(&throwing, "ObjectsPane", asXml);
    }
    const std::string xml = test::ReadFileBytes(test::TestRoot() / "ObjectsPane.xml");
    EXPECT_NE(xml.find("<ObjectsPane CompactMode=\"1\" State=\"0001FEFF78\" />\r\n"),
              std::string::npos)
        << xml;
    // Names that are not plain names are neither read nor written.
    FakeReport r;
    r.state = {1};
    for (const char* name : {"../escape", "a/b", "", ".."}) {
        SaveReportControlState(&r, name, TRUE);
        SaveReportControlState(&r, name, FALSE);
    }
    // Joined to the data folder, "../escape" would have put its file one level up, so that is
    // where to look.
    EXPECT_FALSE(std::filesystem::exists(test::TestRoot().parent_path() / "escape.xml"));
    // Every character is allowed in a plain name, but an element cannot begin with a digit.
    SaveReportControlState(&r, "9Lives", TRUE); // not an element name: no file
    EXPECT_FALSE(std::filesystem::exists(test::TestRoot() / "9Lives.xml"));
}

} // namespace
} // namespace qc::ui
