#pragma once
// Movement-map projects: the small project made to track a region through one video, and the
// map resource the projects manager holds while it is edited.

#include "model/editorcontext/EditorContext.h"
#include "model/project/ProjectServices.h"
#include "platform/win/WinTypes.h"

class CBaseObject;
class CResourceMoveMap;
class CResourceVideo;

namespace qc::ui {

// A project for the video (its title the file's name, its frame the video's, turned with the
// source object's rotation, its rate and audio the video's) holding one video object on its own
// layer, with the source object's trims, delete zones and rotation. Code 0 made, 2 no project,
// 3 the video does not open.
editor::IContextMainWindow::MoveMapProject MakeMoveMapProject(CBaseObject* source,
                                                              CResourceVideo* video);
// The bounding box of the frame turned by the angle (hundredths of a degree).
SIZE RotatedFrameSize(int width, int height, int angle100);
// The map resource behind the projects manager's binding; null for another binding.
CResourceMoveMap* BoundMoveMap(project::IMoveMapResource* resource);

} // namespace qc::ui
