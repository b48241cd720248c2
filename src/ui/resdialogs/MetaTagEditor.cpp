/*
 * Shows metadata in a property grid inside a child window, either the editable tags of a project
 * or the properties of one library resource. SetProjectTags and SetResource pick the mode, replace
 * the held data, clear m_bChanged and end in FillGrid, which discards the old rows and builds new
 * ones. Grid edits arrive through OnGridNotify and OnGridChange, which write them to m_Tags in
 * project mode, or to m_strTitle and m_MediaInfo in resource mode, and set m_bChanged. The
 * optional combo and check box above the grid write to m_Tags as well, but only once project tags
 * are loaded.
 */
#include "ui/resdialogs/MetaTagEditor.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "base/timecode/TimeCode.h"
#include "base/valueformat/ValueFormat.h"
#include "model/library/ResourceInfo.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/win/Text.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/propertygrid/PropertyGridEx.h"
#include "ui/resdialogs/DialogSupport.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

// The date row's toggle carries the first key while useProjectDate is set and the second while it
// is not. OnGridChange hands both to the click reader in this same order, so the two places must
// agree.
constexpr const char* kSaveProjectDateKey = "Project.SavePrjDate";
constexpr const char* kSaveCurrentDateKey = "Project.SaveCurDate";
// Shared by the ISRC and thumbnail toggles, which keep one key in both states. OnGridChange tells
// the two apart by the row it passes, not by the key.
constexpr const char* kSaveFieldKey = "Project.SaveMetaField";
constexpr int kBrowseIcon = 114;
// Added below the option controls when the grid is placed, giving a grid top of 52 + 2 = 54.
constexpr int kLineHeight = 2;

// Without a newline, find returns npos and substr then yields the whole text.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Keeps only the first line of the string, so a text with further lines still fits a grid label or
// a unit suffix.
std::string Str(int id, const char* english) {
    return FirstLine(base::CLanguageManager::Instance().GetStringById(std::uint32_t(id), english));
}

std::string Key(const char* key, const char* english) {
    return base::CLanguageManager::Instance().GetStringByKey(key, english);
}

// Splits epoch seconds into local calendar fields. The result is a default GridDate when the
// conversion fails or when the fields do not lead back to the same seconds.
GridDate DateOf(std::int64_t seconds) {
    GridDate date;
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return date;
    date.valid = true;
    // The tm year counts from 1900 and its month from 0, so 124 and 0 become 2024 and 1.
    date.year = tm.tm_year + 1900;
    date.month = tm.tm_mon + 1;
    date.day = tm.tm_mday;
    date.hour = tm.tm_hour;
    date.minute = tm.tm_min;
    date.second = tm.tm_sec;
    // A date the item cannot give back as the same seconds shows no date.
    const std::optional<std::int64_t> back = GridDateSeconds(date);
    // A fresh GridDate is returned because valid is already set in date. In the hour that repeats
    // when daylight saving ends, two different inputs give the same fields, so at most one of them
    // can pass this test.
    if (!back || *back != seconds)
        return GridDate{};
    return date;
}

// The result is a strftime pattern, which FormatCreationTime extends with a time. Month/day/year
// is used when there are no settings or their pattern is empty.
std::string DateFormat() {
    const settings::CAppSettings* app = settings::GetAppSettingsPointer();
    return app && !app->m_DateFormat.empty() ? app->m_DateFormat : std::string("%m/%d/%Y");
}

// When settings exist their texts are used even if empty; the English words serve only when there
// is no settings object.
std::string YesNo(bool yes) {
    const settings::CAppSettings* app = settings::GetAppSettingsPointer();
    if (app)
        return yes ? app->m_YesText : app->m_NoText;
    return yes ? "Yes" : "No";
}

// The resource list's column name of a command of menu 225.
std::string Column(UINT command, const char* english) {
    return GetMenuItemCaption(225, command, 0, english);
}

} // namespace

