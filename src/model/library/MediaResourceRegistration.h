#pragma once
// The media resources' kinds for the resource library: audio and video resources.

namespace qc::library {

void RegisterMediaResourceKinds();

} // namespace qc::library
