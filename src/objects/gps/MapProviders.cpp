// Reading the map provider file and the host rule of the user's map keys.

#include "objects/gps/MapProviders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include <cpprest/asyncrt_utils.h>
#include <cpprest/json.h>

#include "base/appparams/AppParameters.h"
#include "base/fsutil/ShellFolders.h"
#include "base/http/HttpRequest.h"

namespace qc::gps {

namespace {

// The provider file is installation data of a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxProviderFileBytes = 64u << 20;

// Held for each access to g_File, so a path set on one thread is never read half-written on
// another.
std::mutex g_FileLock;
// Empty means that no file was set; GetMapProviderFile then builds the default path beside the
// program.
std::string g_File;

// The file as UTF-8 text: a UTF-8 mark is skipped, a UTF-16LE mark converts the rest. Nothing when
// the file cannot be read.
bool ReadUtf8Auto(const std::string& path, std::string& text) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The size is tested before anything is read, so an oversized file costs no memory. A missing
    // file already fails in file_size through ec.
    if (ec || size > kMaxProviderFileBytes || !std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string raw = bytes.str();
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = raw.substr(3);
        return true;
    }
    if (raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE') {
        std::u16string wide;
        wide.reserve((raw.size() - 2) / 2);
        // Low byte first: the bytes 7B 00 give 0x007B, an opening brace. The casts to uint8_t keep
        // bytes from 0x80 up from being sign-extended into the other half. An odd last byte is
        // dropped.
        for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
            wide.push_back(char16_t(std::uint8_t(raw[i]) | (std::uint8_t(raw[i + 1]) << 8)));
        // The conversion throws on a broken surrogate pair; the file then counts as unreadable.
        try {
            text = utility::conversions::utf16_to_utf8(wide);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    // Without a mark the bytes pass through unchecked, so UTF-16 lacking its mark is left to fail
    // in the JSON parser.
    text = std::move(raw);
    return true;
}

// Throws when a member is missing or has the wrong type, which LoadProviderList turns into an
// empty list. Only "apiuid" may be absent; the record then keeps its default of -1.
ProviderRecord RecordOf(const web::json::value& v) {
    ProviderRecord r;
    const web::json::object& o = v.as_object();
    if (const auto it = o.find("apiuid"); it != o.end()) {
        const web::json::value& id = it->second;
        if (!id.is_integer())
            throw web::json::json_exception("apiuid");
        // Values past 32 bits keep their low 32 bits: 4294967297 becomes 1.
        r.apiuid = std::int32_t(std::uint32_t(std::uint64_t(id.as_number().to_int64())));
    }
    r.name = o.at("name").as_string();
    r.url = o.at("url").as_string();
    r.cpy = o.at("cpy").as_string();
    return r;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The host of a template whose placeholders stand in the path or query; empty unless it is an
// http or https address with a plain host.
std::string HostOf(const std::string& urlTemplate) {
    const auto scheme = urlTemplate.find("://");
    if (scheme == std::string::npos)
        return {};
    const auto hostEnd = urlTemplate.find_first_of("/?#", scheme + 3);
    if (urlTemplate.substr(0, hostEnd).find_first_of("{}") != std::string::npos)
        return {};
    std::string probe = urlTemplate;
    // Placeholders are not URL characters; any letter stands in for a value.
    for (char& c : probe)
        if (c == '{' || c == '}')
            c = 'x';
    qc::http::ParsedUrl parsed;
    if (!qc::http::ParseHttpUrl(probe, parsed))
        return {};
    return Lower(parsed.host);
}

} // namespace

void SetMapProviderFile(const std::string& path) {
    std::lock_guard lock(g_FileLock);
    g_File = path;
}

std::string GetMapProviderFile() {
    {
        // The lock covers just the copy of the path; the default is worked out without it.
        std::lock_guard lock(g_FileLock);
        if (!g_File.empty())
            return g_File;
    }
    const std::filesystem::path exe = qc::fsutil::GetExecutablePath();
    return (exe.parent_path() / "Settings" / "osm.json").string();
}

std::string BuiltInViewportTemplate() {
    return qc::base::GetAppParameterString("GPXViewportHost", "https://tile.googleapis.com") +
           kViewportPathTemplate;
}

std::vector<ProviderRecord> LoadProviderList(const std::string& path, const char* member,
                                             std::string* viewportTemplate) {
    std::string text;
    if (!ReadUtf8Auto(path, text))
        return {};
    std::error_code ec;
    // The error-code overload reports malformed text through ec, while the accessors further down
    // throw and need the try block.
    web::json::value root = web::json::value::parse(text, ec);
    if (ec || !root.is_object())
        return {};
    std::vector<ProviderRecord> list;
    try {
        web::json::object& o = root.as_object();
        // Taken before the records are read, so a bad record empties the list but leaves the
        // viewport set. The member name must stay spelled as in the file, or the lookup falls
        // through to the built-in template.
        if (viewportTemplate) {
            const auto it = o.find("GoolgeViewport");
            *viewportTemplate = it != o.end() ? it->second.as_string() : BuiltInViewportTemplate();
        }
        const web::json::array& records = o.at(member).as_array();
        list.reserve(records.size());
        for (const web::json::value& record : records)
            list.push_back(RecordOf(record));
    } catch (const std::exception&) {
        return {};
    }
    return list;
}

std::vector<ProviderRecord> LoadGoogleDataFromJSON(std::string& viewportTemplate) {
    return LoadProviderList(GetMapProviderFile(), "providersGoogle", &viewportTemplate);
}

std::vector<ProviderRecord> LoadOSMDataFromJSON() {
    return LoadProviderList(GetMapProviderFile(), "providersOSM", nullptr);
}

std::vector<std::string> ProviderFileHosts() {
    std::vector<std::string> hosts;
    // Fetched once, so both lists come from the same path even if another one is set meanwhile.
    const std::string path = GetMapProviderFile();
    std::string viewport;
    auto add = [&hosts](const std::string& urlTemplate) {
        std::string host = HostOf(urlTemplate.substr(0, urlTemplate.find('|')));
        if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end())
            hosts.push_back(std::move(host));
    };
    for (const ProviderRecord& r : LoadProviderList(path, "providersGoogle", &viewport)) {
        add(r.url);
        add(r.cpy);
    }
    // Empty when the file could not be read. If the file has no viewport member, the host of the
    // built-in template is listed instead.
    if (!viewport.empty())
        add(viewport);
    for (const ProviderRecord& r : LoadProviderList(path, "providersOSM", nullptr))
        add(r.url);
    return hosts;
}

// The host must match in full, apart from case; a subdomain of a listed host does not pass, while
// port and path play no part. The file is read again on each call.
bool TemplateHostIsListed(const std::string& urlTemplate) {
    const std::string host = HostOf(urlTemplate);
    if (host.empty())
        return false;
    const std::vector<std::string> hosts = ProviderFileHosts();
    return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

} // namespace qc::gps
