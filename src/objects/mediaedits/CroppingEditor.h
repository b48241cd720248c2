#pragma once
// The port of the media objects' cropping editor: the dialog shows the object's source at a frame
// and lets the user drag the visible region. The window layer installs it; without one the
// command ends as cancelled.

#include <memory>

#include "platform/win/WinTypes.h"

class CBaseObject;

namespace qc::objects {

struct CroppingEditorRequest {
    CBaseObject* object = nullptr;
    RECT region{}; // left, top, right edge, bottom edge in source pixels; edited in place
    int width = 0; // the source's width and (display) height the region lies in
    int height = 0;
    int currentFrame = 0; // frames into the object, within 0 … its duration
    int frameMode = 0;    // the themed frame: 2 with window shadows, else 0
};

class ICroppingEditor {
public:
    virtual ~ICroppingEditor() = default;
    // True for OK; the request's region then holds the edited region.
    virtual bool Edit(CroppingEditorRequest& request) = 0;
};

void SetCroppingEditor(std::shared_ptr<ICroppingEditor> editor);
std::shared_ptr<ICroppingEditor> GetCroppingEditor();

// The region an editor answered, made sound: edges in order and inside 0 … width, 0 … height.
RECT NormalizeCropRegion(RECT region, int width, int height);

} // namespace qc::objects
