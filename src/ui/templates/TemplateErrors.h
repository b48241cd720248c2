#pragma once
// The message a batch of template errors shows: nothing for none, "Errors.TemplatesAdding" for
// several, else the one error's message with the template's name; over the main window.

#include <vector>

#include "model/objectbase/ObjectPresets.h"

namespace qc::ui {

void ReportTemplateErrors(const std::vector<TemplateError>& errors);

} // namespace qc::ui
