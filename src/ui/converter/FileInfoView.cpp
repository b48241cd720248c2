// The file information page: the current source against the output the chosen profile makes, as
// two tables and as the markup pieces of the profile box's tooltip.
#include <algorithm>
#include <numeric>

#include "base/valueformat/ValueFormat.h"
#include "media/profiles/ProfileManager.h"
#include "model/filedesc/FileDesc.h"
#include "model/project/Project.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ReportColumn.h"
#include "platform/window/core/ReportRecord.h"
#include "ui/automation/JsonWriter.h"
#include "ui/controls/DialogKit.h"
#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterPanel.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/converter/ExportRun.h"
#include "ui/uihelpers/ReportHelpers.h"

namespace qc::ui {

namespace {

// OnInitDialog creates the two tables in code under these ids, and the message map uses the same
// ids to route their double clicks, so the two places must agree. kCaptions is a label that is
// never meant to be seen: it carries the four captions as one text split by newlines.
constexpr UINT kVideoTable = 2293, kAudioTable = 2294, kCaptions = 2267;
constexpr const char* kLogSource = "_Tessalon\\Panels\\Converter\\FileInfoView";
// The label ids here, the keys below, the arrays of VideoValues and AudioValues and the cell
// arrays m_pVideo and m_pAudio share one row order. Index 4 of the video set, for example, is the
// aspect in each of them. A row added, removed or moved in one has to change in all, together with
// the loop counts 7 and 5.
constexpr UINT kVideoLabels[7] = {20043, 20044, 20045, 20042, 20046, 20040, 20041};
constexpr UINT kAudioLabels[5] = {20047, 20048, 20042, 20040, 20041};
constexpr const char* kVideoKeys[7] = {"width",  "height", "framerate", "vbitrate",
                                       "aspect", "vcodec", "vduration"};
constexpr const char* kAudioKeys[5] = {"frequency", "channels", "abitrate", "acodec", "aduration"};

// Only the caption label is in the template. The two report tables are added by OnInitDialog,
// which sizes them from the client area.
wk::DialogTemplate InfoTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{456, 97};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
    t.items = {
        dlg::Label(kCaptions, "Video properties\nAudio properties\nInput file\nOutput file",
                   RECT{0, 0, 0, 0}),
    };
    return t;
}

// Scales a length given for 96 dpi to the current one: 140 becomes 175 at 120 dpi. The horizontal
// dpi is used for heights as well.
int Px(int at96) {
    return wk::MulDiv(at96, wk::Dpi().x, 96);
}

// One grid cell of the tooltip. The text is either a fixed row label or a %key_str placeholder
// that UpdateInputInfo or UpdateInfo later replaces.
std::string Cell(const std::string& column, int row, const std::string& placeholder) {
    return "<Border Grid.Column='" + column + "' Grid.Row='" + std::to_string(row) +
           "'><TextBlock Margin='10, 0, 0, 0'>" + placeholder + "</TextBlock></Border>";
}

// The template of a value column: one placeholder per value row.
std::string ColumnTemplate(const std::string& column) {
    // Row 0 holds the column headings, so the video values take rows 1 to 7. Row 8 is the audio
    // heading and stays free here, and the audio values take rows 9 to 13.
    std::string s;
    for (int i = 0; i < 7; ++i)
        s += Cell(column, i + 1, std::string("%") + kVideoKeys[i] + "_str");
    for (int i = 0; i < 5; ++i)
        s += Cell(column, i + 9, std::string("%") + kAudioKeys[i] + "_str");
    return s;
}

// The search goes on behind the inserted text, so a value that happens to contain the placeholder
// is not replaced again and the loop ends. The searched text must not be empty, because an empty
// one is found at every position.
void Replace(std::string& text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string Pixels(int n) {
    return std::to_string(n) + " " + Text(20038);
}

// Takes the stored ratio if both parts are positive, else the frame size, and reduces it: 640 x
// 360 has the divisor 40 and gives "16:9". If the size is not positive either, the answer is "-",
// which also keeps a zero divisor out of the division below.
std::string Aspect(int ax, int ay, int width, int height) {
    if (ax <= 0 || ay <= 0) {
        ax = width;
        ay = height;
    }
    if (ax <= 0 || ay <= 0)
        return "-";
    const int g = std::gcd(ax, ay);
    return std::to_string(ax / g) + ":" + std::to_string(ay / g);
}

// The values of one stream kind, in row order; "-" everywhere without a stream.
std::array<std::string, 7> VideoValues(const TVideoStreamInfo* v) {
    std::array<std::string, 7> out;
    // Filled before the null test, so a missing stream still gives a full column of dashes and the
    // callers need no special case.
    out.fill("-");
    if (!v)
        return out;
    out[0] = Pixels(v->Width);
    out[1] = Pixels(v->Height);
    out[2] = FormatDoubleUpTo2(v->FrameRate, 3, true) + " " + Text(20036);
    out[3] = FormatBitrate(v->Bitrate);
    out[4] = Aspect(v->AspectX, v->AspectY, v->Width, v->Height);
    out[5] = v->CodecName.empty() ? "-" : v->CodecName;
    out[6] = FormatDurationFromDouble(v->Duration, true, true);
    return out;
}

std::array<std::string, 5> AudioValues(const TAudioStreamInfo* a) {
    std::array<std::string, 5> out;
    out.fill("-");
    if (!a)
        return out;
    out[0] = FormatFrequency(a->SampleRate);
    out[1] = FormatChannelLayout(a->Channels, a->ChannelMask);
    out[2] = FormatBitrate(a->Bitrate);
    out[3] = a->CodecName.empty() ? "-" : a->CodecName;
    out[4] = FormatDurationFromDouble(a->Duration, true, true);
    return out;
}

// An index of -1 or one past the end gives null, which the value functions turn into dashes. The
// pointer leads into the vector itself, so it holds only as long as that vector is not changed.
template <class T> const T* StreamAt(const std::vector<T>& streams, int index) {
    return index >= 0 && index < int(streams.size()) ? &streams[std::size_t(index)] : nullptr;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CFileInfoView, wk::Dialog)
WK_ON_WM_SIZE()
WK_ON_NOTIFY(wk::NM_DBLCLK, kVideoTable, OnTableDoubleClick)
WK_ON_NOTIFY(wk::NM_DBLCLK, kAudioTable, OnTableDoubleClick)
WK_END_MESSAGE_MAP()

void CFileInfoView::OnTableDoubleClick(wk::NMHDR*, LRESULT* result) {
    // The panel's "Edit profile..." command.
    if (m_Context.panel)
        m_Context.panel->SendMessage(wk::WM_COMMAND,
                                     wk::MAKEWPARAM(IDC_EDIT_PROFILE, wk::BN_CLICKED),
                                     LPARAM(m_Context.panel->GetDlgItemHwnd(IDC_EDIT_PROFILE)));
    if (result)
        *result = 0;
}

// The template is set up here because Attach creates the dialog by the same id.
CFileInfoView::CFileInfoView() : wk::Dialog(IDD_FILE_INFO) {
    dlg::EnsureTemplate(IDD_FILE_INFO, InfoTemplate);
}

BOOL CFileInfoView::Attach(const PageContext& context, wk::Wnd* parent) {
    // The context has to be stored before Create: OnInitDialog fills the page through
    // UpdateInputInfo and UpdateInfo, and both read it.
    m_Context = context;
    return Create(IDD_FILE_INFO, parent);
}

BOOL CFileInfoView::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    std::vector<std::string> captions;
    {
        const std::string all = GetDlgItemText(kCaptions);
        // Splits the label's text at the newlines. The condition allows a start equal to the size,
        // so a text ending in a newline still yields an empty last caption; the last piece leaves
        // through the break.
        for (std::size_t at = 0; at <= all.size();) {
            const std::size_t next = all.find('\n', at);
            captions.push_back(
                all.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos)
                break;
            at = next + 1;
        }
        // Makes the indexes 0 to 3 valid even if the text has fewer lines. It must come before the
        // table list below, whose entries keep references to these strings that a later resize
        // could leave dangling.
        captions.resize(4);
        dlg::Show(*this, kCaptions, false);
    }
    RECT client{};
    GetClientRect(&client);
    const int half = (client.right - client.left) / 2;
    struct Table {
        wk::ReportControl* control;
        UINT id;
        RECT r;
        const std::string& caption;
    };
    // The same least height as in Layout. The tables meet around the middle with a gap of 4
    // pixels, 2 on each side.
    const LONG bottom = std::max(client.bottom, LONG(Px(60)));
    const Table tables[2] = {
        {&m_wndVideo, kVideoTable, RECT{0, 0, half - 2, bottom}, captions[0]},
        {&m_wndAudio, kAudioTable, RECT{half + 2, 0, client.right, bottom}, captions[1]}};
    for (const Table& t : tables) {
        t.control->Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_BORDER, t.r, this, t.id);
        ApplyReportControlStyle(t.control);
        t.control->AllowEdit(FALSE);
        t.control->AddColumn(new wk::ReportColumn(0, t.caption, Px(140), FALSE, -1, FALSE));
        // The input column starts with no width; Layout, called at the end, gives it its share.
        t.control->AddColumn(new wk::ReportColumn(1, captions[2], 0, FALSE, -1, FALSE));
        t.control->AddColumn(new wk::ReportColumn(2, captions[3], Px(220), FALSE, -1, FALSE));
    }
    // Builds one record per label and keeps pointers to its two value items, index 0 for the input
    // and 1 for the output. The updates write through these pointers, so the records must stay in
    // the table as long as the page is used. The casts hold because each item was just made as a
    // ReportItemText. The generic cells parameter lets one lambda serve both arrays.
    auto addRows = [](wk::ReportControl& table, const UINT* labels, int count, auto& cells) {
        for (int i = 0; i < count; ++i) {
            auto* record = new wk::ReportRecord();
            auto* label = new wk::ReportItemText(Text(labels[i]));
            record->AddItem(label);
            cells[i][0] =
                static_cast<wk::ReportItemText*>(record->AddItem(new wk::ReportItemText("-")));
            cells[i][1] =
                static_cast<wk::ReportItemText*>(record->AddItem(new wk::ReportItemText("-")));
            table.AddRecord(record);
        }
        table.Populate();
    };
    addRows(m_wndVideo, kVideoLabels, 7, m_pVideo);
    addRows(m_wndAudio, kAudioLabels, 5, m_pAudio);

