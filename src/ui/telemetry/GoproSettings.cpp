/*
 * Shows a telemetry resource as rows of a property grid and writes the user's edits back to it.
 * SetResource copies the title, point overrides and video list into member fields, FillGrid builds
 * the rows from these fields and the resource, and a changed row comes back through OnGridNotify
 * and OnItemChanged. Rows can be built only when both the resource and the grid window exist, so
 * SetResource and Create each call FillGrid and may run in either order. Camera resources get an
 * extra group with filters, duration and point positions; a change to a filter or position reloads
 * the data before the preview is refreshed.
 */
#include "ui/telemetry/GoproSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "model/library/ResourceLibrary.h"
#include "model/params/GridButtons.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Menu.h"
#include "ui/propertygrid/PropertyGridItemBool.h"
#include "ui/propertygrid/PropertyGridItemNumber.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

// Milliseconds per sample, taken as 100 when the resource gives no value.
double Step(std::optional<double> coeffs) {
    return coeffs ? *coeffs : 100.0;
}

// Reads a number written with either a comma or a dot: "48,85" and "48.85" both give 48.85.
// Parsing stops at the first character that does not fit, and text without a leading number gives
// 0, which callers treat as no value.
double ParseNumber(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    // The "C" locale fixes the dot as decimal sign whatever the user's locale is. It is created
    // once and kept for the life of the process.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, c);
}

// The tolerance is absolute, so an edit of a millionth or less, in whatever unit the row uses,
// counts as no change.
bool Differs(double a, double b) {
    return std::fabs(a - b) > 1e-6;
}

// Language strings may hold a caption and a longer description split by a line break; this keeps
// the caption. Without a break find returns npos and the whole text is kept.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string Key(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

std::string Text(std::uint32_t id, const char* fallback) {
    return FirstLine(base::CLanguageManager::Instance().GetStringById(id, fallback));
}

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    // A first non-blank character was found, so a last one exists too. For "  ab " begin is 2 and
    // the last is 3, giving length 2.
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The value of a list item: its chosen entry's data, or fallback without one.
int ListValue(const wk::PGItem* item, int fallback) {
    if (!item)
        return fallback;
    const wk::PGConstraint* c = item->GetConstraint(item->GetCurrentConstraint());
    return c ? int(c->data) : fallback;
}

// Selects the entry by its data, not its position, and falls back to the first entry when no entry
// holds the value.
void ChooseListValue(wk::PGItem* item, int value) {
    const int index = item->FindConstraint(LPARAM(value));
    item->SetConstraintIndex(index >= 0 ? index : 0);
}

// A null item or one of another type reads as 0, because the cast then yields null. ApplyPositions
// in turn takes 0 as a coordinate that was not entered.
double NumberOf(const wk::PGItem* item) {
    const auto* d = dynamic_cast<const CPropertyGridItemDouble*>(item);
    return d ? d->GetDouble() : 0.0;
}

// A null item or one that is not a check box reads as off.
bool BoolOf(const wk::PGItem* item) {
    const auto* b = dynamic_cast<const CPropertyGridItemBool*>(item);
    return b && b->GetBool();
}

// UTC milliseconds since 1970 as date and time; empty when the time cannot be shown.
std::string FormatUtc(std::uint64_t ms) {
    // Zero stands for a time that was not given, so it is not shown as 1970.
    if (ms == 0)
        return {};
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm tm{};
    if (!gmtime_r(&seconds, &tm))
        return {};
    char buffer[64];
    // strftime returns 0 when the result does not fit, and the buffer must not be read then.
    if (!std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm))
        return {};
    return buffer;
}

void ShowPageMessage(const char* key, DWORD flags, wk::Wnd* window) {
    INT_PTR answer = 0;
    msg::ShowMessage(answer, msg::CMessage(key, msg::kOk | flags, 0), window);
}

constexpr DWORD kErrorIcon = 0x200;
constexpr DWORD kInformationIcon = 0x300;

} // namespace

// The count is read as unsigned, so -1 becomes 4294967295 rather than a negative time; this is why
// the result needs 64 bits. With 55 ms per sample, 5 samples give 275 ms.
std::int64_t SamplesToMs(std::int32_t count, std::optional<double> coeffs) {
    return std::llround(double(std::uint32_t(count)) * Step(coeffs));
}

// Inverse of SamplesToMs, rounded to whole samples and never below 1. At 100 ms per sample, 250 ms
// is 2.5 and rounds up to 3, while 30 ms would round to 0 and is raised to 1.
std::int32_t MsToSamples(double ms, std::optional<double> coeffs) {
    const double p = Step(coeffs);
    // A zero step would divide by zero below, so a fixed count is returned instead.
    if (p == 0)
        return 10;
    return std::int32_t(std::max<long long>(1, std::llround(ms / p)));
}

// Splits at the first comma followed by a space, so commas used as decimal signs survive:
// "48,8584, 2,2945" gives 48.8584 and 2.2945. Without that separator the text is read as one
// number and the second value is 0, which OnPositionButton takes as a single coordinate.
std::pair<double, double> ParseClipboardCoordinates(const std::string& text) {
    const std::size_t split = text.find(", ");
    if (split != std::string::npos && split > 0)
        return {ParseNumber(text.substr(0, split)), ParseNumber(text.substr(split + 2))};
    return {ParseNumber(text), 0.0};
}

