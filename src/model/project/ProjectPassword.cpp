/*
 * Turns a password into the text stored for it by folding, SHA-1, folding again and MD5, and
 * compares two such texts without regard to letter case.
 */
#include "model/project/ProjectPassword.h"

#include <cctype>
#include <new>

#include "base/digest/Hashes.h"
#include "platform/win/Text.h"

namespace qc::project {
namespace {

// Gives one byte per code unit, so ASCII stays as it is, U+20AC becomes 0x20 + 0xAC = 0xCC, and
// U+FFFF wraps from 0x1FE to 0xFE.
std::string FoldToBytes(const std::string& text) {
    const std::u16string units = text::Utf8ToUtf16(text);
    std::string bytes;
    bytes.reserve(units.size());
    for (char16_t unit : units)
        bytes.push_back(char(((unsigned(unit) >> 8) + (unsigned(unit) & 0xFF)) & 0xFF));
    return bytes;
}

} // namespace

std::string HashProjectPassword(const std::string& text, bool* ok) {
    if (ok)
        *ok = true;
    if (text.empty())
        return {};
    try {
        const std::string first = FoldToBytes(text);
        const std::string sha1 = hashes::SHA1HexOfBuffer(first.data(), first.size());
        // The digest text is plain ASCII, so this fold leaves its bytes unchanged.
        const std::string second = FoldToBytes(sha1);
        return hashes::MD5HexOfBuffer(second.data(), second.size());
    } catch (const std::bad_alloc&) {
        if (ok)
            *ok = false;
        return {};
    }
}

// Two empty texts count as equal.
bool SamePasswordHash(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (std::tolower(x) != std::tolower(y))
            return false;
    }
    return true;
}

} // namespace qc::project
