#pragma once
// A marker of the timeline's marker line: the timeline's view of a marker record held by the
// scene or by an object. It keeps a weak reference to its record; a marker whose record has gone
// keeps its last texts.

#include <memory>
#include <string>

#include "model/objectbase/MarkerObject.h"
#include "model/objectbase/ModelInterfaces.h"
#include "platform/window/core/TrackModel.h"

class IProject;
class IMarkerPalette;

class CMyTrackMarker : public wk::TrackMarker, public ITimelineItem {
public:
    const char* GetRuntimeClassName() const override { return "CMyTrackMarker"; }

    // A new marker with the defaults; the caller owns its one reference.
    static CMyTrackMarker* NewTrackMarker() { return new CMyTrackMarker(); }

    // Fills caption, visibility, frame rate (with a project), comment and colour from the record.
    void UpdateFromRecord(const IProject* project);
    MarkerRef LockMarkerRecord() const { return MarkerRecord.lock(); }
    MarkerRef GetShownMarker() const override { return LockMarkerRecord(); }
    void SetMarkerRecord(const MarkerRef& record) { MarkerRecord = record; }

    std::string GetTooltipText() const override;
    void ExchangeProperties(wk::PropExchange* px) override;

    COLORREF GetBackColor() const { return BackColor; }
    void SetBackColor(COLORREF c) { BackColor = c; }
    BOOL IsVisibleMarker() const { return bVisibleMarker; }
    void SetVisibleMarker(BOOL v) { bVisibleMarker = v; }
    BOOL IsCaptionVisible() const { return bCaptionVisible; }
    void SetCaptionVisible(BOOL v) { bCaptionVisible = v; }
    BOOL IsToolTipVisible() const { return bMarkerToolTipVisible; }
    void SetToolTipVisible(BOOL v) { bMarkerToolTipVisible = v; }
    BOOL IsUseDefaultColor() const { return bUseDefaultColor; }
    void SetUseDefaultColor(BOOL v) { bUseDefaultColor = v; }
    int GetGlobalTime() const { return GlobalTime; }
    void SetGlobalTime(int t) { GlobalTime = t; }
    double GetFrameRate() const { return FrameRate; }
    void SetFrameRate(double r) { FrameRate = r; }
    const std::string& GetComment() const { return Comment; }
    void SetComment(const std::string& c) { Comment = c; }
    int GetIsInherited() const { return IsInherited; }
    void SetIsInherited(int v) { IsInherited = v; }

private:
    std::weak_ptr<CMarkerObject> MarkerRecord;
    BOOL bVisibleMarker = TRUE;
    BOOL bMarkerToolTipVisible = FALSE;
    BOOL bCaptionVisible = TRUE;
    BOOL bUseDefaultColor = TRUE;
    COLORREF BackColor = 0xFFFFFF;
    int GlobalTime = 0;
    double FrameRate = 30.0;
    std::string Comment;
    int IsInherited = 0;
};

// The plain-text tooltip of a marker (markers and object-marker blocks share it): the name, one
// time line when the local time equals the shown time, else a global and a local line, then the
// comment; trimmed.
std::string FormatMarkerTooltip(const std::string& name, const std::string& comment, bool global,
                                int globalTime, int localTime, double frameRate);

// The colour a marker record is drawn in: its own colour for index -1 or an index outside the
// palette, else the palette's entry.
COLORREF MarkerRecordColor(const CMarkerObject& record, const IMarkerPalette* palette);
