/*
 * Computes MD5 and SHA-1 texts of buffers, files and streams, keeps MD5 side files and builds file
 * fingerprints. The work runs through Digest, and Md5Text turns its result into hex. Quick mode
 * samples the start, middle and end of inputs above kQuickThreshold. For files GetFileMD5 passes
 * it to ComputeFileFingerprint, which also digests a record about the file, while StreamMD5
 * digests the samples alone. The texts of a quick file digest, a quick stream digest and a full
 * digest are therefore not interchangeable.
 */
#include "base/digest/Hashes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"

namespace qc::hashes {
namespace {

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// One running digest over OpenSSL's EVP interface.
class Digest {
public:
    // If OpenSSL cannot set up the digest the context is dropped. Update then does nothing and
    // Final returns no bytes, so callers end up with an empty text instead of an error.
    explicit Digest(const EVP_MD* md) : m_ctx(EVP_MD_CTX_new()) {
        if (!m_ctx || EVP_DigestInit_ex(m_ctx.get(), md, nullptr) != 1)
            m_ctx.reset();
    }
    bool Ok() const { return m_ctx != nullptr; }
    void Update(const void* data, std::size_t length) {
        if (m_ctx && length)
            EVP_DigestUpdate(m_ctx.get(), data, length);
    }
    // Final digest bytes; empty when the digest could not be set up.
    std::vector<unsigned char> Final() {
        if (!m_ctx)
            return {};
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // Finishing closes the context, so one Digest object serves for one result.
        if (EVP_DigestFinal_ex(m_ctx.get(), out, &length) != 1)
            return {};
        return {out, out + length};
    }

private:
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> m_ctx;
};

std::string Md5Text(Digest& digest) {
    std::vector<unsigned char> bytes = digest.Final();
    return HexOfDigest(bytes.data(), bytes.size());
}

// Reads up to length bytes, retrying short reads; at offset, or at the file's position when offset
// is negative. Returns the count read.
std::size_t ReadFull(int fd, unsigned char* buffer, std::size_t length, off_t offset = -1) {
    std::size_t done = 0;
    while (done < length) {
        // pread takes the position as an argument and leaves the file's own one alone, so done has
        // to be added for each retry; read moves on by itself.
        ssize_t n = offset < 0 ? ::read(fd, buffer + done, length - done)
                               : ::pread(fd, buffer + done, length - done,
                                         offset + static_cast<off_t>(done));
        // A signal that arrives before any data was read is not an error, so the call is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop here, and the caller sees only a smaller count.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Reads one block from a stream, as many Read calls as it takes.
std::size_t ReadStreamBlock(IStream* stream, unsigned char* buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        ULONG got = 0;
        HRESULT hr = stream->Read(buffer + done, static_cast<ULONG>(length - done), &got);
        // A failed read and the end of the stream look alike to the caller: both just give a
        // shorter block.
        if (FAILED(hr) || got == 0)
            break;
        done += got;
    }
    return done;
}

// Digests read files of any size a block at a time, but only regular files: a FIFO or device
// would block or never end.
constexpr fsutil::FileCap kDigestedFileCap{UINT64_MAX, "file"};

class FileHandle {
public:
    // A failed open is not reported here; callers find it by testing for a negative Fd().
    explicit FileHandle(const std::string& path) {
        if (!fsutil::OpenRegularFile(path, kDigestedFileCap, m_file))
            m_file.Reset();
    }
    int Fd() const { return m_file.Get(); }

private:
    fsutil::CFileHandle m_file;
};

// Links are followed, so a link to a regular file counts as one. The size is written only on
// success.
bool IsRegularFileWithSize(const std::string& path, std::uint64_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

} // namespace

std::string HexOfDigest(const unsigned char* digest, std::size_t length) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        // The high half comes first: byte 0x3A gives "3a", and leading zeros are kept, so an MD5
        // always takes 32 characters.
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 15]);
    }
    return text;
}

std::string MD5HexOfBuffer(const void* data, std::size_t length) {
    Digest digest(EVP_md5());
    digest.Update(data, length);
    return Md5Text(digest);
}

