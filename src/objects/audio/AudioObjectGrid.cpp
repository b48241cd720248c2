// The audio object's rows in the property grid ("Audio object settings") and the handling of their
// changes: each is applied to the object and to the audio objects of its edit group.

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/messages/Message.h"
#include "base/timecode/TimeCode.h"
#include "formats/multicam/ResourceMulticam.h"
#include "model/library/LibraryStorage.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceLibrary.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "objects/audio/AudioObject.h"
#include "objects/audio/AudioObjectGroup.h"
#include "objects/mediaedits/MediaGridRows.h"
#include "objects/mediaedits/MediaGroupEdits.h"
#include "objects/mediaedits/MediaTrimRows.h"
#include "objects/trimedit/TrimEdits.h"

using namespace qc::objects;

namespace {

// Program strings of the rows.
constexpr int kCategoryText = 26250, kAudioText = 26251, kBrowseText = 20110;
constexpr int kLoopText = 26328, kBackwardsText = 26327;
// Icons of the in-place buttons.
constexpr int kBrowseIcon = 114;
// Range for a speed typed into the grid; OnPropertyChanged clamps to it, so 0 is stored as 1 and
// 25000 as 20000.
constexpr std::int32_t kMinSpeed = 1, kMaxSpeed = 20000;

} // namespace

// Drops the object's own row references before the base releases its items. Afterwards each row is
// null, which the handler's tests such as `r.speed &&` rely on.
void CAudioObject::ReleaseGridItems() {
    m_Rows = GridRows{};
    CBaseObject::ReleaseGridItems();
}

// Hands FillMediaGrid two callbacks, the base rows and this object's category, and leaves it to
// decide when each one runs.
void CAudioObject::FillPropertyGrid(const GridRefreshContext& context) {
    FillMediaGrid(
        *this, context, m_Rows, [&] { CBaseObject::FillPropertyGrid(context); },
        [&] { FillCategory(context); });
}

