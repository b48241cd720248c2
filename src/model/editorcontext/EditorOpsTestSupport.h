/*
 * Supplies the fixture and fakes for tests of the editor operations. OpsTest installs the settings
 * table, then replaces the windows of the base fixture with ones that record calls or return
 * prepared values. A test fills in those values, runs an operation on the context and reads the
 * counters and lists afterwards. The settings are reached through raw pointers, so the table has
 * to be removed before their owner goes away.
 */
#pragma once
// The fixture of the editor context's layer, sprite, audio, snapshot, wizard and resource
// operations: the context fixture with the settings those operations read, a timeline that also
// reports selected layers and takes new layer rows, and recording windows.

#include <map>
#include <string>
#include <vector>

#include "model/editorcontext/EditorContextTestSupport.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/SceneSettings.h"

namespace qc::editortest {

// The settings read by the operations, with the container's own.
class OpsSettings {
public:
    // The table refers to these by address, so a test changes a setting by plain assignment, at
    // any time, without installing the table again.
    std::int32_t DelLayer = 1, CursorPosition = 1, SceneThreads = 1, UndoSize = 100,
                 PartialUndo = 0, FilesCloseMode = 1, LayerOrder = 1, SnapshotFormat = 0,
                 WithChilds = 1;
    OpsSettings() {
        using namespace qc::base;
        m_Table[0] = {kAppParamBool, "DelLayerIfAllObjectsDeleted", &DelLayer};
        m_Table[1] = {kAppParamBool, "SetCursorPosition", &CursorPosition};
        m_Table[2] = {kAppParamBool, "ThreadsForScenes", &SceneThreads};
        m_Table[3] = {kAppParamInt, "UndoRedoSize", &UndoSize};
        m_Table[4] = {kAppParamBool, "PartialUndoRedo", &PartialUndo};
        m_Table[5] = {kAppParamInt, "FilesCloseMode", &FilesCloseMode};
        m_Table[6] = {kAppParamInt, "TimelineLayerOrder", &LayerOrder};
        m_Table[7] = {kAppParamInt, "FormatForSnapshot", &SnapshotFormat};
        m_Table[8] = {kAppParamBool, "SaveSnapshotWithChilds", &WithChilds};
        // The installed table points into this object, which therefore must not be moved or copied
        // while in use.
        SetAppParameterTable(m_Table);
    }
    // Takes the table out of use before the fields it points to are destroyed.
    ~OpsSettings() { qc::base::SetAppParameterTable(nullptr); }

private:
    // There is one entry more than the constructor fills, so the last stays all zero. Adding a
    // setting means enlarging the array to keep that.
    qc::base::AppParameterEntry m_Table[10] = {};
};

struct LayersTimeline : FakeTimeline {
    std::vector<CLayerObject*> layers;
    std::vector<std::pair<CLayerObject*, int>> rows;
    // Makes AddLayerRow fail and record nothing, for the path where the timeline rejects a row.
    bool refuseRow = false;
    int levelTabs = 0, rebuilds = 0, locks = 0, unlocks = 0, rowSelections = 0, flushes = 0;
    std::vector<CBaseObject*> withBlocks, scrolled;
    int GetSelectedLayers(std::vector<CLayerObject*>* out) override {
        // A null out is allowed and asks for the count alone.
        if (out)
            *out = layers;
        return int(layers.size());
    }
    bool AddLayerRow(CLayerObject* layer, int row) override {
        if (refuseRow)
            return false;
        rows.emplace_back(layer, row);
        return true;
    }
    void UpdateLevelTabs() override { ++levelTabs; }
    void RebuildTimeline() override { ++rebuilds; }
    // Locks and unlocks are counted apart, so a test can check that they balance.
    void LockUpdate(bool lock) override { ++(lock ? locks : unlocks); }
    void SelectRowsOfSelectedBlocks() override { ++rowSelections; }
    void FlushDeferredActions() override { ++flushes; }
    bool HasTrackBlock(CBaseObject* o) override {
        return std::find(withBlocks.begin(), withBlocks.end(), o) != withBlocks.end();
    }
    void ScrollToTrackBlock(CBaseObject* o) override { scrolled.push_back(o); }
};

// A main window whose message boxes answer from a table by key (1 when not listed).
struct AnsweringMain : FakeMain {
    // Answers are used in order and the last one repeats: {2, 6} gives 2, then 6 for every later
    // question with that key.
    std::map<std::string, std::vector<int>> answers;
    int MessageBoxKey(const std::string& key, unsigned flags, const std::string& arg) override {
        // Called for its recording of the message; its return value is ignored in favour of the
        // table.
        FakeMain::MessageBoxKey(key, flags, arg);
        auto it = answers.find(key);
        if (it == answers.end() || it->second.empty())
            return 1;
        const int a = it->second.front();
        // The last answer is left in place, so the list does not run empty through use.
        if (it->second.size() > 1)
            it->second.erase(it->second.begin());
        return a;
    }
};

struct RecordingPage : IEditorWindow, IContextEditorPage {
    std::vector<Pane> shown;
    std::map<Pane, int> states;
    std::vector<std::vector<ResourceRef>> resourceRows;
    std::vector<CBaseObject*> flipBoxes;
    int synced = 0, properties = 0;
    // A pane is in state 0 until a test sets it or ShowPane marks it as 1.
    int GetPaneState(Pane pane) const override {
        auto it = states.find(pane);
        return it == states.end() ? 0 : it->second;
    }
    void ShowPane(Pane pane) override {
        shown.push_back(pane);
        states[pane] = 1;
    }
    void UpdatePropertiesWindow(int) override { ++properties; }
    void SelectResourceRows(const std::vector<ResourceRef>& r) override {
        resourceRows.push_back(r);
    }
    // Each call's "make the row visible" flag.
    std::vector<bool> syncedVisible;
    void SyncObjectsSelection(bool visible) override {
        ++synced;
        syncedVisible.push_back(visible);
    }
    void UpdateFlipBoxes(CBaseObject* o) override { flipBoxes.push_back(o); }
    void UpdateAngleBox(CBaseObject* o) override { angleBoxes.push_back(o); }
    std::vector<CBaseObject*> angleBoxes;
};

struct SelectingCanvas : FakeCanvas {
    // Selection reported to the context as input; selectedNow below collects what the context
    // selects.
    std::vector<CBaseObject*> canvasOnly;
    CBaseObject* last = nullptr;
    int unselectAll = 0, scrollBars = 0;
    std::vector<CBaseObject*> selectedNow;
    void CollectCanvasSelection(std::vector<CBaseObject*>& out) override {
        // Appends, so anything the caller has already gathered stays in front.
        out.insert(out.end(), canvasOnly.begin(), canvasOnly.end());
    }
    CBaseObject* GetCanvasLastSelected() override { return last; }
    void CanvasUnselectAll() override {
        ++unselectAll;
        // Clearing here makes selectedNow the selection since the last unselect, not a log of
        // every call.
        selectedNow.clear();
    }
    void CanvasSelect(CBaseObject* o) override { selectedNow.push_back(o); }
    void CanvasUpdateScrollBars() override { ++scrollBars; }
};

// A sprite that keeps the container mode it is given.
class CModeSprite : public objtest::CTestSprite {
public:
    // -1 means that no mode has been given yet.
    int mode = -1;
    void SetProperty(const std::string& name, PropertyValue& value) override {
        if (name == "UseAsContainer")
            if (const auto* v = std::get_if<std::int32_t>(&value))
                mode = *v;
        // The value is passed on in every case, so the sprite still behaves as its base class
        // does.
        CTestSprite::SetProperty(name, value);
    }
};

class OpsTest : public ContextTest {
protected:
    // As a member it is built with the fixture, so the settings are in place before SetUp runs and
    // until the fixture is destroyed.
    OpsSettings ops;
    LayersTimeline layersTimeline;
    AnsweringMain answeringMain;
    RecordingPage page;
    SelectingCanvas selecting;

    void SetUp() override {
        // Installed before the base SetUp, so it is already available while the base prepares its
        // objects.
        project::InstallProjectResourceLibrary();
        ContextTest::SetUp();
        selecting.container = c;
        // From here on the context talks to these windows. Tests must read layersTimeline and
        // answeringMain, as the base fixture's own timeline and main window no longer receive its
        // calls.
        ctx.TimeLineManager = &layersTimeline;
        ctx.MainWindow = &answeringMain;
        ctx.EditorPage = &page;
        ctx.CanvasEditor = &selecting;
        project->SetResolution(640, 360);
    }
    std::vector<CLayerObject*> Layers() { return c->GetLayersCollection()->GetLayers(); }
    CLayerObject* LayerOf(CBaseObject* o) { return c->GetLayerOfObject(o); }
    CResourceLibrary* Store() {
        auto library = project->GetResourceLibrary();
        return library ? library->GetResourceStore() : nullptr;
    }
};

} // namespace qc::editortest
