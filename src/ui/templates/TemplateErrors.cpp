/*
 * Boils a batch of template errors down to one message key and shows a single box for it, staying
 * silent when there is no key or no main window.
 */
#include "ui/templates/TemplateErrors.h"

#include "model/editorcontext/EditorContext.h"
#include "settings/catalogue/TemplateInstances.h"

namespace qc::ui {

void ReportTemplateErrors(const std::vector<TemplateError>& errors) {
    const std::string key = catalogue::TemplateErrorsMessageKey(errors);
    if (key.empty())
        return;
    auto* main = editor::GetEditorContext().GetMainWindow();
    if (!main)
        return;
    // The template's name goes along only for a batch of exactly one.
    main->MessageBoxKey(key, 513, errors.size() == 1 ? errors.front().name : std::string());
}

} // namespace qc::ui
