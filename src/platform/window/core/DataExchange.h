#pragma once
// Clipboard, drag and drop: the data object with the platform's result codes, drop sources and
// targets, and the file-drop block. The backend moves the bytes (GTK clipboard and text/uri-list
// drags under wx).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/Wnd.h"

namespace wk {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;
// Named formats get ids from here on, the same name always the same id.
UINT RegisterClipboardFormat(const std::string& name);
std::string GetClipboardFormatName(UINT format); // the transport name of any format

// CF_DIB bytes: a BITMAPINFOHEADER followed by the pixels. Building writes 32-bit bottom-up rows
// (alpha kept); parsing takes 24- and 32-bit rows, bottom-up or top-down, uncompressed or with the
// standard 32-bit masks, and refuses anything whose sizes do not fit the bytes given.
std::string BuildDib(const gfx::Image& image);
bool ParseDib(const std::string& dib, gfx::Image& image);

constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD TYMED_ISTORAGE = 8;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr HRESULT DV_E_FORMATETC = MakeHResult(0x80040064u);
constexpr HRESULT DV_E_DVTARGETDEVICE = MakeHResult(0x80040065u);
constexpr HRESULT DV_E_TYMED = MakeHResult(0x80040069u);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

struct FORMATETC {
    UINT cfFormat = 0;
    const void* ptd = nullptr; // target device; none is supported
    DWORD dwAspect = DVASPECT_CONTENT;
    LONG lindex = -1;
    DWORD tymed = TYMED_HGLOBAL;
};

struct STGMEDIUM {
    DWORD tymed = TYMED_HGLOBAL;
    std::shared_ptr<const std::string> data; // the bytes of the global memory block
};

// A data object: entries keyed by format, aspect and index.
class DataObject {
public:
    virtual ~DataObject() = default;
    virtual HRESULT GetData(const FORMATETC& format, STGMEDIUM* medium);
    virtual HRESULT QueryGetData(const FORMATETC& format);
    virtual HRESULT SetData(const FORMATETC& format, const STGMEDIUM& medium, BOOL release);
    virtual std::vector<FORMATETC> EnumFormatEtc() const;
    // Shorthands for memory blocks.
    HRESULT SetBytes(UINT format, std::string bytes);
    bool GetBytes(UINT format, std::string& bytes);

private:
    struct Entry {
        FORMATETC format;
        STGMEDIUM medium;
    };
    std::vector<Entry> m_Entries;
};

class DropSource {
public:
    virtual ~DropSource() = default;
    virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState);
    virtual HRESULT GiveFeedback(DWORD effect);
    DWORD m_LastEffect = DROPEFFECT_NONE;
};

class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual HRESULT DragEnter(DataObject* data, DWORD keyState, POINT screen, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINT screen, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(DataObject* data, DWORD keyState, POINT screen, DWORD* effect) = 0;
};

HRESULT RegisterDragDrop(HWND h, DropTarget* target);
HRESULT RevokeDragDrop(HWND h);
DropTarget* GetDropTarget(HWND h);
// Windows that take plain file drops as WM_DROPFILES (wParam points at the list of paths).
void DragAcceptFiles(HWND h, BOOL accept);
bool AcceptsFiles(HWND h);
// Starts a drag (modal); returns DRAGDROP_S_DROP or DRAGDROP_S_CANCEL, E_FAIL without a backend.
HRESULT DoDragDrop(DataObject* data, DropSource* source, DWORD allowedEffects, DWORD* effect);
// While set, a drag the program starts goes to this function instead of the backend's drag loop
// (the automation channel delivers it to a window of its choice); null restores the loop.
using DragInterceptor =
    std::function<HRESULT(DataObject& data, DWORD allowedEffects, DWORD* effect)>;
void SetDragInterceptor(DragInterceptor interceptor);
// A drop arriving at a window (from the backend or a test): the registered target gets enter, over
// and drop; a window taking file drops gets WM_DROPFILES. Returns the effect.
DWORD DeliverDrop(HWND h, DataObject& data, DWORD keyState, POINT screen);

// The file-drop block: 20-byte header (list offset 20, point 0,0, non-client 0, wide 1), then each
// path in UTF-16 with its terminator, then a closing terminator.
std::string BuildDropFiles(const std::vector<std::string>& paths);
// Reads a file-drop block (wide or narrow); false when it is malformed.
bool ParseDropFiles(const std::string& block, std::vector<std::string>& paths);

// The local paths of dropped items, as the backend takes a text/uri-list: "file:" URIs decoded
// (%XX escapes), plain absolute paths as they stand; other schemes (never fetched), relative
// names and paths that are not UTF-8 are left out, each logged.
std::vector<std::string> DropPathsFromItems(const std::vector<std::string>& items);
// The same for a whole text/uri-list: one item a line (CRLF or LF), "#" lines are comments.
std::vector<std::string> PathsFromUriList(const std::string& text);

class Clipboard {
public:
    static bool SetText(const std::string& utf8);
    static bool GetText(std::string& utf8);
    static bool SetData(UINT format, const std::string& bytes);
    static bool SetEntries(const std::vector<std::pair<UINT, std::string>>& entries);
    static bool GetData(UINT format, std::string& bytes);
    static bool IsFormatAvailable(UINT format);
};

} // namespace wk
