#pragma once
// A timeline row: one layer of the opened level (or the pinned movement path with its layer). Six
// small cells (visibility, lock, composition mode, waveform, menu, name) and the track cell that
// holds the row's blocks: clip blocks and movement keys of the layer's objects, and the marks of
// their markers and delete zones.

#include <functional>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "platform/window/core/ReportRecord.h"
#include "platform/window/core/TrackModel.h"

class CMyTrackBlock;
class IMarkerPalette;

// Columns of a row, in the order the timeline creates them.
enum TimelineColumn : int {
    kColumnVisibility = 0,
    kColumnLock = 1,
    kColumnComposition = 2,
    kColumnWaveform = 3,
    kColumnMenu = 4,
    kColumnName = 5,
    kColumnTrack = 6,
    kColumnCount = 7,
};

// Image ids of the row's cells in the track control's image manager.
enum TimelineRowIcon : int {
    kIconVisible = 100,
    kIconHidden = 101,
    kIconUnlocked = 102,
    kIconLocked = 103,
    kIconMenu = 106,
    kIconWaveformOn = 109,
    kIconComposition = 114,
    kIconWaveformOff = 115,
    // The switch columns' header pictures.
    kHeaderIconVisibility = 104,
    kHeaderIconLock = 105,
    kHeaderIconMenu = 107,
    kHeaderIconWaveform = 108,
    kHeaderIconComposition = 113,
};

// Colours of the row's marks (COLORREF).
constexpr COLORREF kCutFragmentColor = 0x000080;
constexpr COLORREF kTrackingSegmentColor = 0x00FF00;
constexpr COLORREF kTrackingKeyColor = 0xE9FD4A;

class CMyReportRecord : public wk::ReportRecord {
public:
    // Re-created rows (the kit's exchange): no layer, two placeholder cells.
    CMyReportRecord();
    // palette: the scene's marker colours (may be null); the layer is object itself when it is a
    // layer; dpi scales the layer's height.
    CMyReportRecord(const IMarkerPalette* palette, CLayerObject* layer, CBaseObject* object,
                    int dpi = 96);
    ~CMyReportRecord() override;
    const char* GetRuntimeClassName() const override { return "CMyReportRecord"; }

    void AddObjectBlocks(CBaseObject* object, int previousEnd);
    void AddObjectMarks(CBaseObject* object);
    void AddDeleteZoneMarks(CBaseObject* object);
    void AddMarkerMarks(CBaseObject* object);
    void AddMarkerMark(const MarkerRef& marker, CBaseObject* object);
    void RemoveObjectMarks(CBaseObject* object);
    void RemoveDeleteZoneMarks(CBaseObject* object);
    // After a re-creation: takes the cells back from the record's cell list.
    void BindItems(const IMarkerPalette* palette);

    BOOL CanReceiveBlocks() const override { return m_bCanReceiveBlocks; }
    void DoPropExchange(wk::PropExchange* px) override;

    CLayerObject* GetLayer() const { return m_Layer.Get(); }
    // The layer's id, also for a record re-created from a dragged row (-1: none).
    int GetLayerID() const { return m_Layer ? m_Layer->GetObjectId() : m_nLayerID; }
    void SetLayer(CLayerObject* layer) { m_Layer = qc::TRef<CLayerObject>(layer); }
    wk::TrackItem* GetTrackItem() const { return m_pTrack; }
    wk::ReportItem* GetCell(int column) const;

private:
    void RemoveMarks(CBaseObject* object, bool zonesOnly);
    // Sets a position so that a negative one survives the cell's clamping to its lowest position.
    void AddBlock(CMyTrackBlock* block, std::int64_t position);

    const IMarkerPalette* m_pPalette = nullptr;
    wk::ReportItem* m_pCells[kColumnCount] = {};
    wk::TrackItem* m_pTrack = nullptr;
    qc::TRef<CLayerObject> m_Layer;
    int m_nLayerID = -1;
    BOOL m_bCanReceiveBlocks = TRUE;
};

// Makes the zone marks of a media object again when it took over edited zones; find: the row of
// an object's layer (null when it has none).
class CZoneMarksRefresher : public IEditedZonesListener {
public:
    explicit CZoneMarksRefresher(std::function<CMyReportRecord*(CBaseObject*)> find)
        : m_Find(std::move(find)) {}
    void OnEditedZonesTaken(CBaseObject* object) override;

private:
    std::function<CMyReportRecord*(CBaseObject*)> m_Find;
};