// Turns a numeric colour code into a label, with kind choosing the table: 0 primaries, 1 transfer,
// 2 space, 3 range, anything else chroma location. For kind 0, code 9 gives "BT2020", code 2 hits
// an empty slot and gives Unspecified, and code 3 gives Reserved.
std::string ColorCodeLabel(int kind, int code) {
    // The position in each table is the code itself, so the nullptr gaps must stay; dropping one
    // would shift the labels after it. This table covers codes 0 to 12.
    static const char* const primaries[] = {
        nullptr,      "BT709", nullptr,  nullptr,       "BT470M",    "BT470BG",  "SMPTE 170M",
        "SMPTE 240M", "FILM",  "BT2020", "SMPTE 428-1", "SMPTE 431", "SMPTE 432"};
    // Covers codes 0 to 18; code 16, for example, is "SMPTE 2084".
    static const char* const transfer[] = {
        nullptr,     "BT709",         nullptr,       nullptr,         "GAMMA 22",
        "GAMMA 28",  "SMPTE 170M",    "SMPTE 240M",  "LINEAR",        "LOG",
        "LOG SQRT",  "IEC 61966-2-4", "BT1361 ECG",  "IEC 61966-2-1", "BT2020 10",
        "BT2020 12", "SMPTE 2084",    "SMPTE 428-1", "ARIB STD-B67"};
    // Unlike the other tables, this one has a real name at code 0.
    static const char* const space[] = {"RGB",
                                        "BT709",
                                        nullptr,
                                        nullptr,
                                        "FCC",
                                        "BT470BG",
                                        "SMPTE 170M",
                                        "SMPTE 240M",
                                        "YCGCO",
                                        "BT2020 NCL",
                                        "BT2020 CL",
                                        "SMPTE 2085",
                                        "CHROMA DERIVED NCL",
                                        "CHROMA DERIVED CL",
                                        "ICTCP"};
    static const char* const range[] = {nullptr, "MPEG", "JPEG"};
    static const char* const chroma[] = {nullptr, "Left",        "Center", "Top-left",
                                         "Top",   "Bottom-Left", "Bottom"};
    const std::string reserved = Key("HDR.Reserved", "Reserved");
    const std::string unspecified = Key("HDR.Unspecified", "Unspecified");
    // The range test comes before the lookup, so negative or too large codes never index the
    // table. Codes 0 and 3 read as reserved only if the caller asks for it; other codes without a
    // name read as unspecified.
    auto pick = [&](const char* const* table, int count, bool reservedCodes) -> std::string {
        if (code >= 0 && code < count && table[code])
            return table[code];
        if (reservedCodes && (code == 0 || code == 3))
            return reserved;
        return unspecified;
    };
    switch (kind) {
    case 0:
        // Code 22 lies well past the 13 entries of the table, so it is matched by itself instead
        // of padding the table with empty slots.
        if (code == 22)
            return "EBU 3213";
        return pick(primaries, int(std::size(primaries)), true);
    case 1:
        return pick(transfer, int(std::size(transfer)), true);
    case 2:
        // Code 0 is "RGB" here, which leaves 3 as the one reserved code; it is caught before pick,
        // which would call it unspecified.
        if (code == 3)
            return reserved;
        return pick(space, int(std::size(space)), false);
    case 3:
        // With reserved codes off, code 0 reads as unspecified for the range, and likewise for the
        // chroma location below.
        return pick(range, int(std::size(range)), false);
    default:
        return pick(chroma, int(std::size(chroma)), false);
    }
}

// Searches a list of pairs because the codes are sparse; their order does not matter, as no code
// occurs twice. An unknown code gives an empty string, which FillMediaInfoRows then shows as a
// container row without a value.
std::string ContainerName(std::int32_t type) {
    static const std::pair<std::int32_t, const char*> names[] = {
        {1, "WAV"},         {2, "MP3"},    {3, "AIFF"},  {4, "AC3"},   {5, "DTS"},    {6, "AAC"},
        {7, "AMR"},         {8, "ADTS"},   {9, "CDDA"},  {10, "VOC"},  {11, "AU"},    {12, "FLAC"},
        {100, "AVI"},       {101, "OGG"},  {102, "DV"},  {103, "RM"},  {104, "MTV"},  {105, "AMV"},
        {106, "MKV"},       {107, "WEBM"}, {110, "MPG"}, {111, "VCD"}, {112, "DVD"},  {113, "TS"},
        {120, "MOV"},       {121, "MP4"},  {122, "PSP"}, {123, "3GP"}, {124, "3GPP"}, {125, "MP4"},
        {126, "IPOD"},      {142, "BRAW"}, {130, "WM"},  {140, "SWF"}, {141, "FLV"},  {150, "GIF"},
        {151, "ANIMATION"}, {152, "APNG"}, {153, "MXF"}};
    for (const auto& [code, name] : names)
        if (code == type)
            return name;
    return {};
}

// Rewrites a media file's time text as local time in the given pattern. If parsing, conversion or
// formatting fails, the text comes back unchanged, so the row still shows what the file holds.
std::string FormatCreationTime(const std::string& text, const std::string& dateFormat) {
    std::int64_t us = 0;
    if (!media::ff::ParseTimeText(text, &us))
        return text;
    // The parsed value is in microseconds and the division drops the fraction: 1700000000500000
    // becomes 1700000000 seconds.
    const std::time_t seconds = std::time_t(us / 1000000);
    std::tm tm{};
    if (!localtime_r(&seconds, &tm))
        return text;
    char buffer[128];
    const std::string format = dateFormat + " %T";
    // strftime returns 0 when the result and its terminator do not fit in the buffer, whose
    // contents are then unspecified. The appended time keeps the pattern from ever being empty, so
    // 0 cannot mean a valid empty result.
    if (!std::strftime(buffer, sizeof buffer, format.c_str(), &tm))
        return text;
    return buffer;
}

