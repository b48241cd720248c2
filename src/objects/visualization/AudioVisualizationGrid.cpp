// The audio visualisation's rows in the property grid ("Audio object settings"), the handling of
// their changes over the edit group, the choice of the audio resource and the cut-and-split
// wizard over the source's destination descriptor.

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/messages/Message.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/library/LibraryStorage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "objects/mediaedits/CutSplitPanel.h"
#include "objects/mediaedits/MediaGroupEdits.h"
#include "objects/mediaedits/MediaTrimRows.h"
#include "objects/trimedit/TrimEdits.h"
#include "objects/visualization/AudioVisualizationBaseObject.h"
#include "objects/visualization/VisualizationGroup.h"

using namespace qc::objects;
using namespace qc::visualization;

namespace {

// kAudioText captions two rows, the resource list and the list of scene objects. One of the two is
// hidden according to m_AudioSource, so a single "Audio" row shows at a time.
constexpr int kCategoryText = 26250, kAudioSourceText = 28625, kAudioText = 26251;
constexpr int kBrowseText = 20110, kStretchText = 26079, kResizeModeText = 26071;
constexpr int kLoopText = 26328, kFillText = 26082, kColorText = 26083;
constexpr int kBrowseIcon = 114;
// "The object is not associated with any video, audio or image resource."
constexpr int kNoResourceText = 24092;
// "Duration of source audio file has been changed. Do you want to change duration ...?"
constexpr int kDurationChangedText = 24047;
constexpr unsigned kErrorOk = 0x201;

// The file dialog's filter: video and audio files together, then each group, then each format.
const std::string& VisualizationSourceFilter() {
    // The lambda runs once, on the first call, and later calls return the same string. The
    // library's filter is therefore read only at that moment, and the returned reference stays
    // valid until the program ends.
    static const std::string filter = [] {
        const std::string video =
            "*.avi;*.divx;*.xvid;*.div;*.ifo;*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v;*.dat;*.wmv;"
            "*.asf;*.dvr-ms;*.ms-dvr;*.rv;*.rm;*.rmvb;*.ram;*.mov;*.qt;*.m4v;*.mp4;*.3gp2;*.3gpp;"
            "*.3gp;*.3g2;*.gvi;*.mkv;*.flv;*.f4v;*.f4p;*.ogg;*.ogm;*.ogv;*.amv;*.mtv;*.swf;*.dv;"
            "*.gif;*.mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp;*.webm;*.braw;*.mxf";
        const std::string audio = "*.mp3;*.mp2;*.m2a;*.wma;*.asf;*.m4a;*.mp4;*.aac;*.wav;*.flac;"
                                  "*.ogg;*.aif;*.aiff;*.afc;*.aifc;*.amr;*.mpc;*.rm;*.ra;*.voc;"
                                  "*.wv;*.oma;*.weba";
        // The single formats and "All Files" as the library's sound filter lists them.
        const std::string& sounds = qc::library::GetResourceFilter(kResourceAudio);
        // Cuts the library's list from its first single format on. If "MPEG Audio (" starts at
        // position 200, substr(200) keeps that entry and what follows it, including the closing
        // bars. When the text isn't found, the fallback entry must bring its own "||" ending.
        const std::size_t formats = sounds.find("MPEG Audio (");
        // A caption and its patterns alternate, parted by bars, and patterns are parted by
        // semicolons. "*.mxf" is added by hand to the audio group alone, because the joint group
        // already gets it from the video list.
        return "All Video and Audio Files|" + video + ";" + audio + "|All Video Files|" + video +
               "|All Audio Files|" + audio + ";*.mxf|" +
               (formats == std::string::npos ? std::string("All Files (*.*)|*.*||")
                                             : sounds.substr(formats));
    }();
    return filter;
}

using V = CAudioVisualizationBaseObject;

} // namespace

// ---- helpers for the derived grids --------------------------------------------------------------

bool CAudioVisualizationBaseObject::HasAudioTracks() const {
    // A null descriptor counts as no sound. This doesn't test whether the descriptor is open, so
    // OnPropertyChanged checks that first.
    return m_FileDesc && !m_FileDesc->m_MediaInfo.AudioStreams.empty();
}

void CAudioVisualizationBaseObject::SetParamHidden(const qc::params::ParamDeclaration& row,
                                                   bool hidden) {
    SetParameterItemHidden(Declared(row), hidden);
}

void CAudioVisualizationBaseObject::SetParamReadOnly(const qc::params::ParamDeclaration& row,
                                                     bool readOnly) {
    SetParameterItemReadOnly(Declared(row), readOnly);
}

