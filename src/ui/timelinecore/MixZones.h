#pragma once
// What the track control adds to the kit's drags and shows over mix zones (the joints where one
// object's mix-out meets the next object's mix-in): the blocks a drag takes along (chains joined
// by equal mixes, blocks of linked objects), the mix zones under the pointer, the hovered joint
// and the zones left unmarked while a transition template is dragged over the selection.

#include <functional>
#include <vector>

#include "platform/window/core/TrackModel.h"

class CBaseObject;
class CMyTrackBlock;

namespace timeline {

// After the kit filled the drag list from the selection: in a move without Alt, every block of a
// chain of mixed blocks with a selected member; then, always, every block of any row whose object
// has the "Link" of a dragged block's object (above 0). rows: the track cells of the control.
void ExtendDraggedBlocks(wk::TrackModel& model, int dragMode, bool altHeld,
                         const std::vector<wk::TrackItem*>& rows);

// Called once when a drag of blocks begins, before anything is placed (the timeline takes its
// undo snapshot there).
void SetDragBeginHook(std::function<void()> hook);
void RunDragBeginHook();

struct MixZoneHit {
    // At most two blocks; sides[k] is 1 when the pointer is in block k's mix-in zone.
    std::vector<CMyTrackBlock*> Blocks;
    int Sides[2] = {0, 0};
    // How many of them show an object selected on the canvas.
    int SelectedCount = 0;
};

// The mix zones of a row's blocks under (x, y); rowBottom: the bottom of the row's rectangle; tol
// and vtol: the horizontal and vertical tolerances in pixels.
MixZoneHit FindMixZonesAt(const wk::TrackItem& cell, const wk::TrackModel& model, int x, int y,
                          int rowBottom, int tol, int vtol);

class CMixZoneState {
public:
    // Each argument: low byte whether it applies, high byte the value.
    void SetMixZoneDisplay(int show, int onlySelected);
    // Rebuilds the exclusion lists from the selected blocks.
    void UpdateMixZoneExclusions(const wk::TrackSelectedBlocks& selected);
    bool IsShowingMixZones() const { return m_bShow; }
    bool IsOnlySelectedMixZones() const { return m_bOnlySelected; }
    const std::vector<CBaseObject*>& GetMixInExclusions() const { return m_MixIn; }
    const std::vector<CBaseObject*>& GetMixOutExclusions() const { return m_MixOut; }

    // With two blocks that are not already the joint: each builds its transition card for its
    // side and they become the hovered joint. Anything else clears the joint. True when what is
    // shown changed.
    bool SetHoveredJoint(const MixZoneHit& hit);
    // True when a joint was set.
    bool ClearHoveredJoint();
    bool HasHoveredJoint() const { return m_pLeft != nullptr; }
    // {in joint, side} of a block.
    std::pair<bool, int> GetJointSide(const CMyTrackBlock* block) const;

private:
    std::vector<CBaseObject*> m_MixIn, m_MixOut;
    bool m_bShow = false;
    bool m_bOnlySelected = false;
    CMyTrackBlock* m_pLeft = nullptr;
    CMyTrackBlock* m_pRight = nullptr;
    int m_nSide = 1;
};

} // namespace timeline
