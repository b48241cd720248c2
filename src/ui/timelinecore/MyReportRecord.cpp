/*
 * Builds one row of the timeline: a cell for each column and, in the track cell, the blocks, keys
 * and marks of the row's objects. AddObjectBlocks turns an object into blocks and adds its cut and
 * marker marks, which carry the object as their owner so that RemoveMarks can find them again. Cut
 * marks also record their state in the zones' Reserved field and are rebuilt when zones change. A
 * row re-created by class name starts with placeholder cells, and BindItems connects its cells
 * afterwards.
 */
#include "ui/timelinecore/MyReportRecord.h"

#include <algorithm>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "base/sharedhelpers/ValueRestorer.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/ServicePointData.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/MovementPath.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"
#include "ui/timelinecore/MyTrackMarker.h"

namespace {

// Kind flag of vector shapes, which tracking mode shows as a segment with a key.
constexpr std::uint64_t kObjVectorShape = 0x200000;

// Rows and their track cells are re-created by class name when rows are dragged.
const bool kRegistered = wk::RegisterReportClass<CMyReportRecord>("CMyReportRecord") &&
                         wk::RegisterReportClass<wk::TrackItem>("TrackItem");

// "TrackStartPoint" of a movement point or a service point (1 when the object has none).
int TrackStartPointOf(CBaseObject* object) {
    if (auto* point = dynamic_cast<IMovementPoint*>(object))
        return point->GetPointData().TrackStartPoint;
    if (auto* data = dynamic_cast<CServicePointData*>(object))
        return data->m_TrackStartPoint;
    return 1;
}

// ceil(trunc(|d| × rate + 1e-8) / 1000) with the sign of d, within int.
std::int64_t ZoneFrames(double d, double rate) {
    // At a rate of 25, 1000 gives 25 frames and 1010 gives 26. The small addend makes a product
    // just under 25001 count as 25001, so rounding noise does not lose the last frame.
    const double scaled = std::trunc(std::fabs(d) * rate + 1e-8);
    // Tested before the cast, since converting a NaN, an infinity or a value beyond 64 bits to an
    // integer is undefined.
    if (!std::isfinite(scaled) || scaled > 9.0e18)
        return d < 0 ? INT32_MIN : INT32_MAX;
    const std::int64_t n = std::int64_t(scaled);
    const std::int64_t f = n / 1000 + (n % 1000 ? 1 : 0);
    return d < 0 ? -f : f;
}

} // namespace

// Used when a row is re-created by class name; the column cells are connected later by BindItems.
CMyReportRecord::CMyReportRecord() {
    (void)kRegistered;
    AddItem(new wk::ReportItemText("Field Col 0"));
    AddItem(new wk::ReportItemText("Field Col 1"));
}

// An object that is itself a layer replaces the layer argument, and a row without an object shows
// its layer instead; both may be null. The row height is given for 96 dpi, so a height of 20
// becomes 30 at 144 dpi.
CMyReportRecord::CMyReportRecord(const IMarkerPalette* palette, CLayerObject* layer,
                                 CBaseObject* object, int dpi)
    : m_pPalette(palette) {
    CBaseObject* o = object;
    if (o && o->IsClassId(kClassLayer))
        layer = static_cast<CLayerObject*>(o);
    m_Layer = qc::TRef<CLayerObject>(layer);
    if (!o)
        o = layer;

    auto* visibility = new wk::ReportItemIcon(o && o->IsVisible() ? kIconVisible : kIconHidden);
    auto* lock = new wk::ReportItemIcon();
    // Other kinds keep an empty lock cell.
    if (o &&
        (o->HasKindFlag(kObjDrawable) || o->IsClassId(kClassLayer) || o->IsClassId(kClassAudio)))
        lock->SetIconIndex(o->GetUserLock() ? kIconLocked : kIconUnlocked);
    auto* composition = new wk::ReportItemText();
    if (o && (o->HasKindFlag(kObjDrawable) || o->IsClassId(kClassLayer)) &&
        !o->IsClassId(kClassMoveEffectEx) && !o->HasKindFlag(kObjServicePoint))
        composition->SetIconIndex(kIconComposition);
    auto* waveform = new wk::ReportItemIcon();
    if (!(layer && layer->HasMovementEffects()))
        waveform->SetIconIndex(layer && layer->GetWaveform().Show ? kIconWaveformOn
                                                                  : kIconWaveformOff);
    auto* menu = new wk::ReportItemIcon(kIconMenu);
    auto* name = new wk::ReportItemText(PrependChar(' ', o ? o->GetTitle() : std::string()));
    m_pTrack = new CMyTrackControlItem();
    m_pTrack->SetUnbounded(TRUE);
    // The order must match the column constants, because cells are looked up by those indices.
    wk::ReportItem* cells[kColumnCount] = {visibility, lock, composition, waveform,
                                           menu,       name, m_pTrack};
    for (int i = 0; i < kColumnCount; ++i) {
        m_pCells[i] = AddItem(cells[i]);
        m_pCells[i]->SetEditable(i == kColumnName);
        m_pCells[i]->SetAlignment(i == kColumnComposition ? 0x400004 : 4);
    }
    // A layer whose height is not set yet (0) starts at 20.
    if (layer)
        SetRowHeight((layer->GetLayerHeight() > 0 ? layer->GetLayerHeight() : 20) * dpi / 96);
}