// Takes over a resource and clears the modified flag. A null resource is stored too, and the
// methods that need one then return early. With takeTitle the title becomes the file name without
// folder and extension; otherwise the present title stays.
void CGoproSettings::SetResource(const MyMem::TRefPtr<formats::CResourceTelemetry>& resource,
                                 bool takeTitle) {
    m_bModified = false;
    m_Resource = resource;
    if (!m_Resource)
        return;
    if (takeTitle)
        m_strTitle = std::filesystem::path(m_Resource->m_strFileName).stem().string();
    const formats::GoProPathSettings& s = m_Resource->GetGoProSettings();
    if (s.firstPointPos)
        m_First = {true, s.firstPointPos->first, s.firstPointPos->second};
    if (s.lastPointPos)
        m_Last = {true, s.lastPointPos->first, s.lastPointPos->second};
    m_VideoIds.clear();
    // The index refers to m_VideoIds, not to the library, and -1 means no linked video.
    m_nLinkedIndex = -1;
    if (const auto library = m_Resource->GetLibrary()) {
        const std::string uid = m_Resource->GetLinkUid();
        const std::uint64_t count = library->GetResourceCount(kResourceVideo);
        for (std::uint64_t i = 0; i < count; ++i) {
            const ResourceObjectRef video = library->GetResourceAt(i, kResourceVideo);
            if (!video)
                continue;
            // The size is read before the push below, so it is the position this video is about to
            // get. Empty library slots are skipped, so i can run ahead of it: with slot 0 empty,
            // the video at i = 1 gets index 0. The first match wins, and an empty link matches
            // nothing.
            if (m_nLinkedIndex == -1 && !uid.empty() && video->IsSameUID(uid))
                m_nLinkedIndex = int(m_VideoIds.size());
            m_VideoIds.push_back(video->GetObjectID());
        }
    }
    FillGrid();
}

// Sets the mode without marking the page as modified. The default length matters only in manual
// mode (2) and needs the resource, so SetResource has to run first.
void CGoproSettings::InitDuration(std::int32_t durationMode,
                                  std::optional<double> defaultDuration) {
    m_nDurationMode = durationMode;
    if (durationMode == 2 && defaultDuration && m_Resource) {
        const double samples = m_Resource->GetGoProSettings().params.sampleCount;
        // A default of zero or less is replaced by the full source length: 1200 samples of 100 ms
        // give 120 seconds. An unknown step counts as 0 here, not as the 100 ms used by Step, so
        // the length is then 0.
        m_dDuration = *defaultDuration > 0 ? *defaultDuration
                                           : samples * m_Resource->GetCoeffs().value_or(0) / 1000;
    }
}

// Returns the mode with a length in seconds, or without one in mode 0 or when the length is 0. Any
// other length is raised to at least a millisecond, so the caller never gets a zero or negative
// one.
std::pair<std::int32_t, std::optional<double>> CGoproSettings::GetDuration() const {
    if (m_nDurationMode != 0 && m_dDuration != 0)
        return {m_nDurationMode, std::max(0.001, m_dDuration)};
    return {m_nDurationMode, std::nullopt};
}

// Recomputes the length in seconds for the current mode; the mode numbers are the data of the
// duration entries made in FillGrid. Sample indexes start at 0 and the last one is inclusive. With
// 1000 samples of 100 ms, first good 100 and last good 899, mode 1 gives 100 s, mode 3 gives 80 s,
// and modes 4 and 5 give 90 s each.
void CGoproSettings::UpdateDuration() {
    if (!m_Resource)
        return;
    const formats::GoProParams& g = m_Resource->GetGoProSettings().params;
    const double p = m_Resource->GetCoeffs().value_or(0);
    const double n = g.sampleCount, f = g.firstSample, l = g.lastSample;
    double seconds = 0;
    switch (m_nDurationMode) {
    case 0:
        m_dDuration = 0;
        return;
    case 1:
        seconds = n * p / 1000;
        break;
    case 2:
        // Manual mode keeps the length the user typed; only a zero is replaced, at the end.
        seconds = m_dDuration;
        break;
    case 3:
        seconds = (l - f + 1) * p / 1000;
        break;
    case 4:
        seconds = (n - f) * p / 1000;
        break;
    case 5:
        seconds = (l + 1) * p / 1000;
        break;
    default:
        seconds = 0;
    }
    // A zero result, from an empty manual length or a mode not listed above, falls back to the
    // full source length.
    m_dDuration = seconds == 0 ? n * p / 1000 : seconds;
}

// Looks the video up again by its object ID at the time of the call, so a video that has left the
// library since SetResource gives an empty string, as does having no link.
std::string CGoproSettings::GetLinkedVideoUid() const {
    if (!m_Resource || m_nLinkedIndex < 0 || std::size_t(m_nLinkedIndex) >= m_VideoIds.size())
        return {};
    const auto library = m_Resource->GetLibrary();
    if (!library)
        return {};
    const ResourceObjectRef video =
        library->FindResourceByID(m_VideoIds[std::size_t(m_nLinkedIndex)], kResourceVideo);
    return video ? video->GetResourceUID() : std::string();
}

// Marking the selection as made keeps FillGrid from choosing the first non-empty kind itself. The
// indexes are not checked here; FillGrid clamps them against the lists it shows.
void CGoproSettings::SetSelection(int kind, int number, int segment) {
    m_Selection = {number, segment, true, kind};
}

