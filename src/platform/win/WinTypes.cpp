/*
 * Puts result codes into words, does rectangle arithmetic, and converts GUIDs and times between
 * their struct, text, byte and calendar forms. Times meet in one 64-bit count of 100 ns ticks:
 * CurrentFileTime and SystemTimeToFileTime both go through FileTimeFromUnix, and day numbers
 * counted from 1970-01-01 link that count to the calendar. The only state kept between calls is
 * the random generator in NewGuid, one per thread.
 */
#include "platform/win/WinTypes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>

std::string FormatHResult(HRESULT hr) {
    char buf[16];
    // The cast makes a negative code print as its bit pattern, so E_FAIL gives "0x80004005". Ten
    // characters and the terminator fit in buf.
    std::snprintf(buf, sizeof buf, "0x%.8X", static_cast<unsigned>(hr));
    return buf;
}

namespace {

// One row of the table below. Both strings are literals, which is why HResultName can hand out its
// pointer without the caller freeing it.
struct HResultText {
    HRESULT code;
    const char* name;
    const char* text;
};

// Every result code this program names, with what it means to the person who reads it.
constexpr HResultText kHResultTexts[] = {
    {S_OK, "S_OK", "success"},
    {S_FALSE, "S_FALSE", "success, with nothing more to give"},
    {E_NOTIMPL, "E_NOTIMPL", "not implemented"},
    {E_NOINTERFACE, "E_NOINTERFACE", "the object does not offer that interface"},
    {E_POINTER, "E_POINTER", "a required pointer was missing"},
    {E_ABORT, "E_ABORT", "the operation was aborted"},
    {E_FAIL, "E_FAIL", "unspecified failure"},
    {E_UNEXPECTED, "E_UNEXPECTED", "unexpected failure"},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "access was denied"},
    {E_HANDLE, "E_HANDLE", "the handle is not valid"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "out of memory"},
    {E_INVALIDARG, "E_INVALIDARG", "an argument is not valid"},
    {HRESULT_ERROR_BAD_FORMAT, "ERROR_BAD_FORMAT", "the file is not in a format that can be read"},
    {HRESULT_ERROR_FILE_CORRUPT, "ERROR_FILE_CORRUPT", "the file is damaged and cannot be read"},
    {STG_E_INVALIDFUNCTION, "STG_E_INVALIDFUNCTION", "the function is not valid here"},
    {STG_E_FILENOTFOUND, "STG_E_FILENOTFOUND", "the file was not found"},
    {STG_E_PATHNOTFOUND, "STG_E_PATHNOTFOUND", "the path was not found"},
    {STG_E_TOOMANYOPENFILES, "STG_E_TOOMANYOPENFILES", "too many files are open"},
    {STG_E_ACCESSDENIED, "STG_E_ACCESSDENIED", "access was denied"},
    {STG_E_INVALIDHANDLE, "STG_E_INVALIDHANDLE", "the handle is not valid"},
    {STG_E_INSUFFICIENTMEMORY, "STG_E_INSUFFICIENTMEMORY", "not enough memory"},
    {STG_E_INVALIDPOINTER, "STG_E_INVALIDPOINTER", "a pointer is not valid"},
    {STG_E_WRITEFAULT, "STG_E_WRITEFAULT", "the file could not be written"},
    {STG_E_READFAULT, "STG_E_READFAULT", "the file could not be read"},
    {STG_E_SHAREVIOLATION, "STG_E_SHAREVIOLATION", "the file is in use by another writer"},
    {STG_E_LOCKVIOLATION, "STG_E_LOCKVIOLATION", "the file is locked"},
    {STG_E_FILEALREADYEXISTS, "STG_E_FILEALREADYEXISTS",
     "the file exists and is not a compound file"},
    {STG_E_INVALIDPARAMETER, "STG_E_INVALIDPARAMETER", "a parameter is not valid"},
    {STG_E_MEDIUMFULL, "STG_E_MEDIUMFULL", "the disk is full"},
    {STG_E_INVALIDHEADER, "STG_E_INVALIDHEADER", "the file's header is not valid"},
    {STG_E_INVALIDNAME, "STG_E_INVALIDNAME", "an element name is not valid"},
    {STG_E_UNKNOWN, "STG_E_UNKNOWN", "unknown storage failure"},
    {STG_E_UNIMPLEMENTEDFUNCTION, "STG_E_UNIMPLEMENTEDFUNCTION", "the function is not implemented"},
    {STG_E_INVALIDFLAG, "STG_E_INVALIDFLAG", "a flag is not valid"},
    {STG_E_REVERTED, "STG_E_REVERTED", "the element was reverted or deleted"},
    {STG_E_DOCFILECORRUPT, "STG_E_DOCFILECORRUPT", "the compound file is damaged"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG", "the class is not registered"},
};

} // namespace

