/*
 * Gives container tests a live scene container whose settings they can change and whose events
 * they can count. Settings publishes pointers to its own fields, so a test alters a setting by
 * assigning to the field. ContainerTest registers the classes and attaches the recorder in SetUp,
 * after the container is built, so events of its construction are not recorded. Objects go in
 * through Add, after which the container keeps them alive, and the list helpers return copies that
 * a test may hold while it changes the scene.
 */
#pragma once
// The container tests' shared pieces: a recording listener, the settings the container reads and
// a fixture with a scene container.

#include <gtest/gtest.h>

#include <tuple>

#include "base/appparams/AppParameters.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"

namespace qc::containertest {

using namespace qc::objtest;

constexpr int kRefClass = 9200;

// An object with an object-reference parameter "Target" and a plain integer "Plain".
class CRefObject : public CBaseObject {
public:
    CRefObject() {
        InitClass(kRefClass, 0, 0);
        auto* common = InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 1, "Common"));
        // Carries the reference flag that "Plain" lacks, so remapping by flag must change this one
        // and leave the other alone.
        InsertParameter(1, std::make_unique<CParameterLong>(common, -1, "Target"))
            ->SetFlags(kParamFlagObjectReference);
        InsertParameter(2, std::make_unique<CParameterLong>(common, -1, "Plain"));
    }
    CBaseObject* Clone(int flags) override {
        auto* clone = new CRefObject();
        clone->Copy(this, flags);
        return clone;
    }
    int Get(const char* key) const {
        std::int32_t v = 0;
        FindParameter(key)->GetKeyValue(0, &v);
        return v;
    }
    // Writes every key point, so the value holds over the whole time and not just at the first
    // key, which is the one Get reads.
    void Set(const char* key, int value) {
        CBaseParameter* p = FindParameter(key);
        for (int k = 0; k < p->GetKeyPointCount(); ++k)
            p->SetKeyValue(k, std::int32_t(value));
    }
};

// Object pointers are stored without a reference; once an object is removed they serve for
// comparison only.
struct Recorder : CObjectsContainerEventor {
    std::vector<std::tuple<int, CBaseObject*, std::intptr_t>> events;
    void OnContainerEventEx(int code, CBaseObject* object, const std::vector<CBaseObject*>*,
                            std::intptr_t parameter) override {
        events.emplace_back(code, object, parameter);
    }
    int Count(int code) const {
        int n = 0;
        for (auto& e : events)
            n += std::get<0>(e) == code;
        return n;
    }
    int CountWith(int code, std::intptr_t parameter) const {
        int n = 0;
        for (auto& e : events)
            n += std::get<0>(e) == code && std::get<2>(e) == parameter;
        return n;
    }
};

// Settings of the container with their values (a table registered for the test's life).
class Settings {
public:
    std::int32_t DelLayer = 1, CursorPosition = 1, SceneThreads = 1, UndoSize = 100,
                 PartialUndo = 0, FilesCloseMode = 1;
    Settings() {
        m_Table[0] = {qc::base::kAppParamBool, "DelLayerIfAllObjectsDeleted", &DelLayer};
        m_Table[1] = {qc::base::kAppParamBool, "SetCursorPosition", &CursorPosition};
        m_Table[2] = {qc::base::kAppParamBool, "ThreadsForScenes", &SceneThreads};
        m_Table[3] = {qc::base::kAppParamInt, "UndoRedoSize", &UndoSize};
        m_Table[4] = {qc::base::kAppParamBool, "PartialUndoRedo", &PartialUndo};
        m_Table[5] = {qc::base::kAppParamInt, "FilesCloseMode", &FilesCloseMode};
        qc::base::SetAppParameterTable(m_Table);
    }
    // The table points into this object, so it is withdrawn before the fields go.
    ~Settings() { qc::base::SetAppParameterTable(nullptr); }

private:
    // Handed over without a length: six entries are filled and the zeroed seventh ends the table.
    qc::base::AppParameterEntry m_Table[7] = {};
};

class ContainerTest : public ::testing::Test {
protected:
    // Declared before the container, so the table is in place when that is built and goes after it
    // is destroyed.
    Settings settings;
    CTestScene scene;
    CObjectsContainer c{&scene};
    Recorder rec;

    void SetUp() override {
        RegisterTestObjectClasses();
        c.SetEventor(&rec);
        c.SetNotify(true);
    }
    // Adds an object through Add (the container takes its own reference).
    template <class T> T* Add(T* object, int position = -1) {
        // Holds the creation reference until Add has taken its own and drops it on return. The
        // pointer returned is valid for as long as the container keeps the object.
        ObjectRef hold = ObjectRef::Attach(object);
        EXPECT_TRUE(c.Add(object, position));
        return object;
    }
    CBaseObject* AddPlain(int start, int duration, int position = -1) {
        return Add(MakeObject(-1, start, duration), position);
    }
    std::vector<CBaseObject*> Top() { return c.GetLayersCollection()->GetObjects(); }
    std::vector<CLayerObject*> Layers() { return c.GetLayersCollection()->GetLayers(); }
    // Goes through the container's own indexing, whereas Top reads the top-level list.
    std::vector<CBaseObject*> Flat() {
        std::vector<CBaseObject*> list;
        for (int i = 0; i < c.GetSize(); ++i)
            list.push_back(c.GetObjectAt(i));
        return list;
    }
};

} // namespace qc::containertest
