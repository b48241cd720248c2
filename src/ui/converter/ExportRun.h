#pragma once
// The export window's run: the attached project (or one scene of it) as conversion sources, one
// row per exported scene, and the conversion through the export core with the profile chosen in
// the window. A run goes on the UI thread; its progress reaches the window after every report.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/export/ProjectExport.h"
#include "media/profiles/ProfileManager.h"
#include "model/project/Project.h"

namespace qc::ui {

struct ExportRow {
    std::string path; // the source's title ("Title: <scene>")
    bool checked = true;
    int tracks = 0;
};

struct ExportRunState {
    bool running = false, paused = false;
    int fileCount = 0, file = 0; // file: 1-based, 0 before the first
    double totalPercent = 0, filePercent = 0;
    double elapsedSeconds = 0;
    int reports = 0;
    std::string firstError;
    std::vector<std::string> written;
    HRESULT result = S_OK;
    bool finished = false; // a run ended (result says how)
};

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
    // Whether a run leaves the frame size and rate to the project (the pair's default list).
    bool LeavesFrameOpen() const;
    const std::vector<ExportRow>& Rows() const { return m_Rows; }
    void SetChecked(std::size_t row, bool checked);
    const ExportRunState& State() const { return m_State; }
    // The output of a row.
    std::string GetOutputName(std::size_t row) const;

    // Converts the checked rows (every row when none is checked and all is true) with the
    // manager's current profile. The profile's frame size and rate stay open (the project's) when
    // the list is the pair's default one. 0 when every output was written.
    HRESULT Run(bool all, ProgressHandler progress);
    void RequestStop() { m_bStop = true; }
    void SetPaused(bool paused) { m_State.paused = paused; }

    // The questions the run asks (unset: Cancel).
    std::function<exporting::OverwriteAnswer(const std::string& path)> askOverwrite;

private:
    class CRun;
    void ShareSources();
    project::CProject* m_pProject = nullptr;
    const project::CSceneSettings* m_pScene = nullptr;
    profiles::CProfileManager* m_pManager = nullptr;
    std::unique_ptr<IFileDescProfileManager> m_pRunProfiles;
    std::unique_ptr<CRun> m_pRun;
    std::vector<ExportRow> m_Rows;
    ExportRunState m_State;
    exporting::ExportSettings m_Choices;
    ProgressHandler m_Progress;
    bool m_bStop = false;
};

} // namespace qc::ui
