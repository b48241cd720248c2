/*
 * Turns recent paths into menu captions and disables the entries when opening is not allowed. Fill
 * captions each path through GetRecentFileCaption, while ApplyRecentItemsEnabled works on a menu's
 * separate controls by their ids.
 */
#include "ui/controls/RibbonRecentFiles.h"

#include <algorithm>

#include "settings/appregistry/RecentFileList.h"

namespace qc::ui {

namespace {

std::string FileTitle(const std::string& path) {
    // Both separators count, since cloud paths use backslashes; without one the whole path is the
    // title.
    const size_t slash = path.find_last_of("\\/");
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    if (title.size() > 260)
        title.resize(260);
    return title;
}

} // namespace

std::string GetRecentFileCaption(const std::string& path) {
    if (settings::CRecentFileListEx::IsCloudPath(path))
        return "Cloud: " + FileTitle(path);
    return FileTitle(path);
}

void ApplyRecentItemsEnabled(wk::CommandBar* menu, UINT firstId, int listSize, bool itemsEnabled,
                             bool haveList) {
    if (!menu || itemsEnabled || !haveList)
        return;
    for (int i = 0; i < menu->GetControlCount(); ++i) {
        wk::BarControl* c = menu->GetControl(i);
        // Size 4 from id 57616 covers 57616 to 57620; a negative size counts as 0 instead of
        // wrapping to a huge UINT.
        if (c->GetID() >= firstId && c->GetID() <= firstId + UINT(std::max(0, listSize)))
            c->SetFlags(c->GetFlags() | wk::ControlFlagDisabled);
    }
}

void RecentFileListControl::Fill(const std::vector<std::string>& paths, bool itemsEnabled) {
    m_Paths = paths;
    ResetContent();
    for (const std::string& path : paths)
        AddString(GetRecentFileCaption(path));
    SetEnabled(itemsEnabled);
}

} // namespace qc::ui
