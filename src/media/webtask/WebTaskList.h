#pragma once
// The saved download list "weblinks.xml": WebTasks/Count and one section WebTasks/Task-<i> per
// task with the task's keys as elements holding decimal or plain text.
//
// Reading is bounded: at most kMaxSavedTasks tasks and no more than the sections present, texts
// cut to sane lengths, sizes outside their range dropped, a thumbnail path outside the thumbnail
// folder forgotten. Tasks that were downloading or waiting load as stopped; a task whose
// destination is not a regular file loads as stopped with nothing downloaded.

#include <string>
#include <vector>

#include "media/webtask/WebTask.h"

namespace qc::media::webtask {

constexpr long long kMaxSavedTasks = 10000;

// <per-user application data>/Tolvane/Pellisk/weblinks.xml; the folders are made when create is
// set. Empty when they cannot be made.
std::string WebLinksFilePath(bool create);

// Writes the list (over the file). True when the file was written.
bool SaveWebTasks(const std::string& path, const std::vector<CWebTask*>& tasks);
// Reads the list; an absent or unreadable file gives none.
std::vector<MyMem::TRefPtr<CWebTask>> LoadWebTasks(const std::string& path,
                                                   const CWebTask::ServicesFactory& factory,
                                                   const std::string& thumbnailFolder);

// Whether `path` names something inside `folder` (lexically, after resolving "." and ".." and
// symbolic links of the parts that exist).
bool IsInsideFolder(const std::string& path, const std::string& folder);

} // namespace qc::media::webtask
