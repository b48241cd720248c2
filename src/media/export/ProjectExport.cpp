/*
 * Exports a project as one joined output or as one output per scene. ApplyFileEmulatorFile opens
 * the sources and must come before Convert, which puts their encoders into a job list and runs a
 * converter that has this object as its owner. The callbacks then name outputs, prepare tags and
 * react to errors. An XMP side file is held in m_PendingSide until OnOutputClosed sees its output
 * finished. Failures and stops gather in m_bError, m_Abort, m_nErrorCode and m_Failure, from which
 * QueryCancel sets the stop flag and Convert forms its result.
 */
#include "media/export/ProjectExport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/fsutil/Paths.h"
#include "base/xmp/XMPHelper.h"
#include "media/export/ExportTables.h"
#include "media/export/ProjectMarkers.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceObject.h"
#include "model/project/Project.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/FileUtil.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/Sequence.h"
#include "platform/media/sequence/SequenceObjects.h"
#include "platform/media/writer/JobList.h"
#include "platform/media/writer/Writer.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"

namespace qc::exporting {

namespace {

using media::Ref;

// A disk counts as full below this many bytes (5 MiB).
constexpr std::uint64_t kDiskFullBytes = 5 * 1024 * 1024;
// The same limit as kDiskFullBytes in MiB, for comparison with the free space that OnError
// receives. The two must be changed together.
constexpr std::int64_t kDiskFullMiB = 5;

// The tags of a metadata record as a property document the writer takes.
class CTagsDocument final : public xmp::IOutputTags {
public:
    explicit CTagsDocument(media::IPropertyBag& bag) : m_bag(bag) {}
    HRESULT SetStringProperty(const std::string& name, int index,
                              const std::string& value) override {
        return m_bag.PutString(name, index, value);
    }
    HRESULT SetIntProperty(const std::string& name, int index, std::int64_t value) override {
        return m_bag.PutInt64(name, index, value);
    }
    HRESULT SetStreamProperty(const std::string&, int, std::int64_t, const IStreamPtr&) override {
        return S_OK; // the writer takes no pictures among its tags
    }

private:
    // Borrowed, not owned: the bag has to outlive this adapter. OnPrepareOutput keeps both as
    // locals, with the bag declared first.
    media::IPropertyBag& m_bag;
};

// An empty folder stays empty. Adding a separator would turn a path relative to the current folder
// into one at the root.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

CProjectExport::CProjectExport(IFileDescProfileManager* profileManager, ExportSettings settings)
    : m_pProfileManager(profileManager), m_Settings(std::move(settings)) {
    // The default query of free disk space, a member that can be replaced. Convert passes the same
    // function to the driver, so the driver's watch and the repeated question in OnError measure
    // alike.
    freeSpace = [](const std::string& path, std::uint64_t& bytes) {
        return fsutil::GetDiskFreeBytesForPath(path, bytes);
    };
}

CProjectExport::~CProjectExport() {
    CloseAllFiles();
}

// Borrowed descriptors are not closed here, only dropped from the list. Clearing the list
// invalidates pointers obtained from CurrentSource and the source indexes kept in m_mapJobs.
void CProjectExport::CloseAllFiles() {
    for (ExportSource& source : m_Sources)
        if (source.desc && !source.borrowed)
            source.desc->CloseFile();
    m_Sources.clear();
}

// An index out of range gives a reference to a static empty string, so the returned reference is
// valid in that case too.
const std::string& CProjectExport::GetOutputName(std::size_t index) const {
    static const std::string kNone;
    return index < m_Sources.size() ? m_Sources[index].outputName : kNone;
}

void CProjectExport::SetOutputName(std::size_t index, std::string name) {
    if (index < m_Sources.size())
        m_Sources[index].outputName = std::move(name);
}

// Replaces the current sources by those for the project and returns how many opened. A given scene
// is exported alone; without one the join setting decides between one source for the whole project
// and one per enabled scene. The project is kept by pointer for the callbacks and must outlive the
// run.
std::size_t CProjectExport::ApplyFileEmulatorFile(project::CProject& project,
                                                  const project::CSceneSettings* scene,
                                                  const SourceFactory& factory) {
    CloseAllFiles();
    m_pProject = &project;
    m_Separate = scene != nullptr || !m_Settings.join;
    const xmp::ProjectMetaTags& meta = project.GetMetaTagsBlock();
    // An option set in the export settings wins over the project's own value, even when it is set
    // to false. The project only fills in what was left open.
    m_SaveMetadata = m_Settings.saveMetadata.value_or(project.Values().saveMeta != 0);
    m_XmpMode = m_Settings.xmpMode.value_or(meta.xmpExportMode);
    m_IncludeMarkers = m_Settings.includeMarkers.value_or(meta.includeMarkers);

    std::string folder = m_Settings.outputFolder;
    // An explicit output folder comes first, then the host's default video folder if the project
    // asks for it, then the project's own folder.
    if (folder.empty())
        folder = project.Values().useDefaultVideoFolder != 0
                     ? project::GetProjectHost().GetDefaultVideoFolder()
                     : project.GetVideoFolder();
    folder = WithSeparator(folder);

    auto add = [&](const project::CSceneSettings* sceneOfSource) {
        Ref<media::Object> source =
            factory ? factory(project, sceneOfSource) : Ref<media::Object>();
        // A scene without a media source is logged and skipped while the others continue.
        // Positions in m_Sources therefore need not match scene numbers.
        if (!source) {
            QC_LOG_ERROR("No media source for the scene \"%s\"",
                         sceneOfSource ? sceneOfSource->GetTitle().c_str() : "");
            return;
        }
        CFileDesc* raw = nullptr;
        CreateFileDesc(&raw, m_pProfileManager);
        ExportSource added;
        added.desc = TRef<CFileDesc>::Adopt(raw);
        added.scene = sceneOfSource;
        std::string sceneName;
        if (sceneOfSource)
            sceneName = sceneOfSource->GetTitle();
        const std::string title = sceneOfSource ? "Title: " + project.GetTitle() + " - " + sceneName
                                                : "Title: " + project.GetTitle();
        auto open = media::CreatePropertyBag();
        open->PutInt(media::keys::Operation, 0, 1);
        // A source counts only if it opened and has an output descriptor, since the code below and
        // Convert dereference m_pDstFileDesc without another test. On failure nothing has been
        // added to m_Sources yet.
        if (added.desc->OpenSource(open.Get(), title, 0, source.Get()) < 0 ||
            !added.desc->m_pDstFileDesc) {
            QC_LOG_ERROR("The project source \"%s\" does not open", title.c_str());
            return;
        }
        CDstFileDesc* dst = added.desc->m_pDstFileDesc.get();
        // The three objects the output carries, from the scene or, joined, from the project: the
        // tags only when metadata is saved.
        // A scene outside play mode holds none of its own: the project's, as play mode gives.
        auto document = [&](int index) {
            if (sceneOfSource && sceneOfSource->GetPlaybackDocument(index))
                return sceneOfSource->GetPlaybackDocument(index);
            return project.PlaybackDocument(index);
        };
        // Document 0 holds the tags, 1 the spherical data and 2 the stereo data. Only the tags
        // depend on the metadata setting; whether the other two are embedded is decided later, in
        // OnBeforeOpenOutput.
        added.tags = m_SaveMetadata ? document(0) : Ref<media::IPropertyBag>();
        added.spherical = Ref<media::Object>(document(1).Get());
        added.stereo = Ref<media::Object>(document(2).Get());
        added.desc->m_pTagsDocument = added.tags;
        if (CProfileFileDesc* profile = dst->GetProfileDesc()) {
            profile->m_pTagsDocument = added.tags;
            profile->m_pObject2 = added.stereo;
            profile->m_pSphericalDocument = document(1);
            profile->m_pStereoDocument = document(2);
        }
        dst->SetEditLists(sceneOfSource ? sceneOfSource->GetEditLists() : project.GetEditLists());
        if (media::IMediaSource* output = dst->GetJoinerSource())
            output->PutProperty("DefaultColorSpace",
                                media::Value(std::int32_t(kDefaultDecodeColorSpace)));
        // The profile manager's AddFile: with a manager the descriptor is not its own source yet.
        if (m_pProfileManager)
            dst->AddSource(added.desc.Get());
        // This is the planned name only. ChooseOutputFileName may still add a marker name or
        // counter, or move it to another folder, when the output is about to be written.
        added.outputName = MakeOutputFileName(
            folder, project.GetTitle(), sceneOfSource ? &sceneName : nullptr, m_Settings.extension);
        m_Sources.push_back(std::move(added));
    };
    // The cast gives null for an empty reference or an object of another type, and either then
    // counts as not enabled.
    auto enabled = [](const project::SceneRef& each) {
        auto* settings = dynamic_cast<const project::CSceneSettings*>(each.Get());
        return settings && settings->IsEnabled();
    };
    if (!m_Separate) {
        // A joined output of no enabled scene would play for no time: no source.
        if (std::any_of(project.GetScenes().begin(), project.GetScenes().end(), enabled))
            add(nullptr);
    } else if (scene) {
        // A scene asked for by name of the argument is exported whether or not it is enabled; the
        // filter applies only when the scenes are picked from the project.
        add(scene);
    } else {
        for (const project::SceneRef& each : project.GetScenes())
            if (enabled(each))
                add(dynamic_cast<const project::CSceneSettings*>(each.Get()));
    }
    // May be 0, in which case Convert refuses with a message of its own.
    return m_Sources.size();
}

// Runs the device command and then the format command of the project's stored preset. Returns
// false, with the project untouched and no command sent, when the stored word names no preset.
// Without a callback it still returns true for a known preset.
bool ApplyProjectExportPreset(project::CProjectSettings& project,
                              const std::function<void(int command)>& onCommand) {
    const auto word = std::uint32_t(project.Values().dstDevice);
    const std::optional<ExportPreset> preset = FindExportPreset(word);
    if (!preset)
        return false;
    // Read before the commands run, because they may change the flag.
    const bool modified = project.GetModifiedFlag();
    if (onCommand) {
        onCommand(preset->deviceCommand);
        onCommand(preset->formatCommand);
    }
    // The commands may have chosen another preset; the project keeps its own, and its modified
    // state is what it was.
    project.SetDevice(std::int32_t(word));
    // Comes after SetDevice so that a change of the flag made by that call is undone as well.
    project.SetModified(modified);
    return true;
}

// Fills the gaps of an output profile from the project and leaves values that are already set.
// Width and height are replaced as a pair: a profile of 0x720 in a 1920x1080 project becomes
// 1920x1080, not 1920x720, so the two sides always come from one place. A stream the profile does
// not have is skipped.
void CompleteOutputProfile(media::IPropertyBag& profile, const project::CProject& project) {
    if (auto video = media::Query<media::IVideoFormat>(
            media::StreamInfoFormat(profile, "VideoStreamInfo", 0))) {
        media::VideoFormatInfo info = video->GetInfo();
        if (info.width <= 0 || info.height <= 0) {
            info.width = project.GetWidth();
            info.height = project.GetHeight();
        }
        // Written as a negated comparison so that a NaN rate is replaced too, not only zero and
        // negative ones.
        if (!(info.frameRate > 0))
            info.frameRate = project.GetFrameRate();
        video->SetInfo(info);
    }
    if (auto audio = media::Query<media::IAudioFormat>(
            media::StreamInfoFormat(profile, "AudioStreamInfo", 0))) {
        media::AudioFormatInfo info = audio->GetInfo();
        if (info.sampleRate <= 0)
            info.sampleRate = project.GetFrequency();
        // The channel mask is rewritten only together with the channel count, because a mask has
        // to describe the number of channels beside it.
        if (info.channels <= 0) {
            info.channels = project.GetChannels();
            info.channelMask = media::DefaultChannelMask(info.channels);
        }
        audio->SetInfo(info);
    }
}

// Fills the same gaps from the formats of a source instead of the project. Video and audio are
// handled apart, and each needs both the profile's stream and a format to copy from; if one is
// null, that half of the profile stays as it was.
void CompleteOutputProfile(media::IPropertyBag& profile, media::Object* videoFormat,
                           media::Object* audioFormat) {
    auto sourceVideo = media::Query<media::IVideoFormat>(videoFormat);
    if (auto video = media::Query<media::IVideoFormat>(
            media::StreamInfoFormat(profile, "VideoStreamInfo", 0));
        video && sourceVideo) {
        media::VideoFormatInfo info = video->GetInfo();
        const media::VideoFormatInfo from = sourceVideo->GetInfo();
        if (info.width <= 0 || info.height <= 0) {
            info.width = from.width;
            info.height = from.height;
        }
        if (!(info.frameRate > 0))
            info.frameRate = from.frameRate;
        video->SetInfo(info);
    }
    auto sourceAudio = media::Query<media::IAudioFormat>(audioFormat);
    if (auto audio = media::Query<media::IAudioFormat>(
            media::StreamInfoFormat(profile, "AudioStreamInfo", 0));
        audio && sourceAudio) {
        media::AudioFormatInfo info = audio->GetInfo();
        const media::AudioFormatInfo from = sourceAudio->GetInfo();
        if (info.sampleRate <= 0)
            info.sampleRate = from.sampleRate;
        if (info.channels <= 0) {
            info.channels = from.channels;
            // The source's own channel layout is preferred. A mask of 0 carries no layout, so the
            // default for the channel count stands in.
            info.channelMask =
                from.channelMask ? from.channelMask : media::DefaultChannelMask(info.channels);
        }
        audio->SetInfo(info);
    }
}

// Lists the media files of the project that cannot be read, with a reason for each. It first
// checks library resources that have no open stream, then the placeholders. A project without a
// library or store gives an empty list. Paths are not compared with each other, so a file used by
// two resources can appear twice.
std::vector<UnreadableSource> FindUnreadableSources(const project::CProject& project) {
    std::vector<UnreadableSource> found;
    const auto library = project.GetResourceLibrary();
    CResourceLibrary* store = library ? library->GetResourceStore() : nullptr;
    if (!store)
        return found;
    // Only whether the file opens as a regular file is checked: the size is the reader's concern.
    const fsutil::FileCap anySize{UINT64_MAX, "source"};
    // Adds an entry only for a path that is refused. An empty path adds nothing, which the
    // placeholder loop below detects by the unchanged size of the list.
    auto check = [&](const std::string& path) {
        if (path.empty())
            return;
        const fsutil::FileResult usable = fsutil::CheckRegularFile(path, anySize);
        if (usable)
            return;
        std::string reason;
        switch (usable.refusal) {
        case fsutil::FileRefusal::kNotRegular:
            reason = "not a regular file";
            break;
        case fsutil::FileRefusal::kCannotOpen:
            // ENOTDIR means that a parent in the path is not a folder, so the file cannot be there
            // either and is reported as missing too. Other errors keep the system's own text.
            reason = usable.error == ENOENT || usable.error == ENOTDIR
                         ? "missing"
                         : std::strerror(usable.error);
            break;
        default:
            reason = "cannot be read";
            break;
        }
        found.push_back({path, reason});
    };
    for (const int type : {kResourceImage, kResourceAudio, kResourceVideo, kResourceAnimation}) {
        const std::uint64_t count = store->GetResourceCount(type);
        for (std::uint64_t i = 0; i < count; ++i) {
            const ResourceObjectRef resource = store->GetResourceAt(i, type);
            // A resource that already has its media stream is open, so its file needs no check.
            if (!resource || resource->m_MediaStream)
                continue;
            // An animation is a series of files. Each frame is checked by itself, so several bad
            // frames give several entries.
            if (type == kResourceAnimation) {
                for (const std::string& frame : resource->GetFramePaths())
                    check(frame);
                continue;
            }
            check(resource->m_strCachedFile);
        }
    }
    // Records whose medium did not open when the project was read are kept as placeholders.
    for (const ResourceObjectRef& kept : store->GetPlaceholders()) {
        // The range test relies on the four media types lying between kResourceImage and
        // kResourceAnimation in numeric order. A new type has to fit that order.
        if (!kept || kept->m_nObjectType < kResourceImage ||
            kept->m_nObjectType > kResourceAnimation)
            continue;
        // A placeholder is reported in any case. If its file passes the check or it has no path,
        // the list has not grown, and a general entry is added under its path or, failing that,
        // its name with ID.
        const std::size_t before = found.size();
        check(kept->m_strCachedFile);
        if (found.size() == before)
            found.push_back(
                {kept->m_strCachedFile.empty() ? kept->GetNameWithID() : kept->m_strCachedFile,
                 "cannot be opened"});
    }
    return found;
}

ConvertRunSettings MakeRunSettings(const ExportSettings& settings) {
    ConvertRunSettings run;
    // A limit of 0 is passed when splitting by size is off, so a size left over in the settings
    // has no effect.
    run.sizeLimitKiB = settings.splitBySize ? settings.sizeLimitKiB : 0;
    run.encode.useHardware = settings.useHardwareEncoder;
    run.encode.deinterlacing = settings.deinterlacingMode;
    return run;
}

// Runs the export of the sources opened before and returns 0, E_ABORT after a stop, or a failure
// code, with the text for the user in m_Failure. The driver reports back to this object while its
// Convert call is running, so the fields reset here are filled by the callbacks and read once that
// call returns.
HRESULT CProjectExport::Convert(media::IPropertyBag* profile, std::int32_t container) {
    // The state of an earlier run is cleared first. A leftover m_bError or m_Abort would make
    // QueryCancel stop the new run at once.
    m_bError = m_Abort = false;
    m_nErrorCode = m_nErrorSubcode = 0;
    m_WriterReason.clear();
    m_mapJobs.clear();
    m_Written.clear();
    m_SideFiles.clear();
    m_PendingSide.reset();
    m_Failure.clear();
    if (m_Sources.empty()) {
        m_Failure = "There is nothing to export: no scene of the project is enabled.";
        return E_FAIL;
    }
    auto job = media::Query<media::IJobList>(media::CreateJobList());
    if (!job) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(E_OUTOFMEMORY));
        m_Failure = GetConversionErrorMessage(0).text;
        return E_OUTOFMEMORY;
    }
    std::uint32_t options = 0;
    if (!m_Separate)
        options |= media::kDestinationJoin;
    if (m_Settings.splitByMarkers)
        options |= media::kDestinationSplitAtMarkers;
    const double frameRate = m_pProject ? m_pProject->GetFrameRate() : 0;
    for (std::size_t i = 0; i < m_Sources.size(); ++i) {
        ExportSource& source = m_Sources[i];
        CDstFileDesc* dst = source.desc->m_pDstFileDesc.get();
        dst->ApplyOutputSettings(1, false, true, true, profile, container);
        media::ISequence* encoder = dst->GetJoiner();
        // A source without an encoder is left out of the job list. If that happens to all of them,
        // the count below is 0 and the run ends with the setup message.
        if (!encoder)
            continue;
        Ref<media::Object> markers = dst->GetMarkers(m_Settings.splitByMarkers);
        if (m_pProject) {
            MarkerTarget target;
            target.collection = media::Query<media::IRangeList>(markers).Get();
            target.frameRate = frameRate;
            target.deletedZones = &dst->GetAppliedZones();
            target.options = {m_Settings.splitByMarkers, m_IncludeMarkers};
            // For separate outputs the source's scene is passed along with the project; a joined
            // output passes null, as it belongs to no single scene.
            AddProjectMarkers(target, *m_pProject, m_Separate ? source.scene : nullptr);
        }
        encoder->SetDestinationOptions(options);
        encoder->SetMarkers(markers.Get());
        std::int32_t index = -1;
        // The list assigns the item number, which need not equal i once a source has been skipped.
        // The map leads from that number back to the source, and CurrentSource depends on it.
        if (SUCCEEDED(job->AddItem(encoder, &index))) {
            source.jobIndex = index;
            m_mapJobs[index] = i;
        }
    }
    std::int32_t count = 0;
    if (FAILED(job->GetCount(&count)) || count <= 0) {
        m_Failure = GetConversionErrorMessage(kErrorSetup).text;
        return E_FAIL;
    }
    CFormatsConverterEx driver;
    driver.m_pOwner = this;
    Ref<media::IEncoderOptions> encoderOptions;
    if (SUCCEEDED(media::create(media::CLSID_MediaFile, encoderOptions)))
        driver.SetEncoderOptions(encoderOptions);
    driver.SetGlobalMediaConfig(media::Query<media::IPropertyBag>(GetGlobalMediaConfig()));
    driver.SetRunSettings(MakeRunSettings(m_Settings));
    driver.m_bStabilize = m_Settings.stabilize ? 1 : 0;
    // The disk of the outputs is watched with the export's own query (the one its questions use).
    if (freeSpace)
        driver.SetFreeSpaceQuery(freeSpace);
    // The pointer refers to a local object, so it is valid only while the driver runs. It is reset
    // straight afterwards, and the callbacks test it for null before use.
    m_pConverter = &driver;
    const HRESULT result = driver.Convert(job.Get());
    m_pConverter = nullptr;
    m_mapJobs.clear();
    // The used names are dropped with the run. Otherwise the next export would treat the names of
    // this one as taken.
    m_vecUsedOutputNames.clear();
    // A recorded error code fails the export even if the driver returned success; E_FAIL is then
    // returned in its place.
    if (m_nErrorCode != 0 || FAILED(result)) {
        QC_LOG_ERROR("Conversion failed: code = %d, subcode = %d, HRESULT = 0x%.8X", m_nErrorCode,
                     m_nErrorSubcode, unsigned(result));
        const ErrorMessage message = GetConversionErrorMessage(m_nErrorCode);
        m_Failure = *message.text ? message.text : message.key;
        // A reason that names the output or what the writer cannot do is more precise than the
        // message of the code, so it replaces that message.
        if (!m_WriterReason.empty())
            m_Failure = m_WriterReason + " The conversion was not completed!";
        return FAILED(result) ? result : E_FAIL;
    }
    QC_LOG_INFO("Conversion succeded: code = %d, subcode = %d, HRESULT = 0x%.8X", m_nErrorCode,
                m_nErrorSubcode, unsigned(result));
    if (m_Abort) {
        // Whoever stopped the run may have left a reason already, such as a refused folder or a
        // full disk. The general text is used only without one.
        if (m_Failure.empty())
            m_Failure = "The conversion was stopped.";
        return E_ABORT;
    }
    return 0;
}

