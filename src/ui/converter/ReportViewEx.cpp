/*
 * Shows the converter's source files as a tree with one row per file and, below it, a row per
 * video and audio stream. AddFileRow fills a markup template with each stream's values, measures
 * the page to set the row height and reuses the same markup for the tooltips. CreateView sets up
 * the column, header and icons that the rows rely on. Selection, double clicks, keys and the
 * context menu are passed on to the panel, while check marks, highlight, expansion and the stored
 * column width are handled here.
 */
#include "ui/converter/ReportViewEx.h"

#include <algorithm>
#include <cctype>

#include "base/appparams/AppParameters.h"
#include "base/valueformat/ValueFormat.h"
#include "model/filedesc/FileDesc.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ReportHeader.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterPanel.h"
#include "ui/converter/ConverterProfiles.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/converter/DriveWatcher.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/ShellTypeInfo.h"

namespace qc::ui {

namespace {

constexpr UINT kFileMenu = 522;
constexpr UINT kAddFiles = ID_ADD_FILES, kAddDvd = ID_ADD_DVD, kCloseFile = ID_CLOSE_FILES,
               kCloseAll = ID_CLOSE_ALL_FILES, kEditVideo = ID_SETMARKERS;
// The file menu's check commands, shown only while the list has check boxes.
constexpr UINT kCheckAll = 35776, kUncheckAll = 35777, kInvertChecks = ID_INVERT_CHECKS;
constexpr UINT kVkDelete = 46, kVkInsert = 45;
// Icon ids of the check box pictures (after every extension's).
constexpr UINT kUncheckedBox = 100000, kCheckedBox = 100001;
constexpr int kBoxSize = 16;

const char* const kCheckMarkSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
    "<path d='M3 8.5 L6.5 12 L13 4.5' fill='none' stroke='#2e9e3e' stroke-width='2.4' "
    "stroke-linecap='round' stroke-linejoin='round'/></svg>";
const char* const kEmptySvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'></svg>";
const char* const kUncheckedSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
    "<rect x='2.5' y='2.5' width='11' height='11' fill='#ffffff' stroke='#5a5a5a'/></svg>";
const char* const kCheckedSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
    "<rect x='2.5' y='2.5' width='11' height='11' fill='#ffffff' stroke='#5a5a5a'/>"
    "<path d='M4.5 8 L7 10.5 L11.5 5.5' fill='none' stroke='#202020' stroke-width='1.8'/></svg>";

// Start and end strings belong together: the end closes the StackPanel and Page opened here, and
// content between them is stacked downwards.
const char* const kPageStart =
    "<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    "xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml' VerticalAlignment='Top' "
    "HorizontalAlignment='Left'>\t<StackPanel>";
const char* const kPageEnd = "\t</StackPanel></Page>";
// The same page with a Border around the stack that carries a top-to-bottom gradient; kGradientEnd
// has one more element to close.
const char* const kGradientStart =
    "<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    "xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml' VerticalAlignment='Top' "
    "HorizontalAlignment='Left'>\t<Border VerticalAlignment='Top' HorizontalAlignment='Left'>"
    "<Border.Background><LinearGradientBrush StartPoint='0, 0' EndPoint='0, 1'>"
    "<GradientStop Color='#FEFEFE' Offset='0'/><GradientStop Color='#E4E4F0' Offset='1'/>"
    "</LinearGradientBrush></Border.Background>\t<StackPanel>";
const char* const kGradientEnd = "\t</StackPanel></Border></Page>";

// One grid cell. Labels in column 0 are indented by 20 and everything else by 10, and values are
// bold. The text goes in as it is, so placeholders stay intact and real values must be escaped
// when they replace them.
std::string Cell(int column, int row, const std::string& text, bool value) {
    const char* margin = value ? "10, 0, 0, 0" : (column == 0 ? "20, 0, 0, 0" : "10, 0, 0, 0");
    return "<Border Grid.Column='" + std::to_string(column) + "' Grid.Row='" + std::to_string(row) +
           "'><TextBlock Margin='" + margin + "'" + (value ? " FontWeight='Bold'" : "") + ">" +
           text + "</TextBlock></Border>";
}

// The frame both track kinds share: the title, the codec grid, then the six-column grid with the
// given cells (label, value) in two rows.
std::string TrackTemplate(const std::vector<std::pair<std::string, std::string>>& row0,
                          const std::vector<std::pair<std::string, std::string>>& row1) {
    std::string s = "\t<TextBlock Margin='10, 0, 0, 0' FontWeight='Bold'>%track_str %track:"
                    "</TextBlock>\t<Grid><Grid.ColumnDefinitions>"
                    "<ColumnDefinition Width='Auto' MinWidth='100'/>"
                    "<ColumnDefinition Width='Auto'/></Grid.ColumnDefinitions>" +
                    Cell(0, 0, "%codec_str:", false) + Cell(1, 0, "%codec", true) +
                    "</Grid>\t<Grid Margin='0, 4, 0, 0'><Grid.ColumnDefinitions>";
    // Minimum widths of the six columns, which keep the columns of different track rows roughly
    // aligned; the empty string leaves the last column without one.
    for (const char* min : {"100", "120", "65", "80", "65", ""})
        s += std::string("<ColumnDefinition Width='Auto'") +
             (*min ? std::string(" MinWidth='") + min + "'" : std::string()) + "/>";
    s += "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto'/>"
         "<RowDefinition Height='Auto'/></Grid.RowDefinitions>";
    const std::vector<std::pair<std::string, std::string>>* rows[] = {&row0, &row1};
    // Pair i fills columns 2i and 2i + 1, so the third pair lands in 4 and 5. The six columns
    // allow at most three pairs per row.
    for (int r = 0; r < 2; ++r)
        for (std::size_t i = 0; i < rows[r]->size(); ++i) {
            s += Cell(int(i) * 2, r, (*rows[r])[i].first + ":", false);
            s += Cell(int(i) * 2 + 1, r, (*rows[r])[i].second, true);
        }
    return s + "</Grid>";
}

// The search goes on after the inserted text, so a replacement that contains the searched string
// does not loop forever. The searched string must not be empty.
void Replace(std::string& text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Values go into the markup as text: the markup's own characters are escaped.
std::string Escape(const std::string& s) {
    return text::EscapeXml(s);
}

// The lambda takes an unsigned char because tolower is undefined for negative values, which bytes
// of non-ASCII names would give where char is signed.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string Duration(double ms) {
    return ::FormatDurationFromDouble(ms, true, true);
}

// The file row's cell: the check box (when the list shows them) before the icon and the path.
class CFileRowItem : public wk::ReportItemText {
public:
    explicit CFileRowItem(const std::string& path) : wk::ReportItemText(path) {
        SetEditable(FALSE);
    }
    bool hasCheck = false;
    bool checked = true;
    std::function<void(CFileRowItem&)> onToggle;