// Sets the track on this object and its descriptor and does nothing else. Unlike the AudioTrack
// edit in ApplyVisualizationGroupEdit, it leaves the group, renderer, file joiner and waveforms
// alone, so a caller that needs those refreshed must do it.
void CAudioVisualizationBaseObject::SetAudioTrackQuiet(int track) {
    m_AudioTrack = track;
    if (m_FileDesc)
        m_FileDesc->m_nCurrentAudioStream = track;
}

// ---- the grid
// -------------------------------------------------------------------------------------

void CAudioVisualizationBaseObject::ReleaseGridItems() {
    // Resets this object's row references before the base releases its own items. The change
    // handler tests these references before it uses a row, so they must not outlast the grid they
    // came from.
    m_Rows = GridRows{};
    CDrawableObject::ReleaseGridItems();
}

// Hands the base's fill and this class's category to FillMediaGrid as two callbacks. Both capture
// by reference, context included, so they are good only while this call runs.
void CAudioVisualizationBaseObject::FillPropertyGrid(const GridRefreshContext& context) {
    FillMediaGrid(
        *this, context, m_Rows, [&] { CDrawableObject::FillPropertyGrid(context); },
        [&] { FillCategory(context); });
}

// Builds the category in two parts: the choice of the source, then the rows that make sense only
// once there is a source. Each row is kept in m_Rows, which is how OnPropertyChanged later finds
// the row that changed. Rows show this object's values, and mark() compares them with the edit
// group.
void CAudioVisualizationBaseObject::FillCategory(const GridRefreshContext& context) {
    IGridItemFactory* factory = GetGridItemFactory();
    const bool group = !GetEditGroup().empty();
    GridRows& r = m_Rows;
    // The group flag goes along with each call, so the same code serves a single object and a
    // group, and the rows below need no test of their own.
    const auto mark = [&](VisualizationMark which, IGridItem* item) {
        MarkVisualizationItemIfGroupDiffers(group, this, which, item);
    };

    IGridItem* category =
        AddMediaCategory(context, kCategoryText, "Audio object settings", r.category);
    if (!category)
        return;

    // Where the sound comes from.
    if (CResourceLibrary* library = ObjectLibrary(*this)) {
        IGridItem* from =
            AddKeptGridRow(category, factory->CreateEnumItem("Audio source", m_AudioSource),
                           kAudioSourceText, r.audioSource);
        // 0 means the object has its own resource and 1 that it follows another object. The tests
        // of m_AudioSource in this class rest on these two values, which are also stored by Save.
        AddGridIdChoices(from, {{28626, "Resources", 0}, {28627, "Objects on scene", 1}});
        ShowGridEnum(from, m_AudioSource);
        mark(VisualizationMark::AudioSource, from);

        const int id = ObjectResourceId(*this);
        IGridItem* audio =
            AddKeptGridRow(category, factory->CreateEnumItem("Audio", id), kAudioText, r.audio);
        if (audio) {
            AddItemInplaceButtonOn(audio, kMediaBrowseCommand, kBrowseText, kBrowseIcon);
            // Video resources are listed before audio ones, since a video can serve as the sound's
            // source too. The data of each entry is compared with the id from ObjectResourceId
            // when the row shows its choice.
            std::vector<CResourceLibrary::Constraint> entries;
            library->AddResourceConstraints(&entries, kResourceVideo);
            library->AddResourceConstraints(&entries, kResourceAudio);
            for (const auto& entry : entries)
                audio->AddConstraint(entry.text, entry.data);
            ShowGridEnum(audio, id);
            mark(VisualizationMark::Resource, audio);
            if (IGridItem* sync = AddSyncAudioRow(audio, m_ReSynchAudio != 0, r.syncAudio))
                mark(VisualizationMark::SyncAudio, sync);
            // Both source rows are built and one is hidden, not left out. A switch of the source
            // kind then needs only to flip the two hidden states, as OnPropertyChanged does.
            audio->SetHidden(m_AudioSource != 0);
            audio->Expand();
        }

        IGridItem* objects =
            AddKeptGridRow(category, factory->CreateEnumItem("Audio", m_SourceObjectID), kAudioText,
                           r.sourceObject);
        if (objects) {
            if (const CDiagramEntityContainer* container = GetParent())
                for (int i = 0; i < container->GetSize(); ++i) {
                    // Entries that aren't a CBaseObject give null here and are skipped. The object
                    // itself is left out too, so that it can't be chosen as its own source; the
                    // others must have playable audio.
                    const auto* o = dynamic_cast<const CBaseObject*>(container->GetAt(i));
                    if (o && o != this && o->HasPlayableAudio())
                        objects->AddConstraint(o->GetTypeAndName(), o->GetObjectId());
                }
            ShowGridEnum(objects, m_SourceObjectID);
            mark(VisualizationMark::SourceObjectID, objects);
            objects->SetHidden(m_AudioSource == 0);
        }
    }

    // What the object shows of its source.
    if (!m_AudioResource || (m_AudioSource == 1 && m_SourceObjectID == -1)) {
        // Ends with the source rows alone when there is no resource, or when an object should be
        // followed but none is chosen. With m_AudioSource 1 and m_SourceObjectID -1 this happens
        // even if a resource is still set.
        category->Expand();
        return;
    }
    // Trims and the cutting button need both flags: one object, with its own source. Volume and
    // track need only ownSource, so they also show for a group.
    const bool single = !group;
    const bool ownSource = m_AudioSource == 0;
    MediaDurationSpec spec;
    spec.caption = "Audio duration";
    spec.sourceMs = m_SourceDuration;
    spec.trims = single && ownSource;
    spec.startMs = m_CuttedOffset;
    const double rate = ObjectFrameRate(*this);
    // A stored end trim below the limit is shown as it is. Otherwise the end is worked out from
    // the length on the scene: 250 frames at 25 per second with a start trim of 2000 ms give 250 *
    // 1000 / 25 + 2000 = 12000 ms. Without a usable rate the stored value stays, which avoids a
    // division by zero.
    spec.endMs = m_CuttedROffset < kNoEndTrimLimit || !(rate > 0)
                     ? m_CuttedROffset
                     : GetDuration() * 1000.0 / rate + m_CuttedOffset;
    spec.sourceButton = single;
    if (IGridItem* duration = AddMediaDurationRows(category, *this, spec, r.time)) {
        mark(VisualizationMark::SourceDuration, duration);
        mark(VisualizationMark::StartTrim, r.time.startTrim.Get());
        mark(VisualizationMark::EndTrim, r.time.endTrim.Get());
    }
    if (single && ownSource)
        AddCuttingButtonRow(category, r.cutting);

    IGridItem* stretch = AddKeptGridRow(
        category, factory->CreateBoolCtrlItem("Stretch video", m_StretchImage != 0, nullptr),
        kStretchText, r.stretch);
    mark(VisualizationMark::StretchImage, stretch);

    IGridItem* mode = AddKeptGridRow(category, factory->CreateEnumItem("Resize mode", m_ResizeMode),
                                     kResizeModeText, r.resizeMode);
    AddResizeModeChoices(mode);
    ShowGridEnum(mode, m_ResizeMode);
    mark(VisualizationMark::ResizeMode, mode);

    IGridItem* loop = AddKeptGridRow(category, factory->CreateEnumItem("Loop mode", m_LoopMode),
                                     kLoopText, r.loopMode);
    AddPictureLoopChoices(loop);
    ShowGridEnum(loop, m_LoopMode);
    mark(VisualizationMark::LoopMode, loop);

    IGridItem* fill = AddKeptGridRow(
        category, factory->CreateEnumItem("Fill background", m_FillBackground), kFillText, r.fill);
    if (fill) {
        AddGridIdChoices(fill, {{28153, "Transparent", 0}, {28154, "Solid", 1}});
        ShowGridEnum(fill, m_FillBackground);
        mark(VisualizationMark::FillBackground, fill);
        // The colour row is a child of the fill row, so it can be added only when that row exists.
        IGridItem* color = AddKeptGridRow(
            fill, factory->CreateKitColorItem("Color", m_BackgroundColor), kColorText, r.color);
        mark(VisualizationMark::BackgroundColor, color);
        fill->Expand();
    }

    if (ownSource) {
        mark(VisualizationMark::Volume,
             AddAudioVolumeRow(category, m_AudioVolume, m_AudioTrack, r.volume));
        // The track row is built from the descriptor's contents, so it is left out while the file
        // isn't open. The volume row has no such need.
        if (IsDescriptorOpen(m_FileDesc.Get()))
            mark(VisualizationMark::AudioTrack,
                 AddAudioTrackRow(category, m_FileDesc.Get(), m_AudioTrack, r.audioTrack));
    }
    category->Expand();
}

