#pragma once
// Secrets of the user: kept for the user who stored them and never written or logged in clear.
//
// Two stores: the Secret Service when one answers on the session bus, and AES-256-GCM under a
// per-user random key (32 bytes) kept in a 0600 file of the user's configuration folder. Sealed
// texts (SealText) carry a recognisable prefix and a version; a text without the prefix is a plain
// text of an older file and opens as it stands.

#include <optional>
#include <string>
#include <string_view>

namespace qc::credentials {

// The user's configuration folder of the program: $XDG_CONFIG_HOME (absolute) or ~/.config,
// followed by "/Tolvane/Quillcut". The user hive and the key file live there.
std::string UserConfigFolder();

// The name of the per-user key file inside a folder.
inline constexpr const char* kUserKeyFileName = "registry-user.key";

// Reads the per-user key of a folder, or makes one (the folder too, 0700) when there is none. A key
// file that is not private to this user (owner, mode, size, a link) is refused and logged.
std::optional<std::string> UserKey(const std::string& folder);

// AES-256-GCM of the bytes under a 32-byte key, bound to the associated data: nonce, cipher text
// and tag. Open gives nothing when the key, the data or the bytes do not match.
std::optional<std::string> SealBytes(const std::string& key, const std::string& associated,
                                     const std::string& plain);
std::optional<std::string> OpenBytes(const std::string& key, const std::string& associated,
                                     const std::string& sealed);

std::string ToBase64(const std::string& bytes);
std::optional<std::string> FromBase64(const std::string& text);

// ---- sealed texts ------------------------------------------------------------------------------

// The prefix of a sealed text and its version.
inline constexpr std::string_view kSealedTextPrefix = "qcsealed:1:";

// True when the text is in the sealed form (whether or not it opens).
bool IsSealedText(std::string_view text);

// Seals a text for the user of the folder (the user's configuration folder when empty), bound to
// a purpose (such as the name it is stored under). Nothing when no key can be had. An empty text
// stays empty.
std::optional<std::string> SealText(const std::string& plain, std::string_view purpose,
                                    const std::string& folder = {});

// What opening a stored text gave.
enum class OpenResult {
    Plain,  // not sealed: the text as it stands
    Opened, // sealed for this user: the plain text
    Failed, // sealed, but not for this user's key (or damaged): no text
};
struct OpenedText {
    OpenResult result = OpenResult::Plain;
    std::string text;
};
// Opens a stored text; a failure is logged (the purpose, never the text).
OpenedText OpenText(const std::string& stored, std::string_view purpose,
                    const std::string& folder = {});

// ---- the Secret Service ------------------------------------------------------------------------

// Whether a Secret Service answers on the session bus (asked once per process; without a session
// bus nothing is tried, so headless runs never wait on D-Bus activation).
bool SecretServiceAvailable();
// Whether the Secret Service's default collection exists and is unlocked: only then are secrets
// kept there (making or unlocking one would wait on the user's answer to a prompt).
bool SecretStoreOpen();
// The program's secrets are found by two attributes: "key" (where the value is kept) and "value"
// (its name).
bool StoreSecret(const std::string& key, const std::string& value, const std::string& label,
                 const std::string& secret);
std::optional<std::string> LookupSecret(const std::string& key, const std::string& value);
void ClearSecret(const std::string& key, const std::string& value);

} // namespace qc::credentials