CMyReportRecord::~CMyReportRecord() = default;

wk::ReportItem* CMyReportRecord::GetCell(int column) const {
    return column >= 0 && column < kColumnCount ? m_pCells[column] : nullptr;
}

// A position of 0 or more is set before the block enters the track. A negative one is applied
// after adding, by ForcePositionUpdate and then SetPosition. Callers set the length after this
// call.
void CMyReportRecord::AddBlock(CMyTrackBlock* block, std::int64_t position) {
    const int p = wk::ClampTrackPosition(position);
    if (p >= 0)
        block->SetPosition(p);
    m_pTrack->Add(block);
    if (p < 0) {
        block->ForcePositionUpdate(p);
        block->SetPosition(p);
    }
}

// previousEnd is where the preceding block ends; it matters for blocks without a mix, which are
// not drawn over that block.
void CMyReportRecord::AddObjectBlocks(CBaseObject* object, int previousEnd) {
    if (!object || !m_pTrack)
        return;
    // A movement effect gets no block of its own: each point becomes a key of length 0, and a
    // nested map effect goes through this method again. The row stops accepting blocks from
    // elsewhere.
    if (object->IsClassId(kClassMoveEffectEx)) {
        m_bCanReceiveBlocks = FALSE;
        std::pair<qc::base::COLORREF_T, qc::base::COLORREF_T> colors{};
        bool haveColors = false;
        for (CBaseObject* child : object->GetChildren().GetObjects()) {
            if (child->IsClassId(kClassMovePointEffect)) {
                if (!haveColors) {
                    colors = qc::base::GetObjectTimelineColors(child->GetClassId());
                    haveColors = true;
                }
                auto* key = new CMyTrackBlock();
                key->LinkedObject = ObjectRef(child);
                key->BlockIsKey = TRUE;
                // Points that do not start a track get the second colour and the other vertical
                // alignment, so the two sorts can be told apart.
                const bool trackStart = TrackStartPointOf(child) != 0;
                key->SetColor(trackStart ? colors.first : colors.second);
                key->SetVerticalAlignment(trackStart ? 0 : 8);
                key->UpdateTexts();
                AddBlock(key, child->GetStartTime());
                key->SetLength(0);
            } else if (child->IsClassId(kClassMoveMapEffect)) {
                AddObjectBlocks(child, previousEnd);
            }
        }
        return;
    }
    auto* block = new CMyTrackBlock();
    block->LinkedObject = ObjectRef(object);
    if (object->HasKindFlag(kObjMotion)) {
        block->SetHeightPercent(0.0);
        block->SetLocked(TRUE);
    }
    if (object->IsClassId(kClassMoveMapEffect))
        block->IsCanDragThroughRows = FALSE;
    const std::int64_t start = object->GetStartTime();
    const std::int64_t end = start + object->GetDuration();
    // With a previous end of 120, an object from 100 to 200 without mixes is drawn from 120 with
    // length 80; with a mix it keeps 100 and its full length, so the overlap stays visible.
    const std::int64_t position =
        block->HasNoMix() ? std::max<std::int64_t>(previousEnd, start) : start;
    // An object wholly covered by the preceding block gets length 0, which is why the minimum
    // length below can drop to 0.
    const std::int64_t length = position < end ? end - position : 0;
    block->SetMaxLength(INT32_MAX);
    block->SetMinLength(length > 0 ? 1 : 0);
    const auto colors = qc::base::GetObjectTimelineColors(object->GetClassId());
    block->SetColor(object->IsClassId(kClassControlPoint) && TrackStartPointOf(object) == 0
                        ? colors.second
                        : colors.first);
    auto* container = dynamic_cast<IObjectsContainer*>(object->GetParent());
    const bool tracking = container && container->IsTrackingMode();
    if (!tracking)
        block->UpdateTexts();
    AddBlock(block, position);
    block->SetLength(int(std::min<std::int64_t>(length, INT32_MAX)));
    AddDeleteZoneMarks(object);
    AddMarkerMarks(object);
    if (tracking) {
        if (object->IsClassId(kClassVideo))
            block->SetLocked(TRUE);
        // In tracking mode a shape is shown twice: as a low segment that cannot be moved, and as a
        // key at the object's real start, even where the segment was pushed back by previousEnd.
        if (object->HasKindFlag(kObjVectorShape)) {
            block->SetAllowBlockMoving(FALSE);
            block->SelExtraWidth = 0;
            block->SetHeightPercent(0.4);
            block->SetVerticalAlignment(0);
            block->SetMinLength(1);
            block->SetColor(kTrackingSegmentColor);
            auto* key = new CMyTrackBlock();
            key->LinkedObject = ObjectRef(object);
            key->BlockIsKey = TRUE;
            key->SetColor(kTrackingKeyColor);
            key->SetVerticalAlignment(8);
            AddBlock(key, start);
        }
    } else {
        block->SetCuttedLOffset(MediaStartTrim(object));
        block->SetCuttedROffset(CBaseObject::GetCutROffsets(object));
    }
}

