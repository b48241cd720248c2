#pragma once
// Command-line entry points of the XMP writer and reader of the developer tool qcutil:
//   xmp-write <tags.json> [<markers.json>]  prints the packet for a record and a marker list;
//   xmp-read <packet.xmp>                   prints the record read from a packet as JSON.
// tags.json is an object whose members are named after the record's fields ("title", "width",
// "frameRate", "includeThumbnail", ...); "thumbnailFile" names a picture file that becomes the
// thumbnail stream. markers.json is an array of {"start", "end", "name", "comment", "color"} where
// "color" is
// "#RRGGBB" (a marker without it has no colour).

#include <iosfwd>
#include <string>
#include <vector>

#include "base/xmp/ProjectMetaTags.h"

namespace qc::xmp {

int RunXmpWriteCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunXmpReadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The JSON forms behind the commands; false with a message on a bad document.
[[nodiscard]] bool TagsFromJson(const std::string& json, ProjectMetaTags& tags, std::string& error);
[[nodiscard]] bool MarkersFromJson(const std::string& json, std::vector<MediaMarker>& markers,
                                   std::string& error);
std::string TagsToJson(const ProjectMetaTags& tags);

} // namespace qc::xmp