// Finds the source the converter is working on. A joined export has a single source, so the first
// one is returned without asking the converter. For separate outputs the current item number is
// looked up in m_mapJobs. Null is returned outside a run or for an unknown item, and the pointer
// holds only as long as m_Sources is unchanged.
ExportSource* CProjectExport::CurrentSource() {
    if (!m_Separate)
        return m_Sources.empty() ? nullptr : &m_Sources.front();
    std::int32_t id = -1;
    if (!m_pConverter || FAILED(m_pConverter->GetCurrentItemId(&id)))
        return nullptr;
    auto found = m_mapJobs.find(id);
    return found == m_mapJobs.end() ? nullptr : &m_Sources[found->second];
}

// Sets the flag of the current callback and also m_Abort, so that later calls to QueryCancel
// repeat the stop. No error code is recorded, which is how Convert tells a stop from a failure.
void CProjectExport::Stop(StopFlag& stop) {
    stop = kStop;
    m_Abort = true;
}

// Only ever sets the flag. A stop that is already requested in it is not taken back.
HRESULT CProjectExport::QueryCancel(StopFlag& stop) {
    if (m_bError || m_Abort)
        stop = kStop;
    return 0;
}

HRESULT CProjectExport::QueryCancelItem(std::int32_t&, StopFlag& stop) {
    return QueryCancel(stop);
}

