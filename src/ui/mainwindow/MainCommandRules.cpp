/*
 * Turns a snapshot of the main window's conditions into the enabled, visible and checked flags of
 * commands and camera buttons. The functions keep no state and touch no window, so a result
 * follows from the id and the values passed in. Modes that block a whole family are mostly tested
 * first and the single command after them, which makes the order of the tests part of the rules.
 * IsMoveMapBlocked is shared by the project and the general rules.
 */
#include "ui/mainwindow/MainCommandRules.h"

#include <algorithm>

#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/CloudCheck.h"

namespace qc::ui {
namespace {

// Searched from front to back, so the order is free. 34772 is listed too, but RecentFileState
// doesn't consult this table and keeps that command enabled in move-map mode.
constexpr unsigned kMoveMapBlocked[] = {22041, 22044, 22042, 22043, 22012, 22013, 22019,
                                        22021, 22020, 22284, 22285, 22286, 22287, 34772};

CommandState Enabled(bool on) {
    CommandState s;
    s.enabled = on;
    return s;
}

} // namespace

bool IsMoveMapBlocked(unsigned id) {
    return std::find(std::begin(kMoveMapBlocked), std::end(kMoveMapBlocked), id) !=
           std::end(kMoveMapBlocked);
}

// The first matching branch decides enabled. The cloud step at the end changes only visibility, so
// a hidden command keeps the enabled value found above it.
CommandState ProjectCommandState(unsigned id, const MainCommandConditions& c) {
    CommandState s;
    // Tested before the modes, so these two stay enabled during an export or a tracking run.
    if (id == ID_LOGOUT || id == ID_PROJECT_CLOUD_POPUP) {
        s.enabled = true;
    } else if (c.exportMode || c.tracking) {
        return s;
    } else if (id == ID_PLAY_SCENE) {
        // Decided before the branch that tests playing, so the command stays enabled while the
        // scene plays. Here any task flag blocks, not only the two bits behind taskRunning: flags
        // of 4 disable playing although taskRunning is false.
        s.enabled = c.playerOutput && c.currentProject && c.scenes >= 1 && c.taskFlags == 0 &&
                    !c.exportTabSelected;
    } else if (c.playing || (c.moveMap && IsMoveMapBlocked(id))) {
        s.enabled = false;
    } else if (id == ID_SCENE_EXPORT_SCENE ||
               (id >= ID_CLOSE_PROJECT && id <= ID_PROJECT_TRANSFERPROJECT) ||
               (id >= ID_PROJECT_PREVIEWPROJECT && id <= ID_RESOURCES_WINDOW) ||
               (id >= ID_PROJECT_CLOUD_SAVEPROJECT && id <= ID_PROJECT_CLOUD_PACKPROJECT)) {
        if (!c.currentProject) {
            s.enabled = false;
        } else {
            // Previewing the project counts enabled scenes only. With three scenes, all switched
            // off, building is enabled (n is 3) and the project preview is not (n is 0).
            const int n = id == ID_PROJECT_PREVIEWPROJECT ? c.enabledScenes : c.scenes;
            switch (id) {
            case ID_PROJECT_SAVEPROJECT:
            case ID_PROJECT_CLOUD_SAVEPROJECT:
                s.enabled = c.projectModified;
                break;
            case ID_PREVIEW_OBJECTS:
                s.enabled = n >= 1 && c.sceneOpen && c.previewableSelection;
                break;
            case ID_PREVIEW_IN_SOURCES:
                s.enabled =
                    n >= 1 && c.sceneOpen && c.selectedBlocks == 1 && c.singleBlockHasResource;
                break;
            case ID_RESOURCES_WINDOW:
                s.enabled = n >= 1 && c.selectionHasResource;
                break;
            case ID_SCENE_EXPORT_SCENE:
            case ID_PREVIEW_SCENE:
            case ID_PROJECT_BUILDPROJECT:
            case ID_PROJECT_PREVIEWPROJECT:
                s.enabled = n > 0;
                break;
            default:
                s.enabled = true;
                break;
            }
        }
    } else {
        // What is left needs no open project; the one exception is the user-styles command, which
        // is off while such a project is open.
        s.enabled = !(id == ID_PROJECT_EDIT_USERSTYLES_TEMPLATES && c.userStylesOpen);
    }
    // The cloud commands stay hidden until the cloud check reveals them.
    if (c.hideCloud && IsCloudCommand(id)) {
        s.visible = false;
        s.hideCloud = true;
    }
    return s;
}

CommandState SceneCommandState(unsigned id, const MainCommandConditions& c) {
    if (c.exportMode || c.moveMap || c.playing || c.tracking || !c.currentProject)
        return Enabled(false);
    switch (id) {
    case ID_SCENE_CREATESCENE:
    case ID_SCENE_LOADSCENE:
    case ID_SCENE_REMOVEALLSCENES:
    case ID_SCENE_SCENEPROPERTIES:
        return Enabled(true);
    case ID_SCENE_SAVEASSCENE:
    case ID_REMOVE_SCENE:
    case ID_SCENE_PACKASSCENE:
        return Enabled(c.currentScene >= 0);
    case ID_SCENE_MOVESCENEUP:
        return Enabled(c.currentScene > 0);
    case ID_SCENE_MOVESCENEDOWN:
        // The last index is scenes - 1, so with three scenes index 1 can move down and index 2
        // can't. The test against 0 is needed as well, since -1 (no scene) is below scenes - 1.
        return Enabled(c.currentScene >= 0 && c.currentScene < c.scenes - 1);
    default:
        return Enabled(false);
    }
}

CommandState GeneralCommandState(unsigned id, const MainCommandConditions& c) {
    if (id == ID_DOWNLOADER_WINDOW) {
        CommandState s;
        s.visible = false;
        return s;
    }
    // Has its own rule because it needs an open project and is off in all of move-map mode,
    // although its id is not in the blocked table.
    if (id == ID_PANE_LAYOUT_SAVE_AS)
        return Enabled(c.projectOpen && !(c.moveMap || c.tracking || c.taskRunning || c.playing));
    if (c.moveMap && IsMoveMapBlocked(id))
        return Enabled(false);
    return Enabled(!(c.taskRunning || c.playing || c.tracking));
}

CommandState RecentFileState(unsigned id, const MainCommandConditions& c) {
    if (c.busy())
        return Enabled(false);
    if (id == ID_RECENT_DOCUMENTS)
        return Enabled(true);
    return Enabled(!c.moveMap);
}

CommandState TrackingCommandState(unsigned id, const MainCommandConditions& c, int running) {
    if (c.exportMode || c.playing || !c.moveMap)
        return Enabled(false);
    // With no run everything but the stop command can start. During a run only the stop command
    // and the one that started it stay enabled: with running at 22347 those are 22315 and 22347.
    if (running == 0)
        return Enabled(id != ID_TRACKING_STOPMOVEANALIZING);
    return Enabled(id == ID_TRACKING_STOPMOVEANALIZING || int(id) == running);
}

CameraButtonState MulticamCameraState(int index, int cameras, bool sceneOpen, int lastChosen) {
    CameraButtonState s;
    // A count of -1 hides the button for any index, since no index is both at least 0 and below
    // -1. The lower bound also keeps index -1 from being checked when nothing has been chosen yet
    // and lastChosen is -1.
    s.visible = index >= 0 && index < cameras;
    s.enabled = s.visible && sceneOpen;
    s.checked = s.visible && index == lastChosen;
    return s;
}

} // namespace qc::ui
