#pragma once
// The style projects beside the program (quick styles, "Instagram's" styles, the user's styles'
// first copy, curve templates, free shapes and curve lines) and the curves presets, written into
// a folder.
#include <string>

namespace qc::catalogue {

// 0 when every project was written, 1 when one could not be.
int WriteStylePresets(const std::string& folder);

} // namespace qc::catalogue