    // Finds the box from the full cell of a click: a file row at depth 0 starts one indent in, so
    // with an indent of 16 the box begins 16 pixels right of the cell's edge.
    int BoxLeft(wk::ReportControl* control, wk::ReportRow* row, const RECT& cell) const {
        const int indent = control->GetPaintManager()->GetTreeIndent();
        return cell.left + (row->GetTreeDepth() + 1) * indent;
    }

    // Returns 0 with nothing drawn when there is no box; otherwise it draws box, icon and path
    // itself and returns 1.
    int Draw(wk::ReportDrawArgs* args) override {
        if (!hasCheck)
            return 0;
        // The drawing cell starts after the tree glyph already.
        RECT box = args->rcItem;
        // Centres the box in the row: a height of 24 leaves (24 - 16) / 2 = 4 pixels above it.
        const int top = box.top + (box.Height() - kBoxSize) / 2;
        args->pControl->GetPaintManager()->DrawIcon(
            *args->pDC, args->pControl, int(checked ? kCheckedBox : kUncheckedBox),
            RECT{box.left + 1, top, box.left + 1 + kBoxSize, top + kBoxSize});
        // Moves the rest of the cell 18 pixels right before DrawItem paints it, or icon and path
        // would cover the box.
        args->rcItem.left += kBoxSize + 2;
        wk::ReportItemMetrics metrics;
        args->pControl->GetPaintManager()->DrawItem(args, metrics);
        return 1;
    }