// ---- the page --------------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CMetaTagEditor, wk::Wnd)
WK_ON_MESSAGE(wk::XTPWM_PROPERTYGRID_NOTIFY, OnGridNotify)
WK_ON_WM_SIZE()
WK_ON_CBN_SELCHANGE(kExportCombo, OnExportChoice)
WK_ON_BN_CLICKED(kIncludeMarkers, OnIncludeMarkers)
WK_END_MESSAGE_MAP()

CMetaTagEditor::CMetaTagEditor() = default;

// Lets go of the rows in m_Rows first, then destroys the grid before its parent window. The handle
// tests cover an object whose Create was never called or failed.
CMetaTagEditor::~CMetaTagEditor() {
    m_Rows.clear();
    if (m_Grid.GetSafeHwnd())
        m_Grid.DestroyWindow();
    if (GetSafeHwnd())
        DestroyWindow();
}

// Builds the window, the option controls if m_bShowExportOptions is set, and then the grid. That
// flag must be set beforehand, as it is read only here. Returns FALSE if the window or the grid
// cannot be created.
BOOL CMetaTagEditor::Create(wk::Wnd* parent, const RECT& where, UINT id) {
    if (!wk::Wnd::CreateEx(0, "CMetaTagEditor", "", wk::WS_CHILD | wk::WS_VISIBLE, where, parent,
                           id))
        return FALSE;
    RECT client{};
    GetClientRect(&client);
    // Keeps the controls from getting a negative width in a narrow parent: at 240 the combo still
    // spans 112 to 236.
    client.right = std::max<LONG>(client.right, 240);
    m_nGridTop = 0;
    if (m_bShowExportOptions) {
        m_Label.Create(Key("MetaInfo.ExportOptions", "Export options:"),
                       wk::WS_CHILD | wk::WS_VISIBLE, RECT{4, 6, 110, 22}, this, kExportLabel);
        m_Combo.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::CBS_DROPDOWNLIST,
                       RECT{112, 2, client.right - 4, 26}, this, kExportCombo);
        // The order of these four strings fixes the meaning of indexes 0 to 3, which
        // OnExportChoice stores directly as xmpExportMode. Reordering them would change what saved
        // values select.
        for (const char* k : {"MetaInfo.ExportXMP1", "MetaInfo.ExportXMP2", "MetaInfo.ExportXMP3",
                              "MetaInfo.ExportXMP4"})
            m_Combo.AddString(Key(k, k));
        // An auto check box flips its own state before it reports the click, so OnIncludeMarkers
        // only has to read it.
        m_Markers.Create(Key("MetaInfo.IncludeMarkers", "Include markers"),
                         wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::BS_AUTOCHECKBOX,
                         RECT{4, 30, client.right - 4, 48}, this, kIncludeMarkers);
        m_nGridTop = 52 + kLineHeight;
        // SetReadOnly skips controls that do not exist yet, so a state set before Create has to be
        // applied here.
        m_Label.EnableWindow(!m_bReadOnly);
        m_Combo.EnableWindow(!m_bReadOnly);
        m_Markers.EnableWindow(!m_bReadOnly);
    }
    if (!m_Grid.Create(RECT{0, m_nGridTop, client.right, client.bottom}, this, kGridId))
        return FALSE;
    m_Grid.ShowHelp(false);
    // Tags or a resource set before Create were stored without rows, since FillGrid does nothing
    // while there is no grid. This call shows them.
    FillGrid();
    return TRUE;
}

