#pragma once
// The stored form of the project's metadata password: only this hash is kept ("Password"), and
// two entries are the same password when their hashes are equal text (case ignored).

#include <string>

namespace qc::project {

// Empty for an empty text. Otherwise: each UTF-16 code unit folded to one byte (high + low byte,
// modulo 256), the SHA-1 of those bytes written as hexadecimal without leading zeros, that text
// folded the same way, and its MD5 as 32 lower-case hexadecimal digits. ok (when given) is false
// when the hash could not be made (the result is then empty).
std::string HashProjectPassword(const std::string& text, bool* ok = nullptr);

// Whether two stored hashes name the same password.
bool SamePasswordHash(const std::string& a, const std::string& b);

} // namespace qc::project
