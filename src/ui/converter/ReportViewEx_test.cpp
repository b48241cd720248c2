/*
 * Runs the file list in a headless window harness and checks its rows, icons, markup, check boxes
 * and column width through the control's own methods. Each test starts from a fresh fixture: an
 * owner window, the view created in it and one file description holding three video and two audio
 * tracks. Tests add file rows, act through a method, a notification handler or a simulated click,
 * then read the result back from the records. The column width lives in the program's settings,
 * outside the fixture, so that test leaves a set value behind.
 */
#include "ui/converter/ReportViewEx.h"

#include <gtest/gtest.h>

#include "model/filedesc/FileDesc.h"
#include "platform/window/core/Markup.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"

namespace qc::ui {
namespace {

// Turns a string id into "L" plus its number, so 20226 gives "L20226" and a test can tell which
// text the markup asked for.
std::string T(unsigned id) {
    return "L" + std::to_string(id);
}

class FileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 700, 500}, nullptr, 0));
        // Set before CreateView, so text the view looks up from then on comes from T and not from
        // the program's table.
        view.text = T;
        ASSERT_TRUE(view.CreateView(&owner, RECT{0, 0, 680, 480}, 1311, ""));
        // Three video tracks, the second selected; two audio tracks, the first selected.
        for (int i = 0; i < 3; ++i) {
            // Fields not set here keep their defaults; the HDR cells checked in TrackMarkupCells
            // are empty for that reason.
            TVideoStreamInfo v;
            v.CodecName = "h264";
            v.Width = 1920;
            v.Height = 1080;
            v.FrameRate = 25;
            v.Bitrate = 4000000;
            v.Duration = 2000;
            desc.m_MediaInfo.VideoStreams.push_back(v);
        }
        // The index counts within the video tracks only, as the audio index below does within its
        // own kind; 1 is the second video track.
        desc.m_nCurrentVideoStream = 1;
        for (const char* language : {"eng", "deu"}) {
            // The bit rate stays unset, which the markup shows as "-".
            TAudioStreamInfo a;
            a.CodecName = "aac";
            a.Name = language;
            a.SampleRate = 48000;
            a.Channels = 2;
            desc.m_MediaInfo.AudioStreams.push_back(a);
        }
        desc.m_nCurrentAudioStream = 0;
    }
    // Collects the icon of the first cell of each track row, in row order, so one comparison
    // covers both the order of the tracks and the selection.
    std::vector<int> ChildIcons(int file) {
        std::vector<int> out;
        wk::ReportRecords* children = view.GetRecords()->GetAt(file)->GetChilds();
        for (int i = 0; i < children->GetCount(); ++i)
            out.push_back(children->GetAt(i)->GetItem(0)->GetIconIndex());
        return out;
    }
    // Members are built in this order and destroyed in reverse, so the harness exists before the
    // first window and outlives the last one.
    wk::test::Harness h;
    wk::Wnd owner;
    CReportViewEx view;
    CFileDesc desc{nullptr};
};

TEST_F(FileListTest, RowsPerTrackWithTheCheckMarkOnTheSelectedTracks) {
    // SetUp passed an empty caption, which gives this default; it is not one of T's "L..." texts.
    EXPECT_EQ(view.GetNameColumn()->GetCaption(), "File name");
    view.AddFileRow({"/v/clip.mkv", &desc, true});
    ASSERT_EQ(view.GetFileRowCount(), 1);
    EXPECT_EQ(view.GetFilePath(0), "/v/clip.mkv");
    // Video tracks first, then audio; the check mark (0) only on the selected one of each kind.
    EXPECT_EQ(ChildIcons(0), (std::vector<int>{1, 0, 1, 0, 1}));
    wk::ReportRecords* children = view.GetRecords()->GetAt(0)->GetChilds();
    EXPECT_EQ(wk::GetReportItemText(children->GetAt(0)->GetItem(0)), "Video Track");
    // Rows 0 to 2 are the video tracks and 3 to 4 the audio tracks, so index 4 is the last audio
    // track.
    EXPECT_EQ(wk::GetReportItemText(children->GetAt(4)->GetItem(0)), "Audio Track");
    // Each track's page parses and is as high as its row.
    for (int i = 0; i < children->GetCount(); ++i) {
        const std::string page = children->GetAt(i)->GetItem(0)->GetCaption(nullptr);
        EXPECT_TRUE(wk::markup::Document::Parse(page)) << page;
        EXPECT_GT(children->GetAt(i)->GetRowHeight(), 20);
    }
    // The file's tooltip holds every track.
    const std::string tip = view.GetRecords()->GetAt(0)->GetItem(0)->GetTooltip();
    EXPECT_TRUE(wk::markup::Document::Parse(tip));
    // "deu" names the second audio track, which is not selected: the tooltip lists tracks whether
    // selected or not.
    EXPECT_NE(tip.find("deu"), std::string::npos);
    EXPECT_NE(tip.find("#E4E4F0"), std::string::npos);
}

