/*
 * Splits a peak request into a part that queues and a part that runs on a worker.
 * MakeObjectWavePeakCommand deep-copies the object that holds the audio and fills a command with
 * the copy, the project and scene, and the job of the live object. A worker later calls that job's
 * Compute, which works on the copy and touches the live object's cache only through the display
 * link and the final copy. One job is shared by the commands of an object, so their running count
 * sits on the live cache.
 */
#include "objects/audio/WavePeakJob.h"

#include <strings.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "model/filedesc/FileDesc.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/project/ProjectSettings.h"
#include "objects/audio/ObjectWaveform.h"

namespace qc::audio {
namespace {

bool IsMediaObject(const CBaseObject* o) {
    return o->IsClassId(kClassVideo) || o->IsClassId(kClassAudio);
}

// A null stop word means that the work cannot be stopped, not that it already is.
bool Stopped(const std::atomic<std::int32_t>* stopWord) {
    return stopWord && stopWord->load() != 0;
}

// An object of a command's copied tree.
class CObjectHold : public IThreadCommandObject {
public:
    explicit CObjectHold(ObjectRef object) : Object(std::move(object)) {}
    // Null because running peaks are counted on the live object's cache by CObjectPeakJob, not on
    // a copy.
    std::atomic<std::int32_t>* GetRunningPeakComputations() override { return nullptr; }
    ObjectRef Object;
};

// A counted reference as the command's untyped project and scene fields hold it.
std::shared_ptr<void> Hold(MyMem::IBaseUnknown* object) {
    if (!object)
        return {};
    // This reference is paired with the Release in the deleter. The void pointer holds an
    // IBaseUnknown address, so a reader must cast it back to exactly that type before any
    // dynamic_cast, as Compute does with m_Project.
    object->AddRef();
    return std::shared_ptr<void>(
        object, [](void* held) { static_cast<MyMem::IBaseUnknown*>(held)->Release(); });
}

// The peak job of one live object: it holds the object, counts the object's running peak
// commands on its waveform cache and computes the peaks of a command's copy.
class CObjectPeakJob : public IWavePeakJob {
public:
    explicit CObjectPeakJob(CBaseObject* object) : m_Object(object) {}

