#pragma once
// The font files that make up one face, leaving out the files the system itself provides: what a
// project packed with its resources must carry so that another computer can show its texts.

#include <string>
#include <vector>

#include "platform/win/FontTypes.h"

namespace qc::fonts {

// Fills paths (emptied first) with the files of the installed face that matches the description's
// face name, weight and italic flag; false when the family is not installed or all its files are
// the system's. A file is the system's when it lies in a font folder outside the user's home and
// data folders, or when it belongs to root while the program runs as another user. A file whose
// owner cannot be read is kept.
bool GetPrivateFontFiles(const LOGFONTW& description, std::vector<std::string>& paths);

} // namespace qc::fonts
