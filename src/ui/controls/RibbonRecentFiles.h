#pragma once
// The rules of the application menu's recent-project list: how an entry is captioned (cloud
// projects as "Cloud: " and their file name) and, while projects must not be opened from the list,
// which of the menu's controls are disabled.

#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"

namespace qc::ui {

// The caption of a recent entry: "Cloud: " and the file title for a cloud pseudo-path, else the
// file title; at most 260 characters of title.
std::string GetRecentFileCaption(const std::string& path);

// After the list's items were filled: with the items disabled and a recent list present, every
// control of the menu whose id lies from firstId to firstId + listSize (both included) is
// disabled.
void ApplyRecentItemsEnabled(wk::CommandBar* menu, UINT firstId, int listSize, bool itemsEnabled,
                             bool haveList);

// The recent-documents list of the application menu: one entry per recent path, captioned by
// the rule above, all disabled while projects must not be opened from the list. Made with its
// flag set it leaves the entries alone after the menu's layout (no hiding pass of its own).
class RecentFileListControl : public wk::BarControl {
public:
    RecentFileListControl(wk::CommandBar* parent, UINT id, std::string caption,
                          bool skipHidingPass = true)
        : wk::BarControl(parent, wk::ControlButton, id, std::move(caption)),
          m_SkipHidingPass(skipHidingPass) {}
    bool SkipsHidingPass() const { return m_SkipHidingPass; }
    void Fill(const std::vector<std::string>& paths, bool itemsEnabled);
    const std::vector<std::string>& Paths() const { return m_Paths; }

private:
    bool m_SkipHidingPass;
    std::vector<std::string> m_Paths;
};

} // namespace qc::ui
