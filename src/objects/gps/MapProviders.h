#pragma once
// The map provider file ("Settings/osm.json" beside the program): the map types offered for the
// Google map tiles service and for OpenStreetMap tile providers, and the Google viewport template.
// The file is UTF-8 (with or without a byte-order mark) or UTF-16LE with its byte-order mark; it is
// read anew whenever a map type list is rebuilt.

#include <cstdint>
#include <string>
#include <vector>

namespace qc::gps {

// One record of a provider list.
struct ProviderRecord {
    std::string name;
    std::string url;
    std::string cpy;          // OpenStreetMap: the copyright; Google: the session endpoint
    std::int32_t apiuid = -1; // the id of the key the map type needs (above 0: needs one)
    bool operator==(const ProviderRecord&) const = default;
};

// One entry of an object's map type list (index = the map type's value).
struct MapProviderEntry {
    std::string url;
    std::string cpy;
    std::int32_t apiKeyId = -1;
};

// The custom URL's map type value.
constexpr std::int32_t kCustomMapType = 9999;
// The path and query of the built-in viewport template (after the setting's scheme and host).
inline constexpr const char* kViewportPathTemplate =
    "/tile/v1/viewport?session={session}&key={apikey}&zoom={z}&north={n}&south={s}&east={e}&"
    "west={w}";

// The provider file the objects read: "<program folder>/Settings/osm.json" unless one was set.
void SetMapProviderFile(const std::string& path);
std::string GetMapProviderFile();

// The "providersGoogle" list; the viewport template becomes the file's "GoolgeViewport" or, when
// the file has none, the built-in template. Any fault of the file gives an empty list (a viewport
// taken before the fault stays; an unreadable file leaves it as it was).
std::vector<ProviderRecord> LoadGoogleDataFromJSON(std::string& viewportTemplate);
// The "providersOSM" list.
std::vector<ProviderRecord> LoadOSMDataFromJSON();
// The same from a given file.
std::vector<ProviderRecord> LoadProviderList(const std::string& path, const char* member,
                                             std::string* viewportTemplate);
// The built-in viewport template: the setting "GPXViewportHost" and the path above.
std::string BuiltInViewportTemplate();

// The hosts the provider file names in its templates (tile, session and viewport addresses),
// lower-case. A user's key from the settings goes only to templates on these hosts.
std::vector<std::string> ProviderFileHosts();
// True when the template is an http or https URL whose host the provider file names.
bool TemplateHostIsListed(const std::string& urlTemplate);

} // namespace qc::gps
