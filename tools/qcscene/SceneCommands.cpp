// qcscene commands over stored scenes.
//   scene-roundtrip --fixture f1 --file C1 --resave C2 [--record-streams]
//       builds the fixture scene, saves it into C1, loads C1 into a fresh container (with the
//       fixture's stored-only class not registered, so it is read back as a placeholder) and saves
//       that into C2. Fixture f1: two layers; plain objects with child objects, markers and
//       parameters; one child and one top-level object of class 1203.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterSimple.h"
#include "model/params/ParameterText.h"

namespace {

using Args = std::vector<std::string>;

// The class of the fixture's plain objects (outside the class table) and the class that exists
// only while the fixture is built.
constexpr int kFixtureObjectClass = 32500;
// The round-trip test searches the dump of the resaved file for this number as literal text, so a
// change here has to be made there too.
constexpr int kStoredOnlyClass = 1203;

// Stands in for a full project with fixed frame rate and size; the id counter is its only state.
class FixtureProject : public IProject {
public:
    int counter = 0;
    // Increments before returning, so the first id is 1 and 0 is not handed out at the start. Each
    // new project counts afresh.
    int GetNextObjectID() override { return ++counter; }
    double GetFrameRate() const override { return 25; }
    int GetWidth() const override { return 1920; }
    int GetHeight() const override { return 1080; }
};

// Holds its project by value, so the pointer from GetProject is good only while the scene lives.
class FixtureScene : public IScene {
public:
    FixtureProject project;
    // The interface asks for a mutable project from a const method, because handing out ids
    // changes the counter. The cast is valid as long as no FixtureScene is itself declared const.
    IProject* GetProject() const override { return const_cast<FixtureProject*>(&project); }
    int GetDuration() const override { return 500; }
};

// A plain object that holds children and carries two parameters under a category.
class FixtureObject : public CBaseObject {
public:
    // The class id is a parameter so that this one C++ type can serve both 32500 and 1203.
    explicit FixtureObject(int classId = kFixtureObjectClass) {
        InitClass(classId, kObjHoldsChildren, 0);
        // The category goes in first because the two parameters after it take its pointer as their
        // parent.
        auto* common = InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 1, "Common"));
        InsertParameter(1, std::make_unique<CParameterComplexLong>(common, 40, "Size"));
        InsertParameter(2, std::make_unique<CParameterText>(common, "fixture", "Label"));
    }
    CBaseObject* Clone(int flags) override {
        // Passing the current id on keeps a clone of a 1203 object at 1203; the default argument
        // would turn it into 32500.
        auto* clone = new FixtureObject(GetClassId());
        clone->Copy(this, flags);
        return clone;
    }
};

// The class must be registered with the factory before this call, since the new object is used
// straight away.
ObjectRef MakeObject(int classId, const char* title, int start, int duration) {
    ObjectRef object = ObjectRef::Attach(CreateObjectByClassID(classId));
    object->SetTitle(title);
    object->SetStartAndDuration(start, duration, false);
    object->SetRect(100, 100, 400, 300);
    return object;
}

MarkerRef MakeMarker(const char* name, int start) {
    MarkerRef marker = MakeSharedMarker();
    marker->m_Name = name;
    marker->m_StartTime = start;
    return marker;
}

