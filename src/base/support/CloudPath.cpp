/*
 * Recognises, splits and builds the id form of a cloud path. Both IsCloudPath and ParseCloudPath
 * first compare the prefix and then hand the rest to ParseIdForm, so the test and the parse cannot
 * disagree. No state is kept.
 */
#include "base/support/CloudPath.h"

#include <cctype>
#include <charconv>

namespace qc::cloud {
namespace {

bool HasPrefix(std::string_view text) {
    if (text.size() < kCloudPathPrefix.size())
        return false;
    for (std::size_t i = 0; i < kCloudPathPrefix.size(); ++i)
        if (std::tolower((unsigned char)text[i]) !=
            std::tolower((unsigned char)kCloudPathPrefix[i]))
            return false;
    return true;
}

// "%I64d\%[^\n]" over the text after the prefix.
std::optional<CloudPath> ParseIdForm(std::string_view rest) {
    std::size_t at = 0;
    while (at < rest.size() && std::isspace((unsigned char)rest[at]))
        ++at;
    bool negative = false;
    if (at < rest.size() && (rest[at] == '+' || rest[at] == '-'))
        negative = rest[at++] == '-';
    // Blanks and the sign are consumed by hand because from_chars accepts neither blanks nor a
    // plus sign.
    const std::size_t digits = at;
    while (at < rest.size() && std::isdigit((unsigned char)rest[at]))
        ++at;
    if (at == digits)
        return std::nullopt;
    // The number is read without its sign so that the smallest int64_t fits: 9223372036854775808
    // is accepted after a minus and refused without one.
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(rest.data() + digits, rest.data() + at, magnitude);
    if (error != std::errc() || end != rest.data() + at ||
        magnitude > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX)))
        return std::nullopt;
    if (at >= rest.size() || rest[at] != '\\')
        return std::nullopt;
    std::string_view name = rest.substr(at + 1);
    name = name.substr(0, name.find('\n'));
    if (name.empty() || name.size() > kMaxCloudName)
        return std::nullopt;
    CloudPath path;
    // Negating in unsigned arithmetic avoids signed overflow; a magnitude of 1 wraps to 2^64 - 1,
    // which converts to -1.
    path.parentId = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    path.name = std::string(name);
    return path;
}

} // namespace

bool IsCloudPath(const char* path, bool parseTest) {
    if (!path)
        return false;
    const std::string_view text(path);
    if (!HasPrefix(text))
        return false;
    return !parseTest || ParseIdForm(text.substr(kCloudPathPrefix.size())).has_value();
}

std::optional<CloudPath> ParseCloudPath(std::string_view text) {
    if (!HasPrefix(text))
        return std::nullopt;
    return ParseIdForm(text.substr(kCloudPathPrefix.size()));
}

// The name is not checked: only one of 1 to 255 characters without a line feed parses back
// unchanged.
std::string FormatCloudPath(const CloudPath& path) {
    return std::string(kCloudPathPrefix) + std::to_string(path.parentId) + "\\" + path.name;
}

} // namespace qc::cloud
