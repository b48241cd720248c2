/*
 * Locates, checks and parses the publisher configuration. ReadCustomConfigFile opens one path,
 * refuses files by type, owner, permissions or size, converts the bytes to UTF-8 and hands the
 * text to ParseCustomConfig, which checks encoding and nesting before the JSON parser runs. Bad
 * content gives an empty record rather than an error, so a failure code concerns the file and not
 * what it says. The check interval travels beside the configuration and has its own process-wide
 * value here, which parsing does not touch.
 */
#include "settings/appsettings/CustomConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <filesystem>

#include <cpprest/json.h>

#include "base/streams/StreamHelper.h"
#include "platform/registry/Registry.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace qc::settings {
namespace {

// Atomic, so one thread can read the interval while another sets it.
std::atomic<std::int32_t> g_checkInterval{0};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return text::ToUpper(a) == text::ToUpper(b);
}

// The text of a key whose value is a JSON string; false when the key is missing or not a string.
bool GetJsonText(const web::json::object& object, const char* key, std::string& text) {
    auto it = object.find(key);
    // A number or boolean counts as a missing key, so "check_interval": 60 without quotes has no
    // effect.
    if (it == object.end() || !it->second.is_string())
        return false;
    text = it->second.as_string();
    return true;
}

// Closes the descriptor on every return path. Copying is disabled because two owners would close
// the same number twice, the second time perhaps hitting a file opened in between.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor() {
        // A negative value is a failed open, with nothing to close.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// ENOTDIR means that a parent in the path is not a folder, so the file counts as missing just as
// with ENOENT.
HRESULT ErrnoResult(int error) {
    if (error == ENOENT || error == ENOTDIR)
        return STG_E_FILENOTFOUND;
    if (error == EACCES || error == EPERM)
        return E_ACCESSDENIED;
    return E_FAIL;
}

} // namespace

// The user's path precedes the machine's. A root without a hive path is left out, so the list can
// be shorter than two.
std::vector<std::string> CustomConfigPaths() {
    std::vector<std::string> paths;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        // The program's configuration folders are the folders of its hives.
        const std::filesystem::path hive = regstore::HivePath(root);
        if (!hive.empty())
            paths.push_back((hive.parent_path() / kCustomConfigFileName).string());
    }
    return paths;
}

// Skips white space, takes one optional sign, and stops at the first character that is not a
// digit: "12abc" gives 12 and "abc" gives 0.
std::int32_t LeadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is 2147483648, one above INT32_MAX, so the next step reaches at most
        // 21474836489, which 64 bits hold easily. The extra one also lets "-2147483648" come out
        // as INT32_MIN below.
        if (value > std::int64_t(INT32_MAX) + 1)
            value = std::int64_t(INT32_MAX) + 1; // stays above the range, never overflows
    }
    if (negative)
        return value > INT32_MAX ? INT32_MIN : std::int32_t(-value);
    return value > INT32_MAX ? INT32_MAX : std::int32_t(value);
}

// Counts depth only and does not match bracket kinds, so true does not mean valid JSON; that is
// left to the parser. It stops at the first bracket that goes too deep.
bool JsonNestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

