#pragma once
// The window-free rules of the main window's command states: project, scene, general, recent-file
// and tracking commands, from the conditions read at the moment of the update.

#include <cstdint>

namespace qc::ui {

struct MainCommandConditions {
    bool exportMode = false;
    bool playing = false;     // the scene preview plays
    bool tracking = false;    // a tracking analysis runs
    bool taskRunning = false; // bit 0 or 1 of the task flags
    std::uint32_t taskFlags = 0;
    bool moveMap = false;     // a movement-map project is edited
    bool projectOpen = false; // the editor context holds a project
    bool sceneOpen = false;   // and a scene
    // The projects manager's current project and its scenes.
    bool currentProject = false;
    int scenes = 0, enabledScenes = 0;
    int currentScene = -1;        // index, -1: none
    bool projectModified = false; // the project or any scene's container
    bool userStylesOpen = false;
    bool hideCloud = true;
    bool playerOutput = false; // the scene window holds its player output
    bool exportTabSelected = false;
    bool previewableSelection = false; // the selected blocks hold an object that is no effect
    int selectedBlocks = 0;
    bool singleBlockHasResource = false;
    bool selectionHasResource = false;
    bool busy() const { return exportMode || playing || tracking; }
    bool busyLight() const { return playing || tracking; }
};

struct CommandState {
    bool enabled = false;
    bool visible = true;
    // The command is a cloud command kept hidden until the cloud check reveals it.
    bool hideCloud = false;
};

bool IsMoveMapBlocked(unsigned id);
// 22008, 22012-22026, 22041-22046, 22284, 22285.
CommandState ProjectCommandState(unsigned id, const MainCommandConditions& c);
// 22032-22040.
CommandState SceneCommandState(unsigned id, const MainCommandConditions& c);
// The general rule (the application menu, colour galleries, imports, tools, pane layouts).
CommandState GeneralCommandState(unsigned id, const MainCommandConditions& c);
// 57616-57631 and 34772.
CommandState RecentFileState(unsigned id, const MainCommandConditions& c);
// 22312-22317, 22340-22348; running: the analysis command last started (0: none runs).
CommandState TrackingCommandState(unsigned id, const MainCommandConditions& c, int running);

// A multicam camera button (camera `index` of a clip with `cameras` cameras; -1 cameras: no
// multicam clip at the cursor): shown for an existing camera, enabled while a scene is open too,
// checked for the camera chosen last (-1: none chosen yet).
struct CameraButtonState {
    bool visible = false, enabled = false, checked = false;
};
CameraButtonState MulticamCameraState(int index, int cameras, bool sceneOpen, int lastChosen);

} // namespace qc::ui
