// Small services of the settings object that editors, effects and panes call after the start.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <unicode/locid.h>

#include "base/fsutil/Paths.h"
#include "effects/color/ToneEffects.h"
#include "formats/svg/SvgImageManager.h"
#include "gl/shaders/ShaderText.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"

namespace qc::settings {

namespace fs = std::filesystem;

namespace {

// False when the walk stopped at the file limit.
bool FindFilesBelow(const fs::path& folder, std::string_view mask, int depth, std::size_t limit,
                    std::vector<std::string>& files) {
    // The start folder has depth 0, so folders down to depth 64 are read; deeper ones are passed
    // over without a false result.
    constexpr int kMaxDepth = 64;
    std::error_code error;
    // symlink_status does not follow links, so a link to a folder is not entered and cannot lead
    // the walk in a circle. A missing folder counts as one without files.
    if (depth > kMaxDepth || !fs::is_directory(fs::symlink_status(folder, error)))
        return true;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    // The iterator gives no fixed order; sorting makes the result, and the choice of files under
    // the limit, repeatable.
    std::sort(entries.begin(), entries.end());
    std::vector<fs::path> folders;
    for (const auto& entry : entries) {
        const auto status = fs::symlink_status(entry, error);
        if (fs::is_directory(status))
            folders.push_back(entry);
        else if (fs::is_regular_file(fs::status(entry, error)) &&
                 fsutil::MatchMask(entry.filename().string(), mask)) {
            // Counts everything in the shared vector, including files it held before the call.
            // With a limit of 2, exactly two matches give true; a third gives false and leaves the
            // two in place.
            if (files.size() >= limit)
                return false;
            files.push_back(entry.string());
        }
    }
    // Subfolders come after the folder's own files.
    for (const auto& sub : folders)
        if (!FindFilesBelow(sub, mask, depth + 1, limit, files))
            return false;
    return true;
}

} // namespace

// Appends to files without clearing it first.
bool FindFilesRecursive(const std::string& folder, std::string_view mask,
                        std::vector<std::string>& files, std::size_t maxFiles) {
    return FindFilesBelow(fs::path(folder), mask, 0, maxFiles, files);
}

bool CAppSettings::AddToQuickAccess(std::vector<structQuickAccessItem>* list, std::int32_t* counter,
                                    const catalogue::CEffectTemplate& node) {
    // List and counter fall back to the settings' own members independently, so a caller with a
    // list of its own should pass its counter too.
    std::vector<structQuickAccessItem>& items = list ? *list : m_QuickAccessTemplates;
    std::int32_t& next = counter ? *counter : m_QuickAccessMaxId;
    if (IsInQuickAccess(&items, node))
        return false;
    std::int32_t icon = node.m_IconGroup;
    if (icon == -1)
        icon = node.m_SourceUid.empty() ? 1000 : 1001;
    // The counter holds the last number given out: at 4, the new item gets 5. A duplicate returns
    // earlier and uses up no number.
    items.push_back({++next, node.m_NodeUid, icon, {}});
    return true;
}

bool CAppSettings::IsImperialTelemetry() {
    // A reference into the parameters: the answer found below is stored there, and later calls
    // return it without asking for the locale. -1 stands for not decided.
    std::int32_t& value = m_params.UseImperialTelemetry;
    if (value != -1)
        return value == 1;
    const std::string name = icu::Locale::getDefault().getName();
    // The name ends in its country ("en_US"; a variant or keywords after it are cut off).
    std::string base = name.substr(0, name.find_first_of("@."));
    // Too short to hold a country; nothing is stored, so the next call tries again.
    if (base.size() < 2)
        return false;
    // "en_US@currency=USD" was cut to "en_US" above, which gives "US" here and "us" after
    // lowering.
    std::string country = base.substr(base.size() - 2);
    std::transform(country.begin(), country.end(), country.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    value = country == "gb" || country == "us" ? 1 : 0;
    return value == 1;
}

std::string CAppSettings::GetProxyMediaFolder() const {
    std::string folder = m_params.AppDataPath;
    // "/data" gives "/data/FileCache/ProxyMedia/"; an empty path gets no slash, so the result
    // stays relative.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "FileCache/ProxyMedia/";
}

std::int32_t CAppSettings::GetFileIconIndex(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/a.b/file" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return -1;
    std::string extension = fileName.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".animation")
        return 3;
    if (extension == ".movemap")
        return 4;
    // The position in this list gives the icon's index: with six built-in icons, position 2 is
    // index 8.
    const auto known =
        std::find(m_ShellIconExtensions.begin(), m_ShellIconExtensions.end(), extension);
    if (known != m_ShellIconExtensions.end())
        return std::int32_t(known - m_ShellIconExtensions.begin()) + kSmallIconCount;
    // Reached only for an extension not yet in the list. A failure is not remembered, so the next
    // file of that kind asks again.
    gfx::Image icon;
    if (!m_windows || !m_SmallImages ||
        !m_windows->GetFileTypeIcon(extension,
                                    m_SmallIconSide > 0 ? m_SmallIconSide : kSmallIconSide, icon))
        return -1;
    // The image list holds the six built-in icons, then one per extension in this order.
    if (m_SmallImages->AddIcon(icon) < 0)
        return -1;
    // Recorded only once the image was added; otherwise the positions here would no longer match
    // those in the image list.
    m_ShellIconExtensions.push_back(extension);
    return std::int32_t(m_ShellIconExtensions.size() - 1) + kSmallIconCount;
}

std::array<std::int32_t, 12> CAppSettings::GetDefaultTwistMatrix() {
    // Returned by value, so a caller can change its matrix without touching the built-in one.
    return *::GetBuiltInTwistMatrix(1);
}

} // namespace qc::settings

namespace qc::settings {

svg::SvgImageManager* CAppSettings::GetIconImageManager() {
    // Asked again each time: the store is released (and made anew) by the application's services.
    m_IconImageManager = &svg::GetSvgImageManager();
    return m_IconImageManager;
}

std::string CAppSettings::LoadShaderSource(std::string_view name) {
    return opengl::LoadShaderText(name);
}

} // namespace qc::settings
