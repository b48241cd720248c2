#pragma once
// A multicam clip as the editor's operations see it: its cameras (each with its recording) and the
// audio track the clip assigns to each camera, one for video objects and one for audio objects.
// The multicam clip resource implements it.

#include "model/objectbase/ModelInterfaces.h"

namespace qc::editor {

class IMulticamClip {
public:
    virtual ~IMulticamClip() = default;
    virtual int GetCameraCount() const = 0;
    // The camera's recording (null outside the list).
    virtual ResourceRef GetCameraResource(int index) const = 0;
    virtual int GetCameraAudioTrack(int index, bool forAudioObject) const = 0;
};

inline IMulticamClip* MulticamClipOf(IResource* resource) {
    return dynamic_cast<IMulticamClip*>(resource);
}

} // namespace qc::editor
