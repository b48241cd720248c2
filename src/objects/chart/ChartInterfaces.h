#pragma once
// What the creation of a chart asks of the chart classes (the chart, its diagrams and series),
// without depending on them: the series' data table, and the set-up of a new part.

class IProject;

// The data table of a chart series as a new chart fills it: cleared, then one point appended at
// a time.
class IChartSeriesData {
public:
    virtual ~IChartSeriesData() = default;
    virtual void InitDataTable() = 0;
    virtual void AppendDataPoint() = 0;
};

// A new chart part: its pixel sizes are written for a frame of referenceHeight lines and scaled
// to the project's; a new chart then takes its starting palette.
class IChartPartSetUp {
public:
    virtual ~IChartPartSetUp() = default;
    virtual void ScaleSizes(const IProject* project, double referenceHeight,
                            bool withKeyPoints) = 0;
    virtual void ApplyStartingPalette() {}
};

// A chart that owns a kit content: its series count, and a rebuild of it.
class IChartContentOwner {
public:
    virtual ~IChartContentOwner() = default;
    virtual int GetContentSeriesCount() = 0;
    virtual void RebuildContent() = 0;
};