// The progress values are not used here; the call serves as one more point at which a pending stop
// or error reaches the driver.
HRESULT CProjectExport::OnProgress(double, double, double, double, std::int32_t, std::int32_t,
                                   std::int32_t&, StopFlag& stop) {
    return QueryCancel(stop);
}

// Gives an empty string when no converter is running, the query fails or there is no name yet.
// OnError uses that to leave the name out of its messages.
std::string CProjectExport::CurrentOutputName() const {
    std::optional<std::string> name;
    if (!m_pConverter || FAILED(m_pConverter->GetCurrentOutputFileName(name)) || !name)
        return {};
    return *name;
}

// Ends the bookkeeping of one output. The held side file is taken out before the test for a stop,
// so the side file of an unfinished output is discarded and cannot be saved along with a later
// one.
HRESULT CProjectExport::OnOutputClosed(StopFlag& stop) {
    std::optional<std::string> name;
    if (!m_pConverter || FAILED(m_pConverter->GetCurrentOutputFileName(name)) || !name ||
        name->empty())
        return 0;
    // The side file waits for its output: it is saved once the output has its name.
    std::optional<PendingSideFile> side = std::exchange(m_PendingSide, std::nullopt);
    if (stop != 0 || m_bError || m_Abort) {
        // The item failed or was stopped before its end: the writer dropped what it wrote, and
        // the file of the output's name (an earlier copy, or none) stays as it was.
        QC_LOG_INFO("The output %s was not finished; an earlier file of its name is kept",
                    name->c_str());
        return 0;
    }
    if (side)
        SaveSideFile(side->path, side->packet);
    // Only outputs that reached their end are listed; the unfinished ones returned above.
    m_Written.push_back(*name);
    return 0;
}

