// The GPS path object's rows: the object base's rows, then the lists built from the data and the
// read-only and hidden states that follow from the data and the modes.

#include <algorithm>
#include <string>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterText.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/gps/GpsPathParameters.h"

namespace qc::gps {

using qc::formats::CResourceTelemetry;
using qc::formats::TelemetrySegment;
using qc::params::ParamDeclaration;

namespace {

// Fills the GPS object's property rows from the loaded telemetry, then locks or hides rows
// according to the data and modes. FillPropertyGrid runs the whole sequence, with the lists ahead
// of the states that depend on them, because filling a list may correct its value.
// OnPropertyChanged goes the other way: it carries an edit into m_Selection or a resource slot,
// reruns the affected steps and hands on to OnGpsPropertyChanged. m_Selection is the shared state;
// type, track and segment are settled in that order, and the resulting point list decides which
// elevation, time and text choices exist.
CResourceLibrary* StoreOf(const CBaseObject& object) {
    std::shared_ptr<IResourceLibrary> shared = object.GetResourceLibrary();
    // Null when the object has no library, for instance outside a host. The callers test for this
    // before they list or look up resources.
    return shared ? shared->GetResourceStore() : nullptr;
}

qc::base::CLanguageManager& Texts() {
    return qc::base::CLanguageManager::Instance();
}

// The elevation scale is an optional of the whole point list, so one test answers for the list
// without walking its points. It decides whether the elevation colour mode and the two elevation
// path modes are offered.
bool HasElevation(const TelemetrySegment& list) {
    return list.eleScale.has_value();
}

} // namespace

// Writes the value into the first key point and then has the row show it. The list methods call it
// last, after the items are in place, so that the value can be matched to an item. Null is
// accepted and does nothing.
void CGPSPathObject::ShowEnumValue(CBaseParameter* parameter, std::int32_t value) {
    if (!parameter)
        return;
    parameter->SetKeyValue(0, value);
    parameter->ShowKeyValue();
}

// A row the object does not have is skipped, so the update methods can name rows without checking
// for them first. The same holds for SetHidden.
void CGPSPathObject::SetReadOnly(const ParamDeclaration& row, bool readOnly) {
    if (CBaseParameter* p = RowParameter(row))
        p->SetItemReadOnly(readOnly);
}

void CGPSPathObject::SetHidden(const ParamDeclaration& row, bool hidden) {
    if (CBaseParameter* p = RowParameter(row))
        p->SetItemHidden(hidden);
}

void CGPSPathObject::FillPropertyGrid(const GridRefreshContext& context) {
    CDrawableObject::FillPropertyGrid(context);
    // Without a container there is no host to ask for videos or the library, so just the base rows
    // are filled.
    if (!GetContainer())
        return;
    // Must come before UpdateColorItems, which reads the colour mode back: a stored mode 2 is
    // lowered to 1 here when the points carry no elevation.
    FillColorModeList();
    UpdateColorItems();
    // False means there is no library or no resource row. The data rows, the browse button and the
    // image list are then left out, while the map, video and sync rows below are still updated.
    if (FillResourceList()) {
        UpdateDataItems(false);
        if (CBaseParameter* resources = Declared(gpspath::kResources))
            if (IGridInplaceButton* browse = resources->AddInplaceButton(kGpsBrowseCommand)) {
                browse->SetCaption(Texts().GetStringById(20110, "Browse"));
                browse->SetIconIndex(114);
            }
        FillBackgroundImageList();
    }
    FillMapTypeItem();
    // Reads the image row's value, so it has to follow the image list above, which sets that value
    // from the attached map image.
    UpdateMapItemsReadOnly();
    UpdateMapSourceItems();
    FillVideoList();
    // Adds a button to a row if the row exists and accepts one. The id is what comes back in the
    // notice, so it must be the same command that OnGpsPropertyChanged acts on.
    auto textButton = [this](const ParamDeclaration& row, int id, const std::string& caption,
                             int icon) {
        if (CBaseParameter* p = Declared(row))
            if (IGridInplaceButton* b = p->AddInplaceButton(id)) {
                b->SetCaption(caption);
                b->SetIconIndex(icon);
            }
    };
    textButton(gpspath::kVideos, kGpsSyncCommand,
               Texts().GetStringByKey("TelemetryControl.Sync", "Sync"), 136);
    textButton(
        gpspath::kVideoDuration, kGpsPlaceOnVideoCommand,
        Texts().GetStringByKey("TelemetryControl.SetPosDuration", "Set position and duration"),
        115);
    textButton(gpspath::kOffsetMarker, kGpsResetMarkerCommand,
               Texts().GetStringById(20319, "Reset to defaults"), 115);
    // Runs last because it reads the chosen video, which FillVideoList has just refreshed, and
    // clears the duration text when none is chosen.
    UpdateSyncItems();
}

void CGPSPathObject::ReleaseGridItems() {
    CDrawableObject::ReleaseGridItems();
}

bool CGPSPathObject::FillResourceList() {
    CResourceLibrary* library = StoreOf(*this);
    auto* list = dynamic_cast<CParameterEnum*>(Declared(gpspath::kResources));
    if (!library || !list)
        return false;
    list->ClearItems();
    list->ClearItemConstraints();
    std::vector<CResourceLibrary::Constraint> entries;
    library->AddResourceConstraints(&entries, kResourceTelemetry);
    for (const auto& e : entries)
        list->AddItem(e.text, e.data);
    list->FillGridItem();
    // The items carry library ids, so the attached telemetry is shown by its id. Here -1 stands
    // for no telemetry, and OnPropertyChanged accepts ids from 0 upwards to match.
    ShowEnumValue(list, GetTelemetry() ? m_Telemetry->GetObjectID() : -1);
    return true;
}

bool CGPSPathObject::FillBackgroundImageList() {
    CResourceLibrary* library = StoreOf(*this);
    auto* list = dynamic_cast<CParameterEnum*>(Declared(gpspath::kImageRes));
    if (!library || !list)
        return false;
    list->ClearItems();
    list->ClearItemConstraints();
    // The extra first entry has the value 0 and stands for no map image. This differs from the
    // telemetry list, where -1 means none, so the two lookups in OnPropertyChanged use different
    // limits.
    list->AddItemById(20329, 0);
    std::vector<CResourceLibrary::Constraint> entries;
    // Images without extra info are left out of the list, so an ordinary picture in the library
    // cannot be chosen as a map background.
    library->AddResourceConstraintsIf(&entries, kResourceImage, [](const ResourceObjectRef& r) {
        const auto* image = dynamic_cast<const CResourceImage*>(r.Get());
        return image && image->GetExtraInfo() != nullptr;
    });
    for (const auto& e : entries)
        list->AddItem(e.text, e.data);
    list->FillGridItem();
    ShowEnumValue(list, m_MapImage ? m_MapImage->GetObjectID() : 0);
    return true;
}

void CGPSPathObject::FillColorModeList() {
    const TelemetrySegment* points = GetSelectedPointList();
    auto* mode = dynamic_cast<CParameterEnum*>(Declared(gpspath::kColorMode));
    if (!points || !mode)
        return;
    // The value is read before the items are cleared and a negative one is raised to 0, so the
    // choice survives the rebuild.
    std::int32_t value = std::max(0, mode->GetValue());
    mode->ClearItems();
    mode->ClearItemConstraints();
    mode->AddItemById(26286, 0);
    mode->AddItemByKey("GPSPath.ColorTime", 1);
    if (HasElevation(*points))
        mode->AddItemByKey("GPSPath.ColorElevation", 2);
    // Item values equal their positions here, so the count gives the highest valid mode. Without
    // elevation there are two items, and a stored 2 becomes 1, the time colouring.
    value = std::min(value, mode->GetItemCount() - 1);
    mode->FillGridItem();
    ShowEnumValue(mode, value);
}

// Rebuilds the type, track and segment rows and then the rows that depend on the chosen points.
// With keepType false, a type the file does not hold is replaced by the first one it does; with
// true, a type that is already set stays, which is what an edit by the user needs.
void CGPSPathObject::UpdateDataItems(bool keepType) {
    auto* type = dynamic_cast<CParameterEnum*>(Declared(gpspath::kDataType));
    const CResourceTelemetry* telemetry = GetTelemetry();
    // Without telemetry there is nothing to choose from, so the three selection rows are locked
    // and m_Selection is left untouched.
    if (!telemetry) {
        for (const ParamDeclaration* row :
             {&gpspath::kDataType, &gpspath::kTrackNum, &gpspath::kSegmentNum})
            SetReadOnly(*row, true);
        return;
    }
    const qc::formats::TelemetryTrackSet& set = telemetry->GetTrackSet();
    if (type) {
        type->SetItemReadOnly(false);
        type->ClearItems();
        type->ClearItemConstraints();
        if (!set.waypoints.points.empty())
            type->AddItemByKey("GPSPath.Waypoints", kGpsWaypoints);
        if (!set.routes.empty())
            type->AddItemByKey("GPSPath.Routes", kGpsRoutes);
        if (!set.tracks.empty())
            type->AddItemByKey("GPSPath.Tracks", kGpsTracks);
        // For a file that holds just tracks and a selection left on waypoints, a full refresh
        // moves to tracks, the one item listed. A file with none of the three kinds ends with
        // kGpsDataNone.
        if (m_Selection.type == kGpsDataNone ||
            (!keepType && !type->HasItemValue(m_Selection.type)))
            m_Selection.type = type->GetItemCount() > 0 ? type->GetItemValue(0) : kGpsDataNone;
        type->FillGridItem();
        ShowEnumValue(type, m_Selection.type);
    }
    // Waypoints form a single list, so they have no track to choose and the row is locked in the
    // last branch. Routes and tracks share the one row, which is worth editing from two entries
    // on.
    if (m_Selection.type == kGpsRoutes) {
        FillTrackList(true);
        SetReadOnly(gpspath::kTrackNum, set.routes.size() < 2);
    } else if (m_Selection.type == kGpsTracks) {
        FillTrackList(false);
        SetReadOnly(gpspath::kTrackNum, set.tracks.size() < 2);
    } else {
        SetReadOnly(gpspath::kTrackNum, true);
    }
    // Read after FillTrackList, which may have corrected the track. An earlier copy could point at
    // a track of the previous file.
    const int track = m_Selection.track;
    if (m_Selection.type == kGpsTracks && track >= 0 && std::size_t(track) < set.tracks.size() &&
        m_Selection.segment >= 0 &&
        std::size_t(m_Selection.segment) < set.tracks[std::size_t(track)].segments.size()) {
        FillSegmentList();
        SetReadOnly(gpspath::kSegmentNum, set.tracks[std::size_t(track)].segments.size() < 2);
    } else {
        SetReadOnly(gpspath::kSegmentNum, true);
    }
    // A single kind leaves no choice, so the row is locked. This has to come after the unlocking
    // at the top of the rebuild, or the lock would be undone.
    if (type && type->GetItemCount() == 1)
        type->SetItemReadOnly(true);

    // Depends on the type, track and segment settled above, so the time, elevation and text checks
    // below look at the points that will be drawn.
    const TelemetrySegment* points = GetSelectedPointList();
    if (!points)
        return;
    // One point with a time is enough to leave the time option editable; it is locked when not a
    // single point has one.
    const bool timed = std::any_of(points->points.begin(), points->points.end(),
                                   [](const auto& p) { return p.time.has_value(); });
    SetReadOnly(gpspath::kNormTime, !timed);
    if (auto* mode = dynamic_cast<CParameterEnum*>(Declared(gpspath::kPathMode))) {
        std::int32_t value = mode->GetValue();
        mode->ClearItems();
        mode->ClearItemConstraints();
        mode->AddItemByKey("GPSPath.ModePath", 0);
        if (HasElevation(*points)) {
            mode->AddItemByKey("GPSPath.ModeEle1", 1);
            mode->AddItemByKey("GPSPath.ModeEle2", 2);
        }
        // Without elevation the list holds just the value 0, so a stored mode 1 or 2 falls back to
        // the plain path. The clamped value, not the stored one, then decides whether the four
        // path rows below are locked.
        value = std::clamp(value, 0, mode->GetItemCount() - 1);
        mode->FillGridItem();
        ShowEnumValue(mode, value);
        for (const ParamDeclaration* row : {&gpspath::kPathBackColor, &gpspath::kPathStart,
                                            &gpspath::kPathLength, &gpspath::kStretch})
            SetReadOnly(*row, value != 0);
    }
    const bool names = std::any_of(points->points.begin(), points->points.end(),
                                   [](const auto& p) { return !p.name.empty(); });
    const bool comments = std::any_of(points->points.begin(), points->points.end(),
                                      [](const auto& p) { return !p.cmt.empty(); });
    // With neither names nor comments in the points, the text mode is locked, and the forced
    // update locks the dependent rows whatever mode is stored.
    if (!names && !comments) {
        SetReadOnly(gpspath::kShowTextMode, true);
        UpdateTextItems(true);
        return;
    }
    SetReadOnly(gpspath::kShowTextMode, false);
    UpdateTextItems(false);
    if (auto* textType = dynamic_cast<CParameterEnum*>(Declared(gpspath::kTextType))) {
        std::int32_t value = textType->GetValue();
        textType->ClearItems();
        textType->ClearItemConstraints();
        if (names)
            textType->AddItemByKey("GPSPath.TextNamesOnly", 0);
        if (comments)
            textType->AddItemByKey("GPSPath.TextCmtOnly", 1);
        if (names && comments)
            textType->AddItemByKey("GPSPath.TextNamesAndCmt", 2);
        value = std::clamp(value, 0, textType->GetItemCount() - 1);
        textType->FillGridItem();
        ShowEnumValue(textType, value);
    }
}

// Lists the routes or tracks that hold data. The item value is the index in the file while an
// unnamed entry is shown by its number among the listed ones: with an empty first route, a named
// second and an unnamed third, the third appears as 2 and carries the value 2.
void CGPSPathObject::FillTrackList(bool routes) {
    auto* list = dynamic_cast<CParameterEnum*>(Declared(gpspath::kTrackNum));
    const CResourceTelemetry* telemetry = GetTelemetry();
    if (!list || !telemetry)
        return;
    const qc::formats::TelemetryTrackSet& set = telemetry->GetTrackSet();
    list->ClearItems();
    list->ClearItemConstraints();
    int ordinal = 0;
    bool severalSegments = false;
    const std::size_t count = routes ? set.routes.size() : set.tracks.size();
    for (std::size_t i = 0; i < count; ++i) {
        const bool holds =
            routes ? !set.routes[i].segment.points.empty() : !set.tracks[i].segments.empty();
        if (!holds)
            continue;
        // Looks at all listed tracks, not just the chosen one, to find out whether a segment
        // choice can matter at all for this file.
        if (!routes && set.tracks[i].segments.size() > 1)
            severalSegments = true;
        const std::string& name = routes ? set.routes[i].name : set.tracks[i].name;
        ++ordinal;
        list->AddItem(name.empty() ? std::to_string(ordinal) : name, std::int32_t(i));
    }
    // No entry with data gives -1. The range check in UpdateDataItems then fails for tracks and
    // the segment row is locked.
    if (list->GetItemCount() == 0)
        m_Selection.track = -1;
    // If no track has a second segment, the segment is fixed at 0 and its row locked, whatever was
    // chosen for an earlier file.
    if (!routes && !severalSegments) {
        SetReadOnly(gpspath::kSegmentNum, true);
        m_Selection.segment = 0;
    }
    if (m_Selection.track == -1 || m_Selection.track >= list->GetItemCount())
        m_Selection.track = list->GetItemCount() == 0 ? -1 : 0;
    list->FillGridItem();
    // The rows' values are the entries' indices: the first listed entry stands for 0.
    std::int32_t shown = m_Selection.track;
    if (shown >= 0 && !list->HasItemValue(shown) && list->GetItemCount() > 0)
        shown = list->GetItemValue(0);
    ShowEnumValue(list, shown);
}

void CGPSPathObject::FillSegmentList() {
    auto* list = dynamic_cast<CParameterEnum*>(Declared(gpspath::kSegmentNum));
    const CResourceTelemetry* telemetry = GetTelemetry();
    if (!list || !telemetry)
        return;
    const qc::formats::TelemetryTrackSet& set = telemetry->GetTrackSet();
    list->ClearItems();
    list->ClearItemConstraints();
    const int track = m_Selection.track;
    // A track with one segment needs no list. The selection is set to that segment, the row is
    // locked and no items are added. The index tests come first so that the segments are not read
    // for a track out of range.
    if (track < 0 || std::size_t(track) >= set.tracks.size() ||
        set.tracks[std::size_t(track)].segments.size() <= 1) {
        m_Selection.segment = 0;
        list->SetItemReadOnly(true);
        ShowEnumValue(list, 0);
        return;
    }
    const auto& segments = set.tracks[std::size_t(track)].segments;
    int ordinal = 0;
    // Empty segments are skipped but keep their index: if the second of three is empty, the list
    // shows 1 and 2 with the values 0 and 2. The value is what m_Selection.segment uses to find
    // the points.
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (!segments[i].points.empty())
            list->AddItem(std::to_string(++ordinal), std::int32_t(i));
    if (list->GetItemCount() == 0)
        m_Selection.segment = -1;
    list->FillGridItem();
    ShowEnumValue(list, m_Selection.segment);
}

void CGPSPathObject::UpdateColorItems() {
    // Mode 0 draws in one colour, so the single colour and opacity are editable and the from and
    // to rows locked. The other modes blend between two ends and turn this round.
    const std::int32_t mode = ParamInt(gpspath::kColorMode, 0);
    SetReadOnly(gpspath::kPathColor, mode != 0);
    SetReadOnly(gpspath::kPathOpacity, mode != 0);
    for (const ParamDeclaration* row : {&gpspath::kPathColorFrom, &gpspath::kPathOpacityFrom,
                                        &gpspath::kPathColorTo, &gpspath::kPathOpacityTo})
        SetReadOnly(*row, mode == 0);
}

void CGPSPathObject::UpdateMapItemsReadOnly() {
    // A map background belongs to the plain path, mode 0. In the elevation modes the map type, the
    // image and the image's settings are all locked.
    const bool route = ParamInt(gpspath::kPathMode, 0) == 0;
    SetReadOnly(gpspath::kMapType, !route);
    SetReadOnly(gpspath::kImageRes, !route);
    // Scale, offset and extent describe a chosen image, so they also need telemetry and an image
    // id other than 0. The image row itself stays editable without them, or no image could be
    // picked.
    const bool editable = route && GetTelemetry() && ParamInt(gpspath::kImageRes, 0) != 0;
    for (const ParamDeclaration* row :
         {&gpspath::kAddCopyrightBG, &gpspath::kBgMapScaleX, &gpspath::kBgMapScaleY,
          &gpspath::kBgMapOffsetX, &gpspath::kBgMapOffsetY, &gpspath::kBgMapExtX,
          &gpspath::kBgMapExtY})
        SetReadOnly(*row, !editable);
}

void CGPSPathObject::UpdateMapSourceItems() {
    const std::int32_t type = ParamInt(gpspath::kMapType, 0);
    const std::int32_t service = qc::base::GetAppParameterInt("GPXMapProvider", 0);
    // Guards the provider lookup below. A type that is neither a provider index nor the custom
    // type leaves the key row in its present state.
    const bool entry = type >= 0 && std::size_t(type) < m_Providers.size();
    if (entry || type == kCustomMapType)
        SetReadOnly(gpspath::kAPIKey,
                    service == 1 ||
                        (type != kCustomMapType && m_Providers[std::size_t(type)].apiKeyId < 1));
    SetReadOnly(gpspath::kMapURL, type != kCustomMapType);
    SetReadOnly(gpspath::kAddCopyright, service == 1);
    SetReadOnly(gpspath::kCopyright,
                ParamInt(gpspath::kAddCopyright, 1) == 0 || type != kCustomMapType || service == 1);
}

void CGPSPathObject::UpdateSyncItems() {
    // Without these three rows the object has no synchronisation part in its grid, so nothing is
    // changed.
    if (!Declared(gpspath::kResources) || !Declared(gpspath::kVideos) ||
        !Declared(gpspath::kVideoDuration))
        return;
    const CResourceTelemetry* telemetry = GetTelemetry();
    const bool camera = telemetry && telemetry->IsCameraTelemetry();
    // The object's own video choice counts when it has camera telemetry and does not use its
    // parent's. With kUseParent at 1 the video rows are locked, but kUseParent stays editable so
    // that the user can switch back.
    const bool own = camera && ParamInt(gpspath::kUseParent, 0) == 0;
    for (const ParamDeclaration* row :
         {&gpspath::kVideos, &gpspath::kAddVideos, &gpspath::kWholePath})
        SetReadOnly(*row, !own);
    SetReadOnly(gpspath::kUseParent, !camera);
    const bool chosen = ParamInt(gpspath::kVideos, -1) != -1;
    SetReadOnly(gpspath::kVideoDuration, !(own && chosen));
    // Removes the duration of a video chosen earlier, which would otherwise remain visible beside
    // an empty choice.
    if (!chosen)
        SetParamText(gpspath::kVideoDuration, std::string());
}

// The force flag locks the text rows whatever the mode, for points without names or comments.
// Otherwise mode 0 locks them, and the other modes choose which position rows are used.
void CGPSPathObject::UpdateTextItems(bool force) {
    const std::int32_t mode = ParamInt(gpspath::kShowTextMode, 4);
    const bool r = force || mode == 0;
    for (const ParamDeclaration* row :
         {&gpspath::kTextType, &gpspath::kTextVertAlign, &gpspath::kTextHorizAlign,
          &gpspath::kTextFont, &gpspath::kPathTextColor, &gpspath::kPathBrush,
          &gpspath::kPathCntrWidth})
        SetReadOnly(*row, r);
    SetReadOnly(gpspath::kForceText, r || mode == 1);
    // Modes 1 and 2 use one position for all texts, so the previous and next rows are hidden and
    // the common row shown. The other modes swap these. In mode 3, unforced, the previous row is
    // visible but locked and the next row can be edited.
    const bool all = mode == 1 || mode == 2;
    SetHidden(gpspath::kPositionPrev, all);
    SetHidden(gpspath::kPositionNext, all);
    if (!all) {
        SetReadOnly(gpspath::kPositionPrev, r || mode == 3);
        SetReadOnly(gpspath::kPositionNext, r);
    }
    SetHidden(gpspath::kPositionAll, !all);
    // The plain force flag is enough here: this line is reached in modes 1 and 2, where mode 0
    // cannot be the reason for a lock.
    if (all)
        SetReadOnly(gpspath::kPositionAll, force);
}

void CGPSPathObject::FillVideoList() {
    // "None", then the video objects beside this one that play a camera video.
    FillSyncVideoList(dynamic_cast<CParameterEnum*>(Declared(gpspath::kVideos)), nullptr,
                      dynamic_cast<CParameterText*>(Declared(gpspath::kVideoDuration)), true);
    if (auto* list = dynamic_cast<CParameterEnum*>(Declared(gpspath::kVideos))) {
        list->FillGridItem();
        // Writes the list's own value back unchanged, so that the row shows it against the items
        // just filled in.
        ShowEnumValue(list, list->GetValue());
    }
}

// Lets the base class react first, then updates what depends on the changed row, and finally
// passes the notice to OnGpsPropertyChanged. That order lets the buttons and the video rows act on
// a selection and resources that are already up to date.
int CGPSPathObject::OnPropertyChanged(PropertyChange& change) {
    CBaseParameter* changed = FindRowParameter(change.notice.item);
    const std::string key = changed ? changed->GetKeyName() : std::string();
    const std::string typedKey = key == gpspath::kAPIKey.key && change.notice.item
                                     ? change.notice.item->GetValue()
                                     : std::string();
    int refill = CDrawableObject::OnPropertyChanged(change);
    // An in-place button's notice may come without its row's parameter: the buttons act by id.
    if (key.empty()) {
        // Commands from kGpsBrowseCommand upwards are passed on with an empty key; smaller ids are
        // left to the base class. The marker's reset button arrives this way. Nothing below this
        // block runs for such a notice.
        if (change.ButtonId() >= kGpsBrowseCommand && GetContainer())
            OnGpsPropertyChanged(key, change, refill);
        return refill;
    }
    // A click on the browse button carries the same key but is no new choice from the list. It
    // skips this branch, matches no other, and reaches OnGpsPropertyChanged at the end.
    if (key == gpspath::kResources.key && change.ButtonId() != kGpsBrowseCommand) {
        const std::int32_t id = ParamInt(gpspath::kResources, -1);
        CResourceLibrary* library = StoreOf(*this);
        ResourceObjectRef found = library && id >= 0
                                      ? library->FindResourceByID(id, kResourceTelemetry)
                                      : ResourceObjectRef();
        // An id of -1, or one the library does not know, gives an empty reference, so the
        // telemetry slot is cleared instead of keeping the old file.
        SetResource(0, ResourceRef(found.Get()));
        refill = 1;
    } else if (key == gpspath::kDataType.key || key == gpspath::kTrackNum.key ||
               key == gpspath::kSegmentNum.key) {
        // The present selection is the fallback for rows without a value. All three are read
        // together, because a new type or track may make the stored segment invalid, and
        // ResolveSelection settles that before the lists are rebuilt.
        m_Selection.type = ParamInt(gpspath::kDataType, m_Selection.type);
        m_Selection.track = ParamInt(gpspath::kTrackNum, m_Selection.track);
        m_Selection.segment = ParamInt(gpspath::kSegmentNum, m_Selection.segment);
        ResolveSelection(false);
        UpdateDataItems(true);
        // Another track or segment may have elevation where the last one had none, so the colour
        // modes have to be built again from the new points.
        FillColorModeList();
        refill = 1;
    } else if (key == gpspath::kMapType.key) {
        UpdateMapProviderItems(ParamInt(gpspath::kMapType, 0));
        UpdateMapSourceItems();
    } else if (key == gpspath::kAPIKey.key) {
        StoreTypedApiKey(ParamInt(gpspath::kMapType, 0), ParamText(gpspath::kAPIKey));
    } else if (key == gpspath::kAddCopyright.key) {
        UpdateMapSourceItems();
    } else if (key == gpspath::kColorMode.key) {
        UpdateColorItems();
    } else if (key == gpspath::kPathMode.key) {
        // The mode decides on the locks of the path rows, which UpdateDataItems sets, and on those
        // of the map rows, which are set next. The type is kept because the user did not change
        // it.
        UpdateDataItems(true);
        UpdateMapItemsReadOnly();
    } else if (key == gpspath::kShowTextMode.key) {
        UpdateTextItems(false);
    } else if (key.rfind("GPSBgMap", 0) == 0 || key == gpspath::kAddCopyrightBG.key) {
        // The rfind search is limited to position 0, so it tests for a prefix: the rows named with
        // it need no list here, and a new background row with that prefix is covered as well.
        ReleaseMapCache();
    } else if (key == gpspath::kImageRes.key) {
        const std::int32_t id = ParamInt(gpspath::kImageRes, 0);
        CResourceLibrary* library = StoreOf(*this);
        // Looks up ids above 0, since 0 is the list's entry for no image. The empty reference then
        // clears slot 1, the map image, while slot 0 holds the telemetry.
        ResourceObjectRef found =
            library && id > 0 ? library->FindResourceByID(id, kResourceImage) : ResourceObjectRef();
        SetResource(1, ResourceRef(found.Get()));
        // Choosing an image unlocks its scale, offset and extent rows, and going back to the entry
        // 0 locks them again.
        UpdateMapItemsReadOnly();
    } else if (key == gpspath::kUseParent.key) {
        UpdateSyncItems();
    } else if (key == gpspath::kNormTime.key) {
        RebuildPathSteps();
    }
    (void)typedKey;
    if (GetContainer())
        OnGpsPropertyChanged(key, change, refill);
    // Done for a change in any known row, including those without a branch above, so the next
    // drawing uses the new values.
    InvalidateCache();
    return refill;
}

} // namespace qc::gps
