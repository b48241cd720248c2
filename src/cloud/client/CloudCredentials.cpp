/*
 * Keeps one cloud password in libsecret when the secret store is open and in a registry value
 * otherwise, asking which applies afresh on every call. Reads go to the Secret Service first, and
 * a password found only in the registry is copied across before the registry value is deleted.
 * Items are looked up and cleared by target alone; the user name is only written as an attribute.
 * Failures come back as false or an empty optional together with a log line that never contains
 * the password.
 */
#include "cloud/client/CloudCredentials.h"

#include <libsecret/secret.h>

#include <mutex>

#include "base/regkey/RegistryKey.h"
#include "platform/credentials/Credentials.h"
#include "platform/win/Log.h"

namespace qc::cloud {
namespace {

// Stored items are found by this text, so changing it would leave passwords already saved
// unreachable.
constexpr const char* kTarget = "Zarnik/cloud";
constexpr const char* kKey = "Software\\Tolvane\\Quillcut";
constexpr const char* kValue = "CloudUserPassword";
// Codes for the log lines only: the first means no password was found, the second stands for any
// other failure whatever the GError says.
constexpr int kNotFound = 1168, kOtherFailure = 31;

// The schema is static because callers pass the returned pointer on to libsecret; the entry with a
// null name ends the attribute list.
const SecretSchema* Schema() {
    static const SecretSchema schema = {"org.tolvane.Quillcut.Credential",
                                        SECRET_SCHEMA_NONE,
                                        {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SecretSchemaAttributeType(0)}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// The optional keeps "no value" apart from a stored empty password. A key that cannot be opened
// counts as no value.
std::optional<std::string> RegistryPassword() {
    CRegistryKey key;
    std::string password;
    if (key.Open(HKEY_CURRENT_USER, kKey, KEY_READ) && key.QueryString(kValue, nullptr, &password))
        return password;
    return std::nullopt;
}

// Does nothing when the key cannot be opened and reports no result, so a caller who needs to know
// whether a value existed must read it first.
void DeleteRegistryPassword() {
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kKey, KEY_WRITE))
        RegDeleteValue(key.GetKey(), kValue);
}

bool StoreSecret(const std::string& userName, const std::string& password) {
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(
        Schema(), SECRET_COLLECTION_DEFAULT, "Quillcut cloud account", password.c_str(), nullptr,
        &error, "target", kTarget, "user", userName.c_str(), nullptr);
    if (error) {
        QC_LOG_ERROR("CredWrite fail: GetLastError=%d", kOtherFailure);
        g_error_free(error);
        return false;
    }
    return stored;
}

} // namespace

namespace cred {

std::optional<std::string> GetUserPassword(const std::string& userName) {
    if (credentials::SecretStoreOpen()) {
        GError* error = nullptr;
        gchar* found =
            secret_password_lookup_sync(Schema(), nullptr, &error, "target", kTarget, nullptr);
        // An error means the lookup itself failed, so the registry is not tried and nothing is
        // moved.
        if (error) {
            QC_LOG_ERROR("CredRead fail: GetLastError=%d", kOtherFailure);
            g_error_free(error);
            return std::nullopt;
        }
        // An empty password is a non-null string and is returned as found; only null means there
        // is no item.
        if (found) {
            std::string password(found);
            secret_password_free(found);
            return password;
        }
        // A password the registry kept before moves into the Secret Service once.
        if (auto old = RegistryPassword(); old && StoreSecret(userName, *old)) {
            // Deleted only after the store succeeded: if it fails, the registry still holds the
            // password and the next call tries the move again.
            DeleteRegistryPassword();
            return old;
        }
    } else if (auto stored = RegistryPassword()) {
        return stored;
    }
    QC_LOG_ERROR("CredRead fail: GetLastError=%d", kNotFound);
    return std::nullopt;
}

bool SetUserPassword(const std::string& userName, const std::string& password) {
    if (credentials::SecretStoreOpen()) {
        // One item for the target: an item of another user name goes.
        GError* error = nullptr;
        secret_password_clear_sync(Schema(), nullptr, &error, "target", kTarget, nullptr);
        if (error)
            g_error_free(error);
        return StoreSecret(userName, password);
    }
    CRegistryKey key;
    if (!key.Create(HKEY_CURRENT_USER, kKey, KEY_WRITE) || !key.SetString(kValue, password)) {
        QC_LOG_ERROR("CredWrite fail: GetLastError=%d", kOtherFailure);
        return false;
    }
    return true;
}

} // namespace cred

bool DeleteCloudCredentials() {
    bool removed = false;
    if (credentials::SecretStoreOpen()) {
        GError* error = nullptr;
        removed = secret_password_clear_sync(Schema(), nullptr, &error, "target", kTarget, nullptr);
        if (error)
            g_error_free(error);
    }
    // Must be read before the deletion below, which gives no result of its own.
    const bool inRegistry = RegistryPassword().has_value();
    DeleteRegistryPassword();
    return removed || inRegistry;
}

} // namespace qc::cloud