// Answers the converter's request for the path of the next output. The request is filled from the
// current source, the settings and the owner's question callbacks, and ChooseOutputFileName
// decides. Without a current source, fileName and stop are left as they came in.
HRESULT CProjectExport::GetSplitOutputFileName(const std::string& markerName,
                                               std::optional<std::string>& fileName,
                                               StopFlag& stop) {
    ExportSource* source = CurrentSource();
    if (!source)
        return 0;
    OutputNameRequest request;
    request.outputName = source->outputName;
    request.markerName = markerName;
    // An Instagram output is treated like a split one, so further files of the run are numbered
    // without asking.
    request.split = m_Settings.splitBySize || m_Settings.splitByMarkers ||
                    m_Settings.outputType == kOutputTypeInstagram;
    request.outputType = m_Settings.outputType;
    request.usedNames = &m_vecUsedOutputNames;
    request.askOverwrite = askOverwrite;
    request.askSavePath = askSavePath;
    request.askOtherFolder = askOtherFolder;
    OutputNameChoice choice = ChooseOutputFileName(request);
    // A path picked by the user becomes the planned name, so later files from this source are
    // named after it.
    if (choice.chosen)
        source->outputName = choice.path;
    if (choice.folderMoved) {
        std::string folder, name;
        // Only the folder of the planned name changes. If "/a/clip.mp4" was planned and
        // "/b/clip_1.mp4" was chosen, the plan becomes "/b/clip.mp4"; taking over the whole path
        // would carry the counter into the next name.
        fsutil::SplitPath(choice.path, &folder, &folder, nullptr, nullptr);
        fsutil::SplitPath(source->outputName, nullptr, nullptr, &name, &name);
        source->outputName = folder + name;
    }
    if (choice.stop) {
        Stop(stop);
        // The first reason is kept, as it is the one that led to the stop.
        if (m_Failure.empty())
            m_Failure = choice.folderRefused
                            ? choice.path + "\nYou don't have a permission to save files to "
                                            "this location."
                            : "Output file already exists: " + choice.path + " (not replaced).";
    }
    fileName = choice.path;
    return 0;
}

