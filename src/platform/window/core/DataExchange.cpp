/*
 * Moves data between programs and windows in byte-block form: bitmaps and file lists are packed
 * into and read from fixed layouts, data objects hold such blocks by format, and clipboard calls
 * pass them to the backend under a transport name. Drags go out through an interceptor or the
 * backend's loop; arriving drops climb from the window under the point to the first one that takes
 * them. Format ids, drop targets and file-taking windows share one table behind one mutex, which
 * is released before windows or the toolkit are called. The readers of outside data check sizes
 * and report malformed blocks as failure.
 */
#include "platform/window/core/DataExchange.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/WindowData.h"

namespace wk {

namespace {
// Little-endian fields of the file-drop block and of bitmaps.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}
// Callers check that four bytes exist at the offset. The cast to unsigned char keeps bytes of 0x80
// and above from sign-extending over the higher bits.
std::uint32_t GetU32(const std::string& s, size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(s[at + size_t(i)])) << (8 * i);
    return v;
}
std::uint16_t GetU16(const std::string& in, size_t at) {
    return std::uint16_t(std::uint8_t(in[at]) | (std::uint8_t(in[at + 1]) << 8));
}
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
} // namespace

std::string BuildDib(const gfx::Image& image) {
    if (image.IsNull())
        return {};
    const int w = image.Width(), h = image.Height();
    std::string out;
    out.reserve(40 + size_t(w) * size_t(h) * 4);
    PutU32(out, 40); // header size
    PutU32(out, std::uint32_t(w));
    PutU32(out, std::uint32_t(h)); // positive: bottom-up
    PutU16(out, 1);                // planes
    PutU16(out, 32);               // bits per pixel
    PutU32(out, kBiRgb);
    PutU32(out, std::uint32_t(w * h * 4));
    PutU32(out, 2835); // 72 DPI in pixels per metre
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    // Rows go out last to first to match the positive height. At 4 bytes a pixel each row is
    // already a multiple of 4, so no padding is written.
    for (int y = h - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(image.Row(y)), size_t(w) * 4);
    return out;
}

// Decodes into a local image and moves it out at the very end, so the caller's image is unchanged
// on every failure.
bool ParseDib(const std::string& dib, gfx::Image& image) {
    // The fixed header fields read below all lie within these 40 bytes.
    if (dib.size() < 40)
        return false;
    const std::uint32_t headerSize = GetU32(dib, 0);
    if (headerSize < 40 || headerSize > dib.size())
        return false;
    const std::int32_t width = std::int32_t(GetU32(dib, 4));
    const std::int32_t rawHeight = std::int32_t(GetU32(dib, 8));
    const std::uint16_t bits = GetU16(dib, 14);
    const std::uint32_t compression = GetU32(dib, 16);
    const std::uint32_t usedColors = GetU32(dib, 32);
    // INT32_MIN is refused along with zero because it has no positive counterpart in 32 bits.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || (bits != 24 && bits != 32))
        return false;
    // A negative height means the first stored row is the top one.
    const bool topDown = rawHeight < 0;
    const std::int64_t height = topDown ? -std::int64_t(rawHeight) : rawHeight;
    if (width > gfx::kMaxImageSide || height > gfx::kMaxImageSide)
        return false;
    size_t offset = headerSize;
    if (compression == kBiBitfields && bits == 32) {
        // The three masks follow a plain header; only the standard order is taken.
        if (headerSize == 40)
            offset += 12;
        if (offset > dib.size() || GetU32(dib, 40) != 0x00FF0000u ||
            GetU32(dib, 44) != 0x0000FF00u || GetU32(dib, 48) != 0x000000FFu)
            return false;
    } else if (compression != kBiRgb) {
        return false;
    }
    // Bounds the table skipped below to 256 * 4 = 1024 bytes.
    if (usedColors > 256)
        return false;
    offset += size_t(usedColors) * 4; // a colour table a true-colour bitmap may still carry
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes for 9 bytes of pixels.
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    // Dividing the remaining bytes by the stride avoids a product that could overflow. The last
    // row must be present with its padding too.
    if (offset > dib.size() || (dib.size() - offset) / stride < size_t(height))
        return false;
    gfx::Image out;
    if (!out.Create(width, int(height)))
        return false;
    // A 32-bit bitmap whose alpha bytes are all zero has no alpha: it is opaque.
    bool anyAlpha = false;
    for (int y = 0; y < int(height); ++y) {
        // The output is top-down, so for a bottom-up bitmap of height 10 output row 0 comes from
        // stored row 9.
        const size_t srcRow = topDown ? size_t(y) : size_t(height - 1 - y);
        const auto* src =
            reinterpret_cast<const std::uint8_t*>(dib.data()) + offset + srcRow * stride;
        std::uint8_t* dst = out.Row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = src + size_t(x) * (bits / 8);
            dst[4 * x] = p[0];
            dst[4 * x + 1] = p[1];
            dst[4 * x + 2] = p[2];
            dst[4 * x + 3] = bits == 32 ? p[3] : 255;
            anyAlpha = anyAlpha || (bits == 32 && p[3] != 0);
        }
    }
    // This can only be decided after all pixels are seen, hence the second pass. A single non-zero
    // alpha byte keeps the stored alpha for the whole image.
    if (bits == 32 && !anyAlpha)
        for (int y = 0; y < int(height); ++y)
            for (int x = 0; x < width; ++x)
                out.Row(y)[4 * x + 3] = 255;
    image = std::move(out);
    return true;
}