// Adds without looking for existing marks, so call RemoveObjectMarks first on a row that already
// shows them.
void CMyReportRecord::AddObjectMarks(CBaseObject* object) {
    AddMarkerMarks(object);
    AddDeleteZoneMarks(object);
}

// Example: zones at 1000 (length 500) and 3000 (length 1000), no trim, speed 1, rate 25. The first
// lies at frame 25. The second loses the 500 cut before it, and 2500 gives 62.5, rounded up to 63.
// For an object starting at 100 with duration 200 the marks stand at 125 and 163, or at 275 and
// 237 when it plays backwards.
void CMyReportRecord::AddDeleteZoneMarks(CBaseObject* object) {
    if (!m_pTrack || !IsMediaObject(object))
        return;
    std::vector<TDeleteZone>* zones = GetMediaDeleteZones(object);
    if (!zones)
        return;
    const double trim = MediaStartTrim(object);
    const double speed = SafePlaybackSpeed(object);
    const bool backwards = object->IsPlayingBackwards();
    const double rate = ProjectFrameRate(object);
    // A zone's mark stands where the source time before it lands once every zone that starts
    // earlier is cut: the lengths of those zones, summed in the order of their starts (a sorted
    // copy and running sums, so a clip of many zones takes n log n, not n squared).
    struct Cut {
        double start, length;
    };
    std::vector<Cut> cuts;
    cuts.reserve(zones->size());
    // Non-finite values stay out because a NaN start breaks the ordering std::sort relies on, and
    // a non-finite length would spoil every later sum.
    for (const TDeleteZone& zone : *zones)
        if (std::isfinite(zone.Start) && std::isfinite(zone.Length))
            cuts.push_back({zone.Start, zone.Length});
    std::sort(cuts.begin(), cuts.end(),
              [](const Cut& a, const Cut& b) { return a.start < b.start; });
    std::vector<double> cutBefore(cuts.size() + 1, 0.0); // cutBefore[k]: the first k lengths
    for (std::size_t k = 0; k < cuts.size(); ++k)
        cutBefore[k + 1] = cutBefore[k] + cuts[k].length;
    for (std::size_t i = 0; i < zones->size(); ++i) {
        TDeleteZone& zone = (*zones)[i];
        zone.Reserved = 0; // the zone's mark is made again below
        if (rate <= 0 || !std::isfinite(zone.Start) || !std::isfinite(zone.Length))
            continue;
        // The strict comparison leaves out the zone itself and zones with the same start, so two
        // zones starting together are marked at the same place.
        const auto earlier =
            std::lower_bound(cuts.begin(), cuts.end(), zone.Start,
                             [](const Cut& cut, double start) { return cut.start < start; });
        const double before = cutBefore[std::size_t(earlier - cuts.begin())];
        const std::int64_t f = ZoneFrames((zone.Start - before - trim) / speed, rate);
        const std::int64_t start = object->GetStartTime();
        const std::int64_t position = backwards ? start + object->GetDuration() - f : start + f;
        auto* mark = new CMyTrackBlock();
        mark->OwnerObject = ObjectRef(object);
        mark->BlockIsKey = TRUE;
        mark->MarkerType = kBlockKindCutFragment;
        // An index into the object's own zone list, not the sorted copy. Inserting or removing
        // zones makes it stale, so the marks must then be rebuilt.
        mark->ZoneIndex = int(i);
        mark->SetColor(kCutFragmentColor);
        mark->SetVerticalAlignment(8);
        mark->SetLocked(TRUE);
        mark->UpdateTexts();
        AddBlock(mark, position);
        mark->SetLength(0);
        zone.Reserved = 1; // shown by a mark
    }
}

