#pragma once
// One export job: the caller's choices and sources (a project, one scene of it, or the files of a
// converter's list) converted once, with what the run does told through events: its progress
// (figures, the file and source being converted), its questions (overwrite, another path or
// folder, a full disk), the finishing of each output and its end. The editor's export window,
// the converter's tools and qcexport all run their exports as such a job.
//
// Owns: the run's export (its sources, a project's opened afresh, a list's borrowed and never
// closed) and the run's state, from Run until the job is destroyed or TakeSources hands the
// project's sources over. A job runs once; every run of a window is a new job, so nothing of a
// run that ended (done, failed or stopped) reaches the next. Results: Run returns 0 when every
// output was written, E_ABORT when stopped, S_FALSE when there was nothing to convert, another
// failure with its message in the state's firstError.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/export/ProjectExport.h"
#include "media/export/ProjectRun.h"

namespace qc::exporting {

// What the upload tool is told of an output besides its path.
struct OutputTags {
    std::string title, comment, keywords;
};

// The run as it goes, and how it ended.
struct ExportJobState {
    bool running = false, paused = false;
    int fileCount = 0, file = 0; // file: 1-based, 0 before the first
    double totalPercent = 0, filePercent = 0;
    double elapsedSeconds = 0; // the pauses and the output prompts left out
    // Negative while not known: the speed until the run has an elapsed time, the time left until
    // it has gone 31 s.
    double speedFps = -1, remainingSeconds = -1;
    double done = 0, total = 0, itemPosition = 0, itemDuration = 0; // ms, as the driver reports
    std::string currentName;                                        // the source being converted
    // The row of the source being converted: the file of a separate output, or the source of a
    // joined output whose frames the run reads now (-1: none yet, or a lead-in or lead-out).
    int currentInput = -1;
    int reports = 0;
    std::int32_t errorCode = 0, errorSubcode = 0; // the first error the run reported
    std::string firstError;
    std::vector<std::string> written;
    std::vector<OutputTags> writtenTags; // beside written: each output's tags
    HRESULT result = S_OK;
    bool finished = false; // a run ended (result says how)
};

// What the job converts.
struct ExportJobSources {
    // A project (or the one scene), its sources opened by the job with the run's profile.
    project::CProject* project = nullptr;
    const project::CSceneSettings* scene = nullptr;
    CProjectExport::SourceFactory factory;
    // Per source of the project, in its order: whether it goes (missing: it goes) and the output
    // path the user gave (empty or missing: the generated name).
    std::vector<bool> chosen;
    std::vector<std::string> outputPaths;
    // Without a project: the files, each with its output name, all of them converted; the
    // descriptors stay their list's.
    std::vector<ExportSource> files;
};

// What the job tells and asks while it runs; an event not set is not told, a question not set is
// refused (Cancel, no other path or folder, a full disk stops).
struct ExportJobEvents {
    // The start (running), every progress report of the driver, and the end (finished).
    std::function<void(const ExportJobState&)> progress;
    // A project's sources, opened for the run and named, before the first is converted.
    std::function<void(CProjectExport&)> sourcesOpened;
    std::function<OverwriteAnswer(const std::string& path)> askOverwrite;
    // After No to the overwrite question: the path chosen instead (empty: none).
    std::function<std::string(const std::string& path)> askSavePath;
    // The output folder takes no files: another folder (empty: stop).
    std::function<std::string(const std::string& path)> askOtherFolder;
    // The disk is full (free MiB): true stops.
    std::function<bool(std::int64_t freeMiB)> askDiskFull;
    // Free bytes of the folder of a path (unset: the file system's figure).
    std::function<bool(const std::string& path, std::uint64_t& bytes)> freeSpace;
    // The page file runs low (asked at most once a second): false stops with code 9.
    std::function<bool()> checkPageFile;
    // Between progress reports, and repeatedly while paused.
    std::function<void(bool paused)> pump;
    // Around the finishing of each output (the writer closing it): begin with its path, then end.
    std::function<void(const std::string& path)> finishingBegins;
    std::function<void()> finishingEnds;
    // Between them: the share of the finishing done (0..100), from the bytes the writer moves.
    std::function<void(std::int32_t percent)> finishingProgress;
    // Held while converting (the machine kept awake); the function returned lets go.
    std::function<std::function<void()>()> holdAwake;
};

class CExportJob {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    CExportJob(IFileDescProfileManager* profiles, ExportSettings choices, ExportJobEvents events,
               Clock clock = {});
    ~CExportJob();
    CExportJob(const CExportJob&) = delete;
    CExportJob& operator=(const CExportJob&) = delete;

    // Converts the sources with the profile (the container's outputs); once per job.
    HRESULT Run(media::IPropertyBag& profile, std::int32_t container, ExportJobSources sources);
    // Honoured at the next progress report.
    void RequestStop() { m_bStop = true; }
    void SetPaused(bool paused) { m_State.paused = paused; }
    const ExportJobState& State() const { return m_State; }
    // What the run did, as the export reports it.
    const ExportReport& Report() const { return m_Report; }
    // The last video frame the run handed to the writer (null outside the run).
    media::Ref<media::Object> GetLastVideoFrame() const;
    // The project's sources the run opened, for a list that goes on showing them; the job keeps
    // none.
    std::vector<ExportSource> TakeSources();

    std::chrono::steady_clock::time_point Now() const {
        return m_Clock ? m_Clock() : std::chrono::steady_clock::now();
    }
    // Progress figures of a report: elapsed (without pauses), speed (known from the first
    // report) and remaining (known once 31 s of converting have gone by).
    static void ComputeFigures(ExportJobState& s, std::chrono::nanoseconds elapsed,
                               double frameRate);

private:
    class CRun;
    IFileDescProfileManager* m_pProfiles;
    ExportSettings m_Choices;
    ExportJobEvents m_Events;
    Clock m_Clock;
    std::unique_ptr<CRun> m_pRun;
    ExportJobState m_State;
    ExportReport m_Report;
    bool m_bStop = false;
};

} // namespace qc::exporting
