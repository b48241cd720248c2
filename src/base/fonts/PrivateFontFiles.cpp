/*
 * Finds the files of one installed face and keeps those that are not the system's.
 * GetPrivateFontFiles asks fontconfig for the best match, drops it unless it bears the asked
 * family name, and passes each of its files through IsSystemFile. That check goes by folder first,
 * with the folders from SystemFontFolders, and by file owner second.
 */
#include "base/fonts/PrivateFontFiles.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/win/Text.h"

namespace qc::fonts {
namespace {

// The added slash keeps the comparison to whole folder names: "/usr/share/fonts2/a.ttf" is not
// under "/usr/share/fonts". A folder is not under itself, so SystemFontFolders tests equality
// separately.
bool IsUnder(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return false;
    std::string f = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, f.size(), f) == 0;
}

std::vector<std::string> UserFolders() {
    std::vector<std::string> folders;
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.emplace_back(home);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        folders.emplace_back(data);
    return folders;
}

// The font folders of fontconfig that do not belong to the user.
std::vector<std::string> SystemFontFolders(FcConfig* config) {
    std::vector<std::string> folders;
    std::vector<std::string> user = UserFolders();
    // The list must be closed with FcStrListDone; its strings are copied before that.
    FcStrList* dirs = FcConfigGetFontDirs(config);
    if (!dirs)
        return folders;
    while (FcChar8* d = FcStrListNext(dirs)) {
        std::string dir = reinterpret_cast<const char*>(d);
        bool isUser = false;
        for (const auto& u : user)
            isUser = isUser || IsUnder(dir, u) || dir == u;
        if (!isUser)
            folders.push_back(dir);
    }
    FcStrListDone(dirs);
    return folders;
}

bool IsSystemFile(const std::string& path, const std::vector<std::string>& systemFolders) {
    for (const auto& folder : systemFolders)
        if (IsUnder(path, folder))
            return true;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false; // owner unknown: kept
    // Root as owner tells nothing when the program itself runs as root, since the user's own files
    // would then be root's too.
    return st.st_uid == 0 && ::getuid() != 0;
}

} // namespace

bool GetPrivateFontFiles(const LOGFONTW& description, std::vector<std::string>& paths) {
    paths.clear();
    std::string family = GetWideField(description.lfFaceName);
    if (family.empty() || !FcInit())
        return false;
    FcConfig* config = FcConfigGetCurrent();
    if (!config)
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // A weight of 0 means "don't care" in a LOGFONT and is taken as 400. The cap is the top of the
    // OpenType scale, which the conversion to fontconfig's scale accepts.
    LONG weight = description.lfWeight > 0 ? description.lfWeight : FW_NORMAL;
    FcPatternAddDouble(pattern, FC_WEIGHT,
                       FcWeightFromOpenTypeDouble(double(std::min<LONG>(weight, 1000))));
    FcPatternAddInteger(pattern, FC_SLANT, description.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    // fontconfig always offers a substitute: the face counts only when it is of the family asked
    // for.
    bool sameFamily = false;
    FcChar8* name = nullptr;
    // A face can carry several family names, for instance in other languages; one equal name is
    // enough.
    for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch;
         ++i)
        sameFamily = text::EqualsNoCase(reinterpret_cast<const char*>(name), family);
    if (sameFamily) {
        std::vector<std::string> systemFolders = SystemFontFolders(config);
        FcChar8* file = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FILE, i, &file) == FcResultMatch; ++i) {
            std::string path = reinterpret_cast<const char*>(file);
            if (!IsSystemFile(path, systemFolders))
                paths.push_back(path);
        }
    }
    // name and file point into match, so it is released only after the paths are copied.
    FcPatternDestroy(match);
    return !paths.empty();
}

} // namespace qc::fonts
