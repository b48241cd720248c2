#pragma once
// CTrackingPoint (class 102): a point entity of the scene (its rectangle has left = right and
// top = bottom) with the light a point-gradient brush takes from it: on/off, colour, opacity
// (0..255) and weight (hundredths), all key-framed over the point's duration.
// CServicePoint (class 101): the control point of free shapes and polylines, a tracking point
// with the service point's data (track and shape starts, curve mode, Bezier handles) and the
// curve points its owner computes for the segment that starts at it.

#include <cstdint>
#include <vector>

#include "model/entities/ServicePointData.h"
#include "model/objectbase/BaseObject.h"

class CObjectFactory;

// A light of the point-gradient brush as a point gives it at a local time.
struct PointLight {
    double x = 0;
    double y = 0;
    double r = 0, g = 0, b = 0, a = 0;
    double weight = 0;
};

class CTrackingPoint : public CBaseObject {
public:
    CTrackingPoint();
    const char* GetRuntimeClassName() const override { return "CTrackingPoint"; }
    bool IsKindOf(std::string_view className) const override;
    CTrackingPoint* Clone(int flags) override;

    // The light at the point's local time (frames): false when the light is off or its weight is
    // zero.
    bool GetLightAt(int localTime, PointLight* light) const;

protected:
    // Class id, type text and the four light parameters.
    explicit CTrackingPoint(int classId);
};

class CServicePoint : public CTrackingPoint, public CServicePointData {
public:
    CServicePoint();
    const char* GetRuntimeClassName() const override { return "CServicePoint"; }
    bool IsKindOf(std::string_view className) const override;
    CServicePoint* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;

    // The approximation of the segment from this point to the next, starting with the point
    // itself (object coordinates); filled by the owner shape, never stored.
    std::vector<CPointD> m_PathPoints;
};

void RegisterPointObjectClasses(CObjectFactory& factory);