// Fits the controls to the client width. Size messages can arrive while the window is still being
// created, hence the early return without a grid. The label keeps its fixed place.
void CMetaTagEditor::Layout() {
    if (!m_Grid.GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    if (m_Combo.GetSafeHwnd())
        m_Combo.MoveWindow(RECT{112, 2, std::max<LONG>(232, client.right - 4), 26});
    if (m_Markers.GetSafeHwnd())
        m_Markers.MoveWindow(RECT{4, 30, std::max<LONG>(232, client.right - 4), 48});
    // The bottom is never above the top: a client height of 30 with a grid top of 54 gives a grid
    // of height zero.
    m_Grid.MoveWindow(RECT{0, m_nGridTop, client.right, std::max<LONG>(m_nGridTop, client.bottom)});
}

void CMetaTagEditor::OnSize(UINT, int, int) {
    Layout();
}

// Rows receive their read-only state as they are built, so an existing grid is filled again. Edits
// already taken over by OnGridChange survive, because the rows are rebuilt from the stored fields.
void CMetaTagEditor::SetReadOnly(bool readOnly) {
    m_bReadOnly = readOnly;
    for (wk::Wnd* w : {static_cast<wk::Wnd*>(&m_Label), static_cast<wk::Wnd*>(&m_Combo),
                       static_cast<wk::Wnd*>(&m_Markers)})
        if (w->GetSafeHwnd())
            w->EnableWindow(!readOnly);
    if (m_Grid.GetSafeHwnd())
        FillGrid();
}

// Switches to project mode and drops any resource and its media info. m_bProjectMode and m_bLoaded
// must both be set before edits or option changes are accepted.
void CMetaTagEditor::SetProjectTags(const xmp::ProjectMetaTags& tags) {
    m_bChanged = false;
    m_bHasMediaInfo = false;
    m_MediaInfo.Info = TMediaInfo{};
    m_Resource.Reset();
    m_bProjectMode = true;
    m_Tags = tags;
    m_bLoaded = true;
    // A stored mode outside 0 to 3 selects the nearest entry, so 7 selects the last one. m_Tags
    // keeps the 7 until the user makes a choice.
    if (m_Combo.GetSafeHwnd())
        m_Combo.SetCurSel(std::clamp(m_Tags.xmpExportMode, 0, 3));
    if (m_Markers.GetSafeHwnd())
        m_Markers.SetCheck(m_Tags.includeMarkers ? 1 : 0);
    FillGrid();
}

// Switches to resource mode and discards the project tags. With resetTitle false, a title given
// through SetTitle is kept. A null resource is allowed and leaves the grid empty.
void CMetaTagEditor::SetResource(ResourceObjectRef resource, bool resetTitle) {
    m_bChanged = false;
    m_bHasMediaInfo = false;
    m_MediaInfo.Info = TMediaInfo{};
    m_Tags = xmp::ProjectMetaTags();
    m_bProjectMode = false;
    m_bLoaded = false;
    if (resetTitle)
        m_strTitle.clear();
    m_Resource = std::move(resource);
    if (m_Resource) {
        // Only the last extension is removed: "clip.take2.mov" gives the title "clip.take2".
        if (resetTitle)
            m_strTitle = std::filesystem::path(m_Resource->m_strFileName).stem().string();
        m_MediaInfo.Assign(m_Resource->GetMediaInfo());
        // Decides whether FillResourceRows adds the per-track rows at all.
        m_bHasMediaInfo = m_Resource->HasMediaInfo();
    }
    FillGrid();
}

void CMetaTagEditor::Fill(CResourceObject* resource, bool titleFromFileName) {
    SetResource(ResourceObjectRef(resource), titleFromFileName);
}

// Leaves m_bChanged alone, since this is not a user edit. If there is no title row yet,
// FillResourceRows takes the stored text when it builds one.
void CMetaTagEditor::SetTitle(const std::string& title) {
    m_strTitle = title;
    if (m_Title)
        m_Title->SetValue(title);
}

// Has no effect outside project mode. The comparison must precede the assignment, or a new title
// would never count as a change.
void CMetaTagEditor::SetThumbnailTitle(const std::string& title) {
    if (!m_bProjectMode)
        return;
    if (title != m_Tags.thumbnailTitle)
        m_bChanged = true;
    m_Tags.thumbnailTitle = title;
    if (m_Thumbnail)
        m_Thumbnail->SetValue(title);
}

// Rebuilds the whole grid from the stored data for the current mode. With neither project tags nor
// a resource it ends up empty.
void CMetaTagEditor::FillGrid() {
    if (!m_Grid.GetSafeHwnd())
        return;
    wk::PGUpdateContext context;
    // Every path from here reaches EndUpdate at the bottom; an early return added in between would
    // leave the update open.
    m_Grid.BeginUpdate(context);
    m_Grid.ResetContent();
    // Refs must not outlive the rows just removed, because OnGridChange and the title setters act
    // on whatever they hold. Each mode fills only its own refs afterwards, so the others stay
    // empty.
    for (GridItemRef* r : {&m_Title, &m_Author, &m_Publisher, &m_Copyright, &m_Date, &m_Description,
                           &m_Keywords, &m_Identifier, &m_Isrc, &m_Thumbnail, &m_Angle, &m_Camera})
        r->Reset();
    m_Rows.clear();
    if (m_bProjectMode || m_Resource) {
        std::string caption;
        if (m_bProjectMode)
            caption = Key("MetaInfo.ProjectRes", "Project");
        else {
            static const char* const kinds[] = {"MetaInfo.ImageRes",    "MetaInfo.AudioRes",
                                                "MetaInfo.VideoRes",    "MetaInfo.AnimationRes",
                                                "MetaInfo.MoveMapRes",  "MetaInfo.LUTRes",
                                                "MetaInfo.MulticamRes", "MetaInfo.TelemetryRes"};
            // The object type indexes the list above: 0 is an image, 7 telemetry. Negative types
            // and those from 8 up get the unknown caption.
            const int kind = m_Resource->GetObjectType();
            const char* key =
                kind >= 0 && kind < int(std::size(kinds)) ? kinds[kind] : "MetaInfo.UnknownRes";
            caption =
                text::Format("%s #%d", Key(key, "Resource").c_str(), m_Resource->GetObjectID());
        }
        if (IGridItem* category = m_Grid.AddGridCategory(caption)) {
            category->Expand();
            if (m_bProjectMode)
                FillProjectRows(category);
            else
                FillResourceRows(category);
        }
    }
    m_Grid.EndUpdate(context);
}

// Adds the project rows below the category. Editable rows go through AddKeptGridRow into a named
// ref, which OnGridChange later reads back; purely informative rows are held in m_Rows.
void CMetaTagEditor::FillProjectRows(IGridItem* cat) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory)
        return;
    const xmp::ProjectMetaTags& t = m_Tags;
    // Puts a new row into m_Rows, where it stays until the next FillGrid, and passes null through
    // so callers can test the result.
    auto keep = [&](IGridItem* row) -> IGridItem* {
        if (row)
            m_Rows.push_back(GridItemRef::Adopt(row));
        return row;
    };
    // Makes one editable row, labelled either by a numeric id or, for callers that pass id 0, by a
    // key. The result may be null, so callers test it before adding buttons.
    auto text = [&](GridItemRef& ref, const std::string& english, const std::string& value, int id,
                    const char* key) {
        IGridItem* row = AddKeptGridRow(cat, factory->CreateItem(english, value), id, ref);
        if (row && key)
            SetGridItemTextsByKey(row, key);
        if (row)
            row->SetReadOnly(m_bReadOnly);
        return row;
    };
    // Left out for an empty path, and read-only whatever m_bReadOnly says.
    if (!t.filePath.empty())
        if (IGridItem* row = keep(factory->CreateItem("File path", t.filePath))) {
            cat->AddChildItem(row);
            SetGridItemTextsByKey(row, "Common.FilePath");
            row->SetReadOnly(true);
        }
    text(m_Title, "Title", t.title, 26001, nullptr);
    text(m_Author, "Author", t.author, 26010, nullptr);
    text(m_Publisher, "Publisher", t.publisher, 26011, nullptr);
    text(m_Copyright, "Copyright", t.copyright, 26012, nullptr);
    // A creation time that DateOf cannot represent leaves the date blank. The toggle's key must
    // match the state of useProjectDate, as OnGridChange expects this pair.
    if (IGridItem* row = AddKeptGridRow(
            cat, factory->CreateDateItem("Creation date", DateOf(t.creationTime)), 26013, m_Date)) {
        AddItemToggleButton(row, t.useProjectDate,
                            t.useProjectDate ? kSaveProjectDateKey : kSaveCurrentDateKey);
        row->SetReadOnly(m_bReadOnly);
    }
    text(m_Description, "Description", t.description, 26009, nullptr);
    text(m_Keywords, "Keywords", t.keywords, 0, "MetaInfo.Keywords");
    text(m_Identifier, "Identifier", t.identifiers, 0, "MetaInfo.Identifier");
    if (IGridItem* row = text(m_Isrc, "ISRC", t.isrc, 0, "MetaInfo.ISRC"))
        AddItemToggleButton(row, t.isrcFlag, kSaveFieldKey);
    if (IGridItem* row =
            text(m_Thumbnail, "Thumbnail", t.thumbnailTitle, 0, "MetaInfo.Thumbnail")) {
        AddItemToggleButton(row, t.includeThumbnail, kSaveFieldKey);
        // A click on this button comes back with kThumbnailButton as the notice's kind, which is
        // how OnGridChange tells it from the row's toggle.
        if (IGridInplaceButton* b =
                AddItemInplaceButtonOn(row, kThumbnailButton, 20110, kBrowseIcon))
            b->SetEnabled(!m_bReadOnly);
    }
    // Makes an expanded heading row with no value, under which info places the details of a track.
    auto sub = [&](const std::string& caption) {
        IGridItem* row = keep(factory->CreateItem(caption, ""));
        if (row) {
            cat->AddChildItem(row);
            row->SetReadOnly(true);
            row->Expand();
        }
        return row;
    };
    auto info = [&](IGridItem* parent, int id, const char* english, const std::string& value) {
        if (!parent)
            return;
        if (IGridItem* row = keep(factory->CreateItem(english, value))) {
            parent->AddChildItem(row);
            SetGridItemTextsById(row, id);
            row->SetReadOnly(true);
        }
    };
    // A project shows exactly one video track, and one audio track only when it has channels, so
    // the track number is fixed at 1.
    if (IGridItem* video = sub(text::Format("%s %d", Str(20200, "Video track").c_str(), 1))) {
        info(video, 20204, "Resolution",
             text::Format("%dx%d %s", t.width, t.height, Str(20038, "pixels").c_str()));
        info(video, 20045, "Framerate",
             FormatDoubleUpTo2(t.frameRate, 2, true) + " " + Str(20036, "fps"));
    }
    if (t.channels > 0)
        if (IGridItem* audio = sub(text::Format("%s %d", Str(20220, "Audio track").c_str(), 1))) {
            info(audio, 20224, "Frequency",
                 text::Format("%d %s", int(t.sampleRate), Str(20037, "Hz").c_str()));
            info(audio, 20225, "Channels", text::Format("%d", t.channels));
        }
}

