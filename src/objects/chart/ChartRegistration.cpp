#include "objects/chart/ChartRegistration.h"

#include "model/objectbase/ObjectFactory.h"
#include "objects/chart/ChartObject.h"

void RegisterChartObjectClasses(CObjectFactory& factory) {
    factory.Register(qc::chart::kClassChart, [] { return new qc::chart::CChartObject(); });
}
