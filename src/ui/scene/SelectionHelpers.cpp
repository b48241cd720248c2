#include "ui/scene/SelectionHelpers.h"

#include <dirent.h>

#include <fnmatch.h>

namespace qc::ui {

void ListFileNames(const std::string& folder, const std::string& pattern,
                   std::vector<std::string>& names) {
    // The folder ends with its separator; the pattern may name sub-folders of it.
    std::string dir = folder;
    std::string mask = pattern;
    if (const auto slash = pattern.find_last_of("/\\"); slash != std::string::npos) {
        dir += pattern.substr(0, slash + 1);
        mask = pattern.substr(slash + 1);
    }
    if (dir.empty())
        dir = "./";
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d))
        if (::fnmatch(mask.c_str(), e->d_name, 0) == 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
}

} // namespace qc::ui
