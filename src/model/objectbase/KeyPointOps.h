#pragma once
// The key-point operations at a frame of an animated parameter (find, need, add, set, remove), used
// by the key editor page, the property grid's key button, the timeline's key toggle and the
// on-canvas handle drags. The program installs them once at start-up; without them a drag that
// needs a key point changes nothing (logged once).
//
// A key point's frame is round(position × duration), halves away from zero; callers pass the
// owner's key-frame span (CBaseObject::GetKeyFrameSpan) or, for effects, their duration less one
// frame (at least 1).

#include <optional>

class CBaseObject;
class CBaseParameter;

// Message string ids of the key operations.
constexpr int kKeyAlreadySetMessage = 24060; // a key point already stands at the frame
constexpr int kKeyEndsMessage = 24061;       // the first and last key points cannot be deleted

// What the operations need of the key editor page that runs them (implemented by the page).
class IKeyEditorPageHooks {
public:
    virtual ~IKeyEditorPageHooks() = default;
    // The message of a string id over the main window.
    virtual void ShowKeyMessage(int stringId) = 0;
    // The host's "Point value" box (command 7230) read by the parameter's kind, in stored units
    // (a colour as a colour); none when the box is empty.
    virtual std::optional<double> GetPointBoxValue(CBaseParameter* parameter) = 0;
    // The spline editor selects the key point at the frame / selects none.
    virtual void SelectPointAtFrame(int frame) = 0;
    virtual void ClearPointSelection() = 0;
    // The page's curve changed: its controls follow, the curve repaints at once and the spline
    // editor's owner hears of the change.
    virtual void OnKeysChanged() = 0;
    // The command bars of the page's host (hostBars) and of the main window (mainBars).
    virtual void RefreshCommandBars(bool hostBars, bool mainBars) = 0;
};

class IKeyPointOps {
public:
    virtual ~IKeyPointOps() = default;
    // The index of the key at the frame (exact set) or of the first key after it; -1 when every
    // key lies before the frame.
    virtual int FindKeyPointAtFrame(int frame, int duration, const CBaseParameter* parameter,
                                    bool* exact) const = 0;
    // Sets *needed when an edit at the frame must go through a key point there (never cleared).
    virtual void NeedsKeyPointAtTime(int frame, int duration, const CBaseParameter* parameter,
                                     bool* needed) const = 0;
    // Switches a constant or linear parameter to free keys and adds a key with the value at the
    // frame unless one stands there.
    virtual void AddKeyPointIfMissing(int frame, int duration, CBaseParameter* parameter,
                                      double value) const = 0;
    // Stores the parameter's value at the frame (or the page's "Point value" box with
    // takeBoxValue) as a key point. Returns the index of the key point already at the frame when
    // nothing was changed, else -1 (also without an object). Test doubles that only serve the drag
    // checks may leave these two as they are (nothing changes).
    virtual int SetKeyValueAtFrame(int /*frame*/, int /*duration*/, CBaseParameter* /*parameter*/,
                                   CBaseObject* /*object*/, IKeyEditorPageHooks* /*page*/,
                                   bool /*takeBoxValue*/, bool /*interactive*/,
                                   bool /*updateBars*/) const {
        return -1;
    }
    // Removes the key point at index (an end point only non-interactively, by making the
    // parameter constant). Returns whether a point was removed.
    virtual bool RemoveKeyPointAt(int /*index*/, CBaseParameter* /*parameter*/,
                                  CBaseObject* /*object*/, IKeyEditorPageHooks* /*page*/,
                                  bool /*interactive*/, bool /*updateBars*/) const {
        return false;
    }
};

// The installed operations (null: none); the previous ones are returned.
IKeyPointOps* SetKeyPointOps(IKeyPointOps* ops);
IKeyPointOps* GetKeyPointOps();

// A key's frame: round(position × duration), halves away from zero (NaN: the largest frame).
long long KeyPointFrame(double position, int duration);

// The undo step of a key edit: a snapshot of the object's container, which is marked modified
// (false without a container).
bool RecordKeyUndoStep(CBaseObject* object);
// After a key edit: the parameter rebuilds its curve and its grid row shows the value at the
// object's cursor; the waveforms of the object's root audio source are invalidated.
void AfterKeysChanged(CBaseParameter* parameter, CBaseObject* object);

// The program's operations, as free functions and as the object that implements the port.
int FindKeyPointAtFrame(int frame, int duration, const CBaseParameter* parameter, bool* exact);
void NeedsKeyPointAtTime(int frame, int duration, const CBaseParameter* parameter, bool* needed);
void AddKeyPointIfMissing(int frame, int duration, CBaseParameter* parameter, double value);
int SetKeyValueAtFrame(int frame, int duration, CBaseParameter* parameter, CBaseObject* object,
                       IKeyEditorPageHooks* page, bool takeBoxValue, bool interactive,
                       bool updateBars);
bool RemoveKeyPointAt(int index, CBaseParameter* parameter, CBaseObject* object,
                      IKeyEditorPageHooks* page, bool interactive, bool updateBars);
// The key at the frame is removed when one stands there, else one is added with the value at the
// frame (non-interactive). True when the keys changed.
bool ToggleKeyPointAtFrame(int frame, int duration, CBaseParameter* parameter, CBaseObject* object,
                           IKeyEditorPageHooks* page);

class CKeyPointOps final : public IKeyPointOps {
public:
    int FindKeyPointAtFrame(int frame, int duration, const CBaseParameter* parameter,
                            bool* exact) const override;
    void NeedsKeyPointAtTime(int frame, int duration, const CBaseParameter* parameter,
                             bool* needed) const override;
    void AddKeyPointIfMissing(int frame, int duration, CBaseParameter* parameter,
                              double value) const override;
    int SetKeyValueAtFrame(int frame, int duration, CBaseParameter* parameter, CBaseObject* object,
                           IKeyEditorPageHooks* page, bool takeBoxValue, bool interactive,
                           bool updateBars) const override;
    bool RemoveKeyPointAt(int index, CBaseParameter* parameter, CBaseObject* object,
                          IKeyEditorPageHooks* page, bool interactive,
                          bool updateBars) const override;
};

// Installs the program's operations (once; later calls keep them).
void InstallKeyPointOps();