std::string SHA1HexOfBuffer(const void* data, std::size_t length) {
    Digest digest(EVP_sha1());
    digest.Update(data, length);
    std::string text;
    char part[4];
    for (unsigned char byte : digest.Final()) {
        std::snprintf(part, sizeof part, "%x", byte);
        text += part;
    }
    return text;
}

std::string GetFileMD5(const std::string& path, bool quick) {
    if (quick) {
        std::uint64_t size = 0;
        // A file that is not regular, or whose size does not exceed the threshold, falls back to
        // the full digest.
        quick = IsRegularFileWithSize(path, size) && size > kQuickThreshold;
    }
    if (quick) {
        std::string text;
        // ComputeFileFingerprint produces a text even for a file it could not open, so success has
        // to be asked for separately.
        bool opened = false;
        ComputeFileFingerprint(path, kFingerprintSamples | kFingerprintFileSize, text, &opened);
        // A file that cannot be read has no digest (the fingerprint alone would give every such
        // file the same text).
        return opened ? text : std::string();
    }
    FileHandle file(path);
    if (file.Fd() < 0)
        return {};
    struct stat st {};
    if (::fstat(file.Fd(), &st) != 0 || S_ISDIR(st.st_mode))
        return {};
    Digest digest(EVP_md5());
    std::vector<unsigned char> block(kBlockSize);
    for (;;) {
        ssize_t n = ::read(file.Fd(), block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {}; // a read error leaves no digest rather than one of part of the file
        if (n == 0)
            break;
        digest.Update(block.data(), static_cast<std::size_t>(n));
    }
    return Md5Text(digest);
}

std::string StreamMD5(IStream* stream, bool quick) {
    if (!stream)
        return {};
    STATSTG stat;
    // The flag asks for no name, which the caller would otherwise have to free.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return {};
    const std::uint64_t size = stat.cbSize;
    quick = quick && size > kQuickThreshold;
    Digest digest(EVP_md5());
    std::vector<unsigned char> block(kBlockSize);
    if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return {};
    // Both modes digest the first block here. The full loop below goes on from it, and an empty
    // stream leaves got at 0 and skips the loop.
    std::size_t got = ReadStreamBlock(stream, block.data(), block.size());
    digest.Update(block.data(), got);
    if (quick) {
        // Centres the sample: in a stream of 10 blocks it starts 4.5 blocks in, and the last one
        // starts at block 9.
        const std::uint64_t middle = (size - kBlockSize) / 2;
        if (middle != 0 &&
            SUCCEEDED(stream->Seek(static_cast<LONGLONG>(middle), STREAM_SEEK_SET, nullptr))) {
            got = ReadStreamBlock(stream, block.data(), block.size());
            digest.Update(block.data(), got);
        }
        const std::uint64_t last = size - kBlockSize; // positive: size is above the threshold
        if (SUCCEEDED(stream->Seek(static_cast<LONGLONG>(last), STREAM_SEEK_SET, nullptr))) {
            got = ReadStreamBlock(stream, block.data(), block.size());
            digest.Update(block.data(), got);
        }
    } else {
        // Only a block with no data ends the loop; a short one is digested and followed by another
        // read.
        while (got > 0) {
            got = ReadStreamBlock(stream, block.data(), block.size());
            digest.Update(block.data(), got);
        }
    }
    return Md5Text(digest);
}

std::string StreamMD5Full(IStream* stream) {
    return StreamMD5(stream, false);
}

bool SaveMD5(const std::string& path, const std::string& md5Text) {
    // Written beside the target and renamed over it, so a failed write never leaves a damaged side
    // file.
    const qc::fsutil::FileResult saved = qc::fsutil::SaveFileAtomically(path, md5Text);
    if (!saved) {
        QC_LOG_ERROR("Failed to write md5 to file: %s, %s", path.c_str(), saved.message.c_str());
        return false;
    }
    return true;
}

bool CompareFileMD5(const std::string& path, const std::string& md5Text) {
    std::string word;
    struct stat st {};
    // A side file that does not exist is simply no match and is not logged, unlike one that is
    // there but cannot be opened.
    if (::stat(path.c_str(), &st) == 0) {
        FileHandle file(path);
        if (file.Fd() < 0) {
            QC_LOG_ERROR("Failed to open file for reading: %s", path.c_str());
        } else if (S_ISDIR(st.st_mode)) {
            QC_LOG_ERROR("Failed to read md5 from file: %s, %s", path.c_str(), "is a folder");
        } else {
            // The first word: leading white space skipped, ends at white space or the end of the
            // file. Side files are tiny; more than 64 KiB is not looked at.
            std::vector<unsigned char> buffer(65536);
            std::size_t got = ReadFull(file.Fd(), buffer.data(), buffer.size());
            std::size_t i = 0;
            // The buffer holds unsigned bytes because isspace is undefined for negative values,
            // which plain char could give for bytes above 127.
            while (i < got && std::isspace(buffer[i]))
                ++i;
            // Anything after the first word is ignored, so a side file holding a digest followed
            // by a file name still compares.
            while (i < got && !std::isspace(buffer[i]))
                word.push_back(static_cast<char>(buffer[i++]));
        }
    }
    // The comparison is exact, so a digest written in capitals does not match the lower-case text
    // made by HexOfDigest.
    return word == md5Text;
}

} // namespace qc::hashes

