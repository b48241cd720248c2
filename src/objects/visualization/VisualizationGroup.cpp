/*
 * Carries a change made on one visualisation over to the other objects of its edit group, together
 * with what the change entails: reopening the source, setting a new duration, and dropping
 * waveforms or caches. The grid's change handler calls the edit functions after it has read the
 * new value into the object. A true result from the source edits tells it that the timeline may
 * need a refresh. The last function works the other way, while the grid is being filled, and
 * compares a row's value across the group.
 */
#include "objects/visualization/VisualizationGroup.h"

#include "objects/mediaedits/MediaGroupEdits.h"

namespace qc::objects {

namespace {

using V = CAudioVisualizationBaseObject;

// An object without a project has the rate 0.0. The callers then rely on their test for a positive
// frame count before they set a duration.
double RateOf(const CBaseObject& object) {
    const IProject* project = object.GetProject();
    return project ? project->GetFrameRate() : 0.0;
}

// The duration from the source without the speed; true when set.
bool TimeFromSource(V& o) {
    const int frames = FramesOfSourceTime(o.m_SourceDuration, 1.0, RateOf(o));
    // A source with no usable length leaves the present duration as it is.
    if (frames <= 0)
        return false;
    o.SetDurationSimple(frames, true);
    return true;
}

// What a new audio source means for one object.
bool FollowSource(V& o, bool reread) {
    // The settings are read again only when the kind of source is switched, not when another
    // object is picked to follow.
    if (reread)
        o.ReadSourceAudioSettings();
    if (o.m_AudioSource == 0) {
        o.ReOpenSourceFile(1);
        return TimeFromSource(o);
    }
    IObjectsContainer* container = o.GetContainer();
    CBaseObject* followed = container ? container->GetObjectByID(o.m_SourceObjectID) : nullptr;
    if (!followed) {
        // If the followed object can't be found, the resource is cleared and the source reopened,
        // so the old sound doesn't linger. The duration stays, hence false.
        o.SetResource(0, ResourceRef());
        o.ReOpenSourceFile(1);
        return false;
    }
    // The resource must be set before the reopening, and the reopening must come before the
    // duration is worked out from it.
    o.SetResource(0, followed->GetResource(0));
    o.ReOpenSourceFile(1);
    return TimeFromSource(o);
}

// Objects without a resource share the id -1, so they count as equal to each other and as
// different from those with one.
int ResourceIdOf(const V& o) {
    const ResourceRef r = o.GetResource(0);
    return r ? r->GetObjectID() : -1;
}

} // namespace

// Takes the value from the object the notice names as the source, writes it to the object and its
// group, and runs the edit's own effect on each. Only the two source edits can return true.
bool ApplyVisualizationGroupEdit(V* object, VisualizationEdit edit, IGridItem* item,
                                 const PropertyChangeNotice* notice) {
    if (!object)
        return false;
    auto* source = dynamic_cast<V*>(GetSynchSourceObject(object, notice));
    if (!source)
        source = object;
    bool changed = false;
    const auto run = [&](std::int32_t V::*place, const std::function<void(V&)>& effect) {
        // The value is read once before the loop, which writes to the same member.
        const std::int32_t value = source->*place;
        ForObjectAndGroup<V>(object, [&](V& o) {
            o.*place = value;
            effect(o);
        });
        if (item) {
            item->SetHighlight(false);
            if (item->GetItemKind() == GridItemKind::BoolCtrl) {
                // A checkbox also needs its key buttons reset. If the value came from another
                // object, the box must be set to it, as it may still show the old state.
                SetItemKeyButtonsState(item, false);
                if (source != object)
                    if (auto* box = dynamic_cast<IGridBoolItem*>(item))
                        box->SetBool(value != 0);
            }
        }
    };
    switch (edit) {
    case VisualizationEdit::SyncAudio:
        run(&V::m_ReSynchAudio, [](V& o) {
            PushMediaFileProperty(o.GetFileDesc(), "UseAudioResync",
                                  media::Value(std::int16_t(o.m_ReSynchAudio ? -1 : 0)), false);
            o.InvalidateWaveforms(0);
        });
        break;
    case VisualizationEdit::LoopMode:
        run(&V::m_LoopMode, [](V& o) {
            // Waveforms are dropped for any mode. Modes 1 and 4 also drop the image cache, and
            // mode 4 adds a second waveform call with 10.
            o.InvalidateWaveforms(0);
            if (o.m_LoopMode == 1)
                o.InvalidateCache();
            if (o.m_LoopMode == 4) {
                o.InvalidateCache();
                o.InvalidateWaveforms(10);
            }
        });
        break;
    case VisualizationEdit::AudioSource:
        // The |= runs FollowSource for each object even after one has returned true; results of
        // false, true, false give true.
        run(&V::m_AudioSource, [&](V& o) { changed |= FollowSource(o, true); });
        InvalidateGroupWaveforms(object);
        break;
    case VisualizationEdit::SourceObjectID:
        run(&V::m_SourceObjectID, [&](V& o) { changed |= FollowSource(o, false); });
        InvalidateGroupWaveforms(object);
        break;
    case VisualizationEdit::AudioTrack:
        run(&V::m_AudioTrack, [](V& o) {
            if (CFileDesc* file = o.GetFileDesc()) {
                // The renderer is released after the descriptor has its new stream. The joiner and
                // waveforms are renewed even without a descriptor.
                file->m_nCurrentAudioStream = o.m_AudioTrack;
                o.ReleaseRenderer();
            }
            o.ReCreateFileJoiner();
            o.InvalidateWaveforms(0);
        });
        break;
    }
    return changed;
}

void RetimeVisualizationGroupFromSource(V* object) {
    ForObjectAndGroup<V>(object, [](V& o) {
        // Unlike TimeFromSource, this passes the playback speed on, so a sped-up object keeps its
        // speed in the new duration.
        const int frames = FramesOfSourceTime(o.m_SourceDuration, o.GetPlaybackSpeed(), RateOf(o));
        if (frames > 0)
            o.SetDurationSimple(frames, true);
    });
}

bool ApplyVisualizationGroupSourceResource(V* object, IGridItem* item,
                                           const ResourceRef& resource) {
    bool changed = false;
    ForObjectAndGroup<V>(object, [&](V& o) {
        // An object that doesn't take the resource is skipped and keeps its source, duration and
        // waveforms.
        if (!o.SetResource(0, resource))
            return;
        changed = true;
        o.ReOpenSourceFile(1);
        const int frames = FramesOfSourceTime(o.m_SourceDuration, o.GetPlaybackSpeed(), RateOf(o));
        if (frames > 0)
            o.SetDurationSimple(frames, true);
        o.InvalidateWaveforms(0);
    });
    if (item)
        item->SetHighlight(false);
    return changed;
}

void MarkVisualizationItemIfGroupDiffers(bool group, const V* object, VisualizationMark mark,
                                         IGridItem* item) {
    // The first argument is an empty tag whose type names the row's interface; its value isn't
    // used. It lets one lambda serve enum, bool and plain rows.
    const auto i32 = [&](auto Row, std::int32_t V::*place) {
        MarkItemIfGroupDiffers<typename decltype(Row)::type>(
            group, object, item, [place](const V& o) { return o.*place; });
    };
    const auto dbl = [&](auto Row, double V::*place) {
        MarkItemIfGroupDiffers<typename decltype(Row)::type>(
            group, object, item, [place](const V& o) { return o.*place; });
    };
    using Enum = std::type_identity<IGridEnumItem>;
    using Bool = std::type_identity<IGridBoolItem>;
    using Any = std::type_identity<IGridItem>;
    switch (mark) {
    case VisualizationMark::AudioSource:
        i32(Enum{}, &V::m_AudioSource);
        break;
    case VisualizationMark::Resource:
        MarkItemIfGroupDiffers<IGridEnumItem>(group, object, item,
                                              [](const V& o) { return ResourceIdOf(o); });
        break;
    case VisualizationMark::SyncAudio:
        i32(Bool{}, &V::m_ReSynchAudio);
        break;
    case VisualizationMark::SourceObjectID:
        i32(Enum{}, &V::m_SourceObjectID);
        break;
    case VisualizationMark::SourceDuration:
        dbl(Any{}, &V::m_SourceDuration);
        break;
    case VisualizationMark::StartTrim:
        dbl(Any{}, &V::m_CuttedOffset);
        break;
    case VisualizationMark::EndTrim:
        dbl(Any{}, &V::m_CuttedROffset);
        break;
    case VisualizationMark::StretchImage:
        i32(Bool{}, &V::m_StretchImage);
        break;
    case VisualizationMark::ResizeMode:
        i32(Enum{}, &V::m_ResizeMode);
        break;
    case VisualizationMark::LoopMode:
        i32(Enum{}, &V::m_LoopMode);
        break;
    case VisualizationMark::FillBackground:
        i32(Enum{}, &V::m_FillBackground);
        break;
    case VisualizationMark::BackgroundColor:
        MarkItemIfGroupDiffers<IGridColorItem>(group, object, item,
                                               [](const V& o) { return o.m_BackgroundColor; });
        break;
    case VisualizationMark::Volume:
        dbl(std::type_identity<IGridDoubleItem>{}, &V::m_AudioVolume);
        break;
    case VisualizationMark::AudioTrack:
        i32(Enum{}, &V::m_AudioTrack);
        break;
    }
}

} // namespace qc::objects