const char* HResultName(HRESULT hr) {
    for (const auto& row : kHResultTexts)
        if (row.code == hr)
            return row.name;
    return nullptr;
}

// A code without a row, such as E_MEDIA_0x80040301, comes back as the bare number.
std::string DescribeHResult(HRESULT hr) {
    for (const auto& row : kHResultTexts)
        if (row.code == hr)
            return FormatHResult(hr) + " " + row.name + ": " + row.text;
    return FormatHResult(hr);
}

BOOL SetRect(RECT* r, LONG left, LONG top, LONG right, LONG bottom) {
    if (!r)
        return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* r) {
    if (!r)
        return FALSE;
    *r = RECT{};
    return TRUE;
}

// A null rectangle counts as empty, so here null gives TRUE where the other helpers give FALSE.
BOOL IsRectEmpty(const RECT* r) {
    return !r || r->IsEmpty();
}

BOOL PtInRect(const RECT* r, POINT pt) {
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

BOOL OffsetRect(RECT* r, LONG dx, LONG dy) {
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

// Moves each edge outwards, so the width grows by twice dx: {10,10,20,20} by 5,5 becomes
// {5,5,25,25}. Negative amounts shrink, and may push the edges past each other; IsEmpty then
// reports the rectangle as empty.
BOOL InflateRect(RECT* r, LONG dx, LONG dy) {
    if (!r)
        return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    // The result is built in a local first, so dst may be the same rectangle as a or b. Rectangles
    // that only touch do not intersect: {0,0,10,10} and {10,0,20,10} give left 10 and right 10,
    // which is empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (a->IsEmpty() || b->IsEmpty() || r.IsEmpty()) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    if (a->IsEmpty() && b->IsEmpty()) {
        *dst = RECT{};
        return FALSE;
    }
    // An empty rectangle adds nothing to the union, wherever it lies. Without this, {0,0,0,0} and
    // {5,5,9,9} would give {0,0,9,9} instead of {5,5,9,9}.
    if (a->IsEmpty()) {
        *dst = *b;
        return TRUE;
    }
    if (b->IsEmpty()) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

// Compares the edges only, so two empty rectangles with different edges are not equal, and neither
// are two null pointers.
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && *a == *b;
}

// Swaps crossed edges, which IsEmpty would otherwise take for an empty rectangle: {10,0,0,5}
// becomes {0,0,10,5}.
BOOL NormalizeRect(RECT* r) {
    if (!r)
        return FALSE;
    if (r->left > r->right)
        std::swap(r->left, r->right);
    if (r->top > r->bottom)
        std::swap(r->top, r->bottom);
    return TRUE;
}

std::string GuidToString(const GUID& g) {
    // The text is 38 characters long, so with its terminator it needs 39 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

namespace {
// The value of one hexadecimal digit, or -1 for any other character, which GuidFromString uses to
// reject the text.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<GUID> GuidFromString(std::string_view text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}')
            return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36)
        return std::nullopt;
    BYTE bytes[16];
    size_t b = 0;
    for (size_t i = 0; i < text.size();) {
        // The hyphens must stand exactly here. The groups between them have 8, 4, 4, 4 and 12
        // digits, all even, so a pair of digits never straddles a hyphen, text[i + 1] stays inside
        // the 36 characters, and the 32 digits fill bytes exactly.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[b++] = BYTE(hi << 4 | lo);
        i += 2;
    }
    GUID g;
    // The bytes are in reading order, most significant first, unlike the stored order that
    // GuidFromBytes expects. "6B29FC40" gives Data1 0x6B29FC40, which GuidToBytes would store as
    // 40 FC 29 6B.
    g.Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    g.Data2 = WORD(bytes[4] << 8 | bytes[5]);
    g.Data3 = WORD(bytes[6] << 8 | bytes[7]);
    std::copy(bytes + 8, bytes + 16, g.Data4);
    return g;
}

GUID NewGuid() {
    // Seeded once per thread, so calls from several threads need no lock.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    BYTE bytes[16];
    for (int i = 0; i < 16; i += 8) {
        std::uint64_t v = rng();
        for (int k = 0; k < 8; ++k)
            bytes[i + k] = BYTE(v >> (8 * k));
    }
    GUID g = GuidFromBytes(bytes);
    // Of the 128 random bits, six are overwritten: the third group of the text then starts with 4,
    // and the fourth with 8, 9, A or B.
    g.Data3 = WORD((g.Data3 & 0x0FFF) | 0x4000);   // version 4
    g.Data4[0] = BYTE((g.Data4[0] & 0x3F) | 0x80); // RFC 4122 variant
    return g;
}

// Shifts rather than copying memory, so the stored order does not depend on the machine's byte
// order. GuidFromBytes is the exact inverse.
void GuidToBytes(const GUID& g, BYTE out[16]) {
    for (int i = 0; i < 4; ++i)
        out[i] = BYTE(g.Data1 >> (8 * i));
    out[4] = BYTE(g.Data2);
    out[5] = BYTE(g.Data2 >> 8);
    out[6] = BYTE(g.Data3);
    out[7] = BYTE(g.Data3 >> 8);
    std::copy(g.Data4, g.Data4 + 8, out + 8);
}

GUID GuidFromBytes(const BYTE in[16]) {
    GUID g;
    g.Data1 = DWORD(in[0]) | DWORD(in[1]) << 8 | DWORD(in[2]) << 16 | DWORD(in[3]) << 24;
    g.Data2 = WORD(in[4] | in[5] << 8);
    g.Data3 = WORD(in[6] | in[7] << 8);
    std::copy(in + 8, in + 16, g.Data4);
    return g;
}

FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
    std::int64_t s = seconds + kFileTimeUnixEpochSeconds;
    if (s < 0)
        return FILETIME{};
    // Negative nanoseconds count as 0, and a remainder below 100 is dropped: 150 ns adds one tick.
    // A billion or more simply carries into the seconds.
    ULONGLONG ticks =
        ULONGLONG(s) * 10000000ULL + ULONGLONG(std::max<std::int64_t>(0, nanoseconds) / 100);
    return FileTimeFromUInt64(ticks);
}

