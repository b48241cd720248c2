#pragma once
// "Telemetry templates": the user picks telemetry widget templates from the catalogue — the
// templates pane with the catalogue's telemetry templates, the quick-access gallery of the
// built-in and the user's telemetry lists, and the source viewer previewing the template under
// choice. "Add" gives the chosen templates' node ids in selection order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Dialog.h"
#include "settings/appsettings/TemplateRecords.h"
#include "settings/catalogue/EffectTemplate.h"

namespace qc::ui {

class CTemplatesPane;
class CTemplatesPreviewPane;
class CSourceViewerPane;

constexpr UINT IDD_TELEMETRY_SELECT = 599;

class CTelemetrySelect : public wk::Dialog {
public:
    explicit CTelemetrySelect(wk::Wnd* parent = nullptr);
    ~CTelemetrySelect() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // {"templates": ["<node id>", ...]}: those templates become the choice before the answer ends
    // the dialog.
    void OnAutomationAnswer(const std::string& json) override;

    // The chosen templates' node ids (valid after IDOK).
    const std::vector<std::string>& GetResult() const { return m_Result; }

    // The catalogue's telemetry templates below the root, depth first: a marked template is taken
    // with the nodes below it, any other node is only looked into.
    static void CollectTelemetryTemplates(const catalogue::CEffectTemplate& root,
                                          catalogue::CEffectTemplate& into);
    // A template file entry whose file exists and is not a folder.
    static bool IsUsableTemplate(const catalogue::TemplateRef& t);
    static std::string PlacementKey();
    // Where the lists are read (tests point them at fixtures).
    static std::string& BuiltInListPath();
    static std::string& UserListPath();

    CTemplatesPane* GetTemplatesPane() const { return m_pTemplates.get(); }
    CTemplatesPreviewPane* GetPreviewPane() const { return m_pGallery.get(); }
    CSourceViewerPane* GetViewer() const { return m_pViewer.get(); }
    // Follows a choice in the templates pane: the viewer shows it, "Add" follows its file.
    void OnTemplateChosen(const catalogue::TemplateRef& t);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);

private:
    void Layout();
    void Closing();
    std::vector<catalogue::TemplateRef> ChosenTemplates() const;

    std::unique_ptr<CTemplatesPane> m_pTemplates;
    std::unique_ptr<CTemplatesPreviewPane> m_pGallery;
    std::unique_ptr<CSourceViewerPane> m_pViewer;
    std::vector<settings::structQuickAccessItem> m_BuiltIn, m_User;
    std::int32_t m_nNextId = 100;
    std::vector<std::string> m_Answer;
    bool m_bAnswered = false;
    std::vector<std::string> m_Result;
    bool m_bInitialised = false;
};

} // namespace qc::ui
