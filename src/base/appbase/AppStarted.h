#pragma once
// The program-wide started flag: the main window sets it once its start-up has finished. Work that
// must not run during start-up (the GPU paths of the media objects) tests it.

namespace qc::appbase {

bool IsAppStarted();
void SetAppStarted(bool started);

} // namespace qc::appbase
