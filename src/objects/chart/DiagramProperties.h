#pragma once
// CDiagramProperties (class 3000): the settings of a chart's diagram, a child effect of the chart
// that draws nothing itself and holds the chart's series. Its settings are the layout style, the
// rotation, and the same group of settings for each of the four axes (primary X and Y, secondary
// X and Y), each stored under its axis prefix.

#include <array>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "model/objectbase/BaseEffect.h"
#include "objects/chart/ChartInterfaces.h"

namespace qc::params {
struct ParamDeclaration;
}
namespace chartkit {
class Content;
class Element;
} // namespace chartkit

namespace qc::chart {

inline constexpr int kClassDiagram = 3000;
inline constexpr std::array<std::string_view, 4> kAxisPrefixes = {"X", "Y", "SecX", "SecY"};
inline constexpr std::array<std::string_view, 4> kAxisCategories = {
    "AxisX", "AxisY", "SecondaryAxisX", "SecondaryAxisY"};

// The rows of one axis's settings group, keys after the axis prefix, in creation order; a row
// without a parent stands under the axis category.
std::span<const qc::params::ParamDeclaration> AxisRows();
// The row's default for an axis (the rows whose default differs between axes).
double AxisDefault(const qc::params::ParamDeclaration& row, int axis, const IProject* project);
// The locales that number formats may name: (name, locale id) pairs in the application's order
// (empty: no locale setting is made).
struct ChartLocale {
    std::string name;
    std::uint32_t id = 0;
};
using ChartLocaleSource = std::vector<ChartLocale> (*)();
void SetChartLocaleSource(ChartLocaleSource source);
std::vector<ChartLocale> ChartLocales();

// The diagram's item lists: titles of the diagram, and per axis constant lines, custom labels and
// strips.
enum class DiagramList { Titles, Lines, Labels, Strips };

// Builds the rows in order, keys under a prefix: a row's parent is the earlier row of its parent
// key, else the category; the children of a missing parent are not made. Fonts are Tahoma at the
// row's default height; a "...FormatLocale" row lists the chart locales (none: not made). value
// (may be empty) gives a row's default. Returns the parameter of each row (null: not made).
std::vector<CBaseParameter*>
BuildChartRows(CBaseObject& object, std::span<const qc::params::ParamDeclaration> rows,
               std::string_view prefix, CBaseParameter* category,
               const std::function<double(const qc::params::ParamDeclaration&)>& value);

class CDiagramProperties : public CBaseEffect, public IChartPartSetUp {
public:
    static const ObjectClass kClass;
    CDiagramProperties();

    const char* GetRuntimeClassName() const override { return "CDiagramProperties"; }
    bool IsKindOf(std::string_view className) const override;
    CDiagramProperties* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    void AssignDefaultName() override;
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;

    void ScaleSizes(const IProject* project, double referenceHeight, bool withKeyPoints) override;
    void ScaleSizesBy(double scale, bool withKeyPoints);

    std::unique_ptr<CBaseParameter> CreateDynamicParameter(const std::string& variableKey,
                                                           const std::string& categoryKey,
                                                           const std::string& name) override;
    // Adds an item after the last of a list (the axis is ignored for titles).
    void AddItem(DiagramList list, int axis = 0);
    // Renumbers a list's items and lists them again in its variable.
    void RebuildIndex(DiagramList list, int axis = 0);
    void RebuildAllIndexes();
    int GetItemCount(DiagramList list, int axis = 0) const;
    // The member suffixes of a list's items, heading first.
    static std::span<const std::string_view> ItemSuffixes(DiagramList list);
    // Moves item n up or down (false: nothing moved), removes it, or removes all items; the
    // caller rebuilds the index after a move or a removal of one item.
    bool MoveItemUp(DiagramList list, int axis, int n);
    bool MoveItemDown(DiagramList list, int axis, int n);
    void RemoveItem(DiagramList list, int axis, int n);
    void RemoveAllItems(DiagramList list, int axis = 0);

    // ---- the property grid ----
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // One axis's dependent rows, presets and item buttons.
    void FillAxisGridItems(int axis);
    int OnPropertyChanged(PropertyChange& change) override;
    bool OnAxisPropertyChanged(int axis, int buttonId, std::uint8_t* refillGrid);
    // "Rotated" and the axis categories shown for the diagram kind.
    void UpdateKindVisibility();
    // The key prefix of a list's items ("Title", "XLine", "SecYStrip").
    static std::string ItemPrefix(DiagramList list, int axis);

    // ---- the kit diagram ----
    // The diagram kind 1..8: "Style", or (0) the kind of the first visible series' style.
    int GetDiagramKind() const;
    // Adds this diagram with its axes and titles to the content, then each series child adds
    // its series. Nothing without a container or content, or when not shown at the cursor.
    void BuildChartDiagram(chartkit::Content* content);
    // Whether the chart must build its content again at an unchanged time.
    bool NeedsRebuild();
    bool IsAnimatedAt(int time) const override;
    // Sets the kit axis from axis index's settings (null: nothing).
    void ApplyAxisSettings(chartkit::Element* axis, int index);
    void InvalidateCache(bool withChildren = false) override;
    const chartkit::Element* BuiltDiagram() const { return m_BuiltDiagram; }
    int GetLocalTime() const { return m_LocalTime; }

    // The parameter of an axis's row (index into AxisRows()); null when it is not there.
    CBaseParameter* AxisParameter(int axis, std::size_t row) const;
    CBaseParameter* AxisParameter(int axis, const qc::params::ParamDeclaration& row) const;

private:
    void CreateAxisParameters(CBaseParameter* category, int axis);
    void RebindAxes();

    std::array<std::vector<CBaseParameter*>, 4> m_Axes;
    chartkit::Element* m_BuiltDiagram = nullptr;
    bool m_RebuildMark = true;
    int m_LocalTime = 0;
};

} // namespace qc::chart
