/*
 * Runs an export and copies its outcome into a report. RunProjectExport completes the profile,
 * opens the sources, lets the caller adjust them and hands over to ConvertExport, which converts
 * and then reads the results from the run.
 */
#include "media/export/ProjectRun.h"

namespace qc::exporting {

ExportReport ConvertExport(CProjectExport& run, media::IPropertyBag& profile,
                           std::int32_t container) {
    ExportReport report;
    report.sources = run.GetSources().size();
    report.result = run.Convert(&profile, container);
    report.aborted = run.WasAborted();
    report.errorCode = run.GetErrorCode();
    report.errorSubcode = run.GetErrorSubcode();
    // An aborted run is flagged separately; the message is fetched only for a failing result.
    if (FAILED(report.result))
        report.failure = run.GetFailureMessage();
    report.written = run.GetWrittenFiles();
    report.sideFiles = run.GetSideFiles();
    return report;
}

ExportReport RunProjectExport(CProjectExport& run, project::CProject& project,
                              const project::CSceneSettings* scene, media::IPropertyBag& profile,
                              std::int32_t container, const CProjectExport::SourceFactory& factory,
                              const std::function<void(CProjectExport&)>& prepare) {
    CompleteOutputProfile(profile, project);
    // The default report has 0 sources and S_FALSE, which FAILED does not catch, so callers tell
    // this case by sources.
    if (run.ApplyFileEmulatorFile(project, scene, factory) == 0)
        return {};
    if (prepare)
        prepare(run);
    return ConvertExport(run, profile, container);
}

} // namespace qc::exporting
