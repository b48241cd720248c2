/*
 * Keeps a curve point's handle offsets, symmetry flag and flag bits consistent while handles are
 * dragged, mirrored or reset, and stores the point as a keyed property section. Apart from
 * copying, flag changes go through SetPointFlag, which clears the bits that contradict the one
 * being set. Saving and loading share one field table, so keys and stored defaults agree in both
 * directions.
 */
#include "model/entities/ServicePointData.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

const FMTID FMTID_ServicePoint{
    0x57EEB338, 0xA288, 0x40C3, {0xA8, 0xCE, 0x60, 0xD7, 0xB5, 0xEF, 0x98, 0xC5}};

void CServicePointData::SetPointFlag(std::uint8_t bit, bool on) {
    // Clearing a bit affects no other bit; the exclusions below apply only when one is set.
    if (!on) {
        m_PointFlags = std::uint8_t(m_PointFlags & ~bit);
        return;
    }
    m_PointFlags = std::uint8_t(m_PointFlags | bit);
    if (bit & FlagPlacedByUser)
        m_PointFlags &= std::uint8_t(~(FlagPullingOut | FlagNewShapeMode4));
    if (bit & FlagPullingOut)
        m_PointFlags &= std::uint8_t(~FlagPlacedByUser);
    if (bit & FlagRedActive)
        m_PointFlags &= std::uint8_t(~FlagGreenActive);
    if (bit & FlagGreenActive)
        m_PointFlags &= std::uint8_t(~FlagRedActive);
}

bool CServicePointData::HasControlHandles() const {
    // Absolute values keep mirrored handles from cancelling out: (3, 4) and (-3, -4) sum to 14,
    // not 0.
    return std::fabs(m_CP.v[0]) + std::fabs(m_CP.v[1]) + std::fabs(m_CP.v[2]) +
               std::fabs(m_CP.v[3]) !=
           0.0;
}

void CServicePointData::SetActiveControlHandle(double x, double y, bool ctrlHeld) {
    const int active = GetActiveHandle();
    const int other = 1 - active;
    // The old offset must be read before it is overwritten: both the movement test and the turning
    // angle need it.
    const double x0 = m_CP.X(active), y0 = m_CP.Y(active);
    m_CP.X(active) = x;
    m_CP.Y(active) = y;
    SetPointFlag(FlagHandlesChanged, true);
    // A change of at most 0.001 (|dx| + |dy|) does not count as a move: it neither marks the point
    // as placed nor ends the symmetry.
    const bool moved = std::fabs(x0 - x) + std::fabs(y0 - y) > 0.001;
    if (moved && !HasPointFlag(FlagPullingOut))
        SetPointFlag(FlagPlacedByUser, true);
    // The no-handles bit overrides Ctrl here. Mirroring also runs without a move, so the other
    // handle is brought back in line even then.
    if (m_CPSymmetrical && (!ctrlHeld || HasPointFlag(FlagNoHandles))) {
        m_CP.X(other) = -x;
        m_CP.Y(other) = -y;
        return;
    }
    if (!moved)
        return;
    m_CPSymmetrical = false;
    if (ctrlHeld)
        return;
    // Turning green from (2, 0) to (0, 2) gives +90 degrees, so red at (0, 3) goes to (-3, 0). The
    // difference needs no wrapping to one turn, since cos and sin are periodic.
    const double turn = std::atan2(y, x) - std::atan2(y0, x0);
    const double ox = m_CP.X(other), oy = m_CP.Y(other);
    const double length = std::hypot(ox, oy), angle = std::atan2(oy, ox);
    m_CP.X(other) = length * std::cos(turn + angle);
    m_CP.Y(other) = length * std::sin(turn + angle);
}

void CServicePointData::MirrorHandle(int handle) {
    // The handle passed in is the one overwritten; the other is the source. m_CPRel keeps its
    // values.
    const int other = 1 - handle;
    m_CP.X(handle) = -m_CP.X(other);
    m_CP.Y(handle) = -m_CP.Y(other);
    m_CPSymmetrical = true;
}

void CServicePointData::ResetHandles() {
    m_CPSymmetrical = true;
    m_CP = CPHandles{};
    m_CPRel = CPHandles{};
}

void CServicePointData::ResetHandle(int handle) {
    m_CP.X(handle) = m_CP.Y(handle) = 0.0;
    m_CPRel.X(handle) = m_CPRel.Y(handle) = 0.0;
    m_CPSymmetrical = false;
}