    // The tooltip is kept in pieces: head, grid with labels and headings, input column, output
    // column, tail. The grid opened in m_strGrid is closed only in m_strTail, so the value columns
    // belong between them. An update then rebuilds just its own column.
    m_strHead = "<Page><Border><StackPanel>";
    m_strGrid = "<Grid VerticalAlignment='Top' HorizontalAlignment='Left'><Grid.ColumnDefinitions>"
                "<ColumnDefinition Width='Auto' MinWidth='150'/><ColumnDefinition Width='Auto' "
                "MinWidth='160'/><ColumnDefinition Width='Auto' MinWidth='160'/>"
                "</Grid.ColumnDefinitions><Grid.RowDefinitions>";
    // 14 rows: the headings, 7 video rows, the audio heading and 5 audio rows.
    for (int i = 0; i < 14; ++i)
        m_strGrid += "<RowDefinition/>";
    m_strGrid += "</Grid.RowDefinitions>";
    auto bold = [](const std::string& column, int row, const std::string& text,
                   const char* margin) {
        return "<Border Grid.Column='" + column + "' Grid.Row='" + std::to_string(row) +
               "'><TextBlock FontWeight='Bold' Margin='" + margin + "'>" + text +
               "</TextBlock></Border>";
    };
    m_strGrid += bold("0", 0, captions[0], "10, 0, 0, 0") +
                 bold("1", 0, captions[2], "10, 0, 0, 0") +
                 bold("2", 0, captions[3], "10, 0, 0, 0");
    for (int i = 0; i < 7; ++i)
        m_strGrid += Cell("0", i + 1, Text(kVideoLabels[i]));
    m_strGrid += bold("0", 8, captions[1], "10, 5, 0, 0");
    for (int i = 0; i < 5; ++i)
        m_strGrid += Cell("0", i + 9, Text(kAudioLabels[i]));
    m_strTail = "</Grid></StackPanel></Border></Page>";
    // The rows exist by now, so both updates can write into their cells.
    UpdateInputInfo();
    UpdateInfo();
    Layout();
    return TRUE;
}