// Camera data is always taken from the first segment of the first track, whatever the selection
// says, and null means there is none. That pointer refers into the set, so it must not outlive the
// set or a change to its tracks.
const formats::TelemetrySegment*
CGoproSettings::GetPointsToShow(const formats::TelemetryTrackSet& set, bool camera) {
    if (camera) {
        if (set.tracks.empty() || set.tracks[0].segments.empty())
            return nullptr;
        return &set.tracks[0].segments[0];
    }
    return formats::SelectPointList(set, m_Selection);
}

// Copies both overrides into the resource's settings and returns whether anything changed, which
// tells the caller to reload. The settings are edited as a copy and stored only on a change.
bool CGoproSettings::ApplyPositions() {
    if (!m_Resource)
        return false;
    formats::GoProPathSettings settings = m_Resource->GetGoProSettings();
    bool changed = false;
    auto apply = [&](const PositionOverride& o, std::optional<std::pair<double, double>>& pos) {
        // An override counts only when it is switched on and both coordinates are non-zero.
        // Switched on with 48.85 and 0, it removes a stored position just as switching it off
        // does.
        if (o.on && o.lat != 0 && o.lon != 0) {
            if (!pos || Differs(pos->first, o.lat) || Differs(pos->second, o.lon)) {
                pos = std::pair{o.lat, o.lon};
                changed = true;
            }
        } else if (pos) {
            pos.reset();
            changed = true;
        }
    };
    apply(m_First, settings.firstPointPos);
    apply(m_Last, settings.lastPointPos);
    if (changed) {
        m_Resource->SetGoProSettings(settings);
        m_bModified = true;
    }
    return changed;
}

WK_BEGIN_MESSAGE_MAP(CGoproSettings, wk::Wnd)
WK_ON_MESSAGE(wk::XTPWM_PROPERTYGRID_NOTIFY, OnGridNotify)
WK_ON_MESSAGE(wk::WM_SIZE, OnSizeMessage)
WK_END_MESSAGE_MAP()

CGoproSettings::~CGoproSettings() {
    // The row entries are dropped before the grid that shows those rows is destroyed, and the grid
    // goes before the page window that contains it.
    m_Items.clear();
    if (m_Grid.GetSafeHwnd())
        m_Grid.DestroyWindow();
    if (GetSafeHwnd())
        DestroyWindow();
}

bool CGoproSettings::Create(wk::Wnd* parent, const RECT& rect, UINT id) {
    if (!CreateEx(0, "QuillcutTelemetryPage", "", wk::WS_CHILD | wk::WS_VISIBLE, rect, parent, id))
        return false;
    RECT client{};
    GetClientRect(&client);
    if (!m_Grid.Create(client, this, kGridId))
        return false;
    // A resource set before this point could not be shown, because FillGrid returns early without
    // a grid window. Without a resource this call does nothing.
    FillGrid();
    return true;
}

LRESULT CGoproSettings::OnSizeMessage(WPARAM, LPARAM) {
    // Windows can send a size message while the page window is still being created, before the
    // grid exists.
    if (m_Grid.GetSafeHwnd()) {
        RECT client{};
        GetClientRect(&client);
        m_Grid.MoveWindow(client);
    }
    return 0;
}

bool CGoproSettings::IsCamera() const {
    return m_Resource && m_Resource->IsSourceKind(formats::kTelemetryGoPro);
}

// Null means the present grid has no such row, for instance a camera row for another kind of
// resource. Callers rely on this instead of checking the kind first.
wk::PGItem* CGoproSettings::GetItem(Item item) const {
    const auto it = m_Items.find(item);
    return it == m_Items.end() ? nullptr : it->second;
}

// Appends a new row and records it under its id, which is how GetItem finds it and how
// OnItemChanged tells which row was edited. Using an id twice would replace the earlier entry, so
// each row needs its own.
wk::PGItem* CGoproSettings::Add(wk::PGItem* parent, wk::PGItem* item, Item id) {
    // Holds the new item for the length of this call, including the time before the parent has it.
    wk::PGItemRef hold = wk::PGItemRef::Adopt(item);
    item->SetID(id);
    parent->AddChildItem(item);
    m_Items[id] = item;
    return item;
}

// Works before the grid exists as well: the field is stored and FillGrid reads it later.
void CGoproSettings::SetTitle(const std::string& title) {
    m_strTitle = title;
    if (wk::PGItem* item = GetItem(kItemTitle))
        item->SetValue(title);
}