namespace {

// The mutex guards every field. The two maps mirror each other and are filled together; the target
// pointers are not owned, so a target must live until it is revoked or replaced.
struct Formats {
    std::mutex mutex;
    std::map<std::string, UINT> byName;
    std::map<UINT, std::string> byId;
    UINT next = 0xC000;
    std::map<HWND, DropTarget*> targets;
    std::vector<HWND> fileWindows;
};

Formats& F() {
    static Formats f;
    return f;
}

// The medium type is left out on purpose: a data object holds one entry per format, aspect and
// index, and a differing medium is reported separately.
bool SameEntry(const FORMATETC& a, const FORMATETC& b) {
    return a.cfFormat == b.cfFormat && a.dwAspect == b.dwAspect && a.lindex == b.lindex;
}

} // namespace

// Lookup and insertion happen under one lock, so two threads registering the same name get the
// same id. An empty name gives 0, which is not a valid id here.
UINT RegisterClipboardFormat(const std::string& name) {
    if (name.empty())
        return 0;
    std::lock_guard lock(F().mutex);
    auto it = F().byName.find(name);
    if (it != F().byName.end())
        return it->second;
    const UINT id = F().next++;
    F().byName[name] = id;
    F().byId[id] = name;
    return id;
}

// Fixed formats are answered without the lock. Both text formats share one name, so text written
// as either can be read as the other; an unregistered id gives an empty string, which the
// clipboard calls treat as failure.
std::string GetClipboardFormatName(UINT format) {
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT:
        return "text/plain;charset=utf-8";
    case CF_DIB:
        return "image/x-wk-bgra";
    case CF_HDROP:
        return "text/uri-list";
    default:
        break;
    }
    std::lock_guard lock(F().mutex);
    auto it = F().byId.find(format);
    return it == F().byId.end() ? std::string() : it->second;
}

// ---- DataObject
// --------------------------------------------------------------------------------------------

HRESULT DataObject::QueryGetData(const FORMATETC& format) {
    if (format.ptd)
        return DV_E_DVTARGETDEVICE;
    for (const Entry& e : m_Entries) {
        if (!SameEntry(e.format, format))
            continue;
        // The medium types are bit flags: a request for 1 | 4 fits an entry stored as 1, while a
        // request for 2 gives DV_E_TYMED.
        return (e.format.tymed & format.tymed) ? S_OK : DV_E_TYMED;
    }
    return DV_E_FORMATETC;
}

// Asks the virtual QueryGetData first, so its specific error code reaches the caller, and a null
// medium is reported only for a format that is available.
HRESULT DataObject::GetData(const FORMATETC& format, STGMEDIUM* medium) {
    const HRESULT hr = QueryGetData(format);
    if (FAILED(hr) || !medium)
        return FAILED(hr) ? hr : E_POINTER;
    for (const Entry& e : m_Entries)
        if (SameEntry(e.format, format)) {
            *medium = e.medium; // shared bytes: the receiver's copy keeps them alive
            return S_OK;
        }
    // Reached only when an overriding QueryGetData accepts a format that has no entry here.
    return DV_E_FORMATETC;
}