// Builds the category from top to bottom and keeps a reference to each row in m_Rows, because
// OnPropertyChanged later recognises a changed row by that reference. Without a category nothing
// is built; without an audio resource it stops after the "Audio" row.
void CAudioObject::FillCategory(const GridRefreshContext& context) {
    IGridItemFactory* factory = GetGridItemFactory();
    const bool group = !GetEditGroup().empty();
    const bool single = !group;
    GridRows& r = m_Rows;
    const auto mark = [&](AudioMark which, IGridItem* item) {
        MarkAudioItemIfGroupDiffers(group, this, which, item);
    };

    // The object keeps its fixed size.
    ObjectGridItems& base = GetGridItems();
    // SetRect keeps the fixed size, so width and height are shown but cannot be edited. Either
    // base row may be missing, hence the null test.
    for (GridItemRef* row : {&base.width, &base.height})
        if (*row)
            (*row)->SetReadOnly(true);

    IGridItem* category =
        AddMediaCategory(context, kCategoryText, "Audio object settings", r.category);
    if (!category)
        return;

    // The source.
    if (CResourceLibrary* library = ObjectLibrary(*this)) {
        const int id = ObjectResourceId(*this);
        IGridItem* audio =
            AddKeptGridRow(category, factory->CreateEnumItem("Audio", id), kAudioText, r.audio);
        if (audio) {
            std::vector<CResourceLibrary::Constraint> entries;
            const auto* clip =
                dynamic_cast<const qc::formats::CResourceMulticam*>(m_MulticamResource.Get());
            // With a multicam clip the choice is limited to the clip's cameras and there is no
            // browse button; without one, the library's audio resources are offered and a file can
            // be picked too.
            if (clip) {
                // Matches by pointer: a resource counts as a camera only if it is the very object
                // the clip refers to.
                const auto isCamera = [clip](const ResourceObjectRef& resource) {
                    for (const auto& camera : clip->GetCameras())
                        if (camera.resource.Get() == resource.Get())
                            return true;
                    return false;
                };
                library->AddResourceConstraintsIf(&entries, kResourceAudio, isCamera);
                library->AddResourceConstraintsIf(
                    &entries, kResourceVideo, [&](const ResourceObjectRef& resource) {
                        // A video camera is offered only if it has sound, since this object has no
                        // picture to show for a silent one.
                        const auto* video = dynamic_cast<const CResourceVideo*>(resource.Get());
                        return video && video->GetSrcAudioChannels() > 0 && isCamera(resource);
                    });
            } else {
                AddItemInplaceButtonOn(audio, kAudioBrowseCommand, kBrowseText, kBrowseIcon);
                library->AddResourceConstraints(&entries, kResourceAudio);
            }
            for (const auto& entry : entries)
                audio->AddConstraint(entry.text, entry.data);
            // Shows the current choice only after the entries have been added, so that the id has
            // an entry to match.
            ShowGridEnum(audio, id);
            mark(AudioMark::Resource, audio);
            if (IGridItem* sync = AddSyncAudioRow(audio, m_ReSynchAudio != 0, r.syncAudio))
                mark(AudioMark::SyncAudio, sync);
            audio->Expand();
        }
    }

    // What the object plays of its source.
    if (!m_AudioResource) {
        // Without a source there is nothing to trim, loop or stretch. The category is still
        // expanded, so the row where a source can be chosen stays visible.
        category->Expand();
        return;
    }
    MediaDurationSpec spec;
    spec.caption = "Audio duration";
    spec.sourceMs = m_SourceDuration;
    // Trims belong to one object's source, so they are requested only when no edit group exists;
    // the cutting button below follows the same condition.
    spec.trims = single;
    spec.startMs = m_CuttedOffset;
    spec.endMs = GetEndOffset();
    MediaDurationRows time;
    if (IGridItem* duration = AddMediaDurationRows(category, *this, spec, time)) {
        mark(AudioMark::SourceDuration, duration);
        mark(AudioMark::StartTrim, time.startTrim.Get());
        mark(AudioMark::EndTrim, time.endTrim.Get());
    }
    // Copied even when no duration row came back; the references are then simply whatever the
    // helper left in `time`.
    r.duration = time.duration;
    r.startTrim = time.startTrim;
    r.startFrames = time.startFrames;
    r.endTrim = time.endTrim;
    r.endFrames = time.endFrames;
    r.sourceDuration = time.sourceDuration;
    if (single)
        AddCuttingButtonRow(category, r.cutting);

    IGridItem* loop = AddKeptGridRow(category, factory->CreateEnumItem("Loop mode", m_LoopMode),
                                     kLoopText, r.loopMode);
    // The last number of each choice is the value kept in m_LoopMode. Value 4 matters elsewhere:
    // it locks the speed row and invalidates waveforms at a further level.
    AddGridIdChoices(
        loop,
        {{27233, "Mute audio", 1}, {27234, "Loop audio", 3}, {27236, "Play entire audio", 4}});
    ShowGridEnum(loop, m_LoopMode);
    mark(AudioMark::LoopMode, loop);

    IGridItem* backwards = AddKeptGridRow(
        category,
        factory->CreateBoolCtrlItem("Playing backwards", m_PlayingBackwards != 0, nullptr),
        kBackwardsText, r.backwards);
    mark(AudioMark::PlayingBackwards, backwards);

    mark(AudioMark::Speed, AddSpeedRow(category, m_Reframing, m_LoopMode, r.speed));

    AudioStretchSpec stretch;
    stretch.method = m_UseAudioStretchMode;
    stretch.mode = m_AudioStretchingMode;
    stretch.antialiasing = m_AudioStretchingAntialiasing;
    AudioStretchRows stretchRows;
    if (IGridItem* method = AddAudioStretchRows(category, stretch, stretchRows)) {
        mark(AudioMark::StretchMode, method);
        mark(AudioMark::StretchingMode, stretchRows.mode.Get());
        mark(AudioMark::Antialiasing, stretchRows.antialiasing.Get());
    }
    r.stretchMode = stretchRows.method;
    r.stretchingMode = stretchRows.mode;
    r.antialiasing = stretchRows.antialiasing;

    mark(AudioMark::Volume, AddAudioVolumeRow(category, m_AudioVolume, m_AudioTrack, r.volume));
    mark(AudioMark::AudioTrack,
         AddAudioTrackRow(category, m_FileDesc.Get(), m_AudioTrack, r.audioTrack));
    category->Expand();
}

