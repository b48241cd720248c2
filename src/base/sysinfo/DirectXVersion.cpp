/*
 * Works out a DirectX version as a text and a packed number. GetDirectXVersion first asks the
 * source for the diagnostics values and, if that fails, derives the version from the source's file
 * versions. Those are held against a table ordered from the oldest result to the newest, where a
 * later match replaces an earlier one and d3d9.dll overrides them all. The built-in source fails
 * both ways, so a result needs a source passed in by the caller.
 */
#include "base/sysinfo/DirectXVersion.h"

#include "platform/win/Text.h"

namespace qc::sysinfo {
namespace {

// Holds no state. Because GetSystemFolder returns false, GetDirectXVersionFromFiles gives up
// before it asks this source for a file version.
class CNoDirectX : public IDirectXVersionSource {
public:
    HRESULT ReadDxDiag(std::uint32_t&, std::uint32_t&, char16_t&) override { return E_FAIL; }
    bool GetSystemFolder(std::string&) override { return false; }
    HRESULT GetFileVersion(const std::string& path, std::uint64_t* version) override {
        // The qualified name is needed: a plain GetFileVersion would find this member and call
        // itself without end.
        return sysinfo::GetFileVersion(path, version);
    }
};

// One row of the file table: the file, the condition on its version and the result. Rows with
// both a "4" and a "5" threshold need the file's major version to be 4 or 5 and the threshold of
// that major version; rows with one threshold need the version to be at least it; a row without a
// threshold needs the file only to carry a version.
struct FileRow {
    const char* file;
    // In a row with one threshold this is the limit for any major version, as for mpg2splt.ax with
    // 6.3.1.885.
    std::uint64_t atLeast4;
    std::uint64_t atLeast5;
    std::uint32_t major, minor;
    char16_t letter;
};

// As atLeast5 it marks a row with a single threshold. The rows below must stay sorted from the
// lowest result to the highest, since the last match wins.
constexpr std::uint64_t kNone = 0;

// clang-format off
constexpr FileRow kFileRows[] = {
    {"ddraw.dll",    MakeVersion(4, 2, 0, 95),    kNone, 1, 0, u' '},
    {"ddraw.dll",    MakeVersion(4, 3, 0, 1096),  kNone, 2, 0, u' '},
    {"ddraw.dll",    MakeVersion(4, 4, 0, 68),    kNone, 3, 0, u' '},
    {"d3drg8x.dll",  MakeVersion(4, 4, 0, 70),    kNone, 3, 0, u'a'},
    {"ddraw.dll",    MakeVersion(4, 5, 0, 155),   kNone, 5, 0, u' '},
    {"ddraw.dll",    MakeVersion(4, 6, 0, 318),   kNone, 6, 0, u' '},
    {"ddraw.dll",    MakeVersion(4, 6, 0, 436),   kNone, 6, 1, u' '},
    {"dplayx.dll",   MakeVersion(4, 6, 3, 518),   kNone, 6, 1, u'a'},
    {"ddraw.dll",    MakeVersion(4, 7, 0, 700),   kNone, 7, 0, u' '},
    {"dinput.dll",   MakeVersion(4, 7, 0, 716),   kNone, 7, 0, u'a'},
    {"ddraw.dll",    MakeVersion(4, 8, 0, 400),   MakeVersion(5, 1, 2258, 400), 8, 0, u' '},
    {"d3d8.dll",     MakeVersion(4, 8, 1, 881),   MakeVersion(5, 1, 2600, 881), 8, 1, u' '},
    {"d3d8.dll",     MakeVersion(4, 8, 1, 901),   MakeVersion(5, 1, 2600, 901), 8, 1, u'a'},
    {"mpg2splt.ax",  MakeVersion(6, 3, 1, 885),   kNone, 8, 1, u'b'},
    {"dpnet.dll",    MakeVersion(4, 9, 0, 134),   MakeVersion(5, 2, 3677, 134), 8, 2, u' '},
};
// clang-format on

bool RowMatches(const FileRow& row, std::uint64_t version) {
    if (row.atLeast5 == kNone)
        return CompareVersions(version, row.atLeast4) >= 0;
    const std::uint64_t first = version >> 48;
    return (first == 4 && CompareVersions(version, row.atLeast4) >= 0) ||
           (first == 5 && CompareVersions(version, row.atLeast5) >= 0);
}

} // namespace

int CompareVersions(std::uint64_t x, std::uint64_t y) {
    const std::uint32_t xh = std::uint32_t(x >> 32), yh = std::uint32_t(y >> 32);
    if (xh != yh)
        return xh < yh ? -1 : 1;
    const std::uint32_t xl = std::uint32_t(x), yl = std::uint32_t(y);
    if (xl != yl)
        return xl < yl ? -1 : 1;
    return 0;
}

IDirectXVersionSource& SystemDirectXVersionSource() {
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static CNoDirectX source;
    return source;
}

// Leaves *version untouched on both failures.
HRESULT GetFileVersion(const std::string& path, std::uint64_t* version) {
    if (path.empty() || !version)
        return E_INVALIDARG;
    return E_FAIL;
}

HRESULT GetDirectXVersionFromDxDiag(IDirectXVersionSource& source, std::uint32_t& major,
                                    std::uint32_t& minor, char16_t& letter) {
    // Success codes other than S_OK count as failure too, because only S_OK promises that all
    // three values were read.
    return source.ReadDxDiag(major, minor, letter) == S_OK ? S_OK : E_FAIL;
}

HRESULT GetDirectXVersionFromFiles(IDirectXVersionSource& source, std::uint32_t& major,
                                   std::uint32_t& minor, char16_t& letter) {
    // A failed diagnostics read may have stored some of the values already, so they are reset
    // before the files are judged.
    major = 0;
    minor = 0;
    letter = u' ';
    std::string folder;
    if (!source.GetSystemFolder(folder))
        return E_FAIL;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (const FileRow& row : kFileRows) {
        std::uint64_t version = 0;
        if (source.GetFileVersion(folder + row.file, &version) == S_OK &&
            RowMatches(row, version)) {
            major = row.major;
            minor = row.minor;
            letter = row.letter;
        }
    }
    std::uint64_t version = 0;
    // Any version of d3d9.dll will do, and the letter goes back to blank, so files alone never
    // give a letter with 9.0.
    if (source.GetFileVersion(folder + "d3d9.dll", &version) == S_OK) {
        major = 9;
        minor = 0;
        letter = u' ';
    }
    // Also S_OK when no file matched; the caller then gets "0.0" and 0.
    return S_OK;
}

HRESULT GetDirectXVersion(std::string& text, std::uint32_t* packed, IDirectXVersionSource* source) {
    // Cleared first, so that a failure leaves an empty text and 0 rather than the caller's old
    // values.
    text.clear();
    if (packed)
        *packed = 0;
    IDirectXVersionSource& from = source ? *source : SystemDirectXVersionSource();
    std::uint32_t major = 0, minor = 0;
    char16_t letter = u' ';
    // The files are consulted only when the diagnostics fail.
    if (FAILED(GetDirectXVersionFromDxDiag(from, major, minor, letter)) &&
        FAILED(GetDirectXVersionFromFiles(from, major, minor, letter)))
        return E_FAIL;
    // Lower-cased before both uses, so 'C' gives "9.0c" and a last byte of 3.
    if (letter >= u'A' && letter <= u'Z')
        letter = char16_t(letter - u'A' + u'a');
    const std::uint32_t k = letter >= u'a' && letter <= u'z' ? std::uint32_t(letter - u'a' + 1) : 0;
    // 8.1b packs to (8 × 256 + 1) × 256 + 2 = 0x80102. The minor version must stay below 256, or
    // it would carry into the major part.
    if (packed)
        *packed = (major * 256 + minor) * 256 + k;
    text = std::to_string(major) + "." + std::to_string(minor);
    // Any character but a blank is appended, even one that counts as 0 in the packed value: '1'
    // gives "9.01".
    if (letter != u' ')
        text += text::Utf16ToUtf8(std::u16string(1, letter));
    return S_OK;
}

} // namespace qc::sysinfo
