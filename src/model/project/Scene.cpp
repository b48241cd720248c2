/*
 * Implements a scene around its object container: background and duration, reading and writing its
 * storage, and mixing its audio block by block. SetAudioReaders picks the mixing mode, SeekAudio
 * sets the position, and ReadAudio delivers a sample and moves the position on by its real length.
 * Opening a packed file merges the file's library first, because the scene's objects look up their
 * resources by stored id, and loads the transitions last. SaveScene writes a side file and puts it
 * in place only when writing and committing succeeded.
 */
#include "model/project/Scene.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "base/appparams/AppParameters.h"
#include "model/project/Project.h"
#include "model/project/TransitionProject.h"
#include "model/project/TransitionsPool.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Ids.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"
#include "storage/keyed/FieldTable.h"

namespace qc::project {
namespace {

// Sets the container's loading mark for one read.
struct LoadingMark {
    CObjectsContainer& container;
    explicit LoadingMark(CObjectsContainer& c) : container(c) { container.SetLoading(true); }
    // Clears the mark on early returns and exceptions too. It sets false, not the earlier value,
    // so a nested mark would end the outer one.
    ~LoadingMark() { container.SetLoading(false); }
};

bool g_FailGainTable = false;
bool g_FailWideBuffer = false;

} // namespace

void SetSceneAudioAllocationFailures(bool gainTable, bool wideBuffer) {
    g_FailGainTable = gainTable;
    g_FailWideBuffer = wideBuffer;
}

SceneHandle CScene::Create(CProjectSettings* project, CDiagramClipboardHandler* source,
                           std::uint8_t creation) {
    return SceneHandle::Adopt(
        new CScene(project, source, true, (creation & kSceneCreationWithoutThreads) == 0));
}

SceneHandle CScene::CreateEmpty(CProjectSettings* project, std::uint8_t) {
    return SceneHandle::Adopt(new CScene(project, nullptr, false));
}

void InstallSceneFactory() {
    GetProjectServices().createScene = [](CProjectSettings* project,
                                          CDiagramClipboardHandler* clipboard,
                                          std::uint8_t creation) -> SceneRef {
        SceneHandle scene = CScene::Create(project, clipboard, creation);
        return SceneRef::Assign(scene.Get());
    };
}

CScene::~CScene() {
    m_Container->SetFrameHost(nullptr);
}

std::optional<SceneBackground> CScene::GetSceneBackground() const {
    SceneBackground background;
    background.UseParentColor = GetUseParentColor();
    background.SceneColor = GetBackgroundColor();
    background.SceneLevel = GetTransparentLevel();
    if (const CProjectSettings* owner = GetProjectSettings()) {
        background.ProjectColor = owner->Values().backgroundColor;
        background.ProjectLevel = owner->Values().transparentLevel;
    }
    return background;
}

bool CScene::GetTransitionFrameSize(ITransitionProject* transition, SIZE* size) {
    const CProject* project = ProjectOfTransition(transition);
    if (!project || project->GetScenes().empty() || !size)
        return false;
    *size = SIZE{LONG(project->GetWidth()), LONG(project->GetHeight())};
    return true;
}

bool CScene::IsFirstPoolVersion() const {
    return m_Project && m_Project->GetPoolVersion() == 1;
}

bool CScene::IsModified() const {
    return CSceneSettings::IsModified() || m_Container->IsEditedSinceSave();
}

void CScene::SetModified(int modified) {
    CSceneSettings::SetModified(modified);
    if (CObjectsContainerEventor* eventor = m_Container->GetEventor())
        eventor->OnContainerEvent(kEventModified, nullptr, 0);
}

void CScene::SetDuration(int frames, bool shiftLayers, const std::vector<CBaseObject*>* changed) {
    CSceneSettings::SetDuration(std::max(frames, 1), shiftLayers, changed);
}

// The scene normally lasts to the latest end of its objects. When the first changed object now
// ends before its recorded end, and the changed objects' recorded ends reached at least as far as
// the rest, linked unchanged objects no longer hold the length. Example: a changed object went
// from end 100 to 60, a linked one ends at 90, an unlinked one at 50; 100 >= 90, so the result is
// max(60, 50) = 60. With a recorded end of 80 it would stay 90.
int CScene::ComputeObjectsDuration(const std::vector<CBaseObject*>* changed) {
    const auto endOf = [](const CBaseObject* o) { return o->GetStartTime() + o->GetDuration(); };
    const auto isChanged = [changed](const CBaseObject* o) {
        return changed && std::find(changed->begin(), changed->end(), o) != changed->end();
    };
    int all = 0, changedEnd = 0, changedRemembered = 0, rest = 0, restUnlinked = 0;
    bool restLinked = false;
    for (int i = 0; i < m_Container->GetSize(); ++i) {
        const CBaseObject* object = m_Container->GetObjectAt(i);
        if (!object)
            continue;
        const int end = endOf(object);
        all = std::max(all, end);
        if (isChanged(object)) {
            changedEnd = std::max(changedEnd, end);
            changedRemembered = std::max(changedRemembered, object->GetRecordedEnd());
            continue;
        }
        rest = std::max(rest, end);
        if (object->GetCreationLinks().second == 1)
            restLinked = true;
        else
            restUnlinked = std::max(restUnlinked, end);
    }
    int result = all;
    if (changed && !changed->empty() && restLinked) {
        const CBaseObject* first = changed->front();
        if (first && endOf(first) < first->GetRecordedEnd() && changedRemembered >= rest)
            result = std::max(changedEnd, restUnlinked);
    }
    // With no objects, or none ending after 0, the scene lasts one frame, the same lower bound
    // SetDuration applies.
    return result > 0 ? result : 1;
}

ObjectRef CScene::GetObjectByID(int id) const {
    return m_Container->GetObjectByIDCounted(id);
}

ObjectRef CScene::GetObjectAt(int index) const {
    return m_Container->GetAtCounted(index);
}

namespace {

// The objects of a scene being read name their resources by the ids the file stored.
class CStoredResourceLookups final : public IObjectLoadContext {
public:
    explicit CStoredResourceLookups(IProjectLibrary* library) : m_Library(library) {}
    ResourceRef FindResourceByStoredID(int kind, int storedId) override {
        return m_Library ? m_Library->FindResourceByStoredID(kind, storedId, true) : ResourceRef();
    }

private:
    IProjectLibrary* m_Library;
};

} // namespace

bool CScene::OpenSceneStorage(CStorageReader& storage, ProjectLoadContext* context) {
    const bool settings = CSceneSettings::OpenScene(storage, context);
    if (!settings)
        return false;
    // The lookups live on the stack and the load context points at them, so they have to stay in
    // scope until Load returns.
    CStoredResourceLookups lookups(GetProjectSettings() ? GetProjectSettings()->GetLibrary().get()
                                                        : nullptr);
    CLoadContext load;
    load.Resources = &lookups;
    load.Project = context;
    const bool objects = m_Container->Load(storage, &load);
    if (load.Cancelled && context)
        context->cancelled = true;
    return objects && !load.Cancelled;
}

bool CScene::SaveSceneStorage(CStorageWriter& storage, ProjectSaveContext* context) {
    const bool settings = CSceneSettings::SaveScene(storage, context);
    CSaveContext save;
    save.KeepModified = context && context->keepModified;
    save.Project = context;
    // The objects are written even when the settings failed, and both results count. The edited
    // mark is cleared only after both succeeded with KeepModified off, so a failed save does not
    // clear it here.
    const bool objects = m_Container->Save(storage, &save);
    // Saved: the edits so far are in the file.
    if (settings && objects && !save.KeepModified)
        m_Container->SetEditedSinceSave(false);
    return settings && objects;
}

// ---- Audio
// ---------------------------------------------------------------------------------------------

void CScene::SetAudioReaders(std::vector<ISceneAudioReader*> readers, int sse2, int sse41) {
    // The readers are kept as plain pointers for later seeks and reads, so none may be null and
    // each must outlive that use. The gains read now decide the mode and the weight table;
    // ReadAudio does not choose again.
    m_Readers = std::move(readers);
    std::vector<AudioMixSource> sources(m_Readers.size());
    for (std::size_t i = 0; i < m_Readers.size(); ++i)
        sources[i].weight = m_Readers[i]->GetGain();
    // A negative argument asks the processor, 0 turns the instruction set off, and a positive
    // value claims it without asking.
    const bool hasSse2 = sse2 < 0 ? CpuHasSse2() : sse2 != 0;
    const bool hasSse41 = sse41 < 0 ? CpuHasSse41() : sse41 != 0;
    const int count = int(sources.size());
    int mode = ChooseAudioMixMode(sources.data(), count, hasSse2, hasSse41, true);
    // These three modes work with the weight table. If it cannot be built, the mode is chosen
    // again with the last argument false, so a shortage of memory changes the mode instead of
    // stopping the sound.
    if (mode == kMixWeighted32Sse2 || mode == kMixWeighted64Sse2 || mode == kMixWeighted64Sse41) {
        bool had = !g_FailGainTable;
        if (had) {
            try {
                m_GainTable = BuildWeightPairTable(sources.data(), count);
            } catch (const std::bad_alloc&) {
                had = false;
            }
        }
        if (!had)
            mode = ChooseAudioMixMode(sources.data(), count, hasSse2, hasSse41, false);
    }
    m_MixMode = mode;
    m_WideBufferFailed = false;
}

double CScene::GetLengthMs() const {
    // Frames to milliseconds: 50 frames at 25 per second are 50 * 1000 / 25 = 2000 ms.
    return double(GetDuration()) * 1000.0 / GetEffectiveFrameRate();
}

void CScene::SeekAudio(double ms) {
    // The readers get the limited position, not the one asked for, so that they stay in step with
    // the scene.
    m_AudioPosition = std::clamp(ms, 0.0, GetLengthMs());
    for (ISceneAudioReader* reader : m_Readers)
        reader->Seek(m_AudioPosition);
    m_PositionJustSet = true;
}

media::Ref<media::IAudioSample> CScene::ReadAudio(double ms) {
    if (!m_Project)
        return {};
    const int frequency = m_Project->GetFrequency(), channels = m_Project->GetChannels();
    if (frequency <= 0 || channels <= 0)
        return {};
    // Samples are 16 bit, hence the 2: 44100 Hz stereo gives 44100 * 2 * 2 / 1000 = 176.4 bytes
    // per ms.
    const double bytesPerMs = double(frequency) * channels * 2 / 1000.0;
    media::Ref<media::IAudioSample> sample;
    auto createSample = [&](std::size_t bytes) {
        const media::Result hr = media::create(media::CLSID_AudioSample, sample);
        if (FAILED(hr) || !sample || FAILED(sample->Allocate(bytes))) {
            QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
            sample = {};
            return false;
        }
        return true;
    };

    // Silence up to ms, never past the scene's end.
    const auto silenceBytes = [&] {
        const double length = GetLengthMs();
        // At 900 ms of a 1000 ms scene a request for 200 ms is cut to 100 ms: 4410 frames at 44100
        // Hz, or 17640 bytes in stereo. The added 0.0001 keeps a product that falls just under a
        // whole number from losing a frame in the conversion. At the scene's end only 0.0001 is
        // left, which converts to 0 bytes.
        const double block = m_AudioPosition + ms > length ? length - m_AudioPosition : ms;
        const double frames = double(frequency) * block / 1000.0 + 0.0001;
        return frames > 0 ? std::size_t(channels) * std::size_t(frames) * 2 : 0;
    };

    std::size_t bytes = 0;
    // Readers that hold nothing for this block: their part of it is silence.
    std::vector<std::uint8_t>& empty = m_EmptyReaders;
    empty.assign(m_Readers.size(), 0);
    if (m_Readers.empty()) {
        bytes = silenceBytes();
        if (bytes == 0 || !createSample(bytes))
            return {};
        std::fill_n(sample->GetData(), bytes, std::uint8_t(0));
    } else {
        // The block is as long as the shortest reader that holds something. A reader with
        // nothing (its file ends early or fails to read) does not end the scene: it is silent
        // in the block, and the scene ends at its own end.
        std::size_t smallest = 0xFFFFFF;
        bool held = false;
        for (std::size_t i = 0; i < m_Readers.size(); ++i) {
            m_Readers[i]->ReadNextBlock(ms);
            // Only whole 16-bit samples count, so a single leftover byte makes the reader empty
            // for this block. With readers holding 4000, 3001 and 0 bytes the block becomes 3000
            // bytes and the third reader is silent in it.
            const std::size_t got = m_Readers[i]->GetBufferedBytes() & ~std::size_t(1);
            empty[i] = got == 0 ? 1 : 0;
            if (!empty[i]) {
                smallest = std::min(smallest, got);
                held = true;
            }
        }
        // The held sizes are even already; the mask matters when the odd starting cap 0xFFFFFF is
        // the smallest.
        bytes = held ? smallest & ~std::size_t(1) : silenceBytes();
        const std::size_t count = bytes / 2;
        if (count == 0 || !createSample(bytes))
            return {};
        // The shared silence grows before a pointer to it is taken below, because growing may move
        // it. It serves as a mixing source and has to stay zero.
        if (m_Silence.size() < count && std::find(empty.begin(), empty.end(), 1) != empty.end())
            m_Silence.resize(count, 0);
        std::vector<AudioMixSource> sources(m_Readers.size());
        for (std::size_t i = 0; i < m_Readers.size(); ++i)
            sources[i] = {empty[i] ? m_Silence.data() : m_Readers[i]->GetBufferedData(),
                          m_Readers[i]->GetGain()};
        std::int32_t* wide = nullptr;
        // Only this mode gets the wide buffer. After one failed reservation the flag stops further
        // tries until SetAudioReaders is called again; the mode is swapped for the call below
        // while m_MixMode keeps the original choice.
        if (m_MixMode == kMixUnityScratchSse2 && !m_WideBufferFailed) {
            if (!g_FailWideBuffer && m_WideBuffer.Reserve(count))
                wide = m_WideBuffer.Data();
            else
                m_WideBufferFailed = true; // mixes as mode 6 from now on
        }
        const int mode =
            m_MixMode == kMixUnityScratchSse2 && !wide ? int(kMixUnitySse2) : m_MixMode;
        // The sources point into the readers' own buffers, so the block may be dropped from them
        // only after the mix.
        MixAudio(mode, sources.data(), int(sources.size()),
                 reinterpret_cast<std::int16_t*>(sample->GetData()), count,
                 m_GainTable.empty() ? nullptr : m_GainTable.data(), wide);
        // Every reader drops the block; one with nothing drops what it holds (an odd byte).
        for (std::size_t i = 0; i < m_Readers.size(); ++i)
            if (const std::size_t drop = empty[i] ? m_Readers[i]->GetBufferedBytes() : bytes)
                m_Readers[i]->SkipBytes(drop);
    }

    // The length follows from the bytes delivered, not from the ms asked for: 17640 bytes at 176.4
    // bytes per ms are 100 ms. Advancing by it makes the next sample start where this one ends.
    const double duration = double(bytes) / bytesPerMs;
    if (const auto& format = m_Project->GetAudioFormat())
        sample->SetFormat(format->GetInfo());
    if (auto media = media::Query<media::IMediaSample>(sample)) {
        media->SetTimes(m_AudioPosition, duration);
        // Marks the first sample after a seek. The flag is cleared only once a sample is
        // delivered, so a read that returns nothing does not lose it.
        media->SetMark(m_PositionJustSet ? 1 : 0);
    }
    m_AudioPosition += duration;
    m_PositionJustSet = false;
    // A reader that had nothing goes on from the scene's position, so that what it gives later
    // (a file still being written, a read that works again) keeps its place.
    for (std::size_t i = 0; i < m_Readers.size() && i < empty.size(); ++i)
        if (empty[i])
            m_Readers[i]->Seek(m_AudioPosition);
    return sample;
}

// ---- Scene files
// ---------------------------------------------------------------------------------------------

bool CScene::ReadSceneFile(CStorageReader& root, ProjectLoadContext& context) {
    CPropertiesReader section = root.OpenProperties(kSceneFileFmtid);
    std::int32_t signature = 0;
    // A file counts as packed only with a project and the right signature; otherwise the root
    // itself is read as the scene's storage, without library or transitions.
    const bool packed = m_Project && !section.IsPropertiesFailed() &&
                        section.ReadInt("signature", &signature) &&
                        signature == kSceneFileSignature;
    if (!packed) {
        section.CloseProperties();
        LoadingMark mark(*m_Container);
        return OpenSceneStorage(root, &context);
    }
    CProjectSettings::ObjectCounts counts;
    keyed::LoadFields(section, CProjectSettings::CountFields(counts));
    // The section is still needed by LoadTransitions, so it is closed on scope exit, which also
    // covers the early returns.
    struct SectionCloser {
        CPropertiesReader& section;
        ~SectionCloser() { section.CloseProperties(); }
    } closer{section};

    // Both storages are checked before the library merge changes the project.
    CStorageReader sceneStorage = root.OpenStorage("Scene");
    if (sceneStorage.IsFailed())
        return false;
    CStorageReader libraryStorage = root.OpenStorage("ObjectLibrary");
    if (libraryStorage.IsFailed())
        return false;
    const std::shared_ptr<IProjectLibrary>& library = m_Project->GetLibrary();
    if (!library)
        return false;
    // The reset keeps ids of an earlier read from being taken for this file's. The merge has to
    // come before OpenSceneStorage, whose objects look up resources by these ids; they are dropped
    // again after the transitions.
    library->ResetStoredObjectIDs();
    if (!library->MergeLibrary(libraryStorage, context))
        return false;

    bool result;
    {
        LoadingMark mark(*m_Container);
        result = OpenSceneStorage(sceneStorage, &context);
    }
    if (result) {
        CTransitionsPool pool(m_Project, GetTransitionServices());
        pool.LimitToScene(this);
        result = pool.LoadTransitions(root, section, context);
    }
    library->ResetStoredObjectIDs();

    if (result && !context.missingFonts.empty()) {
        // The folder is joined without a separator, so GetDataFolder has to end with one. A
        // missing font with id 12 is looked for as 12.font in the project's own font folder.
        const std::string folder = GetProjectHost().GetDataFolder() + "FileCache/Fonts/" +
                                   m_Project->GetProjectUID() + "/";
        int installed = 0;
        for (const MissingFont& font : context.missingFonts)
            if (GetProjectHost().InstallPrivateFont(folder + std::to_string(font.id) + ".font"))
                ++installed;
        // One installed font is enough to take this way, even if others stay missing. Neither way
        // changes the result of the read.
        if (installed > 0) {
            m_Project->RecoverProjectFonts(context);
        } else {
            // Leaves in fontIds only the ids that are missing: {3, 5, 8} with 5 missing becomes
            // {5}.
            std::erase_if(context.fontIds, [&](std::int64_t id) {
                return std::none_of(context.missingFonts.begin(), context.missingFonts.end(),
                                    [&](const MissingFont& f) { return f.id == id; });
            });
            GetProjectHost().ShowFontRecovery(m_Project->GetProjectUID(), libraryStorage, context);
        }
    }
    return result;
}

bool CScene::OpenScene(const std::string& path, ProjectLoadContext* given) {
    ProjectLoadContext local;
    ProjectLoadContext& context = given ? *given : local;
    if (!path.empty())
        QC_LOG_INFO("Open scene: %s", path.c_str());
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    if (root.IsFailed())
        return false;
    const bool result = ReadSceneFile(root, context) && !context.cancelled;
    root.Close();
    return result;
}

bool CScene::WriteSceneFile(CStorageWriter& root, ProjectSaveContext& context) {
    // Without a project the scene goes straight into the root, with no signature; ReadSceneFile
    // reads such a file the unpacked way.
    if (!m_Project) {
        if (!SaveSceneStorage(root, &context)) {
            QC_LOG_ERROR("Scene saving fail: %s", GetTitle().c_str());
            return false;
        }
        return true;
    }
    CPropertiesWriter w = root.CreateProperties(kSceneFileFmtid);
    if (w.IsPropertiesFailed())
        return false;
    CProjectSettings::ObjectCounts counts =
        m_Project->CountObjects(context.onlyUsedResources, this);
    // Failures of these writes are collected in the section and looked at once, near the end. The
    // section stays open because SaveTransitions takes it too.
    w.UpdateResult(w.WriteInt("signature", kSceneFileSignature));
    w.UpdateResult(w.WriteInt("IsComplete", 1));
    keyed::SaveFields(w, CProjectSettings::CountFields(counts));

    CStorageWriter sceneStorage = root.CreateStorage("Scene");
    if (sceneStorage.IsFailed() || !SaveSceneStorage(sceneStorage, &context)) {
        QC_LOG_ERROR("Scene saving fail: %s", GetTitle().c_str());
        w.CloseProperties();
        return false;
    }
    sceneStorage.Close();

    CStorageWriter libraryStorage = root.CreateStorage("ObjectLibrary");
    if (!libraryStorage.IsFailed() && m_Project->GetLibrary()) {
        if (context.progress) {
            context.progress->SetPos(0);
            context.progress->SetRange(int(counts.resources));
        }
        m_Project->GetLibrary()->MarkResourcesToSave(this);
        if (!m_Project->GetLibrary()->SaveLibrary(libraryStorage, m_Project->GetFilePath(), context,
                                                  false)) {
            QC_LOG_ERROR("Scene Library saving fail");
            w.CloseProperties();
            return false;
        }
    }
    libraryStorage.Close();
    CTransitionsPool pool(m_Project, GetTransitionServices());
    pool.LimitToScene(this);
    if (!pool.SaveTransitions(root, w, context)) {
        w.CloseProperties();
        return false;
    }
    const bool result = w.GetResult();
    w.CloseProperties();
    return result;
}

bool CScene::SaveScene(const std::string& named, ProjectSaveContext* given) {
    ProjectSaveContext local;
    ProjectSaveContext& context = given ? *given : local;
    // A link is followed and kept; a device, FIFO or folder is never written.
    qc::fsutil::SaveTarget target;
    if (const qc::fsutil::FileResult resolved = qc::fsutil::ResolveSaveTarget(named, target);
        !resolved) {
        QC_LOG_ERROR("%s", resolved.message.c_str());
        return false;
    }
    const std::string& path = target.file;
    // The scene is built under this side path, after a leftover of an earlier try is removed. The
    // rename at the end needs both paths on one file system.
    const std::string side = SavingSidePath(path);
    ::unlink(side.c_str());
    const bool recordStreams = base::GetAppParameterInt("SaveInUnixCompatibleMode", 0) != 0;
    CStorageWriter root = CStorageWriter::CreateFileStorage(side, true, recordStreams);
    if (root.IsFailed())
        return false;
    bool result = WriteSceneFile(root, context);
    // Commit stands first so that it runs even when the writing failed; both have to succeed for
    // the file to be used.
    result = root.Commit() && result;
    root.Close();
    // The new file takes the replaced one's owner, group and permission bits.
    if (result && target.exists) {
        // O_NOFOLLOW makes the open fail if the side path is a link. Neither a failed open nor a
        // failure to set owner and mode fails the save.
        const int fd = ::open(side.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            (void)qc::fsutil::KeepOwnerAndMode(fd, target.owner, target.group, target.mode, named);
            ::close(fd);
        }
    }
    // The scene file is replaced only by a completely written one.
    if (result)
        result = ::rename(side.c_str(), path.c_str()) == 0;
    // Covers a failed write, commit or rename alike: the side file goes and the old scene file is
    // still in place.
    if (!result)
        ::unlink(side.c_str());
    return result;
}

} // namespace qc::project
