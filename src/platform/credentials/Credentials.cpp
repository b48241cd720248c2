// The per-user key, the AES-256-GCM sealing, sealed texts and the Secret Service. Secrets are
// never logged.

#include "platform/credentials/Credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cpprest/asyncrt_utils.h>

#include "platform/win/Log.h"
#include "platform/win/UserHome.h"

namespace qc::credentials {

namespace {

// Sealed bytes are laid out as nonce, cipher text, tag, which makes them 28 bytes longer than the
// plain text. SealBytes and OpenBytes both rely on these sizes, so changing one makes existing
// sealed texts and key files unreadable.
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

// The schema name and the two attribute names are part of how stored items are found, so renaming
// any of them hides the secrets kept so far. The entry with a null name ends the attribute list.
// The object is static because libsecret gets a pointer to it.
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

// Makes the folder and its missing parents; the new ones readable by the user only.
bool EnsurePrivateFolder(const std::string& folder) {
    struct stat st {};
    if (folder.empty())
        return false;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const auto slash = folder.find_last_of('/');
    // Parents come first: for "/a/b" the call makes sure of "/a", then makes "b". The test slash >
    // 0 ends the recursion at the root.
    if (slash != std::string::npos && slash > 0 && !EnsurePrivateFolder(folder.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may make the folder between the stat and
    // this call.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Binds a sealed text to its purpose: one sealed for purpose "a" does not open for purpose "b".
// The leading line must stay the same, or texts sealed earlier no longer open.
std::string TextAssociatedData(std::string_view purpose) {
    return "quillcut-text-1\n" + std::string(purpose);
}

} // namespace

std::string UserConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and the home
    // folder is used instead.
    if (config && config[0] == '/') {
        base = config;
    } else {
        std::string home = qc::win::UserHomeFolder();
        base = (home.empty() ? std::string("/") : home) + "/.config";
    }
    return base + "/Tolvane/Quillcut";
}

// Each pass tries to read the key and makes one only if the file is missing. The second pass
// happens only when another process created the file between this one's read and its create.
std::optional<std::string> UserKey(const std::string& folder) {
    const std::string path = folder + "/" + kUserKeyFileName;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_NOFOLLOW refuses a symbolic link as the key file, and O_NONBLOCK keeps the open from
        // hanging on a FIFO put in its place.
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            struct stat st {};
            std::string key(kKeyBytes, '\0');
            // The checks use fstat on the open descriptor, so they describe the very file that is
            // read, even if the path is swapped meanwhile. The mask 077 demands that group and
            // others have no permission at all: 0600 passes, 0640 does not.
            const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                            st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
                            st.st_size == off_t(kKeyBytes) &&
                            ::read(fd, key.data(), kKeyBytes) == ssize_t(kKeyBytes);
            ::close(fd);
            // A refused file is left in place rather than replaced, because a new key could not
            // open anything sealed under the old one.
            if (!ok) {
                QC_LOG_ERROR("The key file %s is not private to this user or damaged",
                             path.c_str());
                return std::nullopt;
            }
            return key;
        }
        // Only a missing file leads to a new key. Any other error, such as a denied permission,
        // may hide an existing key.
        if (errno != ENOENT)
            return std::nullopt;
        if (!EnsurePrivateFolder(folder))
            return std::nullopt;
        std::string key(kKeyBytes, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), int(kKeyBytes)) != 1)
            return std::nullopt;
        // O_EXCL lets exactly one process create the file, so two that start together cannot
        // overwrite each other's key.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue; // another process made it first: read theirs
            return std::nullopt;
        }
        // The key is handed out only once it is on disk, or a text sealed with it could outlive it
        // after a power loss. On failure the file is removed, since a partial key would be refused
        // by later calls.
        const bool ok =
            ::write(fd, key.data(), kKeyBytes) == ssize_t(kKeyBytes) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) {
            ::unlink(path.c_str());
            return std::nullopt;
        }
        return key;
    }
    return std::nullopt;
}

std::optional<std::string> SealBytes(const std::string& key, const std::string& associated,
                                     const std::string& plain) {
    // AES-256 reads 32 bytes from the key pointer whatever the string holds, so the size is
    // checked first.
    if (key.size() != kKeyBytes)
        return std::nullopt;
    // GCM loses its protection if a nonce is used twice under one key, so each sealing draws a
    // fresh one. The same plain text therefore seals to different bytes each time.
    std::string out(kNonceBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(kNonceBytes)) != 1)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    int len = 0;
    std::string cipher(plain.size() + 16, '\0');
    // The associated data goes in first, through an update with a null output pointer, and must
    // come before any plain text. The tag then covers both.
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(out)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, Bytes(associated), int(associated.size())) !=
            1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                          Bytes(plain), int(plain.size())) != 1)
        return std::nullopt;
    int total = len;
    // The tag exists only after this final step, so it is fetched below. A plain text of 5 bytes
    // ends up as 12 + 5 + 16 = 33 bytes.
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + total,
                            &len) != 1)
        return std::nullopt;
    total += len;
    cipher.resize(std::size_t(total));
    std::string tag(kTagBytes, '\0');
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes), tag.data()) != 1)
        return std::nullopt;
    return out + cipher + tag;
}

