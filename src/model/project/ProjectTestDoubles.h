/*
 * Gives project tests scenes, a library and a host whose behaviour is set and observed through
 * plain public fields. A test derives from the fixture, whose SetUp points the global project
 * services at its own host and at factories for the fake scene and library. Project code that goes
 * through those services then works on the fakes, while the fixture's helpers cast them back to
 * their concrete types so that a test can set failure switches or read counters. Scene and library
 * store real properties sections, so what Save writes can be read by Load.
 */
#pragma once
// Small fakes of the parts around the project for its tests: a scene and a library that store one
// section, a host with folders under the test's home, a log capture and a cloud store in memory.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "model/project/Project.h"

namespace qc::project::testing {

// Scene and library use this one id both to create and to open their section, so writer and reader
// must keep agreeing on it.
constexpr FMTID kFakeFmtid{0x11112222, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};

class CFakeScene : public IProjectScene {
public:
    std::string title = "Scene";
    std::uint32_t objects = 0;
    bool failLoad = false;
    bool failSave = false;
    bool modified = false;
    bool notify = false;
    std::string sceneUid;

    bool Load(CStorageReader& storage, ProjectLoadContext& context) override {
        CPropertiesReader r = storage.OpenProperties(kFakeFmtid);
        if (r.IsPropertiesFailed() || failLoad)
            return false;
        r.ReadString("Title", &title);
        std::int32_t n = 0;
        // The count is stored as a signed 32-bit value and cast back on load: 4294967295 is
        // written as -1 and becomes 4294967295 again.
        r.ReadInt("Objects", &n);
        objects = std::uint32_t(n);
        r.ReadString("SceneUID", &sceneUid);
        // Without an expected id in the context, whatever id was read is accepted. If "B" is
        // expected and "A" was stored, the load fails, but title, objects and sceneUid have
        // already been overwritten.
        return !context.sceneUid || *context.sceneUid == sceneUid;
    }
    bool Save(CStorageWriter& storage, ProjectSaveContext&) override {
        CPropertiesWriter w = storage.CreateProperties(kFakeFmtid);
        w.UpdateResult(w.WriteString("Title", title));
        w.UpdateResult(w.WriteInt("Objects", std::int32_t(objects)));
        w.UpdateResult(w.WriteString("SceneUID", sceneUid));
        // failSave is applied only after the writes, so a forced failure still leaves the
        // section's writes attempted.
        return w.GetResult() && !failSave;
    }
    std::string GetTitle() const override { return title; }
    bool IsModified() const override { return modified; }
    std::uint32_t GetObjectCount() const override { return objects; }
    void SetNotifyChanges(bool n) override { notify = n; }
};

class CFakeLibrary : public IProjectLibrary {
public:
    std::uint32_t resources = 0, frames = 0, used = 0, usedFrames = 0;
    bool failSave = false, failOpen = false, modified = false;
    int readyCalls = 0, rebuildCalls = 0, markCalls = 0;
    std::string marker;

    bool GetModifiedFlag() const override { return modified; }
    void SetModifiedFlag(bool m) override { modified = m; }
    bool OpenLibrary(CStorageReader& storage, ProjectLoadContext&) override {
        CPropertiesReader r = storage.OpenProperties(kFakeFmtid);
        // The tests run left to right, so with failOpen set the marker isn't read and keeps its
        // earlier value.
        return !failOpen && !r.IsPropertiesFailed() && r.ReadString("Marker", &marker);
    }
    bool SaveLibrary(CStorageWriter& storage, const std::string&, ProjectSaveContext&,
                     bool clearModified) override {
        CPropertiesWriter w = storage.CreateProperties(kFakeFmtid);
        w.UpdateResult(w.WriteString("Marker", marker));
        if (clearModified)
            modified = false;
        return w.GetResult() && !failSave;
    }
    std::uint32_t GetResourceCount() const override { return resources; }
    std::uint32_t GetAnimationFrameCount() const override { return frames; }
    // The scene is ignored and only the call is counted; used and usedFrames stay as the test set
    // them.
    void MarkResourcesToSave(IProjectScene*) override { ++markCalls; }
    std::uint32_t GetUsedResourceCount() const override { return used; }
    std::uint32_t GetUsedAnimationFrameCount() const override { return usedFrames; }
    void NotifyReady() override { ++readyCalls; }
    void RebuildResourceView() override { ++rebuildCalls; }
};

// Folders under the test's home; fonts are "installed" when their file exists.
class CFakeHost : public IProjectHost {
public:
    // The closing slash lets a file name be appended directly to the folder.
    std::string data = (test::TestRoot() / "data").string() + "/";
    std::string projects = (test::TestRoot() / "projects").string() + "/";
    std::string videos = (test::TestRoot() / "videos").string() + "/";
    std::vector<std::string> installAttempts;
    int recoveryShown = 0;

    std::string GetDataFolder() const override { return data; }
    std::string GetProjectsFolder() const override { return projects; }
    std::string GetDefaultVideoFolder() const override { return videos; }
    bool InstallPrivateFont(const std::string& path) override {
        // Recorded before the file check, so failed and repeated attempts are listed too, in call
        // order.
        installAttempts.push_back(path);
        return std::filesystem::exists(path);
    }
    void ShowFontRecovery(const std::string&, CStorageReader&, ProjectLoadContext&) override {
        ++recoveryShown;
    }
};

// The log of a test, with the number of lines that hold a text.
class CLogCapture : public test::LogCapture {
public:
    int Count(std::string_view text) const {
        int n = 0;
        for (const auto& line : Lines())
            n += line.find(text) != std::string::npos;
        return n;
    }
};

// Installs the fakes for one test and restores the program's services after it.
class ProjectTest : public ::testing::Test {
protected:
    // A derived fixture that overrides this must call it first, or the services won't point at the
    // fakes.
    void SetUp() override {
        for (const auto& f : {host.data, host.projects, host.videos})
            std::filesystem::create_directories(f);
        ProjectServices& s = GetProjectServices();
        s.host = &host;
        s.createScene = [](CProjectSettings*, CDiagramClipboardHandler*, std::uint8_t) {
            return SceneRef::Adopt(new CFakeScene);
        };
        s.createLibrary = [](CProjectSettings*) { return std::make_shared<CFakeLibrary>(); };
        CProjectSettings::ResetProjectCounter();
    }
    void TearDown() override {
        // The services hold a pointer to the host member, so they are reset before the fixture is
        // destroyed.
        GetProjectServices() = ProjectServices{};
        SetSaveStepHook(nullptr);
    }
    static CFakeLibrary& Library(CProject& p) {
        // The unchecked cast is valid only for a project whose library came from the factory set
        // in SetUp.
        return *static_cast<CFakeLibrary*>(p.GetLibrary().get());
    }
    static CFakeScene& Scene(CProject& p, std::size_t i) {
        return *static_cast<CFakeScene*>(p.GetScenes().at(i).Get());
    }
    // Scenes are added directly, not through the createScene factory, with titles counted from
    // zero: two scenes give "Scene 0" and "Scene 1".
    ProjectRef NewProject(int scenes = 1) {
        ProjectRef p = CProject::CreateNew(nullptr, false);
        for (int i = 0; i < scenes; ++i) {
            auto* scene = new CFakeScene;
            scene->title = "Scene " + std::to_string(i);
            p->AddScene(SceneRef::Adopt(scene));
        }
        return p;
    }
    std::string PathOf(const std::string& name) const { return (test::TestRoot() / name).string(); }

    CFakeHost host;
};

} // namespace qc::project::testing