CustomConfigFile ParseCustomConfig(const std::string& text) {
    CustomConfigFile file;
    // The parser recurses without a limit and takes any bytes: both are checked first.
    if (!text::IsValidUtf8(text) || !JsonNestingWithin(text, kMaxCustomConfigDepth))
        return file;
    web::json::value root;
    try {
        std::error_code error;
        root = web::json::value::parse(text, error);
        if (error || !root.is_object())
            return file;
        const web::json::object& object = root.as_object();
        structCustomConfig config;
        bool present = false;
        // Paired with keys by position: an entry added or moved in one array needs the same change
        // in the other.
        std::string* const texts[] = {&config.author,   &config.publisher,   &config.copyright,
                                      &config.password, &config.templateUrl, &config.videoUrl,
                                      &config.imageUrl};
        const char* const keys[] = {"author",       "publisher", "copyright", "password",
                                    "template_url", "video_url", "image_url"};
        // The call stands before "|| present" so that it runs for every key; the other way round,
        // reading would stop after the first key found.
        for (std::size_t i = 0; i < std::size(keys); ++i)
            present = GetJsonText(object, keys[i], *texts[i]) || present;
        std::string value;
        // Only the value that differs from the default makes the file a configuration:
        // "update_xml": "true" alone does not. The same goes for "pack_templates" below.
        if (GetJsonText(object, "update_xml", value) && EqualsNoCase(value, "false")) {
            config.updateXml = false;
            present = true;
        }
        if (GetJsonText(object, "pack_templates", value) && EqualsNoCase(value, "true")) {
            config.packTemplates = true;
            present = true;
        }
        // Here any string counts, even "no", because giving the key is itself recorded.
        if (GetJsonText(object, "hideCloud", value)) {
            config.hideCloudGiven = true;
            config.hideCloud = EqualsNoCase(value, "true");
            present = true;
        }
        // Stored outside the configuration and without setting present, so a file with this key
        // alone gives an interval but no configuration. Text without digits still gives 0, which
        // differs from an absent key.
        if (GetJsonText(object, "check_interval", value))
            file.checkInterval = LeadingInteger(value);
        if (present)
            file.config = std::move(config);
    } catch (const std::exception&) {
        // Drops whatever was filled in before the exception, such as the interval.
        file = CustomConfigFile();
    }
    return file;
}

HRESULT ReadCustomConfigFile(const std::string& path, CustomConfigFile& file) {
    // Reset first, so that after a failure the caller does not see values of an earlier file.
    file = CustomConfigFile();
    // Opened without blocking (a FIFO would wait for a writer) and checked on the open file.
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0)
        return ErrnoResult(errno);
    struct stat st {};
    // The result is computed from errno before the descriptor is closed, as close could change
    // errno.
    if (::fstat(fd.Get(), &st) != 0)
        return ErrnoResult(errno);
    // The first reason that applies is the one logged. The type is tested first because st_size is
    // a meaningful length only for a regular file.
    const char* refusal = nullptr;
    if (!S_ISREG(st.st_mode))
        refusal = "not a regular file";
    else if (st.st_uid != ::geteuid() && st.st_uid != 0)
        refusal = "owned by another user";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        refusal = "writable by group or others";
    else if (std::uint64_t(st.st_size) > kMaxCustomConfigBytes)
        refusal = "larger than 1 MiB";
    if (refusal) {
        QC_LOG_WARNING("Publisher configuration %s ignored: %s", path.c_str(), refusal);
        return E_ACCESSDENIED;
    }
    std::string bytes(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    // read may deliver less than asked or be interrupted by a signal, so it is repeated. The
    // buffer has the size seen by fstat, which keeps the limit even if the file grows meanwhile;
    // if it shrank, resize cuts off the unused tail.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    bytes.resize(got);
    IStreamPtr stream;
    std::string text;
    if (SUCCEEDED(CreateMemoryStreamFromBuffer(bytes.data(), DWORD(bytes.size()), &stream)) &&
        SUCCEEDED(ReadStreamUtf8Auto(stream.get(), &text)))
        file = ParseCustomConfig(text);
    return S_OK;
}

std::int32_t GetTemplateCheckInterval() {
    return g_checkInterval.load();
}

void SetTemplateCheckInterval(std::int32_t seconds) {
    g_checkInterval = seconds;
}

std::string CustomConfigToJson(const std::optional<structCustomConfig>& config) {
    if (!config)
        return "null";
    web::json::value v = web::json::value::object();
    v["author"] = web::json::value::string(config->author);
    v["publisher"] = web::json::value::string(config->publisher);
    v["copyright"] = web::json::value::string(config->copyright);
    // The mask shows that a password is set without revealing it; an empty one stays empty.
    v["password"] = web::json::value::string(config->password.empty() ? "" : "***");
    v["template_url"] = web::json::value::string(config->templateUrl);
    v["video_url"] = web::json::value::string(config->videoUrl);
    v["image_url"] = web::json::value::string(config->imageUrl);
    v["update_xml"] = web::json::value::boolean(config->updateXml);
    v["pack_templates"] = web::json::value::boolean(config->packTemplates);
    // null separates a file without "hideCloud" from one that sets it to something other than
    // "true".
    v["hideCloud"] = config->hideCloudGiven ? web::json::value::boolean(config->hideCloud)
                                            : web::json::value::null();
    return v.serialize();
}

} // namespace qc::settings
