#pragma once
// What the media objects (video and audio) share beyond their stored sections: the parts a copy
// mode asks for, the hand-over of an opened source through undo steps, the default name taken
// from the source file, and the release of the source's decoders when the object leaves its
// container.

#include <string>

#include "model/filedesc/FileDesc.h"
#include "model/objectbase/BaseObject.h"

class CResourceObject;

// The parts of a media object that a copy mode asks for (bits 1, 4 and 8; 0 is a full copy).
struct MediaCopyParts {
    // The object's settings and timing: mode 0, bit 1 or bit 4.
    bool Settings = false;
    // The audio track: with the settings, and mode 0, bit 1 or bit 8.
    bool Track = false;
    // The zone and marker lists: with the track, from another object.
    bool Lists = false;
    // The resources and the opened source: with the settings, and mode 0 or bit 8, from another
    // object (an object copied into itself keeps its own source).
    bool Source = false;
};
MediaCopyParts GetMediaCopyParts(int flags, bool fromItself);

// The opened source of a copied object, while the copied object's container takes or restores an
// undo step: a copy made for the undo stack shares the copied object's descriptor (ShareFileDesc,
// no joiner built); an object restored from the stack takes the descriptor over (SetFileDesc),
// after the copied object re-opened it in place when it was closed, and gets none when it stays
// closed. Outside undo steps, and for an object without a container, nothing happens.
template <class MediaObject> void HandOverSourceForUndo(MediaObject& copy, MediaObject& source) {
    if (!source.GetParent())
        return;
    const IObjectsContainer* container = source.GetContainer();
    if (!container)
        return;
    if (container->IsCopyingForUndo()) {
        copy.ShareFileDesc(source.GetFileDesc());
    } else if (container->IsRestoringUndo()) {
        CFileDesc* desc = source.GetFileDesc();
        if (desc && !desc->m_bOpened) {
            source.ReOpenSourceFile(0);
            desc = source.GetFileDesc();
        }
        copy.SetFileDesc(desc && desc->m_bOpened ? desc : nullptr);
    }
}

// Names the object unique in its container under the class key: after the resource's file name
// with "_" appended ("holiday_ 1"), or after the object's type text without a resource or file
// name. A free current title stays; without a container nothing changes.
void AssignMediaObjectName(CBaseObject& object, const CResourceObject* resource,
                           const std::string& classKey);

// Frees what an opened source holds as the application's "FilesCloseMode" asks
// (CFileDesc::FreeResources); nothing without a source.
void FreeSourceResources(CFileDesc* desc);

// Where a picture of a size lands when fitted without stretching into a rectangle (1/4096 pixel):
// centred on whole-pixel offsets, with a whole-pixel size in the fitted direction (64-bit products,
// truncated). The rectangle stays as given for a size that is not positive.
FixedRect FitFrameIntoRect(const FixedRect& rect, std::int32_t frameWidth,
                           std::int32_t frameHeight);