namespace qc {

namespace {
// Writes the lowest byte first on any machine, so 0x01020304 is stored as 04 03 02 01 and
// fingerprints agree between platforms. The caller keeps offset + 4 within the record.
void PutU32(unsigned char* record, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}
} // namespace

bool ComputeFileFingerprint(const std::string& path, std::uint32_t options, std::string& text,
                            bool* opened) {
    using hashes::kBlockSize;
    // Starts out zeroed because all 1024 bytes are digested, including those never set. Any change
    // to an offset or value below changes every fingerprint, so stored ones would no longer match.
    // The path is not recorded, so a renamed file keeps its fingerprint.
    unsigned char record[1024] = {};
    PutU32(record, 0, 1);
    hashes::Digest digest(EVP_md5());
    bool isOpen = false;
    hashes::FileHandle file(path);
    struct stat st {};
    if (file.Fd() >= 0 && ::fstat(file.Fd(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        isOpen = true;
        PutU32(record, 38, 1);
        PutU32(record, 42, 1);
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        if (options & kFingerprintFileSize) {
            // The upper half of the size comes before the lower one, though each half is stored
            // lowest byte first: 5 GiB is written as 1 and then 0x40000000.
            PutU32(record, 78, static_cast<std::uint32_t>(size >> 32));
            PutU32(record, 82, static_cast<std::uint32_t>(size));
        }
        std::vector<unsigned char> block(kBlockSize);
        if (options & kFingerprintSamples) {
            // Signed arithmetic is needed because the offsets below become negative for a file
            // smaller than one block.
            const std::int64_t signedSize = static_cast<std::int64_t>(size);
            const std::int64_t offsets[3] = {
                0, (signedSize - static_cast<std::int64_t>(kBlockSize)) / 2,
                signedSize - static_cast<std::int64_t>(kBlockSize)};
            for (int i = 0; i < 3; ++i) {
                // Files of up to one block give offsets of 0 or less and are sampled once.
                // Skipping them also matters because ReadFull takes a negative offset to mean the
                // current position.
                if (i > 0 && offsets[i] <= 0)
                    continue;
                std::size_t got =
                    hashes::ReadFull(file.Fd(), block.data(), block.size(), offsets[i]);
                digest.Update(block.data(), got);
                // The lengths go to offsets 98, 102 and 106; the slot of a skipped sample stays 0.
                PutU32(record, 98 + 4 * i, static_cast<std::uint32_t>(got));
            }
        } else {
            for (;;) {
                // Without an offset ReadFull continues from the file's position. A block that is
                // not full is the last; a file of exactly whole blocks ends with one empty read.
                std::size_t got = hashes::ReadFull(file.Fd(), block.data(), block.size());
                digest.Update(block.data(), got);
                if (got < block.size())
                    break;
            }
        }
    }
    // The record is digested after the content because the sample lengths in it are known only
    // once the reads are done.
    digest.Update(record, sizeof record);
    text = hashes::Md5Text(digest);
    if (opened)
        *opened = isOpen;
    // The result is true even for a file that could not be opened; only opened tells the two
    // apart.
    return true;
}

} // namespace qc
