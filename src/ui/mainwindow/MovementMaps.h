#pragma once
// Movement-map editing in the main window: the map project made for a video, tracking mode over
// it (the Tracking tab in place of the export tab, the panes rebuilt around the map project), the
// tracking commands and the analysis runs they start, and the end of the editing. It owns the
// tracking state and works through the window's frame, the project files and the ribbon.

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

class CProjectFiles;
class IMainWindowFrame;
class CMainRibbon;

class CMovementMaps {
public:
    CMovementMaps(IMainWindowFrame& frame, CProjectFiles& files, CMainRibbon& ribbon)
        : m_Frame(frame), m_Files(files), m_Ribbon(ribbon) {}

    bool IsTrackingMode() const { return m_bTrackingMode; }
    // Tests put the window in tracking mode over a map project they made.
    void SetTrackingModeForTest(bool on) { m_bTrackingMode = on; }
    // The analysis command being run (0: none).
    int GetRunningTrackingCommand() const { return m_RunningTrackingCommand; }
    // An Escape key-down seen during a run: the run ends at its next check.
    void NoteTrackingEscape() { m_TrackingEscape = true; }
    // A close request waits for the running analysis to end.
    void CloseAfterTracking() { m_CloseAfterTracking = true; }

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
    IMainWindowFrame& m_Frame;
    CProjectFiles& m_Files;
    CMainRibbon& m_Ribbon;
    bool m_bTrackingMode = false;
    int m_RunningTrackingCommand = 0;
    bool m_TrackingEscape = false;
    bool m_CloseAfterTracking = false;
};

} // namespace qc::ui
