#pragma once
// The program's starter templates written into a folder (its catalogue, projects and pictures).
#include <string>

namespace qc::catalogue {

// 0 when the whole set was written, 1 when a file could not be.
int WriteStarterSet(const std::string& folder);

} // namespace qc::catalogue