// Works through the possible changes in a fixed order. A changed value is first written to this
// object's member and then spread over the edit group. A nonzero result means the grid must be
// refilled, and it also keeps the later resource choice from running on the same change. Without a
// container only the base's handling takes place.
int CAudioVisualizationBaseObject::OnPropertyChanged(PropertyChange& change) {
    int result = CDrawableObject::OnPropertyChanged(change);
    if (!GetContainer())
        return result;
    IGridItem* item = change.Item();
    PropertyChangeNotice* notice = &change.notice;
    const int kind = change.ButtonId();
    GridRows& r = m_Rows;

    const MediaChangeReader read(change);
    // The change's value goes straight into the object's member.
    const auto readEnum = [&](const GridItemRef& row, std::int32_t& place) {
        return read.Enum(row, place, place);
    };
    const auto readBool = [&](const GridItemRef& row, std::int32_t& place) {
        return read.Bool(row, place, place);
    };
    const auto refreshTimeline = [&] { RefreshSceneTimeline(this); };

    // 1-3. The source's kind, sync and followed object.
    if (readEnum(r.audioSource, m_AudioSource)) {
        // The group edit returns true only when at least one object got a new duration from its
        // source, and only then does the timeline need a refresh.
        if (ApplyVisualizationGroupEdit(this, VisualizationEdit::AudioSource, r.audioSource.Get(),
                                        notice))
            refreshTimeline();
        if (r.audio)
            r.audio->SetHidden(m_AudioSource != 0);
        if (r.sourceObject)
            r.sourceObject->SetHidden(m_AudioSource == 0);
        result = 1;
    }
    if (readBool(r.syncAudio, m_ReSynchAudio))
        ApplyVisualizationGroupEdit(this, VisualizationEdit::SyncAudio, r.syncAudio.Get(), notice);
    if (readEnum(r.sourceObject, m_SourceObjectID)) {
        if (ApplyVisualizationGroupEdit(this, VisualizationEdit::SourceObjectID,
                                        r.sourceObject.Get(), notice))
            refreshTimeline();
        result = 1;
    }

    // 4-5. Nothing more without an open source with sound.
    if (!m_AudioResource || !IsDescriptorOpen(m_FileDesc.Get())) {
        // The resource list must still work here, because it is the way to give the object a first
        // source or to replace one that didn't open. It is skipped if a step above has already
        // handled the change.
        if (!result)
            result = ApplyAudioResourceChoice(kind) ? 1 : 0;
        if (result)
            change.refillGrid = 1;
        return result;
    }
    if (!HasAudioTracks())
        return result;

    // 6. The source's duration.
    if ((r.time.sourceDuration && ReadChangedButtonItem(r.time.sourceDuration.Get(), notice)) ||
        kind == kMediaSourceDurationCommand) {
        // Reached from the duration row's button or from the command id. This retiming takes the
        // playback speed into account, while a switch of the source kind sets the duration without
        // it.
        RetimeVisualizationGroupFromSource(this);
        refreshTimeline();
        result = 1;
    }

    // 7-8. Trims.
    if (RouteMediaTrimChange(*this, change, r.time.startTrim, r.time.startFrames, r.time.endTrim,
                             r.time.endFrames))
        refreshTimeline();

    // 9. The split markers are the wizard's alone.
    m_Markers.clear();
    // The wizard is opened without its undo snapshot here. When it returns true the grid is
    // refilled, since the trims and duration shown in it may have changed.
    if (r.cutting && ReadChangedButtonItem(r.cutting.Get(), notice))
        result |= ShowCutAndSplitWizard(false) ? 1 : 0;

    // 10. The resource list.
    if (!result)
        result = ApplyAudioResourceChoice(kind) ? 1 : 0;

    // 11. The picture's rows.
    if (readBool(r.stretch, m_StretchImage)) {
        // The picture rows have no entry in VisualizationEdit: the value is spread by the Synch
        // helper, and then the caches of the object and its group are dropped. They leave result
        // alone, so no refill follows from them.
        SynchBoolItemValue(this, r.stretch.Get(), &V::m_StretchImage, notice);
        ForObjectAndGroup<V>(this, [](V& o) { o.InvalidateCache(); });
    }
    if (readEnum(r.resizeMode, m_ResizeMode)) {
        SynchEnumItemValue(this, r.resizeMode.Get(), &V::m_ResizeMode, notice);
        ForObjectAndGroup<V>(this, [](V& o) { o.InvalidateCache(); });
    }
    // The loop mode takes the longer way through the group edit because what must be invalidated
    // depends on the chosen mode.
    if (readEnum(r.loopMode, m_LoopMode))
        ApplyVisualizationGroupEdit(this, VisualizationEdit::LoopMode, r.loopMode.Get(), notice);
    if (readEnum(r.fill, m_FillBackground)) {
        SynchEnumItemValue(this, r.fill.Get(), &V::m_FillBackground, notice);
        ForObjectAndGroup<V>(this, [](V& o) { o.InvalidateCache(); });
    }
    if (r.color && item == r.color.Get()) {
        std::uint32_t color = m_BackgroundColor;
        // The local copy starts from the member's colour. On a forced change with nothing new to
        // read, that same colour is written back and still spread over the group.
        if (ReadChangedIntItem(r.color.Get(), color, notice) || read.Forced()) {
            m_BackgroundColor = color;
            SynchColorItemValue(this, r.color.Get(), &V::m_BackgroundColor, notice);
            ForObjectAndGroup<V>(this, [](V& o) { o.InvalidateCache(); });
        }
    }
    if (readEnum(r.audioTrack, m_AudioTrack)) {
        ApplyVisualizationGroupEdit(this, VisualizationEdit::AudioTrack, r.audioTrack.Get(),
                                    notice);
        // A track change doesn't refill the grid by itself, so the volume row is switched here at
        // once. It can't be edited while the track is -1.
        if (r.volume)
            r.volume->SetReadOnly(m_AudioTrack == -1);
    }
    if (read.Volume(r.volume, m_AudioVolume)) {
        SynchDoubleItemValue(this, r.volume.Get(), &V::m_AudioVolume, notice);
        // Volume changes the sound and not the picture's settings, so only the waveforms are
        // dropped and the image cache is kept.
        ForObjectAndGroup<V>(this, [](V& o) { o.InvalidateWaveforms(0); });
    }

    // 12.
    RefreshWaveform();
    if (result)
        change.refillGrid = 1;
    return result;
}

