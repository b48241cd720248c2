#include "ui/propertygrid/PropertyGridItemNumber.h"

#include <cstdlib>

#include "model/params/GridItemHelpers.h"

namespace qc::ui {

CPropertyGridItemDouble::CPropertyGridItemDouble(const std::string& caption, double value)
    : TGridRow(caption) {
    SetDouble(value);
    SetDefaultValue(wk::PGItem::GetValue());
}

void CPropertyGridItemDouble::SetDouble(double value) {
    m_dValue = value;
    wk::PGItem::SetValue(FormatDoubleWithUnit(value, {}));
}

void CPropertyGridItemDouble::SetValue(const std::string& value) {
    SetDouble(std::strtod(value.c_str(), nullptr));
}

} // namespace qc::ui