// The object only takes over media outright, so a call with release FALSE is refused. An equal
// entry is replaced in place, which keeps entries unique and their order stable.
HRESULT DataObject::SetData(const FORMATETC& format, const STGMEDIUM& medium, BOOL release) {
    if (!release)
        return E_NOTIMPL;
    if (format.ptd)
        return DV_E_DVTARGETDEVICE;
    for (Entry& e : m_Entries)
        if (SameEntry(e.format, format)) {
            e.medium = medium; // the old medium is released here
            e.format.tymed = medium.tymed;
            return S_OK;
        }
    Entry e{format, medium};
    // The medium's own type is stored rather than the one in the format, which may be a set of
    // several flags.
    e.format.tymed = medium.tymed;
    m_Entries.push_back(std::move(e));
    return S_OK;
}

std::vector<FORMATETC> DataObject::EnumFormatEtc() const {
    std::vector<FORMATETC> out;
    for (const Entry& e : m_Entries)
        out.push_back(e.format);
    return out;
}

HRESULT DataObject::SetBytes(UINT format, std::string bytes) {
    FORMATETC f;
    f.cfFormat = format;
    STGMEDIUM m;
    m.data = std::make_shared<const std::string>(std::move(bytes));
    return SetData(f, m, TRUE);
}

// Copies the bytes out, so the result is independent of the object. An entry without a block
// counts as missing.
bool DataObject::GetBytes(UINT format, std::string& bytes) {
    FORMATETC f;
    f.cfFormat = format;
    STGMEDIUM m;
    if (FAILED(GetData(f, &m)) || !m.data)
        return false;
    bytes = *m.data;
    return true;
}

// Escape wins over the button state. Once the left button is up, the answer rests on the effect
// last passed to GiveFeedback: without a feedback call, or with DROPEFFECT_NONE, the drag is
// cancelled.
HRESULT DropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    if (keyState & MK_LBUTTON)
        return S_OK;
    return m_LastEffect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

