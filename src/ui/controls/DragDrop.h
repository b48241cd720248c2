#pragma once
// Drag and drop of files between the program's windows and the desktop. CDragDropSource is the data
// object and drop source of one drag, made on the stack by the window that starts it; it carries
// the files as a file-drop block. CDragDropTarget is the drop target of one window and hands every
// drag event to the window's CDragDropEventor; a drop of files arrives as a list of paths.

#include <string>
#include <vector>

#include "platform/window/core/DataExchange.h"

namespace qc::ui {

// What a handler learns about a drag over its window.
struct DropInfo {
    wk::HWND hWnd = 0; // the target's window
    int bValid = 0;    // 1 when the point is valid (enter, over, file drop), 0 on leave
    POINT pt{};        // the cursor in the window's client coordinates; (0,0) on leave
    std::vector<std::string> files; // the dropped paths (file drops only), in the sender's order
};

// The drag events of a window that takes drops. Dropped paths are text from outside the program:
// the owning windows pass them on as data (to the importer, the play list), never to a shell, and
// open only what they can read as media.
class CDragDropEventor {
public:
    virtual ~CDragDropEventor() = default;
    virtual void OnDragEnter(DropInfo& info, DWORD keyState, DWORD* effect);
    virtual void OnDragOver(DropInfo& info, DWORD keyState, DWORD* effect);
    virtual void OnDragLeave(DropInfo& info);
    // A drop that carries no file list; the point is in screen coordinates.
    virtual void OnDropData(wk::DataObject* data, DWORD keyState, POINT screen, DWORD* effect);
    virtual void OnDropFiles(DropInfo& info, DWORD keyState, DWORD* effect);
};

class CDragDropSource : public wk::DataObject, public wk::DropSource {
public:
    // The paths to drag, filled by the owner before the drag.
    std::vector<std::string> m_Files;

    // Stores the file-drop block of m_Files under a clipboard format; false when it cannot be made
    // or stored (nothing is stored then).
    bool SetFilesData(UINT clipboardFormat);
    bool SetHDropData() { return SetFilesData(wk::CF_HDROP); }
    // Runs the drag; E_FAIL (and no drag) while no data is stored. The effect the target chose is
    // written to effect.
    HRESULT DoDragDrop(DWORD allowedEffects, DWORD* effect);
    bool HasData() const { return m_bHasData; }
    DWORD GetLastEffect() const { return m_LastEffect; }

private:
    bool m_bHasData = false;
};

class CDragDropTarget : public wk::DropTarget {
public:
    ~CDragDropTarget() override;
    // Becomes the drop target of a window (after revoking an earlier registration); false when the
    // window cannot take it.
    bool Register(wk::HWND hWnd, CDragDropEventor* handler);
    void Revoke();
    wk::HWND GetWindow() const { return m_hWnd; }

    HRESULT DragEnter(wk::DataObject* data, DWORD keyState, POINT screen, DWORD* effect) override;
    HRESULT DragOver(DWORD keyState, POINT screen, DWORD* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(wk::DataObject* data, DWORD keyState, POINT screen, DWORD* effect) override;

private:
    using HoverEvent = void (CDragDropEventor::*)(DropInfo&, DWORD, DWORD*);
    HRESULT Hover(HoverEvent event, DWORD keyState, POINT screen, DWORD* effect);
    DropInfo MakeInfo(POINT screen) const;
    wk::HWND m_hWnd = 0;
    CDragDropEventor* m_pHandler = nullptr;
};

} // namespace qc::ui