void CFileInfoView::UpdateInputInfo() {
    // Starts from a fresh template each time, because replacing the placeholders uses them up.
    m_strInput = ColumnTemplate("1");
    CFileDesc* source = m_Context.CurrentSource();
    if (m_Context.panel) {
        wk::ComboBox& titles = m_Context.panel->GetTitleSetBox();
        wk::ComboBox& tracks = m_Context.panel->GetAudioTrackBox();
        // Both boxes are emptied before the source is looked at, so without a source they stay
        // empty instead of showing the previous one's entries.
        titles.ResetContent();
        tracks.ResetContent();
        if (source) {
            for (int i = 0; i < source->m_nDVDTitles; ++i)
                titles.AddString(Text(20055) + " " + std::to_string(i + 1));
            titles.SetCurSel(int(source->m_nCurrentDVDTitle));
            const auto& streams = source->m_MediaInfo.AudioStreams;
            // The tracks go in by stream order, since OnAudioTrackChanged hands the box's index
            // straight to SetAudioTrack. A stream without a name gets a number counted from 1.
            for (std::size_t i = 0; i < streams.size(); ++i)
                tracks.AddString(streams[i].Name.empty() ? Text(20056) + " " + std::to_string(i + 1)
                                                         : streams[i].Name);
            tracks.SetCurSel(source->m_nCurrentAudioStream);
        }
    }
    const TVideoStreamInfo* video = nullptr;
    const TAudioStreamInfo* audio = nullptr;
    if (source) {
        video = StreamAt(source->m_MediaInfo.VideoStreams, source->m_nCurrentVideoStream);
        audio = StreamAt(source->m_MediaInfo.AudioStreams, source->m_nCurrentAudioStream);
    }
    const auto v = VideoValues(video);
    const auto a = AudioValues(audio);
    for (int i = 0; i < 7; ++i) {
        // The cell is tested but the markup is not, so the tooltip text is filled even where no
        // table cell exists.
        if (m_pVideo[i][0])
            m_pVideo[i][0]->SetValue(v[std::size_t(i)]);
        Replace(m_strInput, std::string("%") + kVideoKeys[i] + "_str", v[std::size_t(i)]);
    }
    for (int i = 0; i < 5; ++i) {
        if (m_pAudio[i][0])
            m_pAudio[i][0]->SetValue(a[std::size_t(i)]);
        Replace(m_strInput, std::string("%") + kAudioKeys[i] + "_str", a[std::size_t(i)]);
    }
    if (m_wndVideo.GetSafeHwnd()) {
        m_wndVideo.Invalidate(FALSE);
        m_wndAudio.Invalidate(FALSE);
    }
}