void BuildFixtureF1(CObjectsContainer& container) {
    container.SetVirtualSize(SIZE{1920, 1080});
    ObjectRef first = MakeObject(kFixtureObjectClass, "First", 0, 200);
    container.Add(first.Get(), -1);
    ObjectRef second = MakeObject(kFixtureObjectClass, "Second", 50, 100);
    container.Add(second.Get(), -1);
    // The stored-only object shares the first object's layer.
    ObjectRef stored = MakeObject(kStoredOnlyClass, "Stored", 250, 100);
    // Stored runs from 250 to 350 and First from 0 to 200, so the two do not overlap in time on
    // the layer they share.
    container.Add(stored.Get(), first->GetObjectId());

    ObjectRef child = MakeObject(kFixtureObjectClass, "Child", 10, 80);
    container.AttachChild(first.Get(), child.Get(), -1);
    ObjectRef storedChild = MakeObject(kStoredOnlyClass, "StoredChild", 20, 60);
    container.AttachChild(first.Get(), storedChild.Get(), -1);
    ObjectRef grandChild = MakeObject(kFixtureObjectClass, "GrandChild", 0, 40);
    // Gives the tree a third level, First > Child > GrandChild, so that nested children go through
    // saving and loading too.
    container.AttachChild(child.Get(), grandChild.Get(), -1);
    CBaseParameter* size = child->FindParameter("Size");
    // Writes 75 to every key point, so Child's size differs from that of the other objects however
    // many keys it has.
    for (int k = 0; k < size->GetKeyPointCount(); ++k)
        size->SetKeyValue(k, std::int32_t(75));

    first->AddMarker(MakeMarker("Cue", 30));
    second->AddMarker(MakeMarker("Start", 0));
    second->AddMarker(MakeMarker("End", 99));
    // This marker belongs to the scene rather than to an object: the test expects it as Marker0 at
    // the root, beside Object0/Marker0.
    container.GetLayersCollection()->GetMarkers().push_back(MakeMarker("Scene", 120));
}

// Returns the command's exit code, 0 or 1. A root that failed to open is never saved into, and
// Commit runs only after a successful save; a failure at any of the three steps gives the same
// message.
int Save(CObjectsContainer& container, const std::string& file, bool recordStreams) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, recordStreams);
    const bool saved = !root.IsFailed() && container.Save(root, nullptr);
    if (!saved || !root.Commit()) {
        std::fprintf(stderr, "qcscene: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}

// Returns 2 for bad arguments, 1 when a file cannot be opened or written and 0 on success.
int SceneRoundtrip(const Args& args) {
    std::string fixture, file, resave;
    bool recordStreams = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Guards the ++i below: a value option in last place, such as a trailing --file, falls
        // through to the bad argument branch instead of reading past the end.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--fixture" && hasValue)
            fixture = args[++i];
        else if (args[i] == "--file" && hasValue)
            file = args[++i];
        else if (args[i] == "--resave" && hasValue)
            resave = args[++i];
        else if (args[i] == "--record-streams")
            recordStreams = true;
        else {
            std::fprintf(stderr, "qcscene: scene-roundtrip: bad argument \"%s\"\n",
                         args[i].c_str());
            return 2;
        }
    }
    if (fixture != "f1" || file.empty() || resave.empty()) {
        std::fprintf(stderr, "qcscene: scene-roundtrip --fixture f1 --file C1 --resave C2 "
                             "[--record-streams]\n");
        return 2;
    }

    CObjectFactory& factory = CObjectFactory::Instance();
    RegisterModelObjectClasses(factory);
    factory.RegisterAny(kFixtureObjectClass, [] { return new FixtureObject(); });
    factory.Register(kStoredOnlyClass, [] { return new FixtureObject(kStoredOnlyClass); });
    {
        // The block ends the built scene's life before its class is unregistered. The container is
        // declared after the scene it points to, so it is destroyed first.
        FixtureScene scene;
        CObjectsContainer container(&scene);
        BuildFixtureF1(container);
        if (int rc = Save(container, file, recordStreams))
            return rc;
    }
    // Must stay between the first save and the load: any earlier and the fixture could not be
    // built, any later and 1203 would load as a FixtureObject instead of a placeholder.
    factory.Unregister(kStoredOnlyClass);

    // A new scene with its id counter back at 0, so what is resaved comes from the file and not
    // from the objects built above.
    FixtureScene scene;
    CObjectsContainer container(&scene);
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    if (root.IsFailed()) {
        std::fprintf(stderr, "qcscene: cannot open %s\n", file.c_str());
        return 1;
    }
    container.Load(root, nullptr);
    // Uses the same stream encoding as the first save, so that the two files can be compared
    // element for element.
    return Save(container, resave, recordStreams);
}

} // namespace

// Keep this usage text in step with the one SceneRoundtrip prints.
QCSCENE_COMMAND("scene-roundtrip", "--fixture f1 --file C1 --resave C2 [--record-streams]",
                SceneRoundtrip);
