#pragma once
// CDiagramEntity: the root of everything placed on a canvas (objects, effects, layers, points). It
// holds the rectangle in canvas units, the identity texts, group and link numbers, size limits,
// visibility, lock and selection state, tests points against its body, resize markers and rotation
// zones, draws itself with its selection markers, answers the container's messages, and stores
// itself as the entity section of a storage and as a one-line text form.

#include <cstdint>
#include <string>
#include <vector>

#include "base/refcount/BaseUnknown.h"
#include "model/entities/EntityServices.h"
#include "platform/win/WinTypes.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace gfx {
class Canvas;
}

class CDiagramEntityContainer;

struct CRectD {
    double left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const CRectD&, const CRectD&) = default;
};
struct CPointD {
    double x = 0, y = 0;
    friend bool operator==(const CPointD&, const CPointD&) = default;
};

// Hit codes shared by entities, objects and the canvas window.
enum : int {
    HitNone = 0,
    HitBody = 1,
    HitTopLeft = 2,
    HitTop = 3,
    HitTopRight = 4,
    HitBottomLeft = 5,
    HitBottom = 6,
    HitBottomRight = 7,
    HitLeft = 8,
    HitRight = 9,
    HitControlPoint = 10,
    HitRotateTopLeft = 12,
    HitRotateTop = 13,
    HitRotateTopRight = 14,
    HitRotateBottomLeft = 15,
    HitRotateBottom = 16,
    HitRotateBottomRight = 17,
    HitRotateLeft = 18,
    HitRotateRight = 19,
    HitTrackingPoint = 25,
};

// Commands the container sends to its entities (and the entity's context menu items).
enum : int {
    CMD_ENTITY_GROUP_SELECT = 114,
    CMD_CUT = 22062,
    CMD_COPY = 22063,
    CMD_UP = 22078,
    CMD_DOWN = 22079,
    CMD_FRONT = 22080,
    CMD_BOTTOM = 22081,
    CMD_PROPERTIES = 22082,
    CMD_DUPLICATE = 24602,
};

// Format id of the entity section.
extern const FMTID FMTID_DiagramEntity;

class CDiagramEntity : public MyMem::IBaseUnknown {
public:
    CDiagramEntity();
    ~CDiagramEntity() override;
    CDiagramEntity(const CDiagramEntity&) = delete;
    CDiagramEntity& operator=(const CDiagramEntity&) = delete;

    // ---- run-time class
    // -----------------------------------------------------------------------------
    virtual const char* GetRuntimeClassName() const { return "CDiagramEntity"; }
    // True when className names this class (derived classes chain to their base).
    virtual bool IsKindOf(std::string_view className) const {
        return className == "CDiagramEntity";
    }

    // ---- state
    // ---------------------------------------------------------------------------------------
    virtual void Clear();
    virtual CDiagramEntity* Clone(int flags);
    virtual void Copy(const CDiagramEntity* source, int flags);

    // ---- text form and storage
    // -----------------------------------------------------------------------
    virtual bool FromString(const std::string& text);
    virtual std::string Export(int flags) const;
    virtual std::string GetString() const;
    virtual bool Load(CStorageReader& storage);
    virtual bool Save(CStorageWriter& writer);
    virtual std::string GetDefaultGetString() const;
    virtual std::string GetHeaderFromString(std::string& text) const;
    virtual bool GetDefaultFromString(std::string& text);

    // ---- flags
    // ---------------------------------------------------------------------------------------
    virtual bool IsVisible() const { return m_Visible != 0; }
    virtual void SetVisible(int visible);
    virtual bool IsShownAtCursor() const { return true; }
    virtual int GetSystemLock() const { return m_SystemLock; }
    virtual void SetSystemLock(int lock) { m_SystemLock = lock; }
    virtual int GetUserLock() const { return m_UserLock; }
    virtual void SetUserLock(int lock);
    virtual bool IsPositionFrozen() const { return m_FrozenPosition != 0; }
    virtual void SetPositionFrozen(int frozen) { m_FrozenPosition = frozen; }
    virtual bool IsGridSnapping() const { return m_GridSnapping != 0; }
    virtual void SetGridSnapping(int snapping) { m_GridSnapping = snapping; }
    // Whether the entity's canvas overlay shows only while its owner is selected (non-zero, the
    // default) or always (0).
    int GetDisplayOption() const { return m_DisplayOption; }
    void SetDisplayOption(int option) { m_DisplayOption = option; }
    // While not 0 the entity's service marks show only while its parent object is selected.
    int IsShownWithParentOnly() const { return m_ShownWithParentOnly; }
    void SetShownWithParentOnly(int on) { m_ShownWithParentOnly = on; }

