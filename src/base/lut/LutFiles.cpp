/*
 * Loads colour tables from files into 3-D or 1-D records, computes digests of them, and reads and
 * writes curve files. The extension picks the reader, except that a ".cube" may turn out to be
 * 1-D. LoadLutFile does the full job with a title and an error text; ImportLutFile adds duplicate
 * detection and digests around it, and the two shorter loaders return only success. Table files
 * pass through OpenText, which applies the size cap before a reader sees them.
 */
#include "base/lut/LutFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/digest/Hashes.h"
#include "base/fsutil/CatalogueFiles.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Text.h"

namespace qc {
namespace {

struct FileCloser {
    void operator()(FILE* file) const {
        if (file)
            std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens only a regular file within the LUT cap; error (when given) receives why not.
FilePtr OpenText(const std::string& path, std::string* error = nullptr) {
    fsutil::CFileHandle handle;
    fsutil::FileResult opened = fsutil::OpenRegularFile(path, kLutFileCap, handle);
    if (!opened) {
        if (error)
            *error = std::move(opened.message);
        return nullptr;
    }
    // On success the stream owns the descriptor, so the handle must let go of it or it would be
    // closed twice. On failure the handle still closes it.
    FilePtr file(::fdopen(handle.Get(), "r"));
    if (file)
        handle.Release();
    else if (error)
        *error = path + ": cannot open: " + std::strerror(errno);
    return file;
}

struct PathParts {
    std::string baseName;
    std::string extension; // with its point
};

// Only the last point counts: "/luts/film.v2.cube" gives "film.v2" and ".cube". A name without a
// point gets an empty extension.
PathParts SplitLutPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    if (dot == std::string::npos)
        return {file, {}};
    return {file.substr(0, dot), file.substr(dot)};
}

// Blanks go first so that the quotes are at the ends; then at most one quote is taken from each
// end. The second emptiness check covers a title that was a single quote.
std::string FinishTitle(const char* title) {
    std::string text(qc::text::Trim(std::string_view(title)));
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    return text;
}

using Reader3D = int (*)(LUT3DContext&, FILE*, char*, locale_t);

Reader3D ReaderOfKind(int kind) {
    switch (kind) {
    case kLutKindCube:
        // The cube reader takes a further defaulted parameter, and a function pointer cannot carry
        // defaults, so a lambda adapts it.
        return
            [](LUT3DContext& c, FILE* f, char* t, locale_t l) { return ReadCube3DLUT(c, f, t, l); };
    case kLutKindDat:
        return ReadDatLUT;
    case kLutKind3dl:
        return Read3dlLUT;
    case kLutKindM3d:
        return ReadM3dLUT;
    // 1-D tables end here too, since they fill another record type; callers that may pass such a
    // kind must test for null.
    default:
        return nullptr;
    }
}

// The line (from 1) that holds the byte at offset, or the last line when the offset is the end.
long LineAt(const std::string& path, long offset) {
    FilePtr file = OpenText(path);
    long line = 1;
    int c = 0, last = '\n';
    for (long i = 0; file && i < offset && (c = std::fgetc(file.get())) != EOF; ++i) {
        // A line is counted when the first byte after a line feed is read, so the result is the
        // line of the last byte before the offset. For "a", line feed, "b", offset 2 gives 1 and
        // offset 3 gives 2.
        if (last == '\n' && i > 0)
            ++line;
        last = c;
    }
    return line;
}

} // namespace

LutLoadResult LoadLutFile(const std::string& path, LUT3DContext& lut3d, LUT1DContext& lut1d) {
    LutLoadResult result;
    const PathParts parts = SplitLutPath(path);
    char title[kLutTitleSize] = {};
    // Opened first, so a file that is no LUT because it is no regular file is told as such.
    FilePtr file = OpenText(path, &result.error);
    if (!file)
        return result;
    const std::string& ext = parts.extension;
    int kind = 0;
    if (text::EqualsNoCase(ext, ".dat"))
        kind = kLutKindDat;
    else if (text::EqualsNoCase(ext, ".3dl"))
        kind = kLutKind3dl;
    else if (text::EqualsNoCase(ext, ".m3d"))
        kind = kLutKindM3d;
    else if (text::EqualsNoCase(ext, ".cube"))
        kind = kLutKindCube;
    else if (text::EqualsNoCase(ext, ".1dlut"))
        kind = kLutKind1D;
    else {
        result.error =
            path + ": the extension \"" + ext + "\" is none of .cube, .3dl, .dat, .m3d, .1dlut";
        return result;
    }

    // How far the readers got, for the message of a file they refuse.
    long reached = 0;
    auto note = [&] { reached = std::ftell(file.get()); };
    const locale_t locale = GetCLocale();
    bool ok = false;
    switch (kind) {
    case kLutKindDat:
    case kLutKind3dl:
    case kLutKindM3d:
        ok = ReaderOfKind(kind)(lut3d, file.get(), title, locale) == 0 && lut3d.size > 0;
        note();
        break;
    case kLutKindCube: {
        // A ".cube" without a 3-D size line is read again as 1-D. Whether the 3-D table was read is
        // taken from the reader itself, not from the record's size, so a record filled earlier
        // cannot pass for this file.
        bool saw3D = false;
        ok =
            ReadCube3DLUT(lut3d, file.get(), title, locale, &saw3D) == 0 && saw3D && lut3d.size > 0;
        note();
        if (!ok) {
            // The first reader has consumed the stream, so the second pass opens the file afresh.
            file = OpenText(path, &result.error);
            if (!file)
                return result;
            // Drops whatever title the 3-D pass left, so the name comes from the 1-D pass alone.
            title[0] = '\0';
            bool saw1D = false;
            ok = ReadCube1DLUT(lut1d, file.get(), title, locale, &saw1D) == 0 && saw1D &&
                 lut1d.size > 0;
            if (!saw3D) // a file with a 3-D size line is refused where the 3-D reading stopped
                reached = std::ftell(file.get());
            // From here the result counts as 1-D, which tells callers that lut1d is the record to
            // use.
            kind = kLutKind1D;
        }
        break;
    }
    case kLutKind1D: {
        bool saw1D = false;
        ok =
            ReadCube1DLUT(lut1d, file.get(), title, locale, &saw1D) == 0 && saw1D && lut1d.size > 0;
        note();
        break;
    }
    }
    file.reset();
    if (!ok) {
        result.error = path + ": line " + std::to_string(LineAt(path, reached)) + " of the " + ext +
                       " table cannot be read";
        return result;
    }
    const std::string name = FinishTitle(title);
    result.ok = true;
    result.info.path = path;
    // A ".dat" table is named after its file whatever the reader put in the title; the others use
    // the file name only when the title is empty.
    result.info.name = kind == kLutKindDat || name.empty() ? parts.baseName : name;
    result.info.kind = kind;
    return result;
}

std::string LUT1DDataMD5(const LUT1DContext& lut1d) {
    if (lut1d.size <= 0)
        return hashes::MD5HexOfBuffer(nullptr, 0);
    // Stored digests cover 12 × size bytes counted from the red curve (the first size × 3 floats of
    // the record), so for up to 21,845 points only red values enter. Kept as it is for the stored
    // digests.
    const std::size_t count = static_cast<std::size_t>(lut1d.size) * 12;
    return hashes::MD5HexOfBuffer(lut1d.red, count);
}

// Hashes the entries as they lie in memory, so a change to the layout of LUT3DEntry would change
// the digests.
std::string LutTableMD5(const LUT3DContext& lut3d) {
    if (lut3d.size <= 0 || !lut3d.table)
        return hashes::MD5HexOfBuffer(nullptr, 0);
    const std::size_t n = static_cast<std::size_t>(lut3d.size);
    return hashes::MD5HexOfBuffer(lut3d.table, n * n * n * sizeof(LUT3DEntry));
}

// Digests the loaded values rather than the file's bytes, so a different title alone does not
// change the result. Empty when the file cannot be loaded.
std::string LutFileMD5(const std::string& path) {
    LUT3DContext lut3d;
    auto lut1d = std::make_unique<LUT1DContext>(); // value-initialised: all zero
    LutLoadResult loaded = LoadLutFile(path, lut3d, *lut1d);
    if (!loaded.ok)
        return {};
    return loaded.info.kind == kLutKind1D ? LUT1DDataMD5(*lut1d) : LutTableMD5(lut3d);
}

// False means a duplicate as well as a failure, and in both cases the list stays unchanged.
bool ImportLutFile(const std::string& path, std::vector<LutFileInfo>& list, LUT3DContext& lut3d,
                   LUT1DContext& lut1d) {
    // Digested whole, so bounded first.
    if (!fsutil::CheckRegularFile(path, kLutFileCap))
        return false;
    const std::string fileMD5 = hashes::GetFileMD5(path, false);
    if (fileMD5.empty())
        return false;
    // Compared before loading, so a duplicate leaves both records untouched.
    for (const LutFileInfo& entry : list)
        if (text::EqualsNoCase(entry.fileMD5, fileMD5))
            return false;
    LutLoadResult loaded = LoadLutFile(path, lut3d, lut1d);
    if (!loaded.ok)
        return false;
    loaded.info.dataMD5 = loaded.info.kind == kLutKind1D ? LUT1DDataMD5(lut1d) : LutTableMD5(lut3d);
    loaded.info.fileMD5 = fileMD5;
    list.push_back(std::move(loaded.info));
    return true;
}

bool Load1DLutFile(const std::string& path, LUT1DContext& lut1d) {
    FilePtr file = OpenText(path);
    if (!file)
        return false;
    // Done after the file has opened, so a path that cannot be opened leaves the record as it was.
    InitIdentityLUT1D(lut1d, 32);
    return ReadCube1DLUT(lut1d, file.get(), nullptr, GetCLocale()) == 0;
}

bool Load3DLutFile(const LutFileInfo& info, LUT3DContext& lut3d) {
    FilePtr file = OpenText(info.path);
    if (!file)
        return false;
    // Relies on the kind stored when the file was first loaded; a 1-D kind has no reader here and
    // is refused before the record is changed.
    Reader3D reader = ReaderOfKind(info.kind);
    if (!reader)
        return false;
    InitIdentityLUT3D(lut3d, 32);
    return reader(lut3d, file.get(), nullptr, GetCLocale()) == 0;
}

// Points are appended and those read before a failure stay, so callers should pass empty lists.
// Bytes left after the last list are not examined.
bool LoadAcvCurves(CurvePointLists& curves, const std::string& path) {
    std::string bytes;
    if (!fsutil::ReadRegularFile(path, kAcvFileCap, bytes) || bytes.size() % 2 != 0)
        return false;

    std::size_t pos = 0;
    auto word = [&](unsigned& value) {
        if (pos + 2 > bytes.size())
            return false;
        // High byte first: 0x01 0x02 gives 258. The casts keep bytes from 0x80 up from turning
        // negative.
        value = (static_cast<unsigned char>(bytes[pos]) << 8) |
                static_cast<unsigned char>(bytes[pos + 1]);
        pos += 2;
        return true;
    };
    unsigned format = 0, count = 0;
    if (!word(format) || format != 4)
        return false;
    if (!word(count) || count != 5)
        return false;
    for (auto& list : curves) {
        unsigned points = 0;
        if (!word(points))
            return false;
        for (unsigned i = 0; i < points; ++i) {
            unsigned output = 0, input = 0;
            if (!word(output) || !word(input))
                return false;
            // The file stores output before input: the words 128 and 64 become input 64 / 255,
            // about 0.251, and output 128.
            list.push_back({input / 255.0, static_cast<int>(output)});
        }
    }
    return true;
}

// Writes the layout LoadAcvCurves reads, with each word high byte first.
std::string AcvCurvesBytes(const CurvePointLists& curves) {
    std::string bytes;
    auto word = [&](long value) {
        const unsigned v = unsigned(std::clamp<long>(value, 0, 0xFFFF));
        bytes.push_back(char((v >> 8) & 0xFF));
        bytes.push_back(char(v & 0xFF));
    };
    word(4);
    word(5);
    for (const auto& list : curves) {
        // The point count must fit one 16-bit word. The empty result is what SaveAcvCurves takes
        // as failure; any other result holds at least the header.
        if (list.size() > 0xFFFF)
            return {};
        word(long(list.size()));
        for (const CurvePoint& p : list) {
            word(std::clamp(p.output, 0, 255));
            // An infinite or NaN input becomes 0, because rounding it to an integer would have no
            // defined result.
            const double input = std::isfinite(p.input) ? std::clamp(p.input, 0.0, 1.0) : 0.0;
            // Rounds halves away from zero: 0.5 x 255 = 127.5 is stored as 128.
            word(std::lround(input * 255));
        }
    }
    // The fifth curve: the identity.
    word(2);
    word(0);
    word(0);
    word(255);
    word(255);
    return bytes;
}

bool SaveAcvCurves(const CurvePointLists& curves, const std::string& path) {
    const std::string bytes = AcvCurvesBytes(curves);
    return !bytes.empty() && fsutil::ReplaceFileThroughNew(path, bytes);
}

} // namespace qc
