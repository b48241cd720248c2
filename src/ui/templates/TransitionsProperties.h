#pragma once
// The editor page's transitions page: the transitions of the object whose properties are edited,
// the mix-in on the left and the mix-out on the right, each a thumbnail that takes dropped
// templates and a read-only name, the mix durations below them. A right click on a thumbnail
// offers removing that side's transition, or with its neighbour's facing one.

#include <functional>
#include <string>
#include <vector>

#include "base/timecode/TimeCode.h"
#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/Wnd.h"
#include "ui/controls/XTPEditEx.h"
#include "ui/templates/TransitionItem.h"

namespace qc::ui {

constexpr UINT kTransitionLeftItem = 2358, kTransitionRightItem = 2359, kTransitionLeftMs = 2607,
               kTransitionRightMs = 2608, kTransitionUseMax = 2605, kTransitionMaxEdit = 2606,
               kTransitionLeftName = 2601, kTransitionRightName = 2602;

// The four flags of one side: the object's own transition there (and whether it came from a
// template), the neighbour's facing one (and whether it came from a template).
struct TransitionRemoveState {
    bool own = false, ownTemplate = false, neighbour = false, neighbourTemplate = false;
};
TransitionRemoveState GetRemoveState(CBaseObject* previous, CBaseObject* object, CBaseObject* next,
                                     bool left);
// Commands 1 ("Remove fade", the side's own) and 2 ("Remove", with the neighbour's): enabled as
// the flags allow; both greyed without an object.
wk::Menu BuildRemoveMenu(CBaseObject* object, bool left);
// Removes the side's transition (with the neighbour's facing one when asked, or when both are
// template transitions, or when only the neighbour's template one is there); one undo step.
void RemoveTransition(CBaseObject* object, bool left, bool withNeighbour);

class CTransitionsProperties;

// A transition's name box: read-only, its clear button removes that side's transition.
class CTransitionNameBox : public CXTPEditEx {
public:
    CTransitionsProperties* m_pOwner = nullptr;
    bool m_bLeft = true;
    void ClearText() override;
};

class CTransitionsProperties : public wk::Wnd, public timeline::ITransitionItemPane {
public:
    BOOL CreatePage(wk::Wnd* parent, UINT id);
    // The object shown (null: none); the names, durations and thumbnails follow it.
    void SetObject(CBaseObject* object);
    // Takes the object m_Follow answers (its timer does so every 250 ms), or refreshes when the
    // shown transitions changed.
    void FollowSelection();
    void Refresh();
    CBaseObject* GetCurrentObject() const override { return m_pObject.Get(); }
    bool ApplyDroppedTemplates(timeline::CTransitionItem& item,
                               const std::vector<timeline::DraggedTemplate>& templates) override;
    void OnItemRightClick(timeline::CTransitionItem& item, POINT pt) override;

    // A template's shown name by its node id (empty: none known).
    std::function<std::string(const std::string&)> m_NameOf;
    // Applies a template (key) to the object (and its neighbour) with a kind as the timeline's
    // joint menu does; true when applied.
    std::function<bool(const std::string&, CBaseObject*, CBaseObject*, int)> m_Apply;
    // The object to follow, asked every 250 ms (the properties window's object).
    std::function<CBaseObject*()> m_Follow;
    timeline::ITemplateDropPort* m_pDragSource = nullptr;
    UINT m_DragFormat = 0;

    // "Use max duration:" ticked or not: the setting's sign, saved at once.
    void OnUseMaxDuration();
    // The duration edit changed: the setting takes the new milliseconds, saved 1 s after the last
    // change.
    void OnMaxDurationChange();
    // The frames mirror of the setting at the frame rate: ceiling((|ms| x rate + 1e-8) / 1000)
    // with the setting's sign.
    static int MaxTransitionFrames(double maxTransition, double rate);
    // Writes the setting (tests give their own).
    std::function<void()> m_SaveMaxTransition;

    // The time format of the durations (the timeline's; none: the interface setting's). Mode 0
    // (plain frame numbers) makes the maximum-duration edit hold frames.
    std::function<TimeCodeFormat(double rate)> m_TimeCodeFormat;
    bool IsFramesUnit() const { return m_bFramesUnit; }
    int GetFramesMirror() const { return m_nFramesMirror; }
    // The durations and the maximum-duration edit in the current time format.
    void UpdateDurations();
    // The name box's reset button: that side's own transition goes (one undo step).
    void RemoveSideTransition(bool left);
    CTransitionNameBox& LeftNameBox() { return m_LeftName; }
    CTransitionNameBox& RightNameBox() { return m_RightName; }
    bool IsResetShown(bool left) const;

    std::string GetLeftName() const { return m_LeftText; }
    std::string GetRightName() const { return m_RightText; }
    bool IsLeftNeighbours() const { return m_bLeftNeighbour; }
    timeline::CTransitionItem& LeftItem() { return m_LeftItem; }
    timeline::CTransitionItem& RightItem() { return m_RightItem; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void Layout();
    ObjectRef m_pObject;
    timeline::CTransitionItem m_LeftItem, m_RightItem;
    double Rate() const;
    // What the page shows of the object's transitions (a change makes it refresh).
    std::string MixState() const;
    std::string m_LastMixState;
    void ShowResetButton(CTransitionNameBox& box, bool show);
    CTransitionNameBox m_LeftName, m_RightName;
    wk::Wnd m_LeftMs, m_RightMs, m_UseMax, m_MaxEdit, m_MaxUnit;
    bool m_bFramesUnit = false;
    bool m_bLeftReset = false, m_bRightReset = false;
    std::string m_LeftText, m_RightText;
    bool m_bLeftNeighbour = false;
    bool m_bInitialized = false;
    int m_nFramesMirror = 0;
    UINT_PTR m_nSaveTimer = 0;
};

} // namespace qc::ui
