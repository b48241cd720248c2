/*
 * Looks up what the conversion pages work on and turns dates into the order shown to the user. The
 * PageContext getters follow the panel's pointers on every call and store nothing, so a new
 * selection or run is seen at once; a missing link gives null, 0 or false.
 */
#include "ui/converter/ConverterPages.h"

#include <ctime>

#include "media/export/ExportTables.h"
#include "media/profiles/ProfileManager.h"
#include "model/filedesc/FileDesc.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/converter/ConverterPanel.h"
#include "ui/converter/ExportRun.h"

namespace qc::ui {

CFileDesc* PageContext::CurrentSource() const {
    return manager ? manager->m_pSelectedFile : nullptr;
}

CFileDesc* PageContext::CurrentOutput() const {
    return manager ? manager->m_pSelectedOutput : nullptr;
}

int PageContext::FormatType() const {
    return manager ? manager->GetOutputFormatType() : (profiles ? profiles->GetOutputFormat() : 0);
}

exporting::ExportSettings* PageContext::Choices() const {
    CExportRun* run = owner ? owner->GetPagesRun() : nullptr;
    return run ? &run->Choices() : nullptr;
}

// Needs export mode, unlike Choices, which serves any form that has a run.
project::CProject* PageContext::Project() const {
    CExportRun* run = owner && owner->IsExportMode() ? owner->GetPagesRun() : nullptr;
    return run ? run->GetProject() : nullptr;
}

bool PageContext::SingleScene() const {
    CExportRun* run = owner && owner->IsExportMode() ? owner->GetPagesRun() : nullptr;
    return run && run->GetScene() != nullptr;
}

std::string AppDateFormat() {
    settings::CAppSettings* s = settings::GetAppSettingsPointer();
    // Only these two exact formats pass; any other setting falls back to month first.
    if (s && (s->m_DateFormat == "%d/%m/%Y" || s->m_DateFormat == "%m/%d/%Y"))
        return s->m_DateFormat;
    return "%m/%d/%Y";
}

std::optional<std::string> ParseShownDate(const std::string& text, const std::string& format) {
    // The export core's reading ("dd.mm.yyyy" first, then the user's locale) gives "%m/%d/%Y".
    std::optional<std::string> parsed = exporting::ParseTagDate(text);
    // The fixed offsets below need exactly ten characters: "03/25/2024" splits into 03, 25 and
    // 2024, and day first gives "25/03/2024".
    if (!parsed || parsed->size() != 10)
        return std::nullopt;
    const std::string month = parsed->substr(0, 2), day = parsed->substr(3, 2),
                      year = parsed->substr(6, 4);
    return format == "%d/%m/%Y" ? day + "/" + month + "/" + year : month + "/" + day + "/" + year;
}

} // namespace qc::ui
