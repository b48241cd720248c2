#pragma once
// CSeriesProperties (class 3001): one series of a chart diagram, a child effect of the diagram
// properties that draws nothing itself. Its points are numbered groups of thirteen parameters
// ("Point3Value1"), listed by "PointsVar" so that a load makes them again.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/objectbase/BaseEffect.h"
#include "objects/chart/ChartInterfaces.h"

namespace chartkit {
class Content;
class Element;
} // namespace chartkit

namespace qc::chart {

inline constexpr int kClassSeries = 3001;
inline constexpr std::string_view kPointPrefix = "Point";
// The point members in group order.
inline constexpr std::array<std::string_view, 13> kPointSuffixes = {
    "Settings", "Argument",   "ArgumentName", "Value1",  "Value1Name", "Value2", "Value3",
    "Value4",   "LegendText", "Color",        "Opacity", "Default",    "Special"};
// The twelve point lists, by member (the heading has no list), in this order.
inline constexpr std::array<std::string_view, 12> kPointListSuffixes = {
    "Argument", "ArgumentName", "Value1",  "Value1Name", "Value2",     "Value3",
    "Value4",   "Color",        "Opacity", "Default",    "LegendText", "Special"};

// One point's values (numbers in hundredths).
struct ChartPointValues {
    std::int32_t argument = 0, value1 = 0, value2 = 0, value3 = 0, value4 = 0;
    bool special = false;
    std::string argumentName, value1Name, legendText;
    std::uint32_t color = 0x2A67AB;
    std::int32_t opacity = 255;
    bool useDefault = true;
};

class CSeriesProperties : public CBaseEffect, public IChartSeriesData, public IChartPartSetUp {
public:
    static const ObjectClass kClass;
    CSeriesProperties();

    const char* GetRuntimeClassName() const override { return "CSeriesProperties"; }
    bool IsKindOf(std::string_view className) const override;
    CSeriesProperties* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void AssignDefaultName() override;
    std::unique_ptr<CBaseParameter> CreateDynamicParameter(const std::string& variableKey,
                                                           const std::string& categoryKey,
                                                           const std::string& name) override;

    // ---- points ----
    // Adds a point after the last: its argument is the last point's plus the step, or the
    // start argument for the first (both hundredths, from the application parameters).
    void AddPoint();
    // Adds a point with these values (numbers already hundredths).
    void AddPointWithValues(std::int32_t argument, std::int32_t value1, std::int32_t value2,
                            std::int32_t value3, std::int32_t value4, bool special,
                            const std::string& argumentName, const std::string& value1Name,
                            const std::string& legendText, std::uint32_t color,
                            std::int32_t opacity, bool useDefault);
    // Adds the points after the last, numbering them once at the end.
    void AddPointsWithValues(std::span<const ChartPointValues> points);
    void RemoveAllPoints();
    void RemovePoint(int n);
    // Exchange with the neighbour; false when there is none.
    bool MovePointUp(int n);
    bool MovePointDown(int n);
    void RebuildPointIndex();
    int GetPointCount() const { return int(m_Points[0].size()); }
    const std::vector<CBaseParameter*>& PointList(std::size_t member) const {
        return m_Points.at(member);
    }

    // ---- the property grid ----
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    // The point headings: in full mode their buttons and the per-point rows the style uses;
    // in both modes the "argument - value 1" text. Returns the number of points.
    int UpdatePointItems(bool full);
    // The rows shown for the style (the visibility table).
    void UpdateStyleVisibility();
    // The rows of the legend and label number formats that their settings call for.
    void UpdateNumberFormatVisibility();

    // ---- the kit series ----
    // Adds this series (points, style, label, marker, line, fill, border, formats) to the
    // content for the diagram. Nothing without a container or diagram, or when not shown now.
    void BuildChartSeries(chartkit::Content* content, chartkit::Element* diagram);
    bool NeedsRebuild();
    // True in the cases of NeedsRebuild, else the base answer (an animated parameter).
    bool IsAnimatedAt(int time) const override;
    void InvalidateCache(bool withChildren = false) override;
    const chartkit::Element* BuiltSeries() const { return m_BuiltSeries; }
    int GetLocalTime() const { return m_LocalTime; }

    // IChartSeriesData
    void InitDataTable() override { RemoveAllPoints(); }
    void AppendDataPoint() override { AddPoint(); }
    // IChartPartSetUp
    void ScaleSizes(const IProject* project, double referenceHeight, bool withKeyPoints) override;
    void ScaleSizesBy(double scale, bool withKeyPoints);
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;

private:
    // Creates point n's members before "PointsVar"; the argument is the default of "Argument".
    std::vector<CBaseParameter*> InsertPoint(int n, std::int32_t argument);
    std::unique_ptr<CBaseParameter> MakePointParameter(const std::string& key,
                                                       const std::string& parentKey, int number,
                                                       std::int32_t argument);

    std::array<std::vector<CBaseParameter*>, 12> m_Points;
    chartkit::Element* m_BuiltSeries = nullptr;
    bool m_RebuildMark = true;
    int m_LocalTime = 0;
};

} // namespace qc::chart
