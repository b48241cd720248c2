/*
 * Makes the chart object and its diagram and series property classes known to the object factory
 * passed in.
 */
#include "objects/chart/ChartRegistration.h"

#include "model/objectbase/ObjectFactory.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/SeriesProperties.h"

void RegisterChartObjectClasses(CObjectFactory& factory) {
    factory.Register<qc::chart::CChartObject>();
    factory.Register<qc::chart::CDiagramProperties>();
    factory.Register<qc::chart::CSeriesProperties>();
}
