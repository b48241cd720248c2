#pragma once
// Adding conversion sources to a profile manager's list: media files, project files (one source
// that plays the whole project), folder trees and DVD title sets. Paths that are not regular files
// (vanished, FIFOs, devices) are refused before anything opens them; a folder walk follows no
// symbolic link and stops at a fixed depth.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/profiles/ProfileManager.h"
#include "model/project/Project.h"

namespace qc::ui {

// How deep a folder tree is searched for sources.
constexpr int kSourceFolderDepth = 16;

class CSourceAdder {
public:
    explicit CSourceAdder(profiles::CProfileManager& manager) : m_Manager(manager) {}

    // Opens the path and adds it: negative on failure (nothing added), 1 when a protected DVD was
    // declined, otherwise the open result. The first source of an empty list becomes the
    // selected one.
    LONG AddSourceFile(const std::string& path, std::uint8_t flags);
    // A DVD title set of the folder ("VIDEO_TS/VIDEO_TS.IFO", then "VIDEO_TS.IFO") or else every
    // regular file of the folder tree; failed files are not reported. The number added.
    int AddSourceFolder(const std::string& folder);
    // The title set of a DVD folder: its path, or empty when the folder holds none.
    static std::string FindDvdTitleSet(const std::string& folder);

    // Questions (unset: No): a protected DVD, an unindexed file to be indexed; the path an
    // indexed copy goes to (empty: none).
    std::function<bool()> askOpenProtected;
    std::function<bool()> askIndex;
    std::function<std::string()> askIndexPath;
    // Errors the caller shows: 23013 (the source as target), 23014 (indexing failed), 23024.
    std::function<void(int stringId, const std::string& path)> showError;
    // The window shown while a project file opens (24098; unset or null: none). A cancel in it
    // makes the project a failed source.
    std::function<std::unique_ptr<project::IProjectProgress>(const std::string& text)> showProgress;
    // The window that shows an opening file's progress (its listener; may be null).
    class COnFileOpen* fileOpen = nullptr;

private:
    int AddFolderTree(const std::string& folder, int depth);
    profiles::CProfileManager& m_Manager;
    std::vector<project::ProjectRef> m_Projects; // projects served as sources
};

} // namespace qc::ui
