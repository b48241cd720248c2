#include "media/projectplayback/ExportFixtures.h"

#include "model/objects/MarkerObject.h"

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

project::ProjectRef MakeBackgroundFixture() {
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25.0);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    auto& meta = project->GetMetaTagsBlock();
    meta.title = "bg";
    meta.author = "Fixture Author";
    meta.description = "Three solid scenes";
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

} // namespace qc
