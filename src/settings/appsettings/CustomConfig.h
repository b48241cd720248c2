#pragma once
// The publisher configuration: a small JSON file that turns the editor into the authoring tool of a
// template publisher (author, publisher, copyright and password of saved templates, the addresses
// of the catalogue, the template files and the previews, and a few switches). It is looked for in
// the user's configuration folder, then in the machine's ($XDG_CONFIG_HOME and the first entry of
// $XDG_CONFIG_DIRS, each followed by "Tolvane/Quillcut/zarnik.json"), and read only when it is a
// regular file of at most 1 MiB that belongs to the user or to root and that neither the group nor
// others may write. Nothing writes it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

namespace qc::settings {

struct structCustomConfig {
    std::string author;
    std::string publisher;
    std::string copyright;
    std::string password;
    std::string templateUrl;
    std::string imageUrl;
    std::string videoUrl;
    bool updateXml = true;       // false only for "update_xml" "false" (any case)
    bool packTemplates = false;  // true only for "pack_templates" "true" (any case)
    bool hideCloudGiven = false; // the file has "hideCloud"
    bool hideCloud = false;      // "hideCloud" is "true" (any case)
};

constexpr const char* kCustomConfigFileName = "zarnik.json";
// Largest configuration read, and the deepest nesting of arrays and objects accepted.
constexpr std::uint64_t kMaxCustomConfigBytes = 1u << 20;
constexpr int kMaxCustomConfigDepth = 32;

// The places of the file, in the order they are looked at.
std::vector<std::string> CustomConfigPaths();

// What one file holds: the configuration when the file counts as one, and the check interval when
// the file gives "check_interval".
struct CustomConfigFile {
    std::optional<structCustomConfig> config;
    std::optional<std::int32_t> checkInterval;
};
// Reads one file: S_OK when it was read (whatever it held), a failure code when it is missing,
// cannot be opened or is refused (not a regular file, too large, or owned or writable by others;
// the refusal is logged once).
HRESULT ReadCustomConfigFile(const std::string& path, CustomConfigFile& file);
// Reads the text of a file (after its byte-order mark, UTF-16 converted) as above.
CustomConfigFile ParseCustomConfig(const std::string& text);

// Seconds between automatic template synchronisations: 0 at program start, set only by loading the
// configuration.
std::int32_t GetTemplateCheckInterval();
void SetTemplateCheckInterval(std::int32_t seconds);

// The leading decimal integer of a text, limited to the 32-bit range; 0 when there is none.
std::int32_t LeadingInteger(std::string_view text);
// Whether the arrays and objects of a JSON text (brackets outside strings) nest at most maxDepth
// deep.
bool JsonNestingWithin(std::string_view text, int maxDepth);

// The record as a JSON object for developers (the password as "***"); "null" for none.
std::string CustomConfigToJson(const std::optional<structCustomConfig>& config);

} // namespace qc::settings
