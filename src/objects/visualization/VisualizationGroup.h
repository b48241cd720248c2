#pragma once
// The audio visualisation's grid edits that reach its edit group (the other selected
// visualisations of its class) and the marks of rows whose values differ in the group.

#include "model/params/GridItem.h"
#include "objects/visualization/AudioVisualizationBaseObject.h"

namespace qc::objects {

enum class VisualizationEdit {
    SyncAudio,      // synchronised; "UseAudioResync" pushed (16 bits); waveforms
    LoopMode,       // synchronised; waveforms, mode 1 the cache, mode 4 level 10
    AudioSource,    // synchronised; settings re-read, then the source re-opened and re-timed
    SourceObjectID, // synchronised; the followed object's resource taken
    AudioTrack,     // synchronised; the descriptor's track, the renderer released, the joiner
};
// Runs the edit on the object and its group; true when a duration changed.
bool ApplyVisualizationGroupEdit(CAudioVisualizationBaseObject* object, VisualizationEdit edit,
                                 IGridItem* item, const PropertyChangeNotice* notice);
// "Set the source duration".
void RetimeVisualizationGroupFromSource(CAudioVisualizationBaseObject* object);
// A library resource for the object and its group, each re-opened and re-timed.
bool ApplyVisualizationGroupSourceResource(CAudioVisualizationBaseObject* object, IGridItem* item,
                                           const ResourceRef& resource);

enum class VisualizationMark {
    AudioSource,
    Resource,
    SyncAudio,
    SourceObjectID,
    SourceDuration,
    StartTrim,
    EndTrim,
    StretchImage,
    ResizeMode,
    LoopMode,
    FillBackground,
    BackgroundColor,
    Volume,
    AudioTrack,
};
void MarkVisualizationItemIfGroupDiffers(bool group, const CAudioVisualizationBaseObject* object,
                                         VisualizationMark mark, IGridItem* item);

} // namespace qc::objects