void CFileInfoView::UpdateInfo() {
    m_strOutput = ColumnTemplate("2");
    CFileDesc* output = m_Context.CurrentOutput();
    const TVideoStreamInfo* video = nullptr;
    const TAudioStreamInfo* audio = nullptr;
    if (output) {
        CProfileFileDesc* profile =
            output->m_pDstFileDesc ? output->m_pDstFileDesc->GetProfileDesc() : nullptr;
        // An output without a profile description is logged as an error and leaves the column at
        // dashes. With no output at all the column shows dashes too, but nothing is logged.
        if (!profile) {
            ::qc::log::Write(::qc::log::Error, kLogSource, 0, "CFileInfoView::UpdateInfo",
                             "pProfileFileDesc = %p", static_cast<void*>(profile));
        } else {
            if (profile->m_MediaInfo.VideoStreams.empty())
                ::qc::log::Write(::qc::log::Info, kLogSource, 0, "CFileInfoView::UpdateInfo",
                                 "pProfileFileDesc m_videoTracks is empty");
            // The video follows the profile's current stream, while the audio comes from its first
            // stream.
            video = StreamAt(profile->m_MediaInfo.VideoStreams, profile->m_nCurrentVideoStream);
            audio = StreamAt(profile->m_MediaInfo.AudioStreams, 0);
        }
    }
    // A profile that holds no frame size or rate (the "original size and rate" profiles) leaves
    // them to the project in the export window: the run writes the project's, so those are what
    // the output shows.
    TVideoStreamInfo open;
    project::CProject* project = m_Context.Project();
    CExportRun* run = m_Context.owner ? m_Context.owner->GetPagesRun() : nullptr;
    // This applies only while a run is attached.
    if (video && project && run && run->IsAttached()) {
        const CExportRun::OpenFrame frame = run->GetOpenFrame();
        // Works on a copy, so codec, bit rate and duration stay those of the profile. Size and
        // rate are replaced independently, each only if the run reports it open and the project
        // has a positive value.
        open = *video;
        if (frame.size && project->GetWidth() > 0 && project->GetHeight() > 0) {
            open.Width = project->GetWidth();
            open.Height = project->GetHeight();
            // Clearing the stored ratio makes Aspect derive it from the project's size. Otherwise
            // a 640 x 360 project could still show a 4:3 left by the profile.
            open.AspectX = open.AspectY = 0;
        }
        if (frame.rate && project->GetFrameRate() > 0)
            open.FrameRate = project->GetFrameRate();
        // The copy is declared outside this block because VideoValues reads it through this
        // pointer after the block has ended.
        video = &open;
    }
    const auto v = VideoValues(video);
    const auto a = AudioValues(audio);
    for (int i = 0; i < 7; ++i) {
        if (m_pVideo[i][1])
            m_pVideo[i][1]->SetValue(v[std::size_t(i)]);
        Replace(m_strOutput, std::string("%") + kVideoKeys[i] + "_str", v[std::size_t(i)]);
    }
    for (int i = 0; i < 5; ++i) {
        if (m_pAudio[i][1])
            m_pAudio[i][1]->SetValue(a[std::size_t(i)]);
        Replace(m_strOutput, std::string("%") + kAudioKeys[i] + "_str", a[std::size_t(i)]);
    }
    if (m_wndVideo.GetSafeHwnd()) {
        m_wndVideo.Invalidate(FALSE);
        m_wndAudio.Invalidate(FALSE);
    }
}

