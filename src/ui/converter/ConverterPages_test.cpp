/*
 * Drives the converter's settings pages the way a user does and reads back what the pages show,
 * what the run's choices hold and what lands in the project's documents; no file is exported here.
 * Most tests call Open() first, which gives a project with two rows at 320 x 240, and changes to
 * the project's frame or password are made before that call. The tests on missing sources,
 * hand-made sources and column widths leave Open() out and work on the panel as the fixture built
 * it. The last test sets up the tool window itself with a profile source of its own.
 */
#include "ui/converter/ConverterPagesFixture.h"

namespace qc::ui {
namespace {

using namespace qc::ui::test;
using ConverterPagesTest = qc::ui::test::ConverterPagesTest;

// Tab 0 is the file information, tab 1 the additional settings and tab 2 the 360 page. The preview
// is not one of the tabs' pages, so it has to stay visible next to whichever page is chosen.
TEST_F(ConverterPagesTest, TheTabsShowOnePageEachAndThePreviewTakesItsSlot) {
    Open();
    ASSERT_TRUE(Panel().GetPreview() && Panel().GetFileInfo());
    EXPECT_TRUE(Shown(*Panel().GetFileInfo()));
    EXPECT_FALSE(Shown(Additional()));
    auto* tabs = dynamic_cast<wk::TabControl*>(Panel().GetDlgItem(IDC_SETTINGS_TABS));
    ASSERT_TRUE(tabs);
    tabs->SetCurSel(1);
    EXPECT_TRUE(Shown(Additional()));
    EXPECT_FALSE(Shown(*Panel().GetFileInfo()));
    tabs->SetCurSel(2);
    EXPECT_TRUE(Shown(Page360()));
    EXPECT_TRUE(Shown(*Panel().GetPreview()));
    // The project's frame is what the information page shows for input and output.
    EXPECT_EQ(Panel().GetFileInfo()->VideoCell(0, 1), "320 pixels");
    EXPECT_EQ(Panel().GetFileInfo()->VideoCell(1, 2), "240 pixels");
    // The panel's profile text holds the same comparison as the information page, because
    // refreshing the pages builds it from that page's markup.
    EXPECT_NE(Panel().GetProfileInfo().find("320 pixels"), std::string::npos);
}

// A profile that leaves the frame open is written at the project's size and rate: the output
// column shows those, not the profile's own.
TEST_F(ConverterPagesTest, AnOpenProfilesOutputShowsTheProjectsFrame) {
    p->GetMetaTagsBlock().frameRate = 30;
    p->GetMetaTagsBlock().width = 640;
    p->GetMetaTagsBlock().height = 360;
    Open();
    // This is the condition the test rests on: the default profile must leave the frame open, or
    // the output column would rightly show other numbers.
    ASSERT_TRUE(window->GetExportRun().LeavesFrameOpen());
    CFileInfoView& info = *Panel().GetFileInfo();
    EXPECT_EQ(info.VideoCell(0, 2), "640 pixels");
    EXPECT_EQ(info.VideoCell(1, 2), "360 pixels");
    // The output rate is compared with the input column instead of a fixed text, so the test does
    // not depend on how a rate is worded; the check for 30 then rules out two equal but wrong
    // cells.
    EXPECT_EQ(info.VideoCell(2, 2), info.VideoCell(2, 1));
    EXPECT_NE(info.VideoCell(2, 2).find("30"), std::string::npos) << info.VideoCell(2, 2);
    EXPECT_EQ(info.VideoCell(4, 2), "16:9");
}

// Joining turns the two rows into one and unjoining brings both back, so the run's rows have to be
// rebuilt at each click. The second half checks the split choices, first for the lossless default
// and then for a DVD output.
TEST_F(ConverterPagesTest, JoiningRebuildsTheSourcesAndSplitChoicesReachTheRun) {
    Open();
    ASSERT_EQ(window->GetExportRun().Rows().size(), 2u);
    EXPECT_FALSE(Additional().IsDlgButtonChecked(kJoin));
    Click(Additional(), kJoin);
    EXPECT_EQ(window->GetExportRun().Rows().size(), 1u);
    EXPECT_TRUE(window->GetExportRun().Choices().join);
    Click(Additional(), kJoin);
    EXPECT_EQ(window->GetExportRun().Rows().size(), 2u);

    // By size with the 2040 Mb item: the run's split size in KiB.
    Click(Additional(), kBySize);
    EXPECT_TRUE(Enabled(Additional(), kSizeBox));
    Choose(Additional(), kSizeBox, 18);
    const exporting::ExportSettings& choices = window->GetExportRun().Choices();
    EXPECT_TRUE(choices.splitBySize);
    // The limit is in KiB: 2040 Mb * 1024 = 2088960.
    EXPECT_EQ(exporting::MakeRunSettings(choices).sizeLimitKiB, 2088960);

    // A DVD output: no splitting by size, markers stay offered.
    port->SetDevice(1);
    Panel().SelectOutputFormat(1);
    ASSERT_EQ(manager->GetOutputFormatType(), 1);
    // By-size splitting was on when the format changed, so the switch must clear the check mark as
    // well as disable the control; a cleared by-markers box is still enabled.
    EXPECT_FALSE(Additional().IsDlgButtonChecked(kBySize));
    EXPECT_FALSE(Additional().IsDlgButtonChecked(kByMarkers));
    EXPECT_FALSE(Enabled(Additional(), kBySize));
    EXPECT_FALSE(Enabled(Additional(), kSizeBox));
    EXPECT_TRUE(Enabled(Additional(), kByMarkers));
}

// Title edits must not reach a project that has a password, by either way of writing: leaving the
// edit, or SavePages, which has each page save itself.
TEST_F(ConverterPagesTest, APasswordProtectedProjectKeepsItsTags) {
    p->SetPassword("hash");
    Open();
    EXPECT_FALSE(Additional().TagsEditable());
    EXPECT_FALSE(Enabled(Additional(), kTitle));
    // The title is read before the attempt and compared afterwards, so the test holds whatever
    // title the fixture's project carries.
    const std::string before = p->PlaybackDocument(0)->GetString("Title", 0, "");
    Additional().SetDlgItemText(kTitle, "Not written");
    Leave(Additional(), kTitle);
    Panel().SavePages();
    EXPECT_EQ(p->PlaybackDocument(0)->GetString("Title", 0, ""), before);
}

// Stored dates are read as day, month, year: 05.06.2020 is 5 June, shown as 05/06/2020 or
// 06/05/2020 depending on the format. Text that gives no date yields an empty optional, not a
// guess.
TEST(ConverterPageDates, DayMonthYearFirstThenTheLocaleElseNothing) {
    struct Case {
        const char* stored;
        const char* format;
        std::optional<std::string> shown;
    } cases[] = {
        {"05.06.2020", "%d/%m/%Y", "05/06/2020"},
        {"05.06.2020", "%m/%d/%Y", "06/05/2020"},
        {"31.02.2020x", "%d/%m/%Y", std::nullopt},
        {"not a date", "%m/%d/%Y", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseShownDate(c.stored, c.format), c.shown) << c.stored;
}

TEST_F(ConverterPagesTest, StoredDatesShowInTheApplicationsFormat) {
    Open();
    media::IPropertyBag& tags = *p->PlaybackDocument(0);
    tags.PutString("Date", 0, "05.06.2020");
    Panel().RefreshOutputInfo();
    const std::string shown = Additional().GetDlgItemText(kDate);
    // The application's format follows the machine's settings, so both orders are accepted here;
    // the stored text is the same for either.
    EXPECT_EQ(shown, AppDateFormat() == "%d/%m/%Y" ? "05/06/2020" : "06/05/2020");
    tags.PutString("Date", 0, "no date at all");
    Panel().RefreshOutputInfo();
    EXPECT_EQ(Additional().GetDlgItemText(kDate), "");
    // Leaving the edit writes the date as day.month.year; an unreadable one is not written.
    Additional().SetDlgItemText(kDate, shown);
    Leave(Additional(), kDate);
    // The bag held "no date at all" just before, so finding 05.06.2020 proves that the shown text
    // was turned back into the stored order and written.
    EXPECT_EQ(tags.GetString("Date", 0, ""), "05.06.2020");
}

// Follows one project through three output types and then through the values the 360 page writes
// into document 1. The page is on for MP4 only among the types tried, and embedding has to be
// checked before its bounds become enabled.
TEST_F(ConverterPagesTest, The360PageFollowsTheFormatAndWritesItsDocuments) {
    Open();
    // The lossless MKV takes no 360 data: the page is off.
    EXPECT_FALSE(Enabled(Page360(), kEmbed360));
    Panel().SelectOutputFormat(0); // AVI
    EXPECT_FALSE(Enabled(Page360(), kEmbed360));
    Panel().SelectOutputFormat(27); // MP4
    ASSERT_EQ(manager->GetOutputFormatType(), 27);
    EXPECT_TRUE(Enabled(Page360(), kEmbed360));
    // A project's stereo document holds 0: "None" is shown, not the page's default.
    EXPECT_EQ(Selected(Page360(), kStereo), 0);
    Click(Page360(), kEmbed360);
    EXPECT_TRUE(Window360Enabled(2248));
    Choose(Page360(), kProjection, 2); // Cubemap
    EXPECT_TRUE(Window360Enabled(2258));
    // Under Cubemap these bounds are off while 2258 is on: which edits can be used depends on the
    // chosen projection.
    for (UINT bound : {2248u, 2250u, 2253u, 2254u})
        EXPECT_FALSE(Window360Enabled(bound)) << bound;
    Choose(Page360(), kProjection, 1); // Equirectangular tile
    media::IPropertyBag& spherical = *p->PlaybackDocument(1);
    // The second list entry is stored as 2, so a list position is not the document's value and the
    // two must not be swapped.
    EXPECT_EQ(spherical.GetInt(media::keys::SM_Projection, 0, -1), 2);
    // Typed out of range: clamped and shown so.
    Page360().SetDlgItemText(2246, "200");
    Leave(Page360(), 2246);
    // 200 degrees of yaw is cut to the upper limit of 180, and the spin control is moved to the
    // value that was stored.
    EXPECT_EQ(spherical.GetInt(media::keys::SM_Yaw, 0, 0), 180);
    EXPECT_EQ(Page360().Spin(0).GetPos(), 180);
    Page360().SetDlgItemText(2247, "north");
    Leave(Page360(), 2247);
    // Text that is no number is stored as 0. The default of 99 tells a written 0 from a missing
    // key.
    EXPECT_EQ(spherical.GetInt(media::keys::SM_Pitch, 0, 99), 0);
    // Reading never changes the check boxes.
    Panel().RefreshOutputInfo();
    EXPECT_TRUE(Page360().IsDlgButtonChecked(kEmbed360));
    EXPECT_TRUE(window->GetExportRun().Choices().embed360);
}

TEST_F(ConverterPagesTest, WithoutASourceThe360PageIsClearedAndTheInfoShowsDashes) {
    // Open() is left out on purpose: the panel has a format but no source, and the page has to
    // fall back to its own defaults.
    Panel().SelectOutputFormat(27);
    Panel().RefreshOutputInfo();
    EXPECT_FALSE(Page360().IsDlgButtonChecked(kEmbed360));
    const std::string dump = Dump(Page360());
    EXPECT_NE(dump.find("\"projection_text\":\"Equirectangular\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"stereo_text\":\"Side-by-side\""), std::string::npos) << dump;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Page360().Spin(i).GetPos(), 0);
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(Panel().GetFileInfo()->VideoCell(row, 1), "-");
        EXPECT_EQ(Panel().GetFileInfo()->VideoCell(row, 2), "-");
    }
    // The preview: nothing to play, nothing to choose.
    CFilePreview& preview = *Panel().GetPreview();
    EXPECT_FALSE(preview.GetAspectBox().IsWindowEnabled());
    EXPECT_FALSE(preview.GetSlider().IsWindowEnabled());
    EXPECT_FALSE(preview.GetCrop().IsWindowEnabled());
    CJsonWriter w;
    preview.Describe(w);
    EXPECT_NE(w.Text().find("\"time\":\"00:00/00:00\""), std::string::npos) << w.Text();
}

// Sources made by hand: an audio-only one and a long video one.
TEST_F(ConverterPagesTest, TheInformationPageShowsDashesForAMissingStreamKind) {
    CFileDesc* audio = nullptr;
    CreateFileDesc(&audio, manager.get());
    TAudioStreamInfo a;
    a.SampleRate = 48000;
    a.Channels = 2;
    a.CodecName = "flac";
    a.Duration = 2000;
    // 128900 bits per second shows as 128 kbps: the rest is cut off, not rounded up to 129. The
    // video's 1999999 below gives 1999 for the same reason.
    a.Bitrate = 128900;
    audio->m_MediaInfo.AudioStreams.push_back(a);
    audio->m_nAudioStreams = 1;
    manager->SetSeparateOutputs(true);
    manager->AddFile(audio);
    manager->SelectFile(0);
    Panel().RefreshOutputInfo();
    CFileInfoView& info = *Panel().GetFileInfo();
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(info.VideoCell(row, 1), "-") << row;
    EXPECT_EQ(info.AudioCell(0, 1), "48000 Hz");
    EXPECT_EQ(info.AudioCell(1, 1), "Stereo");
    // Bit rates in whole kilobits per second, as every other bit rate of the program shows them.
    EXPECT_EQ(info.AudioCell(2, 1), "128 kbps");
    const std::string markup = info.MarkupEnd();
    // A placeholder name left in the markup would mean a value was never filled in; a missing
    // stream has to give "-" there as well.
    EXPECT_EQ(markup.find("%width_str"), std::string::npos);
    EXPECT_NE(markup.find("Grid.Row='1'><TextBlock Margin='10, 0, 0, 0'>-<"), std::string::npos);
    // No profile descriptor: every output cell "-".
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(info.AudioCell(row, 2), "-");

    // A video source of 65.4 s: the slider counts tenths of seconds.
    CFileDesc* video = nullptr;
    CreateFileDesc(&video, manager.get());
    TVideoStreamInfo v;
    v.Width = 1920;
    v.Height = 1080;
    v.Duration = 65400;
    v.Bitrate = 1999999;
    v.CodecName = "h264";
    video->m_MediaInfo.VideoStreams.push_back(v);
    video->m_nVideoStreams = 1;
    video->m_nDVDTitles = 3;
    // The current title counts from 0 while the list's names count from 1, so 1 selects the entry
    // "Movie 2".
    video->m_nCurrentDVDTitle = 1;
    manager->AddFile(video);
    manager->SelectFile(1);
    Panel().RefreshOutputInfo();
    wk::ComboBox& titles = Panel().GetTitleSetBox();
    ASSERT_EQ(titles.GetCount(), 3);
    EXPECT_EQ(titles.GetLBText(0), "Movie 1");
    EXPECT_EQ(titles.GetLBText(2), "Movie 3");
    EXPECT_EQ(titles.GetCurSel(), 1);
    EXPECT_EQ(Panel().GetAudioTrackBox().GetCount(), 0);
    EXPECT_EQ(info.VideoCell(0, 1), "1920 pixels");
    EXPECT_EQ(info.VideoCell(1, 1), "1080 pixels");
    EXPECT_EQ(info.VideoCell(3, 1), "1999 kbps");
    EXPECT_EQ(info.VideoCell(5, 1), "h264");
    CFilePreview& preview = *Panel().GetPreview();
    int lo = -1, hi = -1;
    preview.GetSlider().GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    // 65400 ms / 100 = 654 slider steps, while the time text drops the fraction and shows 01:05.
    EXPECT_EQ(hi, 654);
    CJsonWriter w;
    preview.Describe(w);
    EXPECT_NE(w.Text().find("\"time\":\"00:00/01:05\""), std::string::npos) << w.Text();
    // The volume bar un-mutes and keeps its value.
    settings::GetAppParams().Mute = 1;
    preview.GetVolume().SetPos(40);
    preview.SendMessage(WM_CONTROL_CHANGING, WPARAM(preview.GetVolume().GetSafeHwnd()), 0);
    EXPECT_EQ(settings::GetAppParams().Mute, 0);
    EXPECT_EQ(settings::GetAppParams().Volume, 40);
    // The settings are shared by the whole process, so the volume is put back for the tests that
    // follow.
    settings::GetAppParams().Volume = 100;
}

// Both widths tried are already past the input column's limit, so the 400 extra pixels must go to
// the first column and leave the other two as they were.
TEST_F(ConverterPagesTest, WideningPastTheInputColumnsLimitWidensOnlyThePropertyColumn) {
    CFileInfoView& info = *Panel().GetFileInfo();
    auto widths = [&] {
        wk::ReportColumns* c = info.GetVideoTable().GetColumns();
        return std::array<int, 3>{c->GetAt(0)->GetWidth(), c->GetAt(1)->GetWidth(),
                                  c->GetAt(2)->GetWidth()};
    };
    info.MoveWindow(RECT{0, 0, 1400, 150});
    const auto wide = widths();
    info.MoveWindow(RECT{0, 0, 1800, 150});
    const auto wider = widths();
    EXPECT_EQ(wide[1], wider[1]);
    EXPECT_EQ(wide[2], wider[2]);
    EXPECT_GT(wider[0], wide[0]);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST(ConverterToolPages, TheToolStartsWithSeparateOutputs) {
    wk::test::Harness h;
    settings::GetAppParams().UsedDevice = 0;
    CConverterProfiles profiles;
    // Starting from joined outputs shows that the window itself switches to separate ones.
    profiles.SetSeparate(false);
    SetConverterProfileSource([&](ConverterForm) -> IConverterProfiles* { return &profiles; });
    ToolWindowOptions o;
    o.form = ConverterForm::Burner; // no drive watcher
    CMainDlg d(o, nullptr);
    // The checks are registered before DoModal because that call returns only when the dialog
    // ends, which the EndDialog inside them brings about.
    h.OnModal<CMainDlg>([&](CMainDlg& w) {
        ASSERT_TRUE(w.GetPanel() && w.GetPanel()->GetAdditional());
        EXPECT_TRUE(profiles.IsSeparate());
        EXPECT_FALSE(w.GetPanel()->GetAdditional()->IsDlgButtonChecked(kJoin));
        // No include-markers choice outside the export window.
        wk::Wnd* markers = w.GetPanel()->GetAdditional()->GetDlgItem(1171);
        // The control has to exist and be hidden, so its own style bit is tested.
        EXPECT_TRUE(markers && (markers->GetStyle() & wk::WS_VISIBLE) == 0);
        w.EndDialog(wk::IDCANCEL);
    });
    d.DoModal();
    // The source refers to the local profiles object, so it is taken back before that object goes
    // away.
    SetConverterProfileSource(nullptr);
}

} // namespace
} // namespace qc::ui
