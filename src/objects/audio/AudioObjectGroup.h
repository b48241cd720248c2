#pragma once
// The audio object's grid edits that reach its edit group (the other selected audio objects) and
// the marks of rows whose values differ in the group. The grid's change handler calls the edit of
// the row that changed; the edited object goes first, then the members in list order.

#include <vector>

#include "model/params/GridItem.h"
#include "objects/audio/AudioObject.h"

namespace qc::objects {

enum class AudioEdit {
    SyncAudio,        // synchronised: the synch source's value; "UseAudioResync" pushed (16 bits)
    PlayingBackwards, // synchronised; waveforms
    StretchMode,      // the caller's value from here on; waveforms
    StretchingMode,
    Antialiasing,
    LoopMode,   // waveforms; mode 4 also at level 10
    AudioTrack, // SetAudioTrack(track, true, true, false)
    Volume,
};
void ApplyAudioGroupEdit(CAudioObject* object, AudioEdit edit, double value, IGridItem* item,
                         const PropertyChangeNotice* notice);
// "Speed": the new "Reframing" and the durations that follow (no mix step); true when a layer
// moved.
bool ApplyAudioGroupSpeed(CAudioObject* object, IGridItem* item, int reframing,
                          std::vector<CBaseObject*>* moved);
// "Set the source duration".
void RetimeAudioGroupFromSource(CAudioObject* object);
// A new source resource for the object and its group, each re-opened and re-timed.
bool ApplyAudioGroupSourceResource(CAudioObject* object, IGridItem* item,
                                   const ResourceRef& resource);

enum class AudioMark {
    Resource,
    SyncAudio,
    SourceDuration,
    StartTrim,
    EndTrim,
    LoopMode,
    PlayingBackwards,
    Speed,
    StretchMode,
    StretchingMode,
    Antialiasing,
    Volume,
    AudioTrack,
};
void MarkAudioItemIfGroupDiffers(bool group, const CAudioObject* object, AudioMark mark,
                                 IGridItem* item);

} // namespace qc::objects
