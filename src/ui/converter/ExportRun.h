#pragma once
// The export window's run: the attached project (or one scene of it) as conversion sources, one
// row per exported scene, and each conversion an export job with the profile chosen in the
// window. The caller fills the job's events (its questions, pump and progress) itself; the run
// adds only the sharing of the opened sources with the list. A run goes on the UI thread; its
// progress reaches the caller after every report.

#include <chrono>
#include <cstdint>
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
    // manager's current profile, the job reporting through the events given (an unset event:
    // the job's default). The profile's frame size and rate stay open (the project's) when the
    // list is the pair's default one. 0 when every output was written.
    HRESULT Run(bool all, exporting::ExportJobEvents events = {});
    // Converts every file of the manager's list (no project attached): each to its output path,
    // or all of them, one after the other, into the joined output when the outputs are not
    // separate.
    HRESULT RunFiles(profiles::CProfileManager& manager, exporting::ExportJobEvents events = {});
    void RequestStop();
    void SetPaused(bool paused);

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
    HRESULT Execute(bool project, exporting::ExportJobEvents events);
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
