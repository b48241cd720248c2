#pragma once
// The open-file filter texts of the resources pane's imports, in one place: the four kinds the
// add commands import, GPS tracks and movement-map projects. Dropped files and folders are sorted
// by the same texts.

#include <string>
#include <vector>

namespace qc::ui {

const std::string& ImageFilesFilter();
const std::string& AudioFilesFilter();
const std::string& VideoFilesFilter();
const std::string& LUTFilesFilter();
const std::string& GPXFilesFilter();
// "Add map": one project file or any file.
const std::string& MoveMapProjectFilesFilter();
// "Create movement map": the save dialog's filter.
const std::string& MoveMapProjectSaveFilter();

// The import filter of a resource kind (0 image, 1 sound, 2 video, 5 LUT, 7 telemetry); empty for
// the other kinds.
const std::string& ImportFilterOfKind(int kind);

// Moves the paths whose lower-case extension occurs in one of the five filter texts to the front,
// in their order, and returns the new end; "." and ".." and extensions no filter holds are left
// behind. The test is a plain search in the texts, so a path without an extension, or with the
// start of a listed one (".mp"), stays: the imports that follow skip what no kind takes.
std::vector<std::string>::iterator KeepSupportedFiles(std::vector<std::string>::iterator first,
                                                      std::vector<std::string>::iterator last);

} // namespace qc::ui
