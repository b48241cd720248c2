#pragma once
// The chart's kinds for the object factory: the chart object (class 35) and its diagram properties (3000).

class CObjectFactory;

void RegisterChartObjectClasses(CObjectFactory& factory);