void CMyReportRecord::AddMarkerMarks(CBaseObject* object) {
    if (!object || !object->GetProject())
        return;
    for (const MarkerRef& marker : object->GetChildren().GetMarkers())
        if (marker)
            AddMarkerMark(marker, object);
}

// The marker's time counts from the object's start: a marker at 40 in an object starting at 100
// stands at 140. The mark names its object as owner and leaves LinkedObject unset, so the link and
// mix code passes over it.
void CMyReportRecord::AddMarkerMark(const MarkerRef& marker, CBaseObject* object) {
    if (!m_pTrack || !marker || !object)
        return;
    auto* mark = new CMyTrackBlock();
    mark->OwnerObject = ObjectRef(object);
    mark->LinkedMarker = marker;
    mark->BlockIsKey = TRUE;
    mark->MarkerType = kBlockKindMarker;
    mark->SetColor(MarkerRecordColor(*marker, m_pPalette));
    mark->SetVerticalAlignment(0);
    // The painter clamps block heights to 0..1.
    mark->SetHeightPercent(1.0);
    mark->SetLocked(TRUE);
    mark->UpdateTexts();
    AddBlock(mark, std::int64_t(object->GetStartTime()) + marker->m_StartTime);
    mark->SetLength(0);
}

// Matches by owner, which this file sets on marks but not on object blocks, so the object's own
// block and keys stay.
void CMyReportRecord::RemoveMarks(CBaseObject* object, bool zonesOnly) {
    if (!m_pTrack)
        return;
    for (int i = 0; i < m_pTrack->GetBlockCount();) {
        auto* block = dynamic_cast<CMyTrackBlock*>(m_pTrack->GetBlock(i));
        const bool wanted = block && block->OwnerObject.Get() == object &&
                            (zonesOnly ? block->MarkerType == kBlockKindCutFragment
                                       : block->MarkerType != kBlockKindObject);
        // The index advances only past blocks that stay; after a removal the next block has moved
        // into the same place.
        if (!wanted) {
            ++i;
            continue;
        }
        // The references are dropped while the block is still in the track; it is not touched
        // after RemoveAt.
        block->OwnerObject = ObjectRef();
        block->LinkedMarker.reset();
        m_pTrack->RemoveAt(i);
    }
}

void CMyReportRecord::RemoveObjectMarks(CBaseObject* object) {
    RemoveMarks(object, false);
}

void CMyReportRecord::RemoveDeleteZoneMarks(CBaseObject* object) {
    RemoveMarks(object, true);
}

// Connects a row whose items already exist. Columns beyond the item count become null, and unlike
// in the first build the name cell is not editable here.
void CMyReportRecord::BindItems(const IMarkerPalette* palette) {
    m_pPalette = palette;
    const int count = std::min(GetItemCount(), int(kColumnCount));
    for (int i = 0; i < kColumnCount; ++i)
        m_pCells[i] = i < count ? GetItem(i) : nullptr;
    // Stops at the name column, leaving the track cell's settings alone.
    for (int i = 0; i < std::min(count, int(kColumnName) + 1); ++i) {
        m_pCells[i]->SetEditable(FALSE);
        m_pCells[i]->SetAlignment(i == kColumnComposition ? 0x400004 : 4);
    }
    if (m_pCells[kColumnName] && !dynamic_cast<wk::ReportItemText*>(m_pCells[kColumnName]))
        m_pCells[kColumnName] = nullptr;
    // Null when the last column is missing or of another type; the methods that add or remove
    // blocks and marks then do nothing.
    m_pTrack = dynamic_cast<wk::TrackItem*>(m_pCells[kColumnTrack]);
}

// The id is taken from the current layer just before the exchange, with -1 for none. A loaded id
// lands in m_nLayerID and does not set m_Layer. The property names are storage keys, so their
// spelling has to stay for stored rows to be read.
void CMyReportRecord::DoPropExchange(wk::PropExchange* px) {
    m_nLayerID = m_Layer ? m_Layer->GetObjectId() : -1;
    px->ExchangeInt("LayerID", m_nLayerID, -1);
    px->ExchangeBool("CanRecieveBlocks", m_bCanReceiveBlocks, TRUE);
    wk::ReportRecord::DoPropExchange(px);
}

// An unset finder or an object without a row is ignored. Old marks go first, or each edit would
// add a second set, and the layout is recalculated once the new ones are in.
void CZoneMarksRefresher::OnEditedZonesTaken(CBaseObject* object) {
    CMyReportRecord* row = m_Find ? m_Find(object) : nullptr;
    if (!row)
        return;
    row->RemoveDeleteZoneMarks(object);
    row->AddDeleteZoneMarks(object);
    row->GetTrackItem()->RecalcLayout();
}