    BOOL OnClick(wk::ReportClickArgs* args) override {
        if (!hasCheck || !args->pRow)
            return FALSE;
        // The hit area is the same 18 pixels that Draw reserves; clicks beside it return FALSE and
        // leave the state alone.
        const int left = BoxLeft(args->pControl, args->pRow, args->rcItem);
        if (args->ptClient.x < left || args->ptClient.x >= left + kBoxSize + 2)
            return FALSE;
        // The state changes before onToggle runs, so the handler reads the new value.
        checked = !checked;
        args->pControl->RedrawControl();
        if (onToggle)
            onToggle(*this);
        return TRUE;
    }
};

// Pages draw in the list's font and text colour.
wk::markup::Context PageContext(const wk::ReportPaint* paint, COLORREF text) {
    // COLORREF holds red in its low byte and the page takes opaque ARGB, so red and blue change
    // places: 0x00332211 becomes 0xFF112233.
    wk::markup::Context context;
    context.font = paint->m_fontText;
    context.foreground =
        0xFF000000u | (std::uint32_t(text & 0xFF) << 16) | (text & 0xFF00) | ((text >> 16) & 0xFF);
    return context;
}

// A track row's cell: its icon and its markup page.
class CTrackRowItem : public wk::ReportItemText {
public:
    CTrackRowItem() : wk::ReportItemText("") { SetEditable(FALSE); }

    int Draw(wk::ReportDrawArgs* args) override {
        // The caption holds the whole markup page, set by AddFileRow with SetCaption; the plain
        // "Video Track" or "Audio Track" is the item's value.
        const std::string& page = m_strCaption;
        RECT r = args->rcItem;
        wk::ReportPaint* paint = args->pControl->GetPaintManager();
        const int size = paint->GetIconSize();
        paint->DrawIcon(*args->pDC, args->pControl, GetIconIndex(),
                        RECT{r.left + 2, r.top + 2, r.left + 2 + size, r.top + 2 + size});
        r.left += size + 4;
        auto doc = wk::markup::Document::Parse(page);
        if (!doc)
            return 0;
        // A selected row takes the selection's text colour, so the page stays readable on the
        // highlight.
        const bool selected = args->pRow && args->pRow->IsSelected();
        doc->SetContext(PageContext(paint, selected ? paint->GetSelectionText(args->pControl)
                                                    : paint->m_clrWindowText));
        doc->Layout(r);
        doc->Render(*args->pDC);
        return 1;
    }
};

// The name column's header: a finished drag of its edge is reported to the list.
class CFileListHeader : public wk::ReportHeader {
public:
    CFileListHeader(CReportViewEx* view) : wk::ReportHeader(view), m_pView(view) {}
    void OnLButtonUp(UINT flags, POINT pt) override {
        // Mode, column and start width are read before the base class handles the release, since
        // that ends the drag; the new width is read afterwards.
        const bool resizing = m_Mode == Mode::Resize;
        wk::ReportColumn* column = m_pColumn;
        const int before = m_nStartWidth;
        wk::ReportHeader::OnLButtonUp(flags, pt);
        if (resizing && column)
            m_pView->OnColumnWidthChanged(before, column->GetWidth());
    }

private:
    CReportViewEx* m_pView;
};

// Height of a page laid out in the given width, or -1 if it does not parse. It uses the same font
// as drawing does, so the measured height fits what is painted.
int MeasurePage(const wk::ReportPaint* paint, const std::string& page, int width) {
    auto doc = wk::markup::Document::Parse(page);
    if (!doc)
        return -1;
    doc->SetContext(PageContext(paint, paint->m_clrWindowText));
    return doc->Measure(SIZE{width, 10000}).cy;
}

} // namespace

CReportViewEx::CReportViewEx() {
    // Labels and menu captions are fetched through this function object, which looks them up with
    // Text unless it is replaced.
    text = [](unsigned id) { return Text(id); };
}

CReportViewEx::~CReportViewEx() = default;

BOOL CReportViewEx::CreateView(wk::Wnd* parent, const RECT& rect, UINT id,
                               const std::string& caption) {
    if (!Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::WS_VSCROLL | wk::WS_BORDER,
                rect, parent, id))
        return FALSE;
    // The header is exchanged before the column is added and before the settings below, which
    // therefore apply to the header that reports resizing.
    SetReportHeader(new CFileListHeader(this));
    m_pNameColumn = AddColumn(new wk::ReportColumn(
        0, caption.empty() ? std::string("File name") : caption, wk::ScaleX(460), TRUE, -1, TRUE));
    m_pNameColumn->SetTreeColumn(TRUE);
    // Neither sorting nor reordering is allowed, so rows stay in the order of the file list and a
    // record's index can serve as the file index.
    m_pNameColumn->SetSortable(FALSE);
    wk::ReportHeader* header = GetReportHeader();
    header->AllowColumnReorder(FALSE);
    header->AllowColumnSort(FALSE);
    // The column fills the view at first; OnRowExpanded switches to the stored width once a file
    // is open.
    header->SetAutoColumnSizing(TRUE);
    SetMultipleSelection(FALSE);
    AllowEdit(FALSE);
    EnableMarkup(TRUE);
    QC_LOG_INFO("Init report ToolTip context (%p): start", static_cast<void*>(GetToolTipContext()));
    // The tooltips set in AddFileRow are markup pages, so the tooltip has to read them as such.
    GetToolTipContext()->SetStyle(wk::ToolTips::kMarkupStyle);
    GetToolTipContext()->SetMaxTipWidth(wk::ScaleX(650));
    GetToolTipContext()->SetInitialDelay(900);
    QC_LOG_INFO("Init report ToolTip context: done");
    wk::ImageManager* images = GetImageManager();
    images->SetVectorIcon(kCheckMarkSvg, kIconSelectedTrack, 16);
    for (UINT i = 1; i <= 3; ++i)
        images->SetVectorIcon(kEmptySvg, i, 16);
    images->SetVectorIcon(kUncheckedSvg, kUncheckedBox, 16);
    images->SetVectorIcon(kCheckedSvg, kCheckedBox, 16);
    return TRUE;
}

