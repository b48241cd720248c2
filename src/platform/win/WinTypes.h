#pragma once
// Win32-shaped value types and result codes. The program's interfaces keep these conventions (BOOL,
// HRESULT, RECT, COLORREF, GUID, FILETIME) so that values written to files and logs keep their
// meaning.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using COLORREF = DWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// ---- Result codes
// -------------------------------------------------------------------------------------------

constexpr HRESULT MakeHResult(std::uint32_t code) {
    return static_cast<HRESULT>(code);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
constexpr HRESULT E_HANDLE = MakeHResult(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
// Win32 errors as results (HRESULT_FROM_WIN32): a file in no format the reader knows, and a file
// whose format is known but whose content is damaged.
constexpr HRESULT HRESULT_ERROR_BAD_FORMAT = MakeHResult(0x8007000Bu);
constexpr HRESULT HRESULT_ERROR_FILE_CORRUPT = MakeHResult(0x80070570u);
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001u);
constexpr HRESULT STG_E_FILENOTFOUND = MakeHResult(0x80030002u);
constexpr HRESULT STG_E_PATHNOTFOUND = MakeHResult(0x80030003u);
constexpr HRESULT STG_E_TOOMANYOPENFILES = MakeHResult(0x80030004u);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005u);
constexpr HRESULT STG_E_INVALIDHANDLE = MakeHResult(0x80030006u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHResult(0x80030008u);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009u);
constexpr HRESULT STG_E_WRITEFAULT = MakeHResult(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = MakeHResult(0x8003001Eu);
constexpr HRESULT STG_E_SHAREVIOLATION = MakeHResult(0x80030020u);
constexpr HRESULT STG_E_LOCKVIOLATION = MakeHResult(0x80030021u);
constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHResult(0x80030050u);
constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHResult(0x80030057u);
constexpr HRESULT STG_E_MEDIUMFULL = MakeHResult(0x80030070u);
constexpr HRESULT STG_E_INVALIDHEADER = MakeHResult(0x800300FBu);
constexpr HRESULT STG_E_INVALIDNAME = MakeHResult(0x800300FCu);
constexpr HRESULT STG_E_UNKNOWN = MakeHResult(0x800300FDu);
constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = MakeHResult(0x800300FEu);
constexpr HRESULT STG_E_INVALIDFLAG = MakeHResult(0x800300FFu);
constexpr HRESULT STG_E_REVERTED = MakeHResult(0x80030102u);
constexpr HRESULT STG_E_DOCFILECORRUPT = MakeHResult(0x80030109u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
// Returned by the media libraries' model loaders when a model is missing (kept as the value callers
// test).
constexpr HRESULT E_MEDIA_0x80040301 = MakeHResult(0x80040301u);

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

// Win32 error codes that the registry and file helpers return.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;

// Formats an HRESULT the way the logs print it: "0x80004005".
std::string FormatHResult(HRESULT hr);
// The symbolic name of a known result code ("STG_E_FILENOTFOUND"); nullptr for any other code.
const char* HResultName(HRESULT hr);
// A result as a person reads it: "0x80030002 STG_E_FILENOTFOUND: the file was not found"; the
// number alone for a code without a name.
std::string DescribeHResult(HRESULT hr);

// ---- Geometry
// -----------------------------------------------------------------------------------------------

struct POINT {
    LONG x = 0;
    LONG y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    constexpr LONG Width() const { return right - left; }
    constexpr LONG Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const RECT&, const RECT&) = default;
};

// Win32 rectangle helpers: the rectangle includes left/top and excludes right/bottom.
BOOL SetRect(RECT* r, LONG left, LONG top, LONG right, LONG bottom);
BOOL SetRectEmpty(RECT* r);
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT pt);
BOOL OffsetRect(RECT* r, LONG dx, LONG dy);
BOOL InflateRect(RECT* r, LONG dx, LONG dy);
BOOL IntersectRect(RECT* dst, const RECT* a,
                   const RECT* b); // empty result gives FALSE and a zeroed rect
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL NormalizeRect(RECT* r);

// ---- Colours
// ------------------------------------------------------------------------------------------------

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return BYTE(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return BYTE((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return BYTE((c >> 16) & 0xFF);
}
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

constexpr WORD MAKEWORD(BYTE lo, BYTE hi) {
    return WORD(lo | (WORD(hi) << 8));
}
constexpr DWORD MAKELONG(WORD lo, WORD hi) {
    return DWORD(lo) | (DWORD(hi) << 16);
}
constexpr WORD LOWORD(std::uint64_t v) {
    return WORD(v & 0xFFFF);
}
constexpr WORD HIWORD(std::uint64_t v) {
    return WORD((v >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(std::uint64_t v) {
    return BYTE(v & 0xFF);
}
constexpr BYTE HIBYTE(std::uint64_t v) {
    return BYTE((v >> 8) & 0xFF);
}

// ---- GUID
// ---------------------------------------------------------------------------------------------------

struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};
    friend bool operator==(const GUID&, const GUID&) = default;
    friend auto operator<=>(const GUID&, const GUID&) = default;
};
using CLSID = GUID;
using IID = GUID;
using FMTID = GUID;
constexpr GUID GUID_NULL{};

// Registry form "{6B29FC40-CA47-1067-B31D-00DD010662DA}" (upper case).
std::string GuidToString(const GUID& g);
// Accepts the registry form with or without braces, in either case. Anything else gives nullopt.
std::optional<GUID> GuidFromString(std::string_view text);
// A new random (version 4) GUID.
GUID NewGuid();
// The 16 bytes of a GUID as stored in files: Data1..Data3 little-endian, then Data4.
void GuidToBytes(const GUID& g, BYTE out[16]);
GUID GuidFromBytes(const BYTE in[16]);

// ---- FILETIME
// -----------------------------------------------------------------------------------------------

// 100-nanosecond intervals since 1601-01-01 UTC, in two 32-bit halves.
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
    friend bool operator==(const FILETIME&, const FILETIME&) = default;
};

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kFileTimeUnixEpochSeconds = 11644473600LL;

constexpr ULONGLONG FileTimeToUInt64(const FILETIME& ft) {
    return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
constexpr FILETIME FileTimeFromUInt64(ULONGLONG v) {
    return FILETIME{DWORD(v & 0xFFFFFFFFu), DWORD(v >> 32)};
}

// Unix time in seconds and nanoseconds to FILETIME and back. Times before 1601 clamp to 0.
FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds = 0);
// Unix seconds of a FILETIME (rounded down), with the remaining nanoseconds in *nanoseconds when
// given.
std::int64_t FileTimeToUnix(const FILETIME& ft, std::int64_t* nanoseconds = nullptr);
FILETIME CurrentFileTime();

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// UTC calendar conversions (the proleptic Gregorian calendar, as Windows does).
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