// Rebuilds the whole grid from the resource and the member fields. It also corrects m_Selection on
// the way, so that the selection fits the lists that exist.
void CGoproSettings::FillGrid() {
    if (!m_Resource || !m_Grid.GetSafeHwnd())
        return;
    // The map must be emptied together with the grid, or GetItem would return rows of the old
    // content.
    m_Items.clear();
    wk::PGUpdateContext context;
    // Everything up to EndUpdate belongs to one update, so a return added in between would leave
    // the update open.
    m_Grid.BeginUpdate(context);
    m_Grid.ResetContent();
    const formats::TelemetryTrackSet& set = m_Resource->GetTrackSet();
    const bool camera = IsCamera();
    const int objectId = m_Resource->GetObjectID();

    std::string caption = "Telemetry";
    // An object ID of -1 means there is no number to show, so the plain caption stays.
    if (objectId != -1)
        caption =
            Key("MetaInfo.TelemetryRes", "Telemetry resource") + " #" + std::to_string(objectId);
    wk::PGItem* category = m_Grid.AddCategory(caption);
    category->Expand();

    wk::PGItem* title = Add(category, new wk::PGItem(Text(27440, "Title"), m_strTitle), kItemTitle);
    if (set.hasMetadata) {
        // Adds a read-only row under the title, and none at all for an empty value.
        auto meta = [&](const std::string& caption, const std::string& value, Item id) {
            if (value.empty())
                return;
            Add(title, new wk::PGItem(caption, value), id)->SetReadOnly(true);
        };
        meta(Key("Telemetry.MetaCreator", "Creator"), set.creator, kItemMetaCreator);
        meta(Key("PaneSettings.Name", "Name"), set.name, kItemMetaName);
        meta(Text(26009, "Description"), set.desc, kItemMetaDescription);
        std::string linkCaption = Key("Telemetry.MetaLink", "Link"), link = set.link;
        // The link field may carry a label after the first space. That label moves into the
        // caption, so "address My site" becomes "Link (My site)" with the value "address". The
        // label has to be copied before the string is cut.
        const std::size_t space = link.find(' ');
        if (space != std::string::npos && space > 0) {
            linkCaption += " (" + link.substr(space + 1) + ")";
            link.resize(space);
        }
        meta(linkCaption, link, kItemMetaLink);
        const std::string when = FormatUtc(set.metadataTime);
        if (!when.empty()) {
            // The full string is fetched here instead of using Text, because its second line
            // becomes the row's description.
            const std::string dateText = base::CLanguageManager::Instance().GetStringById(
                26013, "Creation date\nDate when the project was created");
            const std::size_t nl = dateText.find('\n');
            wk::PGItem* date =
                Add(title, new wk::PGItem(dateText.substr(0, nl), when), kItemMetaTime);
            date->SetReadOnly(true);
            if (nl != std::string::npos)
                date->SetDescription(dateText.substr(nl + 1));
        }
        meta(Text(26010, "Author"), set.author, kItemMetaAuthor);
    }
    title->Expand();

    // The point list shown.
    const bool present[3] = {!set.waypoints.points.empty(), !set.routes.empty(),
                             !set.tracks.empty()};
    // Until a selection is made, the first non-empty kind is shown, in the order waypoints (0),
    // routes (1), tracks (2).
    if (!m_Selection.selected)
        m_Selection.listType = present[0] ? 0 : present[1] ? 1 : 2;
    wk::PGItem* show =
        Add(category, new wk::PGItem(Key("Telemetry.ShowData", "Data to show")), kItemShowData);
    const char* kindKeys[3][2] = {{"GPSPath.Waypoints", "Waypoints"},
                                  {"GPSPath.Routes", "Routes"},
                                  {"GPSPath.Tracks", "Tracks"}};
    for (int kind = 0; kind < 3; ++kind)
        if (present[kind])
            show->AddConstraint(Key(kindKeys[kind][0], kindKeys[kind][1]), LPARAM(kind));
    if (show->GetConstraintCount() > 0) {
        // A kind this set does not contain is replaced by the first one it does. A set with tracks
        // only turns a stored 0 into 2.
        if (show->FindConstraint(LPARAM(m_Selection.listType)) < 0)
            m_Selection.listType = int(show->GetConstraint(0)->data);
        ChooseListValue(show, m_Selection.listType);
    }
    // With fewer than two entries there is nothing to choose.
    show->SetReadOnly(show->GetConstraintCount() < 2);

    const int kind = m_Selection.listType;
    if ((kind == 1 && present[1]) || (kind == 2 && present[2])) {
        const bool tracks = kind == 2;
        wk::PGItem* list = Add(category,
                               new wk::PGItem(tracks ? Key("Telemetry.ShowTrack", "Track")
                                                     : Key("Telemetry.ShowRoute", "Route")),
                               kItemList);
        const std::size_t count = tracks ? set.tracks.size() : set.routes.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& name = tracks ? set.tracks[i].name : set.routes[i].name;
            // An unnamed entry is shown by its number counted from 1, while the stored data is the
            // index counted from 0.
            list->AddConstraint(name.empty() ? std::to_string(i + 1) : name, LPARAM(i));
        }
        // The count is at least 1 because the kind was checked above, so the bounds are valid.
        // Index 7 with 3 tracks becomes 2, which makes the element accesses below valid.
        m_Selection.listIndex = std::clamp(m_Selection.listIndex, 0, int(count) - 1);
        ChooseListValue(list, m_Selection.listIndex);
        list->SetReadOnly(list->GetConstraintCount() < 2);
        // Routes have no segments, so they count as 0 and get no segment row.
        const std::size_t segments =
            tracks ? set.tracks[std::size_t(m_Selection.listIndex)].segments.size() : 0;
        if (segments > 1) {
            wk::PGItem* segment = Add(
                category, new wk::PGItem(Key("Telemetry.ShowSegment", "Segment")), kItemSegment);
            for (std::size_t i = 0; i < segments; ++i)
                segment->AddConstraint(std::to_string(i + 1), LPARAM(i));
            m_Selection.segmentIndex = std::clamp(m_Selection.segmentIndex, 0, int(segments) - 1);
            ChooseListValue(segment, m_Selection.segmentIndex);
        } else {
            // Without a segment row the index must not keep a value from another track.
            m_Selection.segmentIndex = 0;
        }
        if (!camera) {
            const std::size_t n = std::size_t(m_Selection.listIndex);
            const std::string& desc = tracks ? set.tracks[n].desc : set.routes[n].desc;
            const auto& extras = tracks ? set.tracks[n].extras : set.routes[n].extras;
            const auto href = extras.find("href");
            if (!desc.empty())
                Add(list, new wk::PGItem(Text(26009, "Description"), desc), kItemListDescription)
                    ->SetReadOnly(true);
            if (href != extras.end() && !href->second.empty())
                Add(list, new wk::PGItem(Key("Telemetry.MetaLink", "Link"), href->second),
                    kItemListLink)
                    ->SetReadOnly(true);
            list->Expand();
        }
    } else if (kind != 0) {
        m_Selection.segmentIndex = 0;
    }

    // The linked video.
    wk::PGItem* video = Add(category, new wk::PGItem(Key("Telemetry.LinkedVideo", "Link to video")),
                            kItemLinkedVideo);
    if (const auto library = m_Resource->GetLibrary()) {
        // An entry is added even when its video is no longer found, with an empty name, so that
        // the entry data stays equal to the position in m_VideoIds that m_nLinkedIndex uses. A
        // found video reads like "clip.mp4; ID=12".
        for (std::size_t i = 0; i < m_VideoIds.size(); ++i) {
            const ResourceObjectRef v = library->FindResourceByID(m_VideoIds[i], kResourceVideo);
            const std::string name =
                v ? std::filesystem::path(v->m_strFileName).filename().string() : std::string();
            char entry[64];
            std::snprintf(entry, sizeof entry, "; ID=%i", m_VideoIds[i]);
            video->AddConstraint(name + entry, LPARAM(i));
        }
    }
    if (m_nLinkedIndex >= 0)
        ChooseListValue(video, m_nLinkedIndex);
    // Only camera data can be linked to another video here; for other kinds the row just shows the
    // state.
    video->SetReadOnly(!camera);

    if (camera) {
        // Camera data is shown from its first track and segment, as in GetPointsToShow, so the
        // choice rows are hidden. They stay in the map and can still be found by id.
        show->SetHidden(true);
        if (wk::PGItem* list = GetItem(kItemList))
            list->SetHidden(true);
        if (wk::PGItem* segment = GetItem(kItemSegment))
            segment->SetHidden(true);
        const formats::GoProParams& g = m_Resource->GetGoProSettings().params;
        const std::optional<double> coeffs = m_Resource->GetCoeffs();
        const bool addBad = m_Resource->GetAddBad();
        wk::PGItem* gopro = m_Grid.AddCategory(Key("Telemetry.GoProSettings", "GoPro settings"));
        gopro->Expand();
        auto number = [&](const char* key, const char* fallback, double value, Item id) {
            return Add(gopro, new CPropertyGridItemDouble(Key(key, fallback), value), id);
        };
        auto check = [&](wk::PGItem* parent, const char* key, const char* fallback, bool value,
                         Item id) {
            wk::PGItem* row = Add(parent, new CPropertyGridItemBool(Key(key, fallback), value), id);
            AddBoolItemButtons(dynamic_cast<IGridItem*>(row), false); // the check box's toggle
            return row;
        };
        // The limit is stored squared, so the row shows its root: 25 appears as 5 metres.
        // ReadFilterItem squares it again.
        number("Telemetry.MinDist", "Minimum distance between points (meters)",
               std::sqrt(g.minDistance2), kItemMinDistance);
        number("Telemetry.MinVelocity", "Minimum velocity (m/s)", g.minSpeed, kItemMinVelocity);
        // Both time limits are stored in samples but shown and edited in milliseconds.
        number("Telemetry.MinSamples", "Minimum time between points (ms)",
               double(SamplesToMs(g.minSampleGap, coeffs)), kItemMinSamples);
        number("Telemetry.MaxSamples", "Maximum time between points (ms)",
               double(SamplesToMs(g.maxSampleGap, coeffs)), kItemMaxSamples);
        // The precision limit can be edited only if the data carried precision values and bad
        // points are not being added; the 3D fix box below depends on the second condition too.
        number("Telemetry.DOP", "Dilution of precision (equal or less)", g.maxDop, kItemDop)
            ->SetReadOnly(!g.precisionSeen || addBad);
        check(gopro, "Telemetry.KeepPos", "Keep previous position if track lost", g.keepPosition,
              kItemKeepPosition);
        check(gopro, "Telemetry.3DFix", "Use only 3D gps fix", g.only3dFix, kItem3dFix)
            ->SetReadOnly(addBad);
        check(gopro, "Telemetry.DetectBad", "Filter jitter points", g.filterJitter, kItemDetectBad);
        wk::PGItem* duration = Add(gopro, new wk::PGItem(Text(24526, "Duration")), kItemDuration);
        // The data of these entries are the mode numbers that UpdateDuration switches on, so the
        // two must be changed together.
        duration->AddConstraint(Key("Telemetry.DefaultDur", "Application default"), 0);
        duration->AddConstraint(Text(26103, "Source"), 1);
        duration->AddConstraint(Key("Telemetry.ManualDur", "Manual"), 2);
        duration->AddConstraint(Key("Telemetry.OnlyGoodDur", "Only good points"), 3);
        duration->AddConstraint(Key("Telemetry.FromFirstDur", "From first good point"), 4);
        duration->AddConstraint(Key("Telemetry.ToLastDur", "To last good point"), 5);
        // Mode -1 has no entry of its own and is shown as entry 3; the field itself keeps -1.
        ChooseListValue(duration, m_nDurationMode == -1 ? 3 : m_nDurationMode);
        number("Telemetry.DurationSec", "Duration (seconds)", m_dDuration, kItemDurationSeconds);
        auto position = [&](bool first) {
            const PositionOverride& o = first ? m_First : m_Last;
            wk::PGItem* box = first ? check(gopro, "Telemetry.FirstPoint",
                                            "Set first point position", o.on, kItemFirstPoint)
                                    : check(gopro, "Telemetry.LastPoint", "Set last point position",
                                            o.on, kItemLastPoint);
            auto button = wk::PGButtonRef::Adopt(
                new wk::PGInplaceButton(first ? kFirstPositionButton : kLastPositionButton));
            button->SetCaption("...");
            button->SetTooltip(Key("Telemetry.Paste", "Paste from clipboard"));
            box->AddInplaceButton(button.Get());
            Add(box, new CPropertyGridItemDouble(Key("Telemetry.Lat", "Latitude"), o.lat),
                first ? kItemFirstLat : kItemLastLat);
            Add(box, new CPropertyGridItemDouble(Key("Telemetry.Lon", "Longitude"), o.lon),
                first ? kItemFirstLon : kItemLastLon);
            // The open state is remembered with the box, so that ApplyPositionItems expands or
            // collapses the row only when the box really changes.
            if (o.on)
                box->Expand();
            (first ? m_bFirstShownOn : m_bLastShownOn) = o.on;
        };
        position(true);
        position(false);
        // Needs both position groups in the map, since it looks their rows up by id to set which
        // can be edited.
        UpdatePositionItems();
        WriteDurationItem();
    }
    m_Grid.EndUpdate(context);
}

