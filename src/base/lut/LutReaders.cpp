/*
 * Parses text colour tables line by line and builds identity tables. Each reader takes lines into
 * a stack buffer, settles the table size from the header, sizes its output, then turns one data
 * line into one entry through ScanLUTValues. The size is range-checked before any allocation or
 * indexing, because the loops rely on it from there on. The ".cube" readers share a header search
 * and a body-line parser that tells data from directives. A failure in the body returns -1 with
 * the output already resized and partly overwritten.
 */
#include "base/lut/LutReaders.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qc {
namespace {

// Counts the terminator, so fgets delivers at most 511 characters; the rest of a longer line
// arrives as the next line.
constexpr int kLineSize = 512;

// Codes 9 to 13 include tab, line feed and carriage return. The line end therefore counts as
// blank, and a line holding only a Windows line end is empty.
bool IsBlank(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// Compares only the keyword's own length. A keyword with a trailing blank also makes sure that the
// word ends there.
bool StartsWith(const char* line, const char* keyword) {
    return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

// Empty or a comment: the first non-blank character is the end of the text or "#".
bool IsEmptyOrComment(const char* line) {
    while (IsBlank(*line))
        ++line;
    return *line == '\0' || *line == '#';
}

bool ReadLine(FILE* file, char* line) {
    return std::fgets(line, kLineSize, file) != nullptr;
}

bool ReadContentLine(FILE* file, char* line) {
    while (ReadLine(file, line))
        if (!IsEmptyOrComment(line))
            return true;
    return false;
}

// The text from position offset on, or an empty text when the line is shorter.
const char* From(const char* line, std::size_t offset) {
    // "LUT_3D_SIZE" without a line end is 11 characters long, so offset 12 would point past its
    // terminator. The empty text makes ReadCount return 0, which the callers' range checks refuse.
    return std::strlen(line) >= offset ? line + offset : "";
}

// A size or count: base 0 (decimal, 0x hexadecimal, leading 0 octal), leading blanks skipped.
long ReadCount(const char* text, locale_t locale) {
    // Text without a number gives 0 and a number too large for long is clamped; both fall outside
    // the callers' ranges. A leading zero changes the base: "033" is 27.
    return strtol_l(text, nullptr, 0, locale);
}

void CopyTitle(char* title, const char* line) {
    if (!title)
        return;
    // Skips the five letters of "TITLE". The rest is kept as it stands, including a leading blank,
    // quotes and the line end.
    const char* rest = line + 5;
    std::size_t length = std::strlen(rest);
    if (length >= kLutTitleSize) {
        title[0] = '\0'; // too long for the buffer: not copied
        return;
    }
    std::memcpy(title, rest, length + 1);
}

// The default bounds 0 and 1 give a scale of 1, which leaves values unchanged.
struct Domain {
    float min[3] = {0, 0, 0};
    float max[3] = {1, 1, 1};
    float Scale(int channel) const { return max[channel] - min[channel]; }
};

// "DOMAIN_MIN " or "DOMAIN_MAX " (the caller has matched "DOMAIN_"); false for any other
// continuation.
bool ReadDomainLine(const char* line, Domain& domain, locale_t locale) {
    const char* rest = line + 7;
    float* target;
    if (StartsWith(rest, "MIN "))
        target = domain.min;
    else if (StartsWith(rest, "MAX "))
        target = domain.max;
    else
        return false;
    // ScanLUTValues writes only the fields it converts, so numbers missing from the line leave
    // those bounds as they were.
    ScanLUTValues(line + 11, "%f %f %f", locale, &target[0], &target[1], &target[2]);
    return true;
}

} // namespace

LUT3DContext::~LUT3DContext() {
    std::free(table);
}

// Emptying the source keeps one owner for the block: the source's destructor then frees a null
// pointer, which does nothing.
LUT3DContext::LUT3DContext(LUT3DContext&& other) noexcept
    : table(std::exchange(other.table, nullptr)), size(std::exchange(other.size, 0)) {}

LUT3DContext& LUT3DContext::operator=(LUT3DContext&& other) noexcept {
    // Without this test a self-move would free the block and then store the pointer to it again.
    if (this != &other) {
        std::free(table);
        table = std::exchange(other.table, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

locale_t GetCLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Entries are not initialised. Old values stay at their old positions in the block, which mean
// other grid points under a new edge, so the caller must fill the whole table.
bool ResizeLUT3DContext(LUT3DContext& context, int n) {
    if (n <= 0 || n > 1024) {
        std::free(context.table);
        context.table = nullptr;
        context.size = 0;
        return false;
    }
    // The cast makes the whole product a size_t. An edge of 33 gives 35,937 entries; 1024 gives
    // 1,073,741,824 entries, whose byte count no longer fits an int.
    const std::size_t count = static_cast<std::size_t>(n) * n * n;
    void* block = std::realloc(context.table, count * sizeof(LUT3DEntry));
    // A failed realloc leaves the old block allocated, so it is freed here to keep table and size
    // in step.
    if (!block) {
        std::free(context.table);
        context.table = nullptr;
        context.size = 0;
        return false;
    }
    context.table = static_cast<LUT3DEntry*>(block);
    context.size = n;
    return true;
}

void InitIdentityLUT3D(LUT3DContext& context, int n) {
    if (!ResizeLUT3DContext(context, n))
        return;
    // A single point has no span to divide, so its factor is 0. With n = 33 the step is 1/32 and
    // index 16 gives 0.5.
    const float factor = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
    LUT3DEntry* entry = context.table;
    // Red outermost and blue innermost visit the entries in storage order, so a running pointer
    // replaces the index formula.
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                *entry++ = {r * factor, g * factor, b * factor};
}

// Clamps n to 1..kMaxPoints instead of failing, since the arrays have a fixed length.
void InitIdentityLUT1D(LUT1DContext& curves, int n) {
    if (n < 1)
        n = 1;
    if (n > LUT1DContext::kMaxPoints)
        n = LUT1DContext::kMaxPoints;
    curves.size = n;
    const float factor = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
    for (int i = 0; i < n; ++i)
        curves.red[i] = curves.green[i] = curves.blue[i] = factor * static_cast<float>(i);
}

// Stops at the first mismatch. An output pointer is fetched only after its field converted, so
// later outputs keep their values and callers can preset defaults. "0.5 1 x" under "%f %f %f"
// stores two floats and returns 2. Text after the last field is ignored.
int ScanLUTValues(const char* line, const char* format, locale_t locale, ...) {
    va_list args;
    va_start(args, locale);
    int converted = 0;
    const char* in = line;
    for (const char* f = format; *f; ++f) {
        if (IsBlank(*f)) {
            // No blank at all also matches: "%d %d" reads "1-2" as 1 and -2.
            while (IsBlank(*in))
                ++in;
        } else if (f[0] == '%' && (f[1] == 'f' || f[1] == 'd')) {
            ++f;
            while (IsBlank(*in))
                ++in;
            char* end = nullptr;
            if (*f == 'f') {
                float value = strtof_l(in, &end, locale);
                if (end == in)
                    break;
                *va_arg(args, float*) = value;
            } else {
                long value = strtol_l(in, &end, 10, locale);
                if (end == in)
                    break;
                // Matters where long is wider than int: 3000000000 is stored as 2147483647.
                if (value > INT_MAX)
                    value = INT_MAX;
                if (value < INT_MIN)
                    value = INT_MIN;
                *va_arg(args, int*) = static_cast<int>(value);
            }
            in = end;
            ++converted;
        } else {
            if (*in != *f)
                break;
            ++in;
        }
    }
    va_end(args);
    return converted;
}

namespace {

// Reads lines up to the size line named by keyword, copying "TITLE" lines; false when the file ends
// first.
bool FindCubeSizeLine(FILE* file, char* line, const char* keyword, char* title, bool* sawSize) {
    // Cleared first, so the caller gets a definite answer when the file ends early.
    if (sawSize)
        *sawSize = false;
    for (;;) {
        if (!ReadLine(file, line))
            return false;
        // The matching line stays in the buffer, and the caller reads the size from it.
        if (StartsWith(line, keyword))
            break;
        if (StartsWith(line, "TITLE"))
            CopyTitle(title, line);
    }
    if (sawSize)
        *sawSize = true;
    return true;
}

// Data means that v holds a triple for the next entry. Taken means that the line was used or
// skipped and the entry index must not advance. Bad ends the read with -1.
enum class CubeLine { Data, Taken, Bad };

// One line of a ".cube" table body: domain, input-range (1-D only) and title lines are taken, empty
// and comment lines skipped; any other line must hold three floats.
CubeLine ReadCubeBodyLine(const char* line, Domain& domain, char* title, locale_t locale,
                          bool inputRange, float (&v)[3]) {
    if (StartsWith(line, "DOMAIN_"))
        return ReadDomainLine(line, domain, locale) ? CubeLine::Taken : CubeLine::Bad;
    if (inputRange && StartsWith(line, "LUT_1D_INPUT_RANGE ")) {
        // One pair of bounds serves all three channels. A number missing from the line falls back
        // to the red channel's present bound. In a 3-D file this keyword reaches the float scan
        // below and is Bad.
        float lo = domain.min[0], hi = domain.max[0];
        ScanLUTValues(line + 19, "%f %f", locale, &lo, &hi);
        for (int c = 0; c < 3; ++c) {
            domain.min[c] = lo;
            domain.max[c] = hi;
        }
        return CubeLine::Taken;
    }
    if (StartsWith(line, "TITLE")) {
        CopyTitle(title, line);
        return CubeLine::Taken;
    }
    if (IsEmptyOrComment(line))
        return CubeLine::Taken;
    return ScanLUTValues(line, "%f %f %f", locale, &v[0], &v[1], &v[2]) == 3 ? CubeLine::Data
                                                                             : CubeLine::Bad;
}

} // namespace

int ReadCube3DLUT(LUT3DContext& context, FILE* file, char* title, locale_t locale, bool* sawSize) {
    Domain domain;
    char line[kLineSize];
    if (!FindCubeSizeLine(file, line, "LUT_3D_SIZE", title, sawSize))
        return 0; // no table: the record stays as it was
    const long size = ReadCount(From(line, 12), locale);
    if (size < 2 || size > kMaxLut3DSize)
        return -1;
    if (!ResizeLUT3DContext(context, static_cast<int>(size)))
        return -1;
    const long n = size;
    const long total = n * n * n;
    // The index advances only on data lines, so directives and comments may stand between entries.
    for (long k = 0; k < total;) {
        float v[3];
        if (!ReadLine(file, line))
            return -1;
        CubeLine kind = ReadCubeBodyLine(line, domain, title, locale, false, v);
        if (kind == CubeLine::Bad)
            return -1;
        if (kind == CubeLine::Taken)
            continue;
        // The usual ".cube" order has red fastest; the table has blue fastest.
        const long r = k % n, g = (k / n) % n, b = k / (n * n);
        // With n = 2 the second data line, k = 1, has r = 1, g = 0, b = 0 and goes to entry 0 + 2
        // * (0 + 2 * 1) = 4.
        LUT3DEntry& entry = context.table[b + n * (g + n * r)];
        entry.x = v[0] * domain.Scale(0);
        entry.y = v[1] * domain.Scale(1);
        entry.z = v[2] * domain.Scale(2);
        ++k;
    }
    return 0;
}

int ReadCube1DLUT(LUT1DContext& curves, FILE* file, char* title, locale_t locale, bool* sawSize) {
    Domain domain;
    char line[kLineSize];
    if (!FindCubeSizeLine(file, line, "LUT_1D_SIZE", title, sawSize))
        return 0;
    const long size = ReadCount(From(line, 12), locale);
    // The curves are fixed arrays, so this upper bound is what keeps the index i inside them.
    if (size < 2 || size > LUT1DContext::kMaxPoints)
        return -1;
    curves.size = static_cast<std::int32_t>(size);
    for (long i = 0; i < size;) {
        float v[3];
        if (!ReadLine(file, line))
            return -1;
        CubeLine kind = ReadCubeBodyLine(line, domain, title, locale, true, v);
        if (kind == CubeLine::Bad)
            return -1;
        if (kind == CubeLine::Taken)
            continue;
        curves.red[i] = v[0] * domain.Scale(0);
        curves.green[i] = v[1] * domain.Scale(1);
        curves.blue[i] = v[2] * domain.Scale(2);
        ++i;
    }
    return 0;
}

int ReadDatLUT(LUT3DContext& context, FILE* file, char* /*title*/, locale_t locale) {
    char line[kLineSize];
    if (!ReadContentLine(file, line))
        return -1;
    // The edge used when the file has no "3DLUTSIZE " line; the line just read is then already the
    // first entry.
    long size = 33;
    if (StartsWith(line, "3DLUTSIZE ")) {
        size = ReadCount(line + 10, locale);
        if (size < 2 || size > kMaxLut3DSize)
            return -1;
        if (!ReadContentLine(file, line))
            return -1;
    }
    if (!ResizeLUT3DContext(context, static_cast<int>(size)))
        return -1;
    const long total = size * size * size;
    for (long k = 0; k < total; ++k) {
        // The first entry's line is in the buffer by now, with or without a size line; reading
        // again at k = 0 would lose it.
        if (k > 0 && !ReadContentLine(file, line))
            return -1;
        LUT3DEntry& entry = context.table[k];
        float v[3];
        if (ScanLUTValues(line, "%f %f %f", locale, &v[0], &v[1], &v[2]) != 3)
            return -1;
        entry = {v[0], v[1], v[2]};
    }
    return 0;
}

int Read3dlLUT(LUT3DContext& context, FILE* file, char* /*title*/, locale_t locale) {
    char line[kLineSize];
    if (!ReadContentLine(file, line))
        return -1;
    // The header lists the input grid positions; only their number matters.
    int count = 0;
    const char* p = line;
    // Counts the whole numbers at the start of the line. Counting can stop at 65, because every
    // count above 63 leads to the same size below.
    while (count < 65) {
        while (IsBlank(*p))
            ++p;
        char* end = nullptr;
        strtol_l(p, &end, 10, locale);
        if (end == p)
            break;
        p = end;
        ++count;
    }
    // A header of 33 numbers gives an edge of 33; a count outside 18..63 gives 17.
    const int size = count >= 18 && count <= 63 ? count : 17;
    if (!ResizeLUT3DContext(context, size))
        return -1;
    const long total = static_cast<long>(size) * size * size;
    // Maps 12-bit codes to fractions: 2048 becomes 0.5 and 4095 becomes just under 1.
    const float unit = 1.0f / 4096.0f;
    for (long k = 0; k < total; ++k) {
        if (!ReadContentLine(file, line))
            return -1;
        int v[3];
        if (ScanLUTValues(line, "%d %d %d", locale, &v[0], &v[1], &v[2]) != 3)
            return -1;
        context.table[k] = {v[0] * unit, v[1] * unit, v[2] * unit};
    }
    return 0;
}

int ReadM3dLUT(LUT3DContext& context, FILE* file, char* /*title*/, locale_t locale) {
    char line[kLineSize];
    if (!ReadLine(file, line))
        return -1;
    long in = -1, out = -1;
    int columns[3] = {0, 1, 2};
    // Header lines may come in any order up to "values", which ends the header. Other lines are
    // passed over. Without a "values" line the loop uses up the file and the first data read
    // fails.
    do {
        if (StartsWith(line, "in")) {
            in = ReadCount(line + 2, locale);
        } else if (StartsWith(line, "out")) {
            out = ReadCount(line + 3, locale);
        } else if (StartsWith(line, "values")) {
            char letters[3] = {0, 0, 0};
            const char* p = line + 6;
            for (char& letter : letters) {
                while (IsBlank(*p))
                    ++p;
                letter = *p;
                while (*p && !IsBlank(*p))
                    ++p;
            }
            // Only the first letter of each word counts, and an unknown or absent one falls back
            // to its own position. "values blue green red" gives columns 2, 1, 0, so the table's
            // red comes from the third number.
            columns[0] = letters[0] == 'b' ? 2 : letters[0] == 'g' ? 1 : 0;
            columns[1] = letters[1] == 'b' ? 2 : letters[1] == 'g' ? 1 : letters[1] == 'r' ? 0 : 1;
            columns[2] = letters[2] == 'g' ? 1 : letters[2] == 'r' ? 0 : 2;
            break;
        }
    } while (ReadLine(file, line));
    // Both counts start at -1, so a missing "in" or "out" line is refused here too. The lower
    // bound on out also keeps the divisor out - 1 from being 0.
    if (in < 2 || in > kMaxM3dInputCount || out < 2 || out > kMaxM3dInputCount)
        return -1;
    // Finds the smallest edge whose cube holds the input count: 4913 gives 17, while 5000 gives
    // 18. The upper limit on in keeps the edge at 128 or less.
    int size = 2;
    while (static_cast<long>(size) * size * size < in)
        ++size;
    const float scale = 1.0f / static_cast<float>(out - 1);
    if (!ResizeLUT3DContext(context, size))
        return -1;
    const long total = static_cast<long>(size) * size * size;
    for (long k = 0; k < total; ++k) {
        // Body lines are read without skipping, so an empty or comment line here fails the read.
        if (!ReadLine(file, line))
            return -1;
        float v[3];
        if (ScanLUTValues(line, "%f %f %f", locale, &v[0], &v[1], &v[2]) != 3)
            return -1;
        context.table[k] = {v[columns[0]] * scale, v[columns[1]] * scale, v[columns[2]] * scale};
    }
    return 0;
}

} // namespace qc