// Adjusts the options an output is opened with. The three keys are removed first, so values
// already in the bag cannot survive when embedding is off or the source has no such data. Each
// document is then put back only if its setting is on and the source holds it.
HRESULT CProjectExport::OnBeforeOpenOutput(media::IPropertyBag* open, std::int32_t, std::int32_t,
                                           StopFlag&) {
    if (!open || !m_pConverter)
        return 0;
    for (const char* name : {"FStrict", "SphericalMapping", "Stereo3D"})
        open->Remove(name, -1);
    if (!m_Settings.embed360 && !m_Settings.embed3D)
        return 0;
    ExportSource* source = CurrentSource();
    if (!source)
        return 0;
    // Set as soon as one of the two embed settings is on and the source is known, even if the
    // source turns out to have neither document.
    open->PutInt(media::keys::FStrict, 0, -1);
    if (m_Settings.embed360 && source->spherical)
        open->Put(media::keys::SphericalMapping, 0, media::Value(source->spherical));
    if (m_Settings.embed3D && source->stereo)
        open->Put(media::keys::Stereo3D, 0, media::Value(source->stereo));
    return 0;
}

// The project's title and description serve as the defaults. Without a project both are reset, so
// the caller sees no value instead of an old one.
HRESULT CProjectExport::GetDefaultChapterInfo(std::optional<std::string>& name,
                                              std::optional<std::string>& description) {
    if (m_pProject) {
        name = m_pProject->GetMetaTagsBlock().title;
        description = m_pProject->GetMetaTagsBlock().description;
    } else {
        name.reset();
        description.reset();
    }
    return 0;
}