std::string CReportViewEx::PlainPage(const std::string& body) {
    return kPageStart + body + kPageEnd;
}

std::string CReportViewEx::GradientPage(const std::string& body) {
    return kGradientStart + body + kGradientEnd;
}

// Builds the frame with placeholders, then fills in labels and finally values. Text values are
// escaped on their way in, because the result is parsed as markup.
std::string CReportViewEx::VideoTrackMarkup(const TVideoStreamInfo& v, int number,
                                            const std::function<std::string(unsigned)>& text) {
    std::string s = TrackTemplate(
        {{"%resolution_str", "%resolution"},
         {"%duration_str", "%duration"},
         {"%aspect_str", "%aspect"}},
        {{"%framerate_str", "%framerate"}, {"%bitrate_str", "%bitrate"}, {"%hdr_str", "%hdr"}});
    // Labels first: each value placeholder starts its label's.
    const std::pair<const char*, unsigned> labels[] = {
        {"%track_str", 20200},    {"%codec_str", 20201},      {"%bitrate_str", 20202},
        {"%duration_str", 20203}, {"%resolution_str", 20204}, {"%framerate_str", 20205},
        {"%aspect_str", 20206},   {"%language_str", 20226}};
    // Replacing %codec first would turn "%codec_str:" into something like "H264_str:", and the
    // label would never be found.
    for (const auto& [key, id] : labels)
        Replace(s, key, Escape(text(id)));
    // The label goes together with its colon, or a lone ":" would remain in the cell. Again the
    // longer placeholder has to go first.
    Replace(s, "%hdr_str:", "");
    Replace(s, "%hdr", "");
    Replace(s, "%track", std::to_string(number));
    Replace(s, "%codec", Escape(v.CodecName.empty() ? "-" : v.CodecName));
    Replace(s, "%bitrate", Escape(FormatBitrate(v.Bitrate)));
    Replace(s, "%duration", Escape(Duration(v.Duration)));
    Replace(s, "%resolution",
            Escape(std::to_string(v.Width) + "x" + std::to_string(v.Height) + " " + text(20038)));
    Replace(s, "%framerate", Escape(FormatDoubleUpTo2(v.FrameRate, 3, true) + " " + text(20036)));
    Replace(s, "%aspect", Escape(FormatAspectRatio(v.AspectX, v.AspectY, v.Width, v.Height)));
    return s;
}