void CGoproSettings::WriteDurationItem() {
    if (auto* seconds = dynamic_cast<CPropertyGridItemDouble*>(GetItem(kItemDurationSeconds))) {
        seconds->SetDouble(m_dDuration);
        // The length can be typed only in manual mode; in the others the row just shows the
        // computed value.
        seconds->SetReadOnly(m_nDurationMode != 2);
    }
}

// Sets which position rows can be edited. The box depends on whether that position may be set at
// all, while the coordinates and the button also need the box ticked.
void CGoproSettings::UpdatePositionItems() {
    auto update = [&](bool editable, Item box, Item lat, Item lon, int buttonId) {
        wk::PGItem* check = GetItem(box);
        if (!check)
            return;
        check->SetReadOnly(!editable);
        const bool open = editable && BoolOf(check);
        for (Item id : {lat, lon})
            if (wk::PGItem* item = GetItem(id))
                item->SetReadOnly(!open);
        if (wk::PGInplaceButton* button = check->FindInplaceButton(buttonId))
            button->SetEnabled(open);
    };
    update(IsFirstPositionEditable(), kItemFirstPoint, kItemFirstLat, kItemFirstLon,
           kFirstPositionButton);
    update(IsLastPositionEditable(), kItemLastPoint, kItemLastLat, kItemLastLon,
           kLastPositionButton);
}

