#pragma once
// What the object tree needs of the parts of the model that hold it: the scene's objects container,
// the scene, the project, transition projects, resources, the audio reader and the timeline. Those
// parts implement these interfaces; tests use small fakes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/refcount/BaseUnknown.h"

class CBaseObject;
class CBaseParameter;
class CResourceLibrary;
class CLayerObject;
class CLayersCollection;
class IScene;
class IProject;
class CFileDesc;
class IDiagramEditor;

// A resource of the project's library that an object uses (a LUT, a picture, a medium).
class IResource : public MyMem::IBaseUnknown {
public:
    // Resource kinds of the library.
    enum Kind : int { kImage = 0, kAudio = 1, kVideo = 2, kAnimation = 3, kMoveMap = 4, kLut = 5 };
    // One marker of the resource's medium.
    struct MediaMarker {
        double TimeMs = 0;
        std::string Name;
        std::string Comment;
        std::optional<std::uint32_t> Color;
    };

    virtual int GetKind() const = 0;
    virtual std::vector<MediaMarker> GetMediaMarkers() const { return {}; }
    // LUT resources: the number of tables and the switch to one table per frame for playback.
    virtual int GetTableCount() const { return 0; }
    virtual void SwitchToPerFrameTables() {}
    // The resource's id in the project's library (what objects store to name it); -1 when none.
    virtual int GetObjectID() const { return -1; }
    // A video file that carries camera telemetry (its media description's flag).
    virtual bool CarriesCameraTelemetry() const { return false; }
    // A copy for another project's library (null when it cannot be copied).
    virtual MyMem::TRefPtr<IResource> CloneResource() const { return {}; }
    virtual void SetChanged(bool /*changed*/) {}
    // LUT resources: whether the LUT changed since the objects last took its tables, and dropping
    // the tables prepared from it.
    virtual bool IsChanged() const { return false; }
    virtual void ReleaseCachedTables() {}
};
using ResourceRef = MyMem::TRefPtr<IResource>;

// What a project load hands to the objects it reads: its mapping of stored resource ids and the
// application's LUT templates.
class IObjectLoadContext {
public:
    virtual ~IObjectLoadContext() = default;
    // The library's resource of a kind saved under a stored id; null when the project has none.
    virtual ResourceRef FindResourceByStoredID(int kind, int storedId) = 0;
    // The LUT resource of the application's LUT template of that name, added to the library when
    // missing; null when no template has the name.
    virtual ResourceRef GetOrAddLUTByTemplateName(const std::string& /*name*/) { return {}; }
};

class IResourceLibrary {
public:
    virtual ~IResourceLibrary() = default;
    virtual bool GetModifiedFlag() const = 0;
    virtual void SetModifiedFlag(bool modified) = 0;
    // The library's own item that holds the resource, or null when the library lacks it.
    virtual ResourceRef FindOwnResource(const IResource* /*resource*/) const { return {}; }
    // Adds the resource, or answers with an equal item already present (addedNew false).
    virtual ResourceRef AddResource(const ResourceRef& /*resource*/, bool* addedNew) {
        *addedNew = false;
        return {};
    }
    // The resource library behind this interface (its look-ups and lists); null for libraries
    // that only keep what a file stored.
    virtual CResourceLibrary* GetResourceStore() { return nullptr; }
};

// A transition: a project of one scene whose first top-level object is the root of the content.
class ITransitionProject : public MyMem::IBaseUnknown {
public:
    // The top-level objects of the first scene (empty when the scene is missing).
    virtual std::vector<CBaseObject*> GetTopLevelObjects() = 0;
    // A deep copy of the whole project, or null when it cannot be made.
    virtual MyMem::TRefPtr<ITransitionProject> DeepCopy() const = 0;
    // The template type of the first scene (0: not a template, also without a scene).
    virtual int GetFirstSceneTemplateType() const { return 0; }
    // The title of the first scene: the transition's name (empty without a scene).
    virtual std::string GetFirstSceneName() const { return {}; }
    // The "SceneUID" of the first scene: the transition's identifier (empty without a scene).
    virtual std::string GetFirstSceneUID() const { return {}; }
    CBaseObject* GetRootObject() {
        auto objects = GetTopLevelObjects();
        return objects.empty() ? nullptr : objects.front();
    }
};
using TransitionRef = MyMem::TRefPtr<ITransitionProject>;

