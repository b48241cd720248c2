// Undo over stored scenes:
//   undo-roundtrip --dir D [--partial]
//       builds a scene (two layers, objects with children, markers, a selection), saves it as
//       D/before.scn, records it on the undo stack (with --partial as a record of the objects the
//       edit touches), edits it (moves, renames, removes and adds objects, drops the scene's
//       marker), saves D/edited.scn, undoes and saves D/undone.scn, redoes and saves D/redone.scn.
//       `qcscene dump` of before and undone, and of edited and redone, are the same.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "base/appparams/AppParameters.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"

namespace {

// Stands in for a project with fixed values. Object ids count up from 101, so each run numbers its
// objects alike.
class UndoProject : public IProject {
public:
    int counter = 100;
    int GetNextObjectID() override { return ++counter; }
    double GetFrameRate() const override { return 30; }
    int GetWidth() const override { return 1280; }
    int GetHeight() const override { return 720; }
};

// GetProject is const but hands out a project whose GetNextObjectID changes the counter, hence the
// const_cast. The container gets a pointer to this scene, so the scene has to be declared first
// and outlive it.
class UndoScene : public IScene {
public:
    UndoProject project;
    IProject* GetProject() const override { return const_cast<UndoProject*>(&project); }
    int GetDuration() const override { return 300; }
};

// Adds a titled object of 60 frames and 320 x 180 pixels, its left edge at the start frame. The
// pointer returned is borrowed: the local reference ends here, and the object lives on only
// through the container. Null means that Add refused it.
CBaseObject* Place(CObjectsContainer& c, const char* title, int start, int position = -1) {
    ObjectRef o = ObjectRef::Attach(new CBaseObject());
    o->AddKindFlags(kObjHoldsChildren);
    o->SetTitle(title);
    o->SetStartAndDuration(start, 60, false);
    o->SetRect(start, 40, start + 320, 220);
    return c.Add(o.Get(), position) ? o.Get() : nullptr;
}

// Commits only when both opening and saving worked; a failure at any of the three steps gives the
// message and false.
bool SaveTo(CObjectsContainer& c, const std::string& file) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
    const bool saved = !root.IsFailed() && c.Save(root, nullptr);
    if (!saved || !root.Commit()) {
        std::fprintf(stderr, "qcscene: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

int UndoRoundtrip(const std::vector<std::string>& args) {
    std::string dir;
    bool partial = false;
    // An unknown argument, or --dir without a value, empties dir and ends the loop, so both end at
    // the usage text below.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dir" && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == "--partial")
            partial = true;
        else
            dir.clear(), i = args.size();
    }
    if (dir.empty()) {
        std::fprintf(stderr, "qcscene: undo-roundtrip --dir D [--partial]\n");
        return 2;
    }
    // The parameter table points at these two locals, so it is taken down again before the
    // function returns.
    std::int32_t partialSetting = partial ? 1 : 0, undoSize = 10;
    // The table is passed without a length; the empty entry marks its end.
    qc::base::AppParameterEntry table[3] = {
        {qc::base::kAppParamBool, "PartialUndoRedo", &partialSetting},
        {qc::base::kAppParamInt, "UndoRedoSize", &undoSize},
        {}};
    qc::base::SetAppParameterTable(table);
    RegisterModelObjectClasses(CObjectFactory::Instance());

    UndoScene scene;
    CObjectsContainer c(&scene);
    c.Initialize(nullptr, false);
    c.SetVirtualSize(SIZE{1280, 720});
    CBaseObject* intro = Place(c, "Intro", 0);
    CBaseObject* title = Place(c, "Title", 90, intro->GetObjectId());
    CBaseObject* logo = Place(c, "Logo", 30);
    // The child hangs on the logo, which the full edit removes, so undo has to bring back a parent
    // together with its child.
    ObjectRef child = ObjectRef::Attach(new CBaseObject());
    child->SetTitle("Badge");
    child->SetStartAndDuration(5, 20, false);
    child->SetRect(40, 50, 120, 90);
    c.AttachChild(logo, child.Get(), -1);
    MarkerRef marker = MakeSharedMarker();
    marker->m_Name = "Chapter";
    marker->m_StartTime = 45;
    c.GetLayersCollection()->GetMarkers().push_back(marker);
    c.Select(title, 1);
    // A failed save sets rc to 1 but the later steps still run.
    int rc = SaveTo(c, dir + "/before.scn") ? 0 : 1;

    // The partial record covers just these two objects. An edit to anything else in partial mode
    // would lie outside it, which is why the removal, the new object and the marker change further
    // down are kept for full mode.
    std::vector<CDiagramEntity*> touched{intro, title};
    // The snapshot has to come before the first edit, since it records the state that undo returns
    // to.
    if (partial)
        c.Snapshot(CUndoInfo("Undo objects moved", UNDO_MOVE_OBJECTS, &touched));
    else
        c.Snapshot(CUndoInfo("Undo edit", UNDO_GENERAL));
    intro->SetStartAndDuration(10, 70, false);
    title->SetTitle("Main title");
    title->SetRect(0, 0, 640, 360);
    if (!partial) {
        // logo must not be used after this; the pointer was borrowed from the container.
        c.Remove(logo);
        Place(c, "Outro", 200);
        c.GetLayersCollection()->GetMarkers().clear();
    }
    rc |= SaveTo(c, dir + "/edited.scn") ? 0 : 1;
    // The exit code tells only of failed saves. Whether undo and redo worked shows when the dumps
    // are compared.
    c.Undo();
    rc |= SaveTo(c, dir + "/undone.scn") ? 0 : 1;
    c.Redo();
    rc |= SaveTo(c, dir + "/redone.scn") ? 0 : 1;
    qc::base::SetAppParameterTable(nullptr);
    return rc;
}

} // namespace

QCSCENE_COMMAND("undo-roundtrip", "--dir D [--partial]", UndoRoundtrip);
