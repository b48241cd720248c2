#pragma once
// The file cache of media ("<data folder>/FileCache/Files/<MD5 or UID>/<file name>") and the file
// facts the resources keep: volume numbers, drive types and file times. Names that come from stored
// or downloaded text are accepted only in their expected form, so no path built here leaves its
// folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/BoundedFile.h"
#include "platform/win/Stream.h"

namespace qc::library {

// The largest medium a resource opens as its file.
constexpr qc::fsutil::FileCap kMediaFileCap{std::uint64_t(1) << 40, "media file"};

// Drive types as the resources remember them.
constexpr int kDriveFixed = 3;
constexpr int kDriveRemote = 4;

// True for exactly 32 hexadecimal digits (either case).
bool IsHexDigestName(std::string_view text);
// The file name with its extension of a path whose separators may be "/" or "\"; nothing when the
// name is empty, ".", "..", or holds a NUL.
std::optional<std::string> GetFileNameWithExtension(std::string_view path);

// "<data folder>FileCache/Files/" (created when create is set and missing); empty when it cannot
// be created.
std::string GetFileCacheFolder(bool create);
// The cache folder of one medium, ending in "/"; nothing when the key is not a 32-digit hex name or
// (with create) the folder cannot be made.
std::optional<std::string> GetMediaCacheFolder(std::string_view key, bool create);
// The cache folder's "waveform.wav" of an MD5 key; nothing for other keys (such as "empty").
std::optional<std::string> GetWaveformPath(std::string_view md5);

// The 32-bit number of the volume that holds the path: the file system id folded to 32 bits; 0 for
// an empty path, a stored Windows path ("C:\...") or a path whose file system cannot be read.
std::uint32_t GetPathVolumeSerial(const std::string& path);
// kDriveRemote for paths that start with "\" and for network file systems (NFS, CIFS, SMB, FUSE),
// else kDriveFixed.
int GetPathDriveType(const std::string& path);

// File times: kind 1 the last-write time, 2 the last-access time, any other value the creation
// time (which Linux cannot set: nothing changes). A time of 0 changes nothing and reports success;
// a missing path reports failure.
bool SetPathFileTime(const std::string& path, int kind, std::int64_t unixTime);
bool SetHandleFileTime(int fd, int kind, std::int64_t unixTime);

// Byte-for-byte comparison of two media (sizes first, then 64 KiB at a time from the start): what
// confirms a match of quick fingerprints. False when either is missing or unreadable.
bool SameStreamContent(IStream* a, IStream* b);
bool SameFileContent(const std::string& a, const std::string& b);

// Whether a regular file exists at the path (a FIFO or device would block or never end).
bool PathFileExists(const std::string& path);

} // namespace qc::library
