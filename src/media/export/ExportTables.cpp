/*
 * Answers the export's small lookups from constant tables and normalises the text of a date tag.
 * The functions keep no state between calls, and unknown input gets a general answer or an empty
 * optional. Row order matters in the message and preset tables, which are indexed by number, while
 * the MIME table is searched by name.
 */
#include "media/export/ExportTables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace qc::exporting {

ErrorMessage GetConversionErrorMessage(std::int32_t code) {
    static constexpr std::array<ErrorMessage, 6> kByCode{{
        {23070, "",
         "An error occurred while trying to process configuration of the output file. "
         "The conversion was not completed!"},
        {23071, "",
         "An error occurred while trying to create the output file. The conversion was "
         "not completed! Check the path validity of the output file."},
        {23072, "",
         "An error occurred while trying to finalize the output file. The conversion "
         "was not completed!"},
        {23073, "",
         "An error occurred while trying to read the source file. The conversion was "
         "not completed!"},
        {23074, "",
         "An error occurred while trying to write of the output file. The conversion "
         "was not completed!"},
        {23075, "", "No space left on HDD. The conversion was not completed!"},
    }};
    // The rows follow the codes without gaps: code 3 takes row 0 with string 23070, code 8 takes
    // row 5 with string 23075.
    if (code >= 3 && code <= 8)
        return kByCode[std::size_t(code - 3)];
    if (code == kErrorLowPageFile)
        return {0, "Errors.ConversionNotCompleted", ""};
    return {23030, "", "Error during conversion. The conversion was not completed!"};
}

std::optional<ExportPreset> FindExportPreset(std::uint32_t preset) {
    // A row's position is its preset number less one. The repeated row must stay, since removing
    // it would shift the last preset.
    static constexpr std::array<ExportPreset, 12> kPresets{{
        {25165, 25120}, // Web, For YouTube
        {25165, 25123}, // Web, For Instagram
        {25165, 25125}, // Web, For Vimeo
        {25157, 25109}, // Play Station, To PSP
        {25160, 25105}, // Xbox 360, To WMV
        {25153, 25110}, // iPhone / iPad / iPod / iTunes, To MP4
        {25166, 25108}, // Android, To MP4
        {25151, 25101}, // DVD Player, To DVD
        {25165, 25124}, // Web, For Twitter
        {25165, 25121}, // Web, For Facebook
        {25165, 25123}, // Web, For Instagram
        {25150, 25100}, // Personal Computer, To AVI
    }};
    // Bits 24 to 29 and bit 31 are ignored: 0x01000003 is preset 3 and gives 25165 and 25125. Zero
    // is refused before the subtraction below could wrap round.
    const std::uint32_t number = preset & kPresetNumberMask;
    if (number == 0 || (preset & kPresetNotApplied) || number > kPresets.size())
        return std::nullopt;
    return kPresets[number - 1];
}

bool ContainerTakesSphericalData(std::int32_t container) {
    return container == 121 || container == 125 || container == 126;
}

// Turns ".MP4" into "mp4" and then compares the whole text, so only one leading point is dropped
// and a full file name finds no match.
std::string MimeTypeOfExtension(std::string_view extension) {
    struct Row {
        const char* extension;
        const char* mime;
    };
    static constexpr Row kTypes[] = {
        {"mp4", "video/mp4"},        {"m4v", "video/mp4"},   {"mov", "video/quicktime"},
        {"mkv", "video/x-matroska"}, {"webm", "video/webm"}, {"avi", "video/x-msvideo"},
        {"wmv", "video/x-ms-wmv"},   {"flv", "video/x-flv"}, {"mpg", "video/mpeg"},
        {"mpeg", "video/mpeg"},      {"ts", "video/mp2t"},   {"m2ts", "video/mp2t"},
        {"3gp", "video/3gpp"},       {"gif", "image/gif"},   {"mp3", "audio/mpeg"},
        {"m4a", "audio/mp4"},        {"aac", "audio/aac"},   {"wav", "audio/wav"},
        {"flac", "audio/flac"},      {"ogg", "audio/ogg"},   {"wma", "audio/x-ms-wma"},
    };
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    std::string lower(extension);
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 may have.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const Row& row : kTypes)
        if (lower == row.extension)
            return row.mime;
    return "application/octet-stream";
}

namespace {

// The month is checked before it indexes kDays. February has 29 days in the table, and the last
// test takes that day back outside leap years: 29 February passes for 2000 but not for 1900. Years
// below 100 fail, so a two-digit year is not taken literally.
bool ValidDate(int day, int month, int year) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > kDays[month - 1])
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

// Expects a date that ValidDate has accepted; the month comes first in the result.
std::string Format(int day, int month, int year) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
    return text;
}

} // namespace

std::optional<std::string> ParseTagDate(const std::string& text) {
    int day = 0, month = 0, year = 0, used = 0;
    // "5.3.2024" becomes "03/05/2024". The %n stores how far the scan got without adding to the
    // count of 3, and from there only spaces may follow: in "5.3.20245" the last digit is left
    // over and this form is refused.
    if (std::sscanf(text.c_str(), " %2d.%2d.%4d%n", &day, &month, &year, &used) == 3 &&
        text.find_first_not_of(' ', std::size_t(used)) == std::string::npos &&
        ValidDate(day, month, year))
        return Format(day, month, year);
    std::tm tm{};
    // The %x form follows the process's current time locale, and the whole text must be used up.
    // The tm struct counts months from 0 and years from 1900, hence the corrections below.
    const char* end = ::strptime(text.c_str(), "%x", &tm);
    if (end && *end == '\0' && ValidDate(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900))
        return Format(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return std::nullopt;
}

} // namespace qc::exporting
