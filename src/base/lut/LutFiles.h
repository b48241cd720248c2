#pragma once
// The LUT file front end: recognises a LUT file by its extension, hands it to the matching reader,
// names it, gives it the digests that identify it, keeps the user's list of imported LUTs free of
// duplicates, and reads
// ".acv" curve files into point lists.

#include <array>
#include <string>
#include <vector>

#include "base/lut/LutReaders.h"
#include "platform/win/BoundedFile.h"

namespace qc {

// LUT kinds (the number stored with a LUT).
enum LutKind : int {
    kLutKind1D = 1,   // ".1dlut", or a ".cube" without a 3-D table
    kLutKindCube = 2, // ".cube" with a 3-D table
    kLutKindDat = 3,
    kLutKind3dl = 4,
    kLutKindM3d = 5,
};

// One entry of the user LUT list, and the result of reading a LUT file.
struct LutFileInfo {
    std::string path;
    std::string name;    // the LUT's title, or the file name without folder and extension
    std::string fileMD5; // MD5 text of the whole file; empty when only read
    std::string dataMD5; // MD5 text of the parsed data; empty when only read
    int kind = 0;
    int userValue = 0; // left to the list's users
};

struct LutLoadResult {
    bool ok = false;
    LutFileInfo info;
    // Why a file was not read, and where ("<path>: <reason>", such as "<path>: line 3 of the .cube
    // table cannot be read"); empty when ok.
    std::string error;
};

// Largest LUT file read: a 128-point 3-D table written out as text, with room for comments.
constexpr fsutil::FileCap kLutFileCap{std::uint64_t(256) << 20, "LUT file"};

[[nodiscard]] LutLoadResult LoadLutFile(const std::string& path, LUT3DContext& lut3d,
                                        LUT1DContext& lut1d);
// Data digest of a LUT file read into fresh records, or empty when it cannot be read.
std::string LutFileMD5(const std::string& path);
// MD5 of the first 12 × size bytes from the start of the red curve (the form stored digests use).
std::string LUT1DDataMD5(const LUT1DContext& lut1d);
// MD5 of the size³ × 12 bytes of the table.
std::string LutTableMD5(const LUT3DContext& lut3d);
// The older name of the same digest.
inline std::string LUT3DDataMD5(const LUT3DContext& lut3d) {
    return LutTableMD5(lut3d);
}
// Adds a LUT file to the user list unless a file of the same content is there; true when added.
bool ImportLutFile(const std::string& path, std::vector<LutFileInfo>& list, LUT3DContext& lut3d,
                   LUT1DContext& lut1d);
// Read a known LUT again (starting from identity records of 32 points).
bool Load1DLutFile(const std::string& path, LUT1DContext& lut1d);
bool Load3DLutFile(const LutFileInfo& info, LUT3DContext& lut3d);

// One point of a colour curve: input 0 to 1, output 0 to 255.
struct CurvePoint {
    double input = 0;
    int output = 0;
};
// The four point lists of a curve record: composite, red, green, blue.
using CurvePointLists = std::array<std::vector<CurvePoint>, 4>;

// Largest curve file read.
constexpr fsutil::FileCap kAcvFileCap{1 << 20, "curve file"};
// Reads a curves file (big-endian 16-bit words: format 4, count 5, then the curves) into the four
// lists, which are not cleared first. Points read before a failure stay in the lists.
bool LoadAcvCurves(CurvePointLists& curves, const std::string& path);
// The bytes of a curves file for the four lists: format 4, count 5, the four curves (point count,
// then each point as output and input × 255 rounded, both clamped to 0..255), then a fifth
// identity curve so that the file holds the five curves its count names. Empty when a list has
// more points than the format can count.
std::string AcvCurvesBytes(const CurvePointLists& curves);
// Writes the curves file through a new file renamed into place; false when it could not be
// written (nothing replaced).
bool SaveAcvCurves(const CurvePointLists& curves, const std::string& path);

} // namespace qc