void CFileInfoView::OnAudioTrackChanged() {
    CFileDesc* source = m_Context.CurrentSource();
    if (!source || !m_Context.panel)
        return;
    const int track = m_Context.panel->GetAudioTrackBox().GetCurSel();
    // Negative means nothing is selected, and choosing the current track again needs no work.
    if (track < 0 || track == source->m_nCurrentAudioStream)
        return;
    source->SetAudioTrack(track);
    // The input side is refreshed first, then the panel is told to refresh the output for the
    // changed source.
    UpdateInputInfo();
    m_Context.panel->RefreshOutputInfo();
}

void CFileInfoView::OnTitlesetChanged() {
    CFileDesc* source = m_Context.CurrentSource();
    if (!source || !m_Context.panel)
        return;
    const int title = m_Context.panel->GetTitleSetBox().GetCurSel();
    if (title < 0)
        return;
    // The box index is the title's index from 0; the log message counts from 1, as the box does.
    if (!source->SelectTitle(std::uint32_t(title)))
        QC_LOG_WARNING("The title set %d of %s does not open", title + 1,
                       source->m_FileName.c_str());
    // Runs after a failure as well, so the box goes back to the title the source actually holds.
    UpdateInputInfo();
    m_Context.panel->RefreshOutputInfo();
}