class IProject {
public:
    virtual ~IProject() = default;
    // Raises the project's object-id counter and returns the new id.
    virtual int GetNextObjectID() = 0;
    virtual double GetFrameRate() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual std::shared_ptr<IResourceLibrary> GetResourceLibrary() const { return nullptr; }
    // Lets the objects that follow the changed object (visualisations, movement maps, duplicates)
    // follow it.
    virtual void NotifyDependentObjects(IScene* /*scene*/, CBaseObject* /*changed*/) {}
    // Copies the remembered default object of the same class into a new object (when the
    // application's "UseDefaultObjectSettings" is on).
    virtual void ApplyDefaultObjectSettings(CBaseObject* /*object*/) {}
    // The version of the program that created the project ("10,2,3,680"; empty: unknown).
    virtual const std::string& GetInitedAppVersion() const {
        static const std::string unknown;
        return unknown;
    }
};

class IScene {
public:
    virtual ~IScene() = default;
    virtual IProject* GetProject() const = 0;
    // The scene's duration in frames.
    virtual int GetDuration() const = 0;
    // The scene's template type (5: equal object names are allowed).
    virtual int GetTemplateType() const { return 0; }
    virtual std::string GetSceneName() const { return {}; }
};

// The editor window record that a canvas belongs to (the editor context with its scene window and
// timeline), as objects reach it. Each call does nothing without a timeline.
class IEditorFrame {
public:
    virtual ~IEditorFrame() = default;
    virtual bool HasTimelineManager() const { return false; }
    // The object's track block follows the object's title, start and length.
    virtual void RefreshTrackBlock(CBaseObject* /*object*/) {}
    virtual void RefreshSceneDuration() {}
    // The editor's rotation field shows the object's new angle; notify: its change is reported
    // as the user's.
    virtual void UpdateRotationItem(CBaseObject* /*object*/, bool /*notify*/) {}
};

// The canvas editor window that shows a container, as its objects reach it.
class IObjectEditor {
public:
    virtual ~IObjectEditor() = default;
    // The canvas as the entities see it: its interaction state (null: none).
    virtual const IDiagramEditor* GetDiagramEditor() const { return nullptr; }
    // Posts the canvas's object action (message 1208) for the object with this id; false when
    // nothing was posted.
    virtual bool PostObjectAction(int /*objectId*/, int /*action*/) { return false; }
    // The editor window record the canvas belongs to (null: none).
    virtual IEditorFrame* GetEditorFrame() const { return nullptr; }
    // The canvas's background colour (0x00BBGGRR), which the overlays draw against.
    virtual std::uint32_t GetCanvasBackgroundColor() const { return 0x00FFFFFF; }
    // Sets the canvas's paint mode (1 while a modal editor of an object runs) and answers the one
    // it had; -1 when the editor has no paint mode.
    virtual int SwapPaintMode(int /*mode*/) { return -1; }
};

// The scene's objects container as the objects see it.
class IObjectsContainer {
public:
    virtual ~IObjectsContainer() = default;

