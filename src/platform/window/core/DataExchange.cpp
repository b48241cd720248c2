#include "platform/window/core/DataExchange.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/WindowData.h"

namespace wk {

namespace {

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

bool SameEntry(const FORMATETC& a, const FORMATETC& b) {
    return a.cfFormat == b.cfFormat && a.dwAspect == b.dwAspect && a.lindex == b.lindex;
}

} // namespace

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
        return (e.format.tymed & format.tymed) ? S_OK : DV_E_TYMED;
    }
    return DV_E_FORMATETC;
}

HRESULT DataObject::GetData(const FORMATETC& format, STGMEDIUM* medium) {
    const HRESULT hr = QueryGetData(format);
    if (FAILED(hr) || !medium)
        return FAILED(hr) ? hr : E_POINTER;
    for (const Entry& e : m_Entries)
        if (SameEntry(e.format, format)) {
            *medium = e.medium; // shared bytes: the receiver's copy keeps them alive
            return S_OK;
        }
    return DV_E_FORMATETC;
}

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

bool DataObject::GetBytes(UINT format, std::string& bytes) {
    FORMATETC f;
    f.cfFormat = format;
    STGMEDIUM m;
    if (FAILED(GetData(f, &m)) || !m.data)
        return false;
    bytes = *m.data;
    return true;
}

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
    if (!FindWindowData(h) || !target)
        return E_INVALIDARG;
    {
        std::lock_guard lock(F().mutex);
        F().targets[h] = target;
    }
    SyncPeer(h, SyncDrop);
    return S_OK;
}

HRESULT RevokeDragDrop(HWND h) {
    bool found;
    {
        std::lock_guard lock(F().mutex);
        found = F().targets.erase(h) > 0;
    }
    SyncPeer(h, SyncDrop);
    return found ? S_OK : E_FAIL;
}

DropTarget* GetDropTarget(HWND h) {
    std::lock_guard lock(F().mutex);
    auto it = F().targets.find(h);
    return it == F().targets.end() ? nullptr : it->second;
}

void DragAcceptFiles(HWND h, BOOL accept) {
    std::lock_guard lock(F().mutex);
    std::erase(F().fileWindows, h);
    if (accept)
        F().fileWindows.push_back(h);
}

bool AcceptsFiles(HWND h) {
    std::lock_guard lock(F().mutex);
    return std::find(F().fileWindows.begin(), F().fileWindows.end(), h) != F().fileWindows.end();
}

HRESULT DoDragDrop(DataObject* data, DropSource* source, DWORD allowed, DWORD* effect) {
    if (effect)
        *effect = DROPEFFECT_NONE;
    App* app = App::Get();
    if (!data || !source || !app || !app->GetBackend())
        return E_FAIL;
    DWORD chosen = DROPEFFECT_NONE;
    const HRESULT hr = app->GetBackend()->DoDragDrop(*data, *source, allowed, &chosen);
    if (effect)
        *effect = chosen;
    return hr;
}

DWORD DeliverDrop(HWND h, DataObject& data, DWORD keyState, POINT screen) {
    // The target is the window under the point or its nearest ancestor that takes drops.
    for (WindowData* d = FindWindowData(h); d; d = FindWindowData(d->parent)) {
        if (DropTarget* t = GetDropTarget(d->hwnd)) {
            DWORD effect = DROPEFFECT_COPY;
            t->DragEnter(&data, keyState, screen, &effect);
            t->DragOver(keyState, screen, &effect);
            if (effect == DROPEFFECT_NONE) {
                t->DragLeave();
                return DROPEFFECT_NONE;
            }
            t->Drop(&data, keyState, screen, &effect);
            return effect;
        }
        if (AcceptsFiles(d->hwnd)) {
            std::string block;
            std::vector<std::string> paths;
            if (!data.GetBytes(CF_HDROP, block) || !ParseDropFiles(block, paths))
                return DROPEFFECT_NONE;
            SendMessage(d->hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(&paths), 0);
            return DROPEFFECT_COPY;
        }
    }
    return DROPEFFECT_NONE;
}

// ---- file-drop block
// ---------------------------------------------------------------------------------------

namespace {

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

std::uint32_t GetU32(const std::string& s, size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(s[at + size_t(i)])) << (8 * i);
    return v;
}

} // namespace

std::string BuildDropFiles(const std::vector<std::string>& paths) {
    std::string out;
    PutU32(out, 20); // offset of the list
    PutU32(out, 0);  // drop point
    PutU32(out, 0);
    PutU32(out, 0); // non-client
    PutU32(out, 1); // wide characters
    for (const std::string& p : paths) {
        out += qc::text::Utf8ToUtf16LeBytes(p);
        out.append(2, '\0');
    }
    out.append(2, '\0');
    return out;
}

bool ParseDropFiles(const std::string& block, std::vector<std::string>& paths) {
    paths.clear();
    if (block.size() < 20)
        return false;
    const std::uint32_t offset = GetU32(block, 0);
    const bool wide = GetU32(block, 16) != 0;
    if (offset < 20 || offset > block.size())
        return false;
    const size_t unit = wide ? 2 : 1;
    size_t at = offset;
    while (true) {
        size_t end = at;
        while (end + unit <= block.size() &&
               !(block[end] == 0 && (unit == 1 || block[end + 1] == 0)))
            end += unit;
        if (end + unit > block.size())
            return false; // no terminator: malformed
        if (end == at)
            return true; // the closing empty string
        const std::string raw = block.substr(at, end - at);
        paths.push_back(wide ? qc::text::Utf16LeBytesToUtf8(raw) : raw);
        at = end + unit;
    }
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
bool Clipboard::SetText(const std::string& utf8) {
    return SetEntries({{CF_UNICODETEXT, utf8}});
}

bool Clipboard::GetData(UINT format, std::string& bytes) {
    App* app = App::Get();
    const std::string name = GetClipboardFormatName(format);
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
