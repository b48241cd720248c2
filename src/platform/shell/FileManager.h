#pragma once
// The desktop's file manager, reached over the session bus (org.freedesktop.FileManager1): it
// opens a folder with chosen files selected. Paths travel as percent-encoded file URIs; nothing
// goes through a shell.

#include <functional>
#include <string>
#include <vector>

namespace qc::shell {

// The file URI of an absolute path: "file://" and the path with every byte other than unreserved
// characters and '/' percent-encoded (UTF-8 bytes included).
std::string FileUri(const std::string& path);

// Asks the file manager to show the items (file URIs) selected in their folder. False when no file
// manager answers on the session bus (or there is no bus).
bool ShowItems(const std::vector<std::string>& uris);

// Tests replace the bus call (null: the real one).
using ShowItemsCall = std::function<bool(const std::vector<std::string>& uris)>;
void SetShowItemsCall(ShowItemsCall call);

} // namespace qc::shell
