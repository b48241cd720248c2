#pragma once
// A key-framed rectangle an effect edits on the canvas: four integer borders (left, top, right,
// bottom) in 1/100000 of the effect's rectangle, hit and dragged by eight handles and its inside at
// the editor's cursor frame, and set by the commands of the region menu (the parent's picture,
// the neighbouring key points, a zero size). The crop tools and the de-logo region share it.
//
// Hit codes: 1 inside, 2 top-left, 3 top-middle, 4 top-right, 5 bottom-left, 6 bottom-middle,
// 7 bottom-right, 8 left-middle, 9 right-middle; -1 none.

#include <initializer_list>
#include <vector>

#include "model/entities/EntityServices.h"
#include "model/objectbase/BaseObject.h"

namespace qc::effects {

// The region menu's commands.
enum RegionCommand {
    kRegionParentBorders = 1,
    kRegionParentWidth = 2,
    kRegionParentHeight = 3,
    kRegionPreviousBorders = 4,
    kRegionPreviousSize = 5,
    kRegionPreviousWidth = 6,
    kRegionPreviousHeight = 7,
    kRegionNextBorders = 8,
    kRegionNextSize = 9,
    kRegionNextWidth = 10,
    kRegionNextHeight = 11,
    kRegionEdit = 12,
    kRegionZeroSize = 13,
};

// Shows a menu at the mouse position and answers the chosen command (0: none, or no menu service).
int ChooseFromMenu(const std::vector<MenuItem>& items);
// The same, answering 0 for a command that is not among the enabled items.
int ChooseEnabledFromMenu(const std::vector<MenuItem>& items);

class RegionBorders {
public:
    // Left, top, right, bottom (key-framed integers); null until the owner made them.
    CBaseParameter* border[4] = {nullptr, nullptr, nullptr, nullptr};
    // The four values at the start of a drag.
    double dragOrigin[4] = {0, 0, 0, 0};

    bool Complete() const { return border[0] && border[1] && border[2] && border[3]; }
    // The values at the effect-local frame (non-finite values read as 0).
    void ValuesAt(const CBaseObject& owner, int frame, double out[4]) const;
    // The region in the coordinates of rect at the frame.
    CRectD OnRect(const CBaseObject& owner, const CRectD& rect, int frame) const;
    // The point of a handle (1: the centre) of a region; false for other codes.
    static bool HandlePoint(int code, const CRectD& region, CPointD* point);
    // The handle squares (selection-marker size, in the order top-left, top-middle, top-right,
    // right-middle, bottom-right, bottom-middle, bottom-left, left-middle), then the region itself.
    int HitCode(const CBaseObject& owner, POINT point, const RECT& rect, int frame) const;

    // The drag origin at the cursor frame; every key remembers its value.
    void BeginDrag(const CBaseObject& owner, int code);
    // One move: (x1, y1) the new left/top (for code 1 the new centre), (x2, y2) the new
    // right/bottom, in the coordinates of the owner's rectangle. A handle dragged past the edge
    // opposite its start turns into its mirror; answers the code used (0: nothing done).
    int Drag(CBaseObject& owner, int code, double x1, double y1, double x2, double y2);

    // The menu (resource 230): with firstItems the "Edit parameter"/"Apply effect" item (the one
    // for toolsOpen) and a separator first; greyed outside the effect's time (all but the first
    // item), and the commands named while the effect is not shown at the cursor.
    std::vector<MenuItem> MenuItems(CBaseObject& owner, bool firstItems, bool toolsOpen,
                                    std::initializer_list<int> greyedWhenHidden) const;
    // The borders a command gives, from the values now and the parent's picture (in the
    // coordinates of the owner's rectangle); false when it is skipped.
    bool Compute(const CBaseObject& owner, int command, const CRectD& parent, double out[4]) const;
    // Writes the values at the cursor frame like a drag without delta: every key's drag origin
    // takes the new value, key points where the key editor asks for them, the grid items
    // refreshed, the key editors told and same-type parameters synchronised.
    void Write(CBaseObject& owner, const double values[4]);
    // One drag step's write at the cursor frame: key points holding the drag origin where the key
    // editor asks for them (without key operations such a step changes nothing, logged once), the
    // changed borders set from their origin, the key editors told, the cache dropped.
    void WriteDragged(CBaseObject& owner, const double values[4], const bool changed[4]);
};

// The editor's cursor as an effect-local frame (0 when there is none), and the last frame (the
// duration - 1, at least 1).
int RegionCursorFrame(const CBaseObject& owner);
int RegionLastFrame(const CBaseObject& owner);

} // namespace qc::effects
