/*
 * Gives a path its icon index by lower-casing the text after the last dot and looking it up in a
 * fixed table; whatever finds no match gets -1.
 */
#include "settings/appsettings/FileTypeIcons.h"

#include <array>
#include <string_view>
#include <utility>

namespace qc::settings {

int GetFileTypeIconIndex(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder name. In "a.b/clip" the dot is at 1 and
    // the slash at 3, so the file counts as having no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return -1;
    std::string ext = path.substr(dot + 1);
    // Only ASCII letters are folded, so table entries must be written in lower case to be found.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    static constexpr std::array<std::pair<std::string_view, int>, 40> kTable{{
        {"bmp", 0}, {"jpg", 0}, {"jpeg", 0},  {"png", 0}, {"tif", 0},  {"tiff", 0}, {"webp", 0},
        {"svg", 0}, {"psd", 0}, {"heic", 0},  {"mp3", 1}, {"wav", 1},  {"flac", 1}, {"ogg", 1},
        {"m4a", 1}, {"aac", 1}, {"wma", 1},   {"aif", 1}, {"aiff", 1}, {"mp4", 2},  {"mov", 2},
        {"mkv", 2}, {"avi", 2}, {"webm", 2},  {"mts", 2}, {"m2ts", 2}, {"mpg", 2},  {"mpeg", 2},
        {"wmv", 2}, {"flv", 2}, {"3gp", 2},   {"m4v", 2}, {"gif", 2},  {"ts", 2},   {"cube", 5},
        {"3dl", 5}, {"m3d", 5}, {"1dlut", 5}, {"gpx", 7}, {"mxf", 2},
    }};
    for (const auto& [e, kind] : kTable)
        if (e == ext)
            return kind;
    return -1;
}

} // namespace qc::settings