// Handles an error report in one of three ways. Low disk space is a question, and the run goes on
// unless the user chooses to stop. Codes 1 to 7 end the run and may add a reason to the message.
// Other codes pass without effect here.
HRESULT CProjectExport::OnError(std::int32_t code, HRESULT result, StopFlag& stop) {
    if (code == kErrorLowSpace) {
        // For this code the result argument carries the free space in MiB, not an HRESULT.
        std::int64_t freeMiB = result;
        for (;;) {
            // True from the callback means stop. Without a callback the run continues as if the
            // user had declined.
            if (askDiskFull && askDiskFull(freeMiB)) {
                Stop(stop);
                m_Failure = GetConversionErrorMessage(kErrorLowSpace).text;
                if (const std::string output = CurrentOutputName(); !output.empty())
                    m_Failure = output + ": " + m_Failure;
                break;
            }
            // Above the limit one question is enough. At 5 MiB or less the loop measures again and
            // repeats the question while the disk stays full.
            if (freeMiB > kDiskFullMiB)
                break;
            // Still at the edge: ask again while the output's disk stays full. The disk is the
            // output's folder's: the output has no file of its name until the writer ends it.
            std::optional<std::string> name;
            std::uint64_t bytes = 0;
            if (!m_pConverter || FAILED(m_pConverter->GetCurrentOutputFileName(name)) || !name ||
                !freeSpace)
                break;
            std::filesystem::path folder = std::filesystem::path(*name).parent_path();
            if (folder.empty())
                folder = ".";
            // A failed measurement also ends the questions and lets the run continue, so an
            // unreadable disk state cannot keep the user in the loop.
            if (!freeSpace(folder.string(), bytes) || bytes >= kDiskFullBytes)
                break;
            // The shift turns bytes into whole MiB, rounding down: 5242879 bytes, one below the
            // limit, give 4. From here on the value is at most 4, so only the measurement, the
            // callback or a missing name ends the loop.
            freeMiB = std::int64_t(bytes >> 20);
        }
    } else if (code >= 1 && code <= 7) {
        m_bError = true;
        stop = kStop;
        // An output the writer cannot make as asked: the reason goes into the message.
        media::Ref<media::Object> item;
        // A full disk is named with the output it stopped.
        if (const std::string output = CurrentOutputName();
            media::IsDiskFull(result) && m_WriterReason.empty() && !output.empty())
            m_WriterReason = output + ": no space left on the disk.";
        // A setup or open error leads to asking what the writer cannot do with the current item,
        // unless a reason is already known. The full disk tested above therefore takes precedence.
        if ((code == kErrorSetup || code == kErrorOpen) && m_WriterReason.empty() && m_pConverter &&
            SUCCEEDED(m_pConverter->GetCurrentItem(item)))
            m_WriterReason = UnwritableOutputReason(item.Get());
    }
    // Only the first fatal error is recorded. Errors that follow from it do not overwrite the code
    // that Convert reports.
    if (m_bError && m_nErrorCode == 0) {
        m_nErrorCode = code;
        m_nErrorSubcode = result;
    }
    return 0;
}