std::int64_t FileTimeToUnix(const FILETIME& ft, std::int64_t* nanoseconds) {
    ULONGLONG ticks = FileTimeToUInt64(ft);
    // The remainder is never negative, even before 1970: 1.5 seconds before the epoch gives -2
    // seconds and 500000000 nanoseconds.
    if (nanoseconds)
        *nanoseconds = std::int64_t(ticks % 10000000ULL) * 100;
    return std::int64_t(ticks / 10000000ULL) - kFileTimeUnixEpochSeconds;
}

FILETIME CurrentFileTime() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return FileTimeFromUnix(ns / 1000000000LL, ns % 1000000000LL);
}

namespace {
// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that the leap day falls at the end; January and February
    // belong to the year before. An era is 400 years, or 146097 days, and 719468 is the day number
    // of 1970-01-01 counted from 0000-03-01. That date becomes y 1969, era 4, yoe 369, doy 306 and
    // doe 135080, and the sum comes to 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

// Undoes DaysFromCivil step by step. For z = 0, era is 4, doe 135080, yoe 369 and doy 306; mp 10
// then means January, so the last line moves the year from 1969 to 1970.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}
} // namespace

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
    if (!ft || !st)
        return FALSE;
    ULONGLONG ticks = FileTimeToUInt64(*ft);
    if (ticks >= 0x8000000000000000ULL)
        return FALSE;
    std::int64_t totalSeconds = std::int64_t(ticks / 10000000ULL) - kFileTimeUnixEpochSeconds;
    // Division truncates towards zero, so negative values are shifted to round down. One second
    // before 1970 gives day -1 and secOfDay 86399, that is 23:59:59 on 1969-12-31.
    std::int64_t days = totalSeconds >= 0 ? totalSeconds / 86400 : (totalSeconds - 86399) / 86400;
    std::int64_t secOfDay = totalSeconds - days * 86400;
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    // Keeps to the last year that SystemTimeToFileTime accepts. The fields of st are written only
    // after this check, so a failure leaves them as they were.
    if (y > 30827)
        return FALSE;
    st->wYear = WORD(y);
    st->wMonth = WORD(m);
    st->wDay = WORD(d);
    // For days before 1970 the remainder can be as low as -6; adding 11 (4 + 7) keeps the sum
    // positive. Day -1 gives 10 % 7 = 3, a Wednesday.
    st->wDayOfWeek = WORD(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday (4)
    st->wHour = WORD(secOfDay / 3600);
    st->wMinute = WORD(secOfDay / 60 % 60);
    st->wSecond = WORD(secOfDay % 60);
    st->wMilliseconds = WORD((ticks % 10000000ULL) / 10000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
    if (!st || !ft)
        return FALSE;
    // wDayOfWeek is neither checked nor used; the date alone decides. The lower limit of 1601 also
    // keeps the result clear of the clamp in FileTimeFromUnix.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999)
        return FALSE;
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when divisible by 400: 2000 has a 29 February, 1900 does
    // not.
    bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
    unsigned maxDay = kDays[st->wMonth - 1] + (st->wMonth == 2 && leap ? 1 : 0);
    if (st->wDay > maxDay)
        return FALSE;
    std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    std::int64_t secs = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    *ft = FileTimeFromUnix(secs, std::int64_t(st->wMilliseconds) * 1000000);
    return TRUE;
}
