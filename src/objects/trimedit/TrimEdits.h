#pragma once
// Trim edits of the media objects (video, animation and audio objects, audio visualisations):
// the start trim and the end position their property grids show, typed in or reset by the grid's
// buttons. One implementation for every kind, over the kind's media-edit accessors.

#include <string>

class CBaseObject;

namespace qc::objects {

// Grid command ids of the trim buttons.
constexpr int kTrimStartButton = 1008;  // start trim to 0, always the start side
constexpr int kTrimEndButton = 1009;    // end position unset, always the end side
constexpr int kTrimStartCommand = 1010; // like 1008, on the end side for reversed objects
constexpr int kTrimEndCommand = 1011;   // the end trim to 0, on the start side when reversed

// A change of a trim item or a press of a trim button.
struct TrimGridEvent {
    int id = 0;              // a button's id; below 1 for an edit of an item
    bool spinEdited = false; // the frame spin was edited (else the time-code text)
    int frames = 0;
    std::string text;
};

// The trim items of the object's property grid (the grid implements it).
class ITrimGridItems {
public:
    virtual ~ITrimGridItems() = default;
    virtual void SetStartItems(const std::string& /*text*/, int /*frames*/) {}
    virtual void SetEndItems(const std::string& /*text*/, int /*frames*/) {}
    // The object's start time items and its duration items (frames).
    virtual void SetStartTimeItems(int /*start*/) {}
    virtual void SetDurationItems(int /*frames*/) {}
    virtual void RefreshTrimmedLength() {}
};

// Re-trims one side and re-times the object on its layer.
void ApplyTrimEdit(CBaseObject* object, const TrimGridEvent& event, bool endSide,
                   ITrimGridItems* grid);
// Sets the end position alone; the object keeps its span.
void ApplyEndPositionEdit(CBaseObject* object, const TrimGridEvent& event, ITrimGridItems* grid);
// For the object and the objects edited with it.
void ApplyStartTrimCommand(CBaseObject* object, const TrimGridEvent& event, ITrimGridItems* grid);
void ApplyEndTrimCommand(CBaseObject* object, const TrimGridEvent& event, ITrimGridItems* grid);
// What a media object's property-change handler calls for a trim item (endItem: one of the end
// items changed) or a trim button.
void RouteTrimGridEvent(CBaseObject* object, const TrimGridEvent& event, bool endItem,
                        ITrimGridItems* grid);

} // namespace qc::objects