// Builds the metadata record in two layers: first the project's values, then the source's tags on
// top. Null tags leave the project's values alone.
xmp::ProjectMetaTags CProjectExport::MakeMetaRecord(const media::IPropertyBag* tags) const {
    xmp::ProjectMetaTags record;
    if (m_pProject)
        m_pProject->GetMetaTags(record);
    if (!tags)
        return record;
    struct Field {
        const char* name;
        std::string xmp::ProjectMetaTags::*member;
    };
    static constexpr Field kFields[] = {
        {"Title", &xmp::ProjectMetaTags::title},
        {"Artist", &xmp::ProjectMetaTags::author},
        {"Publisher", &xmp::ProjectMetaTags::publisher},
        {"Copyright", &xmp::ProjectMetaTags::copyright},
        {"Comment", &xmp::ProjectMetaTags::description},
        {"Keywords", &xmp::ProjectMetaTags::keywords},
    };
    for (const Field& field : kFields) {
        std::string value;
        // A tag that can be read replaces the project's value even if it is empty, while a tag
        // that is absent keeps it. The date below is stricter: it must be non-empty and parse, or
        // the project's date stays.
        if (SUCCEEDED(tags->ReadString(field.name, 0, value)))
            record.*field.member = value;
    }
    std::string date;
    if (SUCCEEDED(tags->ReadString("Date", 0, date)) && !date.empty()) {
        if (auto parsed = ParseTagDate(date)) {
            // The parsed text has fixed two-digit month and day, so it can be cut by position:
            // from "12/17/2026", characters 6 to 9, 0 to 1 and 3 to 4 give "2026-12-17".
            record.dateText = *parsed;
            // "%m/%d/%Y" -> "%Y-%m-%d"
            record.date =
                parsed->substr(6, 4) + "-" + parsed->substr(0, 2) + "-" + parsed->substr(3, 2);
        }
    }
    return record;
}

// Replaces the extension of the output by ".xmp", so "/a/clip.mp4" gives "/a/clip.xmp". Without an
// extension ".xmp" is appended.
std::string CProjectExport::SideFileName(const std::string& output) {
    const std::size_t slash = output.rfind('/');
    const std::size_t dot = output.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/clip" must become "/a.b/clip.xmp" and
    // not "/a.xmp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return output + ".xmp";
    return output.substr(0, dot) + ".xmp";
}