    virtual IScene* GetScene() const = 0;
    // The canvas editor that shows the container (null: none).
    virtual IObjectEditor* GetEditor() const { return nullptr; }
    // The scene's top level: its layers, top-level objects and markers.
    virtual CLayersCollection* GetLayersCollection() = 0;
    // Absolute frames.
    virtual int GetCurrentTime() const = 0;
    virtual CBaseObject* GetActiveObject() const = 0;
    virtual bool IsTrackingMode() const { return false; }
    // True while an undo step is taken or restored.
    virtual bool IsInUndoSnapshot() const { return false; }
    // An action over several objects (a ribbon edit) records one undo step: while a shared step
    // is open, only the first object that asks takes the snapshot (true once, then false).
    virtual bool InSharedUndoStep() const { return false; }
    virtual bool ClaimSharedUndoStep() { return false; }
    // The two halves of that: objects copied onto the undo stack, objects restored from it.
    virtual bool IsCopyingForUndo() const { return false; }
    virtual bool IsRestoringUndo() const { return false; }
    // 0: each object's own choice; else the resolved mode, 1 CPU or 2 OpenGL.
    virtual int GetProcessingMode() const { return 0; }
    // The container's mode (2 hides the grading mask preview).
    virtual int GetContainerMode() const { return 0; }

    virtual CBaseObject* FindObjectByID(int id) = 0;
    // As FindObjectByID; -1 means the active object.
    virtual CBaseObject* GetObjectByID(int id) = 0;
    // GetObjectByID of each id in turn, appended to out (the ids found).
    virtual void GetObjectsByIDs(const std::vector<std::int32_t>& ids,
                                 std::vector<CBaseObject*>* out) {
        for (std::int32_t id : ids)
            if (CBaseObject* object = GetObjectByID(id))
                out->push_back(object);
    }
    // The layer that lists the object's id, or null.
    virtual CLayerObject* GetLayerOfObject(const CBaseObject* object) = 0;
    // Re-links the layer's objects in time order with their mixes.
    virtual void ArrangeLayerObjects(CLayerObject* /*layer*/) {}
    virtual std::string MakeUniqueObjectName(const std::string& title, const std::string& classKey,
                                             const std::string& typeText,
                                             const CBaseObject* skip) = 0;
    virtual void RefreshAllObjectsAccess() {}
    virtual void UpdateObjectAccess(CBaseObject* /*object*/) {}
    virtual void UpdateObjectPosition(CBaseObject* /*object*/) {}
    // Attaches a loaded layer or object under parent (null: the top level).
    virtual void AttachObject(CBaseObject* /*object*/, CBaseObject* /*parent*/, bool /*fit*/) {}
    // Objects made by a library that cannot see the container (the text conversion) enter it as
    // the container's own Add places them: under the active object. MakeObjectActive sets that
    // object (null: the top level) without moving the current time or redrawing; AddMadeObject
    // adds at the end and keeps the caller's reference (false: not added).
    virtual void MakeObjectActive(CBaseObject* /*object*/) {}
    virtual bool AddMadeObject(CBaseObject* /*object*/) { return false; }

    // Timeline and objects pane, when the scene window shows them.
    // The mix-detached drag state of the object's timeline block (Alt-drag of a mixed block).
    virtual bool IsMixDetachedDrag(const CBaseObject* /*object*/) const { return false; }
    // The selection of the object's timeline block, absent without a timeline or block.
    virtual std::optional<bool> GetTimelineBlockSelection(const CBaseObject* /*object*/) const {
        return std::nullopt;
    }
    virtual void RepaintObjectsPaneRow(CBaseObject* /*object*/, bool /*visible*/) {}
    // Tells the scene window's timeline that parameters of an object changed (open key editors
    // redraw).
    virtual void OnParametersChanged(CBaseObject* /*object*/,
                                     const std::vector<CBaseParameter*>& /*parameters*/) {}
};

// Objects that hold a media file (video-kind objects and audio objects): the container frees the
// files that an undo step leaves without an owner, and the files of a scene an export has left.
class IMediaFileOwner {
public:
    virtual ~IMediaFileOwner() = default;
    virtual CFileDesc* GetMediaFileDesc() const = 0;
    // Waits for the reads of the file running on other threads (before its readers are closed).
    virtual void FinishPendingReads() {}
};

