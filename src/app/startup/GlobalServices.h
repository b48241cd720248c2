#pragma once
// Program-wide services without an owner of their own, brought up early in the start and taken
// down at the end: the pixel engine context, the language strings' source, the cursor set, the
// image managers and the XMP toolkit.

namespace qc::base {
class IStringGetter;
}

namespace qc::app {

// source: the application's string source for the language strings.
void StartGlobalServices(base::IStringGetter* source);
void StopGlobalServices();

} // namespace qc::app
