#pragma once
// CLayerObject: one row of a timeline. A layer is an object of its own (class id 100) that lists,
// by object id, the objects lying on it; it owns none of them. Its lock, visibility and waveform
// operations reach the objects through the container's look-up by id; an id that resolves to
// nothing is skipped and kept.

#include <cstdint>
#include <vector>

#include "model/objectbase/BaseObject.h"

// Format id of the layer section.
extern const FMTID FMTID_LayerObject; // {CD68EDB9-8857-4448-AE03-8E93AF5BCBAD}

class CLayerObject : public CBaseObject {
public:
    static const ObjectClass kClass;
    CLayerObject();
    ~CLayerObject() override;

    const char* GetRuntimeClassName() const override { return "CLayerObject"; }
    bool IsKindOf(std::string_view className) const override;
    CLayerObject* Clone(int flags) override;
    // Base copy; with flags 0 or bit 0x4 also the manual flag, height and id list.
    void Copy(const CDiagramEntity* source, int flags) override;
    // One expanded category "Layer settings" and nothing else.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // Always succeeds.
    using CBaseObject::Load;
    using CBaseObject::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // The layer entity and every object.
    void SetVisible(int visible) override;
    void AssignDefaultName() override;
    void InvalidateFromHere() override;

    std::vector<std::int32_t>& GetObjectIds() { return m_ObjectIds; }
    const std::vector<std::int32_t>& GetObjectIds() const { return m_ObjectIds; }
    bool HasObjectId(int id) const;
    std::vector<CBaseObject*>& GetTmpObjects() { return m_TmpObjects; }
    int GetManualCreated() const { return m_ManualCreated; }
    void SetManualCreated(int manual) { m_ManualCreated = manual; }
    int GetLayerHeight() const { return m_LayerHeight; }
    void SetLayerHeight(int height) { m_LayerHeight = height; }

    // The objects the ids resolve to through the container, in id order (empty without one).
    std::vector<CBaseObject*> ResolveObjects() const;

    void SetLocked(int lock, CBaseObject* object = nullptr);
    void SetShown(int shown, CBaseObject* object = nullptr);
    // The largest end over the objects (0 for none); movement effects count their content.
    std::int64_t GetObjectsEnd() const;
    bool HasMovementEffects() const;
    void RefreshDependentsOfObjects(IProject* project, IScene* scene);
    void RefreshWaveformsOfObjects();
    void RefreshObjectState(int flag, CBaseObject* object);
    void RefreshObjectsState(int flag, CBaseObject* object = nullptr);
    void ApplyWaveformSettings(CBaseObject* object = nullptr);
    void ApplyShowWaveform(CBaseObject* object = nullptr);

private:
    void ApplyWaveform(CBaseObject* object, bool all);

    std::vector<std::int32_t> m_ObjectIds;
    std::vector<CBaseObject*> m_TmpObjects;
    std::int32_t m_ManualCreated = 0;
    std::int32_t m_LayerHeight = 0;
};