// Tests the rows one after another against the change, applying each hit to the object and its
// group. A non-zero result asks for the grid to be filled again; edits that leave it at zero must
// update their dependent rows themselves, as speed, loop mode and track do below.
int CAudioObject::OnPropertyChanged(PropertyChange& change) {
    int result = CBaseObject::OnPropertyChanged(change);
    IGridItem* item = change.Item();
    PropertyChangeNotice* notice = &change.notice;
    const int kind = change.ButtonId();
    GridRows& r = m_Rows;
    // Outside a container only the base class's handling counts.
    if (!GetContainer())
        return result;
    // With no resource or no opened descriptor, the only change handled is the choice of a source;
    // the edits below are not reached.
    if (!m_AudioResource || !m_FileDesc) {
        const bool changed = ChangeSourceResource(kind);
        return result || changed ? 1 : 0;
    }

    const MediaChangeReader read(change);
    const auto refreshTimeline = [&] { RefreshSceneTimeline(this); };
    std::int32_t v = 0;

    // Sync audio.
    if (read.Bool(r.syncAudio, m_ReSynchAudio, v)) {
        // Must be stored before the group edit: ApplyAudioGroupEdit ignores the passed v here and
        // reads the member of the synch source, which may be this object. Without it the old value
        // would be written back.
        m_ReSynchAudio = v;
        ApplyAudioGroupEdit(this, AudioEdit::SyncAudio, v, r.syncAudio.Get(), notice);
    }

    // The source's duration.
    if ((r.sourceDuration && ReadChangedButtonItem(r.sourceDuration.Get(), notice)) ||
        kind == kAudioSourceDurationCommand) {
        // Setting result to 1 has two effects: the grid is filled again, and the source choice
        // further down is skipped for this change.
        RetimeAudioGroupFromSource(this);
        refreshTimeline();
        result = 1;
    }

    // Trims.
    if (RouteMediaTrimChange(*this, change, r.startTrim, r.startFrames, r.endTrim, r.endFrames))
        refreshTimeline();

    // The split markers are the wizard's alone.
    m_Markers.clear();
    // The markers are emptied on each change that gets this far, so the panel starts without
    // leftovers from an earlier run.
    if (r.cutting && ReadChangedButtonItem(r.cutting.Get(), notice))
        result |= ShowCutAndSplitWizard(false) ? 1 : 0;

    // The source choice is tried only while nothing has asked for a refill yet, including the base
    // class.
    int changed = result;
    if (!changed)
        changed = ChangeSourceResource(kind) ? 1 : 0;

    if (read.Bool(r.backwards, m_PlayingBackwards, v)) {
        // Stored first for the same reason as the sync setting: the group edit reads the synch
        // source's member, not v.
        m_PlayingBackwards = v;
        ApplyAudioGroupEdit(this, AudioEdit::PlayingBackwards, v, r.backwards.Get(), notice);
    }

    if (r.speed && item == r.speed.Get()) {
        const std::int32_t old = m_Reframing;
        int value = old;
        if (read.Enum(r.speed, old, value)) {
            // m_Reframing has to hold the old speed at this point. ApplyAudioGroupSpeed takes each
            // object's old playback speed from it before writing the new value, and the new
            // duration is worked out from the two.
            m_Reframing = old;
            std::vector<CBaseObject*> moved;
            const auto speed = std::int32_t(std::clamp<std::int64_t>(value, kMinSpeed, kMaxSpeed));
            if (ApplyAudioGroupSpeed(this, r.speed.Get(), speed, &moved))
                refreshTimeline();
            // A speed change does not request a refill, so the duration items are given the new
            // duration directly.
            MediaTrimRows(*this, r.startTrim, r.startFrames, r.endTrim, r.endFrames)
                .SetDurationItems(GetDuration());
        }
    }

    if (read.Enum(r.stretchMode, m_UseAudioStretchMode, v)) {
        ApplyAudioGroupEdit(this, AudioEdit::StretchMode, v, r.stretchMode.Get(), notice);
        // Runs after the edit because it reads m_UseAudioStretchMode, which the edit has just
        // written; the two dependent rows follow the new method.
        ShowAudioStretchState(r.stretchingMode, r.antialiasing, m_UseAudioStretchMode);
    }
    if (read.Enum(r.stretchingMode, m_AudioStretchingMode, v))
        ApplyAudioGroupEdit(this, AudioEdit::StretchingMode, v, r.stretchingMode.Get(), notice);
    if (read.Enum(r.antialiasing, m_AudioStretchingAntialiasing, v))
        ApplyAudioGroupEdit(this, AudioEdit::Antialiasing, v, r.antialiasing.Get(), notice);

    if (read.Enum(r.loopMode, m_LoopMode, v)) {
        ApplyAudioGroupEdit(this, AudioEdit::LoopMode, v, r.loopMode.Get(), notice);
        // Uses the mode the edit has stored: choosing 4 locks the speed row, choosing 1 or 3
        // unlocks it again.
        if (r.speed)
            r.speed->SetReadOnly(m_LoopMode == 4);
    }

    if (read.Enum(r.audioTrack, m_AudioTrack, v)) {
        ApplyAudioGroupEdit(this, AudioEdit::AudioTrack, v, r.audioTrack.Get(), notice);
        // The edit has changed the track across the group, so the row's mark is worked out afresh.
        // The volume row below is locked while the track is -1.
        MarkAudioItemIfGroupDiffers(!GetEditGroup().empty(), this, AudioMark::AudioTrack,
                                    r.audioTrack.Get());
        if (r.volume)
            r.volume->SetReadOnly(m_AudioTrack == -1);
    }

    if (read.Volume(r.volume, m_AudioVolume)) {
        // Unlike the sync and backwards edits, the volume edit applies the number it is given, so
        // the synch source's volume has to be looked up here. If there is none, or it is not an
        // audio object, this object's own volume is used.
        auto* source = dynamic_cast<CAudioObject*>(GetSynchSourceObject(this, notice));
        ApplyAudioGroupEdit(this, AudioEdit::Volume, (source ? source : this)->m_AudioVolume,
                            r.volume.Get(), notice);
    }

    // Comes last, so one refresh covers whatever the edits above invalidated.
    RefreshGroupWaveforms(this);
    if (changed)
        change.refillGrid = 1;
    return changed;
}

// Passes the chosen resource on to the object and its group. The return value comes from
// ApplyAudioSourceChoice, not from whether any object accepted the resource.
bool CAudioObject::ChangeSourceResource(int kind) {
    return ApplyAudioSourceChoice(
        *this, m_Rows.audio.Get(), kind, qc::library::GetResourceFilter(kResourceAudio),
        [this](const ResourceRef& resource) {
            ApplyAudioGroupSourceResource(this, m_Rows.audio.Get(), resource);
        });
}
