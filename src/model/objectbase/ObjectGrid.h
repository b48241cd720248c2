#pragma once
// The object's property grid as the object base builds and reads it: the record of one change that
// the grid's owner passes to OnPropertyChanged, the rows the object keeps to find its common items
// again, and the services the grid code reaches outside the model (message boxes, the eyedropper,
// the timeline and its key editor, the editor window). The window side installs the services; until
// then a quiet default answers (Cancel to every question, no colour, no timeline).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/objectbase/StoreContext.h"
#include "model/params/GridItem.h"
#include "model/params/GridItemHelpers.h"

class CBaseObject;
class CBaseParameter;
struct BlendingSettings;

// One edit in the object's grid.
struct PropertyChange {
    // The changed row, the clicked in-place button and its id (notice.kind: 6 key button, 7 other
    // button, 8 synch button, -1 none) and the apply-to-group flag (notice.reapply: unchanged
    // values count as changed and go to every member).
    PropertyChangeNotice notice;
    // The synch button's choice: 0 the object itself, n >= 1 the n-th member of the edit group.
    int synchSource = 0;
    // While 0 the parameter step does nothing.
    std::uint8_t parameterStep = 1;
    // Out: a synch click reached a check-box parameter.
    std::uint8_t checkSynched = 0;
    // Out: the grid must be filled again.
    std::uint8_t refillGrid = 0;

    IGridItem* Item() const { return notice.item; }
    IGridInplaceButton* Button() const { return notice.button; }
    int ButtonId() const { return notice.kind; }
    bool ApplyToGroup() const { return notice.reapply != 0; }
    // The member the synch button named, else the object itself.
    CBaseObject* GetSource(CBaseObject* object) const;
};

// The rows of the common part, kept until the next fill (null: not made for this object).
struct ObjectGridItems {
    GridItemRef category, type, name, visible, wizard;
    GridItemRef composition, channelMode, maskMode, useAlpha, invert, opacity;
    GridItemRef left, top, width, height; // rectangle layout
    GridItemRef x1, y1, x2, y2;           // point layouts
    bool pointLayout = false;             // x1/y1 show the right and bottom edges
    GridItemRef startText, startFrames, durationText, durationFrames;
    GridItemRef creatingLock, removingLock, sameSize;
    GridItemRef layerCategory;
    void Clear() { *this = ObjectGridItems{}; }
};

// What the key editor may be asked for one parameter.
struct KeyEditorRequest {
    int keyDuration = 0;
    std::vector<CBaseParameter*> pairedParameters;
    bool inContainer = false;
    std::int64_t absoluteStart = 0;
    std::int64_t cursor = 0; // the container's time minus the absolute start
};

// The read-only states of the blending rows for the settings: "Mode" unless the composition is
// 101 (mask); "Mask mode" also while inverted; "Invert mask" also while the mask mode is above 0;
// "Use alfa channel" also in channel mode 4; "Opacity" while the layer's properties are used.
void UpdateBlendingReadOnly(ObjectGridItems& items, const BlendingSettings& blending);

// Movement points and movement maps (classes 1003 and 1004).
bool IsMovementPointObject(const CBaseObject* object);
// Objects that show the blending rows: placed on the canvas and none of the classes 1002, 1003,
// 1004 and 101.
bool ShowsBlendingRows(const CBaseObject* object);
// Marks the row when a member of the object's edit group holds another value than the object.
template <class Value>
void MarkDifferingValue(const CBaseObject* object, IGridItem* item,
                        const std::function<Value(const CBaseObject*)>& value);

// The first line of a program string (its caption), or the English text while the string is
// empty.
std::string GridCaptionText(int stringId, const char* english);
// Adds a row under the parent (when there is one), keeps a reference to it and takes its texts
// from the program string (ids above 0); null rows are passed through.
template <class T> T* AddKeptGridRow(IGridItem* parent, T* row, int stringId, GridItemRef& keep) {
    if (!row)
        return nullptr;
    keep = GridItemRef::Adopt(row);
    if (parent)
        parent->AddChildItem(row);
    if (stringId > 0)
        SetGridItemTextsById(row, stringId);
    return row;
}

// The services the object grid uses beyond the model.
// The progress window of a long operation an object runs on the UI thread: the model's progress
// dialog with a text and a range; it redraws at most once per tenth of a second and pumps the
// window messages, so that its Cancel is seen.
class IObjectProgress : public IProgressDialog {
public:
    virtual void SetText(const std::string& text) = 0;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void Close() = 0;
};

