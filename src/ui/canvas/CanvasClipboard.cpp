/*
 * Implements the model's clipboard interface on top of wk::Clipboard. Writes need an open session:
 * SetData and SetText pass through Put into m_Pending, and Close sends the lot in one SetEntries
 * call. Reads go straight to wk::Clipboard without consulting m_Open or m_Pending, so they do not
 * see the current session's writes until it is closed.
 */
#include "ui/canvas/CanvasClipboard.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DataExchange.h"

namespace qc::ui {

namespace {

bool HaveBackend() {
    wk::App* app = wk::App::Get();
    return app && app->GetBackend();
}

// Builds the value from little-endian bytes, so 2C 01 00 00 gives 300 and FF FF FF FF gives -1.
// There is no bounds check: the caller must make sure that four bytes exist from at onwards.
std::int32_t ReadI32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(bytes[at + i]);
    return std::int32_t(v);
}

} // namespace

UINT CCanvasClipboard::RegisterFormat(std::string_view name) {
    return wk::RegisterClipboardFormat(std::string(name));
}

bool CCanvasClipboard::Open(IHostWindow*) {
    // A second Open fails without touching the writes the first one gathered.
    if (m_Open || !HaveBackend())
        return false;
    m_Open = true;
    m_Pending.clear();
    return true;
}

bool CCanvasClipboard::Empty() {
    if (!m_Open)
        return false;
    m_Pending.clear();
    return true;
}

bool CCanvasClipboard::SetData(UINT format, std::string bytes) {
    // Callers pass this format as UTF-16 bytes, but m_Pending holds text as UTF-8; other formats
    // go through unchanged.
    if (format == kUnicodeText)
        bytes = qc::text::Utf16ToUtf8(ClipboardBytesToString(bytes));
    return Put(format, std::move(bytes));
}

bool CCanvasClipboard::SetText(UINT format, std::u16string_view text) {
    return Put(format, qc::text::Utf16ToUtf8(text));
}

bool CCanvasClipboard::Put(UINT format, std::string bytes) {
    if (!m_Open || format == 0)
        return false;
    for (auto& [f, b] : m_Pending)
        if (f == format) {
            b = std::move(bytes);
            return true;
        }
    m_Pending.emplace_back(format, std::move(bytes));
    return true;
}

bool CCanvasClipboard::GetData(UINT format, std::string& bytes) {
    if (format == kUnicodeText) {
        std::string utf8;
        if (!wk::Clipboard::GetText(utf8))
            return false;
        bytes = qc::text::Utf8ToUtf16LeBytes(utf8);
        bytes.append(2, '\0');
        return true;
    }
    return wk::Clipboard::GetData(format, bytes);
}

// Text formats travel as UTF-8, as SetText wrote them (a trailing zero byte is not part of it).
bool CCanvasClipboard::GetText(UINT format, std::u16string& text) {
    std::string utf8;
    if (format == kUnicodeText ? !wk::Clipboard::GetText(utf8)
                               : !wk::Clipboard::GetData(format, utf8))
        return false;
    // The cut is at the first zero, so text after an embedded one is dropped too.
    if (const auto zero = utf8.find('\0'); zero != std::string::npos)
        utf8.resize(zero);
    text = qc::text::Utf8ToUtf16(utf8);
    return true;
}

bool CCanvasClipboard::IsFormatAvailable(UINT format) {
    return wk::Clipboard::IsFormatAvailable(format);
}

bool CCanvasClipboard::GetFiles(std::vector<std::string>& paths) {
    paths.clear();
    std::string block;
    if (!wk::Clipboard::GetData(wk::CF_HDROP, block) || !wk::ParseDropFiles(block, paths))
        return false;
    // A list that parses but names no path counts as a failure.
    return !paths.empty();
}

bool CCanvasClipboard::GetBitmap(ClipboardBitmap& bitmap) {
    std::string dib;
    if (!wk::Clipboard::GetData(wk::CF_DIB, dib))
        return false;
    // The header's sizes first: nothing is allocated for a picture above the ceiling.
    if (dib.size() < 40) {
        QC_LOG_WARNING("clipboard bitmap of %zu bytes has no header; not pasted", dib.size());
        return false;
    }
    const std::int64_t width = ReadI32(dib, 4);
    const std::int64_t height = ReadI32(dib, 8);
    // A negative height marks top-down rows in a DIB. The 64-bit type matters here: negating
    // -2147483648 would overflow 32 bits.
    const std::int64_t rows = height < 0 ? -height : height;
    if (!ClipboardBitmapSizeAllowed(width, rows)) {
        QC_LOG_WARNING("clipboard bitmap %lld x %lld refused: more than %lld pixels or empty",
                       static_cast<long long>(width), static_cast<long long>(rows),
                       static_cast<long long>(kMaxClipboardBitmapPixels));
        return false;
    }
    gfx::Image image;
    if (!wk::ParseDib(dib, image) || image.IsNull()) {
        QC_LOG_WARNING("clipboard bitmap is malformed; not pasted");
        return false;
    }
    bitmap.width = image.Width();
    bitmap.height = image.Height();
    bitmap.bgra.resize(std::size_t(bitmap.width) * bitmap.height * 4);
    // Copies row by row because the image's stride may exceed width * 4, while bgra is packed: at
    // width 3, row 1 starts at byte 12.
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(bitmap.bgra.data() + std::size_t(y) * bitmap.width * 4, image.Row(y),
                    std::size_t(bitmap.width) * 4);
    return true;
}

void CCanvasClipboard::Close() {
    if (!m_Open)
        return;
    m_Open = false;
    // With nothing pending the desktop is left alone, so an Open and Close around reads keeps its
    // contents. Refused entries are logged and dropped, not retried.
    if (!m_Pending.empty() && !wk::Clipboard::SetEntries(m_Pending))
        QC_LOG_ERROR("the clipboard refused %zu formats", m_Pending.size());
    m_Pending.clear();
}

void InstallCanvasClipboard() {
    SetSystemClipboard(std::make_shared<CCanvasClipboard>());
}

} // namespace qc::ui
