#pragma once
// The rules of the application menu's recent-project list: how an entry is captioned (cloud
// projects as "Cloud: " and their file name) and, while projects must not be opened from the list,
// which of the menu's controls are disabled.

#include <string>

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

} // namespace qc::ui
