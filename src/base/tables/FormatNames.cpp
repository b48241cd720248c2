/*
 * Turns a container format code into its display name by scanning a small constant table from the
 * top, so no set-up call is needed and the returned text lives as long as the program.
 */
#include "base/tables/FormatNames.h"

namespace qc::tables {
namespace {

struct FormatNameRow {
    std::int32_t code;
    const char* name;
};

// Searched in this order; 142 stands between 126 and 130, and 121 and 125 are both "MP4".
constinit const FormatNameRow kFormatNames[] = {
    {1, "WAV"},         {2, "MP3"},    {3, "AIFF"},  {4, "AC3"},   {5, "DTS"},    {6, "AAC"},
    {7, "AMR"},         {8, "ADTS"},   {9, "CDDA"},  {10, "VOC"},  {11, "AU"},    {12, "FLAC"},
    {100, "AVI"},       {101, "OGG"},  {102, "DV"},  {103, "RM"},  {104, "MTV"},  {105, "AMV"},
    {106, "MKV"},       {107, "WEBM"}, {110, "MPG"}, {111, "VCD"}, {112, "DVD"},  {113, "TS"},
    {120, "MOV"},       {121, "MP4"},  {122, "PSP"}, {123, "3GP"}, {124, "3GPP"}, {125, "MP4"},
    {126, "IPOD"},      {142, "BRAW"}, {130, "WM"},  {140, "SWF"}, {141, "FLV"},  {150, "GIF"},
    {151, "ANIMATION"}, {152, "APNG"}, {153, "MXF"},
};

} // namespace

// Code 142 gives "BRAW" although its row precedes 130, since the scan does not rely on sorted
// codes.
const char* GetContainerFormatName(std::int32_t code) {
    for (const auto& row : kFormatNames)
        if (row.code == code)
            return row.name;
    // Reached for codes in the gaps, such as 108.
    return "";
}

} // namespace qc::tables
