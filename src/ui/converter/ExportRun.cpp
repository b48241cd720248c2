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

} // namespace

void CExportRun::ComputeFigures(ExportRunState& s, std::chrono::nanoseconds elapsed,
                                double frameRate) {
    using namespace std::chrono;
    const std::int64_t ms = duration_cast<milliseconds>(elapsed).count();
    s.elapsedSeconds = double(ms) / 1000.0;
    // Before 31 s the figures say nothing yet.
    if (elapsed <= nanoseconds(30'999'999'999)) {
        s.speedFps = s.remainingSeconds = -1;
        return;
    }
    const double total = std::min(s.total > 0 ? s.done * 100.0 / s.total + 0.05 : 0.0, 100.0);
    const int percent = int(total);
    s.remainingSeconds = percent > 0 ? double((100 - percent) * ms / percent) / 1000.0 : -1;
    // done is in milliseconds like the elapsed time: frames per second.
    s.speedFps = ms > 0 ? frameRate * s.done / double(ms) : -1;
}

// The export core with the window's progress, pause and stop.
class CExportRun::CRun final : public exporting::CProjectExport {
public:
    CRun(IFileDescProfileManager* manager, exporting::ExportSettings settings, CExportRun& owner)
        : CProjectExport(manager, std::move(settings)), m_Owner(owner) {}

    using nanoseconds = std::chrono::nanoseconds;
    std::chrono::steady_clock::time_point Now() const { return m_Owner.Now(); }
    // Time left out of the elapsed time: pauses, prompts, opening and finishing outputs.
    void BeginPhase() { m_PhaseStart = Now(); }
    void EndPhase() {
        if (m_PhaseStart) {
            m_Paused += Now() - *m_PhaseStart;
            m_PhaseStart.reset();
        }
    }
    HRESULT GetSplitOutputFileName(const std::string& markerName,
                                   std::optional<std::string>& fileName, StopFlag& stop) override {
        const auto start = Now();
        const HRESULT hr = CProjectExport::GetSplitOutputFileName(markerName, fileName, stop);
        m_Paused += Now() - start;
        return hr;
    }
    HRESULT OnBeforeOpenOutput(media::IPropertyBag* open, std::int32_t pass, std::int32_t outputs,
                               StopFlag& stop) override {
        BeginPhase();
        return CProjectExport::OnBeforeOpenOutput(open, pass, outputs, stop);
    }
    HRESULT OnAfterOpenOutput(std::int32_t pass, std::int32_t outputs, StopFlag& stop) override {
        EndPhase();
        return CProjectExport::OnAfterOpenOutput(pass, outputs, stop);
    }
    HRESULT OnBeforeCloseOutput(StopFlag& stop) override {
        BeginPhase();
        // An output short enough to close before any progress report is still the first file.
        if (m_Owner.m_State.file == 0)
            m_Owner.m_State.file = 1;
        if (m_Owner.finishingBegins) {
            exporting::ExportSource* source = Current();
            m_Owner.finishingBegins(source ? source->outputName : std::string());
        }
        return CProjectExport::OnBeforeCloseOutput(stop);
    }
    HRESULT QueryCancel(StopFlag& stop) override {
        const HRESULT hr = CProjectExport::QueryCancel(stop);
        NoteCurrent();
        return hr;
    }
    // The source being converted and its row (a joined output: the source the joiner reads).
    void NoteCurrent() {
        ExportRunState& s = m_Owner.m_State;
        if (exporting::ExportSource* source = Current()) {
            s.currentName = source->desc ? source->desc->m_FileName : std::string();
            const CDstFileDesc* dst = source->desc ? source->desc->m_pDstFileDesc.get() : nullptr;
            if (dst && dst->GetSources().size() > 1) {
                // A joined output: the source the joiner reads now.
                const int at = dst->GetCurrentSourceIndex();
                if (at >= 0) {
                    s.currentInput = at;
                    if (const CFileDesc* in = dst->GetSources()[std::size_t(at)])
                        s.currentName = in->m_FileName;
                }
            } else {
                s.currentInput = std::max(s.file, 1) - 1;
            }
        }
    }
    exporting::ExportSource* Current() {
        // The source of the file the run is on (outputs closed so far).
        auto& sources = Sources();
        const std::size_t at = std::size_t(std::max(m_Owner.m_State.file, 1) - 1);
        return at < sources.size() ? &sources[at] : nullptr;
    }

    HRESULT OnProgress(double itemPosition, double done, double itemDuration, double total,
                       std::int32_t reserved1, std::int32_t reserved2, std::int32_t& request,
                       StopFlag& stop) override {
        ExportRunState& s = m_Owner.m_State;
        ++s.reports;
        s.itemPosition = itemPosition;
        s.itemDuration = itemDuration;
        s.done = done;
        s.total = total;
        s.filePercent = itemDuration > 0 ? std::min(100.0 * itemPosition / itemDuration, 100.0) : 0;
        s.totalPercent = total > 0 ? std::min(100.0 * done / total, 100.0) : 0;
        if (s.file == 0)
            s.file = 1;
        ComputeFigures(s, Now() - m_Start - m_Paused, m_FrameRate);
        NoteCurrent();
        if (m_Owner.m_Progress)
            m_Owner.m_Progress(s);
        // The page file: at most once a second; a No stops the run with code 9.
        if (m_Owner.checkPageFile && Now() - m_LastPageFileCheck >= std::chrono::seconds(1)) {
            m_LastPageFileCheck = Now();
            if (!m_Owner.checkPageFile()) {
                m_Owner.m_bStop = true;
                if (s.errorCode == 0)
                    s.errorCode = exporting::kErrorLowPageFile;
            }
        }
        if (m_Owner.pump)
            m_Owner.pump(false);
        if (!m_Owner.m_bStop && s.paused) {
            const auto start = Now();
            while (s.paused && !m_Owner.m_bStop && m_Owner.pump)
                m_Owner.pump(true);
            s.paused = false;
            m_Paused += Now() - start;
        }
        if (m_Owner.m_bStop) {
            stop = kStop;
            return 0;
        }
        return CProjectExport::OnProgress(itemPosition, done, itemDuration, total, reserved1,
                                          reserved2, request, stop);
    }
    HRESULT OnPrepareOutput(media::Object* writer, media::IPropertyBag* destination,
                            media::Object* extra, std::string& fileName,
                            std::vector<CMarkerRecord>& chapters) override {
        const HRESULT hr =
            CProjectExport::OnPrepareOutput(writer, destination, extra, fileName, chapters);
        // The tags the upload tool is given with this output: the output's metadata record (the
        // project's, completed from the source's tags document); a missing value stays empty.
        const exporting::ExportSource* source = Current();
        const xmp::ProjectMetaTags record = MakeMetaRecord(source ? source->tags.Get() : nullptr);
        m_Pending = {record.title, record.description, record.keywords};
        return hr;
    }
    HRESULT OnOutputClosed(StopFlag& stop) override {
        const std::size_t before = GetWrittenFiles().size();
        const HRESULT hr = CProjectExport::OnOutputClosed(stop);
        if (GetWrittenFiles().size() > before)
            m_Owner.m_State.writtenTags.push_back(m_Pending);
        if (m_Owner.finishingEnds)
            m_Owner.finishingEnds();
        EndPhase();
        ExportRunState& s = m_Owner.m_State;
        if (s.file < s.fileCount)
            ++s.file;
        return hr;
    }

    std::chrono::steady_clock::time_point m_Start{}; // set when the run starts
    std::chrono::steady_clock::time_point m_LastPageFileCheck{};
    nanoseconds m_Paused{0};
    std::optional<std::chrono::steady_clock::time_point> m_PhaseStart;
    double m_FrameRate = 25;

private:
    CExportRun& m_Owner;
    OutputTags m_Pending; // the output being written
};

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
    m_pRun = std::make_unique<CRun>(m_pRunProfiles.get(), settings, *this);
    m_pRun->ApplyFileEmulatorFile(project, scene, CreateProjectExportSource);
    ShareSources();
    m_AttachedNames.clear();
    for (std::size_t i = 0; i < m_pRun->GetSources().size(); ++i)
        m_AttachedNames.push_back(m_pRun->GetOutputName(i));
    for (const exporting::ExportSource& source : m_pRun->GetSources()) {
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

void CExportRun::ShareSources() {
    // The manager's file list holds the sources too: the panel shows them and their outputs.
    m_pManager->CloseAllFiles(false);
    for (const exporting::ExportSource& source : m_pRun->GetSources())
        if (source.desc) {
            source.desc->AddRef();
            m_pManager->AddFile(source.desc.Get());
        }
    // The path control shows the export's output names (folder as the project or the settings
    // say), not the source titles.
    m_pManager->SetSeparateOutputs(m_pRun->IsSeparate());
    for (std::size_t i = 0; i < m_pRun->GetSources().size(); ++i)
        m_pManager->SetOutputPath(std::int32_t(i), m_pRun->GetOutputName(i));
    if (m_pManager->GetFileCount() > 0)
        m_pManager->SelectFile(0);
}

void CExportRun::Detach() {
    if (m_pManager)
        m_pManager->CloseAllFiles(false);
    if (m_pRun)
        m_pRun->CloseAllFiles();
    m_pRun.reset();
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
    return m_pRun && row < m_pRun->GetSources().size() ? m_pRun->GetOutputName(row) : std::string();
}

media::Ref<media::Object> CExportRun::GetLastVideoFrame() const {
    media::Ref<media::Object> frame;
    if (m_pRun && m_State.running)
        if (CFormatsConverterEx* driver = m_pRun->GetConverter())
            driver->GetLastVideoFrame(frame);
    return frame;
}

HRESULT CExportRun::RunFiles(profiles::CProfileManager& manager, ProgressHandler progress) {
    if (m_pProject || m_State.running)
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
    const HRESULT result = Execute(false, std::move(progress));
    // The run gives back what it took: the list and its files stay the window's, the next run
    // makes its own.
    m_pRun.reset();
    m_pRunProfiles.reset();
    m_pManager = nullptr;
    return result;
}

HRESULT CExportRun::Run(bool all, ProgressHandler progress) {
    if (!m_pProject || !m_pManager || m_State.running)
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
    return Execute(true, std::move(progress));
}

HRESULT CExportRun::Execute(bool project, ProgressHandler progress) {
    std::vector<bool> chosen = std::move(m_Chosen);
    // A profile holding no frame size or rate ("original size and rate") leaves them to the
    // project or each file; a profile with fixed values keeps them.
    media::Ref<media::IPropertyBag> profile = m_pManager->MakeRunProfile(-1, false);
    if (!profile) {
        m_State.firstError = "no output profile";
        m_State.finished = true;
        return m_State.result = E_FAIL;
    }
    const std::int32_t container = profile->GetInt(media::keys::ContainerType, 0, 0);
    const media::ContainerEntry* entry = media::FindContainerByCode(container);
    if (!entry || !*entry->extension) {
        m_State.firstError = "the profile names no known container";
        m_State.finished = true;
        return m_State.result = E_FAIL;
    }
    // (A project's export completes the profile from the project as it opens its sources.)
    if (!project) {
        if (CFileDesc* first = m_pManager->GetFile(0); first && first->m_pMediaFile) {
            // Files: the first file's frame and sound where the profile leaves them open.
            media::Ref<media::Object> video, audio;
            first->m_pMediaFile->GetVideoFormat(0, video);
            first->m_pMediaFile->GetAudioFormat(0, audio);
            exporting::CompleteOutputProfile(*profile, video.Get(), audio.Get());
            // A file without sound still gets a (silent) sound track of a usual format where the
            // profile leaves it open: an output stream of no rate or channels cannot be written.
            if (auto track = media::Query<media::IAudioFormat>(
                    media::StreamInfoFormat(*profile, "AudioStreamInfo", 0))) {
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
    }
    static_cast<CRunProfiles*>(m_pRunProfiles.get())->SetRunProfile(profile);

    exporting::ExportSettings settings = m_Choices;
    settings.extension = std::string(".") + entry->extension;
    settings.outputType = m_pManager->GetOutputFormatType();
    // The sources are made afresh for the run with the run's profile; the rows not chosen go.
    m_pRun = std::make_unique<CRun>(m_pRunProfiles.get(), settings, *this);
    m_pRun->askOverwrite = [this](const std::string& path) {
        return askOverwrite ? askOverwrite(path) : exporting::OverwriteAnswer::Cancel;
    };
    m_pRun->askSavePath = [this](const std::string& path) {
        return askSavePath ? askSavePath(path) : std::string();
    };
    m_pRun->askOtherFolder = [this](const std::string& path) {
        return askOtherFolder ? askOtherFolder(path) : std::string();
    };
    m_pRun->askDiskFull = [this](std::int64_t freeMiB) {
        return askDiskFull ? askDiskFull(freeMiB) : true;
    };
    if (freeSpace)
        m_pRun->freeSpace = freeSpace;
    m_Progress = std::move(progress);
    std::function<void()> release;
    // The items chosen run; the window shows the run from here on.
    const auto begin = [&] {
        // Unchecked rows stay in the list but are not converted.
        auto& sources = m_pRun->Sources();
        for (std::size_t i = std::min(sources.size(), chosen.size()); i-- > 0;)
            if (!chosen[i])
                sources.erase(sources.begin() + std::ptrdiff_t(i));
        m_State.fileCount = int(sources.size());
        m_State.running = true;
        if (m_Progress)
            m_Progress(m_State);
        release = holdAwake ? holdAwake() : std::function<void()>();
        m_pRun->m_Start = Now();
    };
    exporting::ExportReport report;
    if (project) {
        // The output paths the user gave (path box, Change name) stand over the generated ones.
        std::vector<std::string> userPaths;
        for (std::size_t i = 0; i < m_AttachedNames.size(); ++i) {
            const std::string path = m_pManager->GetOutputPath(std::int32_t(i));
            userPaths.push_back(path != m_AttachedNames[i] ? path : std::string());
        }
        report = exporting::RunProjectExport(
            *m_pRun, *m_pProject, m_pScene, *profile, container, CreateProjectExportSource,
            [&](exporting::CProjectExport&) {
                for (std::size_t i = 0; i < userPaths.size() && i < m_pRun->GetSources().size();
                     ++i)
                    if (!userPaths[i].empty())
                        m_pRun->SetOutputName(i, userPaths[i]);
                ShareSources();
                m_pRun->m_FrameRate =
                    m_pProject->GetFrameRate() > 0 ? m_pProject->GetFrameRate() : 25;
                begin();
            });
    } else {
        // The manager's files, each to its own output, or all of them joined into one.
        m_pManager->ApplyOutputSettings(true);
        CFileDesc* joined = m_pManager->IsSeparateOutputs() ? nullptr : m_pManager->m_pJoinedFile;
        if (joined && joined->m_pDstFileDesc) {
            exporting::ExportSource source;
            joined->AddRef();
            source.desc = TRef<CFileDesc>::Adopt(joined);
            source.borrowed = true;
            source.outputName = m_pManager->GetOutputPath(-1);
            m_pRun->Sources().push_back(std::move(source));
            chosen.push_back(true);
        }
        for (std::int32_t i = 0; !joined && i < m_pManager->GetFileCount(); ++i) {
            CFileDesc* file = m_pManager->GetFile(i);
            if (!file || !file->m_pDstFileDesc)
                continue;
            exporting::ExportSource source;
            file->AddRef();
            source.desc = TRef<CFileDesc>::Adopt(file);
            source.borrowed = true;
            source.outputName = m_pManager->GetOutputPath(i);
            m_pRun->Sources().push_back(std::move(source));
            chosen.push_back(true);
        }
        begin();
        report = exporting::ConvertExport(*m_pRun, *profile, container);
    }
    HRESULT result = report.result;
    if (release)
        release();
    if (m_bStop && m_State.errorCode != exporting::kErrorLowPageFile && SUCCEEDED(result))
        result = E_ABORT; // stopped by the user
    m_State.running = false;
    m_State.paused = false;
    m_State.finished = true;
    m_State.result = result;
    m_State.written = report.written;
    m_State.writtenTags.resize(m_State.written.size());
    if (m_State.errorCode == 0) {
        m_State.errorCode = report.errorCode;
        m_State.errorSubcode = report.errorSubcode;
    }
    if (FAILED(result) && !report.aborted && !m_bStop)
        m_State.firstError = report.failure;
    if (m_State.errorCode == exporting::kErrorLowPageFile)
        m_State.result = result = E_FAIL; // stopped for want of memory, not by the user
    if (SUCCEEDED(result)) {
        m_State.totalPercent = m_State.filePercent = 100;
        m_State.file = m_State.fileCount;
    }
    static_cast<CRunProfiles*>(m_pRunProfiles.get())->SetRunProfile({});
    if (m_Progress)
        m_Progress(m_State);
    m_Progress = nullptr;
    QC_LOG_INFO("Export run: 0x%.8X, %zu file(s)", unsigned(result), m_State.written.size());
    return result;
}

} // namespace qc::ui
