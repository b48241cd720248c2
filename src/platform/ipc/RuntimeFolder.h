#pragma once
// The per-user runtime folder of the program, for lock files and local sockets:
// $XDG_RUNTIME_DIR/Tolvane-Quillcut when that variable holds an absolute path, else
// /tmp/Tolvane-Quillcut-<uid>.

#include <optional>
#include <string>

namespace qc::ipc {

// Creates the folder with mode 0700 when missing and returns it with a trailing "/". A folder that
// is a symbolic link, not a folder, or belongs to another user is refused (nullopt, *error says
// why); a folder of this user that others may enter is set back to 0700.
std::optional<std::string> GetRuntimeFolder(std::string* error = nullptr);

} // namespace qc::ipc