// The timeline track control that shows a layer's blocks.
// Told when a media object took over the zones an editor left, after its own zones changed (the
// timeline makes that object's zone marks again).
class IEditedZonesListener {
public:
    virtual ~IEditedZonesListener() = default;
    virtual void OnEditedZonesTaken(CBaseObject* object) = 0;
};
// The listener the media objects tell (null: none).
void SetEditedZonesListener(IEditedZonesListener* listener);
IEditedZonesListener* GetEditedZonesListener();

// The timeline window's answers about the block of an object of the scene it shows: whether the
// block is in an Alt drag that detaches it from its mixes, and whether it is selected (absent:
// no block). The timeline installs itself; the scene's container asks it.
class ITimelineBlocksHost {
public:
    virtual ~ITimelineBlocksHost() = default;
    virtual bool IsMixDetachedDrag(const CBaseObject* object) const = 0;
    virtual std::optional<bool> GetTimelineBlockSelection(const CBaseObject* object) const = 0;
    // Parameters of an object changed: the open key editors of them draw again.
    virtual void OnParametersChanged(CBaseObject* /*object*/,
                                     const std::vector<CBaseParameter*>& /*parameters*/) {}
    // The object's block takes a colour (0x00BBGGRR) and a style value (8: a movement point that
    // starts no span); nothing without a block.
    virtual void SetObjectBlockLook(const CBaseObject* /*object*/, std::uint32_t /*colour*/,
                                    int /*style*/) {}
};
// The host the containers ask (null: none).
void SetTimelineBlocksHost(ITimelineBlocksHost* host);
ITimelineBlocksHost* GetTimelineBlocksHost();

class ITimelineTrackControl {
public:
    virtual ~ITimelineTrackControl() = default;
    virtual void MoveBlockTo(CBaseObject* object, int start) = 0;
};

// The audio reader of a media object and its waveform cache (the audio layer implements them).
// The reader plays the object's source as the object plays it on the time line and buffers
// interleaved signed 16-bit PCM of its sample rate and channel count.
class IAudioReader {
public:
    virtual ~IAudioReader() = default;
    // Builds the reader's chain. Effect limit: mode 1 applies the owner's audio effects below the
    // limit index, mode 0 those up to and including it, anything else (or index -1) all of them.
    // Align puts silence before and after the object so the stream lines up with the scene; scene
    // mix adds the project's and the scene's volume and keeps the project's audio format.
    virtual bool InitReader(int limitMode, int limitIndex, bool alignToScene, bool sceneMix,
                            int extraSilenceBytes, bool forceMono44k) = 0;
    // Appends about ms of audio to the buffered audio; true when the read call succeeded.
    virtual bool ReadNextBlock(double ms) = 0;
    // Drops bytes from the front of the buffered audio; returns how many were dropped.
    virtual std::size_t SkipBytes(std::size_t count) = 0;
    // Seeks the chain to a time clamped to the scene; the buffered audio is left as it is.
    virtual std::int32_t Seek(double ms) = 0;
    // Empties and shrinks the buffers and drops the chain (the source stays).
    virtual void ClearBuffers() = 0;
    // ClearBuffers, then drops the source too.
    virtual void Close() = 0;
    virtual std::size_t GetUsed() const = 0;
    virtual const std::uint8_t* GetCurrentData() const = 0;
    virtual int GetSampleRate() const = 0;
    virtual int GetChannels() const = 0;
    // Mix gain in 1/32 units (32 = unity).
    virtual int GetGain() const = 0;
};
class IWaveformCache {
public:
    virtual ~IWaveformCache() = default;
    virtual void Invalidate(int level) = 0;
};

// The owner of the eight marker colours (the scene settings).
class IMarkerPalette {
public:
    virtual ~IMarkerPalette() = default;
    // Colour 0 to 7 of the eight marker colours.
    virtual std::uint32_t GetMarkerColor(int index) const = 0;
};

class CMarkerObject;

// A time line item as the model sees it: a marker item gives the marker record it shows (empty
// for other items).
class ITimelineItem {
public:
    virtual ~ITimelineItem() = default;
    virtual std::shared_ptr<CMarkerObject> GetShownMarker() const { return {}; }
};
