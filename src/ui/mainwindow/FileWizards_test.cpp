/*
 * Tests the file wizard through its port, first alone and then through an editor context. Modal
 * results, JSON answers and file choices are queued in the global ModalAnswers before the dialog
 * that takes them opens, and a fake importer replaces the media library. Expected positions are
 * frames at 25 per second, written as "start duration". The last two tests install the wizard as
 * the context's factory and look at the scene it changes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "ui/mainwindow/FileWizards.h"
#include "ui/mainwindow/ProjectShell.h"
#include "ui/scene/SceneAdding.h"

namespace qc::ui {
namespace {

// Gives each test a 640 by 360 project and an importer that records its calls. The importer
// captures the fixture, so wizards holding a copy of it must not outlive the test.
class FileWizardsTest : public ::testing::Test {
protected:
    wk::test::Harness h;
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    // Paths in the order the importer was asked for them, including those it turned away.
    std::vector<std::string> imported;
    // Clips last 10001 ms, pictures take the wizard's length, text files are neither.
    MediaImporter import = [this](project::CProject&, const std::string& file) {
        imported.push_back(file);
        ImportedMedia media;
        // Returns with a null object, which is how the wizard learns that the file cannot be
        // placed.
        if (file.ends_with(".txt"))
            return media;
        media.object = new CDrawableObject();
        media.image = file.ends_with(".png");
        // One millisecond over ten seconds, so that rounding up shows: 250.025 frames become 251.
        // Pictures carry the value too, but the wizard ignores it for them.
        media.durationMs = 10001;
        return media;
    };
    void SetUp() override {
        // The queue is shared by the whole process, so an answer left by another test could
        // otherwise be taken here.
        wk::ModalAnswers::Get().Clear();
        project->SetFrameRate(25);
        project->SetResolution(640, 360);
    }
    void TearDown() override { wk::ModalAnswers::Get().Clear(); }

    // "start duration" of each result object, in order.
    static std::vector<std::string> Times(editor::IFileWizard& w) {
        std::vector<std::string> out;
        // The port returns an interface, while the container is reached through the settings
        // class. A cancelled wizard has no scene and gives an empty list, which is what its case
        // expects.
        auto* scene = dynamic_cast<project::CSceneSettings*>(w.GetResultScene());
        if (!scene)
            return out;
        for (::CBaseObject* o : scene->GetContainer()->GetLayersCollection()->GetObjects())
            out.push_back(std::to_string(o->GetStartTime()) + " " +
                          std::to_string(o->GetDuration()));
        return out;
    }
};

TEST_F(FileWizardsTest, TheAnswerDecidesWhatTheResultSceneHolds) {
    // Each case queues one answer and states what must come out: the value of DoModal, the
    // positions and the number of transitions. The second case has a "]" inside a quoted path,
    // which must not end the JSON list, and its 2000 ms picture takes 50 frames. The empty answer
    // keeps the given file, and 125 frames are the default five seconds.
    struct Case {
        const char* what;
        bool older;
        INT_PTR result;
        const char* json;
        int modal;
        std::vector<std::string> times;
        std::size_t withTransition;
    } cases[] = {
        {"cancelled", false, wk::IDCANCEL, R"({"files": ["/m/a.mp4"]})", 0, {}, 0},
        {"the answer's files, pictures 2 s, a text file skipped",
         false,
         wk::IDOK,
         R"({"files": ["/m/a.mp4", "/m/x.txt", "/m/b].png"], "duration": 2000})",
         1,
         {"0 251", "251 50"},
         0},
        {"the given files at the default length", false, wk::IDOK, "", 1, {"0 125"}, 0},
        {"transitions to every next object",
         true,
         wk::IDOK,
         R"({"files": ["/m/a.png", "/m/b.png", "/m/c.png"], "transitions": 1})",
         1,
         {"0 125", "125 125", "250 125"},
         2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The importer's record belongs to the fixture, so it is emptied for each case; the
        // cancelled one expects it to stay empty.
        imported.clear();
        std::unique_ptr<editor::IFileWizard> w = MakeFileWizard(k.older, nullptr, import);
        // A list in the answer replaces this one, so given.png shows up just in the case whose
        // answer names no files.
        w->GetData().files = {"/m/given.png"};
        w->SetProject(project.Get());
        w->SetTargetSize(editor::PackTargetSize(320, 200));
        w->SetTargetPosition(10, 20);
        // The answer is found by the dialog's class name, so it has to fit the kind of wizard made
        // above.
        wk::ModalAnswers::Get().QueueModal(k.older ? "CFileWizardOld" : "CFileWizardNew", k.result,
                                           k.json);
        EXPECT_EQ(w->DoModal(), k.modal);
        EXPECT_EQ(Times(*w), k.times);
        if (!k.modal) {
            EXPECT_EQ(w->GetResultScene(), nullptr);
            EXPECT_TRUE(imported.empty()); // nothing reaches the library on cancel
            continue;
        }
        auto* scene = dynamic_cast<project::CSceneSettings*>(w->GetResultScene());
        ASSERT_TRUE(scene);
        const std::vector<::CBaseObject*> objects =
            scene->GetContainer()->GetLayersCollection()->GetObjects();
        std::size_t transitions = 0;
        for (::CBaseObject* o : objects) {
            const CRectD r = o->GetRectF();
            EXPECT_EQ(r.right - r.left, 320);
            EXPECT_EQ(r.bottom - r.top, 200);
            // Comparing with the first object's layer shows that the sequence was not spread over
            // several layers.
            EXPECT_EQ(scene->GetContainer()->GetLayerOfObject(o),
                      scene->GetContainer()->GetLayerOfObject(objects.front()));
            transitions += w->HasTransitionRecord(o) ? 1 : 0;
            EXPECT_EQ(o->GetCreationSource(), k.older ? 1 : 0);
        }
        EXPECT_EQ(transitions, k.withTransition);
        // The last object has no next one, so three objects carry two transitions.
        if (k.withTransition)
            EXPECT_FALSE(w->HasTransitionRecord(objects.back()));
        // In the second case both sides are 301: 251 frames of video and 50 of picture.
        EXPECT_EQ(scene->GetDuration(), objects.back()->GetEndTime());
    }
}

TEST_F(FileWizardsTest, EditedObjectsComeFirstAsTheirCounterparts) {
    ObjectRef edited = ObjectRef::Attach(new CDrawableObject());
    // Starts away from 0, so the expected "0 30" proves that the copy was moved and kept its
    // length.
    edited->SetStartAndDuration(300, 30, false);
    std::unique_ptr<editor::IFileWizard> w = MakeFileWizard(false, nullptr, import);
    w->GetData().edits.push_back({edited, {}});
    w->SetProject(project.Get());
    wk::ModalAnswers::Get().QueueModal("CFileWizardNew", wk::IDOK, R"({"files": ["/m/a.png"]})");
    ASSERT_EQ(w->DoModal(), 1);
    EXPECT_EQ(Times(*w), (std::vector<std::string>{"0 30", "30 125"}));
    const editor::WizardEditEntry& entry = w->GetData().edits.front();
    ASSERT_TRUE(entry.counterpart);
    // The wizard must place a copy and leave the original alone.
    EXPECT_NE(entry.counterpart.Get(), edited.Get());
    // Without a target size the pictures fill the project's frame.
    auto* scene = dynamic_cast<project::CSceneSettings*>(w->GetResultScene());
    // The object at the back is the picture, because edited objects are placed before files.
    EXPECT_EQ(scene->GetContainer()->GetLayersCollection()->GetObjects().back()->GetRectF().right,
              640);
}

// The wizard by hand: "Add files..." appends the chosen files, "Remove" takes the selected row,
// the typed length applies to the pictures.
TEST_F(FileWizardsTest, AddingRemovingAndTheTypedLength) {
    std::unique_ptr<editor::IFileWizard> w = MakeFileWizard(false, nullptr, import);
    w->SetProject(project.Get());
    w->GetData().files = {"/m/first.png"};
    std::vector<std::string> rows;
    // The callback runs while the dialog is open, so it can press buttons as a user would.
    h.OnAnyModal([&](wk::Dialog& d) {
        // Has to be queued before the add command, which asks for files at once.
        wk::ModalAnswers::Get().QueueFile({"/m/a.png", "/m/b.mp4"});
        // The control ids are private to the wizard's source, so their numbers are repeated here:
        // 5202 adds, 5201 is the list, 5203 removes and 5204 is the duration.
        d.SendMessage(wk::WM_COMMAND, 5202, 0);
        auto* list = static_cast<wk::ListBox*>(d.GetDlgItem(5201));
        ASSERT_TRUE(list);
        // Row 0 is first.png, as there are no edits and new files go to the end.
        list->SetCurSel(0);
        d.SendMessage(wk::WM_COMMAND, 5203, 0);
        // The rows are read before OK is sent, while the list box still exists.
        for (int i = 0; i < list->GetCount(); ++i)
            rows.push_back(list->GetText(i));
        d.SetDlgItemText(5204, "1.5");
        d.SendMessage(wk::WM_COMMAND, wk::IDOK, 0);
    });
    EXPECT_EQ(w->DoModal(), 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"a.png", "b.mp4"}));
    EXPECT_EQ(w->GetData().files, (std::vector<std::string>{"/m/a.png", "/m/b.mp4"}));
    EXPECT_EQ(Times(*w), (std::vector<std::string>{"0 38", "38 251"})); // 1.5 s, up to a frame
}

// The whole path: the editor context opens the program's wizard and moves its result into the
// scene as one undo step; a cancelled wizard changes nothing.
TEST_F(FileWizardsTest, TheEditorContextPlacesTheAnsweredSequence) {
    project::SceneHandle scene = project::CScene::CreateEmpty(project.Get(), 0);
    editor::CEditorContext context;
    context.SetProjectAndScene(project.Get(), scene.Get());
    std::vector<bool> kinds;
    // The context asks this factory for a wizard, and the recorded flag shows which kind it
    // wanted.
    context.Ports.wizards = [&](bool older) {
        kinds.push_back(older);
        return MakeFileWizard(older, nullptr, import);
    };
    CObjectsContainer* c = scene->GetContainer();
    c->SetUndoLimit(100); // an empty scene's container keeps no undo steps by itself
    wk::ModalAnswers::Get().QueueModal("CFileWizardNew", wk::IDCANCEL, "");
    context.ShowFileWizard(nullptr, nullptr, false);
    // After a cancel neither objects nor an undo step may remain.
    EXPECT_TRUE(c->GetLayersCollection()->GetObjects().empty());
    EXPECT_EQ(c->GetUndoCount(), 0);

    wk::ModalAnswers::Get().QueueModal("CFileWizardNew", wk::IDOK,
                                       R"({"files": ["/m/a.png", "/m/b.mp4"]})");
    context.ShowFileWizard(nullptr, nullptr, false);
    EXPECT_EQ(kinds, (std::vector<bool>{false, false}));
    std::vector<std::string> times;
    for (::CBaseObject* o : c->GetLayersCollection()->GetObjects())
        times.push_back(std::to_string(o->GetStartTime()) + " " + std::to_string(o->GetDuration()));
    EXPECT_EQ(times, (std::vector<std::string>{"0 125", "125 251"}));
    // Two objects were added, yet one undo must take back the whole sequence.
    EXPECT_EQ(c->GetUndoCount(), 1);
    context.Detach();
}

// The scene window's wizard requests (several files added, "Edit objects sequence", "Edit sprite")
// reach the main editor's context.
TEST_F(FileWizardsTest, TheSceneWindowsRequestsReachTheEditorContext) {
    project::SceneHandle scene = project::CScene::CreateEmpty(project.Get(), 0);
    editor::CEditorContext context;
    // The dialogs object below is given no context, so it has to find this one through the global
    // pointer.
    editor::SetEditorContext(&context);
    context.SetProjectAndScene(project.Get(), scene.Get());
    int made = 0;
    context.Ports.wizards = [&](bool older) {
        ++made;
        return MakeFileWizard(older, nullptr, import);
    };
    ISceneAddDialogs dialogs;
    // An empty answer applies the wizard with the files it was opened with.
    wk::ModalAnswers::Get().QueueModal("CFileWizardNew", wk::IDOK, "");
    dialogs.ShowFileWizard({"/m/a.png", "/m/b.png"}, nullptr, 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(imported, (std::vector<std::string>{"/m/a.png", "/m/b.png"}));
    EXPECT_EQ(scene->GetContainer()->GetLayersCollection()->GetObjects().size(), 2u);
    // Edit mode without a timeline selection ends before the wizard shows: the answer stays.
    wk::ModalAnswers::Get().QueueModal("CFileWizardNew", wk::IDOK, "");
    dialogs.ShowFileWizard({}, nullptr, 1);
    // The factory was called a second time, so a wizard was made even though it was not shown.
    EXPECT_EQ(made, 2);
    wk::ModalAnswers::Modal left;
    // Taking the answer proves that no dialog used it, and also empties the queue. The qualified
    // name finds the entry queued under the short one.
    EXPECT_TRUE(wk::ModalAnswers::Get().TakeModal("qc::ui::CFileWizardNew", left));
    context.Detach();
    // The context is a local variable, so the global pointer must not outlast this test.
    editor::SetEditorContext(nullptr);
}

} // namespace
} // namespace qc::ui
