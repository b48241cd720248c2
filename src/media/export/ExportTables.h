#pragma once
// Fixed tables of the export: the message shown for a failed run by its first error code, the
// project's export presets as device and format commands, MIME types of output extensions, and the
// date of an output's "Date" tag.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qc::exporting {

// Code of a run stopped for want of page-file space (set by the owner, not the driver).
constexpr std::int32_t kErrorLowPageFile = 9;

// The message of a failed run: by code 3-8, code 9 names its message key, anything else (also 0
// with a failed result) the general one.
struct ErrorMessage {
    int stringId = 0;      // language string id, 0 for a message key
    const char* key = "";  // message key when stringId is 0
    const char* text = ""; // the English text
};
ErrorMessage GetConversionErrorMessage(std::int32_t code);

// The device and format commands of a project's export preset word (its preset number in bits 0 to
// 23); nothing for 0, an unknown preset or one with the "apply no preset" bit 0x40000000.
struct ExportPreset {
    int deviceCommand = 0;
    int formatCommand = 0;
};
constexpr std::uint32_t kPresetNotApplied = 0x40000000u;
constexpr std::uint32_t kPresetNumberMask = 0x00FFFFFFu;
std::optional<ExportPreset> FindExportPreset(std::uint32_t preset);

// Whether an output container carries 360 video metadata (MP4 and its web forms).
bool ContainerTakesSphericalData(std::int32_t container);

// The MIME type of an output's extension (with or without its point, any case);
// "application/octet-stream" for others.
std::string MimeTypeOfExtension(std::string_view extension);

// A "Date" tag's text as "%m/%d/%Y": "dd.mm.yyyy" first, then the user's locale date form (%x);
// nothing when neither reads.
std::optional<std::string> ParseTagDate(const std::string& text);

} // namespace qc::exporting
