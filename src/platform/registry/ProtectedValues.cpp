// Protected registry values: the Secret Service when one answers on the session bus, otherwise
// AES-256-GCM under the per-user key kept in a 0600 file beside the user hive (the credentials
// layer holds both). Values are never logged.

#include "platform/credentials/Credentials.h"
#include "platform/registry/Hive.h"
#include "platform/win/Log.h"

namespace regstore {

bool IsProtectedValueName(std::string_view valueName) {
    static constexpr std::string_view kNames[] = {"ProxyPassword", "APIKeyOSM", "APIKeyGoogle",
                                                  "CloudUserPassword"};
    for (auto n : kNames) {
        if (detail::Fold(n) == detail::Fold(valueName))
            return true;
    }
    return false;
}

namespace detail {
namespace {

std::string Folded(const std::string& keyPath) {
    return Fold(keyPath);
}

// Binds a sealed value to where it is stored, so it cannot be moved to another name.
std::string AssociatedData(const std::string& keyPath, const std::string& valueName) {
    return "quillcut-registry-1\n" + Folded(keyPath) + "\n" + Fold(valueName);
}

} // namespace

std::optional<Sealed> SealValue(const std::string& hiveFolder, const std::string& keyPath,
                                const Value& plain) {
    if (qc::credentials::SecretStoreOpen()) {
        if (qc::credentials::StoreSecret(Folded(keyPath), Fold(plain.name),
                                         "Quillcut: " + plain.name,
                                         qc::credentials::ToBase64(plain.data)))
            return Sealed{"secret-service", {}};
        QC_LOG_WARNING(
            "The Secret Service refused a protected value; it is encrypted in the registry file");
    }
    auto key = qc::credentials::UserKey(hiveFolder);
    if (!key)
        return std::nullopt;
    auto sealed = qc::credentials::SealBytes(*key, AssociatedData(keyPath, plain.name), plain.data);
    if (!sealed)
        return std::nullopt;
    return Sealed{"aes-256-gcm", std::move(*sealed)};
}

std::optional<std::string> UnsealValue(const std::string& hiveFolder, const std::string& keyPath,
                                       const Value& value) {
    if (value.protection == "secret-service") {
        auto secret = qc::credentials::LookupSecret(Folded(keyPath), Fold(value.name));
        if (!secret)
            return std::nullopt;
        return qc::credentials::FromBase64(*secret);
    }
    if (value.protection == "aes-256-gcm") {
        auto key = qc::credentials::UserKey(hiveFolder);
        if (!key)
            return std::nullopt;
        auto plain =
            qc::credentials::OpenBytes(*key, AssociatedData(keyPath, value.name), value.data);
        if (!plain)
            QC_LOG_ERROR("A protected registry value cannot be decrypted");
        return plain;
    }
    return value.data;
}

void ForgetSealedValue(const std::string& keyPath, const Value& value) {
    if (value.protection != "secret-service")
        return;
    qc::credentials::ClearSecret(Folded(keyPath), Fold(value.name));
}

} // namespace detail
} // namespace regstore
