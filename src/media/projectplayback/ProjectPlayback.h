#pragma once
// The model's project and scenes as the file emulator plays them: adapters that answer the
// emulator's questions from a CProject and its CScene objects (frame format, enabled scenes in
// order, their time, drawing and sound), and the emulator made for a project or one of its scenes.

#include "media/emulator/FileEmulator.h"
#include "media/emulator/Playback.h"
#include "model/project/Project.h"

namespace qc {

// The project as the emulator sees it (a new reference); every scene of the project in order.
PlaybackProjectRef MakePlaybackProject(project::CProject& project);
// One scene (a new reference).
PlaybackSceneRef MakePlaybackScene(project::CScene& scene);

// Preparing threads of an export: processors - 2, at least 0.
std::int32_t ExportPreparingThreads();

// A file emulator for the project, or for one scene of it (null: every enabled scene in turn),
// set up as exports use it: drawing mode 2 and ExportPreparingThreads.
HRESULT CreateProjectEmulator(project::CProject& project, project::CScene* scene,
                              media::Ref<CFileEmulator>& emulator);
// The same emulator as the media source an export's source descriptor opens; null when it cannot
// be made. A consumer that takes planar frames says so with the property "PlanarFrames" 1
// (CFileEmulator::SetPlanarFrames).
media::Ref<media::Object> CreateProjectExportSource(project::CProject& project,
                                                    const project::CSceneSettings* scene);

} // namespace qc
