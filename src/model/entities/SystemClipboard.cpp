/*
 * Holds the installed clipboard behind a mutex and converts between UTF-16 text and the byte
 * strings stored under a format. The default SetText and GetText build on SetData and GetData, so
 * an implementation that only moves bytes handles text too.
 */
#include "model/entities/SystemClipboard.h"

#include <mutex>

#include "platform/win/Log.h"

namespace {

std::mutex g_clipboardMutex;
std::shared_ptr<IClipboard> g_clipboard;

} // namespace

void SetSystemClipboard(std::shared_ptr<IClipboard> clipboard) {
    std::lock_guard lock(g_clipboardMutex);
    g_clipboard = std::move(clipboard);
}

IClipboard* GetSystemClipboard() {
    std::lock_guard lock(g_clipboardMutex);
    return g_clipboard.get();
}

bool ClipboardBitmapSizeAllowed(std::int64_t width, std::int64_t height) {
    // Dividing avoids overflow in width * height, and the checks before it rule out a zero
    // divisor. A width of 16384 allows heights up to 8192.
    return width > 0 && height > 0 && width <= kMaxClipboardBitmapPixels &&
           height <= kMaxClipboardBitmapPixels / width;
}

bool IClipboard::SetText(UINT format, std::u16string_view text) {
    std::string bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        // Low byte first: 0x20AC becomes AC 20.
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    bytes.append(2, '\0');
    return SetData(format, std::move(bytes));
}

bool IClipboard::GetText(UINT format, std::u16string& text) {
    std::string bytes;
    if (!GetData(format, bytes))
        return false;
    text = ClipboardBytesToString(bytes);
    return true;
}

bool CopyStringToClipboardFormat(IClipboard& clipboard, UINT format, std::u16string_view text) {
    if (clipboard.SetText(format, text))
        return true;
    QC_LOG_ERROR("SetClipboardData fail: GetLastError=%i", 0);
    return false;
}

std::u16string ClipboardBytesToString(std::string_view bytes) {
    std::u16string text;
    // An odd last byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The unsigned casts keep bytes from 0x80 up from sign-extending into the other half.
        const char16_t c = char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}
