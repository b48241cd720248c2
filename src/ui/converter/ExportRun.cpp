#include "ui/converter/ExportRun.h"

#include <chrono>
#include <filesystem>

#include "base/fsutil/Paths.h"
#include "media/export/ExportTables.h"
#include "media/export/ProjectRun.h"
#include "media/projectplayback/ProjectPlayback.h"
#include "model/project/SceneSettings.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/Tables.h"
#include "platform/media/sequence/SequenceObjects.h"
#include "platform/win/Log.h"

namespace qc::ui {

namespace {

// The manager as the run's sources see it: its choices, with the run's adjusted copy of the
// current profile while one is set.
class CRunProfiles final : public IFileDescProfileManager {
public:
    explicit CRunProfiles(profiles::CProfileManager& manager) : m_Manager(manager) {}
    std::uint64_t GetDefaultColorSpace() const override { return m_Manager.GetDefaultColorSpace(); }
    media::Ref<media::IPropertyBag> GetSelectedProfile() const override {
        return m_Profile ? m_Profile : m_Manager.GetSelectedProfile();
    }
    std::int32_t GetOutputFormatType() const override { return m_Manager.GetOutputFormatType(); }
    std::int32_t GetFormatContainer(std::int32_t type) const override {
        return m_Manager.GetFormatContainer(type);
    }
    std::int32_t GetRateControl(media::Object* format, std::int64_t* maxBitrate,
                                std::int64_t* targetSizeKB) const override {
        return m_Manager.GetRateControl(format, maxBitrate, targetSizeKB);
    }
    void SetRunProfile(media::Ref<media::IPropertyBag> profile) { m_Profile = std::move(profile); }

private:
    profiles::CProfileManager& m_Manager;
    media::Ref<media::IPropertyBag> m_Profile;
};

// Files: the first file's frame and sound where the profile leaves them open. A file without
// sound still gets a (silent) sound track of a usual format where the profile leaves it open: an
// output stream of no rate or channels cannot be written.
void CompleteFromFirstFile(media::IPropertyBag& profile, CFileDesc* first) {
    if (!first || !first->m_pMediaFile)
        return;
    media::Ref<media::Object> video, audio;
    first->m_pMediaFile->GetVideoFormat(0, video);
    first->m_pMediaFile->GetAudioFormat(0, audio);
    exporting::CompleteOutputProfile(profile, video.Get(), audio.Get());
    if (auto track = media::Query<media::IAudioFormat>(
            media::StreamInfoFormat(profile, "AudioStreamInfo", 0))) {
        media::AudioFormatInfo info = track->GetInfo();
        if (info.sampleRate <= 0)
            info.sampleRate = 48000;
        if (info.channels <= 0) {
            info.channels = 2;
            info.channelMask = media::DefaultChannelMask(2);
        }
        track->SetInfo(info);
    }
}

} // namespace

CExportRun::CExportRun() = default;
CExportRun::~CExportRun() {
    Detach();
}

std::size_t CExportRun::Attach(project::CProject& project, const project::CSceneSettings* scene,
                               profiles::CProfileManager& manager) {
    Detach();
    m_pProject = &project;
    m_pScene = scene;
    m_pManager = &manager;
    m_pRunProfiles = std::make_unique<CRunProfiles>(manager);
    // The outputs are named with the extension of the chosen format's container.
    exporting::ExportSettings settings = m_Choices;
    if (const media::ContainerEntry* entry =
            media::FindContainerByCode(manager.GetFormatContainer(manager.GetOutputFormatType()));
        entry && *entry->extension)
        settings.extension = std::string(".") + entry->extension;
    m_pList = std::make_unique<exporting::CProjectExport>(m_pRunProfiles.get(), settings);
    m_pList->ApplyFileEmulatorFile(project, scene, CreateProjectExportSource);
    ShareSources(*m_pList);
    m_AttachedNames.clear();
    for (std::size_t i = 0; i < m_pList->GetSources().size(); ++i)
        m_AttachedNames.push_back(m_pList->GetOutputName(i));
    for (const exporting::ExportSource& source : m_pList->GetSources()) {
        ExportRow row;
        row.path = source.desc ? source.desc->m_FileName : std::string();
        if (source.desc)
            row.tracks = source.desc->m_nVideoStreams + source.desc->m_nAudioStreams;
        row.scene = source.scene;
        m_Rows.push_back(row);
    }
    m_State = {};
    return m_Rows.size();
}

void CExportRun::ShareSources(const exporting::CProjectExport& list) {
    // The manager's file list holds the sources too: the panel shows them and their outputs.
    m_pManager->CloseAllFiles(false);
    for (const exporting::ExportSource& source : list.GetSources())
        if (source.desc) {
            source.desc->AddRef();
            m_pManager->AddFile(source.desc.Get());
        }
    // The path control shows the export's output names (folder as the project or the settings
    // say), not the source titles.
    m_pManager->SetSeparateOutputs(list.IsSeparate());
    for (std::size_t i = 0; i < list.GetSources().size(); ++i)
        m_pManager->SetOutputPath(std::int32_t(i), list.GetOutputName(i));
    if (m_pManager->GetFileCount() > 0)
        m_pManager->SelectFile(0);
}

void CExportRun::Detach() {
    if (m_pManager)
        m_pManager->CloseAllFiles(false);
    if (m_pList)
        m_pList->CloseAllFiles();
    m_pList.reset();
    m_pRunProfiles.reset();
    m_Rows.clear();
    m_pProject = nullptr;
    m_pScene = nullptr;
    m_pManager = nullptr;
}

CExportRun::OpenFrame CExportRun::GetOpenFrame() const {
    OpenFrame open;
    if (!m_pManager)
        return open;
    media::Ref<media::IPropertyBag> profile = m_pManager->GetProfile(-1);
    if (!profile)
        return open;
    if (auto video = media::Query<media::IVideoFormat>(
            media::StreamInfoFormat(*profile, media::keys::VideoStreamInfo, 0))) {
        const media::VideoFormatInfo info = video->GetInfo();
        open.size = info.width <= 0 || info.height <= 0;
        open.rate = !(info.frameRate > 0);
    }
    return open;
}

bool CExportRun::LeavesFrameOpen() const {
    return GetOpenFrame().size;
}

bool CExportRun::WriteOutputFolderBack() {
    if (!m_pProject || !m_pManager || m_AttachedNames.empty() || m_pManager->GetFileCount() == 0)
        return false;
    const std::string path = m_pManager->GetOutputPath(0);
    if (path.empty() || path == m_AttachedNames[0])
        return false;
    std::string folder;
    fsutil::SplitPath(path, &folder, &folder, nullptr, nullptr);
    project::CProjectSettings& settings = *m_pProject;
    if (folder.empty() ||
        (settings.Values().useDefaultVideoFolder == 0 && folder == settings.GetVideoFolder()))
        return false;
    // Marks the project modified and stops it using the default folder.
    settings.SetVideoFolder(folder);
    return true;
}

void CExportRun::SetChecked(std::size_t row, bool checked) {
    if (row < m_Rows.size())
        m_Rows[row].checked = checked;
}

std::string CExportRun::GetOutputName(std::size_t row) const {
    if (m_pProject && m_pManager && m_pManager->IsSeparateOutputs() &&
        row < std::size_t(m_pManager->GetFileCount()))
        return m_pManager->GetOutputPath(std::int32_t(row));
    return m_pList && row < m_pList->GetSources().size() ? m_pList->GetOutputName(row)
                                                         : std::string();
}

void CExportRun::FollowOutputFolder(const std::string& path) {
    if (!m_pProject || !m_pManager || !m_pManager->IsSeparateOutputs())
        return;
    std::string folder;
    fsutil::SplitPath(path, &folder, &folder, nullptr, nullptr);
    if (folder.empty())
        return;
    const std::int32_t selected = m_pManager->m_nSelectedFile;
    for (std::int32_t i = 0; i < m_pManager->GetFileCount(); ++i) {
        if (i == selected)
            continue;
        std::string name, extension;
        fsutil::SplitPath(m_pManager->GetOutputPath(i), nullptr, nullptr, &name, &extension);
        m_pManager->SetOutputPath(i, folder + name + extension);
    }
}

media::Ref<media::Object> CExportRun::GetLastVideoFrame() const {
    return m_pJob ? m_pJob->GetLastVideoFrame() : media::Ref<media::Object>();
}

void CExportRun::RequestStop() {
    m_bStop = true;
    if (m_pJob)
        m_pJob->RequestStop();
}

void CExportRun::SetPaused(bool paused) {
    if (m_pJob)
        m_pJob->SetPaused(paused);
    else
        m_State.paused = paused;
}

HRESULT CExportRun::RunFiles(profiles::CProfileManager& manager,
                             exporting::ExportJobEvents events) {
    if (m_pProject || m_pJob)
        return E_FAIL;
    m_pManager = &manager;
    m_pRunProfiles = std::make_unique<CRunProfiles>(manager);
    m_State = {};
    m_bStop = false;
    if (manager.GetFileCount() == 0) {
        m_State.finished = true;
        m_State.result = S_FALSE;
        return S_FALSE;
    }
    const HRESULT result = Execute(false, std::move(events));
    // The list and its files stay the window's; the next run makes its own view of them.
    m_pRunProfiles.reset();
    m_pManager = nullptr;
    return result;
}

HRESULT CExportRun::Run(bool all, exporting::ExportJobEvents events) {
    if (!m_pProject || !m_pManager || m_pJob)
        return E_FAIL;
    std::vector<bool> chosen;
    bool any = false;
    for (const ExportRow& row : m_Rows) {
        chosen.push_back(all || row.checked);
        any = any || chosen.back();
    }
    m_State = {};
    m_bStop = false;
    if (!any) {
        m_State.finished = true;
        m_State.result = S_FALSE;
        return S_FALSE;
    }
    m_Chosen = std::move(chosen);
    return Execute(true, std::move(events));
}

HRESULT CExportRun::Execute(bool project, exporting::ExportJobEvents events) {
    // A profile holding no frame size or rate ("original size and rate") leaves them to the
    // project or each file; a profile with fixed values keeps them.
    media::Ref<media::IPropertyBag> profile = m_pManager->MakeRunProfile(-1, false);
    const std::int32_t container =
        profile ? profile->GetInt(media::keys::ContainerType, 0, 0) : std::int32_t(0);
    const media::ContainerEntry* entry = media::FindContainerByCode(container);
    if (!profile || !entry || !*entry->extension) {
        m_State.firstError = profile ? "the profile names no known container" : "no output profile";
        m_State.finished = true;
        return m_State.result = E_FAIL;
    }
    // (A project's export completes the profile from the project as it opens its sources.)
    if (!project)
        CompleteFromFirstFile(*profile, m_pManager->GetFile(0));
    static_cast<CRunProfiles*>(m_pRunProfiles.get())->SetRunProfile(profile);
    exporting::ExportSettings settings = m_Choices;
    settings.extension = std::string(".") + entry->extension;
    settings.outputType = m_pManager->GetOutputFormatType();
    exporting::ExportJobSources sources = MakeSources(project);
    // The attached sources go: the run opens its own, which the list shows after it.
    if (project && m_pList)
        m_pList->CloseAllFiles();
    // The list goes on showing the sources the run opened.
    events.sourcesOpened =
        [this, opened = std::move(events.sourcesOpened)](exporting::CProjectExport& run) {
            ShareSources(run);
            if (opened)
                opened(run);
        };
    m_pJob = std::make_unique<exporting::CExportJob>(m_pRunProfiles.get(), std::move(settings),
                                                     std::move(events), m_Clock);
    const HRESULT result = m_pJob->Run(*profile, container, std::move(sources));
    m_State = m_pJob->State();
    if (project && m_pList)
        m_pList->Sources() = m_pJob->TakeSources();
    m_pJob.reset();
    static_cast<CRunProfiles*>(m_pRunProfiles.get())->SetRunProfile({});
    return result;
}

exporting::ExportJobSources CExportRun::MakeSources(bool project) {
    exporting::ExportJobSources sources;
    if (project) {
        sources.project = m_pProject;
        sources.scene = m_pScene;
        sources.factory = CreateProjectExportSource;
        sources.chosen = std::move(m_Chosen);
        // The output paths the user gave (path box, Change name) stand over the generated ones.
        for (std::size_t i = 0; i < m_AttachedNames.size(); ++i) {
            const std::string path = m_pManager->GetOutputPath(std::int32_t(i));
            sources.outputPaths.push_back(path != m_AttachedNames[i] ? path : std::string());
        }
        return sources;
    }
    // The manager's files, each to its own output, or all of them joined into one.
    m_pManager->ApplyOutputSettings(true);
    CFileDesc* joined = m_pManager->IsSeparateOutputs() ? nullptr : m_pManager->m_pJoinedFile;
    auto add = [&](CFileDesc* file, std::int32_t output) {
        exporting::ExportSource source;
        file->AddRef();
        source.desc = TRef<CFileDesc>::Adopt(file);
        source.borrowed = true;
        source.outputName = m_pManager->GetOutputPath(output);
        sources.files.push_back(std::move(source));
    };
    if (joined && joined->m_pDstFileDesc)
        add(joined, -1);
    for (std::int32_t i = 0; !joined && i < m_pManager->GetFileCount(); ++i)
        if (CFileDesc* file = m_pManager->GetFile(i); file && file->m_pDstFileDesc)
            add(file, i);
    return sources;
}

} // namespace qc::ui
