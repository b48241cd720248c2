#pragma once
// What a scene's objects container reaches beyond its own tree: the scene settings that full undo
// records copy, the project's scenes and resolution, the LUT resources of the project's library,
// the media files of video and audio objects, and the movement-map editor. The owners of those
// implement these interfaces; tests use small fakes.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/objectbase/MarkerObject.h"
#include "model/objectbase/ModelInterfaces.h"
#include "platform/win/WinTypes.h"

class CObjectsContainer;
class CFileDesc;

// The editable scene settings a full undo record keeps.
struct SceneUndoValues {
    std::string Title, Description, TitleTranslation, TemplateGroup, TemplateGroupTranslation, Link;
    std::int32_t TemplateType = 0;
    std::int32_t Enabled = 0;
    std::int32_t Automaticaly = 0;
    std::int32_t UseParentColor = 0;
    std::int32_t BackgroundColor = 0;
    std::int32_t TransparentLevel = 0;
    double AudioVolume = 0;
    std::array<std::int32_t, 8> MarkerColors{};
    friend bool operator==(const SceneUndoValues&, const SceneUndoValues&) = default;
};

class ISceneSettingsHost {
public:
    virtual ~ISceneSettingsHost() = default;
    virtual SceneUndoValues GetUndoValues() const = 0;
    // Puts every value back through the settings' setters.
    virtual void SetUndoValues(const SceneUndoValues& values) = 0;
};

class IProjectScenesHost {
public:
    virtual ~IProjectScenesHost() = default;
    // The containers of every scene of the project.
    virtual std::vector<CObjectsContainer*> GetSceneContainers() = 0;
    virtual void SetResolution(SIZE size) = 0;
};

// The colour adjustments of a LUT resource; only the library reads them.
using LutAdjustments = std::shared_ptr<const void>;

// The LUT resources of the project's library.
class ILutLibraryHost {
public:
    virtual ~ILutLibraryHost() = default;
    virtual std::vector<ResourceRef> GetLuts() = 0;
    virtual std::string GetUid(const IResource* lut) const = 0;
    virtual LutAdjustments GetAdjustments(const IResource* lut) const = 0;
    virtual bool AdjustmentsEqual(const LutAdjustments& a, const LutAdjustments& b) const = 0;
    // Gives the LUT the adjustments and rebuilds its tables under the resource's lock.
    virtual void AssignAdjustments(IResource* lut, const LutAdjustments& adjustments) = 0;
    // Adds the resource to the library again under the UID.
    virtual void AddResource(IResource* lut, const std::string& uid) = 0;
    virtual void RemoveIfUnused(IResource* lut) = 0;
    virtual void ReleaseCachedTables(IResource* lut) = 0;
};

// The movement-map editor as the container sees it.
class IMovementMapHost {
public:
    virtual ~IMovementMapHost() = default;
    // The id of the layer that holds the movement map's video (-1 none).
    virtual int GetVideoLayerId() const = 0;
    virtual int GetEditorTime() const = 0;
    // Whether removing a tracking shape merges it into the shape before it.
    virtual bool IsMergeAllowed() const = 0;
};