std::optional<std::string> OpenBytes(const std::string& key, const std::string& associated,
                                     const std::string& sealed) {
    // Anything shorter than 28 bytes cannot hold a nonce and a tag, and the subtraction below
    // would wrap around. Exactly 28 bytes is a sealed empty text.
    if (key.size() != kKeyBytes || sealed.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const std::string nonce = sealed.substr(0, kNonceBytes);
    const std::string cipher = sealed.substr(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
    std::string tag = sealed.substr(sealed.size() - kTagBytes);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    int len = 0;
    std::string plain(cipher.size() + 16, '\0');
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, Bytes(associated), int(associated.size())) !=
            1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                          Bytes(cipher), int(cipher.size())) != 1)
        return std::nullopt;
    int total = len;
    // The expected tag must be set before the final call, which is where it is compared. Until
    // then the bytes in plain are unverified, so no earlier return gives them out.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total,
                            &len) != 1)
        return std::nullopt;
    plain.resize(std::size_t(total + len));
    return plain;
}

std::string ToBase64(const std::string& bytes) {
    return utility::conversions::to_base64(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

std::optional<std::string> FromBase64(const std::string& text) {
    try {
        // from_base64 throws on malformed text. Stored texts may be damaged, so that becomes an
        // empty result.
        const auto bytes = utility::conversions::from_base64(text);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool IsSealedText(std::string_view text) {
    // substr stops at the end of a shorter text, so "qc" simply compares unequal.
    return text.substr(0, kSealedTextPrefix.size()) == kSealedTextPrefix;
}

std::optional<std::string> SealText(const std::string& plain, std::string_view purpose,
                                    const std::string& folder) {
    // An empty text needs no key and gets no prefix, so OpenText later returns it as Plain.
    if (plain.empty())
        return std::string();
    const auto key = UserKey(folder.empty() ? UserConfigFolder() : folder);
    if (!key)
        return std::nullopt;
    const auto sealed = SealBytes(*key, TextAssociatedData(purpose), plain);
    if (!sealed)
        return std::nullopt;
    return std::string(kSealedTextPrefix) + ToBase64(*sealed);
}

OpenedText OpenText(const std::string& stored, std::string_view purpose,
                    const std::string& folder) {
    if (!IsSealedText(stored))
        return {OpenResult::Plain, stored};
    const std::string body = stored.substr(kSealedTextPrefix.size());
    const auto bytes = FromBase64(body);
    const auto key = UserKey(folder.empty() ? UserConfigFolder() : folder);
    std::optional<std::string> plain;
    // Bad base64, an unavailable key and a failed tag check all end in the same Failed result. If
    // the key file was lost, UserKey makes a new random key, and the older text fails the tag
    // check.
    if (bytes && key)
        plain = OpenBytes(*key, TextAssociatedData(purpose), *bytes);
    if (!plain) {
        // The purpose is a string_view and need not end in NUL, so its length is passed along with
        // it.
        QC_LOG_WARNING("The protected text %.*s was sealed for another user or is damaged; it "
                       "is left empty",
                       int(purpose.size()), purpose.data());
        return {OpenResult::Failed, {}};
    }
    return {OpenResult::Opened, std::move(*plain)};
}

bool SecretServiceAvailable() {
    // The answer is kept for the life of the process, so a service that starts or stops later goes
    // unnoticed here.
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        bool haveBus = bus && *bus;
        // Without an address in the environment, a socket named "bus" in the runtime folder also
        // counts as a session bus.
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
        // Opening a session needs a reply from the service, so success shows more than that a bus
        // exists.
        SecretService* service =
            secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (service) {
            available = true;
            g_object_unref(service);
        }
        if (error)
            g_error_free(error);
    });
    return available;
}

bool SecretStoreOpen() {
    // This cheap cached test comes first. The state of the collection is asked anew on each call,
    // because the user may lock it at any time.
    if (!SecretServiceAvailable())
        return false;
    // Only a default collection that exists and is unlocked: creating or unlocking one asks the
    // user through a prompt, which an unattended program would wait on for ever.
    GError* error = nullptr;
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (error)
        g_error_free(error);
    if (!service)
        return false;
    error = nullptr;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (error)
        g_error_free(error);
    // The collection is null both on an error and when no default one is set, and either way the
    // store counts as closed.
    const bool open = collection && !secret_collection_get_locked(collection);
    if (collection)
        g_object_unref(collection);
    g_object_unref(service);
    return open;
}

bool StoreSecret(const std::string& key, const std::string& value, const std::string& label,
                 const std::string& secret) {
    if (!SecretStoreOpen())
        return false;
    GError* error = nullptr;
    // An item with the same two attributes is updated rather than duplicated. The attribute list
    // is variadic and needs its closing nullptr. The secret is passed as a C string, so it ends at
    // its first NUL.
    const gboolean ok = secret_password_store_sync(
        Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error, "key",
        key.c_str(), "value", value.c_str(), nullptr);
    if (error)
        g_error_free(error);
    return ok;
}

std::optional<std::string> LookupSecret(const std::string& key, const std::string& value) {
    if (!SecretStoreOpen())
        return std::nullopt;
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "key", key.c_str(),
                                                "value", value.c_str(), nullptr);
    if (error)
        g_error_free(error);
    // No match and a failed lookup both give null, so the caller cannot tell them apart.
    if (!secret)
        return std::nullopt;
    std::string text(secret);
    // The returned buffer belongs to the caller and needs libsecret's own free, which also wipes
    // it.
    secret_password_free(secret);
    return text;
}

void ClearSecret(const std::string& key, const std::string& value) {
    // With the store closed nothing is removed, and the caller is not told: the item may still be
    // there once the collection is unlocked.
    if (!SecretStoreOpen())
        return;
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "key", key.c_str(), "value",
                               value.c_str(), nullptr);
    if (error)
        g_error_free(error);
}

} // namespace qc::credentials