TEST_F(FileListTest, TrackMarkupCells) {
    // The number shown is the separate argument, not the index: the track at index 1 is passed as
    // 2 and reads "L20220 2:".
    const std::string audio =
        CReportViewEx::AudioTrackMarkup(desc.m_MediaInfo.AudioStreams[1], 2, T);
    // The language is the value of the third column pair of the first row.
    EXPECT_NE(audio.find("L20226:</TextBlock></Border><Border Grid.Column='5' Grid.Row='0'>"
                         "<TextBlock Margin='10, 0, 0, 0' FontWeight='Bold'>deu<"),
              std::string::npos)
        << audio;
    EXPECT_NE(audio.find("L20220 2:"), std::string::npos);
    EXPECT_NE(audio.find(">48000 Hz<"), std::string::npos);
    EXPECT_NE(audio.find(">-<"), std::string::npos); // no bit rate
    const std::string video =
        CReportViewEx::VideoTrackMarkup(desc.m_MediaInfo.VideoStreams[0], 1, T);
    // The HDR cells stay empty; the values are the formatter's.
    EXPECT_NE(video.find("Grid.Column='4' Grid.Row='1'><TextBlock Margin='10, 0, 0, 0'></TextBlock>"
                         "</Border><Border Grid.Column='5' Grid.Row='1'><TextBlock Margin='10, 0, "
                         "0, 0' FontWeight='Bold'></TextBlock>"),
              std::string::npos)
        << video;
    EXPECT_NE(video.find(">4000 kbps<"), std::string::npos);
    EXPECT_NE(video.find(">1920x1080 L20038<"), std::string::npos);
    EXPECT_NE(video.find(">25 L20036<"), std::string::npos);
    // Neither the values nor T's texts hold a percent sign, so one in the result would be a format
    // placeholder left unfilled.
    EXPECT_EQ(video.find("%"), std::string::npos);
    // Markup characters of the values are escaped.
    TAudioStreamInfo odd;
    odd.Name = "<b>&";
    EXPECT_NE(CReportViewEx::AudioTrackMarkup(odd, 1, T).find("&lt;b&gt;&amp;"), std::string::npos);
}

TEST_F(FileListTest, ExtensionIcons) {
    EXPECT_EQ(view.GetExtensionIcon("/v/README"), kIconNoExtension);
    // The dot belongs to the folder; only a dot in the file name itself starts an extension.
    EXPECT_EQ(view.GetExtensionIcon("/v.d/README"), kIconNoExtension);
    const int upper = view.GetExtensionIcon("/v/A.MP4");
    // Icons come from the desktop, so a machine without one for this type gives -1 and the
    // remaining checks would mean nothing.
    if (upper < 0)
        GTEST_SKIP() << "no desktop icon for video/mp4";
    EXPECT_EQ(upper, kFirstExtensionIcon);
    // Same extension in lower case and another folder: the cached icon is found again, and the
    // cache keeps the single entry ".mp4".
    EXPECT_EQ(view.GetExtensionIcon("/w/b.mp4"), kFirstExtensionIcon);
    EXPECT_EQ(view.GetExtensionCache(), (std::vector<std::string>{".mp4"}));
    // The second extension cached takes the next number, 5.
    EXPECT_EQ(view.GetExtensionIcon("/w/c.mkv"), kFirstExtensionIcon + 1);
}

