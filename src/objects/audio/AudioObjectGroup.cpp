/*
 * Carries a change made in one grid row over to the edited object and the audio objects in its
 * edit group, and marks rows whose values differ between them. Each edit goes through
 * ForObjectAndGroup, writes the setting, then invalidates waveforms or recalculates the duration
 * where the setting affects them. Sync and backwards take their value from the synch source, so
 * the caller must have stored it there beforehand; the other edits use the value passed in. Once
 * the objects are done, the row's highlight is cleared.
 */
#include "objects/audio/AudioObjectGroup.h"

#include <cmath>

#include "objects/mediaedits/MediaGroupEdits.h"

namespace qc::objects {

namespace {

// Wraps the shared helper so it can be handed to ForObjectAndGroup and reused after a source
// change; it works from the duration already stored in the object.
void Retime(CAudioObject& o) {
    RetimeFromSource(o, o.m_SourceDuration);
}

} // namespace

// All edits share one double parameter, so integer settings are converted on the way in. A null
// object is ignored.
void ApplyAudioGroupEdit(CAudioObject* object, AudioEdit edit, double value, IGridItem* item,
                         const PropertyChangeNotice* notice) {
    if (!object)
        return;
    // Truncates towards zero, so 2.9 becomes 2. NaN and infinity become 0, since converting them
    // to an integer is undefined in C++.
    const auto whole = [](double v) { return std::isfinite(v) ? std::int32_t(v) : 0; };
    const auto run = [&](const std::function<void(CAudioObject&)>& fn) {
        ForObjectAndGroup<CAudioObject>(object, fn);
        if (item)
            item->SetHighlight(false);
    };
    // The synchronised edits take the synch source's value.
    auto* source = dynamic_cast<CAudioObject*>(GetSynchSourceObject(object, notice));
    // The cast gives null when there is no synch source or it is of another class; the edited
    // object then supplies the value.
    if (!source)
        source = object;
    switch (edit) {
    case AudioEdit::SyncAudio: {
        // Copied before the loop, so the order in which the objects are written cannot change the
        // value they receive.
        const std::int32_t v = source->m_ReSynchAudio;
        run([&](CAudioObject& o) {
            o.m_ReSynchAudio = v;
            // The open file is told as well as the member: any non-zero setting is pushed as -1,
            // zero as 0.
            PushMediaFileProperty(o.GetFileDesc(), "UseAudioResync",
                                  media::Value(std::int16_t(v ? -1 : 0)), false);
            o.InvalidateWaveforms(0);
        });
        break;
    }
    case AudioEdit::PlayingBackwards: {
        const std::int32_t v = source->m_PlayingBackwards;
        run([&](CAudioObject& o) {
            o.m_PlayingBackwards = v;
            o.InvalidateWaveforms(0);
        });
        break;
    }
    case AudioEdit::StretchMode:
    case AudioEdit::StretchingMode:
    case AudioEdit::Antialiasing: {
        // A pointer to member lets the three stretch settings share one loop; only the field
        // written differs.
        std::int32_t CAudioObject::*place =
            edit == AudioEdit::StretchMode      ? &CAudioObject::m_UseAudioStretchMode
            : edit == AudioEdit::StretchingMode ? &CAudioObject::m_AudioStretchingMode
                                                : &CAudioObject::m_AudioStretchingAntialiasing;
        run([&](CAudioObject& o) {
            o.*place = whole(value);
            o.InvalidateWaveforms(0);
        });
        break;
    }
    case AudioEdit::LoopMode:
        run([&](CAudioObject& o) {
            o.m_LoopMode = whole(value);
            o.InvalidateWaveforms(0);
            // Mode 4 also needs the level 10 invalidation that a speed change uses.
            if (o.m_LoopMode == 4)
                o.InvalidateWaveforms(10);
        });
        break;
    case AudioEdit::AudioTrack:
        // Goes through SetAudioTrack instead of writing the field, with rebuild and tellClip on
        // and force off.
        run([&](CAudioObject& o) { o.SetAudioTrack(whole(value), true, true, false); });
        break;
    case AudioEdit::Volume:
        // A non-finite volume is dropped altogether: no object is touched and the row keeps its
        // highlight.
        if (!std::isfinite(value))
            return;
        run([&](CAudioObject& o) { o.m_AudioVolume = value; });
        break;
    }
}

bool ApplyAudioGroupSpeed(CAudioObject* object, IGridItem* item, int reframing,
                          std::vector<CBaseObject*>* moved) {
    bool changed = false;
    ForObjectAndGroup<CAudioObject>(object, [&](CAudioObject& o) {
        // Read before m_Reframing is overwritten, because the new duration depends on both the old
        // and the new playback speed.
        const double oldSpeed = o.GetPlaybackSpeed();
        o.m_Reframing = reframing;
        o.InvalidateWaveforms(10);
        // `|=` does not short-circuit, so each object gets its new duration even after an earlier
        // one has reported a change.
        changed |= SetSpeedChangedDuration(
            o, DurationAfterSpeedChange(o.GetDuration(), oldSpeed, o.GetPlaybackSpeed()), moved);
    });
    if (item)
        item->SetHighlight(false);
    return changed;
}

void RetimeAudioGroupFromSource(CAudioObject* object) {
    ForObjectAndGroup<CAudioObject>(object, Retime);
}

bool ApplyAudioGroupSourceResource(CAudioObject* object, IGridItem* item,
                                   const ResourceRef& resource) {
    bool changed = false;
    ForObjectAndGroup<CAudioObject>(object, [&](CAudioObject& o) {
        // An object that refuses the resource is left as it was, while the rest of the group is
        // still processed. For the others the order matters: re-open the new source first, then
        // retime from its duration.
        if (!o.SetResource(0, resource))
            return;
        changed = true;
        o.ReOpenSourceFile(1);
        Retime(o);
        o.InvalidateWaveforms(0);
    });
    if (item)
        item->SetHighlight(false);
    return changed;
}

void MarkAudioItemIfGroupDiffers(bool group, const CAudioObject* object, AudioMark mark,
                                 IGridItem* item) {
    using A = CAudioObject;
    // The first argument carries only a type: std::type_identity names the grid item interface to
    // compare through, and its value is never used.
    const auto i32 = [&](auto Row, std::int32_t A::*place) {
        MarkItemIfGroupDiffers<typename decltype(Row)::type>(
            group, object, item, [place](const A& o) { return o.*place; });
    };
    const auto dbl = [&](auto Row, double A::*place) {
        MarkItemIfGroupDiffers<typename decltype(Row)::type>(
            group, object, item, [place](const A& o) { return o.*place; });
    };
    using Enum = std::type_identity<IGridEnumItem>;
    using Any = std::type_identity<IGridItem>;
    switch (mark) {
    case AudioMark::Resource:
        // The resource id comes from a function, not a data member, so this case cannot use the
        // two helpers above.
        MarkItemIfGroupDiffers<IGridEnumItem>(group, object, item,
                                              [](const A& o) { return ObjectResourceId(o); });
        break;
    case AudioMark::SyncAudio:
        i32(std::type_identity<IGridBoolItem>{}, &A::m_ReSynchAudio);
        break;
    case AudioMark::SourceDuration:
        dbl(Any{}, &A::m_SourceDuration);
        break;
    case AudioMark::StartTrim:
        dbl(Any{}, &A::m_CuttedOffset);
        break;
    case AudioMark::EndTrim:
        dbl(Any{}, &A::m_CuttedROffset);
        break;
    case AudioMark::LoopMode:
        i32(Enum{}, &A::m_LoopMode);
        break;
    case AudioMark::PlayingBackwards:
        i32(std::type_identity<IGridBoolItem>{}, &A::m_PlayingBackwards);
        break;
    case AudioMark::Speed:
        i32(std::type_identity<IGridNumberItem>{}, &A::m_Reframing);
        break;
    case AudioMark::StretchMode:
        i32(Enum{}, &A::m_UseAudioStretchMode);
        break;
    case AudioMark::StretchingMode:
        i32(Enum{}, &A::m_AudioStretchingMode);
        break;
    case AudioMark::Antialiasing:
        i32(Enum{}, &A::m_AudioStretchingAntialiasing);
        break;
    case AudioMark::Volume:
        dbl(std::type_identity<IGridDoubleItem>{}, &A::m_AudioVolume);
        break;
    case AudioMark::AudioTrack:
        i32(Enum{}, &A::m_AudioTrack);
        break;
    }
}

} // namespace qc::objects
