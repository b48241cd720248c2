#pragma once
// The chart's kinds for the object factory: the chart object (class 35) its diagram properties
// (3000) and series properties (3001).

class CObjectFactory;

void RegisterChartObjectClasses(CObjectFactory& factory);
