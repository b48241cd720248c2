// The time windows and video lists by which telemetry objects follow a video object, on real video
// objects in a scene of their own.
#include "objects/video/SyncWindow.h"

#include <gtest/gtest.h>

#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SyncVideoList.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterText.h"
#include "model/project/Project.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "objects/video/VideoRegistration.h"

namespace {

using VideoRef = MyMem::TRefPtr<CResourceVideo>;

// A library that owns the resources it was given.
struct Library : IResourceLibrary {
    std::vector<ResourceRef> own;
    bool GetModifiedFlag() const override { return false; }
    void SetModifiedFlag(bool) override {}
    // The match is by address, so a resource counts as the library's own only when that very
    // object was pushed into own. AddVideo with owned = false leaves it out, which gives the tests
    // a video whose resource the library does not know.
    ResourceRef FindOwnResource(const IResource* r) const override {
        for (const ResourceRef& o : own)
            if (o.Get() == r)
                return o;
        return {};
    }
};

// Stands for both sides a window needs: the tests pass the same Host as project and as container.
// The library is made with the host and shared, so the resources AddVideo pushes are the ones a
// lookup through GetResourceLibrary sees.
struct Host : CVideoObjectHost {
    std::shared_ptr<Library> library = std::make_shared<Library>();
    std::shared_ptr<IResourceLibrary> GetResourceLibrary() const override { return library; }
};

// The one difference between a camera video and another is ContentFlags, 1 or 0. The list tests
// depend on it: a video made with false must not turn up among the items.
VideoRef Video(bool camera) {
    VideoRef v = VideoRef::Adopt(new CResourceVideo(nullptr));
    qc::library::MediaInfoHolder info;
    info.Info.ContentFlags = camera ? 1 : 0;
    v->SetMediaInfo(info);
    return v;
}

CVideoObject* AddVideo(Host& host, int id, const VideoRef& resource, bool owned = true) {
    auto* object = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    object->SetObjectId(id);
    object->SetTitle("clip " + std::to_string(id));
    object->SetResource(0, ResourceRef(resource.Get()));
    if (owned)
        host.library->own.push_back(ResourceRef(resource.Get()));
    return object;
}

struct Telemetry {
    CDrawableObject* object;
    CParameterEnum sync{nullptr, -1, "TelemetryCtrlVideos"};
    CParameterEnum from{nullptr, 2, "TelemetryAddVideos"};
    // The text starts as "stale" so that an empty text after a fill proves that the fill cleared
    // it.
    CParameterText duration{nullptr, "stale", "TelemetryVideoDuration"};
    std::vector<std::int32_t> Values() const {
        std::vector<std::int32_t> v;
        for (int i = 0; i < sync.GetItemCount(); ++i)
            v.push_back(sync.GetItemValue(i));
        return v;
    }
};

TEST(SyncWindow, SpanFollowsSpeedTrimAndStart) {
    // At the host's rate a frame lasts 40 ms, as the third case shows: 25 frames at 100 % span
    // 1000 ms. In the first case 100 frames at 200 % span 100 × 40 × 2 = 8000 ms, so the source
    // runs from 1000 to 9000. The start of 50 frames is 2000 ms whatever the speed, and the shift
    // of 500 moves the scene times alone.
    struct Case {
        int reframing, frames, start;
        double trim, shift;
        SyncWindow expected;
    } cases[] = {
        {200, 100, 50, 1000, 0, {1000, 9000, 2000, 10000, true}},
        {200, 100, 50, 1000, 500, {1000, 9000, 2500, 10500, true}},
        {100, 25, 0, 0, 0, {0, 1000, 0, 1000, true}},
    };
    for (const Case& c : cases) {
        Host host;
        CVideoObject* v = AddVideo(host, 7, Video(true));
        v->GetSettings().Reframing = c.reframing;
        v->GetSettings().LoopMode = 1;
        v->SetStartAndDuration(c.start, c.frames, false);
        v->SetCuttedOffsets(c.trim, std::nullopt);
        const std::optional<SyncWindow> w = ComputeSyncWindow(7, &host, &host, c.shift);
        ASSERT_TRUE(w) << c.reframing;
        EXPECT_DOUBLE_EQ(w->sourceStart, c.expected.sourceStart) << c.reframing;
        EXPECT_DOUBLE_EQ(w->sourceEnd, c.expected.sourceEnd) << c.reframing;
        EXPECT_DOUBLE_EQ(w->sceneStart, c.expected.sceneStart) << c.shift;
        EXPECT_DOUBLE_EQ(w->sceneEnd, c.expected.sceneEnd) << c.shift;
        // The resource has no length: the window differs from it.
        EXPECT_EQ(w->lengthDiffers, c.expected.lengthDiffers);
    }
    Host host;
    AddVideo(host, 7, Video(true));
    EXPECT_FALSE(ComputeSyncWindow(8, &host, &host, 0)) << "no such object";
    EXPECT_FALSE(ComputeSyncWindow(7, &host, nullptr, 0)) << "no container";
}

TEST(SyncVideoList, CameraVideosOfTheLevelAndTheFallback) {
    Host host;
    Telemetry t;
    t.object = static_cast<CDrawableObject*>(host.AddTop(new CDrawableObject()));
    t.object->SetObjectId(1);
    AddVideo(host, 10, Video(true));        // listed
    AddVideo(host, 11, Video(false));       // no camera telemetry: never listed
    AddVideo(host, 12, Video(true), false); // not of the object's library
    AddVideo(host, 13, Video(true));        // listed

    // A stored id stays only when it is in the list. 11 exists but is no camera video and 99 names
    // no object, so both become -1. The none flag changes the caption of the -1 item, not the
    // values.
    struct Case {
        std::int32_t stored;
        bool none;
        std::int32_t value;
    } cases[] = {{13, false, 13}, {11, true, -1}, {99, false, -1}, {-1, true, -1}};
    for (const Case& c : cases) {
        // The fill rewrites the value, so each case stores its own before the call.
        t.sync.SetKeyValue(0, c.stored);
        t.object->FillSyncVideoList(&t.sync, &t.from, &t.duration, c.none);
        EXPECT_EQ(t.Values(), (std::vector<std::int32_t>{-1, 10, 13})) << c.stored;
        EXPECT_EQ(t.sync.GetValue(), c.value) << c.stored;
        EXPECT_EQ(t.sync.GetItems().front().caption, c.none ? "None" : "Auto");
        // The text is checked for the fallback only: a kept video's duration is looked up in the
        // current scene, which this test does not set up.
        if (c.value == -1) {
            EXPECT_EQ(t.duration.GetText(), "") << c.stored;
        }
    }
}

TEST(SyncVideoList, WithoutCameraVideosOnlyTheFirstItem) {
    Host host;
    Telemetry t;
    t.object = static_cast<CDrawableObject*>(host.AddTop(new CDrawableObject()));
    AddVideo(host, 10, Video(false));
    // 10 is on the object's level yet has no camera data, so the fill must reset it. The first
    // call also shows that the parameter for the list's source may be null.
    t.sync.SetKeyValue(0, 10);
    t.object->FillSyncVideoList(&t.sync, nullptr, &t.duration, false);
    EXPECT_EQ(t.Values(), std::vector<std::int32_t>{-1});
    EXPECT_EQ(t.sync.GetValue(), -1);
    EXPECT_EQ(t.duration.GetText(), "");
    // Videos from the parent without a parent, or from none: the object's level only.
    for (int from : {0, 2}) {
        t.from.SetKeyValue(0, from);
        t.object->FillSyncVideoList(&t.sync, &t.from, &t.duration, false);
        EXPECT_EQ(t.Values(), std::vector<std::int32_t>{-1}) << from;
    }
}

TEST(SyncVideoList, ARenumberedVideoIsFoundAfterLoading) {
    Host host;
    CDrawableObject* object = static_cast<CDrawableObject*>(host.AddTop(new CDrawableObject()));
    CVideoObject* video = AddVideo(host, 40, Video(true));
    video->SetLoadedId(12); // the id it had in the file
    CParameterEnum sync(nullptr, 12, "TelemetryCtrlVideos");
    // The stored id is looked up among the loaded ids and replaced by the present id of the video
    // found, so 12 becomes 40.
    object->RemapSyncVideoId(&sync);
    EXPECT_EQ(sync.GetValue(), 40);
    object->RemapSyncVideoId(&sync); // nothing had 40 in the file
    EXPECT_EQ(sync.GetValue(), 40);
    // -1 is a choice and not an id, so it passes through the remap unchanged.
    CParameterEnum none(nullptr, -1, "TelemetryCtrlVideos");
    object->RemapSyncVideoId(&none);
    EXPECT_EQ(none.GetValue(), -1);
}

TEST(SyncVideoList, TheDurationTextNamesTheChosenVideoOfTheCurrentScene) {
    qc::project::InstallSceneFactory();
    qc::project::InstallProjectResourceLibrary();
    RegisterVideoObjectClasses(CObjectFactory::Instance());
    qc::project::CProjectsManager manager;
    // UpdateSyncVideoDuration gets neither project nor container, so it has to reach the scene
    // through shared state. The manager, its current project and that project's current scene must
    // be set before the call.
    qc::project::SetProjectsManager(&manager);
    auto project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetFrameRate(25);
    manager.AddProject(project.Get());
    manager.SetCurrentProject(project.Get());
    auto scene = project->AddNewScene();
    project->SetCurrentScene(scene.Get());
    auto* s = dynamic_cast<qc::project::CScene*>(scene.Get());
    ASSERT_NE(s, nullptr);
    auto* video = new CVideoObject();
    video->SetStartAndDuration(0, 50, false);
    s->GetContainer()->Add(video);
    // The id is read once the container has the object and before the local reference is given up.
    // After Release the container's reference keeps the video alive, and the test goes on with the
    // id alone.
    const int id = video->GetObjectId();
    video->Release();
    CParameterEnum sync(nullptr, id, "TelemetryCtrlVideos");
    CParameterText duration(nullptr, "", "TelemetryVideoDuration");
    UpdateSyncVideoDuration(&duration, &sync, false);
    EXPECT_EQ(duration.GetText(), qc::FormatTimeCode(qc::MakeTimeCodeFormatForRate(25), 50, true));
    EXPECT_FALSE(duration.GetText().empty());
    // The same through the object base's writer; clear and unknown ids give the empty text.
    UpdateSyncDuration(&duration, &sync, true);
    EXPECT_EQ(duration.GetText(), "");
    sync.SetKeyValue(0, id + 100);
    UpdateSyncDuration(&duration, &sync, false);
    EXPECT_EQ(duration.GetText(), "");
    // And the window of the object in the project's container.
    const std::optional<SyncWindow> w = ComputeSyncWindow(id, project.Get(), s->GetContainer(), 0);
    ASSERT_TRUE(w);
    // 50 frames at 25 frames per second and unchanged speed: 50 × 40 = 2000 ms.
    EXPECT_DOUBLE_EQ(w->sceneEnd - w->sceneStart, 2000);
    // The manager lives on this function's stack. The projects are closed while it is still set,
    // and then the global pointer is cleared, or it would outlive the object it points to.
    manager.CloseAllProjects();
    qc::project::SetProjectsManager(nullptr);
}

} // namespace