// Works like the video version with the same frame; the second row has only two pairs, so its last
// two columns stay empty.
std::string CReportViewEx::AudioTrackMarkup(const TAudioStreamInfo& a, int number,
                                            const std::function<std::string(unsigned)>& text) {
    std::string s = TrackTemplate({{"%frequncy_str", "%frequncy"},
                                   {"%duration_str", "%duration"},
                                   {"%language_str", "%language"}},
                                  {{"%channels_str", "%channels"}, {"%bitrate_str", "%bitrate"}});
    const std::pair<const char*, unsigned> labels[] = {
        {"%track_str", 20220},    {"%codec_str", 20221},    {"%bitrate_str", 20222},
        {"%duration_str", 20223}, {"%frequncy_str", 20224}, {"%channels_str", 20225},
        {"%language_str", 20226}};
    for (const auto& [key, id] : labels)
        Replace(s, key, Escape(text(id)));
    Replace(s, "%track", std::to_string(number));
    Replace(s, "%codec", Escape(a.CodecName.empty() ? "-" : a.CodecName));
    Replace(s, "%bitrate", Escape(FormatBitrate(a.Bitrate)));
    Replace(s, "%duration", Escape(Duration(a.Duration)));
    Replace(s, "%frequncy", Escape(FormatFrequency(a.SampleRate)));
    Replace(s, "%channels", Escape(FormatChannelLayout(a.Channels, a.ChannelMask)));
    // The stream's name fills the language cell, with "-" when it is empty.
    Replace(s, "%language", Escape(a.Name.empty() ? "-" : a.Name));
    return s;
}

// Gives the icon id for a path's extension. Only the part after the last slash is searched, so
// "/a.b/clip" has no extension, and case is ignored: "x.MKV" and "y.mkv" share one icon.
int CReportViewEx::GetExtensionIcon(std::string path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return kIconNoExtension;
    const std::string extension = Lower(name.substr(dot));
    const auto at = std::find(m_Extensions.begin(), m_Extensions.end(), extension);
    // The position in m_Extensions is the icon's offset, so entries may only be appended; sorting
    // or removing them would give existing rows other icons.
    if (at != m_Extensions.end())
        return kFirstExtensionIcon + int(at - m_Extensions.begin());
    // The desktop's type of a file of that name; the disk is never asked.
    const ShellTypeInfo type = GetShellTypeInfo(extension);
    // Nothing is remembered for an extension without an icon, so the next file of that kind asks
    // again.
    if (type.iconSvg.empty())
        return -1;
    m_Extensions.push_back(extension);
    const int icon = kFirstExtensionIcon + int(m_Extensions.size()) - 1;
    GetImageManager()->SetVectorIcon(type.iconSvg, UINT(icon), 16);
    return icon;
}

// Adds a file's record first, then a child record for each stream, video before audio.
// OnDoubleClick counts on that order to tell which stream a child row stands for.
void CReportViewEx::AddFileRow(const FileRowSource& source) {
    auto* record = new wk::ReportRecord;
    if (m_bExpandNew)
        record->SetExpanded(TRUE);
    AddRecord(record);
    auto* item = new CFileRowItem(source.path);
    item->SetIconIndex(GetExtensionIcon(source.path));
    // The raw descriptor pointer is kept for OnDoubleClick, so the descriptor must stay alive as
    // long as the row. It may be null, and the row then has no children.
    item->SetItemData(wk::DWORD_PTR(source.desc));
    if (m_bCheckBoxes) {
        item->hasCheck = true;
        item->checked = source.checked;
        item->onToggle = [this](CFileRowItem& it) {
            // The index is taken from the record at the time of the click, not captured when the
            // row is made.
            if (onCheckChanged && it.GetRecord())
                onCheckChanged(it.GetRecord()->GetIndex(), it.checked);
        };
    }
    record->AddItem(item);
    std::string fileMarkup =
        "<TextBlock Margin='10, 0, 0, 4' FontWeight='Bold'>" + Escape(source.path) + "</TextBlock>";
    const int width = std::max(wk::ScaleX(460), 300);
    // Adds one stream's child row and appends its markup to fileMarkup, so the file's tooltip ends
    // up listing all its tracks.
    auto addTrack = [&](const std::string& caption, const std::string& markup, bool selected) {
        auto* child = new wk::ReportRecord;
        record->GetChilds()->Add(child);
        auto* track = new CTrackRowItem;
        track->SetValue(caption);
        track->SetCaption(PlainPage(markup));
        track->SetIconIndex(selected ? kIconSelectedTrack : kIconTrack);
        track->SetTooltip(GradientPage(markup));
        child->AddItem(track);
        // Each row gets the measured page height plus 4 pixels, as pages differ in height. A page
        // that does not parse gives -1 and the row keeps its default height.
        const int height = MeasurePage(GetPaintManager(), PlainPage(markup), width);
        if (height > 0)
            child->SetRowHeight(height + 4);
        fileMarkup += markup;
    };
    if (const CFileDesc* desc = source.desc) {
        const auto& video = desc->m_MediaInfo.VideoStreams;
        // Streams are counted from 0 and shown from 1: stream 0 is titled as track 1. The selected
        // icon goes to the stream whose index is the descriptor's current one.
        for (std::size_t i = 0; i < video.size(); ++i)
            addTrack("Video Track", VideoTrackMarkup(video[i], int(i) + 1, text),
                     int(i) == desc->m_nCurrentVideoStream);
        const auto& audio = desc->m_MediaInfo.AudioStreams;
        for (std::size_t i = 0; i < audio.size(); ++i)
            addTrack("Audio Track", AudioTrackMarkup(audio[i], int(i) + 1, text),
                     int(i) == desc->m_nCurrentAudioStream);
    }
    // Set only now, because addTrack has been extending this text.
    item->SetTooltip(GradientPage(fileMarkup));
    Populate();
}

