#pragma once
// The export window's run: the attached project (or one scene of it) as conversion sources, one
// row per exported scene, and each conversion an export job with the profile chosen in the
// window, the window's questions and pump as its events. A run goes on the UI thread; its
// progress reaches the window after every report.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/export/ExportJob.h"
#include "media/export/ProjectExport.h"
#include "media/profiles/ProfileManager.h"
#include "model/project/Project.h"

namespace qc::ui {

struct ExportRow {
    std::string path; // the source's title ("Title: <scene>")
    bool checked = true;
    int tracks = 0;
    // The scene the row exports (null: the whole project); its edit lists cut the output.
    const project::CSceneSettings* scene = nullptr;
};

// The run's state and each output's tags, as the export job reports them.
using OutputTags = exporting::OutputTags;
using ExportRunState = exporting::ExportJobState;

class CExportRun {
public:
    using ProgressHandler = std::function<void(const ExportRunState&)>;
    CExportRun();
    ~CExportRun();

    // Rebuilds the rows from the project (a scene: that scene only); the number of rows.
    std::size_t Attach(project::CProject& project, const project::CSceneSettings* scene,
                       profiles::CProfileManager& manager);
    void Detach();
    bool IsAttached() const { return m_pProject != nullptr; }
    project::CProject* GetProject() const { return m_pProject; }
    const project::CSceneSettings* GetScene() const { return m_pScene; }
    // The choices of the window's pages that every run (and every attach) starts from; the
    // extension is the chosen format's.
    exporting::ExportSettings& Choices() { return m_Choices; }
    const exporting::ExportSettings& Choices() const { return m_Choices; }
    // What a run leaves to the project (or the first file): the current profile's frame size
    // and rate where it holds none.
    struct OpenFrame {
        bool size = false;
        bool rate = false;
    };
    OpenFrame GetOpenFrame() const;
    // Whether a run writes the project's frame size.
    bool LeavesFrameOpen() const;
    const std::vector<ExportRow>& Rows() const { return m_Rows; }
    void SetChecked(std::size_t row, bool checked);
    // The run under way's, or the last run's.
    const ExportRunState& State() const { return m_pJob ? m_pJob->State() : m_State; }
    // The last video frame the run handed to the writer (null outside a run).
    media::Ref<media::Object> GetLastVideoFrame() const;
    // The output of a row: with separate outputs the path the row is written to (the user's or
    // the generated one), else the generated name.
    std::string GetOutputName(std::size_t row) const;
    // A path given for the selected row of a project's separate outputs: the project has one
    // output folder, so every other row moves to that folder too, keeping its own name.
    void FollowOutputFolder(const std::string& path);

    // Converts the checked rows (every row when none is checked and all is true) with the
    // manager's current profile. The profile's frame size and rate stay open (the project's) when
    // the list is the pair's default one. 0 when every output was written.
    HRESULT Run(bool all, ProgressHandler progress);
    // Converts every file of the manager's list (no project attached): each to its output path,
    // or all of them, one after the other, into the joined output when the outputs are not
    // separate.
    HRESULT RunFiles(profiles::CProfileManager& manager, ProgressHandler progress);
    void RequestStop();
    void SetPaused(bool paused);

    // The questions the run asks (unset: Cancel).
    std::function<exporting::OverwriteAnswer(const std::string& path)> askOverwrite;
    // After No to the overwrite question: the path the user chose instead (empty: none).
    std::function<std::string(const std::string& path)> askSavePath;
    // The output folder takes no files: another folder (empty: stop).
    std::function<std::string(const std::string& path)> askOtherFolder;
    // The disk is full (free MiB): true stops.
    std::function<bool(std::int64_t freeMiB)> askDiskFull;
    std::function<bool(const std::string& path, std::uint64_t& bytes)> freeSpace;
    // The page file runs low (checked at most once a second): false stops with code 9.
    std::function<bool()> checkPageFile;
    // Runs between progress reports so the window stays alive, and while paused (then it also
    // waits a little).
    std::function<void(bool paused)> pump;
    // Around the finishing of each output (the writer closing it): begin with its path, then end.
    std::function<void(const std::string& path)> finishingBegins;
    std::function<void()> finishingEnds;
    // Held while converting so the machine does not go to sleep (unset: none).
    std::function<std::function<void()>()> holdAwake;
    // The run's clock (tests use a virtual one).
    using Clock = exporting::CExportJob::Clock;
    void SetClock(Clock clock) { m_Clock = std::move(clock); }
    // Progress figures of a report: elapsed (without pauses), speed and remaining, each known
    // only once 31 s of converting have gone by.
    static void ComputeFigures(ExportRunState& s, std::chrono::nanoseconds elapsed,
                               double frameRate) {
        exporting::CExportJob::ComputeFigures(s, elapsed, frameRate);
    }
    // Where the user's output paths go back to: the project's own output folder when row 0's
    // folder differs from the one the project names. True when the project changed.
    bool WriteOutputFolderBack();

private:
    void ShareSources(const exporting::CProjectExport& list);
    HRESULT Execute(bool project, ProgressHandler progress);
    // The job's events: the window's questions, pump and finishing, the progress to the handler.
    exporting::ExportJobEvents MakeEvents(ProgressHandler progress);
    // What the run converts: the checked rows of the project, or the manager's files.
    exporting::ExportJobSources MakeSources(bool project);
    std::vector<bool> m_Chosen;
    project::CProject* m_pProject = nullptr;
    const project::CSceneSettings* m_pScene = nullptr;
    profiles::CProfileManager* m_pManager = nullptr;
    std::unique_ptr<IFileDescProfileManager> m_pRunProfiles;
    // The attached project's sources as the list shows them (after a run: the run's).
    std::unique_ptr<exporting::CProjectExport> m_pList;
    std::unique_ptr<exporting::CExportJob> m_pJob; // the run under way
    std::vector<ExportRow> m_Rows;
    ExportRunState m_State;
    exporting::ExportSettings m_Choices;
    Clock m_Clock;
    std::vector<std::string> m_AttachedNames; // the output names as attached
    bool m_bStop = false;
};

} // namespace qc::ui
