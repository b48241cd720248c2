#pragma once
// What the settings object needs of the window side. The settings library lies below the windows,
// so it makes, links and destroys the program's top-level windows, the small image list, the
// clipboard formats and the system colours through this interface; the application hands the
// settings object the window side's implementation. Windows travel as IAppWindow handles: the
// settings object owns them (deleting a handle destroys its window) and the window code downcasts
// them to its own classes.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/WinTypes.h"

namespace gfx {
class Image;
}

namespace qc::profiles {
class IProfileStore;
}

namespace qc::settings {

// A top-level window (or window-like object) of the program as the settings object holds it.
class IAppWindow {
public:
    virtual ~IAppWindow() = default;
};

// The small icons of the resource panes.
class IAppImageList {
public:
    virtual ~IAppImageList() = default;
    // Appends an icon (32-bit, top-down); its index, or -1 when it could not be added.
    virtual int AddIcon(const gfx::Image& /*icon*/) { return -1; }
};

// The windows the editor context records, in the order InitWindows makes them.
enum class AppWindowRole {
    MainWindow,
    EditorPage,
    SceneWindow,
    TimeLineManager,
    KeyEditor,
    ConverterWindow,
};

enum class SystemColor { ButtonText, GrayText, ButtonFace };

class IAppWindows {
public:
    virtual ~IAppWindows() = default;

    // ---- At construction of the settings object
    // The id of a named clipboard format; 0 when it cannot be registered (LastError then says
    // why).
    virtual UINT RegisterClipboardFormat(const std::string& name) = 0;
    virtual int LastError() const { return 0; }
    virtual COLORREF GetSystemColor(SystemColor color) = 0;

    // ---- Shared pictures
    // The screen's dots per inch (96 unscaled).
    virtual int GetScreenDpi() = 0;
    // An image list of square icons of iconSize pixels, with room for initialCount icons, growing
    // by grow, filled from the strip (icons side by side from its left edge; none when the strip
    // is null).
    virtual std::unique_ptr<IAppImageList> CreateImageList(const gfx::Image* strip, int iconSize,
                                                           int initialCount, int grow) = 0;

    // ---- Skin and theme (the kit's look)
    virtual void InitSkin() {}
    virtual void InitTheme() {}
    virtual void UnloadSkin() {}
    // The kit's paint theme back to its default (-1).
    virtual void ResetKitTheme() {}

    // ---- Top-level windows, each null when it cannot be made
    virtual std::unique_ptr<IAppWindow> CreateMainWindow() = 0;
    // The editor page inside its themed frame, theming on.
    virtual std::unique_ptr<IAppWindow> CreateEditorPage() = 0;
    // The scene window inside its themed frame.
    virtual std::unique_ptr<IAppWindow> CreateSceneWindow() = 0;
    // A timeline manager in its themed frame with its own background: index 0 the timeline,
    // 1 the key editor.
    virtual std::unique_ptr<IAppWindow> CreateTimeLineManager(int index) = 0;
    // The timeline is its own main timeline and keeps the key editor; the key editor reaches the
    // timeline as its main timeline.
    virtual void LinkTimeLineManagers(IAppWindow* timeline, IAppWindow* keyEditor) = 0;
    // The converter window, owned by the main window, with the editor's profile store (may be
    // null) and resizing on.
    virtual std::unique_ptr<IAppWindow> CreateConverterWindow(IAppWindow* owner,
                                                              profiles::IProfileStore* store) = 0;
    virtual void SetConverterProfiles(IAppWindow* converter, profiles::IProfileStore* store) = 0;
    virtual std::unique_ptr<IAppWindow> CreatePopupHandler() = 0;
    // Makes its window at once; deleting it destroys the window first.
    virtual std::unique_ptr<IAppWindow> CreateMouseHostWindow() = 0;
    // Records a window in the program-wide editor context (null: the role's window is gone).
    virtual void RecordInEditorContext(AppWindowRole role, IAppWindow* window) = 0;
    // The desktop's small icon of a file type (extension with its dot, lower case), of the given
    // side; false when the desktop has none.
    virtual bool GetFileTypeIcon(const std::string& /*extension*/, int /*side*/,
                                 gfx::Image& /*icon*/) {
        return false;
    }
};

} // namespace qc::settings