// Adds the resource's rows. The title is editable unless m_bReadOnly is set; the summary rows that
// follow are always read-only. Optional values get a row only when FillResourceInfo supplied them.
void CMetaTagEditor::FillResourceRows(IGridItem* cat) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory || !m_Resource)
        return;
    const qc::library::ResourceInfo ri = qc::library::FillResourceInfo(*m_Resource);
    const int kind = m_Resource->GetObjectType();
    const bool video = kind == kResourceVideo, sound = kind == kResourceAudio;
    auto row = [&](UINT command, const char* english, const std::string& value) -> IGridItem* {
        IGridItem* r = factory->CreateItem(Column(command, english), value);
        if (!r)
            return nullptr;
        m_Rows.push_back(GridItemRef::Adopt(r));
        cat->AddChildItem(r);
        r->SetReadOnly(true);
        return r;
    };
    if (IGridItem* title =
            AddKeptGridRow(cat, factory->CreateItem(Column(3, "Title"), m_strTitle), 0, m_Title))
        title->SetReadOnly(m_bReadOnly);
    // A rate of zero or below means none was set, and the duration is then formatted at 30 frames
    // per second.
    const TimeCodeFormat format = m_dTimeCodeRate > 0 ? MakeTimeCodeFormatForRate(m_dTimeCodeRate)
                                                      : MakeTimeCodeFormatForRate(30.0);
    if (ri.duration)
        row(4, "Duration", FormatTimeCodeMs(format, *ri.duration, true));
    if (ri.transparency)
        if (IGridBoolItem* b =
                factory->CreateBoolItem(Column(5, "Transparency"), *ri.transparency, nullptr)) {
            m_Rows.push_back(GridItemRef::Adopt(b));
            cat->AddChildItem(b);
            AddBoolItemButtons(b, false);
            b->SetReadOnly(true);
        }
    // Bytes are divided by 1024 * 1024, so 5242880 bytes show as 5.
    if (ri.size)
        row(6, "File size",
            FormatDouble(double(*ri.size) / 1048576.0, 3, true) + " " + Str(20032, "Mb"));
    if (!m_Resource->m_strSourceFile.empty())
        row(7, "File name", m_Resource->m_strSourceFile);
    // A video's codec, resolution, frame rate and bitrate are listed per track by
    // FillMediaInfoRows, so this summary is for other kinds.
    if (!video) {
        if (!ri.format.empty())
            row(8, "Video codec", ri.format);
        if (ri.frameSize)
            row(9, "Resolution", text::Format("%ix%i", ri.frameSize->first, ri.frameSize->second));
        if (ri.frameRate)
            row(10, "Framerate", FormatDouble(*ri.frameRate, 3, true) + " " + Str(20036, "fps"));
        if (ri.videoBitrate)
            row(11, "Video bitrate", std::to_string(*ri.videoBitrate) + " " + Str(20035, "kbps"));
    }
    // The same holds for sound, whose audio details also come from the per-track rows.
    if (!video && !sound) {
        if (!ri.audioFormat.empty())
            row(12, "Audio codec", ri.audioFormat);
        if (ri.audioFrequency)
            row(13, "Frequency", std::to_string(*ri.audioFrequency) + " " + Str(20037, "Hz"));
        if (ri.audioChannels)
            row(14, "Channels", std::to_string(*ri.audioChannels));
        if (ri.audioBitrate)
            row(15, "Audio bitrate", std::to_string(*ri.audioBitrate) + " " + Str(20035, "kbps"));
    }
    if (m_bHasMediaInfo && (video || sound))
        FillMediaInfoRows(cat);
}