    // Looked up on each call instead of being stored; null when the object has no cache of this
    // type, which callers must check.
    WaveformCache* Cache() const {
        return dynamic_cast<WaveformCache*>(m_Object->GetWaveformCache());
    }
    std::atomic<std::int32_t>* GetRunningPeakComputations() override {
        WaveformCache* cache = Cache();
        return cache ? &cache->PeakJobs : nullptr;
    }
    void OnQueued() override {
        if (WaveformCache* cache = Cache()) {
            cache->Progress = 0;
            cache->Dirty = 0;
        }
    }
    void HideWaveform() override { m_Object->GetWaveform().Show = 0; }
    bool IsSourcePane() const override {
        return strcasecmp(m_Object->GetHostName().c_str(), "SourcePane") == 0;
    }
    std::int32_t Compute(CWavePeakCommand& command, WaveformJobOwner& owner,
                         const std::atomic<std::int32_t>* stopWord) override;

private:
    ObjectRef m_Object;
};

std::int32_t CObjectPeakJob::Compute(CWavePeakCommand& command, WaveformJobOwner& owner,
                                     const std::atomic<std::int32_t>* stopWord) {
    auto* project = static_cast<MyMem::IBaseUnknown*>(command.m_Project.get());
    auto* settings = dynamic_cast<project::CProjectSettings*>(project);
    auto* hold = dynamic_cast<CObjectHold*>(command.m_WorkClone.get());
    // The project is read when the worker runs, not when the command was queued, so a channel
    // count that dropped to 0 in between ends the job here.
    if (!settings || settings->GetChannels() <= 0 || !hold || !hold->Object)
        return kWaveformNothing;
    CBaseObject* clone = hold->Object.Get();

    // The copy's own source: every media object on the way up re-opens it; the last one counts.
    IAudioReader* reader = nullptr;
    CBaseObject* media = nullptr;
    // The copy itself is looked at first, and only audio effects lead further up. For an effect on
    // an audio object, the effect is passed over, the audio object re-opens its source and the
    // loop ends there.
    for (CBaseObject* current = clone; current; current = current->GetParentObject()) {
        if (IsMediaObject(current) || current->HasKindFlag(kObjAudioVisualisation)) {
            // A video object re-opens without answering its reader: it keeps one of its own.
            reader = current->ReOpenSourceFile(1);
            if (!reader)
                reader = current->GetAudioReader();
            media = current;
        }
        if (!current->HasKindFlag(kObjAudioEffect))
            break;
    }
    // A media object without a file description, such as a visualisation may be, needs only a
    // reader; one that can own a file must also have it open with at least one audio stream.
    const auto* files = dynamic_cast<const IMediaFileOwner*>(media);
    const CFileDesc* desc = files ? files->GetMediaFileDesc() : nullptr;
    if (!reader || (files && (!desc || !desc->m_bOpened || desc->m_nAudioStreams <= 0)))
        return kWaveformNothing;

    if (Stopped(stopWord))
        return kWaveformCancelled;
    // Either counter holds the job back. The stop word is read again after each sleep of 100 ms,
    // so a stop during a pause does not wait for the resume.
    while (owner.PauseA.load() > 0 || owner.PauseB.load() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (Stopped(stopWord))
            return kWaveformCancelled;
    }

    WaveformCache* cache = dynamic_cast<WaveformCache*>(clone->GetWaveformCache());
    // media cannot be null here: reader is set only in the loop step that also sets media, and a
    // null reader has returned above.
    const int track = media->GetAudioTrack();
    // With two audio streams, tracks 0 and 1 pass while -1 and 2 end the job with nothing done.
    if ((desc && (track < 0 || track >= desc->m_nAudioStreams)) || !cache)
        return kWaveformNothing;

    WaveformCache* live = Cache();
    WaveformJobLink link;
    link.Display = live;
    link.Owner = &owner;
    link.StopWord = stopWord;
    const std::int32_t result =
        ComputeWaveformInBackground(*cache, link, clone, clone->GetWaveform().Mode, IsSourcePane());
    // Only a completed pass is copied, so a cancelled one never replaces the live peaks with a
    // partial set.
    if (result == kWaveformDone && live) {
        CopyWaveformCache(*live, *cache);
        live->Progress = 100;
    }
    return result;
}

std::mutex g_JobsLock;
// The references are weak because a job holds its object: strong ones would keep every requested
// object alive. While a job lives its object's address cannot be reused, and expired entries are
// erased before a lookup, so an old address never finds a wrong job.
std::map<const CBaseObject*, std::weak_ptr<CObjectPeakJob>> g_Jobs;

// The one job of the object while any command holds it.
std::shared_ptr<CObjectPeakJob> JobOf(CBaseObject* object) {
    std::lock_guard lock(g_JobsLock);
    for (auto it = g_Jobs.begin(); it != g_Jobs.end();)
        it = it->second.expired() ? g_Jobs.erase(it) : std::next(it);
    if (auto job = g_Jobs[object].lock())
        return job;
    auto job = std::make_shared<CObjectPeakJob>(object);
    g_Jobs[object] = job;
    return job;
}

} // namespace

std::unique_ptr<CWavePeakCommand> MakeObjectWavePeakCommand(CRenderingThreads& threads,
                                                            CBaseObject* object) {
    if (!object)
        return nullptr;
    CBaseObject* source = object;
    // An effect without a parent ends the climb and is then checked as the source itself.
    while (source->HasKindFlag(kObjAudioEffect) && source->GetParentObject())
        source = source->GetParentObject();
    ResourceRef resource = source->GetResource(0);
    auto* resourceObject = dynamic_cast<CResourceObject*>(resource.Get());
    if (!resourceObject || source->GetAudioTrack() == -1)
        return nullptr;
    // The count is that of the requested object, not of the source it climbed to.
    auto* cache = dynamic_cast<WaveformCache*>(object->GetWaveformCache());
    if (cache && cache->PeakJobs.load() != 0)
        return nullptr;

    ObjectRef copy;
    // The source is copied, not the requested object, so that an effect's copy still has a parent
    // to climb to in Compute.
    source->CloneInto(&copy, 0);
    if (!copy)
        return nullptr;
    // The effect's counterpart is found by object id, which relies on the copy keeping the ids of
    // the original.
    ObjectRef clone = object == source ? copy
                                       : FindObjectInTreeRef(copy->GetChildren().GetObjects(),
                                                             object->GetObjectId());
    if (!clone)
        return nullptr;
    auto command = MakeWavePeakCommand();
    if (!command)
        return nullptr;
    command->m_Resource = threads.GetResourceSide(resourceObject);
    // The job refers to the live object, while the two holds below keep the copied object and the
    // root of its tree referenced.
    command->m_Object = JobOf(object);
    command->m_WorkClone = std::make_shared<CObjectHold>(clone);
    command->m_WorkObject = std::make_shared<CObjectHold>(copy);
    command->m_Track = source->GetAudioTrack();
    command->m_Project = Hold(dynamic_cast<MyMem::IBaseUnknown*>(source->GetProject()));
    command->m_Scene = Hold(dynamic_cast<MyMem::IBaseUnknown*>(source->GetScene()));
    return command;
}

void InstallObjectWavePeakJobs(CRenderingThreads& threads) {
    // The maker captures threads by reference and must not be called after threads is gone.
    threads.SetWavePeakJobMaker(
        [&threads](CBaseObject* object) { return MakeObjectWavePeakCommand(threads, object); });
}

} // namespace qc::audio
