#pragma once
// What the canvas entities need from the layers above them, as interfaces those layers install:
// the application settings they read, the screen's dots per inch, pop-up menus and property
// windows, and the editor window that hit tests may consult. Without an installed service the
// defaults apply (settings at their defaults, 96 dots per inch, no menu, no window).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

class CDiagramEntity;
class CDiagramEntityContainer;
// A window of the UI layer, passed through the canvas code without being looked into.
class IHostWindow;

// ---- settings
// --------------------------------------------------------------------------------------
class ICanvasSettings {
public:
    virtual ~ICanvasSettings() = default;
    // The integer setting named key ("MarkerSize", "ExtraMarkerSize", "UndoRedoSize"), or def.
    virtual int GetInt(std::string_view key, int def) const = 0;
};
void SetCanvasSettings(std::shared_ptr<const ICanvasSettings> settings);
int GetCanvasSettingInt(std::string_view key, int def);

// The settings the canvas entities read, with their defaults.
struct CanvasSetting {
    const char* key;
    int def;
};
inline constexpr CanvasSetting kSettingMarkerSize{"MarkerSize", 8};
inline constexpr CanvasSetting kSettingExtraMarkerSize{"ExtraMarkerSize", 1};
inline constexpr CanvasSetting kSettingUndoRedoSize{"UndoRedoSize", 100};
inline int GetCanvasSetting(const CanvasSetting& setting) {
    return GetCanvasSettingInt(setting.key, setting.def);
}

// ---- dots per inch
// -----------------------------------------------------------------------------------
class IDpiService {
public:
    virtual ~IDpiService() = default;
    virtual int GetDpiX() const = 0;
    virtual int GetDpiY() const = 0;
};
void SetDpiService(std::shared_ptr<const IDpiService> dpi);
// A length given at 96 dots per inch, scaled to the screen (rounded).
int ScaleToScreenX(int pixels96);
int ScaleToScreenY(int pixels96);

// ---- menus
// -------------------------------------------------------------------------------------------
struct MenuItem {
    int id = 0; // 0: separator
    std::string text;
    bool enabled = true;
};
class IMenuService {
public:
    virtual ~IMenuService() = default;
    // Shows the items at a screen point with right-button tracking; the chosen id reaches window as
    // a command.
    virtual void TrackPopup(const std::vector<MenuItem>& items, POINT screenPoint,
                            IHostWindow* window) = 0;
    // Shows the items at the mouse position and answers the chosen id (0: dismissed).
    virtual int ChooseAtMouse(const std::vector<MenuItem>& /*items*/) { return 0; }
};
void SetMenuService(std::shared_ptr<IMenuService> menus);
IMenuService* GetMenuService();
// Shows items at the mouse position and answers the chosen id (0: dismissed): the menu service's
// ChooseAtMouse when one is installed, else the chooser the window layer installs, else 0.
using MenuChooser = std::function<int(const std::vector<MenuItem>& items)>;
void SetMenuChooser(MenuChooser chooser);
int ChooseMenuItemAtMouse(const std::vector<MenuItem>& items);

// ---- property window
// ---------------------------------------------------------------------------------
class IPropertyWindow {
public:
    virtual ~IPropertyWindow() = default;
    virtual bool IsCreated() const = 0;
    virtual bool Create(int templateId, IHostWindow* parent) = 0;
    virtual void Show(bool show) = 0;
    virtual void RefreshValues() = 0;
    virtual void SetFocus() = 0;
    virtual void SetEntity(CDiagramEntity* entity) = 0;
};

// ---- the canvas window as the entities see it
// -------------------------------------------------------
class IDiagramEditor {
public:
    virtual ~IDiagramEditor() = default;
    virtual bool ShowsRotationMarkers() const = 0;
    virtual bool HasSelection() const = 0;
    virtual CDiagramEntityContainer* GetDiagramEntityContainer() const = 0;
    // The point whose handles stay editable while a shape is drawn; null when none.
    virtual const CDiagramEntity* GetPointTarget() const { return nullptr; }
    // Whether a shape is drawn point by point.
    virtual bool IsContinuousDrawing() const { return false; }
    // The interaction under way (0 none, 5 drawing, others moving, sizing, ...).
    virtual int GetInteractionMode() const { return 0; }
    virtual int GetSelectedEntityCount() const { return 0; }
    // Screen DPI / 96.
    virtual double GetScreenScale() const { return 1.0; }
    // The hit code being dragged in the interaction under way (0 none).
    virtual int GetInteractionSubMode() const { return 0; }
    // The object being drawn (null: none).
    virtual const CDiagramEntity* GetDrawnEntity() const { return nullptr; }
    // Whether clicks insert points into the selected free shapes, and the mouse position the
    // cursor is asked for (canvas pixels: client plus scroll offset).
    virtual bool IsInsertMode() const { return false; }
    virtual POINT GetCursorQueryPoint() const { return {0, 0}; }
};

// ---- cursors
// ----------------------------------------------------------------------------------------- A
// cursor of the program-wide cursor set: a system sizing cursor or one of the program's cursor
// resources (rotation cursors 310 to 317).
// Arrow is the default cursor, AddPoint the cursor set's insert cursor.
enum class CursorKind {
    None,
    SizeAll,
    SizeNWSE,
    SizeNS,
    SizeNESW,
    SizeWE,
    Resource,
    Arrow,
    AddPoint
};
struct EntityCursor {
    CursorKind kind = CursorKind::None;
    int resourceId = 0;
    friend bool operator==(const EntityCursor&, const EntityCursor&) = default;
};