// Adds container, track and camera details for video and audio resources. It relies on
// FillResourceRows having checked the factory, and does not test it again.
void CMetaTagEditor::FillMediaInfoRows(IGridItem* cat) {
    IGridItemFactory* factory = GetGridItemFactory();
    const TMediaInfo& mi = m_MediaInfo.Info;
    // Accepts plain, bool and enum items alike, holds the row in m_Rows and makes it read-only. A
    // null item is passed back as null.
    auto add = [&](IGridItem* parent, IGridItem* r) -> IGridItem* {
        if (!r)
            return nullptr;
        m_Rows.push_back(GridItemRef::Adopt(r));
        parent->AddChildItem(r);
        r->SetReadOnly(true);
        return r;
    };
    auto byId = [&](IGridItem* parent, int id, const char* english, const std::string& value) {
        if (IGridItem* r = add(parent, factory->CreateItem(english, value)))
            SetGridItemTextsById(r, id);
    };
    auto byKey = [&](IGridItem* parent, const char* key, const char* english,
                     const std::string& value) {
        if (IGridItem* r = add(parent, factory->CreateItem(english, value)))
            SetGridItemTextsByKey(r, key);
    };
    // Container type 0 gets no row.
    if (mi.ContainerType != 0)
        byId(cat, 27449, "Container", ContainerName(mi.ContainerType));
    const std::string kbps = Str(20035, "kbps");
    int number = 0;
    for (const TVideoStreamInfo& v : mi.VideoStreams) {
        IGridItem* s = add(
            cat,
            factory->CreateItem(text::Format("%s %d", Str(20200, "Video track").c_str(), ++number),
                                v.CodecName));
        if (!s)
            continue;
        s->Expand();
        // The code is stored with its first character in the lowest byte: 0x34363248 reads as
        // "H264". A first byte below 32, which includes a zero code, means there is nothing to
        // print and no row.
        if ((v.fccHandler & 0xFF) >= 32) {
            std::string fcc;
            for (int i = 0; i < 4; ++i) {
                const char c = char((v.fccHandler >> (8 * i)) & 0xFF);
                // Compared as unsigned, because bytes from 128 up would be negative where char is
                // signed and would end the text too early.
                if (static_cast<unsigned char>(c) < 32)
                    break;
                fcc += c;
            }
            byId(s, 20057, "Handler", fcc);
        }
        byId(s, 20204, "Resolution",
             text::Format("%dx%d %s", v.Width, v.Height, Str(20038, "pixels").c_str()));
        // A dash stands in when either part is below 1, as such a ratio means nothing.
        byId(s, 20206, "Aspect",
             v.AspectX < 1 || v.AspectY < 1 ? std::string("-")
                                            : text::Format("%d:%d", v.AspectX, v.AspectY));
        byId(s, 20045, "Framerate",
             FormatDoubleUpTo2(v.FrameRate, 2, true) + " " + Str(20036, "fps"));
        byId(s, 20042, "Bitrate", text::Format("%d %s", int(v.Bitrate / 1000), kbps.c_str()));
        byId(s, 20041, "Duration", FormatDurationFromDouble(v.Duration));
        if (IGridBoolItem* b =
                factory->CreateBoolItem(Column(5, "Transparency"), v.HasTransparent != 0, nullptr))
            if (add(s, b))
                AddBoolItemButtons(b, false);
        const struct {
            const char* key;
            const char* english;
            // The kind numbers must match the cases in ColorCodeLabel.
            int kind, code;
        } colours[] = {
            {"HDR.ColorPrimaries", "Color primaries", 0, v.ColorPrimaries},
            {"HDR.ColorTrc", "Color transfer characteristic", 1, v.TransferCharacteristic},
            {"HDR.ColorSpace", "Color space", 2, v.ColorSpace},
            {"HDR.ColorRange", "Color range", 3, v.ColorRange},
            {"HDR.ChromaSampleLoc", "Chroma sample location", 4, v.ChromaSampleLocation}};
        for (const auto& c : colours)
            if (IGridEnumItem* e = factory->CreateEnumItem(Key(c.key, c.english), c.code)) {
                // The item gets a single choice, the current code with its label, which is enough
                // because add makes the row read-only.
                e->AddConstraint(ColorCodeLabel(c.kind, c.code), c.code);
                e->SetEnum(c.code);
                if (add(s, e))
                    SetGridItemTextsByKey(e, c.key);
            }
        {
            const TCameraMetaInfo& m = v.MetaInfo.get();
            // The value members refer to strings in m and are not copies, so this array must stay
            // within the block.
            const struct {
                const char* key;
                const char* english;
                const std::string& value;
            } camera[] = {{"MetaInfo.TimeCode", "Time code", m.TimeCode},
                          {"MetaInfo.CameraNumber", "Camera number", m.CameraNumber},
                          {"MetaInfo.ReelName", "Reel name", m.ReelName},
                          {"MetaInfo.Scene", "Scene", m.Scene},
                          {"MetaInfo.Shot", "Shot", m.Shot},
                          {"MetaInfo.Take", "Take", m.Take}};
            for (const auto& c : camera)
                if (!c.value.empty())
                    byKey(s, c.key, c.english, c.value);
            // A separate flag tells whether the mark is known, so a known "no" is shown while an
            // unknown one gets no row.
            if (m.GoodTakeKnown)
                byKey(s, "MetaInfo.GoodTake", "Good take", YesNo(m.GoodTake));
        }
    }
    // Audio tracks are numbered from 1 again.
    number = 0;
    for (const TAudioStreamInfo& a : mi.AudioStreams) {
        IGridItem* s = add(
            cat,
            factory->CreateItem(text::Format("%s %d", Str(20220, "Audio track").c_str(), ++number),
                                a.CodecName));
        if (!s)
            continue;
        s->Expand();
        byId(s, 20224, "Frequency", text::Format("%d %s", a.SampleRate, Str(20037, "Hz").c_str()));
        byId(s, 20225, "Channels", text::Format("%d", a.Channels));
        byId(s, 20042, "Bitrate", text::Format("%d %s", a.Bitrate / 1000, kbps.c_str()));
        byId(s, 20041, "Duration", FormatDurationFromDouble(a.Duration));
        if (!a.Name.empty())
            byId(s, 20226, "Language", a.Name);
    }
    if (!mi.CreationTime.empty())
        byId(cat, 21230, "Creation time", FormatCreationTime(mi.CreationTime, DateFormat()));
    // Angle and camera are added even when empty so that the user can fill them in. They are kept
    // in refs because OnGridChange reads them back into m_MediaInfo.
    if (IGridItem* r = AddKeptGridRow(cat, factory->CreateItem("Angle", mi.Angle), 0, m_Angle)) {
        SetGridItemTextsByKey(r, "MetaInfo.Angle");
        r->SetReadOnly(m_bReadOnly);
    }
    if (IGridItem* r = AddKeptGridRow(cat, factory->CreateItem("Camera", mi.Camera), 0, m_Camera)) {
        SetGridItemTextsByKey(r, "MetaInfo.Camera");
        r->SetReadOnly(m_bReadOnly);
    }
    byKey(cat, "MetaInfo.ISRC", "ISRC", mi.ISRC);
}

