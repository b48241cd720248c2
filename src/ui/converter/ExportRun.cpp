#include "ui/converter/ExportRun.h"

#include <chrono>
#include <filesystem>

#include "media/projectplayback/ProjectPlayback.h"
#include "model/project/SceneSettings.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/Tables.h"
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

// The export core with the window's progress, pause and stop.
class CExportRun::CRun final : public exporting::CProjectExport {
public:
    CRun(IFileDescProfileManager* manager, exporting::ExportSettings settings, CExportRun& owner)
        : CProjectExport(manager, std::move(settings)), m_Owner(owner) {}

    HRESULT QueryCancel(StopFlag& stop) override {
        if (m_Owner.m_bStop) {
            stop = kStop;
            return 0;
        }
        return CProjectExport::QueryCancel(stop);
    }
    HRESULT OnProgress(double itemPosition, double done, double itemDuration, double total,
                       std::int32_t reserved1, std::int32_t reserved2, std::int32_t& request,
                       StopFlag& stop) override {
        ExportRunState& s = m_Owner.m_State;
        ++s.reports;
        s.filePercent = itemDuration > 0 ? 100.0 * itemPosition / itemDuration : 0;
        s.totalPercent = total > 0 ? 100.0 * done / total : 0;
        s.elapsedSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
        if (s.file == 0)
            s.file = 1;
        if (m_Owner.m_Progress)
            m_Owner.m_Progress(s);
        if (m_Owner.m_bStop) {
            stop = kStop;
            return 0;
        }
        return CProjectExport::OnProgress(itemPosition, done, itemDuration, total, reserved1,
                                          reserved2, request, stop);
    }
    HRESULT OnOutputClosed(StopFlag& stop) override {
        const HRESULT hr = CProjectExport::OnOutputClosed(stop);
        ExportRunState& s = m_Owner.m_State;
        if (s.file < s.fileCount)
            ++s.file;
        return hr;
    }

    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();

private:
    CExportRun& m_Owner;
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
    for (const exporting::ExportSource& source : m_pRun->GetSources()) {
        ExportRow row;
        row.path = source.desc ? source.desc->m_FileName : std::string();
        if (source.desc)
            row.tracks = source.desc->m_nVideoStreams + source.desc->m_nAudioStreams;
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

bool CExportRun::LeavesFrameOpen() const {
    std::error_code ec;
    return m_pManager && !std::filesystem::exists(m_pManager->GetUserProfilePath(false), ec);
}

void CExportRun::SetChecked(std::size_t row, bool checked) {
    if (row < m_Rows.size())
        m_Rows[row].checked = checked;
}

std::string CExportRun::GetOutputName(std::size_t row) const {
    return m_pRun && row < m_pRun->GetSources().size() ? m_pRun->GetOutputName(row) : std::string();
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
    // The pair's default list leaves the frame open: the project's size and rate stand.
    media::Ref<media::IPropertyBag> profile = m_pManager->MakeRunProfile(-1, LeavesFrameOpen());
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
    exporting::CompleteOutputProfile(*profile, *m_pProject);
    static_cast<CRunProfiles*>(m_pRunProfiles.get())->SetRunProfile(profile);

    exporting::ExportSettings settings = m_Choices;
    settings.extension = std::string(".") + entry->extension;
    settings.outputType = m_pManager->GetOutputFormatType();
    // The sources are made afresh for the run with the run's profile; the rows not chosen go.
    m_pRun = std::make_unique<CRun>(m_pRunProfiles.get(), settings, *this);
    m_pRun->askOverwrite = [this](const std::string& path) {
        return askOverwrite ? askOverwrite(path) : exporting::OverwriteAnswer::Cancel;
    };
    m_pRun->askDiskFull = [](std::int64_t freeMiB) { return freeMiB <= 5; };
    m_pRun->ApplyFileEmulatorFile(*m_pProject, m_pScene, CreateProjectExportSource);
    ShareSources();
    // Unchecked rows stay in the list but are not converted.
    auto& sources = m_pRun->Sources();
    for (std::size_t i = std::min(sources.size(), chosen.size()); i-- > 0;)
        if (!chosen[i])
            sources.erase(sources.begin() + std::ptrdiff_t(i));
    m_State.fileCount = int(sources.size());
    m_State.running = true;
    m_Progress = std::move(progress);
    if (m_Progress)
        m_Progress(m_State);
    HRESULT result = m_pRun->Convert(profile.Get(), container);
    if (m_bStop && SUCCEEDED(result))
        result = E_ABORT; // stopped by the user
    m_State.running = false;
    m_State.paused = false;
    m_State.finished = true;
    m_State.result = result;
    m_State.written = m_pRun->GetWrittenFiles();
    if (FAILED(result) && !m_pRun->WasAborted() && !m_bStop)
        m_State.firstError = m_pRun->GetFailureMessage();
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
