/*
 * Builds small projects through the model with known size, length, colours and objects, so that
 * the outcome of an export can be predicted. The fixtures start from MakeFixtureProject, which
 * sets the frame format, the sound format and the title, and get their scenes from AddSolidScene.
 * MakeObjectsFixture only translates its setup into two layers and leaves the building to
 * MakeVideoLayersFixture, which fails as a whole if one object cannot be made.
 */
#include "media/projectplayback/ExportFixtures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/library/ResourceLibrary.h"
#include "model/objectbase/MarkerObject.h"
#include "model/objectbase/ObjectFactory.h"

namespace qc {

// The scenes that the project makes must be project::CScene objects, since the cast result is used
// at once. The project keeps the scene, so the returned reference is good only as long as the
// scene stays in it.
project::CScene& AddSolidScene(project::CProject& project, const char* title, int frames,
                               std::uint32_t colour, bool enabled) {
    auto& scene = *dynamic_cast<project::CScene*>(project.AddNewScene().Get());
    scene.SetTitle(title);
    scene.SetAutomatic(0);
    scene.SetDuration(frames, false, nullptr);
    scene.SetEnabled(enabled ? 1 : 0);
    scene.SetUseParentColor(0);
    scene.SetBackgroundColor(colour);
    return scene;
}

namespace {

// 48 kHz stereo, with the frame size, rate, title and description given.
project::ProjectRef MakeFixtureProject(int width, int height, double frameRate,
                                       const std::string& title, const std::string& description) {
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project->SetResolution(width, height);
    project->SetFrameRate(frameRate);
    project->SetFrequency(48000);
    project->SetChannels(2);
    // Comes after the sample rate and the channel count, so that both are in place when the audio
    // format is updated.
    project->UpdateAudioFormat();
    auto& meta = project->GetMetaTagsBlock();
    meta.title = title;
    meta.author = "Fixture Author";
    meta.description = description;
    return project;
}

} // namespace

project::ProjectRef MakeBackgroundFixture() {
    project::ProjectRef project = MakeFixtureProject(320, 240, 25.0, "bg", "Three solid scenes");
    // At 25 fps the scenes last 1, 2 and 1 seconds. With the disabled "B" left out, 2 of the 4
    // seconds remain and "C:1" starts at frame 25, which puts its marker at frame 35, or 1.4 s.
    AddSolidScene(*project, "A", 25, 0x0000FF, true);
    AddSolidScene(*project, "B", 50, 0x00FF00, false);
    project::CScene& c = AddSolidScene(*project, "C:1", 25, 0xFF0000, true);
    MarkerRef chapter = MakeSharedMarker();
    chapter->m_StartTime = 10;
    chapter->m_ChapterMarker = 1;
    chapter->m_Name = "Chapter C";
    c.GetContainer()->GetLayersCollection()->GetMarkers().push_back(chapter);
    return project;
}

namespace {

// A video object of the scene on a clip of the project's library, or null when the clip cannot
// be added or the object cannot be made.
CBaseObject* AddVideoObject(project::CProject& project, project::CScene& scene,
                            const VideoLayerSetup& layer) {
    CResourceLibrary* library =
        project.GetLibrary() ? project.GetLibrary()->GetResourceStore() : nullptr;
    if (!library)
        return nullptr;
    ResourceObjectRef resource = library->GetOrAddVideo(layer.clip);
    CBaseObject* object = CObjectFactory::Instance().Create(kVideoObjectClass);
    // Either half can fail alone. An object that was created still carries the reference from
    // Create and has to be released before leaving.
    if (!resource || !object) {
        if (object)
            object->Release();
        return nullptr;
    }
    // SetRect takes edges and not a size, so left 80 with width 160 gives a right edge of 240.
    object->SetRect(layer.left, layer.top, layer.left + layer.width, layer.top + layer.height);
    object->SetStartAndDuration(0, scene.GetDuration(), false);
    BlendingSettings blending;
    blending.Mode = 100;
    blending.Opacity = layer.opacity;
    object->SetOwnBlending(blending);
    if (layer.mixOutFrames > 0)
        object->SetMix(std::nullopt, layer.mixOutFrames);
    object->SetResource(0, ResourceRef(resource.Get()));
    scene.GetContainer()->Add(object);
    object->ReOpenSourceFile(1);
    // Gives up the reference from Create. The scene's container holds the object from Add on, so
    // the returned pointer stays valid while the object remains in the scene; releasing before Add
    // would lose it.
    object->Release();
    return object;
}

} // namespace

project::ProjectRef MakeVideoLayersFixture(const VideoLayersSetup& setup,
                                           std::vector<CBaseObject*>* objects) {
    project::ProjectRef project = MakeFixtureProject(setup.width, setup.height, setup.frameRate,
                                                     setup.title, setup.description);
    // Fewer than one scene is raised to one. The titles run "Objects", "Objects 2", "Objects 3".
    for (int i = 0; i < std::max(setup.scenes, 1); ++i) {
        const std::string title = i == 0 ? "Objects" : "Objects " + std::to_string(i + 1);
        project::CScene& scene = AddSolidScene(*project, title.c_str(), setup.frames, 0, true);
        for (const VideoLayerSetup& layer : setup.layers) {
            CBaseObject* object = AddVideoObject(*project, scene, layer);
            // One failed object drops the whole project. Pointers already placed in objects
            // belonged to it and must not be used after a null result.
            if (!object)
                return {};
            if (objects)
                objects->push_back(object);
        }
    }
    return project;
}

bool SaveFixtureProject(project::CProject& project, const std::string& path) {
    project::ProjectSaveContext context;
    context.withProjectData = true;
    context.noBackup = true;
    return project.SaveProject(path, context);
}

project::ProjectRef MakeObjectsFixture(const ObjectsFixtureSetup& setup) {
    VideoLayersSetup layers;
    layers.title = setup.title;
    layers.description = "Two video objects";
    layers.width = setup.width;
    layers.height = setup.height;
    layers.frameRate = setup.frameRate;
    // Rounded and not cut off: 2 seconds at 29.97 fps are 59.94 frames and become 60, where a
    // plain cast would give 59.
    layers.frames = int(std::lround(setup.seconds * setup.frameRate));
    // The upper object is laid out for 320 x 240 and stretched from there. At 640 x 480 both
    // factors are 2, so the corner 80, 60 moves to 160, 120 and the size becomes 320 x 240. The
    // decimal divisors keep fractions, such as 1.5 for a width of 480.
    const double sx = setup.width / 320.0, sy = setup.height / 240.0;
    // The values follow the field order of VideoLayerSetup: clip, left, top, width, height,
    // opacity, mix-out. The lower clip comes first because layers are drawn in list order.
    layers.layers = {
        {setup.lowerClip, 0, 0, double(setup.width), double(setup.height), 1000, 0},
        {setup.upperClip, setup.upperX * sx, setup.upperY * sy, 160 * sx, 120 * sy, 500, 0}};
    return MakeVideoLayersFixture(layers);
}

} // namespace qc
