#pragma once
// The DirectX version probe of the crash report and the system information: the version the
// diagnostics component reports, else the one that the versions of the system's DirectX files
// give. The facts come from a version source; this platform's own source has neither, so the probe
// reports E_FAIL, an empty text and 0 here, and tests inject the facts of a Windows system.

#include <cstdint>
#include <string>

#include "platform/win/WinTypes.h"

namespace qc::sysinfo {

// A 64-bit version of four 16-bit parts, the layout of a file's fixed version information.
constexpr std::uint64_t MakeVersion(std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                    std::uint16_t d) {
    return (std::uint64_t(a) << 48) | (std::uint64_t(b) << 32) | (std::uint64_t(c) << 16) | d;
}
// Compares the upper 32 bits, then the lower 32 bits, both unsigned: -1, 0 or 1.
int CompareVersions(std::uint64_t x, std::uint64_t y);

class IDirectXVersionSource {
public:
    virtual ~IDirectXVersionSource() = default;
    // The diagnostics component's "dwDirectXVersionMajor", "dwDirectXVersionMinor" and the first
    // character of "szDirectXVersionLetter", each stored only when it was read; S_OK only when all
    // three were.
    virtual HRESULT ReadDxDiag(std::uint32_t& major, std::uint32_t& minor, char16_t& letter) = 0;
    // The folder holding the system's DirectX files; false when there is none.
    virtual bool GetSystemFolder(std::string& folder) = 0;
    // The fixed file version of a file (see GetFileVersion).
    virtual HRESULT GetFileVersion(const std::string& path, std::uint64_t* version) = 0;
};

// This platform's source: no diagnostics component, no system DirectX folder.
IDirectXVersionSource& SystemDirectXVersionSource();

// E_INVALIDARG for an empty path or no output; E_FAIL when the file carries no version
// information, which no file of this platform does.
HRESULT GetFileVersion(const std::string& path, std::uint64_t* version);

HRESULT GetDirectXVersionFromDxDiag(IDirectXVersionSource& source, std::uint32_t& major,
                                    std::uint32_t& minor, char16_t& letter);
// The version the system's files show (major 0 when no file matches). E_FAIL when the source has
// no system folder.
HRESULT GetDirectXVersionFromFiles(IDirectXVersionSource& source, std::uint32_t& major,
                                   std::uint32_t& minor, char16_t& letter);

// "9.0c" and (major × 256 + minor) × 256 + k, k the letter's place in the alphabet (0 for no letter
// or any other character); E_FAIL, an empty text and 0 when neither way finds a version. source
// null: this platform's.
HRESULT GetDirectXVersion(std::string& text, std::uint32_t* packed = nullptr,
                          IDirectXVersionSource* source = nullptr);

} // namespace qc::sysinfo
