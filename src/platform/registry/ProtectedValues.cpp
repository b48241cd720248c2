// Protected registry values: the Secret Service when one answers on the session bus, otherwise
// AES-256-GCM under a per-user random key kept in a 0600 file beside the user hive. Values are
// never logged.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cpprest/asyncrt_utils.h>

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

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr const char* kKeyFileName = "registry-user.key";

const SecretSchema* Schema() {
    static const SecretSchema schema = {"org.tolvane.Quillcut.Registry",
                                        SECRET_SCHEMA_NONE,
                                        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"value", SECRET_SCHEMA_ATTRIBUTE_STRING},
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

// Asks the session bus once per process whether a Secret Service runs. Without a session bus
// nothing is tried, so headless runs never wait on D-Bus activation.
bool SecretServiceAvailable() {
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        bool haveBus = bus && *bus;
        if (!haveBus) {
            const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            struct stat st {};
            haveBus = runtime && *runtime &&
                      ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
                      S_ISSOCK(st.st_mode);
        }
        if (!haveBus)
            return;
        GError* error = nullptr;
        SecretService* service =
            secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (error)
            g_error_free(error);
        if (service) {
            // Only an unlocked default collection serves: a missing or locked one would put up
            // the keyring's create or unlock prompt, which a headless run never answers.
            error = nullptr;
            SecretCollection* collection = secret_collection_for_alias_sync(
                service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
            if (error)
                g_error_free(error);
            available = collection && !secret_collection_get_locked(collection);
            if (collection)
                g_object_unref(collection);
            g_object_unref(service);
        }
    });
    return available;
}

std::string Folded(const std::string& keyPath) {
    return Fold(keyPath);
}

// Reads or creates the per-user key. A key file that is not ours alone (owner, mode, size) is
// refused.
std::optional<std::string> UserKey(const std::string& folder) {
    std::string path = folder + "/" + kKeyFileName;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            struct stat st {};
            std::string key(kKeyBytes, '\0');
            bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                      (st.st_mode & 077) == 0 && st.st_size == off_t(kKeyBytes) &&
                      ::read(fd, key.data(), kKeyBytes) == ssize_t(kKeyBytes);
            ::close(fd);
            if (!ok) {
                QC_LOG_ERROR("The registry key file %s is not private to this user or damaged",
                             path.c_str());
                return std::nullopt;
            }
            return key;
        }
        if (errno != ENOENT)
            return std::nullopt;
        std::string key(kKeyBytes, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), int(kKeyBytes)) != 1)
            return std::nullopt;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue; // another process made it first: read theirs
            return std::nullopt;
        }
        bool ok = ::write(fd, key.data(), kKeyBytes) == ssize_t(kKeyBytes) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) {
            ::unlink(path.c_str());
            return std::nullopt;
        }
        return key;
    }
    return std::nullopt;
}

// Binds a sealed value to where it is stored, so it cannot be moved to another name.
std::string AssociatedData(const std::string& keyPath, const std::string& valueName) {
    return "quillcut-registry-1\n" + Folded(keyPath) + "\n" + Fold(valueName);
}

std::optional<std::string> Encrypt(const std::string& key, const std::string& aad,
                                   const std::string& plain) {
    std::string out(kNonceBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(kNonceBytes)) != 1)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    auto u = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    int len = 0;
    std::string cipher(plain.size() + 16, '\0');
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, u(key), u(out)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, u(aad), int(aad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                          u(plain), int(plain.size())) != 1) {
        return std::nullopt;
    }
    int total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + total,
                            &len) != 1) {
        return std::nullopt;
    }
    total += len;
    cipher.resize(size_t(total));
    std::string tag(kTagBytes, '\0');
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes), tag.data()) != 1)
        return std::nullopt;
    return out + cipher + tag;
}

std::optional<std::string> Decrypt(const std::string& key, const std::string& aad,
                                   const std::string& sealed) {
    if (sealed.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    std::string nonce = sealed.substr(0, kNonceBytes);
    std::string cipher = sealed.substr(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
    std::string tag = sealed.substr(sealed.size() - kTagBytes);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    auto u = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    int len = 0;
    std::string plain(cipher.size() + 16, '\0');
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, u(key), u(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, u(aad), int(aad.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                          u(cipher), int(cipher.size())) != 1) {
        return std::nullopt;
    }
    int total = len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total,
                            &len) != 1) {
        return std::nullopt;
    }
    plain.resize(size_t(total + len));
    return plain;
}

std::string Base64(const std::string& bytes) {
    return utility::conversions::to_base64(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

} // namespace

std::optional<Sealed> SealValue(const std::string& hiveFolder, const std::string& keyPath,
                                const Value& plain) {
    if (SecretServiceAvailable()) {
        GError* error = nullptr;
        std::string label = "Quillcut: " + plain.name;
        std::string secret = Base64(plain.data);
        gboolean ok = secret_password_store_sync(
            Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
            "key", Folded(keyPath).c_str(), "value", Fold(plain.name).c_str(), nullptr);
        if (error)
            g_error_free(error);
        if (ok)
            return Sealed{"secret-service", {}};
        QC_LOG_WARNING(
            "The Secret Service refused a protected value; it is encrypted in the registry file");
    }
    auto key = UserKey(hiveFolder);
    if (!key)
        return std::nullopt;
    auto sealed = Encrypt(*key, AssociatedData(keyPath, plain.name), plain.data);
    if (!sealed)
        return std::nullopt;
    return Sealed{"aes-256-gcm", std::move(*sealed)};
}

std::optional<std::string> UnsealValue(const std::string& hiveFolder, const std::string& keyPath,
                                       const Value& value) {
    if (value.protection == "secret-service") {
        if (!SecretServiceAvailable())
            return std::nullopt;
        GError* error = nullptr;
        gchar* secret =
            secret_password_lookup_sync(Schema(), nullptr, &error, "key", Folded(keyPath).c_str(),
                                        "value", Fold(value.name).c_str(), nullptr);
        if (error)
            g_error_free(error);
        if (!secret)
            return std::nullopt;
        std::string text(secret);
        secret_password_free(secret);
        try {
            auto bytes = utility::conversions::from_base64(text);
            return std::string(bytes.begin(), bytes.end());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (value.protection == "aes-256-gcm") {
        auto key = UserKey(hiveFolder);
        if (!key)
            return std::nullopt;
        auto plain = Decrypt(*key, AssociatedData(keyPath, value.name), value.data);
        if (!plain)
            QC_LOG_ERROR("A protected registry value cannot be decrypted");
        return plain;
    }
    return value.data;
}

void ForgetSealedValue(const std::string& keyPath, const Value& value) {
    if (value.protection != "secret-service" || !SecretServiceAvailable())
        return;
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "key", Folded(keyPath).c_str(), "value",
                               Fold(value.name).c_str(), nullptr);
    if (error)
        g_error_free(error);
}

} // namespace detail
} // namespace regstore