    // ---- rotation and outline (shapes and objects fill these)
    // ----------------------------------------
    virtual void SetRotateAngle(double) {}
    virtual double GetRotateAngle() const { return 0.0; }
    virtual bool CanRotate() const { return false; }
    virtual bool GetTransformedOutline(double, CRectD*, std::vector<CPointD>*, int) { return true; }
    // Leaves points empty: the body is the rectangle.
    virtual void GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                            int flag) const;
    virtual void SetActivePoint(int) {}
    virtual int GetActivePoint() const { return -1; }
    virtual void BeginPointDrag(int) {}
    virtual void EndPointDrag(int) {}
    virtual CRectD GetFrameRect() const { return GetRectF(); }
    virtual void DragPoint(int, const CRectD&) {}

    // ---- rectangle
    // ----------------------------------------------------------------------------------- Each
    // coordinate truncated toward zero (values beyond the integer range are clamped, NaN gives 0).
    virtual RECT GetRect() const;
    virtual CRectD GetRectF() const { return {m_Left, m_Top, m_Right, m_Bottom}; }
    virtual CRectD GetScaledRect(double zoom) const;
    virtual void SetRectFromRect(const CRectD& rect, bool normalise);
    virtual void SetRect(double left, double top, double right, double bottom);
    virtual void SetRectFromCRect(const RECT& rect);
    virtual void MoveRect(double dx, double dy);
    virtual double GetLeft() const { return m_Left; }
    virtual double GetRight() const { return m_Right; }
    virtual double GetTop() const { return m_Top; }
    virtual double GetBottom() const { return m_Bottom; }
    virtual double GetLeft(int) const { return m_Left; }
    virtual double GetRight(int) const { return m_Right; }
    virtual double GetTop(int) const { return m_Top; }
    virtual double GetBottom(int) const { return m_Bottom; }
    virtual void SetLeft(double v) { m_Left = v; }
    virtual void SetRight(double v) { m_Right = v; }
    virtual void SetTop(double v) { m_Top = v; }
    virtual void SetBottom(double v) { m_Bottom = v; }
    virtual void SetMinimumSize(SIZE size) { m_MinimumSize = size; }
    virtual SIZE GetMinimumSize() const { return m_MinimumSize; }
    virtual void SetMaximumSize(SIZE size) { m_MaximumSize = size; }
    virtual SIZE GetMaximumSize() const { return m_MaximumSize; }
    virtual void SetConstraints(SIZE minimum, SIZE maximum);

    // ---- selection and hit tests
    // ---------------------------------------------------------------------
    virtual void Select(int selected);
    virtual bool IsSelected() const { return m_Selected != 0; }
    virtual bool BodyInRect(RECT rect) const;
    virtual int GetHitCode(POINT point, const IDiagramEditor* editor) const;
    virtual int GetHitCodeInRect(POINT point, const RECT& rect, const IDiagramEditor* editor) const;
    virtual int GetPointHit(POINT, const RECT&, const IDiagramEditor*) const { return -1; }

    // ---- messages, properties, menu
    // ------------------------------------------------------------------
    virtual int HandleMessage(int code, CDiagramEntity* sender, IHostWindow* parentWindow);
    virtual void ShowProperties(IHostWindow* parentWindow, bool show);
    virtual void ShowPopup(POINT screenPoint, IHostWindow* window);

    // ---- drawing
    // -------------------------------------------------------------------------------------
    virtual void Draw(gfx::Canvas& dc, const RECT& rect);
    virtual EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const;
    virtual void DrawObject(gfx::Canvas& dc, double zoom);
    virtual std::string GetTitle() const { return m_Title; }
    virtual void SetTitle(const std::string& title);
    // Called on this thread after an entity's title changed (before: the title it had), while
    // set; ObserveTitles returns the observer it replaces.
    struct TitleObserver {
        void (*changed)(void* context, const CDiagramEntity* entity,
                        const std::string& before) = nullptr;
        void* context = nullptr;
    };
    static TitleObserver ObserveTitles(TitleObserver observer);
    virtual std::string GetName() const { return m_Name; }
    virtual void SetName(const std::string& name) { m_Name = name; }
    virtual void DrawSelectionMarkers(gfx::Canvas& dc, const RECT& rect);
    virtual CRectD GetSelectionMarkerRect(int hitCode, const RECT& rect, double factor) const;
    virtual void SetZoom(double zoom) { m_Zoom = zoom; }

    // ---- object hooks (scene objects fill these)
    // ----------------------------------------------------- True when any of bits is among the
    // object's kind flags; a plain entity has none.
    virtual bool HasKindFlags(std::uint64_t) const { return false; }
    virtual int GetObjectId() const { return 0; }
    virtual int GetClassId() const { return 0; }
    // The object that holds this one (an object's children), or null.
    virtual CDiagramEntity* GetParentEntity() const { return nullptr; }

    // ---- non-virtual
    // ---------------------------------------------------------------------------------
    const std::string& GetType() const { return m_Type; }
    void SetType(const std::string& type) { m_Type = type; }
    int GetGroup() const { return m_Group; }
    void SetGroup(int group) { m_Group = group; }
    int GetLink() const { return m_Link; }
    void SetLink(int link) { m_Link = link; }
    CDiagramEntityContainer* GetParent() const { return m_Parent; }
    void SetParentContainer(CDiagramEntityContainer* container);
    double GetZoom() const { return m_Zoom; }
    CPointD GetTopLeft() const { return {m_Left, m_Top}; }
    CPointD GetBottomRight() const { return {m_Right, m_Bottom}; }
    int GetZOrder();
    void InvalidateZOrder() { m_ZOrder = -1; }
    void SetSelected(int selected);
    SIZE GetSelectionMarkerSize() const;
    IPropertyWindow* GetPropertyWindow() const { return m_PropertyWindow; }
    void SetPropertyWindow(IPropertyWindow* window, int templateId);

    // Escaping of texts inside the text form.
    static std::string EscapeText(const std::string& text);
    static std::string UnescapeText(const std::string& text);

