#pragma once
// The user's home folder, for the layers that place per-user files.

#include <string>

namespace qc::win {

// $HOME, or the home folder of the user's password entry when HOME is unset or empty; empty when
// neither gives one. No trailing "/" is added.
std::string UserHomeFolder();

} // namespace qc::win
