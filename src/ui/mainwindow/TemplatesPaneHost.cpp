#include "ui/mainwindow/TemplatesPaneHost.h"

#include <memory>

#include "ui/automation/JsonWriter.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/mainwindow/SourceViewerHost.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {
namespace {

std::unique_ptr<CThemedFrame<CTemplatesPane>>& Pane() {
    static std::unique_ptr<CThemedFrame<CTemplatesPane>> pane;
    return pane;
}

// What the source viewer asks of the pane for a template download.
class CViewerTemplates : public ISourceTemplates {
public:
    catalogue::TemplateRef FindTemplate(const std::string& name) override {
        CTemplatesPane* pane = GetTemplatesPane();
        return pane ? pane->FindTemplate(name) : catalogue::TemplateRef();
    }
    void StartDownload(const std::string&) override {}
    bool IsDownloadDone() override { return true; }
};

} // namespace

wk::Wnd* AttachTemplatesPane(CQuillcutDlg& page) {
    auto& pane = Pane();
    if (pane && pane->GetSafeHwnd())
        return pane.get();
    pane = std::make_unique<CThemedFrame<CTemplatesPane>>();
    if (!pane->CreatePane(&page)) {
        pane.reset();
        return nullptr;
    }
    static CViewerTemplates viewerTemplates;
    if (CSourceViewerPane* viewer = GetSourceViewer())
        viewer->SetTemplates(&viewerTemplates);
    // A single selected template is previewed on the viewer's source page.
    CTemplatesPane::SetSelectionListener([](const std::vector<catalogue::TemplateRef>& selection) {
        CSourceViewerPane* viewer = GetSourceViewer();
        if (!viewer || selection.size() != 1)
            return;
        viewer->SetTemplates(&viewerTemplates);
        viewer->ShowTemplate(selection.back());
    });
    return pane.get();
}

CTemplatesPane* GetTemplatesPane() {
    auto& pane = Pane();
    return pane && pane->GetSafeHwnd() ? pane.get() : nullptr;
}

void RebuildTemplatesPane() {
    if (CTemplatesPane* pane = GetTemplatesPane())
        pane->RebuildList(-1);
}

void EndTemplatesPane() {
    CTemplatesPane::SetSelectionListener(nullptr);
    auto& pane = Pane();
    if (pane && pane->GetSafeHwnd())
        pane->Done();
    // The window goes with its parent page; the object is dropped at program end.
}

std::string TemplatesPaneRequest(const std::string& verb, const std::vector<std::string>& args) {
    CTemplatesPane* pane = GetTemplatesPane();
    if (!pane)
        return AutomationError("no templates pane");
    if (verb == "dump templates")
        return AutomationOk([&](CJsonWriter& w) { pane->Describe(w); });
    if (!args.empty() && args[0] == "search") {
        // As typed: the box's change schedules the filter.
        std::string text;
        for (std::size_t i = 1; i < args.size(); ++i)
            text += (i > 1 ? " " : "") + args[i];
        pane->GetSearchBox().SetWindowText(text);
        return AutomationOk([&](CJsonWriter& w) { w.Bool("pending", pane->IsFilterPending()); });
    }
    if (args.empty() || args[0] != "select")
        return AutomationError("templates select <node>... | templates search [text]");
    std::vector<catalogue::TemplateRef> nodes;
    for (std::size_t i = 1; i < args.size(); ++i) {
        catalogue::TemplateRef n = pane->FindTemplate(args[i]);
        if (!n)
            return AutomationError("no template " + args[i]);
        nodes.push_back(n);
    }
    pane->SelectTemplates(nodes);
    return AutomationOk([&](CJsonWriter& w) { w.Int("selected", int(pane->GetSelection().size())); });
}

} // namespace qc::ui
