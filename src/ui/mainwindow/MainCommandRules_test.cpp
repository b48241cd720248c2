// The main window's command-state rules as tables: export mode, scenes, saving, cloud commands,
// move-map mode, the pane-layout command, the downloader and the tracking commands.

#include <gtest/gtest.h>

#include "ui/mainwindow/MainCommandRules.h"

namespace qc::ui {
namespace {

// An unmodified project with every scene enabled and no mode active. The cloud commands are still
// hidden, because hideCloud starts as true.
MainCommandConditions OpenProject(int scenes, int current) {
    MainCommandConditions c;
    c.projectOpen = c.sceneOpen = c.currentProject = true;
    c.scenes = c.enabledScenes = scenes;
    c.currentScene = current;
    return c;
}

TEST(MainCommandRules, ExportModeDisablesProjectSceneAndTrackingCommands) {
    MainCommandConditions c = OpenProject(2, 0);
    c.exportMode = true;
    // Tracking commands are off outside move-map mode, so it is switched on here; otherwise the
    // tracking checks below would pass even if export mode were ignored.
    c.moveMap = true;
    for (unsigned id : {22008u, 22012u, 22013u, 22016u, 22019u, 22023u, 22284u})
        EXPECT_FALSE(ProjectCommandState(id, c).enabled) << id;
    EXPECT_TRUE(ProjectCommandState(22045, c).enabled) << "the cloud log-out keeps its own rule";
    // Counts through the ids, so it relies on the scene commands being numbered without gaps
    // between these two.
    for (unsigned id = ID_SCENE_CREATESCENE; id <= ID_SCENE_PACKASSCENE; ++id)
        EXPECT_FALSE(SceneCommandState(id, c).enabled) << id;
    for (unsigned id : {22312u, 22313u, 22315u, 22347u})
        EXPECT_FALSE(TrackingCommandState(id, c, 0).enabled) << id;
    EXPECT_FALSE(RecentFileState(57616, c).enabled);
}

TEST(MainCommandRules, SceneMoves) {
    // The cases cover a single scene, the middle, first and last of three, and no current scene,
    // where -1 must enable neither direction.
    struct Case {
        int scenes, current;
        bool up, down;
    } cases[] = {{1, 0, false, false},
                 {3, 1, true, true},
                 {3, 0, false, true},
                 {3, 2, true, false},
                 {3, -1, false, false}};
    for (const Case& k : cases) {
        const MainCommandConditions c = OpenProject(k.scenes, k.current);
        EXPECT_EQ(SceneCommandState(22037, c).enabled, k.up) << k.scenes << "/" << k.current;
        EXPECT_EQ(SceneCommandState(22038, c).enabled, k.down) << k.scenes << "/" << k.current;
    }
    // Scene 1 of 3 would allow every scene command, so the playing flag alone has to disable this
    // one.
    MainCommandConditions playing = OpenProject(3, 1);
    playing.playing = true;
    EXPECT_FALSE(SceneCommandState(22032, playing).enabled);
}

TEST(MainCommandRules, SavingFollowsChangesAndCloudCommandsHide) {
    MainCommandConditions c = OpenProject(1, 0);
    EXPECT_FALSE(ProjectCommandState(22016, c).enabled) << "right after opening";
    // Only this flag changes between the two checks, so it alone decides whether saving is
    // enabled.
    c.projectModified = true;
    EXPECT_TRUE(ProjectCommandState(22016, c).enabled);
    const CommandState cloud = ProjectCommandState(22042, c);
    EXPECT_TRUE(cloud.hideCloud);
    EXPECT_FALSE(cloud.visible);
    c.hideCloud = false;
    EXPECT_TRUE(ProjectCommandState(22042, c).visible);
    // Without a project only the project-free commands are enabled.
    MainCommandConditions none;
    // 22012 lies outside the group that needs a project, while 22019 is in it.
    EXPECT_TRUE(ProjectCommandState(22012, none).enabled);
    EXPECT_FALSE(ProjectCommandState(22019, none).enabled);
    // A user-styles project open already.
    c.userStylesOpen = true;
    // The user-styles flag disables 22284 alone; its neighbour 22285 falls into the same branch
    // and stays enabled.
    EXPECT_FALSE(ProjectCommandState(22284, c).enabled);
    EXPECT_TRUE(ProjectCommandState(22285, c).enabled);
}

TEST(MainCommandRules, MoveMapModeBlocksAndRecentFiles) {
    MainCommandConditions c = OpenProject(1, 0);
    c.moveMap = true;
    EXPECT_FALSE(ProjectCommandState(22013, c).enabled);
    // 22286 is in the blocked table and 22288 is not, so the pair shows that move-map mode takes
    // single general commands away and not the whole family.
    EXPECT_FALSE(GeneralCommandState(22286, c).enabled);
    EXPECT_TRUE(GeneralCommandState(22288, c).enabled);
    EXPECT_FALSE(RecentFileState(57616, c).enabled);
    // This id is in the blocked table as well; it stays enabled because the recent-file rule
    // handles it before looking at move-map mode.
    EXPECT_TRUE(RecentFileState(34772, c).enabled);
    // Not a table entry: the pane-layout command is refused by its own rule, which also needs the
    // open project checked further down.
    EXPECT_FALSE(GeneralCommandState(22359, c).enabled);
    c.moveMap = false;
    EXPECT_TRUE(RecentFileState(57616, c).enabled);
    EXPECT_TRUE(GeneralCommandState(22359, c).enabled);
    EXPECT_FALSE(GeneralCommandState(22359, MainCommandConditions{}).enabled) << "no project";
    // The downloader is never shown.
    EXPECT_FALSE(GeneralCommandState(24546, c).visible);
    EXPECT_FALSE(GeneralCommandState(24546, c).enabled);
}

TEST(MainCommandRules, TrackingCommandsWhileAnAnalysisRuns) {
    MainCommandConditions c = OpenProject(1, 0);
    c.moveMap = true;
    EXPECT_TRUE(TrackingCommandState(22347, c, 0).enabled);
    EXPECT_FALSE(TrackingCommandState(22315, c, 0).enabled) << "nothing to stop";
    // Set to match a real run, but TrackingCommandState doesn't read it; the last argument tells
    // it that an analysis is running.
    c.tracking = true;
    EXPECT_TRUE(TrackingCommandState(22347, c, 22347).enabled);
    EXPECT_TRUE(TrackingCommandState(22315, c, 22347).enabled);
    for (unsigned id : {22312u, 22313u, 22340u, 22345u, 22348u})
        EXPECT_FALSE(TrackingCommandState(id, c, 22347).enabled) << id;
    // Leaving move-map mode outranks the run: even the stop command goes off while 22347 is still
    // passed as running.
    c.moveMap = false;
    EXPECT_FALSE(TrackingCommandState(22315, c, 22347).enabled);
}

// Camera buttons follow the clip at the cursor; the camera chosen last is checked while it
// exists.
TEST(MainCommandRules, MulticamCameraButtons) {
    // The last two fields of interest are independent: with the scene closed, camera 1 of 3 stays
    // visible and checked but is not enabled. In the last case index and last choice are both -1,
    // and the equal values must not make a missing camera checked.
    struct Case {
        int index, cameras;
        bool sceneOpen;
        int last;
        bool visible, enabled, checked;
    } cases[] = {
        {0, 3, true, -1, true, true, false},    {2, 3, true, 2, true, true, true},
        {3, 3, true, 3, false, false, false},  // beyond the clip's cameras, even if chosen before
        {1, -1, true, 1, false, false, false}, // no multicam clip at the cursor
        {1, 3, false, 1, true, false, true},    {19, 20, true, 19, true, true, true},
        {-1, 3, true, -1, false, false, false},
    };
    for (const Case& c : cases) {
        const CameraButtonState s = MulticamCameraState(c.index, c.cameras, c.sceneOpen, c.last);
        EXPECT_EQ(s.visible, c.visible) << c.index << "/" << c.cameras;
        EXPECT_EQ(s.enabled, c.enabled) << c.index << "/" << c.cameras;
        EXPECT_EQ(s.checked, c.checked) << c.index << "/" << c.cameras;
    }
}

} // namespace
} // namespace qc::ui