// Only value changes and button presses are passed on; other grid notifications are ignored.
LRESULT CMetaTagEditor::OnGridNotify(WPARAM code, LPARAM l) {
    if (code != wk::XTP_PGN_ITEMVALUE_CHANGED && code != wk::XTP_PGN_INPLACEBUTTONDOWN)
        return 0;
    OnGridChange(MakePropertyChangeNotice(&m_Grid, code, l));
    return 0;
}

// Carries a grid edit into the stored data and sets m_bChanged when something changed. The notice
// is copied because the reading helpers take a non-const pointer to it.
void CMetaTagEditor::OnGridChange(const PropertyChangeNotice& given) {
    PropertyChangeNotice notice = given;
    if (m_bProjectMode) {
        if (!m_bLoaded)
            return;
        xmp::ProjectMetaTags& t = m_Tags;
        // Pairs each text row with its field by reference, so a changed value lands directly in
        // m_Tags. A new editable text row needs an entry here, or its edits are lost at the next
        // FillGrid.
        const struct {
            GridItemRef& ref;
            std::string& field;
        } texts[] = {{m_Title, t.title},
                     {m_Author, t.author},
                     {m_Publisher, t.publisher},
                     {m_Copyright, t.copyright},
                     {m_Description, t.description},
                     {m_Keywords, t.keywords},
                     {m_Identifier, t.identifiers},
                     {m_Isrc, t.isrc},
                     {m_Thumbnail, t.thumbnailTitle}};
        for (const auto& e : texts)
            if (ReadChangedStringItem(e.ref.Get(), e.field, &notice))
                m_bChanged = true;
        if (ReadClickedBoolButton(m_Date.Get(), t.useProjectDate, &notice, kSaveProjectDateKey,
                                  kSaveCurrentDateKey))
            m_bChanged = true;
        if (ReadClickedBoolButton(m_Isrc.Get(), t.isrcFlag, &notice, kSaveFieldKey, kSaveFieldKey))
            m_bChanged = true;
        if (ReadClickedBoolButton(m_Thumbnail.Get(), t.includeThumbnail, &notice, kSaveFieldKey,
                                  kSaveFieldKey))
            m_bChanged = true;
        // Button presses are excluded, so a click on the date row's toggle does not also read the
        // date.
        if (!notice.button && ReadChangedDateItem(m_Date.Get(), t.creationTime, &notice))
            m_bChanged = true;
        // The callback runs last in the condition, only for this button on the thumbnail row and
        // only if one is set. Its true result marks the page as changed.
        if (notice.button && notice.item == m_Thumbnail.Get() && notice.kind == kThumbnailButton &&
            m_ThumbnailButton && m_ThumbnailButton(*this))
            m_bChanged = true;
        return;
    }
    if (!m_Resource)
        return;
    const struct {
        GridItemRef& ref;
        std::string& field;
    } texts[] = {{m_Title, m_strTitle},
                 {m_Angle, m_MediaInfo.Info.Angle},
                 {m_Camera, m_MediaInfo.Info.Camera}};
    for (const auto& e : texts) {
        // Skips rows that were not built, button presses, and notices about a different row. A
        // notice that names no item makes all three rows be compared.
        if (!e.ref || notice.button || (notice.item && notice.item != e.ref.Get()))
            continue;
        // Blanks at the ends are trimmed before comparing, so typing " A " over a stored "A"
        // counts as no change.
        const std::string read = TrimText(e.ref->GetValue());
        if (read != e.field) {
            e.field = read;
            m_bChanged = true;
        }
    }
}

void CMetaTagEditor::OnExportChoice() {
    if (!m_bProjectMode || !m_bLoaded)
        return;
    const int choice = m_Combo.GetCurSel();
    // The index is negative when nothing is selected, and must not be stored as a mode.
    if (choice < 0)
        return;
    m_Tags.xmpExportMode = choice;
    m_bChanged = true;
}

void CMetaTagEditor::OnIncludeMarkers() {
    if (!m_bProjectMode || !m_bLoaded)
        return;
    m_Tags.includeMarkers = m_Markers.GetCheck() != 0;
    m_bChanged = true;
}

} // namespace qc::ui
