#pragma once
// The timeline thumbnails on disk when the options change: emptied by "Clear cache", moved when
// the data folder changes.

#include <string>

namespace qc::ui {

// <data>FileCache/Thumbnails/ of a data folder (a separator added when missing).
std::string ThumbnailFolder(const std::string& dataFolder);
// Deletes every cached "*.png" below the data folder's thumbnail folder (links are not followed).
void ClearThumbnailCache(const std::string& dataFolder);
// Moves every "*.png" below the old data folder's thumbnail folder to the same relative place
// below the new one, creating its folders; nothing else is moved and the old folders stay. A file
// that cannot be moved stays where it was. The number of files moved.
int MoveThumbnailCache(const std::string& oldDataFolder, const std::string& newDataFolder);

} // namespace qc::ui