TEST_F(FileListTest, CheckBoxesAndSelection) {
    std::vector<std::pair<int, bool>> changes;
    view.onCheckChanged = [&](int row, bool on) { changes.emplace_back(row, on); };
    view.SetCheckBoxes(true);
    // Without a description a file has no track rows, so row indexes and file indexes are the same
    // in this test.
    view.AddFileRow({"/v/a.mkv", nullptr, true});
    view.AddFileRow({"/v/b.mkv", nullptr, false});
    EXPECT_TRUE(view.IsFileChecked(0));
    EXPECT_FALSE(view.IsFileChecked(1));
    // A click on the box of the second row checks it; a click on its text does not.
    wk::ReportRow* row = view.GetRows()->GetAt(1);
    const RECT cell = view.GetItemRect(row, view.GetNameColumn());
    // The box begins after the tree indent; 6 pixels more puts the click inside it.
    const int boxX = cell.left + view.GetPaintManager()->GetTreeIndent() + 6;
    const int y = (cell.top + cell.bottom) / 2;
    h.Click(view.m_hWnd, POINT{boxX, y});
    EXPECT_TRUE(view.IsFileChecked(1));
    // Exactly one notification: the starting states set by AddFileRow were not reported as
    // changes.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}}));
    // 200 pixels into the cell is past the box, so this click selects the row and leaves its check
    // alone.
    h.Click(view.m_hWnd, POINT{cell.left + 200, y});
    EXPECT_TRUE(view.IsFileChecked(1));
    EXPECT_EQ(view.GetSelectedFileIndex(), 1);
    // Both rows are checked by now, so inverting clears both.
    view.ChangeChecks(2);
    EXPECT_FALSE(view.IsFileChecked(0));
    EXPECT_FALSE(view.IsFileChecked(1));
    view.ChangeChecks(1);
    EXPECT_TRUE(view.IsFileChecked(0) && view.IsFileChecked(1));
    view.SelectFileRow(-1);
    EXPECT_EQ(view.GetSelectedFileIndex(), -1);
    view.SelectFileRow(0);
    EXPECT_EQ(view.GetSelectedFileIndex(), 0);
}

TEST_F(FileListTest, TheFileBeingConvertedIsBoldAlone) {
    view.AddFileRow({"/v/a.mkv", &desc, true});
    view.AddFileRow({"/v/b.mkv", &desc, true});
    auto bold = [&](int i) { return view.GetRecords()->GetAt(i)->GetItem(0)->IsBold() != FALSE; };
    view.HighlightFile(1);
    EXPECT_TRUE(bold(1));
    EXPECT_FALSE(bold(0));
    view.HighlightFile(0);
    EXPECT_TRUE(bold(0));
    EXPECT_FALSE(bold(1));
    // Only indexes 0 and 1 exist; 5 removes the bold from row 0 and is stored as -1, not as 5.
    view.HighlightFile(5); // no such row: none
    EXPECT_FALSE(bold(0) || bold(1));
    EXPECT_EQ(view.GetHighlightedFile(), -1);
}

TEST_F(FileListTest, ExpandedRowsUseTheStoredColumnWidth) {
    // A reference to the shared settings: the view reads and writes the same object, so changes
    // here outlast the test.
    auto& params = settings::GetAppParams();
    params.ColumnWidth = 300;
    view.AddFileRow({"/v/clip.mkv", &desc, true});
    EXPECT_TRUE(view.GetReportHeader()->IsAutoColumnSizing());
    view.ExpandAll(true);
    // One file row and its five track rows.
    EXPECT_EQ(view.GetRows()->GetCount(), 6);
    // Expanded rows switch the column from automatic sizing to the stored width; collapsing them
    // below switches it back.
    EXPECT_FALSE(view.GetReportHeader()->IsAutoColumnSizing());
    EXPECT_EQ(view.GetNameColumn()->GetWidth(), 300);
    // A track row selected counts as its file.
    view.SetFocusedRow(view.GetRows()->GetAt(3), TRUE);
    EXPECT_EQ(view.GetSelectedFileIndex(), 0);
    // Narrower than 10: 10 is stored; the same width again changes nothing.
    view.OnColumnWidthChanged(300, 4);
    EXPECT_EQ(params.ColumnWidth, 10);
    view.OnColumnWidthChanged(10, 250);
    EXPECT_EQ(params.ColumnWidth, 250);
    view.ExpandAll(false);
    EXPECT_TRUE(view.GetReportHeader()->IsAutoColumnSizing());
    view.OnColumnWidthChanged(250, 120); // automatic sizing: not stored
    EXPECT_EQ(params.ColumnWidth, 250);
    // Leaves 650 in the shared settings for tests that run later in the same process.
    params.ColumnWidth = 650;
}

} // namespace
} // namespace qc::ui
