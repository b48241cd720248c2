/*
 * Carries file paths out of a window as a file-drop block, and turns drops on a window into calls
 * on its handler. A source has to store its block before a drag can start. On the target side
 * enter and over share one path, while a drop first asks the data for a file list and then picks
 * the file call, the raw data call or a refusal. Window and handler are set and cleared together,
 * and a target without a handler still answers S_OK.
 */
#include "ui/controls/DragDrop.h"

#include <new>

#include "platform/win/Log.h"

namespace qc::ui {

// ---- CDragDropEventor: nothing happens unless the window says so
// -----------------------------------------------------------------------------------------------

void CDragDropEventor::OnDragEnter(DropInfo&, DWORD, DWORD*) {}
void CDragDropEventor::OnDragOver(DropInfo&, DWORD, DWORD*) {}
void CDragDropEventor::OnDragLeave(DropInfo&) {}
void CDragDropEventor::OnDropData(wk::DataObject*, DWORD, POINT, DWORD*) {}
void CDragDropEventor::OnDropFiles(DropInfo&, DWORD, DWORD*) {}

// ---- CDragDropSource
// -----------------------------------------------------------------------------------------------

bool CDragDropSource::SetFilesData(UINT clipboardFormat) {
    wk::FORMATETC format;
    format.cfFormat = clipboardFormat;
    format.ptd = nullptr;
    format.dwAspect = wk::DVASPECT_CONTENT;
    // An index of -1 stands for the whole content rather than one piece of it.
    format.lindex = -1;
    format.tymed = wk::TYMED_HGLOBAL;
    wk::STGMEDIUM medium;
    medium.tymed = wk::TYMED_HGLOBAL;
    try {
        // The block is a snapshot: paths added to m_Files later are not dragged until this runs
        // again.
        medium.data = std::make_shared<const std::string>(wk::BuildDropFiles(m_Files));
    } catch (const std::bad_alloc&) {
        QC_LOG_ERROR("no memory for the file-drop block of %zu files", m_Files.size());
        return false;
    }
    // TRUE hands the medium over to the data object, which refuses one it would not own.
    if (FAILED(SetData(format, medium, TRUE)))
        return false;
    m_bHasData = true;
    return true;
}

HRESULT CDragDropSource::DoDragDrop(DWORD allowedEffects, DWORD* effect) {
    // This early return leaves the caller's effect untouched.
    if (!m_bHasData)
        return E_FAIL;
    // A local receives the choice, so the caller may pass a null effect.
    DWORD chosen = wk::DROPEFFECT_NONE;
    const HRESULT hr = wk::DoDragDrop(this, this, allowedEffects, &chosen);
    if (effect)
        *effect = chosen;
    return hr;
}

// ---- CDragDropTarget
// -----------------------------------------------------------------------------------------------

CDragDropTarget::~CDragDropTarget() {
    // The window must not keep pointing at a target that is gone.
    Revoke();
}

bool CDragDropTarget::Register(wk::HWND hWnd, CDragDropEventor* handler) {
    // The earlier window is given up first, so a failed registration leaves the target with no
    // window and no handler.
    Revoke();
    if (FAILED(wk::RegisterDragDrop(hWnd, this)))
        return false;
    m_hWnd = hWnd;
    m_pHandler = handler;
    return true;
}

void CDragDropTarget::Revoke() {
    if (!m_hWnd)
        return;
    // Another target may have taken the window over since: that one stays.
    if (wk::GetDropTarget(m_hWnd) == this)
        (void)wk::RevokeDragDrop(m_hWnd);
    m_hWnd = 0;
    m_pHandler = nullptr;
}

DropInfo CDragDropTarget::MakeInfo(POINT screen) const {
    DropInfo info;
    info.hWnd = m_hWnd;
    info.bValid = 1;
    info.pt = screen;
    // The point is converted in place, from screen to client coordinates.
    wk::ScreenToClient(m_hWnd, &info.pt);
    return info;
}

HRESULT CDragDropTarget::Hover(HoverEvent event, DWORD keyState, POINT screen, DWORD* effect) {
    // Preset before the handler runs: one that leaves the effect alone accepts the drag as a copy.
    if (effect)
        *effect = wk::DROPEFFECT_COPY;
    if (!m_pHandler)
        return S_OK;
    DropInfo info = MakeInfo(screen);
    (m_pHandler->*event)(info, keyState, effect);
    return S_OK;
}

HRESULT CDragDropTarget::DragEnter(wk::DataObject*, DWORD keyState, POINT screen, DWORD* effect) {
    return Hover(&CDragDropEventor::OnDragEnter, keyState, screen, effect);
}

HRESULT CDragDropTarget::DragOver(DWORD keyState, POINT screen, DWORD* effect) {
    return Hover(&CDragDropEventor::OnDragOver, keyState, screen, effect);
}

HRESULT CDragDropTarget::DragLeave() {
    if (!m_pHandler)
        return S_OK;
    // The defaults are the message here: bValid 0 and point (0,0).
    DropInfo info;
    info.hWnd = m_hWnd;
    m_pHandler->OnDragLeave(info);
    return S_OK;
}

HRESULT CDragDropTarget::Drop(wk::DataObject* data, DWORD keyState, POINT screen, DWORD* effect) {
    if (effect)
        *effect = wk::DROPEFFECT_COPY;
    wk::FORMATETC format;
    format.cfFormat = wk::CF_HDROP;
    format.tymed = wk::TYMED_HGLOBAL;
    wk::STGMEDIUM medium;
    // No data object, no file-drop format or an empty medium all lead to OnDropData, which gets
    // the unconverted screen point.
    if (!data || FAILED(data->GetData(format, &medium)) || !medium.data) {
        if (m_pHandler)
            m_pHandler->OnDropData(data, keyState, screen, effect);
        return S_OK;
    }
    DropInfo info = MakeInfo(screen);
    // A block that does not parse is refused: the handler gets no half-read list. An empty list
    // is the program's own drag of resources (they travel beside the data) and reaches it.
    if (!wk::ParseDropFiles(*medium.data, info.files)) {
        QC_LOG_WARNING("a file drop on window %u carries no readable file list", m_hWnd);
        // Takes back the copy preset above, so the source learns that nothing was taken.
        if (effect)
            *effect = wk::DROPEFFECT_NONE;
        return S_OK;
    }
    if (m_pHandler)
        m_pHandler->OnDropFiles(info, keyState, effect);
    return S_OK;
}

} // namespace qc::ui
