#pragma once
// The stored password of the cloud account. With a Secret Service on the session bus it is one
// item of the schema "org.tolvane.Quillcut.Credential" with the attributes target "Zarnik/cloud"
// and user (looked up by the target alone: one account per user of the computer); without one it
// is the protected registry value "CloudUserPassword" (sealed with the per-user key beside the
// user hive). A password left in the registry while a Secret Service runs is moved into it once.
// Passwords are never logged.

#include <optional>
#include <string>

namespace qc::cloud {
namespace cred {

// The stored password; none (logged "CredRead fail: GetLastError=1168") when there is none.
std::optional<std::string> GetUserPassword(const std::string& userName);
bool SetUserPassword(const std::string& userName, const std::string& password);

} // namespace cred

// Deletes the stored password (both stores).
bool DeleteCloudCredentials();

} // namespace qc::cloud
