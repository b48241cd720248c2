/*
 * Gives the project code one process-wide set of factories and a host that answers for folders and
 * fonts. Callers ask GetProjectHost, which prefers an installed host and otherwise falls back to a
 * built-in one that reads the application parameters first and the system folders second.
 */
#include "model/project/ProjectServices.h"

#include <filesystem>

#include "base/appparams/AppParameters.h"
#include "base/fonts/PrivateFontInstall.h"
#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"

namespace qc::project {
namespace {

// A text or folder entry of the application parameter table; empty when there is none.
std::string AppParameterText(std::string_view name) {
    const base::AppParameterEntry* entry = base::FindAppParameter(name);
    // The type test guards the cast below: the variable is an untyped pointer and is read as a
    // std::string for these two types alone.
    if (!entry || !entry->variable ||
        (entry->type != base::kAppParamText && entry->type != base::kAppParamFolder))
        return {};
    return *static_cast<const std::string*>(entry->variable);
}

// The program's own host: the application parameters, the shell folders and fontconfig.
class CApplicationHost : public IProjectHost {
public:
    std::string GetDataFolder() const override {
        const std::string folder = AppParameterText("AppDataPath");
        return folder.empty() ? fsutil::GetUserDataFolder()
                              : qc::fsutil::WithTrailingSeparator(folder);
    }
    std::string GetProjectsFolder() const override {
        const std::string folder = AppParameterText("ProjectPath");
        return folder.empty() ? fsutil::GetShellFolder(fsutil::CSIDL_PERSONAL, false)
                              : qc::fsutil::WithTrailingSeparator(folder);
    }
    // Tries the configured folder if it exists, then the shell's video folder, then "My Videos/"
    // under the install folder. The error code overload keeps an unreadable path from throwing.
    std::string GetDefaultVideoFolder() const override {
        std::error_code ec;
        const std::string configured = AppParameterText("VideoFolder");
        if (!configured.empty() && std::filesystem::is_directory(configured, ec))
            return qc::fsutil::WithTrailingSeparator(configured);
        std::string videos = fsutil::GetShellFolder(fsutil::CSIDL_MYVIDEO, true);
        return videos.empty() ? fsutil::GetInstallFolder() + "My Videos/" : videos;
    }
    bool InstallPrivateFont(const std::string& path) override {
        return fonts::InstallPrivateFont(path);
    }
};

} // namespace

ProjectServices& GetProjectServices() {
    static ProjectServices services;
    return services;
}

IProjectHost& GetDefaultProjectHost() {
    static CApplicationHost host;
    return host;
}

// The pointer is looked up at each call, so installing or clearing a host takes effect at once.
// The host is not owned here and must outlive its installation.
IProjectHost& GetProjectHost() {
    IProjectHost* installed = GetProjectServices().host;
    return installed ? *installed : GetDefaultProjectHost();
}

} // namespace qc::project
