#pragma once
// The diagram's own settings: its style and rotation, the four axes' headings and its titles,
// and the rows by name.

#include "model/params/ParamDeclaration.h"
#include "objects/chart/ChartChoices.h"

namespace qc::chart::diagramrows {

using namespace qc::params;
using namespace qc::chart::rows;

inline constexpr ParamChoice kDiagramStyles[] = {
    ChoiceId(27682, 0), ChoiceId(27683, 1), ChoiceId(27684, 2), ChoiceId(27685, 3),
    ChoiceId(27686, 4), ChoiceId(27687, 5), ChoiceId(27688, 6), ChoiceId(27689, 7)};

inline constexpr ParamDeclaration kDiagramHead[] = {
    Cat("DiagramProperties", nullptr, "Diagram properties", 27680, true),
    E("Style", "DiagramProperties", "Style", 27681, 0, kDiagramStyles),
    B("Rotated", "DiagramProperties", "Rotated", 27691, false),
};
inline constexpr ParamDeclaration kAxisHeads[] = {
    Cat("AxisX", nullptr, "AxisX", 27692, false),
    Cat("AxisY", nullptr, "AxisY", 27693, false),
    Cat("SecondaryAxisX", nullptr, "Secondary AxisX", 27694, false),
    Cat("SecondaryAxisY", nullptr, "Secondary AxisY", 27695, false),
};
inline constexpr ParamDeclaration kDiagramTitles[] = {
    Cat("CntntTitles", nullptr, "Titles", 27448, true),
    Btn("AddTitleButton", "CntntTitles", "Add title", 27590),
    Btn("RemoveAllTitlesButton", "CntntTitles", "Remove all titles", 27592),
};

inline constexpr const ParamDeclaration& kStyleRow = RowOf(kDiagramHead, "Style");
inline constexpr const ParamDeclaration& kRotatedRow = RowOf(kDiagramHead, "Rotated");
inline constexpr const ParamDeclaration& kAxisXRow = RowOf(kAxisHeads, "AxisX");
inline constexpr const ParamDeclaration& kAxisYRow = RowOf(kAxisHeads, "AxisY");
inline constexpr const ParamDeclaration& kSecondaryAxisXRow = RowOf(kAxisHeads, "SecondaryAxisX");
inline constexpr const ParamDeclaration& kSecondaryAxisYRow = RowOf(kAxisHeads, "SecondaryAxisY");
inline constexpr const ParamDeclaration& kAddTitleRow = RowOf(kDiagramTitles, "AddTitleButton");
inline constexpr const ParamDeclaration& kRemoveAllTitlesRow =
    RowOf(kDiagramTitles, "RemoveAllTitlesButton");

} // namespace qc::chart::diagramrows