HRESULT DropSource::GiveFeedback(DWORD effect) {
    m_LastEffect = effect;
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---- targets
// -----------------------------------------------------------------------------------------------

HRESULT RegisterDragDrop(HWND h, DropTarget* target) {
    // Registering again replaces the earlier target without an error.
    if (!FindWindowData(h) || !target)
        return E_INVALIDARG;
    {
        std::lock_guard lock(F().mutex);
        F().targets[h] = target;
    }
    // Called after the lock is released: the mutex is not recursive, so anything that looked up
    // the target during the sync would block.
    SyncPeer(h, SyncDrop);
    return S_OK;
}

HRESULT RevokeDragDrop(HWND h) {
    bool found;
    {
        std::lock_guard lock(F().mutex);
        found = F().targets.erase(h) > 0;
    }
    // Runs even when no target was registered; only the return value tells the cases apart.
    SyncPeer(h, SyncDrop);
    return found ? S_OK : E_FAIL;
}

DropTarget* GetDropTarget(HWND h) {
    std::lock_guard lock(F().mutex);
    auto it = F().targets.find(h);
    return it == F().targets.end() ? nullptr : it->second;
}

void DragAcceptFiles(HWND h, BOOL accept) {
    {
        std::lock_guard lock(F().mutex);
        // Removing first keeps a window in the list at most once, so a single call with FALSE
        // undoes repeated calls with TRUE.
        std::erase(F().fileWindows, h);
        if (accept)
            F().fileWindows.push_back(h);
    }
    SyncPeer(h, SyncDrop); // the toolkit's window starts or stops taking drops
}

bool AcceptsFiles(HWND h) {
    std::lock_guard lock(F().mutex);
    return std::find(F().fileWindows.begin(), F().fileWindows.end(), h) != F().fileWindows.end();
}

namespace {
// This slot is not covered by the table's mutex.
DragInterceptor& Interceptor() {
    static DragInterceptor interceptor;
    return interceptor;
}
} // namespace

void SetDragInterceptor(DragInterceptor interceptor) {
    Interceptor() = std::move(interceptor);
}

// The effect is set to DROPEFFECT_NONE up front, so it is defined on failure as well. The
// interceptor path comes before the App check and works without a backend, but still requires both
// a data object and a source.
HRESULT DoDragDrop(DataObject* data, DropSource* source, DWORD allowed, DWORD* effect) {
    if (effect)
        *effect = DROPEFFECT_NONE;
    if (data && source && Interceptor()) {
        DWORD chosen = DROPEFFECT_NONE;
        // Calls a copy, so the interceptor may replace or clear itself while it runs.
        const DragInterceptor interceptor = Interceptor();
        const HRESULT hr = interceptor(*data, allowed, &chosen);
        if (effect)
            *effect = chosen;
        return hr;
    }
    App* app = App::Get();
    if (!data || !source || !app || !app->GetBackend())
        return E_FAIL;
    // A local receives the effect because the caller's pointer may be null.
    DWORD chosen = DROPEFFECT_NONE;
    const HRESULT hr = app->GetBackend()->DoDragDrop(*data, *source, allowed, &chosen);
    if (effect)
        *effect = chosen;
    return hr;
}

DWORD DeliverDrop(HWND h, DataObject& data, DWORD keyState, POINT screen) {
    // The target is the window under the point or its nearest ancestor that takes drops.
    for (WindowData* d = FindWindowData(h); d; d = FindWindowData(d->parent)) {
        // On each window a registered target goes before plain file drops, and the nearest window
        // that takes either ends the search, even if it refuses the data.
        if (DropTarget* t = GetDropTarget(d->hwnd)) {
            // Copy is only the proposal; the target rewrites it through the pointer in enter and
            // over. The result codes are not looked at, so a target refuses by setting
            // DROPEFFECT_NONE.
            DWORD effect = DROPEFFECT_COPY;
            t->DragEnter(&data, keyState, screen, &effect);
            t->DragOver(keyState, screen, &effect);
            if (effect == DROPEFFECT_NONE) {
                // Closes the enter made above, so the target can drop any state it set up for the
                // drag.
                t->DragLeave();
                return DROPEFFECT_NONE;
            }
            t->Drop(&data, keyState, screen, &effect);
            return effect;
        }
        if (AcceptsFiles(d->hwnd)) {
            std::string block;
            std::vector<std::string> paths;
            if (!data.GetBytes(CF_HDROP, block) || !ParseDropFiles(block, paths) || paths.empty())
                return DROPEFFECT_NONE;
            // The message carries a pointer to a local list, so the receiver must copy the paths
            // it wants to keep before it returns.
            SendMessage(d->hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(&paths), 0);
            return DROPEFFECT_COPY;
        }
    }
    return DROPEFFECT_NONE;
}

// ---- file-drop block
// ---------------------------------------------------------------------------------------

std::string BuildDropFiles(const std::vector<std::string>& paths) {
    std::string out;
    PutU32(out, 20); // offset of the list
    PutU32(out, 0);  // drop point
    PutU32(out, 0);
    PutU32(out, 0); // non-client
    PutU32(out, 1); // wide characters
    // For the single path "/a" this adds 4 bytes of text and a 2-byte terminator; with the header
    // and the closing terminator the block is 20 + 6 + 2 = 28 bytes. An empty list gives 22 bytes,
    // which parse back as no paths.
    for (const std::string& p : paths) {
        out += qc::text::Utf8ToUtf16LeBytes(p);
        out.append(2, '\0');
    }
    out.append(2, '\0');
    return out;
}

// The list is cleared first and filled as strings are read, so after a false result it may hold
// the paths found before the fault and should be ignored.
bool ParseDropFiles(const std::string& block, std::vector<std::string>& paths) {
    paths.clear();
    if (block.size() < 20)
        return false;
    const std::uint32_t offset = GetU32(block, 0);
    const bool wide = GetU32(block, 16) != 0;
    // The list may start later than byte 20, but not inside the header or past the end.
    if (offset < 20 || offset > block.size())
        return false;
    const size_t unit = wide ? 2 : 1;
    size_t at = offset;
    while (true) {
        size_t end = at;
        // Steps by whole characters so that zeros are compared at even distance from the start. In
        // wide text "a" followed by U+0100 is 61 00 00 01: the two zeros in the middle belong to
        // different characters and do not end the string.
        while (end + unit <= block.size() &&
               !(block[end] == 0 && (unit == 1 || block[end + 1] == 0)))
            end += unit;
        if (end + unit > block.size())
            return false; // no terminator: malformed
        // An empty string closes the list; bytes after it are ignored.
        if (end == at)
            return true; // the closing empty string
        const std::string raw = block.substr(at, end - at);
        paths.push_back(wide ? qc::text::Utf16LeBytesToUtf8(raw) : raw);
        at = end + unit;
    }
}

// ---- URI lists
// --------------------------------------------------------------------------------------------

std::vector<std::string> DropPathsFromItems(const std::vector<std::string>& items) {
    std::vector<std::string> paths;
    for (const std::string& item : items) {
        std::string path;
        if (item.rfind("file://", 0) == 0) {
            // file:///path or file://localhost/path
            std::string rest = item.substr(7);
            // Nine characters go, not ten, so the slash that starts the path stays. Any other host
            // name leaves no leading slash and is refused below.
            if (rest.rfind("localhost/", 0) == 0)
                rest.erase(0, 9);
            if (rest.empty() || rest[0] != '/') {
                QC_LOG_WARNING("dropped URI \"%s\" names no local file; left out", item.c_str());
                continue;
            }
            bool bad = false;
            for (std::size_t i = 0; i < rest.size(); ++i) {
                // Both digits must lie inside the string, and checking them here means std::stoi
                // cannot throw on the pair.
                if (rest[i] == '%' && i + 2 < rest.size() + 0 &&
                    std::isxdigit((unsigned char)rest[i + 1]) &&
                    std::isxdigit((unsigned char)rest[i + 2])) {
                    path += char(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else if (rest[i] == '%') {
                    // A percent sign without two hex digits rejects the whole URI. The flag is
                    // needed because break leaves only the inner loop.
                    bad = true;
                    break;
                } else {
                    path += rest[i];
                }
            }
            if (bad) {
                QC_LOG_WARNING("dropped URI \"%s\" is malformed; left out", item.c_str());
                continue;
            }
        } else if (item.find(':') != std::string::npos && item.find(':') < item.find('/')) {
            // A colon before the first slash marks a scheme, also when there is no slash at all,
            // as in "mailto:x". A path such as "/a:b" has its slash first and is taken as a plain
            // path.
            QC_LOG_WARNING("dropped URI \"%s\" is not a file; left out", item.c_str());
            continue;
        } else if (!item.empty() && item[0] == '/') {
            // Plain paths are not decoded: a percent sign in them is part of the name.
            path = item;
        } else {
            QC_LOG_WARNING("dropped item \"%s\" is not an absolute path; left out", item.c_str());
            continue;
        }
        // Checked after decoding, because escapes such as %00 or %FF can bring in bytes that the
        // item's own text did not show.
        if (path.find('\0') != std::string::npos || !qc::text::IsValidUtf8(path)) {
            QC_LOG_WARNING("a dropped path that is not UTF-8 text was left out");
            continue;
        }
        paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> PathsFromUriList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // The last line need not end in a newline.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Removes the CR of a CRLF ending and any zero bytes at the end of the text.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            items.push_back(line);
    }
    return DropPathsFromItems(items);
}

// ---- clipboard
// ---------------------------------------------------------------------------------------------

bool Clipboard::SetEntries(const std::vector<std::pair<UINT, std::string>>& entries) {
    App* app = App::Get();
    if (!app || !app->GetBackend())
        return false;
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& [format, bytes] : entries) {
        const std::string name = GetClipboardFormatName(format);
        if (name.empty()) {
            QC_LOG_ERROR("clipboard format %u is not registered", format);
            return false;
        }
        named.emplace_back(name, bytes);
    }
    return app->GetBackend()->ClipboardWrite(named);
}

bool Clipboard::SetData(UINT format, const std::string& bytes) {
    return SetEntries({{format, bytes}});
}
// The text stays UTF-8 despite the format constant, which serves here only to select the transport
// name.
bool Clipboard::SetText(const std::string& utf8) {
    return SetEntries({{CF_UNICODETEXT, utf8}});
}

bool Clipboard::GetData(UINT format, std::string& bytes) {
    App* app = App::Get();
    const std::string name = GetClipboardFormatName(format);
    // The checks run left to right, so the backend is asked only when it exists and the format has
    // a name.
    return app && app->GetBackend() && !name.empty() &&
           app->GetBackend()->ClipboardRead(name, bytes);
}

bool Clipboard::GetText(std::string& utf8) {
    return GetData(CF_UNICODETEXT, utf8);
}

bool Clipboard::IsFormatAvailable(UINT format) {
    App* app = App::Get();
    const std::string name = GetClipboardFormatName(format);
    return app && app->GetBackend() && !name.empty() && app->GetBackend()->ClipboardHas(name);
}

} // namespace wk