// Serves both the early exit and step 10 of OnPropertyChanged. The callback gives the chosen
// resource to the whole edit group, and the result tells the caller whether to refill the grid.
bool CAudioVisualizationBaseObject::ApplyAudioResourceChoice(int kind) {
    return ApplyAudioSourceChoice(*this, m_Rows.audio.Get(), kind, VisualizationSourceFilter(),
                                  [this](const ResourceRef& resource) {
                                      ApplyVisualizationGroupSourceResource(
                                          this, m_Rows.audio.Get(), resource);
                                  });
}

// ---- the wizard ---------------------------------------------------------------------------------

bool CAudioVisualizationBaseObject::ShowCutAndSplitWizard(bool recordUndo) {
    // The wizard edits the destination descriptor, which belongs to the file descriptor. The host
    // below holds it as a plain pointer, so m_FileDesc must keep it alive until the wizard has
    // ended.
    CDstFileDesc* dst =
        IsDescriptorOpen(m_FileDesc.Get()) ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (!dst) {
        GetObjectGridServices().MessageBoxId(kNoResourceText, kErrorOk);
        return false;
    }
    CutSplitWizardHost host;
    host.origin = "CAudioVisualizationBaseObject::ShowCutAndSplitWizard";
    host.audioMode = true;
    host.descriptor = dst;
    const int track = m_FileDesc->m_nCurrentAudioStream;
    const auto& streams = m_FileDesc->m_MediaInfo.AudioStreams;
    // Without audio streams there is no length to work from, and startSeconds keeps its default.
    if (!streams.empty()) {
        const CResourceObject* resource = AudioResource();
        // The length is in milliseconds: a stream of 60000 with offsets of 500 and 0 gives 60500,
        // passed on as 60.5 seconds. The track is clamped to a valid index, so with two streams -1
        // picks the first and 5 the second.
        const double length =
            (resource ? resource->GetSyncOffset() + resource->GetTailOffset() : 0.0) +
            streams[std::size_t(std::clamp<int>(track, 0, int(streams.size()) - 1))].Duration;
        host.startSeconds = CutSplitStartSeconds(*this, m_PlayingBackwards != 0, GetPlaybackSpeed(),
                                                 length / 1000.0);
    }
    host.durationQuestion = kDurationChangedText;
    host.snapshot = recordUndo;
    // The callbacks capture this object and read its members when they are called, so the wizard
    // sees current values and not those from the time of setup.
    host.sourceDuration = [this] { return m_SourceDuration; };
    host.sourceFrames = [this] {
        return FramesOfSourceTime(m_SourceDuration, 1.0, ObjectFrameRate(*this));
    };
    host.setTrims = [this](double start, double end) { SetCuttedOffsets(start, end); };
    host.takeOverZones = [this] { TakeOverEditedZones(); };
    host.restore = [this] { RestoreDestinationFromObject(); };
    const CutSplitOutcome outcome = RunCutSplitWizard(*this, host);
    // Only a missing panel counts as not shown. After any other outcome the cache is dropped and
    // the result is true, so true doesn't prove that something was edited.
    if (outcome == CutSplitOutcome::NoPanel)
        return false;
    InvalidateCache();
    return true;
}