void CReportViewEx::ClearFiles() {
    ResetContent();
    Populate();
}

int CReportViewEx::GetFileRowCount() {
    return GetRecords()->GetCount();
}

std::string CReportViewEx::GetFilePath(int index) {
    wk::ReportRecord* record = FileRecord(index);
    return record ? wk::GetReportItemText(record->GetItem(0)) : std::string();
}

// Top-level records are the files, so the index counts files and leaves track rows out. Callers
// with an index from elsewhere test the result for null.
wk::ReportRecord* CReportViewEx::FileRecord(int index) {
    return GetRecords()->GetAt(index);
}

// Marks one file in bold, independent of the row selection, and takes the mark off the file
// before. A negative index or one without a record just clears the mark and leaves m_nHighlighted
// at -1.
void CReportViewEx::HighlightFile(int index) {
    if (index == m_nHighlighted)
        return;
    if (wk::ReportRecord* before = FileRecord(m_nHighlighted))
        if (wk::ReportItem* item = before->GetItem(0))
            item->SetBold(FALSE);
    wk::ReportRecord* now = index >= 0 ? FileRecord(index) : nullptr;
    m_nHighlighted = now ? index : -1;
    if (now) {
        if (wk::ReportItem* item = now->GetItem(0))
            item->SetBold(TRUE);
        EnsureFileVisible(index);
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

void CReportViewEx::EnsureFileVisible(int index) {
    if (wk::ReportRecord* record = FileRecord(index))
        if (wk::ReportRow* row = GetRows()->Find(record))
            EnsureVisible(row);
}

int CReportViewEx::GetSelectedFileIndex() {
    wk::ReportRow* row = GetSelectedRows()->GetAt(0);
    if (!row)
        return -1;
    // A selected track row counts as its file, so climb to the top-level row before reading the
    // index.
    while (row->GetParentRow())
        row = row->GetParentRow();
    wk::ReportRecord* record = row->GetRecord();
    return record ? record->GetIndex() : -1;
}

// A negative index clears the selection. A row that is selected already is left alone, but if one
// of its track rows is selected, the focus moves up to the file row.
void CReportViewEx::SelectFileRow(int index) {
    if (index < 0) {
        GetSelectedRows()->Clear();
        RedrawControl();
        return;
    }
    wk::ReportRecord* record = FileRecord(index);
    wk::ReportRow* row = record ? GetRows()->Find(record) : nullptr;
    if (!row || GetSelectedRows()->Contains(row))
        return;
    SetFocusedRow(row, TRUE);
    RedrawControl();
}

// Without check boxes the answer is false, even though a row's checked flag starts as true.
bool CReportViewEx::IsFileChecked(int index) {
    wk::ReportRecord* record = FileRecord(index);
    auto* item = record ? dynamic_cast<CFileRowItem*>(record->GetItem(0)) : nullptr;
    return item && item->hasCheck && item->checked;
}

// Sets the flag without calling onCheckChanged and without a redraw, unlike a click or
// ChangeChecks.
void CReportViewEx::SetFileChecked(int index, bool checked) {
    wk::ReportRecord* record = FileRecord(index);
    if (auto* item = record ? dynamic_cast<CFileRowItem*>(record->GetItem(0)) : nullptr;
        item && item->hasCheck)
        item->checked = checked;
}

void CReportViewEx::ChangeChecks(int how) {
    for (int i = 0; i < GetFileRowCount(); ++i) {
        auto* item = dynamic_cast<CFileRowItem*>(FileRecord(i)->GetItem(0));
        if (!item || !item->hasCheck)
            continue;
        // 2 inverts, 1 checks, any other value unchecks. The handler is called for each row with a
        // box, also when its state stays the same.
        item->checked = how == 2 ? !item->checked : how == 1;
        if (onCheckChanged)
            onCheckChanged(i, item->checked);
    }
    RedrawControl();
}

void CReportViewEx::ExpandAll(bool expand) {
    for (int i = 0; i < GetFileRowCount(); ++i)
        FileRecord(i)->SetExpanded(expand ? TRUE : FALSE);
    // The rows are rebuilt from the changed records first; OnRowExpanded then picks the column
    // width that suits the new state.
    Populate();
    OnRowExpanded();
}

// ---- the user's actions

void CReportViewEx::OnSelChanged() {
    if (!m_pPanel || !m_pPanel->GetProfiles())
        return;
    // An emptied selection is put back on the panel's current file. When the index already equals
    // the current one nothing happens, which ends the exchange between view and panel after a
    // selection made by the panel.
    const int current = m_pPanel->GetProfiles()->GetSelectedFile();
    const int index = GetSelectedFileIndex();
    if (index == -1)
        SelectFileRow(current);
    else if (index != current)
        m_pPanel->SelectSourceFile(index, true);
}

void CReportViewEx::OnDoubleClick() {
    if (!m_pPanel)
        return;
    wk::ReportRow* row = GetSelectedRows()->GetAt(0);
    if (!row || !row->GetRecord())
        return;
    if (wk::ReportRow* parent = row->GetParentRow()) {
        // A track row: an audio track other than the current one becomes the current one.
        auto* item = parent->GetRecord() ? parent->GetRecord()->GetItem(0) : nullptr;
        const auto* desc = item ? reinterpret_cast<const CFileDesc*>(item->GetItemData()) : nullptr;
        if (!desc)
            return;
        // Child rows are videos first, then audio: with 1 video stream, child 2 is audio stream 2
        // - 1 = 1. Video rows and the current audio stream need no change.
        const int n = row->GetRecord()->GetIndex();
        const int videos = int(desc->m_MediaInfo.VideoStreams.size());
        if (n < videos || n - videos == desc->m_nCurrentAudioStream)
            return;
        // The box is set first, and the panel's handler is then called directly to act on the new
        // choice.
        m_pPanel->GetAudioTrackBox().SetCurSel(n - videos);
        m_pPanel->OnAudioTrackChanged();
        return;
    }
    const int index = row->GetRecord()->GetIndex();
    if (index < 0)
        return;
    // The preview is reset before the file changes and started after it, so playback begins with
    // the file just chosen.
    if (CFilePreview* preview = m_pPanel->GetPreview())
        preview->Reset();
    m_pPanel->SelectSourceFile(index, true);
    if (CFilePreview* preview = m_pPanel->GetPreview())
        preview->PlayPause();
}

void CReportViewEx::OnRightClick(POINT screen) {
    if (!m_pPanel)
        return;
    IConverterPanelOwner* owner = m_pPanel->GetOwner();
    const int index = GetSelectedFileIndex();
    // The clicked file becomes the current source before the menu opens, so that its commands act
    // on the file under the pointer.
    if (index >= 0 && m_pPanel->GetProfiles() &&
        index != m_pPanel->GetProfiles()->GetSelectedFile())
        m_pPanel->SelectSourceFile(index, true);
    auto loaded = LoadConverterMenu(kFileMenu);
    if (!loaded || loaded->GetMenuItemCount() == 0 || !loaded->GetSubMenu(0))
        return;
    wk::Menu menu = *loaded->GetSubMenu(0);
    if (!m_bCheckBoxes)
        for (UINT id : {kCheckAll, kUncheckAll, kInvertChecks})
            menu.DeleteMenu(id, wk::MF_BYCOMMAND);
    // Without an owner none of these removals happen and the menu keeps its add and close
    // commands.
    if (owner && !owner->CanAddFiles())
        menu.DeleteMenu(kAddFiles, wk::MF_BYCOMMAND);
    if (owner && !owner->HasDvdDrives())
        menu.DeleteMenu(kAddDvd, wk::MF_BYCOMMAND);
    if (owner && owner->HasFixedFiles()) {
        menu.DeleteMenu(kCloseFile, wk::MF_BYCOMMAND);
        menu.DeleteMenu(kCloseAll, wk::MF_BYCOMMAND);
    }
    if (owner && owner->IsExportMode()) {
        const std::string caption = text(kEditVideo);
        // Text before a line break is dropped: "A\nB" gives "B", and a caption without a break is
        // used whole.
        const std::size_t cut = caption.find('\n');
        menu.ModifyMenu(kEditVideo, wk::MF_BYCOMMAND | wk::MF_STRING, kEditVideo,
                        cut == std::string::npos ? caption : caption.substr(cut + 1));
    }
    // Separators left next to each other by the deletions go.
    for (int i = menu.GetMenuItemCount() - 1; i >= 0; --i) {
        // Going backwards, a deletion does not move items still to be visited. From command,
        // separator, separator, command the second separator goes and the first stays; a separator
        // at either end goes too, since the item count is read anew each time.
        const bool sep = menu.GetMenuItemID(i) == 0;
        const bool prevSep = i == 0 || menu.GetMenuItemID(i - 1) == 0;
        if (sep && (prevSep || i == menu.GetMenuItemCount() - 1))
            menu.DeleteMenu(UINT(i), wk::MF_BYPOSITION);
    }
    // TPM_RETURNCMD makes the call return the chosen id instead of posting it, and 0 when the menu
    // is dismissed.
    const UINT chosen = UINT(
        menu.TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RETURNCMD, screen.x, screen.y, m_pPanel));
    if (chosen)
        m_pPanel->OnFileMenuCommand(chosen);
}

void CReportViewEx::OnKey(UINT vk) {
    if (!m_pPanel || !m_pPanel->GetProfiles())
        return;
    IConverterPanelOwner* owner = m_pPanel->GetOwner();
    // Delete needs at least one file and an owner, if any, whose files are not fixed; Insert needs
    // an owner that accepts files.
    if (vk == kVkDelete && m_pPanel->GetProfiles()->GetFileCount() > 0 &&
        !(owner && owner->HasFixedFiles()))
        m_pPanel->OnCloseFile();
    else if (vk == kVkInsert && owner && owner->CanAddFiles())
        m_pPanel->OnFileMenuCommand(kAddFiles);
}

void CReportViewEx::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
    // Both keys end here even when OnKey does nothing with them, so the base class does not see
    // them.
    if (vk == kVkDelete || vk == kVkInsert) {
        OnKey(vk);
        return;
    }
    wk::ReportControl::OnKeyDown(vk, repeat, flags);
}