private:
    void ApplySelected(int selected);

    SIZE m_MinimumSize{1, 1};
    SIZE m_MaximumSize{-1, -1};
    CDiagramEntityContainer* m_Parent = nullptr;
    double m_Left = 0, m_Right = 0, m_Top = 0, m_Bottom = 0;
    double m_Zoom = 1.0;
    int m_Selected = 0;
    int m_Visible = 1;
    int m_UserLock = 0;
    int m_SystemLock = 0;
    int m_FrozenPosition = 0;
    int m_GridSnapping = 1;
    int m_DisplayOption = 1;
    int m_ShownWithParentOnly = 0;
    std::string m_Type;
    std::string m_Title;
    std::string m_Name;
    int m_Group = 0;
    int m_Link = 0;
    int m_ZOrder = -1;
    IPropertyWindow* m_PropertyWindow = nullptr;
    int m_PropertyTemplateId = 0;
};

// Splits text at each sep; the piece after the last separator is the final element, so "a,b," gives
// three elements and an empty text one empty element.
std::vector<std::string> SplitEntityText(const std::string& text, char sep);
// White space removed at both ends.
std::string TrimEntityText(const std::string& text);
// Element index of parts as a number; a missing element reads as 0.
double EntityTextDouble(const std::vector<std::string>& parts, std::size_t index);
int EntityTextInt(const std::vector<std::string>& parts, std::size_t index);

// Checks a loaded rectangle: when a coordinate is not finite or lies outside +-2^24 and the entity
// is in a container, logs, marks the container and replaces the rectangle by a safe one.
void RecoverCoordinates(CDiagramEntity* entity, double* left, double* top, double* right,
                        double* bottom, bool relative);
