#pragma once
// Movement-map editing in the main window: the map project made for a video, tracking mode over
// it (the Tracking tab in place of the export tab, the panes rebuilt around the map project), the
// tracking commands and the analysis runs they start, and the end of the editing. An object of
// its own, holding the main window.

#include "model/editorcontext/EditorContext.h"
#include "platform/win/WinTypes.h"

class CBaseObject;
class CResourceMoveMap;
class CResourceVideo;

namespace qc::project {
class CProject;
class IMoveMapResource;
} // namespace qc::project

namespace qc::ui {

class CQuillcutMainDlg;

class CMovementMaps {
public:
    explicit CMovementMaps(CQuillcutMainDlg& main) : m_Main(main) {}

    // The map project made for a video, and editing a map in tracking mode.
    editor::IContextMainWindow::MoveMapProject CreateMoveMapProject(CBaseObject* source,
                                                                    CResourceVideo* video);
    void EditMoveMap(project::CProject* mapProject, CResourceMoveMap* map);
    bool CreateMovementMapFor(CBaseObject* video);
    bool CanCreateMovementMap() const;
    // Tracking mode over a movement-map project (the map resource bound to it).
    void EnterTrackingMode(project::CProject* mapProject, project::IMoveMapResource* resource);
    // mode 0: the map kept, the tab left as it is; 1: kept, back to the tab shown before; 2: the
    // map's file not read back (cancelled).
    void EndMoveMapEditing(int mode);
    // The commands of the Tracking tab.
    void OnTrackingCommand(UINT id);
    void InvalidateTrackingArea();
    // One analysis run (the deferred command of a tracking command).
    void RunTrackingAnalysis(int command);

private:
    CQuillcutMainDlg& m_Main;
};

} // namespace qc::ui
