/*
 * Runs one export from start to end and turns the exporter's callbacks into the figures and events
 * a caller sees. Run builds the nested CRun, gives it either a project's sources or a list of
 * files, and the export then calls back into CRun around each output and at each progress report.
 * CRun writes straight into the job's m_State, whose file number decides which source counts as
 * the current one. Stop and pause are plain flags on the job that OnProgress picks up. Run settles
 * the final result from the report and those flags.
 */
#include "media/export/ExportJob.h"

#include <algorithm>
#include <optional>

#include "media/export/ExportTables.h"
#include "model/project/Project.h"
#include "platform/win/Log.h"

namespace qc::exporting {

// With 50,000 ms done after 10,000 ms at 25 frames per second, the speed is 25 * 50,000 / 10,000 =
// 125. Both times are in milliseconds, so the units cancel.
void CExportJob::ComputeFigures(ExportJobState& s, std::chrono::nanoseconds elapsed,
                                double frameRate) {
    using namespace std::chrono;
    const std::int64_t ms = duration_cast<milliseconds>(elapsed).count();
    s.elapsedSeconds = double(ms) / 1000.0;
    // done is in milliseconds like the elapsed time: frames per second, from the first report on.
    s.speedFps = ms > 0 ? frameRate * s.done / double(ms) : -1;
    // The time left is guessed from the share done, which says little before 31 s.
    if (elapsed <= nanoseconds(30'999'999'999)) {
        s.remainingSeconds = -1;
        return;
    }
    // The 0.05 lifts a share such as 24.96 to 25 before the cut to a whole percent. At 25 percent
    // after 40,000 ms, 75 * 40,000 / 25 gives 120 s left. Below one percent the time stays
    // unknown, which also avoids a division by zero.
    const double total = std::min(s.total > 0 ? s.done * 100.0 / s.total + 0.05 : 0.0, 100.0);
    const int percent = int(total);
    s.remainingSeconds = percent > 0 ? double((100 - percent) * ms / percent) / 1000.0 : -1;
}

// The export with the job's progress, pause, stop and questions.
class CExportJob::CRun final : public CProjectExport {
public:
    CRun(IFileDescProfileManager* manager, ExportSettings settings, CExportJob& owner)
        : CProjectExport(manager, std::move(settings)), m_Owner(owner) {}

    using nanoseconds = std::chrono::nanoseconds;
    // Uses the job's clock, so that a clock passed to the constructor governs all times of the run
    // alike.
    std::chrono::steady_clock::time_point Now() const { return m_Owner.Now(); }
    // Time left out of the elapsed time: pauses, prompts, opening and finishing outputs.
    void BeginPhase() { m_PhaseStart = Now(); }
    // Does nothing when no phase is open, so it may be called without a matching BeginPhase.
    void EndPhase() {
        if (m_PhaseStart) {
            m_Paused += Now() - *m_PhaseStart;
            m_PhaseStart.reset();
        }
    }
    // Measures with a local start instead of m_PhaseStart, so a phase that is open at the time is
    // left undisturbed.
    HRESULT GetSplitOutputFileName(const std::string& markerName,
                                   std::optional<std::string>& fileName, StopFlag& stop) override {
        const auto start = Now();
        const HRESULT hr = CProjectExport::GetSplitOutputFileName(markerName, fileName, stop);
        m_Paused += Now() - start;
        return hr;
    }
    // The phase opened here lasts until OnAfterOpenOutput, so opening the writer does not lower
    // the speed shown.
    HRESULT OnBeforeOpenOutput(media::IPropertyBag* open, std::int32_t pass, std::int32_t outputs,
                               StopFlag& stop) override {
        BeginPhase();
        return CProjectExport::OnBeforeOpenOutput(open, pass, outputs, stop);
    }
    HRESULT OnAfterOpenOutput(std::int32_t pass, std::int32_t outputs, StopFlag& stop) override {
        EndPhase();
        return CProjectExport::OnAfterOpenOutput(pass, outputs, stop);
    }
    // Opens the phase that OnOutputClosed ends. The file number must be at least 1 by then: left
    // at 0, the increment after the first output would give 1, and Current would still point at
    // the first source during the second.
    HRESULT OnBeforeCloseOutput(StopFlag& stop) override {
        BeginPhase();
        // An output short enough to close before any progress report is still the first file.
        if (m_Owner.m_State.file == 0)
            m_Owner.m_State.file = 1;
        if (m_Owner.m_Events.finishingBegins) {
            ExportSource* source = Current();
            m_Owner.m_Events.finishingBegins(source ? source->outputName : std::string());
        }
        return CProjectExport::OnBeforeCloseOutput(stop);
    }
    void OnCloseProgress(std::int32_t percent) override {
        if (m_Owner.m_Events.finishingProgress)
            m_Owner.m_Events.finishingProgress(percent);
    }
    HRESULT QueryCancel(StopFlag& stop) override {
        const HRESULT hr = CProjectExport::QueryCancel(stop);
        NoteCurrent();
        return hr;
    }
    // The source being converted and its row (a joined output: the source the joiner reads).
    void NoteCurrent() {
        ExportJobState& s = m_Owner.m_State;
        if (ExportSource* source = Current()) {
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
    // The pointer leads into the source vector and holds only until that list changes. It is null
    // when the file number lies past the list, for instance when the list is empty.
    ExportSource* Current() {
        // The source of the file the run is on (outputs closed so far).
        auto& sources = Sources();
        const std::size_t at = std::size_t(std::max(m_Owner.m_State.file, 1) - 1);
        return at < sources.size() ? &sources[at] : nullptr;
    }

    // The state is filled before any event fires, so handlers see the figures of this report. Stop
    // is tested last, after the page file check, the pump and the pause, so a request made in any
    // of them takes effect in this same report.
    HRESULT OnProgress(double itemPosition, double done, double itemDuration, double total,
                       std::int32_t reserved1, std::int32_t reserved2, std::int32_t& request,
                       StopFlag& stop) override {
        ExportJobState& s = m_Owner.m_State;
        const ExportJobEvents& events = m_Owner.m_Events;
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
        if (events.progress)
            events.progress(s);
        // The page file: at most once a second; a No stops the run with code 9.
        if (events.checkPageFile && Now() - m_LastPageFileCheck >= std::chrono::seconds(1)) {
            m_LastPageFileCheck = Now();
            if (!events.checkPageFile()) {
                m_Owner.m_bStop = true;
                // An error code noted earlier is kept, since the state holds the first one.
                if (s.errorCode == 0)
                    s.errorCode = kErrorLowPageFile;
            }
        }
        if (events.pump)
            events.pump(false);
        // Waits here by pumping until a handler clears the pause or asks for a stop. Without a
        // pump nothing is waited for and the pause is dropped at once. The time spent is added to
        // m_Paused, so it counts neither as elapsed time nor against the speed.
        if (!m_Owner.m_bStop && s.paused) {
            const auto start = Now();
            while (s.paused && !m_Owner.m_bStop && events.pump)
                events.pump(true);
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
        const ExportSource* source = Current();
        const xmp::ProjectMetaTags record = MakeMetaRecord(source ? source->tags.Get() : nullptr);
        // Held back until OnOutputClosed knows whether the output was really written.
        m_Pending = {record.title, record.description, record.keywords};
        return hr;
    }
    HRESULT OnOutputClosed(StopFlag& stop) override {
        // The tags are added only if the base call lengthened the list of written files, which
        // keeps both lists in step when an output is not kept.
        const std::size_t before = GetWrittenFiles().size();
        const HRESULT hr = CProjectExport::OnOutputClosed(stop);
        if (GetWrittenFiles().size() > before)
            m_Owner.m_State.writtenTags.push_back(m_Pending);
        if (m_Owner.m_Events.finishingEnds)
            m_Owner.m_Events.finishingEnds();
        EndPhase();
        ExportJobState& s = m_Owner.m_State;
        // Moves on only after the base call and the events, which still belong to the closed
        // output. The number stops at fileCount: with three files it goes 1, 2, 3 and stays 3.
        if (s.file < s.fileCount)
            ++s.file;
        return hr;
    }

    std::chrono::steady_clock::time_point m_Start{}; // set when the run starts
    std::chrono::steady_clock::time_point m_LastPageFileCheck{};
    nanoseconds m_Paused{0};
    std::optional<std::chrono::steady_clock::time_point> m_PhaseStart;
    // Replaced only for a project; a list of files has its speed figured at this rate.
    double m_FrameRate = 25;

private:
    // The job owns the run through m_pRun, so this reference outlives it.
    CExportJob& m_Owner;
    OutputTags m_Pending; // the output being written
};

CExportJob::CExportJob(IFileDescProfileManager* profiles, ExportSettings choices,
                       ExportJobEvents events, Clock clock)
    : m_pProfiles(profiles), m_Choices(std::move(choices)), m_Events(std::move(events)),
      m_Clock(std::move(clock)) {}

// Defined here because destroying m_pRun needs the complete CRun, which only this file has.
CExportJob::~CExportJob() = default;

// The run object stays after the conversion ends, so the running flag is tested as well as the
// pointer.
media::Ref<media::Object> CExportJob::GetLastVideoFrame() const {
    media::Ref<media::Object> frame;
    if (m_pRun && m_State.running)
        if (CFormatsConverterEx* driver = m_pRun->GetConverter())
            driver->GetLastVideoFrame(frame);
    return frame;
}

// Call this only after Run has returned, because the reset destroys the object Run works on. State
// and report remain readable.
std::vector<ExportSource> CExportJob::TakeSources() {
    std::vector<ExportSource> sources;
    if (m_pRun)
        sources = std::move(m_pRun->Sources());
    m_pRun.reset();
    return sources;
}

HRESULT CExportJob::Run(media::IPropertyBag& profile, std::int32_t container,
                        ExportJobSources sources) {
    // m_pRun is kept after a run, so a second call fails here before it touches the first run's
    // state.
    if (m_pRun || m_State.running)
        return E_FAIL;
    m_State = {};
    m_pRun = std::make_unique<CRun>(m_pProfiles, m_Choices, *this);
    CRun& run = *m_pRun;
    run.askOverwrite = m_Events.askOverwrite;
    run.askSavePath = m_Events.askSavePath;
    run.askOtherFolder = m_Events.askOtherFolder;
    run.askDiskFull = m_Events.askDiskFull
                          ? m_Events.askDiskFull
                          : std::function<bool(std::int64_t)>([](std::int64_t) { return true; });
    if (m_Events.freeSpace)
        run.freeSpace = m_Events.freeSpace;
    // Lives outside the lambda because begin fills it and the end of Run calls it; it stays empty
    // if begin is never reached.
    std::function<void()> release;
    // The sources chosen run; the caller shows the run from here on.
    const auto begin = [&] {
        auto& list = run.Sources();
        // Goes from the back so that an erase does not shift entries still to be tested: with
        // true, false, true only index 1 goes. Sources beyond the end of chosen are kept.
        for (std::size_t i = std::min(list.size(), sources.chosen.size()); i-- > 0;)
            if (!sources.chosen[i])
                list.erase(list.begin() + std::ptrdiff_t(i));
        m_State.fileCount = int(list.size());
        m_State.running = true;
        if (m_Events.progress)
            m_Events.progress(m_State);
        release = m_Events.holdAwake ? m_Events.holdAwake() : std::function<void()>();
        // Taken last, so the first progress event and holdAwake are not counted as converting
        // time.
        run.m_Start = Now();
    };
    if (sources.project) {
        project::CProject& project = *sources.project;
        m_Report = RunProjectExport(
            run, project, sources.scene, profile, container, sources.factory, [&](CProjectExport&) {
                // The output paths the user gave stand over the generated ones.
                for (std::size_t i = 0;
                     i < sources.outputPaths.size() && i < run.GetSources().size(); ++i)
                    if (!sources.outputPaths[i].empty())
                        run.SetOutputName(i, sources.outputPaths[i]);
                if (m_Events.sourcesOpened)
                    m_Events.sourcesOpened(run);
                run.m_FrameRate = project.GetFrameRate() > 0 ? project.GetFrameRate() : 25;
                // Has to follow the naming above: outputPaths is indexed by the full list, and
                // begin erases the sources not chosen.
                begin();
            });
    } else {
        for (ExportSource& file : sources.files) {
            file.borrowed = true;
            run.Sources().push_back(std::move(file));
        }
        // The choice applies to a project's sources; cleared, it makes begin keep every file.
        sources.chosen.clear();
        begin();
        m_Report = ConvertExport(run, profile, container);
    }
    HRESULT result = m_Report.result;
    if (release)
        release();
    // A stop can leave the export with a success code, which must not pass for a finished export.
    // A failure code is kept as it is.
    if (m_bStop && m_State.errorCode != kErrorLowPageFile && SUCCEEDED(result))
        result = E_ABORT; // stopped by the user
    m_State.running = false;
    m_State.paused = false;
    m_State.finished = true;
    m_State.result = result;
    m_State.written = m_Report.written;
    // Guarantees one tags entry per written path, adding empty ones or cutting surplus ones.
    m_State.writtenTags.resize(m_State.written.size());
    // A code set during the run, such as the one for the page file, takes precedence over the
    // report's.
    if (m_State.errorCode == 0) {
        m_State.errorCode = m_Report.errorCode;
        m_State.errorSubcode = m_Report.errorSubcode;
    }
    if (FAILED(result) && !m_Report.aborted && !m_bStop)
        m_State.firstError = m_Report.failure;
    if (m_State.errorCode == kErrorLowPageFile)
        m_State.result = result = E_FAIL; // stopped for want of memory, not by the user
    // S_FALSE also counts as success here, so a run with nothing to convert ends at 100 percent
    // too.
    if (SUCCEEDED(result)) {
        m_State.totalPercent = m_State.filePercent = 100;
        m_State.file = m_State.fileCount;
    }
    if (m_Events.progress)
        m_Events.progress(m_State);
    QC_LOG_INFO("Export run: 0x%.8X, %zu file(s)", unsigned(result), m_State.written.size());
    return result;
}

} // namespace qc::exporting