// Copies the fields into the rows. It must come before ApplyPositionItems when the fields were
// changed in code, because that method reads the rows back over them.
void CGoproSettings::WritePositionItems(bool first) {
    const PositionOverride& o = first ? m_First : m_Last;
    if (auto* lat =
            dynamic_cast<CPropertyGridItemDouble*>(GetItem(first ? kItemFirstLat : kItemLastLat)))
        lat->SetDouble(o.lat);
    if (auto* lon =
            dynamic_cast<CPropertyGridItemDouble*>(GetItem(first ? kItemFirstLon : kItemLastLon)))
        lon->SetDouble(o.lon);
}

// Reads both boxes and their coordinates into the fields, then passes them to the resource through
// ApplyPositions. Returns true when the resource changed and needs a reload.
bool CGoproSettings::ApplyPositionItems() {
    auto read = [&](PositionOverride& o, bool& shownOn, Item box, Item lat, Item lon) {
        wk::PGItem* check = GetItem(box);
        // Without camera rows the override is left as it is, not reset to zero.
        if (!check)
            return;
        o.on = BoolOf(check);
        if (o.on != shownOn) {
            o.on ? check->Expand() : check->Collapse();
            shownOn = o.on;
        }
        o.lat = NumberOf(GetItem(lat));
        o.lon = NumberOf(GetItem(lon));
    };
    read(m_First, m_bFirstShownOn, kItemFirstPoint, kItemFirstLat, kItemFirstLon);
    read(m_Last, m_bLastShownOn, kItemLastPoint, kItemLastLat, kItemLastLon);
    return ApplyPositions();
}

