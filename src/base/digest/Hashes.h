#pragma once
// Digests that identify resources, cached files, LUTs and fonts: MD5 of files, streams and memory
// blocks, the quick sampled form for large files, the SHA-1 text, and the ".md5" side files that
// hold one MD5 text.
//
// The SHA-1 text writes each byte without its leading zero (stored values depend on that form), so
// two different digests can give the same text: never use it as a secure or unique key. The quick
// MD5 treats two files as the same when their size and their first, middle and last 32 KiB agree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/Stream.h"

namespace qc::hashes {

// Files above this size are fingerprinted rather than read whole when quick is asked for.
constexpr std::uint64_t kQuickThreshold = 98304;
// Size of every read, and of each sample of the quick forms.
constexpr std::size_t kBlockSize = 32768;

// MD5 text (32 lower-case hexadecimal digits) of a file, or empty when it cannot be opened.
std::string GetFileMD5(const std::string& path, bool quick);
// MD5 text of a stream; in quick mode (streams above the threshold) only the three samples enter
// the digest.
std::string StreamMD5(IStream* stream, bool quick);
std::string StreamMD5Full(IStream* stream);
std::string MD5HexOfBuffer(const void* data, std::size_t length);
// SHA-1 text: each byte in lower-case hexadecimal without a leading zero (20 to 40 characters).
std::string SHA1HexOfBuffer(const void* data, std::size_t length);
// The 16 digest bytes as 32 lower-case hexadecimal digits.
std::string HexOfDigest(const unsigned char* digest, std::size_t length);

// Writes a side file holding md5Text alone; false (and an error in the log) when it cannot be
// written.
bool SaveMD5(const std::string& path, const std::string& md5Text);
// True when the side file's first word equals md5Text exactly; a missing file counts as an empty
// text.
bool CompareFileMD5(const std::string& path, const std::string& md5Text);

} // namespace qc::hashes

namespace qc {

// Options of the file fingerprint.
constexpr std::uint32_t kFingerprintSamples =
    0x40; // digest three 32 KiB samples instead of the whole file
constexpr std::uint32_t kFingerprintFileSize = 0x800; // put the file size into the closing record

// The file fingerprint: MD5 of the file's samples followed by a 1,024-byte record (little-endian,
// zero but for: 0 = 1, 38 = file opened, 42 = file information read, 78/82 = size high/low,
// 98/102/106 = the byte counts of the three sample reads). Always returns true with the text;
// *opened (when given) tells whether the file could be read at all.
bool ComputeFileFingerprint(const std::string& path, std::uint32_t options, std::string& text,
                            bool* opened = nullptr);

} // namespace qc
