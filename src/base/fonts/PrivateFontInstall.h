#pragma once
// Fonts installed for this process only (fonts unpacked from projects): added to the application
// fonts of fontconfig's current configuration and remembered by path.

#include <string>

namespace qc::fonts {

// True when the path was installed before (compared without regard to case) or the file exists and
// fontconfig takes it (the path is then remembered); false for a missing file or a failed install.
bool InstallPrivateFont(const std::string& path);

} // namespace qc::fonts
