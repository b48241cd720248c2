#pragma once
// One export run: the sources opened from the project (or one scene of it), the caller's choices
// applied to them, each item converted in turn, the outputs finished and what the run did
// reported. The editor's export window and qcexport both run their exports through it; what a
// window shows of the run (progress, pauses, questions) comes through the export's events.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/export/ProjectExport.h"

namespace qc::exporting {

// What a run did.
struct ExportReport {
    // The items opened; 0: the project had nothing to export and nothing was run.
    std::size_t sources = 0;
    HRESULT result = S_FALSE;
    bool aborted = false;
    std::int32_t errorCode = 0, errorSubcode = 0;
    // The failure's message (a failed run).
    std::string failure;
    std::vector<std::string> written, sideFiles;
};

// Converts the export's sources, item by item, finishes the outputs and reports.
ExportReport ConvertExport(CProjectExport& run, media::IPropertyBag& profile,
                           std::int32_t container);

// The whole run of a project: the profile completed from the project where it leaves the frame or
// sound open, the sources opened (one per exported scene, or the given scene), prepare called with
// them (output names, items left out), then ConvertExport.
ExportReport RunProjectExport(CProjectExport& run, project::CProject& project,
                              const project::CSceneSettings* scene, media::IPropertyBag& profile,
                              std::int32_t container, const CProjectExport::SourceFactory& factory,
                              const std::function<void(CProjectExport&)>& prepare = {});

} // namespace qc::exporting