void CReportViewEx::OnRowExpanded() {
    // One expanded file is enough to switch the column to the stored width; with all files
    // collapsed it goes back to filling the view.
    bool any = false;
    for (int i = 0; i < GetFileRowCount(); ++i)
        any = any || FileRecord(i)->IsExpanded();
    if (!m_pNameColumn)
        return;
    if (any) {
        // Automatic sizing goes off before the width is set, as it would otherwise determine the
        // width itself.
        GetReportHeader()->SetAutoColumnSizing(FALSE);
        m_pNameColumn->SetWidth(settings::GetAppParams().ColumnWidth);
    } else {
        GetReportHeader()->SetAutoColumnSizing(TRUE);
    }
    AdjustLayout();
    RedrawControl();
}

void CReportViewEx::OnColumnWidthChanged(int oldWidth, int newWidth) {
    auto& params = settings::GetAppParams();
    // Widths that come from automatic sizing are not the user's choice and are not stored, nor are
    // unchanged or non-positive ones.
    if (GetReportHeader()->IsAutoColumnSizing() || newWidth <= 0 || newWidth == oldWidth ||
        newWidth == params.ColumnWidth)
        return;
    // Keeps the column wide enough to grab again: a drag to 4 is stored as 10.
    params.ColumnWidth = std::max(newWidth, 10);
    base::SaveAppSetting(nullptr, &params.ColumnWidth, -1);
}

} // namespace qc::ui
