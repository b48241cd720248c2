#include "media/projectplayback/ExportFixtures.h"

#include "model/library/ResourceLibrary.h"
#include "model/objects/MarkerObject.h"
#include "model/objects/ObjectFactory.h"

namespace qc {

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

// 320 x 240, 25 fps, 48 kHz stereo, with the title and description given.
project::ProjectRef MakeFixtureProject(const std::string& title, const char* description) {
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25.0);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    auto& meta = project->GetMetaTagsBlock();
    meta.title = title;
    meta.author = "Fixture Author";
    meta.description = description;
    return project;
}

} // namespace

project::ProjectRef MakeBackgroundFixture() {
    project::ProjectRef project = MakeFixtureProject("bg", "Three solid scenes");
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

// A video object of the scene on a clip of the project's library; false when the clip cannot be
// added or the object cannot be made.
bool AddVideoObject(project::CProject& project, project::CScene& scene, const std::string& clip,
                    double left, double top, double width, double height, std::int32_t opacity) {
    CResourceLibrary* library =
        project.GetLibrary() ? project.GetLibrary()->GetResourceStore() : nullptr;
    if (!library)
        return false;
    ResourceObjectRef resource = library->GetOrAddVideo(clip);
    CBaseObject* object = CObjectFactory::Instance().Create(kVideoObjectClass);
    if (!resource || !object) {
        if (object)
            object->Release();
        return false;
    }
    object->SetRect(left, top, left + width, top + height);
    object->SetStartAndDuration(0, scene.GetDuration(), false);
    BlendingSettings blending;
    blending.Mode = 100;
    blending.Opacity = opacity;
    object->SetOwnBlending(blending);
    object->SetResource(0, ResourceRef(resource.Get()));
    scene.GetContainer()->Add(object);
    object->ReOpenSourceFile(1);
    object->Release();
    return true;
}

} // namespace

project::ProjectRef MakeObjectsFixture(const ObjectsFixtureSetup& setup) {
    project::ProjectRef project = MakeFixtureProject(setup.title, "Two video objects");
    project::CScene& scene = AddSolidScene(*project, "Objects", setup.seconds * 25, 0, true);
    if (!AddVideoObject(*project, scene, setup.lowerClip, 0, 0, 320, 240, 1000) ||
        !AddVideoObject(*project, scene, setup.upperClip, setup.upperX, setup.upperY, 160, 120,
                        500))
        return {};
    return project;
}

} // namespace qc
