#pragma once
// The window side of the settings object. The main window is the application's modal window, made
// by the factory the application installs; the popup handler and the mouse host are the real ones;
// the windows that are not built yet (editor page, scene window, timeline managers, converter
// window) are placeholders that show nothing, so that the program starts and shuts down with every
// step in place. Until the editor context exists, the windows it records are kept here by role.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/appbase/ApplicationBase.h"
#include "model/editorcontext/EditorContext.h"
#include "platform/gfx/Image.h"
#include "settings/appsettings/AppWindowPorts.h"
#include "ui/controls/MouseHostWindow.h"
#include "ui/controls/PopupHandler.h"
#include "ui/scene/SceneDlg.h"
#include "ui/wizards/ObjectPositionWizard.h"

namespace qc::ui {

// The main window as the settings object holds it: the modal window the application runs.
class CMainWindowSlot : public settings::IAppWindow {
public:
    explicit CMainWindowSlot(std::unique_ptr<base::IModalWindow> window)
        : m_window(std::move(window)) {}
    base::IModalWindow* GetModalWindow() const { return m_window.get(); }

private:
    std::unique_ptr<base::IModalWindow> m_window;
};

// A window that is not built yet; it remembers what the start-up gave it.
class CPlaceholderWindow : public settings::IAppWindow {
public:
    explicit CPlaceholderWindow(std::string name) : m_name(std::move(name)) {}
    const std::string& GetName() const { return m_name; }

    settings::IAppWindow* m_Owner = nullptr;        // the converter window's
    profiles::IProfileStore* m_Profiles = nullptr;  // the converter window's
    bool m_Resizable = false;                       // the converter window's
    settings::IAppWindow* m_MainTimeLine = nullptr; // the timeline managers'
    settings::IAppWindow* m_KeyEditor = nullptr;    // the timeline's
    bool m_OwnBackground = false;                   // the timeline managers'
    bool m_Theming = false;                         // the editor page's

private:
    std::string m_name;
};

// The converter window as the settings object holds it: the main window's export window once the
// main window has made it (the editor context names it), with what the start-up gave it.
class CConverterWindowSlot : public settings::IAppWindow {
public:
    // The export window; null before the main window made it.
    editor::IEditorWindow* GetWindow() const;

    settings::IAppWindow* m_Owner = nullptr;
    profiles::IProfileStore* m_Profiles = nullptr;
    bool m_Resizable = true;
};

// The scene window as the settings object holds it: the program's scene window while it lives
// (its window is made by the editor page).
class CSceneWindowSlot : public settings::IAppWindow {
public:
    CSceneWindowSlot();
    ~CSceneWindowSlot() override;

private:
    CSceneMainWindowLink m_Link;
    CSceneAddDialogsUi m_Dialogs;
};

// The popup handler as the settings object holds it: the program's handler (and the presenter of
// its message popups) while it lives.
class CPopupHandlerSlot : public settings::IAppWindow {
public:
    CPopupHandlerSlot();
    ~CPopupHandlerSlot() override;
    CPopupHandler& GetHandler() { return m_Handler; }

private:
    CPopupHandler m_Handler;
};

// The mouse host as the settings object holds it; its window exists while the slot does.
class CMouseHostSlot : public settings::IAppWindow {
public:
    CMouseHostWindow& GetWindow() { return m_Window; }

private:
    CMouseHostWindow m_Window;
};

// The small icons, each a square image.
class CAppImageList : public settings::IAppImageList {
public:
    CAppImageList(int iconSide, int initialCount, int grow)
        : m_iconSide(iconSide), m_initialCount(initialCount), m_grow(grow) {}
    int GetIconSide() const { return m_iconSide; }
    int GetInitialCount() const { return m_initialCount; }
    int GetGrow() const { return m_grow; }
    const std::vector<gfx::Image>& GetIcons() const { return m_icons; }
    // Cuts the strip into icons from its left edge (whole icons only, from its top rows).
    void AddStrip(const gfx::Image& strip);
    int AddIcon(const gfx::Image& icon) override {
        if (icon.IsNull())
            return -1;
        m_icons.push_back(icon);
        return int(m_icons.size()) - 1;
    }

private:
    int m_iconSide;
    int m_initialCount;
    int m_grow;
    std::vector<gfx::Image> m_icons;
};

class CAppWindows : public settings::IAppWindows {
public:
    using MainWindowFactory = std::function<std::unique_ptr<base::IModalWindow>()>;

    void SetMainWindowFactory(MainWindowFactory factory) {
        m_mainWindowFactory = std::move(factory);
    }
    // The modal window of a main-window handle (null for any other handle).
    static base::IModalWindow* GetModalWindow(settings::IAppWindow* mainWindow);
    // The window recorded for a role (null when none is, or after Done).
    settings::IAppWindow* GetRecorded(settings::AppWindowRole role) const;

    UINT RegisterClipboardFormat(const std::string& name) override;
    COLORREF GetSystemColor(settings::SystemColor color) override;
    int GetScreenDpi() override;
    std::unique_ptr<settings::IAppImageList> CreateImageList(const gfx::Image* strip, int iconSize,
                                                             int initialCount, int grow) override;

    std::unique_ptr<settings::IAppWindow> CreateMainWindow() override;
    std::unique_ptr<settings::IAppWindow> CreateEditorPage() override;
    std::unique_ptr<settings::IAppWindow> CreateSceneWindow() override;
    std::unique_ptr<settings::IAppWindow> CreateTimeLineManager(int index) override;
    void LinkTimeLineManagers(settings::IAppWindow* timeline,
                              settings::IAppWindow* keyEditor) override;
    std::unique_ptr<settings::IAppWindow>
    CreateConverterWindow(settings::IAppWindow* owner, profiles::IProfileStore* store) override;
    void SetConverterProfiles(settings::IAppWindow* converter,
                              profiles::IProfileStore* store) override;
    std::unique_ptr<settings::IAppWindow> CreatePopupHandler() override;
    std::unique_ptr<settings::IAppWindow> CreateMouseHostWindow() override;
    void RecordInEditorContext(settings::AppWindowRole role, settings::IAppWindow* window) override;
    // The desktop's icon of the file type (the window kit's backend; none without one).
    bool GetFileTypeIcon(const std::string& extension, int side, gfx::Image& icon) override;
    // The skin (AppSkin) and the command-bar style (RibbonStyle) over the kit's theme palettes;
    // the style's colours are stored in the settings object.
    void InitSkin() override;
    void InitTheme() override;
    const std::string& GetSkinPalette() const { return m_strSkinPalette; }

private:
    std::string m_strSkinPalette;
    MainWindowFactory m_mainWindowFactory;
    std::map<settings::AppWindowRole, settings::IAppWindow*> m_editorContext;
};

} // namespace qc::ui
