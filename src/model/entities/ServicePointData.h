#pragma once
// The data of a service point (a control point of a curve): segment and shape start flags, curve
// mode, path point counts, the two Bezier handles (red and green) as offsets from the point and
// relative to the owner's size, the symmetry flag and the point's flag bits; the handle rules that
// need no window; and the point's stored section. The service point object itself derives from the
// tracking point and keeps these members.

#include <array>
#include <cstdint>

#include "platform/win/WinTypes.h"

class CStorageReader;
class CStorageWriter;

// Format id of the service point's section.
extern const FMTID FMTID_ServicePoint;

struct CPHandles {
    // Red x, red y, green x, green y.
    std::array<double, 4> v{};
    double& X(int handle) { return v[std::size_t(handle) * 2]; }
    double& Y(int handle) { return v[std::size_t(handle) * 2 + 1]; }
    double X(int handle) const { return v[std::size_t(handle) * 2]; }
    double Y(int handle) const { return v[std::size_t(handle) * 2 + 1]; }
    friend bool operator==(const CPHandles&, const CPHandles&) = default;
};

class CServicePointData {
public:
    // Bits of m_PointFlags.
    enum : std::uint8_t {
        FlagHandlesChanged = 0x01,
        FlagRedActive = 0x02,
        FlagGreenActive = 0x04,
        FlagPullingOut = 0x08,
        FlagPlacedByUser = 0x10,
        FlagNewShapeMode4 = 0x20,
        FlagNoHandles = 0x40,
        FlagClosedPolygon = 0x80,
        // The bits a copy takes over.
        CopiedFlags = FlagHandlesChanged | FlagPlacedByUser | FlagClosedPolygon,
    };
    static constexpr int RedHandle = 0;
    static constexpr int GreenHandle = 1;

    std::int32_t m_TrackStartPoint = 1;
    std::int32_t m_NewShapeStartPoint = 0;
    std::int32_t m_CWStartPoint = 1;
    std::int32_t m_Mode = 0;
    std::int32_t m_PointsNumberPrevPath = 2;
    std::int32_t m_PointsNumberNextPath = 2;
    std::int32_t m_OwnerId = -1;
    CPHandles m_CP;
    CPHandles m_CPRel;
    bool m_CPSymmetrical = true;
    std::uint8_t m_PointFlags = 0;

    // ---- flag bits: setting "placed by user" clears "pulling out" and "new shape in mode 4";
    // setting "pulling out" clears "placed by user"; red and green active exclude each other.
    bool HasPointFlag(std::uint8_t bit) const { return (m_PointFlags & bit) != 0; }
    void SetPointFlag(std::uint8_t bit, bool on);
    bool IsClosedPolygon() const { return HasPointFlag(FlagClosedPolygon); }
    void SetClosedPolygon(bool closed) { SetPointFlag(FlagClosedPolygon, closed); }
    // The handle a drag moves: red when its bit is set, else green.
    int GetActiveHandle() const { return HasPointFlag(FlagRedActive) ? RedHandle : GreenHandle; }

    // ---- handles
    // --------------------------------------------------------------------------------------
    bool HasControlHandles() const;
    // Moves the active handle to the offset (x, y) and lets the other one follow: mirrored while
    // the handles are symmetrical (unless ctrlHeld without the no-handles bit), else turned by the
    // same angle at its own length (unless ctrlHeld, then it stays). The owner then recomputes
    // m_CPRel.
    void SetActiveControlHandle(double x, double y, bool ctrlHeld);
    // Handle i becomes the other handle negated; the handles are symmetrical again.
    void MirrorHandle(int handle);
    // Both handles (and their relative offsets) 0, symmetrical.
    void ResetHandles();
    // One handle (and its relative offset) 0; the handles are no longer symmetrical.
    void ResetHandle(int handle);

    // The service point's part of a copy: every member, and of the flags only CopiedFlags.
    void CopyServicePointData(const CServicePointData& source);

    // ---- stored section
    // --------------------------------------------------------------------------------- Writes the
    // section (values equal to their stored defaults are left out); false when the section could
    // not be created or a value failed.
    bool SaveServicePointSection(CStorageWriter& storage) const;
    // Reads the section when the storage has one; nothing changes otherwise.
    void LoadServicePointSection(CStorageReader& storage);
};