class IObjectGridServices {
public:
    virtual ~IObjectGridServices() = default;
    // Message boxes by string id and by language key (arg fills the key's "%s"); the pressed
    // button's id (1 OK, 2 Cancel, 6 Yes, 7 No).
    virtual int MessageBoxId(int /*id*/, unsigned /*flags*/) { return 2; }
    // The same with the string's "%s" filled by arg.
    virtual int MessageBoxIdFormat(int id, unsigned flags, const std::string& /*arg*/) {
        return MessageBoxId(id, flags);
    }
    virtual int MessageBoxKey(const std::string& /*key*/, unsigned /*flags*/,
                              const std::string& /*arg*/) {
        return 2;
    }
    virtual bool IsMessageEnabled(const std::string& /*key*/) { return true; }
    // A popup message of a language key shown for some milliseconds over the main window.
    virtual void ShowPopupKey(const std::string& /*key*/, int /*milliseconds*/) {}
    // A progress window over the scene window (null: none; the operation runs without one).
    virtual std::unique_ptr<IObjectProgress> OpenProgress() { return nullptr; }
    // The eyedropper over the main window: the picked colour (red in the low byte), none when
    // cancelled.
    virtual std::optional<std::uint32_t> PickScreenColor() { return std::nullopt; }
    // Posts a window message to the object's canvas editor; false without one.
    virtual bool PostToCanvas(CBaseObject* /*object*/, int /*message*/, int /*code*/) {
        return false;
    }

    // ---- the timeline of the object's editor frame (all nothing without one) ----
    virtual bool HasTimeline(CBaseObject* /*object*/) { return false; }
    virtual void RefreshTrackBlock(CBaseObject* /*object*/) {}
    virtual void UpdateSceneDuration(bool /*resync*/) {}
    virtual void RedrawReport() {}
    virtual void RedrawKeyView() {}
    virtual void OnParametersChanged(CBaseObject* /*object*/,
                                     const std::vector<CBaseParameter*>& /*parameters*/) {}
    // The timeline's key editor page: shown for the parameter; a key-editor command run there.
    virtual bool HasKeyEditorManager(CBaseObject* /*object*/) { return false; }
    virtual void ShowKeyEditor(CBaseObject* /*object*/, CBaseParameter* /*parameter*/) {}
    virtual bool ExecuteKeyEditorCommand(CBaseObject* /*object*/, CBaseParameter* /*parameter*/,
                                         int /*command*/) {
        return false;
    }
    // The parameter has an entry on the timeline.
    virtual bool HasTimelineEntry(CBaseObject* /*object*/, CBaseParameter* /*parameter*/) {
        return false;
    }
    // Adds (or finds) the key point at the cursor and acts on it: -1 nothing to act on, 0 the key
    // editor failed, 1 done.
    virtual int ApplyKeyPointAtCursor(CBaseObject* /*object*/, CBaseParameter* /*parameter*/,
                                      int /*time*/, int /*keyDuration*/) {
        return -1;
    }
    // The modal key editor window, when the editor window exists; false: none (the page is used).
    virtual bool OpenKeyEditorWindow(CBaseObject* /*object*/, CBaseParameter* /*parameter*/,
                                     const KeyEditorRequest& /*request*/) {
        return false;
    }
    // Key-point template number `index` of the application's templates applied to the parameter:
    // the new changing mode, or -1.
    virtual int ApplyKeyPointTemplate(CBaseParameter* /*parameter*/, int /*index*/) { return -1; }
    // Popup number `subMenu` of menu resource `menuId` at the mouse position: the chosen command
    // id, 0 when none was chosen.
    virtual int TrackMenuPopup(CBaseObject* /*object*/, int /*menuId*/, int /*subMenu*/) {
        return 0;
    }
    // A command of such a menu run by the window that owns the object's canvas.
    virtual void RunObjectCommand(CBaseObject* /*object*/, int /*command*/) {}
    // The highlight colour of values that differ inside an edit group.
    virtual std::uint32_t GetHighlightColor() { return 0x0000C0; }
};

// The installed services (never null: a quiet default stands in).
IObjectGridServices& GetObjectGridServices();
void SetObjectGridServices(IObjectGridServices* services); // null: the default again

// Button ids and notices of the common rows.
enum : int {
    kObjectGridSynchButton = 8,
    kObjectGridKeyButton = 6,
    kObjectGridOtherButton = 7,
    kCanvasObjectActionMessage = 1208,
};