// Takes one edited filter row into the resource and returns whether the points must be computed
// again. Duration edits return false because they do not affect which points are kept. The caller
// must have checked m_Resource; rows that are not handled here are ignored.
bool CGoproSettings::ReadFilterItem(wk::PGItem* item) {
    formats::GoProPathSettings settings = m_Resource->GetGoProSettings();
    formats::GoProParams& g = settings.params;
    const std::optional<double> coeffs = m_Resource->GetCoeffs();
    const double v = NumberOf(item);
    bool changed = false;
    switch (item->GetID()) {
    case kItemMinDistance:
        // The assignment inside the condition is intended: it records the change for the return
        // value. The entered distance is compared with the root, the form in which the row shows
        // it.
        if ((changed = Differs(v, std::sqrt(g.minDistance2))))
            g.minDistance2 = v * v;
        break;
    case kItemMinVelocity:
        if ((changed = Differs(v, g.minSpeed)))
            g.minSpeed = v;
        break;
    case kItemMinSamples:
        // Compared in milliseconds as shown, not in samples, so rounding alone is not a change. At
        // 33.3 ms per sample, 3 samples show as 100 ms, and entering 100 again changes nothing.
        if ((changed = Differs(v, double(SamplesToMs(g.minSampleGap, coeffs)))))
            g.minSampleGap = MsToSamples(v, coeffs);
        break;
    case kItemMaxSamples:
        if ((changed = Differs(v, double(SamplesToMs(g.maxSampleGap, coeffs)))))
            g.maxSampleGap = MsToSamples(v, coeffs);
        break;
    case kItemDop:
        if ((changed = Differs(v, g.maxDop)))
            g.maxDop = v;
        break;
    case kItemKeepPosition:
        if ((changed = BoolOf(item) != g.keepPosition))
            g.keepPosition = BoolOf(item);
        break;
    case kItem3dFix:
        if ((changed = BoolOf(item) != g.only3dFix))
            g.only3dFix = BoolOf(item);
        break;
    case kItemDetectBad:
        if ((changed = BoolOf(item) != g.filterJitter))
            g.filterJitter = BoolOf(item);
        break;
    case kItemDuration: {
        const int mode = ListValue(item, m_nDurationMode);
        if (mode != m_nDurationMode)
            SetDurationMode(mode); // recomputes the seconds, sets modified
        // The row follows the new mode at once, both its value and whether it can be typed into.
        WriteDurationItem();
        return false;
    }
    case kItemDurationSeconds:
        m_dDuration = v;
        m_bModified = true;
        return false;
    default:
        return false;
    }
    if (changed)
        m_Resource->SetGoProSettings(settings);
    return changed;
}

// The meaning of l depends on the code: a grid item for a changed value, an in-place button for a
// button press. Only the two position buttons are handled and answered with 1; everything else
// gives 0.
LRESULT CGoproSettings::OnGridNotify(WPARAM code, LPARAM l) {
    if (!l)
        return 0;
    if (code == wk::XTP_PGN_ITEMVALUE_CHANGED) {
        OnItemChanged(reinterpret_cast<wk::PGItem*>(l));
        return 0;
    }
    if (code == wk::XTP_PGN_INPLACEBUTTONDOWN) {
        const int id = reinterpret_cast<wk::PGInplaceButton*>(l)->GetID();
        if (id == kFirstPositionButton || id == kLastPositionButton) {
            OnPositionButton(id);
            return 1;
        }
    }
    return 0;
}

void CGoproSettings::OnItemChanged(wk::PGItem* item) {
    if (!m_Resource || !m_pDialog || !item)
        return;
    // FillGrid below may clear the grid and with it this row, so a reference is held until the
    // method returns.
    wk::PGItemRef hold(item);
    const UINT id = item->GetID();
    bool filterChanged = false, selectionChanged = false;
    if (IsCamera()) {
        filterChanged = ReadFilterItem(item);
        // The |= makes sure the position rows are read even if a filter has already changed; a
        // short-circuiting || would skip them.
        filterChanged |= ApplyPositionItems();
        // Runs after any edit, because ticking a position box changes which of its rows can be
        // edited.
        UpdatePositionItems();
    }
    if (!m_Selection.selected) {
        m_Selection.selected = true;
        m_Selection.listType = 0;
    }
    if (id == kItemShowData || id == kItemList || id == kItemSegment) {
        // The three choices are read before FillGrid replaces their rows, and a missing row keeps
        // its old value. An index too large for the new kind is clamped there: moving from track
        // index 4 to a set of 2 routes selects index 1.
        m_Selection.listType = ListValue(GetItem(kItemShowData), m_Selection.listType);
        m_Selection.listIndex = ListValue(GetItem(kItemList), m_Selection.listIndex);
        m_Selection.segmentIndex = ListValue(GetItem(kItemSegment), m_Selection.segmentIndex);
        m_Resource->SetGpxSelection(m_Selection);
        selectionChanged = true;
        FillGrid();
    }
    if (id == kItemTitle) {
        const std::string title = Trim(item->GetValue());
        // Both sides are trimmed, so adding blanks around the title is not a change.
        if (title != Trim(m_strTitle)) {
            m_strTitle = title;
            m_bModified = true;
        }
    }
    if (filterChanged || selectionChanged) {
        m_bModified = true;
        // Camera points have to be computed again before the preview can show them. If that fails,
        // the preview and length stay as they were, but the page is already marked as modified.
        if (filterChanged && IsCamera() && !m_Resource->ReloadGoProData())
            return;
        m_pDialog->UpdatePreview();
        // Comes after the reload so that the length is worked out from the settings as they stand
        // then.
        UpdateDuration();
        WriteDurationItem();
    }
    if (id == kItemLinkedVideo) {
        m_nLinkedIndex = ListValue(item, m_nLinkedIndex);
        m_bModified = true;
    }
}