// Columns count as in the table: 1 is the input, 2 the output. VideoCell(6, 2) is thus the
// output's duration. The label column, a bad index or a missing cell gives an empty string.
std::string CFileInfoView::VideoCell(int row, int column) const {
    return row >= 0 && row < 7 && (column == 1 || column == 2) && m_pVideo[row][column - 1]
               ? m_pVideo[row][column - 1]->GetValue()
               : std::string();
}

// Rows count from 0 within the audio table, so AudioCell(4, 1) is the input's audio duration.
std::string CFileInfoView::AudioCell(int row, int column) const {
    return row >= 0 && row < 5 && (column == 1 || column == 2) && m_pAudio[row][column - 1]
               ? m_pAudio[row][column - 1]->GetValue()
               : std::string();
}

void CFileInfoView::OnSize(UINT type, int cx, int cy) {
    wk::Dialog::OnSize(type, cx, cy);
    Layout();
}

void CFileInfoView::Layout() {
    // A size message may arrive before OnInitDialog has created the tables; OnInitDialog calls
    // this again once they exist.
    if (!m_wndVideo.GetSafeHwnd() || !m_wndAudio.GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    // The tables never get less room than their header and scroll bar need (the page clips them).
    const int width = std::max(int(client.right - client.left), Px(200));
    const int height = std::max(int(client.bottom), Px(60));
    m_wndVideo.MoveWindow(RECT{0, 0, width / 2 - 2, height});
    m_wndAudio.MoveWindow(RECT{width / 2 + 2, 0, width, height});
    // The input column grows up to 240 px; the property column takes the rest.
    const int half = width / 2 - Px(240);
    const int input = std::clamp(half - Px(140), 0, Px(240));
    for (wk::ReportControl* table : {&m_wndVideo, &m_wndAudio}) {
        wk::ReportColumns* columns = table->GetColumns();
        if (!columns || columns->GetCount() < 3)
            continue;
        columns->GetAt(1)->SetWidth(input);
        columns->GetAt(0)->SetWidth(std::max(0, half - input));
        table->AdjustLayout();
        table->RedrawControl();
    }
}

// Writes the cells as the tables show them, in row order, under "input" and "output". The video
// table's column widths follow only if it has its three columns.
void CFileInfoView::Describe(CJsonWriter& w) const {
    w.BeginObject();
    for (int column : {1, 2}) {
        w.Key(column == 1 ? "input" : "output").BeginObject();
        w.Key("video").BeginArray();
        for (int i = 0; i < 7; ++i)
            w.String(VideoCell(i, column));
        w.EndArray();
        w.Key("audio").BeginArray();
        for (int i = 0; i < 5; ++i)
            w.String(AudioCell(i, column));
        w.EndArray();
        w.EndObject();
    }
    // The cast is only for reaching the columns from a const method; nothing is changed through
    // it.
    auto& self = const_cast<CFileInfoView&>(*this);
    if (wk::ReportColumns* columns = self.m_wndVideo.GetColumns();
        columns && columns->GetCount() == 3) {
        w.Key("widths").BeginArray();
        for (int i = 0; i < 3; ++i)
            w.Int(columns->GetAt(i)->GetWidth());
        w.EndArray();
    }
    w.EndObject();
}

} // namespace qc::ui
