#pragma once
// Helpers that effects, objects, the container and the panes share: binding effects to tracking
// points and the tracked positions, the binding enumerations, dropping bindings to a removed
// object, the blending settings an object draws with, small queries over the object tree, the key
// operations of interactive drags and the tree dump of a container for the log.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/objectbase/BaseObject.h"

class CLiftGammaGainBase;
class CParameterEnum;

// ---- tracking points ---------------------------------------------------------------------------
// Bind target b: -1 none, 0 the effect's own tracking-point children, > 0 a tracking point's id.
CBaseObject* GetBindTrackingObject(const CBaseObject* effect, int bindTarget);
CPointD TrackingPointPosition(CBaseObject* effect, const CBaseObject* trackingPoint);
std::optional<CPointD> GetBoundTrackingPoint(CBaseObject* effect, int bindTarget);
std::optional<CPointD> GetShownBoundTrackingPoint(CBaseObject* effect, int bindTarget);
std::optional<std::vector<CPointD>> GetBoundTrackingPointPositions(CBaseObject* effect,
                                                                   int bindTarget, bool shownOnly);
std::optional<std::vector<std::int32_t>> GetOwnTrackingPointIds(const CBaseObject* effect,
                                                                int bindTarget, bool shownOnly);
// P - O, with a motion source the centre of the 2 x 2 square around P taken through its motion.
CPointD ComputeTrackedOffset(const CBaseObject* motion, CPointD point, CPointD origin, bool own);
CPointD ComputeTrackedOffsetByParent(const CBaseObject* object, CPointD point, CPointD origin,
                                     bool own);

// ---- binding enumerations ----------------------------------------------------------------------
void FillBindTargetEnum(IObjectsContainer* container, CParameterEnum* parameter,
                        bool allowChildren);
void FillBindPathEnum(IObjectsContainer* container, CParameterEnum* parameter);
// kind true: tracking bindings (kind 0x10000000), false: path bindings (0x80000000).
void RemoveBoundReferences(CLayersCollection* collection, int removedId, bool kind);

// ---- blending ----------------------------------------------------------------------------------
// As GetBlendingSettings, but mode 102 without a layer draws with (100, 0, 0, 1, 0, 1000).
BlendingSettings GetDrawBlendingSettings(CBaseObject* object);

// ---- tree queries ------------------------------------------------------------------------------
CBaseObject* FindCommonParent(const std::vector<CBaseObject*>& objects);
int CountDescendants(const CBaseObject* object);
void CollectDescendants(const std::vector<CBaseObject*>& objects, std::vector<CBaseObject*>* out);
bool CollectObjectsOfClass(const std::vector<CBaseObject*>& objects, int classId,
                           std::vector<CBaseObject*>* out);
bool CollectObjectsOfClasses(const std::vector<CBaseObject*>& objects,
                             std::span<const int> classIds, std::vector<CBaseObject*>* out);
bool HasObjectOfClasses(const std::vector<CBaseObject*>& objects, std::span<const int> classIds);
CBaseObject* AsSubtitleObject(CBaseObject* object);
bool IsSubtitleObject(const CBaseObject* object);
bool IsActiveMoveMapEffect(const CBaseObject* object);
IProject* GetContainerProject(const IObjectsContainer* container);
void ApplyDefaultObjectSettings(IProject* project, CBaseObject* object);
// The lift/gamma/gain block of the object's base effects; null without an object or base effects.
CLiftGammaGainBase* GetLiftGammaGainBlock(const ObjectRef& object);

// Sort orders.
bool CompareByStart(const CBaseObject* a, const CBaseObject* b);
bool CompareByEnd(const CBaseObject* a, const CBaseObject* b);
bool CompareByRecordedEnd(const CBaseObject* a, const CBaseObject* b);
// Timeline records (anything that holds its object as LinkedObject) by their objects' starts.
template <class Record> bool CompareRecordsByStart(const Record* a, const Record* b) {
    return a->LinkedObject->GetStartTime() < b->LinkedObject->GetStartTime();
}
// An object held by a handle against a plain object, by start (for searches in sorted handles).
bool CompareHandleByStart(const ObjectRef& held, const CBaseObject* object);

// ---- key operations of drags -------------------------------------------------------------------
void SetKeyValueAtTimeDouble(int time, int duration, CBaseParameter* parameter, double value,
                             double delta, double origin);
void SetKeyValueAtTimeInt(int time, int duration, CBaseParameter* parameter, int value, int delta,
                          int origin);

// ---- tree dump ---------------------------------------------------------------------------------
// "Tree:\n" and one "type: name" line per object, indented one space per level; written to the
// log (source "ContainerDetails", function "LogTree") and returned.
std::string LogTree(IObjectsContainer* container);