void CServicePointData::CopyServicePointData(const CServicePointData& source) {
    m_TrackStartPoint = source.m_TrackStartPoint;
    m_NewShapeStartPoint = source.m_NewShapeStartPoint;
    m_CWStartPoint = source.m_CWStartPoint;
    m_Mode = source.m_Mode;
    m_OwnerId = source.m_OwnerId;
    m_PointsNumberPrevPath = source.m_PointsNumberPrevPath;
    m_PointsNumberNextPath = source.m_PointsNumberNextPath;
    m_CP = source.m_CP;
    m_CPRel = source.m_CPRel;
    // The mask is 0x91, so active-handle, pulling-out, mode 4 and no-handles bits do not reach the
    // copy.
    m_PointFlags = std::uint8_t(source.m_PointFlags & CopiedFlags);
    m_CPSymmetrical = source.m_CPSymmetrical;
}

namespace {

// What the section holds beside the point's own members: the handles as arrays and the closed
// flag.
struct StoredPointExtras {
    std::vector<double> cp, cpRel;
    bool closed = false;
    // Set when the key was present, which tells a missing key from a stored false or an empty
    // array.
    bool hasCp = false, hasCpRel = false, hasClosed = false;
};

// The section's keys, in the order they are written.
std::vector<qc::keyed::Field> StoredFields(CServicePointData& p, StoredPointExtras& x) {
    using qc::keyed::Field;
    // The last argument is the stored default, which can differ from the member's initial value:
    // Mode starts at 0 but is stored against 4, so a new point writes it. The fields point into p
    // and x, so both must outlive the list.
    return {
        Field("Mode", &p.m_Mode, 4),
        Field("TrackStartPoint", &p.m_TrackStartPoint, 0),
        Field("NewShapeStartPoint", &p.m_NewShapeStartPoint, 0),
        Field("CWStartPoint", &p.m_CWStartPoint, 1),
        Field("PointsNumberPrevPath", &p.m_PointsNumberPrevPath, 2),
        Field("PointsNumberNextPath", &p.m_PointsNumberNextPath, 2),
        Field("CP", &x.cp).Found(&x.hasCp),
        Field("CP_rel", &x.cpRel).Found(&x.hasCpRel),
        Field("CPSymmetrical", &p.m_CPSymmetrical, true),
        Field("ClosedPolygon", &x.closed).Found(&x.hasClosed),
    };
}

} // namespace

bool CServicePointData::SaveServicePointSection(CStorageWriter& storage) const {
    auto w = storage.CreateProperties(FMTID_ServicePoint);
    if (w.IsPropertiesFailed())
        return false;
    // The field table takes pointers to mutable members, so a const save works on a copy.
    CServicePointData stored(*this);
    StoredPointExtras x;
    x.cp.assign(m_CP.v.begin(), m_CP.v.end());
    x.cpRel.assign(m_CPRel.v.begin(), m_CPRel.v.end());
    x.closed = IsClosedPolygon();
    qc::keyed::SaveFields(w, StoredFields(stored, x));
    const bool ok = w.GetResult();
    w.CloseProperties();
    return ok;
}

void CServicePointData::LoadServicePointSection(CStorageReader& storage) {
    auto r = storage.OpenProperties(FMTID_ServicePoint);
    if (r.IsPropertiesFailed())
        return;
    StoredPointExtras x;
    // Members whose keys are missing receive the stored defaults here, not their previous values.
    qc::keyed::LoadFields(r, StoredFields(*this, x));
    SetPointFlag(FlagHandlesChanged, true);
    SetPointFlag(FlagPlacedByUser, true);
    // The target holds exactly four doubles. An array of another length is ignored and the current
    // handles stay.
    if (x.hasCp && x.cp.size() == 4)
        std::copy(x.cp.begin(), x.cp.end(), m_CP.v.begin());
    if (x.hasCpRel && x.cpRel.size() == 4)
        std::copy(x.cpRel.begin(), x.cpRel.end(), m_CPRel.v.begin());
    // Must follow LoadFields, because without the ClosedPolygon key the freshly loaded
    // m_NewShapeStartPoint decides.
    SetClosedPolygon(x.hasClosed ? x.closed : m_NewShapeStartPoint != 0);
    r.CloseProperties();
}
