// The curves presets (".acv") of the curves adjustment and the timeline's object-kind colours.

#include <sys/stat.h>

#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "base/lut/LutFiles.h"
#include "base/objectkinds/ObjectKinds.h"
#include "settings/appsettings/AppSettings.h"

namespace qc::settings {

namespace {

// stat follows symbolic links, so a link to a regular file counts as a file.
bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Appends to the list and leaves its earlier entries alone. Files that are not regular or do not
// parse are skipped silently, and the result is true even when nothing was added.
bool CAppSettings::LoadCurvesFolder(const std::string& folder, bool builtIn,
                                    std::vector<structCurvesTemplate>& list) {
    std::vector<std::string> files;
    fsutil::FindFilesByMask(folder, "*.acv", files);
    // An upper bound, since skipped files add no entry.
    list.reserve(list.size() + files.size());
    for (const auto& file : files) {
        if (!IsFile(file))
            continue;
        // A fresh record for each file, so curves from a failed parse cannot leak into the next
        // preset.
        structCurvesTemplate preset;
        if (!LoadAcvCurves(preset.curves, file))
            continue;
        std::string name;
        fsutil::SplitPath(file, nullptr, nullptr, &name, nullptr);
        preset.name = name;
        preset.builtIn = builtIn ? 1 : 0;
        preset.path = preset.path2 = file;
        list.push_back(std::move(preset));
    }
    return true;
}

// The program's folder is read before the user's for each list, so a built-in preset precedes a
// user preset of the same name; both are kept.
bool CAppSettings::LoadCurvesTemplates() {
    LoadCurvesFolder(m_programFolder + "Templates/Curves/RGB/", true, m_RGBCurvesTemplates);
    LoadCurvesFolder(m_userTemplateFolder + "Curves/RGB/", false, m_RGBCurvesTemplates);
    LoadCurvesFolder(m_programFolder + "Templates/Curves/YUV/", true, m_YUVCurvesTemplates);
    LoadCurvesFolder(m_userTemplateFolder + "Curves/YUV/", false, m_YUVCurvesTemplates);
    return true;
}

// A path that was set explicitly wins. Otherwise the path is built under the application data
// folder, and an empty result means that this folder is unknown.
std::string CAppSettings::GetUserColorsPath() const {
    if (!m_userColorsPath.empty())
        return m_userColorsPath;
    std::string folder = fsutil::GetShellFolder(fsutil::CSIDL_APPDATA, false);
    if (folder.empty())
        return {};
    fsutil::AppendSubfolder(folder, "Tolvane", true);
    fsutil::AppendSubfolder(folder, "Quillcut", true);
    return folder + "colors.xml";
}

// The program's file is read first as the defaults, then one file as the current colours: the
// user's or, when there is none, the program's a second time. The result tells only whether the
// second read succeeded.
std::int32_t CAppSettings::LoadTimelineColors() {
    std::string user = GetUserColorsPath();
    if (user.empty())
        return 0;
    const std::string defaults = m_programFolder + "Settings/colors.xml";
    if (IsFile(defaults)) {
        base::LoadColorsFromXML(defaults, true);
        if (!IsFile(user))
            user = defaults;
    }
    return base::LoadColorsFromXML(user, false) ? 1 : 0;
}

std::int32_t CAppSettings::SaveTimelineColors() {
    const std::string user = GetUserColorsPath();
    return user.empty() ? 0 : (base::SaveColorsToXML(user) ? 1 : 0);
}

} // namespace qc::settings
