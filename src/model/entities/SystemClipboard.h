#pragma once
// The system clipboard as the model sees it: opened for one call, emptied, filled with the bytes
// of registered formats (CF_UNICODETEXT carries UTF-16 text with its terminating zero), read back,
// closed. The window layer installs the real one; model tests use the recording fake of
// SystemClipboardTestDoubles.h. Without an installed clipboard nothing can be opened.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

class IHostWindow;

// A bitmap read from the clipboard: top-down BGRA rows of width * 4 bytes.
struct ClipboardBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
};
// Bitmaps from the clipboard are outside input: larger ones are refused before anything is
// allocated for them.
constexpr std::int64_t kMaxClipboardBitmapPixels = std::int64_t(1) << 27;
bool ClipboardBitmapSizeAllowed(std::int64_t width, std::int64_t height);

class IClipboard {
public:
    static constexpr UINT kBitmap = 8;
    static constexpr UINT kUnicodeText = 13;
    static constexpr UINT kFileList = 15;

    virtual ~IClipboard() = default;
    // The id of a named format, the same name always the same id; 0 when there is no system
    // clipboard.
    virtual UINT RegisterFormat(std::string_view name) = 0;
    virtual bool Open(IHostWindow* owner) = 0;
    virtual bool Empty() = 0;
    virtual bool SetData(UINT format, std::string bytes) = 0;
    // Text under a format of an opened clipboard; by default its UTF-16 units and one zero unit.
    virtual bool SetText(UINT format, std::u16string_view text);
    virtual bool GetData(UINT format, std::string& bytes) = 0;
    // Text under a format of an opened clipboard, read back the way SetText wrote it; by default
    // UTF-16 units up to the first zero unit.
    virtual bool GetText(UINT format, std::u16string& text);
    virtual bool IsFormatAvailable(UINT format) = 0;
    // The paths of the files on the opened clipboard (kFileList); false when there are none.
    virtual bool GetFiles(std::vector<std::string>& paths) {
        (void)paths;
        return false;
    }
    // The bitmap on the opened clipboard (kBitmap); false when there is none, when it is
    // malformed or larger than kMaxClipboardBitmapPixels.
    virtual bool GetBitmap(ClipboardBitmap& bitmap) {
        (void)bitmap;
        return false;
    }
    virtual void Close() = 0;
};

void SetSystemClipboard(std::shared_ptr<IClipboard> clipboard);
IClipboard* GetSystemClipboard();

// Puts a zero-terminated UTF-16 string (the text and one zero unit) under a format of an opened
// and emptied clipboard; logs "SetClipboardData fail: GetLastError=%i" when it is refused.
bool CopyStringToClipboardFormat(IClipboard& clipboard, UINT format, std::u16string_view text);
// The UTF-16 text of such bytes, up to its first zero unit.
std::u16string ClipboardBytesToString(std::string_view bytes);
