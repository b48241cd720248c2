#include "model/objectbase/TrackingPoint.h"

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterSimple.h"

namespace {
constexpr std::uint64_t kPointKindSet = 0x20000019;
} // namespace

CTrackingPoint::CTrackingPoint() : CTrackingPoint(kClassTrackingPoint) {}

CTrackingPoint::CTrackingPoint(int classId) {
    InitClass(classId, kPointKindSet, kObjRectangle);
    SetType(qc::base::GetClassDisplayName(classId, true));
    SetMinimumSize({-1, -1});
    // The light: a category with a check and its three values.
    auto& list = GetParameters();
    CBaseParameter* light = InsertParameter(
        int(list.size()),
        std::make_unique<CParameterCatBool>(nullptr, 0, 0, "PointGradientSettings"));
    InsertParameter(int(list.size()), std::make_unique<CParameterComplexColor>(
                                          light, 0xFFFFFF, "PointGradientColor"));
    auto opacity = std::make_unique<CParameterComplexLong>(light, 255, "GradientColorOpacity");
    opacity->SetRange(0, 255);
    InsertParameter(int(list.size()), std::move(opacity));
    InsertParameter(int(list.size()),
                    std::make_unique<CParameterComplexLong>(light, 200, "GradientWeight"));
}

bool CTrackingPoint::IsKindOf(std::string_view className) const {
    return className == "CTrackingPoint" || CBaseObject::IsKindOf(className);
}

CTrackingPoint* CTrackingPoint::Clone(int flags) {
    auto* copy = new CTrackingPoint;
    copy->Copy(this, flags);
    return copy;
}

bool CTrackingPoint::GetLightAt(int localTime, PointLight* light) const {
    const auto* on = dynamic_cast<const CParameterCatBool*>(FindParameter("PointGradientSettings"));
    if (on == nullptr || !on->GetFirstKeyValue()) {
        return false;
    }
    const int duration = GetDuration();
    const double weight =
        GetLongParamValueAt(FindParameter("GradientWeight"), localTime, duration) / 100.0;
    if (weight == 0) {
        return false;
    }
    const std::uint32_t colour =
        GetColorParamValueAt(FindParameter("PointGradientColor"), localTime, duration);
    const double opacity =
        GetLongParamValueAt(FindParameter("GradientColorOpacity"), localTime, duration);
    const CRectD r = GetRectF();
    *light = PointLight{r.left,
                        r.top,
                        double(colour & 0xFF) / 255.0,
                        double((colour >> 8) & 0xFF) / 255.0,
                        double((colour >> 16) & 0xFF) / 255.0,
                        opacity / 255.0,
                        weight};
    return true;
}

CServicePoint::CServicePoint() : CTrackingPoint(kClassControlPoint) {}

bool CServicePoint::IsKindOf(std::string_view className) const {
    return className == "CServicePoint" || CTrackingPoint::IsKindOf(className);
}

CServicePoint* CServicePoint::Clone(int flags) {
    auto* copy = new CServicePoint;
    copy->Copy(this, flags);
    return copy;
}

void CServicePoint::Copy(const CDiagramEntity* source, int flags) {
    CTrackingPoint::Copy(source, flags);
    if (const auto* point = dynamic_cast<const CServicePoint*>(source)) {
        CopyServicePointData(*point);
    }
}

bool CServicePoint::Load(CStorageReader& storage, CLoadContext* context) {
    // What a stored point leaves out: no track start, Bezier.
    m_TrackStartPoint = 0;
    m_Mode = 4;
    CTrackingPoint::Load(storage, context);
    LoadServicePointSection(storage);
    return true;
}

bool CServicePoint::Save(CStorageWriter& writer, CSaveContext* context) {
    const bool own = SaveServicePointSection(writer);
    return CTrackingPoint::Save(writer, context) && own;
}

void RegisterPointObjectClasses(CObjectFactory& factory) {
    factory.Register(kClassTrackingPoint,
                     [] { return static_cast<CBaseObject*>(new CTrackingPoint()); });
    factory.Register(kClassControlPoint,
                     [] { return static_cast<CBaseObject*>(new CServicePoint()); });
}
