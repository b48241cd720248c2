/*
 * Finds the audio behind an object of the tree and fills a waveform cache with its peaks. Both
 * passes first settle the effect index, then climb from an effect to the object that holds the
 * media. AnalyseObjectAudio reads through a clone tied to an opened descriptor, while
 * ComputeWaveformInBackground uses the media object's own reader and hands a job link on. A cache
 * that already has entries counts as done and is not recomputed, so it has to be emptied to get
 * new peaks.
 */
#include "objects/audio/ObjectWaveform.h"

#include <algorithm>

#include "model/library/MediaResource.h"
#include "model/project/ProjectSettings.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"

namespace qc::audio {

namespace {

bool IsMediaObject(const CBaseObject* o) {
    return o->IsClassId(kClassVideo) || o->IsClassId(kClassAudio);
}

// The position counts all children of the parent, not just effects. It is -1 without a parent or
// when the parent does not list the object.
int PositionAmongSiblings(const CBaseObject* object) {
    const CBaseObject* parent = object->GetParentObject();
    if (!parent)
        return -1;
    const auto& siblings = parent->GetChildren().GetObjects();
    const auto it = std::find(siblings.begin(), siblings.end(), object);
    return it == siblings.end() ? -1 : int(it - siblings.begin());
}

// Walks from the object to the one that holds the audio; visualisations count as well for the
// background pass.
CBaseObject* FindMediaObject(CBaseObject* object, bool withVisualisations) {
    for (CBaseObject* current = object; current; current = current->GetParentObject()) {
        if (IsMediaObject(current) ||
            (withVisualisations && current->HasKindFlag(kObjAudioVisualisation)))
            return current;
        // Only effects pass the search on to their parent. Any other object ends it and is
        // returned even if it holds no media, so callers must check the kind of what they get.
        if (!current->HasKindFlag(kObjAudioEffect))
            return current;
    }
    return nullptr;
}

// A descriptor of the resource's file of the pass's own, opened as the resource opens it.
qc::library::FileDescRef OpenForThePass(const CMediaResource& resource) {
    // Every failure gives an empty reference, which the caller treats as no audio.
    if (resource.m_strCachedFile.empty())
        return {};
    qc::library::FileDescRef desc = qc::library::CreateResourceFileDesc();
    if (!desc)
        return {};
    auto request = media::CreatePropertyBag();
    request->PutInt(media::keys::Operation, 0, 1);
    request->PutInt(media::keys::OperationMode, 0, 1);
    request->PutString(media::keys::FileName, 0, resource.m_strCachedFile);
    const bool video = resource.m_nObjectType == kResourceVideo;
    if (desc->OpenFile(request.Get(), resource.m_strCachedFile, resource.m_strMD5,
                       video ? 0x1000000 : 0x01010000) < 0)
        return {};
    return desc;
}

double FramesToMs(int frames, const IProject& project) {
    // 50 frames at 25 per second are 2000 ms; a rate of 0 gives 0 instead of a division by zero.
    const double fps = project.GetFrameRate();
    return fps > 0 ? frames * 1000.0 / fps : 0.0;
}

} // namespace

int WaveformEffectIndex(CBaseObject* object, int mode) {
    if (object && object->HasKindFlag(kObjAudioEffect))
        return PositionAmongSiblings(object);
    return mode == 1 ? 0 : -1;
}

bool AnalyseObjectAudio(WaveformCache& cache, AudioPass pass, CBaseObject* object, int mode) {
    if (!object)
        return false;
    const int effectIndex = WaveformEffectIndex(object, mode);
    CBaseObject* media = FindMediaObject(object, false);
    if (!media || !IsMediaObject(media))
        return false;
    ResourceRef resource = media->GetResource(0);
    const auto* mediaResource = dynamic_cast<const CMediaResource*>(resource.Get());
    if (!mediaResource)
        return false;
    qc::library::FileDescRef fileDesc = mediaResource->GetFileDesc();
    // A resource loaded from a file releases its descriptor once it has read the description:
    // the pass opens the file for itself then.
    if (!fileDesc || !fileDesc->m_bOpened)
        fileDesc = OpenForThePass(*mediaResource);
    if (!fileDesc || !fileDesc->m_bOpened)
        return false;
    // Checked after the descriptor, so a filled cache still answers false when the file cannot be
    // opened.
    if (cache.Count > 0)
        return true;

    ObjectRef copy;
    // The analysis reads from a clone, which leaves the media object's own reader where it is. The
    // clone is declared after the descriptor reference and so is destroyed before it.
    media->CloneInto(&copy, 0);
    if (!copy)
        return false;
    copy->PrepareAudioAnalysisCopy(fileDesc.Get());
    auto* project = dynamic_cast<qc::project::CProjectSettings*>(media->GetProject());
    if (!project)
        return false;
    const TMediaInfo& info = fileDesc->m_MediaInfo;
    // The first video stream decides the length even if the audio is longer or shorter; a file
    // with neither kind gives 0.
    const double duration = !info.VideoStreams.empty()   ? info.VideoStreams[0].Duration
                            : !info.AudioStreams.empty() ? info.AudioStreams[0].Duration
                                                         : 0.0;
    IAudioReader* reader = copy->GetAudioReader();
    const int rate = project->GetFrequency(), channels = project->GetChannels();
    if (pass == AudioPass::Waveform)
        return ComputeWaveformPeaks(cache, nullptr, mode, effectIndex, reader, duration, rate,
                                    channels, false) == kWaveformDone;
    return ComputeOverallPeak(cache, false, mode, effectIndex, reader, duration, rate, channels);
}

std::int32_t ComputeWaveformInBackground(WaveformCache& cache, WaveformJobLink& link,
                                         CBaseObject* object, int mode, bool sourcePane) {
    if (!object)
        return kWaveformNothing;
    const int effectIndex = WaveformEffectIndex(object, mode);
    CBaseObject* media = FindMediaObject(object, true);
    if (!media || !(IsMediaObject(media) || media->HasKindFlag(kObjAudioVisualisation)) ||
        !media->GetResource(0))
        return kWaveformNothing;
    if (cache.Count > 0)
        return kWaveformDone;
    // An effect's copy may sit outside any container: its media object's project then counts.
    IProject* owner = object->GetProject() ? object->GetProject() : media->GetProject();
    auto* project = dynamic_cast<qc::project::CProjectSettings*>(owner);
    if (!project)
        return kWaveformNothing;
    const bool audible = IsMediaObject(object) || object->HasKindFlag(kObjAudioVisualisation) ||
                         object->HasKindFlag(kObjAudioEffect);
    // The length is the object's own on the timeline, not the file's; for an effect that is the
    // effect's length.
    const double duration = audible ? FramesToMs(object->GetDuration(), *project) : 0.0;
    // An effect covers only part of its media object, so the link gets its start in ms: frame 50
    // at 25 per second gives 2000. For other objects the window fields stay as the caller left
    // them.
    if (object->HasKindFlag(kObjAudioEffect)) {
        link.Window = 1;
        link.WindowStart = FramesToMs(object->GetStartTime(), *project);
    }
    return ComputeWaveformPeaks(cache, &link, mode, effectIndex, media->GetAudioReader(), duration,
                                project->GetFrequency(), project->GetChannels(), sourcePane);
}

void InstallObjectWaveforms() {
    SetWaveformComputer([](IWaveformCache& cache, CBaseObject* object) {
        // Only this module's own cache type can be filled; for another implementation the cast
        // gives null and the answer is false.
        auto* own = dynamic_cast<WaveformCache*>(&cache);
        return own && ComputeObjectWaveform(*own, object);
    });
}

} // namespace qc::audio
