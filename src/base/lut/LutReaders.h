#pragma once
// Readers of colour lookup-table files: ".cube" (3-D or 1-D), ".1dlut", ".dat", ".3dl" and ".m3d".
// Each reader turns an open text file into a 3-D table or a set of three 1-D curves. Every number
// is read under the program's "C" locale, so a decimal point is a point whatever the user's
// settings.

#include <locale.h>

#include <cstdint>
#include <cstdio>

namespace qc {

// One grid point of a 3-D table: the output red, green and blue.
struct LUT3DEntry {
    float x, y, z;
};

// A 3-D table of size³ entries; the grid point (r, g, b) is entry b + size × (g + size × r) (blue
// fastest). The table block is grown and shrunk with realloc and freed with free; it always holds
// size³ entries.
struct LUT3DContext {
    LUT3DEntry* table = nullptr;
    int size = 0;

    LUT3DContext() = default;
    ~LUT3DContext();
    LUT3DContext(const LUT3DContext&) = delete;
    LUT3DContext& operator=(const LUT3DContext&) = delete;
    LUT3DContext(LUT3DContext&& other) noexcept;
    LUT3DContext& operator=(LUT3DContext&& other) noexcept;
};

// Three curves of 65,536 points (red, green, blue, in this order), of which the first size are
// used: point i is the output for the input i / (size − 1). About 768 KiB: allocate it on the heap.
struct LUT1DContext {
    static constexpr int kMaxPoints = 65536;
    float red[kMaxPoints];
    float green[kMaxPoints];
    float blue[kMaxPoints];
    std::int32_t size = 0;
};

// Largest table edge a reader accepts, and the largest ".m3d" input count (128³).
constexpr int kMaxLut3DSize = 128;
constexpr long kMaxM3dInputCount = 2097152;
// Size of the title buffer the ".cube" readers fill (with its terminator).
constexpr std::size_t kLutTitleSize = 256;

// The program-wide "C" locale handle (created on first use, kept for the whole run).
locale_t GetCLocale();

// Reallocates the table to n³ entries; on failure the table is freed, size 0. True when the size is
// now n.
bool ResizeLUT3DContext(LUT3DContext& context, int n);
// Identity lattice of edge n: grid point (r, g, b) = (r, g, b) / (n − 1).
void InitIdentityLUT3D(LUT3DContext& context, int n);
// Identity curves of n points: point i = i / (n − 1) in all three curves.
void InitIdentityLUT1D(LUT1DContext& curves, int n);

// The readers return 0 on success and −1 on failure. The file is open for reading at its start; the
// caller closes it. title is a buffer of kLutTitleSize bytes or null; only the ".cube" readers
// write it. A ".cube" reader that finds no size line returns 0 and leaves the record untouched;
// sawSize (when given) tells.
int ReadCube3DLUT(LUT3DContext& context, FILE* file, char* title, locale_t locale,
                  bool* sawSize = nullptr);
int ReadCube1DLUT(LUT1DContext& curves, FILE* file, char* title, locale_t locale,
                  bool* sawSize = nullptr);
int ReadDatLUT(LUT3DContext& context, FILE* file, char* title, locale_t locale);
int Read3dlLUT(LUT3DContext& context, FILE* file, char* title, locale_t locale);
int ReadM3dLUT(LUT3DContext& context, FILE* file, char* title, locale_t locale);

// A formatted scan of a line under the given locale: a blank in the format matches any run of
// blanks,
// "%f" stores a float, "%d" an int, other characters must match. Returns the number of fields
// converted.
int ScanLUTValues(const char* line, const char* format, locale_t locale, ...);

} // namespace qc