// Opens the paste and copy menu of a position button and applies the chosen command. Clipboard
// text is read first, since it decides which entries are enabled.
void CGoproSettings::OnPositionButton(int buttonId) {
    if (!m_Resource)
        return;
    const bool first = buttonId == kFirstPositionButton;
    std::string text;
    wk::Clipboard::GetText(text);
    const auto [a, b] = ParseClipboardCoordinates(text);
    std::optional<wk::Menu> resource = LoadMenuResource(kPositionMenu);
    wk::Menu* menu = resource ? resource->GetSubMenu(0) : nullptr;
    if (!menu) {
        ShowPageMessage("Telemetry.PasteError", kErrorIcon, this);
        return;
    }
    // True when exactly one value is non-zero, as with the text "48.85". That one number may then
    // be pasted as either latitude or longitude, but not as both.
    const bool single = (a == 0) != (b == 0);
    const double one = a != 0 ? a : b;
    if (a == 0 && b == 0) {
        // Two zeros mean the clipboard held no coordinates, so only pasting is greyed; copying
        // stays possible.
        for (UINT id : {kPasteBoth, kPasteLatitude, kPasteLongitude})
            menu->EnableMenuItem(id, wk::MF_BYCOMMAND | wk::MF_GRAYED);
    } else if (single) {
        menu->EnableMenuItem(kPasteBoth, wk::MF_BYCOMMAND | wk::MF_GRAYED);
    }
    const formats::TelemetryTrackSet& set = m_Resource->GetTrackSet();
    const formats::GoProParams& g = m_Resource->GetGoProSettings().params;
    const bool noPoints = set.tracks.empty() || set.tracks[0].segments.empty() ||
                          set.tracks[0].segments[0].points.empty();
    // The first point can be offered only for the first button and when its recorded position
    // exists, and the same goes for the last. The cases below read those optional values without a
    // check, so they depend on these entries being removed.
    if (noPoints || !first || !g.firstPointOrig)
        menu->DeleteMenu(kSameAsFirst, wk::MF_BYCOMMAND);
    if (noPoints || first || !g.lastPointOrig)
        menu->DeleteMenu(kSameAsLast, wk::MF_BYCOMMAND);

    RECT at{};
    if (wk::PGItem* box = GetItem(first ? kItemFirstPoint : kItemLastPoint))
        if (wk::PGInplaceButton* button = box->FindInplaceButton(buttonId))
            at = button->GetRect();
    POINT pt{at.left, at.bottom};
    // The button's rectangle is relative to the grid view, while the menu needs screen
    // coordinates. If no button is found the rectangle is all zero and the menu opens at the
    // view's corner.
    m_Grid.GetGridView().ClientToScreen(&pt);
    // With TPM_RETURNCMD the choice is returned instead of being sent as a message. Closing the
    // menu without a choice returns 0 and ends in the default case.
    const UINT command =
        UINT(menu->TrackPopupMenu(wk::TPM_RETURNCMD | wk::TPM_NONOTIFY, pt.x, pt.y, this));
    PositionOverride& o = first ? m_First : m_Last;
    // The coordinates are taken from the rows first, so pasting only one keeps the other, and
    // copying uses what the rows show.
    o.lat = NumberOf(GetItem(first ? kItemFirstLat : kItemLastLat));
    o.lon = NumberOf(GetItem(first ? kItemFirstLon : kItemLastLon));
    switch (command) {
    case kPasteBoth:
        o.lat = a;
        o.lon = b;
        break;
    case kPasteLatitude:
        o.lat = single ? one : a;
        break;
    case kPasteLongitude:
        o.lon = single ? one : b;
        break;
    case kCopyCoordinates:
    case kCopyLink: {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer,
                      command == kCopyCoordinates ? "%.8f, %.8f"
                                                  : "https://maps.google.com/?q=%.8f,%.8f",
                      o.lat, o.lon);
        // Copying changes no coordinate, so this branch reports success and returns without
        // touching rows or resource.
        if (CopyTextToClipboard(buffer))
            ShowPageMessage(command == kCopyCoordinates ? "Messages.TelemetryCopyPoints"
                                                        : "Messages.TelemetryCopyLink",
                            kInformationIcon, this);
        return;
    }
    case kSameAsFirst:
        o.lat = g.firstPointOrig->first;
        o.lon = g.firstPointOrig->second;
        break;
    case kSameAsLast:
        o.lat = g.lastPointOrig->first;
        o.lon = g.lastPointOrig->second;
        break;
    default:
        return;
    }
    // The rows must be written first, because the next call reads the fields back from them and
    // would otherwise undo the paste.
    WritePositionItems(first);
    // Each step runs only if the one before it succeeded: an unchanged position causes no reload,
    // and a failed reload leaves the preview alone.
    if (ApplyPositionItems() && m_Resource->ReloadGoProData() && m_pDialog)
        m_pDialog->UpdatePreview();
}

} // namespace qc::ui