// Decides whether the side file may be written and holds it in m_PendingSide; nothing reaches the
// disk here. The question is asked now, while the output is being prepared, and OnOutputClosed
// does the saving. Files this run wrote itself are replaced without a question.
void CProjectExport::WriteSideFile(const std::string& path, const std::string& packet) {
    const bool ours = std::find(m_SideFiles.begin(), m_SideFiles.end(), path) != m_SideFiles.end();
    std::error_code ec;
    if (!ours && std::filesystem::exists(path, ec)) {
        // Without a callback an existing file is kept, and the output is still exported, only
        // without its side file.
        if (!askOverwrite || askOverwrite(path) != OverwriteAnswer::Yes) {
            QC_LOG_WARNING("The side file %s exists and is kept", path.c_str());
            return;
        }
    }
    m_PendingSide = PendingSideFile{path, packet};
}

// A failure is logged and does not fail the export. The path is recorded only after a successful
// save, since WriteSideFile takes the paths in m_SideFiles as its own to replace.
void CProjectExport::SaveSideFile(const std::string& path, const std::string& packet) {
    // Through the program's save: a failed write leaves an old file whole and no temporary file,
    // a link is followed and kept, a device or folder of that name is never written.
    if (const fsutil::FileResult saved = fsutil::SaveFileAtomically(path, packet); !saved) {
        QC_LOG_ERROR("The side file %s cannot be written: %s", path.c_str(), saved.message.c_str());
        return;
    }
    if (std::find(m_SideFiles.begin(), m_SideFiles.end(), path) == m_SideFiles.end())
        m_SideFiles.push_back(path);
}

// Prepares the metadata of an output before it is written. The record joins project, source tags,
// stream values and chapters; from it come the tags for the writer, the side file or both,
// depending on m_XmpMode.
HRESULT CProjectExport::OnPrepareOutput(media::Object* writerObject, media::IPropertyBag*,
                                        media::Object*, std::string& fileName,
                                        std::vector<CMarkerRecord>& chapters) {
    auto writer = media::Query<media::IMediaWriter>(writerObject);
    if (!m_SaveMetadata) {
        // With metadata off the writer gets an empty bag, which replaces tags it may already hold.
        // Simply returning would leave those in place.
        if (writer)
            writer->SetTags(media::CreatePropertyBag().Get());
        return 0;
    }
    // The comparison relies on XmpIntoOutput being the lowest and XmpBoth the highest valid mode.
    // For a value outside that range the writer's tags are not touched.
    if (m_XmpMode < xmp::XmpIntoOutput || m_XmpMode > xmp::XmpBoth)
        return 0;
    ExportSource* source = CurrentSource();
    xmp::ProjectMetaTags record = MakeMetaRecord(source ? source->tags.Get() : nullptr);
    // A DVD output is a folder, so there is no file extension to take a MIME type from.
    if (m_Settings.outputType != kOutputTypeDvd) {
        std::string extension;
        fsutil::SplitPath(fileName, nullptr, nullptr, nullptr, &extension);
        record.format = MimeTypeOfExtension(extension);
    }
    if (source && source->desc) {
        // The source's media information is the fallback. If the output has a profile descriptor,
        // its information is used, because the record describes the file being written.
        const TMediaInfo* info = &source->desc->m_MediaInfo;
        if (CDstFileDesc* dst = source->desc->m_pDstFileDesc.get(); dst && dst->GetProfileDesc())
            info = &dst->GetProfileDesc()->m_MediaInfo;
        if (!info->VideoStreams.empty()) {
            const auto& v = info->VideoStreams.front();
            record.width = v.Width;
            record.height = v.Height;
            record.frameRate = v.FrameRate;
        }
        if (!info->AudioStreams.empty()) {
            record.sampleRate = std::uint32_t(info->AudioStreams.front().SampleRate);
            record.channels = info->AudioStreams.front().Channels;
        }
    }
    record.filePath = fileName;
    std::vector<xmp::MediaMarker> markers;
    markers.reserve(chapters.size());
    for (const CMarkerRecord& chapter : chapters) {
        xmp::MediaMarker marker;
        // Chapter times are in milliseconds and markers in seconds. Dividing by 1000.0 keeps the
        // fraction, so 1500 becomes 1.5.
        marker.start = chapter.start / 1000.0;
        marker.end = chapter.end / 1000.0;
        marker.name = chapter.name;
        marker.comment = chapter.comment;
        marker.hasColor = chapter.hasColor != 0;
        marker.color = chapter.color;
        markers.push_back(std::move(marker));
    }
    const std::string packet = xmp::CXMPHelper::CreateXMP(record, markers.data(), markers.size());
    // An empty packet ends the work here, so neither the tags nor the side file are set.
    if (packet.empty())
        return 0;
    if (m_XmpMode == xmp::XmpIntoOutput || m_XmpMode == xmp::XmpBoth) {
        auto tags = media::CreatePropertyBag();
        CTagsDocument document(*tags);
        record.ApplyTagsToOutput(&document);
        if (writer)
            writer->SetTags(tags.Get());
    }
    // XmpBoth passes this test and the one above, so such an output gets tags and a side file.
    if (m_XmpMode == xmp::XmpSideFile || m_XmpMode == xmp::XmpBoth)
        WriteSideFile(SideFileName(fileName), packet);
    return 0;
}

} // namespace qc::exporting
