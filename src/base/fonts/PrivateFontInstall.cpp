/*
 * Adds a font file to fontconfig's current configuration and remembers its upper-cased path, so
 * that a second request returns early.
 */
#include "base/fonts/PrivateFontInstall.h"

#include <mutex>
#include <set>
#include <sys/stat.h>

#include <fontconfig/fontconfig.h>

#include "platform/win/Text.h"

namespace qc::fonts {
namespace {

std::mutex g_installedMutex;
std::set<std::string>& Installed() {
    static std::set<std::string> installed; // case-folded paths
    return installed;
}

} // namespace

bool InstallPrivateFont(const std::string& path) {
    const std::string key = text::ToUpper(path);
    // Held through check, add and insert, so that two threads can't both add the same path.
    std::lock_guard lock(g_installedMutex);
    if (Installed().count(key) != 0)
        return true;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())))
        return false;
    Installed().insert(key);
    return true;
}

} // namespace qc::fonts
