#pragma once
// The properties window of the editor page: what the page needs from the model and the other panes
// to show the current project, scene or selected object in its property grid and to apply the
// grid's edits. Each hook is optional; an empty one does nothing (or answers "none").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "model/params/GridItem.h"
#include "model/project/Project.h"
#include "platform/window/core/PropertyGrid.h"
#include "ui/commands/CommandIds.h"

class CBaseParameter;
class CObjectsContainer;

namespace qc::ui {

class CCustomPropertyGrid;

// Content keys of the remembered item states (an object's key is its class id).
constexpr int kPropertiesKeyProject = 0x100000;
constexpr int kPropertiesKeyScene = 0x100001;

// Class ids whose selected control point is shown in place of the shape.
constexpr int kClassIdFreeShape = 13;
constexpr int kClassIdPolyline = 41;

// Timeline commands of the key navigation buttons.

// The in-place button ids the page gives meaning to.
constexpr int kButtonNoUndo = 2;
constexpr int kButtonPreviousKey = 4;
constexpr int kButtonNextKey = 5;
constexpr int kButtonPassItem = 6;
constexpr int kButtonSynch = 8;
constexpr int kButtonToggle = 10;

// Scene window change kinds.
constexpr int kSettingsChangedProject = 0;
constexpr int kSettingsChangedScene = 1;
constexpr int kSettingsChangedObject = 2;

// At most this many linked objects are offered in the synchronise menu (ids 2 to 15).
constexpr int kMaxSynchMenuObjects = 14;

// The record a grid notification becomes: the model's notice (grid, item, button, action, source
// index, apply to linked, handled) and the apply byte.
struct GridNotifyRecord {
    PropertyChangeNotice notice;
    std::uint8_t apply = 1;
};

struct PropertiesServices {
    // ---- the selection
    // The canvas editor's current selection, in its order, and its last selected object.
    std::function<std::vector<ObjectRef>()> canvasSelection;
    std::function<CBaseObject*()> canvasLastSelected;
    // The selected control point of a free shape or polyline (null: none).
    std::function<ObjectRef(CBaseObject* shape)> selectedControlPoint;
    // The timeline's selected blocks: how many, and the object of the first.
    std::function<int()> timelineSelectedCount;
    std::function<CBaseObject*()> timelineFirstSelected;

    // ---- what fills the grid and takes its edits
    std::function<void(CBaseObject*, CCustomPropertyGrid&)> fillObjectGrid;
    // True when the object's grid must be filled again.
    std::function<bool(CBaseObject*, PropertyChangeNotice&)> objectPropertyChanged;
    // Refreshes the object's parameter items at a local time.
    std::function<void(CBaseObject*, CCustomPropertyGrid&, int time)> refreshParameterItems;
    std::function<void(project::CProject*, CCustomPropertyGrid&)> fillProjectGrid;
    std::function<void(project::CProject*, PropertyChangeNotice&)> projectPropertyChanged;
    std::function<void(project::IProjectScene*, CCustomPropertyGrid&)> fillSceneGrid;
    std::function<void(project::IProjectScene*, PropertyChangeNotice&)> scenePropertyChanged;
    // The project releases its stored grid items; the scene forgets its item pointers; an object
    // resets its parameter caches.
    std::function<void(project::CProject*)> releaseProjectGridItems;
    std::function<void(project::IProjectScene*)> clearSceneGridItems;
    std::function<void(CBaseObject*)> resetParameterCaches;
    // The current project's object-change propagation (object null: the scene itself).
    std::function<void(project::CProject*, project::IProjectScene*, CBaseObject*)>
        propagateObjectChange;
    // The project keeps the object as the template of its class (when that option is on).
    std::function<void(project::CProject*, CBaseObject*)> rememberObjectDefaults;
    // The cursor time local to the object (for parameter refreshes).
    std::function<int(CBaseObject*)> localCursorTime;

    // ---- the canvas and the scene window
    std::function<void()> canvasModified;
    std::function<void(int kind)> sceneSettingsChanged;
    std::function<bool()> isPlaying;
    std::function<bool()> isExporting;

    // ---- the timeline
    // The key editor page of the parameter moves the cursor to its previous or next key point;
    // false when the timeline has no page for it.
    std::function<bool(CBaseParameter*, bool next)> keyEditorGoToKey;
    // The timeline's navigation command (35710 previous, 35011 next key) for an object's
    // parameter.
    std::function<void(UINT command, CBaseObject*, CBaseParameter*)> timelineCommand;
    std::function<bool()> timelineExists;
    std::function<void()> relayoutVolumeColumn;
    std::function<void()> refreshPlaybackPosition;

    // ---- the other panes
    // The colour histogram's object id (-1: none) and its switch.
    std::function<int()> histogramObjectId;
    std::function<void(int id)> setHistogramObject;
    // The colour grading pane's object, and its finishing with an object.
    std::function<CBaseObject*()> gradingObject;
    std::function<void(CBaseObject*)> gradingDone;
    // The transitions properties, basic corrections and colour grading panes take an object.
    std::function<void(CBaseObject*)> setTransitionsObject;
    std::function<void(CBaseObject*)> setBasicCorrectionsObject;
    std::function<void(CBaseObject*)> setGradingObject;
    // The basic corrections pane's refreshes (it ignores objects it does not show).
    std::function<void(CBaseObject*, bool withoutGuard)> refreshBasicCorrection;
    std::function<void(CBaseObject*)> refreshBasicCorrectionChecks;
    // The objects pane rebuilds its list.
    std::function<void(bool ensureVisible)> rebuildObjectsList;
    // The application setting "EnsureVisibleOnOthers".
    std::function<bool()> ensureVisibleOnOthers;
    // The synchronise menu: shows a popup of {id, text} items and answers the chosen id (0 none).
    std::function<int(const std::vector<std::pair<int, std::string>>&)> popupMenu;
    // The language text of "Parameters.SynchWith" (a format with one %s).
    std::function<std::string()> synchWithFormat;
    // Sees every item the item states walk over (a fault raised here is one of the walk's).
    std::function<void(const wk::PGItem*)> watchItemStates;
};

// The path the item states match grid items by.
std::string GetGridItemPath(const wk::PGItem* item);

// The projects manager's current project and scene (null without a manager).
project::CProject* PropertiesCurrentProject();
project::IProjectScene* PropertiesCurrentScene();

// Sets a flag for a scope and gives it back its old value at the end.
class CScopedFlag {
public:
    CScopedFlag(bool& flag, bool value) : m_Flag(flag), m_Old(flag) { flag = value; }
    ~CScopedFlag() { m_Flag = m_Old; }
    CScopedFlag(const CScopedFlag&) = delete;
    CScopedFlag& operator=(const CScopedFlag&) = delete;
    bool Old() const { return m_Old; }

private:
    bool& m_Flag;
    bool m_Old;
};

} // namespace qc::ui
